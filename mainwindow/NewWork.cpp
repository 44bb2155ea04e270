// The new-work command: one voice of one bar, silently or page by page.
#include "MainWindow.h"

#include "AppInfo.h"
#include "Bar.h"
#include "BufferList.h"
#include "ChangeDetection.h"
#include "Cp1252.h"
#include "DefaultParameterSet.h"
#include "EmergencySave.h"
#include "Hooks.h"
#include "MemIniFile.h"
#include "ProcessState.h"
#include "ScoreArea.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Settings.h"
#include "SideFiles.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"
#include "WorkSaving.h"

#include <filesystem>
#include <optional>

namespace mvd {

namespace {

namespace fs = std::filesystem;

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The thirteen text fonts and the music font of a new work from the
// settings file.
void FontsFromSettings(TWorkHeader& header)
{
    const TMemIniFile ini(SettingsFilePath);
    header.FontTable.clear();
    for (int n = 1; n <= 13; ++n) {
        const std::string text = ini.ReadString("Default", "Font" + std::to_string(n), "Arial;10");
        const size_t semicolon = text.find(';');
        TFontTableEntry entry;
        entry.Id = static_cast<uint8_t>(n);
        entry.Font.Name = Utf8ToCp1252(text.substr(0, semicolon)).substr(0, MaxFontNameLength);
        entry.Font.Size
            = semicolon == std::string::npos ? 0 : StrToIntRounded(text.substr(semicolon + 1, 99));
        header.FontTable.push_back(entry);
    }
    header.MusicFont = Utf8ToCp1252(ini.ReadString("Default", "Notenfont", "Orvillo")).substr(0, 27);
}

// Where a selected element stands, to select it again in a work read back.
struct TSelectionPlace {
    int Voice;
    int Bar;
    int Line;
    int Element;
};

std::vector<TSelectionPlace> SelectionPlaces(const TActiveBuffer& selection)
{
    std::vector<TSelectionPlace> places;
    for (const TSelectionEntry& entry : selection.Entries)
        if (entry.Bar)
            places.push_back({ entry.Voice, entry.Bar->BarIndex, entry.Line, entry.Bar->Elements.IndexOf(entry.Element) });
    return places;
}

void RestoreSelectionPlaces(TActiveBuffer& selection, const std::vector<TSelectionPlace>& places)
{
    for (const TSelectionPlace& place : places)
        if (GetElement(place.Voice, place.Bar, place.Element) != DummyElement)
            AddToSelection(&selection, place.Voice, place.Bar, place.Line, place.Element);
}

// The open work as a cancelled sequence gives it back: its undo and redo
// history (kept aside while the sequence runs), its cursor and selection,
// what binds it to its file, and its change baseline.
class TKeptWork {
public:
    TKeptWork(TWork& work, bool startUp)
        // A work read back from the undo step may be written a little
        // differently from the one that was opened (a score imported and
        // never saved): an unchanged work must come back unchanged.
        : m_wasUnchanged(!startUp && IsWorkUnchanged(work))
        , m_cursor(Cursor)
        , m_selection(SelectionPlaces(ActiveBuffer()))
        , m_baseline(work.BaselineDigest)
    {
        while (!UndoList().Empty())
            m_undo.Add(UndoList().Extract(0));
        while (!RedoList().Empty())
            m_redo.Add(RedoList().Extract(0));
    }

    // The sequence's step taken back: the old work comes back bound to its
    // file; the sequence's own history goes.
    static void ReadBack()
    {
        Undo();
        ClearBufferList(UndoList(), true);
        ClearBufferList(RedoList(), true);
    }
    void GiveBackHistory()
    {
        while (!m_undo.Empty())
            UndoList().Add(m_undo.Extract(0));
        while (!m_redo.Empty())
            RedoList().Add(m_redo.Extract(0));
    }
    // Only a new work starts a history of its own.
    void DropHistory()
    {
        ClearBufferList(m_undo, true);
        ClearBufferList(m_redo, true);
    }
    const TCursorState& CursorBefore() const { return m_cursor; }
    void GiveBackCursorAndSelection() const
    {
        Cursor = m_cursor;
        RestoreSelectionPlaces(ActiveBuffer(), m_selection);
    }
    // A fresh baseline would let unsaved edits of the old work pass the
    // close question unasked.
    void TakeBaseline(TWork& work, bool givenBack) const
    {
        if (givenBack && !m_wasUnchanged)
            work.BaselineDigest = m_baseline;
        else
            TakeChangeBaseline(work);
    }

private:
    bool m_wasUnchanged;
    TCursorState m_cursor;
    std::vector<TSelectionPlace> m_selection;
    std::optional<uint64_t> m_baseline;
    TBufferList m_undo;
    TBufferList m_redo;
};

void EmptyMemorySlots(TWork& work)
{
    for (TSpeicherstruk& slot : work.MemorySlots) {
        ClearBufferList(slot.Buffers, true);
        slot.Caption = "Speicher leer";
        slot.ImageIndex = -1;
    }
}

} // namespace

void Tgrundwindow::LoadStartParameterSet()
{
    TWork& work = CurrentWork();
    const std::string folder = Settings.Folders[1];
    std::string chosen;
    int count = 0;
    std::error_code ec;
    if (fs::is_directory(FsPath(folder), ec)) {
        for (const auto& entry : fs::directory_iterator(FsPath(folder), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 4 || UpperAscii(name.substr(name.size() - 4)) != ".OVP")
                continue;
            ++count;
            if (chosen.empty() || (UpperAscii(chosen) != "STANDARD.OVP" && name.size() > 5))
                chosen = name;
        }
    }
    if (!chosen.empty() && LoadParameterFile(WithTrailingSlash(folder) + chosen))
        return;
    // The built-in set stands in, so the work is never built from zeros.
    work.ParameterSet = DefaultParameterSet();
    RebuildRecordingFormatSet();
    QString footer;
    if (!chosen.empty())
        footer = QStringLiteral("Die Datei ") + QString::fromStdString(WithTrailingSlash(folder) + chosen)
            + QStringLiteral(" ist beschädigt! Der eingebaute Standardsatz wird verwendet.");
    else if (!fs::is_directory(FsPath(folder), ec))
        footer = QStringLiteral("Der Pfad ") + QString::fromStdString(folder)
            + QStringLiteral(" existiert nicht! Programm wurde evtl. von einem anderen Useraccount "
                             "installiert! Bitte prüfen!");
    else
        footer = QStringLiteral("Verzeichnis ") + QString::fromStdString(folder)
            + QStringLiteral(
                " zwar verfügbar, aber keine Parametersätze gefunden! Bitte prüfen! (Filescan: %1)")
                  .arg(count);
    ShowTaskDialog(QStringLiteral("Es konnte kein Parametersatz geladen werden!"), 1, footer, 0);
}

void Tgrundwindow::NewWork(bool silent)
{
    TWork& work = CurrentWork();
    const bool startUp = Modes.CommandBusy;
    TNewWorkPageData data;
    data.StartUp = startUp;
    // The first page is shown before the open work is given up: cancelled
    // there, nothing of it has changed. Its parameter set is the new
    // work's, so the work kept for a later cancel keeps the one it had.
    bool firstPageDone = false;
    std::optional<TParameterSet> chosenParameters;
    if (!startUp && !silent) {
        const TParameterSet before = work.ParameterSet;
        if (RunNewWorkPage(1, data) != TPageResult::Ok) {
            LeaveWorkUntouched();
            return;
        }
        firstPageDone = true;
        chosenParameters = std::move(work.ParameterSet);
        work.ParameterSet = before;
    }
    TKeptWork kept(work, startUp);
    Modes.NoUpdate = true;
    struct TClearNoUpdate {
        ~TClearNoUpdate() { Modes.NoUpdate = false; }
    } clearNoUpdate;
    StopPlaybackOfFormerWork();
    // The work given up moves into the step whole, neither written nor
    // freed: the command holds the window no longer for a large work, and
    // the step (a cancel, the undo) moves it back.
    if (!startUp)
        RecordGivenUpWork("Werk anlegen", UndoList(), 0);
    if (chosenParameters)
        work.ParameterSet = std::move(*chosenParameters);
    UpdateUndoRedoActions();
    UpdateActionStates();

    // Also at start-up: a failed first open may have left part of a file.
    FreeAllVoices(work);
    {
        const std::string musicFont = work.Header.MusicFont;
        std::vector<TFontTableEntry> fonts = std::move(work.Header.FontTable);
        work.Header = TWorkHeader();
        work.Header.FontTable = std::move(fonts);
        work.Header.MusicFont = musicFont.substr(0, 27);
    }
    TWorkHeader& h = work.Header;
    h.NextElementId = 0;
    h.FilePath = AnonymousWorkPath;
    h.ViewSettings.Zoom = 100;
    h.DateCreated = TodayDayNumber();
    h.PlayRepeats = 1;
    h.AccidentalsRestOfBar = 1;
    h.AlwaysPlayCurrentVoice = 1;
    h.WorkFileVersion = CurrentWorkFileVersion;
    h.ViewSettings.Switches = { 1, 1, 1, 0 };
    h.DisplayValue1 = 10;
    h.DisplayValue2 = 5;

    Cursor.CurrentLayout = -1;
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    Cursor.Elak = -1;
    Cursor.Syzeizeiger = 0;
    Modes.NoUpdate = true;
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    Cursor.Stiak = work.VoiceList.IndexOf(voice);
    ResetVoice(voice);
    voice->Header.OwnIndex = static_cast<uint16_t>(Cursor.Stiak);
    TBar* bar = voice->Bars.Add(CreateBar());
    work.ConceptSystemDef = TSystemDef();
    InitConceptSystemDef(work.ConceptSystemDef);
    work.ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(Cursor.Stiak));
    Cursor.Syzeizeiger = work.ConceptSystemDef.Staves.Count() - 1;

    TWorkHeader headerCopy;
    TVoiceHeader voiceCopy;
    TBarHeader barCopy;
    std::vector<std::string> barTexts;
    bool keepSlots = false;
    int page = 1;
    bool cancelled = false;
    while (page >= 1 && page <= 4 && !cancelled) {
        TPageResult result = TPageResult::Ok;
        switch (page) {
        case 1:
            if (startUp) {
                data.KeepFonts = false;
                data.KeepSlots = false;
                LoadStartParameterSet();
            }
            if (!silent && !firstPageDone)
                result = RunNewWorkPage(1, data);
            firstPageDone = false;
            if (result == TPageResult::Ok) {
                keepSlots = data.KeepSlots && !startUp;
                if (!data.KeepFonts || startUp)
                    FontsFromSettings(work.Header);
                ClearBar(bar);
                bar->BarIndex = 0;
                bar->VoiceIndex = Cursor.Stiak;
                bar->Header.SectionFlags = 7;
            }
            break;
        case 2:
            headerCopy = work.Header;
            data.Header = &headerCopy;
            if (!silent)
                result = RunNewWorkPage(2, data);
            if (result == TPageResult::Ok)
                work.Header = headerCopy;
            break;
        case 3:
            voice->Header.Composer = work.Header.Composer.substr(0, 25);
            voiceCopy = voice->Header;
            data.VoiceHeader = &voiceCopy;
            if (!silent)
                result = RunNewWorkPage(3, data);
            if (result == TPageResult::Ok)
                voice->Header = voiceCopy;
            break;
        case 4:
            barCopy = bar->Header;
            barCopy.Numerator = 4;
            barCopy.Denominator = 4;
            barCopy.MetreDisplay = 0;
            data.BarHeader = &barCopy;
            barTexts = bar->TextLines;
            data.BarTexts = &barTexts;
            if (!silent)
                result = RunNewWorkPage(4, data);
            if (result == TPageResult::Ok) {
                bar->Header = barCopy;
                bar->TextLines = barTexts;
                const int numerator = std::max<int>(1, barCopy.Numerator);
                const int denominator = std::max<int>(1, barCopy.Denominator);
                bar->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(numerator, denominator));
                // The bar itself shows what the page set; the bars after it
                // take it over without showing it again.
                ApplyTimeSignatureFrom(voice, Cursor.Taak + 1, numerator, denominator,
                    barCopy.MetreDisplay & 0x7F, barCopy.DenominatorDisplay);
                ApplyKeyFrom(voice, Cursor.Taak + 1, barCopy.Key);
                ApplyClefFrom(voice, Cursor.Taak + 1, barCopy.Clef);
            }
            break;
        }
        data.Header = nullptr;
        data.VoiceHeader = nullptr;
        data.BarHeader = nullptr;
        data.BarTexts = nullptr;
        if (result == TPageResult::Ok)
            ++page;
        else if (result == TPageResult::Back && page > 1)
            --page;
        else
            cancelled = true;
    }

    if (!cancelled) {
        // Emptying the slots is page 1's choice, applied only when the new
        // work is really made.
        if (!keepSlots)
            EmptyMemorySlots(work);
        RaiseWorkGeneration();
        UpdateMemorySlotButtons();
        Modes.InputMode = 1;
        Modes.KeyLayout = 4;
        const int layout = KeyLayoutForCursorBar();
        SetInputMode(1, 1, InputOctave, layout);
        NoteKeyLayout = static_cast<uint8_t>(layout);
        Modes.NoUpdate = false;
        notenscroll->notenwindow->ZoomNum = ScoreZoomNum(work.Header.ViewSettings.Zoom);
        notenscroll->notenwindow->ZoomDen = 250;
        MainWindowHooks().SetMusicFont(work.Header.MusicFont);
        RestartScoreView();
        notenscrollResize();
        anzeige_aktualisieren();
        ResetInputCursorState();
        if (work.ParameterSet.Stored[2729] > 2) {
            TSystemDef& sheet = work.ConceptSystemDef;
            std::copy(work.ParameterSet.ConceptSheetOptions.begin(),
                work.ParameterSet.ConceptSheetOptions.end(), sheet.SheetOptions.begin());
            sheet.SheetSettings = work.ParameterSet.ConceptSheetSettings;
            sheet.NoteDensity = work.ParameterSet.ConceptDensity;
        }
    } else if (!UndoList().Empty()) {
        TKeptWork::ReadBack();
    }
    const bool restored = cancelled && !startUp;
    if (restored)
        kept.GiveBackHistory();
    else
        kept.DropHistory();
    UpdateUndoRedoActions();

    if (!restored)
        work.ConceptSystemDef.SheetOptions[12] &= static_cast<uint8_t>(~0x10);
    Modes.NoUpdate = false;
    FreeListWithItems(&ActiveBuffer());
    if (restored) {
        // The view the cursor stood in is shown again, then the cursor and
        // the selection as they were.
        const int view = kept.CursorBefore().CurrentLayout;
        if (view >= 0 && view < LayoutList().Count()) {
            Cursor.CurrentLayout = -1;
            SwitchScoreView(view);
        }
        kept.GiveBackCursorAndSelection();
    }
    SetCaptionFor(work.Header.FilePath);
    FillLayoutTabSet(std::clamp<int>(work.Header.SettingsValue1, 0, 15));
    RebuildPercussionActions();
    invalid_noten(1);
    notenscroll->notenwindow->update();
    kept.TakeBaseline(work, restored);
    if (!cancelled) {
        ClearRescueImage();
        m_recoveredWork = false;
        m_importedFrom.clear();
    }
    // Everything the window shows is of the work now open: the status
    // panels, the command states and no message about the work before.
    if (!startUp) {
        if (restored)
            anzeige_aktualisieren();
        UpdateActionStates();
        ClearWorkStatus();
        PrimeRescueImage();
    }
}

} // namespace mvd
