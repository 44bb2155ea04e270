// What a memory slot's properties dialog offers for the slot's content and
// how its choice becomes the slot's direct paste code: 0 shows the paste
// dialog, tab x 10 + option pastes at once, plus 100 as a reference.
#pragma once

#include "BufferList.h"

#include <array>
#include <string>

namespace mvd {

enum TSlotContent : int { SlotContentOther = 0, SlotContentElements = 1, SlotContentSymbols = 2, SlotContentBars = 3 };

struct TSlotPasteOptions {
    int Content = SlotContentOther; // the paste tab for bars and elements
    std::string Label; // "4 Takte", "3 Symbole", "5 Symbole/Noten", "Inhalt nicht zulässig"
    std::array<std::string, 4> Options; // empty: the option is hidden
    bool ReferenceAllowed = false;
};

// The options the slot's first buffer entry allows. Content other than
// elements and bars offers no direct paste at all.
TSlotPasteOptions SlotPasteOptionsFor(const TBufferList& buffers);

struct TSlotCodeChoice {
    bool ShowDialog = true;
    int Option = -1; // the checked option, -1 none
    bool Reference = false;
};

// The controls a stored code checks.
TSlotCodeChoice SlotChoiceFromCode(const TSlotPasteOptions& options, int code);
// The code of the controls' state; an option that is hidden keeps the old
// code's last two digits, and content that takes no direct paste shows
// the dialog.
int SlotCodeFromChoice(const TSlotPasteOptions& options, const TSlotCodeChoice& choice, int oldCode);

} // namespace mvd
