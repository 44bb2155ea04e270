/*
 * Handles mouse presses, moves and releases in the score window, in both the concept line and a
 * layout's page. ScoreMouseDown records the press, lets TrackScoreDrag pick a guide handle under
 * it, and otherwise hit-tests item, staff and element. It then stores the press origin in ScoreHit
 * and the element's place in the view. TrackScoreDrag sends each later move to one of four paths
 * by the button and the press's result: hovering handles, moving a guide, dragging a slur point
 * (ElementGrabbed) or dragging a symbol. FinishScoreDrag applies a guide drag, clears the drag
 * state and hovers again at the release point. DragUndoRecorded ties the three together: the press
 * clears it, the first change of a drag sets it, and the release clears it.
 */
#include "ScoreMouse.h"

#include "Bar.h"
#include "BufferList.h"
#include "DrawContextGuards.h"
#include "HitTests.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutLookups.h"
#include "PageBreaking.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "SignSupport.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "Work.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace mvd {

namespace {

// Pixels around a handle within which hovering catches it; HoverHandles turns them into model
// units, e.g. 3 x 50 / 10 = 15 at zoom 10/50.
constexpr int32_t HandleReachPixels = 3;
// Bound of the horizontal offset a symbol drag gives, either way.
constexpr int32_t SymbolShiftLimit = 126;
// Bounds of the value ApplyHandle writes: a signed horizontal handle stays within ±1000, every
// other one within 0..65535.
constexpr int32_t SignedHandleLimit = 1000;
constexpr int64_t UnsignedHandleLimit = 65535;

// One drag records one undo entry, at its first change.
bool DragUndoRecorded = false;

// The cursor place a press in the concept view chose, in which view.
struct TPressedPlace {
    const TScoreViewContext* View = nullptr;
    int Voice = -1;
    int Bar = -1;
    int Element = -1;
};
// Cleared by each press and by CursorStillWherePressed once the cursor has moved; only a
// concept-view press that selected something fills it.
TPressedPlace PressedPlace;

bool ConceptView()
{
    // A negative layout index means no layout is shown, only the concept line.
    return Cursor.CurrentLayout < 0;
}

int32_t ToModel(int64_t pixels, const TScoreViewContext& view)
{
    // Truncates toward zero: 33 pixels at zoom 10/50 give 165 model units. A non-positive ZoomNum
    // gives 0 rather than dividing by it.
    return view.ZoomNum > 0 ? SafeCoord(pixels * view.ZoomDen / view.ZoomNum) : 0;
}

TLayoutItemList* ShownItems()
{
    const int layout = Cursor.CurrentLayout;
    // Null in the concept view or for a layout index past the list.
    return layout >= 0 && layout < LayoutList().Count() ? &LayoutList()[layout]->Items : nullptr;
}

bool OnMusic()
{
    // On a page, presses and drags reach notes only while a system line is the current item.
    return ConceptView() || IsSystemLineItem(Cursor.aktzeile);
}

TScoreElement* CursorElement()
{
    // Null when the cursor's element index lies outside its bar.
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    return Cursor.Elak >= 0 && Cursor.Elak < bar->Elements.Count() ? bar->Elements[Cursor.Elak] : nullptr;
}

bool IsDraggableSymbol(const TScoreElement* e)
{
    // A null element gets kind 0 and so is not draggable.
    const int kind = e ? GetElementKind(e) : 0;
    return kind >= KindFirstSymbol && kind <= KindCatch;
}

TVoice* VoiceOf(const TScoreElement* e)
{
    // Null for an element with no bar or whose bar names a voice outside the list.
    const int voice = e->Place.Bar ? e->Place.Bar->VoiceIndex : -1;
    return voice >= 0 && voice < VoiceList().Count() ? VoiceList()[voice] : nullptr;
}

// A layout that keeps its own offsets keeps them in the element's voice,
// where an entry of elements does not reach.
bool OffsetsHeldByVoice(const TScoreElement* e)
{
    return !IsLayoutSpecific(e) && LayoutKeepsOwnOffsets(Cursor.CurrentLayout);
}

// The element and its voice's layout offsets before a drag step changed
// them.
struct TDragBefore {
    // The whole element is copied; the voice's offsets are copied only when that voice holds them
    // for the current layout.
    explicit TDragBefore(TScoreElement* e)
        : Element(*e)
    {
        if (TVoice* voice = OffsetsHeldByVoice(e) ? VoiceOf(e) : nullptr)
            Offsets = voice->Offsets;
    }
    TScoreElement Element;
    std::optional<std::vector<TLayoutOffset>> Offsets;
};

// The undo entry of a drag, recorded with the element as it was before the
// change that was just made to it: of the element, or of its voice where
// the voice holds the offsets that moved.
void RecordDragUndo(TScoreElement* e, const TDragBefore& before)
{
    // Only the first change of a drag records, so one undo takes back the whole drag.
    if (DragUndoRecorded || !e->Place.Bar)
        return;
    DragUndoRecorded = true;
    // The entry has to show the state before the drag. The element, and the voice offsets where
    // they moved, are swapped back to that state for the RecordBufferEntry call, and the state
    // after the change is put back afterwards.
    const TScoreElement after = *e;
    *e = before.Element;
    TVoice* voice = before.Offsets ? VoiceOf(e) : nullptr;
    std::vector<TLayoutOffset> offsetsAfter;
    if (voice)
        offsetsAfter = std::exchange(voice->Offsets, *before.Offsets);
    TBufferSource source;
    source.Element = e;
    source.Voice = voice;
    const TBar* bar = e->Place.Bar;
    // A voice entry when the voice held the offsets that moved, an element entry otherwise.
    RecordBufferEntry("Verschiebung", voice ? BufferVoice : BufferElements, 1, bar->VoiceIndex, bar->BarIndex,
        e->Place.Index, source, UndoList(), 0);
    if (voice)
        voice->Offsets = std::move(offsetsAfter);
    *e = after;
}

// A drawing pass of drag feedback on the paint box. It starts from the
// picture as painted last, without marks: whatever the previous move drew
// goes without a trace, which drawing it again in white cannot promise once
// edges are smoothed. The render hints are our own, whatever the painter
// came with.
class TDragPass {
public:
    explicit TDragPass(TScoreViewContext& view)
        : c_(view.DrawContext)
    {
        // Without a canvas the pass draws nothing, and CanDraw reports false.
        if (!c_.Canvas)
            return;
        SetContextZoom(c_, view.ZoomDen, view.ZoomNum);
        QPainter& p = c_.Canvas->Painter();
        // Painting the stored picture over the box removes whatever feedback the previous move
        // drew.
        if (!view.Bitmap.isNull())
            p.drawImage(view.BitmapOrigin, view.Bitmap);
        hints_ = p.renderHints();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        NotationColour = DefaultColour(3);
        BeginScoreDraw(c_, view.ZoomDen, view.ZoomNum);
    }
    ~TDragPass()
    {
        if (!c_.Canvas)
            return;
        EndScoreDraw(c_);
        // Turning the saved hints on and every other hint off restores exactly the set the painter
        // had.
        c_.Canvas->Painter().setRenderHints(hints_, true);
        c_.Canvas->Painter().setRenderHints(~hints_, false);
    }
    TDragPass(const TDragPass&) = delete;
    TDragPass& operator=(const TDragPass&) = delete;

    bool CanDraw() const { return c_.Canvas != nullptr; }
    TDrawContext Context() const { return c_; }

private:
    TDrawContext c_;
    QPainter::RenderHints hints_;
};

void DrawCursorElement(TScoreViewContext& view, const TDragPass& pass, TColour colour)
{
    if (pass.CanDraw())
        DrawElementColoured(view, pass.Context(), view.CursorY, colour, true, Cursor.Syzeizeiger, Cursor.Elak,
            GetBar(Cursor.Stiak, Cursor.Taak));
}

// The guide at the handle's place over the page as painted last: the page
// is not composed again while the guide moves.
void DrawGuideOverPage(TScoreViewContext& view, const TDragHandle& handle)
{
    TDrawContext c = view.DrawContext;
    // With nothing to draw on, the whole window is repainted instead.
    if (!c.Canvas) {
        MainWindowHooks().InvalidateScoreWindow();
        return;
    }
    SetContextZoom(c, view.ZoomDen, view.ZoomNum);
    QPainter& p = c.Canvas->Painter();
    if (!view.Bitmap.isNull())
        p.drawImage(view.BitmapOrigin, view.Bitmap);
    const QPainter::RenderHints hints = p.renderHints();
    // The dotted guide is drawn without smoothing.
    p.setRenderHint(QPainter::Antialiasing, false);
    {
        const TPenGuard pen(c, 1, MakeRGB(0, 0, 255), Qt::DotLine);
        // A horizontal guide runs from the left page margin at the handle's y, a vertical one from
        // the top margin at its x; a zero length draws only the handle.
        if (handle.Length > 0) {
            if (handle.Horizontal) {
                ContextMoveTo(c, ViewState.PageViewMarginX, handle.Y);
                ContextLineTo(c, SafeCoord(int64_t { ViewState.PageViewMarginX } + handle.Length), handle.Y);
            } else {
                ContextMoveTo(c, handle.X, ViewState.PageViewMarginY);
                ContextLineTo(c, handle.X, SafeCoord(int64_t { ViewState.PageViewMarginY } + handle.Length));
            }
        }
    }
    DrawDragHandle(view, c, QPoint(handle.X, handle.Y));
    p.setRenderHints(hints, true);
    p.setRenderHints(~hints, false);
}

void HoverHandles(TScoreViewContext& view, int32_t x, int32_t y)
{
    const int32_t reach = view.ZoomNum > 0 ? view.ZoomDen * HandleReachPixels / view.ZoomNum : 0;
    // Cleared first, so moving away from every handle drops the active one. The first handle found
    // within reach on both axes wins.
    view.ActiveHandle = nullptr;
    for (const auto& handle : view.Handles)
        if (std::abs(int64_t { x } - handle->X) <= reach && std::abs(int64_t { y } - handle->Y) <= reach) {
            view.ActiveHandle = handle.get();
            break;
        }
    int shape = ScoreCursorArrow;
    if (view.ActiveHandle)
        shape = view.ActiveHandle->Horizontal ? ScoreCursorSplitVertical : ScoreCursorSplitHorizontal;
    MainWindowHooks().SetScoreCursor(shape);
}

void DragSymbol(TScoreViewContext& view, TMouseShiftState shift, int32_t x, int32_t y)
{
    TScoreElement* e = CursorElement();
    // The press must have stored an origin (ScoreHit.Bar) for the drag to measure from.
    if (!OnMusic() || !IsDraggableSymbol(e) || ScoreHit.Bar < 0)
        return;
    const TDragPass pass(view);
    const TDragBefore before(e);
    const int layout = Cursor.CurrentLayout;
    const int oldShift = GetHorizontalOffset(e, layout);
    const double oldPosition = GetSymbolVerticalPosition(e, layout);
    const double oldExtent = GetSymbolExtent(e);

    const int32_t pressY = ToModel(view.PressY, view);
    const int64_t across = std::abs(int64_t { x } - ScoreHit.X);
    const int64_t down = std::abs(int64_t { y } - pressY);
    // With Shift held the drag keeps to the axis the mouse has moved further along since the
    // press; a tie counts as horizontal.
    const bool horizontalOnly = (shift & MouseShift) && across >= down;
    const bool verticalOnly = (shift & MouseShift) && !horizontalOnly;
    const int64_t fromX = verticalOnly ? ScoreHit.X : x;
    // Half the model distance from the press, added to the offset at the press and clamped.
    // Example: press x 1000, offset 5, now x 1040 gives 40 / 2 + 5 = 25. Vertical-only takes x as
    // the press x, so the offset returns to its value at the press.
    const int value = static_cast<int>(std::clamp<int64_t>((fromX - ScoreHit.X) / 2 + ScoreHit.ElementShift,
        -SymbolShiftLimit, SymbolShiftLimit));
    if (value != oldShift)
        SetHorizontalOffset(e, value);
    if (horizontalOnly) {
        // Horizontal-only puts back the vertical place saved at the press and makes the press y
        // the base again.
        RestoreDraggedElementPos(view, *e);
        ScoreHit.Y = pressY;
    } else {
        const double size = std::max(1, view.CursorStaffSize);
        // The distance moved up since the last move, in staff sizes: ScoreHit.Y 500, y 420 and
        // size 40 give 80 x 8 / 40 x 0.125 = 2.0. Moving down gives a negative value.
        const double delta = (int64_t { ScoreHit.Y } * 8 - int64_t { y } * 8) / size * 0.125;
        EditingHooks().ShiftElementByKey(255, e, delta);
        // Each move shifts by the step since the previous one, so the base follows the mouse.
        ScoreHit.Y = y;
    }
    // An undo entry is recorded only when the element's bytes, offset, vertical place or extent
    // really changed.
    if (e->Packed != before.Element.Packed || GetHorizontalOffset(e, layout) != oldShift
        || GetSymbolVerticalPosition(e, layout) != oldPosition || GetSymbolExtent(e) != oldExtent)
        RecordDragUndo(e, before);
    DrawCursorElement(view, pass, DefaultColour(1));
}

void DragSlurPoint(TScoreViewContext& view, int32_t x, int32_t y)
{
    const TDragPass pass(view);
    StoreDragOffset(view.BarColumns, x, y, [](TScoreElement* e) {
        if (DragUndoRecorded)
            return;
        // Recorded before the bytes change: the entry holds the element as
        // it stands now.
        TBufferSource source;
        source.Element = e;
        const TBar* bar = e->Place.Bar;
        if (!bar)
            return;
        // Set only once a bar is known, so an element without one leaves a later call free to
        // record.
        DragUndoRecorded = true;
        RecordBufferEntry("Verschiebung", BufferElements, 1, bar->VoiceIndex, bar->BarIndex, e->Place.Index, source,
            UndoList(), 0);
    });
    DrawCursorElement(view, pass, DefaultColour(1));
}

// The value a release gives the handle's field: (position - origin) x
// scale / step, never below 0 unless the handle is a signed horizontal one.
void ApplyHandle(const TDragHandle& h, int32_t x, int32_t y, bool ctrl)
{
    // A horizontal guide moves up and down, so its y is read; a vertical guide's x.
    const int64_t at = h.Horizontal ? y : x;
    const int64_t origin = ctrl ? h.CtrlOrigin : h.Origin;
    const int64_t step = h.Step != 0 ? h.Step : 1;
    // A step of 0 counts as 1. Example: at 1200, origin 1000, scale 3, step 4 gives 200 x 3 / 4 =
    // 150, then the clamp.
    const int64_t raw = (at - origin) * h.Scale / step;
    const THandleField& field = ctrl ? h.CtrlTarget : h.Target;
    const int64_t value = h.Horizontal && h.Signed && !ctrl
        ? std::clamp<int64_t>(raw, -SignedHandleLimit, SignedHandleLimit)
        : std::clamp<int64_t>(raw, 0, UnsignedHandleLimit);
    // An empty field, or a release that leaves the value as it was, records no undo entry and
    // changes nothing.
    if (field.Empty() || field.Get() == value)
        return;
    // Recorded before Set, while the field still holds its old value.
    RecordBufferEntry("Änderung Zeilenabstand", BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
        TBufferSource(), UndoList(), 0);
    field.Set(value);
    MainWindowHooks().screen_invalidate();
    // The page breaks are computed again from the current item when a layout is shown.
    if (TLayoutItemList* items = ShownItems())
        ComputePageBreaks(*items, Cursor.aktzeile);
}

// The cursor's bar entry in the line pressed, when the press put the cursor
// on that line's columns; the layout's other lines are not searched then.
bool SelectBarEntryOfLine(const TSystemLine* line, bool selected)
{
    const TSystemDef* sheet = ViewState.CursorSystemDef;
    if (!line || !selected || !sheet)
        return false;
    // The first entry with both the cursor's bar and the cursor sheet's id wins.
    for (size_t e = 0; e < line->BarEntries.size(); ++e)
        if (line->BarEntries[e].Bar == Cursor.Taak && line->BarEntries[e].SheetId == sheet->Id) {
            Cursor.LO_taktzeiger = static_cast<int32_t>(e);
            return true;
        }
    return false;
}

} // namespace

bool ElementPressPoint(TScoreViewContext& view, int voice, int bar, int element, int32_t& x, int32_t& y)
{
    int32_t mx = 0;
    int32_t my = 0;
    bool found = false;
    if (ConceptView()) {
        // The concept line has no staff entries and its top at 0.
        found = FindElementPoint(view.BarColumns, nullptr, 0, voice, bar, element, mx, my);
    } else if (const TLayoutItemList* items = ShownItems()) {
        // The items of the page as the press walks them: tops[n] is the top
        // of item first + n, and the page's systems count its system lines.
        const int first = view.PageFrame.PageStart + 1;
        // The walk is bounded by both the laid-out systems and the stored tops.
        const int count = std::min<int>(view.LastSystem + 1, static_cast<int>(view.SystemTops.size()));
        int system = -1;
        for (int n = 0; n < count && !found && first + n < items->Count(); ++n) {
            const TLayoutItem& item = *(*items)[first + n];
            if (item.Kind == ItemPageBreak)
                break;
            const TSystemLine* line = item.As<TSystemLine>();
            if (item.Kind != ItemSystemLine || !line)
                continue;
            // Only system lines count toward the index into the page's system columns; text and
            // other items are skipped.
            ++system;
            found = FindElementPoint(PageSystemColumns(view, system), &line->StaffEntries,
                view.SystemTops[static_cast<size_t>(n)], voice, bar, element, mx, my);
        }
    }
    if (!found || view.ZoomDen <= 0)
        return false;
    // Model to device: 150 model units at zoom 10/50 give 30 pixels, rounded to nearest.
    const double scale = static_cast<double>(view.ZoomNum) / view.ZoomDen;
    x = SafeCoord(std::llround(mx * scale));
    y = SafeCoord(std::llround(my * scale));
    return true;
}

bool CursorStillWherePressed(const TScoreViewContext& view)
{
    const TPressedPlace& p = PressedPlace;
    // Each field has to match; on any mismatch the place is cleared, so the answer stays false
    // until the next press.
    if (p.View == &view && p.Voice == Cursor.Stiak && p.Bar == Cursor.Taak && p.Element == Cursor.Elak)
        return true;
    PressedPlace = TPressedPlace();
    return false;
}

void ScoreMouseDown(TScoreViewContext& view, int32_t x, int32_t y, TMouseShiftState shift)
{
    (void)shift;
    PressedPlace = TPressedPlace();
    view.PressX = x;
    view.PressY = y;
    view.ElementGrabbed = 0;
    // A new drag may record its one undo entry again.
    DragUndoRecorded = false;
    // With no button flag this only hovers, setting ActiveHandle to a handle under the press
    // point; a press on a handle goes no further.
    TrackScoreDrag(view, 0, x, y);
    if (view.ActiveHandle)
        return;
    ClearScoreHit();
    const int oldItem = Cursor.aktzeile;
    // With no columns laid out there is nothing on the music to hit.
    if (view.BarColumns.Empty() && (ConceptView() || IsSystemLineItem(Cursor.aktzeile)))
        return;
    const int32_t mx = ToModel(x, view);
    const int32_t my = ToModel(y, view);
    if (ConceptView() && !Modes.ExtendSelection)
        MainWindowHooks().SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);

    int32_t staffY = 0;
    const std::vector<TLineStaffEntry>* lineStaffEntries = nullptr;
    const TSystemLine* pressedLine = nullptr;
    if (!ConceptView()) {
        const int first = view.PageFrame.PageStart + 1;
        const int count = std::min<int>(view.LastSystem + 1, static_cast<int>(view.SystemTops.size()));
        const int item = FindSystemAtY(first, count, my, staffY, view.SystemTops);
        // A press outside the page's systems ends here, with the cursor left as it was.
        if (item < 0 || item >= first + view.LastSystem)
            return;
        SelectPageItem(view, true, item, false);
        if (TLayoutItemList* items = ShownItems())
            if (Cursor.aktzeile >= 0 && Cursor.aktzeile < items->Count())
                if (const TSystemLine* line = (*items)[Cursor.aktzeile]->As<TSystemLine>()) {
                    lineStaffEntries = &line->StaffEntries;
                    pressedLine = line;
                }
    }

    if (OnMusic()) {
        int32_t y2 = 0;
        bool selected = false;
        // Element hits (which grab a slur point for later moves) only happen when the view's first
        // switch is on; otherwise the press looks for a staff.
        if (WorkHeader().ViewSettings.Switches[0]
            && FindElementAtPoint(ScoreHit, view.BarColumns, mx, y2, my)) {
            view.ElementGrabbed = 1;
            view.CursorY = y2;
            selected = SelectBarColumnByNumber(ScoreHit.ElementId, ScoreHit.Bar, ScoreHit.StaffIndex,
                view.CursorStaffSize, view.CursorX, view.BarColumns);
        } else if (FindStaffAtPoint(ScoreHit, view.BarColumns, mx, lineStaffEntries, staffY, my)) {
            const int voice = ScoreHit.Voice;
            const int last = voice >= 0 && voice < VoiceList().Count() ? VoiceList()[voice]->Bars.Count() - 1 : 0;
            // A press past the voice's last bar lands on that bar's first element. A voice outside
            // the list counts as having bar 0 last.
            if (ScoreHit.Bar > last) {
                ScoreHit.Bar = std::max(0, last);
                Cursor.Elak = 0;
            }
            selected = SelectBarColumnByNumber(ScoreHit.ElementId, ScoreHit.Bar, ScoreHit.StaffIndex,
                view.CursorStaffSize, view.CursorX, view.BarColumns);
            if (selected)
                view.CursorY = staffY;
        }
        MainWindowHooks().SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
        // What the press hit is in view: the marks drawn for it must not
        // scroll the line away under the mouse.
        if (selected && ConceptView())
            PressedPlace = { &view, Cursor.Stiak, Cursor.Taak, Cursor.Elak };
        // A later symbol drag moves from the press, whatever the hit test
        // found.
        TScoreElement* e = CursorElement();
        // The press itself, in model units, is the origin DragSymbol measures from, along with the
        // offset and vertical place the element has now.
        ScoreHit.X = mx;
        ScoreHit.Y = my;
        ScoreHit.Bar = Cursor.Taak;
        ScoreHit.ElementShift = e ? GetHorizontalOffset(e, Cursor.CurrentLayout) : 0;
        if (e)
            SaveDraggedElementPos(view, *e);
        // When the pressed line does not hold the cursor's bar, the layout is searched for the
        // system line of the cursor's voice and bar.
        if (!ConceptView() && !SelectBarEntryOfLine(pressedLine, selected)) {
            int item = 0;
            int entry = 0;
            if (FindSystemLineOfVoice(Cursor.CurrentLayout, Cursor.Stiak, Cursor.Taak, item, entry)) {
                Cursor.aktzeile = item;
                Cursor.LO_taktzeiger = entry;
            }
        }
    }
    if (Cursor.aktzeile != oldItem)
        MainWindowHooks().InvalidateScoreWindow();
    // Reset last, after the press's own TrackScoreDrag set it, so only moves after the press cause
    // the repaint on release.
    view.MouseChanged = 0;
}

void TrackScoreDrag(TScoreViewContext& view, TMouseShiftState shift, int32_t x, int32_t y)
{
    // Nothing is tracked while the main window's key preview hook returns false.
    if (!MainWindowHooks().KeyPreview())
        return;
    const int32_t mx = ToModel(x, view);
    const int32_t my = ToModel(y, view);
    if (!(shift & MouseLeftButton)) {
        HoverHandles(view, mx, my);
    } else if (view.ActiveHandle) {
        TDragHandle& handle = *view.ActiveHandle;
        // The guide follows the mouse along its one free axis only.
        if (handle.Horizontal)
            handle.Y = my;
        else
            handle.X = mx;
        DrawGuideOverPage(view, handle);
    } else if (view.ElementGrabbed) {
        DragSlurPoint(view, mx, my);
    } else {
        DragSymbol(view, shift, mx, my);
    }
    view.MouseChanged = 1;
}

void FinishScoreDrag(TScoreViewContext& view, int32_t x, int32_t y, TMouseShiftState shift)
{
    if (view.ElementGrabbed) {
        // Releasing a grabbed element repaints the window only when the cursor stands on a
        // draggable symbol.
        if (OnMusic() && IsDraggableSymbol(CursorElement()))
            MainWindowHooks().InvalidateScoreWindow();
        view.ElementGrabbed = 0;
    } else if (view.ActiveHandle) {
        ApplyHandle(*view.ActiveHandle, ToModel(x, view), ToModel(y, view), (shift & MouseCtrl) != 0);
        MainWindowHooks().SetScoreCursor(ScoreCursorArrow);
    }
    if (view.MouseChanged)
        MainWindowHooks().screen_invalidate();
    DragUndoRecorded = false;
    // With the button flag cleared this hovers at the release point, updating the active handle
    // and the cursor shape.
    TrackScoreDrag(view, static_cast<TMouseShiftState>(shift & ~MouseLeftButton), x, y);
}

void SaveDraggedElementPos(TScoreViewContext& view, TScoreElement& element)
{
    const int kind = GetElementKind(&element);
    // Slur-to-bracket and staccato-to-portato kinds keep their extent, clef and key changes keep
    // 0, and every other kind keeps its vertical place. RestoreDraggedElementPos reads the value
    // back by the same split.
    if ((kind >= KindSlurStart && kind <= KindBracketEnd) || (kind >= KindStaccato && kind <= KindPortato))
        view.SavedPosition = GetSymbolExtent(&element);
    else if (kind == KindClefChange || kind == KindKeyChange)
        view.SavedPosition = 0;
    else
        view.SavedPosition = GetSymbolVerticalPosition(&element, Cursor.CurrentLayout);
}

void RestoreDraggedElementPos(TScoreViewContext& view, TScoreElement& element)
{
    const int kind = GetElementKind(&element);
    // Clef and key changes are left alone. A value that already matches is not written again.
    if ((kind >= KindSlurStart && kind <= KindBracketEnd) || (kind >= KindStaccato && kind <= KindPortato)) {
        if (GetSymbolExtent(&element) != view.SavedPosition)
            SetSymbolExtent(&element, view.SavedPosition);
    } else if (kind != KindClefChange && kind != KindKeyChange) {
        if (GetSymbolVerticalPosition(&element, Cursor.CurrentLayout) != view.SavedPosition)
            SetSymbolVerticalPosition(&element, view.SavedPosition);
    }
}

} // namespace mvd
