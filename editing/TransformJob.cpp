/*
 * Keeps the process-wide transform job, moves a format set between the parameter set and the job,
 * and holds the wait cursor for the length of a scope.
 */
#include "TransformJob.h"

#include "FormatSet.h"
#include "Hooks.h"
#include "Work.h"

#include <algorithm>

namespace mvd {

TTransformJob& TransformJob()
{
    // Clef 0 here, whereas a fresh TTransformJob has Clef -1.
    static TTransformJob job = [] {
        TTransformJob zero;
        zero.Clef = 0;
        return zero;
    }();
    return job;
}

void CopyChosenFormatSet(TTransformJob& job)
{
    const TFormatSet set = FormatSetByNumber(ParameterSet(), job.FormatSetChoice);
    std::copy_n(set.Stored.begin(), job.FormatSet.size(), job.FormatSet.begin());
    // Bytes 72 and 73 form the word low byte first: 0x34 and 0x12 give 0x1234; JobFormatSet splits
    // it back the same way.
    job.FormatSetWord = static_cast<uint16_t>(set.Stored[72] | set.Stored[73] << 8);
}

TFormatSet JobFormatSet(const TTransformJob& job)
{
    TFormatSet set;
    std::copy(job.FormatSet.begin(), job.FormatSet.end(), set.Stored.begin());
    set.Stored[72] = static_cast<uint8_t>(job.FormatSetWord);
    set.Stored[73] = static_cast<uint8_t>(job.FormatSetWord >> 8);
    return set;
}

THourglassScope::THourglassScope()
{
    MainWindowHooks().SetHourglass(true);
}

THourglassScope::~THourglassScope()
{
    MainWindowHooks().SetHourglass(false);
}

} // namespace mvd
