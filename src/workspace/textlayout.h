// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>
#include <string_view>

class QKeyEvent;
class QsciCommand;
class QsciScintilla;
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

// The widget wraps the lines it shows as it paints them, and the rest in the background until
// every line is wrapped: for a large text, a core busy for a minute that only the scroll bar's
// exact size needs. A run of that background work stops after kBackgroundWrapMs; lines it has
// not reached count one row each until they are shown. After the wrap mode is set.
constexpr int kBackgroundWrapMs = 400;
void keepBackgroundWrapShort(QsciScintillaBase &area);

// The first line end (CR or LF) at or after from, or text.size().
size_t lineEnd(std::string_view text, size_t from);

// After a text went in with wrapping off and wrapping is back on. A text of up to
// kBackgroundWrapBytes is then wrapped whole in the background, once the widget has painted (its
// first idle step is its longest, 70-125 ms for 50 MB, and would come before the first paint). A
// larger one is wrapped only where it is shown: a wrapped start beside an unwrapped rest puts the
// scroll bar off by the start's extra rows (10 % in the middle of 2 MB after a 400 ms run), where
// a few wrapped screens leave it within a fraction of a percent.
constexpr qsizetype kBackgroundWrapBytes = 256 * 1024;
void wrapWholeOnlyIfSmall(QsciScintillaBase &area);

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

// Whether replacing the selection, or the bytes from start to end, with a text leaves every line
// short enough to lay out. Only the lines around the range are read.
bool fitsInPlaceOfSelection(const QsciScintillaBase &area, std::string_view bytes);
bool fitsInPlaceOfSelection(const QsciScintillaBase &area, const LineSpans &lines);
bool fitsInPlaceOf(const QsciScintillaBase &area, long start, long end, const LineSpans &lines);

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

// Runs the widget's caret commands without its wrap of every line up to the caret, which for a
// large text not yet wrapped in the background freezes the window for as long as that takes (a
// minute for 50 MB). Moves by display lines and pages are worked out from the lines around the
// caret, which are wrapped first; moves within the document's lines, and the deletions that go
// with them, run in a second view of the same document that does not wrap, and their result is
// put in place here. The rest is left to the widget.
class CaretKeys
{
public:
    explicit CaretKeys(QsciScintilla &area);
    ~CaretKeys();
    CaretKeys(const CaretKeys &) = delete;
    CaretKeys &operator=(const CaretKeys &) = delete;

    // False for a key bound to no such command.
    bool run(const QKeyEvent &event);

    // The caret was put somewhere else: the next move up or down keeps to its new x.
    void forgetColumn() { m_columnCaret = -1; }

    // The bytes the widget's command for a key would delete, from the first to the last; nothing
    // for a key that deletes nothing, or only within the caret's line.
    std::optional<std::pair<long, long>> deletion(const QKeyEvent &event);

    // The second view lets go of the document it shares; made again on its next use.
    void dropSecondView();

    // The widget's command a key is bound to, if any.
    const QsciCommand *boundTo(const QKeyEvent &event) const;

private:
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    void select(long anchor, long caret);
    int column(long caret) const;
    void moveToEnd(bool toEnd, bool extend);
    void moveByLine(int direction, bool extend);
    void moveByPage(int direction, bool extend);
    void moveInDisplayLine(bool toEnd, bool extend);
    void moveInLine(int command);
    void runUnwrapped(int command);
    QsciScintillaBase &unwrapped();

    QsciScintilla &m_area;
    std::unique_ptr<QsciScintillaBase> m_unwrapped; // made on first use
    // The x that moves up and down keep to, while the caret stays where the last one left it.
    long m_columnCaret = -1;
    int m_columnX = 0;
};

} // namespace textlayout
