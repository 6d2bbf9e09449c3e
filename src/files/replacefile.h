// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace files {

// Replaces a regular file's contents with the parts, one after the other, or creates the file:
// a temporary file beside it is written, flushed and renamed over it, so a failure leaves the
// old bytes. A symbolic link is followed and its target replaced; the old file's permission bits
// are kept. The result is nothing on success, else the text for the user saying why not.
std::optional<QString> replaceFile(const QString &path, std::initializer_list<std::string_view> parts);

} // namespace files
