// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's bytes: what a cut, a flipped bit or a stranger's file reads back as.
#include "recovery/journalformat.h"

#include <QTest>

using recovery::JournalHeader;
using recovery::ReadJournal;

namespace {

// Joins the three parts in the order head, text, tail, giving the bytes of a journal with no edit
// records yet. Records are appended straight after the tail.
QByteArray snapshotBytes(const JournalHeader &header, const QByteArray &text)
{
    const recovery::SnapshotParts parts = recovery::encodeSnapshot(header, {text.constData(), size_t(text.size())});
    return parts.head + QByteArray(parts.text.data(), qsizetype(parts.text.size())) + parts.tail;
}

QByteArray recordBytes(const std::string &records)
{
    return QByteArray(records.data(), qsizetype(records.size()));
}

// Callers pass temporaries such as complete.left(cut), which are gone by the time the result is
// checked, so the result must not point into these bytes.
std::optional<ReadJournal> read(const QByteArray &bytes)
{
    return recovery::readJournal({bytes.constData(), size_t(bytes.size())});
}

// Every byte value, a NUL, a lone CR and CR LF.
QByteArray everyByte()
{
    QByteArray bytes("x\rA\r\nB");
    // The counter is an int because a char could never reach 256 and the loop would not end. With
    // the 6 bytes above, the text comes to 262 bytes.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

// QtTest pairs the slots by name: it calls the _data slot first, then runs the matching test once
// per row. Renaming one of a pair without the other leaves the test without its columns.
class JournalFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void headerRoundTrips_data();
    void headerRoundTrips();
    void cutRecordKeepsWholeOnes_data();
    void cutRecordKeepsWholeOnes();
    void unreadable_data();
    void unreadable();
};

void JournalFormatTest::headerRoundTrips_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("untitled UTF-8") << int(TextEncoding::Utf8) << QString() << false << QByteArray("caf\xC3\xA9\r\n");
    QTest::newRow("ISO-8859-1 file, every byte") << int(TextEncoding::Latin1) << QStringLiteral("/home/ann/R&D/l\u00E9.txt")
                                                 << true << everyByte();
    QTest::newRow("empty") << int(TextEncoding::Utf8) << QStringLiteral("/tmp/a") << true << QByteArray();
}

void JournalFormatTest::headerRoundTrips()
{
    QFETCH(int, encoding);
    QFETCH(QString, path);
    QFETCH(bool, loaded);
    QFETCH(QByteArray, text);

    JournalHeader header;
    header.encoding = TextEncoding(encoding);
    // All eight bytes differ, so a swapped or truncated byte would show in the comparison.
    header.madeNs = 0x0123456789ABCDEF;
    header.path = path;
    // The caption is made to differ from the path, /TMP/A against /tmp/a, so reading one field
    // back as the other fails.
    header.caption = path.isEmpty() ? QStringLiteral("Untitled:3") : path.toUpper();
    if (loaded)
        header.loadedFrom = recovery::FileIdentity{12345, 1700000000123456789, recovery::fileHash("abc")};

    const std::optional<ReadJournal> journal = read(snapshotBytes(header, text));
    QVERIFY(journal);
    QCOMPARE(journal->text, text);
    QCOMPARE(int(journal->header.encoding), encoding);
    QCOMPARE(journal->header.madeNs, header.madeNs);
    QCOMPARE(journal->header.path, path);
    QCOMPARE(journal->header.caption, header.caption);
    // Checked before the fields below are reached, as dereferencing an empty optional is
    // undefined.
    QCOMPARE(journal->header.loadedFrom.has_value(), loaded);
    if (loaded) {
        QCOMPARE(journal->header.loadedFrom->size, 12345);
        QCOMPARE(journal->header.loadedFrom->modifiedNs, 1700000000123456789);
        QCOMPARE(journal->header.loadedFrom->hash, recovery::fileHash("abc"));
    }
    QCOMPARE(journal->edits, 0);
}

void JournalFormatTest::cutRecordKeepsWholeOnes_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("lastInsert"); // empty: the last record is a deletion

    QTest::newRow("UTF-8, insertion last") << int(TextEncoding::Utf8) << QByteArray("\xE2\x82\xAC\r\n");
    QTest::newRow("UTF-8, deletion last") << int(TextEncoding::Utf8) << QByteArray();
    // The explicit length of 4 is needed because the literal starts with a NUL. Without it the
    // array would be empty and the test would take the deletion branch.
    QTest::newRow("ISO-8859-1, NUL, CR and high bytes last") << int(TextEncoding::Latin1)
                                                            << QByteArray("\x00\r\x80\xFF", 4);
}

void JournalFormatTest::cutRecordKeepsWholeOnes()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, lastInsert);

    JournalHeader header;
    header.encoding = TextEncoding(encoding);
    const QByteArray start("hello world");
    std::string records;
    // The three records build on one another: "hello world" becomes "hello, world", then "ello,
    // world", then "Hello, world". Each position counts in the text left by the record before.
    recovery::appendInsert(records, 5, ",");
    recovery::appendDelete(records, 0, 1);
    recovery::appendInsert(records, 0, "H");
    const QByteArray before("Hello, world");
    const QByteArray whole = snapshotBytes(header, start) + recordBytes(records);
    std::string last;
    QByteArray after;
    if (lastInsert.isEmpty()) {
        // Removes the 7 bytes of ", world" from position 5.
        recovery::appendDelete(last, 5, 7);
        after = "Hello";
    } else {
        // Position 12 is the length of "Hello, world", so this inserts at the very end of the
        // text.
        recovery::appendInsert(last, 12, {lastInsert.constData(), size_t(lastInsert.size())});
        after = before + lastInsert;
    }
    const QByteArray complete = whole + recordBytes(last);

    const std::optional<ReadJournal> full = read(complete);
    QVERIFY(full);
    QCOMPARE(full->text, after);
    QCOMPARE(full->edits, 4);
    QCOMPARE(full->wholeBytes, complete.size());
    // Runs from no byte of the last record up to all but one. Each cut must give the same three
    // edits, with wholeBytes marking where the last whole record ends.
    for (qsizetype cut = whole.size(); cut < complete.size(); ++cut) {
        const std::optional<ReadJournal> journal = read(complete.left(cut));
        QVERIFY2(journal, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        QCOMPARE(journal->text, before);
        QCOMPARE(journal->edits, 3);
        QCOMPARE(journal->wholeBytes, whole.size());
    }
    // A flipped bit in the last record is a record that does not check: dropped likewise.
    QByteArray flipped = complete;
    // The length stays the same, so only the record's content can give the damage away.
    flipped[complete.size() - 5] = char(flipped[complete.size() - 5] ^ 0x10);
    const std::optional<ReadJournal> journal = read(flipped);
    QVERIFY(journal);
    QCOMPARE(journal->text, before);
}

void JournalFormatTest::unreadable_data()
{
    QTest::addColumn<QByteArray>("bytes");

    JournalHeader header;
    const QByteArray snapshot = snapshotBytes(header, "some text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not ours") << QByteArray("[Recent Files]\nRecentFile1=/tmp/a\n");
    QTest::newRow("magic only") << snapshot.left(8);
    // One missing byte is enough to refuse the whole journal, unlike a cut record, since there is
    // no earlier text to fall back on.
    QTest::newRow("snapshot cut") << snapshot.left(snapshot.size() - 1);
    QByteArray damaged = snapshot;
    damaged[20] = char(damaged[20] ^ 1);
    QTest::newRow("snapshot damaged") << damaged;
    JournalHeader utf8;
    // In UTF-8 the byte E9 opens a three-byte sequence, but the text ends there. The row relies on
    // a default header meaning UTF-8; as ISO-8859-1 the same byte would be valid.
    QTest::newRow("UTF-8 that is not") << snapshotBytes(utf8, "caf\xE9");
}

void JournalFormatTest::unreadable()
{
    QFETCH(QByteArray, bytes);
    QString error;
    // A refusal has to come with a message, so both the empty result and the filled error string
    // are checked.
    QVERIFY(!recovery::readJournal({bytes.constData(), size_t(bytes.size())}, &error));
    QVERIFY(!error.isEmpty());
}

// Runs the tests without creating an application object, so nothing here may depend on an event
// loop.
QTEST_APPLESS_MAIN(JournalFormatTest)
#include "tst_journalformat.moc"
