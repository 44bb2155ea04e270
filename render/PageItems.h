// Page items besides system lines: text blocks of the older form with their
// "#" placeholders, rich-text blocks with their "<...>" fields, and JPEG
// pictures. Positions are model units on the page canvas (x from
// PageViewMarginX, y from PageViewMarginY); page-set-up arguments are item
// indices in the layout being drawn (ActiveWork's current layout).
#pragma once

#include "DrawContext.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TTextBlockItem;
struct TTextBlockPlacement;
struct TPictureItem;
struct TPageSetup;

// Width of the first n characters (n at most 100) of text on the context, in
// its own units.
int32_t GetTextPrefixWidth(TDrawContext c, const std::string& text, int n);
// Minus the height of a text block's lines (positive for the usual negative
// font heights).
int32_t GetTextBlockHeight(const TTextBlockItem& block);
// Draws a text block at y and advances y.
void DrawPageText(TDrawContext c, const TTextBlockItem& block, int32_t& y, int32_t pageNumber, int pageSetupIndex);
// Height of a rich-text block in model units.
int32_t GetRichTextHeight(const TTextBlockPlacement& block, const TPageSetup& setup);
// Draws a rich-text block whose top is at y.
void DrawRichTextItem(TDrawContext c, const TTextBlockPlacement& block, int32_t y, int32_t pageNumber,
                      int pageSetupIndex);
// The JPEG's picture as page drawing decodes it (allocation limit, errors
// end in a null image); null for bytes that are no JPEG it can read.
QImage DecodeJpeg(const std::vector<uint8_t>& bytes);
// Draws a picture and advances y unless it fills the page.
void DrawPictureItem(TDrawContext c, const TPictureItem& picture, int32_t& y, int pageSetupIndex);
// Height of a rich-text document formatted at a width (model units).
int32_t MeasureRichTextHeight(TDrawContext c, int32_t width, const std::vector<uint8_t>& stream);
// Draws a rich-text document at (x, y) with a width.
void DrawRichText(TDrawContext c, int32_t x, int32_t y, const std::vector<uint8_t>& stream, int32_t width);

} // namespace mvd
