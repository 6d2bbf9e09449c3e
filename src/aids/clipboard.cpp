// SPDX-License-Identifier: GPL-3.0-or-later
#include "aids/aids.h"

#include "platform/platform.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "workspace/textarea.h"

// Both commands move the bytes as they are; QScintilla's own copy and paste would convert line
// ends and drop NUL.

namespace aids {

void CopySelection()
{
    frmNotePad *window = workspace::ActiveDocument();
    if (!window)
        return;
    platform::services().setClipboardText(latin1Text(window->Text1->selText()));
}

void PasteClipboard()
{
    // A transfer that failed is not an empty clipboard: the selection stays.
    const std::optional<QString> text = platform::services().clipboardText();
    frmNotePad *window = workspace::ActiveDocument();
    if (!window || !text)
        return;
    window->Text1->setSelText(latin1Bytes(*text));
}

} // namespace aids
