// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The per-user settings store: values read, written and changed a section at a time, safely
// beside other running copies.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace recent {

using SettingEntry = QPair<QString, QString>;

// The keys to set in a section, in the order they are to be set, given the section as stored.
using SectionChange = std::function<QList<SettingEntry>(const QList<SettingEntry> &stored)>;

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

// Sets every key that change returns in one locked read-modify-write, told as WriteSetting's
// failures are: the file then holds either the section as it was or all of the change.
void ChangeSection(const QString &application, const QString &section, const SectionChange &change);

// Where an application's settings live: $XDG_CONFIG_HOME/<application>.conf.
QString SettingsFilePath(const QString &application);

// Lets the next failed write be told again, as at the start of a run.
void ResetSettingsWarning();

} // namespace recent
