/*
 * Holds the table of view-dependent commands with their scopes, and turns a scope into an enabled
 * state for whichever view is shown. It also gives the memory-slot recall captions and decides
 * when a slot can be recalled. In a layout, recall is allowed only when the slot's first buffer
 * entry holds symbols alone. It maps a keyboard-layout number to the button's caption and picture
 * action.
 */
#include "ViewCommands.h"

#include "BufferList.h"
#include "MemorySlot.h"
#include "ScoreElement.h"
#include "Work.h"

namespace mvd {

namespace {

// Split literals such as "\xE4" "chste" keep the following letter from being read as part of the
// hex escape, since 'c' is a hex digit.
constexpr TViewCommand CommandTable[] = {
    // The page navigation of the layout tool bar.
    { "Vorige Seite", TViewScope::LayoutOnly },
    { "N\xE4" "chste Seite", TViewScope::LayoutOnly },
    { "Erste Seite", TViewScope::LayoutOnly },
    { "Letzte Seite", TViewScope::LayoutOnly },
    { "Sonderformatierungen entfernen...", TViewScope::LayoutOnly },
    { "Systemzeile ausblenden", TViewScope::LayoutOnly },
    { "Layoutziele l\xF6schen", TViewScope::LayoutOnly },
    { "N\xE4" "chste Zeile", TViewScope::LayoutOnly },
    { "Seite in Zwischenablage", TViewScope::LayoutOnly },
    { "Seite exportieren...", TViewScope::LayoutOnly },
    { "Umbruch \xDC" "bersicht...", TViewScope::LayoutOnly },
    { "Noteneingabe", TViewScope::ConceptOnly },
    { "Noten einf\xFCgen", TViewScope::ConceptOnly },
    { "Akkordsymbole schreiben", TViewScope::Always },
    { "Liedtext schreiben", TViewScope::Always },
    { "Ziffern schreiben", TViewScope::Always },
    { "Generalba\xDF schreiben", TViewScope::Always },
    { "Tastaturlayout positionsbezogen", TViewScope::Always },
    { "Tastaturlayout schl\xFCsselrichtig", TViewScope::Always },
    { "Akkorde", TViewScope::Always },
};

// Element snapshots of kinds above this are symbols a layout may take.
constexpr int LastNonSymbolKind = 60;

} // namespace

std::span<const TViewCommand> ViewCommands()
{
    return CommandTable;
}

bool ViewCommandEnabled(TViewScope scope, bool layoutShown)
{
    // Always falls through to true.
    switch (scope) {
    case TViewScope::LayoutOnly:
        return layoutShown;
    case TViewScope::ConceptOnly:
        return !layoutShown;
    case TViewScope::Always:
        break;
    }
    return true;
}

std::string MemorySlotRecallCaption(int slot)
{
    return "Abruf Speicher " + std::to_string(slot);
}

bool MemorySlotRecallEnabled(int slot, bool layoutShown)
{
    // Outside a layout every slot can be recalled, whatever it holds.
    if (!layoutShown)
        return true;
    if (slot < 0 || slot >= MemorySlotCount)
        return false;
    const TBufferList& buffers = MemorySlots()[static_cast<size_t>(slot)].Buffers;
    if (buffers.Empty())
        return false;
    const TBufferEntry& first = *buffers[0];
    if (first.Kind != BufferElements)
        return false;
    // Every snapshot's kind must be above LastNonSymbolKind. An entry with no snapshots passes.
    for (int i = 0; i < first.Snapshots.Count(); ++i)
        if (GetElementKind(&first.Snapshots[i]->Element) <= LastNonSymbolKind)
            return false;
    return true;
}

TKeyLayoutButton KeyLayoutButton(int keyLayout)
{
    // Layout numbers 9, 11 and any others fall to a placeholder caption with no picture; 3 and 12
    // have captions but no picture.
    switch (keyLayout) {
    case 1:
        return { "schl\xFCsselrichtig", "tast_schluesselrichtig_actn" };
    case 2:
        return { "pos-richtig", "tast_posrichtig_actn" };
    case 3:
        return { "Dynamik/Phras", nullptr };
    case 4:
        return { "Schlagzeug", "tast_schlagzeug_actn" };
    case 5:
        return { "Akkorde", "tast_akkordsymbole_actn" };
    case 6:
        return { "Generalbass", "tast_generalbass_actn" };
    case 7:
        return { "Liedtext/Worte", "tast_liedtext_actn" };
    case 8:
        return { "Zahlen", "tast_fingersatz_actn" };
    case 10:
        return { "Tabulatur", "tast_tabulatur_actn" };
    case 12:
        return { "individuell", nullptr };
    default:
        return { "?? MVD_MISC", nullptr };
    }
}

} // namespace mvd
