/*
 * Moves program settings between an INI file and a TSettings record through one table of rows.
 * Each row gives where a value is read from, its defaults and allowed range, whether and where it
 * is written back, and an accessor that returns a typed pointer to the field. ReadSettings and
 * WriteSettings walk the table and dispatch on that pointer's type: string, flag stored as an
 * integer, or ranged integer. Toolbar placements are parsed after reading and rebuilt as text on a
 * copy before writing. ResolveFolders fills empty paths with defaults, and ApplySettings copies
 * some values into process-wide state.
 */
#include "Settings.h"

#include "MemIniFile.h"
#include "ProcessState.h"
#include "TextRoutines.h"
#include "ViewColours.h"
#include "WorkSaving.h"

#include <algorithm>
#include <sys/stat.h>

namespace mvd {

namespace {

// Builds the accessor each row needs: a captureless lambda that returns a pointer to the named
// TSettings member, wrapped in TSettingRef, whose type later selects the read and write routine.
#define MVD_FIELD(expr) [](TSettings& s) -> TSettingRef { return &s.expr; }

using W = TWriteBack;

std::vector<TSettingDef> BuildTable()
{
    // Rows are positional: read section, read key, integer default, text default, write-back rule,
    // write section, write key and field accessor, then optionally a minimum and maximum. The read
    // and write spellings can differ, as with "START" and "Start".
    std::vector<TSettingDef> t = {
        { "START", "PARAM", 0, "", W::Never, "", "", MVD_FIELD(Param) },
        { "Start", "Option", 2, "", W::Always, "Start", "option", MVD_FIELD(Option), 0, 2 },
        { "Start", "Toolzeilen", 2, "", W::Always, "Start", "Toolzeilen", MVD_FIELD(Toolzeilen), 2, 4 },
        { "Start", "Autosave", 5, "", W::NotNegative, "Start", "autosave", MVD_FIELD(Autosave) },
        { "Start", "intelli", 0, "", W::Always, "Start", "intelli", MVD_FIELD(Intelli) },
        { "Start", "Filebackup", 1, "", W::Always, "Start", "Filebackup", MVD_FIELD(Filebackup) },
        { "Start", "Tastaturlayout", 0, "", W::Always, "Start", "Tastaturlayout", MVD_FIELD(Tastaturlayout), 0,
            2 },
        { "Start", "PlayZ", 0, "", W::Always, "Start", "PlayZ", MVD_FIELD(PlayZ), 0, 2 },
        { "START", "DEFAULTTABCODE", 2, "", W::Always, "Start", "DefaultTabCode", MVD_FIELD(DefaultTabCode) },
        { "START", "DEFAULTTABCODECLUB", 8, "", W::Always, "Start", "DefaultTabCodeClub",
            MVD_FIELD(DefaultTabCodeClub) },
        { "Start", "DefaultTabCodeSchwyz", 18, "", W::Always, "Start", "DefaultTabCodeSchwyz",
            MVD_FIELD(DefaultTabCodeSchwyz) },
        { "START", "DEFAULTAKKPOSSTEIR", -20, "", W::Always, "Start", "DEFAULTAKKPOSSTEIR",
            MVD_FIELD(DefaultAkkPosSteir) },
        { "START", "DEFAULTAKKPOSCLUB", -20, "", W::Always, "Start", "DEFAULTAKKPOSCLUB",
            MVD_FIELD(DefaultAkkPosClub) },
        { "START", "DEFAULTAKKPOSSCHWYZ", -20, "", W::Always, "Start", "DEFAULTAKKPOSSCHWYZ",
            MVD_FIELD(DefaultAkkPosSchwyz) },
        { "START", "DEFAULTTABformat", 4, "", W::Always, "Start", "DEFAULTTABformat",
            MVD_FIELD(DefaultTabFormat) },
        { "START", "DEFAULTformat", 0, "", W::Always, "Start", "DEFAULTformat", MVD_FIELD(DefaultFormat) },
        { "START", "DEFAULTTABINSTR", 0, "", W::Always, "Start", "DefaultTabINSTR",
            MVD_FIELD(DefaultTabInstr) },
        { "START", "DEFAULTTABINSTRCLUB", 0, "", W::Always, "Start", "DefaultTabINSTRClub",
            MVD_FIELD(DefaultTabInstrClub) },
        { "Start", "DefaultTabINSTRSchwyz", 0, "", W::Always, "Start", "DefaultTabINSTRSchwyz",
            MVD_FIELD(DefaultTabInstrSchwyz) },
        { "START", "DEFAULTTABumfang", 255, "", W::Always, "Start", "DEFAULTTABumfang",
            MVD_FIELD(DefaultTabUmfang) },
        { "START", "KLAVIER", -1, "", W::Always, "Start", "Klavier", MVD_FIELD(Klavier) },
        // Resource lists
        { "Ressource", "midi_klang", 0, "", W::Never, "", "", MVD_FIELD(MidiKlang) },
        { "Ressource", "instrumente", 0, "", W::Never, "", "", MVD_FIELD(Instrumente) },
        { "Ressource", "schlag", 0, "", W::Never, "", "", MVD_FIELD(Schlag) },
        { "PARAMETER", "deltataktepaarsuche", 5, "", W::Never, "", "", MVD_FIELD(DeltaTaktePaarSuche) },
        { "ONLINEKEYBOARD", "posX", 2000, "", W::Always, "ONLINEKEYBOARD", "posX", MVD_FIELD(OnlinePosX) },
        { "ONLINEKEYBOARD", "posY", 2000, "", W::Always, "ONLINEKEYBOARD", "posY", MVD_FIELD(OnlinePosY) },
        { "ONLINEKEYBOARD", "keyname", 0, "", W::Always, "ONLINEKEYBOARD", "keyname",
            MVD_FIELD(OnlineKeyName) },
        { "Web", "info", 0, "", W::Always, "Web", "info", MVD_FIELD(WebInfo), 0, 3 },
        { "Web", "Server", 0, "", W::Never, "", "", MVD_FIELD(WebServer) },
        { "Web", "Port", 3306, "", W::Never, "", "", MVD_FIELD(WebPort) },
        { "Web", "Socket", 0, "", W::Never, "", "", MVD_FIELD(WebSocket) },
        { "Web", "Datenbank", 0, "", W::Never, "", "", MVD_FIELD(WebDatenbank) },
        { "Web", "Benutzer", 0, "", W::Never, "", "", MVD_FIELD(WebBenutzer) },
        { "Web", "Passwort", 0, "", W::Never, "", "", MVD_FIELD(WebPasswort) },
        { "Web", "Zeitlimit", 5, "", W::Never, "", "", MVD_FIELD(WebZeitlimit) },
        { "Web", "Webseite", 0, "", W::Never, "", "", MVD_FIELD(Webseite) },
        { "UMBRUCH", "satz", 1, "", W::Always, "Umbruch", "satz", MVD_FIELD(UmbruchSatz) },
        { "UMBRUCH", "taktstrich", 1, "", W::Always, "Umbruch", "taktstrich", MVD_FIELD(UmbruchTaktstrich) },
        { "UMBRUCH", "zeilenumbruch", 1, "", W::Always, "Umbruch", "zeilenumbruch",
            MVD_FIELD(UmbruchZeilenumbruch) },
        { "UMBRUCH", "pausentakte", 1, "", W::Always, "Umbruch", "pausentakte",
            MVD_FIELD(UmbruchPausentakte) },
        { "UMBRUCH", "zaehlung", 1, "", W::Always, "Umbruch", "zaehlung", MVD_FIELD(UmbruchZaehlung) },
        { "UNDO", "max", 50, "", W::Always, "UNDO", "max", MVD_FIELD(UndoMax), 10, 1000 },
        { "Default", "Notenfont", 0, "Orvillo", W::Never, "", "", MVD_FIELD(Notenfont) },
        // FILE
        { "FILE", "WERKDATEI", 0, "", W::Special, "File", "Werkdatei", MVD_FIELD(Werkdatei) },
        { "FILE", "WORTEDATEI", 0, "", W::Special, "FILE", "WORTEDATEI", MVD_FIELD(Wortedatei) },
        { "FILE", "KAT", 0, "", W::Special, "FILE", "KAT", MVD_FIELD(Kat) },
        { "FILE", "ZIEHHARMDATEI", 0, "", W::Never, "", "", MVD_FIELD(ZiehharmDatei) },
        { "FILE", "CLUBHARMDATEI", 0, "", W::Never, "", "", MVD_FIELD(ClubharmDatei) },
        { "FILE", "SchwyzHARMDATEI", 0, "", W::Never, "", "", MVD_FIELD(SchwyzharmDatei) },
        { "FILE", "GITGRIFFDATEI", 0, "", W::Never, "", "", MVD_FIELD(GitgriffDatei) },
        { "FILE", "Handbuch", 0, "handbuch.html", W::Never, "", "", MVD_FIELD(Handbuch) },
        { "FILE", "LOBvorlage", 0, "", W::Never, "", "", MVD_FIELD(LobVorlage) },
        { "DIRECTORIES", "source", 0, "EGAL", W::Special, "DIRECTORIES", "Source", MVD_FIELD(Source) },
    };
    // Rows added through this helper reuse the read key as the write key; only the write section
    // may differ.
    const auto add = [&t](const char* section, const std::string& key, int32_t def, const char* textDef,
                         W write, const char* writeSection, std::function<TSettingRef(TSettings&)> field) {
        t.push_back({ section, key, def, textDef, write, writeSection, key, std::move(field) });
    };
    // Each suffix gives a read key such as DEFAULTBCODE34 and a write key such as DefaultBCode34;
    // entry i of DefaultBCodes follows the order of names, so "68" is index 4.
    const std::string names[5] = { "34", "38", "24", "44", "68" };
    for (int i = 0; i < 5; ++i) {
        const std::string key = "DEFAULTBCODE" + names[i];
        t.push_back({ "START", key, 0, "", W::Always, "Start", "DefaultBCode" + names[i],
            [i](TSettings& s) -> TSettingRef { return &s.DefaultBCodes[i]; } });
    }
    // Arrays are indexed from 0 but keys are numbered from 1, so Colours[0] is color1; only the
    // folder keys V0 to V6 start at 0.
    for (int i = 0; i < 12; ++i)
        add("Default", "color" + std::to_string(i + 1), 0, "", W::Always, "Default",
            [i](TSettings& s) -> TSettingRef { return &s.Colours[i]; });
    // Fonts are read but never written back.
    for (int i = 0; i < 13; ++i)
        add("Default", "Font" + std::to_string(i + 1), 0, "Arial;10", W::Never, "",
            [i](TSettings& s) -> TSettingRef { return &s.Fonts[i]; });
    for (int i = 0; i < 6; ++i)
        add("COLORS", "LAYER" + std::to_string(i + 1), 0, "", W::Always, "Colors",
            [i](TSettings& s) -> TSettingRef { return &s.LayerColours[i]; });
    for (int i = 0; i < 9; ++i)
        add("Start", "File" + std::to_string(i + 1), 0, "", W::Always, "Start",
            [i](TSettings& s) -> TSettingRef { return &s.RecentFiles[i]; });
    for (int i = 0; i < 7; ++i)
        add("DIRECTORIES", "V" + std::to_string(i), 0, "", W::Always, "DIRECTORIES",
            [i](TSettings& s) -> TSettingRef { return &s.Folders[i]; });
    for (int i = 0; i < 8; ++i)
        add("Start", "Toolbar" + std::to_string(i + 1), 0, "", W::Always, "Start",
            [i](TSettings& s) -> TSettingRef { return &s.Toolbars[i]; });
    return t;
}

#undef MVD_FIELD

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

const std::vector<TSettingDef>& SettingsTable()
{
    // Built on the first call and reused afterwards, so every caller sees the same rows in the
    // same order.
    static const std::vector<TSettingDef> table = BuildTable();
    return table;
}

void ReadSettings(const TMemIniFile& ini, TSettings& settings)
{
    // Every row is read, including those never written back; values missing from the file take the
    // row's defaults.
    for (const TSettingDef& def : SettingsTable()) {
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                // String fields use the text default; bool fields are on for any stored number
                // above 0, so -1 reads as off.
                if constexpr (std::is_same_v<T, std::string>)
                    *field = ini.ReadString(def.Section, def.Key, def.TextDefault);
                else if constexpr (std::is_same_v<T, bool>)
                    *field = ini.ReadInteger(def.Section, def.Key, def.IntDefault) > 0;
                else {
                    // Out-of-range numbers fall back to the default rather than being clamped: an
                    // UNDO max of 5, with range 10 to 1000, becomes 50.
                    const int32_t value = ini.ReadInteger(def.Section, def.Key, def.IntDefault);
                    *field = static_cast<T>(value < def.Min || value > def.Max ? def.IntDefault : value);
                }
            },
            def.Field(settings));
    }
    // Toolbar texts are parsed only after the table loop has filled them, giving one placement per
    // toolbar string.
    for (size_t i = 0; i < settings.Toolbars.size(); ++i)
        settings.ToolbarPlacements[i] = ParseToolbarPlacement(settings.Toolbars[i]);
}

void WriteSettings(TMemIniFile& ini, const TSettings& constSettings, const std::string& workPath)
{
    // Works on a copy, so the toolbar strings can be rebuilt from the placements without touching
    // the caller's record.
    TSettings settings = constSettings;
    // Placements are written as "Left,Top": 12 and 40 give "12,40", replacing whatever text was
    // read.
    for (size_t i = 0; i < settings.Toolbars.size(); ++i)
        settings.Toolbars[i] = std::to_string(settings.ToolbarPlacements[i].Left) + ","
            + std::to_string(settings.ToolbarPlacements[i].Top);
    for (const TSettingDef& def : SettingsTable()) {
        if (def.Write == W::Never)
            continue;
        // Each Special row has its own skip condition below; a Special row that passes its test is
        // then written like any other row.
        if (def.Write == W::Special) {
            // The work file is written only when a path is given and that path is not reserved;
            // the value written comes from workPath, not from the field.
            if (def.Key == "WERKDATEI" && (workPath.empty() || IsReservedWorkPath(workPath)))
                continue;
            // KAT and WORTEDATEI are written only when ResolveFolders supplied them, so a path
            // read from the file is not rewritten.
            if (def.Key == "KAT" && !settings.KatFromDefault)
                continue;
            if (def.Key == "WORTEDATEI" && !settings.WortedateiFromDefault)
                continue;
            if (def.Key == "source")
                continue; // only the first-run copy names the program folder
        }
        const TSettingRef ref = def.Field(settings);
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    ini.WriteString(
                        def.WriteSection, def.WriteKey, def.Key == "WERKDATEI" ? workPath : *field);
                } else if constexpr (std::is_same_v<T, bool>) {
                    // Flags are stored as 1 or 0.
                    ini.WriteInteger(def.WriteSection, def.WriteKey, *field ? 1 : 0);
                } else {
                    const int32_t value = *field;
                    // NotNegative rows store negative values as 0: an Autosave of -3 is written as
                    // 0.
                    ini.WriteInteger(def.WriteSection, def.WriteKey,
                        def.Write == W::NotNegative ? std::max<int32_t>(0, value) : value);
                }
            },
            ref);
    }
}

// Text without a comma sets only Top and leaves Left at its default; "12,40" gives Left 12 and Top
// 40.
TToolbarPlacement ParseToolbarPlacement(const std::string& text)
{
    TToolbarPlacement p;
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        p.Top = StrToIntRounded(text);
    } else {
        p.Left = StrToIntRounded(text.substr(0, comma));
        p.Top = StrToIntRounded(text.substr(comma + 1));
    }
    return p;
}

std::string WithTrailingSlash(std::string folder)
{
    // An empty folder stays empty instead of becoming "/".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string FirstRunFolder(int index, const std::string& dataFolder)
{
    // Index 0 maps to the data folder itself; indexes out of range are clamped, so 9 gives the
    // same subfolder as 6.
    static const char* const sub[7] = { "", "param/", "param/", "wmf/", "pdf/", "midi/", "webinfo/" };
    return WithTrailingSlash(dataFolder) + sub[std::clamp(index, 0, 6)];
}

void ResolveFolders(TSettings& settings, const std::string& dataFolder, const std::string& documentsFolder)
{
    // Empty entries are filled, folder 0 with the documents folder and the rest with subfolders of
    // the data folder; every entry, filled or not, then ends with a slash.
    for (int i = 0; i < 7; ++i) {
        std::string& folder = settings.Folders[i];
        if (folder.empty())
            folder = i == 0 ? documentsFolder : FirstRunFolder(i, dataFolder);
        folder = WithTrailingSlash(folder);
    }
    if (settings.Kat.empty()) {
        // Kat goes beside Wortedatei when that is set; a Wortedatei path with no '/' gives an
        // empty folder, so Kat becomes a bare "kat.orv". When Wortedatei is empty, both end up in
        // the data folder.
        const std::string base
            = settings.Wortedatei.empty() ? WithTrailingSlash(dataFolder) : FolderOf(settings.Wortedatei);
        settings.Kat = base + "kat.orv";
        // This mark is what lets WriteSettings write the KAT row.
        settings.KatFromDefault = true;
    }
    // The word-list dialog needs a file to keep its list in.
    if (settings.Wortedatei.empty()) {
        settings.Wortedatei = WithTrailingSlash(dataFolder) + "worte.orv";
        settings.WortedateiFromDefault = true;
    }
    // "als Vorlage speichern" needs a sheet-template file on a fresh
    // installation too.
    if (settings.LobVorlage.empty())
        settings.LobVorlage = WithTrailingSlash(dataFolder) + "param/lobvorlage.dat";
}

// Rewrites one key immediately through a fresh ini object. Returns false when no settings path is
// known or the update fails; permissions are narrowed only after a successful update.
bool WriteNow(const std::string& section, const std::string& key, const std::string& value)
{
    if (SettingsFilePath.empty())
        return false;
    TMemIniFile ini(SettingsFilePath);
    ini.WriteString(section, key, value);
    if (!ini.UpdateFile())
        return false;
    ProtectSecretSettings(ini, SettingsFilePath);
    return true;
}

// Reads the password from the given ini; when one is set, the file is made readable and writable
// by its owner only. The result of chmod is not checked.
void ProtectSecretSettings(const TMemIniFile& ini, const std::string& path)
{
    if (!ini.ReadString("Web", "Passwort", "").empty())
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
}

void ApplySettings(const TSettings& settings)
{
    // Flags become 0 or 1; Folders[6] serves as the autosave folder, and both colour arrays are
    // copied whole into the shared colour tables.
    ProgramSettings.RememberDialogPages = settings.Intelli ? 1 : 0;
    ProgramSettings.FileBackup = settings.Filebackup ? 1 : 0;
    ProgramSettings.UndoMax = settings.UndoMax;
    ProgramSettings.AutosaveFolder = settings.Folders[6];
    DefaultColours = settings.Colours;
    LayerColours = settings.LayerColours;
}

} // namespace mvd
