// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recent/settings.h"

#include <QByteArray>

// The bytes of one store file: groups of key=value lines, values escaped so that any string
// survives. Pure functions over bytes, so that the reader can be fed anything.
namespace recent::storefile {

// What can be read of a file: every line that does not parse is dropped, and so is everything
// under a group header that does not parse; of a key written more than once, the last stays.
// A value longer than any path counts as a line that does not parse. Blank lines go too;
// every line ends with a line feed.
QByteArray salvage(const QByteArray &bytes);

// A section's entries in file order; empty when the section is absent.
QList<SettingEntry> section(const QByteArray &bytes, const QString &name);

// The file's readable part with each key set to its value in turn, a new key appended to the
// section.
QByteArray withValues(const QByteArray &bytes, const QString &sectionName, const QList<SettingEntry> &values);

} // namespace recent::storefile
