// A doubly linked list of untyped pointers with separate cursors, for the
// lists the layout and drawing code build and walk in both directions.
// Nodes are allocated one by one, so a node stays put while the list grows
// at either end. The list owns its nodes, never the stored pointers.
#pragma once

#include <cstdint>
#include <memory>

namespace mvd {

struct TPtrListNode {
    TPtrListNode* Next = nullptr; // towards the tail
    TPtrListNode* Prev = nullptr; // towards the head
    void* Data = nullptr;
};

struct TPtrList {
    TPtrListNode* Head = nullptr;
    TPtrListNode* Tail = nullptr;
    int32_t Count = 0;

    TPtrList() = default;
    TPtrList(const TPtrList&) = delete;
    TPtrList& operator=(const TPtrList&) = delete;
    ~TPtrList();
};

// A cursor sits in the gap between Backward (returned by the next backward
// step) and Forward (returned by the next forward step). Deleting through
// one cursor leaves other cursors on the same node dangling.
struct TPtrListCursor {
    TPtrList* List = nullptr;
    TPtrListNode* Forward = nullptr;
    TPtrListNode* Backward = nullptr;
};

// Results of the push, pop and stepping routines.
enum : int { PtrListDone = 0, PtrListNothing = 2 };

std::unique_ptr<TPtrList> CreatePtrList();
// Frees every node, tail first, and leaves the list empty.
void ClearPtrList(TPtrList* list);
int PtrListPushFront(TPtrList* list, void* data);
int PtrListPushBack(TPtrList* list, void* data);
// Takes the head off; data may be nullptr when the pointer is not wanted.
int PtrListPopFront(TPtrList* list, void** data);

// A cursor before the head, and one after the tail.
std::unique_ptr<TPtrListCursor> PtrListFirst(TPtrList* list);
std::unique_ptr<TPtrListCursor> PtrListLast(TPtrList* list);
void FreePtrListCursor(std::unique_ptr<TPtrListCursor>& cursor);
int PtrListCursorNext(TPtrListCursor* cursor, void** data);
int PtrListCursorPrev(TPtrListCursor* cursor, void** data);
// Removes the node the last forward step returned (the cursor's Backward
// node). Returns true when there is none, false after removing it, so that
// a forward walk can delete what it returns without losing its place.
bool PtrListCursorDeleteForward(TPtrListCursor* cursor, void** data);
// The mirror image: removes the node the last backward step returned.
bool PtrListCursorDeleteBackward(TPtrListCursor* cursor, void** data);

} // namespace mvd
