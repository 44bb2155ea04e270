// Layout pages leaving the program: the page loop on a recording target,
// PDF files read by poppler's tools, page metafiles read by an independent
// reader, and the page on the clipboard.
#include "PageOutput.h"
#include "EmfDevice.h"
#include "Hooks.h"
#include "MusicFont.h"
#include "PageTarget.h"
#include "ProcessState.h"
#include "RecordingPageTarget.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "TextCodec.h"
#include "ViewState.h"
#include "Work.h"

#include "FileSizeLimit.h"
#include "PageLayouts.h"
#include "QtTestApp.h"
#include "TestFiles.h"
#include "ViewWorks.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace mvd::test {
namespace {

// Waits up to a minute and returns only standard output; a tool that fails or is not there gives
// an empty string, which the later finds then report.
std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

bool HavePoppler()
{
    // Only pdfinfo is looked up; the tests also run pdffonts, pdftotext and pdftocairo when it is
    // there.
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

class PageOutputTest : public ::testing::Test {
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
        // Messages and warnings are collected for the tests to compare.
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        MainWindowHooks().ShowWarning = [this](const std::string& text) { warnings.push_back(text); };
        scope = std::make_unique<TActiveWorkScope>(work);
        // The title carries bytes that the PDF title and the metafile description must show as
        // UTF-8 characters.
        work.Header.Title = "Kleine Suite f\xFCr \x84"
                            "Bl\xE4ser\x93 \x80";
        // Two layouts: "Partitur" of 5 pages, and "Stimmen" of 2 pages at 842 x 595 whose pages
        // EveryLayoutAndItsOwnPageSizes finds numbered 7 and 8.
        AddPageLayout(work, "Partitur", 5);
        AddPageLayout(work, "Stimmen", 2, 842, 595, 7);
        Cursor.CurrentLayout = Cursor.LastLayout = 0;
        Cursor.aktzeile = 3;
        Cursor.Stiak = 2;
        ViewState.PageViewMarginX = 160;
        ViewState.PageViewMarginY = 240;
        InitScoreView(view, nullptr);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        DoneScoreView(view);
        scope.reset();
        ResetHooks();
        // The printer factory and PDF printer are global; resetting them keeps one test's target
        // out of the next.
        PrinterTargetFactory() = nullptr;
        PdfPrinter() = TPdfPrinter {};
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
    }

    QString PrintPdf(TPrintRequest request, const QString& name = QStringLiteral("out.pdf"))
    {
        // With 1 as the last argument PrintPages writes the PDF to PdfPrinter().FileName; the last
        // message, if any, explains a failure.
        PdfPrinter().FileName = dir.filePath(name);
        EXPECT_TRUE(PrintPages(view, request, 1)) << (messages.empty() ? "" : messages.back());
        return PdfPrinter().FileName;
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TScoreViewContext view;
    // The messages of an output on a disk that is full (its files may grow
    // to `limit` bytes), each followed by "|"; "done|" first when the output
    // did not fail.
    std::string MessagesUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& output)
    {
        // Messages are cleared inside the run, so the string holds only that output's messages.
        return InChildUnderFileSizeLimit(limit, [&] {
            messages.clear();
            std::string said = output() ? "done|" : "";
            for (const std::string& m : messages)
                said += m + "|";
            return said;
        });
    }

    QTemporaryDir dir;
    std::vector<std::string> messages;
    std::vector<std::string> warnings; // a failed print job's
};

// Runs the page loop of a request on one recording target, as a job would.
struct TLoopRun {
    // Page numbers in the order the job started them, once per printed copy; Documents counts
    // BeginDocument calls, one for each job.
    std::vector<int> Pages;
    int Documents = 0;
};

// Records into the caller's vector and counter by reference, so the counts outlive the target,
// which the print job owns.
class TCountingTarget : public TRecordingPageTarget {
public:
    TCountingTarget(int kind, std::vector<int>& pages, int& documents)
        : TRecordingPageTarget(kind)
        , pages_(pages)
        , documents_(documents)
    {
    }
    void StartPage(int page, int32_t width, int32_t height) override
    {
        TRecordingPageTarget::StartPage(page, width, height);
        pages_.push_back(page);
    }
    // Counts the document without calling the base class.
    void BeginDocument() override { ++documents_; }
    // The destination named in the status line after a job.
    QString Destination() const override { return QStringLiteral("Probe"); }

private:
    std::vector<int>& pages_;
    int& documents_;
};

TLoopRun RunJob(TScoreViewContext& view, const TPrintRequest& request, int mode)
{
    TLoopRun run;
    // Each job gets a counting target of the given mode that adds to run.
    PrinterTargetFactory() = [&](const TPrinterJob&) {
        return std::unique_ptr<TPageTarget>(
            std::make_unique<TCountingTarget>(mode, run.Pages, run.Documents));
    };
    // 0 as the last argument prints through PrinterTargetFactory.
    EXPECT_TRUE(PrintPages(view, request, 0));
    return run;
}

TEST_F(PageOutputTest, PageLoopTakesRangesParityAndCopiesAsTheDialogSetsThem)
{
    struct TCase {
        const char* Name;
        int From;
        int To;
        bool Even;
        bool Odd;
        int Copies;
        bool Collate;
        std::vector<int> Pages;
        int Documents;
    };
    // Without collating one job prints each page Copies times; collated, each copy is its own job.
    // ToPage 999 stops at the last of 5 pages, a start beyond the end or above ToPage prints
    // nothing yet still opens one document, and copies of 0 or below count as one.
    const std::vector<TCase> cases = {
        { "three copies not collated", 1, 2, true, true, 3, false, { 1, 1, 1, 2, 2, 2 }, 1 },
        { "three copies collated: three jobs", 1, 2, true, true, 3, true, { 1, 2, 1, 2, 1, 2 }, 3 },
        { "odd pages only", 1, 999, false, true, 1, false, { 1, 3, 5 }, 1 },
        { "even pages only", 1, 999, true, false, 1, false, { 2, 4 }, 1 },
        { "to 999 gives every page", 1, 999, true, true, 1, false, { 1, 2, 3, 4, 5 }, 1 },
        { "from beyond the last page", 6, 999, true, true, 1, false, {}, 1 },
        { "from above to", 4, 2, true, true, 1, false, {}, 1 },
        { "copies 0 count as one", 2, 3, true, true, 0, false, { 2, 3 }, 1 },
        { "negative copies count as one", 5, 5, true, true, -4, true, { 5 }, 1 },
    };
    for (const TCase& c : cases) {
        TPrintRequest request = PrintDialogDefaults();
        request.FromPage = c.From;
        request.ToPage = c.To;
        request.EvenPages = c.Even;
        request.OddPages = c.Odd;
        request.Copies = c.Copies;
        request.Collate = c.Collate;
        TLoopRun run;
        PrinterTargetFactory() = [&](const TPrinterJob&) {
            return std::unique_ptr<TPageTarget>(
                std::make_unique<TCountingTarget>(0, run.Pages, run.Documents));
        };
        messages.clear();
        std::string status;
        // Catches the status line a finished job writes.
        MainWindowHooks().warnung = [&status](const std::string& text) { status = text; };
        // A range without pages is a job that printed nothing: reported.
        const bool printed = PrintPages(view, request, 0);
        EXPECT_EQ(printed, !c.Pages.empty()) << c.Name;
        EXPECT_EQ(run.Pages, c.Pages) << c.Name;
        EXPECT_EQ(run.Documents, c.Documents) << c.Name;
        // The view's copy count is back at 1 after every job.
        EXPECT_EQ(view.Copies, 1) << c.Name;
        // A job that went to the queue says so, its pages counted.
        const size_t n = c.Pages.size();
        // The status line counts the pages, singular for one page, and stays empty when nothing
        // was printed.
        EXPECT_EQ(status,
            printed ? "Gedruckt: " + std::to_string(n) + (n == 1 ? " Seite an Probe" : " Seiten an Probe") : "")
            << c.Name;
    }
}

TEST_F(PageOutputTest, TheJobsRequestShiftAndScaleReachEveryPageAndNoMore)
{
    std::vector<TRecordedPage> pages;
    int32_t zoomNum = 0;
    int32_t zoomDen = 0;
    PrinterTargetFactory() = [&](const TPrinterJob&) {
        // Keeps each finished page and the view's zoom at that moment.
        struct TKeeping : TRecordingPageTarget {
            TKeeping(std::vector<TRecordedPage>& out, TScoreViewContext& view, int32_t& num, int32_t& den)
                : TRecordingPageTarget(0, 1200)
                , out_(out)
                , view_(view)
                , num_(num)
                , den_(den)
            {
            }
            void EndPage() override
            {
                TRecordingPageTarget::EndPage();
                out_.push_back(Pages.back());
                num_ = view_.ZoomNum;
                den_ = view_.ZoomDen;
            }
            std::vector<TRecordedPage>& out_;
            TScoreViewContext& view_;
            int32_t& num_;
            int32_t& den_;
        };
        return std::unique_ptr<TPageTarget>(std::make_unique<TKeeping>(pages, view, zoomNum, zoomDen));
    };
    TPrintRequest request = PrintDialogDefaults();
    // From page 4 of 5: pages 4 and 5.
    request.FromPage = 4;
    request.RunningCount = true;
    request.ShiftX = 10;
    request.ShiftY = -5;
    request.Scale = 80;
    ASSERT_TRUE(PrintPages(view, request, 0));
    ASSERT_EQ(pages.size(), 2u);
    for (const TRecordedPage& page : pages) {
        EXPECT_TRUE(page.RunningCount);
        // Model 0 is the paper's edge, moved by the shift in points.
        EXPECT_EQ(page.MarginX, 80);
        EXPECT_EQ(page.MarginY, -40);
    }
    // 80 percent at 1200 dpi.
    EXPECT_EQ(zoomNum, 800);
    // At 1200 dpi and 80 percent a model inch of 576 units becomes 960 pixels, and 960 / 576 = 800
    // / 480.
    EXPECT_EQ(zoomDen, 480);
    EXPECT_EQ(ViewState.CurrentPrintRequest, nullptr);
}

TEST_F(PageOutputTest, RecordedPagesCarrySizeShiftWatermarkAndTheStateRestored)
{
    TRecordingPageTarget target(1);
    TPrintRequest request = PrintDialogDefaults();
    request.WatermarkText = "ENTWURF \x84"
                            "Probe\x93";
    request.ShiftX = 10;
    // An extreme shift; the margins it moves must still be restored.
    request.ShiftY = -1000000000;
    request.RunningCount = true;
    // Set by hand, as a print job would, so RenderPages applies the request's watermark and shift.
    ViewState.CurrentPrintRequest = &request;
    TCanvas canvas(target.Painter());
    TDrawContext c;
    InitDrawContext(c, &canvas, 1000, 1000);
    view.ZoomDen = view.ZoomNum = 1000;
    target.BeginDocument();
    // Pages 2 to 3 of the current layout.
    const TRenderedPages rendered = RenderPages(view, c, QRect(0, 0, 30000, 30000), 2, 3, target);
    target.EndDocument();
    ViewState.CurrentPrintRequest = nullptr;
    EXPECT_EQ(rendered.Drawn, 2);
    ASSERT_EQ(target.Pages.size(), 2u);
    for (const TRecordedPage& page : target.Pages) {
        EXPECT_EQ(page.Width, 595 * 8);
        EXPECT_EQ(page.Height, 842 * 8);
        EXPECT_TRUE(
            page.Lines.join(u'\n').contains(QString::fromUtf8("ENTWURF \xE2\x80\x9EProbe\xE2\x80\x9C")));
    }
    // Everything the loop moved is back.
    EXPECT_EQ(ViewState.PageViewMarginX, 160);
    EXPECT_EQ(ViewState.PageViewMarginY, 240);
    EXPECT_EQ(Cursor.aktzeile, 3);
    EXPECT_EQ(Cursor.CurrentLayout, 0);
    EXPECT_FALSE(Modes.NoUpdate);
    EXPECT_FALSE(ViewState.RenderingOutput);
}

TEST_F(PageOutputTest, EveryLayoutAndItsOwnPageSizes)
{
    TRecordingPageTarget target;
    TCanvas canvas(target.Painter());
    TDrawContext c;
    InitDrawContext(c, &canvas, 1000, 1000);
    target.BeginDocument();
    // -1 and 0 put out every layout, each page at its own layout's size.
    RenderPages(view, c, QRect(0, 0, 30000, 30000), -1, 0, target);
    target.EndDocument();
    std::vector<std::pair<int, int32_t>> pages;
    for (const TRecordedPage& page : target.Pages)
        pages.emplace_back(page.Number, page.Width);
    const std::vector<std::pair<int, int32_t>> expected
        = { { 1, 4760 }, { 2, 4760 }, { 3, 4760 }, { 4, 4760 }, { 5, 4760 }, { 7, 6736 }, { 8, 6736 } };
    EXPECT_EQ(pages, expected);
}

TEST_F(PageOutputTest, AFailureOnPageTwoRestoresTheViewAndReportsTheJob)
{
    Modes.NoUpdate = false;
    // State changed before the job, checked unchanged after the failure.
    Cursor.Stiak = 4;
    view.ZoomNum = 123;
    view.ZoomDen = 250;
    int starts = 0;
    PrinterTargetFactory() = [&](const TPrinterJob&) {
        auto target = std::make_unique<TRecordingPageTarget>(0);
        // The target fails when page 2 starts.
        target->FailAtPage = 2;
        ++starts;
        return std::unique_ptr<TPageTarget>(std::move(target));
    };
    bool progressOpen = false;
    MainWindowHooks().ProgressBegin = [&](const std::string& caption, bool visible) {
        progressOpen = true;
        // The progress caption is the program's title string, shown visibly during the job.
        EXPECT_EQ(caption, "MELVARD 2.00 - Build 198");
        EXPECT_TRUE(visible);
    };
    MainWindowHooks().ProgressEnd = [&] { progressOpen = false; };
    EXPECT_FALSE(PrintPages(view, PrintDialogDefaults(), 0));
    // One target only: the job is not started again after the failure.
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(messages.empty());
    // The warning starts with the print failure's lead text; no message is shown besides it.
    EXPECT_EQ(warnings[0].rfind("Der Druck konnte nicht ausgef\xFChrt werden. ", 0), 0u) << warnings[0];
    EXPECT_FALSE(progressOpen);
    EXPECT_FALSE(Modes.NoUpdate);
    EXPECT_EQ(ViewState.CurrentPrintRequest, nullptr);
    EXPECT_EQ(ViewState.PageViewMarginX, 160);
    EXPECT_EQ(ViewState.PageViewMarginY, 240);
    EXPECT_EQ(Cursor.Stiak, 4);
    EXPECT_EQ(Cursor.aktzeile, 3);
    EXPECT_EQ(Cursor.CurrentLayout, 0);
    EXPECT_EQ(view.ZoomNum, 123);
    EXPECT_EQ(view.ZoomDen, 250);
}

TEST_F(PageOutputTest, WithoutPrinterTheJobIsRefusedAndNothingChanges)
{
    // No printer factory is installed, so the job is refused with a warning.
    EXPECT_FALSE(PrintPages(view, PrintDialogDefaults(), 0));
    EXPECT_EQ(warnings,
        std::vector<std::string> {
            "Der Druck konnte nicht ausgef\xFChrt werden. Kein Drucker verf\xFCgbar." });
    EXPECT_FALSE(Modes.NoUpdate);
}

TEST_F(PageOutputTest, ALayoutWithoutPageSizeGivesAMessageAndNoPage)
{
    auto* setup = work.LayoutList.Get(0)->Items.Get(0)->As<TPageSetup>();
    // A page width of 0 on the first layout.
    setup->PageWidth = 0;
    TLoopRun run;
    PrinterTargetFactory() = [&](const TPrinterJob&) {
        return std::unique_ptr<TPageTarget>(std::make_unique<TCountingTarget>(0, run.Pages, run.Documents));
    };
    EXPECT_FALSE(PrintPages(view, PrintDialogDefaults(), 0));
    // No page is started for a layout without page size.
    EXPECT_TRUE(run.Pages.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
        "Der Druck konnte nicht ausgef\xFChrt werden. Das Layout \"Partitur\" hat eine Seite ohne Gr\xF6\xDF"
        "e.");
    // Of every layout, the others are still put out.
    messages.clear();
    TRecordingPageTarget target;
    TCanvas canvas(target.Painter());
    TDrawContext c;
    InitDrawContext(c, &canvas, 1000, 1000);
    // Putting out every layout skips "Partitur": its message is given and the 2 pages of "Stimmen"
    // are drawn.
    RenderPages(view, c, QRect(0, 0, 30000, 30000), -1, 0, target);
    EXPECT_EQ(target.Pages.size(), 2u);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(PageOutputTest, PdfPagesFontsAndTextsReadByPoppler)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils are not installed";
    TPrintRequest request = PrintDialogDefaults();
    // Odd pages only: 1, 3 and 5 of the five give three PDF pages, still at 595 x 842 with Scale
    // 0.
    request.EvenPages = 0;
    request.WatermarkText = "Vorabdruck \xA7 \x80";
    request.Scale = 0;
    const QString pdf = PrintPdf(request);
    const std::string info = RunTool(QStringLiteral("pdfinfo"), { pdf });
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595 x 842 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Melvard 2.0"), std::string::npos) << info;
    // The title as UTF-8 in the PDF's info.
    EXPECT_NE(info.find("Title:           Kleine Suite f\xC3\xBCr \xE2\x80\x9E"
                        "Bl\xC3\xA4ser\xE2\x80\x9C \xE2\x82\xAC"),
        std::string::npos)
        << info;
    const std::string fonts = RunTool(QStringLiteral("pdffonts"), { pdf });
    std::istringstream lines(fonts);
    std::string line;
    int listed = 0;
    // The first two lines of the pdffonts table are its header.
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2 || line.empty())
            continue;
        ++listed;
        // name type encoding emb sub uni object ID: Qt embeds subsets
        // without the tag that would make pdffonts say "sub".
        EXPECT_NE(line.find(" yes no  yes "), std::string::npos)
            << "not embedded with a Unicode map: " << line;
    }
    EXPECT_GT(listed, 0) << fonts;
    // The odd pages carry their own numbers, and every page the watermark.
    const std::vector<std::string> numbers = { "Seite 1", "Seite 3", "Seite 5" };
    // PDF page n holds layout page 2n - 1.
    for (int page = 1; page <= 3; ++page) {
        const std::string text = RunTool(QStringLiteral("pdftotext"),
            { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                QStringLiteral("-") });
        EXPECT_NE(text.find(numbers[size_t(page - 1)]), std::string::npos) << text;
        // The diagonal text comes out in pieces.
        std::string joined = text;
        // Spaces are removed because the diagonal watermark is split into pieces.
        std::erase_if(joined, [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); });
        EXPECT_NE(joined.find("Vorabdruck"), std::string::npos) << text;
        EXPECT_NE(joined.find("\xC2\xA7\xE2\x82\xAC"), std::string::npos) << text;
    }
}

// Two breaks in a row leave a blank page with its own number; the page
// after it keeps its content instead of moving up into the gap.
// A layout "Eine Zeile" of one page with one system line of a staff of
// two bars, made the layout to print.
void AddOneStaffLayout(TWork& work)
{
    // One voice with a note in each of two bars.
    TVoice* voice = AddViewVoice(work, "Fl\xF6te");
    for (int b = 0; b < 2; ++b)
        AddViewNote(AddViewBar(voice), 1, 2, 18);
    AddPageLayout(work, "Eine Zeile", 1);
    // The layout just added is the last in the list.
    TLayout& layout = *work.LayoutList.Get(work.LayoutList.Count() - 1);
    auto sheet = CreateItemSystemDef();
    AssignSystemDef(sheet.get(), &work.ConceptSystemDef);
    sheet->Id = 1;
    AddLayoutItem(layout, ItemSheetUse, std::move(sheet));
    TSystemLine line;
    line.LineEnd = 10;
    for (int16_t b = 0; b < 2; ++b)
        line.BarEntries.push_back({ 1, b, 40, 0, 0, {} });
    line.BarEntryCount = 2;
    AddLayoutItem(layout, ItemSystemLine, std::move(line));
    // The new layout is current and the cursor on its first line.
    Cursor.CurrentLayout = Cursor.LastLayout = work.LayoutList.Count() - 1;
    Cursor.aktzeile = 0;
}

// Staff lines stand as glyph pieces on the screen; on a page for output
// each line of a bar is one filled box, and a PDF holds it as one path.
TEST_F(PageOutputTest, StaffLinesLeaveAsWholeLinesOnVectorPages)
{
    AddOneStaffLayout(work);
    TRecordingPageTarget target(1);
    TCanvas canvas(target.Painter());
    TDrawContext c;
    InitDrawContext(c, &canvas, 1000, 1000);
    view.ZoomDen = view.ZoomNum = 1000;
    target.BeginDocument();
    RenderPages(view, c, QRect(0, 0, 30000, 30000), 1, 1, target);
    target.EndDocument();
    ASSERT_EQ(target.Pages.size(), 1u);
    const QStringList& lines = target.Pages[0].Lines;
    // No run of that music glyph code is recorded on the output page.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral(": #61 ")));
    int thinBoxes = 0;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("rect ")))
            continue;
        const QString a = line.section(u' ', 1, 1), b = line.section(u' ', 2, 2);
        const int w = b.section(u',', 0, 0).toInt() - a.section(u',', 0, 0).toInt();
        const int h = b.section(u',', 1, 1).toInt() - a.section(u',', 1, 1).toInt();
        // Counts rects at least 100 units wide and under 1/20 of their width high.
        thinBoxes += w > 100 && h > 0 && h * 20 < w;
    }
    EXPECT_GE(thinBoxes, 10) << lines.join(u'\n').toStdString(); // five lines, two bars

    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString pdf = PrintPdf(PrintDialogDefaults());
    const QString svg = dir.filePath(QStringLiteral("page.svg"));
    RunTool(QStringLiteral("pdftocairo"), { QStringLiteral("-svg"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), pdf, svg });
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    // The page's own paths, after the glyph definitions: a staff line is a
    // long thin box, where glyph pieces would be uses of a glyph.
    text = text.mid(text.lastIndexOf(QStringLiteral("</defs>")));
    int pdfLines = 0;
    const QRegularExpression path(QStringLiteral("<path[^>]* d=\"([^\"]*)\""));
    const QRegularExpression point(QStringLiteral("[ML] ([-0-9.]+) ([-0-9.]+)"));
    for (auto m = path.globalMatch(text); m.hasNext();) {
        const QString d = m.next().captured(1);
        // Paths with curves are glyph shapes, not boxes.
        if (d.contains(u'C'))
            continue;
        QList<double> xs, ys;
        for (auto p = point.globalMatch(d); p.hasNext();) {
            const auto at = p.next();
            xs.append(at.captured(1).toDouble());
            ys.append(at.captured(2).toDouble());
        }
        if (xs.size() < 4)
            continue;
        const double left = *std::min_element(xs.begin(), xs.end()), right = *std::max_element(xs.begin(), xs.end());
        const double top = *std::min_element(ys.begin(), ys.end()), bottom = *std::max_element(ys.begin(), ys.end());
        // A box has all its points on two x and two y values, and must be more than ten times as
        // wide as high.
        const bool box = std::all_of(xs.begin(), xs.end(), [&](double x) { return x == left || x == right; })
            && std::all_of(ys.begin(), ys.end(), [&](double y) { return y == top || y == bottom; });
        pdfLines += box && bottom > top && right - left > 10 * (bottom - top);
    }
    EXPECT_GE(pdfLines, 10);
}

TEST_F(PageOutputTest, ABlankPageStaysBlankAndTheNextKeepsItsContent)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils are not installed";
    AddPageLayout(work, "Mit leerer Seite", 2);
    TLayout& layout = *work.LayoutList.Get(work.LayoutList.Count() - 1);
    auto blank = std::make_unique<TLayoutItem>();
    blank->Kind = ItemPageBreak;
    blank->Payload = TPageBreakItem { 1, 0, 0 };
    // The break goes in at item index 3 of the new two-page layout.
    layout.Items.Insert(3, std::move(blank));
    Cursor.CurrentLayout = Cursor.LastLayout = work.LayoutList.Count() - 1;
    Cursor.aktzeile = 0;
    const QString pdf = PrintPdf(PrintDialogDefaults());
    EXPECT_NE(RunTool(QStringLiteral("pdfinfo"), { pdf }).find("Pages:           3"), std::string::npos);
    // Page 2 is the blank page and shows no page number; page 3 shows its own.
    const std::vector<std::string> expected = { "Seite 1", "", "Seite 3" };
    for (int page = 1; page <= 3; ++page) {
        const std::string text = RunTool(QStringLiteral("pdftotext"),
            { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                QStringLiteral("-") });
        const std::string& want = expected[size_t(page - 1)];
        if (want.empty())
            EXPECT_EQ(text.find("Seite"), std::string::npos) << "page " << page << ": " << text;
        else
            EXPECT_NE(text.find(want), std::string::npos) << "page " << page << ": " << text;
    }
}

TEST_F(PageOutputTest, PdfThatCannotBeWrittenLeavesNothingAndTheTargetUnchanged)
{
    QFile existing(dir.filePath(QStringLiteral("alt.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("alter Inhalt");
    existing.close();
    QFile regular(dir.filePath(QStringLiteral("datei")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    TPrintRequest nothing = PrintDialogDefaults();
    // Beyond the last page, so this request prints nothing.
    nothing.FromPage = 40;
    struct TCase {
        QString Path;
        TPrintRequest Request;
    };
    // A folder that is not there, a file used as a folder, the folder itself, a path under /proc,
    // and an existing file with a job that prints nothing.
    const std::vector<TCase> cases = {
        { dir.filePath(QStringLiteral("fehlt/out.pdf")), PrintDialogDefaults() },
        { dir.filePath(QStringLiteral("datei/out.pdf")), PrintDialogDefaults() },
        { dir.path(), PrintDialogDefaults() },
        { QStringLiteral("/proc/melvard.pdf"), PrintDialogDefaults() },
        { dir.filePath(QStringLiteral("alt.pdf")), nothing },
    };
    for (const TCase& c : cases) {
        messages.clear();
        PdfPrinter().FileName = c.Path;
        EXPECT_FALSE(PrintPages(view, c.Request, 1)) << c.Path.toStdString();
        ASSERT_FALSE(messages.empty());
        // Each message starts with the PDF lead and the path.
        EXPECT_EQ(
            messages[0].rfind("Die PDF-Datei konnte nicht geschrieben werden: " + c.Path.toStdString(), 0),
            0u)
            << messages[0];
        EXPECT_FALSE(Modes.NoUpdate);
        EXPECT_EQ(ViewState.CurrentPrintRequest, nullptr);
    }
    // Only the two files made above remain; the old target kept its bytes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("alter Inhalt"));
}

// A PDF that does not fit on the disk (here: beyond the file-size limit of
// a child process) is reported with the system's reason, and a good PDF of
// that name keeps its bytes.
TEST_F(PageOutputTest, APdfThatDoesNotFitIsReportedAndKeepsTheOldFile)
{
    const QString target = dir.filePath(QStringLiteral("noten.pdf"));
    // A first good PDF, larger than 8192 bytes, so the 4096-byte limit below cuts the second one.
    PdfPrinter().FileName = target;
    ASSERT_TRUE(PrintPages(view, PrintDialogDefaults(), 1));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray good = written.readAll();
    written.close();
    ASSERT_GT(good.size(), 8192);
    EXPECT_EQ(MessagesUnderFileSizeLimit(4096, [&] { return PrintPages(view, PrintDialogDefaults(), 1); }),
        "Die PDF-Datei konnte nicht geschrieben werden: " + target.toStdString() + "\nDie Datei \x84"
            + target.toStdString() + "\x93 w\xE4re gr\xF6\xDF" "er, als das System f\xFCr eine Datei erlaubt.|");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), good);
    // No temporary file stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ QStringLiteral("noten.pdf") }));
}

QJsonObject ReadEmf(const QString& path)
{
    QProcess python;
    // Runs the metafile checker script from the source tree, which prints a JSON object with
    // description, frame, bounds and fonts.
    python.start(
        QStringLiteral("python3"), { QStringLiteral(MVD_SOURCE_DIR "/render/tests/emf_check.py"), path });
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST_F(PageOutputTest, PageMetafileStatesItsPageAndTitle)
{
    const QString path = dir.filePath(QStringLiteral("seite.emf"));
    // Page 3 of the current layout.
    ASSERT_TRUE(ExportPageMetafile(view, path, false, 3));
    const QJsonObject emf = ReadEmf(path);
    const QJsonArray description = emf[u"description"].toArray();
    ASSERT_GE(description.size(), 2);
    EXPECT_EQ(description[0].toString(), QStringLiteral("Melvard 2.0"));
    EXPECT_EQ(description[1].toString(),
        QString::fromUtf8("Kleine Suite f\xC3\xBCr \xE2\x80\x9E"
                          "Bl\xC3\xA4ser\xE2\x80\x9C \xE2\x82\xAC"));
    const QJsonArray frame = emf[u"frame"].toArray();
    // The frame is in hundredths of a millimetre: 595 x 2540 / 72 = 20990.
    EXPECT_EQ(frame[2].toInt(), 595 * 2540 / 72);
    // The frame holds what was drawn.
    const QJsonArray bounds = emf[u"bounds"].toArray();
    // Bounds are in units of 1/576 inch, 8 per point; cross-multiplied in 64 bits, the frame's
    // height covers the lowest drawn point.
    EXPECT_GE(int64_t(frame[3].toInt()) * 576, int64_t(bounds[3].toInt()) * 2540);
    for (const QJsonValue font : emf[u"fonts"].toArray())
        EXPECT_NE(font.toString(), QStringLiteral("Orvillo"));
    // The view state is as before.
    EXPECT_FALSE(ViewState.RenderingMetafile);
    EXPECT_EQ(ViewState.PageViewMarginX, 160);
}

// A metafile that cannot be saved is reported with the reason the folder
// or the disk gave, on a line of its own, and leaves no file behind. A
// read-only folder is made by its permissions, which bind every user but
// root; a full disk stands in as a file size limit below the page's size.
TEST_F(PageOutputTest, MetafileThatCannotBeSavedIsReportedAndLeavesNothing)
{
    const std::string lead = "Die Seite konnte nicht als EMF-Datei gespeichert werden: ";
    const QString readOnly = dir.filePath(QStringLiteral("fest"));
    struct TCase {
        const char* What;
        QString Path;
        int Page;
        std::string Reason; // the line after the message; empty: none
        bool AsRoot = true;
    };
    const std::vector<TCase> cases = {
        { "into a folder that is not there", dir.filePath(QStringLiteral("fehlt/seite.emf")), 1,
            "Den Ordner \x84" + dir.filePath(QStringLiteral("fehlt")).toStdString() + "\x93 gibt es nicht." },
        { "onto a folder", dir.path(), 1, "\x84" + dir.path().toStdString() + "\x93 ist ein Ordner, keine Datei." },
        { "a page the layout does not have", dir.filePath(QStringLiteral("seite.emf")), 9,
            "Die Seite 9 gibt es im Layout nicht." },
        { "into a read-only folder", readOnly + QStringLiteral("/seite.emf"), 1,
            "F\xFCr den Ordner \x84" + readOnly.toStdString() + "\x93 fehlen die Schreibrechte.", false },
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("fest")));
    // Read and enter only, so creating a file in the folder fails.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Root ignores these permissions, so that case is skipped for it.
        if (!c.AsRoot && ::geteuid() == 0)
            continue;
        messages.clear();
        EXPECT_FALSE(ExportPageMetafile(view, c.Path, false, c.Page));
        EXPECT_EQ(messages,
            std::vector<std::string> { lead + c.Path.toStdString() + (c.Reason.empty() ? "" : "\n" + c.Reason) });
    }
    // Write access back so the folder can be checked empty and removed.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QDir(readOnly).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("fest")));

    const QString target = dir.filePath(QStringLiteral("seite.emf"));
    // A 512-byte limit, below the page metafile's size.
    EXPECT_EQ(MessagesUnderFileSizeLimit(512, [&] { return ExportPageMetafile(view, target, false, 1); }),
        lead + target.toStdString() + "\nDie Datei \x84" + target.toStdString()
            + "\x93 w\xE4re gr\xF6\xDF" "er, als das System f\xFCr eine Datei erlaubt.|");
    // The failed save leaves no file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A page as EMF and the layout as PDF are written under every name the
// folder takes, whatever its length, and leave no temporary file; a name
// one byte longer is refused, saying why.
TEST_F(PageOutputTest, EveryNameTheFolderTakesIsWritten)
{
    const struct {
        const char* Extension;
        std::function<bool(const QString&)> Write;
        std::string Lead;
    } outputs[] = {
        { ".emf", [this](const QString& path) { return ExportPageMetafile(view, path, false, 1); },
            "Die Seite konnte nicht als EMF-Datei gespeichert werden: " },
        { ".pdf",
            [this](const QString& path) {
                PdfPrinter().FileName = path;
                return PrintPages(view, PrintDialogDefaults(), 1);
            },
            "Die PDF-Datei konnte nicht geschrieben werden: " },
    };
    for (const auto& output : outputs) {
        // 255 bytes is the usual limit for one name in a folder; 256 must be refused.
        for (const size_t bytes : { size_t(250), size_t(255), size_t(256) }) {
            SCOPED_TRACE(std::string(output.Extension) + " " + std::to_string(bytes));
            // Each output and length gets its own folder, so leftovers are counted per case.
            const QString folder = dir.filePath(QString::number(bytes) + QLatin1String(output.Extension));
            ASSERT_TRUE(QDir().mkdir(folder));
            // A name of exactly that many bytes, ending in the extension.
            const QString name = QString::fromStdString(test::NameOfBytes(bytes, output.Extension));
            const QString path = folder + QLatin1Char('/') + name;
            messages.clear();
            const bool written = output.Write(path);
            const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            if (bytes > 255) {
                EXPECT_FALSE(written);
                ASSERT_FALSE(messages.empty());
                EXPECT_EQ(messages[0],
                    output.Lead + FromQString(path) + "\nDer Name \x84" + FromQString(path)
                        + "\x93 ist zu lang.");
                // A refused name leaves nothing in its folder.
                EXPECT_TRUE(left.isEmpty());
                continue;
            }
            EXPECT_TRUE(written) << (messages.empty() ? "" : messages[0]);
            EXPECT_EQ(left, QStringList { name });
            EXPECT_GT(QFileInfo(path).size(), 0);
        }
    }
}

TEST_F(PageOutputTest, ClipboardGetsThePageOfTheCursorInEveryFlavour)
{
    // A three-copy print before: the clipboard page is still drawn once.
    TLoopRun run = RunJob(
        view,
        [] {
            TPrintRequest r = PrintDialogDefaults();
            r.Copies = 3;
            return r;
        }(),
        0);
    // Three copies of 5 pages: 15 pages started.
    EXPECT_EQ(run.Pages.size(), 15u);
    Cursor.aktzeile = 6; // after the second page break: page 3
    CopyPageToClipboard(view);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    for (const char* type : { EmfMimeType, "image/emf", "image/x-emf", "image/svg+xml", "image/png" })
        EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(type))) << type;
    std::string problem;
    // The layout PageMetafile reads; the clipboard's metafile must equal it.
    Cursor.LastLayout = 0;
    const QByteArray emf = PageMetafile(view, 3, problem);
    EXPECT_EQ(mime->data(QString::fromLatin1(EmfMimeType)), emf);
    const QImage png = QImage::fromData(mime->data(QStringLiteral("image/png")), "PNG");
    ASSERT_FALSE(png.isNull());
    // 300 dpi rounded up: (595 x 300 + 71) / 72 = 2480 and (842 x 300 + 71) / 72 = 3509.
    EXPECT_EQ(png.width(), (595 * 300 + 71) / 72);
    EXPECT_EQ(png.height(), (842 * 300 + 71) / 72);
    EXPECT_TRUE(mime->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    // The SVG does not name the music font.
    EXPECT_FALSE(mime->data(QStringLiteral("image/svg+xml")).contains("Orvillo"));
    // Drawn once: one page in the metafile, however many copies were
    // printed.
    EXPECT_EQ(view.Copies, 1);
}

TEST_F(PageOutputTest, InTheConceptViewNothingGoesToTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    // No layout is current: the concept view.
    Cursor.CurrentLayout = -1;
    CopyPageToClipboard(view);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
}

} // namespace
} // namespace mvd::test
