// The catalogue of format options for the format-set editors.
#pragma once

#include <array>
#include <cstdint>

namespace mvd {

// One entry: a category heading (Code 0, with the heading's image) or an
// option (Code 1 to 34). Texts are Windows-1252 bytes.
struct TFormatOption {
    uint8_t Code;
    uint8_t Category;
    uint8_t ExclusionGroup; // 0: none
    const char* Name;
    const char* Description;
    uint8_t ImageIndex;
};

constexpr int FormatOptionCount = 43;

const std::array<TFormatOption, FormatOptionCount>& FormatOptionCatalogue();

// Two different options of one category and the same non-zero exclusion
// group never stand in one set: choosing one removes the other.
bool FormatOptionsExclude(const TFormatOption& a, const TFormatOption& b);

} // namespace mvd
