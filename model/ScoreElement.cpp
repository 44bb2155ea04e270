#include "ScoreElement.h"

#include "ElementIds.h"
#include "Selection.h"
#include "SlotPool.h"
#include "Work.h"

#include <memory>
#include <vector>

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

// ---- extras ------------------------------------------------------------------

namespace {

const TElementExtras RestingExtras[] = { {}, { nullptr, 0, -1, -1, -1, 0 } };

// The records of the elements that have one, in chunks that never move:
// growing the table copies nothing, and a record handed out by Get stays
// where it is while others are added. Made on first use and never
// destroyed, so that elements freed while the program ends still find it.
class TExtrasTable {
public:
    TElementExtras& operator[](uint32_t i) { return m_chunks[i / ChunkSize][i % ChunkSize]; }

    uint32_t Take()
    {
        if (!m_free.empty()) {
            const uint32_t i = m_free.back();
            m_free.pop_back();
            return i;
        }
        if (m_used == m_chunks.size() * ChunkSize)
            m_chunks.push_back(std::make_unique<TElementExtras[]>(ChunkSize));
        return m_used++;
    }
    void Give(uint32_t i) { m_free.push_back(i); }

private:
    static constexpr uint32_t ChunkSize = 4096;
    std::vector<std::unique_ptr<TElementExtras[]>> m_chunks;
    std::vector<uint32_t> m_free;
    uint32_t m_used = 0;
};

TExtrasTable& ExtrasTable()
{
    static TExtrasTable* table = new TExtrasTable;
    return *table;
}

} // namespace

TElementExtrasSlot::TElementExtrasSlot(const TElementExtrasSlot& other)
{
    Set(other.Get());
}

TElementExtrasSlot& TElementExtrasSlot::operator=(const TElementExtrasSlot& other)
{
    if (this != &other)
        Set(other.Get());
    return *this;
}

TElementExtrasSlot::~TElementExtrasSlot()
{
    Set(RestingExtras[0]);
}

const TElementExtras& TElementExtrasSlot::Get() const
{
    if (m_code < FirstRecord)
        return RestingExtras[m_code];
    return ExtrasTable()[m_code - FirstRecord];
}

void TElementExtrasSlot::Set(const TElementExtras& extras)
{
    for (uint32_t code = 0; code < FirstRecord; ++code)
        if (extras == RestingExtras[code]) {
            if (m_code >= FirstRecord)
                ExtrasTable().Give(m_code - FirstRecord);
            m_code = code;
            return;
        }
    if (m_code < FirstRecord)
        m_code = ExtrasTable().Take() + FirstRecord;
    ExtrasTable()[m_code - FirstRecord] = extras;
}

void ResetDummyElement()
{
    g_dummy = g_dummyInitial;
}

void TElementDeleter::operator()(TScoreElement* e) const
{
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
    e->Extras.Set(RestingExtras[1]);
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
