/*
 * Checks output ports and per-track outputs against recording devices, whose received messages
 * Sent turns into hex lines. Ports on one device share a single physical opening, which closes,
 * with a reset, only when the last port goes. The port tracks struck notes, held pedals, changed
 * controllers and the device's program, so silencing and patch changes send only what differs.
 * TTrackOutputs gets one port per track, all on the default output device.
 */
#include "MidiOutputPort.h"

#include "MidiErrors.h"
#include "MidiTestSupport.h"
#include "TrackOutputs.h"

namespace mvd::test {
namespace {

    std::vector<std::string> Sent(const TMidiRecording& recording)
    {
        std::vector<std::string> lines;
        for (const auto& m : recording.Messages())
            lines.push_back(m.IsReset ? "reset" : Hex({ m.Status, m.Data1, m.Data2 }));
        return lines;
    }

    using Lines = std::vector<std::string>;

    TEST(MidiOutputPort, PortsOnOneDeviceShareItsOpening)
    {
        TRecordingDevices devices;
        {
            TMidiOutputPort a;
            auto b = std::make_unique<TMidiOutputPort>();
            EXPECT_EQ(a.GetHandle(), nullptr);
            a.SetActive(true);
            b->SetActive(true);
            // Both ports hold one handle and the device opens once; dropping b leaves it open for
            // a, and closing a closes it with a reset as its only message.
            EXPECT_EQ(a.GetHandle(), b->GetHandle());
            EXPECT_EQ(devices.Out0->Opens(), 1);
            EXPECT_EQ(OpenPhysicalPortCount(), 1);
            b.reset();
            EXPECT_TRUE(devices.Out0->IsOpen());
            a.SetActive(false);
            EXPECT_FALSE(devices.Out0->IsOpen());
            EXPECT_EQ(Sent(*devices.Out0), Lines { "reset" });
            EXPECT_EQ(OpenPhysicalPortCount(), 0);
        }
        // Changing the device number moves an active port along.
        TMidiOutputPort port;
        port.SetActive(true);
        // Changing the device of an active port closes device 0 and opens device 1, and the port
        // stays active.
        port.SetPortId(1);
        EXPECT_TRUE(port.Active());
        EXPECT_FALSE(devices.Out0->IsOpen());
        EXPECT_TRUE(devices.Out1->IsOpen());

        TMidiOutputPort missing;
        // Device 7 is past the two in the table, so opening throws and the port stays inactive.
        missing.SetPortId(7);
        try {
            missing.SetActive(true);
            FAIL() << "no exception";
        } catch (const EMidiOutputPort& e) {
            EXPECT_STREQ(e.what(), "Unable to open port");
        }
        EXPECT_FALSE(missing.Active());
        devices.Out1->Refuse = true;
        TMidiOutputPort refused;
        refused.SetPortId(0);
        devices.Out0->Refuse = true;
        EXPECT_THROW(refused.SetActive(true), EMidiOutputPort);
        // Sending on an inactive port does nothing.
        refused.OutEvent({ 0x90, 60, 1, nullptr });
    }

    TEST(MidiOutputPort, SilencingSendsOnlyWhatIsNeeded)
    {
        TRecordingDevices devices;
        TMidiOutputPort port;
        port.SetActive(true);
        port.OutEvent({ 0x90, 60, 100, nullptr });
        port.OutEvent({ 0x90, 60, 100, nullptr });
        port.OutEvent({ 0x80, 60, 0, nullptr });
        port.OutEvent({ 0x91, 62, 0, nullptr }); // a note-off of a key never struck
        port.OutEvent({ 0xF8, 0, 0, nullptr }); // never sent
        devices.Out0->ClearMessages();
        // Key 60 was struck twice and released once, so one note-off goes out and its count
        // returns to 0.
        port.AllNotesOff();
        EXPECT_EQ(Sent(*devices.Out0), Lines { "80 3C 00" });
        EXPECT_EQ(port.NoteCount(0, 60), 0);

        port.OutEvent({ 0xB2, 7, 100, nullptr });
        port.OutEvent({ 0xB3, 64, 127, nullptr });
        devices.Out0->ClearMessages();
        port.AllNotesOff(); // the sustain pedal comes up
        EXPECT_EQ(Sent(*devices.Out0), Lines { "B3 40 00" });
        devices.Out0->ClearMessages();
        // Only the volume changed on channel 2 is reset, to 0x5A; the pedal is already up and
        // sends nothing.
        port.ResetControllers();
        EXPECT_EQ(Sent(*devices.Out0), Lines { "B2 07 5A" });

        devices.Out0->ClearMessages();
        port.SelectPatch(3, 0, 0);
        port.SelectPatch(0, 5, 0);
        port.SelectPatch(0, 5, 0);
        // The first call sends nothing, and the repeat of program 5 on channel 0 is skipped,
        // leaving one message.
        EXPECT_EQ(Sent(*devices.Out0), Lines { "C0 05 00" });
        // The program belongs to the device: a second port knows it.
        TMidiOutputPort second;
        second.SetActive(true);
        second.SelectPatch(0, 5, 0);
        EXPECT_EQ(Sent(*devices.Out0).size(), 1u);
    }

    TEST(TrackOutputs, OneOutputPerTrackOnTheDefaultDevice)
    {
        TRecordingDevices devices;
        TMidiData data;
        data.AddTrack(1);
        data.GetTrack(1)->SetChannel(1);
        data.GetTrack(1)->SetPatch(12);
        TTrackOutputs outputs;
        outputs.SetDefaultOutputPort(1);
        outputs.SetMidiData(&data);
        outputs.SetActive(true);
        // Adding track 1 gives two outputs, indices 0 and 1, sharing one opening of device 1.
        ASSERT_EQ(outputs.GetCount(), 2);
        EXPECT_EQ(outputs.GetOutput(2), nullptr);
        EXPECT_EQ(devices.Out1->Opens(), 1);
        outputs.SendPatches();
        // Only track 1's patch 12 on channel 1 is sent.
        EXPECT_EQ(Sent(*devices.Out1), Lines { "C1 0C 00" });
        outputs.GetOutput(1)->Next.Index = 3;
        outputs.Rewind();
        EXPECT_EQ(outputs.GetOutput(1)->Next.Index, 0);
        // Clearing the data under active outputs leaves them harmless.
        data.Clear();
        outputs.SendPatches();
        outputs.SetActive(false);
        EXPECT_FALSE(devices.Out1->IsOpen());

        devices.Out0->Refuse = true;
        TMidiData other;
        other.AddTrack(0);
        TTrackOutputs failing;
        failing.SetMidiData(&other);
        // Device 0 refuses, so activation throws and leaves no outputs behind.
        EXPECT_THROW(failing.SetActive(true), EMidiOutputPort);
        EXPECT_EQ(failing.GetCount(), 0);
    }

} // namespace
} // namespace mvd::test
