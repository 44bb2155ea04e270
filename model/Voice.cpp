/*
 * Makes, resets and frees voices and answers questions about them against the active work's voice
 * list. Dates are day numbers from a clock that tests can replace. CreateVoice resets a fresh
 * voice and gives it a change stamp of its own. ClearVoiceBars frees every bar and empties the
 * offsets and verses while the voice itself stays.
 */
#include "Voice.h"

#include "Selection.h"
#include "VoiceChanges.h"
#include "Work.h"

#include <chrono>
#include <ctime>

namespace mvd {

namespace {

// Days since 30 December 1899 of a civil date (proleptic Gregorian).
int32_t DayNumber(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    // With sys_days arithmetic, 31 December 1899 gives 1 and 1 January 1900 gives 2.
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    const sys_days epoch{std::chrono::year{1899} / December / 30};
    return static_cast<int32_t>((date - epoch).count());
}

int32_t SystemToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r gives the local calendar day, not the UTC one.
    localtime_r(&now, &local);
    return DayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                     static_cast<unsigned>(local.tm_mday));
}

int32_t (*g_clock)() = SystemToday;

} // namespace

int32_t TodayDayNumber()
{
    return g_clock();
}

void SetDayNumberClock(int32_t (*clock)())
{
    g_clock = clock ? clock : SystemToday;
}

std::unique_ptr<TVoice> CreateVoice()
{
    auto voice = std::make_unique<TVoice>();
    ResetVoice(voice.get());
    // A voice where a freed one lay is not the freed one.
    NoteVoiceChanged(voice.get());
    return voice;
}

void ResetVoice(TVoice* voice)
{
    // Assigning a default header first clears every field not set below, such as the name and the
    // composer.
    voice->Header = TVoiceHeader();
    voice->Offsets.clear();
    voice->Verses.clear();
    TVoiceHeader& h = voice->Header;
    h.Setting12 = 1;
    h.DateCreated = TodayDayNumber();
    // A fresh voice counts as changed on the day it was made.
    h.DateChanged = h.DateCreated;
    h.TemplateVoice = -1;
    h.Volume = 128;
    h.Pan = 0;
    h.Byte15 = 13;
}

void ClearVoiceBars(TVoice* voice)
{
    const TSelectionPurgeBatch batch;
    for (const auto& bar : voice->Bars)
        DestroyBar(bar.get());
    voice->Bars.Clear();
    voice->Offsets.clear();
    voice->Verses.clear();
}

void DestroyVoice(TVoice* voice)
{
    ClearVoiceBars(voice);
}

bool IsVoiceReferencedByOthers(const TVoice* voice)
{
    const TStimmenListe& voices = VoiceList();
    // A voice outside the active work's list is referenced by none. Otherwise another voice refers
    // to it when its TemplateVoice equals this index, for example 2 for the third voice. The
    // voice's own TemplateVoice is ignored.
    const int index = voices.IndexOf(voice);
    if (index < 0)
        return false;
    for (const auto& other : voices)
        if (other.get() != voice && other->Header.TemplateVoice == index)
            return true;
    return false;
}

std::string GetVoiceDisplayName(const TVoice* voice)
{
    if (!voice->Header.Name.empty())
        return voice->Header.Name;
    // An unnamed voice shows its 1-based position, so index 0 gives "[Stimme Nr. 1]".
    return "[Stimme Nr. " + std::to_string(VoiceList().IndexOf(voice) + 1) + "]";
}

int SectionIndexOfBar(const TVoice* voice, int bar)
{
    // A bar past the end is clamped to the last bar, and a negative bar gives section 1. Bar 0
    // never opens a section. With bit 0 set on bars 3 and 7, bar 5 lies in section 2 and bar 7 in
    // section 3.
    const int last = std::min(bar, voice->Bars.Count() - 1);
    int section = 1;
    for (int i = 1; i <= last; ++i)
        if (voice->Bars[i]->Header.SectionFlags & 1)
            ++section;
    return section;
}

} // namespace mvd
