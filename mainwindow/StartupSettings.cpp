// The settings file at start-up and shut-down, the switches and the
// resource files.
#include "MainWindow.h"

#include "AccordionInstrument.h"
#include "AppInfo.h"
#include "ChordDiagrams.h"
#include "CommandLine.h"
#include "Cp1252.h"
#include "EmergencySave.h"
#include "InstrumentEditing.h"
#include "MainWindowState.h"
#include "MemIniFile.h"
#include "MemoryStream.h"
#include "MidiDevices.h"
#include "ProcessState.h"
#include "Settings.h"
#include "Splash.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "TraceLog.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QLockFile>
#include <QToolBar>

#include <filesystem>

namespace mvd {

namespace {

namespace fs = std::filesystem;

// False for an empty path and for anything that is not a regular file, such as a folder; any error
// counts as false.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(FsPath(path), ec);
}

// Success is judged by the folder existing afterwards, so a folder that was already there counts
// as made.
bool MakeFolder(const std::string& folder)
{
    std::error_code ec;
    fs::create_directories(FsPath(folder), ec);
    return fs::is_directory(FsPath(folder), ec);
}

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The folders a first start gives the user, under the user data folder.
void SetFirstRunFolders(TMemIniFile& ini, const std::string& dataFolder)
{
    // Writes keys V1 to V6 of DIRECTORIES, overwriting any values they had.
    for (int i = 1; i <= 6; ++i)
        ini.WriteString("DIRECTORIES", "V" + std::to_string(i), FirstRunFolder(i, dataFolder));
}

// The folder a setting names, with "/".
std::string ParentFolderOf(std::string folder)
{
    // A value with no slash comes back unchanged, so the "EGAL" default stays "EGAL", and an empty
    // string is never shortened.
    if (folder.find('/') == std::string::npos)
        return folder;
    // Dropping the last character first skips a trailing slash: "/a/b/" becomes "/a/b" and yields
    // "/a/", while "/a/b/f.ini" yields "/a/b/".
    folder.pop_back();
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

} // namespace

// Decides where this run's settings come from. It returns true to go on, either with a usable
// settings file or with defaults and write-back off, and false when start-up must stop. The flags
// it sets steer ReadSettingsFile and WriteSettingsBack.
bool Tgrundwindow::LocateSettingsFile()
{
    const TAppPaths& paths = m_options.Paths;
    TMessageService& messages = TMessageService::Instance();
    bool freshCopy = false;
    std::error_code ec;
    // A folder that cannot be entered (its rights taken, or copied from
    // another account): as for an unreadable file, the defaults, and
    // nothing is written there.
    static_cast<void>(fs::status(FsPath(paths.SettingsFilePath), ec));
    // Only the status of the path is probed here: a missing file or a missing folder falls through
    // to the first-start branch below, while any other error, such as a denied folder, means
    // defaults.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        m_settingsFromDefaults = true;
        m_settingsWriteBack = false;
        const std::string folder = FsPath(paths.SettingsFilePath).parent_path().string();
        ShowTaskDialog(QStringLiteral("Die Einstellungsdatei konnte nicht gelesen werden!"), 1,
            QStringLiteral("Der Ordner \u201E") + Q(folder)
                + QStringLiteral("\u201C der Einstellungen kann nicht ge\u00f6ffnet werden. MELVARD startet mit den "
                                 "Standardeinstellungen und speichert sie in diesem Lauf nicht."),
            0);
        return true;
    }
    ec.clear();
    // An error from exists counts as absent and leads to a fresh copy.
    if (fs::exists(FsPath(paths.SettingsFilePath), ec)) {
        const TMemIniFile user(paths.SettingsFilePath);
        // The reason text differs for a path that is a folder and for a file that cannot be read.
        if (!FileExists(paths.SettingsFilePath) || user.ReadFailed()) {
            // Nothing of it can be used, and nothing is written over it.
            m_settingsFromDefaults = true;
            m_settingsWriteBack = false;
            const QString reason = IsFolderPath(paths.SettingsFilePath)
                ? ToQString(FolderRefusalText(paths.SettingsFilePath))
                : QStringLiteral("Die Datei ") + Q(paths.SettingsFilePath) + QStringLiteral(" ist nicht lesbar.");
            ShowTaskDialog(QStringLiteral("Die Einstellungsdatei konnte nicht gelesen werden!"), 1,
                reason
                    + QStringLiteral(" MELVARD startet mit den Standardeinstellungen und speichert sie in diesem "
                                     "Lauf nicht."),
                0);
            return true;
        }
        // A damaged but readable file is still the source of this run's settings; only the backup
        // and the damaged flag are set up here.
        if (user.Damaged()) {
            KeepDamagedSettingsFile();
            return true;
        }
        // The former program folder comes from "source", or else from the parent of the folder in
        // V0; when both are missing the value stays "EGAL", which becomes "EGAL/" below.
        std::string old = user.ReadString("DIRECTORIES", "source", "EGAL");
        if (old == "EGAL")
            old = ParentFolderOf(user.ReadString("DIRECTORIES", "V0", "EGAL"));
        old = WithTrailingSlash(old);
        // A file that names no former folder gives nothing to compare.
        if (!old.empty() && old != "EGAL/" && old != paths.ProgramFolder) {
            const TAnswer answer = messages.Ask(QStringLiteral("MELVARD wird von einem neuen Verzeichnis (")
                    + Q(paths.ProgramFolder) + QStringLiteral(" - bisher ") + Q(old)
                    + QStringLiteral(") gestartet! Soll diese Version in Zukunft verwendet werden?"),
                TMessageKind::Confirmation, ButtonYes | ButtonNo);
            // Yes replaces the user's file with the installation's copy; No keeps the user's file.
            freshCopy = answer == TAnswer::Yes;
        }
    } else {
        // With no settings file yet, a first start always copies.
        freshCopy = true;
    }
    if (freshCopy && !CopyInstallationSettings())
        return false;
    // Both paths end here: a copy must have produced a regular file, and a kept file must still be
    // one.
    if (!FileExists(paths.SettingsFilePath)) {
        ShowTaskDialog(QStringLiteral("Startup failed"), 3,
            QStringLiteral("INI-File \"") + Q(paths.SettingsFilePath) + QStringLiteral("\" not found!"), 0);
        return false;
    }
    return true;
}

// Loads the shipped settings into memory before creating anything, so a missing installation file
// stops start-up without leaving folders behind. It then creates the user folders, copies the
// param files, sets the first-run folders and the program folder, and writes the result to the
// user settings path.
bool Tgrundwindow::CopyInstallationSettings()
{
    const TAppPaths& paths = m_options.Paths;
    const std::string install = paths.InstallSettingsPath();
    TMemoryStream source;
    if (!FileExists(install) || !LoadFileToStream(install, source)) {
        ShowTaskDialog(
            QStringLiteral("MELVARD wird zum ersten Mal von diesem Benutzer ausgeführt oder ein "
                           "Upgradeverzeichnis wurde angesprochen. Die Initialisierungsdaten konnten "
                           "jedoch nicht kopiert werden. Programmstart nicht möglich!"),
            3, QStringLiteral("INI-Kopie gescheitert"), 0);
        return false;
    }
    const std::string data = paths.UserDataFolder;
    for (const std::string& folder : { data, data + "webinfo/", data + "temp/", data + "param/" }) {
        Status(QStringLiteral("Create local DIR: ") + Q(folder));
        MakeFolder(folder);
    }
    Status(QStringLiteral("Copy INI"));
    MakeFolder(FsPath(paths.SettingsFilePath).parent_path().string());
    TMemIniFile copy;
    copy.SetText(std::string(source.Data.begin(), source.Data.end()));
    const TMemIniFile installIni(install);
    // V1 of the installation file names the param folder inside the install folder; an empty value
    // means the install folder itself.
    std::string paramSource = installIni.ReadString("DIRECTORIES", "V1", "");
    paramSource
        = WithTrailingSlash(paramSource.empty() ? paths.InstallFolder : paths.InInstallFolder(paramSource));

    Status(QStringLiteral("Copy \\PARAM"));
    std::error_code ec;
    // A folder that cannot be opened sets ec and yields no entries, so nothing is copied; a file
    // that fails to copy is skipped and its error stays in fileError.
    for (const auto& entry : fs::directory_iterator(FsPath(paramSource), ec)) {
        std::error_code fileError;
        if (entry.is_regular_file(fileError))
            fs::copy_file(entry.path(), FsPath(data + "param/") / entry.path().filename(),
                fs::copy_options::overwrite_existing, fileError);
    }

    Status(QStringLiteral("Adjust local INI"));
    SetFirstRunFolders(copy, data);
    // The program folder is stored for the comparison LocateSettingsFile makes at the next start.
    copy.WriteString("DIRECTORIES", "Source", paths.ProgramFolder);
    TMemIniFile target(paths.SettingsFilePath);
    // The target's text is replaced as a whole and UpdateFile writes it; its result is not checked
    // here, but LocateSettingsFile then requires the file to exist.
    target.SetText(copy.Text());
    target.UpdateFile();
    return true;
}

// Saves the damaged file as "<path>.defekt". Write-back is allowed only when that copy succeeded,
// so the original is never replaced without a copy beside it. m_settingsDamaged makes
// WriteSettingsBack drop the damaged lines at shut-down.
void Tgrundwindow::KeepDamagedSettingsFile()
{
    const std::string& path = m_options.Paths.SettingsFilePath;
    const std::string copy = path + ".defekt";
    std::error_code ec;
    m_settingsDamaged = true;
    m_settingsWriteBack
        = fs::copy_file(FsPath(path), FsPath(copy), fs::copy_options::overwrite_existing, ec) && !ec;
    const QString kept = m_settingsWriteBack
        ? QStringLiteral(" Eine Kopie liegt unter ") + Q(copy) + QStringLiteral(".")
        : QStringLiteral(" Eine Kopie konnte nicht angelegt werden; die Einstellungen werden in diesem Lauf "
                         "nicht gespeichert.");
    ShowTaskDialog(QStringLiteral("Die Einstellungsdatei ist beschädigt!"), 1,
        QStringLiteral("Datei ") + Q(path) + QStringLiteral(".") + kept
            + QStringLiteral(" Fehlende und ungültige Werte nehmen ihre Standardwerte an."),
        0);
}

// Fills Settings from the user file, or in defaults mode from the installation file plus the
// first-run folders, kept in memory only. Resource file names are then resolved against the
// install folder and the folders against the user data and documents folders, the result is
// applied, and the autosave lock is taken last.
void Tgrundwindow::ReadSettingsFile()
{
    const TAppPaths& paths = m_options.Paths;
    // Dialogs write keys at once through this path: a file that is not to
    // be written is not named.
    SettingsFilePath = m_settingsWriteBack ? paths.SettingsFilePath : std::string();
    TMemIniFile ini;
    if (m_settingsFromDefaults) {
        // The settings a first start would make, kept in memory only.
        TMemoryStream install;
        // An unreadable installation file leaves the ini empty, so every value takes its built-in
        // default.
        if (LoadFileToStream(paths.InstallSettingsPath(), install))
            ini.SetText(std::string(install.Data.begin(), install.Data.end()));
        SetFirstRunFolders(ini, paths.UserDataFolder);
    } else {
        ini = TMemIniFile(paths.SettingsFilePath);
    }
    ReadSettings(ini, Settings);
    // Each resource file setting becomes a path inside the install folder, Wortedatei included,
    // which WriteWordList later writes to.
    for (std::string* file : { &Settings.Wortedatei, &Settings.Kat, &Settings.ZiehharmDatei,
             &Settings.ClubharmDatei, &Settings.SchwyzharmDatei, &Settings.GitgriffDatei, &Settings.Handbuch,
             &Settings.LobVorlage, &Settings.MidiKlang, &Settings.Instrumente, &Settings.Schlag })
        *file = paths.InInstallFolder(*file);
    ResolveFolders(Settings, paths.UserDataFolder, paths.DocumentsFolder);
    ApplySettings(Settings);
    // Only folder 6 is created here.
    MakeFolder(Settings.Folders[6]);
    TakeAutosaveLock();
}

// Claims the autosave copy for this process with a lock file beside it. tryLock(0) gives up at
// once when another process holds the lock; the emergency target is then empty and this run writes
// no autosave copy. The lock lasts as long as m_autosaveLock holds it.
void Tgrundwindow::TakeAutosaveLock()
{
    const std::string copy = AutosaveFilePath();
    m_autosaveLock = std::make_unique<QLockFile>(Q(copy + ".lock"));
    m_autosaveLock->setStaleLockTime(0);
    m_ownsAutosave = m_autosaveLock->tryLock(0);
    SetEmergencyTarget(m_ownsAutosave ? copy : std::string());
}

void Tgrundwindow::EvaluateSwitches()
{
    // The switches are parsed together with Settings.Param and the current folder, so this depends
    // on the settings having been read.
    const TCommandLine line = ParseCommandLine(m_options.Arguments, Settings.Param, m_options.CurrentFolder);
    CommandLineWork = line.Work;
    if (line.TraceOn) {
        TraceOn = 1;
        TraceFilePath = line.TracePath;
        StartDebugLog(TraceFilePath);
        ShowTaskDialog(
            QStringLiteral("Debugging started"), 4, QStringLiteral("Save to ") + Q(TraceFilePath), 0);
    }
    if (line.MidiOff) {
        // Both directions are turned off; StartMidi passes midiOff only when both flags are set.
        MidiDisabled = 1;
        MidiInputDisabled = 1;
        ShowTaskDialog(QStringLiteral("MIDI-IN über Aufrufparameter ausgeschaltet!"), 4, QString(), 0);
        ShowTaskDialog(QStringLiteral("MIDI-OUT über Aufrufparameter ausgeschaltet!"), 4, QString(), 0);
    }
}

void Tgrundwindow::LoadResources()
{
    // Each entry pairs a settings path with the list it fills, and missing[i] is the message for
    // entry i.
    const std::pair<std::string*, std::vector<std::string>*> lists[] = {
        { &Settings.MidiKlang, &MidiSoundNames },
        { &Settings.Instrumente, &InstrumentNames },
        { &Settings.Schlag, &PercussionNames },
    };
    const char* missing[] = {
        "Ressourcendatei für MIDI-Klänge nicht gefunden!",
        "Ressourcendatei für Instrumentenbezeichnungen nicht gefunden!",
        "Ressourcendatei für MIDI-Klänge Schlagwerk nicht gefunden!",
    };
    for (size_t i = 0; i < 3; ++i) {
        const std::string& path = *lists[i].first;
        // An empty setting means no such resource is wanted, and no message is shown.
        if (path.empty())
            continue;
        if (!FileExists(path) || !ReadTextLines(path, *lists[i].second))
            ShowTaskDialog(QString::fromUtf8(missing[i]), 1, QString(), 0);
    }

    Status(QStringLiteral("Access Components"));
    for (QToolBar* bar : Toolbars)
        bar->hide();

    Status(QStringLiteral("Load word ressources"));
    if (FileExists(Settings.Wortedatei))
        ReadFixedRecords(Settings.Wortedatei, WordRecordSize, WordList);
    // Reset whether or not the file was read, so an untouched list is not treated as changed.
    WordListChanged = false;

    Status(QStringLiteral("Load kat ressources"));
    if (FileExists(Settings.Kat))
        ReadTextLines(Settings.Kat, CategoryList);

    Status(QStringLiteral("Load Ziach Ressources"));
    struct TInstrumentFile {
        const std::string* Path;
        TAccordionModel Model;
        uint8_t* DefaultIndex;
    };
    const TInstrumentFile instrumentFiles[] = {
        { &Settings.ZiehharmDatei, TAccordionModel::Steirische, &Settings.DefaultTabInstr },
        { &Settings.ClubharmDatei, TAccordionModel::Club, &Settings.DefaultTabInstrClub },
        { &Settings.SchwyzharmDatei, TAccordionModel::Schwyz, &Settings.DefaultTabInstrSchwyz },
    };
    // An edited list goes to the user's copy once the shipped file would change.
    InstrumentFolders() = { Paths().InstallFolder, Paths().UserDataFolder };
    for (const TInstrumentFile& file : instrumentFiles) {
        // A file that cannot be loaded is reported and keeps its stored default index; for a
        // loaded file, that index is clamped to what the model allows.
        if (!LoadInstrumentFile(file.Model, *file.Path)) {
            ShowTaskDialog(QStringLiteral("Auf die Instrumentendefinition \"") + ToQString(AccordionModelName(file.Model))
                    + QStringLiteral("\" (") + Q(*file.Path) + QStringLiteral(") konnte nicht zugegriffen werden!"),
                1, QStringLiteral("Bitte prüfen Sie die Installation!"), 4);
            continue;
        }
        *file.DefaultIndex = static_cast<uint8_t>(ClampInstrumentIndex(file.Model, *file.DefaultIndex));
    }
    // Drawing, the chord-symbol dialog and the diagram editor share the
    // model's list; a missing file leaves it empty.
    GuitarChordDiagramList.clear();
    GuitarChordDiagramFile = ChordDiagramFilePath(Settings.GitgriffDatei, Paths().UserDataFolder);
    // No file means no message and an empty list; only a file that exists but cannot be read is
    // reported.
    if (FileExists(GuitarChordDiagramFile) && !ReadChordDiagramFile(GuitarChordDiagramFile))
        ShowTaskDialog(QStringLiteral("Auf die Instrumentendefinition \"Gitarrengriffe\" (") + Q(GuitarChordDiagramFile)
                + QStringLiteral(") konnte nicht zugegriffen werden!"),
            1, QStringLiteral("Bitte prüfen Sie die Installation!"), 4);
}

// An empty file setting writes nothing. Only a successful write clears WordListChanged, so a
// failure leaves the list marked as changed.
void Tgrundwindow::WriteWordList()
{
    if (Settings.Wortedatei.empty())
        return;
    if (WriteFixedRecords(Settings.Wortedatei, WordList)) {
        WordListChanged = false;
        return;
    }
    // The settings are still written; the old word list stays whole.
    ShowTaskDialog(QStringLiteral("Die Worteliste konnte nicht gespeichert werden!"), 1,
        QStringLiteral("Datei ") + Q(Settings.Wortedatei), 0);
}

namespace {

// Section "MIDI" belongs to the MIDI components, which read and write it
// through plain key/value calls.
class TIniSettingsStore : public TSettingsStore {
public:
    // Holds a reference to the ini, which must outlive the store. Writes land in that ini's memory
    // and reach the disk only when its owner calls UpdateFile.
    explicit TIniSettingsStore(TMemIniFile& ini)
        : m_ini(ini)
    {
    }
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const override
    {
        return m_ini.ReadString(section, key, def);
    }
    int ReadInteger(const std::string& section, const std::string& key, int def) const override
    {
        return m_ini.ReadInteger(section, key, def);
    }
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        m_ini.WriteString(section, key, value);
    }
    void WriteInteger(const std::string& section, const std::string& key, int value) override
    {
        m_ini.WriteInteger(section, key, value);
    }

private:
    TMemIniFile& m_ini;
};

} // namespace

// Finds the devices, opens the stored ones by name and takes over the MIDI
// switches: "/N" has turned both directions off already.
void Tgrundwindow::StartMidi()
{
    // QuietAlsa runs before any device scan.
    QuietAlsa();
    // A scanner given in the options takes the place of the built-in device scan.
    if (m_options.ScanMidiDevices)
        m_options.ScanMidiDevices();
    else
        ScanMidiDevices();
    // A new MIDI system replaces any earlier one.
    Midi = std::make_unique<TMidiSystem>();
    // Keys of the MIDI keyboard in step entry arrive on the input thread;
    // they are entered on the main thread, in the order they were played.
    Midi->StepEntryKey = [this](int key, bool joinsChord) {
        // The callback only posts the call, so HandleStepPitchMessage runs on the main thread, and
        // the queued calls keep their order.
        QMetaObject::invokeMethod(
            this, [this, key, joinsChord] { HandleStepPitchMessage(key, joinsChord); }, Qt::QueuedConnection);
    };
    SetUpRealtimeRecording();
    // The MIDI settings are read from the file on disk. Whatever StartUp writes into the store
    // stays in this ini's memory and is not saved here.
    TMemIniFile ini(m_options.Paths.SettingsFilePath);
    TIniSettingsStore store(ini);
    const bool midiOff = MidiDisabled && MidiInputDisabled;
    for (const std::string& message : Midi->StartUp(store, midiOff))
        ShowTaskDialog(Q(message), 1, QString(), 0);
    // The window's flags take over the state the MIDI system ends with.
    MidiDisabled = Midi->MidiDisabled ? 1 : 0;
    MidiInputDisabled = Midi->MidiInputDisabled ? 1 : 0;
}

// Reading the file again keeps the keys that were written during the run. The damaged-file
// cleanup, the playback settings, the settings with the current work's path, and the MIDI section
// are then added before a single UpdateFile.
void Tgrundwindow::WriteSettingsBack()
{
    if (!m_settingsWriteBack)
        return;
    // The file is read again, so keys that dialogs wrote at once survive.
    TMemIniFile ini(m_options.Paths.SettingsFilePath);
    // An empty file name means there is no file to write to, so nothing is saved.
    if (ini.FileName().empty())
        return;
    if (m_settingsDamaged) {
        // Lines found damaged are dropped; their copy stays in the .defekt file.
        ini.DropDamagedLines();
        // Which program wrote it is known now: no question about a moved
        // program at the next start.
        if (!ini.ValueExists("DIRECTORIES", "source"))
            ini.WriteString("DIRECTORIES", "Source", m_options.Paths.ProgramFolder);
    }
    StorePlaybackSettings();
    WriteSettings(ini, Settings, CurrentWork().Header.FilePath);
    if (Midi) {
        TIniSettingsStore store(ini);
        // The MIDI system writes its section only when it was started.
        Midi->ShutDown(store);
    }
    // A failure is only reported; ProtectSecretSettings runs only after a successful write.
    if (!ini.UpdateFile())
        ShowTaskDialog(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!"), 1,
            QStringLiteral("Datei ") + Q(m_options.Paths.SettingsFilePath), 0);
    else
        ProtectSecretSettings(ini, m_options.Paths.SettingsFilePath);
}

} // namespace mvd
