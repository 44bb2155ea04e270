// Looks into bars that the import tests read back.
#pragma once

#include "Bar.h"

#include <vector>

namespace mvd::test {

inline std::vector<TScoreElement*> ElementsOfKind(TBar* bar, int kind)
{
    std::vector<TScoreElement*> out;
    for (const TElementPtr& e : bar->Elements)
        if (GetElementKind(e.get()) == kind)
            out.push_back(e.get());
    return out;
}

} // namespace mvd::test
