/*
 * Builds the undo entries of input commands by passing RecordBufferEntry one of three sources: a
 * list of bars without repeats, widened by what entry formatting may change; the whole work; or a
 * list of elements. Each entry carries the cursor's voice, bar and element indices.
 * BarsOfSelection turns the active selection into its distinct bars.
 */
#include "EntryUndo.h"

#include "BarFormatting.h"
#include "BufferList.h"
#include "EntryContext.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Work.h"

#include <algorithm>
#include <unordered_set>

namespace mvd {

void RecordBarsUndo(const std::string& caption, const std::vector<TBar*>& bars, int32_t image)
{
    const TFormatSet set = EntryFormatSet();
    std::vector<TBar*> covered;
    for (TBar* bar : bars) {
        if (!bar || bar == EmptyBar)
            continue;
        // Only bars returned by BarsFormattingMayChange enter the list. The linear find keeps each
        // bar once, in first-seen order, so overlapping ranges from neighbouring bars add no
        // duplicates.
        for (TBar* b : BarsFormattingMayChange(bar, set))
            if (b && b != EmptyBar && std::find(covered.begin(), covered.end(), b) == covered.end())
                covered.push_back(b);
    }
    TBufferSource source;
    source.BarList = &covered;
    // A count of 2 makes the list the source even when it holds one bar or none.
    RecordBufferEntry(caption, BufferBars, std::max<int>(2, static_cast<int>(covered.size())), Cursor.Stiak,
                      Cursor.Taak, Cursor.Elak, source, UndoList(), image);
}

void RecordWholeWorkUndo(const std::string& caption, int32_t image)
{
    // A whole-work entry takes an empty source with a count of 1.
    RecordBufferEntry(caption, BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource(),
                      UndoList(), image);
}

void RecordSelectionUndo(const std::string& caption, int32_t image)
{
    RecordElementsUndo(caption, ActiveBuffer(), image);
}

void RecordElementsUndo(const std::string& caption, const TActiveBuffer& elements, int32_t image)
{
    TBufferSource source;
    source.Selection = &elements;
    // The count is raised to at least 2, as in RecordBarsUndo.
    RecordBufferEntry(caption, BufferElements, std::max<int>(2, static_cast<int>(elements.Entries.size())),
                      Cursor.Stiak, Cursor.Taak, Cursor.Elak, source, UndoList(), image);
}

std::vector<TBar*> BarsOfSelection()
{
    std::vector<TBar*> bars;
    std::unordered_set<const TBar*> seen;
    // The set drops repeats while the vector keeps first-seen order; null and empty bars are
    // skipped.
    for (const TSelectionEntry& s : ActiveBuffer().Entries)
        if (s.Bar && s.Bar != EmptyBar && seen.insert(s.Bar).second)
            bars.push_back(s.Bar);
    return bars;
}

} // namespace mvd
