// The program's key: a Windows virtual key with modifier bits, 16 bits wide.
// Parameter sets store percussion keys in this encoding, and the key-action
// table is written in it, so it stays the one key type inside the program;
// Qt key events are turned into it at the window's edge (KeyTranslation.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

using TShortCut = uint16_t; // virtual key in the low byte, 0 no key

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

enum : uint8_t {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
    VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
    VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F12 = 0x7B,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

// A key written as the key-action table writes it ("Shift+Ctrl+Num +",
// "Ü", "Less"); 0 for a name it does not know.
TShortCut KeyFromName(const std::string& name);

// "A or Shift+B or C": the first key and the further keys.
std::vector<TShortCut> KeysFromList(const std::string& list);

// German key text as menus show it after a tab ("Umschalt+Strg+Entf").
std::string ShortCutToText(TShortCut key);

} // namespace mvd
