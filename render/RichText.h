// Rich-text documents laid out once in model units and drawn on any device.
// The layout runs against a paint device of 576 pixels per inch, so that a
// device pixel of the layout is a model unit: a document measures the same
// on screen at any zoom, in PDF and in a metafile. Drawing maps the laid-out
// document through a painter scaled by the context's Multiplier / Divisor,
// the drawing's only painter transform, for the one call.
#pragma once

#include "DrawContext.h"

#include <cstdint>
#include <string>
#include <vector>

class QTextDocument;

namespace mvd {

// A formatted first page is at most this high (model units); what lies
// below is neither counted nor drawn.
inline constexpr int32_t RichTextHeightLimit = 50000;

// Lays the document out at the width (model units) and returns its height
// in model units, at most RichTextHeightLimit.
int32_t LayoutRichText(QTextDocument& document, int32_t width);

// Draws a document laid out by LayoutRichText with its top left corner at
// (x, y) in model units.
void DrawLaidOutRichText(TDrawContext c, QTextDocument& document, int32_t x, int32_t y);

} // namespace mvd

class QTextCharFormat;

namespace mvd {

// Field names in angle brackets ("<WERK>", "<SEITE>", "<STR2,3>" ...) are
// filled in on pages; the dialog preview keeps its own routine
// (ExpandHeaderFooterPlaceholders), whose date and time forms these share.

// The value of one field as Windows-1252 bytes, lines joined by CR LF. A
// voice from 1 on asks for verse `verse` of that voice; otherwise the name
// is looked up exactly (upper case). Unknown names and bad numbers give the
// message that is put in the field's place.
std::string ExpandTextMacro(const std::string& name, int layout, int32_t pageNumber, int32_t verse = 0,
    int32_t voice = 0);

// Puts the value in at position in the character format given; a value of
// several lines continues in new paragraphs of the same formats. position
// moves to just after the value.
void InsertMacroValue(QTextDocument& document, int& position, const QTextCharFormat& format,
    const std::string& value);

// Fills in every field from the root frame's item firstItem on (paragraphs
// and tables; every cell of a table). A field lies within one run of one
// character format; the scan goes on after each inserted value.
void ExpandMacrosInDocument(QTextDocument& document, int firstItem, int layout, int32_t pageNumber);

// The same on stored RTF bytes, which are written back as RTF.
void ExpandMacrosInStream(std::vector<uint8_t>& stream, int layout, int32_t pageNumber);

} // namespace mvd
