// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedplatform.h"
#include "workspace/textarea.h"
#include "workspace/textlayout.h"

#include <QAccessible>
#include <QtTest>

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
    void ownClipboardKeysMoveBytesExactly();
    void onePlainSelectionOnly();
    void latin1Conversion_data();
    void latin1Conversion();
    void documentHasNoStyleBytes();
    void longestLine_data();
    void longestLine();
    void pasteThatMakesALineTooLong_data();
    void pasteThatMakesALineTooLong();
    void largePasteKeepsWrapAndUndo();
    void documentEndMoves_data();
    void documentEndMoves();
    void changeNotices_data();
    void changeNotices();
    void accessibleText();
};

namespace {

constexpr qsizetype kLimit = textlayout::kLongestLine;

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

} // namespace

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

void TestTextArea::ownClipboardKeysMoveBytesExactly()
{
    ScriptedPlatform desktop;
    TextArea text;
    const QByteArray bytes("a\0b\r\nc\xe9", 7);
    text.setText(bytes);
    text.setSelStart(0);
    text.setSelLength(int(bytes.size()));

    QTest::keyClick(&text, Qt::Key_Insert, Qt::ControlModifier); // copy
    QCOMPARE(desktop.clipboard, QString::fromLatin1(bytes));
    QTest::keyClick(&text, Qt::Key_X, Qt::ControlModifier); // cut
    QCOMPARE(text.length(), 0);
    QCOMPARE(desktop.clipboard, QString::fromLatin1(bytes));

    desktop.clipboard = QStringLiteral("x\ny\r\n");
    QTest::keyClick(&text, Qt::Key_Insert, Qt::ShiftModifier); // paste, no line-end conversion
    QCOMPARE(text.text(), QByteArray("x\ny\r\n"));
    QCOMPARE(text.selStart(), 5);

    text.undo();
    QCOMPARE(text.length(), 0);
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

QTEST_MAIN(TestTextArea)
#include "tst_textarea.moc"
