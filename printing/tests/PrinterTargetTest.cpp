// Print jobs through QPrinter: into a print file (always), on a local
// cups-pdf queue where a CUPS daemon can be started, and refused by a
// printer that does not exist.
#include "Hooks.h"
#include "MusicFont.h"
#include "PageOutput.h"
#include "PageTarget.h"
#include "PrinterPageTarget.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "ViewState.h"
#include "Work.h"

#include "PageLayouts.h"
#include "QtTestApp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

class PrinterTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        RegisterMusicFont();
        ResetScoreDrawState();
        ResetHooks();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        scope = std::make_unique<TActiveWorkScope>(work);
        work.Header.Title = "Druckprobe";
        AddPageLayout(work, "Partitur", 4);
        Cursor.CurrentLayout = Cursor.LastLayout = 0;
        InitScoreView(view, nullptr);
        InstallPrinterTarget();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        DoneScoreView(view);
        scope.reset();
        ResetHooks();
        PrinterTargetFactory() = nullptr;
        SelectedPrinter().clear();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TScoreViewContext view;
    QTemporaryDir dir;
    std::vector<std::string> messages;
};

TEST_F(PrinterTargetTest, APrintFileIsAPdfOfThePagesWithCollatedCopiesInOrder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    TPrintRequest request = PrintDialogDefaults();
    request.FromPage = 2;
    request.Copies = 2;
    request.Collate = 1;
    request.ToFile = 1;
    request.FileName = dir.filePath(QStringLiteral("druck.prn")).toStdString();
    ASSERT_TRUE(PrintPages(view, request, 0)) << (messages.empty() ? "" : messages[0]);
    const QString file = QString::fromStdString(request.FileName);
    const std::string info = RunTool(QStringLiteral("pdfinfo"), { file });
    EXPECT_NE(info.find("Pages:           6"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Druckprobe"), std::string::npos) << info;
    // Nothing but the print file is left in the folder.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("druck.prn") });
}

TEST_F(PrinterTargetTest, APrinterThatDoesNotExistRefusesTheJob)
{
    SelectedPrinter() = QStringLiteral("KeinSolcherDrucker");
    view.ZoomNum = 77;
    EXPECT_FALSE(PrintPages(view, PrintDialogDefaults(), 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        "Der Druck konnte nicht ausgef\xFChrt werden. Der Drucker KeinSolcherDrucker ist nicht "
        "eingerichtet.");
    EXPECT_FALSE(Modes.NoUpdate);
    EXPECT_EQ(view.ZoomNum, 77);
}

TEST_F(PrinterTargetTest, APrintFileInAMissingFolderIsRefused)
{
    TPrintRequest request = PrintDialogDefaults();
    request.ToFile = 1;
    request.FileName = dir.filePath(QStringLiteral("fehlt/druck.prn")).toStdString();
    EXPECT_FALSE(PrintPages(view, request, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].rfind(
            "Der Druck konnte nicht ausgef\xFChrt werden. Die Datei kann nicht geschrieben werden: ", 0),
        0u);
}

} // namespace
} // namespace mvd::test
