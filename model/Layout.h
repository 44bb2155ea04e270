// Layouts of a work: named page arrangements, each with its item list.
#pragma once

#include "LayoutItem.h"
#include "OwnedList.h"

#include <array>
#include <cstdint>
#include <string>

namespace mvd {

// The layout record (517 bytes stored) and its item list; fields in stored
// order.
struct TLayout {
    std::string LayoutName;      // at most 80 characters
    int32_t ZoomPercent = 0;     // stored as smallint
    int32_t Value83 = 0;
    int32_t SavedStaffIndex = 0;
    int32_t SavedBarEntryIndex = 0;
    int32_t SavedElementIndex = 0;
    int32_t EditSeconds = 0;
    double CreatedTime = 0;      // OLE date-time
    double ChangedTime = 0;
    std::string LayoutComment;   // at most 111 characters
    uint16_t ItemCounterLow = 0; // item counter of files older than version 14
    uint8_t ItemCounterHigh = 0;
    uint8_t Byte226 = 0;
    int32_t Value227 = 0; // note density, percent: the first value after the comment
    int32_t SavedItemIndex = 0;
    std::array<uint8_t, 2> Bytes231{};
    uint8_t Byte233 = 0;
    int32_t Value234 = 0;
    std::array<uint8_t, 2> Bytes236{};
    uint16_t ScrollX = 0;
    uint16_t ScrollY = 0;
    uint8_t Byte242 = 0;
    // 1 when the layout keeps its own element offsets (TLayoutOffset entries).
    uint8_t SeparateOffsets = 0;
    std::string LayoutText;      // at most 32 characters
    std::array<uint8_t, 90> Block277{};
    std::array<uint8_t, 50> Block367{};
    // [0] own symbols only, [1] "Neue Takte automatisch anfügen", [2] line
    // display, [3] bars per line and [4] range of the re-breaking, [5] image
    // index
    std::array<uint8_t, 6> Bytes417{};

    // In memory only.
    TLayoutItemList Items;
    uint16_t PageBreakCount = 0; // set when the item list is read

    uint8_t AutoAddBars() const { return Bytes417[1]; }
    uint8_t TabImage() const { return Bytes417[5]; }
    // Symbols and shifts entered in this layout stay in it ("Symbole nur im
    // Layout sichtbar"); 1 on.
    uint8_t& OwnSymbolsOnly() { return Bytes417[0]; }
    uint8_t OwnSymbolsOnly() const { return Bytes417[0]; }
    // "Linienanzeige": the page view draws guide lines and handles; 1 on.
    uint8_t& LineDisplay() { return Bytes417[2]; }
    uint8_t LineDisplay() const { return Bytes417[2]; }
    // Note density the layout's lines are filled with, percent.
    int32_t NoteDensity() const { return Value227; }
    void SetNoteDensity(int32_t percent) { Value227 = percent; }
    // The re-breaking settings of the break overview, kept in carried bytes:
    // 0 fill by note density, 1 by a bar count per line; the bar count; 0
    // from the line of the active bar, 1 the whole work, 2 its movement.
    uint8_t& BreakMethod() { return Bytes231[0]; }
    uint8_t BreakMethod() const { return Bytes231[0]; }
    uint8_t& BarsPerLine() { return Bytes417[3]; }
    uint8_t BarsPerLine() const { return Bytes417[3]; }
    uint8_t& RebreakRange() { return Bytes417[4]; }
    uint8_t RebreakRange() const { return Bytes417[4]; }
    uint8_t& AutoAddBars() { return Bytes417[1]; }
    uint8_t& TabImage() { return Bytes417[5]; }
};

using TLayoutList = TOwnedList<TLayout>;

constexpr int StoredLayoutRecordSize = 517;
constexpr int ReducedLayoutRecordSize = 497;

} // namespace mvd
