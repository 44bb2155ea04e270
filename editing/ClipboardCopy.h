// Filling the internal clipboard from the work, and the cuts that take
// elements or bars out of it.
#pragma once

#include "PasteChoice.h"

namespace mvd {

// "Symbol": the selected elements. False (and nothing changes) with an
// empty selection.
bool CopySelectionToClipboard();
// "Filter in Zwischenablage": the clipboard emptied, then the selection
// recorded into it when there is one.
void CopyFilteredSelectionToClipboard();

// Copy or cut by the choice of the copy dialog. A cut records one undo
// entry first; cutting a voice is refused. False when nothing changed.
bool CopyOrCut(const TCopyChoice& choice, bool cut);

} // namespace mvd
