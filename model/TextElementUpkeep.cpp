/*
 * Keeps elements in step after other edits. It counts the accidentals a key-signature change draws
 * and turns that count into space beside the neighbouring rest or note, an offset on the change
 * itself, or the bar's end spacing. It also finds text placeholders left empty and removes them
 * through the editing hooks. RemoveEmptyTextElements gathers ids per bar before it removes
 * anything, because each removal can shift indices.
 */
#include "TextElementUpkeep.h"

#include "Bar.h"
#include "Delphi.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Work.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace mvd {

namespace {

constexpr uint8_t NewPlaceholderBit = 0x02; // block byte 5

// Number of accidentals drawn for a change from old key byte o to new key
// byte n (keys stored + 8).
int KeyChangeAccidentals(int o, int n)
{
    // When either key has no accidentals or the sign changes, both counts are drawn: bytes 10 to 5
    // (2 one way, 3 the other) give 5. Otherwise only the larger count is drawn: bytes 10 to 12
    // give 4.
    const int from = o - 8;
    const int to = n - 8;
    if (from == 0 || to == 0 || (from < 0) != (to < 0))
        return std::abs(n - o);
    return std::max(std::abs(to), std::abs(from));
}

// The rest or note at the element's position; element 0 when there is none.
TScoreElement* ChordBeside(const TBar* bar, const TScoreElement* symbol)
{
    const double position = GetElementPosition(symbol);
    // Positions within 0.1 of each other count as the same place, and the first rest or note found
    // there is taken.
    for (const auto& e : bar->Elements)
        if (GetElementKind(e.get()) < KindLastNote && std::abs(GetElementPosition(e.get()) - position) < 0.1)
            return e.get();
    return bar->Elements[0];
}

int IndexOfId(const TBar* bar, int32_t id)
{
    for (int i = 0; i < bar->Elements.Count(); ++i)
        if (bar->Elements[i]->Id == id)
            return i;
    return -1;
}

} // namespace

bool IsEmptyTextElement(TScoreElement* e, const TBar* bar)
{
    switch (GetElementKind(e)) {
    case KindChordSymbol:
    case KindFiguredBass:
    case KindNumbers:
        return (GetElementByte(e, 5) & NewPlaceholderBit) != 0;
    case KindWord: {
        const size_t line = GetElementByte(e, 7);
        return line >= bar->TextLines.size() || bar->TextLines[line].empty();
    }
    default:
        return false;
    }
}

void AdjustSpaceForVerticalSymbol(TBar* bar, int index, int mode, bool withOffset)
{
    if (bar == nullptr || bar == EmptyBar || index < 0 || index >= bar->Elements.Count())
        return;
    TScoreElement* change = bar->Elements[index];
    if (GetElementKind(change) != KindKeyChange)
        return;
    const int d = KeyChangeAccidentals(GetElementByte(change, 6), GetElementByte(change, 7));
    switch (mode) {
    case KeyChangeBeforeChord:
        // With 4 accidentals the chord gets 15 units before it, and the change moves by -19*4-22 =
        // -98; a cue-size change moves by 0.6 of that, -58.8, rounded.
        SetSpaceBefore(ChordBeside(bar, change), 3 * d + 3);
        if (withOffset) {
            const double cue = GetCueSize(change) ? 1.0 : 0.0;
            SetHorizontalOffset(change, static_cast<int>(Round((1.0 - 0.4 * cue) * (-19 * d - 22))));
        }
        break;
    case KeyChangeAfterChord:
        SetSpaceAfter(ChordBeside(bar, change), 3 * d + 3);
        break;
    case KeyChangeAtBarEnd:
        // The same 4 accidentals give an end-barline spacing of 4*4+6 = 22.
        bar->Header.EndBarlineSpacing[1] = static_cast<uint8_t>(4 * d + 6);
        SetElementPosition(change, EndOfBarPosition);
        break;
    default:
        break;
    }
}

std::vector<int> RemoveEmptyTextElements(int voice, int32_t keptId)
{
    std::vector<int> changed;
    if (Modes.ShuttingDown != 0)
        return changed;
    const TStimmenListe& voices = VoiceList();
    if (voice < 0 || voice >= voices.Count())
        return changed;
    for (const auto& bar : voices[voice]->Bars) {
        // Removal takes dependants along and may shift any index, so the
        // elements are named by id and looked up afresh for each removal.
        std::vector<int32_t> empty;
        for (const auto& e : bar->Elements)
            if (e->Id != keptId && IsEmptyTextElement(e.get(), bar.get()))
                empty.push_back(e->Id);
        for (const int32_t id : empty) {
            const int index = IndexOfId(bar.get(), id);
            if (index >= 0)
                EditingHooks().RemoveElementWithDependants(bar.get(), index);
        }
        // A bar is reported once any empty element was found in it, even if a later lookup by id
        // failed.
        if (!empty.empty())
            changed.push_back(bar->BarIndex);
    }
    return changed;
}

} // namespace mvd
