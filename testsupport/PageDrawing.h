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
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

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

// The y of each five-line staff's bottom line on an output page, where a
// staff line is drawn as a thin box: the middles of the boxes, rows of one
// line merged, taken five at a time.
inline std::vector<int> StaffBottoms(const QStringList& lines)
{
    static const QRegularExpression pattern(QStringLiteral("^rect (-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+) "));
    std::vector<int> middles;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = pattern.match(line);
        const int w = m.hasMatch() ? m.captured(3).toInt() - m.captured(1).toInt() : 0;
        const int h = m.hasMatch() ? m.captured(4).toInt() - m.captured(2).toInt() : 0;
        if (h >= 0 && w > 20 * std::max(h, 1))
            middles.push_back((m.captured(2).toInt() + m.captured(4).toInt()) / 2);
    }
    std::sort(middles.begin(), middles.end());
    std::vector<int> rows;
    for (const int y : middles)
        if (rows.empty() || y - rows.back() > 2)
            rows.push_back(y);
    std::vector<int> bottoms;
    for (size_t i = 4; i < rows.size(); i += 5)
        bottoms.push_back(rows[i]);
    return bottoms;
}

} // namespace mvd::test
