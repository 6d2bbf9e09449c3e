// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outcome.h"
#include "workspace/fileidentity.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace storage {

// Replaces a regular file's contents with the parts, one after the other, or creates the file:
// a private temporary file beside it is written, given the old file's owner, group and
// permission bits, flushed and renamed over it, so a failure leaves the old bytes. Where the
// folder refuses the temporary, or the owner cannot be kept, the file is written in place after
// a private copy of its old bytes is made; a failed write puts them back. A symbolic link is
// followed and its target replaced, except one that another user left in a shared sticky folder,
// or a link that now stands where something else than known was (what the path itself named
// when it was last read or written). Made is what the path now names: the link itself for a
// link, else the file that holds the parts; a failure's message is the text for the user.
Outcome<workspace::FileIdentity> replaceFile(const QString &path, std::span<const std::string_view> parts,
                                             const std::optional<workspace::FileIdentity> &known = std::nullopt);
inline Outcome<workspace::FileIdentity> replaceFile(const QString &path, std::initializer_list<std::string_view> parts,
                                                    const std::optional<workspace::FileIdentity> &known = std::nullopt)
{
    return replaceFile(path, std::span<const std::string_view>(parts.begin(), parts.size()), known);
}

// What the path itself names now (a link, not where it leads), as replaceFile() knows it;
// nothing when it names nothing.
std::optional<workspace::FileIdentity> pathIdentity(const QString &path);

// Removes the temporaries in a folder that a crashed or killed save left: only regular files of
// the user with exactly the temporaries' names, and none that a running save holds.
void removeStaleTemporaries(const QString &folder);

// Where the private copies of in-place saves are made: the settings store's folder.
QString privateCopyFolder();

// Lets a write past the file-size limit fail with "File too large", as a full disk does,
// instead of ending the program with every unsaved document.
void ignoreFileSizeSignal();

} // namespace storage
