// The switches of the command line and of the setting PARAM. A switch is a
// whole token, so a path that contains "/N" or "/D" ("/home/u/Noten/") is
// never read as one: "-N" or "/N" turns MIDI input and output off,
// "-D<path>" or "/D<path>" writes the trace log to the path ("-D" alone is
// ignored; "/D<rest>" is a path when the token names an existing file or
// folder). PARAM is split at blanks. "--" ends the switches; every other
// argument names a work, the last one wins, relative to the current folder.
#pragma once

#include <string>
#include <vector>

namespace mvd {

struct TCommandLine {
    bool MidiOff = false;
    bool TraceOn = false;
    std::string TracePath;
    std::string Work;
};

TCommandLine ParseCommandLine(
    const std::vector<std::string>& arguments, const std::string& param, const std::string& currentFolder);

} // namespace mvd
