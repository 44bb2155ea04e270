// Every menu command whose dialogs the user cancels leaves the work alone
// and costs no pass over it: on a work of 40 voices x 60 bars with a layout,
// in the concept view and on a system line of the layout, each command is
// triggered and every dialog, chooser and question it opens is cancelled.
#include "MainWindowTestSupport.h"

#include "../../bench/WholeWorkLayout.h"
#include "../../testsupport/ViewWorks.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "MvdDialog.h"
#include "ProcessState.h"
#include "Selection.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <set>
#include <tuple>
#include <vector>

namespace mvd {
namespace {

class CancelledDialogsTest : public test::MainWindowTest { };

TEST_F(CancelledDialogsTest, NoCancelledDialogCommandChecksTheWork)
{
    TMessageService::Instance().SetScript([](const TMessageRecord& record) {
        return record.Buttons == ButtonOk ? TAnswer::Ok : TAnswer::Cancel;
    });
    Tgrundwindow& w = Start();
    w.RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Cancel; };
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    while (work.ConceptSystemDef.Staves.Count() > 0)
        work.ConceptSystemDef.Staves.Extract(0);
    test::BuildLargeWork(work, 40, 60);
    std::vector<int> lines;
    bench::AddWholeWorkLayout(work, 60, lines);
    Cursor = TCursorState();
    Cursor.Elak = 0;
    w.anzeige_aktualisieren();
    w.UpdateActionStates();
    w.RefreshRescueImage();
    // The ten-second tick checks a work a command is busy with on its own;
    // on a slow machine it falls inside some dialog and would be counted
    // against that dialog's command.
    if (auto* tick = w.findChild<QTimer*>(QStringLiteral("Timer1")))
        tick->stop();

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

    // Commands that end the program.
    const std::set<QString> skipped { QStringLiteral("BeendenAction") };
    // Forms that change the work while they are open.
    const std::set<std::string> inPlace { "Schriften_Actn", "EingabeparamActn" };
    for (const int layoutLine : { -1, lines[lines.size() / 2] }) {
        SCOPED_TRACE(layoutLine < 0 ? "concept view" : "layout view");
        std::vector<std::string> checked;
        int opened = 0;
        for (QAction* action : w.findChildren<QAction*>()) {
            if (!action->text().endsWith(QStringLiteral("...")) || skipped.count(action->objectName())
                || action->objectName().isEmpty())
                continue;
            if (layoutLine >= 0) {
                w.SwitchScoreView(0);
                Cursor.CurrentLayout = 0;
                Cursor.aktzeile = layoutLine;
                Cursor.Stiak = 0;
                Cursor.Taak = 0;
                Cursor.Elak = 0;
            } else if (Cursor.CurrentLayout >= 0) {
                w.SwitchScoreView(-1);
            }
            w.anzeige_aktualisieren();
            w.UpdateActionStates();
            if (!action->isEnabled())
                continue;
            const auto history = [] {
                return std::make_tuple(UndoList().Count(), RedoList().Count(),
                    UndoList().Empty() ? nullptr : UndoList()[UndoList().Count() - 1],
                    RedoList().Empty() ? nullptr : RedoList()[RedoList().Count() - 1]);
            };
            const auto historyBefore = history();
            const int before = dialogs;
            // What the commands before changed reaches the rescue copy at the
            // window's tick; the tick after this one finds nothing to check.
            w.Timer1Timer();
            const uint64_t passes = WholeWorkPassCount();
            action->trigger();
            QCoreApplication::processEvents();
            w.Timer1Timer();
            if (dialogs == before)
                continue;
            ++opened;
            const std::string name = action->objectName().toStdString();
            // A step left in the history, or a form that edits the work
            // while it is open: the work may have changed, and is checked.
            if (history() != historyBefore || inPlace.count(name))
                continue;
            if (WholeWorkPassCount() != passes)
                checked.push_back(name);
        }
        EXPECT_GT(opened, 20);
        EXPECT_EQ(checked, std::vector<std::string> {});
    }
    canceller.stop();
    FreeListWithItems(&ActiveBuffer());
}

} // namespace
} // namespace mvd
