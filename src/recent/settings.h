// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace recent {

using SettingEntry = QPair<QString, QString>;

// The per-user settings store: string values by application, section and key.
QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue);
void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value);
// A section's entries in the order their keys were first written.
QList<SettingEntry> ReadSection(const QString &application, const QString &section);

} // namespace recent
