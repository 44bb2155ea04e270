#include "MidiPlayer.h"

#include "MidiData.h"
#include "TrackOutputs.h"
#include "TraceLog.h"

#include <algorithm>

#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace mvd {

namespace {

    using StepGuard = std::lock_guard<std::recursive_mutex>;

    // Keeps two timer steps from overlapping, whichever player runs them.
    std::atomic<int> TimerReentry { 0 };

    std::atomic<bool> NormalPriorityNoted { false };

    constexpr int64_t NanosPerMs = 1000000;

    int64_t MonotonicNanos()
    {
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    // Sleeps to the absolute CLOCK_MONOTONIC deadline.
    void SleepUntil(int64_t deadline)
    {
        timespec ts {};
        ts.tv_sec = time_t(deadline / 1000000000);
        ts.tv_nsec = long(deadline % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }

} // namespace

// Real-time scheduling for the calling thread alone: within the user's
// RLIMIT_RTPRIO where it is above 0, else through the desktop's service
// (an ordinary desktop user has no such limit, but the service grants
// audio threads real time). The process keeps its priority.
TPlayerPriority RaiseThreadPriority()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0) {
        sched_param param {};
        param.sched_priority = int(std::min<rlim_t>(
            std::min<rlim_t>(limit.rlim_cur, PlayerRealtimePriority), rlim_t(sched_get_priority_max(SCHED_FIFO))));
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
            return PriorityRealtime;
    }
    bool granted = false;
    try {
        granted = PlayerHooks().MakeThreadRealtime(int64_t(::gettid()), PlayerRealtimePriority);
    } catch (...) {
        granted = false;
    }
    if (granted)
        return PriorityRealtimeKit;
    if (TraceOn && !NormalPriorityNoted.exchange(true))
        DebugLog("MIDI-Wiedergabe mit normaler Priorit\xE4t: weder RLIMIT_RTPRIO noch RealtimeKit erlauben "
                 "Echtzeit");
    return PriorityNormal;
}

TPlayerHooks& PlayerHooks()
{
    static TPlayerHooks hooks;
    return hooks;
}

int64_t TSteadyMidiClock::NowMs()
{
    return MonotonicNanos() / NanosPerMs;
}

TMidiPlayer::TMidiPlayer() = default;

TMidiPlayer::~TMidiPlayer()
{
    DestroyingFlag = true;
    Iterator.Destroying = true;
    Stop();
    JoinThread();
}

void TMidiPlayer::SetClock(TMidiClock* clock, bool manualTimer)
{
    Stop();
    Clock = clock ? clock : &SteadyClock;
    ManualTimer = manualTimer;
}

void TMidiPlayer::Fire(const std::function<void()>& handler)
{
    if (handler && !DestroyingFlag)
        handler();
}

void TMidiPlayer::SetPlay(bool play)
{
    const int state = State;
    if (play) {
        if (state == PlayerStopped) {
            Start(1);
        } else if (state == PlayerPaused || state == PlayerFastForward) {
            {
                StepGuard g(StepLock);
                Speed = 1;
                LastTime = Clock->NowMs();
            }
            State = PlayerPlaying;
            Fire(OnPlay);
        }
    } else if (state == PlayerPlaying) {
        Stop();
    }
}

void TMidiPlayer::SetFastForward(bool fastForward)
{
    const int state = State;
    if (fastForward) {
        if (state == PlayerStopped) {
            Start(4);
        } else if (state == PlayerPaused || state == PlayerPlaying) {
            {
                StepGuard g(StepLock);
                Speed = 4;
                LastTime = Clock->NowMs();
            }
            State = PlayerFastForward;
            Fire(OnFastForward);
        }
    } else if (state == PlayerFastForward) {
        Stop();
    }
}

void TMidiPlayer::SetPaused(bool)
{
    const int state = State;
    if (state == PlayerPlaying || state == PlayerFastForward) {
        State = PlayerPaused;
        Fire(OnPause);
    } else {
        Stop();
    }
}

int32_t TMidiPlayer::Position()
{
    StepGuard g(StepLock);
    return Iterator.Ticks();
}

int64_t TMidiPlayer::Time()
{
    StepGuard g(StepLock);
    return Iterator.Milliseconds();
}

void TMidiPlayer::SetPosition(int32_t ticks)
{
    StepGuard g(StepLock);
    const int former = State;
    if (former == PlayerPlaying || former == PlayerFastForward)
        State = PlayerPaused;
    if (Outputs) {
        Outputs->AllNotesOff();
        if (ticks < Iterator.Ticks())
            Outputs->ResetControllers();
    }
    Iterator.SetTicks(ticks);
    if (State != PlayerStopped)
        State = former;
}

void TMidiPlayer::SetTrackOutputs(TTrackOutputs* outputs)
{
    Rewind();
    StepGuard g(StepLock);
    Outputs = outputs;
    Iterator.SetOutputs(outputs);
    if (outputs && outputs->Active())
        Iterator.SetMidiData(outputs->MidiData());
}

void TMidiPlayer::Rewind()
{
    Stop();
    StepGuard g(StepLock);
    Iterator.SetBarBeatTick(0, 0, 0);
}

void TMidiPlayer::Start(int speed)
{
    std::lock_guard<std::mutex> control(ControlLock);
    JoinThread();
    if (!Outputs || !Outputs->Active() || !Outputs->MidiData()) {
        State = PlayerPlaying;
        Fire(OnPlay);
        State = PlayerStopped;
        Fire(OnStop);
        return;
    }
    {
        StepGuard g(StepLock);
        State = PlayerPaused;
        const int32_t current = Iterator.Ticks();
        Iterator.SetMidiData(Outputs->MidiData());
        Iterator.SetTicks(PositionAtStop);
        Iterator.SetTicks(current);
        Speed = speed;
        Remainder = 0;
        LastTime = Clock->NowMs();
    }
    State = speed == 1 ? PlayerPlaying : PlayerFastForward;
    if (!ManualTimer) {
        ThreadStop = false;
        try {
            TimerThread = std::thread([this] { ThreadLoop(); });
        } catch (const std::system_error&) {
            State = PlayerStopped;
            return;
        }
    }
    Fire(speed == 1 ? OnPlay : OnFastForward);
}

// The thread wakes on the grid of TimerResolution and, between two steps,
// when the next event is due, so that events go out on time rather than up
// to a step late; deadlines are absolute, so late wake-ups do not add up.
void TMidiPlayer::ThreadLoop()
{
    Priority = BoostPriority ? RaiseThreadPriority() : PriorityNormal;
    int64_t step = MonotonicNanos();
    int64_t woken = step;
    // What is due at the start (the first note of a bar) goes out now, not
    // one step later.
    if (!ThreadStop) {
        TimerProcedure();
        if (State == PlayerStopped)
            return;
    }
    while (!ThreadStop) {
        const int64_t nextStep = step + int64_t { TimerResolutionField } * NanosPerMs;
        int64_t deadline = nextStep;
        // A due time not after the last wake-up found nothing to send then
        // (a record inserted behind the position): the step takes it.
        const int64_t dueMs = Clock == &SteadyClock ? NextEventDueMs() : -1;
        // The clock reads whole milliseconds: the first nanosecond of the
        // one at which the advance reaches the event.
        if (const int64_t due = dueMs * NanosPerMs; dueMs >= 0 && due > woken && due < deadline)
            deadline = due;
        SleepUntil(deadline);
        woken = deadline;
        if (OnWake)
            OnWake(deadline, MonotonicNanos());
        if (ThreadStop)
            break;
        TimerProcedure();
        if (State == PlayerStopped)
            break;
        if (deadline == nextStep)
            step = nextStep;
    }
}

int64_t TMidiPlayer::NextEventDueMs()
{
    StepGuard g(StepLock);
    const int state = State;
    if (state != PlayerPlaying && state != PlayerFastForward)
        return -1;
    const int32_t tick = Iterator.NextEventTick();
    if (tick < 0)
        return -1;
    // Milliseconds of play to go, then of the clock at the tempo percentage
    // and speed, with the remainder TimerProcedure carries.
    const int64_t play = Iterator.TimeBeyond(tick) - Iterator.Milliseconds();
    const int64_t rate = int64_t { TempoPercentField } * Speed;
    const int64_t wall = play <= 0 ? 0 : std::max<int64_t>(0, (play * 100 - Remainder + rate - 1) / rate);
    return LastTime + wall;
}

void TMidiPlayer::TimerProcedure()
{
    if (TimerReentry.fetch_add(1) != 0) {
        --TimerReentry;
        return;
    }
    bool finished = false;
    {
        StepGuard g(StepLock);
        const int state = State;
        if (state != PlayerStopped) {
            const int64_t now = Clock->NowMs();
            const int64_t elapsed = now - LastTime;
            LastTime = now;
            if (state != PlayerPaused) {
                // The remainder carries over, so 90 % at 4 ms steps stays 90 %.
                const int64_t scaled = elapsed * TempoPercentField * Speed + Remainder;
                Remainder = scaled % 100;
                Iterator.Advance(scaled / 100);
            }
            finished = Iterator.Finished();
        }
    }
    --TimerReentry;
    if (finished)
        FinishStop();
}

void TMidiPlayer::FinishStop()
{
    if (State.exchange(PlayerStopped) == PlayerStopped)
        return;
    if (Outputs)
        Outputs->AllNotesOff();
    {
        StepGuard g(StepLock);
        PositionAtStop = Iterator.Ticks();
    }
    Fire(OnStop);
}

void TMidiPlayer::JoinThread()
{
    if (!TimerThread.joinable())
        return;
    if (TimerThread.get_id() == std::this_thread::get_id()) {
        // A stop at the end of the data runs on the player's own thread: it
        // ends its loop instead of joining itself.
        ThreadStop = true;
        return;
    }
    ThreadStop = true;
    TimerThread.join();
}

void TMidiPlayer::Stop()
{
    if (TimerThread.joinable() && TimerThread.get_id() == std::this_thread::get_id()) {
        ThreadStop = true;
        FinishStop();
        return;
    }
    std::lock_guard<std::mutex> control(ControlLock);
    JoinThread();
    FinishStop();
}

} // namespace mvd
