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
    const LineSpans lines = lineSpans(piece);
    if (!lines.broken) {
        m_line += lines.first;
        return m_line <= kLongestLine;
    }
    if (m_line + lines.first > kLongestLine || lines.longest > kLongestLine)
        return false;
    m_line = lines.last;
    return true;
}

} // namespace textlayout
