// The print dialog and its command: the queue's state from a fake printer
// service, the layout list (range filled from a row, one row in PDF, sorting,
// the concept view), the request it fills, and the command that prints the
// chosen layouts, asks before replacing a PDF and keeps the old one.
#include "../../kit/tests/DialogTestSupport.h"

#include "DruckenDlg.h"
#include "EditZahl.h"
#include "MusicFont.h"
#include "PageLayouts.h"
#include "PageOutput.h"
#include "PageTarget.h"
#include "PrinterService.h"
#include "ProcessState.h"
#include "RecordingPageTarget.h"
#include "ScoreDraw.h"
#include "Settings.h"
#include "ScoreView.h"
#include "ViewState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <unistd.h>

namespace mvd::test {
namespace {

// Hands the page loop's calls to a recording target the test keeps.
class TForwardingTarget : public TPageTarget {
public:
    // Keeps only a reference, so the recording target must outlive the forwarder. The fixture's
    // recorder does, and every job the factory makes writes into that one recorder.
    explicit TForwardingTarget(TRecordingPageTarget& to)
        : to_(to)
    {
    }
    // Each override passes straight on, so the kind, resolution and paper offset the page loop
    // sees are the recorder's.
    int Kind() const override { return to_.Kind(); }
    void BeginDocument() override { to_.BeginDocument(); }
    void StartPage(int page, int32_t width, int32_t height) override { to_.StartPage(page, width, height); }
    QPainter& Painter() override { return to_.Painter(); }
    int Resolution() const override { return to_.Resolution(); }
    QPoint PaperOffset() const override { return to_.PaperOffset(); }
    void EndPage() override { to_.EndPage(); }
    void EndDocument() override { to_.EndDocument(); }
    void AbortDocument() noexcept override { to_.AbortDocument(); }

private:
    TRecordingPageTarget& to_;
};

// Every test starts with two layouts and a fake printer service. Partitur has 4 pages from page 1
// and Stimmen 3 pages from page 5. The queues are Buero and Keller, with Keller as the default.
class DruckenDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first. Then the music font and drawing state are made ready before
        // any layout is built.
        DialogTest::SetUp();
        RegisterMusicFont();
        ResetScoreDrawState();
        // Puts the view state back to its defaults, so a cursor set by an earlier test does not
        // carry over.
        ViewState = TViewState {};
        AddPageLayout(CurrentWork(), "Partitur", 4);
        // Width 595 and height 842, with 5 as the first page number. Stimmen's pages are therefore
        // 5 to 7, as the printing cases expect.
        AddPageLayout(CurrentWork(), "Stimmen", 3, 595, 842, 5);
        InitScoreView(view, nullptr);
        auto fake = std::make_unique<TFakePrinterService>();
        // A raw pointer is kept before ownership moves into SetPrinterService. It stays valid
        // until TearDown installs a null service.
        service = fake.get();
        service->Queues = { "Buero", "Keller" };
        service->Default = "Keller";
        // Details pair with Queues by index: Buero is "Laser 5" in "Flur", and Keller is "Tinte
        // 2".
        service->QueueDetails = { { "Laser 5", "Flur" }, { "Tinte 2", "ipp://drucker/q" } };
        SetPrinterService(std::move(fake));
        // With no printer chosen, the dialog opens on the service's default queue.
        SelectedPrinter().clear();
        // Records each job, so its printer name and output file can be checked through
        // jobs.back(). It returns a fresh forwarder into the shared recorder.
        PrinterTargetFactory() = [this](const TPrinterJob& job) -> std::unique_ptr<TPageTarget> {
            jobs.push_back(job);
            return std::make_unique<TForwardingTarget>(recorded);
        };
        // Collects the "Druck: <layout>" texts the command shows for each layout it prints.
        MainWindowHooks().SetIoStatusDescription = [this](const std::string& text) { printed.push_back(text); };
        // Records the question and returns `answer`. That is false unless a test sets it, so an
        // overwrite question is refused by default.
        MainWindowHooks().AskYesNo = [this](const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        // Records what the chooser was asked for and returns `chosen` as the picked path.
        MainWindowHooks().ChooseFile = [this](const TFileChoice& choice) {
            choices.push_back(choice);
            return chosen;
        };
        // Without a temporary folder the file cases cannot run, so the test stops here.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // Undoes every global hook and setting the set-up changed. The next test then sees none of
        // these fakes, and no lambda keeps pointing at this fixture.
        DoneScoreView(view);
        SetPrinterService(nullptr);
        PrinterTargetFactory() = nullptr;
        SelectedPrinter().clear();
        PdfPrinter() = TPdfPrinter {};
        ViewState = TViewState {};
        DialogTest::TearDown();
    }

    // The rows' texts of a column, top to bottom.
    static QStringList Column(const TDruckenDlg& dlg, int column)
    {
        // Walks the items in their shown order, so after a sort the list comes back sorted.
        QStringList texts;
        for (int i = 0; i < dlg.LVLayouts->topLevelItemCount(); ++i)
            texts << dlg.LVLayouts->topLevelItem(i)->text(column);
        return texts;
    }
    static void SelectRows(TDruckenDlg& dlg, std::initializer_list<int> rows)
    {
        // Clears first, so that exactly the listed rows end up selected. Each setSelected is a
        // selection change the dialog reacts to.
        dlg.LVLayouts->clearSelection();
        for (int row : rows)
            dlg.LVLayouts->topLevelItem(row)->setSelected(true);
    }
    std::vector<int> PrintedPages() const
    {
        std::vector<int> pages;
        for (const TRecordedPage& page : recorded.Pages)
            pages.push_back(page.Number);
        return pages;
    }
    // Gives an empty array when the path cannot be opened. The refused-target cases compare these
    // bytes before and after.
    QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TScoreViewContext view;
    TFakePrinterService* service = nullptr;
    TRecordingPageTarget recorded;
    std::vector<TPrinterJob> jobs;
    std::vector<std::string> printed;
    std::vector<std::string> questions;
    std::vector<TFileChoice> choices;
    bool answer = false;
    std::string chosen;
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(DruckenDlgTest, TheQueueStateOfTheChosenPrinter)
{
    const struct {
        const char* Case;
        std::vector<TPrintJobInfo> Jobs;
        const char* Status;
    } cases[] = {
        { "none", {}, "im Leerlauf" },
        { "one held", { { "Partitur", JobHeld, "" } }, "Partitur (angehalten)" },
        { "one stopped", { { "Partitur", JobStopped, "" } }, "Partitur (angehalten, wird gedruckt)" },
        { "one with a text", { { "Partitur", JobProcessing, "Toner leer" } }, "Partitur (Toner leer)" },
        { "three", { { "a", JobHeld, "" }, { "b", JobPending, "" }, { "c", JobPending, "" } },
            "3 Auftr\u00e4ge in Warteschlange" },
        { "no name", { { "", JobPending, "" } }, "Nil (in Warteschlange)" },
    };
    // Each case gets a default listing and a fresh dialog, so nothing from the previous case's
    // queue shows.
    for (const auto& c : cases) {
        service->Listing = TPrintJobListing {};
        service->Listing.Jobs = c.Jobs;
        TDruckenDlg dlg;
        dlg.FormShow();
        EXPECT_EQ(dlg.LStatusText->text(), QString::fromUtf8(c.Status)) << c.Case;
    }
    // The default printer is shown first; choosing another makes it current
    // at once, also when the dialog is then cancelled.
    TDruckenDlg dlg;
    // No printer is chosen yet, so the box shows the default Keller with its type "Tinte 2".
    dlg.FormShow();
    EXPECT_EQ(dlg.CDruckername->currentText(), QStringLiteral("Keller"));
    EXPECT_EQ(dlg.LTypText->text(), QStringLiteral("Tinte 2"));
    // Changing the box sets the selected printer at once and asks the service for Buero's queue.
    dlg.CDruckername->setCurrentIndex(0);
    EXPECT_EQ(SelectedPrinter(), QStringLiteral("Buero"));
    EXPECT_EQ(dlg.LOrtText->text(), QStringLiteral("Flur"));
    EXPECT_EQ(service->Asked.back(), "Buero");

    // A scheduler that does not answer leaves the dialog usable.
    service->Listing = TPrintJobListing {};
    // SelectedPrinter is still Buero from the step above, which is why the new dialog opens on
    // Buero and not on the default.
    service->Listing.Available = false;
    service->Listing.Problem = "Zeit\u00fcberschreitung";
    TDruckenDlg down;
    down.FormShow();
    EXPECT_EQ(down.CDruckername->currentText(), QStringLiteral("Buero"));
    EXPECT_EQ(down.LStatusText->text(), QStringLiteral("Druckerstatus nicht verf\u00fcgbar: Zeit\u00fcberschreitung"));
    EXPECT_TRUE(down.BEigenschaften->isEnabled());
}

// "Eigenschaften" opens the properties of the printer chosen in the box,
// the one the page output then prints on; copies and range remain the
// page output's.
TEST_F(DruckenDlgTest, PropertiesEditThePrinterOfTheChosenQueue)
{
    TDruckenDlg dlg;
    dlg.FormShow();
    dlg.CDruckername->setCurrentIndex(0);
    ASSERT_EQ(dlg.CDruckername->currentText(), QStringLiteral("Buero"));
    QPrinter* edited = nullptr;
    // Answers the next modal print dialog by noting its printer and accepting. Done() shows it was
    // used.
    test::TModalQueue<QPrintDialog> answers({ [&](QPrintDialog& properties) {
        edited = properties.printer();
        properties.accept();
    } });
    dlg.BEigenschaften->click();
    ASSERT_TRUE(answers.Done()) << "the printer's properties did not open";
    QPrinter& buero = PrinterForQueue(QStringLiteral("Buero"));
    // Properties must edit the QPrinter kept for the chosen queue. Copies stay 1 and the range
    // stays all pages, because the page output sets those.
    EXPECT_EQ(edited, &buero);
    EXPECT_NE(edited, &PrinterForQueue(QStringLiteral("Keller")));
    EXPECT_EQ(buero.copyCount(), 1);
    EXPECT_EQ(buero.printRange(), QPrinter::AllPages);
}

TEST_F(DruckenDlgTest, TheQueueShownIsTheQueueThatPrints)
{
    Cursor.CurrentLayout = Cursor.LastLayout = 0;
    const struct {
        const char* Case;
        std::string Default;
        int Chosen; // row chosen in the box, -1 none
        const char* Printer;
    } cases[] = {
        { "no default: the first queue", "", -1, "Buero" },
        { "the default", "Keller", -1, "Keller" },
        { "another one chosen", "Keller", 0, "Buero" },
    };
    for (const auto& c : cases) {
        // Cleared in each case, so a row picked in an earlier case does not decide this one.
        SelectedPrinter().clear();
        service->Default = c.Default;
        TDruckenDlg dlg;
        dlg.Request = PrintDialogDefaults();
        dlg.FormShow();
        if (c.Chosen >= 0)
            dlg.CDruckername->setCurrentIndex(c.Chosen);
        EXPECT_EQ(dlg.CDruckername->currentText(), QString::fromLatin1(c.Printer)) << c.Case;
        // OK stores the dialog into Request. The command then prints with it, and the job's
        // printer name must match the box.
        ASSERT_TRUE(PressAndClose(dlg, dlg.OKbtn)) << c.Case;
        EXPECT_TRUE(PrintChosenOutput(view, dlg.Request)) << c.Case;
        ASSERT_FALSE(jobs.empty()) << c.Case;
        EXPECT_EQ(jobs.back().PrinterName, QString::fromLatin1(c.Printer)) << c.Case;
    }
}

TEST_F(DruckenDlgTest, WithoutPrintersOnlyThePropertiesAreOff)
{
    // With no queues the box is empty and Eigenschaften is off. The status stays blank, PDF stays
    // available and the service is never asked about a queue.
    service->Queues.clear();
    service->Default.clear();
    TDruckenDlg dlg;
    dlg.FormShow();
    EXPECT_EQ(dlg.CDruckername->count(), 0);
    EXPECT_FALSE(dlg.BEigenschaften->isEnabled());
    EXPECT_TRUE(dlg.LStatusText->text().isEmpty());
    EXPECT_TRUE(dlg.check_ausgabePDF->isEnabled());
    EXPECT_TRUE(service->Asked.empty());
}

TEST_F(DruckenDlgTest, RowsFillTheRangeAndPdfKeepsOneRow)
{
    // Row 1, Stimmen, is the current layout, so it is the one selected on show.
    Cursor.CurrentLayout = 1;
    TDruckenDlg dlg;
    dlg.FormShow();
    EXPECT_EQ(Column(dlg, 0), (QStringList { QStringLiteral("Partitur"), QStringLiteral("Stimmen") }));
    EXPECT_EQ(Column(dlg, 1), (QStringList { QStringLiteral("4"), QStringLiteral("3") }));
    // Showing selects the current layout's row without touching the range.
    EXPECT_EQ(dlg.SelectedLayouts(), std::vector<int> { 1 });
    // The opening range 1 to 999 is left as it was by the first selection.
    EXPECT_EQ(dlg.EVonSeitenzahl->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.EBisSeitenzahl->text(), QStringLiteral("999"));

    // Choosing row 0 then row 1 fills the range from Stimmen: first page 5, last page 5 + 3 - 1 =
    // 7.
    SelectRows(dlg, { 0 });
    SelectRows(dlg, { 1 });
    EXPECT_EQ(dlg.EVonSeitenzahl->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.EBisSeitenzahl->text(), QStringLiteral("7"));
    EXPECT_TRUE(dlg.EVonSeitenzahl->isEnabled());

    // With several layouts the range no longer applies, because each layout is printed whole. The
    // page fields and even/odd boxes are therefore disabled.
    dlg.BAlleLayoutsAusw->click();
    EXPECT_EQ(dlg.SelectedLayouts(), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE(dlg.EVonSeitenzahl->isEnabled());
    EXPECT_FALSE(dlg.XGradeSeiten->isEnabled());

    dlg.SKopienanzahl->setValue(3);
    dlg.XNachSeitennrSort->setChecked(true);
    // Turning PDF on cuts the selection to one row, resets copies to 1 and clears page sorting. It
    // also disables the printer controls.
    dlg.check_ausgabePDF->setChecked(true);
    EXPECT_EQ(dlg.SelectedLayouts().size(), 1u);
    EXPECT_EQ(dlg.SKopienanzahl->value(), 1);
    EXPECT_FALSE(dlg.XNachSeitennrSort->isChecked());
    for (QWidget* off : std::initializer_list<QWidget*> { dlg.CDruckername, dlg.BEigenschaften,
             dlg.check_AusgabeInDatei, dlg.SKopienanzahl, dlg.XNachSeitennrSort })
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    // While PDF is on, "select all" still leaves one row. After PDF is off it selects both rows
    // again.
    dlg.BAlleLayoutsAusw->click();
    EXPECT_EQ(dlg.SelectedLayouts().size(), 1u);
    dlg.check_ausgabePDF->setChecked(false);
    dlg.BAlleLayoutsAusw->click();
    EXPECT_EQ(dlg.SelectedLayouts().size(), 2u);
    EXPECT_TRUE(dlg.CDruckername->isEnabled());

    // A print file turns the PDF box off.
    dlg.check_AusgabeInDatei->setChecked(true);
    EXPECT_FALSE(dlg.check_ausgabePDF->isEnabled());
}

TEST_F(DruckenDlgTest, TheConceptViewSelectsTheFirstRowAndTheButtonFillsTheRange)
{
    // CurrentLayout -1, the concept view, has no shown layout. The first row is taken, and "bis"
    // keeps 999.
    Cursor.CurrentLayout = -1;
    TDruckenDlg dlg;
    dlg.FormShow();
    EXPECT_EQ(dlg.SelectedLayouts(), std::vector<int> { 0 });
    EXPECT_EQ(dlg.EBisSeitenzahl->text(), QStringLiteral("999"));
    dlg.show();
    SelectRows(dlg, { 1 });
    // The button selects the current layout's row, here row 0, even though row 1 was chosen. It
    // fills the range, so Partitur's 4 pages give "bis" 4.
    dlg.BAktLayoutAusw->click();
    EXPECT_EQ(dlg.SelectedLayouts(), std::vector<int> { 0 });
    EXPECT_EQ(dlg.EBisSeitenzahl->text(), QStringLiteral("4"));
    dlg.reject();
}

// A layout of blank pages: its page set-up and the page breaks between.
void AddBlankPages(TWork& work, const std::string& name, int pages, uint16_t firstPage)
{
    auto layout = std::make_unique<TLayout>();
    layout->LayoutName = name;
    TPageSetup setup;
    setup.PageWidth = 595;
    setup.PageHeight = 842;
    setup.FirstPage = firstPage;
    AddLayoutItem(*layout, ItemPageSetup, setup);
    // One page set-up plus pages - 1 breaks gives `pages` pages, so 1001 pages need 1000 breaks.
    for (int page = 1; page < pages; ++page)
        AddLayoutItem(*layout, ItemPageBreak, TPageBreakItem { 1, 0, 0 });
    work.LayoutList.Add(std::move(layout));
}

// The range the dialog opens with leaves no page out: "bis" 999 stands
// for the end of a shorter layout and shows the last page of a longer one,
// also one that starts at a later page number; OK hands it on, and every
// page is put out.
TEST_F(DruckenDlgTest, TheRangeAsTheDialogOpensCoversEveryPage)
{
    // Lang is layout 2, with pages 1 to 1001. Fortsetzung is layout 3, whose 996 pages start at 5
    // and end at 5 + 996 - 1 = 1000.
    AddBlankPages(CurrentWork(), "Lang", 1001, 1);
    AddBlankPages(CurrentWork(), "Fortsetzung", 996, 5);
    const struct {
        int Layout;
        bool Pdf;
        int To;
    } cases[] = { { 0, false, 999 }, { 2, false, 1001 }, { 3, true, 1000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout);
        Cursor.CurrentLayout = Cursor.LastLayout = c.Layout;
        TDruckenDlg dlg;
        dlg.Request = PrintDialogDefaults();
        dlg.Request.AsPdf = c.Pdf;
        dlg.FormShow();
        EXPECT_EQ(dlg.EVonSeitenzahl->text(), QStringLiteral("1"));
        EXPECT_EQ(dlg.EBisSeitenzahl->text(), QString::number(c.To));
        ASSERT_TRUE(PressAndClose(dlg, dlg.OKbtn));
        EXPECT_EQ(dlg.Request.ToPage, c.To);
        // Only Lang is printed. All 1001 pages come out, though the range the dialog opens with is
        // above 999.
        if (c.Layout != 2)
            continue;
        recorded.Pages.clear();
        EXPECT_TRUE(PrintChosenOutput(view, dlg.Request));
        ASSERT_EQ(recorded.Pages.size(), 1001u);
        EXPECT_EQ(recorded.Pages.back().Number, 1001);
    }
}

TEST_F(DruckenDlgTest, HeadersSortNamesWithCaseAndPagesAsNumbers)
{
    // Four rows now: Partitur 4, Stimmen 3, b-Satz 11 and B-Satz 2 pages.
    AddPageLayout(CurrentWork(), "b-Satz", 11);
    AddPageLayout(CurrentWork(), "B-Satz", 2);
    TDruckenDlg dlg;
    dlg.FormShow();
    dlg.SortByColumn(1);
    // Pages sort as numbers, so 11 comes after 4 rather than after the 2 that text order would put
    // it behind.
    EXPECT_EQ(Column(dlg, 1), (QStringList { "2", "3", "4", "11" }));
    dlg.SortByColumn(1);
    EXPECT_EQ(Column(dlg, 1), (QStringList { "11", "4", "3", "2" }));
    dlg.SortByColumn(0);
    // Names compare with case, so upper-case names come before lower-case ones and B-Satz leads
    // while b-Satz is last.
    EXPECT_EQ(Column(dlg, 0), (QStringList { "B-Satz", "Partitur", "Stimmen", "b-Satz" }));
    dlg.SortByColumn(0);
    EXPECT_EQ(Column(dlg, 0), (QStringList { "b-Satz", "Stimmen", "Partitur", "B-Satz" }));
    // Changing column starts again ascending instead of keeping the reversed order.
    dlg.SortByColumn(1);
    EXPECT_EQ(Column(dlg, 1), (QStringList { "2", "3", "4", "11" }));
    // The request names layouts by their place in the work, in list order.
    SelectRows(dlg, { 0, 3 });
    // After the ascending page sort, row 0 is B-Satz, the work's layout 3, and row 3 is b-Satz,
    // layout 2. That gives { 3, 2 }.
    EXPECT_EQ(dlg.SelectedLayouts(), (std::vector<int> { 3, 2 }));
}

TEST_F(DruckenDlgTest, OkFillsTheRequestEmptyNumbersCountingAsDesignValues)
{
    Cursor.CurrentLayout = 0;
    TDruckenDlg dlg;
    dlg.Request = PrintDialogDefaults();
    dlg.FormShow();
    // An empty "von" is stored as 1 and an empty vertical shift as 0.
    dlg.EVonSeitenzahl->setText(QString());
    dlg.EBisSeitenzahl->SetValue(3);
    dlg.XGradeSeiten->setChecked(false);
    dlg.EHintergrundtext->setText(QStringLiteral("Entwurf \u00e4"));
    dlg.SSkalierung->setValue(80);
    dlg.EVerschiebhoriz->SetValue(-12);
    dlg.EVerschiebVertik->setText(QString());
    ASSERT_TRUE(PressAndClose(dlg, dlg.OKbtn));
    const TPrintRequest& r = dlg.Request;
    EXPECT_EQ(r.FromPage, 1);
    EXPECT_EQ(r.ToPage, 3);
    // With the even box cleared, only odd pages are asked for.
    EXPECT_EQ(r.EvenPages, 0);
    EXPECT_EQ(r.OddPages, 1);
    EXPECT_EQ(r.WatermarkText, "Entwurf \xE4");
    EXPECT_EQ(r.Scale, 80);
    EXPECT_EQ(r.ShiftX, -12);
    EXPECT_EQ(r.ShiftY, 0);
    EXPECT_EQ(r.Layouts, std::vector<int> { 0 });
}

TEST_F(DruckenDlgTest, TheChosenLayoutsArePrinted)
{
    Cursor.CurrentLayout = Cursor.LastLayout = 0;
    const struct {
        const char* Case;
        std::vector<int> Layouts;
        int From, To;
        std::vector<std::string> Printed;
        std::vector<int> Pages;
    } cases[] = {
        { "the shown layout", {}, 2, 3, { "Druck: Partitur" }, { 2, 3 } },
        { "another layout's row", { 1 }, 6, 999, { "Druck: Stimmen" }, { 6, 7 } },
        { "two rows, each whole", { 1, 0 }, 6, 6, { "Druck: Stimmen", "Druck: Partitur" }, { 5, 6, 7, 1, 2, 3, 4 } },
    };
    for (const auto& c : cases) {
        recorded.Pages.clear();
        printed.clear();
        TPrintRequest request = PrintDialogDefaults();
        request.Layouts = c.Layouts;
        request.FromPage = c.From;
        request.ToPage = c.To;
        EXPECT_TRUE(PrintChosenOutput(view, request)) << c.Case;
        EXPECT_EQ(printed, c.Printed) << c.Case;
        EXPECT_EQ(PrintedPages(), c.Pages) << c.Case;
        // Printing other layouts leaves the shown layout and the last layout where they were.
        EXPECT_EQ(Cursor.LastLayout, 0) << c.Case;
        EXPECT_EQ(Cursor.CurrentLayout, 0) << c.Case;
    }
    // A print file: the chooser proposes the work's title and its name
    // goes to the printer target.
    WorkHeader().Title = "St\xE4ndchen";
    TPrintRequest request = PrintDialogDefaults();
    request.ToFile = 1;
    // The fourth settings folder is the one the print-file chooser opens in, given back with a
    // trailing slash.
    Settings.Folders[4] = dir.path().toStdString();
    chosen = dir.filePath(QStringLiteral("druck.prn")).toStdString();
    EXPECT_TRUE(PrintChosenOutput(view, request));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].Title, "Ausdruck in Datei");
    EXPECT_EQ(choices[0].DefaultSuffix, "prn");
    // The proposed name is the work's title with the "prn" suffix.
    EXPECT_EQ(choices[0].ProposedName, "St\u00e4ndchen.prn");
    EXPECT_EQ(choices[0].Folder, dir.path().toStdString() + "/");
    EXPECT_EQ(jobs.back().OutputFile.toStdString(), chosen);
    // Cleared, so the folder does not carry into later tests.
    Settings.Folders[4].clear();
}

TEST_F(DruckenDlgTest, AnExistingPdfIsReplacedOnlyWhenAllowedAndPossible)
{
    Cursor.CurrentLayout = Cursor.LastLayout = 0;
    const QString pdf = dir.filePath(QStringLiteral("alt.pdf"));
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alter Inhalt");
    }
    TPrintRequest request = PrintDialogDefaults();
    request.AsPdf = 1;
    chosen = pdf.toStdString();
    PdfPrinter().OpenWhenFinished = true;
    std::vector<std::string> opened;
    MainWindowHooks().OpenWithDesktop = [&](const std::string& path) { opened.push_back(path); };

    // Refusing the overwrite question puts nothing out and returns false. The old content stays.
    answer = false;
    EXPECT_FALSE(PrintChosenOutput(view, request));
    EXPECT_EQ(questions, std::vector<std::string> { "Datei existiert bereits! \xDC"
                                                    "berschreiben?" });
    EXPECT_EQ(Bytes(pdf), QByteArray("alter Inhalt"));
    EXPECT_EQ(choices.back().Title, "Speichern als PDF");
    EXPECT_EQ(choices.back().Filter, "PDF-Datei (*.pdf)");

    answer = true;
    EXPECT_TRUE(PrintChosenOutput(view, request));
    // Allowed, the file becomes a PDF and is opened once, since OpenWhenFinished is set. Hidden
    // files included, the folder then holds only alt.pdf.
    EXPECT_TRUE(Bytes(pdf).startsWith("%PDF"));
    EXPECT_EQ(opened, std::vector<std::string> { pdf.toStdString() });
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("alt.pdf") });

    // Targets that cannot be written are named before the job starts, with
    // the reason (a read-only file binds every user but root); only a file
    // that is there is asked about.
    const QString missing = dir.filePath(QStringLiteral("fehlt/neu.pdf"));
    const QString folder = dir.filePath(QStringLiteral("ordner.pdf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ordner.pdf")));
    std::vector<std::pair<QString, std::string>> refused = {
        { folder,
            "PDF-Datei kann nicht angelegt werden. \x84" + folder.toStdString()
                + "\x93 ist ein Ordner, keine Datei." },
        { QStringLiteral("/proc/melvard.pdf"),
            "PDF-Datei kann nicht angelegt werden. Im Ordner \x84/proc\x93 kann keine Datei angelegt werden." },
        { missing,
            "PDF-Datei kann nicht angelegt werden. Den Ordner \x84" + dir.filePath(QStringLiteral("fehlt")).toStdString()
                + "\x93 gibt es nicht." },
    };
    // Root is not bound by file permissions, so the read-only case is added only for other users.
    if (::geteuid() != 0) {
        QFile::setPermissions(pdf, QFileDevice::ReadOwner);
        refused.push_back({ pdf,
            "Datei kann nicht \xFC" "berschrieben werden. Die Datei \x84" + pdf.toStdString() + "\x93 ist schreibgesch\xFCtzt." });
    }
    // Each refused target yields exactly its one message and leaves its bytes unchanged. Only a
    // target that is an existing file gets the overwrite question.
    for (const auto& [target, message] : refused) {
        Messages.clear();
        questions.clear();
        chosen = target.toStdString();
        const QByteArray before = Bytes(target);
        EXPECT_FALSE(PrintChosenOutput(view, request)) << chosen;
        EXPECT_EQ(Messages, std::vector<std::string> { message }) << chosen;
        EXPECT_EQ(questions.size(), QFileInfo(target).isFile() ? 1u : 0u) << chosen;
        EXPECT_EQ(Bytes(target), before) << chosen;
    }
    // Nothing was written into the folder that bears a PDF name.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Refused targets are never opened; the one open is still the earlier successful export.
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
} // namespace mvd::test
