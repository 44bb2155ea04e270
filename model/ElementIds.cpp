#include "ElementIds.h"

#include "Bar.h"
#include "Work.h"

namespace mvd {

int32_t NextElementId(TWorkHeader& header)
{
    // Wraps instead of overflowing; a work never holds 2^31 elements.
    header.NextElementId = static_cast<int32_t>(static_cast<uint32_t>(header.NextElementId) + 1u);
    return header.NextElementId;
}

bool FindElementById(int32_t id, int& voice, int& bar, int& index)
{
    const TStimmenListe& voices = VoiceList();
    for (int v = 0; v < voices.Count(); ++v) {
        const TTakteListe& bars = voices[v]->Bars;
        for (int b = 0; b < bars.Count(); ++b) {
            const TElementList& elements = bars[b]->Elements;
            for (int i = 0; i < elements.Count(); ++i) {
                if (elements[i]->Id == id) {
                    voice = v;
                    bar = b;
                    index = i;
                    return true;
                }
            }
        }
    }
    return false;
}

TScoreElement* GetElementById(TWork& work, int32_t id, uint16_t& voice, uint16_t& bar, uint16_t& index)
{
    TScoreElement* found = nullptr;
    const TStimmenListe& voices = work.VoiceList;
    for (int v = 0; v < voices.Count() && v <= 0xFFFF; ++v) {
        const TTakteListe& bars = voices[v]->Bars;
        for (int b = 0; b < bars.Count() && b <= 0xFFFF; ++b) {
            const TElementList& elements = bars[b]->Elements;
            // The first match of a bar counts; a later bar with the id wins.
            for (int i = 0; i < elements.Count() && i <= 0xFFFF; ++i) {
                if (elements[i]->Id == id) {
                    found = elements[i];
                    voice = static_cast<uint16_t>(v);
                    bar = static_cast<uint16_t>(b);
                    index = static_cast<uint16_t>(i);
                    break;
                }
            }
        }
    }
    return found;
}

TScoreElement* GetElementById(int32_t id, uint16_t& voice, uint16_t& bar, uint16_t& index)
{
    return GetElementById(ActiveWork(), id, voice, bar, index);
}

void CollectReferencedElements(int32_t id, std::vector<TReferenceRecord>& list)
{
    list.clear();
    const TStimmenListe& voices = VoiceList();
    for (int v = 0; v < voices.Count(); ++v)
        for (const auto& bar : voices[v]->Bars)
            for (const auto& e : bar->Elements)
                if (e->SourceId == id)
                    list.push_back({bar.get(), v, e.get()});
}

} // namespace mvd
