/*
 * Moves the redo list's entries aside at construction and records the undoable-edit count. Each
 * public method then removes the newest undo entries, by reverting or just dropping them, and
 * PutBack empties the redo list, re-adds the kept entries in their order and refreshes the undo
 * and redo actions.
 */
#include "KeptRedoHistory.h"

#include "BufferList.h"
#include "ChangeDetection.h"

namespace mvd {

TKeptRedoHistory::TKeptRedoHistory()
    : m_edits(UndoableEditCount())
{
    while (!RedoList().Empty())
        m_entries.push_back(RedoList().Extract(0));
}

TKeptRedoHistory::~TKeptRedoHistory() = default;

void TKeptRedoHistory::RevertNewestAndPutBack()
{
    RevertNewestUndoEntry();
    PutBack();
}

void TKeptRedoHistory::RevertDownToKindAndPutBack(int kind)
{
    while (!UndoList().Empty()) {
        // The kind is read before reverting, because reverting removes that entry from the list.
        const bool last = UndoList()[UndoList().Count() - 1]->Kind == kind;
        RevertNewestUndoEntry();
        if (last)
            break;
    }
    PutBack();
}

void TKeptRedoHistory::DropNewestAndPutBack()
{
    if (!UndoList().Empty())
        FreeBufferEntry(UndoList(), UndoList().Count() - 1, true);
    TakeBackUndoableEdits(m_edits);
    PutBack();
}

void TKeptRedoHistory::PutBack()
{
    ClearBufferList(RedoList(), true);
    for (auto& entry : m_entries)
        RedoList().Add(std::move(entry));
    m_entries.clear();
    UpdateUndoRedoActions();
}

} // namespace mvd
