#include "VoiceImport.h"

#include "Bar.h"
#include "BufferList.h"
#include "CapellaImport.h"
#include "FontRec.h"
#include "FontTable.h"
#include "Hooks.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "ImportLosses.h"
#include "MidiFileImportHooks.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SideFiles.h"
#include "SystemDef.h"
#include "Voice.h"
#include "VoiceDeletion.h"
#include "Work.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace mvd {

namespace {

constexpr int ImportImage = 30;
const char* const ImportCaption = "Stimme importieren";
constexpr int DefaultKeyLayoutOffset = 2021;
constexpr int AdoptedStaffDistance = 600;
constexpr int EingabeFormatSet = 2;

std::string UpperExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool WorkIsEmpty(TWork& work)
{
    if (work.VoiceList.Empty())
        return true;
    const TVoice* first = work.VoiceList[0];
    return first->Bars.Count() <= 1 && (first->Bars.Empty() || first->Bars[0]->Elements.Count() == 0);
}

// A voice as the new-voice command makes it, appended to the work.
TVoice* AppendImportVoice(TWork& work)
{
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    ResetVoice(voice);
    voice->Header.PlaybackState = 0;
    voice->Header.Composer = work.Header.Composer.substr(0, 25);
    voice->Header.Setter = work.Header.Setter.substr(0, 20);
    voice->Header.OwnIndex = static_cast<uint16_t>(voice->Place.Index);
    return voice;
}

void DropVoice(TWork& work, TVoice* voice)
{
    const int index = voice->Place.Index;
    DestroyVoice(voice);
    work.VoiceList.Delete(index);
}

// ---- single-voice files ---------------------------------------------------

// The file's font id as the id of the equal font of the work (added when
// the work lacks it); an id the file's table lacks names the work's first
// font.
uint8_t MapFont(TWork& work, const std::vector<TFontTableEntry>& fonts, int id, int slotA, int slotB)
{
    const int at = FindCodeIndex(id, fonts);
    if (at < 0)
        return work.Header.FontTable.empty() ? static_cast<uint8_t>(id) : work.Header.FontTable[0].Id;
    return FindFontInWork(work.Header, fonts[static_cast<size_t>(at)].Font, slotA, slotB);
}

void MapVoiceFonts(TWork& work, TVoice& voice, const std::vector<TFontTableEntry>& fonts)
{
    for (const auto& bar : voice.Bars) {
        if (bar->Header.TextFont != 0)
            bar->Header.TextFont = MapFont(work, fonts, bar->Header.TextFont, -1, -1);
        for (const auto& item : bar->Elements) {
            TScoreElement* e = item.get();
            int byte = 0, slotA = -1, slotB = -1;
            switch (GetElementKind(e)) {
            case 73: byte = 10, slotA = slotB = 1; break;
            case 81: byte = 11, slotA = slotB = 6; break;
            case 99:
            case 100: byte = 8, slotA = 5, slotB = 6; break;
            default: break;
            }
            if (byte != 0)
                e->Packed[static_cast<size_t>(byte - 1)]
                    = MapFont(work, fonts, e->Packed[static_cast<size_t>(byte - 1)], slotA, slotB);
        }
    }
}

// What the file may say that this work cannot hold: a layout the work does
// not have, and partners (the format keeps none).
void SettleImportedElements(TWork& work, TVoice& voice)
{
    for (const auto& bar : voice.Bars)
        for (const auto& item : bar->Elements) {
            TScoreElement* e = item.get();
            if (IsLayoutSpecific(e) && (e->LayoutIndex < 0 || e->LayoutIndex >= work.LayoutList.Count())) {
                SetLayoutSpecific(e, false);
                e->LayoutIndex = -1;
            }
            SetSymbolAttached(e, false);
        }
}

// Reads the file into a new voice; false (voice removed, the id counter
// back where it was) when the file is not a whole single-voice file.
bool ImportSingleVoiceFile(TWork& work, const std::string& path, std::vector<int>& imported)
{
    const int32_t idCounter = work.Header.NextElementId;
    TVoice* voice = AppendImportVoice(work);
    TMemoryStream stream;
    std::vector<TFontTableEntry> fonts;
    const bool read = LoadFileToStream(path, stream)
        && ReadSingleVoiceFile(stream, work, *voice, voice->Place.Index, fonts) == TVoiceFileResult::Read
        && !voice->Bars.Empty();
    if (!read) {
        DropVoice(work, voice);
        work.Header.NextElementId = idCounter;
        return false;
    }
    voice->Header.OwnIndex = static_cast<uint16_t>(voice->Place.Index);
    voice->Header.PlaybackState = 0;
    SettleImportedElements(work, *voice);
    MapVoiceFonts(work, *voice, fonts);
    imported.push_back(voice->Place.Index);
    return true;
}

// ---- MIDI files -------------------------------------------------------------

// Steps a MIDI part counts for the progress: its reading in and then its
// bars' formatting.
constexpr int ProgressPerPart = 1000;
constexpr int ProgressOfReading = 100;

// What the file held that the voices could not take is named once.
void ReportImportLosses(const TImportTaskDialog& taskDialog, const std::string& path, const std::vector<int>& imported)
{
    if (!imported.empty() && !ImportLosses().Empty())
        taskDialog(ImportLosses().Text(), 1, path);
    ImportLosses().Clear();
}

// False when the import was stopped.
bool ImportMidiParts(TWork& work, const std::string& path, const TImportTaskDialog& taskDialog,
    const TImportProgress& progress, std::vector<int>& imported)
{
    const TMidiFileImportHooks& hooks = MidiFileImportHooks();
    ImportLosses().Clear();
    const TMidiImportChoice choice = hooks.Choose(path);
    if (choice.Result == TMidiImportChoice::TResult::Rejected) {
        taskDialog(choice.Text, 4, choice.Footer.empty() ? std::string(MidiImportErrorFooter) : choice.Footer);
        return true;
    }
    if (choice.Result != TMidiImportChoice::TResult::Chosen)
        return true;
    if (choice.Format != 0 && choice.Format != 1) {
        taskDialog(MidiTypeText, 4, MidiImportErrorFooter);
        return true;
    }
    const bool formatted = choice.FormatSetChoice >= 0 && choice.FormatSetChoice <= 4;
    int total = 0;
    for (const TMidiImportPart& part : choice.Parts)
        total += std::clamp(part.Parts, 1, 2) * ProgressPerPart;
    int told = -1;
    const auto goOn = [&](int done) {
        told = done;
        return !progress || progress(done, total);
    };
    int started = 0;
    bool stopped = false;
    // Reading in tells its share of the part's first steps.
    const auto reading = [&](int perMille) {
        stopped = stopped || !goOn(started + ProgressOfReading * std::clamp(perMille, 0, 999) / 1000);
        return !stopped;
    };
    for (const TMidiImportPart& part : choice.Parts) {
        const int parts = std::clamp(part.Parts, 1, 2);
        for (int p = 1; p <= parts; ++p, started += ProgressPerPart) {
            if (!goOn(started))
                return false;
            TVoice* voice = AppendImportVoice(work);
            const bool ok = hooks.ImportTrack(voice->Place.Index, path, part.Track, part.Channel, p, reading)
                && !voice->Bars.Empty();
            if (stopped)
                return false;
            if (!ok) {
                taskDialog(MidiTrackText, 4, MidiTrackFooter);
                DropVoice(work, voice);
                continue;
            }
            if (!goOn(started + ProgressOfReading))
                return false;
            if (formatted) {
                const int bars = voice->Bars.Count();
                for (int b = 0; b < bars; ++b) {
                    EditingHooks().FormatBar(voice->Bars[b], work.ParameterSet.FormatSetBytes(choice.FormatSetChoice));
                    const int formattedPart = (ProgressPerPart - ProgressOfReading) * (b + 1) / bars;
                    if (!goOn(started + ProgressOfReading + formattedPart))
                        return false;
                }
            }
            NameMidiVoice(*voice, part.Name, choice.Format, part.Channel);
            imported.push_back(voice->Place.Index);
        }
    }
    if (progress && total > 0 && told != total)
        progress(total, total);
    ReportImportLosses(taskDialog, path, imported);
    return true;
}

// ---- around every branch ----------------------------------------------------

void AdoptIntoConceptView(TWork& work, const std::vector<int>& imported)
{
    TSystemZeilenListe& staves = work.ConceptSystemDef.Staves;
    for (int v : imported) {
        bool shown = false;
        for (int s = 0; s < staves.Count() && !shown; ++s)
            shown = staves[s]->Voice == v;
        if (shown)
            continue;
        std::unique_ptr<TStaffEntry> staff = staves.Empty() ? CreateNewVoiceStaff(v)
                                                            : std::make_unique<TStaffEntry>(*staves[staves.Count() - 1]);
        staff->Voice = v;
        staff->Distance = AdoptedStaffDistance;
        staves.Add(std::move(staff));
    }
    // The cursor goes along, so that the view does not take it back to the
    // staff of the voice it stood in.
    Cursor.Syzeizeiger = std::max(0, staves.Count() - 1);
    if (!staves.Empty()) {
        Cursor.Stiak = staves[Cursor.Syzeizeiger]->Voice;
        Cursor.Taak = 0;
        Cursor.Elak = 0;
    }
}

// The empty voice an empty work started with gives way to the imported
// ones, unless a layout shows it.
void RemoveEmptyFirstVoice(TWork& work)
{
    if (IsVoiceShownInLayout(0))
        return;
    RemoveVoiceFromWork(0);
    TSystemZeilenListe& staves = work.ConceptSystemDef.Staves;
    if (staves.Empty())
        staves.Add(CreateNewVoiceStaff(0));
    Cursor.Syzeizeiger = std::clamp(Cursor.Syzeizeiger - 1, 0, staves.Count() - 1);
    Cursor.Stiak = std::clamp(staves[Cursor.Syzeizeiger]->Voice, 0, work.VoiceList.Count() - 1);
    Cursor.Taak = 0;
    Cursor.Elak = 0;
}

enum class TFileKind { SingleVoice, Capella, Midi, Unknown };

TFileKind KindOfPath(const std::string& path)
{
    const std::string ext = UpperExtension(path);
    if (ext == "MVS")
        return TFileKind::SingleVoice;
    if (ext == "CAP")
        return TFileKind::Capella;
    if (ext == "MID" && MidiFileImportHooks().Present())
        return TFileKind::Midi;
    return TFileKind::Unknown;
}

TVoiceImportResult ImportVoices(
    const std::string& path, TFileKind kind, const TImportTaskDialog& taskDialog, const TImportProgress& progress)
{
    TWork& work = ActiveWork();
    const bool wasEmpty = WorkIsEmpty(work);
    const TVoice* current
        = Cursor.Stiak >= 0 && Cursor.Stiak < work.VoiceList.Count() ? work.VoiceList[Cursor.Stiak] : nullptr;
    MainWindowHooks().SetInputMode(
        1, 2, current ? current->Header.InputOctave : 0, work.ParameterSet.Stored[DefaultKeyLayoutOffset]);
    TNoUpdateScope noUpdate;
    // The step is taken before the file is read and kept aside: it goes
    // into the undo list only once a voice has come in, so an import that
    // brings in nothing leaves undo and redo as they were. Into a work with
    // voices the import appends its own and changes none of the others:
    // the step keeps the work's head and takes the new voices away. An
    // empty work gives its first voice up for them, which moves every
    // voice: that step keeps the work, which holds next to nothing, whole.
    TBufferList step;
    if (wasEmpty)
        RecordBufferEntry(ImportCaption, BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
            TBufferSource {}, step, ImportImage);
    else
        RecordAppendingVoicesEntry(ImportCaption, step, ImportImage);
    const int32_t idCounter = work.Header.NextElementId;

    std::vector<int> imported;
    bool failed = false;
    switch (kind) {
    case TFileKind::SingleVoice:
        if (!ImportSingleVoiceFile(work, path, imported)) {
            taskDialog(VoiceFileUnreadableText, 1, VoiceFileUnreadableFooter);
            failed = true;
        }
        break;
    case TFileKind::Capella:
        ImportLosses().Clear();
        if (!ImportCapellaFile(path, imported)) {
            MainWindowHooks().warnung("Stimmendatei konnte nicht importiert werden! Datei besch\xE4" "digt?");
            failed = true;
        } else {
            const uint8_t* set = work.ParameterSet.FormatSetBytes(EingabeFormatSet);
            for (int v : imported)
                for (const auto& bar : work.VoiceList[v]->Bars)
                    EditingHooks().FormatBar(bar.get(), set);
            ReportImportLosses(taskDialog, path, imported);
        }
        break;
    case TFileKind::Midi:
        if (!ImportMidiParts(work, path, taskDialog, progress, imported)) {
            ImportLosses().Clear();
            if (!step.Empty())
                ApplyUndoEntry(*step[0]);
            UpdateUndoRedoActions();
            MainWindowHooks().screen_invalidate();
            return TVoiceImportResult::Cancelled;
        }
        break;
    case TFileKind::Unknown:
        taskDialog(UnknownExtensionText, 4, MidiImportErrorFooter);
        failed = true;
        break;
    }
    if (imported.empty()) {
        // Every voice begun was removed again, and with it every element
        // that took an id.
        work.Header.NextElementId = idCounter;
        MainWindowHooks().screen_invalidate();
        return failed ? TVoiceImportResult::Failed : TVoiceImportResult::Nothing;
    }
    CommitRecordedEntry(step);

    if (wasEmpty || MainWindowHooks().AskYesNo("Importierte Stimme(n) in Konzeptanzeige aufnehmen?"))
        AdoptIntoConceptView(work, imported);
    // A work without any voice has none to give way.
    if (wasEmpty && work.VoiceList.Count() > static_cast<int>(imported.size()))
        RemoveEmptyFirstVoice(work);
    MainWindowHooks().screen_invalidate();
    return TVoiceImportResult::Imported;
}

} // namespace

std::string VoiceImportFilter()
{
    std::string filter = "MELVARD-Stimme (*.mvs)";
    if (MidiFileImportHooks().Present())
        filter += ";;MIDI-Datei (*.mid)";
    return filter + ";;CAPELLA-Datei (*.cap);;Alle Dateien (*)";
}

TVoiceImportResult ImportVoiceFile(
    const std::string& path, const TImportTaskDialog& taskDialog, const TImportProgress& progress)
{
    const TImportTaskDialog quiet = [](const std::string&, int, const std::string&) {};
    // A folder, pipe or device is refused before anything is opened or
    // recorded, whatever its name says.
    if (const std::string refusal = NonFileRefusalText(path); !refusal.empty()) {
        (taskDialog ? taskDialog : quiet)(refusal, 4, "Importieren");
        return TVoiceImportResult::Failed;
    }
    return ImportVoices(path, KindOfPath(path), taskDialog ? taskDialog : quiet, progress);
}

std::string MidiVoiceName(const std::string& trackName, int format, int channel)
{
    // A channel read alone (every one of format 0, the drums that come
    // apart from a format-1 track) is named by it.
    const std::string suffix = format == 0 || channel >= 0 ? " Kanal " + std::to_string(channel) : std::string(" IMPORT");
    const size_t room = static_cast<size_t>(MaxVoiceNameLength) - std::min<size_t>(suffix.size(), MaxVoiceNameLength);
    return trackName.substr(0, room) + suffix;
}

void NameMidiVoice(TVoice& voice, const std::string& trackName, int format, int channel)
{
    voice.Header.Name = MidiVoiceName(trackName, format, channel);
    if (!voice.Header.Name.starts_with(trackName))
        ImportLosses().Add(TImportLoss::TextTooLong);
}

bool ImportCapellaVoices(const std::string& path)
{
    return ImportVoices(path, TFileKind::Capella, [](const std::string&, int, const std::string&) {}, {})
        != TVoiceImportResult::Failed;
}

} // namespace mvd
