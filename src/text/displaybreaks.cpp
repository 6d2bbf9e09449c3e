// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/displaybreaks.h"

#include "text/linespans.h"

#include <algorithm>

namespace {

bool isContinuation(char c)
{
    // The top two bits of a UTF-8 continuation byte are 10, so 0xA9 gives 0x80 here, while the
    // lead byte 0xC3 gives 0xC0 and the letter 0x41 gives 0x40.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

DisplayBreaks DisplayBreaks::forText(std::string_view text, TextEncoding encoding)
{
    DisplayBreaks breaks;
    const bool utf8 = encoding == TextEncoding::Utf8;
    long characters = 0; // in front of `counted`
    size_t counted = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = textlayout::lineEnd(text, start);
        if (qsizetype(end - start) > textlayout::kLongestLine) {
            // Each step starts from the break just placed, after any move back, so no run is
            // longer than kRun bytes. An ASCII line of 262145 bytes gets 512 breaks, the last of
            // them one byte before its end.
            for (size_t at = start + size_t(kRun); at < end; at += size_t(kRun)) {
                if (utf8) {
                    while (at > start && isContinuation(text[at]))
                        --at;
                    // Only the bytes since the previous break are counted, shorter lines in
                    // between included, so the running total never goes over the same bytes twice.
                    characters += countCharacters(text.substr(counted, at - counted));
                } else {
                    characters = long(at);
                }
                counted = at;
                breaks.m_breaks.push_back({long(at), characters});
            }
        }
        start = end + 1;
    }
    return breaks;
}

long DisplayBreaks::toShown(long position, Unit unit) const
{
    if (m_breaks.empty())
        return position;
    // A break exactly at the position counts as well. With breaks at 512 and 1024, 511 stays 511,
    // 512 becomes 513 and 1024 becomes 1026.
    const auto after = std::upper_bound(m_breaks.begin(), m_breaks.end(), position,
                                        [unit](long p, const Break &point) { return p < at(point, unit); });
    return position + long(after - m_breaks.begin());
}

long DisplayBreaks::toFile(long position, Unit unit) const
{
    // Break k stands at shown position at(k) + k; the breaks wholly in front of `position` count.
    size_t low = 0;
    size_t high = m_breaks.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        // With breaks at 512 and 1024, the shown positions 512 and 513 both give 512, and 1025 and
        // 1026 both give 1024.
        if (at(m_breaks[middle], unit) + long(middle) < position)
            low = middle + 1;
        else
            high = middle;
    }
    return position - long(low);
}

std::string_view DisplayBreaks::fileBytes(std::string_view shown, long from, long to, std::string &buffer) const
{
    const long size = long(shown.size()) - count();
    from = std::clamp(from, 0L, size);
    // The lower bound is the clamped start, so a reversed range comes out empty.
    to = std::clamp(to, from, size);
    const auto byByte = [](long p, const Break &point) { return p < point.byte; };
    auto next = std::upper_bound(m_breaks.begin(), m_breaks.end(), from, byByte); // the first after from
    const long shownFrom = from + long(next - m_breaks.begin());
    if (next == m_breaks.end() || next->byte >= to)
        return shown.substr(size_t(shownFrom), size_t(to - from));
    buffer.clear();
    buffer.reserve(size_t(to - from));
    long at = from;
    long shownAt = shownFrom;
    // With a break at 512, the file's bytes [500, 600) are put together from the shown bytes [500,
    // 512) and [513, 601).
    while (at < to) {
        const long stop = next == m_breaks.end() ? to : std::min(to, next->byte);
        buffer.append(shown.substr(size_t(shownAt), size_t(stop - at)));
        shownAt += stop - at + 1; // over the break
        at = stop;
        if (next != m_breaks.end())
            ++next;
    }
    return buffer;
}

std::vector<std::string_view> DisplayBreaks::filePieces(std::string_view shown) const
{
    std::vector<std::string_view> pieces;
    pieces.reserve(m_breaks.size() + 1);
    long from = 0; // shown
    for (long k = 0; k < count(); ++k) {
        // The k breaks in front of this one have each moved it one byte further in the shown text.
        const long breakAt = m_breaks[size_t(k)].byte + k;
        pieces.push_back(shown.substr(size_t(from), size_t(breakAt - from)));
        from = breakAt + 1;
    }
    pieces.push_back(shown.substr(size_t(from)));
    return pieces;
}
