// Real-time recording: tempo from the count-in, the rhythm patterns, the
// values a beat writes, whole takes played on a manual clock into a voice
// (compared with the same notes entered from the keys, and taken back by
// undo), the metronome's clicks, and notes injected from another thread
// while the recognition steps run.
#include "../../model/tests/ModelTestSupport.h"
#include "BufferList.h"
#include "ChangeSymbol.h"
#include "DefaultParameterSet.h"
#include "DialogCommandEdits.h"
#include "InputCommands.h"
#include "PitchArithmetic.h"
#include "RealtimeRecording.h"
#include "RecordCodecs.h"
#include "Selection.h"
#include "SingleNotes.h"
#include "SymbolEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <semaphore>
#include <thread>

namespace mvd::test {
namespace {

    struct TPlayed {
        int Key;
        int Onset;
        int Length;
        int Velocity = 80;
    };

    // Plays notes on a manual clock, one millisecond at a time, running
    // each recognition step the timer hands over before the next
    // millisecond, as the main window does.
    class MidiRealtimeRecording : public ModelTest {
    protected:
        void SetUp() override
        {
            ModelTest::SetUp();
            InstallMidiHooks();
            Rec.SetClock(&Clock, true);
            Rec.HandStep = [this] { ++Handed; };
            Rec.ShowStatus = [this](int panel, const std::string& text) { Panels[size_t(panel)] = text; };
        }

        void Start(int tempo, bool detect, bool metronome = false)
        {
            Rec.Settings.Tempo = tempo;
            Rec.Settings.DetectTempo = detect;
            Rec.Settings.Metronome = metronome;
            Rec.StartMidiRecording(true);
            ASSERT_TRUE(Rec.StartMidiTimer());
        }

        // Runs the clock to end (ms since the start), playing the notes.
        void Play(const std::vector<TPlayed>& notes, int end)
        {
            std::vector<std::array<int, 4>> events; // time, order, key, velocity (0: off)
            for (const TPlayed& n : notes) {
                events.push_back({ n.Onset, 1, n.Key, n.Velocity });
                events.push_back({ n.Onset + n.Length, 0, n.Key, 0 });
            }
            std::sort(events.begin(), events.end());
            size_t next = 0;
            for (; Clock.Now <= end; Clock.Advance(1)) {
                while (next < events.size() && events[next][0] <= Clock.Now) {
                    const auto& e = events[next++];
                    Rec.RecordInput(e[3] ? 0x90 : 0x80, uint8_t(e[2]), uint8_t(e[3]));
                }
                Rec.TimerProcedure();
                while (Handed > 0) {
                    --Handed;
                    Rec.RecognizeBeat();
                }
            }
        }

        // A count-in at 120 a minute: beat 1 starts at 2000 ms.
        static std::vector<TPlayed> CountIn()
        {
            return { { 60, 0, 100 }, { 60, 500, 100 }, { 60, 1000, 100 }, { 60, 1500, 100 } };
        }

        // Rests and notes of a bar: position, kind (5 rest, else the staff
        // step), value, dots, tuplet number, accidental, layer.
        static std::vector<std::string> Content(TBar* bar)
        {
            std::vector<std::string> out;
            for (const TElementPtr& element : bar->Elements) {
                TScoreElement* e = element.get();
                if (!IsRestOrNoteKind(GetElementKind(e)))
                    continue;
                char text[96];
                std::snprintf(text, sizeof text, "%.2f %s v%d d%d t%d a%d l%d", GetElementPosition(e),
                    GetElementKind(e) == KindRest ? "rest" : std::to_string(GetPitchStep(e)).c_str(), GetNoteValue(e),
                    GetDots(e), GetTupletNumber(e), GetAccidental(e), GetElementLayer(e));
                out.push_back(text);
            }
            return out;
        }

        TManualMidiClock Clock;
        TRealtimeRecording Rec;
        int Handed = 0;
        std::array<std::string, 4> Panels;
    };

    TEST_F(MidiRealtimeRecording, TempoComesFromTheLatestFourNotesWithASpread)
    {
        struct TCase {
            std::vector<int> Onsets;
            bool Known;
            int Tempo;
            int BeatOne;
        };
        const std::vector<TCase> cases = {
            { { 0, 500, 1000, 1500 }, true, 120, 2000 },
            // A chord as count-in divides by nothing; the next note decides.
            { { 0, 0, 0, 0 }, false, 60, 0 },
            { { 0, 0, 0, 0, 1800 }, true, 100, 2400 },
            // Limited to 10..250 a minute.
            { { 0, 100, 200, 300 }, true, 250, 540 },
            { { 0, 9000, 18000, 27000 }, true, 10, 33000 },
        };
        for (const TCase& c : cases) {
            Clock.Now = 0;
            Start(60, true);
            for (int onset : c.Onsets) {
                Clock.Now = onset;
                Rec.RecordInput(0x90, 60, 80);
                Rec.RecordInput(0x80, 60, 0);
            }
            EXPECT_EQ(Rec.TempoKnown(), c.Known) << c.Onsets.size();
            EXPECT_EQ(Rec.Tempo(), c.Tempo) << c.Onsets.size();
            if (c.Known) {
                EXPECT_EQ(Rec.Beat(1).Start, c.BeatOne);
                EXPECT_EQ(Rec.ExpectedNextBeat(), c.BeatOne + 60000 / c.Tempo);
            }
            Rec.StopMidiTimer();
        }
    }

    TEST_F(MidiRealtimeRecording, EachPatternIsRecognisedFromItsOwnTiming)
    {
        // Beat from 1000 to 1500 ms; notes as the table times them.
        const auto& table = RhythmPatterns();
        for (int p = 1; p <= 7; ++p) {
            const TRhythmPattern& pattern = table[size_t(p - 1)];
            std::vector<TRecordedNote> notes;
            for (int j = 0; j < pattern.Notes; ++j) {
                TRecordedNote n;
                n.Onset = 1000 + pattern.Onsets[size_t(j)] / 2;
                n.Length = pattern.Lengths[size_t(j)] / 2;
                notes.push_back(n);
            }
            EXPECT_EQ(ChooseRhythmPattern(notes, 1000, 1500, 500, 10, 0), p) << pattern.Name;
        }
        // A half note needs two beats' room in the bar.
        std::vector<TRecordedNote> half(1);
        half[0].Onset = 1000;
        half[0].Length = 1000;
        EXPECT_EQ(ChooseRhythmPattern(half, 1000, 1500, 500, 10, 0), HalfPattern);
        EXPECT_NE(ChooseRhythmPattern(half, 1000, 1500, 500, 10, 3), HalfPattern);
        // A lone short note far into a long beat fits nothing.
        std::vector<TRecordedNote> stray(1);
        stray[0].Onset = 1300;
        stray[0].Length = 100;
        EXPECT_EQ(ChooseRhythmPattern(stray, 0, 2000, 2000, 10, 0), 0);
    }

    TEST_F(MidiRealtimeRecording, BeatsWriteValuesThatFillTheirQuarter)
    {
        struct TCase {
            int Pattern;
            int Place;
            std::vector<std::array<double, 4>> Values; // position, value, dots, key (-1 rest)
        };
        const std::vector<TCase> cases = {
            { 0, 2, { { 65, 4, 0, -1 } } },
            { 1, 0, { { 1, 4, 0, 60 } } },
            { 2, 1, { { 33, 5, 0, 60 }, { 49, 5, 0, 62 } } },
            // The eighth rest before the eighth, and no rest after it.
            { 3, 0, { { 1, 5, 0, -1 }, { 17, 5, 0, 60 } } },
            { 4, 0, { { 1, 5, 1, 60 }, { 25, 6, 0, 62 } } },
            { 6, 3, { { 97, 6, 0, 60 }, { 105, 6, 0, 62 }, { 113, 6, 0, 64 }, { 121, 6, 0, -1 } } },
            { 8, 0, { { 1, 3, 0, 60 } } },
        };
        for (const TCase& c : cases) {
            const auto values = BeatValues(c.Pattern, c.Place, { 60, 62, 64, 65 });
            ASSERT_EQ(values.size(), c.Values.size()) << c.Pattern;
            for (size_t i = 0; i < values.size(); ++i) {
                EXPECT_DOUBLE_EQ(values[i].Position, c.Values[i][0]) << c.Pattern << " " << i;
                EXPECT_EQ(values[i].Value, int(c.Values[i][1])) << c.Pattern << " " << i;
                EXPECT_EQ(values[i].Dots, int(c.Values[i][2])) << c.Pattern << " " << i;
                EXPECT_EQ(values[i].Key, int(c.Values[i][3])) << c.Pattern << " " << i;
            }
        }
        // Triplets: three eighths in the time of two, a third of a beat apart.
        const auto triplet = BeatValues(TripletPattern, 1, { 60, 62, 64 });
        ASSERT_EQ(triplet.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(triplet[i].Position, 33 + 32.0 * double(i) / 3, 1e-9);
            EXPECT_EQ(triplet[i].Value, 5);
            EXPECT_EQ(triplet[i].TupletNumber, 3);
            EXPECT_EQ(triplet[i].TupletBase, 2);
        }
    }

    TEST_F(MidiRealtimeRecording, ATakeIsWrittenBeatByBeatIntoTheVoice)
    {
        TVoice* voice = AddVoice(1);
        voice->Bars[0]->Header.Key = 8;
        Cursor.Stiak = 0;
        Cursor.Taak = 0;
        Start(60, true);
        // Beat 1 from 2000: a quarter; beat 2: two eighths with an F sharp;
        // beat 3: nothing; beat 4: eighth rest, eighth; beat 5: a quarter;
        // beat 6: a triplet, the last beat, written on Stop.
        std::vector<TPlayed> take = CountIn();
        take.insert(take.end(),
            { { 60, 2000, 480 }, { 62, 2500, 240 }, { 66, 2750, 240 }, { 67, 3750, 240 }, { 72, 4000, 480 },
              { 60, 4500, 160 }, { 62, 4667, 160 }, { 64, 4833, 160 } });
        Play(take, 4990);
        Rec.StopMidiTimer();
        Rec.FinishPendingBeat();
        // The voice's empty bar takes the first four beats.
        ASSERT_EQ(voice->Bars.Count(), 2);
        EXPECT_EQ(Content(voice->Bars[0]),
            (std::vector<std::string> { "1.00 14 v4 d0 t1 a0 l0", "33.00 15 v5 d0 t1 a0 l0", "49.00 17 v5 d0 t1 a2 l0",
                "65.00 rest v4 d0 t1 a0 l0", "97.00 rest v5 d0 t1 a0 l0", "113.00 18 v5 d0 t1 a0 l0" }));
        EXPECT_EQ(Content(voice->Bars[1]),
            (std::vector<std::string> { "1.00 21 v4 d0 t1 a0 l0", "33.00 14 v5 d0 t3 a0 l0", "43.67 15 v5 d0 t3 a0 l0",
                "54.33 16 v5 d0 t3 a0 l0" }));
        // Written as the rule has it: no accidental offset, rests without
        // a stem.
        for (int b = 0; b < 2; ++b)
            for (const TElementPtr& element : voice->Bars[b]->Elements) {
                TScoreElement* e = element.get();
                if (!IsRestOrNoteKind(GetElementKind(e)))
                    continue;
                EXPECT_EQ(GetAccidentalOffset(e), 0) << b << " " << GetElementPosition(e);
                if (GetElementKind(e) == KindRest) {
                    EXPECT_EQ(GetStemLength(e), 0) << b << " " << GetElementPosition(e);
                }
            }
        EXPECT_EQ(voice->Bars[1]->Header.Numerator, 4);
        EXPECT_EQ(voice->Bars[1]->Header.NominalLength, 129);
        EXPECT_EQ(voice->Bars[1]->Header.BarNumber, 2);
        EXPECT_EQ(Cursor.Taak, 1);
        EXPECT_EQ(Panels[0], "N6");
    }

    // A voice as long as a work file stores takes no further bar: the take
    // writes nothing, not even into the bar before, and the status line
    // says why.
    TEST_F(MidiRealtimeRecording, AVoiceAtTheStoredBarCountTakesNoFurtherBeat)
    {
        TVoice* voice = AddVoice(MaxStoredBars);
        TBar* last = voice->Bars[MaxStoredBars - 1];
        AddElement(last, KindFirstNote + 10, 1, 4);
        const std::vector<std::string> before = Content(last);
        std::vector<std::string> status;
        MainWindowHooks().warnung = [&status](const std::string& text) {
            if (!text.empty())
                status.push_back(text);
        };
        Cursor.Stiak = 0;
        Cursor.Taak = MaxStoredBars - 1;
        Start(60, true);
        std::vector<TPlayed> take = CountIn();
        take.insert(take.end(), { { 60, 2000, 480 }, { 62, 2500, 480 }, { 64, 3000, 480 }, { 65, 3500, 480 }, { 67, 4000, 480 } });
        Play(take, 4990);
        Rec.StopMidiTimer();
        Rec.FinishPendingBeat();
        EXPECT_EQ(voice->Bars.Count(), MaxStoredBars);
        EXPECT_EQ(Content(last), before);
        EXPECT_EQ(status, std::vector<std::string> { "Aufnahme schreibt keine weiteren Takte! Die Stimme h\xE4tte danach "
                                                     "32768 Takte; eine Werkdatei h\xE4lt h\xF6" "chstens 32767 Takte je "
                                                     "Stimme." });
    }

    // The elements of a bar of the kinds, in list order.
    std::vector<TScoreElement*> ElementsOfKind(TBar* bar, bool (*is)(int kind))
    {
        std::vector<TScoreElement*> out;
        for (const TElementPtr& e : bar->Elements)
            if (is(GetElementKind(e.get())))
                out.push_back(e.get());
        return out;
    }
    bool IsNoteOfBar(int kind) { return IsRestOrNoteKind(kind) && kind != KindRest; }
    bool IsBracketStart(int kind) { return kind == KindBracketStart; }
    bool IsBracketEnd(int kind) { return kind == KindBracketEnd; }

    // The notes again in another bar as note entry makes them: from the
    // plain quarter its template starts from, with their pitch and rhythm
    // and no accidental.
    std::vector<TScoreElement*> PlainCopies(const std::vector<TScoreElement*>& notes, TBar* into)
    {
        std::vector<TScoreElement*> out;
        for (TScoreElement* n : notes) {
            TElementPtr e = NewElement();
            TScoreElement* c = e.get();
            c->Packed = DefaultNote.Packed;
            SetPitchStep(c, GetPitchStep(n));
            SetElementPosition(c, GetElementPosition(n));
            SetNoteValue(c, GetNoteValue(n));
            SetDots(c, GetDots(n));
            SetTupletNumber(c, GetTupletNumber(n));
            SetTupletBase(c, GetTupletBase(n));
            SetBeamState(c, GetBeamState(n));
            SetStemLength(c, GetStemLength(n));
            SetSpaceBefore(c, 0);
            out.push_back(c);
            into->Elements.Add(std::move(e));
        }
        return out;
    }

    void PutCursorOn(TScoreElement* e)
    {
        TBar* bar = e->Place.Bar;
        Cursor.Stiak = bar->VoiceIndex;
        Cursor.Taak = bar->BarIndex;
        Cursor.Elak = bar->Elements.IndexOf(e);
        FreeListWithItems(&ActiveBuffer());
        AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, 0, Cursor.Elak);
    }

    // A triplet played shows its "3" as the keys make it: a bracket from the
    // first note to the third, started with the bracket key and ended with
    // the key for a bracket over three notes labelled as a triplet.
    TEST_F(MidiRealtimeRecording, ARecordedTripletIsBracketedAndLabelledAsTheKeysDoIt)
    {
        TVoice* voice = AddVoice(1);
        TVoice* typed = AddVoice(1);
        Cursor.Stiak = 0;
        Cursor.Taak = 0;
        Start(60, true);
        // Beat 1: a quarter; beat 2: a triplet; beat 3: a quarter, struck
        // harder than the triplet's last note just before it.
        std::vector<TPlayed> take = CountIn();
        take.insert(take.end(), { { 60, 2000, 480 }, { 62, 2500, 160 }, { 64, 2667, 160 }, { 65, 2833, 160 },
                                    { 67, 3000, 480, 100 } });
        Play(take, 3490);
        Rec.StopMidiTimer();
        Rec.FinishPendingBeat();
        TBar* bar = voice->Bars[0];
        std::vector<TScoreElement*> triplet;
        for (TScoreElement* n : ElementsOfKind(bar, IsNoteOfBar))
            if (GetTupletNumber(n) == 3)
                triplet.push_back(n);
        ASSERT_EQ(triplet.size(), 3u);
        const auto starts = ElementsOfKind(bar, IsBracketStart);
        const auto ends = ElementsOfKind(bar, IsBracketEnd);
        ASSERT_EQ(starts.size(), 1u);
        ASSERT_EQ(ends.size(), 1u);
        TScoreElement* start = starts[0];
        TScoreElement* end = ends[0];
        EXPECT_EQ(start->PartnerId, triplet[0]->Id);
        EXPECT_EQ(end->PartnerId, triplet[2]->Id);
        EXPECT_EQ(GetElementPosition(start), GetElementPosition(triplet[0]));
        EXPECT_EQ(GetElementPosition(end), GetElementPosition(triplet[2]));
        EXPECT_EQ(GetElementByte(end, 11), GetElementByte(start, 11));
        const size_t line = GetElementByte(start, 9);
        ASSERT_LT(line, bar->TextLines.size());
        EXPECT_EQ(bar->TextLines[line], "3");

        // The same three notes with the bracket made from the keys.
        TBar* other = typed->Bars[0];
        const auto copies = PlainCopies(triplet, other);
        int p = other->Elements.IndexOf(copies[0]);
        int q = p;
        ASSERT_TRUE(EnterSymbol(other, 202, p, -1, q));
        PutCursorOn(other->Elements[p]);
        ChangeSymbol(72023);
        const auto typedStarts = ElementsOfKind(other, IsBracketStart);
        const auto typedEnds = ElementsOfKind(other, IsBracketEnd);
        ASSERT_EQ(typedStarts.size(), 1u);
        ASSERT_EQ(typedEnds.size(), 1u);
        EXPECT_EQ(typedEnds[0]->PartnerId, copies[2]->Id);
        for (int n = 6; n <= 14; ++n) {
            EXPECT_EQ(GetElementByte(start, n), GetElementByte(typedStarts[0], n)) << "start byte " << n;
            EXPECT_EQ(GetElementByte(end, n), GetElementByte(typedEnds[0], n)) << "end byte " << n;
        }
        EXPECT_EQ(GetSymbolExtent(start), GetSymbolExtent(typedStarts[0]));
        EXPECT_EQ(other->TextLines, bar->TextLines);
    }

    // Accidentals of the take stand where the accidental keys put them on
    // the same notes: a sharp, a flat and a natural after it.
    TEST_F(MidiRealtimeRecording, RecordedAccidentalsStandWhereTheKeysPutThem)
    {
        TVoice* voice = AddVoice(1);
        TVoice* typed = AddVoice(1);
        // The spacing and format sets of a new work, whose accidentals hold
        // for the rest of the bar.
        CurrentWork().ParameterSet = DefaultParameterSet();
        WorkHeader().AccidentalsRestOfBar = 1;
        Cursor.Stiak = 0;
        Cursor.Taak = 0;
        Start(60, true);
        std::vector<TPlayed> take = CountIn();
        take.insert(take.end(), { { 66, 2000, 480 }, { 70, 2500, 240 }, { 71, 2750, 240 }, { 65, 3000, 480 },
                                    { 61, 3500, 480 } });
        Play(take, 3990);
        Rec.StopMidiTimer();
        Rec.FinishPendingBeat();
        const auto recorded = ElementsOfKind(voice->Bars[0], IsNoteOfBar);
        ASSERT_EQ(recorded.size(), 5u);
        std::vector<int> accidentals;
        for (TScoreElement* n : recorded)
            accidentals.push_back(GetAccidental(n));
        // F sharp, B flat, B natural, F natural, C sharp.
        ASSERT_EQ(accidentals, (std::vector<int> { 2, 4, 3, 3, 2 }));

        const auto copies = PlainCopies(recorded, typed->Bars[0]);
        for (size_t i = 0; i < copies.size(); ++i) {
            PutCursorOn(copies[i]);
            const int code = accidentals[i] == 4 ? 68 : accidentals[i] == 3 ? 69 : 70;
            ApplyInputCommand(code, -1, 0, -1);
        }
        for (size_t i = 0; i < copies.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(GetAccidental(copies[i]), accidentals[i]);
            EXPECT_EQ(GetSpaceBefore(recorded[i]), GetSpaceBefore(copies[i]));
            EXPECT_EQ(GetAccidentalOffset(recorded[i]), GetAccidentalOffset(copies[i]));
            EXPECT_EQ(GetHorizontalOffset(recorded[i], -1), GetHorizontalOffset(copies[i], -1));
        }
    }

    // One undo takes the whole take back; the cursor, which followed the
    // take into bars that are gone now, stands inside the voice again.
    TEST_F(MidiRealtimeRecording, UndoingATakeLeavesTheCursorInsideTheVoice)
    {
        struct TCase {
            const char* Name;
            bool RestBefore; // the voice's bar holds a rest, the cursor on it
        };
        for (const TCase& c : { TCase { "empty voice", false }, TCase { "cursor on a rest", true } }) {
            SCOPED_TRACE(c.Name);
            ResetModelForTest();
            InstallMidiHooks();
            TVoice* voice = AddVoice(1);
            if (c.RestBefore)
                AddElement(voice->Bars[0], KindRest, 1, 1);
            Cursor.Stiak = 0;
            Cursor.Taak = 0;
            Cursor.Elak = c.RestBefore ? 0 : -1;
            RecordVoiceUndo("In Echtzeit einspielen", 0, 0);
            Clock.Now = 0;
            Start(60, true);
            // Nine beats of quarters: the take runs into a further bar.
            std::vector<TPlayed> take = CountIn();
            for (int beat = 0; beat < 9; ++beat)
                take.push_back({ 60 + beat, 2000 + 500 * beat, 480 });
            Play(take, 6490);
            Rec.StopMidiTimer();
            Rec.FinishPendingBeat();
            ASSERT_GE(Cursor.Taak, 1);
            Undo();
            voice = VoiceList()[0];
            ASSERT_EQ(voice->Bars.Count(), 1);
            EXPECT_EQ(Cursor.Stiak, 0);
            EXPECT_EQ(Cursor.Taak, 0);
            EXPECT_EQ(Cursor.Elak, c.RestBefore ? 0 : -1);
        }
    }

    TEST_F(MidiRealtimeRecording, WithoutDetectionTheFirstNoteStartsBeatOneInABassVoice)
    {
        TVoice* voice = AddVoice(1);
        voice->Bars[0]->Header.Clef = 1;
        voice->Bars[0]->Header.Key = 8;
        AddElement(voice->Bars[0], KindRest, 1, 1);
        Cursor.Stiak = 0;
        Cursor.Taak = 0;
        Start(120, false);
        // C3 and G3 as two quarters from 300 ms, then E3 held for a half
        // note still sounding when its beat is written; Stop in beat 4.
        Play({ { 48, 300, 450 }, { 55, 800, 450 }, { 52, 1300, 950 } }, 2400);
        EXPECT_EQ(Rec.Beat(1).Start, 300);
        Rec.StopMidiTimer();
        Rec.FinishPendingBeat();
        ASSERT_EQ(voice->Bars.Count(), 2);
        EXPECT_EQ(voice->Bars[1]->Header.Clef, 1);
        EXPECT_EQ(Content(voice->Bars[1]),
            (std::vector<std::string> { "1.00 19 v4 d0 t1 a0 l0", "33.00 23 v4 d0 t1 a0 l0", "65.00 21 v3 d0 t1 a0 l0" }));
    }

    TEST_F(MidiRealtimeRecording, TheMetronomeClicksEveryBeatWithTheBarsSoundFirst)
    {
        std::vector<std::pair<int64_t, int>> clicks;
        Rec.FirstClickSound = 3;
        Rec.ClickSound = 7;
        Rec.Click = [&](int sound, int) { clicks.emplace_back(Clock.Now.load(), sound); };
        Start(120, true, true);
        // A late tick still clicks the beat it passed, once.
        Play({}, 1400);
        Clock.Advance(250);
        Rec.TimerProcedure();
        Play({}, 2100);
        const std::vector<std::pair<int64_t, int>> expected
            = { { 0, 3 }, { 500, 7 }, { 1000, 7 }, { 1651, 7 }, { 2000, 3 } };
        EXPECT_EQ(clicks, expected);
        // Nothing is recognised with the metronome on.
        Play({ { 60, 2200, 100 } }, 4000);
        EXPECT_EQ(Rec.BeatNumber(), 1);
        EXPECT_EQ(Rec.Notes().size(), 1u);
    }

    // The player's thread records four notes in every millisecond while the
    // main thread runs that millisecond's timer tick and recognition step, so
    // the two meet under the lock on every tick; the clock moves only
    // between ticks, so where the notes fall in time does not depend on the
    // scheduler.
    TEST_F(MidiRealtimeRecording, InputFromAnotherThreadWhileStepsRun)
    {
        constexpr int notesPerTick = 4;
        constexpr int notes = 4000;
        int written = 0;
        Rec.WriteBeat = [&](const TBeatTake& beat) { written += beat.Number > 0; };
        Start(250, false);
        std::binary_semaphore tick { 0 };
        std::binary_semaphore played { 0 };
        std::thread player([&] {
            for (int i = 0; i < notes;) {
                tick.acquire();
                for (int k = 0; k < notesPerTick; ++k, ++i) {
                    Rec.RecordInput(0x90, uint8_t(40 + i % 40), uint8_t(1 + i % 127));
                    Rec.RecordInput(0x80, uint8_t(40 + i % 40), 0);
                }
                played.release();
            }
        });
        for (int ms = 1; ms <= 2000; ++ms) {
            Clock.Advance(1);
            const bool playing = ms <= notes / notesPerTick;
            if (playing)
                tick.release();
            Rec.TimerProcedure();
            while (Handed > 0) {
                --Handed;
                Rec.RecognizeBeat();
            }
            if (playing)
                played.acquire();
        }
        player.join();
        Rec.StopMidiTimer();
        EXPECT_EQ(Rec.Notes().size(), size_t(notes));
        // Beat 1 starts with the first note at 250 a minute: about six beats
        // end within the two seconds.
        EXPECT_GE(written, 3);
    }

} // namespace
} // namespace mvd::test
