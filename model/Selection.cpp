#include "Selection.h"

#include "Bar.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

namespace {
std::vector<TActiveBuffer*>& LiveSelections()
{
    static std::vector<TActiveBuffer*> live;
    return live;
}

template <typename Pred>
void PurgeEntries(Pred pred)
{
    for (TActiveBuffer* s : LiveSelections())
        std::erase_if(s->Entries, pred);
}
} // namespace

TActiveBuffer::TActiveBuffer()
{
    LiveSelections().push_back(this);
}

TActiveBuffer::~TActiveBuffer()
{
    std::erase(LiveSelections(), this);
}

TActiveBuffer& ActiveBuffer()
{
    static TActiveBuffer selection;
    return selection;
}

TActiveBuffer* CreateActiveBuffer()
{
    return new TActiveBuffer;
}

void FreeListWithItems(TActiveBuffer* selection)
{
    selection->Entries.clear();
}

void PurgeSelectionsOfElement(const TScoreElement* e)
{
    PurgeEntries([e](const TSelectionEntry& entry) { return entry.Element == e; });
}

void PurgeSelectionsOfBar(const TBar* bar)
{
    PurgeEntries([bar](const TSelectionEntry& entry) { return entry.Bar == bar; });
}

void AddToSelection(TActiveBuffer* selection, int voice, int bar, int line, int elementIndex)
{
    if (voice < 0 || bar < 0)
        return;
    TScoreElement* e = GetElement(voice, bar, elementIndex);
    if (e == DummyElement)
        return;
    TBar* b = GetBar(voice, bar);
    for (const TSelectionEntry& entry : selection->Entries)
        if (entry.Bar == b && entry.Element == e && entry.Line == line)
            return;
    selection->Entries.push_back({b, voice, e, line});
}

bool SelectionContainsElement(const TActiveBuffer* selection, const TScoreElement* e)
{
    return std::any_of(selection->Entries.begin(), selection->Entries.end(),
                       [e](const TSelectionEntry& entry) { return entry.Element == e; });
}

} // namespace mvd
