// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One frame per desktop session: whether a launch's files go to the copy already running.

#include <QString>

struct CommandLine;

namespace instance {

// Keeps the launcher's activation token; call before the QApplication is made, which takes
// DESKTOP_STARTUP_ID out of the environment.
void KeepActivationToken();

// True when the command's files went to the copy already running in this desktop session, and
// this launch has nothing left to do. Otherwise, unless the command asks for a copy of its own,
// this copy becomes the one that later launches in the session hand their files to.
bool HandedOver(const CommandLine &command);

// The name on the session bus: the desktop entry's id, for this display.
QString ServiceName();

} // namespace instance
