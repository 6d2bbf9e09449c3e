// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtservices.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMainWindow>

namespace platform {

namespace {

const char *const kTextFilter = "Text Files (*.txt)";
const char *const kAllFilter = "All Files (*.*)";
const char *const kDefaultExtension = "TXT";

// The dialog belongs to the main window, also when another top-level window is active.
QWidget *dialogOwner()
{
    QWidget *fallback = QApplication::activeWindow();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            return top;
    }
    return fallback;
}

// "*.*" as shown, but every file listed, also those without a dot in their name.
void listEverythingUnder(QFileDialog &dialog, const QString &filter)
{
    if (filter != QLatin1String(kAllFilter))
        return;
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        model->setNameFilters({QStringLiteral("*")});
}

} // namespace

std::optional<QString> QtServices::fileDialog(FileDialogVariant variant, const QString &initialName)
{
    // A fresh dialog at every showing: Qt's would otherwise reopen in the last folder it saw.
    QFileDialog dialog(dialogOwner());
    dialog.setObjectName(QStringLiteral("CMDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setDirectory(QDir::currentPath());
    dialog.setNameFilters({QLatin1String(kTextFilter), QLatin1String(kAllFilter)});
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) { listEverythingUnder(dialog, filter); });

    if (variant == FileDialogVariant::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QLatin1String(kDefaultExtension));
    } else {
        // Names that do not exist are accepted; the extension is added by hand below, since
        // Qt would add it even to the name of an existing file.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
    }

    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
    else if (auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        nameBox->clear();

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;

    QString path = dialog.selectedFiles().constFirst();
    if (variant == FileDialogVariant::Open) {
        const QFileInfo chosen(path);
        if (!chosen.exists() && !chosen.fileName().contains(QLatin1Char('.')))
            path += QLatin1Char('.') + QLatin1String(kDefaultExtension);
    }
    return path;
}

} // namespace platform
