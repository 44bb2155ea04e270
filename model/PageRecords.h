// Fixed records shared by layouts, layout items and the parameter set: page
// set-up, text blocks and page texts of the older form, the chord-diagram
// display options of a layout sheet.
#pragma once

#include "FontRec.h"

#include <array>
#include <cstdint>
#include <string>

namespace mvd {

// Page set-up; in memory the same 27 bytes as stored.
struct TPageSetup {
    uint16_t PageHeight = 0; // points
    uint16_t PageWidth = 0;
    uint16_t TopMargin = 0;
    uint16_t BottomMargin = 0;
    uint16_t RightMargin = 0;
    uint16_t LeftMargin = 0;
    std::array<uint8_t, 2> Bytes12{};
    uint8_t FormatIndex = 0;   // 0 "frei" .. 9
    uint8_t Byte15 = 0;
    uint8_t VerticalBalance = 0;
    uint8_t DoubleSided = 0;
    uint16_t FirstPage = 0;
    uint8_t SizeUnit = 0;      // 0 pt, 1 mm, 2 cm, 3 in
    uint8_t MarginUnit = 0;
    std::array<uint8_t, 5> Bytes22{};
};

// Text block of the older form (82 bytes stored).
struct TTextBlockRec {
    TFontRec Font;
    int32_t Value = 0;
    uint8_t Alignment = 0; // 2 left, 3 right, 4 centred
    int32_t LineSpacing = 0; // percent of the font height
    int32_t FirstIndent = 0; // tenths of a point
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    std::array<uint8_t, 11> Tail{};
};

// Page text of the older form (173 bytes stored).
struct TPageTextRec {
    int32_t Value = 0;
    int32_t FirstPage = 0;
    uint8_t Alignment = 0;
    int32_t LastPage = 0;
    std::string Text; // at most 99 characters
    uint16_t VerticalPosition = 0;
    uint16_t SecondPosition = 0;
    uint8_t PageBits = 0; // bit 0 odd pages, bit 1 even pages
    TFontRec Font;
    std::array<uint8_t, 11> Tail{};
};

// The chord-diagram display options of a layout sheet (18 bytes) and the
// seven setting bytes that follow them in memory.
using TSheetOptions = std::array<uint8_t, 18>;

} // namespace mvd
