// The player on its own thread with the real clock while the main thread
// goes on changing the data and sounding notes. Nothing here measures time:
// it shows that the locks hold (run it under ThreadSanitizer too).
#include "MidiPlayer.h"

#include "MidiTestSupport.h"
#include "TrackOutputs.h"

#include "TraceLog.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace mvd::test {
namespace {

    bool WaitUntilStopped(const TMidiPlayer& player)
    {
        for (int i = 0; i < 2000 && player.StateValue() != PlayerStopped; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return player.StateValue() == PlayerStopped;
    }

    TEST(MidiPlayerThread, PlaysWhileAnotherThreadAppendsAndSoundsNotes)
    {
        TRecordingDevices devices;
        TMidiData data;
        data.SetPPQN(1000);
        data.AddTrack(1);
        const uint8_t tempo[] = { 0x00, 0x61, 0xA8 }; // 25 ms a quarter
        data.GetTrack(0)->InsertMetaEvent(0, 0x51, 3, tempo);
        TTrackOutputs outputs;
        outputs.SetMidiData(&data);
        outputs.SetActive(true);
        std::atomic<int> markers { 0 };
        data.SetNotification([&](uint32_t) { ++markers; });
        outputs.OnMetaEvent = [] {};
        TMidiPlayer player;
        player.BoostPriority = true;
        player.SetTimerResolution(1);
        player.SetTrackOutputs(&outputs);
        std::atomic<int> stops { 0 };
        player.OnStop = [&] { ++stops; };
        player.SetHoldAtEnd(true);
        player.SetPlay(true);

        TMidiOutputPort single;
        single.SetActive(true);
        std::thread builder([&] {
            int32_t previous = 0;
            for (int bar = 0; bar < 40; ++bar) {
                // 1.5 s ahead, even on a busy machine, and after the previous
                // bar even when the player's thread has not moved meanwhile.
                const int32_t tick = std::max(player.Position() + 60000, previous + 1000);
                previous = tick;
                auto& track = *data.GetTrack(1);
                track.InsertMarker(tick, uint32_t(bar));
                track.InsertEvent(tick, { 0x90, uint8_t(40 + bar), 90, nullptr }, 0);
                track.InsertEvent(tick + 500, { 0x80, uint8_t(40 + bar), 0, nullptr }, 0);
                track.InsertEvent(tick / 2, { 0xB0, 7, uint8_t(bar), nullptr }, 0);
                single.OutEvent({ 0x91, 70, 50, nullptr });
                single.AllNotesOff();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            player.SetHoldAtEnd(false);
        });
        builder.join();
        ASSERT_TRUE(WaitUntilStopped(player));
        // The stop is announced on the player's thread just after its state
        // changed.
        for (int i = 0; i < 400 && stops == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(markers, 40);
        int noteOns = 0;
        for (const auto& m : devices.Out0->Messages())
            noteOns += (m.Status == 0x90 && m.Data2 > 0) ? 1 : 0;
        EXPECT_EQ(noteOns, 40);

        // A stop from the main thread joins the player's thread.
        player.SetPosition(0);
        player.SetPlay(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        player.Stop();
        EXPECT_EQ(player.StateValue(), PlayerStopped);
    }

    // The user's RLIMIT_RTPRIO at 0, as for an ordinary desktop user, for
    // as long as it lives.
    class TNoRealtimeLimit {
    public:
        TNoRealtimeLimit()
        {
            getrlimit(RLIMIT_RTPRIO, &Saved);
            rlimit none = Saved;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_RTPRIO, &none);
        }
        ~TNoRealtimeLimit() { setrlimit(RLIMIT_RTPRIO, &Saved); }

    private:
        rlimit Saved {};
    };

    // Plays one note to its end and waits for the stop.
    TPlayerPriority PlayOnce(TMidiPlayer& player)
    {
        player.SetPosition(0);
        player.SetPlay(true);
        EXPECT_TRUE(WaitUntilStopped(player));
        return player.PriorityObtained();
    }

    TEST(MidiPlayerThread, AsksTheDesktopForRealTimeAndNotesNormalPriorityOnce)
    {
        TNoRealtimeLimit noLimit;
        TRecordingDevices devices;
        TMidiData data;
        data.SetPPQN(1000);
        data.AddTrack(1);
        data.GetTrack(1)->InsertEvent(10, { 0x90, 60, 90, nullptr }, 0);
        data.GetTrack(1)->InsertEvent(20, { 0x80, 60, 0, nullptr }, 0);
        TTrackOutputs outputs;
        outputs.SetMidiData(&data);
        outputs.SetActive(true);
        TMidiPlayer player;
        player.BoostPriority = true;
        player.SetTimerResolution(1);
        player.SetTrackOutputs(&outputs);

        std::mutex lock;
        std::vector<std::pair<int64_t, int>> asked;
        bool grant = true;
        PlayerHooks().MakeThreadRealtime = [&](int64_t thread, int priority) {
            std::lock_guard<std::mutex> g(lock);
            asked.emplace_back(thread, priority);
            return grant;
        };
        EXPECT_EQ(PlayOnce(player), PriorityRealtimeKit);
        {
            std::lock_guard<std::mutex> g(lock);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].first, int64_t(::gettid())); // the player's thread, not this one
            EXPECT_GT(asked[0].first, 0);
            EXPECT_EQ(asked[0].second, PlayerRealtimePriority);
            grant = false;
        }

        // Refused: normal priority, said once in the trace however often.
        const std::filesystem::path trace = std::filesystem::temp_directory_path()
            / ("mvd-player-trace-" + std::to_string(::getpid()) + ".txt");
        StartDebugLog(trace.string());
        TraceOn = 1;
        EXPECT_EQ(PlayOnce(player), PriorityNormal);
        EXPECT_EQ(PlayOnce(player), PriorityNormal);
        TraceOn = 0;
        std::ifstream file(trace);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::filesystem::remove(trace);
        size_t notes = 0;
        for (size_t at = text.find("normaler Priorit"); at != std::string::npos; at = text.find("normaler Priorit", at + 1))
            ++notes;
        EXPECT_EQ(notes, 1u) << text;
        PlayerHooks() = TPlayerHooks();
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(asked.size(), 3u);
    }

} // namespace
} // namespace mvd::test
