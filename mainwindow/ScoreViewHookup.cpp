// The score view in the score window: the main window owns the score view
// object and fills the model's view hooks with the real widgets.
#include "MainWindow.h"

#include "Canvas.h"
#include "DrawContext.h"
#include "Hooks.h"
#include "Layout.h"
#include "ScoreArea.h"
#include "ScoreView.h"
#include "TextCodec.h"
#include "ViewColours.h"
#include "ViewState.h"
#include "Work.h"

#include <QPainter>
#include <QAction>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>

namespace mvd {

void Tgrundwindow::CreateScoreView()
{
    ScoreView = std::make_unique<TScoreViewContext>();
    InitScoreView(*ScoreView, nullptr);
    // The settings store the colours the view draws with.
    std::copy(DefaultColours.begin(), DefaultColours.end(), ViewState.DefaultColours.begin());
    std::copy(LayerColours.begin(), LayerColours.end(), ViewState.LayerColours.begin());

    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.notenscrollResize = [this] { notenscrollResize(); };
    hooks.InvalidateScoreWindow = [this] {
        // Everything is drawn again: nothing a re-layout kept is copied.
        if (ScoreView)
            ScoreView->PictureKept = QRegion();
        m_contentDirty = true;
        notenscroll->viewport()->update();
    };
    // A re-laid line repaints from its first changed column (content x) on.
    hooks.InvalidateScoreWindowFrom = [this](int32_t left) {
        m_contentDirty = true;
        QWidget& viewport = *notenscroll->viewport();
        QRect right = viewport.rect();
        right.setLeft(std::clamp(left - notenscroll->ScrollOffset().x(), 0, viewport.width()));
        viewport.update(right);
    };
    ScoreView->InvalidateBand = [this](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_contentDirty = true;
        QWidget& viewport = *notenscroll->viewport();
        const QPoint offset = notenscroll->ScrollOffset();
        QRect band = viewport.rect();
        band.setLeft(std::clamp(left - offset.x(), 0, viewport.width()));
        band.setTop(std::clamp(top - offset.y(), 0, viewport.height()));
        band.setRight(static_cast<int>(std::clamp<int64_t>(int64_t { right } - offset.x(), -1, viewport.width())));
        band.setBottom(std::clamp(bottom - offset.y(), -1, viewport.height()));
        if (!band.isEmpty())
            viewport.update(band);
    };
    hooks.screen_refresh_infobleibt = [this] { screen_refresh_infobleibt(); };
    hooks.screen_invalidate = [this] { screen_invalidate(); };
    hooks.anzeige_aktualisieren = [this] { anzeige_aktualisieren(); };
    hooks.UpdateActionStates = [this] { UpdateActionStates(); };
    hooks.invalid_noten = [this](int depth) { invalid_noten(depth); };
    hooks.ScrollToCursorStaff = [this] {
        if (ScoreView)
            ScrollToCursorStaff(*ScoreView);
    };
    hooks.RelayoutBar = [this](int bar) { RelayoutBar(bar); };
    hooks.DrawSelectionMarks = [this] { DrawSelectionMarks(true); };
    hooks.SelectSymbol
        = [this](int voice, int bar, int element, int staff, bool add) { SelectSymbol(voice, bar, element, staff, add); };
    hooks.SetInputMode = [this](int mode, int variant, int octave, int layout) {
        SetInputMode(mode, variant, octave < 0 ? InputOctave : octave, layout);
    };
    hooks.SetBarScrollBar = [this](int maximum, bool visible, int position) {
        m_ignoreBarScroll = true;
        TaktScrollBar1->setRange(0, std::max(0, maximum));
        TaktScrollBar1->setVisible(visible && Cursor.CurrentLayout < 0);
        TaktScrollBar1->setValue(position);
        m_ignoreBarScroll = false;
    };
    hooks.SetBarScrollPosition = [this](int bar) {
        m_ignoreBarScroll = true;
        TaktScrollBar1->setValue(bar);
        m_ignoreBarScroll = false;
    };
    hooks.GetScoreScrollVertical = [this](int32_t& position, int32_t& clientHeight) {
        position = notenscroll->verticalScrollBar()->value();
        clientHeight = notenscroll->viewport()->height();
    };
    hooks.SetScoreScrollVertical = [this](int32_t position) { notenscroll->verticalScrollBar()->setValue(position); };
    hooks.GetViewPositions = [this](int32_t& horizontal, int32_t& vertical) {
        horizontal = notenscroll->horizontalScrollBar()->value();
        vertical = notenscroll->verticalScrollBar()->value();
    };
    // Stored positions beyond the content end at the scroll bar's maximum.
    hooks.SetViewPositions = [this](int32_t horizontal, int32_t vertical) {
        notenscroll->horizontalScrollBar()->setValue(horizontal);
        notenscroll->verticalScrollBar()->setValue(vertical);
    };
    hooks.SetScoreZoom = [this](int, int) {
        // The opener's fraction differs from the window's: the window's
        // formula from the work's zoom is the only one.
        notenscroll->notenwindow->ZoomNum = ScoreZoomNum(WorkHeader().ViewSettings.Zoom);
        notenscroll->notenwindow->ZoomDen = ScoreZoomDen;
        ApplyZoomText();
    };
    hooks.SetLayoutTabStart = [this](int order) { FillLayoutTabSet(order); };
    hooks.FillLayoutTabSet = [this](int order) { FillLayoutTabSet(order); };
    hooks.IsSymbolSelected = [this](int voice, int bar, int element) { return IsSymbolSelected(voice, bar, element); };
    hooks.SaveToolbarPositions = [this] { SaveToolbarPositions(); };
    hooks.RestoreToolbarPositions = [this] { RestoreToolbarPositions(); };
    hooks.ShowLayoutToolbar = [this](bool visible) {
        for (QToolBar* bar : Toolbars)
            if (bar && bar->objectName() == QLatin1String("Adv_bar_layout"))
                bar->setVisible(visible);
    };
    // View switching names its commands by caption.
    hooks.SetCommandEnabled = [this](const std::string& caption, bool enabled) {
        const QString text = QString::fromUtf8(caption.c_str());
        for (QAction* action : ActionLists[MenuList].Actions)
            if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == text)
                action->setEnabled(enabled && !action->property("mvdNoForm").toBool());
    };
    hooks.OwnSymbolsButtonDown = [this] { return SymbolsOnlyInLayout; };
    // The key commands read the button's state; its picture and hint say
    // where new symbols go.
    hooks.SetOwnSymbolsButton = [this](bool down, int image, const std::string& hint) {
        SymbolsOnlyInLayout = down;
        QAction* action = FindAction(QStringLiteral("Layout_symboleNURlayout"));
        if (!action)
            return;
        action->setChecked(down);
        action->setProperty("ImageIndex", image);
        action->setToolTip(ToQString(hint));
        action->setStatusTip(ToQString(hint));
        for (QToolBar* bar : Toolbars)
            if (QWidget* button = bar ? bar->widgetForAction(action) : nullptr) {
                button->setObjectName(QStringLiteral("symboleNURlayoutbtn"));
                button->setToolTip(ToQString(hint));
            }
    };
    hooks.SetLineDisplay = [this](bool on) {
        if (QAction* action = FindAction(QStringLiteral("layout_anzlinienactn")))
            action->setChecked(on);
        if (ScoreView)
            ScoreView->ShowGuideLines = on ? 1 : 0;
    };
    hooks.SetScoreCursor = [this](int shape) {
        notenscroll->viewport()->setCursor(shape == ScoreCursorSplitVertical ? Qt::SplitVCursor
                : shape == ScoreCursorSplitHorizontal                      ? Qt::SplitHCursor
                                                                           : Qt::ArrowCursor);
    };
    hooks.KeyPreview = [this] { return KeyPreview; };
    hooks.SetPageButton = [this](int page) { SetPageButton(page); };
    // Opening at start-up passes here too: the tabs of the work's layouts.
    hooks.RefreshAfterOpen = [this](int order) { FillLayoutTabSet(order); };
}

// A work that replaced the open one starts its line afresh at the cursor bar.
void Tgrundwindow::RestartScoreView()
{
    if (ScoreView) {
        ResetBarColumns(*ScoreView, true);
        // Nothing of the picture shows the new work: no paint, and no
        // re-layout moving its pixels, may take any of it.
        ScoreView->Bitmap = QImage();
        ScoreView->PictureKept = QRegion();
        ScoreView->MarkArea.reset();
    }
    m_contentDirty = true;
    if (notenscroll)
        notenscroll->viewport()->update();
}

void Tgrundwindow::DestroyScoreView()
{
    if (!ScoreView)
        return;
    DoneScoreView(*ScoreView);
    ScoreView.reset();
}

} // namespace mvd
