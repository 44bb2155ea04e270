/*
 * Keeps a doubly linked list of untyped data pointers, with head, tail and a count, plus cursors
 * that walk it both ways. A cursor holds the node that Next will return (Forward) and the node
 * that Prev will return (Backward). Each step moves the returned node to the other side, and the
 * delete calls remove the node on one side through the same unlinking that PopFront uses.
 * Operations report PtrListDone or PtrListNothing, while the delete calls return true when there
 * was nothing to delete.
 */
#include "PtrList.h"

namespace mvd {

namespace {

// Takes node out of the list and frees it, handing out its data.
void UnlinkNode(TPtrList* list, TPtrListNode* node, void** data)
{
    // When the node has no neighbour on one side, the list's head or tail is moved instead:
    // removing B of A B C links A to C, and removing A makes B the head.
    if (node->Prev != nullptr)
        node->Prev->Next = node->Next;
    else
        list->Head = node->Next;
    if (node->Next != nullptr)
        node->Next->Prev = node->Prev;
    else
        list->Tail = node->Prev;
    // data may be null when the caller does not want the pointer back.
    if (data != nullptr)
        *data = node->Data;
    delete node;
    --list->Count;
}

} // namespace

TPtrList::~TPtrList()
{
    ClearPtrList(this);
}

std::unique_ptr<TPtrList> CreatePtrList()
{
    return std::make_unique<TPtrList>();
}

void ClearPtrList(TPtrList* list)
{
    // Walks from the tail through Prev, freeing each node; the fields are then reset so the list
    // can be used again.
    TPtrListNode* node = list->Tail;
    while (node != nullptr) {
        TPtrListNode* prev = node->Prev;
        delete node;
        node = prev;
    }
    list->Head = nullptr;
    list->Tail = nullptr;
    list->Count = 0;
}

int PtrListPushFront(TPtrList* list, void* data)
{
    // The new node's Next is the old head and its Prev is null; in an empty list it also becomes
    // the tail.
    auto* node = new TPtrListNode { list->Head, nullptr, data };
    if (list->Head != nullptr)
        list->Head->Prev = node;
    else
        list->Tail = node;
    list->Head = node;
    ++list->Count;
    return PtrListDone;
}

int PtrListPushBack(TPtrList* list, void* data)
{
    auto* node = new TPtrListNode { nullptr, list->Tail, data };
    if (list->Tail != nullptr)
        list->Tail->Next = node;
    else
        list->Head = node;
    list->Tail = node;
    ++list->Count;
    return PtrListDone;
}

int PtrListPopFront(TPtrList* list, void** data)
{
    // On an empty list, data is left untouched.
    if (list->Head == nullptr)
        return PtrListNothing;
    UnlinkNode(list, list->Head, data);
    return PtrListDone;
}

std::unique_ptr<TPtrListCursor> PtrListFirst(TPtrList* list)
{
    // A fresh cursor from the front has nothing behind it, so Prev gives nothing until Next has
    // been called.
    return std::make_unique<TPtrListCursor>(TPtrListCursor { list, list->Head, nullptr });
}

std::unique_ptr<TPtrListCursor> PtrListLast(TPtrList* list)
{
    return std::make_unique<TPtrListCursor>(TPtrListCursor { list, nullptr, list->Tail });
}

void FreePtrListCursor(std::unique_ptr<TPtrListCursor>& cursor)
{
    cursor.reset();
}

int PtrListCursorNext(TPtrListCursor* cursor, void** data)
{
    TPtrListNode* node = cursor->Forward;
    if (node == nullptr)
        return PtrListNothing;
    if (data != nullptr)
        *data = node->Data;
    // After returning A of A B, Backward is A and Forward is B, so a Prev call would return A
    // again.
    cursor->Backward = node;
    cursor->Forward = node->Next;
    return PtrListDone;
}

int PtrListCursorPrev(TPtrListCursor* cursor, void** data)
{
    TPtrListNode* node = cursor->Backward;
    if (node == nullptr)
        return PtrListNothing;
    if (data != nullptr)
        *data = node->Data;
    cursor->Forward = node;
    cursor->Backward = node->Prev;
    return PtrListDone;
}

bool PtrListCursorDeleteForward(TPtrListCursor* cursor, void** data)
{
    // Removes the node last passed going forward, the one Prev would return; Forward stays, so the
    // walk goes on with the same next node. A cursor stays usable only while the nodes it holds
    // remain in the list.
    TPtrListNode* node = cursor->Backward;
    if (node == nullptr)
        return true;
    cursor->Backward = node->Prev;
    UnlinkNode(cursor->List, node, data);
    return false;
}

bool PtrListCursorDeleteBackward(TPtrListCursor* cursor, void** data)
{
    // Removes the node that Next would return; Backward stays.
    TPtrListNode* node = cursor->Forward;
    if (node == nullptr)
        return true;
    cursor->Forward = node->Next;
    UnlinkNode(cursor->List, node, data);
    return false;
}

} // namespace mvd
