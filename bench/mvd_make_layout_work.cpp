// Writes the work whose layout shows every kind of page item (the render
// tool's fixture bench/fixtures/layout-work.mvd).
//
//   mvd_make_layout_work OUT.mvd
#include "LayoutWork.h"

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
    if (!mvd::SaveStreamToFile(stream, argv[1])) {
        std::fprintf(stderr, "Datei kann nicht geschrieben werden: %s\n", argv[1]);
        return 3;
    }
    return 0;
}
