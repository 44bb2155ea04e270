// The jobs the transformation commands hand their dialogs, the settings they
// remember afterwards, and the target voice "<name> trans".
#include "../../model/tests/ModelTestSupport.h"

#include "AccordionInstrument.h"
#include "ProcessState.h"
#include "Settings.h"
#include "SystemDef.h"
#include "TextRoutines.h"
#include "TransformPrefills.h"
#include "WorkSaving.h"

namespace mvd {
namespace {

using namespace test;

// SetUp and TearDown both reset Settings and StyrianBassForm, so values one test remembers cannot
// reach the next; TearDown also empties the Club instrument list that some tests fill.
class TransformPrefillsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        Settings = TSettings();
        StyrianBassForm = 0;
    }
    void TearDown() override
    {
        Settings = TSettings();
        StyrianBassForm = 0;
        ClubInstrumentList().clear();
        ModelTest::TearDown();
    }
    // Adds a one-bar voice with the name and a concept staff for its index, the last in the list,
    // so voices and concept staves grow together; the target-voice test relies on this when it
    // expects two staves after one new voice.
    static TVoice* Named(const std::string& name)
    {
        TVoice* voice = AddVoice(1);
        voice->Header.Name = name;
        ConceptSystemDef().Staves.Add(CreateNewVoiceStaff(VoiceList().Count() - 1));
        return voice;
    }
};

TEST_F(TransformPrefillsTest, TargetNamesStayUniqueAndKeepTheirSuffix)
{
    // The cases keep names at most 40 characters: forty A's become 34 A's plus " trans" (6) = 40,
    // and the numbered copy 31 A's plus " trans(1)" (9) = 40.
    const std::string forty(40, 'A');
    const struct {
        std::vector<std::string> Voices;
        std::string Source;
        std::string Expected;
    } cases[] = {
        { { "Melodie" }, "Melodie", "Melodie trans" },
        { { "Melodie", "Melodie trans" }, "Melodie", "Melodie trans(1)" },
        { { "Melodie", "Melodie trans", "Melodie trans(1)" }, "Melodie", "Melodie trans(2)" },
        { { "Melodie trans" }, "Melodie trans", "Melodie trans trans" },
        // A full-length name loses its end, never the suffix, and a second
        // copy is told apart by its number.
        { { forty }, forty, std::string(34, 'A') + " trans" },
        { { forty, std::string(34, 'A') + " trans" }, forty, std::string(31, 'A') + " trans(1)" },
    };
    for (const auto& c : cases) {
        // Each case starts from an empty model, so voices named in an earlier case cannot make a
        // name taken.
        ResetModelForTest();
        for (const std::string& name : c.Voices)
            Named(name);
        const std::string name = TargetVoiceName(c.Source);
        EXPECT_EQ(name, c.Expected);
        EXPECT_LE(name.size(), 40u);
    }
}

TEST_F(TransformPrefillsTest, TargetVoiceTakesItsHeaderFromTheKindOfJob)
{
    // A fixed day number makes DateCreated predictable; the clock is cleared again at the end of
    // the test.
    SetDayNumberClock([] { return int32_t(46000); });
    // 30 characters go in and the new voice's composer holds 25, so the copy shortens it.
    WorkHeader().Composer = std::string(30, 'K');
    WorkHeader().Setter = "Setzer";
    TVoice* source = Named("Melodie");
    source->Header.Volume = 90;
    source->Header.Pan = 20;
    source->Header.Colours[3] = 0xFF;
    source->Header.InstrumentName = "Klarinette";
    // The source's concept staff has distance 612; the new staff copies the last staff's settings,
    // which the check on Staves[1] shows.
    ConceptSystemDef().Staves[0]->Distance = 612;
    TAccordionInstrument club;
    club.SetName("Club Es-As");
    // Two instruments with DefaultTabInstrClub = 1 select the second, named one, whose index and
    // name the transcription target takes.
    ClubInstrumentList() = { TAccordionInstrument(), club };
    Settings.DefaultTabInstrClub = 1;

    TTransformJob job;
    job.SourceVoice = 0;
    job.TargetVoice = -1;
    // MakeTargetVoice returns the new voice's index and also writes it into job.TargetVoice.
    ASSERT_EQ(MakeTargetVoice(job, TTargetVoiceKind::Transposition, 0), 1);
    TVoiceHeader& moved = VoiceList()[1]->Header;
    EXPECT_EQ(job.TargetVoice, 1);
    EXPECT_EQ(moved.Name, "Melodie trans");
    EXPECT_EQ(moved.Composer, std::string(25, 'K'));
    EXPECT_EQ(moved.Setter, "Setzer");
    EXPECT_EQ(moved.TemplateVoice, 0);
    EXPECT_EQ(moved.OwnIndex, 1);
    EXPECT_EQ(moved.Volume, 90);
    EXPECT_EQ(moved.Pan, 20);
    EXPECT_EQ(moved.Colours[3], 0xFFu);
    EXPECT_EQ(moved.InstrumentName, "Klarinette");
    EXPECT_EQ(moved.DateCreated, 46000);
    // The concept view shows it with the last staff's settings.
    ASSERT_EQ(ConceptSystemDef().Staves.Count(), 2);
    EXPECT_EQ(ConceptSystemDef().Staves[1]->Voice, 1);
    EXPECT_EQ(ConceptSystemDef().Staves[1]->Distance, 612);
    EXPECT_EQ(Cursor.Syzeizeiger, 1);

    // TargetVoice is set back to -1 before each call so a new voice is made each time; "Melodie
    // trans" now exists, so this one gets "(1)".
    job.TargetVoice = -1;
    ASSERT_EQ(MakeTargetVoice(job, TTargetVoiceKind::Transcription, 0, TAccordionModel::Club), 2);
    const TVoiceHeader& tab = VoiceList()[2]->Header;
    EXPECT_EQ(tab.Name, "Melodie trans(1)");
    EXPECT_EQ(tab.TemplateVoice, 0);
    EXPECT_EQ(tab.InstrumentIndex, 1);
    EXPECT_EQ(tab.InstrumentName, "Club Es-As");
    // A transcription target gets volume 128, not the source's 90.
    EXPECT_EQ(tab.Volume, 128);

    job.TargetVoice = -1;
    ASSERT_EQ(MakeTargetVoice(job, TTargetVoiceKind::BackTranscription, 0), 3);
    // Only the back transcription leaves TemplateVoice at -1; the other two kinds give 0, the
    // source.
    EXPECT_EQ(VoiceList()[3]->Header.TemplateVoice, -1);
    SetDayNumberClock(nullptr);
}

TEST_F(TransformPrefillsTest, TranspositionRangeFollowsTheSelection)
{
    Settings.DefaultFormat = 3;
    // Selection states 0 and 1 give range mode 1 and target mode 0, state 2 gives range mode 0 and
    // target mode 1; every other field is the same for all three.
    for (const auto& [selected, range, target] : { std::tuple { 0, 1, 0 }, { 1, 1, 0 }, { 2, 0, 1 } }) {
        TTransformJob job;
        job.FirstBar = 7;
        PrefillTransposition(job, 2, selected);
        EXPECT_EQ(job.RangeMode, range) << selected;
        EXPECT_EQ(job.TargetMode, target) << selected;
        // FirstBar was set to 7 before the call and comes back 1, so the prefill overwrites it.
        EXPECT_EQ(job.FirstBar, 1);
        EXPECT_EQ(job.SourceVoice, 2);
        EXPECT_EQ(job.Clef, -1);
        EXPECT_EQ(job.ContentMask, 255);
        // The format set choice comes from Settings.DefaultFormat, set to 3 above.
        EXPECT_EQ(job.FormatSetChoice, 3);
    }
}

// A remembered code is pattern * 100 + type: 209 splits into type 9 and pattern 2, and 321 into 21
// and 3; a type the model does not have gives its first type with pattern 0, 8 for Club and 18 for
// Schwyz, for example 119 (type 19) or a negative code.
TEST_F(TransformPrefillsTest, RememberedCodesSplitIntoTypeAndFirstPattern)
{
    const struct {
        TAccordionModel Model;
        int32_t Code;
        int Type;
        int Pattern;
    } cases[] = {
        { TAccordionModel::Club, 209, 9, 2 },
        { TAccordionModel::Club, 8, 8, 0 },
        // Codes that name no Club type: the first type.
        { TAccordionModel::Club, 5, 8, 0 },
        { TAccordionModel::Club, 119, 8, 0 },
        { TAccordionModel::Club, -9, 8, 0 },
        { TAccordionModel::Club, 2000000009, 8, 0 },
        { TAccordionModel::Schwyz, 321, 21, 3 },
        { TAccordionModel::Schwyz, 9, 18, 0 },
    };
    for (const auto& c : cases) {
        (c.Model == TAccordionModel::Club ? Settings.DefaultTabCodeClub : Settings.DefaultTabCodeSchwyz) = c.Code;
        TTransformJob job;
        PrefillAccordionTranscription(job, c.Model, 0);
        EXPECT_EQ(job.TablatureType, c.Type) << c.Code;
        EXPECT_EQ(job.Accompaniment[0], c.Pattern) << c.Code;
        EXPECT_EQ(job.TargetVoice, 1);
    }
}

// The five stored pattern codes and the job's patterns are in different orders: the prefill takes
// job slots 0..4 from stored slots 2, 3, 0, 4, 1, and remembering writes them back the same way,
// so job { 1, 2, 3, 4, 5 } is stored as { 3, 5, 1, 2, 4 }.
TEST_F(TransformPrefillsTest, SteirischePrefillAndRememberKeepThePatternOrder)
{
    Settings.DefaultTabCode = 7;
    Settings.DefaultBCodes = { 34, 38, 24, 44, 68 }; // stored as 3/4, 3/8, 2/4, 4/4, 6/8
    Settings.DefaultAkkPosSteir = -12;
    Settings.DefaultTabUmfang = 5;
    Settings.DefaultTabFormat = 2;
    // The prefill reads the tablature font from entry 10 of the font table, so the table needs at
    // least eleven entries for the Id 17 to come through.
    WorkHeader().FontTable.resize(11);
    WorkHeader().FontTable[10].Id = 17;
    TTransformJob job;
    PrefillAccordionTranscription(job, TAccordionModel::Steirische, 3);
    EXPECT_EQ(job.TablatureType, 7);
    EXPECT_EQ(job.Accompaniment, (std::array<uint8_t, 5> { 24, 44, 34, 68, 38 }));
    EXPECT_EQ(job.ChordHeight, -12);
    // The carry-over mask comes from DefaultTabUmfang and the format choice from DefaultTabFormat.
    EXPECT_EQ(job.CarryOverMask, 5);
    EXPECT_EQ(job.FormatSetChoice, 2);
    EXPECT_EQ(job.TablatureFont, 17u);
    EXPECT_EQ(job.TargetVoice, 0);
    EXPECT_EQ(job.SourceVoice, 3);

    job.Accompaniment = { 1, 2, 3, 4, 5 };
    job.BassForm = 1;
    job.TablatureType = 24;
    RememberAccordionSettings(job, TAccordionModel::Steirische, TransformKeepSettings, false);
    EXPECT_EQ(Settings.DefaultBCodes, (std::array<uint8_t, 5> { 3, 5, 1, 2, 4 }));
    EXPECT_EQ(Settings.DefaultTabCode, 24);
    EXPECT_EQ(StyrianBassForm, 1);
    // The one-bar edit job takes the remembered bass form and pattern order, covers bar 5 alone as
    // first, last and target start bar, and uses range mode 0.
    const TTransformJob bar = TablatureEditJob(TAccordionModel::Steirische, 4, 0, 1);
    EXPECT_EQ(bar.BassForm, 1);
    EXPECT_EQ(bar.FirstBar, 5);
    EXPECT_EQ(bar.LastBar, 5);
    EXPECT_EQ(bar.TargetStartBar, 5);
    EXPECT_EQ(bar.Accompaniment, job.Accompaniment);
    EXPECT_EQ(bar.RangeMode, 0);

    // An unknown remembered variant prefills the first one.
    Settings.DefaultTabCode = 13;
    PrefillAccordionTranscription(job, TAccordionModel::Steirische, 0);
    EXPECT_EQ(job.TablatureType, 2);
}

// Remembering joins type and first pattern as pattern * 100 + type, the reverse of the prefill's
// split: type 9 with pattern 1 gives 109, and Schwyz type 20 with pattern 2 gives 220.
TEST_F(TransformPrefillsTest, ClubAndSchwyzRememberByTheirTables)
{
    TTransformJob job;
    job.TablatureType = 9;
    job.Accompaniment[0] = 1;
    job.ChordHeight = -30;
    job.FormatSetChoice = 1;
    job.CarryOverMask = 7;
    // "Schließen" keeps the code and the height, not the formatting.
    RememberAccordionSettings(job, TAccordionModel::Club, TransformKeepSettings, false);
    EXPECT_EQ(Settings.DefaultTabCodeClub, 109);
    EXPECT_EQ(Settings.DefaultAkkPosClub, -30);
    // 4 is the value a fresh TSettings holds, since SetUp resets Settings; keeping the settings
    // did not store the job's format choice 1.
    EXPECT_EQ(Settings.DefaultTabFormat, 4);
    // OK into an existing voice leaves the height.
    job.ChordHeight = -40;
    // With the last argument false, OK stores the format and carry-over mask but not the height;
    // with it true, as next, the height -40 is stored too.
    RememberAccordionSettings(job, TAccordionModel::Club, TransformOk, false);
    EXPECT_EQ(Settings.DefaultAkkPosClub, -30);
    EXPECT_EQ(Settings.DefaultTabFormat, 1);
    EXPECT_EQ(Settings.DefaultTabUmfang, 7);
    RememberAccordionSettings(job, TAccordionModel::Club, TransformOk, true);
    EXPECT_EQ(Settings.DefaultAkkPosClub, -40);
    EXPECT_EQ(Settings.DefaultTabCodeClub, 109);
    // Cancel keeps everything.
    job.ChordHeight = 0;
    RememberAccordionSettings(job, TAccordionModel::Club, TransformCancel, true);
    EXPECT_EQ(Settings.DefaultAkkPosClub, -40);

    job.TablatureType = 20;
    job.Accompaniment[0] = 2;
    RememberAccordionSettings(job, TAccordionModel::Schwyz, TransformKeepSettings, false);
    EXPECT_EQ(Settings.DefaultTabCodeSchwyz, 220);
    job.ChordHeight = -8;
    RememberAccordionSettings(job, TAccordionModel::Schwyz, TransformOk, false);
    EXPECT_EQ(Settings.DefaultAkkPosSchwyz, -8);
}

// Clefs 13 to 16 name a model and its back-transcription type; the 0x40 bit is ignored, as 13 |
// 0x40 gives the same as 13, and 0, 10, 12 and 17 give -1 for both.
TEST_F(TransformPrefillsTest, ClefsNameTheirModelAndBackTranscriptionType)
{
    const struct {
        int Clef;
        int Model;
        int Type;
    } cases[] = {
        { 13, 0, 2 }, { 14, 1, 8 }, { 15, 2, 18 }, { 16, 2, 18 }, { 13 | 0x40, 0, 2 }, { 0, -1, -1 }, { 10, -1, -1 },
        { 17, -1, -1 }, { 12, -1, -1 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TablatureModelOfClef(c.Clef), c.Model) << c.Clef;
        EXPECT_EQ(BackTranscriptionType(c.Clef), c.Type) << c.Clef;
    }
}

TEST_F(TransformPrefillsTest, InstrumentIndexBeyondTheListGivesNoInstrument)
{
    ClubInstrumentList() = { TAccordionInstrument(), TAccordionInstrument() };
    // With two instruments in the list, indexes 0 and 1 find one and 2 and 255 find none, so an
    // index past the end gives null rather than reading beyond the list.
    for (const auto& [index, found] : { std::pair { 0, true }, { 1, true }, { 2, false }, { 255, false } }) {
        Settings.DefaultTabInstrClub = static_cast<uint8_t>(index);
        EXPECT_EQ(DefaultInstrumentOf(TAccordionModel::Club) != nullptr, found) << index;
    }
    // Nothing fills a Schwyz instrument list in this test, and the default Schwyz instrument is
    // null.
    EXPECT_EQ(DefaultInstrumentOf(TAccordionModel::Schwyz), nullptr);
}

} // namespace
} // namespace mvd
