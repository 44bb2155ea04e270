/*
 * Checks MIDI input through injecting devices: echo with a channel override, how short, empty,
 * system and sysex messages are routed, numbered recording takes with millisecond-to-tick
 * conversion, and TMidiSystem's step entry. MidiKeysHeld is a global count shared by the tests, so
 * each test that reads it sets it to zero first and the last one leaves it at zero. The chord test
 * runs a table of key sequences, each on a fresh TMidiSystem, and checks which keys join a chord
 * and how many stay held.
 */
#include "MidiInput.h"

#include "ProcessState.h"
#include "MidiSystem.h"
#include "MidiTestSupport.h"

namespace mvd::test {
namespace {

    using Lines = std::vector<std::string>;

    // Renders each message the recording device received as hex bytes, or as "reset" for a reset.
    std::vector<std::string> Sent(const TMidiRecording& recording)
    {
        std::vector<std::string> lines;
        for (const auto& m : recording.Messages())
            lines.push_back(m.IsReset ? "reset" : Hex({ m.Status, m.Data1, m.Data2 }));
        return lines;
    }

    TEST(MidiInput, EchoWithChannelOverrideAndEveryMessageLength)
    {
        TRecordingDevices devices;
        TMidiInput input;
        std::vector<std::string> steps, system;
        size_t sysexLength = 0;
        input.OnStepData = [&](const TEventData& m) { steps.push_back(Hex({ m.Status, m.Data1, m.Data2 })); };
        input.OnSystemMessage = [&](const TEventData& m) { system.push_back(Hex({ m.Status })); };
        input.OnSysexData = [&](const uint8_t*, size_t n) { sysexLength = n; };
        input.SetDeviceOpen(0, true);
        input.SetDeviceOpen(5, true); // no such device: stays closed, says nothing
        EXPECT_TRUE(input.DeviceOpen(0));
        EXPECT_FALSE(input.DeviceOpen(5));
        input.SetEchoPort(0);
        // Channel override 3 makes the echoed note-on 90 leave as 93, while the step data keeps
        // the channel it came in on.
        input.SetChannelOverride(3);

        devices.In0->Inject({ 0x90, 60, 100 });
        // The empty message, the lone status and the data byte without status produce no echo and
        // no callback; F8 reaches only OnSystemMessage and the sysex reports its full length of 4,
        // F0 and F7 included.
        devices.In0->Inject({});
        devices.In0->Inject({ 0x90 });
        devices.In0->Inject({ 0x3C, 0x40 }); // a data byte without status
        devices.In0->Inject({ 0xF8 });
        devices.In0->Inject({ 0xF0, 0x7E, 0x7F, 0xF7 });
        EXPECT_EQ(Sent(*devices.Out0), (Lines { "93 3C 64" }));
        EXPECT_EQ(steps, (Lines { "90 3C 64" }));
        EXPECT_EQ(system, Lines { "F8" });
        EXPECT_EQ(sysexLength, 4u);

        EXPECT_EQ(input.EchoPort(), 0);
        input.SetEchoPort(NoEchoPort);
        EXPECT_EQ(input.EchoPort(), NoEchoPort);
        input.SetDeviceOpen(0, false);
        EXPECT_FALSE(devices.In0->IsOpen());
        // Once the port is closed, Inject returns false, so nothing more is delivered.
        EXPECT_FALSE(devices.In0->Inject({ 0x90, 60, 1 }));
    }

    TEST(MidiInput, TakesAreRecordedAndNumbered)
    {
        TRecordingDevices devices;
        TMidiData data;
        data.SetPPQN(1000);
        // With 1000 ticks a quarter and 500 ms a quarter, one millisecond is two ticks: the
        // injections at 250 and 750 ms give ticks 500 and 1500.
        data.AddTrack(0); // no tempo event: 500 ms a quarter
        TMidiInput input;
        input.StepMode = false;
        std::vector<int32_t> ticks;
        input.OnRecordData = [&](int32_t tick, const TEventData&) { ticks.push_back(tick); };
        input.SetDeviceOpen(0, true);
        // The takes are numbered 1 and 3 with one odd name; the new take is named one above the
        // highest number, "Take 4", not filling the gap at 2.
        const char* names[] = { "Take 1", "Take 3", "Foo" };
        for (const char* name : names) {
            auto take = std::make_unique<TMidiTrackStream>();
            take->Init();
            take->SetTrackName(name);
            input.AddTake(std::move(take));
        }
        input.SetRecording(true, &data);
        // Starting a recording restarts the open input device once.
        EXPECT_EQ(devices.In0->Restarts(), 1);
        ASSERT_NE(input.CurrentTake(), nullptr);
        EXPECT_EQ(input.CurrentTake()->GetTrackName(), "Take 4");
        devices.In0->Inject({ 0x90, 60, 100 }, 250);
        devices.In0->Inject({ 0x80, 60, 0 }, 750);
        input.SetRecording(false, nullptr);
        EXPECT_EQ(ticks, (std::vector<int32_t> { 500, 1500 }));
        ASSERT_EQ(input.TakeCount(), 4);
        const TMidiTrackStream& take = *input.Take(3);
        EXPECT_EQ(take.GetTrackName(), "Take 4");
        const int on = take.FindEventAt(500, 0);
        ASSERT_GE(on, 0);
        // The note-off at tick 1500 is linked as the Partner of the note-on at 500.
        EXPECT_EQ(take.GetEvent(on)->Partner, take.FindEventAt(1500, 0));
    }

    TEST(MidiInputHandling, StepKeysAndTheHeldCountStayBalanced)
    {
        TRecordingDevices devices;
        TMidiSystem midi;
        std::vector<int> keys;
        std::vector<bool> chords;
        std::vector<std::string> recorded;
        midi.StepEntryKey = [&](int key, bool joinsChord) {
            keys.push_back(key);
            chords.push_back(joinsChord);
        };
        midi.RecordInputEvent = [&](uint8_t s, uint8_t d1, uint8_t d2) { recorded.push_back(Hex({ s, d1, d2 })); };
        TMemorySettingsStore store;
        store.WriteString("MIDI", "INDevice", "injector");
        store.WriteString("MIDI", "OutDevice", "Recorder A");
        store.WriteInteger("MIDI", "InEchoPort", 0);
        EXPECT_TRUE(midi.StartUp(store, false).empty());
        EXPECT_TRUE(devices.In0->IsOpen());
        // Echo to device 0 survives a restart.
        EXPECT_EQ(midi.MidiInput1.EchoPort(), 0);

        // Trace: 60 on starts a chord (held 1); 62 on channel 1 is ignored; 64 on joins (held 2);
        // 60 off and 64 at velocity 0 bring it to 0; 62 off on channel 1, 70 off for a key never
        // pressed, active sensing and the sustain controller change nothing.
        MidiKeysHeld = 0;
        const std::vector<std::vector<uint8_t>> messages = {
            { 0x90, 60, 100 }, { 0x91, 62, 100 }, { 0x90, 64, 90 }, { 0x80, 60, 0 }, { 0x90, 64, 0 },
            { 0x81, 62, 0 }, { 0x80, 70, 0 }, { 0xFE }, { 0xB0, 64, 127 },
        };
        int highest = 0;
        for (const auto& m : messages) {
            devices.In0->Inject(m);
            highest = std::max(highest, MidiKeysHeld.load());
        }
        EXPECT_EQ(keys, (std::vector<int> { 60, 64 }));
        EXPECT_EQ(chords, (std::vector<bool> { false, true }));
        EXPECT_EQ(highest, 2);
        EXPECT_EQ(MidiKeysHeld, 0);
        // Nothing is recorded while neither recording flag is set.
        EXPECT_TRUE(recorded.empty());

        // While the recording action is checked the messages go there.
        midi.RecordingActionChecked = true;
        devices.In0->Inject({ 0x90, 67, 80 });
        EXPECT_EQ(recorded, Lines { "90 43 50" });
        // A running recording takes the keys too, and step entry none.
        midi.RecordingActionChecked = false;
        midi.RecordingActive = true;
        devices.In0->Inject({ 0x90, 69, 80 });
        EXPECT_EQ(recorded, (Lines { "90 43 50", "90 45 50" }));
        // Step entry received no further key while the recording ran.
        EXPECT_EQ(keys.size(), 2u);
    }

    // A key joins a chord exactly when other keys are down as it goes down.
    TEST(MidiInputHandling, AKeyJoinsTheChordOfTheKeysHeldWhenItGoesDown)
    {
        // Each step is encoded as one int: a key is a note-on at velocity 100, 1000 plus the key a
        // note-off, 2000 plus the key a note-on at velocity 0.
        constexpr int Clear = -1; // the count cleared by the main window
        const auto on = [](int key) { return key; };
        const auto off = [](int key) { return 1000 + key; };
        const auto silent = [](int key) { return 2000 + key; }; // note-on, velocity 0
        std::vector<int> twenty;
        for (int key = 40; key < 60; ++key)
            twenty.push_back(on(key));
        for (int key = 40; key < 60; ++key)
            twenty.push_back(off(key));
        twenty.push_back(on(60));
        // The first of the twenty keys starts a chord and the other nineteen join it; after all
        // twenty are up, key 60 starts a new one, leaving one key held.
        std::vector<bool> twentyChords(20, true);
        twentyChords.front() = false;
        twentyChords.push_back(false);
        const struct {
            const char* Name;
            std::vector<int> Steps;
            std::vector<bool> Joins;
            int HeldAfter;
        } cases[] = {
            { "three chords with their keys up between",
                { on(60), on(64), on(67), off(60), off(64), off(67), on(62), on(65), on(69), off(69), off(65),
                    off(62), on(64), on(67), on(71) },
                { false, true, true, false, true, true, false, true, true }, 3 },
            { "a key let go early leaves the others' chord open",
                { on(60), on(64), off(60), on(67), off(64), off(67), on(72) }, { false, true, true, false },
                1 },
            { "keys never pressed and note-ons of velocity 0",
                { off(50), on(60), silent(60), off(60), on(62), silent(70), on(64) }, { false, false, true },
                2 },
            { "twenty keys held at once", twenty, twentyChords, 1 },
            { "a key struck again while held", { on(60), on(60), off(60), on(62) }, { false, false, false },
                1 },
            { "keys forgotten when the count is cleared", { on(60), Clear, on(64) }, { false, false }, 1 },
        };
        // Traces: a note-off for a key never pressed is ignored; velocity 0 releases 60 once and
        // the later off of 60 removes nothing more; a held key struck again neither joins nor
        // counts twice, since its off leaves 62 starting alone; after the count is cleared, 64
        // starts a new chord.
        for (const auto& c : cases) {
            TMidiSystem midi;
            std::vector<bool> joins;
            midi.StepEntryKey = [&](int, bool joinsChord) { joins.push_back(joinsChord); };
            // Every case starts from a new TMidiSystem and a zero count so that no earlier case
            // leaks held keys.
            MidiKeysHeld = 0;
            for (const int step : c.Steps) {
                if (step == Clear)
                    MidiKeysHeld = 0;
                else if (step >= 2000)
                    midi.HandleMidiInputEvent(0x90, uint8_t(step - 2000), 0);
                else if (step >= 1000)
                    midi.HandleMidiInputEvent(0x80, uint8_t(step - 1000), 0);
                else
                    midi.HandleMidiInputEvent(0x90, uint8_t(step), 100);
            }
            EXPECT_EQ(joins, c.Joins) << c.Name;
            EXPECT_EQ(MidiKeysHeld, c.HeldAfter) << c.Name;
        }
        // Leaves the shared count at zero for the tests that follow.
        MidiKeysHeld = 0;
    }

} // namespace
} // namespace mvd::test
