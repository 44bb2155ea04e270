// Every track of a TMidiData with its own output port on one device, its
// next event to play and a mute flag. The player sends through these.
#pragma once

#include "MidiOutputPort.h"
#include "MidiTrackStream.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace mvd {

class TMidiData;

struct TTrackOutput {
    TMidiTrackStream* Track = nullptr;
    TMidiOutputPort Port;
    // Kept current by the track when records move.
    TTrackCursor Next;
    std::atomic<bool> Mute { false };
};

class TTrackOutputs {
public:
    TTrackOutputs() = default;
    ~TTrackOutputs();
    TTrackOutputs(const TTrackOutputs&) = delete;
    TTrackOutputs& operator=(const TTrackOutputs&) = delete;

    int DefaultOutputPort() const { return DefaultPort; }
    void SetDefaultOutputPort(int port);
    TMidiData* MidiData() const { return Data; }
    void SetMidiData(TMidiData* data);
    bool Active() const { return !Outputs.empty() || ActiveFlag; }
    // Raises "Unable to open port" (and stays inactive) when the device fails.
    void SetActive(bool active);

    // Fires after a channel message went out (called on the player thread).
    std::function<void(TTrackOutputs& sender, int track, const TEventData& event)> OnEvent;
    // Its presence alone makes the player pass marker values to the data's
    // notification target.
    std::function<void()> OnMetaEvent;
    bool Destroying() const { return DestroyingFlag; }

    void AllNotesOff();
    void ResetControllers();
    void Rewind();
    void SendPatches();
    int GetCount() const { return int(Outputs.size()); }
    TTrackOutput* GetOutput(int i) const;

private:
    void Deactivate();

    int DefaultPort = 0;
    TMidiData* Data = nullptr;
    bool ActiveFlag = false;
    bool DestroyingFlag = false;
    std::vector<std::unique_ptr<TTrackOutput>> Outputs;
};

} // namespace mvd
