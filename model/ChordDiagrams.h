// Guitar and ukulele chord diagrams: the process-wide list of 74-byte
// records and the lookup of the variants that belong to a chord symbol.
#pragma once

#include "ScoreElement.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

// One variant of one chord for one instrument, the same 74 bytes in memory
// and in the chord-diagram file: bytes 0-18 the chord key, 19 base fret,
// 21-26 string codes, 27-32 square marks, 33 instrument, 53-73 the name.
using TGuitarChordDiagram = std::array<uint8_t, 74>;

constexpr int GuitarInstrument = 0;
constexpr int UkuleleGCEAInstrument = 1;
constexpr int UkuleleADFisHInstrument = 2;

// In file order; the order of the records is the order of the variants.
inline std::vector<TGuitarChordDiagram> GuitarChordDiagramList;

// Index in GuitarChordDiagramList of the n-th (from 0) diagram that matches
// the chord and the instrument; -1 when fewer match.
int FindGuitarChordDiagramIndex(const TChordSymbolFields& chord, int n, int instrument);
// The n-th matching diagram; the pointer stays valid until the list changes.
bool FindGuitarChordDiagram(
    TGuitarChordDiagram*& diagram, const TChordSymbolFields& chord, int n, int instrument);

// The chord-diagram file: the setting GITGRIFFDATEI, or gitgriffe.dat in
// the user data folder when the setting is empty. Set at start-up.
inline std::string GuitarChordDiagramFile;
std::string ChordDiagramFilePath(const std::string& setting, const std::string& userDataFolder);
// Replaces the list by the file's whole records (a trailing part is
// dropped); false, with the list empty, when the file cannot be read.
bool ReadChordDiagramFile(const std::string& path);
// The whole list, written through a temporary file that replaces the old
// one only when complete: a failed write leaves the old file as it was.
bool WriteChordDiagramFile(const std::string& path);

} // namespace mvd
