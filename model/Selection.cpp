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
    // What the live selections named when the batch met its first freed
    // item, sorted: they cannot change while it runs, so only the freed
    // items among these are collected, not every item freed.
    bool Named = false;
    std::vector<const TScoreElement*> NamedElements;
    std::vector<const TBar*> NamedBars;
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

// std::less: pointers into different allocations have no order under "<".
template <typename T> bool SortedContains(const std::vector<T>& sorted, T value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value, std::less<>());
}

template <typename T> void SortPointers(std::vector<T>& pointers)
{
    std::sort(pointers.begin(), pointers.end(), std::less<>());
}

void NoteWhatSelectionsName(TPurgeBatchState& batch)
{
    batch.Named = true;
    for (const TActiveBuffer* s : LiveSelections())
        for (const TSelectionEntry& entry : s->Entries) {
            batch.NamedElements.push_back(entry.Element);
            batch.NamedBars.push_back(entry.Bar);
        }
    SortPointers(batch.NamedElements);
    SortPointers(batch.NamedBars);
}

// Purges the entries whose member names the item now, or collects the item
// for the batch that is open when a selection names it.
template <typename T, typename Member>
void PurgeOrCollect(const T* item, std::vector<const T*>& named, std::vector<const T*>& collected, Member member)
{
    TPurgeBatchState& batch = PurgeBatch();
    if (batch.Depth > 0) {
        if (!batch.Named)
            NoteWhatSelectionsName(batch);
        if (!named.empty() && SortedContains(named, item))
            collected.push_back(item);
    } else if (AnySelectionHasEntries()) {
        PurgeEntries([item, member](const TSelectionEntry& entry) { return entry.*member == item; });
    }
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
        SortPointers(batch.Elements);
        SortPointers(batch.Bars);
        PurgeEntries([&batch](const TSelectionEntry& entry) {
            return SortedContains(batch.Elements, static_cast<const TScoreElement*>(entry.Element))
                || SortedContains(batch.Bars, static_cast<const TBar*>(entry.Bar));
        });
    }
    batch.Named = false;
    batch.NamedElements.clear();
    batch.NamedBars.clear();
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
    PurgeOrCollect(e, PurgeBatch().NamedElements, PurgeBatch().Elements, &TSelectionEntry::Element);
}

void PurgeSelectionsOfBar(const TBar* bar)
{
    PurgeOrCollect(bar, PurgeBatch().NamedBars, PurgeBatch().Bars, &TSelectionEntry::Bar);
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
