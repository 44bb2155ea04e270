// The keyboard follows the selection: the context action list made for the
// kind of the selected elements, the pictures of the note letter keys, and
// the fields of the window that take the keyboard while they have the focus.
#include "MainWindow.h"

#include "ScoreElement.h"
#include "Selection.h"

#include <QAction>
#include <QComboBox>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace mvd {

namespace {

// Passed to SetInputMode in place of Modes.KeyLayout whenever the local list ends up holding
// actions.
constexpr int IndividualLayout = 12; // the layout of LocalActionList1

using TTagRange = std::pair<int32_t, int32_t>;

// What a selection of one kind does to the keyboard.
struct TKindContext {
    // FirstKind and LastKind bound an inclusive run of kinds; a row with equal bounds serves one
    // kind.
    int FirstKind;
    int LastKind;
    // When true, every tag of GeneralSymbolActions is moved to the local list before the row's own
    // Tags.
    bool General; // the general symbol actions first
    // Each pair is an inclusive run of tags, so { 76100, 76101 } moves two actions and { 206, 206
    // } moves one.
    std::vector<TTagRange> Tags; // attached in this order
    // Left at 0, the row changes no list's suspension and not the key layout; only the 0..60 row
    // uses -1, and rows 75, 106, 100 and 81 name 5, 6, 7 and 8.
    int OwnLayout = 0; // the entry mode's layout of a text kind (5..8), -1 rest or note
};

// Shared by the rows of kinds 70 to 73 and 97 to 99, always as their first run of tags.
constexpr TTagRange Nummer { 72000, 72009 };

// Built once on the first call; the returned reference stays valid for the rest of the program.
const std::vector<TTagRange>& GeneralSymbolActions()
{
    static const std::vector<TTagRange> tags { { 76001, 76008 }, { 103, 103 }, { 102, 102 }, { 105, 105 },
        { 106, 106 }, { 160, 160 }, { 161, 161 }, { 141, 141 }, { 140, 140 }, { 142, 142 }, { 143, 143 },
        { 10, 10 }, { 11, 11 }, { 76102, 76102 } };
    return tags;
}

// One row per kind or run of kinds; a kind without a row attaches nothing.
const std::vector<TKindContext>& KindContexts()
{
    // No two runs of kinds overlap, so the first match in ContextOfKind is also the only one;
    // kinds below 0 or above 127 have no row.
    static const std::vector<TKindContext> rows {
        { 0, 60, false, {}, -1 },
        { 61, 69, false, { { 103, 103 }, { 102, 102 }, { 105, 105 }, { 106, 106 } } },
        { 70, 71, true, { Nummer, { 70001, 70009 }, { 70011, 70016 }, { 70019, 70019 }, { 76100, 76100 } } },
        { 72, 72, true, { Nummer, { 72010, 72013 }, { 76100, 76100 }, { 72022, 72027 } } },
        { 73, 73, true, { Nummer, { 72010, 72013 }, { 76100, 76100 } } },
        { 74, 74, true, { { 74000, 74001 }, { 76100, 76100 } } },
        { 75, 75, false, {}, 5 },
        { 76, 76, true, { { 76011, 76011 }, { 76000, 76000 }, { 76013, 76013 } } },
        { 77, 78, true, { { 76011, 76011 }, { 76000, 76000 } } },
        { 79, 80, true, { { 76100, 76101 } } },
        { 81, 81, false, {}, 8 },
        { 82, 82, true, { { 82000, 82000 }, { 76100, 76100 } } },
        { 83, 83, true, { { 206, 206 }, { 213, 213 }, { 216, 216 }, { 218, 219 }, { 226, 226 } } },
        { 84, 84, true, { { 84000, 84000 }, { 76100, 76100 }, { 84001, 84006 } } },
        { 85, 85, true, { { 85000, 85000 }, { 76100, 76101 } } },
        { 86, 86, true, { { 76100, 76100 }, { 86001, 86006 } } },
        { 87, 87, true, { { 76100, 76100 }, { 87001, 87009 } } },
        { 88, 88, true, { { 76100, 76100 }, { 88001, 88009 } } },
        { 89, 89, true, { { 89000, 89000 }, { 76100, 76100 } } },
        { 90, 90, true, { { 76100, 76100 }, { 90001, 90011 } } },
        { 91, 91, true, { { 91000, 91000 }, { 76100, 76100 } } },
        { 92, 92, true, { { 92000, 92000 }, { 76100, 76101 } } },
        { 93, 93, true, { { 93000, 93000 }, { 93002, 93003 }, { 76100, 76100 } } },
        { 94, 94, true, { { 94000, 94000 }, { 76100, 76100 } } },
        { 95, 95, true, { { 76100, 76100 }, { 95001, 95004 } } },
        { 96, 96, true, { { 96000, 96001 }, { 76100, 76100 } } },
        { 97, 97, true, { Nummer, { 76100, 76100 }, { 97000, 97006 } } },
        { 98, 98, true, { Nummer, { 76100, 76101 }, { 97000, 97005 }, { 98006, 98006 } } },
        { 99, 99, true,
            { Nummer, { 76100, 76100 }, { 99000, 99026 }, { 99060, 99069 }, { 99050, 99052 }, { 99081, 99083 },
                { 99090, 99090 } } },
        { 100, 100, false, {}, 7 },
        { 101, 101, true, {} },
        { 102, 102, true,
            { { 76100, 76101 }, { 76103, 76103 }, { 102001, 102009 }, { 102011, 102012 }, { 102014, 102014 },
                { 102018, 102018 }, { 102020, 102021 } } },
        { 103, 103, true, { { 76100, 76100 }, { 103000, 103000 }, { 76101, 76101 } } },
        { 104, 104, true, { { 76100, 76100 }, { 104000, 104001 } } },
        { 105, 105, true, {} },
        { 106, 106, false, {}, 6 },
        { 107, 107, true, { { 76100, 76100 }, { 107001, 107003 } } },
        { 108, 127, false, { { 103, 103 }, { 102, 102 }, { 105, 105 }, { 106, 106 } } },
    };
    return rows;
}

// Linear scan over the rows: kind 79 falls in the 79..80 row, kind 128 returns nullptr.
const TKindContext* ContextOfKind(int kind)
{
    for (const TKindContext& row : KindContexts())
        if (kind >= row.FirstKind && kind <= row.LastKind)
            return &row;
    return nullptr;
}

// The list a text layout makes live, among the lists its kind turns off.
int ListOfTextLayout(int layout)
{
    // Layout 5 gives AkkordList, 6 GeneralbassList, 7 LiedtextList; 8 and any other value fall to
    // FingersatzList.
    switch (layout) {
    case 5: return AkkordList;
    case 6: return GeneralbassList;
    case 7: return LiedtextList;
    default: return FingersatzList;
    }
}

} // namespace

// Refills the local list from the selection's common kind, then picks which key lists stay live
// and hands the resulting layout to SetInputMode.
void Tgrundwindow::RebuildLocalActionList()
{
    TKeyActions& keys = KeyActions;
    // Emptied first so no action from the previous selection stays in the local list.
    keys.EmptyLocalList();
    const TActiveBuffer& selection = ActiveBuffer();
    // Only filled for a non-empty selection; the next test checks emptiness again before AllEqual
    // is read.
    Terg_int common;
    if (!selection.Entries.empty())
        GetSelectionCommonKind(&selection, common);
    // A selection of mixed kinds, or a kind without a row, gets no context and so an empty local
    // list.
    const TKindContext* context = !selection.Entries.empty() && common.AllEqual ? ContextOfKind(common.Value) : nullptr;
    if (context) {
        // Moves every tag from first to last inclusive into LocalList, in the order the runs are
        // listed.
        auto attach = [&keys](const std::vector<TTagRange>& tags) {
            for (const auto& [first, last] : tags)
                for (int32_t tag = first; tag <= last; ++tag)
                    keys.MoveKeyActionToList(tag, LocalList);
        };
        if (context->General)
            attach(GeneralSymbolActions());
        attach(context->Tags);
        auto suspend = [&keys](std::initializer_list<int> lists) {
            for (int list : lists)
                keys.Lists[list].Suspended = true;
        };
        // Rests and notes: all six lists are suspended; unless the key layout is 10, the one note
        // list for NoteKeyLayout is revived (4 gives SchlagzeugList, 10 TabulaturList, anything
        // else NotenList) and Modes.KeyLayout takes NoteKeyLayout.
        if (context->OwnLayout == -1) {
            suspend({ SymboleList, AkkordList, GeneralbassList, TabulaturList, SchlagzeugList, NotenList });
            if (Modes.KeyLayout != 10) {
                keys.Lists[NoteKeyLayout == 4 ? SchlagzeugList : NoteKeyLayout == 10 ? TabulaturList : NotenList]
                    .Suspended
                    = false;
                suspend({ LiedtextList });
                Modes.KeyLayout = NoteKeyLayout;
            }
        } else if (context->OwnLayout > 0) {
            const int live = ListOfTextLayout(context->OwnLayout);
            for (int list : { SymboleList, AkkordList, GeneralbassList, NotenList, LiedtextList, FingersatzList })
                keys.Lists[list].Suspended = list != live;
            Modes.KeyLayout = static_cast<uint8_t>(context->OwnLayout);
        }
    }
    // Any attached action makes the local list win: the six named lists are suspended even if a
    // branch above revived one of them.
    if (!keys.Lists[LocalList].Actions.empty()) {
        keys.Lists[LocalList].Suspended = false;
        for (int list : { SymboleList, AkkordList, GeneralbassList, NotenList, LiedtextList, FingersatzList })
            keys.Lists[list].Suspended = true;
        SetInputMode(Modes.InputMode, Entry.EntryVariant, InputOctave, IndividualLayout);
    } else {
        keys.Lists[LocalList].Suspended = true;
        // With nothing attached, the layout set above (or left as it was) goes to SetInputMode.
        SetInputMode(Modes.InputMode, Entry.EntryVariant, InputOctave, Modes.KeyLayout);
    }
}

// Only layouts 1 and 2 have pictures on the note letter keys; any other layout returns at once.
void Tgrundwindow::UpdateNoteKeyImages(int layout)
{
    if (layout != 1 && layout != 2)
        return;
    // An action that cannot be found counts as unchecked.
    auto checked = [this](const char* name) {
        const QAction* action = FindAction(QString::fromLatin1(name));
        return action && action->isChecked();
    };
    // Checked after the high key, the low key wins when both are on, giving -7.
    int octave = 0;
    if (checked("TastaturHochActn"))
        octave = 7;
    if (checked("TastaturTiefActn"))
        octave = -7;
    // The index is base plus the key's position code plus the octave shift; with layout 2 and the
    // high key on, tag 65 gets 192 + KeyPositionCode(65) + 7.
    const int base = layout == 2 ? 192 : 235;
    // The letter keys are made before the accidental keys that share Tags
    // 68 to 70 with them, so the first of each Tag is the letter.
    for (int32_t tag = 65; tag <= 93; ++tag)
        if (TAction* action = KeyActions.FindByTag(tag, NotenList))
            action->ImageIndex = base + KeyPositionCode(tag) + octave;
}

// Suspends the listed lists, the local and cursor lists included, but leaves MenuList as it is,
// and stops the window's key preview.
void Tgrundwindow::Actionlisten_ausschalten()
{
    for (int list : { SymboleList, AkkordList, GeneralbassList, LiedtextList, NotenList, FingersatzList, LocalList,
             SchlagzeugList, TabulaturList, CursorList, KlaviaturList })
        KeyActions.Lists[list].Suspended = true;
    KeyPreview = false;
}

// RebuildLocalActionList runs first and decides the text, note and local lists; only then are the
// cursor, menu and keyboard lists turned back on.
void Tgrundwindow::Actionlisten_anschalten()
{
    RebuildLocalActionList();
    for (int list : { CursorList, MenuList, KlaviaturList })
        KeyActions.Lists[list].Suspended = false;
    KeyPreview = true;
}

// A null field is ignored and a field is kept once, however often it is passed.
void Tgrundwindow::WatchFieldFocus(QWidget* field)
{
    if (field && std::find(m_keyFields.begin(), m_keyFields.end(), field) == m_keyFields.end())
        m_keyFields.push_back(field);
}

} // namespace mvd
