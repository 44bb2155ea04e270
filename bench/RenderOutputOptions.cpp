/*
 * Produces the render tool's page output. `ParseOptions` fills a `TOptions` before any Qt object
 * exists, so a usage error needs no display. `RunRenderOutput` then sets up an offscreen
 * application, the music font, the tool colours and the printer target, opens the input, and
 * routes the program's message hooks into one string. With a layout, `WriteLayoutOutput` shows it
 * and sends it to a PDF, a page metafile or a printer through the program's own page output.
 * Without one, `WriteConceptPdf` draws the concept line onto a single PDF page.
 */
#include "RenderOutputOptions.h"

#include "ConceptRender.h"
#include "Hooks.h"
#include "LayoutRender.h"
#include "MusicFont.h"
#include "PageOutput.h"
#include "PrinterPageTarget.h"
#include "ProcessState.h"
#include "ScoreView.h"
#include "TargetFile.h"
#include "TextCodec.h"
#include "ToolInput.h"
#include "ViewSwitching.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace mvd {

namespace {

// Printed after the error message whenever parsing fails.
constexpr char Usage[]
    = "Aufruf: mvd_render EINGABE [--layout N | --new-layout] (--pdf AUSGABE.pdf | --emf AUSGABE.emf [--page K] | "
      "--printer "
      "DRUCKER)\n"
      "         [--from K] [--to K] [--odd] [--even] [--copies N] [--collate] [--scale PROZENT]\n"
      "         [--shift H,V] [--watermark TEXT] [--running-count] [--zoom PROZENT]\n"
      "  --layout N  Layout N (ab 0); ohne Layout zeichnet --pdf die Konzeptansicht auf eine Seite\n"
      "  --odd, --even  nur ungerade oder gerade Seiten (ohne beide: alle)\n"
      "  --from K, --to K  Seitenbereich (ohne: alle Seiten)\n";

// The process exit status; `RunRenderOutput` returns these values unchanged.
enum TExit { Written = 0, CannotOpen = 1, UsageError = 2, CannotWrite = 3 };

// `Pdf` and `Emf` stay empty and `Printer` stays unset unless their option is given; parsing
// accepts exactly one of the three.
struct TOptions {
    std::string In;
    std::optional<int> Layout;
    bool NewLayout = false;
    QString Pdf;
    QString Emf;
    std::optional<QString> Printer;
    std::optional<int> Page;
    // Stays 0 unless `--zoom` is given; it is passed as is to `PaintConceptLine`.
    int Zoom = 0;
    bool Odd = false;
    bool Even = false;
    // Without --to every page: the page loop ends at the layout's last.
    TPrintRequest Request = [] {
        TPrintRequest request = PrintDialogDefaults();
        request.ToPage = std::numeric_limits<int32_t>::max();
        return request;
    }();
};

// The whole text must be taken by `strtol`, so "12x" and "" fail while "-5" passes; a value out of
// long's range comes back clamped by `strtol` and is clamped again by `Clamp32`.
bool ParseInt(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

int32_t Clamp32(long v)
{
    // With a 64-bit long, 5000000000 becomes INT32_MAX instead of wrapping.
    return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// The German message of a failed option, or empty.
std::string ParseOptions(int argc, char** argv, TOptions& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advancing `i` here keeps the value from being read as the input file on the next pass.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (arg == "--odd") {
            o.Odd = true;
            continue;
        }
        if (arg == "--even") {
            o.Even = true;
            continue;
        }
        if (arg == "--collate") {
            o.Request.Collate = 1;
            continue;
        }
        if (arg == "--running-count") {
            o.Request.RunningCount = true;
            continue;
        }
        if (arg == "--new-layout") {
            o.NewLayout = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            if (!o.In.empty())
                return "Mehr als eine Eingabedatei: " + arg;
            o.In = arg;
            continue;
        }
        if (!value(v))
            return "Wert fehlt nach " + arg;
        if (arg == "--pdf") {
            o.Pdf = QString::fromLocal8Bit(v.c_str());
        } else if (arg == "--emf") {
            o.Emf = QString::fromLocal8Bit(v.c_str());
        } else if (arg == "--printer") {
            o.Printer = QString::fromLocal8Bit(v.c_str());
        } else if (arg == "--watermark") {
            o.Request.WatermarkText = FromQString(QString::fromLocal8Bit(v.c_str()));
        } else if (arg == "--shift") {
            // "10,-5" gives `ShiftX` 10 and `ShiftY` -5; "10" (no comma) and "10," (empty second
            // part) both fail.
            const size_t comma = v.find(',');
            long h = 0;
            long vv = 0;
            if (comma == std::string::npos || !ParseInt(v.substr(0, comma), h)
                || !ParseInt(v.substr(comma + 1), vv))
                return "Ung\xC3\xBCltige Verschiebung: " + v;
            o.Request.ShiftX = Clamp32(h);
            o.Request.ShiftY = Clamp32(vv);
        } else if (ParseInt(v, n)) {
            if (arg == "--layout")
                o.Layout = Clamp32(n);
            else if (arg == "--page")
                o.Page = Clamp32(n);
            else if (arg == "--from")
                o.Request.FromPage = Clamp32(n);
            else if (arg == "--to")
                o.Request.ToPage = Clamp32(n);
            else if (arg == "--copies")
                o.Request.Copies = Clamp32(n);
            else if (arg == "--scale")
                o.Request.Scale = Clamp32(n);
            else if (arg == "--zoom")
                o.Zoom = static_cast<int>(std::clamp<long>(n, 20, 700));
            else
                return "Unbekannte Option: " + arg;
        } else {
            return "Ung\xC3\xBCltige Zahl nach " + arg + ": " + v;
        }
    }
    if (o.In.empty())
        return "Eingabedatei fehlt.";
    // Repeating the same output option only replaces its value, so the count is still 1.
    const int outputs = (o.Pdf.isEmpty() ? 0 : 1) + (o.Emf.isEmpty() ? 0 : 1) + (o.Printer ? 1 : 0);
    if (outputs != 1)
        return "Genau eine Ausgabe angeben: --pdf, --emf oder --printer.";
    if (o.NewLayout && o.Layout)
        return "--layout und --new-layout schlie\xC3\x9F" "en einander aus.";
    // Only PDF can go without a layout, through the concept-line path.
    if ((!o.Emf.isEmpty() || o.Printer) && !o.Layout && !o.NewLayout)
        return "--emf und --printer brauchen ein Layout (--layout N oder --new-layout).";
    // The dialog defaults are replaced only when either flag is given: `--odd` alone sets
    // `EvenPages` false, and both flags set both true.
    if (o.Odd || o.Even) {
        o.Request.OddPages = o.Odd;
        o.Request.EvenPages = o.Even;
    }
    return {};
}

// The concept line as the PNG output draws it, on one PDF page of its size.
int WriteConceptPdf(const TOptions& o, std::string& message)
{
    TScoreViewContext view;
    InitScoreView(view, nullptr);
    const QImage image = PaintConceptLine(view, o.Zoom, message);
    // 576 dpi scaled by the view's zoom fraction, e.g. 3/2 gives 864; the `max` calls keep a zero
    // denominator or result from reaching the writer. The page is then image pixels × 72 / dpi
    // points, so a 1152-pixel-wide image at 576 dpi makes a 144-point page that the image fills
    // exactly.
    const int dpi = std::max(1, 576 * view.ZoomNum / std::max(1, view.ZoomDen));
    // Released before the null check, so a failed paint still frees the view.
    DoneScoreView(view);
    if (image.isNull())
        return CannotWrite;
    const std::string failure = "Die PDF-Datei konnte nicht geschrieben werden: " + FromQString(o.Pdf);
    // Written beside the target and renamed over it once on the disk in
    // full, as the program writes its PDF files.
    TTargetFile file(o.Pdf);
    QIODevice* device = file.Create() ? file.Device() : nullptr;
    if (!device) {
        message = failure;
        return CannotWrite;
    }
    {
        QPdfWriter writer(device);
        writer.setResolution(dpi);
        writer.setTitle(ToQString(WorkHeader().Title));
        writer.setCreator(QStringLiteral("Melvard 2.0"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(image.width() * 72.0 / dpi, image.height() * 72.0 / dpi),
            QPageSize::Point, QString(), QPageSize::ExactMatch));
        QPainter painter;
        if (!painter.begin(&writer)) {
            message = failure;
            return CannotWrite;
        }
        painter.drawImage(0, 0, image);
    }
    if (!file.Commit()) {
        // The target file's own reason, when it has one, goes on a second line.
        message = file.Failure().empty() ? failure : failure + "\n" + file.Failure();
        return CannotWrite;
    }
    return Written;
}

// Expects `o.Layout` to be set. A missing layout index gives `CannotWrite`; a layout that cannot
// be shown gives `UsageError`.
int WriteLayoutOutput(const TOptions& o, std::string& message)
{
    const int layout = *o.Layout;
    if (layout < 0 || layout >= LayoutList().Count()) {
        message = "Das Layout " + std::to_string(layout) + " gibt es nicht.";
        return CannotWrite;
    }
    // As the program puts out a layout it shows: its lines brought up to
    // date, resting staves left out and tall systems fitted, as for --png.
    SwitchScoreView(layout);
    // A current layout that did not change after the switch means the layout could not be shown.
    if (Cursor.CurrentLayout != layout) {
        message = "Layout ist leer und kann nicht angezeigt werden!";
        return UsageError;
    }
    Cursor.LastLayout = layout;
    Cursor.aktzeile = 0;
    TScoreViewContext view;
    InitScoreView(view, nullptr);
    bool written = false;
    if (!o.Emf.isEmpty()) {
        // With no `--page`, the metafile shows the first page-setup item's `FirstPage`, or page 1
        // when the layout has none; e.g. `FirstPage` 3 exports page 3.
        int page = 1;
        const TLayoutItemList& items = LayoutList().Get(layout)->Items;
        for (int i = 0; i < items.Count(); ++i) {
            if (items.Get(i)->Kind == ItemPageSetup) {
                page = items.Get(i)->As<TPageSetup>()->FirstPage;
                break;
            }
        }
        written = ExportPageMetafile(view, o.Emf, false, o.Page.value_or(page));
    } else if (o.Printer) {
        SelectedPrinter() = *o.Printer;
        // The same page loop serves printer and PDF; they differ in the third argument and in
        // whether `SelectedPrinter` or the PDF printer's file name is set.
        written = PrintPages(view, o.Request, 0);
    } else {
        PdfPrinter().FileName = o.Pdf;
        written = PrintPages(view, o.Request, 1);
    }
    DoneScoreView(view);
    return written ? Written : CannotWrite;
}

} // namespace

// Only names are compared, so "--pdf" given as the value of another option, such as `--watermark`,
// also counts.
bool HasRenderOutputOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pdf" || arg == "--emf" || arg == "--printer")
            return true;
    }
    return false;
}

int RunRenderOutput(int argc, char** argv)
{
    TOptions o;
    if (const std::string error = ParseOptions(argc, argv, o); !error.empty()) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), Usage);
        return UsageError;
    }
    // Only set when absent, so the environment can still choose another platform.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt sees just the program name, none of the tool's options.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    RegisterMusicFont();
    SetToolColours();
    InstallPrinterTarget();
    // The opener names what it could not read on stderr itself.
    if (!OpenToolInput(o.In))
        return CannotOpen;
    std::string message;
    // Only the first message is kept, and warnings go into the same string; it is printed only if
    // the output fails.
    MainWindowHooks().ShowMessage = [&message](const std::string& text) {
        if (message.empty())
            message = text;
    };
    MainWindowHooks().ShowWarning = MainWindowHooks().ShowMessage;
    // A new layout is made as the layout-creation command makes one.
    if (o.NewLayout)
        o.Layout = AppendNewLayout();
    const int status = o.Layout ? WriteLayoutOutput(o, message)
                                : (!o.Pdf.isEmpty() ? WriteConceptPdf(o, message) : CannotWrite);
    // A generic message, so a failure is never silent on stderr.
    if (status != Written && message.empty())
        message = "Die Ausgabe konnte nicht erstellt werden.";
    if (status != Written)
        std::fprintf(stderr, "%s\n", ToQString(message).toLocal8Bit().constData());
    return status;
}

} // namespace mvd
