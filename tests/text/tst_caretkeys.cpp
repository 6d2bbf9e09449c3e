// SPDX-License-Identifier: GPL-3.0-or-later
// The caret keys and moves on a wrapped text, and what they leave unwrapped.
#include "textareatest.h"

class TestCaretKeys : public QObject
{
    Q_OBJECT

private slots:
    void backgroundWrapStops_data();
    void backgroundWrapStops();
    void scrollBarWhileNotWrapped_data();
    void scrollBarWhileNotWrapped();
    void documentEndMoves_data();
    void documentEndMoves();
    void caretKeysMatchTheWidget_data();
    void caretKeysMatchTheWidget();
    void caretKeysLeaveFarLinesUnwrapped_data();
    void caretKeysLeaveFarLinesUnwrapped();
    void lines_data();
    void lines();
    void goToLineShowsIt_data();
    void goToLineShowsIt();
};

// Rows: the key with its modifiers, and the selection it leaves from a caret in the middle.
void TestCaretKeys::documentEndMoves_data()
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

void TestCaretKeys::documentEndMoves()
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
    QSignalSpy painted(&text, &QsciScintillaBase::SCN_PAINTED);

    QTest::keyClick(&text, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    const int target = toEnd ? text.length() : 0;
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(target));
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETANCHOR), long(extends ? middle : target));
    // Once the lines now shown are wrapped, the caret is still among them.
    const auto caretShown = [&text, target] {
        const long y = text.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(target));
        return y >= 0 && y < text.viewport()->height();
    };
    QTRY_VERIFY(!painted.isEmpty());
    QTRY_VERIFY(caretShown());
}

// Rows: keys pressed from a caret (and anchor) in caretText(). Each must leave the selection, the
// view and the text as the widget's own commands for the same keys do on a text wrapped whole.
// In a row's keys: a click on the caret itself, which leaves it where it is.
constexpr Qt::Key clickOnCaret = Qt::Key_unknown;

void TestCaretKeys::caretKeysMatchTheWidget_data()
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
    row("Down from below the view on a line not yet wrapped", {"line 19999\r\n", 17, 0, false, 0, true},
        QKeySequence(Qt::Key_Down));
    row("Up from below the view onto a line not yet wrapped", {" middle\r\nline 0\r\n", 11, 0, false, 0, true},
        QKeySequence(Qt::Key_Up));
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
    row("Home twice on an indented line", {"more.", 2}, QKeySequence(Qt::Key_Home, Qt::Key_Home));
    row("Shift+Home", {"more.", 2}, QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_Home)));
    row("End of a wrapped line", {"long 10 ", 2}, QKeySequence(Qt::Key_End));
    row("Shift+End", {"long 11 ", 2}, QKeySequence(QKeyCombination(Qt::ShiftModifier, Qt::Key_End)));
    row("End then Down", {"ab\r\n", 0}, QKeySequence(Qt::Key_End, Qt::Key_Down));
    row("Down after a click past a line end", {"ab\r\n", 0, 0, true}, QKeySequence(Qt::Key_Down, Qt::Key_Down));
    // A click or an edit that leaves the caret in place still makes its column the one to keep.
    row("Up after a click on the caret", {"ab\r\n    indented_word", 34}, QKeySequence(Qt::Key_Up, Qt::Key_Up, clickOnCaret, Qt::Key_Up));
    row("Up after Delete at the caret", {"ab\r\n    indented_word", 34}, QKeySequence(Qt::Key_Up, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Up));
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

void TestCaretKeys::caretKeysMatchTheWidget()
{
    QFETCH(CaretStart, start);
    QFETCH(QKeySequence, keys);
    const QByteArray bytes = start.far ? farText() : caretText();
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
        if (start.far && text == &ours) {
            // Placed without scrolling there, which would wrap the caret's line.
            text->SendScintilla(QsciScintillaBase::SCI_SETCURRENTPOS, static_cast<unsigned long>(caret));
            text->SendScintilla(QsciScintillaBase::SCI_SETANCHOR, static_cast<unsigned long>(caret + start.anchor));
        } else {
            text->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND); // wraps the whole text
            text->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(caret + start.anchor), caret);
        }
        text->SendScintilla(QsciScintillaBase::SCI_CHOOSECARETX);
        if (start.top >= 0)
            text->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(start.top));
        QCoreApplication::processEvents();
        if (start.click) {
            const int y = int(text->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret));
            QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(text->viewport()->width() - 10, y + 2));
            QCOMPARE(text->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), caret + 2);
        }
    }
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination key = keys[i];
        if (key.key() == clickOnCaret) {
            for (TextArea *text : {&ours, &widgets}) {
                const long at = text->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
                const QPoint point(int(text->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, at)),
                                   int(text->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, at)) + 2);
                QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point);
                QCOMPARE(text->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), at);
            }
            continue;
        }
        QTest::keyClick(&ours, key.key(), key.keyboardModifiers());
        const QsciCommand *command = widgets.standardCommands()->boundTo(key.toCombined());
        QVERIFY(command);
        widgets.SendScintilla(static_cast<unsigned int>(command->command()));
        QCoreApplication::processEvents(); // the paints, and what follows them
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


// Rows: a key of each kind pressed with the caret at the end of a text whose wrap has not
// reached it.
void TestCaretKeys::caretKeysLeaveFarLinesUnwrapped_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("Up") << QKeyCombination(Qt::Key_Up);
    QTest::newRow("Page Up") << QKeyCombination(Qt::Key_PageUp);
    QTest::newRow("Left") << QKeyCombination(Qt::Key_Left);
    QTest::newRow("Alt+Home") << QKeyCombination(Qt::AltModifier, Qt::Key_Home);
    QTest::newRow("Ctrl+Backspace") << QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace);
}

void TestCaretKeys::caretKeysLeaveFarLinesUnwrapped()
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
    QCoreApplication::processEvents();

    QTest::keyClick(&text, key.key(), key.keyboardModifiers());
    // An edit starts the background wrap again, which a fast machine could bring to the middle
    // meanwhile: held, only the key and the paints after it are left to wrap.
    if (QTimer *idle = idleTimer(text))
        idle->stop();
    QCoreApplication::processEvents();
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

// Rows: how many lines of 150 bytes, each two or more rows at this width, and whether the
// background wrap reaches the last one before it stops.
void TestCaretKeys::backgroundWrapStops_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("wrappedWhole");
    QTest::newRow("small text, wrapped whole") << 200 << true;
    QTest::newRow("large text, only the start") << 40000 << false;
}

void TestCaretKeys::backgroundWrapStops()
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
void TestCaretKeys::scrollBarWhileNotWrapped_data()
{
    QTest::addColumn<double>("place");
    QTest::newRow("the middle") << 0.5;
    QTest::newRow("a fifth in") << 0.2;
    QTest::newRow("near the end") << 0.95;
    QTest::newRow("the end") << 1.0;
}

// The scroll bar's place, its value over its maximum, within 2 % of where it stands once every
// line is wrapped.
void TestCaretKeys::scrollBarWhileNotWrapped()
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

// Rows: a text, then line numbers with the character position each starts at.
void TestCaretKeys::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("longLined");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("lineAndStart");
    QTest::newRow("empty") << QByteArray() << false << 1 << QList<int>{0, 0, 1, 0};
    QTest::newRow("no line end") << QByteArray("abc") << false << 1 << QList<int>{0, 0, 5, 0};
    QTest::newRow("CR, LF and CR LF") << QByteArray("a\rbc\nd\r\ne") << false << 4 << QList<int>{1, 2, 2, 5, 3, 8};
    QTest::newRow("ends in a line end") << QByteArray("ab\r\n") << false << 2 << QList<int>{1, 4, 7, 4};
    QTest::newRow("UTF-8 counted in characters") << utf8(U"\u00fc\u20ac\n\U0001F600x\ny") << false << 3
                                                 << QList<int>{1, 3, 2, 6};
    const QByteArray longLine(textlayout::kLongestLine + 1000, 'x');
    QTest::newRow("display breaks are no lines") << "a\n" + longLine + "\nb\nc" << true << 4
                                                 << QList<int>{1, 2, 2, int(longLine.size()) + 3, 3, int(longLine.size()) + 5, 9, int(longLine.size()) + 5};
}

void TestCaretKeys::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, longLined);
    QFETCH(int, count);
    QFETCH(QList<int>, lineAndStart);
    TextArea text;
    if (longLined)
        text.setLongLinedText(bytes);
    else
        text.setText(bytes);
    QCOMPARE(text.hasDisplayBreaks(), longLined);
    QCOMPARE(text.lineCount(), count);
    for (qsizetype i = 0; i < lineAndStart.size(); i += 2) {
        QCOMPARE(text.lineStart(lineAndStart[i]), lineAndStart[i + 1]);
        text.goToLine(lineAndStart[i]);
        QCOMPARE(text.selStart(), lineAndStart[i + 1]);
        QCOMPARE(text.selLength(), 0);
    }
}

void TestCaretKeys::goToLineShowsIt_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("far down, not yet wrapped") << 2990;
    QTest::newRow("among the long lines") << 3020;
    QTest::newRow("past the end: the last") << 100000;
}

// On a shown, wrapped text the line comes into view without the widget wrapping every line above.
void TestCaretKeys::goToLineShowsIt()
{
    QFETCH(int, line);
    TextArea text;
    text.resize(300, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setText(manyLines());
    text.goToLine(line);
    const int shown = qMin(line, text.lineCount() - 1);
    QCOMPARE(text.selStart(), text.lineStart(shown));
    const auto caretRowShown = [&text] {
        const long y = text.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                          text.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        return y >= 0 && y < text.viewport()->height();
    };
    QTRY_VERIFY(caretRowShown());
}

QTEST_MAIN(TestCaretKeys)
#include "tst_caretkeys.moc"
