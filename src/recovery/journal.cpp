// SPDX-License-Identifier: GPL-3.0-or-later
// The journals of changed documents, the writer thread that keeps them on the disk, and the
// recovery of their documents at start-up.
#include "recovery/recovery.h"

#include "platform/platform.h"
#include "recovery/journalformat.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

void tellJournalFailure();
struct Journal;
void sendText(const std::shared_ptr<Journal> &journal);

// A journal on its way to the disk: what the editor asked for, and what the writer made of it.
struct Snapshot
{
    JournalHeader header;
    QByteArray text;
    std::string suffix; // what follows the text in the file: a save's CR LF
    // The text is still the file's bytes, read from the file itself on the writer's side: a
    // large document's first key makes no copy. Empty when `text` holds it.
    std::string file;
};

struct Journal
{
    // Shared with the writer, under its mutex.
    std::optional<Snapshot> snapshot;
    std::string pending; // records after the snapshot, not yet written
    bool remove = false;
    std::string syncFirst; // a saved file's folder, synced before the journal goes
    bool queued = false;
    bool failed = false;
    bool wantsText = false; // its file was not what it had been: a copy of the text is needed
    bool onDisk = false;
    QByteArray hash; // of the file, once the writer has worked it out
    std::string name;
    // An older journal of the same text, removed once this one is on the disk.
    std::string retired;
    int retiredFd = -1;

    // The writer's own.
    int fd = -1;
};

class Writer
{
public:
    ~Writer()
    {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        if (folderFd >= 0)
            ::close(folderFd);
    }

    void enqueue(const std::shared_ptr<Journal> &journal)
    {
        if (!journal->queued) {
            journal->queued = true;
            queue.push_back(journal);
        }
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
        wake.notify_one();
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::shared_ptr<Journal>> queue;
    bool busy = false; // between taking work and the queue running empty
    bool hurry = false; // someone waits for the queue: no gathering
    bool stop = false;
    std::string folder; // set by the editor before it queues anything
    std::string failure; // the latest failure, for the editor's one message
    int folderFd = -1;

private:
    void run();
    void process(const std::shared_ptr<Journal> &journal);
    bool ensureFolder();
    bool writeSnapshot(Journal &journal, Snapshot &snapshot, std::string_view fileText, const std::string &pending);
    void removeFiles(Journal &journal, const std::string &syncFirst);
    void retire(Journal &journal, std::string_view replaced = {});
    void fail(Journal &journal, int error);
    void askForText(const std::shared_ptr<Journal> &journal);

    std::thread thread;
};

// Well inside the second a change may take to reach the disk.
constexpr std::chrono::milliseconds kGather(100);

Writer &writer()
{
    static Writer state;
    return state;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        data += done;
        size -= size_t(done);
    }
    return true;
}

void syncFolder(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A loaded or saved file's bytes, as long as it is still the file the document came from. Read,
// not mapped: a file cut short by another program while mapped would end this one.
class FileText
{
public:
    static std::optional<FileText> read(const std::string &path, const FileIdentity &expected, const std::string &suffix)
    {
        FileText file;
        file.m_expected = expected;
        file.m_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file.m_fd < 0 || !file.unchanged() || size_t(expected.size) < suffix.size())
            return std::nullopt;
        file.m_bytes.resize(size_t(expected.size));
        size_t done = 0;
        while (done < file.m_bytes.size()) {
            const ssize_t got = ::pread(file.m_fd, file.m_bytes.data() + done, file.m_bytes.size() - done, off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            done += size_t(got);
        }
        if (!file.whole().ends_with(suffix))
            return std::nullopt;
        file.m_textSize = file.m_bytes.size() - suffix.size();
        return file;
    }

    FileText(FileText &&other) noexcept { swap(other); }
    FileText &operator=(FileText &&other) noexcept
    {
        swap(other);
        return *this;
    }
    ~FileText()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    std::string_view whole() const { return m_bytes; }
    std::string_view text() const { return whole().substr(0, m_textSize); }

    // Still the same size and time: nobody wrote it while it was read.
    bool unchanged() const
    {
        struct stat info {};
        return ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == m_expected.size
            && qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec == m_expected.modifiedNs;
    }

private:
    FileText() = default;
    void swap(FileText &other)
    {
        std::swap(m_fd, other.m_fd);
        std::swap(m_bytes, other.m_bytes);
        std::swap(m_textSize, other.m_textSize);
        std::swap(m_expected, other.m_expected);
    }

    int m_fd = -1;
    std::string m_bytes;
    size_t m_textSize = 0;
    FileIdentity m_expected;
};

void Writer::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stop || !queue.empty(); });
        if (queue.empty())
            break;
        // Keys come in runs: gathered for a moment, a run of them costs one write and one sync.
        if (!busy)
            wake.wait_for(lock, kGather, [this] { return stop || hurry; });
        const std::shared_ptr<Journal> journal = queue.front();
        queue.pop_front();
        busy = true;
        lock.unlock();
        process(journal);
        lock.lock();
        busy = !queue.empty();
        if (!busy) {
            hurry = false;
            idle.notify_all();
        }
    }
}

void Writer::process(const std::shared_ptr<Journal> &shared)
{
    Journal &journal = *shared;
    std::unique_lock lock(mutex);
    std::optional<Snapshot> snapshot = std::move(journal.snapshot);
    journal.snapshot.reset();
    std::string pending;
    pending.swap(journal.pending);
    const bool remove = journal.remove;
    const bool failed = journal.failed;
    const std::string syncFirst = journal.syncFirst;
    journal.queued = false;
    lock.unlock();

    if (remove) {
        removeFiles(journal, syncFirst);
        return;
    }
    if (!ensureFolder()) {
        fail(journal, errno);
        return;
    }
    if (snapshot) {
        std::optional<FileText> fileText;
        if (!snapshot->file.empty()) {
            fileText = FileText::read(snapshot->file, *snapshot->header.loadedFrom, snapshot->suffix);
            // Written to while it was read: what was read may be neither the old bytes nor the new.
            if (!fileText || !fileText->unchanged()) {
                askForText(shared);
                return;
            }
            snapshot->header.loadedFrom->hash = fileHash(fileText->whole());
            const std::lock_guard lock(mutex);
            journal.hash = snapshot->header.loadedFrom->hash;
        }
        if (!writeSnapshot(journal, *snapshot, fileText ? fileText->text() : std::string_view(), pending))
            fail(journal, errno);
        return;
    }
    // After a failure the file on the disk may lack records: only a whole new snapshot mends it.
    if (pending.empty() || journal.fd < 0 || failed)
        return;
    if (!writeAll(journal.fd, pending.data(), pending.size()) || ::fdatasync(journal.fd) != 0)
        fail(journal, errno);
}

bool Writer::ensureFolder()
{
    if (folderFd >= 0)
        return true;
    std::string path;
    {
        const std::lock_guard lock(mutex);
        path = folder;
    }
    // The parents are the user's; only the last folder is ours and must not be a link.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        errno = ELOOP;
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::fchmod(fd, 0700);
    folderFd = fd;
    return true;
}

bool Writer::writeSnapshot(Journal &journal, Snapshot &snapshot, std::string_view fileText, const std::string &pending)
{
    const SnapshotParts parts = encodeSnapshot(
        snapshot.header, snapshot.file.empty() ? std::string_view(snapshot.text.constData(), size_t(snapshot.text.size()))
                                               : fileText);
    // Made under a name recovery passes over, locked, complete and synced before it takes the
    // journal's name: a journal name always holds a whole snapshot that its copy holds locked.
    const std::string temporary = "." + journal.name + ".new";
    ::unlinkat(folderFd, temporary.c_str(), 0);
    const int fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && writeAll(fd, parts.head.constData(), size_t(parts.head.size()))
        && writeAll(fd, parts.text.data(), parts.text.size())
        && writeAll(fd, parts.tail.constData(), size_t(parts.tail.size()))
        && writeAll(fd, pending.data(), pending.size()) && ::fsync(fd) == 0
        && ::renameat(folderFd, temporary.c_str(), folderFd, journal.name.c_str()) == 0 && ::fsync(folderFd) == 0;
    if (!written) {
        const int error = errno;
        ::unlinkat(folderFd, temporary.c_str(), 0);
        ::close(fd);
        errno = error;
        return false;
    }
    if (journal.fd >= 0)
        ::close(journal.fd);
    journal.fd = fd;
    {
        const std::lock_guard lock(mutex);
        journal.onDisk = true;
    }
    // The old journal may have had this name (a copy with the dead one's process number).
    retire(journal, journal.name);
    return true;
}

// `replaced`: a name a rename has just put the new journal under.
void Writer::retire(Journal &journal, std::string_view replaced)
{
    std::string name;
    int fd = -1;
    {
        const std::lock_guard lock(mutex);
        name.swap(journal.retired);
        std::swap(fd, journal.retiredFd);
    }
    if (fd < 0)
        return;
    if (folderFd >= 0 && name != replaced) {
        ::unlinkat(folderFd, name.c_str(), 0);
        ::fsync(folderFd);
    }
    ::close(fd);
}

void Writer::removeFiles(Journal &journal, const std::string &syncFirst)
{
    if (!syncFirst.empty())
        syncFolder(syncFirst);
    // Also a journal that never reached the disk may stand for an older one, recovered.
    const bool folder = ensureFolder();
    if (journal.fd >= 0) {
        if (folder) {
            ::unlinkat(folderFd, journal.name.c_str(), 0);
            ::fsync(folderFd);
        }
        ::close(journal.fd);
        journal.fd = -1;
    }
    retire(journal);
    const std::lock_guard lock(mutex);
    journal.onDisk = false;
}

void Writer::askForText(const std::shared_ptr<Journal> &journal)
{
    {
        const std::lock_guard lock(mutex);
        journal->wantsText = true;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(application, [weak = std::weak_ptr<Journal>(journal)] { sendText(weak.lock()); },
                              Qt::QueuedConnection);
}

void Writer::fail(Journal &journal, int error)
{
    {
        const std::lock_guard lock(mutex);
        journal.failed = true;
        failure = std::strerror(error);
    }
    // The folder is looked up again on the next try: it may have been mended meanwhile.
    if (folderFd >= 0 && (error == ENOENT || error == ENOTDIR || error == ELOOP)) {
        ::close(folderFd);
        folderFd = -1;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(application, [] { tellJournalFailure(); }, Qt::QueuedConnection);
}

// What the editor keeps for each document window.
struct Watched
{
    std::shared_ptr<Journal> journal;
    std::optional<FileIdentity> identity;
    bool identityIsText = false; // the text is still the file's bytes
    std::string suffix;
    qint64 madeNs = 0;
    qint64 logBytes = 0;
    qint64 snapshotBytes = 0;
    std::chrono::steady_clock::time_point retryAfter;
    // The widget tells of an insertion before it is made, without its bytes: they are read
    // once they are in, at the next change or when the event loop comes back.
    struct PendingInsert
    {
        long at = 0;
        long length = 0;
        long textBefore = 0;
    };
    std::optional<PendingInsert> insert;
    bool takeQueued = false;
};

struct Module
{
    std::unordered_map<frmNotePad *, Watched> windows;
    int sequence = 0;
    bool failureTold = false;
};

Module &module()
{
    static Module state;
    return state;
}

// Edits kept in the log before the document is written out whole again: the log may grow to
// twice the text, and never needs rewriting for less than this.
constexpr qint64 kLeastCompaction = qint64(16) << 20;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.size = info.st_size;
    identity.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

// An older journal file that a new one takes over from, held locked until then.
struct Retired
{
    std::string name;
    int fd = -1;
};

// A new snapshot of the window's text as it is now; edits queued for the old one are in it.
// The text read on either side of the widget's gap, which stays where the typing is: making it
// one piece first would move half of a large document there and back again.
QByteArray textOf(TextArea &area)
{
    const long length = area.byteLength();
    const long gap = area.gapPosition();
    QByteArray text(qsizetype(length), Qt::Uninitialized);
    for (const auto &[from, count] : {std::pair{0L, gap}, std::pair{gap, length - gap}}) {
        if (count == 0)
            continue;
        const std::string_view part = area.bytesAt(from, count);
        std::memcpy(text.data() + from, part.data(), part.size());
    }
    return text;
}

// `text`, when given, is the window's text as it is, already copied.
void writeWhole(frmNotePad *window, Watched &watched, const Retired &retired = {},
                std::optional<QByteArray> text = std::nullopt)
{
    Writer &w = writer();
    TextArea *area = window->Text1;
    Snapshot snapshot;
    snapshot.header.encoding = area->encoding();
    snapshot.header.madeNs = watched.madeNs;
    snapshot.header.path = window->filePath();
    snapshot.header.caption = window->caption();
    snapshot.header.loadedFrom = watched.identity;
    if (watched.identityIsText && watched.identity && !window->filePath().isEmpty())
        snapshot.file = QFile::encodeName(window->filePath()).toStdString();
    else
        snapshot.text = text ? std::move(*text) : textOf(*area);
    snapshot.suffix = watched.suffix;
    watched.identityIsText = false;
    watched.logBytes = 0;
    watched.snapshotBytes = qint64(area->byteLength());

    const std::lock_guard lock(w.mutex);
    if (w.folder.empty())
        w.folder = QFile::encodeName(journalFolder()).toStdString();
    if (!watched.journal) {
        watched.journal = std::make_shared<Journal>();
        watched.journal->name = QStringLiteral("%1-%2-%3.journal")
                                    .arg(watched.madeNs, 16, 16, QLatin1Char('0'))
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(++module().sequence)
                                    .toStdString();
    }
    Journal &journal = *watched.journal;
    if (!journal.hash.isEmpty() && snapshot.header.loadedFrom)
        snapshot.header.loadedFrom->hash = journal.hash;
    journal.failed = false;
    journal.wantsText = false;
    journal.pending.clear();
    journal.snapshot = std::move(snapshot);
    if (retired.fd >= 0) {
        journal.retired = retired.name;
        journal.retiredFd = retired.fd;
    }
    w.enqueue(watched.journal);
}

void appendRecord(Watched &watched, const std::function<void(std::string &)> &append)
{
    Writer &w = writer();
    const std::lock_guard lock(w.mutex);
    std::string &pending = watched.journal->pending;
    const size_t before = pending.size();
    append(pending);
    watched.logBytes += qint64(pending.size() - before);
    w.enqueue(watched.journal);
}

void takeInsert(frmNotePad *window, Watched &watched)
{
    if (!watched.insert)
        return;
    const Watched::PendingInsert insert = *watched.insert;
    watched.insert.reset();
    if (!watched.journal)
        return;
    TextArea *area = window->Text1;
    if (area->byteLength() != insert.textBefore + insert.length) {
        // Not the insertion that was announced: the text as it is now is the record.
        writeWhole(window, watched);
        return;
    }
    const std::string_view bytes = area->bytesAt(insert.at, insert.length);
    appendRecord(watched, [&](std::string &pending) {
        appendInsert(pending, insert.at, bytes);
    });
}

void followChange(frmNotePad *window, int position, int type, int length)
{
    constexpr int kChanges = QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
    if (!(type & kChanges) || length <= 0)
        return;
    const auto found = module().windows.find(window);
    if (found == module().windows.end())
        return;
    Watched &watched = found->second;
    takeInsert(window, watched);
    bool failed = false;
    bool wantsText = false;
    if (watched.journal) {
        const std::lock_guard lock(writer().mutex);
        failed = watched.journal->failed;
        wantsText = watched.journal->wantsText;
    }
    if (failed && std::chrono::steady_clock::now() < watched.retryAfter)
        return;
    if (!watched.journal || failed || wantsText || watched.logBytes > std::max(kLeastCompaction, 2 * watched.snapshotBytes)) {
        if (!watched.journal)
            watched.madeNs = watched.madeNs ? watched.madeNs : nowNs();
        // A failed journal is tried again whole, at most once a second while typing goes on.
        watched.retryAfter = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        writeWhole(window, watched);
    }
    if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE) {
        appendRecord(watched, [&](std::string &pending) { appendDelete(pending, position, length); });
        return;
    }
    watched.insert = Watched::PendingInsert{position, length, window->Text1->byteLength()};
    if (!watched.takeQueued) {
        watched.takeQueued = true;
        QMetaObject::invokeMethod(
            window,
            [window] {
                const auto again = module().windows.find(window);
                if (again == module().windows.end())
                    return;
                again->second.takeQueued = false;
                takeInsert(window, again->second);
            },
            Qt::QueuedConnection);
    }
}

// The window's journal goes from the disk; its next change starts another.
void dropJournal(Watched &watched, const std::string &syncFirst = {})
{
    if (!watched.journal)
        return;
    Writer &w = writer();
    const std::lock_guard lock(w.mutex);
    Journal &journal = *watched.journal;
    journal.snapshot.reset();
    journal.pending.clear();
    journal.remove = true;
    journal.syncFirst = syncFirst;
    w.enqueue(watched.journal);
    watched.journal.reset();
    watched.madeNs = 0;
}

bool wantsText(const Watched &watched)
{
    if (!watched.journal)
        return false;
    const std::lock_guard lock(writer().mutex);
    return watched.journal->wantsText;
}

void sendText(const std::shared_ptr<Journal> &journal)
{
    if (!journal)
        return;
    for (auto &[window, watched] : module().windows) {
        // Sent already by a flush, or by a change since.
        if (watched.journal != journal || !wantsText(watched))
            continue;
        takeInsert(window, watched);
        writeWhole(window, watched);
        return;
    }
}

void tellJournalFailure()
{
    Module &m = module();
    if (m.failureTold)
        return;
    m.failureTold = true;
    std::string reason;
    {
        const std::lock_guard lock(writer().mutex);
        reason = writer().failure;
    }
    platform::MessageBox(QStringLiteral("Unsaved text is not protected against a crash: its recovery journal could "
                                        "not be written to %1: %2")
                             .arg(journalFolder(), QString::fromLocal8Bit(reason.c_str())),
                         platform::kExclamation, platform::appTitle());
}

} // namespace

QString journalFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/zelvet-text"));
}

void WatchDocument(frmNotePad *window)
{
    module().windows.emplace(window, Watched{});
    QObject::connect(window->Text1, &QsciScintillaBase::SCN_MODIFIED, window,
                     [window](int position, int type, const char *, int length) {
                         followChange(window, position, type, length);
                     });
    QObject::connect(window, &frmNotePad::documentClosed, window, [window] {
        const auto found = module().windows.find(window);
        if (found != module().windows.end())
            dropJournal(found->second);
    });
    // A window destroyed without closing (the program ending on a signal) keeps its journal.
    QObject::connect(window, &QObject::destroyed, [window] { module().windows.erase(window); });
}

void DocumentLoaded(frmNotePad *window)
{
    const auto found = module().windows.find(window);
    if (found == module().windows.end())
        return;
    Watched &watched = found->second;
    watched.identity = identityOf(window->filePath());
    // Looked at after the read: a file that grew or shrank meanwhile (a log being written) is not
    // the text, and counts as changed since the load.
    const qint64 loaded = window->Text1->fileSize();
    watched.identityIsText = watched.identity && watched.identity->size == loaded;
    if (watched.identity)
        watched.identity->size = loaded;
    watched.suffix.clear();
}

void DocumentSaved(frmNotePad *window, std::string_view suffix)
{
    const auto found = module().windows.find(window);
    if (found == module().windows.end())
        return;
    Watched &watched = found->second;
    const QString path = window->filePath();
    dropJournal(watched, QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    watched.identity = identityOf(path);
    watched.identityIsText = watched.identity.has_value();
    watched.suffix = suffix;
}

bool FlushJournals(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Writer &w = writer();
    for (;;) {
        for (auto &[window, watched] : module().windows) {
            takeInsert(window, watched);
            if (wantsText(watched))
                writeWhole(window, watched);
        }
        std::unique_lock lock(w.mutex);
        if (!w.queue.empty()) {
            w.hurry = true;
            w.wake.notify_all();
        }
        if (!w.idle.wait_until(lock, deadline, [&w] { return w.queue.empty() && !w.busy; }))
            return false;
        // A first snapshot that found its file changed asks for the text, which the event loop
        // would send later: whoever flushes may not let it run again.
        lock.unlock();
        if (std::none_of(module().windows.begin(), module().windows.end(),
                         [](const auto &entry) { return wantsText(entry.second); }))
            return true;
    }
}

QString journalPath(const frmNotePad *window)
{
    const auto found = module().windows.find(const_cast<frmNotePad *>(window));
    if (found == module().windows.end() || !found->second.journal)
        return QString();
    const std::lock_guard lock(writer().mutex);
    const Journal &journal = *found->second.journal;
    if (!journal.onDisk)
        return QString();
    return journalFolder() + QLatin1Char('/') + QString::fromStdString(journal.name);
}

void ResetForTest()
{
    FlushJournals(5000);
    Writer &w = writer();
    {
        const std::lock_guard lock(w.mutex);
        if (w.folderFd >= 0)
            ::close(w.folderFd);
        w.folderFd = -1;
        w.folder.clear();
        w.failure.clear();
    }
    Module &m = module();
    for (auto &[window, watched] : m.windows) {
        if (watched.journal) {
            const std::lock_guard lock(w.mutex);
            if (watched.journal->fd >= 0)
                ::close(watched.journal->fd);
            watched.journal->fd = -1;
        }
    }
    m.windows.clear();
    m.failureTold = false;
}

// Start-up recovery lives beside the writer: a recovered document hands its old journal over.
namespace {

struct Found
{
    std::string name;
    int fd = -1;
    ReadJournal journal;
};

bool isJournalName(const std::string &name)
{
    return !name.starts_with('.') && name.ends_with(".journal");
}

std::optional<QByteArray> readWhole(int fd, qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(size - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += got;
    }
    return bytes;
}

bool fileChanged(const FileIdentity &loaded, const QString &path)
{
    const std::optional<FileIdentity> now = identityOf(path);
    if (!now || now->size != loaded.size)
        return true;
    if (now->modifiedNs == loaded.modifiedNs)
        return false;
    if (loaded.hash.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
    return fileHash({bytes.constData(), size_t(bytes.size())}) != loaded.hash;
}

QString moveAside(int folderFd, const std::string &name)
{
    ::mkdirat(folderFd, "damaged", 0700);
    const int damaged = ::openat(folderFd, "damaged", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (damaged < 0)
        return QString();
    std::string target = name;
    for (int k = 2; ::faccessat(damaged, target.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0; ++k)
        target = name + "." + std::to_string(k);
    const bool moved = ::renameat(folderFd, name.c_str(), damaged, target.c_str()) == 0;
    ::fsync(damaged);
    ::close(damaged);
    return moved ? journalFolder() + QStringLiteral("/damaged/") + QFile::decodeName(target.c_str()) : QString();
}

} // namespace

Recovery RecoverDocuments()
{
    Recovery result;
    const int folderFd =
        ::open(QFile::encodeName(journalFolder()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return result;
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });

    std::vector<std::string> names;
    std::vector<std::string> leftovers;
    const int listed = ::dup(folderFd);
    DIR *listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing && listed >= 0)
        ::close(listed);
    if (listing) {
        while (const dirent *entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (isJournalName(name))
                names.push_back(name);
            else if (name.starts_with('.') && name.ends_with(".journal.new"))
                leftovers.push_back(name);
        }
        ::closedir(listing);
    }
    // A half-made journal of a copy that died before it took its name.
    for (const std::string &name : leftovers) {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, name.c_str(), 0);
        if (fd >= 0)
            ::close(fd);
    }

    std::vector<Found> found;
    std::vector<std::string> unreadable;
    for (const std::string &name : names) {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP)
                unreadable.push_back(name);
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            unreadable.push_back(name);
            continue;
        }
        // Held by a copy that runs: its own.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        std::optional<ReadJournal> journal;
        // A journal this copy has no memory for is moved aside like a damaged one, kept whole:
        // left where it is, it would end every start the same way.
        try {
            if (info.st_size <= kLargestJournal) {
                if (const std::optional<QByteArray> bytes = readWhole(fd, info.st_size))
                    journal = readJournal({bytes->constData(), size_t(bytes->size())});
            }
        } catch (const std::bad_alloc &) {
            journal.reset();
        }
        if (!journal) {
            ::close(fd);
            unreadable.push_back(name);
            continue;
        }
        found.push_back({name, fd, std::move(*journal)});
    }
    for (const std::string &name : unreadable) {
        const QString moved = moveAside(folderFd, name);
        if (!moved.isEmpty())
            result.damaged.append(moved);
    }
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return std::tie(a.journal.header.madeNs, a.name) < std::tie(b.journal.header.madeNs, b.name);
    });

    for (Found &one : found) {
        const qint16 n = workspace::AcquireDocSlot();
        if (n == 0) {
            ::close(one.fd);
            continue;
        }
        const JournalHeader &header = one.journal.header;
        const QString caption =
            header.path.isEmpty() ? QStringLiteral("Untitled:") + QString::number(n) : header.caption;
        frmNotePad *window = workspace::frame()->createDocumentWindow(n, caption);
        window->setFilePath(header.path);
        window->Text1->setText(one.journal.text, header.encoding);
        if (window->Text1->ranOutOfMemory()) {
            // The journal stays as it is, untouched, for a start with more memory.
            window->closeApproved();
            ::close(one.fd);
            result.kept.append(journalFolder() + QLatin1Char('/') + QFile::decodeName(one.name.c_str()));
            continue;
        }
        workspace::docStates(n).modified = -1;
        window->showDocument();
        ++result.documents;
        if (!header.path.isEmpty() && header.loadedFrom && fileChanged(*header.loadedFrom, header.path))
            result.changedFiles.append(header.path);

        const auto watched = module().windows.find(window);
        if (watched == module().windows.end()) {
            ::close(one.fd);
            continue;
        }
        watched->second.identity = header.loadedFrom;
        watched->second.madeNs = header.madeNs;
        writeWhole(window, watched->second, Retired{one.name, one.fd}, std::move(one.journal.text));
    }
    return result;
}

void TellRecovery(const Recovery &recovery)
{
    if (recovery.documents == 0 && recovery.damaged.isEmpty() && recovery.kept.isEmpty())
        return;
    QString text = recovery.documents == 1
        ? QStringLiteral("1 document with unsaved changes was recovered.")
        : QStringLiteral("%1 documents with unsaved changes were recovered.").arg(recovery.documents);
    if (!recovery.changedFiles.isEmpty())
        text += QStringLiteral("\n\nThese files changed on disk since they were loaded; saving replaces them:\n")
            + recovery.changedFiles.join(QLatin1Char('\n'));
    if (!recovery.damaged.isEmpty())
        text += QStringLiteral("\n\nThese recovery journals could not be read and were moved aside:\n")
            + recovery.damaged.join(QLatin1Char('\n'));
    if (!recovery.kept.isEmpty())
        text += QStringLiteral("\n\nThere was not enough memory to recover these; their journals are kept for the "
                               "next start:\n")
            + recovery.kept.join(QLatin1Char('\n'));
    platform::MessageBox(text, platform::kOkOnly, platform::appTitle());
}

} // namespace recovery
