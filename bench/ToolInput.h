// Opens the file a tool is given as the program opens it: ".mvd" and
// ".~mvd" work files; ".xml" and ".musicxml" MusicXML into the work the
// program starts with (built-in standard parameter set), formatted with
// "Eingabe"; ".cap" capella files into that work with every staff chosen,
// and ".mid" Standard MIDI Files with every track or channel chosen, so
// that it then holds exactly the imported voices. A folder is refused
// whatever its name. Messages go to stderr.
#pragma once

#include <string>

namespace mvd {

// The choices of the MIDI import dialogs for a tool, as the controls would
// set them; unset fields keep what the dialogs show at first.
struct TMidiToolChoice {
    int Smallest = 2;
    bool Polyphony = false;
    int Split = 0;
    int FormatSet = 0;
    bool ForceKey = false;
    int Key = 0;
    bool ForceMetre = false;
    int Numerator = 4;
    int Denominator = 4;
    int MetreSymbol = 0;
    int LeadInMode = 0;
    int LeadInRestValue = 32;
    int LeadInTicks = 0;
};
TMidiToolChoice& MidiToolChoice();
// Reads one option of the MIDI choice at argv[i] (moving i over its
// value); false for an option it does not know or a bad value.
bool ParseMidiToolOption(int argc, char** argv, int& i);

// True for the extensions OpenToolInput reads.
bool IsToolInput(const std::string& path);
// The imports among them, which no work-file reader takes.
bool IsImportedToolInput(const std::string& path);
// The file as the current work; false with the German message on stderr.
bool OpenToolInput(const std::string& path);
// Writes the current work as a work file under the program's rules (a
// write-protected file stays as it is); false with a message on stderr.
bool SaveToolWork(const std::string& path);
// Empties the current work, which a work file can then be loaded into.
void CloseToolWork();
// For a tool that ends once it has written its work: the current work's
// voices stay in memory, still reachable, until the process ends, and the
// system takes them back whole instead of the tool freeing them element by
// element. The current work is left empty.
void KeepToolWorkToTheEnd();

} // namespace mvd
