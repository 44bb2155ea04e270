/*
 * Tests transposition of notes, keys, chord symbols and clef changes through TransposeVoiceRange,
 * with jobs built by the fixture from one base job, and TransposeBar, which sounds a bar written
 * for a transposing instrument. By default a job writes into a new voice that Target reads as the
 * last voice; IntoSameVoice or TargetMode 1 write into the source voice. Notes reads back staff
 * steps and accidentals, while Sounding works out sounding pitches on its own, so the two
 * exhaustive tests compare semitone moves rather than the model's spellings. Refused jobs must
 * leave the work digest unchanged, make no new voice and show the expected message.
 */
#include "FormatTestSupport.h"

#include "ChangeDetection.h"
#include "Transposition.h"

#include <map>
#include <sstream>

namespace mvd {
namespace {

using namespace test;

// Treble clef: step 14 is c, 15 d ... 20 h.
constexpr int C = 14;
// Accidental codes as Sounding's alterations table reads them: 1 double sharp, 2 sharp, 3 natural,
// 4 flat, 5 double flat.
constexpr int Sharp = 2;
constexpr int Flat = 4;
// The clef byte for the bass clef; Sounding adds 2 to its steps instead of 14, so the same pitch
// sits twelve steps higher in it.
constexpr int BassClef = 1;

// A note's staff step and accidental code; the defaulted == lets whole bars be compared as
// vectors.
struct TNote {
    int Step;
    int Accidental;
    bool operator==(const TNote&) const = default;
};

// Collects only note kinds, in list order, so clef and key changes and chord symbols in the bar do
// not shift the indexes.
std::vector<TNote> Notes(const TBar* bar)
{
    std::vector<TNote> notes;
    for (const auto& e : bar->Elements)
        if (IsNoteKind(GetElementKind(e.get())))
            notes.push_back({ GetPitchStep(e.get()), GetAccidental(e.get()) });
    return notes;
}

class TranspositionTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        // The fixture's bar starts in C major, key byte 8, in clef 0; key bytes are the number of
        // signs plus 8, so 10 is D major and 15 seven sharps.
        for (TBar* b : { bar }) {
            b->Header.Key = 8;
            b->Header.Clef = 0;
        }
    }

    // "Alle meine Entchen": C D E F | G G | A A A A | G in C major.
    void Entchen()
    {
        voice->Bars.Clear();
        // A note's kind is its staff step plus 5, as the expectations read it back: s = 0 gives
        // kind 19, step 14, the c.
        const std::vector<std::vector<int>> bars = { { 0, 1, 2, 3 }, { 4, 4 }, { 5, 5, 5, 5 }, { 4 } };
        for (const auto& steps : bars) {
            TBar* b = voice->Bars.Add(CreateBar());
            ClearBar(b);
            b->Header.Key = 8;
            b->Header.Numerator = 4;
            b->Header.Denominator = 4;
            double at = 1;
            for (int s : steps) {
                AddElement(b, C + s + 5, at);
                at += 32;
            }
        }
    }

    // The base job: voice 0 into a new voice, range mode 1, content mask 255, key signature
    // changed, direction 1 for up, and clef -1.
    static TTransformJob Job()
    {
        TTransformJob job;
        job.SourceVoice = 0;
        job.TargetVoice = -1;
        job.RangeMode = 1;
        job.ContentMask = 255;
        job.ChangeKeySignature = 1;
        job.Direction = 1;
        job.Clef = -1;
        return job;
    }
    // Keys are given as signs from -7 to 7 and stored shifted by 8, so ByKey(0, 2) is C major to D
    // major, key byte 8 to 10.
    static TTransformJob ByKey(int from, int to, bool down = false)
    {
        TTransformJob job = Job();
        job.SourceKey = static_cast<int8_t>(from + 8);
        job.TargetKey = static_cast<int8_t>(to + 8);
        job.Direction = down ? 2 : 1;
        return job;
    }
    // Quality codes as the interval table below pairs them with semitones: 1 major, 2 minor, 3
    // augmented, 4 diminished, 5 perfect; size is the interval number, 2 a second and 5 a fifth.
    static TTransformJob ByInterval(int size, int quality, bool down = false, bool octave = false)
    {
        TTransformJob job = Job();
        job.IntervalSize = size;
        job.IntervalQuality = quality;
        job.Direction = down ? 2 : 1;
        job.Octave = octave ? 1 : 0;
        return job;
    }
    // Range mode 2 with the given first and last bar and the target start bar, counted from 1 as
    // the tests pass them.
    static void IntoSameVoice(TTransformJob& job, int mode, int first, int last, int start)
    {
        job.TargetVoice = 0;
        job.TargetMode = static_cast<uint8_t>(mode);
        job.RangeMode = 2;
        job.FirstBar = first;
        job.LastBar = last;
        job.TargetStartBar = start;
    }
    // A new target voice is appended, so the last voice is the one the job wrote.
    TVoice* Target() { return CurrentWork().VoiceList.Get(CurrentWork().VoiceList.Count() - 1); }
};

TEST_F(TranspositionTest, AlleMeineEntchenToDMajorWithAndWithoutKeyChange)
{
    Entchen();
    TTransformJob job = ByKey(0, 2);
    ASSERT_TRUE(TransposeVoiceRange(job));
    ASSERT_EQ(CurrentWork().VoiceList.Count(), 2);
    TVoice* target = Target();
    ASSERT_EQ(target->Bars.Count(), 4);
    EXPECT_EQ(Notes(target->Bars[0]), (std::vector<TNote> { { C + 1, 0 }, { C + 2, 0 }, { C + 3, 0 }, { C + 4, 0 } }));
    // Bar 3's four A's become four B's, step C + 6.
    EXPECT_EQ(Notes(target->Bars[2]), (std::vector<TNote>(4, { C + 6, 0 })));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target->Bars[i]->Header.Key, 10);

    job = ByKey(0, 2);
    job.ChangeKeySignature = 0;
    ASSERT_TRUE(TransposeVoiceRange(job));
    target = Target();
    // Without the key change D major's F sharp is written as an accidental on the third note.
    EXPECT_EQ(Notes(target->Bars[0]),
        (std::vector<TNote> { { C + 1, 0 }, { C + 2, 0 }, { C + 3, Sharp }, { C + 4, 0 } }));
    EXPECT_EQ(target->Bars[0]->Header.Key, 8);
}

TEST_F(TranspositionTest, ShiftsByKeyAndInterval)
{
    struct TCase {
        TStepShift Shift;
        int Steps;
        int HalfSteps;
    };
    const TCase cases[] = {
        { ShiftByKey(8, 9, true), -3, 1 },        // C to G down: a fourth down
        { ShiftByKey(8, 9, false), 4, 1 },        // up: a fifth
        { ShiftByKey(10, 3, false), 0, 1 },       // D to D flat
        { ShiftByKey(8, 15, false), 0, -1 },      // C to C sharp
        { ShiftByInterval(5, 5, false), 4, 1 },   // perfect fifth
        { ShiftByInterval(5, 1, false), 0, 0 },   // a major fifth is no interval
        { ShiftByInterval(1, 3, true), 0, -1 },   // an augmented prime ignores the direction
        { ShiftByInterval(9, 2, true), -8, 3 },   // minor ninth down
        { ShiftByInterval(12, 5, false), 0, 0 },  // beyond the table
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Shift.Steps, c.Steps);
        EXPECT_EQ(c.Shift.HalfSteps, c.HalfSteps);
    }
}

// C major to C sharp major moves no letter: the key becomes 15, and with the key kept each G gets
// a sharp instead.
TEST_F(TranspositionTest, ShiftZeroKeepsLettersAndChangesTheKey)
{
    Entchen();
    TTransformJob job = ByKey(0, 7);
    ASSERT_TRUE(TransposeVoiceRange(job));
    EXPECT_EQ(Notes(Target()->Bars[0]), (std::vector<TNote> { { C, 0 }, { C + 1, 0 }, { C + 2, 0 }, { C + 3, 0 } }));
    EXPECT_EQ(Target()->Bars[0]->Header.Key, 15);

    job = ByKey(0, 7);
    job.ChangeKeySignature = 0;
    ASSERT_TRUE(TransposeVoiceRange(job));
    EXPECT_EQ(Notes(Target()->Bars[1]), (std::vector<TNote>(2, { C + 4, Sharp })));
}

// With the octave flag a fifth moves 4 + 7 = 11 steps: the lowest note, step 1, goes to 12, and
// the c, step 14, to 25.
TEST_F(TranspositionTest, PerfectFifthWithOctaveMovesElevenStepsIncludingTheLowestNote)
{
    AddElement(bar, KindFirstNote, 1); // step 1
    AddElement(bar, C + 5, 33);
    TTransformJob job = ByInterval(5, 5, false, true);
    job.ChangeKeySignature = 0;
    ASSERT_TRUE(TransposeVoiceRange(job));
    EXPECT_EQ(Notes(Target()->Bars[0]), (std::vector<TNote> { { 12, 0 }, { C + 11, 0 } }));

    // A major fifth is no interval, so the new voice holds the source notes unmoved, which also
    // shows the first job left the source as it was.
    job = ByInterval(5, 1);
    ASSERT_TRUE(TransposeVoiceRange(job));
    EXPECT_EQ(Notes(Target()->Bars[0]), (std::vector<TNote> { { 1, 0 }, { C, 0 } }));
}

TEST_F(TranspositionTest, ChordSymbolsUseGermanLetters)
{
    struct TCase {
        uint8_t Root, Bass;
        TStepShift Shift;
        uint8_t NewRoot, NewBass;
    };
    const TStepShift majorSecondUp = ShiftByInterval(2, 1, false);
    const TStepShift majorSecondDown = ShiftByInterval(2, 1, true);
    const TStepShift minorSecondDown = ShiftByInterval(2, 2, true);
    // Chord bytes as the case comments read: the low bits a letter with 0 for A, 1 H, 2 C, 0x10
    // sharp, 0x20 flat; 0x40 is carried through unchanged, and a root of 7, outside the seven
    // letters, is left whole.
    const TCase cases[] = {
        { 0, 0, majorSecondUp, 1, 0 },                       // A -> H
        { 2, 0, majorSecondDown, 1 | 0x20, 0 },              // C -> B
        { 5 | 0x10, 4 | 0x10, majorSecondUp, 6 | 0x10, 5 | 0x10 }, // Fis/Cis -> Gis/Dis
        { 1 | 0x20 | 0x40, 0, minorSecondDown, 0 | 0x40, 0 }, // B -> A, flags kept
        { 7, 3, majorSecondUp, 7, 3 },                        // left whole
    };
    for (const TCase& c : cases) {
        uint8_t root = c.Root;
        uint8_t bass = c.Bass;
        TransposeChordSymbolBytes(root, bass, c.Shift, false);
        EXPECT_EQ(root, c.NewRoot) << int(c.Root);
        EXPECT_EQ(bass, c.NewBass) << int(c.Root);
    }

    // Byte 6 of a chord symbol with root A comes out as H in the target voice, as the byte table
    // above gives for a major second up.
    TScoreElement* chord = AddElement(bar, KindChordSymbol, 1);
    SetElementByte(chord, 6, 0);
    TTransformJob job = ByInterval(2, 1);
    ASSERT_TRUE(TransposeVoiceRange(job));
    EXPECT_EQ(GetElementByte(Target()->Bars[0]->Elements[0], 6), 1);
}

// Only one of the two c's is selected; the result shows the second one moved a major third to E,
// and the bar's key went from 8 to 12, four sharps.
TEST_F(TranspositionTest, SelectionModeMovesOnlySelectedElements)
{
    AddElement(bar, C + 5, 1);
    AddElement(bar, C + 5, 33);
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 1);
    TTransformJob job = ByInterval(3, 1);
    job.RangeMode = 0;
    job.TargetMode = 1;
    job.TargetVoice = 0;
    ASSERT_TRUE(TransposeVoiceRange(job));
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 1);
    EXPECT_EQ(Notes(voice->Bars[0]), (std::vector<TNote> { { C, 0 }, { C + 2, 0 } }));
    EXPECT_EQ(voice->Bars[0]->Header.Key, 12);
}

// Each case changes the job or the work, then expects the job refused, the digest and voice count
// unchanged, its message last, and the start callback never called.
TEST_F(TranspositionTest, RefusalsAndDeclinedQuestionsLeaveTheWorkUnchanged)
{
    Entchen();
    std::vector<std::string> messages;
    MainWindowHooks().ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    MainWindowHooks().AskYesNo = [&](const std::string& m) {
        messages.push_back(m);
        return false;
    };
    int starts = 0;
    // A refused job must never reach the start callback, which a successful job calls once.
    const TTransformStart start = [&](TTransformJob&) { ++starts; };

    struct TCase {
        std::string Name;
        std::function<void(TTransformJob&)> Change;
        std::string Message;
    };
    const std::vector<TCase> cases = {
        { "target start behind the source range",
            [](TTransformJob& j) { IntoSameVoice(j, 2, 1, 2, 3); },
            "Transposition w\xFCrde Takte in Quellstimme \xFC"
            "berschreiben! Transposition in diesem Taktbereich nicht m\xF6glich!" },
        { "declined overwrite",
            [](TTransformJob& j) { IntoSameVoice(j, 2, 1, 1, 4); },
            "Transposition \xFC"
            "berschreibt Takte in Zielstimme! Fortfahren?" },
        { "key change symbol without a key",
            [this](TTransformJob& j) {
                // This key change stays in bar 1 for the later cases until the note-range case
                // deletes it as the last element of bar 1.
                TScoreElement* k = AddElement(voice->Bars[1], KindKeyChange, 1);
                SetElementByte(k, 6, 8);
                SetElementByte(k, 7, 15);
                j = ByInterval(1, 3);
            },
            "Transposition f\xFChrt zu unsinniger Tonart! Eingaben bitte pr\xFC"
            "fen!" },
        { "note beyond the staff steps",
            [this](TTransformJob& j) {
                DeleteElementAt(voice->Bars[1], voice->Bars[1]->Elements.Count() - 1);
                // Kind 59 is step 54, and a perfect octave up takes it off the staff; the later
                // key-byte case deletes it again as the last element of bar 2.
                AddElement(voice->Bars[2], 59, 1);
                j = ByInterval(8, 5);
            },
            "Transposition f\xFChrt aus dem Notenbereich hinaus! Eingaben bitte pr\xFC"
            "fen!" },
        { "target key outside the keys", [](TTransformJob& j) { j = ByKey(0, 20); },
            "Transposition f\xFChrt zu unsinniger Tonart! Eingaben bitte pr\xFC"
            "fen!" },
        { "key beyond seven sharps",
            [this](TTransformJob& j) {
                // This key stays on bar 0 for the remaining case.
                voice->Bars[0]->Header.Key = 10; // D major up an augmented fourth: G sharp major
                j = ByInterval(4, 3);
            },
            "Transposition f\xFChrt zu unsinniger Tonart! Eingaben bitte pr\xFC"
            "fen!" },
        { "key byte outside the keys",
            [this](TTransformJob& j) {
                DeleteElementAt(voice->Bars[2], voice->Bars[2]->Elements.Count() - 1);
                voice->Bars[3]->Header.Key = 0;
                j = ByInterval(2, 1);
            },
            "Transposition f\xFChrt zu unsinniger Tonart! Eingaben bitte pr\xFC"
            "fen!" },
    };
    for (const TCase& c : cases) {
        // Every case starts from a major second up into a new voice; some cases replace the whole
        // job.
        TTransformJob job = ByInterval(2, 1);
        c.Change(job);
        const uint64_t before = ComputeWorkDigest(CurrentWork());
        messages.clear();
        EXPECT_FALSE(TransposeVoiceRange(job, start)) << c.Name;
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before) << c.Name;
        EXPECT_EQ(CurrentWork().VoiceList.Count(), 1) << c.Name;
        ASSERT_FALSE(messages.empty()) << c.Name;
        EXPECT_EQ(messages.back(), c.Message) << c.Name;
    }
    EXPECT_EQ(starts, 0);
}

// Notes behind a clef change are read and written in that clef: a flat a
// small down a minor third is an f small, not an f flat.
TEST_F(TranspositionTest, NotesBehindAClefChangeMoveInThatClef)
{
    // The clef change at 33 is added before the note at 33, so in list order the note already
    // reads in the bass clef.
    AddElement(bar, C + 7 + 5, 1); // c two-line
    TScoreElement* change = AddElement(bar, KindClefChange, 33);
    SetElementByte(change, 6, BassClef);
    SetAccidental(AddElement(bar, 24 + 5, 33), Flat); // a flat small in the bass clef
    TTransformJob job = ByInterval(3, 2, true);
    job.TargetVoice = 0;
    job.TargetMode = 1;
    ASSERT_TRUE(TransposeVoiceRange(job));
    // A minor third down from C major is A major, three sharps, key byte 11.
    EXPECT_EQ(bar->Header.Key, 11); // A major
    // The a flat becomes f with code 3, a natural, because A major's signature would otherwise
    // make the f a sharp.
    EXPECT_EQ(Notes(bar), (std::vector<TNote> { { C + 5, 0 }, { 22, 3 } })); // a one-line, f small natural
    EXPECT_EQ(GetElementByte(bar->Elements[1], 6), BassClef);

    // Sounding a bass clarinet in B flat: its written c sharp turns into a b
    // in either clef.
    bar->Elements.Clear();
    bar->Header.Key = 8;
    // Sounds the bar written for an instrument with transposition key -2 and flags 8: C major
    // becomes key byte 6, two flats, and each c sharp a b natural, in the treble and in the bass
    // clef alike.
    bar->Header.TranspositionKey = -2;
    bar->Header.TranspositionFlags = 8;
    SetAccidental(AddElement(bar, C + 7 + 5, 1), Sharp); // c sharp two-line
    change = AddElement(bar, KindClefChange, 33);
    SetElementByte(change, 6, BassClef);
    SetAccidental(AddElement(bar, 26 + 5, 33), Sharp); // c sharp one-line in the bass clef
    TransposeBar(bar, 0, bar->Header.TranspositionFlags, 0, 224);
    EXPECT_EQ(bar->Header.Key, 6); // B flat major
    EXPECT_EQ(Notes(bar), (std::vector<TNote> { { C + 6, 3 }, { 25, 3 } }));
}

// What a bar sounds, read independently of the model's pitch routines: the
// pitch (letter + 7 x octave) and semitone of each note in list order, with
// clef changes and accidentals held for the rest of the bar.
struct TSounding {
    int Pitch;
    int Semitone;
};

// Sign of the key signature on a pitch: sharpRank gives each letter's place in the order F C G D A
// E B, with pitch % 7 of 0 for c; with two sharps f (rank 0) and c (rank 1) rise, and with one
// flat h falls, since 6 - 6 = 0 < 1.
int KeyAlteration(int pitch, int key)
{
    static const int sharpRank[7] = { 1, 3, 5, 0, 2, 4, 6 };
    const int rank = sharpRank[pitch % 7];
    return key > 0 ? (rank < key ? 1 : 0) : (6 - rank < -key ? -1 : 0);
}

std::vector<TSounding> Sounding(const TBar* bar)
{
    static const int letterSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };
    static const int alterations[6] = { 0, 2, 1, 0, -1, -2 };
    int clef = bar->Header.Clef;
    std::map<int, int> held;
    std::vector<TSounding> out;
    for (const auto& e : bar->Elements) {
        if (GetElementKind(e.get()) == KindClefChange)
            clef = GetElementByte(e.get(), 6);
        if (!IsNoteKind(GetElementKind(e.get())))
            continue;
        // Step 14 in the treble clef is pitch 28, that is c (28 % 7 = 0) in octave 4, semitone 48;
        // the bass clef adds 2, so the same pitch needs a step twelve higher.
        const int pitch = GetPitchStep(e.get()) + (clef == BassClef ? 2 : 14);
        const int code = GetAccidental(e.get());
        // Codes outside 1..5 hold nothing, so such a note keeps whatever an earlier note of its
        // pitch holds, or else the key.
        if (code >= 1 && code <= 5)
            held[pitch] = alterations[code];
        const int alteration = held.count(pitch) ? held[pitch] : KeyAlteration(pitch, bar->Header.Key - 8);
        // Semitone = 12 × octave + the letter's semitone + alteration; for example pitch 31, an f,
        // with a sharp gives 48 + 5 + 1 = 54.
        out.push_back({ pitch, 12 * (pitch / 7) + letterSemitones[pitch % 7] + alteration });
    }
    return out;
}

struct TInterval {
    int Size, Quality, Semitones, Fifths;
};

// Every key, interval and place of a clef change, with the key signature
// moved or kept: each note moves by the interval's letters and semitones,
// held accidentals and naturals included, or the job is refused (a key
// beyond seven sharps or flats) and the work stays as it was.
TEST_F(TranspositionTest, EveryNoteMovesByTheIntervalOrTheJobIsRefused)
{
    // Each entry: size, quality, semitones, and how many fifths the key moves, such as +1 for a
    // perfect fifth and -5 for a minor second.
    const TInterval intervals[] = { { 1, 3, 1, 7 }, { 2, 2, 1, -5 }, { 2, 1, 2, 2 }, { 3, 2, 3, -3 },
        { 3, 1, 4, 4 }, { 4, 5, 5, -1 }, { 4, 3, 6, 6 }, { 5, 4, 6, -6 }, { 5, 5, 7, 1 }, { 6, 2, 8, -4 },
        { 6, 1, 9, 3 }, { 7, 2, 10, -2 }, { 7, 1, 11, 5 }, { 8, 5, 12, 0 }, { 9, 2, 13, -5 } };
    // (pitch, deviation from the key) at positions 1, 17, 33 ...: a
    // deviation is written as an accidental; a note without one takes what
    // an earlier note of its pitch holds, else the key.
    const std::pair<int, int> written[]
        = { { 30, 0 }, { 31, 1 }, { 31, 0 }, { 33, -1 }, { 35, 1 }, { 33, 0 }, { 34, -1 }, { 36, 0 } };
    const std::string senseless = "Transposition f\xFChrt zu unsinniger Tonart! Eingaben bitte pr\xFC"
                                  "fen!";
    std::vector<std::string> messages;
    MainWindowHooks().ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    while (voice->Bars.Count() > 1)
        voice->Bars.Delete(voice->Bars.Count() - 1);

    // The bar in the key, in the treble clef up to a change to the bass
    // clef at the position (0: none).
    const auto fill = [&](int key, double clefAt) {
        bar->Elements.Clear();
        bar->Header.Key = static_cast<uint8_t>(key + 8);
        double at = 1;
        for (const auto& [pitch, deviation] : written) {
            // The clef change goes in before the note at its position; clefAt 1 puts the whole bar
            // in the bass clef.
            if (clefAt > 0 && at == clefAt)
                SetElementByte(AddElement(bar, KindClefChange, at), 6, BassClef);
            const bool bass = clefAt > 0 && at >= clefAt;
            TScoreElement* n = AddElement(bar, pitch - (bass ? 2 : 14) + 5, at);
            const int alteration = KeyAlteration(pitch, key) + deviation;
            // Code 3 - alteration gives 2 for a sharp, 3 a natural and 4 a flat; a deviation that
            // would need a double sign is not written, and Sounding then reads that note from held
            // signs or the key, both before and after.
            if (deviation != 0 && std::abs(alteration) <= 1)
                SetAccidental(n, 3 - alteration);
            at += 16;
        }
    };
    int refused = 0;
    const auto check = [&](int key, const TInterval& interval, bool down, double clefAt, bool changeKey) {
        fill(key, clefAt);
        const std::vector<TSounding> before = Sounding(bar);
        TTransformJob job = ByInterval(interval.Size, interval.Quality, down);
        job.TargetVoice = 0;
        job.TargetMode = 1;
        job.ChangeKeySignature = changeKey;
        messages.clear();
        // A prime moves up whatever the direction.
        const int sign = down && interval.Size > 1 ? -1 : 1;
        // With the key kept newKey equals key, so only a moved key can be refused: key 7 up a
        // major second moves 2 fifths to 9.
        const int newKey = changeKey ? key + sign * interval.Fifths : key;
        std::ostringstream label;
        label << "key " << key << ", interval " << interval.Size << "/" << interval.Quality << (sign < 0 ? " down" : " up")
              << ", clef change at " << clefAt << (changeKey ? "" : ", key kept");
        // A refused job must report exactly one message, the senseless-key one, and leave the work
        // unchanged.
        if (std::abs(newKey) > 7) {
            ++refused;
            const uint64_t digest = ComputeWorkDigest(CurrentWork());
            EXPECT_FALSE(TransposeVoiceRange(job)) << label.str();
            EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest) << label.str();
            EXPECT_EQ(messages, std::vector<std::string> { senseless }) << label.str();
            return;
        }
        ASSERT_TRUE(TransposeVoiceRange(job)) << label.str() << ::testing::PrintToString(messages);
        EXPECT_EQ(bar->Header.Key - 8, newKey) << label.str();
        const std::vector<TSounding> after = Sounding(bar);
        ASSERT_EQ(after.size(), before.size()) << label.str();
        for (size_t i = 0; i < before.size(); ++i) {
            // Each note moves by size - 1 letters and the interval's exact semitones, whatever its
            // spelling; a prime moves up even when the job says down.
            EXPECT_EQ(after[i].Pitch - before[i].Pitch, sign * (interval.Size - 1)) << label.str() << ", note " << i;
            EXPECT_EQ(after[i].Semitone - before[i].Semitone, sign * interval.Semitones) << label.str() << ", note " << i;
        }
    };
    // 15 keys × 15 intervals × 2 directions × 3 clef places × 2 key choices makes 2700 checks.
    for (int key = -7; key <= 7; ++key)
        for (const TInterval& interval : intervals)
            for (const bool down : { false, true })
                for (const double clefAt : { 0.0, 1.0, 65.0 })
                    for (const bool changeKey : { true, false })
                        check(key, interval, down, clefAt, changeKey);
    EXPECT_GT(refused, 0);
}

// Sounding a bar for another instrument never lands on a key of eight to
// ten sharps or flats, which no key signature holds: every bar key with
// every instrument key and way sounds each note by the same interval, the
// one between the two instruments, in a key of at most seven signs.
TEST_F(TranspositionTest, SoundingABarKeepsEveryKeyWithinSevenSigns)
{
    // Every letter, with signs against the key on some of them.
    const std::pair<int, int> written[] = { { 28, 0 }, { 29, 1 }, { 30, 0 }, { 31, -1 }, { 32, 0 }, { 33, 0 },
        { 34, 1 }, { 35, 0 } };
    // Counts cases where key + fifths needs more than seven signs and the bar must be respelt,
    // such as key 7, instrument 3, target 0 giving 10, which is 12 away from -2.
    int spelt = 0;
    for (int key = -7; key <= 7; ++key)
        for (int instrument = -7; instrument <= 7; ++instrument)
            for (const int direction : { -1, 0, 8 })
                for (const int target : { 0, -2, 3 }) {
                    bar->Elements.Clear();
                    bar->Header.Clef = 0;
                    bar->Header.Key = static_cast<uint8_t>(key + 8);
                    bar->Header.TranspositionKey = static_cast<int8_t>(instrument);
                    double at = 1;
                    for (const auto& [pitch, deviation] : written) {
                        TScoreElement* n = AddElement(bar, pitch - 14 + 5, at);
                        const int alteration = KeyAlteration(pitch, key) + deviation;
                        if (deviation != 0 && std::abs(alteration) <= 1)
                            SetAccidental(n, 3 - alteration);
                        at += 16;
                    }
                    const std::vector<TSounding> before = Sounding(bar);
                    // The key must move by the instrument's and the target's difference in fifths,
                    // counted modulo 12 so a respelt key still passes.
                    const int fifths = instrument - target;
                    TransposeBar(bar, target, direction, 0, 224);
                    std::ostringstream label;
                    label << "key " << key << ", instrument " << instrument << ", target " << target << ", direction "
                          << direction;
                    const int newKey = bar->Header.Key - 8;
                    EXPECT_LE(std::abs(newKey), 7) << label.str();
                    EXPECT_EQ(((newKey - key - fifths) % 12 + 12) % 12, 0) << label.str() << ", new key " << newKey;
                    spelt += std::abs(key + fifths) > 7;
                    const std::vector<TSounding> after = Sounding(bar);
                    ASSERT_EQ(after.size(), before.size()) << label.str();
                    // The first note's move sets the expected move for all; it must match the
                    // fifths modulo 12 and be at most 8 semitones for direction -1 or 12 for the
                    // others.
                    const int moved = after[0].Semitone - before[0].Semitone;
                    EXPECT_EQ(((moved - 7 * fifths) % 12 + 12) % 12, 0) << label.str() << ", moved " << moved;
                    EXPECT_LE(std::abs(moved), direction < 0 ? 8 : 12) << label.str();
                    for (size_t i = 1; i < before.size(); ++i)
                        EXPECT_EQ(after[i].Semitone - before[i].Semitone, moved) << label.str() << ", note " << i;
                }
    EXPECT_GT(spelt, 0);
}

TEST_F(TranspositionTest, DoubleAccidentalsAskBeforeRespelling)
{
    TScoreElement* n = AddElement(bar, C + 5, 1);
    // c double sharp sounds d; a minor second up is e flat or d sharp, and the accepted job writes
    // d sharp.
    SetAccidental(n, 1); // c double sharp
    std::vector<std::string> messages;
    bool answer = false;
    MainWindowHooks().AskYesNo = [&](const std::string& m) {
        messages.push_back(m);
        return answer;
    };
    MainWindowHooks().ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    // Declining the question refuses the job and shows a second message; the next call answers
    // yes.
    TTransformJob job = ByInterval(2, 2); // a minor second up: h > 0
    EXPECT_FALSE(TransposeVoiceRange(job));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Stimme kann dann nicht transponiert werden!");
    answer = true;
    job = ByInterval(2, 2);
    EXPECT_TRUE(TransposeVoiceRange(job));
    // c double sharp (d) a minor second up sounds e flat / d sharp.
    EXPECT_EQ(Notes(Target()->Bars[0]), (std::vector<TNote> { { C + 1, Sharp } }));
}

// Into the same voice from bar 3, with a new bass clef and D major: the bar before, index 1, gets
// a cue-size clef change and a key change from 8 to 10 with offset 80 after its two notes.
TEST_F(TranspositionTest, CourtesyClefAndKeyGoIntoThePrecedingBar)
{
    Entchen();
    TTransformJob job = ByKey(0, 2);
    IntoSameVoice(job, 1, 3, 4, 3);
    job.Clef = BassClef;
    ASSERT_TRUE(TransposeVoiceRange(job));
    TBar* before = voice->Bars[1];
    ASSERT_EQ(before->Elements.Count(), 4);
    TScoreElement* clef = before->Elements[2];
    TScoreElement* key = before->Elements[3];
    EXPECT_EQ(GetElementKind(clef), KindClefChange);
    EXPECT_EQ(GetElementByte(clef, 6), BassClef);
    EXPECT_TRUE(GetCueSize(clef));
    EXPECT_EQ(GetElementKind(key), KindKeyChange);
    EXPECT_EQ(GetElementByte(key, 6), 8);
    EXPECT_EQ(GetElementByte(key, 7), 10);
    EXPECT_EQ(GetHorizontalOffset(key, 0), 80);
    EXPECT_EQ(voice->Bars[2]->Header.Clef, BassClef);
    // The bass clef writes every pitch twelve steps higher than the treble clef.
    EXPECT_EQ(Notes(voice->Bars[2])[0].Step, C + 5 + 12 + 1);

    // The model is rebuilt, so the fixture's voice pointer is set again; with section flag 1 on
    // bar 3 no courtesy elements go into bar 2, which keeps its two notes.
    ResetModelForTest();
    voice = AddVoice(4);
    Entchen();
    voice->Bars[2]->Header.SectionFlags = 1;
    job = ByKey(0, 2);
    IntoSameVoice(job, 1, 3, 4, 3);
    ASSERT_TRUE(TransposeVoiceRange(job));
    EXPECT_EQ(voice->Bars[1]->Elements.Count(), 2);
}

// Four intervals up and back down in the same voice, with an F sharp and a B flat added, must give
// back every step, accidental and the key 8.
TEST_F(TranspositionTest, UpAndBackDownRestoresPitchesAndSpellings)
{
    Entchen();
    TScoreElement* fis = AddElement(voice->Bars[3], C + 3 + 5, 33);
    SetAccidental(fis, Sharp);
    TScoreElement* bes = AddElement(voice->Bars[3], C + 6 + 5, 65);
    SetAccidental(bes, Flat);
    std::vector<std::vector<TNote>> original;
    for (int i = 0; i < 4; ++i)
        original.push_back(Notes(voice->Bars[i]));
    for (const auto& [size, quality] : std::vector<std::pair<int, int>> { { 3, 1 }, { 4, 5 }, { 6, 2 }, { 2, 2 } }) {
        TTransformJob job = ByInterval(size, quality);
        job.TargetVoice = 0;
        job.TargetMode = 1;
        ASSERT_TRUE(TransposeVoiceRange(job));
        job = ByInterval(size, quality, true);
        job.TargetVoice = 0;
        job.TargetMode = 1;
        ASSERT_TRUE(TransposeVoiceRange(job));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Notes(voice->Bars[i]), original[i]) << size << "/" << quality << " bar " << i;
        EXPECT_EQ(voice->Bars[0]->Header.Key, 8);
    }
}

// Range mode 2 for bar 3 alone writes a new voice that keeps bar numbers: bars 1 and 2 are empty
// and bar 3 holds the A's moved to H; the start callback runs once and the new voice's index goes
// into job.TargetVoice.
TEST_F(TranspositionTest, NewVoiceKeepsTheSourceBarNumbers)
{
    Entchen();
    TTransformJob job = ByInterval(2, 1);
    job.RangeMode = 2;
    job.FirstBar = 3;
    job.LastBar = 3;
    int starts = 0;
    ASSERT_TRUE(TransposeVoiceRange(job, [&](TTransformJob&) { ++starts; }));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(job.TargetVoice, 1);
    ASSERT_EQ(Target()->Bars.Count(), 3);
    EXPECT_EQ(Notes(Target()->Bars[2]), (std::vector<TNote>(4, { C + 6, 0 })));
    EXPECT_TRUE(Notes(Target()->Bars[0]).empty());
}

// Written D major for an instrument with transposition key -2 sounds a major second lower: the key
// becomes C major, the transposition key is cleared, and each note moves down one step.
TEST_F(TranspositionTest, ClarinetInBFlatSoundsConcertPitch)
{
    // Written D major for a clarinet in B flat, a second above what sounds.
    bar->Header.Key = 10;
    bar->Header.TranspositionKey = -2;
    bar->Header.TranspositionFlags = 8;
    AddElement(bar, C + 1 + 5, 1);
    AddElement(bar, C + 3 + 5, 33);
    TransposeBar(bar, 0, bar->Header.TranspositionFlags, 0, 224);
    EXPECT_EQ(bar->Header.Key, 8);
    EXPECT_EQ(bar->Header.TranspositionKey, 0);
    EXPECT_EQ(Notes(bar), (std::vector<TNote> { { C, 0 }, { C + 2, 0 } }));
}

} // namespace
} // namespace mvd
