// Small pictures of the symbol kinds for lists and buttons: a kind with
// glyph variants shows its first glyph; the others (slurs, brackets,
// hairpins, lines, texts, the changes of metre, clef and key ...) a drawing
// of the sign as it looks in the score. Drawn with pen strokes and the
// music font, so the pictures need no files.
#pragma once

#include <QPixmap>

namespace mvd {

// The picture of symbol kind 70..107 at size x size pixels, transparent
// around the sign; null for any other kind.
QPixmap SymbolKindPicture(int kind, int size);

} // namespace mvd
