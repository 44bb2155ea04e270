// mvd_midi IN OUT.mid [--marked]
// Opens IN as the program opens it (".mvd", ".~mvd", ".xml", ".musicxml", ".cap"), marks
// every voice the playback dialog lists for playback as its "alle" button
// does (with --marked the work's own marks stay), builds the playback data
// as the dialog's "als Midi-Datei speichern" does and saves OUT. A file that
// cannot be opened or written gives exit status 1 and the program's message
// on stderr.
#include "MidiSystem.h"
#include "PlaybackBuild.h"
#include "PlaybackVoices.h"
#include "ToolInput.h"
#include "Work.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace mvd;

int main(int argc, char** argv)
{
    const bool marked = argc == 4 && std::strcmp(argv[3], "--marked") == 0;
    if (argc != 3 && !marked) {
        std::fprintf(stderr, "Aufruf: mvd_midi EIN AUS.mid [--marked]\n");
        return 2;
    }
    // The same opener as mvd_convert: a MusicXML file lands in the silent
    // new work the program starts with and keeps its playback options.
    if (!OpenToolInput(argv[1]))
        return 1;
    if (!marked)
        for (int i = 0; i < VoiceList().Count(); ++i)
            if (OfferedForPlayback(*VoiceList().Get(i)))
                VoiceList().Get(i)->Header.PlaybackState = 1;
    TMidiSystem midi;
    if (!BuildPlaybackMidiData(midi, MidiExportRequest()) || !SaveMidiFile(midi.MidiData2, argv[2]))
        return 1;
    return 0;
}
