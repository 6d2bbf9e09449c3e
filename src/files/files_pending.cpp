// Placeholder bodies so the tree links until the files subsystem lands; replaced by it.
#include "files/commands.h"
#include "files/textfile.h"
namespace files {
void LoadDocument(const QString &) {}
void WriteDocument(frmNotePad *, const QString &) {}
void OpenFromDialog() {}
QString AskSavePath(const QString &) { return {}; }
void Save(frmNotePad *) {}
void SaveAs(frmNotePad *) {}
CloseAnswer ConfirmDocumentClose(frmNotePad *) { return CloseAnswer::Allow; }
}
