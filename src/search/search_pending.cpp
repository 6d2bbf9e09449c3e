// Placeholder bodies so the tree links until the search subsystem lands; replaced by it.
#include "search/findcommands.h"
#include "search/search.h"
namespace search {
SearchState &state() { static SearchState s; return s; }
void ResetSearchState() { state() = {}; }
void SearchNext() {}
void FindCommand(frmNotePad *) {}
void FindNextCommand(frmNotePad *) {}
void TextAreaFocused() {}
}
