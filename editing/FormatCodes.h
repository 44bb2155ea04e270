// The working codes of the format-option editors: a format set's codes as
// a byte string (a code counts as chosen wherever it stands, also twice),
// checked and unchecked as the option tree does it, and written back into
// a set without touching the set's other bytes.
#pragma once

#include "FormatSet.h"

#include <string>

namespace mvd {

// A set holds its codes and their terminator in 52 bytes.
constexpr int MaxFormatCodes = FormatSetCodesSize - 1;

// The codes up to the terminator, at most 51; bytes that are no code
// (above 34) are carried along unchanged.
std::string FormatCodesOf(const TFormatSet& set);
bool CodesContain(const std::string& codes, int code);
// Checking the option of catalogue index 1..43: removes one copy of every
// option it excludes, then appends its code when absent. When the code
// would pass 51 codes, duplicate copies are dropped first; without room the
// code is not added. A heading changes nothing.
void CheckFormatOption(std::string& codes, int catalogueIndex);
// Unchecking removes the first copy only.
void UncheckFormatOption(std::string& codes, int catalogueIndex);
// The codes and their terminator into the set; bytes 52..73 stay.
void WriteFormatCodes(TFormatSet& set, const std::string& codes);

} // namespace mvd
