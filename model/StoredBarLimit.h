// A work file stores a voice's bar count in 16 bits (MaxStoredBars): a
// longer voice could be neither saved nor kept in a rescue copy. Every
// command that adds bars asks here first and, where the voice would grow
// past the limit, refuses with these words and leaves the work as it was.
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

struct TVoice;
struct TWork;

// Whether the voice can take `added` bars more and still be stored whole.
bool HasRoomForBars(const TVoice* voice, int64_t added);
// "<lead> Die Stimme hätte danach <bars> Takte; eine Werkdatei hält
// höchstens 32767 Takte je Stimme."
std::string BarLimitRefusal(const std::string& lead, int64_t bars);
// The same where the count is not known, only that it is too large: "...
// hätte danach mehr als 32767 Takte; ...".
std::string BarLimitRefusal(const std::string& lead);
// The index of the first voice longer than a file stores; -1 when every
// voice fits.
int FirstOverlongVoice(const TWork& work);
// "Die Stimme „<name>“ hat <bars> Takte" (a voice without a name by its
// number), for the messages that refuse to store such a voice.
std::string VoiceBarsClause(const TWork& work, int voice);

} // namespace mvd
