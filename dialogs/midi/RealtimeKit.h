// The desktop's real-time service for the MIDI player's thread: RealtimeKit
// (org.freedesktop.RealtimeKit1 on the system bus), which grants audio
// threads of an ordinary user real-time scheduling where the user's
// RLIMIT_RTPRIO allows none. Reached through Qt D-Bus, outside the Qt-free
// MIDI library, which asks through PlayerHooks().
#pragma once

#include <cstdint>

namespace mvd {

// Asks the service to schedule the thread (kernel thread id) in real time
// at the priority, lowered to the service's maximum. The service only
// grants it to a process whose real-time CPU time is limited, so the
// process's RLIMIT_RTTIME is brought down to the service's maximum first.
// False when there is no bus or service, or it refuses.
bool MakeThreadRealtimeThroughRealtimeKit(int64_t threadId, int priority);

// Puts it into PlayerHooks().
void InstallRealtimeKit();

} // namespace mvd
