// Room for lyrics: verses clear of their staff's notes, and the staff below
// clear of the verses.
#pragma once

#include <cstdint>

namespace mvd {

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

// The highest head, stem, beam, rest or mark of the lower voice's bars
// firstBar..lastBar that stand under syllables of the sung voice, in steps
// (16 the bottom line); NoInkBelow when there is none.
double HighestInkUnderVerses(int lowerVoice, int sungVoice, int firstBar, int lastBar);

} // namespace mvd
