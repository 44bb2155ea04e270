// The key path of the running program end to end: the real main window
// (offscreen unless QT_QPA_PLATFORM says otherwise) opens a work, and keys
// arrive as a German keyboard sends them; prints the cursor, selection and
// status after each key, or the time from key press to finished repaint.
// mvd_keypath IN.mvd [--keyboard N] [--size WxH] [--png OUT.png]
//             (--press "KEYS" | --latency N | --scroll N)
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "MainWindow.h"
#include "MusicFont.h"
#include "SingleNotes.h"
#include "MessageService.h"
#include "ScoreArea.h"
#include "Selection.h"
#include "Settings.h"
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

struct TKeyDef {
    int Evdev;
    int QtKey;
    const char* Text;
};

// Keys by xdotool name: evdev code of the place on a German keyboard, the
// Qt key and the text the German layout gives there.
const std::map<std::string, TKeyDef>& KeyNames()
{
    static const std::map<std::string, TKeyDef> keys = [] {
        std::map<std::string, TKeyDef> k;
        const char* row1 = "qwertzuiop";
        for (int i = 0; row1[i]; ++i)
            k[std::string(1, row1[i])] = { 16 + i, Qt::Key_A + (row1[i] - 'a'), nullptr };
        const char* row2 = "asdfghjkl";
        for (int i = 0; row2[i]; ++i)
            k[std::string(1, row2[i])] = { 30 + i, Qt::Key_A + (row2[i] - 'a'), nullptr };
        const char* row3 = "yxcvbnm";
        for (int i = 0; row3[i]; ++i)
            k[std::string(1, row3[i])] = { 44 + i, Qt::Key_A + (row3[i] - 'a'), nullptr };
        for (int d = 1; d <= 9; ++d)
            k[std::to_string(d)] = { 1 + d, Qt::Key_0 + d, nullptr };
        k["0"] = { 11, Qt::Key_0, nullptr };
        k["ssharp"] = { 12, Qt::Key_ssharp, "\xC3\x9F" };
        k["udiaeresis"] = { 26, Qt::Key_Udiaeresis, "\xC3\xBC" };
        k["plus"] = { 27, Qt::Key_Plus, "+" };
        k["odiaeresis"] = { 39, Qt::Key_Odiaeresis, "\xC3\xB6" };
        k["adiaeresis"] = { 40, Qt::Key_Adiaeresis, "\xC3\xA4" };
        k["dead_circumflex"] = { 41, Qt::Key_Dead_Circumflex, nullptr };
        k["numbersign"] = { 43, Qt::Key_NumberSign, "#" };
        k["less"] = { 86, Qt::Key_Less, "<" };
        k["comma"] = { 51, Qt::Key_Comma, "," };
        k["period"] = { 52, Qt::Key_Period, "." };
        k["minus"] = { 53, Qt::Key_Minus, "-" };
        k["Right"] = { 106, Qt::Key_Right, nullptr };
        k["Left"] = { 105, Qt::Key_Left, nullptr };
        k["Up"] = { 103, Qt::Key_Up, nullptr };
        k["Down"] = { 108, Qt::Key_Down, nullptr };
        k["Home"] = { 102, Qt::Key_Home, nullptr };
        k["End"] = { 107, Qt::Key_End, nullptr };
        k["Prior"] = { 104, Qt::Key_PageUp, nullptr };
        k["Next"] = { 109, Qt::Key_PageDown, nullptr };
        k["Tab"] = { 15, Qt::Key_Tab, "\t" };
        k["Return"] = { 28, Qt::Key_Return, "\r" };
        k["space"] = { 57, Qt::Key_Space, " " };
        k["BackSpace"] = { 14, Qt::Key_Backspace, "\b" };
        k["Delete"] = { 111, Qt::Key_Delete, nullptr };
        k["Escape"] = { 1, Qt::Key_Escape, nullptr };
        for (int f = 1; f <= 12; ++f)
            k["F" + std::to_string(f)] = { f <= 10 ? 58 + f : 76 + f, Qt::Key_F1 + f - 1, nullptr };
        const int keypad[10] = { 82, 79, 80, 81, 75, 76, 77, 71, 72, 73 };
        for (int d = 0; d <= 9; ++d)
            k["KP_" + std::to_string(d)] = { keypad[d], Qt::Key_0 + d, nullptr };
        k["KP_Add"] = { 78, Qt::Key_Plus, "+" };
        k["KP_Subtract"] = { 74, Qt::Key_Minus, "-" };
        k["KP_Multiply"] = { 55, Qt::Key_Asterisk, "*" };
        k["KP_Divide"] = { 98, Qt::Key_Slash, "/" };
        k["KP_Decimal"] = { 83, Qt::Key_Comma, "," };
        k["KP_Enter"] = { 96, Qt::Key_Enter, "\r" };
        return k;
    }();
    return keys;
}

struct TKeyStroke {
    TKeyDef Key;
    Qt::KeyboardModifiers Modifiers;
    bool Keypad = false;
};

bool ParseKey(std::string token, TKeyStroke& stroke)
{
    stroke.Modifiers = Qt::NoModifier;
    for (bool found = true; found;) {
        found = false;
        std::string lower = token;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const auto& [prefix, modifier] : { std::pair { "shift+", Qt::ShiftModifier },
                 std::pair { "ctrl+", Qt::ControlModifier }, std::pair { "alt+", Qt::AltModifier } })
            if (lower.rfind(prefix, 0) == 0 && token.size() > std::strlen(prefix)) {
                stroke.Modifiers |= modifier;
                token = token.substr(std::strlen(prefix));
                found = true;
            }
    }
    auto it = KeyNames().find(token);
    if (it == KeyNames().end() && token.size() == 1)
        it = KeyNames().find(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])))));
    if (it == KeyNames().end())
        return false;
    stroke.Key = it->second;
    stroke.Keypad = token.rfind("KP_", 0) == 0;
    return true;
}

class TKeyPath {
public:
    explicit TKeyPath(Tgrundwindow& w)
        : w_(w)
    {
    }

    // Delivers one key as a keyboard does; returns the microseconds from
    // the key press to the end of the repaint it caused.
    int64_t Send(const TKeyStroke& stroke)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w_.notenscroll;
        std::vector<std::pair<int, int>> modifiers; // Qt key, evdev
        if (stroke.Modifiers & Qt::ShiftModifier)
            modifiers.push_back({ Qt::Key_Shift, 42 });
        if (stroke.Modifiers & Qt::ControlModifier)
            modifiers.push_back({ Qt::Key_Control, 29 });
        if (stroke.Modifiers & Qt::AltModifier)
            modifiers.push_back({ Qt::Key_Alt, 56 });
        Qt::KeyboardModifiers held = Qt::NoModifier;
        for (const auto& [key, evdev] : modifiers) {
            held |= key == Qt::Key_Shift ? Qt::ShiftModifier : key == Qt::Key_Control ? Qt::ControlModifier : Qt::AltModifier;
            Deliver(target, QEvent::KeyPress, key, held, evdev, QString());
        }
        Qt::KeyboardModifiers mods = stroke.Modifiers | (stroke.Keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QString text = stroke.Key.Text ? QString::fromUtf8(stroke.Key.Text) : QString();
        if (text.isEmpty() && stroke.Key.QtKey >= Qt::Key_A && stroke.Key.QtKey <= Qt::Key_Z)
            text = QChar('a' + (stroke.Key.QtKey - Qt::Key_A));
        if (text.isEmpty() && stroke.Key.QtKey >= Qt::Key_0 && stroke.Key.QtKey <= Qt::Key_9)
            text = QChar('0' + (stroke.Key.QtKey - Qt::Key_0));
        if (stroke.Modifiers & Qt::ShiftModifier)
            text = text.toUpper();
        const auto start = std::chrono::steady_clock::now();
        Deliver(target, QEvent::KeyPress, stroke.Key.QtKey, mods, stroke.Key.Evdev, text);
        Settle();
        const auto end = std::chrono::steady_clock::now();
        target = QApplication::focusWidget() ? QApplication::focusWidget() : w_.notenscroll;
        Deliver(target, QEvent::KeyRelease, stroke.Key.QtKey, mods, stroke.Key.Evdev, text);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            held &= ~(it->first == Qt::Key_Shift ? Qt::ShiftModifier
                    : it->first == Qt::Key_Control ? Qt::ControlModifier : Qt::AltModifier);
            Deliver(target, QEvent::KeyRelease, it->first, held, it->second, QString());
        }
        Settle();
        return std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
    }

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

    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private:
    static void Deliver(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods, int evdev,
        const QString& text)
    {
        // Each event its own time, as a keyboard's are: the window treats a
        // repeated time as the same event seen twice.
        static unsigned long time = 0;
        QKeyEvent event(type, key, mods, static_cast<quint32>(evdev + 8), 0, 0, text);
        event.setTimestamp(time += 8);
        QApplication::sendEvent(target, &event);
    }

    Tgrundwindow& w_;
};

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
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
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
    if ((press.empty() ? 0 : 1) + (latency >= 0 ? 1 : 0) + (scroll >= 0 ? 1 : 0) != 1 || keyboard < 0
        || keyboard > 2 || width < 200 || height < 200)
        return Usage();
    std::vector<TKeyStroke> strokes;
    std::vector<std::string> tokens;
    {
        std::istringstream in(press);
        for (std::string token; in >> token;) {
            TKeyStroke stroke;
            if (!ParseKey(token, stroke)) {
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
    RegisterMusicFont();
    InstallEditingHooks();
    InstallMidiHooks();

    // A fresh user in a folder of its own, removed at the end.
    const fs::path root = fs::temp_directory_path() / ("mvd-keypath-" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(root);
    const fs::path shipped = fs::path(MVD_BINARY_DIR) / "share" / "melvard";
    fs::create_directories(root / "install");
    fs::copy(shipped, root / "install", fs::copy_options::recursive);
    TStartOptions options;
    options.Paths.ProgramFolder = (root / "bin").string() + "/";
    options.Paths.InstallFolder = (root / "install").string() + "/";
    options.Paths.SettingsFilePath = (root / "config" / "melvard.ini").string();
    options.Paths.UserDataFolder = (root / "data").string() + "/";
    options.Paths.DocumentsFolder = (root / "docs").string() + "/";
    fs::create_directories(root / "docs");
    QString lastMessage;
    TMessageService::Instance().SetScript([&lastMessage](const TMessageRecord& record) {
        lastMessage = record.Text;
        return TAnswer::No;
    });
    int result = 0;
    {
        Tgrundwindow w(options);
        if (w.Halted()) {
            fs::remove_all(root);
            return 1;
        }
        w.PcKeyboardType = keyboard;
        Settings.Tastaturlayout = keyboard;
        w.resize(width, height);
        w.show();
        TKeyPath::Settle();
        const std::string path = fs::absolute(input).string();
        w.ChooseOpenFile = [&path](const QString&, const QString&) { return path; };
        lastMessage.clear();
        w.Laden1Click();
        if (CurrentWork().Header.FilePath != path) {
            std::cout << (lastMessage.isEmpty() ? QStringLiteral("Datei kann nicht gelesen werden") : lastMessage)
                             .toStdString()
                      << "\n";
            result = 1;
        } else {
            for (int i = 0; i < 50 && w.PaintCount == 0; ++i)
                TKeyPath::Settle();
            w.notenscroll->setFocus();
            TKeyPath::Settle();
            TKeyPath keys(w);
            if (!press.empty()) {
                std::cout << Line(w, "open") << "\n";
                for (size_t i = 0; i < strokes.size(); ++i) {
                    keys.Send(strokes[i]);
                    std::cout << Line(w, tokens[i]) << "\n";
                }
            } else if (latency >= 0) {
                static const char* mix[]
                    = { "Right", "Left", "ctrl+Right", "ctrl+Left", "shift+Right", "shift+Left", "Home", "End", "Down", "Up" };
                std::vector<int64_t> times;
                for (int i = 0; i < latency; ++i) {
                    TKeyStroke stroke;
                    ParseKey(mix[i % 10], stroke);
                    times.push_back(keys.Send(stroke));
                }
                PrintFigures("keys", times);
            } else {
                std::vector<int64_t> times;
                TKeyStroke right;
                ParseKey("Right", right);
                TKeyStroke home;
                ParseKey("ctrl+Home", home);
                for (int i = 0; i < scroll; ++i) {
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
                        for (int n = 0; n < 64 && Cursor.Taak < bar + 3; ++n)
                            slowest = std::max(slowest, keys.Send(right));
                        times.push_back(slowest);
                        if (i % 16 == 15)
                            keys.Send(home);
                        break;
                    }
                    }
                }
                PrintFigures("scrolls", times);
            }
            if (!png.empty())
                w.grab().save(QString::fromStdString(png));
        }
        TMessageService::Instance().SetScript([](const TMessageRecord&) { return TAnswer::No; });
        w.FormClose();
    }
    fs::remove_all(root);
    return result;
}
