// Build tool: writes the shipped parameter file "standard.ovp" from the
// built-in parameter set, so the two never differ.
#include "DefaultParameterSet.h"
#include "MemoryStream.h"
#include "ParameterSet.h"
#include "RecordCodecs.h"
#include "SystemDef.h"
#include "WorkSaving.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_standard_ovp OUT.ovp\n");
        return 2;
    }
    const mvd::TParameterSet set = mvd::DefaultParameterSet();
    mvd::TSystemDef sheet;
    mvd::InitSystemDefDefaults(&sheet);
    sheet.NoteDensity = 80;
    mvd::TMemoryStream stream;
    mvd::WriteParameterSet(stream, set, sheet.NoteDensity, sheet.SheetOptions.data());
    return mvd::SaveStreamToFile(stream, argv[1]) ? 0 : 1;
}
