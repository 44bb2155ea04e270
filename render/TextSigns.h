// Symbols whose content is text or a small drawing of the element's own
// fields: lyric words and single letters, figured bass and accordion
// registers.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"
#include "ScoreElement.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mvd {

struct TBar;
struct TBarColumnList;

// Alignment (0 left, 1 centred, 2 right) of the word or letter drawn last;
// the lyric connectors read it.
inline uint8_t SyllableAlignment = 0;

// The syllable text without its connector, once the connector is drawn:
// "--" goes, else a trailing "-", else a trailing "_".
std::string WithoutTrailingConnector(std::string_view text);

// A word (kind 100) or letter (kind 99) at (x, y). columns is the line's
// columns (may be nullptr), currentColumn the index of the
// column that holds the element; bytes 6, 7, 8, 10 and 12 are the element's.
// elementIndex and staffIndex let the word find its lyric connectors.
void DrawSyllableOrLetter(TDrawContext c, TBar* bar, int32_t x, int32_t y, int32_t columnX,
    int32_t horizontalOffset, TBarColumnList* columns, int currentColumn, int32_t sizePercent, int kind, uint8_t byte6,
    uint8_t byte7, uint8_t byte8, uint8_t byte10, uint8_t byte12, int elementIndex = -1, int staffIndex = -1);

void DrawFiguredBass(TDrawContext c, int32_t x, int32_t y, TColour colour, double scale,
    const TFiguredBassFields& fields);

void DrawAccordionRegister(TDrawContext c, int32_t x, int32_t y, TColour colour, double scale,
    TScoreElement* element);

} // namespace mvd
