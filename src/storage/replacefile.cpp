// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/replacefile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

using workspace::FileIdentity;

namespace {

// Linux follows at most 40 links in one lookup; so do we.
constexpr int kMaxLinks = 40;
// A temporary is the prefix and eight letters: short, so that it fits beside a target whose own
// name is as long as names go. A private copy's longer prefix keeps it out of the clean-up.
constexpr std::string_view kTemporaryPrefix = ".zelvet-";
constexpr std::string_view kCopyPrefix = ".zelvet-copy-";
constexpr int kRandomLetters = 8;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Pieces of a private copy on their way to and from the disk.
constexpr size_t kCopyPiece = 1 << 20;

QString systemError(int error)
{
    return qt_error_string(error);
}

QString cannotSave(const QString &path, const QString &why)
{
    return QStringLiteral("Can't save file: ") + path + QLatin1Char('\n') + why;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

FileIdentity identityOf(const struct stat &info)
{
    return FileIdentity{info.st_dev, info.st_ino, {}};
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryPrefix.size() + kRandomLetters || !name.starts_with(kTemporaryPrefix))
        return false;
    name.remove_prefix(kTemporaryPrefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return kLetters.find(c) != std::string_view::npos; });
}

// Where a link leads, as written; nothing, with errno set, when it cannot be read whole.
std::optional<QByteArray> readLink(const QByteArray &link, const struct stat &info)
{
    // One byte more than the link reports, so that a link that grew meanwhile shows.
    QByteArray target(qsizetype(info.st_size > 0 ? info.st_size + 1 : PATH_MAX), Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length < 0)
        return std::nullopt;
    if (length == target.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    target.truncate(length);
    return target;
}

// Where the bytes go: the path with every symbolic link followed, as far as it exists.
struct Destination
{
    QByteArray path;
    std::optional<struct stat> existing;
    bool throughLink = false;
    // What the path itself names: the first link when it leads through one.
    std::optional<FileIdentity> entry;
};

// The kernel's rule for links in shared folders, which a lookup of our own would skip: in a sticky
// folder that anyone may write, only a link of the follower or of the folder's owner is followed.
// Empty when the link may be followed; else 0 for a link the rule refuses, or the errno of a
// folder that cannot be looked at.
std::optional<int> refusesLink(const QByteArray &link, const struct stat &info)
{
    struct stat folder {};
    if (::stat(folderOf(link).constData(), &folder) != 0)
        return errno;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & kShared) == kShared && info.st_uid != ::geteuid() && info.st_uid != folder.st_uid)
        return 0;
    return std::nullopt;
}

std::optional<Destination> resolve(const QString &shownPath, const QByteArray &path, QString *failure)
{
    Destination destination{path, std::nullopt, false, std::nullopt};
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(destination.path.constData(), &info) != 0) {
            if (errno == ENOENT && !destination.path.isEmpty())
                return destination;
            *failure = systemError(errno);
            return std::nullopt;
        }
        if (links == 0)
            destination.entry = identityOf(info);
        if (!S_ISLNK(info.st_mode)) {
            destination.existing = info;
            return destination;
        }
        if (links == kMaxLinks) {
            *failure = systemError(ELOOP);
            return std::nullopt;
        }
        if (const std::optional<int> refused = refusesLink(destination.path, info)) {
            *failure = *refused ? systemError(*refused)
                                : cannotSave(shownPath, QStringLiteral("It leads through a link that another user made "
                                                                       "in a shared folder; nothing was written."));
            return std::nullopt;
        }
        destination.throughLink = true;
        const std::optional<QByteArray> target = readLink(destination.path, info);
        if (!target) {
            *failure = systemError(errno);
            return std::nullopt;
        }
        if (links == 0)
            destination.entry->linkText = *target;
        destination.path = target->startsWith('/') ? *target : folderOf(destination.path) + '/' + *target;
    }
}

// Only a regular file is ever replaced: renaming over a device, pipe or socket would destroy it.
std::optional<QString> notAFile(const QString &path, mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return QStringLiteral("Filename refers to a directory");
    QLatin1String what("a device");
    if (S_ISFIFO(mode))
        what = QLatin1String("a pipe");
    else if (S_ISSOCK(mode))
        what = QLatin1String("a socket");
    return cannotSave(path, QStringLiteral("It is ") + what + QStringLiteral(", not a regular file."));
}

// The mode a new file gets from the umask. Read from /proc rather than by setting it twice, which
// would leave it 0 for a moment for the program's other threads.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return 0666 & ~mode_t(mask);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all the bytes at the offset; short writes are retried, so that a full disk ends in the
// write that reports why. The errno of the failure, or 0.
int writeAt(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        bytes.remove_prefix(size_t(n));
        offset += n;
    }
    return 0;
}

// Copies the first size bytes of one file over the start of another and cuts the other to that
// size; a file that ends early fails. The errno of the failure, or 0.
int copyFile(int from, int to, off_t size)
{
    QByteArray buffer(qsizetype(std::min<off_t>(size, kCopyPiece)), Qt::Uninitialized);
    for (off_t done = 0; done < size;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - done)), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        if (const int error = writeAt(to, std::string_view(buffer.constData(), size_t(n)), done))
            return error;
        done += n;
    }
    return ::ftruncate(to, size) == 0 ? 0 : errno;
}

// Flushes the file and checks that it holds exactly size bytes. The errno of the failure, or 0.
int syncAtSize(int fd, off_t size)
{
    struct stat info {};
    if (::fsync(fd) != 0 || ::fstat(fd, &info) != 0)
        return errno;
    return info.st_size == size ? 0 : EIO;
}

// A new private file (0600) with a random name in the given folder, locked while it lives so
// that no other copy's clean-up takes it, and removed again unless committed or kept.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray &folder, std::string_view prefix = kTemporaryPrefix)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = folder + '/' + QByteArray(prefix.data(), qsizetype(prefix.size()));
            for (int k = 0; k < kRandomLetters; ++k)
                name += kLetters[QRandomGenerator::global()->bounded(int(kLetters.size()))];
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
            if (m_fd < 0) {
                m_error = errno;
                if (m_error != EEXIST)
                    return;
                continue;
            }
            // A clean-up may have taken the name between the open and the lock: then try another.
            if (lockedUnderName(name)) {
                m_name = name;
                return;
            }
            ::close(std::exchange(m_fd, -1));
            m_error = EEXIST;
        }
    }
    ~TemporaryFile()
    {
        // Removed before the lock goes with the descriptor.
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // The errno of the last failed step.
    int error() const { return m_error; }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    QByteArray name() const { return m_name; }

    // Leaves the file where it is when the object goes.
    void keep() { m_name.clear(); }

    // Gives the file the owner and group of the file it stands for, where they differ. Root may;
    // another user only for a group of theirs.
    bool setOwner(const struct stat &of)
    {
        struct stat info {};
        if (!check(::fstat(m_fd, &info) == 0))
            return false;
        return (info.st_uid == of.st_uid && info.st_gid == of.st_gid) || check(::fchown(m_fd, of.st_uid, of.st_gid) == 0);
    }

    bool setMode(mode_t mode) { return check(::fchmod(m_fd, mode) == 0); }

    bool write(std::string_view bytes)
    {
        const int error = writeAt(m_fd, bytes, m_size);
        m_size += off_t(bytes.size());
        return error == 0 || fail(error);
    }

    // Flushes and checks the file, puts it in the target's place and closes it. Renamed while the
    // lock is held: another copy's clean-up would take an unlocked temporary for a stale one.
    bool commit(const QByteArray &target, FileIdentity *written)
    {
        struct stat info {};
        if (!syncedAtSize() || !check(::fstat(m_fd, &info) == 0)
            || !check(::rename(m_name.constData(), target.constData()) == 0))
            return false;
        m_name.clear();
        if (!check(::close(std::exchange(m_fd, -1)) == 0))
            return false;
        if (written)
            *written = identityOf(info);
        return true;
    }

    bool syncedAtSize()
    {
        const int error = syncAtSize(m_fd, m_size);
        return error == 0 || fail(error);
    }

private:
    bool lockedUnderName(const QByteArray &name)
    {
        // Where the file system takes no locks, no clean-up can take one either, so none removes
        // the file: it is safe unlocked.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno == ENOLCK || errno == EOPNOTSUPP)
                break;
            if (errno != EINTR)
                return false;
        }
        struct stat held {};
        struct stat named {};
        return ::fstat(m_fd, &held) == 0 && ::lstat(name.constData(), &named) == 0
            && identityOf(held) == identityOf(named);
    }

    // For a step whose call has just failed and set errno.
    bool check(bool ok) { return ok || fail(errno); }
    bool fail(int error)
    {
        m_error = error;
        return false;
    }

    int m_fd = -1;
    int m_error = 0;
    off_t m_size = 0;
    QByteArray m_name;
};

// The save for a file whose folder takes no temporary, or whose owner a new file could not get:
// the old bytes go to a private copy first, then the file is overwritten where it is. Not atomic:
// a crash part way leaves the copy, which nothing removes.
std::optional<QString> writeInPlace(const QString &path, const Destination &destination,
                                    std::span<const std::string_view> parts, FileIdentity *written)
{
    // No links and no blocking: the name was a regular file a moment ago and must still be one.
    const int fd = ::open(destination.path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemError(errno);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat old {};
    if (::fstat(fd, &old) != 0)
        return systemError(errno);
    if (std::optional<QString> refused = notAFile(path, old.st_mode))
        return refused;

    const QString copyFolder = privateCopyFolder();
    const auto noCopy = [&](int error) {
        return systemError(error) + QStringLiteral("\nNo copy of the old contents could be made in ") + copyFolder
            + QStringLiteral(", so nothing was written.");
    };
    std::error_code madeFolder;
    std::filesystem::create_directories(QFile::encodeName(copyFolder).toStdString(), madeFolder);
    if (madeFolder)
        return noCopy(madeFolder.value());
    TemporaryFile copy(QFile::encodeName(copyFolder), kCopyPrefix);
    if (!copy.isOpen())
        return noCopy(copy.error());
    if (int error = copyFile(fd, copy.fd(), old.st_size); error || (error = syncAtSize(copy.fd(), old.st_size)))
        return noCopy(error);

    int error = 0;
    off_t size = 0;
    for (const std::string_view part : parts) {
        if (!error)
            error = writeAt(fd, part, size);
        size += off_t(part.size());
    }
    if (!error)
        error = ::ftruncate(fd, size) == 0 ? 0 : errno;
    if (!error)
        error = syncAtSize(fd, size);
    if (!error) {
        if (written)
            *written = identityOf(old);
        return std::nullopt;
    }

    if (copyFile(copy.fd(), fd, old.st_size) == 0 && syncAtSize(fd, old.st_size) == 0)
        return systemError(error) + QStringLiteral("\nThe file's old contents were put back.");
    copy.keep();
    return systemError(error) + QStringLiteral("\nThe file's old contents could not be put back; they are kept in ")
        + QFile::decodeName(copy.name()) + QLatin1Char('.');
}

bool refusedByPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// replaceFile(), telling in written what the path now names; nothing on success, else why not.
std::optional<QString> replaceWith(const QString &path, std::span<const std::string_view> parts,
                                   const std::optional<FileIdentity> &known, FileIdentity *written)
{
    QString failure;
    const std::optional<Destination> destination = resolve(path, QFile::encodeName(path), &failure);
    if (!destination)
        return failure;
    if (destination->existing) {
        if (std::optional<QString> refused = notAFile(path, destination->existing->st_mode))
            return refused;
    }
    // A link where the file last read or written stood may lead anywhere its maker chose. A link
    // that was there then stays known, whatever another program has since put behind it.
    if (known && destination->throughLink && destination->entry != *known) {
        return cannotSave(path, QStringLiteral("It has been replaced by a link since it was opened or saved; "
                                               "nothing was written."));
    }
    // Through a link, the path goes on naming the link, whichever file the write leaves behind it.
    if (written && destination->throughLink) {
        *written = *destination->entry;
        written = nullptr;
    }

    const QByteArray folder = folderOf(destination->path);
    removeStaleTemporaries(QFile::decodeName(folder));
    TemporaryFile file(folder);
    if (!file.isOpen()) {
        if (destination->existing && refusedByPermission(file.error()))
            return writeInPlace(path, *destination, parts, written);
        return systemError(file.error());
    }
    if (destination->existing && !file.setOwner(*destination->existing)) {
        if (refusedByPermission(file.error()))
            return writeInPlace(path, *destination, parts, written);
        return systemError(file.error());
    }
    bool ok = true;
    for (const std::string_view part : parts)
        ok = ok && file.write(part);
    // Set only now, so that the bytes of a private file are never readable by others on the way.
    ok = ok && file.setMode(destination->existing ? destination->existing->st_mode & 0777 : newFileMode());
    ok = ok && file.commit(destination->path, written);
    if (!ok)
        return systemError(file.error());
    return std::nullopt;
}

} // namespace

Outcome<FileIdentity> replaceFile(const QString &path, std::span<const std::string_view> parts,
                                  const std::optional<FileIdentity> &known)
{
    FileIdentity written;
    if (std::optional<QString> failure = replaceWith(path, parts, known, &written))
        return Outcome<FileIdentity>::failed(*std::move(failure));
    return Outcome<FileIdentity>::made(std::move(written));
}

void removeStaleTemporaries(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        // The lock stays held through the unlink, so a save that made this name just now
        // sees it go and takes another.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
            && identityOf(held) == identityOf(named)) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
}

std::optional<FileIdentity> pathIdentity(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return std::nullopt;
    FileIdentity identity = identityOf(info);
    if (S_ISLNK(info.st_mode)) {
        std::optional<QByteArray> text = readLink(name, info);
        if (!text || text->isEmpty())
            return std::nullopt;
        identity.linkText = *std::move(text);
    }
    return identity;
}

QString privateCopyFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace storage
