#include "MidiPlayer.h"

#include "MidiData.h"
#include "TrackOutputs.h"

#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace mvd {

namespace {

    using StepGuard = std::lock_guard<std::recursive_mutex>;

    // Keeps two timer steps from overlapping, whichever player runs them.
    std::atomic<int> TimerReentry { 0 };

    // Real-time scheduling for the player thread alone, and only as far as
    // the user's limit allows; the process keeps its priority.
    void RaiseThreadPriority()
    {
        rlimit limit {};
        if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0)
            return;
        sched_param param {};
        param.sched_priority = int(std::min<rlim_t>(limit.rlim_cur, rlim_t(sched_get_priority_max(SCHED_FIFO))));
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }

} // namespace

int64_t TSteadyMidiClock::NowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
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

void TMidiPlayer::ThreadLoop()
{
    if (BoostPriority)
        RaiseThreadPriority();
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!ThreadStop) {
        next.tv_nsec += long(TimerResolutionField) * 1000000L;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        if (ThreadStop)
            break;
        TimerProcedure();
        if (State == PlayerStopped)
            break;
    }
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
