/*
 * Tests the trace log. StartDebugLog writes a start line to a new file. While TraceOn is set,
 * TTraceScope writes an entry line on construction and an exit line on destruction, and DebugLog
 * writes free text. Each line is stamped with a tick from the clock given to SetTraceClock. The
 * fixture installs a counting clock so every tick is known, and afterwards it resets the clock,
 * TraceOn and TraceFilePath so that later tests start from the same state.
 */
#include "TraceLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace mvd::test {
namespace {

uint64_t Tick = 0;

// Every reading advances the clock by one millisecond.
uint64_t CountingClock()
{
    return Tick++;
}

class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tick = 1000;
        SetTraceClock(CountingClock);
        // Naming the file after the test keeps tests from sharing a log. Removing it first means
        // Log reads only what this test wrote.
        m_path = ::testing::TempDir() + "mvd_trace_"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::remove(m_path.c_str());
    }

    void TearDown() override
    {
        std::remove(m_path.c_str());
        SetTraceClock(nullptr);
        TraceOn = 0;
        TraceFilePath.clear();
    }

    std::string Log() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string m_path;
};

TEST_F(TraceLogTest, RoutinesWriteEntryAndExitLinesWithTheirTicks)
{
    {
        // The earlier content is absent from the expected log, so StartDebugLog replaces an
        // existing file rather than appending.
        std::ofstream old(m_path);
        old << "from an earlier run\n";
    }
    TraceOn = 1;
    StartDebugLog(m_path);
    {
        TTraceScope outer("notenwindowPaint");
        TTraceScope inner("anzeige_aktualisieren");
        DebugLog("LOtabsetChange NewTab=2 Nr=5");
    }
    // Ticks 1000 to 1005 are taken in order by the start line, the two entries, the message and
    // the two exits. Scopes close innermost first, and exit lines are indented one column more.
    EXPECT_EQ(Log(),
        "Start @ 1000\n"
        "[1001]  A notenwindowPaint\n"
        "[1002]  A anzeige_aktualisieren\n"
        "[1003]  LOtabsetChange NewTab=2 Nr=5\n"
        "[1004]   E anzeige_aktualisieren\n"
        "[1005]   E notenwindowPaint\n");
}

TEST_F(TraceLogTest, ScopeWritesNothingWhileTracingIsOff)
{
    StartDebugLog(m_path);
    {
        TTraceScope scope("notenwindowPaint");
    }
    EXPECT_EQ(Log(), "Start @ 1000\n");
}

TEST_F(TraceLogTest, UnwritableFileIsIgnored)
{
    TraceOn = 1;
    // A path in a missing folder must not make StartDebugLog or the later writes fail.
    StartDebugLog(::testing::TempDir() + "no_such_folder/trace.log");
    TTraceScope scope("Routine");
    DebugLog("text");
    SUCCEED();
}

} // namespace
} // namespace mvd::test
