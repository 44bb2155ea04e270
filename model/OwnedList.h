// An index-addressed list that owns its items through unique_ptr, used for
// the voices of a work, the bars of a voice and similar model lists. Checked
// access throws EListError like a list index error; unchecked access is for
// inner loops that have already checked the index.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mvd {

class EListError : public std::out_of_range {
public:
    explicit EListError(int index)
        : std::out_of_range("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")")
    {
    }
};

template <typename T>
class TOwnedList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    bool Empty() const { return m_items.empty(); }

    // Checked access: an index outside the list raises EListError.
    T* Get(int index) const
    {
        if (index < 0 || index >= Count())
            throw EListError(index);
        return m_items[static_cast<size_t>(index)].get();
    }
    // Unchecked access for callers that have tested the index.
    T* operator[](int index) const { return m_items[static_cast<size_t>(index)].get(); }

    T* Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    // Inserts at index; an index at or beyond the end appends.
    T* Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0)
            index = 0;
        if (index >= Count())
            return Add(std::move(item));
        auto it = m_items.insert(m_items.begin() + index, std::move(item));
        return it->get();
    }
    // Removes the item at index and hands its ownership to the caller.
    std::unique_ptr<T> Extract(int index)
    {
        if (index < 0 || index >= Count())
            throw EListError(index);
        std::unique_ptr<T> item = std::move(m_items[static_cast<size_t>(index)]);
        m_items.erase(m_items.begin() + index);
        return item;
    }
    void Delete(int index) { Extract(index).reset(); }
    void Clear() { m_items.clear(); }
    int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_items[static_cast<size_t>(i)].get() == item)
                return i;
        return -1;
    }
    void Exchange(int a, int b) { std::swap(m_items.at(static_cast<size_t>(a)), m_items.at(static_cast<size_t>(b))); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

} // namespace mvd
