#include "LayoutLookups.h"

namespace mvd {

// Layouts do not hold system lines yet, so no layout shows any bar.
bool FindSystemLineOfVoice(int, int, int, int&, int&)
{
    return false;
}

int NearestShownBar(int, int, int, bool)
{
    return -1;
}

} // namespace mvd
