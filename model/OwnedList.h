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
    // Hands every item over to the caller, leaving the list empty.
    std::vector<std::unique_ptr<T>> ReleaseAll() { return std::exchange(m_items, {}); }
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

// An owned list whose items know their place in it. `Upkeep` is told when
// an item enters the list (Enter), when it leaves (Leave) and when its index
// changes (Place); it keeps the items' back links and whatever index their
// owner holds. Items are placed in time proportional to the items whose
// index changes, so appending and removing at the end cost O(1).
template <typename T, typename TOwner, typename Upkeep>
class TPlacedList {
public:
    explicit TPlacedList(TOwner* owner = nullptr)
        : m_owner(owner)
    {
    }
    TPlacedList(const TPlacedList&) = delete;
    TPlacedList& operator=(const TPlacedList&) = delete;
    ~TPlacedList() = default;

    TOwner* Owner() const { return m_owner; }
    int Count() const { return m_list.Count(); }
    bool Empty() const { return m_list.Empty(); }
    T* Get(int index) const { return m_list.Get(index); }
    T* operator[](int index) const { return m_list[index]; }

    T* Add(std::unique_ptr<T> item)
    {
        T* added = m_list.Add(std::move(item));
        Upkeep::Enter(m_owner, added, Count() - 1);
        return added;
    }
    T* Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0)
            index = 0;
        if (index >= Count())
            return Add(std::move(item));
        T* inserted = m_list.Insert(index, std::move(item));
        Upkeep::Enter(m_owner, inserted, index);
        Renumber(index + 1);
        return inserted;
    }
    std::unique_ptr<T> Extract(int index)
    {
        std::unique_ptr<T> item = m_list.Extract(index);
        Upkeep::Leave(m_owner, item.get());
        Renumber(index);
        return item;
    }
    void Delete(int index) { Extract(index).reset(); }
    void Clear()
    {
        for (const auto& item : m_list)
            Upkeep::Leave(m_owner, item.get());
        m_list.Clear();
    }
    // Moves every item of the other list behind this list's items, in order.
    // Into an empty list the upkeep may take the items over as a whole
    // (`MoveAll`, then `Moved` for each item at its index) instead of
    // letting each leave one owner and enter the other.
    void TakeAll(TPlacedList& other)
    {
        if (Empty() && Upkeep::MoveAll(other.m_owner, m_owner)) {
            std::swap(m_list, other.m_list);
            for (int i = 0; i < Count(); ++i)
                Upkeep::Moved(m_owner, m_list[i], i);
            return;
        }
        for (const auto& item : other.m_list)
            Upkeep::Leave(other.m_owner, item.get());
        for (auto& item : other.m_list.ReleaseAll())
            Add(std::move(item));
    }
    // Compares pointers only, like TOwnedList; a live item knows its place.
    int IndexOf(const T* item) const { return m_list.IndexOf(item); }
    void Exchange(int a, int b)
    {
        m_list.Exchange(a, b);
        Upkeep::Place(m_owner, m_list[a], a);
        Upkeep::Place(m_owner, m_list[b], b);
    }

    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    void Renumber(int from)
    {
        for (int i = from; i < Count(); ++i)
            Upkeep::Place(m_owner, m_list[i], i);
    }

    TOwnedList<T> m_list;
    TOwner* m_owner;
};

} // namespace mvd
