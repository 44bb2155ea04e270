#include "PrinterPageTarget.h"

#include "PrinterService.h"

#include "TargetFile.h"
#include "TextCodec.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace mvd {

namespace {

class TPrinterPageTarget : public TPageTarget {
public:
    explicit TPrinterPageTarget(const TPrinterJob& job)
        : job_(job)
        , own_(QPrinter::HighResolution)
    {
    }
    ~TPrinterPageTarget() override { AbortDocument(); }

    int Kind() const override { return 0; }

    void BeginDocument() override
    {
        if (!job_.OutputFile.isEmpty()) {
            file_.emplace(job_.OutputFile);
            if (!file_->Create())
                throw EPageOutput("Die Datei kann nicht geschrieben werden: " + FromQString(job_.OutputFile));
            own_.setOutputFormat(QPrinter::PdfFormat);
            own_.setOutputFileName(file_->TemporaryPath());
        } else {
            const QPrinterInfo info = job_.PrinterName.isEmpty()
                ? QPrinterInfo::defaultPrinter()
                : QPrinterInfo::printerInfo(job_.PrinterName);
            if (info.isNull()) {
                throw EPageOutput(job_.PrinterName.isEmpty()
                        ? std::string("Es ist kein Drucker eingerichtet.")
                        : "Der Drucker " + FromQString(job_.PrinterName) + " ist nicht eingerichtet.");
            }
            // The queue's own printer carries what its properties dialog set.
            printer_ = &PrinterForQueue(info.printerName());
            printer_->setPrinterName(info.printerName());
        }
        printer_->setFullPage(true);
        printer_->setCopyCount(1);
        printer_->setCollateCopies(false);
        printer_->setDocName(job_.DocumentName);
    }

    void StartPage(int, int32_t width, int32_t height) override
    {
        if (width <= 0 || height <= 0)
            throw EPageOutput("Eine Seite der Gr\xF6\xDF"
                              "e 0 kann nicht ausgegeben werden.");
        // Page sizes are portrait; a wider page turns the paper.
        const bool landscape = width > height;
        const QSizeF points
            = landscape ? QSizeF(height / 8.0, width / 8.0) : QSizeF(width / 8.0, height / 8.0);
        const QPageLayout layout(QPageSize(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        printer_->setPageLayout(layout);
        if (!painter_.isActive()) {
            if (!painter_.begin(printer_))
                throw EPageOutput("Der Drucker hat den Auftrag abgelehnt.");
        } else if (!printer_->newPage()) {
            throw EPageOutput("Der Drucker hat die Seite abgelehnt.");
        }
    }

    QPainter& Painter() override { return painter_; }
    int Resolution() const override { return printer_->resolution(); }
    QPoint PaperOffset() const override
    {
        return printer_->pageLayout().paintRectPixels(printer_->resolution()).topLeft();
    }
    void EndPage() override { }

    void EndDocument() override
    {
        if (!painter_.isActive())
            throw EPageOutput("Im gew\xE4hlten Bereich liegt keine Seite.");
        painter_.end();
        if (printer_->printerState() == QPrinter::Error)
            throw EPageOutput("Der Drucker meldet einen Fehler.");
        if (file_ && !file_->Commit())
            throw EPageOutput("Die Datei kann nicht geschrieben werden: " + FromQString(job_.OutputFile));
    }

    void AbortDocument() noexcept override
    {
        if (painter_.isActive()) {
            printer_->abort();
            painter_.end();
        }
        if (file_)
            file_->Discard();
    }

private:
    TPrinterJob job_;
    QPrinter own_; // a print file's
    QPrinter* printer_ = &own_;
    QPainter painter_;
    std::optional<TTargetFile> file_;
};

} // namespace

std::unique_ptr<TPageTarget> MakePrinterPageTarget(const TPrinterJob& job)
{
    return std::make_unique<TPrinterPageTarget>(job);
}

void InstallPrinterTarget()
{
    PrinterTargetFactory() = MakePrinterPageTarget;
}

} // namespace mvd
