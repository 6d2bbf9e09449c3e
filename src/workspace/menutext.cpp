// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/menutext.h"

// Formats design names and menu captions; doubling keeps Qt from taking '&' as a mnemonic marker.
QString itemName(const char *array, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

QString menuText(const QString &caption)
{
    QString text = caption;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
