// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// One of the program's icons ("zelvet-text", "document", "find", "about"), shared by every window
// that shows it. They are embedded as PNG renders of the SVG artwork under data/icons: loading
// SVG support at start-up cost more time and memory than the rest of the window icons together.
QIcon programIcon(const QString &name);
