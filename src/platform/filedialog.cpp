// SPDX-License-Identifier: GPL-3.0-or-later
// The Open and Save dialogs on a real desktop: Qt's own widget dialog, with our filters and checks.
#include "platform/qtservices.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

namespace platform {

namespace {

const char *const kTextFilter = "Text Files (*.txt)";
const char *const kAllFilter = "All Files (*.*)";
const char *const kDefaultExtension = "TXT";

// "*.*" as shown, but every file listed, also those without a dot in their name.
void listEverythingUnder(QFileDialog &dialog, const QString &filter)
{
    if (filter != QLatin1String(kAllFilter))
        return;
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        model->setNameFilters({QStringLiteral("*")});
}

// Asks before Save replaces a file; No leaves the dialog up.
class FileDialog final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (acceptMode() == AcceptSave && !chosen.isEmpty()) {
            const QFileInfo target(chosen.constFirst());
            if (target.exists() && !target.isDir()) {
                const QString question = QDir::toNativeSeparators(target.absoluteFilePath())
                    + QStringLiteral(" already exists. Do you want to replace it?");
                if (showMessageBox(this, question, kYesNo + kExclamation, appTitle()) != kResultYes)
                    return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

std::optional<QString> QtServices::fileDialog(FileDialogVariant variant, const QString &initialName)
{
    // A fresh dialog at every showing, in the folder last chosen from: Qt's own would reopen in
    // the last folder it merely saw.
    FileDialog dialog(dialogOwner());
    dialog.setObjectName(QStringLiteral("CMDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (m_dialogFolder.isEmpty())
        m_dialogFolder = StartFolder(QDir::currentPath(), QCoreApplication::applicationDirPath(), QDir::homePath());
    dialog.setDirectory(m_dialogFolder);
    dialog.setNameFilters({QLatin1String(kTextFilter), QLatin1String(kAllFilter)});
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) { listEverythingUnder(dialog, filter); });

    if (variant == FileDialogVariant::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's own question names the file only; ours names the whole path.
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
    m_dialogFolder = QFileInfo(path).absolutePath();
    if (variant == FileDialogVariant::Open) {
        const QFileInfo chosen(path);
        if (!chosen.exists() && !chosen.fileName().contains(QLatin1Char('.')))
            path += QLatin1Char('.') + QLatin1String(kDefaultExtension);
    }
    return path;
}

} // namespace platform
