// The paste engine: puts the first entry of a buffer list (the clipboard or
// a memory slot) into the work at the input cursor, as loose elements, as
// bars or as a voice, chosen in the paste dialog or by a direct code.
#pragma once

#include "BufferList.h"
#include "PasteChoice.h"

namespace mvd {

// directCode 0 (or any code whose last two digits are 0) asks the paste
// dialog; otherwise tens digit the tab, units digit the variant, 100 or
// more as references. The list is never changed: the paste works on a copy
// of its first entry. A paste that inserts something records one undo
// entry, formats the bars it touched and leaves the pasted material
// selected. Without recordUndo the caller has recorded the whole work
// before and the paste adds no entry of its own.
void PasteBuffer(TBufferList& list, int directCode, bool recordUndo = true);

} // namespace mvd
