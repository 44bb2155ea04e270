// The clipboard and undo commands, the memory slots and the developer
// menu's information windows in the running window.
#include "MainWindowTestSupport.h"

#include "ActionImages.h"

#include "../../testsupport/ViewWorks.h"

#include "Hooks.h"
#include "MemorySlot.h"
#include "PasteChoice.h"
#include "Selection.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace mvd {
namespace {

// Fixture for the clipboard, undo and memory slot tests. Every test calls StartWithWork first,
// because that call builds the small work and empties all three buffer lists that the assertions
// count.
class ClipboardCommandsTest : public test::MainWindowTest {
protected:
    // Builds one voice named Sopran with three bars. Each bar gets four notes at positions 1, 33,
    // 65 and 97 (1 + 32 * n for n from 0 to 3). The undo, redo and clipboard lists are emptied,
    // the cursor is reset onto element 0, and the information windows are sent to `shown`.
    Tgrundwindow& StartWithWork()
    {
        Tgrundwindow& w = Start();
        TWork& work = CurrentWork();
        FreeAllVoices(work);
        TVoice* voice = test::AddViewVoice(work, "Sopran");
        for (int b = 0; b < 3; ++b) {
            TBar* bar = test::AddViewBar(voice);
            for (int n = 0; n < 4; ++n)
                test::AddViewNote(bar, 1 + 32 * n, 4, 18 + n);
        }
        // The tests compare exact entry counts, so all three lists must start empty whatever an
        // earlier step recorded.
        ClearBufferList(UndoList(), true);
        ClearBufferList(RedoList(), true);
        ClearBufferList(ClipboardList(), true);
        // Resetting the whole cursor state first means only Elak is set by hand; every other
        // cursor field keeps its default.
        Cursor = TCursorState();
        Cursor.Elak = 0;
        // Information windows then write their lines into `shown` instead of opening, so a test
        // can read them back line by line.
        w.OnInternInfo = [this](const QStringList& lines) { shown = lines; };
        return w;
    }
    // Hooks are reset here because the hook lambdas capture test locals by reference. The
    // clipboard is emptied again so no entry carries into the next test's window.
    void TearDown() override
    {
        ResetHooks();
        ClearBufferList(ClipboardList(), true);
        test::MainWindowTest::TearDown();
    }
    // Lines of the last information window, filled by the OnInternInfo hook set in StartWithWork.
    QStringList shown;
};

// Thirty steps are recorded, and the drop-down lists only the 21 newest, newest first. Index 0 is
// "Schritt 29" and index 20 is "Schritt 9" (29 - 20).
TEST_F(ClipboardCommandsTest, TheUndoDropDownListsTheNewestEntriesAndUndoesUpToTheOneClicked)
{
    Tgrundwindow& w = StartWithWork();
    for (int k = 0; k < 30; ++k)
        RecordBufferEntry("Schritt " + std::to_string(k), BufferBars, 1, 0, k % 3, 0, {}, UndoList(), 652);
    w.AdvToolBarButton8DropDown();
    const QList<QAction*> items = w.UndoPopup->actions();
    // Of 30 entries only 21 are listed, so the list is capped rather than showing every step.
    ASSERT_EQ(items.size(), 21);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Schritt 29"));
    EXPECT_EQ(items[20]->text(), QStringLiteral("Schritt 9"));
    EXPECT_EQ(items[0]->property("ImageIndex").toInt(), 652);
    // Each entry shows its picture beside its caption.
    EXPECT_EQ(items[0]->icon().pixmap(16, 16).toImage(), img_win().Picture(652, 16).toImage());
    // Item 4 is "Schritt 25" (29 - 4). Undoing up to and including it takes five entries: 30
    // becomes 25 on the undo list, and 0 becomes 5 on the redo list.
    items[4]->trigger();
    EXPECT_EQ(UndoList().Count(), 25);
    EXPECT_EQ(RedoList().Count(), 5);
    // The menus name the step and keep showing the keys.
    EXPECT_EQ(w.FindAction(QStringLiteral("undoAction"))->text(), QStringLiteral("Rückgängig: Schritt 24\tStrg+Z"));
    EXPECT_EQ(w.FindAction(QStringLiteral("redoAction"))->text(),
        QStringLiteral("Wiederherstellen: Schritt 25\tStrg+Y"));
    w.AdvToolBarButton9DropDown();
    ASSERT_EQ(w.RedoPopup->actions().size(), 5);
    // The second redo item redoes two entries, taking the redo list from 5 to 3.
    w.RedoPopup->actions()[1]->trigger();
    EXPECT_EQ(RedoList().Count(), 3);
}

TEST_F(ClipboardCommandsTest, MemorySlotsStoreRecallAndClear)
{
    Tgrundwindow& w = StartWithWork();
    // Selects elements 0 and 1 of bar 1 in voice 0, so the copy gives one clipboard entry holding
    // two elements.
    AddToSelection(&ActiveBuffer(), 0, 1, 0, 0);
    AddToSelection(&ActiveBuffer(), 0, 1, 0, 1);
    w.FindAction(QStringLiteral("EditCopy1"))->trigger();
    ASSERT_EQ(ClipboardList().Count(), 1);
    int asked = 0;
    // Counts the property dialog's calls and checks that it is given slot number 3. It then names
    // the slot and sets paste code 131 without any user input.
    DialogHooks().MemorySlotProperties = [&](TSpeicherstruk& slot, int n) {
        ++asked;
        EXPECT_EQ(n, 3);
        slot.Caption = "Zwei";
        slot.PasteCode = 131;
        return true;
    };
    // Slot number 3 sits at index 2 of MemorySlots and of MemorySlotButtons, as the checks below
    // rely on.
    w.SetSpeicherNr(3);
    // Refreshing the popup enables defining from the clipboard, because the clipboard holds an
    // entry. Recall stays disabled because slot 3 is still empty.
    w.SpeicherPopupPopup();
    EXPECT_TRUE(w.FindAction(QStringLiteral("BearbeitenSpeicherClipbrdDef"))->isEnabled());
    EXPECT_FALSE(w.FindAction(QStringLiteral("BearbeitenSpeicherAbruf"))->isEnabled());
    w.BearbeitenSpeicherClipbrdDefExecute();
    EXPECT_EQ(asked, 1);
    TSpeicherstruk& slot = MemorySlots()[2];
    ASSERT_EQ(slot.Buffers.Count(), 1);
    EXPECT_EQ(w.MemorySlotButtons[2]->toolTip(), QStringLiteral("Zwei"));

    // A later copy leaves the slot as it was.
    TMemoryStream before;
    // Serialising the slot before and after a second copy compares its bytes. The new clipboard
    // contents must not reach the slot.
    WriteBufferList(slot.Buffers, before);
    FreeListWithItems(&ActiveBuffer());
    AddToSelection(&ActiveBuffer(), 0, 2, 0, 3);
    w.FindAction(QStringLiteral("EditCopy1"))->trigger();
    TMemoryStream after;
    WriteBufferList(slot.Buffers, after);
    EXPECT_EQ(before.Data, after.Data);

    // Code 131 from the slot's action: the two elements (an element entry
    // under the bars tab is pasted before the cursor), no dialog.
    int dialogs = 0;
    // The comma expression counts the call and returns 0. With paste code 131 set, the count must
    // stay at zero.
    DialogHooks().PasteSpecial = [&](const TBufferList&, TPasteChoice&) { return ++dialogs, 0; };
    // Cursor on element 3 of bar 0: the bars tab paste puts the two stored elements before it.
    Cursor.Taak = 0;
    Cursor.Elak = 3;
    w.FindAction(QStringLiteral("BearbeitenSpeicher3Abruf"))->trigger();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 2u);
    // The paste from the slot records exactly one undo step.
    EXPECT_EQ(UndoList().Count(), 1);

    w.SetSpeicherNr(3);
    // Deleting the slot empties its buffers but keeps paste code 131. The button falls back to its
    // empty tooltip and picture.
    w.BearbeitenSpeicherDel_actnExecute();
    EXPECT_TRUE(slot.Buffers.Empty());
    EXPECT_EQ(slot.PasteCode, 131);
    EXPECT_EQ(w.MemorySlotButtons[2]->toolTip(), QStringLiteral("Keine Elemente im Speicher"));
    EXPECT_EQ(w.FindAction(QStringLiteral("BearbeitenSpeicher3Abruf"))->property("ImageIndex").toInt(), 668);
    EXPECT_EQ(w.MemorySlotButtons[2]->icon().pixmap(22, 22).toImage(), img_win().Picture(668, 22).toImage());
    // Recalling the empty slot says so and changes nothing.
    w.FindAction(QStringLiteral("BearbeitenSpeicher3Abruf"))->trigger();
    EXPECT_EQ(w.StatusPanel(4), QStringLiteral("Speicher 3 ist leer"));
    EXPECT_EQ(UndoList().Count(), 1);

    // A voice clipboard cannot be stored.
    DialogHooks().CopySpecial = [](TCopyChoice& c) {
        c.Choice = 3;
        return 1;
    };
    w.FindAction(QStringLiteral("EditCopySpezial"))->trigger();
    ASSERT_EQ(ClipboardList()[0]->Kind, BufferVoice);
    w.SpeicherPopupPopup();
    EXPECT_FALSE(w.FindAction(QStringLiteral("BearbeitenSpeicherClipbrdDef"))->isEnabled());
}

TEST_F(ClipboardCommandsTest, InformationWindowsAndTheClipboardFile)
{
    Tgrundwindow& w = StartWithWork();
    // Bar 1 is asked for. Its info lines report voice 0 (Sopran), three bars in the list and four
    // symbols, matching StartWithWork.
    Cursor.Taak = 1;
    w.INFOAktuellerTakt1Click();
    ASSERT_GE(shown.size(), 8);
    EXPECT_EQ(shown[0], QStringLiteral("TAKTINFO: "));
    EXPECT_EQ(shown[2], QStringLiteral("Aus Stimme (stiak=0) Nr. 0: Sopran"));
    EXPECT_EQ(shown[4], QStringLiteral("Anzahl der Takte taktliste.count=3"));
    EXPECT_EQ(shown[7], QStringLiteral("Anzahl der Symbole: 4"));
    const TScoreElement* first = GetBar(0, 1)->Elements[0];
    // The first note of bar 1 was added at position 1 with value 4, which gives count 1 and head
    // form 4 in the line.
    EXPECT_EQ(shown[8], QStringLiteral("Note 0:  ID %1   Code %2   Zählzeit 1   Kopfform (=Notenwert) 4   Ebene 0")
                            .arg(first->Id)
                            .arg(GetElementKind(first)));

    AddToSelection(&ActiveBuffer(), 0, 1, 0, 2);
    w.FindAction(QStringLiteral("EditCopy1"))->trigger();
    // Records a whole-work entry. The undo dump then shows that single entry, an empty separator
    // line, and an empty redo section.
    w.UNDOSetWerk1Click();
    w.INFOUNDOBuffer1Click();
    EXPECT_EQ(shown, (QStringList { QStringLiteral("UNDO-BUFFER-ELEMENTE:"), QStringLiteral("0: Aktion: Werk Typ: WERK"),
                         QString(), QStringLiteral("REDO-BUFFER-ELEMENTE:") }));
    // The clipboard dump shows the one copy of element 2 of bar 1 in voice 0.
    w.INFOZwischenablage1Click();
    EXPECT_EQ(shown, (QStringList { QStringLiteral("zwischenablage-BUFFER-ELEMENTE:"),
                         QStringLiteral("0: Aktion: Symbol Typ: 0 Anzahl der Elemente: 1"),
                         QStringLiteral("  Stinr: 0  Taktnr: 1  Elak: 2") }));

    // Written and read back; a missing file leaves the clipboard.
    w.Clipboard2stream1Click();
    // Emptying the clipboard first proves that the read-back alone refills it with the one entry
    // and its one snapshot.
    ClearBufferList(ClipboardList(), true);
    w.Stream2Clipboard1Click();
    ASSERT_EQ(ClipboardList().Count(), 1);
    EXPECT_EQ(ClipboardList()[0]->Snapshots.Count(), 1);
    std::vector<std::string> notices;
    MainWindowHooks().ShowMessage = [&](const std::string& text) { notices.push_back(text); };
    // Without clipboard.weg in the temp folder, reading leaves the current clipboard untouched and
    // shows exactly one message.
    std::filesystem::remove(std::filesystem::path(w.InternalTempFolder()) / "clipboard.weg");
    w.Stream2Clipboard1Click();
    EXPECT_EQ(ClipboardList().Count(), 1);
    EXPECT_EQ(notices.size(), 1u);
}

} // namespace
} // namespace mvd
