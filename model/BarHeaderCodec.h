// The 153-byte bar header as work files and buffer-entry streams store it:
// field by field, in the order the bar holds it.
#pragma once

#include <array>
#include <cstdint>

namespace mvd {

class TMemoryStream;
struct TBarHeader;

// The stored bytes of the header.
std::array<uint8_t, 153> BarHeaderBytes(const TBarHeader& header);
void WriteBarHeader(TMemoryStream& s, const TBarHeader& header);
// Throws EReadError, leaving the header untouched, when fewer than 153 bytes
// remain.
void ReadBarHeader(TMemoryStream& s, TBarHeader& header);

} // namespace mvd
