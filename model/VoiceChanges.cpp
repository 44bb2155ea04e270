#include "VoiceChanges.h"

#include "Voice.h"
#include "Work.h"

#include <unordered_map>

namespace mvd {

namespace {

struct TStamps {
    uint64_t Latest = 0;
    // Entries stay when a voice goes: the next voice at its address is
    // stamped when it is made (CreateVoice).
    std::unordered_map<const TVoice*, uint64_t> ByVoice;
    // The voice stamped last: an edit stamps the same voice many times.
    const TVoice* LastVoice = nullptr;
    uint64_t* LastSlot = nullptr;
};

TStamps& Stamps()
{
    thread_local TStamps stamps;
    return stamps;
}

} // namespace

void NoteVoiceChanged(const TVoice* voice)
{
    if (!voice)
        return;
    TStamps& s = Stamps();
    if (voice != s.LastVoice) {
        // References into an unordered map stay valid as it grows.
        s.LastSlot = &s.ByVoice[voice];
        s.LastVoice = voice;
    }
    *s.LastSlot = ++s.Latest;
}

void NoteAllVoicesChanged(const TWork& work)
{
    for (const auto& voice : work.VoiceList)
        NoteVoiceChanged(voice.get());
}

uint64_t VoiceChangeStamp(const TVoice* voice)
{
    const TStamps& s = Stamps();
    const auto found = s.ByVoice.find(voice);
    return found == s.ByVoice.end() ? 0 : found->second;
}

uint64_t LatestVoiceChangeStamp()
{
    return Stamps().Latest;
}

} // namespace mvd
