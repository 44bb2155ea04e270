/*
 * Gives every caller the same TMvdDataModule, created on the first call as a function-local
 * static.
 */
#include "DataModule.h"

namespace mvd {

TMvdDataModule& MvdDataModule()
{
    static TMvdDataModule module;
    return module;
}

} // namespace mvd
