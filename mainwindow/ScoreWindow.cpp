// The score window around the renderer: re-layout, zoom, scroll positions,
// mouse and bar scroll bar, the shown voices of the conceptView view and the
// layout tabs.
#include "MainWindow.h"

#include "LayoutTabBar.h"
#include "LayoutTabFactory.h"
#include "PageBreaking.h"
#include "PageComposition.h"
#include "ScoreArea.h"
#include "ScoreMouse.h"
#include "StaffStepping.h"
#include "StaffSigns.h"

#include "Bar.h"
#include "Layout.h"
#include "LayoutLookups.h"
#include "Selection.h"
#include "Canvas.h"
#include "Hooks.h"
#include "SystemDef.h"
#include "TraceLog.h"
#include "Voice.h"
#include "Work.h"

#include <QComboBox>
#include <QPainter>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace mvd {

namespace {

constexpr auto DoubleClickTime = std::chrono::milliseconds(350);
// The conceptView view's vertical position lies in the last four bytes of the
// header's view block.
constexpr size_t ConceptScrollOffset = 27;
constexpr int ViewFlagsValue = 14;
constexpr int LayerColoursFlag = 2;

bool ConceptShown()
{
    return Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= LayoutList().Count();
}

int32_t ConceptScrollPosition()
{
    int32_t value = 0;
    std::memcpy(&value, WorkHeader().ViewBlock.data() + ConceptScrollOffset, sizeof value);
    return value;
}

void SetConceptScrollPosition(int32_t value)
{
    std::memcpy(WorkHeader().ViewBlock.data() + ConceptScrollOffset, &value, sizeof value);
}

int CurrentZoomPercent()
{
    if (ConceptShown())
        return std::clamp<int>(WorkHeader().ViewSettings.Zoom, 20, 700);
    return std::clamp<int32_t>(LayoutList()[Cursor.CurrentLayout]->ZoomPercent, 20, 700);
}

int ScaleToDevice(int64_t model, int zoomNum)
{
    return static_cast<int>(std::clamp<int64_t>(model * zoomNum / ScoreZoomDen, 0, 1 << 24));
}

TMouseShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, bool leftButton)
{
    TMouseShiftState state = leftButton ? MouseLeftButton : 0;
    if (modifiers & Qt::ShiftModifier)
        state |= MouseShift;
    if (modifiers & Qt::ControlModifier)
        state |= MouseCtrl;
    return state;
}

// Linked voices of a voice in voice order: itself, its followers, its
// template voice and the other followers of that template.
std::vector<int> LinkedVoices(int current)
{
    std::vector<int> linked;
    const int count = VoiceList().Count();
    // A link naming no voice of the work counts as none.
    const int stored = VoiceList()[current]->Header.TemplateVoice;
    const int own = stored >= 0 && stored < count ? stored : -1;
    for (int v = 0; v < count; ++v) {
        const int t = VoiceList()[v]->Header.TemplateVoice;
        if (v == current || t == current || v == own || (own >= 0 && t == own))
            linked.push_back(v);
    }
    return linked;
}

// Moves the kept picture of the window to the window's new place (paint-box
// pixels), keeping what the old and the new place both show; the paint
// that follows draws the rest, which is what the scroll brought into view.
// A picture of part of the window only cannot follow: it is dropped.
void MovePicture(TScoreViewContext& view, const QRect& visible)
{
    QImage& image = view.Bitmap;
    const QPoint shift = view.BitmapOrigin - visible.topLeft();
    if (image.isNull() || shift.isNull())
        return;
    view.PictureKept = QRegion(); // the scroll uncovered part of it
    if (image.size() != visible.size() || image.depth() != 32) {
        image = QImage();
        return;
    }
    view.BitmapOrigin = visible.topLeft();
    const int width = image.width() - std::abs(shift.x());
    const int height = image.height() - std::abs(shift.y());
    if (width <= 0 || height <= 0)
        return; // all of it came into view
    const int fromX = std::max(0, -shift.x());
    const int toX = std::max(0, shift.x());
    const size_t bytes = static_cast<size_t>(width) * 4;
    // Rows move toward where they go without overwriting rows still to move.
    for (int i = 0; i < height; ++i) {
        const int to = shift.y() > 0 ? image.height() - 1 - i : i;
        std::memmove(image.scanLine(to) + toX * 4, image.constScanLine(to - shift.y()) + fromX * 4, bytes);
    }
}

// Whether the cursor's bar lies before or behind the concept line.
bool CursorBarOffLine(const TScoreViewContext& view)
{
    const TBarColumnList& list = view.BarColumns;
    if (list.Empty() || Cursor.Stiak < 0 || Cursor.Taak < 0 || Cursor.Elak < 0)
        return false;
    return Cursor.Taak < list.First()->Bar || Cursor.Taak > list.Last()->Bar;
}

} // namespace

TLayoutTabWidgets CreateLayoutTabBar(QWidget* parent)
{
    TLayoutTabWidgets widgets;
    widgets.Bar = new QTabBar(parent);
    widgets.TabSet = std::make_unique<TLayoutTabBar>(widgets.Bar);
    return widgets;
}

void Tgrundwindow::BuildScoreWindow(QVBoxLayout* layout)
{
    TLayoutTabWidgets tabs = CreateLayoutTabBar(centralWidget() ? centralWidget() : this);
    LOtabset = tabs.Bar;
    LayoutTabs = std::move(tabs.TabSet);
    LOtabset->setObjectName(QStringLiteral("LOtabset"));
    LOtabset->setFocusPolicy(Qt::NoFocus);
    // Tabs as wide as their names, left-aligned, like a register of pages.
    LOtabset->setExpanding(false);
    // The tab set reports a chosen view, never one its own refill selects.
    if (auto* tabBar = dynamic_cast<TLayoutTabBar*>(LayoutTabs.get()))
        tabBar->OnViewChosen = [this](int) {
            bool allow = true;
            LOtabsetChange(LayoutTabs->Current(), allow);
        };

    TaktScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    TaktScrollBar1->setObjectName(QStringLiteral("TaktScrollBar1"));
    TaktScrollBar1->setFocusPolicy(Qt::NoFocus);
    TaktScrollBar1->setPageStep(1);
    TaktScrollBar1->hide();
    connect(TaktScrollBar1, &QScrollBar::valueChanged, this, [this](int value) { TaktScrollBar1Change(value); });
    connect(TaktScrollBar1, &QScrollBar::sliderReleased, this, [this] { notenscroll->setFocus(); });
    // Fixed order at the bottom: bar scroll bar, the piano box, then the
    // status bar of the main window below them.
    layout->addWidget(TaktScrollBar1);
    BuildPianoBox(layout);

    // The tabs and the zoom selector share the row above the score, out of
    // the way of the tool bars the dock panel places.
    auto* row = new QWidget(centralWidget() ? centralWidget() : this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(LOtabset, 1);
    layout->insertWidget(layout->indexOf(notenscroll), row);
    Adv_bar_win = new QToolBar(QStringLiteral("Ansicht"), row);
    Adv_bar_win->setObjectName(QStringLiteral("Adv_bar_win"));
    ZoomBox = new QComboBox(Adv_bar_win);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    ZoomBox->setEditable(true);
    ZoomBox->setInsertPolicy(QComboBox::NoInsert);
    for (int percent : { 50, 75, 100, 125, 150, 200, 300, 400, 500 })
        ZoomBox->addItem(QStringLiteral("%1%").arg(percent));
    ZoomBox->setCurrentText(QStringLiteral("100%"));
    // Completing "2" to "200%" would turn a typed 20 into 200.
    ZoomBox->setCompleter(nullptr);
    connect(ZoomBox, &QComboBox::textActivated, this, [this](const QString& text) {
        ZoomBoxChange(text);
        ZoomBoxClick();
    });
    // A typed zoom that names no entry of the list: Return or leaving the
    // box applies it (a text without a number keeps the zoom and shows it
    // again); Return then gives the keys back to the score.
    const auto applyTyped = [this] {
        if (ZoomBox->currentText() != CurrentZoomText())
            ZoomBoxChange(ZoomBox->currentText());
    };
    connect(ZoomBox->lineEdit(), &QLineEdit::editingFinished, this, applyTyped);
    connect(ZoomBox->lineEdit(), &QLineEdit::returnPressed, this, [this, applyTyped] {
        applyTyped();
        ZoomBoxClick();
    });
    Adv_bar_win->addWidget(ZoomBox);
    // Typing a zoom takes the keyboard from the key actions.
    WatchFieldFocus(ZoomBox);
    rowLayout->addWidget(Adv_bar_win);

    notenscroll->OnResize = [this] { notenscrollResize(); };
    notenscroll->OnPaint = [this](QPainter& painter, const QRegion& clip) { PaintScore(painter, clip); };
    notenscroll->OnMousePress
        = [this](QPoint point, Qt::KeyboardModifiers modifiers) { notenwindowMouseDown(point, modifiers); };
    notenscroll->OnMouseMove = [this](QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        notenwindowMouseMove(point, buttons, modifiers);
    };
    notenscroll->OnMouseRelease
        = [this](QPoint point, Qt::KeyboardModifiers modifiers) { notenwindowMouseUp(point, modifiers); };
    notenscroll->OnScroll = [this] { m_pictureMoved = true; };
    // A narrower viewport keeps only what it shows of the picture: a key
    // that moves the picture's pixels draws the strip they uncover at the
    // picture's right edge, which is the window's.
    notenscroll->OnViewportResize = [this] {
        if (!ScoreView || ScoreView->Bitmap.isNull())
            return;
        TScoreViewContext& view = *ScoreView;
        const QRect picture(view.BitmapOrigin, view.Bitmap.size());
        const QRect shown = picture & QRect(notenscroll->ScrollOffset(), notenscroll->viewport()->size());
        if (shown == picture)
            return;
        view.Bitmap = shown.isEmpty() ? QImage() : view.Bitmap.copy(shown.translated(-view.BitmapOrigin));
        view.BitmapOrigin = shown.topLeft();
        view.PictureKept &= shown;
    };
    notenscroll->TakesText = [this] { return m_shown && LiveTextList() >= 0; };
    notenscroll->OnTextCommitted = [this](const QString& text) { TypeText(text); };
}

QString Tgrundwindow::CurrentZoomText() const
{
    return QStringLiteral("%1%").arg(CurrentZoomPercent());
}

void Tgrundwindow::ApplyZoomText()
{
    if (ZoomBox)
        ZoomBox->setCurrentText(CurrentZoomText());
}

void Tgrundwindow::StoreScrollPositions()
{
    const QPoint offset = notenscroll->ScrollOffset();
    if (ConceptShown()) {
        SetConceptScrollPosition(offset.y());
    } else {
        TLayout& layout = *LayoutList()[Cursor.CurrentLayout];
        layout.ScrollX = static_cast<uint16_t>(std::clamp(offset.x(), 0, 65535));
        layout.ScrollY = static_cast<uint16_t>(std::clamp(offset.y(), 0, 65535));
    }
}

void Tgrundwindow::PaintScore(QPainter& painter, const QRegion& region)
{
    const QRect clip = region.boundingRect();
    if (Modes.NoUpdate || !ScoreView) {
        // What this paint should have covered still shows older pixels: the
        // picture is dropped, and the paint that draws next asks for the
        // whole window.
        m_contentDirty = true;
        if (ScoreView)
            ScoreView->Bitmap = QImage();
        return;
    }
    TTraceScope trace("notenwindowPaint");
    StoreScrollPositions();
    TScoreViewContext& view = *ScoreView;
    const bool conceptView = ConceptShown();
    if (ScoreLayoutDropped() && !m_relayoutRunning) {
        // A paint that Qt did not announce (a picture taken of the widget)
        // found the layout dropped: it is laid out after the paint, which
        // has nothing to draw.
        m_contentDirty = true;
        painter.fillRect(clip, conceptView ? QColor(Qt::white) : QColor(171, 171, 171));
        QTimer::singleShot(0, this, [this] { LayOutBeforePaint(); });
        return;
    }
    ++PaintCount;
    TCanvas canvas(painter);
    TDrawContext target;
    InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
    // A change of marks alone copies the unmarked picture back instead of
    // drawing the notation again.
    const QRect visible(notenscroll->ScrollOffset(), notenscroll->viewport()->size());
    const QRect area = clip & visible;
    // Cleared before drawing: the marks drawn by this paint can scroll the
    // line, and the invalidation that scroll makes must reach the next paint.
    const bool contentDirty = m_contentDirty || m_pictureMoved || view.PictureBehind;
    m_contentDirty = false;
    // Without a picture the window's pixels outside this paint are of no
    // known state (a skipped paint, a work replaced): all of it is drawn.
    if (view.Bitmap.isNull() && !region.contains(visible)) {
        m_contentDirty = true;
        notenscroll->viewport()->update();
    }
    if (std::exchange(m_pictureMoved, false))
        MovePicture(view, visible);
    const QRegion painted = region & visible;
    if (!contentDirty && !view.Bitmap.isNull() && QRect(view.BitmapOrigin, view.Bitmap.size()).contains(area)) {
        for (const QRect& part : painted)
            painter.drawImage(part.topLeft(), view.Bitmap, part.translated(-view.BitmapOrigin));
        mvd::DrawSelectionMarks(view, target, true);
    } else {
        const int item = Cursor.aktzeile;
        PaintScoreWindow(view, target, area);
        // Drawing a page moves the cursor off items it cannot stand on (the
        // page set-up, the use of a sheet): the commands follow the item it
        // stands on now, once the paint is over.
        if (!conceptView && Cursor.aktzeile != item)
            QTimer::singleShot(0, this, [this] { UpdateActionStates(); });
    }
    // Marks that landed outside this paint (the paint placed the cursor's
    // staff, or scrolled) get a paint of their own; they need no other.
    m_marksMoved = false;
    if (view.MarkArea) {
        const QRegion missing = QRegion(*view.MarkArea & visible) - painted;
        if (!missing.isEmpty())
            notenscroll->viewport()->update(missing.translated(-visible.topLeft()));
    }
    PaintInstrumentChart(painter);
}

bool Tgrundwindow::ScoreLayoutDropped() const
{
    return ConceptShown() ? ScoreView->BarColumns.Empty() : ScoreView->SystemTops.empty();
}

void Tgrundwindow::LayOutBeforePaint()
{
    if (Modes.NoUpdate || !ScoreView || m_relayoutRunning)
        return;
    // The line of the cursor's voice, as the paint would ask for it.
    if (ConceptShown())
        ValidateCursorStaffSet(*ScoreView);
    if (ScoreLayoutDropped())
        notenscrollResize();
}

void Tgrundwindow::notenscrollResize()
{
    RunHeldRelayouts();
    if (Modes.NoUpdate || VoiceList().Empty() || m_relayoutRunning || !ScoreView)
        return;
    TTraceScope trace("notenscrollerResize");
    m_relayoutRunning = true;
    m_ignoreBarScroll = true;
    struct TClear {
        Tgrundwindow& w;
        ~TClear()
        {
            w.m_relayoutRunning = false;
            w.m_ignoreBarScroll = false;
        }
    } clear { *this };
    TScoreViewContext& view = *ScoreView;
    view.Relayouting = true;
    const QSize visible = notenscroll->viewport()->size();
    // The re-layout's own drop is no command's: it bypasses the observer.
    ResetBarColumns(view, false);
    // The scale is set from the view's zoom before the visible area is
    // taken in model units, so a fresh zoom fills the window at once.
    const int zoomNum = ScoreZoomNum(CurrentZoomPercent());
    notenscroll->notenwindow->ZoomNum = zoomNum;
    if (ConceptShown()) {
        int64_t height = LayoutConceptView(view, visible.width(), visible.height());
        // A cursor put far from the line (an undo of a step bars away) does
        // not walk the line there a half window per paint: the line starts
        // at its bar, as a jump of the cursor starts it.
        if (CursorBarOffLine(view)) {
            ResetBarColumns(view, true);
            height = LayoutConceptView(view, visible.width(), visible.height());
        }
        FollowCursorInNewLine(view);
        notenscroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        notenscroll->SetContentSize(QSize(visible.width(), ScaleToDevice(height, zoomNum)));
        const int maxBar = GetMaxBarIndex(&ConceptSystemDef());
        TaktScrollBar1->setRange(0, std::max(0, maxBar));
        TaktScrollBar1->setVisible(maxBar > 1);
        notenscroll->horizontalScrollBar()->setValue(0);
        notenscroll->verticalScrollBar()->setValue(ConceptScrollPosition());
        TaktScrollBar1->setValue(Cursor.Taak);
    } else {
        int32_t width = 0;
        int32_t height = 0;
        LayoutPageView(view, visible.width(), width, height);
        notenscroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        notenscroll->SetContentSize(QSize(ScaleToDevice(width, zoomNum), ScaleToDevice(height, zoomNum)));
        const TLayout& layout = *LayoutList()[Cursor.CurrentLayout];
        notenscroll->horizontalScrollBar()->setValue(layout.ScrollX);
        notenscroll->verticalScrollBar()->setValue(layout.ScrollY);
        TaktScrollBar1->hide();
    }
    view.Relayouting = false;
    m_contentDirty = true;
    notenscroll->viewport()->update();
}

void Tgrundwindow::screen_invalidate()
{
    Modes.NoUpdate = false;
    notenscrollResize();
}

void Tgrundwindow::ZoomBoxChange(const QString& text)
{
    int percent = 0;
    // A number beyond the range takes its nearest end; no number at all
    // keeps the zoom.
    if (!ParseZoomText(text.toStdString(), percent)) {
        warnung(QStringLiteral("Bitte einen Zoom von 20 bis 700 % eingeben!"));
    } else {
        if (ConceptShown()) {
            WorkHeader().ViewSettings.Zoom = static_cast<int16_t>(percent);
            notenscroll->notenwindow->ZoomNum = ScoreZoomNum(percent);
            invalid_noten(1);
        } else {
            LayoutList()[Cursor.CurrentLayout]->ZoomPercent = percent;
            notenscroll->notenwindow->ZoomNum = ScoreZoomNum(percent);
            if (ScoreView)
                ResetBarColumns(*ScoreView, false);
        }
    }
    m_contentDirty = true;
    notenscroll->viewport()->update();
    ApplyZoomText();
}

void Tgrundwindow::ZoomBoxClick()
{
    notenscroll->setFocus();
}

void Tgrundwindow::notenwindowMouseDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    const auto now = Clock();
    if (LastScoreMouseDown && now - *LastScoreMouseDown < DoubleClickTime)
        parameter_Action();
    LastScoreMouseDown = now;
    Modes.ExtendSelection = (modifiers & Qt::ShiftModifier) ? 1 : 0;
    const TMouseShiftState shift = ShiftStateOf(modifiers, true);
    if (ScoreView && !m_relayoutRunning && point.x() >= 0 && point.y() >= 0) {
        TScoreViewContext& view = *ScoreView;
        if (view.ElementGrabbed) {
            notenscroll->setFocus();
            return;
        }
        const int voiceBefore = Cursor.Stiak;
        DrawSelectionMarks(false);
        ScoreMouseDown(view, point.x(), point.y(), shift);
        DrawSelectionMarks(true);
        if (Cursor.Stiak != voiceBefore || Modes.InputMode != 1) {
            const int clef = GetBar(Cursor.Stiak, Cursor.Taak)->Header.Clef & 0x3F;
            const bool accordion = clef >= 13 && clef <= 15;
            const int layout = KeyLayoutForCursorBar();
            SetInputMode(1, 2, InputOctave, layout);
            if (!accordion)
                NoteKeyLayout = static_cast<uint8_t>(layout);
        }
        anzeige_aktualisieren();
        UpdateActionStates();
        RebuildLocalActionList();
        UpdateKeyboardOverlay(false);
    }
    notenscroll->setFocus();
}

void Tgrundwindow::notenwindowMouseMove(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (ScoreView && !m_relayoutRunning)
        TrackScoreDrag(*ScoreView, ShiftStateOf(modifiers, buttons & Qt::LeftButton), point.x(), point.y());
}

void Tgrundwindow::notenwindowMouseUp(QPoint point, Qt::KeyboardModifiers modifiers)
{
    if (!ScoreView || m_relayoutRunning)
        return;
    FinishScoreDrag(*ScoreView, point.x(), point.y(), ShiftStateOf(modifiers, false));
    if (!ConceptShown())
        UpdateActionStates();
}

void Tgrundwindow::TaktScrollBar1Change(int position)
{
    if (m_ignoreBarScroll)
        return;
    Cursor.Taak = position;
    Cursor.Elak = GetBar(Cursor.Stiak, Cursor.Taak)->Elements.Count() > 0 ? 0 : -1;
    // On a page the bar may stand in another system line, which becomes
    // the current item.
    PutLineItemAtCursorBar();
    FreeListWithItems(&ActiveBuffer());
    SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    UpdateActionStates();
    if (ScoreView)
        ResetBarColumns(*ScoreView, true);
    screen_invalidate();
    SetInputMode(1, Entry.EntryVariant, InputOctave, Modes.KeyLayout);
    ShowCursorLine();
    notenscroll->setFocus();
}

void Tgrundwindow::ShowCursorLine()
{
    if (ConceptShown() || !ScoreView)
        return;
    const int item = Cursor.aktzeile;
    PutLineItemAtCursorBar();
    // The page shown is the page of the current item.
    if (Cursor.aktzeile != item)
        invalid_noten(0);
    if (ScoreLayoutDropped())
        notenscrollResize();
    SetPageButton(GetItemPageNumber(Cursor.CurrentLayout, Cursor.aktzeile));
    const std::optional<QRect> area = PageItemArea(*ScoreView, Cursor.aktzeile, Cursor.Taak);
    if (!area)
        return;
    const int zoomNum = ScoreView->ZoomNum;
    const auto bringIn = [](QScrollBar& bar, int from, int to, int extent) {
        // A bar or line longer than the window shows its start.
        bar.setValue(std::min(from, std::max(bar.value(), to - extent)));
    };
    bringIn(*notenscroll->verticalScrollBar(), ScaleToDevice(area->top(), zoomNum),
        ScaleToDevice(area->bottom(), zoomNum), notenscroll->viewport()->height());
    bringIn(*notenscroll->horizontalScrollBar(), ScaleToDevice(area->left(), zoomNum),
        ScaleToDevice(area->right(), zoomNum), notenscroll->viewport()->width());
    // A re-layout before the next paint keeps the place.
    StoreScrollPositions();
}

void Tgrundwindow::btn_aktstClick()
{
    TSystemDef& sheet = ConceptSystemDef();
    const int count = VoiceList().Count();
    if (ConceptShown() && (Modes.InputMode == 0 || Modes.InputMode == 1) && Cursor.Stiak >= 0
        && Cursor.Stiak < count) {
        const int current = Cursor.Stiak;
        const std::vector<int> linked = LinkedVoices(current);
        const int shown = sheet.Staves.Count();
        const int link = VoiceList()[current]->Header.TemplateVoice;
        const bool follows = link >= 0 && link < count;
        const bool followed = IsVoiceReferencedByOthers(VoiceList()[current]);
        int present = 0;
        if (shown == count) {
            present = 3;
        } else if (shown == 1) {
            present = !follows && !followed ? 2 : 1;
        } else {
            bool allLinked = shown == static_cast<int>(linked.size());
            for (int i = 0; i < shown && allLinked; ++i)
                allLinked = std::find(linked.begin(), linked.end(), sheet.Staves[i]->Voice) != linked.end();
            present = allLinked ? 2 : 0;
        }
        const int next = present % 3 + 1;
        auto isShown = [&sheet](int voice) {
            for (int i = 0; i < sheet.Staves.Count(); ++i)
                if (sheet.Staves[i]->Voice == voice)
                    return true;
            return false;
        };
        // A sheet without staves has no entry to copy: new entries start
        // from the defaults.
        auto append = [&sheet](int voice) {
            auto entry = sheet.Staves.Empty() ? std::make_unique<TStaffEntry>()
                                              : std::make_unique<TStaffEntry>(*sheet.Staves[0]);
            entry->Voice = voice;
            sheet.Staves.Add(std::move(entry));
        };
        {
            TNoUpdateScope quiet;
            if (next == 1) {
                const int keep = std::clamp(Cursor.Syzeizeiger, 0, std::max(0, sheet.Staves.Count() - 1));
                for (int i = sheet.Staves.Count() - 1; i >= 0; --i)
                    if (i != keep)
                        sheet.Staves.Extract(i);
                if (sheet.Staves.Empty())
                    append(current);
                Cursor.Syzeizeiger = 0;
                StepCursorToStaff(0, true);
            } else {
                for (int v : next == 2 ? linked : std::vector<int>())
                    if (!isShown(v))
                        append(v);
                if (next == 3)
                    for (int v = 0; v < count; ++v)
                        if (!isShown(v))
                            append(v);
            }
        }
        Modes.NoUpdate = false;
        invalid_noten(0);
    }
    if (ScoreView)
        ResetBarColumns(*ScoreView, true);
    notenscroll->viewport()->update();
    FillLayoutTabSet(std::clamp<int>(WorkHeader().SettingsValue1, 0, 15));
    UpdateActionStates();
}

void Tgrundwindow::btn_ebfarbenClick()
{
    WorkHeader().HeaderValues[ViewFlagsValue] ^= LayerColoursFlag;
    // The colours are the notation's: the kept picture is stale.
    MainWindowHooks().InvalidateScoreWindow();
    screen_refresh_infoweg();
}

void Tgrundwindow::NeuaufbauActnExecute()
{
    m_contentDirty = true;
    notenscroll->viewport()->update();
    screen_invalidate();
}

void Tgrundwindow::FillLayoutTabSet(int order)
{
    if (!LayoutTabs)
        return;
    FillingLayoutTabs = true;
    mvd::FillLayoutTabSet(order, *LayoutTabs);
    FillingLayoutTabs = false;
}

void Tgrundwindow::SwitchScoreView(int index)
{
    mvd::SwitchScoreView(index);
    ApplyZoomText();
}

void Tgrundwindow::LOtabsetChange(int tab, bool& allow)
{
    if (Modes.CommandBusy || FillingLayoutTabs || !LayoutTabs || tab < 0)
        return;
    const int layout = LayoutTabs->LayoutOf(tab);
    if (TraceOn)
        DebugLog("A LOtabsetChange NewTab=" + std::to_string(tab) + " Nr=" + std::to_string(layout));
    ViewToShow = layout;
    {
        TNoUpdateScope quiet;
        if (ScoreView)
            ResetBarColumns(*ScoreView, false);
        mvd::SwitchScoreView(ViewToShow);
    }
    allow = true;
    m_contentDirty = true;
    notenscroll->viewport()->update();
    ApplyZoomText();
    if (TraceOn)
        DebugLog(" E LOtabsetChange");
}

} // namespace mvd
