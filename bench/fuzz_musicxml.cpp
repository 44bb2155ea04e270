// libFuzzer target: any byte string opened as a MusicXML file must import or
// be refused, never crash or hang; what imports is formatted as the open
// command formats it, and written as a work file.
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "MusicXmlImport.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooks = [] {
        mvd::InstallEditingHooks();
        return true;
    }();
    (void)hooks;
    mvd::TWork work;
    work.ParameterSet = mvd::DefaultParameterSet();
    mvd::TActiveWorkScope scope(work);
    if (!mvd::ImportMusicXmlBytes(data, size))
        return 0;
    const uint8_t* formatSet = work.ParameterSet.FormatSetBytes(2);
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            mvd::EditingHooks().FormatBar(bar.get(), formatSet);
    mvd::TMemoryStream stream;
    mvd::WriteWork(work, stream, false);
    return 0;
}
