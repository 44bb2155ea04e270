// Commands of the main window that change notes and bars directly, outside
// the key-code path of note entry: respelling, closing and refilling a bar,
// bar lengths, tuplets of the input note, the memory bar, abbreviations,
// moving the input note, duplicating and splitting bars. Each records at
// most one undo entry, before its first change, and none when it changes
// nothing.
#pragma once

#include <functional>
#include <string>

namespace mvd {

struct TScoreElement;

// Enharmonic respelling of the selected notes with the accidental carry in
// the rest of their bars; notes in bars without a pitched clef stay. The
// bar index of the last respelled note, -1 when nothing changed.
int RespellSelection();

// Closes the cursor bar as incomplete or fills it normally again (write
// variant), or toggles the inserted-bar flag (insert variant). The status
// text to show.
std::string CloseOrRefillBar();

// Bars of the voice with no nominal length get the one of their metre; the
// number of bars changed.
int FillMissingBarLengths(int voiceIndex);

// The input template takes the tuplet and its width; in note entry the
// selected rests and notes too. True when a selected element changed.
bool ApplyInputTuplet(int tupletNumber, int tupletBase);
// The four values the note-value form edits, into the template and (in
// note entry) the selection.
bool ApplyInputNoteValue(int value, int tupletNumber, int tupletBase, int dots);

// The similar bar FindSimilarBar offers, taken over into the cursor bar or a
// bar inserted after it. False when there is no match.
using TSimilarBarSearch = std::function<bool(int voice, int bar, int& barFound, bool& sameCount, int& voiceFound)>;
bool InsertMemoryBar(const TSimilarBarSearch& search);

// Forms an abbreviation from the selection; false when it does not qualify.
// Notes that one abbreviation cannot stand for (dotted notes, tuplets,
// notes with gaps between them, pitches that do not take turns, a time no
// note value fills) are refused with one of the status texts below.
bool MakeAbbreviation();
extern const char* const AbbreviationDottedRefused;
extern const char* const AbbreviationTupletRefused;
extern const char* const AbbreviationGapRefused;
extern const char* const AbbreviationPitchesRefused;
extern const char* const AbbreviationSpanRefused;
// Writes out the selected abbreviations; the number written out.
int WriteOutAbbreviations();

// Moves the cursor note or rest with its chord by the input shift, earlier
// (sign -1) or later (+1). False (and nothing recorded) when there is no
// note or rest at the cursor or the move would leave the bar's positions.
bool MoveInputNote(int sign);
// The refusal of MoveInputNote, for the status bar.
extern const char* const InputNoteMoveRefused;

// Appends a deep copy of the voice's last bar; false for an empty voice.
bool DuplicateLastBar();
enum class TSplitBarResult {
    Split,
    NothingToSplit, // no cursor element, or nothing after it
    Refused,        // the voice holds as many bars as a work file stores (said)
};
// Splits the cursor bar after the cursor element.
TSplitBarResult SplitBar();

} // namespace mvd
