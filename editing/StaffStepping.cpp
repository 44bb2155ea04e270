/*
 * Moves the input cursor to another staff of the shown sheet at about the same time position.
 * ShownSheet picks the concept view's sheet or the sheet of the current layout line's bar entry.
 * The cursor then takes that staff's voice, a clamped bar, and the first element not before the
 * old position. In concept view the input mode may switch. The main window hooks then scroll,
 * select, redraw and update actions, in that order.
 */
#include "StaffStepping.h"

#include "Bar.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr int DefaultKeyLayoutByte = 2021;

// The sheet of the shown system: the conceptView sheet, or in a layout the
// sheet of the current system line's bar entry; nullptr when there is none.
TSystemDef* ShownSheet()
{
    // A negative layout index means the concept view.
    if (Cursor.CurrentLayout < 0)
        return &ConceptSystemDef();
    if (Cursor.CurrentLayout >= LayoutList().Count())
        return nullptr;
    TLayout* layout = LayoutList()[Cursor.CurrentLayout];
    if (Cursor.aktzeile < 0 || Cursor.aktzeile >= layout->Items.Count())
        return nullptr;
    const TSystemLine* line = layout->Items[Cursor.aktzeile]->As<TSystemLine>();
    if (!line || line->BarEntries.empty())
        return nullptr;
    // The bar pointer is clamped into the line's entries. For example, 7 with three entries picks
    // entry 2.
    const size_t entry = static_cast<size_t>(
        std::clamp<int>(Cursor.LO_taktzeiger, 0, static_cast<int>(line->BarEntries.size()) - 1));
    return FindSystemDefInLayout(Cursor.CurrentLayout, line->BarEntries[entry].SheetId);
}

} // namespace

void StepCursorToStaff(int step, bool absolute)
{
    // The active buffer is freed even when the step returns early below.
    FreeListWithItems(&ActiveBuffer());
    TSystemDef* sheet = ShownSheet();
    if (!sheet || sheet->Staves.Empty())
        return;
    const bool conceptView = Cursor.CurrentLayout < 0;
    const int firstCounted = conceptView ? 0 : 1;
    double p = 0;
    // In a layout, element index 0 is not counted. A smaller index leaves p at 0, so the first
    // element is taken.
    if (Cursor.Elak >= firstCounted)
        p = GetElementPosition(GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak));
    const int target = absolute ? step : Cursor.Syzeizeiger + step;
    // For example, staff 2 with step +3 on four staves gives 5, clamped to 3.
    Cursor.Syzeizeiger = std::clamp(target, 0, sheet->Staves.Count() - 1);
    const int voiceIndex = sheet->Staves[Cursor.Syzeizeiger]->Voice;
    // When the voice index is out of range, the staff index has already changed, but the voice,
    // bar, element and window stay as they were.
    if (voiceIndex < 0 || voiceIndex >= VoiceList().Count())
        return;
    Cursor.Stiak = voiceIndex;
    TVoice* voice = VoiceList()[voiceIndex];
    const int lastBar = std::max(0, voice->Bars.Count() - 1);
    // In concept view, a cursor bar past the voice's end goes to the last element of the last bar,
    // and the notes are invalidated below.
    const bool limited = conceptView && Cursor.Taak > lastBar;
    Cursor.Taak = std::clamp(Cursor.Taak, 0, lastBar);
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    const int count = bar->Elements.Count();
    if (limited) {
        Cursor.Elak = count - 1;
    } else {
        Cursor.Elak = count > 0 ? 0 : -1;
        // The loop stops at the last element. With positions 1, 33 and 65 and p = 40, Elak ends at
        // 2. An empty bar gives -1.
        while (Cursor.Elak >= 0 && Cursor.Elak < count - 1 && GetElementPosition(bar->Elements[Cursor.Elak]) < p)
            ++Cursor.Elak;
    }
    if (conceptView && Modes.InputMode == 0) {
        const bool atVoiceEnd = Cursor.Taak == lastBar && Cursor.Elak == count - 1;
        const bool oneEmptyBar = voice->Bars.Count() == 1 && count == 0;
        // The mode switches unless the cursor ends on the voice's last element. A voice of one
        // empty bar always switches.
        if (!atVoiceEnd || oneEmptyBar)
            MainWindowHooks().SetInputMode(1, 2, -1, ActiveWork().ParameterSet.Stored[DefaultKeyLayoutByte]);
    }
    MainWindowHooks().ScrollToCursorStaff();
    MainWindowHooks().SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    if (limited)
        MainWindowHooks().invalid_noten(0);
    MainWindowHooks().anzeige_aktualisieren();
    MainWindowHooks().UpdateActionStates();
}

} // namespace mvd
