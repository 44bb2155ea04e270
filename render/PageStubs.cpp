// Stand-ins for the page-item routines until their unit lands; delete this
// file at merge.
#include "PageItems.h"

#include "Delphi.h"
#include "LayoutItem.h"

#include <algorithm>

namespace mvd {

int32_t GetTextPrefixWidth(TDrawContext, const std::string&, int) { return 0; }

int32_t GetTextBlockHeight(const TTextBlockItem& block)
{
    // Lines are one more than the carriage returns, so "a\rb" counts 2.
    const int64_t lines = 1 + std::count(block.Text.begin(), block.Text.end(), '\r');
    const double advance = 8.0 * block.Block.Font.Size / 100.0 * block.Block.LineSpacing;
    // The height is negative, lines times the rounded advance; font size 1200 with spacing 1.0
    // gives 96 per line, so two lines give -192.
    return static_cast<int32_t>(-lines * Round(advance));
}

void DrawPageText(TDrawContext, const TTextBlockItem&, int32_t&, int32_t, int) {}

int32_t GetRichTextHeight(const TTextBlockPlacement& block, const TPageSetup&)
{
    // With a fixed height, the result is that height plus both spaces, times 8; otherwise it is
    // only the spaces times 8.
    if (block.FixedHeightFlag)
        return (block.FixedHeight + block.SpaceBefore + block.SpaceAfter) * 8;
    return (block.SpaceBefore + block.SpaceAfter) * 8;
}

void DrawRichTextItem(TDrawContext, const TTextBlockPlacement&, int32_t, int32_t, int) {}

void DrawPictureItem(TDrawContext, const TPictureItem&, int32_t&, int) {}

int32_t MeasureRichTextHeight(TDrawContext, int32_t, const std::vector<uint8_t>&) { return 0; }

void DrawRichText(TDrawContext, int32_t, int32_t, const std::vector<uint8_t>&, int32_t) {}

} // namespace mvd
