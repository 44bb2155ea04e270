/*
 * Opens one file given to a command-line tool as the current work, the way the program would open
 * it, and later saves, empties or keeps that work. OpenToolInput refuses folders and unknown
 * extensions, routes the main window's message hooks to stderr and builds the silent start work.
 * It then sends ".cap" files to OpenCapella, ".mid" files to OpenMidi and every other accepted
 * file to OpenWorkWhole. OpenMidi takes its dialog answers from the process-wide MidiToolChoice,
 * so ParseMidiToolOption must run before OpenToolInput. ImportLosses is shared state, cleared
 * before and after each non-capella open.
 */
#include "ToolInput.h"

#include "Bar.h"
#include "CapellaImport.h"
#include "Cp1252.h"
#include "DefaultParameterSet.h"
#include "FontRec.h"
#include "Hooks.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "MidiFileImport.h"
#include "MusicXmlImport.h"
#include "ProcessState.h"
#include "SystemDef.h"
#include "Voice.h"
#include "VoiceImport.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

namespace mvd {

namespace {

std::string UpperExtension(const std::string& path)
{
    // Only a dot after the last '/' starts an extension: "a/b.cap" gives "CAP", "a.d/file" gives
    // an empty string, and "x.~mvd" gives "~MVD".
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
    // The parameter set and input template are reset on every call, even when the work already
    // holds voices.
    work.ParameterSet = DefaultParameterSet();
    Entry.InputTemplate = DefaultNote;
    // A work that already has voices keeps its header, fonts and voices, so a second call adds no
    // second font table or start voice.
    if (!work.VoiceList.Empty())
        return;
    // The playback and display options a silent new work starts with; an
    // imported work keeps them.
    work.Header.PlayRepeats = 1;
    work.Header.AccidentalsRestOfBar = 1;
    work.Header.AlwaysPlayCurrentVoice = 1;
    work.Header.ViewSettings.Switches = { 1, 1, 1, 0 };
    // The program's concept sheet: clef and key at every line start, as
    // new layouts copy it, and the settings an import keeps.
    InitConceptSystemDef(work.ConceptSystemDef);
    // The thirteen text fonts of a work made without a settings file.
    for (int n = 1; n <= 13; ++n) {
        TFontTableEntry entry;
        entry.Id = static_cast<uint8_t>(n);
        entry.Font.Name = "Arial";
        entry.Font.Size = 10;
        work.Header.FontTable.push_back(entry);
    }
    // The single start voice that OpenMidi later deletes as voice 0.
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    ResetVoice(voice);
    TBar* bar = voice->Bars.Add(CreateBar());
    bar->Header.Numerator = 4;
    bar->Header.Denominator = 4;
    bar->Header.NominalLength = 129;
    bar->Header.BarNumber = 1;
    bar->Header.Key = 8;
    // One concept-sheet staff for voice 0; OpenMidi clears the staves and rebuilds one per
    // imported voice.
    work.ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(0));
}

bool OpenCapella(const std::string& path)
{
    // Progress texts stay quiet; what a failure says is printed.
    std::vector<std::string> said;
    // The lambda refers to a local vector, so the hook is replaced before returning. Texts
    // starting with "Importiere '" are progress reports and are dropped.
    MainWindowHooks().warnung = [&said](const std::string& text) {
        if (text.rfind("Importiere '", 0) != 0)
            said.push_back(text);
    };
    const bool ok = ImportCapellaVoices(path);
    MainWindowHooks().warnung = [](const std::string&) {};
    // Collected texts are printed only when the import fails; a successful import prints nothing.
    if (!ok)
        for (const std::string& text : said)
            PrintMessage(text);
    return ok;
}

// The import dialogs as shown and confirmed with the tool's choices: every
// offered track (format 1) or enabled channel (format 0) chosen.
bool ChooseForTool(Tmidifileinfostruk& info, std::vector<std::pair<int, int>>& parts)
{
    const TMidiToolChoice& c = MidiToolChoice();
    // A file without a metre falls back to 4/4. A key above 9 is reset to 0 before any forced key
    // is applied.
    if (info.MetreDenominator == 0) {
        info.MetreNumerator = 4;
        info.MetreDenominator = 4;
    }
    if (info.Key > 9)
        info.Key = 0;
    if (c.ForceKey)
        info.Key = c.Key;
    if (c.ForceMetre) {
        info.MetreNumerator = c.Numerator;
        info.MetreDenominator = c.Denominator;
        info.MetreSymbol = c.MetreSymbol;
    }
    // These fields are always taken from the tool's choice, defaults included.
    info.SmallestValue = c.Smallest;
    info.FormatSet = c.FormatSet;
    info.LeadInMode = c.LeadInMode;
    info.LeadInRestValue = c.LeadInRestValue;
    info.LeadInTicks = c.LeadInTicks;
    if (info.Format == 1) {
        // Format 1 skips track 0. Each other track becomes one part (track, -1), plus a percussion
        // part when the drums are kept apart.
        for (int t = 1; t < info.TrackCount; ++t) {
            info.Selected[t] = 1;
            info.Polyphony[t] = c.Polyphony ? 1 : 0;
            info.SplitPoint[t] = c.Split;
            parts.emplace_back(t, -1);
            if (MidiDrumsApart(info, t))
                parts.emplace_back(t, MidiPercussionChannel);
        }
    } else {
        // Format 0 takes each of the 16 channels that has a lowest note in track 0, as part (0,
        // channel).
        for (int ch = 0; ch < 16; ++ch)
            if (info.LowestNote[0][ch] != MidiNoLowestNote) {
                info.Selected[ch] = 1;
                info.SplitPoint[ch] = c.Split;
                info.Clef[ch] = static_cast<uint8_t>(MidiStartClef(info, 0, ch));
                parts.emplace_back(0, ch);
            }
    }
    return !parts.empty();
}

bool OpenMidi(const std::string& path)
{
    // Cleared here as well, so only losses from this import remain.
    ImportLosses().Clear();
    Tmidifileinfostruk info;
    info.FileName = path;
    std::vector<TMidiMetreRecord> metres;
    std::vector<TMidiKeyRecord> keys;
    if (!CheckMidiFile(path, info) || !ReadMidiFileInfo(path, info, metres, keys)) {
        PrintMessage(info.ErrorText);
        return false;
    }
    std::vector<std::pair<int, int>> parts;
    if (!ChooseForTool(info, parts)) {
        PrintMessage("Keine Stimme importiert!");
        return false;
    }
    TWork& work = ActiveWork();
    std::vector<int> imported;
    for (const auto& [track, channel] : parts) {
        // A percussion part in a format-1 file never splits. Otherwise the split point comes from
        // the track (format 1) or the channel (format 0). Example: format 0, channel 3 with split
        // point 60 gives two voices, parts 0 and 1.
        const int split = info.Format == 1 && channel >= 0 ? 0 : info.SplitPoint[info.Format == 1 ? track : channel];
        for (int part = 0; part < (split != 0 ? 2 : 1); ++part) {
            // v is the voice count before the Add. It is passed to ImportMidiTrack and used to
            // delete the voice again on failure.
            const int v = work.VoiceList.Count();
            TVoice* voice = work.VoiceList.Add(CreateVoice());
            ResetVoice(voice);
            // Composer is cut to 25 characters and setter to 20.
            voice->Header.Composer = work.Header.Composer.substr(0, 25);
            voice->Header.Setter = work.Header.Setter.substr(0, 20);
            voice->Header.OwnIndex = static_cast<uint16_t>(v);
            if (!ImportMidiTrack(v, path, track, channel, part, keys, metres, info)) {
                PrintMessage("MIDI-Track ist von Filter nicht erkannt worden!");
                work.VoiceList.Delete(v);
                continue;
            }
            // A format set of -1 (allowed by --format-set) leaves the bars unformatted.
            if (info.FormatSet >= 0)
                for (const auto& bar : voice->Bars)
                    EditingHooks().FormatBar(bar.get(), work.ParameterSet.FormatSetBytes(info.FormatSet));
            // Format-0 voices take their name from track 0.
            NameMidiVoice(*voice, info.TrackNames[static_cast<size_t>(info.Format == 1 ? track : 0)],
                info.Format, channel);
            imported.push_back(v);
        }
    }
    if (imported.empty()) {
        PrintMessage("Keine Stimme importiert!");
        return false;
    }
    // The silent new work's empty voice gives way to the imported ones,
    // each shown on the concept sheet.
    work.VoiceList.Delete(0);
    work.ConceptSystemDef.Staves.Clear();
    // Deleting voice 0 shifts the others down, so OwnIndex is renumbered and one staff is added
    // per voice.
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        work.VoiceList[v]->Header.OwnIndex = static_cast<uint16_t>(v);
        work.ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(v));
    }
    return true;
}

bool NumberArgument(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    // The whole text must be a base-10 number within the inclusive range: "12x" and "" are
    // refused. On failure value is left unchanged.
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

TMidiToolChoice& MidiToolChoice()
{
    // One choice per process; options set by earlier calls stay in force for every later open.
    static TMidiToolChoice choice;
    return choice;
}

bool ParseMidiToolOption(int argc, char** argv, int& i)
{
    TMidiToolChoice& c = MidiToolChoice();
    const std::string option = argv[i];
    // --poly is the only option without a value.
    if (option == "--poly") {
        c.Polyphony = true;
        return true;
    }
    // Every other option needs a following argument; when none is left, false is returned and i is
    // not moved.
    if (i + 1 >= argc)
        return false;
    const char* value = argv[++i];
    if (option == "--smallest")
        return NumberArgument(value, 0, 5, c.Smallest);
    if (option == "--split")
        return NumberArgument(value, 0, 127, c.Split);
    if (option == "--format-set")
        return NumberArgument(value, -1, 4, c.FormatSet);
    if (option == "--key") {
        c.ForceKey = true;
        return NumberArgument(value, -7, 7, c.Key);
    }
    if (option == "--metre") {
        c.ForceMetre = true;
        const std::string m = value;
        // Lower-case "c" gives 4/4 with symbol 1; upper-case "C" gives 2/2 with symbol 2.
        if (m == "c" || m == "C") {
            c.Numerator = m == "c" ? 4 : 2;
            c.Denominator = m == "c" ? 4 : 2;
            c.MetreSymbol = m == "c" ? 1 : 2;
            return true;
        }
        const size_t slash = m.find('/');
        if (slash == std::string::npos)
            return false;
        int n = 0;
        int d = 0;
        // The denominator must be a power of two, since d & (d-1) is zero only for those. 128/d*n
        // may not exceed 256: 6/8 gives 96, 16/8 gives 256 (allowed), 32/4 gives 1024 (refused).
        if (!NumberArgument(m.substr(0, slash).c_str(), 1, 32, n) || !NumberArgument(m.substr(slash + 1).c_str(), 1, 64, d)
            || (d & (d - 1)) != 0 || 128 / d * n > 256)
            return false;
        c.Numerator = n;
        c.Denominator = d;
        c.MetreSymbol = 0;
        return true;
    }
    if (option == "--lead-in-rest") {
        // The two lead-in options share LeadInMode, so the later one on the command line wins.
        c.LeadInMode = 1;
        return NumberArgument(value, 0, 255, c.LeadInRestValue);
    }
    if (option == "--lead-in-ticks") {
        c.LeadInMode = 2;
        return NumberArgument(value, 0, 65535, c.LeadInTicks);
    }
    return false;
}

bool IsToolInput(const std::string& path)
{
    const std::string ext = UpperExtension(path);
    return ext == "MVD" || ext == "~MVD" || IsImportedToolInput(path);
}

bool IsImportedToolInput(const std::string& path)
{
    return IsMusicXmlPath(path) || UpperExtension(path) == "CAP" || UpperExtension(path) == "MID";
}

bool OpenToolInput(const std::string& path)
{
    // Checked before the extension, so a folder named "x.mvd" is still refused.
    if (IsFolderPath(path)) {
        PrintMessage(FolderRefusalText(path));
        return false;
    }
    if (!IsToolInput(path)) {
        PrintMessage("Unbekanntes Dateiformat: " + path);
        return false;
    }
    // Hooks are in place before the start work is built and the import runs.
    InstallEditingHooks();
    MainWindowHooks().ShowMessage = PrintMessage;
    MainWindowHooks().ShowWarning = PrintMessage;
    MainWindowHooks().ImportMusicXml = [](const std::string& file) { return ImportMusicXml(file); };
    StartSilentWork();
    // The capella path prints its own messages and neither prints nor clears ImportLosses.
    if (UpperExtension(path) == "CAP")
        return OpenCapella(path);
    ImportLosses().Clear();
    // The tools never ask whether the work changed.
    const bool opened = UpperExtension(path) == "MID"
        ? OpenMidi(path)
        : OpenWorkWhole(path, false, TChangeBaselineAtOpen::None);
    // What the file held that the work could not take is named, as the
    // program names it after the import.
    if (opened && !ImportLosses().Empty())
        PrintMessage(ImportLosses().Text());
    // Cleared so the next open starts with no losses.
    ImportLosses().Clear();
    return opened;
}

void CloseToolWork()
{
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    work.LayoutList.Clear();
    work.ConceptSystemDef = TSystemDef();
    work.Header = TWorkHeader();
}

void KeepToolWorkToTheEnd()
{
    // Held by a pointer that lives to the end, so that a leak checker still
    // counts it as in use, never destroyed.
    static TWork* const kept = new TWork;
    kept->VoiceList.TakeAll(CurrentWork().VoiceList);
}

bool SaveToolWork(const std::string& path)
{
    std::string problem;
    // problem carries the save's own message text to stderr.
    if (!SaveWorkToNamedFile(CurrentWork(), path, problem)) {
        PrintMessage(problem);
        return false;
    }
    return true;
}

} // namespace mvd
