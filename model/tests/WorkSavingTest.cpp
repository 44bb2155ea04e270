// Saving and opening works on disk: backups, refusals, failures that must
// leave the previous file intact, and what opening restores.
#include "ModelTestSupport.h"
#include "TestFiles.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "Cp1252.h"
#include "MemoryStream.h"
#include "Layout.h"
#include "RecordCodecs.h"
#include "SideFiles.h"
#include "WorkFile.h"
#include "WorkSaving.h"
#include "WriteFailure.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace mvd {
namespace {

namespace fs = std::filesystem;
using test::AddElement;
using test::AddVoice;

std::vector<uint8_t> Bytes(const fs::path& path)
{
    return test::ReadFileBytes(path);
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    test::WriteFileBytes(path, bytes);
}

class WorkSavingTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        char pattern[] = "/tmp/mvd-saving-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ProgramSettings.AutosaveFolder = (m_folder / "auto").string();
        fs::create_directory(ProgramSettings.AutosaveFolder);
        TMainWindowHooks& ui = MainWindowHooks();
        ui.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        ui.ShowConfirmationNotice = [this](const std::string& text) { messages.push_back(text); };
        ui.AskYesNo = [this](const std::string& text) {
            questions.push_back(text);
            return answerYes;
        };
        ui.SetCaption = [this](const std::string& text) { caption = text; };
        BuildWork();
    }
    void TearDown() override
    {
        ClearBufferList(UndoList(), true);
        ClearBufferList(RedoList(), true);
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add);
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        test::ModelTest::TearDown();
    }

    static void BuildWork()
    {
        CurrentWork().Header.Title = "Marsch";
        for (int v = 0; v < 2; ++v) {
            TVoice* voice = AddVoice(3);
            AddElement(voice->Bars[1], 20, 1);
            auto staff = std::make_unique<TStaffEntry>();
            InitStaffEntryDefaults(*staff, v);
            CurrentWork().ConceptSystemDef.Staves.Add(std::move(staff));
        }
    }
    static void ChangeWork() { AddElement(CurrentWork().VoiceList[0]->Bars[0], 22, 33); }
    static void Reopen(const std::string& path)
    {
        FreeAllVoices(CurrentWork());
        OpenWork(path);
    }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    bool HasMessage(const std::string& start) const
    {
        for (const std::string& m : messages)
            if (m.rfind(start, 0) == 0)
                return true;
        return false;
    }
    size_t FilesIn(const fs::path& folder) const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path m_folder;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::string caption;
    bool answerYes = true;
};

TEST_F(WorkSavingTest, SavingOverAFileKeepsThePreviousBytesAsBackup)
{
    const std::string path = Path("werk.mvd");
    ASSERT_EQ(SaveWork(path, false, false), TSaveResult::Saved);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(CurrentWork().Header.FilePath, path);
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    const std::vector<uint8_t> first = Bytes(path);

    ChangeWork();
    EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    EXPECT_EQ(Bytes(Path("werk.~mvd")), first);
    const std::vector<uint8_t> second = Bytes(path);
    EXPECT_NE(second, first);

    ASSERT_EQ(SaveWork(path, false, false), TSaveResult::Saved);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
        "Datei existiert bereits! \xDC"
        "berschreiben?");
    EXPECT_EQ(Bytes(Path("werk.~mvd")), second);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FilesIn(m_folder), 3u); // the work, its backup and the autosave folder: no leftovers

    ProgramSettings.FileBackup = 0;
    fs::remove(Path("werk.~mvd"));
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    EXPECT_FALSE(fs::exists(Path("werk.~mvd")));
}

// A work opened through a symbolic link is saved into the file the link
// names: the link stays, the backup is a copy of the old file beside that
// file, and a link under the backup's name is replaced, never followed.
TEST_F(WorkSavingTest, SavingThroughALinkWritesTheFileItNames)
{
    const struct {
        const char* Name;
        bool Ask; // "Speichern unter" onto the link: asked first
        const char* BackupLink; // where a link under the backup's name leads
    } cases[] = {
        { "save", false, nullptr },
        { "save as", true, nullptr },
        { "a link as the backup", false, "fremd.mvd" },
        { "a dangling link as the backup", false, "nirgends.mvd" },
    };
    int changes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path docs = m_folder / c.Name / "docs";
        const fs::path store = m_folder / c.Name / "store";
        fs::create_directories(docs);
        fs::create_directories(store);
        const std::string file = (store / "echt.mvd").string();
        const std::string link = (docs / "werk.mvd").string();
        ASSERT_EQ(SaveWork(file, true, false), TSaveResult::Saved);
        fs::create_symlink(fs::path("..") / "store" / "echt.mvd", link);
        WriteBytes(store / "fremd.mvd", { 1, 2, 3 });
        if (c.BackupLink)
            fs::create_symlink(c.BackupLink, store / "echt.~mvd");
        const std::vector<uint8_t> old = Bytes(file);
        Reopen(link);
        ChangeWork();
        ++changes;
        questions.clear();

        ASSERT_EQ(SaveWork(link, !c.Ask, false), TSaveResult::Saved);
        EXPECT_EQ(questions.size(), c.Ask ? 1u : 0u);
        EXPECT_TRUE(messages.empty());
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), fs::path("..") / "store" / "echt.mvd");
        EXPECT_EQ(CurrentWork().Header.FilePath, link);
        EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
        EXPECT_FALSE(fs::is_symlink(store / "echt.~mvd"));
        EXPECT_EQ(Bytes(store / "echt.~mvd"), old);
        EXPECT_EQ(Bytes(store / "fremd.mvd"), (std::vector<uint8_t> { 1, 2, 3 }));
        EXPECT_FALSE(fs::exists(store / "nirgends.mvd"));
        EXPECT_EQ(FilesIn(docs), 1u); // nothing beside the link
        EXPECT_EQ(FilesIn(store), 3u); // the file, its backup and the other file

        Reopen(file);
        EXPECT_EQ(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count(), changes);
    }
}

// A save hands the work to the file a piece at a time and sums the reduced
// form a piece at a time for the baseline: the file must be the work as
// written whole, and the baseline the one the work gives, for a work of
// many pieces and for one whose layout keeps its own offsets (its reduced
// form writes the bars in the concept view's order).
TEST_F(WorkSavingTest, TheSavedFileIsTheWorkAsWrittenAndItsBaselineHolds)
{
    const struct {
        const char* Name;
        std::function<void(TWork&)> Build;
    } cases[] = {
        { "small", [](TWork&) {} },
        { "many pieces",
            [](TWork& work) {
                for (int v = 0; v < 4; ++v) {
                    TVoice* voice = AddVoice(2000);
                    for (int b = 0; b < 2000; ++b)
                        for (int q = 0; q < 4; ++q)
                            AddElement(voice->Bars[b], 20 + q, 1 + 32 * q);
                }
                ASSERT_GT(test::WrittenWork(work).size(), 4 * StreamDrainStep);
            } },
        { "own layout offsets",
            [](TWork& work) {
                auto layout = std::make_unique<TLayout>();
                layout->SeparateOffsets = 1;
                work.LayoutList.Add(std::move(layout));
                // Out of the concept view's order, and a reference to it.
                TBar* bar = work.VoiceList[0]->Bars[2];
                TScoreElement* late = AddElement(bar, 24, 65);
                AddElement(bar, 26, 1);
                TScoreElement* reference = AddElement(work.VoiceList[1]->Bars[2], 20, 1);
                SetElementSourceId(reference, late->Id);
                SetReferenceFlag(reference, true);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Build(CurrentWork());
        const std::string path = Path(std::string(c.Name) + ".mvd");
        Cursor.CurrentLayout = -1;
        ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
        TWork& work = CurrentWork();
        EXPECT_EQ(work.Header.ChecksumBaseline, ComputeWorkChecksum(work));
        ASSERT_TRUE(work.BaselineDigest.has_value());
        EXPECT_EQ(*work.BaselineDigest, ComputeWorkDigest(work));
        Cursor.CurrentLayout = 0; // writing again keeps the save counter
        EXPECT_EQ(test::FirstDifference(Bytes(path), test::WrittenWork(work)), -1);
        Cursor.CurrentLayout = -1;
    }
}

TEST_F(WorkSavingTest, RefusedSavesWriteNothing)
{
    const std::string readOnly = Path("fest.mvd");
    WriteBytes(readOnly, { 1, 2, 3 });
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(SaveWork(readOnly, true, false), TSaveResult::Failed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        "Die Datei " + readOnly
            + " oder das Verzeichnis ist schreibgesch\xFCtzt! Bitte Schreibschutz entfernen oder "
              "Datei mit anderem Namen abspeichern (\"Speichern unter\")!");
    EXPECT_EQ(Bytes(readOnly), (std::vector<uint8_t> { 1, 2, 3 }));
    // Tools write work files under the same rule.
    TMemoryStream stream;
    stream.Data = { 4, 5, 6 };
    std::string problem;
    EXPECT_FALSE(SaveWorkStreamToFile(stream, readOnly, problem));
    EXPECT_EQ(problem, messages[0]);
    EXPECT_EQ(Bytes(readOnly), (std::vector<uint8_t> { 1, 2, 3 }));
    EXPECT_TRUE(SaveWorkStreamToFile(stream, Path("frei.mvd"), problem));
    EXPECT_EQ(Bytes(Path("frei.mvd")), stream.Data);

    for (const char* name : { "autosave.mvd", "Mein AutoSave.mvd", "ANONYMUS", "anonymus.mvd" }) {
        messages.clear();
        EXPECT_EQ(SaveWork(Path(name), true, false), TSaveResult::Failed) << name;
        EXPECT_EQ(messages,
            std::vector<std::string> {
                "Dateiname ist reserviert! Datei mit anderem Namen abspeichern (\"Speichern unter\")!" });
        EXPECT_FALSE(fs::exists(Path(name))) << name;
    }
    EXPECT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
}

TEST_F(WorkSavingTest, DeclinedOverwriteIsCancelledAndChangesNothing)
{
    const std::string path = Path("werk.mvd");
    WriteBytes(path, { 9, 8, 7 });
    ChangeWork();
    answerYes = false;
    const uint16_t counter = CurrentWork().Header.SaveCounter;
    EXPECT_EQ(SaveWork(path, false, false), TSaveResult::Cancelled);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(Bytes(path), (std::vector<uint8_t> { 9, 8, 7 }));
    EXPECT_FALSE(fs::exists(Path("werk.~mvd")));
    EXPECT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
    EXPECT_EQ(CurrentWork().Header.SaveCounter, counter);
    EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
}

// A write that fails leaves the file as it was: for a work file, and for a
// backup file opened and saved again, whose backup name is its own name
// (the old backup is removed before a save, which must never remove the
// file being saved). Once the write succeeds, the backup file holds the
// work and no backup of it was made.
TEST_F(WorkSavingTest, FailedWriteLeavesTheOriginalIntact)
{
    const struct {
        const char* Name;
        const char* Backup; // where the old bytes are kept besides
        size_t Files; // in the folder after each save, the autosave folder included
    } cases[] = {
        { "werk.mvd", "werk.~mvd", 3 },
        { "lied.~mvd", nullptr, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
            if (entry.path().filename() != "auto")
                fs::remove(entry.path());
        const std::string path = Path(c.Name);
        ASSERT_EQ(SaveWork(Path("werk.mvd"), true, false), TSaveResult::Saved);
        if (path != Path("werk.mvd"))
            fs::rename(Path("werk.mvd"), path);
        Reopen(path);
        const int elements = CurrentWork().VoiceList[0]->Bars[0]->Elements.Count();
        const std::vector<uint8_t> original = Bytes(path);
        ChangeWork();
        messages.clear();

        // A file size limit below the work's size makes every write fail.
        rlimit previous {};
        getrlimit(RLIMIT_FSIZE, &previous);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 256;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const TSaveResult result = SaveWork(path, true, false);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(result, TSaveResult::Failed);
        EXPECT_EQ(messages, std::vector<std::string> { "Fehler beim Speichern aufgetreten! Die Datei \x84" + path
                                + "\x93 w\xE4re gr\xF6\xDF" "er, als das System f\xFCr eine Datei erlaubt." });
        EXPECT_EQ(Bytes(path), original);
        EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
        EXPECT_EQ(FilesIn(m_folder), c.Files); // no temporary file stays behind

        messages.clear();
        ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(FilesIn(m_folder), c.Files);
        if (c.Backup)
            EXPECT_EQ(Bytes(Path(c.Backup)), original);
        Reopen(path);
        EXPECT_EQ(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count(), elements + 1);
    }

    messages.clear();
    const std::string impossible = Path("werk.mvd/unter/neu.mvd");
    EXPECT_EQ(SaveWork(impossible, true, false), TSaveResult::Failed);
    EXPECT_EQ(messages, std::vector<std::string> { "Fehler beim Speichern aufgetreten! Den Ordner \x84"
                            + Path("werk.mvd/unter") + "\x93 gibt es nicht." });
    EXPECT_EQ(CurrentWork().Header.FilePath, Path("lied.~mvd"));
}

// A save that the folder refuses names the reason. A read-only folder is
// made by its permissions, which bind every user but root.
TEST_F(WorkSavingTest, FailedSavesNameTheirReason)
{
    const std::string fail = "Fehler beim Speichern aufgetreten! ";
    const auto missing = [this](const std::string& folder) {
        return "Den Ordner \x84" + Path(folder) + "\x93 gibt es nicht.";
    };
    const auto readOnly = [this](const std::string& folder) {
        fs::permissions(Path(folder), fs::perms::owner_write, fs::perm_options::remove);
        return "F\xFCr den Ordner \x84" + Path(folder) + "\x93 fehlen die Schreibrechte.";
    };
    struct TCase {
        const char* Name;
        bool AsRoot; // root ignores permissions
        // Prepares the folders; the path to save to and the message.
        std::function<std::pair<std::string, std::string>()> Arrange;
    };
    const std::vector<TCase> cases = {
        { "into a folder that is not there", true, [&] { return std::pair { Path("fehlt/lied.mvd"), fail + missing("fehlt") }; } },
        { "into the folder of the work, removed meanwhile", true,
            [&] {
                fs::create_directory(Path("weg"));
                EXPECT_EQ(SaveWork(Path("weg/lied.mvd"), true, false), TSaveResult::Saved);
                fs::remove_all(Path("weg"));
                return std::pair { Path("weg/lied.mvd"), fail + missing("weg") };
            } },
        { "through a link into a folder that is not there", true,
            [&] {
                fs::create_symlink(Path("fehlt/ziel.mvd"), Path("link.mvd"));
                return std::pair { Path("link.mvd"), fail + missing("fehlt") };
            } },
        { "into a read-only folder", false,
            [&] {
                fs::create_directory(Path("fest"));
                return std::pair { Path("fest/lied.mvd"), fail + readOnly("fest") };
            } },
        { "an opened backup file in a read-only folder", false,
            [&] {
                fs::create_directory(Path("fest"));
                EXPECT_EQ(SaveWork(Path("fest/lied.~mvd"), true, false), TSaveResult::Saved);
                return std::pair { Path("fest/lied.~mvd"), fail + readOnly("fest") };
            } },
        { "over a work whose backup the read-only folder refuses", false,
            [&] {
                fs::create_directory(Path("fest"));
                EXPECT_EQ(SaveWork(Path("fest/lied.mvd"), true, false), TSaveResult::Saved);
                return std::pair { Path("fest/lied.mvd"),
                    "Umbenennen in Sicherungskopie " + Path("fest/lied.~mvd")
                        + " nicht m\xF6glich! Speicherung abgebrochen! " + readOnly("fest") };
            } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.AsRoot && ::geteuid() == 0)
            continue;
        const auto [path, message] = c.Arrange();
        messages.clear();
        ChangeWork();
        EXPECT_EQ(SaveWork(path, false, false), TSaveResult::Failed);
        EXPECT_EQ(messages, std::vector<std::string> { message });
        EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
        std::error_code ec;
        fs::permissions(Path("fest"), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Path("fest"), ec);
    }

    // What cannot be made here: a file system mounted read-only, a folder
    // of the system's own that takes no file.
    EXPECT_EQ(WriteFailureText(EROFS, "/media/stick/lied.mvd"),
        "Der Ordner \x84/media/stick\x93 liegt auf einem schreibgesch\xFCtzten Dateisystem.");
    EXPECT_EQ(WriteFailureText(ENOENT, "/proc/lied.mvd"), "Im Ordner \x84/proc\x93 kann keine Datei angelegt werden.");
    EXPECT_EQ(WriteFailureText(0, "/proc/lied.mvd"), "");
}

// A work saved (as "Speichern unter..." saves it) and a voice exported
// under names up to the longest the folder takes: the temporary file beside
// each fits whatever the name's length, and none stays behind. A name one
// byte longer is refused before anything is written, saying why.
TEST_F(WorkSavingTest, EveryNameTheFolderTakesIsSaved)
{
    const auto tooLong
        = [](const std::string& path) { return "Der Name \x84" + Utf8ToCp1252(path) + "\x93 ist zu lang."; };
    std::vector<std::string> status;
    MainWindowHooks().warnung = [&](const std::string& text) { status.push_back(text); };
    for (const size_t bytes : { size_t(250), size_t(255), size_t(256) }) {
        SCOPED_TRACE(bytes);
        const fs::path folder = m_folder / std::to_string(bytes);
        fs::create_directory(folder);
        const std::string work = (folder / test::NameOfBytes(bytes, ".mvd")).string();
        const std::string voice = (folder / test::NameOfBytes(bytes, ".mvs")).string();
        messages.clear();
        ChangeWork();
        const int elements = CurrentWork().VoiceList[0]->Bars[0]->Elements.Count();
        std::string problem;
        const TSaveResult saved = SaveWork(work, false, false);
        const bool exported = ExportVoice(voice, CurrentWork(), 0, &problem);
        if (bytes > 255) {
            EXPECT_EQ(saved, TSaveResult::Failed);
            EXPECT_EQ(
                messages, std::vector<std::string> { "Fehler beim Speichern aufgetreten! " + tooLong(work) });
            EXPECT_FALSE(exported);
            EXPECT_EQ(problem, tooLong(voice));
            EXPECT_EQ(FilesIn(folder), 0u);
            continue;
        }
        EXPECT_EQ(saved, TSaveResult::Saved);
        EXPECT_TRUE(exported) << problem;
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(FilesIn(folder), 2u);
        // Saved again over itself: the backup's name, a byte longer, fits
        // beside 250 bytes; beside 255 the work is saved without it.
        status.clear();
        ChangeWork();
        EXPECT_EQ(SaveWork(work, true, false), TSaveResult::Saved);
        EXPECT_TRUE(messages.empty());
        const std::string backup = fs::path(work).replace_extension(".~mvd").string();
        std::error_code ec;
        EXPECT_EQ(fs::exists(backup, ec), bytes < 255);
        EXPECT_EQ(FilesIn(folder), bytes < 255 ? 3u : 2u);
        EXPECT_EQ(!status.empty() && status.back().rfind("Ohne Sicherungskopie gespeichert", 0) == 0, bytes == 255);
        ASSERT_TRUE(OpenWorkWhole(work, false));
        EXPECT_EQ(CurrentWork().Header.FilePath, work);
        EXPECT_EQ(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count(), elements + 1);
    }
}

// A save on a thread of its own writes the bytes from where they lie and
// tells its end on that thread; a later save of the file and the deletion
// of the autosave copy wait for it, so that it never overtakes them.
TEST_F(WorkSavingTest, ASaveInTheBackgroundIsNeverOvertaken)
{
    const std::vector<uint8_t> image(size_t(8) << 20, 0x5A);
    const std::string path = Path("kopie.mvd");
    bool written = false;
    std::thread::id writer;
    ASSERT_TRUE(StartSaveInBackground(image.data(), image.size(), path, [&](bool saved) {
        written = saved;
        writer = std::this_thread::get_id();
    }));
    TMemoryStream later;
    later.Data = { 1, 2, 3 };
    ASSERT_TRUE(SaveStreamToFile(later, path));
    EXPECT_TRUE(written);
    EXPECT_NE(writer, std::thread::id());
    EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_EQ(Bytes(path), later.Data);

    ASSERT_TRUE(StartSaveInBackground(image.data(), image.size(), AutosaveFilePath(), {}));
    DeleteAutosaveFile();
    EXPECT_FALSE(fs::exists(AutosaveFilePath()));

    ASSERT_TRUE(StartSaveInBackground(image.data(), image.size(), path, {}));
    WaitForSaveInBackground();
    EXPECT_FALSE(SaveInBackgroundRunning());
    EXPECT_EQ(Bytes(path), image);
    // A folder that is not there: the end says so, and nothing stays.
    ASSERT_TRUE(StartSaveInBackground(
        image.data(), image.size(), Path("fehlt/kopie.mvd"), [&](bool saved) { written = saved; }));
    WaitForSaveInBackground();
    EXPECT_FALSE(written);
    EXPECT_EQ(FilesIn(m_folder), 2u); // the copy and the autosave folder
}

TEST_F(WorkSavingTest, AutosaveWritesTheCopyAndKeepsPathAndChangeState)
{
    const std::string path = Path("werk.mvd");
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    ChangeWork();
    std::string status;
    MainWindowHooks().warnung = [&](const std::string& text) { status = text; };
    EXPECT_EQ(SaveWork("irgendwo.mvd", true, true), TSaveResult::Saved);
    EXPECT_EQ(status, "AUTOSAVE aktiv");
    EXPECT_TRUE(fs::is_regular_file(AutosaveFilePath()));
    EXPECT_EQ(SaveWork("", true, true), TSaveResult::Saved); // the timer replaces it without a question
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(fs::exists("irgendwo.mvd"));
    EXPECT_EQ(CurrentWork().Header.FilePath, path);
    EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
    DeleteAutosaveFile();
    EXPECT_FALSE(fs::exists(AutosaveFilePath()));
}

TEST_F(WorkSavingTest, OpeningRestoresTheWorkAndItsCursor)
{
    const std::string path = Path("werk.mvd");
    Cursor.Stiak = 1;
    Cursor.Taak = 1;
    Cursor.Elak = 0;
    ProgramSettings.RememberDialogPages = 1;
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    Cursor = TCursorState();
    ProgramSettings.RememberDialogPages = 0;
    UndoList().Add(std::make_unique<TBufferEntry>());
    RedoList().Add(std::make_unique<TBufferEntry>());
    int firstTab = -1;
    MainWindowHooks().RefreshAfterOpen = [&](int tab) { firstTab = tab; };

    FreeAllVoices(CurrentWork());
    ASSERT_TRUE(OpenWork(path));
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 2);
    EXPECT_EQ(CurrentWork().Header.FilePath, path);
    EXPECT_EQ(Cursor.Stiak, 1);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(Cursor.Elak, 0);
    EXPECT_EQ(Cursor.Syzeizeiger, 1);
    EXPECT_EQ(Cursor.CurrentLayout, -1);
    EXPECT_EQ(ProgramSettings.RememberDialogPages, 1);
    EXPECT_TRUE(UndoList().Empty());
    EXPECT_TRUE(RedoList().Empty());
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    EXPECT_EQ(caption, "MELVARD 2.00 - Build 198 - werk.mvd");
    EXPECT_EQ(firstTab, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(WorkSavingTest, OpeningClampsAStoredCursorOutsideTheWork)
{
    const std::string path = Path("werk.mvd");
    Cursor.Stiak = 1;
    Cursor.Taak = 40;
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    CurrentWork().VoiceList.Delete(1); // the stored voice no longer exists when saved again
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    Reopen(path);
    EXPECT_EQ(Cursor.Stiak, 0);
    EXPECT_EQ(Cursor.Taak, 2);
    EXPECT_EQ(CurrentWork().ConceptSystemDef.Staves.Count(), 1); // the staff of the missing voice is gone
}

TEST_F(WorkSavingTest, OpeningByExtension)
{
    const std::string path = Path("werk.mvd");
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved); // leaves werk.~mvd

    Reopen(Path("werk.~mvd"));
    EXPECT_EQ(messages, std::vector<std::string> { "Info: Die geladene Datei ist eine Backup-Datei!" });
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 2);

    messages.clear();
    FreeAllVoices(CurrentWork());
    EXPECT_TRUE(OpenWork(Path("notiz.txt")));
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 0);
    EXPECT_EQ(caption, "MELVARD 2.00 - Build 198 - notiz.txt");
    EXPECT_TRUE(messages.empty());

    EXPECT_FALSE(OpenWork(Path("fehlt.mvd")));
    EXPECT_EQ(messages,
        (std::vector<std::string> { "Werkdatei nicht gefunden! \xD6"
                                    "ffnen abgebrochen!",
            "Unbekanntes Dateiformat oder Schreibschutz" }));

    // Without an import every MusicXML name fails as MusicXML; the
    // compressed form is no MusicXML the program reads.
    for (const char* name : { "lied.xml", "lied.musicxml", "LIED.MusicXML" }) {
        messages.clear();
        EXPECT_FALSE(OpenWork(Path(name))) << name;
        EXPECT_EQ(messages, std::vector<std::string> { "Interpretation von Dateiformat gescheitert!" }) << name;
    }
    messages.clear();
    EXPECT_TRUE(OpenWork(Path("lied.mxl")));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(IsMusicXmlPath("lied.mxl"));
    EXPECT_TRUE(IsMusicXmlPath("/noten.xml/lied.MUSICXML"));
    EXPECT_FALSE(IsMusicXmlPath("/noten.xml/lied"));
}

// A huge file named as a work is judged by its head before it is read:
// a work head whose voices declare a few bars cannot fill hundreds of
// megabytes, and bytes that are no work head are no work. (The files are
// sparse: they take no room on the disk.)
TEST_F(WorkSavingTest, AHugeFileIsRefusedByItsHeadBeforeItIsRead)
{
    const std::string work = Path("werk.mvd");
    ASSERT_EQ(SaveWork(work, true, false), TSaveResult::Saved);
    const std::vector<uint8_t> head = Bytes(work);
    const uint64_t huge = uint64_t(1536) << 20;
    const auto sparse = [&](const std::string& name, const std::vector<uint8_t>& start) {
        const std::string path = Path(name);
        test::WriteFileBytes(path, start);
        fs::resize_file(path, huge);
        return path;
    };
    const struct {
        std::string Path;
        std::string Reason;
    } cases[] = {
        { sparse("riesig.mvd", head), " ist mit 1536 MB weit gr\xF6\xDF" "er, als ihr Kopf angibt, und wird nicht gelesen." },
        { sparse("leer.mvd", {}), " ist keine Melvard-Werkdatei." },
    };
    for (const auto& c : cases) {
        messages.clear();
        TReadWork read;
        EXPECT_FALSE(ReadWorkWhole(c.Path, read, false));
        EXPECT_EQ(messages, std::vector<std::string> { "Daten\xFC" "bernahme von Werkdatei nicht erfolgreich! Die Datei \x84"
                                + c.Path + "\x93" + c.Reason });
        EXPECT_EQ(read.Work, nullptr);
    }
}

// A work file stores a voice's bar count in 16 signed bits. A voice of
// more bars, however it grew, is refused by every save before anything is
// written, so the file keeps the work as it was; one bar fewer is saved
// and opens whole.
TEST_F(WorkSavingTest, AVoiceBeyondTheStoredBarCountIsNeverSaved)
{
    const std::string path = Path("werk.mvd");
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    const std::vector<uint8_t> original = Bytes(path);
    TVoice* voice = AddVoice(MaxStoredBars + 1);
    voice->Header.Name = "Lang";
    const std::string refusal = "Speicherung abgebrochen! Die Stimme \x84Lang\x93 hat 32768 Takte; eine Werkdatei "
                                "h\xE4lt h\xF6" "chstens 32767 Takte je Stimme. Bitte Takte l\xF6schen oder die "
                                "Stimme teilen.";
    const struct {
        const char* Name;
        std::function<bool()> Save;
        std::vector<std::string> Messages;
    } cases[] = {
        { "save", [&] { return SaveWork(path, true, false) == TSaveResult::Saved; }, { refusal } },
        { "save as", [&] { return SaveWork(Path("neu.mvd"), false, false) == TSaveResult::Saved; }, { refusal } },
        // The timer's status line says an autosave failed; no message stops the user.
        { "autosave", [&] { return SaveWork(path, true, true) == TSaveResult::Saved; }, {} },
        { "tool",
            [&] {
                std::string problem;
                const bool saved = SaveWorkToNamedFile(CurrentWork(), path, problem);
                messages.push_back(problem);
                return saved;
            },
            { refusal } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        EXPECT_FALSE(c.Save());
        EXPECT_EQ(messages, c.Messages);
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(Bytes(path), original);
        EXPECT_EQ(FilesIn(m_folder), 2u); // no backup, no new file
        EXPECT_FALSE(fs::exists(AutosaveFilePath()));
    }

    voice->Bars.Delete(MaxStoredBars);
    messages.clear();
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    Reopen(path);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(CurrentWork().VoiceList.Count(), 3);
    EXPECT_EQ(CurrentWork().VoiceList[2]->Bars.Count(), MaxStoredBars);
}

// No save writes a negative bar count: a file that holds one is damaged,
// and opening it must not read the voice as empty and its bars as what
// follows them.
TEST_F(WorkSavingTest, ANegativeBarCountIsADamagedFile)
{
    const std::string path = Path("werk.mvd");
    CurrentWork().VoiceList[1]->Header.ShortName = "KURZ";
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    const std::vector<uint8_t> saved = Bytes(path);
    const std::string marker = "\x04KURZ";
    const auto found = std::search(saved.begin(), saved.end(), marker.begin(), marker.end());
    ASSERT_NE(found, saved.end());
    // The count follows the short name's 14 bytes, low byte first.
    const size_t count = static_cast<size_t>(found - saved.begin()) + 14;
    ASSERT_EQ(saved[count], 3);
    for (const uint16_t stored : { uint16_t(0xFFFF), uint16_t(0x8000) }) {
        SCOPED_TRACE(stored);
        std::vector<uint8_t> damaged = saved;
        damaged[count] = static_cast<uint8_t>(stored);
        damaged[count + 1] = static_cast<uint8_t>(stored >> 8);
        const std::string crafted = Path("kaputt.mvd");
        WriteBytes(crafted, damaged);
        messages.clear();
        EXPECT_FALSE(OpenWorkWhole(crafted, false));
        ASSERT_EQ(messages.size(), 1u);
        const std::string lead = "Daten\xFC" "bernahme von Werkdatei nicht erfolgreich! Die Datei \x84" + crafted
            + "\x93 ist ab Byte ";
        EXPECT_EQ(messages[0].substr(0, lead.size()), lead);
        EXPECT_TRUE(messages[0].ends_with(" besch\xE4" "digt."));
        EXPECT_EQ(CurrentWork().Header.FilePath, path);
        EXPECT_EQ(CurrentWork().VoiceList[1]->Bars.Count(), 3);
    }
}

TEST_F(WorkSavingTest, TruncatedFileFailsAndCannotBeOverwrittenByAPlainSave)
{
    const std::string path = Path("werk.mvd");
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    std::vector<uint8_t> bytes = Bytes(path);
    bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
    UndoList().Add(std::make_unique<TBufferEntry>());

    FreeAllVoices(CurrentWork());
    EXPECT_FALSE(OpenWork(path));
    EXPECT_EQ(messages,
        (std::vector<std::string> { "Daten\xFC"
                                    "bernahme von Werkdatei nicht erfolgreich!",
            "Unbekanntes Dateiformat oder Schreibschutz" }));
    EXPECT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
    EXPECT_TRUE(UndoList().Empty());

    EXPECT_EQ(SaveWork(CurrentWork().Header.FilePath, true, false), TSaveResult::Failed);
    EXPECT_EQ(Bytes(path), bytes);
}

TEST_F(WorkSavingTest, InsertNewVoiceAddsAConceptStaff)
{
    InsertNewVoice(1);
    TWork& w = CurrentWork();
    ASSERT_EQ(w.VoiceList.Count(), 3);
    EXPECT_TRUE(w.VoiceList[1]->Bars.Empty());
    ASSERT_EQ(w.ConceptSystemDef.Staves.Count(), 3);
    const TStaffEntry* staff = w.ConceptSystemDef.Staves[1];
    EXPECT_EQ(staff->Voice, 1);
    EXPECT_EQ(staff->Setting2, 1);
    EXPECT_EQ(staff->Distance, 700);
    EXPECT_EQ(staff->Byte6, 1);
    EXPECT_EQ(staff->LineHeight, 20);
    EXPECT_EQ(staff->Setting9, 0);
    EXPECT_EQ(staff->Sizes[11], 100);
    EXPECT_EQ(staff->Sizes[12], 0);
    EXPECT_EQ(staff->CueSize, 60);

    InsertNewVoice(50);
    EXPECT_EQ(w.VoiceList.Count(), 4);
    EXPECT_EQ(w.ConceptSystemDef.Staves[3]->Voice, 3);
}

} // namespace
} // namespace mvd
