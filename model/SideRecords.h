// Fields that nearly every object of a kind leaves in one of a few resting
// states (all zero, say), kept beside the objects: an object holds a 4-byte
// code that names a resting state or a record of its own in a table shared
// by all objects of the kind. A large work so carries such fields for the
// few objects that use them, not for each of its hundreds of thousands.
//
// A value type T lists its resting states with T::RestingStates(), the
// first being the state of a slot made from nothing (and of one moved
// from). Copies of a slot take their own record; a slot set back to a resting state or destroyed gives
// its record back. Like the model, the tables serve one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace mvd {

// Records in chunks that never move: growing the table copies nothing, and
// a record handed out stays where it is while others are added. Made on
// first use and never destroyed, so that objects freed while the program
// ends still find it.
template <typename T>
class TSideTable {
public:
    static TSideTable& Instance()
    {
        static TSideTable* table = new TSideTable;
        return *table;
    }

    T& operator[](uint32_t i) { return m_chunks[i / ChunkSize][i % ChunkSize]; }

    uint32_t Take()
    {
        if (!m_free.empty()) {
            const uint32_t i = m_free.back();
            m_free.pop_back();
            return i;
        }
        if (m_used == m_chunks.size() * ChunkSize)
            m_chunks.push_back(std::make_unique<T[]>(ChunkSize));
        return m_used++;
    }
    void Give(uint32_t i) { m_free.push_back(i); }
    // Records handed out and not given back.
    std::size_t InUse() const { return m_used - m_free.size(); }

private:
    static constexpr uint32_t ChunkSize = 4096;
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::vector<uint32_t> m_free;
    uint32_t m_used = 0;
};

template <typename T>
class TSideRecordSlot {
public:
    TSideRecordSlot() = default;
    TSideRecordSlot(const TSideRecordSlot& other) { Set(other.Get()); }
    TSideRecordSlot(TSideRecordSlot&& other) noexcept
        : m_code(std::exchange(other.m_code, 0))
    {
    }
    TSideRecordSlot& operator=(const TSideRecordSlot& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }
    TSideRecordSlot& operator=(TSideRecordSlot&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_code = std::exchange(other.m_code, 0);
        }
        return *this;
    }
    ~TSideRecordSlot() { Release(); }

    const T& Get() const
    {
        if (m_code < RestingCount())
            return Resting()[m_code];
        return TSideTable<T>::Instance()[m_code - RestingCount()];
    }
    void Set(const T& value)
    {
        for (uint32_t code = 0; code < RestingCount(); ++code)
            if (value == Resting()[code]) {
                if (m_code >= RestingCount())
                    TSideTable<T>::Instance().Give(m_code - RestingCount());
                m_code = code;
                return;
            }
        // A record taken before the value is copied: value may be a record
        // of the same table, which taking one does not move.
        if (m_code < RestingCount())
            m_code = TSideTable<T>::Instance().Take() + RestingCount();
        TSideTable<T>::Instance()[m_code - RestingCount()] = value;
    }
    template <typename Change>
    void Edit(Change change)
    {
        T value = Get();
        change(value);
        Set(value);
    }
    bool HasOwnRecord() const { return m_code >= RestingCount(); }

private:
    void Release()
    {
        if (m_code >= RestingCount())
            TSideTable<T>::Instance().Give(m_code - RestingCount());
        m_code = 0;
    }
    static std::span<const T> Resting() { return T::RestingStates(); }
    static uint32_t RestingCount() { return static_cast<uint32_t>(T::RestingStates().size()); }

    uint32_t m_code = 0;
};

} // namespace mvd
