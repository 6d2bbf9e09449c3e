// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class frmMDI;
class frmNotePad;

// The one place that wires each menu item and window event to its operation.
void ConnectFrame(frmMDI &frame);
void ConnectDocument(frmNotePad *window);

// What the command line asks for: start with these files, or print a text and end at once.
struct CommandLine
{
    QStringList files; // as given; StartUp makes them absolute
    bool newInstance = false; // a copy of its own, not handing its files to the running one
    std::optional<int> exitStatus;
    QString standardOutput;
    QString standardError;
};

// Reads QCoreApplication::arguments(), from which Qt has already taken its own options.
CommandLine ParseCommandLine(const QStringList &arguments);

// The names made absolute against the current folder.
QStringList AbsolutePaths(const QStringList &names);

// Opens each file in its own document window, in order, and records every one that opened in
// the recent-file list. A file that cannot be opened is told to the user and not recorded, as is
// one whose name is among the undecodable: the name it was given in is not the one it has.
void OpenNamedFiles(const QStringList &paths, const QStringList &undecodable = {});

// The start-up sequence on a frame that has just been made: shows it, opens the named files or
// else an empty slot 1, fills the recent-file menus and sets the search direction. Undecodable
// are the arguments whose bytes are not valid UTF-8, as they were decoded.
void StartUp(frmMDI &frame, const QStringList &files = {}, const QStringList &undecodable = {});
