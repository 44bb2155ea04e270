/*
 * Tracks a playback position in a TMidiData as ticks, milliseconds and bar, beat and tick at once.
 * The tempo and time-signature map is read from track 0 forward only, one event at a time, so a
 * setter that moves backwards resets to the start and replays it. Each setter then alternates
 * between computing its target and applying map events until none lies before the target, and
 * Settle derives the other units. TMidiIterator adds outputs: after each move it sends every
 * output's events that fall before the new tick.
 */
#include "MidiPosition.h"

#include "MidiData.h"
#include "TrackOutputs.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <tuple>

namespace mvd {

namespace {

    using Guard = std::lock_guard<std::recursive_mutex>;

    int32_t ClampTick(int64_t tick)
    {
        return int32_t(std::clamp<int64_t>(tick, 0, std::numeric_limits<int32_t>::max()));
    }

} // namespace

TMidiPosition::TMidiPosition()
{
    TMidiPosition::Reset();
}

void TMidiPosition::SetMidiData(TMidiData* data)
{
    if (data == Data)
        return;
    // The tick position survives a change of data; the new data's map is read again from its start
    // up to that tick.
    const int32_t former = TicksField;
    Data = data;
    Reset();
    SetTicks(former);
}

void TMidiPosition::Reset()
{
    TicksField = 0;
    MillisecondsField = 0;
    // At least 1, since MicrosAt and TimeBeyond divide by it.
    Ppqn = Data ? std::max(1, Data->PPQN()) : 180;
    // The Standard MIDI File's default, 120 a minute, for data without a
    // tempo event.
    Tempo = 500000;
    LastTempoTick = 0;
    LastTempoMicros = 0;
    PowerField = 2;
    NumeratorField = 4;
    LastSigTick = 0;
    LastSigBar = 0;
    BarField = 0;
    BeatField = 0;
    TickInBeatField = 0;
    MapCursor = 0;
    RecomputeBeat();
}

void TMidiPosition::RecomputeBeat()
{
    int64_t perBeat;
    // Power 2 gives Ppqn ticks a beat, and each step up halves that while each step down doubles
    // it. At Ppqn 180, 6/8 (power 3) gives 90 ticks a beat and 540 a bar.
    if (PowerField >= 3)
        perBeat = PowerField - 2 >= 31 ? 0 : int64_t(Ppqn) >> (PowerField - 2);
    else
        perBeat = int64_t(Ppqn) << (2 - PowerField);
    // A time signature read from a file may have any numbers in it.
    TicksPerBeat = int32_t(std::clamp<int64_t>(perBeat, 1, std::numeric_limits<int32_t>::max() / 256));
    // TicksPerBeat is at most a 256th of the int32 range, so this product stays in range for
    // numerators up to 256.
    TicksPerBar = TicksPerBeat * std::max(1, NumeratorField);
}

std::unique_lock<std::recursive_mutex> TMidiPosition::LockData() const
{
    if (!Data)
        return {};
    return std::unique_lock<std::recursive_mutex>(Data->Lock());
}

int64_t TMidiPosition::MicrosAt(int32_t ticks) const
{
    // Linear from the last tempo change: at tempo 500000 and Ppqn 180, a point 360 ticks after the
    // change lies 1,000,000 microseconds later.
    return LastTempoMicros + (int64_t(ticks) - LastTempoTick) * Tempo / Ppqn;
}

bool TMidiPosition::ApplyNextMapEvent(int64_t limit)
{
    if (!Data)
        return false;
    const TMidiTrackStream* track = Data->GetTrack(0);
    if (!track)
        return false;
    // At most one map event is applied per call, returning true, so callers can recompute their
    // target with the new tempo or signature before reading on.
    while (MapCursor < track->Count()) {
        const TMidiEventRecord* e = track->GetEvent(MapCursor);
        // Events that playback appends while the player runs go in before
        // the end of the track: the map stops at it, or it would pass them.
        if (e->Tick > limit || e->IsMeta(0x2F))
            return false;
        ++MapCursor;
        if (e->IsMeta(0x58) && e->DataLength >= 3 && e->Data.size() >= 3) {
            const int32_t delta = e->Tick - LastSigTick;
            // Bars since the previous signature, with a partial bar counted as whole: 1000 ticks
            // at 720 a bar give 2.
            LastSigBar += delta / TicksPerBar + (delta % TicksPerBar != 0 ? 1 : 0);
            LastSigTick = e->Tick;
            NumeratorField = std::max<int>(1, e->Data[1]);
            PowerField = e->Data[2];
            RecomputeBeat();
            return true;
        }
        if (e->IsMeta(0x51) && e->DataLength >= 4 && e->Data.size() >= 4) {
            LastTempoMicros = MicrosAt(e->Tick);
            LastTempoTick = e->Tick;
            // Three data bytes, high byte first, give microseconds per quarter note; the value is
            // kept at 1 or more.
            Tempo = std::max<int64_t>(1, (int64_t(e->Data[1]) << 16) | (e->Data[2] << 8) | e->Data[3]);
            return true;
        }
    }
    return false;
}

void TMidiPosition::Settle(int32_t ticks)
{
    const int32_t a = ticks - LastSigTick;
    if (a < 0)
        return;
    TicksField = ticks;
    const int32_t beats = a / TicksPerBeat;
    TickInBeatField = a % TicksPerBeat;
    BarField = beats / NumeratorField + LastSigBar;
    BeatField = beats % NumeratorField;
    MillisecondsField = MicrosAt(ticks) / 1000;
}

void TMidiPosition::SetTicks(int32_t ticks)
{
    // The map is only read forward, so a move back starts over from tick 0.
    if (ticks < TicksField)
        Reset();
    {
        const auto g = LockData();
        while (ApplyNextMapEvent(ticks)) {
        }
        Settle(ticks);
    }
    OutputEvents();
}

int64_t TMidiPosition::TimeBeyond(int32_t ticks) const
{
    // Gives the first millisecond at which the position passes the tick, at the tempo now in
    // force. At tempo 500000 and Ppqn 180, from 0, tick 179 needs 180 ticks, which is 500 ms, and
    // at 500 ms the position reaches tick 180.
    const int64_t ticksToGo = int64_t { ticks } + 1 - LastTempoTick;
    if (ticksToGo <= 0)
        return MillisecondsField;
    // Rounded up twice: to whole microseconds of the tempo, then to whole
    // milliseconds.
    const int64_t micros = LastTempoMicros + (ticksToGo * Tempo + Ppqn - 1) / Ppqn;
    return (micros + 999) / 1000;
}

void TMidiPosition::SetTime(int64_t milliseconds)
{
    if (milliseconds < MillisecondsField)
        Reset();
    {
        const auto g = LockData();
        int64_t target;
        do {
            // Recomputed after each tempo change is applied, since the ticks a millisecond stands
            // for change with it.
            target = LastTempoTick + (milliseconds * 1000 - LastTempoMicros) * Ppqn / Tempo;
        } while (ApplyNextMapEvent(target));
        Settle(ClampTick(target));
        // The requested time is kept rather than one derived from the whole tick: a 4 ms step at
        // Ppqn 180 and tempo 500000 is 1.44 ticks, and rounding down at each step would lose time.
        MillisecondsField = milliseconds;
    }
    OutputEvents();
}

void TMidiPosition::SetBarBeatTick(int32_t bar, int32_t beat, int32_t tick)
{
    if (std::tie(bar, beat, tick) < std::tie(BarField, BeatField, TickInBeatField))
        Reset();
    {
        const auto g = LockData();
        int64_t target;
        do {
            target = LastSigTick + int64_t(bar - LastSigBar) * TicksPerBar + int64_t(beat) * TicksPerBeat + tick;
        } while (ApplyNextMapEvent(target));
        Settle(ClampTick(target));
    }
    OutputEvents();
}

void TMidiPosition::Assign(const TMidiPosition& other)
{
    Data = other.Data;
    TicksField = other.TicksField;
    MillisecondsField = other.MillisecondsField;
    Ppqn = other.Ppqn;
    Tempo = other.Tempo;
    LastTempoTick = other.LastTempoTick;
    LastTempoMicros = other.LastTempoMicros;
    PowerField = other.PowerField;
    NumeratorField = other.NumeratorField;
    LastSigTick = other.LastSigTick;
    LastSigBar = other.LastSigBar;
    TicksPerBeat = other.TicksPerBeat;
    TicksPerBar = other.TicksPerBar;
    BarField = other.BarField;
    BeatField = other.BeatField;
    TickInBeatField = other.TickInBeatField;
    MapCursor = other.MapCursor;
}

void TMidiIterator::Reset()
{
    TMidiPosition::Reset();
    if (!OutputsField)
        return;
    OutputsField->Rewind();
    OutputsField->SendPatches();
    // Each reset, and so each move back, rewinds the outputs and resends patches; the iterator
    // counts as finished unless some output has a track with events.
    FinishedFlag = true;
    for (int i = 0; i < OutputsField->GetCount(); ++i)
        if (const auto* o = OutputsField->GetOutput(i); o->Next.Owner && o->Track->Count() > 0)
            FinishedFlag = false;
}

void TMidiIterator::SetOutputs(TTrackOutputs* outputs)
{
    OutputsField = outputs;
    if (outputs) {
        outputs->Rewind();
        outputs->SendPatches();
    }
}

void TMidiIterator::Advance(int64_t milliseconds)
{
    if (Destroying) {
        FinishedFlag = true;
        return;
    }
    // Advancing marks a step of playback: only then do note messages (below 0xA0) of unmuted
    // outputs go out.
    Advancing = true;
    SetTime(Milliseconds() + milliseconds);
    Advancing = false;
}

int32_t TMidiIterator::NextEventTick() const
{
    TTrackOutputs* outputs = OutputsField;
    TMidiData* data = MidiData();
    if (!outputs || !data)
        return -1;
    Guard g(data->Lock());
    int32_t next = -1;
    for (int i = 0; i < outputs->GetCount(); ++i) {
        const TTrackOutput* output = outputs->GetOutput(i);
        const TMidiTrackStream* track = output->Next.Owner;
        if (track && output->Next.Index < track->Count()) {
            const int32_t tick = track->GetEvent(output->Next.Index)->Tick;
            if (next < 0 || tick < next)
                next = tick;
        }
    }
    return next;
}

void TMidiIterator::OutputEvents()
{
    TTrackOutputs* outputs = OutputsField;
    TMidiData* data = MidiData();
    if (!outputs || !data)
        return;
    try {
        Guard g(data->Lock());
        bool eventsLeft = false;
        const bool notify = bool(outputs->OnMetaEvent) && !outputs->Destroying();
        for (int i = 0; i < outputs->GetCount(); ++i) {
            TTrackOutput* output = outputs->GetOutput(i);
            TMidiTrackStream* track = output->Next.Owner;
            if (!track)
                continue;
            while (output->Next.Index < track->Count()) {
                const TMidiEventRecord* e = track->GetEvent(output->Next.Index);
                // Events strictly before the position are due; one at the current tick waits, and
                // TimeBeyond aims one tick past it.
                if (e->Tick >= Ticks())
                    break;
                ++output->Next.Index;
                // Markers go to the data's notification target; other statuses from 0xF0 up are
                // passed over but still consumed.
                if (e->Status == MarkerStatus) {
                    if (notify && data->NotificationTarget())
                        data->NotificationTarget()(e->MarkerValue);
                } else if (e->Status >= 0x80 && e->Status < 0xF0) {
                    const TEventData event { e->Status, e->Data1, e->Data2, nullptr };
                    // On a jump, note messages are dropped while controllers, programs and other
                    // channel messages still go out, so the device's state follows the position; a
                    // muted output drops its notes even during playback.
                    if ((Advancing && !output->Mute) || e->Status >= 0xA0) {
                        output->Port.OutEvent(event);
                        if (outputs->OnEvent)
                            outputs->OnEvent(*outputs, i, event);
                    }
                }
            }
            if (output->Next.Index < track->Count())
                eventsLeft = true;
        }
        FinishedFlag = !eventsLeft && !HoldAtEnd;
    } catch (...) {
        // A failing device or handler must not end the player's thread.
    }
}

} // namespace mvd
