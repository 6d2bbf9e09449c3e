// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtservices.h"

#include <QDir>
#include <QApplication>
#include <QFileDialog>

namespace platform {

std::optional<QString> QtServices::fileDialog(FileDialogVariant variant, const QString &initialName)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QDir::currentPath());
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    if (variant == FileDialogVariant::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace platform
