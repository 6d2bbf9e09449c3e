// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedplatform.h"
#include "workspace/textarea.h"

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
};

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

QTEST_MAIN(TestTextArea)
#include "tst_textarea.moc"
