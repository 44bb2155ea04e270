// Drives the real program from a script: opens a work (or starts with a new
// one), shows the main window offscreen and runs the script's steps as a
// user would give them, printing what the program says. The step table is
// in the README.
// mvd_script IN.mvd|IN.xml|new SCRIPT|- [--size WxH] [--keyboard N]
//            [--frozen-clock] [--settings DIR] [--midi-log] [--careful]
#include "AppPaths.h"
#include "ChangeDetection.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "MidiDevices.h"
#include "MidiSystem.h"
#include "Placeholders.h"
#include "ProgramRun.h"
#include "ProgramSetup.h"
#include "ScoreArea.h"
#include "ScriptKeys.h"
#include "ScriptParser.h"
#include "ScriptRunner.h"
#include "Settings.h"
#include "Voice.h"
#include "Work.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

using namespace mvd;
namespace fs = std::filesystem;

namespace {

// Prints the reason and the call syntax to stderr and returns 1, the status every other failure of
// this tool also uses, so main can return it directly.
int Usage(const std::string& reason)
{
    std::cerr << "mvd_script: " << reason << "\n"
              << "Aufruf: mvd_script WERK.mvd|WERK.xml|new SKRIPT|- [--size BxH] [--keyboard N]\n"
                 "                  [--frozen-clock] [--settings ORDNER] [--midi-log] [--careful]\n";
    return 1;
}

// Defaults apply when an option is absent: a 1600 by 1000 window and keyboard 0. An empty Settings
// means a temporary folder is made and removed again.
struct TCommandLine {
    std::string Input;
    std::string Script;
    int Width = 1600;
    int Height = 1000;
    int Keyboard = 0;
    bool FrozenClock = false;
    bool MidiLog = false;
    bool Careful = false;
    std::string Settings;
};

// Options may stand before, between or after the two positionals. The value lambda consumes the
// next argument by advancing i, so the loop skips it; past the end it yields null and the option
// fails. For example, "--size 800x600" passes, while "--size 100x600" or a missing value fails.
bool ParseCommandLine(int argc, char** argv, TCommandLine& line, std::string& reason)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--size") {
            if (!(v = value()) || std::sscanf(v, "%dx%d", &line.Width, &line.Height) != 2 || line.Width < 200
                || line.Height < 200 || line.Width > 10000 || line.Height > 10000) {
                reason = "--size takes WxH, each 200 to 10000";
                return false;
            }
        } else if (arg == "--keyboard") {
            // The keyboard value must be exactly one character, '0' to '2'.
            if (!(v = value()) || std::string(v).size() != 1 || v[0] < '0' || v[0] > '2') {
                reason = "--keyboard takes 0, 1 or 2";
                return false;
            }
            line.Keyboard = v[0] - '0';
        } else if (arg == "--frozen-clock") {
            line.FrozenClock = true;
        } else if (arg == "--midi-log") {
            line.MidiLog = true;
        } else if (arg == "--careful") {
            line.Careful = true;
        } else if (arg == "--settings") {
            if (!(v = value()) || !*v) {
                reason = "--settings takes a folder";
                return false;
            }
            line.Settings = v;
        } else if (arg.size() > 1 && arg.rfind("--", 0) == 0) {
            reason = "unknown option " + arg;
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    // Exactly two positionals are required: the work (or "new") and the script.
    if (positional.size() != 2) {
        reason = "expected a work (or new) and a script";
        return false;
    }
    line.Input = positional[0];
    line.Script = positional[1];
    return true;
}

// "-" reads all of stdin. A file is read in binary mode, so its line endings reach the parser
// unchanged. False is returned only when the file cannot be opened.
bool ReadScript(const std::string& name, std::string& text)
{
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The stopped clock: 2026-01-01 12:00:00.
int32_t FrozenDay()
{
    using namespace std::chrono;
    // Subtracts two sys_days values, giving the whole days between the epoch day and the frozen
    // day as the day number the program's clock hook returns.
    return static_cast<int32_t>((sys_days { year { 2026 } / January / 1 } - sys_days { year { 1899 } / December / 30 })
            .count());
}

TPlaceholderTime FrozenTime()
{
    // Returns the same moment that FrozenDay and the frozen QDateTime below use, so placeholders,
    // day numbers and window time agree.
    return { 2026, 1, 1, 12, 0 };
}

} // namespace

int main(int argc, char** argv)
{
    TCommandLine line;
    std::string reason;
    if (!ParseCommandLine(argc, argv, line, reason))
        return Usage(reason);
    std::string text;
    if (!ReadScript(line.Script, text)) {
        std::cerr << "mvd_script: the script " << line.Script << " cannot be read\n";
        return 1;
    }
    std::vector<script::TScriptStep> steps;
    script::TScriptError error;
    // The script is parsed before any folder or window exists, so a bad script fails with its line
    // number and leaves nothing to clean up.
    if (!script::ParseScript(text, steps, error, line.Keyboard)) {
        std::cerr << "mvd_script: line " << error.Line << ": " << error.Reason << "\n";
        return 1;
    }
    std::string input;
    if (line.Input != "new") {
        std::error_code ec;
        if (!fs::is_regular_file(line.Input, ec)) {
            std::cerr << "mvd_script: " << line.Input << " is no file\n";
            return 1;
        }
        // The absolute path is both what the open chooser hands back and what the work's FilePath
        // is compared with after opening.
        input = fs::absolute(line.Input).string();
    }

    // Settings and data of a user of their own; a script never touches the
    // user's files.
    fs::path folder;
    // Without --settings, mkdtemp makes a fresh folder that is removed at the end. A given folder
    // is created if needed and kept.
    const bool temporary = line.Settings.empty();
    std::error_code ec;
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "mvd-script-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::cerr << "mvd_script: no temporary folder\n";
            return 1;
        }
        folder = pattern;
    } else {
        folder = fs::absolute(line.Settings);
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            std::cerr << "mvd_script: the settings folder " << line.Settings << " cannot be made\n";
            return 1;
        }
    }
    // Both the config and data homes point into the chosen folder before the application object is
    // built. The offscreen platform is set only when the caller chose none.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The result stays 1 unless the script runs; a halted window or a refused open leaves it at
    // failure.
    int result = 1;
    bool internalError = false;
    {
        // This block ends before the folder is removed, so the application, window and runner are
        // all gone by then.
        int qtArgc = 1;
        TMelvardApplication app(qtArgc, argv);
        SetUpProgram(app);
        TStartOptions options;
        options.Paths = DefaultAppPaths();
        options.Paths.DocumentsFolder = (folder / "Dokumente").string() + "/";
        fs::create_directories(folder / "Dokumente", ec);
        options.CurrentFolder = QDir::currentPath().toStdString();
        // One output device that records what it receives, on a clock that
        // only the script's waits advance.
        TManualMidiClock midiClock;
        // The recording stamps events with the manual clock, so logged times depend only on the
        // script's waits.
        auto midiLog = std::make_shared<TMidiRecording>();
        midiLog->Clock = [&midiClock] { return midiClock.NowMs(); };
        // And one input device the midi step plays into.
        auto midiInjector = std::make_shared<TMidiInjector>();
        // The device scan is replaced only with --midi-log; otherwise the program's own scan
        // stays.
        if (line.MidiLog)
            options.ScanMidiDevices = [midiLog, midiInjector] {
                TMidiDeviceTable table;
                table.Outputs.push_back(
                    { "Melvard MIDI-Protokoll", [midiLog] { return MakeRecordingOutDevice(midiLog); } });
                table.Inputs.push_back(
                    { "Melvard MIDI-Eingabe", [midiInjector] { return MakeInjectingInDevice(midiInjector); } });
                MidiDevices() = std::move(table);
            };
        if (line.FrozenClock) {
            options.Now = [] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); };
            SetDayNumberClock(FrozenDay);
            SetPlaceholderClock(FrozenTime);
        }

        // The runner takes ownership of the parsed steps and uses the same keyboard number the
        // parser used.
        script::TScriptRunner runner(std::move(steps), line.Keyboard);
        runner.SetCareful(line.Careful);
        // Both hooks capture the runner by reference and are cleared again after the window block,
        // before the runner is destroyed.
        app.OnCaughtException = [&runner](const QString& text) { runner.InternalError(text); };
        TMessageService::Instance().SetScript([&runner](const TMessageRecord& record) { return runner.AnswerMessage(record); });
        {
            Tgrundwindow window(options);
            // A halted window runs nothing, and the result stays 1.
            if (!window.Halted()) {
                // A termination signal ends this window as it ends the program's.
                const TProgramWindowScope handled(window);
                runner.AttachWindow(window);
                // Midi may be null, so the clocks and log are attached only when it exists.
                if (line.MidiLog && window.Midi) {
                    window.Midi->MidiPlayer1.SetClock(&midiClock, true);
                    window.Midi->Recording.SetClock(&midiClock, true);
                    // Input device 0 is opened if it is not already open, so events the midi step
                    // injects reach the program.
                    if (!window.Midi->MidiInput1.DeviceOpen(0))
                        window.Midi->MidiInput1.SetDeviceOpen(0, true);
                    runner.AttachMidiLog(midiLog, &midiClock, midiInjector);
                }
                if (line.FrozenClock) {
                    // Working time stops: every command sees the same moment.
                    const auto now = std::chrono::steady_clock::now();
                    window.Clock = [now] { return now; };
                    window.LastCommandTime = now;
                }
                window.PcKeyboardType = line.Keyboard;
                Settings.Tastaturlayout = line.Keyboard;
                window.resize(line.Width, line.Height);
                window.show();
                window.activateWindow();
                // Waits at most 50 settle rounds for the first paint, then carries on even if none
                // has come.
                for (int i = 0; i < 50 && window.PaintCount == 0; ++i)
                    script::Settle();
                // Windows the start file brings along stay the script's.
                runner.ForgetWindows();
                bool opened = true;
                if (!input.empty()) {
                    // A refused open leaves the new work as it was.
                    const uint64_t before = ComputeWorkDigest(CurrentWork());
                    // The file chooser is swapped so Laden1Click opens the input without a dialog,
                    // then the old chooser is restored.
                    auto chooser = window.ChooseOpenFile;
                    window.ChooseOpenFile = [&input](const QString&, const QString&) { return input; };
                    window.Laden1Click();
                    window.ChooseOpenFile = chooser;
                    opened = CurrentWork().Header.FilePath == input || ComputeWorkDigest(CurrentWork()) != before;
                    if (!opened)
                        std::cerr << "mvd_script: " << line.Input << " could not be opened\n";
                }
                if (opened) {
                    window.notenscroll->setFocus();
                    script::Settle();
                    result = runner.Run() ? 0 : 1;
                } else {
                    // A refused open closes the window through the program's own quit path, and
                    // the result stays 1.
                    window.Beenden1Click();
                }
            }
        }
        // Clears the message script before the runner it refers to goes out of scope.
        TMessageService::Instance().SetScript({});
        app.OnCaughtException = nullptr;
        internalError = runner.HadInternalError();
    }
    // The temporary folder is removed only after everything using it has closed; the error code is
    // ignored.
    if (temporary)
        fs::remove_all(folder, ec);
    if (internalError) {
        // An exception that crossed the toolkit's frames on its way to the
        // guard left their cleanups undone; the run has failed with its
        // text, and the leak check at exit would turn that into an abort.
        std::fflush(stdout);
        std::fflush(stderr);
        // _Exit ends the process without running static destructors or atexit handlers, after
        // flushing the buffered output by hand.
        std::_Exit(1);
    }
    return result;
}
