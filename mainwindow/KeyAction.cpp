/*
 * Builds and looks up the keyboard actions of the input layouts. For each entry of the key action
 * table, Build creates one action per list bit of the entry's mask through CreateKeyAction. These
 * actions go into numbered lists; those whose bit maps to no list are kept by tag for
 * MoveKeyActionToList. ApplyLayout sets which lists are suspended, and ActionForKey,
 * StandardKeysTaken and StandardCommandForKey skip suspended lists, so what a key does follows the
 * layout applied last. KeyActionList owns the key actions, and a separate store owns the menu
 * list's actions.
 */
#include "KeyAction.h"

#include "ActionRegistry.h"
#include "SymbolCatalogue.h"

#include <algorithm>

namespace mvd {

bool TAction::HasKey(TShortCut key) const
{
    // A zero key never matches, so an action whose shortcut is 0 cannot be triggered by it.
    if (key == 0)
        return false;
    return ShortCut == key
        || std::find(SecondaryShortCuts.begin(), SecondaryShortCuts.end(), key) != SecondaryShortCuts.end();
}

int ListOfMaskBit(int bit)
{
    static constexpr int lists[14] = { -1, NotenList, NotenList, SymboleList, SchlagzeugList, AkkordList,
        GeneralbassList, LiedtextList, FingersatzList, -2, TabulaturList, CursorList, -1, KlaviaturList };
    // Bits 0 and 12 give -1, a context action with no list, and bit 9 or any bit outside 0 to 13
    // gives -2.
    return bit >= 0 && bit < 14 ? lists[bit] : -2;
}

TKeyActions::TKeyActions()
{
    for (int i = 0; i < ListCount; ++i)
        Lists[i].Name = ActionListNames[i];
}

TAction* TKeyActions::CreateKeyAction(uint16_t mask, const std::string& caption, int32_t tag, int32_t imageIndex,
    const std::string& prefix, TShortCut shortCut, const std::vector<TShortCut>& secondary,
    const std::string& handler)
{
    // Stays null when the mask has no usable bit. With several bits set, only the action of the
    // highest bit is returned.
    TAction* last = nullptr;
    for (int bit = 0; bit <= 13; ++bit) {
        if (!(mask & (1u << bit)) || bit == 9)
            continue;
        auto action = std::make_unique<TAction>();
        action->List = ListOfMaskBit(bit);
        action->Caption = caption;
        action->Hint = caption;
        action->Tag = tag;
        action->ImageIndex = imageIndex;
        // The name gets a letter for the bit: bit 2 appends 'C', so each list's copy has its own
        // name.
        if (!prefix.empty())
            action->Name = prefix + static_cast<char>(65 + bit);
        action->ShortCut = shortCut;
        for (TShortCut k : secondary)
            if (k != 0)
                action->SecondaryShortCuts.push_back(k);
        action->Handler = handler;
        last = action.get();
        // Actions of bits with no list are kept by tag, so MoveKeyActionToList can place them
        // later.
        if (action->List >= 0)
            Lists[action->List].Actions.push_back(last);
        else
            m_contextByTag.emplace(tag, last);
        KeyActionList.push_back(std::move(action));
    }
    return last;
}

TAction* TKeyActions::AppendOwnAction(int list, TAction action)
{
    auto owned = std::make_unique<TAction>(std::move(action));
    owned->List = list;
    TAction* raw = owned.get();
    if (list >= 0 && list < ListCount)
        Lists[list].Actions.push_back(raw);
    // Menu actions are kept outside KeyActionList, so FreeActions and FindByTag without a list
    // never see them.
    if (list != MenuList)
        KeyActionList.push_back(std::move(owned));
    else
        m_menuActions.push_back(std::move(owned));
    return raw;
}

void TKeyActions::FreeActions(int list, int32_t first, int32_t last)
{
    if (list < 0 || list >= ListCount)
        return;
    auto doomed = [&](const TAction* a) { return a->List == list && a->Tag >= first && a->Tag <= last; };
    auto& acts = Lists[list].Actions;
    acts.erase(std::remove_if(acts.begin(), acts.end(), doomed), acts.end());
    // This erase destroys the actions, after the list above has dropped its pointers to them.
    std::erase_if(KeyActionList, [&](const std::unique_ptr<TAction>& a) { return doomed(a.get()); });
}

void TKeyActions::Build(int pcKeyboardType, bool fillCatalogue)
{
    // Any other keyboard type gives -1, and the arrangement entries are then skipped.
    const int arrangement = pcKeyboardType >= 0 && pcKeyboardType <= 2 ? pcKeyboardType : -1;
    auto make = [&](uint16_t mask, const std::string& caption, int32_t tag, const std::string& keys,
                    const std::string& prefix, const std::string& handler) {
        std::vector<TShortCut> k = KeysFromList(keys);
        // The first key becomes the shortcut and the rest become secondary keys. With one key,
        // rest is empty, and with none the shortcut is 0.
        std::vector<TShortCut> rest(k.size() > 1 ? k.begin() + 1 : k.end(), k.end());
        return CreateKeyAction(mask, caption, tag, -1, prefix, k.empty() ? 0 : k[0], rest, handler);
    };
    for (const TKeyActionDef& d : KeyActionTable()) {
        const std::string prefix = d.Prefix;
        if (prefix == "@letters") {
            for (int i = 0; i <= 26; ++i)
                CreateKeyAction(d.Mask, std::string("Buchstabe ") + static_cast<char>(65 + i), 99000 + i, -1, "",
                    static_cast<TShortCut>(scShift | (65 + i)), {}, d.Handler);
            continue;
        }
        if (prefix == "@digits") {
            for (int i = 0; i <= 9; ++i)
                CreateKeyAction(d.Mask, "Ziffer " + std::to_string(i), 99060 + i, -1, "",
                    static_cast<TShortCut>(scShift | ('0' + i)), {}, d.Handler);
            continue;
        }
        if (prefix == "@arrangement") {
            if (arrangement < 0)
                continue;
            for (const TArrangementKeyDef& a : ArrangementKeyTable())
                if (a.Mask == d.Mask)
                    make(a.Mask, a.Caption, a.Tags[arrangement], a.Keys[arrangement], "", d.Handler);
            continue;
        }
        TAction* made = make(d.Mask, d.Caption, d.Tag, d.Keys, prefix, d.Handler);
        if (d.Tag == 59 && d.Mask == 2)
            GraceNoteAction = made;
        else if (d.Tag == 12 && d.Handler == std::string("SPACE_key"))
            ExtendSelectionAction = made;
        else if (d.Tag == 416 && d.Mask == 128)
            BlankAction = made;
        else if (d.Tag == 660 && d.Mask == 128) {
            // Shift+Space is added as a further key of the next-position action.
            NextPositionAction = made;
            made->SecondaryShortCuts.push_back(scShift | VK_SPACE);
        } else if (d.Mask == 32 && d.Tag >= 362 && d.Tag <= 368)
            ChordButtonActions[d.Tag - 362] = made;
        else if (d.Mask == 64 && d.Tag >= 562 && d.Tag <= 568)
            FiguredBassButtonActions[d.Tag - 562] = made;
        else if (d.Mask == 256 && d.Tag >= 300 && d.Tag <= 302)
            FingeringButtonActions[d.Tag - 300] = made;
    }
    if (!fillCatalogue)
        return;
    // Each symbol kind takes the shortcut and image of the first action created with its tag.
    for (int kind = 70; kind < 70 + SymbolKindCount; ++kind) {
        TSymbolKindInfo* info = SymbolKindInfo(kind);
        if (!info)
            continue;
        if (const TAction* a = FindByTag(info->ActionTag)) {
            info->Shortcut = a->ShortCut;
            info->ImageIndex = a->ImageIndex;
        }
    }
}

TAction* TKeyActions::ActionForKey(TShortCut key, bool withMenuList) const
{
    if (key == 0)
        return nullptr;
    for (int l = withMenuList ? 0 : 1; l < ListCount; ++l) {
        const TKeyActionList& list = Lists[l];
        if (list.Suspended)
            continue;
        for (TAction* a : list.Actions) {
            if (!a->HasKey(key))
                continue;
            // Only the first holder of the key in a list counts. If it is disabled, the search
            // goes on in the next list, not further down this one.
            if (a->Enabled)
                return a;
            break;
        }
    }
    return nullptr;
}

namespace {

    // Where the key table leaves a key free, the desktop's standard command.
    // Redo has no key of its own: the note layouts give Shift+Ctrl+Z to the
    // double-sharp head, lyrics and numbers Ctrl+Y to "in Zeile darunter".
    struct TStandardKey {
        const char* Command;
        TShortCut Key;
    };
    // Each entry's index is its bit in the masks below. redoAction has two entries and so two
    // bits.
    constexpr TStandardKey StandardKeys[] = {
        { "WerkNeu_Actn", scCtrl | 'N' },
        { "WerkLadenActn", scCtrl | 'O' },
        { "WerkSpeichernAction", scCtrl | 'S' },
        { "PrintActn", scCtrl | 'P' },
        { "redoAction", scShift | scCtrl | 'Z' },
        { "redoAction", scCtrl | 'Y' },
    };
    static_assert(std::size(StandardKeys) <= 32, "one bit per standard key");

    // The bits of the standard keys equal to the key.
    uint32_t StandardKeyBits(TShortCut key)
    {
        uint32_t bits = 0;
        if (!(key & scCtrl))
            return bits; // every standard key has Ctrl; most keys have none
        for (size_t i = 0; i < std::size(StandardKeys); ++i)
            if (StandardKeys[i].Key == key)
                bits |= 1u << i;
        return bits;
    }

} // namespace

std::vector<TShortCut> StandardKeysOf(const std::string& command, uint32_t taken)
{
    std::vector<TShortCut> keys;
    for (size_t i = 0; i < std::size(StandardKeys); ++i)
        if (command == StandardKeys[i].Command && !(taken & (1u << i)))
            keys.push_back(StandardKeys[i].Key);
    return keys;
}

uint32_t TKeyActions::StandardKeysTaken() const
{
    // One pass over the live lists for all standard keys together.
    uint32_t taken = 0;
    for (int l = 0; l < ListCount; ++l) {
        // The menu list and suspended lists are skipped, so the result reflects the Suspended
        // flags at the time of the call.
        if (l == MenuList || Lists[l].Suspended)
            continue;
        for (const TAction* a : Lists[l].Actions) {
            taken |= StandardKeyBits(a->ShortCut);
            for (const TShortCut k : a->SecondaryShortCuts)
                taken |= StandardKeyBits(k);
        }
    }
    return taken;
}

TAction* TKeyActions::StandardCommandForKey(TShortCut key) const
{
    if (key == 0 || Lists[MenuList].Suspended)
        return nullptr;
    for (const TStandardKey& k : StandardKeys) {
        if (k.Key != key)
            continue;
        // The first menu action named after the command decides. If it is disabled, the result is
        // null, without trying another entry.
        for (TAction* mirror : Lists[MenuList].Actions)
            if (mirror->Name == k.Command)
                return mirror->Enabled ? mirror : nullptr;
    }
    return nullptr;
}

TAction* TKeyActions::FindByTag(int32_t tag, int list) const
{
    if (list >= 0) {
        if (list >= ListCount)
            return nullptr;
        for (TAction* a : Lists[list].Actions)
            if (a->Tag == tag)
                return a;
        return nullptr;
    }
    // Without a list, the search runs over the owned key actions in creation order, and menu
    // actions are never found.
    for (const auto& a : KeyActionList)
        if (a->Tag == tag)
            return a.get();
    return nullptr;
}

bool TKeyActions::MoveKeyActionToList(int32_t tag, int list)
{
    const auto it = m_contextByTag.find(tag);
    if (it == m_contextByTag.end() || list < 0 || list >= ListCount)
        return false;
    TAction* action = it->second;
    // Only unplaced or local actions move. Once one is in another list it stays there, and the
    // call returns false.
    if (action->List != -1 && action->List != LocalList)
        return false;
    if (action->List != list) {
        if (action->List == LocalList)
            std::erase(Lists[LocalList].Actions, action);
        action->List = list;
        Lists[list].Actions.push_back(action);
    }
    return true;
}

void TKeyActions::EmptyLocalList()
{
    for (TAction* action : Lists[LocalList].Actions)
        action->List = -1;
    Lists[LocalList].Actions.clear();
}

int TKeyActions::ApplyLayout(int keyLayout)
{
    int live;
    int octave;
    switch (keyLayout) {
    case 1:
    case 2: live = NotenList; octave = 1; break;
    case 4: live = SchlagzeugList; octave = 0; break;
    case 5: live = AkkordList; octave = -1; break;
    case 6: live = GeneralbassList; octave = -1; break;
    case 7: live = LiedtextList; octave = -1; break;
    case 8: live = FingersatzList; octave = -1; break;
    case 10: live = TabulaturList; octave = 0; break;
    // An unknown layout leaves every flag as it was. As layouts 5 to 8 also return -1, the result
    // alone does not tell them from an unknown layout.
    default: return -1;
    }
    // Only the live list of this set stays active, and LocalList is suspended for every layout.
    // Lists outside the set keep their flags.
    for (int l : { SymboleList, NotenList, AkkordList, GeneralbassList, LiedtextList, FingersatzList,
             TabulaturList, SchlagzeugList, LocalList })
        Lists[l].Suspended = l != live;
    return octave;
}

int KeyPositionCode(int32_t tag)
{
    static constexpr int8_t codes[29] = { 14, 11, 9, 16, 23, 17, 18, 19, 28, 20, 21, 22, 13, 12, 29, 30, 21,
        24, 15, 25, 27, 10, 22, 8, 7, 26, 31, 32, 6 };
    // Tags 65 to 93 index the table, so tag 65 gives 14; any other tag gives 0.
    return tag >= 65 && tag <= 93 ? codes[tag - 65] : 0;
}

int TablatureButtonCode(int pcKeyboardType, int32_t tag)
{
    static constexpr int8_t row0[45] = { 10, 19, 15, 14, -13, 16, 18, 20, -23, 22, 24, 26, 23, 21, -25, -27, 0,
        -15, 12, -17, -21, 17, -11, 13, 11, -19, -29, 28, 30, -31, 25, 27, 29, 0, -10, -12, -14, -16, -18, -20,
        -22, -24, -26, -28, 9 };
    if (tag < 1065 || tag > 1109 || pcKeyboardType < 0 || pcKeyboardType > 2)
        return 0;
    const int i = tag - 1065;
    // Types 1 and 2 override single tags: with type 2, tag 1065 gives 24 instead of the table's
    // 10.
    if (pcKeyboardType == 1) {
        if (tag == 1089) return -19;
        if (tag == 1090) return 11;
    } else if (pcKeyboardType == 2) {
        if (tag == 1065) return 24;
        if (tag == 1082) return 10;
        if (tag == 1089) return -19;
        if (tag == 1090) return 26;
    }
    return row0[i];
}

} // namespace mvd
