// Guitar and ukulele chord diagrams: the process-wide list of 74-byte
// records and the lookup of the variants that belong to a chord symbol.
#pragma once

#include "ScoreElement.h"

#include <array>
#include <cstdint>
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

} // namespace mvd
