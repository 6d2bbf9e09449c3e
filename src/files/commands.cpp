// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/commands.h"

#include "files/textfile.h"
#include "platform/platform.h"
#include "recent/recent.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"

#include <QFileInfo>

namespace files {

namespace {

// In bytes on disk and inclusive: a file of 65000 bytes opens, one of 65001 is refused.
constexpr qint64 kOpenLimit = 65000;

bool isUntitled(const frmNotePad *document)
{
    // Judged by the caption alone: "Untitled:3" counts as untitled, while a file captioned
    // "UNTITLED.TXT" doesn't, because case matters.
    return document->caption().startsWith(QLatin1String("Untitled"), Qt::CaseSensitive);
}

// The file a titled document belongs to. The caption is upper case and Linux names are not,
// so the exact path kept beside it is the one written to.
QString documentFile(const frmNotePad *document)
{
    const QString path = document->filePath();
    return path.isEmpty() ? document->caption() : path;
}

platform::CommonDialog &dialog()
{
    // Open and Save share this one dialog, so each use sets the file name before show() and reads
    // it straight after. The frame must exist.
    return workspace::frame()->CMDialog1;
}

} // namespace

void OpenFromDialog()
{
    // Clears the name left by an earlier Open or Save.
    dialog().setFileName(QString());
    if (!dialog().show(platform::FileDialogVariant::Open))
        return;
    const QString path = dialog().fileName();

    const QFileInfo info(path);
    if (!info.exists() || info.size() > kOpenLimit) {
        platform::MessageBox(QStringLiteral("The file is too large to open."), platform::kOkOnly);
        return;
    }
    LoadDocument(path);
    recent::RememberRecentFile(path);
}

// Returns an empty string when the dialog is cancelled, which callers take as "don't write".
QString AskSavePath(const QString &initialName)
{
    dialog().setFileName(initialName);
    if (!dialog().show(platform::FileDialogVariant::Save))
        return QString();
    return dialog().fileName();
}

void Save(frmNotePad *document)
{
    const QString path = isUntitled(document) ? AskSavePath(QString()) : documentFile(document);
    if (!path.isEmpty())
        WriteDocument(document, path);
}

void SaveAs(frmNotePad *document)
{
    // A titled document offers its own path, so accepting the dialog unchanged writes to the same
    // file.
    const QString path = AskSavePath(isUntitled(document) ? QStringLiteral("Untitled.txt") : documentFile(document));
    if (path.isEmpty())
        return;
    WriteDocument(document, path);
    recent::RememberRecentFile(path);
}

CloseAnswer ConfirmDocumentClose(frmNotePad *document)
{
    const qint16 slot = workspace::slotOf(document);
    // Slot 0 means the document has no table entry; testing it first keeps docStates from being
    // asked about it.
    if (slot == 0 || workspace::docStates(slot).modified == 0)
        return CloseAnswer::Allow;

    const QString text = QStringLiteral("The text in [") + document->caption() + QStringLiteral("] has changed.")
        + QLatin1Char('\n') + QLatin1Char('\r') + QStringLiteral("Do you want to save the changes?");
    const frmMDI *frame = workspace::frame();
    // Falls back to the application title when there is no main frame to take one from.
    const QString title = frame ? frame->windowTitle() : platform::appTitle();

    switch (platform::MessageBox(text, platform::kYesNoCancel + platform::kExclamation, title)) {
    case platform::kResultYes: {
        // Yes asks for the text to be kept: unless it was written, the window stays open with it.
        const QString path = isUntitled(document) ? AskSavePath(QStringLiteral("untitled.txt")) : documentFile(document);
        // Cancelling the save dialog gives an empty path, so Yes followed by Cancel stops the
        // close, just as a failed write does.
        if (path.isEmpty() || !WriteDocument(document, path))
            return CloseAnswer::Stop;
        return CloseAnswer::Allow;
    }
    case platform::kResultNo:
        return CloseAnswer::Allow;
    // Cancel, or any result other than Yes and No, keeps the window open so that unsaved text
    // isn't lost.
    default:
        return CloseAnswer::Stop;
    }
}

} // namespace files
