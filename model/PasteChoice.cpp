/*
 * Picks the paste dialog's tab and radio button from the buffer's first entry and the run-wide
 * remembered bit masks, and decodes direct paste codes into the same choice. PasteTabFor chooses
 * the tab that InitialPasteChoice then fills in. PasteChoiceFromCode reads neither the buffer nor
 * the memory. The default hooks both return 1; only the copy hook changes its choice.
 */
#include "PasteChoice.h"

#include <algorithm>

namespace mvd {

namespace {

// The lowest button whose bit is set, else the first.
int FirstSetBit(int bits, int buttons)
{
    for (int b = 0; b < buttons; ++b)
        if (bits & (1 << b))
            return b;
    return 0;
}

// An entry counts as symbols when every snapshot's element kind is above 60; an entry with no
// snapshots counts too.
bool AllSymbols(const TBufferEntry& entry)
{
    for (const auto& s : entry.Snapshots)
        if (GetElementKind(&s->Element) <= 60)
            return false;
    return true;
}

int ButtonsOfTab(int tab)
{
    // Buttons per tab: two for elements and voice, four for symbols, bars and any other value.
    return tab == PasteTabElements ? 2 : tab == PasteTabVoice ? 2 : 4;
}

} // namespace

TPasteChoiceMemory& PasteChoiceMemory()
{
    // A single instance for the whole run, built on the first call.
    static TPasteChoiceMemory memory;
    return memory;
}

int PasteTabFor(const TBufferList& list)
{
    // An empty buffer gives 0, which InitialPasteChoice turns into the elements tab with button 0.
    if (list.Empty())
        return 0;
    const TBufferEntry& entry = *list[0];
    switch (entry.Kind) {
    case BufferElements:
        return AllSymbols(entry) ? PasteTabSymbols : PasteTabElements;
    case BufferBars:
        return PasteTabBars;
    case BufferVoice:
        return PasteTabVoice;
    default:
        return 0;
    }
}

TPasteChoice InitialPasteChoice(const TBufferList& list)
{
    const TPasteChoiceMemory& memory = PasteChoiceMemory();
    TPasteChoice choice;
    choice.Tab = PasteTabFor(list);
    switch (choice.Tab) {
    case PasteTabElements:
        // The paste command checks the first button for every element entry.
        choice.Variant = 0;
        break;
    case PasteTabSymbols:
        // With the default mask 2 this selects button 1; the bars default of 1 selects button 0.
        choice.Variant = FirstSetBit(memory.Symbols, 4);
        break;
    case PasteTabBars:
        choice.Variant = FirstSetBit(memory.Bars, 4);
        break;
    case PasteTabVoice:
        // Shown with a voice, the dialog moves "as a new voice" on to "as a
        // new layer".
        choice.Variant = 1;
        break;
    default:
        choice.Tab = PasteTabElements;
        break;
    }
    return choice;
}

TPasteChoice PasteChoiceFromCode(int code)
{
    code = std::max(0, code);
    TPasteChoice choice;
    choice.Reference = code >= 100;
    // Example: 132 gives a reference paste on tab 3, button 2. For 25 the tab is 2, but 5 is past
    // its four buttons, so button 0 is used.
    int tab = (code % 100) / 10;
    if (tab < PasteTabElements || tab > PasteTabVoice)
        tab = PasteTabElements;
    int variant = code % 10;
    if (variant >= ButtonsOfTab(tab))
        variant = 0;
    choice.Tab = tab;
    choice.Variant = variant;
    // Only the elements tab closes gaps.
    choice.CloseGaps = tab == PasteTabElements;
    return choice;
}

int DefaultCopySpecial(TCopyChoice& choice)
{
    choice.Choice = 0;
    // Chooses the selected elements; the paste default leaves its choice as it was handed in.
    return 1;
}

int DefaultPasteSpecial(const TBufferList&, TPasteChoice&)
{
    return 1;
}

} // namespace mvd
