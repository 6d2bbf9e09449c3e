// SPDX-License-Identifier: GPL-3.0-or-later
#include "recent/settings.h"

#include "outcome.h"
#include "platform/platform.h"
#include "recent/storefile.h"
#include "storage/regularfile.h"
#include "storage/replacefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recent {
namespace {

// Another copy's write takes milliseconds; waiting longer would only freeze the window.
constexpr std::chrono::seconds kLockWait{1};
constexpr unsigned long kLockRetryMs = 2;
// A few short paths are all the program writes; a larger file was made by something else.
constexpr qint64 kStoreCap = qint64(1) << 20;

bool &writeFailureShown()
{
    static bool shown = false;
    return shown;
}

// The store's bytes; nothing when it is missing, not a regular file, or larger than the cap.
QByteArray readStoreFile(const QString &path)
{
    const storage::RegularFile file(path);
    if (!file.isOpen() || file.info().st_size > kStoreCap)
        return {};
    // Read to the end, not to the size fstat gave: a file that grew past the cap meanwhile is
    // as damaged as one that was large, and no more than one byte past the cap is read.
    QByteArray bytes;
    bytes.reserve(qsizetype(file.info().st_size));
    char chunk[16384];
    while (bytes.size() <= kStoreCap) {
        const ssize_t n = file.read(chunk, size_t(std::min<qint64>(sizeof chunk, kStoreCap + 1 - bytes.size())));
        if (n < 0)
            return {};
        if (n == 0)
            return bytes;
        bytes.append(chunk, qsizetype(n));
    }
    return {};
}

// The lock beside the store, held through flock() for one read-modify-write. The kernel drops a
// dead copy's flock with the copy, so a lock file that no running copy holds (left by a crash,
// or empty after a full disk) is taken over at once, whatever it holds.
class StoreLock
{
public:
    explicit StoreLock(const QString &storePath)
        : m_name(QFile::encodeName(storePath + QStringLiteral(".lock")))
    {
        const QDeadlineTimer deadline(kLockWait);
        while (!tryTake()) {
            if (m_error != EWOULDBLOCK || deadline.hasExpired())
                return;
            QThread::msleep(kLockRetryMs);
        }
        m_error = 0;
    }
    ~StoreLock()
    {
        if (m_fd < 0)
            return;
        // Removed while still held, so that no one can take the file that is going away.
        ::unlink(m_name.constData());
        ::close(m_fd);
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // Failed, in the system's words, when the lock could not be taken.
    Outcome<Done> held() const
    {
        return m_fd >= 0 ? Outcome<Done>::made({}) : Outcome<Done>::failed(qt_error_string(m_error));
    }

private:
    // False with m_error set; EWOULDBLOCK means try again.
    bool tryTake()
    {
        const int fd = ::open(m_name.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) {
            m_error = errno;
            // An empty folder in its place is left over too; a full one is not ours to clear.
            if (m_error == EISDIR && ::rmdir(m_name.constData()) == 0)
                m_error = EWOULDBLOCK;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            m_error = errno;
            ::close(fd);
            return false;
        }
        // The holder we waited for may have removed the file, and a third copy made a new one.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::stat(m_name.constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino) {
            m_error = EWOULDBLOCK;
            ::close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }

    QByteArray m_name;
    int m_fd = -1;
    int m_error = 0;
};

// Fails with the reason in the system's words.
Outcome<Done> changeStore(const QString &path, const QString &section, const SectionChange &change)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), error);
    if (error)
        return Outcome<Done>::failed(QString::fromLocal8Bit(error.message()));

    const StoreLock lock(path);
    if (Outcome<Done> held = lock.held(); !held)
        return held;
    // A pipe, socket or device in the store's place (or at the end of its link) would be
    // replaced by a regular file and lost.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return Outcome<Done>::failed(S_ISDIR(info.st_mode) ? qt_error_string(EISDIR)
                                                           : QStringLiteral("Not a regular file"));

    const QByteArray old = readStoreFile(path);
    const QList<SettingEntry> values = change(storefile::section(old, section));
    if (values.isEmpty())
        return Outcome<Done>::made({});
    const QByteArray bytes = storefile::withValues(old, section, values);
    // Written, it would read as damaged and the whole list would be gone.
    if (bytes.size() > kStoreCap)
        return Outcome<Done>::failed(qt_error_string(EFBIG));
    // Written as a text file is saved: every byte checked, renamed over the old store only whole.
    const Outcome<workspace::FileIdentity> written =
        storage::replaceFile(path, {std::string_view(bytes.constData(), size_t(bytes.size()))});
    return written ? Outcome<Done>::made({}) : Outcome<Done>::failed(written.message());
}

} // namespace

QString SettingsFilePath(const QString &application)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(application + QStringLiteral(".conf"));
}

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    for (const SettingEntry &entry : ReadSection(application, section)) {
        if (entry.first == key)
            return entry.second;
    }
    return defaultValue;
}

void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value)
{
    ChangeSection(application, section, [&](const QList<SettingEntry> &) {
        return QList<SettingEntry>{{key, value}};
    });
}

void ChangeSection(const QString &application, const QString &section, const SectionChange &change)
{
    const QString path = SettingsFilePath(application);
    const Outcome<Done> changed = changeStore(path, section, change);
    if (changed || writeFailureShown())
        return;
    writeFailureShown() = true;
    platform::MessageBox(QStringLiteral("The recent-file list could not be saved to %1: %2").arg(path, changed.message()),
                         platform::kExclamation);
}

QList<SettingEntry> ReadSection(const QString &application, const QString &section)
{
    return storefile::section(readStoreFile(SettingsFilePath(application)), section);
}

void ResetSettingsWarning()
{
    writeFailureShown() = false;
}

} // namespace recent
