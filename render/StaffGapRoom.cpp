/*
 * Measures how much vertical room a system's staves need for the verses, dynamics and other ink
 * they carry, and how far a line's ink reaches beyond its outer staves. TStaffBarSigns measures
 * each staff's signs bar by bar on first request and keeps them, so StaffGapRooms can be run on
 * many lines without measuring a bar twice. MakeRoomBetweenStavesInLines runs StaffGapRooms on
 * each line of one sheet and raises the line's distance corrections to what it needs.
 * MeasureSystemReach works apart from that cache: it reads ink straight from the voices and
 * spreads it over parts of the line's width.
 */
#include "StaffGapRoom.h"

#include "Bar.h"
#include "StaffSigns.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "Work.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace mvd {

namespace {

// The positions a dynamic's letters cover after its note: a quarter.
constexpr double SignReach = 32;

// A verse syllable's letters below their baseline, in steps.
constexpr double VerseDescentSteps = 1.5;
// The bar number over a line's first staff, in steps above its top line.
constexpr double BarNumberSteps = 4;

} // namespace

// A range with lastBar before firstBar keeps no bars; the first At then widens it to the asked bar
// through Keep.
TStaffBarSigns::TStaffBarSigns(const TSystemDef& sheet, int firstBar, int lastBar)
    : voices_(static_cast<size_t>(sheet.Staves.Count()))
    , firstBar_(firstBar)
    , bars_(std::max(0, lastBar - firstBar + 1))
    , entries_(voices_.size() * static_cast<size_t>(bars_))
{
    for (int s = 0; s < sheet.Staves.Count(); ++s)
        voices_[static_cast<size_t>(s)] = sheet.Staves[s]->Voice;
}

// Signs are measured the first time a staff and bar are asked for and kept after that, so each
// pair is measured at most once while this object lives.
const TStaffLineInk& TStaffBarSigns::At(int s, int b)
{
    if (b < firstBar_ || b >= firstBar_ + bars_)
        Keep(b);
    // Entries are stored bar by bar, one per staff within each bar: with 4 staves, staff 2 of the
    // third kept bar sits at 2 * 4 + 2 = 10.
    TEntry& e = entries_[static_cast<size_t>(b - firstBar_) * voices_.size() + static_cast<size_t>(s)];
    if (!e.Taken) {
        e.Signs = StaffLineSigns(voices_[static_cast<size_t>(s)], b, b);
        e.Taken = true;
    }
    return e.Signs;
}

// Grows the kept range just far enough to include b, on whichever side it lies, and moves the old
// entries with their Taken flags into place. Bars 10 to 14 kept and b = 7 give first 7 and 8 bars,
// the old entries starting 3 bars in.
void TStaffBarSigns::Keep(int b)
{
    const int first = std::min(b, firstBar_);
    const int bars = std::max(b + 1, firstBar_ + bars_) - first;
    std::vector<TEntry> wider(voices_.size() * static_cast<size_t>(bars));
    std::move(entries_.begin(), entries_.end(),
        wider.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(firstBar_ - first) * voices_.size()));
    entries_ = std::move(wider);
    firstBar_ = first;
    bars_ = bars;
}

std::vector<int64_t> StaffGapRooms(
    const TSystemLine& line, const TSystemDef& sheet, TStaffBarSigns& signs, bool dynamics)
{
    const int staves = sheet.Staves.Count();
    std::vector<int64_t> rooms(static_cast<size_t>(staves), 0);
    if (line.BarEntries.empty() || staves == 0)
        return rooms;
    const TBarEntry& last = line.BarEntries.back();
    const int firstBar = line.BarEntries.front().Bar;
    // The last entry may cover several bars, so the line's last bar comes from its BarsCovered; a
    // value below 1 counts as one bar.
    const int lastBar = last.Bar + std::max<int>(last.BarsCovered, 1) - 1;
    // Per bar of the line: whether the staff has a dynamic under it (1) or
    // over it (2), this staff's and the one before's.
    std::vector<uint8_t> outside;
    std::vector<uint8_t> outsideBefore;
    // Fills marks for staff s over the line's bars and returns its lowest verse there, NoVerse
    // when it has none. Bit 1 marks signs lower than 16 and bit 2 signs higher than 24, the
    // positions MeasureSystemReach measures ink under and over a staff from.
    const auto signsOf = [&](int s, std::vector<uint8_t>& marks) {
        double lowest = NoVerse;
        marks.assign(static_cast<size_t>(lastBar - firstBar + 1), 0);
        for (int b = firstBar; b <= lastBar; ++b) {
            const TStaffLineInk& bar = signs.At(s, b);
            lowest = std::min(lowest, bar.LowestVerse);
            marks[static_cast<size_t>(b - firstBar)]
                = static_cast<uint8_t>((bar.SignsLowest < 16 ? 1 : 0) | (bar.SignsHighest > 24 ? 2 : 0));
        }
        return lowest;
    };
    // Each staff is scanned once: after the swap outsideBefore holds staff s's marks, and outside
    // is refilled with those of staff s + 1 for the next turn.
    double lowestNext = signsOf(0, outside);
    for (int s = 0; s < staves; ++s) {
        const double lowest = lowestNext;
        std::swap(outside, outsideBefore);
        if (s + 1 < staves)
            lowestNext = signsOf(s + 1, outside);
        const bool lastStaff = s + 1 == staves;
        // The last staff is measured against the first, which starts the next system; no ink is
        // known there, so its verses count against NoInkBelow and its dynamics are not checked.
        const TStaffEntry& below = *sheet.Staves[lastStaff ? 0 : s + 1];
        int64_t room = 0;
        if (lowest < NoVerse) {
            const double under = lastStaff
                ? NoInkBelow
                : HighestInkUnderVerses(below.Voice, sheet.Staves[s]->Voice, firstBar, lastBar);
            room = VerseRoomDistance(lowest, below.LineHeight, under);
        }
        // Bar by bar: what one staff carries below in one bar and the
        // next staff above in another do not meet.
        for (int b = firstBar; dynamics && !lastStaff && b <= lastBar; ++b) {
            const size_t k = static_cast<size_t>(b - firstBar);
            if (!(outsideBefore[k] & 1) && !(outside[k] & 2))
                continue;
            // Only the notes a dynamic meets are measured: those from
            // its note to a quarter after it, which its letters cover.
            TStaffLineInk upper = signs.At(s, b);
            TStaffLineInk lower = signs.At(s + 1, b);
            // A dynamic under the upper staff meets only the lower staff's notes in its window,
            // one before its first sign to SignReach after its last: signs from 64 to 80 measure
            // notes from 63 to 112.
            if (outsideBefore[k] & 1) {
                const TStaffLineInk notes
                    = StaffLineNotes(signs.Voice(s + 1), b, upper.SignsFrom - 1, upper.SignsTo + SignReach);
                lower.NotesHighest = notes.NotesHighest;
            }
            if (outside[k] & 2) {
                const TStaffLineInk notes
                    = StaffLineNotes(signs.Voice(s), b, lower.SignsFrom - 1, lower.SignsTo + SignReach);
                upper.NotesLowest = notes.NotesLowest;
            }
            room = std::max<int64_t>(room, InkRoomDistance(upper, lower, below.LineHeight));
        }
        rooms[static_cast<size_t>(s)] = room;
    }
    return rooms;
}

bool MakeRoomBetweenStavesInLines(TLayoutItemList& items, int sheetId, TStaffBarSigns& signs, bool dynamics)
{
    // Nothing changes, and false is returned, when the sheet is not among the items or has no
    // staves.
    const TSystemDef* sheet = FindSheetInItems(items, sheetId);
    if (!sheet || sheet->Staves.Empty())
        return false;
    const int staves = sheet->Staves.Count();
    bool changed = false;
    for (const auto& item : items) {
        TSystemLine* line = item->As<TSystemLine>();
        // A line belongs to the sheet by its first bar entry alone.
        if (!line || line->BarEntries.empty() || line->BarEntries.front().SheetId != sheetId)
            continue;
        const std::vector<int64_t> rooms = StaffGapRooms(*line, *sheet, signs, dynamics);
        for (int s = 0; s < staves; ++s) {
            const bool lastStaff = s + 1 == staves;
            const TStaffEntry& below = *sheet->Staves[lastStaff ? 0 : s + 1];
            // Below the last staff the gap is kept by the sheet's DistanceAbove plus the first
            // staff's distance, as the next system stands.
            const int64_t kept = lastStaff ? int64_t { sheet->DistanceAbove } + below.Distance : below.Distance;
            // A line that stood closer to fit its page gets back what its
            // signs need now: its bars may have changed since.
            const int64_t needed = rooms[static_cast<size_t>(s)] - kept;
            const size_t at = static_cast<size_t>(s + 1);
            // Corrections stand at index s + 1, a missing one counting as 0, and are only raised:
            // with room 900 and distance 700 the need is 200, so a correction of 150 grows to 200
            // while one of 250 stays.
            if (needed <= (line->StaffEntries.size() > at ? line->StaffEntries[at].DistanceCorrection : 0))
                continue;
            if (line->StaffEntries.size() <= at)
                line->StaffEntries.resize(static_cast<size_t>(staves) + 1);
            // Clamped so a very large room does not overflow the 32-bit field.
            line->StaffEntries[at].DistanceCorrection = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX));
            changed = true;
        }
    }
    return changed;
}

TSystemReach MeasureSystemReach(const TSystemLine& line, const TSystemDef& sheet)
{
    const auto shown = [&](int s) {
        const size_t i = static_cast<size_t>(s);
        // Staves past the line's own entries count as shown.
        return i >= line.StaffEntries.size() || (!line.StaffEntries[i].HiddenByUser && !line.StaffEntries[i].HiddenEmpty);
    };
    int first = 0;
    while (first < sheet.Staves.Count() && !shown(first))
        ++first;
    int last = sheet.Staves.Count() - 1;
    while (last >= first && !shown(last))
        --last;
    // A line with no bars or no shown staff reaches nowhere: every part 0 and Step 0.
    if (line.BarEntries.empty() || last < first)
        return {};
    const TStaffEntry& top = *sheet.Staves[first];
    const TStaffEntry& bottom = *sheet.Staves[last];
    // Tenths per staff step are the staff size times 5/4, the size at least 1: size 16 gives 20.
    const double topStep = std::max(1, StaffSize(top)) * 5.0 / 4.0;
    const double bottomStep = std::max(1, StaffSize(bottom)) * 5.0 / 4.0;
    TSystemReach reach;
    reach.Step = static_cast<int64_t>(std::ceil(bottomStep));
    const auto keep = [](std::array<int64_t, SystemReachParts>& parts, size_t from, size_t to, double steps, double step) {
        // Ink that stays inside the staff gives negative steps and counts as 0; the rest is
        // rounded up to whole tenths.
        const int64_t tenths = static_cast<int64_t>(std::ceil(std::max(0.0, steps) * step));
        for (size_t k = from; k <= to; ++k)
            parts[k] = std::max(parts[k], tenths);
    };
    // The line's start (clef, key, bar number) is the first part, its bars
    // share the others.
    constexpr int64_t barParts = SystemReachParts - 1;
    int64_t total = 0;
    for (const TBarEntry& e : line.BarEntries)
        total += std::max<int64_t>(1, e.NaturalWidth);
    int64_t at = 0;
    for (const TBarEntry& e : line.BarEntries) {
        const int64_t width = std::max<int64_t>(1, e.NaturalWidth);
        // Parts 1 to 15 share the bars by natural width, each at least 1, starts rounded down and
        // ends rounded up plus one. Widths 100 and 300 (total 400): the first bar covers parts 1
        // to 5, the second 3 to 15, so neighbours overlap.
        const size_t from = static_cast<size_t>(std::max<int64_t>(1, at * barParts / total));
        at += width;
        const size_t to = static_cast<size_t>(std::min<int64_t>(barParts, (at * barParts + total - 1) / total + 1));
        const int lastBar = e.Bar + std::max<int>(e.BarsCovered, 1) - 1;
        const TStaffLineInk topInk = StaffLineInk(top.Voice, e.Bar, lastBar);
        keep(reach.Above, from, to, topInk.Highest() - 24, topStep);
        const TStaffLineInk ink = first == last ? topInk : StaffLineInk(bottom.Voice, e.Bar, lastBar);
        // Under the bottom line counts the lower of the notes' ink and the verses, whose letters
        // reach VerseDescentSteps under their baseline.
        keep(reach.Below, from, to, 16 - std::min(ink.Lowest(), ink.LowestVerse - VerseDescentSteps), bottomStep);
    }
    if (BarNumberMode(sheet) != 0)
        keep(reach.Above, 0, 0, BarNumberSteps, topStep);
    const int firstBar = line.BarEntries.front().Bar;
    // The octave sign under the bottom staff's clef in the line's first bar goes in the start
    // part.
    keep(reach.Below, 0, 0, ClefOctaveSignDepth(GetBar(bottom.Voice, firstBar)->Header.Clef), bottomStep);
    return reach;
}

} // namespace mvd
