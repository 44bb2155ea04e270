// Every command whose dialogs the user cancels leaves the window and the
// work as they were and costs no pass over the work: on a work of 40 voices
// x 60 bars with a layout, in five states (the concept view on a note, a
// selection of notes, the layout on a page item and on a system line, the
// lyrics mode), each menu command and each paste that asks is triggered and
// every dialog, chooser and question it opens is cancelled. Cursor,
// selection, input mode and keyboard layout, the undo and redo history and
// the work itself must be those before.
#include "MainWindowTestSupport.h"

#include "../../bench/WholeWorkLayout.h"
#include "../../testsupport/ViewWorks.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "ClipboardForms.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "MemorySlot.h"
#include "MvdDialog.h"
#include "NavigationForms.h"
#include "ProcessState.h"
#include "Selection.h"
#include "TransformDialogHooks.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace mvd {
namespace {

class CancelledDialogsTest : public test::MainWindowTest { };

// What a cancelled dialog must leave as it was, printed so that a failure
// names the field.
std::string WindowState()
{
    std::ostringstream out;
    const TCursorState& c = Cursor;
    out << "cursor " << c.Stiak << ':' << c.Taak << ':' << c.Elak << " item " << c.aktzeile << " staff "
        << c.Syzeizeiger << " entry " << c.LO_taktzeiger << " layout " << c.CurrentLayout << " selection";
    for (const TSelectionEntry& e : ActiveBuffer().Entries)
        out << ' ' << e.Voice << ':' << (e.Bar ? e.Bar->BarIndex : -1) << ':'
            << (e.Element ? e.Element->Place.Index : -1);
    out << " mode " << int(Modes.InputMode) << " keys " << int(Modes.KeyLayout);
    return out.str();
}

TEST_F(CancelledDialogsTest, NoCancelledDialogCommandChecksTheWork)
{
    TMessageService::Instance().SetScript([](const TMessageRecord& record) {
        return record.Buttons == ButtonOk ? TAnswer::Ok : TAnswer::Cancel;
    });
    Tgrundwindow& w = Start();
    w.RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Cancel; };
    // The forms the program opens through its hooks: the voice and bar
    // choosers, the transposition and the paste dialog.
    InstallNavigationDialogHooks();
    InstallTransformDialogHooks();
    InstallClipboardDialogHooks();
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    while (work.ConceptSystemDef.Staves.Count() > 0)
        work.ConceptSystemDef.Staves.Extract(0);
    test::BuildLargeWork(work, 40, 60);
    std::vector<int> lines;
    bench::AddWholeWorkLayout(work, 60, lines);
    // An indent before the second line: a page item to stand on.
    {
        auto indent = std::make_unique<TLayoutItem>();
        indent->Kind = ItemIndent;
        indent->Payload = TIndentItem { .Left = 100 };
        work.LayoutList[0]->Items.Insert(lines[1], std::move(indent));
    }
    // Settled as an opened work is: bars in the order drawing keeps them,
    // written and read back, the layout shown once, its pages broken.
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            bar->Elements.Sort([](TScoreElement* x, TScoreElement* y) { return CompareElements(x, y) < 0; });
    RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
    Undo();
    ClearBufferList(UndoList(), true);
    ClearBufferList(RedoList(), true);
    TLayout& layout = *work.LayoutList[0];
    w.SwitchScoreView(0);
    w.notenscrollResize();
    w.SwitchScoreView(-1);
    lines.clear();
    for (int i = 0; i < layout.Items.Count(); ++i)
        if (layout.Items[i]->Kind == ItemSystemLine)
            lines.push_back(i);
    const int pageItem = lines[1] - 1;
    ASSERT_EQ(layout.Items[pageItem]->Kind, ItemIndent);
    Cursor = TCursorState();
    w.anzeige_aktualisieren();
    w.UpdateActionStates();
    w.RefreshRescueImage();
    // The ten-second tick checks a work a command is busy with on its own;
    // on a slow machine it falls inside some dialog and would be counted
    // against that dialog's command.
    if (auto* tick = w.findChild<QTimer*>(QStringLiteral("Timer1")))
        tick->stop();

    // Something to paste: three notes on the clipboard and in slot 1, whose
    // paste code asks how to paste.
    w.SelectSymbol(1, 1, 0, 1, false);
    w.SelectSymbol(1, 1, 1, 1, true);
    w.EditCopy1Execute();
    {
        TMemoryStream stream;
        WriteBufferList(ClipboardList(), stream);
        stream.Position = 0;
        ReadBufferList(MemorySlots()[0].Buffers, stream);
        MemorySlots()[0].PasteCode = 0;
        w.SetSpeicherNr(1);
    }
    // An undo and a redo step to keep.
    RecordBufferEntry("eins", BufferBars, 1, 1, 2, 0, TBufferSource { .Bar = GetBar(1, 2) }, UndoList(), 0);
    RecordBufferEntry("zwei", BufferBars, 1, 1, 3, 0, TBufferSource { .Bar = GetBar(1, 3) }, UndoList(), 0);
    Undo();

    const auto inConcept = [&](int voice, int bar, int element) {
        if (Cursor.CurrentLayout >= 0)
            w.SwitchScoreView(-1);
        if (Modes.InputMode != 1)
            w.SetInputMode(1, 2, w.InputOctave, 2);
        Cursor.Stiak = voice;
        Cursor.Taak = bar;
        Cursor.Elak = element;
        Cursor.Syzeizeiger = voice;
        FreeListWithItems(&ActiveBuffer());
        w.SelectSymbol(voice, bar, element, voice, false);
    };
    const auto shownLayout = [&](int item) {
        if (Cursor.CurrentLayout >= 0)
            w.SwitchScoreView(-1);
        layout.SavedItemIndex = item;
        layout.SavedStaffIndex = 1;
        layout.SavedBarEntryIndex = 0;
        layout.SavedElementIndex = 0;
        w.SwitchScoreView(0);
        w.screen_invalidate();
    };
    struct TState {
        const char* Name;
        std::function<void()> Enter;
    };
    const std::vector<TState> states {
        // Nothing selected: a cancelled command selects nothing either.
        { "concept view on a note",
            [&] {
                inConcept(1, 1, 0);
                FreeListWithItems(&ActiveBuffer());
            } },
        { "a selection",
            [&] {
                inConcept(1, 1, 0);
                w.SelectSymbol(1, 1, 1, 1, true);
                w.SelectSymbol(1, 1, 2, 1, true);
                Cursor.Elak = 2;
            } },
        { "layout on a page item", [&] { shownLayout(pageItem); } },
        { "layout on a line", [&] { shownLayout(lines[lines.size() / 2]); } },
        { "lyrics mode",
            [&] {
                inConcept(0, 1, 0);
                w.FindAction(QStringLiteral("Modus_Liedtext_actn"))->trigger();
            } },
    };

    // Every modal window is cancelled as soon as it shows.
    int dialogs = 0;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    canceller.start(1);
    // The check a pause after input runs must not fall into a command: on a
    // busy machine a form can stay open longer than the pause.
    if (auto* idle = w.findChild<QTimer*>(QStringLiteral("RescueIdleTimer")))
        idle->setInterval(std::numeric_limits<int>::max());
    const auto questions = [] {
        int n = 0;
        for (const TMessageRecord& r : TMessageService::Instance().Shown())
            n += r.Buttons != ButtonOk;
        return n;
    };
    const auto history = [] {
        return std::make_tuple(UndoList().Count(), RedoList().Count(),
            UndoList().Empty() ? nullptr : UndoList()[UndoList().Count() - 1],
            RedoList().Empty() ? nullptr : RedoList()[RedoList().Count() - 1]);
    };

    // Commands that end the program.
    const std::set<QString> skipped { QStringLiteral("BeendenAction") };
    // Commands that ask how to paste.
    const std::set<QString> pastes { QStringLiteral("EditPaste1"), QStringLiteral("BearbeitenSpeicher1Abruf"),
        QStringLiteral("BearbeitenSpeicherAbruf") };
    // Forms that change the work while they are open.
    const std::set<std::string> inPlace { "Schriften_Actn", "EingabeparamActn" };
    // The page set-up records its step before its form, and that step stays
    // when the form is cancelled.
    const std::set<std::string> stepKept { "Seiteneinstellungen_Actn" };
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        std::vector<std::string> passing;
        std::vector<std::string> changing;
        int opened = 0;
        // The state is entered afresh only where a command left it: entering
        // a layout and painting it costs more than most commands.
        std::string entered;
        std::optional<uint64_t> digest;
        for (QAction* action : w.findChildren<QAction*>()) {
            const QString name = action->objectName();
            // The text carries the shortcut after a tab.
            const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
            if ((!caption.endsWith(QStringLiteral("...")) && !pastes.count(name)) || skipped.count(name)
                || name.isEmpty())
                continue;
            const bool enter = entered.empty() || WindowState() != entered;
            if (enter)
                state.Enter();
            w.anzeige_aktualisieren();
            w.UpdateActionStates();
            if (enter) {
                // The window painted as the user sees it before the next.
                w.repaint();
                QCoreApplication::processEvents();
                entered = WindowState();
                digest.reset();
            }
            if (!action->isEnabled())
                continue;
            const auto historyBefore = history();
            const std::string windowBefore = WindowState();
            if (!digest)
                digest = ComputeWorkDigest(work);
            const uint64_t digestBefore = *digest;
            digest.reset();
            const int dialogsBefore = dialogs;
            const int questionsBefore = questions();
            // What the commands before changed reaches the rescue copy at the
            // window's tick; the tick after this one finds nothing to check.
            w.Timer1Timer();
            const uint64_t passes = WholeWorkPassCount();
            action->trigger();
            QCoreApplication::processEvents();
            w.Timer1Timer();
            const bool passed = WholeWorkPassCount() != passes;
            // A question answered from the script shows no window the
            // command could see declined: it is checked for its changes
            // only.
            const bool asked = questions() != questionsBefore;
            if (dialogs == dialogsBefore && !asked)
                continue;
            ++opened;
            const std::string command = name.toStdString();
            SCOPED_TRACE(command);
            EXPECT_EQ(WindowState(), windowBefore);
            // A form that edits the work while it is open may have changed
            // it; a pass over it then checks it.
            if (inPlace.count(command))
                continue;
            if (history() != historyBefore) {
                if (!stepKept.count(command))
                    changing.push_back(command + " (history)");
            } else if ((digest = ComputeWorkDigest(work)) != digestBefore)
                changing.push_back(command);
            else if (passed && !asked)
                passing.push_back(command);
        }
        EXPECT_GT(opened, 15);
        EXPECT_EQ(changing, std::vector<std::string> {});
        EXPECT_EQ(passing, std::vector<std::string> {});
    }
    canceller.stop();
    FreeListWithItems(&ActiveBuffer());
}

} // namespace
} // namespace mvd
