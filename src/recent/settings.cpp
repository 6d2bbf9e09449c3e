// SPDX-License-Identifier: GPL-3.0-or-later
#include "recent/settings.h"

#include "platform/platform.h"
#include "recent/storefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace recent {
namespace {

// Long enough for another copy's write to finish; a dead copy's lock is taken over at once.
constexpr std::chrono::seconds kLockWait{10};
// QLockFile's own wait backs off to seconds between tries, and a copy that writes again at once
// can then hold the lock at every try; short tries keep the waiting copy's turn.
constexpr unsigned long kLockRetryMs = 2;

bool &writeFailureShown()
{
    static bool shown = false;
    return shown;
}

QByteArray readStoreFile(const QString &path)
{
    // A pipe or a device in its place would block the start or never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool acquire(QLockFile &lock)
{
    QDeadlineTimer deadline(kLockWait);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(kLockRetryMs);
    }
    return true;
}

// QLockFile names only a category; give the user the system's words for it.
QString lockFailureText(const QLockFile &lock)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return qt_error_string(EWOULDBLOCK);
    case QLockFile::PermissionError:
        return qt_error_string(EACCES);
    default:
        return qt_error_string(EIO);
    }
}

// Empty on success, else the reason in the system's words.
QString replaceValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), error);
    if (error)
        return QString::fromLocal8Bit(error.message());

    // Opened before the lock so that an unwritable folder is told in its own words.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!acquire(lock))
        return lockFailureText(lock);
    const QByteArray bytes = storefile::withValue(readStoreFile(path), section, key, value);
    if (out.write(bytes) != bytes.size() || !out.commit())
        return out.errorString();
    return {};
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
    const QString failure = replaceValue(SettingsFilePath(application), section, key, value);
    if (failure.isEmpty() || writeFailureShown())
        return;
    writeFailureShown() = true;
    platform::MessageBox(failure, platform::kExclamation);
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
