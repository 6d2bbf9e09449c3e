// SPDX-License-Identifier: GPL-3.0-or-later
// The text area's own editing: its bytes, selection, clipboard, drops and change notices.
#include "textareatest.h"
#include "textactions.h"

// Drives a TextArea through its own calls, synthesised keys, context menu items, drag events and
// the accessibility interface, then compares the bytes, positions and signals that result. Qt Test
// runs the private slots in turn and calls a slot named with _data first, so its rows reach the
// test of the same name through QFETCH. The class has no fields and the text areas are locals, so
// no test depends on what another left behind. Positions come in two kinds: TextArea's own
// properties count characters, while the raw Scintilla messages count bytes, and the two differ
// once a UTF-8 text leaves ASCII.
class TestTextArea : public QObject
{
    Q_OBJECT

private slots:
    void holdsEveryByte();
    void enterInsertsCrLf();
    void selection_data();
    void selection();
    void setTextEmptiesUndo();
    void loadedTextAsSet_data();
    void loadedTextAsSet();
    void menuKeysAreNotClaimed_data();
    void menuKeysAreNotClaimed();
    void clipboardPaths_data();
    void clipboardPaths();
    void onePlainSelectionOnly();
    void redoKeys_data();
    void redoKeys();
    void pasteAtAPoint_data();
    void pasteAtAPoint();
    void moveSelection_data();
    void moveSelection();
    void changeNotices_data();
    void changeNotices();
    void accessibleText();
};

void TestTextArea::holdsEveryByte()
{
    // All 256 values in order are not well-formed UTF-8, since 0x80 follows 0x7f with no lead
    // byte. The text area therefore holds them as Latin-1, one character to a byte.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    // The _qba literal knows its length, so the NUL and the "tail" after it are kept. A plain C
    // string would end at the NUL.
    bytes += "\r\nline\nlone\rend\r\n\0tail"_qba;

    TextArea text;
    text.setText(bytes);
    // 256 values and the 22 bytes after them make 278, and the length in characters must be the
    // same number.
    QCOMPARE(text.length(), int(bytes.size()));
    QCOMPARE(text.text(), bytes);
    // The view is copied with its explicit size, because a NUL near the front would otherwise cut
    // the comparison short.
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
    // CR and LF count as two characters, so the caret moves from 1 to 3.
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

    // With nothing selected, setting SelText inserts at the caret: two characters put in at 2
    // leave the caret at 4.
    QTest::newRow("caret only") << QByteArray("hello") << 2 << 2 << 2 << 0 << QByteArray() << QByteArray("he<>llo") << 4;
    QTest::newRow("made forwards") << QByteArray("hello") << 1 << 4 << 1 << 3 << QByteArray("ell") << QByteArray("h<>o") << 3;
    // The same range as the row above with its ends swapped. SelStart is the lower end, 1,
    // wherever the caret stands.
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
    // SCI_SETSEL takes the anchor first and the caret second, which is how a backwards selection
    // can be made here. It counts bytes, and these rows are ASCII, so bytes and characters agree.
    text.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), static_cast<long>(caret));
    QCOMPARE(text.selStart(), selStart);
    QCOMPARE(text.selLength(), selLength);
    QCOMPARE(text.selText(), selText);

    text.setSelText("<>");
    QCOMPARE(text.text(), afterReplace);
    // The caret must land after the new text. In the row made forwards that is 1 + 2 = 3.
    QCOMPARE(text.selStart(), caretAfter);
    QCOMPARE(text.selLength(), 0);

    // Setting SelStart drops the selection; SelLength then extends from it.
    text.setSelStart(1);
    QCOMPARE(text.selLength(), 0);
    // The shortest text a row leaves is "<>", two characters, so one character from position 1
    // fits in every row.
    text.setSelLength(1);
    QCOMPARE(text.selStart(), 1);
    QCOMPARE(text.selLength(), 1);
    // A negative length selects nothing, backwards or forwards.
    text.setSelLength(-2);
    QCOMPARE(text.selStart(), 1);
    QCOMPARE(text.selLength(), 0);
}

void TestTextArea::setTextEmptiesUndo()
{
    TextArea text;
    text.setText("loaded");
    // Loading is not itself an undo step, so undo cannot lead back to the empty text from before.
    QVERIFY(!text.isUndoAvailable());
    text.setSelStart(6);
    QTest::keyClicks(&text, "!");
    QVERIFY(text.isUndoAvailable());
    text.undo();
    QCOMPARE(text.text(), QByteArray("loaded"));
    // One undo has taken the typed character away, and nothing further may be left to undo below
    // the loaded text.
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

// Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut. A
// widget that accepts it gets the key as ordinary input, and the menu's shortcut does not fire.
void TestTextArea::menuKeysAreNotClaimed()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TextArea text;
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers));
    // A new event starts out accepted, so it must be ignored first. Otherwise a widget that leaves
    // it alone would look as if it had claimed the key.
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

    // The size is given because the text holds a NUL. The last two bytes keep it from being
    // well-formed UTF-8, so it loads as Latin-1.
    const QByteArray latin1("a\0b\r\nc\xe9\xff", 8);
    const QString latin1Chars = QString::fromLatin1(latin1);
    // Sixteen bytes: six of ASCII with a NUL and a CR LF among them, then characters of two, three
    // and four bytes, then a last NUL to show that the end is not trimmed.
    const QByteArray utf8Bytes = QByteArray("a\0b\r\nc", 6) + utf8(U"\u00e9\u20ac\U0001F600") + QByteArray(1, '\0');
    const QString utf8Chars = QString::fromUtf8(utf8Bytes); // ten characters, eleven UTF-16 units
    const QString incoming = QString::fromUcs4(U"x\ny\r\n\u00e9\u20ac\U0001F600") + QChar(0);
    // What the incoming text becomes in a Latin-1 document: U+00E9 is one byte, the two characters
    // beyond Latin-1 become one '?' each, though the last is a surrogate pair, and the lone LF,
    // the CR LF and the NUL stay as they are.
    const QByteArray incomingLatin1("x\ny\r\n\xe9??\0", 9);
    const QByteArray incomingUtf8 = incoming.toUtf8();

    struct Out
    {
        const char *name;
        Path path;
        // Whether the path also takes the selection out of the document, which decides the
        // expected bytes below.
        bool removes;
    };
    for (const Out &out : {Out{"Ctrl+Insert", Path::CtrlInsert, false}, Out{"Shift+Delete", Path::ShiftDelete, true},
                           Out{"Ctrl+X", Path::CtrlX, true}, Out{"menu Copy", Path::MenuCopy, false},
                           Out{"menu Cut", Path::MenuCut, true}, Out{"drag out", Path::DragOut, false}}) {
        // All eight characters are selected, so a cut leaves an empty document. The desktop starts
        // with "left", so a path that copies nothing is noticed.
        QTest::addRow("%s, Latin-1", out.name) << int(out.path) << latin1 << 0 << 8 << QString("left")
                                               << (out.removes ? QByteArray() : latin1) << latin1Chars;
        QTest::addRow("%s, UTF-8", out.name) << int(out.path) << utf8Bytes << 0 << 10 << QString("left")
                                             << (out.removes ? QByteArray() : utf8Bytes) << utf8Chars;
        // Character 8 is the four-byte one. Six ASCII bytes, two for U+00E9 and three for U+20AC
        // come before it, so it starts at byte 11 and a cut removes bytes 11 to 14.
        QTest::addRow("%s, UTF-8, one four-byte character", out.name)
            << int(out.path) << utf8Bytes << 8 << 1 << QString("left")
            << (out.removes ? QByteArray(utf8Bytes).remove(11, 4) : utf8Bytes) << QString::fromUcs4(U"\U0001F600");
    }
    for (const auto &[name, path] : {std::pair{"Shift+Insert", Path::ShiftInsert}, std::pair{"menu Paste", Path::MenuPaste}}) {
        // The leading 0xFF makes the document Latin-1, and the caret at 2 stands between the
        // brackets. Pasting must leave the desktop's text as it was.
        QTest::addRow("%s, Latin-1", name) << int(path) << QByteArray("\xff[]") << 2 << 0 << incoming
                                           << QByteArray("\xff[") + incomingLatin1 + "]" << incoming;
        QTest::addRow("%s, UTF-8", name) << int(path) << utf8(U"\u00ff[]") << 2 << 0 << incoming
                                         << utf8(U"\u00ff[") + incomingUtf8 + "]" << incoming;
        // Character 1 is U+20AC, at bytes 4 to 6. It gives way to U+0101, which Latin-1 could not
        // hold.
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

    // Declared before the text area, so it is destroyed after it.
    ScriptedPlatform desktop;
    TextArea text;
    text.setText(initial);
    const TextEncoding encoding = text.encoding();
    text.setSelStart(selStart);
    text.setSelLength(selLength);
    // Set last, just before the path runs, so that nothing in the preparation can change what the
    // desktop holds.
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
        // The dragged text goes where the other paths leave theirs, so the one comparison below
        // serves the drag too.
        desktop.clipboard = dragged->text();
        break;
    }
    }

    QCOMPARE(text.text(), after);
    QCOMPARE(desktop.clipboard, desktopAfter);
    // The encoding must not be chosen anew by an edit. Cutting all of the Latin-1 text leaves it
    // empty, and an empty text given to setText would be UTF-8.
    QCOMPARE(text.encoding(), encoding);
    // Copying and dragging out change nothing and so have nothing to undo. A cut or a paste must
    // be a single undo step that brings back the exact bytes.
    if (after != initial) {
        QCOMPARE(text.selLength(), 0);
        text.undo();
        QCOMPARE(text.text(), initial);
    }
}

void TestTextArea::onePlainSelectionOnly()
{
    TextArea text;
    text.setText("abc\r\ndef\r\n");
    text.setSelStart(1);
    // Alt+Shift with an arrow extends a rectangular selection in Scintilla's default key map. From
    // character 1, going down a line and right a column would make a rectangle over two lines,
    // counted as two selections.
    QTest::keyClick(&text, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(&text, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE), 0L);
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS), 1L);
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

    // The six typed characters form one undo step, so a single Ctrl+Z must take back all of "
    // typed", and a single redo must return it.
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text.text(), QByteArray("kept"));
    QTest::keySequence(&text, redo);
    QCOMPARE(text.text(), QByteArray("kept typed"));
}

// Rows: text that arrives at a point of the text (a middle-click with the primary selection, a
// drop from another program), the document, and what it must hold then; as Edit > Paste.
void TestTextArea::pasteAtAPoint_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QByteArray>("initial");
    // A byte position, as the Scintilla messages that turn it into a point expect.
    QTest::addColumn<int>("at"); // byte position of the point
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QByteArray>("after"); // empty: refused
    const QString incoming = QString::fromUcs4(U"x\ny\r\n\u00e9\u20ac\U0001F600") + QChar(0);
    // The literal is split after \xff because 'a' and 'b' are hex digits and would be read as part
    // of the escape.
    const QByteArray latin1 = QByteArray("\xff" "ab\xe9");
    const QByteArray utf8Text = utf8(U"\u00ffab\u00e9");
    // Four bytes short of the limit: pasting "1234" makes a line of exactly kLimit bytes, while
    // "12345" makes kLimit + 1 and is refused.
    const QByteArray line(kLimit - 4, 'a');
    for (const bool drop : {false, true}) {
        const char *how = drop ? "drop" : "middle-click";
        QTest::addRow("%s, ISO-8859-1", how) << drop << latin1 << 2 << incoming
                                             << QByteArray("\xff") + "a" + QByteArray("x\ny\r\n\xe9??\0", 9) + "b\xe9";
        // U+00FF takes two bytes here, so the place after the 'a' is byte 3. In the Latin-1 row
        // the same place is byte 2.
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
    const RefusalLog refusals(text);
    // With wrapping off, the line of nearly kLimit bytes stays one display line.
    text.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_NONE));
    text.resize(400, 200);
    text.show();
    // The point below comes from the widget's layout, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setText(initial);
    const auto byte = static_cast<unsigned long>(at);
    // Scintilla gives the top of the line as the y of a position. Half a line's height is added to
    // aim at the middle of the line and not at its edge.
    const QPoint point(int(text.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, long(at))),
                       int(text.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(at)))
                           + int(text.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL)) / 2);
    // The point must map back to the same byte. If it does not, the failure shows here and not as
    // a wrong paste later.
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()), long(point.y())),
             long(byte));

    if (drop) {
        // As the desktop delivers one: the drop goes to the widget that took the drag's entry.
        QMimeData data;
        data.setText(incoming);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text.viewport(), &enter);
        // The drag's entry has to be accepted before a move and a drop mean anything, so the three
        // events go in this order.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text.viewport(), &move);
        QDropEvent event(QPointF(point), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text.viewport(), &event);
        QVERIFY(event.isAccepted());
    } else {
        desktop.selection = incoming;
        // The clipboard holds a different text from the primary selection, so a middle-click that
        // pasted from the wrong one would show in the result.
        desktop.clipboard = QStringLiteral("not this");
        QTest::mouseClick(text.viewport(), Qt::MiddleButton, {}, point);
    }

    QVERIFY(desktop.messages.isEmpty());
    // No accepted row ends with an empty document, so empty bytes can mark a refusal. The text
    // must then be untouched, with exactly one refusal logged and no message shown.
    if (after.isEmpty()) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(refusals, QList<EditRefusal>{EditRefusal::TooLargeToPaste});
        return;
    }
    QVERIFY(refusals.isEmpty());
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
    // Twenty-one bytes: ten with a NUL and a CR LF, five for the two characters past ASCII, and
    // six for " three". Byte and character positions part after the first ten.
    const QByteArray bytes = QByteArray("one\0 two\r\n", 10) + utf8(U"\u00e9\u20ac three");
    QTest::newRow("forward") << bytes << 0 << 5 << int(bytes.size()) << bytes.mid(5) + bytes.left(5);
    // Bytes 6 to 9 are "wo" and the CR LF, which go to the front together.
    QTest::newRow("backward, a line break with it") << bytes << 6 << 10 << 0 << bytes.mid(6, 4) + bytes.left(6) + bytes.mid(10);
    // Byte 5 lies inside the selection from 2 to 8, so the move changes nothing and is not a
    // refusal.
    QTest::newRow("onto itself") << bytes << 2 << 8 << 5 << bytes;
    const QByteArray half(kLimit / 2, 'a');
    // Moving the CR LF to the end joins both halves and the "b" into a line of 2 * half + 1 bytes.
    // Without the "b", in the row after, the joined line still fits.
    const QByteArray joined = half + "\r\n" + half + "b";
    QTest::newRow("its line break away, a line too long")
        << joined << int(half.size()) << int(half.size() + 2) << int(joined.size()) << QByteArray();
    const QByteArray fits = half + "\r\n" + half;
    QTest::newRow("its line break away, a line as long as allowed")
        << fits << int(half.size()) << int(half.size() + 2) << int(fits.size()) << half + half + "\r\n";
    // Here the line that grows is the one moved to: one byte put at the start of a line already
    // kLimit long.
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
    // The rows give bytes, so the selection is set by message and not through SelStart, which
    // counts characters.
    text.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), long(end));
    const QByteArray moved = text.selText();

    // The destination is a character position in the text as it stands before the move. In the
    // forward row, byte 21 becomes character 18.
    const std::optional<EditRefusal> refusal = text.moveSelection(text.toCharacter(to));

    QVERIFY(desktop.messages.isEmpty());
    if (after.isEmpty()) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(refusal, std::optional(EditRefusal::LineTooLong));
        return;
    }
    QVERIFY(!refusal);
    QCOMPARE(text.text(), after);
    // A move onto itself ends here, since it leaves no edit for the checks below to undo.
    if (after == initial)
        return;
    // The moved text stays selected where it landed, and the move is one undo step.
    QCOMPARE(text.selText(), moved);
    text.undo();
    QCOMPARE(text.text(), initial);
}

void TestTextArea::changeNotices_data()
{
    // Adds the action and changes columns that the test fetches.
    addTextActionRows();
}

void TestTextArea::changeNotices()
{
    QFETCH(QString, action);
    QFETCH(bool, changes);
    TextArea text;
    prepareForTextAction(text);
    // The spy starts after the preparation, so that only signals from the action itself are
    // counted.
    QSignalSpy changed(&text, &TextArea::textChanged);

    textAction(text, action);

    // How often the signal comes is left open. What counts is that it comes for an action that
    // changes the text and stays away otherwise.
    QCOMPARE(changed.count() > 0, changes);
}

void TestTextArea::accessibleText()
{
    TextArea text;
    QFont bold = text.font();
    // A bold font gives the attributes something definite to report at the end of the test.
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

    // Three letters, CR LF and "cd two" make eleven characters. The byte 0xE9 makes the text
    // Latin-1, and the accessible text must show it as U+00E9.
    QCOMPARE(textual->characterCount(), 11);
    QCOMPARE(textual->text(0, 11), QStringLiteral("ab\u00e9\r\ncd two"));
    text.setSelStart(6);
    QCOMPARE(textual->cursorPosition(), 6);
    QCOMPARE(textual->selectionCount(), 0);
    text.setSelLength(3);
    int start = -1;
    int end = -1;
    textual->selection(0, &start, &end);
    // The interface reports a start and an end, not a length: 3 characters from 6 give 6 and 9.
    QCOMPARE(QPair(start, end), QPair(6, 9));

    QCOMPARE(textual->textAtOffset(7, QAccessible::LineBoundary, &start, &end), QStringLiteral("cd two"));
    // The second line starts at 5, after three letters and the CR LF, and ends with the text at
    // 11. A line that has a line break includes it, as the next check shows.
    QCOMPARE(QPair(start, end), QPair(5, 11));
    QCOMPARE(textual->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QStringLiteral("ab\u00e9\r\n"));
    QCOMPARE(textual->textAtOffset(9, QAccessible::WordBoundary, &start, &end), QStringLiteral("two"));
    QCOMPARE(textual->textBeforeOffset(7, QAccessible::LineBoundary, &start, &end), QStringLiteral("ab\u00e9\r\n"));
    QCOMPARE(textual->textAfterOffset(1, QAccessible::CharBoundary, &start, &end), QStringLiteral("\u00e9"));
    // Nothing lies before the first line or after the last.
    QCOMPARE(textual->textBeforeOffset(2, QAccessible::LineBoundary, &start, &end), QString());
    QCOMPARE(QPair(start, end), QPair(-1, -1));
    QCOMPARE(textual->textAfterOffset(7, QAccessible::LineBoundary, &start, &end), QString());
    QCOMPARE(QPair(start, end), QPair(-1, -1));
    textual->setSelection(0, 1, 4);
    // The two numbers given are start and end, so 1 and 4 select three characters.
    QCOMPARE(QPair(text.selStart(), text.selLength()), QPair(1, 3));

    const QString attributes = textual->attributes(3, &start, &end);
    // The whole text has one look, so the run of equal attributes around character 3 reaches from
    // 0 to 11.
    QCOMPARE(QPair(start, end), QPair(0, 11));
    QVERIFY2(attributes.contains(QLatin1String("font-weight:bold;")), qPrintable(attributes));

    accessible->editableTextInterface()->insertText(0, QStringLiteral("\u00ff"));
    // The inserted character arrives as the single byte 0xFF, so editing through this interface
    // follows the document's encoding as well.
    QCOMPARE(text.text(), QByteArray("\xff" "ab\xe9\r\ncd two"));
    textual->setCursorPosition(4);
    QCOMPARE(text.selStart(), 4);
}

// Rows: a text given to a loader in pieces of so many bytes (0: in one), then taken by a text
// area that held another text before.
void TestTextArea::loadedTextAsSet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<TextEncoding>("encoding");

    // The CR LF pairs start at bytes 3, 19 and 21, all odd, so pieces of two bytes cut each of
    // them. The lone LF and the lone CR are line ends too.
    const QByteArray lines("one\r\ntwo\nthree\rfour\r\n\r\nsix");
    QTest::newRow("line ends, in one piece") << lines << 0 << QByteArray() << TextEncoding::Utf8;
    // Two bytes a piece put every CR LF across two pieces.
    QTest::newRow("line ends, each CR LF across pieces") << lines << 2 << QByteArray() << TextEncoding::Utf8;
    QTest::newRow("line ends, a byte at a time") << lines << 1 << QByteArray() << TextEncoding::Utf8;
    const QByteArray letters = utf8(U"\uFEFFcaf\u00E9 \u20AC\U0001F600\r\n\u00FCber\r\n");
    // Pieces of three bytes cut the four-byte character, which lies at bytes 12 to 15, before its
    // last byte.
    QTest::newRow("UTF-8 of every length, cut inside characters") << letters << 3 << QByteArray() << TextEncoding::Utf8;
    QTest::newRow("Latin-1") << QByteArray("caf\xE9\r\n\xFF\xFE") << 2 << QByteArray() << TextEncoding::Latin1;
    // A UTF-8 widget would take the first two bytes after "caf" for one character.
    QTest::newRow("Latin-1 with UTF-8 in it") << QByteArray("caf\xC3\xA9 \xE9") << 0 << QByteArray() << TextEncoding::Latin1;
    QTest::newRow("a noncharacter, taken as Latin-1") << utf8(U"a\uFDD0b") << 1 << QByteArray() << TextEncoding::Latin1;
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QTest::newRow("every byte value") << all << 7 << QByteArray() << TextEncoding::Latin1;
    // A loader given nothing must still replace the earlier text and leave an empty UTF-8
    // document.
    QTest::newRow("nothing added") << QByteArray() << 0 << QByteArray("typed before") << TextEncoding::Utf8;
    QTest::newRow("in place of a text with display breaks")
        << lines << 0 << QByteArray(textlayout::kLongestLine + 1, 'a') << TextEncoding::Utf8;
}

// A text that a loader took in is the text area's as if setText had put it in.
void TestTextArea::loadedTextAsSet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    QFETCH(QByteArray, before);
    QFETCH(TextEncoding, encoding);
    TextArea set;
    set.setText(bytes);
    QCOMPARE(set.encoding(), encoding);
    std::optional<TextLoader> loader = TextLoader::make(bytes.size());
    QVERIFY(loader);
    // A piece of 0 means the whole text at once. The lower bound of 1 keeps the step above zero
    // when there are no bytes.
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(bytes.size(), 1);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        QVERIFY(loader->add(std::string_view(bytes.constData() + at, size_t(std::min(step, bytes.size() - at)))));
    QCOMPARE(loader->size(), bytes.size());
    TextArea text;
    // A text with a line past kLongestLine goes in through setLongLinedText, so that the loaded
    // text has display breaks to replace.
    if (before.size() > textlayout::kLongestLine)
        text.setLongLinedText(before);
    else
        text.setText(before);
    // Set up after the earlier text is in, so that the single signal expected below can only come
    // from taking over the loader.
    QSignalSpy changed(&text, &QsciScintilla::textChanged);

    // The loader is moved from here and must not be used afterwards.
    text.setLoadedText(std::move(*loader));

    QCOMPARE(changed.size(), 1);
    QCOMPARE(text.text(), bytes);
    QCOMPARE(text.encoding(), encoding);
    QCOMPARE(text.length(), set.length());
    QCOMPARE(text.lineCount(), set.lineCount());
    for (int line = 0; line < set.lineCount(); ++line)
        QCOMPARE(text.lineStart(line), set.lineStart(line));
    // The widget steps over the same characters: its code page is the encoding's.
    for (long at = 0; at < long(bytes.size()); ++at)
        QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(at)),
                 set.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(at)));
    // From here on, nothing of the earlier text may linger: no display breaks, no read-only state,
    // no modified mark and no undo history.
    QVERIFY(!text.hasDisplayBreaks());
    QVERIFY(!text.isReadOnly());
    QVERIFY(!text.isModified());
    QVERIFY(!text.isUndoAvailable());
    QCOMPARE(text.wrapMode(), QsciScintilla::WrapWord);
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETEOLMODE), long(QsciScintillaBase::SC_EOL_CRLF));
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS),
             long(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));

    // Typing follows as in any text: Enter's CR LF, then one undo step back to the text as loaded.
    text.setSelStart(text.length());
    QTest::keyClick(&text, Qt::Key_Return);
    QTest::keyClicks(&text, QStringLiteral("x"));
    QCOMPARE(text.text(), bytes + "\r\nx");
    // Enter's CR LF and the "x" are three characters, and they add one line.
    QCOMPARE(text.selStart(), set.length() + 3);
    QCOMPARE(text.lineCount(), set.lineCount() + 1);
    // Undoing as far as it goes must stop at the loaded bytes, so taking over the loader is not a
    // step that can be undone.
    while (text.isUndoAvailable())
        text.undo();
    QCOMPARE(text.text(), bytes);
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestTextArea)
#include "tst_textarea.moc"
