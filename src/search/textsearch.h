// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <string_view>

namespace search {

// Occurrences of a search text, as the user typed it, in a single-byte text. Without matchCase
// both sides compare in upper case, one Latin-1 character to one; a search character beyond
// Latin-1 matches nothing. Both return the index of the occurrence's first character, or -1.

// The first occurrence that starts at index `from` or later.
qsizetype FindDown(std::string_view text, QStringView pattern, qsizetype from, bool matchCase);

// The last occurrence that starts at index `last` or earlier and ends inside the text.
qsizetype FindUp(std::string_view text, QStringView pattern, qsizetype last, bool matchCase);

} // namespace search
