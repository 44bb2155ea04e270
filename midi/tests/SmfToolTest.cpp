// The command-line tool bench/mvd_smf, run as a user would.
#include "MidiTestSupport.h"

#include <sys/wait.h>

namespace mvd::test {
namespace {

    // Exit status of one run, which is -1 when the tool could not be started or did not exit
    // normally, and everything it wrote to stdout and stderr.
    struct TRun {
        int Status = -1;
        std::string Out;
    };

    TRun RunTool(const std::string& arguments)
    {
        const auto tool = std::filesystem::path(MVD_BINARY_DIR) / "bench" / "mvd_smf";
        TRun run;
        // Arguments reach the shell as they are, so callers wrap paths in single quotes; 2>&1
        // merges stderr into the captured output.
        if (FILE* pipe = popen((tool.string() + " " + arguments + " 2>&1").c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
                run.Out.append(buf, n);
            const int status = pclose(pipe);
            run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return run;
    }

    TEST(MvdSmf, PlayLogWriteWavAndErrors)
    {
        if (!std::filesystem::exists(std::filesystem::path(MVD_BINARY_DIR) / "bench" / "mvd_smf"))
            GTEST_SKIP() << "mvd_smf not built";
        const auto dir = ScratchDir("tool");
        TMidiData data;
        data.SetPPQN(1000);
        data.AddTrack(1);
        const uint8_t tempo[] = { 0x07, 0xA1, 0x20 }; // 500 000 us
        data.GetTrack(0)->InsertMetaEvent(0, 0x51, 3, tempo);
        data.GetTrack(1)->InsertEvent(0, { 0x90, 60, 100, nullptr }, 0);
        // 1000 ticks at 1000 a quarter and 500 000 µs a quarter put the note-off 500 ms after the
        // note-on, which gives 1 and 501 in the log.
        data.GetTrack(1)->InsertEvent(1000, { 0x80, 60, 0, nullptr }, 0);
        data.SetFileName((dir / "in.mid").string());
        data.SaveToFile();

        const TRun log = RunTool("'" + (dir / "in.mid").string() + "' --play-log --write '"
            + (dir / "out.mid").string() + "'");
        EXPECT_EQ(log.Status, 0);
        // 144 and 128 are the note-on and note-off statuses 0x90 and 0x80, written in decimal.
        EXPECT_EQ(log.Out, "1 1 144 60 100\n501 1 128 60 0\nend 501\n");
        EXPECT_EQ(ReadBytes(dir / "out.mid"), data.SaveToBytes());

        if (std::filesystem::exists("/usr/share/sounds/sf2/default-GM.sf2")) {
            const TRun wav = RunTool("'" + (dir / "in.mid").string() + "' --wav '" + (dir / "out.wav").string() + "'");
            EXPECT_EQ(wav.Status, 0) << wav.Out;
            // 504 ms of playing in 4 ms steps and 2 s of tail, 4 bytes a frame.
            EXPECT_EQ(std::filesystem::file_size(dir / "out.wav"), 44u + 4u * (2504u * 441u / 10u));
        }

        // A valid header chunk is followed by a chunk that is not MTrk; the tool must print one
        // error line and exit with 1.
        WriteBytes(dir / "bad.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96, 'X', 'T', 'r', 'k', 0, 0, 0, 0 });
        const TRun bad = RunTool("'" + (dir / "bad.mid").string() + "'");
        EXPECT_EQ(bad.Status, 1);
        EXPECT_EQ(bad.Out, "Ung\xC3\xBCltige track start ID\n");

        const TRun devices = RunTool("--devices");
        EXPECT_EQ(devices.Status, 0);
    }

} // namespace
} // namespace mvd::test
