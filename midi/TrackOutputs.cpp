/*
 * Builds one output per track of the attached MIDI data, each with a port opened on the default
 * port id and a cursor attached to its track, and tears them down again. Changing the port or the
 * data drops every output and rebuilds them only if the set was active before. Steps that touch
 * cursors take the data's recursive lock, and Deactivate detaches every cursor before the outputs
 * are freed, so no track keeps a pointer into a destroyed output.
 */
#include "TrackOutputs.h"

#include "MidiData.h"

namespace mvd {

TTrackOutputs::~TTrackOutputs()
{
    // Set before Deactivate so that Destroying() already reports true while the outputs are being
    // torn down.
    DestroyingFlag = true;
    Deactivate();
}

void TTrackOutputs::SetDefaultOutputPort(int port)
{
    if (port == DefaultPort)
        return;
    // An inactive set only records the new port; an active one is rebuilt so that every port
    // reopens on it.
    const bool wasActive = ActiveFlag;
    SetActive(false);
    DefaultPort = port;
    SetActive(wasActive);
}

void TTrackOutputs::SetMidiData(TMidiData* data)
{
    const bool wasActive = ActiveFlag;
    // The outputs point at the old data's tracks, so they are dropped before Data changes.
    SetActive(false);
    Data = data;
    SetActive(wasActive);
}

void TTrackOutputs::SetActive(bool active)
{
    if (!active) {
        Deactivate();
        return;
    }
    if (ActiveFlag)
        return;
    // With no data, active means an empty set of outputs; Active() still reports true through
    // ActiveFlag.
    if (!Data) {
        ActiveFlag = true;
        return;
    }
    std::lock_guard<std::recursive_mutex> g(Data->Lock());
    // If a port fails to open, the outputs built so far are detached and cleared, ActiveFlag stays
    // false and the exception reaches the caller.
    try {
        for (int i = 0; i < Data->GetTrackCount(); ++i) {
            auto output = std::make_unique<TTrackOutput>();
            output->Track = Data->GetTrack(i);
            output->Port.SetPortId(DefaultPort);
            output->Port.SetActive(true);
            output->Track->AttachCursor(&output->Next);
            Outputs.push_back(std::move(output));
        }
    } catch (...) {
        Deactivate();
        throw;
    }
    ActiveFlag = true;
}

void TTrackOutputs::Deactivate()
{
    if (Data) {
        std::lock_guard<std::recursive_mutex> g(Data->Lock());
        for (auto& output : Outputs)
            if (output->Next.Owner)
                output->Next.Owner->DetachCursor(&output->Next);
    }
    Outputs.clear();
    ActiveFlag = false;
}

void TTrackOutputs::AllNotesOff()
{
    for (auto& output : Outputs)
        output->Port.AllNotesOff();
}

void TTrackOutputs::ResetControllers()
{
    for (auto& output : Outputs)
        output->Port.ResetControllers();
}

void TTrackOutputs::Rewind()
{
    // The indices are reset under the data's lock, as SetActive and Deactivate use it, whenever
    // there is data.
    if (Data) {
        std::lock_guard<std::recursive_mutex> g(Data->Lock());
        for (auto& output : Outputs)
            output->Next.Index = 0;
    } else {
        for (auto& output : Outputs)
            output->Next.Index = 0;
    }
}

void TTrackOutputs::SendPatches()
{
    for (auto& output : Outputs)
        if (output->Next.Owner)
            output->Port.SelectPatch(output->Track->Bank(), output->Track->Program(), output->Track->Channel());
}

TTrackOutput* TTrackOutputs::GetOutput(int i) const
{
    // Any index outside 0..GetCount()-1 gives nullptr.
    if (i < 0 || i >= int(Outputs.size()))
        return nullptr;
    return Outputs[size_t(i)].get();
}

} // namespace mvd
