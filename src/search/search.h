// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace search {

// The program-wide search state, shared by every document window and the Find dialog.
struct SearchState
{
    QString findText;
    qint16 matchCase = 0;       // 0 ignores letter case; any other value matches it
    qint16 searchDirection = 0; // 1 down, any other value up
    int lastMatchStart = 0;     // the whole caret position: 16 bits would alias beyond 32767
    qint16 freshSearch = 0;     // -1 right after Search > Find
};

SearchState &state();
void ResetSearchState();

// One search step in the active document window's text area.
void SearchNext();

} // namespace search
