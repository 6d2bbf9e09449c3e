// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskfiles.h"
#include "editorfixture.h"
#include "files/textfile.h"
#include "scriptedplatform.h"
#include "workspace/notepad.h"
#include "workspace/textarea.h"
#include "workspace/textlayout.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QCryptographicHash>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(TextEncoding)

namespace {

QByteArray utf8(const char32_t *text)
{
    return QString::fromUcs4(text).toUtf8();
}

// The ways text leaves or enters the text area besides the Edit menu.
enum class Path { CtrlInsert, ShiftDelete, CtrlX, ShiftInsert, MenuCopy, MenuCut, MenuPaste, DragOut };

// Every way an edit besides a paste reaches the text.
enum class Edit { Type, InputMethod, Tab, Duplicate, Backspace, Delete, WordLeft, WordRight, Cut, MenuDelete, Transpose, LineDelete };

void triggerMenuItem(TextArea &text, const QString &caption)
{
    std::unique_ptr<QMenu> menu(text.contextMenu());
    for (QAction *item : menu->actions()) {
        if (item->text().remove(QLatin1Char('&')) == caption) {
            item->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no context menu item ") + caption));
}

} // namespace

class TestTextArea : public QObject
{
    Q_OBJECT

private slots:
    void holdsEveryByte();
    void enterInsertsCrLf();
    void selection_data();
    void selection();
    void setTextEmptiesUndo();
    void menuKeysAreNotClaimed_data();
    void menuKeysAreNotClaimed();
    void clipboardPaths_data();
    void clipboardPaths();
    void onePlainSelectionOnly();
    void redoKeys_data();
    void redoKeys();
    void latin1Conversion_data();
    void latin1Conversion();

    void encodingChoice_data();
    void encodingChoice();
    void validationAgreesWithDecoder();
    void utf8EncodingAgreesWithFitting();
    void measureOfALargeText_data();
    void measureOfALargeText();
    void newTextAreaHoldsUtf8();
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
    void documentHasNoStyleBytes();
    void loadedTextHasRoomForTyping_data();
    void loadedTextHasRoomForTyping();
    void backgroundWrapStops_data();
    void backgroundWrapStops();
    void scrollBarWhileNotWrapped_data();
    void scrollBarWhileNotWrapped();
    void longestLine_data();
    void longestLine();
    void lineLengthCheck_data();
    void lineLengthCheck();
    void pasteThatMakesALineTooLong_data();
    void pasteThatMakesALineTooLong();
    void pasteAtAPoint_data();
    void pasteAtAPoint();
    void moveSelection_data();
    void moveSelection();
    void editThatMakesALineTooLong_data();
    void editThatMakesALineTooLong();
    void largePasteKeepsWrapAndUndo();
    void largePasteShowsTheWaitCursor_data();
    void largePasteShowsTheWaitCursor();
    void outOfMemory_data();
    void outOfMemory();
    void largePasteInPieces_data();
    void largePasteInPieces();
    void documentEndMoves_data();
    void documentEndMoves();
    void caretKeysMatchTheWidget_data();
    void caretKeysMatchTheWidget();
    void caretKeysLeaveFarLinesUnwrapped_data();
    void caretKeysLeaveFarLinesUnwrapped();
    void changeNotices_data();
    void changeNotices();
    void accessibleText();
    void longLinedText_data();
    void longLinedText();
};

namespace {

constexpr qsizetype kLimit = textlayout::kLongestLine;

// Lines of 150 bytes.
QByteArray wrappingLines(int count)
{
    return (QByteArray("wrapped words ").repeated(10) + QByteArray("to fill\r\n")).repeated(count);
}

// Shown at a width where each line of wrappingLines is two or more rows.
bool shownForWrapping(TextArea &text)
{
    text.resize(300, 200);
    text.show();
    return QTest::qWaitForWindowExposed(&text);
}

// The widget's idle work: the one timer of its inner object, or null.
QTimer *idleTimer(const TextArea &text)
{
    const auto *inner = reinterpret_cast<QObject *>(text.SendScintilla(QsciScintillaBase::SCI_GETDIRECTPOINTER));
    const QList<QTimer *> timers = inner->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    return timers.size() == 1 ? timers[0] : nullptr;
}

// Many short lines, then long ones that wrap, so that a move to the end lands among lines the
// widget has not wrapped yet.
QByteArray manyLines()
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < 40; ++i)
        text += QByteArray(400, char('a' + i % 26)) + ' ' + QByteArray(300, 'z') + "\r\n";
    return text + "last";
}

// Lines short and long, one indented, one empty, UTF-8 letters, CR LF ends, and enough of them
// for page moves in a 300 by 200 text area.
QByteArray caretText()
{
    QByteArray text = "first line\r\n";
    for (int i = 0; i < 30; ++i) {
        text += "long " + QByteArray::number(i) + " words that wrap on a narrow window: \xc3\xbc" "ber caf\xc3\xa9 "
                "na\xc3\xaf" "ve \xe2\x82\xac 12 \xf0\x9f\x98\x80 again and again until the row is full\r\n";
        text += i % 3 ? QByteArray("ab\r\n") : QByteArray("\r\n");
        text += "    indented_word and more.punctuation(here)\r\n";
    }
    return text + "last line";
}

// Where a row of caretKeysMatchTheWidget starts: the caret so many bytes after a marker, and the
// anchor so many before or after the caret; or a click near the right edge on the caret's row;
// and the view scrolled to a first line, away from the caret.
struct CaretStart
{
    QByteArray marker;
    int offset = 0;
    int anchor = 0;
    bool click = false;
    int top = -1;
};

} // namespace

Q_DECLARE_METATYPE(CaretStart)

void TestTextArea::holdsEveryByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    bytes += "\r\nline\nlone\rend\r\n\0tail"_qba;

    TextArea text;
    text.setText(bytes);
    QCOMPARE(text.length(), int(bytes.size()));
    QCOMPARE(text.text(), bytes);
    QCOMPARE(QByteArray(text.view().data(), qsizetype(text.view().size())), bytes);
    text.setSelStart(0);
    text.setSelLength(256);
    QCOMPARE(text.selText(), bytes.left(256));
}

void TestTextArea::enterInsertsCrLf()
{
    TextArea text;
    text.setText("ab");
    text.setSelStart(1);
    QTest::keyClick(&text, Qt::Key_Return);
    QCOMPARE(text.text(), QByteArray("a\r\nb"));
    QCOMPARE(text.selStart(), 3);
}

// Rows: text, a selection made from anchor to caret, then the properties read back and what
// setting SelText leaves.
void TestTextArea::selection_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QByteArray>("selText");
    QTest::addColumn<QByteArray>("afterReplace");
    QTest::addColumn<int>("caretAfter");

    QTest::newRow("caret only") << QByteArray("hello") << 2 << 2 << 2 << 0 << QByteArray() << QByteArray("he<>llo") << 4;
    QTest::newRow("made forwards") << QByteArray("hello") << 1 << 4 << 1 << 3 << QByteArray("ell") << QByteArray("h<>o") << 3;
    QTest::newRow("made backwards") << QByteArray("hello") << 4 << 1 << 1 << 3 << QByteArray("ell") << QByteArray("h<>o") << 3;
    QTest::newRow("across CR LF") << QByteArray("a\r\nb") << 0 << 4 << 0 << 4 << QByteArray("a\r\nb") << QByteArray("<>") << 2;
}

void TestTextArea::selection()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QByteArray, selText);
    QFETCH(QByteArray, afterReplace);
    QFETCH(int, caretAfter);

    TextArea text;
    text.setText(initial);
    text.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), static_cast<long>(caret));
    QCOMPARE(text.selStart(), selStart);
    QCOMPARE(text.selLength(), selLength);
    QCOMPARE(text.selText(), selText);

    text.setSelText("<>");
    QCOMPARE(text.text(), afterReplace);
    QCOMPARE(text.selStart(), caretAfter);
    QCOMPARE(text.selLength(), 0);

    // Setting SelStart drops the selection; SelLength then extends from it.
    text.setSelStart(1);
    QCOMPARE(text.selLength(), 0);
    text.setSelLength(1);
    QCOMPARE(text.selStart(), 1);
    QCOMPARE(text.selLength(), 1);
}

void TestTextArea::setTextEmptiesUndo()
{
    TextArea text;
    text.setText("loaded");
    QVERIFY(!text.isUndoAvailable());
    text.setSelStart(6);
    QTest::keyClicks(&text, "!");
    QVERIFY(text.isUndoAvailable());
    text.undo();
    QCOMPARE(text.text(), QByteArray("loaded"));
    QVERIFY(!text.isUndoAvailable());
}

void TestTextArea::menuKeysAreNotClaimed_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier);
}

void TestTextArea::menuKeysAreNotClaimed()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TextArea text;
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers));
    override.ignore();
    QCoreApplication::sendEvent(&text, &override);
    QVERIFY(!override.isAccepted());
}

// Rows: a path over both encodings, the document and its selection (in characters), the
// desktop's text before; then the document's bytes and the desktop's text afterwards. Every path
// keeps each byte; only the encoding decides what the desktop sees.
void TestTextArea::clipboardPaths_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("desktopBefore");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("desktopAfter");

    const QByteArray latin1("a\0b\r\nc\xe9\xff", 8);
    const QString latin1Chars = QString::fromLatin1(latin1);
    const QByteArray utf8Bytes = QByteArray("a\0b\r\nc", 6) + utf8(U"\u00e9\u20ac\U0001F600") + QByteArray(1, '\0');
    const QString utf8Chars = QString::fromUtf8(utf8Bytes); // ten characters, eleven UTF-16 units
    const QString incoming = QString::fromUcs4(U"x\ny\r\n\u00e9\u20ac\U0001F600") + QChar(0);
    const QByteArray incomingLatin1("x\ny\r\n\xe9??\0", 9);
    const QByteArray incomingUtf8 = incoming.toUtf8();

    struct Out
    {
        const char *name;
        Path path;
        bool removes;
    };
    for (const Out &out : {Out{"Ctrl+Insert", Path::CtrlInsert, false}, Out{"Shift+Delete", Path::ShiftDelete, true},
                           Out{"Ctrl+X", Path::CtrlX, true}, Out{"menu Copy", Path::MenuCopy, false},
                           Out{"menu Cut", Path::MenuCut, true}, Out{"drag out", Path::DragOut, false}}) {
        QTest::addRow("%s, Latin-1", out.name) << int(out.path) << latin1 << 0 << 8 << QString("left")
                                               << (out.removes ? QByteArray() : latin1) << latin1Chars;
        QTest::addRow("%s, UTF-8", out.name) << int(out.path) << utf8Bytes << 0 << 10 << QString("left")
                                             << (out.removes ? QByteArray() : utf8Bytes) << utf8Chars;
        QTest::addRow("%s, UTF-8, one four-byte character", out.name)
            << int(out.path) << utf8Bytes << 8 << 1 << QString("left")
            << (out.removes ? QByteArray(utf8Bytes).remove(11, 4) : utf8Bytes) << QString::fromUcs4(U"\U0001F600");
    }
    for (const auto &[name, path] : {std::pair{"Shift+Insert", Path::ShiftInsert}, std::pair{"menu Paste", Path::MenuPaste}}) {
        QTest::addRow("%s, Latin-1", name) << int(path) << QByteArray("\xff[]") << 2 << 0 << incoming
                                           << QByteArray("\xff[") + incomingLatin1 + "]" << incoming;
        QTest::addRow("%s, UTF-8", name) << int(path) << utf8(U"\u00ff[]") << 2 << 0 << incoming
                                         << utf8(U"\u00ff[") + incomingUtf8 + "]" << incoming;
        QTest::addRow("%s over a selection, UTF-8", name) << int(path) << utf8(U"\U0001F600\u20ac\u00e9") << 1 << 1
                                                          << QString(QChar(0x0101))
                                                          << utf8(U"\U0001F600\u0101\u00e9") << QString(QChar(0x0101));
    }
}

void TestTextArea::clipboardPaths()
{
    QFETCH(int, path);
    QFETCH(QByteArray, initial);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, desktopBefore);
    QFETCH(QByteArray, after);
    QFETCH(QString, desktopAfter);

    ScriptedPlatform desktop;
    TextArea text;
    text.setText(initial);
    const TextEncoding encoding = text.encoding();
    text.setSelStart(selStart);
    text.setSelLength(selLength);
    desktop.clipboard = desktopBefore;

    switch (Path(path)) {
    case Path::CtrlInsert: QTest::keyClick(&text, Qt::Key_Insert, Qt::ControlModifier); break;
    case Path::ShiftDelete: QTest::keyClick(&text, Qt::Key_Delete, Qt::ShiftModifier); break;
    case Path::CtrlX: QTest::keyClick(&text, Qt::Key_X, Qt::ControlModifier); break;
    case Path::ShiftInsert: QTest::keyClick(&text, Qt::Key_Insert, Qt::ShiftModifier); break;
    case Path::MenuCopy: triggerMenuItem(text, QStringLiteral("Copy")); break;
    case Path::MenuCut: triggerMenuItem(text, QStringLiteral("Cut")); break;
    case Path::MenuPaste: triggerMenuItem(text, QStringLiteral("Paste")); break;
    case Path::DragOut: {
        // What a drag hands to the desktop: the widget's drag source builds it from the selection.
        std::unique_ptr<QMimeData> dragged(text.toMimeData(text.selText(), false));
        desktop.clipboard = dragged->text();
        break;
    }
    }

    QCOMPARE(text.text(), after);
    QCOMPARE(desktop.clipboard, desktopAfter);
    QCOMPARE(text.encoding(), encoding);
    if (after != initial) {
        QCOMPARE(text.selLength(), 0);
        text.undo();
        QCOMPARE(text.text(), initial);
    }
}

void TestTextArea::redoKeys_data()
{
    QTest::addColumn<QKeySequence>("redo");
    QTest::newRow("Ctrl+Y") << QKeySequence(QStringLiteral("Ctrl+Y"));
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(QStringLiteral("Ctrl+Shift+Z"));
}

void TestTextArea::redoKeys()
{
    QFETCH(QKeySequence, redo);
    TextArea text;
    text.setText("kept");
    text.setSelStart(4);
    QTest::keyClicks(&text, " typed");
    QCOMPARE(text.text(), QByteArray("kept typed"));

    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text.text(), QByteArray("kept"));
    QTest::keySequence(&text, redo);
    QCOMPARE(text.text(), QByteArray("kept typed"));
}

void TestTextArea::onePlainSelectionOnly()
{
    TextArea text;
    text.setText("abc\r\ndef\r\n");
    text.setSelStart(1);
    QTest::keyClick(&text, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(&text, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE), 0L);
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS), 1L);
}

void TestTextArea::latin1Conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Latin-1 kept") << QStringLiteral("caf\u00e9 \u00ff") << QByteArray("caf\xe9 \xff");
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u20ac1") << QByteArray("?1");
    QTest::newRow("surrogate pair is one character") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("NUL kept") << QString(QChar(0)) << QByteArray(1, '\0');
}

void TestTextArea::latin1Conversion()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(latin1Bytes(text), bytes);
}

// Rows: bytes as a file holds them, then whether they are well-formed UTF-8.
void TestTextArea::encodingChoice_data()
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

void TestTextArea::encodingChoice()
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
void TestTextArea::validationAgreesWithDecoder()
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
void TestTextArea::utf8EncodingAgreesWithFitting()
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

// Rows: texts large enough to be measured in slices side by side, with what lies where they meet.
void TestTextArea::measureOfALargeText_data()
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

void TestTextArea::measureOfALargeText()
{
    QFETCH(QString, text);
    const QByteArray encoded = encodedText(TextEncoding::Utf8, text);
    const textlayout::LineSpans lines = textlayout::lineSpans(std::string_view(encoded.constData(), size_t(encoded.size())));
    const Utf8Measure measure = measureUtf8(text);
    QCOMPARE(measure.bytes, encoded.size());
    QCOMPARE(measure.lines.broken, lines.broken);
    QCOMPARE(measure.lines.first, lines.first);
    QCOMPARE(measure.lines.last, lines.last);
    QCOMPARE(measure.lines.longest, lines.longest);
}

void TestTextArea::newTextAreaHoldsUtf8()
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
void TestTextArea::loadedFilesSaveByteForByte_data()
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

void TestTextArea::loadedFilesSaveByteForByte()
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
void TestTextArea::characterIndexFollowsEdits()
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
            text.replaceSelection(randomText(1 + rng.bounded(5)));
            break;
        case 1: // more than a checkpoint's stride at once
            text.setSelStart(rng.bounded(length + 1));
            text.replaceSelection(randomText(30000));
            break;
        case 2: { // a selection replaced, often across checkpoints
            text.setSelStart(rng.bounded(length + 1));
            text.setSelLength(rng.bounded(qMin(length, 90000) + 1));
            text.replaceSelection(randomText(rng.bounded(3)));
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
void TestTextArea::characterPositions_data()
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

void TestTextArea::characterPositions()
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
    text.replaceSelection(QString::fromUcs4(U"<\U0001F600>"));
    QCOMPARE(text.selStart(), selStart + 3);
    QCOMPARE(text.selLength(), 0);
    text.setSelStart(selStart);
    text.setSelLength(3);
    QCOMPARE(text.selectedCharacters(), text.encoding() == TextEncoding::Utf8 ? QString::fromUcs4(U"<\U0001F600>")
                                                                               : QStringLiteral("<?>"));
}

// Rows: a key, where the caret stands (in characters); then the text and the selection after.
void TestTextArea::editingKeysTakeWholeCharacters_data()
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

void TestTextArea::editingKeysTakeWholeCharacters()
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
void TestTextArea::typedText_data()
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

void TestTextArea::typedText()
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

void TestTextArea::setSelTextKeepsUtf8WellFormed()
{
    TextArea text;
    text.setText("ab");
    text.setSelStart(1);
    text.setSelText("\xe9\xff");
    QCOMPARE(text.text(), utf8(U"a\u00e9\u00ffb"));
    QCOMPARE(text.selStart(), 3);

    // A lone surrogate cannot be written in UTF-8: the replacement stays well-formed.
    text.replaceSelection(QString(QChar(0xD800)));
    const QByteArray bytes = text.text();
    QVERIFY(isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
    QCOMPARE(text.length(), 5);
}

void TestTextArea::documentHasNoStyleBytes()
{
    TextArea text;
    text.setText("plain");
    QVERIFY(text.SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS) & QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
    // Nor the layout of every line it has wrapped.
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE), long(QsciScintillaBase::SC_CACHE_PAGE));
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETEOLMODE), long(QsciScintillaBase::SC_EOL_CRLF));
    QCOMPARE(text.text(), QByteArray("plain"));
}

// The widget's text buffer stays where it is while keys are typed: grown, it would be copied whole
// on the first key, a stall and a sixth of the text more in memory for a large file.
void TestTextArea::loadedTextHasRoomForTyping_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");

    const QByteArray lines = QByteArray("lorem ipsum\r\n").repeated(4000);
    QTest::newRow("at the start") << lines << 0 << QStringLiteral("x");
    QTest::newRow("at the end") << lines << int(lines.size()) << QStringLiteral("x");
    QTest::newRow("in the middle, a word and lines") << lines << 30001 << QStringLiteral("word\rand more\r");
    QTest::newRow("one line") << QByteArray("a") << 1 << QStringLiteral("x");
    QTest::newRow("a hundred keys") << lines << 7 << QString(100, QLatin1Char('y'));
}

void TestTextArea::loadedTextHasRoomForTyping()
{
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    QFETCH(QString, typed);

    TextArea area;
    area.setText(text);
    // The start of the text as it went in; the whole text read at once also takes room, for a NUL
    // after it.
    const long before = area.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, long(text.size()));
    const auto buffer = [&area] { return area.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER); };
    QCOMPARE(buffer(), before);
    area.setSelStart(caret);
    QTest::keyClicks(&area, typed);
    QCOMPARE(area.length(), int(text.size()) + int(typed.size()) + int(typed.count(QLatin1Char('\r'))));
    QCOMPARE(buffer(), before);
}

// Rows: how many lines of 150 bytes, each two or more rows at this width, and whether the
// background wrap reaches the last one before it stops.
void TestTextArea::backgroundWrapStops_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("wrappedWhole");
    QTest::newRow("small text, wrapped whole") << 200 << true;
    QTest::newRow("large text, only the start") << 40000 << false;
}

void TestTextArea::backgroundWrapStops()
{
    QFETCH(int, lines);
    QFETCH(bool, wrappedWhole);
    TextArea text;
    QVERIFY(shownForWrapping(text));
    QSignalSpy painted(&text, &QsciScintillaBase::SCN_PAINTED);
    text.setText(wrappingLines(lines));
    // The background wrap waits for the first paint.
    const QTimer *idle = idleTimer(text);
    QVERIFY(idle);
    QVERIFY(!idle->isActive());
    QTRY_VERIFY(!painted.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!idle->isActive(), 10000);
    const auto rows = [&text](unsigned long line) {
        return text.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line + 1)
               - text.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line);
    };
    QVERIFY(rows(0) > 1);
    QCOMPARE(rows(lines / 2) > 1, wrappedWhole);
    QCOMPARE(rows(lines - 1) > 1, wrappedWhole);
    // What comes on screen is still wrapped as it is painted.
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(rows(lines - 1) > 1);
}

// Rows: where the caret is put in a text too large to be wrapped whole in the background, as a
// share of its length.
void TestTextArea::scrollBarWhileNotWrapped_data()
{
    QTest::addColumn<double>("place");
    QTest::newRow("the middle") << 0.5;
    QTest::newRow("a fifth in") << 0.2;
    QTest::newRow("near the end") << 0.95;
    QTest::newRow("the end") << 1.0;
}

// The scroll bar's place, its value over its maximum, within 2 % of where it stands once every
// line is wrapped.
void TestTextArea::scrollBarWhileNotWrapped()
{
    QFETCH(double, place);
    TextArea text;
    QVERIFY(shownForWrapping(text));
    QSignalSpy painted(&text, &QsciScintillaBase::SCN_PAINTED);
    const int lines = 1000000 / 150;
    text.setText(wrappingLines(lines));
    QTRY_VERIFY(!painted.isEmpty());
    const QTimer *idle = idleTimer(text);
    QVERIFY(idle);
    QTRY_VERIFY_WITH_TIMEOUT(!idle->isActive(), 10000);

    painted.clear();
    // As a Find puts its match.
    text.setSelStart(int(place * text.length()));
    text.setSelLength(1);
    QTRY_VERIFY(!painted.isEmpty());
    const QScrollBar *bar = text.verticalScrollBar();
    const double shown = double(bar->value()) / bar->maximum();
    const long top = text.SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                        text.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));

    // The widget's own command wraps every line up to the caret.
    text.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QCoreApplication::sendPostedEvents();
    const long rows = text.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(lines - 1));
    QVERIFY(rows > 2 * lines);
    const double wrapped = double(text.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(top)))
                           / bar->maximum();
    QVERIFY2(qAbs(shown - wrapped) <= 0.02, qPrintable(QStringLiteral("shown at %1, wrapped at %2").arg(shown).arg(wrapped)));
}

void TestTextArea::longestLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("longest");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no line end") << QByteArray("abc") << 3;
    QTest::newRow("CR LF") << QByteArray("ab\r\nabcd\r\n") << 4;
    QTest::newRow("lone CR and LF") << QByteArray("abcde\rab\nabc") << 5;
    QTest::newRow("longest last") << QByteArray("a\n\nabcdef") << 6;
    QTest::newRow("NUL is no line end") << QByteArray("a\0b\r\n", 5) << 3;
}

void TestTextArea::longestLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, longest);
    QCOMPARE(textlayout::longestLine({text.constData(), size_t(text.size())}), qsizetype(longest));
}

// Rows: the pieces a file is read in, and the first one at which it must be refused (-1: none).
void TestTextArea::lineLengthCheck_data()
{
    constexpr int limit = int(textlayout::kLongestLine);
    const QByteArray a(1, 'a');
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("refusedAt");
    QTest::newRow("short lines") << QList<QByteArray>{QByteArray("short line\r\n").repeated(100000)} << -1;
    QTest::newRow("a line at the limit") << QList<QByteArray>{a.repeated(limit) + "\n"} << -1;
    QTest::newRow("one byte over") << QList<QByteArray>{a.repeated(limit + 1)} << 0;
    QTest::newRow("over in the middle") << QList<QByteArray>{"ab\r\n" + a.repeated(limit + 1) + "\r\nab"} << 0;
    QTest::newRow("at the limit across pieces") << QList<QByteArray>{a.repeated(1000), a.repeated(limit - 1000) + "\r\nxyz"} << -1;
    QTest::newRow("over across pieces") << QList<QByteArray>{a.repeated(1000), a.repeated(limit - 999)} << 1;
    QTest::newRow("the last line goes on") << QList<QByteArray>{"ab\n" + a.repeated(limit - 5), a.repeated(5) + "\n", a} << -1;
    QTest::newRow("the last line goes over") << QList<QByteArray>{"ab\n" + a.repeated(limit - 5), a.repeated(6)} << 1;
    QTest::newRow("the limit at a piece's end") << QList<QByteArray>{a.repeated(limit), "\n" + a.repeated(limit)} << -1;
    QTest::newRow("CR alone ends a line") << QList<QByteArray>{QByteArray(100, 'x').append('\r').repeated(5000)} << -1;
    QTest::newRow("lines just over half the limit")
        << QList<QByteArray>{a.repeated(limit / 2 + 1).append('\n').repeated(6)} << -1;
    QTest::newRow("empty pieces") << QList<QByteArray>{QByteArray(), a.repeated(limit), QByteArray(), a} << 3;
}

void TestTextArea::lineLengthCheck()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, refusedAt);
    textlayout::LineLengthCheck check;
    int refused = -1;
    for (int i = 0; i < pieces.size() && refused < 0; ++i) {
        if (!check.add({pieces[i].constData(), size_t(pieces[i].size())}))
            refused = i;
    }
    QCOMPARE(refused, refusedAt);
}

// Rows: the text, the selection replaced, what goes in, and whether it must be refused because a
// line, joined with what stays of the lines around the selection, grows past the limit.
void TestTextArea::pasteThatMakesALineTooLong_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("pasted");
    QTest::addColumn<bool>("refused");
    const QByteArray line(kLimit - 10, 'a');
    QTest::newRow("fills the line exactly") << line << int(line.size()) << 0 << QByteArray(10, 'b') << false;
    QTest::newRow("one byte past the limit") << line << int(line.size()) << 0 << QByteArray(11, 'b') << true;
    QTest::newRow("its first line joins the text before")
        << line << int(line.size()) << 0 << QByteArray(11, 'b') + "\r\nshort" << true;
    QTest::newRow("its last line joins the text after")
        << QByteArray("x\r\n") + line << 3 << 0 << "short\r\n" + QByteArray(11, 'b') << true;
    QTest::newRow("a long line of its own")
        << QByteArray("x") << 1 << 0 << "\r\n" + QByteArray(kLimit + 1, 'b') + "\r\n" << true;
    QTest::newRow("the selection's line break goes")
        << QByteArray(kLimit / 2, 'a') + "\r\n" + QByteArray(kLimit / 2, 'c') << int(kLimit / 2) << 2
        << QByteArray("b") << true;
    QTest::newRow("replaces the long line itself")
        << "x\r\n" + line + "\r\ny" << 3 << int(line.size()) << QByteArray(kLimit, 'b') << false;
}

void TestTextArea::pasteThatMakesALineTooLong()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QByteArray, pasted);
    QFETCH(bool, refused);
    ScriptedPlatform desktop;
    TextArea text;
    text.setText(initial);
    text.setSelStart(start);
    text.setSelLength(length);

    text.setSelText(pasted);

    if (refused) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages.constFirst().text, QStringLiteral("The text is too large to paste."));
    } else {
        QCOMPARE(text.text(), initial.left(start) + pasted + initial.mid(start + length));
        QVERIFY(desktop.messages.isEmpty());
    }
}

// Rows: text that arrives at a point of the text (a middle-click with the primary selection, a
// drop from another program), the document, and what it must hold then; as Edit > Paste.
void TestTextArea::pasteAtAPoint_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("at"); // byte position of the point
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QByteArray>("after"); // empty: refused
    const QString incoming = QString::fromUcs4(U"x\ny\r\n\u00e9\u20ac\U0001F600") + QChar(0);
    const QByteArray latin1 = QByteArray("\xff" "ab\xe9");
    const QByteArray utf8Text = utf8(U"\u00ffab\u00e9");
    const QByteArray line(kLimit - 4, 'a');
    for (const bool drop : {false, true}) {
        const char *how = drop ? "drop" : "middle-click";
        QTest::addRow("%s, ISO-8859-1", how) << drop << latin1 << 2 << incoming
                                             << QByteArray("\xff") + "a" + QByteArray("x\ny\r\n\xe9??\0", 9) + "b\xe9";
        QTest::addRow("%s, UTF-8", how) << drop << utf8Text << 3 << incoming
                                        << utf8(U"\u00ffa") + incoming.toUtf8() + utf8(U"b\u00e9");
        QTest::addRow("%s, a line too long", how) << drop << line << 2 << QStringLiteral("12345") << QByteArray();
        QTest::addRow("%s, a line as long as allowed", how)
            << drop << line << 2 << QStringLiteral("1234") << line.left(2) + "1234" + line.mid(2);
    }
}

void TestTextArea::pasteAtAPoint()
{
    QFETCH(bool, drop);
    QFETCH(QByteArray, initial);
    QFETCH(int, at);
    QFETCH(QString, incoming);
    QFETCH(QByteArray, after);
    ScriptedPlatform desktop;
    TextArea text;
    text.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_NONE));
    text.resize(400, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setText(initial);
    const auto byte = static_cast<unsigned long>(at);
    const QPoint point(int(text.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, long(at))),
                       int(text.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(at)))
                           + int(text.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL)) / 2);
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()), long(point.y())),
             long(byte));

    if (drop) {
        // As the desktop delivers one: the drop goes to the widget that took the drag's entry.
        QMimeData data;
        data.setText(incoming);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text.viewport(), &move);
        QDropEvent event(QPointF(point), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text.viewport(), &event);
        QVERIFY(event.isAccepted());
    } else {
        desktop.selection = incoming;
        desktop.clipboard = QStringLiteral("not this");
        QTest::mouseClick(text.viewport(), Qt::MiddleButton, {}, point);
    }

    if (after.isEmpty()) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages.constFirst().text, QStringLiteral("The text is too large to paste."));
        return;
    }
    QVERIFY(desktop.messages.isEmpty());
    QCOMPARE(text.text(), after);
    text.undo();
    QCOMPARE(text.text(), initial);
}

// Rows: a text, the selection moved (bytes), where to (a byte position), what the text holds then
// (empty: refused, as the move would join lines past the limit).
void TestTextArea::moveSelection_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("after");
    const QByteArray bytes = QByteArray("one\0 two\r\n", 10) + utf8(U"\u00e9\u20ac three");
    QTest::newRow("forward") << bytes << 0 << 5 << int(bytes.size()) << bytes.mid(5) + bytes.left(5);
    QTest::newRow("backward, a line break with it") << bytes << 6 << 10 << 0 << bytes.mid(6, 4) + bytes.left(6) + bytes.mid(10);
    QTest::newRow("onto itself") << bytes << 2 << 8 << 5 << bytes;
    const QByteArray half(kLimit / 2, 'a');
    const QByteArray joined = half + "\r\n" + half + "b";
    QTest::newRow("its line break away, a line too long")
        << joined << int(half.size()) << int(half.size() + 2) << int(joined.size()) << QByteArray();
    const QByteArray fits = half + "\r\n" + half;
    QTest::newRow("its line break away, a line as long as allowed")
        << fits << int(half.size()) << int(half.size() + 2) << int(fits.size()) << half + half + "\r\n";
    QTest::newRow("onto a full line") << QByteArray("x\r\n") + QByteArray(kLimit, 'a') << 0 << 1 << 3 << QByteArray();
}

void TestTextArea::moveSelection()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, to);
    QFETCH(QByteArray, after);
    ScriptedPlatform desktop;
    TextArea text;
    text.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_NONE));
    text.setText(initial);
    text.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), long(end));
    const QByteArray moved = text.selText();

    text.moveSelection(text.toCharacter(to));

    if (after.isEmpty()) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages.constFirst().text, QStringLiteral("The line would be longer than 256 KiB."));
        return;
    }
    QVERIFY(desktop.messages.isEmpty());
    QCOMPARE(text.text(), after);
    if (after == initial)
        return;
    // The moved text stays selected where it landed, and the move is one undo step.
    QCOMPARE(text.selText(), moved);
    text.undo();
    QCOMPARE(text.text(), initial);
}

// Rows: a text, a selection from anchor to caret (bytes), an edit, what it leaves, and whether it
// must be refused because a line would grow past the limit. Each kind at the limit and one byte
// under it.
void TestTextArea::editThatMakesALineTooLong_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("edit");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("refused");

    // Lines of NUL where the edit allows it: the widget lays them out four times as fast as letters.
    const char nul = '\0';
    struct Growing
    {
        const char *name;
        Edit edit;
        QByteArray added; // at the end of the line
        bool selectFirst = false;
    };
    for (const Growing &row : {Growing{"typed", Edit::Type, "x"}, Growing{"input method", Edit::InputMethod, "x"},
                               Growing{"Tab", Edit::Tab, "\t"}, Growing{"Ctrl+D", Edit::Duplicate, QByteArray(1, nul), true}}) {
        for (const qsizetype length : {kLimit, kLimit - 1}) {
            const QByteArray line(length, nul);
            QTest::addRow("%s, line of %lld", row.name, qlonglong(length))
                << line << (row.selectFirst ? 0 : int(length)) << (row.selectFirst ? 1 : int(length)) << int(row.edit)
                << line + row.added << (length == kLimit);
        }
    }
    // Two lines whose join is one byte past the limit, or exactly at it.
    struct Joining
    {
        const char *name;
        Edit edit;
        bool atSecond; // the caret at the start of the second line, else at the end of the first
        bool selectBreak;
        QByteArray typed;
        char filler; // letters where a word move decides what goes
    };
    for (const Joining &row : {Joining{"Backspace", Edit::Backspace, true, false, {}, nul},
                               Joining{"Delete", Edit::Delete, false, false, {}, nul},
                               Joining{"Ctrl+Backspace", Edit::WordLeft, true, false, {}, 'a'},
                               Joining{"Ctrl+Delete", Edit::WordRight, false, false, {}, 'a'},
                               Joining{"Backspace over the break", Edit::Backspace, true, true, {}, nul},
                               Joining{"Cut of the break", Edit::Cut, true, true, {}, nul},
                               Joining{"menu Delete of the break", Edit::MenuDelete, true, true, {}, nul},
                               Joining{"typed over the break", Edit::Type, true, true, "x", nul}}) {
        for (const qsizetype joined : {kLimit + 1, kLimit}) {
            const qsizetype first = kLimit / 2;
            const qsizetype second = joined - first - row.typed.size();
            const QByteArray a(first, row.filler);
            const QByteArray b(second, row.filler);
            const int caret = int(row.atSecond ? first + 2 : first);
            QTest::addRow("%s, joined %lld", row.name, qlonglong(joined))
                << a + "\r\n" + b << (row.selectBreak ? int(first) : caret) << caret << int(row.edit)
                << a + row.typed + b << (joined > kLimit);
        }
    }
    // Whole lines moved or taken away: nothing joins, whatever their lengths.
    const QByteArray a(kLimit, nul);
    const QByteArray b = QByteArray(kLimit - 1, nul) + 'b';
    QTest::newRow("Ctrl+T, two full lines") << a + "\r\n" + b << int(a.size() + 3) << int(a.size() + 3)
                                            << int(Edit::Transpose) << b + "\r\n" + a << false;
    QTest::newRow("Ctrl+Shift+L between full lines")
        << a + "\r\nx\r\n" + b << int(a.size() + 2) << int(a.size() + 2) << int(Edit::LineDelete) << a + "\r\n" + b
        << false;
}

void TestTextArea::editThatMakesALineTooLong()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, edit);
    QFETCH(QByteArray, after);
    QFETCH(bool, refused);
    ScriptedPlatform desktop;
    TextArea text;
    // Wrapping would lay out a line this long after every change: a third of a second each.
    text.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_NONE));
    text.setText(initial);
    text.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), long(caret));
    QSignalSpy changes(&text, &TextArea::textChanged);

    switch (Edit(edit)) {
    case Edit::Type: QTest::keyClick(&text, Qt::Key_X); break;
    case Edit::InputMethod: {
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("x"));
        QCoreApplication::sendEvent(&text, &event);
        break;
    }
    case Edit::Tab: QTest::keyClick(&text, Qt::Key_Tab); break;
    case Edit::Duplicate: QTest::keyClick(&text, Qt::Key_D, Qt::ControlModifier); break;
    case Edit::Backspace: QTest::keyClick(&text, Qt::Key_Backspace); break;
    case Edit::Delete: QTest::keyClick(&text, Qt::Key_Delete); break;
    case Edit::WordLeft: QTest::keyClick(&text, Qt::Key_Backspace, Qt::ControlModifier); break;
    case Edit::WordRight: QTest::keyClick(&text, Qt::Key_Delete, Qt::ControlModifier); break;
    case Edit::Cut: QTest::keyClick(&text, Qt::Key_X, Qt::ControlModifier); break;
    case Edit::MenuDelete: triggerMenuItem(text, QStringLiteral("Delete")); break;
    case Edit::Transpose: QTest::keyClick(&text, Qt::Key_T, Qt::ControlModifier); break;
    case Edit::LineDelete: QTest::keyClick(&text, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); break;
    }

    if (refused) {
        // Some refusals are made inside the widget's change notice and said just after it.
        QTRY_COMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages.constFirst().text, QStringLiteral("The line would be longer than 256 KiB."));
        QCOMPARE(text.text(), initial);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_CANUNDO), 0L);
        return;
    }
    QCOMPARE(text.text(), after);
    QVERIFY(textlayout::longestLine(text.view()) <= kLimit);
    // Undo and redo go back and forth between texts that were each allowed.
    text.undo();
    QCOMPARE(text.text(), initial);
    text.redo();
    QCOMPARE(text.text(), after);
    QCoreApplication::processEvents();
    QVERIFY(desktop.messages.isEmpty());
}

void TestTextArea::largePasteKeepsWrapAndUndo()
{
    // Large enough for the wrap to be held off while it goes in.
    QByteArray pasted;
    while (pasted.size() < 200 * 1024)
        pasted += "a pasted line of some words\r\n";
    TextArea text;
    text.resize(300, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setText("before after");
    text.setSelStart(7);

    text.setSelText(pasted);

    QCOMPARE(text.text(), "before " + pasted + "after");
    QCOMPARE(text.selStart(), int(7 + pasted.size()));
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), long(QsciScintillaBase::SC_WRAP_WORD));
    text.undo();
    QCOMPARE(text.text(), QByteArray("before after"));
}

// Rows: a paste, and whether it is over 1 MB in the document's encoding.
void TestTextArea::largePasteShowsTheWaitCursor_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("waits");
    const QString lines = QStringLiteral("a pasted line\r\n").repeated(1000 * 1000 / 15);
    QTest::newRow("1 MB") << QByteArray("x") << lines + QString(1000 * 1000 - lines.size(), QLatin1Char('z')) << false;
    QTest::newRow("one byte over 1 MB") << QByteArray("x") << lines + QString(1000 * 1000 + 1 - lines.size(), QLatin1Char('z'))
                                        << true;
    // Fewer characters than bytes.
    const QString euros = QString(QChar(0x20AC)).repeated(80 * 1000) + QStringLiteral("\r\n");
    QTest::newRow("over 1 MB in UTF-8 only") << QByteArray("x") << euros.repeated(5) << true;
    QTest::newRow("the same in ISO-8859-1") << QByteArray("\xff") << euros.repeated(5) << false;
    QTest::newRow("in pieces") << QByteArray("x") << lines.repeated(2) << true;
}

void TestTextArea::largePasteShowsTheWaitCursor()
{
    QFETCH(QByteArray, initial);
    QFETCH(QString, pasted);
    QFETCH(bool, waits);
    ScriptedPlatform desktop;
    TextArea text;
    text.setText(initial);
    desktop.clipboard = pasted;

    text.paste();

    QCOMPARE(text.selectedCharacters(), QString());
    QCOMPARE(text.length(), int(QStringView(pasted).toUcs4().size()) + 1);
    QCOMPARE(desktop.waitCalls > 0, waits);
    QCOMPARE(desktop.waitDepth, 0);
}

// Rows: a load or a paste of so many MiB with so much address space left, and the refusal shown.
// Each runs in a child beside a document with unsaved text, which must come through as it was.
void TestTextArea::outOfMemory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mebibytes");
    QTest::addColumn<int>("headroom");
    QTest::addColumn<QString>("refusal"); // empty: none, the text goes in
    // The file's bytes are read whole before the text area is given them.
    QTest::newRow("load") << "load" << 48 << 80 << "Can't open file: ";
    QTest::newRow("paste, no room for the text") << "paste" << 32 << 16 << "The text is too large to paste.";
    QTest::newRow("paste, room for the text only") << "paste" << 32 << 50 << "The text is too large to paste.";
    QTest::newRow("paste with room for it") << "paste" << 4 << 200 << QString();
    // The deletion keeps a copy of what it takes, for its undo.
    QTest::newRow("delete") << "delete" << 64 << 16 << "There is not enough memory for this change.";
}

void TestTextArea::outOfMemory()
{
    QFETCH(QString, kind);
    QFETCH(int, mebibytes);
    QFETCH(int, headroom);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QString argument = QString::number(mebibytes);
    if (kind == QLatin1String("load")) {
        argument = dir.filePath(QStringLiteral("big.txt"));
        QFile big(argument);
        QVERIFY(big.open(QIODevice::WriteOnly));
        const QByteArray lines = QByteArray("a line of the file\r\n").repeated(1024 * 1024 / 20);
        for (int i = 0; i < mebibytes; ++i)
            QVERIFY(big.write(lines) == lines.size());
        big.close();
        refusal += argument;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A failed allocation throws rather than stopping the run; freed blocks are reused at once.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS"))
                                                           + QStringLiteral(":allocator_may_return_null=1:quarantine_size_mb=0"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(MEMORY_CHILD), {kind, argument, QString::number(headroom)});
    QVERIFY(child.waitForFinished(100000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output + QString::fromUtf8(child.readAllStandardError()).right(3000)));
    QByteArray text("unsaved");
    if (refusal.isEmpty() || kind == QLatin1String("delete")) {
        const QByteArray line(PASTED_LINE);
        text += line.repeated(int(qint64(mebibytes) * 1024 * 1024 / line.size()));
    }
    const auto digest = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    };
    QCOMPARE(output, (refusal.isEmpty() ? QString() : QStringLiteral("message: %1\n").arg(refusal))
                         + QStringLiteral("documents: 1\nother: %1\ntyped: %2\n").arg(digest(text), digest(text + '!')));
}

// Rows: a paste larger than the pieces a UTF-8 document takes it in, and whether it is refused.
// It must do what the same bytes put in at once do.
void TestTextArea::largePasteInPieces_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("refused");
    QString lines;
    while (lines.size() <= (1 << 20) + 100)
        lines += QStringLiteral("a pasted line\r\n");
    QTest::newRow("short lines") << lines << false;
    // A pair across the end of the first piece, and what becomes U+FFFD on either side of it.
    QTest::newRow("characters of every length")
        << lines.left((1 << 20) - 1) + QString::fromUcs4(U"\U0001F600") + QChar(0xD800) + QChar(0xFFFE) + QChar(0xDC00)
               + QString::fromUcs4(U"\u00e9\u20ac\U0010FFFF\r\n") + lines
        << false;
    // Lines short in UTF-16 units: one fills the limit in bytes, one goes past it.
    const QString euros(kLimit / 3, QChar(0x20AC));
    QTest::newRow("a line as long in bytes as allowed") << lines + euros + QStringLiteral("\r\n") + lines << false;
    QTest::newRow("a line too long in bytes") << lines + euros + QChar(0x20AC) + lines << true;
    QTest::newRow("its first line joins the text before") << euros + lines << true;
}

void TestTextArea::largePasteInPieces()
{
    QFETCH(QString, pasted);
    QFETCH(bool, refused);
    // With an assistive tool listening, a paste goes in at once.
    QVERIFY(!QAccessible::isActive());
    ScriptedPlatform desktop;
    const QByteArray initial("before [selected] after");
    // The same paste into two documents: in pieces, and as the bytes put in at once.
    TextArea text;
    TextArea atOnce;
    for (TextArea *area : {&text, &atOnce}) {
        area->setText(initial);
        area->setSelStart(6);
        area->setSelLength(11);
    }
    const auto selection = [](const TextArea &area) {
        return std::pair(area.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
                         area.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    };

    text.replaceSelection(pasted);
    atOnce.setSelText(forUtf8Document(pasted).toUtf8());

    if (refused) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(desktop.messages.size(), 2);
        QCOMPARE(desktop.messages.constFirst().text, QStringLiteral("The text is too large to paste."));
        QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_CANUNDO), 0L);
        return;
    }
    QVERIFY(desktop.messages.isEmpty());
    QVERIFY(text.text() == atOnce.text());
    QCOMPARE(selection(text), selection(atOnce));
    QCOMPARE(text.length(), atOnce.length());
    QCOMPARE(text.length(), int(6 + forUtf8Document(pasted).toUcs4().size() + 6));
    for (TextArea *area : {&text, &atOnce})
        area->undo();
    QCOMPARE(text.text(), initial);
    QCOMPARE(selection(text), selection(atOnce));
    for (TextArea *area : {&text, &atOnce})
        area->redo();
    QVERIFY(text.text() == atOnce.text());
    QCOMPARE(selection(text), selection(atOnce));
    QCOMPARE(text.selStart(), atOnce.selStart());
}

// Rows: the key with its modifiers, and the selection it leaves from a caret in the middle.
void TestTextArea::documentEndMoves_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toEnd");
    QTest::addColumn<bool>("extends");
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << true << false;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("Ctrl+Shift+End") << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier) << true << true;
    QTest::newRow("Ctrl+Shift+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << true;
    QTest::newRow("keypad Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::KeypadModifier) << true << false;
}

void TestTextArea::documentEndMoves()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, toEnd);
    QFETCH(bool, extends);
    TextArea text;
    text.resize(300, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    const QByteArray bytes = manyLines();
    text.setText(bytes);
    const int middle = int(bytes.indexOf("line 1500"));
    text.setSelStart(middle);

    QTest::keyClick(&text, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    const int target = toEnd ? text.length() : 0;
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(target));
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETANCHOR), long(extends ? middle : target));
    // Once the lines now shown are wrapped, the caret is still among them.
    QTest::qWait(50);
    const long y = text.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(target));
    QVERIFY2(y >= 0 && y < text.viewport()->height(), qPrintable(QString::number(y)));
}

// Rows: keys pressed from a caret (and anchor) in caretText(). Each must leave the selection, the
// view and the text as the widget's own commands for the same keys do on a text wrapped whole.
void TestTextArea::caretKeysMatchTheWidget_data()
{
    QTest::addColumn<CaretStart>("start");
    QTest::addColumn<QKeySequence>("keys");
    const auto row = [](const char *name, CaretStart start, QKeySequence keys) {
        QTest::newRow(name) << start << keys;
    };
    const QKeyCombination shift(Qt::ShiftModifier, Qt::Key_Down);
    row("Down", {"first", 3}, QKeySequence(Qt::Key_Down));
    row("Down through wrapped rows", {"long 2 ", 20}, QKeySequence(Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down));
    row("Down past a short line keeps the column", {"long 4 ", 40},
        QKeySequence(Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down));
    row("Up through wrapped rows", {"indented_word", 30}, QKeySequence(Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up));
    row("Up from the first row", {"first", 4}, QKeySequence(Qt::Key_Up));
    row("Down on the last row", {"last line", 2}, QKeySequence(Qt::Key_Down));
    row("Down from the end of a wrapped row", {"full", 4}, QKeySequence(Qt::Key_Down, Qt::Key_Down));
    row("Shift+Down", {"long 1 ", 3}, QKeySequence(shift, shift));
    row("Shift+Up with a selection", {"long 9 ", 10, -5}, QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_Up)));
    row("Down with a selection", {"long 3 ", 10, 6}, QKeySequence(Qt::Key_Down));
    row("Down with the caret scrolled out of view", {"long 20 ", 9, 0, false, 5}, QKeySequence(Qt::Key_Down, Qt::Key_Down));
    row("Up with the caret scrolled out of view", {"long 3 ", 9, 0, false, 60}, QKeySequence(Qt::Key_Up));
    row("Page Down with the caret scrolled out of view", {"long 20 ", 9, 0, false, 5}, QKeySequence(Qt::Key_PageDown));
    row("Page Down", {"first", 5}, QKeySequence(Qt::Key_PageDown));
    row("Page Down thrice", {"long 0 ", 12}, QKeySequence(Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown));
    row("Page Up from the end", {"last line", 4}, QKeySequence(Qt::Key_PageUp, Qt::Key_PageUp));
    row("Page Down at the end", {"long 29 ", 4}, QKeySequence(Qt::Key_PageDown, Qt::Key_PageDown));
    row("Page Up at the start", {"first", 2}, QKeySequence(Qt::Key_PageUp));
    row("Shift+Page Down", {"long 5 ", 7}, QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_PageDown)));
    row("Page Down then Up keeps the column", {"long 6 ", 33}, QKeySequence(Qt::Key_PageDown, Qt::Key_Up, Qt::Key_PageUp));
    row("Alt+Home on a wrapped row", {"full", 0}, QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_Home)));
    row("Alt+End on a first row", {"long 7 ", 3}, QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_End)));
    row("Alt+End on a last row", {"full", 0}, QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_End)));
    row("Left over CR LF", {"ab\r\n", 4}, QKeySequence(Qt::Key_Left, Qt::Key_Left));
    row("Right over UTF-8", {"\xc3\xbc", -1}, QKeySequence(Qt::Key_Right, Qt::Key_Right, Qt::Key_Right));
    row("Left across a character beyond the BMP", {"\xf0\x9f\x98\x80", 5}, QKeySequence(Qt::Key_Left, Qt::Key_Left));
    row("Left with a selection", {"long 8 ", 10, 4}, QKeySequence(Qt::Key_Left));
    row("Right with a selection", {"long 8 ", 10, 4}, QKeySequence(Qt::Key_Right));
    row("Shift+Left over CR LF", {"ab\r\n", 4},
        QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_Left), QKeyCombination(Qt::ShiftModifier, Qt::Key_Left)));
    row("Shift+Right with a selection", {"long 8 ", 10, -4}, QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_Right)));
    row("Ctrl+Right", {"indented_word", 0},
        QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Right), QKeyCombination(Qt::ControlModifier, Qt::Key_Right)));
    row("Ctrl+Shift+Left", {"punctuation(here)", 14},
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left),
                     QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left)));
    row("Ctrl+Left over a line end", {"    indented", 0}, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Left)));
    row("Ctrl+/ by word parts", {"indented_word", 11}, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash)));
    row("Home on an indented line", {"more.", 2}, QKeySequence(Qt::Key_Home, Qt::Key_Home, Qt::Key_Home));
    row("Shift+Home", {"more.", 2}, QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_Home)));
    row("End of a wrapped line", {"long 10 ", 2}, QKeySequence(Qt::Key_End));
    row("Shift+End", {"long 11 ", 2}, QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_End)));
    row("End then Down", {"ab\r\n", 0}, QKeySequence(Qt::Key_End, Qt::Key_Down));
    row("Down after a click past a line end", {"ab\r\n", 0, 0, true}, QKeySequence(Qt::Key_Down, Qt::Key_Down));
    row("Ctrl+] by paragraphs", {"long 12 ", 2},
        QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_BracketRight), QKeyCombination(Qt::ControlModifier, Qt::Key_BracketRight)));
    row("Ctrl+Backspace", {"na\xc3\xafve", 3}, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace)));
    row("Ctrl+Delete", {"caf\xc3\xa9", 1}, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Delete)));
    row("Ctrl+Shift+Backspace", {"again and", 3},
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backspace)));
    row("Ctrl+Shift+Delete", {"again and", 3},
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Delete)));
    row("Ctrl+T", {"long 13 ", 6}, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_T)));
}

void TestTextArea::caretKeysMatchTheWidget()
{
    QFETCH(CaretStart, start);
    QFETCH(QKeySequence, keys);
    const QByteArray bytes = caretText();
    const long caret = bytes.indexOf(start.marker) + start.offset;
    QVERIFY(caret >= start.offset);

    // Ours through the keys, the widget's through its own commands for them.
    TextArea ours;
    TextArea widgets;
    for (TextArea *text : {&ours, &widgets}) {
        text->resize(300, 200);
        text->show();
        QVERIFY(QTest::qWaitForWindowExposed(text));
        text->setText(bytes);
        text->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND); // wraps the whole text
        text->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(caret + start.anchor), caret);
        text->SendScintilla(QsciScintillaBase::SCI_CHOOSECARETX);
        if (start.top >= 0)
            text->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(start.top));
        QTest::qWait(20);
        if (start.click) {
            const int y = int(text->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret));
            QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(text->viewport()->width() - 10, y + 2));
            QCOMPARE(text->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), caret + 2);
        }
    }
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination key = keys[i];
        QTest::keyClick(&ours, key.key(), key.keyboardModifiers());
        const QsciCommand *command = widgets.standardCommands()->boundTo(key.toCombined());
        QVERIFY(command);
        widgets.SendScintilla(static_cast<unsigned int>(command->command()));
        QTest::qWait(20); // the paints, and what follows them
    }

    for (const unsigned int query : {QsciScintillaBase::SCI_GETANCHOR, QsciScintillaBase::SCI_GETCURRENTPOS,
                                     QsciScintillaBase::SCI_GETFIRSTVISIBLELINE}) {
        QCOMPARE(ours.SendScintilla(query), widgets.SendScintilla(query));
    }
    QCOMPARE(ours.text(), widgets.text());
    // The character index followed the changes made through the second view as well.
    QCOMPARE(ours.length(), widgets.length());
    QCOMPARE(ours.selStart(), widgets.selStart());
    QCOMPARE(ours.selLength(), widgets.selLength());
}

namespace {

// Enough short lines that the widget's background wrap, a hundred lines or so a turn, cannot
// reach the long one in the middle while a test runs.
QByteArray farText()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    text += QByteArray(2000, 'w').replace(10, 1, " ") + " middle\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    return text + "the last line";
}

} // namespace

// Rows: a key of each kind pressed with the caret at the end of a text whose wrap has not
// reached it.
void TestTextArea::caretKeysLeaveFarLinesUnwrapped_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("Up") << QKeyCombination(Qt::Key_Up);
    QTest::newRow("Page Up") << QKeyCombination(Qt::Key_PageUp);
    QTest::newRow("Left") << QKeyCombination(Qt::Key_Left);
    QTest::newRow("Alt+Home") << QKeyCombination(Qt::AltModifier, Qt::Key_Home);
    QTest::newRow("Ctrl+Backspace") << QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace);
}

void TestTextArea::caretKeysLeaveFarLinesUnwrapped()
{
    QFETCH(QKeyCombination, key);
    const QByteArray bytes = farText();
    const unsigned long middle = 20000;
    TextArea text;
    text.resize(300, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setText(bytes);
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(20);

    QTest::keyClick(&text, key.key(), key.keyboardModifiers());
    QTest::qWait(20);
    // The long line in the middle still takes one row: it waits for the background wrap...
    const auto rows = [&text, middle] {
        return text.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, middle + 1)
               - text.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, middle);
    };
    QCOMPARE(rows(), 1L);
    // ...which the widget's own command would have finished at once.
    text.SendScintilla(static_cast<unsigned int>(text.standardCommands()->boundTo(key.toCombined())->command()));
    QVERIFY(rows() > 1);
}

// Rows: what is done to "one two" with the caret after "one", and whether the text changed.
void TestTextArea::changeNotices_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("changes");
    QTest::newRow("typing") << QStringLiteral("type") << true;
    QTest::newRow("Backspace") << QStringLiteral("backspace") << true;
    QTest::newRow("Enter") << QStringLiteral("enter") << true;
    QTest::newRow("SelText") << QStringLiteral("seltext") << true;
    QTest::newRow("undo") << QStringLiteral("undo") << true;
    QTest::newRow("caret move") << QStringLiteral("move") << false;
    QTest::newRow("selection") << QStringLiteral("select") << false;
}

void TestTextArea::changeNotices()
{
    QFETCH(QString, action);
    QFETCH(bool, changes);
    TextArea text;
    text.setText("one two");
    text.setSelStart(3);
    QTest::keyClicks(&text, "!"); // something to undo
    QSignalSpy changed(&text, &TextArea::textChanged);

    if (action == QLatin1String("type"))
        QTest::keyClicks(&text, "x");
    else if (action == QLatin1String("backspace"))
        QTest::keyClick(&text, Qt::Key_Backspace);
    else if (action == QLatin1String("enter"))
        QTest::keyClick(&text, Qt::Key_Return);
    else if (action == QLatin1String("seltext"))
        text.setSelText("inserted");
    else if (action == QLatin1String("undo"))
        text.undo();
    else if (action == QLatin1String("move"))
        QTest::keyClick(&text, Qt::Key_Right);
    else
        text.setSelLength(2);

    QCOMPARE(changed.count() > 0, changes);
}

void TestTextArea::accessibleText()
{
    TextArea text;
    QFont bold = text.font();
    bold.setBold(true);
    text.setFont(bold);
    text.setAccessibleName(QStringLiteral("Document text"));
    text.resize(300, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setText("ab\xe9\r\ncd two");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&text);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Document text"));
    QAccessibleTextInterface *textual = accessible->textInterface();
    QVERIFY(textual);

    QCOMPARE(textual->characterCount(), 11);
    QCOMPARE(textual->text(0, 11), QStringLiteral("ab\u00e9\r\ncd two"));
    text.setSelStart(6);
    QCOMPARE(textual->cursorPosition(), 6);
    QCOMPARE(textual->selectionCount(), 0);
    text.setSelLength(3);
    int start = -1;
    int end = -1;
    textual->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(6, 9));

    QCOMPARE(textual->textAtOffset(7, QAccessible::LineBoundary, &start, &end), QStringLiteral("cd two"));
    QCOMPARE(QPair(start, end), QPair(5, 11));
    QCOMPARE(textual->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QStringLiteral("ab\u00e9\r\n"));
    QCOMPARE(textual->textAtOffset(9, QAccessible::WordBoundary, &start, &end), QStringLiteral("two"));
    QCOMPARE(textual->textBeforeOffset(7, QAccessible::LineBoundary, &start, &end), QStringLiteral("ab\u00e9\r\n"));
    QCOMPARE(textual->textAfterOffset(1, QAccessible::CharBoundary, &start, &end), QStringLiteral("\u00e9"));

    const QString attributes = textual->attributes(3, &start, &end);
    QCOMPARE(QPair(start, end), QPair(0, 11));
    QVERIFY2(attributes.contains(QLatin1String("font-weight:bold;")), qPrintable(attributes));

    accessible->editableTextInterface()->insertText(0, QStringLiteral("\u00ff"));
    QCOMPARE(text.text(), QByteArray("\xff" "ab\xe9\r\ncd two"));
    textual->setCursorPosition(4);
    QCOMPARE(text.selStart(), 4);
}

void TestTextArea::longLinedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QByteArray mixed = "first line\r\n";
    while (mixed.size() < 2 * kLimit)
        mixed += "\xE2\x82\xAC\xF0\x9F\x98\x80" "ab\xC3\xA9"; // 3, 4, 1, 1 and 2 bytes
    QTest::newRow("UTF-8, characters of every length across the breaks") << mixed + "\r\nlast" << TextEncoding::Utf8;
    QByteArray digits;
    while (digits.size() <= kLimit)
        digits += "0123456789\xE9";
    QTest::newRow("Latin-1") << digits << TextEncoding::Latin1;
}

void TestTextArea::longLinedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    ScriptedPlatform desktop;
    TextArea text;
    text.resize(300, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setLongLinedText(bytes);
    QCOMPARE(text.encoding(), encoding);
    QVERIFY(text.hasDisplayBreaks());
    QVERIFY(text.isReadOnly());

    // The file's characters, and where each starts among its bytes.
    const QString characters = encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    const QList<uint> points = characters.toUcs4();
    QList<int> starts;
    for (int b = 0; b < bytes.size(); ++b) {
        if (encoding == TextEncoding::Latin1 || (uchar(bytes[b]) & 0xC0) != 0x80)
            starts.append(b);
    }
    starts.append(int(bytes.size()));
    QCOMPARE(text.length(), int(points.size()));
    const auto charactersOf = [&points](int from, int count) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + from), count);
    };

    // Ranges around every break: the characters on both sides of it, as the file has them.
    QAccessibleTextInterface *accessible = QAccessible::queryAccessibleInterface(&text)->textInterface();
    QVERIFY(accessible);
    QCOMPARE(accessible->characterCount(), int(points.size()));
    const std::string_view shown = text.view();
    int breaks = 0;
    for (size_t at = shown.find("\n"); at != std::string_view::npos; at = shown.find("\n", at + 1)) {
        if (shown[at - 1] == '\r')
            continue; // the file's own line end
        ++breaks;
        const int around = text.toCharacter(long(at));
        QCOMPARE(text.toCharacter(long(at) + 1), around); // both sides of the break
        for (const auto &[from, count] : {std::pair(around - 3, 7), std::pair(around, 1), std::pair(around - 1, 1)}) {
            text.setSelStart(from);
            text.setSelLength(count);
            QCOMPARE(text.selStart(), from);
            QCOMPARE(text.selLength(), count);
            QCOMPARE(text.selText(), bytes.mid(starts[from], starts[from + count] - starts[from]));
            text.copy();
            QCOMPARE(desktop.clipboard, charactersOf(from, count));
            QCOMPARE(accessible->text(from, from + count), charactersOf(from, count));
            QCOMPARE(text.toFileByte(from), long(starts[from]));
            QCOMPARE(text.fromFileByte(starts[from]), from);
        }
    }
    QVERIFY(breaks >= kLimit / DisplayBreaks::kRun);

    // The ends, and the whole text.
    QCOMPARE(text.toCharacter(0), 0);
    QCOMPARE(text.toCharacter(long(shown.size())), int(points.size()));
    QCOMPARE(accessible->text(0, int(points.size())), characters);
    text.setSelStart(0);
    text.setSelLength(int(points.size()));
    QCOMPARE(text.selText(), bytes);
}

QTEST_MAIN(TestTextArea)
#include "tst_textarea.moc"
