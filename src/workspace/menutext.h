// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names and captions of menu items and other design-named controls.

#include <QString>

// Design names for array items: "mnuRecentFile(2)".
QString itemName(const char *array, int index);

// Shows text literally as a menu item's caption: '&' doubled.
QString menuText(const QString &caption);
