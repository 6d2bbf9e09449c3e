// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/textencoding.h"

#include <string>
#include <string_view>
#include <vector>

// Where a text with lines too long to lay out is broken for display only. The text area holds an
// LF at each break, which the file does not have; everything read or written goes through this
// map, so that it sees the file's own characters. A break is one byte and one character, so
// byte and character positions map alike.
class DisplayBreaks
{
public:
    // Bytes between two breaks inside a line too long to lay out. The widget's background wrap
    // takes the lines on screen and a hundred more at a time: with runs of 1 KiB a step held the
    // window 110-140 ms, with 512 bytes about 70 ms.
    static constexpr long kRun = 512;

    enum class Unit { Byte, Character };

    // A break every kRun bytes inside each line longer than textlayout::kLongestLine, never next
    // to a line end and, in UTF-8, moved back to the start of a character.
    static DisplayBreaks forText(std::string_view text, TextEncoding encoding);

    bool empty() const { return m_breaks.empty(); }
    long count() const { return long(m_breaks.size()); }
    // The file's byte position of each break, for putting the text in.
    long byteAt(long index) const { return m_breaks[size_t(index)].byte; }

    // The text area's position of a position in the file's text; at a break, the one after it.
    long toShown(long position, Unit unit) const;
    // The file's position of a position in the text area; both sides of a break give the break.
    long toFile(long position, Unit unit) const;

    // The file's bytes [from, to) out of the text area's bytes `shown`: a view into `shown` when no
    // break lies between, else a copy in `buffer`.
    std::string_view fileBytes(std::string_view shown, long from, long to, std::string &buffer) const;
    // The file's whole text as the pieces of `shown` between the breaks.
    std::vector<std::string_view> filePieces(std::string_view shown) const;

private:
    struct Break
    {
        long byte = 0;
        long character = 0;
    };
    static long at(const Break &point, Unit unit) { return unit == Unit::Byte ? point.byte : point.character; }

    std::vector<Break> m_breaks;
};
