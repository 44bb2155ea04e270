// Tablature edits at the cursor on a Steirische tablature transcribed from a
// melody with a triplet: exact count-time positions, the bar anew with its
// bellows kept, voices without template voice, one undo step over several
// voices, and the Club model's alternative button.
#include "FormatTestSupport.h"

#include "AccordionInstrument.h"
#include "BufferList.h"
#include "ChangeDetection.h"
#include "Selection.h"
#include "Settings.h"
#include "TablatureEdits.h"
#include "TransformPrefills.h"
#include "Transcription.h"

namespace mvd {
namespace {

using namespace test;

const std::string ShippedSteirische = std::string(MVD_SOURCE_DIR) + "/resources/instruments/steirische.ins";
constexpr double Triplet = 1 + 32.0 / 3; // the second note of a triplet of eighths

// Fixture for the tablature edit tests. Each test starts with the shipped Steirische instrument
// loaded and one bar in voice 0 holding notes at 1, at the two later triplet positions, a two-note
// chord at 33 and a note at 65.
class TablatureEditsTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        // Settings go back to their defaults before the instrument is loaded, and TearDown resets
        // them again, so no test sees another test's settings.
        Settings = TSettings();
        // ASSERT stops the test if the shipped file cannot be read, because Tablature indexes the
        // loaded instrument list at 0.
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, ShippedSteirische));
        bar->Header.Key = 8;
        // d' sounds on push and on pull.
        for (double position : { 1.0, Triplet, 1 + 64.0 / 3 })
            AddElement(bar, 29 - 14 + 5, position, 5);
        // The notes at 33 share one position, so they form the chord that SpotsKeepingBellows must
        // count only once.
        AddElement(bar, 29 - 14 + 5, 33);
        AddElement(bar, 31 - 14 + 5, 33);
        AddElement(bar, 29 - 14 + 5, 65);
    }
    void TearDown() override
    {
        // Empties the list that Tablature reads at index 0, so no loaded instrument outlives its
        // test.
        SteirInstrumentList().clear();
        Settings = TSettings();
        FormatTest::TearDown();
    }

    // A tablature of voice 0 transcribed on pull into a new voice that names
    // voice 0 as its template.
    int Tablature()
    {
        TTransformJob job;
        job.SourceVoice = 0;
        // A target of -1 asks for a new voice. The transcription writes the new index back into
        // job, and the template assignment and the return value both read it from there.
        job.TargetVoice = -1;
        job.RangeMode = 1;
        job.TargetStartBar = 1;
        job.TablatureType = 2;
        job.CarryOverMask = 255;
        TTransJournal journal;
        // EXPECT rather than ASSERT: a failed transcription is reported, but the helper still
        // returns an index.
        EXPECT_TRUE(TranscribeVoiceRange(job, &SteirInstrumentList()[0], nullptr, journal, -1, 0, nullptr));
        // Tablature edits skip a voice whose template is missing or invalid (see
        // VoicesWithoutTemplateAreSkippedAndRecordNothing), so the template is set right after the
        // voice is made.
        VoiceList()[job.TargetVoice]->Header.TemplateVoice = 0;
        // As the program keeps it; an undo entry writes it.
        for (int v = 0; v < VoiceList().Count(); ++v)
            VoiceList()[v]->Header.OwnIndex = static_cast<uint16_t>(v);
        return job.TargetVoice;
    }

    // Finds a note by its count-time position rather than by element index, so the tests need not
    // know where notes and marks sit in the bar.
    static int IndexAt(int voice, double position)
    {
        return FirstNoteNear(GetBar(voice, 0), position);
    }

    static void Select(int voice, double position)
    {
        // Adds to the active buffer's selection. Earlier entries stay until FreeListWithItems
        // empties the list.
        AddToSelection(&ActiveBuffer(), voice, 0, voice, IndexAt(voice, position));
    }
};

// The middle triplet note at about 11.667 is selected. Its push spot carries the note's exact
// fractional position, and the edit marks that note but not the note at 1. Pull then takes the
// mark back again.
TEST_F(TablatureEditsTest, CountTimeEditsRewriteATripletNoteAtItsExactPosition)
{
    const int tab = Tablature();
    ASSERT_TRUE(IsFreeOfBellowsMarkAt(GetBar(tab, 0), Triplet));
    Select(tab, Triplet);
    // SpotsOfSelection turns each selected note into a spot. Direction is 1 for push here and 0
    // for pull below.
    const std::vector<TTablatureSpot> push = SpotsOfSelection(TTablatureEdit::CountPush, ActiveBuffer());
    ASSERT_EQ(push.size(), 1u);
    EXPECT_DOUBLE_EQ(push[0].Position, GetElementPosition(GetElement(tab, 0, IndexAt(tab, Triplet))));
    EXPECT_EQ(push[0].Direction, 1);

    TTablatureEditResult result = RunTablatureEdit(TTablatureEdit::CountPush, TAccordionModel::Steirische, push);
    EXPECT_EQ(result.Jobs, 1);
    EXPECT_TRUE(HasBellowsMarkAt(GetBar(tab, 0), Triplet));
    EXPECT_TRUE(IsFreeOfBellowsMarkAt(GetBar(tab, 0), 1));

    // Pull at the same note takes its push back: a whole-numbered position
    // would leave the note alone.
    FreeListWithItems(&ActiveBuffer());
    // The selection was emptied just before, so this leaves exactly one entry and the pull spot
    // list has size 1.
    Select(tab, Triplet);
    const std::vector<TTablatureSpot> pull = SpotsOfSelection(TTablatureEdit::CountPull, ActiveBuffer());
    ASSERT_EQ(pull.size(), 1u);
    EXPECT_EQ(pull[0].Direction, 0);
    // 11.5 lies between 11 and 11.667. A position cut down to a whole number would fail this
    // check.
    EXPECT_GT(pull[0].Position, 11.5);
    result = RunTablatureEdit(TTablatureEdit::CountPull, TAccordionModel::Steirische, pull);
    EXPECT_EQ(result.Jobs, 1);
    EXPECT_TRUE(IsFreeOfBellowsMarkAt(GetBar(tab, 0), Triplet));
    // Each run records its own undo entry, in the order run: push first, pull second.
    ASSERT_EQ(UndoList().Count(), 2);
    EXPECT_EQ(UndoList()[0]->Caption, "Transkription Z\xE4hlzeit Druck");
    EXPECT_EQ(UndoList()[1]->Caption, "Transkription Z\xE4hlzeit Zug");
    EXPECT_EQ(UndoList()[1]->Kind, BufferVoice);
}

TEST_F(TablatureEditsTest, BarAnewKeepingTheBellowsTakesAChordOnceAndKeepsEachDirection)
{
    // The spot literal below gives voice tab, bar 0, position 33 and direction 1, the same
    // direction value that push spots carry in the first test.
    const int tab = Tablature();
    // Push from 33 on: the chord at 33 gets its bellows line.
    ASSERT_EQ(RunTablatureEdit(TTablatureEdit::CountPush, TAccordionModel::Steirische, { { tab, 0, 33, 1 } }).Jobs, 1);
    ASSERT_TRUE(HasBellowsMarkAt(GetBar(tab, 0), 33));

    // Builds one spot per note position in bar 0 of the voice, with the direction the tablature
    // already shows there.
    const std::vector<TTablatureSpot> spots = SpotsKeepingBellows(tab, 0);
    // 1, the triplet notes 11.67 and 22.33 (more than 1 apart), the chord at
    // 33 once, 65.
    ASSERT_EQ(spots.size(), 5u);
    // Index 3 is the chord at 33, the only place with a push mark, so its direction is 1. The note
    // at 1 has no mark and reads as pull, 0.
    EXPECT_EQ(spots[3].Position, 33);
    EXPECT_EQ(spots[3].Direction, 1);
    EXPECT_EQ(spots[0].Direction, 0);
    const TTablatureEditResult result
        = RunTablatureEdit(TTablatureEdit::BarAnewKeepBellows, TAccordionModel::Steirische, spots);
    // One job per spot: five spots give five jobs. The push at 33 and the unmarked note at 1 both
    // keep their direction.
    EXPECT_EQ(result.Jobs, 5);
    EXPECT_TRUE(HasBellowsMarkAt(GetBar(tab, 0), 33));
    EXPECT_TRUE(IsFreeOfBellowsMarkAt(GetBar(tab, 0), 1));
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Transkription Takt wiederholen");
}

// In a voice of its own, the chord at 1 and the note at 1.5 lie only 0.5 apart, so they share one
// spot. The note at 33 gets the second spot.
TEST_F(TablatureEditsTest, ChordAtOneAndNoteAt33GiveTwoJobs)
{
    TBar* own = AddVoice(1)->Bars[0];
    AddElement(own, 20, 1);
    AddElement(own, 22, 1);
    AddElement(own, 24, 1.5);
    AddElement(own, 20, 33);
    const std::vector<TTablatureSpot> spots = SpotsKeepingBellows(VoiceList().Count() - 1, 0);
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_EQ(spots[0].Position, 1);
    EXPECT_EQ(spots[1].Position, 33);
}

// The template is set in turn to -1, to the voice itself and to 99. Each time the edit is counted
// as skipped, runs no job and records no undo entry.
TEST_F(TablatureEditsTest, VoicesWithoutTemplateAreSkippedAndRecordNothing)
{
    const int tab = Tablature();
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    for (int templateVoice : { -1, tab, 99 }) {
        VoiceList()[tab]->Header.TemplateVoice = templateVoice;
        const TTablatureEditResult result
            = RunTablatureEdit(TTablatureEdit::BarPush, TAccordionModel::Steirische, { { tab, 0, -1, 1 } });
        EXPECT_EQ(result.Skipped, 1) << templateVoice;
        EXPECT_EQ(result.Jobs, 0) << templateVoice;
        EXPECT_EQ(UndoList().Count(), 0) << templateVoice;
    }
    // The starting digest was taken with template 0, so that value is restored before the work is
    // compared.
    VoiceList()[tab]->Header.TemplateVoice = 0;
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

TEST_F(TablatureEditsTest, OneUndoStepCoversTheSelectionInTwoVoices)
{
    const int first = Tablature();
    // Each call makes a further voice with template 0, so the two selections below lie in
    // different voices.
    const int second = Tablature();
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    Select(first, Triplet);
    Select(second, 65);
    ASSERT_EQ(ActiveBuffer().Entries.size(), 2u);
    const TTablatureEditResult result = RunTablatureEdit(
        TTablatureEdit::CountPush, TAccordionModel::Steirische, SpotsOfSelection(TTablatureEdit::CountPush, ActiveBuffer()));
    EXPECT_EQ(result.Jobs, 2);
    EXPECT_TRUE(HasBellowsMarkAt(GetBar(first, 0), Triplet));
    EXPECT_TRUE(HasBellowsMarkAt(GetBar(second, 0), 65));
    ASSERT_EQ(UndoList().Count(), 1);
    // A single entry holds both voices, so the one Undo restores both and the digest matches
    // again.
    EXPECT_EQ(UndoList()[0]->Voices.Count(), 2);
    Undo();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

// Two notes in one bar are selected, yet each bar edit gives one spot with position -1 for the
// whole bar. Its direction is 1 for push, 0 for pull and -1 for anew.
TEST_F(TablatureEditsTest, BarEditsRunOncePerBarAndKeepTheSendersDirection)
{
    const int tab = Tablature();
    Select(tab, 1);
    Select(tab, 33);
    const struct {
        TTablatureEdit Edit;
        int Direction;
        const char* Caption;
    } cases[] = {
        { TTablatureEdit::BarPush, 1, "Transkription Takt Druck" },
        { TTablatureEdit::BarPull, 0, "Transkription Takt Zug" },
        { TTablatureEdit::BarAnew, -1, "Transkription Takt neu" },
    };
    for (const auto& c : cases) {
        const std::vector<TTablatureSpot> spots = SpotsOfSelection(c.Edit, ActiveBuffer());
        ASSERT_EQ(spots.size(), 1u) << c.Caption;
        EXPECT_EQ(spots[0].Position, -1) << c.Caption;
        EXPECT_EQ(spots[0].Direction, c.Direction) << c.Caption;
        EXPECT_EQ(TablatureEditCaption(c.Edit), c.Caption);
    }
}

// For the Club model, UseAlternativeButtons returns an empty result here and records one undo
// entry, while the work digest stays the same.
TEST_F(TablatureEditsTest, ClubModelAlternativeRecordsAStepAndChangesNothing)
{
    const int tab = Tablature();
    Select(tab, 1);
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    EXPECT_TRUE(UseAlternativeButtons(TAccordionModel::Club, ActiveBuffer(), tab).empty());
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Transkription alternativer Ton");
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

} // namespace
} // namespace mvd
