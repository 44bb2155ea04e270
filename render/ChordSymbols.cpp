/*
 * Draws chord symbols and chord diagrams from a symbol's packed fields and the sheet's option
 * bytes. DrawChordSymbol may first draw a diagram and move the baseline up past it. It then
 * writes, left to right, the root with its accidental, the chord type, up to three interval groups
 * and the bass. Along the way it tracks the rightmost x and the lowest baseline, so that the
 * parentheses and the circle fit what was drawn. ChordToneName and ChordTypeForm turn codes into
 * text by naming mode and option bytes, and MakeFonts derives every size from one font-table entry
 * times the scale.
 */
#include "ChordSymbols.h"

#include "ChordSymbolFields.h"
#include "Delphi.h"
#include "DrawContextGuards.h"
#include "ScoreDraw.h"
#include "SignSupport.h"
#include "TextRoutines.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace mvd {

namespace {

// Option bytes of the sheet.
enum : size_t {
    ORootStyle = 0,
    OMinor = 2,
    OArrangement = 8,
    OBass = 9,
    OBassStyle = 10,
    OAddBelow = 11,
    ODiagram = 12,
    OFingers = 13,
    ONaming = 14,
    ODiagramSize = 15,
    OInstrument = 16,
};

// Indexed by tone code, so A is 0, H is 1 (ToneH), C is 2 and E is 4; RestRoot and BlankRoot fall
// on the entries 'P' and space.
constexpr std::string_view ToneLetters = "AHCDEFGP X";
constexpr int RestRoot = 7;
constexpr int BlankRoot = 8;
constexpr int ToneH = 1;
constexpr int Flat = 2;
constexpr int ChordFontEntry = 1;
constexpr std::array<uint8_t, 7> ChordRests = { 183, 238, 206, 228, 229, 230, 231 };

// Stores the rounded height negated, so 45.6 becomes -46.
TFontRec Sized(TFontRec font, double height, TColour colour)
{
    font.Size = -RoundTo32(height);
    font.Colour = colour;
    return font;
}

int NamingMode(const TSheetOptions& o, const TChordSymbolFields& f)
{
    // Without the default flag the two field values combine as low and high part: FNaming1 1 and
    // FNaming2 1 give mode 3.
    return f[FNamingDefault] ? o[ONaming] : f[FNaming1] + 2 * f[FNaming2];
}

// The letter of a tone: root codes 0..9, bass codes 1..10; other codes of
// the 4-bit fields are blank.
char ToneLetter(int code, bool bass)
{
    // A bass code is one above its tone, so bass 3 gives index 2, C, like root code 2; bass 0
    // reaches index -1 and comes out blank.
    const int index = bass ? code - 1 : code;
    if (index < 0 || index >= static_cast<int>(ToneLetters.size()))
        return ' ';
    return ToneLetters[static_cast<size_t>(index)];
}

bool IsBFlatSilent(int naming, int tone, int modifier)
{
    // With naming 2, ChordToneName already writes B for a flat H, so its flat sign or syllable is
    // left out.
    return naming == 2 && tone == ToneH && modifier == Flat;
}

// The German syllable of a sharp or flat after the tone letter.
std::string Syllable(int modifier, int tone)
{
    // A sharp (modifier 1) always adds "is"; a flat adds "s" after A and E (tones 0 and 4),
    // nothing after H, whose flat is written as B, and "es" after the other tones; any other
    // modifier adds nothing.
    if (modifier == 1)
        return "is";
    if (modifier != Flat)
        return {};
    if (tone == 0 || tone == 4)
        return "s";
    if (tone == ToneH)
        return {};
    return "es";
}

struct TTypeForm {
    std::string Text;
    bool Music = false;
    bool Superscript = false;
    bool Raised = false;
};

std::optional<TTypeForm> ChordTypeForm(int type, const TSheetOptions& o)
{
    const auto option = [&](size_t byte) { return o[byte]; };
    // Types 0..6 read option bytes 1..7; the low four bits choose the form and bit 7 asks for
    // superscript.
    if (type < 0 || type > 6)
        return std::nullopt;
    const uint8_t byte = option(static_cast<size_t>(type) + 1);
    const int form = byte & 15;
    const bool s = (byte & 0x80) != 0;
    switch (type) {
    case 0: {
        static constexpr std::array<std::string_view, 3> Forms = { "", "-DUR", "-Dur" };
        // For types 0 and 2 an out-of-range form clamps to the last text; types 1, 3 and 4 then
        // return no form, and the symbol shows no type text.
        return TTypeForm { std::string(Forms[static_cast<size_t>(std::min(form, 2))]), false, s, false };
    }
    case 1: {
        static constexpr std::array<std::string_view, 9> Forms
            = { "-MOLL", "-Moll", "m", "min", "-", "", "-Moll", "-moll", "m" };
        if (form > 8)
            return std::nullopt;
        // Form 8 is the only raised minor form.
        return TTypeForm { std::string(Forms[static_cast<size_t>(form)]), false, s, form == 8 };
    }
    case 2: {
        static constexpr std::array<std::string_view, 3> Forms = { "\xFC"
                                                                   "berm",
            "aug", "+" };
        return TTypeForm { std::string(Forms[static_cast<size_t>(std::min(form, 2))]), false, s, false };
    }
    case 3:
        switch (form) {
        case 0: return TTypeForm { "verm", false, s, false };
        case 1: return TTypeForm { "dim", false, s, false };
        case 2: return TTypeForm { "\xB0", false, s, false };
        // Forms 3 and 4 take their text from the music font and ignore bit 7; form 4 is always
        // superscript and raised.
        case 3: return TTypeForm { "o", true, false, false };
        case 4: return TTypeForm { "o", true, true, true };
        case 5: return TTypeForm { "v", false, s, true };
        default: return std::nullopt;
        }
    case 4:
        switch (form) {
        case 0: return TTypeForm { "maj", false, s, false };
        case 1: return TTypeForm { "j", false, s, false };
        case 2: return TTypeForm { "<", false, s, false };
        case 3: return TTypeForm { std::string(1, static_cast<char>(142)), true, false, false };
        case 4: return TTypeForm { std::string(1, static_cast<char>(142)), true, true, true };
        default: return std::nullopt;
        }
    case 5:
        return TTypeForm { form >= 1 ? "alt" : "dom", false, s, false };
    default:
        // Type 6 ignores the form bits.
        return TTypeForm { "sus", false, s, false };
    }
}

struct TChordFonts {
    TFontRec Full, Underlined, Small, Large, Music, SmallMusic, Rest;
};

// Every size is the table entry's height times the scale: with height 80 and scale 2, full text is
// 160, small 96, music 160, small music 120, and large and rest 224.
TChordFonts MakeFonts(double s, TColour colour)
{
    const TFontRec entry = FontTableFont(ChordFontEntry);
    const double h1 = std::abs(double(entry.Size));
    TFontRec musicBase;
    musicBase.Name = MusicFont.Name;
    TChordFonts f;
    f.Full = Sized(entry, s * h1, colour);
    f.Underlined = f.Full;
    f.Underlined.Underline = FontStyleOn;
    f.Small = Sized(entry, s * h1 * 0.6, colour);
    f.Large = Sized(entry, s * h1 * 1.4, colour);
    // The large size never underlines, even when the table entry does.
    f.Large.Underline = 0;
    f.Music = Sized(musicBase, s * h1, colour);
    f.SmallMusic = Sized(musicBase, s * h1 * 0.75, colour);
    f.Rest = Sized(musicBase, s * h1 * 1.4, colour);
    return f;
}

void DrawIn(TDrawContext c, const TFontRec& font, uint8_t align, int64_t x, int64_t y, std::string_view text)
{
    RestoreFont(c, font);
    c.Align = align;
    DrawTextAligned(c, SafeCoord(x), SafeCoord(y), text);
}

void DrawRestForm(TDrawContext c, int32_t x, int32_t y, const TChordFonts& fonts, const TChordSymbolFields& f)
{
    const int value = f[FRestValue];
    // Rest values past the table draw nothing.
    if (value >= static_cast<int>(ChordRests.size()))
        return;
    const std::string glyph = GlyphText(ChordRests[static_cast<size_t>(value)]);
    DrawIn(c, fonts.Rest, 1, x, y, glyph);
    if (f[FRestDot]) {
        const int64_t w = TextWidthWithFont(c, fonts.Music, glyph);
        // The dot goes half the glyph's width to the right of x.
        DrawIn(c, fonts.Rest, 1, x + w / 2, y, ".");
    }
}

} // namespace

std::string ChordToneName(const TSheetOptions& o, const TChordSymbolFields& f, bool bass)
{
    const int code = bass ? f[FBass] : f[FRoot];
    const int tone = bass ? code - 1 : code;
    const int modifier = bass ? f[FBassModifier] : f[FRootModifier];
    const int style = bass ? o[OBassStyle] : (o[ORootStyle] & 63);
    const int naming = NamingMode(o, f);
    char letter = ToneLetter(code, bass);
    if (tone == ToneH
        && (naming == 1 || (naming == 2 && modifier == Flat) || (modifier == Flat && style == 1)))
        letter = 'B';
    bool lower;
    if (bass) {
        lower = (o[OBass] & 0x40) != 0;
    } else {
        const int minorForm = o[OMinor] & 15;
        lower = (f[FType] == 1 && minorForm >= 5 && minorForm <= 7) || ((o[ORootStyle] & 0x80) && code != BlankRoot);
    }
    if (lower && letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter + 32);
    return std::string(1, letter);
}

void DrawChordSymbol(TDrawContext c, int32_t x, int32_t y, TColour colour, int32_t scale,
    const TSheetOptions& options, const TChordSymbolFields& fields)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    const double s = scale;
    // A placeholder is drawn even at a scale of zero or less; everything else needs a positive
    // scale.
    if (fields[FPlaceholder]) {
        DrawPlaceholder(c, x, y, s);
        return;
    }
    if (scale <= 0)
        return;
    const TSheetOptions& o = options;
    const TChordSymbolFields& f = fields;
    if (o[ODiagram] & 1) {
        TGuitarChordDiagram* diagram = nullptr;
        // Instrument kinds beyond the three known ones have no diagram, and
        // the symbol keeps its place.
        if (o[OInstrument] <= 2 && FindGuitarChordDiagram(diagram, f, f[FVariant], o[OInstrument]) && diagram) {
            // Sizes under 10 percent count as 100.
            const int size = o[ODiagramSize] < 10 ? 100 : o[ODiagramSize];
            DrawChordDiagram(c, x, y, colour, 0.45 * s, o, *diagram);
            // The baseline rises past the diagram. With scale 10, size 100 and an upright diagram
            // (k 33) it rises 330 units. Flat diagrams use 21, or 26 when the start fret is 2 or
            // more, the case that draws a Roman numeral.
            const int k = (o[ODiagram] & 8) ? 33 : ((*diagram)[19] < 2 ? 21 : 26);
            y = SafeCoord(y - Round(s * k * size / 100));
        }
        // Bit 16 shows the diagram alone.
        if (o[ODiagram] & 16)
            return;
    }

    const TFontGuard fontGuard(c);
    const TChordFonts fonts = MakeFonts(s, colour);
    const int root = f[FRoot];
    const bool numeric = f[FNumeric] != 0;
    // A root code of RestRoot draws a rest glyph instead of a chord, unless the symbol is numeric.
    if (root == RestRoot && !numeric) {
        DrawRestForm(c, x, y, fonts, f);
        return;
    }
    // C, the character height of "1", scales each vertical offset below; top is the top of the
    // root's characters.
    const int64_t C = TextHeightWithFont(c, fonts.Full, "1");
    const int64_t q = Round(0.25 * TextHeightWithFont(c, fonts.SmallMusic, "1"));
    const int64_t top = y - C;
    const int naming = NamingMode(o, f);

    // Root and its accidental.
    const TFontRec& rootFont = f[FRootUnderlined] ? fonts.Underlined : fonts.Full;
    // Numeric symbols show the root code as a digit, and codes 10 and up as nothing.
    std::string text = numeric ? (root < 10 ? std::to_string(root) : std::string()) : ChordToneName(o, f, false);
    if (f[FRootApostrophe])
        text += '\'';
    DrawIn(c, rootFont, 0, x, y, text);
    int64_t X = x + TextWidthWithFont(c, fonts.Full, text);
    const int rootModifier = f[FRootModifier];
    if (!IsBFlatSilent(naming, root, rootModifier)) {
        const int style = o[ORootStyle] & 63;
        // Style 0 draws the sign from the music font, raised to 0.7 q below top and followed by a
        // gap of a tenth of its width; style 1 writes a syllable in the root's own font.
        if (style == 0 && rootModifier >= 1 && rootModifier <= 3) {
            const std::string sign(1, "#bn"[rootModifier - 1]);
            DrawIn(c, fonts.Music, 0, X, Round(0.7 * q + top), sign);
            X += Round(1.1 * TextWidthWithFont(c, fonts.Music, sign));
        } else if (style == 1 && (rootModifier == 1 || rootModifier == 2)) {
            const std::string syllable = Syllable(rootModifier, root);
            DrawIn(c, rootFont, 0, X, y, syllable);
            X += TextWidthWithFont(c, fonts.Full, syllable);
        }
    }

    // Chord type.
    if (!numeric) {
        if (const auto form = ChordTypeForm(f[FType], o); form && !form->Text.empty()) {
            const TFontRec& font = form->Superscript
                ? (form->Music ? fonts.SmallMusic : fonts.Small)
                : (form->Music ? fonts.Music : fonts.Full);
            DrawIn(c, font, 0, X, form->Raised ? Round(y - 0.35 * C) : y, form->Text);
            X += TextWidthWithFont(c, font, form->Text);
        }
    }

    // Interval groups.
    const auto present = [&](int m) { return f[FGroups + 4 * static_cast<size_t>(m - 1)] != 0; };
    // A gap of three quarters of a small space precedes the groups when group 2 or 3 exists.
    if (present(2) || present(3))
        X += Round(0.75 * TextWidthWithFont(c, fonts.Small, " "));
    const int64_t X0 = X;
    int64_t Xmax = X;
    int64_t Ymax = y;
    const int arrangement = o[OArrangement];
    const int g3 = present(3) ? 1 : 0;
    // Arrangement 0 stacks rows from the type's end: without group 3, row 1 sits 0.4 C below top
    // and row 2 at y - 0.1 C, and a group 3 lifts every row by 0.2 C. Arrangement 1 sets each row
    // 0.15 C below the one before. Arrangement 2 puts row m 0.35 m C below the baseline.
    const auto rowY = [&](int m) -> int64_t {
        switch (arrangement) {
        case 0: return Round((0.5 * m - 0.1 - 0.2 * g3) * C + top);
        case 1: return Round((0.15 * m + 0.2) * C + top);
        case 2: return Round(0.35 * m * C + y);
        default: return y;
        }
    };
    // Numeric symbols and arrangements above 2 draw no groups.
    if (!numeric && arrangement <= 2) {
        bool centring = false;
        for (int m = 1; m <= 3; ++m) {
            int64_t Y = rowY(m);
            if (arrangement == 0)
                X = X0;
            else if (arrangement == 1 && m > 1)
                X = Round(X - 0.1 * C);
            else if (arrangement == 2) {
                X = x;
                centring = true;
            }
            // Ymax follows every row's baseline, present or not, so the circle spans all the rows
            // the arrangement reserves.
            Ymax = std::max(Ymax, Y);
            if (!present(m))
                continue;
            const size_t base = FGroups + 4 * static_cast<size_t>(m - 1);
            static constexpr std::array<std::string_view, 7> Prefixes = { "", "sus", "maj", "+", "-", "add", "aug" };
            const int addition = f[base + 2];
            std::string group = addition < static_cast<int>(Prefixes.size())
                ? std::string(Prefixes[static_cast<size_t>(addition)])
                : std::string();
            group += std::to_string(f[base + 1]);
            // Longer group texts are cut to 10 characters.
            group.resize(std::min<size_t>(group.size(), 10));
            // With OAddBelow, an "add" group (prefix 5) moves under the root, centred at x, in
            // arrangements 0 and 1.
            if (addition == 5 && arrangement < 2 && o[OAddBelow]) {
                X = x;
                Y = Round(0.35 * C + y);
                centring = true;
            }
            if (arrangement == 1 && m > 1)
                group = "/" + group;
            DrawIn(c, fonts.Small, centring ? 1 : 0, X, Y, group);
            // The whole group's width: a sign after "11" or "add9" must not
            // overlap the digits.
            const double w = TextWidthWithFont(c, fonts.Small, group);
            // Centred text advances X by only w / 1.8: a 90-unit group moves X by 50.
            X += Round(w / (1 + 0.8 * (centring ? 1 : 0)));
            // The group's accidental sits 0.2 q higher than the group.
            Y -= Round(0.2 * q);
            const int modifier = f[base + 3];
            if (modifier >= 1 && modifier <= 3) {
                const std::string sign(1, "#bn"[modifier - 1]);
                DrawIn(c, fonts.SmallMusic, 0, X, Y, sign);
                X += TextWidthWithFont(c, fonts.SmallMusic, sign);
            }
            Xmax = std::max(Xmax, X);
        }
    }
    Xmax = std::max(Xmax, X);

    // Bass.
    const int bass = f[FBass];
    const int bassForm = o[OBass] & 31;
    // Bass code 0 and bass forms above 4 draw no bass.
    if (bass != 0 && bassForm <= 4) {
        const TFontRec& font = (o[OBass] & 0x20) && numeric
            ? fonts.Large
            : (f[FBassUnderlined] ? fonts.Underlined : fonts.Full);
        // Numeric basses 10 and up show as "0".
        std::string name = numeric ? (bass > 9 ? std::string("0") : std::to_string(bass)) : ChordToneName(o, f, true);
        int64_t bx = x;
        int64_t Y = y;
        switch (bassForm) {
        case 0:
            name = "/" + name;
            // Form 0 writes a slash bass 0.35 C below the baseline. It goes after the groups only
            // when arrangement 0 stacked group 2 or 3; otherwise it starts at X0.
            bx = (arrangement != 0 || !(present(2) || present(3))) ? X0 : Xmax;
            Y = Round(0.35 * C + y);
            Ymax = std::max(Ymax, Y);
            break;
        case 1:
            Y = Round(0.95 * C + y);
            Ymax = std::max(Ymax, Y);
            break;
        case 2:
            bx = X0;
            // Form 2 takes the baseline of group row 3.
            Y = rowY(3);
            break;
        // Form 3 keeps the root's baseline at x.
        case 3:
            break;
        default:
            // Form 4 drops the bass 0.95 C below only for root codes up to RestRoot; higher codes
            // leave it at x and y.
            if (root <= RestRoot) {
                Y = Round(0.95 * C + y);
                Ymax = std::max(Ymax, Y);
            }
            break;
        }
        if (f[FBassSeventh])
            name += '7';
        if (f[FBassApostrophe])
            name += '\'';
        DrawIn(c, font, 0, bx, Y, name);
        bx += TextWidthWithFont(c, fonts.Full, name);
        const int modifier = f[FBassModifier];
        if (!IsBFlatSilent(naming, bass - 1, modifier)) {
            if (o[OBassStyle] == 0 && modifier >= 1 && modifier <= 3) {
                const std::string sign(1, "#bn"[modifier - 1]);
                // The bass's music-font sign is raised 0.7 C above its baseline.
                DrawIn(c, fonts.Music, 0, bx, Round(Y - 0.7 * C), sign);
                bx += TextWidthWithFont(c, fonts.Music, sign);
            } else if (o[OBassStyle] == 1 && (modifier == 1 || modifier == 2)) {
                const std::string syllable = Syllable(modifier, bass - 1);
                DrawIn(c, font, 0, bx, Y, syllable);
                bx += TextWidthWithFont(c, fonts.Full, syllable);
            }
        }
        Xmax = std::max(Xmax, bx);
    }

    // Brackets the whole symbol: ")" starts at Xmax, and "(" stands at x with alignment 2.
    if (f[FParentheses]) {
        DrawIn(c, fonts.Full, 0, Xmax, y, ")");
        DrawIn(c, fonts.Full, 2, x, y, "(");
    }
    if (bass != 0 && (o[OBass] & 0x80) && C > 0) {
        const TPenGuard pen(c, 2, colour, Qt::SolidLine);
        const TBrushGuard brush(c, colour, Qt::NoBrush);
        const double d = double((Xmax - x) / 2);
        const double u = C / 6.0;
        // The half-width is rounded to a multiple of C / 6 and widened by 0.2 C: a width of 100
        // with C 60 gives d 50, u 10 and r 50 + 12 = 62.
        const int64_t r = Round(ClampReal(Round(ClampReal(d / u)) * u)) + Round(0.2 * C);
        const int64_t cx = (Xmax + x) / 2;
        // The circle is centred between x and Xmax, 0.1 C below the middle of top and the lowest
        // baseline; the arc starts and ends at the same point on its right.
        const int64_t cy = Round(0.1 * C + 0.5 * double(top + Ymax));
        ContextArc(c, SafeCoord(cx - r), SafeCoord(cy - r), SafeCoord(cx + r), SafeCoord(cy + r), SafeCoord(cx + r),
            SafeCoord(cy), SafeCoord(cx + r), SafeCoord(cy));
    }
}

void DrawChordDiagram(TDrawContext c, int32_t x, int32_t y, TColour colour, double scale,
    const TSheetOptions& options, const TGuitarChordDiagram& diagram)
{
    x = SafeCoord(x);
    y = SafeCoord(y);
    const int instrument = options[OInstrument];
    // Only instruments 0..2 draw, and only at a positive scale; !(scale > 0) also stops NaN.
    if (instrument > 2 || !(scale > 0))
        return;
    const int sizePercent = options[ODiagramSize] < 10 ? 100 : options[ODiagramSize];
    // b, the scale times the size percentage, is the unit of every length below.
    const double b = ClampReal(scale * sizePercent / 100, 1e6);
    const TFontGuard fontGuard(c);
    const uint8_t entryAlign = c.Align;
    TFontRec label;
    label.Name = "Arial";
    label = Sized(label, 9 * b, colour);
    RestoreFont(c, label);

    // Instrument 0 has six strings 7 b apart, the others four strings 9 b apart, all with frets 16
    // b apart; a shifts a flat diagram's first string by 12 b for the four-string kinds.
    const int n = instrument == 0 ? 6 : 4;
    const int64_t S = Round(instrument == 0 ? 7 * b : 9 * b);
    const int64_t F = Round(16 * b);
    const int64_t a = instrument == 0 ? 0 : -Round(12 * b);
    // For string k, byte 20 + k holds a mark above bit 3 and a finger in the low three bits, and
    // byte 26 + k holds a second mark; byte 19 holds the start fret.
    const auto mark = [&](int k) { return diagram[static_cast<size_t>(20 + k)] >> 3; };
    const auto finger = [&](int k) { return diagram[static_cast<size_t>(20 + k)] & 7; };
    const auto second = [&](int k) { return diagram[static_cast<size_t>(26 + k)]; };
    // d, the number of fret lines, is at least 4. A mark on the fourth fret space (mark 6, or
    // second mark 4) needs 5 lines, and one on the fifth (mark 7, or second mark 5) needs 6.
    int d = 4;
    for (int k = 1; k <= n; ++k) {
        if (mark(k) == 6 || (second(k) & 7) == 4)
            d = std::max(d, 5);
        if (mark(k) == 7 || second(k) == 5)
            d = 6;
    }
    const int startFret = diagram[19];
    const bool upright = (options[ODiagram] & 8) != 0;
    const bool showOpen = (options[ODiagram] & 2) != 0;
    const bool showMuted = (options[ODiagram] & 4) != 0;
    const int64_t radius = S / 2;
    const auto disc = [&](int64_t cx, int64_t cy, bool filled) {
        const TBrushGuard brush(c, colour, filled ? Qt::SolidPattern : Qt::NoBrush);
        ContextEllipse(c, SafeCoord(cx - radius), SafeCoord(cy - radius), SafeCoord(cx + radius), SafeCoord(cy + radius));
    };
    const auto cross = [&](int64_t cx, int64_t cy) {
        const TPenGuard pen(c, RoundTo32(1.5 * b), colour, Qt::SolidLine);
        // Each cross arm reaches about S / 3.8 from the centre.
        const int64_t k = Round(S / 1.9) / 2;
        DrawLine(c, SafeCoord(cx - k), SafeCoord(cy - k), SafeCoord(cx + k), SafeCoord(cy + k));
        DrawLine(c, SafeCoord(cx + k), SafeCoord(cy - k), SafeCoord(cx - k), SafeCoord(cy + k));
    };
    const auto block = [&](int64_t cx, int64_t cy, int64_t halfX, int64_t halfY) {
        const std::array<QPoint, 4> corners = { QPoint(SafeCoord(cx - halfX), SafeCoord(cy - halfY)),
            QPoint(SafeCoord(cx + halfX), SafeCoord(cy - halfY)), QPoint(SafeCoord(cx + halfX), SafeCoord(cy + halfY)),
            QPoint(SafeCoord(cx - halfX), SafeCoord(cy + halfY)) };
        const TBrushGuard brush(c, colour, Qt::SolidPattern);
        ContextPolygon(c, corners, 4);
    };
    // The nut is 3 b thick when the diagram starts at the first fret, 2 b otherwise.
    const int32_t nutWidth = startFret <= 1 ? RoundTo32(3 * b) : RoundTo32(2 * b);

    if (upright) {
        // Upright: strings run down from T, four frets above y; i counts from the left, so string
        // n is drawn first.
        const int64_t T = y - 4 * F;
        for (int i = 0; i < n; ++i) {
            const int k = n - i;
            const int64_t xi = x + i * S;
            const TPenGuard pen(c, i == 0 ? RoundTo32(1.6 * b) : RoundTo32(b), colour, Qt::SolidLine);
            const TBrushGuard brush(c, colour, Qt::SolidPattern);
            // Strings end a quarter fret past the last fret line.
            DrawLine(c, SafeCoord(xi), SafeCoord(T), SafeCoord(xi), RoundTo32(F * (d - 0.75) + T));
            const int m = mark(k);
            // Marks 3..7 fill a disc midway within fret spaces 1..5; mark 2 draws an open ring and
            // mark 1 a cross half a fret above the nut, when the options ask for them.
            if (m >= 3 && m <= 7)
                disc(xi, Round((m - 3 + 0.5) * F + T), true);
            else if (m == 2 && showOpen)
                disc(xi, Round(T - 0.5 * F), false);
            else if (m == 1 && showMuted)
                cross(xi, Round(T - 0.5 * F));
            const int v = second(k);
            // Second marks 1..5 draw a filled block in that fret space, S wide and S / 2 high.
            if (v >= 1 && v <= 5)
                block(xi, Round((v - 0.5) * F + T), S / 2, (S / 2) / 2);
            if (finger(k) != 0 && options[OFingers] != 0) {
                // Finger numbers keep the alignment the context came with and show the stored
                // value minus one, below the last fret.
                c.Align = entryAlign;
                DrawTextAligned(c, RoundTo32((i - 0.3) * S + x), RoundTo32((d - 0.7) * F + T + 7 * b),
                    std::to_string(finger(k) - 1));
            }
        }
        for (int l = 0; l < d; ++l) {
            const TPenGuard pen(c, l == 0 ? nutWidth : RoundTo32(2 * b), colour, Qt::SolidLine);
            DrawLine(c, x, SafeCoord(T + l * F), SafeCoord(x + (n - 1) * S), SafeCoord(T + l * F));
        }
    } else {
        // Flat: strings run across from x, string i at y1 - i S, and fret lines stand at x + l F.
        const int64_t y1 = y + a;
        for (int i = 0; i < n; ++i) {
            const int k = n - i;
            const int64_t yi = Round(double(y1 - i * S));
            const TPenGuard pen(c, RoundTo32(b), colour, Qt::SolidLine);
            DrawLine(c, x, SafeCoord(yi), RoundTo32(F * (d - 0.75) + x), SafeCoord(yi));
            const int m = mark(k);
            if (m >= 3 && m <= 7)
                disc(Round((m - 3 + 0.5) * F + x), yi, true);
            else if (m == 2 && showOpen)
                disc(Round(x - 0.5 * F), yi, false);
            else if (m == 1 && showMuted)
                cross(Round(x - 0.5 * F), yi);
            const int v = second(k);
            if (v >= 1 && v <= 5)
                block(Round((v - 0.5) * F + x), yi, (S / 2) / 2, S / 2);
            if (finger(k) != 0 && options[OFingers] != 0) {
                c.Align = 0;
                DrawTextAligned(c, RoundTo32((d - 0.7) * F + x), RoundTo32(y1 - (i - 0.5) * S), std::to_string(finger(k) - 1));
            }
        }
        for (int l = 0; l < d; ++l) {
            const TPenGuard pen(c, l == 0 ? nutWidth : RoundTo32(2 * b), colour, Qt::SolidLine);
            DrawLine(c, SafeCoord(x + l * F), SafeCoord(y1), SafeCoord(x + l * F), SafeCoord(y1 - (n - 1) * S));
        }
    }
    // A start fret above 1 is shown beside the diagram as a Roman numeral in a larger font.
    if (startFret > 1) {
        TFontRec big = label;
        big.Size = -RoundTo32(14.4 * b);
        RestoreFont(c, big);
        const std::string roman = IntToRoman(startFret);
        if (upright) {
            c.Align = 2;
            DrawTextAligned(c, RoundTo32(7 * b + x - F), RoundTo32(y - F - 5.5 * S), roman);
        } else {
            c.Align = 0;
            DrawTextAligned(c, x, RoundTo32(y + a - 5.8 * S), roman);
        }
    }
}

} // namespace mvd
