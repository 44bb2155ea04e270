// Keys by name as a German keyboard sends them: the names of xdotool
// ("a", "shift+Right", "ctrl+z", "F5", "KP_Add", "Escape"), each the place
// of that key on the PC keyboard arrangement chosen. One table serves every
// tool that drives the real window.
#pragma once

#include <Qt>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace mvd::script {

struct TKeyDef {
    int Evdev = 0; // the key's place: evdev code, as the window reads it (+ 8)
    int QtKey = 0;
    const char* Text = nullptr; // what the German layout types there
};

struct TKeyStroke {
    TKeyDef Key;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    bool Keypad = false;
};

// One key with its "shift+", "ctrl+" and "alt+" prefixes; false for a name
// the table lacks. arrangement: 0 QWERTZ, 1 QWERTY, 2 AZERTY (where the
// letters lie).
bool ParseKeyStroke(const std::string& token, TKeyStroke& stroke, int arrangement = 0);
// Space-separated keys; on failure bad names the first unknown one.
bool ParseKeyStrokes(const std::string& keys, std::vector<TKeyStroke>& strokes, std::string& bad,
    int arrangement = 0);

// Delivers the key as a keyboard does (modifiers pressed around it, each
// event its own time) to the focused widget, else to fallback. Returns the
// microseconds from the press until the events it caused were handled.
int64_t SendKeyStroke(const TKeyStroke& stroke, QWidget* fallback);
// Types text, a key press and release per character as an input method
// hands it over (a line break as Return): into the focused widget (else
// target), or into target whatever has the focus. A character no key of the
// arrangement types (é on a German keyboard) comes as an input method's
// committed text where the receiver takes input methods.
void TypeText(const QString& text, QWidget* target, bool followFocus = true, int arrangement = 0);

// Handles what is posted and pending.
void Settle();

} // namespace mvd::script
