// One laid-out bar of a concept line or page system, as the sign routines
// read it. A line is a TPtrList of these.
#pragma once

#include <cstdint>

namespace mvd {

struct TSystemDef;

struct TBarColumn {
    // Page view: bars covered by a multi-bar rest, negated when the sheet
    // draws them as one bar with a number; 0 in the concept view.
    int32_t BarsCovered = 0;
    int32_t X = 0;
    // Room for the key signature at a line start.
    int32_t KeyWidth = 0;
    int32_t Bar = 0;
    int32_t MaxStaffSize = 0;
    uint8_t HasTimeSignature = 0;
    uint8_t HasClef = 0;
    TSystemDef* Sheet = nullptr; // not owned
    uint8_t SectionStart = 0;
    uint8_t LastEntry = 0;
};

// The two parts of a column's width: its fixed sum x FixedSpaceUnit and its
// flexible sum x SystemStretch.
struct TColumnWidthProducts {
    double Fixed = 0;
    double Flexible = 0;
};

// Both parts are 0 while columns carry no spacing copy.
inline TColumnWidthProducts ColumnWidthProducts(const TBarColumn&)
{
    return {};
}

} // namespace mvd
