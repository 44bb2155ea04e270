// Qt key events into the program's key. Letters, the digit row and the
// punctuation keys come from the physical key (the xkb keycode, evdev + 8,
// on X11 and Wayland alike) through the table of the PC keyboard
// arrangement, so the same place gives the same key whatever the desktop's
// layout and no dead key or input method swallows one; keypad, function,
// navigation and editing keys come from Qt's key code.
#pragma once

#include "KeyCodes.h"

#include <Qt>

class QKeyEvent;

namespace mvd {

// altGr: the AltGr key is down (Windows reports it as Ctrl+Alt).
TShortCut TranslateKey(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers, int pcKeyboardType,
    bool altGr = false);
TShortCut TranslateKeyEvent(const QKeyEvent& event, int pcKeyboardType, bool altGr = false);

} // namespace mvd
