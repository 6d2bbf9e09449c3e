// SPDX-License-Identifier: GPL-3.0-or-later
#include "aids/aboutbox.h"
#include "aids/aids.h"
#include "diskfiles.h"
#include "editorfixture.h"
#include "files/textfile.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/menutext.h"
#include "workspace/notepad.h"
#include "text/textarea.h"
#include "text/textlayout.h"
#include "workspace/twips.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <optional>

// Drives the Edit commands, the Font menu and the About box through menu actions, key events and
// direct calls, then checks what the user would find. A fresh editor is built before each test row
// and torn down after it, and its `platform` member holds the clipboard, the font list and the
// messages that the tests set and read back. The editing tests load a text area, clear the
// modified flag, run one command and compare text, selection, clipboard and flag. Fonts have to be
// set before a window is created, because the window takes its list then. The About tests flush
// deferred deletions before they count boxes.
class TestAids : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copy_data();
    void copy();
    void paste_data();
    void paste();
    void refusedEditIsShown_data();
    void refusedEditIsShown();
    void copyAndPasteAcrossWindows();
    void failedTransferChangesNothing_data();
    void failedTransferChangesNothing();
    void typedAndPastedIntoNewDocumentSaveAsUtf8();
    void editKeys_data();
    void editKeys();

    void fontMenuListsTheFontsOfItsCreation();
    void oneFontGivesOneItem();
    void fontChoiceStaysInItsWindow();
    void manyFontsScrollInsteadOfColumns();

    void aboutTwiceGivesOneBox();
    void aboutBoxLayout();
    void creditsAreReadOnly();
    void aboutReopensFromDesign();
    void aboutOutlivesDocumentsButNotTheFrame();

private:
    frmNotePad *newWindow();
    static QStringList fontItems(frmNotePad *window);
    static aboutfrm *openAbout();
    static QList<aboutfrm *> aboutBoxes();

    // Optional so that the editor can be built and destroyed around each row while the test object
    // itself lives on. It holds a value from `init()` to `cleanup()`, so the helpers may use it
    // only inside a test.
    std::optional<EditorFixture> editor;
};

// Qt Test calls this before each test function, and before each row of the data-driven ones, so no
// clipboard text, font list or window carries over.
void TestAids::init()
{
    editor.emplace();
}

void TestAids::cleanup()
{
    editor.reset();
}

// Returns whatever window is active after the command, so it relies on a new document becoming the
// active one. Tests that need the earlier window must keep their own pointer to it.
frmNotePad *TestAids::newWindow()
{
    workspace::NewDocument();
    return editor->active();
}

// Opens the Font menu once, as the user would, and reads back its items' captions.
QStringList TestAids::fontItems(frmNotePad *window)
{
    // `popup()` returns at once, where `exec()` would wait for a choice and block the test. The
    // captions are read after the menu has been shown, and they come back raw, with an ampersand
    // still doubled.
    window->mnuFont->popup(QPoint(0, 0));
    window->mnuFont->hide();
    QStringList captions;
    for (QAction *item : window->mnuFont->actions())
        captions.append(item->text());
    return captions;
}

// Gives null unless exactly one box exists after the call, so the callers' check of the pointer
// also catches a second box.
aboutfrm *TestAids::openAbout()
{
    aids::ShowAbout();
    const QList<aboutfrm *> boxes = aboutBoxes();
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

QList<aboutfrm *> TestAids::aboutBoxes()
{
    // A widget closed with deferred deletion stays among the top-level widgets until that event is
    // delivered. Delivering it here keeps a closed box out of the count, and also turns a
    // `QPointer` to it null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<aboutfrm *> boxes;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<aboutfrm *>(top))
            boxes.append(box);
    }
    return boxes;
}

// Rows: document text and selection, then what Copy leaves on the clipboard.
void TestAids::copy_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("clipboard");

    // Positions count from 0: "one " takes 0 to 3, so start 4 and length 3 cover "two".
    QTest::newRow("selection") << QByteArray("one two three") << 4 << 3 << QStringLiteral("two");
    QTest::newRow("nothing selected empties the clipboard")
        << QByteArray("one two") << 3 << 0 << QString();
    // The length 11 is given because the text holds a NUL, at which a plain literal would end. The
    // closing bytes E9 FF are not valid UTF-8, so the expected clipboard is the text read as
    // Latin-1, one character to a byte, with the mixed line ends kept.
    QTest::newRow("bytes as they are") << QByteArray("a\0b\r\nc\nd\r\xe9\xff", 11) << 0 << 11
                                       << QString::fromLatin1(QByteArray("a\0b\r\nc\nd\r\xe9\xff", 11));
    const QString letters = QString::fromUcs4(U"\u00e9\u20ac\U0001F600");
    // The three characters take 2, 3 and 4 bytes in UTF-8, and the last takes two UTF-16 units. A
    // length of 3 covers them all only if the selection counts whole characters.
    QTest::newRow("UTF-8 characters") << letters.toUtf8() << 0 << 3 << letters;
    // The first character is 0, the carriage return 1 and the line feed 2, so start 3 lands on the
    // fourth character. Counted in bytes, the same start would fall inside the first one.
    QTest::newRow("UTF-8, counted in characters")
        << QString::fromUcs4(U"\U0001F600\r\n\u00e9\u20ac\U0001F600x").toUtf8() << 3 << 2
        << QString::fromUcs4(U"\u00e9\u20ac");
    // The mark counts as one character, so a length of 2 takes the mark and "a". The literal is
    // split because "ab" directly after `\xbf` would be read as more hex digits.
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xef\xbb\xbf" "ab") << 0 << 2 << QStringLiteral(u"\uFEFFa");
}

void TestAids::copy()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, clipboard);

    TextArea *area = editor->active()->Text1;
    area->setText(text);
    area->setSelStart(start);
    area->setSelLength(length);
    // Cleared after the text is set, so that the check at the end speaks of Copy alone.
    workspace::stateOf(editor->active()).modified = 0;
    // With something already on the clipboard, the row without a selection shows that Copy empties
    // it, not merely that it was empty before.
    editor->platform.clipboard = QStringLiteral("left over");

    editor->active()->mnuECopy->trigger();
    QCOMPARE(editor->platform.clipboard, clipboard);
    QCOMPARE(area->text(), text);
    QCOMPARE(workspace::stateOf(editor->active()).modified, qint16(0));
}

// Rows: document text and selection, the clipboard, then the text, caret and modified flag.
void TestAids::paste_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("caret");
    QTest::addColumn<qint16>("modified");

    // The caret ends behind the pasted text: start 2 plus two characters gives 4. The modified
    // flag is -1 when set and 0 when clear.
    QTest::newRow("at the caret") << QByteArray("abcd") << 2 << 0 << QStringLiteral("XY")
                                  << QByteArray("abXYcd") << 4 << qint16(-1);
    QTest::newRow("over the selection") << QByteArray("abcd") << 1 << 2 << QStringLiteral("XYZ")
                                        << QByteArray("aXYZd") << 4 << qint16(-1);
    // Pasting nothing over a selection is still an edit: "bc" goes, the caret stays at 1 and the
    // document counts as modified. With no selection, as in the next row, nothing changes and the
    // flag stays 0.
    QTest::newRow("empty clipboard removes the selection")
        << QByteArray("abcd") << 1 << 2 << QString() << QByteArray("ad") << 1 << qint16(-1);
    QTest::newRow("empty clipboard, nothing selected")
        << QByteArray("abcd") << 2 << 0 << QString() << QByteArray("abcd") << 2 << qint16(0);
    // The clipboard holds nine characters, among them a lone line feed, a CR LF pair, a lone
    // carriage return and a NUL. The caret moves from 1 to 10, so both halves of the pair are
    // counted.
    QTest::newRow("line ends and NUL kept")
        << QByteArray("[]") << 1 << 0 << QString::fromLatin1(QByteArray("a\nb\r\nc\r\0d", 9))
        << QByteArray("[a\nb\r\nc\r\0d]", 11) << 10 << qint16(-1);
    // The byte FF makes the document invalid as UTF-8, so it takes one byte to a character. E9
    // fits, while the next two characters become one question mark each, even the one that needs
    // two UTF-16 units. Four characters go in, and the caret moves from 1 to 5.
    QTest::newRow("beyond Latin-1 becomes ?")
        << QByteArray("\xff") << 1 << 0 << QStringLiteral("\u00e9\u20ac\U0001F600.")
        << QByteArray("\xff\xe9??.") << 5 << qint16(-1);
    // An empty document takes UTF-8: the four characters are stored as 2 + 3 + 4 + 1 = 10 bytes,
    // yet the caret stands at 4.
    QTest::newRow("UTF-8 as it is") << QByteArray() << 0 << 0 << QStringLiteral("\u00e9\u20ac\U0001F600.")
                                    << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80.") << 4 << qint16(-1);
    // Character 1, two bytes long, is replaced by two characters, so the caret ends at 1 + 2 = 3
    // although more bytes than that lie before it.
    QTest::newRow("UTF-8 over a selection, counted in characters")
        << QString::fromUcs4(U"\U0001F600\u00e9\u20ac").toUtf8() << 1 << 1 << QStringLiteral("\u00ff\u00ff")
        << QString::fromUcs4(U"\U0001F600\u00ff\u00ff\u20ac").toUtf8() << 3 << qint16(-1);
}

void TestAids::paste()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, result);
    QFETCH(int, caret);
    QFETCH(qint16, modified);

    frmNotePad *window = editor->active();
    window->Text1->setText(text);
    window->Text1->setSelStart(start);
    window->Text1->setSelLength(length);
    workspace::stateOf(window).modified = 0;
    editor->platform.clipboard = clipboard;

    window->mnuEPaste->trigger();
    QCOMPARE(window->Text1->text(), result);
    QCOMPARE(window->Text1->selStart(), caret);
    // After a paste there is a plain caret; the pasted text is not left selected.
    QCOMPARE(window->Text1->selLength(), 0);
    QCOMPARE(workspace::stateOf(window).modified, modified);
}

// Rows: how the edit is asked for on a line as long as allowed, and what the user is told.
void TestAids::refusedEditIsShown_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    const QString tooLarge = QStringLiteral("The text is too large to paste.");
    QTest::newRow("Edit > Paste") << "menu" << tooLarge;
    QTest::newRow("Ctrl+V") << "key" << tooLarge;
    QTest::newRow("a typed key") << "typed" << QStringLiteral("The line would be longer than 256 KiB.");
}

void TestAids::refusedEditIsShown()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    frmNotePad *window = editor->active();
    // The line is filled to the limit, so a single further character is too many. The caret is
    // then put at 3, inside that line, where anything inserted has to lengthen it.
    const QByteArray full(textlayout::kLongestLine, 'a');
    window->Text1->setText(full);
    window->Text1->setSelStart(3);
    editor->platform.clipboard = QStringLiteral("b");

    if (how == QLatin1String("menu"))
        window->mnuEPaste->trigger();
    else if (how == QLatin1String("key"))
        QTest::keyClick(window->Text1, Qt::Key_V, Qt::ControlModifier);
    else
        QTest::keyClick(window->Text1, Qt::Key_X);

    QCOMPARE(window->Text1->text(), full);
    // A refusal leaves the text whole and is reported exactly once, with a wording that depends on
    // whether the user pasted or typed.
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().text, message);
}

void TestAids::copyAndPasteAcrossWindows()
{
    frmNotePad *source = editor->active();
    source->Text1->setText("from the first");
    workspace::stateOf(source).modified = 0;
    frmNotePad *target = newWindow();
    QVERIFY(target && target != source);

    // The new window is the active one by now, so the source is brought forward before its command
    // runs, and the target again before the paste.
    editor->frame()->activateDocument(source);
    // "from the " is nine characters long, so start 9 and length 5 select "first".
    source->Text1->setSelStart(9);
    source->Text1->setSelLength(5);
    source->mnuECopy->trigger();

    editor->frame()->activateDocument(target);
    target->mnuEPaste->trigger();

    QCOMPARE(target->Text1->text(), QByteArray("first"));
    QCOMPARE(workspace::stateOf(target).modified, qint16(-1));
    QCOMPARE(source->Text1->text(), QByteArray("from the first"));
    QCOMPARE(workspace::stateOf(source).modified, qint16(0));
}

// A clipboard whose owner never answers is no empty clipboard: every way to paste leaves the
// text, the selection and the modified flag as they were, and the next good transfer pastes.
void TestAids::failedTransferChangesNothing_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Edit > Paste") << "menu";
    QTest::newRow("Ctrl+V") << "Ctrl+V";
    QTest::newRow("Shift+Insert") << "Shift+Insert";
}

void TestAids::failedTransferChangesNothing()
{
    QFETCH(QString, how);

    frmNotePad *window = editor->active();
    TextArea *area = window->Text1;
    area->setText("abcd");
    area->setSelStart(1);
    area->setSelLength(2);
    workspace::stateOf(window).modified = 0;
    editor->platform.clipboard = QStringLiteral("XY");
    // The clipboard does hold "XY", but reading it fails. A paste that took the failure for an
    // empty clipboard would delete the selected "bc" and set the flag.
    editor->platform.clipboardFails = true;

    // Kept as one function so that the failing and the succeeding attempt go by exactly the same
    // route.
    const auto paste = [&] {
        if (how == QLatin1String("menu"))
            window->mnuEPaste->trigger();
        else if (how == QLatin1String("Ctrl+V"))
            QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(area, Qt::Key_Insert, Qt::ShiftModifier);
    };
    paste();
    QCOMPARE(area->text(), QByteArray("abcd"));
    QCOMPARE(area->selStart(), 1);
    QCOMPARE(area->selLength(), 2);
    QCOMPARE(workspace::stateOf(window).modified, qint16(0));

    // The selection is not set again: "XY" replacing "bc" shows that it outlived the failed
    // attempt.
    editor->platform.clipboardFails = false;
    paste();
    QCOMPARE(area->text(), QByteArray("aXYd"));
    QCOMPARE(workspace::stateOf(window).modified, qint16(-1));
}

// A new document is UTF-8: typed and pasted letters are saved as their UTF-8 bytes, and Copy
// gives back the same characters.
void TestAids::typedAndPastedIntoNewDocumentSaveAsUtf8()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString letters = QString::fromUcs4(U"\u00e9\u20ac\U0001F600");
    // The letters are expected twice, typed and then pasted, 9 bytes each time. The save also ends
    // the text with CR LF, which makes 20 bytes in the file.
    const QByteArray saved = letters.toUtf8() + letters.toUtf8() + "\r\n";
    frmNotePad *window = newWindow();
    QVERIFY(window);

    // Each character goes in as one key event carrying its whole text. The last one needs two
    // UTF-16 units, and going through the string unit by unit would split it.
    for (const char32_t c : letters.toUcs4()) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QCoreApplication::sendEvent(window->Text1, &press);
    }
    editor->platform.clipboard = letters;
    window->mnuEPaste->trigger();
    const QString path = folder.filePath(QStringLiteral("letters.txt"));
    files::WriteDocument(window, path);
    QCOMPARE(readBytes(path), saved);

    // Characters 0 to 2 were typed and 3 to 5 pasted, so this selects the pasted set. The
    // clipboard is cleared first, so the letters found there afterwards must come from Copy.
    window->Text1->setSelStart(3);
    window->Text1->setSelLength(3);
    editor->platform.clipboard.clear();
    window->mnuECopy->trigger();
    QCOMPARE(editor->platform.clipboard, letters);
}

// Keys typed into a document's text area: Ctrl+C and Ctrl+V run the Edit menu's commands (the
// widget's own copy leaves the clipboard alone when nothing is selected, the command empties
// it); the widget keeps Cut, Undo and Select All.
void TestAids::editKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("command");

    const int ctrl = int(Qt::ControlModifier);
    // Every row starts from "abcd" with "clip" on the clipboard; the text and clipboard columns
    // give the state after the key. An empty command means that neither Copy nor Paste of the menu
    // may run.
    QTest::newRow("Ctrl+C, nothing selected") << int(Qt::Key_C) << ctrl << 2 << 0
                                              << QByteArray("abcd") << QString() << "mnuECopy";
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << 1 << 2 << QByteArray("abcd")
                            << QStringLiteral("bc") << "mnuECopy";
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << 1 << 2 << QByteArray("aclipd")
                            << QStringLiteral("clip") << "mnuEPaste";
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << 1 << 2 << QByteArray("ad")
                            << QStringLiteral("bc") << "";
    QTest::newRow("Shift+Del") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 1 << 2
                               << QByteArray("ad") << QStringLiteral("bc") << "";
    // Undo takes back the "d" that the test typed after setting "abc", and leaves the clipboard
    // alone.
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << 4 << 0 << QByteArray("abc")
                            << QStringLiteral("clip") << "";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << 1 << 0 << QByteArray("abcd")
                            << QStringLiteral("clip") << "";
}

void TestAids::editKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QByteArray, text);
    QFETCH(QString, clipboard);
    QFETCH(QString, command);

    frmNotePad *window = editor->active();
    TextArea *area = window->Text1;
    area->setText("abc");
    area->setSelStart(3);
    QTest::keyClick(area, Qt::Key_D); // something for Undo to take back
    area->setSelStart(start);
    area->setSelLength(length);
    editor->platform.clipboard = QStringLiteral("clip");
    // The spies tell the menu's command from the widget's own handling, which can leave the same
    // text and clipboard behind.
    QSignalSpy copies(window->mnuECopy, &QAction::triggered);
    QSignalSpy pastes(window->mnuEPaste, &QAction::triggered);

    QTest::keyClick(area, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(area->text(), text);
    QCOMPARE(editor->platform.clipboard, clipboard);
    QCOMPARE(copies.count(), command == "mnuECopy" ? 1 : 0);
    QCOMPARE(pastes.count(), command == "mnuEPaste" ? 1 : 0);
    // Select All changes neither text nor clipboard, so the length of the selection is its only
    // visible effect.
    if (key == Qt::Key_A)
        QCOMPARE(area->selLength(), 4);
}

void TestAids::fontMenuListsTheFontsOfItsCreation()
{
    const QStringList fonts{QStringLiteral("Alpha Sans"), QStringLiteral("Bold & Co"),
                            QStringLiteral("Gamma Mono")};
    // Set before the window is made, because a window keeps the fonts of that moment.
    editor->platform.fonts = fonts;
    frmNotePad *window = newWindow();
    QAction *designItem = window->mnuFontName.at(0);
    QCOMPARE(designItem->text(), QStringLiteral("Alpha Sans"));

    // Fonts that come later belong to later windows only.
    editor->platform.fonts = QStringList{QStringLiteral("Latecomer")};
    // An ampersand in a menu caption marks an access key, so the one in the font's name is doubled
    // to be shown as itself.
    QCOMPARE(fontItems(window), (QStringList{QStringLiteral("Alpha Sans"), QStringLiteral("Bold && Co"),
                                             QStringLiteral("Gamma Mono")}));
    QCOMPARE(fontItems(window).size(), 3); // a second opening adds nothing
    QCOMPARE(window->mnuFontName.size(), 3);
    // The item present from the start is kept for the first font, so pointers and connections to
    // it stay good after the menu has opened.
    QCOMPARE(window->mnuFontName.at(0), designItem);

    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(window->mnuFont);
    QVERIFY(menu);
    QCOMPARE(menu->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(window->mnuFontName.at(i)->objectName(), itemName("mnuFontName", i));
        QCOMPARE(window->mnuFont->actions().at(i), window->mnuFontName.at(i));
        // The accessible name has the single ampersand of the real font name, not the doubled one
        // of the caption.
        QCOMPARE(menu->child(i)->text(QAccessible::Name), fonts.at(i));
    }

    // The chosen family must be the real name as well; taking the caption unchanged would ask for
    // "Bold && Co".
    window->mnuFontName.at(1)->trigger();
    QCOMPARE(window->Text1->font().family(), QStringLiteral("Bold & Co"));

    QCOMPARE(fontItems(newWindow()), QStringList{QStringLiteral("Latecomer")});
}

// The smallest list that names a font: the item with index 0 is all there is, and opening the menu
// adds no more.
void TestAids::oneFontGivesOneItem()
{
    editor->platform.fonts = QStringList{QStringLiteral("Only One")};
    frmNotePad *window = newWindow();
    QCOMPARE(fontItems(window), QStringList{QStringLiteral("Only One")});
    QCOMPARE(window->mnuFontName.size(), 1);
    QCOMPARE(window->mnuFontName.at(0)->objectName(), itemName("mnuFontName", 0));
}

void TestAids::fontChoiceStaysInItsWindow()
{
    editor->platform.fonts = QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                                         QStringLiteral("DejaVu Sans Mono")};
    frmNotePad *chosen = newWindow();
    frmNotePad *other = newWindow();
    const QFont before = chosen->Text1->font();
    const QFont otherBefore = other->Text1->font();

    // The captions are not needed here; the call opens the menu, as a user does before choosing
    // the third font.
    fontItems(chosen);
    chosen->mnuFontName.at(2)->trigger();

    const QFont after = chosen->Text1->font();
    QCOMPARE(after.family(), QStringLiteral("DejaVu Sans Mono"));
    // A choice replaces the family only; size, weight and slant stay as they were.
    QCOMPARE(after.pointSizeF(), before.pointSizeF());
    QCOMPARE(after.weight(), before.weight());
    QCOMPARE(after.bold(), before.bold());
    QCOMPARE(after.italic(), before.italic());
    // What the text area draws with, not only the widget's property.
    char drawn[128] = {};
    // Scintilla keeps fonts in its own styles, apart from the widget's font, and copies the name
    // into the buffer it is given. The buffer starts as zeros, so the text read from it is
    // terminated.
    chosen->Text1->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT,
                                 static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT), drawn);
    QCOMPARE(QString::fromLatin1(drawn), QStringLiteral("DejaVu Sans Mono"));

    QCOMPARE(other->Text1->font(), otherBefore);
    QCOMPARE(editor->window(1)->Text1->font(), otherBefore);
    // A font is a matter of display, so choosing one marks no document as modified, not even the
    // one in the chosen window.
    for (frmNotePad *window : editor->frame()->documentWindows())
        QCOMPARE(workspace::stateOf(window).modified, qint16(0));

    // The font it already has: nothing changes.
    chosen->mnuFontName.at(2)->trigger();
    QCOMPARE(chosen->Text1->font(), after);
    QCOMPARE(workspace::stateOf(chosen).modified, qint16(0));
}

void TestAids::manyFontsScrollInsteadOfColumns()
{
    QStringList fonts;
    for (int i = 0; i < 500; ++i)
        fonts.append(QStringLiteral("Font Family %1").arg(i));
    editor->platform.fonts = fonts;
    frmNotePad *window = newWindow();
    QMenu *menu = window->mnuFont;

    // The geometries are read while the menu is up, because its size and layout for this screen
    // are settled when it is shown.
    menu->popup(QPoint(0, 0));
    const QRect screen = menu->screen()->availableGeometry();
    const QRect last = menu->actionGeometry(window->mnuFontName.at(499));
    const QRect first = menu->actionGeometry(window->mnuFontName.at(0));
    menu->hide();

    QCOMPARE(window->mnuFontName.size(), 500);
    QVERIFY2(menu->height() <= screen.height(), qPrintable(QString::number(menu->height())));
    // A menu too tall for the screen can be broken into columns, and 500 items would then spread
    // far across it. The width limit and the equal left edges of the first and last item both rule
    // that out.
    QVERIFY2(menu->width() < screen.width() / 2, qPrintable(QString::number(menu->width())));
    QCOMPARE(last.left(), first.left()); // one column
}

void TestAids::aboutTwiceGivesOneBox()
{
    aboutfrm *box = openAbout();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->parent(), nullptr);
    QVERIFY(box->isWindow());

    // The second request comes through the Help menu, the first through a direct call; both must
    // lead to the same object, not just to a single box.
    editor->active()->mnuHelpItem[0]->trigger();
    QCOMPARE(aboutBoxes(), QList<aboutfrm *>{box});
    QVERIFY(box->isVisible());

    // The editor goes on working beside it.
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QTest::keyClicks(editor->active()->Text1, "typed");
    QCOMPARE(editor->active()->Text1->text(), QByteArray("typed"));
}

void TestAids::aboutBoxLayout()
{
    aboutfrm *box = openAbout();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("About Zelvet text v1.0"));
    // In twips, so that the checks hold at any screen scale.
    QCOMPARE(box->size(), QSize(px(4455), px(3255)));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    QCOMPARE(box->minimumSize(), box->maximumSize());
    QCOMPARE(box->pos(), QPoint(px(2235), px(3555)));
    const Qt::WindowFlags flags = box->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Icons have no comparison of their own, so they are drawn at 32 by 32 and compared as images.
    // That is also the size of the two pictures on the box: 480 twips / 15 = 32.
    const QImage icon = box->windowIcon().pixmap(QSize(32, 32)).toImage();
    QVERIFY(!icon.isNull());
    QVERIFY(icon != editor->frame()->windowIcon().pixmap(QSize(32, 32)).toImage());
    QVERIFY(icon != editor->active()->windowIcon().pixmap(QSize(32, 32)).toImage());

    struct Place
    {
        const char *name;
        QRect geometry;
    };
    // Each place is measured from the corner of the box. Command1, for example, comes to 80, 184,
    // 129 by 25 pixels, which lies inside Frame2 at 0, 168, 297 by 49.
    const Place places[] = {
        {"Image1", twipsRect(120, 120, 480, 480)},      {"Label1", twipsRect(1320, 120, 1815, 495)},
        {"Image2", twipsRect(3840, 120, 480, 480)},     {"Label2", twipsRect(1560, 600, 2895, 495)},
        {"Frame1", twipsRect(0, 1080, 4455, 135)},      {"Text1", twipsRect(0, 1320, 4455, 1215)},
        {"Frame2", twipsRect(0, 2520, 4455, 735)},      {"Command1", twipsRect(1200, 2760, 1935, 375)},
    };
    for (const Place &place : places) {
        auto *control = box->findChild<QWidget *>(QLatin1String(place.name));
        QVERIFY2(control, place.name);
        // `geometry()` is relative to the parent widget, so a control moved into one of the frames
        // would fail here even if it looked the same on screen.
        QCOMPARE(control->geometry(), place.geometry);
    }
    QCOMPARE(box->Label1->text(), QStringLiteral("Zelvet Text"));
    QCOMPARE(box->Command1->text(), QStringLiteral("OK"));
    QVERIFY(!box->Frame2->title().isEmpty());
    QVERIFY(!box->Text1->toPlainText().isEmpty());
    QCOMPARE(box->Image1->pixmap().toImage(), icon);
    QCOMPARE(box->Image2->pixmap().toImage(), icon);
    // The button lies over the band, not under it.
    QCOMPARE(box->childAt(box->Command1->geometry().center()), box->Command1);

    // Label2 wraps so that "Version 1.0" has the second line to itself, inside the label: it
    // draws just what a label of the same place showing the two lines unwrapped draws.
    QLabel twoLines(QStringLiteral("For Windows95\nVersion 1.0"), box);
    twoLines.setGeometry(box->Label2->geometry());
    twoLines.setAlignment(box->Label2->alignment());
    twoLines.setFont(box->Label2->font());
    const QImage drawn = box->Label2->grab().toImage();
    QCOMPARE(drawn, twoLines.grab().toImage());
    twoLines.setText(QStringLiteral("For Windows95 Version 1.0")); // the comparison sees the text
    QVERIFY(drawn != twoLines.grab().toImage());
    QVERIFY(box->Label2->heightForWidth(box->Label2->width()) <= box->Label2->height());

    // Tab order: the button first, then the credits, then back.
    QCOMPARE(box->focusWidget(), box->Command1);
    QCOMPARE(box->Command1->nextInFocusChain(), box->Text1);
    QWidget *afterText = box->Text1->nextInFocusChain();
    // The focus chain also holds widgets that Tab passes over, such as labels, and the comparison
    // label has joined it too. The loop skips them to reach the next real stop.
    while (afterText->focusPolicy() == Qt::NoFocus)
        afterText = afterText->nextInFocusChain();
    QCOMPARE(afterText, box->Command1);
}

void TestAids::creditsAreReadOnly()
{
    aboutfrm *box = openAbout();
    QVERIFY(box);
    const QString credits = box->Text1->toPlainText();
    // With text on the clipboard, Ctrl+V has something to insert if the box were editable.
    editor->platform.clipboard = QStringLiteral("pasted");

    box->Text1->setFocus();
    QTest::keyClicks(box->Text1, "typed");
    QTest::keyClick(box->Text1, Qt::Key_Return);
    QTest::keyClick(box->Text1, Qt::Key_Delete);
    QTest::keyClick(box->Text1, Qt::Key_Backspace);
    QTest::keyClick(box->Text1, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box->Text1, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(box->Text1->toPlainText(), credits);

    // Still a place to read: it scrolls and selects.
    QTest::keyClick(box->Text1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(box->Text1->textCursor().hasSelection());
}

void TestAids::aboutReopensFromDesign()
{
    QPointer<aboutfrm> first = openAbout();
    QVERIFY(first);
    first->Text1->setFocus();
    // Focus and scroll position are moved away from their starting state, so that a box merely
    // hidden and shown again would be told from a new one. The next check makes sure the credits
    // are long enough to scroll; otherwise a position of 0 later would prove nothing.
    first->Text1->verticalScrollBar()->setValue(first->Text1->verticalScrollBar()->maximum());
    QVERIFY(first->Text1->verticalScrollBar()->value() > 0);

    QTest::mouseClick(first->Command1, Qt::LeftButton);
    // This has to come before the pointer check, because counting the boxes is what delivers the
    // pending deletion.
    QVERIFY(aboutBoxes().isEmpty());
    QVERIFY(!first);

    aboutfrm *second = openAbout();
    QVERIFY(second);
    QCOMPARE(second->focusWidget(), second->Command1);
    QCOMPARE(second->Text1->verticalScrollBar()->value(), 0);

    // The close box discards it too, and the next one opens even before the old one is gone.
    QPointer<aboutfrm> closing = second;
    second->close();
    aids::ShowAbout();
    // Delivered only after the new box was asked for, so that request met the closed one still
    // waiting for its deletion. One visible box must remain, and not the old one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closing);
    QCOMPARE(aboutBoxes().size(), 1);
    QVERIFY(aboutBoxes().first()->isVisible());
}

void TestAids::aboutOutlivesDocumentsButNotTheFrame()
{
    QPointer<aboutfrm> box = openAbout();
    QVERIFY(box);
    for (frmNotePad *window : editor->frame()->documentWindows())
        window->close();
    // A box tied to a document would be deleted along with it at this point, so the checks that
    // follow mean something only after the flush.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(workspace::HasOpenDocuments(), qint16(0));
    QVERIFY(box);
    QVERIFY(box->isVisible());

    // The untouched documents are closed already, so the frame can close without asking anything.
    // The box has no parent to delete it, yet it must go together with the frame.
    QVERIFY(editor->frame()->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!box);
}

QTEST_MAIN(TestAids)
#include "tst_aids.moc"
