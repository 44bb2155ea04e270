// Qt key events into the program's key. Letters, the digit row and the
// punctuation keys come from the physical key (the xkb keycode, evdev + 8,
// on X11 and Wayland alike) through the table of the PC keyboard
// arrangement, so the same place gives the same key whatever the desktop's
// layout and no dead key or input method swallows one; keypad, function,
// navigation and editing keys come from Qt's key code. A letter with Ctrl
// (and without Alt or AltGr) is the letter of the desktop's keymap: command
// keys such as Ctrl+Z go by the letter on the key cap, note keys by place.
#pragma once

#include "KeyCodes.h"

#include <QString>
#include <Qt>

class QKeyEvent;

namespace mvd {

// altGr: the AltGr key is down (Windows reports it as Ctrl+Alt).
TShortCut TranslateKey(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers, int pcKeyboardType,
    bool altGr = false);
TShortCut TranslateKeyEvent(const QKeyEvent& event, int pcKeyboardType, bool altGr = false);

// The key that types the character on a German keyboard without AltGr (with
// Shift where its cap needs it), the keys the tables of the text modes are
// written in; 0 for a character no such key types.
TShortCut GermanKeyOfCharacter(char32_t c);

// Whether a key event types text rather than giving a command: printable
// characters without Ctrl, Alt or the Windows key (AltGr types text), not
// from the keypad, not the space bar.
bool TypesText(Qt::KeyboardModifiers modifiers, const QString& text, bool altGr);
bool TypesText(const QKeyEvent& event, bool altGr);

// A dead key (Qt::Key_Dead_Grave ...) and the character typed after it: the
// accented character where one exists, else the accent's own sign followed
// by the text (a space gives the sign alone, as the keyboard drivers do).
// An empty string for a key that is no dead key.
QString ComposeDeadKey(int deadKey, const QString& text);
bool IsDeadKey(int qtKey);

} // namespace mvd
