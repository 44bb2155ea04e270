// mvd_midi IN OUT.mid [--marked]
// Opens IN as the program opens it (".mvd", ".~mvd", ".xml", ".cap"), marks
// every voice the playback dialog lists for playback as its "alle" button
// does (with --marked the work's own marks stay), builds the playback data
// as the dialog's "als Midi-Datei speichern" does and saves OUT. A file that
// cannot be opened or written gives exit status 1 and the program's message
// on stderr.
#include "Cp1252.h"
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MidiSystem.h"
#include "MusicXmlImport.h"
#include "PlaybackBuild.h"
#include "ProcessState.h"
#include "Work.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace mvd;

std::string UpperExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s\n", Cp1252ToUtf8(text).c_str()); }

// The playback dialog lists voices without tablature, "none" and unknown
// clefs.
bool ListedForPlayback(TVoice* voice)
{
    for (int i = 0; i < voice->Bars.Count(); ++i) {
        const int clef = voice->Bars[i]->Header.Clef & 63;
        if (clef == 10 || clef == 11 || clef > 15)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool marked = argc == 4 && std::strcmp(argv[3], "--marked") == 0;
    if (argc != 3 && !marked) {
        std::fprintf(stderr, "Aufruf: mvd_midi EIN AUS.mid [--marked]\n");
        return 2;
    }
    const std::string in = argv[1];
    const std::string ext = UpperExtension(in);
    if (ext != "MVD" && ext != "~MVD" && ext != "XML" && ext != "CAP") {
        PrintMessage("Unbekanntes Dateiformat: " + in);
        return 1;
    }
    InstallEditingHooks();
    MainWindowHooks().ShowMessage = PrintMessage;
    MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
    CurrentWork().ParameterSet = DefaultParameterSet();
    Entry.InputTemplate = DefaultNote;
    if (!OpenWorkWhole(in, false))
        return 1;
    if (!marked)
        for (int i = 0; i < VoiceList().Count(); ++i)
            if (ListedForPlayback(VoiceList().Get(i)))
                VoiceList().Get(i)->Header.PlaybackState = 1;
    TMidiSystem midi;
    if (!BuildPlaybackMidiData(midi, MidiExportRequest()) || !SaveMidiFile(midi.MidiData2, argv[2]))
        return 1;
    return 0;
}
