// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/textarea.h"

#include "platform/platform.h"
#include "text/formfont.h"
#include "text/textaccessible.h"
#include "text/textlayout.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <future>
#include <new>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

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
    // Drops go through dropEvent, as pastes.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    // The selection stays drawn when the focus goes elsewhere (the Find dialog).
    SendScintilla(SCI_SETSELALPHA, SC_ALPHA_NOALPHA);
    SendScintilla(SCI_HIDESELECTION, 0L);
    SendScintilla(SCI_SETMULTIPLESELECTION, 0L);
    SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 0L);
    SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0L);
    SendScintilla(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_NORM); // no modifier makes a drag rectangular
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);

    setFont(formFont(9.75));

    unbindClipboardKeys();
    // Ctrl+Shift+Z redoes as well as Ctrl+Y, as in most desktop programs.
    if (QsciCommand *redo = standardCommands()->find(QsciCommand::Redo))
        redo->setAlternateKey((Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toCombined());
    // Every insertion, from whichever command or view of the document, is looked at before it is
    // made; those checked already on the way in pass.
    SendScintilla(SCI_SETMODEVENTMASK, SendScintilla(SCI_GETMODEVENTMASK) | SC_MOD_INSERTCHECK);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, [this](int position, int type, const char *text, int length) {
        if (type & SC_MOD_INSERTCHECK)
            checkInsertion(position, length);
        else
            followChange(position, type, text, length);
    });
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

namespace {

// A paste's refusal, or a deletion's.
EditRefusal refusalOf(qsizetype inserted)
{
    return inserted > 0 ? EditRefusal::TooLargeToPaste : EditRefusal::OutOfMemory;
}

} // namespace

QString refusalText(EditRefusal refusal)
{
    switch (refusal) {
    case EditRefusal::TooLargeToPaste:
        return QStringLiteral("The text is too large to paste.");
    case EditRefusal::LineTooLong:
        return QStringLiteral("The line would be longer than 256 KiB.");
    case EditRefusal::OutOfMemory:
        break;
    }
    return QStringLiteral("There is not enough memory for this change.");
}

void TextArea::tellRefused(const std::optional<EditRefusal> &refusal)
{
    if (refusal)
        emit editRefused(*refusal);
}

void TextArea::checkInsertion(long position, long length)
{
    // The widget does not pass the text on with this notice: it is taken as one line, which it
    // is for every insertion not checked already (a Tab, a swapped line, text being composed).
    if (m_insertChecked || length <= 0 || textlayout::fitsInPlaceOf(*this, position, position, {length, length, length, false}))
        return;
    // Nothing goes in; the refusal is told after the notice, since nothing may be shown inside it.
    SendScintilla(SCI_CHANGEINSERTION, 0UL, "");
    if (!std::exchange(m_refusalPending, true)) {
        QMetaObject::invokeMethod(this, [this] {
            m_refusalPending = false;
            emit editRefused(EditRefusal::LineTooLong);
        }, Qt::QueuedConnection);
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
    m_index.inserted(byteRange(), insert.at, std::string_view(range, size_t(insert.length)));
}

ByteRange TextArea::byteRange() const
{
    return [this](long from, long length) { return bytesAt(from, length); };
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
    const long shown = m_breaks.toShown(character, DisplayBreaks::Unit::Character);
    if (m_encoding == TextEncoding::Latin1)
        return qMin(shown, SendScintilla(SCI_GETLENGTH));
    return characterIndex().byteOf(byteRange(), shown);
}

int TextArea::toCharacter(long byte) const
{
    const long shown = m_encoding == TextEncoding::Latin1 ? qBound(0L, byte, SendScintilla(SCI_GETLENGTH))
                                                          : characterIndex().characterOf(byteRange(), byte);
    return int(m_breaks.toFile(shown, DisplayBreaks::Unit::Character));
}

long TextArea::fileSize() const
{
    return SendScintilla(SCI_GETLENGTH) - m_breaks.count();
}

std::string_view TextArea::fileBytes(long from, long to, std::string &buffer) const
{
    return m_breaks.fileBytes(view(), from, to, buffer);
}

std::vector<std::string_view> TextArea::filePieces() const
{
    return m_breaks.filePieces(view());
}

long TextArea::toFileByte(int character) const
{
    return m_breaks.toFile(toByte(character), DisplayBreaks::Unit::Byte);
}

int TextArea::fromFileByte(long byte) const
{
    return toCharacter(m_breaks.toShown(byte, DisplayBreaks::Unit::Byte));
}

QString TextArea::charactersBetween(long from, long to) const
{
    if (to <= from)
        return {};
    if (m_breaks.empty()) {
        // A copy of the range alone: the whole text made contiguous would move the gap.
        QByteArray bytes(to - from + 1, '\0');
        SendScintilla(SCI_GETTEXTRANGE, from, to, bytes.data());
        bytes.chop(1);
        return decodedText(m_encoding, std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    std::string buffer;
    const DisplayBreaks::Unit bytes = DisplayBreaks::Unit::Byte;
    return decodedText(m_encoding, fileBytes(m_breaks.toFile(from, bytes), m_breaks.toFile(to, bytes), buffer));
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

int TextArea::lineCount() const
{
    // Each display break ends a line of the widget's that the file does not have.
    return int(SendScintilla(SCI_GETLINECOUNT) - m_breaks.count());
}

long TextArea::lineStartByte(int line) const
{
    long shownLine = std::clamp(line, 0, lineCount() - 1);
    for (long k = 0; k < m_breaks.count(); ++k) {
        const long breakLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(m_breaks.byteAt(k) + k));
        if (breakLine >= shownLine)
            break;
        ++shownLine;
    }
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(shownLine));
}

int TextArea::lineStart(int line) const
{
    return toCharacter(lineStartByte(line));
}

void TextArea::goToLine(int line)
{
    m_caretKeys.forgetColumn();
    textlayout::showCaretAt(*this, lineStartByte(line));
}

bool TextArea::ranOutOfMemory() const
{
    const long status = SendScintilla(SCI_GETSTATUS);
    return status != SC_STATUS_OK && status < SC_STATUS_WARN_START;
}

long TextArea::byteLength() const
{
    return SendScintilla(SCI_GETLENGTH);
}

long TextArea::gapPosition() const
{
    return std::clamp(SendScintilla(SCI_GETGAPPOSITION), 0L, byteLength());
}

std::string_view TextArea::bytesAt(long from, long count) const
{
    if (count <= 0)
        return {};
    const auto *data = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), count));
    return {data ? data : "", size_t(data ? count : 0)};
}

void TextArea::setText(const QByteArray &bytes)
{
    putText(bytes, false, std::nullopt);
}

void TextArea::setText(const QByteArray &bytes, TextEncoding encoding)
{
    putText(bytes, false, encoding);
}

void TextArea::setLongLinedText(const QByteArray &bytes)
{
    putText(bytes, true, std::nullopt);
}

void TextArea::setLoadedText(TextLoader &&loader)
{
    void *document = loader.takeDocument();
    if (!document) {
        setText(QByteArray());
        return;
    }
    replaceText([this, document] {
        // The document the text area had goes, and the second view's hold on it with it.
        m_caretKeys.dropSecondView();
        textlayout::useDocument(*this, document);
        m_breaks = DisplayBreaks();
        m_encoding = encodingFor(view(), &m_index);
        if (m_encoding == TextEncoding::Latin1)
            m_index.clear();
        setUtf8(m_encoding == TextEncoding::Utf8);
    });
}

namespace {

constexpr size_t kJoined = size_t(1) << 20;
// From this size a text is checked beside the widget making room for it.
constexpr qsizetype kCheckedBeside = qsizetype(1) << 20;

} // namespace

void TextArea::putText(const QByteArray &bytes, bool longLined, std::optional<TextEncoding> encoding)
{
    replaceText([&] {
        SendScintilla(SCI_CLEARALL);
        // The encoding is set before the text goes in: a code page changed afterwards made loading a
        // large ISO-8859-1 file take half as long again. The index is built from the same bytes, in
        // the pass that checks them.
        const std::string_view text(bytes.constData(), size_t(bytes.size()));
        const unsigned long room = static_cast<unsigned long>(bytes.size() + 1 + textlayout::typingRoom(bytes.size()));
        // The room does not depend on the encoding: for a large text the widget makes it (zeroing
        // every page) on this thread while another checks the bytes, which hides the check.
        CharacterIndex index;
        const auto check = [&] { return encodingFor(text, longLined ? nullptr : &index); };
        std::future<TextEncoding> checked;
        if (!longLined && bytes.size() >= kCheckedBeside) {
            try {
                checked = std::async(std::launch::async, check);
            } catch (const std::system_error &) {
                // no thread to be had: checked here, then
            }
        }
        if (checked.valid())
            SendScintilla(SCI_ALLOCATE, room);
        m_encoding = checked.valid() ? checked.get() : check();
        m_index = std::move(index);
        if (encoding == TextEncoding::Latin1)
            m_encoding = TextEncoding::Latin1;
        m_breaks = longLined ? DisplayBreaks::forText(text, m_encoding) : DisplayBreaks();
        if (m_encoding == TextEncoding::Latin1)
            m_index.clear();
        setUtf8(m_encoding == TextEncoding::Utf8);
        SendScintilla(SCI_ALLOCATE, room + static_cast<unsigned long>(m_breaks.count()));
        // With breaks, the pieces go in joined a MiB at a time: an insertion costs the widget more
        // than the copy, and there is one every half KiB.
        std::string joined;
        const auto add = [this](std::string_view piece) {
            SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(piece.size()), piece.data());
        };
        long from = 0;
        for (long k = 0; k < m_breaks.count(); ++k) {
            const long at = m_breaks.byteAt(k);
            joined.append(bytes.constData() + from, size_t(at - from));
            joined += '\n';
            from = at;
            if (joined.size() >= kJoined) {
                add(joined);
                joined.clear();
            }
        }
        add(joined);
        add(text.substr(size_t(from)));
        // The index counts the widget's characters, the breaks among them.
        if (longLined && m_encoding == TextEncoding::Utf8)
            m_index.rebuild(view());
    });
}

void TextArea::replaceText(const std::function<void()> &put)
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
    if (!m_breaks.empty())
        setReadOnly(false); // ours, for the text it replaces
    try {
        put();
    } catch (const std::bad_alloc &) {
        // Out of memory part of the way in: the document goes, with all it took, and an empty
        // one takes its place. The caller learns of it from the widget's status.
        m_caretKeys.dropSecondView();
        textlayout::useStylelessDocument(*this);
        m_encoding = TextEncoding::Utf8;
        m_breaks = DisplayBreaks();
        m_index.clear();
        applyEncoding();
        SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
        SendScintilla(SCI_SETSTATUS, long(SC_STATUS_BADALLOC));
    }
    SendScintilla(SCI_SETMODEVENTMASK, notices);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETWRAPMODE, wrap);
    SendScintilla(SCI_GOTOPOS, 0L);
    if (!m_breaks.empty())
        setReadOnly(true);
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
    // The widget scrolls to it counting unwrapped lines as one row each; the paint wraps them.
    textlayout::scrollCaretAfterPaint(*this);
}

std::string_view TextArea::selectionView(std::string &buffer) const
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (!m_breaks.empty()) {
        const DisplayBreaks::Unit bytes = DisplayBreaks::Unit::Byte;
        return fileBytes(m_breaks.toFile(start, bytes), m_breaks.toFile(end, bytes), buffer);
    }
    // Only the selection is made contiguous, not the whole text.
    const long length = end - start;
    const auto *data = reinterpret_cast<const char *>(
        length > 0 ? SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length) : 0L);
    return data ? std::string_view(data, size_t(length)) : std::string_view();
}

QByteArray TextArea::selText() const
{
    std::string buffer;
    const std::string_view selected = selectionView(buffer);
    return QByteArray(selected.data(), qsizetype(selected.size()));
}

void TextArea::setSelText(const QByteArray &bytes)
{
    if (m_encoding == TextEncoding::Utf8 && !isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        tellRefused(replaceSelection(latin1Text(bytes)));
        return;
    }
    tellRefused(putInPlaceOfSelection(bytes));
}

namespace {

// UTF-16 units of a large paste encoded at a time.
constexpr qsizetype kPasteUnits = qsizetype(1) << 20;

// Past this a paste shows the wait cursor, as a load does. A paste of more UTF-16 units than a
// piece holds is always larger.
constexpr qsizetype kWaitBytes = 1000 * 1000;
static_assert(kPasteUnits > kWaitBytes);

// CR and LF each counted: at most twice the lines a text adds.
template<typename Text>
qsizetype lineEnds(const Text &text)
{
    if (text.size() <= kPasteUnits)
        return 0; // not asked for
    return std::count_if(text.cbegin(), text.cend(), [](auto c) { return c == '\n' || c == '\r'; });
}

} // namespace

// Bytes that the document's encoding can hold as they are.
std::optional<EditRefusal> TextArea::putInPlaceOfSelection(const QByteArray &bytes)
{
    if (isReadOnly())
        return std::nullopt;
    // Taking the selection away joins the lines around it, too.
    if (!textlayout::fitsInPlaceOfSelection(*this, {bytes.constData(), size_t(bytes.size())}))
        return bytes.isEmpty() ? EditRefusal::LineTooLong : EditRefusal::TooLargeToPaste;
    std::optional<platform::WaitCursor> wait;
    if (bytes.size() > kWaitBytes)
        wait.emplace();
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const std::optional<EditRefusal> refused = changeInOneStep(bytes.size(), lineEnds(bytes), [&](const Change &change) {
        if (bytes.size() > kPasteUnits)
            reserveFor(end - start, bytes.size(), change);
        change([&] {
            SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
            SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
        });
    });
    if (!refused)
        SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + bytes.size()));
    return refused;
}

// Room for all of a large text at once, not a regrowth (and copy) of the text for every piece.
void TextArea::reserveFor(long replaced, qsizetype size, const Change &change)
{
    change([&] {
        SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(SendScintilla(SCI_GETLENGTH) - replaced + size + 1));
    });
}

// Whether the allocator has room for what the widget takes for a large change, asked before any
// of it is made: an allocation that fails inside the widget's own insertion or deletion leaves
// its document refusing every later change. An insertion regrows the text beside its old copy,
// then adds its undo copy and the line index (4 bytes a line, regrown beside its old copy too); a
// deletion keeps a copy of what it takes for its undo.
bool TextArea::hasRoomFor(qsizetype size, qsizetype lineEnds, qsizetype removed) const
{
    const qsizetype length = SendScintilla(SCI_GETLENGTH);
    const qsizetype lines = SendScintilla(SCI_GETLINECOUNT) + lineEnds;
    const qsizetype needed = (size > 0 ? length + size + std::max(length, size + 10 * lines) : 0) + removed;
    return std::unique_ptr<char[]>(new (std::nothrow) char[size_t(needed)]) != nullptr;
}

// Runs the widget calls of one edit as one undo step, checked already. When the widget runs out
// of memory on the way, what went in is taken out again and the step leaves no redo behind, so
// the document is as it was, and the refusal is given back.
std::optional<EditRefusal> TextArea::changeInOneStep(qsizetype size, qsizetype lineEnds,
                                                     const std::function<void(const Change &)> &calls)
{
    const qsizetype removed = SendScintilla(SCI_GETSELECTIONEND) - SendScintilla(SCI_GETSELECTIONSTART);
    if (size + removed > kPasteUnits && !hasRoomFor(size, lineEnds, removed))
        return refusalOf(size);
    bool changed = false;
    const Change change = [this, &changed](const std::function<void()> &call) {
        const long length = SendScintilla(SCI_GETLENGTH);
        const auto partly = qScopeGuard([&] { changed = changed || SendScintilla(SCI_GETLENGTH) != length; });
        call();
    };
    try {
        const QScopedValueRollback checked(m_insertChecked, true);
        const textlayout::LargeChange large(*this, size);
        SendScintilla(SCI_BEGINUNDOACTION);
        const auto group = qScopeGuard([this] { SendScintilla(SCI_ENDUNDOACTION); });
        calls(change);
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        if (changed) {
            SendScintilla(SCI_UNDO);
            // A step of no text of its own joins the one before and cuts the redo off.
            SendScintilla(SCI_ADDUNDOACTION, 0UL, long(UNDO_MAY_COALESCE));
        }
    }
    return refusalOf(size);
}

QString TextArea::selectedCharacters() const
{
    std::string buffer;
    return decodedText(m_encoding, selectionView(buffer));
}

std::optional<EditRefusal> TextArea::replaceSelection(const QString &text)
{
    if (isReadOnly())
        return std::nullopt;
    // Encoded text is well-formed in either encoding: no second look at its bytes. An assistive
    // tool is told of an insertion as one piece, so it gets the text that way.
    if (m_encoding == TextEncoding::Latin1 || text.size() <= kPasteUnits || QAccessible::isActive())
        return putInPlaceOfSelection(encodedText(m_encoding, text));
    // A large paste goes in piece by piece from one small buffer: writing its whole UTF-8 form
    // first would spend fresh pages on a copy the widget copies again. It is measured first, so
    // that a refusal still changes nothing.
    const platform::WaitCursor wait;
    const Utf8Measure measure = measureUtf8(text);
    if (!textlayout::fitsInPlaceOfSelection(*this, measure.lines))
        return EditRefusal::TooLargeToPaste;
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const std::optional<EditRefusal> refused = changeInOneStep(measure.bytes, lineEnds(text), [&](const Change &change) {
        reserveFor(end - start, measure.bytes, change);
        change([&] { SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(start), end - start); });
        long at = start;
        encodeUtf8InPieces(text, kPasteUnits, [this, &at, &change](std::string_view piece) {
            change([&] {
                SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(at), at);
                SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(piece.size()), piece.data());
            });
            at += long(piece.size());
        });
    });
    if (!refused)
        SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + measure.bytes));
    return refused;
}

void TextArea::copy()
{
    if (SendScintilla(SCI_GETSELECTIONEND) > SendScintilla(SCI_GETSELECTIONSTART))
        platform::services().setClipboardText(selectedCharacters());
}

void TextArea::cut()
{
    if (SendScintilla(SCI_GETSELECTIONEND) <= SendScintilla(SCI_GETSELECTIONSTART) || isReadOnly())
        return;
    copy();
    setSelText({});
}

void TextArea::removeSelectedText()
{
    std::string buffer;
    if (!isReadOnly() && !selectionView(buffer).empty())
        setSelText({});
}

QMenu *TextArea::contextMenu()
{
    // The widget's own Delete would take the selection away unchecked.
    QMenu *menu = createStandardContextMenu();
    for (QAction *item : menu->actions()) {
        if (item->text().remove(QLatin1Char('&')) == QLatin1String("Delete")) {
            QObject::disconnect(item, &QAction::triggered, this, nullptr);
            connect(item, &QAction::triggered, this, &TextArea::removeSelectedText);
        }
    }
    return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = contextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

std::optional<EditRefusal> TextArea::pasteClipboard()
{
    if (isReadOnly())
        return std::nullopt;
    // A transfer that failed is not an empty clipboard: the selection stays.
    if (const std::optional<QString> text = platform::services().clipboardText())
        return replaceSelection(*text);
    return std::nullopt;
}

void TextArea::paste()
{
    tellRefused(pasteClipboard());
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

// A Tab over several lines indents each of them by one; else it replaces the selection.
bool TextArea::tabFits() const
{
    const auto send = [this](unsigned int message, long value) { return SendScintilla(message, static_cast<unsigned long>(value)); };
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const long first = send(SCI_LINEFROMPOSITION, start);
    long last = send(SCI_LINEFROMPOSITION, end);
    if (first == last)
        return textlayout::fitsInPlaceOfSelection(*this, std::string_view("\t"));
    if (send(SCI_POSITIONFROMLINE, last) == end)
        --last; // a line the selection only touches at its start keeps its indentation
    for (long line = first; line <= last; ++line) {
        if (send(SCI_GETLINEENDPOSITION, line) - send(SCI_POSITIONFROMLINE, line) >= textlayout::kLongestLine)
            return false;
    }
    return true;
}

// Whether what a key would change leaves every line short enough; nothing for a key whose
// insertion is left to be looked at as it goes in.
std::optional<bool> TextArea::keyFits(const QKeyEvent &event, const std::optional<std::pair<long, long>> &deleted)
{
    if (deleted)
        return textlayout::fitsInPlaceOf(*this, deleted->first, deleted->second, {});
    const QsciCommand *bound = m_caretKeys.boundTo(event);
    switch (bound ? bound->command() : QsciCommand::Command(0)) {
    case QsciCommand::Newline:
        return textlayout::fitsInPlaceOfSelection(*this, std::string_view("\r\n"));
    case QsciCommand::SelectionDuplicate: {
        // A copy of the selection after it; with none, of the caret's line, on a line of its own.
        std::string buffer;
        const std::string_view selected = selectionView(buffer);
        const long end = SendScintilla(SCI_GETSELECTIONEND);
        return selected.empty() || textlayout::fitsInPlaceOf(*this, end, end, textlayout::lineSpans(selected));
    }
    case QsciCommand::LineDuplicate:
        return true;
    case QsciCommand::Tab:
        return tabFits();
    default:
        break;
    }
    // Typed text replaces the selection: the lines around it join what is typed.
    const QString typed = event.text();
    if (typed.isEmpty() || !typed.at(0).isPrint() || (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return std::nullopt;
    const QByteArray bytes = encodedText(m_encoding, typed);
    return textlayout::fitsInPlaceOfSelection(*this, {bytes.constData(), size_t(bytes.size())});
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    // What the key's deletion takes away, or the selection typing replaces.
    const std::optional<std::pair<long, long>> deleted = isReadOnly() ? std::nullopt : m_caretKeys.deletion(*event);
    const std::optional<bool> fits = isReadOnly() ? std::nullopt : keyFits(*event, deleted);
    const QScopedValueRollback checked(m_insertChecked, m_insertChecked || fits.has_value());
    const long removed = deleted ? deleted->second - deleted->first
                                 : (fits ? SendScintilla(SCI_GETSELECTIONEND) - SendScintilla(SCI_GETSELECTIONSTART) : 0);
    if (fits == false) {
        emit editRefused(EditRefusal::LineTooLong);
    } else if (removed > kPasteUnits && !hasRoomFor(0, 0, removed)) {
        emit editRefused(EditRefusal::OutOfMemory);
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (m_encoding == TextEncoding::Utf8 && typedBeyondWidget(event)) {
        // The widget drops a key whose text lies beyond the BMP and would let a noncharacter in
        // whole; typed here, both go in as a UTF-8 document can hold them.
        tellRefused(replaceSelection(event->text()));
    } else if (!m_caretKeys.run(*event)) {
        withMemory([this, event] { QsciScintilla::keyPressEvent(event); });
        return;
    }
    event->accept();
}

void TextArea::undo()
{
    withMemory([this] { QsciScintilla::undo(); });
}

void TextArea::redo()
{
    withMemory([this] { QsciScintilla::redo(); });
}

// A widget command that runs out of memory (the undo of a large deletion, the copy a large
// deletion keeps for its undo) is refused instead of ending the program.
void TextArea::withMemory(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::bad_alloc &) {
        emit editRefused(EditRefusal::OutOfMemory);
    }
}

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    // What is committed replaces the selection; text still being composed is looked at as it goes in.
    if (!event->commitString().isEmpty() && !isReadOnly()) {
        const QByteArray bytes = encodedText(m_encoding, event->commitString());
        if (!textlayout::fitsInPlaceOfSelection(*this, {bytes.constData(), size_t(bytes.size())})) {
            emit editRefused(EditRefusal::LineTooLong);
            event->accept();
            return;
        }
    }
    const QScopedValueRollback checked(m_insertChecked, m_insertChecked || !event->commitString().isEmpty());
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

long TextArea::positionAt(const QPointF &point) const
{
    return SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(qMax(0, qRound(point.x()))),
                         long(qMax(0, qRound(point.y()))));
}

void TextArea::mousePressEvent(QMouseEvent *event)
{
    m_caretKeys.forgetColumn();
    // Middle-click pastes the primary selection at the click, as Edit > Paste pastes the
    // clipboard; the widget's own would convert line ends and drop NUL.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        if (isReadOnly())
            return;
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(positionAt(event->position())));
        if (const std::optional<QString> text = platform::services().selectionText())
            tellRefused(replaceSelection(*text));
        return;
    }
    QsciScintilla::mousePressEvent(event);
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Files go on to the frame, which opens them.
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void TextArea::dropEvent(QDropEvent *event)
{
    // The widget's drop caret goes, whatever becomes of the drop.
    QDragLeaveEvent leave;
    QsciScintilla::dragLeaveEvent(&leave);
    if (isReadOnly() || !event->mimeData()->hasText() || event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const long at = positionAt(event->position());
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        tellRefused(moveSelection(toCharacter(at)));
    } else {
        // From elsewhere, or a copy: as a paste at the drop.
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
        tellRefused(replaceSelection(event->mimeData()->text()));
    }
    event->acceptProposedAction();
}

std::optional<EditRefusal> TextArea::moveSelection(int position)
{
    const long at = toByte(position);
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (isReadOnly() || start == end || (at >= start && at <= end))
        return std::nullopt;
    const QByteArray moved = selText();
    // The lines the move touches, as they will be: the bytes taken away join the lines around
    // them, and those around the drop join the moved text's first and last lines.
    const auto send = [this](unsigned int message, long value) { return SendScintilla(message, static_cast<unsigned long>(value)); };
    const long from = send(SCI_POSITIONFROMLINE, send(SCI_LINEFROMPOSITION, std::min(start, at)));
    const long to = send(SCI_GETLINEENDPOSITION, send(SCI_LINEFROMPOSITION, std::max(end, at)));
    // Copied at once: the next range may move the widget's gap, and the bytes with it.
    const auto range = [this](long first, long last) {
        if (first >= last)
            return QByteArray();
        const auto *bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(first), last - first));
        return QByteArray(bytes, qsizetype(last - first));
    };
    const QByteArray lines = at < start ? range(from, at) + moved + range(at, start) + range(end, to)
                                        : range(from, start) + range(end, at) + moved + range(at, to);
    if (textlayout::longestLine({lines.constData(), size_t(lines.size())}) > textlayout::kLongestLine)
        return EditRefusal::LineTooLong;
    const auto insert = [this, &moved](long where) {
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(where), where);
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(moved.size()), moved.constData());
    };
    const auto remove = [this, start, end] { SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(start), end - start); };
    // The later place first, so that the earlier keeps its position.
    const std::optional<EditRefusal> refused = changeInOneStep(moved.size(), lineEnds(moved), [&](const Change &change) {
        change([&] { at > end ? insert(at) : remove(); });
        change([&] { at > end ? remove() : insert(at); });
    });
    if (!refused) {
        const long placed = at > end ? at - (end - start) : at;
        SendScintilla(SCI_SETSEL, static_cast<unsigned long>(placed), placed + long(moved.size()));
    }
    return refused;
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
    // The widget hands over its own bytes, display breaks and all.
    mime->setText(m_breaks.empty() ? decodedText(m_encoding, std::string_view(text.constData(), size_t(text.size())))
                                   : selectedCharacters());
    return mime;
}

QByteArray TextArea::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    rectangular = false;
    return encodedText(m_encoding, source->text());
}
