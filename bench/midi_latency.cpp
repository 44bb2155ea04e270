// How closely the player's thread keeps time with the real clock: plays a
// file of N seconds (default 60) through a device that stamps every message
// with CLOCK_MONOTONIC, and prints percentiles of
//   - the send error: stamp minus the event's ideal time from the tempo map;
//   - the timer step: the deadline the player woke for minus the ideal time
//     (0 for a note a late wake-up for an earlier deadline took along),
//     which is what waiting on the timer and the millisecond clock accounts
//     for by design;
//   - the error beyond the step: the rest, stamp minus the later of that
//     deadline and the ideal time: what the thread and the scheduler add
//     (stalls included);
//   - the wake-up lateness of every wake-up, on time or not: woken minus
//     deadline, including stalls.
// The first line says which priority the player's thread got.
//   mvd_midi_latency [SECONDS] [RESOLUTION_MS]
#include "MidiData.h"
#include "MidiDevices.h"
#include "MidiPlayer.h"
#include "TrackOutputs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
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

struct TStamp {
    int64_t Sent; // microseconds
    int64_t Deadline; // microseconds
};

struct TStamps {
    std::mutex Lock;
    std::vector<TStamp> Sent;
    // Written on the player's thread when it wakes, read there when it sends.
    int64_t Deadline = 0;
    std::vector<double> LatenessMs;
};

class TStampingDevice : public TMidiOutDevice {
public:
    explicit TStampingDevice(TStamps* stamps)
        : Stamps(stamps)
    {
    }
    bool Open() override { return true; }
    void Close() override { }
    void SendShort(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        if ((status & 0xF0) != 0x90 || data2 == 0)
            return;
        const int64_t now = NowMicros();
        std::lock_guard<std::mutex> g(Stamps->Lock);
        Stamps->Sent.push_back({ now, Stamps->Deadline });
    }
    void Reset() override { }

private:
    TStamps* Stamps;
};

void Report(const char* what, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    const auto at = [&](double p) { return values[size_t(p * double(values.size() - 1))]; };
    std::printf("%-22s n=%zu  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, values.size(), at(0.5), at(0.99),
        values.back());
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int resolution = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    TStamps stamps;
    TMidiDeviceTable table;
    table.Outputs.push_back({ "Stamps", [&stamps] { return std::make_unique<TStampingDevice>(&stamps); } });
    MidiDevices() = table;

    // 120 a minute at 1000 ticks a quarter: one note every 37 ticks
    // (18.5 ms), so the events fall everywhere between timer steps.
    TMidiData data;
    data.SetPPQN(1000);
    data.AddTrack(1);
    const uint8_t tempo[] = { 0x07, 0xA1, 0x20 };
    data.GetTrack(0)->InsertMetaEvent(0, 0x51, 3, tempo);
    std::vector<double> idealMs;
    for (int32_t tick = 0, i = 0; tick < seconds * 2000; tick += 37, ++i) {
        data.GetTrack(1)->InsertEvent(tick, { 0x90, uint8_t(i % 128), 90, nullptr }, 0);
        data.GetTrack(1)->InsertEvent(tick + 20, { 0x80, uint8_t(i % 128), 0, nullptr }, 0);
        idealMs.push_back(tick / 2.0);
    }
    TTrackOutputs outputs;
    outputs.SetMidiData(&data);
    outputs.SetActive(true);
    TMidiPlayer player;
    player.BoostPriority = true;
    player.SetTimerResolution(resolution);
    player.SetTrackOutputs(&outputs);
    player.OnWake = [&stamps](int64_t deadline, int64_t woke) {
        std::lock_guard<std::mutex> g(stamps.Lock);
        stamps.Deadline = deadline / 1000;
        stamps.LatenessMs.push_back(double(woke - deadline) / 1e6);
    };
    // The player counts from the clock's whole millisecond.
    const int64_t start = NowMicros() / 1000 * 1000;
    player.SetPlay(true);
    while (player.StateValue() != PlayerStopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::vector<double> error, step, beyond;
    std::lock_guard<std::mutex> g(stamps.Lock);
    for (size_t i = 0; i < stamps.Sent.size() && i < idealMs.size(); ++i) {
        const double sentMs = double(stamps.Sent[i].Sent - start) / 1000.0;
        const double deadlineMs = double(stamps.Sent[i].Deadline - start) / 1000.0;
        const double due = std::max(deadlineMs, idealMs[i]);
        error.push_back(sentMs - idealMs[i]);
        step.push_back(due - idealMs[i]);
        beyond.push_back(sentMs - due);
    }
    static const char* const priorities[] = { "normal", "SCHED_FIFO (RLIMIT_RTPRIO)", "RealtimeKit" };
    std::printf("%d s, timer every %d ms, %zu notes sent of %zu, priority %s\n", seconds, resolution,
        stamps.Sent.size(), idealMs.size(), priorities[player.PriorityObtained()]);
    Report("send error", error);
    Report("timer step", step);
    Report("beyond the step", beyond);
    Report("wake-up lateness", stamps.LatenessMs);
    MidiDevices() = TMidiDeviceTable();
    return 0;
}
