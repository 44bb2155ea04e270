// What the playback dialog decides about voices, apart from its controls:
// which voices it offers, which the selection buttons check, the pans of
// "im Panorama verteilen" and the proposed MIDI file name.
#pragma once

#include <string>
#include <vector>

namespace mvd {

struct TVoice;
struct TWork;

// A voice is offered unless one of its bars has the tablature clef, the
// clef "none" or a clef code above 15.
bool OfferedForPlayback(const TVoice& voice);
// A voice whose first bar has the percussion clef plays on the drum
// channel, where its program is not sent.
bool PlaysAsPercussion(const TVoice& voice);
// The name a percussion voice's sound goes by: the drum channel plays the
// kit whatever program the voice holds.
inline constexpr const char* DrumKitSoundName = "Schlagzeug";
// The voice is the current voice, its template voice, shares a template
// voice with it, or has it as its template voice.
bool LinkedToCurrentVoice(const TWork& work, int voice, int current);
// The voices of the layout sheet of the current line of the shown layout
// (Cursor.CurrentLayout, aktzeile, LO_taktzeiger); false when no layout is
// shown or its current item is no system line.
bool CurrentLineVoices(std::vector<int>& voices);
// Pans -100..100 spread evenly over n voices (halves to even); one voice 0.
std::vector<int> SpreadPans(int n);
// The work's file name with ".mid" in place of its extension; a never-saved
// work proposes "ANONYMUS.mid" in the MIDI folder.
std::string ProposedMidiFileName(const std::string& workPath, const std::string& midiFolder);

} // namespace mvd
