// The transposition, transcription and tablature commands in the running
// window, their dialogs answered through the dialog hooks: what the dialogs
// are handed, the undo step and the voice "<name> trans", the settings kept
// at shut-down, and the refusals.
#include "MainWindowTestSupport.h"

#include "../../testsupport/ViewWorks.h"

#include "AccordionInstrument.h"
#include "BufferList.h"
#include "ClipboardCopy.h"
#include "Hooks.h"
#include "MemIniFile.h"
#include "MusicFont.h"
#include "Selection.h"
#include "TablatureEdits.h"
#include "Work.h"
#include "WorkFile.h"
#include "TransformJob.h"

#include <QCoreApplication>

namespace mvd {
namespace {

// Adds a teardown that empties the instrument lists of the three accordion models and resets the
// dialog hooks, both before the base class's teardown runs, so that loaded instrument files and
// hook lambdas capturing a test's locals by reference do not carry into the next test.
class TransformCommandsTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        // Each of these three models is loaded from its instrument file in the back transcription
        // test, so each is emptied here.
        for (TAccordionModel model : { TAccordionModel::Steirische, TAccordionModel::Club, TAccordionModel::Schwyz })
            InstrumentList(model).clear();
        ResetHooks();
        test::MainWindowTest::TearDown();
    }

    // A voice "Melodie" of two bars with the clef, the cursor on its first
    // note.
    Tgrundwindow& StartWithMelody(int clef = 0)
    {
        RegisterMusicFont();
        Tgrundwindow& w = Start();
        TWork& work = CurrentWork();
        // All voices are freed first, so the work then holds exactly the one voice "Melodie"; the
        // tests rely on VoiceList()[0] being it and on a count of one.
        FreeAllVoices(work);
        TVoice* voice = test::AddViewVoice(work, "Melodie");
        for (int b = 0; b < 2; ++b) {
            TBar* bar = test::AddViewBar(voice, 4, 4, clef);
            // Four notes a bar, eight in all: the second argument steps by 32 (1, 33, 65, 97) and
            // the last runs from 18 to 21.
            for (int n = 0; n < 4; ++n)
                test::AddViewNote(bar, 1 + 32 * n, 4, 18 + n);
        }
        // The whole cursor state is reset before the three positions are set, so no field left by
        // an earlier command survives.
        Cursor = TCursorState();
        Cursor.Stiak = 0;
        Cursor.Taak = 0;
        Cursor.Elak = 0;
        Modes.InputMode = 1;
        // The invalidation is followed by processing the events, so the view is redrawn before a
        // command runs on it.
        w.screen_invalidate();
        QCoreApplication::processEvents();
        return w;
    }
};

TEST_F(TransformCommandsTest, TranspositionIntoANewVoiceIsOneUndoStep)
{
    Tgrundwindow& w = StartWithMelody();
    // With one selected element the dialog is handed range mode 1 and target mode 0; with two it
    // gets range mode 0 and target mode 1.
    const struct {
        int Selected;
        int RangeMode;
        int TargetMode;
    } cases[] = { { 1, 1, 0 }, { 2, 0, 1 } };
    for (const auto& c : cases) {
        // The selection is emptied each round, so the second round's two elements are not added to
        // the first round's one.
        FreeListWithItems(&ActiveBuffer());
        for (int e = 0; e < c.Selected; ++e)
            AddToSelection(&ActiveBuffer(), 0, 0, 0, e);
        TTransformJob handed;
        // The hook keeps a copy of the job it is handed and answers 2; with that answer the
        // command adds no voice and no undo step.
        DialogHooks().Transposition = [&](TTransformJob& job) {
            handed = job;
            return 2;
        };
        w.Transposition_ActnExecute();
        EXPECT_EQ(handed.RangeMode, c.RangeMode) << c.Selected;
        EXPECT_EQ(handed.TargetMode, c.TargetMode) << c.Selected;
        EXPECT_EQ(VoiceList().Count(), 1);
        EXPECT_EQ(UndoList().Count(), 0);
    }

    // Target voice -1 with answer 1 makes a new voice: it is named after the source with " trans"
    // appended, takes voice 0 as its template and gets a staff of its own.
    DialogHooks().Transposition = [](TTransformJob& job) {
        job.TargetVoice = -1;
        job.SourceKey = 8;
        job.TargetKey = 9;
        job.Direction = 1;
        return 1;
    };
    w.Transposition_ActnExecute();
    ASSERT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[1]->Header.Name, "Melodie trans");
    EXPECT_EQ(VoiceList()[1]->Header.TemplateVoice, 0);
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 2);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Transposition");
    // One undo takes away both the new voice and its staff.
    Undo();
    EXPECT_EQ(VoiceList().Count(), 1);
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 1);
}

TEST_F(TransformCommandsTest, ClubSettingsKeptWithSchliessenReachTheSettingsFile)
{
    Tgrundwindow& w = StartWithMelody();
    // The setting starts at -20, so the -25 read back from the file can only have come from the
    // dialog's chord height.
    Settings.DefaultAkkPosClub = -20;
    int model = -1;
    // The hook records the model index it is handed, 1 for this command, and answers 6: the job's
    // values are kept as settings, but no voice and no undo step come of it.
    DialogHooks().AccordionTranscription = [&](int m, TTransformJob& job) {
        model = m;
        job.TablatureType = 9;
        job.Accompaniment[0] = 1;
        job.ChordHeight = -25;
        return 6;
    };
    w.Transkription_Clubmodell_ActnExecute();
    EXPECT_EQ(model, 1);
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(VoiceList().Count(), 1);
    answers = { TAnswer::No }; // the work built for the test is not saved
    // The settings file is written at shut-down; the club tablature code is read back as "109"
    // after type 9 with a first accompaniment of 1.
    ASSERT_TRUE(Close());
    const TMemIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadString("Start", "DefaultTabCodeClub", ""), "109");
    EXPECT_EQ(ini.ReadString("Start", "DEFAULTAKKPOSCLUB", ""), "-25");
}

TEST_F(TransformCommandsTest, BackTranscriptionTakesItsTypeFromTheClefAndRefusesNotes)
{
    // Clefs 13 to 16 open the dialog and set tablature types 2, 8, 18 and 18; clefs 0 and 10 are
    // refused with the message instead.
    const struct {
        int Clef;
        bool Opens;
        int Type;
    } cases[] = { { 13, true, 2 }, { 14, true, 8 }, { 15, true, 18 }, { 16, true, 18 }, { 0, false, 0 }, { 10, false, 0 } };
    for (const auto& c : cases) {
        Tgrundwindow& w = StartWithMelody(c.Clef);
        const std::string folder = std::string(MVD_SOURCE_DIR) + "/resources/instruments/";
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, folder + "steirische.ins"));
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Club, folder + "clubmodell.ins"));
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Schwyz, folder + "schwyzeroergeli.ins"));
        // Messages shown while the window started are cleared, so Shown checks only this round's
        // refusal.
        TMessageService::Instance().ClearShown();
        int handedClef = -1;
        DialogHooks().BackTranscription = [&](TTransformJob& job, int clef) {
            handedClef = clef;
            job.TargetVoice = 0; // "vorhandene Noten ändern"
            return 1;
        };
        // Type and template are set to known values before the command, so the checks below show
        // what the command itself did to them.
        TransformJob().TablatureType = 0;
        VoiceList()[0]->Header.TemplateVoice = -1;
        w.ruecktrans_actnExecute();
        EXPECT_EQ(handedClef >= 0, c.Opens) << c.Clef;
        EXPECT_EQ(Shown(QStringLiteral("R\u00fccktranskription nur in einer Tabulaturstimme m\u00f6glich!")), !c.Opens)
            << c.Clef;
        if (c.Opens) {
            EXPECT_EQ(handedClef, c.Clef);
            EXPECT_EQ(TransformJob().TablatureType, c.Type) << c.Clef;
            // Read back into itself, the voice does not become its own template.
            EXPECT_EQ(VoiceList()[0]->Header.TemplateVoice, -1) << c.Clef;
            ASSERT_GT(UndoList().Count(), 0) << c.Clef;
            // The last entry is checked, as entries from earlier rounds may stand before it.
            EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "R\xFC" "cktranskription") << c.Clef;
        }
        // The hook captures this round's local by reference, so it is reset before the next round
        // starts the window again.
        ResetHooks();
    }
}

TEST_F(TransformCommandsTest, TablatureEditWithoutTemplateVoiceSaysSoAndRecordsNothing)
{
    // Clef 13 opens the back transcription, yet without a template voice the tablature edit stops
    // at the status text, leaving the undo list empty and the cursor on element 0.
    Tgrundwindow& w = StartWithMelody(13);
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    w.Trans_zaez_durck_actnExecute();
    EXPECT_EQ(w.StatusPanel(4), QString::fromLatin1(NoTemplateVoiceText));
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(Cursor.Elak, 0);
}


// A transposition writes into one voice: its step keeps that voice, or
// takes the new voice away again, so neither the command nor its undo or
// redo marks the other voices as changed (what keeps their bytes writes
// them again only then), and undo gives the work back byte for byte.
TEST_F(TransformCommandsTest, ATranspositionStepCoversOnlyTheVoiceItWritesInto)
{
    // In place writes voice 0, "into the other voice" writes the bass and asks before overwriting
    // its bars, and target -1 adds a third voice.
    const struct {
        const char* What;
        int TargetVoice;
        int TargetMode;
    } cases[] = { { "in place", 0, 1 }, { "into the other voice", 1, 2 }, { "into a new voice", -1, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Tgrundwindow& w = StartWithMelody();
        TVoice* bass = test::AddViewVoice(CurrentWork(), "Bass");
        bass->Header.OwnIndex = 1;
        for (int b = 0; b < 2; ++b)
            test::AddViewNote(test::AddViewBar(bass, 4, 4, 1), 1, 2, 10 + b);
        // Steps left by setting up the work are cleared, so the transposition's step is the only
        // one.
        ClearBufferList(UndoList(), true);
        const std::vector<uint8_t> before = SavedWorkBytes();
        // The change stamps of the first two voices are taken before the command; a voice marked
        // as changed would show a different stamp.
        const std::vector<uint64_t> stamps = VoiceStamps(2);
        DialogHooks().Transposition = [&c](TTransformJob& job) {
            job.Kind = 1;
            job.TargetVoice = c.TargetVoice;
            job.TargetMode = static_cast<uint8_t>(c.TargetMode);
            job.TargetStartBar = 1;
            job.RangeMode = 1;
            job.IntervalSize = 2;
            job.IntervalQuality = 1;
            job.Direction = 1;
            job.TargetKey = 0;
            return 1;
        };
        if (c.TargetVoice == 1)
            answers = { TAnswer::Yes }; // its bars are overwritten
        w.Transposition_ActnExecute();
        ASSERT_EQ(UndoList().Count(), 1);
        const std::vector<uint8_t> after = SavedWorkBytes();
        EXPECT_NE(after, before);
        // Writing in place into voice 0 leaves voice 1 untouched; in both other cases voice 0 is.
        const int untouched = c.TargetVoice == 0 ? 1 : 0;
        const auto untouchedStamp = [&] { return VoiceStamps(2)[static_cast<size_t>(untouched)]; };
        EXPECT_EQ(untouchedStamp(), stamps[static_cast<size_t>(untouched)]);
        // A new voice leaves both existing voices unmarked.
        if (c.TargetVoice < 0)
            EXPECT_EQ(VoiceStamps(2), stamps);
        Undo();
        // A first difference of -1 means no byte differs.
        EXPECT_EQ(test::FirstDifference(SavedWorkBytes(), before), -1);
        EXPECT_EQ(untouchedStamp(), stamps[static_cast<size_t>(untouched)]);
        Redo();
        EXPECT_EQ(test::FirstDifference(SavedWorkBytes(), after), -1);
        EXPECT_EQ(untouchedStamp(), stamps[static_cast<size_t>(untouched)]);
        ResetHooks();
    }
}

// A work whose font table holds fewer than the thirteen role fonts: the
// steps that are taken back through a whole-work copy must not complete
// the table as opening a file does, so the work saves as before.
TEST_F(TransformCommandsTest, UndoLeavesAShortFontTableAsItWas)
{
    // What a save writes of the work, without dates and view positions.
    const auto savedBytes = [] {
        TMemoryStream stream;
        WriteWork(CurrentWork(), stream, true);
        return stream.Data;
    };
    // Each entry pairs the caption its undo step must have with the command that makes it.
    const struct {
        const char* Caption;
        void (*Run)(Tgrundwindow&);
    } commands[] = {
        { "Transposition",
            [](Tgrundwindow& w) {
                DialogHooks().Transposition = [](TTransformJob& job) {
                    job.TargetVoice = 0;
                    job.TargetMode = 1;
                    job.SourceKey = 8;
                    job.TargetKey = 10;
                    job.Direction = 1;
                    return 1;
                };
                w.Transposition_ActnExecute();
            } },
        { "Takte einf\xFCgen",
            [](Tgrundwindow& w) {
                // Bars 1 to 2 are copied without being cut, then pasted, which records one "Takte
                // einfügen" step.
                TCopyChoice copy;
                copy.Choice = 2;
                copy.FirstBar = 1;
                copy.LastBar = 2;
                ASSERT_TRUE(CopyOrCut(copy, false));
                w.PasteBuffer(ClipboardList(), 31);
            } },
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Caption);
        Tgrundwindow& w = StartWithMelody();
        std::vector<TFontTableEntry>& fonts = CurrentWork().Header.FontTable;
        // The table is replaced by two entries, far fewer than the thirteen a complete table has.
        fonts.clear();
        for (const char* name : { "Arial", "Times New Roman" }) {
            TFontTableEntry entry;
            // Ids are numbered from 1 in the order the entries are added: Arial 1, Times New Roman
            // 2.
            entry.Id = static_cast<uint8_t>(fonts.size() + 1);
            entry.Font.Name = name;
            entry.Font.Size = -12;
            fonts.push_back(entry);
        }
        ClearBufferList(UndoList(), true);
        const auto before = savedBytes();
        c.Run(w);
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList()[0]->Caption, c.Caption);
        EXPECT_NE(savedBytes(), before);
        Undo();
        // Undo must leave the table at two entries; completing it would change the saved bytes
        // compared below.
        EXPECT_EQ(CurrentWork().Header.FontTable.size(), 2u);
        EXPECT_EQ(savedBytes(), before);
        ResetHooks();
    }
}

} // namespace
} // namespace mvd
