// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one face of the text area and the windows around it, in the given size.

#include <QFont>
#include <QString>

inline QFont formFont(qreal pointSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}
