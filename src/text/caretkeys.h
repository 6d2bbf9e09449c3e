// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The caret keys of a text area, run without the widget's wrap of every line up to the caret.

#include <memory>
#include <optional>
#include <utility>

class QKeyEvent;
class QsciCommand;
class QsciScintilla;
class QsciScintillaBase;

namespace textlayout {

// Runs the widget's caret commands without its wrap of every line up to the caret, which for a
// large text not yet wrapped in the background freezes the window for as long as that takes (a
// minute for 50 MB). Moves by display lines and pages are worked out from the lines around the
// caret, which are wrapped first; moves within the document's lines, and the deletions that go
// with them, run in a second view of the same document that does not wrap, and their result is
// put in place here. The rest is left to the widget.
class CaretKeys
{
public:
    explicit CaretKeys(QsciScintilla &area);
    ~CaretKeys();
    CaretKeys(const CaretKeys &) = delete;
    CaretKeys &operator=(const CaretKeys &) = delete;

    // False for a key bound to no such command.
    bool run(const QKeyEvent &event);

    // The caret was put somewhere else: the next move up or down keeps to its new x.
    void forgetColumn() { m_columnCaret = -1; }

    // The bytes the widget's command for a key would delete, from the first to the last; nothing
    // for a key that deletes nothing, or only within the caret's line.
    std::optional<std::pair<long, long>> deletion(const QKeyEvent &event);

    // The second view lets go of the document it shares; made again on its next use.
    void dropSecondView();

    // The widget's command a key is bound to, if any.
    const QsciCommand *boundTo(const QKeyEvent &event) const;

private:
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    void select(long anchor, long caret);
    int column(long caret) const;
    void moveToEnd(bool toEnd, bool extend);
    void moveByLine(int direction, bool extend);
    void moveByPage(int direction, bool extend);
    void moveInDisplayLine(bool toEnd, bool extend);
    void moveInLine(int command);
    void runUnwrapped(int command);
    QsciScintillaBase &unwrapped();

    QsciScintilla &m_area;
    std::unique_ptr<QsciScintillaBase> m_unwrapped; // made on first use
    // The x that moves up and down keep to, while the caret stays where the last one left it.
    long m_columnCaret = -1;
    int m_columnX = 0;
};

} // namespace textlayout
