/*
 * Answers the score window's hit questions from the bar columns the last paint built: which page
 * item lies at a height, which slur end point or element lies nearest a point, and where an
 * element must be pressed to be found. FindStaffAtPoint and FindElementPoint share
 * WalkColumnElements, which repeats the staff drawing's placement so that both measure from the
 * same positions. Results go to the shared ScoreHit and LastHitAnchor. FindElementAtPoint must set
 * LastHitAnchor before StoreDragOffset can write a dragged slur point back into its anchor and
 * element bytes, and SelectBarColumnByNumber moves the cursor state to a hit.
 */
#include "HitTests.h"

#include "Bar.h"
#include "Delphi.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "OneLineStaff.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "SignSupport.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "VoiceBar.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace mvd {

namespace {

// The point must lie strictly within this many units on each axis, so the reach is a square, not a
// circle.
constexpr int32_t SlurPointReach = 20;
// The largest magnitude EncodeOffset stores. 16000 / 256 is 62, so the high part stays below the
// 0x40 sign bit.
constexpr int32_t DragOffsetLimit = 16000;

const TLayoutItemList* ShownItems()
{
    // nullptr when the cursor's layout index lies outside the layout list.
    const int layout = Cursor.CurrentLayout;
    return layout >= 0 && layout < LayoutList().Count() ? &LayoutList()[layout]->Items : nullptr;
}

int KindAt(const TLayoutItemList& items, int index)
{
    return index >= 0 && index < items.Count() ? items[index]->Kind : -1;
}

// The stored form of a dragged distance; bit 7 of the high byte belongs to
// the element and stays.
void EncodeOffset(int64_t d, uint8_t oldHigh, uint8_t& high, uint8_t& low)
{
    // Example: d = -300 gives m = 300, high = 1 + 0x40 = 0x41 (plus 0x80 when oldHigh had it) and
    // low = 44. d = 20000 is clamped to 16000, giving high 62 and low 128.
    const int32_t m = static_cast<int32_t>(std::abs(std::clamp<int64_t>(d, -DragOffsetLimit, DragOffsetLimit)));
    high = static_cast<uint8_t>(m / 256 + (oldHigh & 0x80) + (d < 0 ? 0x40 : 0));
    low = static_cast<uint8_t>(m % 256);
}

const TLineStaffEntry* LineEntry(const std::vector<TLineStaffEntry>* entries, int i)
{
    // nullptr when there is no list (the concept view passes none) or when the list lacks the
    // staff. Callers then treat the staff as shown with no distance correction.
    return entries && i >= 0 && static_cast<size_t>(i) < entries->size() ? &(*entries)[static_cast<size_t>(i)]
                                                                          : nullptr;
}

int StaffVoice(const TSystemDef* sheet, int i, int fallback)
{
    // The staff's voice from the sheet; otherwise the fallback, which FindElementAtPoint sets to
    // the anchor's own voice.
    return sheet && i >= 0 && i < sheet->Staves.Count() ? sheet->Staves[i]->Voice : fallback;
}

TBarColumn* FirstColumnOfBar(const TBarColumnList& columns, int32_t bar)
{
    // Returns the first column in list order that holds the bar; later columns of the same bar are
    // never returned.
    for (const auto& column : columns.Items)
        if (column->Bar == bar)
            return column.get();
    return nullptr;
}

// The vertical distance of the point from where the staff drawing puts the
// element, on a staff at sy with steps of s.
double VerticalDistance(TScoreElement* e, int kind, const TBar* bar, int32_t y, double sy, double s)
{
    if (kind == KindRest) {
        const int v = GetNoteValue(e);
        // Rest heights are counted in steps above sy: 4 by default, then 5, 3, 1, -1 and -3 for
        // the eighth to the 128th. The rest's stem length g raises it a further g steps before
        // rounding.
        const double g = GetStemLength(e);
        double steps = 4;
        // A whole rest hangs from the line above the middle one; on a staff
        // of another line style it stands where the other rests stand.
        if (v == 2 && bar->Header.StaffLines == 0)
            steps = 6;
        else if (v >= 5)
            steps = 5 - 2 * (v - 5);
        // The result is signed (the point minus the element's height); callers square it or negate
        // it.
        return y - static_cast<double>(Round(sy - steps * s - g * s));
    }
    if (IsNoteKind(kind))
        return y - (sy - (GetPitchStep(e) - 16) * s);
    const double position = SignHeight(bar, e);
    if (kind == KindSlurStart || kind == KindSlurEnd)
        return y - (sy + 16 * s - static_cast<double>(Round(position * s)) + GetSymbolExtent(e) * s);
    if (kind >= KindStaccato && kind <= KindPortato)
        return y - (sy + 16 * s - static_cast<double>(Round((position - GetSymbolExtent(e)) * s)));
    return y - (sy + 16 * s - static_cast<double>(Round(position * s)));
}

} // namespace

void ClearScoreHit()
{
    ScoreHit = TScoreHit {};
    LastHitAnchor = TSlurPointHit {};
}

int FindSystemAtY(int first, int count, int32_t y, int32_t& top, const std::vector<int32_t>& tops)
{
    count = std::min(count, static_cast<int>(tops.size()));
    // Above the page's first item (or no tops at all) nothing is hit.
    if (count <= 0 || y < tops[0])
        return -1;
    int t = 0;
    // Example: with tops {100, 400, 700} and y = 500, t stops at 1 because 700 > 500, and item
    // first + 1 is tried.
    while (t + 1 < count && y >= tops[static_cast<size_t>(t) + 1])
        ++t;
    int i = first + t;
    const TLayoutItemList* items = ShownItems();
    if (!items)
        return -1;
    // The forward skip also steps over indents; the backward skip also steps over kind 3 and page
    // text items. Sheet uses and page set-ups are skipped in both directions.
    const auto skipped = [&](int kind, bool forward) {
        return kind == ItemSheetUse || kind == ItemPageSetup
            || (forward ? kind == ItemIndent : (kind == 3 || kind == ItemPageText));
    };
    if (i == first) {
        // At the page's first item, t moves with i, so top becomes the top of the first item not
        // skipped. If the items or tops run out while only skipped kinds were seen, nothing is
        // found.
        while (i < items->Count() && t + 1 < count && skipped(KindAt(*items, i), true)) {
            ++i;
            ++t;
        }
        if (i >= items->Count() || skipped(KindAt(*items, i), true))
            return -1;
    } else {
        // Walking back leaves t where it is, so top stays that of the item y fell into, while i
        // names an earlier item.
        while (i >= first && skipped(KindAt(*items, i), false))
            --i;
        if (i < first)
            return -1;
    }
    top = tops[static_cast<size_t>(t)];
    return i;
}

bool FindElementAtPoint(TScoreHit& hit, const TBarColumnList& columns, int32_t x, int32_t& y2, int32_t y)
{
    bool found = false;
    // Every column and staff is searched, and the break leaves only one staff's anchor list. A
    // match in a later staff or column therefore replaces an earlier one, and the last in column
    // order wins.
    for (const auto& owned : columns.Items) {
        const TBarColumn& column = *owned;
        const auto& lists = column.Spacing.SpanLists;
        const int staves = static_cast<int>(lists.size());
        for (int i = 0; i < staves; ++i) {
            for (const TSpanAnchor& a : lists[static_cast<size_t>(i)]) {
                if (a.Kind != KindSlurStart && a.Kind != KindSlurEnd)
                    continue;
                // The anchor's stored drag offset and half the head shift are added;
                // StoreDragOffset measures from the same base without the offset.
                const int64_t px = int64_t { column.X } + a.X + Offset14(a.OffsetXHigh, a.OffsetXLow)
                    + HeadShift / 2;
                const int64_t py = int64_t { a.Y } + Offset14(a.OffsetYHigh, a.OffsetYLow);
                // Anchors with bit 0x40 of Attr6 set are passed over.
                if (std::abs(x - px) >= SlurPointReach || std::abs(y - py) >= SlurPointReach || (a.Attr6 & 0x40))
                    continue;
                hit.ElementId = a.ElementId;
                hit.Bar = column.Bar;
                hit.StaffIndex = i;
                hit.Voice = StaffVoice(column.Sheet, i, a.Voice);
                // Kept by place and id so that StoreDragOffset can look the anchor up again. When
                // nothing lies within reach, hit and LastHitAnchor keep their earlier values.
                LastHitAnchor = { true, column.Bar, i, a.ElementId };
                y2 = a.Y2;
                found = true;
                break;
            }
        }
    }
    return found;
}

namespace {

// One element of a column where the staff drawing places it: the staff, its
// voice's bar, the element's x (offset included) and the staff's y and step.
struct TPlacedElement {
    TScoreElement* Element;
    int Kind;
    const TBar* Bar;
    int Index; // in its bar
    int StaffIndex;
    int Voice;
    int32_t Shift; // horizontal offset
    // The column slot's x plus twice Shift.
    int64_t X;
    // The staff's y after the distances of all the shown staves above it.
    int64_t StaffY;
    double Step;
};

// Walks the elements of the column's staves, from staffY down, as the staff
// drawing places them; visit returns false to stop.
template <typename TVisit>
void WalkColumnElements(const TBarColumn& column, const std::vector<TLineStaffEntry>* lineStaffEntries,
    int32_t staffY, TVisit&& visit)
{
    // column.Sheet must not be null; both callers check it before walking.
    const TSystemDef& sheet = *column.Sheet;
    const TSpacingResult& sp = column.Spacing;
    const int covered = std::abs(column.BarsCovered);
    const int layout = Cursor.CurrentLayout;
    int64_t sy = staffY;
    for (int i = 0; i < sheet.Staves.Count(); ++i) {
        const TLineStaffEntry* entry = LineEntry(lineStaffEntries, i);
        // Hidden staves add no distance, so the staves below them move up, as in the drawing.
        if (entry && (entry->HiddenByUser || entry->HiddenEmpty))
            continue;
        const TStaffEntry& staff = *sheet.Staves[i];
        // Example: a Distance of 100 and a correction of 25 add 80 + 20 = 100 units.
        sy += int64_t { staff.Distance } * 4 / 5;
        if (entry && entry->DistanceCorrection != 0)
            sy += int64_t { entry->DistanceCorrection } * 4 / 5;
        const double s = StaffSize(staff);
        // The bar of the staff's voice at the column's bar; the result is used without a null
        // check.
        TBar* b = GetBar(staff.Voice, column.Bar);
        const int count = b->Elements.Count();
        // Elements go to event columns as the staff drawing places them:
        // each to the first column not before it, so that one standing
        // between columns (a cue note, a figured bass) is drawn, and found,
        // at the next.
        double rx = column.X;
        int k = 0;
        // Slots run from 0 to EventCount, one more than the events; the last slot is the bar's
        // end. Elements later than every slot's time plus SpacingTimeTolerance are not visited.
        for (int j = 0; j <= sp.EventCount && k < count; ++j) {
            const TSpacingSlot slot = sp.Column(j);
            // rx reaches the slot's x after its Before space; Width scaled by SystemStretch, plus
            // After, then carries it on to the next slot.
            rx += slot.Before * FixedSpaceUnit;
            const int64_t ex = Round(ClampReal(rx));
            const double time = sp.EventTime(j);
            // k never goes back, so each element is visited once, at the first slot whose time is
            // not before it.
            for (; k < count && GetElementPosition(b->Elements[k]) <= time + SpacingTimeTolerance; ++k) {
                TScoreElement* e = b->Elements[k];
                const int kind = GetElementKind(e);
                // A multi-bar rest draws only these.
                if (covered > 1 && kind != KindJumpSign && kind != KindWord && kind != KindTempo)
                    continue;
                const int32_t shift = GetHorizontalOffset(e, layout);
                // For a bar-end key or metre change: with a GlyphWidthBlack of 500 and s rounding
                // to 10, x lands 500 * 10 * 8 / 1000 = 40 units after the end barline. The max
                // keeps this gap at least 1.
                int64_t x = ex;
                // Key and metre changes for the next bar stand after the barline.
                if (j == sp.EventCount && covered <= 1 && IsBarEndKeyOrMetreChange(e))
                    x = int64_t { EndBarlineX(column) } + std::max<int64_t>(1, int64_t { GlyphWidthBlack } * Round(s) * 8 / 1000);
                // A false return from visit ends the whole walk, over all staves.
                if (!visit(TPlacedElement { e, kind, b, k, i, staff.Voice, shift, x + 2 * int64_t { shift }, sy, s }))
                    return;
            }
            rx += slot.Width * ViewState.SystemStretch + slot.After * FixedSpaceUnit;
        }
    }
}

} // namespace

bool FindStaffAtPoint(TScoreHit& hit, const TBarColumnList& columns, int32_t x,
    const std::vector<TLineStaffEntry>* lineStaffEntries, int32_t& staffY, int32_t y)
{
    int32_t bar = -1;
    // Reading stops at the first column right of x, so the columns are taken to run in order of X;
    // bar ends as the last column at or left of x.
    for (const auto& column : columns.Items) {
        if (column->X > x)
            break;
        bar = column->Bar;
    }
    // The bar's first column is searched even when x lies in a later column of the same bar. When
    // x is left of every column, the list's first column is used.
    const TBarColumn* column = bar >= 0 ? FirstColumnOfBar(columns, bar) : columns.First();
    if (!column || !column->Sheet)
        return false;
    // Elements 30000 units or more away never hit. Because the test is strict, the earlier of two
    // equally near elements is kept.
    double best = 30000.0;
    bool found = false;
    // staffY comes in as the top to measure from and goes out as the hit staff's y, so the top is
    // copied first.
    const int32_t top = staffY;
    WalkColumnElements(*column, lineStaffEntries, top, [&](const TPlacedElement& p) {
        const double dy = VerticalDistance(p.Element, p.Kind, p.Bar, y, static_cast<double>(p.StaffY), p.Step);
        const double dx = static_cast<double>(x) - static_cast<double>(p.X);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            hit.X = x;
            hit.Y = y;
            hit.ElementShift = p.Shift;
            hit.Reserved = 0;
            hit.ElementId = p.Element->Id;
            hit.Bar = column->Bar;
            hit.StaffIndex = p.StaffIndex;
            hit.Voice = p.Voice;
            staffY = SafeCoord(p.StaffY);
            found = true;
        }
        return true;
    });
    return found;
}

bool FindElementPoint(const TBarColumnList& columns, const std::vector<TLineStaffEntry>* lineStaffEntries,
    int32_t staffY, int voice, int bar, int element, int32_t& x, int32_t& y)
{
    const TBarColumn* column = FirstColumnOfBar(columns, bar);
    if (!column || !column->Sheet)
        return false;
    std::optional<TPlacedElement> place;
    WalkColumnElements(*column, lineStaffEntries, staffY, [&](const TPlacedElement& p) {
        // Matched by voice and by index in its bar; the first placed element with both stops the
        // walk.
        if (p.Voice != voice || p.Index != element)
            return true;
        place = p;
        return false;
    });
    if (!place)
        return false;
    const TPlacedElement* found = &*place;
    x = SafeCoord(found->X);
    // The height at which the element's distance from the point is 0; where
    // another element of the column lies nearer there (a symbol placed
    // relative to its note), the nearest height within the staff's reach
    // at which the press finds this one.
    const auto zero = static_cast<int64_t>(std::llround(
        -VerticalDistance(found->Element, found->Kind, found->Bar, 0, static_cast<double>(found->StaffY), found->Step)));
    // VerticalDistance at y = 0 is minus the element's height, so zero is that height. Each
    // candidate height runs a complete FindStaffAtPoint and is accepted only when that element,
    // bar and voice are found.
    auto finds = [&](int64_t at) {
        TScoreHit hit;
        int32_t top = staffY;
        return FindStaffAtPoint(hit, columns, x, lineStaffEntries, top, SafeCoord(at))
            && hit.ElementId == found->Element->Id && hit.Bar == bar && hit.Voice == voice;
    };
    // Example: a Step of 10 gives a step of 5 and a range of 400 units either side of the staff's
    // y, with zero clamped into it. At each distance the lower candidate is tried before the
    // upper, nearest distances first.
    const int64_t step = std::max<int64_t>(1, Round(found->Step / 2));
    const int64_t low = found->StaffY - 40 * step * 2;
    const int64_t high = found->StaffY + 40 * step * 2;
    const int64_t start = std::clamp(zero, low, high);
    for (int64_t d = 0; start - d >= low || start + d <= high; d += step)
        for (const int64_t at : { start - d, start + d })
            if (at >= low && at <= high && finds(at)) {
                y = SafeCoord(at);
                return true;
            }
    return false;
}

bool SelectBarColumnByNumber(int32_t elementId, int32_t bar, int staffIndex, int32_t& staffSize, int32_t& x,
    const TBarColumnList& columns)
{
    const TBarColumn* column = FirstColumnOfBar(columns, bar);
    if (!column || !column->Sheet || staffIndex < 0 || staffIndex >= column->Sheet->Staves.Count())
        return false;
    const TStaffEntry& staff = *column->Sheet->Staves[staffIndex];
    // These pointers lead into the columns, which re-layout rebuilds.
    ViewState.CursorSpacingTable = &column->Spacing;
    ViewState.CursorSystemDef = column->Sheet;
    x = column->X;
    staffSize = StaffSize(staff);
    Cursor.Stiak = staff.Voice;
    // Cursor.Stiak takes the staff's voice and Cursor.Elak the element's index in that bar. Elak
    // keeps its old value when no element has the id.
    TBar* b = GetBar(Cursor.Stiak, bar);
    for (int k = 0; k < b->Elements.Count(); ++k)
        if (b->Elements[k]->Id == elementId) {
            Cursor.Elak = k;
            break;
        }
    // Syzeizeiger and Taak are written only when either of them differs.
    if (bar != Cursor.Taak || staffIndex != Cursor.Syzeizeiger) {
        Cursor.Syzeizeiger = staffIndex;
        Cursor.Taak = column->Bar;
    }
    return true;
}

bool StoreDragOffset(TBarColumnList& columns, int32_t x, int32_t y,
    const std::function<void(TScoreElement*)>& beforeChange)
{
    // Needs a slur point found by FindElementAtPoint since the hit was last cleared.
    if (!LastHitAnchor.Valid)
        return false;
    TBarColumn* column = FirstColumnOfBar(columns, LastHitAnchor.Bar);
    if (!column || LastHitAnchor.StaffIndex < 0
        || static_cast<size_t>(LastHitAnchor.StaffIndex) >= column->Spacing.SpanLists.size())
        return false;
    std::vector<TSpanAnchor>& list = column->Spacing.SpanLists[static_cast<size_t>(LastHitAnchor.StaffIndex)];
    const auto anchor = std::find_if(list.begin(), list.end(), [](const TSpanAnchor& a) {
        return a.ElementId == LastHitAnchor.ElementId && (a.Kind == KindSlurStart || a.Kind == KindSlurEnd);
    });
    if (anchor == list.end())
        return false;
    TSpanAnchor& a = *anchor;
    // Measured from the anchor's base without its old offset, so the stored offset is the drag
    // point's whole distance from the base, not an increment.
    const int64_t dx = int64_t { x } - (int64_t { column->X } + a.X + HeadShift / 2);
    const int64_t dy = int64_t { y } - a.Y;
    // oldHigh is passed by value, so bit 7 of the byte is read before the same byte is
    // overwritten.
    EncodeOffset(dx, a.OffsetXHigh, a.OffsetXHigh, a.OffsetXLow);
    EncodeOffset(dy, a.OffsetYHigh, a.OffsetYHigh, a.OffsetYLow);

    // The element the anchor stands for, in its own bar: the cursor may
    // have moved since the press.
    TBar* bar = GetBar(a.Voice, LastHitAnchor.Bar);
    TScoreElement* e = nullptr;
    for (int k = 0; k < bar->Elements.Count() && !e; ++k)
        if (bar->Elements[k]->Id == a.ElementId)
            e = bar->Elements[k];
    if (!e)
        return false;
    // Element bytes 7 to 10 hold the x high, x low, y high and y low bytes, in that order.
    const uint8_t bytes[4] = { a.OffsetXHigh, a.OffsetXLow, a.OffsetYHigh, a.OffsetYLow };
    bool same = true;
    for (int n = 0; n < 4; ++n)
        same = same && GetElementByte(e, 7 + n) == bytes[n];
    // An unchanged drop returns false without calling beforeChange.
    if (same)
        return false;
    if (beforeChange)
        beforeChange(e);
    for (int n = 0; n < 4; ++n)
        SetElementByte(e, 7 + n, bytes[n]);
    return true;
}

} // namespace mvd
