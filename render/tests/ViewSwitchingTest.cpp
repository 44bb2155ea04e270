// Switching between the concept view and the layouts: each view gets its own
// cursor back, the layout tabs follow the layouts, and the commands follow
// the view shown.

#include "ViewSwitching.h"

#include "LayoutFixture.h"
#include "MemorySlot.h"
#include "MemoryStream.h"
#include "RecordCodecs.h"
#include "ProcessState.h"
#include "Selection.h"
#include "ViewCommands.h"
#include "ViewState.h"
#include "Voice.h"

#include <map>

namespace mvd::test {
namespace {

// The tab set as a list of (caption, layout) with a log of the changes.
class TFakeTabSet : public TLayoutTabSet {
public:
    // Tab 0 stands for the concept view and maps to layout -1; it is there before any fill, and
    // Captions leaves it out, so the captions the tests compare begin with the first layout tab.
    std::vector<std::pair<std::string, int>> Tabs { { "Konzept", -1 } };
    int Selected = 0;
    std::vector<std::string> Log;

    int Count() const override { return static_cast<int>(Tabs.size()); }
    std::string Caption(int tab) const override { return Tabs[static_cast<size_t>(tab)].first; }
    int LayoutOf(int tab) const override { return Tabs[static_cast<size_t>(tab)].second; }
    // Inserting at tab moves the later tabs one place back; the log entry lets
    // RefillingOnlyRenamesAddsAndDeletes check which edits a fill made and in what order.
    void Insert(int tab, const std::string& caption, int layout) override
    {
        Tabs.insert(Tabs.begin() + tab, { caption, layout });
        Log.push_back("add " + caption);
    }
    void Rename(int tab, const std::string& caption) override
    {
        Tabs[static_cast<size_t>(tab)].first = caption;
        Log.push_back("rename " + caption);
    }
    void Remove(int tab) override
    {
        // The entry is logged before the erase because Caption(tab) reads the very tab that erase
        // removes.
        Log.push_back("delete " + Caption(tab));
        Tabs.erase(Tabs.begin() + tab);
    }
    int Current() const override { return Selected; }
    void SetCurrent(int tab) override
    {
        Selected = tab;
        // Records whether the selection was set while FillLayoutTabSet was still running;
        // RefillingOnlyRenamesAddsAndDeletes expects it to be.
        SelectedWhileFilling = IsFillingLayoutTabSet();
    }
    bool SelectedWhileFilling = false;

    // Joins the captions of tabs 1 onward with single blanks, so a set holding only the concept
    // tab gives an empty string.
    std::string Captions() const
    {
        std::string s;
        for (size_t i = 1; i < Tabs.size(); ++i)
            s += (i > 1 ? " " : "") + Tabs[i].first;
        return s;
    }
};

class ViewSwitchingTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // Three voices of four bars with three notes each; the concept sheet
        // shows all three.
        for (int v = 0; v < 3; ++v) {
            AddVoice(4);
            auto staff = std::make_unique<TStaffEntry>();
            staff->Voice = v;
            // One staff per voice in voice order, so on the concept sheet staff index and voice
            // number are equal.
            ConceptSystemDef().Staves.Add(std::move(staff));
            for (int b = 0; b < 4; ++b)
                for (int e = 0; e < 3; ++e)
                    AddElement(GetBar(v, b), 25, 1 + e * 32);
        }
        // Layout 0: voices 1 and 2; set-up, sheet, indent, [0 1], break, [2 3].
        Layout().LayoutName = "Partitur";
        Layout().ZoomPercent = 150;
        // Layout 0's items get the indexes 0 to 5 in this order, so the tests use 0 for the
        // set-up, 3 for the line [0 1], 4 for the break and 5 for the line [2 3].
        AddSetup(800);
        // A sheet with id 1 over voices 1 and 2, so in this layout staff 0 shows voice 1 and staff
        // 1 shows voice 2.
        AddSheet(1, { 1, 2 });
        AddIndent(0, 0, true);
        AddLine({ E(0), E(1) });
        AddBreak(true);
        AddLine({ E(2), E(3) });
        // The tests start in the concept view, which SwitchScoreView(-1) also selects.
        Cursor.CurrentLayout = -1;
        // The hooks only record what the view switch asks the main window to do; the tests read
        // these fields afterwards.
        MainWindowHooks().SetCommandEnabled = [this](const std::string& caption, bool on) { Enabled[caption] = on; };
        MainWindowHooks().SetScoreZoom = [this](int num, int den) { Zoom = { num, den }; };
        MainWindowHooks().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
        MainWindowHooks().FillLayoutTabSet = [this](int) { ++Refills; };
    }

    void SetConceptCursor(int voice, int bar, int element, int staff)
    {
        Cursor.Stiak = voice;
        Cursor.Taak = bar;
        Cursor.Elak = element;
        Cursor.Syzeizeiger = staff;
    }

    // The four concept cursor fields plus LO_taktzeiger, the index of the entry in the layout
    // line.
    std::array<int, 5> CursorNow() const
    {
        return { Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, Cursor.LO_taktzeiger };
    }

    // A further layout named name with one line over the voices.
    void AddLayout(const std::string& name, std::vector<int> voices)
    {
        CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
        // The new layout is the last one in the list; its index is what the tabs report through
        // LayoutOf.
        const int index = LayoutList().Count() - 1;
        LayoutList()[index]->LayoutName = name;
        auto sheet = CreateItemSystemDef();
        sheet->Id = 1;
        for (int v : voices) {
            auto staff = std::make_unique<TStaffEntry>();
            staff->Voice = v;
            sheet->Staves.Add(std::move(staff));
        }
        auto item = std::make_unique<TLayoutItem>();
        // Its only item is this sheet-use item carrying a sheet with id 1 that has one staff per
        // given voice.
        item->Kind = ItemSheetUse;
        item->Payload = std::move(sheet);
        LayoutList()[index]->Items.Add(std::move(item));
    }

    std::map<std::string, bool> Enabled;
    std::pair<int, int> Zoom;
    std::vector<std::string> Messages;
    int Refills = 0;
};

TEST_F(ViewSwitchingTest, EachViewGetsItsOwnCursorBack)
{
    SetConceptCursor(2, 3, 1, 2);
    Layout().SavedItemIndex = 5; // the line [2 3]
    Layout().SavedStaffIndex = 1;
    Layout().SavedBarEntryIndex = 1;
    Layout().SavedElementIndex = 2;

    // Staff 1 of the line [2 3] is voice 2, and entry 1 of that line is bar 3, so the cursor
    // becomes voice 2, bar 3, element 2, staff 1, entry 1.
    SwitchScoreView(0);
    EXPECT_EQ(Cursor.CurrentLayout, 0);
    EXPECT_EQ(Cursor.LastLayout, 0);
    EXPECT_EQ(Cursor.aktzeile, 5);
    EXPECT_EQ(CursorNow(), (std::array<int, 5> { 2, 3, 2, 1, 1 }));
    EXPECT_EQ(Zoom, (std::pair<int, int> { 8, 25 }));
    // The active buffer holds just the element under the restored cursor.
    ASSERT_EQ(ActiveBuffer().Entries.size(), 1u);
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, GetElement(2, 3, 2));

    // Moved inside the layout: staff 0 (voice 1), first entry, first element.
    SetConceptCursor(1, 2, 0, 0);
    Cursor.LO_taktzeiger = 0;
    // Going back restores the concept cursor saved before the first switch (2, 3, 1, 2), not the
    // position moved to inside the layout.
    SwitchScoreView(-1);
    EXPECT_EQ(Cursor.CurrentLayout, -1);
    EXPECT_EQ(Cursor.LastLayout, 0);
    EXPECT_EQ((std::array<int, 4> { Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger }),
        (std::array<int, 4> { 2, 3, 1, 2 }));
    EXPECT_EQ(Zoom, (std::pair<int, int> { 50, 250 }));
    EXPECT_EQ(ActiveBuffer().Entries.size(), 1u);

    SwitchScoreView(0);
    EXPECT_EQ(CursorNow(), (std::array<int, 5> { 1, 2, 0, 0, 0 }));
}

TEST_F(ViewSwitchingTest, StoredLayoutCursorIsClampedOrAbsent)
{
    struct Case {
        const char* name;
        int item, staff, entry, element;
        std::array<int, 5> cursor; // voice, bar, element, staff, bar entry
    };
    const Case cases[] = {
        { "a page break shows no cursor", 4, 0, 0, 0, { -1, -1, -1, 0, -1 } },
        { "a page set-up shows no cursor", 0, 1, 1, 1, { -1, -1, -1, 0, -1 } },
        { "values beyond the contents", 999, 7, 9, 99, { 2, 3, 2, 1, 1 } },
        { "negative values", -3, -1, -1, -5, { -1, -1, -1, 0, -1 } },
        { "an element before the first", 3, 0, 0, -1, { 1, 0, -1, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the concept view, so the next switch to layout 0 reads the stored
        // values afresh.
        SwitchScoreView(-1);
        Layout().SavedItemIndex = c.item;
        Layout().SavedStaffIndex = c.staff;
        Layout().SavedBarEntryIndex = c.entry;
        Layout().SavedElementIndex = c.element;
        SwitchScoreView(0);
        EXPECT_EQ(CursorNow(), c.cursor);
        // The item index is clamped to the six items: 999 becomes 5, which puts the cursor on the
        // last staff, entry and element, and -3 becomes 0, the set-up, where there is no cursor.
        EXPECT_EQ(Cursor.aktzeile, std::clamp(c.item, 0, 5));
    }
}

TEST_F(ViewSwitchingTest, EmptyLayoutKeepsTheConceptView)
{
    // Layout 1 has no items at all.
    CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
    SetConceptCursor(1, 2, 1, 1);
    SwitchScoreView(1);
    EXPECT_EQ(Cursor.CurrentLayout, -1);
    EXPECT_EQ(Messages, std::vector<std::string> { "Layout ist leer und kann nicht angezeigt werden!" });
    // Even a refused switch refills the tab set once and clears NoUpdate.
    EXPECT_EQ(Refills, 1);
    EXPECT_FALSE(Modes.NoUpdate);
    EXPECT_EQ((std::array<int, 4> { Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger }),
        (std::array<int, 4> { 1, 2, 1, 1 }));
    EXPECT_TRUE(Enabled["Noteneingabe"]);
    EXPECT_FALSE(Enabled["Vorige Seite"]);
}

TEST_F(ViewSwitchingTest, CommandsFollowTheViewShown)
{
    // Slot 1 holds a symbol, slot 2 a note, slot 3 nothing.
    auto snapshotOf = [](int kind) {
        auto entry = std::make_unique<TBufferEntry>();
        auto snapshot = std::make_unique<TElementSnapshot>();
        SetElementKind(&snapshot->Element, kind);
        entry->Snapshots.Add(std::move(snapshot));
        return entry;
    };
    // The snapshots differ only in their element kind, 80 or 25.
    MemorySlots()[1].Buffers.Add(snapshotOf(80));
    MemorySlots()[2].Buffers.Add(snapshotOf(25));
    // Item 3 is the line [0 1], so the layout opens on a line and not on the set-up.
    Layout().SavedItemIndex = 3;

    SwitchScoreView(0);
    // In a layout each command is enabled exactly when its scope is not ConceptOnly.
    for (const TViewCommand& command : ViewCommands())
        EXPECT_EQ(Enabled[command.Caption], command.Scope != TViewScope::ConceptOnly) << command.Caption;
    EXPECT_FALSE(Enabled["Noteneingabe"]);
    // The literal is split so that the hex escape ends after two digits, since the following 'b'
    // is itself a hex digit.
    EXPECT_TRUE(Enabled["Umbruch \xDC" "bersicht..."]);
    EXPECT_TRUE(Enabled["Abruf Speicher 1"]);
    EXPECT_FALSE(Enabled["Abruf Speicher 2"]);
    EXPECT_FALSE(Enabled["Abruf Speicher 3"]);

    SwitchScoreView(-1);
    // Back in the concept view, every recall slot is enabled whatever it holds, slot 3 included.
    for (const TViewCommand& command : ViewCommands())
        EXPECT_EQ(Enabled[command.Caption], command.Scope != TViewScope::LayoutOnly) << command.Caption;
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_TRUE(Enabled[MemorySlotRecallCaption(slot)]);
}

TEST_F(ViewSwitchingTest, OwnSymbolsAndLineDisplayTravelWithTheLayout)
{
    bool down = false;
    std::string hint;
    bool lines = false;
    // The fake button keeps its state in down; SetOwnSymbolsButton writes both the state and the
    // hint.
    MainWindowHooks().OwnSymbolsButtonDown = [&] { return down; };
    MainWindowHooks().SetOwnSymbolsButton = [&](bool d, int, const std::string& h) {
        down = d;
        hint = h;
    };
    MainWindowHooks().SetLineDisplay = [&](bool on) { lines = on; };
    Layout().LineDisplay() = 1;
    SwitchScoreView(0);
    EXPECT_FALSE(down);
    EXPECT_TRUE(lines);
    EXPECT_EQ(hint, "Eingegebene Symbole und Verschiebungen erscheinen in allen Layouts");
    down = true; // the user presses the button
    // Leaving the layout stores the pressed button in the layout's OwnSymbolsOnly.
    SwitchScoreView(-1);
    EXPECT_EQ(Layout().OwnSymbolsOnly(), 1);
    SwitchScoreView(0);
    EXPECT_EQ(hint, "Eingegebene Symbole und Verschiebungen erscheinen nur in diesem Layout");

    // Both flags are bytes of the stored layout record.
    TMemoryStream stream;
    WriteLayoutRecord(stream, Layout(), false);
    ASSERT_EQ(stream.Data.size(), static_cast<size_t>(StoredLayoutRecordSize));
    // Offsets 417 and 419 of the record each hold one of the two flags, and reading the record
    // back restores both.
    EXPECT_EQ(stream.Data[417], 1);
    EXPECT_EQ(stream.Data[419], 1);
    TLayout read;
    stream.Position = 0;
    ReadLayoutRecord(stream, read);
    EXPECT_EQ(read.OwnSymbolsOnly(), 1);
    EXPECT_EQ(read.LineDisplay(), 1);
}

TEST_F(ViewSwitchingTest, TabsAreFilteredAndOrdered)
{
    // Filter 1 drops this layout because its only voice, 5, is not on the concept sheet.
    AddLayout("alpha", { 5 }); // a voice the concept sheet does not show
    AddLayout("Beta", { 0 });
    struct Case {
        int filter, order;
        const char* captions;
    };
    // Order 1 sorts by name without regard to case (alpha, Beta, Partitur); order 7, like order 0,
    // keeps the list order; filter 2 leaves no layout tabs.
    const Case cases[] = {
        { 0, 0, "Partitur alpha Beta" },
        { 0, 1, "alpha Beta Partitur" },
        { 0, 7, "Partitur alpha Beta" },
        { 1, 0, "Partitur Beta" },
        { 1, 1, "Beta Partitur" },
        { 2, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + "/" + std::to_string(c.order));
        WorkHeader().SettingsValue2 = static_cast<int16_t>(c.filter);
        TFakeTabSet tabs;
        FillLayoutTabSet(c.order, tabs);
        EXPECT_EQ(tabs.Captions(), c.captions);
        // With CurrentLayout at -1 the concept tab stays selected.
        EXPECT_EQ(tabs.Selected, 0);
        for (int tab = 1; tab < tabs.Count(); ++tab)
            EXPECT_EQ(LayoutList()[tabs.LayoutOf(tab)]->LayoutName, tabs.Caption(tab));
    }
}

TEST_F(ViewSwitchingTest, RefillingOnlyRenamesAddsAndDeletes)
{
    AddLayout("B", { 1 });
    AddLayout("C", { 2 });
    TFakeTabSet tabs;
    FillLayoutTabSet(0, tabs);
    EXPECT_EQ(tabs.Captions(), "Partitur B C");
    // The fill selects a tab while it runs, and the filling flag is cleared again once it returns.
    EXPECT_TRUE(tabs.SelectedWhileFilling);
    EXPECT_FALSE(IsFillingLayoutTabSet());

    tabs.Log.clear();
    // An unchanged list leaves the tabs alone, so the log stays empty.
    FillLayoutTabSet(0, tabs);
    EXPECT_TRUE(tabs.Log.empty());

    LayoutList()[1]->LayoutName = "Bass";
    AddLayout("D", { 0 });
    LayoutList()[2]->Items.Clear();
    // A default item in place of the sheet use, so under filter 1 C no longer passes.
    LayoutList()[2]->Items.Add(std::make_unique<TLayoutItem>()); // C now shows no voice
    WorkHeader().SettingsValue2 = 1;
    Cursor.CurrentLayout = 3;
    FillLayoutTabSet(0, tabs);
    // Deletions come first, then renames, then additions; D becomes tab 3 behind Partitur and Bass
    // and is selected because it is the current layout.
    EXPECT_EQ(tabs.Log, (std::vector<std::string> { "delete C", "rename Bass", "add D" }));
    EXPECT_EQ(tabs.Captions(), "Partitur Bass D");
    EXPECT_EQ(tabs.Selected, 3);
}

TEST_F(ViewSwitchingTest, TheLayoutShownKeepsATabTheFilterWouldNotGiveIt)
{
    AddLayout("alpha", { 5 }); // a voice the concept sheet does not show
    AddLayout("Beta", { 0 });
    WorkHeader().SettingsValue2 = 1;
    TFakeTabSet tabs;
    FillLayoutTabSet(0, tabs);
    EXPECT_EQ(tabs.Captions(), "Partitur Beta");
    // Going to the layout the filter leaves out adds its tab behind the
    // others and selects it; leaving it takes the tab away again.
    Cursor.CurrentLayout = 1;
    // Layout 1 is shown, so it gets a tab behind the filtered ones (tab 3) even though the filter
    // excludes it.
    FillLayoutTabSet(0, tabs);
    EXPECT_EQ(tabs.Captions(), "Partitur Beta alpha");
    EXPECT_EQ(tabs.Selected, 3);
    EXPECT_EQ(tabs.LayoutOf(3), 1);
    Cursor.CurrentLayout = -1;
    FillLayoutTabSet(0, tabs);
    EXPECT_EQ(tabs.Captions(), "Partitur Beta");
}

} // namespace
} // namespace mvd::test
