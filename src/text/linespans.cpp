// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/linespans.h"

#include <algorithm>
#include <cstring>

namespace textlayout {

size_t lineEnd(std::string_view text, size_t from)
{
    const char *begin = text.data() + from;
    const size_t count = text.size() - from;
    const void *lf = std::memchr(begin, '\n', count);
    const size_t lfAt = lf ? size_t(static_cast<const char *>(lf) - text.data()) : text.size();
    const void *cr = std::memchr(begin, '\r', lfAt - from);
    return cr ? size_t(static_cast<const char *>(cr) - text.data()) : lfAt;
}

qsizetype longestLine(std::string_view text)
{
    // memchr per line rather than a test per byte: a large file is scanned before it is shown.
    size_t longest = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = lineEnd(text, start);
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return qsizetype(longest);
}

LineSpans lineSpans(std::string_view text)
{
    const size_t firstEnd = lineEnd(text, 0);
    if (firstEnd == text.size())
        return {qsizetype(text.size()), qsizetype(text.size()), qsizetype(text.size()), false};
    size_t lastStart = text.size();
    while (text[lastStart - 1] != '\n' && text[lastStart - 1] != '\r')
        --lastStart;
    return {qsizetype(firstEnd), qsizetype(text.size() - lastStart), longestLine(text), true};
}

bool LineLengthCheck::add(std::string_view piece)
{
    // Not every line is looked at: from a line's start, the last line end within the limit's reach
    // is where the next line to check begins, as every line between is shorter. A file of short
    // lines is checked by reading back a few bytes from each 256 KiB, not searching every line.
    const auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
    size_t start = 0; // where the current line's bytes in this piece begin; m_line came before
    for (;;) {
        const size_t reach = size_t(kLongestLine - m_line); // its bytes still allowed
        const size_t rest = piece.size() - start;
        if (rest <= reach) {
            size_t lastStart = piece.size();
            while (lastStart > start && !isLineEnd(piece[lastStart - 1]))
                --lastStart;
            m_line = lastStart > start ? qsizetype(piece.size() - lastStart) : m_line + qsizetype(rest);
            return true;
        }
        // A line end at start + reach still leaves the line at the limit.
        size_t end = start + reach;
        while (!isLineEnd(piece[end])) {
            if (end == start)
                return false;
            --end;
        }
        start = end + 1;
        m_line = 0;
    }
}

} // namespace textlayout
