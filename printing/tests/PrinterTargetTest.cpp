// Print jobs through QPrinter: into a print file, to a queue (a fake
// scheduler) as one PDF per job, and refused, with the queue named, by a
// queue that is gone, stopped or closed.
#include "Hooks.h"
#include "MusicFont.h"
#include "PageOutput.h"
#include "PageTarget.h"
#include "PrinterPageTarget.h"
#include "PrinterService.h"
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

#include <algorithm>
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
        SetPrinterService(nullptr);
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

TEST_F(PrinterTargetTest, AQueueThatTakesNoJobIsNamedWithTheSchedulersReason)
{
    const struct {
        const char* Case;
        const char* Queue; // chosen in the dialog; empty: the default
        const char* Default;
        TQueueProblem Problem; // of the queue "Buero"
        const char* SubmitProblem;
        const char* Warning;
    } cases[] = {
        { "deleted", "Weg", "", {}, "",
            "Der Drucker \"Weg\" ist nicht erreichbar: The printer or class does not exist." },
        { "stopped", "Buero", "", { TQueueProblem::Stopped, "Papierstau" }, "",
            "Der Drucker \"Buero\" ist angehalten: Papierstau" },
        { "stopped without a word", "", "Buero", { TQueueProblem::Stopped, "" }, "",
            "Der Drucker \"Buero\" ist angehalten." },
        { "rejecting", "Buero", "", { TQueueProblem::Rejecting, "Wartung \u00fcber Nacht" }, "",
            "Der Drucker \"Buero\" nimmt keine Auftr\xE4ge an: Wartung \xFC"
            "ber Nacht" },
        { "the job refused", "Buero", "", {}, "Forbidden",
            "Der Drucker \"Buero\" nimmt den Auftrag nicht an: Forbidden" },
        { "no queue chosen and no default", "", "", {}, "", "Es ist kein Drucker eingerichtet." },
    };
    for (const auto& c : cases) {
        auto fake = std::make_unique<TFakePrinterService>();
        TFakePrinterService& service = *fake;
        service.Queues = { "Buero", "Keller" };
        service.Default = c.Default;
        service.Problems["Buero"] = c.Problem;
        service.SubmitProblem = c.SubmitProblem;
        SetPrinterService(std::move(fake));
        SelectedPrinter() = QString::fromLatin1(c.Queue);
        std::vector<std::string> warnings;
        MainWindowHooks().ShowWarning = [&](const std::string& text) { warnings.push_back(text); };
        view.ZoomNum = 77;
        EXPECT_FALSE(PrintPages(view, PrintDialogDefaults(), 0)) << c.Case;
        EXPECT_EQ(warnings,
            std::vector<std::string> {
                "Der Druck konnte nicht ausgef\xFChrt werden. " + std::string(c.Warning) })
            << c.Case;
        EXPECT_TRUE(service.Submitted.empty()) << c.Case;
        EXPECT_TRUE(messages.empty()) << c.Case;
        EXPECT_FALSE(Modes.NoUpdate) << c.Case;
        EXPECT_EQ(view.ZoomNum, 77) << c.Case;
    }
    SetPrinterService(nullptr);
    // No job's file is left behind.
    EXPECT_TRUE(QDir::temp().entryList({ QStringLiteral("melvard-druck-*") }).isEmpty());
}

TEST_F(PrinterTargetTest, AJobReachesTheQueueAsOnePdfOfItsPages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    auto fake = std::make_unique<TFakePrinterService>();
    TFakePrinterService& service = *fake;
    service.Queues = { "Buero", "Keller" };
    service.Default = "Keller";
    SetPrinterService(std::move(fake));
    TPrintRequest request = PrintDialogDefaults();
    request.FromPage = 2;
    request.ToPage = 3;
    request.Copies = 2;
    request.Collate = 1;
    ASSERT_TRUE(PrintPages(view, request, 0)) << (messages.empty() ? "" : messages[0]);
    // Collated copies on paper are jobs of their own, on the default queue.
    ASSERT_EQ(service.Submitted.size(), 2u);
    for (const auto& job : service.Submitted) {
        EXPECT_EQ(job.Queue, "Keller");
        EXPECT_EQ(job.Title, "Druckprobe");
        EXPECT_NE(std::find(job.Options.begin(), job.Options.end(),
                      std::make_pair(std::string("media"), std::string("A4"))),
            job.Options.end());
        const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(job.Pdf.data(), static_cast<qint64>(job.Pdf.size()));
        file.close();
        const std::string info = RunTool(QStringLiteral("pdfinfo"), { pdf });
        EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
        EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
    }
    SetPrinterService(nullptr);
    EXPECT_TRUE(QDir::temp().entryList({ QStringLiteral("melvard-druck-*") }).isEmpty());
}

TEST_F(PrinterTargetTest, APrintFileInAMissingFolderIsRefused)
{
    TPrintRequest request = PrintDialogDefaults();
    request.ToFile = 1;
    request.FileName = dir.filePath(QStringLiteral("fehlt/druck.prn")).toStdString();
    std::vector<std::string> warnings;
    MainWindowHooks().ShowWarning = [&](const std::string& text) { warnings.push_back(text); };
    EXPECT_FALSE(PrintPages(view, request, 0));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(
        warnings[0].rfind(
            "Der Druck konnte nicht ausgef\xFChrt werden. Die Datei kann nicht geschrieben werden: ", 0),
        0u);
}

} // namespace
} // namespace mvd::test
