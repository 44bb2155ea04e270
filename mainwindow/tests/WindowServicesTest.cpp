// Status panel, tool-bar placement and the manual.
#include "MainWindowTestSupport.h"
#include "ModalWatch.h"

#include "EinstellungenForm.h"

#include <QApplication>
#include <QPushButton>
#include <QToolBar>

namespace mvd {
namespace {

class WindowServicesTest : public test::MainWindowTest { };

TEST_F(WindowServicesTest, AnEmptyNoticeClearsPanelFour)
{
    Tgrundwindow& w = Start();
    MainWindowHooks().warnung("Ebene voll");
    EXPECT_EQ(w.StatusPanel(4), QStringLiteral("Ebene voll"));
    w.warnung(QString());
    EXPECT_TRUE(w.StatusPanel(4).isEmpty());
}

TEST_F(WindowServicesTest, AToolBarBelowTheDockLandsInside)
{
    test::WriteText(SettingsFile(),
        "[Start]\nToolzeilen=2\nToolbar1=30,100\nToolbar2=5\nToolbar3=7,5\n[DIRECTORIES]\nsource="
            + options.Paths.ProgramFolder + "\n");
    Tgrundwindow& w = Start();
    for (QToolBar* bar : w.Toolbars)
        bar->hide();
    w.Toolbars[0]->show();
    w.RestoreToolbarPositions();
    // Two rows of the dock; the bar lands in the last one, wholly inside.
    const int row = w.AdvDockPanel1->height() / 2;
    EXPECT_GE(row, 28);
    EXPECT_EQ(w.Toolbars[0]->pos(), QPoint(30, row));
    EXPECT_LE(w.Toolbars[0]->geometry().bottom(), w.AdvDockPanel1->height() - 1);
    // Hidden bars keep their entries, and are written back unchanged; a
    // bar shown before keeps the place it had (the first row).
    w.SaveToolbarPositions();
    EXPECT_EQ(Settings.ToolbarPlacements[2].Left, 7);
    EXPECT_EQ(Settings.ToolbarPlacements[2].Top, 5);
    ASSERT_TRUE(Close());
    const TMemIniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadString("Start", "Toolbar1", ""), "30," + std::to_string(row));
    EXPECT_EQ(ini.ReadString("Start", "Toolbar2", ""), "0,0");
    EXPECT_EQ(ini.ReadString("Start", "Toolbar3", ""), "7,5");
}

// "Position der Toolbars jetzt zurücksetzen" moves the bars while the
// settings dialog is still open, and "Abbrechen" keeps them there.
TEST_F(WindowServicesTest, TheToolBarResetMovesTheBarsAtOnce)
{
    test::WriteText(SettingsFile(),
        "[Start]\nToolzeilen=2\nToolbar1=30,0\n[DIRECTORIES]\nsource=" + options.Paths.ProgramFolder + "\n");
    Tgrundwindow& w = Start();
    for (QToolBar* bar : w.Toolbars)
        bar->hide();
    w.Toolbars[0]->show();
    w.RestoreToolbarPositions();
    ASSERT_EQ(w.Toolbars[0]->pos(), QPoint(30, 0));
    QPoint whileOpen(-1, -1);
    test::TModalQueue<TEinstellungenForm> answers({ [&](TEinstellungenForm& form) {
        form.BitBtn2->click();
        whileOpen = w.Toolbars[0]->pos();
        form.reject();
    } });
    w.einstellungenactnExecute();
    ASSERT_TRUE(answers.Done()) << "the settings did not open";
    EXPECT_EQ(whileOpen, QPoint(0, 0));
    EXPECT_EQ(w.Toolbars[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(Settings.ToolbarPlacements[0].Left, 0);
}

TEST_F(WindowServicesTest, TheManual)
{
    Tgrundwindow& w = Start();
    QString opened;
    w.OpenManual = [&](const QString& file) {
        opened = file;
        return true;
    };
    Settings.Handbuch = options.Paths.InstallFolder + "fehlt.pdf";
    w.HelpActionExecute();
    EXPECT_TRUE(Shown(QStringLiteral("Handbuchdatei nicht gefunden!")));
    EXPECT_TRUE(opened.isEmpty());
    // A relative name is a file of the installation folder.
    test::WriteText(options.Paths.InstallFolder + "handbuch.pdf", "%PDF");
    Settings.Handbuch = options.Paths.InstallFolder + "handbuch.pdf";
    w.HelpActionExecute();
    EXPECT_EQ(opened, QString::fromStdString(options.Paths.InstallFolder + "handbuch.pdf"));
}

TEST_F(WindowServicesTest, EveryShownTextGoesToStandardError)
{
    Start();
    ::testing::internal::CaptureStderr();
    TMessageService::Instance().ShowTaskDialog(
        QStringLiteral("Startup failed"), 3, QStringLiteral("INI-File fehlt"), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "melvard: Startup failed - INI-File fehlt\n");
}

} // namespace
} // namespace mvd
