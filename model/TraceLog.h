// The trace log of the switch "/D": time-stamped lines in a file named on
// the command line, for following what the program did before a fault.
// Input and output errors are never reported; a line that cannot be written
// is lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mvd {

// Set by the switch evaluation at start-up.
inline uint8_t TraceOn = 0;
inline std::string TraceFilePath;

// Creates or empties the file and writes "Start @ " with the tick count;
// later lines go to the same file.
void StartDebugLog(const std::string& path);
// Appends "[" tick count "]  " text as one line. Callers write only while
// TraceOn is set.
void DebugLog(std::string_view text);

// Milliseconds of a monotonic clock. Tests put in a fixed clock; nullptr
// restores the real one.
uint64_t TraceTickCount();
void SetTraceClock(uint64_t (*clock)());

// Writes "A " name when it begins and " E " name when it ends, while the
// trace log is on.
class TTraceScope {
public:
    explicit TTraceScope(std::string_view routine);
    ~TTraceScope();
    TTraceScope(const TTraceScope&) = delete;
    TTraceScope& operator=(const TTraceScope&) = delete;

private:
    std::string m_routine; // empty while tracing is off
    bool m_active = false;
};

} // namespace mvd
