// Placeholder bodies so the tree links until the aids subsystem lands; replaced by it.
#include "aids/aids.h"
namespace aids {
void CopySelection() {}
void PasteClipboard() {}
void BuildFontMenu(frmNotePad *) {}
void ShowAbout() {}
}
