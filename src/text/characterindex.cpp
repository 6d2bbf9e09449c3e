// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/characterindex.h"

#include "text/textencoding.h"

#include <QtGlobal>

#include <algorithm>

namespace {

using Byte = unsigned char;

bool isContinuation(Byte b)
{
    // The top two bits of a UTF-8 continuation byte are 10, so 0xA9 matches, while ASCII 0x41 and
    // the lead byte 0xC3 do not.
    return (b & 0xC0) == 0x80;
}

} // namespace

void CharacterIndex::adopt(long bytes, const std::vector<long> &chunkStarts, long characters)
{
    // The point at byte 0 must stay first: the lookups step back one from upper_bound and rely on
    // finding it.
    m_points.assign(1, Checkpoint{});
    // Entry k holds the characters before byte (k + 1) * kStride, so entry 0 belongs to byte
    // 65536.
    for (size_t k = 0; k < chunkStarts.size(); ++k)
        m_points.push_back({long(k + 1) * kStride, chunkStarts[k]});
    m_bytes = bytes;
    m_characters = characters;
}

void CharacterIndex::rebuild(std::string_view text)
{
    m_points.assign(1, Checkpoint{});
    m_bytes = long(text.size());
    m_characters = 0;
    addCheckpoints(0, text, 0);
}

// Checkpoints inside `text`, which starts at byte `at` with `charactersBefore` in front of it,
// go in after the last checkpoint before `at`; adds the text's characters to the total.
void CharacterIndex::addCheckpoints(long at, std::string_view text, long charactersBefore)
{
    const auto *p = reinterpret_cast<const Byte *>(text.data());
    const long size = long(text.size());
    std::vector<Checkpoint> found;
    long previous = 0;
    long characters = 0;
    for (long next = kStride; next < size; next += kStride) {
        // Moves past continuation bytes, so these checkpoints fall on a character's start; the
        // next stride is measured from there.
        while (next < size && isContinuation(p[next]))
            ++next;
        if (next >= size)
            break;
        characters += countCharacters(text.substr(size_t(previous), size_t(next - previous)));
        found.push_back({at + next, charactersBefore + characters});
        previous = next;
    }
    characters += countCharacters(text.substr(size_t(previous)));
    m_characters += characters;
    // A checkpoint exactly at `at` stays in front of the new ones, which keeps the list sorted by
    // byte.
    const auto place = std::upper_bound(m_points.begin(), m_points.end(), at,
                                        [](long byte, const Checkpoint &point) { return byte < point.byte; });
    m_points.insert(place, found.begin(), found.end());
}

void CharacterIndex::inserted(const ByteRange &text, long at, std::string_view inserted)
{
    const long length = long(inserted.size());
    // Up to kStride bytes addCheckpoints() would find no place for a checkpoint, so shifting the
    // later ones is enough. One exactly at `at` stays, as the new text comes after it.
    if (inserted.size() <= size_t(kStride)) {
        const long characters = countCharacters(inserted);
        for (Checkpoint &point : m_points) {
            if (point.byte > at) {
                point.byte += length;
                point.character += characters;
            }
        }
        m_bytes += length;
        m_characters += characters;
        return;
    }
    // A large insertion gets checkpoints of its own; the ones after it move on by its size.
    const long before = m_characters;
    // Bytes and the total length move first, because `text` already contains the insertion. The
    // later points' character counts are still old here, but characterOf() reads only a point at
    // or before `at`.
    for (Checkpoint &point : m_points) {
        if (point.byte > at)
            point.byte += length;
    }
    m_bytes += length;
    const long charactersBefore = characterOf(text, at);
    addCheckpoints(at, inserted, charactersBefore);
    const long characters = m_characters - before;
    for (Checkpoint &point : m_points) {
        // Picks out just the old points that were shifted: the new ones lie before at + length.
        if (point.byte >= at + length)
            point.character += characters;
    }
}

void CharacterIndex::removing(long at, std::string_view text)
{
    const long length = long(text.size());
    const long characters = countCharacters(text);
    // A point at the deletion's end goes too, as it would land on `at`. The one at byte 0 is never
    // past `at`, so it survives.
    std::erase_if(m_points, [&](const Checkpoint &point) { return point.byte > at && point.byte <= at + length; });
    for (Checkpoint &point : m_points) {
        if (point.byte > at) {
            point.byte -= length;
            point.character -= characters;
        }
    }
    m_bytes -= length;
    m_characters -= characters;
}

long CharacterIndex::byteOf(const ByteRange &text, long character) const
{
    character = qBound(0L, character, m_characters);
    const auto next = std::upper_bound(m_points.begin(), m_points.end(), character,
                                       [](long c, const Checkpoint &point) { return c < point.character; });
    const Checkpoint &from = *(next - 1);
    const long end = next == m_points.end() ? m_bytes : next->byte;
    const std::string_view span = text(from.byte, end - from.byte);
    const auto *p = reinterpret_cast<const Byte *>(span.data());
    const size_t size = span.size();
    // Characters ahead still to pass; whole blocks of them are counted rather than walked.
    long ahead = character - from.character;
    constexpr size_t kBlock = 64;
    size_t i = 0;
    while (size - i >= kBlock) {
        const long starts = countCharacters(span.substr(i, kBlock));
        // With starts equal to ahead the block is still skipped: the wanted character begins after
        // it.
        if (starts > ahead)
            break;
        ahead -= starts;
        i += kBlock;
    }
    for (; i < size; ++i) {
        // Stops on the start byte with none left to pass: in "aéb", character 2 passes bytes 0 and
        // 1, skips the continuation at 2 and gives 3. The text's end gives m_bytes.
        if (!isContinuation(p[i]) && ahead-- == 0)
            break;
    }
    return from.byte + long(i);
}

long CharacterIndex::characterOf(const ByteRange &text, long byte) const
{
    byte = qBound(0L, byte, m_bytes);
    const auto next = std::upper_bound(m_points.begin(), m_points.end(), byte,
                                       [](long b, const Checkpoint &point) { return b < point.byte; });
    const Checkpoint &from = *(next - 1);
    // A byte inside a character counts that character as passed: in "aéb", bytes 2 and 3 both give
    // 2.
    return from.character + countCharacters(text(from.byte, byte - from.byte));
}
