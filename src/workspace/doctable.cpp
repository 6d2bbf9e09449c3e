// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/doctable.h"

#include "platform/platform.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <vector>

namespace workspace {

namespace {

// Slot numbers are 16-bit; entry 0 of both tables is never used.
constexpr int kMaxSlots = std::numeric_limits<qint16>::max();

struct DocTable
{
    std::vector<QPointer<frmNotePad>> windows;
    std::vector<DocState> states;
    // Every slot below this one was open when AcquireDocSlot last looked and has not been handed
    // out by docStates() since, so it cannot have closed: a full table is reached in linear time.
    size_t firstUnseen = 1;
};

DocTable &table()
{
    static DocTable instance;
    return instance;
}

void resize(int bound)
{
    // Both tables always move together.
    table().windows.resize(size_t(bound) + 1);
    table().states.resize(size_t(bound) + 1);
}

} // namespace

void CreateDocTable()
{
    table().windows.clear();
    table().states.clear();
    table().firstUnseen = 1;
    resize(1);
}

qint16 upperBound()
{
    return qint16(table().states.size() - 1);
}

frmNotePad *docWindows(int slot)
{
    Q_ASSERT(slot >= 1 && slot <= upperBound());
    return table().windows[size_t(slot)];
}

DocState &docStates(int slot)
{
    Q_ASSERT(slot >= 1 && slot <= upperBound());
    // The caller may change the flags through the reference.
    table().firstUnseen = std::min(table().firstUnseen, size_t(slot));
    return table().states[size_t(slot)];
}

void setDocWindow(int slot, frmNotePad *window)
{
    table().windows[size_t(slot)] = window;
}

qint16 AcquireDocSlot()
{
    DocTable &t = table();
    const size_t count = t.states.size() - 1;
    for (size_t i = t.firstUnseen; i <= count; ++i) {
        if (t.states[i].closed != 0) {
            t.states[i].closed = 0;
            t.firstUnseen = i + 1;
            return qint16(i);
        }
    }
    t.firstUnseen = count + 1;
    if (count >= size_t(kMaxSlots)) {
        platform::MessageBox(kTooManyDocuments, platform::kExclamation);
        return 0;
    }
    resize(int(count) + 1);
    return qint16(count + 1);
}

qint16 HasOpenDocuments()
{
    const std::vector<DocState> &states = table().states;
    const bool anyOpen = std::any_of(states.begin() + 1, states.end(),
                                     [](const DocState &state) { return state.closed == 0; });
    return anyOpen ? -1 : 0;
}

void NewDocument()
{
    const qint16 n = AcquireDocSlot();
    if (n == 0)
        return;
    frmNotePad *window = frame()->createDocumentWindow(n, QStringLiteral("Untitled:") + QString::number(n));
    docStates(n).modified = 0;
    window->showDocument();
}

qint16 slotOf(const frmNotePad *window)
{
    bool ok = false;
    const int slot = window ? window->slotText().toInt(&ok) : 0;
    return ok && slot >= 1 && slot <= upperBound() ? qint16(slot) : qint16(0);
}

bool isOpen(const frmNotePad *window)
{
    const qint16 slot = slotOf(window);
    return slot != 0 && table().states[size_t(slot)].closed == 0;
}

DocState &stateOf(const frmNotePad *window)
{
    return docStates(slotOf(window));
}

} // namespace workspace
