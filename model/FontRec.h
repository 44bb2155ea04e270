// Font descriptions as the work keeps them.
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

// A font description. Size is stored as minus the point size; the three
// style bytes are 100 for set and 0 for not set.
struct TFontRec {
    std::string Name;     // at most 96 characters
    uint32_t Colour = 0;  // 0x00BBGGRR
    int32_t Size = 0;
    int32_t Extra = 0;    // the 32-bit word after the size, compared by the font lookup
    uint8_t Italic = 0;
    uint8_t Bold = 0;
    uint8_t Underline = 0;
};

constexpr int MaxFontNameLength = 96;
constexpr uint8_t FontStyleOn = 100;
// A style byte as the work keeps and stores it: any other non-zero value a
// file holds counts as set.
constexpr uint8_t FontStyleByte(uint8_t style) { return style != 0 ? FontStyleOn : 0; }

// One entry of the work's font table.
struct TFontTableEntry {
    uint8_t Id = 0;       // 1..255
    int32_t Value = 0;    // 0 when made, carried unchanged
    TFontRec Font;
    int32_t UseCount = 0; // in memory only
};

} // namespace mvd
