#include "DefaultParameterSet.h"

#include "MemoryStream.h"
#include "PageRecords.h"
#include "ParameterSet.h"
#include "RecordCodecs.h"

#include <cstring>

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

} // namespace

TParameterSet DefaultParameterSet()
{
    TParameterSet p;

    // Spacing: relative widths of note values (columns 1..11 are value codes
    // -1..9, so a quarter stands in column 6), one row per dot count; a dot
    // adds about half of what the next shorter value takes.
    const uint8_t widths[11] = { 60, 52, 44, 36, 28, 22, 18, 15, 13, 12, 11 };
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

    // Stems: reference step of the middle line for layer 1, layers 2..4 up,
    // cue layers up; default stem lengths of 3.5 spaces (7 steps, tenths).
    p.Stored[1322] = 26;
    p.Stored[1326] = 1;
    p.Stored[1327] = 1;
    PutWord(p, 2303, 70);
    PutWord(p, 2307, 70);

    // Entry: note-entry keyboard layout for ordinary clefs, the tablature
    // layout for accordion clefs, normal octave range, one layer, a quarter
    // as next note value; new bars end with the normal barline (kind 1).
    p.Stored[2021] = 2;
    p.Stored[2022] = 0;
    p.Stored[2023] = 1;
    p.Stored[2024] = 9;
    p.Stored[2306] = 4;
    p.SetDefaultEndBarline(1);

    // Rest heights: six rows of six staff steps, all on the middle line.
    for (int i = 0; i < 36; ++i)
        p.Stored[2075 + i] = 26;

    // Beam groups per metre class: type 1 and groups of one beat.
    for (int i = 0; i < 15; ++i) {
        p.Stored[2639 + 4 * i] = 1;
        p.Stored[2639 + 4 * i + 1] = 1;
    }

    // Percussion: ten instruments with normal heads on the middle line.
    for (int i = 0; i < 10; ++i)
        p.Stored[1991 + i] = 26;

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
    page.FormatIndex = 1;
    page.FirstPage = 1;
    page.SizeUnit = 1;
    page.MarginUnit = 1;
    TMemoryStream pageStream;
    WritePageSetup(pageStream, page);
    PutBytes(p, 1699, pageStream);

    // The five format sets (Eingabe, Set 1, Set 2, Transkription,
    // Schlagzeug) start empty: no automatic decision is forced until the
    // bar formatting fills its options.

    // Text block: Arial 12, left aligned, single line spacing.
    TTextBlockRec block;
    block.Font.Name = "Arial";
    block.Font.Size = 12;
    block.Alignment = 2;
    block.LineSpacing = 100;
    TMemoryStream blockStream;
    WriteTextBlockRec(blockStream, block);
    PutBytes(p, 1726, blockStream);

    p.Stored[2729] = 3;
    return p;
}

} // namespace mvd
