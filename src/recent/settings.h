// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace recent {

using SettingEntry = QPair<QString, QString>;

// The per-user settings store: string values by application, section and key, one readable
// file per application in the user's configuration folder. Section and key names must be ones
// the file can hold: no brackets in either, no '=' in a key.
QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue);
// Re-reads the file and replaces it atomically under a lock file, so that running copies never
// drop each other's keys. The first failure of a run is told to the user; later ones are not.
void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value);
// A section's entries in the order their keys were first written.
QList<SettingEntry> ReadSection(const QString &application, const QString &section);

// Where an application's settings live: $XDG_CONFIG_HOME/<application>.conf.
QString SettingsFilePath(const QString &application);

// Lets the next failed write be told again, as at the start of a run.
void ResetSettingsWarning();

} // namespace recent
