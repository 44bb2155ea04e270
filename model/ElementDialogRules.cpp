/*
 * Translates between the values that note, rest, tuplet, chord-symbol and chord-diagram elements
 * store and the list entries, buttons and grid cells their dialogs show, in both directions. Most
 * functions come in pairs that read and write the same encoding, so a change to one side needs the
 * matching change to the other. Out-of-range indexes and codes mostly give an empty text, 0, -1 or
 * false instead of failing. The diagram functions address the fixed record through the byte
 * offsets defined below, and no state is kept between calls.
 */
#include "ElementDialogRules.h"

#include "TextRoutines.h"

#include <algorithm>

namespace mvd {

namespace {

struct TTupletPreset {
    const char* Text;
    int Key;
};

// Table order is list order: index 0 and the last index are the non-preset entries, which is why
// TupletIndexForNote searches only 1 to TupletPresetCount. A preset's key is number x 1000 + base,
// e.g. Triole 3 for 2 gives 3002.
const TTupletPreset TupletChooser[TupletChooserCount] = {
    { "normal", 0 },
    { "Duole (2 statt 3)", 2003 },
    { "Triole (3 statt 2)", 3002 },
    { "Quartole (4 statt 3)", 4003 },
    { "Quintole (5 statt 4)", 5004 },
    { "Sextole (6 statt 4)", 6004 },
    { "Septole (7 statt 8)", 7008 },
    { "Octole (8 statt 6)", 8006 },
    { "Novelmole (9 statt 8)", 9008 },
    { "spezial", 1 },
};

// Entry-to-code tables for letter notation. Codes repeat (root 4 at entries 2 and 9; bass 3 at 1
// and 8, bass 4 at 2 and 9), so reverse lookups return the first matching entry.
constexpr std::array<int, ChordListCount> RootCodes { 2, 3, 4, 5, 6, 0, 1, 7, 8, 4, 9 };
constexpr std::array<int, ChordListCount> BassCodes { 0, 3, 4, 5, 6, 7, 1, 2, 3, 4, 10 };

// Byte offsets in a diagram record; the name is a length byte at NameByte followed by up to
// NameLength characters.
constexpr size_t StringCodeByte = 21;
constexpr size_t SquareByte = 27;
constexpr size_t BaseFretByte = 19;
constexpr size_t InstrumentByte = 33;
constexpr size_t NameByte = 53;
constexpr size_t NameLength = 20;

} // namespace

const char* TupletChooserText(int index)
{
    return index >= 0 && index < TupletChooserCount ? TupletChooser[index].Text : "";
}

int TupletChooserKey(int index)
{
    return index >= 0 && index < TupletChooserCount ? TupletChooser[index].Key : 0;
}

// Example: 5 notes for 4 give key 5004, entry 4; 5 for 3 gives 5003, not in the table, so
// "spezial"; a number of 1 gives "normal".
int TupletIndexForNote(int number, int base)
{
    const int key = number * 1000 + base;
    for (int i = 1; i <= TupletPresetCount; ++i)
        if (TupletChooser[i].Key == key)
            return i;
    return number < 2 ? 0 : TupletSpecialIndex;
}

int TupletIndexForRest(int number)
{
    // Rest number 10 gives index 9, the "spezial" entry.
    return number >= 1 && number <= TupletChooserCount ? number - 1 : -1;
}

// a becomes the smallest power of two not below n and b the smallest three-times-power-of-two not
// below n; when n is not itself that value, the pair offers the value just below and a. Example n
// = 5: a = 8, b = 6, giving {4, 8, 3, 6}. For n = 4, a equals n, so b's pair moves to the first
// slots: {3, 6, 0, 0}.
std::array<int, 4> OfferedTupletBases(int n)
{
    n = std::max(n, 2);
    if (n == 2)
        return { 3, 0, 0, 0 };
    std::array<int, 4> offer { 0, 0, 0, 0 };
    bool lowerShown = true;
    int a = 2;
    while (a < n)
        a *= 2;
    if (a != n) {
        offer[0] = a / 2;
        offer[1] = a;
    } else {
        lowerShown = false;
    }
    int b = 3;
    while (b < n)
        b *= 2;
    if (b == n) {
        offer[2] = offer[3] = 0;
    } else if (lowerShown) {
        offer[2] = b / 2;
        offer[3] = b;
    } else {
        offer[0] = b / 2;
        offer[1] = b;
    }
    return offer;
}

// Several states collapse to the same buttons, so a round trip can change the state: 5 shows
// BeamStart and stores 2, and 9 shows Structure 1 and stores 11. Negative states also leave Main
// at BeamNone.
TBeamButtons BeamButtonsForState(int state)
{
    TBeamButtons b;
    switch (state) {
    case 0:
    case 17:
    case 18:
        b.Main = BeamSingle;
        break;
    case 1:
        b.Main = BeamSingle;
        b.Single = 1;
        break;
    case 19:
        b.Main = BeamSingle;
        b.Single = 2;
        break;
    case 2:
    case 5:
        b.Main = BeamStart;
        break;
    case 4:
    case 6:
    case 14:
        b.Main = BeamEnd;
        break;
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
        b.Main = BeamMiddle;
        b.Structure = (state == 9 || state == 11) ? 1 : (state == 13 || state == 15) ? 2 : 0;
        b.Side = (state == 8 || state == 11 || state == 13 || state == 15) ? 0 : 1;
        break;
    default:
        break;
    }
    return b;
}

int BeamStateForButtons(const TBeamButtons& b)
{
    switch (b.Main) {
    case BeamSingle:
        return b.Single == 1 ? 1 : b.Single == 2 ? 19 : 0;
    case BeamStart:
        return 2;
    // Structure is checked before Side; Side decides only when Structure is 0.
    case BeamMiddle:
        if (b.Structure == 1)
            return 11;
        if (b.Structure == 2)
            return 15;
        return b.Side == 0 ? 8 : 7;
    case BeamEnd:
        return 4;
    default:
        return -1;
    }
}

// Ten octaves of seven letters. Example: degree 15 gives letter 6 - 1 = 5 and octave 9 - 2 = 7;
// LetterOctaveToDegree(5, 7) gives 69 - 49 - 5 = 15 again.
bool DegreeToLetterOctave(int degree, int& letter, int& octave)
{
    if (degree < 0 || degree >= 70)
        return false;
    letter = 6 - degree % 7;
    octave = 9 - degree / 7;
    return true;
}

int LetterOctaveToDegree(int letter, int octave)
{
    // No range check; out-of-range letters or octaves give degrees outside 0..69.
    return 69 - 7 * octave - letter;
}

int ChordRootCode(int entry, bool numeric)
{
    if (entry < 0 || entry >= ChordListCount)
        return -1;
    return numeric ? entry : RootCodes[static_cast<size_t>(entry)];
}

int ChordBassCode(int entry, bool numeric)
{
    if (entry < 0 || entry >= ChordListCount)
        return -1;
    return numeric ? entry : BassCodes[static_cast<size_t>(entry)];
}

int ChordRootEntry(int code, bool numeric)
{
    if (numeric)
        return code >= 0 && code < ChordListCount ? code : -1;
    // Codes 7, 8 and 9 are answered before the search; other repeated codes, such as 4, give their
    // first entry, 2.
    if (code == 7 || code == 8)
        return code;
    if (code == 9)
        return 10;
    const auto at = std::find(RootCodes.begin(), RootCodes.end(), code);
    return at == RootCodes.end() ? -1 : static_cast<int>(at - RootCodes.begin());
}

int ChordBassEntry(int code, bool numeric)
{
    if (numeric)
        return code >= 0 && code < ChordListCount ? code : -1;
    if (code == 0)
        return 0;
    if (code == 10)
        return 10;
    // Only entries 1 to 9 are searched; end() - 1 serves as the not-found mark, so codes matching
    // none of them give -1.
    const auto at = std::find(BassCodes.begin() + 1, BassCodes.end() - 1, code);
    return at == BassCodes.end() - 1 ? -1 : static_cast<int>(at - BassCodes.begin());
}

int ChordVariantForPosition(int position)
{
    // The remainder keeps the variant in three bits, e.g. position 9 gives 1.
    return position < 0 ? 7 : position % 8;
}

int StringCountOfInstrument(int instrument)
{
    return instrument == GuitarInstrument ? 6 : 4;
}

void LoadDiagramGrid(const TGuitarChordDiagram& record, TChordDiagramGrid& grid)
{
    grid.Strings = StringCountOfInstrument(record[InstrumentByte]);
    for (size_t s = 0; s < 6; ++s) {
        // The code byte holds the mark above the low three bits (1 cross, 2 circle, 3 to 7 a dot
        // in cell 1 to 5) and finger + 1 in those bits. Example: 34 is mark 4, a dot in cell 2,
        // with finger 1. All six strings are read whatever the instrument.
        const int code = record[StringCodeByte + s];
        const int mark = code >> 3;
        const int square = record[SquareByte + s];
        grid.StringState[s] = mark == 1 ? 1 : mark == 2 ? 2 : 0;
        for (int c = 1; c <= 5; ++c) {
            int& cell = grid.Cells[s][static_cast<size_t>(c - 1)];
            // A dot takes precedence over a square in the same cell.
            cell = c + 2 == mark ? 1 : c == square ? 2 : 0;
        }
        const int finger = code & 7;
        grid.Finger[s] = finger > 1 ? finger - 1 : -1;
    }
    grid.BaseFret = std::to_string(record[BaseFretByte]);
}

void StoreDiagramGrid(const TChordDiagramGrid& grid, TGuitarChordDiagram& record)
{
    record[BaseFretByte] = static_cast<uint8_t>(std::clamp(StrToIntRounded(grid.BaseFret), 0, 255));
    // Strings beyond the instrument's count keep their record bytes unchanged.
    const size_t strings = static_cast<size_t>(std::clamp(grid.Strings, 0, 6));
    for (size_t s = 0; s < strings; ++s) {
        int code = 0;
        int square = 0;
        for (int c = 1; c <= 5; ++c) {
            const int cell = grid.Cells[s][static_cast<size_t>(c - 1)];
            if (cell == 1 && code == 0)
                code = (c + 2) * 8;
            if (cell == 2 && square == 0)
                square = c;
        }
        // A string with no dot and no square stores a cross (8) for state 1 and a circle (16) for
        // any other state, including 0.
        if (code == 0 && square == 0)
            code = grid.StringState[s] == 1 ? 8 : 16;
        // The finger shares the byte with the mark: three bits, finger + 1.
        if (grid.Finger[s] >= 0)
            code += std::min(grid.Finger[s], MaxFinger) + 1;
        record[StringCodeByte + s] = static_cast<uint8_t>(code);
        record[SquareByte + s] = static_cast<uint8_t>(square);
    }
}

void ClickDiagramCell(TChordDiagramGrid& grid, int string, int column)
{
    if (string < 0 || string >= 6 || column < 0 || column >= 5)
        return;
    auto& row = grid.Cells[static_cast<size_t>(string)];
    int& cell = row[static_cast<size_t>(column)];
    // Cycles empty, dot, square; a new dot clears any other dot on the string.
    cell = (cell + 1) % 3;
    if (cell == 1)
        for (size_t c = 0; c < 5; ++c)
            if (static_cast<int>(c) != column && row[c] == 1)
                row[c] = 0;
}

std::string DiagramName(const TGuitarChordDiagram& record)
{
    const size_t length = std::min<size_t>(record[NameByte], NameLength);
    return std::string(record.begin() + NameByte + 1, record.begin() + NameByte + 1 + static_cast<long>(length));
}

TGuitarChordDiagram NewChordDiagram(const TChordSymbolFields& chord, int instrument, const std::string& name)
{
    // Zero-filled, so string codes and squares start at 0 and show no mark and no finger. Chord
    // bytes 1, 2, 5, 6, 10, 11, 12 and 17 to 28 fill bytes 0 to 18, just before the base fret
    // byte.
    TGuitarChordDiagram d {};
    d[0] = chord[1];
    d[1] = chord[2];
    d[2] = chord[5];
    d[3] = chord[6];
    d[4] = chord[10];
    d[5] = chord[11];
    d[6] = chord[12];
    for (size_t k = 0; k < 12; ++k)
        d[7 + k] = chord[17 + k];
    d[BaseFretByte] = 1;
    d[InstrumentByte] = static_cast<uint8_t>(instrument);
    // Names longer than NameLength are cut to 20 characters.
    const size_t length = std::min(name.size(), NameLength);
    d[NameByte] = static_cast<uint8_t>(length);
    std::copy_n(name.begin(), length, d.begin() + NameByte + 1);
    return d;
}

} // namespace mvd
