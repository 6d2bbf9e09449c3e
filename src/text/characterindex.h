// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a UTF-8 text's characters start, kept without reading the whole text for each position.

#include <functional>
#include <string_view>
#include <vector>

// Reads the bytes [from, from + length) of a text, made contiguous for the call only.
using ByteRange = std::function<std::string_view(long from, long length)>;

// Characters (code points) counted up to each checkpoint of a UTF-8 text, one about every 64 KiB;
// a checkpoint may fall inside a character, which then counts as in front of it. Kept up to date
// from the widget's change notices, so that a mapping reads at most the bytes between two
// checkpoints instead of the text from its start.
class CharacterIndex
{
public:
    // Bytes between checkpoints.
    static constexpr long kStride = 64 * 1024;

    void rebuild(std::string_view text);
    // Checkpoints at every 64 KiB boundary, with the characters in front of each.
    void adopt(long bytes, const std::vector<long> &chunkStarts, long characters);
    void clear() { rebuild({}); }
    void inserted(const ByteRange &text, long at, std::string_view inserted); // after the insertion
    void removing(long at, std::string_view text); // before the deletion

    long bytes() const { return m_bytes; }
    long characters() const { return m_characters; }

    // Positions from 0, clamped to the text; `text` reads the text the index describes.
    long byteOf(const ByteRange &text, long character) const;
    long characterOf(const ByteRange &text, long byte) const;

private:
    struct Checkpoint
    {
        long byte = 0;
        long character = 0;
    };
    void addCheckpoints(long at, std::string_view text, long charactersBefore);

    std::vector<Checkpoint> m_points{Checkpoint{}};
    long m_bytes = 0;
    long m_characters = 0;
};
