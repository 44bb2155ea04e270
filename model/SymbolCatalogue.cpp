/*
 * Builds the process-wide table of symbol kinds and hands out pointers into it. Each entry gets
 * its name, property and class bytes, glyph codes, action tag and option mask from Entry.
 * ImageIndex and Shortcut start at zero, for start-up code to fill in through the returned
 * pointer. The table is built on the first call to SymbolKindInfo and lives until the process
 * ends.
 */
#include "SymbolCatalogue.h"

#include "ScoreElement.h"

#include <array>

namespace mvd {

namespace {

TSymbolKindInfo Entry(const char* name, uint16_t properties, uint8_t classByte, std::vector<uint8_t> glyphs,
    int32_t actionTag, int32_t optionMask)
{
    // The braces follow the struct's field order, so the two zeros land in ImageIndex and
    // Shortcut; reordering the struct's fields would shift every later value.
    return { name, properties, classByte, std::move(glyphs), 0, actionTag, 0, optionMask };
}

// Ties the kind range to the array size, so every kind that passes the range check indexes inside
// the array.
static_assert(KindLastSymbol - KindFirstSymbol + 1 == SymbolKindCount);

std::array<TSymbolKindInfo, SymbolKindCount> MakeCatalogue()
{
    // Entry i belongs to kind KindFirstSymbol + i, so this order is the kind order; a shorter list
    // would still compile and leave the last kinds with default fields.
    return {
        Entry("Bogenanfang", 239, 0, {}, 217, 32),
        Entry("Bogenende", 247, 0, {}, 223, 32),
        Entry("Klammeranfang", 575, 2, {}, 202, -1),
        Entry("Klammerende", 575, 2, {}, 214, -1),
        Entry("Arpeggio", 15, 0, {}, 208, -1),
        Entry("Akkordsymbol", 7, 2, {}, 262, 8),
        Entry("Staccato/Keil", 543, 0, { 47, 39, 174, 175, 176 }, 201, 32),
        Entry("Akzent", 543, 0, { 62, 135, 136 }, 252, 48),
        Entry("Portato-Strich", 543, 0, { 45, 43, 44 }, 228, 32),
        Entry("De/Crescendo-Anfang", 23, 1, {}, 203, 16),
        Entry("De/Crescendo-Ende", 23, 1, {}, 222, 16),
        Entry("Zahlen", 63, 2, { 49, 50, 51, 52, 53, 54, 55, 56, 57, 48 }, 263, -1),
        Entry("Pedalzeichen", 15, 2, { 166, 42, 163, 193, 187, 177 }, 256, 32),
        Entry("Dynamikbuchstaben", 7, 1, { 112, 102, 82, 83 }, 206, 16),
        Entry("Verzierung", 15, 0, { 96, 127, 84, 128, 129, 130, 131, 132, 133, 134 }, 220, 1),
        Entry("Fermate", 15, 0, { 85, 117, 81, 113 }, 205, 4),
        Entry("Pfeil", 31, 2, {}, 233, -1),
        Entry("eckige Klammer", 127, 2, {}, 229, -1),
        Entry("Striche", 63, 2, {}, 230, -1),
        Entry("Griffzeichen", 15, 2, { 187, 188, 189, 190, 191, 192 }, 231, -1),
        Entry("Akkordeonregister", 127, 2, {}, 212, -1),
        Entry("Atemzeichen", 15, 0, { 137, 138, 139, 140, 141 }, 234, 4),
        Entry("Sprungzeichen", 15, 2, { 36, 222, 100, 68, 37 }, 235, -1),
        Entry("Einklammerung", 31, 2, { 40, 41 }, 236, -1),
        Entry("Auf/Abstrich", 15, 2, { 178, 179, 177, 180 }, 237, -1),
        Entry("Schraffur", 255, 2, {}, 255, -1),
        Entry("Einzelvorzeichen", 15, 2, { 186, 98, 110, 35, 220 }, 239, -1),
        Entry("Strichanfang", 119, 2, {}, 232, -1),
        Entry("Strichende", 71, 2, {}, 253, -1),
        Entry("Buchstabe", 31, 2, {}, 215, -1),
        Entry("Wort", 7, 2, {}, 221, 6),
        Entry("Tempoangabe", 63, 2, {}, 210, 4),
        Entry("Metrumwechsel", 126, 3, {}, 240, 4),
        Entry("Schl\xFCsselwechsel", 14, 3, {}, 250, -1),
        Entry("Vorzeichenwechsel", 30, 3, {}, 260, -1),
        Entry("Fangelement", 7, 2, {}, 290, -1),
        Entry("Generalba\xDFsymbol", 7, 2, {}, 265, 8),
        Entry("Balgstrich", 15, 2, {}, 266, -1),
    };
}

} // namespace

TSymbolKindInfo* SymbolKindInfo(int kind)
{
    // Callers get nullptr for any kind outside the range and must check for it.
    if (kind < KindFirstSymbol || kind > KindLastSymbol)
        return nullptr;
    // Built on first use, so that start-up code anywhere may fill it in.
    static std::array<TSymbolKindInfo, SymbolKindCount> catalogue = MakeCatalogue();
    // With the header's range 70..107, kind 75 gives index 5, the Akkordsymbol entry.
    return &catalogue[static_cast<size_t>(kind - KindFirstSymbol)];
}

} // namespace mvd
