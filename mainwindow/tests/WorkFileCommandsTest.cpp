// Opening, saving, the recent files and the autosave.
#include "MainWindowTestSupport.h"

#include "Bar.h"
#include "BufferList.h"
#include "ChangeDetection.h"
#include "ImportLosses.h"
#include "MemoryStream.h"
#include "ModalWatch.h"
#include "PageLayouts.h"
#include "ScoreArea.h"
#include "WerkparamForm.h"
#include "WorkFile.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <sys/stat.h>

namespace mvd {
namespace {

namespace fs = std::filesystem;

class WorkFileCommandsTest : public test::MainWindowTest { };

TEST_F(WorkFileCommandsTest, ADamagedFileLeavesTheOpenWorkExactlyAsItWas)
{
    const std::string good = SaveSampleWork("gut.mvd", 2);
    const std::string damaged = (root / "docs" / "kaputt.mvd").string();
    std::vector<uint8_t> bytes = test::ReadFileBytes(good);
    bytes.resize(bytes.size() / 2);
    test::WriteFileBytes(damaged, bytes);
    options.Arguments = { good };
    Start();
    ChangeWork();
    UndoList().Add(std::make_unique<TBufferEntry>());
    const uint64_t digest = ComputeWorkDigest(CurrentWork());

    // The file is read before anything is asked: no question comes.
    EXPECT_FALSE(window->CMWerkladen(damaged));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Datenübernahme von Werkdatei nicht erfolgreich! Die Datei „")
        + QString::fromStdString(damaged) + QStringLiteral("“ ist ab Byte ")));
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest);
    EXPECT_EQ(CurrentWork().Header.FilePath, good);
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));

    // A file that is no work file at all.
    const std::string text = (root / "docs" / "notiz.mvd").string();
    test::WriteText(text, "kein Werk");
    EXPECT_FALSE(window->CMWerkladen(text));
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest);
    EXPECT_TRUE(asked.empty());
}

// The work as a save would write it, the header left as it was.
std::vector<uint8_t> SavedImage()
{
    TWork& work = CurrentWork();
    const TWorkHeader kept = work.Header;
    TMemoryStream stream;
    WriteWork(work, stream, false);
    work.Header = kept;
    return stream.Data;
}

// Bad input of every kind, opened over a changed work through "Öffnen..."
// and through the recent-file list: each gets one German message that names
// the file, and the open work stays byte for byte as it was, with its path,
// its changes and its undo list, so that a save afterwards keeps its music.
TEST_F(WorkFileCommandsTest, BadInputNeverTouchesTheOpenWork)
{
    const std::string work = SaveSampleWork("werk.mvd", 3);
    const fs::path docs = root / "docs";
    const std::vector<uint8_t> good = test::ReadFileBytes(work);
    std::vector<uint8_t> noise(300);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    struct TCase {
        std::string Name;
        std::vector<uint8_t> Bytes;
        bool Folder = false;
        const char* Why; // a word of the reason
        bool Pipe = false;
    };
    std::vector<TCase> cases;
    for (const char* ext : { ".mvd", ".~mvd", ".xml", ".mid", ".cap", ".mvs", ".txt", "", ".MID" }) {
        const std::string e = ext;
        const bool read = e == ".mvd" || e == ".~mvd" || e == ".xml";
        cases.push_back({ "leer" + e, {}, false, read ? "ist leer" : "ist kein Werk" });
        cases.push_back({ "zufall" + e, noise, false,
            e == ".xml" ? "keine lesbare MusicXML" : read ? "keine Melvard-Werkdatei" : "ist kein Werk" });
    }
    for (const char* ext : { ".mvd", ".xml", ".cap", ".mid" }) {
        cases.push_back({ std::string("ordner") + ext, {}, true, "ist ein Ordner, keine Datei." });
        cases.push_back({ std::string("pipe") + ext, {}, false, "ist keine gewöhnliche Datei.", true });
    }
    // XML that is no part-wise score whose parts give voices.
    const auto bytesOf = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    const std::string partList = "<part-list><score-part id=\"P1\"><part-name>A</part-name></score-part></part-list>";
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>> {
             { "seite.xml", "<!DOCTYPE html><html><head><title>Noten</title></head><body><p>Hallo</p></body></html>" },
             { "zeitweise.xml", "<?xml version=\"1.0\"?><score-timewise version=\"3.1\">" + partList
                     + "<measure number=\"1\"><part id=\"P1\"><note><pitch><step>C</step><octave>4</octave></pitch>"
                       "<duration>4</duration></note></part></measure></score-timewise>" },
             { "ohne-stimmen.xml", "<?xml version=\"1.0\"?><score-partwise version=\"3.1\">" + partList + "</score-partwise>" },
         })
        cases.push_back({ name, bytesOf(text), false, "keine lesbare MusicXML" });
    cases.push_back({ "halb.mvd", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), false,
        "beschädigt" });
    cases.push_back({ "kopf.~mvd", std::vector<uint8_t>(good.begin(), good.begin() + 40), false, "beschädigt" });
    std::vector<uint8_t> future = good;
    future[3] = 42;
    cases.push_back({ "zukunft.mvd", future, false, "Version 42" });
    const std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list><score-part "
                            "id=\"P1\"><part-name>A</part-name></score-part></part-list><part id=\"P1\"><measure";
    cases.push_back({ "halb.xml", std::vector<uint8_t>(xml.begin(), xml.end()), false, "keine lesbare MusicXML" });
    const std::vector<uint8_t> smf = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 3, 232, 'M', 'T', 'r', 'k', 0, 0,
        0, 4, 0, 0xFF, 0x2F, 0 };
    cases.push_back({ "lied.mid", smf, false, "ist kein Werk" });
    const std::string cap = "cap3-v:a";
    cases.push_back({ "lied.cap", std::vector<uint8_t>(cap.begin(), cap.end()), false, "Stimme/Importieren" });
    fs::create_directories(docs);
    for (const TCase& c : cases) {
        if (c.Folder)
            fs::create_directories(docs / c.Name);
        else if (c.Pipe)
            ASSERT_EQ(::mkfifo((docs / c.Name).c_str(), 0600), 0);
        else
            test::WriteFileBytes(docs / c.Name, c.Bytes);
    }

    options.Arguments = { work };
    Tgrundwindow& w = Start();
    ChangeWork();
    UndoList().Add(std::make_unique<TBufferEntry>());
    const std::vector<uint8_t> before = SavedImage();
    std::string chosen;
    w.ChooseOpenFile = [&chosen](const QString&, const QString&) { return chosen; };

    for (const TCase& c : cases) {
        const std::string path = (docs / c.Name).string();
        for (const bool fromRecentList : { false, true }) {
            SCOPED_TRACE(c.Name + (fromRecentList ? " from the recent list" : " through Öffnen"));
            TMessageService::Instance().ClearShown();
            if (fromRecentList) {
                w.aktualisiere_filelist(path);
                w.OpenRecentFile(1);
            } else {
                chosen = path;
                w.Laden1Click();
            }
            const std::vector<QString> shown = Messages();
            ASSERT_EQ(shown.size(), 1u);
            const QString& text = shown[0];
            EXPECT_TRUE(text.contains(QString::fromStdString(path))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.Why))) << text.toStdString();
            for (const char* internal : { "Listenindex", "basic_", "filesystem", "Is a directory", "Lesefehler",
                     "std::", "exception", "Unbekannter Fehler", "EGAL" })
                EXPECT_FALSE(text.contains(QString::fromLatin1(internal))) << text.toStdString();
            EXPECT_EQ(SavedImage(), before);
            EXPECT_EQ(CurrentWork().Header.FilePath, work);
            EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
            EXPECT_EQ(UndoList().Count(), 1);
        }
    }
    EXPECT_TRUE(asked.empty());

    // Saving afterwards writes the open work over its file, music and all.
    w.Speichern1Click();
    TWork saved;
    TMemoryStream stream;
    ASSERT_TRUE(LoadFileToStream(work, stream));
    ASSERT_TRUE(LoadWork(saved, stream, true));
    ASSERT_EQ(saved.VoiceList.Count(), 1);
    EXPECT_EQ(saved.VoiceList[0]->Bars[0]->Elements.Count(), 4);
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
}

// A valid work file without voices opens without a word and with what a
// new work has to be edited: one voice of one bar on the concept sheet.
TEST_F(WorkFileCommandsTest, AWorkWithoutVoicesOpensReadyForEntry)
{
    test::ResetModelForTest();
    const std::string path = (root / "docs" / "stimmlos.mvd").string();
    fs::create_directories(root / "docs");
    ProgramSettings.FileBackup = 0;
    ASSERT_EQ(SaveWork(path, true, false), TSaveResult::Saved);
    Tgrundwindow& w = Start();
    TMessageService::Instance().ClearShown();
    ASSERT_TRUE(w.CMWerkladen(path));
    EXPECT_TRUE(Messages().empty());
    TWork& work = CurrentWork();
    ASSERT_EQ(work.VoiceList.Count(), 1);
    ASSERT_EQ(work.VoiceList[0]->Bars.Count(), 1);
    EXPECT_EQ(work.VoiceList[0]->Bars[0]->Header.NominalLength, NominalBarLength(4, 4));
    ASSERT_EQ(work.ConceptSystemDef.Staves.Count(), 1);
    EXPECT_EQ(work.ConceptSystemDef.Staves[0]->Voice, 0);
    EXPECT_EQ(Cursor.Stiak, 0);
    EXPECT_EQ(work.Header.FilePath, path);
    EXPECT_TRUE(IsWorkUnchanged(work));
}

// An autosave copy is no save: a work opened and left alone still counts
// as unchanged afterwards, closing asks nothing, and a clean end removes
// the copy.
TEST_F(WorkFileCommandsTest, TheTimedCopyLeavesAnUntouchedWorkUnchanged)
{
    // A work saved on another day: the copy is stamped with today.
    const std::string path = SaveSampleWork("alt.mvd", 2);
    {
        TWork old;
        TMemoryStream stream;
        ASSERT_TRUE(LoadFileToStream(path, stream));
        ASSERT_TRUE(LoadWork(old, stream, true));
        old.Header.DateSaved = 40000;
        old.Header.CursorElement = 7;
        ASSERT_TRUE(WriteWork(old, stream, false));
        ASSERT_TRUE(SaveStreamToFile(stream, path));
    }
    test::WriteText(
        SettingsFile(), "[Start]\nAutosave=1\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    options.Arguments = { path };
    Tgrundwindow& w = Start();
    ASSERT_TRUE(IsWorkUnchanged(CurrentWork()));
    clock = clock.addSecs(61);
    w.Timer1Timer();
    ASSERT_TRUE(fs::exists(AutosaveCopy()));
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    w.RefreshRescueImage();
    EXPECT_FALSE(HasRescueImage());
    // The copy holds the stamps of a save.
    TWork copy;
    TMemoryStream stream;
    ASSERT_TRUE(LoadFileToStream(AutosaveCopy(), stream));
    ASSERT_TRUE(LoadWork(copy, stream, true));
    EXPECT_NE(copy.Header.DateSaved, 40000);
    ASSERT_TRUE(Close());
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(fs::exists(AutosaveCopy()));
}

TEST_F(WorkFileCommandsTest, OpeningReplacesTheWorkAndKeepsTheWholePath)
{
    const std::string path = SaveSampleWork("kurz.mvd", 2);
    fs::path folder = root / "docs";
    for (int i = 0; i < 5; ++i)
        folder /= std::string(60, char('a' + i));
    fs::create_directories(folder);
    const std::string longPath = (folder / "lied.mvd").string();
    ASSERT_GT(longPath.size(), 300u);
    fs::copy_file(path, longPath);
    Start();
    ASSERT_TRUE(window->CMWerkladen(longPath));
    EXPECT_EQ(CurrentWork().Header.FilePath, longPath);
    EXPECT_EQ(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count(), 2);
    ChangeWork();
    window->Speichern1Click();
    // The save went to the same long-named file, not to a cut name.
    EXPECT_EQ(CurrentWork().Header.FilePath, longPath);
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2); // the file and its backup
    // What the status line said of the save is gone once another work is
    // open.
    const QLabel* status = window->findChild<QLabel*>(QStringLiteral("StatusPanel4"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Speichern von Werk ")))
        << status->text().toStdString();
    ASSERT_TRUE(window->CMWerkladen(path));
    EXPECT_EQ(status->text(), QString());
}

// MusicXML opens under ".xml" and ".musicxml" in any case, from the command
// line and from "Öffnen...", whose filter offers both.
TEST_F(WorkFileCommandsTest, MusicXmlOpensUnderEitherName)
{
    std::vector<std::string> imported;
    // A stand-in import: one voice of one bar.
    beforeStart = [&] {
        MainWindowHooks().ImportMusicXml = [&](const std::string& path) {
            imported.push_back(path);
            InsertNewVoice(0);
            ClearBar(VoiceList()[0]->Bars.Add(CreateBar()));
            return true;
        };
    };
    fs::create_directories(root / "docs");
    const auto file = [&](const std::string& name) {
        const std::string path = (root / "docs" / name).string();
        test::WriteText(path, "<score-partwise/>");
        return path;
    };
    const std::string fromCommandLine = file("lied.musicxml");
    options.Arguments = { fromCommandLine };
    Start();
    EXPECT_EQ(imported, (std::vector<std::string> { fromCommandLine }));
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 1);

    QString filter;
    window->ChooseOpenFile = [&](const QString&, const QString& f) {
        filter = f;
        return file("Lied.MusicXML");
    };
    window->Laden1Click();
    EXPECT_TRUE(filter.contains(QStringLiteral("music XML (*.xml *.musicxml)"))) << filter.toStdString();
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[1], (root / "docs" / "Lied.MusicXML").string());
}

// What an import could not take is named in one task dialog once the
// score is open, from the command line and from "Öffnen...", with the file
// as its footer; a work file says nothing of the kind.
TEST_F(WorkFileCommandsTest, WhatAnImportLeftOutIsNamedOnceTheScoreIsOpen)
{
    beforeStart = [&] {
        MainWindowHooks().ImportMusicXml = [&](const std::string&) {
            ImportLosses().Clear();
            ImportLosses().Add(TImportLoss::ChordWithoutRoot, 2);
            InsertNewVoice(0);
            ClearBar(VoiceList()[0]->Bars.Add(CreateBar()));
            return true;
        };
    };
    fs::create_directories(root / "docs");
    const std::string score = (root / "docs" / "lied.xml").string();
    test::WriteText(score, "<score-partwise/>");
    const QString text = QString::fromUtf8("Nicht alles aus der Datei wurde \u00fcbernommen:\n"
                                           "2 Akkordsymbole ohne Grundton ausgelassen");
    const auto named = [&] {
        int count = 0;
        for (const TMessageRecord& r : TMessageService::Instance().Shown())
            if (r.Text == text && r.Footer == QString::fromStdString(score))
                ++count;
        return count;
    };
    options.Arguments = { score };
    Start();
    EXPECT_EQ(named(), 1);
    window->ChooseOpenFile = [&](const QString&, const QString&) { return score; };
    window->Laden1Click();
    EXPECT_EQ(named(), 2);
    EXPECT_TRUE(ImportLosses().Empty());
    const std::string work = SaveSampleWork("werk.mvd");
    TMessageService::Instance().ClearShown();
    window->CMWerkladen(work);
    EXPECT_EQ(named(), 0);
}

TEST_F(WorkFileCommandsTest, TheScoreAreaShowsTheConceptLineOfTheOpenedWork)
{
    const std::string first = SaveSampleWork("eins.mvd", 3);
    const std::string second = SaveSampleWork("zwei.mvd", 1);
    options.Arguments = { first };
    Tgrundwindow& w = Start();
    w.resize(900, 600);
    QApplication::processEvents();
    ASSERT_NE(w.ScoreView, nullptr);
    ASSERT_FALSE(w.ScoreView->BarColumns.Empty());
    // Staff lines are drawn into the score area.
    const QImage shown = w.notenscroll->notenwindow->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GE(dark, 500);

    // Another work replaces the line, which starts again at its cursor bar.
    w.ScoreView->FirstBar = 1;
    ASSERT_TRUE(w.CMWerkladen(second));
    QApplication::processEvents();
    ASSERT_FALSE(w.ScoreView->BarColumns.Empty());
    EXPECT_EQ(w.ScoreView->FirstBar, Cursor.Taak);
    EXPECT_EQ(w.ScoreView->BarColumns.First()->Bar, Cursor.Taak);
}

TEST_F(WorkFileCommandsTest, RecentList)
{
    Tgrundwindow& w = Start();
    for (int i = 1; i <= 9; ++i)
        w.aktualisiere_filelist("/n/" + std::to_string(i) + ".mvd");
    EXPECT_EQ(Settings.RecentFiles[0], "/n/9.mvd");
    EXPECT_EQ(Settings.RecentFiles[8], "/n/1.mvd");
    // A name already listed moves to the top without a duplicate.
    w.aktualisiere_filelist("/n/5.mvd");
    EXPECT_EQ(Settings.RecentFiles[0], "/n/5.mvd");
    EXPECT_EQ(Settings.RecentFiles[1], "/n/9.mvd");
    EXPECT_EQ(std::count(Settings.RecentFiles.begin(), Settings.RecentFiles.end(), "/n/5.mvd"), 1);
    // A tenth name drops the last entry.
    w.aktualisiere_filelist("/n/10.mvd");
    EXPECT_EQ(Settings.RecentFiles[8], "/n/2.mvd");
    // Reserved paths never enter.
    w.aktualisiere_filelist(DataFolder() + "webinfo/autosave.mvd");
    w.aktualisiere_filelist("ANONYMUS");
    EXPECT_EQ(Settings.RecentFiles[0], "/n/10.mvd");
    // Captions carry the number and at most 30 characters.
    w.aktualisiere_filelist("/home/benutzer/Noten/Sammlungen/Volksmusik/Polka.mvd");
    const QString caption = w.RecentFileItems[0]->text();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("&1 ")));
    EXPECT_EQ(caption.size(), 3 + 30);
}

TEST_F(WorkFileCommandsTest, ADeletedRecentFileKeepsTheOpenWork)
{
    const std::string path = SaveSampleWork("weg.mvd");
    options.Arguments = { path };
    Start();
    fs::remove(path);
    const std::string other = "/n/anderes.mvd";
    window->aktualisiere_filelist(other);
    const uint64_t digest = ComputeWorkDigest(CurrentWork());
    TMessageService::Instance().ClearShown();
    window->OpenRecentFile(2);
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest);
    // Said, and the list keeps its order.
    EXPECT_EQ(Messages(), std::vector<QString> { QStringLiteral("Die Datei \u201E") + QString::fromStdString(path)
                              + QStringLiteral("\u201C gibt es nicht.") });
    EXPECT_EQ(Settings.RecentFiles[0], other);
    EXPECT_EQ(Settings.RecentFiles[1], path);
}

// "Öffnen..." with a name that is gone says so, and neither the open work
// nor the recent-file list changes.
TEST_F(WorkFileCommandsTest, OpeningANameThatIsGoneSaysSoAndKeepsTheList)
{
    const std::string work = SaveSampleWork("werk.mvd", 2);
    const fs::path docs = root / "docs";
    fs::create_symlink(docs / "nirgends.mvd", docs / "verwaist.mvd");
    fs::create_symlink(docs / "schleife2.mvd", docs / "schleife1.mvd");
    fs::create_symlink(docs / "schleife1.mvd", docs / "schleife2.mvd");
    options.Arguments = { work };
    Tgrundwindow& w = Start();
    ChangeWork();
    const uint64_t digest = ComputeWorkDigest(CurrentWork());
    const std::array<std::string, 9> list = Settings.RecentFiles;
    std::string chosen;
    w.ChooseOpenFile = [&chosen](const QString&, const QString&) { return chosen; };
    for (const char* name : { "fehlt.mvd", "verwaist.mvd", "schleife1.mvd" }) {
        SCOPED_TRACE(name);
        chosen = (docs / name).string();
        TMessageService::Instance().ClearShown();
        w.Laden1Click();
        EXPECT_EQ(Messages(), std::vector<QString> { QStringLiteral("Die Datei \u201E") + QString::fromStdString(chosen)
                                  + QStringLiteral("\u201C gibt es nicht.") });
        EXPECT_EQ(Settings.RecentFiles, list);
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest);
        EXPECT_EQ(CurrentWork().Header.FilePath, work);
    }
    EXPECT_TRUE(asked.empty());
}

// "Öffnen..." starts in the folder of the last work after a restart too,
// whether this start opened that work or an empty one: the settings file
// keeps the work's path. A folder that has gone gives the works folder.
TEST_F(WorkFileCommandsTest, OpenStartsInTheLastWorksFolderAfterARestart)
{
    const fs::path songs = root / "lieder";
    fs::create_directories(songs);
    std::string folder;
    const auto openStartsIn = [this, &folder] {
        folder.clear();
        MainWindowHooks().ChooseFile = [&folder](const TFileChoice& choice) {
            folder = choice.Folder;
            return std::string();
        };
        window->Laden1Click();
        return folder;
    };
    Start();
    ChangeWork();
    saveAs = { (songs / "lied.mvd").string() };
    ASSERT_TRUE(window->SaveWorkAs());
    ASSERT_TRUE(Close());
    struct TCase {
        const char* Option; // what the start opens: 0 the last work, 2 an empty one
        bool FolderGone;
        fs::path Expected;
    };
    for (const TCase& c : { TCase { "0", false, songs }, TCase { "2", false, songs }, TCase { "2", true, root / "docs" } }) {
        SCOPED_TRACE(std::string("start option ") + c.Option + (c.FolderGone ? ", folder gone" : ""));
        TMemIniFile ini(SettingsFile());
        ini.WriteString("Start", "Option", c.Option);
        ini.UpdateFile();
        if (c.FolderGone)
            fs::rename(songs, root / "woanders");
        Start();
        EXPECT_EQ(openStartsIn(), c.Expected.string() + "/");
        ASSERT_TRUE(Close());
    }
}

TEST_F(WorkFileCommandsTest, SaveAsCancelledChangesNothing)
{
    Start();
    ChangeWork();
    const QString caption = window->windowTitle();
    EXPECT_FALSE(window->SaveWorkAs());
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
    EXPECT_TRUE(Settings.RecentFiles[0].empty());
    // "&Speichern" on a never-saved work goes through the save dialog.
    saveAs = { (root / "docs" / "neu").string() };
    window->Speichern1Click();
    EXPECT_EQ(CurrentWork().Header.FilePath, (root / "docs" / "neu.mvd").string());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("MELVARD 2.00 - Build 198 - neu.mvd"));
    EXPECT_EQ(Settings.RecentFiles[0], CurrentWork().Header.FilePath);
}

// "Speichern als" onto a name that is taken asks first, a link that leads
// nowhere too (the save creates the file it names); onto a name under
// which no file can stand the message says why.
TEST_F(WorkFileCommandsTest, SaveAsOntoALinkAsksOrNamesTheReason)
{
    const fs::path docs = root / "docs";
    fs::create_directories(docs / "ordner");
    fs::create_symlink(docs / "nirgends.mvd", docs / "verwaist.mvd");
    fs::create_symlink(docs / "schleife2.mvd", docs / "schleife1.mvd");
    fs::create_symlink(docs / "schleife1.mvd", docs / "schleife2.mvd");
    fs::create_symlink(docs / "ordner", docs / "ordnerlink.mvd");
    Start();
    ChangeWork();
    const QString overwrite = QStringLiteral("Datei existiert bereits! \u00DCberschreiben?");
    const QString failed = QStringLiteral("Abspeichern des Werkes nicht gelungen!");
    const auto quoted = [](const fs::path& path) {
        return QStringLiteral("Fehler beim Speichern aufgetreten! \u201E") + QString::fromStdString(path.string())
            + QStringLiteral("\u201C");
    };

    // Declined: nothing is written, the link still leads nowhere.
    saveAs = { (docs / "verwaist.mvd").string() };
    answers = { TAnswer::No };
    EXPECT_FALSE(window->SaveWorkAs());
    EXPECT_EQ(asked, std::vector<QString> { overwrite });
    EXPECT_FALSE(fs::exists(docs / "nirgends.mvd"));
    EXPECT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
    // Taken: the file is made where the link points, and the link stays.
    asked.clear();
    saveAs = { (docs / "verwaist.mvd").string() };
    answers = { TAnswer::Yes };
    EXPECT_TRUE(window->SaveWorkAs());
    EXPECT_EQ(asked, std::vector<QString> { overwrite });
    EXPECT_TRUE(fs::is_symlink(docs / "verwaist.mvd"));
    EXPECT_TRUE(fs::is_regular_file(docs / "nirgends.mvd"));
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));

    const struct {
        const char* Name;
        QString Reason;
    } refused[] = {
        { "schleife1.mvd", QStringLiteral(" ist eine Verkn\u00FCpfung, die im Kreis f\u00FChrt und auf keine Datei zeigt.") },
        { "ordnerlink.mvd", QStringLiteral(" ist eine Verkn\u00FCpfung auf einen Ordner, keine Datei.") },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        ChangeWork();
        asked.clear();
        TMessageService::Instance().ClearShown();
        saveAs = { (docs / c.Name).string() };
        EXPECT_FALSE(window->SaveWorkAs());
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(Messages(), (std::vector<QString> { quoted(docs / c.Name) + c.Reason, failed }));
        EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
    }
    EXPECT_TRUE(fs::is_symlink(docs / "schleife1.mvd"));
    EXPECT_TRUE(fs::is_empty(docs / "ordner"));
}

TEST_F(WorkFileCommandsTest, AutosaveWithTheClock)
{
    test::WriteText(
        SettingsFile(), "[Start]\nAutosave=1\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    Tgrundwindow& w = Start();
    ChangeWork();
    std::vector<QString> panel;
    MainWindowHooks().warnung = [&](const std::string& text) {
        panel.push_back(QString::fromLatin1(text.c_str()));
        w.warnung(panel.back());
    };

    clock = clock.addSecs(60);
    w.Timer1Timer();
    EXPECT_FALSE(fs::exists(AutosaveCopy())); // exactly 60 s: not yet

    // Nothing is written while a command runs.
    clock = clock.addSecs(10);
    Modes.CommandBusy = true;
    w.Timer1Timer();
    EXPECT_FALSE(fs::exists(AutosaveCopy()));
    Modes.CommandBusy = false;

    w.Timer1Timer();
    ASSERT_TRUE(fs::exists(AutosaveCopy()));
    EXPECT_EQ(panel, std::vector<QString> { QStringLiteral("AUTOSAVE aktiv") });
    EXPECT_EQ(w.StatusPanel(4), QString());
    EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
    EXPECT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);

    // A copy that cannot be written leaves its message.
    fs::remove(AutosaveCopy());
    fs::create_directory(AutosaveCopy()); // a folder in the way
    clock = clock.addSecs(61);
    w.Timer1Timer();
    EXPECT_EQ(w.StatusPanel(4), QStringLiteral("Sicherhheitsspeicherung des Werkes nicht gelungen!"));
    fs::remove(AutosaveCopy());
}

// The work the rescue image holds; false when there is none or it cannot
// be read.
bool ReadRescueImage(TWork& into)
{
    if (!HasRescueImage())
        return false;
    TMemoryStream stream;
    stream.Data = *RescueImage();
    return LoadWork(into, stream, true);
}

TEST_F(WorkFileCommandsTest, TheRescueImageFollowsTheWork)
{
    Tgrundwindow& w = Start();
    w.RefreshRescueImage();
    EXPECT_FALSE(HasRescueImage()); // nothing unsaved
    ChangeWork();
    w.RefreshRescueImage();
    ASSERT_TRUE(HasRescueImage());
    // The image is a whole work file of the changed work.
    TWork loaded;
    ASSERT_TRUE(ReadRescueImage(loaded));
    EXPECT_EQ(ComputeWorkDigest(loaded), ComputeWorkDigest(CurrentWork()));
    // Not taken in the middle of a command.
    ChangeWork();
    Modes.NoUpdate = true;
    w.RefreshRescueImage();
    EXPECT_NE(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));
    Modes.NoUpdate = false;
    // The timer looks again only after input that may have changed the work.
    w.RefreshRescueImage();
    ASSERT_EQ(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));
    ChangeWork();
    w.Timer1Timer();
    EXPECT_NE(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(w.notenscroll, &key);
    w.Timer1Timer();
    EXPECT_EQ(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));
    // Saving empties it.
    saveAs = { (root / "docs" / "x.mvd").string() };
    ASSERT_TRUE(w.SaveWorkAs());
    EXPECT_FALSE(HasRescueImage());
}

// A change reaches the rescue image a moment after the last input, not
// only at the ten-second tick: input arms a single-shot timer, which every
// further input puts back, and which checks the work when it runs out.
TEST_F(WorkFileCommandsTest, TheRescueImageFollowsAChangeAfterAPauseInInput)
{
    Tgrundwindow& w = Start();
    auto* idle = w.findChild<QTimer*>(QStringLiteral("RescueIdleTimer"));
    ASSERT_TRUE(idle);
    EXPECT_TRUE(idle->isSingleShot());
    EXPECT_LE(idle->interval(), 2000);
    EXPECT_FALSE(idle->isActive());
    ChangeWork();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(w.notenscroll, &key);
    ASSERT_TRUE(idle->isActive());
    EXPECT_FALSE(HasRescueImage());
    // The timer running out, as the event loop delivers it.
    QTimerEvent expired(idle->timerId());
    QCoreApplication::sendEvent(idle, &expired);
    EXPECT_FALSE(idle->isActive());
    ASSERT_TRUE(HasRescueImage());
    EXPECT_EQ(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));
    EXPECT_EQ(*RescueImage(), SavedImage());
    // Closing stops it: no check runs on a window being closed.
    QCoreApplication::sendEvent(w.notenscroll, &key);
    ASSERT_TRUE(idle->isActive());
    w.FormClose();
    EXPECT_FALSE(idle->isActive());
}

// A dialog cancelled, by the menu or by its key, costs no pass over the
// work, not even at the next tick; the work dialog shows the checksum the
// last check found. Edits after it still reach the rescue copy: by input,
// and by an undoable edit that came without any (as MIDI recording makes).
TEST_F(WorkFileCommandsTest, ACancelledDialogChecksNothingAndLaterEditsAreStillRescued)
{
    Tgrundwindow& w = Start();
    ChangeWork();
    w.RefreshRescueImage();
    ASSERT_TRUE(HasRescueImage());
    const QString checksum = QString::number(ComputeWorkChecksum(CurrentWork()));
    const uint64_t passes = WholeWorkPassCount();
    {
        QString shown;
        test::TModalQueue<Twerkparamform> answers({ [&](Twerkparamform& form) {
            shown = form.LPruefsumme->text();
            form.reject();
        } });
        w.FindAction(QStringLiteral("werkparamactn"))->trigger();
        EXPECT_TRUE(answers.Done());
        EXPECT_TRUE(shown.contains(QStringLiteral("fsumme: ") + checksum + QLatin1Char('/'))) << shown.toStdString();
    }
    {
        // F9 in the concept view.
        test::TModalQueue<QDialog> answers({ [](QDialog& d) { d.reject(); } });
        QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QCoreApplication::sendEvent(w.notenscroll, &f9);
        EXPECT_TRUE(answers.Done());
        EXPECT_EQ(answers.Titles, std::vector<QString> { QStringLiteral("Konzeptdarstellung") });
    }
    w.Timer1Timer();
    EXPECT_EQ(WholeWorkPassCount(), passes);

    ChangeWork();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(w.notenscroll, &key);
    w.Timer1Timer();
    EXPECT_EQ(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));

    TBar* bar = CurrentWork().VoiceList[0]->Bars[0];
    RecordBufferEntry("Aufnahme", BufferBars, 1, 0, 0, 0, TBufferSource { .Bar = bar }, UndoList(), 0);
    ChangeWork();
    w.Timer1Timer();
    EXPECT_EQ(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));
    // Nothing since: the tick leaves the work alone.
    const uint64_t afterEdit = WholeWorkPassCount();
    w.Timer1Timer();
    EXPECT_EQ(WholeWorkPassCount(), afterEdit);
}

// An edit, and at once a command that changes the work before its first
// dialog comes up: the edit goes into the image before the command changes
// anything, and the image holds nothing of the change the command has not
// finished (a new voice without bars, the copy of a voice before its
// parameters, a page set-up made for its dialog).
TEST_F(WorkFileCommandsTest, TheImageBeforeADialogHoldsNoHalfMadeChange)
{
    struct TRow {
        const char* Action;
        std::function<void()> Prepare;
    };
    const TRow rows[] = {
        { "Stimme_Neu_Actn", {} },
        { "StimmeDupActn", {} },
        { "Seiteneinstellungen_Actn",
            [this] {
                test::AddOneLineLayout(CurrentWork(), 1, 2);
                window->SwitchScoreView(0);
                Cursor.aktzeile = 1;
            } },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Action);
        Tgrundwindow& w = Start();
        if (row.Prepare)
            row.Prepare();
        ChangeWork();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(w.notenscroll, &key);
        const uint64_t before = ComputeWorkDigest(CurrentWork());
        const int voices = CurrentWork().VoiceList.Count();
        const int items = CurrentWork().LayoutList.Empty() ? 0 : CurrentWork().LayoutList[0]->Items.Count();
        test::TModalQueue<QDialog> answers({ [&](QDialog& dialog) {
            dialog.reject();
            TWork imaged;
            ASSERT_TRUE(ReadRescueImage(imaged));
            EXPECT_EQ(ComputeWorkDigest(imaged), before);
            EXPECT_EQ(imaged.VoiceList.Count(), voices);
            EXPECT_EQ(imaged.LayoutList.Empty() ? 0 : imaged.LayoutList[0]->Items.Count(), items);
        } });
        QAction* command = w.FindAction(QString::fromLatin1(row.Action));
        command->setEnabled(true);
        command->trigger();
        EXPECT_TRUE(answers.Done());
        Stop();
    }
}

TEST_F(WorkFileCommandsTest, ASecondInstanceLeavesTheCopyAlone)
{
    Tgrundwindow& first = Start();
    ASSERT_TRUE(first.OwnsAutosaveCopy());
    test::WriteFileBytes(AutosaveCopy(), { 1, 2, 3 });
    // Another live instance holds the lock: no offer, no autosave, no delete.
    auto second = std::make_unique<Tgrundwindow>(options);
    second->show();
    EXPECT_FALSE(second->OwnsAutosaveCopy());
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(second->StatusPanel(4).isEmpty());
    second->Autosaveauslsen1Click();
    second->FormClose();
    second.reset();
    EXPECT_EQ(test::ReadFileBytes(AutosaveCopy()), (std::vector<uint8_t> { 1, 2, 3 }));
}

// A window that another running one keeps the copy from says so as long as
// it runs: also after it opened a work or made a new one, each of which
// empties the status line of what it said about the work before.
TEST_F(WorkFileCommandsTest, ASecondInstanceSaysSoWhateverWorkItShows)
{
    const std::string path = SaveSampleWork("alt.mvd", 2);
    Start();
    auto second = std::make_unique<Tgrundwindow>(options);
    second->RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Ok; };
    second->show();
    const QString notice
        = QStringLiteral("MELVARD läuft bereits: Autosave und Sicherheitskopie sind in diesem Fenster aus");
    EXPECT_EQ(second->StatusPanel(4), notice);
    second->warnung(QStringLiteral("Speichern von Werk ..."));
    ASSERT_TRUE(second->CMWerkladen(path));
    EXPECT_EQ(second->StatusPanel(4), notice);
    second->WerkNeu_ActnExecute();
    EXPECT_EQ(second->StatusPanel(4), notice);
    second->FormClose();
    second.reset();
    // The window that keeps the copy has nothing to say.
    ASSERT_TRUE(window->CMWerkladen(path));
    EXPECT_EQ(window->StatusPanel(4), QString());
}

} // namespace
} // namespace mvd
