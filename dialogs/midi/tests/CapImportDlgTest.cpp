// The staff choice of the capella import: its rows, the two selection
// buttons, and the hook that asks with it.
#include "CapImportDlg.h"
#include "CapellaImport.h"
#include "ModalWatch.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace mvd {
namespace {

// Creates one QApplication for every test in the binary on the first call. argc and argv are
// static because the application must be able to use them for its whole life. Each call also runs
// WatchModalWindows from the test support.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = { name, nullptr };
    // The application is allocated with new and never deleted, so it outlives every test and is
    // not torn down among the static destructors.
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

std::vector<TCapStaffTemplate> Staves()
{
    // Three staves, and only the first has an instrument. The second name holds a Latin-1 byte
    // that the tree must show as ö, as the check on row 1 requires.
    std::vector<TCapStaffTemplate> staves(3);
    staves[0].Name = "Sopran";
    staves[0].Instrument = "Stimme";
    staves[1].Name = "Fl\xF6te";
    staves[2].Name = "Bass";
    return staves;
}

TEST(CapImportDlgTest, RowsAndSelectionButtons)
{
    App();
    TcapImportDlg dialog;
    // Fill puts the path into LMIDIfilename and the staff count into Ltracks, so three staves show
    // "3".
    dialog.Fill("/tmp/lied.cap", Staves());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Capella-Datei-Import"));
    EXPECT_EQ(dialog.Ltracks->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.LMIDIfilename->text(), QStringLiteral("/tmp/lied.cap"));
    ASSERT_EQ(dialog.trackview->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.trackview->headerItem()->text(2), QStringLiteral("Instrument"));
    EXPECT_EQ(dialog.trackview->topLevelItem(1)->text(1), QStringLiteral("Fl\u00f6te"));
    EXPECT_EQ(dialog.trackview->topLevelItem(0)->text(2), QStringLiteral("Stimme"));
    // ChosenStaves is empty until rows are selected. Button1Click selects every row and
    // Button2Click clears them all again.
    EXPECT_TRUE(dialog.ChosenStaves().empty());
    dialog.Button1Click();
    EXPECT_EQ(dialog.ChosenStaves(), (std::vector<int> { 0, 1, 2 }));
    dialog.Button2Click();
    EXPECT_TRUE(dialog.ChosenStaves().empty());
    // Rows are selected as 2 and then 0, yet the result is {0, 2}, so ChosenStaves follows row
    // order, not selection order.
    dialog.trackview->topLevelItem(2)->setSelected(true);
    dialog.trackview->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(dialog.ChosenStaves(), (std::vector<int> { 0, 2 }));
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("Alle &Stimmen ausw\u00e4hlen"));
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("&Abbruch"));
    // The picture is saved only when MVD_DIALOG_SHOT names a file. Otherwise the test writes
    // nothing.
    const QImage shot = dialog.grab().toImage();
    if (const char* out = std::getenv("MVD_DIALOG_SHOT"))
        shot.save(QString::fromLocal8Bit(out));
}

TEST(CapImportDlgTest, TheHookAsksAndCancelImportsNothing)
{
    App();
    // Sets CapellaStaffChoiceHook, which is set back to nullptr at the end so later tests do not
    // reach this dialog.
    InstallCapellaStaffDialog();
    for (const bool ok : { true, false }) {
        // The dialog closes itself once it is shown: all rows, then OK or cancel.
        QTimer::singleShot(0, [ok] {
            // The zero-delay timer fires only once the hook's modal loop runs, so the active modal
            // widget is the import dialog.
            auto* dialog = qobject_cast<TcapImportDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->Button1->click();
            (ok ? dialog->OkButton : dialog->CancelButton)->click();
        });
        std::vector<int> chosen;
        // The hook returns true only on OK and fills chosen only then. On cancel, chosen stays
        // empty.
        EXPECT_EQ(CapellaStaffChoiceHook()("x.cap", Staves(), chosen), ok);
        EXPECT_EQ(chosen, ok ? (std::vector<int> { 0, 1, 2 }) : std::vector<int> {});
    }
    CapellaStaffChoiceHook() = nullptr;
}

} // namespace
} // namespace mvd
