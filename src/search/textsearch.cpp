// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/textsearch.h"

#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace search {

namespace {

using Byte = unsigned char;

constexpr bool foldsToUpper(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

// Upper case byte by byte: in Latin-1 a-z and à-þ (but ÷) move down by 0x20; in UTF-8 only a-z
// do, since bytes from 0x80 on are parts of sequences (à-þ are handled in restMatches).
constexpr std::array<Byte, 256> makeUpperTable(TextEncoding encoding)
{
    std::array<Byte, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool fold = encoding == TextEncoding::Latin1 ? foldsToUpper(char32_t(c)) : c >= 'a' && c <= 'z';
        table[c] = Byte(fold ? c - 0x20 : c);
    }
    return table;
}

constexpr std::array<Byte, 256> kUpperLatin1 = makeUpperTable(TextEncoding::Latin1);
constexpr std::array<Byte, 256> kUpperUtf8 = makeUpperTable(TextEncoding::Utf8);

void appendUtf8(std::string &bytes, char32_t c)
{
    Byte encoded[4];
    bytes.append(reinterpret_cast<const char *>(encoded), size_t(putUtf8(encoded, c) - encoded));
}

// The pattern as the document's bytes, upper-cased unless case matters; nothing when it cannot
// occur at all (beyond Latin-1 in a Latin-1 text, a lone surrogate in a UTF-8 one).
std::optional<std::string> patternBytes(QStringView pattern, bool matchCase, TextEncoding encoding)
{
    std::string bytes;
    bytes.reserve(size_t(pattern.size()));
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        char32_t c = pattern[i].unicode();
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == pattern.size() || !pattern[i + 1].isLowSurrogate())
                return std::nullopt;
            c = QChar::surrogateToUcs4(pattern[i].unicode(), pattern[i + 1].unicode());
            ++i;
        }
        if (!matchCase && foldsToUpper(c))
            c -= 0x20;
        if (encoding == TextEncoding::Utf8)
            appendUtf8(bytes, c);
        else if (c <= 0xFF)
            bytes.push_back(char(c));
        else
            return std::nullopt;
    }
    return bytes;
}

// One search: the pattern's bytes and how a byte of the text compares with them.
struct Matcher
{
    std::string pattern;
    bool matchCase = true;
    bool utf8 = false;
    const std::array<Byte, 256> *upper = &kUpperLatin1;
    Byte first = 0;
    Byte other = 0; // the other byte that upper-cases to `first`, or `first` itself

    bool restMatches(const Byte *at) const
    {
        const auto *p = reinterpret_cast<const Byte *>(pattern.data());
        const size_t m = pattern.size();
        if (matchCase) // the second byte first: most candidates differ there, and a call costs more
            return m == 1 || (at[1] == p[1] && std::memcmp(at + 2, p + 2, m - 2) == 0);
        const std::array<Byte, 256> &table = *upper;
        for (size_t i = 1; i < m; ++i) {
            if (table[at[i]] == p[i])
                continue;
            // UTF-8 à-þ: C3 A0-BE, their capitals C3 80-9E; ÷ (C3 B7) stays itself.
            if (utf8 && p[i - 1] == 0xC3 && p[i] >= 0x80 && p[i] <= 0x9E && p[i] != 0x97 && at[i] == p[i] + 0x20)
                continue;
            return false;
        }
        return true;
    }
};

std::optional<Matcher> makeMatcher(QStringView pattern, bool matchCase, TextEncoding encoding)
{
    std::optional<std::string> bytes = patternBytes(pattern, matchCase, encoding);
    if (!bytes || bytes->empty())
        return std::nullopt;
    Matcher m;
    m.pattern = std::move(*bytes);
    m.matchCase = matchCase;
    m.utf8 = encoding == TextEncoding::Utf8;
    m.upper = m.utf8 ? &kUpperUtf8 : &kUpperLatin1;
    m.first = Byte(m.pattern[0]);
    const Byte lower = m.first | 0x20;
    m.other = !matchCase && lower != m.first && (*m.upper)[lower] == m.first ? lower : m.first;
    return m;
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

// Both directions skip from one candidate first byte to the next with memchr/memrchr.
// Ignoring case, a first byte can be either of two: each gets its own stream of candidates, so
// neither byte's run is scanned twice. In UTF-8 a first byte is ASCII or a sequence's lead byte,
// never a continuation byte, so every candidate starts a character.

qsizetype FindDown(std::string_view text, QStringView pattern, qsizetype from, bool matchCase,
                   TextEncoding encoding)
{
    const std::optional<Matcher> matcher = makeMatcher(pattern, matchCase, encoding);
    if (!matcher || matcher->pattern.size() > text.size())
        return -1;
    const size_t lastStart = text.size() - matcher->pattern.size();
    if (from < 0)
        from = 0;
    if (size_t(from) > lastStart)
        return -1;

    const auto *base = reinterpret_cast<const Byte *>(text.data());
    const Byte *end = base + lastStart + 1;
    const Byte first = matcher->first;
    const Byte other = matcher->other;
    const Byte *nextFirst = nextOf(base + from, end, first);
    const Byte *nextOther = other != first ? nextOf(base + from, end, other) : nullptr;
    while (nextFirst || nextOther) {
        const bool takeFirst = nextFirst && (!nextOther || nextFirst < nextOther);
        const Byte *candidate = takeFirst ? nextFirst : nextOther;
        if (matcher->restMatches(candidate))
            return candidate - base;
        if (takeFirst)
            nextFirst = nextOf(candidate + 1, end, first);
        else
            nextOther = nextOf(candidate + 1, end, other);
    }
    return -1;
}

qsizetype FindUp(std::string_view text, QStringView pattern, qsizetype last, bool matchCase,
                 TextEncoding encoding)
{
    const std::optional<Matcher> matcher = makeMatcher(pattern, matchCase, encoding);
    if (!matcher || matcher->pattern.size() > text.size() || last < 0)
        return -1;
    const size_t top = std::min(size_t(last), text.size() - matcher->pattern.size());

    const auto *base = reinterpret_cast<const Byte *>(text.data());
    const Byte first = matcher->first;
    const Byte other = matcher->other;
    const Byte *prevFirst = previousOf(base, base + top + 1, first);
    const Byte *prevOther = other != first ? previousOf(base, base + top + 1, other) : nullptr;
    while (prevFirst || prevOther) {
        const bool takeFirst = prevFirst && (!prevOther || prevFirst > prevOther);
        const Byte *candidate = takeFirst ? prevFirst : prevOther;
        if (matcher->restMatches(candidate))
            return candidate - base;
        if (takeFirst)
            prevFirst = previousOf(base, candidate, first);
        else
            prevOther = previousOf(base, candidate, other);
    }
    return -1;
}

// An occurrence is as many bytes long as its pattern: case folding keeps each character's length.
qsizetype FindDown(const TextReader &text, QStringView pattern, qsizetype from, bool matchCase,
                   TextEncoding encoding, qsizetype stretch)
{
    const std::optional<std::string> bytes = patternBytes(pattern, matchCase, encoding);
    if (!bytes || bytes->empty())
        return -1;
    const qsizetype reach = qsizetype(bytes->size()) - 1;
    for (qsizetype at = std::max<qsizetype>(from, 0); at + reach < text.size; at += stretch) {
        const std::string_view piece = text.read(at, std::min(text.size, at + stretch + reach));
        if (const qsizetype found = FindDown(piece, pattern, 0, matchCase, encoding); found >= 0)
            return at + found;
    }
    return -1;
}

qsizetype FindUp(const TextReader &text, QStringView pattern, qsizetype last, bool matchCase,
                 TextEncoding encoding, qsizetype stretch)
{
    const std::optional<std::string> bytes = patternBytes(pattern, matchCase, encoding);
    if (!bytes || bytes->empty())
        return -1;
    const qsizetype reach = qsizetype(bytes->size()) - 1;
    last = std::min(last, text.size - reach - 1);
    while (last >= 0) {
        const qsizetype at = std::max<qsizetype>(0, last - stretch + 1);
        const std::string_view piece = text.read(at, last + reach + 1);
        if (const qsizetype found = FindUp(piece, pattern, last - at, matchCase, encoding); found >= 0)
            return at + found;
        last = at - 1;
    }
    return -1;
}

} // namespace search
