// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editing aids of a document window: Copy and Paste, the Font menu, the About box.

class frmNotePad;

namespace aids {

// Edit > Copy and Edit > Paste of the active document window.
void CopySelection();
void PasteClipboard();

// Fills a new window's Font menu with the display fonts; before the window is shown.
void BuildFontMenu(frmNotePad *window);

// Help > About: the one About box, modeless.
void ShowAbout();

} // namespace aids
