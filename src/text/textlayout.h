// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text area's layout settings: what keeps its memory near its text's size and its window
// answering with a large text (the widget's document, its layout cache, its background wrap,
// changes and caret moves that would make it wrap everything at once), and whether a change
// leaves every line short enough to lay out.

#include "text/linespans.h"

#include <QtGlobal>

#include <string_view>

class QsciScintillaBase;

namespace textlayout {

// After the next paint has wrapped the lines it shows, the caret may lie below them: scrolls to it
// until it is among them, a few rounds at most.
void scrollCaretAfterPaint(QsciScintillaBase &area);

// Puts a document without per-character style bytes in place of the widget's own; the first call
// on a new text area, before any per-document setting.
void useStylelessDocument(QsciScintillaBase &area);
// Puts a document the widget made (with one reference, which it takes) in place of its own,
// keeping the line-end mode; the code page and the read-only state are the new document's.
void useDocument(QsciScintillaBase &area, void *document);

// The room for typing that the widget's buffer gets beyond a text of `bytes` put in whole. A buffer
// of exactly the text's size is grown on the first key, or when the text is first read whole, a
// copy of the whole text and a sixth of it more (30 ms and 8 MB for 50 MB). The room is
// zero-filled, so resident: a sixteenth of the text, between 4 KiB and 1 MiB.
qsizetype typingRoom(qsizetype bytes);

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

// After a text went in with wrapping off and wrapping is back on. A text of up to
// kBackgroundWrapBytes is then wrapped whole in the background, once the widget has painted (its
// first idle step is its longest, 70-125 ms for 50 MB, and would come before the first paint). A
// larger one is wrapped only where it is shown: a wrapped start beside an unwrapped rest puts the
// scroll bar off by the start's extra rows (10 % in the middle of 2 MB after a 400 ms run), where
// a few wrapped screens leave it within a fraction of a percent.
constexpr qsizetype kBackgroundWrapBytes = 256 * 1024;
void wrapWholeOnlyIfSmall(QsciScintillaBase &area);

// Whether replacing the selection, or the bytes from start to end, with a text leaves every line
// short enough to lay out. Only the lines around the range are read.
bool fitsInPlaceOfSelection(const QsciScintillaBase &area, std::string_view bytes);
bool fitsInPlaceOfSelection(const QsciScintillaBase &area, const LineSpans &lines);
bool fitsInPlaceOf(const QsciScintillaBase &area, long start, long end, const LineSpans &lines);

// Puts the caret at a byte position, nothing selected, and scrolls to it with the lines around it
// wrapped first, never the whole text up to it.
void showCaretAt(QsciScintillaBase &area, long position);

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

} // namespace textlayout
