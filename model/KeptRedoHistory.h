// Recording an undo step ends the redo history. A command that may take
// its step back again (a cancelled dialog, an edit that changed nothing)
// keeps that history aside while it runs and puts it back when it takes
// its step back, so undo and redo lists end as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mvd {

struct TBufferEntry;

class TKeptRedoHistory {
public:
    // Takes the redo list's entries aside.
    TKeptRedoHistory();
    // Frees what was not put back: the command's step stands.
    ~TKeptRedoHistory();
    TKeptRedoHistory(const TKeptRedoHistory&) = delete;
    TKeptRedoHistory& operator=(const TKeptRedoHistory&) = delete;

    // Takes back the newest undo entry (applied, dropped, no redo entry) and
    // puts the kept redo history back in place of what the list holds now.
    void RevertNewestAndPutBack();
    // The same for every entry down to and including the newest one of the
    // kind: a command that recorded further steps after its own.
    void RevertDownToKindAndPutBack(int kind);
    // Drops the newest undo entry without applying it, for a command that
    // has itself taken away what it added, and puts the history back; the
    // work is as it was, so no edit is counted either.
    void DropNewestAndPutBack();

private:
    void PutBack();
    std::vector<std::unique_ptr<TBufferEntry>> m_entries;
    uint64_t m_edits;
};

} // namespace mvd
