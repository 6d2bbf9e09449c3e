// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskfiles.h"
#include "editorfixture.h"
#include "recent/recent.h"
#include "recent/settings.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/menutext.h"
#include "workspace/notepad.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <cerrno>
#include <optional>

using Items = std::array<QAction *, 5>;

namespace {

// Asked for on each call instead of kept, because the store lies in the configuration folder and
// init() builds a new editor fixture for each test.
QString storePath() { return recent::SettingsFilePath(QStringLiteral("Tarvix")); }

// Drops the key names and keeps the order of the lines in the store, which can differ from the
// order of the key numbers; outsideEditKeepsFirstWrittenOrder() shows such a case.
QStringList storedPaths()
{
    QStringList paths;
    for (const recent::SettingEntry &entry : recent::ReadSection(QStringLiteral("Tarvix"), QStringLiteral("Recent Files")))
        paths.append(entry.second);
    return paths;
}

// One array of recent-file items as text: a hidden item in parentheses, the separator as "-".
QStringList itemsOf(const Items &items)
{
    QStringList result;
    for (int k = 0; k <= 4; ++k) {
        // Item 0 is the separator, so only its visibility is compared and never its own text.
        const QString text = k == 0 ? QStringLiteral("-") : items[k]->text();
        result.append(items[k]->isVisible() ? text : QLatin1Char('(') + text + QLatin1Char(')'));
    }
    return result;
}

// The items after a refresh with these paths: the rest keep their design captions, hidden.
QStringList itemsShowing(const QStringList &paths)
{
    QStringList result{QStringLiteral("-")};
    for (int k = 1; k <= 4; ++k) {
        // Item k shows path k - 1, through the same menuText() that doubles ampersands. One path
        // "/a" gives "-", "/a", "(RecentFile2)", "(RecentFile3)", "(RecentFile4)".
        result.append(k <= paths.size() ? menuText(paths[k - 1]) : QStringLiteral("(RecentFile%1)").arg(k));
    }
    return result;
}

// The look of an array that no stored path has filled yet. The tests pass true for the frame,
// whose separator stays visible even with no paths, and false for document windows, where it is
// hidden as well.
QStringList designItems(bool separatorShown)
{
    QStringList result = itemsShowing({});
    if (!separatorShown)
        result[0] = QStringLiteral("(-)");
    return result;
}

} // namespace

// Each test starts from a new editor with one untitled document in window 1 and an empty temporary
// folder. It changes the store through the recent functions, or writes its bytes directly as
// another program would, then compares three things: the stored bytes or paths, the messages the
// scripted platform collected, and the items of the frame and the open windows.
class TestRecent : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstRunShowsOnlyTheSeparator();
    void rememberKeepsFourNewestFirst_data();
    void rememberKeepsFourNewestFirst();
    void outsideEditKeepsFirstWrittenOrder();
    void emptyFirstEntryChangesNoMenu();
    void moreThanFourEntriesShowTheFirstFour();
    void newWindowWaitsForTheNextRefresh();
    void lastWindowClosingRefreshesTheFrame();
    void openAndSaveAsRecordSaveDoesNot();
    void clickOpensTheExactPath();
    void clickOnDeletedFileKeepsTheList();
    void damagedStoreIsReplacedByTheFirstWrite();
    void unwritableStoreLeavesTheListAsItWas();
    void reopeningTheFourthEntryKeepsTheList();
    void leftoverLockIsTakenOver_data();
    void leftoverLockIsTakenOver();
    void liveLockFailsThePushWhole();

private:
    QString tempPath(const QString &name) const { return m_files->filePath(name); }
    QList<const Items *> allItemArrays() const;
    void rememberFourPaths();

    // Optional so that init() can rebuild both members for each test: Qt Test runs all the slots
    // on a single TestRecent object.
    std::optional<EditorFixture> m_editor;
    std::optional<QTemporaryDir> m_files;
};

void TestRecent::init()
{
    // A failed write is reported once and later failures stay silent, as
    // unwritableStoreLeavesTheListAsItWas() checks. Without this reset, a report in one test would
    // swallow the message another test waits for.
    recent::ResetSettingsWarning();
    m_editor.emplace();
    m_files.emplace();
    QVERIFY(m_files->isValid());
}

void TestRecent::cleanup()
{
    // The editor goes first, while the folder holding the files its documents opened still exists.
    m_editor.reset();
    m_files.reset();
}

// The frame's array comes first, then those of the open document windows. The pointers lead into
// the live windows, so fetch the list again after one is opened or closed.
QList<const Items *> TestRecent::allItemArrays() const
{
    QList<const Items *> arrays{&m_editor->frame()->mnuRecentFile};
    for (frmNotePad *window : m_editor->frame()->documentWindows())
        arrays.append(&window->mnuRecentFile);
    return arrays;
}

// Fills the list to its limit of four, so the next new path must push "/t/a" out. A failed
// comparison here returns from this helper only: the test is marked as failed, but its remaining
// steps still run.
void TestRecent::rememberFourPaths()
{
    for (const char *path : {"/t/a", "/t/b", "/t/c", "/t/d"})
        recent::RememberRecentFile(QLatin1String(path));
    QCOMPARE(storedPaths(), QStringList({"/t/d", "/t/c", "/t/b", "/t/a"}));
}

void TestRecent::firstRunShowsOnlyTheSeparator()
{
    frmMDI *frame = m_editor->frame();
    QCOMPARE(itemsOf(frame->mnuRecentFile), designItems(true));
    // The last visible action of the File menu must be the separator itself, which proves that
    // nothing is shown below it.
    QAction *lastShown = nullptr;
    for (QAction *action : frame->mnuFile->actions()) {
        if (action->isVisible())
            lastShown = action;
    }
    QCOMPARE(lastShown, frame->mnuRecentFile[0]);
    QCOMPARE(itemsOf(m_editor->window(1)->mnuRecentFile), designItems(false));

    workspace::NewDocument();
    recent::RefreshRecentMenus();
    QCOMPARE(itemsOf(frame->mnuRecentFile), designItems(true));
    QCOMPARE(itemsOf(m_editor->window(2)->mnuRecentFile), designItems(false));
    // Starting up, adding a document and refreshing only read the store; none of them may create a
    // file.
    QVERIFY(QDir(m_editor->configHome.path()).isEmpty());
}

void TestRecent::rememberKeepsFourNewestFirst_data()
{
    QTest::addColumn<QStringList>("remembered");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("five distinct files")
        << QStringList{"/t/A", "/t/B", "/t/C", "/t/D", "/t/E"} << QStringList{"/t/E", "/t/D", "/t/C", "/t/B"};
    QTest::newRow("two entries") << QStringList{"/t/A", "/t/B"} << QStringList{"/t/B", "/t/A"};
    // Pushing a path that is already listed does not move it to the front: after A, B, C the list
    // is C, B, A, and a second A leaves it so.
    QTest::newRow("listed path keeps its place")
        << QStringList{"/t/A", "/t/B", "/t/C", "/t/A"} << QStringList{"/t/C", "/t/B", "/t/A"};
    QTest::newRow("letter case makes another entry")
        << QStringList{"/t/notes.txt", "/t/Notes.txt"} << QStringList{"/t/Notes.txt", "/t/notes.txt"};
    // E pushes A out and leaves E, D, C, B. A is then unknown again, so it enters at the front and
    // B drops off.
    QTest::newRow("dropped path comes back as newest")
        << QStringList{"/t/A", "/t/B", "/t/C", "/t/D", "/t/E", "/t/A"}
        << QStringList{"/t/A", "/t/E", "/t/D", "/t/C"};
}

void TestRecent::rememberKeepsFourNewestFirst()
{
    QFETCH(QStringList, remembered);
    QFETCH(QStringList, expected);
    // Windows in slots 1 and 3; slot 2 closed, so the refresh has a gap to skip.
    workspace::NewDocument();
    workspace::NewDocument();
    m_editor->window(2)->closeApproved();
    // The slot is marked closed rather than removed, so the window in slot 3 keeps its number.
    QCOMPARE(workspace::docStates(2).closed, qint16(-1));

    for (const QString &path : remembered)
        recent::RememberRecentFile(path);

    QCOMPARE(storedPaths(), expected);
    QCOMPARE(m_editor->frame()->documentWindows().size(), 2);
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing(expected));
    QVERIFY(m_editor->platform.messages.isEmpty());
}

void TestRecent::outsideEditKeepsFirstWrittenOrder()
{
    // RecentFile2 is missing on purpose. The menu closes the gap and shows P3 as its second item.
    writeBytes(storePath(), "[Recent Files]\nRecentFile1=P1\nRecentFile3=P3\n");
    recent::RefreshRecentMenus();
    QCOMPARE(itemsOf(m_editor->frame()->mnuRecentFile), itemsShowing({"P1", "P3"}));

    recent::PushRecentFile(QStringLiteral("Q"));
    const QString app = QStringLiteral("Tarvix");
    const QString section = QStringLiteral("Recent Files");
    QStringList byKey;
    for (int k = 1; k <= 4; ++k)
        byKey.append(recent::ReadSetting(app, section, QStringLiteral("RecentFile%1").arg(k), {}));
    // By key, P3 is copied from 3 to 4, the missing 2 leaves 3 as it was, P1 moves from 1 to 2,
    // and Q takes 1.
    QCOMPARE(byKey, QStringList({"Q", "P1", "P3", "P3"}));

    recent::RefreshRecentMenus();
    // The menu follows the lines of the store, not the key numbers. RecentFile1 and RecentFile3
    // keep their places and the new keys follow, 4 before 2, which gives Q, P3, P3, P1.
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing({"Q", "P3", "P3", "P1"}));
}

void TestRecent::emptyFirstEntryChangesNoMenu()
{
    // The menus need real entries first, or an unchanged menu could not be told from one that was
    // cleared.
    recent::RememberRecentFile(QStringLiteral("/t/A"));
    recent::RememberRecentFile(QStringLiteral("/t/B"));
    writeBytes(storePath(), "[Recent Files]\nRecentFile1=\nRecentFile2=/t/X\nRecentFile3=/t/Y\n");
    workspace::NewDocument();

    recent::RefreshRecentMenus();
    QCOMPARE(itemsOf(m_editor->frame()->mnuRecentFile), itemsShowing({"/t/B", "/t/A"}));
    QCOMPARE(itemsOf(m_editor->window(1)->mnuRecentFile), itemsShowing({"/t/B", "/t/A"}));
    // The new window stays at its design captions although /t/X and /t/Y are stored: an empty
    // first value stops the refresh for all the arrays.
    QCOMPARE(itemsOf(m_editor->window(2)->mnuRecentFile), designItems(false));
}

void TestRecent::moreThanFourEntriesShowTheFirstFour()
{
    // An array has items for four paths only, so the fifth and sixth entries must be ignored and
    // not written past its end.
    writeBytes(storePath(), "[Recent Files]\nRecentFile1=/1\nRecentFile2=/2\nRecentFile3=/3\nRecentFile4=/4\n"
               "RecentFile5=/5\nExtra=/6\n");
    recent::RefreshRecentMenus();
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing({"/1", "/2", "/3", "/4"}));
}

void TestRecent::newWindowWaitsForTheNextRefresh()
{
    recent::RememberRecentFile(QStringLiteral("/t/A"));
    // A new window does not copy the list the other menus already show; it is filled by the next
    // refresh, here the one that comes with remembering /t/B.
    workspace::NewDocument();
    frmNotePad *fresh = m_editor->window(2);
    QCOMPARE(itemsOf(fresh->mnuRecentFile), designItems(false));

    recent::RememberRecentFile(QStringLiteral("/t/B"));
    QCOMPARE(itemsOf(fresh->mnuRecentFile), itemsShowing({"/t/B", "/t/A"}));
}

void TestRecent::lastWindowClosingRefreshesTheFrame()
{
    workspace::NewDocument();
    // Changing the store behind the editor's back makes a refresh visible: "/outside" can reach
    // the menu only by a new read.
    writeBytes(storePath(), "[Recent Files]\nRecentFile1=/outside\n");
    m_editor->window(2)->closeApproved();
    // Window 1 is still open, so closing window 2 refreshes nothing. Only the close that leaves no
    // document does.
    QCOMPARE(itemsOf(m_editor->frame()->mnuRecentFile), designItems(true));

    m_editor->window(1)->closeApproved();
    QCOMPARE(itemsOf(m_editor->frame()->mnuRecentFile), itemsShowing({"/outside"}));
}

void TestRecent::openAndSaveAsRecordSaveDoesNot()
{
    const QString opened = tempPath(QStringLiteral("opened.txt"));
    const QString savedAs = tempPath(QStringLiteral("Saved As.txt"));
    const QString saved = tempPath(QStringLiteral("saved.txt"));
    writeBytes(opened, "text");

    // The answer has to be queued before the trigger, because the file dialog is answered while
    // the trigger runs.
    m_editor->platform.fileAnswers.enqueue(opened);
    m_editor->window(1)->mnuFOpen->trigger();
    QCOMPARE(storedPaths(), QStringList{opened});
    frmNotePad *document = m_editor->window(2);
    QVERIFY(document);
    QCOMPARE(itemsOf(document->mnuRecentFile), itemsShowing({opened}));

    m_editor->platform.fileAnswers.enqueue(savedAs);
    document->mnuFSaveAs->trigger();
    QVERIFY(QFile::exists(savedAs));
    QCOMPARE(storedPaths(), QStringList({savedAs, opened}));

    // Save writes under the document's own name, and an untitled one asks for a name first.
    document->mnuFSave->trigger();
    m_editor->platform.fileAnswers.enqueue(saved);
    m_editor->window(1)->mnuFSave->trigger();
    QVERIFY(QFile::exists(saved));
    // Both saves reached the disk, yet neither touched the list, not even the one that had to ask
    // for a name.
    QCOMPARE(storedPaths(), QStringList({savedAs, opened}));
    QVERIFY(m_editor->platform.messages.isEmpty());
}

void TestRecent::clickOpensTheExactPath()
{
    QVERIFY(QDir(m_files->path()).mkdir(QStringLiteral("R&D")));
    const QString path = tempPath(QStringLiteral("R&D/a&&b Ünï.txt"));
    writeBytes(path, "contents");
    recent::RememberRecentFile(path);
    // Moves the path under test to item 2, so the click below also proves that an item opens its
    // own path and not simply the newest.
    recent::RememberRecentFile(QStringLiteral("/t/newer"));

    frmMDI *frame = m_editor->frame();
    // Each ampersand is doubled in the caption, since a single one would mark a shortcut letter.
    // The caption therefore differs from the path, and a click must open the path.
    QVERIFY(frame->mnuRecentFile[2]->text().contains(QLatin1String("R&&D/a&&&&b")));
    // The answer is -1 for a listed path and 0 for any other. Dropping the ampersands or changing
    // the letter case makes it another path.
    QCOMPARE(recent::IsRecentFile(path), qint16(-1));
    QCOMPARE(recent::IsRecentFile(QString(path).remove(QLatin1Char('&'))), qint16(0));
    QCOMPARE(recent::IsRecentFile(path.toUpper()), qint16(0));

    const QByteArray before = readBytes(storePath());
    m_editor->window(1)->mnuRecentFile[2]->trigger();
    QCOMPARE(frame->documentWindows().size(), 2);
    frmNotePad *opened = m_editor->window(2);
    QVERIFY(opened);
    QCOMPARE(opened->filePath(), path);
    QCOMPARE(itemsOf(opened->mnuRecentFile), itemsShowing({"/t/newer", path}));
    // The opened path is already listed, so opening it from the menu leaves the store the same
    // byte for byte and does not move it above /t/newer.
    QCOMPARE(readBytes(storePath()), before);
    QVERIFY(m_editor->platform.messages.isEmpty());
}

void TestRecent::clickOnDeletedFileKeepsTheList()
{
    const QString gone = tempPath(QStringLiteral("gone.txt"));
    writeBytes(gone, "soon deleted");
    recent::RememberRecentFile(gone);
    recent::RememberRecentFile(QStringLiteral("/t/newer"));
    QVERIFY(QFile::remove(gone));
    const QByteArray before = readBytes(storePath());

    // The failed open gives one message and no window. The entry stays listed, so the file can be
    // opened from the menu again should it come back.
    m_editor->frame()->mnuRecentFile[2]->trigger();
    QCOMPARE(m_editor->platform.messages.size(), 1);
    QCOMPARE(m_editor->platform.messages[0].text, QStringLiteral("Can't open file: ") + gone);
    QCOMPARE(m_editor->frame()->documentWindows().size(), 1);
    QCOMPARE(readBytes(storePath()), before);
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing({"/t/newer", gone}));
}

void TestRecent::damagedStoreIsReplacedByTheFirstWrite()
{
    // The literal macro keeps the bytes after the embedded zeros, where a plain C string would
    // end. "ELF" stands apart because its E would otherwise be read as another hex digit of \x7f.
    QByteArray garbage = QByteArrayLiteral("\x7f" "ELF\x02\x01\x01\0\0\0[Recent Files\n\xff\xfe=\n");
    // The last line ends in a backslash with nothing after it, so that entry is unreadable and
    // only /t/kept survives.
    garbage += "[Recent Files]\nRecentFile1=/t/kept\nRecentFile2=/t/broken\\";
    writeBytes(storePath(), garbage);
    recent::RefreshRecentMenus();
    QCOMPARE(itemsOf(m_editor->frame()->mnuRecentFile), itemsShowing({"/t/kept"}));

    recent::RememberRecentFile(QStringLiteral("/t/new"));
    // The write keeps just what could be read: the damaged lines are gone, /t/kept has moved to
    // RecentFile2 and /t/new stands first.
    QCOMPARE(readBytes(storePath()), QByteArray("[Recent Files]\nRecentFile1=/t/new\nRecentFile2=/t/kept\n"));
    QCOMPARE(itemsOf(m_editor->frame()->mnuRecentFile), itemsShowing({"/t/new", "/t/kept"}));
    QVERIFY(m_editor->platform.messages.isEmpty());
}

void TestRecent::unwritableStoreLeavesTheListAsItWas()
{
    recent::RememberRecentFile(QStringLiteral("/t/A"));
    // A configuration folder that is a plain file: no store can be read or written there.
    const QString blocker = tempPath(QStringLiteral("blocker"));
    writeBytes(blocker, "");
    // Set only after /t/A was stored, so that the menus hold a list that the failed writes could
    // spoil.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));

    recent::RememberRecentFile(QStringLiteral("/t/B"));
    QCOMPARE(m_editor->platform.messages.size(), 1);
    QCOMPARE(m_editor->platform.messages[0].style, 48);
    // The path runs through a plain file as if it were a folder, which the system reports as
    // ENOTDIR.
    QCOMPARE(m_editor->platform.messages[0].text,
             QStringLiteral("The recent-file list could not be saved to %1/Tarvix.conf: %2")
                 .arg(blocker, qt_error_string(ENOTDIR)));
    recent::RememberRecentFile(QStringLiteral("/t/C"));
    // The second failure adds no message, and neither failure may bring /t/B or /t/C into the
    // menus.
    QCOMPARE(m_editor->platform.messages.size(), 1);
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing({"/t/A"}));
}

void TestRecent::reopeningTheFourthEntryKeepsTheList()
{
    QStringList paths;
    for (const char *name : {"A.txt", "B.txt", "C.txt", "D.txt"}) {
        paths.append(tempPath(QLatin1String(name)));
        writeBytes(paths.last(), name);
        m_editor->platform.fileAnswers.enqueue(paths.last());
        m_editor->window(1)->mnuFOpen->trigger();
    }
    const QStringList listed{paths[3], paths[2], paths[1], paths[0]};
    QCOMPARE(storedPaths(), listed);
    const QByteArray before = readBytes(storePath());

    // paths[0] is the oldest of the four and so sits in the last item, the one a wrongly repeated
    // push would disturb most.
    m_editor->platform.fileAnswers.enqueue(paths[0]);
    m_editor->window(1)->mnuFOpen->trigger();
    // The untitled window, the four opened files and the second window for A.txt make six.
    QCOMPARE(m_editor->frame()->documentWindows().size(), 6);
    QCOMPARE(readBytes(storePath()), before);
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing(listed));
    QVERIFY(m_editor->platform.messages.isEmpty());
}

void TestRecent::leftoverLockIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("contents"); // null: an empty folder
    // This is empty but not null, unlike the default-built value in the last row; the test tells a
    // file from a folder by isNull().
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("garbage") << QByteArrayLiteral("\xff\0\x01 not a lock\n");
    // Process number, program name and host name, one per line as QLockFile lays them out. The
    // number is far above those Linux hands out, and the host is this machine, so the lock can be
    // recognised as left by a process that no longer runs.
    QTest::newRow("names a copy that has ended") << QByteArray("2147483646\nzelvet-text\n") + QSysInfo::machineHostName().toUtf8() + '\n';
    QTest::newRow("empty folder") << QByteArray();
}

void TestRecent::leftoverLockIsTakenOver()
{
    // What a copy that crashed, or that hit a full disk, leaves behind; it is fresh, so no age
    // rule could let it go either.
    QFETCH(QByteArray, contents);
    rememberFourPaths();
    const QString lock = storePath() + QStringLiteral(".lock");
    if (contents.isNull())
        QVERIFY(QDir().mkdir(lock));
    else
        writeBytes(lock, contents);

    recent::RememberRecentFile(QStringLiteral("/t/e"));
    QVERIFY(m_editor->platform.messages.isEmpty());
    QCOMPARE(storedPaths(), QStringList({"/t/e", "/t/d", "/t/c", "/t/b"}));
    // The lock must be gone after the write too, not merely passed over, or it would meet the next
    // writer again.
    QVERIFY(!QFileInfo::exists(lock));
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing({"/t/e", "/t/d", "/t/c", "/t/b"}));
}

void TestRecent::liveLockFailsThePushWhole()
{
    rememberFourPaths();
    const QByteArray before = readBytes(storePath());
    // The lock is held by a separate, living process, so it cannot be taken over as a leftover one
    // is.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(LOCK_HOLDER), {storePath() + QStringLiteral(".lock")});
    // Waiting for "held" makes sure the lock is taken before the push; otherwise the push could
    // win the race and succeed.
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    recent::RememberRecentFile(QStringLiteral("/t/e"));
    QCOMPARE(m_editor->platform.messages.size(), 1);
    QCOMPARE(m_editor->platform.messages[0].style, 48);
    QCOMPARE(m_editor->platform.messages[0].text, QStringLiteral("The recent-file list could not be saved to %1: %2")
                                                      .arg(storePath(), qt_error_string(EWOULDBLOCK)));
    // The push fails as a whole: no entry has been shifted in the store, and the menus still show
    // the old four.
    QCOMPARE(readBytes(storePath()), before);
    for (const Items *items : allItemArrays())
        QCOMPARE(itemsOf(*items), itemsShowing({"/t/d", "/t/c", "/t/b", "/t/a"}));

    // Once the other copy lets go, the next push lands, and says nothing more.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitCode(), 0);
    recent::RememberRecentFile(QStringLiteral("/t/e"));
    QCOMPARE(storedPaths(), QStringList({"/t/e", "/t/d", "/t/c", "/t/b"}));
    // Still the one message from the failed push, since a successful write reports nothing.
    QCOMPARE(m_editor->platform.messages.size(), 1);
}

QTEST_MAIN(TestRecent)
#include "tst_recent.moc"
