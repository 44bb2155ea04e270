// libFuzzer target: any byte string read as a capella file must give its
// records or be refused, never crash, hang or allocate without bound; what
// is read is imported with every staff, formatted as the voice-import
// command formats it, and written as a work file. A refused import leaves
// the work as it was.
#include "CapellaFile.h"
#include "CapellaImport.h"
#include "ChangeDetection.h"
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooks = [] {
        mvd::InstallEditingHooks();
        return true;
    }();
    (void)hooks;
    try {
        const mvd::TCapFile file = mvd::ReadCapellaFile(data, size);
        (void)file;
    } catch (const mvd::ECapellaFormat&) {
    }
    mvd::TWork work;
    work.ParameterSet = mvd::DefaultParameterSet();
    mvd::TActiveWorkScope scope(work);
    const uint64_t before = mvd::ComputeWorkDigest(work);
    std::vector<int> voices;
    if (!mvd::ImportCapellaBytes(data, size, "fuzz.cap", voices)) {
        if (mvd::ComputeWorkDigest(work) != before)
            std::abort();
        return 0;
    }
    const uint8_t* formatSet = work.ParameterSet.FormatSetBytes(2);
    for (int v : voices)
        for (const auto& bar : work.VoiceList[v]->Bars)
            mvd::EditingHooks().FormatBar(bar.get(), formatSet);
    mvd::TMemoryStream stream;
    mvd::WriteWork(work, stream, false);
    return 0;
}
