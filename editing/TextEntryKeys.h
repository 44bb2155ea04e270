// The keys of the four text-like input modes: they fill in the selected
// chord symbols, numbers, figured-bass signs and lyric syllables, step to
// the next or previous place and make the next placeholder there; and the
// space key, which toggles the parts per bar in note entry and widens the
// selection elsewhere.
#pragma once

#include "InputCommands.h"
#include "ResourceFiles.h"
#include "ScoreElement.h"

#include <cstdint>

namespace mvd {

struct TSystemDef;

// What the keys need of the main window.
struct TTextKeyContext {
    int Layout = -1; // layout of the elements made, -1 all views
    const TRecordList* WordList = nullptr; // word records: font at 5, word at 121
    // The line number of the figured-bass extension line started last; the
    // next line end takes it.
    int32_t* FiguredBassLineNumber = nullptr;
};

// Each key edits only the selected elements of its kind (75, 81, 106, 100),
// records one undo entry before its first change (none when nothing is to
// change) and asks for the refresh its mode shows. The step choices of the
// parameter set change without an entry, like the other entry settings.
TInputCommandResult ChordSymbolKey(int32_t tag, const TTextKeyContext& context);
TInputCommandResult NumberKey(int32_t tag);
TInputCommandResult FiguredBassKey(int32_t tag, const TTextKeyContext& context);
TInputCommandResult LyricsKey(int32_t tag, const TTextKeyContext& context);
// Text typed into the selected syllables and words as the keys of single
// characters add it (Windows-1252 bytes): one undo entry, the word list's
// font outside lyrics mode; it neither steps nor sets a verse.
TInputCommandResult TypeLyricsText(const std::string& text, const TTextKeyContext& context);
// "Nächste Position", "Vorige Position", "Nächste Zählzeit" / "Nächste
// Note" and back: tag = group x 100 + key (groups 3 chord symbols, 4
// numbers, 5 figured bass, 6 lyrics; keys 60, 61, 70, 71).
TInputCommandResult StepKey(int32_t tag, const TTextKeyContext& context);

// One chord-symbol key on the fields of one chord symbol; the sheet in
// force answers naming 3 and gives the instrument of the diagrams.
void ApplyChordKey(int32_t tag, TChordSymbolFields& fields, const TSystemDef& sheet);
// The sheet whose chord naming applies at the cursor: in a layout the sheet
// of the bar entry of the current system line, else (or when none is found)
// the concept sheet.
const TSystemDef& ChordSheetInForce();

// Widens the selection by one step: the chord at the place, the symbols of
// that kind in the bar or the voice, the bar, the voice. An empty selection
// takes the cursor element.
void WidenSelection();
// Space in note entry: chordwise entry for the next notes, or back to the
// parts per bar saved.
void TogglePartsPerBar();

} // namespace mvd
