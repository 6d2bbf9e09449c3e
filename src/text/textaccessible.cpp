// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/textaccessible.h"

#include "text/textarea.h"

#include <QAccessibleWidget>
#include <QFontMetrics>

#include <memory>
#include <optional>
#include <utility>

namespace textaccessible {

namespace {

using Sci = QsciScintillaBase;

// Character offsets of an assistive tool against byte positions of the widget, through the text
// area's own mapping (the same in a single-byte text; indexed in UTF-8).
class Offsets
{
public:
    explicit Offsets(const TextArea &area)
        : m_area(area)
    {
    }

    int offset(long position) const { return m_area.toCharacter(position); }

    // Offsets of zero or less give the start of the text.
    long position(int offset) const { return m_area.toByte(offset); }

    // Display breaks inside the range are left out, and an empty or reversed range gives an empty
    // string.
    QString text(long start, long end) const { return m_area.charactersBetween(start, end); }

    QString decode(const QByteArray &bytes) const
    {
        return decodedText(m_area.encoding(), std::string_view(bytes.constData(), size_t(bytes.size())));
    }

    QByteArray bytes(const QString &text) const { return encodedText(m_area.encoding(), text); }

    // The casts settle on the overload of SendScintilla that takes two integers; messages without
    // arguments go out with zeros.
    long send(unsigned int message, long wParam = 0, long lParam = 0) const
    {
        return m_area.SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
    }

private:
    // Only a reference, so an Offsets is made for one call and must not outlive the area.
    const TextArea &m_area;
};

// What a tool reads or changes comes in as character offsets of the file's text, is turned into
// widget positions by a short-lived Offsets and goes to the widget as messages. Edits go through
// the area's own replacement of the selection, so its checks hold for them too.
class TextAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    explicit TextAccessible(TextArea *area)
        : QAccessibleWidget(area, QAccessible::EditableText)
    {
    }

    TextArea *area() const { return static_cast<TextArea *>(widget()); }
    Offsets offsets() const { return Offsets(*area()); }

    // Each interface is a separate base with its own address inside the object. The cast to that
    // base has to come before the pointer becomes void, or the caller would use the wrong part of
    // the object.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.selectableText = true;
        st.multiLine = true;
        // Asked afresh at each call, since the area turns read-only when a text with display
        // breaks is put in and writable again when that text is replaced.
        st.readOnly = area()->isReadOnly();
        st.editable = !st.readOnly;
        return st;
    }

    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // Both offsets stay 0 when there is no such selection.
        if (index != 0 || selectionCount() == 0)
            return;
        const Offsets map = offsets();
        *startOffset = map.offset(map.send(Sci::SCI_GETSELECTIONSTART));
        *endOffset = map.offset(map.send(Sci::SCI_GETSELECTIONEND));
    }
    // The length is in the file's characters, so a selection that covers nothing but a display
    // break counts as none.
    int selectionCount() const override { return area()->selLength() > 0 ? 1 : 0; }
    // The area has multiple selection switched off, so an added selection takes the place of the
    // present one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override
    {
        if (index == 0)
            area()->SendScintilla(Sci::SCI_CLEARSELECTIONS);
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index != 0)
            return;
        const Offsets map = offsets();
        // The start goes first and the end second, which leaves the caret at the end. A reversed
        // pair collapses: start 9 and end 4 leave an empty selection at 4.
        map.send(Sci::SCI_SETSELECTIONSTART, map.position(startOffset));
        map.send(Sci::SCI_SETSELECTIONEND, map.position(endOffset));
    }

    int cursorPosition() const override
    {
        const Offsets map = offsets();
        return map.offset(map.send(Sci::SCI_GETCURRENTPOS));
    }
    void setCursorPosition(int position) override
    {
        const Offsets map = offsets();
        map.send(Sci::SCI_GOTOPOS, map.position(position));
    }

    QString text(int startOffset, int endOffset) const override
    {
        const Offsets map = offsets();
        return map.text(map.position(startOffset), map.position(endOffset));
    }
    // The overload with two offsets would hide the inherited one, and both bases need theirs
    // answered.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    // This is the area's length without display breaks, so it matches the offsets given out
    // elsewhere.
    int characterCount() const override { return area()->length(); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return around(offset, boundary, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return around(offset, boundary, 1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return around(offset, boundary, 0, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const Offsets map = offsets();
        const long position = map.position(offset);
        const QFontMetrics metrics(area()->font());
        // The position travels in the second argument of these two messages; the first is unused.
        // At the end of the text no character follows, so the width is 0.
        QRect rect(int(map.send(Sci::SCI_POINTXFROMPOSITION, 0, position)),
                   int(map.send(Sci::SCI_POINTYFROMPOSITION, 0, position)),
                   metrics.horizontalAdvance(map.text(position, map.send(Sci::SCI_POSITIONAFTER, position))),
                   metrics.height());
        // The widget's points are relative to its viewport, while tools expect screen coordinates.
        rect.moveTo(area()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const Offsets map = offsets();
        const QPoint at = area()->viewport()->mapFromGlobal(point);
        // The close variant gives a negative position when the point is not near any text, which
        // becomes -1 for the tool instead of the nearest character.
        const long position = map.send(Sci::SCI_POSITIONFROMPOINTCLOSE, at.x(), at.y());
        return position >= 0 ? map.offset(position) : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        const Offsets map = offsets();
        // The second position is the one kept in view when the range does not fit, so the start of
        // the substring goes there.
        map.send(Sci::SCI_SCROLLRANGE, map.position(endIndex), map.position(startIndex));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // One style for the whole text, told in the same terms as the widget's own interface.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        // The widget keeps red in the lowest byte: 0x0080ff becomes rgb(255,128,0).
        const auto rgb = [](long colour) {
            return QStringLiteral("rgb(%1,%2,%3)").arg(colour & 0xff).arg((colour >> 8) & 0xff).arg((colour >> 16) & 0xff);
        };
        const QFont font = area()->font();
        QString family = font.family();
        // The backslash has to come first, or the ones put in front of the other characters would
        // be doubled. A name such as A:B becomes A\:B.
        for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'})
            family.replace(special, QString(u'\\') + special);
        QString attributes;
        const auto add = [&attributes](const char *name, const QString &value) {
            attributes += QLatin1String(name) + u':' + value + u';';
        };
        add("background-color", rgb(area()->SendScintilla(Sci::SCI_STYLEGETBACK, 0UL)));
        add("color", rgb(area()->SendScintilla(Sci::SCI_STYLEGETFORE, 0UL)));
        add("font-familly", u'"' + family + u'"'); // sic: the name tools have been given so far
        add("font-size", QStringLiteral("%1pt").arg(area()->SendScintilla(Sci::SCI_STYLEGETSIZE, 0UL)));
        add("font-style", font.style() == QFont::StyleItalic    ? QStringLiteral("italic")
                          : font.style() == QFont::StyleOblique ? QStringLiteral("oblique")
                                                                : QStringLiteral("normal"));
        // Any weight above normal is told as bold.
        add("font-weight", font.weight() > QFont::Normal ? QStringLiteral("bold") : QStringLiteral("normal"));
        if (font.underline())
            add("text-underline-type", QStringLiteral("single"));
        return attributes;
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    // Deleting and inserting end up here as well, with an empty text or an empty range. The range
    // becomes the selection, and a refusal by the area comes out as its editRefused signal, not as
    // a result for the tool.
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        const Offsets map = offsets();
        map.send(Sci::SCI_SETSEL, map.position(startOffset), map.position(endOffset));
        area()->setSelText(map.bytes(text));
    }

    // Tells assistive tools where the caret went, as the widget's own interface did.
    void caretMoved()
    {
        const int offset = cursorPosition();
        // The view is updated for more than caret moves, such as scrolling, so an unchanged offset
        // is not told again.
        if (offset == m_cursor)
            return;
        m_cursor = offset;
        QAccessibleTextCursorEvent event(area(), offset);
        QAccessible::updateAccessibility(&event);
    }

private:
    // The piece of text at, before (-1) or after (1) an offset, by the widget's own notion of
    // words and lines.
    QString around(int offset, QAccessible::TextBoundaryType boundary, int step, int *startOffset,
                   int *endOffset) const
    {
        *startOffset = *endOffset = -1;
        // The two offsets are set only once a piece is found, so each early return leaves them at
        // -1 with an empty string.
        const Offsets map = offsets();
        // This length is in the widget's bytes, display breaks included, as are the start and end
        // it is compared with.
        const long length = map.send(Sci::SCI_GETLENGTH);
        // An offset of -1 stands for the end of the text.
        if (offset == -1)
            offset = characterCount();
        long start = 0;
        long end = 0;
        if (length == 0 || offset < 0 || !bounds(map, map.position(offset), boundary, &start, &end))
            return {};
        if (step < 0 && (start == 0 || !bounds(map, start - 1, boundary, &start, &end)))
            return {};
        if (step > 0 && (end >= length || !bounds(map, end, boundary, &start, &end)))
            return {};
        *startOffset = map.offset(start);
        *endOffset = map.offset(end);
        return map.text(start, end);
    }

    // Works in widget positions and gives false when there is no such piece; the outputs may have
    // been written by then, so they count only after true.
    static bool bounds(const Offsets &map, long position, QAccessible::TextBoundaryType boundary, long *start,
                       long *end)
    {
        switch (boundary) {
        case QAccessible::CharBoundary:
            *start = position;
            *end = map.send(Sci::SCI_POSITIONAFTER, position);
            return true;
        case QAccessible::WordBoundary:
            *start = map.send(Sci::SCI_WORDSTARTPOSITION, position, 1);
            *end = map.send(Sci::SCI_WORDENDPOSITION, position, 1);
            // In "ab  cd", position 3 lies between two blanks and both searches stay at 3. Going
            // back over the blanks gives 2 as the end, and the word search from there gives 0, so
            // the piece is "ab".
            if (*start == *end) {
                // Between words the one before counts.
                *end = map.send(Sci::SCI_WORDSTARTPOSITION, position, 0);
                // The run reaches back to the start of the text, so no word lies before it.
                if (*end == 0)
                    return false;
                *start = map.send(Sci::SCI_WORDSTARTPOSITION, *end, 1);
            }
            return true;
        // The end is the start of the next line, so the line's own end characters belong to the
        // piece. In "ab\ncd", position 4 gives [3, 5). An empty last line has nothing to give and
        // fails.
        case QAccessible::LineBoundary: {
            const long line = map.send(Sci::SCI_LINEFROMPOSITION, position);
            *start = map.send(Sci::SCI_POSITIONFROMLINE, line);
            *end = map.send(Sci::SCI_POSITIONFROMLINE, line + 1);
            return *start != *end;
        }
        case QAccessible::NoBoundary:
            *start = 0;
            *end = map.send(Sci::SCI_GETLENGTH);
            return true;
        // Sentences and paragraphs are not told apart by the widget, so they give no piece.
        default:
            return false;
        }
    }

    // No real offset is -1, so the first caret notice is told even at the start of the text.
    int m_cursor = -1;
};

// Qt calls this with an object's class name; a null result leaves the object to other factories.
// The check of the name is what makes the cast below valid.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className != QLatin1String("TextArea") || !object || !object->isWidgetType())
        return nullptr;
    auto *area = static_cast<TextArea *>(object);
    // Only while a tool listens: the interface is made anyway, as soon as the window is shown.
    QObject::connect(area, &QsciScintillaBase::SCN_UPDATEUI, area, [area] {
        if (!QAccessible::isActive())
            return;
        // The interface belongs to Qt's accessibility cache, so it is looked up at each notice
        // instead of being held by the connection, where it could outlive its object.
        if (auto *found = dynamic_cast<TextAccessible *>(QAccessible::queryAccessibleInterface(area)))
            found->caretMoved();
    });
    // Ownership passes to Qt.
    return new TextAccessible(area);
}

} // namespace

void watchChanges(TextArea &area)
{
    // This sets the whole mask, not single bits. The area's constructor adds its insertion check
    // to the mask afterwards; called later, this would switch that check off.
    area.SendScintilla(Sci::SCI_SETMODEVENTMASK, long(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
    // The notice before a typed or pasted insertion says where and how much but carries no bytes:
    // the tool hears of it once the bytes are in, at the next change, the next update of the view
    // (before the caret's move is told) or the next turn of the event loop, whichever comes first.
    struct Insertion
    {
        long at;
        long length;
        // The byte length before the insertion, by which it is later known whether the bytes went
        // in.
        long textBefore;
    };
    struct Pending
    {
        std::optional<Insertion> insertion;
        // True while a call posted to the event loop has yet to run.
        bool queued = false;
    };
    // The lambdas below are copied into connections and posted calls. Sharing the state lets all
    // copies see the same insertion, and it lives as long as the last of them.
    const auto pending = std::make_shared<Pending>();
    const auto tell = [&area, pending] {
        if (!pending->insertion)
            return;
        const Insertion insertion = *pending->insertion;
        // Emptied before the event goes out, so that a nested call finds nothing and the insertion
        // is told once.
        pending->insertion.reset();
        // With 100 bytes before and 5 inserted, only a length of 105 shows that exactly this
        // insertion has happened. At any other length the position and count may not fit the text,
        // and the event is dropped.
        if (!QAccessible::isActive() || area.byteLength() != insertion.textBefore + insertion.length)
            return;
        const Offsets map(area);
        const std::string_view bytes = area.bytesAt(insertion.at, insertion.length);
        QAccessibleTextInsertEvent event(&area, map.offset(insertion.at),
                                         map.decode(QByteArray(bytes.data(), qsizetype(bytes.size()))));
        QAccessible::updateAccessibility(&event);
    };
    // Connected while the area is being built, before the factory connects to the same signal.
    // Slots run in the order of connection, so a tool hears of the insertion before the caret's
    // move.
    QObject::connect(&area, &QsciScintillaBase::SCN_UPDATEUI, &area, tell);
    QObject::connect(&area, &QsciScintillaBase::SCN_MODIFIED, &area,
                     [&area, pending, tell](int position, int type, const char *, int length) {
                         // An insertion refused on its way in still sends its notice, empty.
                         if (!(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) || length <= 0)
                             return;
                         // The previous insertion has to be told now, as the coming change would
                         // alter the length it is checked against and perhaps its bytes.
                         tell();
                         // Said before the change, in the same call: nothing runs in between.
                         emit area.textChanged();
                         // The signal above goes out in either case; only the events for tools
                         // depend on one listening.
                         if (!QAccessible::isActive())
                             return;
                         if (type & Sci::SC_MOD_BEFOREINSERT) {
                             pending->insertion = Insertion{position, length, area.byteLength()};
                             // Several insertions in one turn of the event loop share a single
                             // posted call.
                             if (!std::exchange(pending->queued, true)) {
                                 QMetaObject::invokeMethod(&area, [pending, tell] {
                                     // Cleared first, so that an insertion made while the event is
                                     // being told can post a call of its own.
                                     pending->queued = false;
                                     tell();
                                 }, Qt::QueuedConnection);
                             }
                         } else {
                             // The bytes to be deleted are still in the text at this notice, so
                             // the removed text can be read and told at once.
                             const Offsets map(area);
                             QAccessibleTextRemoveEvent event(&area, map.offset(position),
                                                              map.text(position, position + length));
                             QAccessible::updateAccessibility(&event);
                         }
                     });
}

void install()
{
    // The initializer of a local static runs once, so every area's constructor can call this
    // without installing the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace textaccessible
