#include "LyricConnectors.h"

namespace mvd {

bool DrawLyricToNextSyllable(TDrawContext, TPtrList&, TBar&, int, int, int)
{
    return false;
}

} // namespace mvd
