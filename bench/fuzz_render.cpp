// libFuzzer target: bytes that load as a work are laid out as a concept line
// at 20 % with a bounded width and painted into a small image, and a page of
// each of the first layouts is composed and drawn with its guides, stepped
// through and drawn for output; nothing may crash, overflow or read outside
// a table.
#include "ConceptRender.h"
#include "MemoryStream.h"
#include "Layout.h"
#include "MusicFont.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreView.h"
#include "Selection.h"
#include "ViewState.h"
#include "Work.h"
#include "WorkFile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "fuzz_render";
    static char* argv[] = { name, nullptr };
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    static const bool font = !mvd::RegisterMusicFont().isEmpty();
    (void)font;
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App();
    mvd::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    mvd::TWork work;
    if (!mvd::LoadWork(work, stream, true))
        return 0;
    mvd::TActiveWorkScope scope(work);
    mvd::Cursor = mvd::TCursorState {};
    mvd::Cursor.Taak = work.Header.CursorBar;
    mvd::Cursor.Stiak = work.Header.CursorVoice;
    mvd::Cursor.Elak = 0;
    mvd::ViewState = mvd::TViewState {};
    mvd::SetToolColours();
    work.Header.ViewSettings.Zoom = 40;
    mvd::TScoreViewContext view;
    mvd::InitScoreView(view, nullptr);
    mvd::LayoutConceptView(view, 400, 300);
    QImage image(400, 300, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        mvd::TCanvas canvas(painter);
        mvd::TDrawContext target;
        mvd::InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        mvd::PaintScoreWindow(view, target, QRect(0, 0, 400, 300));
        mvd::DrawSelectionMarks(view, target, false);
        mvd::RelayoutBar(view, mvd::Cursor.Taak);
        mvd::ScrollLineForward(view, mvd::ViewState.VisibleArea.Right, false);
        mvd::PaintScoreWindow(view, target, QRect(10, 10, 200, 100));
    }
    // Pages of the first layouts, with the current item where the file left it.
    for (int layout = 0; layout < std::min(work.LayoutList.Count(), 3); ++layout) {
        const int items = work.LayoutList.Get(layout)->Items.Count();
        mvd::Cursor.CurrentLayout = layout;
        mvd::Cursor.aktzeile = items > 0 ? work.LayoutList.Get(layout)->SavedItemIndex % items : 0;
        view.ShowGuideLines = 1;
        int32_t width = 0;
        int32_t height = 0;
        mvd::LayoutPageView(view, 400, width, height);
        view.ZoomNum = 10;
        view.ZoomDen = 250;
        QImage page(400, 300, QImage::Format_RGB32);
        QPainter painter(&page);
        mvd::TCanvas canvas(painter);
        mvd::TDrawContext target;
        mvd::InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
        mvd::PaintScoreWindow(view, target, QRect(0, 0, 400, 300));
        view.DrawContext = target;
        mvd::SelectPageItem(view, true, -1, true);
        mvd::SelectPageItem(view, false, -1, false);
        view.DrawContext.Canvas = nullptr;
        mvd::ViewState.RenderingOutput = true;
        int progress = 0;
        mvd::DrawPage(view, target, QRect(0, 0, width, height), mvd::ViewState.CurrentPage, progress, 1);
        mvd::ViewState.RenderingOutput = false;
    }
    mvd::Cursor.CurrentLayout = -1;
    mvd::DoneScoreView(view);
    return 0;
}

#ifdef MVD_FUZZ_STANDALONE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Without libFuzzer: feeds each file named on the command line once.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%d inputs\n", argc - 1);
    return 0;
}
#endif
