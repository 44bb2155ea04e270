// Room between the staves of a system for what they carry beside them:
// verses under a staff, and dynamics and pedal marks that meet the ink of
// the staff above or below. The lines of a layout keep that room as their
// staves' distance corrections; the page fit reads it where a system must
// stand closer.
#pragma once

#include "LayoutItem.h"
#include "VerseRoom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace mvd {

struct TSystemDef;
struct TSystemLine;

// What each staff of a sheet carries beside it, bar by bar (its verses,
// dynamics and pedal marks), taken once for all the measuring of the lines
// one assignment makes: their bars do not change meanwhile, only the lines
// they stand in.
class TStaffBarSigns {
public:
    TStaffBarSigns(const TSystemDef& sheet, int firstBar, int lastBar);

    // Staff s in bar b. Asking for another bar may move what an earlier
    // answer refers to.
    const TStaffLineInk& At(int s, int b);
    int Voice(int s) const { return voices_[static_cast<size_t>(s)]; }

private:
    struct TEntry {
        TStaffLineInk Signs;
        bool Taken = false;
    };

    // Lines of bars outside the kept ones (made before, with the sheet)
    // widen what is kept.
    void Keep(int b);

    std::vector<int> voices_;
    int firstBar_;
    int bars_;
    std::vector<TEntry> entries_;
};

// The distance (tenths of a point, bottom line to bottom line) that staff
// s of the line needs to the staff below it, or, for the last staff, to the
// next system's first staff: as far as its verses need above the staff
// below, and so far that the upper staff's dynamics under it and the lower
// staff's highest ink (high notes with their accidentals, slurs, marks)
// keep apart in every bar, and the lower staff's dynamics over it the
// upper staff's notes. 0 where nothing needs room. Without `dynamics` only
// the verses count.
std::vector<int64_t> StaffGapRooms(
    const TSystemLine& line, const TSystemDef& sheet, TStaffBarSigns& signs, bool dynamics = true);

// Every line of the sheet whose staves need more room than the sheet's
// distances give gets it as its staves' corrections (below the last staff:
// the line's extra correction); lines that need no more keep the sheet's
// distances. Corrections only grow. True when one grew.
bool MakeRoomBetweenStavesInLines(
    TLayoutItemList& items, int sheetId, TStaffBarSigns& signs, bool dynamics = true);

// How far the ink of a line reaches beyond its outer staves (tenths of a
// point): over the top line of its first shown staff (notes with stems and
// ledger lines, marks, slurs, tempo marks, fermatas, words; the bar number
// a line starts with) and under the bottom line of its last (the same,
// with verses, dynamics and the octave sign under its clef), part by part
// of the line's width (its start the first part, its bars placed in the
// others by their natural widths, each reaching a part further either
// way); `Step` is a staff step of the last
// staff. At a page's foot the ink under a system stays above the bottom
// margin; two systems stand no closer than the ink of one under and of the
// other over the same part of the line leaves room for.
constexpr size_t SystemReachParts = 16;
struct TSystemReach {
    std::array<int64_t, SystemReachParts> Above {};
    std::array<int64_t, SystemReachParts> Below {};
    int64_t Step = 0;
    int64_t MostBelow() const { return *std::max_element(Below.begin(), Below.end()); }
};
TSystemReach MeasureSystemReach(const TSystemLine& line, const TSystemDef& sheet);

} // namespace mvd
