// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class frmFind;
class frmNotePad;

namespace search {

// Search > Find: seeds and shows the one Find dialog.
void FindCommand(frmNotePad *document);

// Search > Find Next (F3).
void FindNextCommand(frmNotePad *document);

// A document's text area got the focus: a visible Find dialog comes to the front.
void TextAreaFocused();

// The Find dialog while it exists, else null.
frmFind *FindDialog();

} // namespace search
