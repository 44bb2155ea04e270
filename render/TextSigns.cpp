/*
 * Draws symbols whose content is text or a small drawing built from the element's own fields:
 * lyric words and single letters, figured bass and accordion registers. DrawSyllableOrLetter
 * selects the font, takes its text from the bar's text lines or from a byte, and picks an anchor
 * from the high bits of byte 6. On a page it then keeps the text within the system's width by
 * shifting it, by breaking it into lines and by pulling closing words back from the final barline.
 * Words that moved are set clear of the ink they now cover, and an optional frame is drawn before
 * the text. The figured bass and register routines draw from field values alone. Font, pen and
 * brush changes are held in scoped guard objects.
 */
#include "TextSigns.h"

#include "Bar.h"
#include "BarColumn.h"
#include "Delphi.h"
#include "DrawContextGuards.h"
#include "FontTable.h"
#include "LyricConnectors.h"
#include "ProcessState.h"
#include "PtrList.h"
#include "ScoreDraw.h"
#include "SignSupport.h"
#include "StaffSigns.h"
#include "TextCodec.h"
#include "VerseRoom.h"
#include "Voice.h"
#include "Work.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace mvd {

namespace {

// The element kinds DrawSyllableOrLetter tells apart: 99 draws the single character in byte 7, 100
// draws a word taken from the bar's text lines.
constexpr int KindLetterSign = 99;
constexpr int KindWordSign = 100;
// Used as the fill behind framed text and inside the register circle.
constexpr TColour White = 0xFFFFFF;
// Font table entries: 5 supplies the figure font and the height every figured-bass size scales
// from; 8 supplies only a height, from which the stroke width is taken.
constexpr int FiguredBassFont = 5;
constexpr int StrokeFont = 8;
// A piece's final barline with the room words keep from it (steps before
// the line's end), and where closing words moved to its last note end:
// about a whole note's head right of the note's left edge (half steps).
constexpr int FinalBarlineRoom = 3;
constexpr int ClosingWordsEndHalfSteps = 5;

// A null list gives null, so a caller's anchor falls back to the position it already holds.
const TBarColumn* ColumnAt(TBarColumnList* columns, int index)
{
    return columns ? columns->At(index) : nullptr;
}

const TBarColumn* LastColumn(TBarColumnList* columns)
{
    return columns ? columns->Last() : nullptr;
}

// Right edge of a column: X plus its fixed and flexible widths plus slack. With roundEach the two
// widths are rounded separately, which can differ from rounding their sum: 1.4 and 1.4 give 1 + 1
// = 2 each way but 3 as a sum.
int64_t ColumnRight(const TBarColumn& column, bool roundEach)
{
    const TColumnWidthProducts w = ColumnWidthProducts(column);
    if (roundEach)
        return column.X + Round(ClampReal(w.Fixed)) + Round(ClampReal(w.Flexible)) + column.Slack;
    return column.X + Round(ClampReal(w.Fixed + w.Flexible)) + column.Slack;
}

// The font arrives as a copy, so the caller's record keeps its size; the height is stored negated
// and rounded.
TFontRec Scaled(TFontRec font, double height, TColour colour)
{
    font.Size = -RoundTo32(height);
    font.Colour = colour;
    return font;
}

// The context is a copy, so the alignment set here does not reach the caller's context.
void DrawWith(TDrawContext c, const TFontRec& font, uint8_t align, int32_t x, int32_t y, std::string_view text)
{
    RestoreFont(c, font);
    c.Align = align;
    DrawTextAligned(c, x, y, text);
}

// The text in lines no wider than the width where its words allow it,
// broken at spaces; a word wider than the width has a line of its own.
std::vector<std::string> BrokenIntoLines(const TDrawContext& c, const std::string& text, int64_t width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t from = 0;
    // Runs of spaces are skipped, so words on one line are joined by a single space however many
    // separated them in the text.
    while (from < text.size()) {
        const size_t start = text.find_first_not_of(' ', from);
        if (start == std::string::npos)
            break;
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + ' ' + word;
        // A word joins the line when the line is empty or the joined text still fits. Otherwise
        // the line is closed and the word starts a new one, so a word wider than the width stands
        // alone. Example, width 100: "aa bb" measuring 120 gives "aa" then "bb".
        if (!line.empty() && ContextTextWidth(c, longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        from = end;
    }
    // Empty or all-space text still yields one empty line, so callers can always read
    // lines.front().
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

// Words moved along their line to stay on their system stand over (under)
// what the bars they now cover hold beside the staff: notes, slurs and
// signs, away from the staff. Verses keep their line.
int32_t ClearOfWhatTheyCover(
    const TBarColumnList& columns, const TBar& bar, int elementIndex, int64_t left, int64_t right, int32_t y)
{
    // Steps between the ink and the words' line: a slur bowing over its
    // ends and the words' descenders above the staff, their letters below.
    constexpr double OverTheInk = 3;
    constexpr double UnderTheInk = 5;
    TScoreElement* e = bar.Elements[elementIndex];
    // A non-zero byte 9 leaves y as given.
    if (GetElementByte(e, 9) != 0)
        return y;
    // Collects the bars of every column overlapping the words' span; a column covering several
    // bars widens the range, and a BarsCovered below 1 counts as one bar.
    int first = INT_MAX;
    int lastBar = -1;
    for (const auto& column : columns.Items)
        if (column->X < right && ColumnRight(*column, false) > left) {
            first = std::min(first, column->Bar);
            lastBar = std::max(lastBar, column->Bar + std::max(1, column->BarsCovered) - 1);
        }
    // No column overlaps the span: y stays as it is.
    if (lastBar < 0)
        return y;
    const TStaffLineInk ink = StaffLineInkWithSlurs(static_cast<int>(bar.VoiceIndex), first, lastBar, e);
    // A position above 20 counts as standing above the staff and only ever rises, to the highest
    // ink plus OverTheInk. Otherwise it only ever drops, to the lowest ink minus UnderTheInk. Ink
    // bounds beyond ±1e8 mean there is no ink to clear.
    const double v = GetSymbolVerticalPosition(e, Cursor.CurrentLayout);
    double clear = v;
    if (v > 20 && ink.Highest() > -1e8)
        clear = std::max(v, ink.Highest() + OverTheInk);
    else if (v <= 20 && ink.Lowest() < 1e8)
        clear = std::min(v, ink.Lowest() - UnderTheInk);
    // Steps become coordinates through StaffStep, and y falls as the position rises. Example: v 22
    // with highest ink 21 gives clear 24, so y moves up by 2 × StaffStep.
    return SafeCoord(int64_t { y } - Round((clear - v) * StaffStep));
}

// Whether words stand at the last note of their piece, on the line its
// last bar ends: in that bar, with no note of the bar after theirs.
bool AtThePiecesLastNote(const TBar& bar, const TScoreElement& words, const TBarColumn& lastColumn)
{
    // Tolerance on positions, so a note placed at the words' own position still counts as theirs.
    constexpr double Near = 0.05;
    const TVoice* voice = bar.Place.Voice;
    // Only the voice's last bar qualifies, and only when the line's last column is that bar and
    // covers no more than one bar.
    if (!voice || voice->Bars.Count() == 0 || voice->Bars[voice->Bars.Count() - 1] != &bar
        || lastColumn.Bar != bar.BarIndex || std::abs(lastColumn.BarsCovered) > 1)
        return false;
    const double at = GetElementPosition(&words);
    bool note = false;
    // Any note placed more than Near after the words means they are not at the last note. A bar
    // with no note at all also answers false.
    for (const TElementPtr& e : bar.Elements) {
        if (!IsNoteKind(GetElementKind(e.get())))
            continue;
        if (GetElementPosition(e.get()) > at + Near)
            return false;
        note = true;
    }
    return note;
}

} // namespace

std::string WithoutTrailingConnector(std::string_view text)
{
    std::string s(text);
    // Only one connector is removed: "ab--", "ab-" and "ab_" all give "ab", while "a-_" gives
    // "a-".
    if (s.size() >= 2 && s.ends_with("--"))
        s.resize(s.size() - 2);
    else if (s.ends_with('-') || s.ends_with('_'))
        s.pop_back();
    return s;
}

void DrawSyllableOrLetter(TDrawContext c, TBar* bar, int32_t x, int32_t y, int32_t columnX,
    int32_t horizontalOffset, TBarColumnList* columns, int currentColumn, int32_t sizePercent, int kind, uint8_t byte6,
    uint8_t byte7, uint8_t byte8, uint8_t byte10, uint8_t byte12, int elementIndex, int staffIndex)
{
    // Coordinates are clamped before any arithmetic on them.
    x = SafeCoord(x);
    y = SafeCoord(y);
    columnX = SafeCoord(columnX);
    const TFontGuard fontGuard(c);
    TFontRec chosen, saved;
    // The font is looked up by the id in byte 8 and scaled by sizePercent and StaffStep.
    SelectTextFont(c, FindFontEntryById(WorkHeader(), byte8), sizePercent, StaffStep, 0, chosen, saved);

    // Alignment code 3 has no meaning of its own and draws left.
    const uint8_t align = (byte6 & 3) == 3 ? 0 : (byte6 & 3);
    int64_t px = x;
    if (align == 1)
        px += HeadShift / 2;
    // Set before DrawLyricToNextSyllable runs below, so the connector drawn for this syllable sees
    // its alignment.
    SyllableAlignment = align;
    c.Align = align;

    std::string text;
    // A word reads line byte7 of its bar; an out-of-range index or an empty line draws "~"
    // instead.
    if (kind == KindWordSign) {
        if (bar && byte7 < bar->TextLines.size())
            text = bar->TextLines[byte7];
        if (text.empty())
            text = "~";
        // Once the connector to the next syllable has been drawn, this syllable loses its trailing
        // hyphen or underscore. The alignment is applied again after the call so the syllable
        // draws with its own.
        if (bar && columns && elementIndex >= 0) {
            try {
                if (DrawLyricToNextSyllable(c, *columns, *bar, elementIndex, bar->BarIndex, staffIndex))
                    text = WithoutTrailingConnector(text);
            } catch (...) {
                // The syllable keeps its hyphens when its connector fails.
            }
            c.Align = align;
        }
    } else if (kind == KindLetterSign) {
        // A letter is the byte's character, followed by an apostrophe when byte 12 is non-zero.
        text = std::string(1, static_cast<char>(byte7));
        if (byte12 != 0)
            text += '\'';
    }

    // The stored offset is doubled before it is added to any anchor below.
    const int64_t h = 2 * int64_t { horizontalOffset };
    // The bits of byte 6 above the alignment choose the anchor. 0 keeps x; 1 takes the column's x;
    // 2 takes the system start (the first column less its content offset); 3 takes the current
    // column's right edge; 4 takes the last column's right edge. Each adds h, and a missing column
    // keeps px.
    switch (byte6 >> 2) {
    case 1:
        px = columnX + h;
        break;
    case 2:
        if (const TBarColumn* first = ColumnAt(columns, 0))
            px = first->X + h - GetBarContentOffset(first, nullptr);
        break;
    case 3:
        if (const TBarColumn* column = ColumnAt(columns, currentColumn))
            px = ColumnRight(*column, true) + h;
        break;
    case 4:
        if (const TBarColumn* last = LastColumn(columns))
            px = ColumnRight(*last, false) + h;
        break;
    default:
        break;
    }
    // On a page a text stays on the printable part of the paper: a line of
    // text that would run past the end of its system ends there instead,
    // though never starting before the system, one that would start before
    // the system (closing words set to end at a piece's last note, on a line
    // shorter than they are) starts there, and a text wider than the system
    // goes on in lines under its first, broken between words.
    const TBarColumn* first = Cursor.CurrentLayout >= 0 ? ColumnAt(columns, 0) : nullptr;
    // With no layout shown, first and last stay null, so all of the page fitting below is skipped.
    const TBarColumn* last = first ? LastColumn(columns) : nullptr;
    const int64_t systemStart = first ? first->X - GetBarContentOffset(first, nullptr) : 0;
    const int64_t systemEnd = last ? ColumnRight(*last, false) : 0;
    std::vector<std::string> lines { text };
    // Only text wider than the whole system is broken into lines.
    if (last && ContextTextWidth(c, text) > systemEnd - systemStart)
        lines = BrokenIntoLines(c, text, systemEnd - systemStart);
    const int64_t anchor = px;
    // Left edge of text of width w anchored at `at`: centred text subtracts half the width,
    // right-aligned text subtracts all of it.
    const auto leftOf
        = [&](int64_t at, int64_t w) { return at - (align == 1 ? w / 2 : (align == 2 ? w : 0)); };
    // Words at a piece's last note that would run into its final barline
    // end at that note instead, a little past its head: the bar's room is
    // the note's, and words reaching back over the bars before still
    // belong to the end. Words that fit stand where they are set.
    int64_t start = anchor;
    // Applies only to a single-line word anchored by its own x (anchor mode 0), whose byte 9 is
    // zero, standing at the piece's last note.
    if (last && lines.size() == 1 && kind == KindWordSign && (byte6 >> 2) == 0 && bar && elementIndex >= 0
        && elementIndex < bar->Elements.Count() && GetElementByte(bar->Elements[elementIndex], 9) == 0
        && AtThePiecesLastNote(*bar, *bar->Elements[elementIndex], *last)) {
        const int64_t w = ContextTextWidth(c, text);
        const int64_t barline = systemEnd - FinalBarlineRoom * int64_t { StaffStep };
        // When the words' right end passes the barline mark, start moves so that the end lands at
        // the note end (x less the offset, plus five half steps) or at the barline, whichever is
        // smaller. Example: anchor 1000, left-aligned, width 300, barline 1200, note end 1100. The
        // end 1300 passes 1200, so start = 1000 + 1100 − 1300 = 800.
        const int64_t end = leftOf(anchor, w) + w;
        if (end > barline)
            start = anchor
                + std::min(
                    int64_t { x } - horizontalOffset + ClosingWordsEndHalfSteps * int64_t { StaffStep } / 2,
                    barline)
                - end;
    }
    // Shifts a line left by its overhang past systemEnd, but never past systemStart. A line
    // starting before systemStart shifts right by the shortfall, limited by its room on the right
    // (−over). Example: system 0..1000, left 900, width 200: the overhang is 100, so the line
    // moves 100 left.
    const auto onPaper = [&](const std::string& line) {
        if (!last)
            return start;
        const int64_t w = ContextTextWidth(c, line);
        const int64_t left = leftOf(start, w);
        const int64_t over = left + w - systemEnd;
        if (over > 0)
            return start - std::min(over, std::max<int64_t>(0, left - systemStart));
        return left < systemStart ? start + std::min(systemStart - left, -over) : start;
    };
    // The lines keep their alignment among one another.
    int64_t leftmost = start;
    int64_t rightmost = start;
    for (const std::string& line : lines) {
        const int64_t at = onPaper(line);
        leftmost = std::min(leftmost, at);
        rightmost = std::max(rightmost, at);
    }
    px = leftmost < start ? leftmost : rightmost;
    text = lines.front();
    const int32_t tx = SafeCoord(px);
    // Words that moved off their anchor are raised or lowered clear of what the bars they now
    // cover hold.
    if (last && px != anchor && kind == KindWordSign && bar && elementIndex >= 0
        && elementIndex < bar->Elements.Count()) {
        const int64_t w = ContextTextWidth(c, text);
        const int64_t left = px - (align == 1 ? w / 2 : (align == 2 ? w : 0));
        y = ClearOfWhatTheyCover(*columns, *bar, elementIndex, left, left + w, y);
    }

    // The low four bits of byte 10 ask for a frame: bit value 8 fills a white background, the low
    // three bits draw the outline. e is the fixed margin and g an extra one for code 2.
    if (byte10 & 15) {
        const int64_t w = ContextTextWidth(c, text);
        const int64_t t = ContextTextHeight(c, text);
        const int64_t e = HeadShift / 2;
        // Frame codes beyond the two defined ones draw the box without margin.
        const int64_t g = (byte10 & 7) == 2 ? e : 0;
        int64_t left, right;
        if (align == 1) {
            left = tx - w / 2 - e - g;
            right = tx + w / 2 + e + g;
        } else if (align == 2) {
            left = tx - w - e - g;
            right = tx + e + g;
        } else {
            left = tx - e - g;
            right = tx + w + e + g;
        }
        // The box spans three quarters of the text height above the baseline y and a quarter below
        // it, plus any margin g.
        const int32_t top = SafeCoord(y - t * 3 / 4 - g);
        const int32_t bottom = SafeCoord(y + t / 4 + g);
        const int32_t l = SafeCoord(left), r = SafeCoord(right);
        if (byte10 & 8) {
            const TPenGuard pen(c, 0, White, Qt::SolidLine);
            const TBrushGuard brush(c, White, Qt::SolidPattern);
            ContextRectangle(c, l, top, r, bottom);
        }
        if (byte10 & 7) {
            // The outline is HeadShift/6 wide in the current font colour; the fifth point repeats
            // the first to close the box.
            const TPenGuard pen(c, HeadShift / 6, c.Canvas->Font().Colour, Qt::SolidLine);
            const std::array<QPoint, 5> box
                = { QPoint(l, top), QPoint(r, top), QPoint(r, bottom), QPoint(l, bottom), QPoint(l, top) };
            ContextPolyline(c, box, 5);
        }
    }
    c.Align = align;
    DrawTextAligned(c, tx, y, text);
    // Continuation lines go one text height apart under the first, at the same x and alignment,
    // and are never framed.
    const int64_t lineHeight = ContextTextHeight(c, text);
    for (size_t i = 1; i < lines.size(); ++i)
        DrawTextAligned(c, tx, SafeCoord(y + static_cast<int64_t>(i) * lineHeight), lines[i]);
}

// A non-zero fields[0] draws only a placeholder.
void DrawFiguredBass(TDrawContext c, int32_t x, int32_t y, TColour colour, double s,
    const TFiguredBassFields& fields)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    if (fields[0]) {
        DrawPlaceholder(c, x, y, s);
        return;
    }
    // A zero, negative or NaN scale draws nothing.
    if (!(s > 0))
        return;
    const TFontGuard fontGuard(c);
    const TFontRec entry = FontTableFont(FiguredBassFont);
    // The figure, small and music fonts are all sized from the magnitude of font 5's size times s.
    const double h5 = std::abs(double(entry.Size));
    const double h8 = std::abs(double(FontTableFont(StrokeFont).Size));
    TFontRec musicBase;
    musicBase.Name = MusicFont.Name;
    const TFontRec bigMusic = Scaled(musicBase, 1.2 * h5 * s, colour);
    const TFontRec music = Scaled(musicBase, 0.85 * h5 * s, colour);
    const TFontRec small = Scaled(entry, 0.6 * h5 * s, colour);
    const TFontRec figure = Scaled(entry, h5 * s, colour);
    // o is one row's height, measured on "1"; the three rows are spaced by it.
    const int64_t o = Round(ClampReal(TextHeightWithFont(c, figure, "1")));
    const int64_t lift = Round(0.08 * TextHeightWithFont(c, bigMusic, "1"));
    const int32_t strokeWidth = RoundTo32(s * h8 / 10);
    const int64_t space = TextWidthWithFont(c, figure, " ");

    // Three rows, each reading five fields from 1 + 5(i − 1): figure, accidental, stroke,
    // brackets, before. Row 3 sits at y and row 1 two rows (2·o) above it.
    for (int i = 1; i <= 3; ++i) {
        const size_t base = 1 + static_cast<size_t>(i - 1) * 5;
        const int fig = fields[base];
        const int accidental = fields[base + 1];
        const bool stroke = fields[base + 2] != 0;
        const bool brackets = fields[base + 3] != 0;
        const bool before = fields[base + 4] != 0;
        const int32_t yr = SafeCoord(y - (3 - i) * o);
        int64_t w = 0;
        // Figures 1 to 16 draw as numbers. 17 to 19 draw a character of "#nb" in the music font,
        // raised by lift. 20 draws a slanted stroke, its width taken from "/". 21 and above draw
        // "t.s.". 0 or below draws nothing, with width 0.
        if (fig >= 1 && fig <= 16) {
            const std::string text = std::to_string(fig);
            w = TextWidthWithFont(c, figure, text);
            DrawWith(c, figure, 1, x, yr, text);
        } else if (fig >= 17 && fig <= 19) {
            const std::string text(1, "#nb"[fig - 17]);
            w = TextWidthWithFont(c, bigMusic, text);
            DrawWith(c, bigMusic, 1, x, SafeCoord(yr - lift), text);
        } else if (fig == 20) {
            w = TextWidthWithFont(c, figure, "/");
            DrawWith(c, figure, 1, x, yr, " ");
            const TPenGuard pen(c, strokeWidth, colour, Qt::SolidLine);
            DrawLine(c, SafeCoord(x + Round(o / 5.0)), RoundTo32(yr - 0.75 * o), SafeCoord(x - Round(o / 5.0)), yr);
        } else if (fig >= 21) {
            w = TextWidthWithFont(c, figure, "t.s.");
            DrawWith(c, figure, 1, x, yr, "t.s.");
        }
        const int16_t w16 = static_cast<int16_t>(w);
        // t and u lie a quarter of the figure width either side of x; strokes, accidentals and
        // brackets are placed from them.
        const int64_t t = x - w16 / 4;
        int64_t u = x + w16 / 4;
        // The stroke crosses the figure; for 7 it sits o/5 lower.
        if (stroke && fig >= 1) {
            const int64_t k = fig == 7 ? Round(o / 5.0) : 0;
            const TPenGuard pen(c, strokeWidth, colour, Qt::SolidLine);
            DrawLine(c, SafeCoord(t - Round(0.125 * o)), RoundTo32(yr - 0.55 * o + k), SafeCoord(t + Round(0.5 * o)),
                RoundTo32(yr - 0.3 * o + k));
        }
        u += Round(0.7 * space);
        int64_t left = t - Round(0.9 * space);
        // Accidentals 1–3 and 6–8 draw a character of "#nb" in the music font (6 gives the first,
        // 7 the second, 8 the third). 4 draws "+" and 5 draws "-", both in the small font.
        if (accidental >= 1 && accidental <= 8) {
            std::string sign;
            const TFontRec* font = &music;
            if (accidental <= 3 || accidental >= 6)
                sign = std::string(1, "#nb"[(accidental <= 3 ? accidental : accidental - 5) - 1]);
            else {
                sign = accidental == 4 ? "+" : "-";
                font = &small;
            }
            // Accidentals sit half a row above their figure's row.
            const int32_t ay = RoundTo32(y - (3 - i + 0.5) * o);
            const int64_t half = Round(0.5 * TextWidthWithFont(c, figure, sign));
            // An accidental placed before is right-aligned at the left edge, which then moves out
            // by half its width so that a bracket drawn after it encloses it; one placed after
            // grows u the same way.
            if (before) {
                DrawWith(c, *font, 2, SafeCoord(left), ay, sign);
                left -= half;
            } else {
                DrawWith(c, *font, 0, SafeCoord(u), ay, sign);
                u += half;
            }
        }
        if (brackets) {
            DrawWith(c, figure, 2, SafeCoord(left), yr, "(");
            DrawWith(c, figure, 0, SafeCoord(u), yr, ")");
        }
    }
}

// Draws a circle of diameter d with horizontal lines and filled dots: byte 6 selects the line
// pattern, byte 7 holds the dot bits and byte 8 the size in percent.
void DrawAccordionRegister(TDrawContext c, int32_t x, int32_t y, TColour colour, double scale,
    TScoreElement* element)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    // No element, or a scale that is not positive, draws nothing.
    if (!element || !(scale > 0))
        return;
    const double f = scale / 8;
    const int lines = GetElementByte(element, 6);
    const int dots = GetElementByte(element, 7);
    const int size = GetElementByte(element, 8);
    const TPenGuard pen(c, RoundTo32(0.5 * scale), colour, Qt::SolidLine);
    const TBrushGuard brush(c, White, Qt::SolidPattern);
    // The diameter is scale/8 × 120 × size/100: scale 8 at size 100 gives 120.
    const int64_t d = Round(ClampReal(f * 120 * size / 100));
    const int64_t half = d / 2;
    const int64_t mx = x + half;
    // The outline is drawn first with a white fill, so the lines and dots land on a blank disc.
    ContextEllipse(c, x, y, SafeCoord(x + d), SafeCoord(y + d));
    // Each dot is a circle filled in the symbol's colour, centred horizontally on centreX and
    // starting at top.
    const auto dot = [&](int64_t centreX, int64_t top, int64_t diameter) {
        const TBrushGuard fill(c, colour, Qt::SolidPattern);
        ContextEllipse(c, SafeCoord(centreX - diameter / 2), SafeCoord(top), SafeCoord(centreX + diameter / 2),
            SafeCoord(top + diameter));
    };
    const auto line = [&](int64_t from, int64_t to, int64_t at) {
        DrawLine(c, SafeCoord(from), SafeCoord(at), SafeCoord(to), SafeCoord(at));
    };
    // Pattern 0: one line through the middle, with bit values 1 and 16 for dots above and below
    // it.
    if (lines == 0) {
        line(x, x + d - d / 50, y + half);
        const int64_t cd = Round(ClampReal(f * 22 * size / 100));
        if (dots & 1)
            dot(mx, y + d / 7, cd);
        if (dots & 16)
            dot(mx, y + d / 7 + half, cd);
    } else if (lines == 1) {
        // Pattern 1: lines at a third and two thirds of the height. Bit 1 is the top dot; 2, 4 and
        // 8 are the left, centre and right dots of the middle band; 16 is the bottom dot.
        line(x + d / 30, x + d - d / 30, y + d / 3);
        line(x + d / 30, x + d - d / 30, y + d * 2 / 3);
        const int64_t cd = Round(ClampReal(f * 18 * size / 100));
        const int64_t r = d / 9;
        if (dots & 1)
            dot(mx, y + r, cd);
        const int64_t band = y + d / 3 + r;
        if (dots & 2)
            dot(x + d / 5, band, cd);
        if (dots & 4)
            dot(mx, band, cd);
        if (dots & 8)
            dot(x + d - d / 5, band, cd);
        if (dots & 16)
            dot(mx, y + d * 2 / 3 + r, cd);
    } else if (lines == 2) {
        // Pattern 2: three lines at quarters of the height, and bit values 1, 4, 16 and 32 for
        // dots in the four bands. Any other pattern value draws the circle alone.
        line(x + d / 15, x + d - d / 15, y + d / 4);
        line(x + d / 15, x + d - d / 15, y + d * 3 / 4);
        line(x + d / 30, x + d - d / 30, y + d * 2 / 4);
        const int64_t cd = Round(ClampReal(f * 18 * size / 100));
        const int64_t y0 = y + d / 14;
        if (dots & 1)
            dot(mx, y0, cd);
        if (dots & 4)
            dot(mx, y0 + d / 4, cd);
        if (dots & 16)
            dot(mx, y0 + d * 2 / 4, cd);
        if (dots & 32)
            dot(mx, y0 + d * 3 / 4, cd);
    }
}

} // namespace mvd
