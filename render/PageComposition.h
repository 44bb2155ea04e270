// Page composition: the systems, texts and pictures of one layout page
// placed on the paper, and the page drawn on screen or for output.
#pragma once

#include "DrawContext.h"

#include <QRect>

#include <cstdint>

namespace mvd {

struct TScoreViewContext;

// Composes the page of aktzeile; returns its extent in model units (paper
// plus both view margins).
void BuildPageSystems(TScoreViewContext& view, int32_t& width, int32_t& height);
// Draws the page; progressTotal 0 means the screen (paper, shadow and
// centring), a positive total output with progress. Returns the y reached
// (also kept in ViewState.PageContentBottom).
int32_t DrawPage(TScoreViewContext& view, TDrawContext c, const QRect& clip, int pageNumber, int& progress,
                 int progressTotal);
// Makes item index current, or with index -1 steps to the next or previous
// selectable item of the page; repaints only what changes.
void SelectPageItem(TScoreViewContext& view, bool forward, int index, bool markCursor);

} // namespace mvd
