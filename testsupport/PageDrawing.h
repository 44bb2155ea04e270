// A layout page of the current layout composed and drawn as output draws it,
// on any paint device: the tests that read what a page holds share it.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"
#include "PageBreaking.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "ViewState.h"

#include <QPainter>

namespace mvd::test {

inline void DrawOutputPage(TScoreViewContext& view, QPaintDevice& device, int page)
{
    Cursor.aktzeile = FindPageStartItem(page);
    int32_t width = 0;
    int32_t height = 0;
    BuildPageSystems(view, width, height);
    QPainter painter(&device);
    TCanvas canvas(painter);
    TDrawContext c;
    InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
    BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
    int progress = 0;
    ViewState.RenderingOutput = true;
    DrawPage(view, c, QRect(0, 0, 20000, 20000), ViewState.CurrentPage, progress, 1);
    ViewState.RenderingOutput = false;
    EndScoreDraw(c);
}

} // namespace mvd::test
