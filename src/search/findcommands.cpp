// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/findcommands.h"

#include "platform/platform.h"
#include "search/finddialog.h"
#include "search/search.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

namespace search {

namespace {

// The one Find dialog, or null; cleared as soon as it is dismissed, before its deferred delete.
QPointer<frmFind> &theDialog()
{
    static QPointer<frmFind> dialog;
    return dialog;
}

} // namespace

frmFind *FindDialog()
{
    return theDialog();
}

void FindCommand(frmNotePad *document)
{
    SearchState &st = state();
    const QString selected = document ? document->Text1->selectedCharacters() : QString();
    // A selection in the document wins over the text last searched for; with neither, the box
    // comes up empty.
    const QString chosen = selected.isEmpty() ? st.findText : selected;

    frmFind *dialog = theDialog();
    const bool created = !dialog;
    if (created) {
        dialog = new frmFind;
        theDialog() = dialog;
        // Without this, a Find command given before the deferred delete would show the dialog that
        // is about to go.
        QObject::connect(dialog, &frmFind::dismissed, dialog, [] { theDialog() = nullptr; });
    }
    dialog->Text1->setText(chosen);
    // Lets SearchNext accept a match right at the caret: with caret and last match both at 10, a
    // search down starts at 10 instead of 11.
    st.freshSearch = -1;
    if (st.matchCase != 0)
        dialog->chkCase->setChecked(true);

    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // A reused dialog keeps the focus on whichever control had it.
    if (created)
        dialog->Text1->setFocus();
}

void FindNextCommand(frmNotePad *document)
{
    // Tests the stored text, so words typed but not yet stored by Find or Cancel don't count.
    if (!state().findText.isEmpty())
        SearchNext();
    else
        FindCommand(document);
}

void TextAreaFocused()
{
    frmFind *dialog = theDialog();
    if (dialog && dialog->isVisible())
        platform::services().bringToFront(dialog);
}

} // namespace search
