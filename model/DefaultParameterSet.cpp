#include "DefaultParameterSet.h"

#include "MemoryStream.h"
#include "PageRecords.h"
#include "ParameterSet.h"
#include "RecordCodecs.h"
#include "ScoreElement.h"
#include "SystemDef.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace mvd {

namespace {

void PutBytes(TParameterSet& p, int offset, const TMemoryStream& s)
{
    std::memcpy(p.Stored.data() + offset, s.Data.data(), s.Data.size());
}

void PutWord(TParameterSet& p, int offset, uint16_t value)
{
    p.Stored[offset] = static_cast<uint8_t>(value);
    p.Stored[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutFloat(TParameterSet& p, int offset, float value)
{
    std::memcpy(p.Stored.data() + offset, &value, sizeof value);
}

// Heights in staff steps (the bottom line 16, the top line 24) of the
// baseline of text and signs: dynamics and hairpins just clear of middle C
// and its ledger line; lyrics low enough that their capitals clear the
// heads of notes down to the second ledger line below the staff, and no
// lower, so that a song's systems stay as close as printed ones (an
// imported verse is lowered below the dynamics of its notes); figured
// bass keeps its row right under the staff. Chord symbols stand as lead
// sheets have them, above stems and the notes just over the staff.
constexpr float DynamicsHeight = 8.5F;
constexpr float LyricHeight = 6;
constexpr float ChordSymbolHeight = 30;
constexpr uint8_t VoltaHeight = 10;

} // namespace

TParameterSet DefaultParameterSet()
{
    TParameterSet p;

    // Spacing: relative widths of note values (columns 1..11 are value codes
    // -1..9, so a quarter stands in column 6), one row per dot count; a dot
    // adds about half of what the next shorter value takes. Each halving of
    // the value takes 1/sqrt(2) of the room of the one above, as engravers
    // space: a bar of eighths is about 1.4 times as wide as a bar of
    // quarters, not twice. The quarter takes the default note's 15: lyric
    // syllables and accidentals make their own room in the spacing, so the
    // narrow widths keep every sign clear and give lines as full as printed
    // editions have them.
    const uint8_t widths[11] = { 85, 60, 42, 30, 21, 15, 11, 8, 5, 4, 3 };
    for (int column = 0; column < 11; ++column) {
        const int w = widths[column];
        p.SetSpaceTable(0, 1 + column, static_cast<uint8_t>(w));
        p.SetSpaceTable(1, 1 + column, static_cast<uint8_t>(w * 5 / 4));
        p.SetSpaceTable(2, 1 + column, static_cast<uint8_t>(w * 11 / 8));
        p.SetSpaceTable(3, 1 + column, static_cast<uint8_t>(w * 23 / 16));
    }
    // Barlines: end barline kinds 0..9 (columns 16..25), start barline kinds
    // 0..9 (columns 36..45): scaled space, fixed space before, fixed after.
    for (int k = 0; k < 10; ++k) {
        p.SetSpaceTable(0, 16 + k, 0);
        p.SetSpaceTable(1, 16 + k, k == 0 ? 4 : 8);
        p.SetSpaceTable(2, 16 + k, k == 0 ? 6 : 10);
        p.SetSpaceTable(0, 36 + k, 0);
        p.SetSpaceTable(1, 36 + k, k == 0 ? 0 : 6);
        p.SetSpaceTable(2, 36 + k, k == 0 ? 4 : 8);
    }
    // Fixed space in front of accidental codes 0..8; rests take 80 percent
    // of the note's width; two steps more before a note per grace note.
    const uint8_t accidentals[9] = { 0, 14, 10, 9, 9, 14, 10, 10, 9 };
    for (int a = 0; a < 9; ++a)
        p.SetSpaceTable(0, 26 + a, accidentals[a]);
    p.SetSpaceTable(0, 55, 80);
    p.SetSpaceTable(2, 35, 2);

    // Stems: a layer sounding alone turns its stems by the middle line
    // (step 20); where more layers sound, the masks alone decide: the
    // first and third layers up, the second and fourth down. Cue layers
    // stem up. Default stem lengths of 3.5 spaces (7 steps, tenths).
    p.SetStemReferenceSteps(0, 20);
    for (int layers = 1; layers <= 3; ++layers) {
        p.SetStemReferenceSteps(layers, 0);
        p.SetStemUpMasks(layers, layers == 1 ? 0x01 : 0x05);
    }
    p.SetStemUpMasks(0, 0);
    p.SetStemReferenceSteps(4, 1);
    p.SetStemReferenceSteps(5, 1);
    PutWord(p, 2303, 70);
    PutWord(p, 2307, 70);

    // Entry: note-entry keyboard layout for ordinary clefs, the accordion
    // layout for accordion clefs, normal octave range, one layer, the value
    // entered last as next note value (a digit holds until the next one);
    // new bars end with the normal barline (kind 1).
    p.Stored[2021] = 2;
    p.Stored[2022] = 0;
    p.Stored[2023] = 1;
    p.SetTranscriptionKeyboardLayout(10);
    p.SetDefaultNextNoteValue(0);
    p.SetDefaultEndBarline(1);

    // Voltas entered or imported stand this many points above the staff (a
    // bracket at height 0 is not drawn).
    p.Stored[1430] = VoltaHeight;

    // Rest heights by the number of layers sounding (rows) and the rest's
    // layer (columns), as staff steps with 20 the middle line: a lone layer
    // keeps its rests on the middle line, the upper of several layers moves
    // them up, the lower ones down.
    constexpr uint8_t restHeights[6][6] = {
        { 20, 20, 20, 20, 20, 20 },
        { 24, 16, 20, 20, 20, 20 },
        { 26, 20, 14, 20, 20, 20 },
        { 26, 22, 18, 14, 20, 20 },
        { 26, 22, 18, 14, 20, 20 },
        { 26, 22, 18, 14, 20, 20 },
    };
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column)
            p.SetRestHeights(row, column, restHeights[row][column]);

    // Beam groups per metre class (4/2, 3/2, 2/2, 6/4, 5/4, 4/4, 3/4, 2/4,
    // 9/8, 7/8, 6/8, 5/8, 4/8, 3/8, others): type and three group lengths.
    // Simple metres beam by the beat, compound ones by the dotted beat, the
    // odd eighth metres in 2+2+3 and 3+2, 3/8 the whole bar.
    constexpr uint8_t beamGroups[15][4] = {
        { 2, 0, 0, 0 }, { 2, 0, 0, 0 }, { 2, 0, 0, 0 }, { 5, 0, 0, 0 }, { 2, 0, 0, 0 },
        { 2, 0, 0, 0 }, { 2, 0, 0, 0 }, { 2, 0, 0, 0 }, { 4, 0, 0, 0 }, { 7, 2, 2, 3 },
        { 4, 0, 0, 0 }, { 7, 3, 2, 0 }, { 3, 0, 0, 0 }, { 6, 0, 0, 0 }, { 2, 0, 0, 0 },
    };
    for (int entry = 0; entry < 15; ++entry)
        for (int field = 0; field < 4; ++field)
            p.SetBeamGroupTable(entry, field, beamGroups[entry][field]);

    // Percussion: ten rows of normal heads on the middle line (height entry
    // 6 is step 20), not in use but for bass drum (first space, key B),
    // snare (third space, S) and hi-hat (above the staff, H).
    for (int i = 0; i < 10; ++i)
        p.SetPercussion(i, 0, 6, 255);
    p.SetPercussion(0, 0, 9, 'B');
    p.SetPercussion(1, 0, 5, 'S');
    p.SetPercussion(2, 0, 1, 'H');

    // Nudging: the horizontal keys move by 16 (an eighth's worth), symbols
    // move a whole step per key, stems by an eighth of a step.
    p.SetShiftStep(16);
    p.SetVerticalShiftExponent(3);
    p.SetStemShiftStep(8);
    // Volta hooks sized automatically; chord entry names B and H as "Hb"
    // (byte 0), which new chord symbols have always had.
    p.SetVoltaHookHeight(0);
    p.SetChordNaming(0);
    // Pattern memory off, recognising a bar after three matches, inserting
    // copies.
    p.SetPatternMinimumMatches(3);

    // Name of the set.
    const char name[] = "Standard";
    std::memcpy(p.Stored.data() + 1473, name, sizeof name);

    // Page set-up: A4 portrait, 20 mm margins (in points), first page 1.
    TPageSetup page;
    page.PageHeight = 842;
    page.PageWidth = 595;
    page.TopMargin = 57;
    page.BottomMargin = 57;
    page.LeftMargin = 57;
    page.RightMargin = 57;
    page.FormatIndex = 3; // "A4 hoch"
    page.FirstPage = 1;
    page.SizeUnit = 1;
    page.MarginUnit = 1;
    TMemoryStream pageStream;
    WritePageSetup(pageStream, page);
    PutBytes(p, 1699, pageStream);

    // The five format sets: option codes, zero-terminated. Entry, imports and
    // both general sets take stems, beams, spaces, seconds, marks, chord
    // accidentals, rest heights and slurs to their standard; tablature and
    // percussion leave the seconds, chord and slur decisions alone.
    const auto putSet = [&p](int number, std::initializer_list<uint8_t> codes) {
        uint8_t* set = p.FormatSetBytes(number);
        std::fill(set, set + 52, uint8_t(0));
        std::copy(codes.begin(), codes.end(), set);
    };
    const std::initializer_list<uint8_t> standard = { 1, 2, 3, 25, 5, 11, 24, 6, 8, 9, 10, 13, 14, 17, 18, 4 };
    putSet(0, standard); // Set 1
    putSet(1, standard); // Set 2
    putSet(2, standard); // Eingabe
    putSet(3, { 1, 2, 3, 5, 11, 6, 8, 17 }); // Schlagzeug
    putSet(4, { 1, 2, 3, 5, 11, 6, 8, 10, 17 }); // Transkription

    // Text block: Arial 12, left aligned, single line spacing.
    TTextBlockRec block;
    block.Font.Name = "Arial";
    block.Font.Size = 12;
    block.Alignment = 2;
    block.LineSpacing = 100;
    TMemoryStream blockStream;
    WriteTextBlockRec(blockStream, block);
    PutBytes(p, 1726, blockStream);

    // Lyrics: the first verse clear below the staff, halfway to a staff at
    // the usual distance, each further verse a line of 10-point text lower.
    // The word defaults and the lyrics base height (the height slot of
    // kind 102) hold the same height. Chord symbols stand above the staff.
    PutFloat(p, 18 * (KindWord - 70) + 14, LyricHeight);
    PutFloat(p, 18 * (KindTimeSignatureChange - 70) + 14, LyricHeight);
    p.Stored[1431] = 5;
    // A verse chosen by key moves the syllable onto that verse's line.
    p.SetAdjustSyllableOnVerse(true);
    PutFloat(p, 18 * (KindChordSymbol - 70) + 14, ChordSymbolHeight);
    // Hairpins open to a little more than a staff space (fiftieths of a step
    // on each side).
    p.SetSymbolDefaultByte(KindHairpinStart, 4, 60);
    p.SetSymbolDefaultByte(KindHairpinEnd, 4, 60);

    // Symbols entered at a note: slurs and articulation marks at the note
    // (a slot value of 50 or more), the others at a fixed height above or
    // below the staff (lines at steps 16 to 24).
    for (int kind : { KindSlurStart, KindSlurEnd, KindStaccato, KindAccent, KindPortato })
        PutFloat(p, 18 * (kind - 70) + 14, 60);
    for (int kind : { KindFermata, KindOrnament })
        PutFloat(p, 18 * (kind - 70) + 14, 27);
    for (int kind : { KindBracketStart, KindBracketEnd, KindBreathMark })
        PutFloat(p, 18 * (kind - 70) + 14, 28);
    PutFloat(p, 18 * (KindTempo - 70) + 14, 30);
    for (int kind : { KindDynamics, KindHairpinStart, KindHairpinEnd })
        PutFloat(p, 18 * (kind - 70) + 14, DynamicsHeight);
    // Slurs two steps off the note heads, bowed by 50 (word A, bytes 7-8)
    // and -50 (word B, bytes 9-10: sign in bit 6 of the high byte).
    for (int kind : { KindSlurStart, KindSlurEnd }) {
        p.SetSymbolDefaultByte(kind, 1, 2);
        p.SetSymbolDefaultByte(kind, 5, 50);
        p.SetSymbolDefaultByte(kind, 6, 0x40);
        p.SetSymbolDefaultByte(kind, 8, 50);
    }
    // Marks two steps off the head (extent word 32768 - 16 in bytes 4 and
    // 11), turned for stems up, never moved by the mark distance of byte 1.
    for (int kind : { KindStaccato, KindAccent, KindPortato }) {
        p.SetSymbolDefaultByte(kind, 4, 0xF0);
        p.SetSymbolDefaultByte(kind, 11, 0x7F);
        p.SetSymbolDefaultByte(kind, 7, 1);
    }
    // Brackets over their notes at the height above (no extent: word 32768
    // in bytes 4 and 11), hooks turned down towards the notes, the label
    // inside the line, hooks of length 2.
    for (int kind : { KindBracketStart, KindBracketEnd }) {
        p.SetSymbolDefaultByte(kind, 3, 0xE0);
        p.SetSymbolDefaultByte(kind, 5, 16);
        p.SetSymbolDefaultByte(kind, 11, 0x80);
    }
    // The Steirische bellows line two spaces under the staff's bottom line
    // (step 16), clear of the heads and stems a tablature staff holds.
    p.SetBellowsLineHeight(12);

    p.Stored[2729] = 3;
    // The on-screen piano: five octaves from great C, c1 in light blue.
    p.SetPianoOctaves(5);
    p.SetPianoLowestEntry(7);
    p.SetPianoMiddleCColour(0x00FFD0A0);
    return p;
}

void InitConceptSystemDef(TSystemDef& sheet)
{
    InitSystemDefDefaults(&sheet);
    sheet.Id = 0;
    sheet.Name = "Konzept";
    sheet.DistanceAbove = 600;
    sheet.RestStaves = 3;
    sheet.MultiBarRests = 0;
    sheet.Setting8 = 25;
    sheet.NoteDensity = 80;
    sheet.RepeatBarlineForm = 0;
    sheet.Byte11 = 60;
    sheet.Setting12a = 0;
    sheet.Setting12b = 30;
    sheet.KeyAtLineStart = 1;
    sheet.ClefAtLineStart = 1;
    sheet.BarLineForm = 0;
    sheet.InstrumentLabels = 0;
    sheet.Separators = 0;
    sheet.OutlineMarks = 1;
    sheet.SettingBytesA = { 0, 0 };
    sheet.SettingLong1 = 0;
    sheet.SettingByte1 = 0;
    sheet.SettingLong2 = 0;
    sheet.SettingBytesB = { 0, 0, 7 };
    sheet.Description.clear();
}

} // namespace mvd
