// What the set-up's openers make active: the chosen devices and echo
// against what is open, whatever the stored record says.
#include "MidiSetupApply.h"

#include "MidiInput.h"
#include "MidiSystem.h"
#include "MidiTestSupport.h"

namespace mvd::test {
namespace {

    // Installs, for the object's lifetime, a global device table of two recording outputs and two
    // injecting inputs whose names end in client numbers; the shared pointers let a case inspect a
    // device or make it refuse after the table owns its factory.
    struct TDevices {
        std::shared_ptr<TMidiRecording> Out0 = std::make_shared<TMidiRecording>();
        std::shared_ptr<TMidiRecording> Out1 = std::make_shared<TMidiRecording>();
        std::shared_ptr<TMidiInjector> In0 = std::make_shared<TMidiInjector>();
        std::shared_ptr<TMidiInjector> In1 = std::make_shared<TMidiInjector>();
        TDevices()
        {
            TMidiDeviceTable table;
            table.Outputs.push_back({ "Recorder A 128:0", [r = Out0] { return MakeRecordingOutDevice(r); } });
            table.Outputs.push_back({ "Recorder B 129:0", [r = Out1] { return MakeRecordingOutDevice(r); } });
            table.Inputs.push_back({ "Keyboard A 20:0", [i = In0] { return MakeInjectingInDevice(i); } });
            table.Inputs.push_back({ "Keyboard B 24:0", [i = In1] { return MakeInjectingInDevice(i); } });
            MidiDevices() = std::move(table);
        }
        // Emptying the table here keeps one case's devices from leaking into the next case or
        // test.
        ~TDevices() { MidiDevices() = TMidiDeviceTable(); }
    };

    TEST(MidiSetupApply, ComparesOutputInputAndEchoWithWhatIsActive)
    {
        struct TCase {
            const char* Name;
            int ActiveOut, ActiveIn, ActiveEcho; // what runs before OK
            int Out, In, Echo; // what the dialog hands back
            // Set on output device 1 before the apply, so any opening of that device during the
            // apply fails.
            bool Refuse1; // output device 1 does not open
            int WantOut, WantIn, WantEcho; // active after the apply, and in the record
            bool WantOpened;
        };
        // Worked cases: in "no such input" the dialog picks input 7 of two, so the apply returns
        // false, no input opens and the record's InDevice becomes -1; in "echo device refuses"
        // output 1 will not open, so echo stays NoEchoPort in both the input and the record, while
        // the apply still succeeds and the default output still becomes 1.
        const TCase cases[] = {
            { "output changes", 0, 0, 0, 1, 0, 1, false, 1, 0, 1, true },
            { "input changes", 0, 0, 0, 0, 1, 0, false, 0, 1, 0, true },
            { "input removed", 0, 0, 0, 0, -1, 0, false, 0, -1, 0, true },
            // Unchecking echo stops it at once, the input unchanged.
            { "echo unchecked", 0, 0, 0, 0, 0, -2, false, 0, 0, NoEchoPort, true },
            { "echo checked", 0, 0, NoEchoPort, 1, 0, 1, false, 1, 0, 1, true },
            // A choice stored earlier but never opened opens now.
            { "stored but closed", 0, -1, NoEchoPort, 0, 0, 0, false, 0, 0, 0, true },
            { "no such input", 0, 0, 0, 0, 7, 0, false, 0, -1, 0, false },
            { "echo device refuses", 0, 0, NoEchoPort, 1, 0, 1, true, 1, 0, NoEchoPort, true },
            { "nothing changes", 1, 1, 1, 1, 1, 1, false, 1, 1, 1, true },
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            // Fresh devices and a fresh system for each case, so nothing opened by one case stays
            // open for the next.
            TDevices devices;
            TMidiSystem midi;
            midi.TrackOutputs1.SetDefaultOutputPort(c.ActiveOut);
            // An ActiveIn below zero leaves every input closed, which the "stored but closed" case
            // relies on.
            if (c.ActiveIn >= 0)
                midi.MidiInput1.SetDeviceOpen(c.ActiveIn, true);
            midi.MidiInput1.SetEchoPort(c.ActiveEcho);
            devices.Out1->Refuse = c.Refuse1;
            // Counted after the set-up has opened its devices, so only openings done by the apply
            // change the sum.
            const int opensBefore = devices.Out0->Opens() + devices.Out1->Opens();
            TMidiSettings chosen;
            chosen.OutDevice = c.Out;
            chosen.InDevice = c.In;
            chosen.InDeviceName = "Keyboard";
            chosen.EchoPort = c.Echo;
            EXPECT_EQ(ApplyMidiDevices(midi, chosen), c.WantOpened);
            EXPECT_EQ(midi.TrackOutputs1.DefaultOutputPort(), c.WantOut);
            // Exactly the wanted input is open, and none when WantIn is -1.
            for (int device = 0; device < 2; ++device)
                EXPECT_EQ(midi.MidiInput1.DeviceOpen(device), device == c.WantIn) << device;
            EXPECT_EQ(midi.MidiInput1.EchoPort(), c.WantEcho);
            EXPECT_EQ(chosen.InDevice, c.WantIn);
            // The input name is emptied exactly when the apply reports failure.
            EXPECT_EQ(chosen.InDeviceName.empty(), !c.WantOpened);
            EXPECT_EQ(chosen.EchoPort, c.WantEcho);
            // Reopening is checked only here: applying what already runs must not open an output
            // again.
            if (std::string(c.Name) == "nothing changes") {
                EXPECT_EQ(devices.Out0->Opens() + devices.Out1->Opens(), opensBefore);
            }
        }
    }

    // With input turned off, a valid choice is kept in the record but not opened, and the apply
    // succeeds; index 2 is past the two names in InputNames, so that apply fails and the record
    // drops to -1.
    TEST(MidiSetupApply, InputOffKeepsTheChoiceClosed)
    {
        TDevices devices;
        TMidiSystem midi;
        midi.MidiInputDisabled = true;
        midi.InputNames = { "Keyboard A 20:0", "Keyboard B 24:0" };
        TMidiSettings chosen;
        chosen.InDevice = 1;
        chosen.EchoPort = NoEchoPort;
        EXPECT_TRUE(ApplyMidiDevices(midi, chosen));
        EXPECT_FALSE(midi.MidiInput1.DeviceOpen(1));
        EXPECT_EQ(chosen.InDevice, 1);
        // A device that does not exist is not kept.
        chosen.InDevice = 2;
        EXPECT_FALSE(ApplyMidiDevices(midi, chosen));
        EXPECT_EQ(chosen.InDevice, -1);
    }

    // The names read back carry other client numbers, yet index 1 still resolves for output and
    // input, and InDeviceName keeps the stored spelling with 24:0 rather than the new 32:0.
    TEST(MidiSetupApply, RecordSurvivesARestartWithOtherClientNumbers)
    {
        TMidiSettings s;
        s.OutDevice = 1;
        s.OutDeviceName = "Recorder B 129:0";
        s.InDevice = 1;
        s.InDeviceName = "Keyboard B 24:0";
        s.EchoPort = 1;
        s.RealtimeSound = 40;
        s.MetronomeSound1 = 2;
        s.MetronomeSound2 = 3;
        s.UseVoiceSound = true;
        s.GongSound = 12;
        TMemorySettingsStore store;
        s.Write(store);
        TMidiSettings again;
        again.Read(store, { "Recorder A 130:0", "Recorder B 131:0" }, { "Keyboard A 28:0", "Keyboard B 32:0" });
        EXPECT_EQ(again.OutDevice, 1);
        EXPECT_EQ(again.InDevice, 1);
        EXPECT_EQ(again.EchoPort, 1);
        EXPECT_EQ(again.RealtimeSound, 40);
        EXPECT_EQ(again.MetronomeSound1, 2);
        EXPECT_EQ(again.MetronomeSound2, 3);
        EXPECT_TRUE(again.UseVoiceSound);
        EXPECT_EQ(again.GongSound, 12);
        EXPECT_EQ(again.InDeviceName, "Keyboard B 24:0");
    }

} // namespace
} // namespace mvd::test
