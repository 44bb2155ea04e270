// Bar-level services shared by formatting and note entry: default widths,
// the space after the end barline, empty bars, and keeping a voice's bars
// in step with its template voice.
#pragma once

#include <cstdint>

namespace mvd {

struct TBar;
struct TScoreElement;

// Default relative width of a rest or note, 0..255. Stored with
// SetRelativeWidth, whose field holds at most 63.
int DefaultElementSpace(TScoreElement* e);
// The fixed space after the end barline, widened for end-of-bar key and
// time-signature changes, which are placed beside each other.
void RecalcBarEndSpace(TBar* bar);
void InsertEmptyBar(int voiceIndex, int barIndex);
// The target takes the attributes of bar barIndex of the voice (a new bar
// of a voice that has this voice as its template).
void CopyBarAttributes(TBar* target, int voiceIndex, int barIndex);
// Bar barIndex of every voice whose template is voiceIndex takes the bar's
// settings.
void CopyVoiceSettingsToDependants(int voiceIndex, int barIndex);

} // namespace mvd
