#include "TransformJob.h"

namespace mvd {

TTransformJob& TransformJob()
{
    static TTransformJob job = [] {
        TTransformJob zero;
        zero.Clef = 0;
        return zero;
    }();
    return job;
}

} // namespace mvd
