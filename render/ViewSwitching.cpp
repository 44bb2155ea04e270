#include "ViewSwitching.h"

#include "Bar.h"
#include "Delphi.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutLookups.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "TextCodec.h"
#include "ViewCommands.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mvd {

namespace {

constexpr int ViewModeInput = 1;
constexpr int ViewModeVariant = 2;
constexpr int KeepOctave = -1;
constexpr int PositionalKeyLayout = 2;
constexpr int OwnSymbolsImage = 274;
constexpr int SharedSymbolsImage = 508;
constexpr int FirstRecallSlot = 1;
constexpr int LastRecallSlot = 6;
constexpr size_t MaxTabCaption = 60;
constexpr size_t ConceptScrollOffset = 27; // the last four bytes of the view block

// The concept view's staff while a layout is shown: the work header has no
// field for it, so it lives as long as the process.
uint8_t ConceptStaffIndex = 0;
bool FillingTabs = false;

int ClampOrNone(int value, int count)
{
    return count > 0 ? std::clamp(value, 0, count - 1) : -1;
}

void StoreConceptScroll(int32_t vertical)
{
    std::memcpy(WorkHeader().ViewBlock.data() + ConceptScrollOffset, &vertical, sizeof vertical);
}

void SaveLayoutCursor(TLayout& layout)
{
    layout.SavedItemIndex = Cursor.aktzeile;
    layout.SavedStaffIndex = Cursor.Syzeizeiger;
    layout.SavedBarEntryIndex = Cursor.LO_taktzeiger;
    layout.SavedElementIndex = Cursor.Elak;
    int32_t horizontal = 0;
    int32_t vertical = 0;
    MainWindowHooks().GetViewPositions(horizontal, vertical);
    layout.ScrollX = static_cast<uint16_t>(horizontal);
    layout.ScrollY = static_cast<uint16_t>(vertical);
}

void SaveConceptCursor()
{
    TWorkHeader& header = WorkHeader();
    header.CursorVoice = static_cast<uint8_t>(std::max(0, Cursor.Stiak));
    header.CursorBar = static_cast<int16_t>(std::max(0, Cursor.Taak));
    header.CursorElement = static_cast<uint8_t>(std::max(0, Cursor.Elak));
    ConceptStaffIndex = static_cast<uint8_t>(std::max(0, Cursor.Syzeizeiger));
    int32_t horizontal = 0;
    int32_t vertical = 0;
    MainWindowHooks().GetViewPositions(horizontal, vertical);
    StoreConceptScroll(vertical);
}

void SaveCursorOfShownView()
{
    if (Cursor.CurrentLayout < 0)
        SaveConceptCursor();
    else if (TLayout* shown = LayoutList().Get(Cursor.CurrentLayout))
        SaveLayoutCursor(*shown);
}

// The line the page shows as current for a stored page set-up or sheet use
// (the page steps past them; a file may keep the page set-up as the
// current item), -1 where no line follows them.
int LineShownFor(const TLayoutItemList& items, int stored)
{
    int item = stored;
    while (item >= 0 && item < items.Count()
        && (items[item]->Kind == ItemPageSetup || items[item]->Kind == ItemSheetUse))
        ++item;
    return item != stored && item < items.Count() && items[item]->Kind == ItemSystemLine ? item : -1;
}

// The cursor from the layout's stored values, clamped into what it holds
// now; no cursor on an item that is not a system line with bars. A cursor
// placed on the line (`placed`) takes its bar's first note or rest.
void RestoreLayoutCursor(int index, const TLayout& layout, bool placed)
{
    Cursor.Stiak = -1;
    Cursor.Taak = -1;
    Cursor.Elak = -1;
    Cursor.Syzeizeiger = 0;
    Cursor.LO_taktzeiger = -1;
    const TSystemLine* line = layout.Items[Cursor.aktzeile]->As<TSystemLine>();
    if (!line || line->BarEntries.empty())
        return;
    Cursor.LO_taktzeiger
        = std::clamp(layout.SavedBarEntryIndex, 0, static_cast<int>(line->BarEntries.size()) - 1);
    TSystemDef* sheet = FindSystemDefInLayout(index, line->BarEntries.front().SheetId);
    ViewState.CursorSystemDef = sheet;
    if (!sheet || sheet->Staves.Empty())
        return;
    Cursor.Syzeizeiger = std::clamp(layout.SavedStaffIndex, 0, sheet->Staves.Count() - 1);
    const int voice = sheet->Staves[Cursor.Syzeizeiger]->Voice;
    if (voice < 0 || voice >= VoiceList().Count())
        return;
    Cursor.Stiak = voice;
    Cursor.Taak = line->BarEntries[static_cast<size_t>(Cursor.LO_taktzeiger)].Bar;
    const TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    Cursor.Elak = std::clamp(
        placed ? PlacedCursorElement(*bar) : layout.SavedElementIndex, -1, bar->Elements.Count() - 1);
}

// A layout entered by an undo or redo: the cursor the step restored stands
// on its bar's line, which becomes the current item; a cursor in no line of
// the layout takes the place the layout keeps, as entering it gives.
void PlaceStepCursorInLayout(int index, const TLayout& layout)
{
    int item = 0;
    int entry = 0;
    if (Cursor.Stiak < 0 || Cursor.Taak < 0
        || !FindSystemLineOfVoice(index, Cursor.Stiak, Cursor.Taak, item, entry)) {
        Cursor.aktzeile = ClampOrNone(layout.SavedItemIndex, layout.Items.Count());
        RestoreLayoutCursor(index, layout, false);
        return;
    }
    Cursor.aktzeile = item;
    Cursor.LO_taktzeiger = entry;
    const TSystemLine* line = layout.Items[item]->As<TSystemLine>();
    TSystemDef* sheet = FindSystemDefInLayout(index, line->BarEntries.front().SheetId);
    ViewState.CursorSystemDef = sheet;
    for (int staff = 0; sheet && staff < sheet->Staves.Count(); ++staff)
        if (sheet->Staves[staff]->Voice == Cursor.Stiak) {
            Cursor.Syzeizeiger = staff;
            break;
        }
}

// The buttons that show the page of the current item, where new symbols go
// and whether the guide lines show.
void ShowLayoutButtons(int index, const TLayout& layout)
{
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.SetPageButton(GetItemPageNumber(index, Cursor.aktzeile));
    const bool own = layout.OwnSymbolsOnly() != 0;
    hooks.SetOwnSymbolsButton(own, own ? OwnSymbolsImage : SharedSymbolsImage,
        own ? "Eingegebene Symbole und Verschiebungen erscheinen nur in diesem Layout"
            : "Eingegebene Symbole und Verschiebungen erscheinen in allen Layouts");
    hooks.SetLineDisplay(layout.LineDisplay() == 1);
}

void ApplyViewCommands(bool layoutShown)
{
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.SaveToolbarPositions();
    hooks.ShowLayoutToolbar(layoutShown);
    hooks.RestoreToolbarPositions();
    for (const TViewCommand& command : ViewCommands())
        hooks.SetCommandEnabled(command.Caption, ViewCommandEnabled(command.Scope, layoutShown));
    for (int slot = FirstRecallSlot; slot <= LastRecallSlot; ++slot)
        hooks.SetCommandEnabled(MemorySlotRecallCaption(slot), MemorySlotRecallEnabled(slot, layoutShown));
}

void SelectCursorElement(int line)
{
    if (Cursor.Stiak < 0 || Cursor.Elak < 0
        || GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak) == DummyElement)
        return;
    if (!MainWindowHooks().IsSymbolSelected(Cursor.Stiak, Cursor.Taak, Cursor.Elak))
        AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, line, Cursor.Elak);
}

int TabOrderOption()
{
    return std::clamp<int>(WorkHeader().SettingsValue1, 0, 15);
}

class TFillGuard {
public:
    TFillGuard()
        : m_previous(FillingTabs)
    {
        FillingTabs = true;
    }
    ~TFillGuard() { FillingTabs = m_previous; }
    TFillGuard(const TFillGuard&) = delete;
    TFillGuard& operator=(const TFillGuard&) = delete;

private:
    bool m_previous;
};

struct TTabRecord {
    int Layout = 0;
    std::string Name;
};

std::vector<TTabRecord> ListedLayouts(int order)
{
    std::vector<TTabRecord> listed;
    const int filter = WorkHeader().SettingsValue2;
    const TLayoutList& layouts = LayoutList();
    for (int i = 0; i < layouts.Count(); ++i) {
        if ((filter != 0 && filter != 1) || (filter == 1 && !LayoutSharesVoices(i, ConceptSystemDef())))
            continue;
        listed.push_back({ i, layouts[i]->LayoutName.substr(0, MaxTabCaption) });
    }
    if (order == 1) {
        std::vector<std::pair<QString, TTabRecord>> keyed;
        keyed.reserve(listed.size());
        for (TTabRecord& record : listed)
            keyed.emplace_back(ToQString(record.Name).toCaseFolded(), std::move(record));
        std::stable_sort(
            keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            listed[i] = std::move(keyed[i].second);
    }
    // Order 0 is the index order already; other orders keep the list order.
    // The layout shown always has its tab, also one the filter leaves out
    // (reached through "Gehe zu Layout..."): it goes behind the others.
    const int shown = Cursor.CurrentLayout;
    if (shown >= 0 && shown < layouts.Count()
        && std::none_of(listed.begin(), listed.end(), [shown](const TTabRecord& r) { return r.Layout == shown; }))
        listed.push_back({ shown, layouts[shown]->LayoutName.substr(0, MaxTabCaption) });
    return listed;
}

} // namespace

bool IsFillingLayoutTabSet()
{
    return FillingTabs;
}

void ShowLayout(int index)
{
    TLayoutList& layouts = LayoutList();
    if (layouts.Empty())
        return;
    const bool savedNoUpdate = Modes.NoUpdate;
    Modes.NoUpdate = true;
    index = std::clamp(index, 0, layouts.Count() - 1);
    SaveCursorOfShownView();
    TLayout& layout = *layouts[index];
    Cursor.CurrentLayout = index;
    Cursor.aktzeile = ClampOrNone(layout.SavedItemIndex, layout.Items.Count());
    // A stored item the page steps past onto a line: the line is current,
    // and the cursor stands on it as wherever it is placed on a line (else
    // it stood there in no voice, and a key reached for that voice).
    const int line = LineShownFor(layout.Items, Cursor.aktzeile);
    if (line >= 0) {
        Cursor.aktzeile = line;
        layout.SavedStaffIndex = 0;
        layout.SavedBarEntryIndex = 0;
    }
    if (layout.Items.Empty()) {
        MainWindowHooks().ShowMessage("Layout ist leer und kann nicht angezeigt werden!");
        Modes.NoUpdate = false;
        LeaveLayoutView();
        MainWindowHooks().FillLayoutTabSet(TabOrderOption());
        return;
    }
    FreeListWithItems(&ActiveBuffer());
    Cursor.LastLayout = index;
    MainWindowHooks().SetInputMode(ViewModeInput, ViewModeVariant, KeepOctave, PositionalKeyLayout);
    MainWindowHooks().SetPageButton(GetItemPageNumber(index, Cursor.aktzeile));
    MainWindowHooks().SetScoreZoom(static_cast<int>(Round(layout.ZoomPercent / 100.0 * 5)), 25);
    RestoreLayoutCursor(index, layout, line >= 0);
    Modes.NoUpdate = savedNoUpdate;
}

void LeaveLayoutView()
{
    if (Cursor.CurrentLayout < 0)
        return;
    if (TLayout* shown = LayoutList().Get(Cursor.CurrentLayout))
        SaveLayoutCursor(*shown);
    Cursor.LastLayout = Cursor.CurrentLayout;
    Cursor.CurrentLayout = -1;
    const TWorkHeader& header = WorkHeader();
    Cursor.Stiak = ClampOrNone(header.CursorVoice, VoiceList().Count());
    if (Cursor.Stiak >= 0) {
        Cursor.Taak = ClampOrNone(header.CursorBar, VoiceList()[Cursor.Stiak]->Bars.Count());
        Cursor.Elak
            = std::min<int>(header.CursorElement, GetBar(Cursor.Stiak, Cursor.Taak)->Elements.Count() - 1);
    } else {
        Cursor.Taak = -1;
        Cursor.Elak = -1;
    }
    Cursor.Syzeizeiger = std::max(0, ClampOrNone(ConceptStaffIndex, ConceptSystemDef().Staves.Count()));
    // The layout's sheet may go with its layout; the concept line renews
    // this when it is laid out.
    ViewState.CursorSystemDef = &ConceptSystemDef();
    MainWindowHooks().SetScoreZoom(static_cast<int>(Round(header.ViewSettings.Zoom / 10.0 * 5)), 250);
}

void SwitchScoreView(int index)
{
    TMainWindowHooks& hooks = MainWindowHooks();
    FreeListWithItems(&ActiveBuffer());
    TLayoutList& layouts = LayoutList();
    if (index < 0) {
        if (Cursor.CurrentLayout >= 0) {
            if (TLayout* shown = layouts.Get(Cursor.CurrentLayout))
                shown->OwnSymbolsOnly() = hooks.OwnSymbolsButtonDown() ? 1 : 0;
            LeaveLayoutView();
            SelectCursorElement(0);
        }
    } else if (index < layouts.Count()) {
        TLayout& layout = *layouts[index];
        UpdateSystemLinesForShowing(layout);
        ShowLayout(index);
        if (Cursor.CurrentLayout == index) {
            SelectCursorElement(Cursor.aktzeile);
            ShowLayoutButtons(index, layout);
        }
    }
    // The commands follow the view now shown: an empty layout leaves the
    // concept view in place.
    ApplyViewCommands(Cursor.CurrentLayout >= 0);
    hooks.UpdateActionStates();
    hooks.anzeige_aktualisieren();
    hooks.RestoreToolbarPositions();
}

void ShowViewOfStep(int shownBefore, bool workReplaced)
{
    TMainWindowHooks& hooks = MainWindowHooks();
    TLayoutList& layouts = LayoutList();
    // A layout the work does not hold, or one that cannot be shown, leaves
    // the concept view in its place.
    if (Cursor.CurrentLayout >= layouts.Count()
        || (Cursor.CurrentLayout >= 0 && layouts[Cursor.CurrentLayout]->Items.Empty()))
        Cursor.CurrentLayout = -1;
    const int shown = Cursor.CurrentLayout;
    const bool entered = shown != shownBefore;
    if (!entered && !workReplaced)
        return;
    if (shown < 0) {
        ViewState.CursorSystemDef = &ConceptSystemDef();
    } else {
        TLayout& layout = *layouts[shown];
        Cursor.LastLayout = shown;
        if (entered || Cursor.aktzeile >= layout.Items.Count())
            PlaceStepCursorInLayout(shown, layout);
        // Entering a layout takes its mode; a step in the layout shown
        // keeps the mode it is typed in.
        if (entered)
            hooks.SetInputMode(ViewModeInput, ViewModeVariant, KeepOctave, PositionalKeyLayout);
        ShowLayoutButtons(shown, layout);
    }
    ApplyViewCommands(shown >= 0);
    hooks.FillLayoutTabSet(TabOrderOption());
    hooks.UpdateActionStates();
    hooks.anzeige_aktualisieren();
    hooks.RestoreToolbarPositions();
}

void FillLayoutTabSet(int order, TLayoutTabSet& tabSet)
{
    TFillGuard guard;
    const std::vector<TTabRecord> listed = ListedLayouts(order);
    std::vector<bool> wanted(static_cast<size_t>(LayoutList().Count()), false);
    for (const TTabRecord& record : listed)
        wanted[static_cast<size_t>(record.Layout)] = true;
    // Tabs of layouts no longer listed go first, from the end so that the
    // positions still to visit stay put.
    for (int tab = tabSet.Count() - 1; tab >= 1; --tab) {
        const int layout = tabSet.LayoutOf(tab);
        if (layout < 0 || layout >= static_cast<int>(wanted.size()) || !wanted[static_cast<size_t>(layout)])
            tabSet.Remove(tab);
    }
    for (size_t i = 0; i < listed.size(); ++i) {
        const int target = static_cast<int>(i) + 1;
        const TTabRecord& record = listed[i];
        int found = -1;
        for (int tab = target; tab < tabSet.Count() && found < 0; ++tab)
            if (tabSet.LayoutOf(tab) == record.Layout)
                found = tab;
        if (found == target) {
            if (tabSet.Caption(target) != record.Name)
                tabSet.Rename(target, record.Name);
            continue;
        }
        // A tab that moved is taken out and put in at its new place.
        if (found > target)
            tabSet.Remove(found);
        tabSet.Insert(target, record.Name, record.Layout);
    }
    // Duplicates left behind the listed tabs.
    for (int tab = tabSet.Count() - 1; tab > static_cast<int>(listed.size()); --tab)
        tabSet.Remove(tab);
    if (Cursor.CurrentLayout < 0) {
        tabSet.SetCurrent(0);
        return;
    }
    for (int tab = 1; tab < tabSet.Count(); ++tab)
        if (tabSet.LayoutOf(tab) == Cursor.CurrentLayout) {
            tabSet.SetCurrent(tab);
            return;
        }
}

} // namespace mvd
