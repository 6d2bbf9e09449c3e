// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorfixture.h"

#include "search/finddialog.h"
#include "search/findcommands.h"
#include "search/search.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"
#include "workspace/twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

using search::FindDialog;

// Drives the Find dialog with key and mouse events and compares the outcome with the shared
// search::state(), the document's selection and the calls recorded by the fixture's platform.
// init() gives a test its own editor and cleanup() destroys it with its windows. A typical test
// fills the text area, opens the dialog through the menu action with openFind(), types, and then
// either presses Find in the dialog or returns to the document with pressF3(). The two routes
// differ: Find first stores the box's text in the state, while F3 searches for what is already
// stored there. Windows must be active before keys are sent, so the helpers wait for that.
class TestFindDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { editor.reset(); }

    void dialogWindowAndControls();
    void tabOrderAndAccessKeys();
    void findNextBeforeAnySearchOpensTheDialog();
    void findButtonFollowsTheBox();
    void selectionSeedsAFreshSearch_data();
    void selectionSeedsAFreshSearch();
    void dismissal_data();
    void dismissal();
    void cancelledTextIsSearchedFreshByFindNext();
    void typedButUnusedTextStaysInTheDialog();
    void matchCaseCarriesOver();
    void upThenCancel();
    void focusRuleBringsTheDialogToTheFront();
    void findSearchesTheNewlyActiveWindow();
    void findNextIsNoKeyOfTheDialog();
    void findWithNoDocumentWindow();
    void oneDialogAtMost();
    void selectionOverSeveralLines();

private:
    frmNotePad *document() const { return editor->active(); }
    TextArea *area() const { return editor->active()->Text1; }
    frmFind *openFind();
    void focusDocument();
    void pressF3();

    // Optional, because one test object serves all the test functions while the editor has to be
    // rebuilt between them. It holds a value only from init() to cleanup().
    std::optional<EditorFixture> editor;
};

void TestFindDialog::init()
{
    editor.emplace();
    // Focus checks and shortcuts depend on an active window. If this fails, Qt Test skips the test
    // function, so no test runs against a frame that is still inactive.
    QVERIFY(QTest::qWaitForWindowActive(editor->frame()));
}

// Goes through the menu action, so it covers the whole Search > Find path. Null means either that
// no dialog exists or that it did not become active in time. QVERIFY cannot be used in a function
// that returns a value, so callers check the result. With a dialog already open, the same one
// comes back.
frmFind *TestFindDialog::openFind()
{
    document()->mnuSFind->trigger();
    frmFind *dialog = FindDialog();
    if (dialog && !QTest::qWaitForWindowActive(dialog))
        return nullptr;
    return dialog;
}

// The window is activated first, since setFocus() in an inactive window takes effect only once
// that window becomes active. A failed QTRY_VERIFY leaves just this helper: the test is marked as
// failed, but its caller carries on.
void TestFindDialog::focusDocument()
{
    QApplication::setActiveWindow(editor->frame());
    area()->setFocus();
    QTRY_VERIFY(area()->hasFocus());
}

// F3 as the user presses it: in the document window's text area.
void TestFindDialog::pressF3()
{
    focusDocument();
    QTest::keyClick(area(), Qt::Key_F3);
}

void TestFindDialog::dialogWindowAndControls()
{
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    // Without a parent the dialog is a top-level window of its own, which oneDialogAtMost() relies
    // on when it counts top-level widgets.
    QCOMPARE(dialog->parentWidget(), nullptr);
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Find"));
    QVERIFY(!dialog->windowIcon().isNull());
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // In twips, so that the checks hold at any screen scale.
    QCOMPARE(dialog->minimumSize(), QSize(px(4950), px(1395)));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dialog->maximumSize(), QSize(px(4950), px(1395)));
    QCOMPARE(dialog->pos(), QPoint(px(2655), px(3585)));
    QVERIFY(dialog->font().bold());
    QCOMPARE(dialog->font().pointSizeF(), 8.25);

    // Looks a control up by object name and reads its caption through whichever base class offers
    // one. Check boxes, option buttons and push buttons share QAbstractButton. The two placeholder
    // results make a failed comparison tell a missing control from one of an unexpected type.
    const auto caption = [dialog](const char *name) -> QString {
        QWidget *w = dialog->findChild<QWidget *>(QLatin1String(name));
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            return button->text();
        if (auto *box = qobject_cast<QGroupBox *>(w))
            return box->title();
        return w ? QStringLiteral("<no caption>") : QStringLiteral("<missing>");
    };
    // The ampersand marks the access key. Here it stands before the n, because F belongs to the
    // Find button; tabOrderAndAccessKeys() presses Alt+N, Alt+C and Alt+U.
    QCOMPARE(caption("Label1"), QStringLiteral("Fi&nd What:"));
    QCOMPARE(caption("chkCase"), QStringLiteral("Match &Case"));
    QCOMPARE(caption("Frame1"), QStringLiteral("Direction"));
    // The index in the object name is also the value stored in searchDirection: 0 for up, 1 for
    // down.
    QCOMPARE(caption("optDirection(0)"), QStringLiteral("&Up"));
    QCOMPARE(caption("optDirection(1)"), QStringLiteral("&Down"));
    QCOMPARE(caption("cmdFind"), QStringLiteral("&Find"));
    QCOMPARE(caption("cmdcancel"), QStringLiteral("Cancel"));
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("Text1")), dialog->Text1);
    // Option buttons exclude one another among the children of one parent, so both have to sit
    // directly in Frame1.
    QCOMPARE(dialog->optDirection[0]->parentWidget(), dialog->Frame1);
    QCOMPARE(dialog->optDirection[1]->parentWidget(), dialog->Frame1);
    QCOMPARE(dialog->Text1->geometry(), twipsRect(1200, 120, 2415, 375));
    QCOMPARE(dialog->cmdcancel->geometry(), twipsRect(3720, 600, 1092, 372));
    // Being the default button is what lets Return in the text box press Find, as many tests here
    // do.
    QVERIFY(dialog->cmdFind->isDefault());

    // A new dialog with the direction Down and an empty state.
    QVERIFY(dialog->optDirection[1]->isChecked());
    QVERIFY(!dialog->chkCase->isChecked());
    QCOMPARE(QApplication::focusWidget(), dialog->Text1);
}

void TestFindDialog::tabOrderAndAccessKeys()
{
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    // An empty box leaves cmdFind disabled, and Tab skips disabled widgets, so the order below
    // would lose a stop without this letter.
    QTest::keyClicks(dialog->Text1, QStringLiteral("b"));

    // The two options form one group, which takes one Tab stop.
    const QList<QWidget *> order{dialog->chkCase, dialog->Frame1, dialog->cmdFind, dialog->cmdcancel,
                                 dialog->Text1};
    // Focus starts in Text1, so five Tabs visit the other four stops and come back round to it.
    for (QWidget *expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // For Frame1 the focus lands on one of the options inside it, not on the frame itself, so
        // a descendant of the expected widget counts too.
        QTRY_VERIFY2(QApplication::focusWidget() == expected || expected->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(expected->objectName()));
    }

    // The Tab round ended in Text1. Focus has to leave it, or the check after Alt+N would pass
    // without the key doing anything.
    dialog->cmdcancel->setFocus();
    QTest::keyClick(dialog, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), dialog->Text1);
    QTest::keyClick(dialog, Qt::Key_C, Qt::AltModifier);
    // The check box and the options write to the state at once; neither Find nor Cancel is needed.
    QTRY_COMPARE(search::state().matchCase, qint16(1));
    QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
    QTRY_COMPARE(search::state().searchDirection, qint16(0));
}

// With no stored text F3 has nothing to look for, so it opens the dialog instead of reporting a
// miss. The state is marked fresh (-1), which lets the first search accept a match right at the
// caret.
void TestFindDialog::findNextBeforeAnySearchOpensTheDialog()
{
    area()->setText("abc");
    pressF3();
    frmFind *dialog = FindDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTRY_VERIFY(dialog->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), dialog->Text1);
    QVERIFY(dialog->Text1->text().isEmpty());
    QVERIFY(!dialog->cmdFind->isEnabled());
    QCOMPARE(search::state().freshSearch, qint16(-1));
    QVERIFY(editor->platform.messages.isEmpty());
}

void TestFindDialog::findButtonFollowsTheBox()
{
    // The box is filled from findText when nothing is selected, so an empty start needs an empty
    // findText.
    search::state().findText = QString();
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QVERIFY(!dialog->cmdFind->isEnabled());

    QTest::keyClick(dialog->Text1, Qt::Key_Return); // disabled: nothing happens
    QVERIFY(editor->platform.messages.isEmpty());
    QVERIFY(search::state().findText.isEmpty());

    QTest::keyClicks(dialog->Text1, QStringLiteral("x"));
    QVERIFY(dialog->cmdFind->isEnabled());
    QTest::keyClick(dialog->Text1, Qt::Key_Backspace);
    QVERIFY(!dialog->cmdFind->isEnabled());
}

// Rows: the text, the selection, what the Find box then holds, and where Find goes next.
void TestFindDialog::selectionSeedsAFreshSearch_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("findWhat");
    QTest::addColumn<int>("next");

    // In "abcabc" the selection from 1 of length 2 is "bc", and the next "bc" starts at 4.
    QTest::newRow("plain letters") << QByteArray("abcabc") << 1 << 2 << QStringLiteral("bc") << 4;
    // The five selected bytes fill 1 to 5 and a space stands at 6, so the second copy starts at 7.
    // The last one is a no-break space, which must not reach the box as an ordinary space.
    QTest::newRow("Latin-1 letters, each as it is")
        << QByteArray("x\xc0\xe9\xfe\xd7\xa0 \xc0\xe9\xfe\xd7\xa0") << 1 << 5
        << QStringLiteral(u"\u00c0\u00e9\u00fe\u00d7\u00a0") << 7;
}

void TestFindDialog::selectionSeedsAFreshSearch()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, findWhat);
    QFETCH(int, next);

    area()->setText(text);
    area()->setSelStart(start);
    area()->setSelLength(length);
    // Puts the caret on the last match. A search that is not fresh would then pass over the
    // selection, so Return landing on it again proves that opening the dialog made the search
    // fresh.
    search::state().lastMatchStart = start;

    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QCOMPARE(dialog->Text1->text(), findWhat);
    QVERIFY(dialog->cmdFind->isEnabled());
    QVERIFY(search::state().findText.isEmpty()); // Search > Find stores nothing itself

    QTest::keyClick(dialog->Text1, Qt::Key_Return);
    QCOMPARE(search::state().findText, findWhat);
    QCOMPARE(area()->selStart(), start);
    QCOMPARE(area()->selLength(), length);
    QVERIFY(dialog->isVisible());

    // The first search used up the freshness, so this one moves on from the selection to the next
    // occurrence.
    QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
    QCOMPARE(area()->selStart(), next);
    QCOMPARE(area()->selLength(), length);
    QVERIFY(editor->platform.messages.isEmpty());
}

// The last column tells the ways out apart: Cancel and Escape replace the stored "old" with the
// typed text, even when that is empty, while the close box leaves "old" in place.
void TestFindDialog::dismissal_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("findTextAfter");

    QTest::newRow("Cancel with an empty box") << "cancel" << "" << "";
    QTest::newRow("Cancel with text") << "cancel" << "abc" << "abc";
    QTest::newRow("Escape stores like Cancel") << "escape" << "abc" << "abc";
    QTest::newRow("close box stores nothing") << "close" << "abc" << "old";
}

void TestFindDialog::dismissal()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, findTextAfter);

    search::state().findText = QStringLiteral("old");
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QCOMPARE(dialog->Text1->text(), QStringLiteral("old"));
    // The box opens holding "old". Without clearing it, the row with no typed text would not test
    // an empty box.
    dialog->Text1->clear();
    QTest::keyClicks(dialog->Text1, typed);
    QTest::mouseClick(dialog->chkCase, Qt::LeftButton);
    QCOMPARE(search::state().matchCase, qint16(1)); // the check box stores at once

    // Becomes null when the dialog is destroyed, which a plain pointer could not show.
    QPointer<frmFind> watched = dialog;
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(dialog->cmdcancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog->Text1, Qt::Key_Escape);
    else
        QVERIFY(dialog->close());

    // FindDialog() must report null right after the dismissal, although the object itself may live
    // until the event loop runs. The raw pointer is therefore used before the QTRY_VERIFY below,
    // which runs that loop, and not after it.
    QCOMPARE(FindDialog(), nullptr);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(search::state().findText, findTextAfter);
    QCOMPARE(search::state().matchCase, qint16(1));
    QTRY_VERIFY(!watched); // destroyed, not just hidden

    // An empty findText makes F3 open a new dialog instead of searching.
    area()->setText("abc old");
    pressF3();
    // Holds for the first row only, where Cancel stored an empty text. In the others F3 searches
    // for "abc" or "old", both present in the text, and no dialog appears.
    QCOMPARE(FindDialog() != nullptr, findTextAfter.isEmpty());
}

// Cancel stores the text without searching, so the freshness from opening the dialog is still
// there for F3. The first F3 takes the "abc" at the caret, 0; the second is no longer fresh and
// goes on to 4.
void TestFindDialog::cancelledTextIsSearchedFreshByFindNext()
{
    area()->setText("abc abc");
    search::state().lastMatchStart = 0; // the caret stands there: only freshness finds index 0
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->Text1, QStringLiteral("abc"));
    QTest::mouseClick(dialog->cmdcancel, Qt::LeftButton);

    pressF3();
    QCOMPARE(area()->selStart(), 0);
    QCOMPARE(area()->selLength(), 3);
    pressF3();
    QCOMPARE(area()->selStart(), 4);
    QCOMPARE(FindDialog(), nullptr);
}

void TestFindDialog::typedButUnusedTextStaysInTheDialog()
{
    area()->setText("abc xyz abc");
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->Text1, QStringLiteral("abc"));
    QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
    QCOMPARE(area()->selStart(), 0);

    dialog->Text1->clear();
    QTest::keyClicks(dialog->Text1, QStringLiteral("xyz"));
    // "xyz" was typed but not confirmed by Find or Cancel, so F3 still looks for "abc". From 0
    // that leads to 8; a search for the box's text would have stopped at 4.
    pressF3();
    QCOMPARE(search::state().findText, QStringLiteral("abc"));
    QCOMPARE(area()->selStart(), 8);
    QCOMPARE(area()->selText(), QByteArray("abc"));
}

void TestFindDialog::matchCaseCarriesOver()
{
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->chkCase, Qt::LeftButton);
    QCOMPARE(search::state().matchCase, qint16(1));
    QTest::mouseClick(dialog->cmdcancel, Qt::LeftButton);

    // Cancel closed the first dialog, so this is a new one and its check mark can come only from
    // the state.
    dialog = openFind();
    QVERIFY(dialog);
    QVERIFY(dialog->chkCase->isChecked());
    QTest::mouseClick(dialog->chkCase, Qt::LeftButton);
    QCOMPARE(search::state().matchCase, qint16(0));

    focusDocument();
    // Search > Find with the dialog open hands back the same dialog, and the check box agrees with
    // the cleared state.
    QCOMPARE(openFind(), dialog);
    QVERIFY(!dialog->chkCase->isChecked());
}

void TestFindDialog::upThenCancel()
{
    area()->setText("abab");
    // The caret goes behind the last letter, so that both occurrences of b, at 1 and 3, lie before
    // it.
    area()->setSelStart(4);
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->Text1, QStringLiteral("b"));
    QTest::mouseClick(dialog->optDirection[0], Qt::LeftButton);
    QCOMPARE(search::state().searchDirection, qint16(0));
    QTest::mouseClick(dialog->cmdcancel, Qt::LeftButton);
    QCOMPARE(search::state().searchDirection, qint16(0));

    pressF3(); // up, fresh: the b just before the caret is passed over
    // An upward search from caret 4 first tries index 2, one place further back than the character
    // before the caret. The b at 3 is skipped and the one at 1 is found.
    QCOMPARE(area()->selStart(), 1);

    dialog = openFind();
    QVERIFY(dialog);
    QVERIFY(dialog->optDirection[0]->isChecked());
    QVERIFY(!dialog->optDirection[1]->isChecked());
    // Setting the options while the dialog opens must not write Down back into the state.
    QCOMPARE(search::state().searchDirection, qint16(0));
}

void TestFindDialog::focusRuleBringsTheDialogToTheFront()
{
    focusDocument();
    QCOMPARE(FindDialog(), nullptr);
    QVERIFY(editor->platform.broughtToFront.isEmpty());

    frmFind *dialog = openFind();
    QVERIFY(dialog);
    // Drops whatever opening the dialog recorded, so that the list shows just the focus change
    // that follows.
    editor->platform.broughtToFront.clear();
    focusDocument();
    // One entry is expected: focus entering the text area raises the dialog once. The raise must
    // not activate it, or the user could not type in the document while the dialog is open.
    QCOMPARE(editor->platform.broughtToFront, QList<QWidget *>{dialog});
    QVERIFY(editor->frame()->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), area());
}

void TestFindDialog::findSearchesTheNewlyActiveWindow()
{
    frmNotePad *first = document();
    first->Text1->setText("ab");
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->Text1, QStringLiteral("ab"));

    workspace::NewDocument();
    frmNotePad *second = document();
    QVERIFY(second != first);
    second->Text1->setText("xxab");
    // The dialog becomes the active window, yet the second document stays the active document, and
    // that is the one Find works on.
    QApplication::setActiveWindow(dialog);
    QTRY_VERIFY(dialog->isActiveWindow());
    QCOMPARE(workspace::ActiveDocument(), second);

    QTest::keyClick(dialog->Text1, Qt::Key_Return);
    QCOMPARE(second->Text1->selStart(), 2);
    QCOMPARE(second->Text1->selLength(), 2);
    // The first document also holds "ab". An empty selection there shows that Find did not search
    // the document the dialog was opened from.
    QCOMPARE(first->Text1->selLength(), 0);
    QVERIFY(editor->platform.messages.isEmpty());
}

void TestFindDialog::findNextIsNoKeyOfTheDialog()
{
    area()->setText("ab ab");
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->Text1, QStringLiteral("ab"));
    QTest::keyClick(dialog->Text1, Qt::Key_Return);
    QCOMPARE(area()->selStart(), 0);

    // If F3 worked inside the dialog, the selection would move from 0 to 3. The last step gets
    // exactly that move by pressing F3 in the document, which shows that there was a match to go
    // to.
    QTest::keyClick(dialog->Text1, Qt::Key_F3);
    QCOMPARE(area()->selStart(), 0);
    QVERIFY(editor->platform.messages.isEmpty());

    pressF3();
    QCOMPARE(area()->selStart(), 3);
}

void TestFindDialog::findWithNoDocumentWindow()
{
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->Text1, QStringLiteral("a"));
    for (frmNotePad *window : editor->frame()->documentWindows())
        window->closeApproved();
    // Waits with the event loop running until no document is active; the dialog must outlive the
    // documents.
    QTRY_VERIFY(!workspace::ActiveDocument());
    QCOMPARE(FindDialog(), dialog);
    QVERIFY(dialog->isVisible());

    QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
    // Find stores the text before it searches, so the text is kept even with no document to
    // search, and no message appears.
    QCOMPARE(search::state().findText, QStringLiteral("a"));
    QVERIFY(editor->platform.messages.isEmpty());
    QVERIFY(dialog->isVisible());
}

void TestFindDialog::oneDialogAtMost()
{
    area()->setText("one two");
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->Text1, QStringLiteral("one"));
    QTest::keyClick(dialog->Text1, Qt::Key_Return); // a search: no longer fresh
    QCOMPARE(area()->selLength(), 3);
    QCOMPARE(search::state().freshSearch, qint16(0));

    focusDocument();
    area()->setSelStart(4);
    area()->setSelLength(3);
    // The open dialog is reused: the new selection, "two" at 4 to 6, replaces the text in its box
    // and makes the next search fresh again.
    QCOMPARE(openFind(), dialog);
    QCOMPARE(dialog->Text1->text(), QStringLiteral("two"));
    QCOMPARE(search::state().freshSearch, qint16(-1));

    int dialogs = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        dialogs += qobject_cast<frmFind *>(top) != nullptr;
    QCOMPARE(dialogs, 1);
}

// CR and LF count as two characters, so the first six are "ab", the line break and "cd". The box
// has to keep the break unchanged, or the search for it would fail. A space follows at 6, and the
// second copy starts at 7.
void TestFindDialog::selectionOverSeveralLines()
{
    const QByteArray text("ab\r\ncd ab\r\ncd");
    area()->setText(text);
    area()->setSelStart(0);
    area()->setSelLength(6);
    frmFind *dialog = openFind();
    QVERIFY(dialog);
    QCOMPARE(dialog->Text1->text(), QStringLiteral("ab\r\ncd"));

    QTest::keyClick(dialog->Text1, Qt::Key_Return);
    QCOMPARE(area()->selStart(), 0);
    QTest::keyClick(dialog->Text1, Qt::Key_Return);
    QCOMPARE(area()->selStart(), 7);
    QCOMPARE(area()->selLength(), 6);
}

QTEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
