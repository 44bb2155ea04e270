// The 153-byte bar header as work files and buffer-entry streams store it:
// field by field, in the stored order (the reserved fields come from
// TBarHeader::Reserved, which the bar keeps beside it).
#pragma once

#include <cstdint>

namespace mvd {

class TMemoryStream;
struct TBarHeader;

// Puts the header's 153 stored bytes at out.
void EncodeBarHeader(const TBarHeader& header, uint8_t* out);
void WriteBarHeader(TMemoryStream& s, const TBarHeader& header);
// Throws EReadError, leaving the header untouched, when fewer than 153 bytes
// remain.
void ReadBarHeader(TMemoryStream& s, TBarHeader& header);

} // namespace mvd
