// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and writing text files on a real file system, including the ways a write can fail.
#include "diskfiles.h"
#include "editorfixture.h"

#include "aids/aids.h"
#include "files/commands.h"
#include "files/textfile.h"
#include "platform/platform.h"
#include "storage/replacefile.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"
#include "text/textlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The tail adds the line ends that the ascending run cannot form: LF (10) and CR (13) stand apart
// there, so CR LF and LF CR occur only in the tail. The result ends with CR LF, so a save has no
// line break to add, and the same bytes serve as input and as expected output. Since 0x80 directly
// follows 0x7F, the whole is not valid UTF-8.
QByteArray allByteValues()
{
    QByteArray bytes;
    // The counter is an int so that it can reach 256 and end the loop; a char could not hold that
    // value.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes + "\r\nCR LF\nLF\rCR\n\rLF CR\r\n";
}

// How LoadDocument comes by the bytes: it reads them, or takes those read ahead, as for the
// first file on the command line.
enum class Read { InPlace, Ahead };
// The kinds of path that loadRefused builds. EmptyPath leaves the string as it was made, so the
// expected message ends right after its colon and space.
enum class Refused { Missing, Directory, Fifo, DevZero, EmptyPath };
// Each value is one order of calls around a preload. Taken is the plain case, a preload followed
// by the load of the same file; the others put a load, a drop or a second preload in between.
enum class Ahead { Taken, AnotherLoadedFirst, Dropped, ReadAheadAgain };
// FolderGone needs no set-up: the path has a parent that was never created.
enum class Blocked { DirectoryInTheWay, ParentIsFile, FolderGone };
// Both cases start from an existing old file, which must survive byte for byte. FileTooLarge stops
// the save while it writes, RenameRefused only at its last step.
enum class Failure { FileTooLarge, RenameRefused };
enum class Node { Device, Fifo, Socket, LinkToDevice };
enum class ZeroSized { Small, LongerThanAnyFirstRead };
// Us saves in the test process itself, which is root in the tests that use this type; Nobody makes
// saveAs go through a forked child.
enum class Saver { Us, Nobody };
// What stands at the path when the document is loaded. With LinkToVictim the link is left alone
// afterwards; in the other two cases the path is removed and a link to the victim put there.
enum class Opened { File, LinkToVictim, LinkToOther };
// File, ShortName, LongName, OtherLetter and PrivateCopy are all plain files that differ only by
// the name in their row. Held and OtherOwner start as plain files too and then get a lock or
// another owner.
enum class Stale { File, Held, ShortName, LongName, OtherLetter, Folder, Link, OtherOwner, Fifo, PrivateCopy };

// The file's mode and size each time the writer changed the mode of one of its temporaries.
struct ModeChange
{
    mode_t mode;
    off_t size;
};
bool watchModeChanges = false;
QList<ModeChange> modeChanges;

// The errno the next rename fails with, or 0 to let it through.
int failNextRename = 0;
// Whether another copy's clean-up of the renamed file's folder runs just before the next rename.
bool cleanUpBeforeNextRename = false;
// The errno every flock fails with, as on a file system that takes no locks, or 0.
int failFlock = 0;

// Reads from this offset on of the file at this path fail with EIO, when a path is given.
QByteArray failReadsOf;
// Compared with the descriptor's offset before a read. A read that starts below this value goes
// through even if it crosses it; the next one fails. With 1048576, a read of one MiB from offset 0
// succeeds and the read that follows gets EIO.
off_t failReadsFrom = 0;

// Call this once the file is in its final state for the load, and once any failing reads are set
// up, since the read ahead meets the file as it is at this moment.
void readAheadIf(Read read, const QString &path)
{
    if (read == Read::Ahead)
        files::PreloadDocument(path);
}

// Each row of a load's table once as LoadDocument reads the file itself and once as it takes
// the bytes read ahead.
const char *howRead(Read read)
{
    // The text is appended to a row's name through %s, which keeps the two rows of a pair apart:
    // "missing" and "missing, read ahead".
    return read == Read::Ahead ? ", read ahead" : "";
}
constexpr Read kBothReads[] = {Read::InPlace, Read::Ahead};

// Puts a new file with these bytes under the path; one opened before keeps the old bytes.
void replaceWith(const QString &path, const QByteArray &bytes)
{
    // The new bytes go into a sibling file that is renamed over the path, rather than into the old
    // file, because a descriptor that is already open must go on seeing the old inode. The rename
    // also takes the sibling's name away again. A failed QCOMPARE returns from this helper only;
    // the test is marked as failed but its caller goes on.
    const QString next = path + QStringLiteral(".new");
    writeBytes(next, bytes);
    QCOMPARE(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
}

// Every name in a folder, hidden ones too, so that a temporary file left behind shows.
QStringList entries(const QString &folder)
{
    // System adds FIFOs, sockets and device files, which the node tests put into their folders.
    // Sorting by name lets callers compare the result with a fixed list or with an earlier call.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}


// Short lines up to a few bytes before the first MiB ends, then a line of the given length.
QByteArray lineAcrossFirstMiB(qsizetype length)
{
    // The short lines are 14 bytes each, so the loop stops at 74892 of them, 1048488 bytes, 88
    // bytes before the MiB ends. A line of more than 88 bytes therefore begins in the first MiB
    // and ends in a later one. The closing "end" has no line break, so a save adds one.
    QByteArray bytes;
    while (bytes.size() < (1 << 20) - 100)
        bytes += "a short line\r\n";
    return bytes + QByteArray(length, 'a') + "\r\nend";
}

struct stat lstatOf(const QString &path)
{
    // Reports on a link itself, not on what it points to. An inode of 0 stands for "nothing
    // there", which writeClearsStaleTemporaries relies on to see whether a file was removed.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

// Null when the system has no such user, so tests ask canActAsOthers before they use the result.
// The record belongs to the C library and a later user lookup may overwrite it; callers read it at
// once and do not keep it.
const passwd *nobody()
{
    return ::getpwnam("nobody");
}

// Gives a test folder to nobody, or lets nobody into it (QTemporaryDir makes it 0700).
void setOwnerAndMode(const QString &path, uid_t owner, mode_t mode)
{
    // The group follows the owner: group 0 for root, nobody's own group otherwise. lchown changes
    // a link itself, while chmod would follow it to its target, which may not exist; for links the
    // mode is therefore ignored.
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::lchown(name.constData(), owner, owner == 0 ? 0 : nobody()->pw_gid), 0);
    if ((lstatOf(path).st_mode & S_IFMT) != S_IFLNK)
        QCOMPARE(::chmod(name.constData(), mode), 0);
}

// Lets nobody into the test folder and gives them a folder of their own in it for the private
// copies of in-place saves.
QString copyFolderOfNobody(const QTemporaryDir &dir)
{
    // An empty result means the folder could not be made, and callers check for that. The test
    // folder stays root's with mode 0755, so nobody may enter it and read names but cannot create
    // a file there. That is what forces an in-place save for files directly inside it, while
    // "config", with mode 0700, belongs to nobody.
    const QString copies = dir.filePath(QStringLiteral("config"));
    if (!QDir().mkdir(copies))
        return {};
    setOwnerAndMode(dir.path(), 0, 0755);
    setOwnerAndMode(copies, nobody()->pw_uid, 0700);
    return copies;
}

// Checks that the save kept the file's owner, group and mode, and the file itself (its inode)
// when it was written in place.
void verifyKept(const QString &path, const struct stat &before, bool inPlace)
{
    // The inode is compared only for in-place saves, because a temporary renamed over the file
    // brings a new inode with it. The caller must take "before" after the last change of owner or
    // mode, or the set-up itself would show up as a difference.
    const struct stat after = lstatOf(path);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    if (inPlace)
        QCOMPARE(after.st_ino, before.st_ino);
}

// What body returns, run in a child process that acts as nobody if asked; a note of how the
// child ended when it did not end by itself.
QByteArray inChild(Saver saver, const std::function<QByteArray()> &body)
{
    // The body runs on the child's copy of memory: what it does to files is seen by the parent,
    // what it does to globals or to the editor is not. Only the returned bytes come back, through
    // the pipe. Trouble is reported as text in angle brackets, which matches no expected result
    // and so shows up in the caller's comparison.
    int ends[2];
    if (::pipe(ends) != 0)
        return "<no pipe>";
    // If fork fails, the parent still passes through the reading code: with its own write end
    // closed the pipe is at its end at once, and the check after waitpid returns the note.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const passwd *user = nobody();
        // The groups go first and the user last, since a process that has given up root may no
        // longer change its groups. Setting the real, effective and saved ids leaves no way back
        // to root. Status 3 marks a failed change of identity. For Saver::Us the first test is
        // false, so a null user is never followed.
        if (saver == Saver::Nobody
            && (::setgroups(0, nullptr) != 0 || ::setresgid(user->pw_gid, user->pw_gid, user->pw_gid) != 0
                || ::setresuid(user->pw_uid, user->pw_uid, user->pw_uid) != 0))
            ::_exit(3);
        // _exit skips the exit handlers and static destructors inherited from the parent, which
        // would otherwise run a second time in the child. A short or failed write ends with status
        // 4, so a cut-off result is not taken for a whole one.
        const QByteArray output = body();
        ::_exit(::write(ends[1], output.constData(), size_t(output.size())) == output.size() ? 0 : 4);
    }
    ::close(ends[1]);
    // The parent has closed its write end by now; otherwise readAll would never see the end of the
    // data. It reads before it waits, because a child with more output than the pipe holds blocks
    // until someone reads, and waiting first would then hang both.
    QFile pipe;
    QByteArray output;
    if (pipe.open(ends[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        output = pipe.readAll();
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return "<no child>";
    // A save that lets the file-size signal through ends up here, and the signal's number appears
    // in the failed comparison.
    if (WIFSIGNALED(status))
        return "<ended by signal " + QByteArray::number(WTERMSIG(status)) + '>';
    if (WEXITSTATUS(status) != 0)
        return "<ended with status " + QByteArray::number(WEXITSTATUS(status)) + '>';
    return output;
}

// Saves the bytes at path as the saver, nobody in a child process that has dropped root, with
// the private copies in copies and the file-size limit if one is given. The failure's text,
// empty on success.
QString saveAs(Saver saver, const QString &path, const QByteArray &bytes, const QString &copies, rlim_t limit = 0)
{
    // Calls storage::replaceFile directly and not files::WriteDocument, so no final line break is
    // added and the file must hold exactly the bytes given. The limit is an optional inside the
    // lambda: with 0 it is never set up, otherwise it lasts until the save has returned and its
    // message has been copied.
    const auto save = [&] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(copies));
        std::optional<FileSizeLimit> small;
        if (limit)
            small.emplace(limit);
        return storage::replaceFile(path, {std::string_view(bytes.constData(), size_t(bytes.size()))})
            .message()
            .toUtf8();
    };
    // Both ways hand over UTF-8, so a failure reads the same whether it arises here or comes
    // through the pipe. A child that ended badly gives its bracketed note, which is not empty and
    // so does not count as success.
    return QString::fromUtf8(saver == Saver::Us ? save() : inChild(saver, save));
}

} // namespace

// Defined in the test program, this takes the place of the C library's rename for every caller,
// so a save can meet a refused rename even as root.
extern "C" int rename(const char *from, const char *to) noexcept
{
    // The exchange sets the value back to 0 as it reads it, so exactly one rename fails and the
    // next goes through. This check comes before the clean-up, so a refused rename leaves a
    // requested clean-up pending.
    if (const int error = std::exchange(failNextRename, 0)) {
        errno = error;
        return -1;
    }
    // The flag is cleared before the clean-up starts, so a rename made inside it could not start
    // it again. "from" is the complete temporary, still under its own name, so its folder is the
    // one the save is writing in.
    if (std::exchange(cleanUpBeforeNextRename, false))
        storage::removeStaleTemporaries(QFileInfo(QFile::decodeName(from)).absolutePath());
    using Rename = int (*)(const char *, const char *);
    // RTLD_NEXT searches the libraries after the program itself; a plain lookup of the name would
    // find this function and recurse without end. The address is static, so it is looked up once.
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

// Likewise for read, so that a test can meet a read that fails part way through a file.
extern "C" ssize_t read(int fd, void *into, size_t size)
{
    // With no path set, this costs one test for each read in the whole program. Otherwise the
    // descriptor is turned back into a path through its link under /proc/self/fd and compared with
    // the path that is to fail.
    if (!failReadsOf.isEmpty()) {
        char target[4096];
        // readlink does not end its result with a zero byte, so the length has to be carried
        // along. On failure it returns -1, which max turns into an empty view, and that never
        // equals a path that is not empty.
        const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target,
                                          sizeof target);
        if (QByteArrayView(target, std::max<ssize_t>(length, 0)) == failReadsOf
            && ::lseek(fd, 0, SEEK_CUR) >= failReadsFrom) {
            // A failing read returns -1 with errno set, as the real one does, and leaves the
            // offset alone, so trying again fails in the same way.
            errno = EIO;
            return -1;
        }
    }
    using Read = ssize_t (*)(int, void *, size_t);
    // Inside this function, Read is the function pointer type and hides the enum of the same name.
    static const auto real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    return real(fd, into, size);
}

// Likewise for flock, so that a test can stand for a file system without locks.
extern "C" int flock(int fd, int operation) noexcept
{
    // Unlike the rename failure, this one is not used up: each flock fails until the test sets the
    // value back to 0.
    if (failFlock) {
        errno = failFlock;
        return -1;
    }
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

// Likewise for fchmod, so that a test can see what a temporary looked like just before the
// writer set its final mode: seen from /proc/self/fd, as anyone else on the system would see it.
extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    // The state is recorded before the real call is made, so an entry shows the temporary under
    // its old mode, with the bytes it held by then.
    if (watchModeChanges) {
        const QString link = QStringLiteral("/proc/self/fd/%1").arg(fd);
        // stat follows the /proc link to the open file. The mask 07777 drops the file type and
        // leaves the permission bits for comparison.
        struct stat info {};
        if (QFileInfo(link).symLinkTarget().contains(QLatin1String("/.zelvet-"))
            && ::stat(QFile::encodeName(link).constData(), &info) == 0)
            modeChanges.append({mode_t(info.st_mode & 07777), info.st_size});
    }
    using Fchmod = int (*)(int, mode_t);
    static const auto real = reinterpret_cast<Fchmod>(::dlsym(RTLD_NEXT, "fchmod"));
    return real(fd, mode);
}

// These let addColumn and QFETCH carry the types above through QTest's tables. The macro
// specialises a Qt template, so it must stand at global scope and not inside the anonymous
// namespace.
Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(Refused)
Q_DECLARE_METATYPE(Ahead)
Q_DECLARE_METATYPE(Blocked)
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(ZeroSized)
Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(Opened)
Q_DECLARE_METATYPE(Stale)
Q_DECLARE_METATYPE(TextEncoding)

class TextFileTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init and cleanup around each row of a table, not just around each function. Each
    // row so meets a new editor in which window 1 is already open, and the first document made or
    // loaded becomes window 2.
    void init() { editor.emplace(); }
    void cleanup() { editor.reset(); }

    // QTest finds a test's table by its name: the slot with "_data" added fills the rows, and the
    // test then runs once for each. QFETCH looks up columns by variable name, so renaming a
    // variable means renaming its column too, and the types must match exactly.
    void loadAndWriteBack_data();
    void loadAndWriteBack();
    void writeEmptyDocument();
    void writeFinalLineBreak_data();
    void writeFinalLineBreak();
    void writeTouchesOnlyItsDocument();
    void loadRefused_data();
    void loadRefused();
    void loadLongLined_data();
    void loadLongLined();
    void loadBeyondCapacity_data();
    void loadBeyondCapacity();
    void loadFileReportingSizeZero_data();
    void loadFileReportingSizeZero();
    void loadFailsPartWay_data();
    void loadFailsPartWay();
    void readAheadTakenByItsLoad_data();
    void readAheadTakenByItsLoad();
    void writeFails_data();
    void writeFails();
    void writeFailsOverOldFile_data();
    void writeFailsOverOldFile();
    void writeRefusesNodes_data();
    void writeRefusesNodes();
    void writeLongName_data();
    void writeLongName();
    void writeThroughSymlinkKeepsLinkAndMode_data();
    void writeThroughSymlinkKeepsLinkAndMode();
    void writeKeepsOwner_data();
    void writeKeepsOwner();
    void writeInPlaceWhereFolderRefuses_data();
    void writeInPlaceWhereFolderRefuses();
    void writeThroughLinkInSharedFolder_data();
    void writeThroughLinkInSharedFolder();
    void writeRefusesFileReplacedByLink_data();
    void writeRefusesFileReplacedByLink();
    void temporaryStaysPrivateUntilWritten_data();
    void temporaryStaysPrivateUntilWritten();
    void fileSizeLimitFailsTheSave();
    void writeClearsStaleTemporaries_data();
    void writeClearsStaleTemporaries();
    void cleanUpSparesATemporaryAboutToBeRenamed();
    void writeWhereNoLocksAreTaken_data();
    void writeWhereNoLocksAreTaken();
    void startUpClearsStaleTemporariesOfTheStore();

private:
    // Skips a test that needs root and the nobody user to give files real owners.
    bool canActAsOthers() const { return ::geteuid() == 0 && nobody(); }
    // A document window in a fresh slot holding text, not modified.
    frmNotePad *documentWith(const QByteArray &text);
    // Checks that the write failed as a failed write must: one message, nothing changed.
    void verifyFailedWrite(frmNotePad *document, const QString &caption, const QString &reason);

    // An optional, so that cleanup can end the fixture between rows and
    // startUpClearsStaleTemporariesOfTheStore can build another one that has not started yet.
    std::optional<EditorFixture> editor;
};

// NewDocument makes the new window the active one, which is how it is found here. Next to the
// fixture's own window it gets slot 2 and the caption "Untitled:2", which several tests expect.
// Setting the text puts the slot's modified flag at -1; verifyFailedWrite counts on that, since a
// failed save must leave the flag raised.
frmNotePad *TextFileTest::documentWith(const QByteArray &text)
{
    workspace::NewDocument();
    frmNotePad *document = editor->active();
    document->Text1->setText(text);
    return document;
}

// The flag is -1 with unsaved changes and 0 after a load or save. Call this right after the failed
// write, with no earlier message in the fixture, because the count has to be exactly one. The
// caption is the one from before the save, and a wait depth of 0 shows that the wait cursor was
// ended on the failure path too.
void TextFileTest::verifyFailedWrite(frmNotePad *document, const QString &caption, const QString &reason)
{
    QCOMPARE(editor->platform.messages.size(), 1);
    const ScriptedPlatform::Message &message = editor->platform.messages.constFirst();
    QCOMPARE(message.text, reason);
    QCOMPARE(message.style, 48);
    QCOMPARE(message.title, QStringLiteral("Zelvet Text v1.0"));
    QCOMPARE(document->caption(), caption);
    QCOMPARE(workspace::stateOf(document).modified, qint16(-1));
    QCOMPARE(editor->platform.waitDepth, 0);
}

void TextFileTest::loadAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<Read>("read");
    const QByteArray endsWithBreak("first\r\nsecond\r\n");
    // Exactly at the limit, so the load must still accept it as an ordinary document;
    // loadLongLined_data takes it one byte further. The line consists of zero bytes, which must
    // count towards its length and must not end the text.
    const QByteArray longest = "short\r\n" + QByteArray(textlayout::kLongestLine, '\0') + "\r\nshort";
    const QByteArray alone(textlayout::kLongestLine, 'x');
    const QByteArray acrossMiB = lineAcrossFirstMiB(textlayout::kLongestLine);
    // Pieces of a MiB end between a CR and its LF, then inside a character of each length.
    QByteArray acrossPieces;
    // Each pass fills up to one byte before a MiB boundary and then adds the sequence, so that its
    // first byte is the last one of a piece. In the first pass, 74896 lines of 14 bytes make
    // 1048544, then 31 times "x" makes 1048575: CR lands at offset 1048575 and LF at 1048576. The
    // later passes split C3 from A9, E2 from 82 AC, and F0 from 9F 98 80.
    for (const QByteArray &across : {QByteArray("\r\n"), QByteArray("\xC3\xA9"), QByteArray("\xE2\x82\xAC"),
                                     QByteArray("\xF0\x9F\x98\x80")}) {
        // The margin of 40 bytes is wider than one 14-byte line, so the last line added cannot
        // cross the boundary, and the count of "x" below stays positive.
        while (acrossPieces.size() % (1 << 20) < (1 << 20) - 40)
            acrossPieces += "a line \xC3\xA9t\xC3\xA9\r\n";
        acrossPieces += QByteArray((1 << 20) - 1 - acrossPieces.size() % (1 << 20), 'x') + across;
    }
    for (const Read read : kBothReads) {
        const char *how = howRead(read);
        // An empty file loads as an empty document, and its save writes a single CR LF.
        QTest::addRow("empty%s", how) << QByteArray() << QByteArray("\r\n") << read;
        QTest::addRow("last line ends with CR LF%s", how) << endsWithBreak << endsWithBreak << read;
        QTest::addRow("no final line break%s", how) << QByteArray("no break at the end")
                                                    << QByteArray("no break at the end\r\n") << read;
        QTest::addRow("every byte value, mixed line ends%s", how) << allByteValues() << allByteValues() << read;
        QTest::addRow("the longest line that can be laid out%s", how) << longest << longest + "\r\n" << read;
        QTest::addRow("the longest line alone, with no line end%s", how) << alone << alone + "\r\n" << read;
        QTest::addRow("the longest line, read in two pieces%s", how) << acrossMiB << acrossMiB + "\r\n" << read;
        QTest::addRow("a CR LF and UTF-8 characters across pieces%s", how) << acrossPieces << acrossPieces + "\r\n" << read;
    }
}

void TextFileTest::loadAndWriteBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    QFETCH(Read, read);
    QTemporaryDir dir;
    // Upper and lower case are mixed because captions show the path in capitals: the name kept for
    // saving must be the real one, and the test's last check makes sure that no file appeared
    // under the capitals.
    const QString path = dir.filePath(QStringLiteral("Mixed Case.txt"));
    writeBytes(path, bytes);
    readAheadIf(read, path);

    const Outcome<frmNotePad *> opened = files::LoadDocument(path);

    QVERIFY(editor->platform.messages.isEmpty());
    frmNotePad *window = editor->window(2);
    QVERIFY(window);
    QVERIFY(opened.ok());
    QCOMPARE(opened.value(), window);
    QVERIFY(opened.message().isEmpty());
    QCOMPARE(editor->active(), window);
    QCOMPARE(window->caption(), path.toUpper());
    QCOMPARE(window->filePath(), path);
    QCOMPARE(window->Text1->text(), bytes);
    // A fresh text area given the same bytes through setText is the yardstick: however a load puts
    // its pieces together, it must end with the same encoding, length and line count as text set
    // in one go.
    TextArea set;
    set.setText(bytes);
    QCOMPARE(window->Text1->encoding(), set.encoding());
    QCOMPARE(window->Text1->length(), set.length());
    QCOMPARE(window->Text1->lineCount(), set.lineCount());
    QCOMPARE(workspace::docStates(2).modified, qint16(0));
    QCOMPARE(window->Text1->wrapMode(), QsciScintilla::WrapWord);
    // Undo recording has to be on once the load is done, yet the load itself must not be an undo
    // step; otherwise one undo would empty a document that was just opened.
    QCOMPARE(window->Text1->SendScintilla(QsciScintillaBase::SCI_GETUNDOCOLLECTION), 1L);
    QVERIFY(!window->Text1->isUndoAvailable());
    // The count shows that a wait cursor was asked for at all; without it, a depth of 0 would also
    // hold for a load that never showed one.
    QVERIFY(editor->platform.waitCalls > 0);
    QCOMPARE(editor->platform.waitDepth, 0);

    // Saved unchanged, only a text without a final line break gains one; a second round adds nothing.
    files::WriteDocument(window, path);
    QCOMPARE(readBytes(path), saved);
    // The same path loads into a further window, number 3, and the file now ends with a line
    // break, so the second save must reproduce it exactly.
    files::LoadDocument(path);
    files::WriteDocument(editor->window(3), path);
    QCOMPARE(readBytes(path), saved);
    QVERIFY(editor->platform.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(path.toUpper()));
}

void TextFileTest::writeEmptyDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    frmNotePad *first = editor->window(1);
    // Text is put in and taken out again, which leaves the document empty but modified, so the
    // save has a flag to bring back from -1 to 0.
    first->Text1->setText("typed");
    first->Text1->setText(QByteArray());
    QCOMPARE(workspace::docStates(1).modified, qint16(-1));

    files::WriteDocument(first, path);

    QCOMPARE(readBytes(path), QByteArray("\r\n"));
    QCOMPARE(first->caption(), path.toUpper());
    QCOMPARE(first->filePath(), path);
    QCOMPARE(workspace::docStates(1).modified, qint16(0));
    QVERIFY(editor->platform.messages.isEmpty());
    // A new file gets the mode any new file gets, not a private temporary file's.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // With a umask of 022 this expects 0644. A temporary that kept its private 0600 would fail
    // here.
    QCOMPARE(info.st_mode & 07777, 0666 & ~mask);
}

void TextFileTest::writeFinalLineBreak_data()
{
    // A text counts as ended when its last byte is CR or LF, whatever style the rest uses. Such an
    // ending is left alone and not turned into CR LF; only a text without one, the empty text
    // included, gains CR LF.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("none") << QByteArray("last") << QByteArray("last\r\n");
    QTest::newRow("CR LF") << QByteArray("last\r\n") << QByteArray("last\r\n");
    QTest::newRow("LF") << QByteArray("line one\nline two\n") << QByteArray("line one\nline two\n");
    QTest::newRow("CR") << QByteArray("last\r") << QByteArray("last\r");
    QTest::newRow("LF CR") << QByteArray("last\n\r") << QByteArray("last\n\r");
    QTest::newRow("empty") << QByteArray() << QByteArray("\r\n");
}

void TextFileTest::writeFinalLineBreak()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ending.txt"));
    frmNotePad *document = documentWith(text);

    QVERIFY(files::WriteDocument(document, path).ok());

    QCOMPARE(readBytes(path), written);
    QVERIFY(editor->platform.messages.isEmpty());
}

void TextFileTest::writeTouchesOnlyItsDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("behind.txt"));
    // The document to save is deliberately not the active one. A save that used the active window
    // in place of its argument would write "front", or rename and unflag the wrong document.
    frmNotePad *behind = editor->window(1);
    behind->Text1->setText("behind");
    frmNotePad *front = documentWith("front");
    QCOMPARE(editor->active(), front);

    files::WriteDocument(behind, path);

    QCOMPARE(readBytes(path), QByteArray("behind\r\n"));
    QCOMPARE(behind->caption(), path.toUpper());
    QCOMPARE(front->caption(), QStringLiteral("Untitled:2"));
    QCOMPARE(workspace::docStates(2).modified, qint16(-1));
}

void TextFileTest::loadRefused_data()
{
    QTest::addColumn<Refused>("kind");
    QTest::addColumn<Read>("read");
    for (const Read read : kBothReads) {
        const char *how = howRead(read);
        QTest::addRow("missing%s", how) << Refused::Missing << read;
        QTest::addRow("directory%s", how) << Refused::Directory << read;
        QTest::addRow("FIFO without a writer%s", how) << Refused::Fifo << read;
        QTest::addRow("/dev/zero%s", how) << Refused::DevZero << read;
        QTest::addRow("empty path%s", how) << Refused::EmptyPath << read;
    }
}

void TextFileTest::loadRefused()
{
    QFETCH(Refused, kind);
    QFETCH(Read, read);
    QTemporaryDir dir;
    QString path;
    switch (kind) {
    case Refused::Missing:
        path = dir.filePath(QStringLiteral("nothing here.txt"));
        break;
    case Refused::Directory:
        path = dir.path();
        break;
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a load that opened it in the plain way would hang the test.
    case Refused::Fifo:
        path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    // This device never reports an end, so a load must refuse it and not read until the data
    // stops.
    case Refused::DevZero:
        path = QStringLiteral("/dev/zero");
        break;
    case Refused::EmptyPath:
        break;
    }
    readAheadIf(read, path);

    const Outcome<frmNotePad *> opened = files::LoadDocument(path);

    QVERIFY(!opened.ok());
    // One message in both modes: a read ahead that fails stays silent, and the load of that path
    // reports the failure.
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().text, QStringLiteral("Can't open file: ") + path);
    QCOMPARE(opened.message(), editor->platform.messages.constFirst().text);
    QCOMPARE(editor->platform.messages.constFirst().style, 0);
    QCOMPARE(editor->platform.messages.constFirst().title, QStringLiteral("Zelvet Text v1.0"));
    QCOMPARE(editor->platform.waitDepth, 0);
    // Neither a slot nor a window may remain. A window left behind would be empty yet carry the
    // file's name.
    QCOMPARE(workspace::upperBound(), qint16(1));
    QCOMPARE(editor->frame()->documentWindows().size(), 1);

    // No slot was taken: the next document gets the number it would have got anyway.
    workspace::NewDocument();
    QCOMPARE(editor->active()->caption(), QStringLiteral("Untitled:2"));
}

void TextFileTest::loadLongLined_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<int>("characters");
    QTest::addColumn<Read>("read");
    constexpr qsizetype longest = textlayout::kLongestLine;
    QByteArray euros;
    // Each round adds 8 bytes that make 3 characters, which is why the row expects size / 8 * 3.
    // Under a limit of 262144 bytes the loop would stop at 262152, giving 98307 characters.
    while (euros.size() <= longest)
        euros += "\xE2\x82\xAC\xF0\x9F\x98\x80x"; // 3, 4 and 1 bytes: breaks fall inside characters
    for (const Read read : kBothReads) {
        const char *how = howRead(read);
        // The 14 extra characters are 7 for "short" with its CR LF, 1 for the byte over the limit,
        // and 6 for LF and "short".
        QTest::addRow("a line one byte too long%s", how)
            << "short\r\n" + QByteArray(longest + 1, 'a') + "\nshort" << TextEncoding::Utf8 << int(longest + 14) << read;
        QTest::addRow("a line too long, read in two pieces%s", how)
            << lineAcrossFirstMiB(longest + 1) << TextEncoding::Utf8 << int(lineAcrossFirstMiB(longest + 1).size()) << read;
        QTest::addRow("UTF-8 characters of every length%s", how)
            << euros << TextEncoding::Utf8 << int(euros.size() / 8 * 3) << read;
        // 0xE9 followed by another 0xE9 is not valid UTF-8, so the text is taken as Latin-1, where
        // each byte is one character.
        QTest::addRow("Latin-1 bytes%s", how) << QByteArray(longest + 1, '\xE9') << TextEncoding::Latin1 << int(longest + 1)
                                              << read;
    }
}

void TextFileTest::loadLongLined()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(int, characters);
    QFETCH(Read, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("One Line.txt"));
    writeBytes(path, bytes);
    readAheadIf(read, path);

    files::LoadDocument(path);

    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().text,
             path + QStringLiteral(" has lines longer than 256 KiB. It is shown read-only, broken for display only; "
                                   "its bytes are kept."));
    QCOMPARE(editor->platform.messages.constFirst().style, 0);
    QCOMPARE(editor->platform.waitDepth, 0);
    frmNotePad *window = editor->window(2);
    QVERIFY(window);
    QCOMPARE(window->caption(), path.toUpper());
    TextArea *area = window->Text1;
    QVERIFY(area->isReadOnly());
    QVERIFY(area->hasDisplayBreaks());
    QCOMPARE(area->encoding(), encoding);
    // length counts characters of the text and fileSize counts bytes of the file. Neither may
    // include the breaks put in for display.
    QCOMPARE(area->length(), characters);
    QCOMPARE(area->fileSize(), long(bytes.size()));
    // Each widget line is short enough to lay out.
    QVERIFY(textlayout::longestLine(area->view()) <= DisplayBreaks::kRun);
    QCOMPARE(workspace::docStates(2).modified, qint16(0));

    // Edits are refused quietly; the close prompt has nothing to ask.
    area->setFocus();
    // Typing, deleting and pasting reach the text by different routes, and each must leave the
    // size and the modified flag unchanged. The message count checked afterwards is still the one
    // from the load, so nothing was refused aloud.
    QTest::keyClicks(area, QStringLiteral("typed"));
    QTest::keyClick(area, Qt::Key_Delete);
    editor->platform.clipboard = QStringLiteral("pasted");
    aids::PasteClipboard();
    QCOMPARE(area->fileSize(), long(bytes.size()));
    QCOMPARE(workspace::docStates(2).modified, qint16(0));
    QCOMPARE(files::ConfirmDocumentClose(window), CloseAnswer::Allow);
    QCOMPARE(editor->platform.messages.size(), 1);

    // Save As writes the file's bytes and CR LF; the document stays as it was under its new name.
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    // Queues the path that the scripted file dialog will answer with when SaveAs asks.
    editor->platform.fileAnswers.enqueue(copy);
    files::SaveAs(window);
    // The bytes come back without the display breaks. In each row the text ends without a line
    // break, so the save adds CR LF.
    QCOMPARE(readBytes(copy), bytes + "\r\n");
    QCOMPARE(window->caption(), copy.toUpper());
    QVERIFY(area->isReadOnly());
    QCOMPARE(area->length(), characters);
    QCOMPARE(editor->platform.messages.size(), 1);

    // Opened again, the copy is long-lined too.
    files::LoadDocument(copy);
    QCOMPARE(editor->platform.messages.size(), 2);
    QVERIFY(editor->window(3)->Text1->isReadOnly());
    // The copy is two characters longer than the first document: the CR and LF that the save
    // added.
    QCOMPARE(editor->window(3)->Text1->length(), characters + 2);
}

void TextFileTest::loadBeyondCapacity_data()
{
    QTest::addColumn<Read>("read");
    QTest::newRow("read in place") << Read::InPlace;
    QTest::newRow("read ahead") << Read::Ahead;
}

void TextFileTest::loadBeyondCapacity()
{
    // A sparse file larger than the text area can hold opens for reading but cannot be read
    // in: it must end like a failed open, not as an empty document that a Save would write.
    QFETCH(Read, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.txt"));
    QFile huge(path);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // The size is set without writing any data, so on a file system with sparse files the 3 GiB
    // take up almost no disk space.
    QVERIFY(huge.resize(qint64(3) << 30));
    huge.close();
    // With the first window closed, no document is open at all. The checks below can then ask for
    // no windows and no open documents, and a half-made one would show at once.
    editor->window(1)->closeApproved();
    readAheadIf(read, path);

    const Outcome<frmNotePad *> opened = files::LoadDocument(path);

    QVERIFY(!opened.ok());
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().text, QStringLiteral("Can't open file: ") + path);
    QCOMPARE(opened.message(), editor->platform.messages.constFirst().text);
    QCOMPARE(editor->platform.waitDepth, 0);
    QVERIFY(editor->frame()->documentWindows().isEmpty());
    QCOMPARE(workspace::HasOpenDocuments(), qint16(0));
    // The refused load must also leave the file at its full length.
    QCOMPARE(QFileInfo(path).size(), qint64(3) << 30);
}

void TextFileTest::loadFileReportingSizeZero_data()
{
    QTest::addColumn<ZeroSized>("kind");
    QTest::addColumn<Read>("read");
    for (const Read read : kBothReads) {
        const char *how = howRead(read);
        QTest::addRow("our own command line%s", how) << ZeroSized::Small << read;
        QTest::addRow("a command line longer than any first read%s", how) << ZeroSized::LongerThanAnyFirstRead << read;
    }
}

void TextFileTest::loadFileReportingSizeZero()
{
    // Files under /proc report a size of 0 and still have content.
    QFETCH(ZeroSized, kind);
    QFETCH(Read, read);
    QString path = QStringLiteral("/proc/self/cmdline");
    QProcess child;
    // Closing the child's input ends the shell's "read line", so the shell exits and the wait is
    // short. The guard is declared after the process and therefore runs before the process object
    // is destroyed, also when a check returns early.
    const auto endChild = qScopeGuard([&child] {
        child.closeWriteChannel();
        child.waitForFinished();
    });
    if (kind == ZeroSized::LongerThanAnyFirstRead) {
        // A shell waiting for a line on its input, with 800 kB of arguments, each a line of its
        // own so that no line is too long to lay out.
        QStringList arguments{QStringLiteral("-c"), QStringLiteral("read line"), QStringLiteral("sh")};
        // Eight letters, a to h, give eight arguments of 100000 letters and an LF. With the zero
        // byte that ends each one in /proc, that is 8 * 100002 = 800016 bytes, just over the
        // 800000 the test asks for. The text is split up because Linux limits a single argument to
        // 128 KiB.
        for (char16_t letter = u'a'; letter < u'i'; ++letter)
            arguments.append(QString(100000, QChar(letter)) + QLatin1Char('\n'));
        child.start(QStringLiteral("sh"), arguments);
        QVERIFY(child.waitForStarted());
        path = QStringLiteral("/proc/%1/cmdline").arg(child.processId());
        // Started means exec'd, and the kernel may not have put the new arguments in place yet.
        QTRY_VERIFY(readBytes(path).size() > 800000);
    }
    // Makes sure that the premise holds: a load that trusted this size would show an empty
    // document.
    QCOMPARE(QFileInfo(path).size(), qint64(0));
    // Read the plain way, before the load, as the content to expect. The command line of a waiting
    // process does not change in between.
    const QByteArray expected = readBytes(path);
    QVERIFY(expected.size() > (kind == ZeroSized::Small ? 0 : 800000));
    readAheadIf(read, path);

    files::LoadDocument(path);

    QVERIFY(editor->platform.messages.isEmpty());
    frmNotePad *window = editor->window(2);
    QVERIFY(window);
    QCOMPARE(window->Text1->text(), expected);
    QCOMPARE(window->caption(), path.toUpper());
    QCOMPARE(workspace::docStates(2).modified, qint16(0));
}

// Rows: where in the file its reads start to fail.
void TextFileTest::loadFailsPartWay_data()
{
    QTest::addColumn<off_t>("from");
    QTest::addColumn<Read>("read");
    for (const Read read : kBothReads) {
        const char *how = howRead(read);
        // The open succeeds and the very first read fails. In the row after this one, the first
        // MiB is delivered and the failure comes when part of the text has already been read.
        QTest::addRow("from the start%s", how) << off_t(0) << read;
        QTest::addRow("after the first MiB%s", how) << off_t(1 << 20) << read;
    }
}

// A read that fails after the open fails the load: no window with part of the text, which a
// Save would write over the file.
void TextFileTest::loadFailsPartWay()
{
    QFETCH(off_t, from);
    QFETCH(Read, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad sectors.txt"));
    // 3 << 20 >> 5 is 98304 lines of 20 bytes, 1966080 bytes in all. That is more than one MiB, so
    // the offset of the second row lies inside the file.
    writeBytes(path, QByteArray("a line of the file\r\n").repeated(3 << 20 >> 5));
    failReadsOf = QFile::encodeName(path);
    failReadsFrom = from;
    // The path is a global and would outlast this row, so the guard clears it even when a check
    // below returns early.
    const auto readsAgain = qScopeGuard([] { failReadsOf.clear(); });
    // Must come after the failing path is set, so that the read ahead meets the failure too.
    readAheadIf(read, path);

    const Outcome<frmNotePad *> opened = files::LoadDocument(path);

    QVERIFY(!opened.ok());
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().text, QStringLiteral("Can't open file: ") + path);
    QCOMPARE(editor->platform.waitDepth, 0);
    QCOMPARE(editor->frame()->documentWindows().size(), 1);
    QCOMPARE(workspace::upperBound(), qint16(1));
}

// Rows: what happens between the read ahead of the first file and its load.
void TextFileTest::readAheadTakenByItsLoad_data()
{
    // Both files are rewritten after the preload, so the text tells where it came from: "read
    // ahead" means the bytes held in memory or in the opened file, "written since" means a fresh
    // read from disk. A second preload replaces the first, so the first file is then read anew.
    QTest::addColumn<Ahead>("flow");
    QTest::addColumn<QByteArray>("first");  // the text its window shows
    QTest::addColumn<QByteArray>("second"); // empty: not opened
    QTest::newRow("nothing") << Ahead::Taken << QByteArray("first, read ahead") << QByteArray();
    QTest::newRow("another file is opened first")
        << Ahead::AnotherLoadedFirst << QByteArray("first, read ahead") << QByteArray("second, written since");
    QTest::newRow("the read is dropped") << Ahead::Dropped << QByteArray("first, written since") << QByteArray();
    QTest::newRow("another file is read ahead")
        << Ahead::ReadAheadAgain << QByteArray("first, written since") << QByteArray("second, read ahead");
}

// The load of the file read ahead takes the bytes that read found, in the file it opened: each
// file is written anew once it has been read ahead, so the window's text tells which was taken.
void TextFileTest::readAheadTakenByItsLoad()
{
    QFETCH(Ahead, flow);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QTemporaryDir dir;
    const QString firstPath = dir.filePath(QStringLiteral("first.txt"));
    const QString secondPath = dir.filePath(QStringLiteral("second.txt"));
    writeBytes(firstPath, "first, read ahead");
    writeBytes(secondPath, "second, read ahead");
    files::PreloadDocument(firstPath);
    if (flow == Ahead::ReadAheadAgain)
        files::PreloadDocument(secondPath);
    if (flow == Ahead::Dropped)
        files::DropPreload();
    // Replaced by rename and not overwritten, so that a file opened by the preload still has its
    // old bytes.
    replaceWith(firstPath, "first, written since");
    replaceWith(secondPath, "second, written since");

    // Loading another path must neither use up nor discard what is held for the first file: the
    // second comes fresh from disk, and the first still shows what was read ahead.
    if (flow == Ahead::AnotherLoadedFirst)
        QVERIFY(files::LoadDocument(secondPath).ok());
    const Outcome<frmNotePad *> opened = files::LoadDocument(firstPath);
    if (flow == Ahead::ReadAheadAgain)
        QVERIFY(files::LoadDocument(secondPath).ok());

    QVERIFY(opened.ok());
    QCOMPARE(opened.value()->Text1->text(), first);
    QCOMPARE(opened.value()->caption(), firstPath.toUpper());
    QCOMPARE(workspace::stateOf(opened.value()).modified, qint16(0));
    QList<QByteArray> shown;
    // mid(1) skips the fixture's own empty window; what is left are the loaded documents in the
    // order they were opened.
    for (frmNotePad *window : editor->frame()->documentWindows().mid(1))
        shown.append(window->Text1->text());
    // Builds the expected order from the row. An empty second text stands for a file not opened
    // and is dropped; when the other file was loaded first, the pair is turned round to second,
    // first.
    QList<QByteArray> opening{first, second};
    opening.removeAll(QByteArray());
    if (flow == Ahead::AnotherLoadedFirst)
        std::reverse(opening.begin(), opening.end());
    QCOMPARE(shown, opening);
    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(editor->platform.waitDepth, 0);
}

void TextFileTest::writeFails_data()
{
    QTest::addColumn<Blocked>("blocked");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a directory where the file should be")
        << Blocked::DirectoryInTheWay << QStringLiteral("Filename refers to a directory");
    QTest::newRow("the parent is a regular file") << Blocked::ParentIsFile << QStringLiteral("Not a directory");
    QTest::newRow("the folder is gone") << Blocked::FolderGone << QStringLiteral("No such file or directory");
}

void TextFileTest::writeFails()
{
    QFETCH(Blocked, blocked);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // The default path lies inside "blocker". With a regular file of that name the parent is not a
    // directory, and with nothing there the parent is missing; only the directory case changes the
    // path to the blocker itself.
    QString path = blocker + QStringLiteral("/child.txt");
    switch (blocked) {
    case Blocked::DirectoryInTheWay:
        QVERIFY(QDir().mkdir(blocker));
        writeBytes(blocker + QStringLiteral("/inside.txt"), "old bytes");
        path = blocker;
        break;
    case Blocked::ParentIsFile:
        writeBytes(blocker, "old bytes");
        break;
    case Blocked::FolderGone:
        break;
    }
    frmNotePad *document = editor->window(1);
    document->Text1->setText("new text");
    // Taken after the set-up, so that the comparison after the save shows a temporary left behind
    // as well as a file gone missing.
    const QStringList before = entries(dir.path());

    files::WriteDocument(document, path);

    verifyFailedWrite(document, QStringLiteral("Untitled"), reason);
    QCOMPARE(entries(dir.path()), before);
    if (blocked == Blocked::ParentIsFile)
        QCOMPARE(readBytes(blocker), QByteArray("old bytes"));
    else if (blocked == Blocked::DirectoryInTheWay)
        QCOMPARE(entries(blocker), QStringList{QStringLiteral("inside.txt")});
}

void TextFileTest::writeFailsOverOldFile_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the disk fills part way") << Failure::FileTooLarge << QStringLiteral("File too large");
    QTest::newRow("the final rename is refused") << Failure::RenameRefused << QStringLiteral("Input/output error");
}

void TextFileTest::writeFailsOverOldFile()
{
    QFETCH(Failure, failure);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    writeBytes(path, "old bytes");
    files::LoadDocument(path);
    frmNotePad *document = editor->window(2);
    // 256 KiB against a limit of 64 KiB, so the write breaks off part way and cannot fit by
    // chance.
    document->Text1->setText(QByteArray(256 * 1024, 'x'));

    {
        // A file-size limit stands in for a full disk; root may rename anything, so the refusal
        // comes from the stand-in rename above.
        std::optional<FileSizeLimit> limit;
        // The optional ends with this block, so the limit is lifted again before the checks below
        // run and QTest writes its output.
        if (failure == Failure::FileTooLarge) {
            limit.emplace(64 * 1024);
            QVERIFY(limit->isActive());
        } else {
            failNextRename = EIO;
        }
        files::WriteDocument(document, path);
    }
    // A value of 0 here means that a rename used the error up. Reading it through an exchange also
    // clears it, so an unused error cannot hit some later rename. In the other row it was never
    // set and is 0 anyway, which is why only the rename row checks it.
    const bool renameRefused = std::exchange(failNextRename, 0) == 0;

    if (failure == Failure::RenameRefused)
        QVERIFY(renameRefused);
    verifyFailedWrite(document, path.toUpper(), reason);
    // The old bytes and a folder with nothing but the old file: the part already written must have
    // gone to a temporary, and that temporary must be gone.
    QCOMPARE(readBytes(path), QByteArray("old bytes"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("kept.txt")});
}

void TextFileTest::writeRefusesNodes_data()
{
    QTest::addColumn<Node>("node");
    QTest::addColumn<QString>("reason");
    QTest::newRow("character device") << Node::Device << QStringLiteral("It is a device, not a regular file.");
    QTest::newRow("FIFO") << Node::Fifo << QStringLiteral("It is a pipe, not a regular file.");
    QTest::newRow("socket") << Node::Socket << QStringLiteral("It is a socket, not a regular file.");
    QTest::newRow("symbolic link to a device")
        << Node::LinkToDevice << QStringLiteral("It is a device, not a regular file.");
}

void TextFileTest::writeRefusesNodes()
{
    QFETCH(Node, node);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString nodePath = dir.filePath(QStringLiteral("node"));
    const QByteArray nodeName = QFile::encodeName(nodePath);
    int listening = -1;
    // The descriptor starts at -1 and the guard closes it only if the socket row opened one, also
    // when a later check in that row fails.
    const auto closeSocket = qScopeGuard([&listening] {
        if (listening >= 0)
            ::close(listening);
    });
    switch (node) {
    case Node::Device:
    case Node::LinkToDevice:
        // The numbers of /dev/null: even a write that got through would go nowhere.
        QCOMPARE(::mknod(nodeName.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        break;
    case Node::Fifo:
        QCOMPARE(::mkfifo(nodeName.constData(), 0600), 0);
        break;
    // bind alone creates the node in the file system; nothing has to listen on it. The name must
    // be shorter than sun_path, so that a zero byte from the cleared structure still ends it.
    case Node::Socket: {
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listening >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(nodeName.size()) < sizeof address.sun_path);
        std::copy(nodeName.begin(), nodeName.end(), address.sun_path);
        QCOMPARE(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        break;
    }
    }
    QString path = nodePath;
    // The save is given the link, but the reason must name what it leads to: the kind of node has
    // to be judged after following the link.
    if (node == Node::LinkToDevice) {
        path = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(nodePath, path));
    }
    struct stat before {};
    QCOMPARE(::lstat(nodeName.constData(), &before), 0);
    const QStringList names = entries(dir.path());
    frmNotePad *document = documentWith("text");

    files::WriteDocument(document, path);

    verifyFailedWrite(document, QStringLiteral("Untitled:2"),
                      QStringLiteral("Can't save file: ") + path + QLatin1Char('\n') + reason);
    struct stat after {};
    QCOMPARE(::lstat(nodeName.constData(), &after), 0);
    // A save that renamed a temporary over the node would change its inode, even if the result had
    // the same type.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(entries(dir.path()), names);
    if (node == Node::LinkToDevice)
        QCOMPARE(QFileInfo(path).symLinkTarget(), nodePath);
}

void TextFileTest::writeLongName_data()
{
    // File names on common Linux file systems end at 255 bytes. A temporary named after the file
    // with seven or more characters added would already be too long at 249 (249 + 7 = 256), so the
    // temporary's name must not grow with the file's.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("exists");
    QTest::newRow("249 bytes, replacing a file") << 249 << true;
    QTest::newRow("255 bytes, replacing a file") << 255 << true;
    QTest::newRow("255 bytes, a new file") << 255 << false;
}

void TextFileTest::writeLongName()
{
    QFETCH(int, length);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    // The four characters of ".txt" count towards the length, and all characters are ASCII, so
    // characters and bytes agree.
    const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".txt");
    const QString path = dir.filePath(name);
    frmNotePad *document = nullptr;
    if (exists) {
        writeBytes(path, "old bytes");
        files::LoadDocument(path);
        document = editor->window(2);
        QVERIFY(document);
        document->Text1->setText("new text");
    } else {
        document = documentWith("new text");
    }

    files::WriteDocument(document, path);

    QVERIFY2(editor->platform.messages.isEmpty(), qPrintable(editor->platform.messages.value(0).text));
    QCOMPARE(readBytes(path), QByteArray("new text\r\n"));
    QCOMPARE(document->caption(), path.toUpper());
    QCOMPARE(workspace::stateOf(document).modified, qint16(0));
    QCOMPARE(entries(dir.path()), QStringList{name});
}

void TextFileTest::writeThroughSymlinkKeepsLinkAndMode_data()
{
    QTest::addColumn<bool>("relative");
    QTest::newRow("absolute link") << false;
    // Followed from the link's own folder, not from the current one.
    QTest::newRow("relative link, current folder elsewhere") << true;
}

void TextFileTest::writeThroughSymlinkKeepsLinkAndMode()
{
    QFETCH(bool, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real")) && QDir(dir.path()).mkpath(QStringLiteral("links")));
    const QString target = dir.filePath(QStringLiteral("real/target.txt"));
    const QString link = dir.filePath(QStringLiteral("links/link.txt"));
    writeBytes(target, "old");
    // Mode 0640 is what a new file would not get under a umask of 022, so finding it afterwards
    // shows that it was taken over from the old file.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(relative ? QStringLiteral("../real/target.txt") : target, link));
    frmNotePad *document = documentWith("through the link");
    QTemporaryDir elsewhere;
    const QString previous = QDir::currentPath();
    // From this folder, "../real/target.txt" would name a different place, so a link followed from
    // the current folder would miss the target. The guard is declared after the temporary folder
    // and goes back before that folder is deleted.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    files::WriteDocument(document, link);

    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(readBytes(target), QByteArray("through the link\r\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    // The document goes by the name the user gave, the link's, even though the bytes are in the
    // target.
    QCOMPARE(document->caption(), link.toUpper());
    QCOMPARE(document->filePath(), link);
}

void TextFileTest::writeKeepsOwner_data()
{
    QTest::addColumn<Saver>("saver");
    QTest::addColumn<bool>("fileOfRoot");
    QTest::addColumn<mode_t>("mode");
    // Root may give the temporary any owner; nobody cannot give it root's, so writes in place.
    QTest::newRow("root saves nobody's file") << Saver::Us << false << mode_t(0664);
    QTest::newRow("nobody saves root's file in a folder both may write") << Saver::Nobody << true << mode_t(0666);
}

void TextFileTest::writeKeepsOwner()
{
    if (!canActAsOthers())
        QSKIP("needs root and the user nobody");
    QFETCH(Saver, saver);
    QFETCH(bool, fileOfRoot);
    QFETCH(mode_t, mode);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shared"));
    const QString copies = copyFolderOfNobody(dir);
    QVERIFY(!copies.isEmpty());
    QVERIFY(QDir().mkdir(folder));
    // With mode 0777 nobody could create a temporary here, so only the file's owner, and not the
    // folder, is the reason to write in place.
    setOwnerAndMode(folder, 0, 0777);
    const QString path = folder + QStringLiteral("/owned.txt");
    writeBytes(path, "old bytes");
    setOwnerAndMode(path, fileOfRoot ? 0 : nobody()->pw_uid, mode);
    const struct stat before = lstatOf(path);

    QCOMPARE(saveAs(saver, path, "new bytes", copies), QString());

    QCOMPARE(readBytes(path), QByteArray("new bytes"));
    // Root's save may bring a new inode and must still keep owner, group and mode; nobody's save
    // must keep the inode too.
    verifyKept(path, before, saver == Saver::Nobody);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("owned.txt")});
    // An in-place save first copies the old contents into this folder; after a success that copy
    // must be gone.
    QCOMPARE(entries(copies), QStringList());
}

void TextFileTest::writeInPlaceWhereFolderRefuses_data()
{
    // The old text is 1004 bytes long. The limit of 4096 lets the new bytes run past that and then
    // cuts them off, while the old text still fits below it, so it can be put back. The three-byte
    // row makes sure that the rest of the old text is cut away.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<mode_t>("mode");
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<bool>("copiesWritable");
    QTest::addColumn<QString>("failure"); // %C for the folder of the private copies
    QTest::newRow("longer than the old text")
        << QByteArray(100000, 'n') << mode_t(0640) << rlim_t(0) << true << QString();
    QTest::newRow("shorter than the old text") << QByteArray("new") << mode_t(0640) << rlim_t(0) << true << QString();
    QTest::newRow("cut short by the file-size limit")
        << QByteArray(100000, 'n') << mode_t(0640) << rlim_t(4096) << true
        << QStringLiteral("File too large\nThe file's old contents were put back.");
    QTest::newRow("no room for the private copy")
        << QByteArray("new") << mode_t(0640) << rlim_t(0) << false
        << QStringLiteral("Permission denied\nNo copy of the old contents could be made in %C, so nothing was "
                          "written.");
    QTest::newRow("a file nobody may not write either")
        << QByteArray("new") << mode_t(0440) << rlim_t(0) << true << QStringLiteral("Permission denied");
}

void TextFileTest::writeInPlaceWhereFolderRefuses()
{
    if (!canActAsOthers())
        QSKIP("needs root and the user nobody");
    QFETCH(QByteArray, bytes);
    QFETCH(mode_t, mode);
    QFETCH(rlim_t, limit);
    QFETCH(bool, copiesWritable);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const QString copies = copyFolderOfNobody(dir);
    QVERIFY(!copies.isEmpty());
    // Given back to root with mode 0755, the folder can be entered by nobody but takes no new
    // files from them. Without a copy to restore from, the save must not touch the file at all.
    if (!copiesWritable)
        setOwnerAndMode(copies, 0, 0755);
    // The folder's name is known only while the test runs, so the table holds %C in its place.
    failure.replace(QLatin1String("%C"), copies);
    const QString path = dir.filePath(QStringLiteral("theirs.txt"));
    const QByteArray old = QByteArray(1000, 'o') + "\nend";
    writeBytes(path, old);
    setOwnerAndMode(path, nobody()->pw_uid, mode);
    const QStringList names = entries(dir.path());
    const struct stat before = lstatOf(path);

    QCOMPARE(saveAs(Saver::Nobody, path, bytes, copies, limit), failure);

    QCOMPARE(readBytes(path), failure.isEmpty() ? bytes : old);
    verifyKept(path, before, true);
    QCOMPARE(entries(dir.path()), names);
    // No private copy may remain, whether the save succeeded, failed and was undone, or never
    // began.
    QCOMPARE(entries(copies), QStringList());
}

void TextFileTest::writeThroughLinkInSharedFolder_data()
{
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("folderOfNobody");
    QTest::addColumn<bool>("linkOfNobody");
    QTest::addColumn<bool>("refused");
    // The saver is root in each row. A save through the link is refused only when the folder is
    // sticky and the link belongs neither to the saver nor to the folder's owner. Each further row
    // changes one of these conditions and must go through.
    QTest::newRow("another user's link in root's sticky folder") << true << false << true << true;
    QTest::newRow("the folder owner's link in their sticky folder") << true << true << true << false;
    QTest::newRow("the saver's own link in a sticky folder") << true << false << false << false;
    QTest::newRow("another user's link in a folder without the sticky bit") << false << false << true << false;
}

void TextFileTest::writeThroughLinkInSharedFolder()
{
    if (!canActAsOthers())
        QSKIP("needs root and the user nobody");
    QFETCH(bool, sticky);
    QFETCH(bool, folderOfNobody);
    QFETCH(bool, linkOfNobody);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(QDir().mkdir(home));
    setOwnerAndMode(shared, folderOfNobody ? nobody()->pw_uid : 0, sticky ? 01777 : 0777);
    const QString target = home + QStringLiteral("/authorized_keys");
    const QString link = shared + QStringLiteral("/notes.txt");
    QVERIFY(QFile::link(target, link));
    // The mode given is of no effect, since setOwnerAndMode leaves the mode of links alone.
    setOwnerAndMode(link, linkOfNobody ? nobody()->pw_uid : 0, 0);
    frmNotePad *document = documentWith("ssh-ed25519 AAAA");

    files::WriteDocument(document, link);

    if (refused) {
        verifyFailedWrite(document, QStringLiteral("Untitled:2"),
                          QStringLiteral("Can't save file: ") + link
                              + QStringLiteral("\nIt leads through a link that another user made in a shared "
                                               "folder; nothing was written."));
        // The target did not exist before, so its mere presence would show that the save had gone
        // through the link.
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QVERIFY(editor->platform.messages.isEmpty());
        QCOMPARE(readBytes(target), QByteArray("ssh-ed25519 AAAA\r\n"));
    }
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
}

void TextFileTest::writeRefusesFileReplacedByLink_data()
{
    QTest::addColumn<Opened>("opened");
    QTest::addColumn<bool>("victimExists");
    QTest::addColumn<bool>("replacedBehindLink"); // another program saved the link's file meanwhile
    QTest::newRow("replaced by a link to another file") << Opened::File << true << false;
    QTest::newRow("replaced by a link to a missing file") << Opened::File << false << false;
    QTest::newRow("a link replaced by a link to another file") << Opened::LinkToOther << true << false;
    QTest::newRow("opened through a link, which stays") << Opened::LinkToVictim << true << false;
    QTest::newRow("opened through a link whose file another program replaced")
        << Opened::LinkToVictim << true << true;
}

void TextFileTest::writeRefusesFileReplacedByLink()
{
    QFETCH(Opened, opened);
    QFETCH(bool, victimExists);
    QFETCH(bool, replacedBehindLink);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opened.txt"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    if (victimExists)
        writeBytes(victim, "victim");
    switch (opened) {
    case Opened::File:
        writeBytes(path, "opened");
        break;
    case Opened::LinkToVictim:
        QVERIFY(QFile::link(victim, path));
        break;
    case Opened::LinkToOther:
        writeBytes(other, "other");
        QVERIFY(QFile::link(other, path));
        break;
    }
    // The load is what fixes which file this document belongs to; the changes below happen after
    // it, behind the editor's back.
    files::LoadDocument(path);
    frmNotePad *document = editor->window(2);
    QVERIFY(document);
    document->Text1->setText("edited");

    // Here the path was a link from the start and still is, so saves must follow it, even when the
    // file behind it is no longer the one that was loaded.
    if (opened == Opened::LinkToVictim) {
        if (replacedBehindLink) {
            // As another editor saves: a new file renamed over the old one.
            const QString theirs = dir.filePath(QStringLiteral("theirs.tmp"));
            writeBytes(theirs, "theirs");
            QCOMPARE(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(victim).constData()), 0);
        }
        // Each save puts a new file behind the link; the next save must know it as its own.
        QVERIFY(files::WriteDocument(document, path).ok());
        QVERIFY(files::WriteDocument(document, path).ok());
        QVERIFY(editor->platform.messages.isEmpty());
        QCOMPARE(readBytes(victim), QByteArray("edited\r\n"));
        QVERIFY(QFileInfo(path).isSymLink());
        return;
    }
    // The path itself changes: what was a file, or a link to another file, is now a link to the
    // victim. Following it would put the document into a file that the user never opened.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(victim, path));

    QVERIFY(!files::WriteDocument(document, path).ok());

    verifyFailedWrite(document, path.toUpper(),
                      QStringLiteral("Can't save file: ") + path
                          + QStringLiteral("\nIt has been replaced by a link since it was opened or saved; nothing "
                                           "was written."));
    // readBytes gives "<unreadable>" for a file that is not there, so the row with the missing
    // victim also checks that the save did not create it.
    QCOMPARE(readBytes(victim), victimExists ? QByteArray("victim") : QByteArray("<unreadable>"));
    QCOMPARE(QFileInfo(path).symLinkTarget(), victim);
    if (opened == Opened::LinkToOther)
        QCOMPARE(readBytes(other), QByteArray("other"));
}

void TextFileTest::temporaryStaysPrivateUntilWritten_data()
{
    // An empty optional means that there is no old file; the final mode then comes from the umask:
    // 0666 & ~022 = 0644.
    QTest::addColumn<std::optional<mode_t>>("oldMode");
    QTest::addColumn<mode_t>("finalMode");
    QTest::newRow("a private file") << std::optional<mode_t>(0600) << mode_t(0600);
    QTest::newRow("a file others may read") << std::optional<mode_t>(0644) << mode_t(0644);
    QTest::newRow("a new file, umask 022") << std::optional<mode_t>() << mode_t(0644);
}

void TextFileTest::temporaryStaysPrivateUntilWritten()
{
    QFETCH(std::optional<mode_t>, oldMode);
    QFETCH(mode_t, finalMode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("private.txt"));
    if (oldMode) {
        writeBytes(path, "old");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), *oldMode), 0);
    }
    const mode_t mask = ::umask(022);
    // Umask, flag and record are shared by the whole program, so the guard resets all three even
    // if a check fails.
    const auto restore = qScopeGuard([mask] {
        ::umask(mask);
        watchModeChanges = false;
        modeChanges.clear();
    });
    frmNotePad *document = documentWith("secret");

    watchModeChanges = true;
    files::WriteDocument(document, path);
    watchModeChanges = false;

    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(readBytes(path), QByteArray("secret\r\n"));
    QCOMPARE(lstatOf(path).st_mode & 07777, finalMode);
    // Up to the change to its final mode, the temporary was private and already held every byte.
    QCOMPARE(modeChanges.size(), 1);
    QCOMPARE(modeChanges.constFirst().mode, mode_t(0600));
    // "secret" and CR LF make 8 bytes. A smaller size would mean that the mode was opened up
    // before the text was complete.
    QCOMPARE(modeChanges.constFirst().size, off_t(8));
}

void TextFileTest::fileSizeLimitFailsTheSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    writeBytes(path, "old bytes");
    files::LoadDocument(path);
    frmNotePad *document = editor->window(2);
    document->Text1->setText(QByteArray(256 * 1024, 'x'));

    // The limit (and the signal it raises) in a child: the program as started, nothing ignored
    // by the test itself.
    const QByteArray told = inChild(Saver::Us, [&] {
        // Only the soft limit is lowered; the hard limit read by getrlimit is kept. By default,
        // passing the limit ends a process with SIGXFSZ, and inChild would then return its note
        // about a signal in place of the message. The expected text thus shows that the save
        // itself copes with the signal.
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        files::WriteDocument(document, path);
        QByteArray messages;
        // The messages are collected in the child, since the parent's editor never sees them. The
        // file is checked in the parent afterwards, because both share the file system.
        for (const ScriptedPlatform::Message &message : editor->platform.messages)
            messages += message.text.toUtf8() + '\n';
        return messages;
    });

    QCOMPARE(told, QByteArray("File too large\n"));
    QCOMPARE(readBytes(path), QByteArray("old bytes"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("kept.txt")});
}

void TextFileTest::writeClearsStaleTemporaries_data()
{
    // A leftover is removed only if its name is ".zelvet-" and exactly eight letters or digits, it
    // is a regular file, it belongs to the saver and no one holds a lock on it. The rows for the
    // held file, folder, link, other owner and pipe use well-formed names, so the name cannot be
    // what spares them.
    QTest::addColumn<Stale>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours, left by a crash") << Stale::File << QStringLiteral(".zelvet-AbCd1234") << true;
    QTest::newRow("held by a save still running") << Stale::Held << QStringLiteral(".zelvet-Held5678") << false;
    QTest::newRow("seven letters") << Stale::ShortName << QStringLiteral(".zelvet-AbCd123") << false;
    QTest::newRow("nine letters") << Stale::LongName << QStringLiteral(".zelvet-AbCd12345") << false;
    QTest::newRow("a letter we never use") << Stale::OtherLetter << QStringLiteral(".zelvet-AbCd_234") << false;
    QTest::newRow("a folder") << Stale::Folder << QStringLiteral(".zelvet-Folder12") << false;
    QTest::newRow("a link") << Stale::Link << QStringLiteral(".zelvet-LinkTo12") << false;
    QTest::newRow("another user's") << Stale::OtherOwner << QStringLiteral(".zelvet-Nobody12") << false;
    QTest::newRow("a pipe") << Stale::Fifo << QStringLiteral(".zelvet-Fifo1234") << false;
    QTest::newRow("a private copy of an in-place save")
        << Stale::PrivateCopy << QStringLiteral(".zelvet-copy-AbCd1234") << false;
}

void TextFileTest::writeClearsStaleTemporaries()
{
    QFETCH(Stale, kind);
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath(QStringLiteral("document.txt"));
    const QString stale = dir.filePath(name);
    int held = -1;
    const auto release = qScopeGuard([&held] {
        if (held >= 0)
            ::close(held);
    });
    switch (kind) {
    case Stale::Folder:
        QVERIFY(QDir().mkdir(stale));
        break;
    case Stale::Link:
        // The link's target has a name that would itself be removed in a cleaned folder. Both must
        // stay: the link, and the file it leads to in the other folder.
        writeBytes(elsewhere.filePath(QStringLiteral(".zelvet-AbCd1234")), "left");
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral(".zelvet-AbCd1234")), stale));
        break;
    case Stale::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(stale).constData(), 0600), 0);
        break;
    default:
        writeBytes(stale, "half a save");
        break;
    }
    if (kind == Stale::OtherOwner) {
        if (!canActAsOthers())
            QSKIP("needs root and the user nobody");
        setOwnerAndMode(stale, nobody()->pw_uid, 0600);
    }
    if (kind == Stale::Held) {
        // A flock belongs to the open file and not to the process, so a clean-up in this same
        // process that opens the file again finds it locked, just as one in another process would.
        held = ::open(QFile::encodeName(stale).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    frmNotePad *document = documentWith("saved");

    files::WriteDocument(document, path);

    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(readBytes(path), QByteArray("saved\r\n"));
    // An inode of 0 from lstatOf means that the name is gone; the comparison fails both when a
    // leftover stays and when something to be spared is removed.
    QCOMPARE(lstatOf(stale).st_ino == 0, removed);
    if (kind == Stale::Link)
        QCOMPARE(readBytes(stale), QByteArray("left"));
}

void TextFileTest::cleanUpSparesATemporaryAboutToBeRenamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.txt"));
    writeBytes(path, "old");
    frmNotePad *document = documentWith("new");

    // As when another copy saves into the same folder at that moment.
    cleanUpBeforeNextRename = true;
    const Outcome<Done> result = files::WriteDocument(document, path);
    // Cleared here too, in case the save ended without reaching a rename.
    cleanUpBeforeNextRename = false;

    QVERIFY(result.ok());
    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("document.txt")});
}

void TextFileTest::writeWhereNoLocksAreTaken_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("no lock daemon for a network share") << ENOLCK;
    QTest::newRow("locks not supported") << EOPNOTSUPP;
}

void TextFileTest::writeWhereNoLocksAreTaken()
{
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.txt"));
    const QString stale = dir.filePath(QStringLiteral(".zelvet-AbCd1234"));
    writeBytes(path, "old");
    // Where locks work, a file of this name is removed by the save, as the first row of
    // writeClearsStaleTemporaries shows. Here the failed lock must spare it without making the
    // save itself fail.
    writeBytes(stale, "half a save");
    frmNotePad *document = documentWith("new");

    failFlock = error;
    const auto restore = qScopeGuard([] { failFlock = 0; });
    const Outcome<Done> result = files::WriteDocument(document, path);
    failFlock = 0;

    QVERIFY(result.ok());
    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    // Without a lock, no temporary can be told from a running save's: all stay.
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral(".zelvet-AbCd1234"), QStringLiteral("document.txt")}));
}

void TextFileTest::startUpClearsStaleTemporariesOfTheStore()
{
    // init has already started an editor, and the clean-up under test happens at the start. The
    // fixture is therefore rebuilt with its start put off, so that the leftovers can be placed in
    // its configuration folder first.
    editor.reset();
    editor.emplace(EditorFixture::Start::Later);
    const QDir config(editor->configHome.path());
    writeBytes(config.filePath(QStringLiteral(".zelvet-Killed12")), "[Recent Files]\n");
    writeBytes(config.filePath(QStringLiteral(".zelvet-Running1")), "[Recent Files]\n");
    // Private copies hold the old contents of a document, so the start must leave them, just as a
    // save does.
    writeBytes(config.filePath(QStringLiteral(".zelvet-copy-Killed12")), "old bytes of a document");
    const int held = ::open(QFile::encodeName(config.filePath(QStringLiteral(".zelvet-Running1"))).constData(),
                            O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    // The lock has to be held before the start and until the checks are over; without it, this
    // file would look the same as the one left by a killed program.
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    editor->start();

    // Only the unlocked temporary is gone, and the start has added no other file to the folder.
    QCOMPARE(entries(config.path()),
             (QStringList{QStringLiteral(".zelvet-Running1"), QStringLiteral(".zelvet-copy-Killed12")}));
}

QTEST_MAIN(TextFileTest)
#include "tst_textfile.moc"
