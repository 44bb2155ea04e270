#include "InstallEditingHooks.h"

#include "BarFormatting.h"
#include "Hooks.h"

namespace mvd {

void InstallEditingHooks()
{
    EditingHooks().FormatBar = [](TBar* bar, const uint8_t* formatSet) {
        if (formatSet)
            FormatBar(bar, FormatSetFromBytes(formatSet));
    };
}

} // namespace mvd
