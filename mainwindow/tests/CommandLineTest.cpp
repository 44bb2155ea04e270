// Switches are whole tokens: paths that contain "/N" or "/D" stay paths.
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace mvd {
namespace {

// One table row holds the arguments, the extra parameter string, the expected MIDI-off flag, the
// expected trace path and the expected absolute work path.
struct TCase {
    std::vector<std::string> Arguments;
    std::string Param;
    bool MidiOff;
    std::string Trace; // empty: no trace
    std::string Work;
};

TEST(CommandLineTest, SwitchTable)
{
    // The rows cover these cases. "-N", "/N" and "/n" switch MIDI off. A bare file name is joined
    // to /home/u. Of two -D switches the last wins. A bare -D starts no trace. Paths that contain
    // /N or /D stay paths. After "--" every token is a file. The unknown -x is dropped, and the
    // last file wins. A parameter string alone is split on its spaces.
    const TCase cases[] = {
        { { "-N" }, "", true, "", "" },
        { { "lied.mvd" }, "/N", true, "", "/home/u/lied.mvd" },
        { { "-D/home/u/spur.log", "a.mvd" }, "", false, "/home/u/spur.log", "/home/u/a.mvd" },
        { { "-Derste.log", "-D/tmp/zweite.log" }, "", false, "/tmp/zweite.log", "" },
        { { "-D" }, "", false, "", "" },
        { { "/home/u/Noten/Dokumente/lied.mvd" }, "", false, "", "/home/u/Noten/Dokumente/lied.mvd" },
        { { "/home/u/Mein Lied.mvd" }, "", false, "", "/home/u/Mein Lied.mvd" },
        { { "--", "-N", "/N" }, "", false, "", "/N" },
        { { "-x", "eins.mvd", "zwei.mvd" }, "", false, "", "/home/u/zwei.mvd" },
        { {}, "  -N   -D/tmp/p.log ", true, "/tmp/p.log", "" },
        { { "/n" }, "", true, "", "" },
        { { "M\xE4rsche.mvd" }, "", false, "", "/home/u/M\xE4rsche.mvd" },
    };
    for (const TCase& c : cases) {
        // "/home/u" is the directory that relative work names are resolved against.
        const TCommandLine line = ParseCommandLine(c.Arguments, c.Param, "/home/u");
        // The label names the failing row in messages: the last argument, or the parameter string
        // when there are no arguments.
        const std::string label = c.Arguments.empty() ? c.Param : c.Arguments.back();
        EXPECT_EQ(line.MidiOff, c.MidiOff) << label;
        EXPECT_EQ(line.TraceOn, !c.Trace.empty()) << label;
        EXPECT_EQ(line.TracePath, c.Trace) << label;
        EXPECT_EQ(line.Work, c.Work) << label;
    }
}

} // namespace
} // namespace mvd
