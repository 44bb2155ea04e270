// The horizontal spacing of one bar over all staves of a layout sheet: the
// staves' elements are entered one staff after the other, their times are
// merged into one row of event columns, and each column gets a fixed space
// before its event, a flexible width after it and a fixed space after it.
// A bar is FixedSum x FixedSpaceUnit + FlexibleSum x stretch model units
// wide, the stretch being the line's.
//
// While a bar is entered the table also collects, per staff, the anchors of
// its span symbols and lyric syllables; the drawing of the bar fills in
// their positions and the span drawing, lyric connectors and hit tests read
// them back. A bar column keeps the result part (TSpacingResult) with its
// anchors as its own copy.
//
// Every count grows with the content: a bar may hold any number of staves,
// layers, event times and symbol times.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mvd {

struct TBar;
struct TSystemDef;

constexpr double FixedSpaceUnit = 10.0;
// Two time positions closer than this are one event.
constexpr double SpacingTimeTolerance = 0.02;
// Time of the end-of-bar column; positions from here on belong to the bar end.
constexpr double SpacingEndPosition = 2046.0;
// A symbol column later than this gets no flexible width.
constexpr double SpacingSymbolLimit = 2045.0;
constexpr int SpacingFixedSumCap = 1000;
constexpr int SpacingFlexibleSumCap = 1000;

// The widths of one event: in a column the flexible width after the event,
// in a row slot the largest relative width of the row's elements there.
struct TSpacingSlot {
    uint16_t Before = 0;
    uint16_t Width = 0;
    uint16_t After = 0;
    // Row slots only: the shortest duration there (at most 255); 2046 empty.
    uint16_t Shortest = 0;

    bool operator==(const TSpacingSlot&) const = default;
};

constexpr TSpacingSlot EmptyRowSlot { 0, 0, 0, 2046 };

// The elements of one layer of one staff.
struct TSpacingRow {
    int32_t Staff = 0; // ordinal (from 1) of the staff that first used the row
    uint16_t EndTime = 0;
    std::vector<TSpacingSlot> Slots; // by event column; 0 is the bar start
};

// Slurs, brackets, hairpins and lines: the kinds whose two ends are drawn
// as one sign.
bool IsSpanKind(int kind);

// One span symbol of a staff: slur, bracket, hairpin, line start or end, or
// a catch element (kinds 108 and 109).
struct TSpanAnchor {
    uint8_t SpanNumber = 0;
    uint8_t Attr6 = 0;
    int32_t X = 0;
    int32_t Y2 = 0;
    int32_t Y = 0;
    uint8_t Drawn = 0;
    uint8_t OffsetXHigh = 0;
    uint8_t OffsetXLow = 0;
    uint8_t OffsetYHigh = 0;
    uint8_t Kind = 0;
    uint8_t OffsetYLow = 0;
    uint8_t Layer = 0;
    int32_t Voice = 0;
    int32_t Staff = 0;
    int32_t ElementId = 0;
};

// The signed 14-bit support offsets of a slur end, as its element and its
// anchor hold them: magnitude (high and 63) x 256 + low, negative with bit 6
// of the high byte; bit 7 is a flag of its own.
inline int32_t Offset14(uint8_t high, uint8_t low)
{
    const int32_t magnitude = ((high & 0x3F) << 8) | low;
    return (high & 0x40) ? -magnitude : magnitude;
}

// One lyric syllable of a staff.
struct TLyricAnchor {
    uint8_t Verse = 0;
    uint8_t TextIndex = 0;
    // The syllable ended in a hyphen or an extender when its bar was laid
    // out: the picture drawn since shows a connector on from it.
    uint8_t LeadsOn = 0;
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Layer = 0;
    int32_t Voice = 0;
    int32_t Staff = 0;
    uint8_t Drawn = 0;
    int32_t ElementId = 0;
};

// A verse's syllables on a staff: one connector joins each to the next.
inline bool SameVerse(const TLyricAnchor& x, const TLyricAnchor& y)
{
    return x.Voice == y.Voice && x.Layer == y.Layer && x.Verse == y.Verse;
}

// What a bar column keeps of a computed table.
struct TSpacingResult {
    int32_t StaffCount = 0;
    // Index 0 is the bar start at 0.0; 1..EventCount the columns in time
    // order, the last one the end column at 2046 once computed.
    std::vector<double> EventTimes { 0.0 };
    std::vector<TSpacingSlot> Columns { TSpacingSlot {} };
    int32_t EventCount = 0;
    int32_t FixedSum = 0;
    int32_t FlexibleSum = 0;
    // By staff index; a staff without spans or syllables has an empty list.
    std::vector<std::vector<TSpanAnchor>> SpanLists;
    std::vector<std::vector<TLyricAnchor>> LyricLists;
    // Where each syllable that takes room ends: its event's time and its
    // right edge from the event's x (see TSyllableRoom).
    std::vector<std::pair<double, int32_t>> SyllableEnds;
    // Some syllable takes no room of its own (placed from the bar's edges,
    // or standing at the bar's end): where it ends is not known.
    uint8_t SyllablesUnmeasured = 0;

    double EventTime(int k) const;
    TSpacingSlot Column(int k) const;
};

// The room one lyric syllable takes on either side of its event's x, and
// the gap it keeps from the next syllable of its verse (a hyphen's room
// when the word goes on).
struct TSyllableRoom {
    int32_t Staff = 0;
    uint8_t Verse = 0;
    double Time = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Gap = 0;
};

// The stretch at which a bar gives its syllables their room: below the
// stretch a new page line starts from (12) and below what justification
// leaves the sample songs' lines (9.3 to 12.8).
constexpr double LyricRoomStretch = 8.0;

struct TSpacingTable : TSpacingResult {
    std::vector<double> SymbolTimes { 0.0 };
    std::vector<TSyllableRoom> Syllables;
    // The clef changes within the bar: their times and the room each takes
    // before its event, in fixed-space units.
    std::vector<std::pair<double, uint16_t>> ClefRooms;
    // Rows are numbered from 1; index 0 never holds elements.
    std::vector<TSpacingRow> Rows { TSpacingRow {} };
    int32_t RowCount = 0;
    uint16_t NominalLength = 0;
    int32_t SymbolTimeCount = 0;
    double BalanceFactor = 0.1;
    int32_t BarIndex = 0;
    uint16_t EndTime = 0;
    uint8_t Joinable = 1;
    uint8_t MovementStart = 0;
    uint8_t StartScaled = 0;
    uint8_t EndScaled = 0;
    uint8_t StartBefore = 0;
    uint8_t StartAfter = 0;
    uint8_t EndBefore = 0;
    uint8_t EndAfter = 0;
    // Some staff has a sign at the bar's end (a metre or key change).
    uint8_t EndSigns = 0;
};

std::unique_ptr<TSpacingTable> CreateSpacingTable();
void DestroySpacingTable(TSpacingTable* table);

// Prepares the table for a new bar. The anchor lists are emptied without a
// thought for who holds them: a column that wants them takes the result
// part first (TakeSpacingResult).
void ClearSpacingTable(TSpacingTable& table);
// Enters one staff's bar of the sheet; staves are entered from index 0 up.
void AddBarToSpacing(TSpacingTable& table, TBar* bar, const TSystemDef& sheet, int staffIndex);
// Turns what was entered into event columns and sums. multiBarCount is the
// number of bars a multi-bar rest entry stands for, 0 for an ordinary bar.
void ComputeSpacing(TSpacingTable& table, const TSystemDef& sheet, int multiBarCount);
// A flexible width for a gap of the given length in time units, from the
// columns already known.
double EstimateGapWidth(const TSpacingTable& table, double timeDistance);
// Frees every anchor of the span and lyric lists.
void FreeSpacingLists(TSpacingResult& result);
// Moves the result part with its anchors out of the table, for a column.
TSpacingResult TakeSpacingResult(TSpacingTable& table);

// The room a clef change within a bar takes before the notes at its time,
// in fixed-space units at the normal staff size: the clef at cue size and a
// gap to the chord's accidentals.
constexpr int MidBarClefRoom = 10;

// Event x positions of a computed bar at the given stretch, from the bar's
// x: x += Before x FixedSpaceUnit; the event stands at x; x += Width x
// stretch + After x FixedSpaceUnit. Index k is the event of column k.
std::vector<double> SpacingEventPositions(const TSpacingResult& result, double barX, double stretch);

} // namespace mvd
