// The work's font table: fonts referred to by one-byte ids.
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

struct TFontRec;
struct TWorkHeader;

// Id of an entry equal to the font (size, the word after it, italic,
// underline and name; colour and bold are not compared) among the entries
// at index slotA or slotB or above 12; otherwise a new entry with the
// smallest unused id. When all ids 1..255 are taken, an existing entry is
// reused rather than an id wrapping to 0.
uint8_t FindFontInWork(TWorkHeader& header, const TFontRec& font, int slotA, int slotB);
// Index of the entry with the id; 0 when there is none.
int FindFontEntryById(const TWorkHeader& header, int id);
// Text for font buttons: name, size and the style words.
std::string DescribeFontRec(const TFontRec& font);

} // namespace mvd
