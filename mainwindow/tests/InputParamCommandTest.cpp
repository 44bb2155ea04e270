// "Eingabeparameter..." from the window: the dialog opens on Ctrl+F2's
// action, and after "Abbrechen" as after OK everything built from the set
// is built again (here: the percussion key actions).
#include "MainWindowTestSupport.h"

#include "../../dialogs/kit/tests/DialogTestSupport.h"
#include "ChangeDetection.h"
#include "EingabeparamForm.h"
#include "PercussionActions.h"
#include "Work.h"

#include <QAction>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace mvd {
namespace {

class InputParamCommand : public test::MainWindowTest { };

// The drum-key actions among the percussion list's (tags 65 to 74).
long DrumKeyActions(const Tgrundwindow& w)
{
    const auto& actions = w.KeyActions.Lists[SchlagzeugList].Actions;
    return std::count_if(actions.begin(), actions.end(), [](const TAction* a) { return a->Tag >= 65 && a->Tag <= 74; });
}

TEST_F(InputParamCommand, CancelStillRebuildsWhatReadsTheSet)
{
    Tgrundwindow& w = Start();
    QAction* action = w.FindAction(QStringLiteral("EingabeparamActn"));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text().section(QLatin1Char('\t'), 1), QStringLiteral("Strg+F2"));
    CurrentWork().ParameterSet.SetDefaultNextNoteValue(0);
    for (int key = 0; key < 10; ++key)
        CurrentWork().ParameterSet.SetPercussion(key, 0, 6, 250);
    w.RebuildPercussionActions();
    ASSERT_EQ(DrumKeyActions(w), 0);
    test::OnNextDialog([](QDialog* d) {
        auto* form = qobject_cast<TeingabeparamForm*>(d);
        ASSERT_TRUE(form);
        form->TreeView1->setCurrentItem(form->NodeItem(11));
        form->TreeView1Click();
        form->Seitenbereich->findChild<QRadioButton*>(QStringLiteral("RAchtel"))->setChecked(true);
        form->TreeView1->setCurrentItem(form->NodeItem(1));
        form->TreeView1Click();
        // As the drum page would leave it.
        CurrentWork().ParameterSet.SetPercussion(3, 0, 6, 'K');
        form->cancelbtn->click();
    });
    action->trigger();
    EXPECT_EQ(CurrentWork().ParameterSet.DefaultNextNoteValue(), 2) << "the page left stays stored";
    EXPECT_EQ(DrumKeyActions(w), 1);
}

// A set whose lyrics base height no edit can hold (a damaged file's, each
// a finite number the file can store): the page shows the nearest end of
// its edit's range, and an OK with the pages visited and left untouched
// changes nothing of the work.
TEST_F(InputParamCommand, AHeightBeyondItsEditStaysThroughAnUntouchedOk)
{
    Tgrundwindow& w = Start();
    QAction* action = w.FindAction(QStringLiteral("EingabeparamActn"));
    ASSERT_TRUE(action);
    TParameterSet& set = CurrentWork().ParameterSet;
    const struct {
        float Height;
        const char* Shown;
    } rows[] = { { 3.2e22f, "1000" }, { -3.2e22f, "-1000" }, { 1020.75f, "1000" }, { -2e9f, "-1000" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Height);
        set.SetLyricsBaseHeight(row.Height);
        set.SetSymbolDefaultValue(70, row.Height);
        TakeChangeBaseline(CurrentWork());
        const TParameterSet before = set;
        QString shown;
        test::OnNextDialog([&shown](QDialog* d) {
            auto* form = qobject_cast<TeingabeparamForm*>(d);
            ASSERT_TRUE(form);
            for (const int node : { 50, 30, 50 }) {
                form->TreeView1->setCurrentItem(form->NodeItem(node));
                form->TreeView1Click();
            }
            shown = form->Seitenbereich->findChild<QLineEdit*>(QStringLiteral("EBasishoehe"))->text();
            form->OKbtn->click();
        });
        action->trigger();
        EXPECT_EQ(shown, QString::fromLatin1(row.Shown));
        EXPECT_TRUE(set.Stored == before.Stored);
        EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    }
}

} // namespace
} // namespace mvd
