// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/caretkeys.h"

#include "text/textlayout.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QKeyEvent>

namespace textlayout {

namespace {

using Sci = QsciScintillaBase;

} // namespace

namespace {

enum class Move { None, DocumentEnd, Line, Page, DisplayLine, InLine, Unwrapped };

struct Command
{
    Move move = Move::None;
    int forward = 0; // toward the end: 1, toward the start: -1
    bool extend = false;
};

Command commandFor(int command)
{
    switch (command) {
    case QsciCommand::DocumentStart: return {Move::DocumentEnd, -1, false};
    case QsciCommand::DocumentStartExtend: return {Move::DocumentEnd, -1, true};
    case QsciCommand::DocumentEnd: return {Move::DocumentEnd, 1, false};
    case QsciCommand::DocumentEndExtend: return {Move::DocumentEnd, 1, true};
    case QsciCommand::LineUp: return {Move::Line, -1, false};
    case QsciCommand::LineUpExtend: return {Move::Line, -1, true};
    case QsciCommand::LineDown: return {Move::Line, 1, false};
    case QsciCommand::LineDownExtend: return {Move::Line, 1, true};
    case QsciCommand::PageUp: return {Move::Page, -1, false};
    case QsciCommand::PageUpExtend: return {Move::Page, -1, true};
    case QsciCommand::PageDown: return {Move::Page, 1, false};
    case QsciCommand::PageDownExtend: return {Move::Page, 1, true};
    case QsciCommand::HomeDisplay: return {Move::DisplayLine, -1, false};
    case QsciCommand::HomeDisplayExtend: return {Move::DisplayLine, -1, true};
    case QsciCommand::LineEndDisplay: return {Move::DisplayLine, 1, false};
    case QsciCommand::LineEndDisplayExtend: return {Move::DisplayLine, 1, true};
    case QsciCommand::CharLeft:
    case QsciCommand::CharLeftExtend:
    case QsciCommand::CharRight:
    case QsciCommand::CharRightExtend:
    case QsciCommand::Home:
    case QsciCommand::HomeExtend:
    case QsciCommand::VCHome:
    case QsciCommand::VCHomeExtend:
    case QsciCommand::LineEnd:
    case QsciCommand::LineEndExtend:
        return {Move::InLine, 0, false};
    // What these do depends on the document's lines only, never on how they are wrapped.
    case QsciCommand::WordLeft:
    case QsciCommand::WordLeftExtend:
    case QsciCommand::WordRight:
    case QsciCommand::WordRightExtend:
    case QsciCommand::WordLeftEnd:
    case QsciCommand::WordLeftEndExtend:
    case QsciCommand::WordRightEnd:
    case QsciCommand::WordRightEndExtend:
    case QsciCommand::WordPartLeft:
    case QsciCommand::WordPartLeftExtend:
    case QsciCommand::WordPartRight:
    case QsciCommand::WordPartRightExtend:
    case QsciCommand::ParaUp:
    case QsciCommand::ParaUpExtend:
    case QsciCommand::ParaDown:
    case QsciCommand::ParaDownExtend:
    case QsciCommand::DeleteWordLeft:
    case QsciCommand::DeleteWordRight:
    case QsciCommand::DeleteWordRightEnd:
    case QsciCommand::DeleteLineLeft:
    case QsciCommand::DeleteLineRight:
    case QsciCommand::LineTranspose:
        return {Move::Unwrapped, 0, false};
    default:
        return {};
    }
}

} // namespace

CaretKeys::CaretKeys(QsciScintilla &area)
    : m_area(area)
{
    QObject::connect(&area, &QsciScintillaBase::SCN_MODIFIED, &area, [this] { forgetColumn(); });
}

CaretKeys::~CaretKeys() = default;

const QsciCommand *CaretKeys::boundTo(const QKeyEvent &event) const
{
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A key the toolkit has no code for would match every command left without a key.
    const int key = event.key() && event.key() != Qt::Key_unknown ? event.key() | int(modifiers) : 0;
    return key ? m_area.standardCommands()->boundTo(key) : nullptr;
}

bool CaretKeys::run(const QKeyEvent &event)
{
    const QsciCommand *bound = boundTo(event);
    const Command command = commandFor(bound ? int(bound->command()) : 0);
    // One plain selection is all the moves here know of. Other keys leave the column: those that
    // change the text, or the caret's place, make it new anyway.
    if (command.move == Move::None || send(Sci::SCI_GETSELECTIONS) != 1)
        return false;
    switch (command.move) {
    case Move::DocumentEnd:
        moveToEnd(command.forward > 0, command.extend);
        break;
    case Move::Line:
        moveByLine(command.forward, command.extend);
        return true; // keeps the column
    case Move::Page:
        moveByPage(command.forward, command.extend);
        return true;
    case Move::DisplayLine:
        moveInDisplayLine(command.forward > 0, command.extend);
        break;
    case Move::InLine:
        moveInLine(int(bound->command()));
        break;
    case Move::Unwrapped:
        runUnwrapped(int(bound->command()));
        break;
    case Move::None:
        break;
    }
    forgetColumn();
    return true;
}

long CaretKeys::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return m_area.SendScintilla(message, wParam, lParam);
}

void CaretKeys::select(long anchor, long caret)
{
    // Places the caret and scrolls to it with the lines around it, never the whole text.
    send(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

int CaretKeys::column(long caret) const
{
    return caret == m_columnCaret ? m_columnX : int(send(Sci::SCI_POINTXFROMPOSITION, 0, caret));
}

void CaretKeys::moveToEnd(bool toEnd, bool extend)
{
    // The lines shown at the far end are wrapped by the next paint; the caret is made visible
    // once more after it, as those lines may have pushed it down.
    const long target = toEnd ? send(Sci::SCI_GETLENGTH) : 0;
    if (extend)
        select(send(Sci::SCI_GETANCHOR), target);
    else
        send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(target));
    send(Sci::SCI_CHOOSECARETX);
    scrollCaretAfterPaint(m_area);
}

void CaretKeys::moveByLine(int direction, bool extend)
{
    // The display line above or below, at the x the run of moves began at. The lines next to
    // those on screen are wrapped already: the widget wraps a few beyond the screen as it paints.
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const int x = column(caret);
    long y = send(Sci::SCI_POINTYFROMPOSITION, 0, caret);
    if (y < 0 || y >= m_area.viewport()->height()) {
        // Scrolled away: the caret's line may not be wrapped yet. Shown and painted, it is.
        send(Sci::SCI_SCROLLCARET);
        m_area.viewport()->repaint();
        y = send(Sci::SCI_POINTYFROMPOSITION, 0, caret);
    }
    const long lineY = y + direction * send(Sci::SCI_TEXTHEIGHT, 0);
    long target = send(Sci::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x), lineY);
    // Where a wrap leaves the point on the caret's own row, or past the row below, step back.
    if (direction < 0) {
        while (target > 0 && send(Sci::SCI_POINTYFROMPOSITION, 0, target) == y)
            target = send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(target));
    } else if (target != send(Sci::SCI_GETLENGTH)) {
        while (target > caret && send(Sci::SCI_POINTYFROMPOSITION, 0, target) > lineY)
            target = send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(target));
    }
    select(extend ? send(Sci::SCI_GETANCHOR) : target, target);
    m_columnCaret = target;
    m_columnX = x;
}

void CaretKeys::moveByPage(int direction, bool extend)
{
    // The view moves by a screen less one line and the caret keeps its row on screen; at either
    // end of the text, where the view cannot move, the caret moves by the same amount.
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const int x = column(caret);
    const long y = send(Sci::SCI_POINTYFROMPOSITION, 0, caret);
    const long lineHeight = send(Sci::SCI_TEXTHEIGHT, 0);
    const long onScreen = send(Sci::SCI_LINESONSCREEN);
    const long page = std::max(onScreen - 1, 1L);
    const long displayed = send(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(send(Sci::SCI_GETLINECOUNT)));
    const long lastTop = std::max(0L, displayed - (send(Sci::SCI_GETENDATLASTLINE) ? onScreen : 1));
    const long top = send(Sci::SCI_GETFIRSTVISIBLELINE);
    const long newTop = std::clamp(top + direction * page, 0L, lastTop);
    if (newTop != top) {
        send(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(newTop));
        // The lines now on screen may not be wrapped yet: a paint wraps them, so that the caret
        // lands on the row it would have with the whole text wrapped.
        m_area.viewport()->repaint();
    }
    const long targetY = y + (top + direction * page - newTop) * lineHeight;
    const long target = send(Sci::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x), targetY);
    select(extend ? send(Sci::SCI_GETANCHOR) : target, target);
    m_columnCaret = target;
    m_columnX = x;
    scrollCaretAfterPaint(m_area);
}

void CaretKeys::moveInDisplayLine(bool toEnd, bool extend)
{
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const long y = send(Sci::SCI_POINTYFROMPOSITION, 0, caret);
    long target = send(Sci::SCI_POSITIONFROMPOINT, toEnd ? 1UL << 24 : 0UL, y);
    // The place a line wraps at is shown at the start of the next row: the end of this one is
    // the character before it.
    if (toEnd && send(Sci::SCI_POINTYFROMPOSITION, 0, target) != y)
        target = send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(target));
    select(extend ? send(Sci::SCI_GETANCHOR) : target, target);
    send(Sci::SCI_CHOOSECARETX);
}

void CaretKeys::moveInLine(int command)
{
    // The commonest keys without the second view, whose layout of a long line after each change
    // to it would cost as much again as the text area's own.
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const long anchor = send(Sci::SCI_GETANCHOR);
    const auto line = static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    const long lineStart = send(Sci::SCI_POSITIONFROMLINE, line);
    bool extend = true;
    long target = caret;
    switch (command) {
    case QsciCommand::CharLeft:
    case QsciCommand::CharRight:
        extend = false;
        // A selection collapses to its end on that side.
        if (caret != anchor) {
            target = command == QsciCommand::CharLeft ? std::min(caret, anchor) : std::max(caret, anchor);
            break;
        }
        [[fallthrough]];
    case QsciCommand::CharLeftExtend:
    case QsciCommand::CharRightExtend: {
        const bool left = command == QsciCommand::CharLeft || command == QsciCommand::CharLeftExtend;
        target = send(left ? Sci::SCI_POSITIONBEFORE : Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(caret));
        break;
    }
    case QsciCommand::Home:
        extend = false;
        [[fallthrough]];
    case QsciCommand::HomeExtend:
        target = lineStart;
        break;
    case QsciCommand::VCHome:
        extend = false;
        [[fallthrough]];
    case QsciCommand::VCHomeExtend: {
        // To the first character after the indentation, or from there to the line's start.
        const long indented = send(Sci::SCI_GETLINEINDENTPOSITION, line);
        target = caret == indented ? lineStart : indented;
        break;
    }
    case QsciCommand::LineEnd:
        extend = false;
        [[fallthrough]];
    default: // LineEndExtend
        target = send(Sci::SCI_GETLINEENDPOSITION, line);
        break;
    }
    select(extend ? anchor : target, target);
    send(Sci::SCI_CHOOSECARETX);
}

void CaretKeys::dropSecondView()
{
    m_unwrapped.reset();
}

QsciScintillaBase &CaretKeys::unwrapped()
{
    if (!m_unwrapped) {
        m_unwrapped = std::make_unique<QsciScintillaBase>();
        // Its change notices would go to assistive tools, which count every character before
        // each change: the text area tells them already.
        m_unwrapped->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    }
    const long document = send(Sci::SCI_GETDOCPOINTER);
    if (m_unwrapped->SendScintilla(Sci::SCI_GETDOCPOINTER) != document)
        m_unwrapped->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, reinterpret_cast<void *>(document));
    return *m_unwrapped;
}

std::optional<std::pair<long, long>> CaretKeys::deletion(const QKeyEvent &event)
{
    const QsciCommand *bound = boundTo(event);
    if (!bound || send(Sci::SCI_GETSELECTIONS) != 1)
        return std::nullopt;
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const long start = send(Sci::SCI_GETSELECTIONSTART);
    const long end = send(Sci::SCI_GETSELECTIONEND);
    // The word deletions remove what the word moves pass over: the same search for a word's start.
    const auto wordMove = [this, caret](int move) {
        QsciScintillaBase &view = unwrapped();
        view.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret));
        view.SendScintilla(static_cast<unsigned int>(move));
        return view.SendScintilla(Sci::SCI_GETCURRENTPOS);
    };
    switch (bound->command()) {
    case QsciCommand::DeleteBack:
        if (start != end)
            return std::pair(start, end);
        return std::pair(send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(caret)), caret);
    case QsciCommand::Delete:
        if (start != end)
            return std::pair(start, end);
        return std::pair(caret, send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(caret)));
    case QsciCommand::DeleteWordLeft:
        return std::pair(wordMove(Sci::SCI_WORDLEFT), caret);
    case QsciCommand::DeleteWordRight:
        return std::pair(caret, wordMove(Sci::SCI_WORDRIGHT));
    case QsciCommand::DeleteWordRightEnd:
        return std::pair(caret, wordMove(Sci::SCI_WORDRIGHTEND));
    default:
        // The line deletions and the line swap leave every other line as long as it was.
        return std::nullopt;
    }
}

void CaretKeys::runUnwrapped(int command)
{
    unwrapped();
    m_unwrapped->SendScintilla(Sci::SCI_SETSELECTION, static_cast<unsigned long>(send(Sci::SCI_GETCURRENTPOS)),
                               send(Sci::SCI_GETANCHOR));
    m_unwrapped->SendScintilla(static_cast<unsigned int>(command));
    select(m_unwrapped->SendScintilla(Sci::SCI_GETANCHOR), m_unwrapped->SendScintilla(Sci::SCI_GETCURRENTPOS));
    send(Sci::SCI_CHOOSECARETX);
}

} // namespace textlayout
