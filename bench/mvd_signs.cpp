// Draws every notation sign into one gallery picture: rows of staves, each
// sign by its own routine from a scratch work built here, with a caption.
//
//   mvd_signs OUT.png [--record OUT.txt] [--zoom PERCENT]
//
// The same picture on every run; no display needed.
#include "Bar.h"
#include "BarColumn.h"
#include "ChordDiagrams.h"
#include "ChordSymbols.h"
#include "DrawContext.h"
#include "GlyphStems.h"
#include "Layout.h"
#include "MusicFont.h"
#include "NoteDrawing.h"
#include "ProcessState.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreElement.h"
#include "SpanSigns.h"
#include "StaffMarks.h"
#include "StaffSigns.h"
#include "TextCodec.h"
#include "TextSigns.h"
#include "ViewState.h"
#include "Work.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mvd {
namespace {

// Renders every notation sign of the drawing library into one PNG of fixed width, row by row, with
// German titles and captions. main checks the arguments and registers the music font, then draws
// the gallery twice: first onto a recording device only to learn the height, then onto a white
// image of exactly that height, and optionally a third time onto a recording device whose text is
// saved. Each drawing builds a fresh TGalleryWork, the active work the sign routines read, and a
// TGallery whose row methods each take a top y and return the top of the next row. Notes and rests
// are drawn from elements added to new bars of that work, with beam points shared through one
// list.
constexpr int ImageWidth = 2400;
// Left and Right bound the staves in model units. At the default zoom of 300 the mapping is 150
// over 250, so the 2400 pixel width spans 2400 * 250 / 150 = 4000 units, leaving 100 units of
// margin on each side.
constexpr int32_t Left = 100;
constexpr int32_t Right = 3900;
// S is passed as the staff size to the key, time, multi-bar rest, slur, line, bracket and column
// routines.
constexpr int32_t S = 20;

// The scratch work the signs read: fonts, one voice whose bars hold the
// notes of each row, diagram records and a layout with a page set-up.
class TGalleryWork {
public:
    // scope_ is built from work_, which works because work_ is declared first and so already
    // exists; the scope lasts exactly as long as this object.
    TGalleryWork()
        : scope_(work_)
    {
        // names and sizes are parallel tables read by the same index; the loop bound of 9 must
        // match both lengths.
        const char* names[] = { "Arial", "Arial", "Arial", "Arial", "Arial", "Arial", "Arial", "Arial", "Arial" };
        const int32_t sizes[] = { -12, -12, -10, -12, -12, -11, -12, -12, -4 };
        for (int i = 0; i < 9; ++i) {
            TFontTableEntry entry;
            // Font ids are numbered from 1, so the first entry gets id 1 and the ninth id 9.
            entry.Id = static_cast<uint8_t>(i + 1);
            entry.Font.Name = names[i];
            entry.Font.Size = sizes[i];
            work_.Header.FontTable.push_back(entry);
        }
        // The single voice stays owned by the work's voice list; voice_ is only a borrowed pointer
        // used by NewBar.
        voice_ = work_.VoiceList.Add(CreateVoice());
        // Eight colours, read by index when a note is drawn with colourByIndex set; StemsAndFlags
        // picks entries 0 to 5 through SetColorIndex.
        voice_->Header.Colours = { 0x000000, 0x0000C0, 0x008000, 0xC00000, 0x808000, 0x800080, 0x008080, 0x404040 };
    }

    // Appends a fresh 4/4 bar to the voice. BarIndex is the count before the add, so the first bar
    // gets 0, the second 1, and so on. The returned pointer stays owned by the voice.
    TBar* NewBar()
    {
        auto bar = CreateBar();
        bar->Header.Numerator = 4;
        bar->Header.Denominator = 4;
        bar->BarIndex = voice_->Bars.Count();
        return voice_->Bars.Add(std::move(bar));
    }

    // Adds one layout holding a single page set-up item. The sizes are narrowed to uint16_t, so
    // only values up to 65535 survive unchanged.
    void AddPageSetup(int widthPoints, int heightPoints)
    {
        auto layout = std::make_unique<TLayout>();
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemPageSetup;
        TPageSetup page;
        page.PageWidth = static_cast<uint16_t>(widthPoints);
        page.PageHeight = static_cast<uint16_t>(heightPoints);
        item->Payload = page;
        layout->Items.Add(std::move(item));
        work_.LayoutList.Add(std::move(layout));
    }

private:
    TWork work_;
    // Must stay declared after work_: members are built in declaration order and destroyed in
    // reverse, so the scope ends before the work it points at.
    TActiveWorkScope scope_;
    TVoice* voice_ = nullptr;
};

// Creates an element, sets kind, pitch step, note value, stem length and beam state, zeroes the
// accidental offset and appends it to the bar. The bar takes ownership; the returned raw pointer
// remains valid only while the bar does. Callers here pass kind 6 for elements drawn as notes and
// 5 for rests.
TScoreElement* AddElement(TBar* bar, int kind, int step, int value, double stem, int beam)
{
    TElementPtr e = NewElement();
    SetElementKind(e.get(), kind);
    SetPitchStep(e.get(), step);
    SetNoteValue(e.get(), value);
    SetStemLength(e.get(), stem);
    SetBeamState(e.get(), beam);
    SetAccidentalOffset(e.get(), 0);
    TScoreElement* raw = e.get();
    bar->Elements.Add(std::move(e));
    return raw;
}

// Stacks the sign rows down the page. Every row method draws a title, usually a staff, the signs
// and captions, and returns the next row's top, so rows never have to know each other's heights.
class TGallery {
public:
    TGallery(TDrawContext& c, TGalleryWork& work)
        : c_(c)
        , work_(work)
    {
    }

    // The call order fixes the vertical order of rows. Starting at 480 keeps the first title,
    // drawn 250 above its staff, at 230 and so on the picture. The returned y is the total height
    // that DrawGallery reports.
    int32_t Draw()
    {
        int32_t y = 480;
        y = Clefs(y);
        y = Keys(y);
        y = Times(y);
        y = Barlines(y);
        y = Heads(y);
        y = StemsAndFlags(y);
        y = Accidentals(y);
        y = Rests(y);
        y = Beams(y);
        y = Spans(y);
        y = Lines(y);
        y = Texts(y);
        y = Chords(y);
        y = Diagrams(y);
        y = StaffStyles(y);
        y = Joins(y);
        return y;
    }

private:
    // Defaults draw a plain full-width staff from Left to Right.
    void Staff(int32_t y, int style = 0, int32_t x1 = Left, int32_t x2 = Right)
    {
        DrawStaffLines(c_, x1, y, style, x2);
    }

    void Caption(int32_t x, int32_t y, const std::string& text)
    {
        // The context is copied so the alignment change stays local, but the canvas is reached
        // through a pointer and so shared; the font is therefore saved before and restored after.
        TDrawContext t = c_;
        TFontRec saved;
        SaveFont(t, saved);
        TCanvasFont f = t.Canvas->Font();
        f.Name = QStringLiteral("Arial");
        f.Height = -44;
        f.Colour = 0x505050;
        t.Canvas->SetFont(f);
        t.Align = 0;
        DrawTextAligned(t, x, y, text);
        RestoreFont(t, saved);
    }

    // A row title at the left, above the staff.
    void Title(int32_t y, const std::string& text)
    {
        // Same save, set and restore of the shared canvas font as Caption, but bold, black and
        // larger, placed 250 above the staff line y.
        TDrawContext t = c_;
        TFontRec saved;
        SaveFont(t, saved);
        TCanvasFont f = t.Canvas->Font();
        f.Name = QStringLiteral("Arial");
        f.Height = -60;
        f.Bold = true;
        f.Colour = 0;
        t.Canvas->SetFont(f);
        t.Align = 0;
        DrawTextAligned(t, Left, y - 250, text);
        RestoreFont(t, saved);
    }

    void Note(TBar* bar, TScoreElement* e, int32_t x, int32_t y, bool colourByIndex = false)
    {
        // Copies of x and y and a scratch noteY are passed, so the caller's position is unaffected
        // by anything the routine writes back. The element is found by its index in the bar, and
        // the current beams_ list is passed along.
        int32_t nx = x, ny = y, noteY = 0;
        DrawNoteOrChord(c_, bar->Elements.IndexOf(e), nx, ny, bar, beams_, noteY, 100, 0, false, true, 0,
            colourByIndex);
    }

    // Fifteen clefs at 250 unit spacing: the first at 140, the last at 140 + 14 * 250 = 3640,
    // inside Right.
    int32_t Clefs(int32_t y)
    {
        Title(y, "Schl\xFC" "ssel");
        Staff(y);
        struct Clef {
            int code;
            const char* caption;
        };
        // Each code is passed to DrawClef as it stands; the caption names the result.
        const Clef clefs[] = { { 0, "Violin" }, { 1, "Bass" }, { 2, "Alt" }, { 3, "Tenor" }, { 4, "Sopran" },
            { 6, "Mezzo" }, { 7, "Bariton C" }, { 5, "Franz. Violin" }, { 8, "Bariton F" }, { 9, "Subbass" },
            { 0x80, "Violin 8va b." }, { 0x41, "Bass 8va" }, { 10, "Tabulatur" }, { 12, "Schlagzeug" },
            { 13, "Akkordeon" } };
        int32_t x = Left + 40;
        for (const Clef& k : clefs) {
            DrawClef(c_, k.code, x, y);
            Caption(x, y + 150, k.caption);
            x += 250;
        }
        return y + 580;
    }

    // Seven entries at 540 spacing, the last at 140 + 6 * 540 = 3380. Each key signature is drawn
    // 170 right of its clef, using the same clef code so it is placed for that clef.
    int32_t Keys(int32_t y)
    {
        Title(y, "Tonarten");
        Staff(y);
        struct Key {
            int clef, key, limit;
            bool naturals;
            const char* caption;
        };
        const Key keys[] = { { 0, 15, 8, false, "7 Kreuze" }, { 0, 1, 8, false, "7 B" }, { 1, 15, 8, false, "Bass 7 Kreuze" },
            { 1, 2, 8, false, "Bass 6 B" }, { 2, 1, 8, false, "Alt 7 B" }, { 3, 13, 8, false, "Tenor 5 Kreuze" },
            { 0, 11, 8, true, "Aufl\xF6sung" } };
        int32_t x = Left + 40;
        for (const Key& k : keys) {
            DrawClef(c_, k.clef, x, y);
            DrawKeySignature(c_, x + 170, y, k.limit, k.key, k.clef, k.naturals, S, 50);
            Caption(x, y + 150, k.caption);
            x += 540;
        }
        return y + 580;
    }

    // Fourteen time signatures at 265 spacing, the last at 140 + 13 * 265 = 3585. Captions start
    // 20 units left of each sign.
    int32_t Times(int32_t y)
    {
        Title(y, "Taktarten");
        Staff(y);
        int32_t x = Left + 40;
        struct Time {
            int form, num, den, display;
            bool mensural;
            const char* caption;
        };
        const Time times[] = { { 0, 4, 4, 0, false, "4/4" }, { 0, 12, 8, 0, false, "12/8" }, { 1, 4, 4, 0, false, "C" },
            { 2, 2, 2, 0, false, "alla breve" }, { 0, 3, 1, 1, false, "3/1" }, { 0, 3, 2, 1, false, "3/2" },
            { 0, 3, 4, 1, false, "3/4" }, { 0, 6, 8, 1, false, "6/8" }, { 0, 5, 16, 1, false, "5/16" },
            { 0, 7, 32, 1, false, "7/32" }, { 0, 7, 8, 2, false, "nur Z\xE4hler" }, { 0, 3, 4, 3, true, "mensural 3" },
            { 0, 3, 4, 0, false, "3/4" }, { 0, 90, 65, 0, false, "90/65" } };
        for (const Time& k : times) {
            DrawTimeSignature(c_, x, y, k.form, k.num, k.den, k.display, S, 50, k.mensural);
            Caption(x - 20, y + 150, k.caption);
            x += 265;
        }
        return y + 640;
    }

    int32_t Barlines(int32_t y)
    {
        Title(y, "Taktstriche und Pausentakte");
        Staff(y);
        // Thirteen codes at 160 spacing from 180, the last at 180 + 12 * 160 = 2100, which leaves
        // room before the multi-bar rests starting at 2200.
        const int codes[] = { -3, -2, -1, 1, 2, 3, 4, 5, 6, 7, 87, 144, 145 };
        int32_t x = Left + 80;
        for (int code : codes) {
            DrawVerticalSymbol(c_, code, x, y, 0);
            Caption(x - 20, y + 150, std::to_string(code));
            x += 160;
        }
        // Multi-bar rests between barlines.
        DrawVerticalSymbol(c_, 1, 2200, y, 0);
        // Each multi-bar rest is framed by barlines at its start and end x, so the three rests
        // fill 2200 to 2900, 2900 to 3600 and 3600 to 3880, with a final barline of code 2 at
        // Right.
        DrawMultiBarRest(c_, 2200, 40, 50, S, 7, y, 2900);
        Caption(2300, y + 150, "7 Takte");
        DrawVerticalSymbol(c_, 1, 2900, y, 0);
        DrawMultiBarRest(c_, 2900, 40, 50, S, -12, y, 3600);
        Caption(3000, y + 150, "12 Takte");
        DrawVerticalSymbol(c_, 1, 3600, y, 0);
        DrawMultiBarRest(c_, 3600, 40, 50, S, 3, y, 3880);
        DrawVerticalSymbol(c_, 2, 3900, y, 0);
        return y + 640;
    }

    int32_t Heads(int32_t y)
    {
        Title(y, "Notenk\xF6pfe");
        Staff(y);
        // One new bar holds all heads; each head is a separate element, so the bar grows by one
        // element per entry.
        TBar* bar = work_.NewBar();
        struct Head {
            int type, value, step;
        };
        // Each entry is head type, note value and pitch step; the caption shows the type.
        const Head heads[] = { { 0, 0, 18 }, { 0, 1, 18 }, { 0, 2, 18 }, { 0, 3, 18 }, { 0, 4, 18 }, { 1, 2, 20 },
            { 1, 4, 20 }, { 5, 0, 22 }, { 5, 4, 22 }, { 9, 2, 20 }, { 9, 4, 20 }, { 2, 4, 20 }, { 3, 4, 20 },
            { 6, 4, 20 }, { 7, 4, 20 }, { 8, 4, 20 }, { 10, 4, 20 }, { 11, 4, 20 }, { 12, 4, 20 },
            { 13, 4, 20 }, { 14, 4, 20 }, { 16, 4, 20 }, { 4, 2, 20 }, { 4, 4, 20 }, { 0, 2, 12 }, { 0, 0, 29 },
            { 15, 4, 12 } };
        // Twenty-seven heads at 138 spacing, the last at 140 + 26 * 138 = 3728.
        int32_t x = Left + 40;
        for (const Head& k : heads) {
            TScoreElement* e = AddElement(bar, 6, k.step, k.value, 0, 0);
            SetNoteHeadType(e, k.type);
            Note(bar, e, x, y);
            Caption(x, y + 150, std::to_string(k.type));
            x += 138;
        }
        return y + 640;
    }

    int32_t StemsAndFlags(int32_t y)
    {
        Title(y, "H\xE4lse, F\xE4hnchen, Tremoli, Punkte");
        Staff(y);
        TBar* bar = work_.NewBar();
        int32_t x = Left + 40;
        // Values half to 128th, stems up then down.
        for (double stem : { -7.0, 7.0 })
            for (int value = 3; value <= 9; ++value) {
                // Fourteen notes: stems up with step 18, then down with step 23, values 3 to 9. An
                // up stem grows by half a step per value above 5, so value 7 gives -7 - 1 = -8,
                // while value 3 gives -7 + 1 = -6. Values 5 and up pass beam state 1, the others
                // 0.
                TScoreElement* e = AddElement(bar, 6, stem < 0 ? 18 : 23, value, stem + (stem < 0 ? -(value - 5) * 0.5 : 0), value >= 5 ? 1 : 0);
                // Down stems get the mirror lengthening after creation, so value 9 ends at 7 + 2 =
                // 9.
                if (value > 5 && stem > 0)
                    SetStemLength(e, stem + (value - 5) * 0.5);
                Note(bar, e, x, y);
                x += 105;
            }
        Caption(Left + 40, y + 150, "Halbe bis 128tel");
        // Grace notes, tremolos on flags and on stems, a brevis stem.
        const struct {
            double stem;
            int value, beam, tremolo, step;
        } marks[] = { { -6, 5, 19, 0, 19 }, { 6, 5, 19, 0, 22 }, { -7, 5, 1, 6, 18 }, { -8, 6, 1, 8, 18 },
            { 7, 5, 1, 6, 22 }, { 8, 6, 1, 8, 22 }, { -7, 4, 0, 7, 18 }, { 7, 4, 0, 7, 22 }, { 0, 2, 0, 6, 18 },
            { -7, 4, 0, 8, 18 }, { 7, 4, 0, 9, 22 }, { -9, 0, 0, 0, 18 }, { 9, 0, 0, 0, 22 }, { -7, 4, 0, 5, 18 },
            { 7, 5, 1, 10, 22 }, { -8, 5, 1, 10, 17 }, { 7, 4, 0, 8, 22 } };
        // The first loop ends at 140 + 14 * 105 = 1610, where this second group begins.
        const int32_t marksX = x;
        for (const auto& k : marks) {
            TScoreElement* e = AddElement(bar, 6, k.step, k.value, k.stem, k.beam);
            // A nonzero tremolo entry marks the element as abbreviated and stores the tremolo
            // value in its tuplet number.
            if (k.tremolo) {
                SetAbbreviation(e, true);
                SetTupletNumber(e, k.tremolo);
            }
            Note(bar, e, x, y);
            x += 95;
        }
        Caption(marksX, y + 150, "Vorschl\xE4ge, Tremoli, Longa");
        // Dots on lines and in spaces, mirrored heads, coloured heads.
        x += 20;
        const struct {
            int step, value, dots;
            double stem;
            bool mirrored;
            int colour;
        } dotted[] = { { 21, 4, 1, -7, false, 0 }, { 20, 4, 2, -7, false, 1 }, { 20, 4, 1 | 4, 7, false, 2 },
            { 19, 2, 3, 0, false, 3 }, { 20, 4, 1, -7, true, 0 }, { 20, 4, 1, 7, true, 5 } };
        for (const auto& k : dotted) {
            // Every dotted note passes beam state 1 and is drawn with colourByIndex set, so its
            // colour index picks from the voice colours.
            TScoreElement* e = AddElement(bar, 6, k.step, k.value, k.stem, 1);
            SetDots(e, k.dots);
            SetHeadMirrored(e, k.mirrored);
            SetColorIndex(e, k.colour);
            Note(bar, e, x, y, true);
            x += 105;
        }
        return y + 640;
    }

    int32_t Accidentals(int32_t y)
    {
        Title(y, "Vorzeichen");
        Staff(y);
        TBar* bar = work_.NewBar();
        int32_t x = Left + 120;
        // Full-size codes 1 to 10, then small heads (type 5) for codes 1 to 8, eighteen notes in
        // all.
        for (int small = 0; small <= 1; ++small)
            for (int code = 1; code <= 10; ++code) {
                if (small && code >= 9)
                    continue;
                // code % 3 moves the pitch among steps 19, 20 and 21 so accidentals alternate
                // positions.
                TScoreElement* e = AddElement(bar, 6, 19 + code % 3, 4, -7, 1);
                SetAccidental(e, code);
                if (small)
                    SetNoteHeadType(e, 5);
                Note(bar, e, x, y);
                Caption(x - 60, y + 150, std::to_string(code));
                x += 140;
            }
        // 220 + 10 * 140 = 1620 is the x of the first small note, so the caption marks where the
        // small set begins.
        Caption(Left + 120 + 10 * 140, y + 190, "klein");
        // After the 18 notes x is 220 + 18 * 140 = 2740; the bracketed accidentals 3 and 4 with
        // brackets 1 and 2 are drawn 40 further right.
        for (int bracket = 1; bracket <= 2; ++bracket) {
            TScoreElement* e = AddElement(bar, 6, 21, 4, -7, 1);
            SetAccidental(e, 2 + bracket);
            SetAccidentalBracket(e, bracket);
            Note(bar, e, x + 40, y);
            x += 180;
        }
        // A small stem-down head with its accidental, and small ledger lines.
        TScoreElement* e = AddElement(bar, 6, 12, 4, 7, 1);
        SetNoteHeadType(e, 5);
        SetAccidental(e, 2);
        Note(bar, e, x + 40, y);
        TScoreElement* f = AddElement(bar, 6, 28, 4, -7, 1);
        SetNoteHeadType(f, 5);
        Note(bar, f, x + 160, y);
        return y + 640;
    }

    int32_t Rests(int32_t y)
    {
        Title(y, "Pausen");
        Staff(y);
        TBar* bar = work_.NewBar();
        int32_t x = Left + 60;
        // Values 0 to 9 at 160 spacing from 160; value 0 also gets one dot.
        for (int value = 0; value <= 9; ++value) {
            TScoreElement* e = AddElement(bar, 5, 20, value, 0, 0);
            if (value == 0)
                SetDots(e, 1);
            int32_t rx = x, restY = 0;
            // As in Note, copies of the position and a scratch restY are passed, and the element
            // is found by its index.
            DrawRest(c_, bar->Elements.IndexOf(e), rx, y, bar, beams_, restY, 100, 0, false, false, 0);
            Caption(x, y + 150, std::to_string(value));
            x += 160;
        }
        const struct {
            int value, dots;
            double shift;
            bool ledger;
        } more[] = { { 2, 0, 4, false }, { 3, 0, -6, true }, { 4, 1, 0, false }, { 6, 2, 0, false }, { 3, 1 | 4, 0, false } };
        // The loop starts at x = 160 + 10 * 160 = 1760, the same x as the caption below, and steps
        // 190 to reach 2520.
        for (const auto& k : more) {
            TScoreElement* e = AddElement(bar, 5, 20, k.value, k.shift, 0);
            SetDots(e, k.dots);
            int32_t rx = x, restY = 0;
            DrawRest(c_, bar->Elements.IndexOf(e), rx, y, bar, beams_, restY, 100, 0, false, k.ledger, 0);
            x += 190;
        }
        Caption(Left + 60 + 10 * 160, y + 150, "verschoben, punktiert");
        // A whole rest on a one-line staff.
        TBar* oneLine = work_.NewBar();
        // A separate bar is used because the line count belongs to the bar header; the staff drawn
        // with style 1 spans 3400 to 3880.
        oneLine->Header.StaffLines = 1;
        Staff(y, 1, 3400, 3880);
        TScoreElement* e = AddElement(oneLine, 5, 20, 2, 0, 0);
        int32_t rx = 3600, restY = 0;
        // The rest is the only element of oneLine, so its index is 0.
        DrawRest(c_, 0, rx, y, oneLine, beams_, restY, 100, 0, false, false, 0);
        (void)e;
        return y + 640;
    }

    // Collects a group as the bar loop does and ends it with its last note.
    void Group(TBar* bar, int32_t x, int32_t y, int32_t spacing, const std::vector<std::pair<int, int>>& notes,
        double stem, const std::vector<int>& states, int step = 18, const std::vector<int>& dots = {})
    {
        // Clears beams_ first so earlier groups leave no points behind. A point is added for every
        // note but the last, each before that note is drawn, so the last note sees the whole
        // group. states must hold at least as many entries as notes; dots may be shorter, and
        // notes past its end keep no dots set.
        beams_.Clear();
        for (size_t i = 0; i < notes.size(); ++i) {
            TScoreElement* e = AddElement(bar, 6, step + notes[i].first, notes[i].second, stem, states[i]);
            if (i < dots.size())
                SetDots(e, dots[i]);
            // Note i sits at x + i * spacing; with spacing 120, four notes fall at x, x + 120, x +
            // 240 and x + 360.
            const int32_t nx = x + static_cast<int32_t>(i) * spacing;
            if (i + 1 < notes.size())
                beams_.Add({ nx, y, static_cast<uint8_t>(bar->Elements.IndexOf(e)) });
            Note(bar, e, nx, y);
        }
    }

    int32_t Beams(int32_t y)
    {
        Title(y, "Balken");
        Staff(y);
        TBar* bar = work_.NewBar();
        // The four-note groups pass beam states 2, 3, 3, 4: 2 for the first note, 3 for inner
        // ones, 4 for the last.
        Group(bar, Left + 60, y, 120, { { 0, 5 }, { 2, 5 }, { 4, 5 }, { 2, 5 } }, -7, { 2, 3, 3, 4 });
        Group(bar, Left + 620, y, 120, { { 5, 6 }, { 4, 6 }, { 3, 6 }, { 2, 6 } }, 7, { 2, 3, 3, 4 });
        Group(bar, Left + 1180, y, 150, { { 0, 5 }, { 1, 6 } }, -7, { 2, 6 }, 18, { 1, 0 });
        Group(bar, Left + 1500, y, 110, { { 0, 7 }, { 1, 7 }, { 2, 7 }, { 3, 7 } }, -7, { 2, 3, 3, 4 });
        // The mixed group starts at step 22 rather than the default 18 and passes states 5, 3, 6.
        Group(bar, Left + 2000, y, 120, { { 0, 6 }, { 2, 5 }, { 4, 6 } }, 7, { 5, 3, 6 }, 22);
        Group(bar, Left + 2460, y, 110, { { 0, 8 }, { 1, 8 }, { 2, 9 }, { 3, 9 } }, -8, { 2, 3, 3, 4 });
        // A tremolo between two halves.
        beams_.Clear();
        TScoreElement* a = AddElement(bar, 6, 18, 3, -7, 2);
        SetAbbreviation(a, true);
        SetTupletNumber(a, 2);
        beams_.Add({ Left + 3000, y, static_cast<uint8_t>(bar->Elements.IndexOf(a)) });
        Note(bar, a, Left + 3000, y);
        TScoreElement* b = AddElement(bar, 6, 20, 3, -7, 4);
        Note(bar, b, Left + 3300, y);
        Caption(Left + 60, y + 150, "Achtel, Sechzehntel, punktiert, Zweiunddrei\xDFigstel, gemischt, 64tel/128tel, Tremolo");
        return y + 640;
    }

    int32_t Spans(int32_t y)
    {
        Title(y, "B\xF6gen, Gabeln, Klammern");
        Staff(y);
        // n is four staff sizes above the staff line y, 80 units.
        const int32_t n = y - 4 * S;
        DrawSlur(c_, Left + 40, n - 60, Left + 440, n - 60, 100, { 0, -5, 0, -5 }, HeadShift, S, false, false, false, 0, true);
        DrawSlur(c_, Left + 540, y + 40, Left + 940, y + 10, 100, { 0, 5, 0, 5 }, HeadShift, S, false, false, false, 0, true);
        DrawSlur(c_, Left + 1040, n - 40, Left + 1440, n - 40, 100, { 0, 0, 0, -100 }, HeadShift, S, false, false, false, 0, false);
        {
            // The pen is set only for the dashed slur and restored right after, so the following
            // signs keep the former pen.
            const TSavedPen pen = SetContextPen(c_, 4, 0, Qt::SolidLine);
            DrawSlur(c_, Left + 1540, n - 40, Left + 1940, n - 80, 100, { 0, -5, 0, -5 }, HeadShift, S, true, false, false, 0, true);
            RestoreContextPen(c_, pen);
        }
        Caption(Left + 40, y + 150, "Bogen auto, unten, St\xFCtzpunkte, gestrichelt");
        // The two numbers after the end point are swapped between the two hairpins, 0 and 50 then
        // 50 and 0, giving an opening and a closing wedge.
        DrawHairpin(c_, Left + 2040, y + 80, Left + 2540, y + 80, 0, 50, 0);
        DrawHairpin(c_, Left + 2640, y + 80, Left + 3140, y + 80, 50, 0, 0);
        Caption(Left + 2040, y + 150, "cresc., decresc.");
        // Both brackets span 3340 to 3860, one above the staff with "3", one below with "5" and
        // both booleans set.
        DrawNoteBracket(c_, Left + 3240, n - 160, Left + 3760, n - 160, 40, 40, false, false, 3, 0, "3", 1, 0, 100);
        DrawNoteBracket(c_, Left + 3240, y + 80, Left + 3760, y + 80, 40, 40, true, true, 2, 2, "5", 1, 0, 100);
        return y + 640;
    }

    int32_t Lines(int32_t y)
    {
        Title(y, "Linien, Einsatzzeichen, Pfeile");
        Staff(y);
        // Each line style with a start sign, above the staff.
        const int32_t ly = y - 220;
        // Styles 0 to 8 except 7 give eight lines at 440 spacing, from 600 up to 600 + 7 * 440 =
        // 3680.
        int32_t x = Left + 500;
        for (int style = 0; style <= 8; ++style) {
            if (style == 7)
                continue;
            const int sign = style + 1;
            // The symbol code packs the style above the low byte and the start sign in it: style 2
            // with sign 3 gives 2 * 256 + 3 = 515.
            DrawLineSymbol(c_, x, ly, x + 300, ly, 100, HeadShift, S, style * 256 + sign, style == 0 ? 1 : 2,
                style == 0 ? 1 : 2, 0);
            Caption(x, y + 150, "Stil " + std::to_string(style));
            x += 440;
        }
        // The remaining start signs, waves rising, falling and upright, and
        // arrows of the three styles.
        const int32_t y2 = y + 600;
        Staff(y2);
        x = Left + 260;
        // Style 7, left out above, is drawn here with start signs 8 to 10, from x = 360 up to 960,
        // leaving x at 1260.
        for (int sign = 8; sign <= 10; ++sign) {
            DrawLineSymbol(c_, x, y2 - 220, x + 160, y2 - 220, 100, HeadShift, S, 7 * 256 + sign, 0, 0, 0);
            x += 300;
        }
        Caption(Left + 100, y2 + 150, "Einsatzzeichen 8 bis 10");
        // The three trill lines use style 3 with no start sign; the second passes 1 instead of 0
        // in the next to last argument.
        DrawLineSymbol(c_, x, y2 - 40, x + 400, y2 - 200, 100, HeadShift, S, 3 * 256, 0, 0, 0);
        DrawLineSymbol(c_, x + 500, y2 - 200, x + 900, y2 - 40, 100, HeadShift, S, 3 * 256, 0, 1, 0);
        DrawLineSymbol(c_, x + 1020, y2 + 20, x + 1020, y2 - 240, 100, HeadShift, S, 3 * 256, 0, 0, 0);
        Caption(x, y2 + 150, "Triller steigend, fallend, senkrecht");
        // x moves to 2560, so the arrows stand at 2560, 2860 and 3160 with angles 45, 90 and 135.
        x += 1300;
        for (int style = 0; style <= 2; ++style)
            DrawArrow(c_, x + style * 300, y2 - 20, 45 + style * 45, 240, style, 0);
        Caption(x, y2 + 150, "Pfeile");
        return y2 + 640;
    }

    int32_t Texts(int32_t y)
    {
        Title(y, "Liedtext, Generalbass, Register");
        Staff(y);
        TBar* bar = work_.NewBar();
        // The five text lines are read by the syllable calls below, which differ in the arguments
        // that pick line and form.
        bar->TextLines = { "Lie--", "der", "la_", "Fine", "-" };
        const int32_t ty = y + 120;
        DrawSyllableOrLetter(c_, bar, Left + 120, ty, Left + 120, 0, nullptr, 0, 100, 100, 1, 0, 1, 0, 0);
        DrawSyllableOrLetter(c_, bar, Left + 300, ty, Left + 300, 0, nullptr, 0, 100, 100, 0, 1, 1, 1, 0);
        DrawSyllableOrLetter(c_, bar, Left + 720, ty, Left + 720, 0, nullptr, 0, 100, 100, 2, 2, 1, 2, 0);
        DrawSyllableOrLetter(c_, bar, Left + 860, ty, Left + 860, 0, nullptr, 0, 100, 100, 0, 3, 1, 9, 0);
        // This call passes the character 'A' where the others pass small numbers.
        DrawSyllableOrLetter(c_, bar, Left + 1160, ty, Left + 1160, 0, nullptr, 0, 100, 99, 0, 'A', 1, 0, 1);
        Caption(Left + 40, y + 250, "Silben, Rahmen, Buchstabe");
        // Figured bass: 6 with a stroke over 4 and a raised 3, a 7 with its
        // stroke, accidentals before and after, a slash and parentheses.
        const int32_t fy = y + 140;
        int32_t x = Left + 1400;
        // Each vector fills the front of a zeroed field array; shorter vectors, such as the last
        // one, leave the rest at zero. No vector may be longer than the field array.
        const std::vector<std::vector<uint8_t>> basses = {
            { 0, 0, 0, 0, 0, 0, 6, 0, 1, 0, 0, 4, 1, 0, 0, 1 },
            { 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 0, 5, 4, 0, 1, 0 },
            { 0, 0, 0, 0, 0, 0, 17, 0, 0, 0, 0, 20, 0, 0, 0, 0 },
            { 0, 0, 0, 0, 0, 0, 9, 3, 0, 1, 0, 18, 0, 0, 0, 0 },
            { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21, 5, 0, 0, 0 },
            { 1 },
        };
        // Six figured bass entries at 190 spacing from 1500, the last at 2450.
        for (const auto& fields : basses) {
            TFiguredBassFields f {};
            std::copy(fields.begin(), fields.end(), f.begin());
            DrawFiguredBass(c_, x, fy, 0, 8, f);
            x += 190;
        }
        Caption(Left + 1400, y + 250, "Generalbass");
        // Accordion registers.
        x = Left + 2700;
        // The registers go into a separate bar, created after the text bar.
        TBar* registers = work_.NewBar();
        const int kinds[][2] = { { 0, 1 | 16 }, { 1, 1 | 2 | 4 | 8 | 16 }, { 1, 2 | 4 | 8 }, { 2, 1 | 4 | 16 | 32 }, { 3, 0 } };
        for (const auto& k : kinds) {
            // Each register is an element of kind 90 whose bytes 6 and 7 take the entry's two
            // numbers and byte 8 is set to 100.
            TScoreElement* e = AddElement(registers, 90, 0, 0, 0, 0);
            SetElementByte(e, 6, static_cast<uint8_t>(k[0]));
            SetElementByte(e, 7, static_cast<uint8_t>(k[1]));
            SetElementByte(e, 8, 100);
            DrawAccordionRegister(c_, x, y - 120, 0, 8, e);
            x += 220;
        }
        Caption(Left + 2700, y + 150, "Register");
        return y + 640;
    }

    int32_t Chords(int32_t y)
    {
        Title(y, "Akkordsymbole");
        struct Chord {
            std::vector<std::pair<int, int>> fields;
            std::vector<std::pair<int, int>> options;
        };
        // Each chord lists index and value pairs for the symbol fields and the sheet options;
        // unlisted indices stay zero.
        const Chord chords[] = {
            { { { 1, 4 }, { 2, 2 } }, { { 0, 1 } } }, // Es
            { { { 1, 5 }, { 2, 1 }, { 10, 1 } }, { { 0, 1 }, { 2, 1 } } }, // Fis-Moll
            { { { 1, 0 }, { 10, 1 } }, { { 2, 6 } } }, // a-Moll
            { { { 1, 1 }, { 2, 2 } }, {} }, // H flat sign
            { { { 1, 1 }, { 2, 2 }, { 12, 1 } }, {} }, // B
            { { { 1, 2 }, { 5, 5 }, { 6, 2 } }, { { 10, 1 } } }, // C/Es
            { { { 1, 6 }, { 5, 2 } }, {} }, // G/H
            { { { 1, 0 }, { 10, 1 } }, { { 2, 8 } } }, // Am raised
            { { { 1, 3 }, { 10, 3 } }, { { 4, 3 } } }, // D o
            { { { 1, 6 }, { 10, 4 } }, { { 5, 3 } } }, // G triangle
            { { { 1, 2 }, { 17, 1 }, { 18, 7 }, { 21, 1 }, { 22, 11 }, { 24, 1 } }, {} }, // C7/11#
            { { { 1, 5 }, { 17, 1 }, { 18, 9 }, { 19, 5 } }, { { 8, 1 } } }, // F add9
            { { { 1, 4 }, { 10, 6 }, { 17, 1 }, { 18, 4 } }, {} }, // E sus4
            { { { 1, 0 }, { 5, 7 }, { 4, 1 } }, { { 9, 0x81 } } }, // (A/G) circled
            { { { 1, 7 }, { 18, 3 }, { 19, 1 } }, {} }, // rest form
            { { { 1, 3 }, { 14, 1 }, { 5, 5 } }, { { 9, 1 } } }, // numeric
        };
        int32_t x = Left + 60;
        int row = 0;
        for (const Chord& k : chords) {
            // After eight chords x goes back to 160 and y moves down 360, so the row holds two
            // lines: 160 to 160 + 7 * 470 = 3450 each.
            if (row++ == 8) {
                x = Left + 60;
                y += 360;
            }
            TChordSymbolFields f {};
            TSheetOptions o {};
            for (auto [i, v] : k.fields)
                f[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
            for (auto [i, v] : k.options)
                o[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
            DrawChordSymbol(c_, x, y, 0, 8, o, f);
            x += 470;
        }
        // y was already moved down once by the wrap, so the row occupies 360 + 900 units below its
        // start.
        return y + 900;
    }

    int32_t Diagrams(int32_t y)
    {
        // Passing y - 300 puts the title 550 above the chord symbols, which stand taller than a
        // staff.
        Title(y - 300, "Griffbilder");
        // C major x32010, G major at fret 3 with a barre, a ukulele C, a
        // chord with a dot on fret row 4.
        TGuitarChordDiagram c {};
        // Each diagram record is zeroed and then filled by byte index: byte 0, byte 19 and the
        // mark bytes from 21 on. The G diagram also sets bytes 27 to 32, the ukulele byte 33.
        c[0] = 2;
        c[19] = 1;
        // Each mark byte packs one value shifted left by three bits with a smaller one in the low
        // three bits.
        const uint8_t cMarks[6] = { 2 << 3, 3 << 3 | 2, 2 << 3, 4 << 3 | 3, 5 << 3 | 4, 1 << 3 };
        std::copy(std::begin(cMarks), std::end(cMarks), c.begin() + 21);
        TGuitarChordDiagram g {};
        g[0] = 6;
        g[19] = 3;
        const uint8_t gMarks[6] = { 3 << 3 | 2, 3 << 3 | 2, 4 << 3 | 3, 5 << 3 | 5, 5 << 3 | 4, 3 << 3 | 2 };
        std::copy(std::begin(gMarks), std::end(gMarks), g.begin() + 21);
        for (int k = 0; k < 6; ++k)
            g[static_cast<size_t>(27 + k)] = 1;
        TGuitarChordDiagram u {};
        u[0] = 2;
        u[19] = 1;
        u[33] = 1;
        const uint8_t uMarks[4] = { 5 << 3 | 4, 2 << 3, 2 << 3, 2 << 3 };
        std::copy(std::begin(uMarks), std::end(uMarks), u.begin() + 21);
        TGuitarChordDiagram d {};
        d[0] = 3;
        d[19] = 1;
        const uint8_t dMarks[6] = { 7 << 3, 5 << 3, 4 << 3, 2 << 3, 1 << 3, 1 << 3 };
        std::copy(std::begin(dMarks), std::end(dMarks), d.begin() + 21);
        // The diagram list is filled here for the chord symbol draws below and emptied before the
        // method returns.
        GuitarChordDiagramList = { c, g, u, d };

        TChordSymbolFields f {};
        TSheetOptions o {};
        // Options 12 and 13 are set for all diagram draws here; option 16 is set for the fourth
        // one only and cleared again before the lying ones.
        o[12] = 1 | 2 | 4 | 8;
        o[13] = 1;
        // The upright diagrams land at 200, 700 and 1200, and the fourth at 1700.
        int32_t x = Left + 100;
        for (int root : { 2, 6, 3 }) {
            f[1] = static_cast<uint8_t>(root);
            DrawChordSymbol(c_, x, y, 0, 8, o, f);
            x += 500;
        }
        o[16] = 1;
        f[1] = 2;
        DrawChordSymbol(c_, x, y, 0, 8, o, f);
        Caption(Left + 100, y + 120, "Gitarre stehend, ab 3. Bund, Ukulele");
        // Lying diagrams.
        o[12] = 1 | 2 | 4;
        o[16] = 0;
        // x is 2300 here, so the lying diagrams stand at 2300 and 2900 and x ends at 3500; the
        // caption at x - 1200 lines up with the first one.
        x += 600;
        for (int root : { 2, 6 }) {
            f[1] = static_cast<uint8_t>(root);
            DrawChordSymbol(c_, x, y, 0, 8, o, f);
            x += 600;
        }
        Caption(x - 1200, y + 120, "liegend");
        GuitarChordDiagramList.clear();
        return y + 620;
    }

    int32_t StaffStyles(int32_t y)
    {
        Title(y, "Liniensysteme, Taktzahlen");
        int32_t sy = y;
        // Ten staff styles drawn from 600 to Right, each with barline codes 1 and 2 at its ends in
        // the same style.
        for (int style = 0; style <= 9; ++style) {
            DrawStaffLines(c_, Left + 500, sy, style, Right);
            Caption(Left, sy - 40, "Stil " + std::to_string(style));
            DrawVerticalSymbol(c_, 1, Left + 500, sy, style);
            DrawVerticalSymbol(c_, 2, Right, sy, style);
            // Staves step 280 down, but after styles 8 and 9 the step is 560, so the block ends 8
            // * 280 + 2 * 560 = 3360 below y.
            sy += style >= 8 ? 560 : 280;
        }
        int32_t x = Left;
        const int32_t by = sy + 100;
        // Bar numbers with their frames, the running count label, and the
        // background rectangles of a line.
        BeginBackgroundRects();
        AddBackgroundRect({ Left, by - 220, 700, 60, 0, 0xE0F0FF });
        AddBackgroundRect({ Left + 800, by - 220, 700, 60, 0, 0xE0FFE0 });
        FlushBackgroundRects(c_);
        x = Left + 200;
        TFontRec saved;
        // The font is changed on c_ itself, so it must be restored before the caption and later
        // rows.
        SaveFont(c_, saved);
        TCanvasFont numberFont = c_.Canvas->Font();
        numberFont.Name = QStringLiteral("Arial");
        numberFont.Height = -80;
        c_.Canvas->SetFont(numberFont);
        // Four frame kinds times three alignments give twelve numbers at 260 spacing from 300. The
        // text is frame * 10 + align, so frame 2 with align 12 prints 32.
        for (int frame = 0; frame <= 3; ++frame)
            for (uint8_t align : { uint8_t(8), uint8_t(12), uint8_t(4) }) {
                DrawBarNumber(c_, x, by - 100, std::to_string(frame * 10 + align), frame, align);
                x += 260;
            }
        // After twelve numbers x is 300 + 12 * 260 = 3420.
        DrawSectionLabel(c_, x, by - 100, 11);
        RestoreFont(c_, saved);
        Caption(Left, by, "Taktzahlen: ohne Rahmen, eckig, Kreis, Oval; \xA7 Z\xE4hler; Hintergrund");
        return by + 360;
    }

    int32_t Joins(int32_t y)
    {
        Title(y, "Klammern, Volten, Taktstrichs\xE4ulen");
        const int32_t gap = 320;
        // Three staves 320 apart, each line drawn 160 below its top, from 500 to Right.
        const int32_t tops[3] = { y, y + gap, y + 2 * gap };
        for (int32_t top : tops)
            Staff(top + 160, 0, Left + 400, Right);
        // bottom is y + 800, so each column below has height 800 and reaches from the bottom staff
        // line to the top value.
        const int32_t bottom = tops[2] + 160;
        TBarColumn column;
        column.MaxStaffSize = S;
        // The three joins stand at decreasing x, 500, 440 and 360, so they sit side by side; the
        // brace ends at the second staff and covers only two staves.
        DrawSystemBracket(c_, &column, 0, JoinStartLine, S, bottom, tops[0], Left + 400);
        DrawSystemBracket(c_, &column, 0, JoinBrace, S, tops[1] + 160, tops[0], Left + 340);
        DrawSystemBracket(c_, &column, 0, JoinSquareBracket, S, bottom, tops[0], Left + 260);
        // Barline columns through all staves.
        DrawGlyphColumn(c_, 1, Left + 1400, bottom, bottom - tops[0], S, false);
        DrawGlyphColumn(c_, 3, Left + 2400, bottom, bottom - tops[0], S, false);
        DrawGlyphColumn(c_, -1, Left + 2500, bottom, bottom - tops[0], S, false);
        DrawGlyphColumn(c_, 6, Left + 3000, bottom, bottom - tops[0], S, true);
        DrawGlyphColumn(c_, 2, Right, bottom, bottom - tops[0], S, false);
        // Voltas over the top staff.
        TBar* bar = work_.NewBar();
        // The volta text is read from the bar's text lines; the three brackets differ in the
        // packed flags argument and share the height 60 above the top staff.
        bar->TextLines = { "3.-5." };
        DrawVoltaBracket(c_, bar, Left + 1400, S, 1, 0, 7 | (1 << 3), 0, 0, tops[0] - 60, Left + 2400);
        DrawVoltaBracket(c_, bar, Left + 2500, S, 1, 0, 3 | (2 << 3), 0, 0, tops[0] - 60, Left + 3000);
        DrawVoltaBracket(c_, bar, Left + 3000, S, 1, 0, 1 | 2 | (3 << 3), 0, 0, tops[0] - 60, Right);
        Caption(Left + 400, bottom + 150, "Akkolade, geschweifte und eckige Klammer, S\xE4ulen, Volten");
        return bottom + 400;
    }

    // c_ is a reference, so every row draws through the caller's context and canvas.
    TDrawContext& c_;
    TGalleryWork& work_;
    // Shared by Group, the tremolo in Beams, Note and DrawRest; only Group and Beams change it.
    TBeamPointList beams_;
};

// Draws the gallery from a fresh scratch work; returns the height used in
// model units. A page size of 0 leaves the watermark out.
int32_t DrawGallery(QPaintDevice& device, int32_t multiplier, int32_t divisor, int pageWidth, int pageHeight)
{
    // A new work on every call means bars added during one drawing never carry over into the next,
    // so all drawings place the same signs.
    TGalleryWork work;
    // The watermark needs both page sizes positive; the probe drawing passes zeros and so skips
    // it.
    const bool watermark = pageWidth > 0 && pageHeight > 0;
    if (watermark)
        work.AddPageSetup(pageWidth, pageHeight);
    TCanvas canvas(device);
    TDrawContext c;
    InitDrawContext(c, &canvas, divisor, multiplier);
    // Context set-up comes before BeginScoreDraw, and EndScoreDraw follows the last sign while the
    // canvas still exists.
    BeginScoreDraw(c, divisor, multiplier);
    // The watermark goes first, under the signs.
    if (watermark) {
        // Layout 0 is the one AddPageSetup created; the cursor goes back to -1 right after the
        // watermark.
        Cursor.CurrentLayout = 0;
        DrawWatermarkText(c, 0, "Melvard", 7);
        Cursor.CurrentLayout = -1;
    }
    TGallery gallery(c, work);
    const int32_t height = gallery.Draw();
    EndScoreDraw(c);
    return height;
}

// Returns 2 for argument errors, separate from the 1 used for runtime failures.
int Usage()
{
    std::fputs("Aufruf: mvd_signs AUSGABE.png [--record AUSGABE.txt] [--zoom PROZENT]\n", stderr);
    return 2;
}

} // namespace
} // namespace mvd

int main(int argc, char** argv)
{
    using namespace mvd;
    // Must be set before QGuiApplication is built, since the platform is chosen then; an existing
    // setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string output, record;
    int zoom = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option without a following value is not taken here and, since it starts with a dash,
        // ends in Usage.
        if ((arg == "--record" || arg == "--zoom") && i + 1 < argc) {
            if (arg == "--record")
                record = argv[++i];
            else
                zoom = std::atoi(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    // atoi gives 0 for text that is not a number, which this range of 20 to 700 then rejects.
    if (output.empty() || zoom < 20 || zoom > 700)
        return Usage();

    QGuiApplication app(argc, argv);
    // Font registration runs after the application object exists and aborts the run if nothing was
    // registered.
    if (RegisterMusicFont().isEmpty()) {
        std::fputs("Die Notenschrift Orvillo wurde nicht gefunden.\n", stderr);
        return 1;
    }
    // Screen mapping: zoom / 2 over 250.
    const int32_t multiplier = (zoom + 1) / 2;
    const int32_t divisor = 250;
    // At zoom 300: 2400 * 250 / 150 = 4000 model units across the image.
    const int32_t widthModel = ImageWidth * divisor / multiplier;

    // The height comes from a first drawing on a recording device.
    int32_t heightModel = 0;
    {
        // The probe is made tall enough for any gallery; only the returned height is used, and the
        // device is dropped at the end of the block.
        TRecordingDevice probe(ImageWidth, 40000);
        heightModel = DrawGallery(probe, multiplier, divisor, 0, 0);
    }
    // Page sizes are the model sizes divided by 8, so a 4000 unit width gives 500.
    const int pageWidth = widthModel / 8;
    const int pageHeight = heightModel / 8;
    // The product is formed in 64 bits before dividing, so a tall gallery cannot overflow int32_t
    // on the way.
    const int imageHeight = static_cast<int>(int64_t { heightModel } * multiplier / divisor);

    QImage image(ImageWidth, imageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image is filled white first because the drawing adds signs onto the existing pixels.
    DrawGallery(image, multiplier, divisor, pageWidth, pageHeight);
    if (!image.save(QString::fromLocal8Bit(output.c_str()), "PNG")) {
        std::fprintf(stderr, "Die Datei %s kann nicht geschrieben werden.\n", output.c_str());
        return 1;
    }
    if (!record.empty()) {
        // The record is a third drawing on a recording device of the image's size, with the same
        // page sizes as the image, so it contains the watermark too.
        TRecordingDevice device(ImageWidth, imageHeight);
        DrawGallery(device, multiplier, divisor, pageWidth, pageHeight);
        QFile file(QString::fromLocal8Bit(record.c_str()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "Die Datei %s kann nicht geschrieben werden.\n", record.c_str());
            return 1;
        }
        // The recorded text is written as UTF-8 with one trailing newline, replacing any earlier
        // file content.
        file.write((device.Text() + u'\n').toUtf8());
    }
    return 0;
}
