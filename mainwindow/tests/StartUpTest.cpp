// Start-up and shut-down: the settings file found or created, the switches,
// the first work, the close question and the settings written back.
#include "MainWindowTestSupport.h"

#include "BarColumn.h"
#include "ChordDiagrams.h"
#include "InstallEditingHooks.h"
#include "MidiDevices.h"
#include "MusicXmlImport.h"
#include "ScoreArea.h"
#include "TestData.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace mvd {
namespace {

using test::ReadText;
using test::WriteText;
namespace fs = std::filesystem;

class StartUpTest : public test::MainWindowTest {
protected:
    const TMessageRecord* Notice(const QString& text) const
    {
        for (const TMessageRecord& r : TMessageService::Instance().Shown())
            if (r.Text == text)
                return &r;
        return nullptr;
    }
};

TEST_F(StartUpTest, FirstRunCopiesTheInstallationAndNamesTheNewFolders)
{
    Tgrundwindow& w = Start();
    ASSERT_FALSE(w.Halted());
    for (const char* sub : { "webinfo", "temp", "param" })
        EXPECT_TRUE(fs::is_directory(DataFolder() + sub)) << sub;
    EXPECT_EQ(test::ReadFileBytes(DataFolder() + "param/standard.ovp"),
        test::ReadFileBytes(options.Paths.InstallFolder + "param/standard.ovp"));
    const TMemIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadString("DIRECTORIES", "V1", ""), DataFolder() + "param/");
    EXPECT_EQ(ini.ReadString("DIRECTORIES", "V2", ""), DataFolder() + "param/");
    EXPECT_EQ(ini.ReadString("DIRECTORIES", "V3", ""), DataFolder() + "wmf/");
    EXPECT_EQ(ini.ReadString("DIRECTORIES", "V6", ""), DataFolder() + "webinfo/");
    EXPECT_EQ(ini.ReadString("DIRECTORIES", "Source", ""), options.Paths.ProgramFolder);
    EXPECT_EQ(Settings.Autosave, 5); // crash protection is on from the first start
    EXPECT_EQ(Settings.MidiKlang, options.Paths.InstallFolder + "midi_klang");
    EXPECT_EQ(w.MidiSoundNames.size(), 128u);
    EXPECT_EQ(w.MidiSoundNames[0], "0,Akustischer Fl\xFCgel");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("MELVARD 2.00 - Build 198 - ANONYMUS"));
    // The silent empty work: one voice, one 4/4 bar, the standard set.
    ASSERT_EQ(CurrentWork().VoiceList.Count(), 1);
    EXPECT_EQ(CurrentWork().VoiceList[0]->Bars.Count(), 1);
    EXPECT_EQ(CurrentWork().VoiceList[0]->Bars[0]->Header.Numerator, 4);
    EXPECT_EQ(CurrentWork().ParameterSet.DefaultEndBarline(), 1);
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(Modes.CommandBusy);
}

TEST_F(StartUpTest, NoInstallationCopyHalts)
{
    fs::remove(options.Paths.InstallFolder + "melvard.ini");
    Tgrundwindow& w = Start();
    EXPECT_TRUE(w.Halted());
    ASSERT_EQ(TMessageService::Instance().Shown().size(), 1u);
    EXPECT_EQ(TMessageService::Instance().Shown()[0].Footer, QStringLiteral("INI-Kopie gescheitert"));
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(StartUpTest, AMovedProgramAsksAndNoKeepsEverySetting)
{
    WriteText(SettingsFile(),
        "[Start]\nOption=0\nAutosave=3\n[DIRECTORIES]\nsource=/opt/alt/\nV6=" + DataFolder() + "webinfo/\n");
    answers = { TAnswer::No };
    Start();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
        QString::fromStdString("MELVARD wird von einem neuen Verzeichnis (" + options.Paths.ProgramFolder
            + " - bisher /opt/alt/) gestartet! Soll diese Version in Zukunft verwendet werden?"));
    EXPECT_EQ(Settings.Option, 0);
    EXPECT_EQ(Settings.Autosave, 3);
}

// A settings file that cannot be read at all (here a folder in its place)
// starts the program on the defaults with a German notice that names it, and
// nothing is written over it at the end.
TEST_F(StartUpTest, ASettingsFileThatIsAFolderStartsOnTheDefaults)
{
    fs::create_directories(SettingsFile());
    Tgrundwindow& w = Start();
    ASSERT_FALSE(w.Halted());
    const TMessageRecord* found = Notice(QStringLiteral("Die Einstellungsdatei konnte nicht gelesen werden!"));
    ASSERT_NE(found, nullptr);
    const TMessageRecord& notice = *found;
    EXPECT_TRUE(notice.Footer.contains(QStringLiteral("„") + QString::fromStdString(SettingsFile())
        + QStringLiteral("“ ist ein Ordner, keine Datei.")))
        << notice.Footer.toStdString();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Settings.Autosave, 5);
    EXPECT_EQ(w.MidiSoundNames.size(), 128u); // the installation's resources
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 1);
    EXPECT_FALSE(WriteNow("Default", "drum1", "42"));
    ASSERT_TRUE(Close());
    EXPECT_TRUE(fs::is_directory(SettingsFile()));
    EXPECT_TRUE(fs::is_empty(SettingsFile()));
}

// A settings folder that cannot be entered (mode 000, as when copied from
// another account) starts the program on the defaults with a notice naming
// the folder, and nothing is written there.
TEST_F(StartUpTest, ASettingsFolderThatCannotBeEnteredStartsOnTheDefaults)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root, which enters a folder of mode 000 all the same";
    const fs::path folder = fs::path(SettingsFile()).parent_path();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::none);
    Tgrundwindow& w = Start();
    const bool halted = w.Halted();
    const TMessageRecord* found = Notice(QStringLiteral("Die Einstellungsdatei konnte nicht gelesen werden!"));
    const QString footer = found ? found->Footer : QString();
    const bool closed = halted || Close();
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_FALSE(halted);
    EXPECT_TRUE(footer.contains(QStringLiteral("„") + QString::fromStdString(folder.string()) + QStringLiteral("“")))
        << footer.toStdString();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(fs::is_empty(folder));
}

// Settings that name what is no file: the settings file a pipe, an
// instrument file a device. Nothing is read from them (a pipe without a
// writer would block the start, a device never end); the start goes on.
TEST_F(StartUpTest, SettingsNamingPipesAndDevicesAreNotRead)
{
    // A reader that blocks ends the test by the alarm rather than hanging.
    ::alarm(300);
    {
        const std::string instruments = (root / "docs" / "pipe.dat").string();
        fs::create_directories(root / "docs");
        ASSERT_EQ(::mkfifo(instruments.c_str(), 0600), 0);
        WriteText(SettingsFile(), "[FILE]\nZIEHHARMDATEI=/dev/zero\nCLUBHARMDATEI=" + instruments
                + "\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
        Tgrundwindow& w = Start();
        ASSERT_FALSE(w.Halted());
        EXPECT_TRUE(Shown(QStringLiteral("Auf die Instrumentendefinition \"Steirische Harmonika\" (/dev/zero) konnte nicht zugegriffen werden!")));
        EXPECT_TRUE(Shown(QStringLiteral("Auf die Instrumentendefinition \"Clubmodell\" (") + QString::fromStdString(instruments)
            + QStringLiteral(") konnte nicht zugegriffen werden!")));
        ASSERT_TRUE(Close());
    }
    ::alarm(0);
}

// Damaged settings files: the notice says so and where, a copy of the file
// is kept beside it before anything is written back, every value it lacks
// takes its default (autosave every 5 minutes), no internal placeholder
// reaches a message, and what is written back at the end is sound.
TEST_F(StartUpTest, ADamagedSettingsFileIsKeptAndReported)
{
    std::string noise(400, '\0');
    uint32_t seed = 99;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    const std::string sound = test::ReadText(options.Paths.InstallFolder + "melvard.ini");
    const std::pair<const char*, std::string> cases[] = {
        { "random bytes", noise },
        { "cut in a line", sound.substr(0, sound.find("Autosave") + 4) },
        { "zero bytes", std::string(64, '\0') },
        { "empty", "" },
        { "no sections", "Autosave=1\nOption=0\n" },
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        fs::remove_all(root / "config");
        WriteText(SettingsFile(), text);
        TMessageService::Instance().ClearShown();
        asked.clear();
        Start();
        EXPECT_TRUE(asked.empty()); // no question about a former folder
        const TMessageRecord* found = Notice(QStringLiteral("Die Einstellungsdatei ist beschädigt!"));
        ASSERT_NE(found, nullptr);
        const TMessageRecord& notice = *found;
        EXPECT_TRUE(notice.Footer.contains(QString::fromStdString(SettingsFile() + ".defekt")));
        EXPECT_FALSE(notice.Footer.contains(QStringLiteral("EGAL")));
        EXPECT_EQ(ReadText(SettingsFile() + ".defekt"), text);
        EXPECT_EQ(Settings.Autosave, 5);
        EXPECT_EQ(Settings.Option, 2);
        ASSERT_TRUE(Close());
        const TMemIniFile written(SettingsFile());
        EXPECT_FALSE(written.Damaged());
        EXPECT_EQ(written.ReadString("Start", "autosave", ""), "5");
        EXPECT_EQ(ReadText(SettingsFile() + ".defekt"), text);
        window.reset();

        // The next start finds a sound file and says nothing of it.
        TMessageService::Instance().ClearShown();
        Start();
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(Notice(QStringLiteral("Die Einstellungsdatei ist beschädigt!")), nullptr);
        EXPECT_EQ(Settings.Autosave, 5);
        window.reset();
    }
}

// Values out of their range take the default as missing ones do; a file
// that names no former folder asks no question about one.
TEST_F(StartUpTest, OutOfRangeValuesTakeTheirDefaults)
{
    WriteText(SettingsFile(), "[Start]\nAutosave=viel\nOption=7\nToolzeilen=9\n[UNDO]\nmax=3\n");
    Start();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Notice(QStringLiteral("Die Einstellungsdatei ist beschädigt!")), nullptr);
    EXPECT_EQ(Settings.Autosave, 5);
    EXPECT_EQ(Settings.Option, 2);
    EXPECT_EQ(Settings.Toolzeilen, 2);
    EXPECT_EQ(Settings.UndoMax, 50);
}

TEST_F(StartUpTest, SwitchesShowTheirMessagesAndTheTraceStarts)
{
    const std::string trace = (root / "spur.log").string();
    options.Arguments = { "-N", "-D" + trace };
    Start();
    EXPECT_TRUE(Shown(QStringLiteral("Debugging started")));
    EXPECT_TRUE(Shown(QStringLiteral("MIDI-IN über Aufrufparameter ausgeschaltet!")));
    EXPECT_TRUE(Shown(QStringLiteral("MIDI-OUT über Aufrufparameter ausgeschaltet!")));
    EXPECT_EQ(ReadText(trace).rfind("Start @ ", 0), 0u);
    EXPECT_EQ(MidiDisabled, 1);
}

TEST_F(StartUpTest, TheMidiComponentsStartWithTheDevicesFoundAndWriteTheirSectionBack)
{
    Tgrundwindow& w = Start();
    ASSERT_NE(w.Midi, nullptr);
    const bool anyOutput = !MidiDevices().Outputs.empty();
    EXPECT_EQ(MidiDisabled, anyOutput ? 0 : 1);
    EXPECT_EQ(Shown(QStringLiteral("Keine Treiber f\u00fcr MIDI-out gefunden!")), !anyOutput);
    w.Midi->Settings.GongSound = 50;
    if (anyOutput)
        w.Midi->Settings.OutDeviceName = MidiDevices().Outputs[0].Name;
    ASSERT_TRUE(Close());
    const TMemIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadString("MIDI", "GONG_PATCH", ""), "50");
    if (anyOutput) {
        EXPECT_EQ(ini.ReadString("MIDI", "OutDevice", ""), MidiDevices().Outputs[0].Name);
    }
}

TEST_F(StartUpTest, ShutDownWritesBackAndKeepsWhatOthersWrote)
{
    Start();
    Settings.Autosave = -5;
    Settings.LayerColours[0] = 255;
    Settings.DefaultTabCodeSchwyz = 19;
    ASSERT_TRUE(WriteNow("Default", "drum1", "42"));
    ASSERT_TRUE(Close());
    const TMemIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadString("Start", "Autosave", ""), "0");
    EXPECT_EQ(ini.ReadString("Default", "drum1", ""), "42");
    EXPECT_EQ(ini.ReadString("Colors", "LAYER1", ""), "255");
    EXPECT_EQ(ini.ReadString("Start", "DefaultTabCodeSchwyz", ""), "19");
    EXPECT_FALSE(ini.ValueExists("File", "Werkdatei")); // a never-saved work is not remembered
    EXPECT_NE(ReadText(SettingsFile()).find("; Installation copy"), std::string::npos);

    window.reset();
    Start();
    EXPECT_EQ(Settings.DefaultTabCodeSchwyz, 19);
    EXPECT_EQ(Settings.Autosave, 0);
}

TEST_F(StartUpTest, MissingOrDamagedResourcesAreReportedAndStartUpGoesOn)
{
    const std::string chords = (root / "docs" / "griffe.dat").string();
    test::WriteFileBytes(chords, std::vector<uint8_t>(ChordDiagramRecordSize * 3 - 1, 1));
    WriteText(SettingsFile(), "[Ressource]\nmidi_klang=fehlt\ninstrumente=\nschlag=/nirgends/schlag\n[FILE]\nGITGRIFFDATEI="
            + chords + "\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    Start();
    EXPECT_TRUE(Shown(QStringLiteral("Ressourcendatei für MIDI-Klänge nicht gefunden!")));
    EXPECT_TRUE(Shown(QStringLiteral("Ressourcendatei für MIDI-Klänge Schlagwerk nicht gefunden!")));
    EXPECT_FALSE(Shown(QStringLiteral("Ressourcendatei für Instrumentenbezeichnungen nicht gefunden!")));
    EXPECT_EQ(GuitarChordDiagramList.size(), 2u); // whole records only
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 1);
}

TEST_F(StartUpTest, TheWordListIsWrittenWholeOrReported)
{
    const std::string words = (root / "docs" / "worte.dat").string();
    test::WriteFileBytes(
        words, std::vector<uint8_t>(WordRecordSize * 2 + 10, 7)); // a partial record at the end
    WriteText(SettingsFile(),
        "[FILE]\nWORTEDATEI=" + words + "\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    Tgrundwindow& w = Start();
    ASSERT_EQ(w.WordList.size(), 2u);
    w.WordList.push_back(std::vector<uint8_t>(WordRecordSize, 9));
    w.WordListChanged = true;
    ASSERT_TRUE(Close());
    EXPECT_EQ(test::ReadFileBytes(words).size(), 3 * WordRecordSize);

    // A word list that cannot be written is reported; the settings are
    // still written.
    Start();
    window->WordListChanged = true;
    Settings.Wortedatei = (root / "docs" / "worte.dat" / "unmoeglich").string();
    Settings.UndoMax = 77;
    ASSERT_TRUE(Close());
    EXPECT_TRUE(Shown(QStringLiteral("Die Worteliste konnte nicht gespeichert werden!")));
    EXPECT_EQ(TMemIniFile(SettingsFile()).ReadString("UNDO", "max", ""), "77");
    EXPECT_EQ(test::ReadFileBytes(words).size(), 3 * WordRecordSize);
}

struct TFirstWorkCase {
    const char* Label;
    const char* CommandLine; // "good", "missing", "damaged" or ""
    int Copy; // 0 none, 1 answered "Ja", 2 answered "Nein"
    int Option;
    const char* Expected; // "good", "copy" or "empty"
    bool CopyKept;
    const char* Message; // a message that must be shown, or ""
};

class FirstWorkTest : public test::MainWindowTest, public ::testing::WithParamInterface<TFirstWorkCase> { };

TEST_P(FirstWorkTest, ChoosesTheFirstWork)
{
    const TFirstWorkCase& c = GetParam();
    const std::string good = SaveSampleWork("gut.mvd", 1);
    const std::string copySource = SaveSampleWork("kopie.mvd", 3);
    const std::string damaged = (root / "docs" / "kaputt.mvd").string();
    std::vector<uint8_t> bytes = test::ReadFileBytes(good);
    bytes.resize(bytes.size() / 2);
    test::WriteFileBytes(damaged, bytes);
    WriteText(SettingsFile(),
        "[Start]\nOption=" + std::to_string(c.Option)
            + "\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    if (c.Copy) {
        fs::create_directories(DataFolder() + "webinfo");
        fs::copy_file(copySource, AutosaveCopy());
        // The work file was saved before the copy: it holds less.
        SaveSampleWork("kopie.mvd", 2);
        answers.push_back(c.Copy == 1 ? TAnswer::Yes : TAnswer::No);
    }
    const std::string cl = c.CommandLine;
    if (cl == "good")
        options.Arguments = { good };
    else if (cl == "missing")
        options.Arguments = { (root / "docs" / "fehlt.mvd").string() };
    else if (cl == "damaged")
        options.Arguments = { damaged };
    Start();

    const std::string expected = c.Expected;
    const TWork& work = CurrentWork();
    if (expected == "good") {
        EXPECT_EQ(work.Header.FilePath, good);
        EXPECT_EQ(work.VoiceList[0]->Bars[0]->Elements.Count(), 1);
        EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    } else if (expected == "copy") {
        EXPECT_EQ(work.Header.FilePath, AutosaveCopy());
        EXPECT_EQ(work.VoiceList[0]->Bars[0]->Elements.Count(), 3);
        // A recovered work has not been saved anywhere yet.
        EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
    } else {
        EXPECT_EQ(work.Header.FilePath, AnonymousWorkPath);
        ASSERT_EQ(work.VoiceList.Count(), 1);
        EXPECT_EQ(work.VoiceList[0]->Bars.Count(), 1);
        EXPECT_EQ(work.VoiceList[0]->Bars[0]->Elements.Count(), 0);
    }
    EXPECT_EQ(fs::exists(AutosaveCopy()), c.CopyKept);
    if (*c.Message) {
        const std::vector<QString> shown = Messages();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
            [&](const QString& text) { return text.startsWith(QString::fromUtf8(c.Message)); }))
            << c.Label;
    }
    EXPECT_TRUE(answers.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FirstWorkTest,
    ::testing::Values(TFirstWorkCase { "good", "good", 0, 2, "good", false, "" },
        TFirstWorkCase { "goodOption0", "good", 0, 0, "good", false, "" },
        TFirstWorkCase { "missingOption0", "missing", 0, 0, "empty", false, "Die Datei „" },
        TFirstWorkCase { "missingOption2", "missing", 0, 2, "empty", false, "Die Datei „" },
        TFirstWorkCase {
            "damaged", "damaged", 0, 2, "empty", false, "Datenübernahme von Werkdatei nicht erfolgreich!" },
        TFirstWorkCase { "copyYesBeatsCommandLine", "good", 1, 2, "copy", true, "" },
        TFirstWorkCase { "copyNo", "good", 2, 2, "good", false, "" },
        TFirstWorkCase { "copyNoEmpty", "", 2, 0, "empty", false, "" },
        TFirstWorkCase { "option1", "", 0, 1, "empty", false, "" }),
    [](const ::testing::TestParamInfo<TFirstWorkCase>& info) { return std::string(info.param.Label); });

// A score named on the command line opens as "Öffnen..." opens it: into the
// empty work a start makes, whose fonts, view and concept sheet it takes
// on, so the concept line shows its bars as wide as there and a save keeps
// the same work.
TEST_F(StartUpTest, AScoreNamedOnTheCommandLineOpensAsTheOpenCommandOpensIt)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    const std::string score = (root / "docs" / "AmazingGrace.xml").string();
    fs::create_directories(root / "docs");
    fs::copy_file(test::TestDataDir() / "musicxml" / "scores" / "AmazingGrace.xml", score);
    beforeStart = [] {
        InstallEditingHooks();
        MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
    };
    // The concept line's columns as a window of the usual size lays them
    // out: bar, spacing sums and place.
    using TColumns = std::vector<std::tuple<int, int32_t, int32_t, int32_t>>;
    const auto line = [](Tgrundwindow& w) {
        w.resize(1600, 1000);
        QApplication::processEvents();
        w.notenscroll->viewport()->grab();
        TColumns columns;
        for (int i = 0; i < w.ScoreView->BarColumns.Count(); ++i) {
            const TBarColumn& c = *w.ScoreView->BarColumns.At(i);
            columns.emplace_back(c.Bar, c.Spacing.FixedSum, c.Spacing.FlexibleSum, c.X);
        }
        return columns;
    };
    options.Arguments = { score };
    const TColumns fromCommandLine = line(Start());
    const uint64_t work = ComputeWorkDigest(CurrentWork());
    EXPECT_EQ(Settings.RecentFiles[0], score);
    Stop();

    options.Arguments = {};
    Tgrundwindow& w = Start();
    ASSERT_TRUE(w.CMWerkladen(score));
    const TColumns opened = line(w);
    ASSERT_GT(opened.size(), 3u);
    EXPECT_EQ(fromCommandLine, opened);
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), work);
}

// An autosave copy goes unasked only where its work file holds everything
// it holds: the same work, or a work saved after the copy was written. The
// files' times say nothing, since a copy or a sync tool touches a file.
// (The test's folder is named after it: a name with "autosave" in it would
// make every path in it a reserved one.)
TEST_F(StartUpTest, ARescueCopyGoesUnaskedOnlyWhereItsWorkFileHoldsIt)
{
    struct TCopyCase {
        const char* What;
        int NotesAfterSave; // added before the autosave
        int SavesAfterCopy; // each after a further note
        bool WorkTouched; // else the copy is touched
        bool Asked;
    };
    const TCopyCase cases[] = {
        { "autosaved unchanged after the save", 0, 0, false, false },
        { "more in the copy, the work file touched since", 2, 0, true, true },
        { "more in the copy and the copy touched since", 2, 0, false, true },
        { "saved twice after the copy, the copy touched since", 1, 2, false, false },
    };
    const std::string work = (root / "docs" / "werk.mvd").string();
    fs::create_directories(root / "docs");
    fs::create_directories(DataFolder() + "webinfo");
    WriteText(SettingsFile(), "[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    for (const TCopyCase& c : cases) {
        SCOPED_TRACE(c.What);
        Stop();
        test::ResetModelForTest();
        ProgramSettings.FileBackup = 0;
        ProgramSettings.AutosaveFolder = DataFolder() + "webinfo";
        TVoice* voice = test::AddVoice(2);
        CurrentWork().ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(0));
        test::AddElement(voice->Bars[0], 20, 0);
        ASSERT_EQ(SaveWork(work, true, false), TSaveResult::Saved);
        int notes = 1;
        for (int n = 0; n < c.NotesAfterSave; ++n)
            test::AddElement(voice->Bars[0], 20, notes++);
        ASSERT_EQ(SaveWork(work, true, true), TSaveResult::Saved);
        for (int n = 0; n < c.SavesAfterCopy; ++n) {
            test::AddElement(voice->Bars[0], 20, notes++);
            ASSERT_EQ(SaveWork(work, true, false), TSaveResult::Saved);
        }
        ASSERT_TRUE(fs::exists(AutosaveCopy()));
        const std::string touched = c.WorkTouched ? work : AutosaveCopy();
        fs::last_write_time(touched, fs::file_time_type::clock::now() + std::chrono::hours(1));
        asked.clear();
        if (c.Asked)
            answers.push_back(TAnswer::No);
        Start();
        EXPECT_EQ(asked.size(), c.Asked ? 1u : 0u);
        if (!asked.empty()) {
            EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Es existiert eine Autosave-Kopie! Diese laden?")));
        }
        EXPECT_FALSE(fs::exists(AutosaveCopy()));
        EXPECT_TRUE(answers.empty());
    }
}

TEST_F(StartUpTest, ALastWorkThatIsGoneIsNamed)
{
    const std::string gone = (root / "docs" / "weg.mvd").string();
    WriteText(SettingsFile(),
        "[Start]\nOption=0\n[FILE]\nWERKDATEI=" + gone
            + "\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    Start();
    EXPECT_TRUE(Shown(QString::fromStdString(
        "Letzte Datei " + gone + " nicht mehr verfügbar! Start mit einer leeren Datei!")));
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 1);
}

TEST_F(StartUpTest, ClosingAsksOnlyForAChangedWork)
{
    Start();
    ASSERT_TRUE(Close());
    EXPECT_TRUE(asked.empty());
}

TEST_F(StartUpTest, ClosingANeverSavedWork)
{
    Start();
    ChangeWork();
    // "Ja", then the save dialog is cancelled: the program stays.
    answers = { TAnswer::Yes };
    EXPECT_FALSE(window->close());
    EXPECT_EQ(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count(), 1);

    // "Ja", a file that exists, and the overwrite is declined: the program
    // stays and nothing is written.
    const std::string existing = SaveSampleWork("da.mvd");
    const auto before = test::ReadFileBytes(existing);
    Start();
    ChangeWork();
    answers = { TAnswer::Yes, TAnswer::No };
    saveAs = { existing };
    EXPECT_FALSE(window->close());
    EXPECT_EQ(test::ReadFileBytes(existing), before);
    EXPECT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);

    // "Nein" closes, and the autosave copy goes.
    window->Autosaveauslsen1Click();
    ASSERT_TRUE(fs::exists(AutosaveCopy()));
    answers = { TAnswer::No };
    EXPECT_TRUE(Close());
    EXPECT_FALSE(fs::exists(AutosaveCopy()));
    EXPECT_EQ(Modes.ShuttingDown, 1);
}

TEST_F(StartUpTest, ARecoveredWorkIsKeptUntilSavedElsewhere)
{
    const std::string source = SaveSampleWork("alt.mvd", 2);
    fs::create_directories(DataFolder() + "webinfo");
    WriteText(SettingsFile(), "[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    fs::copy_file(source, AutosaveCopy());
    SaveSampleWork("alt.mvd", 1);
    answers = { TAnswer::Yes };
    Start();
    // Closing asks; cancelling keeps both the work and the copy.
    answers = { TAnswer::Cancel };
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(fs::exists(AutosaveCopy()));
    // Saving it under a name of its own ends the recovery.
    const std::string target = (root / "docs" / "gerettet.mvd").string();
    answers = { TAnswer::Yes };
    saveAs = { target };
    EXPECT_TRUE(Close());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(AutosaveCopy()));
    const TMemIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadString("File", "Werkdatei", ""), target);
}

TEST_F(StartUpTest, MenusComeFromTheRegistry)
{
    Tgrundwindow& w = Start();
    const QStringList expected = { "&Neu...", "Ö&ffnen...", "&Speichern", "Speichern als...", "Drucken...",
        "PDF-Export...", "Drucker ein&richten...", "Seite exportieren...", "Seite in Zwischenablage", "Beenden" };
    QStringList captions;
    for (QAction* a : w.Datei1->actions())
        if (!a->isSeparator() && a->isVisible())
            captions << a->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(captions, expected);
    // submenus hang in their menus
    const auto* extras = w.findChild<QMenu*>(QStringLiteral("Extras1"));
    ASSERT_NE(extras, nullptr);
    const auto* tablature = w.findChild<QMenu*>(QStringLiteral("Tabulaturtranskription1"));
    ASSERT_NE(tablature, nullptr);
    EXPECT_TRUE(extras->actions().contains(tablature->menuAction()));
    // the layout tool bar carries the page button between the page commands
    const auto* layoutBar = w.findChild<QToolBar*>(QStringLiteral("Adv_bar_layout"));
    ASSERT_NE(layoutBar, nullptr);
    ASSERT_NE(w.btn_Seite, nullptr);
    EXPECT_EQ(w.btn_Seite->toolTip(), QStringLiteral("Aktuell dargestellte Seitenzahl"));
    EXPECT_FALSE(w.SUPER1->menuAction()->isVisible());
    ASSERT_NE(w.FindAction(QStringLiteral("HelpAction")), nullptr);
    EXPECT_EQ(w.ActionLists[0].Name, QStringLiteral("MenuActionList"));
    EXPECT_EQ(w.ActionLists[11].Name, QStringLiteral("KlaviaturActnList"));
    for (const TActionList& list : w.ActionLists)
        for (QAction* a : list.Actions)
            EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
}

} // namespace
} // namespace mvd
