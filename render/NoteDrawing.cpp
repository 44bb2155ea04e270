/*
 * Draws notes and chords, rests, stems, flags, tremolo strokes, dots, accidentals, tuplet numbers,
 * ledger lines and beams on a canvas. Positions come from pitch steps times the global StaffStep,
 * with HeadShift and GlyphStep for widths. ViewState.RenderingOutput hides invisible elements, and
 * Cursor.CurrentLayout picks offsets. DrawNoteOrChord places the head and draws ledgers. A single
 * note gets its stem and flag there. A note whose beam state ends a group is appended to the
 * TBeamPointList, whose first point marks the group's start. DrawBeamGroup then draws the stems
 * and beams, and the list is cleared for the next group.
 */
#include "NoteDrawing.h"

#include "Bar.h"
#include "Delphi.h"
#include "DrawContextGuards.h"
#include "GlyphStems.h"
#include "GlyphTables.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SignSupport.h"
#include "ViewState.h"
#include "Work.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace mvd {

namespace {

// Value codes grow as notes get shorter. Codes above Eighth take further flags, and beam levels in
// DrawBeamGroup.
constexpr int Longa = 0;
constexpr int Whole = 2;
constexpr int Half = 3;
constexpr int Quarter = 4;
constexpr int Eighth = 5;
constexpr int SmallHead = 5;
constexpr int PsalmHead = 4;
constexpr int NoLedgerHead = 15;
constexpr int PercussionStyle = 1;
constexpr int OtherStemStyle = 4;
constexpr uint8_t Ledger = '_';
constexpr uint8_t SmallLedgerStemDown = 253;
constexpr uint8_t SmallLedgerStemUp = 239;
constexpr uint8_t Dot = '.';
constexpr uint8_t BrevisRest = 227;
constexpr int MaxTremolo = 5;
// The bit of header value ViewFlagsValue that turns tuplet numbers on in DrawTupletNumber.
constexpr int TupletNumbersFlag = 1 << 2;
constexpr int ViewFlagsValue = 14;

// Null for a missing bar or an index outside its elements; every caller tests the result before
// use.
TScoreElement* ElementAt(TBar* bar, int index)
{
    if (!bar || index < 0 || index >= bar->Elements.Count())
        return nullptr;
    return bar->Elements[index];
}

// Null when the bar's voice index lies outside VoiceList, so VoiceStyle falls back to style 0.
const TVoice* VoiceOf(const TBar* bar)
{
    if (!bar || bar->VoiceIndex < 0 || bar->VoiceIndex >= VoiceList().Count())
        return nullptr;
    return VoiceList().Get(bar->VoiceIndex);
}

int VoiceStyle(const TBar* bar)
{
    const TVoice* voice = VoiceOf(bar);
    return voice ? voice->Header.NotationKind : 0;
}

int32_t Offset2(TScoreElement* e)
{
    return 2 * GetHorizontalOffset(e, Cursor.CurrentLayout);
}

// Clamps the product before rounding. For example, 2.5 steps with step 8 gives 20.
int32_t RoundSteps(double steps, int32_t step)
{
    return static_cast<int32_t>(Round(ClampReal(steps * step)));
}

int StemSign(double length)
{
    return length > 0 ? 1 : (length < 0 ? -1 : 0);
}

// Only heads 1, 2 and 6 in a percussion-style voice count; the stem drawer gets this as a flag.
bool IsPercussionHead(const TBar* bar, TScoreElement* e)
{
    const int head = GetNoteHeadType(e);
    return VoiceStyle(bar) == PercussionStyle && (head == 1 || head == 2 || head == 6);
}

// Ledger lines i (staff step 2i) from first to last, inclusive, in either
// direction.
void DrawLedgerRange(TDrawContext c, int32_t x, int32_t staffBottomY, int first, int last, uint8_t glyph,
    int32_t widenBy)
{
    // The loop body runs before the end test, so first == last draws one line. The direction
    // follows the comparison, so last is always reached. For example, i = 13 lies at staffBottomY
    // - 10 * StaffStep, which is pitch step 26.
    const int stepDir = first <= last ? 1 : -1;
    for (int i = first;; i += stepDir) {
        const int32_t y = staffBottomY - (2 * i - 16) * StaffStep;
        DrawGlyph(c, x, y, glyph);
        if (widenBy)
            DrawGlyph(c, x + widenBy, y, glyph);
        if (i == last)
            break;
    }
}

void DrawStemAndFlag(TDrawContext c, TBar* bar, TScoreElement* e, int32_t headX, int32_t noteY,
    int32_t sizePercent, TColour colour)
{
    const int value = GetNoteValue(e);
    const double length = GetStemLength(e);
    const int state = GetBeamState(e);
    const int style = VoiceStyle(bar);
    // Voices below OtherStemStyle stem half notes and shorter plus the longa. Styles from
    // OtherStemStyle on stem every value except quarter and eighth.
    const bool stemmed = style < OtherStemStyle ? (value >= Half || value == Longa)
                                                : (value != Quarter && value != Eighth);
    if (stemmed)
        DrawGlyphStem(c, headX, noteY, colour, IsPercussionHead(bar, e), value, StaffStep, sizePercent, length);

    const bool up = length < 0;
    // The abbreviation's execution value is a value code: a flagged note
    // takes as many strokes as the execution is shorter than its value, an
    // unflagged one as many as it is shorter than a quarter. The font holds
    // one to five strokes.
    const int execution = GetAbbreviation(e) ? GetTupletNumber(e) : 0;
    // Example: execution 7 on an eighth (5) gives 2 flagged strokes, and execution 6 on an
    // unbeamed note gives 2 plain strokes.
    const int flaggedStrokes = execution - value;
    const int plainStrokes = execution - Quarter;
    // Beam states 1 and 19 take a flag, and 19 also takes an extra glyph at the flag position.
    if (state == 1 || state == 19) {
        // The flag sits seven staff steps back toward the head from the stem end.
        const int32_t flagY = noteY + RoundSteps(length, StaffStep) + (up ? 7 : -7) * StaffStep;
        if (value >= Eighth)
            DrawGlyph(c, headX, flagY, FlagGlyph(value, StemSign(length)));
        if (GetAbbreviation(e) && flaggedStrokes >= 1 && flaggedStrokes <= MaxTremolo) {
            const double stemEnd = ClampReal(length * StaffStep + noteY);
            // The strokes sit three glyph steps from the stem end for an eighth and one step
            // further for each shorter value.
            const double lift = 3.0 * GlyphStep + double(value - 5) * GlyphStep;
            // The glyph code is a base plus the stroke count, one base per stem direction.
            if (up)
                DrawGlyph(c, headX + HeadShift - HeadShift / 2, static_cast<int32_t>(Round(stemEnd + lift)),
                    static_cast<uint8_t>(199 + execution - value));
            else
                DrawGlyph(c, headX - HeadShift / 2, static_cast<int32_t>(Round(stemEnd - lift)),
                    static_cast<uint8_t>(214 + execution - value));
        }
        if (state == 19)
            DrawGlyph(c, headX, flagY, up ? 'v' : 'x');
    } else if (state == 0 && GetAbbreviation(e) && plainStrokes >= 1 && plainStrokes <= MaxTremolo) {
        const int32_t y = static_cast<int32_t>(Round(ClampReal(noteY + length * StaffStep)));
        const int32_t sx = value <= Whole ? headX : (up ? headX + HeadShift / 2 : headX - HeadShift / 2);
        DrawGlyph(c, sx, y, static_cast<uint8_t>(up ? 195 + execution : 210 + execution));
    }
}

void DrawTupletNumber(TDrawContext c, TScoreElement* e, int32_t headX, int32_t noteY)
{
    const int tuplet = GetTupletNumber(e);
    // Tuplet numbers show only on the default layout (index below zero), for tuplets above 1, with
    // the view flag set.
    if (Cursor.CurrentLayout >= 0 || tuplet <= 1
        || !(WorkHeader().HeaderValues[ViewFlagsValue] & TupletNumbersFlag))
        return;
    // The guard restores the canvas font when the function returns, so the quartered Arial font
    // does not leak to later drawing.
    const TFontGuard font(c);
    TCanvasFont f = c.Canvas->Font();
    f.Name = QStringLiteral("Arial");
    f.Italic = true;
    f.Bold = false;
    f.Underline = false;
    f.Height = f.Height / 4;
    f.Colour = MakeRGB(250, 255, 0);
    f.Escapement = 0;
    c.Canvas->SetFont(f);
    c.Align = 0;
    DrawTextAligned(c, headX + static_cast<int32_t>(Round(StaffStep / 2.2)),
        noteY + static_cast<int32_t>(Round(StaffStep / 1.5)), std::to_string(tuplet));
}

void DrawNoteDots(TDrawContext c, TScoreElement* e, int32_t headX, int32_t noteY, bool dotsApart)
{
    const int dots = GetDots(e);
    // The low two bits hold the dot count, 0 to 3. The value above them must be exactly 1 to place
    // the dot a step above.
    const int count = dots & 3;
    if (count == 0)
        return;
    const bool above = (dots >> 2) == 1;
    const int value = GetNoteValue(e);
    const int32_t h = HeadShift;
    // Example with h = 12 on a stem-down quarter: 3 + 12 = 15, then plus twice the dot distance. A
    // stem-up note with mirrored head or dotsApart adds 2h instead of h.
    int32_t offset = value <= 1 ? 3 * h / 2 : (value == Whole ? 3 * h / 4 : h / 4);
    offset += (GetStemLength(e) < 0 && (dotsApart || IsHeadMirrored(e))) ? 2 * h : h;
    offset += 2 * GetDotDistance(e);
    const int step = GetPitchStep(e);
    // An odd pitch step keeps the dot at the note's height. An even one moves it a staff step up
    // or down.
    const int32_t y = step % 2 != 0 ? noteY : (above ? noteY - StaffStep : noteY + StaffStep);
    for (int k = 0; k < count; ++k)
        DrawGlyph(c, headX + offset + k * (h / 2), y, Dot);
}

// x is a reference, so the accidental's offset and small-head shift move the caller's x as well.
void DrawAccidental(TDrawContext c, TScoreElement* e, int32_t& x, int32_t noteY)
{
    const int code = GetAccidental(e);
    if (code == 0)
        return;
    x += 2 * GetAccidentalOffset(e);
    const bool small = GetNoteHeadType(e) == SmallHead;
    const TAccidentalGlyphs glyphs = AccidentalGlyphs(code, small);
    // Small heads shift the accidental right except for codes 6, 7 and 8, by a quarter head with
    // the stem down and a third with the stem up.
    if (small && code != 6 && code != 7 && code != 8)
        x += GetStemLength(e) > 0 ? HeadShift / 4 : HeadShift / 3;
    std::string text;
    const int bracket = GetAccidentalBracket(e);
    if (bracket == 1)
        text += '(';
    else if (bracket == 2)
        text += ':';
    text += static_cast<char>(glyphs.First);
    if (glyphs.Second)
        text += static_cast<char>(glyphs.Second);
    if (bracket == 1)
        text += ')';
    else if (bracket == 2)
        text += ';';
    // Code 10 is drawn at 70 percent font height, left of x, under a font guard that restores the
    // height.
    if (code == 10) {
        const TFontGuard font(c);
        c.Canvas->SetFontHeight(c.Canvas->Font().Height * 7 / 10);
        c.Align = 0;
        DrawTextAligned(c, x - static_cast<int32_t>(Round((HeadShift / 3) * 3.3)), noteY, text);
        return;
    }
    c.Align = 2;
    DrawTextAligned(c, x, noteY, text);
}

} // namespace

bool TBeamPointList::Add(const TBeamPoint& point)
{
    // A full list rejects the point and returns false; coordinates are stored clamped.
    if (count_ >= Capacity)
        return false;
    points_[static_cast<size_t>(count_++)] = { SafeCoord(point.X), SafeCoord(point.Y), point.ElementIndex };
    return true;
}

void TBeamPointList::AddGroupEnd(const TBeamPoint& point)
{
    // When full, the group's end overwrites the last slot, so the last point is always the end
    // element DrawBeamGroup reads.
    if (!Add(point))
        points_[Capacity - 1] = { SafeCoord(point.X), SafeCoord(point.Y), point.ElementIndex };
}

void DrawNoteOrChord(TDrawContext c, int elementIndex, int32_t& x, int32_t& staffBottomY, TBar* bar,
    TBeamPointList& beams, int32_t& noteY, int32_t sizePercent, int mode, bool dotsApart, bool ledgerLines,
    TColour colour, bool colourByIndex)
{
    TScoreElement* e = ElementAt(bar, elementIndex);
    // noteY defaults to the staff bottom, so the caller gets a value even when nothing is drawn.
    noteY = staffBottomY;
    if (!e || (IsInvisible(e) && ViewState.RenderingOutput))
        return;
    c.Align = 0;
    x = SafeCoord(x);
    staffBottomY = SafeCoord(staffBottomY);
    const int value = GetNoteValue(e);
    const int step = GetPitchStep(e);
    const int head = GetNoteHeadType(e);
    const double length = GetStemLength(e);
    int32_t headX = x + Offset2(e);
    const uint8_t ledger = head == SmallHead ? (length > 0 ? SmallLedgerStemDown : SmallLedgerStemUp) : Ledger;
    if (IsHeadMirrored(e)) {
        // Mirroring moves the head one head width, using WideHeadShift for values 0 and 1, to the
        // right for stem-up notes and to the left otherwise.
        const int32_t shift = value > 1 ? HeadShift : WideHeadShift;
        headX += length < 0 ? shift : -shift;
    }

    if (ledgerLines && head != NoLedgerHead) {
        // Whole and longer notes get a second ledger glyph shifted right to widen the line under
        // their wider heads.
        const int32_t widen = value == Whole ? HeadShift / 3 + 1 : (value < Whole ? 2 * HeadShift / 3 : 0);
        if (step >= 26)
            DrawLedgerRange(c, headX, staffBottomY, 13, step / 2, ledger, widen);
        else if (step <= 14)
            DrawLedgerRange(c, headX, staffBottomY, 7, (step + 1) / 2, ledger, widen);
    }

    // Example: step 20 gives staffBottomY - 4 * StaffStep. Heads 13 and 16 sit one staff step
    // lower.
    noteY = staffBottomY - (step - 16) * StaffStep + (head == 13 || head == 16 ? StaffStep : 0);

    const int state = GetBeamState(e);
    // States 0, 1 and 19 draw the note's own stem, and 4, 6 and 14 close a beam group. Any other
    // state draws no stem here, leaving it to the group.
    if (state == 0 || state == 1 || state == 19) {
        DrawStemAndFlag(c, bar, e, headX, noteY, sizePercent, colour);
    } else if (state == 4 || state == 6 || state == 14) {
        beams.AddGroupEnd({ headX, staffBottomY, elementIndex });
        // A group whose start point has the end's x is not drawn, but the list is cleared either
        // way.
        if (beams[0].X != headX)
            DrawBeamGroup(c, bar, colour, sizePercent, beams, elementIndex, beams[0].ElementIndex, headX,
                beams[0].X);
        beams.Clear();
    }

    {
        const TFontGuard font(c);
        if (colourByIndex && mode != 1) {
            if (const TVoice* voice = VoiceOf(bar)) {
                // The low three bits of the colour index pick the voice colour; mode 1 keeps the
                // current colour.
                c.Canvas->SetFontColour(voice->Header.Colours[static_cast<size_t>(GetColorIndex(e) & 7)]);
            }
        }
        if (head == PsalmHead && VoiceStyle(bar) == 0) {
            int32_t tailX = headX;
            if (IsHeadMirrored(e))
                tailX += length < 0 ? HeadShift : -HeadShift;
            // A psalm head in a style-0 voice draws an extra glyph, moved with a mirrored head,
            // before the head itself.
            DrawGlyph(c, tailX, noteY, value <= Whole ? 226 : 225);
        }
        DrawGlyph(c, headX, noteY, HeadGlyph(head, value, StemSign(length)));
    }

    DrawTupletNumber(c, e, headX, noteY);
    DrawNoteDots(c, e, headX, noteY, dotsApart);
    // The accidental comes last because it moves x.
    DrawAccidental(c, e, x, noteY);
}

void DrawRest(TDrawContext c, int elementIndex, int32_t& x, int32_t staffBottomY, TBar* bar,
    TBeamPointList& beams, int32_t& restY, int32_t sizePercent, int mode, bool dotsApart, bool ledgerLines,
    TColour colour)
{
    (void)beams;
    (void)sizePercent;
    (void)mode;
    (void)dotsApart;
    (void)colour;
    TScoreElement* e = ElementAt(bar, elementIndex);
    restY = staffBottomY;
    if (!e)
        return;
    int value = GetNoteValue(e);
    // Style-4 voices lower the value code by three, never below 0.
    if (VoiceStyle(bar) == OtherStemStyle)
        value = std::max(0, value - 3);
    if (IsInvisible(e) && ViewState.RenderingOutput)
        return;
    c.Align = 0;
    x = SafeCoord(x) + Offset2(e);
    staffBottomY = SafeCoord(staffBottomY);
    const double shift = GetStemLength(e);
    const bool oneLine = bar->Header.StaffLines == 1;
    int32_t y;
    // Whole rests hang six steps above the staff bottom, or four on a one-line staff, and values
    // below 5 sit at four. Value 5 and shorter rests drop two steps per value: 5, then 3, then 1.
    // The stem length serves as an extra vertical shift.
    if (value == Whole)
        y = staffBottomY - RoundSteps(shift + (oneLine ? 4 : 6), StaffStep);
    else if (value < 5)
        y = staffBottomY - RoundSteps(shift + 4, StaffStep);
    else
        y = staffBottomY - RoundSteps(shift + (5 - 2 * (value - 5)), StaffStep);
    const int k = value >= 6 ? value - 5 : 0;
    // Each value beyond 5 moves the rest left a third of a head.
    DrawGlyph(c, x - HeadShift * k / 3, y, RestGlyph(value));

    const int dots = GetDots(e);
    const int count = dots & 3;
    if (value == Longa && count > 0)
        DrawGlyph(c, x, y + 4 * StaffStep, BrevisRest);

    // Dots are placed from the four-step position whatever the rest's value.
    y = staffBottomY - RoundSteps(shift + 4, StaffStep);
    const bool above = (dots >> 2) == 1;
    const int32_t dotY
        = GetPitchStep(e) % 2 != 0 ? y : (above ? y - StaffStep : y + StaffStep);
    for (int i = 1; i <= count; ++i)
        DrawGlyph(c, x + 3 * HeadShift / 4 + i * (HeadShift / 2), dotY, Dot);
    // Whole rests report a position two steps higher.
    restY = value == Whole ? y - 2 * StaffStep : y;

    if (StaffStep <= 0)
        return;
    const int64_t d = int64_t { restY } - staffBottomY;
    // d is negative above the staff bottom, so steps counts staff steps up from it.
    const int64_t steps = -d / StaffStep;
    // With ledger lines on for head type 0, the whole range up to the rest is drawn. Otherwise
    // only whole and longer rests get ledgers, and just the outermost line.
    const bool all = ledgerLines && GetNoteHeadType(e) == 0;
    if (!all && value > Whole)
        return;
    // Lines beyond the ledger range of any staff are not drawn.
    const auto line = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -60, 60)); };
    if (d < -9 * int64_t { StaffStep }) {
        // Example: 12 steps up gives (12 + 16) / 2 = 14, which is the line at step 28.
        const int top = line((steps + 16) / 2);
        if (top >= 13)
            DrawLedgerRange(c, x, staffBottomY, all ? 13 : top, top, Ledger, 0);
    } else if (d > 0) {
        // Division truncates toward zero. For example, 3 steps down gives (14) / 2 = 7, and 5 down
        // gives 5.
        const int bottom = line((steps + 17) / 2);
        if (bottom <= 7)
            DrawLedgerRange(c, x, staffBottomY, all ? 7 : bottom, bottom, Ledger, 0);
    }
}

void FillSlantedBar(TDrawContext c, int32_t x1, int32_t y1, TColour colour, int32_t thickness, int32_t y2,
    int32_t x2)
{
    const int64_t t = thickness;
    const auto at = [](int64_t x, int64_t y) { return QPoint(SafeCoord(x), SafeCoord(y)); };
    // Example with t = 10: the bar runs from 11 above to 1 below each end's y. With no pen, only
    // the fill is painted.
    const std::array<QPoint, 4> points = { at(x1, y1 - 11 * t / 10), at(x1, y1 + t / 10), at(x2, y2 + t / 10),
        at(x2, y2 - 11 * t / 10) };
    const TBrushGuard brush(c, colour, Qt::SolidPattern);
    const TPenGuard pen(c, 0, colour, Qt::NoPen);
    ContextPolygon(c, points, static_cast<int>(points.size()));
}

void DrawBeamPart(TDrawContext c, int32_t lineX1, int32_t lineY1, TColour colour, int32_t toX, int32_t fromX,
    int32_t thickness, int32_t lineY2, int32_t lineX2)
{
    // A line of zero or negative width draws nothing and avoids dividing by zero.
    if (lineX2 <= lineX1)
        return;
    toX = SafeCoord(toX);
    fromX = SafeCoord(fromX);
    // Example: a line from (0,100) to (100,80) has slope -0.2, so a part from 20 to 50 runs from y
    // 96 to y 90.
    const double slope = (double(lineY2) - lineY1) / (double(lineX2) - lineX1);
    const auto yAt = [&](int32_t px) {
        return static_cast<int32_t>(Round(ClampReal(lineY1 + (double(px) - lineX1) * slope)));
    };
    FillSlantedBar(c, fromX, yAt(fromX), colour, thickness, yAt(toX), toX);
}

void DrawBeamGroup(TDrawContext c, TBar* bar, TColour colour, int32_t sizePercent, const TBeamPointList& beams,
    int lastElementIndex, int firstElementIndex, int32_t lastX, int32_t firstX)
{
    TScoreElement* first = ElementAt(bar, firstElementIndex);
    TScoreElement* last = ElementAt(bar, lastElementIndex);
    const int count = beams.Count();
    if (!first || !last || count < 2)
        return;
    lastX = SafeCoord(lastX);
    firstX = SafeCoord(firstX);
    const int32_t s = StaffStep;
    const int32_t h = HeadShift;
    const int64_t a = sizePercent;
    const double lengthF = GetStemLength(first);
    const double lengthN = GetStemLength(last);
    const int valueF = GetNoteValue(first);
    const int valueN = GetNoteValue(last);
    // The points store the staff bottom as Y, so each head's y is recomputed from its pitch.
    const int32_t headYF = beams[0].Y - (GetPitchStep(first) - 16) * s;
    const int32_t headYN = beams[count - 1].Y - (GetPitchStep(last) - 16) * s;
    const auto stemEnd = [&](int32_t headY, double length) {
        return SafeCoord(headY + int64_t { RoundSteps(length, s) } * a / 100);
    };
    int64_t yF = stemEnd(headYF, lengthF);
    int64_t yN = stemEnd(headYN, lengthN);

    // Stems that point apart meet a beam between them; the first one reaches
    // further, on a local length only, so that drawing never writes the note.
    double firstLength = lengthF;
    if (StemSign(lengthF) * StemSign(lengthN) < 0)
        firstLength += StemSign(lengthF) * double(a) * ((valueF - 5) * 8) / 500;
    const bool printing = ViewState.RenderingOutput;
    // Stems for half notes and shorter are hidden for invisible elements only in output rendering.
    if (valueF >= Half && (!IsInvisible(first) || !printing))
        DrawGlyphStem(c, firstX, headYF, colour, IsPercussionHead(bar, first), valueF, s, sizePercent, firstLength);
    if (valueN >= Half && (!IsInvisible(last) || !printing))
        DrawGlyphStem(c, lastX, headYN, colour, IsPercussionHead(bar, last), valueN, s, sizePercent, lengthN);
    // Inner stems are drawn only for groups with distinct ends, for points 1 to count - 2.
    if (lastX != firstX) {
        for (int i = 1; i < count - 1; ++i) {
            TScoreElement* note = ElementAt(bar, beams[i].ElementIndex);
            if (note)
                DrawBeamedStems(c, bar, colour, first, beams[0].Y, firstX, lengthF, last, beams[count - 1].Y,
                    lastX, lengthN, note, beams[i].Y, beams[i].X, h, sizePercent);
        }
    }

    int64_t x1 = firstX;
    int64_t x2 = lastX;
    // Stem-up ends move the beam a head right and a glyph step down. Stemless ends move it 0.6 or
    // 0.4 of a head.
    if (lengthF < 0 && valueF >= Half) {
        x1 += h;
        yF += GlyphStep;
    } else if (valueF <= Whole) {
        x1 += h * 6 / 10;
    }
    if (lengthN < 0 && valueN >= Half) {
        x2 += h;
        yN += GlyphStep;
    } else if (valueN <= Whole) {
        x2 += h * 4 / 10;
    }
    const int stateF = GetBeamState(first);
    const int stateN = GetBeamState(last);
    if ((GetAbbreviation(first) && stateF == 2) || (GetAbbreviation(last) && stateN == 4)) {
        if (x2 != x1) {
            // Extending by h at each end keeps the slope: each y moves by h times the slope.
            const int64_t dy = static_cast<int64_t>(Round(double(h) * double(yN - yF) / double(x2 - x1)));
            yF -= dy;
            yN += dy;
        }
        x1 -= h;
        x2 += h;
    }
    int32_t lx1 = SafeCoord(x1), lx2 = SafeCoord(x2), ly1 = SafeCoord(yF), ly2 = SafeCoord(yN);
    const int32_t g = GlyphStep;
    {
        int32_t from = lx1, to = lx2;
        if (GetAbbreviation(first) && stateF == 5 && valueF == Quarter) {
            from += h / 2;
            to -= h / 2;
        }
        DrawBeamPart(c, lx1, ly1, colour, to, from, g, ly2, lx2);
    }

    const auto element = [&](int j) { return ElementAt(bar, beams[j].ElementIndex); };
    // Example: s = 10 and size 100 give 24000 / 1400 = 17. Each level moves both ends by this
    // toward the heads, adding up across levels.
    const int32_t levelStep = static_cast<int32_t>(int64_t { s } * 8 * a * 3 / 1400);
    for (int level = 1; level <= 4; ++level) {
        const int w = 5 + level;
        const int32_t move = lengthN >= 0 ? -levelStep : levelStep;
        ly1 = SafeCoord(int64_t { ly1 } + move);
        ly2 = SafeCoord(int64_t { ly2 } + move);
        const auto reaches = [&](TScoreElement* e) {
            // Level L is the beam for value 5 + L, and abbreviations with an execution of at least
            // L + 4 reach it as well.
            return e && (GetNoteValue(e) >= w || (GetAbbreviation(e) && GetTupletNumber(e) >= level + 4));
        };
        for (int j = 0; j < count;) {
            TScoreElement* e = element(j);
            if (!reaches(e)) {
                ++j;
                continue;
            }
            const int value = GetNoteValue(e);
            const int state = GetBeamState(e);
            const int32_t start = beams[j].X + (GetStemLength(e) < 0 ? h : 0);
            const int32_t stub = 3 * h / 4;
            int32_t from = start, to = start;
            int next = j + 1;
            // Listed states on a value exactly at this level get a three-quarter-head stub forward
            // or backward instead of a run.
            if (value == w && (state == 5 || state == 7 || state == 12 || state == 13 || state == 15)) {
                to = start + stub;
            } else if (value == w && (state == 6 || state == 8 || state == 11 || state == 14 || state == 16)) {
                from = start - stub;
            } else if (value == w + 1 && (state == 13 || state == 16)) {
                to = start + stub;
            } else if (value == w + 1 && (state == 14 || state == 15)) {
                from = start - stub;
            } else if (value < w && GetAbbreviation(e) && GetTupletNumber(e) > level
                && (state == 2 || state == 3 || state == 4)) {
                from = start - h / 3;
                to = start + h / 3;
            } else {
                int k = j;
                // A run ends at the first point that does not reach the level, or includes and
                // stops at a point in state 9 or 11, or 17 on level 2. For example, points 2 to 5
                // reach and 4 has state 9, so the run covers 2 to 4 and the next starts at 5.
                while (k + 1 < count && reaches(element(k + 1))) {
                    ++k;
                    const int endState = GetBeamState(element(k));
                    if (endState == 9 || endState == 11 || (level == 2 && endState == 17))
                        break;
                }
                TScoreElement* end = element(k);
                to = beams[k].X + (GetStemLength(end) < 0 ? h : 0);
                const int endValue = GetNoteValue(end);
                if (GetAbbreviation(end) && GetBeamState(end) == 6 && endValue > Quarter && endValue < w) {
                    from += h / 2;
                    to -= h / 2;
                }
                next = k + 1;
            }
            // Every segment samples the same shifted line, so all parts of a level share its
            // slope.
            DrawBeamPart(c, lx1, ly1, colour, to, from, g, ly2, lx2);
            j = next;
        }
    }
}

} // namespace mvd
