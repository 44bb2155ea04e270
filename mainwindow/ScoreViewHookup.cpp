// The concept view in the score area: the main window owns the score view
// object and fills the score area's hooks and the model's view hooks with it.
#include "MainWindow.h"

#include "Canvas.h"
#include "DrawContext.h"
#include "Hooks.h"
#include "ScoreArea.h"
#include "ScoreView.h"
#include "ViewColours.h"
#include "ViewState.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace mvd {

void Tgrundwindow::CreateScoreView()
{
    ScoreView = std::make_unique<TScoreViewContext>();
    InitScoreView(*ScoreView, nullptr);
    // The settings store the colours the view draws with.
    std::copy(DefaultColours.begin(), DefaultColours.end(), ViewState.DefaultColours.begin());
    std::copy(LayerColours.begin(), LayerColours.end(), ViewState.LayerColours.begin());

    TScoreViewHooks& area = ScoreViewHooks();
    area.LayoutConceptView = [this](const QSize& visible, int, int) {
        TScoreViewContext& view = *ScoreView;
        const int64_t height = LayoutConceptView(view, visible.width(), visible.height());
        notenscroll->notenwindow->ZoomNum = view.ZoomNum;
        notenscroll->notenwindow->ZoomDen = view.ZoomDen;
        const int64_t pixels = view.ZoomDen > 0 ? (height * view.ZoomNum + view.ZoomDen - 1) / view.ZoomDen : 0;
        return QSize(visible.width(), static_cast<int>(std::clamp<int64_t>(pixels, 0, 32767)));
    };
    area.PaintScoreWindow = [this](QPainter& painter, const QRect& clip, int, int) {
        TScoreViewContext& view = *ScoreView;
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, clip);
    };

    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.notenscrollResize = [this] { notenscroll->notenscrollResize(); };
    hooks.InvalidateScoreWindow = [this] { notenscroll->notenwindow->update(); };
    hooks.InvalidateScoreWindowFrom = [this](int32_t left) {
        QWidget& window = *notenscroll->notenwindow;
        QRect right = window.rect();
        right.setLeft(std::clamp(left, 0, window.width()));
        window.update(right);
    };
    hooks.screen_refresh_infobleibt = [this] { notenscroll->notenwindow->repaint(); };
    hooks.GetScoreScrollVertical = [this](int32_t& position, int32_t& clientHeight) {
        position = notenscroll->verticalScrollBar()->value();
        clientHeight = notenscroll->viewport()->height();
    };
    hooks.SetScoreScrollVertical = [this](int32_t position) { notenscroll->verticalScrollBar()->setValue(position); };
}

// A work that replaced the open one starts its line afresh at the cursor bar.
void Tgrundwindow::RestartScoreView()
{
    if (ScoreView)
        ResetBarColumns(*ScoreView, true);
}

void Tgrundwindow::DestroyScoreView()
{
    if (!ScoreView)
        return;
    DoneScoreView(*ScoreView);
    ScoreViewHooks() = TScoreViewHooks();
    ScoreView.reset();
}

} // namespace mvd
