#include "PageOutput.h"

#include "EmfDevice.h"
#include "Hooks.h"
#include "PageComposition.h"
#include "PageTarget.h"
#include "PdfPageTarget.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "Selection.h"
#include "StaffMarks.h"
#include "TargetFile.h"
#include "TextCodec.h"
#include "Work.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace mvd {

namespace {

// The caption of the progress window.
constexpr char ProgramTitle[] = "MELVARD 2.00 - Build 198";
constexpr char Creator[] = "Melvard 2.0";
constexpr int ModelResolution = 576;
constexpr int ClipboardPngResolution = 300;
// The device clip of every output page.
const QRect OutputClip(0, 0, 30000, 30000);
// Shifts of any size stay off every device without overflowing.
constexpr int64_t ShiftLimit = int64_t { 1 } << 28;

const TLayoutItemList* ItemsOf(int layout)
{
    if (layout < 0 || layout >= LayoutList().Count())
        return nullptr;
    return &LayoutList().Get(layout)->Items;
}

int KindAt(const TLayoutItemList& items, int index)
{
    const TLayoutItem* item = items.Get(index);
    return item ? item->Kind : -1;
}

int FirstPageSetupIndex(const TLayoutItemList& items)
{
    for (int i = 0; i < items.Count(); ++i)
        if (KindAt(items, i) == ItemPageSetup)
            return i;
    return -1;
}

// The item after the next page break at or after from; the item count when
// no break follows.
int NextPageStart(const TLayoutItemList& items, int from)
{
    for (int i = std::max(from, 0); i < items.Count(); ++i)
        if (KindAt(items, i) == ItemPageBreak)
            return i + 1;
    return items.Count();
}

int CountPageBreaks(const TLayoutItemList& items)
{
    int n = 0;
    for (int i = 0; i < items.Count(); ++i)
        n += KindAt(items, i) == ItemPageBreak ? 1 : 0;
    return n;
}

// The page set-up in force on the page [start, end): the last one on the
// page, else the one in force before it.
int PageSetupIndexOfPage(const TLayoutItemList& items, int start, int end, int before)
{
    int found = before;
    for (int i = start; i < end && i < items.Count(); ++i)
        if (KindAt(items, i) == ItemPageSetup)
            found = i;
    return found;
}

const TPageSetup* PageSetupAtIndex(const TLayoutItemList& items, int index)
{
    const TLayoutItem* item = items.Get(index);
    return item && item->Kind == ItemPageSetup ? item->As<TPageSetup>() : nullptr;
}

int32_t ClampShift(int64_t value)
{
    return static_cast<int32_t>(std::clamp(value, -ShiftLimit, ShiftLimit));
}

QString WorkTitle()
{
    return ToQString(WorkHeader().Title);
}

// What the page loop changes, put back on every path.
class TPageLoopRestore {
public:
    explicit TPageLoopRestore(TScoreViewContext& view)
        : view_(view)
        , noUpdate_(Modes.NoUpdate)
        , marginX_(ViewState.PageViewMarginX)
        , marginY_(ViewState.PageViewMarginY)
        , stretch_(ViewState.SystemStretch)
        , stiak_(Cursor.Stiak)
        , aktzeile_(Cursor.aktzeile)
        , layout_(Cursor.CurrentLayout)
    {
    }
    ~TPageLoopRestore()
    {
        ViewState.RenderingOutput = false;
        ViewState.PageViewMarginX = marginX_;
        ViewState.PageViewMarginY = marginY_;
        ViewState.SystemStretch = stretch_;
        Cursor.Stiak = stiak_;
        Cursor.aktzeile = aktzeile_;
        Cursor.CurrentLayout = layout_;
        Modes.NoUpdate = noUpdate_;
        try {
            ResetBarColumns(view_, true);
            MainWindowHooks().InvalidateScoreWindow();
        } catch (...) {
            // The view rebuilds its layout at the next paint either way.
        }
    }
    TPageLoopRestore(const TPageLoopRestore&) = delete;
    TPageLoopRestore& operator=(const TPageLoopRestore&) = delete;

private:
    TScoreViewContext& view_;
    bool noUpdate_;
    int32_t marginX_;
    int32_t marginY_;
    double stretch_;
    int32_t stiak_;
    int32_t aktzeile_;
    int32_t layout_;
};

struct TRenderingOutputScope {
    TRenderingOutputScope() { ViewState.RenderingOutput = true; }
    ~TRenderingOutputScope() { ViewState.RenderingOutput = false; }
};

bool ParityWanted(const TPrintRequest* request, int page)
{
    if (!request)
        return true;
    return page % 2 == 0 ? request->EvenPages != 0 : request->OddPages != 0;
}

// The view margins put the paper's edge at model 0 where the target's
// device origin lies on the paper, as the target knows it once a page has
// its layout: margins holds the margins for an origin at the edge.
void PlacePaperOrigin(const TPageTarget& target, const QPoint& margins)
{
    const int resolution = std::max(1, target.Resolution());
    const QPoint offset = target.PaperOffset();
    ViewState.PageViewMarginX
        = ClampShift(int64_t { margins.x() } - int64_t { offset.x() } * ModelResolution / resolution);
    ViewState.PageViewMarginY
        = ClampShift(int64_t { margins.y() } - int64_t { offset.y() } * ModelResolution / resolution);
}

void RenderLayout(TScoreViewContext& view, TDrawContext& c, const QRect& clip, int layout, int fromPage,
    int toPage, TPageTarget& target, TRenderedPages& result, const QPoint& margins)
{
    const TLayout& record = *LayoutList().Get(layout);
    const TLayoutItemList& items = record.Items;
    Cursor.aktzeile = 0;
    Cursor.CurrentLayout = layout;
    MainWindowHooks().SetIoStatusDescription("Druck: " + record.LayoutName.substr(0, 30));

    const TPageSetup* firstSetup = PageSetupAtIndex(items, FirstPageSetupIndex(items));
    if (!firstSetup)
        throw EPageOutput("Das Layout \"" + record.LayoutName + "\" hat keine Seiteneinrichtung.");
    const int first = firstSetup->FirstPage;
    const int lastOfLayout = first + CountPageBreaks(items);
    const int last = fromPage < 0 ? lastOfLayout : std::min(toPage, lastOfLayout);
    const int from = fromPage < 0 ? first : fromPage;

    // Items on the pages to draw, for the progress.
    int progressTotal = 0;
    for (int page = first, start = 0; page <= last && start < items.Count(); ++page) {
        const int next = NextPageStart(items, start);
        if (page >= from)
            progressTotal += next - start;
        start = next;
    }
    int progress = 0;
    int setupIndex = -1;
    // Every page number moves the item cursor on, drawn or skipped, so
    // that a skipped page never lends its content to the next number.
    // The composition is given the break that opens a page, so that a blank
    // page between two breaks composes empty instead of showing the next.
    for (int page = first, start = 0; page <= last; ++page) {
        const int next = NextPageStart(items, start);
        setupIndex = PageSetupIndexOfPage(items, start, next, setupIndex);
        Cursor.aktzeile = start > 0 ? start - 1 : 0;
        if (page >= from && ParityWanted(ViewState.CurrentPrintRequest, page)) {
            const TPageSetup* setup = PageSetupAtIndex(items, setupIndex);
            if (!setup || setup->PageWidth == 0 || setup->PageHeight == 0)
                throw EPageOutput("Das Layout \"" + record.LayoutName
                    + "\" hat eine Seite ohne Gr\xF6\xDF"
                      "e.");
            const int copies = view.Copies > 0 ? view.Copies : 1;
            for (int copy = 0; copy < copies; ++copy) {
                target.StartPage(page, int32_t { setup->PageWidth } * 8, int32_t { setup->PageHeight } * 8);
                if (copy == 0) {
                    // Where the paper lies is asked once the page has its
                    // layout, then the page is composed for it.
                    PlacePaperOrigin(target, margins);
                    ViewState.SystemStretch = 12.0;
                    int32_t width = 0;
                    int32_t height = 0;
                    BuildPageSystems(view, width, height);
                }
                {
                    const TRenderingOutputScope output;
                    BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
                    const TPrintRequest* request = ViewState.CurrentPrintRequest;
                    if (request && !request->WatermarkText.empty())
                        DrawWatermarkText(c, setupIndex, request->WatermarkText,
                            static_cast<int>(request->WatermarkText.size()));
                    result.ContentBottom
                        = DrawPage(view, c, clip, page, progress, std::max(progressTotal, 1));
                }
                target.EndPage();
                ++result.Drawn;
            }
            EndScoreDraw(c);
            ResetBarColumns(view, true);
        }
        start = next;
    }
}

// What a print job changes besides the page loop, put back on every path.
class TPrintJobRestore {
public:
    explicit TPrintJobRestore(TScoreViewContext& view)
        : view_(view)
        , noUpdate_(Modes.NoUpdate)
        , request_(ViewState.CurrentPrintRequest)
        , zoomNum_(view.ZoomNum)
        , zoomDen_(view.ZoomDen)
        , marginX_(ViewState.PageViewMarginX)
        , marginY_(ViewState.PageViewMarginY)
    {
    }
    ~TPrintJobRestore()
    {
        view_.ZoomNum = zoomNum_;
        view_.ZoomDen = zoomDen_;
        // A later export draws its page once.
        view_.Copies = 1;
        ViewState.PageViewMarginX = marginX_;
        ViewState.PageViewMarginY = marginY_;
        ViewState.CurrentPrintRequest = request_;
        Modes.NoUpdate = noUpdate_;
        MainWindowHooks().ProgressEnd();
    }
    TPrintJobRestore(const TPrintJobRestore&) = delete;
    TPrintJobRestore& operator=(const TPrintJobRestore&) = delete;

private:
    TScoreViewContext& view_;
    bool noUpdate_;
    TPrintRequest* request_;
    int32_t zoomNum_;
    int32_t zoomDen_;
    int32_t marginX_;
    int32_t marginY_;
};

std::unique_ptr<TPageTarget> MakeJobTarget(const TPrintRequest& request, int mode)
{
    if (mode == 1)
        return std::make_unique<TPdfPageTarget>(PdfPrinter().FileName, WorkTitle());
    const TPrinterTargetFactory& factory = PrinterTargetFactory();
    if (!factory)
        throw EPageOutput("Kein Drucker verf\xFC"
                          "gbar.");
    TPrinterJob job;
    job.PrinterName = SelectedPrinter();
    job.DocumentName = WorkTitle();
    job.OutputFile = QString::fromUtf8(request.FileName.c_str());
    std::unique_ptr<TPageTarget> target = factory(job);
    if (!target)
        throw EPageOutput("Kein Drucker verf\xFC"
                          "gbar.");
    return target;
}

void ReportJobFailure(int mode, const std::string& reason)
{
    if (mode == 1) {
        const std::string message = PdfFailureMessage(PdfPrinter().FileName);
        MainWindowHooks().ShowMessage(
            reason.empty() || reason == message ? message : message + "\n" + reason);
        return;
    }
    MainWindowHooks().ShowWarning("Der Druck konnte nicht ausgef\xFChrt werden. " + reason);
}

// One page on one device that the target makes when it learns the page's
// size.
class TSinglePageTarget : public TPageTarget {
public:
    using TMaker = std::function<QPaintDevice&(int32_t width, int32_t height)>;
    TSinglePageTarget(TMaker maker, int resolution)
        : maker_(std::move(maker))
        , resolution_(resolution)
    {
    }
    int Kind() const override { return 0; }
    void BeginDocument() override { }
    void StartPage(int, int32_t width, int32_t height) override
    {
        if (painter_.isActive())
            throw EPageOutput("Nur eine Seite kann so ausgegeben werden.");
        if (width <= 0 || height <= 0)
            throw EPageOutput("Eine Seite der Gr\xF6\xDF"
                              "e 0 kann nicht ausgegeben werden.");
        Width = width;
        Height = height;
        if (!painter_.begin(&maker_(width, height)))
            throw EPageOutput("Die Seite kann nicht gezeichnet werden.");
    }
    QPainter& Painter() override { return painter_; }
    int Resolution() const override { return resolution_; }
    QPoint PaperOffset() const override { return {}; }
    void EndPage() override { }
    void EndDocument() override
    {
        if (painter_.isActive())
            painter_.end();
    }
    void AbortDocument() noexcept override { EndDocument(); }

    int32_t Width = 0;
    int32_t Height = 0;

private:
    TMaker maker_;
    int resolution_;
    QPainter painter_;
};

// What an export changes, put back on every path.
class TExportRestore {
public:
    explicit TExportRestore(TScoreViewContext& view)
        : view_(view)
        , request_(ViewState.CurrentPrintRequest)
        , metafile_(ViewState.RenderingMetafile)
        , zoomNum_(view.ZoomNum)
        , zoomDen_(view.ZoomDen)
        , copies_(view.Copies)
        , marginX_(ViewState.PageViewMarginX)
        , marginY_(ViewState.PageViewMarginY)
        , lastLayout_(Cursor.LastLayout)
    {
        ViewState.CurrentPrintRequest = nullptr;
        ViewState.RenderingMetafile = true;
        MainWindowHooks().SetHourglass(true);
    }
    ~TExportRestore()
    {
        view_.ZoomNum = zoomNum_;
        view_.ZoomDen = zoomDen_;
        view_.Copies = copies_;
        ViewState.PageViewMarginX = marginX_;
        ViewState.PageViewMarginY = marginY_;
        ViewState.CurrentPrintRequest = request_;
        ViewState.RenderingMetafile = metafile_;
        Cursor.LastLayout = lastLayout_;
        MainWindowHooks().SetHourglass(false);
    }
    TExportRestore(const TExportRestore&) = delete;
    TExportRestore& operator=(const TExportRestore&) = delete;

private:
    TScoreViewContext& view_;
    TPrintRequest* request_;
    bool metafile_;
    int32_t zoomNum_;
    int32_t zoomDen_;
    int32_t copies_;
    int32_t marginX_;
    int32_t marginY_;
    int32_t lastLayout_;
};

struct TDrawnPage {
    int32_t Width = 0; // model units
    int32_t Height = 0;
    int32_t ContentBottom = 0;
};

// Page pageNumber of the current layout (else the layout last shown) drawn
// once at the resolution on the device maker makes, without print request,
// margins or shifts.
bool DrawSinglePage(TScoreViewContext& view, int pageNumber, int resolution, bool outlines,
    TSinglePageTarget::TMaker maker, TDrawnPage& drawn, std::string& problem)
{
    const TExportRestore restore(view);
    if (Cursor.CurrentLayout >= 0)
        Cursor.LastLayout = Cursor.CurrentLayout;
    if (!ItemsOf(Cursor.LastLayout)) {
        problem = "Es ist kein Layout gew\xE4hlt.";
        return false;
    }
    view.Copies = 1;
    view.ZoomDen = ModelResolution * 1000 / resolution;
    view.ZoomNum = 1000;
    ViewState.PageViewMarginX = 0;
    ViewState.PageViewMarginY = 0;
    TSinglePageTarget target(std::move(maker), resolution);
    TCanvas canvas(target.Painter());
    canvas.GlyphOutlines = outlines;
    TDrawContext c;
    InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
    TRenderedPages rendered;
    try {
        target.BeginDocument();
        rendered = RenderPages(view, c, OutputClip, pageNumber, pageNumber, target);
        target.EndDocument();
    } catch (const std::exception& e) {
        target.AbortDocument();
        problem = e.what();
        return false;
    }
    if (rendered.Drawn == 0) {
        problem = "Die Seite " + std::to_string(pageNumber) + " gibt es im Layout nicht.";
        return false;
    }
    drawn = { target.Width, target.Height, rendered.ContentBottom };
    return true;
}

int32_t ToHundredthsOfMm(int64_t deviceUnits)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(deviceUnits * 2540 / ModelResolution, INT32_MIN, INT32_MAX));
}

} // namespace

TPdfPrinter& PdfPrinter()
{
    static TPdfPrinter printer;
    return printer;
}

QString& SelectedPrinter()
{
    static QString name;
    return name;
}

TPrintRequest PrintDialogDefaults()
{
    TPrintRequest request;
    request.FromPage = 1;
    request.ToPage = 999;
    request.EvenPages = 1;
    request.OddPages = 1;
    request.Copies = 1;
    request.Scale = 100;
    return request;
}

TRenderedPages RenderPages(
    TScoreViewContext& view, TDrawContext c, const QRect& clip, int fromPage, int toPage, TPageTarget& target)
{
    const TPageLoopRestore restore(view);
    Modes.NoUpdate = true;
    if (const TPrintRequest* request = ViewState.CurrentPrintRequest) {
        ViewState.PageViewMarginX
            = ClampShift(int64_t { ViewState.PageViewMarginX } + int64_t { request->ShiftX } * 8);
        ViewState.PageViewMarginY
            = ClampShift(int64_t { ViewState.PageViewMarginY } + int64_t { request->ShiftY } * 8);
    }
    const QPoint margins(ViewState.PageViewMarginX, ViewState.PageViewMarginY);
    ResetBarColumns(view, true);

    std::vector<int> layouts;
    const TPrintRequest* request = ViewState.CurrentPrintRequest;
    if (fromPage == -2 && request && !request->Layouts.empty()) {
        // The layout record keeps no print mark; the request's list of
        // layouts is the marking.
        for (const int layout : request->Layouts)
            if (ItemsOf(layout))
                layouts.push_back(layout);
    } else if (fromPage == -1 || fromPage == -2) {
        for (int i = 0; i < LayoutList().Count(); ++i)
            layouts.push_back(i);
    } else if (ItemsOf(Cursor.LastLayout)) {
        layouts.push_back(Cursor.LastLayout);
    }
    TRenderedPages result;
    for (const int layout : layouts) {
        if (fromPage >= 0) {
            RenderLayout(view, c, clip, layout, fromPage, toPage, target, result, margins);
            continue;
        }
        // Of all layouts, one that cannot be put out is named and left out.
        try {
            RenderLayout(view, c, clip, layout, -1, toPage, target, result, margins);
        } catch (const EPageOutput& e) {
            MainWindowHooks().ShowMessage(e.what());
        }
    }
    return result;
}

bool PrintPages(TScoreViewContext& view, TPrintRequest request, int mode)
{
    if (request.Copies <= 0)
        request.Copies = 1;
    // A scale of 0 would divide by zero in the mapping.
    if (request.Scale <= 0)
        request.Scale = 100;
    request.Scale = std::min(request.Scale, 100000);
    // One chosen layout prints its page range as the layout last shown
    // would; several print each completely.
    const int32_t lastLayout = Cursor.LastLayout;
    const struct TLastLayoutBack {
        int32_t Layout;
        ~TLastLayoutBack() { Cursor.LastLayout = Layout; }
    } lastLayoutBack { lastLayout };
    if (request.Layouts.size() == 1)
        Cursor.LastLayout = request.Layouts.front();
    else if (request.Layouts.size() > 1) {
        request.FromPage = -2;
        request.EvenPages = request.OddPages = 1;
    }
    const TPrintJobRestore restore(view);
    Modes.NoUpdate = true;
    ViewState.CurrentPrintRequest = &request;
    MainWindowHooks().ProgressBegin(ProgramTitle, true);

    view.Copies = request.Collate ? -request.Copies : request.Copies;
    // Collated copies are passes only on paper; each is a job of its own.
    // Into a print file they are passes of one job, as jobs of their own
    // would overwrite each other's file.
    const bool toFile = mode == 0 && !request.FileName.empty();
    const bool collatedOnPaper = mode == 0 && request.Collate;
    const int passes = collatedOnPaper && !toFile ? request.Copies : 1;
    const int ranges = collatedOnPaper && toFile ? request.Copies : 1;
    int printed = 0;
    QString destination;
    for (int pass = 0; pass < passes; ++pass) {
        std::unique_ptr<TPageTarget> target;
        try {
            target = MakeJobTarget(request, mode);
            target->BeginDocument();
            MainWindowHooks().UpdateIoStatus(0);
            const int resolution = std::max(1, target->Resolution());
            // Model 0 is the paper's edge: each page moves the margins by
            // where its device origin lies (RenderLayout).
            ViewState.PageViewMarginX = 0;
            ViewState.PageViewMarginY = 0;
            view.ZoomDen = std::max(1, ModelResolution * 1000 / resolution);
            view.ZoomNum = request.Scale * 10;
            TCanvas canvas(target->Painter());
            TDrawContext c;
            InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
            for (int range = 0; range < ranges; ++range)
                printed += RenderPages(view, c, OutputClip, request.FromPage, request.ToPage, *target).Drawn;
            target->EndDocument();
            destination = target->Destination();
        } catch (const std::exception& e) {
            if (target)
                target->AbortDocument();
            ReportJobFailure(mode, e.what());
            return false;
        }
    }
    if (mode == 1 && PdfPrinter().OpenWhenFinished)
        MainWindowHooks().OpenWithDesktop(PdfPrinter().FileName.toStdString());
    // The job went out of sight into the queue: the status line says so.
    if (!destination.isEmpty())
        MainWindowHooks().warnung("Gedruckt: " + std::to_string(printed)
            + (printed == 1 ? " Seite an " : " Seiten an ") + FromQString(destination));
    return true;
}

QByteArray PageSvg(TScoreViewContext& view, int pageNumber, std::string& problem)
{
    QBuffer buffer;
    QSvgGenerator generator;
    TDrawnPage drawn;
    const auto maker = [&](int32_t width, int32_t height) -> QPaintDevice& {
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(width, height));
        generator.setViewBox(QRect(0, 0, width, height));
        generator.setResolution(ModelResolution);
        generator.setTitle(WorkTitle());
        generator.setDescription(QString::fromLatin1(Creator));
        return generator;
    };
    if (!DrawSinglePage(view, pageNumber, ModelResolution, true, maker, drawn, problem))
        return {};
    return buffer.data();
}

QByteArray PagePng(TScoreViewContext& view, int pageNumber, std::string& problem)
{
    QImage image;
    TDrawnPage drawn;
    const auto maker = [&](int32_t width, int32_t height) -> QPaintDevice& {
        const auto pixels = [](int64_t model) {
            return static_cast<int>((model * ClipboardPngResolution + ModelResolution - 1) / ModelResolution);
        };
        image = QImage(pixels(width), pixels(height), QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(ClipboardPngResolution / 0.0254));
        image.setDotsPerMeterY(qRound(ClipboardPngResolution / 0.0254));
        image.fill(Qt::white);
        return image;
    };
    if (!DrawSinglePage(view, pageNumber, ClipboardPngResolution, false, maker, drawn, problem))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Light compression: the clipboard wants the picture at once, not small.
    image.save(&buffer, "PNG", 80);
    return bytes;
}

QByteArray PageMetafile(TScoreViewContext& view, int pageNumber, std::string& problem)
{
    std::unique_ptr<TEmfDevice> device;
    TDrawnPage drawn;
    const auto maker = [&](int32_t width, int32_t height) -> QPaintDevice& {
        device = std::make_unique<TEmfDevice>(width, height);
        device->SetDescription(QString::fromLatin1(Creator), WorkTitle());
        return *device;
    };
    if (!DrawSinglePage(view, pageNumber, ModelResolution, true, maker, drawn, problem))
        return {};
    // The frame is this page's own: its width the paper's, its height what
    // the drawing reached; neither smaller than what was drawn.
    const TEmfRect bounds = device->Bounds();
    int64_t width = drawn.Width;
    int64_t height = drawn.ContentBottom > 0 ? drawn.ContentBottom : drawn.Height;
    if (bounds.Right >= bounds.Left) {
        width = std::max<int64_t>(width, int64_t { bounds.Right } + 1);
        height = std::max<int64_t>(height, int64_t { bounds.Bottom } + 1);
    }
    return device->Finish(TEmfRect { 0, 0, ToHundredthsOfMm(width), ToHundredthsOfMm(height) });
}

bool ExportPageMetafile(TScoreViewContext& view, const QString& fileName, bool toClipboard, int pageNumber)
{
    // Drawing the page walks its lines as painting does, which moves the
    // cursor on its way: an export leaves cursor and selection as they were.
    struct TKeepCursorAndSelection {
        const TCursorState cursor = Cursor;
        const std::vector<TSelectionEntry> selection = ActiveBuffer().Entries;
        ~TKeepCursorAndSelection()
        {
            Cursor = cursor;
            ActiveBuffer().Entries = selection;
        }
    } keep;
    MainWindowHooks().ProgressBegin(ProgramTitle, false);
    struct TProgressEnd {
        ~TProgressEnd() { MainWindowHooks().ProgressEnd(); }
    } progressEnd;
    std::string problem;
    const QByteArray emf = PageMetafile(view, pageNumber, problem);
    if (toClipboard) {
        const QByteArray svg = emf.isEmpty() ? QByteArray() : PageSvg(view, pageNumber, problem);
        const QByteArray png = svg.isEmpty() ? QByteArray() : PagePng(view, pageNumber, problem);
        if (png.isEmpty()) {
            MainWindowHooks().ShowMessage(problem);
            return false;
        }
        auto* mime = new QMimeData;
        for (const char* type : { EmfMimeType, "image/emf", "image/x-emf" })
            mime->setData(QString::fromLatin1(type), emf);
        mime->setData(QStringLiteral("image/svg+xml"), svg);
        mime->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(mime);
        return true;
    }
    const std::string failure
        = "Die Seite konnte nicht als EMF-Datei gespeichert werden: " + FromQString(fileName);
    if (emf.isEmpty()) {
        MainWindowHooks().ShowMessage(failure + "\n" + problem);
        return false;
    }
    // The reason a folder or disk refused the file follows on a line of
    // its own.
    TTargetFile file(fileName);
    QIODevice* device = file.Create() ? file.Device() : nullptr;
    // A failed write is kept by the device: the commit refuses the file
    // and names the reason.
    if (device)
        device->write(emf);
    if (!device || !file.Commit()) {
        file.Discard();
        MainWindowHooks().ShowMessage(file.Failure().empty() ? failure : failure + "\n" + file.Failure());
        return false;
    }
    return true;
}

void CopyPageToClipboard(TScoreViewContext& view)
{
    const TLayoutItemList* items = ItemsOf(Cursor.CurrentLayout);
    if (!items)
        return;
    const TPageSetup* setup = PageSetupAtIndex(*items, FirstPageSetupIndex(*items));
    int page = setup ? setup->FirstPage : 1;
    for (int i = 0; i <= Cursor.aktzeile && i < items->Count(); ++i)
        page += KindAt(*items, i) == ItemPageBreak ? 1 : 0;
    ExportPageMetafile(view, QString(), true, page);
}

} // namespace mvd
