// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskfiles.h"
#include "editorfixture.h"
#include "textactions.h"
#include "recent/settings.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QtTest>

#include <QAccessible>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStyle>

#include <optional>

using namespace workspace;

namespace {

// Tests the frame and its document windows together: menus, shortcuts, window placement, the
// window list, file drops, captions and closing. A fixture starts the editor with one open
// document, and the tests act on it through menu items, key presses, synthetic drag events or
// direct calls. They then compare what the widgets show with the records in the document table.
// Several effects arrive only through the event loop, so those checks poll or process events
// first. The helpers here read the menus and imitate a drag from the desktop.
QStringList barTitles(frmMDI *frame)
{
    QStringList titles;
    for (QAction *action : frame->menuBar()->actions())
        titles.append(action->text());
    return titles;
}

const QStringList documentMenus{"&File", "&Edit", "&Search", "&Font", "&Window", "&Help"};

// The list is brought up to date when the File menu is about to show, so the signal is emitted by
// hand and no popup has to open. Entries are recognised by their object name, because recent files
// and ordinary commands share the menu.
QStringList windowListEntries(frmNotePad *window)
{
    emit window->mnuFile->aboutToShow();
    QStringList entries;
    for (QAction *item : window->mnuFile->actions()) {
        if (item->objectName().startsWith(QLatin1String("mnuWindowList(")))
            entries.append(item->text());
    }
    return entries;
}

// The widget a drag over this point of the frame goes to: the innermost one there that takes
// drops, as Qt finds it.
QWidget *dropTarget(frmMDI *frame, const QPoint &framePoint)
{
    // childAt() gives the innermost visible child, or null where the frame has none. The climb
    // stops at the first widget that accepts drops, so a result other than the frame names the
    // widget that would intercept the drag.
    QWidget *widget = frame->childAt(framePoint);
    while (widget && widget != frame && !widget->acceptDrops())
        widget = widget->parentWidget();
    return widget ? widget : frame;
}

// Sends a drag over a point of the frame and then the drop, as the desktop does; whether the
// drop was taken, and with which action.
std::optional<Qt::DropAction> dropOnFrame(frmMDI *frame, const QPoint &point, const QMimeData &data,
                                          Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction); // what a file manager proposes within one disk
    QApplication::sendEvent(frame, &enter);
    // A refused enter ends the drag, so no drop is sent and the caller gets no action at all.
    if (!enter.isAccepted())
        return std::nullopt;
    QDropEvent drop(QPointF(point), offered, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop starts with Move as well, so a returned Copy proves that the frame chose it itself
    // and did not just keep the proposal.
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(frame, &drop);
    if (!drop.isAccepted())
        return std::nullopt;
    return drop.dropAction();
}

} // namespace

class TestFrame : public QObject
{
    Q_OBJECT

private slots:
    void init() { editor.emplace(); }
    void cleanup() { editor.reset(); }

    void frameDesign();
    void documentMenuDesign();
    void menuBarFollowsDocuments();
    void menuBarShowsActiveWindowsMenus();
    void inactiveShortcutsNeverFire();
    void keysReachTheirItems_data();
    void keysReachTheirItems();
    void changeRule_data();
    void changeRule();
    void newWindowsCascadeAtDesignSize();
    void newWindowsStayInsideTheWorkspace();
    void tileStacksFullWidth();
    void windowListNamesEveryWindow();
    void windowListNumbersTheFirstNine();
    void dropsReachTheFrame();
    void drop_data();
    void drop();
    void captionShownLiterally();
    void closePromptStopKeepsEverythingOpen();
    void frameCloseAsksEveryWindowOnce();
    void frameExitEndsWithoutPrompt();

private:
    std::optional<EditorFixture> editor;
};

void TestFrame::frameDesign()
{
    frmMDI *frame = editor->frame();
    QCOMPARE(frame->objectName(), QStringLiteral("frmMDI"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Zelvet Text v1.0"));
    QCOMPARE(frame->workspace()->background().color(), QColor(Qt::black));
    QVERIFY(frame->picToolbar);
    QCOMPARE(frame->picToolbar->objectName(), QStringLiteral("picToolbar"));

    // The two empty captions are separators. Hidden actions are part of actions() too, which is
    // why the unused recent file items appear here although the menu doesn't show them.
    const QStringList captions{"&New", "&Open", "E&xit", "", "", "RecentFile1", "RecentFile2",
                               "RecentFile3", "RecentFile4"};
    const QList<QAction *> items = frame->mnuFile->actions();
    QCOMPARE(items.size(), captions.size());
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items.at(i)->text(), captions.at(i));
    QVERIFY(!frame->mnuSeparator[0]->isVisible());
    QVERIFY(frame->mnuRecentFile[0]->isVisible());
    QVERIFY(frame->mnuRecentFile[0]->isSeparator());
    for (int k = 1; k <= 4; ++k) {
        QVERIFY(!frame->mnuRecentFile[k]->isVisible());
        QCOMPARE(frame->mnuRecentFile[k]->objectName(), QStringLiteral("mnuRecentFile(%1)").arg(k));
    }
    // Qt drops a trailing separator from view while collapsing is on. With the four recent file
    // items hidden, the visible separator is the last thing in the menu, so it would vanish.
    QVERIFY(!frame->mnuFile->separatorsCollapsible());
}

void TestFrame::documentMenuDesign()
{
    frmNotePad *window = editor->window(1);
    QCOMPARE(window->objectName(), QStringLiteral("frmNotePad"));
    QCOMPARE(window->Text1->objectName(), QStringLiteral("Text1"));
    // The text area is the sub-window's own widget, with no container in between, which the size
    // check at the end builds on.
    QCOMPARE(window->widget(), window->Text1);

    QStringList titles;
    for (QMenu *menu : window->menus())
        titles.append(menu->title());
    QCOMPARE(titles, documentMenus);

    QCOMPARE(window->mnuFOpen->text(), QStringLiteral("&Open..."));
    QCOMPARE(window->mnuFSaveAs->text(), QStringLiteral("Save &As..."));
    QCOMPARE(window->mnuECopy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    QCOMPARE(window->mnuEPaste->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
    QCOMPARE(window->mnuSFindNext->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(window->mnuHelpItem[0]->objectName(), QStringLiteral("mnuHelpItem(0)"));
    for (QAction *item : window->mnuRecentFile)
        QVERIFY(!item->isVisible());

    // The text area fills the client area at every size.
    window->resize(500, 300);
    // The layout may settle after resize() returns, so the comparison is retried while events are
    // processed.
    QTRY_COMPARE(window->Text1->geometry(), window->contentsRect());
}

void TestFrame::menuBarFollowsDocuments()
{
    frmMDI *frame = editor->frame();
    QCOMPARE(barTitles(frame), documentMenus);

    QVERIFY(editor->window(1)->close());
    QCOMPARE(barTitles(frame), QStringList{"&File"});
    // The frame's File menu and a document's have the same title, so the menu pointer is compared
    // to tell which one is in the bar.
    QCOMPARE(frame->menuBar()->actions().constFirst()->menu(), frame->mnuFile);

    // The frame's New reuses slot 1 and brings the document menus back.
    frame->mnuFNew->trigger();
    QCOMPARE(editor->active()->caption(), QStringLiteral("Untitled:1"));
    QCOMPARE(barTitles(frame), documentMenus);
}

void TestFrame::menuBarShowsActiveWindowsMenus()
{
    frmMDI *frame = editor->frame();
    NewDocument();
    frmNotePad *second = editor->active();
    // Both windows have the same menu titles, so the File menu's identity is what shows whose
    // menus are in the bar.
    QCOMPARE(frame->menuBar()->actions().constFirst()->menu(), second->mnuFile);

    frame->activateDocument(editor->window(1));
    QCOMPARE(frame->menuBar()->actions().constFirst()->menu(), editor->window(1)->mnuFile);

    // Closing the active window makes the other one active, and the bar has to follow without an
    // explicit activation.
    QVERIFY(editor->window(1)->close());
    QCOMPARE(frame->menuBar()->actions().constFirst()->menu(), second->mnuFile);
}

void TestFrame::inactiveShortcutsNeverFire()
{
    frmMDI *frame = editor->frame();
    frame->activateWindow();
    // Qt matches shortcuts against the active window, so key presses sent before activation could
    // be lost.
    QVERIFY(QTest::qWaitForWindowActive(frame));
    NewDocument();
    frmNotePad *first = editor->window(1);
    frmNotePad *second = editor->window(2);
    // Both windows own an action on F3. If both were live at once, Qt would treat the key as
    // ambiguous and trigger neither, so the menus of the inactive window must be out of reach.
    QSignalSpy firstF3(first->mnuSFindNext, &QAction::triggered);
    QSignalSpy secondF3(second->mnuSFindNext, &QAction::triggered);

    QTest::keyClick(second->Text1, Qt::Key_F3);
    QCOMPARE(secondF3.size(), 1);
    QCOMPARE(firstF3.size(), 0);

    frame->activateDocument(first);
    QTest::keyClick(first->Text1, Qt::Key_F3);
    QCOMPARE(firstF3.size(), 1);
    // The second window's count stays at 1 from the earlier key press, which shows that the
    // shortcut moved with the activation and did not fire in both.
    QCOMPARE(secondF3.size(), 1);
}

void TestFrame::keysReachTheirItems_data()
{
    // Tells which set of menus to search, because the same item names occur in the frame's File
    // menu and in a document's.
    QTest::addColumn<bool>("frameMenu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::newRow("document New") << false << "mnuFNew" << "&New" << "Ctrl+N";
    QTest::newRow("document Open") << false << "mnuFOpen" << "&Open..." << "Ctrl+O";
    QTest::newRow("document Save") << false << "mnuFSave" << "&Save" << "Ctrl+S";
    QTest::newRow("document Save As") << false << "mnuFSaveAs" << "Save &As..." << "Ctrl+Shift+S";
    QTest::newRow("document Exit") << false << "mnuFExit" << "E&xit" << "Ctrl+Q";
    QTest::newRow("document Find") << false << "mnuSFind" << "&Find" << "Ctrl+F";
    QTest::newRow("frame New") << true << "mnuFNew" << "&New" << "Ctrl+N";
    // The frame's Open has no dots in its caption, unlike the document's "&Open...", although both
    // use Ctrl+O.
    QTest::newRow("frame Open") << true << "mnuFOpen" << "&Open" << "Ctrl+O";
    QTest::newRow("frame Exit") << true << "mnuFExit" << "E&xit" << "Ctrl+Q";
}

void TestFrame::keysReachTheirItems()
{
    QFETCH(bool, frameMenu);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, key);
    frmMDI *frame = editor->frame();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    frmNotePad *document = editor->window(1);

    QAction *action = nullptr;
    // Stops searching at the first match. Limiting the search to one set of menus keeps a document
    // row from finding the frame's item of the same name.
    for (QMenu *menu : frameMenu ? QList<QMenu *>{frame->mnuFile} : document->menus()) {
        if (!action)
            action = menu->findChild<QAction *>(item);
    }
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), QKeySequence(key));

    QWidget *target = document->Text1;
    if (frameMenu) {
        // The frame's own menu is in the bar only while no document is open, so the single
        // document is closed and the keys go to the frame itself.
        QVERIFY(document->close());
        target = frame;
    }
    QSignalSpy chosen(action, &QAction::triggered);
    // While a document's menus are in the bar, the frame's own items stay silent.
    QList<std::shared_ptr<QSignalSpy>> frameItems;
    // QSignalSpy can't be copied, so the list holds shared pointers to the spies.
    for (QAction *own : {frame->mnuFNew, frame->mnuFOpen, frame->mnuFExit})
        frameItems.append(std::make_shared<QSignalSpy>(own, &QAction::triggered));

    QTest::keySequence(target, QKeySequence(key));

    QCOMPARE(chosen.size(), 1);
    // Skipped for the frame rows, where the chosen item is itself one of those being watched.
    if (!frameMenu) {
        for (const auto &silent : frameItems)
            QCOMPARE(silent->size(), 0);
    }
}

void TestFrame::changeRule_data()
{
    // The rows come from a shared helper; each names an action on the text and whether it counts
    // as a change.
    addTextActionRows();
}

void TestFrame::changeRule()
{
    QFETCH(QString, action);
    QFETCH(bool, changes);
    TextArea *text = editor->window(1)->Text1;
    prepareForTextAction(*text);
    // Preparing the text may itself set the flag, so it is cleared here and the later check sees
    // the effect of the action alone.
    docStates(1).modified = 0;

    textAction(*text, action);

    QCOMPARE(docStates(1).modified, changes ? qint16(-1) : qint16(0));
}

void TestFrame::newWindowsCascadeAtDesignSize()
{
    NewDocument();
    NewDocument();
    // Lets pending layout and show events run, so that the geometry read below is final.
    QApplication::processEvents();

    const QSize design = editor->window(1)->designSize();
    QVERIFY(design.width() > 378 && design.height() > 268);
    const QRect first = editor->window(1)->geometry();
    QCOMPARE(first.topLeft(), QPoint(0, 0));
    for (int slot = 1; slot <= 3; ++slot) {
        const QRect g = editor->window(slot)->geometry();
        QCOMPARE(g.size(), design);
        // The offset from window 1 to window 2 is the unit: slot 1 lies at zero times that offset,
        // slot 2 at one and slot 3 at two.
        QCOMPARE(g.topLeft() - first.topLeft(), (slot - 1) * (editor->window(2)->pos() - first.topLeft()));
    }
    // Rules out a zero step, with which the check in the loop would pass for windows lying on top
    // of each other, and requires the step to be the same both ways.
    QVERIFY(editor->window(2)->x() > 0 && editor->window(2)->x() == editor->window(2)->y());
    QCOMPARE(editor->window(3)->caption(), QStringLiteral("Untitled:3"));

    // At the start-up frame's size the cascade has three places; the fourth window starts over.
    NewDocument();
    QApplication::processEvents();
    QCOMPARE(editor->window(4)->pos(), QPoint(0, 0));
}

void TestFrame::newWindowsStayInsideTheWorkspace()
{
    // At the start-up frame's size: each window inside, each one title bar down and right of
    // the last until the next would reach past an edge, then back in the corner.
    for (int i = 0; i < 11; ++i)
        NewDocument();
    QApplication::processEvents();
    // Child positions are relative to the workspace's viewport, so the area starts at 0,0 and has
    // the viewport's size.
    const QRect area(QPoint(0, 0), editor->frame()->workspace()->viewport()->size());
    // The step is measured from window 2 rather than fixed, since it depends on the style's title
    // bar.
    const int step = editor->window(2)->x();
    QVERIFY(step > 0);
    int restarts = 0;
    for (int slot = 1; slot <= 12; ++slot) {
        const QRect g = editor->window(slot)->geometry();
        QVERIFY2(area.contains(g), qPrintable(QStringLiteral("window %1 at %2,%3 %4x%5 in %6x%7")
                                                  .arg(slot).arg(g.x()).arg(g.y()).arg(g.width())
                                                  .arg(g.height()).arg(area.width()).arg(area.height())));
        if (slot == 1)
            continue;
        // Predicts the place from the window before. If the shifted rectangle still fits, the
        // window must be exactly there with the same size; if not, it must be back in the corner.
        const QRect next = editor->window(slot - 1)->geometry().translated(step, step);
        if (area.contains(next)) {
            QCOMPARE(g, next);
        } else {
            QCOMPARE(g.topLeft(), QPoint(0, 0));
            ++restarts;
        }
    }
    // Keeps the test from passing without a real restart. With three places in the cascade,
    // windows 4, 7 and 10 return to the corner, which makes three restarts among twelve windows.
    QVERIFY(restarts >= 2);
}

void TestFrame::tileStacksFullWidth()
{
    NewDocument();
    NewDocument();
    NewDocument();
    // A minimized window gets no share of the height, so the divisor below is 3 although four
    // windows are open.
    editor->window(4)->showMinimized();
    editor->frame()->tile();

    const QSize area = editor->frame()->workspace()->viewport()->size();
    for (int slot = 1; slot <= 3; ++slot) {
        const QRect g = editor->window(slot)->geometry();
        QCOMPARE(g.left(), 0);
        QCOMPARE(g.width(), area.width());
        // Multiplying before dividing leaves no gaps when the height isn't a multiple of 3. For a
        // height of 400 the tops are 0, 133 and 266, and the lower edges are 133, 266 and 400.
        QCOMPARE(g.top(), area.height() * (slot - 1) / 3);
        // QRect::bottom() is top plus height minus 1, so 1 is added to get the edge where the next
        // window starts.
        QCOMPARE(g.bottom() + 1, area.height() * slot / 3);
    }
    QVERIFY(editor->window(4)->isMinimized());
}

void TestFrame::windowListNamesEveryWindow()
{
    NewDocument();
    // A minimized window has to stay in the list, and activating the other one must not restore
    // it.
    editor->window(1)->showMinimized();
    frmNotePad *second = editor->window(2);
    editor->frame()->activateDocument(second);
    QVERIFY(editor->window(1)->isMinimized());
    emit second->mnuFile->aboutToShow();

    QStringList entries;
    QAction *marked = nullptr;
    for (QAction *item : second->mnuFile->actions()) {
        if (item->objectName().startsWith(QLatin1String("mnuWindowList("))) {
            entries.append(item->text());
            // The check mark belongs to the active window, here the second.
            if (item->isChecked())
                marked = item;
        }
    }
    QCOMPARE(entries, (QStringList{"&1 Untitled", "&2 Untitled:2"}));
    QVERIFY(marked);
    QCOMPARE(marked->text(), QStringLiteral("&2 Untitled:2"));

    // Choosing an entry activates its window; the list follows caption changes.
    editor->window(1)->setCaption(QStringLiteral("/TMP/A&B.TXT"));
    // The new caption reaches the menu when it is next about to show, so the signal comes before
    // the entry is looked up.
    emit second->mnuFile->aboutToShow();
    QAction *firstEntry = second->mnuFile->findChild<QAction *>(QStringLiteral("mnuWindowList(0)"));
    QVERIFY(firstEntry);
    // The ampersand in the caption is doubled so that the menu shows it as a character. Left
    // single, it would mark B as an access key.
    QCOMPARE(firstEntry->text(), QStringLiteral("&1 /TMP/A&&B.TXT"));
    // The entry belongs to the minimized window, so choosing it must work for a window that isn't
    // showing its contents. Object names count from 0 and the labels from 1.
    firstEntry->trigger();
    QCOMPARE(editor->active(), editor->window(1));
}

void TestFrame::windowListNumbersTheFirstNine()
{
    for (int i = 0; i < 9; ++i)
        NewDocument();
    // Nine New commands and the start-up window make ten, one more than there are single digits
    // from 1 to 9.
    const QStringList entries = windowListEntries(editor->window(10));
    QCOMPARE(entries.size(), 10);
    QCOMPARE(entries.at(0), QStringLiteral("&1 Untitled"));
    QCOMPARE(entries.at(8), QStringLiteral("&9 Untitled:9"));
    QCOMPARE(entries.at(9), QStringLiteral("Untitled:10")); // no access key left for the tenth
}

void TestFrame::dropsReachTheFrame()
{
    // The workspace, a document window's title bar and the menu bar pass a drag up to the frame;
    // nothing inside takes it on the way. The text area takes dropped text as a paste, and passes
    // a file on to the frame, so that a file dropped there opens too.
    frmMDI *frame = editor->frame();
    frmNotePad *window = editor->window(1);
    // The title bar's height comes from the window's style, so that half of it lands on the bar
    // under whichever style the test runs with.
    const int titleHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QWidget *viewport = frame->workspace()->viewport();
    // The points are an empty corner of the workspace, the middle of the title bar and the far end
    // of the menu bar, each converted to frame coordinates for childAt().
    const QPoint spots[] = {
        viewport->mapTo(frame, QPoint(viewport->width() - 5, viewport->height() - 5)),
        window->mapTo(frame, QPoint(window->width() / 2, titleHeight / 2)),
        frame->menuBar()->mapTo(frame, QPoint(frame->menuBar()->width() - 5, frame->menuBar()->height() / 2)),
    };
    QVERIFY(frame->acceptDrops());
    for (const QPoint &spot : spots)
        QCOMPARE(dropTarget(frame, spot), frame);

    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("one.txt"));
    writeBytes(path, "one");
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(path)});
    // The same drag also carries text, so the text area has to look for files first. Otherwise it
    // would paste the address.
    file.setText(QUrl::fromLocalFile(path).toString()); // as file managers offer it
    // In a scroll area the viewport receives the drag events, so they are sent there and not to
    // the text area itself.
    QWidget *text = window->Text1->viewport();
    const QPoint point(20, 10);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, offered, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(point), offered, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &drop);
    // The document opens after the drop event has returned, so the window count is polled.
    QTRY_COMPARE(frame->documentWindows().size(), 2);
    // The existing document must still be empty, since the dropped file's address was also on
    // offer as text.
    QCOMPARE(window->Text1->text(), QByteArray());
}

void TestFrame::drop_data()
{
    QTest::addColumn<QStringList>("urls"); // %D: the folder of test files
    // The captions expected in the end, starting with the start-up window. A lone "Untitled"
    // therefore also means that the drop must be refused.
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<Qt::DropActions>("offered");
    const Qt::DropActions any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    // %U stands for the folder in upper case, as captions show the path in capitals while the file
    // keeps its own spelling.
    QTest::newRow("two local files") << QStringList{"file://%D/one.txt", "file://%D/Two.txt"}
                                     << QStringList{"Untitled", "%U/ONE.TXT", "%U/TWO.TXT"} << any;
    QTest::newRow("a web address") << QStringList{"https://example.org/one.txt"} << QStringList{"Untitled"} << any;
    // One address that isn't a local file refuses the whole drop, so the local file beside it
    // doesn't open either.
    QTest::newRow("a local file and a web address")
        << QStringList{"file://%D/one.txt", "https://example.org/one.txt"} << QStringList{"Untitled"} << any;
    // An empty address list makes the test send plain text instead, which the frame refuses.
    QTest::newRow("text") << QStringList{} << QStringList{"Untitled"} << any;
    // Taking a move would tell the file manager to delete its file.
    QTest::newRow("local files offered only as a move")
        << QStringList{"file://%D/one.txt"} << QStringList{"Untitled"} << Qt::DropActions(Qt::MoveAction);
}

void TestFrame::drop()
{
    QFETCH(QStringList, urls);
    QFETCH(QStringList, captions);
    QFETCH(Qt::DropActions, offered);
    QTemporaryDir files;
    writeBytes(files.filePath(QStringLiteral("one.txt")), "one");
    writeBytes(files.filePath(QStringLiteral("Two.txt")), "two");
    // Takes its text by value because replace() changes the string in place, and the row's data
    // should stay as it was.
    const auto expand = [&files](QString text) {
        return text.replace(QLatin1String("%D"), files.path()).replace(QLatin1String("%U"), files.path().toUpper());
    };

    QMimeData data;
    QList<QUrl> dropped;
    for (const QString &url : urls)
        dropped.append(QUrl(expand(url)));
    if (dropped.isEmpty())
        data.setText(QStringLiteral("some text"));
    else
        data.setUrls(dropped);

    frmMDI *frame = editor->frame();
    const QWidget *viewport = frame->workspace()->viewport();
    const std::optional<Qt::DropAction> taken =
        dropOnFrame(frame, viewport->mapTo(frame, QPoint(viewport->width() - 5, viewport->height() - 5)), data, offered);
    // More than one expected caption means that something was to open, so this ties acceptance to
    // the row's outcome.
    QCOMPARE(taken.has_value(), captions.size() > 1);
    // Nothing opens inside the drop: the file manager waits for it to return.
    QCOMPARE(frame->documentWindows().size(), 1);
    if (taken)
        QCOMPARE(*taken, Qt::CopyAction);

    QStringList expected;
    for (const QString &caption : captions)
        expected.append(expand(caption));
    // For an accepted drop this waits for the windows to open. For a refused one the count already
    // matches.
    QTRY_COMPARE(frame->documentWindows().size(), expected.size());
    QStringList shown;
    for (frmNotePad *window : frame->documentWindows())
        shown.append(window->caption());
    QCOMPARE(shown, expected);
    // Neither a refused drop nor an opened file may show a message.
    QVERIFY(editor->platform.messages.isEmpty());

    // Recorded as File > Open records a file, newest first; nothing for a refused drop.
    QStringList stored;
    for (const recent::SettingEntry &entry : recent::ReadSection(QStringLiteral("Tarvix"), QStringLiteral("Recent Files")))
        stored.append(entry.second);
    QStringList recorded;
    // Walks backwards because the last file opened is the newest: one.txt then Two.txt are stored
    // as Two.txt, one.txt. A refused drop skips the loop, so an empty list is expected. The index
    // is signed so that it can reach -1 and end the loop.
    for (qsizetype i = dropped.size() - 1; taken && i >= 0; --i)
        recorded.append(dropped.at(i).toLocalFile());
    QCOMPARE(stored, recorded);
}

void TestFrame::captionShownLiterally()
{
    frmNotePad *window = editor->window(1);
    // Qt reads [*] in a window title as the place of its modified mark, and a caption can contain
    // it through a file name. The caption must come back unchanged.
    window->setCaption(QStringLiteral("/HOME/A [*] & B.TXT"));
    QCOMPARE(window->caption(), QStringLiteral("/HOME/A [*] & B.TXT"));
    // A maximized child's caption joins the frame's title, which shows Qt's placeholders resolved.
    window->showMaximized();
    QAccessibleInterface *frameTitle = QAccessible::queryAccessibleInterface(editor->frame());
    QVERIFY(frameTitle);
    // The accessible name gives the title after Qt has resolved placeholders, which windowTitle()
    // would not. It is polled because the frame's title may follow the maximizing a little later.
    QTRY_VERIFY2(frameTitle->text(QAccessible::Name).contains(QStringLiteral("[/HOME/A [*] & B.TXT]")),
                 qPrintable(frameTitle->text(QAccessible::Name)));
}

void TestFrame::closePromptStopKeepsEverythingOpen()
{
    NewDocument();
    int asked = 0;
    frmNotePad::setClosePrompt([&asked](frmNotePad *window) {
        ++asked;
        // The first window may close and the second may not, so the refusal comes after an earlier
        // window has already agreed.
        return window->caption() == QStringLiteral("Untitled:2") ? CloseAnswer::Stop : CloseAnswer::Allow;
    });
    QVERIFY(!editor->frame()->close());
    // Both windows were asked, yet both are still open: an Allow takes effect only once no window
    // has objected.
    QCOMPARE(asked, 2);
    QCOMPARE(editor->frame()->documentWindows().size(), 2);
    QCOMPARE(HasOpenDocuments(), qint16(-1));
    QVERIFY(editor->frame()->isVisible());

    // The same answer also holds back the close of a single window, and its record stays marked
    // open.
    QVERIFY(!editor->window(2)->close()); // File > Close answered Cancel
    QCOMPARE(docStates(2).closed, qint16(0));
}

void TestFrame::frameCloseAsksEveryWindowOnce()
{
    NewDocument();
    QWidget other; // stands for the Find dialog or the About box
    other.show();
    QStringList asked;
    frmNotePad::setClosePrompt([&asked](frmNotePad *window) {
        asked.append(window->caption());
        return CloseAnswer::Allow;
    });
    // Two windows close, but the signal must come once, after the last one.
    QSignalSpy last(editor->frame(), &frmMDI::lastDocumentClosed);

    QVERIFY(editor->frame()->close());
    // The prompt runs once for each window in slot order, so the closing that follows the answers
    // must not ask again.
    QCOMPARE(asked, (QStringList{"Untitled", "Untitled:2"}));
    QCOMPARE(HasOpenDocuments(), qint16(0));
    QCOMPARE(last.size(), 1);
    // A separate top-level window would keep the program running, so closing the frame has to
    // close it too.
    QVERIFY(!other.isVisible());
}

void TestFrame::frameExitEndsWithoutPrompt()
{
    QVERIFY(editor->window(1)->close());
    QWidget other;
    other.show();
    int asked = 0;
    // The prompt would answer Stop, so a call to it would both count and hold the frame open. With
    // no document left there is nobody to ask.
    frmNotePad::setClosePrompt([&asked](frmNotePad *) { ++asked; return CloseAnswer::Stop; });
    // Goes through the frame's own Exit item rather than close(), and must end in the same state,
    // with the other top-level window closed as well.
    editor->frame()->mnuFExit->trigger();
    QCOMPARE(asked, 0);
    QVERIFY(!editor->frame()->isVisible());
    QVERIFY(!other.isVisible());
}

// The include after this line brings in the code that moc generates, needed here because the
// Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
