// What the benchmarks of the real window on a large work share: the work
// built in code in place of the open one, and milliseconds of a stretch.
#pragma once

#include "BenchWindow.h"
#include "Work.h"

#include "ViewWorks.h"

#include <chrono>

namespace mvd::bench {

// Voices x bars in place of the open work, every voice on the concept
// sheet.
inline void ReplaceWithLargeWork(int voices, int bars)
{
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    while (work.ConceptSystemDef.Staves.Count() > 0)
        work.ConceptSystemDef.Staves.Extract(0);
    test::BuildLargeWork(work, voices, bars);
}

inline double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace mvd::bench
