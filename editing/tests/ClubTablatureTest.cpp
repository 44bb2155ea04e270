/*
 * Checks transcription of a note voice into accordion tablature for the Club and Schwyz models,
 * and back again. The fixture loads one instrument file per model; tests fill a bar with notes
 * from NoteOfTone and chord symbols from Chord, build a TTransformJob with Job, and run
 * TranscribeVoiceRange, passing the instrument in the Club or the Schwyz slot. They then read the
 * tablature voice: note tones, bellows marks and lines, chord symbol fields, carried articulation,
 * and journal entries for bars that cannot be played. Tablature types below 18 are Club, 18 and
 * above Schwyz.
 */
#include "FormatTestSupport.h"

#include "AccordionInstrument.h"
#include "ClubTablature.h"
#include "TablatureReading.h"
#include "Transcription.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mvd {
namespace {

using namespace test;

const std::string Folder = std::string(MVD_SOURCE_DIR) + "/resources/instruments/";

// Writes a note for a tone value: the whole part, less 9, is the value passed to AddElement, and a
// fractional part adds accidental code 2. Tone 30.5 gives value 21 with the accidental, tone 30
// gives 21 without it.
TScoreElement* NoteOfTone(TBar* bar, double tone, double position)
{
    const int whole = static_cast<int>(std::floor(tone));
    TScoreElement* e = AddElement(bar, whole - 14 + 5, position, 5);
    if (tone != whole)
        SetAccidental(e, 2);
    return e;
}

// A chord symbol: root code 0 A ... 6 G (7: none), bass code 1 A ... 7 G (0:
// none), accidental bits 1 sharp, 2 flat; seventh marks a seventh chord.
TScoreElement* Chord(TBar* bar, double position, int root, int rootAccidental = 0, int bass = 0,
    int bassAccidental = 0, bool seventh = false)
{
    TScoreElement* chord = AddElement(bar, KindChordSymbol, position);
    // Field 1 holds the root code, 2 its accidental, 5 the bass code, 6 its accidental; a seventh
    // sets field 17 to 1 and 18 to 7, the pair the button tests expect back for a seventh chord.
    TChordSymbolFields f {};
    f[1] = static_cast<uint8_t>(root);
    f[2] = static_cast<uint8_t>(rootAccidental);
    f[5] = static_cast<uint8_t>(bass);
    f[6] = static_cast<uint8_t>(bassAccidental);
    if (seventh) {
        f[17] = 1;
        f[18] = 7;
    }
    PackChordSymbol(chord, f);
    return chord;
}

// Visible note tones in element order, read with the bar's key; notes the Schwyz transcription
// hides for lack of a button are left out.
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
        // Every test reads instrument [0] of a list, so a file that fails to load stops the test
        // here.
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Club, Folder + "clubmodell.ins"));
        ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Schwyz, Folder + "schwyzeroergeli.ins"));
    }
    void TearDown() override
    {
        // Both lists are emptied before the base teardown, so what this test loaded is not left
        // for the next one.
        ClubInstrumentList().clear();
        SchwyzInstrumentList().clear();
        FormatTest::TearDown();
    }
    // Transcribes voice 0 from bar 1. Target -1 is used for the first run of a test; later runs
    // name voice 1, the voice that first run's results are read from.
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
    // Types 8 to 11 are Club, 18 to 21 Schwyz. Each type starts from a fresh model with six bars:
    // one per row (1 to 3) and bellows half, each holding every button tone of that row and half,
    // one note per 16 positions.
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
                        // Button tones are shifted by 7 into the tone values NoteOfTone writes and
                        // Tones reads; the other tests use the same shift.
                        NoteOfTone(b, t + 7, 1 + 16.0 * (button - 1));
                        tones.push_back(t + 7);
                    }
                }
                expected.push_back(tones);
                // One-based bar number of the bar just filled; the tablature of bar n goes to bar
                // n of voice 1.
                const int index = static_cast<int>(expected.size());
                TTransformJob job = Job(type);
                job.FirstBar = job.LastBar = job.TargetStartBar = index;
                job.TargetVoice = index == 1 ? -1 : 1;
                // Forced direction: 1 push, 0 pull, -1 left to the transcription. Each bar is
                // forced to the half its tones came from, so every tone finds a button.
                const int forced = half == PushHalf(model) ? 1 : 0;
                ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, club ? &instrument : nullptr, journal, -1, forced,
                    club ? nullptr : &instrument));
            }
        }
        // No bar may be reported, since each holds only tones of its own row and direction.
        EXPECT_TRUE(journal.empty()) << type;
        EXPECT_EQ(CurrentWork().VoiceList.Get(1)->Bars[0]->Header.Clef, club ? ClubClef : SchwyzClef);
        // Back transcription reads voice 1 over its range and writes voice 2; each bar's tones
        // must equal the ones first written.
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
    // One journal entry for the bar, and exactly one of the two notes is written hidden in the
    // tablature.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Message, SchwyzNotAllTonesText);
    TBar* tab = CurrentWork().VoiceList.Get(1)->Bars[0];
    int hidden = 0;
    for (const auto& e : tab->Elements)
        hidden += IsNoteKind(GetElementKind(e.get())) && IsInvisible(e.get());
    EXPECT_EQ(hidden, 1);
}

TEST_F(ClubTablatureTest, SchwyzBellowsLineRunsUnderSymbolsOfAHeldNote)
{
    const TAccordionInstrument& instrument = SchwyzInstrumentList()[0];
    const double tone = instrument.Tone(1, 1, 4) + 7;
    Chord(bar, 1, 1, 2);
    SetNoteValue(NoteOfTone(bar, tone, 1), 3); // a half note: sounds up to 65
    Chord(bar, 33, 5);                         // under it: the line runs on
    NoteOfTone(bar, tone, 65);                 // a quarter up to 97
    Chord(bar, 97, 1, 2);                      // after it: no line
    AddElement(bar, KindRest, 97, 5);          // an eighth rest up to 113
    AddElement(bar, KindRest, 113, 2);         // a whole rest: no line
    Chord(bar, 120, 5);                        // nor under what follows it
    TTransformJob job = Job(18);
    job.CarryOverMask = 16; // chord symbols
    job.FirstBar = job.LastBar = 1;
    // Pushing draws lines at 1, 33, 65 and 97 and none from the whole rest at 113 on; pulling
    // draws none at all. The second run writes into voice 1, which the first created.
    for (int forced : { 1, 0 }) {
        TTransJournal journal;
        job.TargetVoice = forced ? -1 : 1;
        ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, forced, &instrument));
        std::vector<double> lines;
        for (const auto& e : CurrentWork().VoiceList.Get(1)->Bars[0]->Elements)
            if (GetElementKind(e.get()) == KindBellowsLine)
                lines.push_back(GetElementPosition(e.get()));
        const std::vector<double> expected = forced ? std::vector<double> { 1, 33, 65, 97 } : std::vector<double> {};
        EXPECT_EQ(lines, expected) << forced;
    }
}

TEST_F(ClubTablatureTest, SchwyzChordNotesKeepTheirOwnMarks)
{
    const TAccordionInstrument& instrument = SchwyzInstrumentList()[0];
    // Two chord notes on buttons 4 and 6, each with its own staccato placed on its step.
    for (int button : { 4, 6 }) {
        TScoreElement* note = NoteOfTone(bar, instrument.Tone(1, 1, button) + 7, 1);
        TScoreElement* staccato = AddElement(bar, KindStaccato, 1);
        SetSymbolVerticalPosition(staccato, GetPitchStep(note));
    }
    TTransformJob job = Job(18);
    job.CarryOverMask = 1;
    job.FirstBar = job.LastBar = 1;
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, 1, &instrument));
    std::vector<int> steps;
    std::vector<int> markSteps;
    for (const auto& e : CurrentWork().VoiceList.Get(1)->Bars[0]->Elements) {
        if (IsNoteKind(GetElementKind(e.get())))
            steps.push_back(GetPitchStep(e.get()));
        else if (GetElementKind(e.get()) == KindStaccato)
            markSteps.push_back(static_cast<int>(GetSymbolVerticalPosition(e.get(), -1)));
    }
    // Sorted, the mark steps must equal the note steps: each staccato stands on its own tablature
    // note rather than both on one.
    std::sort(steps.begin(), steps.end());
    std::sort(markSteps.begin(), markSteps.end());
    EXPECT_EQ(markSteps, steps);
}

TEST_F(ClubTablatureTest, ClubChordSymbolsBecomeBassButtons)
{
    const TAccordionInstrument& instrument = ClubInstrumentList()[0];
    TScoreElement* chord = AddElement(bar, KindChordSymbol, 1);
    TChordSymbolFields f {};
    f[1] = 2; // C
    f[5] = 7; // over G
    PackChordSymbol(chord, f);
    // A single melody note at position 1; the staccato is not attached to it, and exactly one is
    // written into the tablature.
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
    // A bellows mark at the count time means it is pushed.
    EXPECT_TRUE(HasBellowsMarkAt(tab, 1));
    int staccatos = 0;
    for (const auto& e : tab->Elements)
        staccatos += GetElementKind(e.get()) == KindStaccato;
    EXPECT_EQ(staccatos, 1);
}

// Sounding tones of the Club model's melody rows that only one bellows
// direction offers.
double ClubToneOnlyIn(const TAccordionInstrument& instrument, int half)
{
    const auto offers = [&](int h, double tone) {
        for (int row = 1; row <= 3; ++row)
            for (int b = 1; b <= 20; ++b)
                if (SameTone(instrument.Tone(row, h, b), tone))
                    return true;
        return false;
    };
    for (int row = 1; row <= 3; ++row)
        for (int b = 1; b <= 20; ++b) {
            const double t = instrument.Tone(row, half, b);
            if (IsButtonTone(t) && std::floor(t) == t && !offers(1 - half, t))
                return t + 7;
        }
    return -1;
}

TEST_F(ClubTablatureTest, CountTimeBellowsDirection)
{
    // The shipped C-F model: bass row 1 push C F B, pull G C F; bass row 2
    // push E A D, pull D G A (slots 1-3 basses, 6-8 chords alike).
    const TAccordionInstrument& instrument = ClubInstrumentList()[0];
    const double pushOnly = ClubToneOnlyIn(instrument, 0);
    const double pullOnly = ClubToneOnlyIn(instrument, 1);
    // Both searches must find a tone, or the cases that lean on them would test nothing.
    ASSERT_GT(pushOnly, 0);
    ASSERT_GT(pullOnly, 0);
    const double both = instrument.Tone(1, 0, 4) + 7; // e0, also pulled in row 2
    struct TCase {
        const char* Name;
        std::function<void(TBar*)> Fill;
        int Forced;
        std::vector<std::pair<double, bool>> Pushed; // count time, bellows line expected
    };
    // Each case fills a fresh bar and lists, per count time, whether a bellows mark (push) is
    // expected. In the last-chord case the C chord at 1 pushes, then the G chord at 33 pulls both
    // 33 and the chordless note at 65. From position 500 on, even a forced push writes no mark, so
    // 497 has one and 513 not.
    const std::vector<TCase> cases = {
        { "forced push beats a pull chord", [&](TBar* b) { Chord(b, 1, 6); NoteOfTone(b, both, 1); }, 1, { { 1, true } } },
        { "forced pull beats a push chord", [&](TBar* b) { Chord(b, 1, 2); NoteOfTone(b, both, 1); }, 0, { { 1, false } } },
        { "C chord on push", [&](TBar* b) { Chord(b, 1, 2); NoteOfTone(b, pullOnly, 1); }, -1, { { 1, true } } },
        { "G chord on pull", [&](TBar* b) { Chord(b, 1, 6); NoteOfTone(b, pushOnly, 1); }, -1, { { 1, false } } },
        { "D chord: pull button 6 of row 2", [&](TBar* b) { Chord(b, 1, 3); NoteOfTone(b, both, 1); }, -1,
            { { 1, false } } },
        { "D7 chord: push button 8 of row 2", [&](TBar* b) { Chord(b, 1, 3, 0, 0, 0, true); NoteOfTone(b, both, 1); },
            -1, { { 1, true } } },
        { "B flat without seventh has no button: push", [&](TBar* b) { Chord(b, 1, 1, 2); NoteOfTone(b, pullOnly, 1); },
            -1, { { 1, true } } },
        { "the first chord after the count time decides", [&](TBar* b) {
             NoteOfTone(b, both, 1);
             Chord(b, 33, 6);
             NoteOfTone(b, both, 33);
         }, -1, { { 1, false }, { 33, false } } },
        { "the last chord up to the count time decides", [&](TBar* b) {
             Chord(b, 1, 2);
             NoteOfTone(b, both, 1);
             Chord(b, 33, 6);
             NoteOfTone(b, both, 33);
             NoteOfTone(b, both, 65);
         }, -1, { { 1, true }, { 33, false }, { 65, false } } },
        { "bass G alone on pull", [&](TBar* b) { Chord(b, 1, 7, 0, 7); NoteOfTone(b, pushOnly, 1); }, -1,
            { { 1, false } } },
        { "bass E alone on push", [&](TBar* b) { Chord(b, 1, 7, 0, 5); NoteOfTone(b, pullOnly, 1); }, -1,
            { { 1, true } } },
        { "melody only on push", [&](TBar* b) { NoteOfTone(b, pushOnly, 1); NoteOfTone(b, both, 1); }, -1,
            { { 1, true } } },
        { "melody only on pull", [&](TBar* b) { NoteOfTone(b, pullOnly, 1); }, -1, { { 1, false } } },
        { "melody on both: pull", [&](TBar* b) { NoteOfTone(b, both, 1); }, -1, { { 1, false } } },
        { "a chord alone follows the pushed note before it", [&](TBar* b) {
             Chord(b, 1, 2);
             NoteOfTone(b, both, 1);
             Chord(b, 33, 6);
         }, -1, { { 1, true }, { 33, true } } },
        { "a chord alone follows the pulled note before it", [&](TBar* b) {
             Chord(b, 1, 6);
             NoteOfTone(b, both, 1);
             Chord(b, 33, 2);
         }, -1, { { 1, false }, { 33, false } } },
        { "no bellows line from position 500 on", [&](TBar* b) {
             NoteOfTone(b, both, 497);
             NoteOfTone(b, both, 513);
         }, 1, { { 497, true }, { 513, false } } },
    };
    // A fresh model per case, so no tablature voice is left from the case before.
    for (const TCase& c : cases) {
        ResetModelForTest();
        voice = AddVoice(1);
        c.Fill(voice->Bars[0]);
        TTransformJob job = Job(8);
        job.FirstBar = job.LastBar = 1;
        TTransJournal journal;
        ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, &instrument, journal, -1, c.Forced, nullptr)) << c.Name;
        TBar* tab = CurrentWork().VoiceList.Get(1)->Bars[0];
        for (auto [at, pushed] : c.Pushed)
            EXPECT_EQ(HasBellowsMarkAt(tab, at), pushed) << c.Name << " at " << at;
    }
}

TEST_F(ClubTablatureTest, ChordButtonNumbersInBothStyles)
{
    const TAccordionInstrument& instrument = ClubInstrumentList()[0];
    struct TCase {
        int Style;
        int Forced; // 1 push, 0 pull
        int Root, RootAccidental, Bass, BassAccidental;
        bool Seventh;
        int WrittenRoot, WrittenBass;
        std::vector<std::pair<int, int>> Attributes; // further attributes and their values
    };
    // Style 0 writes letters, style 1 numbers. Each case gives the chord as entered, the bellows
    // direction, and the root and bass codes expected back in fields 1 and 5, with any further
    // field values to check.
    const std::vector<TCase> cases = {
        // Letters (style 0): roots of row 1 on 0 (button 6) and 3 (button 7), of row 2 on 1 and 2.
        { 0, 1, 2, 0, 0, 0, false, 0, 0, { { 11, 1 }, { 17, 0 } } }, // C
        { 0, 1, 5, 0, 0, 0, false, 3, 0, {} },                       // F
        { 0, 1, 4, 0, 0, 0, false, 1, 0, {} },                       // E
        { 0, 1, 0, 0, 0, 0, false, 2, 0, {} },                       // A
        { 0, 1, 1, 2, 0, 0, true, 0, 0, { { 17, 1 }, { 18, 7 } } }, // B flat 7 on button 8
        { 0, 1, 1, 2, 0, 0, false, 8, 0, {} },                       // B flat: no button
        { 0, 0, 6, 0, 0, 0, false, 0, 0, {} },                       // G pulled
        { 0, 0, 2, 0, 0, 0, false, 3, 0, {} },                       // C pulled
        { 0, 0, 3, 0, 0, 0, false, 1, 0, {} },                       // D pulled
        // Basses in letters: row 1 buttons 1, 2, 3 give 1, 4, 1 + attribute 9; row 2 2, 3, 2 + 9.
        { 0, 1, 7, 0, 3, 0, false, 7, 1, { { 9, 0 }, { 11, 1 } } }, // /C
        { 0, 1, 7, 0, 6, 0, false, 7, 4, {} },                     // /F
        { 0, 1, 7, 0, 2, 2, false, 7, 1, { { 9, 1 } } },           // /B flat
        { 0, 1, 7, 0, 5, 0, false, 7, 2, {} },                     // /E
        { 0, 1, 7, 0, 1, 0, false, 7, 3, {} },                     // /A
        { 0, 1, 7, 0, 4, 0, false, 7, 2, { { 9, 1 } } },           // /D
        { 0, 1, 7, 0, 7, 0, false, 7, 0, {} },                     // /G: no push bass
        // The seventh of a chord with a bass still finds button 8.
        { 0, 1, 1, 2, 6, 0, true, 0, 4, { { 17, 1 }, { 18, 7 } } }, // B flat 7 / F
        // Numbers (style 1): roots 2, 8 (row 1) and 4, 6 (row 2); basses 1, 7 and 3, 5.
        { 1, 1, 2, 0, 0, 0, false, 2, 0, { { 14, 1 } } }, // C
        { 1, 1, 5, 0, 0, 0, false, 8, 0, { { 14, 1 } } }, // F
        { 1, 1, 4, 0, 0, 0, false, 4, 0, {} },            // E
        { 1, 1, 0, 0, 0, 0, false, 6, 0, {} },            // A
        { 1, 1, 1, 2, 0, 0, true, 2, 0, { { 15, 1 }, { 17, 0 }, { 18, 0 } } }, // B flat 7
        { 1, 1, 7, 0, 0, 0, false, 10, 0, { { 14, 1 } } },                     // no root
        { 1, 1, 7, 0, 3, 0, false, 10, 1, { { 14, 1 } } },                     // /C
        { 1, 1, 7, 0, 6, 0, false, 10, 7, {} },                                // /F
        { 1, 1, 7, 0, 2, 2, false, 10, 1, { { 8, 1 } } },                      // /B flat
        { 1, 1, 7, 0, 5, 0, false, 10, 3, {} },                                // /E
        { 1, 1, 7, 0, 1, 0, false, 10, 5, {} },                                // /A
        { 1, 1, 7, 0, 7, 0, false, 10, 0, {} },                                // /G: no push bass
    };
    for (const TCase& c : cases) {
        ResetModelForTest();
        voice = AddVoice(1);
        TBar* b = voice->Bars[0];
        Chord(b, 1, c.Root, c.RootAccidental, c.Bass, c.BassAccidental, c.Seventh);
        NoteOfTone(b, 30, 1);
        TTransformJob job = Job(8);
        job.FirstBar = job.LastBar = 1;
        // Accompaniment[0] chooses the writing style; ChordHeight 3 goes with the vertical
        // position of 23 every written symbol must have.
        job.Accompaniment[0] = static_cast<uint8_t>(c.Style);
        job.ChordHeight = 3;
        TTransJournal journal;
        ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, &instrument, journal, -1, c.Forced, nullptr));
        TScoreElement* written = nullptr;
        for (const auto& e : CurrentWork().VoiceList.Get(1)->Bars[0]->Elements)
            if (GetElementKind(e.get()) == KindChordSymbol)
                written = e.get();
        ASSERT_NE(written, nullptr);
        TChordSymbolFields f;
        UnpackChordSymbol(written, f);
        const std::string name = "style " + std::to_string(c.Style) + " root " + std::to_string(c.Root) + " bass "
            + std::to_string(c.Bass) + (c.Forced ? " push" : " pull");
        EXPECT_EQ(f[1], c.WrittenRoot) << name;
        EXPECT_EQ(f[5], c.WrittenBass) << name;
        for (auto [attribute, value] : c.Attributes)
            EXPECT_EQ(f[static_cast<size_t>(attribute)], value) << name << " attribute " << attribute;
        EXPECT_EQ(GetSymbolVerticalPosition(written, -1), 23) << name;
    }
}

TEST_F(ClubTablatureTest, ChordSymbolsKeepTheirOwnCountTimes)
{
    // Running numbers pair each source chord with its copy, so two chords
    // of a bar are not written over each other.
    const TAccordionInstrument& instrument = ClubInstrumentList()[0];
    Chord(bar, 1, 2);
    NoteOfTone(bar, 30, 1);
    Chord(bar, 33, 6);
    NoteOfTone(bar, 30, 33);
    TTransformJob job = Job(8);
    job.FirstBar = job.LastBar = 1;
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, &instrument, journal, -1, -1, nullptr));
    std::vector<std::pair<double, int>> roots;
    for (const auto& e : CurrentWork().VoiceList.Get(1)->Bars[0]->Elements)
        if (GetElementKind(e.get()) == KindChordSymbol) {
            TChordSymbolFields f;
            UnpackChordSymbol(e.get(), f);
            roots.emplace_back(GetElementPosition(e.get()), f[1]);
        }
    // C pushed on button 6 of row 1, G pulled on button 6 of row 1.
    EXPECT_EQ(roots, (std::vector<std::pair<double, int>> { { 1, 0 }, { 33, 0 } }));
}

TEST_F(ClubTablatureTest, AttachedSymbolsFollowTheirNotes)
{
    const TAccordionInstrument& instrument = ClubInstrumentList()[0];
    TScoreElement* first = NoteOfTone(bar, 30, 1);
    TScoreElement* second = NoteOfTone(bar, 32, 33);
    for (TScoreElement* note : { first, second }) {
        TScoreElement* staccato = AddElement(bar, KindStaccato, GetElementPosition(note));
        SetSymbolAttached(staccato, true);
        // Ties each staccato to its note by id, so the tablature can be checked for the same link.
        staccato->PartnerId = note->Id;
    }
    SortBarElements(bar);
    TTransformJob job = Job(8);
    job.CarryOverMask = 1;
    job.FirstBar = job.LastBar = 1;
    // Every staccato in the tablature must stay attached, its partner must be a note at its
    // position, and it must stand on that note's step; the count of attached marks is also
    // checked.
    const auto checkAttachments = [](TBar* tab, int expected) {
        int attached = 0;
        for (const auto& e : tab->Elements) {
            if (GetElementKind(e.get()) != KindStaccato)
                continue;
            ASSERT_TRUE(IsSymbolAttached(e.get()));
            TScoreElement* partner = nullptr;
            for (const auto& n : tab->Elements)
                if (n->Id == e->PartnerId)
                    partner = n.get();
            ASSERT_NE(partner, nullptr);
            EXPECT_TRUE(IsNoteKind(GetElementKind(partner)));
            EXPECT_EQ(GetElementPosition(partner), GetElementPosition(e.get()));
            // Articulation stands on the tablature note's step.
            EXPECT_EQ(GetSymbolVerticalPosition(e.get(), -1), GetPitchStep(partner));
            ++attached;
        }
        EXPECT_EQ(attached, expected);
    };
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, &instrument, journal, -1, -1, nullptr));
    TBar* tab = CurrentWork().VoiceList.Get(1)->Bars[0];
    checkAttachments(tab, 2);
    // One count time again, pushed: its note and mark are written anew.
    job.TargetVoice = 1;
    // 33 names a single count time to transcribe again, and forced 1 pushes it; the mark at 33 and
    // still exactly two attached staccatos show the note and its mark were replaced, not added
    // twice.
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, &instrument, journal, 33, 1, nullptr));
    EXPECT_TRUE(HasBellowsMarkAt(tab, 33));
    checkAttachments(tab, 2);
}

TEST_F(ClubTablatureTest, ChordToneValues)
{
    // Root and bass codes are one apart for the same letter: root 0 and bass 1 are both A, tone 5,
    // and root 2 and bass 3 are both C, tone 0. A sharp adds half a tone: F sharp is 3.5.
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
