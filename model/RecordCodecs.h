// Readers and writers of the fixed records that several file kinds share.
// Every record is written and read field by field through the stream
// primitives; stored sizes are those of the full form. Readers throw
// EReadError on a short stream and set only the fields the stored form
// carries.
#pragma once

#include <cstdint>
#include <vector>

namespace mvd {

class TMemoryStream;
struct TFontRec;
struct TFontTableEntry;
struct TLayout;
struct TPageSetup;
struct TPageTextRec;
struct TParameterSet;
struct TStaffEntry;
struct TSystemDef;
struct TTextBlockRec;
struct TVoice;

void WriteFontRec(TMemoryStream& s, const TFontRec& font);           // 50 bytes
void ReadFontRec(TMemoryStream& s, TFontRec& font);
void WriteSheetOptions(TMemoryStream& s, const TSystemDef& sheet);   // 25 bytes
void ReadSheetOptions(TMemoryStream& s, TSystemDef& sheet);
void WriteSheetOptions(TMemoryStream& s, const uint8_t* options18);  // the same over a bare block
void ReadSheetOptions(TMemoryStream& s, uint8_t* options18);
void WritePageSetup(TMemoryStream& s, const TPageSetup& page);       // 27 bytes
void ReadPageSetup(TMemoryStream& s, TPageSetup& page);
void WriteTextBlockRec(TMemoryStream& s, const TTextBlockRec& block); // 82 bytes
void ReadTextBlockRec(TMemoryStream& s, TTextBlockRec& block);
void WritePageTextRec(TMemoryStream& s, const TPageTextRec& text);   // 173 bytes
void ReadPageTextRec(TMemoryStream& s, TPageTextRec& text);
void WriteStaffEntry(TMemoryStream& s, const TStaffEntry& staff);    // 59 bytes
void ReadStaffEntry(TMemoryStream& s, TStaffEntry& staff);
void WriteSystemDef(TMemoryStream& s, TSystemDef& sheet);            // 165 + 59 per staff
void ReadSystemDef(TMemoryStream& s, TSystemDef& sheet);
// The 106 bytes in front of the staff entries, which older sheets share.
void ReadSystemDefHead(TMemoryStream& s, TSystemDef& sheet);
// The voice header stores the bar count as a signed 16-bit number: a voice
// of more bars cannot be written (every save refuses it), and a negative
// count marks a damaged file.
constexpr int32_t MaxStoredBars = 32767;
void WriteVoiceHeader(TMemoryStream& s, const TVoice& voice, bool reducedForm); // 518, reduced 510
void ReadVoiceHeader(TMemoryStream& s, TVoice& voice);
// The voice header up to the three bytes after the instrument name, which
// older files share; they stored the template voice in one byte.
void ReadVoiceHeaderFront(TMemoryStream& s, TVoice& voice, bool oneByteTemplate);
void WriteLayoutRecord(TMemoryStream& s, const TLayout& layout, bool reducedForm); // 517, reduced 497
void ReadLayoutRecord(TMemoryStream& s, TLayout& layout);
// The fields before the two dates (name to working time, 95 bytes) and
// those after them up to the six layout bytes (comment to the two blocks,
// 306 bytes), which older files store alike.
void ReadLayoutRecordFront(TMemoryStream& s, TLayout& layout);
void ReadLayoutRecordMiddle(TMemoryStream& s, TLayout& layout);
void WriteFontTableEntry(TMemoryStream& s, const TFontTableEntry& entry); // 55 bytes
void ReadFontTableEntry(TMemoryStream& s, TFontTableEntry& entry);
// A loaded table of 1 to 12 entries gets a copy of its first entry at its
// end, unless it ends in one already.
void AppendFirstFontEntryCopy(std::vector<TFontTableEntry>& table);
void WriteParameterSet(TMemoryStream& s, const TParameterSet& set, uint8_t conceptDensity,
                       const uint8_t* conceptSheetOptions18); // 2756 bytes
void ReadParameterSet(TMemoryStream& s, TParameterSet& set);

} // namespace mvd
