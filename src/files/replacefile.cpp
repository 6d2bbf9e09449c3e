// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/replacefile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// Linux follows at most 40 links in one lookup; so do we.
constexpr int kMaxLinks = 40;

QString systemError(int error)
{
    return qt_error_string(error);
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Where the bytes go: the path with every symbolic link followed, as far as it exists.
struct Destination
{
    QByteArray path;
    std::optional<struct stat> existing;
};

std::optional<Destination> resolve(const QByteArray &path, QString *failure)
{
    Destination destination{path, std::nullopt};
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(destination.path.constData(), &info) != 0) {
            if (errno == ENOENT && !destination.path.isEmpty())
                return destination;
            *failure = systemError(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            destination.existing = info;
            return destination;
        }
        if (links == kMaxLinks) {
            *failure = systemError(ELOOP);
            return std::nullopt;
        }
        // One byte more than the link reports, so that a link that grew meanwhile shows.
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size + 1 : PATH_MAX), Qt::Uninitialized);
        const ssize_t length = ::readlink(destination.path.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length == target.size()) {
            *failure = systemError(length < 0 ? errno : ENAMETOOLONG);
            return std::nullopt;
        }
        target.truncate(length);
        destination.path = target.startsWith('/') ? target : folderOf(destination.path) + '/' + target;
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
    return QStringLiteral("Can't save file: ") + path + QStringLiteral("\nIt is ") + what
        + QStringLiteral(", not a regular file.");
}

// A new file with a short random name in the given folder, removed again unless committed.
// The name is short so that it fits beside a target whose own name is as long as names go.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray &folder)
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = folder + "/.zelvet-";
            for (int k = 0; k < 8; ++k)
                name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
            // 0666 lets the umask (and a default ACL) decide a new file's mode, as for any file.
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (m_fd >= 0) {
                m_name = name;
                return;
            }
            m_error = errno;
            if (m_error != EEXIST)
                return;
        }
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // The errno of the last failed step.
    int error() const { return m_error; }
    bool isOpen() const { return m_fd >= 0; }

    bool setMode(mode_t mode) { return check(::fchmod(m_fd, mode) == 0); }

    // Short writes are retried, so that a full disk ends in the write that reports why.
    bool write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return check(false);
            if (n == 0)
                return fail(EIO);
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }

    // Flushes and closes the file and puts it in the target's place.
    bool commit(const QByteArray &target)
    {
        if (!check(::fsync(m_fd) == 0))
            return false;
        const int fd = std::exchange(m_fd, -1);
        if (!check(::close(fd) == 0) || !check(::rename(m_name.constData(), target.constData()) == 0))
            return false;
        m_name.clear();
        return true;
    }

private:
    // For a step whose call has just failed and set errno.
    bool check(bool ok) { return ok || fail(errno); }
    bool fail(int error)
    {
        m_error = error;
        return false;
    }

    int m_fd = -1;
    int m_error = 0;
    QByteArray m_name;
};

} // namespace

std::optional<QString> replaceFile(const QString &path, std::initializer_list<std::string_view> parts)
{
    QString failure;
    const std::optional<Destination> destination = resolve(QFile::encodeName(path), &failure);
    if (!destination)
        return failure;
    if (destination->existing) {
        if (std::optional<QString> refused = notAFile(path, destination->existing->st_mode))
            return refused;
    }

    TemporaryFile file(folderOf(destination->path));
    bool ok = file.isOpen();
    if (ok && destination->existing)
        ok = file.setMode(destination->existing->st_mode & 0777);
    for (const std::string_view part : parts)
        ok = ok && file.write(part);
    ok = ok && file.commit(destination->path);
    if (!ok)
        return systemError(file.error());
    return std::nullopt;
}

} // namespace files
