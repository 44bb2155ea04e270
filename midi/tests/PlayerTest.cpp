/*
 * Checks the tick, millisecond and bar/beat map that TMidiPosition reads from track 0's tempo and
 * metre meta events, and the TMidiPlayer driven tick by tick from a manual clock. TPlayerRig joins
 * data, track outputs, player and recording devices: tests insert events, call Activate, start the
 * player, then Run advances the clock and calls TimerProcedure once per step. Sent turns what
 * reached the recording device into hex lines, and Events records the callbacks in the order they
 * fired. The cases cover tempo percentage, due times, state changes, seeking, holding at the end,
 * and send times compared with mido's reading of the same files.
 */
#include "MidiPlayer.h"

#include "MidiTestSupport.h"
#include "TestData.h"
#include "TrackOutputs.h"

#include <cmath>
#include <sstream>

namespace mvd::test {
namespace {

    // Builds a three-byte channel message with a null extra-data pointer, the form InsertEvent
    // takes here.
    TEventData Msg(uint8_t status, uint8_t d1, uint8_t d2) { return TEventData { status, d1, d2, nullptr }; }

    // Writes a Set Tempo meta event (type 0x51) with microseconds per quarter as three big-endian
    // bytes, so 500000 becomes 07 A1 20; bits above the low 24 are dropped.
    void InsertTempo(TMidiTrackStream& t, int32_t tick, uint32_t micros)
    {
        const uint8_t bytes[] = { uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros) };
        t.InsertMetaEvent(tick, 0x51, 3, bytes);
    }

    // Writes a Time Signature meta event (type 0x58): the denominator is a power of two (2 is a
    // quarter, 3 an eighth), followed by the standard 24 MIDI clocks per click and 8
    // thirty-seconds per quarter.
    void InsertMetre(TMidiTrackStream& t, int32_t tick, uint8_t numerator, uint8_t power)
    {
        const uint8_t bytes[] = { numerator, power, 24, 8 };
        t.InsertMetaEvent(tick, 0x58, 4, bytes);
    }

    // Player, outputs and data on the recording devices, driven by hand.
    struct TPlayerRig {
        // The clock outlives the devices that read it.
        TManualMidiClock Clock;
        TRecordingDevices Devices;
        TMidiData Data;
        TTrackOutputs Outputs;
        TMidiPlayer Player;
        std::vector<std::string> Events;

        // With 1000 ticks a quarter, one tick lasts 0.5 ms at 500000 µs a quarter, so the tick and
        // millisecond numbers in the tests stay small and whole.
        TPlayerRig()
        {
            Data.SetPPQN(1000);
            Data.AddTrack(1);
            // The recording device stamps each message with the manual clock's time, so the times
            // in Sent are clock milliseconds.
            Devices.Out0->Clock = [this] { return Clock.NowMs(); };
            Player.SetClock(&Clock, true);
            Outputs.OnMetaEvent = [] {};
            // Each callback appends one word, so tests can compare both which notifications fired
            // and their order.
            Player.OnPlay = [this] { Events.push_back("play"); };
            Player.OnStop = [this] { Events.push_back("stop"); };
            Player.OnPause = [this] { Events.push_back("pause"); };
            Player.OnFastForward = [this] { Events.push_back("ff"); };
        }
        TMidiTrackStream& Track(int i) { return *Data.GetTrack(i); }
        // Outputs get the data and are switched on before the player is handed them; a player with
        // no active outputs stops at once, as the idle case below shows.
        void Activate()
        {
            Outputs.SetMidiData(&Data);
            Outputs.SetActive(true);
            Player.SetTrackOutputs(&Outputs);
        }
        // Each step advances the clock first and then makes one timer call, so Run(1000, 4) gives
        // 250 calls and ends with the clock 1000 ms later.
        void Run(int ms, int step = 1)
        {
            for (int t = 0; t < ms; t += step) {
                Clock.Advance(step);
                Player.TimerProcedure();
            }
        }
        // Passing false leaves the times out, for tests that care only about which bytes went out
        // and in what order.
        std::vector<std::string> Sent(bool withTime = true) const
        {
            std::vector<std::string> lines;
            for (const auto& m : Devices.Out0->Messages())
                lines.push_back((withTime ? std::to_string(m.TimeMs) + " " : std::string())
                    + (m.IsReset ? "reset" : Hex({ m.Status, m.Data1, m.Data2 })));
            return lines;
        }
    };

    using Lines = std::vector<std::string>;

    // At 500000 µs a quarter, 1000 ticks last 500 ms; in 3/4 a bar is 3000 ticks, so tick 7500 is
    // bar 2, beat 1, tick 500, counting from zero.
    TEST(MidiPosition, TempoAndMetreMapOfTrackZero)
    {
        TMidiData data;
        data.SetPPQN(1000);
        data.AddTrack(0);
        InsertTempo(*data.GetTrack(0), 0, 500000);
        InsertMetre(*data.GetTrack(0), 0, 3, 2);
        TMidiPosition p;
        p.SetMidiData(&data);
        p.SetTicks(1000);
        EXPECT_EQ(p.Milliseconds(), 500);
        p.SetTicks(7500);
        EXPECT_EQ(std::vector<int>({ p.Bar(), p.Beat(), p.TickInBeat() }), std::vector<int>({ 2, 1, 500 }));
        p.SetTime(500);
        EXPECT_EQ(p.Ticks(), 1000);
        p.SetBarBeatTick(2, 1, 500);
        EXPECT_EQ(p.Ticks(), 7500);
        p.SetBarBeatTick(0, 0, 0);
        EXPECT_EQ(p.Ticks(), 0);

        // 97 beats a minute keep their microseconds: no drift after 100 beats.
        TMidiData slow;
        slow.SetPPQN(1000);
        slow.AddTrack(0);
        InsertTempo(*slow.GetTrack(0), 0, 618556);
        InsertMetre(*slow.GetTrack(0), 4000, 6, 3);
        InsertTempo(*slow.GetTrack(0), 4000, 250000);
        TMidiPosition q;
        q.SetMidiData(&slow);
        q.SetTicks(4000);
        EXPECT_EQ(q.Milliseconds(), 2474); // 4 x 618.556
        // After the tempo change at tick 4000, 100 quarters at 250 ms each add exactly 25000 ms.
        q.SetTicks(4000 + 100 * 1000);
        EXPECT_EQ(q.Milliseconds(), 2474 + 25000);
        // 6/8 from bar 1: eighths of 500 ticks, bars of 3000.
        q.SetTicks(4000 + 3000 + 1250);
        EXPECT_EQ(std::vector<int>({ q.Bar(), q.Beat(), q.TickInBeat() }), std::vector<int>({ 2, 2, 250 }));
        // Far into a long piece the 64-bit products do not overflow.
        q.SetTicks(2000000000);
        EXPECT_EQ(q.Milliseconds(), 2474 + int64_t(1999996000) / 4);

        // Senseless metres from a file do not divide by zero.
        TMidiData odd;
        odd.AddTrack(0);
        InsertMetre(*odd.GetTrack(0), 0, 0, 40);
        InsertTempo(*odd.GetTrack(0), 0, 0);
        TMidiPosition r;
        r.SetMidiData(&odd);
        r.SetTime(1000);
        r.SetTicks(100);
    }

    // Playback builds bar after bar while the player runs: a tempo change
    // that goes into track 0 after the map has been read to the track's end
    // still counts.
    TEST(MidiPosition, TempoChangeAppendedWhilePlayingCounts)
    {
        TMidiData data;
        data.SetPPQN(1000);
        data.AddTrack(0);
        InsertTempo(*data.GetTrack(0), 0, 500000);
        TMidiPosition p;
        p.SetMidiData(&data);
        // 1000 ms at 0.5 ms a tick is 2000 ticks. After the appended change, the first 4000 ticks
        // take 2000 ms and the remaining 1000 ms at 1 ms a tick add 1000 ticks, giving 5000.
        p.SetTime(1000);
        EXPECT_EQ(p.Ticks(), 2000);
        InsertTempo(*data.GetTrack(0), 4000, 1000000);
        p.SetTime(3000);
        EXPECT_EQ(p.Ticks(), 5000);
    }

    TEST(MidiPlayer, TempoPercentAndItsRemainder)
    {
        TPlayerRig rig;
        InsertTempo(rig.Track(0), 0, 500000);
        rig.Track(1).InsertEvent(1000, Msg(0x90, 60, 100), 0);
        rig.Track(1).InsertEvent(3000, Msg(0x80, 60, 0), 0);
        rig.Activate();
        // At 50 percent, 1000 ms of clock advance 1000 ticks, which the tempo map counts as 500
        // ms, so the note at tick 1000 is sent two timer calls later, at clock 1002.
        rig.Player.SetTempoPercent(50);
        rig.Player.SetPlay(true);
        rig.Run(1000);
        EXPECT_EQ(rig.Player.Position(), 1000);
        EXPECT_EQ(rig.Player.Time(), 500);
        rig.Run(2);
        EXPECT_EQ(rig.Sent(), Lines { "1002 90 3C 64" });

        rig.Player.Stop();
        rig.Player.SetPosition(0);
        rig.Player.SetTempoPercent(90);
        rig.Player.SetPlay(true);
        // 250 calls of 4 ms at 90 percent give 900 ms of musical time.
        rig.Run(1000, 4);
        EXPECT_EQ(rig.Player.Time(), 900);
        rig.Player.Stop();
    }

    // The player's thread sleeps to the time NextEventDueMs names: at that
    // millisecond the event must go out, one before it must not, whatever
    // the tempo (changes included), tempo percentage and speed.
    TEST(MidiPlayer, TheNextEventIsDueAtTheFirstMillisecondThatSendsIt)
    {
        // Each case starts the clock at 17 ms and adds a tempo change at tick 555; the note-ons
        // lie every 37 ticks from 37 to 1184, which makes 32 of them.
        const struct {
            uint32_t Tempo;
            int Percent;
            bool Fast;
        } cases[] = { { 500000, 100, false }, { 618556, 90, false }, { 250000, 137, false }, { 500000, 100, true },
            { 1000000, 33, true } };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.Tempo) + " " + std::to_string(c.Percent) + (c.Fast ? " fast" : ""));
            TPlayerRig rig;
            rig.Clock.Now = 17;
            InsertTempo(rig.Track(0), 0, c.Tempo);
            InsertTempo(rig.Track(0), 555, c.Tempo / 2 + 1);
            for (int32_t tick = 37; tick < 1200; tick += 37)
                rig.Track(1).InsertEvent(tick, Msg(0x90, uint8_t(tick % 128), 90), 0);
            rig.Activate();
            rig.Player.SetTempoPercent(c.Percent);
            if (c.Fast)
                rig.Player.SetFastForward(true);
            else
                rig.Player.SetPlay(true);
            int checked = 0;
            const TMidiIterator& iterator = rig.Player.CurrentIterator();
            // A negative due time means nothing more is pending; the loop also stops after 100
            // events.
            for (int64_t due = rig.Player.NextEventDueMs(); due >= 0 && checked < 100; due = rig.Player.NextEventDueMs()) {
                const int32_t pending = iterator.NextEventTick();
                // This checks one millisecond early only when that moment is still ahead of the
                // clock, so the clock never goes back.
                if (due - 1 > rig.Clock.Now) {
                    rig.Clock.Now = due - 1;
                    rig.Player.TimerProcedure();
                    EXPECT_EQ(iterator.NextEventTick(), pending) << "sent early";
                    EXPECT_EQ(rig.Player.NextEventDueMs(), due);
                }
                // If the due time has already passed, the clock stays where it is rather than
                // moving back.
                rig.Clock.Now = std::max<int64_t>(due, rig.Clock.Now);
                rig.Player.TimerProcedure();
                EXPECT_NE(iterator.NextEventTick(), pending) << "not sent when due";
                ++checked;
            }
            int notes = 0;
            for (const auto& m : rig.Devices.Out0->Messages())
                notes += m.Status == 0x90 && m.Data2 > 0 ? 1 : 0;
            EXPECT_EQ(notes, 32);
            EXPECT_GE(checked, 32);
            rig.Player.Stop();
        }
    }

    // Tick 0 holds a note-on and marker 4711; the note-off at tick 2000 falls at 1000 ms at the
    // default tempo.
    TEST(MidiPlayer, StatesAndNotifications)
    {
        TPlayerRig rig;
        rig.Track(1).InsertEvent(0, Msg(0x90, 60, 100), 0);
        rig.Track(1).InsertMarker(0, 4711);
        rig.Track(1).InsertEvent(2000, Msg(0x80, 60, 0), 0);
        std::vector<uint32_t> markers;
        rig.Data.SetNotification([&](uint32_t v) { markers.push_back(v); });
        rig.Activate();

        rig.Player.SetPlay(true);
        EXPECT_TRUE(rig.Player.Play());
        rig.Run(10);
        EXPECT_EQ(markers, std::vector<uint32_t> { 4711 });
        rig.Player.SetPaused(true);
        EXPECT_TRUE(rig.Player.Paused());
        rig.Run(500); // the position stands still
        EXPECT_EQ(rig.Player.Time(), 10);
        rig.Player.SetFastForward(true);
        // 100 ms of fast forward move musical time from 10 ms to 410 ms, four times the clock's
        // pace.
        rig.Run(100);
        EXPECT_EQ(rig.Player.Time(), 410);
        rig.Player.SetPaused(false);
        rig.Player.SetPaused(false); // a second press stops
        EXPECT_EQ(rig.Player.StateValue(), PlayerStopped);
        // Stopping silenced the note that was sounding.
        EXPECT_EQ(rig.Sent(false), (Lines { "90 3C 64", "80 3C 00" }));
        // The first SetPaused(false) after fast forward is recorded as a pause notification and
        // the second as the stop.
        EXPECT_EQ(rig.Events, (Lines { "play", "pause", "ff", "pause", "stop" }));

        // Playing on from the stop reaches the end and stops by itself.
        rig.Events.clear();
        rig.Player.SetPlay(true);
        rig.Run(2000);
        EXPECT_EQ(rig.Player.StateValue(), PlayerStopped);
        EXPECT_EQ(rig.Events, (Lines { "play", "stop" }));
    }

    TEST(MidiPlayer, SeekingBackResetsControllersAndSendsNoNote)
    {
        TPlayerRig rig;
        // Controller 7 at tick 0 lies before the seek target of 300; the note is sounding at tick
        // 300, and controller 10 at tick 500 lies after it.
        rig.Track(1).InsertEvent(0, Msg(0xB0, 7, 100), 0);
        rig.Track(1).InsertEvent(10, Msg(0x90, 60, 100), 0);
        rig.Track(1).InsertEvent(400, Msg(0x80, 60, 0), 0);
        rig.Track(1).InsertEvent(500, Msg(0xB0, 10, 30), 0);
        rig.Activate();
        rig.Player.SetPlay(true);
        rig.Run(200); // 400 ticks at the default 500 ms a quarter
        rig.Devices.Out0->ClearMessages();
        rig.Player.SetPosition(300);
        // The sounding note ends, the controllers go back to their defaults,
        // and the controllers before tick 300 come again; no note starts.
        EXPECT_EQ(rig.Sent(false), (Lines { "80 3C 00", "B0 07 5A", "B0 07 64" }));
        EXPECT_TRUE(rig.Player.Play());
        rig.Player.Stop();
    }

    TEST(MidiPlayer, EndsAtOnceOnMetaOnlyDataButHoldsWhileDataAreBuilt)
    {
        TPlayerRig rig;
        rig.Activate();
        rig.Player.SetPlay(true);
        // With no channel events, the first timer call already reaches the end.
        rig.Run(1); // the first timer call
        EXPECT_EQ(rig.Player.StateValue(), PlayerStopped);

        // With hold at end set, the player keeps running at the end of the data, so events
        // appended while it plays still go out.
        rig.Player.SetHoldAtEnd(true);
        rig.Player.SetPlay(true);
        rig.Run(5);
        EXPECT_TRUE(rig.Player.Play());
        // A note appended while playing is heard in time.
        rig.Track(1).InsertEvent(rig.Player.Position() + 10, Msg(0x90, 64, 1), 0);
        rig.Player.SetHoldAtEnd(false);
        rig.Run(50);
        EXPECT_EQ(rig.Player.StateValue(), PlayerStopped);
        // The appended note is sent, and its note-off comes from stopping while it was sounding.
        EXPECT_EQ(rig.Sent(false), (Lines { "90 40 01", "80 40 00" }));

        // Without active outputs nothing plays.
        TMidiPlayer idle;
        std::vector<std::string> events;
        idle.OnPlay = [&] { events.push_back("play"); };
        idle.OnStop = [&] { events.push_back("stop"); };
        // This player never got track outputs, so play is followed by stop within the same call.
        idle.SetPlay(true);
        EXPECT_EQ(events, (Lines { "play", "stop" }));
    }

    TEST(MidiPlayer, SendTimesFollowTheTempoMapAsMidoReadsIt)
    {
        const std::string python = MidoPython();
        if (python.empty())
            GTEST_SKIP() << "python3 with mido not found";
        // A built file with tempo changes, and the test files when present.
        std::vector<std::filesystem::path> files;
        {
            // The built file uses 480 ticks a quarter and three tempo changes, with 40 notes 170
            // ticks apart, each held for 120 ticks.
            TMidiData built;
            built.SetPPQN(480);
            built.AddTrack(1);
            InsertTempo(*built.GetTrack(0), 0, 618556);
            InsertTempo(*built.GetTrack(0), 1900, 300000);
            InsertTempo(*built.GetTrack(0), 5000, 1200000);
            for (int i = 0; i < 40; ++i) {
                built.GetTrack(1)->InsertEvent(i * 170, Msg(0x90, uint8_t(50 + i), 80), 0);
                built.GetTrack(1)->InsertEvent(i * 170 + 120, Msg(0x80, uint8_t(50 + i), 0), 0);
            }
            files.push_back(ScratchDir("timing") / "tempo-changes.mid");
            built.SetFileName(files.back().string());
            built.SaveToFile();
        }
        if (std::filesystem::is_directory(TestDataDir() / "midi"))
            for (const char* name : { "test-karaoke-kar.mid", "test-multichannel-chords-1.mid",
                     "test-2-tracks-type-1.mid", "test-c-major-scale.mid" })
                files.push_back(TestDataDir() / "midi" / name);

        for (const auto& file : files) {
            TPlayerRig rig;
            rig.Data.SetFileName(file.string());
            rig.Data.LoadFromFile();
            rig.Activate();
            rig.Player.SetPlay(true);
            // Playback runs in 1 ms steps for at most two minutes of clock time; a file that has
            // not stopped by then fails the assertion that follows.
            for (int ms = 0; ms < 120000 && rig.Player.StateValue() != PlayerStopped; ++ms) {
                rig.Clock.Advance(1);
                rig.Player.TimerProcedure();
            }
            ASSERT_EQ(rig.Player.StateValue(), PlayerStopped) << file;

            std::istringstream reference(MidoDump(python, file.string() + "' '--seconds"));
            std::string word;
            double tickMs = 0;
            // The reference begins with a word and the length of one tick in ms, then one line per
            // message: time in ms, status, data1 and data2.
            reference >> word >> tickMs;
            struct TExpected {
                double Ms;
                int Status, D1, D2;
                bool Used = false;
            };
            std::vector<TExpected> expected;
            TExpected e;
            while (reference >> e.Ms >> e.Status >> e.D1 >> e.D2)
                expected.push_back(e);
            ASSERT_FALSE(expected.empty()) << file;
            int matched = 0;
            // Each sent message takes the first unused reference message with the same bytes whose
            // time is no more than 0.001 ms later than the send, and no more than one tick plus
            // one ms earlier than it.
            for (const auto& m : rig.Devices.Out0->Messages()) {
                for (auto& x : expected) {
                    if (x.Used || x.Status != m.Status || x.D1 != m.Data1 || x.D2 != m.Data2)
                        continue;
                    const double late = double(m.TimeMs) - x.Ms;
                    if (late < -0.001 || late > tickMs + 1.0)
                        continue;
                    x.Used = true;
                    ++matched;
                    break;
                }
            }
            // Only reference messages that were never matched count as failures; sent messages
            // with no reference counterpart go uncounted.
            int unmatched = 0;
            for (const auto& x : expected)
                unmatched += x.Used ? 0 : 1;
            EXPECT_EQ(unmatched, 0) << file << ": " << matched << " matched";
        }
    }

} // namespace
} // namespace mvd::test
