// Pitch, clef and key arithmetic: clef offsets, key signatures, pitch names,
// transposition checked against an independent twelve-tone model, and the
// bar-level lookups of alterations, clefs and keys.
#include "PitchArithmetic.h"

#include "ModelTestSupport.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;
using test::ModelTest;

// --- An independent twelve-tone model -------------------------------------

constexpr int NaturalSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int CodeAlteration[9] = { 0, 2, 1, 0, -1, -2, 1, -1, 0 };

int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

int LetterOf(int pitch)
{
    return pitch - 7 * FloorDiv(pitch, 7);
}

int Semitone(int pitch, int alteration)
{
    return 12 * FloorDiv(pitch, 7) + NaturalSemitones[LetterOf(pitch)] + alteration;
}

// Sharps come in the order f c g d a e h, flats in the order h e a d g c f.
int SignatureAlteration(int pitch, int key)
{
    const char name = "cdefgah"[LetterOf(pitch)];
    if (key > 0)
        return static_cast<int>(std::string("fcgdaeh").find(name)) < key ? 1 : 0;
    if (key < 0)
        return static_cast<int>(std::string("headgcf").find(name)) < -key ? -1 : 0;
    return 0;
}

int SoundingAlteration(int pitch, int accidental, int key)
{
    return accidental != 0 ? CodeAlteration[accidental] : SignatureAlteration(pitch, key);
}

// --- Clefs -------------------------------------------------------------------

TEST(ClefOffset, EveryClefNumberAndOctaveBit)
{
    const int offsets[9] = { 14, 2, 8, 6, 12, 16, 10, 4, 4 };
    for (int number = 0; number < 32; ++number) {
        const int offset = number < 9 ? offsets[number] : 0;
        EXPECT_EQ(ApplyClefOffset(20, number), 20 + offset) << number;
        EXPECT_EQ(ApplyClefOffset(20, number | 64), 27 + offset) << number;
        EXPECT_EQ(ApplyClefOffset(20, number | 128), 13 + offset) << number;
    }
    EXPECT_EQ(ApplyClefOffset(20, 0), 34); // h one-line on the middle line
    EXPECT_EQ(ApplyClefOffset(20, 1 | 128), 15);
}

TEST(ClefOffset, RemovingUndoesApplyingForEveryClef)
{
    for (int number = 0; number < 32; ++number)
        for (int octave : { 0, 64, 128 })
            for (int step = 1; step <= 80; ++step)
                ASSERT_EQ(RemoveClefOffset(ApplyClefOffset(step, number | octave), number | octave), step)
                    << "clef " << (number | octave) << " step " << step;
}

TEST(ClefOffset, RemovingRaisesSlightlyNegativeStepsAnOctaveAndClampsTheRest)
{
    struct Case {
        int pitch, clef, step;
    };
    for (Case c : { Case { 10, 0, 3 }, { 13, 0, 6 }, { 14, 0, 1 }, { 7, 0, 1 }, { 0, 0, 1 }, { -30, 11, 1 },
             { 200, 0, 80 }, { 94, 0, 80 }, { 93, 0, 79 } })
        EXPECT_EQ(RemoveClefOffset(c.pitch, c.clef), c.step) << c.pitch << " in clef " << c.clef;
}

// --- Key signatures and accidentals -----------------------------------------

TEST(KeySignature, AltersTheLettersOfTheCircleOfFifths)
{
    for (int key = -7; key <= 7; ++key)
        for (int pitch = 14; pitch < 28; ++pitch)
            EXPECT_EQ(KeyAccidentalForStep(pitch, key), SignatureAlteration(pitch, key))
                << "pitch " << pitch << " key " << key;

    struct Case {
        int pitch, key, alteration;
    };
    for (Case c :
        { Case { 17, 1, 1 }, { 14, 1, 0 }, { 20, -1, -1 }, { 20, 9, 1 }, { 17, -9, -1 }, { 17, 0, 0 } })
        EXPECT_EQ(KeyAccidentalForStep(c.pitch, c.key), c.alteration) << c.pitch << " key " << c.key;
}

TEST(KeySignature, AccidentalCodesAndTheirAlterations)
{
    const int alterations[16] = { 0, 2, 1, 0, -1, -2, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0 };
    for (int code = 0; code < 16; ++code)
        EXPECT_EQ(AlterationOfAccidental(code), alterations[code]) << code;
}

TEST(KeySignature, IntervalRowTable)
{
    struct Case {
        int row, column, a, b;
    };
    for (Case c : { Case { 1, 3, 0, -1 }, { 1, 4, 0, 1 }, { 1, 1, 0, 0 }, { 2, 2, 1, 1 }, { 2, 3, 0, 0 },
             { 5, 4, 4, 2 }, { 8, 4, 7, 3 }, { 9, 2, 8, 3 }, { 9, 5, 0, 0 }, { 10, 1, 0, 0 }, { 12, 2, 0, 0 },
             { 0, 1, 0, 0 }, { 3, 0, 0, 0 }, { 3, 6, 0, 0 } }) {
        int a = -99;
        int b = -99;
        LookupKeyAccidentalRow(c.row, c.column, a, b);
        EXPECT_EQ(a, c.a) << c.row << "/" << c.column;
        EXPECT_EQ(b, c.b) << c.row << "/" << c.column;
    }
}

// --- Pitch names ---------------------------------------------------------------

TEST(PitchNames, GermanOctaveNames)
{
    const int noClef = 11;
    struct Case {
        int step, clef;
        const char* name;
    };
    for (Case c : { Case { 0, noClef, "C2" }, { 7, noClef, "C1" }, { 14, noClef, "C" }, { 21, noClef, "c" },
             { 28, noClef, "c1" }, { 35, noClef, "c2" }, { 42, noClef, "c3" }, { 49, noClef, "c4" },
             { 56, noClef, "c5" }, { 63, noClef, "c6" }, { 13, noClef, "H1" }, { 26, noClef, "a" },
             { 45, noClef, "f3" }, { 20, 0, "h1" }, { 20, 1, "d" }, { 20, 1 | 128, "D" } })
        EXPECT_EQ(PitchName(c.step, c.clef), c.name) << c.step << " in clef " << c.clef;
}

// --- Transposition ---------------------------------------------------------

TEST(TransposeNote, NamedCases)
{
    struct Case {
        int pitch, accidental, oldKey, newKey, s, h, outAccidental, outPitch;
        const char* what;
    };
    const Case cases[] = {
        { 16, 0, 0, 0, 1, 1, 0, 17, "e up a minor second: f" },
        { 16, 0, 0, 0, 1, 0, 2, 17, "e up a major second: f sharp" },
        { 19, 1, 0, 0, 1, -1, 1, 21,
            "a double sharp up an augmented second: c double sharp, not h triple sharp" },
        { 16, 2, 0, 0, 1, -1, 2, 18, "e sharp up an augmented second: g sharp, not f triple sharp" },
        { 18, 5, 0, 0, -1, -1, 5, 16, "g double flat down an augmented second: e double flat" },
        { 15, 5, 0, 0, -1, -1, 5, 13, "d double flat down an augmented second: h double flat, not h flat" },
        { 17, 0, 1, 1, 1, 0, 2, 18, "f (sharp by the key) up a major second: g sharp" },
        { 18, 0, 1, 1, 1, 0, 0, 19, "g up a major second in G: a without accidental" },
        { 14, 3, 0, 1, 4, 1, 3, 18, "a written natural stays written" },
        { 30, 7, 3, 3, 0, 0, 7, 30, "no move: unchanged" },
        { 17, 0, 0, 1, 0, 0, 3, 17, "f into a key with f sharp keeps its sound" },
    };
    for (const Case& c : cases) {
        int accidental = -1;
        int pitch = -1;
        TransposeNoteStep(c.pitch, c.accidental, c.oldKey, c.newKey, c.s, c.h, accidental, pitch);
        EXPECT_EQ(accidental, c.outAccidental) << c.what;
        EXPECT_EQ(pitch, c.outPitch) << c.what;
    }
}

// Every letter, accidental, pair of keys and step shift with the half-step
// counts of real intervals: the result sounds 2|s| - h semitones away, sits
// s letters away unless it would need a triple accidental, keeps a written
// accidental and writes one exactly when the new key does not give it.
TEST(TransposeNote, SoundsTheIntervalForEveryLetterAccidentalKeyAndShift)
{
    int failures = 0;
    for (int pitch = 21; pitch < 28; ++pitch)
        for (int accidental = 0; accidental <= 5; ++accidental)
            for (int oldKey = -7; oldKey <= 7; ++oldKey)
                for (int newKey = -7; newKey <= 7; ++newKey)
                    for (int s = -7; s <= 7; ++s)
                        for (int h = -1; h <= (s == 0 ? 1 : 3); ++h) {
                            const int d = s < 0 ? -1 : 1;
                            const int wanted = Semitone(pitch, SoundingAlteration(pitch, accidental, oldKey))
                                + d * (2 * std::abs(s) - h);
                            const int plainAlteration = wanted - Semitone(pitch + s, 0);
                            if (std::abs(plainAlteration) > 3)
                                continue;
                            int outAccidental = -1;
                            int outPitch = -1;
                            TransposeNoteStep(
                                pitch, accidental, oldKey, newKey, s, h, outAccidental, outPitch);
                            bool ok = outAccidental >= 0 && outAccidental <= 5;
                            ok = ok
                                && Semitone(outPitch, SoundingAlteration(outPitch, outAccidental, newKey))
                                    == wanted;
                            if (std::abs(plainAlteration) <= 2) {
                                ok = ok && outPitch == pitch + s;
                                if (accidental == 0)
                                    ok = ok
                                        && (outAccidental == 0)
                                            == (plainAlteration == SignatureAlteration(outPitch, newKey));
                            } else {
                                ok = ok && std::abs(outPitch - (pitch + s)) == 1;
                            }
                            ok = ok && (accidental == 0 || outAccidental != 0);
                            if (!ok && ++failures <= 10)
                                ADD_FAILURE()
                                    << "pitch " << pitch << " accidental " << accidental << " keys " << oldKey
                                    << "->" << newKey << " s " << s << " h " << h << ": got pitch "
                                    << outPitch << " accidental " << outAccidental;
                        }
    EXPECT_EQ(failures, 0);
}

TEST(KeyForIntervalTest, NamedCases)
{
    struct Case {
        int key, s, h, keyByte;
        bool failed;
    };
    for (Case c :
        { Case { 0, 4, 1, 9, false }, { 7, 1, 0, 17, false }, { 0, -4, 1, 7, false }, { 0, 1, 1, 3, false },
            { 0, 0, -1, 15, false }, { -8, 0, 0, 0, false }, { 10, 4, 1, 8, true }, { -9, 0, 0, 8, true } }) {
        bool failed = !c.failed;
        EXPECT_EQ(KeyForInterval(c.key, c.s, c.h, failed), c.keyByte) << c.key << " " << c.s << " " << c.h;
        EXPECT_EQ(failed, c.failed) << c.key << " " << c.s << " " << c.h;
    }
}

TEST(KeyForIntervalTest, FifthsWalkTheCircle)
{
    bool failed = true;
    for (int key = -8; key <= 9; ++key)
        EXPECT_EQ(KeyForInterval(key, 4, 1, failed), key + 9) << key;
    for (int key = -7; key <= 10; ++key)
        EXPECT_EQ(KeyForInterval(key, -4, 1, failed), key + 7) << key;
    for (int key = -8; key <= 10; ++key)
        EXPECT_EQ(KeyForInterval(key, 7, 2, failed), key + 8) << key; // an octave
    EXPECT_FALSE(failed);
}

// A transposing instrument: its key, flags and how far it sounds from its
// written notes in letters and semitones.
struct Instrument {
    int key, flags, steps, semitones;
    const char* name;
};

const Instrument Instruments[] = {
    { 0, 4, 0, 0, "concert pitch" },
    { -2, 8, -1, -2, "clarinet in B" },
    { 3, 8, -2, -3, "clarinet in A" },
    { 2, 0, 1, 2, "trumpet in D" },
    { -3, 0, 2, 3, "trumpet in Es" },
    { -1, 9, -11, -19, "horn in F, octave down" },
    { -2, 9, -8, -14, "tenor horn in B, octave down" },
    { 0, 2, 7, 12, "C, octave up" },
    { -2, 4, 6, 10, "in B with the default flags only: upward" },
    { 7, 8, 0, 1, "in Cis downward stays on the letter" },
};

TEST(TransposeBetweenInstruments, KeepsTheSoundAndMovesByTheInstrumentsDistance)
{
    const int treble = 0;
    for (const Instrument& from : Instruments)
        for (const Instrument& to : Instruments)
            for (int step = 24; step < 31; ++step)
                for (int accidental : { 0, 2, 4 }) {
                    int outAccidental = -1;
                    int outStep = -1;
                    TransposeKeyAndInterval(step, accidental, treble, 8, from.key, from.flags, treble, 8,
                        to.key, to.flags, outAccidental, outStep);
                    const int pitch = ApplyClefOffset(step, treble);
                    const int outPitch = ApplyClefOffset(outStep, treble);
                    const int sounding
                        = Semitone(pitch, SoundingAlteration(pitch, accidental, 0)) + from.semitones;
                    EXPECT_EQ(
                        Semitone(outPitch, SoundingAlteration(outPitch, outAccidental, 0)) + to.semitones,
                        sounding)
                        << from.name << " -> " << to.name << " step " << step << " accidental " << accidental;
                    EXPECT_LE(std::abs(outStep - step - (from.steps - to.steps)), 1)
                        << from.name << " -> " << to.name << " step " << step;
                }
}

TEST(TransposeBetweenInstruments, ConcertPitchIntoAClarinetInB)
{
    struct Case {
        int step, accidental, outStep, outAccidental;
    };
    // Treble clef, C major into D major: a major second up.
    for (Case c :
        { Case { 21, 0, 22, 0 }, { 24, 0, 25, 0 }, { 24, 2, 25, 2 }, { 20, 4, 21, 3 }, { 23, 0, 24, 0 } }) {
        int accidental = -1;
        int step = -1;
        TransposeKeyAndInterval(c.step, c.accidental, 0, 8, 0, 4, 0, 10, -2, 8, accidental, step);
        EXPECT_EQ(step, c.outStep) << c.step << "/" << c.accidental;
        EXPECT_EQ(accidental, c.outAccidental) << c.step << "/" << c.accidental;
    }
}

TEST(TransposeBetweenInstruments, SameInstrumentOnlyChangesTheClef)
{
    int accidental = -1;
    int step = -1;
    TransposeKeyAndInterval(20, 5, 0, 11, -2, 8, 0, 11, -2, 8, accidental, step);
    EXPECT_EQ(step, 20);
    EXPECT_EQ(accidental, 5);
    TransposeKeyAndInterval(20, 5, 0, 11, -2, 8, 1, 11, -2, 8, accidental, step);
    EXPECT_EQ(step, 32); // h one-line sits above the bass staff
    EXPECT_EQ(accidental, 5);
}

// --- Bar lookups ---------------------------------------------------------------

class PitchInBar : public ModelTest {
protected:
    static TScoreElement* Note(TBar* bar, int step, double position, int accidental = 0)
    {
        TScoreElement* e = AddElement(bar, 5 + step, position);
        SetAccidental(e, accidental);
        return e;
    }
    static TScoreElement* KeyChange(TBar* bar, double position, int keyByte)
    {
        TScoreElement* e = AddElement(bar, KindKeyChange, position);
        SetElementByte(e, 7, static_cast<uint8_t>(keyByte));
        return e;
    }
};

TEST_F(PitchInBar, AlterationBeforeAPosition)
{
    AddVoice(3);
    TBar* bar = GetBar(0, 0);
    bar->Header.Clef = 0;
    bar->Header.Key = 9; // G major
    // In the treble clef step 24 is f two-line, step 31 f three-line.
    Note(bar, 24, 1, 4);
    Note(bar, 24, 33, 6);
    Note(bar, 31, 33, 5);
    Note(bar, 24, 49, 0);
    Note(bar, 24, 55, 9); // a tablature sign decides nothing
    AddElement(bar, KindRest, 57);

    struct Case {
        int step;
        double position;
        int alteration;
    };
    for (Case c : { Case { 24, 1, 1 }, { 24, 1.05, 1 }, { 24, 17, -1 }, { 24, 33, -1 }, { 24, 49, 1 },
             { 24, 60, 1 }, { 25, 60, 0 }, { 31, 60, -2 }, { 23, 60, 0 } })
        EXPECT_EQ(GetAlterationBefore(bar, c.step, c.position), c.alteration)
            << c.step << " @ " << c.position;

    TBar* dMajor = GetBar(0, 1);
    dMajor->Header.Key = 10;
    Note(dMajor, 21, 1, 8); // c two-line with a double natural
    EXPECT_EQ(GetAlterationBefore(dMajor, 21, 33), 0);
    EXPECT_EQ(GetAlterationBefore(dMajor, 21, 1), 1);

    TBar* bass = GetBar(0, 2);
    bass->Header.Clef = 1;
    bass->Header.Key = 9;
    EXPECT_EQ(GetAlterationBefore(bass, 22, 1), 1); // f small
    EXPECT_EQ(GetAlterationBefore(bass, 24, 1), 0); // a small
}

// Behind a clef change a staff step is read under the new clef: the key
// gives the alteration of its pitch, and an earlier accidental counts only
// on the same pitch. A key change is in force from its position.
TEST_F(PitchInBar, AlterationBehindAClefOrKeyChange)
{
    AddVoice(1);
    TBar* bar = GetBar(0, 0);
    bar->Header.Clef = 0;
    bar->Header.Key = 11; // A major: f, c and g sharp
    Note(bar, 17, 1, 4); // f one-line flat, treble clef
    TScoreElement* change = AddElement(bar, KindClefChange, 33);
    SetElementByte(change, 6, 1); // bass clef from here
    KeyChange(bar, 65, 8); // C major from here
    // The clef in force as the editing layer answers it.
    const TClefAtPosition clefAt = [](TBar* b, int position) {
        for (const TElementPtr& e : b->Elements)
            if (GetElementKind(e.get()) == KindClefChange && GetElementPosition(e.get()) <= position)
                return int(GetElementByte(e.get(), 6));
        return int(b->Header.Clef);
    };
    struct Case {
        int Step;
        double Position;
        int Alteration;
    };
    // In the bass clef step 17 is A great, 19 c small, 22 f small and 29 f
    // one-line, the pitch of the flat f of the treble clef, which holds on.
    for (Case c : { Case { 17, 17, -1 }, { 17, 33, 0 }, { 29, 33, -1 }, { 22, 33, 1 }, { 19, 33, 1 }, { 19, 65, 0 } })
        EXPECT_EQ(GetAlterationBefore(bar, c.Step, c.Position, clefAt), c.Alteration) << c.Step << " @ " << c.Position;
    Note(bar, 29, 40, 3);
    EXPECT_EQ(GetAlterationBefore(bar, 29, 49, clefAt), 0);
    // Without a clef lookup and without the editing hook the bar's clef holds.
    EXPECT_EQ(GetAlterationBefore(bar, 17, 33), -1);
}

// The walk through a bar answers every question as GetAlterationBefore does,
// also where positions lie closer than the same-position distance, where
// one position holds two accidentals of a step, where a key changes, where
// an answered note takes an accidental before the next question (as settling
// gives them), and in bars it cannot walk: with a clef change, out of order.
TEST_F(PitchInBar, WalkInPositionOrderAnswersAsEachLookup)
{
    AddVoice(4);
    TBar* plain = GetBar(0, 0);
    plain->Header.Clef = 0; // step 24 is f two-line, 22 d two-line
    plain->Header.Key = 9; // G major
    Note(plain, 24, 1, 4);
    Note(plain, 24, 17, 0);
    Note(plain, 24, 33, 2);
    Note(plain, 24, 33, 4); // the later of two accidentals at one position counts
    Note(plain, 22, 33.05, 2);
    Note(plain, 22, 33.1, 0);
    Note(plain, 25, 40, 9); // a tablature sign decides nothing
    AddElement(plain, KindRest, 41);
    Note(plain, 25, 49, 1);

    TBar* keyChange = GetBar(0, 1);
    keyChange->Header.Key = 11; // A major
    Note(keyChange, 22, 1, 0);
    KeyChange(keyChange, 33, 6); // B flat major
    Note(keyChange, 23, 49, 3);

    TBar* clefChange = GetBar(0, 2);
    Note(clefChange, 17, 1, 4);
    SetElementByte(AddElement(clefChange, KindClefChange, 33), 6, 1);
    Note(clefChange, 29, 40, 2);

    TBar* unordered = GetBar(0, 3);
    Note(unordered, 24, 49, 2);
    Note(unordered, 24, 17, 4);

    const TClefAtPosition clefAt = [](TBar* b, int position) {
        for (const TElementPtr& e : b->Elements)
            if (GetElementKind(e.get()) == KindClefChange && GetElementPosition(e.get()) <= position)
                return int(GetElementByte(e.get(), 6));
        return int(b->Header.Clef);
    };
    const double positions[] = { 1, 1.05, 17, 17.09, 17.1, 33, 33.05, 33.1, 33.15, 33.2, 40, 41, 49, 49.1, 60 };
    for (TBar* bar : { plain, keyChange, clefChange, unordered }) {
        TBarAlterationWalk walk(bar, clefAt);
        for (double position : positions) {
            for (int step = 14; step <= 34; ++step)
                ASSERT_EQ(walk.AlterationBefore(step, position), GetAlterationBefore(bar, step, position, clefAt))
                    << "bar " << bar->BarIndex << " step " << step << " @ " << position;
            // What settling does to a note it has answered: the accidental
            // counts for the questions after it.
            if (bar == plain && position == 17)
                SetAccidental(bar->Elements[1], 5);
        }
    }
    TBarAlterationWalk settled(plain);
    EXPECT_EQ(settled.AlterationBefore(24, 33), -2);
    EXPECT_EQ(settled.AlterationBefore(22, 33.1), 0); // 33.05 is no earlier position
    EXPECT_EQ(settled.AlterationBefore(22, 60), 1);
    EXPECT_EQ(settled.AlterationBefore(24, 60), -1);
}

class ClefAndKey : public PitchInBar {
protected:
    void SetUp() override
    {
        PitchInBar::SetUp();
        AddVoice(1);
        AddVoice(1);
        upper = GetBar(0, 0);
        upper->Header.Clef = 1;
        upper->Header.Key = 10;
        lower = GetBar(1, 0);
        lower->Header.Clef = 0;
        lower->Header.Key = 8;
        Note(lower, 20, 1); // 0
        lowerKeyChange = KeyChange(lower, 17, 12); // 1
        Note(lower, 20, 17); // 2
        SetStaffShift(Note(lower, 20, 33), -1); // 3: drawn in the upper staff
        SetStaffShift(Note(lower, 20, 33), 1); // 4: no staff below
    }
    TBar* upper = nullptr;
    TBar* lower = nullptr;
    TScoreElement* lowerKeyChange = nullptr;
};

TEST_F(ClefAndKey, OwnStaffAndKeyChanges)
{
    struct Case {
        int index, clef, key;
    };
    for (Case c :
        { Case { 0, 0, 8 }, { 1, 0, 12 }, { 2, 0, 12 }, { 4, 0, 12 }, { -1, 0, 8 }, { 99, 0, 8 } }) {
        int key = -1;
        EXPECT_EQ(GetClefAndKeyAtElement(lower, 1, c.index, key), c.clef) << c.index;
        EXPECT_EQ(key, c.key) << c.index;
    }
    SetHorizontalOffset(lowerKeyChange, 2); // placed after the note at its position
    int key = -1;
    GetClefAndKeyAtElement(lower, 1, 2, key);
    EXPECT_EQ(key, 8);
}

TEST_F(ClefAndKey, ElementShiftedIntoTheStaffAboveUsesThatStaff)
{
    int key = -1;
    EXPECT_EQ(GetClefAndKeyAtElement(lower, 1, 3, key), 1);
    EXPECT_EQ(key, 10);
    KeyChange(upper, 1, 4);
    GetClefAndKeyAtElement(lower, 1, 3, key);
    EXPECT_EQ(key, 4);

    SetStaffShift(Note(upper, 20, 1), -1); // no staff above voice 0
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(GetClefAndKeyAtElement(upper, 0, index, key), 1);
        EXPECT_EQ(key, 4);
    }
    TScoreElement* down = Note(upper, 22, 33);
    SetStaffShift(down, 1);
    EXPECT_EQ(GetClefAndKeyAtElement(upper, 0, 2, key), 0);
    EXPECT_EQ(key, 12);
}

TEST_F(ClefAndKey, VoiceIndicesOutsideTheWorkAreSafe)
{
    int key = -1;
    EXPECT_EQ(GetClefAndKeyAtElement(lower, -5, 3, key), 0); // -6 is no staff: own staff
    EXPECT_EQ(key, 12);
    EXPECT_EQ(GetClefAndKeyAtElement(lower, 9, 3, key), 0); // limited to the last voice
    EXPECT_EQ(key, 12);
    EXPECT_EQ(GetClefAndKeyAtElement(lower, -1, 4, key), 1); // shifted into voice 0
    EXPECT_EQ(GetClefAndKeyAtElement(EmptyBar, 0, 0, key), EmptyBar->Header.Clef);
    EXPECT_EQ(key, 8);
}

TEST_F(ClefAndKey, ClefInForceComesFromTheEditingHook)
{
    std::vector<std::pair<TBar*, int>> asked;
    EditingHooks().ClefAtPosition = [&](TBar* bar, int position) {
        asked.emplace_back(bar, position);
        return 100 + position;
    };
    SetElementPosition(lower->Elements[0], 32.5);
    SetElementPosition(lower->Elements[2], 33.5);
    int key = -1;
    EXPECT_EQ(GetClefAndKeyAtElement(lower, 1, 0, key), 132); // halves round to even
    EXPECT_EQ(GetClefAndKeyAtElement(lower, 1, 2, key), 134);
    EXPECT_EQ(GetClefAndKeyAtElement(lower, 1, 3, key), 133);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].first, lower);
    EXPECT_EQ(asked[2].first, upper);
}

TEST_F(PitchInBar, AccidentalInEffectForTheLastNote)
{
    AddVoice(1);
    TBar* bar = GetBar(0, 0);
    bar->Header.Key = 9; // G major; step 24 is f two-line
    Note(bar, 24, 1);
    EXPECT_TRUE(IsAccidentalInEffect(bar, 24, 0));
    EXPECT_FALSE(IsAccidentalInEffect(bar, 24, 2));

    ClearBar(bar);
    bar->Header.Key = 9;
    Note(bar, 24, 1, 3);
    Note(bar, 23, 9, 4); // another step
    Note(bar, 24, 17);
    struct Case {
        int proposal;
        bool inEffect;
    };
    for (Case c : { Case { 0, false }, { 3, true }, { 2, false } })
        EXPECT_EQ(IsAccidentalInEffect(bar, 24, c.proposal), c.inEffect) << c.proposal;

    ClearBar(bar);
    bar->Header.Key = 9;
    Note(bar, 24, 1, 2); // a sharp that the key gives anyway
    Note(bar, 24, 17);
    EXPECT_TRUE(IsAccidentalInEffect(bar, 24, 0));
    EXPECT_TRUE(IsAccidentalInEffect(bar, 24, 2));

    ClearBar(bar);
    bar->Header.Key = 9;
    Note(bar, 24, 1, 3);
    AddElement(bar, KindClefChange, 9);
    Note(bar, 24, 17);
    EXPECT_TRUE(IsAccidentalInEffect(bar, 24, 0));
    EXPECT_FALSE(IsAccidentalInEffect(bar, 24, 3));
}

TEST_F(PitchInBar, RespellingAtTheSamePitch)
{
    AddVoice(1);
    TBar* bar = GetBar(0, 0);
    for (int code = 0; code <= 5; ++code)
        ParameterSet().SetSpaceTable(0, 26 + code, static_cast<uint8_t>(40 + code));

    struct Case {
        int keyByte, step, accidental, outStep, outAccidental;
        const char* what;
    };
    // Treble clef: step 21 is c two-line, 23 e, 24 f, 25 g.
    const Case cases[] = {
        { 8, 23, 0, 22, 1, "e: d double sharp" },
        { 8, 24, 2, 25, 4, "f sharp: g flat" },
        { 8, 23, 4, 22, 2, "e flat: d sharp (c triple sharp falls back on it)" },
        { 8, 22, 5, 20, 2, "d double flat: c, then h sharp" },
        { 8, 23, 2, 24, 0, "e sharp: f, its natural dropped" },
        { 5, 23, 0, 22, 2, "e flat by the key: d sharp" },
        { 9, 25, 4, 23, 1, "g flat in G: f sharp, then e double sharp" },
        { 9, 23, 2, 24, 3, "e sharp in G: f natural stays" },
    };
    for (const Case& c : cases) {
        const int index = bar->Elements.Count();
        Note(bar, c.step, 1 + index, c.accidental);
        TScoreElement out;
        PitchOfNoteInKey(bar, index, 0, out, c.keyByte);
        EXPECT_EQ(GetPitchStep(&out), c.outStep) << c.what;
        EXPECT_EQ(GetAccidental(&out), c.outAccidental) << c.what;
        EXPECT_EQ(GetSpaceBefore(&out), 40 + c.outAccidental) << c.what;
        EXPECT_EQ(GetElementPosition(&out), 1 + index) << c.what;
        EXPECT_EQ(GetAccidental(bar->Elements[index]), c.accidental)
            << c.what; // the note itself is untouched
    }

    TScoreElement* rest = AddElement(bar, KindRest, 90);
    TScoreElement out;
    PitchOfNoteInKey(bar, bar->Elements.Count() - 1, 0, out, 8);
    EXPECT_EQ(out.Packed, rest->Packed);
    PitchOfNoteInKey(bar, 99, 0, out, 8);
    EXPECT_EQ(GetElementKind(&out), KindDummy);
}

} // namespace
} // namespace mvd
