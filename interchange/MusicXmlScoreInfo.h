// What a MusicXML document says about the score as a whole, read after its
// music: the title and composer for the work header, the part names for the
// voices, and how the parts are grouped (braces, brackets, bar lines drawn
// through) for the staves of the concept sheet. No Qt.
#pragma once

#include <vector>

namespace pugi {
class xml_node;
}

namespace mvd {

struct TVoice;

// partVoices holds, in the order of the part list, the first voice each
// score-part was given; the staff voices of a part follow its first voice
// in the voice list. The active work's header, voice names and concept
// staves are written; the document element is the score-partwise root.
void ApplyMusicXmlScoreInfo(const pugi::xml_node& root, const std::vector<TVoice*>& partVoices);

} // namespace mvd
