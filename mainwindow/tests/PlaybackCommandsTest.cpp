// The playback commands: the range the modes give, the play order text,
// and in the running window the player's reports with their serials, the
// cursor following the music, the listen-along bits and "/N".
#include "MainWindowTestSupport.h"

#include "../../testsupport/ViewWorks.h"

#include "KeyCodes.h"
#include "MemoryStream.h"
#include "WorkFile.h"
#include "MidiDevices.h"
#include "BufferList.h"
#include "PlaybackCommands.h"
#include "ProcessState.h"
#include "RealtimeRecording.h"
#include "VoiceDeletion.h"
#include "Selection.h"
#include "SpinEditEx.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>

namespace mvd {
namespace {

TVoice* VoiceWithMovements(TWork& work, int bars, std::initializer_list<int> movementStarts)
{
    TVoice* voice = test::AddViewVoice(work, "Sopran");
    for (int b = 0; b < bars; ++b)
        test::AddViewBar(voice);
    for (int b : movementStarts)
        voice->Bars[b]->Header.SectionFlags |= 1;
    return voice;
}

TEST(PlaybackRangeTest, ModesGiveTheBarsPlayed)
{
    TWork work;
    TActiveWorkScope scope(work);
    const TVoice* voice = VoiceWithMovements(work, 12, { 4, 8 });
    struct TCase {
        int FromKind, ToKind, Bar, FromField, ToField, From, To;
    };
    const TCase cases[] = {
        { 0, 0, 5, 1, 5, 5, 5 },
        { 1, 1, 5, 1, 5, 0, PlayToVoiceEnd },
        // The movement around bar 5 runs from bar 4 to bar 7.
        { 2, 2, 5, 1, 5, 4, 7 },
        // Before any movement start: from bar 0.
        { 2, 1, 2, 1, 5, 0, PlayToVoiceEnd },
        // In the last movement: to the end.
        { 1, 2, 9, 1, 5, 0, PlayToVoiceEnd },
        // The next bar starts a movement: the current bar ends it.
        { 1, 2, 7, 1, 5, 0, 7 },
        // The numbers typed; empty fields are bar 0.
        { 3, 3, 5, 3, 9, 2, 8 },
        { 3, 3, 5, 0, 0, 0, 0 },
        // An end before the start stays so: nothing is played.
        { 3, 3, 5, 9, 3, 8, 2 },
        // A cursor beyond the voice, a mode out of range.
        { 2, 2, 40, 1, 5, 8, PlayToVoiceEnd },
        { 7, -1, 5, 1, 5, 0, PlayToVoiceEnd },
    };
    for (const TCase& c : cases) {
        const TPlaybackRange range = PlaybackRange(c.FromKind, c.ToKind, voice, c.Bar, c.FromField, c.ToField);
        EXPECT_EQ(range.From, c.From) << c.FromKind << "/" << c.ToKind << " at " << c.Bar;
        EXPECT_EQ(range.To, c.To) << c.FromKind << "/" << c.ToKind << " at " << c.Bar;
    }
    EXPECT_EQ(PlaybackRange(2, 2, nullptr, 3, 1, 5).From, 0);
}

std::vector<int> LineLengths(const QString& text)
{
    std::vector<int> lengths;
    const QStringList lines = text.split(QLatin1Char('\r'));
    EXPECT_EQ(lines.front(), QStringLiteral("Taktfolge (in §):"));
    for (int i = 1; i < lines.size(); ++i)
        lengths.push_back(int(lines[i].split(QStringLiteral("  "), Qt::SkipEmptyParts).size()));
    return lengths;
}

TEST(PlayOrderTextTest, LinesHoldFiftyOneNumbersAndBreakAtJumps)
{
    std::vector<int> order(120);
    for (int i = 0; i < 120; ++i)
        order[i] = i;
    EXPECT_EQ(LineLengths(PlayOrderText(order)), (std::vector<int> { 51, 51, 18 }));
    // A repeat of bars 0 to 3, then on to 5.
    const QString text = PlayOrderText({ 0, 1, 2, 3, 0, 1, 2, 3, 4, 5 });
    EXPECT_EQ(text, QStringLiteral("Taktfolge (in §):\r1  2  3  4  \r1  2  3  4  5  6  "));
    EXPECT_EQ(PlayOrderText({}), QStringLiteral("Taktfolge (in §):\r"));
}

const char* const CountTimeNames[3] = { "Wiedergabe_Zaez_actn", "Wiedergabe_Zaez2_actn", "Wiedergabe_Zaez3_actn" };

class PlaybackWindowTest : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        test::MainWindowTest::SetUp();
        options.ScanMidiDevices = [log = midiLog] {
            TMidiDeviceTable table;
            table.Outputs.push_back({ "Protokoll", [log] { return MakeRecordingOutDevice(log); } });
            MidiDevices() = std::move(table);
        };
        midiLog->Clock = [this] { return midiClock.NowMs(); };
    }
    void TearDown() override
    {
        if (window && window->Midi)
            window->Midi->MidiPlayer1.Stop();
        window.reset();
        MidiDevices() = TMidiDeviceTable();
        test::MainWindowTest::TearDown();
    }
    // Three voices of four bars at 60 to the minute, each on the concept
    // sheet, all marked for playback; the cursor on the first note.
    Tgrundwindow& StartWithWork(bool follow = true)
    {
        Tgrundwindow& w = Start();
        w.Midi->MidiPlayer1.SetClock(&midiClock, true);
        TWork& work = CurrentWork();
        FreeAllVoices(work);
        while (work.ConceptSystemDef.Staves.Count() > 0)
            work.ConceptSystemDef.Staves.Extract(0);
        for (int v = 0; v < 3; ++v) {
            TVoice* voice = test::AddViewVoice(work, "Stimme");
            voice->Header.PlaybackState = 1;
            for (int b = 0; b < 4; ++b) {
                TBar* bar = test::AddViewBar(voice);
                for (int n = 0; n < 4; ++n)
                    test::AddViewNote(bar, 1 + 32 * n, 4, 18 + n + v);
            }
        }
        work.Header.FollowPlayedNote = follow ? 1 : 0;
        Cursor = TCursorState();
        Cursor.Elak = 0;
        FreeListWithItems(&ActiveBuffer());
        return w;
    }
    // The player's clock and the window's queued reports, step by step.
    void Run(int ms)
    {
        for (int done = 0; done < ms; done += 4) {
            midiClock.Advance(4);
            window->Midi->MidiPlayer1.TimerProcedure();
            QCoreApplication::processEvents();
        }
    }
    // Sounding notes per channel and key after everything recorded.
    std::map<std::pair<int, int>, int> Sounding() const
    {
        std::map<std::pair<int, int>, int> on;
        for (const TRecordedMessage& m : midiLog->Messages()) {
            const int kind = m.Status & 0xF0;
            if (kind == 0x90 && m.Data2 > 0)
                ++on[{ m.Status & 15, m.Data1 }];
            else if (kind == 0x80 || kind == 0x90)
                --on[{ m.Status & 15, m.Data1 }];
        }
        // A note silenced by a pause ends once more later: only what is
        // still on counts.
        std::erase_if(on, [](const auto& entry) { return entry.second <= 0; });
        return on;
    }
    int NoteOns() const
    {
        int count = 0;
        for (const TRecordedMessage& m : midiLog->Messages())
            count += (m.Status & 0xF0) == 0x90 && m.Data2 > 0;
        return count;
    }
    QAction* Action(const char* name) const { return window->FindAction(QString::fromLatin1(name)); }
    // The menu command whose primary key this is.
    std::string KeyOwner(TShortCut key) const
    {
        for (const TAction* a : window->KeyActions.Lists[MenuList].Actions)
            if (a->ShortCut == key)
                return a->Name;
        return std::string();
    }
    TMidiData& Data() const { return window->Midi->MidiData2; }

    TManualMidiClock midiClock;
    std::shared_ptr<TMidiRecording> midiLog = std::make_shared<TMidiRecording>();
};

TEST_F(PlaybackWindowTest, StoredValuesOfAnyKindStartInRange)
{
    struct TCase {
        const char* Stored;
        int FromKind, ToKind, FromBar, ToBar, Variant;
    };
    const TCase cases[] = {
        { "[Start]\nPlayZ=7\n[MIDI]\nPlayVonTyp=9\nPlayBisTyp=-2\nPlayVonTakt=-5\nPlaybisTakt=999999\n", 3, 0, 1,
            100000, 0 },
        { "[Start]\nPlayZ=2\n[MIDI]\nPlayVonTyp=3\nPlayBisTyp=0\nPlayVonTakt=0\nPlaybisTakt=12\n", 3, 0, 1, 12, 2 },
    };
    for (const TCase& c : cases) {
        test::WriteText(SettingsFile(), std::string(c.Stored) + "[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
        Tgrundwindow& w = Start();
        EXPECT_EQ(w.PlayFromKind, c.FromKind) << c.Stored;
        EXPECT_EQ(w.PlayToKind, c.ToKind) << c.Stored;
        EXPECT_EQ(w.vonEdit->GetIntValue(), c.FromBar) << c.Stored;
        EXPECT_EQ(w.bisEdit->GetIntValue(), c.ToBar) << c.Stored;
        EXPECT_EQ(w.PlayCountVariant, c.Variant) << c.Stored;
        EXPECT_EQ(KeyOwner(TShortCut(scShift | VK_F12)), std::string(CountTimeNames[c.Variant]));
        Stop();
    }
}

TEST_F(PlaybackWindowTest, AnOldEndReportLeavesTheNewCountTimePlaybackAlone)
{
    Tgrundwindow& w = StartWithWork();
    w.PlayCountTime(0);
    Run(8);
    ASSERT_TRUE(w.Midi->MidiPlayer1.Play());
    const uint64_t first = w.PlaybackSerial;
    // The second count time stops the first; its end is handled after the
    // second has started.
    w.PlayCountTime(0);
    EXPECT_GT(w.PlaybackSerial, first);
    w.HandlePlayEndedMessage(first);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Midi->MidiPlayer1.Play());
    EXPECT_TRUE(Action("MidiStop_Actn")->isEnabled());
    int events = 0;
    for (int t = 0; t < Data().GetTrackCount(); ++t)
        events += Data().GetTrack(t)->Count();
    EXPECT_GT(events, 0);
    Run(4000);
    EXPECT_FALSE(w.Midi->MidiPlayer1.Play());
    EXPECT_GT(NoteOns(), 0);
    EXPECT_TRUE(Sounding().empty());
    EXPECT_FALSE(w.PlaybackActive);
}

TEST_F(PlaybackWindowTest, TheEndGivesFTwelveBackAndTheExportBuildMovesNothing)
{
    Tgrundwindow& w = StartWithWork();
    w.Wiedergabe_ActnExecute(false);
    EXPECT_FALSE(w.PlaybackActive);
    EXPECT_EQ(KeyOwner(VK_F12), "Wiedergabe_Actn");
    ASSERT_TRUE(w.DispatchKey(VK_F12));
    Run(8);
    EXPECT_TRUE(w.PlaybackActive);
    EXPECT_EQ(KeyOwner(VK_F12), "MidiStop_Actn");
    EXPECT_FALSE(Action("Wiedergabe_Actn")->isEnabled());
    // Count time waits while playback runs.
    const int before = NoteOns();
    const uint64_t serial = w.PlaybackSerial;
    w.PlayCountTime(2);
    EXPECT_EQ(w.PlaybackSerial, serial);
    Run(17000);
    EXPECT_FALSE(w.PlaybackActive);
    EXPECT_GT(NoteOns(), before);
    EXPECT_TRUE(Sounding().empty());
    EXPECT_TRUE(Action("Wiedergabe_Actn")->isEnabled());
    EXPECT_FALSE(Action("MidiStop_Actn")->isEnabled());
    EXPECT_FALSE(Action("Pause_Actn")->isEnabled());
    EXPECT_EQ(KeyOwner(VK_F12), "Wiedergabe_Actn");
    // The ended playback's data keep no notes.
    for (int t = 0; t < Data().GetTrackCount(); ++t)
        for (int i = 0; i < Data().GetTrack(t)->Count(); ++i)
            EXPECT_FALSE(Data().GetTrack(t)->GetEvent(i)->IsNote());
}

TEST_F(PlaybackWindowTest, AWorkEditedWhileItsBuildRunsPlaysAsEdited)
{
    // F12 and the slice after it build the first bar and the window goes
    // on; the rest is built a bar a slice between its events. A note
    // changed in a bar not yet built
    // is played as changed; a bar taken out starts the playback again from
    // the work as it now is. Either way the notes played are those of a
    // playback of the edited work started afresh.
    const auto keysPlayed = [this] {
        std::vector<std::pair<int, int>> keys;
        for (const TRecordedMessage& m : midiLog->Messages())
            if ((m.Status & 0xF0) == 0x90 && m.Data2 > 0)
                keys.emplace_back(m.Status & 15, m.Data1);
        return keys;
    };
    for (const bool removeBar : { false, true }) {
        SCOPED_TRACE(removeBar ? "a bar taken out" : "a note changed");
        Tgrundwindow& w = StartWithWork(false);
        w.PlaybackBuildSlice = std::chrono::milliseconds(0);
        midiLog->ClearMessages();
        ASSERT_TRUE(w.DispatchKey(VK_F12));
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.PlaybackBuildRunning());
        const uint64_t serial = w.PlaybackSerial;
        for (int v = 0; v < VoiceList().Count(); ++v) {
            TVoice* voice = VoiceList()[v];
            if (removeBar) {
                TBar* last = voice->Bars[3];
                ClearBar(last);
                DestroyBar(last);
                voice->Bars.Delete(3);
            } else {
                SetPitchStep(voice->Bars[3]->Elements[0], 30);
            }
        }
        for (int slices = 0; slices < 100 && w.PlaybackBuildRunning(); ++slices)
            QCoreApplication::processEvents();
        EXPECT_FALSE(w.PlaybackBuildRunning());
        EXPECT_EQ(w.PlaybackSerial != serial, removeBar) << "a restart only for a bar taken out";
        Run(17000);
        ASSERT_FALSE(w.PlaybackActive);
        const std::vector<std::pair<int, int>> edited = keysPlayed();
        EXPECT_EQ(edited.size(), removeBar ? 36u : 48u);
        midiLog->ClearMessages();
        w.PlaybackBuildSlice = std::chrono::hours(1);
        ASSERT_TRUE(w.DispatchKey(VK_F12));
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.PlaybackBuildRunning());
        Run(17000);
        EXPECT_EQ(edited, keysPlayed());
        Stop();
    }
}

// F12's handler starts the build and returns: the first slice runs once
// the event loop has turned, so that the key and a slice never hold the
// window together. A slice of an hour then builds it all, and it plays.
TEST_F(PlaybackWindowTest, TheFirstSliceOfTheBuildWaitsForTheEventLoop)
{
    Tgrundwindow& w = StartWithWork();
    w.PlaybackBuildSlice = std::chrono::hours(1);
    ASSERT_TRUE(w.DispatchKey(VK_F12));
    EXPECT_TRUE(w.PlaybackActive);
    EXPECT_TRUE(w.PlaybackBuildRunning());
    EXPECT_EQ(w.Midi->MidiPlayer1.StateValue(), PlayerStopped);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.PlaybackBuildRunning());
    Run(17000);
    EXPECT_EQ(NoteOns(), 48);
    EXPECT_FALSE(w.PlaybackActive);
    Stop();
}

// An output that does not open (the synthesizer without a sound server,
// a MIDI port gone): the first play command says so in a box, later ones
// in the status bar only; F12 and the play button stay ready, and once the
// output opens F12 plays.
TEST_F(PlaybackWindowTest, WithoutAnOutputThatOpensPlayingSaysSoOnceAndStaysReady)
{
    midiLog->Refuse = true;
    Tgrundwindow& w = StartWithWork();
    const auto boxes = [this] {
        const std::vector<QString> texts = Messages();
        return std::count_if(texts.begin(), texts.end(),
            [](const QString& text) { return text.startsWith(QStringLiteral("Keine Klangausgabe möglich")); });
    };
    ASSERT_EQ(boxes(), 0);
    ASSERT_TRUE(w.DispatchKey(VK_F12));
    Run(8);
    EXPECT_EQ(boxes(), 1);
    EXPECT_FALSE(w.PlaybackActive);
    EXPECT_EQ(KeyOwner(VK_F12), "Wiedergabe_Actn");
    EXPECT_TRUE(Action("Wiedergabe_Actn")->isEnabled());
    EXPECT_FALSE(Action("MidiStop_Actn")->isEnabled());
    for (TShortCut key : { TShortCut(VK_F12), TShortCut(scShift | VK_F12) }) {
        w.warnung(QString());
        ASSERT_TRUE(w.DispatchKey(key)) << key;
        Run(8);
        EXPECT_TRUE(w.StatusPanel(4).startsWith(QStringLiteral("Keine Klangausgabe möglich"))) << key;
    }
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(NoteOns(), 0);
    midiLog->Refuse = false;
    ASSERT_TRUE(w.DispatchKey(VK_F12));
    Run(8);
    EXPECT_TRUE(w.PlaybackActive);
    EXPECT_GT(NoteOns(), 0);
    EXPECT_EQ(boxes(), 1);
}

// No command passes over the whole work for the rescue copy while it
// runs: playback and its stop read the work, and the timer's next tick
// finds nothing to check after them; the view commands keep their settings
// in the work, and a delete, its undo and its redo change it, so the next
// tick takes the work as it now is into the rescue copy.
TEST_F(PlaybackWindowTest, CommandsLeaveTheCheckOfTheWorkToTheNextTick)
{
    Tgrundwindow& w = StartWithWork(false);
    w.SelectSymbol();
    w.RefreshRescueImage();
    ASSERT_TRUE(HasRescueImage());
    const struct {
        const char* Command;
        bool Changes;
    } cases[] = {
        { "Wiedergabe_Actn", false },
        { "MidiStop_Actn", false },
        { "anzeige_klaviatur_actn", true },
        { "AnzeigeEbenenFarbigAction", true },
        { "AnzeigeNurAktStimmeAction", true },
        { "edit_deleteactn", true },
        { "undoAction", true },
        { "redoAction", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        const uint64_t image = RescueImageDigest();
        const uint64_t passes = WholeWorkPassCount();
        ASSERT_TRUE(Action(c.Command)->isEnabled());
        Action(c.Command)->trigger();
        Run(8);
        EXPECT_EQ(WholeWorkPassCount(), passes);
        w.Timer1Timer();
        if (c.Changes) {
            EXPECT_NE(RescueImageDigest(), image);
            EXPECT_EQ(RescueImageDigest(), ComputeWorkDigest(CurrentWork()));
            // Written voice by voice into the buffer of the image before
            // last, the image is still what a save writes.
            TWork& work = CurrentWork();
            const TWorkHeader kept = work.Header;
            TMemoryStream saved;
            WriteWork(work, saved, false);
            work.Header = kept;
            ASSERT_TRUE(RescueImage());
            EXPECT_EQ(*RescueImage(), saved.Data);
        } else {
            EXPECT_EQ(WholeWorkPassCount(), passes);
        }
    }
}

// The first bar too is built in slices: with slices of no time at all F12
// returns before the player starts. A playback stopped or given up then
// (Stop, a MIDI export) has no player to report its end: it ends at once,
// nothing sounds, and F12 plays again.
TEST_F(PlaybackWindowTest, APlaybackEndedBeforeItsFirstBarIsBuiltGivesTheKeysBack)
{
    struct TCase {
        const char* Name;
        std::function<void(Tgrundwindow&)> End;
    };
    const TCase cases[] = {
        { "Stop", [](Tgrundwindow& w) { w.MidiStop_ActnExecute(); } },
        { "MIDI export", [](Tgrundwindow& w) { w.Wiedergabe_ActnExecute(false); } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tgrundwindow& w = StartWithWork();
        w.PlaybackBuildSlice = std::chrono::milliseconds(0);
        midiLog->ClearMessages();
        ASSERT_TRUE(w.DispatchKey(VK_F12));
        ASSERT_TRUE(w.PlaybackBuildRunning());
        EXPECT_TRUE(w.PlaybackActive);
        EXPECT_EQ(w.Midi->MidiPlayer1.StateValue(), PlayerStopped);
        c.End(w);
        EXPECT_FALSE(w.PlaybackBuildRunning());
        EXPECT_FALSE(w.PlaybackActive);
        EXPECT_EQ(KeyOwner(VK_F12), "Wiedergabe_Actn");
        EXPECT_TRUE(Action("Wiedergabe_Actn")->isEnabled());
        Run(5000);
        EXPECT_EQ(NoteOns(), 0);
        // Left alone, the slices build the first bar and the player starts.
        ASSERT_TRUE(w.DispatchKey(VK_F12));
        for (int slices = 0; slices < 100 && w.Midi->MidiPlayer1.StateValue() == PlayerStopped; ++slices)
            QCoreApplication::processEvents();
        EXPECT_TRUE(w.PlaybackActive);
        Run(17000);
        EXPECT_EQ(NoteOns(), 48);
        EXPECT_FALSE(w.PlaybackActive);
        Stop();
    }
}

TEST_F(PlaybackWindowTest, NothingToPlayLeavesTheKeysAsTheyWere)
{
    Tgrundwindow& w = StartWithWork();
    w.SetPlayFromKind(3);
    w.SetPlayToKind(3);
    w.vonEdit->SetValue(4);
    w.bisEdit->SetValue(2);
    w.Wiedergabe_ActnExecute();
    Run(8);
    EXPECT_FALSE(w.PlaybackActive);
    EXPECT_EQ(KeyOwner(VK_F12), "Wiedergabe_Actn");
    EXPECT_EQ(NoteOns(), 0);
}

TEST_F(PlaybackWindowTest, CountTimeTakesShiftFTwelveAndTheButton)
{
    Tgrundwindow& w = StartWithWork();
    w.PlayCountTime(2);
    Run(3000);
    EXPECT_FALSE(w.PlaybackActive);
    EXPECT_EQ(Settings.PlayZ, 2);
    EXPECT_EQ(KeyOwner(TShortCut(scShift | VK_F12)), "Wiedergabe_Zaez3_actn");
    EXPECT_EQ(w.ToolbarWiederagbeZaez->defaultAction(), Action("Wiedergabe_Zaez3_actn"));
    EXPECT_FALSE(Action("Wiedergabe_Zaez_actn")->text().contains(QLatin1Char('\t')));
    // The chord at the cursor's beat, every played voice, ascending.
    std::vector<int> keys;
    for (const TRecordedMessage& m : midiLog->Messages())
        if ((m.Status & 0xF0) == 0x90 && m.Data2 > 0)
            keys.push_back(m.Data1);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST_F(PlaybackWindowTest, FollowingMovesTheCursorOnlyWhereItMay)
{
    Tgrundwindow& w = StartWithWork();
    w.PlaybackActive = true;
    const uint64_t serial = w.PlaybackSerial;
    const auto idOf = [](int voice, int bar, int element) { return GetElement(voice, bar, element)->Id; };
    // A note of the cursor's voice in bar 3.
    w.HandlePlayPositionMessage(serial, idOf(0, 2, 1));
    EXPECT_EQ(Cursor.Taak, 2);
    EXPECT_EQ(Cursor.Elak, 1);
    EXPECT_EQ(w.StatusPanel(2), QStringLiteral("§3  #3"));
    EXPECT_EQ(w.StatusPanel(3), QStringLiteral("1. Satz"));
    ASSERT_EQ(ActiveBuffer().Entries.size(), 1u);
    // The same position again (another element there) joins; another
    // position replaces.
    TScoreElement* together = test::AddViewNote(GetBar(0, 2), 33, 4, 25);
    w.HandlePlayPositionMessage(serial, together->Id);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 2u);
    w.HandlePlayPositionMessage(serial, idOf(0, 3, 0));
    EXPECT_EQ(ActiveBuffer().Entries.size(), 1u);
    EXPECT_EQ(Cursor.Taak, 3);
    // Ignored: another voice than the cursor staff's, an unknown id, an
    // old serial, a modal dialog open.
    w.HandlePlayPositionMessage(serial, idOf(1, 1, 0));
    w.HandlePlayPositionMessage(serial, 0x7FFFFFF0);
    w.HandlePlayPositionMessage(serial + 5, idOf(0, 1, 0));
    QDialog dialog(&w);
    QTimer::singleShot(0, &dialog, [&] {
        w.HandlePlayPositionMessage(serial, idOf(0, 1, 0));
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(Cursor.Stiak, 0);
    EXPECT_EQ(Cursor.Taak, 3);
    EXPECT_EQ(Cursor.Elak, 0);
    // Without the work's option nothing follows.
    CurrentWork().Header.FollowPlayedNote = 0;
    w.HandlePlayPositionMessage(serial, idOf(0, 0, 2));
    EXPECT_EQ(Cursor.Taak, 3);
}

TEST_F(PlaybackWindowTest, TheBarGongItemSetsItsBitOnly)
{
    Tgrundwindow& w = StartWithWork();
    CurrentWork().ParameterSet.Stored[1340] = 1 | 16;
    w.anzeige_aktualisieren();
    EXPECT_TRUE(Action("Mitspielen_Eingabe")->isChecked());
    EXPECT_FALSE(Action("mitspielen_taktgong")->isChecked());
    Action("mitspielen_taktgong")->trigger();
    EXPECT_EQ(CurrentWork().ParameterSet.ListeningSwitches(), 1 | 8 | 16);
    Action("mitspielen_taktgong")->trigger();
    EXPECT_EQ(CurrentWork().ParameterSet.ListeningSwitches(), 1 | 16);
}

TEST_F(PlaybackWindowTest, MidiOffMakesPlayPauseAndCountTimeSilent)
{
    options.Arguments = { "/N" };
    Tgrundwindow& w = StartWithWork();
    EXPECT_FALSE(Action("Wiedergabe_Actn")->isEnabled());
    w.Wiedergabe_ActnExecute();
    w.PlayCountTime(0);
    w.Pause_ActnExecute();
    Run(100);
    EXPECT_FALSE(w.PlaybackActive);
    EXPECT_EQ(NoteOns(), 0);
    EXPECT_EQ(w.Midi->MidiPlayer1.StateValue(), int(PlayerStopped));
}

TEST_F(PlaybackWindowTest, PauseTwicePlaysOnFromWhereItPaused)
{
    Tgrundwindow& w = StartWithWork();
    w.Wiedergabe_ActnExecute();
    Run(1500);
    w.Pause_ActnExecute();
    EXPECT_TRUE(w.Midi->MidiPlayer1.Paused());
    const int32_t at = w.Midi->MidiPlayer1.Position();
    const int before = NoteOns();
    Run(3000);
    EXPECT_EQ(NoteOns(), before);
    w.Pause_ActnExecute();
    EXPECT_TRUE(w.Midi->MidiPlayer1.Play());
    EXPECT_EQ(w.Midi->MidiPlayer1.Position(), at);
    Run(20000);
    // Four bars of four notes in three voices: none repeated, none skipped.
    EXPECT_EQ(NoteOns(), 48);
    EXPECT_TRUE(Sounding().empty());
}

// Takes played into the window with the recording command: the settings
// dialog answered by OK, the recording's clock run by hand and each
// recognition step the timer hands over run from the event queue.
class RecordingWindowTest : public PlaybackWindowTest {
protected:
    void SetUp() override
    {
        PlaybackWindowTest::SetUp();
        savedHooks = RecordingHooks();
        RecordingHooks().ShowRecordingDialog = [](TRecordingSettings& settings) {
            settings.Tempo = 120;
            settings.DetectTempo = true;
            settings.Metronome = false;
            return true;
        };
    }
    void TearDown() override
    {
        if (window && window->Midi && window->Midi->RecordingActive)
            window->MidiStop_ActnExecute();
        RecordingHooks() = savedHooks;
        PlaybackWindowTest::TearDown();
    }
    void StartTake(Tgrundwindow& w)
    {
        w.Midi->Recording.SetClock(&recordingClock, true);
        w.Stimme_Echtzeit_ActnExecute();
        ASSERT_TRUE(w.Midi->RecordingActive);
    }
    // A count-in at 120 a minute, then quarters from 2000 ms.
    void PlayQuarters(int count)
    {
        std::vector<std::pair<int, bool>> events; // ms, on
        for (int i = 0; i < 4 + count; ++i) {
            const int at = i < 4 ? 500 * i : 2000 + 500 * (i - 4);
            events.push_back({ at, true });
            events.push_back({ at + 400, false });
        }
        size_t next = 0;
        const int end = 2000 + 500 * count;
        for (; recordingClock.Now <= end; recordingClock.Advance(1)) {
            while (next < events.size() && events[next].first <= recordingClock.Now) {
                window->Midi->Recording.RecordInput(events[next].second ? 0x90 : 0x80, 60, 80);
                ++next;
            }
            window->Midi->Recording.TimerProcedure();
            QCoreApplication::processEvents();
        }
    }

    TRecordingHooks savedHooks;
    TManualMidiClock recordingClock;
};

TEST_F(RecordingWindowTest, UndoingATakeLeavesTheCursorInsideTheVoice)
{
    Tgrundwindow& w = StartWithWork();
    TVoice* voice = CurrentWork().VoiceList[0];
    // The cursor behind the last bar's notes, on no element.
    Cursor.Taak = 3;
    Cursor.Elak = -1;
    StartTake(w);
    PlayQuarters(6);
    w.MidiStop_ActnExecute();
    ASSERT_EQ(voice->Bars.Count(), 6);
    ASSERT_EQ(Cursor.Taak, 5);
    w.undoActionExecute();
    voice = CurrentWork().VoiceList[0];
    EXPECT_EQ(voice->Bars.Count(), 4);
    EXPECT_EQ(Cursor.Stiak, 0);
    EXPECT_EQ(Cursor.Taak, 3);
    EXPECT_GE(Cursor.Elak, -1);
    EXPECT_LT(Cursor.Elak, voice->Bars[3]->Elements.Count());
}

TEST_F(RecordingWindowTest, ATakeWhoseVoiceIsRemovedEnds)
{
    Tgrundwindow& w = StartWithWork();
    Cursor.Stiak = 2;
    StartTake(w);
    RemoveVoiceFromWork(2);
    Cursor.Stiak = 0;
    const TStimmenListe& voices = CurrentWork().VoiceList;
    EXPECT_NO_THROW(w.RealtimeRecognitionStep());
    EXPECT_FALSE(w.Midi->RecordingActive);
    EXPECT_EQ(voices.Count(), 2);
}

} // namespace
} // namespace mvd
