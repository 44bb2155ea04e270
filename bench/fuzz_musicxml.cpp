// libFuzzer target: any byte string opened as a MusicXML file must import or
// be refused, never crash or hang; what imports is formatted as the open
// command formats it, written as a work file and its first bars built as
// playback data (the directives of dynamics, hairpins, tempo marks and
// arpeggios, and octave lines); the import's report is worded.
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "MidiSystem.h"
#include "MusicXmlImport.h"
#include "PlaybackBuild.h"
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
    const bool imported = mvd::ImportMusicXmlBytes(data, size);
    (void)mvd::ImportLosses().Text();
    if (!imported)
        return 0;
    const uint8_t* formatSet = work.ParameterSet.FormatSetBytes(2);
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            mvd::EditingHooks().FormatBar(bar.get(), formatSet);
    mvd::TMemoryStream stream;
    mvd::WriteWork(work, stream, false);
    static mvd::TMidiSystem* const system = new mvd::TMidiSystem;
    for (const auto& voice : work.VoiceList)
        voice->Header.PlaybackState = 1;
    mvd::TPlaybackRequest request = mvd::MidiExportRequest();
    request.ToBar = 31;
    mvd::BuildPlaybackMidiData(*system, request);
    return 0;
}
