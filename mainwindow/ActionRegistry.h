// The one registry of menu commands: each command is an action of
// MenuActionList with its name, caption, hint, keys, menu, order in the menu
// and handler. Menus are built from this table. Texts are UTF-8.
#pragma once

#include <array>
#include <functional>
#include <vector>

namespace mvd {

class Tgrundwindow;

struct TMenuDef {
    const char* Name; // object name of the menu
    const char* Caption;
    bool Hidden; // the internal menu is not shown
    const char* Parent = nullptr; // a submenu names its menu
};

// A command shown in a further menu or tool bar besides the one its row
// names; "-" as action is a separator.
struct TMenuPlace {
    const char* Menu;
    int Order;
    const char* Action;
};

struct TMenuActionDef {
    const char* Name;
    const char* Caption;
    const char* Hint;
    const char* Keys; // as the key-action table writes them ("Ctrl+F7", "F8 or Shift+F8"); empty: none
    const char* Menu; // TMenuDef::Name, or a drop-down or tool bar of the window
    int Order;
    // Empty only for the guitar and lute transcriptions, which are not
    // offered (their menu entries are hidden).
    std::function<void(Tgrundwindow&)> Handler;
    bool Checkable = false;
};

// The twelve action lists in the order keys go through them.
inline constexpr std::array<const char*, 12> ActionListNames = {
    "MenuActionList",
    "SymboleActionList",
    "NotenActionList",
    "AkkordActionList",
    "generalbassActionList",
    "LocalActionList1",
    "CursorActionList1",
    "LiedtextActionList",
    "TabulaturActionList",
    "schlagzeugActionList",
    "fingersatzActionList",
    "KlaviaturActnList",
};

const std::vector<TMenuDef>& MenuTable();
const std::vector<TMenuActionDef>& MenuActionTable();
const std::vector<TMenuPlace>& MenuPlaceTable();

} // namespace mvd
