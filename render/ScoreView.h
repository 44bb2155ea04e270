// The score view: the cached concept line of bar columns, its painting into
// an offscreen image, the selection and cursor marks with the automatic
// scroll they trigger, the re-layout of one bar after an edit, and the
// scrolls of the concept line. The view reaches the score window only
// through the main-window hooks.
#pragma once

#include "BarColumn.h"
#include "DrawContext.h"
#include "SignExtents.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QPaintDevice;

namespace mvd {

struct TBar;
class TCanvas;

// The model field a guide handle changes, typed by how the field is held
// and stored, so that a drag never writes more or fewer bytes than the
// field has. Set clamps to the stored range: 16-bit margins (unsigned),
// indents and spaces (signed), 32-bit corrections and distances.
class THandleField {
public:
    THandleField() = default;
    static THandleField Margin(uint16_t& field) { return THandleField(&field); }
    static THandleField Indent(int16_t& field) { return THandleField(&field); }
    // A space held in 32 bits and stored as a smallint.
    static THandleField Space(int32_t& field) { return THandleField(TSmallint { &field }); }
    static THandleField Long(int32_t& field) { return THandleField(&field); }

    bool Empty() const { return std::holds_alternative<std::monostate>(field_); }
    int64_t Get() const;
    void Set(int64_t value) const;
    // The field's address, for comparing two targets.
    const void* Address() const;

private:
    struct TSmallint {
        int32_t* Field;
    };
    template <typename T>
    explicit THandleField(T field)
        : field_(field)
    {
    }
    std::variant<std::monostate, uint16_t*, int16_t*, TSmallint, int32_t*> field_;
};

// A draggable guide of the page view (model units). A drag sets the target
// to (position - Origin) x Scale / Step; a negative step counts from the far
// edge.
struct TDragHandle {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Length = 0;     // of the guide line; 0 for a point handle
    uint8_t Horizontal = 0; // 1 moved up and down (value follows y)
    uint8_t Signed = 0;     // 1: -1000..1000, else 0..65535
    THandleField Target;
    THandleField CtrlTarget; // changed by a drag with Ctrl held
    int32_t Step = 8;
    int32_t Scale = 1;
    int32_t Origin = 0;
    int32_t CtrlOrigin = 0;
};

// The running state while the items of a layout are walked: item indices
// of the page set-up, the last permanent indent and the indent for the next
// system line (-1 none), and of the page break ending the previous page (-1
// before the first page).
struct TPageFrame {
    int32_t PageSetup = -1;
    int32_t PermanentIndent = -1;
    int32_t CurrentIndent = -1;
    int32_t PageStart = -1;
};

// Where a concept column places its events and ends: a column laid out
// again that places them otherwise is drawn anew over every staff, not only
// over the staves whose bars changed.
struct TColumnPlaces {
    std::vector<double> Times;
    std::vector<TSpacingSlot> Slots;
    int32_t Width = 0;
    int32_t ChangeRoom = 0;

    bool operator==(const TColumnPlaces&) const = default;
};

struct TScoreViewContext {
    TScoreViewContext() = default;
    TScoreViewContext(const TScoreViewContext&) = delete;
    TScoreViewContext& operator=(const TScoreViewContext&) = delete;

    // The visible part of the paint box as painted last, without marks, and
    // where it lies in the paint box (device pixels).
    QImage Bitmap;
    QPoint BitmapOrigin;
    // The part of the picture a concept re-layout left showing what the
    // line shows now (a column whose width changed moves the pixels of the
    // columns behind it into place): the next paint copies it instead of
    // drawing it. Empty otherwise.
    QRegion PictureKept;
    // The window was asked to repaint something the picture does not show
    // yet (the paint clears it): its pixels must not be moved meanwhile.
    bool PictureBehind = false;
    // The concept column of bar ShownBar as the picture shows it (by staff:
    // reach and bar digest; its places), kept from its first re-layout until the next
    // paint: a command that lays the bar out again before the paint
    // compares with what is shown, not with its own first re-layout. -1:
    // none.
    int32_t ShownBar = -1;
    // The bar whose re-layout moved the picture's pixels since the last
    // paint, while nothing else asked for a repaint: a later re-layout of
    // the same bar may move them again. -1: none.
    int32_t MovedBar = -1;
    std::vector<TStaffReach> ShownReach;
    std::vector<uint64_t> ShownDigests;
    TColumnPlaces ShownPlaces;
    // Where the marks drawn last lie (device pixels of the paint box, as
    // MarkBounds measures them); none: anywhere.
    std::optional<QRect> MarkArea;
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
    // Concept view: the line. Page view: the columns of the current system
    // line, lent by its page system (see PageSystemColumns).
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
    // A window's concept line: how far its columns' signs without room
    // reach, so that an edit repaints up to there and no further.
    TSignExtents SignExtents;

    // The page view's composition (BuildPageSystems): the page's systems,
    // the frame at the page start, the number of items on the page and the
    // y of each item with, last, the y after the last one. The current
    // system (BorrowedSystem, -1 none) lends its columns to BarColumns.
    TPageSystemList PageSystems;
    int BorrowedSystem = -1;
    TPageFrame PageFrame;
    int32_t LastSystem = 0;
    std::vector<int32_t> SystemTops;
    // Width of the paint box in device pixels, for centring the paper; 0
    // leaves the paper where the view margins put it.
    int32_t PaintBoxWidth = 0;
    // Repaints later what lies between left and right, top and bottom
    // (device pixels of the paint box, right and bottom inclusive): the
    // part of a page or of the concept line an edit changed. Unset,
    // everything right of left is repainted.
    std::function<void(int32_t left, int32_t top, int32_t right, int32_t bottom)> InvalidateBand;
};

void InitScoreView(TScoreViewContext& view, TCanvas* canvas);
void DoneScoreView(TScoreViewContext& view);
void ResetBarColumns(TScoreViewContext& view, bool restart);

// Paints the clip (device pixels of the paint box) into the view's image
// and copies it to the target's canvas at the same place.
void PaintScoreWindow(TScoreViewContext& view, TDrawContext target, const QRect& clip);
// show false puts back the unmarked picture where marks were drawn.
void DrawSelectionMarks(TScoreViewContext& view, TDrawContext target, bool show);
// Scrolls a concept line just laid out as the marks of its first paint
// would, so that the paint shows the line as it stays (a line started at
// the cursor bar moves back when that bar stands near its start).
void FollowCursorInNewLine(TScoreViewContext& view);
// Where the marks would be drawn now on a device like `like` whose top left
// shows the paint-box pixel origin: paint-box pixels, a superset of what
// they set (empty: no marks). None when they can lie anywhere (no line,
// cursor staff not placed yet).
std::optional<QRect> MarkBounds(TScoreViewContext& view, const QPaintDevice& like, QPoint origin);
// Lays the bar's column out again after an edit and invalidates what it
// changed: in the concept view the line from that column on (only up to
// what its signs reach when it kept its width), in a page the band of the
// current system line, whose columns are fitted to the line anew. False when a page must be composed afresh instead (the bar is not
// on the current system line, or the line does not fit the paper).
bool RelayoutBar(TScoreViewContext& view, int bar);
void FreeListItems(std::vector<std::unique_ptr<TDragHandle>>& list);
void DrawDragHandle(TScoreViewContext& view, TDrawContext c, QPoint point);

// The renderer's half of the concept re-layout for a visible area in device
// pixels: zoom, stretch, scroll shift and the line from FirstBar. Returns
// the line height in model units. While a layout is shown it composes the
// page instead (LayoutPageView) and returns the page's height.
int32_t LayoutConceptView(TScoreViewContext& view, int32_t visibleWidth, int32_t visibleHeight);

// width: the visible width in model units (ViewState.VisibleArea.Right).
bool ScrollLineForward(TScoreViewContext& view, int32_t width, bool show);
int32_t ScrollLineBackward(TScoreViewContext& view, int32_t width, bool show);
// Brings the cursor's bar onto the line. True when a page must be drawn
// again for it: the bar is not on the system line whose columns the view
// holds.
bool ScrollToCursorBar(TScoreViewContext& view, int32_t width);
void ScrollToCursorStaff(TScoreViewContext& view);

// Draws one element of a staff's bar in colour where the line shows it:
// -1 nothing drawn, 0 the bar lies before the line, 9999 after it, else the
// element's x.
int32_t DrawElementColoured(TScoreViewContext& view, TDrawContext c, int32_t y, TColour colour, bool clipSpans,
    int staffIndex, int elementIndex, TBar* bar);
bool IsBarRestInLayout(TBar* bar, int elementIndex);
// Where such a rest stands: the middle of its bar, less half a head.
int32_t BarRestX(const TBarColumn& column);
// Keeps the cursor's staff inside the staff set shown. The form without a
// view answers whether the view's line must start afresh at the cursor.
void ValidateCursorStaffSet(TScoreViewContext& view);
bool ValidateCursorStaffSet();

} // namespace mvd
