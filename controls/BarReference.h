// The bar-reference shorthand of the bar frames, free of Qt: reading a
// reference against a voice, and the rewrites that keep the text well formed
// while the user types or presses Delete. Texts are Windows-1252 bytes, one
// byte per character of the edit; positions count the characters before
// the caret.
#pragma once

#include <string>

namespace mvd {

struct TBarTextState {
    std::string Text;
    int SelStart = 0;
    int SelLength = 0;
};

// Running number (counted from 1) of the bar a reference names, or 0 when it
// names none: "n", "#k" (in the movement of the current bar), "Sm#k" or
// "Sm,k", "SmGk", "Sm", "Gk"; "Mk" names none.
int ParseBarReference(const std::string& text, int voice);

// Live bar count of a voice, 0 for an index outside the voice list.
int BarCountOfVoice(int voice);
// The ends of a range text, clamped to 1 .. the voice's bar count: a lower
// end that names no bar is the first bar, an upper end the last.
int FirstBarOfRangeText(const std::string& text, int voice);
int LastBarOfRangeText(const std::string& text, int voice);

// Kinds of count the bar choosers offer, in the order of their lists.
enum TBarCountKind { CountRunning = 0, CountMusical = 1, CountOutlineMark = 2, CountMarker = 3 };
// The bar one side of a chooser names, as a running number; 0 when the
// lookup finds none; a marker keeps the previous bar.
int ChooserBar(int kind, int section, int number, int voice, int previous);
// The shorthand of one side; number is the text of its number edit.
std::string ChooserReference(int kind, int section, const std::string& number);
// Number of movements of a voice (at least 1).
int SectionCountOfVoice(int voice);
// Movement of the bar with the running number (counted from 1).
int SectionOfRunningBar(int voice, int bar);

// A typed character (a Windows-1252 byte). Returns true when the character
// was used or dropped; false when it is to reach the edit unchanged.
bool TypeBarReferenceChar(TBarTextState& state, char ch);
// The Delete key; Backspace is left to the edit.
void DeleteBarReferenceChar(TBarTextState& state);

} // namespace mvd
