// The key path of the running program end to end: the real main window
// (offscreen unless QT_QPA_PLATFORM says otherwise) opens a work, and keys
// arrive as a German keyboard sends them; prints the cursor, selection and
// status after each key, or the time from key press to finished repaint.
// mvd_keypath IN.mvd [--keyboard N] [--size WxH] [--png OUT.png]
//             (--press "KEYS" | --latency N | --scroll N)
#include "BenchWindow.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MainWindow.h"
#include "MusicFont.h"
#include "SingleNotes.h"
#include "MessageService.h"
#include "ScoreArea.h"
#include "Selection.h"
#include "Settings.h"
#include "ScriptKeys.h"
#include "Work.h"

#include <cstring>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace mvd;
namespace fs = std::filesystem;

namespace {

// Prints the usage text and returns 2, which main passes on as the exit status for any bad
// argument.
int Usage()
{
    std::cerr << "Aufruf: mvd_keypath WERK.mvd [--keyboard N] [--size BxH] [--png BILD.png]\n"
                 "                   (--press \"TASTEN\" | --latency N | --scroll N)\n"
                 "  --press    Tasten in xdotool-Schreibweise, durch Leerzeichen getrennt (shift+, ctrl+, alt+)\n"
                 "  --latency  N Tasten, die den Cursor im sichtbaren Bereich lassen; Zeit bis zum Neuzeichnen\n"
                 "  --scroll   N Ansichtsbewegungen (Mausrad, Cursorläufe über den Zeilenrand)\n"
                 "  --keyboard Tastaturanordnung 0 QWERTZ, 1 QWERTY, 2 AZERTY (Vorgabe 0)\n";
    return 2;
}

// Drives the main window's score scroll area, sending one input at a time and timing it until the
// event loop has settled.
class TKeyPath {
public:
    explicit TKeyPath(Tgrundwindow& w)
        : w_(w)
    {
    }

    // Delivers one key as a keyboard does; returns the microseconds from
    // the key press to the end of the repaint it caused.
    int64_t Send(const script::TKeyStroke& stroke) { return script::SendKeyStroke(stroke, w_.notenscroll); }

    // Sends a vertical wheel event at the centre of the viewport; 120 is one standard wheel notch
    // and its sign sets the direction, and the time covers delivery plus Settle.
    int64_t Wheel(int delta)
    {
        QWidget* viewport = w_.notenscroll->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        const auto start = std::chrono::steady_clock::now();
        QApplication::sendEvent(viewport, &event);
        Settle();
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    }

    // Static so that main can let the window settle before a TKeyPath exists.
    static void Settle() { script::Settle(); }

private:
    // Held by reference, so the window must outlive this object.
    Tgrundwindow& w_;
};

// Builds one tab-separated line: cursor voice, bar and element, the number of selected entries,
// input mode, key layout and the texts of status panels 0 to 4.
std::string Line(Tgrundwindow& w, const std::string& key)
{
    std::ostringstream line;
    line << "key=" << key << "\tvoice=" << Cursor.Stiak << "\tbar=" << Cursor.Taak << "\telement=" << Cursor.Elak
         << "\tselected=" << ActiveBuffer().Entries.size() << "\tmode=" << int(Modes.InputMode)
         << "\tlayout=" << int(Modes.KeyLayout);
    for (int i = 0; i < 5; ++i)
        line << "\tpanel" << i << "=" << w.StatusPanel(i).toStdString();
    return line.str();
}

// The vector is taken by value, so sorting leaves the caller's copy alone. Each figure is the
// sorted entry at index round(q*(n-1)): for n = 10, p50 is index 5 and p99 is index round(8.91) =
// 9. An empty list prints 0 everywhere.
void PrintFigures(const char* name, std::vector<int64_t> times)
{
    std::sort(times.begin(), times.end());
    auto at = [&times](double q) {
        return times.empty() ? 0 : times[std::min(times.size() - 1, static_cast<size_t>(q * (times.size() - 1) + 0.5))];
    };
    std::cout << name << "=" << times.size() << "\tp50_us=" << at(0.5) << "\tp99_us=" << at(0.99)
              << "\tmax_us=" << (times.empty() ? 0 : times.back()) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string input = argv[1];
    int keyboard = 0;
    int width = 1600;
    int height = 1000;
    std::string png;
    std::string press;
    int latency = -1;
    int scroll = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i past the value only when one exists, and otherwise yields nullptr, so an option
        // missing its value falls through to Usage.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        // For --size, both numbers must be read by sscanf; the branch itself is empty because
        // sscanf has already stored them.
        if (arg == "--keyboard" && (v = value()))
            keyboard = std::atoi(v);
        else if (arg == "--size" && (v = value()) && std::sscanf(v, "%dx%d", &width, &height) == 2)
            ;
        else if (arg == "--png" && (v = value()))
            png = v;
        else if (arg == "--press" && (v = value()))
            press = v;
        else if (arg == "--latency" && (v = value()))
            latency = std::atoi(v);
        else if (arg == "--scroll" && (v = value()))
            scroll = std::atoi(v);
        else
            return Usage();
    }
    // Exactly one of --press, --latency and --scroll must be given, the keyboard must be 0 to 2,
    // and each side of the window must be at least 200 px.
    if ((press.empty() ? 0 : 1) + (latency >= 0 ? 1 : 0) + (scroll >= 0 ? 1 : 0) != 1 || keyboard < 0
        || keyboard > 2 || width < 200 || height < 200)
        return Usage();
    // Keys are parsed before Qt starts, so an unknown token stops the run before any window
    // exists; tokens stays parallel to strokes and labels each output line.
    std::vector<script::TKeyStroke> strokes;
    std::vector<std::string> tokens;
    {
        std::istringstream in(press);
        for (std::string token; in >> token;) {
            script::TKeyStroke stroke;
            if (!script::ParseKeyStroke(token, stroke)) {
                std::cerr << "Unbekannte Taste: " << token << "\n";
                return Usage();
            }
            strokes.push_back(stroke);
            tokens.push_back(token);
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The music font and the hooks are set up before the main window is constructed.
    RegisterMusicFont();
    InstallEditingHooks();
    InstallMidiHooks();

    // A fresh user in a folder of its own, removed at the end.
    const fs::path root = fs::temp_directory_path() / ("mvd-keypath-" + std::to_string(QCoreApplication::applicationPid()));
    // The user tree lives in a temp folder named with the process id, so concurrent runs do not
    // share settings; both return paths below remove it.
    TStartOptions options = bench::FreshUserTree(root);
    fs::create_directories(root / "docs");
    QString lastMessage;
    // Every message is recorded and every question is answered No, so no dialog blocks the run;
    // lastMessage then explains a failed open.
    TMessageService::Instance().SetScript([&lastMessage](const TMessageRecord& record) {
        lastMessage = record.Text;
        return TAnswer::No;
    });
    int result = 0;
    {
        // The window lives in its own block so that it is destroyed before its folder is removed.
        Tgrundwindow w(options);
        if (w.Halted()) {
            fs::remove_all(root);
            return 1;
        }
        w.PcKeyboardType = keyboard;
        // The keyboard layout is set both on the window and in the settings.
        Settings.Tastaturlayout = keyboard;
        w.resize(width, height);
        w.show();
        TKeyPath::Settle();
        const std::string path = fs::absolute(input).string();
        // Replaces the file dialog with the absolute input path, so Laden1Click opens the file
        // without asking.
        w.ChooseOpenFile = [&path](const QString&, const QString&) { return path; };
        lastMessage.clear();
        w.Laden1Click();
        // Success is judged by the opened work's file path matching the request; otherwise the
        // last message, or a default text, is printed and the exit status becomes 1.
        if (CurrentWork().Header.FilePath != path) {
            std::cout << (lastMessage.isEmpty() ? QStringLiteral("Datei kann nicht gelesen werden") : lastMessage)
                             .toStdString()
                      << "\n";
            result = 1;
        } else {
            // Waits for the first paint, for at most 50 settle rounds.
            for (int i = 0; i < 50 && w.PaintCount == 0; ++i)
                TKeyPath::Settle();
            // The score area gets focus so that the keys reach it rather than another widget.
            w.notenscroll->setFocus();
            TKeyPath::Settle();
            TKeyPath keys(w);
            if (!press.empty()) {
                // The "open" line records the state before the first key.
                std::cout << Line(w, "open") << "\n";
                for (size_t i = 0; i < strokes.size(); ++i) {
                    keys.Send(strokes[i]);
                    std::cout << Line(w, tokens[i]) << "\n";
                }
            } else if (latency >= 0) {
                // The ten keys are used in turn (mix[i % 10]); they come in opposite pairs, so the
                // cursor keeps returning toward where it started. ParseKeyStroke's result is not
                // checked for these fixed tokens.
                static const char* mix[]
                    = { "Right", "Left", "ctrl+Right", "ctrl+Left", "shift+Right", "shift+Left", "Home", "End", "Down", "Up" };
                std::vector<int64_t> times;
                for (int i = 0; i < latency; ++i) {
                    script::TKeyStroke stroke;
                    script::ParseKeyStroke(mix[i % 10], stroke);
                    times.push_back(keys.Send(stroke));
                }
                PrintFigures("keys", times);
            } else {
                std::vector<int64_t> times;
                script::TKeyStroke right;
                script::ParseKeyStroke("Right", right);
                script::TKeyStroke home;
                script::ParseKeyStroke("ctrl+Home", home);
                for (int i = 0; i < scroll; ++i) {
                    // Four steps repeat: wheel down, wheel up, then two cursor runs.
                    switch (i % 4) {
                    case 0:
                        times.push_back(keys.Wheel(-120));
                        break;
                    case 1:
                        times.push_back(keys.Wheel(120));
                        break;
                    default: {
                        // A run of cursor steps that leaves the right sixth
                        // of the window, so the line scrolls.
                        const int bar = Cursor.Taak;
                        int64_t slowest = 0;
                        // Presses Right up to 64 times until the cursor is three bars further on,
                        // and records only the slowest single key of the run.
                        for (int n = 0; n < 64 && Cursor.Taak < bar + 3; ++n)
                            slowest = std::max(slowest, keys.Send(right));
                        times.push_back(slowest);
                        // Every sixteenth step (i = 15, 31, …) ctrl+Home moves the cursor back to
                        // the start.
                        if (i % 16 == 15)
                            keys.Send(home);
                        break;
                    }
                    }
                }
                PrintFigures("scrolls", times);
            }
            // The window image is taken after all input has been sent; the result of the save is
            // not checked.
            if (!png.empty())
                w.grab().save(QString::fromStdString(png));
        }
        // Before closing, the script is replaced by one that answers No to any question FormClose
        // raises and no longer records messages.
        TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
        w.FormClose();
    }
    fs::remove_all(root);
    return result;
}
