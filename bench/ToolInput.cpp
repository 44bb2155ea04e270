#include "ToolInput.h"

#include "Bar.h"
#include "CapellaImport.h"
#include "Cp1252.h"
#include "FontRec.h"
#include "DefaultParameterSet.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "MusicXmlImport.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace mvd {

namespace {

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

// The work the program starts with: the built-in standard parameter set and
// one voice of one empty 4/4 bar on the concept sheet.
void StartSilentWork()
{
    TWork& work = CurrentWork();
    work.ParameterSet = DefaultParameterSet();
    Entry.InputTemplate = DefaultNote;
    if (!work.VoiceList.Empty())
        return;
    // The playback and display options a silent new work starts with; an
    // imported work keeps them.
    work.Header.PlayRepeats = 1;
    work.Header.AccidentalsRestOfBar = 1;
    work.Header.AlwaysPlayCurrentVoice = 1;
    work.Header.ViewSettings.Switches = { 1, 1, 1, 0 };
    // The concept sheet shows clef and key at every line start, as new
    // layouts copy it.
    InitSystemDefDefaults(&work.ConceptSystemDef);
    work.ConceptSystemDef.Name = "Konzept";
    // The thirteen text fonts of a work made without a settings file.
    for (int n = 1; n <= 13; ++n) {
        TFontTableEntry entry;
        entry.Id = static_cast<uint8_t>(n);
        entry.Font.Name = "Arial";
        entry.Font.Size = 10;
        work.Header.FontTable.push_back(entry);
    }
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    ResetVoice(voice);
    TBar* bar = voice->Bars.Add(CreateBar());
    bar->Header.Numerator = 4;
    bar->Header.Denominator = 4;
    bar->Header.NominalLength = 129;
    bar->Header.BarNumber = 1;
    bar->Header.Key = 8;
    work.ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(0));
    // As on the program's new concept sheet: every line starts with clef
    // and key, and layouts made from this sheet inherit it.
    work.ConceptSystemDef.KeyAtLineStart = 1;
    work.ConceptSystemDef.ClefAtLineStart = 1;
}

bool OpenCapella(const std::string& path)
{
    // Progress texts stay quiet; what a failure says is printed.
    std::vector<std::string> said;
    MainWindowHooks().warnung = [&said](const std::string& text) {
        if (text.rfind("Importiere '", 0) != 0)
            said.push_back(text);
    };
    const bool ok = ImportCapellaVoices(path);
    MainWindowHooks().warnung = [](const std::string&) {};
    if (!ok)
        for (const std::string& text : said)
            PrintMessage(text);
    return ok;
}

} // namespace

bool IsToolInput(const std::string& path)
{
    const std::string ext = UpperExtension(path);
    return ext == "MVD" || ext == "~MVD" || IsImportedToolInput(path);
}

bool IsImportedToolInput(const std::string& path)
{
    return IsMusicXmlPath(path) || UpperExtension(path) == "CAP";
}

bool OpenToolInput(const std::string& path)
{
    if (IsFolderPath(path)) {
        PrintMessage(FolderRefusalText(path));
        return false;
    }
    if (!IsToolInput(path)) {
        PrintMessage("Unbekanntes Dateiformat: " + path);
        return false;
    }
    InstallEditingHooks();
    MainWindowHooks().ShowMessage = PrintMessage;
    MainWindowHooks().ImportMusicXml = [](const std::string& file) { return ImportMusicXml(file); };
    StartSilentWork();
    if (UpperExtension(path) == "CAP")
        return OpenCapella(path);
    return OpenWorkWhole(path, false);
}

void CloseToolWork()
{
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    work.LayoutList.Clear();
    work.ConceptSystemDef = TSystemDef();
    work.Header = TWorkHeader();
}

bool SaveToolWork(const std::string& path)
{
    TMemoryStream stream;
    std::string problem = "Datei konnte nicht geschrieben werden: " + Utf8ToCp1252(path);
    if (!WriteWork(CurrentWork(), stream, false) || !SaveWorkStreamToFile(stream, path, problem)) {
        PrintMessage(problem);
        return false;
    }
    return true;
}

} // namespace mvd
