/*
 * Keeps the header's font table, in which each font has a one-byte id. A lookup returns the id of
 * a matching entry or appends a new entry under the smallest free id, and once all 255 ids are
 * taken it falls back to an existing id.
 */
#include "FontTable.h"

#include "WorkHeader.h"

#include <array>
#include <cstdlib>

namespace mvd {

namespace {

bool SameFont(const TFontRec& a, const TFontRec& b)
{
    return a.Size == b.Size && a.Extra == b.Extra && a.Italic == b.Italic && a.Underline == b.Underline
        && a.Name == b.Name;
}

// With every id in use the table cannot tell more fonts apart: prefer an
// entry of the same name among the shared ones, else the first shared one.
uint8_t ReusedId(const std::vector<TFontTableEntry>& table, const TFontRec& font)
{
    for (size_t i = 13; i < table.size(); ++i)
        if (table[i].Font.Name == font.Name)
            return table[i].Id;
    // Reached only with all 255 ids in the table, so table[13] exists then.
    return table.size() > 13 ? table[13].Id : table.front().Id;
}

} // namespace

uint8_t FindFontInWork(TWorkHeader& header, const TFontRec& font, int slotA, int slotB)
{
    std::vector<TFontTableEntry>& table = header.FontTable;
    std::array<bool, 256> used{};
    for (size_t i = 0; i < table.size(); ++i) {
        const int index = static_cast<int>(i);
        used[table[i].Id] = true;
        // Entries at indices 0 to 12 match only as slotA or slotB. With slotA 2, an equal font at
        // index 5 is passed over, but one at index 13 matches.
        if ((index == slotA || index == slotB || index > 12) && SameFont(table[i].Font, font))
            return table[i].Id;
    }
    // With ids 1, 2 and 4 in use, the new entry gets 3.
    for (int id = 1; id <= 255; ++id) {
        if (!used[static_cast<size_t>(id)]) {
            TFontTableEntry entry;
            entry.Id = static_cast<uint8_t>(id);
            entry.Font = font;
            table.push_back(entry);
            return entry.Id;
        }
    }
    return ReusedId(table, font);
}

int FindFontEntryById(const TWorkHeader& header, int id)
{
    for (size_t i = 0; i < header.FontTable.size(); ++i)
        if (header.FontTable[i].Id == id)
            return static_cast<int>(i);
    return 0;
}

std::string DescribeFontRec(const TFontRec& font)
{
    // Size holds minus the point size, so -12 shows as 12; each part ends with a space.
    std::string text = font.Name + " " + std::to_string(std::abs(font.Size)) + " ";
    if (font.Italic)
        text += "kursiv ";
    if (font.Bold)
        text += "fett ";
    if (font.Underline)
        text += "unterstr. ";
    return text;
}

} // namespace mvd
