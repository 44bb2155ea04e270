/*
 * Checks the MIDI system beyond device choice: reading and writing the stored settings, matching
 * device names, scanning the machine's real devices, starting up and shutting down, and rendering
 * with FluidSynth offline. Tests that put a table into the global MidiDevices() reset it to an
 * empty one before they end, a skip included, so later tests start with no devices. The scanning
 * and rendering tests depend on the machine and skip or loosen their checks when no SoundFont or
 * input port is present.
 */
#include "MidiSystem.h"

#include "FluidSynthDevice.h"
#include "MidiErrors.h"
#include "MidiTestSupport.h"

#include <cmath>

namespace mvd::test {
namespace {

    TEST(MidiSettings, DefaultsLimitsAndWrittenKeys)
    {
        TMemorySettingsStore empty;
        TMidiSettings s;
        // An empty store yields the defaults checked below; one output name is offered but no
        // stored name picks it, so OutDevice stays -1.
        s.Read(empty, { "Synth" }, {});
        EXPECT_EQ(s.OutDevice, -1);
        EXPECT_EQ(s.EchoPort, 1);
        EXPECT_EQ(s.GongSound, 47);
        EXPECT_EQ(s.MemorySound, 40);
        EXPECT_EQ(s.PlayToBar, 5);
        EXPECT_EQ(s.RealtimeVolume, 100);

        TMemorySettingsStore odd;
        // Values out of range or malformed, under a lower-case section and some keys in other
        // case, show that reading ignores case and clamps: volume 0 becomes 1, step volume 500
        // becomes 127, echo -5 becomes -2, a voice patch of 3 turns UseVoiceSound on, a non-number
        // gong volume gives 100, and the stored "synth" picks index 1 of {"Other", "Synth"}.
        for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>> {
                 { "lautstaerkeechtzeit", "0" }, { "LautstaerkeSchritt", "500" }, { "InEchoPort", "-5" },
                 { "KlangfarbeStimme", "3" }, { "GONG_Laut", "x" }, { "OutDevice", "synth" } })
            odd.WriteString("midi", key, value);
        s.Read(odd, { "Other", "Synth" }, {});
        EXPECT_EQ(s.RealtimeVolume, 1); // never velocity 0 or below
        EXPECT_EQ(s.StepVolume, 127);
        EXPECT_EQ(s.EchoPort, -2);
        EXPECT_TRUE(s.UseVoiceSound);
        EXPECT_EQ(s.GongVolume, 100);
        EXPECT_EQ(s.OutDevice, 1);

        TMemorySettingsStore written;
        s.Write(written);
        // Has ignores the case of keys, so this loop only proves each key is written.
        for (const char* key : { "OutDevice", "INDevice", "InEchoPort", "KlangfarbeEchtzeit", "LautstaerkeEchtzeit",
                 "MetronomKlang1", "MetronomKlang2", "LautstaerkeMetronom", "KlangfarbeSchritt", "LautstaerkeSchritt",
                 "KlangfarbeStimme", "GONG_Laut", "GONG_PATCH", "PlayVonTyp", "PlayVonTakt", "PlayBisTyp",
                 "PlaybisTakt" })
            EXPECT_TRUE(written.Has("MIDI", key)) << key;
        // The settings file keeps the keys in the spelling it has always had.
        struct TSpellingStore : TMemorySettingsStore {
            // Records every key exactly as Write spells it, which Has cannot show.
            std::vector<std::string> Keys;
            void WriteString(const std::string& section, const std::string& key, const std::string& value) override
            {
                Keys.push_back(key);
                TMemorySettingsStore::WriteString(section, key, value);
            }
            void WriteInteger(const std::string& section, const std::string& key, int value) override
            {
                Keys.push_back(key);
                TMemorySettingsStore::WriteInteger(section, key, value);
            }
        } spelling;
        s.Write(spelling);
        for (const char* spelled : { "InDevice", "GONG_laut", "GONG_patch", "PlayBisTakt" })
            EXPECT_NE(std::find(spelling.Keys.begin(), spelling.Keys.end(), spelled), spelling.Keys.end()) << spelled;
        // The memory sound and volume are read with defaults (MemorySound 40) but never written
        // back.
        EXPECT_FALSE(written.Has("MIDI", "KlangfarbeMemory"));
        EXPECT_FALSE(written.Has("MIDI", "LautstaerkeMemory"));
        // The output is written as the stored name read in, "synth", not as the matched device's
        // "Synth".
        EXPECT_EQ(written.ReadString("MIDI", "OutDevice", ""), "synth");
        TMidiSettings again;
        again.Read(written, { "Other", "Synth" }, {});
        EXPECT_EQ(again.StepVolume, 127);
        EXPECT_EQ(again.EchoPort, -2);
    }

    TEST(MidiDevices, NamesMatchWithoutAlsaClientNumbers)
    {
        // Names that differ only in their numbers give one key; keys are upper-case, and a
        // 40-character name is cut to 32 characters.
        EXPECT_EQ(DeviceMatchKey("FLUID Synth (4242):Synth input port (4242:0) 128:0"),
            DeviceMatchKey("FLUID Synth (5150):Synth input port (5150:0) 129:0"));
        EXPECT_EQ(DeviceMatchKey("Midi Through:Midi Through Port-0 14:0"), "MIDI THROUGH:MIDI THROUGH PORT-0");
        EXPECT_EQ(DeviceMatchKey(std::string(40, 'a')), std::string(32, 'A'));
        const std::vector<std::string> names { "USB Keyboard:Port 1 24:0", "USB Keyboard:Port 1 28:0" };
        // Lookup ignores case and the trailing client number; of two equal keys the first, index
        // 0, wins, and an empty or unknown name gives -1.
        EXPECT_EQ(FindDeviceByName(names, "usb keyboard:port 1 20:0"), 0);
        EXPECT_EQ(FindDeviceByName(names, ""), -1);
        EXPECT_EQ(FindDeviceByName(names, "Piano"), -1);
    }

    TEST(MidiDevices, ScanningWorksWithoutASoundDevice)
    {
        ScanMidiDevices();
        const auto outputs = OutputDeviceNames();
        // With a SoundFont the built-in synthesizer is listed first, and without /dev/snd/seq it
        // is the only output.
        if (!FindSoundFont().empty()) {
            ASSERT_FALSE(outputs.empty());
            EXPECT_EQ(outputs[0], "Melvard Synthesizer");
            if (!std::filesystem::exists("/dev/snd/seq")) {
                EXPECT_EQ(outputs.size(), 1u);
            }
        }
        for (const auto& name : outputs)
            EXPECT_EQ(name.rfind("Melvard:", 0), std::string::npos) << name;
        // Opening the synthesizer may fail without a sound server; then the
        // port says so and nothing else happens.
        if (!outputs.empty()) {
            TMidiOutputPort port;
            try {
                port.SetActive(true);
                // Either the note goes out and the port closes, or opening throws EMidiOutputPort
                // with this message; no other outcome passes.
                port.OutEvent({ 0x90, 60, 1, nullptr });
                port.SetActive(false);
            } catch (const EMidiOutputPort& e) {
                EXPECT_STREQ(e.what(), "Unable to open port");
            }
        }
        if (InputDeviceNames().empty()) {
            // The table is reset before skipping, since the skip leaves the test at once.
            MidiDevices() = TMidiDeviceTable();
            GTEST_SKIP() << "no ALSA MIDI input port on this machine; opening a real port not tried";
        }
        TMidiInput input;
        input.SetDeviceOpen(0, true);
        input.SetDeviceOpen(0, false);
        MidiDevices() = TMidiDeviceTable();
    }

    TEST(MidiSystem, ComponentsStartUpAndShutDown)
    {
        {
            // With an empty table the constructor's defaults hold, and StartUp reports only the
            // missing-output message and turns off both output and input.
            TMidiDeviceTable none;
            MidiDevices() = none;
            TMidiSystem midi;
            EXPECT_EQ(midi.MidiData2.PPQN(), 1000);
            EXPECT_EQ(midi.MidiInput1.EchoPort(), NoEchoPort);
            EXPECT_TRUE(midi.MidiInput1.StepMode);
            EXPECT_EQ(midi.MidiInput1.ChannelOverride(), -1);
            EXPECT_EQ(midi.MidiPlayer1.TimerResolution(), 4);
            EXPECT_EQ(midi.MidiPlayer1.TimerPeriod(), 1);
            EXPECT_EQ(midi.MidiPlayer1.TrackOutputs(), &midi.TrackOutputs1);
            TMemorySettingsStore store;
            EXPECT_EQ(midi.StartUp(store, false), std::vector<std::string> { NoMidiOutDriverMessage });
            EXPECT_TRUE(midi.MidiDisabled);
            EXPECT_TRUE(midi.MidiInputDisabled);
        }
        TRecordingDevices devices;
        TMemorySettingsStore store;
        store.WriteString("MIDI", "OutDevice", "RECORDER B");
        store.WriteString("MIDI", "INDevice", "Injector");
        {
            TMidiSystem off;
            // Passing true to StartUp disables MIDI with no messages and leaves the injector
            // closed, though the record names it.
            EXPECT_TRUE(off.StartUp(store, true).empty());
            EXPECT_TRUE(off.MidiDisabled);
            EXPECT_TRUE(off.MidiInputDisabled);
            EXPECT_FALSE(devices.In0->IsOpen());
        }
        TMidiSystem midi;
        // The stored "RECORDER B" matches "Recorder B" despite case, so the default output becomes
        // 1; the record has no InEchoPort, so echo takes its default of 1.
        EXPECT_TRUE(midi.StartUp(store, false).empty());
        EXPECT_FALSE(midi.MidiDisabled);
        EXPECT_EQ(midi.TrackOutputs1.DefaultOutputPort(), 1);
        EXPECT_EQ(midi.MidiInput1.EchoPort(), 1); // InEchoPort 1 by default
        midi.Settings.StepVolume = 77;
        TMemorySettingsStore written;
        // ShutDown writes the current settings, the changed step volume included, and the output
        // under its stored name.
        midi.ShutDown(written);
        EXPECT_EQ(written.ReadInteger("MIDI", "LautstaerkeSchritt", 0), 77);
        EXPECT_EQ(written.ReadString("MIDI", "OutDevice", ""), "RECORDER B");
    }

    double Rms(const std::vector<int16_t>& samples)
    {
        double sum = 0;
        for (int16_t s : samples)
            sum += double(s) * s;
        // Empty input gives 0 instead of dividing by zero.
        return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
    }

    TEST(FluidSynth, RendersANoteOfflineAndFallsSilentAfterAllNotesOff)
    {
        const std::string soundFont = FindSoundFont();
        if (soundFont.empty())
            GTEST_SKIP() << "no General MIDI SoundFont installed";
        auto synth = std::make_shared<TFluidSynth>();
        ASSERT_TRUE(synth->LoadSoundFont(soundFont));
        TMidiDeviceTable table;
        table.Outputs.push_back({ "Synth", [synth] { return MakeOfflineSynthOutDevice(synth); } });
        MidiDevices() = table;
        TMidiOutputPort port;
        port.SetActive(true);
        port.OutEvent({ 0x90, 69, 100, nullptr });
        const auto render = [&](double seconds) {
            // Two samples per frame: Render takes a frame count, so 0.1 s asks for SampleRate/10
            // frames into a buffer of twice that many samples.
            std::vector<int16_t> samples(size_t(seconds * TFluidSynth::SampleRate) * 2);
            synth->Render(samples.data(), int(samples.size() / 2));
            return samples;
        };
        // Discarded, so the 0.1 s measured next comes from the held note, whose RMS must exceed
        // 50.
        render(0.5);
        EXPECT_GT(Rms(render(0.1)), 50.0);
        port.AllNotesOff();
        render(2.0); // the release
        EXPECT_LT(Rms(render(0.1)), 5.0);
        port.SetActive(false);
        MidiDevices() = TMidiDeviceTable();
    }

} // namespace
} // namespace mvd::test
