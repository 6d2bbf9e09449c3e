// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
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
    QList<int> lines; // for each file, the line to show it at, from 1; 0 where none was asked for
    bool newInstance = false; // a copy of its own, not handing its files to the running one
    std::optional<int> exitStatus;
    QString standardOutput;
    QString standardError;
};

// Reads QCoreApplication::arguments(), from which Qt has already taken its own options.
CommandLine ParseCommandLine(const QStringList &arguments);

// The names made absolute against the current folder.
QStringList AbsolutePaths(const QStringList &names);

// The files made absolute, each with "+LINE" in front where a line was asked for: the list that
// OpenNamedFiles and a running copy take. An absolute path never starts with '+'.
QStringList ResolvedFiles(const QStringList &files, const QList<int> &lines = {});

// The line of a "+LINE" argument, from 1; a larger number than any line stands.
std::optional<int> LineMarker(const QString &argument);

// Opens each file of a resolved list in its own document window, in order, with the caret on its
// line where one is given (the last line for one past the end), and records every one that
// opened in the recent-file list. A file that cannot be opened is told to the user and not
// recorded, as is one whose name is among the undecodable: the name it was given in is not the
// one it has. Gives how many opened.
int OpenNamedFiles(const QStringList &resolved, const QStringList &undecodable = {});

// Starts reading the first of the named files (as given to StartUp) before the frame is made,
// so that its text is in by the time StartUp opens it.
void PreloadNamedFiles(const QStringList &files, const QStringList &undecodable = {});

// The start-up sequence on a frame that has just been made: shows it, opens the named files (at
// their lines, as in CommandLine) or else an empty slot 1, fills the recent-file menus and sets
// the search direction. Undecodable are the arguments whose bytes are not valid UTF-8, as they
// were decoded.
void StartUp(frmMDI &frame, const QStringList &files = {}, const QStringList &undecodable = {},
             const QList<int> &lines = {});
