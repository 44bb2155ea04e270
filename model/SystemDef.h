// Layout sheets: which voices a system shows and in which order. Only the
// staff-to-voice assignment is held so far.
#pragma once

#include "OwnedList.h"

#include <cstdint>
#include <string>

namespace mvd {

struct TStaffEntry {
    int32_t Voice = -1;
};

using TSystemZeilenListe = TOwnedList<TStaffEntry>;

struct TSystemDef {
    uint8_t Id = 0;
    std::string Name;
    TSystemZeilenListe Staves;
};

} // namespace mvd
