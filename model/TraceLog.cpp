/*
 * Writes the trace log through a replaceable millisecond clock. StartDebugLog records the path in
 * TraceFilePath and empties the file, and DebugLog appends stamped lines to that path. TTraceScope
 * brackets a routine with "A " and " E " lines. Lines written before StartDebugLog find an empty
 * path and are dropped.
 */
#include "TraceLog.h"

#include <chrono>
#include <cstdio>

namespace mvd {

namespace {

uint64_t SteadyMilliseconds()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// SetTraceClock swaps this pointer, so every later tick count uses the new clock.
uint64_t (*Clock)() = SteadyMilliseconds;

// The file is opened and closed for every line, so that what was written
// survives a crash.
void WriteLine(const std::string& path, const char* mode, std::string_view line)
{
    // This is the case before StartDebugLog has run.
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file)
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

} // namespace

uint64_t TraceTickCount()
{
    return Clock();
}

void SetTraceClock(uint64_t (*clock)())
{
    Clock = clock ? clock : SteadyMilliseconds;
}

void StartDebugLog(const std::string& path)
{
    TraceFilePath = path;
    // "wb" truncates the file; each DebugLog line then opens it again with "ab".
    WriteLine(path, "wb", "Start @ " + std::to_string(TraceTickCount()));
}

void DebugLog(std::string_view text)
{
    std::string line = "[" + std::to_string(TraceTickCount()) + "]  ";
    line += text;
    WriteLine(TraceFilePath, "ab", line);
}

TTraceScope::TTraceScope(std::string_view routine)
    : m_active(TraceOn != 0)
{
    if (!m_active)
        return;
    m_routine = routine;
    DebugLog("A " + m_routine);
}

TTraceScope::~TTraceScope()
{
    if (m_active)
        DebugLog(" E " + m_routine);
}

} // namespace mvd
