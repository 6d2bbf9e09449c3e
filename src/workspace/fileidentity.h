// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace workspace {

// Which file a path named at one moment: its device and inode, which no rename or link changes.
// For a link, also where it leads as written (never empty): a link made in another's place may
// get its freed inode.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray linkText;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

} // namespace workspace
