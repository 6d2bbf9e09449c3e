// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"

#include "platform/qtservices.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace platform {

namespace {

Services *&installed()
{
    static Services *stub = nullptr;
    return stub;
}

} // namespace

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
    QMdiSubWindow *current = area ? area->currentSubWindow() : nullptr;
    return current;
}

} // namespace platform
