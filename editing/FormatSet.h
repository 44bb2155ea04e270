// A format set: the option codes that FormatBar applies, in the 74-byte form
// that parameter sets and transformation jobs store.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <string>

namespace mvd {

struct TParameterSet;

constexpr int FormatSetStoredSize = 74;
// The codes are a zero-terminated string within the first bytes; a set
// without its zero is read no further than the last of them.
constexpr int FormatSetCodesSize = 52;
constexpr int FormatSetUpperLayersOffset = 61;
constexpr int HighestFormatCode = 34;

// The five sets of the parameter set by the number dialogs and jobs use.
enum : int {
    FormatSetOne = 0,
    FormatSetTwo = 1,
    FormatSetInput = 2,
    FormatSetPercussion = 3,
    FormatSetTranscription = 4,
};

struct TFormatSet {
    // Codes from byte 0; UpperLayers at byte 61; the other bytes are kept
    // as stored and never read.
    std::array<uint8_t, FormatSetStoredSize> Stored{};

    bool HasCode(int code) const;
    // Replaces the codes, keeping the other bytes; codes beyond the room of
    // the string are dropped.
    void SetCodes(const std::vector<int>& codes);
    // 0: steps that honour the layer filter leave layers 4 and up alone.
    bool UpperLayers() const { return Stored[FormatSetUpperLayersOffset] != 0; }
    void SetUpperLayers(bool on) { Stored[FormatSetUpperLayersOffset] = on ? 1 : 0; }
};

TFormatSet FormatSetFromBytes(const uint8_t* bytes);
// The set of the parameter set by number; a number outside 0..4 means "Set 1".
TFormatSet FormatSetByNumber(const TParameterSet& parameters, int number);
// "Set 1", "Set 2", "Eingabe", "Schlagzeug", "Transkription".
std::string FormatSetName(int number);

} // namespace mvd
