// Whether the open work has changed since it was opened, created or saved.
// The 32-bit byte sum of the reduced work stream is kept (it is stored in
// the work header and shown to the user), but the decision is taken by a
// 64-bit digest of the same stream: a plain sum misses swapped voices or
// one note moved up while another moves down. The reduced stream is never
// held whole: it is summed a piece at a time, segment by segment (the head,
// each voice, the memory slots), folded in order. Only the voices changed
// since they were last summed are written (KeptVoices.h): the checks
// between commands, the question whether the work changed and the
// baseline; ComputeWorkChecksum and ComputeWorkDigest write every voice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mvd {

struct TStoredBars;
struct TVoiceReads;
struct TWork;

// Byte sum of the reduced work stream, 0 for an empty work (at most one
// voice with at most one bar and no element in it) and while shutting down.
uint32_t ComputeWorkChecksum(TWork& work);
// Digest of the reduced work stream; 0 for an empty work.
uint64_t ComputeWorkDigest(TWork& work);
// Both at once, from the same pass: what a caller that checks the work keeps
// so that the checksum need not be taken again while nothing changed.
struct TWorkSums {
    uint32_t Checksum = 0;
    uint64_t Digest = 0;
};
TWorkSums ComputeWorkSums(TWork& work);
// Counts the edits that go through the undo history: every entry recorded
// into the undo list (the command's change follows it) and every entry
// applied (undo, redo, a step taken back). Equal counts mean that no such
// edit happened in between; other changes to the work are not counted.
void NoteUndoableEdit();
uint64_t UndoableEditCount();
// Sets the count back to `count` for a command that recorded an entry and
// dropped it unapplied with the work byte for byte as before: a check of
// the work made before the command stays good.
void TakeBackUndoableEdits(uint64_t count);
// How many times the whole work's sums were taken since the program started
// (each voice written, or its kept sums taken): what a command must not cost.
uint64_t WholeWorkPassCount();
// Records the checksum in the header's baseline and the digest beside it.
void TakeChangeBaseline(TWork& work);
// Keeps the sums of voice v from its bytes as the rescue image wrote them
// (WriteVoiceBody, the voice as the reduced form writes it unless that
// writes in the concept view's order), reading what reads names: the next
// sums take them instead of writing the voice again.
void KeepVoiceSums(TWork& work, int v, const uint8_t* bytes, size_t size, const TVoiceReads& reads);
// The same for a work just read from `bytes` and not changed since, with
// what LoadWork gave as its stored bars: those bytes are summed in place of
// writing the bars again. A work they do not fit takes the baseline as
// above.
void TakeChangeBaseline(TWork& work, const std::vector<uint8_t>& bytes, const TStoredBars& storedBars);
// Gives size bytes from offset of the stream a work was read from, as they
// were read; false when they can no longer be had so.
using TReadBack = std::function<bool(size_t offset, uint8_t* into, size_t size)>;
// The same for a work whose stream of streamSize bytes is no longer held:
// the stored bars are read back a piece at a time. Bars that cannot be read
// back (or that the reduced form writes in another order) are written
// again; their stored lengths give the stream's length.
void TakeChangeBaseline(TWork& work, const TReadBack& readBack, size_t streamSize, const TStoredBars& storedBars);
// The same for a work just saved. bodySize, the bytes after its head, is
// no longer needed: the digest takes no length before the bytes, so the
// work is summed as the baseline above takes it.
void TakeChangeBaselineAfterSave(TWork& work, size_t bodySize);
// True while the work is locked; false while shutting down; otherwise
// whether the work equals its baseline.
bool IsWorkUnchanged(TWork& work);

} // namespace mvd
