// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the text area tests share: their includes, texts and small helpers.

#include "diskfiles.h"
#include "editorfixture.h"
#include "files/textfile.h"
#include "scriptedplatform.h"
#include "workspace/notepad.h"
#include "text/textarea.h"
#include "text/textlayout.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QCryptographicHash>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(TextEncoding)

// What a text area turned away through its signal, in order; a bare text area shows nothing.
class RefusalLog : public QList<EditRefusal>
{
public:
    explicit RefusalLog(TextArea &text)
        : m_connection(QObject::connect(&text, &TextArea::editRefused, [this](EditRefusal refusal) { append(refusal); }))
    {
    }
    ~RefusalLog() { QObject::disconnect(m_connection); }
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

private:
    QMetaObject::Connection m_connection;
};

inline QByteArray utf8(const char32_t *text)
{
    return QString::fromUcs4(text).toUtf8();
}

// The ways text leaves or enters the text area besides the Edit menu.
enum class Path { CtrlInsert, ShiftDelete, CtrlX, ShiftInsert, MenuCopy, MenuCut, MenuPaste, DragOut };

// Every way an edit besides a paste reaches the text.
enum class Edit { Type, InputMethod, Tab, Duplicate, Backspace, Delete, WordLeft, WordRight, Cut, MenuDelete, Transpose, LineDelete };

inline void triggerMenuItem(TextArea &text, const QString &caption)
{
    std::unique_ptr<QMenu> menu(text.contextMenu());
    for (QAction *item : menu->actions()) {
        if (item->text().remove(QLatin1Char('&')) == caption) {
            item->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no context menu item ") + caption));
}

constexpr qsizetype kLimit = textlayout::kLongestLine;

// Lines of 150 bytes.
inline QByteArray wrappingLines(int count)
{
    return (QByteArray("wrapped words ").repeated(10) + QByteArray("to fill\r\n")).repeated(count);
}

// Shown at a width where each line of wrappingLines is two or more rows.
inline bool shownForWrapping(TextArea &text)
{
    text.resize(300, 200);
    text.show();
    return QTest::qWaitForWindowExposed(&text);
}

// The widget's idle work: the one timer of its inner object, or null.
inline QTimer *idleTimer(const TextArea &text)
{
    const auto *inner = reinterpret_cast<QObject *>(text.SendScintilla(QsciScintillaBase::SCI_GETDIRECTPOINTER));
    const QList<QTimer *> timers = inner->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    return timers.size() == 1 ? timers[0] : nullptr;
}

// Many short lines, then long ones that wrap, so that a move to the end lands among lines the
// widget has not wrapped yet.
inline QByteArray manyLines()
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < 40; ++i)
        text += QByteArray(400, char('a' + i % 26)) + ' ' + QByteArray(300, 'z') + "\r\n";
    return text + "last";
}

// Lines short and long, one indented, one empty, UTF-8 letters, CR LF ends, and enough of them
// for page moves in a 300 by 200 text area.
inline QByteArray caretText()
{
    QByteArray text = "first line\r\n";
    for (int i = 0; i < 30; ++i) {
        text += "long " + QByteArray::number(i) + " words that wrap on a narrow window: \xc3\xbc" "ber caf\xc3\xa9 "
                "na\xc3\xaf" "ve \xe2\x82\xac 12 \xf0\x9f\x98\x80 again and again until the row is full\r\n";
        text += i % 3 ? QByteArray("ab\r\n") : QByteArray("\r\n");
        text += "    indented_word and more.punctuation(here)\r\n";
    }
    return text + "last line";
}

// Where a row of caretKeysMatchTheWidget starts: the caret so many bytes after a marker, and the
// anchor so many before or after the caret; or a click near the right edge on the caret's row;
// and the view scrolled to a first line, away from the caret; far: in farText, where only the
// widget's copy is wrapped whole.
struct CaretStart
{
    QByteArray marker;
    int offset = 0;
    int anchor = 0;
    bool click = false;
    int top = -1;
    bool far = false;
};

Q_DECLARE_METATYPE(CaretStart)

// Enough short lines that the widget's background wrap, a hundred lines or so a turn, cannot
// reach the long one in the middle while a test runs.
inline QByteArray farText()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    text += QByteArray(2000, 'w').replace(10, 1, " ") + " middle\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    return text + "the last line";
}

