// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The File menu's commands on documents: Open, Save, Save As and the close prompt.

#include "workspace/notepad.h"

#include <QString>

namespace files {

// File > Open of the frame and of every document window.
void OpenFromDialog();

// The path the user chose in the Save dialog, or empty when cancelled.
QString AskSavePath(const QString &initialName);

// File > Save and File > Save As of a document window.
void Save(frmNotePad *document);
void SaveAs(frmNotePad *document);

// Asked before a document window closes; offers to save a modified document.
CloseAnswer ConfirmDocumentClose(frmNotePad *document);

} // namespace files
