// The on-screen piano: its keys for a range, the press on a key, and the
// entry of a key's pitch through the real note-entry engine, with the
// accidental correction and the sounding rules.
#include "MainWindowTestSupport.h"

#include "Piano.h"

#include "Hooks.h"
#include "InputCommands.h"
#include "InstallEditingHooks.h"
#include "MusicFont.h"
#include "ParameterSet.h"
#include "PitchArithmetic.h"
#include "ScoreArea.h"
#include "SingleNotes.h"
#include "ViewWorks.h"
#include "Work.h"
#include "AccordionInstrument.h"
#include "ChangeDetection.h"

#include <QAction>
#include <QMouseEvent>
#include <QToolButton>

#include <optional>
#include <stdexcept>

namespace mvd {
namespace {

struct TRangeCase {
    uint8_t Octaves;
    uint8_t Lowest;
    int Shift;
    int First; // -1: no keys
    int Last;
    size_t Count;
};

TEST(PianoKeys, RangeOfEveryParameterByte)
{
    const TRangeCase cases[] = {
        { 1, 5, 0, 60, 71, 12 },
        { 1, 5, +1, 72, 83, 12 },
        { 1, 5, -1, 48, 59, 12 },
        { 7, 7, 0, 36, 119, 84 },
        { 7, 1, 0, 108, 127, 20 }, // cut at 127
        { 1, 0, +1, -1, -1, 0 }, // wholly above 127
        { 0, 5, 0, 60, 71, 12 }, // at least one octave
        { 255, 255, 0, 0, 119, 120 }, // far below 0: only 0..127 are made
        { 255, 0, 0, 120, 127, 8 },
    };
    for (const TRangeCase& c : cases) {
        const std::vector<TPianoKey> keys = PianoKeyShapes(c.Octaves, c.Lowest, c.Shift);
        SCOPED_TRACE(testing::Message() << int(c.Octaves) << "/" << int(c.Lowest) << "/" << c.Shift);
        ASSERT_EQ(keys.size(), c.Count);
        if (keys.empty())
            continue;
        int low = 127;
        int high = 0;
        for (const TPianoKey& k : keys) {
            low = std::min(low, k.Tag);
            high = std::max(high, k.Tag);
            EXPECT_EQ(k.Black, IsBlackPianoNote(k.Tag));
        }
        EXPECT_EQ(low, c.First);
        EXPECT_EQ(high, c.Last);
        EXPECT_EQ(keys.front().Tag, c.First);
        EXPECT_EQ(keys.front().Left, 0);
    }
}

TEST(PianoKeys, PlacesOfWhiteAndBlackKeys)
{
    const std::vector<TPianoKey> keys = PianoKeyShapes(2, 5, 0);
    std::vector<int> whiteLefts;
    std::vector<int> blackLefts;
    for (const TPianoKey& k : keys) {
        (k.Black ? blackLefts : whiteLefts).push_back(k.Left);
        EXPECT_EQ(k.Width, k.Black ? 12 : 17);
        EXPECT_EQ(k.Height, k.Black ? 50 : 80);
        EXPECT_EQ(k.Top, k.Black ? -1 : 0);
    }
    ASSERT_EQ(whiteLefts.size(), 14u);
    for (size_t i = 0; i < whiteLefts.size(); ++i)
        EXPECT_EQ(whiteLefts[i], 17 * static_cast<int>(i));
    EXPECT_EQ(blackLefts, (std::vector<int> { 9, 29, 60, 79, 98, 128, 148, 179, 198, 217 }));
    // Black keys come after the white ones, so they lie on top.
    EXPECT_TRUE(keys.back().Black);
}

TEST(PianoKeys, APressOnABlackKeyTakesTheBlackKey)
{
    test::WidgetApp();
    TKlaviatur piano(nullptr);
    piano.SetKeys(PianoKeyShapes(1, 5, 0));
    const struct {
        QPoint Point;
        int Tag;
    } presses[] = { { { 10, 10 }, 61 }, { { 10, 60 }, 60 }, { { 20, 10 }, 61 }, { { 25, 10 }, 62 },
        { { 30, 48 }, 63 }, { { 30, 50 }, 62 }, { { 110, 5 }, 71 } };
    for (const auto& p : presses) {
        const TPianoKey* key = piano.KeyAt(p.Point);
        ASSERT_NE(key, nullptr) << p.Point.x() << "," << p.Point.y();
        EXPECT_EQ(key->Tag, p.Tag) << p.Point.x() << "," << p.Point.y();
    }
    EXPECT_EQ(piano.KeyAt({ 119, 10 }), nullptr);
    // The press turns the key red until the release and reports both.
    std::vector<int> down;
    std::vector<int> up;
    piano.OnKeyDown = [&](int tag) { down.push_back(tag); };
    piano.OnKeyUp = [&](int tag) { up.push_back(tag); };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(&piano, &press);
    EXPECT_EQ(piano.PressedKey(), 61);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&piano, &release);
    EXPECT_EQ(piano.PressedKey(), -1);
    EXPECT_EQ(down, std::vector<int> { 61 });
    EXPECT_EQ(up, std::vector<int> { 61 });
    // Disabled keys take no press.
    piano.SetKeysEnabled(false);
    QApplication::sendEvent(&piano, &press);
    EXPECT_EQ(down.size(), 1u);
}

TEST(PianoKeys, ParameterBytesSitInTheStoredSet)
{
    TParameterSet p;
    p.SetPianoOctaves(4);
    p.SetPianoLowestEntry(6);
    p.SetPianoMiddleCColour(0x00112233);
    p.SetPianoShown(true);
    p.SetKeyOverlay(true, 1);
    p.SetKeyOverlay(false, 2);
    EXPECT_EQ(p.Stored[2343], 4);
    EXPECT_EQ(p.Stored[2344], 6);
    EXPECT_EQ(p.Stored[2345], 0x33);
    EXPECT_EQ(p.Stored[2346], 0x22);
    EXPECT_EQ(p.Stored[2347], 0x11);
    EXPECT_EQ(p.Stored[2348], 0);
    EXPECT_EQ(p.Stored[2349], 1);
    EXPECT_EQ(p.Stored[1352], 1);
    EXPECT_EQ(p.Stored[1353], 2);
    // any byte but 1 is hidden
    p.Stored[2349] = 2;
    EXPECT_FALSE(p.PianoShown());
}

class PianoWindowTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }

    // One voice of one empty 4/4 bar in the clef, note entry in it.
    Tgrundwindow& StartEntry(int clef = 0, int key = 8)
    {
        RegisterMusicFont();
        Tgrundwindow& w = Start();
        InstallEditingHooks();
        InstallMidiHooks();
        MidiHooks().PlayVoiceNote = [this](int, int, int) {
            // as the program's hook: silent while a key's pitch is entered
            if (!Entry.SoundSuppressed)
                ++sounded;
        };
        FreeAllVoices(CurrentWork());
        while (CurrentWork().ConceptSystemDef.Staves.Count() > 0)
            CurrentWork().ConceptSystemDef.Staves.Extract(0);
        TVoice* voice = test::AddViewVoice(CurrentWork(), "");
        test::AddViewBar(voice, 4, 4, clef, key);
        Cursor = TCursorState();
        Cursor.Elak = -1;
        FreeListWithItems(&ActiveBuffer());
        w.SetInputMode(0, 0, 0, 2);
        w.screen_invalidate();
        QCoreApplication::processEvents();
        return w;
    }
    static TBar* Bar() { return CurrentWork().VoiceList[0]->Bars[0]; }
    static TScoreElement* CursorNote() { return GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak); }
    // The pitch the note stands for, middle c 0, with its alteration.
    static std::pair<int, int> Sounding(TScoreElement* e)
    {
        return { ApplyClefOffset(GetPitchStep(e), Bar()->Header.Clef), AlterationOfAccidental(GetAccidental(e)) };
    }
    int sounded = 0;
};

TEST_F(PianoWindowTest, KeySixtyIsMiddleCInEveryClef)
{
    std::optional<std::pair<int, int>> treble;
    for (int clef : { 0, 1, 2, 3, 0 | 64, 0 | 128, 1 | 128 }) {
        SCOPED_TRACE(clef);
        Tgrundwindow& w = StartEntry(clef);
        ASSERT_TRUE(w.EnterPitchAsNote(60, false));
        TScoreElement* e = CursorNote();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(IsNoteKind(GetElementKind(e)));
        const auto pitch = Sounding(e);
        if (!treble)
            treble = pitch;
        EXPECT_EQ(pitch, *treble);
        EXPECT_EQ(pitch.second, 0);
        Stop();
    }
}

// Without "accidentals for the rest of the bar" each note sounds by its own
// sign: every altered note carries one and no natural is needed after it.
// The same holds where playback keeps explicit accidentals to their note
// (bit 7 of header value 15).
TEST_F(PianoWindowTest, WithAccidentalsForOneNoteEveryAlteredNoteCarriesItsSign)
{
    struct TEntered {
        int Key;
        int Alteration; // of the note's own sign
        bool Sign;
    };
    const TEntered keys[] = { { 61, 1, true }, { 61, 1, true }, { 60, 0, false }, { 66, 1, true }, { 65, 0, false } };
    for (const auto& [restOfBar, ownNote] : { std::pair { 0, 0 }, std::pair { 1, 0x80 } }) {
        SCOPED_TRACE(restOfBar);
        Tgrundwindow& w = StartEntry();
        WorkHeader().AccidentalsRestOfBar = static_cast<uint8_t>(restOfBar);
        WorkHeader().HeaderValues[15] = static_cast<int16_t>(ownNote);
        for (const TEntered& k : keys) {
            ASSERT_TRUE(w.EnterPitchAsNote(k.Key, false)) << k.Key;
            EXPECT_EQ(GetAccidental(CursorNote()) != 0, k.Sign) << k.Key;
            EXPECT_EQ(AlterationOfAccidental(GetAccidental(CursorNote())), k.Alteration) << k.Key;
        }
        WorkHeader().HeaderValues[15] = 0;
        Stop();
    }
}

TEST_F(PianoWindowTest, TheAccidentalIsCorrectedOnlyWhereTheBarDoesNotGiveIt)
{
    Tgrundwindow& w = StartEntry();
    ASSERT_EQ(WorkHeader().AccidentalsRestOfBar, 1) << "a new work holds accidentals for the bar";
    const int undoBefore = UndoList().Count();
    // c sharp where none is in force: one sharp
    ASSERT_TRUE(w.EnterPitchAsNote(61, false));
    TScoreElement* sharp = CursorNote();
    EXPECT_EQ(AlterationOfAccidental(GetAccidental(sharp)), 1);
    const auto cSharp = Sounding(sharp);
    // c after it in the bar: a natural
    ASSERT_TRUE(w.EnterPitchAsNote(60, false));
    TScoreElement* natural = CursorNote();
    EXPECT_NE(natural, sharp);
    EXPECT_EQ(Sounding(natural).first, cSharp.first);
    EXPECT_NE(GetAccidental(natural), 0);
    EXPECT_EQ(AlterationOfAccidental(GetAccidental(natural)), 0);
    // c again: the natural is in force, nothing is added
    ASSERT_TRUE(w.EnterPitchAsNote(60, false));
    EXPECT_EQ(GetAccidental(CursorNote()), 0);
    // d: the key gives it, nothing is added
    ASSERT_TRUE(w.EnterPitchAsNote(62, false));
    EXPECT_EQ(GetAccidental(CursorNote()), 0);
    EXPECT_GT(UndoList().Count(), undoBefore);
}

TEST_F(PianoWindowTest, ARefusedEntryChangesNothingAndLaterSelectionsSoundAgain)
{
    Tgrundwindow& w = StartEntry();
    ASSERT_TRUE(w.EnterPitchAsNote(61, false));
    TScoreElement* sharp = CursorNote();
    const int accidental = GetAccidental(sharp);
    ASSERT_NE(accidental, 0);
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    // the engine refuses: the note at the cursor keeps its accidental
    w.InputEngine = [](int32_t, int32_t, int, int) { return TInputCommandResult {}; };
    EXPECT_FALSE(w.EnterPitchAsNote(60, true));
    EXPECT_EQ(GetAccidental(sharp), accidental);
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    EXPECT_FALSE(Entry.SoundSuppressed);
    // the engine throws: the flag is cleared all the same
    w.InputEngine = [](int32_t, int32_t, int, int) -> TInputCommandResult { throw std::runtime_error("engine"); };
    EXPECT_THROW(w.EnterPitchAsNote(60, true), std::runtime_error);
    EXPECT_FALSE(Entry.SoundSuppressed);
    // a busy command takes no key
    w.InputEngine = ApplyInputCommand;
    Modes.CommandBusy = true;
    EXPECT_FALSE(w.EnterPitchAsNote(60, true));
    Modes.CommandBusy = false;
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

TEST_F(PianoWindowTest, AClickSoundsOnceAMidiKeyNotAtAll)
{
    Tgrundwindow& w = StartEntry();
    CurrentWork().ParameterSet.SetPianoShown(false);
    QAction* show = w.FindAction(QStringLiteral("anzeige_klaviatur_actn"));
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    EXPECT_TRUE(CurrentWork().ParameterSet.PianoShown());
    EXPECT_TRUE(show->isChecked());
    ASSERT_TRUE(w.mainklaviaturbox->isVisible());
    EXPECT_FALSE(w.PianoRangeText().isEmpty());
    // a click on the key of c1, where it is drawn
    const TPianoKey* key = w.Klaviatur->KeyOf(60);
    ASSERT_NE(key, nullptr);
    const QPointF point(key->Left + 3, 70);
    QMouseEvent press(QEvent::MouseButtonPress, point, w.Klaviatur->mapToGlobal(point), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.Klaviatur, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, w.Klaviatur->mapToGlobal(point), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.Klaviatur, &release);
    ASSERT_NE(CursorNote(), nullptr);
    EXPECT_TRUE(IsNoteKind(GetElementKind(CursorNote())));
    EXPECT_EQ(sounded, 1);
    // a key of the MIDI keyboard in step entry
    const int notes = Bar()->Elements.Count();
    w.HandleStepPitchMessage(64);
    EXPECT_EQ(Bar()->Elements.Count(), notes + 1);
    EXPECT_EQ(sounded, 1);
    // hidden again: the piano shows no range
    show->trigger();
    EXPECT_FALSE(w.mainklaviaturbox->isVisible());
    EXPECT_TRUE(w.PianoRangeText().isEmpty());
}

TEST_F(PianoWindowTest, TheEnharmonicButtonRespellsTheCursorNote)
{
    Tgrundwindow& w = StartEntry();
    CurrentWork().ParameterSet.SetPianoShown(true);
    ASSERT_TRUE(w.EnterPitchAsNote(61, false));
    w.anzeige_aktualisieren();
    ASSERT_TRUE(w.KlavEnharmonischBtn->isEnabled());
    TScoreElement* note = CursorNote();
    const auto before = Sounding(note);
    const int undo = UndoList().Count();
    w.KlavEnharmonischBtn->click();
    // c sharp becomes d flat: one step higher, a flat, one undo step
    const auto after = Sounding(CursorNote());
    EXPECT_EQ(after.first, before.first + 1);
    EXPECT_EQ(after.second, -1);
    EXPECT_EQ(UndoList().Count(), undo + 1);
}

TEST_F(PianoWindowTest, OctaveCommandsMoveTheRangeAndTheChartNeedsAnInstrument)
{
    Tgrundwindow& w = StartEntry();
    CurrentWork().ParameterSet.SetPianoOctaves(1);
    CurrentWork().ParameterSet.SetPianoLowestEntry(5);
    CurrentWork().ParameterSet.SetPianoShown(true);
    w.anzeige_aktualisieren();
    w.BuildKeyboardShapes();
    EXPECT_EQ(w.PianoRangeText(), QStringLiteral("60-71"));
    w.SetOctaveCommand(1);
    EXPECT_EQ(w.PianoRangeText(), QStringLiteral("72-83"));
    w.SetOctaveCommand(2);
    EXPECT_EQ(w.PianoRangeText(), QStringLiteral("48-59"));
    w.SetOctaveCommand(0);
    // without instruments the chart draws nothing and nothing fails
    SteirInstrumentList().clear();
    w.Instrumentenbelegungzeigen1Click();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace mvd
