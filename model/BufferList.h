// Buffer lists: undo, redo, the internal clipboard and the memory slots all
// keep snapshots of parts of the work as buffer entries. An entry holds what
// a command is about to change together with the cursor and view state
// needed to return to it.
#pragma once

#include "Bar.h"
#include "MemoryStream.h"
#include "OwnedList.h"
#include "Voice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mvd {

class TActiveBuffer;

enum : int32_t {
    BufferElements = 0,
    BufferBars = 1,
    BufferVoice = 2,
    BufferWholeWork = 3,
    BufferLayoutItems = 4,
    // Recorded as BufferVoice: the voice with every bar halved at its middle.
    BufferVoiceHalved = 21,
};

constexpr size_t MaxBufferCaptionLength = 80;
// Longest text a buffer-entry stream carries; longer ones are cut.
constexpr size_t MaxBufferStreamText = 496;

// One element of an element entry, with its text and its playback
// directives.
struct TElementSnapshot {
    int32_t VoiceIndex = 0;
    int32_t BarIndex = 0;
    int32_t ElementIndex = 0;
    TScoreElement Element;
    std::string Text; // a word's or a bracket start's text; empty: none
    int32_t DirectiveCount = 0; // set when the snapshot is written to a stream
    std::vector<TPlaybackDirective> Directives;
    // Filled by the paste engine while it places the snapshot.
    uint8_t Moved = 0;
    int32_t TargetId = 0;
    int32_t TargetPartnerId = 0;
    int32_t TargetSourceId = 0;
    int32_t EngineWord = 0;
};

// The header, parameter set and concept sheet of a work, as an entry of
// appended voices keeps them.
struct TWorkHead;
struct TWork;

struct TBufferEntry {
    TBufferEntry();
    ~TBufferEntry();
    TBufferEntry(const TBufferEntry&) = delete;
    TBufferEntry& operator=(const TBufferEntry&) = delete;

    std::string Caption; // at most 80 characters
    int32_t ItemCount = 0; // kind 4: items of the layout
    int32_t LayoutIndex = 0; // kind 4: the layout whose items are kept
    int32_t Item = -1; // kind 4: that layout's current item, when it was shown
    int32_t SavedItem = 0; // kind 4: the current item that layout keeps in its record
    int32_t CallerValue = 0;
    int32_t CursorElementId = 0;
    std::array<int32_t, 2> ViewPositions {};
    int32_t Staff = 0; // Syzeizeiger
    int32_t Layout = 0; // CurrentLayout
    int32_t Kind = BufferElements;
    TOwnedList<TElementSnapshot> Snapshots; // kind 0
    TTakteListe Bars; // kind 1: copies carrying their voice and bar index
    TOwnedList<TVoice> Voices; // kind 2: copies, the index in Header.OwnIndex
    std::vector<int32_t> SelectedIds;
    TMemoryStream Stream; // kinds 3 and 4
    // Kind 3 in place of the stream: the work given up, moved here whole
    // (voices, layouts, concept sheet, parameter set, header) and moved
    // back when the entry is applied, which the entry can be once.
    std::unique_ptr<TWork> Work;
    // The work generation the entry was recorded in; 0 when read from a
    // stream. Element ids name elements of that generation only.
    uint32_t Generation = 0;
    // Kind 2 entries of a command that appends voices: the voices from
    // this index on are the command's (-1: none), AppendedVoices copies
    // of them to append again (a reverse entry's), and Head what the work
    // held besides them.
    int32_t AppendedFrom = -1;
    TOwnedList<TVoice> AppendedVoices;
    std::unique_ptr<TWorkHead> Head;
};

using TBufferList = TOwnedList<TBufferEntry>;

// The process-wide lists; they live for the whole run.
TBufferList& UndoList();
TBufferList& RedoList();
TBufferList& ClipboardList();

// What an entry is taken from. With a count above 1 the selection (kind 0)
// or the bar list (kind 1) replaces the single object.
struct TBufferSource {
    TScoreElement* Element = nullptr; // kind 0, at (voice, bar, element)
    TBar* Bar = nullptr; // kind 1, at (voice, bar)
    TVoice* Voice = nullptr; // kinds 2 and 21, at Stiak
    const TActiveBuffer* Selection = nullptr; // kind 0 with a count above 1
    const std::vector<TBar*>* BarList = nullptr; // kind 1 with a count above 1
};

// Appends an entry for what the command is about to change and drops the
// oldest entries beyond UndoMax. An entry recorded into UndoList empties
// RedoList: a new command ends the redo history.
void RecordBufferEntry(const std::string& caption, int kind, int count, int voice, int bar, int element,
    const TBufferSource& source, TBufferList& target, int32_t callerValue);
// Moves the newest entry of a list of the command's own into UndoList as
// if RecordBufferEntry had recorded it there: a command that may change
// nothing records its step aside and hands it on once the work changed.
void CommitRecordedEntry(TBufferList& aside);
// A voice entry that covers one more voice (a command that changes several
// voices records one step for all of them).
void AddVoiceToEntry(TBufferEntry& entry, int voice);
// Records a whole-work entry for a command that gives the open work up for
// another one (a new work): the work's voices, layouts, concept sheet,
// parameter set and memory slots move into the entry with a copy of its
// header and its change baseline, instead of being written and freed, and
// the work is left without them but for copies of its slots. Undo moves
// them back in place of what the work then holds: the work comes back
// bound to its file, as it was.
void RecordGivenUpWork(const std::string& caption, TBufferList& target, int32_t callerValue);
// Records a voice entry for a command that appends voices to the work:
// undo takes away every voice from the present count on and gives back
// the header (fonts, percussion rows), the parameter set and the concept
// sheet as they are now, without writing the work; redo appends the
// voices again. Voices the command changes besides it covers through
// AddVoiceToEntry.
void RecordAppendingVoicesEntry(const std::string& caption, TBufferList& target, int32_t callerValue);

// Apply the newest entry of the list and move the current state of what it
// covers to the other list; nothing happens on an empty list.
void Undo();
void Redo();

// Puts the entry's content back into the work, then its view, staff,
// layout, selection and cursor element.
void ApplyUndoEntry(TBufferEntry& entry);
// Takes back a step that a cancelled or empty command recorded: the newest
// undo entry is applied at once and dropped, with no redo entry, and the
// undo and redo commands are refreshed. Nothing happens on an empty list.
void RevertNewestUndoEntry();
// Appends to the target an entry holding the current state of what the
// given entry covers.
void SaveReverseSnapshot(TBufferList& target, const TBufferEntry& entry);

// Frees the entry at the index and removes it from the list. Entries own
// their id lists, so the flag changes nothing; it stays for the callers
// that state it.
void FreeBufferEntry(TBufferList& list, int index, bool freeIdList);
void ClearBufferList(TBufferList& list, bool freeIdLists);

void UpdateUndoRedoActions();

// Raised whenever another work replaces the open one (opening, a new work),
// whose element ids then start again; undo of the whole work keeps them.
uint32_t WorkGeneration();
void RaiseWorkGeneration();
// Whether the entry's elements may be pasted as references: it was recorded
// in the open work's generation and every element id it holds is found in
// the work.
bool CanPasteAsReference(const TBufferEntry& entry);
// A copy of the entry's content (kinds 0 to 2) for a paste to work on.
std::unique_ptr<TBufferEntry> CopyBufferEntry(const TBufferEntry& entry);
// Whether the entry holds anything a paste could insert.
bool EntryHasContent(const TBufferEntry& entry);

// The buffer-entry stream that memory slots are stored in. Only element and
// bar entries carry content; other kinds keep their kind and caption.
void WriteBufferList(const TBufferList& list, TMemoryStream& s);
// Appends the entries read; on EReadError the list is left as it was.
void ReadBufferList(TBufferList& list, TMemoryStream& s);

std::unique_ptr<TElementSnapshot> CreateElementSnapshot();

} // namespace mvd
