// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/textsearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace search {

namespace {

using Byte = unsigned char;

// Latin-1 upper case: a-z and à-þ (but ÷) move down by 0x20, everything else stays.
constexpr std::array<Byte, 256> makeUpperTable()
{
    std::array<Byte, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool lower = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
        table[c] = Byte(lower ? c - 0x20 : c);
    }
    return table;
}

constexpr std::array<Byte, 256> kUpper = makeUpperTable();

// The pattern as bytes, upper-cased unless case matters; nothing when it cannot occur at all.
std::optional<std::string> patternBytes(QStringView pattern, bool matchCase)
{
    std::string bytes;
    bytes.reserve(size_t(pattern.size()));
    for (const QChar ch : pattern) {
        if (ch.unicode() > 0xFF)
            return std::nullopt;
        const Byte b = Byte(ch.unicode());
        bytes.push_back(char(matchCase ? b : kUpper[b]));
    }
    return bytes;
}

// The other byte that upper-cases to `upper`, or `upper` itself when there is none.
Byte lowerPartner(Byte upper)
{
    const Byte lower = upper | 0x20;
    return lower != upper && kUpper[lower] == upper ? lower : upper;
}

bool restMatches(const Byte *at, const std::string &pattern, bool matchCase)
{
    const auto *p = reinterpret_cast<const Byte *>(pattern.data());
    const size_t m = pattern.size();
    if (matchCase)
        return std::memcmp(at + 1, p + 1, m - 1) == 0;
    for (size_t i = 1; i < m; ++i) {
        if (kUpper[at[i]] != p[i])
            return false;
    }
    return true;
}

const Byte *nextOf(const Byte *from, const Byte *end, Byte value)
{
    return from < end ? static_cast<const Byte *>(std::memchr(from, value, size_t(end - from))) : nullptr;
}

const Byte *previousOf(const Byte *begin, const Byte *end, Byte value)
{
    return begin < end ? static_cast<const Byte *>(memrchr(begin, value, size_t(end - begin))) : nullptr;
}

} // namespace

// Both directions skip from one candidate first character to the next with memchr/memrchr.
// Ignoring case, a first character can be either of two bytes: each gets its own stream of
// candidates, so neither byte's run is scanned twice.

qsizetype FindDown(std::string_view text, QStringView pattern, qsizetype from, bool matchCase)
{
    const std::optional<std::string> pat = patternBytes(pattern, matchCase);
    if (!pat || pat->empty() || pat->size() > text.size())
        return -1;
    const size_t lastStart = text.size() - pat->size();
    if (from < 0)
        from = 0;
    if (size_t(from) > lastStart)
        return -1;

    const auto *base = reinterpret_cast<const Byte *>(text.data());
    const Byte *end = base + lastStart + 1;
    const Byte first = Byte((*pat)[0]);
    const Byte other = matchCase ? first : lowerPartner(first);
    const Byte *nextFirst = nextOf(base + from, end, first);
    const Byte *nextOther = other != first ? nextOf(base + from, end, other) : nullptr;
    while (nextFirst || nextOther) {
        const bool takeFirst = nextFirst && (!nextOther || nextFirst < nextOther);
        const Byte *candidate = takeFirst ? nextFirst : nextOther;
        if (restMatches(candidate, *pat, matchCase))
            return candidate - base;
        if (takeFirst)
            nextFirst = nextOf(candidate + 1, end, first);
        else
            nextOther = nextOf(candidate + 1, end, other);
    }
    return -1;
}

qsizetype FindUp(std::string_view text, QStringView pattern, qsizetype last, bool matchCase)
{
    const std::optional<std::string> pat = patternBytes(pattern, matchCase);
    if (!pat || pat->empty() || pat->size() > text.size() || last < 0)
        return -1;
    const size_t top = std::min(size_t(last), text.size() - pat->size());

    const auto *base = reinterpret_cast<const Byte *>(text.data());
    const Byte first = Byte((*pat)[0]);
    const Byte other = matchCase ? first : lowerPartner(first);
    const Byte *prevFirst = previousOf(base, base + top + 1, first);
    const Byte *prevOther = other != first ? previousOf(base, base + top + 1, other) : nullptr;
    while (prevFirst || prevOther) {
        const bool takeFirst = prevFirst && (!prevOther || prevFirst > prevOther);
        const Byte *candidate = takeFirst ? prevFirst : prevOther;
        if (restMatches(candidate, *pat, matchCase))
            return candidate - base;
        if (takeFirst)
            prevFirst = previousOf(base, candidate, first);
        else
            prevOther = previousOf(base, candidate, other);
    }
    return -1;
}

} // namespace search
