// Shows the key actions as start-up makes them and how keys reach them:
// mvd_keys [--keyboard N] (--dump | --catalogue | --translate | --dispatch --layout L)
#include "KeyAction.h"
#include "KeyTranslation.h"
#include "SymbolCatalogue.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using namespace mvd;

namespace {

// Prints the usage text and returns 2, which main uses as the exit status for every argument
// error.
int Usage()
{
    std::cerr << "Aufruf: mvd_keys [--keyboard N] (--dump | --catalogue | --translate | --dispatch --layout L)\n"
                 "  --dump       alle Tastaturaktionen in Erzeugungsreihenfolge\n"
                 "  --catalogue  Tasten und Bilder der Symbolarten 70 bis 107\n"
                 "  --translate  liest Zeilen \"KEYCODE MODS\" und gibt die Taste aus\n"
                 "  --dispatch   liest Tasten (0x...) und gibt den Index der Aktion aus (-1: keine)\n"
                 "  --keyboard N Tastaturanordnung 0 QWERTZ, 1 QWERTY, 2 AZERTY (Vorgabe 0)\n";
    return 2;
}

// Formats a key as "0x" plus four hex digits; "0xFFFF" and its terminator take 7 of the 8 bytes,
// and snprintf truncates anything longer.
std::string Hex(TShortCut key)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04x", key);
    return buf;
}

// Accepts only a whole decimal number between -1000000 and 1000000: "12x" fails because end stops
// at 'x', and an empty string fails on its first byte.
bool ParseInt(const char* text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < -1000000 || v > 1000000)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // An empty platform variable is replaced as well as a missing one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string command;
    int keyboard = 0;
    int layout = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keyboard" && i + 1 < argc) {
            if (!ParseInt(argv[++i], keyboard))
                return Usage();
        } else if (arg == "--layout" && i + 1 < argc) {
            if (!ParseInt(argv[++i], layout))
                return Usage();
        } else if ((arg == "--dump" || arg == "--catalogue" || arg == "--translate" || arg == "--dispatch")
            && command.empty())
            command = arg;
        else
            return Usage();
    }
    // --layout is required with --dispatch and refused with every other command, because the two
    // conditions must be equal.
    if (command.empty() || (command == "--dispatch") != (layout >= 0))
        return Usage();
    QGuiApplication app(argc, argv);

    TKeyActions keys;
    keys.Build(keyboard, true);
    if (command == "--dump") {
        for (size_t i = 0; i < keys.KeyActionList.size(); ++i) {
            const TAction& a = *keys.KeyActionList[i];
            std::string secondary;
            for (TShortCut k : a.SecondaryShortCuts)
                secondary += (secondary.empty() ? "" : ",") + Hex(k);
            // Columns: creation index, list name or "-", tag, main shortcut, secondary shortcuts
            // joined by commas or "-", name or "-", handler and caption.
            std::cout << i << '\t' << (a.List >= 0 ? keys.Lists[a.List].Name : "-") << '\t' << a.Tag << '\t'
                      << Hex(a.ShortCut) << '\t' << (secondary.empty() ? "-" : secondary) << '\t'
                      << (a.Name.empty() ? "-" : a.Name) << '\t' << a.Handler << '\t' << a.Caption << '\n';
        }
    } else if (command == "--catalogue") {
        // Visits kinds 70 to 70+SymbolKindCount-1 and skips kinds without info.
        for (int kind = 70; kind < 70 + SymbolKindCount; ++kind)
            if (const TSymbolKindInfo* info = SymbolKindInfo(kind))
                std::cout << kind << '\t' << info->ActionTag << '\t' << Hex(info->Shortcut) << '\t'
                          << info->ImageIndex << '\n';
    } else if (command == "--translate") {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream in(line);
            long code = -1;
            std::string mods;
            // A bad line or a code outside 0..0xFFFF prints 0x0000, so there is still one output
            // line for each input line.
            if (!(in >> code >> mods) || code < 0 || code > 0xFFFF) {
                std::cout << "0x0000\n";
                continue;
            }
            Qt::KeyboardModifiers m;
            // The letters s, c and a add Shift, Control and Alt, and any other letter is ignored:
            // "38 sc" means code 38 with Shift and Control.
            for (char c : mods) {
                if (c == 's')
                    m |= Qt::ShiftModifier;
                else if (c == 'c')
                    m |= Qt::ControlModifier;
                else if (c == 'a')
                    m |= Qt::AltModifier;
            }
            // The number is given as the native scan code with Qt::Key_unknown, so the translation
            // has only the scan code and the modifiers to go on.
            QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, m, static_cast<quint32>(code), 0, 0);
            std::cout << Hex(TranslateKeyEvent(event, keyboard)) << '\n';
        }
    } else {
        // List states as start-up leaves them for the layout.
        for (TKeyActionList& list : keys.Lists)
            list.Suspended = true;
        for (int l : { MenuList, CursorList, KlaviaturList })
            keys.Lists[l].Suspended = false;
        // The layout is applied only after the list states are set as start-up leaves them.
        keys.ApplyLayout(layout);
        std::string line;
        while (std::getline(std::cin, line)) {
            // Each line is read as hex, with or without "0x", and cut to 16 bits; a line that does
            // not parse becomes key 0.
            const TShortCut key = static_cast<TShortCut>(std::strtoul(line.c_str(), nullptr, 16) & 0xFFFF);
            const TAction* a = keys.ActionForKey(key, false);
            long index = -1;
            // The action's index is found by comparing pointers with each entry of KeyActionList;
            // no action leaves -1.
            for (size_t i = 0; a && i < keys.KeyActionList.size(); ++i)
                if (keys.KeyActionList[i].get() == a)
                    index = static_cast<long>(i);
            std::cout << index << '\n';
        }
    }
    return 0;
}
