/*
 * Draws three small previews straight onto a canvas at one-to-one scale: one note with its
 * accidental and ledger lines, a key signature placed by the score's own key-signature routine,
 * and the button rows of an accordion with their pitch names. Each entry point builds a fresh draw
 * context from the canvas. Note and key glyphs are sized from the canvas font's height, so the
 * music font must be set before they are drawn; the keyboard sets Arial for its labels and the
 * canvas keeps the last one.
 */
#include "AccordionPreviews.h"

#include "AccordionInstrument.h"
#include "Canvas.h"
#include "Delphi.h"
#include "DrawContext.h"
#include "DrawContextGuards.h"
#include "SignSupport.h"
#include "StaffSigns.h"

#include <cmath>
#include <cstdlib>

namespace mvd {

namespace {

constexpr uint8_t DoubleSharpGlyph = 220;
constexpr uint8_t DoubleFlatGlyph = 186;
constexpr uint8_t NoteHeadGlyph = 207;
constexpr int KeyOffset = 8;
constexpr double KeyColumn = 35;

TDrawContext OneToOne(TCanvas& canvas)
{
    TDrawContext c;
    InitDrawContext(c, &canvas, 1, 1);
    return c;
}

// A font height of 20 gives scale 1, and -30 gives 1.5: the absolute value lets negative heights
// count too.
double GlyphScale(const TCanvas& canvas)
{
    return std::abs(canvas.Font().Height) / 20.0;
}

int32_t Px(double v)
{
    return static_cast<int32_t>(Round(v));
}

// The context arrives by value, so the alignment set here never reaches the caller's context.
void Text(TDrawContext c, TCanvas& canvas, double height, bool bold, int32_t x, int32_t y, const std::string& text,
    uint8_t align)
{
    TCanvasFont font;
    font.Name = QStringLiteral("Arial");
    font.Height = -Px(height);
    font.Bold = bold;
    canvas.SetFont(font);
    c.Align = align;
    DrawTextAligned(c, x, y, text);
}

} // namespace

void DrawPreviewNote(TCanvas& canvas, int accidental, int position, int top, int x)
{
    TDrawContext c = OneToOne(canvas);
    c.Align = 0;
    const double s = GlyphScale(canvas);
    // Position 24 maps to top, and each step down adds 2.4 × s pixels; with s = 1, position 20
    // lands at top + 9.6, rounded to 10.
    const auto y = [&](int n) { return Px(top + s * (24 - n) * 2.4); };
    static constexpr uint8_t Accidentals[6] = { 0, DoubleSharpGlyph, '#', 'n', 'b', DoubleFlatGlyph };
    // Accidental 0 or any value outside 1..5 draws no sign, and the head then stays at x.
    const bool signed_ = accidental >= 1 && accidental <= 5;
    if (signed_)
        DrawGlyph(c, x, y(position), Accidentals[accidental]);
    const int32_t head = signed_ ? x + Px(8 * s) : x;
    DrawGlyph(c, head, y(position), NoteHeadGlyph);
    // Ledger lines fall on even positions from 26 up to the note; position 29 gets lines at 26 and
    // 28.
    if (position > 25)
        for (int n = 26; n <= position; n += 2)
            DrawGlyph(c, head, y(n), '_');
    // Below the staff they run down from 14; position 11 gets lines at 14 and 12.
    if (position <= 14)
        for (int n = 14; n >= position; n -= 2)
            DrawGlyph(c, head, y(n), '_');
}

void DrawKeySignatureGlyphs(TCanvas& canvas, int clef, int count, int y, int x)
{
    if (clef < 0 || count == 0)
        return;
    TDrawContext c = OneToOne(canvas);
    const double s = GlyphScale(canvas);
    // Key value 8 stands for no accidentals, so count + 8 stays within 1..15 after the clamp.
    count = std::clamp(count, -7, 7);
    // Position p stands at y + s x (18 - 2.5 p): the score's routine measures
    // from position 0 upward in steps of 2.5 s.
    DrawKeySignature(c, x, Px(y + 18 * s), KeyOffset, count + KeyOffset, clef, false, Px(2.5 * s), Px(10 * s));
}

int DrawAccordionKeyboard(TCanvas& canvas, const TAccordionInstrument& instrument, double scale, int y, int x)
{
    TDrawContext c = OneToOne(canvas);
    const double d = scale;
    const int rows = instrument.RowCount();
    canvas.Painter().setBackgroundMode(Qt::TransparentMode);
    Text(c, canvas, 8 * d, false, x, y, instrument.Name(), 0);
    // Button counts for rows 1 to 5, indexed by row - 1.
    static constexpr int ButtonsPerRow[5] = { 15, 14, 13, 12, 12 };
    for (int i = 1; i <= rows; ++i) {
        // Row 1 is drawn lowest: with 3 rows and d = 1, row 1 sits at y + 49 and row 3 at y + 9.
        const double rowY = y + d * 20 * (rows - i) + 9 * d;
        // Texts stand on their baseline: the key name in the middle of its row.
        Text(c, canvas, 13 * d, true, Px(x + 10 * d), Px(rowY + 15 * d), RowKeyName(instrument.RowKey(i)), 0);
        const int key = instrument.RowKey(i);
        for (int j = 1; j <= ButtonsPerRow[i - 1]; ++j) {
            const double upper = instrument.Tone(i, 0, j);
            const double lower = instrument.Tone(i, 1, j);
            // A negative tone on both bellows directions means the row has no button here.
            if (upper < 0 && lower < 0)
                continue;
            // Row 2 shifts half a column left and row 4 half right; row 1 starts one column
            // earlier, so its j = 1 stands at column 0.
            const double column = (i == 1 ? j - 1 : j) + (i == 2 ? -0.5 : i == 4 ? 0.5 : 0);
            // The buttons start right of the key names, which would cover the first column.
            const int32_t left = Px(x + KeyColumn * d + d * column * 25);
            const int32_t top = Px(rowY);
            const int32_t size = Px(20 * d);
            const TSavedPen pen = SetContextPen(c, std::max(1, Px(d / 2)), 0, Qt::SolidLine);
            const TSavedBrush brush = SetContextBrush(c, MakeRGB(200, 200, 200), Qt::SolidPattern);
            ContextEllipse(c, left, top, left + size, top + size);
            // When the two directions differ, the lower half of the button is repainted white
            // inside a clip.
            if (!SameTone(upper, lower)) {
                BeginContextClip(c, left, top + size / 2, left + size + 1, top + size + 1);
                SetContextBrush(c, MakeRGB(255, 255, 255), Qt::SolidPattern);
                ContextEllipse(c, left, top, left + size, top + size);
                EndContextClip(c);
            }
            RestoreContextBrush(c, brush);
            RestoreContextPen(c, pen);
            const int32_t centre = left + size / 2;
            if (SameTone(upper, lower)) {
                Text(c, canvas, 6 * d, false, centre, top + Px(12.5 * d), ButtonPitchName(key, upper), 1);
            } else {
                Text(c, canvas, 6 * d, false, centre, top + Px(8.5 * d), ButtonPitchName(key, upper), 1);
                Text(c, canvas, 6 * d, false, centre, top + Px(16.5 * d), ButtonPitchName(key, lower), 1);
            }
        }
    }
    // The drawing's bottom: a 9 × d top margin plus 20 × d for each row.
    return Px(y + d * 20 * rows + 9 * d);
}

} // namespace mvd
