/*
 * Reads and writes the fixed-width records that several file kinds share, one field at a time
 * through the stream primitives. Each Write routine has a Read partner that must take the same
 * fields in the same order, because no record stores its own length. Writers clamp or trim values
 * that would not fit their stored width, such as font extras, sheet margins and the staff count.
 * Readers fill only the fields the bytes carry and leave other model state alone. The Front, Head
 * and Middle readers let callers read older layouts piece by piece around the fields those layouts
 * lack. The parameter set is copied as a raw block, apart from two repeated bytes, a format byte
 * and the trailing concept fields.
 */
#include "RecordCodecs.h"

#include "FontRec.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "PageRecords.h"
#include "ParameterSet.h"
#include "SystemDef.h"
#include "Voice.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mvd {

namespace {

// The first n bytes of a zero-terminated text; a text of n or more
// characters keeps no terminator.
void WriteFixedText(TMemoryStream& s, const std::string& text, size_t n)
{
    // The length is the shortest of the text up to its first zero, the whole text (find returns
    // npos when there is no zero) and n. For example, "Arial" with n 32 writes 5 bytes and then 27
    // zeros, while a 40-character name writes its first 32 bytes and no terminator.
    const size_t length = std::min(text.find('\0'), std::min(text.size(), n));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
    // The zero padding keeps the field exactly n bytes wide, so the fields after it stay at fixed
    // offsets.
    WriteZeros(s, n - length);
}

// The value is forced into [low, high] before it is written. For example, a font Extra of 40000 is
// stored as 32700, and -40000 is stored as -32700, so the reader never gets back a larger value
// than these limits.
void WriteSmallIntClamped(TMemoryStream& s, int32_t v, int32_t low, int32_t high)
{
    WriteSmallIntOf(s, std::clamp(v, low, high));
}

// These are stored widths and limits. FontNameBytes is the fixed name field at the end of a font
// record. MaxStoredStaves is the largest count that fits the staff count byte.
constexpr size_t FontNameBytes = 32;
constexpr int32_t FontExtraLimit = 32700;
constexpr int32_t SheetMarginLimit = 500;
constexpr int MaxStoredStaves = 255;
constexpr size_t LayoutRecordPadding = 94;

} // namespace

// The 50 bytes are two 2-byte small ints, six bytes of padding, the italic and underline bytes,
// three bytes of padding, the bold byte, two bytes of padding and the 32-byte name. ReadFontRec
// must skip exactly the same gaps.
void WriteFontRec(TMemoryStream& s, const TFontRec& font)
{
    WriteSmallIntOf(s, font.Size);
    // Only Extra is clamped. Size is written as it stands.
    WriteSmallIntClamped(s, font.Extra, -FontExtraLimit, FontExtraLimit);
    WriteZeros(s, 6);
    WriteByte(s, FontStyleByte(font.Italic));
    WriteByte(s, FontStyleByte(font.Underline));
    WriteZeros(s, 3);
    WriteByte(s, FontStyleByte(font.Bold));
    WriteZeros(s, 2);
    WriteFixedText(s, font.Name, FontNameBytes);
}

void ReadFontRec(TMemoryStream& s, TFontRec& font)
{
    font.Size = ReadSmallInt(s);
    font.Extra = ReadSmallInt(s);
    // Padding is skipped without being checked, so whatever bytes a file holds there are ignored.
    s.Skip(6);
    font.Italic = FontStyleByte(ReadByte(s));
    font.Underline = FontStyleByte(ReadByte(s));
    s.Skip(3);
    font.Bold = FontStyleByte(ReadByte(s));
    s.Skip(2);
    font.Name = ReadZeroText(s, FontNameBytes);
    // The stored form has no colour: a font from a file is black.
    font.Colour = 0;
}

// The stored form is 25 bytes: the first 17 option bytes as they are, then the 18th byte written
// eight times.
void WriteSheetOptions(TMemoryStream& s, const uint8_t* options18)
{
    s.WriteBytes(options18, 17);
    for (int i = 0; i < 8; ++i)
        WriteByte(s, options18[17]);
}

void ReadSheetOptions(TMemoryStream& s, uint8_t* options18)
{
    s.ReadBytes(options18, 17);
    // Each pass overwrites options18[17], so the last of the eight stored copies is the one kept.
    for (int i = 0; i < 8; ++i)
        options18[17] = ReadByte(s);
}

void WriteSheetOptions(TMemoryStream& s, const TSystemDef& sheet)
{
    WriteSheetOptions(s, sheet.SheetOptions.data());
}

void ReadSheetOptions(TMemoryStream& s, TSystemDef& sheet)
{
    ReadSheetOptions(s, sheet.SheetOptions.data());
}

// The fields must stay in the same order as in ReadPageSetup. Bytes12 and Bytes22 are carried
// through unchanged as raw blocks.
void WritePageSetup(TMemoryStream& s, const TPageSetup& page)
{
    WriteWord(s, page.PageHeight);
    WriteWord(s, page.PageWidth);
    WriteWord(s, page.TopMargin);
    WriteWord(s, page.BottomMargin);
    WriteWord(s, page.RightMargin);
    WriteWord(s, page.LeftMargin);
    WriteBlock(s, page.Bytes12);
    WriteByte(s, page.FormatIndex);
    WriteByte(s, page.Byte15);
    WriteByte(s, page.VerticalBalance);
    WriteByte(s, page.DoubleSided);
    WriteWord(s, page.FirstPage);
    WriteByte(s, page.SizeUnit);
    WriteByte(s, page.MarginUnit);
    WriteBlock(s, page.Bytes22);
}

void ReadPageSetup(TMemoryStream& s, TPageSetup& page)
{
    page.PageHeight = ReadWord(s);
    page.PageWidth = ReadWord(s);
    page.TopMargin = ReadWord(s);
    page.BottomMargin = ReadWord(s);
    page.RightMargin = ReadWord(s);
    page.LeftMargin = ReadWord(s);
    ReadBlock(s, page.Bytes12);
    page.FormatIndex = ReadByte(s);
    page.Byte15 = ReadByte(s);
    page.VerticalBalance = ReadByte(s);
    page.DoubleSided = ReadByte(s);
    page.FirstPage = ReadWord(s);
    page.SizeUnit = ReadByte(s);
    page.MarginUnit = ReadByte(s);
    ReadBlock(s, page.Bytes22);
}

void WriteTextBlockRec(TMemoryStream& s, const TTextBlockRec& block)
{
    WriteLong(s, 0); // the text travels after the record
    WriteFontRec(s, block.Font);
    WriteLong(s, block.Value);
    WriteByte(s, block.Alignment);
    WriteSmallIntOf(s, block.LineSpacing);
    WriteSmallIntOf(s, block.FirstIndent);
    WriteSmallIntOf(s, block.LeftIndent);
    WriteSmallIntOf(s, block.RightIndent);
    WriteSmallIntOf(s, block.SpaceBefore);
    WriteSmallIntOf(s, block.SpaceAfter);
    WriteBlock(s, block.Tail);
}

void ReadTextBlockRec(TMemoryStream& s, TTextBlockRec& block)
{
    // These are the four placeholder bytes the writer fills with zero. They are skipped, so the
    // block's text is not touched here.
    s.Skip(4);
    ReadFontRec(s, block.Font);
    block.Value = ReadLong(s);
    block.Alignment = ReadByte(s);
    block.LineSpacing = ReadSmallInt(s);
    block.FirstIndent = ReadSmallInt(s);
    block.LeftIndent = ReadSmallInt(s);
    block.RightIndent = ReadSmallInt(s);
    block.SpaceBefore = ReadSmallInt(s);
    block.SpaceAfter = ReadSmallInt(s);
    ReadBlock(s, block.Tail);
}

void WritePageTextRec(TMemoryStream& s, const TPageTextRec& text)
{
    WriteSmallIntOf(s, text.Value);
    WriteSmallIntOf(s, text.FirstPage);
    WriteByte(s, text.Alignment);
    WriteSmallIntOf(s, text.LastPage);
    WriteShortString(s, text.Text, 100);
    WriteWord(s, text.VerticalPosition);
    WriteWord(s, text.SecondPosition);
    WriteByte(s, text.PageBits);
    WriteFontRec(s, text.Font);
    WriteBlock(s, text.Tail);
}

void ReadPageTextRec(TMemoryStream& s, TPageTextRec& text)
{
    text.Value = ReadSmallInt(s);
    text.FirstPage = ReadSmallInt(s);
    text.Alignment = ReadByte(s);
    text.LastPage = ReadSmallInt(s);
    text.Text = ReadShortString(s, 100);
    text.VerticalPosition = ReadWord(s);
    text.SecondPosition = ReadWord(s);
    text.PageBits = ReadByte(s);
    ReadFontRec(s, text.Font);
    ReadBlock(s, text.Tail);
}

// The field order here must match ReadStaffEntry exactly. Sizes is a fixed array written as
// consecutive words.
void WriteStaffEntry(TMemoryStream& s, const TStaffEntry& staff)
{
    WriteSmallIntOf(s, staff.Voice);
    WriteSmallIntOf(s, staff.Setting2);
    WriteSmallIntOf(s, staff.Distance);
    WriteBlock(s, staff.Joins);
    WriteWord(s, staff.Field16);
    WriteByte(s, staff.Byte6);
    WriteSmallIntOf(s, staff.LineHeight);
    WriteSmallIntOf(s, staff.Setting8);
    WriteSmallIntOf(s, staff.Setting9);
    for (uint16_t size : staff.Sizes)
        WriteWord(s, size);
    WriteBlock(s, staff.TwoBytes);
    WriteSmallIntOf(s, staff.CueSize);
    WriteBlock(s, staff.Flags);
    WriteBlock(s, staff.Last);
}

void ReadStaffEntry(TMemoryStream& s, TStaffEntry& staff)
{
    staff.Voice = ReadSmallInt(s);
    staff.Setting2 = ReadSmallInt(s);
    staff.Distance = ReadSmallInt(s);
    ReadBlock(s, staff.Joins);
    staff.Field16 = ReadWord(s);
    staff.Byte6 = ReadByte(s);
    staff.LineHeight = ReadSmallInt(s);
    staff.Setting8 = ReadSmallInt(s);
    staff.Setting9 = ReadSmallInt(s);
    for (uint16_t& size : staff.Sizes)
        size = ReadWord(s);
    ReadBlock(s, staff.TwoBytes);
    staff.CueSize = ReadSmallInt(s);
    ReadBlock(s, staff.Flags);
    ReadBlock(s, staff.Last);
}

namespace {

// This must mirror ReadSystemDefHead byte for byte, 106 bytes in all. StaffCount goes out as it
// stands, so WriteSystemDef sets it before calling here.
void WriteSheetHead(TMemoryStream& s, const TSystemDef& sheet)
{
    WriteByte(s, sheet.Id);
    WriteShortString(s, sheet.Name, 41);
    WriteSmallIntOf(s, sheet.DistanceAbove);
    WriteByte(s, sheet.StaffCount);
    WriteByte(s, sheet.RestStaves);
    WriteByte(s, sheet.MultiBarRests);
    WriteByte(s, sheet.BarNumberWhere);
    WriteByte(s, sheet.BarNumberFrame);
    WriteSmallIntOf(s, sheet.BarNumberValue1);
    WriteSmallIntOf(s, sheet.BarNumberValue2);
    WriteByte(s, sheet.BarNumberByte1);
    WriteByte(s, sheet.BarNumberByte2);
    WriteSmallIntOf(s, sheet.Setting8);
    WriteByte(s, sheet.NoteDensity);
    WriteByte(s, sheet.RepeatBarlineForm);
    WriteByte(s, sheet.Byte11);
    WriteSmallIntOf(s, sheet.Setting12a);
    WriteSmallIntOf(s, sheet.Setting12b);
    WriteByte(s, sheet.KeyAtLineStart);
    WriteByte(s, sheet.ClefAtLineStart);
    WriteSheetOptions(s, sheet);
    WriteByte(s, sheet.BarLineForm);
    WriteByte(s, sheet.InstrumentLabels);
    WriteByte(s, sheet.Separators);
    WriteByte(s, sheet.OutlineMarks);
    WriteBlock(s, sheet.SettingBytesA);
    WriteSmallIntOf(s, sheet.SettingLong1);
    WriteByte(s, sheet.SettingByte1);
    WriteSmallIntOf(s, sheet.SettingLong2);
    WriteByte(s, sheet.Options);
    WriteBlock(s, sheet.SettingBytesB);
}

} // namespace

void ReadSystemDefHead(TMemoryStream& s, TSystemDef& sheet)
{
    sheet.Id = ReadByte(s);
    sheet.Name = ReadShortString(s, 41);
    sheet.DistanceAbove = ReadSmallInt(s);
    sheet.StaffCount = ReadByte(s);
    sheet.RestStaves = ReadByte(s);
    sheet.MultiBarRests = ReadByte(s);
    sheet.BarNumberWhere = ReadByte(s);
    sheet.BarNumberFrame = ReadByte(s);
    sheet.BarNumberValue1 = ReadSmallInt(s);
    sheet.BarNumberValue2 = ReadSmallInt(s);
    sheet.BarNumberByte1 = ReadByte(s);
    sheet.BarNumberByte2 = ReadByte(s);
    sheet.Setting8 = ReadSmallInt(s);
    sheet.NoteDensity = ReadByte(s);
    sheet.RepeatBarlineForm = ReadByte(s);
    sheet.Byte11 = ReadByte(s);
    sheet.Setting12a = ReadSmallInt(s);
    sheet.Setting12b = ReadSmallInt(s);
    sheet.KeyAtLineStart = ReadByte(s);
    sheet.ClefAtLineStart = ReadByte(s);
    ReadSheetOptions(s, sheet);
    sheet.BarLineForm = ReadByte(s);
    sheet.InstrumentLabels = ReadByte(s);
    sheet.Separators = ReadByte(s);
    sheet.OutlineMarks = ReadByte(s);
    ReadBlock(s, sheet.SettingBytesA);
    sheet.SettingLong1 = ReadSmallInt(s);
    sheet.SettingByte1 = ReadByte(s);
    sheet.SettingLong2 = ReadSmallInt(s);
    sheet.Options = ReadByte(s);
    ReadBlock(s, sheet.SettingBytesB);
}

// The sheet is taken non-const because the trimmed staff count is stored back into it, so the head
// and the entries that follow agree.
void WriteSystemDef(TMemoryStream& s, TSystemDef& sheet)
{
    // The count is a byte: staves beyond 255 would make the record unreadable,
    // so they are left out rather than miscounted.
    const int staves = std::min(sheet.Staves.Count(), MaxStoredStaves);
    // For example, a sheet with 300 staves writes StaffCount 255 and only its first 255 entries.
    // The model's StaffCount then reads 255 while Staves still holds 300.
    sheet.StaffCount = static_cast<uint8_t>(staves);
    WriteSheetHead(s, sheet);
    for (int i = 0; i < staves; ++i)
        WriteStaffEntry(s, *sheet.Staves[i]);
    // Both margins are forced into 0 to 500. For example, -10 is stored as 0 and 700 as 500.
    WriteSmallIntClamped(s, sheet.Margin1, 0, SheetMarginLimit);
    WriteSmallIntClamped(s, sheet.Margin2, 0, SheetMarginLimit);
    WriteShortString(s, sheet.Description, 54);
    WriteByte(s, sheet.DescriptionByte);
}

void ReadSystemDef(TMemoryStream& s, TSystemDef& sheet)
{
    // Staves is emptied first, so reading into a sheet that already has staves replaces them
    // rather than appending. If a read throws partway through, the entries read so far stay in the
    // list.
    sheet.Staves.Clear();
    ReadSystemDefHead(s, sheet);
    // The count only bounds the loop: each entry is read before it is kept.
    for (int i = 0; i < sheet.StaffCount; ++i) {
        // Because StaffCount is a byte, this loop runs at most 255 times, whatever the file holds.
        auto staff = std::make_unique<TStaffEntry>();
        ReadStaffEntry(s, *staff);
        sheet.Staves.Add(std::move(staff));
    }
    sheet.Margin1 = ReadSmallInt(s);
    sheet.Margin2 = ReadSmallInt(s);
    sheet.Description = ReadShortString(s, 54);
    sheet.DescriptionByte = ReadByte(s);
}

// The full form is 518 bytes. The reduced form leaves out the two 4-byte dates and so is 510.
void WriteVoiceHeader(TMemoryStream& s, const TVoice& voice, bool reducedForm)
{
    const TVoiceHeader& h = voice.Header;
    WriteShortString(s, h.Name, 41);
    WriteShortString(s, h.Composer, 26);
    WriteByte(s, h.ComposerByte);
    WriteShortString(s, h.Setter, 21);
    WriteByte(s, h.NotationKind);
    WriteByte(s, h.Volume);
    WriteByte(s, h.Pan);
    WriteSmallIntOf(s, h.Settings1[0]);
    WriteSmallIntOf(s, h.Settings1[1]);
    if (!reducedForm) {
        WriteLong(s, h.DateCreated);
        WriteLong(s, h.DateChanged);
    }
    WriteShortString(s, h.ShortName, 14);
    WriteSmallIntOf(s, h.RecordedBarCount);
    WriteSmallIntOf(s, h.Setting12);
    WriteSmallIntOf(s, h.TemplateVoice);
    WriteByte(s, h.Byte14);
    for (uint16_t w : h.Words14)
        WriteWord(s, w);
    WriteWord(s, h.OwnIndex);
    WriteShortString(s, h.InstrumentName, 38);
    WriteByte(s, h.PlaybackState);
    WriteByte(s, h.MidiProgram);
    WriteByte(s, h.Byte15);
    WriteLong(s, h.NoteEntrySeconds);
    WriteLong(s, h.OtherModeSeconds);
    WriteLong(s, h.PauseSeconds);
    for (uint32_t colour : h.Colours)
        WriteLong(s, static_cast<int32_t>(colour));
    WriteByte(s, h.InputOctave);
    for (const std::string& category : h.Categories)
        WriteShortString(s, category, 30);
    WriteByte(s, h.InstrumentIndex);
    WriteBlock(s, h.Further);
}

// This reads the header up to Byte15. With oneByteTemplate set, TemplateVoice comes from one byte
// instead of a 2-byte small int, and every later field moves one byte earlier.
void ReadVoiceHeaderFront(TMemoryStream& s, TVoice& voice, bool oneByteTemplate)
{
    TVoiceHeader& h = voice.Header;
    h.Name = ReadShortString(s, 41);
    h.Composer = ReadShortString(s, 26);
    h.ComposerByte = ReadByte(s);
    h.Setter = ReadShortString(s, 21);
    h.NotationKind = ReadByte(s);
    h.Volume = ReadByte(s);
    h.Pan = ReadByte(s);
    h.Settings1[0] = ReadSmallInt(s);
    h.Settings1[1] = ReadSmallInt(s);
    h.DateCreated = ReadLong(s);
    h.DateChanged = ReadLong(s);
    h.ShortName = ReadShortString(s, 14);
    h.RecordedBarCount = ReadSmallInt(s);
    h.Setting12 = ReadSmallInt(s);
    h.TemplateVoice = oneByteTemplate ? ReadByte(s) : ReadSmallInt(s);
    h.Byte14 = ReadByte(s);
    for (uint16_t& w : h.Words14)
        w = ReadWord(s);
    h.OwnIndex = ReadWord(s);
    h.InstrumentName = ReadShortString(s, 38);
    h.PlaybackState = ReadByte(s);
    h.MidiProgram = ReadByte(s);
    h.Byte15 = ReadByte(s);
}

// This always reads both dates, so it expects the full form that WriteVoiceHeader writes when
// reducedForm is false.
void ReadVoiceHeader(TMemoryStream& s, TVoice& voice)
{
    ReadVoiceHeaderFront(s, voice, false);
    TVoiceHeader& h = voice.Header;
    h.NoteEntrySeconds = ReadLong(s);
    h.OtherModeSeconds = ReadLong(s);
    h.PauseSeconds = ReadLong(s);
    for (uint32_t& colour : h.Colours)
        colour = static_cast<uint32_t>(ReadLong(s));
    h.InputOctave = ReadByte(s);
    for (std::string& category : h.Categories)
        category = ReadShortString(s, 30);
    h.InstrumentIndex = ReadByte(s);
    ReadBlock(s, h.Further);
}

// In the reduced form, the saved cursor indices keep their place but are written as 0, while the
// two dates and the scroll position are left out. That drops 20 bytes, 517 against 497.
void WriteLayoutRecord(TMemoryStream& s, const TLayout& layout, bool reducedForm)
{
    WriteShortString(s, layout.LayoutName, 81);
    WriteSmallIntOf(s, layout.ZoomPercent);
    WriteSmallIntOf(s, layout.Value83);
    // The cursor a layout view keeps while another view is shown is view
    // state: the reduced form leaves it out.
    WriteSmallIntOf(s, reducedForm ? 0 : layout.SavedStaffIndex);
    WriteSmallIntOf(s, reducedForm ? 0 : layout.SavedBarEntryIndex);
    WriteSmallIntOf(s, reducedForm ? 0 : layout.SavedElementIndex);
    WriteLong(s, layout.EditSeconds);
    if (!reducedForm) {
        WriteDateTime(s, layout.CreatedTime);
        WriteDateTime(s, layout.ChangedTime);
    }
    WriteShortString(s, layout.LayoutComment, 112);
    WriteWord(s, layout.ItemCounterLow);
    WriteByte(s, layout.ItemCounterHigh);
    WriteByte(s, layout.Byte226);
    WriteSmallIntOf(s, layout.Value227);
    WriteSmallIntOf(s, reducedForm ? 0 : layout.SavedItemIndex);
    WriteBlock(s, layout.Bytes231);
    WriteByte(s, layout.Byte233);
    WriteSmallIntOf(s, layout.Value234);
    WriteBlock(s, layout.Bytes236);
    if (!reducedForm) {
        WriteWord(s, layout.ScrollX);
        WriteWord(s, layout.ScrollY);
    }
    WriteByte(s, layout.Byte242);
    WriteByte(s, layout.SeparateOffsets);
    WriteShortString(s, layout.LayoutText, 33);
    WriteBlock(s, layout.Block277);
    WriteBlock(s, layout.Block367);
    WriteBlock(s, layout.Bytes417);
    // LayoutRecordPadding zero bytes close the record. ReadLayoutRecord skips the same count.
    WriteZeros(s, LayoutRecordPadding);
}

void ReadLayoutRecordFront(TMemoryStream& s, TLayout& layout)
{
    layout.LayoutName = ReadShortString(s, 81);
    layout.ZoomPercent = ReadSmallInt(s);
    layout.Value83 = ReadSmallInt(s);
    layout.SavedStaffIndex = ReadSmallInt(s);
    layout.SavedBarEntryIndex = ReadSmallInt(s);
    layout.SavedElementIndex = ReadSmallInt(s);
    layout.EditSeconds = ReadLong(s);
}

void ReadLayoutRecordMiddle(TMemoryStream& s, TLayout& layout)
{
    layout.LayoutComment = ReadShortString(s, 112);
    layout.ItemCounterLow = ReadWord(s);
    layout.ItemCounterHigh = ReadByte(s);
    layout.Byte226 = ReadByte(s);
    layout.Value227 = ReadSmallInt(s);
    layout.SavedItemIndex = ReadSmallInt(s);
    ReadBlock(s, layout.Bytes231);
    layout.Byte233 = ReadByte(s);
    layout.Value234 = ReadSmallInt(s);
    ReadBlock(s, layout.Bytes236);
    layout.ScrollX = ReadWord(s);
    layout.ScrollY = ReadWord(s);
    layout.Byte242 = ReadByte(s);
    layout.SeparateOffsets = ReadByte(s);
    layout.LayoutText = ReadShortString(s, 33);
    ReadBlock(s, layout.Block277);
    ReadBlock(s, layout.Block367);
}

// This reads the full form in stored order: the front part, both dates, the middle part, Bytes417
// and then the padding.
void ReadLayoutRecord(TMemoryStream& s, TLayout& layout)
{
    ReadLayoutRecordFront(s, layout);
    layout.CreatedTime = ReadDateTime(s);
    layout.ChangedTime = ReadDateTime(s);
    ReadLayoutRecordMiddle(s, layout);
    ReadBlock(s, layout.Bytes417);
    s.Skip(LayoutRecordPadding);
}

void WriteFontTableEntry(TMemoryStream& s, const TFontTableEntry& entry)
{
    WriteByte(s, entry.Id);
    WriteLong(s, entry.Value);
    WriteFontRec(s, entry.Font);
}

void ReadFontTableEntry(TMemoryStream& s, TFontTableEntry& entry)
{
    entry.Id = ReadByte(s);
    entry.Value = ReadLong(s);
    ReadFontRec(s, entry.Font);
    entry.UseCount = 0; // counted afresh for the loaded work
}

// For example, a one-entry table always gets its copy and then has two entries. On the next open
// the first and last entries match, so nothing more is added. A table of 13 or more entries is
// left as it is.
void AppendFirstFontEntryCopy(std::vector<TFontTableEntry>& table)
{
    if (table.empty() || table.size() >= 13)
        return;
    // A table that was saved with its copy already ends in it: another one
    // on every open would grow the table with each save.
    if (table.size() >= 2) {
        // The entries are compared by their stored bytes, so UseCount and anything else that is
        // not written plays no part in the match.
        TMemoryStream first, last;
        WriteFontTableEntry(first, table.front());
        WriteFontTableEntry(last, table.back());
        if (first.Data == last.Data)
            return;
    }
    table.push_back(table.front());
}

namespace {

// Stored offsets of the parameter set.
constexpr size_t RepeatOfLongAt1375 = 1374;
constexpr size_t RepeatOfNameAt1473 = 1472;
// ParameterSetFormatOffset is the position of the format byte in Stored. The symbol constants
// describe 61 slots of 18 bytes at the start of the block, 1098 bytes in all, each with a 4-byte
// value at byte 14.
constexpr size_t ParameterSetFormatOffset = 2729;
constexpr uint8_t ParameterSetFormatWritten = 3;
constexpr int SymbolSlotCount = 61;
constexpr size_t SymbolSlotSize = 18;
constexpr size_t SymbolSlotSingle = 14;

// Older formats kept the default position of a symbol kind in the mode byte.
void ConvertOldSymbolSlots(std::array<uint8_t, ParameterSetStoredSize>& p)
{
    // Each slot's first byte is turned into a float, its bit pattern is written low byte first
    // into bytes 14 to 17, and byte 0 is then set to 255. For example, a first byte of 2 becomes
    // 2.0f and is stored as 00 00 00 40.
    for (int i = 0; i < SymbolSlotCount; ++i) {
        uint8_t* slot = p.data() + i * SymbolSlotSize;
        // The byte converts exactly, so values 0 to 255 become the floats 0.0 to 255.0.
        const float value = slot[0];
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (size_t b = 0; b < 4; ++b)
            slot[SymbolSlotSingle + b] = static_cast<uint8_t>(bits >> (8 * b));
        slot[0] = 255;
    }
}

} // namespace

// The stored layout is: Stored[0..1373], then Stored[1375] in place of Stored[1374], then
// Stored[1375..1471], then Stored[1473] in place of Stored[1472], then Stored[1473..2728], the
// format byte, the density and 25 option bytes. That makes 1374 + 1 + 97 + 1 + 1256 + 1 + 1 + 25 =
// 2756.
void WriteParameterSet(
    TMemoryStream& s, const TParameterSet& set, uint8_t conceptDensity, const uint8_t* conceptSheetOptions18)
{
    const uint8_t* p = set.Stored.data();
    s.WriteBytes(p, RepeatOfLongAt1375);
    // The byte at stored position 1374 repeats the byte that follows it. ReadParameterSet skips
    // it, so Stored[1374] is neither written nor read.
    WriteByte(s, p[RepeatOfLongAt1375 + 1]);
    s.WriteBytes(p + RepeatOfLongAt1375 + 1, RepeatOfNameAt1473 - RepeatOfLongAt1375 - 1);
    WriteByte(s, p[RepeatOfNameAt1473 + 1]);
    s.WriteBytes(p + RepeatOfNameAt1473 + 1, ParameterSetFormatOffset - RepeatOfNameAt1473 - 1);
    // The format byte is always written as 3, whatever Stored[2729] holds, so a set written here
    // is read back through the branch that takes the concept fields.
    WriteByte(s, ParameterSetFormatWritten);
    WriteByte(s, conceptDensity);
    WriteSheetOptions(s, conceptSheetOptions18);
}

void ReadParameterSet(TMemoryStream& s, TParameterSet& set)
{
    uint8_t* p = set.Stored.data();
    s.ReadBytes(p, RepeatOfLongAt1375);
    // The repeated byte is skipped, so Stored[1374] and, two reads later, Stored[1472] keep
    // whatever values they had before the read.
    s.Skip(1);
    s.ReadBytes(p + RepeatOfLongAt1375 + 1, RepeatOfNameAt1473 - RepeatOfLongAt1375 - 1);
    s.Skip(1);
    s.ReadBytes(p + RepeatOfNameAt1473 + 1, ParameterSetFormatOffset - RepeatOfNameAt1473 - 1);
    const uint8_t format = ReadByte(s);
    // The format read from the file is kept in Stored, even when the slots are converted below.
    p[ParameterSetFormatOffset] = format;
    // Formats 0 and 1 get their 61 symbol slots rewritten into the newer form once the whole block
    // is in Stored.
    if (format < 2)
        ConvertOldSymbolSlots(set.Stored);
    // Only formats 3 to 8 read the density and the 25 option bytes. For any other format, the
    // record ends at the format byte and ConceptDensity and ConceptSheetOptions keep their values.
    if (format >= 3 && format <= 8) {
        set.ConceptDensity = ReadByte(s);
        ReadSheetOptions(s, set.ConceptSheetOptions.data());
    }
}

} // namespace mvd
