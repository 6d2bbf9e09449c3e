// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/textencoding.h"

#include <QStringView>

#include <string_view>

namespace search {

// Occurrences of a search text, as the user typed it, in a document's bytes. Without matchCase
// both sides compare in upper case: a-z and à-þ but ÷ fold, nothing else. In a Latin-1 text a
// search character beyond Latin-1 matches nothing; in a UTF-8 text every character matches
// itself. Indices and results are byte offsets (in UTF-8 always at a character's first byte);
// both return the offset of the occurrence, or -1.

// The first occurrence that starts at index `from` or later.
qsizetype FindDown(std::string_view text, QStringView pattern, qsizetype from, bool matchCase,
                   TextEncoding encoding = TextEncoding::Latin1);

// The last occurrence that starts at index `last` or earlier and ends inside the text.
qsizetype FindUp(std::string_view text, QStringView pattern, qsizetype last, bool matchCase,
                 TextEncoding encoding = TextEncoding::Latin1);

} // namespace search
