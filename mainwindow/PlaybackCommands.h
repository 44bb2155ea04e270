// What the playback commands decide before anything sounds: the range of
// bars a start and end mode give, and the text of the play order.
#pragma once

#include <QString>

#include <vector>

namespace mvd {

struct TVoice;

// The end bar that means "to the end of the voice".
inline constexpr int PlayToVoiceEnd = 9999;

struct TPlaybackRange {
    int From = 0;
    int To = PlayToVoiceEnd;
};

// Start mode 0 the current bar, 1 the voice's start, 2 the start of the
// current movement, 3 the number typed into the start field; the end mode
// likewise. A field number below 1 is an empty field. Neither bound is held
// against the voice's length: the build drops what lies outside. A mode
// outside 0 to 3 counts as 1.
TPlaybackRange PlaybackRange(int fromKind, int toKind, const TVoice* reference, int currentBar, int fromField,
    int toField);

// "Taktfolge (in §):" and the bar numbers from 1, a line break at every
// jump and after 51 numbers in a row.
QString PlayOrderText(const std::vector<int>& order);

} // namespace mvd
