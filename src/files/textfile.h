// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outcome.h"

#include <QString>

#include <string_view>

class frmNotePad;

namespace files {

// Reads a whole file into a new document window captioned with the path in upper case, and
// gives that window; a failure is told to the user, and its message given.
Outcome<frmNotePad *> LoadDocument(const QString &path);

// Starts reading a file that LoadDocument is about to be asked for, on a thread of its own, so
// that the program can make its frame meanwhile; LoadDocument of that path then waits for it and
// takes its text. Whatever the read meets (a failure, a line too long, no memory) it leaves to
// LoadDocument, which then reads the file itself, as it does every other.
void PreloadDocument(const QString &path);
// Ends a read that no LoadDocument took.
void DropPreload();

// What a save writes after the text: CR LF unless the text already ends with a line break
// (CR LF, LF or CR); an empty text still gets one.
std::string_view FinalLineBreak(std::string_view text);

// Writes the document's text followed by FinalLineBreak(); on success the caption becomes the path in
// upper case and the document is no longer modified. A failure is told to the user, and its
// message given to a caller that must know whether the text is safe.
Outcome<Done> WriteDocument(frmNotePad *document, const QString &path);

} // namespace files
