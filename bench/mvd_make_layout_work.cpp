// Writes the work whose layout shows every kind of page item (the render
// tool's fixture bench/fixtures/layout-work.mvd).
//
//   mvd_make_layout_work OUT.mvd
#include "LayoutWork.h"

#include "Cp1252.h"
#include "MemoryStream.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: mvd_make_layout_work AUSGABE.mvd\n");
        return 2;
    }
    // The JPEG writer is a plugin found through the application object, and
    // measuring the rich text for the page breaks needs fonts.
    QGuiApplication app(argc, argv);
    mvd::TWork work;
    const mvd::TActiveWorkScope scope(work);
    mvd::bench::BuildLayoutWork(work);
    mvd::TMemoryStream stream;
    mvd::WriteWork(work, stream, false);
    if (std::string problem; !mvd::SaveWorkStreamToFile(stream, argv[1], problem)) {
        std::fprintf(stderr, "%s\n", mvd::Cp1252ToUtf8(problem).c_str());
        return 3;
    }
    return 0;
}
