// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/regularfile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace storage {

RegularFile::RegularFile(const QString &path)
{
    // O_NONBLOCK so that a FIFO without a writer cannot hang the open; for a regular file the
    // flag means nothing.
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return;
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd >= 0 && (::fstat(m_fd, &m_info) != 0 || !S_ISREG(m_info.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ssize_t RegularFile::read(char *into, size_t size) const
{
    for (;;) {
        const ssize_t n = ::read(m_fd, into, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

ssize_t RegularFile::readAt(char *into, size_t size, off_t offset) const
{
    for (;;) {
        const ssize_t n = ::pread(m_fd, into, size, offset);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace storage
