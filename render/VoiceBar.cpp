#include "VoiceBar.h"

#include "Bar.h"
#include "BarColumn.h"
#include "ChordSymbols.h"
#include "Delphi.h"
#include "GlyphTables.h"
#include "NoteDrawing.h"
#include "OneLineStaff.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "SignSupport.h"
#include "SpanSigns.h"
#include "StaffSigns.h"
#include "SymbolCatalogue.h"
#include "SystemDef.h"
#include "TextRoutines.h"
#include "TextSigns.h"
#include "ViewState.h"
#include "Work.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mvd {

namespace {

constexpr int ViewFlagsValue = 14;
constexpr int LayerColoursFlag = 2;
constexpr int CatchFromStart = 108;
constexpr int CatchToEnd = 109;

// Catch points of the current drawing pass, by catch number.
std::vector<std::vector<TCatchPoint>> CatchLists;

// No slur bows further than this many staff steps to clear a note.
constexpr int MostSlurLiftSteps = 16;

// The heads of a layer in a bar column by x (one obstacle per x), and the
// sum of the middles of their ink with their count.
struct TLayerNotes {
    std::vector<TSlurObstacle> ByX;
    double MiddleSum = 0;
    size_t Count = 0;
};

// The span anchors of a staff of a column by element (first anchor of an
// element id) and by what pairs two ends (voice, layer, span number and
// kind), each in the anchors' order.
struct TAnchorLookup {
    std::vector<std::pair<int32_t, int32_t>> ById;
    std::vector<std::pair<uint64_t, int32_t>> ByPair;
};

TLayerNotes MakeLayerNotes(const TBarColumn& column, const TBar* own, int layer, int32_t staffY);

TAnchorLookup MakeAnchorLookup(const std::vector<TSpanAnchor>& list)
{
    TAnchorLookup out;
    out.ById.reserve(list.size());
    out.ByPair.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const TSpanAnchor& a = list[i];
        out.ById.emplace_back(a.ElementId, static_cast<int32_t>(i));
        out.ByPair.emplace_back(SpanPairKey(a.Voice, a.Layer, a.SpanNumber, a.Kind), static_cast<int32_t>(i));
    }
    std::sort(out.ById.begin(), out.ById.end());
    std::sort(out.ByPair.begin(), out.ByPair.end());
    return out;
}

} // namespace

// Made as the span ends of a drawing pass first ask, and kept while the
// pass runs: the model does not change while a line is drawn.
class TSpanLookups {
public:
    const TAnchorLookup& Anchors(const TBarColumn& column, int staff)
    {
        auto [it, made] = m_anchors.try_emplace({ &column, staff });
        if (made)
            it->second = MakeAnchorLookup(column.Spacing.SpanLists[static_cast<size_t>(staff)]);
        return it->second;
    }
    const TLayerNotes& Notes(const TBarColumn& column, const TBar* own, int layer, int32_t staffY)
    {
        const TNotesKey key { &column, own ? static_cast<int>(own->VoiceIndex) : -1, layer, staffY, StaffStep,
            HeadShift };
        auto [it, made] = m_notes.try_emplace(key);
        if (made)
            it->second = MakeLayerNotes(column, own, layer, staffY);
        return it->second;
    }
    // The index of the element with the id in the bar; -1 for none.
    int ElementIndex(const TBar* bar, int32_t id)
    {
        auto [it, made] = m_elements.try_emplace(bar);
        if (made) {
            for (int k = 0; k < bar->Elements.Count(); ++k)
                it->second.emplace_back(bar->Elements[k]->Id, k);
            std::sort(it->second.begin(), it->second.end());
        }
        const auto found
            = std::lower_bound(it->second.begin(), it->second.end(), std::make_pair(id, INT32_MIN));
        return found != it->second.end() && found->first == id ? found->second : -1;
    }

private:
    using TNotesKey = std::tuple<const TBarColumn*, int, int, int32_t, int32_t, int32_t>;
    std::map<std::pair<const TBarColumn*, int>, TAnchorLookup> m_anchors;
    std::map<TNotesKey, TLayerNotes> m_notes;
    std::map<const TBar*, std::vector<std::pair<int32_t, int>>> m_elements;
};

namespace {

// The lookups of the drawing pass running; none outside a pass.
TSpanLookups* PassLookups = nullptr;

// The lookups a span drawing uses: those of the pass, or ones made for this
// drawing alone.
class TLookupsInUse {
public:
    TSpanLookups& operator*()
    {
        if (PassLookups)
            return *PassLookups;
        return m_own ? *m_own : m_own.emplace();
    }

private:
    std::optional<TSpanLookups> m_own;
};

// The heads and stems of the layer in a column, placed as the staff drawing
// places them, from the bar and the column's spacing (so that a partial
// paint finds the same notes as the full one): one obstacle for each x at
// which notes stand, with the highest top and the lowest bottom of their
// ink there (a slur clears the outermost; the notes of a chord share an x).
TLayerNotes MakeLayerNotes(const TBarColumn& column, const TBar* own, int layer, int32_t staffY)
{
    TLayerNotes out;
    const int voice = own ? static_cast<int>(own->VoiceIndex) : -1;
    if (voice < 0 || voice >= VoiceList().Count())
        return out;
    const TVoice* v = VoiceList()[voice];
    if (column.Bar < 0 || column.Bar >= v->Bars.Count())
        return out;
    const TBar* bar = v->Bars[column.Bar];
    // The candidates by position, so that each event takes the notes at its
    // time without a walk over the bar.
    std::vector<std::pair<double, TScoreElement*>> byPosition;
    for (const auto& owned : bar->Elements) {
        TScoreElement* e = owned.get();
        if (IsNoteKind(GetElementKind(e)) && GetElementLayer(e) == layer && GetStaffShift(e) == 0
            && !IsInvisible(e))
            byPosition.emplace_back(GetElementPosition(e), e);
    }
    std::sort(
        byPosition.begin(), byPosition.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const TSpacingResult& sp = column.Spacing;
    const double stretch = ViewState.SystemStretch;
    std::vector<TSlurObstacle> heads;
    double x = column.X;
    for (int j = 0; j <= sp.EventCount; ++j) {
        const TSpacingSlot slot = sp.Column(j);
        x += slot.Before * FixedSpaceUnit;
        const double time = sp.EventTime(j);
        auto it = std::lower_bound(byPosition.begin(), byPosition.end(), time - 2 * SpacingTimeTolerance,
            [](const auto& a, double p) { return a.first < p; });
        for (; it != byPosition.end() && it->first <= time + 2 * SpacingTimeTolerance; ++it) {
            TScoreElement* e = it->second;
            if (std::abs(it->first - time) > SpacingTimeTolerance)
                continue;
            const int64_t headY = int64_t { staffY } - int64_t { GetPitchStep(e) - 16 } * StaffStep;
            const int64_t headX
                = Round(ClampReal(x, 1e12)) + Trunc(2.0 * GetHorizontalOffset(e, Cursor.CurrentLayout));
            int64_t top = headY - StaffStep;
            int64_t bottom = headY + StaffStep;
            const int value = GetNoteValue(e);
            if (value >= 3 || value == 0) {
                const int64_t stemEnd = headY + Round(ClampReal(GetStemLength(e) * StaffStep, 1e12));
                top = std::min(top, stemEnd);
                bottom = std::max(bottom, stemEnd);
            }
            const TSlurObstacle head { SafeCoord(headX + HeadShift / 2), SafeCoord(top), SafeCoord(bottom) };
            out.MiddleSum += (double(head.Top) + head.Bottom) / 2;
            ++out.Count;
            heads.push_back(head);
        }
        x += slot.Width * stretch + slot.After * FixedSpaceUnit;
    }
    std::sort(
        heads.begin(), heads.end(), [](const TSlurObstacle& a, const TSlurObstacle& b) { return a.X < b.X; });
    for (const TSlurObstacle& head : heads)
        if (!out.ByX.empty() && out.ByX.back().X == head.X) {
            out.ByX.back().Top = std::min(out.ByX.back().Top, head.Top);
            out.ByX.back().Bottom = std::max(out.ByX.back().Bottom, head.Bottom);
        } else {
            out.ByX.push_back(head);
        }
    return out;
}

// An end of a slur at a note whose stem stands on the slur's side starts
// over the stem's end (its flag or beam), a step clear of it, as from a
// head on the other side, where the slur has notes to clear between its
// ends: held at the head it would have to bow over the stem and the beam
// next to it, far out of the staff.
void EndClearOfStem(const std::vector<TSlurObstacle>& notes, int32_t x, bool above, int32_t& y)
{
    for (const TSlurObstacle& o : notes)
        if (std::abs(int64_t { o.X } - (int64_t { x } + HeadShift / 2)) <= HeadShift / 2) {
            if (above && o.Top - StaffStep < y)
                y = o.Top - StaffStep;
            else if (!above && o.Bottom + StaffStep > y)
                y = o.Bottom + StaffStep;
        }
}

// Whether the note at a slur's end x has its stem on the slur's side, over
// (under) the slur's end y by more than a head.
bool StemOnSide(const std::vector<TSlurObstacle>& notes, int32_t x, bool above, int32_t y)
{
    return std::any_of(notes.begin(), notes.end(), [&](const TSlurObstacle& o) {
        return std::abs(int64_t { o.X } - (int64_t { x } + HeadShift / 2)) <= HeadShift / 2
            && (above ? o.Top < y - 2 * StaffStep : o.Bottom > y + 2 * StaffStep);
    });
}

// The lift of a slur between x1 and x2 over the heads and stems of its
// layer in the columns first..last, its ends set clear of their own stems.
// A curve without bow takes the side of all the layer's notes in those
// columns; only the notes from x1 to the end of x2's head count otherwise.
int32_t SlurLiftOverNotes(TSpanLookups& lookups, const TBarColumnList* columns, int first, int last,
    const TBar* own, int layer, int32_t staffY, int32_t x1, int32_t& y1, int32_t x2, int32_t& y2,
    const TSlurOffsets& offsets, bool automatic)
{
    if (!columns)
        return 0;
    std::vector<TSlurObstacle> obstacles;
    double middles = 0;
    size_t count = 0;
    for (int i = std::max(0, first); i <= last && i < columns->Count(); ++i) {
        const TLayerNotes& notes = lookups.Notes(*columns->At(i), own, layer, staffY);
        middles += notes.MiddleSum;
        count += notes.Count;
        auto it = std::lower_bound(notes.ByX.begin(), notes.ByX.end(), int64_t { x1 },
            [](const TSlurObstacle& o, int64_t at) { return o.X < at; });
        for (; it != notes.ByX.end() && int64_t { it->X } <= int64_t { x2 } + HeadShift; ++it)
            obstacles.push_back(*it);
    }
    const std::optional<double> middle
        = count > 0 ? std::optional<double>(middles / double(count)) : std::nullopt;
    const int32_t clearance = StaffStep + GlyphStep / 2;
    const TSlurCurve plain = SlurControlPoints(x1, y1, x2, y2, offsets, HeadShift, StaffStep, automatic);
    int32_t lift = SlurLift(plain, obstacles, clearance, middle);
    // Only a slur that has notes to clear between its ends leaves its heads,
    // or one whose own ends' stems stand on its side (as in a voice of two
    // on a staff, over or under their beam); a tie stays at its heads.
    const double bow = (double(plain.Cy1) + plain.Cy2 - y1 - y2) / 2;
    const bool overStems
        = y1 != y2 && (StemOnSide(obstacles, x1, bow < 0, y1) || StemOnSide(obstacles, x2, bow < 0, y2));
    if ((lift != 0 || overStems) && std::fabs(bow) >= 1) {
        EndClearOfStem(obstacles, x1, bow < 0, y1);
        EndClearOfStem(obstacles, x2, bow < 0, y2);
        lift = SlurLift(SlurControlPoints(x1, y1, x2, y2, offsets, HeadShift, StaffStep, automatic),
            obstacles, clearance, middle);
    }
    const int32_t most = MostSlurLiftSteps * StaffStep;
    return std::clamp(lift, -most, most);
}

TScoreElement* ElementOf(TBar* bar, int index)
{
    return index >= 0 && index < bar->Elements.Count() ? bar->Elements[index] : nullptr;
}

uint8_t SymbolGlyph(int kind, int form)
{
    const TSymbolKindInfo* info = SymbolKindInfo(kind);
    if (!info || info->GlyphCodes.empty())
        return 0;
    const size_t i = form >= 0 && static_cast<size_t>(form) < info->GlyphCodes.size() ? static_cast<size_t>(form) : 0;
    return info->GlyphCodes[i];
}

bool IsSpanStart(int kind)
{
    return kind == KindSlurStart || kind == KindBracketStart || kind == KindHairpinStart || kind == KindLineStart;
}

int PartnerKind(int kind)
{
    return IsSpanStart(kind) ? kind + 1 : kind - 1;
}

int32_t LineLeftEdge(const TBarColumnList& columns)
{
    const TBarColumn* first = columns.First();
    return first ? first->X : 0;
}

int64_t ColumnRightEnd(const TBarColumn* column)
{
    return column ? int64_t { column->X } + ColumnWidth(*column) : 0;
}

// Span symbols: drawn once both ends are placed, by whichever end comes
// second; an end whose partner lies outside the line runs to the line's edge.
void DrawSpan(TDrawContext c, TBarColumnList* columns, const TColumnSearch& search, TScoreElement* e, int kind,
    int32_t x, int32_t y, TColour colour, int32_t size, bool highlight, int32_t staffY)
{
    const int layer = GetElementLayer(e);
    const int span = GetElementByte(e, 11);
    const bool start = IsSpanStart(kind);
    TLookupsInUse lookups;
    TSpanAnchor* partner = nullptr;
    if (columns) {
        partner = start ? FindNextColumnElement(*columns, layer, span, PartnerKind(kind), search)
                        : FindPrevColumnElement(*columns, layer, span, PartnerKind(kind), search);
        if (!partner && (kind == KindSlurStart || kind == KindSlurEnd))
            partner = start ? FindNextColumnElement(*columns, layer, span, CatchToEnd, search)
                            : FindPrevColumnElement(*columns, layer, span, CatchFromStart, search);
    }
    int32_t px = 0;
    int32_t py = y;
    const int partnerColumn = partner ? ColumnOfAnchor(*columns, partner, search.ColumnIndex) : -1;
    if (partner) {
        // The later end draws the span; the earlier one only when the later
        // one's column is not drawn in this pass.
        if (!partner->Drawn || (start && !highlight && partnerColumn <= columns->DrawnLast))
            return;
        partner->Attr6 = static_cast<uint8_t>((partner->Attr6 & ~0x40) | (GetElementByte(e, 6) & 0x40));
        const TBarColumn* pc = columns->At(partnerColumn);
        px = SafeCoord(int64_t { pc ? pc->X : 0 } + partner->X);
        py = partner->Y;
    } else if (start) {
        px = SafeCoord((columns ? ColumnRightEnd(columns->Last()) : x) - HeadShift / 2);
    } else {
        px = SafeCoord(int64_t { columns ? LineLeftEdge(*columns) : x } - HeadShift);
    }
    int32_t x1 = px, y1 = py, x2 = x, y2 = y;
    uint8_t b6 = GetElementByte(e, 6);
    TSlurOffsets offsets {};
    if (start) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (kind == KindSlurStart || kind == KindSlurEnd) {
        const int32_t own[2] = { Offset14(GetElementByte(e, 7), GetElementByte(e, 8)),
            Offset14(GetElementByte(e, 9), GetElementByte(e, 10)) };
        int32_t other[2] = { 0, 0 };
        if (partner && partner->Kind < KindCatch) {
            other[0] = Offset14(partner->OffsetXHigh, partner->OffsetXLow);
            other[1] = Offset14(partner->OffsetYHigh, partner->OffsetYLow);
        }
        offsets = start ? TSlurOffsets { own[0], own[1], other[0], other[1] }
                        : TSlurOffsets { other[0], other[1], own[0], own[1] };
        // Support points belong to the slur being worked on: the one drawn
        // highlighted, as the selection or the cursor element.
        // A slur clears every head and stem of its layer between its ends,
        // however its curve is given.
        const bool automatic = (b6 & 0x40) != 0;
        int32_t lift = 0;
        if (x1 < x2 && columns) {
            const int here = search.ColumnIndex;
            const int there = partner ? partnerColumn : (start ? columns->Count() - 1 : 0);
            lift = SlurLiftOverNotes(*lookups, columns, std::min(here, there), std::max(here, there),
                search.Bar, layer, staffY, x1, y1, x2, y2, offsets, automatic);
        }
        DrawSlur(c, x1, y1, x2, y2, size, offsets, HeadShift, StaffStep, (b6 & 0x80) != 0,
            ViewState.RenderingMetafile, ViewState.RenderingOutput || !highlight, colour, automatic, lift);
    } else if (kind == KindHairpinStart || kind == KindHairpinEnd) {
        // Each end carries the opening at its own place; a wedge broken by the
        // line end closes to half and reopens at three quarters.
        const int own = GetElementByte(e, 7);
        const int other = partner && partner->Kind < KindCatch ? partner->OffsetXHigh : (start ? 50 : 75);
        DrawHairpin(c, x1, y1, x2, y1, start ? own : other, start ? other : own, colour);
    } else if (kind == KindBracketStart || kind == KindBracketEnd) {
        // Each end brings its own hook (byte 8 bits 2-7 in eighths of a
        // point, byte 6 bit 5 turning it down); the start's byte 8 holds the
        // line style. The text is the bar's text line that byte 9 names.
        const bool partnerBytes = partner && partner->Kind < KindCatch;
        const uint8_t own8 = GetElementByte(e, 8);
        const uint8_t other6 = partnerBytes ? partner->Attr6 : b6;
        const uint8_t other8 = partnerBytes ? partner->OffsetXLow : own8;
        const uint8_t start6 = start ? b6 : other6, start8 = start ? own8 : other8;
        const uint8_t end6 = start ? other6 : b6, end8 = start ? other8 : own8;
        const int place = b6 >> 6;
        const size_t line = GetElementByte(e, 9);
        std::string text;
        if (place != 0 && e->Place.Bar && line < e->Place.Bar->TextLines.size())
            text = e->Place.Bar->TextLines[line];
        const int fontId = GetElementByte(e, 10) != 0 ? GetElementByte(e, 10) : 1;
        DrawNoteBracket(c, x1, y1, x2, y1, (start8 >> 2) * 8, (end8 >> 2) * 8, (start6 & 0x20) != 0,
            (end6 & 0x20) != 0, place, start8 & 3, text, fontId, colour, size);
    } else {
        // The start brings the start sign (byte 7) and each end what it ends
        // in (byte 9: an arrowhead or a hook).
        const bool partnerBytes = partner && partner->Kind < KindCatch;
        const uint8_t sign = start || !partnerBytes ? GetElementByte(e, 7) : partner->OffsetXHigh;
        const uint8_t own9 = GetElementByte(e, 9);
        const uint8_t other9 = partnerBytes ? partner->OffsetYHigh : 0;
        DrawLineSymbol(c, x1, y1, x2, y2, size, HeadShift, StaffStep, GetElementByte(e, 8) * 256 + sign,
            start ? own9 : other9, start ? other9 : own9, colour);
    }
}

void DrawNumberSymbol(TDrawContext c, TScoreElement* e, int32_t x, int32_t y)
{
    if (GetElementByte(e, 5) & 0x02) {
        const std::array<QPoint, 4> corners = { QPoint(x - 32, y - 8), QPoint(x, y + 24), QPoint(x + 32, y - 8),
            QPoint(x, y - 40) };
        const TBrushGuard brush(c, 0x0000FF, Qt::SolidPattern);
        ContextPolygon(c, corners, 4);
        return;
    }
    const int n = GetElementByte(e, 6);
    const std::string text = GetElementByte(e, 8) == 1 ? IntToRoman(n) : std::to_string(n);
    const int style = GetElementByte(e, 10);
    TFontRec chosen, saved;
    SelectTextFont(c, 0, 100, StaffStep, style == 1 ? 1 : (style == 2 ? 2 : 0), chosen, saved);
    const int32_t w = ContextTextWidth(c, text);
    const int32_t h = ContextTextHeight(c, text);
    const int frame = GetElementByte(e, 7);
    if (frame == 1 || frame == 2) {
        const TBrushGuard brush(c, 0xFFFFFF, Qt::NoBrush);
        const int32_t l = frame == 2 ? 3 * w / 4 : ((4 * h / 3 < 3 * w / 2) ? 3 * w / 4 : 4 * h / 6);
        if (frame == 1)
            ContextEllipse(c, x - l, y - h, x + l, y + h / 3);
        else
            ContextRectangle(c, x - l, y - h, x + l, y + h / 3);
    }
    c.Align = 1;
    DrawTextAligned(c, x, y, text);
    RestoreFont(c, saved);
}

// The note of a tempo mark at x, with its dot where a note's dot stands
// (further on after a whole note's wider head); x moves on past it. The
// music font is already at the mark's size, and HeadShift with it.
void DrawTempoNote(TDrawContext c, int code, int32_t& x, int32_t y)
{
    const int value = code & 0x7F;
    static constexpr uint8_t heads[] = { 'w', 250, 207, 207, 207 };
    const uint8_t head = heads[std::clamp(value, 0, 4)];
    DrawGlyph(c, x, y, head);
    if (value >= 1)
        DrawGlyph(c, x, y, 'l');
    if (value == 3)
        DrawGlyph(c, x, y, 'k');
    if (value == 4)
        DrawGlyph(c, x, y, 'j');
    const int64_t noteX = x;
    x = SafeCoord(noteX + (value == 0 ? int64_t { 2 } * HeadShift : int64_t { 3 } * HeadShift / 2));
    if (code & 0x80) {
        const int64_t dotOffset = HeadShift + (value == 0 ? 3 * HeadShift / 4 : HeadShift / 4);
        DrawGlyph(c, SafeCoord(noteX + dotOffset), y, '.');
        x = SafeCoord(int64_t { x } + HeadShift);
    }
}

void DrawTempo(TDrawContext c, TScoreElement* e, int32_t x, int32_t y)
{
    const int percent = std::clamp<int>(GetElementByte(e, 8), 1, 400);
    const TMusicSizeGuard size(c, std::max(1, -MusicFont.Size * percent / 100));
    const bool brackets = GetElementByte(e, 10) == 1;
    if (brackets)
        DrawGlyph(c, x - HeadShift / 2, y, '(');
    DrawTempoNote(c, GetElementByte(e, 6), x, y);
    const int number = GetElementByte(e, 7);
    if (number != 1) {
        // The "=" is about a head wide: what follows keeps a gap from it.
        DrawGlyph(c, x, y, 34);
        x = SafeCoord(int64_t { x } + int64_t { 3 } * HeadShift / 2);
    }
    if (number > 1) {
        TFontRec chosen, saved;
        SelectTextFont(c, 1, 100, StaffStep, -72, chosen, saved);
        const std::string text = std::to_string(number);
        DrawTextAligned(c, x, y + StaffStep, text);
        const int32_t w = ContextTextWidth(c, text);
        RestoreFont(c, saved);
        if (brackets)
            DrawGlyph(c, x + w, y, ')');
    } else if (number == 0) {
        DrawTempoNote(c, GetElementByte(e, 9), x, y);
        if (brackets)
            DrawGlyph(c, x, y, ')');
    }
}

// Keys are stored + 8: below 8 flats, above sharps.
struct TKeyChangeSigns {
    int OldKey = 0;
    int NewKey = 0;
    // Naturals cancel the old key's signs beyond what the new key keeps;
    // Limit is the key whose signs are left out of them.
    bool Naturals = false;
    int Limit = 8;
};

TKeyChangeSigns KeyChangeSigns(TScoreElement* e)
{
    TKeyChangeSigns k;
    k.OldKey = std::clamp<int>(GetElementByte(e, 6), 1, 15) - 8;
    k.NewKey = std::clamp<int>(GetElementByte(e, 7), 1, 15) - 8;
    const bool sameSide = (k.OldKey >= 0 && k.NewKey >= 0) || (k.OldKey <= 0 && k.NewKey <= 0);
    k.Naturals = k.OldKey != 0 && (!sameSide || std::abs(k.NewKey) < std::abs(k.OldKey));
    k.Limit = sameSide ? k.NewKey + 8 : 8;
    return k;
}

// The clef a change stands in: the bar's, or the last clef change at or
// before it (a clef and a key for the next bar both stand at the bar end).
int ClefAtElement(TBar* bar, TScoreElement* e)
{
    int clef = bar->Header.Clef;
    double at = -1;
    for (const TElementPtr& other : bar->Elements) {
        const double p = GetElementPosition(other.get());
        if (GetElementKind(other.get()) == KindClefChange && p <= GetElementPosition(e) && p >= at) {
            clef = GetElementByte(other.get(), 6);
            at = p;
        }
    }
    return clef & 0x1F;
}

void DrawKeyChange(TDrawContext c, TBar* bar, TScoreElement* e, int32_t x, int32_t y)
{
    const TKeyChangeSigns k = KeyChangeSigns(e);
    const int clef = ClefAtElement(bar, e);
    int32_t px = x;
    if (k.Naturals) {
        px = DrawKeySignature(c, px, y, k.Limit, k.OldKey + 8, clef, true, StaffStep, KeySignatureUnit());
        px -= HeadShift;
    }
    DrawKeySignature(c, px + HeadShift / 4, y, 8, k.NewKey + 8, clef, false, StaffStep, KeySignatureUnit());
}

void RegisterCatch(TScoreElement* e, int elementIndex, int32_t x, int32_t y)
{
    const size_t number = GetElementByte(e, 6);
    if (CatchLists.size() <= number)
        CatchLists.resize(number + 1);
    CatchLists[number].push_back({ elementIndex, x, y, GetElementByte(e, 7) });
}

void DrawCatch(TDrawContext c, TBarColumnList* columns, const TVoiceBarArgs& args, const TColumnSearch& search,
    TScoreElement* e, int elementIndex, int32_t y, TColour colour, int32_t size)
{
    const int32_t offset = 2 * GetHorizontalOffset(e, Cursor.CurrentLayout);
    const TBarColumn* current = columns ? columns->At(args.ColumnIndex) : nullptr;
    int64_t x = args.X + offset;
    switch (GetElementByte(e, 8) >> 2) {
    case 1:
        x = int64_t { args.ColumnX } + offset;
        break;
    case 2:
        if (columns && columns->First())
            x = int64_t { columns->First()->X } - GetBarContentOffset(columns->First(), nullptr) + offset;
        break;
    case 3:
        if (columns && columns->Last())
            x = ColumnRightEnd(columns->Last()) + offset;
        break;
    case 4:
        if (current)
            x = ColumnRightEnd(current) + offset;
        break;
    default:
        break;
    }
    const int32_t cx = SafeCoord(x);
    if (args.Mode == 2) {
        const int form = GetElementByte(e, 6);
        if ((form == 3 || form == 4) && columns) {
            const int kind = form == 4 ? KindSlurEnd : KindSlurStart;
            TSpanAnchor* partner = form == 4 ? FindNextColumnElement(*columns, GetElementLayer(e), GetElementByte(e, 7), kind, search)
                                             : FindPrevColumnElement(*columns, GetElementLayer(e), GetElementByte(e, 7), kind, search);
            if (partner && partner->Drawn) {
                const TSlurOffsets none {};
                DrawSlur(c, form == 4 ? cx : partner->X, form == 4 ? y : partner->Y, form == 4 ? partner->X : cx,
                    form == 4 ? partner->Y : y, size, none, HeadShift, StaffStep, false, ViewState.RenderingMetafile,
                    ViewState.RenderingOutput, colour, true);
            }
        }
        return;
    }
    RegisterCatch(e, elementIndex, cx, y);
    if (!ViewState.RenderingOutput) {
        DrawLine(c, cx - 40, y - 40, cx + 40, y + 40);
        DrawLine(c, cx - 40, y + 40, cx + 40, y - 40);
    }
}

void DrawSymbol(TDrawContext c, TBarColumnList* columns, const TVoiceBarArgs& args, int elementIndex, TBar* bar,
    TScoreElement* e, int kind, int32_t staffBottomY, TColour colour, int32_t size)
{
    const auto byte = [e](int n) { return GetElementByte(e, n); };
    int64_t xl = int64_t { args.X } + Trunc(2.0 * GetHorizontalOffset(e, Cursor.CurrentLayout));
    const double position = SignHeight(bar, e);
    int64_t yl = int64_t { staffBottomY } + 16 * int64_t { StaffStep } - Round(ClampReal(position * StaffStep, 1e12));
    if (kind == KindSlurStart || kind == KindSlurEnd || (kind >= KindStaccato && kind <= KindPortato))
        yl += Round(ClampReal(GetSymbolExtent(e) * StaffStep, 1e12));
    const int32_t x = SafeCoord(xl);
    const int32_t y = SafeCoord(yl);
    const TColumnSearch search { args.ColumnIndex, args.StaffIndex, elementIndex, bar };
    const double scale = StaffStep * 8.0 * size / 2000.0;

    if (IsSpanKind(kind)) {
        DrawSpan(c, columns, search, e, kind, x, y, colour, size, args.Mode == 1, staffBottomY);
        return;
    }
    switch (kind) {
    case KindArpeggio:
        for (int i = 0; i <= byte(6) / 2; ++i)
            DrawGlyph(c, x, SafeCoord(int64_t { y } - int64_t { 2 } * i * StaffStep), 'e');
        break;
    case KindChordSymbol: {
        const TSystemDef* sheet = ViewState.CursorSystemDef;
        const TSheetOptions options = sheet ? sheet->SheetOptions : TSheetOptions {};
        if (!(options[12] & 0x10)) {
            TChordSymbolFields fields;
            UnpackChordSymbol(e, fields);
            DrawChordSymbol(c, x + HeadShift / 2, y, colour, RoundTo32(scale), options, fields);
        }
        break;
    }
    case KindStaccato: {
        const uint8_t g = SymbolGlyph(kind, byte(6));
        const int32_t gx = x + HeadShift / 3;
        if (byte(11) & 1) {
            const int32_t w = ContextTextWidth(c, GlyphText(g));
            const TMusicSizeGuard small(c, std::max(1, -MusicFont.Size * 80 / 100));
            const int32_t pw = ContextTextWidth(c, "(");
            DrawGlyph(c, gx - pw * 3 / 5, y, '(');
            DrawGlyph(c, gx + w, y, ')');
        }
        DrawGlyph(c, gx, y, g);
        break;
    }
    case KindAccent:
    case KindPortato:
    case KindPedal:
    case KindFingering:
    case KindBreathMark:
    case KindJumpSign:
    case KindBowing:
        DrawGlyph(c, x, y, SymbolGlyph(kind, byte(6)));
        break;
    case KindSingleAccidental: {
        const uint8_t g = SymbolGlyph(kind, byte(6));
        if (byte(7) == 1) {
            c.Align = 0;
            const std::string text = std::string("(") + GlyphText(g) + ")";
            DrawTextAligned(c, x, y, text);
        } else {
            DrawGlyph(c, x, y, g);
        }
        break;
    }
    case KindNumbers:
        DrawNumberSymbol(c, e, x, y);
        break;
    case KindDynamics: {
        const std::string glyphs = DynamicsGlyphs(GetDynamicsLetters(e));
        if (glyphs.empty())
            break;
        c.Align = 1;
        DrawTextAligned(c, x, y, glyphs);
        break;
    }
    case KindOrnament: {
        c.Align = 1;
        DrawGlyph(c, x, y, SymbolGlyph(kind, byte(6)));
        c.Align = 0;
        const TMusicSizeGuard small(c, std::max(1, -MusicFont.Size * 70 / 100));
        if (byte(7))
            DrawGlyph(c, x, y - (byte(6) > 1 ? 5 : 6) * StaffStep, AccidentalGlyphs(byte(7), false).First);
        if (byte(8))
            DrawGlyph(c, x, y + 3 * StaffStep, AccidentalGlyphs(byte(8), false).First);
        break;
    }
    case KindFermata: {
        const uint8_t g = SymbolGlyph(kind, byte(6));
        DrawGlyph(c, x - ContextTextWidth(c, GlyphText(g)) / 2, y, g);
        break;
    }
    case KindArrow:
        DrawArrow(c, x, y, byte(9) * 256 + byte(8), byte(7) * 8, byte(10), colour);
        break;
    case KindSquareBracket: {
        const int32_t h = byte(7) * StaffStep;
        const TPenGuard pen(c, byte(9) == 1 ? StaffStep / 2 : c.Canvas->Pen.Width, colour, Qt::SolidLine);
        DrawLine(c, x + 1024 - byte(6) * 8, y, x, y);
        if (byte(9) == 2)
            DrawDashedLine(c, x, y, x, y - h, HeadShift / 2, HeadShift / 2, colour);
        else
            DrawLine(c, x, y, x, y - h);
        DrawLine(c, x, y - h, x + 1024 - byte(8) * 8, y - h);
        break;
    }
    case KindLines:
        DrawLineSymbol(c, x, y, x + byte(6) * 8, y + byte(7) * 8 - 1024, size, HeadShift, StaffStep, byte(8) * 256, 0,
            0, colour);
        break;
    case KindAccordionRegister:
        DrawAccordionRegister(c, x + HeadShift / 2, y, colour, scale, e);
        break;
    case KindParenthesis: {
        const int percent = byte(7) == 0 ? 100 : byte(7);
        const TMusicSizeGuard sized(c, std::max(1, -MusicFont.Size * percent / 100));
        DrawGlyph(c, x, y, byte(8) ? ':' : '(');
        DrawGlyph(c, x + byte(6) * 2, y, byte(8) ? ';' : ')');
        break;
    }
    case KindHatching: {
        const TColour fill = MakeRGB(byte(8), byte(9), byte(10));
        const TBrushGuard brush(c, fill, Qt::SolidPattern);
        const TPenGuard pen(c, 1, args.Mode == 1 ? colour : fill, args.Mode == 1 ? Qt::SolidLine : Qt::NoPen);
        ContextRectangle(c, x, y, x + byte(6) * 8, y + byte(7) * 8);
        break;
    }
    case KindLetter:
    case KindWord:
        DrawSyllableOrLetter(c, bar, x, y, args.ColumnX, 2 * GetHorizontalOffset(e, Cursor.CurrentLayout), columns,
            args.ColumnIndex, size, kind, byte(6), byte(7), byte(8), byte(10), byte(12), elementIndex,
            args.StaffIndex);
        break;
    case KindTempo:
        DrawTempo(c, e, x, y);
        break;
    case KindTimeSignatureChange:
        if (byte(10) && ViewState.RenderingOutput)
            break;
        if (byte(10)) {
            TFontRec saved;
            SaveFont(c, saved);
            TCanvasFont f = c.Canvas->Font();
            f.Colour = MakeRGB(200, 200, 200);
            c.Canvas->SetFont(f);
            DrawTimeSignature(c, x, staffBottomY, byte(8), byte(6), byte(7), byte(9), StaffStep, HeadShift, false);
            RestoreFont(c, saved);
        } else {
            DrawTimeSignature(c, x, staffBottomY, byte(8), byte(6), byte(7), byte(9), StaffStep, HeadShift, false);
        }
        break;
    case KindClefChange:
        DrawClef(c, byte(6), x, staffBottomY);
        break;
    case KindKeyChange:
        DrawKeyChange(c, bar, e, x, staffBottomY);
        break;
    case KindCatch:
        DrawCatch(c, columns, args, search, e, elementIndex, y, colour, size);
        break;
    case KindFiguredBass: {
        TFiguredBassFields fields;
        UnpackFiguredBass(e, fields);
        DrawFiguredBass(c, x + HeadShift / 2, y, colour, Round(scale), fields);
        break;
    }
    default:
        break;
    }
}

TColour ElementColour(TScoreElement* e, int kind, const TVoiceBarArgs& args)
{
    const bool invisible = IsRestOrNoteKind(kind) && IsInvisible(e);
    if (args.Mode == 1)
        return invisible ? DefaultColour(7) : args.Colour;
    if (invisible && !ViewState.RenderingOutput)
        return DefaultColour(9);
    if (WorkShowsLayerColours() && !ViewState.RenderingOutput)
        return LayerColour(GetElementLayer(e));
    return args.Colour;
}

} // namespace

bool WorkShowsLayerColours()
{
    return (WorkHeader().HeaderValues[ViewFlagsValue] & LayerColoursFlag) != 0;
}

TColour LayerColour(int layer)
{
    const size_t i = static_cast<size_t>(std::clamp(layer, 0, 5));
    return ViewState.LayerColours[i];
}

void ClearCatchPoints()
{
    CatchLists.clear();
}

int CatchPointCount()
{
    size_t n = 0;
    for (const auto& list : CatchLists)
        n += list.size();
    return static_cast<int>(n);
}

void DrawVoiceBar(TDrawContext c, TBarColumnList* columns, const TVoiceBarArgs& args, int& elementIndex,
    TBeamPointList& beams, TBar* bar, int32_t staffBottomY)
{
    if (!bar || elementIndex < 0 || elementIndex >= bar->Elements.Count())
        return;
    TScoreElement* e = bar->Elements[elementIndex];
    if (IsLayoutSpecific(e) && e->LayoutIndex != Cursor.CurrentLayout)
        return;
    const int kind = GetElementKind(e);
    const TColour t = ElementColour(e, kind, args);

    const TFontGuard fontGuard(c);
    c.Canvas->SetFontColour(t);
    const TBrushGuard brush(c, t, Qt::SolidPattern);
    const TPenGuard pen(c, std::max(1, HeadShift / 10), t, Qt::SolidLine);

    int32_t size = args.SizePercent;
    if (GetCueSize(e)) {
        const TSystemDef* sheet = ViewState.CursorSystemDef;
        size = kind == KindClefChange ? 80 : size * (sheet ? CueSizePercent(*sheet) : 60) / 100;
    }
    if (size > 0) {
        std::optional<TMusicSizeGuard> sized;
        if (size != 100)
            sized.emplace(c, std::max(1, 160 * size / 100));
        int32_t x = args.X;
        int32_t y = staffBottomY;
        int32_t headY = 0;
        if (kind == KindRest)
            DrawRest(c, elementIndex, x, y, bar, beams, headY, size, args.Mode, args.DotsApart, args.LedgerLines, t);
        else if (IsNoteKind(kind))
            DrawNoteOrChord(c, elementIndex, x, y, bar, beams, headY, size, args.Mode, args.DotsApart,
                args.LedgerLines, t, args.ColourByIndex);
        else if (IsSymbolKind(kind))
            DrawSymbol(c, columns, args, elementIndex, bar, e, kind, staffBottomY, t, size);
    }
}

namespace {

// The anchors of the staff of column i that pair with the key, in the
// anchors' order; empty when the column has no list for the staff.
std::span<const std::pair<uint64_t, int32_t>> PairedAnchors(
    TSpanLookups& lookups, const TBarColumn& column, int staff, uint64_t key, const TAnchorLookup*& lookup)
{
    lookup = nullptr;
    if (staff < 0 || static_cast<size_t>(staff) >= column.Spacing.SpanLists.size()
        || column.Spacing.SpanLists[static_cast<size_t>(staff)].empty())
        return {};
    lookup = &lookups.Anchors(column, staff);
    const auto byKey = [](const std::pair<uint64_t, int32_t>& a, uint64_t k) { return a.first < k; };
    const auto from = std::lower_bound(lookup->ByPair.begin(), lookup->ByPair.end(), key, byKey);
    auto to = from;
    while (to != lookup->ByPair.end() && to->first == key)
        ++to;
    return { from, to };
}

// Where the element's own anchor stands in the list; -1 when it has none
// there. Its partner stands after it (or before it) in bar order: element
// ids follow the order of entry, which an imported or edited bar need not
// share with the order of time.
int32_t OwnAnchorIndex(const TAnchorLookup& lookup, int32_t ownId)
{
    if (ownId == 0)
        return -1;
    const auto found
        = std::lower_bound(lookup.ById.begin(), lookup.ById.end(), std::make_pair(ownId, INT32_MIN));
    return found != lookup.ById.end() && found->first == ownId ? found->second : -1;
}

} // namespace

TSpanAnchor* FindNextColumnElement(TBarColumnList& columns, int layer, int spanNumber, int kind,
    const TColumnSearch& search)
{
    TScoreElement* own = search.Bar ? ElementOf(search.Bar, search.ElementIndex) : nullptr;
    const int32_t ownId = own ? own->Id : 0;
    const int voice = search.Bar ? search.Bar->VoiceIndex : -1;
    const uint64_t key = SpanPairKey(voice, layer, spanNumber, kind);
    TLookupsInUse lookups;
    for (int i = std::max(0, search.ColumnIndex); i < columns.Count(); ++i) {
        TBarColumn& column = *columns.At(i);
        const TAnchorLookup* lookup = nullptr;
        const auto paired = PairedAnchors(*lookups, column, search.StaffIndex, key, lookup);
        if (paired.empty())
            continue;
        auto& list = column.Spacing.SpanLists[static_cast<size_t>(search.StaffIndex)];
        if (i != search.ColumnIndex)
            return &list[static_cast<size_t>(paired.front().second)];
        const int32_t from = OwnAnchorIndex(*lookup, ownId);
        for (auto it = std::upper_bound(paired.begin(), paired.end(), std::make_pair(key, from));
             it != paired.end(); ++it)
            if (from >= 0 || list[static_cast<size_t>(it->second)].ElementId > ownId)
                return &list[static_cast<size_t>(it->second)];
    }
    return nullptr;
}

TSpanAnchor* FindPrevColumnElement(TBarColumnList& columns, int layer, int spanNumber, int kind,
    const TColumnSearch& search)
{
    TScoreElement* own = search.Bar ? ElementOf(search.Bar, search.ElementIndex) : nullptr;
    const int32_t ownId = own ? own->Id : 0;
    const int voice = search.Bar ? search.Bar->VoiceIndex : -1;
    const uint64_t key = SpanPairKey(voice, layer, spanNumber, kind);
    TLookupsInUse lookups;
    for (int i = std::min(search.ColumnIndex, columns.Count() - 1); i >= 0; --i) {
        TBarColumn& column = *columns.At(i);
        const TAnchorLookup* lookup = nullptr;
        const auto paired = PairedAnchors(*lookups, column, search.StaffIndex, key, lookup);
        if (paired.empty())
            continue;
        auto& list = column.Spacing.SpanLists[static_cast<size_t>(search.StaffIndex)];
        if (i != search.ColumnIndex)
            return &list[static_cast<size_t>(paired.back().second)];
        const int32_t from = OwnAnchorIndex(*lookup, ownId);
        const auto end = from >= 0 ? std::lower_bound(paired.begin(), paired.end(), std::make_pair(key, from))
                                   : paired.end();
        for (auto it = std::make_reverse_iterator(end); it != paired.rend(); ++it)
            if (from >= 0 || list[static_cast<size_t>(it->second)].ElementId < ownId)
                return &list[static_cast<size_t>(it->second)];
    }
    return nullptr;
}

uint64_t SpanPairKey(int32_t voice, int layer, int spanNumber, int kind)
{
    return (uint64_t { static_cast<uint32_t>(voice) } << 24) | (uint64_t(layer & 0xFF) << 16)
        | (uint64_t(spanNumber & 0xFF) << 8) | uint64_t(kind & 0xFF);
}

int FindElementIndexById(const TBar* bar, int32_t id)
{
    // A bar the pass has sorted since is walked.
    if (PassLookups)
        if (const int k = PassLookups->ElementIndex(bar, id); k < 0 || bar->Elements[k]->Id == id)
            return k;
    for (int k = 0; k < bar->Elements.Count(); ++k)
        if (bar->Elements[k]->Id == id)
            return k;
    return -1;
}

TSpanDrawingPass::TSpanDrawingPass()
    : m_lookups(std::make_unique<TSpanLookups>())
    , m_previous(std::exchange(PassLookups, m_lookups.get()))
{
}

TSpanDrawingPass::~TSpanDrawingPass()
{
    PassLookups = m_previous;
}

int32_t KeySignatureUnit()
{
    return StaffStep * 9 / 4;
}

bool IsBarEndKeyOrMetreChange(TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return (kind == KindKeyChange || kind == KindTimeSignatureChange) && GetElementPosition(e) >= EndOfBarPosition;
}

int32_t BarEndChangeExtent(TBar* bar, int32_t staffSize)
{
    const int64_t unit = int64_t { staffSize } * 9 / 4;
    const int64_t sign = unit * 4 / 5;
    const int64_t head = std::max<int64_t>(1, int64_t { GlyphWidthBlack } * staffSize * 8 / 1000);
    int64_t extent = 0;
    for (const TElementPtr& owned : bar->Elements) {
        TScoreElement* e = owned.get();
        if (!IsBarEndKeyOrMetreChange(e) || (IsLayoutSpecific(e) && e->LayoutIndex != Cursor.CurrentLayout))
            continue;
        int64_t width = 0;
        if (GetElementKind(e) == KindKeyChange) {
            // As DrawKeyChange walks: naturals, one unit, back a head, a
            // quarter head, the new key's signs.
            const TKeyChangeSigns k = KeyChangeSigns(e);
            const int naturals = !k.Naturals ? 0
                : k.Limit == 8 ? std::abs(k.OldKey)
                               : std::abs(k.OldKey) - std::abs(k.NewKey);
            width = head / 4 + std::abs(k.NewKey) * sign;
            if (k.Naturals)
                width += naturals * sign + unit - head;
        } else {
            if (GetElementByte(e, 10) != 0 && ViewState.RenderingOutput)
                continue;
            // Digits are centred half a head (two digits a head) on and
            // are wider than a head.
            const bool twoDigits = GetElementByte(e, 6) > 9 || GetElementByte(e, 7) > 9;
            width = GetElementByte(e, 8) != 0 ? head * 5 / 4 : twoDigits ? head * 11 / 4 : head * 3 / 2;
        }
        extent = std::max(extent, 2 * int64_t { GetHorizontalOffset(e, Cursor.CurrentLayout) } + width);
    }
    return extent > 0 ? SafeCoord(head + extent + head) : 0;
}

int ColumnOfAnchor(const TBarColumnList& columns, const TSpanAnchor* anchor, int nearColumn)
{
    const auto holds = [&](int i) {
        for (const auto& list : columns.At(i)->Spacing.SpanLists)
            if (!list.empty() && std::less_equal<const TSpanAnchor*>()(&list.front(), anchor)
                && std::less_equal<const TSpanAnchor*>()(anchor, &list.back()))
                return true;
        return false;
    };
    // Partners lie close to the column they are looked up from: the search
    // goes outward from there instead of over the whole line.
    const int n = columns.Count();
    const int near = std::clamp(nearColumn, 0, std::max(0, n - 1));
    for (int d = 0; near - d >= 0 || near + d < n; ++d) {
        if (near + d < n && holds(near + d))
            return near + d;
        if (d > 0 && near - d >= 0 && holds(near - d))
            return near - d;
    }
    return -1;
}

int32_t GetEventX(int32_t x0, TBar* bar, const TSpacingResult& spacing, int eventIndex, int layer)
{
    const double stretch = ViewState.SystemStretch;
    const auto advance = [&](int k) {
        const TSpacingSlot s = spacing.Column(k);
        return Round(ClampReal(s.Width * stretch + s.After * FixedSpaceUnit + spacing.Column(k + 1).Before * FixedSpaceUnit));
    };
    int64_t x = int64_t { x0 } + advance(eventIndex);
    for (int i = eventIndex + 1; i <= spacing.EventCount; ++i) {
        const double time = spacing.EventTime(i);
        bool hasNote = false;
        if (bar)
            for (int k = 0; k < bar->Elements.Count() && !hasNote; ++k) {
                TScoreElement* e = bar->Elements[k];
                hasNote = IsNoteKind(GetElementKind(e)) && GetElementLayer(e) == layer
                    && std::abs(GetElementPosition(e) - time) <= SpacingTimeTolerance;
            }
        if (hasNote)
            return SafeCoord(x - Round(spacing.Column(i).Before * FixedSpaceUnit));
        x += advance(i);
    }
    return SafeCoord(x);
}

} // namespace mvd
