// Writes the work whose layout shows every kind of page item (the render
// tool's fixture bench/fixtures/layout-work.mvd); with PAGES, the same work
// whose one layout is that many pages, each naming its number.
//
//   mvd_make_layout_work OUT.mvd [PAGES]
#include "LayoutWork.h"
#include "PageLayouts.h"

#include "Cp1252.h"
#include "MemoryStream.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int pages = argc == 3 ? std::atoi(argv[2]) : 0;
    if (argc < 2 || argc > 3 || (argc == 3 && pages < 1)) {
        std::fprintf(stderr, "Aufruf: mvd_make_layout_work AUSGABE.mvd [SEITEN]\n");
        return 2;
    }
    // The JPEG writer is a plugin found through the application object, and
    // measuring the rich text for the page breaks needs fonts.
    QGuiApplication app(argc, argv);
    mvd::TWork work;
    const mvd::TActiveWorkScope scope(work);
    mvd::bench::BuildLayoutWork(work);
    if (pages > 0) {
        work.LayoutList.Clear();
        mvd::test::AddPageLayout(work, "Lang", pages);
    }
    mvd::TMemoryStream stream;
    mvd::WriteWork(work, stream, false);
    if (std::string problem; !mvd::SaveWorkStreamToFile(stream, argv[1], problem)) {
        std::fprintf(stderr, "%s\n", mvd::Cp1252ToUtf8(problem).c_str());
        return 3;
    }
    return 0;
}
