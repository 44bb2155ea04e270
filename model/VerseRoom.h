// Room for lyrics: verses clear of their staff's notes, and the staff below
// clear of the verses.
#pragma once

namespace mvd {

struct TVoice;

// Lowers all verses of a voice together until they clear the notes,
// stems, beams, rests and marks of every layer of the bars that hold them.
void KeepVersesClearOfNotes(TVoice& voice);

} // namespace mvd
