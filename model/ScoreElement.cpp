#include "ScoreElement.h"

#include "ElementIds.h"
#include "Selection.h"
#include "SlotPool.h"
#include "Work.h"


namespace mvd {

namespace {
uint64_t g_freeGeneration = 1;

TScoreElement MakeDummy()
{
    TScoreElement e;
    e.Packed[1] = 5;
    return e;
}

const TScoreElement g_dummyInitial = MakeDummy();
TScoreElement g_dummy = MakeDummy();
} // namespace

TScoreElement* const DummyElement = &g_dummy;

void ResetDummyElement()
{
    g_dummy = g_dummyInitial;
}

void TElementDeleter::operator()(TScoreElement* e) const
{
    // The counter is raised before the memory is released, so any cache stamped with the old value
    // is stale.
    ++g_freeGeneration;
    PurgeSelectionsOfElement(e);
    delete e;
}

uint64_t ElementFreeGeneration()
{
    return g_freeGeneration;
}

void* TScoreElement::operator new(std::size_t size)
{
    return AllocatePooled<TScoreElement>(size);
}

void TScoreElement::operator delete(void* p, std::size_t size)
{
    FreePooled<TScoreElement>(p, size);
}

TElementPtr NewElement()
{
    TElementPtr e(new TScoreElement);
    e->Packed[2] = 128;
    SetElementId(e.get(), NextElementId(WorkHeader()));
    SetElementSourceId(e.get(), -1);
    e->LayoutIndex = -1;
    e->PartnerId = -1;
    e->Extras.Set(RestingElementExtras[1]);
    return e;
}

void ClearElement(TScoreElement* e)
{
    if (e == DummyElement)
        return;
    e->Packed.fill(0);
    SetElementSourceId(e, -1);
    e->Extras.Edit([](TElementExtras& x) {
        x.Source = nullptr;
        x.SourceBar = -1;
        x.SourceVoice = -1;
        x.Reserved = 0;
    });
    e->PartnerId = -1;
}

} // namespace mvd
