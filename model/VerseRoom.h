// Room for lyrics: verses clear of their staff's notes, and the staff below
// clear of the verses.
#pragma once

#include <cstdint>

namespace mvd {

struct TScoreElement;
struct TVoice;

// Lowers all verses of a voice together until they clear the notes,
// stems, beams, rests and marks of every layer of the bars that hold them.
void KeepVersesClearOfNotes(TVoice& voice);

// No ink of the staff below stands under the syllables.
constexpr double NoInkBelow = -1e9;

// As VerseRoomDistance, and the verse also clears highestBelow: the highest
// ink of the staff below under the syllables, in steps of that staff (16 its
// bottom line).
int32_t VerseRoomDistance(double lowest, int32_t staffSize, double highestBelow);

// What a staff's bars firstBar..lastBar hold beside it, in steps (16 its
// bottom line, 24 its top line): the lowest verse syllable (1e9 without
// one); the lowest and highest ink of its notes and what stands close to
// them (heads, stems, accidentals, rests of lower layers, marks, slur ends,
// hairpins, note brackets, words other than verses, tempo marks, fermatas,
// chord symbols); and that of its dynamics and pedal marks, which stand
// off the staff on their own line. `except` is left out.
struct TStaffLineInk {
    double LowestVerse = 1e9;
    double NotesLowest = 1e9;
    double NotesHighest = -1e9;
    double SignsLowest = 1e9;
    double SignsHighest = -1e9;
    // Where in the bar the dynamics and pedal marks stand: the first and
    // the last position.
    double SignsFrom = 1e9;
    double SignsTo = -1e9;
    double Lowest() const { return NotesLowest < SignsLowest ? NotesLowest : SignsLowest; }
    double Highest() const { return NotesHighest > SignsHighest ? NotesHighest : SignsHighest; }
};
TStaffLineInk StaffLineInk(int voice, int firstBar, int lastBar, const TScoreElement* except = nullptr);
// The same with the slurs of the bars, whose ends alone StaffLineInk
// counts, bowing to their side beyond the ink of the notes between their
// ends (a slur coming from before firstBar from its start, one going on
// past lastBar to its end).
TStaffLineInk StaffLineInkWithSlurs(int voice, int firstBar, int lastBar, const TScoreElement* except);
// Pieces of the same, each from a scan of its own: the verses, dynamics
// and pedal marks alone, with the words, tempo marks, chord symbols and
// hairpins that stand off the staff counted as signs; and the ink of the
// notes and what stands at them from position `from` to `to` of one bar.
TStaffLineInk StaffLineSigns(int voice, int firstBar, int lastBar);
TStaffLineInk StaffLineNotes(int voice, int bar, double from, double to);

// The distance (tenths of a point) from a staff's bottom line to the next
// staff's bottom line at which the upper staff's ink below it and the lower
// staff's ink above it stand a step and a half apart where a dynamic or
// pedal mark of either meets the other (notes and words of two staves keep
// within the sheet's distance); 0 when nothing passes the staves.
int32_t InkRoomDistance(const TStaffLineInk& upper, const TStaffLineInk& lower, int32_t staffSize);

// The highest head, stem, beam, rest or mark of the lower voice's bars
// firstBar..lastBar that stand under syllables of the sung voice, in steps
// (16 the bottom line); NoInkBelow when there is none.
double HighestInkUnderVerses(int lowerVoice, int sungVoice, int firstBar, int lastBar);

} // namespace mvd
