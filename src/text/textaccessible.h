// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text area as assistive tools see it. The widget's own interface turns every caret position
// into a character offset by counting from the start of the text, at every caret move and repaint:
// a third of a second at the end of a 50 MB text. This one maps positions through the line index.
class TextArea;

namespace textaccessible {

// Makes every text area made from now on use this interface; once per process is enough.
void install();

// The widget's own change notices do the same count for every insertion and deletion, whether a
// tool listens or not. The area keeps only the notices sent before a change and gives its
// textChanged, and a listening tool its events, from those.
void watchChanges(TextArea &area);

} // namespace textaccessible
