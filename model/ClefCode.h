// The clef byte that bars, clef changes and transposition jobs store: bits
// 0-5 the clef number, bit 6 octave up ("8va"), bit 7 octave down ("8ba");
// 255 means "bleibt" (unchanged). Callers that take a clef as int use -1 for
// "bleibt" and 128 + number for an "8ba" clef, so the byte must be read
// unsigned: read as signed, every "8ba" code would look like "bleibt".
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

using TClefCode = uint8_t;

constexpr int ClefUnchanged = -1;
constexpr TClefCode StoredClefUnchanged = 255;
constexpr int ClefCount = 16;
constexpr int ClefOctaveUp = 64;
constexpr int ClefOctaveDown = 128;
// Clefs from this number on (TAB, none, percussion, the accordion
// tablatures) carry no octave mark.
constexpr int FirstClefWithoutOctave = 10;

// The int form of a stored byte: 255 becomes -1, everything else stays.
int ClefCodeFromByte(TClefCode stored);
// The byte of an int form: -1 (and any negative value) becomes 255.
TClefCode ClefCodeToByte(int code);
// Bits 0-5 of a code; -1 for "bleibt".
int ClefNumber(int code);
bool HasOctaveUp(int code);
bool HasOctaveDown(int code);
// Text of the clef list for numbers 0-15 ("Violinschlüssel" ...), "bleibt"
// for -1, empty for any other number. Windows-1252 bytes.
std::string ClefListText(int number);

} // namespace mvd
