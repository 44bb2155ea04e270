// Layout item lists through a stream: the stored form of every kind, the
// conversion of the older text items, and a reader that fails cleanly on
// damaged data.
#include "ModelTestSupport.h"

#include "LayoutItems.h"
#include "MemoryStream.h"
#include "OlderTextItems.h"

#include <string>
#include <vector>

namespace mvd {
namespace {

using test::ModelTest;

constexpr int Version = 19;

// Wraps a kind and a payload in an owned item. Nothing here checks that the payload type fits the
// kind, so each caller has to pair them correctly.
std::unique_ptr<TLayoutItem> Item(uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

// The size is stored as negative points, so Font("Arial", 12) has Size -12. The converted
// documents below show that font as \fs24.
TFontRec Font(const std::string& name, int points, bool bold = false)
{
    TFontRec font;
    font.Name = name;
    font.Size = -points;
    font.Bold = bold ? FontStyleOn : 0;
    return font;
}

// Builds two staff entries and two bar entries, each with distinct nonzero fields. The value 70000
// needs more than 16 bits, and the second entry has an empty list, so both forms of value list get
// stored.
TSystemLine SampleLine()
{
    TSystemLine line;
    line.LineEnd = 13;
    line.StaffEntries = { { 1, 0, -25 }, { 0, 1, 40 } };
    line.BarEntries.push_back({ 2, 7, 300, 0, 9, std::vector<int32_t> { -1, 70000 } });
    line.BarEntries.push_back({ 2, 8, 250, 3, 0, std::vector<int32_t> {} });
    // Kept equal to the number of pushed entries; the version 13 test expects 2 to come back.
    line.BarEntryCount = 2;
    return line;
}

std::unique_ptr<TSystemDef> SampleSheet()
{
    std::unique_ptr<TSystemDef> sheet = CreateItemSystemDef();
    sheet->Staves.Add(std::make_unique<TStaffEntry>());
    // Defaults are applied before Id and Name are set, so the values chosen here are the ones
    // stored.
    InitSystemDefDefaults(sheet.get());
    sheet->Id = 4;
    sheet->Name = "Bogen";
    return sheet;
}

// Every placement field is nonzero, so the version test can tell kept fields from reset ones. The
// setter must accept this seven-byte document.
TTextBlockPlacement SampleRichText()
{
    TTextBlockPlacement block;
    block.Flags = 5;
    block.FixedHeightFlag = 1;
    block.FixedHeight = 120;
    block.FirstPage = 2;
    block.LastPage = 9;
    block.VerticalPosition = -30;
    block.SecondPosition = 44;
    block.SpaceBefore = 6;
    block.SpaceAfter = 8;
    block.InsertMode = 1;
    block.UnitCodes = 0x9C;
    EXPECT_TRUE(SetRichTextDocument(block, { '{', '\\', 'r', 't', 'f', '1', '}' }));
    return block;
}

// One item of each kind the reader keeps as it is.
TLayoutItemList KeptKinds()
{
    TLayoutItemList list;
    TPageSetup page;
    page.PageHeight = 842;
    page.PageWidth = 595;
    // FirstPage 3 survives the round trip unchanged, unlike the default page setup, which reading
    // turns into FirstPage 1.
    page.FirstPage = 3;
    page.Bytes22 = { 1, 2, 3, 4, 5 };
    list.Add(Item(ItemPageSetup, page));
    // The byte above 0x7F must come back in a form that rewrites to the same bytes.
    list.Add(Item(ItemPlainText, std::string("Alte \xE4 Form")));
    list.Add(Item(ItemSystemLine, SampleLine()));
    list.Add(Item(ItemIndent, TIndentItem { -100, 250, 1, { 9, 8, 7 } }));
    list.Add(Item(ItemKind5, TKind5Item { { 1, 2, 3, 4, 5, 6, 7, 8 } }));
    TTemplateHeader header;
    header.Value = 12;
    header.Name = "Chor";
    header.Description = "Vier Stimmen";
    // The last byte of the reserved area is set, so a round trip that dropped or shortened that
    // area would show a difference.
    header.Rest[499] = 5;
    list.Add(Item(ItemTemplateHeader, header));
    list.Add(Item(ItemPageBreak, TPageBreakItem { 1, 2, 0 }));
    list.Add(Item(ItemSectionMarker, TSectionMarker { 17, 4, 2, { 1, 0, 0, 9 } }));
    list.Add(Item(ItemVerticalSpace, TVerticalSpace { -120, 33, { 1 } }));
    list.Add(Item(ItemSheetUse, SampleSheet()));
    list.Add(Item(ItemRichText, SampleRichText()));
    TPictureItem picture;
    picture.SpaceBefore = 10;
    picture.SpaceAfter = 20;
    picture.Height = 300;
    picture.WholePage = 1;
    picture.Jpeg = { 0xFF, 0xD8, 0xFF, 0xD9 };
    picture.Value = 0x0102;
    list.Add(Item(ItemPicture, picture));
    return list;
}

// The spacings 125 and 135 become 12 and 14 on conversion. Bold Arial 12 becomes a \b group and
// \fs24.
TTextBlockItem SampleTextBlock(const std::string& text)
{
    TTextBlockItem block;
    block.Block.Font = Font("Arial", 12, true);
    block.Block.Alignment = 4;
    block.Block.SpaceBefore = 125;
    block.Block.SpaceAfter = 135;
    block.Text = text;
    return block;
}

// Alignment 3 comes back as Flags 3 with \qr, and the page range and positions pass through
// unchanged.
TPageTextRec SamplePageText()
{
    TPageTextRec text;
    text.Alignment = 3;
    text.FirstPage = 2;
    text.LastPage = 5;
    text.PageBits = 1;
    text.VerticalPosition = 700;
    text.SecondPosition = 20;
    text.Text = "Seite";
    text.Font = Font("Times", 10);
    return text;
}

// Writes the list into a fresh memory stream and returns the stream's whole contents.
std::vector<uint8_t> Written(const TLayoutItemList& list)
{
    TMemoryStream s;
    WriteLayoutItems(s, list);
    return s.Data;
}

// Reads every item of the bytes and checks that they were used up.
int ReadAll(const std::vector<uint8_t>& bytes, int count, TLayoutItemList& list, int version = Version)
{
    TMemoryStream s(bytes);
    // The break count is dropped here. The check on Remaining then fails any read that leaves
    // bytes behind, which catches a reader that consumes less than was written.
    uint16_t breaks = 0;
    const int read = ReadLayoutItems(s, count, list, version, breaks);
    EXPECT_EQ(s.Remaining(), 0u);
    return read;
}

class LayoutItems : public ModelTest { };

TEST_F(LayoutItems, EveryKeptKindRoundTripsByteForByte)
{
    TLayoutItemList kinds = KeptKinds();
    // Each kind goes through its own one-item list, so a failure points to one kind. The item is
    // written, read and written again, and the two byte streams are compared rather than the
    // fields.
    for (int i = 0; i < kinds.Count(); ++i) {
        SCOPED_TRACE("kind " + std::to_string(kinds[i]->Kind));
        TLayoutItemList one;
        // Moves the item out of kinds; kinds[i] is not read again after this line.
        one.Add(std::make_unique<TLayoutItem>(std::move(*kinds[i])));
        const std::vector<uint8_t> first = Written(one);
        TLayoutItemList back;
        ASSERT_EQ(ReadAll(first, 1, back), 1);
        EXPECT_EQ(back[0]->Kind, one[0]->Kind);
        EXPECT_EQ(Written(back), first);
    }
}

TEST_F(LayoutItems, StoredForms)
{
    // An empty system line: three words and ten zero words.
    TLayoutItemList empty;
    empty.Add(Item(ItemSystemLine, TSystemLine {}));
    // The 2 is the kind word that starts every item.
    EXPECT_EQ(Written(empty).size(), 2u + 26u);

    // A template header value beyond a smallint is stored as 0.
    TTemplateHeader header;
    header.Value = 40000;
    TLayoutItemList headerList;
    headerList.Add(Item(ItemTemplateHeader, header));
    const std::vector<uint8_t> headerBytes = Written(headerList);
    ASSERT_EQ(headerBytes.size(), 2u + 724u);
    // Bytes 2 and 3 are the two bytes right after the kind word.
    EXPECT_EQ(headerBytes[2], 0);
    EXPECT_EQ(headerBytes[3], 0);

    // A bar entry without a value list is stored with k = 0 and reads back
    // with an empty list.
    TMemoryStream s;
    WriteBarEntry(s, TBarEntry { 1, 5, 0, 0, 0, std::nullopt });
    // Seven leading bytes, the 16-bit value, four zero bytes and the count word: 7 + 2 + 4 + 2 =
    // 15.
    EXPECT_EQ(s.Size(), 15u);
    // Rewinds the same stream, so the read sees the bytes just written.
    s.Position = 0;
    TBarEntry entry;
    ReadBarEntry(s, entry, Version);
    // The nullopt written above comes back as a present but empty list.
    ASSERT_TRUE(entry.Values.has_value());
    EXPECT_TRUE(entry.Values->empty());
    EXPECT_EQ(entry.Bar, 5);
}

TEST_F(LayoutItems, ReadingFixesPageSetupCountsBreaksAndClampsTheCurrentItem)
{
    TLayoutItemList list;
    // A page setup followed by three page breaks gives four items.
    list.Add(Item(ItemPageSetup, TPageSetup {}));
    for (int i = 0; i < 3; ++i)
        list.Add(Item(ItemPageBreak, TPageBreakItem {}));
    const std::vector<uint8_t> bytes = Written(list);

    struct {
        int before, after;
    } const cursorCases[] = { { 10, 3 }, { -4, 0 }, { 2, 2 } };
    for (const auto& c : cursorCases) {
        // Each case starts from a different cursor line, and reading clamps it to the items read,
        // here 0 to 3. So 10 becomes 3, -4 becomes 0, and 2 stays 2.
        Cursor.aktzeile = c.before;
        Modes.NoUpdate = false;
        TLayoutItemList back;
        TMemoryStream s(bytes);
        // 99 must be replaced rather than added to: three breaks give exactly 3.
        uint16_t breaks = 99;
        ASSERT_EQ(ReadLayoutItems(s, 4, back, Version, breaks), 4);
        EXPECT_EQ(breaks, 3);
        // The default page setup reads back with FirstPage 1.
        EXPECT_EQ(back[0]->As<TPageSetup>()->FirstPage, 1);
        EXPECT_EQ(Cursor.aktzeile, c.after);
        EXPECT_FALSE(Modes.NoUpdate);
    }

    Cursor.aktzeile = 5;
    TLayoutItemList none;
    // Reading zero items from no bytes leaves no line for the cursor, and it drops to 0.
    ReadAll({}, 0, none);
    EXPECT_EQ(Cursor.aktzeile, 0);
}

TEST_F(LayoutItems, BarEntriesFollowTheVersionOfTheStream)
{
    // The same line as a version 13 stream stores its bars without the
    // 16-bit value and the four zero bytes.
    TLayoutItemList list;
    list.Add(Item(ItemSystemLine, SampleLine()));
    std::vector<uint8_t> longForm = Written(list);
    // Copies the kind word and the line's fixed part before its first bar entry unchanged.
    std::vector<uint8_t> shortForm(longForm.begin(), longForm.begin() + 2 + 6 + 20 + 20);
    // Each long bar entry has 7 bytes kept, 6 bytes dropped, a count k at offset 13, and a tail of
    // 2 + 8k. The first entry has k = 2, so tail = 18 and at moves by 31. The second has k = 0, so
    // tail = 2 and at moves by 15.
    for (size_t at = shortForm.size(); at < longForm.size();) {
        shortForm.insert(shortForm.end(), longForm.begin() + at, longForm.begin() + at + 7);
        const int k = longForm[at + 13];
        const size_t tail = 2 + 8 * static_cast<size_t>(k);
        shortForm.insert(shortForm.end(), longForm.begin() + at + 13, longForm.begin() + at + 13 + tail);
        at += 13 + tail;
    }
    TLayoutItemList back;
    // ReadAll at version 13 also proves that the short form is used up exactly.
    ASSERT_EQ(ReadAll(shortForm, 1, back, 13), 1);
    const TSystemLine* line = back[0]->As<TSystemLine>();
    ASSERT_EQ(line->BarEntries.size(), 2u);
    EXPECT_EQ(line->BarEntryCount, 2);
    // The long form's value 9 has no place in the short form, so it reads as 0.
    EXPECT_EQ(line->BarEntries[0].Value, 0);
    EXPECT_EQ(*line->BarEntries[0].Values, (std::vector<int32_t> { -1, 70000 }));
    EXPECT_EQ(line->BarEntries[1].BarsCovered, 3);
    EXPECT_EQ(line->StaffEntries[0].HiddenByUser, 1);
    EXPECT_EQ(line->StaffEntries[1].HiddenEmpty, 1);
    EXPECT_EQ(line->StaffEntries[1].DistanceCorrection, 40);
}

TEST_F(LayoutItems, RichTextPlacementOfOlderVersionsIsReset)
{
    TLayoutItemList list;
    list.Add(Item(ItemRichText, SampleRichText()));
    const std::vector<uint8_t> bytes = Written(list);
    // The bytes are written at version 19 yet read fully as 17 and as 18. The stored size is
    // therefore the same, and only which fields are kept differs.
    for (int version : { 17, 18 }) {
        TLayoutItemList back;
        ReadAll(bytes, 1, back, version);
        const TTextBlockPlacement* b = back[0]->As<TTextBlockPlacement>();
        const bool kept = version == 18;
        // Version 18 keeps the fixed-height and spacing fields, while 17 resets them to 0. Flags
        // and the document survive both.
        EXPECT_EQ(b->FixedHeightFlag, kept ? 1 : 0) << version;
        EXPECT_EQ(b->FixedHeight, kept ? 120 : 0) << version;
        EXPECT_EQ(b->SpaceBefore, kept ? 6 : 0) << version;
        EXPECT_EQ(b->SpaceAfter, kept ? 8 : 0) << version;
        EXPECT_EQ(b->Flags, 5);
        EXPECT_EQ(b->Document, list[0]->As<TTextBlockPlacement>()->Document);
    }
}

TEST_F(LayoutItems, RichTextDocumentNeverOutgrowsItsSizeField)
{
    TTextBlockPlacement block;
    // 65536 bytes do not fit the 16-bit size field, so the setter refuses and leaves the document
    // empty rather than cutting it.
    EXPECT_FALSE(SetRichTextDocument(block, std::vector<uint8_t>(65536, 'x')));
    EXPECT_TRUE(block.Document.empty());
    EXPECT_TRUE(SetRichTextDocument(block, std::vector<uint8_t>(65535, 'x')));

    // A document grown past the limit behind the setter's back is cut, not
    // written beyond its announced size.
    block.Document.push_back('y');
    TLayoutItemList list;
    list.Add(Item(ItemRichText, block));
    const std::vector<uint8_t> bytes = Written(list);
    // The kind word, 25 placement bytes, the size word and exactly 65535 document bytes; the extra
    // 'y' is not written.
    EXPECT_EQ(bytes.size(), 2u + 25u + 2u + 65535u);
    TLayoutItemList back;
    ReadAll(bytes, 1, back);
    EXPECT_EQ(back[0]->As<TTextBlockPlacement>()->Document.size(), 65535u);
}

// A text block inserted empty and a picture without bytes are written as
// items of no content and read back so.
TEST_F(LayoutItems, EmptyDocumentAndPictureAreWrittenWithoutBytes)
{
    TLayoutItemList list;
    list.Add(Item(ItemRichText, TTextBlockPlacement {}));
    list.Add(Item(ItemPicture, TPictureItem {}));
    TLayoutItemList back;
    // ReadAll also checks that no bytes remain after the two empty items.
    ReadAll(Written(list), 2, back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_TRUE(back[0]->As<TTextBlockPlacement>()->Document.empty());
    EXPECT_TRUE(back[1]->As<TPictureItem>()->Jpeg.empty());
}

TEST_F(LayoutItems, OlderTextItemsBecomeRichTextBlocks)
{
    TLayoutItemList list;
    list.Add(Item(ItemTextBlock, SampleTextBlock("Zeile")));
    list.Add(Item(ItemPageText, SamplePageText()));
    TLayoutItemList back;
    ASSERT_EQ(ReadAll(Written(list), 2, back), 2);

    ASSERT_EQ(back[0]->Kind, ItemRichText);
    const TTextBlockPlacement* block = back[0]->As<TTextBlockPlacement>();
    EXPECT_EQ(block->Flags, 0);
    EXPECT_EQ(block->SpaceBefore, 12); // 12.5 to the even number
    EXPECT_EQ(block->SpaceAfter, 14); // 13.5 likewise
    EXPECT_EQ(block->FixedHeightFlag, 0);
    // Bold 12-point Arial with Alignment 4 gives \fs24, \qc and a \b group around the text, which
    // ends with \par.
    EXPECT_EQ(std::string(block->Document.begin(), block->Document.end()),
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset1 Arial;}}\\f0\\fs24 {\\qc {\\b Zeile\\par} }}");

    ASSERT_EQ(back[1]->Kind, ItemRichText);
    const TTextBlockPlacement* page = back[1]->As<TTextBlockPlacement>();
    // The page text's Alignment 3 becomes Flags 3 and \qr. Its spacing is 0, and no \b group
    // appears because the font is not bold.
    EXPECT_EQ(page->Flags, 3);
    EXPECT_EQ(page->FirstPage, 2);
    EXPECT_EQ(page->LastPage, 5);
    EXPECT_EQ(page->VerticalPosition, 700);
    EXPECT_EQ(page->SecondPosition, 20);
    EXPECT_EQ(page->SpaceBefore, 0);
    EXPECT_EQ(std::string(page->Document.begin(), page->Document.end()),
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset1 Times;}}\\f0\\fs20 {\\qr Seite\\par} }");
}

TEST_F(LayoutItems, ConvertedTextAndFontNamesAreEscaped)
{
    // Braces and backslash get a backslash in front. A byte above 0x7F becomes \' followed by two
    // lowercase hex digits, so 0xF6 gives \'f6. CR LF becomes \par followed by a space.
    EXPECT_EQ(RtfEscape("A{B}\\C \xF6\r\nx"), "A\\{B\\}\\\\C \\'f6\\par x");

    TTextBlockItem item = SampleTextBlock("A{B}\\C\xF6");
    item.Block.Font.Name = "F{o}\\\xFC";
    item.Block.Alignment = 2;
    item.Block.Font.Bold = 0;
    item.Block.Font.Italic = FontStyleOn;
    item.Block.Font.Underline = FontStyleOn;
    const TTextBlockPlacement block = RichTextFromTextBlock(item);
    EXPECT_EQ(std::string(block.Document.begin(), block.Document.end()),
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset1 F\\{o\\}\\\\\\'fc;}}\\f0\\fs24 {\\ql {\\i {\\ul "
        "A\\{B\\}\\\\C\\'f6\\par} }}}");

    // A text that escapes beyond the size field is cut at its end.
    item.Text = std::string(40000, '{');
    // Each brace escapes to two characters, so 40000 of them would need 80000 bytes, which is past
    // the limit.
    EXPECT_LE(RichTextFromTextBlock(item).Document.size(), MaxRichTextDocumentSize);
}

TEST_F(LayoutItems, UnknownKindFailsCleanlyAfterOneMessage)
{
    std::vector<std::string> messages;
    // Records messages instead of showing them, so both their number and their text can be
    // checked.
    MainWindowHooks().ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    TLayoutItemList breaks;
    breaks.Add(Item(ItemPageBreak, TPageBreakItem {}));
    std::vector<uint8_t> bytes = Written(breaks);
    // The seven appended bytes follow one valid page break, and reading them must fail with kind
    // 3.
    bytes.insert(bytes.end(), { 3, 0, 9, 0, 0, 0, 0 });

    // NoUpdate is set before the read and must still be set after the failure.
    Modes.NoUpdate = true;
    TLayoutItemList list;
    TMemoryStream s(bytes);
    uint16_t counter = 0;
    try {
        ReadLayoutItems(s, 3, list, Version, counter);
        FAIL() << "no error";
    } catch (const ELayoutItemsError& e) {
        EXPECT_EQ(e.Kind(), 3);
    }
    EXPECT_EQ(messages, std::vector<std::string> { "Synchronisationsfehler: #3" });
    // The page break read before the failure stays in the list.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(Modes.NoUpdate);
}

TEST_F(LayoutItems, PictureSizeIsCheckedBeforeAnythingIsAllocated)
{
    // Tries a large, a small and a negative size. With only the bytes written below, each must
    // throw EReadError and add no item.
    for (int32_t size : { 0x7FFFFFFF, 5, -1 }) {
        TMemoryStream s;
        // The stream is a kind word, ten zero bytes, the 32-bit size, and then sixteen zero bytes.
        WriteWord(s, ItemPicture);
        WriteZeros(s, 10);
        WriteLong(s, size);
        WriteZeros(s, 4 + 12);
        TLayoutItemList list;
        uint16_t counter = 0;
        s.Position = 0;
        EXPECT_THROW(ReadLayoutItems(s, 1, list, Version, counter), EReadError) << size;
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST_F(LayoutItems, EveryTruncationFailsWithReadError)
{
    // KeptKinds plus both older text kinds, so the conversion path is cut short as well.
    TLayoutItemList list = KeptKinds();
    list.Add(Item(ItemTextBlock, SampleTextBlock("Text")));
    list.Add(Item(ItemPageText, SamplePageText()));
    const std::vector<uint8_t> bytes = Written(list);
    const int count = list.Count();
    {
        TLayoutItemList whole;
        // The whole stream must read correctly before any of its prefixes are tried.
        ASSERT_EQ(ReadAll(bytes, count, whole), count);
    }
    // Tries every shorter prefix, from 0 bytes up to one byte short of the end. Each must throw
    // EReadError, hold fewer items than count and leave NoUpdate false.
    for (size_t length = 0; length < bytes.size(); ++length) {
        TMemoryStream s(
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        TLayoutItemList part;
        uint16_t counter = 0;
        EXPECT_THROW(ReadLayoutItems(s, count, part, Version, counter), EReadError) << length;
        EXPECT_LT(part.Count(), count);
        EXPECT_FALSE(Modes.NoUpdate);
    }
}

TEST_F(LayoutItems, FreeingItemsAndLists)
{
    TLayoutItemList list = KeptKinds();
    // In KeptKinds order, indices 2 and 9 are the system line and the sheet item.
    const int line = 2, sheet = 9;
    FreeLayoutItem(list, line);
    FreeLayoutItem(list, sheet);
    // An index past the end is ignored. Freeing empties an item's content but keeps the item, so
    // the count stays 12.
    FreeLayoutItem(list, 99);
    EXPECT_TRUE(list[line]->As<TSystemLine>()->BarEntries.empty());
    EXPECT_EQ(list[sheet]->Sheet(), nullptr);
    EXPECT_EQ(list.Count(), 12);

    ClearLayoutItems(&list);
    EXPECT_TRUE(list.Empty());
    // A null list is accepted.
    ClearLayoutItems(nullptr);
}

} // namespace
} // namespace mvd
