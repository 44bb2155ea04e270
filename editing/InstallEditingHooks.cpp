#include "InstallEditingHooks.h"

#include "BarFormatting.h"
#include "Hooks.h"
#include "ProcessState.h"

namespace mvd {

void InstallEditingHooks()
{
    EditingHooks().FormatBar = [](TBar* bar, const uint8_t* formatSet) {
        if (formatSet)
            FormatBar(bar, FormatSetFromBytes(formatSet));
    };
    EditingHooks().SetEntryVariant = [](int variant) { Entry.EntryVariant = static_cast<uint8_t>(variant); };
}

} // namespace mvd
