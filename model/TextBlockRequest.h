// What the text-block editor's hook is handed of a block's placement and
// what it gives back: the same fields both ways, so the command and the
// editor copy them in one place.
#pragma once

#include "Hooks.h"
#include "LayoutItem.h"

namespace mvd {

inline void FillTextBlockRequest(TTextBlockRequest& request, const TTextBlockPlacement& block)
{
    request.Flags = block.Flags;
    request.FirstPage = block.FirstPage;
    request.LastPage = block.LastPage;
    request.VerticalPosition = block.VerticalPosition;
    request.SpaceBefore = block.SpaceBefore;
    request.SpaceAfter = block.SpaceAfter;
    request.FixedHeight = block.FixedHeight;
    request.FixedHeightFlag = block.FixedHeightFlag;
    request.UnitCodes = block.UnitCodes;
    request.Document = block.Document;
}

// The reserved second position is 0 after every edit; the insert mode stays.
inline void ApplyTextBlockRequest(TTextBlockPlacement& block, const TTextBlockRequest& request)
{
    block.Flags = request.Flags;
    block.FirstPage = request.FirstPage;
    block.LastPage = request.LastPage;
    block.VerticalPosition = request.VerticalPosition;
    block.SecondPosition = 0;
    block.SpaceBefore = request.SpaceBefore;
    block.SpaceAfter = request.SpaceAfter;
    block.FixedHeight = request.FixedHeight;
    block.FixedHeightFlag = request.FixedHeightFlag;
    block.UnitCodes = request.UnitCodes;
    block.Document = request.Document;
}

} // namespace mvd
