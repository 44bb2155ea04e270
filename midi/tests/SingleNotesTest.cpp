// Single notes through the main MIDI data: channels and programs in track
// 0, strokes of the same key, percussion, the idle tempo, notes of the
// score, MIDI keys as staff steps, and single notes from a second thread
// while the player plays.
#include "PlaybackTestSupport.h"

#include "Delphi.h"
#include "PitchArithmetic.h"
#include "PlaybackKeys.h"
#include "SingleNotes.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace mvd::test {
namespace {

    using TEvent = std::array<int, 4>;

    // Fixture whose tests read the channel events that single notes leave in track 0 of
    // System.MidiData2, with the player's time moved only by hand.
    class SingleNotesTest : public PlaybackTest {
    protected:
        void SetUp() override
        {
            PlaybackTest::SetUp();
            // On the manual Clock no time passes between calls unless Advance moves it, so the
            // expected ticks are exact.
            System.MidiPlayer1.SetClock(&Clock, true);
        }

        // Keeps only channel messages, status 0x80 to 0xEF, as tick, status and two data bytes;
        // meta and system events are skipped, and a missing track gives an empty list.
        std::vector<TEvent> TrackZero() const
        {
            std::vector<TEvent> events;
            const TMidiTrackStream* track = System.MidiData2.GetTrack(0);
            for (int i = 0; track && i < track->Count(); ++i) {
                const TMidiEventRecord* r = track->GetEvent(i);
                if (r->Status >= 0x80 && r->Status < 0xF0)
                    events.push_back({ r->Tick, r->Status, r->Data1, r->Data2 });
            }
            return events;
        }

        void Advance(int ms)
        {
            Clock.Advance(ms);
            // Moving the clock alone does nothing; one TimerProcedure call lets the player act on
            // the elapsed time, which is why the stroke after Advance(300) lands at tick 301.
            System.MidiPlayer1.TimerProcedure();
        }

        TRecordingDevices Devices;
        TManualMidiClock Clock;
    };

    TEST_F(SingleNotesTest, AnIdleNoteTakesTheFirstChannelAndMilliseconds)
    {
        // Tempo events left by a build at 120 a minute go: a tick is a
        // millisecond while nothing else plays.
        TVoice* v = PlayedVoice("Stimme", 1);
        v->Bars[0]->Header.SectionFlags = 1;
        v->Bars[0]->Header.Tempo = 120;
        Note(v->Bars[0], 14, 1);
        ASSERT_TRUE(BuildPlaybackMidiData(System, MidiExportRequest()));

        // Velocity 101 is written as 100, and the note-off is a note-on with velocity 0 at tick 1
        // + 600.
        PlayMidiNote(System, 0, 60, 101, 600, false);
        EXPECT_EQ(TrackZero(), (std::vector<TEvent> { { 1, 0xC0, 0, 0 }, { 1, 0x90, 60, 100 }, { 601, 0x90, 60, 0 } }));
        EXPECT_TRUE(System.MidiPlayer1.Play());
        // FF 51 03 is the standard MIDI set-tempo meta event: one holding 0x07A120 (500 000 µs a
        // quarter) must be gone, and one holding 0x0F4240 (1 000 000 µs) must sit at delta 0.
        EXPECT_EQ(Hex(System.MidiData2.SaveToBytes()).find("FF 51 03 07 A1 20"), std::string::npos);
        EXPECT_NE(Hex(System.MidiData2.SaveToBytes()).find("00 FF 51 03 0F 42 40"), std::string::npos);
        EXPECT_TRUE(System.MidiData2.GetTrack(1)->Count() > 0);
        for (int i = 0; i < System.MidiData2.GetTrack(1)->Count(); ++i)
            EXPECT_EQ(System.MidiData2.GetTrack(1)->GetEvent(i)->Status, 0xFF);
    }

    TEST_F(SingleNotesTest, PlayingNotesShareChannelsAndASecondStrokeIsNotCutShort)
    {
        PlayMidiNote(System, 5, 60, 101, 600, false);
        // The program already has its channel: no further program change.
        PlayMidiNote(System, 5, 64, 101, 600, false);
        Advance(300);
        // The same key struck again gets its note-off at 301 + 600 = 901; the first stroke's
        // note-off, due at 601, is absent, so it cannot silence the second stroke.
        PlayMidiNote(System, 5, 60, 81, 600, false);
        // Channel 0 holds program 5, so program 7 gets channel 1 (0xC1, 0x91), and its 100 ms note
        // ends at 401.
        PlayMidiNote(System, 7, 67, 81, 100, false);
        const std::vector<TEvent> expected = {
            { 1, 0xC0, 5, 0 },
            { 1, 0x90, 60, 100 },
            { 1, 0x90, 64, 100 },
            { 301, 0x90, 60, 80 },
            { 301, 0xC1, 7, 0 },
            { 301, 0x91, 67, 80 },
            { 401, 0x91, 67, 0 },
            { 601, 0x90, 64, 0 },
            { 901, 0x90, 60, 0 },
        };
        EXPECT_EQ(TrackZero(), expected);
    }

    TEST_F(SingleNotesTest, PercussionAndVelocityLimits)
    {
        PlayMidiNote(System, 1, -1, 0, 400, false);
        const std::vector<TEvent> events = TrackZero();
        ASSERT_EQ(events.size(), 3u);
        // Sound -1 maps to key 35 on channel 10 (status 0x99), and velocity 0 is raised to 1.
        EXPECT_EQ(events[1], (TEvent { 1, 0x99, 35, 1 }));
        EXPECT_EQ(events[2], (TEvent { 401, 0x99, 35, 0 }));

        // A sound beyond the percussion keys and a note while MIDI is off
        // add nothing.
        PlayMidiNote(System, 1, -200, 100, 400, true);
        // After this call track 0 holds no channel events at all: the three from the call above
        // are gone as well.
        EXPECT_TRUE(TrackZero().empty());
        System.MidiDisabled = true;
        PlayMidiNote(System, 0, 60, 100, 400, true);
        EXPECT_TRUE(TrackZero().empty());
    }

    TEST_F(SingleNotesTest, AVoiceNoteSoundsAtItsSoundingPitchWithTheStepEntrySettings)
    {
        TVoice* v = PlayedVoice("Klarinette", 1, 71);
        v->Bars[0]->Header.TranspositionKey = -2;
        v->Bars[0]->Header.TranspositionFlags = 8;
        WorkHeader().AccidentalsRestOfBar = 1;
        TScoreElement* sharp = Note(v->Bars[0], 15, 1);
        SetAccidental(sharp, 2);
        Note(v->Bars[0], 15, 33);
        AddElement(v->Bars[0], KindRest, 65);
        System.Settings.UseVoiceSound = true;
        System.Settings.StepVolume = 90;
        // Index 2 is the rest at 65, and sounding it writes nothing.
        PlayVoiceNote(System, 0, 0, 2);
        EXPECT_TRUE(TrackZero().empty());
        // The second D keeps the first one's sharp: it sounds C sharp.
        PlayVoiceNote(System, 0, 0, 1);
        // A D sharp is key 63, lowered to 61 by transposition key -2; StepVolume 90 is written as
        // velocity 89, and the program change carries the voice's 71.
        EXPECT_EQ(TrackZero(), (std::vector<TEvent> { { 1, 0xC0, 71, 0 }, { 1, 0x90, 61, 89 }, { 601, 0x90, 61, 0 } }));
    }

    TEST_F(SingleNotesTest, APlayedBuildStartsThePlayerAndReportsTheElementsItPasses)
    {
        TVoice* v = PlayedVoice("Stimme", 2);
        const int32_t first = Note(v->Bars[0], 14, 1)->Id;
        const int32_t second = Note(v->Bars[0], 16, 33)->Id;
        Note(v->Bars[1], 14, 1);
        std::vector<uint32_t> reported;
        System.MidiData2.SetNotification([&](uint32_t id) { reported.push_back(id); });
        TPlaybackRequest request;
        request.Play = true;
        ASSERT_TRUE(BuildPlaybackMidiData(System, request));
        EXPECT_TRUE(System.MidiPlayer1.Play());
        // 60 a minute: a quarter is a second.
        Advance(1500);
        // Positions count 128 to a whole note, starting from 1, so 1 plays at 0 s and 33 at 1 s;
        // both come before 1500 ms, and the note in bar 1 does not.
        EXPECT_EQ(reported, (std::vector<uint32_t> { uint32_t(first), uint32_t(second) }));
        Advance(10000);
        EXPECT_FALSE(System.MidiPlayer1.Play());
    }

    TEST(MidiKeyToStaffStep, SpellsEveryPitchClassInEveryKey)
    {
        constexpr int Scale[7] = { 0, 2, 4, 5, 7, 9, 11 };
        // keyCode - 8 gives KeyAccidentalForStep a key from -7 to 7, and all twelve keys from 60
        // to 71 are spelled in each.
        for (int keyCode = 1; keyCode <= 15; ++keyCode)
            for (int key = 60; key < 72; ++key) {
                int step = 0, accidental = 0;
                MidiKeyToStaffStep(key, keyCode, step, accidental);
                const int position = step + 28;
                // Accidental -2 means the step takes the key's own accidental; any other value is
                // the alteration in semitones.
                const int alteration = accidental == -2 ? KeyAccidentalForStep(position, keyCode - 8) : accidental;
                // Any negative step counts as octave -1, which covers step -1: key 60 spelled
                // there with a raise of 1 gives 11 - 12 + 1 = 0.
                const int octave = step >= 0 ? step / 7 : -1;
                EXPECT_EQ(Scale[((step % 7) + 7) % 7] + 12 * octave + alteration, key - 60)
                    << "key " << key << ", key code " << keyCode;
                // Accidentals are written only where the key gives another.
                if (accidental != -2) {
                    EXPECT_NE(KeyAccidentalForStep(position, keyCode - 8), accidental) << key << " " << keyCode;
                }
            }
        struct TCase {
            int KeyCode, Step, Accidental;
        };
        // Key 61: codes 8 and 7 give step 0 raised, codes 6 and 5 give step 1 lowered, and code 4
        // leaves the lowering of step 1 to the key.
        for (const TCase& c : { TCase { 8, 0, 1 }, TCase { 7, 0, 1 }, TCase { 6, 1, -1 }, TCase { 5, 1, -1 }, TCase { 4, 1, -2 } }) {
            int step = 0, accidental = 0;
            MidiKeyToStaffStep(61, c.KeyCode, step, accidental);
            EXPECT_EQ(step, c.Step) << c.KeyCode;
            EXPECT_EQ(accidental, c.Accidental) << c.KeyCode;
        }
        int step = 0, accidental = 0;
        MidiKeyToStaffStep(72, 8, step, accidental);
        EXPECT_EQ(step, 7);
    }

    // Playback runs on the player's own thread while another thread sounds
    // notes into the same data, as the metronome does.
    TEST(SingleNotesThreads, NotesFromAnotherThreadWhilePlaying)
    {
        ResetModelForTest();
        TRecordingDevices devices;
        TMidiSystem system;
        for (int v = 0; v < 2; ++v) {
            TVoice* voice = AddVoice(20);
            voice->Header.PlaybackState = 1;
            voice->Header.Volume = 90;
            voice->Bars[0]->Header.SectionFlags = 1;
            // The test relies on this data still playing after the two-second loop below.
            voice->Bars[0]->Header.Tempo = 240;
            for (int b = 0; b < 20; ++b)
                for (int q = 0; q < 4; ++q)
                    AddElement(voice->Bars[b], 19 + v * 2 + q, 1 + 32 * q);
        }
        TPlaybackRequest request;
        request.Play = true;
        ASSERT_TRUE(BuildPlaybackMidiData(system, request));
        ASSERT_TRUE(system.MidiPlayer1.Play());
        std::atomic<int> notes { 0 };
        std::thread metronome([&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < end) {
                // Cycles through percussion sounds -1, -2 and -3 as 50 ms notes every 5 ms; about
                // 400 calls at most fit in 2 s, and more than 100 are required.
                PlayMidiNote(system, 0, -(notes % 3 + 1), 100, 50, false);
                ++notes;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        metronome.join();
        EXPECT_TRUE(system.MidiPlayer1.Play());
        system.MidiPlayer1.Stop();
        EXPECT_GT(notes.load(), 100);
        int percussion = 0;
        // Status 0x99 is a note-on on channel 10: at least one percussion note must have reached
        // Out0 while the player ran.
        for (const auto& m : devices.Out0->Messages())
            percussion += m.Status == 0x99;
        EXPECT_GT(percussion, 0);
        ResetModelForTest();
    }

} // namespace
} // namespace mvd::test
