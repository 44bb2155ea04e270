/*
 * Tests the key-action registry that TKeyActions::Build fills for a PC keyboard arrangement. They
 * check how many actions land in each list, the rules every action keeps, and named actions and
 * lookups by tag. Started rebuilds the state start-up leaves, with only some lists live before
 * ApplyLayout, and KeyDispatchOrder checks which action ActionForKey picks under it. Further tests
 * cover the position codes of letter and tablature keys, and percussion actions that are created
 * and freed again without touching the rest of the registry.
 */
#include "KeyAction.h"

#include "SymbolCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mvd;

namespace {

// Counts the actions per List index of a freshly built registry and stores the total under key
// 100, so the tests read c[100] beside the per-list counts.
std::map<int, int> CountsFor(int pcKeyboardType)
{
    TKeyActions keys;
    keys.Build(pcKeyboardType, false);
    std::map<int, int> counts;
    for (const auto& a : keys.KeyActionList)
        ++counts[a->List];
    counts[100] = static_cast<int>(keys.KeyActionList.size());
    return counts;
}

} // namespace

TEST(KeyActionRegistry, ListCountsPerArrangement)
{
    // Arrangements 0, 1 and 2 give the same counts; the ten counts checked (151, 64, 119, 83, 128,
    // 42, 119, 14, 10 and 201) add up to the 931 total.
    for (int type : { 0, 1, 2 }) {
        std::map<int, int> c = CountsFor(type);
        EXPECT_EQ(c[NotenList], 151) << type;
        EXPECT_EQ(c[SchlagzeugList], 64) << type;
        EXPECT_EQ(c[AkkordList], 119) << type;
        EXPECT_EQ(c[GeneralbassList], 83) << type;
        EXPECT_EQ(c[LiedtextList], 128) << type;
        EXPECT_EQ(c[FingersatzList], 42) << type;
        EXPECT_EQ(c[TabulaturList], 119) << type;
        EXPECT_EQ(c[CursorList], 14) << type;
        EXPECT_EQ(c[KlaviaturList], 10) << type;
        EXPECT_EQ(c[-1], 201) << type;
        EXPECT_EQ(c[100], 931) << type;
    }
    // an arrangement the program does not know makes none of its letter rows
    std::map<int, int> c = CountsFor(7);
    // Arrangement 7 leaves out the letter rows: 5 fewer note actions (146) and 4 fewer tablature
    // actions (115).
    EXPECT_EQ(c[NotenList], 146);
    EXPECT_EQ(c[TabulaturList], 115);
}

TEST(KeyActionRegistry, Invariants)
{
    TKeyActions keys;
    keys.Build(0, false);
    for (const auto& a : keys.KeyActionList) {
        EXPECT_FALSE(a->Caption.empty()) << a->Tag;
        EXPECT_NE(a->ShortCut, 0) << a->Caption;
        EXPECT_FALSE(a->Handler.empty()) << a->Caption;
        for (TShortCut k : a->SecondaryShortCuts)
            EXPECT_NE(k, 0) << a->Caption;
    }
    // within a list no key is shared, except Space in note entry (Tags 12 and 131)
    for (int l = 0; l < ListCount; ++l) {
        std::map<TShortCut, const TAction*> seen;
        for (const TAction* a : keys.Lists[l].Actions) {
            // Primary and secondary shortcuts go into one map, so a clash between one action's
            // primary key and another's secondary key is caught too.
            std::vector<TShortCut> all { a->ShortCut };
            all.insert(all.end(), a->SecondaryShortCuts.begin(), a->SecondaryShortCuts.end());
            for (TShortCut k : all) {
                auto [it, fresh] = seen.emplace(k, a);
                // The Space exception only holds in this order: Tag 12 must be seen first and Tag
                // 131 later in the note list.
                if (!fresh && !(l == NotenList && k == VK_SPACE && it->second->Tag == 12 && a->Tag == 131))
                    ADD_FAILURE() << keys.Lists[l].Name << ": " << ShortCutToText(k) << " for "
                                  << it->second->Caption << " and " << a->Caption;
            }
        }
    }
}

TEST(KeyActionRegistry, NamesKeysAndKeptActions)
{
    TKeyActions keys;
    keys.Build(0, true);
    std::set<std::string> pause;
    for (const auto& a : keys.KeyActionList)
        if (a->Name.rfind("Pause0", 0) == 0 && a->ShortCut == VK_NUMPAD0)
            pause.insert(a->Name);
    // Exactly four actions whose names start with "Pause0" sit on numpad 0.
    EXPECT_EQ(pause, (std::set<std::string> { "Pause0B", "Pause0E", "Pause0K", "Pause0N" }));

    const TAction* above = keys.FindByTag(76001);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->Caption, "in Zeile darüber");
    EXPECT_TRUE(above->SecondaryShortCuts.empty());
    const TAction* next = nullptr;
    for (const auto& a : keys.KeyActionList)
        if (a->Caption == "Nächste Note" && a->List == CursorList)
            next = a.get();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->SecondaryShortCuts, (std::vector<TShortCut> { scShift | VK_RIGHT }));
    ASSERT_NE(keys.NextPositionAction, nullptr);
    EXPECT_EQ(keys.NextPositionAction->ShortCut, VK_TAB);
    EXPECT_EQ(keys.NextPositionAction->SecondaryShortCuts,
        (std::vector<TShortCut> { VK_SPACE, scShift | VK_SPACE }));
    // The list argument restricts the search to that list, so Tag 68 here means the note list's
    // letter D.
    EXPECT_EQ(keys.FindByTag(68, NotenList)->Caption, "Taste D");
    ASSERT_NE(keys.ExtendSelectionAction, nullptr);
    EXPECT_EQ(keys.ExtendSelectionAction->List, CursorList);
    ASSERT_NE(keys.GraceNoteAction, nullptr);
    EXPECT_EQ(keys.GraceNoteAction->Name, "Taste9B");
    const TAction* bracket = keys.FindByTag(99026);
    EXPECT_EQ(bracket->Caption, "Buchstabe [");
    EXPECT_EQ(bracket->ShortCut, scShift | VK_LWIN);
    for (const TAction* a : keys.FingeringButtonActions)
        ASSERT_NE(a, nullptr);
    // Index 2 of the fingering buttons carries Shift+F4, since VK_F1 + 3 is F4.
    EXPECT_EQ(keys.FingeringButtonActions[2]->ShortCut, scShift | (VK_F1 + 3));

    // the catalogue: the first action with the kind's code wins; numbers keep theirs
    EXPECT_EQ(SymbolKindInfo(83)->Shortcut, scShift | 'F');
    EXPECT_EQ(SymbolKindInfo(107)->Shortcut, 'Q');
    // Kind 81 gets no shortcut at all: 0.
    EXPECT_EQ(SymbolKindInfo(81)->Shortcut, 0);
}

namespace {

// List states as start-up leaves them for a keyboard layout.
TKeyActions Started(int pcKeyboardType, int layout)
{
    TKeyActions keys;
    keys.Build(pcKeyboardType, false);
    // All lists start suspended, then Menu, Cursor and Klaviatur are live again; ApplyLayout then
    // decides which other lists come back.
    for (TKeyActionList& list : keys.Lists)
        list.Suspended = true;
    for (int l : { MenuList, CursorList, KlaviaturList })
        keys.Lists[l].Suspended = false;
    keys.ApplyLayout(layout);
    return keys;
}

} // namespace

// Each case builds its own registry. Arrangements 1 and 2 swap letters: under arrangement 1 the
// key 'Z' finds Tag 89 ('Y') captioned "Taste Z", and under arrangement 2 the key 'Q' finds Tag 65
// ('A'). A null Caption means the key must find no action.
TEST(KeyDispatchOrder, Table)
{
    struct TCase {
        int Arrangement;
        int Layout;
        TShortCut Key;
        int32_t Tag;
        const char* Caption; // nullptr: no action
    };
    const TCase cases[] = {
        { 0, 2, VK_SPACE, 12, "Auswahl erweitern" },
        { 0, 4, VK_SPACE, 12, "Auswahl erweitern" },
        { 0, 7, VK_SPACE, 12, "Auswahl erweitern" },
        { 0, 8, scCtrl | VK_SPACE, 11, "Bildschirm neu berechnen" },
        { 0, 2, VK_UP, 160, "vorige Systemzeile" },
        { 0, 2, 'Y', 89, "Taste Y" },
        { 0, 2, 'Z', 90, "Taste Z" },
        { 1, 2, 'Z', 89, "Taste Z" },
        { 1, 2, 'Y', 90, "Taste Y" },
        { 2, 2, 'Q', 65, "Taste Q" },
        { 2, 2, 'A', 81, "Taste A" },
        { 0, 10, 'Q', 266, "Balgstrich" },
        { 0, 5, 'C', 302, "C" },
        { 0, 3, 'C', 0, nullptr }, // the symbol layout changes no list: all stay suspended
        { 7, 2, 'Q', 0, nullptr }, // no arrangement rows for an unknown arrangement
        { 0, 2, 0, 0, nullptr },
    };
    for (const TCase& c : cases) {
        TKeyActions keys = Started(c.Arrangement, c.Layout);
        const TAction* a = keys.ActionForKey(c.Key);
        if (!c.Caption) {
            EXPECT_EQ(a, nullptr) << c.Layout << " " << ShortCutToText(c.Key);
            continue;
        }
        ASSERT_NE(a, nullptr) << c.Layout << " " << ShortCutToText(c.Key);
        EXPECT_EQ(a->Tag, c.Tag) << c.Layout << " " << ShortCutToText(c.Key);
        EXPECT_EQ(a->Caption, c.Caption);
    }
}

// The first match decides: a disabled action returns nullptr instead of letting a later action in
// its list take the key. A suspended list is skipped, so its keys fall through to the other lists.
TEST(KeyDispatchOrder, SuspendedListsAndDisabledMatchesPassTheKeyOn)
{
    TKeyActions keys = Started(0, 2);
    TAction* letter = keys.ActionForKey('D');
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->List, NotenList);
    // a disabled first match blocks the rest of its list
    letter->Enabled = false;
    EXPECT_EQ(keys.ActionForKey('D'), nullptr);
    letter->Enabled = true;
    keys.Lists[NotenList].Suspended = true;
    EXPECT_EQ(keys.ActionForKey('D'), nullptr);
    // the cursor list still takes Space when note entry is suspended
    EXPECT_EQ(keys.ActionForKey(VK_SPACE)->Tag, 12);
}

// Pairs of tag and expected code; 'Q' and 'K' share code 21, and tags 64 and 94 give 0.
TEST(KeyPositions, CodesOfLetterAndTablatureKeys)
{
    const std::pair<int32_t, int> notes[] = { { 93, 6 }, { 'Y', 7 }, { 'X', 8 }, { 'M', 13 }, { 'A', 14 },
        { 'L', 22 }, { 'Q', 21 }, { 'K', 21 }, { 92, 32 }, { 64, 0 }, { 94, 0 } };
    for (const auto& [tag, code] : notes)
        EXPECT_EQ(KeyPositionCode(tag), code) << tag;
    struct TTab {
        int Arrangement;
        int32_t Tag;
        int Code;
    };
    // The tablature code depends on the arrangement: Tag 1089 gives 11 under arrangement 0 and -19
    // under arrangement 1, and arrangement 3 gives 0.
    const TTab tabs[] = { { 0, 1089, 11 }, { 1, 1089, -19 }, { 1, 1090, 11 }, { 2, 1065, 24 }, { 0, 1081, 0 },
        { 0, 1098, 0 }, { 0, 1109, 9 }, { 0, 1099, -10 }, { 0, 1064, 0 }, { 0, 1110, 0 }, { 3, 1065, 0 } };
    for (const TTab& t : tabs)
        EXPECT_EQ(TablatureButtonCode(t.Arrangement, t.Tag), t.Code) << t.Arrangement << " " << t.Tag;
}

// Three actions built for Tags 65 to 67 grow the percussion list from 64 to 67. FreeActions over
// Tags 65 to 74 takes them out of that list and out of KeyActionList, whose size is back to the
// 931 that Build made.
TEST(KeyActionRegistry, PercussionActionsCanBeReplaced)
{
    TKeyActions keys;
    keys.Build(0, false);
    for (int i = 0; i < 3; ++i)
        keys.CreateKeyAction(16, "Trommel", 65 + i, -1, "", static_cast<TShortCut>('1' + i), {}, "key_a_z_Execute");
    EXPECT_EQ(keys.Lists[SchlagzeugList].Actions.size(), 67u);
    keys.FreeActions(SchlagzeugList, 65, 74);
    EXPECT_EQ(keys.Lists[SchlagzeugList].Actions.size(), 64u);
    EXPECT_EQ(keys.KeyActionList.size(), 931u);
    // the note list's letter keys with the same Tags stay
    EXPECT_EQ(keys.FindByTag(65, NotenList)->Caption, "Taste A");
}
