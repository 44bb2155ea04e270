// Real scores opened as the open command opens them and laid out on a new
// A4 layout, checked as a musician checks a page against a printed edition:
// systems per page, pages, and lyric syllables that never run into each
// other.
#include "../../model/tests/ModelTestSupport.h"
#include "PageDrawing.h"
#include "QtTestApp.h"
#include "TestData.h"

#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "PageBreaking.h"
#include "PageComposition.h"
#include "PageItems.h"
#include "SystemDefLookups.h"
#include "PlainDeviceMetric.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "WorkSaving.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mvd {
namespace {

namespace fs = std::filesystem;

// A device that keeps the texts drawn on it, each with its baseline and its
// horizontal extent in device pixels.
struct TDrawnText {
    double Left = 0;
    double Right = 0;
    double Baseline = 0;
    QString Text;
    QString Family;
};

class TTextEngine : public QPaintEngine {
public:
    explicit TTextEngine(std::vector<TDrawnText>& texts)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , texts_(texts)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform_ = state.transform();
    }
    // Every pair of forms that QPaintEngine defines by each other.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QPointF start = transform_.map(p);
        const QPointF end = transform_.map(p + QPointF(item.width(), 0));
        texts_.push_back({ std::min(start.x(), end.x()), std::max(start.x(), end.x()), start.y(), item.text(),
            item.font().family() });
    }
    Type type() const override { return QPaintEngine::User; }

private:
    std::vector<TDrawnText>& texts_;
    QTransform transform_;
};

class TTextDevice : public QPaintDevice {
public:
    TTextDevice()
        : engine_(texts)
    {
    }
    QPaintEngine* paintEngine() const override { return const_cast<TTextEngine*>(&engine_); }
    std::vector<TDrawnText> texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        if (const std::optional<int> value = PlainDeviceMetric(metric, 4000, 4000, 96, 96))
            return *value;
        return QPaintDevice::metric(metric);
    }

private:
    TTextEngine engine_;
};

class ImportedScorePagesTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        test::App();
        RegisterMusicFont();
        ResetScoreDrawState();
        ViewState = TViewState {};
        InstallEditingHooks();
        MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
        // As the program's first work: the standard parameter set, its
        // concept sheet, Arial for the texts.
        TWork& work = CurrentWork();
        work.ParameterSet = DefaultParameterSet();
        work.Header.AccidentalsRestOfBar = 1;
        InitConceptSystemDef(work.ConceptSystemDef);
        for (int n = 1; n <= 13; ++n) {
            TFontTableEntry entry;
            entry.Id = static_cast<uint8_t>(n);
            entry.Font.Name = "Arial";
            entry.Font.Size = 10;
            work.Header.FontTable.push_back(entry);
        }
        char pattern[] = "/tmp/mvd-score-pages-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        InitScoreView(view, nullptr);
        view.ZoomNum = 50;
        view.ZoomDen = 250;
    }
    void TearDown() override
    {
        DoneScoreView(view);
        fs::remove_all(dir);
        ResetScoreDrawState();
        ViewState = TViewState {};
        test::ModelTest::TearDown();
    }

    // Opens a sample score (or one of the folder) under a ".xml" name and
    // lays it out on a new layout.
    bool OpenOnNewLayout(const char* name, const char* folder = "samples")
    {
        const fs::path copy = dir / "score.xml";
        fs::copy_file(test::TestDataDir() / "musicxml" / folder / name, copy, fs::copy_options::overwrite_existing);
        if (!OpenWorkWhole(copy.string(), false))
            return false;
        AppendNewLayout();
        return true;
    }

    std::vector<int> SystemsPerPage()
    {
        std::vector<int> pages(1, 0);
        for (const auto& item : LayoutList()[Cursor.CurrentLayout]->Items) {
            if (item->As<TPageBreakItem>())
                pages.push_back(0);
            else if (item->As<TSystemLine>())
                ++pages.back();
        }
        return pages;
    }

    std::vector<TDrawnText> DrawnTexts(int page)
    {
        TTextDevice device;
        test::DrawOutputPage(view, device, page);
        return device.texts;
    }

    // Neighbouring words of one text line that run into each other, on
    // every page: the lyric syllables, with the hyphens and extenders
    // between them left aside.
    std::vector<std::string> RunningTogether()
    {
        std::vector<std::string> found;
        const TLayout& layout = *LayoutList()[Cursor.CurrentLayout];
        const int pages = CountPages(layout.Items);
        for (int page = 1; page <= pages; ++page) {
            std::map<long, std::vector<TDrawnText>> rows;
            for (const TDrawnText& t : DrawnTexts(page)) {
                const QString word = t.Text.trimmed();
                if (t.Family != QStringLiteral("Arial") || word.isEmpty() || word == QStringLiteral("-")
                    || word == QStringLiteral("_"))
                    continue;
                rows[std::lround(t.Baseline)].push_back(t);
            }
            for (auto& [baseline, row] : rows) {
                std::sort(row.begin(), row.end(), [](const TDrawnText& a, const TDrawnText& b) { return a.Left < b.Left; });
                for (size_t i = 1; i < row.size(); ++i)
                    if (row[i].Left < row[i - 1].Right)
                        found.push_back("page " + std::to_string(page) + ": " + row[i - 1].Text.toStdString() + " | "
                            + row[i].Text.toStdString());
            }
        }
        return found;
    }

    fs::path dir;
    TScoreViewContext view;
};

TEST_F(ImportedScorePagesTest, SongsFillTheirPagesAndTheirSyllablesStandApart)
{
    MVD_REQUIRE_TESTDATA("musicxml/samples");
    const struct {
        const char* Name;
        std::vector<int> Systems;
    } songs[] = {
        // Under the title block, four to six bars a system; a system moves
        // up to the page before whenever its staves fit there.
        { "Dichterliebe01.musicxml", { 3, 3, 3 } },
        { "BeetAnGeSample.musicxml", { 3, 2 } },
        { "Telemann.musicxml", { 3, 3 } },
        { "Chant.musicxml", { 1 } },
        // A last page of one short system is spared: the lines before take
        // its bars.
        { "MozartTrio.musicxml", { 2, 2 } },
    };
    for (const auto& song : songs) {
        ASSERT_TRUE(OpenOnNewLayout(song.Name)) << song.Name;
        EXPECT_EQ(SystemsPerPage(), song.Systems) << song.Name;
        EXPECT_EQ(RunningTogether(), std::vector<std::string> {}) << song.Name;
    }
}

// A band's score of eleven staves (voice, four horns, guitar, bass,
// keyboard, drums) whose horn staves carry words, "Vocals" cues, tempo
// marks and columns of stacked chord texts: every system stands whole on
// one page (three were split into two staff groups, each on a page of its
// own, and the long names of the second group stood off the paper), and no
// ink comes within 3 points of the paper's sides or past the bottom margin.
TEST_F(ImportedScorePagesTest, ABandScoresSystemsStandWholeOnTheirPages)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    ASSERT_TRUE(OpenOnNewLayout("jazz.xml", "scores"));
    TLayoutPages pages;
    std::string problem;
    ASSERT_TRUE(EnterLayoutPage(Cursor.CurrentLayout, false, 0, pages, problem)) << problem;
    const TLayoutItemList& items = LayoutList()[Cursor.CurrentLayout]->Items;
    const int staves = ConceptSystemDef().Staves.Count();
    ASSERT_EQ(staves, 11);
    std::vector<int> firstBars;
    for (const auto& item : items)
        if (const TSystemLine* line = item->As<TSystemLine>()) {
            const TSystemDef* sheet = FindSheetInItems(items, line->BarEntries.front().SheetId);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->Staves.Count(), staves) << "bar " << line->BarEntries.front().Bar + 1;
            firstBars.push_back(line->BarEntries.front().Bar);
        }
    EXPECT_TRUE(std::adjacent_find(firstBars.begin(), firstBars.end()) == firstBars.end()) << "a system split";
    const TPageSetup setup = LayoutPageSetup();
    for (int page = pages.First; page <= pages.Last; ++page) {
        const test::TInkClearance ink = test::InkClearance(view, page);
        EXPECT_GE(std::min({ ink.Left, ink.Top, ink.Right }), 3) << "page " << page;
        EXPECT_GE(ink.Bottom, setup.BottomMargin - 0.5) << "page " << page;
    }
}

} // namespace
} // namespace mvd
