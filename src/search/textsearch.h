// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/encodingkind.h"

#include <QStringView>

#include <functional>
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

// The same over a text read a stretch at a time (one held in pieces): `read(from, to)` gives its
// bytes [from, to), valid until the next call. Stretches of about `stretch` bytes are searched,
// each with the bytes an occurrence starting in it could reach.
struct TextReader
{
    qsizetype size = 0;
    std::function<std::string_view(qsizetype from, qsizetype to)> read;
};
constexpr qsizetype kSearchStretch = qsizetype(1) << 20;
qsizetype FindDown(const TextReader &text, QStringView pattern, qsizetype from, bool matchCase,
                   TextEncoding encoding = TextEncoding::Latin1, qsizetype stretch = kSearchStretch);
qsizetype FindUp(const TextReader &text, QStringView pattern, qsizetype last, bool matchCase,
                 TextEncoding encoding = TextEncoding::Latin1, qsizetype stretch = kSearchStretch);

} // namespace search
