// How closely the recording timer's metronome keeps time with the real
// clock: runs the timer thread for N seconds (default 60) at the tempo
// (default 120), stamps every click with CLOCK_MONOTONIC and prints
// percentiles of the click's error against its ideal time (the recording's
// start plus a whole number of beats).
//   mvd_metronome_timing [SECONDS] [TEMPO]
#include "RealtimeRecording.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace mvd;

namespace {

int64_t NowMicros()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int tempo = argc > 2 ? std::clamp(std::atoi(argv[2]), LowestRecordingTempo, HighestRecordingTempo) : 120;
    TRealtimeRecording rec;
    std::mutex lock;
    std::vector<int64_t> clicks;
    rec.Click = [&](int, int) {
        const int64_t now = NowMicros();
        std::lock_guard<std::mutex> g(lock);
        clicks.push_back(now);
    };
    rec.Settings.Metronome = true;
    rec.BoostPriority = true;
    rec.Settings.Tempo = tempo;
    rec.StartMidiRecording(true);
    // The recording's start in the clock's milliseconds: the clicks' origin.
    const int64_t startMicros = rec.StartMs() * 1000;
    if (!rec.StartMidiTimer()) {
        std::fprintf(stderr, "the timer thread could not be started\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    rec.StopMidiTimer();
    const int64_t beat = 60000 / tempo * 1000;
    std::vector<int64_t> errors;
    {
        std::lock_guard<std::mutex> g(lock);
        for (int64_t at : clicks) {
            const int64_t k = (at - startMicros + beat / 2) / beat;
            errors.push_back(at - (startMicros + k * beat));
        }
    }
    if (errors.empty()) {
        std::printf("no clicks\n");
        return 1;
    }
    std::sort(errors.begin(), errors.end());
    const auto pct = [&](double p) { return errors[std::min(errors.size() - 1, size_t(p * double(errors.size())))]; };
    const char* const priorities[] = { "normal", "real time (RLIMIT_RTPRIO)", "real time (RealtimeKit)" };
    std::printf("timer thread priority: %s\n", priorities[rec.PriorityObtained()]);
    std::printf("clicks %zu over %d s at %d a minute\n", errors.size(), seconds, tempo);
    std::printf("click error us: min %lld p50 %lld p99 %lld max %lld\n", (long long)errors.front(),
        (long long)pct(0.5), (long long)pct(0.99), (long long)errors.back());
    return 0;
}
