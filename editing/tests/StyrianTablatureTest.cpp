/*
 * Tests Styrian accordion tablature: notes of a treble-clef bar are transcribed into a new voice
 * of button notes with row markings, bellows marks and accompaniment letters, and back
 * transcription turns them into the sounding tones again. The fixture loads the instrument file
 * kept with the sources before each test and clears the instrument list after it, so each test
 * sees one freshly loaded instrument. Helpers place notes by tone value and read tones and letters
 * back from a bar. Several tests force a bellows direction through TranscribeVoiceRange and check
 * the journal of bars that could not be fully written.
 */
#include "FormatTestSupport.h"

#include "AccordionInstrument.h"
#include "PitchArithmetic.h"
#include "StyrianTablature.h"
#include "TablatureReading.h"
#include "Transcription.h"

#include <cmath>

namespace mvd {
namespace {

using namespace test;

const std::string ShippedSteirische = std::string(MVD_SOURCE_DIR) + "/resources/instruments/steirische.ins";
// Direction values as the instrument's Tone takes them and as TranscribeVoiceRange takes a forced
// direction.
constexpr int Push = 1;
constexpr int Pull = 0;

// A note in treble clef sounding the tone value (c' = 28).
TScoreElement* NoteOfTone(TBar* bar, double tone, double position, int value = 5)
{
    const int whole = static_cast<int>(std::floor(tone));
    // Same placement as the string tests: tone 28 lands at 28 - 14 + 5 = 19.
    TScoreElement* e = AddElement(bar, whole - 14 + 5, position, value);
    // A tone such as 31.5 becomes the note of 31 with accidental code 2; whole tones get no
    // accidental.
    if (tone != whole)
        SetAccidental(e, 2);
    return e;
}

std::vector<double> Tones(const TBar* bar)
{
    std::vector<double> tones;
    for (const auto& e : bar->Elements)
        if (IsNoteKind(GetElementKind(e.get())))
            tones.push_back(NoteToneValue(e.get(), 0, bar->Header.Key));
    return tones;
}

std::vector<std::pair<double, char>> Letters(const TBar* bar)
{
    std::vector<std::pair<double, char>> letters;
    for (const auto& e : bar->Elements)
        if (GetElementKind(e.get()) == KindLetter)
            letters.emplace_back(GetElementPosition(e.get()), static_cast<char>(GetElementByte(e.get(), 7)));
    return letters;
}

class StyrianTablatureTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        // The first loaded instrument serves as the real one; TearDown clears the list so the next
        // test loads it anew.
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, ShippedSteirische));
        instrument = &SteirInstrumentList()[0];
        bar->Header.Key = 8;
    }
    void TearDown() override
    {
        SteirInstrumentList().clear();
        FormatTest::TearDown();
    }
    static TTransformJob Job(int type)
    {
        TTransformJob job;
        job.SourceVoice = 0;
        job.TargetVoice = -1;
        job.RangeMode = 1;
        job.TargetStartBar = 1;
        job.TablatureType = static_cast<uint8_t>(type);
        // 255 sets all eight bits of the content mask.
        job.ContentMask = 255;
        return job;
    }
    // Transcriptions with target -1 append their voice, so the last voice holds the newest result.
    TVoice* LastVoice() { return CurrentWork().VoiceList.Get(CurrentWork().VoiceList.Count() - 1); }

    const TAccordionInstrument* instrument = nullptr;
};

TEST_F(StyrianTablatureTest, EveryVariantMarksAndReadsBackEveryRow)
{
    // Buttons 6..8 of each row sound distinct whole tones, so the read pitch
    // names row and button.
    TAccordionInstrument fake;
    fake.SetRowCount(4);
    for (int row = 1; row <= 4; ++row)
        for (int b = 6; b <= 8; ++b)
            for (int half : { 0, 1 })
                fake.SetTone(row, half, b, 8 + (row - 1) * 3 + (b - 6));
    for (const TStyrianVariant& variant : StyrianVariants()) {
        for (int row = 1; row <= 4; ++row) {
            for (int value : { 4, 3 }) {
                for (int b = 6; b <= 8; ++b) {
                    ClearBar(bar);
                    TScoreElement* note = AddElement(bar, 30, 1, value);
                    // The button is passed offset by the row's constant.
                    SetTablatureButton(note, b - StyrianRowConstant(row), row, variant.Type);
                    const int step = GetPitchStep(note);
                    // Rows 1 and 3 are written on odd steps, rows 2 and 4 on even ones.
                    EXPECT_EQ(step % 2 != 0, row == 1 || row == 3) << variant.Type << " row " << row;
                    // Rows 1 and 2 carry no marking; rows 3 and 4 take the variant's long marking
                    // for values below 4 and the short one otherwise.
                    const TRowMarking expected = row < 3 ? TRowMarking {}
                        : row == 3 ? (value < 4 ? variant.Row3Long : variant.Row3Short)
                                   : (value < 4 ? variant.Row4Long : variant.Row4Short);
                    EXPECT_EQ(GetNoteHeadType(note), expected.Head) << variant.Type << " row " << row;
                    EXPECT_EQ(GetAccidental(note), expected.Accidental) << variant.Type << " row " << row;
                    int readRow = 0;
                    int pullFlag = 0;
                    ReadStyrianTablatureNote(fake, bar, note, readRow, pullFlag);
                    EXPECT_EQ(readRow, row) << variant.Type << " value " << value;
                    EXPECT_EQ(pullFlag, 1);
                    // Reading sets the step to the fake tone minus 7: row 2, button 7 has tone 12
                    // and reads back at step 5.
                    EXPECT_EQ(GetPitchStep(note), 1 + (row - 1) * 3 + (b - 6)) << variant.Type << " row " << row;
                    // Once the row is read, head type and accidental are cleared.
                    EXPECT_EQ(GetNoteHeadType(note), 0);
                    EXPECT_EQ(GetAccidental(note), 0);
                }
            }
        }
    }
}

TEST_F(StyrianTablatureTest, MelodiesOfEveryRowAndDirectionSurviveTheRoundTrip)
{
    for (const TStyrianVariant& variant : StyrianVariants()) {
        // Each variant starts from a fresh model holding a single voice 0.
        ResetModelForTest();
        voice = AddVoice(0);
        std::vector<std::vector<double>> expected;
        std::vector<int> forced;
        for (int row = 1; row <= instrument->RowCount(); ++row) {
            for (int direction : { Pull, Push }) {
                TBar* b = voice->Bars.Add(CreateBar());
                ClearBar(b);
                b->Header.Key = 8;
                b->Header.Numerator = 4;
                b->Header.Denominator = 4;
                std::vector<double> tones;
                for (int button = 1; button <= 20; ++button) {
                    // Buttons whose tone IsButtonTone rejects get no note, so bars can hold
                    // different numbers of notes.
                    const double t = instrument->Tone(row, direction, button);
                    if (IsButtonTone(t)) {
                        // Notes are written at the instrument tone plus 7, the value the back
                        // transcription must return; odd buttons take value 5, even ones 3.
                        NoteOfTone(b, t + 7, 1 + 16.0 * (button - 1), button % 2 ? 5 : 3);
                        tones.push_back(t + 7);
                    }
                }
                expected.push_back(tones);
                // Each bar keeps the direction it is to be written in.
                forced.push_back(direction);
            }
        }
        // Each bar with its own direction.
        TTransJournal journal;
        for (size_t i = 0; i < expected.size(); ++i) {
            TTransformJob job = Job(variant.Type);
            job.RangeMode = 2;
            // Bar i + 1 is transcribed alone: the first call creates the tablature voice, later
            // calls write into it as voice 1.
            job.FirstBar = job.LastBar = job.TargetStartBar = static_cast<int>(i) + 1;
            job.TargetVoice = i == 0 ? -1 : 1;
            // The forced direction of each bar goes in as the sixth argument.
            ASSERT_TRUE(TranscribeVoiceRange(job, instrument, nullptr, journal, -1, forced[i], nullptr));
        }
        EXPECT_TRUE(journal.empty()) << variant.Type;
        TTransformJob back = Job(variant.Type);
        back.SourceVoice = 1;
        back.BackTranscription = 1;
        // Back transcription reads voice 1 and appends a voice of notes, which LastVoice returns.
        ASSERT_TRUE(TranscribeVoiceRange(back, instrument, nullptr, journal, -1, -1, nullptr));
        TVoice* notes = LastVoice();
        ASSERT_EQ(notes->Bars.Count(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            // Clef 0 and the original tones show each bar came back as ordinary notes.
            EXPECT_EQ(notes->Bars[static_cast<int>(i)]->Header.Clef, 0);
            EXPECT_EQ(Tones(notes->Bars[static_cast<int>(i)]), expected[i]) << variant.Type << " bar " << i;
        }
    }
}

TEST_F(StyrianTablatureTest, ChordOfTheKeyRowMovesToTheNextRow)
{
    // C major: key row 2 (C), whose first buttons push g and c. Three notes
    // of them on different steps move the bar to row 3 (F), two stay.
    struct TCase {
        std::vector<double> Tones;
        int RowOfFirst;
    };
    const TCase cases[] = { { { 28, 32, 35 }, 3 }, { { 28, 32 }, 2 } };
    for (const TCase& c : cases) {
        ClearBar(bar);
        bar->Header.Key = 8;
        double at = 1;
        for (double tone : c.Tones) {
            // The notes start at 1, 17 and 33.
            NoteOfTone(bar, tone, at);
            at += 16;
        }
        TTransformJob job = Job(2);
        // The first case creates voice 1; the second case writes into that voice.
        job.TargetVoice = CurrentWork().VoiceList.Count() > 1 ? 1 : -1;
        TTransJournal journal;
        ASSERT_TRUE(TranscribeVoiceRange(job, instrument, nullptr, journal, -1, -1, nullptr));
        TBar* tab = CurrentWork().VoiceList.Get(1)->Bars[0];
        EXPECT_TRUE(HasBellowsMarkAt(tab, 1)) << c.Tones.size();
        TScoreElement* first = nullptr;
        for (const auto& e : tab->Elements)
            if (IsNoteKind(GetElementKind(e.get())) && !first)
                first = e.get();
        ASSERT_NE(first, nullptr);
        int row = 0;
        int pullFlag = 0;
        ReadStyrianTablatureNote(*instrument, tab, first, row, pullFlag);
        EXPECT_EQ(row, c.RowOfFirst) << c.Tones.size();
        // Changing row keeps the sounding tone: the first note still reads 28 in key 8.
        EXPECT_EQ(NoteToneValue(first, 0, 8), 28) << c.Tones.size();
    }
}

TEST_F(StyrianTablatureTest, AccompanimentLettersFollowTheMetre)
{
    // Row 2 (C) is the key row of a C major bar: bass "B", chord "b".
    struct TCase {
        int Numerator;
        int Denominator;
        int Setting;
        std::vector<std::pair<double, char>> Letters;
    };
    const std::vector<TCase> cases = {
        { 2, 4, 0, { { 1, 'B' }, { 17, 'b' }, { 33, 'B' }, { 49, 'b' } } },
        { 3, 4, 2, { { 1, 'B' }, { 33, 'b' }, { 65, 'b' } } },
    };
    for (const TCase& c : cases) {
        ResetModelForTest();
        voice = AddVoice(1, c.Numerator, c.Denominator);
        bar = voice->Bars[0];
        bar->Header.Key = 8;
        // 128 units per whole: 2/4 gives 64 and 3/4 gives 96, filled with notes every 16.
        const int width = c.Numerator * 128 / c.Denominator;
        for (int at = 1; at < width; at += 16)
            NoteOfTone(bar, 29 + (at / 16) % 2, at); // d' e' ...
        TTransformJob job = Job(7);
        // Setting 0 gives bass and chord letters alternately every 16, setting 2 one bass then
        // chords every 32, as the expected letters show.
        job.Accompaniment[c.Setting] = 1;
        job.ChordHeight = -20;
        TTransJournal journal;
        ASSERT_TRUE(TranscribeVoiceRange(job, instrument, nullptr, journal, -1, -1, nullptr));
        EXPECT_EQ(Letters(LastVoice()->Bars[0]), c.Letters) << c.Numerator << "/" << c.Denominator;
        EXPECT_EQ(LastVoice()->Bars[0]->Header.Clef, SteirischeClef);
    }
}

TEST_F(StyrianTablatureTest, ForcedDirectionHidesNotesAndReportsTheBarOnce)
{
    // Tone 46 (a high g) is only a push tone of the G row; d' is played both ways.
    NoteOfTone(bar, 46, 1);
    NoteOfTone(bar, 29, 17);
    TTransformJob job = Job(2);
    TTransJournal journal;
    // Pull is forced for the bar, so the push-only tone 46 cannot be written.
    ASSERT_TRUE(TranscribeVoiceRange(job, instrument, nullptr, journal, -1, Pull, nullptr));
    TBar* tab = LastVoice()->Bars[0];
    int hidden = 0;
    for (const auto& e : tab->Elements)
        hidden += IsNoteKind(GetElementKind(e.get())) && IsInvisible(e.get());
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(IsFreeOfBellowsMarkAt(tab, 1));
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Message, ToneNotAvailableText);
    EXPECT_EQ(journal[0].Count, 1);

    // A second report of the same message raises that entry's Count to 2 instead of adding an
    // entry, while the message "x" adds a second one.
    ReportUntranscribable(0, 0, ToneNotAvailableText, journal);
    ReportUntranscribable(1, 0, "x", journal);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].Count, 2);
}

TEST_F(StyrianTablatureTest, CountTimeWithoutNotesIsLeftAlone)
{
    NoteOfTone(bar, 28, 1);
    NoteOfTone(bar, 29, 33);
    TTransformJob job = Job(2);
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, instrument, nullptr, journal, -1, -1, nullptr));
    TBar* tab = LastVoice()->Bars[0];
    const int before = tab->Elements.Count();
    job.TargetVoice = 1;
    // Rewriting at 17 under a forced push leaves the element count unchanged, since no note starts
    // there.
    ASSERT_TRUE(TranscribeVoiceRange(job, instrument, nullptr, journal, 17, Push, nullptr));
    EXPECT_EQ(tab->Elements.Count(), before);
    // The count time at 33 is written again pushed: it gains a bellows line.
    ASSERT_TRUE(TranscribeVoiceRange(job, instrument, nullptr, journal, 33, Push, nullptr));
    EXPECT_TRUE(HasBellowsMarkAt(tab, 33));
}

TEST_F(StyrianTablatureTest, MissingInstrumentRefusesWithoutChange)
{
    NoteOfTone(bar, 28, 1);
    TTransformJob job = Job(2);
    TTransJournal journal;
    int starts = 0;
    // Without an instrument the call returns false before the start callback runs, and no voice is
    // added.
    EXPECT_FALSE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, -1, nullptr,
        [&](TTransformJob&) { ++starts; }));
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 1);
}

TEST_F(StyrianTablatureTest, ToneValuesSpellExactly)
{
    struct TCase {
        int Pitch;
        int Alteration;
        double Tone;
    };
    // e sharp is f, f flat e, e double sharp f sharp, f double flat e flat, h sharp c.
    const TCase cases[] = { { 30, 1, 31 }, { 31, -1, 30 }, { 30, 2, 31.5 }, { 31, -2, 29.5 }, { 34, 1, 35 },
        { 28, -1, 27 }, { 33, -1, 32.5 } };
    // The last two cases: 28 flattened is 27, and 33 flattened is 32.5.
    for (const TCase& c : cases)
        EXPECT_EQ(ToneValueOfPitch(c.Pitch, c.Alteration), c.Tone) << c.Pitch << " " << c.Alteration;
}

} // namespace
} // namespace mvd
