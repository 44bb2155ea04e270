// mvd_convert IN OUT.mvd
// Opens IN as the program opens it and saves the work: ".mvd" and ".~mvd"
// work files as they are, ".xml" and ".musicxml" MusicXML into the work the
// program starts with (built-in standard parameter set), formatted with
// "Eingabe", ".cap" capella files into that work with every staff chosen,
// ".mid" Standard MIDI Files with every track or channel chosen and the
// import dialogs' values as they first show them, changed by the options
// --smallest 0..5, --poly, --split KEY, --format-set -1..4, --key K,
// --metre N/D|c|C, --lead-in-rest UNITS or --lead-in-ticks N.
// A file that cannot be opened gives exit status 1, the program's message
// on stderr and no output file.
#include "ToolInput.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "Aufruf: mvd_convert EIN OUT.mvd [MIDI-Optionen]\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i)
        if (!mvd::ParseMidiToolOption(argc, argv, i)) {
            std::fprintf(stderr, "Unbekannte Option: %s\n", argv[i]);
            return 2;
        }
    if (!mvd::OpenToolInput(argv[1]) || !mvd::SaveToolWork(argv[2]))
        return 1;
    mvd::KeepToolWorkToTheEnd();
    return 0;
}
