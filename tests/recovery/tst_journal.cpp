// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery journal on a real editor: what reaches the disk, when it goes, and what a start
// after a crash makes of it.
#include "diskfiles.h"
#include "editorfixture.h"

#include "aids/aids.h"
#include "files/commands.h"
#include "files/textfile.h"
#include "platform/platform.h"
#include "recovery/journalformat.h"
#include "recovery/recovery.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Types into a live editor window and compares its text with the journal read back from the disk,
// or with what a later start recovers. A test calls start, edits, and then FlushJournals, because
// looking at the folder any earlier could find a journal that is still behind the text. crash
// flushes, lets go of the journals and puts a new, unstarted editor in place, so the next start
// finds them as left by a dead process. The state and files folders belong to the test and outlast
// its editors, which is what links one run to the next.
constexpr int kFlushMs = 5000;

std::optional<recovery::ReadJournal> readJournalFile(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    // Passed as pointer and length, so NUL bytes inside the journal do not end it early.
    return recovery::readJournal({bytes.constData(), size_t(bytes.size())});
}

QStringList journalFiles(const QString &folder)
{
    // QDir::System brings in pipes, sockets and broken links as well, so a bad journal of such a
    // kind still counts as lying in the folder. A folder that does not exist gives an empty list.
    return QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::System, QDir::Name);
}

int modeOf(const QString &path)
{
    struct stat info {};
    // The mask cuts off the file type and keeps the permission bits. A missing path gives -1,
    // which equals no mode, so the comparison fails instead of passing by chance.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Keys as a keyboard sends them, one character at a time, any character.
void type(frmNotePad *window, const QString &keys)
{
    // Going by code points sends a character such as U+1F600 as one key press with both halves of
    // its surrogate pair; going by QChar would send two broken halves.
    for (const char32_t c : keys.toUcs4()) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
        // sendEvent returns after the widget has handled the key, so the text has changed when the
        // next key goes out.
        QApplication::sendEvent(window->Text1, &press);
    }
}

// Bytes of every kind a Latin-1 document holds: 0x80-0xFF, NUL, a lone CR.
QByteArray latin1Fixture()
{
    // The byte E9 followed by a blank is not valid UTF-8, so these bytes cannot pass for a UTF-8
    // text.
    QByteArray bytes("caf\xE9 \r lone CR\r\nNUL:");
    // Appended on its own, because the constructor above stops at the first NUL.
    bytes.append('\0');
    // Adds 128 bytes. The counter is an int, since a signed char could not count from 0x80 to
    // 0xFF.
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

// One test can span several runs of the editor: crash replaces the fixture while both folders stay
// where they are. Different tests and data rows share nothing, as init makes new folders and
// cleanup resets the journal writer.
class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void journalFollowsEdits();
    void removedWhenSavedOrClosed_data();
    void removedWhenSavedOrClosed();
    void fileRewrittenBeforeFirstChange_data();
    void fileRewrittenBeforeFirstChange();
    void changedAfterSave_data();
    void changedAfterSave();
    void fileGrewDuringLoad();
    void flushSendsTextForChangedFile();
    void fileReportingNoSize();
    void changedBackKeepsJournal();
    void fuzzReplay_data();
    void fuzzReplay();
    void compaction();
    void recoversAfterCrash_data();
    void recoversAfterCrash();
    void recoveredTextJournaledAgain();
    void recoveredThenClosedLeavesNothing();
    void recoveredUnderItsOldName();
    void cutJournalRecoversWholeRecords();
    void namesChangedFiles();
    void runningCopyKeepsItsJournals();
    void damagedMovedAside_data();
    void damagedMovedAside();
    void failuresTellOnce_data();
    void failuresTellOnce();
    void logout_data();
    void logout();

private:
    void start(const QStringList &files = {});
    void crash();
    void newEditor();
    // The place below XDG_STATE_HOME where the journals are expected. It is built from
    // state->path(), so it names the same folder before and after a crash.
    QString folder() const { return state->path() + QStringLiteral("/zelvet-text"); }

    // Declared ahead of the editor, so that by default, too, the editor is destroyed first and its
    // folders after it.
    std::unique_ptr<QTemporaryDir> state;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<EditorFixture> editor;
};

void JournalTest::init()
{
    state = std::make_unique<QTemporaryDir>();
    files = std::make_unique<QTemporaryDir>();
    // Comes last, since it needs the path of the state folder made above.
    newEditor();
}

// The fixture's own state folder is set aside for the one every editor of the test shares.
void JournalTest::newEditor()
{
    editor = std::make_unique<EditorFixture>(EditorFixture::Start::Later);
    // Has to come after the constructor, which sets a folder of its own, and before start, which
    // looks for journals to recover.
    qputenv("XDG_STATE_HOME", state->path().toLocal8Bit());
}

void JournalTest::cleanup()
{
    // The editor goes while its folders still exist; the folders are deleted last.
    editor.reset();
    recovery::ResetForTest();
    files.reset();
    state.reset();
}

void JournalTest::start(const QStringList &names)
{
    editor->start(names);
}

// What a kill leaves: the journals as the writer had them, no longer held by anyone.
void JournalTest::crash()
{
    // Brings the disk up to date first, so a test knows exactly which text the crash leaves
    // behind.
    QVERIFY(recovery::FlushJournals(kFlushMs));
    // Lets go of the journals before the windows are destroyed. cleanup does it the other way
    // round, because there nothing has to survive.
    recovery::ResetForTest();
    // Assigning in newEditor would build the new fixture before it destroyed the old one;
    // resetting here keeps the two from existing at once. Window pointers from before the crash
    // are invalid from this line on.
    editor.reset();
    newEditor();
}

void JournalTest::journalFollowsEdits()
{
    start();
    frmNotePad *window = editor->window(1);
    // Flushing first gives weight to the empty list: a journal for the untouched window would have
    // reached the disk by now.
    QVERIFY(recovery::FlushJournals(kFlushMs));
    QVERIFY(journalFiles(folder()).isEmpty());

    type(window, QStringLiteral("h\u00E9llo"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    const QString path = recovery::journalPath(window);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).absolutePath(), folder());
    // Unsaved text is private: the owner alone may read the journal or list the folder.
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(modeOf(folder()), 0700);
    std::optional<recovery::ReadJournal> journal = readJournalFile(path);
    QVERIFY(journal);
    QCOMPARE(journal->text, window->Text1->text());
    QCOMPARE(journal->header.caption, QStringLiteral("Untitled"));
    // An untitled document has no file, so its journal carries the caption and an empty path.
    QVERIFY(journal->header.path.isEmpty());

    QTest::keyClick(window->Text1, Qt::Key_Backspace);
    QTest::keyClick(window->Text1, Qt::Key_Return);
    QVERIFY(recovery::FlushJournals(kFlushMs));
    journal = readJournalFile(path);
    QVERIFY(journal);
    QCOMPARE(journal->text, QByteArray("h\xC3\xA9ll\r\n"));
    // One snapshot of the empty text and an edit record per change: nothing written twice.
    QCOMPARE(journal->edits, 7);
}

void JournalTest::removedWhenSavedOrClosed_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Save") << QStringLiteral("save");
    QTest::newRow("close prompt's No") << QStringLiteral("no");
    QTest::newRow("close prompt's Yes") << QStringLiteral("yes");
    QTest::newRow("File > Exit, No") << QStringLiteral("exit");
}

void JournalTest::removedWhenSavedOrClosed()
{
    QFETCH(QString, how);
    const QString file = files->filePath(QStringLiteral("a.txt"));
    writeBytes(file, "abc");
    start({file});
    frmNotePad *window = editor->window(1);
    type(window, QStringLiteral("x"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    const QString path = recovery::journalPath(window);
    QVERIFY(QFileInfo::exists(path));

    if (how == QLatin1String("save")) {
        files::Save(window);
        // The save adds the missing final break, so the file is the text plus CR LF.
        QCOMPARE(readBytes(file), QByteArray("xabc\r\n"));
    } else if (how == QLatin1String("exit")) {
        // The answer is queued before the action, since the prompt comes up and is answered inside
        // trigger.
        editor->platform.messageAnswers.enqueue(platform::kResultNo);
        window->mnuFExit->trigger();
        QVERIFY(!editor->frame()->isVisible());
    } else {
        editor->platform.messageAnswers.enqueue(how == QLatin1String("no") ? platform::kResultNo : platform::kResultYes);
        window->close();
        // The window leaves the list some time after close returns, so the check is repeated while
        // events run.
        QTRY_COMPARE(editor->frame()->documentWindows().size(), 0);
    }
    // The file is deleted by the journal writer, so the flush has to come before the look at the
    // folder.
    QVERIFY(recovery::FlushJournals(kFlushMs));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(journalFiles(folder()), QStringList());
}

void JournalTest::fileRewrittenBeforeFirstChange_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("other size") << QByteArray("something else");
    // "xyz" has the three bytes of "abc", so a comparison of sizes would not notice this change.
    QTest::newRow("same size, other bytes") << QByteArray("xyz");
    // No bytes stand for a file that is deleted, not for an empty one.
    QTest::newRow("removed") << QByteArray();
}

// The first snapshot of a loaded file is read from the file while it is what was loaded; a file
// written meanwhile is not taken for the text.
void JournalTest::fileRewrittenBeforeFirstChange()
{
    QFETCH(QByteArray, onDisk);
    const QString file = files->filePath(QStringLiteral("a.txt"));
    writeBytes(file, "abc");
    start({file});
    frmNotePad *window = editor->window(1);
    if (onDisk.isEmpty()) {
        QVERIFY(QFile::remove(file));
    } else {
        writeBytes(file, onDisk);
        // Written within the clock's tick, the time alone might not tell.
        QFile written(file);
        // ReadWrite keeps the content where WriteOnly alone would empty the file, and setFileTime
        // needs the file to be open.
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    type(window, QStringLiteral("1"));
    // Tries again with events running in between, the ordinary course after a first snapshot that
    // found its file changed. flushSendsTextForChangedFile takes the way without events.
    QTRY_VERIFY(recovery::FlushJournals(kFlushMs) && !recovery::journalPath(window).isEmpty());
    const std::optional<recovery::ReadJournal> journal = readJournalFile(recovery::journalPath(window));
    QVERIFY(journal);
    // The loaded text with the typed character in front, not "1something else" or "1xyz" from the
    // disk.
    QCOMPARE(journal->text, QByteArray("1abc"));
    QCOMPARE(window->Text1->text(), QByteArray("1abc"));
}

void JournalTest::changedAfterSave_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("saved");
    // The one row in which the save adds a break; the other three already end in one, whatever its
    // kind, and are written back with it.
    QTest::newRow("no final break") << QByteArray("abc") << QByteArray("xabc\r\n");
    QTest::newRow("final CR LF") << QByteArray("abc\r\n") << QByteArray("xabc\r\n");
    QTest::newRow("final LF") << QByteArray("abc\n") << QByteArray("xabc\n");
    QTest::newRow("final CR") << QByteArray("abc\r") << QByteArray("xabc\r");
}

// A saved document's next snapshot comes from the file it was saved to, less only what the save
// added after the text.
void JournalTest::changedAfterSave()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, saved);
    const QString file = files->filePath(QStringLiteral("a.txt"));
    writeBytes(file, onDisk);
    start({file});
    frmNotePad *window = editor->window(1);
    type(window, QStringLiteral("x"));
    QVERIFY(files::WriteDocument(window, file).ok());
    QCOMPARE(readBytes(file), saved);
    // The "y" goes to the very end, where the text meets the break the save may have added. A
    // snapshot that took too much or too little off the file would put it in the wrong place.
    window->Text1->setSelStart(window->Text1->length());
    type(window, QStringLiteral("y"));
    // Kept as a copy, because the window is gone after the crash.
    const QByteArray expected = window->Text1->text();
    crash();
    start();
    QCOMPARE(editor->frame()->documentWindows().size(), 1);
    QCOMPARE(editor->window(1)->Text1->text(), expected);
}

// A file written to between its read and the look at its size and time, as a log being written
// is: its bytes on the disk are no longer the text.
void JournalTest::fileGrewDuringLoad()
{
    const QString file = files->filePath(QStringLiteral("a.log"));
    writeBytes(file, "line 1\n");
    start({file});
    frmNotePad *window = editor->window(1);
    // The file grows from 7 to 14 bytes while the text in the window stays at 7.
    writeBytes(file, "line 1\nline 2\n");
    // Run once more on the grown file, it notes that file's size and time for a text which is
    // older. This is the state a write in the middle of loading leaves, and size and time alone
    // would now call the file unchanged.
    recovery::DocumentLoaded(window);
    type(window, QStringLiteral("x"));
    QCOMPARE(window->Text1->text(), QByteArray("xline 1\n"));
    crash();
    start();
    QCOMPARE(editor->window(1)->Text1->text(), QByteArray("xline 1\n"));
    // The file holds a line the text never had, so recovery must also list it among the changed
    // files.
    QCOMPARE(editor->platform.messages.size(), 1);
    QVERIFY2(editor->platform.messages.at(0).text.endsWith(QStringLiteral("saving replaces them:\n") + file),
             qPrintable(editor->platform.messages.at(0).text));
}

// An end signal or a logout flushes without the event loop running again: a first snapshot that
// found its file changed must still be on the disk when the flush returns.
void JournalTest::flushSendsTextForChangedFile()
{
    const QString file = files->filePath(QStringLiteral("a.txt"));
    writeBytes(file, "abc");
    start({file});
    frmNotePad *window = editor->window(1);
    writeBytes(file, "something else");
    type(window, QStringLiteral("1"));
    // A plain QVERIFY and not a QTRY one: no events are handled between the key press and the look
    // at the disk.
    QVERIFY(recovery::FlushJournals(kFlushMs));
    const std::optional<recovery::ReadJournal> journal = readJournalFile(recovery::journalPath(window));
    QVERIFY(journal);
    QCOMPARE(journal->text, QByteArray("1abc"));
}

// Files under /proc and /sys report no size: their bytes are known only from the read.
void JournalTest::fileReportingNoSize()
{
    const QString file = QStringLiteral("/proc/version");
    const QByteArray bytes = readBytes(file);
    // Checks that the file is what the test needs: bytes to read, and a reported size of 0.
    QVERIFY(!bytes.isEmpty() && QFileInfo(file).size() == 0);
    start({file});
    frmNotePad *window = editor->window(1);
    QCOMPARE(window->Text1->text(), bytes);
    type(window, QStringLiteral("x"));
    crash();
    start();
    // A snapshot that trusted the reported size would have recovered the "x" alone.
    QCOMPARE(editor->window(1)->Text1->text(), "x" + bytes);
}

void JournalTest::changedBackKeepsJournal()
{
    start();
    frmNotePad *window = editor->window(1);
    type(window, QStringLiteral("a"));
    QTest::keyClick(window->Text1, Qt::Key_Backspace);
    QVERIFY(recovery::FlushJournals(kFlushMs));
    // -1 is the flag's value for a modified document. Typing and deleting leaves the text as it
    // was but does not clear the flag, so the journal has to stay.
    QCOMPARE(workspace::docStates(1).modified, qint16(-1));
    const std::optional<recovery::ReadJournal> journal = readJournalFile(recovery::journalPath(window));
    QVERIFY(journal);
    // The journal is there and readable, and the text it gives is empty.
    QCOMPARE(journal->text, QByteArray());
}

void JournalTest::fuzzReplay_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<quint32>("seed");
    // Fixed seeds make the same edits on each run, so a failing row can be repeated. With two
    // encodings this gives six rows.
    for (const quint32 seed : {1u, 2u, 3u}) {
        QTest::addRow("UTF-8, seed %u", seed) << int(TextEncoding::Utf8) << seed;
        QTest::addRow("ISO-8859-1, seed %u", seed) << int(TextEncoding::Latin1) << seed;
    }
}

// Random insertions, deletions, pastes, keys and undos; the journal copied at random moments, as
// a kill would leave it, must read back as the text at that moment.
void JournalTest::fuzzReplay()
{
    QFETCH(int, encoding);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    start();
    frmNotePad *window = editor->window(1);
    TextArea *text = window->Text1;

    // The size counts draws, not characters: a CR LF, or an emoji with its surrogate pair, adds
    // two units for one draw.
    const auto randomText = [&random](int size) {
        QString chars;
        for (int i = 0; i < size; ++i) {
            const int pick = random.bounded(10);
            // Half of the draws are lower-case letters. The other five kinds get a tenth each: CR
            // LF, U+00A0 to U+00FF, Greek letters, emoji and a lone CR, so UTF-8 lengths from one
            // to four bytes are mixed.
            if (pick < 5)
                chars.append(QChar(u'a' + random.bounded(26)));
            else if (pick == 5)
                chars.append(QStringLiteral("\r\n"));
            else if (pick == 6)
                chars.append(QChar(char16_t(0xA0 + random.bounded(0x60))));
            else if (pick == 7)
                chars.append(QChar(char16_t(0x3B1 + random.bounded(20))));
            else if (pick == 8)
                chars.append(QChar::fromUcs4(0x1F600 + random.bounded(40)));
            else
                chars.append(QChar(u'\r'));
        }
        return chars;
    };
    QByteArray start;
    if (TextEncoding(encoding) == TextEncoding::Latin1) {
        // Random bytes behind the fixture cover the range 0 to 255, again with NUL and lone CR
        // among them.
        start = latin1Fixture();
        for (int i = 0; i < 200; ++i)
            start.append(char(random.bounded(256)));
    } else {
        start = randomText(300).toUtf8();
    }
    text->setText(start);
    // Makes sure that the text was taken in the encoding the row is about; otherwise the row would
    // repeat the other one.
    QCOMPARE(int(text->encoding()), encoding);

    struct Copy
    {
        QByteArray journal;
        QByteArray text;
    };
    QList<Copy> copies;
    for (int step = 0; step < 300; ++step) {
        // Read anew in each step, since the step before may have changed the text.
        const int length = text->length();
        switch (random.bounded(7)) {
        case 0:
            // bounded leaves out its upper bound, so length + 1 allows every position from 0 to
            // the end of the text.
            text->setSelStart(random.bounded(length + 1));
            QVERIFY(!text->replaceSelection(randomText(1 + random.bounded(8))));
            break;
        case 1:
            text->setSelStart(random.bounded(length + 1));
            text->setSelLength(random.bounded(12));
            // Replacing with an empty string is the deletion. The selection drawn above can be of
            // length 0, and then nothing is there to delete.
            QVERIFY(!text->replaceSelection(QString()));
            break;
        case 2:
            // Pastes can replace up to four selected characters, so deleting and inserting fall
            // into one edit.
            editor->platform.clipboard = randomText(1 + random.bounded(40));
            text->setSelStart(random.bounded(length + 1));
            text->setSelLength(random.bounded(5));
            aids::PasteClipboard();
            break;
        case 3:
            type(window, randomText(1 + random.bounded(4)).remove(QChar(u'\r')));
            break;
        case 4:
            QTest::keyClick(text, random.bounded(2) ? Qt::Key_Backspace : Qt::Key_Delete);
            break;
        case 5:
            // Undo and redo are called without asking whether there is anything to undo or redo,
            // so a step may change nothing.
            text->undo();
            break;
        default:
            text->redo();
            break;
        }
        // Hits about one step in 25, or some twelve copies in 300 steps, at moments the seed
        // decides.
        if (random.bounded(25) == 0) {
            // The copy is fair only after a flush; without it the journal could be behind the text
            // stored beside it.
            QVERIFY(recovery::FlushJournals(kFlushMs));
            copies.append({readBytes(recovery::journalPath(window)), text->text()});
        }
    }
    QVERIFY(recovery::FlushJournals(kFlushMs));
    copies.append({readBytes(recovery::journalPath(window)), text->text()});
    // The copy after the loop is one of them, so at least three must come from the middle of the
    // run.
    QVERIFY(copies.size() > 3);
    for (const Copy &copy : copies) {
        const std::optional<recovery::ReadJournal> journal =
            recovery::readJournal({copy.journal.constData(), size_t(copy.journal.size())});
        QVERIFY(journal);
        QCOMPARE(int(journal->header.encoding), encoding);
        // Compared with what the text area held at that moment, so characters that the encoding
        // cannot store are no concern of the test.
        QCOMPARE(journal->text, copy.text);
    }
}

void JournalTest::compaction()
{
    start();
    frmNotePad *window = editor->window(1);
    const QString line = QString(1000, QLatin1Char('x')) + QStringLiteral("\r\n");
    // A line is 1002 characters, so the block has 3006000. Seven pastes come to about 21 MB, more
    // than the 16 MiB the journal may take at the end.
    const QString block = line.repeated(3000); // 3 MB
    for (int i = 0; i < 7; ++i) {
        editor->platform.clipboard = block;
        aids::PasteClipboard();
        // Each paste replaces the one before: the log grows, the text does not.
        window->Text1->setSelStart(0);
        window->Text1->setSelLength(window->Text1->length());
    }
    // The last pass left everything selected, so the first key replaces the block and the document
    // ends up as the word "end".
    type(window, QStringLiteral("end"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    const QString path = recovery::journalPath(window);
    const std::optional<recovery::ReadJournal> journal = readJournalFile(path);
    QVERIFY(journal);
    QCOMPARE(journal->text, window->Text1->text());
    // 21 MB of pasted text went through; the journal holds the text and a short log.
    QVERIFY2(QFileInfo(path).size() < 16 * 1024 * 1024, qPrintable(QString::number(QFileInfo(path).size())));
}

void JournalTest::recoversAfterCrash_data()
{
    QTest::addColumn<QList<QByteArray>>("fileBytes"); // one document each; empty: untitled
    QTest::addColumn<QStringList>("typed");

    QTest::newRow("untitled") << QList<QByteArray>{QByteArray()} << QStringList{QStringLiteral("hello \u20AC")};
    QTest::newRow("UTF-8 file") << QList<QByteArray>{QByteArray("caf\xC3\xA9\r\nline two")}
                                << QStringList{QStringLiteral("\u00E9t\u00E9 ")};
    QTest::newRow("ISO-8859-1 file, 0x80-0xFF, NUL, lone CR")
        << QList<QByteArray>{latin1Fixture()} << QStringList{QStringLiteral("\u00FF\u00E0 ")};
    // An untitled document and a Latin-1 one lie between the others, so a mix-up of order, path or
    // encoding shows.
    QTest::newRow("several documents")
        << QList<QByteArray>{QByteArray("first"), QByteArray(), latin1Fixture(), QByteArray("fourth")}
        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
}

void JournalTest::recoversAfterCrash()
{
    QFETCH(QList<QByteArray>, fileBytes);
    QFETCH(QStringList, typed);

    start();
    struct Expected
    {
        QString caption;
        QString path;
        QByteArray text;
        TextEncoding encoding;
    };
    QList<Expected> expected;
    for (int i = 0; i < fileBytes.size(); ++i) {
        frmNotePad *window = nullptr;
        // No bytes stand for an untitled document. In both branches the new document becomes the
        // active window, which is then typed into.
        if (fileBytes.at(i).isEmpty()) {
            workspace::NewDocument();
            window = editor->active();
        } else {
            const QString file = files->filePath(QStringLiteral("doc%1.txt").arg(i));
            writeBytes(file, fileBytes.at(i));
            files::LoadDocument(file);
            window = editor->active();
            QCOMPARE(window->filePath(), file);
        }
        type(window, typed.at(i));
        // Noted as values, since the windows do not outlive the crash.
        expected.append({window->caption(), window->filePath(), window->Text1->text(), window->Text1->encoding()});
    }
    // Unchanged documents leave nothing: the start-up window was never typed into.
    crash();
    QCOMPARE(journalFiles(folder()).size(), fileBytes.size());

    start();
    const QList<frmNotePad *> windows = editor->frame()->documentWindows();
    // Equal counts also mean that no empty start-up window stands beside the recovered documents.
    QCOMPARE(windows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        frmNotePad *window = windows.at(i);
        QCOMPARE(window->Text1->text(), expected.at(i).text);
        QCOMPARE(window->Text1->encoding(), expected.at(i).encoding);
        QCOMPARE(window->filePath(), expected.at(i).path);
        const qint16 slot = workspace::slotOf(window);
        // Slots are given from 1 in the order of the documents, without a gap.
        QCOMPARE(slot, qint16(i + 1));
        // An untitled document is captioned after the slot it gets now, which may differ from the
        // one it had; a document with a file keeps its old caption.
        QCOMPARE(window->caption(), expected.at(i).path.isEmpty() ? QStringLiteral("Untitled:%1").arg(slot)
                                                                  : expected.at(i).caption);
        // Recovered text is still unsaved, so closing must ask about it.
        QCOMPARE(workspace::docStates(slot).modified, qint16(-1));
    }
    QCOMPARE(editor->platform.messages.size(), 1);
    const QString message = editor->platform.messages.at(0).text;
    QVERIFY2(message.startsWith(expected.size() == 1 ? QStringLiteral("1 document with unsaved changes was recovered.")
                                                     : QStringLiteral("%1 documents").arg(expected.size())),
             qPrintable(message));
    QCOMPARE(editor->platform.messages.at(0).style, platform::kOkOnly);
    // None of the files was touched after loading, so the list of changed files must be missing.
    QVERIFY2(!message.contains(QStringLiteral("changed on disk")), qPrintable(message));
}

void JournalTest::recoveredTextJournaledAgain()
{
    start();
    type(editor->window(1), QStringLiteral("kept twice"));
    crash();
    start();
    frmNotePad *window = editor->window(1);
    QCOMPARE(window->Text1->text(), QByteArray("kept twice"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    // The recovered text has a journal of its own at once, and the old one is gone.
    QCOMPARE(journalFiles(folder()).size(), 1);
    const std::optional<recovery::ReadJournal> journal = readJournalFile(recovery::journalPath(window));
    QVERIFY(journal);
    QCOMPARE(journal->text, QByteArray("kept twice"));
    // The second crash shows that the new journal is enough by itself, as the first one no longer
    // exists.
    crash();
    start();
    QCOMPARE(editor->window(1)->Text1->text(), QByteArray("kept twice"));
}

void JournalTest::recoveredThenClosedLeavesNothing()
{
    start();
    type(editor->window(1), QStringLiteral("not wanted"));
    crash();
    start();
    frmNotePad *window = editor->window(1);
    QCOMPARE(window->Text1->text(), QByteArray("not wanted"));
    // At once, before its new journal is on the disk: the old one goes as well.
    editor->platform.messageAnswers.enqueue(platform::kResultNo);
    // No flush comes between start and close, so the new journal may not have been written yet
    // when the document is dropped.
    window->close();
    QVERIFY(recovery::FlushJournals(kFlushMs));
    QCOMPARE(journalFiles(folder()), QStringList());
}

// A copy that gets the dead one's process number (as in a sandbox, or after a reboot) names the
// recovered document's journal as the old one was named.
void JournalTest::recoveredUnderItsOldName()
{
    start();
    type(editor->window(1), QStringLiteral("twice over"));
    crash();
    QStringList names = journalFiles(folder());
    QCOMPARE(names.size(), 1);
    // madeNs-pid-sequence.journal: the sequence this process gives next.
    QStringList fields = names.at(0).chopped(int(qstrlen(".journal"))).split(QLatin1Char('-'));
    // The renaming below relies on this shape, so a change of the name format fails here and not
    // in some later step.
    QCOMPARE(fields.size(), 3);
    // Both runs take place in one process, so the first two parts stay the same and the number
    // after the last one used is the next to be given.
    fields[2] = QString::number(fields.at(2).toInt() + 1);
    const QString reused = fields.join(QLatin1Char('-')) + QStringLiteral(".journal");
    QVERIFY(QFile::rename(folder() + QLatin1Char('/') + names.at(0), folder() + QLatin1Char('/') + reused));

    start();
    frmNotePad *window = editor->window(1);
    QCOMPARE(window->Text1->text(), QByteArray("twice over"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    // The new journal has taken the very name of the one it was recovered from, and must replace
    // it without losing the text.
    QCOMPARE(recovery::journalPath(window), folder() + QLatin1Char('/') + reused);
    // After recovery the caret is at the start, so the text becomes "!twice over". Finding the
    // mark after the next crash proves that the journal under the reused name was still being
    // written.
    type(window, QStringLiteral("!"));
    crash();
    start();
    window = editor->window(1);
    QCOMPARE(window->Text1->text(), QByteArray("!twice over"));
    // Closed before its new journal is on the disk, the old one under that name goes too.
    editor->platform.messageAnswers.enqueue(platform::kResultNo);
    window->close();
    QVERIFY(recovery::FlushJournals(kFlushMs));
    QCOMPARE(journalFiles(folder()), QStringList());
}

// A kill in the middle of a write leaves a record cut short at any byte: the start after it has
// everything before that record.
void JournalTest::cutJournalRecoversWholeRecords()
{
    start();
    frmNotePad *window = editor->window(1);
    type(window, QStringLiteral("abc"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    const QString path = recovery::journalPath(window);
    // The length with "abc" complete on the disk, which is where the record for "d" begins.
    const qint64 before = QFileInfo(path).size();
    type(window, QStringLiteral("d"));
    // The flush in crash adds the record for "d". The window is gone after this, so the loop works
    // with the path and sizes alone.
    crash();
    const QByteArray whole = readBytes(path);
    QVERIFY(whole.size() > before);
    // Both ends are included: the first pass has nothing of the last record, the final pass has it
    // whole and is the one that must give "abcd".
    for (qint64 cut = before; cut <= whole.size(); ++cut) {
        // The pass before left a journal of its own for the recovered text; it would be recovered
        // as a second document.
        for (const QString &name : journalFiles(folder()))
            QVERIFY(QFile::remove(folder() + QLatin1Char('/') + name));
        writeBytes(path, whole.left(cut));
        start();
        QCOMPARE(editor->frame()->documentWindows().size(), 1);
        QCOMPARE(editor->window(1)->Text1->text(), cut == whole.size() ? QByteArray("abcd") : QByteArray("abc"));
        // Puts a fresh, unstarted editor in place for the start of the next pass.
        crash();
    }
}

void JournalTest::namesChangedFiles()
{
    const QString same = files->filePath(QStringLiteral("same.txt"));
    const QString touched = files->filePath(QStringLiteral("touched.txt"));
    const QString changed = files->filePath(QStringLiteral("changed.txt"));
    const QString gone = files->filePath(QStringLiteral("gone.txt"));
    for (const QString &file : {same, touched, changed, gone})
        writeBytes(file, "original");
    start({same, touched, changed, gone});
    for (frmNotePad *window : editor->frame()->documentWindows())
        type(window, QStringLiteral("x"));
    crash();
    // The same bytes with a new time do not count as a change.
    writeBytes(touched, "original");
    // Eight bytes like "original", so the size is the same and the change shows in the content.
    writeBytes(changed, "other!!!");
    // A file that is gone counts as changed, since saving would bring it back.
    QVERIFY(QFile::remove(gone));

    start();
    QCOMPARE(editor->frame()->documentWindows().size(), 4);
    QCOMPARE(editor->platform.messages.size(), 1);
    const QString message = editor->platform.messages.at(0).text;
    // The whole message is compared, so neither the untouched file nor the one with just a new
    // time may appear, and the two names come in the order of the documents.
    QCOMPARE(message, QStringLiteral("4 documents with unsaved changes were recovered.\n\n"
                                     "These files changed on disk since they were loaded; saving replaces them:\n")
                 + changed + QLatin1Char('\n') + gone);
}

void JournalTest::runningCopyKeepsItsJournals()
{
    start();
    type(editor->window(1), QStringLiteral("mine"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    QCOMPARE(journalFiles(folder()).size(), 1);
    // A second copy starting now finds the journal held and leaves it alone.
    const recovery::Recovery second = recovery::RecoverDocuments();
    // Called in the same process, RecoverDocuments plays the second copy. The hold on a journal
    // must therefore work between two opens within one process; a POSIX record lock, which belongs
    // to the process, would not stop it.
    QCOMPARE(second.documents, 0);
    // A journal in use is not damage either, so it must not be reported or moved.
    QVERIFY(second.damaged.isEmpty());
    QCOMPARE(editor->frame()->documentWindows().size(), 1);
    QCOMPARE(journalFiles(folder()).size(), 1);
}

void JournalTest::damagedMovedAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("cut snapshot") << QStringLiteral("cut");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("symbolic link") << QStringLiteral("link");
}

void JournalTest::damagedMovedAside()
{
    QFETCH(QString, kind);
    start();
    type(editor->window(1), QStringLiteral("good"));
    crash();
    const QString good = journalFiles(folder()).value(0);
    // Has the form of a real journal name, so recovery looks at it, and a name known in advance,
    // so the place it is moved to can be checked.
    const QString bad = folder() + QStringLiteral("/0000000000000001-1-1.journal");
    const QByteArray badName = QFile::encodeName(bad);
    if (kind == QLatin1String("garbage")) {
        writeBytes(bad, QByteArray(5000, '\xA5'));
    } else if (kind == QLatin1String("cut")) {
        // Thirty bytes end inside the first snapshot. There is no whole record to go back to,
        // unlike in cutJournalRecoversWholeRecords.
        writeBytes(bad, readBytes(folder() + QLatin1Char('/') + good).left(30));
    } else if (kind == QLatin1String("fifo")) {
        // Opening this pipe for reading in the usual way would block the start, so a failure here
        // shows as a hang.
        QCOMPARE(::mkfifo(badName.constData(), 0600), 0);
    } else {
        // The link leads to a valid journal outside the folder, so being a link is the one thing
        // wrong with it.
        writeBytes(files->filePath(QStringLiteral("target")), readBytes(folder() + QLatin1Char('/') + good));
        QVERIFY(QFile::link(files->filePath(QStringLiteral("target")), bad));
    }

    start();
    // The good journal is recovered whatever lies beside it, and the bad one opens no window.
    QCOMPARE(editor->frame()->documentWindows().size(), 1);
    QCOMPARE(editor->window(1)->Text1->text(), QByteArray("good"));
    const QString moved = folder() + QStringLiteral("/damaged/0000000000000001-1-1.journal");
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.at(0).text,
             QStringLiteral("1 document with unsaved changes was recovered.\n\n"
                            "These recovery journals could not be read and were moved aside:\n")
                 + moved);
    // exists follows links and is false for a broken one, so the link itself is asked about
    // separately.
    QVERIFY(!QFileInfo::exists(bad) && !QFileInfo(bad).isSymLink());
    QVERIFY(QFileInfo::exists(moved) || QFileInfo(moved).isSymLink());
    // The link was renamed as a link; the file it leads to was not copied or moved in its place.
    if (kind == QLatin1String("link"))
        QVERIFY(QFileInfo(moved).isSymLink());
}

void JournalTest::failuresTellOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file size limit") << QStringLiteral("full") << QStringLiteral("File too large");
    QTest::newRow("a file where the folder goes") << QStringLiteral("file") << QStringLiteral("Not a directory");
    QTest::newRow("folder is a symbolic link") << QStringLiteral("link")
                                               << QStringLiteral("Too many levels of symbolic links");
}

void JournalTest::failuresTellOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Held by pointer, so that the limit can be lifted in the middle of the test.
    std::unique_ptr<FileSizeLimit> limit;
    if (kind == QLatin1String("full"))
        limit = std::make_unique<FileSizeLimit>(100);
    else if (kind == QLatin1String("file"))
        writeBytes(folder(), "in the way");
    else
        QVERIFY(QFile::link(files->path(), folder()));

    start();
    frmNotePad *window = editor->window(1);
    // The sentence has 56 characters and the filler 80, which gives the 136 checked below and goes
    // past the limit of 100 bytes by itself.
    type(window, QStringLiteral("a long enough text to pass one hundred bytes of journal ") + QString(80, u'z'));
    // The failure is reported while events run, some time after the typing, so the count is
    // polled.
    QTRY_COMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.at(0).text,
             QStringLiteral("Unsaved text is not protected against a crash: its recovery journal could not be "
                            "written to %1: %2")
                 .arg(folder(), reason));
    // Editing went on, and later failures say nothing more.
    QCOMPARE(window->Text1->length(), 136);
    // Over a second goes by with events running before the next change is made, so a repeated
    // message would have time to arrive.
    QTest::qWait(1100);
    type(window, QStringLiteral("more"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    // A message posted by the flush would be delivered here, before the count is taken.
    QCoreApplication::processEvents();
    QCOMPARE(editor->platform.messages.size(), 1);
    // For the link row this is the folder behind the link: no journal may have been written
    // through it.
    QVERIFY(journalFiles(files->path()).isEmpty());

    // Mended, the next change is written, whole.
    limit.reset();
    // For the link row, further down, remove takes away the link and not the folder it names. The
    // size limit has already been lifted above.
    if (kind == QLatin1String("file"))
        QVERIFY(QFile::remove(folder()));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::remove(folder()));
    QTest::qWait(1100);
    type(window, QStringLiteral("!"));
    QVERIFY(recovery::FlushJournals(kFlushMs));
    const std::optional<recovery::ReadJournal> journal = readJournalFile(recovery::journalPath(window));
    QVERIFY(journal);
    // The whole text must be there, with what was typed while writing failed, and not merely the
    // last "!".
    QCOMPARE(journal->text, window->Text1->text());
}

void JournalTest::logout_data()
{
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("journalKept");
    QTest::newRow("interaction, Cancel") << true << platform::kResultCancel << int(recovery::SessionAnswer::Cancel) << true;
    QTest::newRow("interaction, No") << true << platform::kResultNo << int(recovery::SessionAnswer::Continue) << false;
    // -1 means that no answer is queued, because no prompt may come up in this row.
    QTest::newRow("no interaction") << false << -1 << int(recovery::SessionAnswer::Continue) << true;
}

void JournalTest::logout()
{
    QFETCH(bool, interaction);
    QFETCH(int, answer);
    QFETCH(int, expected);
    QFETCH(bool, journalKept);
    start();
    frmNotePad *window = editor->window(1);
    type(window, QStringLiteral("unsaved"));
    // The answer has to wait in the queue before CommitSession is called, as the prompt is
    // answered during the call.
    if (answer >= 0)
        editor->platform.messageAnswers.enqueue(answer);

    const recovery::SessionAnswer result =
        recovery::CommitSession(interaction ? recovery::Interaction::Allowed : recovery::Interaction::NotAllowed);
    QCOMPARE(int(result), expected);
    QCOMPARE(editor->platform.messages.size(), interaction ? 1 : 0);
    // In these rows the window and the journal share their fate: No closes the editor and drops
    // the text, while Cancel or a logout without questions leaves both.
    QCOMPARE(editor->frame()->isVisible(), journalKept);
    // Without interaction, up to date on the disk the moment the answer is given.
    if (interaction)
        QVERIFY(recovery::FlushJournals(kFlushMs));
    const QStringList journals = journalFiles(folder());
    QCOMPARE(journals.size(), journalKept ? 1 : 0);
    // In the row without interaction no flush has been made by the test, so the text found here
    // was written before CommitSession returned.
    if (journalKept && !interaction) {
        const std::optional<recovery::ReadJournal> journal = readJournalFile(folder() + QLatin1Char('/') + journals.at(0));
        QVERIFY(journal);
        QCOMPARE(journal->text, QByteArray("unsaved"));
    }
}

QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
