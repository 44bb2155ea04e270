// "Importieren..." without its dialog: single-voice files into a work with
// other fonts and layouts, damaged files, the adoption and the removal of an
// empty work's first voice, and the loop around the MIDI import's hooks.
#include "VoiceImport.h"

#include "../../model/tests/ModelTestSupport.h"
#include "PageLayouts.h"

#include "CapellaImport.h"
#include "CapellaWriter.h"
#include "ChangeDetection.h"
#include "FontRec.h"
#include "FontTable.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "MemIniFile.h"
#include "MidiFileImport.h"
#include "MidiFileImportHooks.h"
#include "MusicXmlImport.h"
#include "ResourceFiles.h"
#include "SideFiles.h"
#include "SmfWriter.h"
#include "SystemDef.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

// Builds one font-table entry from an id, a name and a size, and stores the size negated: Font(1,
// "Times", 12) gives Id 1, Name "Times" and Size -12. The tests below tell fonts apart by id and
// name only.
TFontTableEntry Font(uint8_t id, const std::string& name, int size)
{
    TFontTableEntry entry;
    entry.Id = id;
    entry.Font.Name = name;
    entry.Font.Size = -size;
    return entry;
}

// Each test gets its own temporary folder. The yes/no questions the import asks are recorded and
// answered from `answer`, and the task dialogs it shows are recorded as "text|icon|footer" strings
// that the tests compare whole.
class VoiceImportTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        InstallEditingHooks();
        // The random seed and the test's name both go into the folder name, so different tests,
        // and runs with different seeds, never share or delete each other's files.
        m_dir = fs::temp_directory_path() / ("mvd-voiceimport-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        // The lambda captures `this`, so a test can change `answer` between imports and the next
        // question gets the new value. Every question text is kept so a test can check that
        // nothing was asked.
        MainWindowHooks().AskYesNo = [this](const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        // Joins the three parts with "|". A dialog with icon 1 and an empty footer becomes
        // "text|1|", which is the form the damaged-file test expects.
        dialog = [this](const std::string& text, int icon, const std::string& footer) {
            messages.push_back(text + "|" + std::to_string(icon) + "|" + footer);
        };
    }
    void TearDown() override
    {
        // The MIDI hooks are global and some tests install Choose and ImportTrack. Resetting them
        // here keeps those lambdas, and the locals they capture by reference, from reaching the
        // next test.
        MidiFileImportHooks() = TMidiFileImportHooks();
        std::error_code ec;
        // The error_code overload is used so that a folder that cannot be removed never throws out
        // of TearDown.
        fs::remove_all(m_dir, ec);
        ModelTest::TearDown();
    }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    // The temporary ofstream is destroyed at the end of its full expression, which closes and
    // flushes the file before the path is returned and read by an import.
    std::string WriteBytes(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        std::ofstream(PathOf(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return PathOf(name);
    }

    // A work of one voice with one bar holding a note: no empty work.
    static void WorkWithMusic()
    {
        // Voice 0 gets a note in bar 0 and a concept staff of its own. The note makes the work
        // non-empty, so an import into it keeps voice 0 and asks whether to add a staff for the
        // new voice (the Music cases below).
        AddVoice(1);
        AddElement(VoiceList()[0]->Bars[0], KindFirstNote, 1);
        auto staff = std::make_unique<TStaffEntry>();
        InitStaffEntryDefaults(*staff, 0);
        ConceptSystemDef().Staves.Add(std::move(staff));
    }
    // The work a first start makes: one empty bar.
    static void EmptyWork()
    {
        // Unlike WorkWithMusic, the bar stays empty and the staff comes from CreateNewVoiceStaff.
        // This is the start that an import may replace.
        AddVoice(1);
        ConceptSystemDef().Staves.Add(CreateNewVoiceStaff(0));
    }

    // Settles the header fields a work stream fills in (see the deletion
    // tests), so that digests compare only what the import changes.
    static void Settle()
    {
        // The order matters. A whole-work step is recorded and then undone, so the work is rebuilt
        // from its own stream once. Only after that are both lists cleared, so every later count
        // of undo steps starts from zero.
        RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        Undo();
        UndoList().Clear();
        RedoList().Clear();
    }

    // A small voice file exported from a scratch work.
    std::string SmallVoiceFile(const std::string& name = "klein.mvs")
    {
        // While the scope lives, `scratch` is the current work for CreateVoice, CreateBar and
        // AddElement. The export then names `scratch` itself and exports voice 0: two 4/4 bars, a
        // note in the first and a rest in the second, with one verse.
        TWork scratch;
        {
            TActiveWorkScope scope(scratch);
            TVoice* voice = scratch.VoiceList.Add(CreateVoice());
            voice->Header.Name = "Klein";
            voice->Verses = { "eins" };
            for (int b = 0; b < 2; ++b) {
                TBar* bar = voice->Bars.Add(CreateBar());
                ClearBar(bar);
                bar->Header.Numerator = 4;
                bar->Header.Denominator = 4;
                bar->Header.NominalLength = 129;
                AddElement(bar, b == 0 ? KindFirstNote : KindRest, 1);
            }
        }
        const std::string path = PathOf(name);
        // EXPECT rather than ASSERT is used because an ASSERT macro can only be used in a function
        // that returns void.
        EXPECT_TRUE(ExportVoice(path, scratch, 0));
        return path;
    }

    // This folder is created in SetUp and removed in TearDown. Every path that PathOf and
    // WriteBytes give lies inside it.
    fs::path m_dir;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    bool answer = true;
    // This is the dialog callback handed to every ImportVoiceFile call. It only records the
    // message and never blocks.
    TImportTaskDialog dialog;
};

// A voice exported with fonts, references, directives and a layout-only symbol must arrive intact.
// This is checked once in a work with two page layouts and once in a work with none.
TEST_F(VoiceImportTest, AVoiceFileArrivesWholeInAWorkWithOtherFontsAndLayouts)
{
    // The exporting work: a word in the third font, references within and
    // across voices, a symbol of layout 1, directives on elements 0 and 1.
    TWork& work = CurrentWork();
    // Font ids 1, 2 and 20. The word below points at id 20, "Comic", which the importing work does
    // not have.
    work.Header.FontTable = { Font(1, "Times", 12), Font(2, "Arial", 10), Font(20, "Comic", 14) };
    AddPageLayout(work, "A", 1);
    AddPageLayout(work, "B", 1);
    TVoice* melody = AddVoice(2, 3, 8);
    TVoice* other = AddVoice(1);
    melody->Header.Name = "Melodie";
    melody->Verses = { "Erste Strophe", "Zweite" };
    melody->Bars[0]->TextLines = { "Wort", "Text" };
    melody->Bars[0]->Header.TextLineCount = 2;
    TScoreElement* first = AddElement(melody->Bars[0], KindFirstNote, 1);
    TScoreElement* second = AddElement(melody->Bars[0], KindFirstNote + 2, 17);
    TScoreElement* word = AddElement(melody->Bars[0], KindWord, 17);
    // Byte 8 of the word holds a font id. After the import it is read back through
    // FindFontEntryById.
    SetElementByte(word, 7, 0);
    SetElementByte(word, 8, 20);
    SetSymbolAttached(word, true);
    // The directives are tied to `first` and `second` by element id. After the import they must
    // point at the ids of the new copies (see the checks on bar0->Directives).
    melody->Bars[0]->Directives.push_back({ first, first->Id, 2, { 9, 8, 7, 6, 5 } });
    melody->Bars[0]->Directives.push_back({ second, second->Id, 3, { 1, 2, 3, 4, 5 } });
    TScoreElement* inside = AddElement(melody->Bars[1], KindFirstNote, 1);
    // `inside` refers to `second`, which lies in the same exported voice, so after the import it
    // must still be a reference, now to the copy of `second`.
    SetElementSourceId(inside, second->Id);
    SetReferenceFlag(inside, true);
    // `foreign` lives in voice 1, which is not exported. `across` refers to it, so the import must
    // turn `across` into a plain copy carrying kind KindFirstNote + 5 and note value 3.
    TScoreElement* foreign = AddElement(other->Bars[0], KindFirstNote + 5, 1, 3);
    TScoreElement* across = AddElement(melody->Bars[1], KindFirstNote, 17);
    SetElementSourceId(across, foreign->Id);
    SetReferenceFlag(across, true);
    TScoreElement* layoutOnly = AddElement(melody->Bars[1], KindFirstSymbol, 33);
    SetLayoutSpecific(layoutOnly, true);
    // Layout index 1 exists in a work with two layouts. In a work with none, the import drops the
    // flag and sets the index to -1.
    layoutOnly->LayoutIndex = 1;
    const std::string path = PathOf("melodie.mvs");
    ASSERT_TRUE(ExportVoice(path, work, 0));
    // The fuzz target's seeds.
    const fs::path seeds = MVD_BINARY_DIR "/fuzz-seeds-voiceimport";
    // Failing to write the seed copies is ignored through the error_code, so the test does not
    // depend on the build folder being writable.
    std::error_code ec;
    fs::create_directories(seeds, ec);
    fs::copy_file(path, seeds / "melodie.mvs", fs::copy_options::overwrite_existing, ec);

    struct TCase {
        int Layouts;
        bool KeepsLayoutFlag;
    };
    // Case {2, true}: the layout-specific symbol keeps its flag and index 1. Case {0, false}: no
    // layout exists, so the flag is cleared.
    for (const TCase c : { TCase { 2, true }, TCase { 0, false } }) {
        // The model is reset and the hooks reinstalled for each case. The recording AskYesNo from
        // SetUp is replaced by one that always adopts.
        ResetModelForTest();
        InstallEditingHooks();
        MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
        // The importing work orders its fonts otherwise and lacks "Comic".
        CurrentWork().Header.FontTable = { Font(5, "Arial", 10), Font(1, "Times", 12) };
        for (int l = 0; l < c.Layouts; ++l)
            AddPageLayout(CurrentWork(), "L" + std::to_string(l), 1);
        // A voice already exists, so the imported voice lands at index 1. Its OwnIndex and every
        // bar's VoiceIndex must be rewritten from 0 to 1.
        WorkWithMusic();
        ASSERT_EQ(ImportVoiceFile(path, dialog), TVoiceImportResult::Imported);
        ASSERT_EQ(VoiceList().Count(), 2);
        TVoice* voice = VoiceList()[1];
        EXPECT_EQ(voice->Header.Name, "Melodie");
        EXPECT_EQ(voice->Header.OwnIndex, 1);
        EXPECT_EQ(voice->Verses, (std::vector<std::string> { "Erste Strophe", "Zweite" }));
        ASSERT_EQ(voice->Bars.Count(), 2);
        TBar* bar0 = voice->Bars[0];
        TBar* bar1 = voice->Bars[1];
        EXPECT_EQ(bar0->Header.Denominator, 8);
        EXPECT_EQ(bar0->TextLines, (std::vector<std::string> { "Wort", "Text" }));
        EXPECT_EQ(bar0->VoiceIndex, 1);
        EXPECT_EQ(bar1->VoiceIndex, 1);

        // The word's font is found by its description and added.
        TScoreElement* w = bar0->Elements[2];
        // The importing work has no font with id 20. Finding "Comic" through the stored byte shows
        // that the font was matched by its description, added to the table, and that the byte was
        // rewritten to point at it.
        const int fontAt = FindFontEntryById(CurrentWork().Header, GetElementByte(w, 8));
        EXPECT_EQ(CurrentWork().Header.FontTable[static_cast<size_t>(fontAt)].Font.Name, "Comic");
        // Set on the exported word, but false after the import.
        EXPECT_FALSE(IsSymbolAttached(w));

        ASSERT_EQ(bar0->Directives.size(), 2u);
        EXPECT_EQ(bar0->Directives[0].ElementId, bar0->Elements[0]->Id);
        EXPECT_EQ(bar0->Directives[0].Params[0], 9);
        EXPECT_EQ(bar0->Directives[1].ElementId, bar0->Elements[1]->Id);

        // Within the voice: linked to the new voice's element; across: a copy.
        TScoreElement* linked = bar1->Elements[0];
        EXPECT_TRUE(IsReference(linked));
        EXPECT_EQ(linked->SourceId, bar0->Elements[1]->Id);
        TScoreElement* copied = bar1->Elements[1];
        EXPECT_FALSE(IsReference(copied));
        EXPECT_EQ(GetElementKind(copied), KindFirstNote + 5);
        EXPECT_EQ(GetNoteValue(copied), 3);

        TScoreElement* symbol = bar1->Elements[2];
        EXPECT_EQ(IsLayoutSpecific(symbol), c.KeepsLayoutFlag) << c.Layouts;
        EXPECT_EQ(symbol->LayoutIndex, c.KeepsLayoutFlag ? 1 : -1);
        // The whole import, fonts included, is one undo step, and the no-update mode is off again
        // once it ends.
        EXPECT_EQ(UndoList().Count(), 1);
        EXPECT_FALSE(Modes.NoUpdate);
    }
}

// Folders, pipes and devices given to every reader of files: each refuses
// before it reads a byte (a pipe without a writer would block the first
// read, a device never end), none throws, and the work stays as it was.
TEST_F(VoiceImportTest, EveryReaderRefusesFoldersPipesAndDevices)
{
    // A reader that blocks ends the test by the alarm rather than hanging.
    ::alarm(300);
    // The digest is taken before any reader runs. The last check compares against it after all 77
    // attempts (11 inputs times 7 readers).
    WorkWithMusic();
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    std::vector<std::pair<std::string, std::string>> inputs; // path, refusal
    for (const char* name : { "ordner.mid", "ordner.mvs", "ordner.cap", "ordner.xml", "ordner.ovp" }) {
        fs::create_directories(PathOf(name));
        // Each folder carries an extension that a different import path chooses from, so every
        // branch of the dispatch meets a folder.
        inputs.emplace_back(PathOf(name), "\x84" + PathOf(name) + "\x93 ist ein Ordner, keine Datei.");
    }
    for (const char* name : { "pipe.mid", "pipe.mvs", "pipe.cap", "pipe.xml", "pipe.ovp" }) {
        // A FIFO that no one writes to. Opening or reading it for reading would block, which is
        // why the readers must refuse it from its file type alone.
        ASSERT_EQ(::mkfifo(PathOf(name).c_str(), 0600), 0);
        inputs.emplace_back(PathOf(name), "\x84" + PathOf(name) + "\x93 ist keine gew\xF6hnliche Datei.");
    }
    // /dev/zero never reaches end of file, so a reader that read it would never finish.
    inputs.emplace_back("/dev/zero", "\x84/dev/zero\x93 ist keine gew\xF6hnliche Datei.");

    const std::vector<std::pair<const char*, std::function<bool(const std::string&, std::string&)>>> readers = {
        { "Importieren",
            [this](const std::string& path, std::string& said) {
                messages.clear();
                // Anything other than Failed counts as read. Only the dialog text before the first
                // "|" is compared, without the icon and footer.
                const bool read = ImportVoiceFile(path, dialog) != TVoiceImportResult::Failed;
                said = messages.empty() ? std::string() : messages[0].substr(0, messages[0].find('|'));
                return read;
            } },
        { "CheckMidiFile",
            [](const std::string& path, std::string& said) {
                Tmidifileinfostruk info;
                const bool read = CheckMidiFile(path, info);
                said = info.ErrorText;
                return read;
            } },
        { "ReadMidiFileInfo",
            [](const std::string& path, std::string& said) {
                Tmidifileinfostruk info;
                std::vector<TMidiMetreRecord> metres;
                std::vector<TMidiKeyRecord> keys;
                const bool read = ReadMidiFileInfo(path, info, metres, keys);
                said = info.ErrorText;
                return read;
            } },
        { "ImportMidiTrack",
            [](const std::string& path, std::string& said) {
                said.clear();
                // ImportMidiTrack reports nothing but its result, so `said` is cleared to match
                // the empty refusal expected for silent readers.
                return ImportMidiTrack(0, path, 1, -1, 0, {}, {}, Tmidifileinfostruk());
            } },
        { "LoadNamedFile",
            [](const std::string& path, std::string& said) {
                TMemoryStream stream;
                return LoadNamedFile(path, stream, said);
            } },
        { "ParameterFileRefusalText",
            [](const std::string& path, std::string& said) {
                // The refusal text is asked for separately and must match the command's wording,
                // while ReadParameterFile itself only answers false.
                TParameterSet set;
                said = ParameterFileRefusalText(path);
                return ReadParameterFile(path, set);
            } },
        { "other readers",
            [](const std::string& path, std::string& said) {
                said.clear();
                TMemoryStream stream;
                std::vector<int> voices;
                TLayoutItemList items;
                TRecordList records;
                std::vector<std::string> lines;
                // `||` stops at the first reader that accepts. All seven calls therefore run only
                // when each earlier one refuses, and any acceptance makes the whole lambda true
                // and fails the check.
                return LoadFileToStream(path, stream) || ImportCapellaFile(path, voices) || ImportMusicXml(path)
                    || LoadLayoutTemplate(path, items) || ReadFixedRecords(path, WordRecordSize, records)
                    || ReadTextLines(path, lines) || !TMemIniFile(path).ReadFailed();
            } },
    };
    for (const auto& [path, refusal] : inputs)
        for (const auto& [reader, read] : readers) {
            SCOPED_TRACE(path + " given to " + reader);
            std::string said;
            bool accepted = true;
            // `accepted` starts as true, so a reader that throws also fails the EXPECT_FALSE below
            // as well as EXPECT_NO_THROW.
            EXPECT_NO_THROW(accepted = read(path, said));
            EXPECT_FALSE(accepted);
            // The readers below the commands answer false alone.
            const bool silent = reader == std::string("ImportMidiTrack") || reader == std::string("other readers");
            EXPECT_EQ(said, silent ? std::string() : refusal);
        }
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    ::alarm(0);
}

TEST_F(VoiceImportTest, DamagedVoiceFilesLeaveTheWorkAsItWas)
{
    // A valid file is exported once, and all damaged variants are made from its bytes.
    const std::string good = SmallVoiceFile();
    std::vector<uint8_t> bytes;
    {
        TMemoryStream stream;
        ASSERT_TRUE(LoadFileToStream(good, stream));
        bytes = stream.Data;
    }
    std::vector<std::vector<uint8_t>> damaged;
    // Every truncation (the last bytes are the font table's; the file
    // has no font, so the whole file minus its last byte is the longest).
    for (size_t n = 0; n < bytes.size(); ++n)
        damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<uint8_t> wrongSync = bytes;
    // Only byte 4 is changed. The rest of the file stays valid, so any refusal comes from that
    // byte.
    wrongSync[4] = 'x';
    damaged.push_back(wrongSync);
    // A huge element count in bar 0's header (offset 19 of the block).
    const size_t barStart = 20 + 2 + 6 + 518 + 2 + 2 + (2 + 4);
    std::vector<uint8_t> hugeCount = bytes;
    hugeCount[barStart + 19] = 0xFF;
    hugeCount[barStart + 20] = 0xFF;
    hugeCount[barStart + 21] = 0xFF;
    hugeCount[barStart + 22] = 0x7F;
    damaged.push_back(hugeCount);

    WorkWithMusic();
    // The header fields are settled before the digest is taken, so only what a failed import might
    // change can make the digests differ.
    Settle();
    const uint64_t digest = ComputeWorkDigest(CurrentWork());
    int n = 0;
    for (const std::vector<uint8_t>& file : damaged) {
        messages.clear();
        // Each damaged file gets its own name, so no file overwrites the one an earlier attempt
        // read.
        const std::string path = WriteBytes(file, "kaputt" + std::to_string(n++) + ".mvs");
        EXPECT_EQ(ImportVoiceFile(path, dialog), TVoiceImportResult::Failed) << file.size();
        // Exactly one dialog appears for each damaged file, with icon 1 and the unreadable-file
        // footer. A second message, or none, fails the check.
        EXPECT_EQ(messages, std::vector<std::string> { std::string(VoiceFileUnreadableText) + "|1|"
                                + VoiceFileUnreadableFooter })
            << file.size();
        EXPECT_EQ(VoiceList().Count(), 1);
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest) << file.size();
    }
    // A failed read never reaches the question of adding a staff for the voice.
    EXPECT_TRUE(questions.empty());
    // The full file still comes in.
    EXPECT_EQ(ImportVoiceFile(good, dialog), TVoiceImportResult::Imported);
    EXPECT_EQ(VoiceList().Count(), 2);
}

TEST_F(VoiceImportTest, AdoptionAndTheEmptyFirstVoice)
{
    const std::string file = SmallVoiceFile();
    enum TStart { Empty, NoVoice, Music, EmptyShownInLayout };
    struct TCase {
        TStart Start;
        bool Answer;
        bool Asked;
        int Voices;
        std::vector<int> Staves; // the concept staves' voices
        int ImportedAt;
    };
    // Empty and NoVoice: the import becomes voice 0 and no question is asked. Music: the import
    // goes to index 1 and a staff is added only on "yes". EmptyShownInLayout: the empty voice
    // appears in a layout, so it is kept, the import goes to index 1, and a staff is added without
    // asking.
    const TCase cases[] = {
        { Empty, false, false, 1, { 0 }, 0 },
        { NoVoice, false, false, 1, { 0 }, 0 },
        { Music, true, true, 2, { 0, 1 }, 1 },
        { Music, false, true, 2, { 0 }, 1 },
        { EmptyShownInLayout, false, false, 2, { 0, 1 }, 1 },
    };
    for (const TCase& c : cases) {
        ResetModelForTest();
        InstallEditingHooks();
        questions.clear();
        answer = c.Answer;
        // Set again after ResetModelForTest and InstallEditingHooks, so the recording hook is the
        // one in place.
        MainWindowHooks().AskYesNo = [this](const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        switch (c.Start) {
        case Empty:
            EmptyWork();
            break;
        case NoVoice:
            break;
        case Music:
            WorkWithMusic();
            break;
        case EmptyShownInLayout:
            EmptyWork();
            AddPageLayout(CurrentWork(), "Partitur", 1);
            {
                // A sheet in the layout shows voice 0. This is what distinguishes the case from
                // Empty.
                std::unique_ptr<TSystemDef> sheet = CreateItemSystemDef();
                auto staff = std::make_unique<TStaffEntry>();
                InitStaffEntryDefaults(*staff, 0);
                sheet->Staves.Add(std::move(staff));
                AddLayoutItem(*LayoutList()[0], ItemSheetUse, std::move(sheet));
            }
            break;
        }
        ASSERT_EQ(ImportVoiceFile(file, dialog), TVoiceImportResult::Imported) << c.Start;
        EXPECT_EQ(!questions.empty(), c.Asked) << c.Start;
        if (c.Asked) {
            EXPECT_EQ(questions[0], "Importierte Stimme(n) in Konzeptanzeige aufnehmen?");
        }
        ASSERT_EQ(VoiceList().Count(), c.Voices) << c.Start;
        std::vector<int> staves;
        for (const auto& staff : ConceptSystemDef().Staves)
            staves.push_back(staff->Voice);
        EXPECT_EQ(staves, c.Staves) << c.Start;
        TVoice* imported = VoiceList()[c.ImportedAt];
        EXPECT_EQ(imported->Header.Name, "Klein") << c.Start;
        EXPECT_EQ(imported->Header.OwnIndex, c.ImportedAt) << c.Start;
        for (const auto& bar : imported->Bars)
            EXPECT_EQ(bar->VoiceIndex, c.ImportedAt) << c.Start;
        if (c.Start == Music && c.Answer) {
            // The staff added for the new voice is the one at index 1, and its Distance must be
            // 600.
            EXPECT_EQ(ConceptSystemDef().Staves[1]->Distance, 600);
        }
        // Whatever the start, the cursor's staff index must fall within the concept staves that
        // remain after the import.
        EXPECT_GE(Cursor.Syzeizeiger, 0);
        EXPECT_LT(Cursor.Syzeizeiger, ConceptSystemDef().Staves.Count());
        EXPECT_EQ(UndoList().Count(), 1);
        // The import is one undo step. Undoing it brings back the start: no voice for NoVoice, and
        // one voice in every other case, the empty one included.
        Undo();
        EXPECT_EQ(VoiceList().Count(), c.Start == NoVoice ? 0 : 1) << c.Start;
    }
}

TEST_F(VoiceImportTest, MidiPartsBecomeVoicesWhileTheImportIsThere)
{
    // The file holds only the four header bytes. The installed ImportTrack hook never reads it, so
    // its contents do not matter.
    const std::string mid = WriteBytes({ 'M', 'T', 'h', 'd' }, "lied.mid");
    WorkWithMusic();
    // Without the MIDI import a ".mid" file is a file of no known kind.
    EXPECT_EQ(VoiceImportFilter(), "MELVARD-Stimme (*.mvs);;CAPELLA-Datei (*.cap);;Alle Dateien (*)");
    EXPECT_EQ(ImportVoiceFile(mid, dialog), TVoiceImportResult::Failed);
    EXPECT_EQ(messages, std::vector<std::string> { "Datei-Endung konnte nicht zugeordnet werden!|4|MIDI-Importfehler!" });
    EXPECT_EQ(VoiceList().Count(), 1);

    TMidiImportChoice choice;
    choice.Result = TMidiImportChoice::TResult::Chosen;
    choice.Format = 0;
    choice.FormatSetChoice = 2;
    const std::string long40(40, 'x');
    // The entry for channel 3 leads to two ImportTrack calls, parts 1 and 2 (see the expected
    // calls). Its 40-character name tests the cutting of the name.
    choice.Parts = { { 1, 9, 1, "Schlagzeug" }, { 1, 3, 2, long40 }, { 1, 5, 1, "Fehlt" } };
    std::vector<std::tuple<int, int, int, int>> calls;
    TMidiFileImportHooks& hooks = MidiFileImportHooks();
    hooks.Choose = [&](const std::string&) { return choice; };
    // Every call is recorded as (voice, track, channel, part). The channel 5 call fails. Every
    // other call adds one cleared bar, so its voice has content.
    hooks.ImportTrack = [&](int voice, const std::string&, int track, int channel, int part, const auto&) {
        calls.emplace_back(voice, track, channel, part);
        if (channel == 5)
            return false;
        TBar* bar = VoiceList()[voice]->Bars.Add(CreateBar());
        ClearBar(bar);
        return true;
    };
    EXPECT_EQ(VoiceImportFilter(), "MELVARD-Stimme (*.mvs);;MIDI-Datei (*.mid);;CAPELLA-Datei (*.cap);;Alle Dateien (*)");
    messages.clear();
    // "No" to adding the new voices to the concept view. The voices are still imported.
    answer = false;
    EXPECT_EQ(ImportVoiceFile(mid, dialog), TVoiceImportResult::Imported);
    // The calls take voices 1 to 4 in order. The voice of the failed channel 5 call is gone
    // afterwards, which leaves four voices.
    EXPECT_EQ(calls, (std::vector<std::tuple<int, int, int, int>> {
                         { 1, 1, 9, 1 }, { 2, 1, 3, 1 }, { 3, 1, 3, 2 }, { 4, 1, 5, 1 } }));
    // The names cut for their suffix are told once the parts are in.
    EXPECT_EQ(messages, (std::vector<std::string> { "MIDI-Track ist von Filter nicht erkannt worden!|4|MIDI-Import!",
                            "Nicht alles aus der Datei wurde \xFC" "bernommen:\n2 zu lange Texte gek\xFCrzt|1|" + mid }));
    ASSERT_EQ(VoiceList().Count(), 4);
    EXPECT_EQ(VoiceList()[1]->Header.Name, "Schlagzeug Kanal 9");
    // 32 characters plus " Kanal 3" make 40. The second part of channel 3 gets a name of the same
    // length, so two names were cut, which is the "2" in the report.
    EXPECT_EQ(VoiceList()[2]->Header.Name, std::string(32, 'x') + " Kanal 3");
    EXPECT_EQ(VoiceList()[3]->Header.Name.size(), 40u);

    // Format 1: one voice per track, " IMPORT"; a refusal of the file is
    // said with its own text and changes nothing.
    choice.Format = 1;
    choice.Parts = { { 2, -1, 1, "Geige" } };
    EXPECT_EQ(ImportVoiceFile(mid, dialog), TVoiceImportResult::Imported);
    // The work already holds voices 0 to 3, so the format-1 voice lands at index 4 and gets the
    // suffix " IMPORT".
    EXPECT_EQ(VoiceList()[4]->Header.Name, "Geige IMPORT");
    choice.Result = TMidiImportChoice::TResult::Rejected;
    choice.Text = "Keine MIDI-Datei!";
    messages.clear();
    // A rejected choice returns Nothing, shows the rejection text with icon 4, and adds no voice
    // (the count stays 5).
    EXPECT_EQ(ImportVoiceFile(mid, dialog), TVoiceImportResult::Nothing);
    EXPECT_EQ(messages, std::vector<std::string> { "Keine MIDI-Datei!|4|MIDI-Importfehler!" });
    EXPECT_EQ(VoiceList().Count(), 5);
}

// A MIDI file of two tracks of four bars read in through the real reader:
// the progress goes up to its end once, and stopping it at any step takes
// the work back byte for byte, undo step and all.
TEST_F(VoiceImportTest, AStoppedMidiImportLeavesTheWorkAsItWas)
{
    // A conductor track with only a metre and two tracks of sixteen notes of 480 ticks each. Track
    // 1 cycles through pitches 57 to 63 and track 2 through 59 to 65.
    TSmfTrack conductor;
    conductor.Metre(0, 4, 2).End();
    std::vector<TSmfTrack> tracks { conductor, TSmfTrack(), TSmfTrack() };
    for (int t = 1; t <= 2; ++t) {
        for (int n = 0; n < 16; ++n)
            tracks[static_cast<size_t>(t)].Note(0, 0, 55 + 2 * t + n % 7, 480);
        tracks[static_cast<size_t>(t)].End();
    }
    const std::string mid = WriteBytes(SmfFile(1, 480, tracks), "zwei.mid");
    Tmidifileinfostruk info;
    std::vector<TMidiMetreRecord> metres;
    std::vector<TMidiKeyRecord> keys;
    // The real ImportMidiTrack in the hook below needs the file information, keys and metres,
    // which are read here once.
    ASSERT_TRUE(ReadMidiFileInfo(mid, info, metres, keys));
    TMidiImportChoice choice;
    choice.Result = TMidiImportChoice::TResult::Chosen;
    choice.Format = 1;
    choice.FormatSetChoice = 2;
    choice.Parts = { { 1, -1, 1, "Eins" }, { 2, -1, 1, "Zwei" } };
    TMidiFileImportHooks& hooks = MidiFileImportHooks();
    hooks.Choose = [&](const std::string&) { return choice; };
    hooks.ImportTrack = [&](int voice, const std::string& path, int track, int channel, int part,
                            const TMidiTrackProgress& progress) {
        // Part numbers 0 and 1 map to 0 and higher ones to 1. The progress callback is passed
        // through, so stopping reaches the real reader.
        return ImportMidiTrack(voice, path, track, channel, part <= 1 ? 0 : 1, keys, metres, info, progress);
    };

    WorkWithMusic();
    Settle();
    // A step already on the undo list. After a stopped import it must still be the only step.
    RecordBufferEntry("vorher", BufferBars, 1, 0, 0, 0, { nullptr, VoiceList()[0]->Bars[0] }, UndoList(), 0);
    // What a save writes of the work, without dates and view positions.
    const auto savedBytes = [] {
        TMemoryStream stream;
        WriteWork(CurrentWork(), stream, true);
        return stream.Data;
    };
    // The comparisons use the written bytes rather than a digest, so any difference in what a save
    // would write fails the check.
    const std::vector<uint8_t> before = savedBytes();

    std::vector<std::pair<int, int>> told;
    // Returning true lets every step run, and all reports are kept as (done, total) pairs.
    EXPECT_EQ(ImportVoiceFile(mid, dialog,
                  [&](int done, int total) {
                      told.emplace_back(done, total);
                      return true;
                  }),
        TVoiceImportResult::Imported);
    ASSERT_EQ(VoiceList().Count(), 3);
    // The total is 2000 at every report and `done` never goes down. The pair (2000, 2000) appears
    // exactly once, as the last report.
    ASSERT_GE(told.size(), 6u);
    EXPECT_EQ(told.back(), std::make_pair(2000, 2000));
    for (size_t i = 1; i < told.size(); ++i) {
        EXPECT_LE(told[i - 1].first, told[i].first);
        EXPECT_EQ(told[i].second, 2000);
    }
    EXPECT_EQ(std::count(told.begin(), told.end(), std::make_pair(2000, 2000)), 1);
    // Notes on the grid of the smallest value come in unchanged: no report.
    EXPECT_TRUE(messages.empty()) << messages.front();
    Undo();
    // Undo has put the import onto the redo list. It is cleared so the stop runs below start from
    // the same lists as this one.
    RedoList().Clear();
    ASSERT_EQ(savedBytes(), before);

    // Stopped at every step but the last, which only says it is done.
    for (size_t stop = 0; stop + 1 < told.size(); ++stop) {
        SCOPED_TRACE(stop);
        questions.clear();
        size_t calls = 0;
        // The callback returns true for the first `stop` calls and false on call stop + 1, which
        // cancels the import at that step.
        EXPECT_EQ(ImportVoiceFile(mid, dialog, [&](int, int) { return calls++ < stop; }),
            TVoiceImportResult::Cancelled);
        // The import must stop asking for progress right after the first false.
        EXPECT_EQ(calls, stop + 1);
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(UndoList().Count(), 1);
        // The cancelled import leaves no step of its own; only the earlier step remains.
        EXPECT_EQ(UndoList()[0]->Caption, "vorher");
        EXPECT_EQ(savedBytes(), before);
    }
}

// An import that brings in no voice says why and takes its step back: the
// undo and redo lists stay as they were, and so does the work.
TEST_F(VoiceImportTest, AnImportThatImportsNothingSaysSoAndLeavesNoStep)
{
    // The text expected for both capella cases, taken from the status bar.
    const std::string damagedCapella = "Stimmendatei konnte nicht importiert werden! Datei besch\xE4" "digt?";
    // Two staves listed; the systems hold none of them, or there are none.
    const std::string noSystems
        = WriteBytes(CapFile({ TCapTemplate::Named("A"), TCapTemplate::Named("B") }, {}), "ohne.cap");
    // The system's one staff matches neither of the two templates, so no voice can be built from
    // it.
    const std::string otherStaves = WriteBytes(CapFile({ TCapTemplate::Named("A"), TCapTemplate::Named("B") },
                                                   { { TCapStaffSpec { 7, 4, 3, { { CapNote(0) } } } } }),
        "fremd.cap");
    const std::string mid = WriteBytes({ 'M', 'T', 'h', 'd' }, "lied.mid");
    TMidiImportChoice choice;
    TMidiFileImportHooks& hooks = MidiFileImportHooks();
    hooks.Choose = [&](const std::string&) { return choice; };
    // Every track import fails, so the MIDI case with a chosen format brings in no voice.
    hooks.ImportTrack = [](int, const std::string&, int, int, int, const auto&) { return false; };
    struct TCase {
        std::string Name;
        std::string Path;
        TMidiImportChoice::TResult Choice;
        TVoiceImportResult Result;
        std::string Message; // task dialog text, or the status bar's
    };
    const TCase cases[] = {
        { "capella without systems", noSystems, {}, TVoiceImportResult::Failed, damagedCapella },
        { "capella of other staves", otherStaves, {}, TVoiceImportResult::Failed, damagedCapella },
        { "MIDI track refused", mid, TMidiImportChoice::TResult::Chosen, TVoiceImportResult::Nothing,
            std::string(MidiTrackText) + "|4|" + MidiTrackFooter },
        { "MIDI choice cancelled", mid, TMidiImportChoice::TResult::Cancelled, TVoiceImportResult::Nothing,
            "" },
        { "unknown extension", PathOf("lied.txt"), {}, TVoiceImportResult::Failed,
            std::string(UnknownExtensionText) + "|4|" + MidiImportErrorFooter },
    };
    WorkWithMusic();
    Settle();
    // Two steps are recorded and the second is undone, so the undo list holds "vorher" and the
    // redo list holds "danach". Each case must leave both lists exactly like this.
    RecordBufferEntry("vorher", BufferBars, 1, 0, 0, 0, { nullptr, VoiceList()[0]->Bars[0] }, UndoList(), 0);
    RecordBufferEntry("danach", BufferBars, 1, 0, 0, 0, { nullptr, VoiceList()[0]->Bars[0] }, UndoList(), 0);
    Undo();
    const uint64_t digest = ComputeWorkDigest(CurrentWork());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The choice is rebuilt for each case, so a Text or Parts value from one case never
        // reaches the next.
        choice = TMidiImportChoice();
        choice.Result = c.Choice;
        choice.Format = 1;
        choice.Parts = { { 1, -1, 1, "Eins" }, { 2, -1, 2, "Zwei" } };
        messages.clear();
        std::string status;
        // Messages that go to the status bar, rather than a dialog, arrive here. The cancelled
        // MIDI choice says nothing at all, so it expects "".
        MainWindowHooks().warnung = [&status](const std::string& text) { status = text; };
        EXPECT_EQ(ImportVoiceFile(c.Path, dialog), c.Result);
        // The last dialog message is used if there is one, otherwise the status bar text.
        const std::string said = messages.empty() ? status : messages.back();
        EXPECT_EQ(said, c.Message);
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList()[0]->Caption, "vorher");
        ASSERT_EQ(RedoList().Count(), 1);
        EXPECT_EQ(RedoList()[0]->Caption, "danach");
        EXPECT_EQ(VoiceList().Count(), 1);
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest);
    }
}

// Format 0 adds " Kanal" and the channel. Format 1 with channel -1 adds " IMPORT". The name is
// shortened so the result is at most 40 characters: 33 + 7 = 40 and 31 + 9 = 40, while short names
// stay as they are.
TEST(MidiVoiceName, TheSuffixAlwaysFits)
{
    struct TCase {
        std::string Name;
        int Format, Channel;
        std::string Expected;
    };
    const TCase cases[] = {
        { "Bass", 0, 0, "Bass Kanal 0" },
        { "Bass", 0, 15, "Bass Kanal 15" },
        { "", 1, -1, " IMPORT" },
        { std::string(40, 'a'), 1, -1, std::string(33, 'a') + " IMPORT" },
        { std::string(40, 'a'), 0, 12, std::string(31, 'a') + " Kanal 12" },
        // The drums that come apart from a format-1 track.
        { "Band", 1, 9, "Band Kanal 9" },
    };
    // A format-1 track with channel 9 still gets a " Kanal" suffix rather than " IMPORT".
    for (const TCase& c : cases)
        EXPECT_EQ(MidiVoiceName(c.Name, c.Format, c.Channel), c.Expected) << c.Name;
}

} // namespace
} // namespace mvd::test
