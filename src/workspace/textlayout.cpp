// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/textlayout.h"

#include <Qsci/qsciscintillabase.h>

#include <QKeyEvent>

#include <algorithm>
#include <cstring>

namespace textlayout {

namespace {

using Sci = QsciScintillaBase;

// The first line end at or after from, or text.size().
size_t lineEnd(std::string_view text, size_t from)
{
    const char *begin = text.data() + from;
    const size_t count = text.size() - from;
    const void *lf = std::memchr(begin, '\n', count);
    const size_t lfAt = lf ? size_t(static_cast<const char *>(lf) - text.data()) : text.size();
    const void *cr = std::memchr(begin, '\r', lfAt - from);
    return cr ? size_t(static_cast<const char *>(cr) - text.data()) : lfAt;
}

} // namespace

void useStylelessDocument(QsciScintillaBase &area)
{
    // A plain text is never styled, yet the default document keeps a style byte beside every text
    // byte. The widget takes its own reference to the new document and drops the default one;
    // ours goes at once, so the widget's is the only one left.
    //
    // NOTE: QsciScintilla's document() handle still names the dropped default document; nothing
    // here shares documents between text areas, and its destructor never passes that pointer on.
    const long eol = area.SendScintilla(Sci::SCI_GETEOLMODE);
    auto *document = reinterpret_cast<void *>(
        area.SendScintilla(Sci::SCI_CREATEDOCUMENT, 0UL, long(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
    area.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, document);
    area.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, document);
    area.SendScintilla(Sci::SCI_SETEOLMODE, eol);
}

void keepLayoutsOnScreenOnly(QsciScintillaBase &area)
{
    area.SendScintilla(Sci::SCI_SETLAYOUTCACHE, long(Sci::SC_CACHE_PAGE));
}

qsizetype longestLine(std::string_view text)
{
    // memchr per line rather than a test per byte: a large file is scanned before it is shown.
    size_t longest = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = lineEnd(text, start);
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return qsizetype(longest);
}

bool LineLengthCheck::add(std::string_view piece)
{
    const size_t firstEnd = lineEnd(piece, 0);
    if (firstEnd == piece.size()) {
        m_line += qsizetype(piece.size());
        return m_line <= kLongestLine;
    }
    size_t lastStart = piece.size();
    while (piece[lastStart - 1] != '\n' && piece[lastStart - 1] != '\r')
        --lastStart;
    if (m_line + qsizetype(firstEnd) > kLongestLine || longestLine(piece) > kLongestLine)
        return false;
    m_line = qsizetype(piece.size() - lastStart);
    return true;
}

LineSpans lineSpans(std::string_view text)
{
    const size_t firstEnd = lineEnd(text, 0);
    if (firstEnd == text.size())
        return {qsizetype(text.size()), qsizetype(text.size()), qsizetype(text.size()), false};
    size_t lastStart = text.size();
    while (text[lastStart - 1] != '\n' && text[lastStart - 1] != '\r')
        --lastStart;
    return {qsizetype(firstEnd), qsizetype(text.size() - lastStart), longestLine(text), true};
}

bool fitsInPlaceOfSelection(const QsciScintillaBase &area, std::string_view bytes)
{
    return fitsInPlaceOfSelection(area, lineSpans(bytes));
}

bool fitsInPlaceOfSelection(const QsciScintillaBase &area, const LineSpans &lines)
{
    // The new text joins what stays of the line before the selection and of the line after it.
    const auto send = [&area](unsigned int message, long position) {
        return area.SendScintilla(message, static_cast<unsigned long>(position));
    };
    const long start = area.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = area.SendScintilla(Sci::SCI_GETSELECTIONEND);
    const qsizetype before = start - send(Sci::SCI_POSITIONFROMLINE, send(Sci::SCI_LINEFROMPOSITION, start));
    const qsizetype after = send(Sci::SCI_GETLINEENDPOSITION, send(Sci::SCI_LINEFROMPOSITION, end)) - end;
    if (!lines.broken)
        return before + lines.first + after <= kLongestLine;
    return before + lines.first <= kLongestLine && lines.last + after <= kLongestLine && lines.longest <= kLongestLine;
}

namespace {

// Past this a change's wrap takes longer than a frame: about 70 microseconds a line.
constexpr qsizetype kLargeChange = 64 * 1024;

// After the next paint has wrapped the lines it shows, the caret may lie below them; scrolling to
// it shows other lines, which that paint wraps in turn. A few rounds settle it.
void scrollCaretAfterPaint(QsciScintillaBase &area)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto rounds = std::make_shared<int>(3);
    *connection = QObject::connect(&area, &QsciScintillaBase::SCN_PAINTED, &area, [&area, connection, rounds] {
        const long caret = area.SendScintilla(Sci::SCI_GETCURRENTPOS);
        const long y = area.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, caret);
        const long lineHeight = area.SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL);
        if (--*rounds <= 0 || (y >= 0 && y + lineHeight <= area.viewport()->height()))
            QObject::disconnect(*connection);
        area.SendScintilla(Sci::SCI_SCROLLCARET);
    });
}

} // namespace

LargeChange::LargeChange(QsciScintillaBase &area, qsizetype size)
    : m_area(area)
{
    m_wrap = area.SendScintilla(Sci::SCI_GETWRAPMODE);
    if (size < kLargeChange || m_wrap == Sci::SC_WRAP_NONE)
        return;
    m_topLine = area.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                   static_cast<unsigned long>(area.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)));
    area.SendScintilla(Sci::SCI_SETWRAPMODE, long(Sci::SC_WRAP_NONE));
}

LargeChange::~LargeChange()
{
    if (m_topLine < 0)
        return;
    // The lines above the change keep their wrap until the widget redoes it: the same first line
    // stays on top.
    m_area.SendScintilla(Sci::SCI_SETWRAPMODE, m_wrap);
    m_area.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                         static_cast<unsigned long>(m_area.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(m_topLine))));
    scrollCaretAfterPaint(m_area);
}

bool moveToEnd(QsciScintillaBase &area, const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((event.key() != Qt::Key_Home && event.key() != Qt::Key_End)
        || (modifiers != Qt::ControlModifier && modifiers != (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;

    // The widget's own commands wrap every line up to the caret before they scroll, which for a
    // large text not yet wrapped in the background freezes the window for as long as that takes.
    // Placing the caret and scrolling to it needs only the lines around it, which the next paint
    // wraps; the caret is made visible once more after that paint, as the wrapped lines there may
    // have pushed it down.
    const unsigned long target = event.key() == Qt::Key_End ? static_cast<unsigned long>(area.SendScintilla(Sci::SCI_GETLENGTH)) : 0UL;
    if (modifiers & Qt::ShiftModifier)
        area.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(area.SendScintilla(Sci::SCI_GETANCHOR)), long(target));
    else
        area.SendScintilla(Sci::SCI_GOTOPOS, target);
    area.SendScintilla(Sci::SCI_CHOOSECARETX);
    scrollCaretAfterPaint(area);
    return true;
}

} // namespace textlayout
