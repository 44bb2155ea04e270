#include "SpacingTable.h"

#include "Bar.h"
#include "Delphi.h"
#include "DrawContext.h"
#include "FontTable.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreElement.h"
#include "SystemDef.h"
#include "TextSigns.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mvd {

bool IsSpanKind(int kind)
{
    switch (kind) {
    case KindSlurStart:
    case KindSlurEnd:
    case KindBracketStart:
    case KindBracketEnd:
    case KindHairpinStart:
    case KindHairpinEnd:
    case KindLineStart:
    case KindLineEnd:
        return true;
    default:
        return false;
    }
}

namespace {

constexpr int NormalStaffSize = 20;

uint16_t ClampWord(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
}

uint8_t ClampByte(int64_t v)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

// The staff's scale for element and bar spaces (staff size 20 is 1).
double StaffScale(const TSystemDef& sheet, int staffIndex)
{
    if (staffIndex < 0 || staffIndex >= sheet.Staves.Count())
        return 1.0;
    return sheet.Staves[staffIndex]->LineHeight / static_cast<double>(NormalStaffSize);
}

// Raises a stored bar-space maximum to value x scale.
void RaiseSpace(uint8_t& stored, int value, double scale)
{
    const int64_t scaled = std::min<int64_t>(255, Round(value * scale));
    if (scaled > stored)
        stored = ClampByte(scaled);
}

// Every row and the time list get room for column index k.
void EnsureColumn(TSpacingTable& t, int k)
{
    if (static_cast<int>(t.EventTimes.size()) <= k)
        t.EventTimes.resize(static_cast<size_t>(k) + 1, 0.0);
    if (static_cast<int>(t.Columns.size()) <= k)
        t.Columns.resize(static_cast<size_t>(k) + 1);
}

TSpacingRow& Row(TSpacingTable& t, int r)
{
    if (static_cast<int>(t.Rows.size()) <= r)
        t.Rows.resize(static_cast<size_t>(r) + 1);
    return t.Rows[static_cast<size_t>(r)];
}

TSpacingSlot& RowSlot(TSpacingRow& row, int k)
{
    if (static_cast<int>(row.Slots.size()) <= k)
        row.Slots.resize(static_cast<size_t>(k) + 1, EmptyRowSlot);
    return row.Slots[static_cast<size_t>(k)];
}

TSpacingSlot RowSlotAt(const TSpacingRow& row, int k)
{
    return k >= 0 && k < static_cast<int>(row.Slots.size()) ? row.Slots[static_cast<size_t>(k)] : EmptyRowSlot;
}

// Opens column k: the times and columns from k up, and the slots of rows 1
// to RowCount, move one place up.
void InsertColumn(TSpacingTable& t, int k, double time)
{
    EnsureColumn(t, t.EventCount + 1);
    t.EventTimes.insert(t.EventTimes.begin() + k, time);
    t.Columns.insert(t.Columns.begin() + k, TSpacingSlot {});
    for (int r = 1; r <= t.RowCount; ++r) {
        TSpacingRow& row = Row(t, r);
        RowSlot(row, t.EventCount + 1);
        row.Slots.insert(row.Slots.begin() + k, EmptyRowSlot);
    }
    ++t.EventCount;
}

void AddSymbolTime(TSpacingTable& t, double time)
{
    int k = 1;
    while (k <= t.SymbolTimeCount && t.SymbolTimes[static_cast<size_t>(k)] < time - SpacingTimeTolerance)
        ++k;
    if (k <= t.SymbolTimeCount && std::abs(t.SymbolTimes[static_cast<size_t>(k)] - time) <= SpacingTimeTolerance)
        return;
    if (static_cast<int>(t.SymbolTimes.size()) <= t.SymbolTimeCount)
        t.SymbolTimes.resize(static_cast<size_t>(t.SymbolTimeCount) + 1, 0.0);
    t.SymbolTimes.insert(t.SymbolTimes.begin() + k, time);
    ++t.SymbolTimeCount;
}

template <typename Anchor>
std::vector<Anchor>& StaffList(std::vector<std::vector<Anchor>>& lists, int staffIndex)
{
    if (static_cast<int>(lists.size()) <= staffIndex)
        lists.resize(static_cast<size_t>(staffIndex) + 1);
    return lists[static_cast<size_t>(staffIndex)];
}

void CollectAnchors(TSpacingTable& t, TScoreElement* e, int kind, const TBar* bar, int staffIndex)
{
    const auto byte = [e](int n) { return GetElementByte(e, n); };
    const bool catchSpan = kind == KindCatch && (byte(6) == 3 || byte(6) == 4);
    if (IsSpanKind(kind) || catchSpan) {
        TSpanAnchor a;
        a.SpanNumber = catchSpan ? byte(7) : byte(11);
        a.Attr6 = catchSpan ? 0 : byte(6);
        a.OffsetXHigh = byte(7);
        a.OffsetXLow = catchSpan ? 0 : byte(8);
        a.OffsetYHigh = byte(9);
        a.Kind = static_cast<uint8_t>(catchSpan ? KindCatch + byte(6) : kind);
        a.OffsetYLow = byte(10);
        a.Layer = static_cast<uint8_t>(GetElementLayer(e));
        a.Voice = bar->VoiceIndex;
        a.Staff = staffIndex;
        a.ElementId = e->Id;
        StaffList(t.SpanLists, staffIndex).push_back(a);
    }
    if (kind == KindWord && byte(9) != 0) {
        TLyricAnchor a;
        a.Verse = byte(9);
        a.TextIndex = byte(7);
        if (byte(7) < bar->TextLines.size()) {
            const std::string& text = bar->TextLines[byte(7)];
            a.LeadsOn = !text.empty() && (text.back() == '-' || text.back() == '_') ? 1 : 0;
        }
        a.Layer = static_cast<uint8_t>(GetElementLayer(e));
        a.Voice = bar->VoiceIndex;
        a.Staff = staffIndex;
        a.ElementId = e->Id;
        StaffList(t.LyricLists, staffIndex).push_back(a);
    }
}

// A syllable's extent beside its event, as its drawing places it: left
// aligned from the event, centred on the note head, or right aligned, moved
// by its own offset. Syllables placed from the bar's or column's edges and
// empty extender ends ask for no room.
void CollectSyllableRoom(TSpacingTable& t, TScoreElement* e, const TBar* bar, int staffIndex, int step)
{
    const auto byte = [e](int n) { return GetElementByte(e, n); };
    if ((byte(6) >> 2) != 0) {
        t.SyllablesUnmeasured = 1;
        return;
    }
    if (byte(7) >= bar->TextLines.size())
        return;
    const std::string& stored = bar->TextLines[byte(7)];
    const std::string text = WithoutTrailingConnector(stored);
    if (text.empty())
        return;
    const TFontRec font = ScaledTextFont(FindFontEntryById(WorkHeader(), byte(8)), 100, step, 0);
    const int32_t w = TextWidthUnpainted(font, text);
    const int32_t headShift = static_cast<int32_t>(Round(45.0 * step / 20.0));
    const uint8_t align = (byte(6) & 3) == 3 ? 0 : (byte(6) & 3);
    int64_t left = 2 * int64_t { GetHorizontalOffset(e, Cursor.CurrentLayout) };
    if (align == 1)
        left += headShift / 2 - w / 2;
    else if (align == 2)
        left -= w;
    const bool goesOn = text.size() < stored.size() && stored.back() == '-';
    TSyllableRoom room;
    room.Staff = staffIndex;
    room.Verse = byte(9);
    room.Time = GetElementPosition(e);
    room.Left = static_cast<int32_t>(left);
    room.Right = static_cast<int32_t>(left + w);
    room.Gap = TextWidthUnpainted(font, goesOn ? " - " : " ");
    t.Syllables.push_back(room);
    t.SyllableEnds.emplace_back(room.Time, room.Right);
}

// Widens the bar where a syllable would reach into the next one of its
// verse at the room stretch: the column before the later syllable's event
// takes the difference as flexible width, so line filling sees it too. The
// first syllable keeps clear of the bar start and the last of the bar end.
void MakeLyricRoom(TSpacingTable& t)
{
    if (t.Syllables.empty())
        return;
    std::stable_sort(t.Syllables.begin(), t.Syllables.end(), [](const TSyllableRoom& a, const TSyllableRoom& b) {
        return a.Staff != b.Staff ? a.Staff < b.Staff : (a.Verse != b.Verse ? a.Verse < b.Verse : a.Time < b.Time);
    });
    const auto columnAt = [&t](double time) {
        for (int k = 1; k < t.EventCount; ++k)
            if (std::abs(t.EventTimes[static_cast<size_t>(k)] - time) <= SpacingTimeTolerance)
                return k;
        return -1;
    };
    const auto eventX = [&t](int k) {
        double x = 0;
        for (int j = 0; j < k; ++j) {
            const TSpacingSlot& c = t.Columns[static_cast<size_t>(j)];
            x += c.Before * FixedSpaceUnit + c.Width * LyricRoomStretch + c.After * FixedSpaceUnit;
        }
        return x + t.Columns[static_cast<size_t>(k)].Before * FixedSpaceUnit;
    };
    // Widens column `widen` so that event `to` stands at least `need` after
    // event `from`.
    const auto keep = [&t, &eventX](int from, int to, int widen, double need) {
        const double lacking = need - (eventX(to) - (from < 0 ? 0.0 : eventX(from)));
        if (lacking > 0) {
            TSpacingSlot& c = t.Columns[static_cast<size_t>(widen)];
            c.Width = ClampWord(c.Width + static_cast<int64_t>(std::ceil(lacking / LyricRoomStretch)));
        }
    };
    const int end = t.EventCount;
    for (size_t i = 0; i < t.Syllables.size(); ++i) {
        const TSyllableRoom& s = t.Syllables[i];
        const int k = columnAt(s.Time);
        if (k < 0)
            continue;
        const bool first = i == 0 || t.Syllables[i - 1].Staff != s.Staff || t.Syllables[i - 1].Verse != s.Verse;
        if (first)
            keep(-1, k, 0, s.Gap / 2.0 - s.Left);
        const bool last = i + 1 == t.Syllables.size() || t.Syllables[i + 1].Staff != s.Staff
            || t.Syllables[i + 1].Verse != s.Verse;
        if (last) {
            keep(k, end, end - 1, s.Right + s.Gap / 2.0);
            continue;
        }
        const TSyllableRoom& n = t.Syllables[i + 1];
        const int next = columnAt(n.Time);
        if (next > k)
            keep(k, next, next - 1, s.Right + s.Gap - n.Left);
    }
}

// position and duration are the element's, as the caller has read them.
void EnterEvent(TSpacingTable& t, TScoreElement* e, int kind, int r, double scale, double position, double duration)
{
    if (IsNoteKind(kind) || position > 1.0)
        t.Joinable = 0;
    int k = 1;
    while (k <= t.EventCount && t.EventTimes[static_cast<size_t>(k)] < position - SpacingTimeTolerance)
        ++k;
    EnsureColumn(t, k);
    if (std::abs(t.EventTimes[static_cast<size_t>(k)] - position) > SpacingTimeTolerance)
        InsertColumn(t, k, position);

    TSpacingSlot& slot = RowSlot(Row(t, r), k);
    slot.Before = std::max(slot.Before, ClampWord(Trunc(GetSpaceBefore(e) * scale)));
    slot.Width = std::max(slot.Width, ClampWord(GetRelativeWidth(e)));
    slot.After = std::max(slot.After, ClampWord(Trunc(GetSpaceAfter(e) * scale)));
    slot.Shortest = std::min<uint16_t>(slot.Shortest, ClampWord(std::clamp<int64_t>(Round(duration), 0, 255)));

    if (position + duration > t.EndTime) {
        if (kind == KindRest)
            t.EndTime = ClampWord(std::min<int64_t>(2046, std::max<int64_t>(t.EndTime, t.NominalLength)));
        else
            t.EndTime = ClampWord(Round(position + duration));
    }
    if (r > t.RowCount) {
        t.RowCount = r;
        Row(t, r).Staff = t.StaffCount;
    }
}

bool RowHas(const TSpacingTable& t, int r, int k)
{
    return RowSlotAt(t.Rows[static_cast<size_t>(r)], k).Width != 0;
}

uint16_t RowWidth(const TSpacingTable& t, int r, int k)
{
    return RowSlotAt(t.Rows[static_cast<size_t>(r)], k).Width;
}

// The sheet stores the limit itself: 5, 10, or 0 for bar rests only (the
// sheet editor's three choices), the same byte the bar columns read.
int ChurchRestLimit(const TSystemDef& sheet) { return sheet.MultiBarRests; }

// A multi-bar rest's width: church-rest signs of 15 units each (four-bar,
// two-bar, one-bar) up to the sheet's limit, beyond it a bar rest whose
// width grows with the count.
uint16_t MultiBarRestWidth(const TSystemDef& sheet, int n)
{
    if (ChurchRestLimit(sheet) < n)
        return ClampWord(std::clamp<int64_t>(Round(10 * std::log(static_cast<double>(n))), 20, 170));
    return ClampWord((n / 4 + ((n & 2) ? 1 : 0) + ((n & 1) ? 1 : 0)) * 15);
}

// The end column: the group's last bar's end spaces when a multi-bar rest
// is followed by more bars of the first staff's voice, else the maxima.
TSpacingSlot EndColumn(const TSpacingTable& t, const TSystemDef& sheet, int n)
{
    if (n > 0 && sheet.Staves.Count() > 0) {
        const int voice = sheet.Staves[0]->Voice;
        const TStimmenListe& voices = VoiceList();
        if (voice >= 0 && voice < voices.Count() && t.BarIndex + n <= voices[voice]->Bars.Count() - 1) {
            const TBarHeader& h = voices[voice]->Bars[t.BarIndex + n - 1]->Header;
            return { h.EndBarlineSpacing[0], h.EndBarlineSpacing[2], h.EndBarlineSpacing[1], 0 };
        }
    }
    return { t.EndBefore, t.EndScaled, t.EndAfter, 0 };
}

void InsertSymbolColumns(TSpacingTable& t)
{
    int i = 1;
    for (int s = 1; s <= t.SymbolTimeCount; ++s) {
        const double time = t.SymbolTimes[static_cast<size_t>(s)];
        while (i < t.EventCount && t.EventTimes[static_cast<size_t>(i)] < time - SpacingTimeTolerance)
            ++i;
        if (std::abs(t.EventTimes[static_cast<size_t>(i)] - time) <= SpacingTimeTolerance)
            continue;
        InsertColumn(t, i, time);
        if (time > SpacingSymbolLimit)
            continue;
        // The earlier column's width is shared by time: w, the part up to
        // the symbol, stays with the earlier column and the rest follows the
        // symbol, so that symbols between events stand where their times
        // fall instead of crowding towards the next event.
        const double previous = t.EventTimes[static_cast<size_t>(i - 1)];
        const double next = std::min<double>(t.EventTimes[static_cast<size_t>(i + 1)], t.NominalLength);
        const double b = t.Columns[static_cast<size_t>(i - 1)].Width;
        const double ratio = b / std::max(1.0, next - previous);
        const double w = std::clamp((std::min<double>(time, t.NominalLength) - previous) * ratio, 0.0, b);
        t.Columns[static_cast<size_t>(i - 1)].Width = ClampWord(Round(w));
        t.Columns[static_cast<size_t>(i)].Width = ClampWord(std::clamp<int64_t>(Round(b - w), 0, 255));
    }
}

// Widths of a bar whose rows disagree: a column takes the widest row that
// holds an element at it and at the next column, or one that ends by the
// next column (the last note of a layer, or a voice's note drawn in another
// staff, whose row holds nothing more); a row whose element spans an empty
// column shares its width between the two by time; what is left is
// estimated from the gaps known.
void RecomputeMixedWidths(TSpacingTable& t)
{
    const int last = t.EventCount;
    for (int k = 1; k <= last - 1; ++k) {
        const double next = t.EventTimes[static_cast<size_t>(k + 1)];
        const bool nextIsEnd = next == SpacingEndPosition;
        const double time = t.EventTimes[static_cast<size_t>(k)];
        uint16_t width = 0;
        for (int r = 1; r <= t.RowCount; ++r) {
            const TSpacingSlot slot = RowSlotAt(t.Rows[static_cast<size_t>(r)], k);
            const bool endsByNext = time + slot.Shortest <= next + SpacingTimeTolerance;
            if (slot.Width != 0 && (RowHas(t, r, k + 1) || nextIsEnd || endsByNext))
                width = std::max(width, slot.Width);
        }
        t.Columns[static_cast<size_t>(k)].Width = width;
    }
    // The bar's end counts as held by every row: a sign between a layer's
    // last note and the bar's end (a hairpin's end after it) shares that
    // note's room also where another layer has notes of its own.
    for (int k = 1; k <= last - 2; ++k) {
        for (int r = 1; r <= t.RowCount; ++r) {
            if (!RowHas(t, r, k) || RowHas(t, r, k + 1) || (k + 2 != last && !RowHas(t, r, k + 2)))
                continue;
            TSpacingSlot& here = t.Columns[static_cast<size_t>(k)];
            TSpacingSlot& after = t.Columns[static_cast<size_t>(k + 1)];
            if (here.Width != 0 || after.Width != 0)
                continue;
            const double tEnd = k + 2 == last ? t.EndTime : t.EventTimes[static_cast<size_t>(k + 2)];
            const double span = tEnd - t.EventTimes[static_cast<size_t>(k)];
            const double ratio = span != 0 ? (t.EventTimes[static_cast<size_t>(k + 1)] - t.EventTimes[static_cast<size_t>(k)]) / span : 0.0;
            const int rowWidth = RowWidth(t, r, k);
            here.Width = ClampWord(Round(rowWidth * ratio));
            after.Width = ClampWord(rowWidth - here.Width);
        }
    }
    for (int k = 1; k <= last - 1; ++k) {
        if (t.Columns[static_cast<size_t>(k)].Width != 0)
            continue;
        const double next = k == last - 1 ? t.EndTime : t.EventTimes[static_cast<size_t>(k + 1)];
        t.Columns[static_cast<size_t>(k)].Width
            = ClampWord(Round(EstimateGapWidth(t, next - t.EventTimes[static_cast<size_t>(k)])));
    }
}

} // namespace

double TSpacingResult::EventTime(int k) const
{
    return k >= 0 && k < static_cast<int>(EventTimes.size()) ? EventTimes[static_cast<size_t>(k)] : 0.0;
}

TSpacingSlot TSpacingResult::Column(int k) const
{
    return k >= 0 && k < static_cast<int>(Columns.size()) ? Columns[static_cast<size_t>(k)] : TSpacingSlot {};
}

std::unique_ptr<TSpacingTable> CreateSpacingTable()
{
    return std::make_unique<TSpacingTable>();
}

void DestroySpacingTable(TSpacingTable* table)
{
    if (table)
        table->Rows.clear();
}

void ClearSpacingTable(TSpacingTable& t)
{
    t.StaffCount = 0;
    t.EventTimes.assign(1, 0.0);
    t.Columns.assign(1, TSpacingSlot {});
    t.EventCount = 0;
    t.FixedSum = 0;
    t.FlexibleSum = 0;
    t.SpanLists.clear();
    t.LyricLists.clear();
    t.SymbolTimes.assign(1, 0.0);
    t.Syllables.clear();
    t.SyllableEnds.clear();
    t.SyllablesUnmeasured = 0;
    t.ClefRooms.clear();
    // Rows keep their memory for the next table: a column of a large work
    // has a row per staff and layer, and is laid out again at every key.
    for (TSpacingRow& row : t.Rows) {
        std::vector<TSpacingSlot> room = std::move(row.Slots);
        room.clear();
        row = TSpacingRow {};
        row.Slots = std::move(room);
    }
    t.RowCount = 0;
    t.NominalLength = 0;
    t.SymbolTimeCount = 0;
    t.BalanceFactor = 0.1;
    t.BarIndex = 0;
    t.EndTime = 0;
    t.Joinable = 1;
    t.MovementStart = 0;
    t.StartScaled = t.EndScaled = t.StartBefore = t.StartAfter = t.EndBefore = t.EndAfter = 0;
    t.EndSigns = 0;
}

void AddBarToSpacing(TSpacingTable& t, TBar* bar, const TSystemDef& sheet, int staffIndex)
{
    if (!bar || staffIndex < 0)
        return;
    t.BarIndex = bar->BarIndex;
    // The elements in the view's order without sorting the bar itself: bars
    // never shown stay as they were entered, and reading each element's
    // keys once keeps their sort cheap.
    const int count = bar->Elements.Count();
    // Kept between calls, as every staff of a column enters a bar.
    thread_local std::vector<TScoreElement*> ordered;
    ordered.clear();
    for (const auto& e : bar->Elements)
        ordered.push_back(e.get());
    SortElementsInView(ordered, Cursor.CurrentLayout);
    const auto element = [&](int i) { return ordered[static_cast<size_t>(i)]; };

    const TBarHeader& h = bar->Header;
    const int nominal = std::max<int>(h.NominalLength, 0);
    t.EndTime = ClampWord(std::min(2046, std::max<int>(t.EndTime, nominal)));
    const double scale = StaffScale(sheet, staffIndex);
    const int step = staffIndex < sheet.Staves.Count() ? std::max(1, sheet.Staves[staffIndex]->LineHeight)
                                                       : NormalStaffSize;

    if (bar->Elements.Count() > 0) {
        TScoreElement* first = bar->Elements[0];
        if (GetElementKind(first) == KindRest && GetNoteValue(first) > 3)
            t.Joinable = 0;
    }
    if (h.SectionFlags != 0)
        t.MovementStart = 1;

    // The spacing triples are stored as fixed before, fixed after, scaled.
    RaiseSpace(t.StartScaled, h.StartBarlineSpacing[2], scale);
    RaiseSpace(t.StartBefore, h.StartBarlineSpacing[0], scale);
    RaiseSpace(t.StartAfter, h.StartBarlineSpacing[1], scale);
    RaiseSpace(t.EndScaled, h.EndBarlineSpacing[2], scale);
    RaiseSpace(t.EndBefore, h.EndBarlineSpacing[0], scale);
    RaiseSpace(t.EndAfter, h.EndBarlineSpacing[1], scale);

    if (nominal > t.NominalLength)
        t.NominalLength = ClampWord(std::min(2046, nominal));

    const int rowBase = t.RowCount;
    ++t.StaffCount;
    for (int i = 0; i < count; ++i) {
        TScoreElement* e = element(i);
        const int kind = GetElementKind(e);
        const int r = rowBase + 1 + GetElementLayer(e);
        const double position = GetElementPosition(e);
        if (IsRestOrNoteKind(kind)) {
            TSpacingRow& row = Row(t, r);
            const double duration = GetElementDuration(e);
            row.EndTime = std::max(row.EndTime, ClampWord(Round(position + duration)));
            if (!GetCueSize(e) && position < SpacingEndPosition)
                EnterEvent(t, e, kind, r, scale, position, duration);
            continue;
        }
        if (kind < 61 || kind == KindFiguredBass || kind > 120)
            continue;
        if (kind == KindFermata || kind == KindJumpSign || kind == KindWord
            || (position > 1.0 && position < SpacingEndPosition)
            || (position >= SpacingEndPosition && kind != KindTimeSignatureChange && kind != KindKeyChange))
            t.Joinable = 0;
        if (position >= SpacingEndPosition)
            t.EndSigns = 1;
        if (position != 0)
            AddSymbolTime(t, position);
        if (kind == KindClefChange && position < SpacingEndPosition)
            t.ClefRooms.emplace_back(position, ClampWord(Round(MidBarClefRoom * scale)));
        CollectAnchors(t, e, kind, bar, staffIndex);
        if (kind == KindWord && GetElementByte(e, 9) != 0) {
            if (position < SpacingEndPosition)
                CollectSyllableRoom(t, e, bar, staffIndex, step);
            else
                t.SyllablesUnmeasured = 1;
        }
    }
}

void ComputeSpacing(TSpacingTable& t, const TSystemDef& sheet, int n)
{
    t.BalanceFactor = 0.01;
    bool uniform = true;
    for (int k = 1; k <= t.EventCount && uniform; ++k) {
        int common = 0;
        for (int r = 1; r <= t.RowCount; ++r) {
            const int w = RowWidth(t, r, k);
            if (w == 0)
                continue;
            if (common != 0 && w != common)
                uniform = false;
            common = w;
        }
    }

    for (int k = 1; k <= t.EventCount; ++k) {
        TSpacingSlot column;
        for (int r = 1; r <= t.RowCount; ++r) {
            const TSpacingSlot slot = RowSlotAt(t.Rows[static_cast<size_t>(r)], k);
            if (k == 1 || RowHas(t, r, k - 1))
                column.Before = std::max(column.Before, slot.Before);
            column.After = std::max(column.After, slot.After);
            if (uniform && slot.Width != 0)
                column.Width = slot.Width;
        }
        t.Columns[static_cast<size_t>(k)] = column;
        t.BalanceFactor = 1.0;
    }
    t.Columns[0] = { t.StartBefore, t.StartScaled, t.StartAfter, 0 };

    if (n > 0 && t.EventCount > 0)
        t.Columns[static_cast<size_t>(t.EventCount)].Width = MultiBarRestWidth(sheet, n);

    TSpacingSlot end = EndColumn(t, sheet, n);
    // A bar's end barline is drawn at the column's right edge, so the space
    // its barline keeps after it would stand before it: it goes to the bar's
    // start instead, and a note after a barline keeps clear of it. Signs at
    // the bar's end keep it, standing between it and the barline.
    if (n == 0 && !t.EndSigns) {
        t.Columns[0].After = ClampWord(t.Columns[0].After + end.After);
        end.After = 0;
    }
    ++t.EventCount;
    EnsureColumn(t, t.EventCount);
    t.EventTimes[static_cast<size_t>(t.EventCount)] = SpacingEndPosition;
    t.Columns[static_cast<size_t>(t.EventCount)] = end;

    InsertSymbolColumns(t);
    if (t.RowCount > 1 && !uniform)
        RecomputeMixedWidths(t);
    // A clef change within the bar stands before the notes at its time,
    // ahead of their accidentals, in room of its own.
    // Clefs of several staves at one time share the room.
    if (!t.ClefRooms.empty()) {
        std::vector<uint16_t> rooms(static_cast<size_t>(t.EventCount), 0);
        for (const auto& [time, room] : t.ClefRooms)
            for (int k = 1; k < t.EventCount; ++k)
                if (std::abs(t.EventTimes[static_cast<size_t>(k)] - time) <= SpacingTimeTolerance)
                    rooms[static_cast<size_t>(k)] = std::max(rooms[static_cast<size_t>(k)], room);
        for (int k = 1; k < t.EventCount; ++k)
            t.Columns[static_cast<size_t>(k)].Before
                = ClampWord(t.Columns[static_cast<size_t>(k)].Before + rooms[static_cast<size_t>(k)]);
    }
    MakeLyricRoom(t);

    int64_t fixed = 0;
    int64_t flexible = 0;
    for (int k = 0; k <= t.EventCount; ++k) {
        const TSpacingSlot& c = t.Columns[static_cast<size_t>(k)];
        fixed += c.Before + c.After;
        flexible += c.Width;
    }
    t.FixedSum = static_cast<int32_t>(std::min<int64_t>(fixed, SpacingFixedSumCap));
    t.FlexibleSum = static_cast<int32_t>(std::min<int64_t>(flexible, SpacingFlexibleSumCap));
    if (t.FlexibleSum <= 0)
        t.FlexibleSum = 10;
}

double EstimateGapWidth(const TSpacingTable& t, double dt)
{
    double lowGap = 10000.0;
    double highGap = 10000.0;
    int64_t lowWidth = 1000;
    int64_t highWidth = 1000;
    int64_t sum = 0;
    bool lowFound = false;
    bool highFound = false;
    for (int k = 2; k <= t.EventCount; ++k) {
        const double d = t.EventTime(k) - t.EventTime(k - 1);
        const int w = t.Column(k - 1).Width;
        if (d <= dt && d <= lowGap && w != 0) {
            lowGap = d;
            lowWidth = std::min<int64_t>(lowWidth, w);
            lowFound = true;
        }
        if (d >= dt && d <= highGap && w != 0) {
            highGap = d;
            highWidth = std::min<int64_t>(highWidth, w);
            highFound = true;
        }
        sum += w;
    }
    if (!lowFound && !highFound) {
        lowGap = 0;
        // A bar whose only known time is its start has no rate to go by.
        const double span = t.EventTime(t.EventCount - 1);
        lowWidth = span > 0 ? Round(sum / span) : 0;
        highWidth = 10000;
    } else if (!lowFound) {
        lowGap = 0;
        lowWidth = 0;
    } else if (!highFound) {
        highGap = lowGap;
    }
    if (highGap == lowGap)
        return static_cast<double>(std::min(lowWidth, highWidth));
    // The divisor is the sum of the two gaps and the quotient is truncated,
    // as stored layouts were computed.
    const int64_t quotient = Trunc(static_cast<double>(Round(dt)) / (highGap + lowGap));
    return static_cast<double>(lowWidth + (highWidth - lowWidth) * quotient);
}

void FreeSpacingLists(TSpacingResult& result)
{
    result.SpanLists.clear();
    result.LyricLists.clear();
}

TSpacingResult TakeSpacingResult(TSpacingTable& table)
{
    // The anchor lists (one per staff) move; only the few event columns are
    // copied.
    auto spans = std::exchange(table.SpanLists, {});
    auto lyrics = std::exchange(table.LyricLists, {});
    TSpacingResult result = static_cast<const TSpacingResult&>(table);
    result.SpanLists = std::move(spans);
    result.LyricLists = std::move(lyrics);
    return result;
}

std::vector<double> SpacingEventPositions(const TSpacingResult& result, double barX, double stretch)
{
    std::vector<double> xs;
    double x = barX;
    for (int k = 0; k <= result.EventCount; ++k) {
        const TSpacingSlot c = result.Column(k);
        x += c.Before * FixedSpaceUnit;
        xs.push_back(x);
        x += c.Width * stretch + c.After * FixedSpaceUnit;
    }
    return xs;
}

} // namespace mvd
