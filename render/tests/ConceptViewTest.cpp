// The concept view drawn from a work: bar columns, the line, the render
// tool's image, spacing a musician can check and the view's re-layouts.
#include "BarColumns.h"
#include "ConceptRender.h"
#include "Hooks.h"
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

#include "QtTestApp.h"
#include "TestFiles.h"
#include "ViewWorks.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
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
        QPainter painter(&image);
        TCanvas canvas(painter);
        TDrawContext target;
        InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        PaintScoreWindow(view, target, clip);
        return image;
    }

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

} // namespace
} // namespace mvd::test
