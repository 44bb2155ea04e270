#include "ScoreView.h"

#include "Bar.h"
#include "BarColumns.h"
#include "BoundsDevice.h"
#include "Delphi.h"
#include "DrawContextGuards.h"
#include "HitTests.h"
#include "Hooks.h"
#include "Layout.h"
#include "LyricConnectors.h"
#include "NoteDrawing.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreMouse.h"
#include "Selection.h"
#include "SignSupport.h"
#include "SpanSigns.h"
#include "StaffSigns.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "VoiceBar.h"
#include "Work.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>

namespace mvd {

namespace {

constexpr int32_t UnsetCursorY = -100;
constexpr int32_t ConceptZoomDen = 250;

bool ConceptView()
{
    return Cursor.CurrentLayout < 0;
}

int32_t ToModel(int64_t pixels, const TScoreViewContext& view)
{
    return view.ZoomNum > 0 ? SafeCoord(pixels * view.ZoomDen / view.ZoomNum) : 0;
}

TModelClip ModelClip(const TScoreViewContext& view, const QRect& clip)
{
    TModelClip m;
    m.Left = ToModel(clip.left(), view);
    m.Top = ToModel(clip.top(), view);
    m.Right = SafeCoord(int64_t { ToModel(int64_t { clip.right() } + 1, view) } + 1);
    m.Bottom = SafeCoord(int64_t { ToModel(int64_t { clip.bottom() } + 1, view) } + 1);
    return m;
}

bool IsSpanStartKind(int kind)
{
    return kind == KindSlurStart || kind == KindBracketStart || kind == KindHairpinStart || kind == KindLineStart;
}

bool IsSpanEndKind(int kind)
{
    return kind == KindSlurEnd || kind == KindBracketEnd || kind == KindHairpinEnd || kind == KindLineEnd;
}

// Whether a span's start and an end (in either order) belong together as
// the drawing pairs them: the end of the start's kind, of the same voice,
// layer and span number (see SpanPartner). A start whose layer changed no
// longer closes at its old end.
bool SameSpan(const TSpanAnchor& x, const TSpanAnchor& y)
{
    const TSpanAnchor& start = IsSpanStartKind(x.Kind) ? x : y;
    const TSpanAnchor& end = IsSpanStartKind(x.Kind) ? y : x;
    return start.Kind + 1 == end.Kind && x.SpanNumber == y.SpanNumber && x.Voice == y.Voice && x.Layer == y.Layer;
}

// The last syllable of each verse, by staff, in the columns first..last,
// with its column: where the connectors to the verse's next syllables start.
struct TVerseEnd {
    size_t Staff;
    const TLyricAnchor* Anchor;
    int Column;
};
std::vector<TVerseEnd> LastSyllables(const TBarColumnList& list, int first, int last)
{
    std::vector<TVerseEnd> found;
    for (int j = last; j >= first; --j) {
        const auto& lyrics = list.At(j)->Spacing.LyricLists;
        for (size_t staff = 0; staff < lyrics.size(); ++staff)
            for (auto a = lyrics[staff].rbegin(); a != lyrics[staff].rend(); ++a)
                if (std::none_of(found.begin(), found.end(),
                        [&](const TVerseEnd& f) { return f.Staff == staff && SameVerse(*f.Anchor, *a); }))
                    found.push_back({ staff, &*a, j });
    }
    return found;
}

// The model x from which signs joining the column at index to the columns
// before it may change when it and the columns behind it change, or `left`
// when that lies further left: the columns behind it move, so every span or
// lyric connector that ends in it or behind it is drawn anew from its
// earlier end. 0 when such a sign starts before the line.
int64_t JoinedSignsLeftReach(const TBarColumnList& list, int index, int64_t left)
{
    const auto from = [&](int i) {
        const TBarColumn* c = list.At(i);
        left = std::min<int64_t>(left, c ? int64_t { c->X } + ColumnLeftReach(*c) : 0);
    };
    // Spans still open where the column stands are drawn anew from their
    // start; one that ends from here on with its start before the line from
    // the line's start.
    struct TOpenSpan {
        const TSpanAnchor* Start;
        int Column;
    };
    std::vector<TOpenSpan> open;
    for (int i = 0; i < index; ++i) {
        for (const auto& spans : list.At(i)->Spacing.SpanLists) {
            for (const TSpanAnchor& a : spans) {
                if (IsSpanStartKind(a.Kind)) {
                    open.push_back({ &a, i });
                    continue;
                }
                if (!IsSpanEndKind(a.Kind))
                    continue;
                const auto start = std::find_if(
                    open.rbegin(), open.rend(), [&](const TOpenSpan& o) { return SameSpan(*o.Start, a); });
                if (start != open.rend())
                    open.erase(std::next(start).base());
            }
        }
    }
    for (const TOpenSpan& o : open)
        from(o.Column);
    std::vector<const TSpanAnchor*> ends;
    for (int j = list.Count() - 1; j >= index; --j) {
        for (const auto& spans : list.At(j)->Spacing.SpanLists) {
            for (auto a = spans.rbegin(); a != spans.rend(); ++a) {
                // Catch elements join across the whole pass.
                if (!IsSpanStartKind(a->Kind) && !IsSpanEndKind(a->Kind))
                    from(-1);
                if (!IsSpanStartKind(a->Kind)) {
                    ends.push_back(&*a);
                    continue;
                }
                const auto end = std::find_if(
                    ends.begin(), ends.end(), [&](const TSpanAnchor* e) { return SameSpan(*e, *a); });
                if (end != ends.end())
                    ends.erase(end);
            }
        }
    }
    for (const TSpanAnchor* end : ends)
        if (std::none_of(
                open.begin(), open.end(), [&](const TOpenSpan& o) { return SameSpan(*o.Start, *end); }))
            from(-1);
    // A verse's last syllable before the column that leads on joins the
    // verse's next one, from here on (or the line's end).
    for (const TVerseEnd& v : LastSyllables(list, 0, index - 1))
        if (SyllableLeadsOn(*list.At(v.Column), *v.Anchor))
            from(v.Column);
    return left;
}

// The model x from which a re-laid column may change the picture: its own
// elements reach into the column before it (accidentals, words, offsets),
// and the signs joining it to earlier columns change (JoinedSignsLeftReach).
int64_t RelayoutReach(const TBarColumnList& list, int index)
{
    const TBarColumn& column = *list.At(index);
    const TBarColumn* before = list.At(index - 1);
    return JoinedSignsLeftReach(list, index,
        int64_t { before ? before->X : column.X }
            + std::min(ColumnLeftReach(column), before ? ColumnLeftReach(*before) : 0));
}

// The model x up to which signs joining the column at index (or a column
// before it) to the columns behind it reach, or `right` when that lies
// further right: a span or lyric connector that leaves the column lands in
// the column where its later end stands, which it reaches up to the end of;
// the last column ends at lineEnd. None: anywhere right of the column (a
// span or connector running on past the line, catch elements).
std::optional<int64_t> JoinedSignsRightReach(
    const TBarColumnList& list, int index, int64_t lineEnd, int64_t right)
{
    const auto end = [&](int i) {
        const TBarColumn* next = list.At(i + 1);
        return next ? int64_t { next->X } : lineEnd;
    };
    const auto take = [&](std::vector<const TSpanAnchor*>& starts, const TSpanAnchor& a) {
        const auto start = std::find_if(
            starts.rbegin(), starts.rend(), [&](const TSpanAnchor* o) { return SameSpan(*o, a); });
        if (start == starts.rend())
            return false;
        starts.erase(std::next(start).base());
        return true;
    };
    // Spans open over the column's end run to where they end.
    std::vector<const TSpanAnchor*> open;
    for (int i = 0; i <= index; ++i)
        for (const auto& spans : list.At(i)->Spacing.SpanLists)
            for (const TSpanAnchor& a : spans) {
                if (IsSpanStartKind(a.Kind))
                    open.push_back(&a);
                else if (!IsSpanEndKind(a.Kind))
                    return std::nullopt;
                else
                    take(open, a);
            }
    std::vector<const TSpanAnchor*> later;
    for (int j = index + 1; j < list.Count(); ++j)
        for (const auto& spans : list.At(j)->Spacing.SpanLists)
            for (const TSpanAnchor& a : spans) {
                if (IsSpanStartKind(a.Kind)) {
                    later.push_back(&a);
                    continue;
                }
                if (!IsSpanEndKind(a.Kind))
                    return std::nullopt;
                // An end whose start lies at the column or before it, or
                // none at all.
                if (!take(later, a)) {
                    right = std::max(right, end(j));
                    take(open, a);
                }
            }
    if (!open.empty())
        return std::nullopt;
    // A verse's last syllable at the column or before it that leads on joins
    // the verse's next syllable behind it; with none behind it, the
    // connector runs on to the line's end.
    for (const TVerseEnd& v : LastSyllables(list, 0, index)) {
        if (!SyllableLeadsOn(*list.At(v.Column), *v.Anchor))
            continue;
        int next = index + 1;
        const auto holds = [&](int j) {
            const auto& lyrics = list.At(j)->Spacing.LyricLists;
            return v.Staff < lyrics.size()
                && std::any_of(lyrics[v.Staff].begin(), lyrics[v.Staff].end(),
                    [&](const TLyricAnchor& a) { return SameVerse(a, *v.Anchor); });
        };
        while (next < list.Count() && !holds(next))
            ++next;
        if (next == list.Count())
            return std::nullopt;
        right = std::max(right, end(next));
    }
    return right;
}

// The model x up to which a column re-laid at its width may change the
// picture: the end of the column after it (whose signs reach back over the
// barline) and how far offsets move signs right, and what the signs
// joining it to later columns reach (JoinedSignsRightReach). None: anywhere
// right of the column (besides those, a sign of unbounded width).
std::optional<int64_t> RelayoutRightReach(const TBarColumnList& list, int index, int64_t lineEnd)
{
    const TBarColumn& column = *list.At(index);
    if (HasWideSigns(column))
        return std::nullopt;
    const TBarColumn* after = list.At(index + 2);
    const int64_t nextEnd = after ? int64_t { after->X } : lineEnd;
    return JoinedSignsRightReach(list, index, lineEnd, nextEnd + ColumnRightReach(column));
}

int ColumnIndexOfBar(const TScoreViewContext& view, int bar)
{
    for (int i = 0; i < view.BarColumns.Count(); ++i)
        if (view.BarColumns.At(i)->Bar == bar)
            return i;
    return -1;
}

// The index of the event column an element stands at, as the staff drawing
// walks them.
int EventOfElement(const TSpacingResult& sp, TScoreElement* e)
{
    const double position = GetElementPosition(e);
    for (int j = 0; j <= sp.EventCount; ++j)
        if (position <= sp.EventTime(j) + SpacingTimeTolerance)
            return j;
    return sp.EventCount;
}

// Trims columns that scrolled under the line start and notes where the line
// now begins.
void TrimFront(TScoreViewContext& view)
{
    TBarColumnList& list = view.BarColumns;
    if (list.Empty())
        return;
    view.LineStartX = GetBarContentOffset(list.First(), nullptr);
    while (list.Count() > 1 && list.At(1)->X < view.LineStartX) {
        if (ViewState.CursorSpacingTable == &list.First()->Spacing)
            ViewState.CursorSpacingTable = nullptr;
        list.Items.pop_front();
        --view.ColumnCount;
        view.LineStartX = GetBarContentOffset(list.First(), nullptr);
    }
    view.FirstColumnX = list.First()->X;
    view.FirstBar = list.First()->Bar;
}

void UpdateBarScrollBar(bool repaint)
{
    const int max = GetMaxBarIndex(&ConceptSystemDef());
    MainWindowHooks().SetBarScrollBar(max, max > 1, Cursor.Taak);
    MainWindowHooks().InvalidateScoreWindow();
    if (repaint)
        MainWindowHooks().screen_refresh_infobleibt();
}

void NoteCursorColumn(TScoreViewContext& view, const TBarColumn& column)
{
    if (column.Bar == Cursor.Taak) {
        ViewState.CursorSpacingTable = &column.Spacing;
        view.CursorX = column.X;
    }
}

} // namespace

void InitScoreView(TScoreViewContext& view, TCanvas* canvas)
{
    view.Bitmap = QImage();
    view.ZoomNum = 10;
    view.ZoomDen = 50;
    InitDrawContext(view.DrawContext, canvas, view.ZoomDen, view.ZoomNum);
    view.BarColumns.Items.clear();
    view.LineStartX = 0;
    view.ElementGrabbed = 0;
    view.FirstColumnX = 0;
    view.FirstBar = 0;
    view.ColumnCount = 0;
    view.CursorY = UnsetCursorY;
    ViewState.RenderingOutput = false;
    ViewState.RenderingMetafile = false;
    ViewState.CurrentPrintRequest = nullptr;
    view.Handles.clear();
}

void DoneScoreView(TScoreViewContext& view)
{
    ResetBarColumns(view, true);
    FreeListItems(view.Handles);
    view.Bitmap = QImage();
}

void ResetBarColumns(TScoreViewContext& view, bool restart)
{
    if (restart) {
        view.FirstColumnX = 0;
        view.FirstBar = std::max(0, Cursor.Taak);
    }
    if (!view.PageSystems.empty())
        FreeSystemColumns(view, view.PageSystems);
    FreeBarColumns(view, view.BarColumns);
    view.BorrowedSystem = -1;
    // Handles point into layout items, which the change may have removed.
    view.ActiveHandle = nullptr;
    FreeListItems(view.Handles);
    view.SystemTops.clear();
    view.LastSystem = 0;
    view.CursorY = UnsetCursorY;
    // What a re-layout of the columns just freed left right in the picture
    // says nothing of the columns to come.
    view.PictureKept = QRegion();
    view.ShownBar = -1;
    view.MovedBar = -1;
    // A new line comes with a new zoom, sheet or fonts.
    view.SignExtents.Clear();
    // A hit names anchors of the columns just freed.
    ClearScoreHit();
}

void FreeListItems(std::vector<std::unique_ptr<TDragHandle>>& list)
{
    list.clear();
}

int64_t THandleField::Get() const
{
    return std::visit(
        [](const auto& f) -> int64_t {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, TSmallint>)
                return *f.Field;
            else
                return *f;
        },
        field_);
}

void THandleField::Set(int64_t value) const
{
    std::visit(
        [value](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, TSmallint>) {
                *f.Field = static_cast<int32_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
            } else if constexpr (!std::is_same_v<T, std::monostate>) {
                using V = std::remove_pointer_t<T>;
                *f = static_cast<V>(std::clamp<int64_t>(value, std::numeric_limits<V>::min(),
                    std::numeric_limits<V>::max()));
            }
        },
        field_);
}

const void* THandleField::Address() const
{
    return std::visit(
        [](const auto& f) -> const void* {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, TSmallint>)
                return f.Field;
            else
                return f;
        },
        field_);
}

void DrawDragHandle(TScoreViewContext& view, TDrawContext c, QPoint point)
{
    const int32_t half = view.ZoomNum > 0 ? view.ZoomDen * 3 / view.ZoomNum : 0;
    const TPenGuard pen(c, 1, 0xFF0000, Qt::SolidLine);
    const TBrushGuard brush(c, 0xFFFFFF, Qt::SolidPattern);
    ContextRectangle(c, point.x() - half, point.y() - half, point.x() + half, point.y() + half);
}

bool ValidateCursorStaffSet()
{
    if (ConceptView())
        ViewState.CursorSystemDef = &ConceptSystemDef();
    // A layout cursor without a voice stands on a page item; the sheet of
    // the line it stood on before may be gone with an undo.
    else if (Cursor.Stiak < 0)
        return false;
    TSystemDef* sheet = ViewState.CursorSystemDef;
    if (!sheet || sheet->Staves.Count() == 0) {
        Cursor.Elak = 0;
        Cursor.Taak = 0;
        Cursor.Syzeizeiger = 0;
        return true;
    }
    for (int i = 0; i < sheet->Staves.Count(); ++i)
        if (sheet->Staves[i]->Voice == Cursor.Stiak) {
            Cursor.Syzeizeiger = i;
            return false;
        }
    if (!ConceptView())
        return false;
    Cursor.Stiak = std::max(0, sheet->Staves[0]->Voice);
    Cursor.Elak = 0;
    Cursor.Taak = 0;
    Cursor.Syzeizeiger = 0;
    return true;
}

void ValidateCursorStaffSet(TScoreViewContext& view)
{
    if (ValidateCursorStaffSet())
        ResetBarColumns(view, true);
}

int32_t LayoutConceptView(TScoreViewContext& view, int32_t visibleWidth, int32_t visibleHeight)
{
    // A host that knows only this entry must not lay a concept line out
    // under a layout: the page is composed instead (its height returned).
    if (!ConceptView()) {
        int32_t width = 0;
        int32_t height = 0;
        LayoutPageView(view, visibleWidth, width, height);
        return height;
    }
    const int zoom = std::clamp<int>(WorkHeader().ViewSettings.Zoom, 20, 700);
    view.ZoomNum = static_cast<int32_t>(Round(zoom / 2.0));
    view.ZoomDen = ConceptZoomDen;
    SetContextZoom(view.DrawContext, view.ZoomDen, view.ZoomNum);
    ViewState.VisibleArea = { 0, 0, ToModel(std::max(0, visibleWidth), view), ToModel(std::max(0, visibleHeight), view) };
    view.ScrollShift = ViewState.VisibleArea.Right / 2;
    TSystemDef& sheet = ConceptSystemDef();
    ViewState.SystemStretch = Round(sheet.NoteDensity * 12.0 / 100.0);
    if (VoiceList().Count() == 0) {
        FreeBarColumns(view, view.BarColumns);
        return 0;
    }
    ValidateCursorStaffSet(view);
    const int32_t max = GetMaxBarIndex(&sheet);
    view.FirstBar = std::clamp(view.FirstBar, 0, max);
    const int32_t height = BuildBarColumns(view, view.FirstColumnX, view.FirstBar, ViewState.VisibleArea.Right, max,
        nullptr, &sheet, view.BarColumns, nullptr);
    MainWindowHooks().SetBarScrollBar(max, max > 1, Cursor.Taak);
    MainWindowHooks().InvalidateScoreWindow();
    return height;
}

void PaintScoreWindow(TScoreViewContext& view, TDrawContext target, const QRect& clip)
{
    if (Modes.NoUpdate || clip.isEmpty())
        return;
    if (ConceptView()) {
        ValidateCursorStaffSet(view);
        if (view.BarColumns.Empty()) {
            MainWindowHooks().notenscrollResize();
            return;
        }
    } else if (ViewState.RenderingOutput) {
        // Output owns the page composition meanwhile: the window keeps its
        // picture and only the marks are drawn again.
        if (!view.Bitmap.isNull())
            target.Canvas->Painter().drawImage(view.BitmapOrigin, view.Bitmap);
        DrawSelectionMarks(view, target, true);
        return;
    } else {
        // The layout keeps where it was scrolled, for the next time it is
        // shown (stored as 16-bit values).
        if (Cursor.CurrentLayout < LayoutList().Count()) {
            int32_t horizontal = 0;
            int32_t vertical = 0;
            MainWindowHooks().GetViewPositions(horizontal, vertical);
            TLayout& layout = *LayoutList().Get(Cursor.CurrentLayout);
            layout.ScrollX = static_cast<uint16_t>(horizontal);
            layout.ScrollY = static_cast<uint16_t>(vertical);
        }
        // The margins stay as the composition left them: centring the paper
        // moved the composed systems along with the margin.
        // A page composed without systems (text only, or blank) is still
        // composed: only a dropped composition asks for the re-layout.
        if (view.SystemTops.empty()) {
            MainWindowHooks().notenscrollResize();
            return;
        }
    }
    MainWindowHooks().SetHourglass(true);
    // The image covers the clip only: a tall system at a high zoom never
    // asks for an image of the whole paint box. A clip inside the picture
    // painted last (an edited bar, a moved mark) repaints only itself, so
    // the picture stays whole for putting back marks.
    const QRect picture(view.BitmapOrigin, view.Bitmap.size());
    // What a re-layout left right in the picture is copied, not drawn.
    QRegion kept = std::exchange(view.PictureKept, QRegion());
    view.PictureBehind = false;
    view.ShownBar = -1;
    view.MovedBar = -1;
    if (view.Bitmap.isNull() || !picture.contains(clip)) {
        if (view.Bitmap.size() != clip.size())
            view.Bitmap = QImage(clip.size(), QImage::Format_RGB32);
        view.BitmapOrigin = clip.topLeft();
        kept = QRegion();
    }
    const QRect inPicture = clip.translated(-view.BitmapOrigin);
    const QRegion drawn = ConceptView() ? QRegion(clip).subtracted(kept) : QRegion(clip);
    for (const QRect& part : drawn) {
        const QRect partInPicture = part.translated(-view.BitmapOrigin);
        QPainter painter(&view.Bitmap);
        // The layout view's paper lies on the workspace colour.
        painter.fillRect(partInPicture, ConceptView() ? QColor(Qt::white) : QColor(171, 171, 171));
        painter.setClipRect(partInPicture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-view.BitmapOrigin.x(), -view.BitmapOrigin.y());
        TCanvas canvas(painter);
        TDrawContext c;
        InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
        NotationColour = DefaultColour(3);
        BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
        if (ConceptView()) {
            // The line start stands at the window's left edge; columns
            // scrolled left of it are hidden under it.
            DrawBarColumnLine(view, c, 0, nullptr, view.BarColumns, ModelClip(view, part), -1, 0);
        } else {
            const TModelClip m = ModelClip(view, part);
            int progress = 0;
            DrawPage(view, c, QRect(QPoint(m.Left, m.Top), QPoint(m.Right - 1, m.Bottom - 1)),
                ViewState.CurrentPage, progress, 0);
        }
        EndScoreDraw(c);
    }
    target.Canvas->Painter().drawImage(clip.topLeft(), view.Bitmap, inPicture);
    MainWindowHooks().SetHourglass(false);
    DrawSelectionMarks(view, target, true);
}

namespace {

// The concept line's automatic scroll for the cursor element drawn at
// cursorX (-1: not drawn): within the right sixth of the line's free width
// the line moves on, within the left sixth back, unless the line starts
// with bar 0 at the line start or the cursor x is 0. A note clicked where it
// is shown stays under the mouse.
void FollowCursor(TScoreViewContext& view, int32_t cursorX, bool show)
{
    if (view.BarColumns.Empty() || Cursor.Elak < 0 || cursorX == -1 || Modes.NoUpdate || !ConceptView()
        || CursorStillWherePressed(view))
        return;
    const int32_t w = ViewState.VisibleArea.Right;
    const int32_t l = view.LineStartX;
    const int32_t band = (w - l) / 6;
    const TBarColumn* first = view.BarColumns.First();
    if (cursorX > w - band)
        ScrollLineForward(view, w, show);
    else if (cursorX < l + band && cursorX != 0 && (first->X < l || first->Bar != 0))
        ScrollLineBackward(view, w, show);
}

// The selection marks and the cursor in their colours (k 0) or in the
// colours that take them off (k 1); returns the cursor's x as
// DrawElementColoured gives it, the line start when there is no cursor.
int32_t DrawMarks(TScoreViewContext& view, TDrawContext c, int k, bool clipCursorSpans, bool measuring = false)
{
    int32_t cursorX = view.LineStartX;
    NotationColour = DefaultColour(3);
    BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* cursorElement = Cursor.Elak >= 0 && Cursor.Elak < cursorBar->Elements.Count()
        ? cursorBar->Elements[Cursor.Elak]
        : nullptr;
    const bool invisible = cursorElement && IsInvisible(cursorElement);
    const bool reference = cursorElement && IsReference(cursorElement);
    for (const TSelectionEntry& entry : ActiveBuffer().Entries) {
        TBar* bar = entry.Bar ? GetBar(Cursor.Stiak, entry.Bar->BarIndex) : nullptr;
        if (!bar || bar == EmptyBar || !entry.Element)
            continue;
        const int index = bar->Elements.IndexOf(entry.Element);
        if (index < 0)
            continue;
        // Measured, the cursor element's selection mark covers what its
        // cursor mark covers.
        if (measuring && bar == cursorBar && index == Cursor.Elak && Cursor.Stiak >= 0 && Cursor.Taak >= 0)
            continue;
        if (invisible)
            DrawElementColoured(view, c, view.CursorY, DefaultColour(k + 8), true, Cursor.Syzeizeiger, index, bar);
        DrawElementColoured(view, c, view.CursorY, DefaultColour(reference ? k + 5 : k + 2), true,
            Cursor.Syzeizeiger, index, bar);
    }
    if (Cursor.Elak >= 0 && Cursor.Stiak >= 0 && Cursor.Taak >= 0)
        cursorX = DrawElementColoured(view, c, view.CursorY, DefaultColour(2 * k + 1), clipCursorSpans,
            Cursor.Syzeizeiger, Cursor.Elak, cursorBar);
    EndScoreDraw(c);
    return cursorX;
}

} // namespace

namespace {

// On a page the cursor's staves are those of the current system line,
// whose drawing may not have named them yet (a line entered on a staff it
// hides draws no cursor column, a zoom that lays the page out anew shows
// another part of it). False without a current system.
bool TakeCurrentLineStaves(TScoreViewContext& view)
{
    const std::optional<TCurrentPageSystem> current = CurrentPageSystem(view);
    if (!current)
        return false;
    ViewState.CursorSystemDef = current->Sheet;
    ViewState.CursorLineStaffEntries = &current->Line->StaffEntries;
    view.CursorSystemTop = view.SystemTops[static_cast<size_t>(current->Item)];
    return true;
}

// Where a page's cursor staff lies when no drawing of its column placed it
// since the page was composed: its marks are drawn there, not at no place.
void PlaceCursorStaffOnPage(TScoreViewContext& view)
{
    if (ConceptView() || view.CursorY != UnsetCursorY || !TakeCurrentLineStaves(view))
        return;
    const TSystemDef& sheet = *ViewState.CursorSystemDef;
    if (Cursor.Syzeizeiger < 0 || Cursor.Syzeizeiger >= sheet.Staves.Count()
        || sheet.Staves[Cursor.Syzeizeiger]->Voice != Cursor.Stiak)
        return;
    view.CursorY
        = StaffYInLine(sheet, ViewState.CursorLineStaffEntries, Cursor.Syzeizeiger, view.CursorSystemTop);
    view.CursorStaffSize = StaffSize(*sheet.Staves[Cursor.Syzeizeiger]);
}

} // namespace

std::optional<QRect> MarkBounds(TScoreViewContext& view, const QPaintDevice& like, QPoint origin)
{
    if (Modes.CommandBusy || Modes.NoUpdate)
        return std::nullopt;
    // A page marks only an element of its current system line: with another
    // item current it draws no marks.
    if (!ConceptView() && !IsSystemLineItem(Cursor.aktzeile))
        return QRect();
    PlaceCursorStaffOnPage(view);
    if (view.BarColumns.Empty() || view.CursorY == UnsetCursorY || view.ZoomNum <= 0)
        return std::nullopt;
    TBoundsDevice device(like);
    // Measuring shows nothing: the bar scroll bar keeps its place.
    struct TQuietBarScroll {
        std::function<void(int)> Saved = std::exchange(MainWindowHooks().SetBarScrollPosition, [](int) {});
        ~TQuietBarScroll() { MainWindowHooks().SetBarScrollPosition = std::move(Saved); }
    } quiet;
    {
        QPainter painter(&device);
        painter.translate(-origin);
        TCanvas canvas(painter);
        TDrawContext c;
        InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
        DrawMarks(view, c, 0, true, true);
    }
    // Measuring can find the cursor's voice off the sheet and drop the line.
    if (view.BarColumns.Empty())
        return std::nullopt;
    return device.Bounds().translated(origin);
}

void DrawSelectionMarks(TScoreViewContext& view, TDrawContext target, bool show)
{
    if (Modes.CommandBusy || !target.Canvas)
        return;

    // Erasing puts the unmarked picture back where marks can lie; the walk
    // still runs for the cursor's x and the scroll it may trigger.
    const QRect picture(view.BitmapOrigin, view.Bitmap.size());
    if (!show && !view.Bitmap.isNull()) {
        const QRect area = view.MarkArea ? *view.MarkArea & picture : picture;
        if (!area.isEmpty())
            target.Canvas->Painter().drawImage(area.topLeft(), view.Bitmap, area.translated(-view.BitmapOrigin));
    }
    if (show) {
        const QTransform& shift = target.Canvas->Painter().transform();
        view.MarkArea = MarkBounds(view, *target.Canvas->Painter().device(),
            QPoint(static_cast<int>(-shift.dx()), static_cast<int>(-shift.dy())));
    }
    if (show && !ConceptView() && !IsSystemLineItem(Cursor.aktzeile))
        return;

    QImage scratch;
    std::optional<QPainter> scratchPainter;
    std::optional<TCanvas> scratchCanvas;
    TDrawContext c = target;
    if (!show) {
        scratch = QImage(1, 1, QImage::Format_RGB32);
        scratchPainter.emplace(&scratch);
        scratchCanvas.emplace(*scratchPainter);
        c.Canvas = &*scratchCanvas;
    }
    if (show && !view.Bitmap.isNull()) {
        target.Canvas->Painter().save();
        target.Canvas->Painter().setClipRect(picture);
    }
    const int32_t cursorX = DrawMarks(view, c, show ? 0 : 1, show);
    if (show && !view.Bitmap.isNull())
        target.Canvas->Painter().restore();

    FollowCursor(view, cursorX, show);
}

void FollowCursorInNewLine(TScoreViewContext& view)
{
    if (Modes.CommandBusy || view.BarColumns.Empty() || Cursor.Elak < 0 || Cursor.Stiak < 0 || Cursor.Taak < 0)
        return;
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    if (Cursor.Elak >= bar->Elements.Count())
        return;
    // Where the marks would draw the cursor element (DrawElementColoured).
    int32_t cursorX = 0;
    const int index = ColumnIndexOfBar(view, bar->BarIndex);
    if (index < 0) {
        cursorX = view.BarColumns.Last()->Bar >= bar->BarIndex ? 0 : 9999;
    } else {
        const TBarColumn& column = *view.BarColumns.At(index);
        const std::vector<double> xs = SpacingEventPositions(column.Spacing, column.X, ViewState.SystemStretch);
        const size_t j = static_cast<size_t>(EventOfElement(column.Spacing, bar->Elements[Cursor.Elak]));
        cursorX = j < xs.size() ? RoundTo32(xs[j]) : column.X;
    }
    FollowCursor(view, cursorX, false);
}

namespace {

// Model coordinates are 32-bit; a wider value stands for "none" or
// "anywhere" (the lowest or highest value) and converts as the nearest one.
int64_t ModelCoordinate(int64_t model)
{
    return std::clamp<int64_t>(
        model, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

int32_t ToDevice(int64_t model, const TScoreViewContext& view)
{
    model = ModelCoordinate(model);
    return model <= 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(0, model * view.ZoomNum / view.ZoomDen - 1));
}

// The device pixel just past a model x or y.
int32_t ToDevicePast(int64_t model, const TScoreViewContext& view)
{
    model = ModelCoordinate(model);
    return static_cast<int32_t>(
        std::min<int64_t>(std::numeric_limits<int32_t>::max(), model * view.ZoomNum / view.ZoomDen + 1));
}

// What a column's width gives or takes so that a change of it by delta
// (model units) moves the columns behind it by whole device pixels: the
// nearest whole-pixel change, where it lies within one pixel of delta
// (zooms whose whole-pixel step spans at most two pixels); else 0.
int32_t WholePixelSlack(const TScoreViewContext& view, int64_t delta)
{
    if (view.ZoomNum <= 0 || view.ZoomDen <= 0)
        return 0;
    const int64_t common = std::gcd(int64_t { view.ZoomNum }, int64_t { view.ZoomDen });
    const int64_t step = view.ZoomDen / common; // model units of a whole-pixel step
    if (view.ZoomNum / common > 2)
        return 0;
    const int64_t below = delta >= 0 ? delta / step * step : -((-delta + step - 1) / step * step);
    const int64_t nearest = delta - below < below + step - delta ? below : below + step;
    return static_cast<int32_t>(nearest - delta);
}

// The page view's part: the current system line's column laid out again
// and the line fitted anew. Its band reaches over the neighbouring items,
// where the bar's signs may stand out.
bool RelayoutPageBar(TScoreViewContext& view, int bar)
{
    const std::optional<TCurrentPageSystem> current = CurrentPageSystem(view);
    const int index = ColumnIndexOfBar(view, bar);
    if (!current || index < 0 || ViewState.PageOverflows || current->System->Stretch <= 0)
        return false;
    TBarColumnList& list = view.BarColumns;
    TBarColumn& column = *list.At(index);
    const int32_t offsetBefore = GetBarContentOffset(list.First(), list.First()->Sheet);
    const int32_t leftBefore = ColumnLeftReach(column);
    const TBarColumn* next = list.At(index + 1);
    const int32_t nextBefore = next ? next->X : 0;
    const std::optional<int64_t> rightBefore = RelayoutRightReach(list, index, LineRightEnd(list, current->System->Stretch));
    const std::vector<TStaffReach> reachBefore = column.Reach;
    // Where the signs joining the column to earlier ones began as the page
    // shows them: a slur whose end lost its start ran from the line's start.
    const int64_t joinedBefore = JoinedSignsLeftReach(list, index, std::numeric_limits<int64_t>::max());
    LayoutBarColumn(view, bar, column, &current->Line->StaffEntries, current->Sheet);
    // A new clef or key at the line's start moves the whole line.
    if (GetBarContentOffset(list.First(), list.First()->Sheet) != offsetBefore)
        return false;
    TPageSystem& system = *current->System;
    const double stretch
        = FitSystemColumns(list, system.StretchLineStart, system.StretchRightIndent, system.ShortLineStretch);
    if (stretch <= 0)
        return false;
    // Another stretch moves and widens every column of the line; a column
    // that kept its width changes only up to what its signs reach.
    const bool moved = stretch != system.Stretch || (next && next->X != nextBefore);
    const int first = moved ? 0 : index;
    // The piece's short last line, after this one on the page, keeps this
    // line's stretch.
    TPageSystem* shortLast = nullptr;
    if (stretch != system.Stretch)
        for (size_t s = 0; s + 1 < view.PageSystems.size(); ++s)
            if (view.PageSystems[s].get() == &system && view.PageSystems[s + 1]->ShortLineStretch > 0)
                shortLast = view.PageSystems[s + 1].get();
    if (shortLast) {
        shortLast->ShortLineStretch = stretch;
        shortLast->Stretch = FitSystemColumns(
            shortLast->Columns, shortLast->StretchLineStart, shortLast->StretchRightIndent, stretch);
    }
    system.Stretch = stretch;
    ViewState.SystemStretch = stretch;
    view.CursorX = column.X;
    int64_t left = std::min({ RelayoutReach(list, first), int64_t { column.X } + leftBefore, joinedBefore });
    // The line's first column has the line start before it, over which its
    // syllables and texts may reach (a long syllable centred at the first
    // note), as far as the system's start, where the page stops them.
    // Texts of the line's last column that would run past the system's end
    // (closing words at the piece's last note among them) end there on a
    // page, reaching back over the columns before as far as they are wide,
    // before the change and after it, though not past that start.
    const int64_t systemStart
        = int64_t { list.First()->X } - GetBarContentOffset(list.First(), list.First()->Sheet);
    if (first == 0) {
        left = std::min(left, systemStart);
    } else if (index + 1 == list.Count()) {
        const auto textsLeft = [](const std::vector<TStaffReach>& reach) {
            int64_t most = 0;
            for (const TStaffReach& r : reach)
                most = std::min<int64_t>(most, r.TextsLeft);
            return most;
        };
        left = std::min(left,
            std::max(systemStart,
                int64_t { column.X } + std::min(textsLeft(reachBefore), textsLeft(column.Reach))));
    }
    std::optional<int64_t> right;
    if (!moved && rightBefore)
        if (const std::optional<int64_t> after = RelayoutRightReach(list, index, LineRightEnd(list, stretch)))
            right = std::max(*rightBefore, *after);
    const std::vector<int32_t>& tops = view.SystemTops;
    const size_t item = static_cast<size_t>(current->Item);
    int64_t top = item > 0 ? tops[item - 1] : 0;
    int64_t bottom = item + 2 < tops.size() && !shortLast ? tops[item + 2] : std::numeric_limits<int32_t>::max();
    // The rows the changed bars draw in, also where their signs stand out
    // past the items beside the line (a tempo mark high over a system under
    // a text item of no height).
    const TLineStaffEntries* entries = &current->Line->StaffEntries;
    const auto take = [&](const TBarColumn& c, const std::vector<TStaffReach>& reach) {
        const TModelRows rows = ColumnRowsInSystem(c, reach, tops[item], entries);
        top = std::min(top, rows.Top);
        bottom = std::max(bottom, rows.Bottom);
    };
    take(column, reachBefore);
    for (int i = first; i < (moved ? list.Count() : index + 1); ++i)
        take(*list.At(i), list.At(i)->Reach);
    if (!view.InvalidateBand) {
        MainWindowHooks().InvalidateScoreWindowFrom(ToDevice(left, view));
        return true;
    }
    // The line's last column ends with the line: its end barline's ink
    // stands past the column's end, where only the margin follows.
    view.InvalidateBand(ToDevice(left, view), ToDevice(top, view),
        right && index + 1 < list.Count() ? ToDevicePast(*right, view) : std::numeric_limits<int32_t>::max(),
        ToDevicePast(bottom, view));
    return true;
}

TColumnPlaces ColumnPlaces(const TBarColumn& column)
{
    const TSpacingResult& sp = column.Spacing;
    TColumnPlaces places;
    for (int k = 0; k <= sp.EventCount; ++k) {
        places.Times.push_back(sp.EventTime(k));
        places.Slots.push_back(sp.Column(k));
    }
    places.Width = ColumnWidth(column);
    places.ChangeRoom = column.ChangeRoom;
    return places;
}

// What the line start of a concept line shows of its first column: where
// it ends (DrawBarColumnLine's line start x), the room before that it
// leaves open to the column, and what it draws of the column's bars (each
// staff's clef, key, metre, staff lines and transposing key, the bar
// number; DrawSystemStart).
struct TLineStart {
    int32_t X = 0;
    int32_t Lead = 0;
    uint64_t Bars = 0;

    bool operator==(const TLineStart&) const = default;
};

TLineStart LineStartOf(const TBarColumn& first)
{
    TLineStart start { GetBarContentOffset(&first, first.Sheet),
        first.Sheet == &ConceptSystemDef() ? ConceptLeadRoom(first) : 0, 14695981039346656037ull };
    const auto mix = [&start](int64_t value) { start.Bars = (start.Bars ^ static_cast<uint64_t>(value)) * 1099511628211ull; };
    for (const int64_t fact : { int64_t { first.KeyWidth }, int64_t { first.MaxStaffSize }, int64_t { first.HasClef },
             int64_t { first.HasTimeSignature }, int64_t { first.SectionStart } })
        mix(fact);
    const TSystemDef* sheet = first.Sheet;
    for (int i = 0; sheet && i < sheet->Staves.Count(); ++i) {
        const TBarHeader& h = GetBar(sheet->Staves[i]->Voice, first.Bar)->Header;
        mix(h.Clef | h.Key << 8 | h.StaffLines << 16 | int64_t { h.Numerator } << 24 | int64_t { h.Denominator } << 32
            | int64_t { h.MetreDisplay } << 40 | int64_t { h.DenominatorDisplay } << 48);
        mix(h.TranspositionKey);
        mix(h.BarNumber);
    }
    return start;
}

// The rows a concept column laid out again changed: those of the staves
// whose bar it holds differs from the one laid out before, with what their
// signs reach before and after, over the whole line (a sign joining columns
// is drawn in its staff's row; a line start draws each staff's bar's
// clef, key and metre in its row). None, all rows, when that is not known:
// no staff's bar differs (what changed lies outside the bars) or the first
// staff changed (bar numbers and outline marks stand off its row).
std::optional<TModelRows> ChangedStaffRows(const TBarColumnList& list, int index,
    const std::vector<TStaffReach>& reachBefore, const std::vector<uint64_t>& digestsBefore)
{
    const TBarColumn& column = *list.At(index);
    const size_t staves = column.Digests.size();
    if (staves == 0 || digestsBefore.size() != staves || reachBefore.size() != staves
        || column.Reach.size() != staves || column.Digests[0] != digestsBefore[0])
        return std::nullopt;
    std::optional<TModelRows> rows;
    for (size_t i = 1; i < staves; ++i) {
        if (column.Digests[i] == digestsBefore[i])
            continue;
        const TModelRows own = StaffRowsInLine(list, static_cast<int>(i), reachBefore[i]);
        rows = rows ? TModelRows { std::min(rows->Top, own.Top), std::max(rows->Bottom, own.Bottom) } : own;
    }
    return rows;
}

// Where spans lie on a concept line. A paint of part of the line draws a
// span by its later end when it draws that end's column, else by its
// earlier end, and the two drawings differ by a grey level here and there,
// as a clip through a slur does: a part drawn anew ends where no span
// crosses. Spans pair as their drawing pairs them (SpanPartner).
struct TLineSpans {
    // By column: a span runs on over the column's end (one whose partner
    // lies before the line runs from the line's start, one whose partner
    // lies past it to the line's end; catch elements join the whole line).
    std::vector<uint8_t> OverEnd;
    // By column: it holds an end of a span whose course is not known (a
    // bracket, a line, one without a partner in the line).
    std::vector<uint8_t> Entered;
    // By column: the model x ranges (inclusive) that the slurs and hairpins
    // with an end in it cover.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> Within;
};

// The partner of a span's end in a staff's anchors in line order, as the
// drawing finds it: a start's nearest later end of its kind, an end's
// nearest earlier start, of the same voice, layer and span number. Its
// index, or the anchors' count for none.
size_t SpanPartner(const std::vector<std::pair<int, const TSpanAnchor*>>& anchors, size_t k)
{
    const TSpanAnchor& a = *anchors[k].second;
    const bool start = IsSpanStartKind(a.Kind);
    const int kind = start ? a.Kind + 1 : a.Kind - 1;
    const auto matches = [&](size_t j) {
        const TSpanAnchor& o = *anchors[j].second;
        return o.Kind == kind && o.Voice == a.Voice && o.Layer == a.Layer && o.SpanNumber == a.SpanNumber;
    };
    if (start) {
        for (size_t j = k + 1; j < anchors.size(); ++j)
            if (matches(j))
                return j;
    } else {
        for (size_t j = k; j-- > 0;)
            if (matches(j))
                return j;
    }
    return anchors.size();
}

// The model x range a slur or hairpin between two anchors (x1, x2 where
// they stand) covers; none for other spans (brackets and lines carry hooks,
// arrows and texts).
std::optional<std::pair<int64_t, int64_t>> SpanRange(
    const TSpanAnchor& start, int64_t x1, const TSpanAnchor& end, int64_t x2, int32_t size, int64_t margin)
{
    int64_t low = std::min(x1, x2);
    int64_t high = std::max(x1, x2);
    if (start.Kind == KindSlurStart) {
        const TSlurOffsets offsets { Offset14(start.OffsetXHigh, start.OffsetXLow),
            Offset14(start.OffsetYHigh, start.OffsetYLow), Offset14(end.OffsetXHigh, end.OffsetXLow),
            Offset14(end.OffsetYHigh, end.OffsetYLow) };
        // The curve lies within its control points, and its support points
        // show as handles; the ends move right by half a head.
        const TSlurCurve k
            = SlurControlPoints(SafeCoord(x1), start.Y, SafeCoord(x2), end.Y, offsets, 0, size, false);
        for (const int64_t x : { int64_t { k.Cx1 }, int64_t { k.Cx2 },
                 x1 + int64_t { offsets[0] } * size / 20, x2 + int64_t { offsets[2] } * size / 20 }) {
            low = std::min(low, x);
            high = std::max(high, x);
        }
        // An automatic curve with a support point set bows sideways, the
        // more the steeper it runs, and the drawing may move its ends up or
        // down to clear stems.
        const int32_t bow = offsets[0] == 0 && offsets[1] == 0 ? offsets[3] : offsets[1];
        if (((start.Attr6 | end.Attr6) & 0x40) && bow != 0) {
            const double dx = double(std::max(x1, x2) - std::min(x1, x2));
            const double slope = (std::abs(double(end.Y) - start.Y) + 32.0 * size) / std::max(1.0, dx);
            const int64_t aside = static_cast<int64_t>(2.5 * std::sqrt(dx) * (slope + 1)) + 1;
            low = std::min(low, std::min(x1, x2) - aside);
            high = std::max(high, std::max(x1, x2) + aside);
        }
        high += int64_t { std::max(GlyphWidthBlack, 0) } * 8 * size / 1000 / 2 + size / 2;
    } else if (start.Kind != KindHairpinStart) {
        return std::nullopt;
    }
    // The outline's thickness and its pen.
    return std::pair { low - size / 4 - margin, high + size / 4 + margin };
}

// The spans of the staves near the model rows top..bottom (those further
// away draw nothing there).
TLineSpans LineSpans(const TScoreViewContext& view, const TBarColumnList& list, int64_t top, int64_t bottom)
{
    const size_t n = static_cast<size_t>(list.Count());
    TLineSpans line { std::vector<uint8_t>(n, 0), std::vector<uint8_t>(n, 0),
        std::vector<std::vector<std::pair<int64_t, int64_t>>>(n) };
    const TSystemDef* sheet = n > 0 ? list.First()->Sheet : nullptr;
    if (!sheet)
        return line;
    // Two pixels of smoothing either side.
    const int64_t margin = 2 * int64_t { view.ZoomDen } / std::max(1, view.ZoomNum) + 1;
    const int64_t near = bottom - top + 2000;
    std::vector<std::pair<int, const TSpanAnchor*>> anchors;
    std::vector<size_t> partners;
    const auto mark = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < n; ++i)
            line.OverEnd[i] = 1;
    };
    int64_t y = 0;
    for (int staffIndex = 0; staffIndex < sheet->Staves.Count(); ++staffIndex) {
        y += int64_t { sheet->Staves[staffIndex]->Distance } * 4 / 5;
        if (y < top - near || y > bottom + near)
            continue;
        const size_t staff = static_cast<size_t>(staffIndex);
        anchors.clear();
        for (size_t i = 0; i < n; ++i) {
            const auto& lists = list.At(static_cast<int>(i))->Spacing.SpanLists;
            if (staff < lists.size())
                for (const TSpanAnchor& a : lists[staff])
                    anchors.emplace_back(static_cast<int>(i), &a);
        }
        partners.assign(anchors.size(), anchors.size());
        for (size_t k = 0; k < anchors.size(); ++k)
            if (IsSpanStartKind(anchors[k].second->Kind) || IsSpanEndKind(anchors[k].second->Kind))
                partners[k] = SpanPartner(anchors, k);
        for (size_t k = 0; k < anchors.size(); ++k) {
            const size_t column = static_cast<size_t>(anchors[k].first);
            const TSpanAnchor& a = *anchors[k].second;
            if (!IsSpanStartKind(a.Kind) && !IsSpanEndKind(a.Kind)) {
                // Catch elements join across the whole line.
                mark(0, n);
                std::fill(line.Entered.begin(), line.Entered.end(), 1);
                continue;
            }
            const bool start = IsSpanStartKind(a.Kind);
            const size_t p = partners[k];
            if (p == anchors.size()) {
                line.Entered[column] = 1;
                start ? mark(column, n) : mark(0, column);
                continue;
            }
            // A pair both ends find is taken once, from its start.
            if (!start && partners[p] == k)
                continue;
            const size_t other = static_cast<size_t>(anchors[p].first);
            mark(std::min(column, other), std::max(column, other));
            const size_t first = start ? k : p;
            const size_t second = start ? p : k;
            const TBarColumn& firstColumn = *list.At(anchors[first].first);
            const TBarColumn& secondColumn = *list.At(anchors[second].first);
            if (const auto range
                = SpanRange(*anchors[first].second, int64_t { firstColumn.X } + anchors[first].second->X,
                    *anchors[second].second, int64_t { secondColumn.X } + anchors[second].second->X,
                    std::max(1, firstColumn.MaxStaffSize), margin)) {
                line.Within[column].push_back(*range);
                line.Within[other].push_back(*range);
            } else {
                line.Entered[column] = 1;
                line.Entered[other] = 1;
            }
        }
    }
    return line;
}

// Whether no span within the column at index covers model x from..to.
bool ClearOfSpans(const TLineSpans& spans, int index, int64_t from, int64_t to)
{
    if (index < 0 || static_cast<size_t>(index) >= spans.Within.size())
        return true;
    const size_t i = static_cast<size_t>(index);
    return !spans.Entered[i]
        && std::none_of(spans.Within[i].begin(), spans.Within[i].end(),
            [&](const std::pair<int64_t, int64_t>& r) { return r.first <= to && r.second >= from; });
}

// Whether a span may run over model x: one runs on over the end of the
// column there, holds an end there whose course is not known, or covers x
// within it.
bool SpanOver(const TBarColumnList& list, const TLineSpans& spans, int64_t x)
{
    int column = -1;
    for (int i = 0; i < list.Count() && list.At(i)->X <= x; ++i)
        column = i;
    if (column < 0)
        return false;
    const size_t i = static_cast<size_t>(column);
    return spans.OverEnd[i] || !ClearOfSpans(spans, column, x, x);
}

// The model x where the clip of a paint whose pixels end before device x
// `end` ends (exclusive), as the paint converts it.
int64_t ClipRightOf(int32_t end, const TScoreViewContext& view)
{
    return int64_t { ToModel(end, view) } + 1;
}

// The last column a paint whose clip ends at clipRight draws: the last whose
// signs start left of it. -1 for none.
int LastColumnDrawn(const TBarColumnList& list, int64_t clipRight)
{
    int last = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (int64_t { list.At(i)->X } + ColumnLeftReach(*list.At(i)) < clipRight)
            last = i;
    return last;
}

// The furthest device x (exclusive) a paint may end at without drawing the
// column after the column at index.
int32_t EndBeforeNextColumn(const TScoreViewContext& view, const TBarColumnList& list, int index)
{
    const TBarColumn* next = list.At(index + 1);
    if (!next)
        return std::numeric_limits<int32_t>::max();
    const int64_t limit = (int64_t { next->X } + ColumnLeftReach(*next)) * view.ZoomNum;
    const int64_t end = (limit > 0 ? (limit + view.ZoomDen - 1) / view.ZoomDen : limit / view.ZoomDen) - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(end, 0, std::numeric_limits<int32_t>::max()));
}

// Whether a part drawn anew may end or start between device x edge - 1 and
// edge within the column at index: no span runs over the column's ends
// and none within it or the column before comes near the edge.
bool EdgeClearOfSpans(const TScoreViewContext& view, const TLineSpans& spans, int index, int32_t edge)
{
    const size_t i = static_cast<size_t>(index);
    const int64_t from = ToModel(int64_t { edge } - 1, view);
    const int64_t to = int64_t { ToModel(int64_t { edge } + 1, view) } + 1;
    return !spans.OverEnd[i] && (i == 0 || !spans.OverEnd[i - 1]) && ClearOfSpans(spans, index, from, to)
        && ClearOfSpans(spans, index - 1, from, to);
}

// A device x (exclusive) at or right of `needed` where a part drawn anew
// may end (see TLineSpans): within a column where no span comes near, or at
// the end of the first column from there that no span runs over. None when
// spans run on to the line's end.
std::optional<int32_t> SafeRightEnd(
    const TScoreViewContext& view, const TBarColumnList& list, const TLineSpans& spans, int32_t needed)
{
    int last = LastColumnDrawn(list, ClipRightOf(needed, view));
    if (last < 0 || last >= list.Count() - 1 || EdgeClearOfSpans(view, spans, last, needed))
        return needed;
    while (last < list.Count() - 1 && spans.OverEnd[static_cast<size_t>(last)])
        ++last;
    if (last >= list.Count() - 1)
        return std::nullopt;
    return std::max(needed, EndBeforeNextColumn(view, list, last));
}

// Whether the barline between the column at index and the one before is a
// plain line on every staff (no repeat or double line, whose glyph reaches
// further into the column) and the column before has no sign of unbounded
// width.
bool PlainBarlineBefore(const TBarColumnList& list, int index)
{
    const TBarColumn* before = list.At(index - 1);
    const TBarColumn& column = *list.At(index);
    if (!before || !column.Sheet || before->Sheet != column.Sheet || before->BarsCovered != 0
        || HasWideSigns(*before))
        return false;
    const TSystemDef& sheet = *column.Sheet;
    for (int i = 0; i < sheet.Staves.Count(); ++i) {
        const int voice = sheet.Staves[i]->Voice;
        if (GetBar(voice, column.Bar)->Header.StartBarline != 0 || GetBar(voice, before->Bar)->Header.EndBarline > 1)
            return false;
    }
    return true;
}

// The model units past a column's start beyond which the barline the
// column before draws there leaves no ink: three pixels, and at a large
// zoom its glyph and a pixel more.
int64_t BarlineClearance(const TScoreViewContext& view, const TBarColumn& column)
{
    const int64_t pixel = int64_t { view.ZoomDen } / std::max(1, view.ZoomNum);
    return std::max(3 * pixel, EndBarlineInk(column) + pixel + 1) + 1;
}

// A device x at or left of the model x `needed` from which a part drawn
// anew may start: within a column where no span comes near, clear of the
// barline the column before draws over its start (at needed, or else just
// past that barline), or else one pixel before the start of the column
// (the column before then draws its barline) or of an earlier one, where no
// span runs over it.
int32_t SafeLeftStart(
    const TScoreViewContext& view, const TBarColumnList& list, const TLineSpans& spans, int64_t needed)
{
    int column = -1;
    for (int i = 0; i < list.Count() && list.At(i)->X <= needed; ++i)
        column = i;
    const int32_t start = ToDevice(needed, view);
    if (column < 0)
        return start;
    const int64_t clear = BarlineClearance(view, *list.At(column));
    if (needed - list.At(column)->X >= clear) {
        if (EdgeClearOfSpans(view, spans, column, start))
            return start;
        // A span over needed that starts within the column: the part starts
        // where the column's own signs begin, and the column before, whose
        // drawing costs as much as this one's, is left as it is.
        const int32_t pastBarline = ToDevice(int64_t { list.At(column)->X } + clear, view);
        if (EdgeClearOfSpans(view, spans, column, pastBarline) && PlainBarlineBefore(list, column))
            return pastBarline;
    }
    while (column > 0 && spans.OverEnd[static_cast<size_t>(column - 1)])
        --column;
    return std::min(start, ToDevice(list.At(column)->X, view));
}

// What a concept re-layout keeps of a column as it was laid out before.
struct TColumnBefore {
    int32_t Left = 0; // ColumnLeftReach
    int32_t Right = 0; // ColumnRightReach
    bool Wide = false;
    // What its signs and those joining it to later columns reached from
    // the next column's start (JoinedSignsRightReach); none: past the line.
    std::optional<int64_t> Near;
    // Where the signs joining it to earlier columns started
    // (JoinedSignsLeftReach).
    int64_t JoinedLeft = std::numeric_limits<int64_t>::max();
    std::vector<TStaffReach> Reach;
    std::vector<uint64_t> Digests;
    std::vector<uint64_t> EdgeDigests;
    TColumnPlaces Places;
    // The line's first column: what its line start drew against it.
    TLineStart LineStart;
    // Whether a span or syllable stood in it (HoldsJoinedSigns).
    bool Joined = true;
    // Where the ink of its spans and syllables ended, as the picture shows
    // them (JoinedInkRight).
    std::optional<int64_t> JoinedInk;
};

// Whether a span or a syllable, whose curve or connector may end next to
// the column's end barline, stands in the column.
bool HoldsJoinedSigns(const TBarColumn& column)
{
    const auto any = [](const auto& lists) {
        return std::any_of(lists.begin(), lists.end(), [](const auto& l) { return !l.empty(); });
    };
    return any(column.Spacing.SpanLists) || any(column.Spacing.LyricLists);
}

// The model x (exclusive) where the ink of the slurs and hairpins with an
// end in the column at index and of its syllables ends, with three pixels
// of smoothing to spare; the lowest value for none. None when the column
// holds a span whose course is not known (see TLineSpans) or a syllable
// placed from the bar's edges.
std::optional<int64_t> JoinedInkRight(
    const TScoreViewContext& view, const TLineSpans& spans, const TBarColumnList& list, int index)
{
    const size_t i = static_cast<size_t>(index);
    const TBarColumn* column = list.At(index);
    if (!column || i >= spans.Within.size() || spans.Entered[i] || column->Spacing.SyllablesUnmeasured)
        return std::nullopt;
    int64_t right = std::numeric_limits<int64_t>::min();
    for (const auto& range : spans.Within[i])
        right = std::max(right, range.second + 1);
    const TSpacingResult& sp = column->Spacing;
    if (!sp.SyllableEnds.empty()) {
        const std::vector<double> xs = SpacingEventPositions(sp, column->X, ViewState.SystemStretch);
        for (const auto& [time, end] : sp.SyllableEnds) {
            int k = 0;
            while (k <= sp.EventCount && std::abs(sp.EventTime(k) - time) > SpacingTimeTolerance)
                ++k;
            if (k > sp.EventCount || static_cast<size_t>(k) >= xs.size())
                return std::nullopt;
            right = std::max(right, static_cast<int64_t>(std::ceil(xs[static_cast<size_t>(k)])) + end
                    + BarlineClearance(view, *column));
        }
    }
    return right;
}

// The spans near the picture's rows, as LineSpans finds them.
TLineSpans PictureSpans(const TScoreViewContext& view, const TBarColumnList& list)
{
    const QRect box(view.BitmapOrigin, view.Bitmap.size());
    return LineSpans(view, list, ToModel(box.top(), view), ToModel(int64_t { box.bottom() } + 1, view));
}

// The rows of the staves whose bars the columns beside the column at index
// read otherwise now (see BarEdgeDigest), over the whole line. None when no
// staff's does; every row when that is not known.
std::optional<TModelRows> ChangedEdgeRows(const TBarColumnList& list, int index, const TColumnBefore& before)
{
    const TBarColumn& column = *list.At(index);
    const size_t staves = column.EdgeDigests.size();
    if (staves == 0 || before.EdgeDigests.size() != staves || before.Reach.size() != staves)
        return TModelRows { std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() };
    std::optional<TModelRows> rows;
    for (size_t i = 0; i < staves; ++i) {
        if (column.EdgeDigests[i] == before.EdgeDigests[i])
            continue;
        const TModelRows own = StaffRowsInLine(list, static_cast<int>(i), before.Reach[i]);
        rows = rows ? TModelRows { std::min(rows->Top, own.Top), std::max(rows->Bottom, own.Bottom) } : own;
    }
    return rows;
}

// How far the signs of the columns beside a column laid out again reach
// over the place where the columns behind it began (nextBefore) before they
// moved by delta: the model x up to which the signs of earlier columns,
// which stay, reach right of it, and the x from which those of later
// columns, which move, reach left of it, where they stood and where they
// stand. None: a sign of unbounded width may reach anywhere.
struct TReachOver {
    std::optional<int64_t> Right;
    std::optional<int64_t> Left;
};
TReachOver OtherColumnsReach(const TBarColumnList& list, int index, int64_t delta, int64_t nextBefore)
{
    TReachOver over { nextBefore, nextBefore };
    for (int i = 0; i < list.Count(); ++i) {
        const TBarColumn& other = *list.At(i);
        if (i == index)
            continue;
        std::optional<int64_t>& side = i < index ? over.Right : over.Left;
        if (!side)
            continue;
        if (HasWideSigns(other)) {
            side.reset();
        } else if (i < index) {
            // The moved pixels took the part past nextBefore along.
            const int64_t reach = int64_t { list.At(i + 1)->X } + ColumnRightReach(other);
            if (reach > nextBefore)
                side = std::max(*side, reach + std::max<int64_t>(delta, 0));
        } else {
            // The part before nextBefore stayed where it was.
            const int64_t reach = int64_t { other.X } - delta + ColumnLeftReach(other);
            if (reach < nextBefore)
                side = std::min(*side, reach + std::min<int64_t>(delta, 0));
        }
    }
    return over;
}

// A column whose width changed moves the columns behind it by the change.
// Where the change is a whole number of pixels, the picture's pixels from
// the next column on move with them, and the paint draws only what the
// move cannot give (PictureKept): over every staff the column from where
// its signs and those joining it to earlier columns reach to where its
// signs and those joining it to later columns reach, before and after the
// change; over the staves whose bar the columns beside it read otherwise
// (a barline, a volta, a bellows line's ends), those columns as well; and
// the strip the move uncovers at the picture's right edge. Each part ends
// where no span crosses (see TLineSpans). False, with the picture
// untouched, where the move would not give the pixels a drawing gives:
// part of a pixel, a picture behind the window or not holding the next
// column, the line's first column or one under the line start, a sign of
// unbounded width, a span or connector running on past the line, signs of
// an earlier column reaching over the next column's start.
bool MoveLaterColumnsInPicture(TScoreViewContext& view, const TBarColumnList& list, int index, int64_t delta,
    const TColumnBefore& before, int64_t lineEnd)
{
    QImage& picture = view.Bitmap;
    const int64_t scaled = delta * view.ZoomNum;
    const TBarColumn& column = *list.At(index);
    const TBarColumn* next = list.At(index + 1);
    // A picture still to be painted can move again where only this bar's
    // re-layouts changed it since the last paint.
    const bool again = view.PictureBehind && view.MovedBar == column.Bar;
    if (!view.InvalidateBand || (view.PictureBehind && !again) || picture.isNull()
        || picture.format() != QImage::Format_RGB32 || !next || view.ZoomDen <= 0 || view.ZoomNum <= 0
        || scaled % view.ZoomDen != 0 || (index > 0 && column.X <= view.LineStartX) || before.Wide || !before.Near
        || HasWideSigns(column))
        return false;
    const int32_t right = std::max(before.Right, ColumnRightReach(column));
    const std::optional<int64_t> nearAfter
        = JoinedSignsRightReach(list, index, lineEnd, int64_t { next->X } + right);
    if (!nearAfter)
        return false;
    const int64_t nextBefore = int64_t { next->X } - delta;
    const TReachOver over = OtherColumnsReach(list, index, delta, nextBefore);
    if (!over.Right || !over.Left)
        return false;
    const int shift = static_cast<int>(scaled / view.ZoomDen);
    const QRect box(view.BitmapOrigin, picture.size());
    const int from = ToDevice(nextBefore, view);
    const TLineSpans spans = PictureSpans(view, list);
    // A column the move takes past the picture's edge, or brings to it,
    // changes which end draws a span over it.
    const int64_t edge = ClipRightOf(box.right() + 1, view);
    const int lastNow = LastColumnDrawn(list, edge);
    int lastBefore = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (int64_t { list.At(i)->X } - (i > index ? delta : 0) + ColumnLeftReach(*list.At(i)) < edge)
            lastBefore = i;
    if (lastNow != lastBefore
        && spans.OverEnd[static_cast<size_t>(std::max(0, std::min(lastNow, lastBefore)))])
        return false;
    int64_t left = JoinedSignsLeftReach(list, index,
        std::min(before.JoinedLeft, int64_t { column.X } + std::min(before.Left, ColumnLeftReach(column))));
    // The line's first column stands against the line start: its first
    // events reach into the room the line start leaves open (which the
    // line start's double line borders), and a line start that shows the
    // column otherwise now is drawn anew.
    std::optional<QRect> lineStart;
    if (index == 0) {
        const TLineStart now = LineStartOf(column);
        left = std::min({ left, int64_t { now.X } - now.Lead, int64_t { before.LineStart.X } - before.LineStart.Lead });
        if (!(now == before.LineStart))
            lineStart = QRect(QPoint(box.left(), box.top()),
                QPoint(ToDevicePast(std::max(now.X, before.LineStart.X), view), box.bottom()));
    }
    const std::optional<int32_t> end
        = SafeRightEnd(view, list, spans, ToDevicePast(std::max(*before.Near + delta, *nearAfter), view) + 1);
    if (!end)
        return false;
    const std::optional<TModelRows> edgeRows = ChangedEdgeRows(list, index, before);
    // Where nothing of the column reaches its plain barlines (no sign
    // joins it to an earlier column, before or after the change: left is
    // its start), their ink and the staff lines there are what the picture
    // holds: the one before stays where it is and the one after moves with
    // the next column, so neither neighbour is drawn again.
    int32_t partLeft = SafeLeftStart(view, list, spans, left);
    if (index > 0 && left == column.X && PlainBarlineBefore(list, index)) {
        const int32_t pastBarline = ToDevice(int64_t { column.X } + BarlineClearance(view, column), view);
        if (EdgeClearOfSpans(view, spans, index, pastBarline))
            partLeft = std::max(partLeft, pastBarline);
    }
    // Where nothing joins the column to the next one either and the ink of
    // its spans and syllables ends short of the barline before and after
    // the change, the part ends where the moved pixels begin.
    int32_t partEnd = *end;
    if (!edgeRows && before.Right <= 0 && ColumnRightReach(column) <= 0 && *before.Near == nextBefore
        && *nearAfter == next->X && column.ChangeRoom <= 0 && PlainBarlineBefore(list, index + 1)) {
        const auto clear = [&](const std::optional<int64_t>& ink, int32_t edge) {
            return ink && ToDevicePast(*ink, view) < edge;
        };
        if ((!before.Joined && !HoldsJoinedSigns(column))
            || (!again && clear(before.JoinedInk, from)
                && clear(JoinedInkRight(view, spans, list, index), from + shift)
                && EdgeClearOfSpans(view, spans, index + 1, from + shift)))
            partEnd = std::min(partEnd, from + shift);
    }
    // The signs of other columns over the moved pixels' edge are drawn
    // where they were and where they are.
    if (*over.Left < left)
        partLeft = std::min(partLeft, SafeLeftStart(view, list, spans, *over.Left));
    if (*over.Right > nextBefore) {
        const std::optional<int32_t> beyond = SafeRightEnd(view, list, spans, ToDevicePast(*over.Right, view) + 1);
        if (!beyond)
            return false;
        partEnd = std::max(partEnd, *beyond);
    }
    // A syllable given its room at a wider stretch than the line's stands
    // out past its column's end: the part reaches as far as its ink now
    // does, and as far as the move takes the ink the picture showed.
    const std::optional<int64_t> inkNow = JoinedInkRight(view, spans, list, index);
    const bool shownPast = before.JoinedInk && *before.JoinedInk > nextBefore;
    for (const std::optional<int64_t>& ink :
        { inkNow, shownPast ? std::optional<int64_t>(*before.JoinedInk + delta) : std::nullopt })
        if (ink && *ink > next->X) {
            const std::optional<int32_t> beyond = SafeRightEnd(view, list, spans, ToDevicePast(*ink, view) + 1);
            if (!beyond)
                return false;
            partEnd = std::max(partEnd, *beyond);
        }
    QRegion drawn(QRect(QPoint(partLeft, box.top()), QPoint(partEnd - 1, box.bottom())));
    if (lineStart)
        drawn |= *lineStart & box;
    if (const std::optional<TModelRows>& rows = edgeRows) {
        // The line's first column has the line start before it, drawn
        // from where that column's own part starts.
        const TBarColumn* previous = list.At(index - 1);
        const std::optional<int32_t> beside
            = SafeRightEnd(view, list, spans, std::max(*end, EndBeforeNextColumn(view, list, index + 1)));
        if (!beside)
            return false;
        const int32_t top
            = rows->Top == std::numeric_limits<int64_t>::min() ? box.top() : ToDevice(rows->Top, view);
        const int32_t bottom = rows->Bottom == std::numeric_limits<int64_t>::max()
            ? box.bottom()
            : ToDevicePast(rows->Bottom, view);
        drawn |= QRect(QPoint(SafeLeftStart(view, list, spans,
                                  previous ? int64_t { previous->X } + std::min(0, ColumnLeftReach(*previous)) : left),
                           std::max(top, box.top())),
            QPoint(*beside - 1, std::min(bottom, box.bottom())));
    }
    // The strip a narrower column's move uncovers at the picture's right
    // edge is drawn, and so is a span over that edge: its pen is smoothed
    // from where the edge clips it, so its pixels from another place of it
    // differ by a grey level.
    const int64_t rightEdge = ToModel(int64_t { box.right() } + std::min(shift, 0) + 1, view);
    if (shift < 0 || SpanOver(list, spans, rightEdge))
        drawn |= QRect(QPoint(SafeLeftStart(view, list, spans, rightEdge), box.top()), box.bottomRight());
    drawn &= box;
    // What the picture already keeps moves along with its pixels.
    QRegion shown(box);
    if (again) {
        const QRect behind(QPoint(from, box.top()), box.bottomRight());
        shown = (view.PictureKept - behind) | (view.PictureKept & behind).translated(shift, 0);
        shown &= box;
    }
    const QRegion kept = shown.subtracted(drawn);
    // Pixels move only within the picture, and what a wider column's move
    // leaves behind (from the next column's old place to its new one) is
    // drawn.
    const int fromX = from - box.left();
    const int width = box.width() - fromX - std::max(shift, 0);
    const int toX = fromX + shift;
    if (fromX < 0 || toX < 0 || width <= 0 || drawn.boundingRect().left() > from || kept.isEmpty()
        || (shift > 0 && !drawn.contains(QRect(from, box.top(), shift, box.height()))))
        return false;
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        std::memmove(row + static_cast<size_t>(toX) * 4, row + static_cast<size_t>(fromX) * 4,
            static_cast<size_t>(width) * 4);
    }
    view.PictureKept = kept;
    view.PictureBehind = true;
    view.MovedBar = column.Bar;
    view.InvalidateBand(drawn.boundingRect().left(), 0, std::numeric_limits<int32_t>::max() - 1,
        std::numeric_limits<int32_t>::max());
    return true;
}

} // namespace

bool RelayoutBar(TScoreViewContext& view, int bar)
{
    TBarColumnList& list = view.BarColumns;
    if (!ConceptView())
        return !list.Empty() && RelayoutPageBar(view, bar);
    if (list.Empty())
        return true;
    const int index = ColumnIndexOfBar(view, bar);
    if (index < 0) {
        TBarColumn& last = *list.Last();
        if (bar == last.Bar + 1 && bar <= GetMaxBarIndex(&ConceptSystemDef())) {
            auto column = std::make_unique<TBarColumn>();
            column->X = SafeCoord(int64_t { last.X } + ColumnWidth(last));
            column->Sheet = last.Sheet;
            view.CursorX = column->X;
            LayoutBarColumn(view, bar, *column, ViewState.CursorLineStaffEntries, column->Sheet);
            list.Items.push_back(std::move(column));
            ++view.ColumnCount;
            // The voice grew: the bar scroll bar reaches the new bar.
            const int max = GetMaxBarIndex(&ConceptSystemDef());
            MainWindowHooks().SetBarScrollBar(max, max > 1, Cursor.Taak);
        } else {
            // A bar away from the line's end restarts the line at the cursor.
            ResetBarColumns(view, true);
        }
        view.PictureBehind = true;
        view.PictureKept = QRegion();
        MainWindowHooks().InvalidateScoreWindow();
        return true;
    }
    TBarColumn& column = *list.At(index);
    const auto lineEnd = [&] { return int64_t { list.Last()->X } + ColumnWidth(*list.Last()); };
    const auto start = [&](int i) { return list.At(i) ? int64_t { list.At(i)->X } : lineEnd(); };
    TColumnBefore before;
    before.Left = ColumnLeftReach(column);
    before.Right = ColumnRightReach(column);
    before.Wide = HasWideSigns(column);
    before.Near = JoinedSignsRightReach(list, index, lineEnd(), start(index + 1) + before.Right);
    // What a column laid out again at its width may change (RelayoutRightReach).
    std::optional<int64_t> rightBefore;
    if (!before.Wide && before.Near)
        rightBefore = std::max(start(index + 2) + before.Right, *before.Near);
    before.JoinedLeft = JoinedSignsLeftReach(list, index, before.JoinedLeft);
    before.EdgeDigests = column.EdgeDigests;
    before.Joined = HoldsJoinedSigns(column);
    if (before.Joined && view.InvalidateBand && !view.Bitmap.isNull())
        before.JoinedInk = JoinedInkRight(view, PictureSpans(view, list), list, index);
    // The staves' bars as the picture shows them: a second re-layout before
    // the paint finds its first one's bars, which the picture does not show
    // yet.
    if (view.ShownBar != bar || !view.PictureBehind || view.ShownDigests.size() != column.Digests.size()
        || view.ShownReach.size() != column.Reach.size()) {
        view.ShownBar = bar;
        view.ShownReach = column.Reach;
        view.ShownDigests = column.Digests;
        view.ShownPlaces = ColumnPlaces(column);
    }
    before.Reach = view.ShownReach;
    before.Digests = view.ShownDigests;
    before.Places = view.ShownPlaces;
    if (index == 0)
        before.LineStart = LineStartOf(column);
    const int32_t slackBefore = std::exchange(column.Slack, 0);
    LayoutBarColumn(view, bar, column, ViewState.CursorLineStaffEntries, column.Sheet);
    view.CursorX = column.X;
    const auto moveLater = [&](int64_t by) {
        if (by != 0)
            for (int i = index + 1; i < list.Count(); ++i)
                list.At(i)->X = SafeCoord(list.At(i)->X + by);
    };
    int64_t delta = 0;
    if (const TBarColumn* next = list.At(index + 1)) {
        delta = int64_t { column.X } + ColumnWidth(column) - next->X;
        // A change by part of a pixel would redraw everything behind the
        // column: the column gives or takes the rest of the pixel instead,
        // where the picture can keep what lies behind it. A column laid out
        // to the spacing it had keeps what it gave or took (a command lays
        // its bar out twice; the columns behind stay where the first put
        // them).
        if (slackBefore != 0 && delta == -int64_t { slackBefore })
            column.Slack = slackBefore;
        else if (view.InvalidateBand && (!view.PictureBehind || view.MovedBar == bar))
            column.Slack = WholePixelSlack(view, delta);
        delta += column.Slack;
        moveLater(delta);
    }
    // A column that kept its width changes the line only up to what its
    // signs reach, over every staff; one that moved the columns behind it
    // changes everything right of it.
    if (delta != 0 && MoveLaterColumnsInPicture(view, list, index, delta, before, lineEnd()))
        return true;
    if (delta != 0 && column.Slack != 0) {
        // The pixels did not move after all: the column keeps its own width.
        moveLater(-column.Slack);
        delta -= column.Slack;
        column.Slack = 0;
    }
    view.PictureBehind = true;
    // The line's first column draws the line start left of it (staff
    // lines, barlines, signatures), which follows the column's layout. A
    // sign of unbounded width (a text set to end at its note) may reach
    // from its column over every column before it and the line start.
    int64_t left = index == 0 || before.Wide || HasWideSigns(column)
        ? 0
        : std::min({ RelayoutReach(list, index), int64_t { column.X } + before.Left, before.JoinedLeft });
    // The columns behind it moved, with what their signs reach left.
    if (delta != 0 && index > 0) {
        const std::optional<int64_t> later = OtherColumnsReach(list, index, delta, left).Left;
        left = later ? std::min(left, *later) : 0;
    }
    // Events placed otherwise, or a line start that moved, change every
    // staff of the column.
    const bool everyRow
        = !(ColumnPlaces(column) == before.Places) || (index == 0 && !(LineStartOf(column) == before.LineStart));
    std::optional<int64_t> right;
    if (delta == 0 && rightBefore)
        if (const std::optional<int64_t> after = RelayoutRightReach(list, index, lineEnd()))
            right = std::max(*rightBefore, *after);
    // A re-layout of a bar whose earlier move is still to be painted (one
    // command lays the bar out again once it is done) redraws what it
    // changes: the picture kept there no longer shows it.
    if (right && view.InvalidateBand) {
        const std::optional<TModelRows> rows
            = everyRow ? std::nullopt : ChangedStaffRows(list, index, before.Reach, before.Digests);
        // The line's last column ends with the line: its end barline's ink
        // stands past the column's end, where only paper follows.
        const int32_t bandRight
            = index + 1 == list.Count() ? std::numeric_limits<int32_t>::max() - 1 : ToDevicePast(*right, view);
        const QRect band(QPoint(ToDevice(left, view), rows ? ToDevice(rows->Top, view) : 0),
            QPoint(bandRight, rows ? ToDevicePast(rows->Bottom, view) : std::numeric_limits<int32_t>::max() - 1));
        view.PictureKept -= band;
        view.InvalidateBand(band.left(), band.top(), band.right(),
            rows ? band.bottom() : std::numeric_limits<int32_t>::max());
        return true;
    }
    const int32_t from = ToDevice(left, view);
    view.PictureKept &= QRect(QPoint(std::numeric_limits<int32_t>::min() / 2, std::numeric_limits<int32_t>::min() / 2),
        QPoint(from - 1, std::numeric_limits<int32_t>::max() / 2));
    MainWindowHooks().InvalidateScoreWindowFrom(from);
    return true;
}

namespace {

// Moves the line left by the scroll shift and brings in the bars that
// become visible at the right.
bool ShiftLineLeft(TScoreViewContext& view, int32_t width, bool show)
{
    TBarColumnList& list = view.BarColumns;
    int64_t rightX = int64_t { list.Last()->X } - view.ScrollShift + ColumnWidth(*list.Last());
    int64_t toTheRight = rightX;
    for (int i = list.Count() - 1; i >= 0; --i) {
        TBarColumn& column = *list.At(i);
        if (toTheRight < 1) {
            if (ViewState.CursorSpacingTable == &column.Spacing)
                ViewState.CursorSpacingTable = nullptr;
            list.Items.erase(list.Items.begin() + i);
            --view.ColumnCount;
            continue;
        }
        column.X = SafeCoord(int64_t { column.X } - view.ScrollShift);
        toTheRight = column.X;
    }
    bool added = false;
    TSystemDef* sheet = &ConceptSystemDef();
    const int32_t max = GetMaxBarIndex(sheet);
    int32_t lastBar = list.Empty() ? view.FirstBar - 1 : list.Last()->Bar;
    while (rightX < width && lastBar < max) {
        auto column = std::make_unique<TBarColumn>();
        ++lastBar;
        LayoutBarColumn(view, lastBar, *column, nullptr, sheet);
        column->X = SafeCoord(rightX);
        NoteCursorColumn(view, *column);
        rightX += ColumnWidth(*column);
        list.Items.push_back(std::move(column));
        ++view.ColumnCount;
        added = true;
    }
    if (list.Empty()) {
        ResetBarColumns(view, true);
        MainWindowHooks().notenscrollResize();
        return added;
    }
    TrimFront(view);
    UpdateBarScrollBar(show);
    return added;
}

} // namespace

bool ScrollLineForward(TScoreViewContext& view, int32_t width, bool show)
{
    TBarColumnList& list = view.BarColumns;
    if (list.Empty()) {
        ResetBarColumns(view, true);
        MainWindowHooks().notenscrollResize();
        return false;
    }
    // With the last bar wholly in view there is nothing to bring in; moving
    // on would only empty the line. A last bar that reaches past the right
    // edge (notes entered at the end of the voice) is moved into view.
    const TBarColumn& last = *list.Last();
    if (last.Bar >= GetMaxBarIndex(&ConceptSystemDef()) && int64_t { last.X } + ColumnWidth(last) <= width)
        return false;
    return ShiftLineLeft(view, width, show);
}

int32_t ScrollLineBackward(TScoreViewContext& view, int32_t width, bool show)
{
    TBarColumnList& list = view.BarColumns;
    if (list.Empty()) {
        ResetBarColumns(view, true);
        MainWindowHooks().notenscrollResize();
        return 0;
    }
    TBarColumn remembered;
    remembered.X = list.First()->X;
    remembered.Bar = list.First()->Bar;
    remembered.MaxStaffSize = list.First()->MaxStaffSize;
    remembered.KeyWidth = list.First()->KeyWidth;
    remembered.HasClef = list.First()->HasClef;
    remembered.HasTimeSignature = list.First()->HasTimeSignature;
    remembered.SectionStart = list.First()->SectionStart;
    remembered.Sheet = list.First()->Sheet;
    // The room the bar keeps at its start counts in the line start's width.
    remembered.Spacing.Columns[0] = list.First()->Spacing.Column(0);
    int64_t leftEnd = int64_t { remembered.X } + view.ScrollShift;
    for (int i = list.Count() - 1; i >= 0; --i) {
        TBarColumn& column = *list.At(i);
        column.X = SafeCoord(int64_t { column.X } + view.ScrollShift);
        if (column.X >= width) {
            if (ViewState.CursorSpacingTable == &column.Spacing)
                ViewState.CursorSpacingTable = nullptr;
            list.Items.erase(list.Items.begin() + i);
            --view.ColumnCount;
        }
    }
    TSystemDef* sheet = &ConceptSystemDef();
    int32_t firstBar = remembered.Bar;
    while (leftEnd > 0) {
        if (firstBar <= 0) {
            // Nothing lies left of bar 0: move it right behind the line start.
            const int32_t saved = view.ScrollShift;
            view.ScrollShift = SafeCoord(leftEnd - GetBarContentOffset(&remembered, nullptr));
            if (list.Empty()) {
                ResetBarColumns(view, true);
                MainWindowHooks().notenscrollResize();
            } else {
                // Also when the last bar is in view: the columns were
                // moved right above and must come back.
                ShiftLineLeft(view, width, show);
            }
            view.ScrollShift = saved;
            return 0;
        }
        auto column = std::make_unique<TBarColumn>();
        --firstBar;
        LayoutBarColumn(view, firstBar, *column, nullptr, sheet);
        leftEnd -= ColumnWidth(*column);
        column->X = SafeCoord(leftEnd);
        NoteCursorColumn(view, *column);
        remembered.X = column->X;
        remembered.Bar = column->Bar;
        remembered.MaxStaffSize = column->MaxStaffSize;
        remembered.KeyWidth = column->KeyWidth;
        remembered.HasClef = column->HasClef;
        remembered.HasTimeSignature = column->HasTimeSignature;
        remembered.SectionStart = column->SectionStart;
        remembered.Sheet = column->Sheet;
        remembered.Spacing.Columns[0] = column->Spacing.Column(0);
        list.Items.push_front(std::move(column));
        ++view.ColumnCount;
    }
    TrimFront(view);
    UpdateBarScrollBar(show);
    return view.ScrollShift;
}

bool ScrollToCursorBar(TScoreViewContext& view, int32_t width)
{
    const int index = ColumnIndexOfBar(view, Cursor.Taak);
    if (index < 0) {
        if (!ConceptView()) {
            MainWindowHooks().screen_refresh_infobleibt();
            return true;
        }
        if (view.BarColumns.Empty()) {
            ResetBarColumns(view, true);
            MainWindowHooks().notenscrollResize();
        } else if (view.BarColumns.Last()->Bar < Cursor.Taak) {
            ScrollLineForward(view, width, false);
        } else {
            ScrollLineBackward(view, width, false);
        }
        return false;
    }
    const TBarColumn& column = *view.BarColumns.At(index);
    view.CursorX = column.X;
    ViewState.CursorSpacingTable = &column.Spacing;
    return false;
}

void ScrollToCursorStaff(TScoreViewContext& view)
{
    if (!ConceptView())
        TakeCurrentLineStaves(view);
    const TSystemDef* sheet = ViewState.CursorSystemDef;
    if (!sheet || Cursor.Syzeizeiger < 0 || Cursor.Syzeizeiger >= sheet->Staves.Count() || view.ZoomNum <= 0)
        return;
    // Where the columns draw the staff, so that its marks lie on its notes:
    // a page's line moves its staves by its corrections.
    view.CursorY = StaffYInLine(*sheet, ConceptView() ? nullptr : ViewState.CursorLineStaffEntries,
        Cursor.Syzeizeiger, ConceptView() ? 0 : view.CursorSystemTop);
    const TStaffEntry& staff = *sheet->Staves[Cursor.Syzeizeiger];
    view.CursorStaffSize = StaffSize(staff);
    const int64_t d = int64_t { staff.Distance } * 4 / 5;
    int32_t position = 0;
    int32_t clientHeight = 0;
    MainWindowHooks().GetScoreScrollVertical(position, clientHeight);
    const int64_t bandTop = int64_t { position } * view.ZoomDen / view.ZoomNum;
    const int64_t bandBottom = bandTop + int64_t { clientHeight } * view.ZoomDen / view.ZoomNum;
    const int64_t step = d * view.ZoomNum / view.ZoomDen;
    if (view.CursorY > bandBottom)
        MainWindowHooks().SetScoreScrollVertical(SafeCoord(position + step));
    else if (view.CursorY - d < bandTop)
        MainWindowHooks().SetScoreScrollVertical(SafeCoord(std::max<int64_t>(0, position - step)));
}

bool IsBarRestInLayout(TBar* bar, int elementIndex)
{
    if (!bar || ConceptView() || elementIndex < 0 || elementIndex >= bar->Elements.Count())
        return false;
    TScoreElement* rest = bar->Elements[elementIndex];
    if (GetElementKind(rest) != KindRest || GetNoteValue(rest) > 3 || GetElementPosition(rest) != 1.0)
        return false;
    static constexpr double dotFactors[] = { 1.0, 1.5, 1.75, 1.875 };
    // The dot count is the field's low two bits.
    const int dots = std::clamp(GetDots(rest) % 4, 0, 3);
    const double end = Round(NoteValueDuration(GetNoteValue(rest)) * GetTupletFactor(rest) * dotFactors[dots] + 1.0);
    // Only a rest that fills the bar stands in its middle: the whole rest,
    // which stands for any full bar, or one whose value reaches the bar's end.
    // A dotted half rest of a 4/4 bar keeps its place at the bar's start.
    if (GetNoteValue(rest) != 2 && end < bar->Header.NominalLength + 1.0)
        return false;
    for (const auto& owned : bar->Elements)
        if (TScoreElement* e = owned.get(); e != rest && IsRestOrNoteKind(GetElementKind(e)) && GetElementLayer(e) == GetElementLayer(rest)
            && GetElementPosition(e) == end)
            return false;
    return true;
}

int32_t BarRestX(const TBarColumn& column)
{
    const TSpacingResult& sp = column.Spacing;
    return SafeCoord(int64_t { column.X } + ColumnWidth(column) / 2 - HeadShift / 2
        - Round(sp.Column(sp.EventCount).After * FixedSpaceUnit / 2));
}

int32_t DrawElementColoured(TScoreViewContext& view, TDrawContext c, int32_t y, TColour colour, bool clipSpans,
    int staffIndex, int elementIndex, TBar* bar)
{
    try {
        ValidateCursorStaffSet(view);
        if (!bar || elementIndex < 0 || elementIndex >= bar->Elements.Count() || Modes.NoUpdate
            || view.BarColumns.Empty())
            return -1;
        const int index = ColumnIndexOfBar(view, bar->BarIndex);
        if (index < 0)
            return view.BarColumns.Last()->Bar >= bar->BarIndex ? 0 : 9999;
        TBarColumn& column = *view.BarColumns.At(index);
        const TSpacingResult& sp = column.Spacing;
        std::optional<TClipGuard> lineClip;
        if (ConceptView())
            lineClip.emplace(c, view.LineStartX + 10, -(1 << 28), 1 << 30, 1 << 28);
        const int32_t size = std::max(1, view.CursorStaffSize);
        const TStaffStepGuard step(StaffStep);
        std::optional<TMusicSizeGuard> music;
        if (MusicFont.Size != -(size * 8)) {
            StaffStep = std::max(10, size);
            music.emplace(c, size * 8);
        }
        const std::vector<double> xs = SpacingEventPositions(sp, column.X, ViewState.SystemStretch);
        const auto eventX = [&](TScoreElement* e) {
            const size_t j = static_cast<size_t>(EventOfElement(sp, e));
            return j < xs.size() ? RoundTo32(xs[j]) : column.X;
        };
        TScoreElement* e = bar->Elements[elementIndex];
        const int kind = GetElementKind(e);
        const int32_t x = eventX(e);
        const TSystemDef* sheet = ViewState.CursorSystemDef;
        const int shift = GetStaffShift(e);
        int32_t staffY = y;
        if (sheet && shift > 0 && staffIndex + 1 < sheet->Staves.Count())
            staffY = SafeCoord(int64_t { y } + int64_t { sheet->Staves[staffIndex + 1]->Distance } * 4 / 5);
        else if (sheet && shift < 0 && staffIndex > 0 && staffIndex < sheet->Staves.Count())
            staffY = SafeCoord(int64_t { y } - int64_t { sheet->Staves[staffIndex]->Distance } * 4 / 5);

        // A note inside a beam group takes its group's beam along.
        TBeamPointList beams;
        const int state = GetBeamState(e);
        if (IsNoteKind(kind) && state >= 2 && state != 19) {
            const int layer = GetElementLayer(e);
            const bool cue = GetCueSize(e);
            int start = elementIndex;
            for (int i = elementIndex - 1; i >= 0; --i) {
                TScoreElement* p = bar->Elements[i];
                if (!IsNoteKind(GetElementKind(p)) || GetElementLayer(p) != layer || GetCueSize(p) != cue)
                    continue;
                const int ps = GetBeamState(p);
                if (ps == 4 || ps == 6 || ps == 14 || ps <= 1)
                    break;
                start = i;
                if (ps == 2)
                    break;
            }
            int end = -1;
            for (int i = start; i < bar->Elements.Count(); ++i) {
                TScoreElement* n = bar->Elements[i];
                if (!IsNoteKind(GetElementKind(n)) || GetElementLayer(n) != layer || GetCueSize(n) != cue)
                    continue;
                const int ns = GetBeamState(n);
                const TBeamPoint point { SafeCoord(int64_t { eventX(n) } + 2 * GetHorizontalOffset(n, Cursor.CurrentLayout)),
                    staffY, i };
                if (ns == 4 || ns == 6 || ns == 14) {
                    beams.AddGroupEnd(point);
                    end = i;
                    break;
                }
                beams.Add(point);
            }
            if (end >= 0 && beams.Count() >= 2 && beams[0].X != beams[beams.Count() - 1].X) {
                const TColour beamColour = (!clipSpans && (WorkHeader().HeaderValues[14] & 2))
                    ? ViewState.LayerColours[static_cast<size_t>(std::clamp(layer, 0, 5))]
                    : colour;
                DrawBeamGroup(c, bar, beamColour, 100, beams, end, beams[0].ElementIndex,
                    beams[beams.Count() - 1].X, beams[0].X);
            }
            beams.Clear();
        }

        std::optional<TClipGuard> spanClip;
        if (clipSpans && IsSpanKind(kind))
            spanClip.emplace(c, x - 2 * HeadShift, y - 2000, x + 2 * HeadShift, y + 2000);

        TVoiceBarArgs args;
        args.X = x;
        if (IsBarRestInLayout(bar, elementIndex) && EventOfElement(sp, e) == 1)
            args.X = BarRestX(column);
        if (EventOfElement(sp, e) == sp.EventCount && std::abs(column.BarsCovered) <= 1)
            args.X = BarEndSignX(c, e, x, EndBarlineX(column));
        else if (GetElementKind(e) == KindClefChange && EventOfElement(sp, e) >= 1)
            args.X = MidBarClefX(e, RoundTo32(x - sp.Column(EventOfElement(sp, e)).Before * FixedSpaceUnit));
        args.Colour = colour;
        args.Mode = 1;
        args.ColumnIndex = index;
        args.ColumnX = column.X;
        args.StaffIndex = staffIndex;
        args.DotsApart = DotCollidesWithMirroredNote(bar, elementIndex);
        int drawn = elementIndex;
        // Beamed notes leave their beams to the group drawn above.
        TBeamPointList scratch;
        scratch.Add({ x, staffY, elementIndex });
        DrawVoiceBar(c, &view.BarColumns, args, drawn, scratch, bar, staffY);
        MainWindowHooks().SetBarScrollPosition(bar->BarIndex);
        return x;
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace mvd
