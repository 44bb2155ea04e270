// Chord symbols drawn as text from the element's chord fields and the layout
// sheet's chord display options (German naming, H and B), and fretboard
// diagrams of the chord above them.
#pragma once

#include "Canvas.h"
#include "ChordDiagrams.h"
#include "DrawContext.h"
#include "PageRecords.h"
#include "ScoreElement.h"

#include <cstdint>
#include <string>

namespace mvd {

// Draws with the sheet's options as they are; a diagram size below 10 %
// is drawn at 100 % and the options are never written.
void DrawChordSymbol(TDrawContext c, int32_t x, int32_t y, TColour colour, int32_t scale,
    const TSheetOptions& options, const TChordSymbolFields& fields);

void DrawChordDiagram(TDrawContext c, int32_t x, int32_t y, TColour colour, double scale,
    const TSheetOptions& options, const TGuitarChordDiagram& diagram);

// The name of a root (bass false) or bass code with the sheet's H/B naming
// and letter case, without its accidental: what the symbol writes first.
std::string ChordToneName(const TSheetOptions& options, const TChordSymbolFields& fields, bool bass);

} // namespace mvd
