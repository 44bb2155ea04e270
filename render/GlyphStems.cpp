/*
 * Draws note stems as runs of repeated font glyph pieces rather than lines. DrawGlyphStem turns a
 * signed length in staff steps into pieces spaced along the stem, using long pieces from seven
 * steps up and short ones below. DrawPieces keeps only the positions inside the visible rows and
 * draws them in one text call. DrawBeamedStems measures how far a beamed note's head lies from the
 * line joining the beam's end stems and asks DrawGlyphStem for a stem of that length.
 */
#include "GlyphStems.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "SignSupport.h"
#include "Work.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstdlib>

namespace mvd {

namespace {

constexpr uint8_t LongPieceUp = 160;
constexpr uint8_t LongPieceDown = 161;
constexpr uint8_t PieceUp = 'l';
constexpr uint8_t PieceDown = '|';
constexpr uint8_t ShortPieceUp = 'M';
constexpr uint8_t ShortPieceDown = 'N';
// Styles up to this value use the long pieces and draw no short stems.
constexpr int LongestShortStyle = 2;
constexpr int PercussionStaff = 1;

// Only pieces on the device are drawn: a stem length read from a damaged
// file could otherwise ask for millions of them.
void DrawPieces(TDrawContext c, int32_t x, int32_t y, int direction, uint8_t piece, int64_t count, int64_t pitch,
    int64_t divisor, int64_t lastOffset, bool drawFirst, int64_t margin)
{
    int64_t top, bottom;
    VisibleModelRows(c, margin, top, bottom);
    QVarLengthArray<QPoint, 16> points;
    const auto draw = [&](int64_t at) {
        if (at >= top && at <= bottom)
            points.emplace_back(x, static_cast<int32_t>(at));
    };
    if (drawFirst)
        draw(y);
    // Piece i sits i*pitch/divisor units from y, multiplied before dividing so rounding never
    // builds up; with step 10 at 100% the long pitch is 6000/100 = 60 units.
    int64_t first = 1, last = count;
    if (count >= 1 && ClipSeries(y, direction * double(pitch) / double(divisor), top, bottom, first, last))
        for (int64_t i = first; i <= last; ++i)
            draw(y + direction * (i * pitch / divisor));
    // The end piece goes at lastOffset so the stem reaches its full length whatever the count of
    // whole pieces.
    draw(y + direction * lastOffset);
    DrawTextAtPoints(c, points, GlyphText(piece));
}

} // namespace

void DrawGlyphStem(TDrawContext c, int32_t x, int32_t y, TColour colour, bool noFirstPiece, int style,
    int32_t step, int32_t sizePercent, double length)
{
    c.Canvas->SetFontColour(colour);
    if (step <= 0 || sizePercent <= 0 || std::isnan(length))
        return;
    // A negative length is a stem going up, towards smaller y.
    const bool up = length < 0;
    const int direction = up ? -1 : 1;
    const double magnitude = std::min(std::fabs(length), 1e9);
    // Steps and sizes beyond these give stems larger than any page.
    const int64_t scale = int64_t { std::min(step, 1 << 16) } * std::min(sizePercent, 1 << 16);
    // A piece reaches at most seven steps from where it is drawn.
    const int64_t margin = 8 * scale / 100 + 1;
    if (magnitude >= 7) {
        const uint8_t piece
            = style <= LongestShortStyle ? (up ? LongPieceUp : LongPieceDown) : (up ? PieceUp : PieceDown);
        const int64_t whole = static_cast<int64_t>(magnitude);
        // Length 20 at step 10 and 100% gives (20-7)/6 = 2 pieces after the first, at 60 and 120,
        // and the end piece at 13*1000/100 = 130.
        const int64_t count = (whole - 7) / 6;
        const int64_t last = static_cast<int64_t>((magnitude - 7) * static_cast<double>(scale)) / 100;
        DrawPieces(c, x, y, direction, piece, count, 6 * scale, 100, last, true, margin);
        return;
    }
    if (magnitude < 1 || style <= LongestShortStyle)
        return;
    const uint8_t piece = up ? ShortPieceUp : ShortPieceDown;
    // Short pieces come every half step: length 3 at step 10 and 100% gives 4 pieces 5 units
    // apart, the end one at 20.
    const int64_t count = static_cast<int64_t>((magnitude - 1) * 10) / 5;
    const int64_t last = static_cast<int64_t>((magnitude - 1) * static_cast<double>(scale)) / 100;
    DrawPieces(c, x, y, direction, piece, count, 5 * scale, 1000, last, !noFirstPiece, margin);
}

void DrawBeamedStems(TDrawContext c, TBar* bar, TColour colour, TScoreElement* first, int32_t firstY,
    int32_t firstX, double firstOffset, TScoreElement* last, int32_t lastY, int32_t lastX, double lastOffset,
    TScoreElement* note, int32_t noteY, int32_t noteX, int32_t headWidth, int32_t sizePercent)
{
    const int32_t s = StaffStep;
    if (s == 0 || sizePercent <= 0 || !bar || !first || !last || !note)
        return;
    const double p = sizePercent;
    const double y = noteY - double(GetPitchStep(note) - 16) * s;
    // Each beam end is its stem's head row moved by its offset scaled by the size; a negative
    // offset puts that end on the head's right edge.
    const double y1 = firstY - double(GetPitchStep(first) - 16) * s + s * firstOffset * p / 100;
    const double x1 = firstOffset >= 0 ? firstX : double(firstX) + headWidth;
    const double y2 = lastY - double(GetPitchStep(last) - 16) * s + p * (s * lastOffset) / 100;
    const double x2 = lastOffset >= 0 ? lastX : double(lastX) + headWidth;
    // Ends at one x give no beam line to end on.
    if (x2 == x1)
        return;
    const double k = (y2 - y1) / (x2 - x1);
    // d is the beam line's height above the note; for a head lying below the line it is taken at
    // the head's right edge instead.
    double d = y1 + (noteX - x1) * k;
    if (y > d)
        d = y1 + k * (double(headWidth) + noteX - x1);
    double e = d - y;
    // Where e's sign differs from lastOffset's, the stem grows with the note value above 5: at
    // 100% and value 7, by 3.2 steps.
    if (lastOffset * e < 0)
        e += (e < 0 ? -1 : 1) * p * s * double(GetNoteValue(note) - 5) * 8 / 500;
    bool noFirstPiece = false;
    const TVoice* voice = bar->VoiceIndex >= 0 && bar->VoiceIndex < VoiceList().Count()
        ? VoiceList().Get(bar->VoiceIndex)
        : nullptr;
    if (voice && voice->Header.NotationKind == PercussionStaff) {
        const int head = GetNoteHeadType(note);
        noFirstPiece = head == 1 || head == 2 || head == 6;
    }
    // The length goes over in steps at 100% size, which DrawGlyphStem scales back by step and
    // size; style 3 allows short pieces.
    DrawGlyphStem(c, noteX, SafeCoord(static_cast<int64_t>(ClampReal(y))), colour, noFirstPiece, 3, s, sizePercent,
        ClampReal(e * 100 / p / s, 1e9));
}

} // namespace mvd
