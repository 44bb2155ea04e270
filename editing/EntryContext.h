// What note entry reads around the input cursor: the cursor voice and bar,
// the template voice, the nominal length that entry fills, and the format
// set of the keyboard layout.
#pragma once

#include "Bar.h"
#include "FormatSet.h"

namespace mvd {

struct TBar;
struct TScoreElement;
struct TVoice;

// The voice's template voice, or -1: an index naming no voice or the voice
// itself counts as none, as stored works may carry any value.
int TemplateVoiceOf(int voiceIndex);
// The bar of the same index in the voice's template voice, or nullptr when
// the voice has no template voice or that voice has no such bar.
TBar* TemplateBarOf(int voiceIndex, int barIndex);
// The bar's nominal length, or that of the template voice's bar.
int EntryNominalLength(int voiceIndex, int barIndex);
// The layer count for entry, 0 (chord entry) to 4.
int EntryLayerCount();
// "Schlagzeug" for the percussion layout, "Transkription" for tablature,
// "Eingabe" otherwise.
TFormatSet EntryFormatSet();
void FormatEntryBar(TBar* bar);
// The elements of a bar as plain pointers, for range loops.
class TBarElements {
public:
    explicit TBarElements(const TBar* bar)
        : m_list(bar->Elements)
    {
    }
    struct TIterator {
        const TElementList* List;
        int Index;
        TScoreElement* operator*() const { return (*List)[Index]; }
        TIterator& operator++()
        {
            ++Index;
            return *this;
        }
        bool operator!=(const TIterator& other) const { return Index != other.Index; }
    };
    TIterator begin() const { return { &m_list, 0 }; }
    TIterator end() const { return { &m_list, m_list.Count() }; }

private:
    const TElementList& m_list;
};

// The element at the index, or nullptr.
TScoreElement* ElementAt(TBar* bar, int index);

} // namespace mvd
