// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open, Save, Save As and the close prompt, driven through the menus on the scripted platform.
#include "diskfiles.h"
#include "editorfixture.h"

#include "platform/platform.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using platform::FileDialogVariant;

namespace {

// The prompt names the window by its caption, so a titled document appears with its upper-case
// path. The comparison is exact, including the "\n\r" order of the break.
QString closePromptText(const QString &caption)
{
    return QStringLiteral("The text in [") + caption + QStringLiteral("] has changed.\n\r")
        + QStringLiteral("Do you want to save the changes?");
}

// Goes through real key events, so the text lands at the caret and sets the modified flag as
// typing does. In a freshly opened document that is the start: "1" typed into "first" gives
// "1first".
void type(frmNotePad *window, const QString &keys)
{
    QTest::keyClicks(window->Text1, keys);
}

enum class Command { Save, SaveAs };
// The three Yes outcomes share one answer to the prompt and differ in what happens to the save
// that follows it.
enum class Outcome { Cancel, No, YesWrites, YesDialogCancelled, YesWriteFails };
// In frameClose() the first document has a file, so its trouble is a failing write; the second is
// untitled, so its trouble is the Save dialog.
enum class Trouble { None, FirstWriteFails, SecondDialogCancelled };

} // namespace

// Test data columns travel as QVariant, which needs the enumerations registered as metatypes.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Trouble)

class FileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, so no row sees the windows, answers
    // or files of another.
    void init();
    void cleanup();

    void roadOfOneFile();
    void openSizeLimit_data();
    void openSizeLimit();
    void openCancelled();
    void openFromFrameMenu();
    void saveCommands_data();
    void saveCommands();
    void saveAsFailedWriteStillRecords();
    void closePrompt_data();
    void closePrompt();
    void closeAsksNothingWhenUnmodified();
    void frameClose_data();
    void frameClose();

private:
    // The paths the frame's recent-file items list, newest first.
    QStringList recentFiles() const;
    QString file(const QString &name) const { return dir->filePath(name); }
    // Writes a file and opens it with File > Open of the first window; the new window.
    frmNotePad *openThroughMenu(const QString &path, const QByteArray &bytes);

    // Optional, so that init() can build a new fixture and folder for each row and cleanup() can
    // choose the order in which they go.
    std::optional<EditorFixture> editor;
    std::optional<QTemporaryDir> dir;
};

void FileCommandsTest::init()
{
    editor.emplace();
    dir.emplace();
}

// The windows go before the folder that holds their files; destroying the QTemporaryDir deletes it
// from the disk.
void FileCommandsTest::cleanup()
{
    editor.reset();
    dir.reset();
}

QStringList FileCommandsTest::recentFiles() const
{
    QStringList paths;
    // The menu items are numbered from 1. A hidden item is an unused place, so the list is empty
    // until a path is recorded.
    for (int k = 1; k <= 4; ++k) {
        const QAction *item = editor->frame()->mnuRecentFile[k];
        if (item->isVisible())
            paths.append(item->text());
    }
    return paths;
}

// Needs window 1 to be open. It leaves one entry in fileDialogs and one in the recent files, which
// callers must allow for in their counts.
frmNotePad *FileCommandsTest::openThroughMenu(const QString &path, const QByteArray &bytes)
{
    writeBytes(path, bytes);
    // The answer has to be queued before the trigger, because the dialog is answered while the
    // command runs.
    editor->platform.fileAnswers.enqueue(path);
    editor->window(1)->mnuFOpen->trigger();
    return editor->active();
}

void FileCommandsTest::roadOfOneFile()
{
    // The mixed case of the name matters: it tells the exact path, used for the disk and the
    // recent files, from the upper-case caption.
    const QString path = file(QStringLiteral("Road.txt"));
    writeBytes(path, "line one\r\nline two");
    ScriptedPlatform &desk = editor->platform;

    desk.fileAnswers.enqueue(path);
    editor->window(1)->mnuFOpen->trigger();

    QCOMPARE(desk.fileDialogs.size(), 1);
    QCOMPARE(desk.fileDialogs[0].variant, FileDialogVariant::Open);
    QCOMPARE(desk.fileDialogs[0].initialName, QString());
    frmNotePad *road = editor->active();
    // The untouched first window keeps slot 1; opening a file does not reuse it.
    QCOMPARE(workspace::slotOf(road), qint16(2));
    QCOMPARE(road->caption(), path.toUpper());
    QCOMPARE(workspace::docStates(2).modified, qint16(0));
    QCOMPARE(recentFiles(), QStringList{path});
    QVERIFY(editor->window(1)->isVisible());

    type(road, QStringLiteral("Hi "));
    // The flag is a 16-bit truth value: -1 for modified, 0 for unmodified.
    QCOMPARE(workspace::docStates(2).modified, qint16(-1));
    road->mnuFSave->trigger();

    // Still the one dialog from Open: a document that has a path is saved without asking.
    QCOMPARE(desk.fileDialogs.size(), 1);
    QVERIFY(desk.messages.isEmpty());
    // Saving ends the last line with "\r\n" even though the file on disk had none there.
    QCOMPARE(readBytes(path), QByteArray("Hi line one\r\nline two\r\n"));
    // Saving must use the stored path; the caption's upper-case form would name another file on a
    // case-sensitive disk.
    QVERIFY(!QFileInfo::exists(path.toUpper()));
    QCOMPARE(workspace::docStates(2).modified, qint16(0));

    // The same file again: a second window on it, the dialog again starting empty.
    desk.fileAnswers.enqueue(path);
    road->mnuFOpen->trigger();
    QCOMPARE(desk.fileDialogs.size(), 2);
    QCOMPARE(desk.fileDialogs[1].initialName, QString());
    // Three windows: the untitled one and two on the same file.
    QCOMPARE(editor->frame()->documentWindows().size(), 3);
    QCOMPARE(editor->active()->caption(), path.toUpper());
    QCOMPARE(editor->active()->Text1->text(), QByteArray("Hi line one\r\nline two\r\n"));
    // Opening a path that is already listed does not list it twice.
    QCOMPARE(recentFiles(), QStringList{path});
}

void FileCommandsTest::openSizeLimit_data()
{
    // The limit is inclusive: 65000 bytes open, 65001 do not. A size of -1 means that no file is
    // written, and that case is expected to give the same "too large" message.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("opens");
    QTest::newRow("0 bytes") << qint64(0) << true;
    QTest::newRow("65000 bytes") << qint64(65000) << true;
    QTest::newRow("65001 bytes") << qint64(65001) << false;
    QTest::newRow("no such file") << qint64(-1) << false;
}

void FileCommandsTest::openSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, opens);
    const QString path = file(QStringLiteral("sized.txt"));
    if (size >= 0)
        writeBytes(path, QByteArray(size, 'a'));
    editor->platform.fileAnswers.enqueue(path);

    editor->window(1)->mnuFOpen->trigger();

    if (opens) {
        QVERIFY(editor->platform.messages.isEmpty());
        QCOMPARE(editor->active()->caption(), path.toUpper());
        QCOMPARE(editor->active()->Text1->length(), int(size));
        QCOMPARE(recentFiles(), QStringList{path});
    } else {
        // A refused open leaves no trace but its message: no window, no new slot and no recent
        // file.
        QCOMPARE(editor->platform.messages.size(), 1);
        QCOMPARE(editor->platform.messages[0].text, QStringLiteral("The file is too large to open."));
        QCOMPARE(editor->platform.messages[0].style, 0);
        QCOMPARE(editor->platform.messages[0].title, QStringLiteral("Zelvet Text v1.0"));
        QCOMPARE(editor->frame()->documentWindows().size(), 1);
        QCOMPARE(workspace::upperBound(), qint16(1));
        QVERIFY(recentFiles().isEmpty());
    }
}

void FileCommandsTest::openCancelled()
{
    // A device reports size 0 and passes the limit; the load refuses it, and the path is still
    // recorded. Then a cancelled Open does nothing at all.
    editor->platform.fileAnswers.enqueue(QStringLiteral("/dev/zero"));
    editor->window(1)->mnuFOpen->trigger();
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages[0].text, QStringLiteral("Can't open file: /dev/zero"));
    QCOMPARE(recentFiles(), QStringList{QStringLiteral("/dev/zero")});

    // No answer is queued this time, which the scripted dialog treats as a cancel. The dialog
    // count rises to 2 while messages, windows and recent files stay as they were.
    editor->window(1)->mnuFOpen->trigger();
    QCOMPARE(editor->platform.fileDialogs.size(), 2);
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->frame()->documentWindows().size(), 1);
    QCOMPARE(recentFiles(), QStringList{QStringLiteral("/dev/zero")});
}

void FileCommandsTest::openFromFrameMenu()
{
    const QString path = file(QStringLiteral("frame.txt"));
    writeBytes(path, "from the frame");
    // With the last document gone the command has to come from the frame's own menu, since no
    // document window is left to offer one.
    editor->window(1)->closeApproved();
    QCOMPARE(workspace::HasOpenDocuments(), qint16(0));

    editor->platform.fileAnswers.enqueue(path);
    editor->frame()->mnuFOpen->trigger();

    QCOMPARE(editor->platform.fileDialogs.size(), 1);
    QCOMPARE(editor->platform.fileDialogs[0].initialName, QString());
    QCOMPARE(editor->active()->caption(), path.toUpper());
    // The slot freed by the closed window is used again, so the new document gets 1 and not 2.
    QCOMPARE(workspace::slotOf(editor->active()), qint16(1));
    QCOMPARE(recentFiles(), QStringList{path});
}

void FileCommandsTest::saveCommands_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("initialName"); // "@" stands for the document's exact path
    // Whether the chosen path joins the recent files. Save on an untitled document does not record
    // it; Save As does, unless cancelled.
    QTest::addColumn<bool>("records");

    // Save offers an empty name for an untitled document where Save As offers "Untitled.txt".
    QTest::newRow("Save, untitled") << Command::Save << false << false << QString() << false;
    QTest::newRow("Save, untitled, cancelled") << Command::Save << false << true << QString() << false;
    QTest::newRow("Save As, untitled") << Command::SaveAs << false << false << QStringLiteral("Untitled.txt") << true;
    QTest::newRow("Save As, untitled, cancelled")
        << Command::SaveAs << false << true << QStringLiteral("Untitled.txt") << false;
    QTest::newRow("Save As, titled") << Command::SaveAs << true << false << QStringLiteral("@") << true;
    QTest::newRow("Save As, titled, cancelled") << Command::SaveAs << true << true << QStringLiteral("@") << false;
}

void FileCommandsTest::saveCommands()
{
    QFETCH(Command, command);
    QFETCH(bool, titled);
    QFETCH(bool, cancel);
    QFETCH(QString, initialName);
    QFETCH(bool, records);
    ScriptedPlatform &desk = editor->platform;

    const QString original = file(QStringLiteral("Original.txt"));
    frmNotePad *document = editor->window(1);
    if (titled) {
        document = openThroughMenu(original, "original");
        // The exact path can only be filled in here: the data function runs before init() has made
        // the folder.
        initialName = original;
    }
    // Taken after the opening, so in the titled rows it already holds the original's path.
    const QStringList recentBefore = recentFiles();
    const QString caption = document->caption();
    // Setting the text counts as an edit, so the cancelled rows find the modified flag at -1.
    document->Text1->setText("edited");
    const QString chosen = file(QStringLiteral("Chosen.txt"));
    // An empty optional is the scripted form of pressing Cancel.
    desk.fileAnswers.enqueue(cancel ? std::nullopt : std::optional<QString>(chosen));
    // Already 1 in the titled rows, because of the Open dialog, and 0 in the others.
    const int dialogsBefore = int(desk.fileDialogs.size());

    (command == Command::Save ? document->mnuFSave : document->mnuFSaveAs)->trigger();

    QCOMPARE(desk.fileDialogs.size(), dialogsBefore + 1);
    QCOMPARE(desk.fileDialogs.constLast().variant, FileDialogVariant::Save);
    QCOMPARE(desk.fileDialogs.constLast().initialName, initialName);
    QVERIFY(desk.messages.isEmpty());
    // Save As must leave the document's former file alone, whether or not it was cancelled.
    if (titled)
        QCOMPARE(readBytes(original), QByteArray("original"));
    if (cancel) {
        QVERIFY(!QFileInfo::exists(chosen));
        QCOMPARE(document->caption(), caption);
        QCOMPARE(workspace::stateOf(document).modified, qint16(-1));
        QCOMPARE(recentFiles(), recentBefore);
        return;
    }
    QCOMPARE(readBytes(chosen), QByteArray("edited\r\n"));
    QCOMPARE(document->caption(), chosen.toUpper());
    QCOMPARE(workspace::stateOf(document).modified, qint16(0));
    // Newest first: a completed Save As on the titled document gives Chosen.txt, then
    // Original.txt.
    QStringList expected = recentBefore;
    if (records)
        expected.prepend(chosen);
    QCOMPARE(recentFiles(), expected);

    // Now titled: Save writes straight to the exact path, without a dialog.
    type(document, QStringLiteral("Re"));
    // The first save must have stored the new path for this to pass. "Re" goes in front of
    // "edited", and the list of recent files stays the same even after a plain Save.
    document->mnuFSave->trigger();
    QCOMPARE(desk.fileDialogs.size(), dialogsBefore + 1);
    QCOMPARE(readBytes(chosen), QByteArray("Reedited\r\n"));
    QCOMPARE(recentFiles(), expected);
}

void FileCommandsTest::saveAsFailedWriteStillRecords()
{
    // A folder cannot be opened for writing, so choosing it makes the write fail after the dialog
    // has been accepted.
    const QString blocked = file(QStringLiteral("a folder"));
    QVERIFY(QDir().mkdir(blocked));
    frmNotePad *document = editor->window(1);
    type(document, QStringLiteral("text"));
    editor->platform.fileAnswers.enqueue(blocked);

    document->mnuFSaveAs->trigger();

    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages[0].style, 48);
    // The failed write leaves the document untitled and modified, yet the chosen path is recorded
    // all the same.
    QCOMPARE(document->caption(), QStringLiteral("Untitled"));
    QCOMPARE(workspace::docStates(1).modified, qint16(-1));
    QCOMPARE(recentFiles(), QStringList{blocked});
}

void FileCommandsTest::closePrompt_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("untitled, Cancel") << false << platform::kResultCancel << Outcome::Cancel;
    QTest::newRow("untitled, No") << false << platform::kResultNo << Outcome::No;
    QTest::newRow("untitled, Yes") << false << platform::kResultYes << Outcome::YesWrites;
    // Only untitled rows can cancel a dialog; a titled document is written straight to its own
    // path.
    QTest::newRow("untitled, Yes, dialog cancelled") << false << platform::kResultYes << Outcome::YesDialogCancelled;
    QTest::newRow("untitled, Yes, write fails") << false << platform::kResultYes << Outcome::YesWriteFails;
    QTest::newRow("titled, Cancel") << true << platform::kResultCancel << Outcome::Cancel;
    QTest::newRow("titled, No") << true << platform::kResultNo << Outcome::No;
    QTest::newRow("titled, Yes") << true << platform::kResultYes << Outcome::YesWrites;
    QTest::newRow("titled, Yes, folder gone") << true << platform::kResultYes << Outcome::YesWriteFails;
}

void FileCommandsTest::closePrompt()
{
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(Outcome, outcome);
    ScriptedPlatform &desk = editor->platform;

    // The titled document gets a folder of its own, so that a row can remove it without touching
    // the rest of the temporary folder.
    const QString folder = file(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QString own = folder + QStringLiteral("/Own.txt");
    frmNotePad *document = editor->window(1);
    if (titled)
        document = openThroughMenu(own, "own");
    // Changed and changed back still counts as changed.
    type(document, QStringLiteral("x"));
    // The caret is back at the start after this, so the "y" that follows makes "yown" of the
    // titled text and "y" of the untitled one.
    QTest::keyClick(document->Text1, Qt::Key_Backspace);
    type(document, QStringLiteral("y"));
    const QString caption = document->caption();
    const QByteArray text = document->Text1->text();
    // Another window in front: the prompt concerns the one that closes.
    workspace::NewDocument();
    frmNotePad *front = editor->active();
    type(front, QStringLiteral("front"));
    const QString frontCaption = front->caption();

    // The temporary folder itself is the choice that cannot be written. Titled documents ask for
    // no name, so for them the folder is removed instead.
    const QString chosen = outcome == Outcome::YesWriteFails ? dir->path() : file(QStringLiteral("chosen.txt"));
    if (titled && outcome == Outcome::YesWriteFails)
        QVERIFY(QDir(folder).removeRecursively());
    if (!titled && outcome == Outcome::YesDialogCancelled)
        desk.fileAnswers.enqueue(std::nullopt);
    else if (!titled)
        desk.fileAnswers.enqueue(chosen);
    desk.messageAnswers.enqueue(answer);
    // Turns null when the window is deleted, which shows the closing without touching a dead
    // object.
    QPointer<frmNotePad> watched(document);

    document->mnuFClose->trigger();
    // Deferred deletions wait for an event loop, and none runs here, so they are carried out by
    // hand before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!desk.messages.isEmpty());
    QCOMPARE(desk.messages[0].text, closePromptText(caption));
    QCOMPARE(desk.messages[0].style, 51);
    QCOMPARE(desk.messages[0].title, QStringLiteral("Zelvet Text v1.0"));
    // A failed write says why, once, and nothing more.
    QCOMPARE(desk.messages.size(), outcome == Outcome::YesWriteFails ? 2 : 1);
    if (outcome == Outcome::YesWriteFails)
        QCOMPARE(desk.messages[1].style, 48);
    // The close prompt offers "untitled.txt" in lower case, unlike the "Untitled.txt" of Save As.
    if (!titled && answer == platform::kResultYes) {
        QCOMPARE(desk.fileDialogs.constLast().variant, FileDialogVariant::Save);
        QCOMPARE(desk.fileDialogs.constLast().initialName, QStringLiteral("untitled.txt"));
    }

    // Yes asked for the text to be kept: unless it was written, the window stays with it.
    const bool stays = outcome == Outcome::Cancel || outcome == Outcome::YesDialogCancelled
        || outcome == Outcome::YesWriteFails;
    QCOMPARE(watched.isNull(), !stays);
    // Only a window that stayed may be looked at; after No or a completed save the document
    // pointer is dangling.
    if (stays) {
        QCOMPARE(document->caption(), caption);
        QCOMPARE(document->Text1->text(), text);
        QCOMPARE(workspace::stateOf(document).modified, qint16(-1));
    }
    const QByteArray written = titled ? readBytes(own) : readBytes(file(QStringLiteral("chosen.txt")));
    // A completed save gives "yown" or "y" with a line end. Otherwise the titled file keeps "own",
    // and there is nothing to read where the folder is gone or an untitled text was never written.
    if (outcome == Outcome::YesWrites)
        QCOMPARE(written, QByteArray(titled ? "yown\r\n" : "y\r\n"));
    else if (titled && outcome != Outcome::YesWriteFails)
        QCOMPARE(written, QByteArray("own"));
    else
        QCOMPARE(written, QByteArray("<unreadable>"));
    // The front window must keep its caption and its unsaved state, whatever became of the one
    // that closed.
    QCOMPARE(front->caption(), frontCaption);
    QCOMPARE(workspace::stateOf(front).modified, qint16(-1));
}

void FileCommandsTest::closeAsksNothingWhenUnmodified()
{
    // Two ways to be unmodified: this document is loaded and never edited, the other is typed into
    // and then saved.
    frmNotePad *loaded = openThroughMenu(file(QStringLiteral("plain.txt")), "plain");
    type(editor->window(1), QStringLiteral("saved"));
    editor->platform.fileAnswers.enqueue(file(QStringLiteral("saved.txt")));
    editor->window(1)->mnuFSave->trigger();

    editor->window(1)->mnuFClose->trigger();
    loaded->mnuFClose->trigger();

    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(workspace::HasOpenDocuments(), qint16(0));
}

void FileCommandsTest::frameClose_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<Trouble>("trouble");
    // Counts the close prompts only; the message about a failed write comes on top.
    QTest::addColumn<int>("prompts");

    QTest::newRow("Yes, then Cancel") << platform::kResultYes << platform::kResultCancel << Trouble::None << 2;
    QTest::newRow("No, then No") << platform::kResultNo << platform::kResultNo << Trouble::None << 2;
    // The second answer stays unused: if closing went on after the failed write, a second prompt
    // would take it and the count would be wrong.
    QTest::newRow("Yes, the write fails")
        << platform::kResultYes << platform::kResultNo << Trouble::FirstWriteFails << 1;
    QTest::newRow("Yes, then Yes with the dialog cancelled")
        << platform::kResultYes << platform::kResultYes << Trouble::SecondDialogCancelled << 2;
}

void FileCommandsTest::frameClose()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(Trouble, trouble);
    QFETCH(int, prompts);
    ScriptedPlatform &desk = editor->platform;

    const QString path = file(QStringLiteral("first.txt"));
    frmNotePad *one = openThroughMenu(path, "first");
    type(one, QStringLiteral("1"));
    // Slot 1 stays untouched and asks nothing, slot 2 holds the file, and this window gets slot 3,
    // hence its caption "Untitled:3".
    workspace::NewDocument();
    frmNotePad *two = editor->active();
    type(two, QStringLiteral("2"));
    // Answers are used in the order queued, so the first goes to the file's window and the second
    // to the untitled one.
    desk.messageAnswers.enqueue(first);
    desk.messageAnswers.enqueue(second);
    if (trouble == Trouble::FirstWriteFails) {
        // A folder now stands where the file was.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    if (trouble == Trouble::SecondDialogCancelled)
        desk.fileAnswers.enqueue(std::nullopt);

    // Exit is chosen in the untitled window, yet the first prompt must concern the file's window:
    // the order does not follow the active window.
    two->mnuFExit->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(desk.messages[0].text, closePromptText(path.toUpper()));
    if (prompts == 2)
        QCOMPARE(desk.messages[1].text, closePromptText(QStringLiteral("Untitled:3")));
    // With the write failing, one prompt and one failure make two messages; in the other rows the
    // prompts are all there is.
    const int failures = trouble == Trouble::FirstWriteFails ? 1 : 0;
    QCOMPARE(desk.messages.size(), prompts + failures);
    // One dialog is always there from opening the file; the Save dialog of the untitled document
    // is the second.
    QCOMPARE(desk.fileDialogs.size(), trouble == Trouble::SecondDialogCancelled ? 2 : 1);
    if (first == platform::kResultNo && second == platform::kResultNo) {
        QVERIFY(!editor->frame()->isVisible());
        QCOMPARE(workspace::HasOpenDocuments(), qint16(0));
        QCOMPARE(readBytes(path), QByteArray("first"));
        // Nothing else was written: the untitled text is dropped without leaving a file.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("first.txt")});
        return;
    }
    // Stopped as Cancel stops: every window stays; one that Yes wrote keeps its new state.
    QVERIFY(editor->frame()->isVisible());
    // The windows are the same objects in the same order, so none was closed before a later one
    // stopped the exit.
    QCOMPARE(editor->frame()->documentWindows(), (QList<frmNotePad *>{editor->window(1), one, two}));
    QCOMPARE(one->caption(), path.toUpper());
    QCOMPARE(two->caption(), QStringLiteral("Untitled:3"));
    QCOMPARE(two->Text1->text(), QByteArray("2"));
    QCOMPARE(workspace::docStates(3).modified, qint16(-1));
    if (trouble == Trouble::FirstWriteFails) {
        QCOMPARE(desk.messages[1].text, QStringLiteral("Filename refers to a directory"));
        // The text that could not be written is still in its window and still marked as modified.
        QCOMPARE(one->Text1->text(), QByteArray("1first"));
        QCOMPARE(workspace::docStates(2).modified, qint16(-1));
    } else {
        // The first document's save stands although the exit was stopped afterwards: the file has
        // the new text and the flag is cleared.
        QCOMPARE(readBytes(path), QByteArray("1first\r\n"));
        QCOMPARE(workspace::docStates(2).modified, qint16(0));
    }
}

// Supplies main() with a QApplication, which the windows need. As the class is declared in a
// source file, its moc output has to be included below.
QTEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
