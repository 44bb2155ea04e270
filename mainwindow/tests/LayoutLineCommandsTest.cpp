// The page and line commands of the layout shown, in the running window: the
// keys they take in each view, moving the cursor from line to line, moving a
// bar between lines, inserting a text block, deleting an item, hiding a staff
// and removing what was hidden, and the two switches of the layout tool bar.
#include "MainWindowTestSupport.h"

#include "../../testsupport/PageLayouts.h"
#include "../../testsupport/ViewWorks.h"
#include "../../testsupport/WindowPicture.h"

#include "PageItemForms.h"
#include "PageItemOpeners.h"
#include "RichEditForm.h"

#include "BufferList.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "KeyCodes.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "ScoreElement.h"
#include "ScoreView.h"
#include "Selection.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace mvd {
namespace {

class LayoutLineCommandsTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }

    // Three voices of eight bars of quarter notes and a layout of a sheet
    // showing all three, whose items are: 0 sheet, 1 line (bars 0-2),
    // 2 text block, 3 line (bars 3-5), 4 page break, 5 line (bars 6-7).
    Tgrundwindow& StartWithLayout()
    {
        Tgrundwindow& w = Start();
        test::ReplaceWithQuarterVoices(CurrentWork(), 3, 8);
        TLayout* layout = test::AddOneLineLayout(CurrentWork(), 3, 3);
        layout->LayoutName = "Partitur";
        test::AddLayoutItem(*layout, ItemRichText, TTextBlockPlacement {});
        test::AddLayoutItem(*layout, ItemSystemLine, Line(3, 5));
        test::AddLayoutItem(*layout, ItemPageBreak, TPageBreakItem { 1, 0, 0 });
        test::AddLayoutItem(*layout, ItemSystemLine, Line(6, 7));
        Cursor = TCursorState();
        Cursor.CurrentLayout = 0;
        Cursor.aktzeile = 1;
        Modes.InputMode = 1;
        UndoList().Clear();
        RedoList().Clear();
        w.anzeige_aktualisieren();
        w.UpdateActionStates();
        return w;
    }

    static TSystemLine Line(int first, int last)
    {
        TSystemLine line;
        for (int b = first; b <= last; ++b) {
            TBarEntry entry;
            entry.SheetId = 1;
            entry.Bar = static_cast<int16_t>(b);
            line.BarEntries.push_back(entry);
        }
        line.BarEntryCount = last - first + 1;
        return line;
    }

    static TLayoutItemList& Items() { return LayoutList()[0]->Items; }
    static TSystemLine& LineAt(int item) { return *Items()[item]->As<TSystemLine>(); }
    static std::string Kinds()
    {
        std::string kinds;
        for (int i = 0; i < Items().Count(); ++i)
            kinds += (i ? "," : "") + std::to_string(Items()[i]->Kind);
        return kinds;
    }
    static std::string NewestUndo() { return UndoList().Empty() ? "" : UndoList()[UndoList().Count() - 1]->Caption; }
    static QAction* Action(Tgrundwindow& w, const char* name) { return w.FindAction(QString::fromLatin1(name)); }
    static TShortCut KeyOf(Tgrundwindow& w, const char* name)
    {
        for (const TAction* mirror : w.KeyActions.Lists[MenuList].Actions)
            if (mirror->Name == name)
                return mirror->ShortCut;
        ADD_FAILURE() << name;
        return 0;
    }
};

TEST_F(LayoutLineCommandsTest, KeysFollowTheViewAndCtrlEnterPushesABar)
{
    Tgrundwindow& w = StartWithLayout();
    const TShortCut f8 = VK_F1 + 7;
    const struct {
        const char* Name;
        TShortCut Concept, Layout;
    } keys[] = {
        { "Textblock_Einfuegen_Actn", 0, f8 },
        { "MemoryTaktEinfgActn", f8, 0 },
        { "Seiteneinstellungen_Actn", scCtrl | (VK_F1 + 6), scCtrl | (VK_F1 + 6) },
        { "Randzeilen_Actn", scCtrl | f8, scCtrl | f8 },
        { "Layout_taktschiebenActn", scCtrl | VK_RETURN, scCtrl | VK_RETURN },
        { "Layout_taktholenActn", scShift | VK_RETURN, scShift | VK_RETURN },
    };
    for (const int view : { -1, 0 }) {
        Cursor.CurrentLayout = view;
        w.UpdateActionStates();
        w.anzeige_aktualisieren();
        for (const auto& k : keys)
            EXPECT_EQ(KeyOf(w, k.Name), view < 0 ? k.Concept : k.Layout) << k.Name << " in view " << view;
        // The page commands page through a layout only.
        for (const char* page : { "LayoutErsteSeite", "LayoutVorigeSeite", "LayoutNaechsteSeite", "LayoutLetzteSeite" })
            EXPECT_EQ(Action(w, page)->isEnabled(), view >= 0) << page << " in view " << view;
    }
    // Paging puts the cursor on a line: the commands of a line follow at once.
    Cursor.aktzeile = 2;
    w.UpdateActionStates();
    EXPECT_FALSE(Action(w, "Layout_taktschiebenActn")->isEnabled());
    w.LayoutPageCommand(0);
    EXPECT_EQ(Cursor.aktzeile, 1);
    EXPECT_TRUE(Action(w, "Layout_taktschiebenActn")->isEnabled());
    // The keys reach the commands: one bar to the next line and back.
    ASSERT_TRUE(w.DispatchKey(scCtrl | VK_RETURN));
    EXPECT_EQ(LineAt(1).BarEntries.size(), 2u);
    EXPECT_EQ(LineAt(3).BarEntries.front().Bar, 2);
    ASSERT_TRUE(w.DispatchKey(scShift | VK_RETURN));
    EXPECT_EQ(LineAt(1).BarEntries.size(), 3u);
    EXPECT_EQ(LineAt(3).BarEntries.front().Bar, 3);
}

TEST_F(LayoutLineCommandsTest, NextAndPreviousLineStopAtPageBreaksAndLandOnTheFirstNote)
{
    Tgrundwindow& w = StartWithLayout();
    const struct {
        int From, Step, To, Bar;
    } cases[] = {
        { 1, 1, 2, -1 }, // a text block: the music cursor stays
        { 2, 1, 3, 3 },
        { 3, 1, 3, 3 }, // a page break follows: nothing moves
        { 2, -1, 1, 0 }, // from a text block up to the line above
        { 1, -1, 1, 0 }, // the sheet above is no line
        { 5, -1, 5, 6 }, // a page break above
        { 40, 1, 5, -1 }, // a stored index beyond the list: the last item
    };
    for (const auto& c : cases) {
        Cursor.aktzeile = c.From;
        Cursor.Stiak = 2;
        Cursor.Syzeizeiger = 2;
        Cursor.Taak = c.From == 5 ? 6 : 0;
        Cursor.Elak = 3;
        if (c.Step > 0)
            w.Layout_naechste_zeile_ActnExecute();
        else
            w.Layout_vorige_zeile_ActnExecute();
        EXPECT_EQ(Cursor.aktzeile, c.To) << c.From << " " << c.Step;
        if (c.Bar >= 0 && c.To != c.From && c.From < Items().Count()) {
            EXPECT_EQ(Cursor.Taak, c.Bar) << c.From;
            EXPECT_EQ(Cursor.Stiak, 0) << "the line's first staff";
            EXPECT_EQ(Cursor.Syzeizeiger, 0);
            EXPECT_EQ(Cursor.Elak, 0) << "the first note of the bar";
        }
    }
    // In the concept view the commands do nothing.
    Cursor.CurrentLayout = -1;
    Cursor.aktzeile = 1;
    w.Layout_naechste_zeile_ActnExecute();
    EXPECT_EQ(Cursor.aktzeile, 1);
    EXPECT_TRUE(UndoList().Empty());
}

TEST_F(LayoutLineCommandsTest, PushAndPullAreUndoableAndAPullWithNothingToTakeRecordsNothing)
{
    Tgrundwindow& w = StartWithLayout();
    w.Layout_taktschiebenActnExecute();
    EXPECT_EQ(LineAt(1).BarEntries.size(), 2u);
    EXPECT_EQ(LineAt(3).BarEntries.size(), 4u);
    EXPECT_EQ(NewestUndo(), "Takt in n\xE4" "chste Zeile");
    w.Layout_taktholenActnExecute();
    EXPECT_EQ(LineAt(1).BarEntries.size(), 3u);
    EXPECT_EQ(LineAt(3).BarEntries.size(), 3u);
    EXPECT_EQ(NewestUndo(), "Takt von n\xE4" "chster Zeile");
    w.undoActionExecute();
    w.undoActionExecute();
    EXPECT_EQ(LineAt(1).BarEntries.size(), 3u);
    ASSERT_EQ(RedoList().Count(), 2);

    // The last line has no next line to take from: undo and redo stay.
    Cursor.aktzeile = Items().Count() - 1;
    const std::string kinds = Kinds();
    w.Layout_taktholenActnExecute();
    EXPECT_EQ(Kinds(), kinds);
    EXPECT_TRUE(UndoList().Empty());
    EXPECT_EQ(RedoList().Count(), 2);
    // Not on a line: nothing.
    Cursor.aktzeile = 2;
    w.Layout_taktschiebenActnExecute();
    EXPECT_EQ(Kinds(), kinds);
    EXPECT_TRUE(UndoList().Empty());
}

TEST_F(LayoutLineCommandsTest, TextBlockGoesBeforeOrAfterTheCurrentItem)
{
    Tgrundwindow& w = StartWithLayout();
    const struct {
        const char* Button; // nullptr: cancelled
        int At;
    } cases[] = { { "EinfuegenVORbtn", 3 }, { "EinfuegenNACHbtn", 4 }, { nullptr, -1 } };
    for (const auto& c : cases) {
        Cursor.aktzeile = 3;
        const int count = Items().Count();
        const int entries = UndoList().Count();
        QTimer::singleShot(0, [&c] {
            auto* form = qobject_cast<Tricheditform*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_FALSE(form->OKbtn->isEnabled());
            form->rve->setPlainText(QStringLiteral("Vorwort"));
            if (c.Button)
                form->findChild<QPushButton*>(QString::fromLatin1(c.Button))->click();
            else
                form->reject();
        });
        w.Textblock_Einfuegen_ActnExecute();
        if (!c.Button) {
            EXPECT_EQ(Items().Count(), count);
            EXPECT_EQ(UndoList().Count(), entries);
            continue;
        }
        ASSERT_EQ(Items().Count(), count + 1) << c.Button;
        const TTextBlockPlacement* block = Items()[c.At]->As<TTextBlockPlacement>();
        ASSERT_NE(block, nullptr) << c.Button;
        EXPECT_EQ(Items()[c.At]->Kind, ItemRichText);
        EXPECT_NE(std::string(block->Document.begin(), block->Document.end()).find("Vorwort"), std::string::npos);
        EXPECT_EQ(NewestUndo(), "Textblock einf\xFCgen");
        EXPECT_EQ(UndoList()[UndoList().Count() - 1]->CallerValue, 37);
        EXPECT_EQ(Cursor.aktzeile, 3) << "the cursor stays on its index";
    }
}

TEST_F(LayoutLineCommandsTest, ASpaceWithADecimalCommaGoesBeforeTheCurrentItem)
{
    StartWithLayout();
    Cursor.aktzeile = 3;
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TLeerraumForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->EVertAbst->setText(QStringLiteral("12,5"));
        form->OKbtn->click();
    });
    Leerraum_Einfuegen_ActnExecute(nullptr);
    EXPECT_EQ(Kinds(), "13,2,15,12,2,9,2");
    ASSERT_NE(Items()[3]->As<TVerticalSpace>(), nullptr);
    EXPECT_EQ(Items()[3]->As<TVerticalSpace>()->Space, 125);
    EXPECT_EQ(Cursor.aktzeile, 3);
    EXPECT_EQ(NewestUndo(), "Abstand ver\xE4ndern");
    EXPECT_EQ(UndoList()[0]->CallerValue, 653);
}

TEST_F(LayoutLineCommandsTest, DeletingAnItemAsksAndKeepsTheCursorInTheList)
{
    Tgrundwindow& w = StartWithLayout();
    const std::string kinds = Kinds();
    Cursor.aktzeile = Items().Count() - 1;
    answers = { TAnswer::No };
    w.Layout_zeile_loeschenactnExecute();
    EXPECT_EQ(asked.back(), QStringLiteral("Diese Zeile wirklich löschen?"));
    EXPECT_EQ(Kinds(), kinds);
    EXPECT_TRUE(UndoList().Empty());

    answers = { TAnswer::Yes };
    w.Layout_zeile_loeschenactnExecute();
    EXPECT_EQ(Kinds(), "13,2,15,2,9");
    EXPECT_EQ(Cursor.aktzeile, Items().Count() - 1);
    EXPECT_EQ(NewestUndo(), "Umbruch");
    EXPECT_EQ(UndoList()[0]->CallerValue, 71);
    w.undoActionExecute();
    EXPECT_EQ(Kinds(), kinds);
}

// Undo brings a deleted page item back as the current item, also the last
// one, after whose deletion the cursor stood on the item before it; redo
// puts the cursor back where the deletion left it.
TEST_F(LayoutLineCommandsTest, UndoOfADeletedPageItemMakesItCurrentAgain)
{
    Tgrundwindow& w = StartWithLayout();
    test::AddLayoutItem(*LayoutList()[0], ItemRichText, TTextBlockPlacement {});
    const int last = Items().Count() - 1;
    Cursor.aktzeile = last;
    answers = { TAnswer::Yes };
    w.Layout_zeile_loeschenactnExecute();
    ASSERT_EQ(Items().Count(), last);
    EXPECT_EQ(Cursor.aktzeile, last - 1);
    w.undoActionExecute();
    ASSERT_EQ(Items().Count(), last + 1);
    EXPECT_EQ(Cursor.aktzeile, last);
    EXPECT_EQ(Items()[Cursor.aktzeile]->Kind, ItemRichText);
    w.redoActionExecute();
    EXPECT_EQ(Cursor.aktzeile, last - 1);
}

TEST_F(LayoutLineCommandsTest, HidingAStaffMovesTheCursorToTheFirstShownStaff)
{
    Tgrundwindow& w = StartWithLayout();
    const struct {
        const char* Case;
        std::vector<TLineStaffEntry> Before;
        int Staff;
        int Voice; // where the cursor goes
        size_t Entries;
    } cases[] = {
        { "first staff of three", {}, 0, 1, 1 },
        { "middle staff", {}, 1, 0, 2 },
        { "the only staff shown", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, 0, 2, 3 },
    };
    for (const auto& c : cases) {
        TSystemLine& line = LineAt(3);
        line.StaffEntries = c.Before;
        Cursor.aktzeile = 3;
        Cursor.Syzeizeiger = c.Staff;
        Cursor.Stiak = 2;
        Cursor.Taak = 4;
        Cursor.LO_taktzeiger = 1;
        Cursor.Elak = 2;
        w.Systemzeileausblenden1Click();
        ASSERT_EQ(line.StaffEntries.size(), c.Entries) << c.Case;
        EXPECT_EQ(line.StaffEntries[static_cast<size_t>(c.Staff)].HiddenByUser, 1) << c.Case;
        EXPECT_EQ(NewestUndo(), "Systemzeile ausblenden");
        EXPECT_EQ(Cursor.Stiak, c.Voice) << c.Case;
        if (c.Voice != 2) {
            EXPECT_EQ(Cursor.Syzeizeiger, c.Voice) << c.Case;
            EXPECT_EQ(Cursor.Taak, 3) << c.Case;
            EXPECT_EQ(Cursor.LO_taktzeiger, 0) << c.Case;
            EXPECT_EQ(Cursor.Elak, 0) << c.Case;
        } else {
            EXPECT_EQ(Cursor.Taak, 4) << "the cursor stays";
        }
        ASSERT_EQ(ActiveBuffer().Entries.size(), 1u) << c.Case;
        EXPECT_EQ(ActiveBuffer().Entries[0].Element, GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak)) << c.Case;
    }

    // Removing the line's own settings asks first.
    const size_t entries = static_cast<size_t>(UndoList().Count());
    answers = { TAnswer::No, TAnswer::Yes };
    w.layout_sonderformat_loeschenActnExecute();
    EXPECT_EQ(LineAt(3).StaffEntries.size(), 3u);
    EXPECT_EQ(static_cast<size_t>(UndoList().Count()), entries);
    w.layout_sonderformat_loeschenActnExecute();
    EXPECT_TRUE(asked.back().startsWith(QStringLiteral("Alle überlagerten Sondereinstellungen")));
    EXPECT_TRUE(LineAt(3).StaffEntries.empty());
    EXPECT_EQ(NewestUndo(), "Sonderformatierung entfernen");
    // A line without settings of its own asks nothing.
    w.layout_sonderformat_loeschenActnExecute();
    EXPECT_EQ(static_cast<size_t>(UndoList().Count()), entries + 1);
}

TEST_F(LayoutLineCommandsTest, TheTwoSwitchesOfTheLayoutToolBar)
{
    Tgrundwindow& w = StartWithLayout();
    QAction* symbols = Action(w, "Layout_symboleNURlayout");
    const struct {
        uint8_t Own;
        int Image;
        const char* Hint;
    } steps[] = {
        { 1, 274, "Eingegebene Symbole und Verschiebungen erscheinen nur in diesem Layout" },
        { 0, 508, "Eingegebene Symbole und Verschiebungen erscheinen in allen Layouts" },
    };
    for (const auto& step : steps) {
        symbols->trigger();
        EXPECT_EQ(LayoutList()[0]->OwnSymbolsOnly(), step.Own);
        EXPECT_EQ(w.SymbolsOnlyInLayout, step.Own == 1);
        EXPECT_EQ(symbols->property("ImageIndex").toInt(), step.Image);
        EXPECT_EQ(symbols->toolTip(), QString::fromUtf8(step.Hint));
        QWidget* button = w.findChild<QWidget*>(QStringLiteral("symboleNURlayoutbtn"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(step.Hint));
    }

    // A stored 2 counts as off: twice on from there ends at 0.
    LayoutList()[0]->LineDisplay() = 2;
    QAction* lines = Action(w, "layout_anzlinienactn");
    for (const uint8_t expected : { 1, 0 }) {
        lines->trigger();
        EXPECT_EQ(LayoutList()[0]->LineDisplay(), expected);
        EXPECT_EQ(lines->isChecked(), expected == 1);
        EXPECT_EQ(w.ScoreView->ShowGuideLines, expected);
    }
}

// A layout whose stored current item is its sheet (or its page set-up, as
// files of other writers keep it) is shown with the line after it current:
// the cursor stands on that line's first staff, bar and note, not on the
// stored ones, and Entf removes that note. A cursor that names no voice on
// a line has every key refused quietly.
TEST_F(LayoutLineCommandsTest, ALayoutStoredOnItsSheetShowsTheCursorOnTheLineAfterIt)
{
    Tgrundwindow& w = StartWithLayout();
    InstallEditingHooks(); // as the program starts: notes are removed through the editing layer
    TLayout& layout = *LayoutList()[0];
    w.FillLayoutTabSet(0);
    const auto show = [&w](int tab) {
        bool allow = false;
        w.LOtabsetChange(tab, allow);
        w.notenscroll->setFocus();
        test::SettleWindow();
    };
    const struct {
        int Key;
        quint32 Evdev;
        Qt::KeyboardModifiers Mods;
        const char* Text;
    } keys[] = {
        { Qt::Key_Delete, 111, Qt::NoModifier, "" },
        { Qt::Key_Backspace, 14, Qt::NoModifier, "" },
        { Qt::Key_4, 5, Qt::NoModifier, "4" },
        { Qt::Key_A, 30, Qt::NoModifier, "a" },
        { Qt::Key_NumberSign, 43, Qt::NoModifier, "#" },
        { Qt::Key_7, 71, Qt::KeypadModifier, "7" },
        { Qt::Key_Right, 106, Qt::NoModifier, "" },
        { Qt::Key_Home, 102, Qt::ShiftModifier, "" },
    };
    // A key ends in no internal error: neither one thrown nor one the
    // window's guard shows.
    const auto type = [&w](const auto& key) {
        EXPECT_NO_THROW(test::TypeScoreKey(w, key.Key, key.Evdev, key.Mods, QString::fromLatin1(key.Text)));
        test::SettleWindow();
        for (const TMessageRecord& shown : TMessageService::Instance().Shown())
            EXPECT_NE(shown.Kind, TMessageKind::Error) << shown.Text.toStdString();
    };

    show(0);
    ASSERT_EQ(Cursor.CurrentLayout, -1);
    layout.SavedItemIndex = 0;
    layout.SavedStaffIndex = 2;
    layout.SavedBarEntryIndex = 1;
    layout.SavedElementIndex = 3;
    show(1);
    ASSERT_EQ(Cursor.CurrentLayout, 0);
    EXPECT_EQ(Cursor.aktzeile, 1);
    EXPECT_EQ(Cursor.Stiak, 0) << "the line's first staff";
    EXPECT_EQ(Cursor.Syzeizeiger, 0);
    EXPECT_EQ(Cursor.Taak, 0) << "the line's first bar";
    EXPECT_EQ(Cursor.Elak, 0);
    ASSERT_TRUE(IsNoteKind(GetElementKind(GetElement(0, 0, 0))));
    type(keys[0]);
    EXPECT_EQ(NewestUndo(), "Elemente entfernen");
    EXPECT_FALSE(IsNoteKind(GetElementKind(GetElement(0, 0, 0)))) << "Entf removed the cursor's note";

    // However the cursor comes to name no voice on a line (as the page
    // left it when it stepped from the sheet onto the line, on the element
    // 0 it gives a cursor off a line), no key reaches for that voice.
    UndoList().Clear();
    Cursor.Stiak = -1;
    Cursor.Elak = 0;
    for (const auto& key : keys) {
        SCOPED_TRACE(key.Key);
        type(key);
        EXPECT_TRUE(UndoList().Empty()) << NewestUndo();
    }
}

} // namespace
} // namespace mvd
