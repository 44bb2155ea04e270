// The work file: the whole work serialised into a memory stream and rebuilt
// from one. The same pair serves saving and opening, whole-work undo, the
// change-detection stream (reduced form) and previews of work files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mvd {

class TMemoryStream;
struct TBar;
struct TScoreElement;
struct TBarHeader;
struct TParameterSet;
struct TVoice;
struct TWork;
struct TWorkHeader;

constexpr int WorkFileMagicSize = 6;
constexpr int SyncBlockSize = 20;

// Clears the stream and writes the work in the current format (version 19).
// The reduced form leaves out dates, view positions and the save counter and
// leaves the save counter and the stored cursor alone; it only feeds change
// detection and is never read back.
bool WriteWork(TWork& work, TMemoryStream& stream, bool reducedForm);

// Receives a work's bytes in order while it is being written; it may take
// them, leaving the stream empty.
using TStreamDrain = std::function<bool(TMemoryStream& written)>;
// The same, with the stream handed to drain and emptied whenever it holds
// a few hundred kilobytes after a bar, and once at the end: a large work is
// never held whole beside its model. False as soon as drain says false.
// headSize, given: how many bytes came before the first voice.
bool WriteWork(
    TWork& work, TMemoryStream& stream, bool reducedForm, const TStreamDrain& drain, size_t* headSize = nullptr);
// How many bytes the stream holds at most when handed on, but for one bar.
constexpr size_t StreamDrainStep = size_t(1) << 18;

// A stretch of a stream: bytes Begin to End (exclusive).
struct TByteRange {
    size_t Begin = 0;
    size_t End = 0;
};

// Where the bars of each voice of a loaded work lie in the stream it was
// read from, given only where writing them again gives exactly those bytes:
// a file of the current version in which reading dropped, cut or mended
// nothing of the bars. Change detection then sums those bytes instead of
// writing the work a second time.
struct TStoredBars {
    std::vector<TByteRange> Voices;
};

// Reads a work file into an empty work; touches no other state. Element ids
// are given anew. Versions before 14 are converted (OlderWorkFile.h) and
// take standardSet as their parameter set, which they do not store; the
// overload without it uses the built-in set. False, with the work holding
// what was read so far, when the stream is damaged or of a format it does
// not take; the sync-block message is shown through the main window.
// damagedAt: where the stream turned out damaged (the caller then reports
// it and the sync-block message is not shown). storedBars, when given, is
// filled as described there, or left empty (always for converted works).
// barCounts, given for a stream of the current version: each voice's true
// bar count, read in place of the stored 16-bit one; an undo snapshot of a
// voice longer than a file holds wraps that count.
bool LoadWork(TWork& work, TMemoryStream& stream, bool quiet, const TParameterSet& standardSet,
    size_t* damagedAt = nullptr, TStoredBars* storedBars = nullptr,
    const std::vector<int32_t>* barCounts = nullptr);
bool LoadWork(TWork& work, TMemoryStream& stream, bool quiet, size_t* damagedAt = nullptr,
    TStoredBars* storedBars = nullptr, const std::vector<int32_t>* barCounts = nullptr);

// The first version that stores the magic and the current records.
constexpr int FirstCurrentWorkFileVersion = 14;

// Work-file version of the stream's contents: the byte after "MVD"; without
// the magic the version byte of the older header, or of the current header
// when the older one says more than 12; 0 when neither can be read. Leaves
// the stream after the magic when it has one, else at position 0.
int ProbeFileVersion(TMemoryStream& stream);

// Pieces of WriteWork, in the order it writes them, for change detection:
// everything before the voice bodies (with the header's counts, and in the
// full form the save counter and cursor, brought up to date), the verses
// and layout offsets before a voice's bars, the memory slots after all
// voices.
void WriteWorkHead(TWork& work, TMemoryStream& stream, bool reducedForm);
void WriteVoicePrefix(TMemoryStream& s, TWork& work, TVoice& voice, bool conceptOrder = false);
void WriteMemorySlots(TWork& work, TMemoryStream& stream);
// Whether the form writes the bars in the concept view's order (the reduced
// form of a work with a layout that keeps its own offsets): their bytes then
// differ from the ones read.
bool WritesInConceptOrder(const TWork& work, bool reducedForm);

void WriteWorkHeader(TMemoryStream& s, const TWorkHeader& header, bool reducedForm);
void ReadWorkHeader(TMemoryStream& s, TWorkHeader& header);
// Runs of the header that the older header stores alike: the four titles
// (offset 0), number to voice count (172..556), the header value to the
// view settings (804..993).
void ReadWorkHeaderTitles(TMemoryStream& s, TWorkHeader& header);
void ReadWorkHeaderTexts(TMemoryStream& s, TWorkHeader& header);
void ReadWorkHeaderSettings(TMemoryStream& s, TWorkHeader& header);

// Pieces of a bar block, shared with the single-voice file.
// The bar's playback directives, each a 20-byte block and its element index.
void WriteDirectiveEntries(TMemoryStream& s, const TBar& bar);
// Reads count entries and keeps those whose element index names an element
// of the bar.
void ReadDirectiveEntries(TMemoryStream& s, TBar& bar, int count);
// A bar block: the header with its counts set, the text lines, each element
// through writeElement, the directives.
void WriteBarBlock(TMemoryStream& s, TBar& bar, int voiceIndex,
                   const std::function<void(TScoreElement*)>& writeElement);

} // namespace mvd
