// Writes the page-output benchmark's score: 22 staves, 44 bars, an eleven-page
// layout, from a seed.
//
//   mvd_make_print_work OUT.mvd [SEED]
#include "PrintWork.h"

#include "Cp1252.h"
#include "MemoryStream.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Accepts the output path and an optional seed; any other argument count is a usage error with
    // exit status 2.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "Aufruf: mvd_make_print_work AUSGABE.mvd [STARTWERT]\n");
        return 2;
    }
    mvd::TWork work;
    const mvd::TActiveWorkScope scope(work);
    // Without a seed argument the seed is 19; the returned count of notes and rests is printed
    // only after the file has been saved.
    const int events
        = mvd::bench::BuildPrintWork(work, argc == 3 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 19);
    mvd::TMemoryStream stream;
    mvd::WriteWork(work, stream, false);
    // A failed save prints the message converted from CP1252 to UTF-8 and exits with 3.
    if (std::string problem; !mvd::SaveWorkStreamToFile(stream, argv[1], problem)) {
        std::fprintf(stderr, "%s\n", mvd::Cp1252ToUtf8(problem).c_str());
        return 3;
    }
    std::printf("%d Noten und Pausen\n", events);
    return 0;
}
