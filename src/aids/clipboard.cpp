// SPDX-License-Identifier: GPL-3.0-or-later
#include "aids/aids.h"

#include "platform/platform.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

// Both commands move characters in the document's encoding, the bytes as they are; QScintilla's
// own copy and paste would convert line ends and drop NUL.

namespace aids {

void CopySelection()
{
    frmNotePad *window = workspace::ActiveDocument();
    if (!window)
        return;
    platform::services().setClipboardText(window->Text1->selectedCharacters());
}

void PasteClipboard()
{
    // The text area's own paste is the one place that reads the clipboard.
    frmNotePad *window = workspace::ActiveDocument();
    if (!window)
        return;
    if (const std::optional<EditRefusal> refused = window->Text1->pasteClipboard())
        platform::MessageBox(refusalText(*refused), platform::kOkOnly);
}

} // namespace aids
