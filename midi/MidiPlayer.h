// Plays a TMidiData through a TTrackOutputs in real time: a thread wakes
// every TimerResolution milliseconds, and in between when the next event is
// due, and advances the iterator by the time an injectable clock reports.
// Tests drive TimerProcedure by hand instead.
#pragma once

#include "MidiPosition.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace mvd {

class TTrackOutputs;
class TMidiInput;

class TMidiClock {
public:
    virtual ~TMidiClock() = default;
    virtual int64_t NowMs() = 0;
};

// CLOCK_MONOTONIC in milliseconds.
class TSteadyMidiClock : public TMidiClock {
public:
    int64_t NowMs() override;
};

class TManualMidiClock : public TMidiClock {
public:
    int64_t NowMs() override { return Now; }
    void Advance(int64_t ms) { Now += ms; }
    std::atomic<int64_t> Now { 0 };
};

enum TPlayerState : int { PlayerStopped = 0, PlayerPaused = 2, PlayerPlaying = 3, PlayerFastForward = 4 };

// The scheduling the player's thread got when it asked for real time.
enum TPlayerPriority : int {
    PriorityNormal = 0,      // neither way worked (or none was asked for)
    PriorityRealtime = 1,    // SCHED_FIFO within the user's RLIMIT_RTPRIO
    PriorityRealtimeKit = 2, // granted by the desktop's real-time service
};

// Ways out of this library that the program fills. MakeThreadRealtime asks
// the desktop's real-time service (RealtimeKit over D-Bus) to schedule the
// thread with the kernel thread id in real time at the priority, or below
// it as far as the service allows; true when granted. Neutral: false.
struct TPlayerHooks {
    std::function<bool(int64_t threadId, int priority)> MakeThreadRealtime = [](int64_t, int) { return false; };
};
TPlayerHooks& PlayerHooks();

// The real-time priority the player's thread asks for.
constexpr int PlayerRealtimePriority = 10;

// Asks real-time scheduling for the calling thread (the player's, the
// recording timer's) as the player does.
TPlayerPriority RaiseThreadPriority();

class TMidiPlayer {
public:
    TMidiPlayer();
    ~TMidiPlayer();
    TMidiPlayer(const TMidiPlayer&) = delete;
    TMidiPlayer& operator=(const TMidiPlayer&) = delete;

    // Replaces the clock; with manualTimer no thread runs and the caller
    // calls TimerProcedure.
    void SetClock(TMidiClock* clock, bool manualTimer);

    bool Play() const { return State == PlayerPlaying; }
    void SetPlay(bool play);
    bool FastForward() const { return State == PlayerFastForward; }
    void SetFastForward(bool fastForward);
    bool Paused() const { return State == PlayerPaused; }
    // Any value: a running player pauses, a paused or stopped one stops.
    void SetPaused(bool);
    int32_t Position();
    void SetPosition(int32_t ticks);
    int64_t Time();
    int StateValue() const { return State; }

    int TimerPeriod() const { return TimerPeriodField; }
    // Kept for the settings; a thread sleeping on an absolute monotonic
    // deadline needs no raised system timer.
    void SetTimerPeriod(int value) { TimerPeriodField = value < 1 ? 1 : value; }
    int TimerResolution() const { return TimerResolutionField; }
    void SetTimerResolution(int value) { TimerResolutionField = value < 1 ? 1 : value; }
    // The thread asks for real-time scheduling: through the user's
    // RLIMIT_RTPRIO where it allows, else through PlayerHooks(); where
    // neither works it plays at normal priority and the trace says so once.
    bool BoostPriority = false;
    TPlayerPriority PriorityObtained() const { return TPlayerPriority(Priority.load()); }
    // Called on the player's thread after each wake-up with the deadline it
    // slept to and when it woke (CLOCK_MONOTONIC nanoseconds), for
    // measurements.
    std::function<void(int64_t deadline, int64_t woke)> OnWake;
    TMidiInput* MidiInput = nullptr;
    int TempoPercent() const { return TempoPercentField; }
    void SetTempoPercent(int value) { TempoPercentField = value < 1 ? 1 : value; }

    TTrackOutputs* TrackOutputs() const { return Outputs; }
    void SetTrackOutputs(TTrackOutputs* outputs);
    // While the data is still being built its end does not stop the player.
    void SetHoldAtEnd(bool hold) { Iterator.HoldAtEnd = hold; }

    void Stop();
    void Rewind();
    // One timer step: advances by the clock's elapsed time, stops at the end.
    void TimerProcedure();
    // The clock's time (ms) from which TimerProcedure sends the next record
    // still to go out, along the tempo in force; -1 when none is pending or
    // the player does not advance.
    int64_t NextEventDueMs();

    // Called on whichever thread changes the state (the player's own at the
    // end of the data).
    std::function<void()> OnStop;
    std::function<void()> OnPlay;
    std::function<void()> OnFastForward;
    std::function<void()> OnPause;

    const TMidiIterator& CurrentIterator() const { return Iterator; }

private:
    void Start(int speed);
    void Fire(const std::function<void()>& handler);
    void FinishStop();
    void ThreadLoop();
    void JoinThread();

    TMidiIterator Iterator;
    TTrackOutputs* Outputs = nullptr;
    TSteadyMidiClock SteadyClock;
    TMidiClock* Clock = &SteadyClock;
    bool ManualTimer = false;
    std::atomic<int> State { PlayerStopped };
    std::atomic<int> Speed { 1 };
    std::atomic<int> TempoPercentField { 100 };
    int TimerPeriodField = 1;
    std::atomic<int> TimerResolutionField { 4 };
    int64_t LastTime = 0;
    int64_t Remainder = 0;
    int32_t PositionAtStop = 0;
    bool DestroyingFlag = false;
    // Held for every move of the iterator, on any thread.
    std::recursive_mutex StepLock;
    std::mutex ControlLock;
    std::thread TimerThread;
    std::atomic<bool> ThreadStop { false };
    std::atomic<int> Priority { PriorityNormal };
};

} // namespace mvd
