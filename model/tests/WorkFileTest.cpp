// The work file: a full work written, read back and written again, damaged
// files that must fail cleanly, and the rules applied while reading.
#include "ModelTestSupport.h"
#include "TestFiles.h"

#include "BarHeaderCodec.h"
#include "ChangeDetection.h"
#include "LayoutItems.h"
#include "MemoryStream.h"
#include "RecordCodecs.h"
#include "WorkFile.h"

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;
using test::FirstDifference;
using test::ModelTest;
using test::WrittenWork;

// Offset of the save counter in a full work file: magic, then header offset 808.
constexpr size_t SaveCounterOffset = WorkFileMagicSize + 808;

// Wraps a payload in a layout item of the given kind. The payload is moved in, so move-only values
// such as the sheet from CreateItemSystemDef can be passed.
template <typename T>
std::unique_ptr<TLayoutItem> Item(uint8_t kind, T payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

// Two voices, a layout holding every item kind, references, an attached
// slur, a layout-specific element, directives, verses, per-layout offsets
// and ten captioned memory slots.
void BuildRichWork()
{
    TWork& w = CurrentWork();
    w.Header.Title = "Sonate f\xFCr Fl\xF6te";
    w.Header.Composer = "Anonymus";
    w.Header.DateCreated = 45000;
    w.Header.ViewSettings.Zoom = 120;
    w.Header.FontTable.push_back({1, 0, {"Times New Roman", 0, -12, 0, 0, FontStyleOn, 0}, 0});
    w.Header.FontTable.push_back({2, 7, {"Arial", 0, -10, 0, FontStyleOn, 0, 0}, 0});
    for (uint8_t id = 3; id <= 13; ++id) // a work's thirteen fixed font slots
        w.Header.FontTable.push_back({id, 0, {"Courier New", 0, -int32_t(id), 0, 0, 0, 0}, 0});
    w.ParameterSet.Stored[5] = 42;
    w.ParameterSet.Stored[2000] = 7;

    TVoice* flute = AddVoice(3);
    flute->Header.Name = "Fl\xF6te";
    flute->Verses = {"Strophe eins", "zwei"};
    TVoice* bass = AddVoice(2, 3, 4);
    bass->Header.Name = "Bass";
    // OwnIndex is set to the voice's place, so the read copy and this work write the same bytes.
    bass->Header.OwnIndex = 1;
    // The concept system gets one staff entry for each of the two voices.
    for (int v = 0; v < 2; ++v) {
        auto staff = std::make_unique<TStaffEntry>();
        InitStaffEntryDefaults(*staff, v);
        w.ConceptSystemDef.Staves.Add(std::move(staff));
    }
    w.ConceptSystemDef.NoteDensity = 130;

    TBar* b0 = flute->Bars[0];
    TScoreElement* n0 = AddElement(b0, 24, 1, 4);
    SetAccidental(n0, 2);
    SetDots(n0, 1);
    TScoreElement* n1 = AddElement(b0, 26, 49, 5);
    TScoreElement* slur = AddElement(b0, KindSlurStart, 1);
    // The slur is attached to n0. After reading, the copy must relink it to the element at index
    // 0.
    slur->PartnerId = n0->Id;
    SetSymbolAttached(slur, true);
    SetSymbolVerticalPosition(slur, 12.5);
    TScoreElement* word = AddElement(b0, KindWord, 1);
    b0->TextLines = {"Lie-", "be"};
    SetElementByte(word, 7, 0);
    // Five elements in bar 0: n0, n1, slur, word and this staccato. The staccato belongs to layout
    // 0 only.
    TScoreElement* own = AddElement(b0, KindStaccato, 49);
    own->LayoutIndex = 0;
    SetLayoutSpecific(own, true);
    b0->Directives.push_back({n0, n0->Id, 2, {1, 2, 3, 4, 5}}); // on element 0
    b0->Directives.push_back({n1, n1->Id, 6, {9, 0, 0, 0, 0}});
    b0->Header.Marker = "A";
    b0->Header.Volta = 3;

    TBar* b1 = flute->Bars[1];
    AddElement(b1, KindRest, 1, 2);
    TScoreElement* ref = AddElement(bass->Bars[1], 20, 1, 3);
    SetReferenceFlag(ref, true);
    SetElementSourceId(ref, n1->Id);
    // One per-voice offset keyed to n1. After reading, it must name n1's new id.
    flute->Offsets.push_back({n1->Id, 0, 0, 0, 0, 17, {}});

    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = "Partitur";
    layout->ZoomPercent = 80;
    layout->SeparateOffsets = 1;
    TPageSetup page;
    page.PageHeight = 842;
    page.PageWidth = 595;
    page.FirstPage = 1;
    layout->Items.Add(Item(ItemPageSetup, page));
    auto sheet = CreateItemSystemDef();
    InitSystemDefDefaults(sheet.get());
    sheet->Id = 1;
    sheet->Name = "Layoutbogen 1";
    for (int v = 0; v < 2; ++v) {
        auto staff = std::make_unique<TStaffEntry>();
        InitStaffEntryDefaults(*staff, v);
        sheet->Staves.Add(std::move(staff));
    }
    layout->Items.Add(Item(ItemSheetUse, std::move(sheet)));
    layout->Items.Add(Item(ItemIndent, TIndentItem{50, 20, 1, {}}));
    TSystemLine line;
    line.LineEnd = 10;
    line.StaffEntries = {{0, 0, 5}, {1, 0, -5}};
    // One bar entry carries the optional value list and one has none, so both forms of the
    // optional are written and read.
    line.BarEntries.push_back({1, 0, 40, 0, 0, std::vector<int32_t>{7, 8}});
    line.BarEntries.push_back({1, 1, 44, 0, 0, std::nullopt});
    // BarEntryCount matches the two entries pushed above.
    line.BarEntryCount = 2;
    layout->Items.Add(Item(ItemSystemLine, std::move(line)));
    layout->Items.Add(Item(ItemKind5, TKind5Item{{1, 2, 3, 4, 5, 6, 7, 8}}));
    TTemplateHeader header;
    header.Value = 9;
    header.Name = "Vorlage";
    layout->Items.Add(Item(ItemTemplateHeader, header));
    layout->Items.Add(Item(ItemPlainText, std::string("alt")));
    // The copy must report one page break for this layout.
    layout->Items.Add(Item(ItemPageBreak, TPageBreakItem{1, 2, 0}));
    layout->Items.Add(Item(ItemSectionMarker, TSectionMarker{0, 1, 1, {}}));
    layout->Items.Add(Item(ItemVerticalSpace, TVerticalSpace{120, 0, {}}));
    TTextBlockPlacement rich;
    rich.Flags = 1;
    rich.SpaceBefore = 12;
    SetRichTextDocument(rich, {'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}'});
    layout->Items.Add(Item(ItemRichText, rich));
    TPictureItem picture;
    picture.Height = 100;
    picture.Jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0xFF, 0xD9};
    layout->Items.Add(Item(ItemPicture, picture));
    w.LayoutList.Add(std::move(layout));

    // All ten slots get a caption, and slot 3 also gets an image index, so every slot's record
    // differs from the default.
    for (int k = 0; k < MemorySlotCount; ++k)
        w.MemorySlots[static_cast<size_t>(k)].Caption = "Speicher " + std::to_string(k + 1);
    w.MemorySlots[3].ImageIndex = 5;
}


// Every test here reads through this helper, always with true as the third argument of LoadWork.
bool Load(const std::vector<uint8_t>& bytes, TWork& into)
{
    TMemoryStream s(bytes);
    return LoadWork(into, s, true);
}

class WorkFile : public ModelTest {};

// The reserved fields of a bar header sit beside the bar; whatever a file
// holds there must come back byte for byte, in copies of the header too,
// and a header whose reserved fields are zero must keep no record.
TEST_F(WorkFile, ReservedBarHeaderBytesRoundTrip)
{
    const struct {
        const char* What;
        TBarReserved Reserved;
    } cases[] = {
        { "zero", {} },
        { "first word", { 0x01020304u, {}, 0, {} } },
        { "middle words", { 0, { 1, 0, 0, 0x12345678u, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu }, 0, {} } },
        { "single byte", { 0, {}, 0xA5, {} } },
        { "last bytes", { 0, {}, 0, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TBarHeader header;
        header.BarNumber = 7;
        header.Marker = "A";
        header.Reserved.Set(c.Reserved);
        // HasOwnRecord is true exactly when some reserved field is non-zero, so only the "zero"
        // case keeps no record.
        EXPECT_EQ(header.Reserved.HasOwnRecord(), !(c.Reserved == TBarReserved{}));
        TMemoryStream first;
        WriteBarHeader(first, header);
        // The stored header has a fixed size, whatever the reserved fields hold.
        ASSERT_EQ(first.Size(), size_t(StoredBarHeaderSize));

        TBarHeader read;
        first.Position = 0;
        ReadBarHeader(first, read);
        // The copy is taken before the read header's fields are cleared. The copy must still
        // return the values read, so clearing one header must not change the other.
        const TBarHeader copy = read;
        read.Reserved.Set({});
        EXPECT_FALSE(read.Reserved.HasOwnRecord());
        EXPECT_EQ(copy.Reserved.Get(), c.Reserved);
        TMemoryStream second;
        WriteBarHeader(second, copy);
        // The bytes written from the copy must equal the first write.
        EXPECT_EQ(FirstDifference(second.Data, first.Data), -1);
    }
}

TEST_F(WorkFile, AFullWorkRoundTripsByteForByte)
{
    BuildRichWork();
    // As the last line shows, a layout is shown, so the counter stays and the second write can
    // match the first byte for byte.
    Cursor.CurrentLayout = 0; // a layout shown: the save counter stays
    const std::vector<uint8_t> first = WrittenWork(CurrentWork());
    ASSERT_EQ(std::string(first.begin(), first.begin() + 4), std::string("MVD\x13", 4));

    TWork copy;
    ASSERT_TRUE(Load(first, copy));
    const std::vector<uint8_t> second = WrittenWork(copy);
    EXPECT_EQ(FirstDifference(second, first), -1) << "sizes " << second.size() << " and " << first.size();

    // The id lookups below (IsReference, GetPitchStep, GetReferenceSource) run against copy while
    // this scope lives.
    TActiveWorkScope scope(copy);
    ASSERT_EQ(copy.VoiceList.Count(), 2);
    EXPECT_EQ(copy.Header.Title, "Sonate f\xFCr Fl\xF6te");
    TBar* b0 = copy.VoiceList[0]->Bars[0];
    ASSERT_EQ(b0->Elements.Count(), 5);
    EXPECT_EQ(b0->Elements[2]->PartnerId, b0->Elements[0]->Id); // attachment relinked
    EXPECT_EQ(b0->Elements[4]->LayoutIndex, 0);
    ASSERT_EQ(b0->Directives.size(), 2u); // the directive on element 0 survives
    EXPECT_EQ(b0->Directives[0].ElementId, b0->Elements[0]->Id);
    EXPECT_EQ(b0->Directives[0].Params[4], 5);
    TScoreElement* ref = copy.VoiceList[1]->Bars[1]->Elements[0];
    ASSERT_TRUE(IsReference(ref));
    EXPECT_EQ(ref->SourceId, b0->Elements[1]->Id);
    EXPECT_EQ(GetPitchStep(ref), 21);
    ASSERT_EQ(copy.VoiceList[0]->Offsets.size(), 1u);
    EXPECT_EQ(copy.VoiceList[0]->Offsets[0].ElementId, b0->Elements[1]->Id);
    EXPECT_EQ(copy.VoiceList[0]->Verses, (std::vector<std::string>{"Strophe eins", "zwei"}));
    // The count is compared with the layout of the work that is still current, the one just
    // written.
    EXPECT_EQ(copy.LayoutList[0]->Items.Count(), CurrentWork().LayoutList[0]->Items.Count());
    EXPECT_EQ(copy.LayoutList[0]->PageBreakCount, 1);
    EXPECT_EQ(copy.MemorySlots[9].Caption, "Speicher 10");
    EXPECT_EQ(copy.MemorySlots[3].ImageIndex, 5);
    // Thirteen entries: the two pushed first plus eleven from the loop (ids 3 to 13). A table of
    // thirteen gets no extra copy.
    EXPECT_EQ(copy.Header.FontTable.size(), 13u);

    // The file is also a seed for the reader's fuzzer.
    const auto seeds = std::filesystem::path(MVD_BINARY_DIR) / "fuzz-seeds";
    std::filesystem::create_directories(seeds);
    std::ofstream(seeds / "rich-work.mvd", std::ios::binary)
        .write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
}

TEST_F(WorkFile, AFullWriteCountsSavesAndStoresTheCursor)
{
    BuildRichWork();
    // A full write copies the cursor into the header, as the checks on CursorVoice and CursorBar
    // show.
    Cursor.Stiak = 1;
    Cursor.Taak = 1;
    const std::vector<uint8_t> first = WrittenWork(CurrentWork());
    const std::vector<uint8_t> second = WrittenWork(CurrentWork());
    // Nothing sets a layout as shown here, so each full write adds one to the counter: two writes
    // give 2.
    EXPECT_EQ(CurrentWork().Header.SaveCounter, 2);
    EXPECT_EQ(CurrentWork().Header.CursorVoice, 1);
    EXPECT_EQ(CurrentWork().Header.CursorBar, 1);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Only the counter byte may differ between the two writes.
        if (i != SaveCounterOffset) {
            EXPECT_EQ(first[i], second[i]) << i;
        }
    }

    // Writing with true as the third argument leaves the counter alone, so two such writes are
    // identical.
    TMemoryStream a, b;
    WriteWork(CurrentWork(), a, true);
    WriteWork(CurrentWork(), b, true);
    EXPECT_EQ(a.Data, b.Data);
    // For this work of two voices and one layout, the full write is 10 + 16 + 20 = 46 bytes
    // longer.
    EXPECT_EQ(a.Size() + 10 + 2 * 8 + 20, first.size()); // positions and counter; voice dates; layout dates and scrolls
}

TEST_F(WorkFile, AnEmptyWorkReadsBackEmpty)
{
    // A freshly reset work has no voices, layouts or fonts, and it reads back that way.
    const std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
    TWork copy;
    ASSERT_TRUE(Load(bytes, copy));
    EXPECT_EQ(copy.VoiceList.Count(), 0);
    EXPECT_EQ(copy.LayoutList.Count(), 0);
    EXPECT_TRUE(copy.Header.FontTable.empty());

    // A font table shorter than the thirteen fixed slots gets its first entry once more.
    CurrentWork().Header.FontTable.push_back({4, 0, {"Arial", 0, -10, 0, 0, 0, 0}, 0});
    TWork fonts;
    ASSERT_TRUE(Load(WrittenWork(CurrentWork()), fonts));
    // One entry was written and two come back: the first entry appended once more.
    ASSERT_EQ(fonts.Header.FontTable.size(), 2u);
    EXPECT_EQ(fonts.Header.FontTable[1].Id, 4);

    // Opened and saved again and again, the small table stays as the first
    // save left it: the copy it ends in is not added once more.
    CurrentWork().Header.FontTable.push_back({7, 0, {"Times", 0, -12, 0, 0, 0, 0}, 0});
    Cursor.CurrentLayout = 0; // the save counter stays
    // The table written here is fonts' two entries, which the first read produced from the single
    // one.
    const std::vector<uint8_t> once = WrittenWork(fonts);
    std::vector<uint8_t> again = once;
    for (int round = 0; round < 3; ++round) {
        TWork reopened;
        ASSERT_TRUE(Load(again, reopened));
        EXPECT_EQ(reopened.Header.FontTable.size(), 2u) << round;
        again = WrittenWork(reopened);
        EXPECT_EQ(FirstDifference(again, once), -1) << round;
    }
    TWork two;
    ASSERT_TRUE(Load(WrittenWork(CurrentWork()), two));
    // Two different entries give three after reading, with the third a copy of the first (id 4).
    ASSERT_EQ(two.Header.FontTable.size(), 3u) << "a table of two different entries gets its copy";
    EXPECT_EQ(two.Header.FontTable[2].Id, 4);
}

TEST_F(WorkFile, ValuesOutOfRangeAreClampedOnReading)
{
    BuildRichWork();
    CurrentWork().Header.ViewSettings.Zoom = 500;
    CurrentWork().ConceptSystemDef.NoteDensity = 30;
    CurrentWork().Header.HeaderValues[14] = 9;
    CurrentWork().Header.HeaderValues[15] = 0x85;
    TWork copy;
    ASSERT_TRUE(Load(WrittenWork(CurrentWork()), copy));
    // Traced values: zoom 500 reads as 100, density 30 as 50, header value 14 from 9 to 6 and
    // value 15 from 0x85 to 0x82.
    EXPECT_EQ(copy.Header.ViewSettings.Zoom, 100);
    EXPECT_EQ(copy.ConceptSystemDef.NoteDensity, 50);
    EXPECT_EQ(copy.Header.HeaderValues[14], 6);
    EXPECT_EQ(copy.Header.HeaderValues[15], 0x82);
}

TEST_F(WorkFile, ADamagedSyncBlockStopsWithTheMessage)
{
    BuildRichWork();
    std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
    // The marker written before the voices' data is found in the bytes and its third character is
    // changed.
    const std::string sync("OV3Stimme");
    const auto at = std::search(bytes.begin(), bytes.end(), sync.begin(), sync.end());
    ASSERT_NE(at, bytes.end());
    *(at + 2) = 'X';
    std::vector<std::string> messages;
    MainWindowHooks().ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    TWork copy;
    // The load fails and shows exactly one message.
    EXPECT_FALSE(Load(bytes, copy));
    EXPECT_EQ(messages,
              std::vector<std::string>{"Synchronisationsfehler in Datei - Melvard Datei kann nicht gelesen werden!"});
    // Both voice headers were read before the damaged marker, so the first voice is left with no
    // bars.
    EXPECT_EQ(copy.VoiceList.Count(), 2); // what was read before stays
    EXPECT_EQ(copy.VoiceList[0]->Bars.Count(), 0);
}

TEST_F(WorkFile, LinksThatNameNoElementOrTheElementItselfAreDropped)
{
    AddVoice(1);
    TScoreElement* note = AddElement(GetBar(0, 0), 20, 1);
    TScoreElement* ref = AddElement(GetBar(0, 0), 22, 33);
    TScoreElement* slur = AddElement(GetBar(0, 0), KindSlurStart, 1);
    SetReferenceFlag(ref, true);
    SetElementSourceId(ref, note->Id);
    SetSymbolAttached(slur, true);
    slur->PartnerId = note->Id;
    Cursor.CurrentLayout = 0;
    std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
    // As a crafted file could: the reference names itself (element 1) and
    // the attachment a bar that does not exist.
    const auto at = std::search(bytes.begin(), bytes.end(), ref->Packed.begin(), ref->Packed.end());
    ASSERT_NE(at, bytes.end());
    const size_t refLocation = static_cast<size_t>(at - bytes.begin()) + 20;
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + refLocation, bytes.begin() + refLocation + 6),
              std::vector<uint8_t>(6, 0));
    // Setting byte 4 of those six makes the reference name itself.
    bytes[refLocation + 4] = 1;
    // The slur's six bytes lie 26 further on: the reference's 6 plus 20 into the slur's record.
    const size_t slurLocation = refLocation + 6 + 20;
    bytes[slurLocation + 2] = 9;

    TWork copy;
    ASSERT_TRUE(Load(bytes, copy));
    TActiveWorkScope scope(copy);
    TBar* bar = copy.VoiceList[0]->Bars[0];
    // Both links are dropped: the reference loses its flag, and the slur is detached with
    // PartnerId -1.
    EXPECT_FALSE(IsReference(bar->Elements[1]));
    EXPECT_EQ(GetPitchStep(bar->Elements[1]), 17);
    EXPECT_FALSE(IsSymbolAttached(bar->Elements[2]));
    EXPECT_EQ(bar->Elements[2]->PartnerId, -1);
}

// Reading links a symbol at once when its partner was read before it and
// at the end otherwise; either way the link and the bytes written again
// must be those of the work written.
TEST_F(WorkFile, AttachedSymbolsFindPartnersReadBeforeOrAfterThem)
{
    CurrentWork().ConceptSystemDef.NoteDensity = 130; // reading raises a density below 50
    AddVoice(2);
    AddVoice(1)->Header.OwnIndex = 1; // as reading sets it
    TBar* first = GetBar(0, 0);
    TScoreElement* early = AddElement(first, 20, 1);
    TScoreElement* toEarly = AddElement(first, KindSlurStart, 1);
    TScoreElement* toLater = AddElement(first, KindStaccato, 33);
    TScoreElement* late = AddElement(first, 22, 33);
    TScoreElement* toNextBar = AddElement(first, KindAccent, 1);
    TScoreElement* toNextVoice = AddElement(first, KindAccent, 33);
    TScoreElement* toItself = AddElement(first, KindPortato, 33);
    TScoreElement* inNextBar = AddElement(GetBar(0, 1), 24, 1);
    TScoreElement* inNextVoice = AddElement(GetBar(1, 0), 26, 1);
    const struct {
        const char* What;
        TScoreElement* Symbol;
        TScoreElement* Partner; // nullptr: the link is dropped
    } cases[] = {
        { "earlier in the bar", toEarly, early },
        { "later in the bar", toLater, late },
        { "in a later bar", toNextBar, inNextBar },
        { "in a later voice", toNextVoice, inNextVoice },
        { "the symbol itself", toItself, nullptr },
    };
    for (const auto& c : cases) {
        SetSymbolAttached(c.Symbol, true);
        // With no partner, the symbol is pointed at its own id, which reading must drop.
        c.Symbol->PartnerId = c.Partner ? c.Partner->Id : c.Symbol->Id;
    }
    // Places are recorded before writing, because the copy is checked by voice, bar and index
    // rather than by id. Cases without a partner skip the lookup.
    TElementLocation symbolAt[std::size(cases)], partnerAt[std::size(cases)];
    for (size_t k = 0; k < std::size(cases); ++k) {
        ASSERT_TRUE(LocateElement(cases[k].Symbol, symbolAt[k]));
        ASSERT_TRUE(!cases[k].Partner || LocateElement(cases[k].Partner, partnerAt[k]));
    }
    Cursor.CurrentLayout = 0;
    const std::vector<uint8_t> bytes = WrittenWork(CurrentWork());

    TWork copy;
    ASSERT_TRUE(Load(bytes, copy));
    {
        TActiveWorkScope scope(copy);
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].What);
            const TElementLocation& at = symbolAt[k];
            TScoreElement* symbol = GetElement(at.Voice, at.BarIndex, at.Index);
            if (!cases[k].Partner) {
                EXPECT_FALSE(IsSymbolAttached(symbol));
                EXPECT_EQ(symbol->PartnerId, -1);
                continue;
            }
            const TElementLocation& to = partnerAt[k];
            EXPECT_TRUE(IsSymbolAttached(symbol));
            EXPECT_EQ(symbol->PartnerId, GetElement(to.Voice, to.BarIndex, to.Index)->Id);
        }
    }
    // Apart from the link to itself, which reading drops, the same work.
    SetSymbolAttached(toItself, false);
    toItself->PartnerId = -1;
    EXPECT_EQ(FirstDifference(WrittenWork(copy), WrittenWork(CurrentWork())), -1);
}

// Where two elements share an id, a reference and an attached symbol are
// written with the place the id lookup reports (the last such bar), not
// with the element the writer already knows: the resolved source, a
// partner in the symbol's own bar.
TEST_F(WorkFile, ADuplicatedIdIsWrittenAtThePlaceTheLookupReports)
{
    AddVoice(3);
    TScoreElement* source = AddElement(GetBar(0, 0), 20, 1);
    TScoreElement* reference = AddElement(GetBar(0, 2), 20, 1);
    SetElementSourceId(reference, source->Id);
    SetReferenceFlag(reference, true);
    ASSERT_EQ(GetReferenceSource(reference), source); // resolved and kept
    TScoreElement* partner = AddElement(GetBar(0, 1), 21, 1);
    TScoreElement* symbol = AddElement(GetBar(0, 1), KindStaccato, 1);
    SetSymbolAttached(symbol, true);
    symbol->PartnerId = partner->Id;
    // The kind-22 element in bar 1 takes the source's id, and the kind-23 element in bar 2 takes
    // the partner's id. The lookup then reports those later bars.
    SetElementId(AddElement(GetBar(0, 1), 22, 65), source->Id);
    SetElementId(AddElement(GetBar(0, 2), 23, 65), partner->Id);
    Cursor.CurrentLayout = 0;

    TWork copy;
    ASSERT_TRUE(Load(WrittenWork(CurrentWork()), copy));
    TActiveWorkScope scope(copy);
    TScoreElement* readReference = GetElement(0, 2, 0);
    ASSERT_TRUE(IsReference(readReference));
    // The reference read back resolves to the kind-22 element in bar 1, not to the source in bar
    // 0.
    EXPECT_EQ(GetElementKind(GetReferenceSource(readReference)), 22);
    TScoreElement* readSymbol = GetElement(0, 1, 1);
    ASSERT_TRUE(IsSymbolAttached(readSymbol));
    // Bar 2 holds the reference at index 0 and the kind-23 element at index 1, which becomes the
    // symbol's partner.
    EXPECT_EQ(readSymbol->PartnerId, GetElement(0, 2, 1)->Id);
}

TEST_F(WorkFile, OlderMarksOfMissingDirectiveElementsAreSkipped)
{
    AddVoice(1);
    TBar* bar = GetBar(0, 0);
    TScoreElement* n = AddElement(bar, 20, 1);
    bar->Directives.push_back({nullptr, 999, 3, {1, 0, 0, 0, 0}}); // element gone: 0xFFFF
    bar->Directives.push_back({n, n->Id, 0, {}});                  // all-zero block on element 0
    TWork copy;
    ASSERT_TRUE(Load(WrittenWork(CurrentWork()), copy));
    // Both blocks are dropped on reading, so the bar comes back with no directives.
    EXPECT_TRUE(copy.VoiceList[0]->Bars[0]->Directives.empty());
}

TEST_F(WorkFile, EveryTruncationAndManyMutationsFailCleanly)
{
    BuildRichWork();
    const std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
    // The memory slots are written alone to learn their size. The file ends with them, so
    // slotsStart is the file size minus that size.
    TMemoryStream slots;
    for (const TSpeicherstruk& slot : CurrentWork().MemorySlots)
        WriteMemorySlot(slots, slot);
    // A cut inside the memory slots keeps the slots read so far and the work.
    const size_t slotsStart = bytes.size() - slots.Size();
    // Every cut is tried up to 2000, then every seventh. A load must succeed exactly when the cut
    // leaves everything before the slots whole.
    for (size_t cut = 0; cut < bytes.size(); cut += (cut < 2000 ? 1 : 7)) {
        TWork copy;
        EXPECT_EQ(Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), copy),
                  cut >= slotsStart)
            << cut;
    }
    // A fixed seed makes every run mutate the same bytes.
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> mutated = bytes;
        // Between one and four bytes are changed, cycling with the round number.
        for (int k = 0; k < 1 + round % 4; ++k)
            mutated[position(random)] = static_cast<uint8_t>(value(random));
        TWork copy;
        if (Load(mutated, copy)) {
            ++loaded;
            TMemoryStream again;
            WriteWork(copy, again, false); // whatever loaded can be written
        }
    }
    // At least one mutated file must still load, or the rewrite path above is never exercised.
    EXPECT_GT(loaded, 0);
}

TEST_F(WorkFile, PictureBytesRoundTripAndStillDecode)
{
    // The test needs the external cjpeg and djpeg tools and is skipped without them.
    if (std::system("command -v cjpeg >/dev/null 2>&1 && command -v djpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cjpeg/djpeg (libjpeg-turbo-progs) not installed; skipped";
    const auto dir = std::filesystem::temp_directory_path() / ("mvd-jpeg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream ppm(dir / "in.ppm", std::ios::binary);
        // A binary PPM of 16 by 8 pixels with a maximum value of 255, followed by 128 pixels of
        // three bytes each.
        ppm << "P6\n16 8\n255\n";
        for (int i = 0; i < 16 * 8; ++i)
            ppm << static_cast<char>(i * 2) << static_cast<char>(255 - i) << static_cast<char>(i % 7 * 30);
    }
    ASSERT_EQ(std::system(("cjpeg -quality 90 -outfile " + (dir / "in.jpg").string() + " " + (dir / "in.ppm").string())
                              .c_str()),
              0);
    const std::vector<uint8_t> jpeg = test::ReadFileBytes(dir / "in.jpg");
    // A real encoder output larger than 100 bytes, so more than a trivial payload is carried.
    ASSERT_GT(jpeg.size(), 100u);

    auto layout = std::make_unique<TLayout>();
    TPictureItem picture;
    picture.Height = 50;
    picture.Jpeg = jpeg;
    layout->Items.Add(Item(ItemPicture, picture));
    CurrentWork().LayoutList.Add(std::move(layout));
    TWork copy;
    ASSERT_TRUE(Load(WrittenWork(CurrentWork()), copy));
    const TPictureItem* back = copy.LayoutList[0]->Items[0]->As<TPictureItem>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Jpeg, jpeg);

    std::ofstream(dir / "out.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(back->Jpeg.data()), static_cast<std::streamsize>(back->Jpeg.size()));
    EXPECT_EQ(std::system(("djpeg -outfile " + (dir / "out.ppm").string() + " " + (dir / "out.jpg").string()).c_str()),
              0);
    const std::vector<uint8_t> decoded = test::ReadFileBytes(dir / "out.ppm");
    // The decoded header matches the input's: the same size, and a maximum value starting with
    // "2".
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + 9), "P6\n16 8\n2");
    std::filesystem::remove_all(dir);
}

TEST_F(WorkFile, HeaderFieldsStandAtTheirPlaces)
{
    CurrentWork().Header.Title = "Titel";
    CurrentWork().Header.FilePath = "/home/a/werk.mvd";
    CurrentWork().Header.ViewSettings.Zoom = 150;
    Cursor.CurrentLayout = 0;
    const std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
    constexpr size_t h = WorkFileMagicSize;
    // A length byte of 5 comes first, then the title's five bytes.
    EXPECT_EQ(bytes[h + 0], 5);
    EXPECT_EQ(std::string(bytes.begin() + h + 1, bytes.begin() + h + 6), "Titel");
    // Zoom is stored as two bytes, low byte first, at offset 954 of the header.
    EXPECT_EQ(bytes[h + 954] | (bytes[h + 955] << 8), 150);
    // Path length 16 at offset 994, then the path itself from 995 to 1010.
    EXPECT_EQ(bytes[h + 994], 16);
    EXPECT_EQ(std::string(bytes.begin() + h + 995, bytes.begin() + h + 1011), "/home/a/werk.mvd");
    // With this 16-byte path, the version byte sits at 1017.
    EXPECT_EQ(bytes[h + 1001 + 16], CurrentWorkFileVersion);
}

TEST_F(WorkFile, NewerAndUnknownFormatsAreRefused)
{
    BuildRichWork();
    std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
    // The fourth byte carries the version, as the probe below shows. 20 lies above the 0x13 a
    // write puts there, so the file is refused.
    bytes[3] = 20;
    TWork copy;
    EXPECT_FALSE(Load(bytes, copy));
    // Three bytes without the magic are refused.
    EXPECT_FALSE(Load({'X', 'Y', 'Z'}, copy));
    TMemoryStream s(std::vector<uint8_t>{'M', 'V', 'D', 17, 0, 0});
    EXPECT_EQ(ProbeFileVersion(s), 17);
    // The probe reads the version from the fourth byte and leaves the stream six bytes in.
    EXPECT_EQ(s.Position, 6u);
}

} // namespace
} // namespace mvd
