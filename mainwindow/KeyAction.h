// The key actions of the main window and the lists that hold them. The
// action layer is the program's own and free of widgets: one action can
// carry a key that several others carry too, the lists decide which one
// runs, and tests drive the whole registry without a window.
#pragma once

#include "KeyCodes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mvd {

struct TAction {
    std::string Name; // empty: unnamed
    std::string Caption; // UTF-8
    std::string Hint;
    int32_t Tag = 0;
    int32_t ImageIndex = -1;
    TShortCut ShortCut = 0;
    std::vector<TShortCut> SecondaryShortCuts;
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
    int List = -1; // index into the twelve lists, -1 none
    std::string Handler; // handler id, as the main window names the method
    std::function<void(TAction&)> OnExecute; // bound from Handler by the window; empty: does nothing

    bool HasKey(TShortCut key) const;
};

// One of the twelve action lists; a suspended list runs none of its actions.
struct TKeyActionList {
    std::string Name;
    bool Suspended = false;
    std::vector<TAction*> Actions; // list order is creation order
};

// List indices in the order keys go through them.
enum TActionListIndex : int {
    MenuList = 0, SymboleList, NotenList, AkkordList, GeneralbassList, LocalList, CursorList, LiedtextList,
    TabulaturList, SchlagzeugList, FingersatzList, KlaviaturList, ListCount
};

// One row of the key-action table; the table is data (KeyActionTable.cpp).
struct TKeyActionDef {
    int32_t Tag;
    const char* Caption;
    const char* Keys; // "Tab or Shift+Ü"
    uint16_t Mask;
    const char* Handler;
    const char* Prefix; // name prefix; "@..." marks a step of the creation
};

struct TArrangementKeyDef {
    uint16_t Mask;
    const char* Caption;
    std::array<const char*, 3> Keys; // per PcKeyboardType
    std::array<int32_t, 3> Tags;
};

const std::vector<TKeyActionDef>& KeyActionTable();
const std::vector<TArrangementKeyDef>& ArrangementKeyTable();

class TKeyActions {
public:
    TKeyActions();

    // Makes every action of the table for one keyboard arrangement, as the
    // first show does; the catalogue is filled when fillCatalogue is set.
    void Build(int pcKeyboardType, bool fillCatalogue);

    TAction* CreateKeyAction(uint16_t mask, const std::string& caption, int32_t tag, int32_t imageIndex,
        const std::string& prefix, TShortCut shortCut, const std::vector<TShortCut>& secondary,
        const std::string& handler);

    // Appends an action the program makes itself (a menu command's mirror).
    TAction* AppendOwnAction(int list, TAction action);
    // Removes the actions of a list with Tags in [first, last] (percussion).
    void FreeActions(int list, int32_t first, int32_t last);

    // The action that takes the key, nullptr for none: the lists in order,
    // in a list the first action with the key; a suspended list or a
    // disabled first match passes the key to the next list.
    TAction* ActionForKey(TShortCut key, bool withMenuList = true) const;

    // The first action of KeyActionList (or of one list) with the Tag.
    TAction* FindByTag(int32_t tag, int list = -1) const;

    // The menu command that a standard key of the desktop runs (Ctrl+S
    // "Speichern" ...), when it is enabled and the menu list is live;
    // nullptr otherwise. These keys yield to every key action: ask only for
    // a key that ActionForKey gave to none.
    TAction* StandardCommandForKey(TShortCut key) const;
    // The standard keys that an action of a live list other than the
    // menu's holds, one bit per key (as StandardKeysOf takes them): there
    // the key keeps the list's meaning and the menus do not show it.
    uint32_t StandardKeysTaken() const;

    // The context action of the Tag joins the list, when it belongs to no
    // list or to LocalActionList1 already (then it stays once); false when
    // there is none. Context actions are found through an index made as
    // they are created: each has a Tag of its own.
    bool MoveKeyActionToList(int32_t tag, int list);
    // Every action of LocalActionList1 goes back to no list.
    void EmptyLocalList();

    // Suspends every list that the keyboard layout does not make live.
    // Returns whether the octave commands are enabled (1), disabled (0) or
    // unchanged (-1).
    int ApplyLayout(int keyLayout);

    std::vector<std::unique_ptr<TAction>> KeyActionList;
    std::array<TKeyActionList, ListCount> Lists;
    TAction* GraceNoteAction = nullptr; // "kurzer Vorschlag" of note entry
    TAction* ExtendSelectionAction = nullptr; // "Auswahl erweitern" of the cursor list
    TAction* BlankAction = nullptr; // the lyrics blank
    TAction* NextPositionAction = nullptr; // the lyrics "Nächste Position"
    // Tool buttons of the chord, figured-bass and fingering bars, in order.
    std::array<TAction*, 7> ChordButtonActions {};
    std::array<TAction*, 7> FiguredBassButtonActions {};
    std::array<TAction*, 3> FingeringButtonActions {};

private:
    std::vector<std::unique_ptr<TAction>> m_menuActions; // mirrors, not key actions
    std::unordered_map<int32_t, TAction*> m_contextByTag; // the first context action of each Tag
};

// An item of an owning list, nullptr for any index outside it (the cursor
// indices can name nothing).
template <typename TList>
auto ItemOrNull(const TList& list, int index) -> decltype(list.Get(0))
{
    return index >= 0 && index < list.Count() ? list[index] : nullptr;
}

// The desktop's standard keys of a menu command, without those whose bit
// is set in taken (see TKeyActions::StandardKeysTaken).
std::vector<TShortCut> StandardKeysOf(const std::string& command, uint32_t taken = 0);

// The list a bit of the context mask puts its action in; -1 none, -2 no
// action is made.
int ListOfMaskBit(int bit);

// Pitch code of a note letter key and button code of a tablature key; 0 for
// Tags outside the tables.
int KeyPositionCode(int32_t tag);
int TablatureButtonCode(int pcKeyboardType, int32_t tag);

} // namespace mvd
