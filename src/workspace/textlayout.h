// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <string_view>

class QKeyEvent;
class QsciScintillaBase;

// What keeps a text area's memory near its text's size and its window answering with a large
// text: the widget's document, the moves that would make it wrap everything at once, and the
// longest line it can lay out without freezing.
namespace textlayout {

// The widget lays out a whole line at once, for wrapping, painting and after every change to it,
// at about 2 to 4 microseconds a byte: past this a single line freezes the window for a second.
constexpr qsizetype kLongestLine = 256 * 1024;

// Puts a document without per-character style bytes in place of the widget's own; the first call
// on a new text area, before any per-document setting.
void useStylelessDocument(QsciScintillaBase &area);

// The widget keeps the layout of every line it ever laid out (for a wrapped text, in time every
// line: about 11 bytes for each byte of text); only those on screen and the caret's are kept then.
// QsciScintilla::setWrapMode asks for the whole cache again, so this comes after it.
void keepLayoutsOnScreenOnly(QsciScintillaBase &area);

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

// Whether replacing the selection with bytes leaves every line short enough to lay out.
bool fitsInPlaceOfSelection(const QsciScintillaBase &area, std::string_view bytes);
bool fitsInPlaceOfSelection(const QsciScintillaBase &area, const LineSpans &lines);

// Keeps wrapping off while a large text goes in, so that the widget does not wrap every new line
// before it returns; the lines are wrapped as they are shown and the rest in the background.
// Small changes leave the wrap as it is.
class LargeChange
{
public:
    LargeChange(QsciScintillaBase &area, qsizetype size);
    ~LargeChange();
    LargeChange(const LargeChange &) = delete;
    LargeChange &operator=(const LargeChange &) = delete;

private:
    QsciScintillaBase &m_area;
    long m_wrap = 0;
    long m_topLine = -1;
};

// Runs the moves to the start or end of the document (Ctrl+Home, Ctrl+End, with or without Shift)
// without the widget's wrap of every line up to the caret; false for any other key.
bool moveToEnd(QsciScintillaBase &area, const QKeyEvent &event);

} // namespace textlayout
