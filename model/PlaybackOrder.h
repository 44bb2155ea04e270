// The order in which the bars of a voice are played: repeats, endings and
// play-through conditions followed.
#pragma once

#include <vector>

namespace mvd {

struct TVoice;

// Fills list with the bar indices of the voice in playing order, limited to
// the bars from..to (entries before the first one at or after from and from
// the first one beyond to on are dropped).
void BuildPlaybackBarOrder(const TVoice* voice, int from, int to, bool sectionStartsOpenRepeats, bool repeatsOn,
                           std::vector<int>& list);

} // namespace mvd
