// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/textlayout.h"

#include <Qsci/qsciscintillabase.h>

#include <QKeyEvent>
#include <QTimer>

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

bool fits(std::string_view text)
{
    return longestLine(text) <= kLongestLine;
}

bool fitsInPlaceOfSelection(const QsciScintillaBase &area, std::string_view bytes)
{
    // The new text joins what stays of the line before the selection and of the line after it.
    const auto send = [&area](unsigned int message, long position) {
        return area.SendScintilla(message, static_cast<unsigned long>(position));
    };
    const long start = area.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = area.SendScintilla(Sci::SCI_GETSELECTIONEND);
    const qsizetype before = start - send(Sci::SCI_POSITIONFROMLINE, send(Sci::SCI_LINEFROMPOSITION, start));
    const qsizetype after = send(Sci::SCI_GETLINEENDPOSITION, send(Sci::SCI_LINEFROMPOSITION, end)) - end;

    const size_t firstEnd = lineEnd(bytes, 0);
    if (firstEnd == bytes.size())
        return before + qsizetype(bytes.size()) + after <= kLongestLine;
    size_t lastStart = bytes.size();
    while (bytes[lastStart - 1] != '\n' && bytes[lastStart - 1] != '\r')
        --lastStart;
    return before + qsizetype(firstEnd) <= kLongestLine && qsizetype(bytes.size() - lastStart) + after <= kLongestLine
           && longestLine(bytes) <= kLongestLine;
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
    QTimer::singleShot(0, &area, [&area] { area.SendScintilla(Sci::SCI_SCROLLCARET); });
    return true;
}

} // namespace textlayout
