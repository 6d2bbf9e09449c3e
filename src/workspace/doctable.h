// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The document table: a 16-bit slot for each document, with its window and its flags.

#include <QString>
#include <QtGlobal>

class frmNotePad;

// The per-slot flags; each holds 0 (false) or -1 (true).
struct DocState
{
    qint16 closed = 0;
    qint16 modified = 0;
};

namespace workspace {

// Start-up's table: one slot, slot 1, with no window yet. Also resets the table between tests.
void CreateDocTable();

// The highest slot number.
qint16 upperBound();

// Entries 1 to upperBound(); the window of a closed slot is gone (null). A DocState reference
// holds only until the next AcquireDocSlot(), which may move the records.
frmNotePad *docWindows(int slot);
DocState &docStates(int slot);
void setDocWindow(int slot, frmNotePad *window);

// A slot ready for a new document: the lowest closed one, or a new one. Returns 0 and says so
// when every one of the 32767 slot numbers is taken, with this message.
qint16 AcquireDocSlot();
inline const QString kTooManyDocuments = QStringLiteral("Too many documents are open. Close one and try again.");

// -1 while any slot is open, else 0.
qint16 HasOpenDocuments();

// File > New: an empty, unmodified document captioned "Untitled:" + its slot number.
void NewDocument();

// The slot a window belongs to, read back from its slot number text; 0 when it has none.
qint16 slotOf(const frmNotePad *window);

// Whether a window belongs to a slot that is open.
bool isOpen(const frmNotePad *window);

// The DocState of a window's slot.
DocState &stateOf(const frmNotePad *window);

} // namespace workspace
