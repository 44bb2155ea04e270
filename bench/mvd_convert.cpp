// mvd_convert IN OUT.mvd
// Opens IN as the program opens it and saves the work: ".mvd" and ".~mvd"
// work files as they are, ".xml" MusicXML into the work the program starts
// with (built-in standard parameter set), formatted with "Eingabe". A file
// that cannot be opened gives exit status 1, the program's message on
// stderr and no output file.
#include "Cp1252.h"
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "MusicXmlImport.h"
#include "ProcessState.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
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

// Messages are Windows-1252 like every model text; the terminal reads UTF-8.
void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s\n", Cp1252ToUtf8(text).c_str()); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: mvd_convert EIN OUT.mvd\n");
        return 2;
    }
    const std::string in = argv[1];
    const std::string ext = UpperExtension(in);
    if (ext != "MVD" && ext != "~MVD" && ext != "XML") {
        PrintMessage("Unbekanntes Dateiformat: " + in);
        return 1;
    }
    InstallEditingHooks();
    MainWindowHooks().ShowMessage = PrintMessage;
    MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
    // The silent new work of the program's start: its standard parameter set
    // formats what is imported.
    CurrentWork().ParameterSet = DefaultParameterSet();
    Entry.InputTemplate = DefaultNote;
    if (!OpenWorkWhole(in, false))
        return 1;
    TMemoryStream stream;
    if (!WriteWork(CurrentWork(), stream, false) || !SaveStreamToFile(stream, argv[2])) {
        PrintMessage(std::string("Datei konnte nicht geschrieben werden: ") + argv[2]);
        return 1;
    }
    return 0;
}
