// What the copy and paste commands are told to do: the choices of the two
// clipboard dialogs as plain data, the choices the paste dialog remembers
// between calls, and what it shows first for a buffer.
#pragma once

#include "BufferList.h"

#include <cstdint>

namespace mvd {

// Tabs of the paste dialog.
enum TPasteTab : int {
    PasteTabElements = 1, // "Noten / Symbole"
    PasteTabSymbols = 2, // "Symbole"
    PasteTabBars = 3, // "Takte"
    PasteTabVoice = 4, // "Stimme"
};

struct TPasteChoice {
    int Tab = PasteTabElements;
    // The radio button of the tab, in the tab's order from 0.
    int Variant = 0;
    bool Reference = false;
    int Count = 1; // 1 to 999
    // Item indices of the layer boxes: elements 0-5 ("Ebenen belassen" ..
    // "Ebene 6"), bars and voice 0-3 ("Ebenen belassen" .. "Ebenen +3").
    int ElementLayers = 0;
    int BarLayers = 0;
    int VoiceLayers = 0;
    bool CloseGaps = true; // "Lücken in Notentext automatisch schließen"
    bool Transpose = false; // "eingefügte Symbole transponieren"
    // Handed to the dialog: whether "Als Referenz einfügen" may be pressed
    // and whether it is the default button.
    bool ReferenceAllowed = true;
    bool ReferenceDefault = false;
};

// The copy dialog: 0 the selected elements, 1 the bars holding them, 2 a
// bar range, 3 the current voice, 4 the current voice with halved bars.
struct TCopyChoice {
    int Choice = 0;
    int FirstBar = 1; // counted from 1
    int LastBar = 1;
};

// The four remembered choices of the paste dialog, one bit per radio
// button of a tab; kept for the run, never stored.
struct TPasteChoiceMemory {
    int Elements = 1;
    int Symbols = 2;
    int Bars = 1;
    int Voice = 1;
};
TPasteChoiceMemory& PasteChoiceMemory();

// The tab that fits the buffer's first entry (0 for an entry the paste
// dialog does not take) and the choice the dialog preselects for it.
int PasteTabFor(const TBufferList& list);
TPasteChoice InitialPasteChoice(const TBufferList& list);
// What a direct paste code asks for: the dialog's initial settings with the
// code's tab, variant and mode. A negative code counts as 0; a tens digit
// naming no tab, or a units digit naming no button of the tab, takes the
// first. The entry's kind still decides what is pasted: a tab that does not
// fit it leaves that kind's first button.
TPasteChoice PasteChoiceFromCode(int code);
// Whether the code shows the dialog: its last two digits are 0.
inline bool CodeShowsDialog(int code)
{
    return code <= 0 || code % 100 == 0;
}

// The answers the dialog hooks give until the dialogs exist: "Kopieren"
// with the selected elements; a copy with the choice handed in (the
// initial one).
int DefaultCopySpecial(TCopyChoice& choice);
int DefaultPasteSpecial(const TBufferList& list, TPasteChoice& choice);

} // namespace mvd
