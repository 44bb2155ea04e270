// A layout page of the current layout composed and drawn as output draws it,
// on any paint device: the tests that read what a page holds share it. And
// what the score window's paint draws of a clip.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"
#include "LayoutRender.h"
#include "PageBreaking.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "ViewState.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <string>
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

// What the score window's paint draws of the clip (device pixels) over what
// the image holds already.
inline void PaintScoreWindowInto(TScoreViewContext& view, QImage& image, const QRect& clip)
{
    QPainter painter(&image);
    TCanvas canvas(painter);
    TDrawContext target;
    InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
    PaintScoreWindow(view, target, clip);
}

// How near the ink of a page of the current layout comes to the paper's
// left, top and right edges, and how high its lowest ink stands over the
// bottom edge, in points, the page painted as output at 200 %; an empty or
// unpainted page answers the paper's size.
struct TInkClearance {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

inline TInkClearance InkClearance(TScoreViewContext& view, int page)
{
    Cursor.aktzeile = FindPageStartItem(page);
    std::string problem;
    const QImage image = PaintLayoutPage(view, 200, false, problem);
    const double pixelsPerPoint = 8.0 * view.ZoomNum / view.ZoomDen;
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(row[x]) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return { image.width() / pixelsPerPoint, image.height() / pixelsPerPoint, image.width() / pixelsPerPoint,
            image.height() / pixelsPerPoint };
    return { left / pixelsPerPoint, top / pixelsPerPoint, (image.width() - 1 - right) / pixelsPerPoint,
        (image.height() - 1 - bottom) / pixelsPerPoint };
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
