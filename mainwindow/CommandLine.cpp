/*
 * Reads the start-up switches in two passes: the PARAM string first, cut at single blanks, then
 * the program arguments. Both go through ApplySwitch into one TCommandLine, so a switch among the
 * arguments overrides the same switch from PARAM.
 */
#include "CommandLine.h"

#include "WorkSaving.h"

#include <filesystem>

namespace mvd {

namespace {

// A leading '/' or an empty folder leaves the path as it is; otherwise exactly one slash joins the
// two: "a.mvd" with "/home/u" or with "/home/u/" gives "/home/u/a.mvd".
std::string Absolute(const std::string& path, const std::string& currentFolder)
{
    if (path.empty() || path.front() == '/' || currentFolder.empty())
        return path;
    std::string folder = currentFolder;
    if (folder.back() != '/')
        folder += '/';
    return folder + path;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(FsPath(path), ec);
}

// Applies one token; false when it is no switch.
bool ApplySwitch(const std::string& token, const std::string& currentFolder, TCommandLine& line)
{
    if (token.size() < 2 || (token[0] != '-' && token[0] != '/'))
        return false;
    const char letter = token[1];
    // Tested before the letter, so "/N" counts as a switch only while no file or folder of that
    // name exists.
    if (token[0] == '/' && Exists(token))
        return false;
    // "-Nx" is no MIDI switch: it falls through to the last line and is ignored as a dash token.
    if ((letter == 'N' || letter == 'n') && token.size() == 2) {
        line.MidiOff = true;
        return true;
    }
    if (letter == 'D' || letter == 'd') {
        if (token.size() > 2) {
            line.TraceOn = true;
            line.TracePath = Absolute(token.substr(2), currentFolder);
        }
        return true;
    }
    // Unknown dash switches are ignored; a slash token is a path.
    return token[0] == '-';
}

} // namespace

TCommandLine ParseCommandLine(
    const std::vector<std::string>& arguments, const std::string& param, const std::string& currentFolder)
{
    TCommandLine line;
    size_t start = 0;
    while (start < param.size()) {
        const size_t blank = param.find(' ', start);
        const std::string token
            = param.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!token.empty())
            ApplySwitch(token, currentFolder, line);
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    bool switches = true;
    for (const std::string& argument : arguments) {
        if (argument.empty())
            continue;
        if (switches && argument == "--") {
            switches = false;
            continue;
        }
        if (switches && ApplySwitch(argument, currentFolder, line))
            continue;
        line.Work = Absolute(argument, currentFolder);
    }
    return line;
}

} // namespace mvd
