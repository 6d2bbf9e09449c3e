// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text area widget: a document's bytes, its selection, its edits and their checks.

#include "text/caretkeys.h"
#include "text/characterindex.h"
#include "text/displaybreaks.h"
#include "text/textencoding.h"
#include "text/textlayout.h"
#include "text/textloader.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <functional>
#include <optional>
#include <string_view>

// Why the text area turned an edit away; the text stays as it was. Whoever asked for the edit
// tells the user, in refusalText()'s words.
enum class EditRefusal { TooLargeToPaste, LineTooLong, OutOfMemory };
QString refusalText(EditRefusal refusal);

// The text area of a document window: a plain text held as the file's bytes, with the selection
// properties the editor's commands work through. Positions and lengths count characters.
class TextArea final : public QsciScintilla
{
    Q_OBJECT

public:
    explicit TextArea(QWidget *parent = nullptr);

    // The whole text as held. Setting it chooses the encoding (UTF-8 when the bytes are
    // well-formed UTF-8, else Latin-1) and empties the undo history.
    QByteArray text() const;
    void setText(const QByteArray &bytes);
    // The same with the encoding given; UTF-8 only for bytes that are well-formed UTF-8.
    void setText(const QByteArray &bytes, TextEncoding encoding);
    // The same for a text with lines too long to lay out: held with display breaks inside them
    // (see DisplayBreaks) and read-only, since an edit could not keep the file's bytes apart from
    // the breaks. Positions, lengths and every text read below are the file's, breaks left out.
    void setLongLinedText(const QByteArray &bytes);
    // The same for the bytes given to a loader, whose document the text area takes in place of
    // its own: as setText of those bytes, without their being copied again.
    void setLoadedText(TextLoader &&loader);
    bool hasDisplayBreaks() const { return !m_breaks.empty(); }
    int length() const; // in characters

    // A new text area holds UTF-8.
    TextEncoding encoding() const { return m_encoding; }

    // Between character and byte positions of the text, clamped to it.
    long toByte(int character) const;
    int toCharacter(long byte) const;

    // Direct view of the text in the widget's buffer, display breaks and all; valid until the
    // next change.
    std::string_view view() const;

    // The file's own text, display breaks left out: its size, the bytes [from, to) of it (a view
    // of the widget's buffer, or of `buffer` where a break lies between) and all of it in pieces.
    long fileSize() const;
    std::string_view fileBytes(long from, long to, std::string &buffer) const;
    std::vector<std::string_view> filePieces() const;
    // Between characters and byte positions of the file's own text.
    long toFileByte(int character) const;
    int fromFileByte(long byte) const;
    // The characters between two of the widget's byte positions, display breaks left out.
    QString charactersBetween(long from, long to) const;

    // The file's lines, counted from 0 and ended by CR, LF or CR LF; an empty text is one line.
    int lineCount() const;
    // The character position where a line starts; past the last line, where the last one starts.
    int lineStart(int line) const;
    // Puts the caret at the start of a line (the last for one past it) and shows it, wrapping only
    // the lines around it.
    void goToLine(int line);

    // Whether the widget ran out of memory while the last large text went in.
    bool ranOutOfMemory() const;

    // The widget's bytes [from, from + count) where they lie, display breaks and all: unlike
    // view(), this leaves the widget's gap where the typing is, so that copying a large text
    // while it is typed into does not move half of it there and back. Valid until the next change.
    long byteLength() const;
    long gapPosition() const;
    std::string_view bytesAt(long from, long count) const;

    // The lower end of the selection, or the caret; setting it leaves nothing selected.
    int selStart() const;
    void setSelStart(int position);

    int selLength() const;
    void setSelLength(int length);

    // The selected bytes; setting replaces the selection (or inserts at the caret) and leaves
    // the caret after it. In a UTF-8 document bytes that are not UTF-8 go in as Latin-1 text.
    // A refusal is told through editRefused().
    QByteArray selText() const;
    void setSelText(const QByteArray &bytes);

    // The same as the desktop's text, in the document's encoding; a refusal is given back.
    QString selectedCharacters() const;
    [[nodiscard]] std::optional<EditRefusal> replaceSelection(const QString &text);

    // Clipboard transfer as characters, byte-exact both ways. pasteClipboard() gives back a
    // refusal; paste(), the widget's own (its context menu, its keys), tells it through editRefused().
    void copy() override;
    void cut() override;
    [[nodiscard]] std::optional<EditRefusal> pasteClipboard();
    void paste() override;

    // The context menu's Delete: refused where it would join lines past the longest-line limit.
    void removeSelectedText() override;
    void undo() override;
    void redo() override;
    // The standard context menu with that Delete; the caller owns it.
    QMenu *contextMenu();

    // Moves the selected bytes to a character position outside the selection, as a drag within
    // the text area does, as one undo step; refused where a line would grow past the limit.
    [[nodiscard]] std::optional<EditRefusal> moveSelection(int position);

    // What dragging the selection out hands to the desktop.
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

signals:
    void focusReceived();
    // An edit from the widget's own handling (keys, mouse, drops, its context menu, assistive
    // tools) that was turned away.
    void editRefused(EditRefusal refusal);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;

private:
    void unbindClipboardKeys();
    void applyEncoding();
    void followChange(int position, int type, const char *text, int length);
    ByteRange byteRange() const;
    const CharacterIndex &characterIndex() const;
    void takePendingInsert() const;
    std::string_view selectionView(std::string &buffer) const;
    void putText(const QByteArray &bytes, bool longLined, std::optional<TextEncoding> encoding);
    void replaceText(const std::function<void()> &put);
    long positionAt(const QPointF &point) const;
    std::optional<EditRefusal> putInPlaceOfSelection(const QByteArray &bytes);
    // One widget call that may change the text, for changeInOneStep to follow.
    using Change = std::function<void(const std::function<void()> &)>;
    void reserveFor(long replaced, qsizetype size, const Change &change);
    std::optional<EditRefusal> changeInOneStep(qsizetype size, qsizetype lineEnds,
                                               const std::function<void(const Change &)> &calls);
    void withMemory(const std::function<void()> &command);
    void tellRefused(const std::optional<EditRefusal> &refusal);
    bool hasRoomFor(qsizetype size, qsizetype lineEnds, qsizetype removed) const;
    std::optional<bool> keyFits(const QKeyEvent &event, const std::optional<std::pair<long, long>> &deleted);
    bool tabFits() const;
    void checkInsertion(long position, long length);
    long lineStartByte(int line) const;

    TextEncoding m_encoding = TextEncoding::Utf8;
    mutable CharacterIndex m_index; // UTF-8 only; of the widget's text, display breaks included
    DisplayBreaks m_breaks;
    // An insertion the index has been told of but not yet shown: its bytes are read once in.
    struct PendingInsert
    {
        long at = 0;
        long length = 0;
    };
    mutable std::optional<PendingInsert> m_pending;
    // Set while an insertion checked beforehand goes in, so that its lines are not read again.
    bool m_insertChecked = false;
    // An insertion was refused while the widget was inside its change notice; said afterwards.
    bool m_refusalPending = false;
    textlayout::CaretKeys m_caretKeys{*this};
};
