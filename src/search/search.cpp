// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/search.h"

#include "platform/platform.h"
#include "search/textsearch.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QPointer>

namespace search {

SearchState &state()
{
    static SearchState s;
    return s;
}

void ResetSearchState()
{
    state() = {};
}

void SearchNext()
{
    frmNotePad *document = workspace::ActiveDocument();
    if (!document)
        return; // the Find dialog outlives the last document window
    QPointer<TextArea> area = document->Text1;
    SearchState &st = state();

    const int caret = area->selStart();
    const int offset = st.freshSearch != 0 ? 0 : (caret == st.lastMatchStart ? 1 : 0);
    const qsizetype start = qsizetype(caret) + offset;
    const bool matchCase = st.matchCase != 0;

    // Counted from 1, down takes the first position from start + 1 on and up tests start - 1
    // downwards; as indices that is start or later, and start - 2 or earlier.
    // The matcher works on the bytes; positions go through the text area's character index.
    const TextEncoding encoding = area->encoding();
    qsizetype found = -1;
    if (area->hasDisplayBreaks()) {
        // The file's own text, read around the display breaks, so that a match across one is found.
        std::string buffer;
        const TextReader text{area->fileSize(), [&area, &buffer](qsizetype from, qsizetype to) {
                                  return area->fileBytes(long(from), long(to), buffer);
                              }};
        found = st.searchDirection == 1
                    ? FindDown(text, st.findText, area->toFileByte(int(start)), matchCase, encoding)
                    : FindUp(text, st.findText, start >= 2 ? area->toFileByte(int(start - 2)) : -1, matchCase, encoding);
        if (found >= 0)
            found = area->fromFileByte(long(found));
    } else {
        found = st.searchDirection == 1
                    ? FindDown(area->view(), st.findText, area->toByte(int(start)), matchCase, encoding)
                    : FindUp(area->view(), st.findText, start >= 2 ? area->toByte(int(start - 2)) : -1, matchCase,
                             encoding);
        if (found >= 0)
            found = area->toCharacter(long(found));
    }
    if (found >= 0) {
        area->setSelStart(int(found));
        area->setSelLength(int(QStringView(st.findText).toUcs4().size()));
    } else {
        platform::MessageBox(QStringLiteral("Cannot find \"") + st.findText + QLatin1Char('"'),
                             platform::kOkOnly, platform::appTitle());
    }

    if (area) // the message box runs an event loop
        st.lastMatchStart = area->selStart();
    st.freshSearch = 0;
}

} // namespace search
