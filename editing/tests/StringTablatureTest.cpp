/*
 * Tests string tablature transcription. Chords are written into a treble-clef bar,
 * TranscribeVoiceRange turns that voice into a new tablature voice, and the helpers read the fret
 * of each string back from its word and letter elements. The fixture sets key 8 before each test
 * and builds each job with the standard tuning below, so every case starts from the same bar, key
 * and tuning.
 */
#include "FormatTestSupport.h"

#include "StringTablature.h"

namespace mvd {
namespace {

using namespace test;

// Treble clef: a tone value v is step v - 14.
constexpr std::array<int32_t, 6> Standard = { 16, 19, 22, 25, 27, 30 };

class StringTablatureTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        bar->Header.Key = 8;
    }
    TTransformJob Job(int type)
    {
        TTransformJob job;
        job.SourceVoice = 0;
        // Target voice -1 makes the transcription create a new voice, which Result then finds at
        // index 1.
        job.TargetVoice = -1;
        job.RangeMode = 1;
        job.TargetStartBar = 1;
        job.TablatureType = static_cast<uint8_t>(type);
        job.StringTunings = Standard;
        // With 1 a fret can be found; the e-sharp test sets 0 and the note then gets no fret at
        // all.
        job.LowestFretPlusOne = 1;
        return job;
    }
    TScoreElement* Chord(const std::vector<int>& tones, double position = 1)
    {
        TScoreElement* first = nullptr;
        for (int t : tones) {
            // Step t - 14 plus 5 is the value AddElement takes: tone 30, the top entry of
            // Standard, gives 21, the value the e-sharp test passes directly.
            TScoreElement* e = AddElement(bar, t - 14 + 5, position);
            // Keeps the first element added; with no tones the result is null.
            first = first ? first : e;
        }
        return first;
    }
    // "x32010": the fret of each string from string 1, x for none.
    std::string Fingering(const TBar* tab)
    {
        std::string frets(6, 'x');
        for (const auto& e : tab->Elements) {
            const int kind = GetElementKind(e.get());
            if (kind != KindWord && kind != KindLetter)
                continue;
            // Vertical positions 15, 17, 19 map to strings 1, 2, 3; 16 also gives string 1, since
            // integer division drops the half.
            const int string = (static_cast<int>(GetSymbolVerticalPosition(e.get(), 0)) - 13) / 2;
            // A word takes its text from the bar's text lines indexed by byte 7, while a letter is
            // byte 7 itself; only the first character lands in the fingering.
            const std::string text = kind == KindWord ? tab->TextLines[GetElementByte(e.get(), 7)]
                                                      : std::string(1, static_cast<char>(GetElementByte(e.get(), 7)));
            if (string >= 1 && string <= 6)
                frets[static_cast<size_t>(string - 1)] = text[0];
        }
        return frets;
    }
    // The transcription's new voice is second in the list, and its first bar holds the tablature.
    TBar* Result() { return CurrentWork().VoiceList.Get(1)->Bars[0]; }
};

TEST_F(StringTablatureTest, HalfStepWalkPassesOverESharpAndBSharp)
{
    // From 2 one half step reaches 3, from 3 only 3.5, from 6 it reaches 7; twelve from 16 end at
    // 23, and a second argument of -1 leaves 16 unchanged.
    EXPECT_EQ(HalfStepWalk(2, 0, 1), 3);
    EXPECT_EQ(HalfStepWalk(3, 0, 1), 3.5);
    EXPECT_EQ(HalfStepWalk(6, 0, 1), 7);
    EXPECT_EQ(HalfStepWalk(16, 0, 12), 23);
    EXPECT_EQ(HalfStepWalk(16, -1, 1), 16);
}

TEST_F(StringTablatureTest, GuitarChordsInStandardTuning)
{
    struct TCase {
        std::vector<int> Tones;
        std::string Fingering;
    };
    const TCase cases[] = {
        { { 21, 23, 25, 28, 30 }, "x32010" },     // C major
        { { 18, 20, 22, 25, 27, 32 }, "320003" }, // G major
    };
    for (const TCase& c : cases) {
        ClearBar(bar);
        Chord(c.Tones);
        TTransformJob job = Job(0);
        TTransJournal journal;
        ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, -1, nullptr));
        EXPECT_EQ(Fingering(Result()), c.Fingering);
        // Clef 10 is the clef the guitar tablature bar is expected to carry.
        EXPECT_EQ(Result()->Header.Clef, 10);
        EXPECT_TRUE(journal.empty());
        // Deleting the new voice lets the next case's transcription create it again at index 1.
        CurrentWork().VoiceList.Delete(1);
    }
}

TEST_F(StringTablatureTest, ChordOfSevenNotesLeavesTheSeventhWithoutString)
{
    // The first six tones equal the open strings of Standard, so each string plays open and tone
    // 31 is left over.
    Chord({ 16, 19, 22, 25, 27, 30, 31 });
    TTransformJob job = Job(0);
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, -1, nullptr));
    EXPECT_EQ(Fingering(Result()), "000000");
    // The leftover seventh note is the single journal entry.
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(StringTablatureTest, ESharpFindsTheFretOfF)
{
    TScoreElement* e = AddElement(bar, 16 + 5, 1); // e'
    SetAccidental(e, 2);
    std::array<int, 6> frets {};
    TTransformJob job = Job(0);
    // Tone 30 is the open top string of Standard, so the raised e is found one fret up, in
    // frets[5].
    FindStringFrets(bar, 0, 0, job, 0, frets, 8);
    EXPECT_EQ(frets[5], 1);
    job.LowestFretPlusOne = 0;
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, -1, nullptr));
    // Without any fret the note stays hidden and the bar is reported.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(Fingering(Result()), "xxxxxx");
}

TEST_F(StringTablatureTest, LuteLettersAndDiapasons)
{
    Chord({ 25 }, 1);  // open sixth course: "a" on string 1
    Chord({ 30 }, 33); // e: second course (c) fret 4: "e"
    Chord({ 22 }, 65); // below the sixth course: a diapason
    Chord({ 24 }, 97);
    TTransformJob job = Job(1);
    TTransJournal journal;
    ASSERT_TRUE(TranscribeVoiceRange(job, nullptr, nullptr, journal, -1, -1, nullptr));
    std::vector<std::pair<char, double>> letters;
    for (const auto& e : Result()->Elements)
        if (GetElementKind(e.get()) == KindLetter)
            letters.emplace_back(static_cast<char>(GetElementByte(e.get(), 7)), GetSymbolVerticalPosition(e.get(), 0));
    // Letters come in element order; the second diapason, tone 24, sits at 16, which Fingering
    // would also map to string 1.
    const std::vector<std::pair<char, double>> expected = { { 'a', 15 }, { 'e', 17 }, { 'a', 15 }, { 'a', 16 } };
    EXPECT_EQ(letters, expected);
}

} // namespace
} // namespace mvd
