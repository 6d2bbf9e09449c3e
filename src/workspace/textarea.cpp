// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/textarea.h"

#include "platform/platform.h"
#include "workspace/textaccessible.h"
#include "workspace/textlayout.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <limits>

TextArea::TextArea(QWidget *parent)
    : QsciScintilla(parent)
{
    textlayout::useStylelessDocument(*this);
    textaccessible::install();
    textaccessible::watchChanges(*this);
    setObjectName(QStringLiteral("Text1"));
    setEolMode(QsciScintilla::EolWindows);
    setEolVisibility(false);
    setWrapMode(QsciScintilla::WrapWord);
    textlayout::keepLayoutsOnScreenOnly(*this); // after setWrapMode, which asks for the whole cache
    textlayout::keepBackgroundWrapShort(*this);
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
    // Ctrl+Shift+Z redoes as well as Ctrl+Y, as in most desktop programs.
    if (QsciCommand *redo = standardCommands()->find(QsciCommand::Redo))
        redo->setAlternateKey((Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toCombined());
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length) { followChange(position, type, text, length); });
    // Per document: after the document is in place.
    applyEncoding();
}

// The code page and the character index belong to the widget's current document: call again
// once another document is put in.
void TextArea::applyEncoding()
{
    setUtf8(m_encoding == TextEncoding::Utf8);
    if (m_encoding == TextEncoding::Utf8)
        m_index.rebuild(view());
    else
        m_index.clear();
}

void TextArea::followChange(int position, int type, const char *, int length)
{
    if (m_encoding != TextEncoding::Utf8 || length <= 0)
        return;
    takePendingInsert();
    // The change notices stop before an insertion, so that the widget's own handler of it (which
    // counts every character in front of it for assistive tools) stays off; that notice tells only
    // where and how much, and the bytes are read once they are in.
    if (type & SC_MOD_BEFOREINSERT) {
        m_pending = PendingInsert{position, length};
    } else if (type & SC_MOD_BEFOREDELETE) {
        const auto *range = reinterpret_cast<const char *>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(position), long(length)));
        m_index.removing(position, std::string_view(range, size_t(length)));
    }
}

void TextArea::takePendingInsert() const
{
    if (!m_pending || SendScintilla(SCI_GETLENGTH) != m_index.bytes() + m_pending->length)
        return;
    const auto *range = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(m_pending->at), m_pending->length));
    const PendingInsert insert = *m_pending;
    m_pending.reset();
    m_index.inserted(*this, insert.at, std::string_view(range, size_t(insert.length)));
}

const CharacterIndex &TextArea::characterIndex() const
{
    takePendingInsert();
    // Changes made while the notices were off leave it behind: it is built again.
    if (m_index.bytes() != SendScintilla(SCI_GETLENGTH)) {
        m_index.rebuild(view());
        m_pending.reset();
    }
    return m_index;
}

long TextArea::toByte(int character) const
{
    if (character <= 0)
        return 0;
    if (m_encoding == TextEncoding::Latin1)
        return qMin(long(character), SendScintilla(SCI_GETLENGTH));
    return characterIndex().byteOf(*this, character);
}

int TextArea::toCharacter(long byte) const
{
    if (m_encoding == TextEncoding::Latin1)
        return int(qBound(0L, byte, SendScintilla(SCI_GETLENGTH)));
    return int(characterIndex().characterOf(*this, byte));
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
    // The encoding is set before the text goes in: a code page changed afterwards made loading a
    // large ISO-8859-1 file take half as long again. The index is built from the same bytes, in
    // the pass that checks them.
    m_encoding = encodingFor(std::string_view(bytes.constData(), size_t(bytes.size())), &m_index);
    if (m_encoding == TextEncoding::Latin1)
        m_index.clear();
    setUtf8(m_encoding == TextEncoding::Utf8);
    // Room for typing beyond the text: a buffer allocated to its size is grown on the first key,
    // a copy of the whole text and a sixth of it more (30 ms and 8 MB for 50 MB). The room is
    // zero-filled, so resident: a sixteenth of the text, between 4 KiB and 1 MiB.
    const unsigned long typingRoom = std::clamp<unsigned long>(bytes.size() / 16, 4096, 1024 * 1024);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(bytes.size()) + 1 + typingRoom);
    SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    SendScintilla(SCI_SETMODEVENTMASK, notices);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETWRAPMODE, wrap);
    SendScintilla(SCI_GOTOPOS, 0L);
    textlayout::wrapWholeOnlyIfSmall(*this);
    emit textChanged();
}

int TextArea::length() const
{
    return toCharacter(SendScintilla(SCI_GETLENGTH));
}

int TextArea::selStart() const
{
    return toCharacter(SendScintilla(SCI_GETSELECTIONSTART));
}

void TextArea::setSelStart(int position)
{
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(toByte(position)));
}

int TextArea::selLength() const
{
    return toCharacter(SendScintilla(SCI_GETSELECTIONEND)) - toCharacter(SendScintilla(SCI_GETSELECTIONSTART));
}

void TextArea::setSelLength(int count)
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const qint64 last = qint64(toCharacter(start)) + qMax(0, count);
    const long end = toByte(int(qMin<qint64>(last, std::numeric_limits<int>::max())));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
}

std::string_view TextArea::selectionView() const
{
    // Only the selection is made contiguous, not the whole text.
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long length = SendScintilla(SCI_GETSELECTIONEND) - start;
    const auto *data = reinterpret_cast<const char *>(
        length > 0 ? SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length) : 0L);
    return data ? std::string_view(data, size_t(length)) : std::string_view();
}

QByteArray TextArea::selText() const
{
    const std::string_view selected = selectionView();
    return QByteArray(selected.data(), qsizetype(selected.size()));
}

void TextArea::setSelText(const QByteArray &bytes)
{
    if (m_encoding == TextEncoding::Utf8 && !isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        replaceSelection(latin1Text(bytes));
        return;
    }
    putInPlaceOfSelection(bytes);
}

// Bytes that the document's encoding can hold as they are.
void TextArea::putInPlaceOfSelection(const QByteArray &bytes)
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

QString TextArea::selectedCharacters() const
{
    return decodedText(m_encoding, selectionView());
}

namespace {

// UTF-16 units of a large paste encoded at a time.
constexpr qsizetype kPasteUnits = qsizetype(1) << 20;

} // namespace

void TextArea::replaceSelection(const QString &text)
{
    // Encoded text is well-formed in either encoding: no second look at its bytes. An assistive
    // tool is told of an insertion as one piece, so it gets the text that way.
    if (m_encoding == TextEncoding::Latin1 || text.size() <= kPasteUnits || QAccessible::isActive()) {
        putInPlaceOfSelection(encodedText(m_encoding, text));
        return;
    }
    // A large paste goes in piece by piece from one small buffer: writing its whole UTF-8 form
    // first would spend fresh pages on a copy the widget copies again. It is measured first, so
    // that a refusal still changes nothing.
    const Utf8Measure measure = measureUtf8(text);
    if (!textlayout::fitsInPlaceOfSelection(*this, measure.lines)) {
        platform::MessageBox(QStringLiteral("The text is too large to paste."), platform::kOkOnly);
        return;
    }
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    {
        const textlayout::LargeChange large(*this, measure.bytes);
        // Room for all of it at once, not a regrowth (and copy) of the text for every piece.
        SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(SendScintilla(SCI_GETLENGTH) - (end - start) + measure.bytes + 1));
        SendScintilla(SCI_BEGINUNDOACTION);
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
        long at = start;
        encodeUtf8InPieces(text, kPasteUnits, [this, &at](std::string_view piece) {
            SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(piece.size()), piece.data());
            at += long(piece.size());
            SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(at), at);
        });
        SendScintilla(SCI_ENDUNDOACTION);
    }
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + measure.bytes));
}

void TextArea::copy()
{
    if (!selectionView().empty())
        platform::services().setClipboardText(selectedCharacters());
}

void TextArea::cut()
{
    if (selectionView().empty() || isReadOnly())
        return;
    copy();
    setSelText({});
}

void TextArea::paste()
{
    if (isReadOnly())
        return;
    // A transfer that failed is not an empty clipboard: the selection stays.
    if (const std::optional<QString> text = platform::services().clipboardText())
        replaceSelection(*text);
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    QsciScintilla::focusInEvent(event);
    emit focusReceived();
}

namespace {

bool typedBeyondWidget(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = event->text();
    const auto surrogate = [](QChar ch) { return ch.isSurrogate(); };
    return std::any_of(typed.cbegin(), typed.cend(), surrogate) || !fitsUtf8Document(typed);
}

} // namespace

void TextArea::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (m_encoding == TextEncoding::Utf8 && typedBeyondWidget(event)) {
        // The widget drops a key whose text lies beyond the BMP and would let a noncharacter in
        // whole; typed here, both go in as a UTF-8 document can hold them.
        replaceSelection(event->text());
    } else if (!m_caretKeys.run(*event)) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_encoding == TextEncoding::Utf8 && !fitsUtf8Document(event->commitString())) {
        QInputMethodEvent fitted(event->preeditString(), event->attributes());
        fitted.setCommitString(forUtf8Document(event->commitString()), event->replacementStart(),
                               event->replacementLength());
        QsciScintilla::inputMethodEvent(&fitted);
        event->accept();
        return;
    }
    QsciScintilla::inputMethodEvent(event);
}

void TextArea::mousePressEvent(QMouseEvent *event)
{
    // Middle-click pastes the X11 selection through Scintilla's converting path: left out.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    m_caretKeys.forgetColumn();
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
    mime->setText(decodedText(m_encoding, std::string_view(text.constData(), size_t(text.size()))));
    return mime;
}

QByteArray TextArea::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    rectangular = false;
    return encodedText(m_encoding, source->text());
}
