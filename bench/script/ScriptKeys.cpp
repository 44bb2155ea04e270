/*
 * Turns key names from a script into Qt key events, sent as a keyboard would send them to the
 * widget with focus. A table for each letter arrangement maps a name to an evdev place, a Qt key
 * and the text typed. ParseKeyStroke reads names with shift+, ctrl+ and alt+ prefixes against that
 * table. SendKeyStroke presses the modifiers and the key, then releases them in reverse. TypeText
 * types free text instead, as key events carrying the character or as input-method commits, and
 * Settle runs between steps so each delivery's posted events are handled before the next.
 */
#include "ScriptKeys.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>

namespace mvd::script {

namespace {

using TKeyTable = std::map<std::string, TKeyDef>;

// The letter rows of the three arrangements, by evdev place.
struct TLetterRows {
    const char* Top; // from evdev 16
    const char* Home; // from evdev 30
    const char* Bottom; // from evdev 44
};
// Index 0 to 2 is the arrangement number; the rows differ where letters move, e.g. the sixth
// top-row key (evdev 21) is z in the first and y in the second.
constexpr std::array<TLetterRows, 3> LetterRows = { {
    { "qwertzuiop", "asdfghjkl", "yxcvbnm" },
    { "qwertyuiop", "asdfghjkl", "zxcvbnm" },
    { "azertyuiop", "qsdfghjklm", "wxcvbn" },
} };

TKeyTable MakeTable(int arrangement)
{
    TKeyTable k;
    // An arrangement outside 0..2 is clamped, so -1 builds the first table and 7 the third.
    const TLetterRows& rows = LetterRows[static_cast<size_t>(std::clamp(arrangement, 0, 2))];
    // Letter keys carry no text; SendKeyStroke derives it from the Qt key, which runs in alphabet
    // order from Key_A, so 'e' maps to Key_A+4.
    for (const auto& [row, first] : { std::pair { rows.Top, 16 }, std::pair { rows.Home, 30 },
             std::pair { rows.Bottom, 44 } })
        for (int i = 0; row[i]; ++i)
            k[std::string(1, row[i])] = { first + i, Qt::Key_A + (row[i] - 'a'), nullptr };
    for (int d = 1; d <= 9; ++d)
        k[std::to_string(d)] = { 1 + d, Qt::Key_0 + d, nullptr };
    k["0"] = { 11, Qt::Key_0, nullptr };
    // The punctuation keys carry their German names and places.
    k["ssharp"] = { 12, Qt::Key_ssharp, "\xC3\x9F" };
    k["udiaeresis"] = { 26, Qt::Key_Udiaeresis, "\xC3\xBC" };
    k["plus"] = { 27, Qt::Key_Plus, "+" };
    k["odiaeresis"] = { 39, Qt::Key_Odiaeresis, "\xC3\xB6" };
    k["adiaeresis"] = { 40, Qt::Key_Adiaeresis, "\xC3\xA4" };
    k["dead_circumflex"] = { 41, Qt::Key_Dead_Circumflex, nullptr };
    k["dead_acute"] = { 13, Qt::Key_Dead_Acute, nullptr };
    // Both dead keys share evdev 13 and differ only in the Qt key sent.
    k["dead_grave"] = { 13, Qt::Key_Dead_Grave, nullptr };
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
    k["Insert"] = { 110, Qt::Key_Insert, nullptr };
    k["Tab"] = { 15, Qt::Key_Tab, "\t" };
    k["Return"] = { 28, Qt::Key_Return, "\r" };
    k["space"] = { 57, Qt::Key_Space, " " };
    k["BackSpace"] = { 14, Qt::Key_Backspace, "\b" };
    k["Delete"] = { 111, Qt::Key_Delete, nullptr };
    k["Escape"] = { 1, Qt::Key_Escape, nullptr };
    // F1 to F10 take evdev 59 to 68; F11 and F12 jump to 87 and 88.
    for (int f = 1; f <= 12; ++f)
        k["F" + std::to_string(f)] = { f <= 10 ? 58 + f : 76 + f, Qt::Key_F1 + f - 1, nullptr };
    // Evdev place of keypad digit d at index d, e.g. KP_7 is 71.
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
}

const TKeyTable& KeyTable(int arrangement)
{
    // All three tables are built on first use and shared; the arrangement is clamped as in
    // MakeTable.
    static const std::array<TKeyTable, 3> tables = { MakeTable(0), MakeTable(1), MakeTable(2) };
    return tables[static_cast<size_t>(std::clamp(arrangement, 0, 2))];
}

Qt::KeyboardModifier ModifierOfKey(int key)
{
    // Any key other than Shift and Control counts as Alt; only those three are passed in.
    return key == Qt::Key_Shift ? Qt::ShiftModifier : key == Qt::Key_Control ? Qt::ControlModifier : Qt::AltModifier;
}

void Deliver(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods, int evdev, const QString& text)
{
    // Each event its own time, as a keyboard's are: the window treats a
    // repeated time as the same event seen twice.
    static unsigned long time = 0;
    // The scan code is the evdev place plus 8, so TypeText's -8 yields scan code 0; the time
    // counter is shared by every delivery and grows by 8 each time.
    QKeyEvent event(type, key, mods, static_cast<quint32>(evdev + 8), 0, 0, text);
    event.setTimestamp(time += 8);
    QApplication::sendEvent(target, &event);
}

QWidget* FocusOr(QWidget* fallback)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

} // namespace

bool ParseKeyStroke(const std::string& name, TKeyStroke& stroke, int arrangement)
{
    std::string token = name;
    stroke = TKeyStroke();
    // Strips prefixes until none matches, in any order and case: "Ctrl+SHIFT+a" yields
    // Control|Shift and the token "a". A prefix with nothing after it stays, so "shift+" alone is
    // looked up whole and fails.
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
    const TKeyTable& table = KeyTable(arrangement);
    auto it = table.find(token);
    // Names match exactly; only a single character gets a second try in lower case, so "A" finds
    // "a" while "return" does not find "Return".
    if (it == table.end() && token.size() == 1)
        it = table.find(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])))));
    if (it == table.end())
        return false;
    stroke.Key = it->second;
    stroke.Keypad = token.rfind("KP_", 0) == 0;
    return true;
}

bool ParseKeyStrokes(const std::string& keys, std::vector<TKeyStroke>& strokes, std::string& bad, int arrangement)
{
    std::istringstream in(keys);
    // Tokens split at whitespace are appended without clearing strokes; at the first unknown token
    // parsing stops, bad holds it, and the strokes before it stay.
    for (std::string token; in >> token;) {
        TKeyStroke stroke;
        if (!ParseKeyStroke(token, stroke, arrangement)) {
            bad = token;
            return false;
        }
        strokes.push_back(stroke);
    }
    return true;
}

int64_t SendKeyStroke(const TKeyStroke& stroke, QWidget* fallback)
{
    QWidget* target = FocusOr(fallback);
    std::vector<std::pair<int, int>> modifiers; // Qt key, evdev
    // Modifiers go down in the order Shift, Control, Alt, each press carrying every modifier held
    // so far including its own.
    if (stroke.Modifiers & Qt::ShiftModifier)
        modifiers.push_back({ Qt::Key_Shift, 42 });
    if (stroke.Modifiers & Qt::ControlModifier)
        modifiers.push_back({ Qt::Key_Control, 29 });
    if (stroke.Modifiers & Qt::AltModifier)
        modifiers.push_back({ Qt::Key_Alt, 56 });
    Qt::KeyboardModifiers held = Qt::NoModifier;
    for (const auto& [key, evdev] : modifiers) {
        held |= ModifierOfKey(key);
        Deliver(target, QEvent::KeyPress, key, held, evdev, QString());
    }
    const Qt::KeyboardModifiers mods = stroke.Modifiers | (stroke.Keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QString text = stroke.Key.Text ? QString::fromUtf8(stroke.Key.Text) : QString();
    // Letters and digits without table text type themselves: Key_E gives "e", made "E" by Shift;
    // Control or Alt then clear any text.
    if (text.isEmpty() && stroke.Key.QtKey >= Qt::Key_A && stroke.Key.QtKey <= Qt::Key_Z)
        text = QChar('a' + (stroke.Key.QtKey - Qt::Key_A));
    if (text.isEmpty() && stroke.Key.QtKey >= Qt::Key_0 && stroke.Key.QtKey <= Qt::Key_9)
        text = QChar('0' + (stroke.Key.QtKey - Qt::Key_0));
    if (stroke.Modifiers & Qt::ShiftModifier)
        text = text.toUpper();
    if (stroke.Modifiers & (Qt::ControlModifier | Qt::AltModifier))
        text.clear(); // no text is typed with a command key
    // Only the press and the handling it sets off are timed; the returned microseconds leave out
    // the release.
    const auto start = std::chrono::steady_clock::now();
    Deliver(target, QEvent::KeyPress, stroke.Key.QtKey, mods, stroke.Key.Evdev, text);
    Settle();
    const auto end = std::chrono::steady_clock::now();
    // The press may have moved the focus or closed the target's window.
    target = FocusOr(fallback);
    Deliver(target, QEvent::KeyRelease, stroke.Key.QtKey, mods, stroke.Key.Evdev, text);
    // Modifiers come up in reverse order, each release carrying those still held.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        held &= ~ModifierOfKey(it->first);
        Deliver(target, QEvent::KeyRelease, it->first, held, it->second, QString());
    }
    Settle();
    return std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
}

namespace {

// Whether a key of the arrangement types the character (AltGr aside): what
// no key types comes from a dead key, a compose sequence or an input method.
bool OnAKey(QChar c, int arrangement)
{
    // Printable ASCII counts as on a key in every arrangement; beyond it only arrangements 0 and 2
    // add their own characters, and any other number adds none.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
        return true;
    static const QString german = QStringLiteral("\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF\u00A7\u00B0\u00B4");
    static const QString french = QStringLiteral("\u00E9\u00E8\u00E7\u00E0\u00F9\u00B2\u00A7\u00B0\u00B5\u00A3\u00A4");
    return arrangement == 0 ? german.contains(c) : arrangement == 2 ? french.contains(c) : false;
}

bool TakesInputMethodText(QWidget* widget)
{
    // Commits go only to a widget that has the attribute set and also answers ImEnabled with true.
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled)
        && widget->inputMethodQuery(Qt::ImEnabled).toBool();
}

} // namespace

void TypeText(const QString& text, QWidget* target, bool followFocus, int arrangement)
{
    // With followFocus the receiver is looked up anew before each event, so a press that moves
    // focus sends its release elsewhere.
    auto receiver = [&] { return followFocus ? FocusOr(target) : target; };
    for (const QChar c : text) {
        // As a desktop input method hands over what the keyboard composed.
        if (!OnAKey(c, arrangement) && c != QLatin1Char('\n') && TakesInputMethodText(receiver())) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(receiver(), &commit);
            Settle();
            continue;
        }
        const bool lineBreak = c == QLatin1Char('\n');
        const QString one = lineBreak ? QStringLiteral("\r") : QString(c);
        // ASCII letters and digits send their upper-case code, which equals the Qt key (a gives
        // Key_A); a newline sends Return with text "\r"; anything else is Key_unknown with the
        // character as text.
        const int key = lineBreak ? int(Qt::Key_Return)
            : c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode())
                                                        : int(Qt::Key_unknown);
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        // Scan code 0: the character itself counts, not a place on the
        // keyboard, as with an input method.
        Deliver(receiver(), QEvent::KeyPress, key, mods, -8, one);
        Deliver(receiver(), QEvent::KeyRelease, key, mods, -8, one);
        Settle();
    }
}

void Settle()
{
    // Posted events are sent first, then one processEvents pass handles what is still pending.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace mvd::script
