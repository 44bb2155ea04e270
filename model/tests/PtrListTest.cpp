/*
 * Exercises a doubly linked list of untyped pointers and its cursors, checking head, tail and
 * count after pushes and pops, and the order seen by walks in both directions. The fixture stores
 * the addresses of its own five ints, so tests compare returned pointers with &values[i] and read
 * them back as ints. A cursor sits in a gap between items: each step returns the item it passes,
 * and a delete removes the item the last step returned.
 */
#include "PtrList.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvd {
namespace {

class PtrListTest : public ::testing::Test {
protected:
    // Appends the addresses of the chosen fixture values in the order given; each index must lie
    // in 0..4.
    void PushBack(std::initializer_list<int> indices)
    {
        for (int i : indices)
            PtrListPushBack(list.get(), &values[i]);
    }
    // The stored values from head to tail, walked by a fresh cursor.
    std::vector<int> Forward()
    {
        std::vector<int> seen;
        auto cursor = PtrListFirst(list.get());
        void* data = nullptr;
        while (PtrListCursorNext(cursor.get(), &data) == PtrListDone)
            seen.push_back(*static_cast<int*>(data));
        return seen;
    }
    // Mirror of Forward: a cursor from PtrListLast steps with PtrListCursorPrev, so only an intact
    // chain of back links gives the reverse order.
    std::vector<int> Backward()
    {
        std::vector<int> seen;
        auto cursor = PtrListLast(list.get());
        void* data = nullptr;
        while (PtrListCursorPrev(cursor.get(), &data) == PtrListDone)
            seen.push_back(*static_cast<int*>(data));
        return seen;
    }
    // The stored pointers point into this array, so it must outlive the list; each value equals
    // its index, which makes a walked sequence read as a list of indices.
    int values[5] = { 0, 1, 2, 3, 4 };
    std::unique_ptr<TPtrList> list = CreatePtrList();
};

TEST_F(PtrListTest, PushAndPopKeepBothEnds)
{
    EXPECT_EQ(PtrListPushFront(list.get(), &values[1]), PtrListDone);
    // With a single item, head and tail are the same node.
    EXPECT_EQ(list->Head, list->Tail);
    PtrListPushFront(list.get(), &values[0]);
    PushBack({ 2 });
    EXPECT_EQ(list->Count, 3);
    EXPECT_EQ(Forward(), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(Backward(), (std::vector<int> { 2, 1, 0 }));

    void* data = nullptr;
    EXPECT_EQ(PtrListPopFront(list.get(), &data), PtrListDone);
    EXPECT_EQ(data, &values[0]);
    // Popping the head must clear the new head's back link, or a backward walk would still reach
    // the removed node.
    EXPECT_EQ(list->Head->Prev, nullptr);
    // A null out-pointer is accepted and discards the popped value.
    EXPECT_EQ(PtrListPopFront(list.get(), nullptr), PtrListDone);
    EXPECT_EQ(PtrListPopFront(list.get(), &data), PtrListDone);
    EXPECT_EQ(data, &values[2]);
    EXPECT_EQ(list->Head, nullptr);
    EXPECT_EQ(list->Tail, nullptr);
    EXPECT_EQ(list->Count, 0);
    // Popping an empty list reports PtrListNothing rather than failing.
    EXPECT_EQ(PtrListPopFront(list.get(), &data), PtrListNothing);
}

TEST_F(PtrListTest, CursorsOnAnEmptyListFindNothing)
{
    void* data = &values[0];
    auto first = PtrListFirst(list.get());
    auto last = PtrListLast(list.get());
    EXPECT_EQ(PtrListCursorNext(first.get(), &data), PtrListNothing);
    EXPECT_EQ(PtrListCursorPrev(last.get(), &data), PtrListNothing);
    // A delete returns true when there is no item to remove, and data is left as it was, as the
    // check below shows.
    EXPECT_TRUE(PtrListCursorDeleteForward(first.get(), &data));
    EXPECT_TRUE(PtrListCursorDeleteBackward(last.get(), &data));
    EXPECT_EQ(data, &values[0]);
    // FreePtrListCursor takes the cursor pointer by reference and sets it to null.
    FreePtrListCursor(first);
    EXPECT_EQ(first, nullptr);
}

TEST_F(PtrListTest, CursorTurnsBackInItsGap)
{
    PushBack({ 0, 1, 2 });
    auto cursor = PtrListFirst(list.get());
    void* data = nullptr;
    PtrListCursorNext(cursor.get(), &data);
    PtrListCursorNext(cursor.get(), &data);
    // After stepping over 0 and 1 the cursor is in the gap after 1; Prev crosses that gap back and
    // returns 1, and the next Next crosses it again and returns 1 once more.
    EXPECT_EQ(PtrListCursorPrev(cursor.get(), &data), PtrListDone);
    EXPECT_EQ(data, &values[1]);
    EXPECT_EQ(PtrListCursorNext(cursor.get(), &data), PtrListDone);
    EXPECT_EQ(data, &values[1]);
}

TEST_F(PtrListTest, DeletingForwardRemovesWhatTheLastStepReturned)
{
    PushBack({ 0, 1, 2 });
    auto cursor = PtrListFirst(list.get());
    void* data = nullptr;
    PtrListCursorNext(cursor.get(), &data);
    // False means the item returned by the last Next, value 0, was removed.
    EXPECT_FALSE(PtrListCursorDeleteForward(cursor.get(), &data));
    EXPECT_EQ(data, &values[0]);
    EXPECT_TRUE(PtrListCursorDeleteForward(cursor.get(), &data)); // nothing behind the cursor now
    EXPECT_EQ(PtrListCursorNext(cursor.get(), &data), PtrListDone);
    EXPECT_EQ(data, &values[1]);
    EXPECT_EQ(list->Head->Data, &values[1]);
    EXPECT_EQ(list->Count, 2);

    // A walk deleting everything it returns empties the list.
    PushBack({ 3 });
    auto walk = PtrListFirst(list.get());
    int steps = 0;
    // Walks over 1, 2 and 3 with null out-pointers; each step removes the item it just passed, so
    // three steps leave nothing.
    while (PtrListCursorNext(walk.get(), nullptr) == PtrListDone) {
        EXPECT_FALSE(PtrListCursorDeleteForward(walk.get(), nullptr));
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(list->Head, nullptr);
    EXPECT_EQ(list->Tail, nullptr);
    EXPECT_EQ(list->Count, 0);
}

TEST_F(PtrListTest, DeletingBackwardMirrorsIt)
{
    PushBack({ 0, 1, 2, 3 });
    auto cursor = PtrListLast(list.get());
    void* data = nullptr;
    // Each backward delete removes the item the last Prev returned, here 3 and then 1, leaving 0
    // and 2 linked in both directions.
    while (PtrListCursorPrev(cursor.get(), &data) == PtrListDone) {
        if (data == &values[3] || data == &values[1]) {
            EXPECT_FALSE(PtrListCursorDeleteBackward(cursor.get(), nullptr));
        }
    }
    EXPECT_EQ(Forward(), (std::vector<int> { 0, 2 }));
    EXPECT_EQ(Backward(), (std::vector<int> { 2, 0 }));
    EXPECT_EQ(list->Count, 2);
}

TEST_F(PtrListTest, ClearEmptiesButLeavesTheDataAlone)
{
    PushBack({ 0, 1, 2 });
    ClearPtrList(list.get());
    EXPECT_EQ(list->Head, nullptr);
    EXPECT_EQ(list->Tail, nullptr);
    EXPECT_EQ(list->Count, 0);
    // A cleared list stays usable: the next push starts a fresh chain.
    PushBack({ 4 });
    EXPECT_EQ(Forward(), std::vector<int> { 4 });
}

} // namespace
} // namespace mvd
