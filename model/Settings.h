// Every value of the settings file, typed, in one record that all layers
// read. The file's keys are declared once, in the table of Settings.cpp:
// section, key, type, default, the spelling written back and whether it is
// written back at all. Paths are UTF-8; folders end in "/".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace mvd {

class TMemIniFile;

struct TToolbarPlacement {
    int32_t Left = 0;
    int32_t Top = 0;
};

struct TSettings {
    // Start
    std::string Param;
    std::array<std::string, 9> RecentFiles;
    int32_t Option = 2;
    int32_t Toolzeilen = 2;
    // Minutes; 0 or less is off. Missing or unreadable: every 5 minutes, so
    // that a damaged settings file never turns the crash copy off.
    int32_t Autosave = 5;
    bool Intelli = false;
    bool Filebackup = true;
    int32_t Tastaturlayout = 0;
    int32_t PlayZ = 0;
    std::array<std::string, 8> Toolbars; // "left,top"
    int32_t DefaultTabCode = 2;
    int32_t DefaultTabCodeClub = 8;
    int32_t DefaultTabCodeSchwyz = 18;
    int32_t DefaultAkkPosSteir = -20;
    int32_t DefaultAkkPosClub = -20;
    int32_t DefaultAkkPosSchwyz = -20;
    int32_t DefaultTabFormat = 4;
    int32_t DefaultFormat = 0;
    uint8_t DefaultTabInstr = 0;
    uint8_t DefaultTabInstrClub = 0;
    uint8_t DefaultTabInstrSchwyz = 0;
    std::array<uint8_t, 5> DefaultBCodes {}; // 3/4, 3/8, 2/4, 4/4, 6/8
    uint8_t DefaultTabUmfang = 255;
    bool Klavier = false;
    // Section MIDI belongs to the MIDI components (midi/MidiSettings.h).
    // Ressource
    std::string MidiKlang;
    std::string Instrumente;
    std::string Schlag;
    // PARAMETER, Web, ONLINEKEYBOARD, UMBRUCH, UNDO
    int32_t DeltaTaktePaarSuche = 5;
    uint8_t WebInfo = 0;
    // The news database and the maker's site (section Web); no account or
    // address is built in. Socket, when set, is used instead of server and
    // port. Zeitlimit is kept within 1..60 seconds where it is used.
    std::string WebServer;
    int32_t WebPort = 3306;
    std::string WebSocket;
    std::string WebDatenbank;
    std::string WebBenutzer;
    std::string WebPasswort;
    int32_t WebZeitlimit = 5;
    std::string Webseite;
    int32_t OnlinePosX = 2000;
    int32_t OnlinePosY = 2000;
    bool OnlineKeyName = false;
    bool UmbruchSatz = true;
    bool UmbruchTaktstrich = true;
    bool UmbruchZeilenumbruch = true;
    bool UmbruchPausentakte = true;
    uint8_t UmbruchZaehlung = 1;
    int32_t UndoMax = 50;
    // Default, COLORS: colours as stored numbers, red in the low byte
    std::array<int32_t, 12> Colours {};
    std::array<std::string, 13> Fonts; // "name;size"
    std::string Notenfont = "Orvillo";
    std::array<int32_t, 6> LayerColours {};
    // FILE
    std::string Werkdatei;
    std::string Wortedatei;
    std::string Kat;
    std::string ZiehharmDatei;
    std::string ClubharmDatei;
    std::string SchwyzharmDatei;
    std::string GitgriffDatei;
    std::string Handbuch;
    std::string LobVorlage;
    // DIRECTORIES
    std::array<std::string, 7> Folders; // V0..V6
    std::string Source = "EGAL";

    // Not keys of their own.
    bool KatFromDefault = false; // Kat was made from its default
    bool WortedateiFromDefault = false; // Wortedatei was made from its default
    std::array<TToolbarPlacement, 8> ToolbarPlacements {};
};

inline TSettings Settings;
// The folder offered for layout pictures ("Quelle für Layoutbilder"); for
// this run only, never written.
inline std::string LayoutPictureFolder;
// The user's settings file; set at start-up.
inline std::string SettingsFilePath;

using TSettingRef = std::variant<bool*, uint8_t*, int32_t*, std::string*>;

// When a key is written back at shut-down.
enum class TWriteBack {
    Never,
    Always,
    NotNegative, // a value of 0 or less is written as 0
    Special, // written by its own rule (Werkdatei, KAT, source)
};

struct TSettingDef {
    const char* Section;
    std::string Key;
    int32_t IntDefault;
    const char* TextDefault;
    TWriteBack Write;
    const char* WriteSection; // spelling written back
    std::string WriteKey;
    std::function<TSettingRef(TSettings&)> Field;
    // The values an integer key may take; any other takes the default.
    int32_t Min = INT32_MIN;
    int32_t Max = INT32_MAX;
};

const std::vector<TSettingDef>& SettingsTable();

// Every key of the table from the file (a missing, invalid or out-of-range
// value takes its default), then the values derived from them: tool-bar placements and
// the KAT default. Folders are resolved by ResolveFolders.
void ReadSettings(const TMemIniFile& ini, TSettings& settings);
// Every key written back, in table order; workPath decides Werkdatei.
void WriteSettings(TMemIniFile& ini, const TSettings& settings, const std::string& workPath);

// "left,top"; an entry without "," gives left 0 and the whole text as top,
// empty or invalid text counts as 0.
TToolbarPlacement ParseToolbarPlacement(const std::string& text);

// V0 empty: the documents folder; V1..V6 empty: the user data folder's
// subfolders of a first run (V1 = V2 = "param/", V3 "wmf/", V4 "pdf/",
// V5 "midi/", V6 "webinfo/"). Every folder ends in "/". An empty KAT or
// WORTEDATEI names kat.orv or worte.orv in the data folder, written back.
void ResolveFolders(TSettings& settings, const std::string& dataFolder, const std::string& documentsFolder);
std::string FirstRunFolder(int index, const std::string& dataFolder);
std::string WithTrailingSlash(std::string folder);

// Writes one key to the settings file at once, keeping everything else of
// the file; shut-down reads the file again, so the key survives.
bool WriteNow(const std::string& section, const std::string& key, const std::string& value);

// A settings file that holds the news database's password is readable by
// its owner only.
void ProtectSecretSettings(const TMemIniFile& ini, const std::string& path);

// The values the model reads (ProgramSettings) and the view colours.
void ApplySettings(const TSettings& settings);

} // namespace mvd
