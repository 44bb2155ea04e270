// The keyboard follows the selection: the context action list by kind, the
// layouts of the text kinds, the pictures of the note keys, the fields that
// take the keyboard, and the handlers of the selection and text keys
// reached through the real key path.
#include "MainWindowTestSupport.h"

#include "ScoreArea.h"
#include "ViewWorks.h"

#include "ActionRegistry.h"
#include "Bar.h"
#include "BufferList.h"
#include "InstallEditingHooks.h"
#include "KeyCodes.h"
#include "MusicFont.h"
#include "ParameterSet.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <set>
#include <utility>

namespace mvd {
namespace {

class ContextActionsTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }

    // One voice of two bars of four quarters; the cursor on the first note.
    Tgrundwindow& StartWork()
    {
        RegisterMusicFont();
        Tgrundwindow& w = Start();
        InstallEditingHooks();
        test::ReplaceWithQuarterVoices(CurrentWork(), 1, 2);
        Cursor = TCursorState();
        Cursor.Elak = 0;
        FreeListWithItems(&ActiveBuffer());
        w.SetInputMode(1, 2, 0, 2);
        w.screen_invalidate();
        QCoreApplication::processEvents();
        return w;
    }
    static TBar* Bar(int b) { return CurrentWork().VoiceList[0]->Bars[b]; }
    // A symbol of the kind at the place, selected alone with the cursor on it.
    static TScoreElement* SelectNew(Tgrundwindow& w, int kind, int bar = 0, double position = 33)
    {
        TScoreElement* e = test::AddViewSymbol(Bar(bar), position, kind, 10);
        SelectOnly(w, e);
        return e;
    }
    static void SelectOnly(Tgrundwindow& w, TScoreElement* e)
    {
        FreeListWithItems(&ActiveBuffer());
        AddToSelection(&ActiveBuffer(), 0, e->Place.Bar->BarIndex, 0, e->Place.Index);
        Cursor.Taak = e->Place.Bar->BarIndex;
        Cursor.Elak = e->Place.Index;
        w.RebuildLocalActionList();
    }
    static std::vector<int32_t> LocalTags(Tgrundwindow& w)
    {
        std::vector<int32_t> tags;
        for (const TAction* a : w.KeyActions.Lists[LocalList].Actions)
            tags.push_back(a->Tag);
        return tags;
    }
    static bool Live(Tgrundwindow& w, int list) { return !w.KeyActions.Lists[list].Suspended; }
};

TEST_F(ContextActionsTest, ASymbolKindAttachesItsContextActions)
{
    Tgrundwindow& w = StartWork();
    const struct {
        int Kind;
        size_t Count;
    } cases[] = { { KindSlurStart, 48 }, { KindSlurEnd, 48 }, { KindBracketStart, 42 }, { KindBracketEnd, 36 },
        { KindLetter, 76 }, { KindTempo, 21 }, { KindCatch, 21 }, { KindDynamics, 27 }, { KindArrow, 28 },
        { KindTimeSignatureChange, 39 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        SelectNew(w, c.Kind);
        const std::vector<int32_t> tags = LocalTags(w);
        EXPECT_EQ(tags.size(), c.Count);
        EXPECT_EQ(Modes.KeyLayout, 12);
        EXPECT_TRUE(Live(w, LocalList));
        for (int list : { SymboleList, NotenList, AkkordList, GeneralbassList, LiedtextList, FingersatzList })
            EXPECT_FALSE(Live(w, list)) << list;
        // No two actions of one kind's list share a key, and the context
        // Tags come first after the general ones.
        std::set<TShortCut> keys;
        for (const TAction* a : w.KeyActions.Lists[LocalList].Actions) {
            EXPECT_EQ(a->List, LocalList);
            EXPECT_TRUE(keys.insert(a->ShortCut).second) << a->Caption;
        }
    }
    // The dynamics' twins of note entry stay in their own list.
    SelectNew(w, KindDynamics);
    for (int32_t tag : { 206, 213, 216, 218, 219, 226 })
        EXPECT_NE(w.KeyActions.FindByTag(tag, NotenList), nullptr) << tag;
    EXPECT_EQ(LocalTags(w).back(), 226);
    // Refilled with the same kind, the list keeps each action once.
    w.RebuildLocalActionList();
    EXPECT_EQ(LocalTags(w).size(), 27u);
}

TEST_F(ContextActionsTest, MixedOrEmptySelectionsLeaveTheLayout)
{
    Tgrundwindow& w = StartWork();
    TScoreElement* slur = test::AddViewSymbol(Bar(0), 1, KindSlurStart, 10);
    TScoreElement* fermata = test::AddViewSymbol(Bar(0), 33, KindFermata, 10);
    AddToSelection(&ActiveBuffer(), 0, 0, 0, slur->Place.Index);
    AddToSelection(&ActiveBuffer(), 0, 0, 0, fermata->Place.Index);
    w.RebuildLocalActionList();
    EXPECT_TRUE(LocalTags(w).empty());
    EXPECT_FALSE(Live(w, LocalList));
    EXPECT_EQ(Modes.KeyLayout, 2);
    EXPECT_TRUE(Live(w, NotenList));
    FreeListWithItems(&ActiveBuffer());
    w.RebuildLocalActionList();
    EXPECT_EQ(Modes.KeyLayout, 2);
}

TEST_F(ContextActionsTest, TextKindsSwitchToTheLayoutsOfTheirModes)
{
    Tgrundwindow& w = StartWork();
    const struct {
        int Kind;
        int Layout;
        int List;
    } cases[] = { { KindChordSymbol, 5, AkkordList }, { KindNumbers, 8, FingersatzList },
        { KindWord, 7, LiedtextList }, { KindFiguredBass, 6, GeneralbassList } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        SelectNew(w, c.Kind);
        EXPECT_EQ(Modes.KeyLayout, c.Layout);
        EXPECT_TRUE(LocalTags(w).empty());
        EXPECT_FALSE(Live(w, LocalList));
        EXPECT_TRUE(Live(w, c.List));
        EXPECT_FALSE(Live(w, NotenList));
    }
}

TEST_F(ContextActionsTest, ANoteReturnsToTheNoteLayoutButNotOutOfTheTablature)
{
    Tgrundwindow& w = StartWork();
    SelectNew(w, KindArrow);
    EXPECT_EQ(Modes.KeyLayout, 12);
    SelectOnly(w, Bar(0)->Elements[1]);
    EXPECT_EQ(Modes.KeyLayout, w.NoteKeyLayout);
    EXPECT_TRUE(Live(w, NotenList));
    EXPECT_FALSE(Live(w, LocalList));
    w.SetInputMode(1, 2, 0, 10);
    SelectOnly(w, Bar(0)->Elements[2]);
    EXPECT_EQ(Modes.KeyLayout, 10);
    EXPECT_TRUE(Live(w, TabulaturList));
    EXPECT_FALSE(Live(w, NotenList));
}

// With one slur selected, Q puts it in the line above, G dashes it, Num 2
// ends it two notes on, and the letters enter no notes.
TEST_F(ContextActionsTest, SlurKeysChangeTheSlurAndLettersEnterNoNotes)
{
    Tgrundwindow& w = StartWork();
    TScoreElement* slur = test::AddViewSymbol(Bar(0), 1, KindSlurStart, 10);
    slur->PartnerId = Bar(0)->Elements[0]->Id;
    SetSymbolAttached(slur, true);
    SelectOnly(w, slur);
    const int elements = Bar(0)->Elements.Count() + Bar(1)->Elements.Count();
    ASSERT_TRUE(w.DispatchKey('Q'));
    EXPECT_EQ(GetStaffShift(slur), -1);
    ASSERT_TRUE(w.DispatchKey('G'));
    EXPECT_EQ(GetElementByte(slur, 6) & 0x80, 0x80);
    EXPECT_FALSE(w.DispatchKey('C'));
    EXPECT_EQ(Bar(0)->Elements.Count() + Bar(1)->Elements.Count(), elements);
    ASSERT_TRUE(w.DispatchKey((VK_NUMPAD0 + 2)));
    ASSERT_EQ(Bar(0)->Elements.Count(), 6);
    TScoreElement* end = Bar(0)->Elements[5];
    EXPECT_EQ(GetElementKind(end), KindSlurEnd);
    EXPECT_EQ(GetElementPosition(end), 65);
    // hung on that note, the slur's dashes taken along
    EXPECT_TRUE(IsSymbolAttached(end));
    EXPECT_EQ(end->PartnerId, Bar(0)->Elements[2]->Id);
    EXPECT_EQ(GetElementByte(end, 6) & 0x80, 0x80);
    EXPECT_EQ(QString::fromLatin1(UndoList()[UndoList().Count() - 1]->Caption.c_str()), QStringLiteral("Symbol"));
    // The new end is selected: the keyboard follows it.
    w.FormKeyUp((VK_NUMPAD0 + 2));
    EXPECT_EQ(LocalTags(w).size(), 48u);
    // While a command runs the keys change nothing.
    Modes.CommandBusy = true;
    const int shift = GetStaffShift(end);
    w.DispatchKey('Y');
    Modes.CommandBusy = false;
    EXPECT_EQ(GetStaffShift(end), shift);
}

TEST_F(ContextActionsTest, NoteKeyPicturesFollowTheLayoutAndTheOctave)
{
    Tgrundwindow& w = StartWork();
    auto image = [&w](int32_t tag) { return w.KeyActions.FindByTag(tag, NotenList)->ImageIndex; };
    QAction* high = w.FindAction(QStringLiteral("TastaturHochActn"));
    QAction* low = w.FindAction(QStringLiteral("TastaturTiefActn"));
    high->setChecked(false);
    low->setChecked(false);
    w.UpdateNoteKeyImages(2);
    EXPECT_EQ(image(81), 213);
    EXPECT_EQ(image(93), 198);
    w.UpdateNoteKeyImages(1);
    EXPECT_EQ(image(81), 256);
    high->setChecked(true);
    w.UpdateNoteKeyImages(1);
    EXPECT_EQ(image(81), 263);
    low->setChecked(true);
    w.UpdateNoteKeyImages(2);
    EXPECT_EQ(image(81), 206);
    w.UpdateNoteKeyImages(3);
    EXPECT_EQ(image(81), 206);
    // The accidental keys that share Tags 68 to 70 keep theirs.
    bool letterFirst = false;
    for (const TAction* a : w.KeyActions.Lists[NotenList].Actions)
        if (a->Tag == 68) {
            letterFirst = letterFirst || a->Caption == "Taste D";
            EXPECT_EQ(a->Caption == "Taste D", a->ImageIndex >= 0) << a->Caption;
        }
    EXPECT_TRUE(letterFirst);
}

// The keys of percussion and tablature play no octave: the octave commands
// stay greyed there, whatever refresh runs after the switch.
TEST_F(ContextActionsTest, OctaveCommandsAreGreyedWhereTheKeysHaveNoOctave)
{
    Tgrundwindow& w = StartWork();
    for (const auto& [layout, on] : { std::pair { 2, true }, std::pair { 10, false }, std::pair { 4, false },
             std::pair { 1, true } }) {
        w.SetInputMode(1, 2, w.InputOctave, layout);
        w.anzeige_aktualisieren();
        w.UpdateActionStates();
        for (const char* name : { "TastaturTiefActn", "TastaturNormalActn", "TastaturHochActn" })
            EXPECT_EQ(w.FindAction(QString::fromLatin1(name))->isEnabled(), on) << name << " in layout " << layout;
    }
}

// While the zoom field has the focus no key action but the menu's runs and
// the window's own handlers see no keys; leaving it gives them back.
TEST_F(ContextActionsTest, AFieldWithTheFocusTakesTheKeyboard)
{
    Tgrundwindow& w = StartWork();
    QApplication::setActiveWindow(&w);
    w.ZoomBox->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.ZoomBox->hasFocus());
    EXPECT_FALSE(w.KeyPreview);
    for (int list = SymboleList; list < ListCount; ++list)
        EXPECT_FALSE(Live(w, list)) << list;
    EXPECT_TRUE(Live(w, MenuList));
    EXPECT_EQ(w.KeyActions.ActionForKey('C'), nullptr);
    Modes.ExtendSelection = 0;
    w.notenscroll->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.KeyPreview);
    EXPECT_TRUE(Live(w, NotenList));
    EXPECT_TRUE(Live(w, CursorList));
    EXPECT_TRUE(Live(w, KlaviaturList));
    EXPECT_NE(w.KeyActions.ActionForKey('C'), nullptr);
}

TEST_F(ContextActionsTest, TheHandlersOfTheseKeysAreBound)
{
    Tgrundwindow& w = StartWork();
    const std::set<std::string> ours { "Key_ChangeSymbol_execute", "Akkordkey_Execute", "Fingersatzkey_Execute",
        "generalbasskey_Execute", "Liedtextkey_Execute", "Weiterruckkey_Execute", "SPACE_key" };
    int bound = 0;
    for (const auto& a : w.KeyActions.KeyActionList) {
        if (!ours.count(a->Handler))
            continue;
        ++bound;
        EXPECT_TRUE(a->OnExecute) << a->Caption;
        EXPECT_EQ(a->Hint.find("noch nicht"), std::string::npos) << a->Caption;
    }
    EXPECT_GT(bound, 500);
    QAction* widen = w.FindAction(QStringLiteral("EditPLUSActn"));
    ASSERT_NE(widen, nullptr);
    EXPECT_FALSE(widen->property("mvdNoForm").toBool());
}

// The chord keys of the chord mode through the real key path; Tab makes
// the next placeholder and one undo entry each.
TEST_F(ContextActionsTest, ChordKeysFillTheChordSymbolAndTabStepsOn)
{
    Tgrundwindow& w = StartWork();
    CurrentWork().ParameterSet.SetChordStepChoice(0);
    w.SelectSymbol();
    w.FindAction(QStringLiteral("Modus_akkordsymbole_actn"))->trigger();
    ASSERT_EQ(Modes.InputMode, 2);
    ASSERT_EQ(Modes.KeyLayout, 5);
    TScoreElement* chord = GetElement(0, 0, Cursor.Elak);
    ASSERT_EQ(GetElementKind(chord), KindChordSymbol);
    const int entries = UndoList().Count();
    w.DispatchKey('C');
    w.DispatchKey('M');
    w.DispatchKey('7');
    TChordSymbolFields f;
    UnpackChordSymbol(chord, f);
    EXPECT_EQ(f[1], 2);
    EXPECT_EQ(f[10], 1);
    EXPECT_EQ(f[17], 1);
    EXPECT_EQ(f[18], 7);
    EXPECT_EQ(UndoList().Count(), entries + 3);
    w.DispatchKey(VK_TAB);
    EXPECT_EQ(Cursor.Taak, 0);
    EXPECT_EQ(GetElementPosition(GetElement(0, 0, Cursor.Elak)), 33);
    EXPECT_EQ(GetElementKind(GetElement(0, 0, Cursor.Elak)), KindChordSymbol);
    EXPECT_EQ(UndoList().Count(), entries + 4);
    EXPECT_EQ(QString::fromLatin1(UndoList()[UndoList().Count() - 1]->Caption.c_str()),
        QStringLiteral("Pilgerschritt"));
}

TEST_F(ContextActionsTest, SpaceWidensTheSelectionOutsideNoteEntry)
{
    Tgrundwindow& w = StartWork();
    w.SelectSymbol();
    ASSERT_EQ(ActiveBuffer().Entries.size(), 1u);
    w.DispatchKey(VK_SPACE);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 4u);
    w.FindAction(QStringLiteral("EditPLUSActn"))->trigger();
    EXPECT_EQ(ActiveBuffer().Entries.size(), 8u);
    // In note entry the key toggles chordwise entry instead.
    CurrentWork().ParameterSet.SetEntryLayerCount(3);
    w.SetInputMode(0, 1, 0, 2);
    w.DispatchKey(VK_SPACE);
    EXPECT_EQ(CurrentWork().ParameterSet.EntryLayerCount(), 0);
    EXPECT_TRUE(w.FindAction(QStringLiteral("eingabeSATZAKKstimmigactn"))->isChecked());
    w.DispatchKey(VK_SPACE);
    EXPECT_EQ(CurrentWork().ParameterSet.EntryLayerCount(), 3);
}

} // namespace
} // namespace mvd
