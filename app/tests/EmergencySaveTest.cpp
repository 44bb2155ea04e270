// The end by a signal or an escaping exception, each in a child process that
// runs the program as its entry does: nothing of the work may be lost.
#include "MainWindowTestSupport.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "MemoryStream.h"
#include "MidiSystem.h"
#include "ProgramRun.h"
#include "RecordCodecs.h"
#include "ScoreArea.h"
#include "Selection.h"
#include "ViewWorks.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mvd {
namespace {

namespace fs = std::filesystem;

class EmergencySaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path()
            / ("mvd-emergency-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        options = test::MakeTestTree(root);
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(root);
    }

    // Runs the program in a child; started runs once its window is shown.
    // The child's wait status.
    int RunChild(const std::function<void(Tgrundwindow&)>& started,
        const std::function<TAnswer(const TMessageRecord&)>& answers = {})
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int argc = 1;
            char name[] = "melvard";
            char* argv[] = { name, nullptr };
            TMelvardApplication app(argc, argv);
            TMessageService::Instance().SetScript(
                answers ? answers : [](const TMessageRecord&) { return TAnswer::Ok; });
            const int code = RunProgram(app, options, started);
            std::fflush(nullptr);
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    std::string Copy() const { return options.Paths.UserDataFolder + "webinfo/autosave.mvd"; }
    std::string Note() const { return (root / "note.bin").string(); }

    static void Change() { test::AddElement(CurrentWork().VoiceList[0]->Bars[0], 20, 2); }
    // The work as it stands, as a work file beside the test.
    void NoteWork() const
    {
        TMemoryStream stream;
        TWork& work = CurrentWork();
        WriteWork(work, stream, false);
        test::WriteFileBytes(Note(), stream.Data);
    }
    static uint64_t DigestOfFile(const std::string& path)
    {
        TWork work;
        TMemoryStream stream;
        if (!LoadFileToStream(path, stream) || !LoadWork(work, stream, true))
            return 0;
        // Where the cursor stood and what every save stamps are no content.
        work.Header.CursorVoice = work.Header.LastLayout = work.Header.CursorElement = 0;
        work.Header.CursorBar = 0;
        work.Header.FixedWords = {};
        work.Header.DateSaved = 0;
        return ComputeWorkDigest(work);
    }

    // Ends the child by a crash a second after the pause that follows
    // input, once `first` has run: the work as it stood then beside the
    // test, and the elements of voice 0, bar 0 in "edited.txt". Timers run
    // out in the order of their ends, however busy the machine: the pause's
    // check comes before the crash.
    void CrashAfterThePause(Tgrundwindow& w, std::function<void()> first = {})
    {
        const auto* idle = w.findChild<QTimer*>(QStringLiteral("RescueIdleTimer"));
        QTimer::singleShot((idle ? idle->interval() : 0) + 1000, [this, first] {
            if (first)
                first();
            NoteWork();
            test::WriteText(
                root / "edited.txt", std::to_string(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count()));
            ::raise(SIGSEGV);
        });
    }

    // A work of voices x bars saved to path and opened from there as
    // "Öffnen..." opens it; false, with the window closing, when either
    // failed.
    static bool OpenSavedLargeWork(Tgrundwindow& w, const std::string& path, int voices, int bars)
    {
        TWork& work = CurrentWork();
        FreeAllVoices(work);
        test::BuildLargeWork(work, voices, bars);
        if (SaveWork(path, false, false) == TSaveResult::Saved && w.CMWerkladen(path))
            return true;
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        return false;
    }

    // What the next start asks, answered "Ja", and what it opens (the
    // elements of voice 0, bar 0, in "opened.txt").
    std::string StartAgain()
    {
        fs::remove(root / "asked.txt");
        RunChild(
            [this](Tgrundwindow& w) {
                test::WriteText(root / "opened.txt", std::to_string(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count()));
                QTimer::singleShot(0, &w, [&w] { w.close(); });
            },
            [this](const TMessageRecord& r) {
                if (r.Text.startsWith(QStringLiteral("Es existiert"))) {
                    test::WriteText(root / "asked.txt", r.Text.toStdString());
                    return TAnswer::Yes;
                }
                return TAnswer::No;
            });
        return fs::exists(root / "asked.txt") ? test::ReadText(root / "asked.txt") : std::string();
    }

    fs::path root;
    TStartOptions options;
};

TEST_F(EmergencySaveTest, SigtermKeepsAChangedNeverSavedWork)
{
    const int status = RunChild([this](Tgrundwindow&) {
        Change();
        NoteWork();
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(DigestOfFile(Copy()), DigestOfFile(Note()));
    EXPECT_NE(DigestOfFile(Copy()), 0u);
    // The settings were written on the way out.
    EXPECT_TRUE(TMemIniFile(options.Paths.SettingsFilePath).ValueExists("Start", "Toolbar8"));

    // The next start offers the copy.
    RunChild([](Tgrundwindow& w) { QTimer::singleShot(0, &w, [&w] { w.close(); }); },
        [this](const TMessageRecord& r) {
            if (r.Text.startsWith(QStringLiteral("Es existiert"))) {
                test::WriteText(root / "asked.txt", r.Text.toStdString());
                return TAnswer::Yes;
            }
            return TAnswer::No; // the recovered work is not saved again: the copy goes
        });
    EXPECT_EQ(test::ReadText(root / "asked.txt"), "Es existiert eine Autosave-Kopie! Diese laden?");
    EXPECT_FALSE(fs::exists(Copy()));
}

TEST_F(EmergencySaveTest, SigtermWithoutChangesLeavesNoCopy)
{
    const int status
        = RunChild([](Tgrundwindow&) { QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); }); });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(Copy()));
}

TEST_F(EmergencySaveTest, SigtermDuringTheAutosaveOfferKeepsTheCopy)
{
    fs::create_directories(options.Paths.UserDataFolder + "webinfo");
    test::WriteFileBytes(Copy(), { 'M', 'V', 'D', 19, 0, 0, 1, 2, 3 });
    const auto before = test::ReadFileBytes(Copy());
    const int status = RunChild({}, [](const TMessageRecord&) {
        ::kill(::getpid(), SIGTERM);
        while (!TMessageService::Instance().Terminating())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return TAnswer::No; // would delete the copy, but comes too late
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFileBytes(Copy()), before);
}

// A termination request while a start-up question is open, here the one
// about a moved program that comes before the window exists, ends the
// program: the question closes as cancelled (a late "Ja" replaces nothing)
// and the window is never shown.
TEST_F(EmergencySaveTest, SigtermDuringTheStartUpQuestionEndsTheProgram)
{
    const std::string settings = options.Paths.SettingsFilePath;
    test::WriteText(settings, "[Start]\nOption=2\n[DIRECTORIES]\nsource=/opt/alt/\n");
    const int status = RunChild(
        [this](Tgrundwindow& w) {
            test::WriteText(root / "shown.txt", "shown");
            QTimer::singleShot(0, &w, [&w] { w.close(); });
        },
        [](const TMessageRecord& r) {
            if (!r.Text.startsWith(QStringLiteral("MELVARD wird von einem neuen Verzeichnis")))
                return TAnswer::Ok;
            ::kill(::getpid(), SIGTERM);
            // Bounded, so that a request that is lost fails the test.
            for (int i = 0; i < 200 && !TMessageService::Instance().Terminating(); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return TAnswer::Yes;
        });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(root / "shown.txt"));
    EXPECT_EQ(TMemIniFile(settings).ReadString("DIRECTORIES", "source", ""), "/opt/alt/");
}

// A save beyond the file-size limit fails with its reason instead of
// ending the program: the old file keeps its bytes, no temporary file
// stays beside it, and the work stays open and changed.
TEST_F(EmergencySaveTest, ASaveBeyondTheFileSizeLimitIsReported)
{
    const fs::path folder = root / "werke";
    fs::create_directories(folder);
    const std::string path = (folder / "werk.mvd").string();
    const int status = RunChild(
        [this, &path](Tgrundwindow& w) {
            Change();
            if (SaveWork(path, true, false) != TSaveResult::Saved)
                return;
            test::WriteFileBytes(Note(), test::ReadFileBytes(path));
            for (int i = 0; i < 50; ++i)
                Change();
            rlimit small {};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 512;
            ::setrlimit(RLIMIT_FSIZE, &small);
            w.Speichern1Click();
            small.rlim_cur = small.rlim_max;
            ::setrlimit(RLIMIT_FSIZE, &small);
            test::WriteText(root / "changed.txt", IsWorkUnchanged(CurrentWork()) ? "nein" : "ja");
            QTimer::singleShot(0, &w, [&w] { w.close(); });
        },
        [this](const TMessageRecord& r) {
            if (r.Text.startsWith(QStringLiteral("Fehler beim Speichern")))
                test::WriteText(root / "said.txt", r.Text.toStdString());
            return TAnswer::No; // the changed work is not saved on the way out
        });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadText(root / "said.txt"),
        "Fehler beim Speichern aufgetreten! Die Datei \u201E" + path
            + "\u201C w\u00E4re gr\u00F6\u00DFer, als das System f\u00FCr eine Datei erlaubt.");
    EXPECT_EQ(test::ReadText(root / "changed.txt"), "ja");
    EXPECT_EQ(test::ReadFileBytes(path), test::ReadFileBytes(Note()));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// Killed after a save, the program offers at its next start only an
// autosave copy that holds more than the saved work, and says that it is
// newer.
TEST_F(EmergencySaveTest, ACrashAfterASaveOffersOnlyANewerCopy)
{
    const std::string path = (root / "werk.mvd").string();
    const auto saveAndKill = [this, &path](bool autosaveAfterSave) {
        fs::remove(path);
        return RunChild([this, &path, autosaveAfterSave](Tgrundwindow& w) {
            Change();
            w.Autosaveauslsen1Click();
            Change();
            w.ChooseSaveFile = [&path](const QString&, const QString&, const std::string&) { return path; };
            if (!w.SaveWorkAs())
                return;
            test::WriteText(root / "copy-after-save.txt", fs::exists(Copy()) ? "ja" : "nein");
            if (autosaveAfterSave) {
                Change();
                w.Autosaveauslsen1Click();
                NoteWork();
            }
            ::kill(::getpid(), SIGKILL);
        });
    };
    const auto start = [this] { return StartAgain(); };

    // Note, autosave, note, save, kill: the save took the copy away.
    int status = saveAndKill(false);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::ReadText(root / "copy-after-save.txt"), "nein");
    EXPECT_FALSE(fs::exists(Copy()));
    EXPECT_EQ(start(), "");

    // A copy taken after the save is newer, and is offered as such.
    status = saveAndKill(true);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(start(),
        "Es existiert eine Autosave-Kopie! Diese laden?\nDie Kopie ist neuer als die Werkdatei \u201E" + path
            + "\u201C.");
    EXPECT_EQ(test::ReadText(root / "opened.txt"), "3");

    // A copy whose work another run saved later holds nothing its work file
    // lacks: it is not offered, and goes.
    status = saveAndKill(true);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(Copy()));
    fs::copy_file(Copy(), path, fs::copy_options::overwrite_existing);
    EXPECT_EQ(start(), "");
    EXPECT_FALSE(fs::exists(Copy()));
    EXPECT_EQ(test::ReadText(root / "opened.txt"), "0");
}

// A copy whose work file another run saved once more after the crash, with
// a change of its own (their save counters are equal): the file is no older
// than the copy and need not hold what it holds. The copy is still offered,
// and the question says how the two stand.
TEST_F(EmergencySaveTest, ACopyOfAWorkSavedAgainElsewhereIsOfferedAsSuch)
{
    const std::string path = (root / "werk.mvd").string();
    const int status = RunChild([this, &path](Tgrundwindow& w) {
        Change();
        w.ChooseSaveFile = [&path](const QString&, const QString&, const std::string&) { return path; };
        if (!w.SaveWorkAs())
            return;
        Change();
        w.Autosaveauslsen1Click();
        ::kill(::getpid(), SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(Copy()));
    const auto read = [](const std::string& file, TWork& work) {
        TMemoryStream stream;
        return LoadFileToStream(file, stream) && LoadWork(work, stream, true);
    };
    TWork saved;
    ASSERT_TRUE(read(path, saved));
    test::AddElement(saved.VoiceList[0]->Bars[0], 20, 5);
    TMemoryStream again;
    WriteWork(saved, again, false);
    test::WriteFileBytes(path, again.Data);
    TWork copy;
    ASSERT_TRUE(read(Copy(), copy));
    TWork savedAgain;
    ASSERT_TRUE(read(path, savedAgain));
    ASSERT_EQ(savedAgain.Header.SaveCounter, copy.Header.SaveCounter);

    EXPECT_EQ(StartAgain(),
        "Es existiert eine Autosave-Kopie! Diese laden?\nDie Werkdatei \u201E" + path
            + "\u201C wurde seit dem Stand, auf dem die Kopie beruht, noch einmal gespeichert: jede kann "
              "\u00C4nderungen enthalten, die der anderen fehlen.");
    EXPECT_EQ(test::ReadText(root / "opened.txt"), "2");
}

TEST_F(EmergencySaveTest, ACrashWritesTheRescueImage)
{
    const int status = RunChild([this](Tgrundwindow& w) {
        Change();
        w.RefreshRescueImage();
        test::WriteFileBytes(Note(), *RescueImage());
        // Changes after the image are half-way through a command.
        Change();
        ::raise(SIGSEGV);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(test::ReadFileBytes(Copy()), test::ReadFileBytes(Note()));
}

// A work of several voices opened by "Öffnen...", the steps of a row and
// the timer's tick, then a crash: the copy is the work byte for byte as a
// save would write it now (the voices the steps left alone come from the
// image taken while the work was opened), or there is none while the work
// equals its file.
TEST_F(EmergencySaveTest, ACrashAfterOpeningKeepsTheWorkAsItStands)
{
    const auto command = [](Tgrundwindow& w, const char* name) {
        QAction* action = w.FindAction(QString::fromLatin1(name));
        action->setEnabled(true);
        action->trigger();
        QCoreApplication::processEvents();
    };
    // A note of a voice in the middle, deleted through the menu.
    const auto deleteNote = [command](Tgrundwindow& w, int voice) {
        Cursor.Stiak = voice;
        Cursor.Taak = 3;
        Cursor.Elak = 2;
        FreeListWithItems(&ActiveBuffer());
        w.SelectSymbol();
        command(w, "edit_deleteactn");
    };
    const auto tick = [](Tgrundwindow& w) { w.Timer1Timer(); };
    struct TRow {
        const char* Name;
        std::function<void(Tgrundwindow&)> Steps;
        bool Copy;
    };
    const std::vector<TRow> rows = {
        { "one delete", [&](Tgrundwindow& w) { deleteNote(w, 2); tick(w); }, true },
        { "nothing", [&](Tgrundwindow& w) { tick(w); }, false },
        { "a delete undone", [&](Tgrundwindow& w) { deleteNote(w, 2); command(w, "undoAction"); tick(w); }, false },
        { "a delete, a save, another delete",
            [&](Tgrundwindow& w) {
                deleteNote(w, 2);
                tick(w);
                w.Speichern1Click();
                deleteNote(w, 1);
                tick(w);
            },
            true },
        { "a new work and an edit",
            [&](Tgrundwindow& w) {
                w.NewWork(true);
                Change();
                w.NoteWorkActivity();
                tick(w);
            },
            true },
    };
    const std::string path = (root / "werk.mvd").string();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        for (const std::string& file : { Copy(), Note(), path })
            fs::remove(file);
        const int status = RunChild([&](Tgrundwindow& w) {
            if (!OpenSavedLargeWork(w, path, 5, 6))
                return;
            row.Steps(w);
            NoteWork();
            ::raise(SIGSEGV);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not reach the crash";
        ASSERT_TRUE(fs::exists(Note()));
        EXPECT_EQ(fs::exists(Copy()), row.Copy);
        if (row.Copy && fs::exists(Copy())) {
            EXPECT_EQ(test::ReadFileBytes(Copy()), test::ReadFileBytes(Note()));
        }
    }
}

// An edit, then a crash a moment later, long before the ten-second tick:
// the image taken after the pause in input holds the edit, and the next
// start offers it.
TEST_F(EmergencySaveTest, ACrashSecondsAfterAnEditKeepsTheEdit)
{
    const int status = RunChild([this](Tgrundwindow& w) {
        Change();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(w.notenscroll, &key);
        CrashAfterThePause(w);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(DigestOfFile(Copy()), DigestOfFile(Note()));

    EXPECT_EQ(StartAgain(), "Es existiert eine Autosave-Kopie! Diese laden?");
    EXPECT_NE(test::ReadText(root / "edited.txt"), "0");
    EXPECT_EQ(test::ReadText(root / "opened.txt"), test::ReadText(root / "edited.txt"));
}

// Notes from the MIDI keyboard in step entry change the work as keys do:
// the pause after them takes them into the image, and a crash seconds
// later keeps them.
TEST_F(EmergencySaveTest, ACrashSecondsAfterMidiStepEntryKeepsTheNotes)
{
    const int status = RunChild([this](Tgrundwindow& w) {
        w.SetInputMode(0, 1, 0, 2);
        TMidiSystem& midi = *w.Midi;
        midi.MidiInputDisabled = false;
        // As from the input thread: each key reaches the window as a message.
        for (const int key : { 60, 62, 64 }) {
            midi.HandleMidiInputEvent(0x90, static_cast<uint8_t>(key), 64);
            midi.HandleMidiInputEvent(0x80, static_cast<uint8_t>(key), 0);
        }
        CrashAfterThePause(w);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::ReadText(root / "edited.txt"), "3");
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(DigestOfFile(Copy()), DigestOfFile(Note()));
}

// An edit, and at once a command whose dialog stays open: while it is open
// no pause and no tick can take the image, so the command takes the edit
// into it before its dialog comes up.
TEST_F(EmergencySaveTest, ACrashWhileADialogStaysOpenKeepsTheEditBeforeIt)
{
    const int status = RunChild([this](Tgrundwindow& w) {
        Change();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(w.notenscroll, &key);
        CrashAfterThePause(w, [this] {
            test::WriteText(root / "dialog.txt", QApplication::activeModalWidget() ? "offen" : "zu");
        });
        QAction* parameters = w.FindAction(QStringLiteral("werkparamactn"));
        parameters->setEnabled(true);
        parameters->trigger();
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::ReadText(root / "dialog.txt"), "offen");
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(DigestOfFile(Copy()), DigestOfFile(Note()));
}

// An edit, and at once "Stimme neu...", whose first dialog comes up after
// the new voice was added and before its first bar, and stays open: a crash
// then leaves the work as it was before the command, the edit in it and no
// voice without bars.
TEST_F(EmergencySaveTest, ACrashInTheDialogOfANewVoiceKeepsTheWorkBeforeIt)
{
    const int status = RunChild([this](Tgrundwindow& w) {
        Change();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(w.notenscroll, &key);
        NoteWork();
        QTimer::singleShot(1000, [this] {
            test::WriteText(root / "dialog.txt", QApplication::activeModalWidget() ? "offen" : "zu");
            ::raise(SIGSEGV);
        });
        w.FindAction(QStringLiteral("Stimme_Neu_Actn"))->trigger();
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::ReadText(root / "dialog.txt"), "offen");
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(DigestOfFile(Copy()), DigestOfFile(Note()));
    TWork copy;
    TMemoryStream stream;
    ASSERT_TRUE(LoadFileToStream(Copy(), stream) && LoadWork(copy, stream, true));
    EXPECT_EQ(copy.VoiceList.Count(), 1);
}

// "Autosave" at one minute, an edit, and a command whose dialog stays open
// longer than that, the program then killed without a chance to write: the
// autosave wrote the copy on time, and it holds the work as it stood before
// the command: nothing the command did before its dialog (a new voice
// without bars) and nothing the dialog changed while open.
TEST_F(EmergencySaveTest, AKillWhileADialogStaysOpenFindsTheAutosaveOfTheWorkBeforeIt)
{
    test::WriteText(options.Paths.SettingsFilePath,
        "[Start]\nAutosave=1\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    QDateTime clock(QDate(2026, 5, 1), QTime(10, 0));
    options.Now = [&clock] { return clock; };
    const struct {
        const char* Action;
        bool ChangedInTheDialog;
    } rows[] = { { "werkparamactn", true }, { "Stimme_Neu_Actn", false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Action);
        for (const std::string& file : { Copy(), Note() })
            fs::remove(file);
        fs::remove(root / "dialog.txt");
        const int status = RunChild([&](Tgrundwindow& w) {
            Change();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(w.notenscroll, &key);
            NoteWork();
            test::WriteText(
                root / "edited.txt", std::to_string(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count()));
            QTimer::singleShot(0, [&] {
                test::WriteText(root / "dialog.txt", QApplication::activeModalWidget() ? "offen" : "zu");
                if (row.ChangedInTheDialog)
                    Change();
                // Eighty seconds with the dialog open: the tick after them,
                // and the copy it writes on a thread of its own.
                clock = clock.addSecs(80);
                w.Timer1Timer();
                WaitForSaveInBackground();
                ::kill(::getpid(), SIGKILL);
            });
            QAction* command = w.FindAction(QString::fromLatin1(row.Action));
            command->setEnabled(true);
            command->trigger();
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(test::ReadText(root / "dialog.txt"), "offen");
        ASSERT_TRUE(fs::exists(Copy()));
        EXPECT_EQ(DigestOfFile(Copy()), DigestOfFile(Note()));
    }
    EXPECT_EQ(StartAgain(), "Es existiert eine Autosave-Kopie! Diese laden?");
    EXPECT_NE(test::ReadText(root / "edited.txt"), "0");
    EXPECT_EQ(test::ReadText(root / "opened.txt"), test::ReadText(root / "edited.txt"));
}

// As above on a larger work, with an autosave copy of an earlier state on
// the disk, killed at once after the tick, while the copy is being written
// on a thread of its own: the copy the kill leaves is whole, the earlier one
// or the work as it stood before the command, never what the dialog changed.
TEST_F(EmergencySaveTest, AKillWhileTheCopyIsWrittenLeavesAWholeCopy)
{
    test::WriteText(options.Paths.SettingsFilePath,
        "[Start]\nAutosave=1\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    QDateTime clock(QDate(2026, 5, 1), QTime(10, 0));
    options.Now = [&clock] { return clock; };
    const std::string earlier = (root / "earlier.mvd").string();
    const int status = RunChild([&](Tgrundwindow& w) {
        if (!OpenSavedLargeWork(w, (root / "gross.mvd").string(), 40, 200))
            return;
        Change();
        w.Autosaveauslsen1Click();
        fs::copy_file(Copy(), earlier);
        Change();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(w.notenscroll, &key);
        NoteWork();
        QTimer::singleShot(0, [&] {
            test::WriteText(root / "dialog.txt", QApplication::activeModalWidget() ? "offen" : "zu");
            Change();
            clock = clock.addSecs(80);
            w.Timer1Timer();
            ::kill(::getpid(), SIGKILL);
        });
        w.FindAction(QStringLiteral("werkparamactn"))->trigger();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(test::ReadText(root / "dialog.txt"), "offen");
    const uint64_t found = DigestOfFile(Copy());
    ASSERT_NE(found, 0u);
    ASSERT_NE(DigestOfFile(earlier), DigestOfFile(Note()));
    EXPECT_TRUE(found == DigestOfFile(Note()) || found == DigestOfFile(earlier));
}

// A changed work of four voices, its image taken after the pause; then
// "Neu..." (its save question answered "Nein"), at once its undo, and a
// crash half a second later, before the pause after the undo is over: the
// undo took the image of the work it gave back, and the next start offers
// it as newer than its file.
TEST_F(EmergencySaveTest, ACrashSoonAfterANewWorkIsUndoneKeepsTheWork)
{
    const std::string path = (root / "werk.mvd").string();
    const int status = RunChild(
        [this, &path](Tgrundwindow& w) {
            if (!OpenSavedLargeWork(w, path, 4, 3))
                return;
            Change();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(w.notenscroll, &key);
            const auto* idle = w.findChild<QTimer*>(QStringLiteral("RescueIdleTimer"));
            QTimer::singleShot((idle ? idle->interval() : 0) + 1000, &w, [this, &w] {
                test::WriteText(root / "imaged.txt", HasRescueImage() ? "ja" : "nein");
                NoteWork();
                test::WriteText(
                    root / "edited.txt", std::to_string(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count()));
                w.RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Ok; };
                w.FindAction(QStringLiteral("WerkNeu_Actn"))->trigger();
                w.FindAction(QStringLiteral("undoAction"))->trigger();
                test::WriteText(root / "undone.txt", std::to_string(CurrentWork().VoiceList.Count()));
                QTimer::singleShot(500, [] { ::raise(SIGSEGV); });
            });
        },
        [](const TMessageRecord& r) {
            return r.Text.startsWith(QStringLiteral("Aktuelles Werk wurde ge")) ? TAnswer::No : TAnswer::Ok;
        });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::ReadText(root / "imaged.txt"), "ja");
    EXPECT_EQ(test::ReadText(root / "undone.txt"), "4");
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_EQ(DigestOfFile(Copy()), DigestOfFile(Note()));
    EXPECT_EQ(StartAgain(),
        "Es existiert eine Autosave-Kopie! Diese laden?\nDie Kopie ist neuer als die Werkdatei \u201E" + path
            + "\u201C.");
    EXPECT_EQ(test::ReadText(root / "opened.txt"), test::ReadText(root / "edited.txt"));
}

// A voice at the most bars a work file stores goes into the image and reads
// back; one bar more (by whatever road it came) would be written with a
// count that reads back as damage: the image stays the last that could be
// read, and SIGTERM, whose save refuses the voice, writes that one.
TEST_F(EmergencySaveTest, AVoiceLongerThanAFileStoresKeepsTheLastReadableImage)
{
    const auto addBar = [] {
        TVoice* voice = CurrentWork().VoiceList[0];
        ClearBar(voice->Bars.Add(CreateBar()));
    };
    const int status = RunChild([&](Tgrundwindow& w) {
        while (CurrentWork().VoiceList[0]->Bars.Count() < MaxStoredBars)
            addBar();
        Change();
        w.RefreshRescueImage();
        NoteWork();
        addBar();
        w.NoteWorkActivity();
        w.RefreshRescueImage();
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(fs::exists(Copy()));
    const uint64_t copy = DigestOfFile(Copy());
    EXPECT_NE(copy, 0u) << "the copy cannot be read";
    EXPECT_EQ(copy, DigestOfFile(Note()));
}

TEST_F(EmergencySaveTest, AnEscapingExceptionWritesTheImageAndFails)
{
    const int status = RunChild([](Tgrundwindow& w) {
        Change();
        w.RefreshRescueImage();
        throw std::runtime_error("kaputt");
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ASSERT_TRUE(fs::exists(Copy()));
    EXPECT_NE(DigestOfFile(Copy()), 0u);
}

TEST_F(EmergencySaveTest, AnExceptionInAnEventHandlerIsShownAndTheProgramGoesOn)
{
    const int status = RunChild(
        [](Tgrundwindow& w) {
            QTimer::singleShot(0, [] { throw std::runtime_error("Fehler im Befehl"); });
            QTimer::singleShot(50, &w, [&w] { w.close(); });
        },
        [this](const TMessageRecord& r) {
            test::WriteText(root / "asked.txt", r.Text.toStdString());
            return TAnswer::Ok;
        });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadText(root / "asked.txt"), "Fehler im Befehl");
}

} // namespace
} // namespace mvd
