// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"

#include "platform/qtservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

Services *&installed()
{
    static Services *stub = nullptr;
    return stub;
}

} // namespace

QString StartFolder(const QString &startedIn, const QString &programFolder, const QString &home)
{
    // Installed, the program's folder is a system one: user documents never belong there.
    const QString folder = QFileInfo(startedIn).canonicalFilePath();
    // Canonical paths make a symbolic link to the program's folder compare equal to it. A folder
    // that no longer exists gives an empty path, caught first because QDir would take that for the
    // current directory.
    const bool unsuitable = folder.isEmpty() || folder == QFileInfo(programFolder).canonicalFilePath()
        || QDir(folder).isRoot()
        || ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) != 0;
    // The folder keeps its symbolic links here; only the checks use the resolved path.
    return unsuitable ? home : QDir(startedIn).absolutePath();
}

Services &services()
{
    if (Services *stub = installed())
        return *stub;
    static QtServices qt;
    return qt;
}

void install(Services *stub)
{
    installed() = stub;
}

int MessageBox(const QString &text, int style, const QString &title)
{
    return services().messageBox(text, style, title.isEmpty() ? appTitle() : title);
}

bool CommonDialog::show(FileDialogVariant variant)
{
    const std::optional<QString> chosen = services().fileDialog(variant, m_fileName);
    if (!chosen)
        return false;
    m_fileName = *chosen;
    return true;
}

QWidget *activeChild(const QMdiArea *area)
{
    // This is the subwindow frame, not the widget inside it; null without an area or a current
    // window.
    QMdiSubWindow *current = area ? area->currentSubWindow() : nullptr;
    return current;
}

} // namespace platform
