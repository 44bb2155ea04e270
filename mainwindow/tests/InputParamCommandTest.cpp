// "Eingabeparameter..." from the window: the dialog opens on Ctrl+F2's
// action, and after "Abbrechen" as after OK everything built from the set
// is built again (here: the percussion key actions).
#include "MainWindowTestSupport.h"

#include "../../dialogs/kit/tests/DialogTestSupport.h"
#include "EingabeparamForm.h"
#include "PercussionActions.h"
#include "Work.h"

#include <QAction>
#include <algorithm>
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

} // namespace
} // namespace mvd
