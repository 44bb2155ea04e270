#include "BarColumns.h"

#include "Bar.h"
#include "Delphi.h"
#include "DrawContextGuards.h"
#include "FontTable.h"
#include "LayoutItem.h"
#include "LineMeasureStamp.h"
#include "NoteDrawing.h"
#include "OneLineStaff.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "SignSupport.h"
#include "SpacingTable.h"
#include "SpanSigns.h"
#include "StaffMarks.h"
#include "StaffSigns.h"
#include "SystemDef.h"
#include "TextRoutines.h"
#include "ViewState.h"
#include "VoiceBar.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mvd {

TColumnWidthProducts ColumnWidthProducts(const TBarColumn& column)
{
    return { column.Spacing.FixedSum * FixedSpaceUnit, column.Spacing.FlexibleSum * ViewState.SystemStretch };
}

int32_t ColumnWidth(const TBarColumn& column)
{
    const TColumnWidthProducts w = ColumnWidthProducts(column);
    return RoundTo32(w.Fixed + w.Flexible) + column.Slack;
}

int32_t EndColumnX(const TBarColumn& column)
{
    const TSpacingResult& sp = column.Spacing;
    double x = column.X;
    for (int j = 0; j < sp.EventCount; ++j) {
        const TSpacingSlot slot = sp.Column(j);
        x += slot.Before * FixedSpaceUnit + slot.Width * ViewState.SystemStretch + slot.After * FixedSpaceUnit;
    }
    return RoundTo32(x + sp.Column(sp.EventCount).Before * FixedSpaceUnit);
}

int32_t EndBarlineX(const TBarColumn& column)
{
    const int32_t right = SafeCoord(int64_t { column.X } + ColumnWidth(column));
    if (column.ChangeRoom <= 0 || std::abs(column.BarsCovered) > 1)
        return right;
    return std::max(EndColumnX(column), SafeCoord(int64_t { right } - column.ChangeRoom));
}

int32_t BarEndSignX(TDrawContext c, TScoreElement* e, int32_t ex, int32_t barlineX)
{
    if (IsBarEndKeyOrMetreChange(e))
        return SafeCoord(int64_t { barlineX } + HeadShift);
    if (GetElementKind(e) != KindClefChange || GetElementPosition(e) < EndOfBarPosition)
        return ex;
    const TClefGlyph glyph = ClefGlyph(GetElementByte(e, 6));
    if (glyph.Glyph == 0)
        return ex;
    const int64_t width = int64_t { ContextTextWidth(c, GlyphText(glyph.Glyph)) } * (GetCueSize(e) ? 80 : 100) / 100;
    const int64_t offset2 = 2 * int64_t { GetHorizontalOffset(e, Cursor.CurrentLayout) };
    return SafeCoord(std::min<int64_t>(ex, int64_t { barlineX } - width - HeadShift / 4 - offset2));
}

int32_t MidBarClefX(TScoreElement* e, int32_t roomX)
{
    return SafeCoord(int64_t { roomX } + HeadShift / 4 - 2 * int64_t { GetHorizontalOffset(e, Cursor.CurrentLayout) });
}

namespace {

constexpr int NoClef = 11;
constexpr int BeamSlots = 7; // layers 0..5 and cue notes
constexpr int CueSlot = 6;
constexpr TColour Magenta = 0xFF00FF;
// The line of a bar number at a line start stands this many steps over
// the top line of the first staff, at the least.
constexpr int BarNumberOverClefSteps = 5;

int32_t Tenths(int64_t v)
{
    return SafeCoord(v * 4 / 5);
}

const TLineStaffEntry* LineEntry(const TLineStaffEntries* entries, int i)
{
    return entries && i >= 0 && static_cast<size_t>(i) < entries->size() ? &(*entries)[static_cast<size_t>(i)]
                                                                          : nullptr;
}

int32_t Correction(const TLineStaffEntries* entries, int i)
{
    const TLineStaffEntry* e = LineEntry(entries, i);
    return e ? Tenths(e->DistanceCorrection) : 0;
}

TBar* StaffBar(const TStaffEntry& staff, int bar)
{
    return GetBar(staff.Voice, bar);
}

TVoice* StaffVoice(const TStaffEntry& staff)
{
    return staff.Voice >= 0 && staff.Voice < VoiceList().Count() ? VoiceList().Get(staff.Voice) : nullptr;
}

// The bar whose header a line start shows for a staff: past the end of the
// staff's voice its last bar, so that the empty staff keeps its clef, key
// and kind of staff lines.
TBar* StaffHeaderBar(const TStaffEntry& staff, int bar)
{
    TBar* b = StaffBar(staff, bar);
    if (b != EmptyBar)
        return b;
    const TVoice* voice = StaffVoice(staff);
    const int count = voice ? voice->Bars.Count() : 0;
    return count > 0 && bar >= count ? StaffBar(staff, count - 1) : b;
}

// The clef and key a line start shows for a staff. Past the end of the
// staff's voice they are those in force after its last bar: a clef or key
// change in that bar carries on, as it would into a next bar.
struct TStaffClefAndKey {
    int Clef = 0;
    int Key = 8;
};

TStaffClefAndKey StaffClefAndKey(const TStaffEntry& staff, int bar)
{
    TBar* own = StaffBar(staff, bar);
    TBar* b = own != EmptyBar ? own : StaffHeaderBar(staff, bar);
    TStaffClefAndKey result { b->Header.Clef, b->Header.Key };
    if (b == own)
        return result;
    result.Clef = GetClefAndKeyAfterBar(b, result.Key);
    return result;
}

bool IsCursorBar(const TBar* bar)
{
    return bar && bar != EmptyBar && bar->VoiceIndex == Cursor.Stiak && bar->BarIndex == Cursor.Taak;
}

bool SpansMeet(int64_t top, int64_t bottom, const TModelClip& clip)
{
    return bottom >= clip.Top && top <= clip.Bottom;
}

// The staff steps a staff's bar reaches: every pitch and symbol position
// (a span's curve bows out between its ends) and whether any element is
// shifted to a neighbouring staff.
TStaffReach StaffBarReach(TBar* bar)
{
    TStaffReach reach;
    for (const auto& owned : bar->Elements) {
        TScoreElement* e = owned.get();
        const int kind = GetElementKind(e);
        double step = 16;
        if (IsRestOrNoteKind(kind))
            step = GetPitchStep(e) + GetStemLength(e) * -1;
        else if (IsSymbolKind(kind))
            step = ClampReal(SignHeight(bar, e) - GetSymbolExtent(e), 1e6);
        const int32_t bow = IsSpanKind(kind) ? 16 : 0;
        reach.Low = std::min(reach.Low, static_cast<int32_t>(step) - bow);
        reach.High = std::max(reach.High, static_cast<int32_t>(step) + bow);
        reach.Shifted = reach.Shifted || GetStaffShift(e) != 0;
        const int64_t offset = 2 * int64_t { GetHorizontalOffset(e, Cursor.CurrentLayout) };
        reach.Left = SafeCoord(std::min<int64_t>(reach.Left, offset));
        reach.Right = SafeCoord(std::max<int64_t>(reach.Right, offset));
        const bool syllable = kind == KindWord && GetElementByte(e, 9) != 0;
        reach.Wide = reach.Wide || (IsSymbolKind(kind) && !IsSpanKind(kind) && !syllable);
    }
    if (bar->Header.VoltaHeight != 0) {
        reach.VoltaRise = 8 * (int32_t { bar->Header.VoltaHeight } + bar->Header.VoltaHookHeight);
        // The bracket's hook stands on the bar's start: its pen and smoothing
        // reach into the pixel before it, at the smallest zoom too.
        reach.Left = std::min(reach.Left, -24);
    }
    return reach;
}

// The words and letters of a staff's bar on a page into the reach
// (TStaffReach::TextsLeft), measured in the font and size they are drawn
// in at most (a cue's are smaller).
void TakeTextsOnPaper(const TBar& bar, int32_t staffSize, TStaffReach& reach)
{
    // Closing words end a final barline's room before the line's end; a
    // frame stands a head's width around its text.
    const int64_t room = 6 * int64_t { std::max(1, staffSize) };
    int64_t widest = -1;
    for (const auto& owned : bar.Elements) {
        TScoreElement* e = owned.get();
        const int kind = GetElementKind(e);
        if (kind != KindLetter && (kind != KindWord || GetElementByte(e, 9) != 0))
            continue;
        if ((GetElementByte(e, 6) >> 2) == 2) {
            reach.TextsLeft = std::numeric_limits<int32_t>::min();
            return;
        }
        std::string text;
        if (kind == KindWord) {
            const size_t line = GetElementByte(e, 7);
            text = line < bar.TextLines.size() && !bar.TextLines[line].empty() ? bar.TextLines[line] : "~";
        } else {
            text = std::string(1, static_cast<char>(GetElementByte(e, 7)))
                + (GetElementByte(e, 12) ? "'" : "");
        }
        const TFontRec font
            = ScaledTextFont(FindFontEntryById(WorkHeader(), GetElementByte(e, 8)), 100, staffSize, 0);
        widest = std::max<int64_t>(widest, TextWidthUnpainted(font, text));
    }
    if (widest >= 0)
        reach.TextsLeft = SafeCoord(int64_t { reach.Left } - widest - room);
}

// The accidentals of the notes at the bar's first event into the reach:
// the spacing gives a chord's accidentals the room of one, so those set
// aside reach over the start barline. A note whose accidental or head
// comes within a head's width of the column's start counts as reaching
// over it (the ink's exact width is the glyphs'; a bracketed double flat,
// the widest, takes less than three heads), and so does a head set to the
// stem's other side. places: the events' x from
// the column's start, worked out on first need.
void TakeFirstAccidentals(TBar& bar, const TBarColumn& column, int32_t staffSize, std::vector<double>& places,
    TStaffReach& reach)
{
    const TSpacingResult& sp = column.Spacing;
    if (sp.EventCount < 1)
        return;
    const double first = sp.EventTime(1) + SpacingTimeTolerance;
    const int64_t head = std::max<int64_t>(int64_t { GlyphWidthBlack } * staffSize * 8 / 1000, 1);
    for (const auto& owned : bar.Elements) {
        TScoreElement* e = owned.get();
        if (GetElementPosition(e) > first)
            break;
        const bool mirrored = IsHeadMirrored(e);
        const int accidental = GetAccidental(e);
        if (!IsNoteKind(GetElementKind(e)) || (!mirrored && accidental == 0))
            continue;
        if (places.empty())
            places = SpacingEventPositions(sp, 0, ViewState.SystemStretch);
        int64_t ink = places.size() > 1 ? static_cast<int64_t>(places[1]) : 0;
        ink += 2 * int64_t { GetHorizontalOffset(e, Cursor.CurrentLayout) };
        if (mirrored)
            ink -= head;
        if (accidental != 0)
            ink += 2 * int64_t { GetAccidentalOffset(e) } - 3 * head;
        if (ink < head)
            reach.Left = SafeCoord(std::min<int64_t>(reach.Left, std::min<int64_t>(ink, 0) - 1));
    }
}

// Where a staff's barlines rise to: the top line of the staff above when
// they run up into it (joined staves, barlines between staves only, or
// through at a line's end), the size of the largest staff taken for the
// barline's; none (INT64_MAX) otherwise.
int64_t BarlineTop(const TSystemDef& sheet, const TStaffEntry& staff, bool firstVisible, int32_t y, int32_t yAbove,
    int32_t largestSize)
{
    const bool joins = sheet.BarLineForm == 1 || StaffBarlineJoin(staff) > 0 || StaffBarlineThrough(staff);
    return joins && !firstVisible && yAbove != y ? int64_t { yAbove } - 8 * int64_t { largestSize }
                                                 : std::numeric_limits<int64_t>::max();
}

// The vertical reach of a staff's bar: its staff, every pitch and symbol
// position with a glyph's margin, the neighbouring staves its elements are
// shifted to, a volta bracket over it with its label, and its barlines up
// to barlineTop (BarlineTop).
TModelRows StaffBarRows(
    const TStaffReach& reach, int32_t y, int32_t yAbove, int32_t yBelow, int32_t size, int64_t barlineTop)
{
    const int64_t s = std::max(1, size);
    int64_t lo = reach.Low;
    int64_t hi = reach.High;
    if (reach.Shifted) {
        lo = std::min<int64_t>(lo, -(int64_t { yBelow } - y) / s);
        hi = std::max<int64_t>(hi, (int64_t { y } - yAbove) / s + 24);
    }
    const int64_t margin = 24 * s;
    int64_t top = y - (hi - 16) * s - margin;
    if (reach.VoltaRise > 0)
        top = std::min<int64_t>(top, y - 8 * s - reach.VoltaRise - 2 * margin);
    if (barlineTop != std::numeric_limits<int64_t>::max())
        top = std::min(top, barlineTop - s);
    return { top, y + (16 - lo) * s + margin };
}

bool StaffBarMeetsClip(const TStaffReach& reach, int32_t y, int32_t yAbove, int32_t yBelow, int32_t size,
    int64_t barlineTop, const TModelClip& clip)
{
    const TModelRows rows = StaffBarRows(reach, y, yAbove, yBelow, size, barlineTop);
    return SpansMeet(rows.Top, rows.Bottom, clip);
}

struct TStaffBarArgs {
    TBarColumnList* List = nullptr;
    int ColumnIndex = 0;
    int32_t BarlineSize = 0;
    bool ThroughBarline = false;
    bool IsLast = false;
    bool FirstVisible = false;
    int StaffIndex = 0;
    int32_t YAbove = 0;
    int32_t YBelow = 0;
    int32_t Y = 0;
};

int CombinedGlyph(const TSystemDef& sheet, int endCode, int nextStart)
{
    if (endCode == 3 && nextStart == 1)
        return std::min(255, sheet.RepeatBarlineForm + 144);
    if (endCode == 7 && nextStart == 3)
        return 87;
    return 0;
}

int StartBarlineOf(const TBarColumn* column, const TStaffEntry& staff)
{
    return column ? StaffBar(staff, column->Bar)->Header.StartBarline : 0;
}

int EndBarlineOf(const TBarColumn& column, const TStaffEntry& staff)
{
    const int covered = std::abs(column.BarsCovered);
    return StaffBar(staff, column.Bar + std::max(0, covered - 1))->Header.EndBarline;
}

// A barline at x by the vertical rules of the staff: through the gap to the
// staff above, joined to it, or on the staff alone.
void DrawStaffBarline(TDrawContext c, const TSystemDef& sheet, const TStaffEntry& staff, TBar* bar, int code,
    int32_t x, const TStaffBarArgs& a, bool joinAbove)
{
    if (code == 0)
        return;
    const int32_t size = StaffSize(staff);
    const int style = bar->Header.StaffLines;
    // A tablature staff's barline runs from its top line down to its
    // bellows line; a column running down starts one staff below its y.
    if (style == 8 || style == 9)
        DrawGlyphColumn(c, code, x, SafeCoord(int64_t { a.Y } - 16 * int64_t { size }),
            SafeCoord(-int64_t { size } * (style == 8 ? 20 : 24)), size, false);
    const bool otherY = !a.FirstVisible && a.YAbove != a.Y;
    if (sheet.BarLineForm == 1) {
        if (otherY)
            DrawGlyphColumn(c, code, x, SafeCoord(int64_t { a.Y } - 8 * int64_t { size }),
                SafeCoord(int64_t { a.Y } - 8 * int64_t { size } - a.YAbove), a.BarlineSize, false);
    } else if ((joinAbove || StaffBarlineJoin(staff) > 0) && otherY) {
        DrawGlyphColumn(c, code, x, a.Y, SafeCoord(int64_t { a.Y } - a.YAbove + 8 * int64_t { a.BarlineSize }),
            a.BarlineSize, false);
    } else if (a.BarlineSize == size) {
        DrawVerticalSymbol(c, code, x, a.Y, style);
    } else {
        DrawGlyphColumn(c, code, x, a.Y, 8 * size, a.BarlineSize, false);
    }
}

template <typename Anchor>
std::vector<Anchor>* StaffAnchors(std::vector<std::vector<Anchor>>& lists, int staff)
{
    return staff >= 0 && static_cast<size_t>(staff) < lists.size() ? &lists[static_cast<size_t>(staff)] : nullptr;
}

int32_t AnchorY(const TBar* bar, TScoreElement* e, int32_t staffY, int32_t size)
{
    return SafeCoord(
        int64_t { staffY } + 16 * int64_t { size } - Round(ClampReal(SignHeight(bar, e) * size, 1e12)));
}

// The span and lyric anchors of one staff's bar take their places relative
// to the column, as the staff drawing walks the bar. Placing them whenever
// a column is laid out lets a partial repaint join signs to ends it does
// not draw.
// The page view centres a bar's only event, when the staff asks for it and
// the event is a note at the bar's start: how far event column 1 moves.
double CentredEventShift(const TSpacingResult& sp, const TStaffEntry* staff, TBar* bar)
{
    if (sp.EventCount != 2 || !staff || StaffCentring(*staff) != 1 || Cursor.CurrentLayout < 0
        || FindTrailingSymbolIndex(bar) < 0)
        return 0;
    const auto following = [](const TSpacingSlot& s) {
        return s.Width * ViewState.SystemStretch + s.After * FixedSpaceUnit;
    };
    return following(sp.Column(1)) / 2 - following(sp.Column(0)) / 2 + sp.Column(2).Before * FixedSpaceUnit / 2
        - HeadShift / 2.0;
}

void PlaceStaffAnchors(TBarColumn& column, int staffIndex, TBar* bar, int32_t y, int32_t yAbove, int32_t yBelow,
    int32_t size)
{
    std::vector<TSpanAnchor>* spanList = StaffAnchors(column.Spacing.SpanLists, staffIndex);
    std::vector<TLyricAnchor>* lyricList = StaffAnchors(column.Spacing.LyricLists, staffIndex);
    if ((!spanList || spanList->empty()) && (!lyricList || lyricList->empty()))
        return;
    const TSpacingResult& sp = column.Spacing;
    const int layout = Cursor.CurrentLayout;
    size_t nextSpan = 0;
    size_t nextLyric = 0;
    const int covered = std::abs(column.BarsCovered);
    const double centred = CentredEventShift(sp, column.Sheet ? column.Sheet->Staves.Get(staffIndex) : nullptr, bar);
    double x = column.X;
    int k = 0;
    for (int j = 0; j <= sp.EventCount; ++j) {
        const TSpacingSlot slot = sp.Column(j);
        x += slot.Before * FixedSpaceUnit;
        const int64_t ex = RoundTo32(j == 1 ? x + centred : x);
        while (k < bar->Elements.Count() && GetElementPosition(bar->Elements[k]) <= sp.EventTime(j) + SpacingTimeTolerance) {
            TScoreElement* e = bar->Elements[k++];
            const int kind = GetElementKind(e);
            if (covered > 1 && kind != KindJumpSign && kind != KindWord && kind != KindTempo)
                continue;
            const bool catchSpan = kind == KindCatch && (GetElementByte(e, 6) == 3 || GetElementByte(e, 6) == 4);
            const bool spanAnchor = (IsSpanKind(kind) || catchSpan) && spanList && nextSpan < spanList->size();
            const bool lyricAnchor
                = kind == KindWord && GetElementByte(e, 9) != 0 && lyricList && nextLyric < lyricList->size();
            // Notes and most symbols hold no anchor.
            if (!spanAnchor && !lyricAnchor)
                continue;
            const int shift = GetStaffShift(e);
            const int32_t shiftedY = shift < 0 ? yAbove : (shift > 0 ? yBelow : y);
            const int32_t relativeX = SafeCoord(ex - column.X + 2 * int64_t { GetHorizontalOffset(e, layout) });
            if (spanAnchor) {
                TSpanAnchor& an = (*spanList)[nextSpan++];
                an.X = relativeX;
                an.Y = AnchorY(bar, e, shiftedY, size);
                an.Y2 = y; // the staff's own line, where the cursor stands
                if (kind >= KindSlurStart && kind <= KindBracketEnd)
                    an.Y = SafeCoord(an.Y + Round(ClampReal(GetSymbolExtent(e) * size, 1e12)));
                an.Drawn = 1;
            }
            if (lyricAnchor) {
                TLyricAnchor& an = (*lyricList)[nextLyric++];
                an.X = relativeX;
                an.Y = AnchorY(bar, e, y, size);
                an.Drawn = 1;
            }
            // Every anchor placed: the rest of the bar holds none.
            if ((!spanList || nextSpan == spanList->size()) && (!lyricList || nextLyric == lyricList->size()))
                return;
        }
        x += slot.Width * ViewState.SystemStretch + slot.After * FixedSpaceUnit;
    }
}

// A shown staff of a line, placed as DrawBarColumn places it: its own line,
// the shown staff's above (its own for the first) and below (its own for
// the last).
struct TStaffPlace {
    int Index = 0;
    int32_t Y = 0;
    int32_t Above = 0;
    int32_t Below = 0;
    bool FirstVisible = false;
};

template <class TVisit>
void ForEachStaffPlace(const TSystemDef& sheet, const TLineStaffEntries* entries, int32_t top, TVisit&& visit)
{
    const int staves = sheet.Staves.Count();
    int64_t y = top;
    TStaffPlace place;
    place.FirstVisible = true;
    for (int i = 0; i < staves; ++i) {
        if (IsStaffHidden(entries, i))
            continue;
        y += Tenths(sheet.Staves[i]->Distance) + Correction(entries, i);
        int next = i + 1;
        while (next < staves && IsStaffHidden(entries, next))
            ++next;
        place.Index = i;
        place.Y = SafeCoord(y);
        if (place.FirstVisible)
            place.Above = place.Y;
        place.Below = next < staves ? SafeCoord(y + Tenths(sheet.Staves[next]->Distance) + Correction(entries, next))
                                    : place.Y;
        visit(place);
        place.Above = place.Y;
        place.FirstVisible = false;
    }
}

// Where a column's spans and lyrics start and end, with its line's top at
// `top`; staffBars by staff index, or nullptr to look the bars up.
void PlaceColumnAnchors(TBarColumn& column, int32_t top, const TLineStaffEntries* lineStaffEntries,
    TBar* const* staffBars)
{
    column.AnchorsTop = top;
    column.AnchorsStretch = ViewState.SystemStretch;
    const TSystemDef* sheet = column.Sheet;
    if (!sheet || (column.Spacing.SpanLists.empty() && column.Spacing.LyricLists.empty()))
        return;
    ForEachStaffPlace(*sheet, lineStaffEntries, top, [&](const TStaffPlace& p) {
        const TStaffEntry& staff = *sheet->Staves[p.Index];
        TBar* bar = staffBars ? staffBars[p.Index] : StaffBar(staff, column.Bar);
        PlaceStaffAnchors(column, p.Index, bar, p.Y, p.Above, p.Below, StaffSize(staff));
    });
}

// A multi-bar column shows, at its end, what stands at the end of the last
// bar it covers (a clef, key or time change for the bar after it).
void DrawLastCoveredBarEnd(TDrawContext c, TBarColumnList& list, const TStaffBarArgs& a, TBar* last, int32_t x)
{
    if (last == EmptyBar)
        return;
    TBeamPointList unbeamed;
    for (int k = 0; k < last->Elements.Count(); ++k) {
        TScoreElement* e = last->Elements[k];
        if (GetElementPosition(e) < EndOfBarPosition)
            continue;
        const int shift = GetStaffShift(e);
        TVoiceBarArgs args;
        args.X = x;
        args.Colour = NotationColour;
        args.ColumnIndex = a.ColumnIndex;
        args.ColumnX = list.At(a.ColumnIndex)->X;
        args.StaffIndex = a.StaffIndex;
        int index = k;
        DrawVoiceBar(c, &list, args, index, unbeamed, last, shift < 0 ? a.YAbove : (shift > 0 ? a.YBelow : a.Y));
        unbeamed.Clear();
        k = std::max(k, index);
    }
}

// Where a bellows line's neighbours stand: for each element of a sorted bar
// the positions of the nearest other element and the nearest bellows line
// before and after it (none: not in the bar), and the last and first of
// each in the bars around it (EndlessPosition past either end of the
// voice). Built once per bar, so that a bar of many lines costs no more
// than a pass over it.
constexpr double EndlessPosition = 1234.0;

struct TBellowsNeighbours {
    using TAt = std::optional<double>;
    struct TSide {
        std::vector<TAt> Element, Bellows;
        TAt NeighbourElement, NeighbourBellows;
    };
    TSide Before, After;
};

TBellowsNeighbours BellowsNeighbours(TBar* bar)
{
    const int n = bar->Elements.Count();
    const auto isBellows = [](TScoreElement* e) { return GetElementKind(e) == KindBellowsLine; };
    TBellowsNeighbours result;
    for (int direction : { -1, 1 }) {
        TBellowsNeighbours::TSide& side = direction < 0 ? result.Before : result.After;
        side.Element.assign(static_cast<size_t>(n), std::nullopt);
        side.Bellows.assign(static_cast<size_t>(n), std::nullopt);
        TBellowsNeighbours::TAt element, bellows;
        // Elements at one position see only those at other positions.
        for (int i = direction < 0 ? 0 : n - 1; i >= 0 && i < n;) {
            const double p = GetElementPosition(bar->Elements[i]);
            int j = i;
            for (; j >= 0 && j < n && GetElementPosition(bar->Elements[j]) == p; j -= direction)
                ;
            for (int k = i; k != j; k -= direction) {
                side.Element[static_cast<size_t>(k)] = element;
                side.Bellows[static_cast<size_t>(k)] = bellows;
            }
            for (int k = i; k != j; k -= direction)
                (isBellows(bar->Elements[k]) ? bellows : element) = p;
            i = j;
        }
        TBar* neighbour = GetBar(bar->VoiceIndex, bar->BarIndex + direction);
        side.NeighbourElement = EndlessPosition;
        if (neighbour == EmptyBar)
            continue;
        // A neighbouring bar need not be sorted yet: nearest by position.
        std::optional<double> found;
        for (const auto& owned : neighbour->Elements) {
            const double p = GetElementPosition(owned.get());
            TBellowsNeighbours::TAt& slot = isBellows(owned.get()) ? side.NeighbourBellows : found;
            if (!slot || (direction < 0 ? p > *slot : p < *slot))
                slot = p;
        }
        if (found)
            side.NeighbourElement = found;
    }
    return result;
}

// The line goes on from element index toward direction when the nearest
// element there and the nearest bellows line stand within 1 of each other.
bool BellowsLineGoesOn(const TBellowsNeighbours& around, int index, int direction)
{
    const TBellowsNeighbours::TSide& side = direction < 0 ? around.Before : around.After;
    const size_t i = static_cast<size_t>(index);
    const bool inBar = side.Element[i].has_value();
    const double element = inBar ? *side.Element[i] : side.NeighbourElement.value_or(EndlessPosition);
    const TBellowsNeighbours::TAt bellows = inBar ? side.Bellows[i] : side.NeighbourBellows;
    return bellows && std::fabs(element - *bellows) <= 1.0;
}

// What the columns beside a staff's bar read of it when they are drawn: its
// barlines (an end and a start barline may join into one glyph) and whether
// it has a volta (the one before it ends otherwise). Bellows lines look at
// the places in the bar beside theirs too, but a bar holding one has signs
// of unbounded width and is drawn again to the window's edge.
uint64_t BarEdgeDigest(const TBar& bar)
{
    return (uint64_t { bar.Header.StartBarline } << 16) | (uint64_t { bar.Header.EndBarline } << 8)
        | (bar.Header.VoltaHeight != 0 ? 1u : 0u);
}

// A bellows line from..to at y in the colour of its layer; byte 7 asks for
// ticks where the line starts and ends.
void DrawBellowsLine(TDrawContext c, TBar* bar, int index, int32_t from, int32_t to, int32_t y, int32_t size,
    std::optional<TBellowsNeighbours>& around)
{
    TScoreElement* e = bar->Elements[index];
    const TColour colour = WorkShowsLayerColours() && !ViewState.RenderingOutput ? LayerColour(GetElementLayer(e))
                                                                                 : NotationColour;
    const int style = GetElementByte(e, 6) * 256;
    DrawLineSymbol(c, from, y, to, y, 100, HeadShift, StaffStep, style, 0, 0, colour);
    if (GetElementByte(e, 7) == 0)
        return;
    if (!around)
        around = BellowsNeighbours(bar);
    const auto tick = [&](int32_t x) {
        DrawLineSymbol(c, x, SafeCoord(y - int64_t { GetElementByte(e, 6) } * size / 5), SafeCoord(int64_t { x } + size / 2),
            SafeCoord(int64_t { y } + size), 100, HeadShift, StaffStep, style, 0, 0, colour);
    };
    if (!BellowsLineGoesOn(*around, index, -1))
        tick(from);
    if (!BellowsLineGoesOn(*around, index, 1))
        tick(to);
}

namespace {

// Whether a dotted note's dot moves apart for a mirrored head at its place
// (DotCollidesWithMirroredNote), with the dotted mirrored notes of the bar
// counted by position once, as its first dotted note asks: a bar of many
// dotted notes does not walk itself for each of them.
class TMirroredDots {
public:
    bool Collides(TBar* bar, int index)
    {
        TScoreElement* e = bar->Elements[index];
        if (!IsNoteKind(GetElementKind(e)) || GetDots(e) % 4 == 0)
            return false;
        if (!m_counted) {
            m_counted = true;
            for (const auto& other : bar->Elements) {
                TScoreElement* o = other.get();
                if (Counts(o))
                    ++m_atPosition[GetElementPosition(o)];
            }
        }
        const auto found = m_atPosition.find(GetElementPosition(e));
        return found != m_atPosition.end() && found->second > (Counts(e) ? 1 : 0);
    }

private:
    static bool Counts(TScoreElement* o)
    {
        return IsNoteKind(GetElementKind(o)) && GetDots(o) % 4 > 0 && IsHeadMirrored(o);
    }
    bool m_counted = false;
    std::map<double, int> m_atPosition;
};

} // namespace

void DrawStaffBar(TScoreViewContext&, TDrawContext c, const TSystemDef& sheet, const TStaffEntry& staff, TBar* bar,
    const TStaffBarArgs& a)
{
    TBarColumnList& list = *a.List;
    TBarColumn& column = *list.At(a.ColumnIndex);
    const int32_t size = StaffSize(staff);
    if (bar == EmptyBar)
        return;

    // Sorting keeps the cursor on its element; a sorted bar is left alone.
    TScoreElement* cursorElement = nullptr;
    if (IsCursorBar(bar) && bar->Elements.Count() > 0) {
        Cursor.Elak = std::clamp(Cursor.Elak, -1, bar->Elements.Count() - 1);
        if (Cursor.Elak >= 0)
            cursorElement = bar->Elements[Cursor.Elak];
    }
    bool sorted = true;
    for (int i = 1; i < bar->Elements.Count() && sorted; ++i)
        sorted = CompareElements(bar->Elements[i - 1], bar->Elements[i]) <= 0;
    if (!sorted) {
        bar->Elements.Sort([](TScoreElement* x, TScoreElement* y) { return CompareElements(x, y) < 0; });
        if (cursorElement)
            Cursor.Elak = bar->Elements.IndexOf(cursorElement);
        // The order drawn changes nothing a re-layout must repaint.
        if (static_cast<size_t>(a.StaffIndex) < column.Digests.size())
            column.Digests[static_cast<size_t>(a.StaffIndex)] = BarDigest(*bar);
    }

    if (Cursor.CurrentLayout < 0 && (bar->Header.SectionFlags & 1)) {
        const TPenGuard pen(c, 1, Magenta, Qt::DotLine);
        for (const int32_t dx : { -15, 15 })
            ContextDottedLine(c, column.X + dx, SafeCoord(int64_t { a.Y } - 12 * int64_t { size }), column.X + dx,
                SafeCoord(int64_t { a.Y } + 4 * int64_t { size }));
    }

    const int32_t right = SafeCoord(int64_t { column.X } + ColumnWidth(column));
    DrawStaffLines(c, column.X, a.Y, bar->Header.StaffLines, right);
    const int32_t barlineX = EndBarlineX(column);

    const int covered = std::abs(column.BarsCovered);
    const int endCode = EndBarlineOf(column, staff);
    const int startCode = bar->Header.StartBarline;
    const TBarColumn* prev = list.At(a.ColumnIndex - 1);
    const TBarColumn* next = list.At(a.ColumnIndex + 1);
    const int combined = !a.IsLast && next ? CombinedGlyph(sheet, endCode, StartBarlineOf(next, staff)) : 0;
    const bool startLeftOut = prev && CombinedGlyph(sheet, EndBarlineOf(*prev, staff), startCode) != 0;

    std::array<TBeamPointList, BeamSlots> beams;
    TBeamPointList unbeamed;
    TMirroredDots mirroredDots;
    PlaceStaffAnchors(column, a.StaffIndex, bar, a.Y, a.YAbove, a.YBelow, size);
    const int layout = Cursor.CurrentLayout;
    const double stretch = ViewState.SystemStretch;
    const TSpacingResult& sp = column.Spacing;

    const double centred = CentredEventShift(sp, &staff, bar);
    std::optional<TBellowsNeighbours> bellowsNeighbours;

    double x = column.X;
    int32_t endColumnX = column.X;
    int k = 0;
    for (int j = 0; j <= sp.EventCount; ++j) {
        const TSpacingSlot slot = sp.Column(j);
        x += slot.Before * FixedSpaceUnit;
        const int32_t ex = RoundTo32(j == 1 ? x + centred : x);
        endColumnX = RoundTo32(x);
        const double time = sp.EventTime(j);
        if (covered > 1 && j == sp.EventCount) {
            const int32_t l = startCode == 1 || startCode == 3 ? 2 * HeadShift : 0;
            const int32_t r = (endCode >= 2 && endCode <= 5) || endCode == 7 ? 2 * HeadShift : 0;
            DrawMultiBarRest(c, column.X + l, StaffStep, HeadShift, StaffStep, column.BarsCovered, a.Y, right - r);
        }
        if (j == 0 && startCode != 0 && !startLeftOut)
            DrawStaffBarline(c, sheet, staff, bar, -startCode, ex, a, false);
        while (k < bar->Elements.Count() && GetElementPosition(bar->Elements[k]) <= time + SpacingTimeTolerance) {
            TScoreElement* e = bar->Elements[k];
            const int kind = GetElementKind(e);
            if (covered > 1 && kind != KindJumpSign && kind != KindWord && kind != KindTempo) {
                ++k;
                continue;
            }
            const int shift = GetStaffShift(e);
            const int32_t shiftedY = shift < 0 ? a.YAbove : (shift > 0 ? a.YBelow : a.Y);
            const int32_t offset2 = 2 * GetHorizontalOffset(e, layout);
            const auto anchorY = [&](int32_t staffY) { return AnchorY(bar, e, staffY, size); };
            if (kind == KindHatching) {
                TBackgroundRect r;
                r.X = SafeCoord(int64_t { ex } + offset2);
                r.Y = anchorY(shiftedY);
                r.Width = GetElementByte(e, 6);
                r.Height = GetElementByte(e, 7);
                r.Flag = (GetElementByte(e, 5) & 0x10) ? 0 : 1;
                r.Colour = MakeRGB(GetElementByte(e, 8), GetElementByte(e, 9), GetElementByte(e, 10));
                AddBackgroundRect(r);
            }
            if (kind == KindBellowsLine && covered <= 1)
                DrawBellowsLine(c, bar, k, GetElementPosition(e) <= 1.0 ? column.X : RoundTo32(x - slot.Before * FixedSpaceUnit),
                    GetEventX(ex, bar, sp, j, GetElementLayer(e)), anchorY(a.Y), size, bellowsNeighbours);
            TBeamPointList* slotList = &unbeamed;
            const int layer = GetElementLayer(e);
            if (GetCueSize(e))
                slotList = &beams[CueSlot];
            else if (layer >= 0 && layer < CueSlot)
                slotList = &beams[static_cast<size_t>(layer)];
            const int state = GetBeamState(e);
            if (IsNoteKind(kind) && state > 1 && state != 4 && state != 6 && state != 14 && state != 19)
                slotList->Add({ SafeCoord(int64_t { ex } + offset2), shiftedY, k });
            if (slotList == &unbeamed)
                unbeamed.Clear();
            TVoiceBarArgs args;
            args.X = j == 1 && IsBarRestInLayout(bar, k) ? BarRestX(column) : ex;
            if (j == sp.EventCount && covered <= 1)
                args.X = BarEndSignX(c, e, ex, barlineX);
            else if (kind == KindClefChange && j >= 1)
                args.X = MidBarClefX(e, RoundTo32(x - slot.Before * FixedSpaceUnit));
            args.Colour = NotationColour;
            args.ColumnIndex = a.ColumnIndex;
            args.ColumnX = column.X;
            args.StaffIndex = a.StaffIndex;
            args.DotsApart = mirroredDots.Collides(bar, k);
            int index = k;
            DrawVoiceBar(c, &list, args, index, *slotList, bar, shiftedY);
            if (slotList == &unbeamed)
                unbeamed.Clear();
            k = std::max(k + 1, index + 1);
        }
        if (covered > 1 && j == sp.EventCount)
            DrawLastCoveredBarEnd(c, list, a, StaffBar(staff, SafeCoord(int64_t { column.Bar } + covered - 1)), ex);
        x += slot.Width * stretch + slot.After * FixedSpaceUnit;
    }

    const int endGlyph = combined ? combined : endCode;
    DrawStaffBarline(c, sheet, staff, bar, endGlyph == 0 && !combined ? 0 : endGlyph, barlineX, a,
        a.IsLast && a.ThroughBarline);

    if (bar->Header.VoltaHeight != 0 && StaffBarlineJoin(staff) != 2 && !StaffVoltasLeftOut(staff)) {
        const auto glyphWidth = [&](int code) {
            return ContextTextWidth(c, GlyphText(static_cast<uint8_t>(std::clamp(code, 0, 255))));
        };
        const int repeatGlyph = sheet.RepeatBarlineForm + 146;
        int32_t left = column.X;
        if (startLeftOut && sheet.BarLineForm == 0 && (startCode == 1 || startCode == 3))
            left += glyphWidth(startCode == 1 ? repeatGlyph : 87) / 4;
        const bool nextHasVolta = next && !a.IsLast && StaffBar(staff, next->Bar)->Header.VoltaHeight != 0;
        int32_t vr = endColumnX;
        if (a.ColumnIndex == 0 || !(endCode == 2 || endCode == 3 || endCode == 4 || endCode == 7)) {
            if (nextHasVolta && !(bar->Header.Volta & 4))
                vr = right;
        } else if (combined) {
            vr -= glyphWidth(endCode == 3 ? repeatGlyph : 87) / 4;
        } else if (nextHasVolta) {
            vr -= glyphWidth(211) / 2;
        }
        DrawVoltaBracket(c, bar, left, StaffStep, std::max<int>(1, bar->Header.TextFont), bar->Header.VoltaText,
            static_cast<int>(bar->Header.Volta & 0xFF), bar->Header.VoltaHookHeight, bar->Header.VoltaHeight,
            SafeCoord(int64_t { a.Y } - 8 * int64_t { size }), vr);
    }
}

std::string OutlineMarkText(int style, int n)
{
    if (style <= 3) {
        if (n <= 26)
            return std::string(1, static_cast<char>('A' + n - 1));
        return { static_cast<char>((n - 1) / 26 + 64), static_cast<char>((n - 1) % 26 + 65) };
    }
    if (style <= 6)
        return std::to_string(n);
    return IntToRoman(n);
}

void DrawSheetBarNumber(TDrawContext c, const TSystemDef& sheet, int32_t x, int32_t y, int number, int32_t size)
{
    TFontRec chosen, saved;
    SelectTextFont(c, 2, 100, size, 0, chosen, saved);
    DrawBarNumber(c, SafeCoord(int64_t { sheet.BarNumberValue1 } * 8 + x),
        SafeCoord(int64_t { y } - int64_t { sheet.BarNumberValue2 } * 8), std::to_string(number), sheet.BarNumberFrame,
        BarNumberAlignment(sheet));
    RestoreFont(c, saved);
}

bool NumberShown(const TSystemDef& sheet, const TBarColumn& column, int number)
{
    if (number == 0)
        return false;
    if (column.SectionStart && !BarNumbersAtSectionStarts(sheet))
        return false;
    switch (BarNumberMode(sheet)) {
    case 2:
        return true;
    case 3:
        return number % 5 == 0;
    case 4:
        return number % 10 == 0;
    case 5:
        return number % 20 == 0;
    case 6:
        return number % 3 == 0;
    default:
        return false;
    }
}

} // namespace

bool IsStaffHidden(const TLineStaffEntries* lineStaffEntries, int staffIndex)
{
    const TLineStaffEntry* e = LineEntry(lineStaffEntries, staffIndex);
    return e && (e->HiddenByUser || e->HiddenEmpty);
}

int32_t StaffYInLine(const TSystemDef& sheet, const TLineStaffEntries* lineStaffEntries, int staffIndex, int64_t top)
{
    int64_t y = top;
    for (int i = 0; i <= staffIndex && i < sheet.Staves.Count(); ++i)
        if (!IsStaffHidden(lineStaffEntries, i))
            y += Tenths(sheet.Staves[i]->Distance) + Correction(lineStaffEntries, i);
    return SafeCoord(y);
}

std::string_view TranspositionKeyName(int key)
{
    static constexpr std::string_view names[] = { "Ces", "Ges", "Des", "As", "Es", "B", "F", "C", "G", "D", "A",
        "E", "H", "Fis", "Cis" };
    return key >= -7 && key <= 7 ? names[key + 7] : std::string_view();
}

int32_t LayoutBarColumn(TScoreViewContext& view, int32_t bar, TBarColumn& column,
    const TLineStaffEntries* lineStaffEntries, TSystemDef* sheet)
{
    // One table serves every column laid out on this thread, rows and all.
    thread_local TSpacingTable kept;
    thread_local bool keptInUse = false;
    std::unique_ptr<TSpacingTable> own = keptInUse ? CreateSpacingTable() : nullptr;
    TSpacingTable* table = own ? own.get() : &kept;
    const bool usesKept = !own;
    keptInUse = true;
    struct TRelease {
        bool Kept;
        ~TRelease()
        {
            if (Kept)
                keptInUse = false;
        }
    } release { usesKept };
    ClearSpacingTable(*table);
    column.Reach.clear();
    column.KeyWidth = 0;
    column.MaxStaffSize = 0;
    column.SectionStart = 0;
    column.HasTimeSignature = 0;
    column.HasClef = 0;
    column.ChangeRoom = 0;
    column.Digests.clear();
    column.EdgeDigests.clear();
    // A concept line that repaints bands (the window's) tells from the
    // digests which staves an edit changed; a line drawn once needs none.
    const bool digests = Cursor.CurrentLayout < 0 && !lineStaffEntries && view.InvalidateBand;
    int64_t height = 0;
    if (sheet && sheet->Staves.Count() > 0)
        height += 8 * int64_t { StaffSize(*sheet->Staves[0]) } + Tenths(sheet->DistanceAbove);
    const int staves = sheet ? sheet->Staves.Count() : 0;
    // Every staff's bar and elements are asked for before any is read: a
    // bar laid out again after a paint is rarely in the cache, and lookups
    // that do not wait on each other overlap where the layout of one staff
    // after the other would wait for each in turn.
    std::vector<TBar*> staffBars(static_cast<size_t>(staves));
    for (int i = 0; i < staves; ++i)
        staffBars[static_cast<size_t>(i)] = StaffBar(*sheet->Staves[i], bar);
    for (TBar* b : staffBars)
        for (const auto& e : b->Elements)
            __builtin_prefetch(e->Packed.data());
    for (int i = 0; i < staves; ++i) {
        const TStaffEntry& staff = *sheet->Staves[i];
        TBar* b = staffBars[static_cast<size_t>(i)];
        const int64_t size = StaffSize(staff);
        const int key = b == EmptyBar ? StaffClefAndKey(staff, bar).Key : b->Header.Key;
        column.KeyWidth = SafeCoord(std::max<int64_t>(column.KeyWidth, std::abs(key - 8) * size * 9 / 5 + size * 2));
        if ((b->Header.Clef & 0x3F) != NoClef && b != EmptyBar)
            column.HasClef = 1;
        if (!(b->Header.MetreDisplay & 0x80) && b->Header.Numerator + b->Header.Denominator > 0)
            column.HasTimeSignature = 1;
        column.MaxStaffSize = SafeCoord(std::max<int64_t>(column.MaxStaffSize, size));
        if (b != EmptyBar && (b->BarIndex == 0 || (b->Header.SectionFlags & 1)))
            column.SectionStart = 1;
        AddBarToSpacing(*table, b, *sheet, i);
        if (!IsStaffHidden(lineStaffEntries, i))
            column.ChangeRoom = std::max(column.ChangeRoom, BarEndChangeExtent(b, static_cast<int32_t>(size)));
        column.Reach.push_back(StaffBarReach(b));
        if (Cursor.CurrentLayout >= 0 && column.Reach.back().Wide)
            TakeTextsOnPaper(*b, static_cast<int32_t>(size), column.Reach.back());
        if (digests) {
            column.Digests.push_back(b == EmptyBar ? 0 : BarDigest(*b));
            column.EdgeDigests.push_back(b == EmptyBar ? 0 : BarEdgeDigest(*b));
        }
        height += Tenths(staff.Distance);
    }
    if (sheet)
        ComputeSpacing(*table, *sheet, std::min(std::abs(column.BarsCovered), 65535));
    FreeSpacingLists(column.Spacing);
    column.Spacing = TakeSpacingResult(*table);
    column.Bar = bar;
    column.Sheet = sheet;
    // A window that repaints only what an edit changed needs to know how
    // far the signs without room of its own reach.
    std::vector<double> places;
    for (int i = 0; i < staves; ++i)
        if (staffBars[static_cast<size_t>(i)] != EmptyBar)
            TakeFirstAccidentals(*staffBars[static_cast<size_t>(i)], column, StaffSize(*sheet->Staves[i]), places,
                column.Reach[static_cast<size_t>(i)]);
    for (int i = 0; digests && i < staves; ++i) {
        if (!column.Reach[static_cast<size_t>(i)].Wide || staffBars[static_cast<size_t>(i)] == EmptyBar)
            continue;
        if (places.empty())
            places = SpacingEventPositions(column.Spacing, 0, ViewState.SystemStretch);
        view.SignExtents.Bound(*staffBars[static_cast<size_t>(i)], StaffSize(*sheet->Staves[i]), column, places,
            view.ZoomNum, view.ZoomDen, column.Reach[static_cast<size_t>(i)]);
    }
    PlaceColumnAnchors(column, 0, lineStaffEntries, staffBars.data());
    if (bar == Cursor.Taak) {
        ViewState.CursorSpacingTable = &column.Spacing;
        ViewState.CursorSystemDef = sheet;
        ViewState.CursorLineStaffEntries = lineStaffEntries;
    }
    return SafeCoord(height);
}

int32_t BuildBarColumns(TScoreViewContext& view, int32_t x0, int32_t firstBar, int64_t widthLimit, int32_t count,
    const std::vector<TBarEntry>* barEntries, TSystemDef* sheet, TBarColumnList& list,
    const TLineStaffEntries* lineStaffEntries)
{
    FreeBarColumns(view, list);
    const bool page = barEntries != nullptr;
    if (page && barEntries->empty())
        return 0;
    const auto covered = [&](size_t entry) {
        if (!page)
            return 0;
        const int32_t n = (*barEntries)[entry].BarsCovered;
        return sheet && n > sheet->MultiBarRests ? -n : n;
    };
    auto first = std::make_unique<TBarColumn>();
    first->BarsCovered = covered(0);
    const int32_t bar0 = page ? (*barEntries)[0].Bar : firstBar;
    int32_t height = LayoutBarColumn(view, bar0, *first, lineStaffEntries, sheet);
    if (x0 == 0 || page)
        x0 = SafeCoord(int64_t { x0 } + GetBarContentOffset(first.get(), sheet));
    first->X = x0;
    first->Sheet = sheet;
    if (!page) {
        view.FirstColumnX = x0;
        view.FirstBar = firstBar;
    }
    view.LineStartX = x0;
    int64_t right = int64_t { x0 } + ColumnWidth(*first);
    list.Items.push_back(std::move(first));
    view.ColumnCount = 1;
    int32_t bar = bar0;
    size_t entry = 0;
    while (right < widthLimit && (page ? static_cast<int64_t>(entry) < count && entry + 1 < barEntries->size() : bar < count)) {
        auto column = std::make_unique<TBarColumn>();
        if (page) {
            ++entry;
            bar = (*barEntries)[entry].Bar;
            column->BarsCovered = covered(entry);
        } else {
            ++bar;
        }
        height = LayoutBarColumn(view, bar, *column, lineStaffEntries, sheet);
        column->X = SafeCoord(right);
        column->LastEntry = page && static_cast<int64_t>(entry) == count ? 1 : 0;
        right += ColumnWidth(*column);
        list.Items.push_back(std::move(column));
        ++view.ColumnCount;
    }
    return height;
}

void FreeBarColumns(TScoreViewContext& view, TBarColumnList& list)
{
    for (auto& column : list.Items)
        if (ViewState.CursorSpacingTable == &column->Spacing)
            ViewState.CursorSpacingTable = nullptr;
    list.Items.clear();
    if (&list == &view.BarColumns)
        view.ColumnCount = 0;
}

void FreeSystemColumns(TScoreViewContext& view, TPageSystemList& list)
{
    if (&list == &view.PageSystems && view.BorrowedSystem >= 0) {
        FreeBarColumns(view, view.BarColumns);
        view.BorrowedSystem = -1;
    }
    for (auto& system : list)
        FreeBarColumns(view, system->Columns);
    list.clear();
}

int32_t GetConnectedStaffSize(const TSystemDef& sheet, int index, const TLineStaffEntries* lineStaffEntries)
{
    const TStaffEntry* own = sheet.Staves.Get(index);
    if (!own)
        return 0;
    int32_t size = StaffSize(*own);
    const auto take = [&](int i) {
        if (!IsStaffHidden(lineStaffEntries, i))
            size = std::max(size, StaffSize(*sheet.Staves[i]));
    };
    if (StaffBarlineJoin(*own) > 0) {
        for (int i = index - 1; i >= 0; --i) {
            take(i);
            if (StaffBarlineJoin(*sheet.Staves[i]) <= 0)
                break;
        }
    }
    for (int i = index + 1; i < sheet.Staves.Count() && StaffBarlineJoin(*sheet.Staves[i]) > 0; ++i)
        take(i);
    return size;
}

int FindTrailingSymbolIndex(TBar* bar)
{
    int last = -1;
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        if (!IsNoteKind(GetElementKind(e)))
            continue;
        if (GetElementPosition(e) > 1.0)
            return -1;
        last = i;
    }
    return last;
}

void DrawStaffName(TDrawContext c, int32_t x, int alignment, bool isLongName, int transposition,
    bool showTransposition, std::string_view text, int32_t staffSize, int32_t textHeight, int32_t y)
{
    std::string first(text.substr(0, text.find('\r')));
    std::string second;
    if (const size_t cr = text.rfind('\r'); cr != std::string_view::npos && cr + 2 <= text.size())
        second = std::string(text.substr(cr + 2));
    first = first.substr(0, 50);
    second = second.substr(0, 50);
    if (showTransposition && !TranspositionKeyName(transposition).empty()) {
        if (isLongName)
            second = "in " + std::string(TranspositionKeyName(transposition));
        else
            first += " (" + std::string(TranspositionKeyName(transposition)) + ")";
    }
    c.Align = alignment == 1 ? 1 : (alignment == 2 ? 2 : 0);
    const int64_t s = int64_t { staffSize } * 4;
    const int64_t h = textHeight;
    if (!second.empty()) {
        DrawTextAligned(c, x, SafeCoord(y - s - h), first);
        DrawTextAligned(c, x, SafeCoord(y - s + 5 * h), second);
    } else {
        DrawTextAligned(c, x, SafeCoord(y - s + 2 * h), first);
    }
}

namespace {

// A bracket or brace of a line start over the staves First..Last it draws.
struct TJoinGroup {
    int Kind = 0;
    int First = 0;
    int Last = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Size = 0;
    bool Nested = false; // a brace whose staves a bracket also joins
};

// The brackets, then the braces of a line start whose staves stand at ys
// (their bottom lines), the line's first bar being bar. A group whose first
// or last staff the line hides spans its shown staves: it opens at the
// first shown one and closes at the last shown one. A brace whose staves a
// bracket also joins stands left of it, as a part inside a bracketed group
// does in print.
std::vector<TJoinGroup> JoinGroups(const TSystemDef& sheet, const TLineStaffEntries* lineStaffEntries,
    const std::vector<int32_t>& ys, int bar)
{
    struct TOpen {
        bool Open = false; // a start was met, shown or hidden
        bool Seen = false; // a shown staff of the group was met
        TJoinGroup Group;
    };
    const int staves = sheet.Staves.Count();
    std::vector<TJoinGroup> groups;
    std::vector<char> bracketed(static_cast<size_t>(staves), SystemBracketByte(sheet) > 2 ? 1 : 0);
    for (const int kind : { int(JoinSquareBracket), int(JoinBrace) }) {
        TOpen open;
        const auto add = [&](TJoinGroup g) {
            g.Kind = kind;
            for (int k = g.First; k <= g.Last; ++k)
                g.Nested = g.Nested || (kind == JoinBrace && bracketed[static_cast<size_t>(k)]);
            if (kind == JoinSquareBracket)
                std::fill(bracketed.begin() + g.First, bracketed.begin() + g.Last + 1, 1);
            groups.push_back(g);
        };
        for (int i = 0; i < staves; ++i) {
            const TStaffEntry& staff = *sheet.Staves[i];
            const bool hidden = IsStaffHidden(lineStaffEntries, i);
            const int32_t sy = ys[static_cast<size_t>(i)];
            const int32_t size = StaffSize(staff);
            const int32_t staffTop = SafeCoord(int64_t { sy } - 8 * int64_t { size });
            const int style = StaffHeaderBar(staff, bar)->Header.StaffLines;
            const int32_t bottom = SafeCoord(int64_t { sy }
                + (style == 8 ? 12 * int64_t { size } : (style == 9 ? 16 * int64_t { size } : 0)));
            const int code = kind == JoinSquareBracket ? StaffBracketCode(staff) : StaffBraceCode(staff);
            if (code == 1)
                open = TOpen { true, false, TJoinGroup { 0, i, i, 0, 0, 0, false } };
            if (!hidden && open.Open) {
                if (!open.Seen) {
                    open.Group.Top = staffTop;
                    open.Group.First = i;
                }
                open.Seen = true;
                open.Group.Last = i;
                open.Group.Bottom = bottom;
                open.Group.Size = size;
            }
            if (code == 2 && open.Open) {
                if (open.Seen)
                    add(open.Group);
                open.Open = false;
            } else if (code == 3 && !hidden) {
                add(TJoinGroup { 0, i, i, staffTop, bottom, size, false });
            }
        }
    }
    return groups;
}

// How much further left than the sheet's indent the name of each staff
// ends, the brackets of the line start drawn bracketOffset left of it, the
// braces inside them braceOffset, and a bracket over the whole system at
// the first staff's size: the ink of a join beside the staff reaching
// further left than a bracket's keeps from the name the room a bracket
// keeps. The brackets' glyphs stand as a black head as wide as
// glyphWidthBlack gives it places them.
std::vector<int32_t> NameShifts(const TSystemDef& sheet, const std::vector<TJoinGroup>& groups,
    int64_t bracketOffset, int64_t braceOffset, int32_t firstSize, int32_t glyphWidthBlack)
{
    const int staves = sheet.Staves.Count();
    const int64_t whole
        = SystemBracketByte(sheet) > 2 ? bracketOffset + SystemBracketReach(JoinSquareBracket, firstSize, glyphWidthBlack) : 0;
    std::vector<int64_t> reach(static_cast<size_t>(staves), whole);
    for (const TJoinGroup& g : groups)
        for (int k = g.First; k <= g.Last; ++k)
            reach[static_cast<size_t>(k)] = std::max(reach[static_cast<size_t>(k)],
                (g.Nested ? braceOffset : bracketOffset) + SystemBracketReach(g.Kind, g.Size, glyphWidthBlack));
    std::vector<int32_t> shifts(static_cast<size_t>(staves), 0);
    for (int i = 0; i < staves; ++i)
        shifts[static_cast<size_t>(i)] = SafeCoord(std::max<int64_t>(0,
            reach[static_cast<size_t>(i)]
                - SystemBracketReach(JoinSquareBracket, StaffSize(*sheet.Staves[i]), glyphWidthBlack)));
    return shifts;
}

} // namespace

std::vector<int32_t> StaffNameShifts(const TSystemDef& sheet)
{
    const int staves = sheet.Staves.Count();
    if (staves == 0)
        return {};
    // As a line start draws them, at the head shift of the first staff's
    // size. The head's width is measured here rather than read from the
    // last drawing pass: a layout made in the window, where a paint has
    // measured it, and one made before anything was drawn must be alike.
    const int32_t glyphWidthBlack = MeasureGlyphWidthBlack();
    const int32_t firstSize = StaffSize(*sheet.Staves[0]);
    const int64_t headShift = HeadShiftAt(SafeCoord(8 * int64_t { std::max(1, firstSize) }), glyphWidthBlack);
    const int64_t bracketOffset = SystemBracketByte(sheet) > 2 ? headShift / 2 : 0;
    return NameShifts(sheet,
        JoinGroups(sheet, nullptr, std::vector<int32_t>(static_cast<size_t>(staves), 0), 0), bracketOffset,
        bracketOffset + 5 * headShift / 6, firstSize, glyphWidthBlack);
}

void DrawSystemStart(TScoreViewContext& view, TDrawContext c, int32_t x, const TLineStaffEntries* lineStaffEntries,
    const TModelClip& clip, const TBarColumn& firstColumn, int32_t top)
{
    const TSystemDef* sheet = firstColumn.Sheet;
    if (!sheet)
        return;
    const TFontGuard fontGuard(c);
    c.Canvas->SetFontColour(NotationColour);
    const TBrushGuard brush(c, NotationColour, Qt::SolidPattern);
    const TPenGuard pen(c, std::max(1, StaffStep / 5), NotationColour, Qt::SolidLine);
    const int32_t startWidth = GetBarContentOffset(&firstColumn, sheet);
    const int staves = sheet->Staves.Count();

    std::vector<int32_t> ys(static_cast<size_t>(staves), 0);
    int64_t y = top;
    int firstVisible = -1;
    int lastVisible = -1;
    for (int i = 0; i < staves; ++i) {
        if (IsStaffHidden(lineStaffEntries, i))
            continue;
        y += Tenths(sheet->Staves[i]->Distance) + Correction(lineStaffEntries, i);
        ys[static_cast<size_t>(i)] = SafeCoord(y);
        if (firstVisible < 0)
            firstVisible = i;
        lastVisible = i;
    }
    if (firstVisible < 0)
        return;
    const TStaffEntry& firstStaff = *sheet->Staves[firstVisible];
    const int32_t firstTop = SafeCoord(int64_t { ys[static_cast<size_t>(firstVisible)] } - 8 * int64_t { StaffSize(firstStaff) });
    int32_t bracketX = x;
    TBar* firstBar = StaffBar(firstStaff, firstColumn.Bar);
    if (ViewState.RenderingOutput && ViewState.CurrentPrintRequest && ViewState.CurrentPrintRequest->RunningCount)
        DrawSectionLabel(c, x - 3 * HeadShift, firstTop, firstColumn.Bar);
    if (BarNumberMode(*sheet) == 1 && firstBar->Header.BarNumber != 0
        && (!firstColumn.SectionStart || BarNumbersAtSectionStarts(*sheet))) {
        // The number stands over the clef and the bracket's hook, never on
        // them: an offset that would put it lower puts its line five steps
        // above the top line, a step and a half over a treble clef's top.
        const int64_t clear = int64_t { firstTop }
            - BarNumberOverClefSteps * int64_t { StaffSize(firstStaff) }
            + int64_t { sheet->BarNumberValue2 } * 8;
        DrawSheetBarNumber(c, *sheet, x, SafeCoord(std::min<int64_t>(ys[static_cast<size_t>(firstVisible)], clear)),
            firstBar->Header.BarNumber, StaffSize(firstStaff));
    }
    if (SystemBracketByte(*sheet) > 2)
        bracketX -= HeadShift / 2;

    // Brackets, braces and the joining start line.
    const int32_t braceX = SafeCoord(int64_t { bracketX } - 5 * int64_t { HeadShift } / 6);
    const std::vector<TJoinGroup> groups = JoinGroups(*sheet, lineStaffEntries, ys, firstColumn.Bar);
    for (const TJoinGroup& g : groups)
        DrawSystemBracket(c, &firstColumn, 0, g.Kind, g.Size, g.Bottom, g.Top, g.Nested ? braceX : bracketX);
    const std::vector<int32_t> nameShifts
        = NameShifts(*sheet, groups, int64_t { x } - bracketX, int64_t { x } - braceX, StaffSize(firstStaff),
            GlyphWidthBlack);
    for (int i = 0; i < staves; ++i)
        if (!IsStaffHidden(lineStaffEntries, i) && StaffStartLineCode(*sheet->Staves[i]) == 1 && i != firstVisible)
            DrawSystemBracket(c, &firstColumn, 0, JoinStartLine, StaffSize(*sheet->Staves[i]),
                ys[static_cast<size_t>(i)], firstTop, x);

    // Names, clefs and signatures of staves off the clip are left out.
    const auto meetsClip = [&](int i) {
        const int64_t y = ys[static_cast<size_t>(i)];
        const int64_t size = std::max(1, StaffSize(*sheet->Staves[i]));
        return SpansMeet(y - 24 * size, y + 16 * size, clip);
    };

    // Staff names.
    if (sheet->InstrumentLabels) {
        for (int i = 0; i < staves; ++i) {
            if (IsStaffHidden(lineStaffEntries, i) || !meetsClip(i))
                continue;
            const TStaffEntry& staff = *sheet->Staves[i];
            TVoice* voice = StaffVoice(staff);
            if (!voice)
                continue;
            const bool longName = firstColumn.SectionStart && StaffLongName(staff);
            if (!longName && !StaffShortName(staff))
                continue;
            const std::string& name = longName ? voice->Header.InstrumentName : voice->Header.ShortName;
            TFontRec chosen, saved;
            SelectTextFont(c, FindFontEntryById(WorkHeader(), longName ? sheet->Margin2 : sheet->Margin1), 100,
                StaffSize(staff), 0, chosen, saved);
            const int32_t h = ContextTextHeight(c, "X");
            const int64_t indent = int64_t { longName ? sheet->SettingLong2 : sheet->SettingLong1 } * 8
                + nameShifts[static_cast<size_t>(i)];
            const int align = longName ? sheet->SettingByte1 >> 4 : sheet->SettingByte1 & 0x0F;
            // A name's baseline stands two of its heights under the staff's
            // middle line; a one-line staff's name stands level with its
            // line, the middle of its letters on it, a third of its height
            // over its baseline.
            const int64_t lift
                = IsOneLineStaff(StaffHeaderBar(staff, firstColumn.Bar)) ? 5 * int64_t { h } / 3 : 0;
            DrawStaffName(c, SafeCoord(int64_t { x } - indent), align, longName,
                StaffBar(staff, firstColumn.Bar)->Header.TranspositionKey, StaffShowsTransposition(staff),
                name, StaffSize(staff), h, SafeCoord(ys[static_cast<size_t>(i)] - lift));
            RestoreFont(c, saved);
        }
    }

    // Staff lines, clef, key and time signature under the line start.
    int32_t runningX = x;
    for (int i = 0; i < staves; ++i) {
        if (IsStaffHidden(lineStaffEntries, i) || !meetsClip(i))
            continue;
        const TStaffEntry& staff = *sheet->Staves[i];
        const int32_t size = StaffSize(staff);
        if (size <= 0)
            continue;
        const TStaffStepGuard step(StaffStep);
        std::optional<TMusicSizeGuard> music;
        if (MusicFont.Size != -(size * 8))
            music.emplace(c, size * 8);
        StaffStep = size;
        const int32_t sy = ys[static_cast<size_t>(i)];
        TBar* bar = StaffHeaderBar(staff, firstColumn.Bar);
        const TStaffClefAndKey shown = StaffClefAndKey(staff, firstColumn.Bar);
        DrawStaffLines(c, x, sy, bar->Header.StaffLines, SafeCoord(int64_t { x } + startWidth));
        int64_t rx = int64_t { x } + firstColumn.MaxStaffSize;
        const bool clefShown = sheet->ClefAtLineStart != 2 && firstColumn.HasClef
            && (sheet->ClefAtLineStart == 1 || firstColumn.SectionStart);
        if (clefShown) {
            if ((shown.Clef & 0x3F) != NoClef)
                DrawClef(c, shown.Clef, SafeCoord(rx), sy);
            rx = int64_t { x } + 8 * int64_t { firstColumn.MaxStaffSize };
        }
        if (firstColumn.SectionStart || sheet->KeyAtLineStart != 0) {
            DrawKeySignature(c, SafeCoord(rx), sy, 8, std::clamp<int>(shown.Key, 1, 15), shown.Clef & 0x1F,
                false, StaffStep, KeySignatureUnit());
            rx += firstColumn.KeyWidth;
        }
        if (firstColumn.HasTimeSignature && !(bar->Header.MetreDisplay & 0x80)
            && bar->Header.Numerator + bar->Header.Denominator > 0) {
            TVoice* voice = StaffVoice(staff);
            DrawTimeSignature(c, SafeCoord(rx), sy, bar->Header.MetreDisplay & 0x7F, bar->Header.Numerator,
                bar->Header.Denominator, bar->Header.DenominatorDisplay, StaffStep, HeadShift,
                voice && voice->Header.NotationKind == 4);
        }
        if (firstColumn.HasTimeSignature)
            rx += 6 * int64_t { firstColumn.MaxStaffSize };
        runningX = SafeCoord(rx);
    }

    if (Cursor.CurrentLayout < 0) {
        // The double line stands before the room the line start makes up
        // for a first column short of it.
        const int32_t lead = sheet == &ConceptSystemDef() ? ConceptLeadRoom(firstColumn) : 0;
        const int32_t sx = SafeCoord(int64_t { x } + startWidth - lead);
        {
            const TBrushGuard black(c, 0, Qt::SolidPattern);
            const TPenGuard outline(c, 1, 0, Qt::SolidLine);
            ContextRectangle(c, sx - 10, -5, sx + 10, 30000);
        }
        const TBrushGuard white(c, 0xFFFFFF, Qt::SolidPattern);
        const TPenGuard outline(c, 1, 0, Qt::SolidLine);
        ContextRectangle(c, sx - 15, -5, sx + 5, 30000);
    }
    (void)runningX;
    const int32_t lastY = ys[static_cast<size_t>(lastVisible)];
    if (SystemBracketByte(*sheet) > 1)
        DrawSystemBracket(c, &firstColumn, 0, JoinStartLine, StaffSize(firstStaff), lastY, firstTop, x);
    if (SystemBracketByte(*sheet) > 2)
        DrawSystemBracket(c, &firstColumn, 0, JoinSquareBracket, StaffSize(firstStaff), lastY, firstTop, bracketX);
    (void)view;
}

void DrawBarColumn(TScoreViewContext& view, TDrawContext c, int32_t top, const TLineStaffEntries* lineStaffEntries,
    bool isLast, const TModelClip& clip, TBarColumnList& list, int columnIndex, int itemIndex)
{
    TBarColumn& column = *list.At(columnIndex);
    TSystemDef* sheet = column.Sheet;
    if (!sheet)
        return;
    const int staves = sheet->Staves.Count();
    int64_t y = top;
    int32_t firstStaffY = 0;
    bool firstVisible = true;
    int32_t prevY = SafeCoord(y);
    for (int i = 0; i < staves; ++i) {
        if (IsStaffHidden(lineStaffEntries, i))
            continue;
        const TStaffEntry& staff = *sheet->Staves[i];
        TStaffBarArgs a;
        a.List = &list;
        a.ColumnIndex = columnIndex;
        a.StaffIndex = i;
        a.IsLast = isLast;
        y += Tenths(staff.Distance) + Correction(lineStaffEntries, i);
        a.Y = SafeCoord(y);
        a.YAbove = firstVisible ? a.Y : prevY;
        a.FirstVisible = firstVisible;
        int nextIndex = i + 1;
        while (nextIndex < staves && IsStaffHidden(lineStaffEntries, nextIndex))
            ++nextIndex;
        a.YBelow = nextIndex < staves
            ? SafeCoord(y + Tenths(sheet->Staves[nextIndex]->Distance) + Correction(lineStaffEntries, nextIndex))
            : a.Y;
        if (i == 0)
            firstStaffY = a.Y;
        const int32_t size = StaffSize(staff);
        if (staff.Voice == Cursor.Stiak && column.Bar == Cursor.Taak && i == Cursor.Syzeizeiger
            && (Cursor.CurrentLayout < 0 || itemIndex == Cursor.aktzeile)) {
            view.CursorX = column.X;
            view.CursorY = a.Y;
            view.CursorStaffSize = size;
            ViewState.CursorSystemDef = sheet;
            ViewState.CursorLineStaffEntries = lineStaffEntries;
        }
        // The bars of the many staves outside the clip are not even looked up.
        const bool reachKept = static_cast<size_t>(i) < column.Reach.size();
        TBar* bar = reachKept ? nullptr : StaffBar(staff, column.Bar);
        const TStaffReach reach = reachKept ? column.Reach[static_cast<size_t>(i)] : StaffBarReach(bar);
        const bool meetsClip = size > 0
            && StaffBarMeetsClip(reach, a.Y, a.YAbove, a.YBelow, size,
                BarlineTop(*sheet, staff, firstVisible, a.Y, a.YAbove, column.MaxStaffSize), clip);
        if (meetsClip && !bar)
            bar = StaffBar(staff, column.Bar);
        if (meetsClip && bar != EmptyBar) {
            if (!firstVisible && StaffBarlineThrough(staff) && isLast) {
                a.BarlineSize = column.MaxStaffSize;
                a.ThroughBarline = true;
            } else {
                a.BarlineSize = GetConnectedStaffSize(*sheet, i, lineStaffEntries);
            }
            // A failure in one staff's bar leaves the rest of the line drawn.
            try {
                const TStaffStepGuard step(StaffStep);
                std::optional<TMusicSizeGuard> music;
                if (MusicFont.Size != -(size * 8))
                    music.emplace(c, size * 8);
                StaffStep = size;
                DrawStaffBar(view, c, *sheet, staff, bar, a);
            } catch (const std::exception&) {
            }
        }
        prevY = a.Y;
        firstVisible = false;
    }
    if (staves == 0)
        return;
    TBar* first = StaffBar(*sheet->Staves[0], column.Bar);
    const int32_t size0 = std::max(1, StaffSize(*sheet->Staves[0]));
    if (BarNumberRunningCount(*sheet)) {
        TFontRec chosen, saved;
        SelectTextFont(c, 2, 70, size0, 0, chosen, saved);
        DrawBarNumber(c, column.X, firstStaffY + 40, "\xA7" + std::to_string(column.Bar + 1), 0, 0);
        RestoreFont(c, saved);
    }
    if (NumberShown(*sheet, column, first->Header.BarNumber))
        DrawSheetBarNumber(c, *sheet, column.X, firstStaffY, first->Header.BarNumber, size0);
    const int style = sheet->OutlineMarks;
    const int mark = first->Header.OutlineMark;
    if (style > 0 && style <= 9 && mark > 0) {
        TFontRec chosen, saved;
        SelectTextFont(c, 3, 100, size0, 0, chosen, saved);
        const int frame = (style - 1) % 3;
        DrawBarNumber(c, column.X, SafeCoord(int64_t { firstStaffY } - int64_t { sheet->Setting8 } * 8),
            OutlineMarkText(style, mark), frame == 0 ? 0 : (frame == 1 ? 1 : 2), 12);
        RestoreFont(c, saved);
    }
}

namespace {

// Where the staves of a line's sheet stand (a hidden staff at the shown
// staff before it) and which of them stand near the clip: a sign of a staff
// far above or below the clip cannot reach into it. Only those are looked
// at, since a concept line holds every bar of every voice. Taken anew when
// a column has another sheet.
struct TStavesNearClip {
    TStavesNearClip(int32_t top, const TLineStaffEntries* entries, const TModelClip& clip)
        : Top(top)
        , Entries(entries)
        , Clip(clip)
    {
    }

    int32_t Top;
    const TLineStaffEntries* Entries;
    const TModelClip& Clip;
    const TSystemDef* Sheet = nullptr;
    std::vector<int32_t> Ys;
    size_t First = 0;
    size_t End = 0;

    void Take(const TSystemDef* sheet)
    {
        if (sheet == Sheet)
            return;
        Sheet = sheet;
        Ys.clear();
        int64_t y = Top;
        for (int s = 0; s < sheet->Staves.Count(); ++s) {
            if (!IsStaffHidden(Entries, s))
                y += Tenths(sheet->Staves[s]->Distance) + Correction(Entries, s);
            Ys.push_back(SafeCoord(y));
        }
        const int64_t margin = int64_t { Clip.Bottom } - Clip.Top + 2000;
        First = Ys.size();
        End = 0;
        for (size_t s = 0; s < Ys.size(); ++s)
            if (Ys[s] >= Clip.Top - margin && Ys[s] <= Clip.Bottom + margin) {
                First = std::min(First, s);
                End = s + 1;
            }
    }
};

// Draws element `index` of a staff's bar in a column the pass leaves out,
// where the column places it: at its anchor's x (which holds the element's
// offset), against the staff line at staffY of the given size.
void DrawLeftOutElement(TDrawContext c, TBarColumnList& list, int columnIndex, int staffIndex,
    int32_t anchorX, int index, TBar* bar, int32_t staffY, int32_t size)
{
    const TBarColumn& column = *list.At(columnIndex);
    TScoreElement* e = bar->Elements[index];
    const TStaffStepGuard step(StaffStep);
    std::optional<TMusicSizeGuard> music;
    if (size > 0 && MusicFont.Size != -(size * 8))
        music.emplace(c, size * 8);
    StaffStep = std::max(1, size);
    TVoiceBarArgs args;
    args.X = SafeCoord(
        int64_t { column.X } + anchorX - 2 * int64_t { GetHorizontalOffset(e, Cursor.CurrentLayout) });
    args.Colour = NotationColour;
    args.ColumnIndex = columnIndex;
    args.ColumnX = column.X;
    args.StaffIndex = staffIndex;
    TBeamPointList beams;
    DrawVoiceBar(c, &list, args, index, beams, bar, staffY);
}

// A span that starts left of the columns drawn and ends right of them
// crosses the clip without either end being drawn; its start draws it.
void DrawSpansAcrossTheClip(TDrawContext c, TBarColumnList& list, TStavesNearClip& staves)
{
    for (int i = 0; i < std::min(list.DrawnFirst, list.Count()); ++i) {
        TBarColumn& column = *list.At(i);
        const TSystemDef* sheet = column.Sheet;
        if (!sheet || column.Spacing.SpanLists.empty())
            continue;
        staves.Take(sheet);
        for (size_t s = staves.First; s < column.Spacing.SpanLists.size() && s < staves.End; ++s) {
            const std::vector<TSpanAnchor>& anchors = column.Spacing.SpanLists[s];
            // The ends in the staff's list by voice, layer, number and kind:
            // a start whose end follows it there is found by the partner
            // search in this column, left of the clip.
            thread_local std::vector<std::pair<uint64_t, size_t>> ends;
            ends.clear();
            const auto key = [](const TSpanAnchor& a, int kind) {
                return SpanPairKey(a.Voice, a.Layer, a.SpanNumber, kind);
            };
            for (size_t n = 0; n < anchors.size(); ++n)
                if (anchors[n].Kind == KindSlurEnd || anchors[n].Kind == KindBracketEnd
                    || anchors[n].Kind == KindHairpinEnd || anchors[n].Kind == KindLineEnd)
                    ends.emplace_back(key(anchors[n], anchors[n].Kind), n);
            std::sort(ends.begin(), ends.end());
            for (size_t n = 0; n < anchors.size(); ++n) {
                const TSpanAnchor& a = anchors[n];
                const bool start = a.Kind == KindSlurStart || a.Kind == KindBracketStart
                    || a.Kind == KindHairpinStart || a.Kind == KindLineStart;
                if (!start || !a.Drawn)
                    continue;
                const uint64_t endKey = key(a, a.Kind + 1);
                const auto end = std::lower_bound(ends.begin(), ends.end(), std::make_pair(endKey, n + 1));
                if (end != ends.end() && end->first == endKey)
                    continue;
                TBar* bar = GetBar(a.Voice, column.Bar);
                int index = FindElementIndexById(bar, a.ElementId);
                if (index < 0)
                    continue;
                TScoreElement* e = bar->Elements[index];
                const TColumnSearch search { i, static_cast<int>(s), index, bar };
                const int span = GetElementByte(e, 11);
                // One without an end runs to the line's end, over the clip.
                const TSpanAnchor* partner = FindNextColumnElement(list, a.Layer, span, a.Kind + 1, search);
                if (partner && ColumnOfAnchor(list, partner, i) <= list.DrawnLast)
                    continue;
                const int shift = GetStaffShift(e);
                const size_t staff
                    = shift < 0 && s > 0 ? s - 1 : (shift > 0 && s + 1 < staves.Ys.size() ? s + 1 : s);
                DrawLeftOutElement(c, list, i, static_cast<int>(s), a.X, index, bar, staves.Ys[staff],
                    StaffSize(*sheet->Staves[static_cast<int>(staff)]));
            }
        }
    }
}

// A connector from a verse's last syllable left of the columns drawn to
// its next syllable right of them, or to the line's end, crosses the clip
// with neither syllable drawn; the earlier syllable draws it (its text
// stands outside the clip). One whose next syllable is drawn is drawn by
// that syllable.
void DrawLyricsAcrossTheClip(TDrawContext c, TBarColumnList& list, TStavesNearClip& staves)
{
    const int before = std::min(list.DrawnFirst, list.Count());
    if (before <= 0 || list.DrawnLast < before)
        return;
    // By staff and verse, where its staff stands.
    struct TLastSyllable {
        int Column;
        size_t Staff;
        const TLyricAnchor* Anchor;
        int32_t StaffY;
        int32_t Size;
    };
    std::vector<TLastSyllable> last;
    for (int i = 0; i < before; ++i) {
        const TBarColumn& column = *list.At(i);
        const TSystemDef* sheet = column.Sheet;
        const auto& lyrics = column.Spacing.LyricLists;
        // Most bars of most staves hold no syllable.
        if (!sheet || std::all_of(lyrics.begin(), lyrics.end(), [](const auto& l) { return l.empty(); }))
            continue;
        staves.Take(sheet);
        for (size_t s = staves.First; s < lyrics.size() && s < staves.End; ++s)
            for (const TLyricAnchor& a : lyrics[s]) {
                const TLastSyllable now { i, s, &a, staves.Ys[s],
                    StaffSize(*sheet->Staves[static_cast<int>(s)]) };
                const auto kept = std::find_if(last.begin(), last.end(),
                    [&](const TLastSyllable& l) { return l.Staff == s && SameVerse(*l.Anchor, a); });
                if (kept != last.end())
                    *kept = now;
                else
                    last.push_back(now);
            }
    }
    for (const TLastSyllable& l : last) {
        const TLyricAnchor& a = *l.Anchor;
        if (!a.LeadsOn || !a.Drawn)
            continue;
        bool nextDrawn = false;
        for (int i = before; i <= list.DrawnLast && i < list.Count() && !nextDrawn; ++i) {
            const auto& lyrics = list.At(i)->Spacing.LyricLists;
            nextDrawn = l.Staff < lyrics.size()
                && std::any_of(lyrics[l.Staff].begin(), lyrics[l.Staff].end(),
                    [&](const TLyricAnchor& n) { return SameVerse(n, a); });
        }
        if (nextDrawn)
            continue;
        TBar* bar = GetBar(a.Voice, list.At(l.Column)->Bar);
        const int index = FindElementIndexById(bar, a.ElementId);
        if (index >= 0)
            DrawLeftOutElement(
                c, list, l.Column, static_cast<int>(l.Staff), a.X, index, bar, l.StaffY, l.Size);
    }
}

} // namespace

int32_t ColumnLeftReach(const TBarColumn& column)
{
    int32_t left = 0;
    for (const TStaffReach& reach : column.Reach)
        left = std::min(left, reach.Left);
    return left;
}

int32_t ColumnRightReach(const TBarColumn& column)
{
    int32_t right = 0;
    for (const TStaffReach& reach : column.Reach)
        right = std::max(right, reach.Right);
    return right;
}

int32_t EndBarlineInk(const TBarColumn& column)
{
    // The plain barline's glyph covers up to 3/8 of the staff size past
    // the barline's x, drawn at the largest staff's size.
    return (3 * std::max(1, column.MaxStaffSize) + 7) / 8 + 1;
}

bool HasWideSigns(const TBarColumn& column)
{
    return HasWideSigns(column.Reach);
}

bool HasWideSigns(const std::vector<TStaffReach>& reach)
{
    return std::any_of(reach.begin(), reach.end(), [](const TStaffReach& r) { return r.Wide; });
}

TModelRows StaffRowsInLine(const TBarColumnList& list, int staffIndex, const TStaffReach& earlier)
{
    const TBarColumn* first = list.First();
    const TSystemDef* sheet = first ? first->Sheet : nullptr;
    if (!sheet || staffIndex < 0 || staffIndex >= sheet->Staves.Count())
        return {};
    // The staff's place as the drawing of a column finds it.
    int64_t y = 0;
    int32_t above = 0;
    for (int i = 0; i <= staffIndex; ++i) {
        above = SafeCoord(y);
        y += Tenths(sheet->Staves[i]->Distance);
    }
    const int32_t staffY = SafeCoord(y);
    const int32_t yAbove = staffIndex == 0 ? staffY : above;
    const int32_t yBelow = staffIndex + 1 < sheet->Staves.Count()
        ? SafeCoord(y + Tenths(sheet->Staves[staffIndex + 1]->Distance))
        : staffY;
    const int32_t size = StaffSize(*sheet->Staves[staffIndex]);
    const int64_t barlineTop
        = BarlineTop(*sheet, *sheet->Staves[staffIndex], staffIndex == 0, staffY, yAbove, first->MaxStaffSize);
    TModelRows rows = StaffBarRows(earlier, staffY, yAbove, yBelow, size, barlineTop);
    for (const auto& column : list.Items)
        if (static_cast<size_t>(staffIndex) < column->Reach.size()) {
            const TModelRows own = StaffBarRows(
                column->Reach[static_cast<size_t>(staffIndex)], staffY, yAbove, yBelow, size, barlineTop);
            rows.Top = std::min(rows.Top, own.Top);
            rows.Bottom = std::max(rows.Bottom, own.Bottom);
        }
    return rows;
}

TModelRows ColumnRowsInSystem(
    const TBarColumn& column, const std::vector<TStaffReach>& reach, int32_t top, const TLineStaffEntries* entries)
{
    TModelRows rows { std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min() };
    const TSystemDef* sheet = column.Sheet;
    if (!sheet)
        return { top, top };
    ForEachStaffPlace(*sheet, entries, top, [&](const TStaffPlace& p) {
        if (static_cast<size_t>(p.Index) >= reach.size())
            return;
        const TStaffEntry& staff = *sheet->Staves[p.Index];
        const TModelRows own = StaffBarRows(reach[static_cast<size_t>(p.Index)], p.Y, p.Above, p.Below,
            StaffSize(staff), BarlineTop(*sheet, staff, p.FirstVisible, p.Y, p.Above, column.MaxStaffSize));
        rows = { std::min(rows.Top, own.Top), std::max(rows.Bottom, own.Bottom) };
    });
    return rows.Top <= rows.Bottom ? rows : TModelRows { top, top };
}

TModelRows SystemRows(const TBarColumnList& list, int32_t top, int32_t height, const TLineStaffEntries* entries)
{
    TModelRows rows { top, int64_t { top } + height };
    for (int i = 0; i < list.Count(); ++i) {
        const TBarColumn& column = *list.At(i);
        const TModelRows own = ColumnRowsInSystem(column, column.Reach, top, entries);
        rows = { std::min(rows.Top, own.Top), std::max(rows.Bottom, own.Bottom) };
    }
    return rows;
}

void DrawBarColumnLine(TScoreViewContext& view, TDrawContext c, int32_t x0, const TLineStaffEntries* lineStaffEntries,
    TBarColumnList& list, const TModelClip& clip, int itemIndex, int32_t top)
{
    if (list.Empty())
        return;
    try {
        ClearCatchPoints();
        const TSpanDrawingPass spans;
        TBarColumn& first = *list.First();
        view.LineStartX = SafeCoord(int64_t { x0 } + GetBarContentOffset(&first, first.Sheet));
        const int32_t lead = first.Sheet == &ConceptSystemDef() ? ConceptLeadRoom(first) : 0;
        // The double line ends 10 units and its outline past where the room
        // it stands before begins (DrawSystemStart).
        const int64_t lineStartInk = Cursor.CurrentLayout < 0
            ? std::max(int64_t { view.LineStartX }, int64_t { view.LineStartX } - lead + 11)
            : int64_t { view.LineStartX };
        if (lineStartInk > clip.Left)
            DrawSystemStart(view, c, x0, itemIndex < 0 ? nullptr : lineStaffEntries, clip, first, top);
        BeginBackgroundRects();
        std::optional<TClipGuard> lineClip;
        // The room the line start makes up for a first column short of it
        // lies open to that column, whose accidentals may reach into it.
        if (itemIndex < 0)
            lineClip.emplace(c, view.LineStartX - lead, clip.Top, clip.Right, clip.Bottom);
        const int n = list.Count();
        // A column whose signs offsets move into the clip is drawn too, and
        // one whose end barline's ink or smoothing tints the clip's first
        // pixel (the pixel after the one the barline stands in, and at a
        // large zoom the pixels its glyph covers). A sign of unbounded width
        // may reach into the clip from any column.
        const int64_t pixel = view.ZoomNum > 0 ? int64_t { view.ZoomDen } / view.ZoomNum + 1 : 0;
        const auto visible = [&](int i) {
            const TBarColumn& column = *list.At(i);
            if (HasWideSigns(column))
                return true;
            const int64_t barlineInk = std::max<int64_t>(pixel, EndBarlineInk(column));
            const bool beforeRight = int64_t { column.X } + ColumnLeftReach(column) < clip.Right;
            return i == n - 1
                ? beforeRight
                : (int64_t { list.At(i + 1)->X } + std::max<int64_t>(ColumnRightReach(column), barlineInk) > clip.Left
                    && beforeRight);
        };
        // A span or lyric drawn here may read the anchors of a column the
        // pass leaves out: they must stand where this line stands now, not
        // where its layout (at top 0, before the line's stretch was known)
        // or a drawing at another place left them.
        for (int i = 0; i < n; ++i) {
            TBarColumn& column = *list.At(i);
            if (column.AnchorsTop != top || column.AnchorsStretch != ViewState.SystemStretch)
                PlaceColumnAnchors(column, top, lineStaffEntries, nullptr);
        }
        list.DrawnFirst = n;
        list.DrawnLast = -1;
        for (int i = 0; i < n; ++i)
            if (visible(i)) {
                list.DrawnFirst = std::min(list.DrawnFirst, i);
                list.DrawnLast = i;
            }
        struct TRangeReset {
            TBarColumnList& List;
            ~TRangeReset()
            {
                List.DrawnFirst = 0;
                List.DrawnLast = INT32_MAX;
            }
        } reset { list };
        for (int i = list.DrawnFirst; i <= list.DrawnLast; ++i)
            DrawBarColumn(view, c, top, lineStaffEntries, i == n - 1, clip, list, i, itemIndex);
        TStavesNearClip staves { top, lineStaffEntries, clip };
        DrawSpansAcrossTheClip(c, list, staves);
        DrawLyricsAcrossTheClip(c, list, staves);
        FlushBackgroundRects(c);
    } catch (const std::exception&) {
    }
}

} // namespace mvd
