/*
 * Measures how far each sign of a staff's bar reaches left and right of its event's x, and widens
 * a staff reach by those extents. Bound walks the bar's elements and finds each sign's extent in
 * extents_. When the extent is not there, Measure draws the bar's one element on a bounds device
 * and caches the result. The cache key is the element's packed bytes followed by the staff size
 * and the zoom. Measure changes the global music font size and StaffStep while drawing and sets
 * them back afterwards.
 */
#include "SignExtents.h"

#include "Bar.h"
#include "BarColumn.h"
#include "BoundsDevice.h"
#include "Canvas.h"
#include "Delphi.h"
#include "DrawContext.h"
#include "NoteDrawing.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreElement.h"
#include "SignSupport.h"
#include "SpacingTable.h"
#include "VoiceBar.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>
#include <optional>

namespace mvd {

namespace {

// The signs whose drawing reads only their own bytes and the place they
// are drawn at.
bool DrawnAtItsPlace(int kind)
{
    switch (kind) {
    case KindArpeggio:
    case KindChordSymbol:
    case KindStaccato:
    case KindAccent:
    case KindPortato:
    case KindNumbers:
    case KindPedal:
    case KindDynamics:
    case KindOrnament:
    case KindFermata:
    case KindArrow:
    case KindSquareBracket:
    case KindLines:
    case KindFingering:
    case KindAccordionRegister:
    case KindBreathMark:
    case KindJumpSign:
    case KindParenthesis:
    case KindBowing:
    case KindSingleAccidental:
    case KindTempo:
    case KindFiguredBass:
        return true;
    default:
        return false;
    }
}

// The element drawn at the middle of a bounds device with the resolution
// of the window's picture, which is large enough for any sign at any zoom:
// how far it reaches left and right of its place, in model units with a
// pixel to spare. None when it reaches the device's edge.
std::optional<std::pair<int32_t, int32_t>> Measure(
    TBar& bar, int index, int32_t staffSize, int32_t zoomNum, int32_t zoomDen)
{
    // The element is drawn at the centre of a 65536-pixel square, so it has 32768 pixels of room
    // on each side.
    constexpr int Side = 1 << 16;
    static const QImage picture(1, 1, QImage::Format_RGB32);
    TBoundsDevice device(picture, QSize(Side, Side));
    const int32_t musicSize = MusicFont.Size;
    const int32_t step = StaffStep;
    {
        QPainter painter(&device);
        painter.translate(Side / 2, Side / 2);
        TCanvas canvas(painter);
        TDrawContext c;
        InitDrawContext(c, &canvas, zoomDen, zoomNum);
        BeginScoreDraw(c, zoomDen, zoomNum);
        {
            std::optional<TMusicSizeGuard> music;
            // The font size is kept negated, so the guard is only needed when it differs from
            // staffSize * 8.
            if (MusicFont.Size != -(staffSize * 8))
                music.emplace(c, staffSize * 8);
            StaffStep = staffSize;
            TVoiceBarArgs args;
            args.Colour = NotationColour;
            TBeamPointList beams;
            int drawn = index;
            DrawVoiceBar(c, nullptr, args, drawn, beams, &bar, 0);
        }
        EndScoreDraw(c);
    }
    MusicFont.Size = musicSize;
    StaffStep = step;
    const QRect box = device.Bounds();
    // Nothing was drawn, so the sign needs no room on either side.
    if (box.isEmpty())
        return std::pair { 0, 0 };
    // A box that touches the device's edge may have been clipped, so its true reach is unknown.
    if (box.left() <= 0 || box.top() <= 0 || box.right() >= Side - 1 || box.bottom() >= Side - 1)
        return std::nullopt;
    // One pixel in model units, rounded up: zoomNum 2 and zoomDen 5 give 5 / 2 + 1 = 3.
    const int64_t pixel = zoomDen / zoomNum + 1;
    // With the same zoom, box.left 32700 gives (32700 - 32768) * 5 / 2 - 3 = -173.
    const int64_t left = (int64_t { box.left() } - Side / 2) * zoomDen / zoomNum - pixel;
    const int64_t right = (int64_t { box.right() } + 1 - Side / 2) * zoomDen / zoomNum + pixel;
    // Clamping against 0 keeps left at 0 or less and right at 0 or more, as extents_ requires.
    return std::pair { SafeCoord(std::min<int64_t>(0, left)), SafeCoord(std::max<int64_t>(0, right)) };
}

} // namespace

std::size_t TSignExtents::TKeyHash::operator()(const TKey& key) const
{
    // 64-bit FNV-1a over all 32 bytes of the key.
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t byte : key)
        hash = (hash ^ byte) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
}

void TSignExtents::Bound(TBar& bar, int32_t staffSize, const TBarColumn& column, const std::vector<double>& places,
    int32_t zoomNum, int32_t zoomDen, TStaffReach& reach)
{
    // A reach that is no longer wide is already bounded, and signs of a layout are not measured.
    if (!reach.Wide || Cursor.CurrentLayout >= 0 || zoomNum <= 0 || zoomDen <= 0 || staffSize <= 0)
        return;
    // The signs stand at their events' x, as the staff's bar is drawn.
    const TSpacingResult& sp = column.Spacing;
    const int64_t width = ColumnWidth(column);
    int64_t left = reach.Left;
    int64_t right = reach.Right;
    for (int i = 0; i < bar.Elements.Count(); ++i) {
        TScoreElement* e = bar.Elements[i];
        const int kind = GetElementKind(e);
        // Span ends and lyric syllables are not measured here.
        if (!IsSymbolKind(kind) || IsSpanKind(kind) || (kind == KindWord && GetElementByte(e, 9) != 0))
            continue;
        // Returning here leaves the reach and its Wide flag as they were.
        if (!DrawnAtItsPlace(kind) || IsReference(e) || IsLayoutSpecific(e))
            return;
        // The key bytes after the staff size and zoom stay zero.
        TKey key {};
        std::memcpy(key.data(), e->Packed.data(), e->Packed.size());
        const int32_t facts[3] = { staffSize, zoomNum, zoomDen };
        std::memcpy(key.data() + e->Packed.size(), facts, sizeof facts);
        auto found = extents_.find(key);
        if (found == extents_.end()) {
            const std::optional<std::pair<int32_t, int32_t>> measured = Measure(bar, i, staffSize, zoomNum, zoomDen);
            // Nothing is cached, so the sign is measured again on the next call.
            if (!measured)
                return;
            found = extents_.emplace(key, *measured).first;
        }
        const double position = GetElementPosition(e);
        size_t j = 0;
        // Stops at the first event not earlier than the sign's position, or at the last place.
        while (j + 1 < places.size() && position > sp.EventTime(static_cast<int>(j)) + SpacingTimeTolerance)
            ++j;
        const int64_t place = places.empty() ? 0 : Round(ClampReal(places[j]));
        left = std::min(left, place + found->second.first);
        // Right is measured past the column's end: place 300, extent 40 and width 320 give 20.
        right = std::max(right, place + found->second.second - width);
    }
    reach.Left = SafeCoord(left);
    reach.Right = SafeCoord(right);
    reach.Wide = false;
}

} // namespace mvd
