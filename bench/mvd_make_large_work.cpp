// Writes a work of many voices of full bars, all on the concept sheet, for
// the key-path benchmark: mvd_make_large_work OUT.mvd [VOICES] [BARS]
#include "ViewWorks.h"

#include "Work.h"
#include "WorkSaving.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::cerr << "Aufruf: mvd_make_large_work WERK.mvd [STIMMEN] [TAKTE]\n";
        return 2;
    }
    const int voices = argc > 2 ? std::atoi(argv[2]) : 200;
    const int bars = argc > 3 ? std::atoi(argv[3]) : 500;
    if (voices < 1 || bars < 1 || voices > 1000 || bars > 10000) {
        std::cerr << "Aufruf: mvd_make_large_work WERK.mvd [STIMMEN] [TAKTE]\n";
        return 2;
    }
    mvd::test::BuildLargeWork(mvd::CurrentWork(), voices, bars);
    const mvd::TSaveResult result = mvd::SaveWork(argv[1], true, false);
    (void)result;
    return 0;
}
