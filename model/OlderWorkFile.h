// Work files of the versions before 14: no magic, shorter voice headers,
// layout records and layout sheets, layout items counted in bytes, and the
// voices as a stream of 10-byte records. Everything is converted into the
// current model while it is read; the next save writes the current format.
#pragma once

#include "LayoutItem.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace mvd {

class TMemoryStream;
struct TLayout;
struct TParameterSet;
struct TSystemDef;
struct TVoice;
struct TWork;
struct TWorkHeader;

constexpr size_t OlderWorkHeaderSize = 1005;
constexpr size_t OlderVoiceHeaderSize = 185;
constexpr size_t OlderLayoutRecordSize = 409;
constexpr int OlderSheetStaffSlots = 39;
constexpr size_t OlderVoiceRecordSize = 10;
// The longest text an item of kind 1 or 14 keeps; the rest of a longer one
// is skipped up to its terminator.
constexpr size_t OlderItemTextLimit = 14999;

// For each of the thirteen staff sizes, the index of the last layout whose
// old sheet held it negative; -1 none. Filled while a work is read.
using TOlderSheetSizeTable = std::array<int32_t, 13>;

// The 1005-byte header: the header is cleared first, and creation and save
// date become today.
void ReadWorkHeaderOld(TMemoryStream& s, TWorkHeader& header);
// The 185-byte voice header over a newly created voice; the template voice
// comes back lowered by one and the three time values in seconds.
void ReadVoiceHeaderOld(TMemoryStream& s, TVoice& voice);
// The 409-byte layout record, dated now, with the layout bytes an older
// layout gets.
void ReadLayoutRecordOld(TMemoryStream& s, TLayout& layout);
// A layout sheet with its 39 staff slots, converted. layoutIndex is -1 for
// the concept sheet.
void ReadSystemDefOld(TMemoryStream& s, TSystemDef& sheet, int layoutIndex, TOlderSheetSizeTable& sizeTable);
// byteCount bytes of items after the standard page set-up and indent;
// throws EReadError when an item crosses the end of those bytes.
void ReadLayoutItemsOld(TMemoryStream& s, size_t byteCount, TLayoutItemList& list, const TParameterSet& standardSet,
    int layoutIndex, uint16_t& pageBreakCounter, TOlderSheetSizeTable& sizeTable);

// Reads a work of the version the probe found (below 14) from the stream
// into the empty work, whose parameter set becomes the standard set. False,
// with what was read so far in the work, for a damaged or foreign stream.
bool LoadOlderWork(TWork& work, TMemoryStream& stream, int version, bool quiet, const TParameterSet& standardSet);

} // namespace mvd
