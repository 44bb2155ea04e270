// A position inside a TMidiData along the tempo map and time signatures of
// track 0, and the iterator that sends the events a moving position passes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace mvd {

class TMidiData;
class TTrackOutputs;

class TMidiPosition {
public:
    TMidiPosition();
    virtual ~TMidiPosition() = default;

    TMidiData* MidiData() const { return Data; }
    void SetMidiData(TMidiData* data);
    virtual void Reset();
    void SetTicks(int32_t ticks);
    void SetTime(int64_t milliseconds);
    void SetBarBeatTick(int32_t bar, int32_t beat, int32_t tick);
    void Assign(const TMidiPosition& other);

    int32_t Ticks() const { return TicksField; }
    int64_t Milliseconds() const { return MillisecondsField; }
    int32_t Bar() const { return BarField; }
    int32_t Beat() const { return BeatField; }
    int32_t TickInBeat() const { return TickInBeatField; }
    int64_t TempoMicroseconds() const { return Tempo; }
    int Numerator() const { return NumeratorField; }
    int Power() const { return PowerField; }
    // The earliest time (milliseconds of play) at which SetTime puts the
    // position beyond `ticks`, along the tempo in force now.
    int64_t TimeBeyond(int32_t ticks) const;

protected:
    virtual void OutputEvents() { }

private:
    void RecomputeBeat();
    // Applies the next tempo-map event of track 0 when its tick is at most
    // limit; false when there is none.
    bool ApplyNextMapEvent(int64_t limit);
    void Settle(int32_t ticks);
    int64_t MicrosAt(int32_t ticks) const;
    std::unique_lock<std::recursive_mutex> LockData() const;

    TMidiData* Data = nullptr;
    int32_t TicksField = 0;
    int64_t MillisecondsField = 0;
    int Ppqn = 180;
    // Tempo in microseconds per quarter; times in microseconds, so that
    // tempos like 618 556 us do not drift.
    int64_t Tempo = 500000;
    int32_t LastTempoTick = 0;
    int64_t LastTempoMicros = 0;
    int PowerField = 2;
    int NumeratorField = 4;
    int32_t LastSigTick = 0;
    int32_t LastSigBar = 0;
    int32_t TicksPerBeat = 180;
    int32_t TicksPerBar = 720;
    int32_t BarField = 0;
    int32_t BeatField = 0;
    int32_t TickInBeatField = 0;
    int32_t MapCursor = 0;
};

class TMidiIterator : public TMidiPosition {
public:
    void Reset() override;
    void SetOutputs(TTrackOutputs* outputs);
    TTrackOutputs* Outputs() const { return OutputsField; }
    void Advance(int64_t milliseconds);
    bool Finished() const { return FinishedFlag; }
    // The tick of the next record an output is still to send; -1 for none.
    int32_t NextEventTick() const;
    std::atomic<bool> Destroying { false };
    // While the data is still being built its end is not the end of play.
    std::atomic<bool> HoldAtEnd { false };

protected:
    void OutputEvents() override;

private:
    TTrackOutputs* OutputsField = nullptr;
    bool FinishedFlag = true;
    bool Advancing = false;
};

} // namespace mvd
