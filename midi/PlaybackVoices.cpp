/*
 * Decides voice questions for the playback dialog from the work, the layouts and the cursor. It
 * answers which voices may be played and which play on the drum channel, and which voices are
 * linked to the current one. It also gives the voices of the current layout line, evenly spread
 * pan values and a default MIDI file name. The functions are independent and keep no state.
 */
#include "PlaybackVoices.h"

#include "Bar.h"
#include "Layout.h"
#include "PlaybackKeys.h"
#include "LayoutItem.h"
#include "Delphi.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "Voice.h"
#include "Work.h"
#include "WorkHeader.h"

#include <filesystem>

namespace mvd {

bool OfferedForPlayback(const TVoice& voice)
{
    constexpr int TablatureClef = 10, NoClef = 11, LastClef = 15;
    for (int b = 0; b < voice.Bars.Count(); ++b) {
        // The clef code is the header's low six bits.
        const int clef = voice.Bars[b]->Header.Clef & 0x3F;
        if (clef == TablatureClef || clef == NoClef || clef > LastClef)
            return false;
    }
    return true;
}

bool PlaysAsPercussion(const TVoice& voice)
{
    return voice.Bars.Count() > 0 && (voice.Bars[0]->Header.Clef & 0x3F) == PercussionClef;
}

bool LinkedToCurrentVoice(const TWork& work, int voice, int current)
{
    const int count = work.VoiceList.Count();
    if (voice < 0 || voice >= count || current < 0 || current >= count)
        return false;
    if (voice == current)
        return true;
    const int own = work.VoiceList[voice]->Header.TemplateVoice;
    const int currentTemplate = work.VoiceList[current]->Header.TemplateVoice;
    // own >= 0 keeps two voices that both have a negative template value from counting as linked.
    return voice == currentTemplate || (own >= 0 && own == currentTemplate) || own == current;
}

bool CurrentLineVoices(std::vector<int>& voices)
{
    voices.clear();
    const int layout = Cursor.CurrentLayout;
    if (layout < 0 || layout >= LayoutList().Count())
        return false;
    const TLayoutItemList& items = LayoutList()[layout]->Items;
    const int item = Cursor.aktzeile;
    if (item < 0 || item >= items.Count() || items[item]->Kind != ItemSystemLine)
        return false;
    // A line with no matching sheet still returns true with an empty list; a negative bar pointer
    // is read as 0.
    if (const TSystemDef* sheet = FindSystemDefOfLine(items, item, std::max(Cursor.LO_taktzeiger, 0)))
        for (int s = 0; s < sheet->Staves.Count(); ++s)
            voices.push_back(sheet->Staves[s]->Voice);
    return true;
}

std::vector<int> SpreadPans(int n)
{
    std::vector<int> pans;
    if (n == 1)
        pans.push_back(0);
    for (int i = 0; n > 1 && i < n; ++i)
        pans.push_back(int(Round(double(i) / (n - 1) * 200.0 - 100.0)));
    return pans;
}

std::string ProposedMidiFileName(const std::string& workPath, const std::string& midiFolder)
{
    namespace fs = std::filesystem;
    if (workPath.empty() || workPath == AnonymousWorkPath)
        return (fs::path(midiFolder) / "ANONYMUS.mid").string();
    // replace_extension also appends .mid to a name without an extension.
    return fs::path(workPath).replace_extension(".mid").string();
}

} // namespace mvd
