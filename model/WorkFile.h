// The work file: the whole work serialised into a memory stream and rebuilt
// from one. The same pair serves saving and opening, whole-work undo, the
// change-detection stream (reduced form) and previews of work files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace mvd {

class TMemoryStream;
struct TBar;
struct TScoreElement;
struct TBarHeader;
struct TWork;
struct TWorkHeader;

constexpr int WorkFileMagicSize = 6;
constexpr int SyncBlockSize = 20;

// Clears the stream and writes the work in the current format (version 19).
// The reduced form leaves out dates, view positions and the save counter and
// leaves the save counter and the stored cursor alone; it only feeds change
// detection and is never read back.
bool WriteWork(TWork& work, TMemoryStream& stream, bool reducedForm);

// Reads a work file of versions 14 to 19 into an empty work; touches no
// other state. Element ids are given anew. False, with the work holding
// what was read so far, when the stream is damaged or of a format it does
// not take; the sync-block message is shown through the main window.
// damagedAt: where the stream turned out damaged (the caller then reports
// it and the sync-block message is not shown).
bool LoadWork(TWork& work, TMemoryStream& stream, bool quiet, size_t* damagedAt = nullptr);

// Work-file version of the stream's contents: the byte after "MVD", or 0
// for a stream without the magic. Leaves the stream after the magic when it
// has one, else at position 0.
int ProbeFileVersion(TMemoryStream& stream);

void WriteWorkHeader(TMemoryStream& s, const TWorkHeader& header, bool reducedForm);
void ReadWorkHeader(TMemoryStream& s, TWorkHeader& header);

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
