// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/icons.h"

#include <QHash>

// Builds an icon from its three embedded PNG sizes on the first request for a name, then answers
// from a static cache.
QIcon programIcon(const QString &name)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(name);
    if (found != icons.constEnd())
        return *found;
    QIcon icon;
    for (int size : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size), QSize(size, size));
    return *icons.insert(name, icon);
}
