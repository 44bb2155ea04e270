// capella staves imported as voices: the pitch arithmetic, files built byte
// by byte for each import rule, refusals that leave the work alone, and the
// voice-import command around the import.
#include "../../model/tests/ModelTestSupport.h"
#include "ImportTestSupport.h"
#include "CapellaWriter.h"

#include "CapellaImport.h"
#include "ChangeDetection.h"
#include "DefaultParameterSet.h"
#include "BufferList.h"
#include "FontRec.h"
#include "FontTable.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "PitchArithmetic.h"
#include "RecordCodecs.h"
#include "VoiceImport.h"
#include "WorkSaving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>

namespace mvd {
namespace {

using namespace mvd::test;
namespace fs = std::filesystem;

// Degrees in the treble clef count from c''.
constexpr int C4 = -7;

// Checks CapStepToPitch and PitchToStaffStep against each other: middle c, one degree in several
// clefs, a few rows of key maps, and then every key, degree and alteration in a loop. The tests
// subtract 2 from each CapStepToPitch result to get the pitch they compare; 60 is the MIDI number
// of middle c.
TEST(CapellaPitchTest, MiddleCAndEveryKeySpellTheSoundingPitch)
{
    TKeyPitchMap map;
    // Key 0 is the key whose map the first checks use; the rows checked further down show -1 as F
    // major and 5 as B major.
    SetKeyPitchMap(map, 0);
    // Starts at -1 so that a call which does not write the accidental fails the `accidental == 0`
    // check that follows it.
    int accidental = -1;
    // Arguments are clef 0, key argument 7 (key 0, since the loop below passes key + 7), degree C4
    // and alteration argument 2 (none, since the loop passes alteration + 2).
    EXPECT_EQ(CapStepToPitch(0, 7, C4, 2) - 2, 60);
    // In clef 0 middle c is staff step 14, and in this key it needs no written accidental.
    EXPECT_EQ(PitchToStaffStep(map, 60, 0, accidental), 14);
    EXPECT_EQ(accidental, 0);
    // c sharp keeps the staff step of c, 14, and differs only by its accidental code; e flat takes
    // e's step, 16.
    EXPECT_EQ(PitchToStaffStep(map, 61, 0, accidental), 14); // c sharp
    EXPECT_EQ(accidental, 2);
    EXPECT_EQ(PitchToStaffStep(map, 63, 0, accidental), 16); // e flat
    EXPECT_EQ(accidental, 4);
    // The degree counts from the c nearest the middle line of the clef; the
    // staff step is the pitch under the model's clef offset.
    struct TClefCase { int Clef; int Degree; int Pitch; int Step; };
    // Each row gives a clef code, degree 0, the pitch that degree sounds as, and the staff step
    // the model writes it on.
    const TClefCase clefs[] = {
        { 0, 0, 72, 21 }, { 1, 0, 48, 19 }, { 2, 0, 60, 20 }, { 3, 0, 60, 22 },
        { 4, 0, 72, 23 },       // soprano: the model's offset, not treble steps
        { 0x80, 0, 60, 21 },    // treble an octave down: written where treble writes it
        { 0x81, 0, 36, 19 },
    };
    // The first row traced: clef 0, degree 0 sounds as 72 (c'', a degree-0 c near the middle line)
    // and stands on step 21, seven steps above middle c's 14.
    for (const TClefCase& c : clefs) {
        const int pitch = CapStepToPitch(c.Clef, 7, c.Degree, 2) - 2;
        EXPECT_EQ(pitch, c.Pitch) << c.Clef;
        EXPECT_EQ(PitchToStaffStep(map, pitch, c.Clef, accidental), c.Step) << c.Clef;
    }
    // Rows of the map as the key gives them: F major flats b, B major
    // sharps f c g d a; the next or previous pitch class is a natural.
    SetKeyPitchMap(map, -1);
    // The map rows are indexed by pitch class; each row holds the accidental code and the staff
    // step used to spell that class in the key.
    EXPECT_EQ(map.Accidental[1], 0);
    EXPECT_EQ(map.Accidental[2], 3);
    SetKeyPitchMap(map, 5);
    EXPECT_EQ(map.Accidental[9], 0);
    EXPECT_EQ(map.Accidental[8], 3);
    EXPECT_EQ(map.Accidental[1], 0);
    // The test's own notes name the spellings these rows are expected to give.
    EXPECT_EQ(map.Step[1], 0); // a sharp
    EXPECT_EQ(map.Key, 5);
    // The form that returns a map by value is checked on the flattest key, -7, where flat
    // spellings such as f flat must appear.
    map = BuildKeyPitchMap(-7);
    EXPECT_EQ(map.Step[7], 5); // f flat
    EXPECT_EQ(map.Accidental[8], 3);
    EXPECT_EQ(map.Step[11], 7); // a flat

    // In every key each degree and each alteration of it gives a step whose
    // letter is at most a semitone away; the scale is spelt with the key's
    // own letters, also a sharp to h sharp and c flat and f flat.
    for (int key = -7; key <= 7; ++key) {
        // Refilled for each key, so every PitchToStaffStep call in the inner loops uses the key
        // being tested.
        SetKeyPitchMap(map, key);
        for (int degree = -14; degree <= 14; ++degree)
            for (int alteration = -1; alteration <= 1; ++alteration) {
                // key + 7 maps keys -7..7 onto the argument range 0..14, and alteration + 2 maps
                // -1..1 onto 1..3, the same shifts used at the top of this test.
                const int pitch = CapStepToPitch(0, key + 7, degree, alteration + 2) - 2;
                const int step = PitchToStaffStep(map, pitch, 0, accidental);
                // Turns the staff step back into a count of diatonic steps, so the step can be
                // read as a letter and an octave.
                const int diatonic = ApplyClefOffset(step, 0);
                static const int scale[7] = { 0, 2, 4, 5, 7, 9, 11 };
                // The pitch of the unaltered letter: for example, diatonic 35 gives 35 / 7 = 5
                // octaves and scale[0] = 0, so 12 + 60 + 0 = 72.
                const int natural = 12 + 12 * (diatonic / 7) + scale[diatonic % 7];
                // Whatever spelling the map picks, its letter lies at most a semitone from the
                // sounding pitch.
                EXPECT_LE(std::abs(pitch - natural), 1) << key << " " << degree;
                if (alteration == 0) {
                    // An unaltered degree differs from its letter by exactly the key's own
                    // accidental on that letter, so no accidental has to be written.
                    EXPECT_EQ(pitch - natural, KeyAccidentalForStep(diatonic, key)) << key << " " << degree;
                    EXPECT_EQ(accidental, 0) << key << " " << degree;
                }
            }
    }
}

// Gives each test a fresh model with the default parameter set and its own temporary folder,
// removed again in TearDown. The staff-choice hook is cleared on both sides so that one test's
// chooser never reaches the next.
class CapellaImportTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        CurrentWork().ParameterSet = DefaultParameterSet();
        CapellaStaffChoiceHook() = nullptr;
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/mvd-capella-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        CapellaStaffChoiceHook() = nullptr;
        fs::remove_all(m_dir);
        test::ModelTest::TearDown();
    }

    // Imports from memory under the name "test.cap" and appends the indices of the new voices to
    // m_voices; the staff-choice test checks that this name reaches the hook.
    bool Import(const TBytes& bytes) { return ImportCapellaBytes(bytes.data(), bytes.size(), "test.cap", m_voices); }

    std::string Write(const TBytes& bytes, const std::string& name = "score.cap")
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // Notes and rests of a bar as (position, layer, staff step or 0 for a rest).
    static std::vector<std::tuple<double, int, int>> Notes(TBar* bar)
    {
        std::vector<std::tuple<double, int, int>> out;
        for (const TElementPtr& p : bar->Elements) {
            TScoreElement* e = p.get();
            if (IsRestOrNoteKind(GetElementKind(e)))
                out.emplace_back(GetElementPosition(e), GetElementLayer(e), IsRestKind(GetElementKind(e)) ? 0 : GetPitchStep(e));
        }
        return out;
    }

    static std::vector<TScoreElement*> OfKind(TBar* bar, int kind) { return test::ElementsOfKind(bar, kind); }

    // A set without a hairpin opening makes the import open by 100.
    static int Opening()
    {
        const int opening = ParameterSet().SymbolDefaultByte(KindHairpinStart, 4);
        return opening > 0 ? opening : 100;
    }

    // n counts imported voices, not voices of the work; at() throws when fewer voices came in than
    // the test expects.
    TVoice* Imported(int n) const { return VoiceList()[m_voices.at(static_cast<size_t>(n))]; }
    TBar* Bar(int n, int bar) const { return Imported(n)->Bars[bar]; }

    // One staff template and one system holding one staff of template 0. Each inner vector is one
    // voice's objects; the metre defaults to numerator 4 and denominator byte 3.
    static TBytes OneStaff(const std::vector<std::vector<TBytes>>& voices, int numerator = 4, int denominatorByte = 3)
    {
        return CapFile({ TCapTemplate() }, { { TCapStaffSpec { 0, numerator, denominatorByte, voices } } });
    }

    fs::path m_dir;
    std::vector<int> m_voices;
};

// Three templates and two staves: template 1 has no staff in any system, so only templates 0 and 2
// become voices.
TEST_F(CapellaImportTest, StavesBecomeVoicesWithTheirLayersAndHeaders)
{
    const TCapTemplate violin { "Geige", "Violine", "Vl.", CapTreble, 40, 90 };
    const TCapTemplate unused { "Leer", "", "", CapTreble, 0, 100 };
    const TCapTemplate cello { "Cello", "Violoncello mit einem sehr langen Instrumentennamen", "Vc.", CapBass, 42, 80 };
    const std::vector<TBytes> upper = { CapNote(C4), CapNote(C4 + 1), CapNote(C4 + 2, 1), CapBarline(), CapNote(C4, 0) };
    const std::vector<TBytes> lower = { CapNote(C4 - 1, 1), CapRest(1), CapBarline(), CapRest(0) };
    const TBytes file = CapFile({ violin, unused, cello },
        { { TCapStaffSpec { 0, 4, 3, { upper, lower } }, TCapStaffSpec { 2, 4, 3, { { CapNote(0, 0) } } } } });
    ASSERT_TRUE(Import(file));
    // The fresh work has no voices, so the two imported voices take indices 0 and 1.
    ASSERT_EQ(m_voices, (std::vector<int> { 0, 1 })); // the unused staff gives no voice
    const TVoiceHeader& h = Imported(0)->Header;
    EXPECT_EQ(h.Name, "CAPIMPORT Geige");
    EXPECT_EQ(h.InstrumentName, "Violine");
    EXPECT_EQ(h.ShortName, "Vl.");
    EXPECT_EQ(h.MidiProgram, 40);
    EXPECT_EQ(h.Volume, 90);
    // The cello's long instrument name is cut to 37 characters.
    EXPECT_EQ(Imported(1)->Header.InstrumentName.size(), 37u);
    ASSERT_EQ(Imported(0)->Bars.Count(), 2);
    using N = std::tuple<double, int, int>;
    // Quarters are 32 units apart and a bar begins at position 1: the upper layer's quarters stand
    // at 1 and 33 and its half at 65. The lower layer is the second layer, layer 1.
    EXPECT_EQ(Notes(Bar(0, 0)), (std::vector<N> { { 1, 0, 14 }, { 1, 1, 13 }, { 33, 0, 15 }, { 65, 0, 16 }, { 65, 1, 0 } }));
    EXPECT_EQ(Notes(Bar(0, 1)), (std::vector<N> { { 1, 0, 14 }, { 1, 1, 0 } }));
    EXPECT_EQ(GetNoteValue(Bar(0, 1)->Elements[0]), 2);
    EXPECT_EQ(Bar(1, 0)->Header.Clef, 1);
    EXPECT_EQ(Notes(Bar(1, 0)), (std::vector<N> { { 1, 0, 19 } })); // c in the bass clef
    const TBarHeader& first = Bar(0, 0)->Header;
    // Only the first bar carries section flag 1 and tempo 100. Its nominal length, 129, is 4 × 32
    // + 1 for 4/4.
    EXPECT_EQ(first.SectionFlags, 1);
    EXPECT_EQ(first.Tempo, 100);
    EXPECT_EQ(first.NominalLength, 129);
    EXPECT_EQ(first.BarNumber, 1);
    EXPECT_EQ(Bar(0, 1)->Header.BarNumber, 2);
    EXPECT_EQ(Bar(0, 1)->Header.SectionFlags, 0);
}

// Table-driven: each case names a metre and an object list, with the notes per bar and the
// expected metre display and barline codes for every bar.
TEST_F(CapellaImportTest, BarsMetresRestsAndRepeats)
{
    struct TCase {
        const char* Name;
        std::vector<TBytes> Objects;
        int Numerator;
        int DenominatorByte;
        std::vector<int> BarNotes;           // notes and rests per bar
        std::vector<int> MetreFlags;         // per bar
        std::vector<int> StartBarlines;
        std::vector<int> EndBarlines;
    };
    const TCase cases[] = {
        { "3/4 without symbol", { CapNote(0), CapNote(0), CapNote(0), CapNote(0) }, 3, 3, { 3, 1 }, { 0, 128 }, { 0, 0 }, { 1, 1 } },
        { "C as symbol", { CapNote(0, 0), CapNote(0, 0) }, 4, 3 | 0x80, { 1, 1 }, { 1, 129 }, { 0, 0 }, { 1, 1 } },
        { "four-bar rest", { CapRest(0, 4), CapBarline(), CapNote(0, 0) }, 4, 3, { 1, 1, 1, 1, 1 }, { 0, 128, 128, 128, 128 }, { 0, 0, 0, 0, 0 }, { 1, 1, 1, 1, 1 } },
        { "rest closing the record", { CapNote(0, 0), CapRest(0, 3) }, 4, 3, { 1, 1, 1, 1 }, { 0, 128, 128, 128 }, { 0, 0, 0, 0 }, { 1, 1, 1, 1 } },
        { "double and end barlines", { CapNote(0, 0), CapBarline(1), CapNote(0, 0), CapBarline(2) }, 4, 3, { 1, 1 }, { 0, 128 }, { 0, 0 }, { 2, 4 } },
        { "repeat start and end", { CapNote(0, 0), CapBarline(4), CapNote(0, 0), CapBarline(3) }, 4, 3, { 1, 1 }, { 0, 128 }, { 0, 1 }, { 1, 3 } },
        { "barline at a bar's start", { CapNote(0, 0), CapBarline(), CapBarline(5), CapNote(0, 0) }, 4, 3, { 1, 1 }, { 0, 128 }, { 0, 1 }, { 3, 1 } },
        { "a record without notes", { CapNote(0, 0), CapBarline(), CapClef(CapBass) }, 4, 3, { 1, 0 }, { 0, 128 }, { 0, 0 }, { 1, 1 } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Reset for every case, so voice indices restart at 0 and Imported(0) is this case's
        // voice.
        ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        m_voices.clear();
        ASSERT_TRUE(Import(OneStaff({ c.Objects }, c.Numerator, c.DenominatorByte)));
        TVoice* voice = Imported(0);
        ASSERT_EQ(voice->Bars.Count(), static_cast<int>(c.BarNotes.size()));
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            const TBarHeader& h = voice->Bars[b]->Header;
            EXPECT_EQ(Notes(voice->Bars[b]).size(), size_t(c.BarNotes[b])) << b;
            EXPECT_EQ(h.MetreDisplay, c.MetreFlags[b]) << b;
            EXPECT_EQ(h.StartBarline, c.StartBarlines[b]) << b;
            EXPECT_EQ(h.EndBarline, c.EndBarlines[b]) << b;
            EXPECT_EQ(h.Numerator, c.Numerator) << b;
            EXPECT_EQ(h.BarNumber, b + 1) << b;
            // A bar without notes or rests keeps its metre's length.
            if (Notes(voice->Bars[b]).empty()) {
                // The metre's full length plus the starting 1: 4/4 gives 4 × 32 + 1 = 129.
                EXPECT_EQ(h.NominalLength, c.Numerator * 32 + 1) << b;
            }
        }
    }
}

TEST_F(CapellaImportTest, MetreAndKeyAtABarStartBelongToThatBar)
{
    // The metre 3/2 and key 2 come straight after a barline, so they open the second bar.
    ASSERT_TRUE(Import(OneStaff({ { CapNote(0, 0), CapBarline(), CapMetre(3, 2), CapKey(2), CapNote(0, 1), CapNote(0),
        CapNote(-7, 1), CapNote(0) } })));
    ASSERT_EQ(Imported(0)->Bars.Count(), 3);
    const TBarHeader& second = Bar(0, 1)->Header;
    EXPECT_EQ(second.Numerator, 3);
    // 3 × 32 + 1 = 97, the length of the new 3-beat metre.
    EXPECT_EQ(second.NominalLength, 97);
    // Key 2 is stored as 10 in the bar header, just as key 1 is stored as 9 and key -1 as 7 in the
    // tests further on.
    EXPECT_EQ(second.Key, 10);
    EXPECT_EQ(Bar(0, 2)->Header.Numerator, 3);
    // The new key and metre stand at the end of the bar before.
    const auto change = OfKind(Bar(0, 0), KindKeyChange);
    ASSERT_EQ(change.size(), 1u);
    // The change element carries the old key (8, i.e. key 0) and the new key (10).
    EXPECT_EQ(GetElementByte(change[0], 6), 8);
    EXPECT_EQ(GetElementByte(change[0], 7), 10);
    const auto metre = OfKind(Bar(0, 0), KindTimeSignatureChange);
    ASSERT_EQ(metre.size(), 1u);
    EXPECT_EQ(GetElementByte(metre[0], 6), 3);
    EXPECT_EQ(GetElementByte(metre[0], 7), 4);
    EXPECT_TRUE(OfKind(Bar(0, 1), KindKeyChange).empty());
    EXPECT_TRUE(OfKind(Bar(0, 1), KindTimeSignatureChange).empty());
}

// Two systems, each with one staff of template 0, continue one and the same voice; the import
// reports each system in the status line as it reads it.
TEST_F(CapellaImportTest, SystemsContinueTheVoiceAndEachEndsWithItsContentLength)
{
    const TCapStaffSpec first { 0, 4, 3, { { CapNote(0, 1), CapNote(0, 1), CapBarline(), CapNote(0) } } };
    const TCapStaffSpec second { 0, 4, 3, { { CapBarline(4), CapNote(0, 0) } } };
    std::vector<std::string> status;
    // Captures every status text, so the test can check both per-system messages in order.
    MainWindowHooks().warnung = [&status](const std::string& text) { status.push_back(text); };
    ASSERT_TRUE(Import(CapFile({ TCapTemplate::Named("Sopran") }, { { first }, { second } })));
    EXPECT_EQ(status, (std::vector<std::string> { "Importiere 'CAPIMPORT Sopran', Zeile 1",
                          "Importiere 'CAPIMPORT Sopran', Zeile 2" }));
    ASSERT_EQ(Imported(0)->Bars.Count(), 3);
    // The last bar of a system is as long as what it holds.
    EXPECT_EQ(Bar(0, 1)->Header.NominalLength, 33);
    // The repeat sign opening the second system belongs to its first bar.
    EXPECT_EQ(Bar(0, 2)->Header.StartBarline, 1);
}

TEST_F(CapellaImportTest, TiesSlursHairpinsAndArticulations)
{
    // A whole-note chord of c' and g' (C4 and C4 + 4) with tie flags 2 and articulation 5.
    TCapChordSpec tied;
    tied.Heads = { { C4, 0 }, { C4 + 4, 0 } };
    tied.Duration = 0;
    tied.TieFlags = 2;
    tied.Articulation = 5;
    TCapChordSpec slurred;
    slurred.Heads = { { 0, 0 } };
    // Carries a slur spanning 2 notes and a hairpin with two point pairs (3, 32) and (4, 48).
    slurred.Drawings = { CapSlur(2), CapHairpin(1, true, 3, 32, 4, 48) };
    ASSERT_TRUE(Import(OneStaff({ { CapChord(tied), CapBarline(), CapNote(C4, 1), CapChord(slurred), CapNote(0),
        CapNote(0), CapNote(0) } })));
    TBar* first = Bar(0, 0);
    TBar* second = Bar(0, 1);
    const auto starts = OfKind(first, KindSlurStart);
    ASSERT_EQ(starts.size(), 2u);
    // Each tied head opens its own slur-start element; byte 11 holds the slot, here 0 and 1.
    EXPECT_EQ(GetElementByte(starts[0], 11), 0);
    EXPECT_EQ(GetElementByte(starts[1], 11), 1);
    EXPECT_EQ(GetSymbolWordA(starts[0]), 50);
    EXPECT_EQ(GetSymbolVerticalPosition(starts[0], -1), 14);
    // Articulation 5 on the two-headed chord gives two accent elements.
    EXPECT_EQ(OfKind(first, KindAccent).size(), 2u);
    EXPECT_TRUE(IsSymbolAttached(starts[0]));
    // The c closes its tie; the g had no partner.
    std::vector<TScoreElement*> ends = OfKind(second, KindSlurEnd);
    ASSERT_GE(ends.size(), 1u);
    EXPECT_EQ(GetElementByte(ends[0], 11), 0);
    EXPECT_EQ(GetElementPosition(ends[0]), 1);
    EXPECT_EQ(GetSymbolWordA(ends[0]), -50);
    // The slur of span 2 from the note at 65 ends two notes later, in the next bar.
    const auto slurStarts = OfKind(second, KindSlurStart);
    ASSERT_EQ(slurStarts.size(), 1u);
    // The slurred chord follows the half at 1, so it stands at 65. Two notes later is the next
    // bar's first note (65 → 97 → next bar at 1), and that end reuses the start's slot byte.
    EXPECT_EQ(GetElementPosition(slurStarts[0]), 65);
    EXPECT_EQ(ends.size(), 1u);
    const auto slurEnds = OfKind(Bar(0, 2), KindSlurEnd);
    ASSERT_EQ(slurEnds.size(), 1u);
    EXPECT_EQ(GetElementPosition(slurEnds[0]), 1);
    EXPECT_EQ(GetElementByte(slurEnds[0], 11), GetElementByte(slurStarts[0], 11));
    // The decrescendo of span 1 ends at the next note, with its end point.
    const auto hairpin = OfKind(second, KindHairpinStart);
    const auto hairpinEnd = OfKind(second, KindHairpinEnd);
    ASSERT_EQ(hairpin.size(), 1u);
    ASSERT_EQ(hairpinEnd.size(), 1u);
    // A span of 1 ends at the next note, the quarter at 97.
    EXPECT_EQ(GetElementPosition(hairpinEnd[0]), 97);
    EXPECT_EQ(GetHorizontalOffset(hairpin[0], -1), 3);
    EXPECT_EQ(GetSymbolVerticalPosition(hairpin[0], -1), 18);
    EXPECT_EQ(GetHorizontalOffset(hairpinEnd[0], -1), 4);
    EXPECT_EQ(GetSymbolVerticalPosition(hairpinEnd[0], -1), 17);
    // The opening byte of a decrescendo is set at its start and is 0 at its end; the low three
    // bits of byte 6 match between the two elements.
    EXPECT_EQ(GetElementByte(hairpin[0], 7), Opening());
    EXPECT_EQ(GetElementByte(hairpinEnd[0], 7), 0);
    EXPECT_EQ(GetElementByte(hairpin[0], 6) & 7, GetElementByte(hairpinEnd[0], 6) & 7);
}

// Seven hairpins and seven slurs all open on one chord and close on the next note.
TEST_F(CapellaImportTest, OpenSpansBeyondTheSlotsArePartnerless)
{
    // Seven hairpins open at once: the seventh has no slot and is left out.
    // Seven slurs: the seventh shows no partner; the six close.
    TCapChordSpec many;
    many.Heads = { { 0, 0 } };
    for (int i = 0; i < 7; ++i)
        many.Drawings.push_back(CapHairpin(1, false));
    for (int i = 0; i < 7; ++i)
        many.Drawings.push_back(CapSlur(1));
    ASSERT_TRUE(Import(OneStaff({ { CapChord(many), CapNote(0) } })));
    TBar* bar = Bar(0, 0);
    // Hairpins beyond the six slots are dropped whole, start and end alike.
    EXPECT_EQ(OfKind(bar, KindHairpinStart).size(), 6u);
    EXPECT_EQ(OfKind(bar, KindHairpinEnd).size(), 6u);
    const auto slurs = OfKind(bar, KindSlurStart);
    ASSERT_EQ(slurs.size(), 7u);
    // The seventh slur is still written, with slot byte 255 and no matching end.
    EXPECT_EQ(GetElementByte(slurs[6], 11), 255);
    EXPECT_EQ(OfKind(bar, KindSlurEnd).size(), 6u);
    // A crescendo's opening shows at its end.
    for (TScoreElement* e : OfKind(bar, KindHairpinEnd))
        EXPECT_EQ(GetElementByte(e, 7), Opening());
}

// G major (key 1) for two bars, then F major and 3/2, with a switch to the bass clef partway
// through the third bar.
TEST_F(CapellaImportTest, AccidentalsKeysClefsAndMetreChanges)
{
    // Degrees count from the key's tonic: in G major -1 is f sharp'', -2 e'',
    // 2 h''; in F major -3 is c''. Altered degrees carry their alteration.
    const std::vector<TBytes> objects = {
        CapKey(1), CapNote(-1), CapNote(-1, 2, -1), CapNote(-1), CapNote(-2, 2, -1), CapBarline(),
        CapNote(-1), CapNote(2, 2, -1), CapNote(2, 2, -1), CapMetre(3, 2), CapKey(-1), CapBarline(),
        CapNote(-3), CapClef(CapBass), CapNote(0),
    };
    ASSERT_TRUE(Import(OneStaff({ objects })));
    auto accidentals = [](TBar* bar) {
        std::vector<std::pair<int, int>> out;
        for (const TElementPtr& e : bar->Elements)
            if (IsNoteKind(GetElementKind(e.get())))
                out.emplace_back(GetPitchStep(e.get()), GetAccidental(e.get()));
        return out;
    };
    using A = std::vector<std::pair<int, int>>;
    // Key 1 is stored as 9 in the bar header.
    EXPECT_EQ(Bar(0, 0)->Header.Key, 9);
    // f sharp from the key, f natural, f sharp again; e flat sounds as the
    // key's map spells its pitch, d sharp.
    EXPECT_EQ(accidentals(Bar(0, 0)), (A { { 24, 0 }, { 24, 3 }, { 24, 2 }, { 22, 2 } }));
    // f sharp, h flat, h flat again.
    EXPECT_EQ(accidentals(Bar(0, 1)), (A { { 24, 0 }, { 27, 4 }, { 27, 0 } }));
    const auto keyChange = OfKind(Bar(0, 1), KindKeyChange);
    ASSERT_EQ(keyChange.size(), 1u);
    // The key change stands at the end of the second bar and carries old key 9 and new key 7.
    EXPECT_EQ(GetElementPosition(keyChange[0]), EndOfBarPosition);
    EXPECT_EQ(GetElementByte(keyChange[0], 6), 9);
    EXPECT_EQ(GetElementByte(keyChange[0], 7), 7);
    const auto metre = OfKind(Bar(0, 1), KindTimeSignatureChange);
    ASSERT_EQ(metre.size(), 1u);
    EXPECT_EQ(GetElementByte(metre[0], 6), 3);
    EXPECT_EQ(GetElementByte(metre[0], 7), 4);
    TBar* third = Bar(0, 2);
    // The third bar opens with the new key and metre. Its header keeps clef 0, and the bass clef
    // comes as a change element at 33, after the first quarter.
    EXPECT_EQ(third->Header.Key, 7);
    EXPECT_EQ(third->Header.Numerator, 3);
    EXPECT_EQ(third->Header.Clef, 0);
    const auto clef = OfKind(third, KindClefChange);
    ASSERT_EQ(clef.size(), 1u);
    EXPECT_EQ(GetElementByte(clef[0], 6), 1);
    EXPECT_EQ(GetElementPosition(clef[0]), 33);
    // After the bass clef degree 0 in F major is f, on the staff's fourth line.
    using N = std::tuple<double, int, int>;
    // Both notes stand on steps reached through each one's own clef at its position.
    EXPECT_EQ(Notes(third), (std::vector<N> { { 1, 0, 21 }, { 33, 0, 22 } }));
}

TEST_F(CapellaImportTest, LyricsTextsFontsAndGraceNotes)
{
    TCapChordSpec sung;
    sung.Heads = { { 0, 0 } };
    // The second verse is empty, and the test expects it to give no word element and no text line.
    sung.Lyrics = { { "Gr\xFC\xDF", 4 }, { "", 0 }, { "dich", 3 } };
    sung.Drawings = { CapTextDrawing("dolce", 5, 64, 1, 700), CapTextDrawing("plain", 0, 0, 7) };
    TCapChordSpec grace;
    grace.Heads = { { 1, 0 } };
    grace.Grace = true;
    ASSERT_TRUE(Import(OneStaff({ { CapChord(grace), CapChord(grace), CapChord(sung), CapNote(0) } })));
    TBar* bar = Bar(0, 0);
    // Text lines take the syllables first (hyphen and underscore endings included) and then the
    // text drawings, in that order.
    EXPECT_EQ(bar->TextLines, (std::vector<std::string> { "Gr\xFC\xDF-", "dich_", "dolce", "plain" }));
    const auto words = OfKind(bar, KindWord);
    ASSERT_EQ(words.size(), 4u);
    // Byte 9 keeps the verse number from the file, so the third verse stays 3 even though verse 2
    // is empty.
    EXPECT_EQ(GetElementByte(words[0], 9), 1);
    EXPECT_EQ(GetElementByte(words[0], 6), 1);
    EXPECT_EQ(GetElementByte(words[1], 9), 3);
    EXPECT_EQ(GetElementByte(words[1], 6), 0);
    EXPECT_EQ(GetElementByte(words[1], 7), 1);
    // The standard set puts verses apart, the first one below the staff.
    EXPECT_LT(GetSymbolVerticalPosition(words[0], -1), 16);
    EXPECT_LT(GetSymbolVerticalPosition(words[1], -1), GetSymbolVerticalPosition(words[0], -1) - 2);
    // A text in a bold font of its own; the plain one in the head's font.
    EXPECT_EQ(GetElementByte(words[2], 6), 1);
    EXPECT_EQ(GetSymbolVerticalPosition(words[2], -1), 16);
    EXPECT_EQ(GetHorizontalOffset(words[2], -1), 5);
    EXPECT_EQ(GetElementByte(words[3], 6), 2);
    // Each text drawing's font is looked up in the work's font table: the bold one as Times 12
    // bold, the plain one as Arial.
    const int bold = FindFontEntryById(WorkHeader(), GetElementByte(words[2], 8));
    const int plain = FindFontEntryById(WorkHeader(), GetElementByte(words[3], 8));
    ASSERT_GT(GetElementByte(words[2], 8), 0);
    EXPECT_EQ(WorkHeader().FontTable[bold].Font.Name, "Times");
    EXPECT_EQ(WorkHeader().FontTable[bold].Font.Size, 12);
    EXPECT_EQ(WorkHeader().FontTable[bold].Font.Bold, FontStyleOn);
    EXPECT_EQ(WorkHeader().FontTable[plain].Font.Name, "Arial");
    EXPECT_EQ(WorkHeader().FontTable[plain].Font.Bold, 0);
    // Every style value in the work's fonts is either 0 or FontStyleOn.
    for (const int style : test::FontStyleValues(CurrentWork()))
        EXPECT_TRUE(style == 0 || style == FontStyleOn) << style;
    // Grace notes take no time and stand left of the note, the earlier further.
    std::vector<TScoreElement*> graceNotes;
    for (const TElementPtr& e : bar->Elements)
        if (IsNoteKind(GetElementKind(e.get())) && GetCueSize(e.get()))
            graceNotes.push_back(e.get());
    // The two grace notes stand at the chord's position, 1, moved left (the first further, -37,
    // the second -20) and taking no time, so the next note still starts at 33.
    ASSERT_EQ(graceNotes.size(), 2u);
    EXPECT_EQ(GetElementPosition(graceNotes[0]), 1);
    EXPECT_EQ(GetHorizontalOffset(graceNotes[0], -1), -37);
    EXPECT_EQ(GetHorizontalOffset(graceNotes[1], -1), -20);
    EXPECT_EQ(Notes(bar).size(), 4u);
    EXPECT_EQ(std::get<0>(Notes(bar)[3]), 33);
}

// The staff-choice hook receives the path and the templates of the staves; the first hook picks
// only the second template.
TEST_F(CapellaImportTest, StaffChoiceAndCancel)
{
    const TBytes file = CapFile({ TCapTemplate::Named("A"), TCapTemplate::Named("B") },
        { { TCapStaffSpec { 0, 4, 3, { { CapNote(0) } } }, TCapStaffSpec { 1, 4, 3, { { CapNote(0) } } } } });
    std::vector<std::string> names;
    CapellaStaffChoiceHook() = [&names](const std::string& path, const std::vector<TCapStaffTemplate>& staves,
                                   std::vector<int>& chosen) {
        EXPECT_EQ(path, "test.cap");
        for (const TCapStaffTemplate& t : staves)
            names.push_back(t.Name);
        chosen = { 1 };
        return true;
    };
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(names, (std::vector<std::string> { "A", "B" }));
    ASSERT_EQ(m_voices.size(), 1u);
    EXPECT_EQ(Imported(0)->Header.Name, "CAPIMPORT B");
    // A hook that answers false cancels the choice: the import still reports success but adds no
    // voice.
    CapellaStaffChoiceHook() = [](const std::string&, const std::vector<TCapStaffTemplate>&, std::vector<int>&) {
        return false;
    };
    m_voices.clear();
    const int before = VoiceList().Count();
    EXPECT_TRUE(Import(file));
    EXPECT_TRUE(m_voices.empty());
    EXPECT_EQ(VoiceList().Count(), before);
}

// A good file is imported once first, so the test knows the bytes are valid before it cuts them;
// the work is then reset, and a digest taken, for the refusals that follow.
TEST_F(CapellaImportTest, BadFilesAreRefusedAndLeaveTheWorkAlone)
{
    TCapChordSpec sung;
    sung.Heads = { { 0, 0 }, { 2, 1 } };
    sung.Lyrics = { { "la", 2 } };
    sung.Drawings = { CapSlur(1), CapHairpin(2, false), CapTextDrawing("f", 1, 2, 0, 400) };
    sung.TieFlags = 2;
    const TBytes good = OneStaff({ { CapChord(sung), CapRest(2, 2), CapBarline(5), CapNote(0) }, { CapNote(0) } });
    ASSERT_TRUE(Import(good));
    ResetModelForTest();
    CurrentWork().ParameterSet = DefaultParameterSet();
    // Each refusal below is checked against this digest, so a partly imported voice that remained
    // would change it.
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    for (size_t n = 0; n < good.size(); ++n) {
        m_voices.clear();
        // Every prefix of the good file, from empty up to one byte short, is refused.
        EXPECT_FALSE(ImportCapellaBytes(good.data(), n, "cut.cap", m_voices)) << n;
    }
    // Seven voices on one staff: the test expects this file to be refused.
    const std::vector<std::vector<TBytes>> sevenVoices(7, { CapNote(0) });
    // A simple object with value 15 on the staff, which the test calls keyBeyond and expects to be
    // refused.
    const TBytes keyBeyond = OneStaff({ { CapSimple(3, 15), CapNote(0) } });
    TBytes notCapella = good;
    notCapella[0] = 'C';
    m_voices.clear();
    EXPECT_FALSE(Import(OneStaff(sevenVoices)));
    EXPECT_FALSE(Import(keyBeyond));
    EXPECT_FALSE(Import(notCapella));
    EXPECT_TRUE(m_voices.empty());
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    std::string status;
    MainWindowHooks().warnung = [&status](const std::string& text) { status = text; };
    EXPECT_FALSE(ImportCapellaFile((m_dir / "missing.cap").string(), m_voices));
    EXPECT_EQ(status, "Capella-Datei nicht gefunden!");
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    // A folder named like a capella file is said to be one, not read.
    const fs::path folder = m_dir / "ordner.cap";
    fs::create_directories(folder);
    EXPECT_FALSE(ImportCapellaFile(folder.string(), m_voices));
    // The folder is reported by a message naming its path, and no voice or change comes of it.
    EXPECT_EQ(status, "\x84" + folder.string() + "\x93 ist ein Ordner, keine Datei.");
    EXPECT_TRUE(m_voices.empty());
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

// Two staves of two layers over two systems with most of what the import
// reads; the fuzz target starts from it and the render tool shows it.
TBytes ShowFile()
{
    TCapChordSpec first;
    first.Heads = { { -3, 0 }, { -5, 0 } };
    first.Lyrics = { { "Hal", 4 } };
    first.Drawings = { CapSlur(2), CapTextDrawing("dolce", 0, 64, 0, 700) };
    first.Articulation = 1;
    TCapChordSpec tied;
    tied.Heads = { { -1, 0 } };
    tied.Duration = 1;
    tied.TieFlags = 2;
    tied.Lyrics = { { "lo", 2 } };
    TCapChordSpec crescendo;
    crescendo.Heads = { { 0, 0 } };
    crescendo.Drawings = { CapHairpin(3, false, 0, 0, 0, 0) };
    TCapChordSpec grace;
    grace.Heads = { { 1, 0 } };
    grace.Duration = 3;
    grace.Grace = true;
    TCapChordSpec triplet;
    triplet.Heads = { { 2, 0 } };
    triplet.Duration = 3;
    triplet.Tuplet = 3;
    // The upper staff's first system: clef, G major, a two-headed chord with a lyric, slur and
    // bold text, then a tied chord, a barline, a crescendo and a closing repeat-start barline.
    const std::vector<TBytes> upper1 = { CapClef(CapTreble), CapKey(1), CapChord(first), CapNote(-2, 3), CapNote(-1, 3),
        CapChord(tied), CapBarline(), CapNote(-1, 2), CapChord(crescendo), CapNote(1), CapNote(2), CapBarline(5) };
    const std::vector<TBytes> lower1 = { CapNote(-7, 1), CapRest(1), CapBarline(), CapRest(0) };
    const std::vector<TBytes> bass1 = { CapClef(CapBass), CapKey(1), CapNote(0, 0), CapBarline(), CapNote(-3, 1), CapNote(0, 1) };
    const std::vector<TBytes> bass1b = { CapRest(2), CapNote(2, 1, 1), CapRest(2), CapBarline(), CapRest(1), CapRest(1) };
    const std::vector<TBytes> upper2 = { CapClef(CapTreble), CapKey(1), CapChord(grace), CapNote(0, 2), CapChord(triplet),
        CapChord(triplet), CapChord(triplet), CapNote(-1, 1), CapBarline(), CapMetre(3, 2), CapKey(2), CapNote(0, 1, 0),
        CapNote(1, 2, -1), CapBarline(2) };
    const std::vector<TBytes> bass2 = { CapClef(CapBass), CapKey(1), CapRest(0), CapBarline(), CapMetre(3, 2), CapKey(2),
        CapRest(1, 0, 1), CapBarline(2) };
    TCapTemplate violin { "Violine", "Violine", "Vl.", CapTreble, 40, 100 };
    TCapTemplate cello { "Cello", "Violoncello", "Vc.", CapBass, 42, 100 };
    return CapFile({ violin, cello },
        { { TCapStaffSpec { 0, 4, 3, { upper1, lower1 } }, TCapStaffSpec { 1, 4, 3, { bass1, bass1b } } },
            { TCapStaffSpec { 0, 4, 3, { upper2 } }, TCapStaffSpec { 1, 4, 3, { bass2 } } } });
}

// Two systems of two bars per staff give each of the two voices four bars; the file is also
// written as a fuzz seed.
TEST_F(CapellaImportTest, TheShowFileImportsAndSeedsTheFuzzTarget)
{
    const TBytes file = ShowFile();
    ASSERT_TRUE(Import(file));
    ASSERT_EQ(m_voices.size(), 2u);
    EXPECT_EQ(Imported(0)->Bars.Count(), 4);
    EXPECT_EQ(Imported(1)->Bars.Count(), 4);
    const fs::path seeds = MVD_BINARY_DIR "/fuzz-seeds-capella";
    fs::create_directories(seeds);
    std::ofstream(seeds / "show.cap", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Random files written by an independent script from the format, with the
// bars and (position, pitch, duration) lists the import must give.
TEST_F(CapellaImportTest, RandomFilesGiveWhatAnIndependentWriterExpects)
{
    // The script writes numbered .cap files together with .txt files of the expected voice and
    // note lines.
    const fs::path folder = m_dir / "random";
    // Needs python3 on the path; any non-zero exit stops the test before any file is read.
    const std::string command = "python3 '" MVD_SOURCE_DIR "/interchange/tests/capella_random.py' '" + folder.string() + "' 200 18";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path seeds = MVD_BINARY_DIR "/fuzz-seeds-capella";
    fs::create_directories(seeds);
    for (int n = 0; n < 200; ++n) {
        // "%03d" gives "000" to "199", which fits the 8-byte buffer with room to spare.
        char name[8];
        std::snprintf(name, sizeof name, "%03d", n);
        std::ifstream in(folder / (std::string(name) + ".cap"), std::ios::binary);
        const TBytes bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        std::ifstream expected(folder / (std::string(name) + ".txt"));
        std::vector<std::string> want;
        for (std::string line; std::getline(expected, line);)
            want.push_back(line);
        // The file ends with its closing bytes: one byte less is refused.
        ASSERT_NO_THROW(ReadCapellaFile(bytes.data(), bytes.size())) << name;
        EXPECT_THROW(ReadCapellaFile(bytes.data(), bytes.size() - 1), ECapellaFormat) << name;
        // Only the first 20 files are kept as fuzz seeds, overwriting copies left by earlier runs.
        if (n < 20)
            fs::copy_file(folder / (std::string(name) + ".cap"), seeds / ("random" + std::string(name) + ".cap"),
                fs::copy_options::overwrite_existing);

        ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        m_voices.clear();
        // A file none of whose staves a system holds imports nothing and
        // says so.
        ASSERT_EQ(Import(bytes), !want.empty()) << name;
        std::vector<std::string> got;
        for (size_t v = 0; v < m_voices.size(); ++v) {
            TVoice* voice = Imported(static_cast<int>(v));
            // "CAPIMPORT Stimme K" names the staff template.
            got.push_back("voice " + voice->Header.Name.substr(17) + " " + std::to_string(voice->Bars.Count()));
            std::vector<std::string> notes;
            for (int b = 0; b < voice->Bars.Count(); ++b) {
                TBar* bar = voice->Bars[b];
                for (const TElementPtr& p : bar->Elements) {
                    TScoreElement* e = p.get();
                    const int kind = GetElementKind(e);
                    if (!IsRestOrNoteKind(kind))
                        continue;
                    int pitch = -1;
                    if (IsNoteKind(kind)) {
                        const int step = GetPitchStep(e);
                        // Rebuilds the sounding pitch as the pitch test does: the letter from the
                        // staff step under the bar's clef, plus the written accidental's
                        // alteration, or else the alteration already in force at that position.
                        const int diatonic = ApplyClefOffset(step, bar->Header.Clef);
                        static const int scale[7] = { 0, 2, 4, 5, 7, 9, 11 };
                        const int accidental = GetAccidental(e);
                        const int alteration = accidental ? AlterationOfAccidental(accidental)
                                                          : GetAlterationBefore(bar, step, GetElementPosition(e));
                        pitch = 12 + 12 * (diatonic / 7) + scale[diatonic % 7] + alteration;
                    }
                    char line[96];
                    std::snprintf(line, sizeof line, "note %d %d %d %d %d", b, int(GetElementPosition(e)),
                        GetElementLayer(e), pitch, int(GetElementDuration(e)));
                    notes.push_back(line);
                }
            }
            // Sorted by the parsed numbers (bar, position, layer, pitch, duration) rather than as
            // strings, so that 9 comes before 10 and the element order within a bar does not
            // matter.
            std::sort(notes.begin(), notes.end(), [](const std::string& a, const std::string& b) {
                int x[5], y[5];
                std::sscanf(a.c_str(), "note %d %d %d %d %d", &x[0], &x[1], &x[2], &x[3], &x[4]);
                std::sscanf(b.c_str(), "note %d %d %d %d %d", &y[0], &y[1], &y[2], &y[3], &y[4]);
                return std::lexicographical_compare(x, x + 5, y, y + 5);
            });
            got.insert(got.end(), notes.begin(), notes.end());
        }
        ASSERT_EQ(got, want) << name;
    }
}

// Installs the editing hooks so that the formatting the voice-import command runs after a capella
// import does real work.
class CapellaVoiceImportTest : public CapellaImportTest {
protected:
    void SetUp() override
    {
        CapellaImportTest::SetUp();
        InstallEditingHooks();
        CapellaStaffChoiceHook() = nullptr;
    }
};

// One voice with one empty bar counts as an empty work: no question is asked, and its voice gives
// way to the imported ones.
TEST_F(CapellaVoiceImportTest, AnEmptyWorkTakesTheVoicesWithoutAsking)
{
    InsertNewVoice(0);
    VoiceList()[0]->Bars.Add(CreateBar());
    int questions = 0;
    // Counts the questions asked and would answer yes, so a question that slipped through would
    // show up in the count.
    MainWindowHooks().AskYesNo = [&questions](const std::string&) { return ++questions, true; };
    const TBytes file = CapFile({ TCapTemplate::Named("A"), TCapTemplate::Named("B") },
        { { TCapStaffSpec { 0, 4, 3, { { CapNote(0) } } }, TCapStaffSpec { 1, 4, 3, { { CapNote(0) } } } } });
    ASSERT_TRUE(ImportCapellaVoices(Write(file)));
    EXPECT_EQ(questions, 0);
    ASSERT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[0]->Header.Name, "CAPIMPORT A");
    // After the empty voice is removed, the second imported voice and its bars carry index 1.
    EXPECT_EQ(VoiceList()[1]->Header.OwnIndex, 1);
    EXPECT_EQ(VoiceList()[1]->Bars[0]->VoiceIndex, 1);
    const TSystemZeilenListe& staves = ConceptSystemDef().Staves;
    ASSERT_EQ(staves.Count(), 2);
    EXPECT_EQ(staves[0]->Voice, 0);
    EXPECT_EQ(staves[1]->Voice, 1);
    EXPECT_EQ(staves[1]->Distance, 600);
    // The whole import is one undo entry.
    EXPECT_EQ(UndoList().Count(), 1);
    // Formatted with "Eingabe": the note got its width.
    EXPECT_GT(GetRelativeWidth(VoiceList()[0]->Bars[0]->Elements[0]), 0);
}

// A single element of kind 20 in the only voice makes the work non-empty, so the import asks
// whether to adopt the voices.
TEST_F(CapellaVoiceImportTest, AWorkWithMusicAsksAndAFailureSaysSo)
{
    InsertNewVoice(0);
    VoiceList()[0]->Bars.Add(CreateBar());
    TElementPtr note = NewElement();
    SetElementKind(note.get(), 20);
    VoiceList()[0]->Bars[0]->Elements.Add(std::move(note));
    std::string question;
    // Answers no: the voice is added, but the concept view keeps its one staff.
    MainWindowHooks().AskYesNo = [&question](const std::string& text) { return question = text, false; };
    ASSERT_TRUE(ImportCapellaVoices(Write(OneStaff({ { CapNote(0) } }))));
    EXPECT_EQ(question, "Importierte Stimme(n) in Konzeptanzeige aufnehmen?");
    EXPECT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 1);

    std::string status;
    MainWindowHooks().warnung = [&status](const std::string& text) { status = text; };
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    TBytes cut = OneStaff({ { CapNote(0) } });
    // Dropping the last two bytes makes the capella read fail, which the test expects to leave the
    // work exactly as the digest recorded it.
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(ImportCapellaVoices(Write(cut, "cut.cap")));
    EXPECT_EQ(status, "Stimmendatei konnte nicht importiert werden! Datei besch\xE4""digt?");
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}


// A work file holds 32767 bars a voice: the bars after them are left out
// and named once in the import report.
TEST_F(CapellaVoiceImportTest, BarsBeyondWhatAWorkFileHoldsAreLeftOutAndReported)
{
    // Rests up to the last bar kept, which holds a slurred note, then a
    // note's bar and a two-bar rest: three bars too many. A file's
    // multi-bar rest spans at most 10000 bars.
    TCapChordSpec slurred;
    slurred.Heads = { { 0, 0 } };
    slurred.Duration = 0;
    slurred.Drawings = { CapSlur(1) };
    std::vector<TBytes> objects;
    // Rests of at most 10000 bars each, until MaxStoredBars - 1 bars are filled; with the 32767 of
    // the report, 32766 bars come as 10000, 10000, 10000 and 2766.
    for (int left = MaxStoredBars - 1; left > 0; left -= 10000) {
        objects.push_back(CapRest(0, std::min(left, 10000)));
        objects.push_back(CapBarline());
    }
    for (TBytes o : { CapChord(slurred), CapBarline(), CapNote(0, 0), CapBarline(), CapRest(0, 2) })
        objects.push_back(o);
    std::vector<std::string> dialogs;
    const auto dialog = [&dialogs](const std::string& text, int, const std::string&) { dialogs.push_back(text); };
    // Goes through the voice-import command with a dialog that records instructions, so the loss
    // report can be checked.
    ASSERT_EQ(ImportVoiceFile(Write(OneStaff({ objects })), dialog), TVoiceImportResult::Imported);
    TVoice* voice = VoiceList()[VoiceList().Count() - 1];
    ASSERT_EQ(voice->Bars.Count(), MaxStoredBars);
    // The last kept bar holds the slurred whole note on step 21; the note after it and the two-bar
    // rest are left out.
    EXPECT_EQ(Notes(voice->Bars[MaxStoredBars - 1]), (std::vector<std::tuple<double, int, int>> { { 1.0, 0, 21 } }));
    EXPECT_EQ(dialogs, std::vector<std::string> { "Nicht alles aus der Datei wurde \xFC" "bernommen:\n"
                                                  "3 Takte ausgelassen: mehr als 32767 Takte in einer Stimme" });
    // The report is given once and the loss list is then cleared, so the next import starts with
    // none.
    EXPECT_TRUE(ImportLosses().Empty());
}
} // namespace
} // namespace mvd
