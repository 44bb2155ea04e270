// How closely the player's thread keeps time with the real clock: plays a
// file of N seconds (default 60) through a device that stamps every message
// with CLOCK_MONOTONIC, and prints percentiles of
//   - the send error: stamp minus the event's ideal time from the tempo map,
//     which by design includes up to one timer step plus one tick, and
//   - the delay beyond that design bound (send error minus one timer step
//     and one tick, at least 0): what the thread and the scheduler add,
//   - the wake-up jitter: stamp minus the timer deadline it was sent on,
//     approximately (the deadlines are counted from the start).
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

struct TStamps {
    std::mutex Lock;
    std::vector<std::pair<int64_t, uint8_t>> Sent; // time, key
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
        Stamps->Sent.emplace_back(now, data1);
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
    const int64_t start = NowMicros();
    player.SetPlay(true);
    while (player.StateValue() != PlayerStopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::vector<double> error, beyond, jitter;
    std::lock_guard<std::mutex> g(stamps.Lock);
    for (size_t i = 0; i < stamps.Sent.size() && i < idealMs.size(); ++i) {
        const double sentMs = double(stamps.Sent[i].first - start) / 1000.0;
        error.push_back(sentMs - idealMs[i]);
        beyond.push_back(std::max(0.0, error.back() - resolution - 0.5));
        const double sinceStart = sentMs;
        jitter.push_back(sinceStart - resolution * double(int64_t(sinceStart / resolution)));
    }
    std::printf("%d s, timer every %d ms, %zu notes sent of %zu\n", seconds, resolution, stamps.Sent.size(),
        idealMs.size());
    Report("send error", error);
    Report("beyond step and tick", beyond);
    Report("wake-up jitter", jitter);
    MidiDevices() = TMidiDeviceTable();
    return 0;
}
