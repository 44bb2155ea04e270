/*
 * Maps notation codes to music-font glyph codes through constant tables, and range-checks or
 * clamps each code before it is used as an index. Heads, rests and flags are indexed by value
 * code; heads first pass through a row chooser keyed on head type. Accidentals, key-signature
 * starts and barlines each have their own table, and dynamics letters are rewritten by ordered
 * substring replacement. No function keeps state: each one is a lookup over the tables in the
 * unnamed namespace.
 */
#include "GlyphTables.h"

#include "ScoreElement.h"

#include <algorithm>
#include <array>

namespace mvd {

namespace {

// One entry per value code, from 0 (longa) to 9 (128th). ValueIndex folds any code outside that
// range into it.
constexpr int ValueCount = 10;
using TValueRow = std::array<uint8_t, ValueCount>;

constexpr TValueRow NormalHeads = { 116, 116, 119, 250, 207, 207, 207, 207, 207, 207 };
// The row has no glyph (0) for the 128th; the quarter's glyph serves it.
constexpr TValueRow HarmonicHeads = { 208, 208, 208, 208, 209, 209, 209, 209, 209, 209 };
// The two small-head rows differ only from the quarter on, and choose the glyph by stem direction.
// HeadRow picks one of them by the sign of the stem length.
constexpr TValueRow SmallHeadsStemDown = { 121, 116, 119, 250, 251, 251, 251, 251, 251, 251 };
constexpr TValueRow SmallHeadsStemUp = { 121, 116, 119, 250, 252, 252, 252, 252, 252, 252 };
constexpr TValueRow TablatureHeads = { 233, 233, 233, 233, 214, 214, 214, 214, 214, 214 };
constexpr TValueRow Rests = { 254, 227, 183, 238, 206, 228, 229, 230, 231, 232 };

// Head types with one glyph for every value; the rows above serve the
// entries left 0 here (0, 1, 4, 5, 9, 15). The cross head (11) is the font's
// x-shaped head: its upright cross 181 reads as the "closed" sign drummers
// write above a hi-hat, and stays the row mark of accordion tablature.
constexpr std::array<uint8_t, 20> SingleHeads
    = { 0, 0, 32, 189, 0, 0, 205, 220, 223, 0, 199, 189, 182, 191, 167, 0, 195, 0, 0, 0 };

// Returned for head types outside SingleHeads' range.
constexpr uint8_t FallbackHead = 207;

// Maxima (-1) are drawn as longas.
int ValueIndex(int valueCode)
{
    // Example: a maxima (-1) gives 0, the longa entry, and 12 gives 9, the 128th entry.
    return std::clamp(valueCode, 0, ValueCount - 1);
}

const TValueRow* HeadRow(int headType, int32_t stemLength)
{
    switch (headType) {
    case 0:
    case 4:
    case 15:
        return &NormalHeads;
    case 1:
        return &HarmonicHeads;
    case 5:
        // Only a positive length selects the stem-down row, so a length of 0 counts as up here,
        // unlike FlagGlyph, where 0 counts as down.
        return stemLength > 0 ? &SmallHeadsStemDown : &SmallHeadsStemUp;
    case 9:
        return &TablatureHeads;
    default:
        // nullptr sends HeadGlyph to SingleHeads, which has one glyph per type whatever the value.
        return nullptr;
    }
}

// Entry k is the flag of value code k + 3, so the half, quarter and eighth share the first glyph.
constexpr std::string_view FlagsStemDown = "KKKJIHG";
constexpr std::string_view FlagsStemUp = "kkkjihg";
constexpr int FirstFlagValue = 3;

constexpr uint8_t Natural = 110;
constexpr uint8_t SmallNatural = 159;
constexpr std::array<uint8_t, 11> NormalAccidentals = { 32, 220, 35, 110, 98, 186, 0, 0, 0, 181, 182 };
constexpr std::array<uint8_t, 6> SmallAccidentals = { 32, 158, 156, 159, 157, 186 };

uint8_t SingleAccidental(int code, bool smallHead)
{
    // Only codes 0 to 5 have a small form, and the size check sends 9 and 10 to the normal row.
    // The caller must already have checked the code against NormalAccidentals' size.
    if (smallHead && code < static_cast<int>(SmallAccidentals.size()))
        return SmallAccidentals[code];
    return NormalAccidentals[code];
}

constexpr std::array<int8_t, 13> KeyStartSteps = { 4, 2, 3, 5, -1, 2, 1, 7, 7, 4, 4, 4, 4 };

struct TLetterGroup {
    std::string_view Letters;
    char Glyph;
};

// Tried in this order: "sf" before "fz" makes "sfz" an "S" and a "z".
constexpr std::array<TLetterGroup, 11> LetterGroups = { {
    { "ffff", static_cast<char>(235) },
    { "pppp", static_cast<char>(237) },
    { "sf", 'S' },
    { "rfz", static_cast<char>(197) },
    { "fz", 'R' },
    { "ppp", static_cast<char>(184) },
    { "pp", static_cast<char>(185) },
    { "fff", static_cast<char>(236) },
    { "ff", static_cast<char>(196) },
    { "mp", 'P' },
    { "mf", 'F' },
} };

// Each replacement shrinks the group to one character, and the next search starts one past it, so
// the inserted glyph is never searched again. Example: "pp pp" with "pp" replaces at 0, then finds
// the second group at 2 of the shortened text.
void ReplaceAll(std::string& text, std::string_view group, char glyph)
{
    for (size_t at = text.find(group); at != std::string::npos; at = text.find(group, at + 1))
        text.replace(at, group.size(), 1, glyph);
}

struct TBarlineRow {
    int Code;
    TBarlineGlyphs Glyphs;
};

// In every row built by these three helpers, Repeated equals the first glyph; only the alignment
// differs.
constexpr TBarlineGlyphs Plain(uint8_t glyph, uint8_t overlay = 0)
{
    return { glyph, overlay, glyph, TBarlineAlign::Start };
}

constexpr TBarlineGlyphs RightAligned(uint8_t glyph, uint8_t overlay = 0)
{
    return { glyph, overlay, glyph, TBarlineAlign::Right };
}

constexpr TBarlineGlyphs Centred(uint8_t glyph, uint8_t overlay)
{
    return { glyph, overlay, glyph, TBarlineAlign::Centred };
}

constexpr std::array<TBarlineRow, 13> Barlines = { {
    { -3, Plain('X', '^') },
    { -2, Plain('\\') },
    { -1, Plain(210, ']') },
    { 1, Plain('\\') },
    { 2, RightAligned('Y') },
    { 3, RightAligned(211, '}') },
    { 4, RightAligned(211) },
    { 5, Plain('$') },
    { 6, Plain('a') },
    { 7, RightAligned('Y', 'Z') },
    { 87, Centred('V', 'W') },
    { 144, Centred(146, 144) },
    { 145, Centred(147, 145) },
} };

} // namespace

// Example: type 5, value 4 and stem 10 give SmallHeadsStemDown[4], 251; type 11 gives
// SingleHeads[11], 189; type 25 gives 207.
uint8_t HeadGlyph(int headType, int valueCode, int32_t stemLength)
{
    if (const TValueRow* row = HeadRow(headType, stemLength))
        return (*row)[ValueIndex(valueCode)];
    if (headType < 0 || headType >= static_cast<int>(SingleHeads.size()))
        return FallbackHead;
    return SingleHeads[headType];
}

uint8_t FlagGlyph(int valueCode, int32_t stemLength)
{
    const int index = valueCode - FirstFlagValue;
    if (index < 0 || index >= static_cast<int>(FlagsStemDown.size()))
        return 0;
    // A stem length of 0 selects the stem-down flags.
    return static_cast<uint8_t>(stemLength >= 0 ? FlagsStemDown[index] : FlagsStemUp[index]);
}

uint8_t RestGlyph(int valueCode)
{
    return Rests[ValueIndex(valueCode)];
}

TAccidentalGlyphs AccidentalGlyphs(int accidentalCode, bool smallHead)
{
    switch (accidentalCode) {
    case 6:
        return { smallHead ? SmallNatural : Natural, SingleAccidental(2, smallHead) };
    case 7:
        return { smallHead ? SmallNatural : Natural, SingleAccidental(4, smallHead) };
    case 8:
        return { smallHead ? SmallNatural : Natural, SingleAccidental(3, smallHead) };
    default:
        break;
    }
    // Codes 6 to 8 never reach this check, which keeps SingleAccidental within NormalAccidentals;
    // the default result has First 32 and Second 0.
    if (accidentalCode < 0 || accidentalCode >= static_cast<int>(NormalAccidentals.size()))
        return {};
    return { SingleAccidental(accidentalCode, smallHead), 0 };
}

int KeySignatureStartStep(int clefCode)
{
    if (clefCode < 0 || clefCode >= static_cast<int>(KeyStartSteps.size()))
        return KeyStartSteps.back();
    return KeyStartSteps[clefCode];
}

std::string DynamicsGlyphs(std::string_view letters)
{
    if (!IsDynamicsSign(letters))
        return {};
    std::string text(letters);
    // Within one letter the longer groups come first ("ffff", "fff", "ff"; "pppp", "ppp", "pp"),
    // and "rfz" comes before "fz", so each run becomes its largest glyph. The replacement glyphs
    // are uppercase or above 127, so no later group matches them.
    for (const TLetterGroup& g : LetterGroups)
        ReplaceAll(text, g.Letters, g.Glyph);
    return text;
}

TBarlineGlyphs BarlineGlyphs(int barlineCode)
{
    // A linear search over the 13 rows. An unknown code returns the default, with First 0, which
    // draws nothing.
    const auto* row = std::find_if(Barlines.begin(), Barlines.end(),
        [barlineCode](const TBarlineRow& r) { return r.Code == barlineCode; });
    return row == Barlines.end() ? TBarlineGlyphs {} : row->Glyphs;
}

} // namespace mvd
