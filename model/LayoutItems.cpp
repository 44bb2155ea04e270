/*
 * Stores a layout's item list in a byte stream, each item as a kind word followed by its record.
 * Writing visits the payload variant with TItemWriter, whose overload for the held type writes the
 * kind word and the fields, so the kind written follows the payload type and not the item's Kind.
 * Reading switches on the kind word to a reader that builds the payload apart, and MakeItem wraps
 * it; page texts (kind 8) and text blocks (kind 14) come back as rich-text items of kind 15. The
 * reduced form leaves out what showing the layout computes anew, and an unknown kind shows a
 * message and throws ELayoutItemsError.
 */
#include "LayoutItems.h"

#include "Hooks.h"
#include "OlderTextItems.h"
#include "ProcessState.h"
#include "RecordCodecs.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace mvd {

// The message carries the kind number, in the same text that FailUnknownKind shows before
// throwing.
ELayoutItemsError::ELayoutItemsError(int kind)
    : m_kind(kind)
    , m_message("Synchronisationsfehler: #" + std::to_string(kind))
{
}

bool SetRichTextDocument(TTextBlockPlacement& block, std::vector<uint8_t> document)
{
    // A larger document is refused and the block keeps its old one, since the writer would cut any
    // document at this size.
    if (document.size() > MaxRichTextDocumentSize)
        return false;
    block.Document = std::move(document);
    return true;
}

namespace {

// A staff entry on disk is a flags word (2), the distance long (4) and four zero bytes (4).
constexpr size_t StoredLineStaffEntrySize = 10;
constexpr size_t LineReserveSize = 20;
// Long form: sheet byte 1, bar 2, natural width 2, bars covered 2, value 2, four spare bytes,
// value count 2, which makes 15. The short form lacks value and spare bytes, which makes 9. Each
// listed value adds 8 (a long and four zero bytes).
constexpr size_t LongBarEntrySize = 15;
constexpr size_t ShortBarEntrySize = 9;
constexpr size_t BarEntryValueSize = 8;
constexpr size_t PictureTailSize = 12;
// Up to version 13 bar entries have no value word; up to version 17 a rich-text block's height and
// spacing fields are zeroed on reading.
constexpr int LastVersionWithoutBarValue = 13;
constexpr int LastVersionWithoutBlockSpaces = 17;


// Clamps a count so it fits a word; only that many items are then written, for example 70000 bar
// entries store 65535.
uint16_t StoredCount(size_t n, size_t limit = 0xFFFF)
{
    return static_cast<uint16_t>(std::min(n, limit));
}

// Symmetric bound, limit must not be negative: Clamp(70000, 64000) gives 64000, Clamp(-70000,
// 64000) gives -64000.
int32_t Clamp(int32_t v, int32_t limit)
{
    return std::clamp(v, -limit, limit);
}

// Word n, then n bytes ending with the terminating zero.
void WriteTerminatedText(TMemoryStream& s, const std::string& text)
{
    // strlen stops at an embedded zero, so nothing after it is written; the cap keeps length + 1
    // within a word. "abc" is stored as word 4, the three bytes and a zero.
    const size_t length = std::min(std::strlen(text.c_str()), size_t { 0xFFFE });
    WriteWord(s, static_cast<uint16_t>(length + 1));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
    WriteByte(s, 0);
}

std::string ReadTerminatedText(TMemoryStream& s)
{
    // The word counts the bytes including the terminator; a count of 0 gives an empty string.
    const uint16_t n = ReadWord(s);
    s.Require(n);
    const char* bytes = reinterpret_cast<const char*>(s.Data.data() + s.Position);
    // The text ends at the first zero among the n bytes, but the position still moves past all n.
    std::string text(bytes, std::find(bytes, bytes + n, '\0'));
    s.Position += n;
    return text;
}

// --- Writers, one per payload type; each writes its kind word first. ---

struct TItemWriter {
    TMemoryStream& s;
    // Set for the reduced form; it trims staves and clears bar widths in system lines.
    bool Reduced = false;

    void operator()(TPageSetup& page)
    {
        WriteWord(s, ItemPageSetup);
        WritePageSetup(s, page);
    }
    void operator()(std::string& text)
    {
        WriteWord(s, ItemPlainText);
        WriteTerminatedText(s, text);
    }
    void operator()(TSystemLine& line)
    {
        const uint16_t bars = StoredCount(line.BarEntries.size());
        uint16_t staves = StoredCount(line.StaffEntries.size());
        // What showing the layout computes anew (staves hidden as empty,
        // natural widths, bars that may join) stays out of the reduced form.
        const auto& entries = line.StaffEntries;
        // Trailing staves that are neither hidden by the user nor distance-corrected are dropped:
        // hidden, plain, plain stores one staff. Reading builds only the stored staves, so the
        // list comes back shorter.
        if (Reduced)
            while (staves > 0 && !entries[staves - 1].HiddenByUser && !entries[staves - 1].DistanceCorrection)
                --staves;
        WriteWord(s, ItemSystemLine);
        WriteWord(s, bars);
        WriteWord(s, line.LineEnd);
        WriteWord(s, staves);
        for (uint16_t i = 0; i < staves; ++i) {
            const TLineStaffEntry& staff = entries[i];
            // Bit 0 hidden by the user, bit 1 hidden as empty; bit 1 is never set in the reduced
            // form. ReadSystemLine decodes the same bits.
            WriteWord(s,
                static_cast<uint16_t>((staff.HiddenByUser ? 1 : 0) | (staff.HiddenEmpty && !Reduced ? 2 : 0)));
            WriteLong(s, staff.DistanceCorrection);
            WriteZeros(s, 4);
        }
        // Twenty reserved bytes between the staff and bar entries, skipped on reading.
        WriteZeros(s, LineReserveSize);
        for (uint16_t i = 0; i < bars; ++i) {
            if (!Reduced) {
                WriteBarEntry(s, line.BarEntries[i]);
                continue;
            }
            // A copy, so the in-memory entry keeps its natural width and bars covered. A covered
            // count below 2 joins no bars and is stored as 0.
            TBarEntry entry = line.BarEntries[i];
            entry.NaturalWidth = 0;
            if (entry.BarsCovered < 2)
                entry.BarsCovered = 0;
            WriteBarEntry(s, entry);
        }
    }
    void operator()(TIndentItem& indent)
    {
        WriteWord(s, ItemIndent);
        WriteSmallInt(s, indent.Left);
        WriteSmallInt(s, indent.Right);
        WriteByte(s, indent.Permanent);
        WriteBlock(s, indent.Rest);
    }
    void operator()(TKind5Item& item)
    {
        WriteWord(s, ItemKind5);
        WriteBlock(s, item.Bytes);
    }
    void operator()(TTemplateHeader& header)
    {
        WriteWord(s, ItemTemplateHeader);
        // A count too large for a small int is stored as 0.
        WriteSmallIntOf(s, header.Value > 32767 ? 0 : header.Value);
        // Field widths are the same 21 and 201 that ReadTemplateHeader uses, so the following
        // bytes line up.
        WriteShortString(s, header.Name, 21);
        WriteShortString(s, header.Description, 201);
        WriteBlock(s, header.Rest);
    }
    void operator()(TPageTextRec& text)
    {
        WriteWord(s, ItemPageText);
        WritePageTextRec(s, text);
    }
    void operator()(TPageBreakItem& pageBreak)
    {
        WriteWord(s, ItemPageBreak);
        WriteByte(s, pageBreak.Manual);
        WriteByte(s, pageBreak.Balance);
        // The third byte is always stored as 0, and ReadPageBreak skips it.
        WriteByte(s, 0);
    }
    void operator()(TSectionMarker& marker)
    {
        WriteWord(s, ItemSectionMarker);
        WriteWord(s, marker.Bar);
        WriteByte(s, marker.SheetId);
        WriteByte(s, marker.Number);
        WriteBlock(s, marker.Rest);
    }
    void operator()(TVerticalSpace& space)
    {
        WriteWord(s, ItemVerticalSpace);
        WriteSmallIntOf(s, space.Space);
        WriteSmallIntOf(s, space.Value);
        WriteBlock(s, space.Rest);
    }
    void operator()(std::unique_ptr<TSystemDef>& sheet)
    {
        WriteWord(s, ItemSheetUse);
        if (sheet) {
            WriteSystemDef(s, *sheet);
            return;
        }
        // A freed sheet still takes its place, so that the items after it stay readable.
        std::unique_ptr<TSystemDef> blank = CreateItemSystemDef();
        WriteSystemDef(s, *blank);
    }
    void operator()(TTextBlockItem& item)
    {
        WriteWord(s, ItemTextBlock);
        WriteTextBlockRec(s, item.Block);
        WriteTerminatedText(s, item.Text);
    }
    void operator()(TTextBlockPlacement& block)
    {
        WriteWord(s, ItemRichText);
        // A height the block does not take is dropped, in memory too.
        if (!block.FixedHeightFlag)
            block.FixedHeight = 0;
        // Unlike FixedHeight, the clamped values below change only what is stored, not the block
        // in memory.
        WriteSmallIntOf(s, block.Flags);
        WriteLong(s, block.FixedHeight);
        // Page numbers are bounded to ±64000, positions and spaces to ±32000; for example a last
        // page of 100000 stores 64000.
        WriteLong(s, Clamp(block.FirstPage, 64000));
        WriteLong(s, Clamp(block.LastPage, 64000));
        WriteSmallIntOf(s, Clamp(block.VerticalPosition, 32000));
        WriteSmallIntOf(s, Clamp(block.SecondPosition, 32000));
        WriteSmallIntOf(s, Clamp(block.SpaceBefore, 32000));
        WriteSmallIntOf(s, Clamp(block.SpaceAfter, 32000));
        WriteByte(s, block.FixedHeightFlag);
        WriteByte(s, block.InsertMode);
        WriteByte(s, block.UnitCodes);
        // Capped at MaxRichTextDocumentSize, the same limit SetRichTextDocument enforces, so a
        // document set through it is written whole.
        const uint16_t size = StoredCount(block.Document.size(), MaxRichTextDocumentSize);
        WriteWord(s, size);
        // An empty document has no bytes to point at.
        if (size > 0)
            s.WriteBytes(block.Document.data(), size);
    }
    void operator()(TPictureItem& picture)
    {
        // The length is stored as a long, so it is capped at the largest int32 and only that many
        // bytes are written.
        const size_t size = std::min(picture.Jpeg.size(), size_t { std::numeric_limits<int32_t>::max() });
        WriteWord(s, ItemPicture);
        WriteSmallIntOf(s, picture.SpaceBefore);
        WriteSmallIntOf(s, picture.SpaceAfter);
        WriteSmallIntOf(s, picture.Height);
        // WholePage takes a full word; ReadPicture turns any nonzero word into 1.
        WriteWord(s, picture.WholePage);
        WriteWord(s, picture.Value);
        WriteLong(s, static_cast<int32_t>(size));
        if (size > 0)
            s.WriteBytes(picture.Jpeg.data(), size);
        // Twelve zero bytes end the record, matching the reader's skip.
        WriteZeros(s, PictureTailSize);
    }
};

// --- Readers; each builds its payload apart and hands it over complete. ---

TPageSetup ReadPageSetupItem(TMemoryStream& s)
{
    TPageSetup page;
    ReadPageSetup(s, page);
    // A stored first page of 0 is read as 1.
    if (page.FirstPage == 0)
        page.FirstPage = 1;
    return page;
}

TSystemLine ReadSystemLine(TMemoryStream& s, int version)
{
    TSystemLine line;
    const uint16_t bars = ReadWord(s);
    line.LineEnd = static_cast<uint8_t>(ReadWord(s));
    const uint16_t staves = ReadWord(s);
    // The whole line is checked up front: 3 staves and 4 bars at version 14 need 3*10 + 20 + 4*15
    // = 110 bytes. Bar values are checked later, in ReadBarEntry.
    const size_t barSize = version > LastVersionWithoutBarValue ? LongBarEntrySize : ShortBarEntrySize;
    s.Require(staves * StoredLineStaffEntrySize + LineReserveSize + bars * barSize);
    for (uint16_t i = 0; i < staves; ++i) {
        TLineStaffEntry staff;
        const uint16_t flags = ReadWord(s);
        staff.HiddenByUser = flags & 1;
        staff.HiddenEmpty = (flags >> 1) & 1;
        staff.DistanceCorrection = ReadLong(s);
        s.Skip(4);
        line.StaffEntries.push_back(staff);
    }
    s.Skip(LineReserveSize);
    for (uint16_t i = 0; i < bars; ++i) {
        TBarEntry entry;
        ReadBarEntry(s, entry, version);
        line.BarEntries.push_back(std::move(entry));
    }
    // The count comes from the stored word, which equals the number of entries just read.
    line.BarEntryCount = bars;
    return line;
}

TIndentItem ReadIndent(TMemoryStream& s)
{
    TIndentItem indent;
    indent.Left = ReadSmallInt(s);
    indent.Right = ReadSmallInt(s);
    indent.Permanent = ReadByte(s);
    ReadBlock(s, indent.Rest);
    return indent;
}

TKind5Item ReadKind5(TMemoryStream& s)
{
    TKind5Item item;
    ReadBlock(s, item.Bytes);
    return item;
}

TTemplateHeader ReadTemplateHeader(TMemoryStream& s)
{
    TTemplateHeader header;
    header.Value = ReadSmallInt(s);
    header.Name = ReadShortString(s, 21);
    header.Description = ReadShortString(s, 201);
    ReadBlock(s, header.Rest);
    return header;
}

TPageBreakItem ReadPageBreak(TMemoryStream& s)
{
    TPageBreakItem pageBreak;
    pageBreak.Manual = ReadByte(s);
    pageBreak.Balance = ReadByte(s);
    s.Skip(1);
    return pageBreak;
}

TSectionMarker ReadSectionMarker(TMemoryStream& s)
{
    TSectionMarker marker;
    marker.Bar = ReadWord(s);
    marker.SheetId = ReadByte(s);
    marker.Number = ReadByte(s);
    ReadBlock(s, marker.Rest);
    return marker;
}

TVerticalSpace ReadVerticalSpace(TMemoryStream& s)
{
    TVerticalSpace space;
    space.Space = ReadSmallInt(s);
    space.Value = ReadSmallInt(s);
    ReadBlock(s, space.Rest);
    return space;
}

std::unique_ptr<TSystemDef> ReadSheetUse(TMemoryStream& s)
{
    std::unique_ptr<TSystemDef> sheet = CreateItemSystemDef();
    ReadSystemDef(s, *sheet);
    return sheet;
}

TTextBlockPlacement ReadRichText(TMemoryStream& s, int version)
{
    TTextBlockPlacement block;
    block.Flags = ReadSmallInt(s);
    block.FixedHeight = ReadLong(s);
    block.FirstPage = ReadLong(s);
    block.LastPage = ReadLong(s);
    block.VerticalPosition = ReadSmallInt(s);
    block.SecondPosition = ReadSmallInt(s);
    block.SpaceBefore = ReadSmallInt(s);
    block.SpaceAfter = ReadSmallInt(s);
    block.FixedHeightFlag = ReadByte(s);
    block.InsertMode = ReadByte(s);
    block.UnitCodes = ReadByte(s);
    const uint16_t size = ReadWord(s);
    // The document bytes are copied out of the stream, and the position then moves past them.
    s.Require(size);
    block.Document.assign(s.Data.begin() + static_cast<std::ptrdiff_t>(s.Position),
        s.Data.begin() + static_cast<std::ptrdiff_t>(s.Position + size));
    s.Position += size;
    // Older versions kept these fields for another purpose.
    if (version <= LastVersionWithoutBlockSpaces) {
        block.FixedHeightFlag = 0;
        block.FixedHeight = 0;
        block.SpaceBefore = 0;
        block.SpaceAfter = 0;
    }
    return block;
}

TPictureItem ReadPicture(TMemoryStream& s)
{
    TPictureItem picture;
    picture.SpaceBefore = ReadWord(s);
    picture.SpaceAfter = ReadWord(s);
    picture.Height = ReadWord(s);
    // Any nonzero word becomes 1.
    picture.WholePage = ReadWord(s) != 0 ? 1 : 0;
    picture.Value = ReadWord(s);
    const int32_t size = ReadLong(s);
    // A negative length cannot be a byte count and fails the read before anything is copied.
    if (size < 0)
        throw EReadError();
    s.Require(static_cast<size_t>(size));
    picture.Jpeg.assign(s.Data.begin() + static_cast<std::ptrdiff_t>(s.Position),
        s.Data.begin() + static_cast<std::ptrdiff_t>(s.Position) + size);
    s.Position += static_cast<size_t>(size);
    s.Skip(PictureTailSize);
    return picture;
}

// Page texts are read in their own record form, then turned into a rich-text placement.
TTextBlockPlacement ReadPageTextAsRichText(TMemoryStream& s)
{
    TPageTextRec text;
    ReadPageTextRec(s, text);
    return RichTextFromPageText(text);
}

// An old text block (record and terminated text) is read whole before conversion to rich text.
TTextBlockPlacement ReadTextBlockAsRichText(TMemoryStream& s)
{
    TTextBlockItem item;
    ReadTextBlockRec(s, item.Block);
    item.Text = ReadTerminatedText(s);
    return RichTextFromTextBlock(item);
}

// Kind is set from the argument, so it can differ from the kind word that was read (8 and 14
// become 15).
std::unique_ptr<TLayoutItem> MakeItem(uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

// The message is shown before the throw; the function never returns, so the switch's default needs
// no return value.
[[noreturn]] void FailUnknownKind(int kind)
{
    MainWindowHooks().ShowMessage("Synchronisationsfehler: #" + std::to_string(kind));
    throw ELayoutItemsError(kind);
}

} // namespace

std::unique_ptr<TLayoutItem> ReadLayoutItemOfKind(TMemoryStream& s, int kind, int version)
{
    switch (kind) {
    case ItemPageSetup:
        return MakeItem(ItemPageSetup, ReadPageSetupItem(s));
    case ItemPlainText:
        return MakeItem(ItemPlainText, ReadTerminatedText(s));
    case ItemSystemLine:
        return MakeItem(ItemSystemLine, ReadSystemLine(s, version));
    case ItemIndent:
        return MakeItem(ItemIndent, ReadIndent(s));
    case ItemKind5:
        return MakeItem(ItemKind5, ReadKind5(s));
    case ItemTemplateHeader:
        return MakeItem(ItemTemplateHeader, ReadTemplateHeader(s));
    case ItemPageText:
        // Stored as a rich-text item, so writing it later emits kind 15 and the rich-text record.
        return MakeItem(ItemRichText, ReadPageTextAsRichText(s));
    case ItemPageBreak:
        return MakeItem(ItemPageBreak, ReadPageBreak(s));
    case ItemSectionMarker:
        return MakeItem(ItemSectionMarker, ReadSectionMarker(s));
    case ItemVerticalSpace:
        return MakeItem(ItemVerticalSpace, ReadVerticalSpace(s));
    case ItemSheetUse:
        return MakeItem(ItemSheetUse, ReadSheetUse(s));
    case ItemTextBlock:
        return MakeItem(ItemRichText, ReadTextBlockAsRichText(s));
    case ItemRichText:
        return MakeItem(ItemRichText, ReadRichText(s, version));
    case ItemPicture:
        return MakeItem(ItemPicture, ReadPicture(s));
    default:
        FailUnknownKind(kind);
    }
}

// Always writes the long form, which is 15 bytes plus 8 per value. The value count is capped at
// 0x7FFF so that it fits the signed small int; an entry without Values writes 0. Two values make
// 31 bytes.
void WriteBarEntry(TMemoryStream& s, const TBarEntry& entry)
{
    const size_t valueCount = entry.Values ? entry.Values->size() : 0;
    const uint16_t k = StoredCount(valueCount, 0x7FFF);
    WriteByte(s, entry.SheetId);
    WriteSmallInt(s, entry.Bar);
    WriteWord(s, entry.NaturalWidth);
    WriteWord(s, entry.BarsCovered);
    WriteWord(s, entry.Value);
    WriteZeros(s, 4);
    WriteSmallInt(s, static_cast<int16_t>(k));
    for (uint16_t i = 0; i < k; ++i) {
        WriteLong(s, (*entry.Values)[i]);
        WriteZeros(s, 4);
    }
}

// Up to version 13 the value word and spare bytes are absent and entry.Value is left untouched.
void ReadBarEntry(TMemoryStream& s, TBarEntry& entry, int version)
{
    entry.SheetId = ReadByte(s);
    entry.Bar = ReadSmallInt(s);
    entry.NaturalWidth = ReadWord(s);
    entry.BarsCovered = ReadWord(s);
    if (version > LastVersionWithoutBarValue) {
        entry.Value = ReadWord(s);
        s.Skip(4);
    }
    const int16_t k = ReadSmallInt(s);
    // Values always ends up present, emptied first, even when the count is zero or negative.
    entry.Values.emplace();
    if (k <= 0)
        return;
    // Each value takes 8 bytes, so k values need k*8 bytes.
    s.Require(static_cast<size_t>(k) * BarEntryValueSize);
    for (int16_t i = 0; i < k; ++i) {
        entry.Values->push_back(ReadLong(s));
        s.Skip(4);
    }
}

void WriteLayoutItems(TMemoryStream& s, const TLayoutItemList& list, bool reducedForm)
{
    // One writer serves all items; its overloads take payloads by reference, so a rich-text
    // block's FixedHeight can be cleared in the list itself.
    TItemWriter writer { s, reducedForm };
    for (const auto& item : list)
        std::visit(writer, item->Payload);
}

void WriteLayoutItem(TMemoryStream& s, TLayoutItem& item, bool reducedForm)
{
    std::visit(TItemWriter { s, reducedForm }, item.Payload);
}

int ReadLayoutItems(
    TMemoryStream& s, int count, TLayoutItemList& list, int version, uint16_t& pageBreakCounter)
{
    TNoUpdateScope noUpdate;
    // The counter restarts at zero and counts only the page breaks read in this call.
    pageBreakCounter = 0;
    int read = 0;
    for (; read < count; ++read) {
        // Each item starts with its kind word. A read that throws leaves the items already added
        // in the list.
        std::unique_ptr<TLayoutItem> item = ReadLayoutItemOfKind(s, ReadWord(s), version);
        if (item->Kind == ItemPageBreak)
            ++pageBreakCounter;
        list.Add(std::move(item));
    }
    // The cursor line is bounded to 0 .. count - 1: with count 5 a line of 7 becomes 4, and with
    // count 0 it ends at 0.
    if (Cursor.aktzeile > count - 1)
        Cursor.aktzeile = count - 1;
    if (Cursor.aktzeile < 0)
        Cursor.aktzeile = 0;
    return read;
}

void FreeLayoutItem(TLayoutItemList& list, int index)
{
    if (index < 0 || index >= list.Count())
        return;
    // Resets the payload to an empty value of the same type and keeps the item in place, so
    // indices stay valid; a sheet use becomes a null pointer, which the writer stores as a blank
    // sheet.
    std::visit([](auto& payload) { payload = std::decay_t<decltype(payload)> {}; }, list[index]->Payload);
}

void ClearLayoutItems(TLayoutItemList* list)
{
    // A null list is ignored.
    if (list)
        list->Clear();
}

} // namespace mvd
