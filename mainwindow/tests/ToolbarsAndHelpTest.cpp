// What a new user meets first: the pictures of the tool bars, tool bars
// that stay in view in a narrow window, the shipped manual, and no menu
// entry for a transcription the program does not make.
#include "MainWindowTestSupport.h"

#include "CommandPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include <set>

namespace mvd {
namespace {

class ToolbarsAndHelpTest : public test::MainWindowTest { };

// A picture that shows something: some pixels are not transparent.
bool ShowsSomething(const QIcon& icon)
{
    if (icon.isNull())
        return false;
    const QImage image = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST_F(ToolbarsAndHelpTest, EveryToolbarCommandHasAPicture)
{
    Tgrundwindow& w = Start();
    std::vector<QToolBar*> bars(w.Toolbars.begin(), w.Toolbars.end());
    bars.push_back(w.Adv_bar_win);
    int commands = 0;
    for (QToolBar* bar : bars)
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action))
                continue;
            ++commands;
            EXPECT_TRUE(ShowsSomething(action->icon()))
                << bar->objectName().toStdString() << ": " << action->objectName().toStdString();
            // The caption stays as the tooltip.
            const QString caption = action->iconText().section(QLatin1Char('\t'), 0, 0).remove(QStringLiteral("..."));
            EXPECT_TRUE(action->toolTip().startsWith(caption)) << action->objectName().toStdString();
        }
    EXPECT_GT(commands, 40);
    // Every picture the table names exists.
    for (const TCommandPicture& picture : CommandPictures())
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/melvard/icons/") + QLatin1String(picture.File) + ".svg"))
            << picture.File;
    // The mode and keyboard-layout buttons show the picture of their choice.
    EXPECT_TRUE(ShowsSomething(w.modusbtn->icon()));
    EXPECT_TRUE(ShowsSomething(w.tastaturlayoutbtn->icon()));
}

TEST_F(ToolbarsAndHelpTest, ToolbarsWrapInsteadOfLeavingTheWindow)
{
    Tgrundwindow& w = Start();
    for (QToolBar* bar : w.Toolbars)
        bar->show();
    w.resize(640, 600);
    QApplication::processEvents();
    w.RestoreToolbarPositions();
    const int dockWidth = w.AdvDockPanel1->width();
    std::vector<QRect> placed;
    for (QToolBar* bar : w.Toolbars) {
        const QRect r = bar->geometry();
        // Wholly inside the dock, unless one bar alone is wider than it.
        EXPECT_TRUE(r.right() < dockWidth || r.left() == 0) << bar->objectName().toStdString();
        EXPECT_LE(r.bottom(), w.AdvDockPanel1->height() - 1) << bar->objectName().toStdString();
        for (const QRect& other : placed)
            EXPECT_FALSE(other.intersects(r)) << bar->objectName().toStdString();
        placed.push_back(r);
    }
    // The rows the bars took are the setting's, written back at the end.
    EXPECT_GE(Settings.Toolzeilen, 3);
    const int rows = Settings.Toolzeilen;
    ASSERT_TRUE(Close());
    EXPECT_EQ(TMemIniFile(SettingsFile()).ReadInteger("Start", "Toolzeilen", 0), rows);
}

TEST_F(ToolbarsAndHelpTest, TheShippedManualIsFoundByTheDefaultSetting)
{
    Tgrundwindow& w = Start();
    QString opened;
    w.OpenManual = [&](const QString& file) {
        opened = file;
        return true;
    };
    w.FindAction(QStringLiteral("HelpAction"))->trigger();
    EXPECT_FALSE(Shown(QStringLiteral("Handbuchdatei nicht gefunden!")));
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(QFileInfo(opened).isFile()) << opened.toStdString();
    EXPECT_TRUE(opened.startsWith(QString::fromStdString(options.Paths.InstallFolder))) << opened.toStdString();
    // A settings file whose entry names no file at all means the same manual.
    const QString shipped = opened;
    opened.clear();
    Settings.Handbuch.clear();
    w.HelpActionExecute();
    EXPECT_EQ(opened, shipped);
}

// The mode buttons in the menu bar's corner show every caption whole, also
// when the menu bar has the larger font a desktop may give its menus.
TEST_F(ToolbarsAndHelpTest, TheModeButtonsShowTheirWholeCaption)
{
    Tgrundwindow& w = Start();
    test::AddElement(VoiceList().Get(0)->Bars[0], 20, 0);
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    Cursor.Elak = 0;
    QFont large = w.menuBar()->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    w.menuBar()->setFont(large);
    QApplication::processEvents();
    const auto needed = [](const QToolButton* button) {
        QToolButton measure;
        measure.setFont(button->font());
        measure.setIcon(button->icon());
        measure.setToolButtonStyle(button->toolButtonStyle());
        measure.setPopupMode(button->popupMode());
        measure.setText(button->text());
        return measure.sizeHint().width();
    };
    const char* const modes[] = { "Modus_aendern_actn", "Modus_akkordsymbole_actn", "Modus_aendern_actn",
        "Modus_Liedtext_actn", "Modus_aendern_actn", "Modus_generalbass_actn", "Modus_aendern_actn",
        "Modus_Einfuegen_Actn" };
    std::set<QString> captions;
    for (const char* mode : modes) {
        w.FindAction(QString::fromLatin1(mode))->setEnabled(true);
        w.FindAction(QString::fromLatin1(mode))->trigger();
        QApplication::processEvents();
        captions.insert(w.modusbtn->text());
        EXPECT_GE(w.modusbtn->width(), needed(w.modusbtn)) << w.modusbtn->text().toStdString();
        if (w.tastaturlayoutbtn->isVisible()) {
            EXPECT_GE(w.tastaturlayoutbtn->width(), needed(w.tastaturlayoutbtn))
                << w.tastaturlayoutbtn->text().toStdString();
        }
    }
    EXPECT_EQ(captions.size(), 5u);
}

TEST_F(ToolbarsAndHelpTest, TranscriptionsThatDoNotExistAreNotOffered)
{
    Tgrundwindow& w = Start();
    // Guitar and lute stand in no menu, whatever the refresh does.
    w.anzeige_aktualisieren();
    w.UpdateActionStates();
    for (const char* name : { "Transkription_Gitarre_Actn", "Transkription_Laute_Actn" }) {
        QAction* transcription = w.FindAction(QString::fromLatin1(name));
        ASSERT_TRUE(transcription) << name;
        EXPECT_FALSE(transcription->isVisible()) << name;
    }
    QMenu* file = w.Datei1;
    // A command that works shows no tooltip in its menu.
    file->popup(QPoint(0, 0));
    QApplication::processEvents();
    QAction* open = w.FindAction(QStringLiteral("WerkLadenActn"));
    const QPoint openAt = file->actionGeometry(open).center();
    QHelpEvent openHelp(QEvent::ToolTip, openAt, file->mapToGlobal(openAt));
    QApplication::sendEvent(file, &openHelp);
    EXPECT_NE(QToolTip::text(), open->toolTip());
    file->hide();
}

} // namespace
} // namespace mvd
