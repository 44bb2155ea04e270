// The concept view drawn from a work: bar columns, the line, the render
// tool's image, spacing a musician can check and the view's re-layouts.
#include "BarColumns.h"
#include "ClefAtPosition.h"
#include "ConceptRender.h"
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "MusicFont.h"
#include "ProcessState.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "Selection.h"
#include "StaffSigns.h"
#include "ViewState.h"
#include "WorkFile.h"
#include "VoiceBar.h"
#include "Delphi.h"

#include "OlderWorkBytes.h"
#include "PageDrawing.h"
#include "QtTestApp.h"
#include "TestFiles.h"
#include "ViewWorks.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace mvd::test {
namespace {

class ConceptViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_EQ(RegisterMusicFont(), QStringLiteral("Orvillo"));
        ResetScoreDrawState();
        ResetHooks();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
        ViewState.DefaultColours[0] = 0x0000FF;
        ViewState.DefaultColours[1] = 0xFF0000;
        scope = std::make_unique<TActiveWorkScope>(work);
        TFontTableEntry entry;
        entry.Font.Name = "Arial";
        entry.Font.Size = -12;
        for (int i = 0; i < 9; ++i) {
            entry.Id = static_cast<uint8_t>(i + 1);
            work.Header.FontTable.push_back(entry);
        }
        InitScoreView(view, nullptr);
    }
    void TearDown() override
    {
        DoneScoreView(view);
        scope.reset();
        ResetHooks();
        ResetScoreDrawState();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
    }

    // A line of the concept sheet laid out for a visible width in pixels at
    // the work's zoom.
    int32_t Layout(int width = 1600, int height = 900) { return LayoutConceptView(view, width, height); }

    QImage Paint(const QRect& clip)
    {
        QImage image(clip.right() + 1, clip.bottom() + 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        PaintInto(image, clip);
        return image;
    }
    // Paints the clip over what the window image holds already.
    void PaintInto(QImage& window, const QRect& clip) { PaintScoreWindowInto(view, window, clip); }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TScoreViewContext view;
};

std::filesystem::path BinaryPath(const char* name)
{
    return std::filesystem::path(MVD_BINARY_DIR) / name;
}

TEST_F(ConceptViewTest, ShowcaseWorkIsWrittenAndRenderedWhole)
{
    BuildShowcaseWork(work);
    Cursor.Taak = 1;
    TMemoryStream stream;
    ASSERT_TRUE(WriteWork(work, stream, false));
    const auto path = BinaryPath("view-showcase.mvd");
    WriteFileBytes(path, stream.Data);

    scope.reset();
    std::string problem;
    const auto png = BinaryPath("view-showcase.png");
    std::filesystem::remove(png);
    ASSERT_EQ(RenderConceptLine(path.string(), 100, png.string(), problem), TConceptRenderResult::Written) << problem;
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 50);
}


// One staff of n four-quarter bars.
void BuildQuarterBars(TWork& work, int bars, int voices = 1)
{
    work.Header.ViewSettings.Zoom = 100;
    work.ConceptSystemDef.NoteDensity = 130;
    for (int v = 0; v < voices; ++v) {
        TVoice* voice = AddViewVoice(work, "V" + std::to_string(v));
        for (int b = 0; b < bars; ++b) {
            TBar* bar = AddViewBar(voice);
            for (int q = 0; q < 4; ++q)
                AddViewNote(bar, 1 + 32 * q, 4, 18 + q);
        }
    }
}

int DarkPixels(const QImage& image, int x, int y0, int y1)
{
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

TEST_F(ConceptViewTest, EqualBarsStandOneColumnWidthApartAtTheSheetsStretch)
{
    BuildQuarterBars(work, 12);
    Layout();
    EXPECT_EQ(ViewState.SystemStretch, 16.0); // density 130
    ASSERT_GE(view.BarColumns.Count(), 3);
    const TBarColumn& first = *view.BarColumns.First();
    const int32_t width = static_cast<int32_t>(
        Round(first.Spacing.FixedSum * FixedSpaceUnit + first.Spacing.FlexibleSum * ViewState.SystemStretch));
    EXPECT_GT(first.Spacing.FlexibleSum, 0);
    for (int i = 1; i < view.BarColumns.Count(); ++i)
        EXPECT_EQ(view.BarColumns.At(i)->X - view.BarColumns.At(i - 1)->X, width) << i;
    EXPECT_EQ(view.LineStartX, first.X);
    EXPECT_EQ(view.FirstBar, 0);
    // The line stops once it passes the visible width.
    EXPECT_LT(view.BarColumns.At(view.BarColumns.Count() - 2)->X, ViewState.VisibleArea.Right);
}

TEST_F(ConceptViewTest, RenderedBarlinesAndStaffLinesStandWhereTheColumnsSay)
{
    BuildQuarterBars(work, 4, 2);
    std::string problem;
    const QImage image = PaintConceptLine(view, 100, problem);
    ASSERT_FALSE(image.isNull()) << problem;
    const auto px = [&](int64_t model) { return static_cast<int>(model * view.ZoomNum / view.ZoomDen); };
    const TStaffEntry& staff = *work.ConceptSystemDef.Staves[0];
    const int32_t y0 = staff.Distance * 4 / 5;
    const int32_t y1 = y0 + work.ConceptSystemDef.Staves[1]->Distance * 4 / 5;
    // Each column's end carries a barline over its staff (a dark run as high
    // as the staff); the middle of a column carries none.
    for (int i = 0; i < view.BarColumns.Count(); ++i) {
        const TBarColumn& column = *view.BarColumns.At(i);
        const int right = px(int64_t { column.X } + ColumnWidth(column));
        int best = 0;
        for (int dx = -2; dx <= 2; ++dx)
            best = std::max(best, DarkPixels(image, std::clamp(right + dx, 0, image.width() - 1), px(y0 - 160), px(y0)));
        EXPECT_GE(best, px(160) - 2) << "bar " << column.Bar;
    }
    // Staff lines: five dark rows per staff, a staff space (2 steps of 20)
    // apart, the staves Distance x 4 div 5 apart.
    const int probeX = px(view.BarColumns.At(1)->X + 5);
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(probeX, y)) < 200 && (rows.empty() || rows.back() != y - 1))
            rows.push_back(y);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_NEAR(rows[4], px(y0), 1);
    EXPECT_NEAR(rows[9], px(y1), 1);
    EXPECT_NEAR(rows[9] - rows[4], px(y1 - y0), 1);
    EXPECT_NEAR(rows[1] - rows[0], px(40), 1);
}

TEST_F(ConceptViewTest, StaffLinesKeepOneShadeWhereTheirPiecesOverlap)
{
    // Empty bars at 100 %: along a staff line between two barlines every
    // pixel has the same shade, overlapping glyph pieces included.
    work.Header.ViewSettings.Zoom = 100;
    work.ConceptSystemDef.NoteDensity = 130;
    TVoice* voice = AddViewVoice(work, "V");
    for (int b = 0; b < 3; ++b)
        AddViewBar(voice)->Header.EndBarlineSpacing[2] = 40;
    Layout();
    const TBarColumn& middle = *view.BarColumns.At(1);
    const auto px = [&](int64_t model) { return static_cast<int>(model * view.ZoomNum / view.ZoomDen); };
    const int from = px(middle.X) + 3;
    const int to = px(int64_t { middle.X } + ColumnWidth(middle)) - 3;
    ASSERT_GT(to - from, 40);
    const TBarColumn& last = *view.BarColumns.Last();
    const QImage image = Paint(QRect(0, 0, px(int64_t { last.X } + ColumnWidth(last)) + 1, 300));
    int lineRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int low = 255, high = 0;
        for (int x = from; x < to; ++x) {
            const int v = qGray(image.pixel(x, y));
            low = std::min(low, v);
            high = std::max(high, v);
        }
        if (low == 255)
            continue;
        ++lineRows;
        EXPECT_LE(high - low, 2) << "row " << y;
    }
    EXPECT_GE(lineRows, 5);
}

TEST_F(ConceptViewTest, RelayoutMovesLaterColumnsByTheChangeAndRestartsForFarBars)
{
    BuildQuarterBars(work, 30);
    Layout();
    ASSERT_GE(view.BarColumns.Count(), 4);
    std::vector<int32_t> before;
    for (const auto& column : view.BarColumns.Items)
        before.push_back(column->X);
    const int32_t oldWidth = ColumnWidth(*view.BarColumns.At(1));
    int invalidated = 0;
    int32_t from = -1;
    MainWindowHooks().InvalidateScoreWindow = [&] { ++invalidated; };
    MainWindowHooks().InvalidateScoreWindowFrom = [&](int32_t left) {
        from = left;
        ++invalidated;
    };
    TBar* widened = GetBar(0, 1);
    SetRelativeWidth(widened->Elements[0], 60);
    RelayoutBar(view, 1);
    const int32_t change = ColumnWidth(*view.BarColumns.At(1)) - oldWidth;
    EXPECT_GT(change, 0);
    EXPECT_EQ(view.BarColumns.At(0)->X, before[0]);
    EXPECT_EQ(view.BarColumns.At(1)->X, before[1]);
    for (size_t i = 2; i < before.size(); ++i)
        EXPECT_EQ(view.BarColumns.At(static_cast<int>(i))->X, before[i] + change) << i;
    EXPECT_EQ(invalidated, 1);
    // What can change starts with the bar before, whose signs may reach
    // into it.
    const auto px = [&](int64_t model) { return static_cast<int32_t>(model * view.ZoomNum / view.ZoomDen); };
    EXPECT_GE(from, px(before[0]) - 1);
    EXPECT_LE(from, px(before[1]));

    // The bar right after the line is appended; one far away restarts the
    // line at the cursor's bar.
    const int last = view.BarColumns.Last()->Bar;
    const int count = view.BarColumns.Count();
    RelayoutBar(view, last + 1);
    EXPECT_EQ(view.BarColumns.Count(), count + 1);
    EXPECT_EQ(view.BarColumns.Last()->Bar, last + 1);
    Cursor.Taak = 20;
    RelayoutBar(view, 25);
    EXPECT_TRUE(view.BarColumns.Empty());
    EXPECT_EQ(view.FirstBar, 20);
    EXPECT_EQ(view.FirstColumnX, 0);
    EXPECT_EQ(invalidated, 3);
}

TEST_F(ConceptViewTest, ErasedMarksLeaveTheCleanPictureAndPartialPaintsMatchTheFull)
{
    BuildShowcaseWork(work);
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    Cursor.Elak = 1;
    // A high symbol above the staff, and a slur over four bars of the lower
    // staff.
    AddViewSymbol(GetBar(0, 1), 33, KindFermata, 40);
    SetSpan(AddViewSymbol(GetBar(1, 0), 1, KindSlurStart, 10), 2);
    SetSpan(AddViewSymbol(GetBar(1, 4), 1, KindSlurEnd, 10), 2);
    Layout(1400, 300);
    const QRect whole(0, 0, 1400, 300);
    Modes.CommandBusy = true; // no marks: the clean picture
    const QImage clean = Paint(whole);
    Modes.CommandBusy = false;
    QImage marked = Paint(whole);
    EXPECT_NE(marked, clean); // the red cursor
    {
        QPainter painter(&marked);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        DrawSelectionMarks(view, target, false);
    }
    EXPECT_EQ(marked, clean);

    // A clip through the slur, the lyrics and the tempo mark.
    Modes.CommandBusy = true;
    const auto px = [&](int64_t model) { return static_cast<int>(model * view.ZoomNum / view.ZoomDen); };
    const TBarColumn& middle = *view.BarColumns.At(2);
    const QRect insideTheSlur(px(middle.X) + 4, 0, px(ColumnWidth(middle)) - 8, 300);
    for (const QRect clip : { QRect(60, 20, 300, 140), QRect(200, 0, 90, 300), QRect(0, 150, 1400, 40), insideTheSlur }) {
        const QImage part = Paint(clip);
        EXPECT_EQ(part.copy(clip), clean.copy(clip)) << clip.x() << "," << clip.y();
    }
}

// Narrow strips painted one by one across the line, as a repaint of some
// columns paints, give the picture one paint gives: a clip that cuts a
// sign down to its edge (a volta's hook on its bar's start, a slur's end,
// a word) still draws every pixel of it that it lets through.
TEST_F(ConceptViewTest, NarrowStripsPaintedOneByOneGiveTheWholePicture)
{
    BuildShowcaseWork(work);
    AddViewSymbol(GetBar(0, 1), 33, KindFermata, 40);
    SetSpan(AddViewSymbol(GetBar(1, 0), 1, KindSlurStart, 10), 2);
    SetSpan(AddViewSymbol(GetBar(1, 4), 1, KindSlurEnd, 10), 2);
    Layout(1400, 300);
    const QRect whole(0, 0, 1400, 300);
    Modes.CommandBusy = true; // no marks
    const QImage clean = Paint(whole);
    QImage strips(whole.size(), QImage::Format_RGB32);
    strips.fill(Qt::white);
    constexpr int Step = 7;
    for (int x = 0; x < whole.width(); x += Step)
        PaintInto(strips, QRect(x, 0, Step, whole.height()));
    EXPECT_EQ(strips, clean);
}

TEST_F(ConceptViewTest, RepaintingWhatARelayoutInvalidatesGivesTheFullPicture)
{
    // An edit at the end and in the middle of a slur and of lyrics, a
    // shifted note and wider bars: the window keeps its picture left of what
    // the re-layout invalidates and repaints the rest into the cached image.
    // In this work every edit reaches the window's edge; a plain bar that
    // keeps its width is bounded (below).
    BuildShowcaseWork(work);
    Cursor.Stiak = 0;
    Cursor.Taak = 2;
    Cursor.Elak = 0;
    SetSpan(AddViewSymbol(GetBar(1, 0), 1, KindSlurStart, 10), 3);
    SetSpan(AddViewSymbol(GetBar(1, 3), 1, KindSlurEnd, 10), 3);
    Layout(1400, 300);
    const QRect whole(0, 0, 1400, 300);
    int32_t from = -1;
    MainWindowHooks().InvalidateScoreWindowFrom = [&](int32_t left) { from = left; };
    QRect band;
    view.InvalidateBand = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        band = QRect(QPoint(left, top), QPoint(right, bottom));
    };
    struct Edit {
        int voice, bar;
        std::function<void(TScoreElement*)> change;
        bool bounded;
    };
    const Edit edits[] = {
        { 1, 3, [](TScoreElement* e) { SetRelativeWidth(e, 70); }, false },
        { 0, 2, [](TScoreElement* e) { SetRelativeWidth(e, 90); }, false },
        { 0, 2, [](TScoreElement* e) { SetPitchStep(e, 24); }, false }, // its signs reach the edge
        { 0, 2, [](TScoreElement* e) { SetHorizontalOffset(e, -300); }, false },
        { 0, 2, [](TScoreElement* e) { SetHorizontalOffset(e, 0); }, false },
    };
    QImage window(whole.size(), QImage::Format_RGB32);
    window.fill(Qt::white);
    const auto paint = [&](const QRect& clip) { PaintInto(window, clip); };
    Modes.CommandBusy = true; // no marks: the pictures alone
    paint(whole);
    for (const Edit& edit : edits) {
        TBar* bar = GetBar(edit.voice, edit.bar);
        ASSERT_GT(bar->Elements.Count(), 0);
        edit.change(bar->Elements[0]);
        from = -1;
        band = QRect();
        RelayoutBar(view, edit.bar);
        if (edit.bounded) {
            ASSERT_FALSE(band.isEmpty()) << edit.voice << ' ' << edit.bar;
            EXPECT_LT(band.right(), whole.width() - 1) << edit.voice << ' ' << edit.bar;
            EXPECT_EQ(from, -1);
            paint(band & whole);
        } else if (!view.PictureKept.isEmpty()) {
            // Later columns moved by whole pixels within the picture.
            EXPECT_EQ(from, -1);
            EXPECT_GE(band.right(), whole.width() - 1) << edit.voice << ' ' << edit.bar;
            paint(band & whole);
        } else {
            ASSERT_GE(from, 0) << edit.voice << ' ' << edit.bar;
            EXPECT_TRUE(band.isNull());
            paint(QRect(from, 0, whole.width() - std::min(from, whole.width()), whole.height()));
        }
        EXPECT_EQ(window, Paint(whole)) << edit.voice << ' ' << edit.bar;
    }
}

TEST_F(ConceptViewTest, ANewPitchInAPlainBarRepaintsUpToWhatItsSignsReach)
{
    // A bar of plain notes keeps its width under a new pitch: the window
    // repaints only from the bar before it up to the end of the bar after
    // it (or the line's end), and that gives the full picture.
    BuildQuarterBars(work, 8);
    Layout(1400, 300);
    const QRect whole(0, 0, 1400, 300);
    const int lastBar = view.BarColumns.Last()->Bar;
    QRect band;
    view.InvalidateBand = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        band = QRect(QPoint(left, top), QPoint(right, bottom));
    };
    QImage window(whole.size(), QImage::Format_RGB32);
    const auto paint = [&](const QRect& clip) { PaintInto(window, clip); };
    Modes.CommandBusy = true;
    paint(whole);
    for (const int b : { 1, lastBar }) {
        TBar* bar = GetBar(0, b);
        SetPitchStep(bar->Elements[0], GetPitchStep(bar->Elements[0]) + 1);
        band = QRect();
        RelayoutBar(view, b);
        ASSERT_FALSE(band.isEmpty()) << b;
        if (b != lastBar) {
            EXPECT_LT(band.right(), whole.width() - 1) << b;
        }
        paint(band & whole);
        EXPECT_EQ(window, Paint(whole)) << b;
    }
}

TEST_F(ConceptViewTest, AnEditThatKeepsTheBarsWidthRepaintsOnlyTheRowsOfTheStavesItChanged)
{
    // Six staves of beamed notes, slurs, dynamics and lyrics. An edit in a
    // middle staff that keeps the bar's width repaints the rows that staff's
    // signs reach (a raised volta, a note shifted to the staff below
    // included); one in the first staff (bar numbers stand off its row) or
    // one that no bar shows repaints every row. Each repaint gives the full
    // picture.
    BuildLargeWork(work, 6, 8);
    Cursor.Stiak = 3;
    Cursor.Taak = 1;
    QRect band;
    bool fromOnly = false;
    MainWindowHooks().InvalidateScoreWindowFrom = [&](int32_t) { fromOnly = true; };
    // As in the window, the view repaints bands from its first line on.
    view.InvalidateBand = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        band = QRect(QPoint(left, top), QPoint(right, std::min(bottom, INT_MAX - 1)));
    };
    Layout(1400, 800);
    const QRect whole(0, 0, 1400, 800);
    struct Edit {
        const char* what;
        int voice, bar;
        std::function<void(TBar*)> change;
        bool rowsBounded;
    };
    const Edit edits[] = {
        { "pitch", 3, 1, [](TBar* b) { SetPitchStep(b->Elements[1], GetPitchStep(b->Elements[1]) + 3); }, true },
        { "shifted below", 3, 1, [](TBar* b) { SetStaffShift(b->Elements[2], 1); }, true },
        { "shifted back", 3, 1, [](TBar* b) { SetStaffShift(b->Elements[2], 0); }, true },
        { "volta", 4, 1, [](TBar* b) {
              b->Header.VoltaHeight = 100;
              b->Header.Volta = 1 | 2 | 4 | 8;
          }, true },
        { "volta gone", 4, 1, [](TBar* b) { b->Header.VoltaHeight = 0; }, true },
        { "slurred pitch", 4, 2, [](TBar* b) { SetPitchStep(b->Elements[0], GetPitchStep(b->Elements[0]) - 4); }, true },
        { "first staff", 0, 1, [](TBar* b) { SetPitchStep(b->Elements[1], GetPitchStep(b->Elements[1]) + 2); }, false },
        { "nothing", 3, 1, [](TBar*) {}, false },
    };
    QImage window(whole.size(), QImage::Format_RGB32);
    Modes.CommandBusy = true; // no marks: the pictures alone
    PaintInto(window, whole);
    for (const Edit& edit : edits) {
        edit.change(GetBar(edit.voice, edit.bar));
        band = QRect();
        fromOnly = false;
        RelayoutBar(view, edit.bar);
        ASSERT_FALSE(fromOnly) << edit.what; // the bar kept its width
        ASSERT_FALSE(band.isEmpty()) << edit.what;
        const bool bounded = band.top() > 0 || band.bottom() < whole.bottom();
        EXPECT_EQ(bounded, edit.rowsBounded) << edit.what << " " << band.top() << ".." << band.bottom();
        PaintInto(window, band & whole);
        EXPECT_EQ(window, Paint(whole)) << edit.what;
    }
}

TEST_F(ConceptViewTest, AnEditThatChangesTheBarsWidthDrawsOnlyWhatTheMovedPictureCannotGive)
{
    // Six staves, a slur in the third from bar 2 into bar 3, a syllable of
    // the first whose hyphen runs from bar 2 to bar 3, one of the sixth whose
    // hyphen runs from bar 1 over bar 2, a repeat ending bar 6 of the fifth
    // and one starting its bar 8. A width change of whole pixels moves the
    // columns behind the bar within the picture, and the paint draws only
    // the bar itself, as far as its signs and the spans and connectors
    // joining it to other bars reach, the bars beside it on a staff whose
    // barlines they join, and the strip the move uncovers at the edge. A
    // change by part of a pixel moves them by whole pixels too, the bar
    // giving or taking the rest. A bar with a dynamic (measured once, then
    // bounded) and the line's first bar move the bars behind as well; a bar
    // whose next one lies past the window's edge repaints to the edge; the
    // last bar moves nothing. Each repaint gives the full picture.
    BuildLargeWork(work, 6, 12);
    SetSpan(AddViewSymbol(GetBar(2, 2), 65, KindSlurStart, 26), 5);
    SetSpan(AddViewSymbol(GetBar(2, 3), 33, KindSlurEnd, 26), 5);
    AddViewSyllable(GetBar(0, 2), 97, "la-");
    AddViewSyllable(GetBar(5, 1), 97, "la-");
    AddViewSyllable(GetBar(5, 3), 1, "la");
    GetBar(4, 6)->Header.EndBarline = 3;
    GetBar(4, 8)->Header.StartBarline = 1;
    Cursor.Stiak = 3;
    Cursor.Taak = 1;
    QRect band;
    int32_t from = -1;
    MainWindowHooks().InvalidateScoreWindowFrom = [&](int32_t left) { from = left; };
    // As in the window, the view repaints bands from its first line on.
    view.InvalidateBand = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        band = QRect(QPoint(left, top), QPoint(right, std::min(bottom, INT_MAX - 1)));
    };
    Layout(2200, 800);
    const QRect whole(0, 0, 2200, 800);
    const int lastBar = view.BarColumns.Last()->Bar;
    ASSERT_GE(lastBar, 9);
    // The bar's element at index 4, or its quarter on the third beat.
    const auto width
        = [](int relative) { return [relative](TBar* b) { SetRelativeWidth(b->Elements[4], relative); }; };
    const auto third = [](TBar* b) {
        for (const auto& e : b->Elements)
            if (IsNoteKind(GetElementKind(e.get())) && GetElementPosition(e.get()) == 65)
                return e.get();
        return b->Elements[0];
    };
    const auto thirdWidth
        = [&](int relative) { return [relative, third](TBar* b) { SetRelativeWidth(third(b), relative); }; };
    struct Edit {
        const char* what;
        int voice, bar;
        std::function<void(TBar*)> change;
        bool moved;
        // Whether the picture keeps the middle of the bar before and of
        // the bar after on the first staff.
        bool keepsBefore, keepsAfter;
        // The bars beside it drawn again on its own staff.
        bool besideDrawn;
    };
    const Edit edits[] = {
        { "wider, the bars beside kept", 3, 5, thirdWidth(53), true, true, true, false },
        { "narrower, the bars beside kept", 3, 5, thirdWidth(23), true, true, true, false },
        { "a repeat joining the one before", 4, 7,
            [third](TBar* b) {
                b->Header.StartBarline = 1;
                SetRelativeWidth(third(b), 53);
            },
            true, true, true, true },
        { "a repeat joining the one after", 4, 7,
            [third](TBar* b) {
                b->Header.EndBarline = 3;
                SetRelativeWidth(third(b), 23);
            },
            true, true, true, true },
        { "hyphen over the bar", 5, 2, thirdWidth(53), true, false, false, false },
        { "wider", 3, 1, width(53), true, true, false, false },
        { "narrower", 3, 1, width(23), true, true, false, false },
        { "part of a pixel", 3, 1, width(25), true, true, false, false },
        { "slur into the next bar", 2, 2, width(49), true, false, false, false },
        { "hyphen into the next bar", 0, 2, width(86), true, false, false, false },
        { "dynamic", 3, 4, width(53), true, false, true, false },
        { "line start", 3, 0, width(53), true, false, true, false },
        { "last bar", 3, lastBar, width(53), false, false, false, false },
        { "wider, the next bar past the edge", 3, 6, thirdWidth(53), false, false, false, false },
        { "narrower, the next bar past the edge", 3, 6, thirdWidth(23), false, false, false, false },
    };
    const auto px = [&](int64_t model) { return static_cast<int>(model * view.ZoomNum / view.ZoomDen); };
    // A point in the middle of a staff's bar in the column at index.
    const auto middle = [&](int index, int staff) {
        const TBarColumn& column = *view.BarColumns.At(index);
        int64_t y = 0;
        for (int i = 0; i <= staff; ++i)
            y += work.ConceptSystemDef.Staves[i]->Distance * 4 / 5;
        return QPoint(px(int64_t { column.X } + ColumnWidth(column) / 2), px(y - 80));
    };
    QImage window(whole.size(), QImage::Format_RGB32);
    Modes.CommandBusy = true; // no marks: the pictures alone
    PaintInto(window, whole);
    for (const Edit& edit : edits) {
        const auto& columns = view.BarColumns.Items;
        const auto at = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c->Bar == edit.bar; });
        ASSERT_NE(at, columns.end()) << edit.what;
        const int index = static_cast<int>(at - columns.begin());
        const TBarColumn* next = at + 1 == columns.end() ? nullptr : (at + 1)->get();
        const int32_t nextX = next ? next->X : 0;
        edit.change(GetBar(edit.voice, edit.bar));
        band = QRect();
        from = -1;
        RelayoutBar(view, edit.bar);
        const int32_t delta = next ? next->X - nextX : 0;
        const QRegion& kept = view.PictureKept;
        EXPECT_EQ(!kept.isEmpty(), edit.moved) << edit.what << " moved by " << delta;
        if (edit.moved) {
            EXPECT_EQ(int64_t { delta } * view.ZoomNum % view.ZoomDen, 0) << edit.what << ": whole pixels";
        }
        if (!kept.isEmpty()) {
            EXPECT_TRUE(QRegion(band).contains(QRegion(whole).subtracted(kept).boundingRect())) << edit.what;
            // The line's first bar has the line start before it.
            if (index > 0) {
                EXPECT_EQ(kept.contains(middle(index - 1, 0)), edit.keepsBefore) << edit.what;
                EXPECT_EQ(kept.contains(middle(index - 1, edit.voice)), edit.keepsBefore && !edit.besideDrawn)
                    << edit.what;
            }
            EXPECT_EQ(kept.contains(middle(index + 1, 0)), edit.keepsAfter) << edit.what;
            EXPECT_EQ(kept.contains(middle(index + 1, edit.voice)), edit.keepsAfter && !edit.besideDrawn)
                << edit.what;
        }
        PaintInto(window, from >= 0 ? QRect(from, 0, whole.width() - from, whole.height()) : band & whole);
        EXPECT_EQ(window, Paint(whole)) << edit.what << " moved by " << delta;
    }
}

TEST_F(ConceptViewTest, PaintWaitsForNoUpdateAndRebuildsAMissingLine)
{
    BuildQuarterBars(work, 3);
    int relayouts = 0;
    MainWindowHooks().notenscrollResize = [&] { ++relayouts; };
    QImage before(200, 100, QImage::Format_RGB32);
    before.fill(Qt::green);
    const auto paintInto = [&](QImage& image) {
        QPainter painter(&image);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, QRect(0, 0, 200, 100));
    };
    QImage image = before;
    paintInto(image); // no columns yet: only the re-layout is asked for
    EXPECT_EQ(relayouts, 1);
    EXPECT_EQ(image, before);
    Layout(200, 100);
    Modes.NoUpdate = true;
    paintInto(image);
    EXPECT_EQ(image, before);
    Modes.NoUpdate = false;
    paintInto(image);
    EXPECT_NE(image, before);
    EXPECT_EQ(relayouts, 1);
}

TEST_F(ConceptViewTest, CatchPointsBelongToOnePaint)
{
    BuildQuarterBars(work, 2);
    TScoreElement* catchElement = AddViewSymbol(GetBar(0, 0), 33, KindCatch, 20);
    SetElementByte(catchElement, 6, 1);
    Layout(400, 200);
    Paint(QRect(0, 0, 400, 200));
    const int once = CatchPointCount();
    EXPECT_EQ(once, 1);
    for (int i = 0; i < 100; ++i)
        Paint(QRect(0, 0, 400, 200));
    EXPECT_EQ(CatchPointCount(), once);
}

TEST_F(ConceptViewTest, ColouredDrawingAnswersWhereTheBarStands)
{
    BuildQuarterBars(work, 40);
    Cursor.Taak = 10;
    ResetBarColumns(view, true);
    Layout(600, 200);
    ASSERT_EQ(view.BarColumns.First()->Bar, 10);
    TRecordingDevice device(4000, 4000);
    TCanvas canvas(device);
    TDrawContext c;
    InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
    BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
    const int32_t y = 560;
    struct Case {
        int bar, element;
        int32_t result; // -2: the element's x
    };
    const Case cases[] = { { 10, 4, -1 }, { 2, 0, 0 }, { 39, 0, 9999 }, { 10, 1, -2 } };
    for (const Case& k : cases) {
        const int32_t x = DrawElementColoured(view, c, y, 0x0000FF, false, 0, k.element, GetBar(0, k.bar));
        if (k.result == -2)
            EXPECT_GT(x, view.BarColumns.First()->X) << k.bar;
        else
            EXPECT_EQ(x, k.result) << k.bar;
    }
    Modes.NoUpdate = true;
    EXPECT_EQ(DrawElementColoured(view, c, y, 0, false, 0, 0, GetBar(0, 10)), -1);
}

// The records of the whole concept line drawn on a recording device.
QStringList RecordedConceptLine(TScoreViewContext& view)
{
    TRecordingDevice device(8000, 2000);
    TCanvas canvas(device);
    TDrawContext c;
    InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
    BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
    DrawBarColumnLine(view, c, 0, nullptr, view.BarColumns, TModelClip { 0, 0, 1 << 28, 1 << 28 }, -1, 0);
    EndScoreDraw(c);
    return device.Lines();
}

// Lines drawn when the whole concept line is drawn on a recording device.
int RecordedLines(TScoreViewContext& view)
{
    const QStringList lines = RecordedConceptLine(view);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
        [](const QString& line) { return line.startsWith(QStringLiteral("line ")); }));
}

TEST_F(ConceptViewTest, BellowsLinesMarkWhereTheyStartAndEndWithTicks)
{
    // Bellows lines under (bar, quarter); the ticks their ends get when
    // byte 7 asks for them: none where the next or previous note carries a
    // line too, across barlines and past the voice's ends.
    struct Case {
        std::vector<std::pair<int, int>> lines;
        int ticks;
    };
    const Case cases[] = {
        { { { 1, 1 } }, 2 },
        { { { 1, 1 }, { 1, 2 } }, 2 },
        { { { 1, 3 }, { 2, 0 } }, 2 },
        { { { 0, 0 } }, 2 },
        { { { 2, 3 } }, 2 },
        { { { 1, 0 }, { 1, 2 } }, 4 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines.size());
        TWork fresh;
        const TActiveWorkScope inner(fresh);
        BuildQuarterBars(fresh, 3);
        std::vector<TScoreElement*> lines;
        for (const auto& [b, q] : k.lines) {
            lines.push_back(AddViewSymbol(GetBar(0, b), 1 + 32 * q, KindBellowsLine, 2));
            SetElementByte(lines.back(), 7, 1);
        }
        ResetBarColumns(view, true);
        Layout(4000, 300);
        const int withTicks = RecordedLines(view);
        for (TScoreElement* e : lines)
            SetElementByte(e, 7, 0);
        EXPECT_EQ(withTicks - RecordedLines(view), k.ticks);
        FreeBarColumns(view, view.BarColumns);
    }
}

// A page line of the given bar entries on the concept sheet, drawn on a
// painter's device.
void DrawPageLine(TScoreViewContext& view, TWork& work, const std::vector<TBarEntry>& entries, QPainter& painter)
{
    TBarColumnList line;
    BuildBarColumns(view, 0, 0, INT64_MAX, static_cast<int32_t>(entries.size()) - 1, &entries,
        &work.ConceptSystemDef, line, nullptr);
    TCanvas canvas(painter);
    TDrawContext c;
    InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
    BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
    DrawBarColumnLine(view, c, 0, nullptr, line, TModelClip { 0, 0, 1 << 28, 1 << 28 }, 0, 0);
    EndScoreDraw(c);
    FreeBarColumns(view, line);
}

// The records of such a line.
QStringList RecordedPageLine(TScoreViewContext& view, TWork& work, const std::vector<TBarEntry>& entries)
{
    TRecordingDevice device(8000, 2000);
    QPainter painter(&device);
    DrawPageLine(view, work, entries, painter);
    painter.end();
    return device.Lines();
}

QStringList Differing(const QStringList& a, const QStringList& b)
{
    QStringList out;
    for (const QString& line : a)
        if (!b.contains(line))
            out.append(line);
    return out;
}

TEST_F(ConceptViewTest, HairpinsOpenAsTheirEndsSay)
{
    // Openings of the start and end element; a start without an end in the
    // line closes to half at the line's end. The spread is the distance of
    // the two wedge lines at each end, in device pixels.
    struct Case {
        int startOpening;
        int endOpening;
        bool withEnd;
        double startSpread;
        double endSpread;
    };
    const double unit = 2.0 * StaffStep * view.ZoomNum / view.ZoomDen / 50;
    const Case cases[] = {
        { 0, 100, true, 0, 100 * unit },
        { 100, 0, true, 100 * unit, 0 },
        { 60, 20, true, 60 * unit, 20 * unit },
        { 0, 0, false, 0, 50 * unit },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.startOpening * 1000 + k.endOpening);
        TWork fresh;
        const TActiveWorkScope inner(fresh);
        BuildQuarterBars(fresh, 3);
        ResetBarColumns(view, true);
        Layout(4000, 300);
        const QStringList plain = RecordedConceptLine(view);
        FreeBarColumns(view, view.BarColumns);
        TScoreElement* start = AddViewSymbol(GetBar(0, 0), 33, KindHairpinStart, 30);
        SetSpan(start, 1);
        SetElementByte(start, 7, static_cast<uint8_t>(k.startOpening));
        if (k.withEnd) {
            TScoreElement* end = AddViewSymbol(GetBar(0, 1), 65, KindHairpinEnd, 30);
            SetSpan(end, 1);
            SetElementByte(end, 7, static_cast<uint8_t>(k.endOpening));
        }
        ResetBarColumns(view, true);
        Layout(4000, 300);
        const QStringList wedge = Differing(RecordedConceptLine(view), plain);
        ASSERT_EQ(wedge.size(), 2) << wedge.join(u'\n').toStdString();
        QList<QPointF> ends[2];
        for (int i = 0; i < 2; ++i)
            for (const QString& point : wedge[i].split(u' ').mid(1, 2))
                ends[i].append(QPointF(point.section(u',', 0, 0).toDouble(), point.section(u',', 1, 1).toDouble()));
        EXPECT_NEAR(std::abs(ends[0][0].y() - ends[1][0].y()), k.startSpread, 1.5);
        EXPECT_NEAR(std::abs(ends[0][1].y() - ends[1][1].y()), k.endSpread, 1.5);
        EXPECT_LT(ends[0][0].x(), ends[0][1].x());
        FreeBarColumns(view, view.BarColumns);
    }
}

// The x range of the points of the polygons among the records.
std::pair<double, double> PolygonXRange(const QStringList& records)
{
    double low = 1e9, high = -1e9;
    for (const QString& record : records) {
        if (!record.startsWith(QStringLiteral("polygon ")))
            continue;
        for (const QString& point : record.split(u' ')) {
            if (!point.contains(u','))
                continue;
            const double x = point.section(u',', 0, 0).toDouble();
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    return { low, high };
}

TEST_F(ConceptViewTest, ASlurStartFindsItsEndLaterInTheBarWhateverTheEntryOrder)
{
    // The start at the third quarter and its end at the fourth; an end of
    // the same number at the second quarter, entered last, has no start
    // before it and runs in from the line's edge.
    const auto drawn = [this](bool strayEnd) {
        TWork fresh;
        const TActiveWorkScope inner(fresh);
        BuildQuarterBars(fresh, 1);
        SetSpan(AddViewSymbol(GetBar(0, 0), 65, KindSlurStart, 26), 1);
        SetSpan(AddViewSymbol(GetBar(0, 0), 97, KindSlurEnd, 26), 1);
        if (strayEnd)
            SetSpan(AddViewSymbol(GetBar(0, 0), 33, KindSlurEnd, 26), 1);
        ResetBarColumns(view, true);
        Layout(4000, 300);
        const QStringList records = RecordedConceptLine(view);
        FreeBarColumns(view, view.BarColumns);
        return records;
    };
    const QStringList paired = drawn(false);
    const QStringList withStray = drawn(true);
    EXPECT_TRUE(Differing(paired, withStray).isEmpty());
    const double slurLeft = PolygonXRange(paired).first;
    const auto [strayLeft, strayRight] = PolygonXRange(Differing(withStray, paired));
    EXPECT_LT(strayLeft, slurLeft);
    EXPECT_LT(strayRight, slurLeft - 10);
}

TEST_F(ConceptViewTest, PageColumnsCentreALoneNoteAndShowTheEndOfTheLastBarTheyCover)
{
    BuildQuarterBars(work, 5);
    view.ZoomNum = view.ZoomDen = 1;
    Cursor.CurrentLayout = 0;
    const std::vector<TBarEntry> entries = { { 0, 0, 0, 1, 0, {} }, { 0, 1, 0, 3, 0, {} }, { 0, 4, 0, 1, 0, {} } };
    TBar* lone = GetBar(0, 0);
    lone->Elements.Clear();
    AddViewNote(lone, 1, 2, 18); // a whole note, a slur starting on it
    SetSpan(AddViewSymbol(lone, 1, KindSlurStart, 10), 4);
    SetSpan(AddViewSymbol(GetBar(0, 4), 1, KindSlurEnd, 10), 4);
    const auto slurStartX = [&] {
        TBarColumnList line;
        BuildBarColumns(view, 0, 0, INT64_MAX, 0, &entries, &work.ConceptSystemDef, line, nullptr);
        const int32_t x = line.At(0)->Spacing.SpanLists.at(0).at(0).X;
        FreeBarColumns(view, line);
        return x;
    };
    const int32_t plainSlurX = slurStartX();

    // Centred, the head's middle stands in the middle of the bar; plain, far
    // left of it.
    const QStringList plain = RecordedPageLine(view, work, entries);
    work.ConceptSystemDef.Staves[0]->Setting8 = 1;
    const QStringList centred = RecordedPageLine(view, work, entries);
    const QStringList moved = Differing(centred, plain);
    ASSERT_FALSE(moved.isEmpty());
    TBarColumnList line;
    BuildBarColumns(view, 0, 0, INT64_MAX, 2, &entries, &work.ConceptSystemDef, line, nullptr);
    const TBarColumn& first = *line.At(0);
    const double middle = first.X + ColumnWidth(first) / 2.0;
    const auto headX = [](const QStringList& lines) {
        return lines.front().section(u' ', 1, 1).section(u',', 0, 0).toDouble();
    };
    EXPECT_NEAR(headX(moved) + HeadShift / 2.0, middle, HeadShift);
    EXPECT_LT(headX(Differing(plain, centred)) + HeadShift / 2.0, middle - HeadShift);
    // The slur starts where the head now stands.
    EXPECT_NEAR(slurStartX() - plainSlurX, headX(moved) - headX(Differing(plain, centred)), 1);
    FreeBarColumns(view, line);
    // Only in the page view.
    Cursor.CurrentLayout = -1;
    const QStringList conceptView = RecordedPageLine(view, work, entries);
    work.ConceptSystemDef.Staves[0]->Setting8 = 0;
    EXPECT_EQ(RecordedPageLine(view, work, entries), conceptView);
    Cursor.CurrentLayout = 0;

    // Bars 1 to 3 under one multi-bar rest: a clef at the end of bar 3 is
    // drawn at the column's end, one at the end of bar 2 is not.
    TScoreElement* clef = AddViewSymbol(GetBar(0, 3), EndOfBarPosition, KindClefChange, 0);
    SetElementByte(clef, 6, 2);
    EXPECT_FALSE(Differing(RecordedPageLine(view, work, entries), plain).isEmpty());
    GetBar(0, 3)->Elements.Extract(GetBar(0, 3)->Elements.IndexOf(clef)).reset();
    clef = AddViewSymbol(GetBar(0, 2), EndOfBarPosition, KindClefChange, 0);
    SetElementByte(clef, 6, 2);
    EXPECT_TRUE(Differing(RecordedPageLine(view, work, entries), plain).isEmpty());
}

// The music glyphs of records, as (code, x, y).
struct TRecordedGlyph {
    QString Code;
    int X = 0;
    int Y = 0;
    bool operator==(const TRecordedGlyph&) const = default;
    friend void PrintTo(const TRecordedGlyph& g, std::ostream* out)
    {
        *out << g.Code.toStdString() << '@' << g.X << ',' << g.Y;
    }
};

std::vector<TRecordedGlyph> RecordedGlyphs(const QStringList& lines)
{
    std::vector<TRecordedGlyph> glyphs;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("text ")))
            continue;
        const QString at = line.section(u' ', 1, 1);
        glyphs.push_back({ line.section(QStringLiteral(": "), 1).section(u' ', 0, 0), at.section(u',', 0, 0).toInt(),
            at.section(u',', 1, 1).toInt() });
    }
    return glyphs;
}

// A work converted from an older version keeps no room at its bars'
// starts. In the concept view, whose double line after the line start
// reaches 10 units into the first column and whose columns are clipped at
// the line start, its first note with its sharp and stem stands where a new
// bar's would: clear of the double line, the line start made wider instead.
TEST_F(ConceptViewTest, TheFirstNoteOfAConvertedWorkStandsClearOfTheDoubleLine)
{
    constexpr int F5 = 24, Sharp = 2, Quarter = 4, StemDown = 39;
    TOldBytes b;
    AppendOldHeader(b, TOldHeader { .Voices = 1, .Version = 12 });
    AppendOldVoiceHeader(b, TOldVoice {});
    AppendOldSheet(b, TOldSheet { .Staves = { TOldStaff {} } });
    AppendOldVoicesMarker(b);
    AppendOldTimeSignature(b, 4, 4);
    for (int bar = 0; bar < 30; ++bar) {
        AppendOldBar(b, bar);
        for (int q = 0; q < 4; ++q)
            AppendOldNote(b, F5 + 5, 1 + 32 * q, Quarter, 0, StemDown, bar == 0 && q == 0 ? Sharp : 0);
    }
    AppendOldVoiceEnd(b);
    TMemoryStream stream(b.Data);
    ASSERT_TRUE(LoadWork(work, stream, true, DefaultParameterSet()));
    view.ZoomNum = view.ZoomDen = 1;
    // The line start's width, the right edge of the double line (the
    // rectangles drawn before the columns' clip) and the leftmost sign
    // drawn in the columns.
    struct TFirstSigns {
        int32_t LineStart = 0;
        int DoubleLine = INT_MIN;
        int Left = INT_MAX;
        int Clip = INT_MAX; // the left edge of the columns' clip
    };
    const auto firstSigns = [&] {
        ResetBarColumns(view, true);
        Layout();
        const QStringList lines = RecordedConceptLine(view);
        const auto clip = std::find_if(lines.begin(), lines.end(),
            [](const QString& line) { return line.startsWith(QStringLiteral("clip ")) && line != QStringLiteral("clip none"); });
        TFirstSigns signs { view.LineStartX };
        if (clip != lines.end())
            signs.Clip = clip->section(u' ', 1, 1).section(u',', 0, 0).toInt();
        for (auto line = lines.begin(); line != clip; ++line)
            if (line->startsWith(QStringLiteral("rect ")))
                signs.DoubleLine = std::max(signs.DoubleLine, line->section(u' ', 2, 2).section(u',', 0, 0).toInt());
        const std::vector<TRecordedGlyph> glyphs = RecordedGlyphs(QStringList(clip, lines.end()));
        EXPECT_GE(glyphs.size(), 2u) << "a head and the sharp";
        // Staff lines are drawn as glyphs (#61) from each column's start.
        for (const TRecordedGlyph& g : glyphs)
            if (g.Code != QStringLiteral("#61"))
                signs.Left = std::min(signs.Left, g.X);
        return signs;
    };
    const TFirstSigns converted = firstSigns();
    ASSERT_GT(converted.DoubleLine, INT_MIN);
    EXPECT_GT(converted.Left, converted.DoubleLine) << "the sharp stands right of the double line";
    EXPECT_GE(converted.Left, converted.Clip) << "and is not clipped away";

    TBar* bar = work.VoiceList[0]->Bars[0];
    bar->Header.StartBarlineSpacing = StartBarlineSpacing(work.ParameterSet, 0);
    bar->Header.EndBarlineSpacing[1] = EndBarlineSpacing(work.ParameterSet, 0)[1];
    const TFirstSigns fresh = firstSigns();
    EXPECT_EQ(fresh.Left, converted.Left) << "the first signs stand where a new bar's stand";
    EXPECT_EQ(fresh.DoubleLine, converted.DoubleLine);
    EXPECT_LT(fresh.LineStart, converted.LineStart) << "a new bar keeps its room in its column";

    // Scrolled back from the second bar, the first ends right behind the
    // line start, which makes up its room again.
    bar->Header.StartBarlineSpacing = {};
    bar->Header.EndBarlineSpacing[1] = 0;
    Cursor.Taak = 1;
    ResetBarColumns(view, true);
    Layout(600, 200);
    ASSERT_EQ(view.FirstBar, 1);
    ScrollLineBackward(view, ViewState.VisibleArea.Right, false);
    EXPECT_EQ(view.BarColumns.First()->Bar, 0);
    EXPECT_EQ(view.BarColumns.First()->X, view.LineStartX);
    EXPECT_EQ(view.LineStartX, converted.LineStart);
}

TEST_F(ConceptViewTest, ATablatureStaffsBarlinesAndBellowsLineStayInItsSystem)
{
    // A Club-model staff: its bass line 12 steps under the bottom line, a
    // bellows line on it under the second bar's first note.
    BuildQuarterBars(work, 3);
    view.ZoomNum = view.ZoomDen = 1;
    Cursor.CurrentLayout = 0;
    for (int b = 0; b < 3; ++b)
        GetBar(0, b)->Header.StaffLines = 8;
    AddViewSymbol(GetBar(0, 1), 1, KindBellowsLine, 4);
    const std::vector<TBarEntry> entries = { { 0, 0, 0, 1, 0, {} }, { 0, 1, 0, 1, 0, {} }, { 0, 2, 0, 1, 0, {} } };
    QImage image(4000, 1800, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawPageLine(view, work, entries, painter);
    }
    TBarColumnList line;
    BuildBarColumns(view, 0, 0, INT64_MAX, 2, &entries, &work.ConceptSystemDef, line, nullptr);
    const int staffY = 560; // staff distance 700 tenths
    const int bassLine = staffY + 12 * 20;
    // Between the staff and its bass line only the barlines stand; none
    // reaches on below the bass line.
    int barlines = 0;
    for (int x = line.At(0)->X; x < image.width(); ++x) {
        if (qGray(image.pixel(x, staffY + 120)) >= 128)
            continue;
        ++barlines;
        EXPECT_GT(DarkPixels(image, x, staffY - 160, staffY), 150) << x;
        EXPECT_EQ(DarkPixels(image, x, bassLine + 10, image.height()), 0) << x;
    }
    EXPECT_GT(barlines, 0);
    EXPECT_EQ(DarkPixels(image, line.At(1)->X + ColumnWidth(*line.At(1)) / 2, bassLine - 8, bassLine + 8) > 0, true);
    FreeBarColumns(view, line);
}

TEST_F(ConceptViewTest, MensuralBarlinesStandOnlyBetweenTheStaves)
{
    BuildQuarterBars(work, 2, 2);
    for (int v = 0; v < 2; ++v)
        for (int b = 0; b < 2; ++b)
            GetBar(v, b)->Elements.Clear(); // nothing but barlines crosses the staves
    view.ZoomNum = view.ZoomDen = 1;
    Cursor.CurrentLayout = 0;
    const std::vector<TBarEntry> entries = { { 0, 0, 0, 1, 0, {} }, { 0, 1, 0, 1, 0, {} } };
    // Barlines by their x: dark between the staves' lines (y 540 and
    // 1100) and in the gap between the staves (y 840).
    const auto barlines = [&](int form) {
        work.ConceptSystemDef.BarLineForm = static_cast<uint8_t>(form);
        QImage image(3000, 1400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            DrawPageLine(view, work, entries, painter);
        }
        std::vector<std::array<bool, 3>> found;
        for (int x = view.LineStartX + 5; x < image.width(); ++x) {
            const std::array<bool, 3> dark { qGray(image.pixel(x, 540)) < 128, qGray(image.pixel(x, 840)) < 128,
                qGray(image.pixel(x, 1100)) < 128 };
            if (dark[0] || dark[1] || dark[2])
                found.push_back(dark);
        }
        return found;
    };
    for (const auto& dark : barlines(1)) {
        EXPECT_FALSE(dark[0]);
        EXPECT_TRUE(dark[1]);
        EXPECT_FALSE(dark[2]);
    }
    EXPECT_FALSE(barlines(1).empty());
    // The classic form draws them on the staves, not between them.
    for (const auto& dark : barlines(0))
        EXPECT_FALSE(dark[1]);
}

TEST_F(ConceptViewTest, APartsBraceStandsLeftOfItsGroupsBracket)
{
    BuildQuarterBars(work, 1, 3);
    view.ZoomNum = view.ZoomDen = 1;
    Cursor.CurrentLayout = 0;
    const std::vector<TBarEntry> entries = { { 0, 0, 0, 1, 0, {} } };
    constexpr int NoBracket = INT_MIN;
    TSystemZeilenListe& staves = work.ConceptSystemDef.Staves;
    // A brace over the lower two staves, alone and inside a bracket over
    // all three, and inside the sheet's bracket over the whole system.
    staves[1]->Flags[1] = 1;
    staves[2]->Flags[1] = 2;
    const auto braceRight = [&] { return PolygonXRange(RecordedPageLine(view, work, entries)).second; };
    const auto bracketX = [&] {
        const auto glyphs = RecordedGlyphs(RecordedPageLine(view, work, entries));
        const auto top = std::find_if(glyphs.begin(), glyphs.end(), [](const TRecordedGlyph& g) { return g.Code == "#194"; });
        return top == glyphs.end() ? NoBracket : top->X;
    };
    const double alone = braceRight();
    EXPECT_EQ(bracketX(), NoBracket);
    staves[0]->Flags[0] = 1;
    staves[2]->Flags[0] = 2;
    ASSERT_NE(bracketX(), NoBracket);
    EXPECT_LT(braceRight(), bracketX());
    EXPECT_LT(braceRight(), alone);
    staves[0]->Flags[0] = staves[2]->Flags[0] = 0;
    work.ConceptSystemDef.SettingBytesA[1] = 3;
    ASSERT_NE(bracketX(), NoBracket);
    EXPECT_LT(braceRight(), bracketX());
    // A bracket over other staves leaves the brace where it was.
    work.ConceptSystemDef.SettingBytesA[1] = 0;
    staves[0]->Flags[0] = 3;
    EXPECT_EQ(braceRight(), alone);
}

// A lower staff whose bars hold no notes shows, at a line start, the clef and
// key in force in its voice: the bars' own, or past the voice's end those
// its last bar's header or the changes in its last bar leave behind. The
// cases run in order on one work, each cutting the lower voice further.
TEST_F(ConceptViewTest, EmptyBarsOfALowerStaffShowTheClefAndKeyInForce)
{
    EditingHooks().ClefAtPosition = ClefAtPosition;
    BuildQuarterBars(work, 4, 2);
    view.ZoomNum = view.ZoomDen = 1;
    Cursor.CurrentLayout = 0;
    work.ConceptSystemDef.ClefAtLineStart = 1;
    work.ConceptSystemDef.KeyAtLineStart = 1;
    TVoice* lower = work.VoiceList[1];
    const auto setHeaders = [&](int clef, int key) {
        for (int b = 0; b < lower->Bars.Count(); ++b) {
            GetBar(1, b)->Header.Clef = static_cast<uint8_t>(clef);
            GetBar(1, b)->Header.Key = static_cast<uint8_t>(key);
        }
    };
    // The lower staff's signs at its line start, below the upper staff.
    const auto lowerStart = [&](int bar) {
        const std::vector<TBarEntry> entries = { { 0, static_cast<int16_t>(bar), 0, 1, 0, {} } };
        std::vector<TRecordedGlyph> glyphs = RecordedGlyphs(RecordedPageLine(view, work, entries));
        std::erase_if(glyphs, [&](const TRecordedGlyph& g) { return g.Y < 840 || g.X >= view.LineStartX; });
        return glyphs;
    };
    const auto signs = [&](int clef, int key) {
        setHeaders(clef, key);
        return lowerStart(0);
    };
    const std::vector<TRecordedGlyph> bassTwoFlats = signs(1, 6);
    const std::vector<TRecordedGlyph> bassThreeSharps = signs(1, 11);
    const std::vector<TRecordedGlyph> trebleNoKey = signs(0, 8);
    ASSERT_GT(bassTwoFlats.size(), trebleNoKey.size()); // the two flats
    ASSERT_NE(bassThreeSharps, bassTwoFlats);

    const auto cutAfterBar2 = [&] {
        while (lower->Bars.Count() > 2)
            lower->Bars.Extract(lower->Bars.Count() - 1).reset();
    };
    const struct {
        const char* Case;
        std::function<void()> Shape;
        std::vector<std::pair<int, const std::vector<TRecordedGlyph>*>> Expected; // bar, signs
    } cases[] = {
        { "bars 2 to 4 empty, bass clef and two flats in every header",
            [&] {
                for (int b = 1; b < 4; ++b)
                    GetBar(1, b)->Elements.Clear();
                setHeaders(1, 6);
            },
            { { 1, &bassTwoFlats }, { 2, &bassTwoFlats }, { 3, &bassTwoFlats } } },
        { "the voice ends after bar 2 in the bass clef with three sharps",
            [&] {
                cutAfterBar2();
                setHeaders(1, 11);
            },
            { { 1, &bassThreeSharps }, { 3, &bassThreeSharps } } },
        { "bar 2 starts in the treble clef without a key and changes to the bass clef and two flats",
            [&] {
                setHeaders(0, 8);
                TScoreElement* clef = AddViewSymbol(GetBar(1, 1), EndOfBarPosition, KindClefChange, 0);
                SetElementByte(clef, 6, 1);
                TScoreElement* key = AddViewSymbol(GetBar(1, 1), EndOfBarPosition, KindKeyChange, 0);
                SetElementByte(key, 6, 8);
                SetElementByte(key, 7, 6);
            },
            { { 1, &trebleNoKey }, { 2, &bassTwoFlats }, { 3, &bassTwoFlats } } },
    };
    for (const auto& c : cases) {
        c.Shape();
        for (const auto& [bar, expected] : c.Expected)
            EXPECT_EQ(lowerStart(bar), *expected) << c.Case << ", bar " << bar + 1;
    }
}

TEST_F(ConceptViewTest, PageMarksStandOnlyOnASystemLine)
{
    BuildQuarterBars(work, 4);
    TLayout* layout = work.LayoutList.Add(std::make_unique<TLayout>());
    auto sheet = std::make_unique<TSystemDef>();
    sheet->Id = 1;
    layout->Items.Add(std::make_unique<TLayoutItem>(TLayoutItem { ItemSheetUse, std::move(sheet) }));
    TSystemLine systemLine;
    layout->Items.Add(std::make_unique<TLayoutItem>(TLayoutItem { ItemSystemLine, std::move(systemLine) }));
    Cursor.CurrentLayout = 0;
    Cursor.Stiak = 0;
    Cursor.Taak = 1;
    Cursor.Elak = 1;
    // The columns of the cursor's line, as the page drawing leaves them.
    const std::vector<TBarEntry> entries = { { 0, 0, 0, 1, 0, {} }, { 0, 1, 0, 1, 0, {} } };
    BuildBarColumns(view, 0, 0, INT64_MAX, 1, &entries, &work.ConceptSystemDef, view.BarColumns, nullptr);
    view.CursorY = 400;
    view.CursorStaffSize = 10;
    const auto marks = [&](int item) {
        Cursor.aktzeile = item;
        TRecordingDevice device(4000, 4000);
        TCanvas canvas(device);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        DrawSelectionMarks(view, target, true);
        return device.Lines().size();
    };
    EXPECT_GT(marks(1), 0);
    EXPECT_EQ(marks(0), 0);
    EXPECT_EQ(marks(7), 0);
}

TEST_F(ConceptViewTest, CursorOffTheConceptSheetMovesToItsFirstStaff)
{
    BuildQuarterBars(work, 3, 3);
    Cursor.Stiak = 0;
    Layout(400, 200);
    ASSERT_FALSE(view.BarColumns.Empty());
    work.ConceptSystemDef.Staves.Extract(0); // voice 0 no longer shown
    Cursor.Taak = 2;
    Cursor.Elak = 3;
    Cursor.Syzeizeiger = 1;
    ValidateCursorStaffSet(view);
    EXPECT_EQ(Cursor.Stiak, 1);
    EXPECT_EQ(Cursor.Taak, 0);
    EXPECT_EQ(Cursor.Elak, 0);
    EXPECT_EQ(Cursor.Syzeizeiger, 0);
    EXPECT_TRUE(view.BarColumns.Empty());
    EXPECT_EQ(ViewState.CursorSystemDef, &work.ConceptSystemDef);
}

TEST_F(ConceptViewTest, LineScrollsStopAtBothEnds)
{
    BuildQuarterBars(work, 30);
    Cursor.Taak = 1;
    ResetBarColumns(view, true);
    Layout(600, 200);
    const int32_t w = ViewState.VisibleArea.Right;
    ASSERT_EQ(view.FirstBar, 1);
    // Back from bar 1: bar 0 ends right behind the line start.
    EXPECT_EQ(ScrollLineBackward(view, w, false), 0);
    EXPECT_EQ(view.BarColumns.First()->Bar, 0);
    EXPECT_EQ(view.BarColumns.First()->X, view.LineStartX);
    // Forward to the end: the last bar comes in, then nothing more.
    bool added = true;
    for (int i = 0; i < 100 && added; ++i)
        added = ScrollLineForward(view, w, false);
    EXPECT_EQ(view.BarColumns.Last()->Bar, 29);
    EXPECT_FALSE(ScrollLineForward(view, w, false));
    for (int i = 1; i < view.BarColumns.Count(); ++i)
        EXPECT_EQ(view.BarColumns.At(i)->X, view.BarColumns.At(i - 1)->X + ColumnWidth(*view.BarColumns.At(i - 1)));
    // Only a column that ends at or left of x 0 is removed.
    EXPECT_GT(int64_t { view.BarColumns.First()->X } + ColumnWidth(*view.BarColumns.First()), 0);

    // The cursor's bar left of the line scrolls it back until it shows.
    Cursor.Taak = 5;
    for (int i = 0; i < 100 && view.BarColumns.First()->Bar > 5; ++i)
        ScrollToCursorBar(view, w);
    ASSERT_LE(view.BarColumns.First()->Bar, 5);
    ScrollToCursorBar(view, w);
    EXPECT_EQ(ViewState.CursorSpacingTable, &view.BarColumns.At(5 - view.BarColumns.First()->Bar)->Spacing);
}

TEST_F(ConceptViewTest, TheCursorNearTheRightEdgeScrollsTheLineForward)
{
    BuildQuarterBars(work, 30);
    Layout(600, 200);
    const int lastShown = view.BarColumns.Last()->Bar;
    Cursor.Taak = lastShown - 1;
    Cursor.Elak = 3;
    QImage image(600, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvas canvas(painter);
    TDrawContext target;
    InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
    DrawSelectionMarks(view, target, true);
    EXPECT_GT(view.FirstBar, 0);
    EXPECT_GT(view.BarColumns.Last()->Bar, lastShown);
}

TEST_F(ConceptViewTest, TwoHundredStavesLayOutAndDrawWhole)
{
    BuildQuarterBars(work, 2, 200);
    work.Header.ViewSettings.Zoom = 20;
    std::string problem;
    const QImage image = PaintConceptLine(view, 20, problem);
    ASSERT_FALSE(image.isNull()) << problem;
    // The last staff is drawn: its lines show near the image's bottom.
    int32_t y = 0;
    for (int i = 0; i < 200; ++i)
        y += work.ConceptSystemDef.Staves[i]->Distance * 4 / 5;
    const int row = static_cast<int>(int64_t { y } * view.ZoomNum / view.ZoomDen);
    const int x = static_cast<int>(int64_t { view.BarColumns.At(1)->X + 20 } * view.ZoomNum / view.ZoomDen);
    EXPECT_GT(DarkPixels(image, x, row - 10, row + 2), 0);
    EXPECT_EQ(view.BarColumns.First()->Spacing.SpanLists.size() <= 200u, true);
}

TEST_F(ConceptViewTest, TheOffscreenImageCoversTheClipOfATallSystemOnly)
{
    // 200 staves at 700 %: the whole system is about 157,000 pixels tall.
    BuildQuarterBars(work, 2, 200);
    work.Header.ViewSettings.Zoom = 700;
    Layout(1600, 900);
    const QRect deep(0, 150000, 1600, 900);
    QImage window(1600, 900, QImage::Format_RGB32);
    window.fill(Qt::green);
    {
        QPainter painter(&window);
        painter.translate(0, -deep.top());
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, deep);
    }
    EXPECT_EQ(view.Bitmap.size(), deep.size());
    EXPECT_EQ(view.BitmapOrigin, deep.topLeft());
    EXPECT_EQ(window.pixel(800, 450), qRgb(255, 255, 255)); // painted, not left green
}

TEST_F(ConceptViewTest, StoredValuesOutOfRangeDrawNothingOrAFallback)
{
    using TDamage = std::function<void(TWork&)>;
    const auto element = [](TWork& w) { return GetBar(0, 0)->Elements[0]; };
    const std::vector<std::pair<const char*, TDamage>> cases = {
        { "staff size 0", [](TWork& w) { w.ConceptSystemDef.Staves[0]->LineHeight = 0; } },
        { "huge distances", [](TWork& w) {
             w.ConceptSystemDef.Staves[0]->Distance = -2000000000;
             w.ConceptSystemDef.Staves[1]->Distance = 2000000000;
         } },
        { "missing voices", [](TWork& w) {
             w.ConceptSystemDef.Staves[0]->Voice = 999;
             w.ConceptSystemDef.Staves[1]->Voice = -1;
         } },
        { "no staves", [](TWork& w) { w.ConceptSystemDef.Staves.Clear(); } },
        { "bar codes", [](TWork& w) {
             TBar* bar = GetBar(0, 0);
             bar->Header.Clef = 63;
             bar->Header.Key = 200;
             bar->Header.StaffLines = 200;
             bar->Header.EndBarline = 200;
             bar->Header.StartBarline = 9;
             bar->Header.VoltaHeight = 255;
             bar->Header.Volta = 0xFFFFFFFF;
         } },
        { "positions and layers", [element](TWork& w) {
             SetElementPosition(element(w), 2047.99);
             SetElementLayer(element(w), 12);
             SetBeamState(element(w), 3);
         } },
        { "symbol bytes", [](TWork&) {
             for (int kind = KindFirstSymbol; kind <= KindLastSymbol; ++kind) {
                 TScoreElement* e = AddViewSymbol(GetBar(0, 1), 33, kind, 1e6);
                 for (int b = 5; b <= 20; ++b)
                     SetElementByte(e, b, 255);
             }
         } },
        { "cursor off the work", [](TWork&) {
             Cursor.Stiak = 50;
             Cursor.Taak = 999;
             Cursor.Elak = 999;
         } },
    };
    for (const auto& [name, damage] : cases) {
        DoneScoreView(view);
        scope.reset();
        work.VoiceList.Clear();
        work.ConceptSystemDef.Staves.Clear();
        scope = std::make_unique<TActiveWorkScope>(work);
        Cursor = TCursorState {};
        InitScoreView(view, nullptr);
        BuildQuarterBars(work, 3, 2);
        damage(work);
        std::string problem;
        const QImage image = PaintConceptLine(view, 100, problem);
        EXPECT_TRUE(!image.isNull() || !problem.empty()) << name;
        // The window's paint path takes the same damage.
        ResetBarColumns(view, true);
        Layout(800, 300);
        Paint(QRect(0, 0, 800, 300));
    }
}

TEST_F(ConceptViewTest, TheRenderedMarksTakeTheirColours)
{
    BuildShowcaseWork(work);
    SetToolColours();
    Cursor.Stiak = 0;
    Cursor.Taak = 1;
    Cursor.Elak = 0;
    std::string problem;
    const QImage image = PaintConceptLine(view, 100, problem);
    ASSERT_FALSE(image.isNull()) << problem;
    bool red = false;
    bool grey = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            red = red || (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80);
            grey = grey || (qRed(p) == 192 && qGreen(p) == 192 && qBlue(p) == 192);
        }
    EXPECT_TRUE(red); // the cursor on its note
    EXPECT_TRUE(grey); // the invisible note
}

TEST_F(ConceptViewTest, MeasuredMarksCoverEveryPixelTheyChange)
{
    // The score window repaints only where the measured marks were and go:
    // every pixel a mark changes must lie inside its measure. Each element
    // of both staves takes the cursor (notes with lyrics, a tempo mark, a
    // slur's ends, an offset note, an invisible one, a clef change), and
    // once a whole bar with its slur and syllables is selected; at three
    // zooms, since pens and glyphs grow with them.
    BuildShowcaseWork(work);
    SetToolColours();
    // Wide enough for the whole line at every zoom: marks near the right
    // edge would scroll it.
    const QRect whole(0, 0, 4000, 800);
    const auto changed = [](const QImage& clean, const QImage& marked) {
        QRect box;
        const size_t row = static_cast<size_t>(clean.width()) * 4;
        for (int y = 0; y < clean.height(); ++y) {
            if (std::memcmp(clean.constScanLine(y), marked.constScanLine(y), row) == 0)
                continue;
            for (int x = 0; x < clean.width(); ++x)
                if (clean.pixel(x, y) != marked.pixel(x, y))
                    box |= QRect(x, y, 1, 1);
        }
        return box;
    };
    for (const int zoom : { 100, 45, 260 }) {
        work.Header.ViewSettings.Zoom = static_cast<int16_t>(zoom);
        Layout(whole.width(), whole.height());
        ASSERT_EQ(view.BarColumns.Last()->Bar, 5) << zoom << "%: the whole line in view";
        Modes.CommandBusy = true;
        const QImage clean = Paint(whole);
        Modes.CommandBusy = false;
        const auto check = [&](const std::string& what) {
            const QImage marked = Paint(whole);
            if (!view.MarkArea) {
                ADD_FAILURE() << what << ": marks measured as anywhere";
                return QRect();
            }
            const QRect box = changed(clean, marked);
            EXPECT_TRUE(view.MarkArea->contains(box) || box.isEmpty()) << what;
            EXPECT_EQ(MarkBounds(view, clean, QPoint()), view.MarkArea) << what;
            return *view.MarkArea;
        };
        for (int staff = 0; staff < 2; ++staff)
            for (int b = 0; b < 6; ++b)
                for (int i = 0; i < GetBar(staff, b)->Elements.Count(); ++i) {
                    Cursor.Stiak = staff;
                    Cursor.Syzeizeiger = staff;
                    Cursor.Taak = b;
                    Cursor.Elak = i;
                    FreeListWithItems(&ActiveBuffer());
                    AddToSelection(&ActiveBuffer(), staff, b, staff, i);
                    const std::string what = std::to_string(zoom) + "%: " + std::to_string(staff) + "/"
                        + std::to_string(b) + "/" + std::to_string(i);
                    const QRect area = check(what);
                    // A plain note's marks stay near it, not across the line.
                    if (zoom == 100 && staff == 0 && b == 5) {
                        EXPECT_FALSE(area.isEmpty()) << what;
                        EXPECT_LT(area.width(), 200) << what;
                    }
                }
        Cursor.Stiak = 0;
        Cursor.Syzeizeiger = 0;
        Cursor.Taak = 0;
        Cursor.Elak = 0;
        FreeListWithItems(&ActiveBuffer());
        for (int i = 0; i < GetBar(0, 0)->Elements.Count(); ++i)
            AddToSelection(&ActiveBuffer(), 0, 0, 0, i);
        check(std::to_string(zoom) + "%: bar 0 selected");
    }
}

TEST_F(ConceptViewTest, CursorStaffScrollsIntoViewOneDistanceAtATime)
{
    BuildQuarterBars(work, 2, 1);
    Layout(400, 200);
    int32_t position = 300; // pixels: the staff lies above the band
    MainWindowHooks().GetScoreScrollVertical = [&](int32_t& p, int32_t& h) {
        p = position;
        h = 200;
    };
    MainWindowHooks().SetScoreScrollVertical = [&](int32_t p) { position = p; };
    const int32_t d = work.ConceptSystemDef.Staves[0]->Distance * 4 / 5;
    const int32_t step = d * view.ZoomNum / view.ZoomDen;
    ScrollToCursorStaff(view);
    EXPECT_EQ(view.CursorY, d);
    EXPECT_EQ(position, 300 - step);
    ScrollToCursorStaff(view);
    EXPECT_EQ(position, 300 - 2 * step);
    // Inside the band nothing moves.
    position = 0;
    ScrollToCursorStaff(view);
    EXPECT_EQ(position, 0);
}

} // namespace
} // namespace mvd::test
