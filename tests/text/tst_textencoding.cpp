// SPDX-License-Identifier: GPL-3.0-or-later
// A text area's encodings and the character positions mapped through them.
#include "textareatest.h"

class TestTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    void latin1Conversion_data();
    void latin1Conversion();
    void encodingChoice_data();
    void encodingChoice();
    void validationAgreesWithDecoder();
    void validationEndsWithTheView_data();
    void validationEndsWithTheView();
    void utf8EncodingAgreesWithFitting();
    void measureOfALargeText_data();
    void measureOfALargeText();
    void newTextAreaHoldsUtf8();
    void largeTextChoosesItsEncoding_data();
    void largeTextChoosesItsEncoding();
    void loadedFilesSaveByteForByte_data();
    void loadedFilesSaveByteForByte();
    void characterIndexFollowsEdits();
    void characterPositions_data();
    void characterPositions();
    void editingKeysTakeWholeCharacters_data();
    void editingKeysTakeWholeCharacters();
    void typedText_data();
    void typedText();
    void setSelTextKeepsUtf8WellFormed();
};

void TestTextEncoding::latin1Conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Latin-1 kept") << QStringLiteral("caf\u00e9 \u00ff") << QByteArray("caf\xe9 \xff");
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u20ac1") << QByteArray("?1");
    QTest::newRow("surrogate pair is one character") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("NUL kept") << QString(QChar(0)) << QByteArray(1, '\0');
}

void TestTextEncoding::latin1Conversion()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(latin1Bytes(text), bytes);
}

// Rows: bytes as a file holds them, then whether they are well-formed UTF-8.
void TestTextEncoding::encodingChoice_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("plain ASCII") << QByteArray("plain text\r\nsecond line\r\n") << true;
    QTest::newRow("NUL is ASCII") << QByteArray("a\0b", 3) << true;
    QTest::newRow("two, three and four bytes") << utf8(U"caf\u00e9 \u20ac \U0001F600") << true;
    QTest::newRow("after a long ASCII run") << QByteArray("abcdefghijklmnopq") + utf8(U"\u00e9") + "rstuvwxyz" << true;
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfhello") << true;
    QTest::newRow("near the top of each length") << QByteArray("\x7f\xdf\xbf\xef\xbf\xbd\xf4\x8f\xbf\xbd") << true;
    QTest::newRow("just below the noncharacters") << QByteArray("\xef\xb7\x8f") << true;
    QTest::newRow("noncharacter U+FDD0") << QByteArray("\xef\xb7\x90") << false;
    QTest::newRow("noncharacter U+FDEF") << QByteArray("\xef\xb7\xaf") << false;
    QTest::newRow("noncharacter U+FFFE") << QByteArray("\xef\xbf\xbe") << false;
    QTest::newRow("noncharacter U+1FFFF") << QByteArray("\xf0\x9f\xbf\xbf") << false;
    QTest::newRow("noncharacter U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << false;
    QTest::newRow("just below the surrogates") << QByteArray("\xed\x9f\xbf") << true;
    QTest::newRow("just above the surrogates") << QByteArray("\xee\x80\x80") << true;
    QTest::newRow("Latin-1 text") << QByteArray("caf\xe9 na\xefve") << false;
    QTest::newRow("Latin-1 letter after a long ASCII run") << QByteArray("abcdefghijklmnop\xe9") << false;
    QTest::newRow("truncated two-byte at the end") << QByteArray("caf\xc3") << false;
    QTest::newRow("truncated three-byte at the end") << QByteArray("x\xe2\x82") << false;
    QTest::newRow("truncated four-byte at the end") << QByteArray("x\xf0\x9f\x98") << false;
    QTest::newRow("truncated before ASCII") << QByteArray("\xe2\x82x") << false;
    QTest::newRow("overlong two-byte slash") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("overlong two-byte, highest") << QByteArray("\xc1\xbf") << false;
    QTest::newRow("overlong three-byte") << QByteArray("\xe0\x80\xaf") << false;
    QTest::newRow("overlong three-byte, highest") << QByteArray("\xe0\x9f\xbf") << false;
    QTest::newRow("overlong four-byte") << QByteArray("\xf0\x80\x80\xaf") << false;
    QTest::newRow("overlong four-byte, highest") << QByteArray("\xf0\x8f\xbf\xbf") << false;
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z") << false;
    QTest::newRow("continuation byte after a full sequence") << QByteArray("\xc3\xa9\xa9") << false;
    QTest::newRow("encoded high surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("encoded low surrogate") << QByteArray("\xed\xbf\xbf") << false;
    QTest::newRow("encoded surrogate pair") << QByteArray("\xed\xa0\xbd\xed\xb8\x80") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("lead byte F5") << QByteArray("\xf5\x80\x80\x80") << false;
    QTest::newRow("byte FF") << QByteArray("\xff") << false;
    QTest::newRow("ASCII where a continuation belongs") << QByteArray("\xf0\x9f\x98z") << false;
}

void TestTextEncoding::encodingChoice()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);

    QCOMPARE(isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))), utf8);
    TextArea text;
    text.setText(bytes);
    QCOMPARE(text.encoding(), utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1);
    QCOMPARE(text.text(), bytes); // nothing converted on the way in
    const int characters = utf8 ? int(decodedText(TextEncoding::Utf8, text.view()).toUcs4().size()) : int(bytes.size());
    QCOMPARE(text.length(), characters);
    QCOMPARE(text.toCharacter(long(bytes.size())), characters);
    QCOMPARE(text.toByte(characters), long(bytes.size()));
}

// Short random byte strings, weighted towards the bytes where sequences go wrong, judged against
// Qt's own decoder: it replaces anything malformed, so a string is well-formed exactly when it
// survives a decode and encode unchanged and decodes to no noncharacter.
// Rows: well-formed bytes; a view of them ends one byte short of their first character past ASCII. The bytes
// after the view would complete it; a check that reads past the view's end takes it for whole.
void TestTextEncoding::validationEndsWithTheView_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two bytes") << QByteArray("a\xc3\xbc");
    QTest::newRow("three bytes") << QByteArray("a\xe2\x82\xac");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("two bytes at the end of a block") << QByteArray(15, 'a') + "\xc3\xbc" + QByteArray(16, 'b');
    QTest::newRow("two bytes after whole blocks") << QByteArray(31, 'a') + "\xc3\xbc";
}

void TestTextEncoding::validationEndsWithTheView()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
    // The view ends one byte before the end of the first character that is not ASCII.
    qsizetype lead = 0;
    while (lead < bytes.size() && uchar(bytes[lead]) < 0x80)
        ++lead;
    qsizetype end = lead + 1;
    while (end < bytes.size() && (uchar(bytes[end]) & 0xC0) == 0x80)
        ++end;
    QVERIFY(isValidUtf8(std::string_view(bytes.constData(), size_t(end))));
    QVERIFY(!isValidUtf8(std::string_view(bytes.constData(), size_t(end - 1))));
}

void TestTextEncoding::validationAgreesWithDecoder()
{
    const auto isNoncharacter = [](char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; };
    const auto wellFormed = [&](const QByteArray &bytes) {
        const QString decoded = QString::fromUtf8(bytes);
        const QList<uint> characters = decoded.toUcs4();
        return decoded.toUtf8() == bytes && std::none_of(characters.cbegin(), characters.cend(), isNoncharacter);
    };
    static constexpr unsigned char kBytes[] = {'a', 0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                               0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xec, 0xed, 0xee,
                                               0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff, 0xb7, 0xbe};
    QRandomGenerator rng(12);
    int valid = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(qsizetype(rng.bounded(1, 7)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(kBytes[rng.bounded(int(sizeof kBytes))]);
        const bool expected = wellFormed(bytes);
        if (isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))) != expected)
            QFAIL(qPrintable(QStringLiteral("%1: expected %2").arg(QString::fromLatin1(bytes.toHex(' '))).arg(expected)));
        valid += expected;
    }
    QVERIFY2(valid > 500, qPrintable(QString::number(valid)));

    // Longer texts, checked sixteen bytes at a time: runs of ASCII and characters of every length
    // (now and then a noncharacter or a malformed sequence), then in half of them one byte
    // changed, dropped or put in.
    static constexpr char32_t kLetters[] = {U'a', U'\u00e9', U'\u07ff', U'\u0800', U'\u20ac', U'\ud7ff', U'\ue000',
                                            U'\ufffd', U'\U00010000', U'\U0001F600', U'\U0010FFFD', U'\ufdd0',
                                            U'\uffff', U'\U0001FFFE'};
    int longValid = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes;
        while (bytes.size() < 64 + rng.bounded(200)) {
            if (rng.bounded(4) == 0) {
                bytes.append(QByteArray(rng.bounded(1, 40), 'x'));
            } else if (rng.bounded(40) == 0) {
                // What no encoder writes: overlong forms, a surrogate, beyond U+10FFFF.
                static const char *const kBad[] = {"\xc0\xaf", "\xc1\xbf", "\xe0\x9f\xbf", "\xf0\x8f\xbf\xbf",
                                                   "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80"};
                bytes.append(kBad[rng.bounded(int(std::size(kBad)))]);
            } else {
                const char32_t c = kLetters[rng.bounded(int(std::size(kLetters)))];
                if (!isNoncharacter(c) || rng.bounded(8) == 0)
                    bytes.append(QString::fromUcs4(&c, 1).toUtf8());
            }
        }
        if (rng.bounded(2)) {
            const qsizetype at = rng.bounded(bytes.size());
            switch (rng.bounded(3)) {
            case 0: bytes[at] = char(kBytes[rng.bounded(int(sizeof kBytes))]); break;
            case 1: bytes.remove(at, 1); break;
            default: bytes.insert(at, char(kBytes[rng.bounded(int(sizeof kBytes))])); break;
            }
        }
        const bool expected = wellFormed(bytes);
        if (isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))) != expected)
            QFAIL(qPrintable(QStringLiteral("%1: expected %2").arg(QString::fromLatin1(bytes.toHex(' '))).arg(expected)));
        longValid += expected;
    }
    QVERIFY2(longValid > 1000 && longValid < 3000, qPrintable(QString::number(longValid)));
}

// The encoder takes runs of ASCII sixteen units at a time: every other unit, at every place in
// and around such a run, must come out as Qt writes the fitted text.
void TestTextEncoding::utf8EncodingAgreesWithFitting()
{
    static constexpr char16_t kUnits[] = {u'\u00e9', u'\u07ff', u'\u0800', u'\u20ac', u'\ufdd0', u'\ufdef', u'\ufdf0',
                                          u'\ufffd', u'\ufffe', u'\uffff', 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83C,
                                          0xDFFE, 0xD83F, 0x0080, 0x00FF, 0x0100};
    QRandomGenerator rng(7);
    int replaced = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        while (text.size() < 8 + rng.bounded(120)) {
            if (rng.bounded(3) == 0)
                text += QString(rng.bounded(0, 40), QChar(u'a' + rng.bounded(26)));
            else if (rng.bounded(6) == 0)
                text += QChar(u'\r');
            else
                text += QChar(kUnits[rng.bounded(int(std::size(kUnits)))]);
        }
        const QByteArray expected = forUtf8Document(text).toUtf8();
        const QByteArray encoded = encodedText(TextEncoding::Utf8, text);
        if (encoded != expected)
            QFAIL(qPrintable(QStringLiteral("%1: got %2").arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex(' ')), QString::fromLatin1(encoded.toHex(' ')))));
        QVERIFY(isValidUtf8(std::string_view(encoded.constData(), size_t(encoded.size()))));
        replaced += encoded.contains("\xef\xbf\xbd");

        // The same bytes in pieces, a pair never split, and measured without writing them.
        QByteArray joined;
        encodeUtf8InPieces(text, 1 + rng.bounded(20), [&](std::string_view piece) {
            QVERIFY(isValidUtf8(piece));
            joined.append(piece.data(), qsizetype(piece.size()));
        });
        QCOMPARE(joined, expected);
        const Utf8Measure measure = measureUtf8(text);
        const textlayout::LineSpans lines = textlayout::lineSpans(std::string_view(expected.constData(), size_t(expected.size())));
        QCOMPARE(measure.bytes, expected.size());
        QCOMPARE(measure.lines.broken, lines.broken);
        QCOMPARE(measure.lines.first, lines.first);
        QCOMPARE(measure.lines.last, lines.last);
        QCOMPARE(measure.lines.longest, lines.longest);
    }
    QVERIFY2(replaced > 1000, qPrintable(QString::number(replaced)));
}

// Rows: texts large enough to be measured in two slices side by side, with what lies where they
// meet; the slices are set, so that a machine with one core joins them too.
void TestTextEncoding::measureOfALargeText_data()
{
    QTest::addColumn<QString>("text");
    const qsizetype half = qsizetype(8) << 20;
    const QString as(half, QChar(u'a'));
    QTest::newRow("one line") << as + as;
    QTest::newRow("a line across the middle") << QStringLiteral("x\r\n") + as + as + QStringLiteral("\r\ny");
    QTest::newRow("line ends in the first half only") << QStringLiteral("\n\n") + as + as;
    QTest::newRow("line ends in the last half only") << as + as + QStringLiteral("\r");
    // A pair, and a high surrogate that is not one, where the slices meet.
    QTest::newRow("a pair in the middle") << as.left(half - 1) + QString::fromUcs4(U"\U0001F600") + as;
    QTest::newRow("a lone surrogate in the middle") << as.left(half - 1) + QChar(0xD800) + QChar(u'b') + as;
    QString lines;
    while (lines.size() < 2 * half)
        lines += QString::fromUcs4(U"short \u20ac line\r\n");
    QTest::newRow("short lines") << lines;
}

void TestTextEncoding::measureOfALargeText()
{
    QFETCH(QString, text);
    const QByteArray encoded = encodedText(TextEncoding::Utf8, text);
    const textlayout::LineSpans lines = textlayout::lineSpans(std::string_view(encoded.constData(), size_t(encoded.size())));
    const Utf8Measure measure = measureUtf8(text, 2);
    QCOMPARE(measure.bytes, encoded.size());
    QCOMPARE(measure.lines.broken, lines.broken);
    QCOMPARE(measure.lines.first, lines.first);
    QCOMPARE(measure.lines.last, lines.last);
    QCOMPARE(measure.lines.longest, lines.longest);
}

// Rows: texts of a MiB and more, which are checked while the widget makes room for them, with
// the bytes that decide their encoding where a short text would not show them: after a long run
// of ASCII, across the 16-byte blocks of the check, at the very end.
void TestTextEncoding::largeTextChoosesItsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    const QByteArray as(qsizetype(1) << 20, 'a');
    QByteArray prose;
    while (prose.size() < (qsizetype(3) << 19))
        prose += utf8(U"caf\u00e9 \u20ac \U0001F600 line\r\n");
    QTest::newRow("just below a MiB") << as.left(as.size() - 2) + "\xe9" << false;
    QTest::newRow("a MiB, Latin-1 as the last byte") << as.left(as.size() - 1) + "\xe9" << false;
    QTest::newRow("ASCII") << as << true;
    QTest::newRow("UTF-8 prose") << prose << true;
    QTest::newRow("a character across a block edge at the end") << as.left(as.size() - 1) + utf8(U"\u20ac") << true;
    QTest::newRow("Latin-1 after a long ASCII run") << as + "\xe9" + as << false;
    QTest::newRow("Latin-1 as the last byte") << prose + "\xe9" << false;
    QTest::newRow("cut short at the end") << prose + "\xf0\x9f\x98" << false;
    QTest::newRow("noncharacter near the end") << prose + "\xef\xbf\xbe" + "x" << false;
}

void TestTextEncoding::largeTextChoosesItsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    TextArea text;
    text.setText(bytes);
    QCOMPARE(text.encoding(), utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1);
    QCOMPARE(text.text(), bytes);
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    const int characters = utf8 ? int(countCharacters(view)) : int(bytes.size());
    QCOMPARE(text.length(), characters);
    // The index is exact to the end: the last character is where its bytes say.
    qsizetype lastStart = bytes.size() - 1;
    while (utf8 && (uchar(bytes[lastStart]) & 0xC0) == 0x80)
        --lastStart;
    text.setSelStart(characters - 1);
    text.setSelLength(1);
    QCOMPARE(text.selStart(), characters - 1);
    QCOMPARE(text.selText(), bytes.mid(lastStart));
}

void TestTextEncoding::newTextAreaHoldsUtf8()
{
    TextArea text;
    QCOMPARE(text.encoding(), TextEncoding::Utf8);
    QVERIFY(text.isUtf8());
    text.setText("\xe9");
    QCOMPARE(text.encoding(), TextEncoding::Latin1);
    QVERIFY(!text.isUtf8());
    text.setText(utf8(U"\u00e9"));
    QCOMPARE(text.encoding(), TextEncoding::Utf8);
    QCOMPARE(text.length(), 1);
}

// Rows: a file's bytes, then the encoding it opens in, its length in characters and what a save
// adds after it. Saved unchanged, every file comes back byte for byte, with CR LF after a text
// that does not end with a line break.
void TestTextEncoding::loadedFilesSaveByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("characters");
    QTest::addColumn<QByteArray>("added");

    const QByteArray crLf("\r\n");
    QTest::newRow("empty") << QByteArray() << true << 0 << crLf;
    QTest::newRow("ASCII") << QByteArray("one\r\ntwo\n") << true << 9 << QByteArray();
    QTest::newRow("UTF-8") << utf8(U"caf\u00e9\r\n\u201cquoted\u201d \U0001F600\r\n") << true << 18 << QByteArray();
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xef\xbb\xbf") + utf8(U"\u00e9t\u00e9") << true << 4
                                                  << crLf;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\r\n\xff\x80\0", 9) << false << 9 << crLf;
    QTest::newRow("UTF-8 with one bad byte") << utf8(U"caf\u00e9 ") + "\xe9" << false << 7 << crLf;
}

void TestTextEncoding::loadedFilesSaveByteForByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(int, characters);
    QFETCH(QByteArray, added);

    EditorFixture editor;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("file.txt"));
    writeBytes(path, bytes);

    files::LoadDocument(path);
    frmNotePad *window = editor.active();
    QVERIFY(window && window->Text1->text() == bytes);
    QCOMPARE(window->Text1->encoding(), utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1);
    QCOMPARE(window->Text1->length(), characters);

    files::WriteDocument(window, path);
    QCOMPARE(readBytes(path), bytes + added);
}

// A text of several hundred KiB edited at random through the widget (small and large
// insertions, deletions, undo and redo): after each edit, positions mapped both ways agree with
// the byte offsets counted from the text itself.
void TestTextEncoding::characterIndexFollowsEdits()
{
    static constexpr char32_t kLetters[] = {U'a', U'\u00e9', U'\u20ac', U'\U0001F600', U'\r', U'\n', U'y'};
    QRandomGenerator rng(99);
    const auto randomText = [&](int characters) {
        std::u32string text(size_t(characters), U' ');
        for (char32_t &c : text)
            c = kLetters[rng.bounded(int(std::size(kLetters)))];
        return QString::fromUcs4(text.data(), qsizetype(text.size()));
    };

    TextArea text;
    // Each probe maps characters to bytes and back, against where each character starts: at
    // every byte that is not a continuation byte.
    const auto probe = [&](int edit) {
        const QByteArray bytes = text.text();
        std::vector<long> byteOf;
        byteOf.reserve(size_t(bytes.size()) + 1);
        for (qsizetype b = 0; b < bytes.size(); ++b) {
            if ((uchar(bytes.at(b)) & 0xC0) != 0x80)
                byteOf.push_back(long(b));
        }
        byteOf.push_back(long(bytes.size()));
        const int count = int(byteOf.size()) - 1;
        QCOMPARE(text.length(), count);
        for (int i = 0; i < 25; ++i) {
            const int c = i == 0 ? count : rng.bounded(count + 1);
            if (text.toByte(c) != byteOf[c] || text.toCharacter(byteOf[c]) != c)
                QFAIL(qPrintable(QStringLiteral("edit %1: character %2 at byte %3, mapped to byte %4 and back to %5")
                                     .arg(edit).arg(c).arg(byteOf[c]).arg(text.toByte(c)).arg(text.toCharacter(byteOf[c]))));
        }
    };
    text.setText(randomText(100000).toUtf8());
    for (int edit = -1; edit < 50 && !QTest::currentTestFailed(); ++edit) {
        if (edit < 0) {
            probe(edit); // as loaded
            continue;
        }
        const int length = text.length();
        switch (rng.bounded(5)) {
        case 0: // a few characters typed or pasted
            text.setSelStart(rng.bounded(length + 1));
            QVERIFY(!text.replaceSelection(randomText(1 + rng.bounded(5))));
            break;
        case 1: // more than a checkpoint's stride at once
            text.setSelStart(rng.bounded(length + 1));
            QVERIFY(!text.replaceSelection(randomText(30000)));
            break;
        case 2: { // a selection replaced, often across checkpoints
            text.setSelStart(rng.bounded(length + 1));
            text.setSelLength(rng.bounded(qMin(length, 90000) + 1));
            QVERIFY(!text.replaceSelection(randomText(rng.bounded(3))));
            break;
        }
        case 3:
            text.undo();
            break;
        default:
            text.redo();
            break;
        }
        probe(edit);
    }
}

// Rows: a text, a selection set in characters; then what reads back. Two-, three- and four-byte
// characters over three lines with CR LF, and a Latin-1 text where every byte is a character.
void TestTextEncoding::characterPositions_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QByteArray>("selText");

    // a é € 😀 CR LF | b € CR LF | 😀 😀 c: characters 0-12, 23 bytes.
    const QByteArray lines = utf8(U"a\u00e9\u20ac\U0001F600\r\nb\u20ac\r\n\U0001F600\U0001F600c");
    QTest::newRow("all") << lines << 0 << 13 << 0 << 13 << lines;
    QTest::newRow("two-byte") << lines << 1 << 1 << 1 << 1 << utf8(U"\u00e9");
    QTest::newRow("three- and four-byte") << lines << 2 << 2 << 2 << 2 << utf8(U"\u20ac\U0001F600");
    QTest::newRow("CR LF is two") << lines << 4 << 2 << 4 << 2 << QByteArray("\r\n");
    QTest::newRow("LF alone") << lines << 5 << 1 << 5 << 1 << QByteArray("\n");
    QTest::newRow("across a line end") << lines << 3 << 4 << 3 << 4 << utf8(U"\U0001F600\r\nb");
    QTest::newRow("second line") << lines << 7 << 1 << 7 << 1 << utf8(U"\u20ac");
    QTest::newRow("last line") << lines << 11 << 2 << 11 << 2 << utf8(U"\U0001F600c");
    QTest::newRow("length cut at the end") << lines << 12 << 5 << 12 << 1 << QByteArray("c");
    QTest::newRow("start beyond the end") << lines << 20 << 1 << 13 << 0 << QByteArray();
    QTest::newRow("negative start") << lines << -3 << 1 << 0 << 1 << QByteArray("a");
    QTest::newRow("Latin-1 bytes are characters") << QByteArray("a\xc3\xa9\r\n\xe2\x82") << 1 << 2 << 1 << 2 << QByteArray("\xc3\xa9");
}

void TestTextEncoding::characterPositions()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QByteArray, selText);

    TextArea text;
    text.setText(initial);
    text.setSelStart(start);
    text.setSelLength(length);
    QCOMPARE(text.selStart(), selStart);
    QCOMPARE(text.selLength(), selLength);
    QCOMPARE(text.selText(), selText);

    // A replacement leaves the caret after it, counted in characters.
    QVERIFY(!text.replaceSelection(QString::fromUcs4(U"<\U0001F600>")));
    QCOMPARE(text.selStart(), selStart + 3);
    QCOMPARE(text.selLength(), 0);
    text.setSelStart(selStart);
    text.setSelLength(3);
    QCOMPARE(text.selectedCharacters(), text.encoding() == TextEncoding::Utf8 ? QString::fromUcs4(U"<\U0001F600>")
                                                                               : QStringLiteral("<?>"));
}

// Rows: a key, where the caret stands (in characters); then the text and the selection after.
void TestTextEncoding::editingKeysTakeWholeCharacters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");

    const QByteArray text = utf8(U"\u00e9\U0001F600\u20ac");
    const int shift = int(Qt::ShiftModifier);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << 2 << utf8(U"\u00e9\u20ac") << 1 << 0;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 1 << utf8(U"\u00e9\u20ac") << 1 << 0;
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 1 << text << 2 << 0;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 3 << text << 2 << 0;
    QTest::newRow("Shift+Right") << int(Qt::Key_Right) << shift << 1 << text << 1 << 1;
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << shift << 3 << text << 2 << 1;
}

void TestTextEncoding::editingKeysTakeWholeCharacters()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, caret);
    QFETCH(QByteArray, after);
    QFETCH(int, selStart);
    QFETCH(int, selLength);

    TextArea text;
    text.setText(utf8(U"\u00e9\U0001F600\u20ac"));
    text.setSelStart(caret);
    QTest::keyClick(&text, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(text.text(), after);
    QCOMPARE(text.selStart(), selStart);
    QCOMPARE(text.selLength(), selLength);
}

// Rows: the document's encoding, how the text arrives (one key or input-method commit per
// character); then the bytes typed into the document.
void TestTextEncoding::typedText_data()
{
    QTest::addColumn<bool>("utf8Document");
    QTest::addColumn<bool>("inputMethod");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QByteArray>("typed");

    const QString letters = QString::fromUcs4(U"\u00e9\u20ac\U0001F600");
    const QByteArray asUtf8 = letters.toUtf8();
    QTest::newRow("keys, UTF-8") << true << false << letters << asUtf8;
    QTest::newRow("input method, UTF-8") << true << true << letters << asUtf8;
    // Noncharacters would go in as bytes the widget splits.
    const QString nonCharacters = QString::fromUcs4(U"\uFFFF\uFDD0\U0001FFFE");
    const QByteArray replaced = QString(3, QChar::ReplacementCharacter).toUtf8();
    QTest::newRow("noncharacter keys, UTF-8") << true << false << nonCharacters << replaced;
    QTest::newRow("noncharacters from the input method, UTF-8") << true << true << nonCharacters << replaced;
    // A Latin-1 document as ever: the widget drops a key beyond the BMP, and the input method's
    // text goes in one '?' per UTF-16 unit.
    QTest::newRow("keys, Latin-1") << false << false << letters << QByteArray("\xe9?");
    QTest::newRow("input method, Latin-1") << false << true << letters << QByteArray("\xe9???");
}

void TestTextEncoding::typedText()
{
    QFETCH(bool, utf8Document);
    QFETCH(bool, inputMethod);
    QFETCH(QString, characters);
    QFETCH(QByteArray, typed);

    TextArea text;
    const QByteArray initial = utf8Document ? QByteArray() : QByteArray("\xff");
    text.setText(initial);
    text.setSelStart(1);
    for (const char32_t c : characters.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (inputMethod) {
            QInputMethodEvent event;
            event.setCommitString(one);
            QCoreApplication::sendEvent(&text, &event);
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
            QCoreApplication::sendEvent(&text, &press);
        }
    }
    QCOMPARE(text.text(), initial + typed);
    QCOMPARE(text.selStart(), int(initial.size()) + (utf8Document ? 3 : int(typed.size())));
}

void TestTextEncoding::setSelTextKeepsUtf8WellFormed()
{
    TextArea text;
    text.setText("ab");
    text.setSelStart(1);
    text.setSelText("\xe9\xff");
    QCOMPARE(text.text(), utf8(U"a\u00e9\u00ffb"));
    QCOMPARE(text.selStart(), 3);

    // A lone surrogate cannot be written in UTF-8: the replacement stays well-formed.
    QVERIFY(!text.replaceSelection(QString(QChar(0xD800))));
    const QByteArray bytes = text.text();
    QVERIFY(isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
    QCOMPARE(text.length(), 5);
}

QTEST_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
