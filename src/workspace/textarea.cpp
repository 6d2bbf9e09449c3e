// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/textarea.h"

#include "platform/platform.h"
#include "workspace/textaccessible.h"
#include "workspace/textlayout.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

TextArea::TextArea(QWidget *parent)
    : QsciScintilla(parent)
{
    textlayout::useStylelessDocument(*this);
    textaccessible::install();
    textaccessible::watchChanges(*this);
    setObjectName(QStringLiteral("Text1"));
    setUtf8(false);
    setEolMode(QsciScintilla::EolWindows);
    setEolVisibility(false);
    setWrapMode(QsciScintilla::WrapWord);
    textlayout::keepLayoutsOnScreenOnly(*this); // after setWrapMode, which asks for the whole cache
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setFolding(QsciScintilla::NoFoldStyle);
    setBraceMatching(QsciScintilla::NoBraceMatch);
    setAutoIndent(false);
    setAcceptDrops(false);

    // The selection stays drawn when the focus goes elsewhere (the Find dialog).
    SendScintilla(SCI_SETSELALPHA, SC_ALPHA_NOALPHA);
    SendScintilla(SCI_HIDESELECTION, 0L);
    SendScintilla(SCI_SETMULTIPLESELECTION, 0L);
    SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 0L);
    SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0L);
    SendScintilla(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_NORM); // no modifier makes a drag rectangular
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    font.setBold(true);
    setFont(font);

    unbindClipboardKeys();
}

void TextArea::unbindClipboardKeys()
{
    // QScintilla claims every key of its command table as a shortcut override; unbinding its
    // clipboard commands hands Ctrl+C and Ctrl+V to the menus and the rest to keyPressEvent.
    // The rectangular-selection keys go too: the text area keeps one plain selection.
    QsciCommandSet *commands = standardCommands();
    for (QsciCommand *command : commands->commands()) {
        switch (command->command()) {
        case QsciCommand::LineCut:
        case QsciCommand::LineCopy:
        case QsciCommand::SelectionCut:
        case QsciCommand::SelectionCopy:
        case QsciCommand::Paste:
        case QsciCommand::LineDownRectExtend:
        case QsciCommand::LineUpRectExtend:
        case QsciCommand::CharLeftRectExtend:
        case QsciCommand::CharRightRectExtend:
        case QsciCommand::HomeRectExtend:
        case QsciCommand::VCHomeRectExtend:
        case QsciCommand::LineEndRectExtend:
        case QsciCommand::PageUpRectExtend:
        case QsciCommand::PageDownRectExtend:
            command->setKey(0);
            command->setAlternateKey(0);
            break;
        default:
            break;
        }
    }
}

QByteArray TextArea::text() const
{
    const std::string_view bytes = view();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::string_view TextArea::view() const
{
    const long size = SendScintilla(SCI_GETLENGTH);
    const auto *data = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return {data ? data : "", size_t(data ? size : 0)};
}

void TextArea::setText(const QByteArray &bytes)
{
    // Wrapping stays off while the text goes in, or Scintilla would wrap every line before
    // returning and freeze the window on a large file; switched back on, it wraps what is shown
    // and the rest as it is needed. Undo stays off too: the history is emptied anyway, and
    // collecting it would keep a second copy of the whole text for a moment.
    //
    // The change notices stay off as well: for each insertion the widget copies the inserted
    // text into a QString for assistive tools, a second and third copy of a large file. One
    // textChanged afterwards keeps the change rule.
    const long wrap = SendScintilla(SCI_GETWRAPMODE);
    const long notices = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETWRAPMODE, long(SC_WRAP_NONE));
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(bytes.size()) + 1);
    SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    SendScintilla(SCI_SETMODEVENTMASK, notices);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETWRAPMODE, wrap);
    SendScintilla(SCI_GOTOPOS, 0L);
    emit textChanged();
}

int TextArea::length() const
{
    return int(SendScintilla(SCI_GETLENGTH));
}

int TextArea::selStart() const
{
    return int(SendScintilla(SCI_GETSELECTIONSTART));
}

void TextArea::setSelStart(int position)
{
    position = qBound(0, position, length());
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
}

int TextArea::selLength() const
{
    return int(SendScintilla(SCI_GETSELECTIONEND) - SendScintilla(SCI_GETSELECTIONSTART));
}

void TextArea::setSelLength(int count)
{
    const int start = selStart();
    const int end = qBound(start, start + qMax(0, count), length());
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), static_cast<long>(end));
}

QByteArray TextArea::selText() const
{
    const int start = selStart();
    return text().mid(start, selLength());
}

void TextArea::setSelText(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && !textlayout::fitsInPlaceOfSelection(*this, {bytes.constData(), size_t(bytes.size())})) {
        platform::MessageBox(QStringLiteral("The text is too large to paste."), platform::kOkOnly);
        return;
    }
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    {
        const textlayout::LargeChange large(*this, bytes.size());
        SendScintilla(SCI_BEGINUNDOACTION);
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
        SendScintilla(SCI_ENDUNDOACTION);
    }
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + bytes.size()));
}

void TextArea::copy()
{
    if (selLength() > 0)
        platform::services().setClipboardText(latin1Text(selText()));
}

void TextArea::cut()
{
    if (selLength() == 0 || isReadOnly())
        return;
    copy();
    setSelText({});
}

void TextArea::paste()
{
    if (!isReadOnly())
        setSelText(latin1Bytes(platform::services().clipboardText()));
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    QsciScintilla::focusInEvent(event);
    emit focusReceived();
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (!textlayout::moveToEnd(*this, *event)) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TextArea::mousePressEvent(QMouseEvent *event)
{
    // Middle-click pastes the X11 selection through Scintilla's converting path: left out.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QsciScintilla::mousePressEvent(event);
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QsciScintilla::mouseReleaseEvent(event);
}

QMimeData *TextArea::toMimeData(const QByteArray &text, bool) const
{
    auto *mime = new QMimeData;
    mime->setText(latin1Text(text));
    return mime;
}

QString latin1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray latin1Bytes(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character beyond the BMP becomes one '?'
        bytes[n++] = ch.unicode() <= 0xFF ? char(ch.unicode()) : '?';
    }
    bytes.truncate(n);
    return bytes;
}
