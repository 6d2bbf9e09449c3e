// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

class frmNotePad;

// The recovery journal: every document with unsaved changes is kept on disk, under the user's
// state folder, as a snapshot and a log of its edits, so that a copy of the program that dies
// loses nothing older than a second. A writer thread does the writing and syncing.
namespace recovery {

// $XDG_STATE_HOME/zelvet-text, by default ~/.local/state/zelvet-text.
QString journalFolder();

// Follows a new document window's edits from its first change on.
void WatchDocument(frmNotePad *window);

// The window's text is now the bytes of its file: just read, or just written (followed by
// `suffix`, the line break the save added, if any). A saved document's journal goes once the
// save is on the disk.
void DocumentLoaded(frmNotePad *window);
void DocumentSaved(frmNotePad *window, std::string_view suffix);

// Brings every journal up to date on the disk; false when that took longer than the time given.
bool FlushJournals(int timeoutMs);

// The journal file of a window, empty while it has none on the disk yet.
QString journalPath(const frmNotePad *window);

struct Recovery
{
    int documents = 0;
    QStringList changedFiles; // paths whose file changed on disk since the document was loaded
    QStringList damaged;      // journals moved aside, by their new names
    QStringList kept;         // journals left for a later start: no memory to put their text back
};

// Opens the documents of every journal that no running copy holds, in the order they were made,
// as modified windows; moves aside the journals that cannot be read.
Recovery RecoverDocuments();

// The one message about what RecoverDocuments did; nothing when it did nothing.
void TellRecovery(const Recovery &recovery);

// SIGTERM, SIGHUP and SIGINT: the journals are brought up to date and the program ends, no prompt.
void EndOnSignals();

// Logout through the session manager.
enum class SessionAnswer { Continue, Cancel };
enum class Interaction { Allowed, NotAllowed };
SessionAnswer CommitSession(Interaction interaction);
void FollowSessionManager();

// Drops the module's state between tests; journals on the disk stay.
void ResetForTest();

} // namespace recovery
