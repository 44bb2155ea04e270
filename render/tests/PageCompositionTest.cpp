// Layout pages composed and drawn: vertical balance, indents, double-sided
// margins, page texts bound to pages, blank pages, guides with typed
// handles, moving the current item within a page, and a bar edited on the
// current system line laid out again in place.
#include "BarColumns.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "MemoryStream.h"
#include "MusicFont.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "Selection.h"
#include "StaffSigns.h"
#include "ViewState.h"
#include "WorkFile.h"

#include "PageDrawing.h"
#include "QtTestApp.h"
#include "TestFiles.h"
#include "ViewWorks.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace mvd::test {
namespace {

constexpr int SheetId = 1;

class PageCompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        RegisterMusicFont();
        ResetScoreDrawState();
        ResetHooks();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
        scope = std::make_unique<TActiveWorkScope>(work);
        TVoice* voice = AddViewVoice(work, "Sopran");
        for (int b = 0; b < 12; ++b) {
            TBar* bar = AddViewBar(voice);
            for (int q = 0; q < 4; ++q)
                AddViewNote(bar, 1 + 32 * q, 4, 18 + q);
        }
        work.ConceptSystemDef.DistanceAbove = 550;
        layout = work.LayoutList.Add(std::make_unique<TLayout>());
        layout->ZoomPercent = 100;
        Cursor.CurrentLayout = 0;
        InitScoreView(view, nullptr);
        view.ZoomNum = 50;
        view.ZoomDen = 250;
        ViewState.PageViewMarginX = 100;
        ViewState.PageViewMarginY = 100;
    }
    void TearDown() override
    {
        DoneScoreView(view);
        scope.reset();
        ResetHooks();
        ResetScoreDrawState();
        Cursor = TCursorState {};
        ViewState = TViewState {};
    }

    TLayoutItem& Add(uint8_t kind, TLayoutItemPayload payload)
    {
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = kind;
        item->Payload = std::move(payload);
        return *layout->Items.Add(std::move(item));
    }
    void Setup(uint8_t balance = 0, uint8_t doubleSided = 0, uint16_t left = 50, uint16_t right = 50)
    {
        TPageSetup setup;
        setup.PageHeight = 842;
        setup.PageWidth = 595;
        setup.TopMargin = 40;
        setup.BottomMargin = 40;
        setup.LeftMargin = left;
        setup.RightMargin = right;
        setup.VerticalBalance = balance;
        setup.DoubleSided = doubleSided;
        setup.FirstPage = 1;
        Add(ItemPageSetup, setup);
    }
    void Indent(int16_t left, int16_t right, bool permanent)
    {
        TIndentItem indent;
        indent.Left = left;
        indent.Right = right;
        indent.Permanent = permanent ? 1 : 0;
        Add(ItemIndent, indent);
    }
    void Sheet()
    {
        auto sheet = CreateItemSystemDef();
        AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
        sheet->Id = SheetId;
        Add(ItemSheetUse, std::move(sheet));
    }
    void Line(int firstBar, int bars = 3)
    {
        TSystemLine line;
        for (int b = firstBar; b < firstBar + bars; ++b) {
            TBarEntry entry;
            entry.SheetId = SheetId;
            entry.Bar = static_cast<int16_t>(b);
            line.BarEntries.push_back(entry);
        }
        line.BarEntryCount = bars;
        Add(ItemSystemLine, line);
    }
    void Space(int32_t tenths)
    {
        TVerticalSpace space;
        space.Space = tenths;
        Add(ItemVerticalSpace, space);
    }
    void Break()
    {
        Add(ItemPageBreak, TPageBreakItem {});
    }
    void Start() { Setup(); Indent(0, 0, true); Sheet(); }

    void Compose(int item)
    {
        Cursor.aktzeile = item;
        int32_t w = 0;
        int32_t h = 0;
        BuildPageSystems(view, w, h);
    }
    // The page drawn on the recording device, on screen (progressTotal 0)
    // or as output.
    QStringList Draw(bool screen = true)
    {
        TRecordingDevice device(4000, 4000);
        {
            QPainter painter(&device);
            TCanvas canvas(painter);
            TDrawContext c;
            InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
            BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
            int progress = 0;
            ViewState.RenderingOutput = !screen;
            DrawPage(view, c, QRect(0, 0, 20000, 20000), ViewState.CurrentPage, progress, screen ? 0 : 1);
            ViewState.RenderingOutput = false;
            EndScoreDraw(c);
        }
        return device.Lines();
    }
    int32_t LineStart(int system)
    {
        const TBarColumn* first = PageSystemColumns(view, system).First();
        return first ? first->X - GetBarContentOffset(first, first->Sheet) : -1;
    }
    int32_t SystemHeight(int item)
    {
        const TSystemLine& line = *layout->Items.Get(item)->As<TSystemLine>();
        return GetSystemHeight(layout->Items.Get(2)->Sheet(), &line.StaffEntries);
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TLayout* layout = nullptr;
    TScoreViewContext view;
};

TEST_F(PageCompositionTest, BalancedPagesSpreadTheFreeHeightOverTheGapsButNeverBelowZero)
{
    const int32_t free = (842 - 40 - 40) * 8;
    // A space, or a rich-text block where there is one, that leaves a
    // quarter of a system free beside two systems: the page holds no other
    // system.
    constexpr int32_t Filling = -1;
    struct TCase {
        const char* name;
        uint8_t balance;
        int32_t space; // tenths; 0 none
        bool second;   // a second system
        bool spread;
        int32_t richFlags = -1; // a rich-text block 50 points high; -1 none
    };
    const TCase cases[] = {
        { "two systems and a space", 1, Filling, true, true },
        // A page that could take another system keeps the sheet's distances.
        { "room for another system", 1, 500, true, false },
        { "one system alone", 1, 0, false, false },
        { "balance off", 0, Filling, true, false },
        { "overfull", 1, 30000, true, false },
        // Only bit 0 fixes a block to a position: with the parity bit alone
        // it flows and takes its room.
        { "a flowing block marked for odd pages", 1, Filling, true, true, 2 },
        { "a block fixed to a position", 1, Filling, true, false, 1 },
    };
    for (TCase k : cases) {
        layout->Items.Clear();
        Setup(k.balance);
        Indent(0, 0, true);
        Sheet();
        Line(0);
        int32_t blockPoints = 50;
        if (k.space == Filling) {
            const int32_t system = SystemHeight(3);
            k.space = k.richFlags >= 0 ? 0 : (free - 2 * system - system / 4) * 5 / 4;
            blockPoints = (free - 2 * system - system / 4) / 8;
        }
        if (k.space)
            Space(k.space);
        if (k.richFlags >= 0) {
            TTextBlockPlacement block;
            block.Flags = k.richFlags;
            block.FixedHeightFlag = 1;
            block.FixedHeight = blockPoints;
            Add(ItemRichText, block);
        }
        if (k.second)
            Line(3);
        Compose(3);
        const int32_t rich = k.richFlags >= 0 && (k.richFlags & 1) == 0 ? blockPoints * 8 : 0;
        const int32_t content = SystemHeight(3) * (k.second ? 2 : 1) + k.space * 4 / 5 + rich;
        const int gaps = 1 + (k.space ? 1 : 0) + (k.second ? 1 : 0);
        const int32_t expected = k.spread ? (free - content) / (gaps - 1) : 0;
        EXPECT_EQ(ViewState.PageGapSpread, expected) << k.name;
        EXPECT_GE(ViewState.PageGapSpread, 0) << k.name;
        if (k.second && k.spread) {
            Draw();
            // tops: setup, indent, sheet, line, space, line, end
            const auto& tops = view.SystemTops;
            ASSERT_EQ(tops.size(), 7u);
            EXPECT_EQ(tops[4] - tops[3], SystemHeight(3) + expected) << k.name;
            // A space takes its share of the spread, a text block none.
            EXPECT_EQ(tops[5] - tops[4], k.space ? k.space * 4 / 5 + expected : rich) << k.name;
        }
    }
}

TEST_F(PageCompositionTest, OneShotIndentServesOneLineAndPermanentOnesHoldUntilTheNext)
{
    Setup();
    Indent(100, 0, true);
    Sheet();
    Indent(400, 0, false);
    Line(0);
    Line(3);
    Indent(200, 0, true);
    Line(6);
    Compose(4);
    ASSERT_EQ(view.PageSystems.size(), 3u);
    const int32_t base = 100 + 50 * 8;
    EXPECT_EQ(LineStart(0), base + 400 * 8 / 10);
    EXPECT_EQ(LineStart(1), base + 100 * 8 / 10);
    EXPECT_EQ(LineStart(2), base + 200 * 8 / 10);
    // The stretch fills the line to the right margin, whatever the indent.
    for (int k = 0; k < 3; ++k) {
        const TBarColumnList& columns = PageSystemColumns(view, k);
        const TBarColumn& last = *columns.Last();
        ViewState.SystemStretch = view.PageSystems[static_cast<size_t>(k)]->Stretch;
        EXPECT_NEAR(last.X + ColumnWidth(last), 100 + (595 - 50) * 8, columns.Count()) << k;
    }
}

TEST_F(PageCompositionTest, OddPagesOfADoubleSidedLayoutSwapTheMargins)
{
    Setup(0, 1, 40, 90);
    Indent(0, 0, true);
    Sheet();
    Line(0);
    Break();
    Line(3);
    struct TCase {
        int item;
        int page;
        int32_t left;
        int32_t right;
    };
    for (const TCase& k : { TCase { 3, 1, 90, 40 }, TCase { 5, 2, 40, 90 } }) {
        Compose(k.item);
        EXPECT_EQ(ViewState.CurrentPage, k.page);
        EXPECT_EQ(LineStart(0), 100 + k.left * 8) << k.page;
        const TBarColumnList& columns = PageSystemColumns(view, 0);
        ViewState.SystemStretch = view.PageSystems[0]->Stretch;
        EXPECT_NEAR(columns.Last()->X + ColumnWidth(*columns.Last()), 100 + (595 - k.right) * 8, columns.Count());
        // The guides stand at the margins of this page.
        view.ShowGuideLines = 1;
        Draw();
        ASSERT_GE(view.Handles.size(), 4u);
        EXPECT_EQ(view.Handles[2]->X, 100 + k.left * 8) << k.page;
        EXPECT_EQ(view.Handles[3]->X, 100 + (595 - k.right) * 8) << k.page;
        auto& setup = *layout->Items.Get(0)->As<TPageSetup>();
        EXPECT_EQ(view.Handles[2]->Target.Address(), k.page == 1 ? &setup.RightMargin : &setup.LeftMargin);
    }
}

TEST_F(PageCompositionTest, PagesWithoutRoomKeepTheFixedWidthsAndDrawWithoutFault)
{
    struct TCase {
        const char* name;
        uint16_t width;
        uint16_t height;
        uint16_t margin;
    };
    const TCase cases[] = {
        { "margins wider than the page", 595, 842, 500 },
        { "a page of no size", 0, 0, 0 },
        { "the largest stored values", 65535, 65535, 65535 },
    };
    for (const TCase& k : cases) {
        layout->Items.Clear();
        Setup(1, 1, k.margin, k.margin);
        auto& setup = *layout->Items.Get(0)->As<TPageSetup>();
        setup.PageWidth = k.width;
        setup.PageHeight = k.height;
        setup.TopMargin = setup.BottomMargin = k.margin;
        Indent(-32768, 32767, true);
        Sheet();
        Line(0);
        Space(-30000);
        Line(3);
        Compose(3);
        ASSERT_EQ(view.PageSystems.size(), 2u) << k.name;
        EXPECT_GE(view.PageSystems[0]->Stretch, 0.0) << k.name;
        EXPECT_GE(ViewState.PageGapSpread, 0) << k.name;
        view.ShowGuideLines = 1;
        Draw();
        Draw(false);
    }
}

TEST_F(PageCompositionTest, FixedPageTextsAppearOnTheirPagesOnly)
{
    Start();
    for (int p = 0; p < 4; ++p) {
        if (p)
            Break();
        Line(3 * p);
    }
    TTextBlockPlacement odd;
    odd.Flags = 1 | 2;
    odd.FirstPage = 1;
    odd.LastPage = 3;
    odd.VerticalPosition = 30;
    const std::string text = "ODD";
    odd.Document.assign(text.begin(), text.end());
    Add(ItemRichText, odd);
    const int starts[] = { 3, 5, 7, 9 };
    for (int p = 0; p < 4; ++p) {
        Compose(starts[p]);
        ASSERT_EQ(ViewState.CurrentPage, p + 1);
        const QStringList lines = Draw(false);
        const bool shown = lines.join(u'\n').contains(QStringLiteral(": ODD"));
        EXPECT_EQ(shown, p == 0 || p == 2) << "page " << p + 1;
    }
}

TEST_F(PageCompositionTest, ABlankPageComposesEmptyAndTheNextKeepsItsContent)
{
    Start();
    Line(0);
    Break(); // 4 opens page 2, which is blank
    Break(); // 5 opens page 3
    Line(3);
    struct TCase {
        int item;
        int page;
        size_t systems;
        int current;
    };
    for (const TCase& k : { TCase { 4, 2, 0, 4 }, TCase { 5, 3, 1, 6 }, TCase { 6, 3, 1, 6 } }) {
        Compose(k.item);
        EXPECT_EQ(ViewState.CurrentPage, k.page) << k.item;
        EXPECT_EQ(view.PageSystems.size(), k.systems) << k.item;
        EXPECT_EQ(Cursor.aktzeile, k.current) << k.item;
        if (k.systems) {
            EXPECT_EQ(PageSystemColumns(view, 0).First()->Bar, 3);
        }
    }
    // The blank page draws its paper and nothing of its neighbours.
    Compose(4);
    const QStringList lines = Draw();
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& l : lines)
        EXPECT_FALSE(l.startsWith(QStringLiteral("text"))) << l.toStdString();
}

TEST_F(PageCompositionTest, GuidesCompleteTheLineStaffEntriesAndHandlesClampToTheStoredRange)
{
    Start();
    Line(0);
    Space(300);
    Indent(50, 0, false);
    Line(3);
    Compose(3);
    view.ShowGuideLines = 1;
    Draw();
    const TSystemLine& line = *layout->Items.Get(3)->As<TSystemLine>();
    EXPECT_EQ(line.StaffEntries.size(), 2u); // one staff and the extra entry
    // Margins 4, two indents of two points, two systems of two guides, a
    // space.
    EXPECT_EQ(view.Handles.size(), 4u + 2 + 2 + 2 + 2 + 1);
    EXPECT_EQ(view.ActiveHandle, nullptr);

    auto& setup = *layout->Items.Get(0)->As<TPageSetup>();
    auto& space = *layout->Items.Get(4)->As<TVerticalSpace>();
    auto& indent = *layout->Items.Get(5)->As<TIndentItem>();
    int32_t correction = 0;
    struct TCase {
        THandleField field;
        int64_t value;
        int64_t stored;
    };
    const TCase cases[] = {
        { THandleField::Margin(setup.TopMargin), 70000, 65535 },
        { THandleField::Margin(setup.TopMargin), -5, 0 },
        { THandleField::Indent(indent.Left), -40000, -32768 },
        { THandleField::Space(space.Space), 40000, 32767 },
        { THandleField::Long(correction), int64_t { 1 } << 40, INT32_MAX },
    };
    for (const TCase& k : cases) {
        k.field.Set(k.value);
        EXPECT_EQ(k.field.Get(), k.stored) << k.value;
    }
}

TEST_F(PageCompositionTest, SteppingSkipsNonSelectableItemsStaysOnThePageAndRepaintsTwoItems)
{
    Start();
    Line(0);                                       // 3
    Add(ItemTemplateHeader, TTemplateHeader {});   // 4
    Sheet();                                       // 5
    Line(3);                                       // 6
    Space(300);                                    // 7
    Break();                                       // 8
    Line(6);                                       // 9
    struct TCase {
        int from;
        bool forward;
        int to;
    };
    const TCase cases[] = {
        { 3, true, 6 }, { 6, true, 7 }, { 7, true, 7 }, { 3, false, 1 }, { 1, false, 1 }, { 6, false, 3 },
    };
    for (const TCase& k : cases) {
        Compose(k.from);
        Draw();
        SelectPageItem(view, k.forward, -1, false);
        EXPECT_EQ(Cursor.aktzeile, k.to) << k.from << (k.forward ? " forward" : " back");
    }

    // From one system to the next only their two bands are painted afresh.
    Compose(3);
    Draw();
    TRecordingDevice device(4000, 4000);
    {
        QPainter painter(&device);
        TCanvas canvas(painter);
        InitDrawContext(view.DrawContext, &canvas, view.ZoomDen, view.ZoomNum);
        SelectPageItem(view, true, -1, true);
        view.DrawContext.Canvas = nullptr;
    }
    EXPECT_EQ(Cursor.aktzeile, 6);
    int bands = 0;
    for (const QString& l : device.Lines())
        bands += l.startsWith(QStringLiteral("rect")) && l.endsWith(QStringLiteral("brush #ffffff")) ? 1 : 0;
    EXPECT_EQ(bands, 2);
    EXPECT_EQ(Cursor.Taak, 3);
    EXPECT_EQ(view.CursorSystemTop, view.SystemTops[6]);
}

// An edit on the current system line fits that line anew without composing
// the page: the page then draws as one composed afresh, and only the
// line's band and its neighbours' are repainted. A bar of another line asks
// for a fresh composition.
TEST_F(PageCompositionTest, AnEditedBarOfTheCurrentLineIsLaidOutInPlace)
{
    Start();
    Line(0); // 3
    Line(3); // 4
    Line(6); // 5
    Line(9); // 6
    struct TCase {
        int bar;
        bool inPlace;
    };
    const TCase cases[] = { { 4, true }, { 5, true }, { 3, true }, { 7, false } };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.bar);
        Compose(4);
        Draw();
        TBar* bar = work.VoiceList[0]->Bars[k.bar];
        SetRelativeWidth(bar->Elements[1], 60);
        SetPitchStep(bar->Elements[1], 25);
        QRect band;
        view.InvalidateBand = [&](int32_t left, int32_t top, int32_t, int32_t bottom) {
            band = QRect(QPoint(left, top), QPoint(20000, bottom));
        };
        const std::vector<int32_t> tops = view.SystemTops;
        ASSERT_EQ(RelayoutBar(view, k.bar), k.inPlace);
        if (k.inPlace) {
            const QStringList edited = Draw();
            Compose(4);
            EXPECT_EQ(edited, Draw());
            // Items 3 to 5 (the page starts with the layout), not item 6.
            EXPECT_LE(band.top(), tops[3] * view.ZoomNum / view.ZoomDen);
            EXPECT_GE(band.bottom(), tops[6] * view.ZoomNum / view.ZoomDen);
            EXPECT_LT(band.bottom(), tops[7] * view.ZoomNum / view.ZoomDen);
        } else {
            EXPECT_TRUE(band.isNull());
        }
        SetRelativeWidth(bar->Elements[1], EntryWidth(4));
        SetPitchStep(bar->Elements[1], 19);
    }
}

// The window repaints only the part an edit invalidates, over the picture
// it showed: that must give the picture of a page composed afresh. A bar
// that keeps its width invalidates only up to the end of the bar after it
// (the line's end for its last two bars); a wider one moves the whole line.
TEST_F(PageCompositionTest, RepaintingWhatAnEditInvalidatesGivesTheFreshPage)
{
    Start();
    Line(0);
    Line(3, 5); // item 4: bars 3 to 7
    Line(8);
    // A slur from bar 5's first note into bar 6: a new pitch there changes
    // the bar after too.
    SetSpan(AddViewSymbol(work.VoiceList[0]->Bars[5], 1, KindSlurStart, 26), 1);
    SetSpan(AddViewSymbol(work.VoiceList[0]->Bars[6], 97, KindSlurEnd, 26), 1);
    Compose(4);
    const QSize size(1100, 1450);
    struct TCase {
        const char* name;
        int bar;
        int width; // relative width, 0 kept
        bool bounded;
    };
    const TCase cases[] = {
        { "the line's first bar, higher", 3, 0, true },
        { "a middle bar, higher", 5, 0, true },
        { "a middle bar, wider", 5, 60, false },
        { "the bar before the line's last", 6, 0, true },
        // Its end barline's ink stands past its end: to the page's edge.
        { "the line's last bar", 7, 0, false },
    };
    Modes.CommandBusy = true; // no marks
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.name);
        Compose(4);
        QImage shown(size, QImage::Format_RGB32);
        PaintScoreWindowInto(view, shown, shown.rect());
        TBar* bar = work.VoiceList[0]->Bars[k.bar];
        TScoreElement* note = std::find_if(bar->Elements.begin(), bar->Elements.end(), [](const auto& e) {
            return IsNoteKind(GetElementKind(e.get()));
        })->get();
        const int step = GetPitchStep(note);
        SetPitchStep(note, 24);
        if (k.width)
            SetRelativeWidth(note, k.width);
        QRect band;
        view.InvalidateBand = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
            band = QRect(QPoint(left, top), QPoint(right, bottom));
        };
        ASSERT_TRUE(RelayoutBar(view, k.bar));
        ASSERT_FALSE(band.isEmpty());
        EXPECT_EQ(band.right() < size.width(), k.bounded) << band.right();
        PaintScoreWindowInto(view, shown, band & shown.rect());
        Compose(4);
        QImage fresh(size, QImage::Format_RGB32);
        PaintScoreWindowInto(view, fresh, fresh.rect());
        EXPECT_TRUE(shown == fresh);
        SetPitchStep(note, step);
        SetRelativeWidth(note, EntryWidth(4));
        view.InvalidateBand = nullptr;
    }
}

// Words in a line's last bar that would run past the line's end end there
// on a page, reaching back over the bars before, and closing words at the
// piece's last note end at it. A key in that bar repaints as far back as
// its words stand, before the key and after it, and no further: the band
// stays off the line's start, and the repaint gives the fresh page.
TEST_F(PageCompositionTest, AKeyInALinesLastBarRepaintsAsFarBackAsItsWordsStand)
{
    Start();
    Line(0);
    Line(3, 5); // item 4: bars 3 to 7
    Line(8, 4); // item 5: bars 8 to 11, the piece's end
    enum TKey { Pitch, DeleteWords, LastNoteToRest };
    const struct {
        const char* Name;
        int Item;
        int Bar;
        const char* Words;
        double At; // where the words stand in the bar
        TKey Key;
    } cases[] = {
        { "a short word, a note's pitch", 4, 7, "dolce", 1, Pitch },
        { "words run past the line's end, deleted", 4, 7,
            "Durchaus mit geheimnisvoll schwermuetigem Ausdruck", 97, DeleteWords },
        { "closing words lose the piece's last note", 5, 11,
            "und ganz langsam, wie aus weiter Ferne verklingend", 97, LastNoteToRest },
    };
    const QSize size(1100, 1450);
    Modes.CommandBusy = true; // no marks
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TBar* bar = work.VoiceList[0]->Bars[k.Bar];
        bar->TextLines.push_back(k.Words);
        TScoreElement* words = AddViewSymbol(bar, k.At, KindWord, 30);
        SetElementByte(words, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
        TScoreElement* note = bar->Elements[k.At > 1 ? 3 : 0];
        // Closing words stand at a bar's last note: here its only one.
        const auto restsBefore = [&](int kind) {
            for (int i = 0; k.Key == LastNoteToRest && i < 3; ++i)
                SetElementKind(bar->Elements[i], kind);
        };
        restsBefore(KindRest);
        Compose(k.Item);
        QImage shown(size, QImage::Format_RGB32);
        PaintScoreWindowInto(view, shown, shown.rect());
        const int64_t lineStart = int64_t { LineStart(k.Item == 4 ? 1 : 2) } * view.ZoomNum / view.ZoomDen;
        const int step = GetPitchStep(note);
        if (k.Key == Pitch)
            SetPitchStep(note, 24);
        else if (k.Key == DeleteWords)
            bar->Elements.Extract(bar->Elements.IndexOf(words));
        else
            SetElementKind(note, KindRest);
        QRect band;
        view.InvalidateBand = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
            band = QRect(QPoint(left, top), QPoint(right, bottom));
        };
        ASSERT_TRUE(RelayoutBar(view, k.Bar));
        ASSERT_FALSE(band.isEmpty());
        EXPECT_GT(band.left(), lineStart);
        PaintScoreWindowInto(view, shown, band & shown.rect());
        Compose(k.Item);
        QImage fresh(size, QImage::Format_RGB32);
        PaintScoreWindowInto(view, fresh, fresh.rect());
        EXPECT_TRUE(shown == fresh);
        SetPitchStep(note, step);
        SetElementKind(note, 6);
        restsBefore(6);
        if (k.Key != DeleteWords)
            bar->Elements.Extract(bar->Elements.IndexOf(words));
        bar->TextLines.pop_back();
        view.InvalidateBand = nullptr;
    }
}

// The marks of a page are measured like the concept line's: the window puts
// back only where they were and paints only where they go, so the measure
// must hold every pixel they change, and taking them off must give back
// the unmarked picture. An item other than a system line draws no marks.
TEST_F(PageCompositionTest, PageMarksAreMeasuredAndTakenOffWhereTheyLie)
{
    Start();
    Line(0);
    Line(3);
    Space(300);
    Compose(4);
    QImage image(1100, 1450, QImage::Format_RGB32);
    const auto draw = [&](bool whole, bool marks) {
        QPainter painter(&image);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        if (whole)
            PaintScoreWindow(view, target, image.rect());
        else
            DrawSelectionMarks(view, target, marks);
    };
    Modes.CommandBusy = true;
    draw(true, false);
    Modes.CommandBusy = false;
    SelectPageItem(view, true, 4, false); // places the cursor on the line
    const QImage clean = image.copy();
    for (int b = 3; b < 6; ++b)
        for (int i = 0; i < GetBar(0, b)->Elements.Count(); ++i) {
            SCOPED_TRACE(std::to_string(b) + "/" + std::to_string(i));
            Cursor.Stiak = 0;
            Cursor.Taak = b;
            Cursor.Elak = i;
            FreeListWithItems(&ActiveBuffer());
            AddToSelection(&ActiveBuffer(), 0, b, 0, i);
            draw(false, true);
            ASSERT_TRUE(view.MarkArea);
            EXPECT_FALSE(view.MarkArea->isEmpty());
            EXPECT_LT(view.MarkArea->width(), 100);
            QRect changed;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != clean.pixel(x, y))
                        changed |= QRect(x, y, 1, 1);
            EXPECT_FALSE(changed.isEmpty());
            EXPECT_TRUE(view.MarkArea->contains(changed)) << changed.x() << "," << changed.y();
            EXPECT_EQ(MarkBounds(view, clean, QPoint()), view.MarkArea);
            draw(false, false);
            EXPECT_TRUE(image == clean);
        }
    FreeListWithItems(&ActiveBuffer());
    Cursor.aktzeile = 5; // the space
    EXPECT_EQ(MarkBounds(view, clean, QPoint()), QRect());
}

TEST_F(PageCompositionTest, TheLayoutViewComposesOnceAndPaintsABlankPageOnItsPaper)
{
    Start();
    Line(0);
    Break();
    Break();
    Line(3);
    Cursor.aktzeile = 4; // the blank page 2
    int relayouts = 0;
    MainWindowHooks().notenscrollResize = [&] {
        ++relayouts;
        LayoutConceptView(view, 1200, 400);
    };
    QImage window(1200, 400, QImage::Format_RGB32);
    const auto paint = [&] {
        window.fill(Qt::red);
        QPainter painter(&window);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, window.rect());
    };
    MainWindowHooks().GetViewPositions = [](int32_t& h, int32_t& v) {
        h = 70000; // kept in 16 bits
        v = 12;
    };
    paint();
    paint();
    EXPECT_EQ(relayouts, 1);
    EXPECT_EQ(layout->ScrollX, 70000 - 65536);
    EXPECT_EQ(layout->ScrollY, 12);
    EXPECT_EQ(ViewState.CurrentPage, 2);
    EXPECT_TRUE(view.PageSystems.empty());
    // 100 % on a window wider than the paper: the paper is centred.
    const int paperLeft = (1200 - 595 * 8 / 5) / 2;
    EXPECT_EQ(ViewState.PageViewMarginX, paperLeft * 5);
    EXPECT_EQ(window.pixel(paperLeft + 50, 100), qRgb(255, 255, 255));
    EXPECT_EQ(window.pixel(paperLeft / 2, 100), qRgb(171, 171, 171));
    Cursor.aktzeile = 6;
    ResetBarColumns(view, false);
    paint();
    paint();
    EXPECT_EQ(relayouts, 2);
    EXPECT_EQ(view.PageSystems.size(), 1u);
}

TEST_F(PageCompositionTest, TheToolDrawsEveryPageOfAWrittenLayoutAndRefusesAnEmptyOne)
{
    // A balanced double-sided layout with a space, a one-shot indent and a
    // blank second page.
    Setup(1, 1, 40, 90);
    Indent(0, 0, true);
    Sheet();
    Line(0);
    Space(300);
    Indent(300, 200, false);
    Line(3);
    Break();
    Break();
    Line(6);
    Line(9);
    work.LayoutList.Add(std::make_unique<TLayout>()); // empty
    TMemoryStream stream;
    ASSERT_TRUE(WriteWork(work, stream, false));
    const auto path = std::filesystem::path(MVD_BINARY_DIR) / "page-composition.mvd";
    WriteFileBytes(path, stream.Data);
    scope.reset();

    const auto png = std::filesystem::path(MVD_BINARY_DIR) / "page-composition.png";
    struct TCase {
        int layout;
        int page;
        bool guides;
        TConceptRenderResult result;
    };
    const TCase cases[] = {
        { 0, 1, false, TConceptRenderResult::Written },
        { 0, 2, true, TConceptRenderResult::Written },
        { 0, 3, false, TConceptRenderResult::Written },
        { 0, 4, false, TConceptRenderResult::Usage },
        { 1, 1, false, TConceptRenderResult::Usage },
        { 2, 1, false, TConceptRenderResult::Usage },
    };
    for (const TCase& k : cases) {
        std::filesystem::remove(png);
        FreeAllVoices(CurrentWork());
        Cursor = TCursorState {};
        TLayoutRenderRequest request;
        request.Path = path.string();
        request.Out = png.string();
        request.Layout = k.layout;
        request.PageGiven = true;
        request.Page = k.page;
        request.Guides = k.guides;
        TLayoutPages pages;
        std::string problem;
        EXPECT_EQ(RenderLayoutPage(request, pages, problem), k.result) << k.layout << "/" << k.page << " " << problem;
        EXPECT_EQ(std::filesystem::exists(png), k.result == TConceptRenderResult::Written);
        if (k.layout == 0) {
            EXPECT_EQ(pages.Last, 3);
        }
        if (k.layout == 1) {
            EXPECT_EQ(problem, "Layout ist leer und kann nicht angezeigt werden!");
        }
    }
    FreeAllVoices(CurrentWork());
    Cursor.CurrentLayout = -1;
}

} // namespace
} // namespace mvd::test
