// SPDX-License-Identifier: GPL-3.0-or-later
// Where a long-lined text is broken for display, and positions and bytes through those breaks.
#include "text/displaybreaks.h"
#include "text/textlayout.h"

#include <QtTest>

#include <string>

namespace {

using Unit = DisplayBreaks::Unit;
constexpr long kRun = DisplayBreaks::kRun;
constexpr long kLong = long(textlayout::kLongestLine);

QByteArray repeated(const QByteArray &unit, long bytes)
{
    QByteArray text;
    while (text.size() < bytes)
        text += unit;
    text.truncate(bytes);
    return text;
}

// Digits over and over: every stretch of it says where it came from.
QByteArray digits(long bytes)
{
    return repeated("0123456789", bytes);
}

// The text as the text area holds it: an LF at each break.
std::string shownText(const QByteArray &text, const DisplayBreaks &breaks)
{
    std::string shown;
    long from = 0;
    for (long k = 0; k < breaks.count(); ++k) {
        shown.append(text.constData() + from, size_t(breaks.byteAt(k) - from));
        shown += '\n';
        from = breaks.byteAt(k);
    }
    shown.append(text.constData() + from, size_t(text.size() - from));
    return shown;
}

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

} // namespace

class TestDisplayBreaks : public QObject
{
    Q_OBJECT

private slots:
    void placed_data();
    void placed();
    void positions_data();
    void positions();
    void fileBytes_data();
    void fileBytes();
    void filePiecesMakeTheText();
};

void TestDisplayBreaks::placed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<long>("first");   // byte of the first break
    QTest::addColumn<long>("step");    // bytes between breaks
    QTest::addColumn<long>("count");
    QTest::addColumn<long>("perByte"); // bytes a character, for the breaks' character positions

    const QByteArray shortLines = repeated("short line\r\n", 3 * kLong);
    QTest::newRow("short lines only") << shortLines << true << 0L << 0L << 0L << 1L;
    QTest::newRow("the longest line laid out whole") << QByteArray(kLong, 'a') << true << 0L << 0L << 0L << 1L;
    QTest::newRow("one byte longer") << QByteArray(kLong + 1, 'a') << true << kRun << kRun << kLong / kRun << 1L;
    QTest::newRow("after a short line")
        << "ab\r\n" + QByteArray(kLong + 1, '\0') + "\r\nend" << true << 4 + kRun << kRun << kLong / kRun << 1L;
    // A run is not a whole number of three-byte characters: each break moves back to one's start.
    const long euroRun = kRun - kRun % 3;
    QTest::newRow("UTF-8, three bytes a character")
        << repeated("\xE2\x82\xAC", 3 * 100000) << true << euroRun << euroRun << 3 * 100000 / euroRun << 3L;
    QTest::newRow("Latin-1 bytes stay where they fall")
        << repeated("\xE2\x82\xAC", 3 * 100000) << false << kRun << kRun << (3 * 100000 - 1) / kRun << 1L;
    // No break right before the line end: the last one is a whole run before it.
    const long runs = kLong / kRun + 6;
    QTest::newRow("a line of whole runs") << QByteArray(runs * kRun, 'a') + "\r\nx" << true << kRun << kRun << runs - 1 << 1L;
}

void TestDisplayBreaks::placed()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, utf8);
    QFETCH(long, first);
    QFETCH(long, step);
    QFETCH(long, count);
    QFETCH(long, perByte);

    const DisplayBreaks breaks = DisplayBreaks::forText(viewOf(text), utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1);

    QCOMPARE(breaks.count(), count);
    QCOMPARE(breaks.empty(), count == 0);
    for (long k = 0; k < count; ++k) {
        const long byte = first + k * step;
        QCOMPARE(breaks.byteAt(k), byte);
        // In characters, a file position at the break is shown after it; both sides map back to it.
        QCOMPARE(breaks.toShown(byte / perByte, Unit::Character), byte / perByte + k + 1);
        QCOMPARE(breaks.toFile(byte / perByte + k, Unit::Character), byte / perByte);
    }
}

void TestDisplayBreaks::positions_data()
{
    QTest::addColumn<long>("shown");
    QTest::addColumn<long>("file");
    QTest::addColumn<bool>("shownForFile"); // the file position is shown here (at a break, after it)
    const long breaks = kLong / kRun; // in kLong + 1 bytes
    QTest::newRow("the start") << 0L << 0L << true;
    QTest::newRow("in the first run") << 100L << 100L << true;
    QTest::newRow("the last before the first break") << kRun - 1 << kRun - 1 << true;
    QTest::newRow("before the first break") << kRun << kRun << false;
    QTest::newRow("after the first break") << kRun + 1 << kRun << true;
    QTest::newRow("one into the second run") << kRun + 2 << kRun + 1 << true;
    QTest::newRow("before the second break") << 2 * kRun + 1 << 2 * kRun << false;
    QTest::newRow("after the second break") << 2 * kRun + 2 << 2 * kRun << true;
    QTest::newRow("after the last break") << breaks * kRun + breaks << breaks * kRun << true;
    QTest::newRow("the end") << kLong + 1 + breaks << kLong + 1 << true;
}

void TestDisplayBreaks::positions()
{
    QFETCH(long, shown);
    QFETCH(long, file);
    QFETCH(bool, shownForFile);
    const DisplayBreaks breaks = DisplayBreaks::forText(viewOf(QByteArray(kLong + 1, 'a')), TextEncoding::Utf8);
    // A break is a byte and a character: both units map alike in ASCII.
    for (const Unit unit : {Unit::Byte, Unit::Character}) {
        QCOMPARE(breaks.toFile(shown, unit), file);
        QCOMPARE(breaks.toShown(file, unit) == shown, shownForFile);
    }
}

void TestDisplayBreaks::fileBytes_data()
{
    QTest::addColumn<long>("from");
    QTest::addColumn<long>("to");
    QTest::addColumn<bool>("inPlace"); // a view of the shown text, no copy
    QTest::newRow("inside a run") << 10L << 20L << true;
    QTest::newRow("up to a break") << 10L << kRun << true;
    QTest::newRow("from a break") << kRun << kRun + 10 << true;
    QTest::newRow("across a break") << kRun - 5 << kRun + 5 << false;
    QTest::newRow("across three breaks") << kRun - 5 << 3 * kRun + 5 << false;
    QTest::newRow("the whole text") << 0L << kLong + 1000 << false;
    QTest::newRow("empty, at a break") << kRun << kRun << true;
    QTest::newRow("clamped to the text") << kLong + 990 << kLong + 5000 << true;
}

void TestDisplayBreaks::fileBytes()
{
    QFETCH(long, from);
    QFETCH(long, to);
    QFETCH(bool, inPlace);
    const QByteArray text = digits(kLong + 1000);
    const DisplayBreaks breaks = DisplayBreaks::forText(viewOf(text), TextEncoding::Utf8);
    const std::string shown = shownText(text, breaks);
    std::string buffer;

    const std::string_view got = breaks.fileBytes(shown, from, to, buffer);

    const long end = std::min<long>(to, text.size());
    QCOMPARE(QByteArray(got.data(), qsizetype(got.size())), text.mid(from, end - from));
    const bool inShown = got.empty() || (got.data() >= shown.data() && got.data() < shown.data() + shown.size());
    QCOMPARE(inShown, inPlace);
}

void TestDisplayBreaks::filePiecesMakeTheText()
{
    const QByteArray text = "first\r\n" + digits(2 * kLong + 77) + "\r\nmiddle\n" + digits(kLong + 3);
    const DisplayBreaks breaks = DisplayBreaks::forText(viewOf(text), TextEncoding::Utf8);
    QVERIFY(breaks.count() > 2 * kLong / kRun);
    const std::string shown = shownText(text, breaks);

    QByteArray joined;
    const std::vector<std::string_view> pieces = breaks.filePieces(shown);
    for (const std::string_view piece : pieces)
        joined.append(piece.data(), qsizetype(piece.size()));

    QCOMPARE(long(pieces.size()), breaks.count() + 1);
    QCOMPARE(joined, text);
}

QTEST_MAIN(TestDisplayBreaks)
#include "tst_displaybreaks.moc"
