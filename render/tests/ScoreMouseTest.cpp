// The score window's mouse on a view painted into an image: clicks select,
// drags move symbols and slur points with one undo entry each, guide
// handles change the layout on release, and a drag whose columns were
// rebuilt under it writes nothing.
#include "ScoreMouse.h"

#include "BarColumns.h"
#include "BufferList.h"
#include "ElementShifts.h"
#include "HitTests.h"
#include "Hooks.h"
#include "Layout.h"
#include "MusicFont.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "ViewState.h"
#include "Work.h"

#include "QtTestApp.h"
#include "ViewWorks.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace mvd::test {
namespace {

// Image size in device pixels; the view is laid out and painted at this size.
constexpr int Width = 1600;
constexpr int Height = 1400;
constexpr int32_t StaffY = 560; // 700 tenths below the line's top
// Model units per staff step, the same value as StaffStep after BeginScoreDraw.
constexpr int32_t Step = 20;

class ScoreMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The work, cursor, modes, view state, hit state, hooks and undo lists are all shared
        // between tests, so each one is set to a known start here and cleared again in TearDown.
        App();
        RegisterMusicFont();
        ResetScoreDrawState();
        ResetHooks();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
        ViewState.DefaultColours[0] = 0x0000FF;
        ViewState.DefaultColours[1] = 0xFF0000;
        ClearScoreHit();
        scope = std::make_unique<TActiveWorkScope>(work);
        ClearBufferList(UndoList(), true);
        ClearBufferList(RedoList(), true);
        TFontTableEntry entry;
        entry.Font.Name = "Arial";
        entry.Font.Size = -12;
        // Nine font entries with ids 1 to 9, all Arial at -12.
        for (int i = 0; i < 9; ++i) {
            entry.Id = static_cast<uint8_t>(i + 1);
            work.Header.FontTable.push_back(entry);
        }
        work.Header.ViewSettings.Zoom = 100;
        work.ConceptSystemDef.NoteDensity = 130;
        TVoice* voice = AddViewVoice(work, "Sopran");
        // Two bars of four notes at positions 1, 33, 65 and 97.
        for (int b = 0; b < 2; ++b) {
            TBar* bar = AddViewBar(voice);
            for (int q = 0; q < 4; ++q)
                AddViewNote(bar, 1 + 32 * q, 4, 16);
        }
        TBar* bar = GetBar(0, 0);
        // The dynamics symbol sits at position 33 with the text bytes "mf " in bytes 6 to 8.
        dynamics = AddViewSymbol(bar, 33, KindDynamics, 26);
        SetElementByte(dynamics, 6, 'm');
        SetElementByte(dynamics, 7, 'f');
        SetElementByte(dynamics, 8, ' ');
        // The slur runs from the first note to the last note of bar 0, with byte 11 set to 1 on
        // both ends.
        slurStart = AddViewSymbol(bar, 1, KindSlurStart, 12);
        slurEnd = AddViewSymbol(bar, 97, KindSlurEnd, 12);
        SetElementByte(slurStart, 11, 1);
        SetElementByte(slurEnd, 11, 1);
        // The symbols were appended after the notes; sorting by position puts them among the
        // notes, which the index lookups with IndexOf rely on.
        SortBar(bar);

        // Only the press with add set records a selection; invalidations and cursor shape are
        // counted so the tests can see redraws and hover feedback.
        EditingHooks().ShiftElementByKey = ShiftElementByKey;
        MainWindowHooks().screen_invalidate = [this] { ++invalidations; };
        MainWindowHooks().SetScoreCursor = [this](int shape) { cursorShape = shape; };
        // The press selects the cursor position: only an added position counts.
        MainWindowHooks().SelectSymbol = [this](int, int, int element, int, bool add) {
            if (add)
                selected = element;
        };

        image = QImage(Width, Height, QImage::Format_RGB32);
        // The painter works on the image and the canvas on the painter. Both are optional so that
        // TearDown can end them in this order after the view is done.
        painter.emplace(&image);
        canvas.emplace(*painter);
        InitScoreView(view, &*canvas);
    }
    void TearDown() override
    {
        // The view holds the canvas pointer, so it is released before the canvas.
        DoneScoreView(view);
        canvas.reset();
        painter.reset();
        // The undo and redo lists are emptied while the work is still active, before the scope
        // ends.
        ClearBufferList(UndoList(), true);
        ClearBufferList(RedoList(), true);
        scope.reset();
        ClearScoreHit();
        ResetHooks();
        ResetScoreDrawState();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
    }

    static void SortBar(TBar* bar)
    {
        // Orders elements by position; elements at equal positions keep whatever order Sort gives
        // them.
        bar->Elements.Sort([](TScoreElement* x, TScoreElement* y) {
            return GetElementPosition(x) < GetElementPosition(y);
        });
    }

    void Paint()
    {
        // A new context at the view's current zoom for each paint, covering the whole image.
        TDrawContext target;
        InitDrawContext(target, &*canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, QRect(0, 0, Width, Height));
    }
    void ShowConcept()
    {
        // Layout builds the bar columns and spacing that the hit tests and SymbolPoint read, so a
        // press must follow a ShowConcept or ShowPage.
        LayoutConceptView(view, Width, Height);
        Paint();
    }

    // Device pixels of a model point, and back as the mouse code reads them.
    QPoint Device(int64_t x, int64_t y) const
    {
        // Model to device is multiply and then divide, truncating toward zero. The multiply is
        // done in 64 bits; at the tests' ratio of one pixel to five model units, model 560 becomes
        // 112.
        return QPoint(static_cast<int>(x * view.ZoomNum / view.ZoomDen), static_cast<int>(y * view.ZoomNum / view.ZoomDen));
    }
    int32_t Pixels(int32_t model) const { return model * view.ZoomNum / view.ZoomDen; }

    // Where the staff drawing puts a symbol of bar 0 (model units).
    QPoint SymbolPoint(TScoreElement* e) const
    {
        // Takes the first spacing event at or after the element's position, within the tolerance,
        // and uses its x. The loop needs such an event to exist.
        const TBarColumn& column = *view.BarColumns.First();
        const std::vector<double> xs = SpacingEventPositions(column.Spacing, column.X, ViewState.SystemStretch);
        int j = 0;
        while (column.Spacing.EventTime(j) + SpacingTimeTolerance < GetElementPosition(e))
            ++j;
        const int32_t x = static_cast<int32_t>(xs[static_cast<size_t>(j)]);
        // The concept view, with no current layout, starts at 0; a page view adds the top of the
        // cursor's system.
        const int32_t top = Cursor.CurrentLayout < 0 ? 0 : view.CursorSystemTop;
        // The staff line sits 16 steps below StaffY, and each step of vertical position moves up
        // 20 units: a position of 8 gives top + 560 + 320 - 160.
        const int32_t y = top + StaffY + 16 * Step - static_cast<int32_t>(GetSymbolVerticalPosition(e, -1) * Step);
        return QPoint(x, y);
    }
    QPoint SlurPoint() const
    {
        // The first anchor of the first span list in bar 0's column, taken as where the grabbable
        // slur point is drawn.
        const TSpanAnchor& a = view.BarColumns.First()->Spacing.SpanLists[0][0];
        // Moved right by half a head shift to reach the middle of the note head.
        return QPoint(view.BarColumns.First()->X + a.X + HeadShift / 2, a.Y);
    }

    // A press holds the left button unless told otherwise, and so does a move during a drag; a
    // release passes no button by default, since the button has gone up.
    void Press(QPoint device, TMouseShiftState shift = MouseLeftButton)
    {
        ScoreMouseDown(view, device.x(), device.y(), shift);
    }
    void Move(QPoint device, TMouseShiftState shift = MouseLeftButton)
    {
        TrackScoreDrag(view, shift, device.x(), device.y());
    }
    void Release(QPoint device, TMouseShiftState shift = 0) { FinishScoreDrag(view, device.x(), device.y(), shift); }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    QImage image;
    std::optional<QPainter> painter;
    std::optional<TCanvas> canvas;
    TScoreViewContext view;
    // These point into bar 0's elements and stay valid while the work lives.
    TScoreElement* dynamics = nullptr;
    TScoreElement* slurStart = nullptr;
    TScoreElement* slurEnd = nullptr;
    int invalidations = 0;
    int cursorShape = -1;
    int selected = -1;
};

TEST_F(ScoreMouseTest, APlainClickSelectsTheSymbolAndNeitherRecomputesNorRecords)
{
    // No drag follows the press, so the release must neither redraw nor record anything.
    ShowConcept();
    const QPoint at = Device(SymbolPoint(dynamics).x(), SymbolPoint(dynamics).y());
    Press(at);
    EXPECT_EQ(Cursor.Elak, GetBar(0, 0)->Elements.IndexOf(dynamics));
    EXPECT_EQ(selected, Cursor.Elak);
    // A plain symbol is not grabbed as a slur point.
    EXPECT_EQ(view.ElementGrabbed, 0);
    Release(at);
    EXPECT_EQ(invalidations, 0);
    EXPECT_TRUE(UndoList().Empty());
}

TEST_F(ScoreMouseTest, DraggingASymbolMovesItWithOneUndoEntryThatBringsItBack)
{
    // For a free drag both offsets change. With Shift only the axis of the larger motion moves: 20
    // across against 4 down moves only horizontally, and the reverse moves only vertically.
    struct TCase {
        const char* name;
        TMouseShiftState shift;
        int dx, dy; // device pixels; one is five model units
        int offset; // horizontal offset after the drag
        bool vertical; // the vertical position changed
    };
    const TCase cases[] = {
        { "free", 0, 20, -20, 50, true },
        { "shift, mostly across", MouseShift, 20, -4, 50, false },
        { "shift, mostly down", MouseShift, 4, -20, 0, true },
    };
    for (const TCase& k : cases) {
        // Each case starts from an empty undo list and a fresh layout.
        ClearBufferList(UndoList(), true);
        ShowConcept();
        const double position = GetSymbolVerticalPosition(dynamics, -1);
        const QPoint at = Device(SymbolPoint(dynamics).x(), SymbolPoint(dynamics).y());
        Press(at);
        ASSERT_EQ(Cursor.Elak, GetBar(0, 0)->Elements.IndexOf(dynamics)) << k.name;
        const TMouseShiftState held = MouseLeftButton | k.shift;
        // A halfway move first, so the drag goes through more than one tracking step.
        Move(at + QPoint(k.dx / 2, k.dy / 2), held);
        Move(at + QPoint(k.dx, k.dy), held);
        Release(at + QPoint(k.dx, k.dy), k.shift);
        EXPECT_EQ(GetHorizontalOffset(dynamics, -1), k.offset) << k.name;
        EXPECT_EQ(GetSymbolVerticalPosition(dynamics, -1) != position, k.vertical) << k.name;
        EXPECT_GT(invalidations, 0) << k.name;
        // All the move events merge into a single entry that restores the elements.
        ASSERT_EQ(UndoList().Count(), 1) << k.name;
        EXPECT_EQ(UndoList()[0]->Caption, "Verschiebung");
        EXPECT_EQ(UndoList()[0]->Kind, BufferElements);

        Undo();
        EXPECT_EQ(GetHorizontalOffset(dynamics, -1), 0) << k.name;
        EXPECT_EQ(GetSymbolVerticalPosition(dynamics, -1), position) << k.name;
        // Stale columns are dropped so that the next ShowConcept builds them anew from the
        // restored bar.
        ResetBarColumns(view, true);
    }
}

TEST_F(ScoreMouseTest, ASlurPointIsDraggedWithOneUndoEntry)
{
    // With switch 0 set, the press on the slur point grabs it, giving ElementGrabbed 1.
    work.Header.ViewSettings.Switches[0] = 1;
    ShowConcept();
    const QPoint point = SlurPoint();
    const QPoint at = Device(point.x(), point.y());
    Press(at);
    ASSERT_EQ(view.ElementGrabbed, 1);
    EXPECT_EQ(Cursor.Elak, GetBar(0, 0)->Elements.IndexOf(slurStart));
    // The grab places the cursor row on the staff line of the concept view.
    EXPECT_EQ(view.CursorY, StaffY);
    Move(at + QPoint(0, -10));
    Move(at + QPoint(6, -20));
    // The point's distance from where the slur end stands, in model units.
    const int32_t dx = (at.x() + 6) * view.ZoomDen / view.ZoomNum - point.x();
    const int32_t dy = (at.y() - 20) * view.ZoomDen / view.ZoomNum - point.y();
    ASSERT_GT(dx, 0);
    ASSERT_LT(dy, 0);
    // The offset is stored big-endian in base 256: bytes 7 and 8 hold dx, bytes 9 and 10 hold -dy
    // with 0x40 added to the high byte for an upward move. For example, dx 30 and dy -100 give 0,
    // 30, 0x40, 100.
    EXPECT_EQ(GetElementByte(slurStart, 7), dx / 256);
    EXPECT_EQ(GetElementByte(slurStart, 8), dx % 256);
    EXPECT_EQ(GetElementByte(slurStart, 9), 0x40 + -dy / 256);
    EXPECT_EQ(GetElementByte(slurStart, 10), -dy % 256);
    // Here the entry exists before the release, because the slur move is recorded while tracking.
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Verschiebung");
    Release(at + QPoint(6, -20));
    EXPECT_EQ(view.ElementGrabbed, 0);

    Undo();
    // Undo brings all four offset bytes back to zero.
    for (int n = 7; n <= 10; ++n)
        EXPECT_EQ(GetElementByte(slurStart, n), 0) << n;
}

TEST_F(ScoreMouseTest, AMoveAfterTheColumnsWereRebuiltWritesNothing)
{
    work.Header.ViewSettings.Switches[0] = 1;
    ShowConcept();
    const QPoint at = Device(SlurPoint().x(), SlurPoint().y());
    Press(at);
    ASSERT_EQ(view.ElementGrabbed, 1);
    // A key command re-lays the line out while the button is held.
    ResetBarColumns(view, false);
    // This move finds that the columns it grabbed from are gone, and must not write through them.
    Move(at + QPoint(10, -10));
    // The fresh layout builds new columns, but the drag still refers to the old ones, so the later
    // move writes nothing either.
    ShowConcept();
    Move(at + QPoint(20, -20));
    for (int n = 7; n <= 10; ++n)
        EXPECT_EQ(GetElementByte(slurStart, n), 0) << n;
    EXPECT_TRUE(UndoList().Empty());
    Release(at);
}

// A layout page: margins of 40 points, one system of bars 0 and 1 with
// guides shown.
class GuideDragTest : public ScoreMouseTest {
protected:
    // The items are added in a fixed order: page setup at index 0, sheet use at 1 and system line
    // at 2. Items, PageSetup and Line rely on that order.
    void ShowPage(bool ownOffsets = false)
    {
        work.LayoutList.Clear();
        TLayout& layout = *work.LayoutList.Add(std::make_unique<TLayout>());
        layout.ZoomPercent = 100;
        layout.SeparateOffsets = ownOffsets ? 1 : 0;
        const auto add = [&](uint8_t kind, TLayoutItemPayload payload) {
            auto item = std::make_unique<TLayoutItem>();
            item->Kind = kind;
            item->Payload = std::move(payload);
            layout.Items.Add(std::move(item));
        };
        TPageSetup setup;
        setup.PageHeight = 842;
        setup.PageWidth = 595;
        setup.TopMargin = setup.BottomMargin = setup.LeftMargin = setup.RightMargin = 40;
        setup.FirstPage = 1;
        add(ItemPageSetup, setup);
        auto sheet = CreateItemSystemDef();
        // The sheet copies the concept system, so its first staff distance starts at 700, as the
        // undo checks expect.
        AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
        sheet->Id = 1;
        add(ItemSheetUse, std::move(sheet));
        TSystemLine line;
        for (int b = 0; b < 2; ++b) {
            TBarEntry entry;
            entry.SheetId = 1;
            entry.Bar = static_cast<int16_t>(b);
            line.BarEntries.push_back(entry);
        }
        line.BarEntryCount = 2;
        add(ItemSystemLine, line);
        // Selects layout 0 and the line item at index 2, and turns on the guides so that handles
        // are built.
        Cursor.CurrentLayout = 0;
        Cursor.aktzeile = 2;
        view.ShowGuideLines = 1;
        int32_t w = 0;
        int32_t h = 0;
        // The output width and height are not used here.
        LayoutPageView(view, Width, w, h);
        Paint();
    }
    TLayoutItemList& Items() { return work.LayoutList[0]->Items; }
    TPageSetup& PageSetup() { return *Items()[0]->As<TPageSetup>(); }
    TSystemLine& Line() { return *Items()[2]->As<TSystemLine>(); }
    TDragHandle* HandleOf(const void* field)
    {
        // Linear search by the address of the edited field; nullptr when no handle edits it.
        for (const auto& h : view.Handles)
            if (h->Target.Address() == field)
                return h.get();
        return nullptr;
    }
    // A handle's model position in device pixels, where a press must land to hit it.
    QPoint At(const TDragHandle& h) const { return QPoint(Pixels(h.X), Pixels(h.Y)); }
};

TEST_F(GuideDragTest, HoveringOverAHandleShowsTheSplitCursor)
{
    ShowPage();
    const TDragHandle* top = HandleOf(&PageSetup().TopMargin);
    const TDragHandle* left = HandleOf(&PageSetup().LeftMargin);
    ASSERT_TRUE(top && left);
    // Hovering passes no button, so only the active handle and the cursor shape change.
    Move(At(*top), 0);
    EXPECT_EQ(view.ActiveHandle, top);
    EXPECT_EQ(cursorShape, ScoreCursorSplitVertical);
    Move(At(*left), 0);
    EXPECT_EQ(cursorShape, ScoreCursorSplitHorizontal);
    // Ten pixels off the left handle is already outside its reach.
    Move(At(*left) + QPoint(10, 10), 0);
    EXPECT_EQ(view.ActiveHandle, nullptr);
    EXPECT_EQ(cursorShape, ScoreCursorArrow);
}

TEST_F(GuideDragTest, AReleaseAppliesTheGuideWithOneUndoEntry)
{
    // A move of 10 device pixels gives the shown results: 40 becomes 46 for a margin, and a staff
    // correction of 0 becomes 62. The far move up ends at -1000. With Ctrl, the sheet's staff
    // distance goes from 700 to 762 instead of the line's correction.
    struct TCase {
        const char* name;
        int field; // 0 bottom margin, 1 right margin, 2 staff correction
        QPoint move; // device pixels; ten are 50 model units
        TMouseShiftState keys;
        int64_t bottom, right, correction, distance;
    };
    const TCase cases[] = {
        { "bottom margin inwards", 0, QPoint(0, -10), 0, 46, 40, 0, 700 },
        { "right margin inwards", 1, QPoint(-10, 0), 0, 40, 46, 0, 700 },
        { "staff handle down", 2, QPoint(0, 10), 0, 40, 40, 62, 700 },
        { "staff handle far up", 2, QPoint(0, -1000), 0, 40, 40, -1000, 700 },
        // With Ctrl the sheet's staff distance changes, not the line.
        { "staff handle with Ctrl", 2, QPoint(0, 10), MouseCtrl, 40, 40, 0, 762 },
        { "a click on a handle", 0, QPoint(0, 0), 0, 40, 40, 0, 700 },
    };
    for (const TCase& k : cases) {
        ClearBufferList(UndoList(), true);
        invalidations = 0;
        ShowPage();
        const void* fields[] = { &PageSetup().BottomMargin, &PageSetup().RightMargin,
            Line().StaffEntries.empty() ? nullptr : &Line().StaffEntries[0].DistanceCorrection };
        TDragHandle* handle = HandleOf(fields[k.field]);
        ASSERT_TRUE(handle) << k.name;
        // Kept to prove that the system is not composed again while the guide is dragged.
        const TPageSystem* system = view.PageSystems.front().get();
        const QPoint at = At(*handle);
        Press(at, MouseLeftButton | k.keys);
        ASSERT_EQ(view.ActiveHandle, handle) << k.name;
        Move(at + k.move / 2, MouseLeftButton | k.keys);
        Move(at + k.move, MouseLeftButton | k.keys);
        // The guide moves over the page as painted: nothing is composed or
        // stored until the release.
        EXPECT_EQ(view.PageSystems.front().get(), system) << k.name;
        EXPECT_TRUE(UndoList().Empty()) << k.name;
        EXPECT_EQ(PageSetup().BottomMargin, 40) << k.name;
        Release(at + k.move, k.keys);

        const TSystemDef* sheet = Items()[1]->Sheet();
        EXPECT_EQ(PageSetup().BottomMargin, k.bottom) << k.name;
        EXPECT_EQ(PageSetup().RightMargin, k.right) << k.name;
        EXPECT_EQ(Line().StaffEntries[0].DistanceCorrection, k.correction) << k.name;
        EXPECT_EQ(sheet->Staves[0]->Distance, k.distance) << k.name;
        const bool changed = k.move != QPoint(0, 0);
        // A click without motion records nothing and leaves every value alone.
        ASSERT_EQ(UndoList().Count(), changed ? 1 : 0) << k.name;
        if (!changed)
            continue;
        // Every guide change, margins included, carries the same caption.
        EXPECT_EQ(UndoList()[0]->Caption, "Änderung Zeilenabstand");
        EXPECT_GT(invalidations, 0) << k.name;
        // Undo restores all four values, whichever one was changed.
        Undo();
        EXPECT_EQ(PageSetup().BottomMargin, 40) << k.name;
        EXPECT_EQ(PageSetup().RightMargin, 40) << k.name;
        EXPECT_EQ(Line().StaffEntries[0].DistanceCorrection, 0) << k.name;
        EXPECT_EQ(Items()[1]->Sheet()->Staves[0]->Distance, 700) << k.name;
    }
}

// Such a layout keeps the offsets in the voice: the entry is the voice's.
TEST_F(GuideDragTest, InALayoutWithItsOwnOffsetsUndoBringsADraggedSymbolBack)
{
    // With the layout's own offsets, the drag writes offsets for layout 0 and leaves the voice's
    // -1 offsets at 0.
    ShowPage(true);
    const int index = GetBar(0, 0)->Elements.IndexOf(dynamics);
    const double position = GetSymbolVerticalPosition(dynamics, 0);
    const QPoint at = Device(SymbolPoint(dynamics).x(), SymbolPoint(dynamics).y());
    Press(at);
    ASSERT_EQ(Cursor.Elak, index);
    Move(at + QPoint(10, -10));
    Move(at + QPoint(20, -20));
    Release(at + QPoint(20, -20));
    // The horizontal result is the same 50 as the free drag in the concept view.
    EXPECT_EQ(GetHorizontalOffset(dynamics, 0), 50);
    EXPECT_EQ(GetHorizontalOffset(dynamics, -1), 0);
    EXPECT_NE(GetSymbolVerticalPosition(dynamics, 0), position);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Verschiebung");
    EXPECT_EQ(UndoList()[0]->Kind, BufferVoice);

    // Bar columns are dropped before the undo, so no column refers to the voice that the undo
    // replaces.
    ResetBarColumns(view, true);
    Undo();
    // The element is read again by index and checked by kind, so the check does not depend on the
    // earlier pointer.
    TScoreElement* e = GetElement(0, 0, index);
    EXPECT_EQ(GetElementKind(e), KindDynamics);
    EXPECT_EQ(GetHorizontalOffset(e, 0), 0);
    EXPECT_EQ(GetSymbolVerticalPosition(e, 0), position);
}

TEST_F(GuideDragTest, PressesBesideTheMusicMoveNothing)
{
    ShowPage();
    const TSystemLine& line = Line();
    const TBarColumn* first = view.BarColumns.First();
    ASSERT_TRUE(first);
    // Points are given in device pixels, each pressed and then dragged by 40 pixels both ways.
    const QPoint cases[] = {
        { 5, 5 }, // above the paper
        { 300, Pixels(view.SystemTops.back()) + 40 }, // below the last item
        { 30000, 30000 }, // far beyond the page
        { -500, Pixels(view.CursorSystemTop) + 100 }, // left of the paper beside the system
    };
    for (const QPoint& at : cases) {
        // Set before each press so that any change to the cursor shows up.
        Cursor.Taak = 1;
        Cursor.Elak = 2;
        Press(at);
        Move(at + QPoint(40, 40));
        Release(at + QPoint(40, 40));
        // The cursor stays on line item 2 and nothing is recorded.
        EXPECT_EQ(Cursor.aktzeile, 2) << at.x() << "," << at.y();
        EXPECT_TRUE(UndoList().Empty()) << at.x() << "," << at.y();
    }
    // Beside the system the first bar is taken.
    EXPECT_EQ(Cursor.Taak, first->Bar);
    // The line item is the same object, so no press replaced the layout items.
    EXPECT_EQ(&Line(), &line);
}

} // namespace
} // namespace mvd::test
