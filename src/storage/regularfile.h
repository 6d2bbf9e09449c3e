// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstddef>

#include <sys/stat.h>
#include <sys/types.h>

namespace storage {

// A regular file open for reading, closed with the object. Anything else the path names (a
// folder, a device, a FIFO) leaves it closed: the open does not block, and fstat turns it away.
class RegularFile
{
public:
    explicit RegularFile(const QString &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // What fstat said of the open file.
    const struct stat &info() const { return m_info; }
    // The next bytes, as read(2) gives them, retried when a signal cuts it short: 0 at the end,
    // -1 on a failure.
    ssize_t read(char *into, size_t size) const;
    // The same for the bytes at an offset, leaving the position of read() where it was.
    ssize_t readAt(char *into, size_t size, off_t offset) const;

private:
    int m_fd = -1;
    struct stat m_info {};
};

} // namespace storage
