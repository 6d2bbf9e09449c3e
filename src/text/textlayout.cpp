// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/textlayout.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace textlayout {

namespace {

using Sci = QsciScintillaBase;

} // namespace

void useStylelessDocument(QsciScintillaBase &area)
{
    // A plain text is never styled, yet the default document keeps a style byte beside every text
    // byte.
    //
    // NOTE: QsciScintilla's document() handle still names the dropped default document; nothing
    // here shares documents between text areas, and its destructor never passes that pointer on.
    useDocument(area, reinterpret_cast<void *>(
                          area.SendScintilla(Sci::SCI_CREATEDOCUMENT, 0UL, long(Sci::SC_DOCUMENTOPTION_STYLES_NONE))));
}

void useDocument(QsciScintillaBase &area, void *document)
{
    // The widget takes its own reference to the new document and drops its old one; ours goes at
    // once, so the widget's is the only one left.
    const long eol = area.SendScintilla(Sci::SCI_GETEOLMODE);
    area.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, document);
    area.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, document);
    area.SendScintilla(Sci::SCI_SETEOLMODE, eol);
}

qsizetype typingRoom(qsizetype bytes)
{
    return std::clamp<qsizetype>(bytes / 16, 4096, 1024 * 1024);
}

void keepLayoutsOnScreenOnly(QsciScintillaBase &area)
{
    area.SendScintilla(Sci::SCI_SETLAYOUTCACHE, long(Sci::SC_CACHE_PAGE));
}

namespace {

// NOTE: the widget's idle work is a zero-interval QTimer of its inner Scintilla object, made when
// a wrap is first pending; wrapping is its only idle work here (no lexer, no idle styling).
// Stopped from outside, it stays stopped: the widget believes it still runs. The inner object
// has no parent; its direct pointer is that object, a QObject first.
QTimer *idleTimer(QsciScintillaBase &area)
{
    const auto *inner = reinterpret_cast<QObject *>(area.SendScintilla(Sci::SCI_GETDIRECTPOINTER));
    if (!inner || !inner->inherits("QsciScintillaQt"))
        return nullptr;
    const QList<QTimer *> timers = inner->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    const auto idle = std::find_if(timers.cbegin(), timers.cend(), [](const QTimer *timer) { return timer->interval() == 0; });
    return idle == timers.cend() ? nullptr : *idle;
}

} // namespace

void keepBackgroundWrapShort(QsciScintillaBase &area)
{
    QTimer *timer = idleTimer(area);
    if (!timer)
        return;
    // Steps follow each other at once; after a pause the widget has finished a run and begun another.
    constexpr qint64 kPauseMs = 100;
    auto run = std::make_shared<QElapsedTimer>();
    auto step = std::make_shared<QElapsedTimer>();
    QObject::connect(timer, &QTimer::timeout, &area, [timer, run, step] {
        if (!step->isValid() || step->elapsed() > kPauseMs)
            run->start();
        step->start();
        if (run->elapsed() >= kBackgroundWrapMs)
            timer->stop();
    });
}

void wrapWholeOnlyIfSmall(QsciScintillaBase &area)
{
    QTimer *timer = idleTimer(area);
    if (!timer || !timer->isActive())
        return;
    timer->stop();
    if (area.SendScintilla(Sci::SCI_GETLENGTH) > kBackgroundWrapBytes)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&area, &QsciScintillaBase::SCN_PAINTED, timer, [timer, connection] {
        QObject::disconnect(*connection);
        timer->start();
    });
}

bool fitsInPlaceOfSelection(const QsciScintillaBase &area, std::string_view bytes)
{
    return fitsInPlaceOfSelection(area, lineSpans(bytes));
}

bool fitsInPlaceOfSelection(const QsciScintillaBase &area, const LineSpans &lines)
{
    return fitsInPlaceOf(area, area.SendScintilla(Sci::SCI_GETSELECTIONSTART), area.SendScintilla(Sci::SCI_GETSELECTIONEND),
                         lines);
}

bool fitsInPlaceOf(const QsciScintillaBase &area, long start, long end, const LineSpans &lines)
{
    // The new text joins what stays of the line before the range and of the line after it.
    const auto send = [&area](unsigned int message, long position) {
        return area.SendScintilla(message, static_cast<unsigned long>(position));
    };
    const qsizetype before = start - send(Sci::SCI_POSITIONFROMLINE, send(Sci::SCI_LINEFROMPOSITION, start));
    const qsizetype after = send(Sci::SCI_GETLINEENDPOSITION, send(Sci::SCI_LINEFROMPOSITION, end)) - end;
    if (!lines.broken)
        return before + lines.first + after <= kLongestLine;
    return before + lines.first <= kLongestLine && lines.last + after <= kLongestLine && lines.longest <= kLongestLine;
}

namespace {

// Past this a change's wrap takes longer than a frame: about 70 microseconds a line.
constexpr qsizetype kLargeChange = 64 * 1024;

} // namespace

// Scrolling to the caret shows other lines, which that paint wraps in turn.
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

void showCaretAt(QsciScintillaBase &area, long position)
{
    area.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(position), position);
    area.SendScintilla(Sci::SCI_CHOOSECARETX);
    scrollCaretAfterPaint(area);
}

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
    wrapWholeOnlyIfSmall(m_area);
    m_area.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                         static_cast<unsigned long>(m_area.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(m_topLine))));
    scrollCaretAfterPaint(m_area);
}

} // namespace textlayout
