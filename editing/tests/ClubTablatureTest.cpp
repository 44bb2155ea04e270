#include "FormatTestSupport.h"

#include "AccordionInstrument.h"
#include "ClubTablature.h"
#include "TablatureReading.h"
#include "Transcription.h"

#include <cmath>

namespace mvd {
namespace {

using namespace test;

const std::string Folder = std::string(MVD_SOURCE_DIR) + "/resources/instruments/";

TScoreElement* NoteOfTone(TBar* bar, double tone, double position)
{
    const int whole = static_cast<int>(std::floor(tone));
    TScoreElement* e = AddElement(bar, whole - 14 + 5, position, 5);
    if (tone != whole)
        SetAccidental(e, 2);
    return e;
}

std::vector<double> Tones(const TBar* bar)
{
    std::vector<double> tones;
    for (const auto& e : bar->Elements)
        if (IsNoteKind(GetElementKind(e.get())) && !IsInvisible(e.get()))
            tones.push_back(NoteToneValue(e.get(), 0, bar->Header.Key));
    return tones;
}

class ClubTablatureTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Club, Folder + "clubmodell.ins"));
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Schwyz, Folder + "schwyzeroergeli.ins"));
    }
    void TearDown() override
    {
        ClubInstrumentList().clear();
        SchwyzInstrumentList().clear();
        FormatTest::TearDown();
    }
    static TTransformJob Job(int type)
    {
        TTransformJob job;
        job.SourceVoice = 0;
        job.TargetVoice = -1;
        job.RangeMode = 2;
        job.TargetStartBar = 1;
        job.TablatureType = static_cast<uint8_t>(type);
        return job;
    }
};

TEST_F(ClubTablatureTest, MelodiesOfEveryRowAndDirectionSurviveTheRoundTrip)
{
    for (int type : { 8, 9, 10, 11, 18, 19, 20, 21 }) {
        const bool club = type < 18;
        const TAccordionModel model = club ? TAccordionModel::Club : TAccordionModel::Schwyz;
        const TAccordionInstrument& instrument = InstrumentList(model)[0];
        ResetModelForTest();
        voice = AddVoice(0);
        std::vector<std::vector<double>> expected;
        TTransJournal journal;
        for (int row = 1; row <= 3; ++row) {
            for (int half : { 0, 1 }) {
                TBar* b = voice->Bars.Add(CreateBar());
                ClearBar(b);
                b->Header.Key = 8;
                b->Header.Numerator = 4;
                b->Header.Denominator = 4;
                std::vector<double> tones;
                for (int button = 1; button <= 20; ++button) {
                    const double t = instrument.Tone(row, half, button);
                    if (IsButtonTone(t)) {
                        NoteOfTone(b, t + 7, 1 + 16.0 * (button - 1));
                        tones.push_back(t + 7);
                    }
                }
                expected.push_back(tones);
                const int index = static_cast<int>(expected.size());
                TTransformJob job = Job(type);
                job.FirstBar = job.LastBar = job.TargetStartBar = index;
                job.TargetVoice = index == 1 ? -1 : 1;
                const int forced = half == PushHalf(model) ? 1 : 0;
                ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, club ? &instrument : nullptr, journal, -1, forced,
                    club ? nullptr : &instrument));
            }
        }
        EXPECT_TRUE(journal.empty()) << type;
        EXPECT_EQ(CurrentWork().VoiceList.Get(1)->Bars[0]->Header.Clef, club ? ClubClef : SchwyzClef);
        TTransformJob back = Job(type);
        back.SourceVoice = 1;
        back.RangeMode = 1;
        back.BackTranscription = 1;
        ASSERT_TRUE(TranscribeVoiceRange(back, nullptr, club ? &instrument : nullptr, journal, -1, -1,
            club ? nullptr : &instrument));
        TVoice* notes = CurrentWork().VoiceList.Get(2);
        ASSERT_EQ(notes->Bars.Count(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(Tones(notes->Bars[static_cast<int>(i)]), expected[i]) << type << " bar " << i;
    }
}

TEST_F(ClubTablatureTest, SchwyzBarNeedingBothDirectionsIsReported)
{
    const TAccordionInstrument& instrument = SchwyzInstrumentList()[0];
    // Row 1 (B) button 2: push b (B), pull c0 (C): only one of them per bar.
    NoteOfTone(bar, instrument.Tone(1, 1, 2) + 7, 1);
    NoteOfTone(bar, instrument.Tone(1, 0, 2) + 7, 33);
    TTransformJob job = Job(18);
    job.FirstBar = job.LastBar = 1;
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, -1, &instrument));
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Message, SchwyzNotAllTonesText);
    TBar* tab = CurrentWork().VoiceList.Get(1)->Bars[0];
    int hidden = 0;
    for (const auto& e : tab->Elements)
        hidden += IsNoteKind(GetElementKind(e.get())) && IsInvisible(e.get());
    EXPECT_EQ(hidden, 1);
}

TEST_F(ClubTablatureTest, ClubChordSymbolsBecomeBassButtons)
{
    const TAccordionInstrument& instrument = ClubInstrumentList()[0];
    TScoreElement* chord = AddElement(bar, KindChordSymbol, 1);
    TChordSymbolFields f {};
    f[1] = 2; // C
    f[5] = 7; // over G
    PackChordSymbol(chord, f);
    NoteOfTone(bar, 28, 1);
    AddElement(bar, KindStaccato, 1);
    TTransformJob job = Job(8);
    job.CarryOverMask = 1; // articulation
    job.FirstBar = job.LastBar = 1;
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, &instrument, journal, -1, -1, nullptr));
    TBar* tab = CurrentWork().VoiceList.Get(1)->Bars[0];
    TScoreElement* written = nullptr;
    for (const auto& e : tab->Elements)
        if (GetElementKind(e.get()) == KindChordSymbol)
            written = e.get();
    ASSERT_NE(written, nullptr);
    UnpackChordSymbol(written, f);
    // C is the chord of bass row 1 slot 6 on push: root code 0; G the bass of
    // row 1 slot 1 on pull, so the push count time finds it nowhere.
    EXPECT_EQ(f[1], 0);
    EXPECT_TRUE(HasBellowsMarkAt(tab, 1));
    int staccatos = 0;
    for (const auto& e : tab->Elements)
        staccatos += GetElementKind(e.get()) == KindStaccato;
    EXPECT_EQ(staccatos, 1);
}

TEST_F(ClubTablatureTest, ChordToneValues)
{
    EXPECT_EQ(ChordRootTone(0, 0), 5);   // A
    EXPECT_EQ(ChordRootTone(1, 2), 5.5); // B
    EXPECT_EQ(ChordRootTone(2, 0), 0);   // C
    EXPECT_EQ(ChordRootTone(5, 1), 3.5); // F sharp
    EXPECT_EQ(ChordBassTone(1, 0), 5);   // A
    EXPECT_EQ(ChordBassTone(3, 0), 0);   // C
    EXPECT_EQ(ChordBassTone(7, 0), 4);   // G
}

} // namespace
} // namespace mvd
