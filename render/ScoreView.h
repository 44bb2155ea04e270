// The score view: the cached concept line of bar columns, its painting into
// an offscreen image, the selection and cursor marks with the automatic
// scroll they trigger, the re-layout of one bar after an edit, and the
// scrolls of the concept line. The view reaches the score window only
// through the main-window hooks.
#pragma once

#include "BarColumn.h"
#include "DrawContext.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

namespace mvd {

struct TBar;
class TCanvas;

// A guide-line handle of the page view.
struct TDragHandle {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Kind = 0;
};

struct TScoreViewContext {
    TScoreViewContext() = default;
    TScoreViewContext(const TScoreViewContext&) = delete;
    TScoreViewContext& operator=(const TScoreViewContext&) = delete;

    // The visible part of the paint box as painted last, without marks, and
    // where it lies in the paint box (device pixels).
    QImage Bitmap;
    QPoint BitmapOrigin;
    // Where the marks drawn last can lie (device pixels of the paint box);
    // empty: anywhere.
    QRect MarkArea;
    std::vector<std::unique_ptr<TDragHandle>> Handles;
    TDragHandle* ActiveHandle = nullptr;
    TDrawContext DrawContext;
    int32_t FirstColumnX = 0; // 0: a fresh line
    int32_t FirstBar = 0;
    int32_t ColumnCount = 0;
    int32_t CursorX = 0;
    int32_t CursorY = -100; // -100: unset
    int32_t CursorSystemTop = 0;
    int32_t CursorStaffSize = 0;
    TBarColumnList BarColumns;
    int32_t LineStartX = 0;
    int32_t ScrollShift = 0;
    int32_t Copies = 0;
    uint8_t ShowGuideLines = 0;
    uint8_t ElementGrabbed = 0;
    uint8_t MouseChanged = 0;
    int32_t PressX = 0;
    int32_t PressY = 0;
    double SavedPosition = 0;
    int32_t ZoomNum = 10;
    int32_t ZoomDen = 50;
    // Set while a re-layout runs, so that a paint during it draws.
    bool Relayouting = false;
};

void InitScoreView(TScoreViewContext& view, TCanvas* canvas);
void DoneScoreView(TScoreViewContext& view);
void ResetBarColumns(TScoreViewContext& view, bool restart);

// Paints the clip (device pixels of the paint box) into the view's image
// and copies it to the target's canvas at the same place.
void PaintScoreWindow(TScoreViewContext& view, TDrawContext target, const QRect& clip);
// show false puts back the unmarked picture where marks were drawn.
void DrawSelectionMarks(TScoreViewContext& view, TDrawContext target, bool show);
void RelayoutBar(TScoreViewContext& view, int bar);
void FreeListItems(std::vector<std::unique_ptr<TDragHandle>>& list);
void DrawDragHandle(TScoreViewContext& view, TDrawContext c, QPoint point);

// The renderer's half of the concept re-layout for a visible area in device
// pixels: zoom, stretch, scroll shift and the line from FirstBar. Returns
// the line height in model units.
int32_t LayoutConceptView(TScoreViewContext& view, int32_t visibleWidth, int32_t visibleHeight);

bool ScrollLineForward(TScoreViewContext& view, int32_t width, bool show);
int32_t ScrollLineBackward(TScoreViewContext& view, int32_t width, bool show);
bool ScrollToCursorBar(TScoreViewContext& view, int32_t width);
void ScrollToCursorStaff(TScoreViewContext& view);

// Draws one element of a staff's bar in colour where the line shows it:
// -1 nothing drawn, 0 the bar lies before the line, 9999 after it, else the
// element's x.
int32_t DrawElementColoured(TScoreViewContext& view, TDrawContext c, int32_t y, TColour colour, bool clipSpans,
    int staffIndex, int elementIndex, TBar* bar);
bool IsBarRestInLayout(TBar* bar, int elementIndex);
// Keeps the cursor's staff inside the staff set shown.
void ValidateCursorStaffSet(TScoreViewContext& view);

} // namespace mvd
