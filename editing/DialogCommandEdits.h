// What the dialog commands on voices and bars do to the work once their
// dialog is closed: the bar parameters carried to the voices that follow
// the voice, bar numbering over a range, the template voice's bar
// attributes, re-formatting a set of bars. Each records its own undo entry
// before its first change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TBarHeader;
struct TFormatSet;

// One entry over the voice.
void RecordVoiceUndo(const std::string& caption, int voiceIndex, int32_t image);

// Writes the dialog's header and text lines into bar barIndex of the voice
// and carries them on: key, clef and transposition along the voice; the
// shared bar fields, the volta text, the metre and the numbering into the
// same bar of every voice that has this voice as its template voice.
// Records "Taktparameter v/§b" first (the whole work when another voice
// follows this one). False: no such bar, nothing changed.
bool ApplyBarParameters(int voiceIndex, int barIndex, const TBarHeader& header,
    const std::vector<std::string>& textLines);

// Numbers bars first..last of the voice and of the voices that follow it
// (mode 0 movement starts as their bars say, 1 restart at movement starts,
// 2 continue across them), the first taking the start text's number.
// Records "Taktzahlen ändern". False, with nothing recorded: an empty or
// inverted range, a first bar past the voice's end, a start text that is
// not a number.
bool RenumberBarRange(int voiceIndex, int first, int last, int mode, const std::string& startText);

// Bar i of the voice takes the attributes of bar i of the template voice,
// for every bar both voices have.
void CopyTemplateBarAttributes(int voiceIndex, int templateVoice);

// Indices of the voice's bars that hold a selected element, ascending.
std::vector<int> BarsHoldingSelection(int voiceIndex);

// Formats the bars of the voice with the set after recording
// "Nachformatieren": the voice, or the whole work when formatting may add
// symbols in bars of other voices. False, with nothing recorded: no bar.
bool ReformatBars(int voiceIndex, const std::vector<int>& bars, const TFormatSet& set);

// Tenths of a point shown with one decimal, and read back from a text with
// either decimal mark.
std::string TenthsToText(int tenths);
int TenthsFromText(const std::string& text);

} // namespace mvd
