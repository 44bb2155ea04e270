/*
 * Checks voices against the bar count a work file can store, and builds the refusal texts that
 * name that limit and the offending voice.
 */
#include "StoredBarLimit.h"

#include "RecordCodecs.h"
#include "Voice.h"
#include "Work.h"

namespace mvd {

bool HasRoomForBars(const TVoice* voice, int64_t added)
{
    // A null voice has no room; the sum is taken in 64 bits, so a large added count cannot wrap
    // past the limit.
    return voice && voice->Bars.Count() + added <= MaxStoredBars;
}

namespace {

std::string Refusal(const std::string& lead, const std::string& bars)
{
    return lead + " Die Stimme h\xE4tte danach " + bars + " Takte; eine Werkdatei h\xE4lt h\xF6"
        "chstens " + std::to_string(MaxStoredBars) + " Takte je Stimme.";
}

} // namespace

std::string BarLimitRefusal(const std::string& lead, int64_t bars)
{
    return Refusal(lead, std::to_string(bars));
}

std::string BarLimitRefusal(const std::string& lead)
{
    return Refusal(lead, "mehr als " + std::to_string(MaxStoredBars));
}

int FirstOverlongVoice(const TWork& work)
{
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        if (work.VoiceList[v]->Bars.Count() > MaxStoredBars)
            return v;
    return -1;
}

std::string VoiceBarsClause(const TWork& work, int voice)
{
    const TVoice& v = *work.VoiceList[voice];
    // A voice without a name is given by its 1-based number, so index 0 reads "Nr. 1"; a named
    // voice is set in quotation marks.
    const std::string name
        = v.Header.Name.empty() ? "Nr. " + std::to_string(voice + 1) : "\x84" + v.Header.Name + "\x93";
    return "Die Stimme " + name + " hat " + std::to_string(v.Bars.Count()) + " Takte";
}

} // namespace mvd
