// Opens the file a tool is given as the program opens it: ".mvd" and
// ".~mvd" work files; ".xml" and ".musicxml" MusicXML into the work the
// program starts with (built-in standard parameter set), formatted with
// "Eingabe"; ".cap" capella files into that work with every staff chosen,
// so that it then holds exactly the imported voices. A folder is refused
// whatever its name. Messages go to stderr.
#pragma once

#include <string>

namespace mvd {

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

} // namespace mvd
