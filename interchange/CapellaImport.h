// capella staves imported as voices: each chosen staff becomes a voice with
// its capella voices as layers; and the voice-import command's steps around
// it (undo entry, formatting, adoption into the concept view). No Qt.
#pragma once

#include "CapellaFile.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace mvd {

// For each pitch class, indexed from A ((pitch - 9) mod 12), how the key
// spells it: the accidental against the key signature (-1 flat, 0 none,
// 1 sharp, 3 natural) and the diatonic step counted from A (0 A .. 6 G,
// 7 the next A).
struct TKeyPitchMap {
    std::array<int, 12> Accidental{};
    std::array<int, 12> Step{};
    int Key = 0;
};

// The map of key -7..7 (sharps positive); keys beyond are held at +-7.
void SetKeyPitchMap(TKeyPitchMap& map, int key);
TKeyPitchMap BuildKeyPitchMap(int key);
// MIDI pitch + 2 of a head: clef code, key byte (7 is C major), degree and
// the stored alteration field (alteration + 2).
int CapStepToPitch(int clef, int keyByte, int degree, int alterationField);
// Staff step under the clef of a MIDI pitch, spelt as the map says; the map
// accidental comes back as an accidental code (4 flat, 0 none, 2 sharp, 3
// natural).
int PitchToStaffStep(const TKeyPitchMap& map, int pitch, int clef, int& accidental);

// Chooses the staves to import (indices into the templates); false cancels.
// Neutral: every staff.
using TCapellaStaffChoice
    = std::function<bool(const std::string& path, const std::vector<TCapStaffTemplate>& staves, std::vector<int>& chosen)>;
TCapellaStaffChoice& CapellaStaffChoiceHook();

// Appends a voice per chosen staff that holds music and lists their indices.
// False, with the work unchanged, when the file is missing ("Capella-Datei
// nicht gefunden!" in the status bar), is not a capella file, holds values
// beyond the import's limits or gives none of the chosen staves a bar. A
// cancelled choice imports nothing and is true.
bool ImportCapellaFile(const std::string& path, std::vector<int>& voices);
bool ImportCapellaBytes(const uint8_t* data, size_t size, const std::string& path, std::vector<int>& voices);

// The voice-import command for a capella file: undo entry, import, every
// new bar formatted with "Eingabe", the new voices taken into the concept
// view, and an empty work's empty first voice removed. False when the file
// could not be imported (the status bar says so).
bool ImportCapellaVoices(const std::string& path);

} // namespace mvd
