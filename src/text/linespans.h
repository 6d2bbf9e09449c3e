// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lines of a text in bytes, without the widget: where they end, how long they are, and the
// longest line the text area takes.

#include <QtGlobal>

#include <string_view>

namespace textlayout {

// The widget lays out a whole line at once, for wrapping, painting and after every change to it,
// at about 2 to 4 microseconds a byte: past this a single line freezes the window for a second.
constexpr qsizetype kLongestLine = 256 * 1024;

// The first line end (CR or LF) at or after from, or text.size().
size_t lineEnd(std::string_view text, size_t from);

// The length of the longest line, counting CR and LF alike as line ends.
qsizetype longestLine(std::string_view text);

// Follows a text given in pieces, as a file is read, and tells as soon as one of its lines is too
// long to lay out, so that a huge single line is refused before its bytes are held.
class LineLengthCheck
{
public:
    // False once a line, counted across pieces, is longer than kLongestLine.
    bool add(std::string_view piece);

private:
    qsizetype m_line = 0; // the length so far of the line the last piece ended in
};

// The lines of a text in bytes, CR and LF both ending one: before its first line end, after its
// last and the longest of all; without a line end, first and last are the whole text.
struct LineSpans
{
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype longest = 0;
    bool broken = false; // holds a line end
};
LineSpans lineSpans(std::string_view text);

} // namespace textlayout
