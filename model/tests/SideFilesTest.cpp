// Parameter files, layout templates, the layout-sheet template file and
// single-voice files: round trips, damaged files and the exact forms.
#include "ModelTestSupport.h"
#include "TestFiles.h"

#include "FontRec.h"
#include "LayoutItems.h"
#include "MemoryStream.h"
#include "RecordCodecs.h"
#include "SideFiles.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mvd {
namespace {

namespace fs = std::filesystem;
using test::AddElement;
using test::AddVoice;

// The day number the clock hook returns, so the date stamped into a saved set is known. It is read
// back from offsets 1637 to 1640, lowest byte first.
constexpr int32_t FixedToday = 46000;
// How many bytes of Stored are filled and compared. The saved file is 2756 bytes (checked at 428),
// so it holds more than these bytes.
constexpr size_t StoredParameterBytes = 2730;
int32_t FixedClock()
{
    return FixedToday;
}

std::vector<uint8_t> Bytes(const fs::path& path)
{
    return test::ReadFileBytes(path);
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    test::WriteFileBytes(path, bytes);
}

// Builds one layout item of the given kind with the payload moved into it. The list it is added to
// takes it over, and each test frees its lists with ClearLayoutItems.
template <typename T> std::unique_ptr<TLayoutItem> Item(uint8_t kind, T payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

class SideFilesTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the created folder's
        // path afterwards.
        char pattern[] = "/tmp/mvd-sidefiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // The fixed clock makes the date written into parameter files the same on every run.
        SetDayNumberClock(FixedClock);
        // Messages meant for the user are collected here, so tests can compare the exact texts.
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
    }
    void TearDown() override
    {
        SetDayNumberClock(nullptr);
        // RecordingFormatSet is global state that loading rebuilds. It is cleared along with the
        // clock hook so no test sees what an earlier one left behind.
        RecordingFormatSet = {};
        std::error_code ec;
        // The error_code overload keeps removal from throwing during teardown.
        fs::remove_all(m_folder, ec);
        test::ModelTest::TearDown();
    }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    fs::path m_folder;
    std::vector<std::string> messages;
};

// ---- parameter files --------------------------------------------------------

void FillParameterSet(TParameterSet& set)
{
    // The bytes from 2730 on stand for the concept sheet's copy, kept apart.
    for (size_t i = 0; i < StoredParameterBytes; ++i)
        set.Stored[i] = static_cast<uint8_t>(i * 7 + 1);
    set.Stored[1374] = 0; // places the stored form fills with repeats; never read back
    set.Stored[1472] = 0;
    // Offset 2729 gets 3, the value the refusal test also writes at offset 2729 of random bytes to
    // give them a set's format.
    set.Stored[2729] = 3;
    set.Stored[1433] = 3; // a field of few meanings holds one of them
    // The zero-ended list at offset 2185 becomes RecordingFormatSet on load. The codes 1, 5 and 9
    // come first, code 4 is appended where the 0 stood, and a 0 follows.
    const uint8_t codes[] = { 1, 5, 9, 0 };
    std::copy(std::begin(codes), std::end(codes), set.Stored.begin() + 2185);
}

TEST_F(SideFilesTest, ParameterFileRoundTrip)
{
    TParameterSet& set = ParameterSet();
    FillParameterSet(set);
    const TParameterSet saved = set;
    const std::string path = Path("eigen.ovp");
    ASSERT_TRUE(SaveParameterFile(path));
    EXPECT_EQ(Bytes(path).size(), 2756u);

    // The set is reset before loading, so every byte compared afterwards must have come from the
    // file.
    set = TParameterSet();
    ASSERT_TRUE(LoadParameterFile(path));
    for (size_t i = 0; i < StoredParameterBytes; ++i) {
        // These four bytes hold the date, which is written from the clock on save; they are
        // checked as a whole at 438.
        if (i >= 1637 && i < 1641)
            continue;
        // Offsets 2727 and 2728 read back as zero whatever was saved there.
        const uint8_t expected = (i == 2727 || i == 2728) ? 0 : saved.Stored[i];
        EXPECT_EQ(set.Stored[i], expected) << "offset " << i;
    }
    EXPECT_EQ(set.Stored[1637] | set.Stored[1638] << 8 | set.Stored[1639] << 16 | set.Stored[1640] << 24,
        FixedToday);
    EXPECT_EQ(RecordingFormatSet[0], 1);
    EXPECT_EQ(RecordingFormatSet[2], 9);
    EXPECT_EQ(RecordingFormatSet[3], 4); // the recording code appended
    EXPECT_EQ(RecordingFormatSet[4], 0);
}

TEST_F(SideFilesTest, UnreadableParameterFileLeavesTheSet)
{
    FillParameterSet(ParameterSet());
    const std::string path = Path("eigen.ovp");
    ASSERT_TRUE(SaveParameterFile(path));
    std::vector<uint8_t> bytes = Bytes(path);
    // Cutting the file to 2000 bytes makes it too short to read.
    bytes.resize(2000);
    WriteBytes(path, bytes);

    ParameterSet().Stored[10] = 0xEE;
    ParameterSet().Stored[2728] = 5;
    TParameterSet before = ParameterSet();
    // The set changed after saving is what a failed load must leave, except offset 2728, which
    // comes out zeroed even then.
    before.Stored[2728] = 0;
    for (const std::string& file : { path, Path("fehlt.ovp") }) {
        RecordingFormatSet = {};
        EXPECT_FALSE(LoadParameterFile(file)) << file;
        EXPECT_EQ(ParameterSet().Stored, before.Stored) << file;
        // RecordingFormatSet is rebuilt from the set that is still current, even when the file
        // could not be read.
        EXPECT_EQ(RecordingFormatSet[3], 4) << file; // rebuilt all the same
    }
}

// Bytes that are no parameter set are refused whole: the set stays as it
// was and nothing after a set is taken for a part of it.
TEST_F(SideFilesTest, FilesThatAreNoParameterSetAreRefused)
{
    FillParameterSet(ParameterSet());
    const std::string good = Path("eigen.ovp");
    ASSERT_TRUE(SaveParameterFile(good));
    const std::vector<uint8_t> set = Bytes(good);
    std::vector<uint8_t> noise(4096);
    uint32_t seed = 7;
    for (uint8_t& b : noise) {
        // A fixed-seed linear congruential generator makes the noise the same bytes on every run.
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    TWork work;
    TMemoryStream workImage;
    WriteWork(work, workImage, false);
    std::vector<uint8_t> workOfSetSize = workImage.Data;
    // resize cuts the work image short or pads it with zero bytes, so its length alone matches a
    // valid set.
    workOfSetSize.resize(set.size());
    std::vector<uint8_t> longer = set;
    longer.push_back(0);
    // Random bytes of a set's size and format.
    std::vector<uint8_t> randomSet(noise.begin(), noise.begin() + long(set.size()));
    // Random bytes of the right length with a valid-looking byte at 2729 must still be refused.
    randomSet[2729] = 3;
    std::vector<uint8_t> unknownFormat = set;
    unknownFormat[2729] = 9;
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        { "zufall.ovp", noise },
        { "zufall-kurz.ovp", randomSet },
        { "werk.ovp", workImage.Data },
        { "werk-gleich-lang.ovp", workOfSetSize },
        { "laenger.ovp", longer },
        { "format.ovp", unknownFormat },
    };
    ParameterSet().Stored[10] = 0xEE;
    const TParameterSet before = ParameterSet();
    for (const auto& c : cases) {
        WriteBytes(Path(c.Name), c.Bytes);
        // Each case reads into a copy of before, so a refusal that wrote anything at all would
        // show in the comparison at 510.
        TParameterSet read = before;
        EXPECT_FALSE(ReadParameterFile(Path(c.Name), read)) << c.Name;
        EXPECT_EQ(read.Stored, before.Stored) << c.Name;
        // Every kind of wrong content gives the same refusal text, with the path between quote
        // bytes.
        EXPECT_EQ(ParameterFileRefusalText(Path(c.Name)),
            "Die Datei \x84" + Path(c.Name) + "\x93 ist keine Parameterdatei.") << c.Name;
    }
    TParameterSet read = before;
    // The good file is still accepted after all the refusals, so the refusals come from the
    // contents and not from the reader's state.
    EXPECT_TRUE(ReadParameterFile(good, read));
    // A folder and a missing path each get their own refusal text, different from the one for
    // wrong contents.
    fs::create_directories(Path("ordner.ovp"));
    EXPECT_FALSE(ReadParameterFile(Path("ordner.ovp"), read));
    EXPECT_EQ(ParameterFileRefusalText(Path("ordner.ovp")), "\x84" + Path("ordner.ovp") + "\x93 ist ein Ordner, keine Datei.");
    EXPECT_EQ(ParameterFileRefusalText(Path("fehlt.ovp")), "Die Datei \x84" + Path("fehlt.ovp") + "\x93 gibt es nicht.");
}

TEST_F(SideFilesTest, ParameterSetOfAWork)
{
    TWork work;
    FillParameterSet(work.ParameterSet);
    // The font table, two voices and a layout give the reader a full work image to get through,
    // not just a set.
    work.Header.FontTable.push_back({ 1, 0, { "Arial", 0, -10, 0, 0, 0, 0 }, 0 });
    for (int v = 0; v < 2; ++v) {
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        voice->Bars.Add(CreateBar());
    }
    auto layout = std::make_unique<TLayout>();
    layout->Items.Add(Item(ItemPageBreak, TPageBreakItem { 1, 2, 0 }));
    layout->Items.Add(Item(ItemVerticalSpace, TVerticalSpace { -120, 33, { 1 } }));
    work.LayoutList.Add(std::move(layout));
    TMemoryStream stream;
    WriteWork(work, stream, false);

    TParameterSet target;
    ASSERT_TRUE(ReadParameterSetOfWork(stream, target));
    EXPECT_EQ(target.Stored, work.ParameterSet.Stored);
    // The reader fills only the target, so the open work's global set stays different from it.
    EXPECT_NE(ParameterSet().Stored, target.Stored); // the open work is untouched

    // A cut after 4 bytes and one halfway through must both fail and leave the target equal to a
    // fresh set, which means nothing is written into it before the read is complete.
    for (size_t cut : { size_t(4), stream.Size() / 2 }) {
        TMemoryStream damaged(std::vector<uint8_t>(stream.Data.begin(), stream.Data.begin() + cut));
        TParameterSet untouched;
        EXPECT_FALSE(ReadParameterSetOfWork(damaged, untouched)) << cut;
        EXPECT_EQ(untouched.Stored, TParameterSet().Stored) << cut;
    }
}

// ---- layout templates -------------------------------------------------------

TEST_F(SideFilesTest, LayoutTemplateFromTenItemsHoldsEleven)
{
    TLayoutItemList items;
    for (int i = 0; i < 5; ++i) {
        // Ten items alternate page break and vertical space; the spaces are 0, 10, 20, 30 and 40.
        items.Add(Item(ItemPageBreak, TPageBreakItem { 1, static_cast<uint8_t>(i), 0 }));
        items.Add(Item(ItemVerticalSpace, TVerticalSpace { i * 10, 0, {} }));
    }
    // The cursor line is set here to show that saving a template leaves it alone (checked at 563).
    Cursor.aktzeile = 4;
    // The first free number in the folder is used, here 000.
    const std::string path = SaveLayoutTemplate(items, "Chor", "vierstimmig", m_folder.string());
    EXPECT_EQ(path, Path("schablone000.ovl"));
    EXPECT_EQ(Cursor.aktzeile, 4);
    EXPECT_EQ(items.Count(), 10); // the layout's own list is not touched

    TLayoutItemList read;
    ASSERT_TRUE(LoadLayoutTemplate(path, read));
    // Reading back gives a header item in front of the ten items. Its Value is 10, the number of
    // items after it, and it carries the name and the description.
    ASSERT_EQ(read.Count(), 11);
    const TTemplateHeader* header = read[0]->As<TTemplateHeader>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Value, 10);
    EXPECT_EQ(header->Name, "Chor");
    EXPECT_EQ(header->Description, "vierstimmig");
    EXPECT_EQ(read[10]->As<TVerticalSpace>()->Space, 40);
    ClearLayoutItems(&read);

    // 000 is taken, so the next save gets 001.
    EXPECT_EQ(SaveLayoutTemplate(items, "Zwei", "", m_folder.string()), Path("schablone001.ovl"));
    EXPECT_TRUE(DeleteLayoutTemplate(path));
    EXPECT_FALSE(fs::exists(path));
    // Deleting renames the template to ".~ovl" instead of removing it.
    EXPECT_TRUE(fs::exists(Path("schablone000.~ovl")));
    // A ".~ovl" copy does not block a number, so 000 can be used again.
    EXPECT_EQ(SaveLayoutTemplate(items, "Drei", "", m_folder.string()), Path("schablone000.ovl"));
    ClearLayoutItems(&items);
}

TEST_F(SideFilesTest, TemplateWithoutHeaderReadsOneItem)
{
    TLayoutItemList items;
    items.Add(Item(ItemPageBreak, TPageBreakItem {}));
    items.Add(Item(ItemPageBreak, TPageBreakItem {}));
    TMemoryStream stream;
    // WriteLayoutItems writes the items without a template header in front.
    WriteLayoutItems(stream, items);
    ASSERT_TRUE(SaveStreamToFile(stream, Path("alt.ovl")));

    TTemplateHeader header;
    // A failed header read leaves Value at 0.
    EXPECT_FALSE(ReadLayoutTemplateHeader(stream, header));
    EXPECT_EQ(header.Value, 0);
    TLayoutItemList read;
    ASSERT_TRUE(LoadLayoutTemplate(Path("alt.ovl"), read));
    // Without a header there is no count, and only one of the two items is read.
    EXPECT_EQ(read.Count(), 1);
    ClearLayoutItems(&read);
    ClearLayoutItems(&items);
}

// Numbers count from 000, a freed number is taken again, a number past 999
// keeps all its digits.
TEST_F(SideFilesTest, TemplateNumbersCountFromZeroWithoutEnd)
{
    TLayoutItemList items;
    items.Add(Item(ItemPageBreak, TPageBreakItem {}));
    const auto save = [&] { return SaveLayoutTemplate(items, "S", "", m_folder.string()); };
    EXPECT_EQ(save(), Path("schablone000.ovl"));
    EXPECT_EQ(save(), Path("schablone001.ovl"));
    EXPECT_EQ(save(), Path("schablone002.ovl"));
    ASSERT_TRUE(DeleteLayoutTemplate(Path("schablone000.ovl")));
    EXPECT_EQ(save(), Path("schablone000.ovl"));
    ASSERT_TRUE(DeleteLayoutTemplate(Path("schablone001.ovl")));
    EXPECT_EQ(save(), Path("schablone001.ovl"));
    // Any file under the names 003 to 999 takes those numbers, so every three-digit name is used
    // up.
    for (int n = 3; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "schablone%03d.ovl", n);
        WriteBytes(Path(name), { 6, 0 });
    }
    // The next number, 1000, is written with all four of its digits.
    EXPECT_EQ(save(), Path("schablone1000.ovl"));
    ClearLayoutItems(&items);
}

// Two deletions of the same name leave one ".~ovl", the newer template's.
TEST_F(SideFilesTest, DeletingTwiceKeepsTheNewerCopy)
{
    TLayoutItemList items;
    items.Add(Item(ItemPageBreak, TPageBreakItem {}));
    const std::string first = SaveLayoutTemplate(items, "Alt", "", m_folder.string());
    ASSERT_TRUE(DeleteLayoutTemplate(first));
    const std::string second = SaveLayoutTemplate(items, "Neu", "", m_folder.string());
    ASSERT_EQ(first, second);
    // The second deletion writes over the ".~ovl" left by the first, so the header read from it
    // names the newer template, "Neu".
    ASSERT_TRUE(DeleteLayoutTemplate(second));
    EXPECT_FALSE(fs::exists(second));
    TMemoryStream stream;
    ASSERT_TRUE(LoadFileToStream(Path("schablone000.~ovl"), stream));
    TTemplateHeader header;
    ASSERT_TRUE(ReadLayoutTemplateHeader(stream, header));
    EXPECT_EQ(header.Name, "Neu");
    ClearLayoutItems(&items);
}

// A template edited with rows deleted or inserted is written with the count
// of what it holds, and reads back whole.
TEST_F(SideFilesTest, EditedTemplateReadsBackWhole)
{
    TLayoutItemList items;
    for (int i = 0; i < 4; ++i)
        items.Add(Item(ItemVerticalSpace, TVerticalSpace { i * 10, 0, {} }));
    const std::string path = SaveLayoutTemplate(items, "T", "", m_folder.string());
    ClearLayoutItems(&items);
    // Worked through: the first load gives 5 items (4 plus the header), deleting 2 leaves 3, and
    // the header's Value becomes 2. The second load gives 3, adding 3 makes 6, and the Value
    // becomes 5.
    for (const int change : { -2, +3 }) {
        TLayoutItemList edited;
        ASSERT_TRUE(LoadLayoutTemplate(path, edited));
        const int expected = edited.Count() + change;
        // Only one of the two loops runs for a given change: a negative change deletes from the
        // end, a positive one appends page breaks.
        for (int i = 0; i < -change; ++i)
            edited.Delete(edited.Count() - 1);
        for (int i = 0; i < change; ++i)
            edited.Add(Item(ItemPageBreak, TPageBreakItem { 1, 0, 0 }));
        ASSERT_TRUE(WriteLayoutTemplateFile(edited, path));
        ClearLayoutItems(&edited);
        TLayoutItemList read;
        ASSERT_TRUE(LoadLayoutTemplate(path, read)) << change;
        EXPECT_EQ(read.Count(), expected) << change;
        // The header's Value is written from the items behind it, one less than the list count.
        EXPECT_EQ(read[0]->As<TTemplateHeader>()->Value, expected - 1) << change;
        ClearLayoutItems(&read);
    }
    // No header in front: nothing is written, the file stays.
    const std::vector<uint8_t> before = Bytes(path);
    TLayoutItemList headless;
    headless.Add(Item(ItemPageBreak, TPageBreakItem {}));
    // A list that does not start with a header item is refused, and the file on disk keeps its
    // bytes (checked at 676).
    EXPECT_FALSE(WriteLayoutTemplateFile(headless, path));
    EXPECT_EQ(Bytes(path), before);
    ClearLayoutItems(&headless);
}

// Damaged templates are refused whole, never half read, and reading one
// leaves the shown layout's current item alone.
TEST_F(SideFilesTest, DamagedTemplatesAreRefusedWhole)
{
    TLayoutItemList items;
    for (int i = 0; i < 6; ++i)
        items.Add(Item(ItemVerticalSpace, TVerticalSpace { i, 0, {} }));
    const std::string path = SaveLayoutTemplate(items, "Ganz", "", m_folder.string());
    ClearLayoutItems(&items);
    const std::vector<uint8_t> whole = Bytes(path);
    std::vector<uint8_t> huge = whole;
    // The header's count (after the kind word) claims far more items.
    huge[2] = 0xFF;
    huge[3] = 0x7F;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        { "truncated", std::vector<uint8_t>(whole.begin(), whole.end() - 7) },
        { "count beyond the file", huge },
        { "empty", {} },
    };
    for (const auto& [name, bytes] : cases) {
        WriteBytes(Path("kaputt.ovl"), bytes);
        // The cursor line is set before each case to show that a refused read never moves it.
        Cursor.aktzeile = 3;
        TLayoutItemList read;
        EXPECT_FALSE(LoadLayoutTemplate(Path("kaputt.ovl"), read)) << name;
        // Nothing that was read before the failure stays in the list.
        EXPECT_EQ(read.Count(), 0) << name;
        EXPECT_EQ(Cursor.aktzeile, 3) << name;
    }
}

// The folder's "*.ovl" files by name; a foreign one is listed as no
// template.
TEST_F(SideFilesTest, TemplateFolderListing)
{
    TLayoutItemList items;
    items.Add(Item(ItemPageBreak, TPageBreakItem {}));
    SaveLayoutTemplate(items, "Chor", "vier Stimmen", m_folder.string());
    ClearLayoutItems(&items);
    // A file with the template extension but other contents.
    WriteBytes(Path("fremd.ovl"), { 'M', 'Z', 1, 2, 3 });
    // A file with a different extension is left out of the listing.
    WriteBytes(Path("anders.txt"), { 6, 0 });
    const std::vector<TTemplateFileEntry> entries = ListLayoutTemplateFiles(m_folder.string());
    // Only the two ".ovl" files are listed, sorted by name: "fremd" comes before "schablone000".
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FileName, "fremd.ovl");
    EXPECT_FALSE(entries[0].IsTemplate);
    EXPECT_EQ(entries[1].FileName, "schablone000.ovl");
    EXPECT_TRUE(entries[1].IsTemplate);
    EXPECT_EQ(entries[1].Name, "Chor");
    EXPECT_EQ(entries[1].Description, "vier Stimmen");
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(ListLayoutTemplateFiles((m_folder / "fehlt").string()).empty());
}

// ---- layout-sheet templates ---------------------------------------------------

TEST_F(SideFilesTest, AppendingToLayoutSheetTemplates)
{
    const std::string path = Path("vorlagen.lob");
    for (const char* name : { "Solo", "Duett", "Trio", "Quartett" }) {
        auto sheet = CreateSystemDef();
        sheet->Name = name;
        // Each sheet gets strlen(name) % 3 staves: Solo 1, Duett 2, Trio 1, Quartett 2. That is
        // why sheets[1], the Duett, has 2 (checked at 749).
        for (int s = 0; s < static_cast<int>(std::strlen(name)) % 3; ++s) {
            auto staff = std::make_unique<TStaffEntry>();
            InitStaffEntryDefaults(*staff, s);
            sheet->Staves.Add(std::move(staff));
        }
        ASSERT_TRUE(AppendLayoutSheetTemplate(path, *sheet)) << name;
    }
    TOwnedList<TSystemDef> sheets;
    ASSERT_TRUE(ReadLayoutSheetTemplates(path, sheets));
    ASSERT_EQ(sheets.Count(), 4);
    EXPECT_EQ(sheets[3]->Name, "Quartett");
    EXPECT_EQ(sheets[1]->Staves.Count(), 2);

    // Cut inside the last record: the whole sheets before it stay.
    std::vector<uint8_t> bytes = Bytes(path);
    bytes.pop_back();
    WriteBytes(path, bytes);
    TOwnedList<TSystemDef> partial;
    // A cut inside the last record makes the read report failure, but the three complete sheets in
    // front of it stay in the list.
    EXPECT_FALSE(ReadLayoutSheetTemplates(path, partial));
    EXPECT_EQ(partial.Count(), 3);

    auto sheet = CreateSystemDef();
    // The path runs through an existing file as if it were a folder, so nothing can be created
    // there.
    const std::string impossible = Path("vorlagen.lob/neu.lob");
    EXPECT_FALSE(AppendLayoutSheetTemplate(impossible, *sheet));
    // The message is compared byte for byte, including its non-ASCII bytes.
    EXPECT_EQ(messages,
        std::vector<std::string> { "Vorlagendatei konnte unter " + impossible
            + " nicht angelegt werden! Bitte Datentr\xE4ger und Schreibrechte "
              "pr\xFC"
              "fen!" });
}

TEST_F(SideFilesTest, RewritingLayoutSheetTemplatesKeepsADamagedTail)
{
    const std::string path = Path("vorlagen.lob");
    for (const char* name : { "Eins", "Zwei" }) {
        auto sheet = CreateSystemDef();
        sheet->Name = name;
        ASSERT_TRUE(AppendLayoutSheetTemplate(path, *sheet));
    }
    std::vector<uint8_t> bytes = Bytes(path);
    const std::vector<uint8_t> whole(bytes.begin(), bytes.end());
    // The first 40 bytes of the file, appended after the two sheets, look like the start of a
    // third record that was never finished.
    const std::vector<uint8_t> tail(bytes.begin(), bytes.begin() + 40); // the start of a third record
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    WriteBytes(path, bytes);

    TOwnedList<TSystemDef> sheets;
    std::vector<uint8_t> unread;
    // This overload still reports success and hands back the bytes after the last whole record,
    // here exactly the tail.
    ASSERT_TRUE(ReadLayoutSheetTemplates(path, sheets, unread));
    ASSERT_EQ(sheets.Count(), 2);
    EXPECT_EQ(unread, tail);
    ASSERT_TRUE(WriteLayoutSheetTemplates(path, { sheets[0], sheets[1] }, unread));
    // Writing the two sheets back with the unread bytes gives the same file byte for byte.
    EXPECT_EQ(Bytes(path), bytes);

    // Only the first sheet, the tail still behind it.
    ASSERT_TRUE(WriteLayoutSheetTemplates(path, { sheets[0] }, unread));
    // "Eins" and "Zwei" have names of equal length and no staves, so each record takes exactly
    // half of the undamaged file.
    std::vector<uint8_t> expected(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Bytes(path), expected);

    const std::string impossible = Path("vorlagen.lob/neu.lob");
    // When the file cannot be written, one message starting with the fixed text and the path is
    // shown, and the earlier file keeps its bytes (checked at 801).
    EXPECT_FALSE(WriteLayoutSheetTemplates(impossible, { sheets[0] }, {}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Vorlagendatei konnte unter " + impossible, 0), 0u);
    EXPECT_EQ(Bytes(path), expected);
}

// ---- single-voice files -----------------------------------------------------

TEST_F(SideFilesTest, EmptyVoiceFileForm)
{
    TVoice* voice = AddVoice(0);
    voice->Verses = { "eins", "zwei" };
    CurrentWork().Header.FontTable.push_back({ 1, 0, { "Arial", 0, -10, 0, 0, 0, 0 }, 0 });
    TMemoryStream stream;
    WriteSingleVoiceFile(stream, CurrentWork(), 0);
    // With the two verses and one font, the empty voice file comes to 617 bytes.
    ASSERT_EQ(stream.Size(), 20u + 2 + 6 + 518 + 2 + (2 + 6 + 6) + 55);
    EXPECT_EQ(std::string(stream.Data.begin() + 1, stream.Data.begin() + 10), "OV3Stimme");
    EXPECT_EQ(stream.Data[0], 0);
    // Byte 20 holds the number of font-table entries, 1 here.
    EXPECT_EQ(stream.Data[20], 1); // font count
}

TEST_F(SideFilesTest, VoiceFileRoundTrip)
{
    TVoice* melody = AddVoice(2);
    TVoice* other = AddVoice(1);
    melody->Header.Name = "Melodie";
    melody->Header.TemplateVoice = 1;
    melody->Verses = { "Strophe" };
    melody->Bars[0]->TextLines = { "la", "le" };
    TScoreElement* first = AddElement(melody->Bars[0], 20, 1);
    TScoreElement* second = AddElement(melody->Bars[0], 22, 33);
    // The directive points at the second element, both by pointer and by Id.
    melody->Bars[0]->Directives.push_back({ second, second->Id, 3, { 1, 2, 3, 4, 5 } });
    TScoreElement* sameVoice = AddElement(melody->Bars[1], 24, 1);
    // sameVoice refers to an element inside the voice being exported.
    SetElementSourceId(sameVoice, second->Id);
    SetReferenceFlag(sameVoice, true);
    TScoreElement* foreign = AddElement(other->Bars[0], 30, 1, 3);
    TScoreElement* otherVoice = AddElement(melody->Bars[1], 10, 65);
    // otherVoice refers to an element in a voice that is not exported.
    SetElementSourceId(otherVoice, foreign->Id);
    SetReferenceFlag(otherVoice, true);
    TScoreElement* layoutOnly = AddElement(melody->Bars[1], KindFirstSymbol, 70);
    // A layout-specific element has to keep its layout index through the file.
    SetLayoutSpecific(layoutOnly, true);
    layoutOnly->LayoutIndex = 2;

    const std::string path = Path("melodie.mvs");
    ASSERT_TRUE(ExportVoice(path, CurrentWork(), 0));
    TMemoryStream stream;
    ASSERT_TRUE(LoadFileToStream(path, stream));

    auto voice = CreateVoice();
    std::vector<TFontTableEntry> fonts;
    // The voice is read in as voice 2 of the current work, and the check at 849 expects the whole
    // stream to be used.
    ASSERT_EQ(ReadSingleVoiceFile(stream, CurrentWork(), *voice, 2, fonts), TVoiceFileResult::Read);
    EXPECT_EQ(stream.Remaining(), 0u);
    EXPECT_EQ(voice->Header.Name, "Melodie");
    // The template voice 1 is not kept and comes back as -1.
    EXPECT_EQ(voice->Header.TemplateVoice, -1);
    EXPECT_EQ(voice->Verses, std::vector<std::string> { "Strophe" });
    ASSERT_EQ(voice->Bars.Count(), 2);
    const TBar* bar0 = voice->Bars[0];
    EXPECT_EQ(bar0->TextLines, (std::vector<std::string> { "la", "le" }));
    EXPECT_EQ(bar0->VoiceIndex, 2);
    ASSERT_EQ(bar0->Elements.Count(), 2);
    EXPECT_EQ(bar0->Elements[0]->Packed, first->Packed);
    // Read elements keep their packed data but get new Ids. The directive is pointed at the new Id
    // of the second element.
    EXPECT_NE(bar0->Elements[0]->Id, first->Id);
    ASSERT_EQ(bar0->Directives.size(), 1u);
    EXPECT_EQ(bar0->Directives[0].ElementId, bar0->Elements[1]->Id);

    const TBar* bar1 = voice->Bars[1];
    ASSERT_EQ(bar1->Elements.Count(), 3);
    TScoreElement* linked = bar1->Elements[0];
    // A reference inside the exported voice stays a reference (bit 0x20 of Packed[19]) and now
    // points at the new Id.
    EXPECT_TRUE(linked->Packed[19] & 0x20);
    EXPECT_EQ(linked->SourceId, bar0->Elements[1]->Id);
    TScoreElement* copied = bar1->Elements[1];
    // A reference into another voice becomes a plain element: it takes the source's kind and note
    // value but keeps its own position.
    EXPECT_FALSE(copied->Packed[19] & 0x20);
    EXPECT_EQ(GetElementKind(copied), 30); // the source's pitch
    EXPECT_EQ(GetNoteValue(copied), 3); // and value
    EXPECT_DOUBLE_EQ(GetElementPosition(copied), 65); // at its own place
    // Exporting does not change the work it exports from.
    EXPECT_TRUE(otherVoice->Packed[19] & 0x20); // the exported work keeps its reference
    EXPECT_EQ(bar1->Elements[2]->LayoutIndex, 2);
}

// A b-flat part that shows a concert e flat as f exports the f it shows.
TEST_F(SideFilesTest, ExportedTransposedReferenceKeepsItsShownPitch)
{
    TVoice* part = AddVoice(1);
    TVoice* concert = AddVoice(1);
    part->Bars[0]->Header.TranspositionKey = -2;
    part->Bars[0]->Header.TranspositionFlags = 8;
    TScoreElement* eFlat = AddElement(concert->Bars[0], KindRest + 16, 1); // e1 under the treble clef
    SetAccidental(eFlat, 4);
    TScoreElement* shown = AddElement(part->Bars[0], KindRest + 10, 1);
    SetElementSourceId(shown, eFlat->Id);
    SetReferenceFlag(shown, true);
    SetReferenceTransposed(shown, true);
    const int step = GetPitchStep(shown);
    const int accidental = GetAccidental(shown);
    ASSERT_EQ(step, 17); // f1
    // The step and accidental shown for the part, taken before export, are what the copy must
    // keep.
    ASSERT_EQ(accidental, 3); // a natural: the written e flat keeps a written sign

    TMemoryStream stream;
    WriteSingleVoiceFile(stream, CurrentWork(), 0);
    // Reading starts at Position, and the write left it at the end of the stream.
    stream.Position = 0;
    auto voice = CreateVoice();
    std::vector<TFontTableEntry> fonts;
    ASSERT_EQ(ReadSingleVoiceFile(stream, CurrentWork(), *voice, 2, fonts), TVoiceFileResult::Read);
    TScoreElement* copied = voice->Bars[0]->Elements[0];
    // The reference points into another voice, so it comes back as a plain element with the shown
    // step and accidental and not the concert pitch.
    EXPECT_FALSE(copied->Packed[19] & 0x20);
    EXPECT_EQ(GetPitchStep(copied), step);
    EXPECT_EQ(GetAccidental(copied), accidental);
}

TEST_F(SideFilesTest, DamagedVoiceFiles)
{
    TVoice* voice = AddVoice(3);
    AddElement(voice->Bars[2], 20, 1);
    TMemoryStream good;
    WriteSingleVoiceFile(good, CurrentWork(), 0);

    TMemoryStream wrongSync(good.Data);
    // Changing byte 3 spoils the sync block, and the read is refused before anything reaches the
    // target.
    wrongSync.Data[3] = 'X';
    auto target = CreateVoice();
    std::vector<TFontTableEntry> fonts;
    EXPECT_EQ(
        ReadSingleVoiceFile(wrongSync, CurrentWork(), *target, 1, fonts), TVoiceFileResult::WrongSyncBlock);
    EXPECT_TRUE(target->Bars.Empty());

    TMemoryStream truncated(std::vector<uint8_t>(good.Data.begin(), good.Data.end() - 10));
    EXPECT_EQ(ReadSingleVoiceFile(truncated, CurrentWork(), *target, 1, fonts), TVoiceFileResult::Damaged);
    // For a file cut short, the result is Damaged, but the three bars read before the cut stay in
    // the target.
    EXPECT_EQ(target->Bars.Count(), 3);

    // No export writes a negative bar count (it follows the short name).
    voice->Header.ShortName = "KURZ";
    good.Clear();
    WriteSingleVoiceFile(good, CurrentWork(), 0);
    // The short name is written with its length byte in front, which makes "\x04KURZ" something to
    // search for.
    const std::string marker = "\x04KURZ";
    const auto found = std::search(good.Data.begin(), good.Data.end(), marker.begin(), marker.end());
    ASSERT_NE(found, good.Data.end());
    TMemoryStream negative(good.Data);
    // By the test's own layout, offset 15 from the marker falls in the bar count after the short
    // name; 0x80 makes that count negative.
    negative.Data[static_cast<size_t>(found - good.Data.begin()) + 15] = 0x80;
    auto empty = CreateVoice();
    EXPECT_EQ(ReadSingleVoiceFile(negative, CurrentWork(), *empty, 1, fonts), TVoiceFileResult::Damaged);
    // A negative count is refused before any bar is read.
    EXPECT_TRUE(empty->Bars.Empty());
}

// A voice file stores the bar count as a work file does: a voice longer
// than it holds is not exported (it would read back empty). Each refusal
// says why: the voice and the limit, or what kept the file from being
// written.
TEST_F(SideFilesTest, AVoiceBeyondTheStoredBarCountIsNotExported)
{
    AddVoice(MaxStoredBars + 1)->Header.Name = "Bass";
    const std::string path = Path("lang.mvs");
    std::string problem;
    // A voice one bar over MaxStoredBars is refused before any file is made. The text names the
    // voice and both counts, 32768 against 32767.
    EXPECT_FALSE(ExportVoice(path, CurrentWork(), 0, &problem));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(problem, "Die Stimme \x84" "Bass\x93 hat 32768 Takte; eine Stimmendatei h\xE4lt h\xF6" "chstens 32767 Takte.");

    // Deleting one bar brings the voice down to the limit, so the refusal below can only come from
    // the missing folder.
    CurrentWork().VoiceList[0]->Bars.Delete(MaxStoredBars);
    const std::string missing = Path("fehlt/stimme.mvs");
    EXPECT_FALSE(ExportVoice(missing, CurrentWork(), 0, &problem));
    // When the folder is missing, the text names the folder and not the file.
    EXPECT_EQ(problem, "Den Ordner \x84" + Path("fehlt") + "\x93 gibt es nicht.");
}

} // namespace
} // namespace mvd
