#include "Selection.h"

#include "Bar.h"
#include "Work.h"

#include <algorithm>
#include <functional>

namespace mvd {

namespace {
// Never destroyed: elements of the current work are still freed, and so
// looked up here, while static objects are torn down at exit.
std::vector<TActiveBuffer*>& LiveSelections()
{
    static auto* live = new std::vector<TActiveBuffer*>;
    return *live;
}

struct TPurgeBatchState {
    int Depth = 0;
    std::vector<const TScoreElement*> Elements;
    std::vector<const TBar*> Bars;
};

TPurgeBatchState& PurgeBatch()
{
    static auto* batch = new TPurgeBatchState;
    return *batch;
}

// Freeing large amounts of a work must stay cheap while nothing is
// selected, which is the usual case.
bool AnySelectionHasEntries()
{
    return std::any_of(LiveSelections().begin(), LiveSelections().end(),
        [](const TActiveBuffer* s) { return !s->Entries.empty(); });
}

template <typename Pred>
void PurgeEntries(Pred pred)
{
    for (TActiveBuffer* s : LiveSelections())
        std::erase_if(s->Entries, pred);
}

// Purges the entries whose member names the item now, or collects the item
// for the batch that is open.
template <typename T, typename Member>
void PurgeOrCollect(const T* item, std::vector<const T*>& collected, Member member)
{
    if (!AnySelectionHasEntries())
        return;
    if (PurgeBatch().Depth > 0)
        collected.push_back(item);
    else
        PurgeEntries([item, member](const TSelectionEntry& entry) { return entry.*member == item; });
}

// std::less: pointers into different allocations have no order under "<".
template <typename T> bool SortedContains(const std::vector<T>& sorted, T value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value, std::less<>());
}
} // namespace

TSelectionPurgeBatch::TSelectionPurgeBatch()
{
    ++PurgeBatch().Depth;
}

TSelectionPurgeBatch::~TSelectionPurgeBatch()
{
    TPurgeBatchState& batch = PurgeBatch();
    if (--batch.Depth > 0)
        return;
    if (!batch.Elements.empty() || !batch.Bars.empty()) {
        std::sort(batch.Elements.begin(), batch.Elements.end(), std::less<>());
        std::sort(batch.Bars.begin(), batch.Bars.end(), std::less<>());
        PurgeEntries([&batch](const TSelectionEntry& entry) {
            return SortedContains(batch.Elements, static_cast<const TScoreElement*>(entry.Element))
                || SortedContains(batch.Bars, static_cast<const TBar*>(entry.Bar));
        });
    }
    batch.Elements.clear();
    batch.Bars.clear();
}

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
    PurgeOrCollect(e, PurgeBatch().Elements, &TSelectionEntry::Element);
}

void PurgeSelectionsOfBar(const TBar* bar)
{
    PurgeOrCollect(bar, PurgeBatch().Bars, &TSelectionEntry::Bar);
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
