#include "PrinterPageTarget.h"

#include "PrinterService.h"

#include "Cp1252.h"
#include "TargetFile.h"
#include "TextCodec.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryFile>

#include <optional>

namespace mvd {

namespace {

// The CUPS options Qt's print dialog keeps for a printer (name, value,
// name, value, ...): the engine property Qt's CUPS support reads.
// Pages are drawn at a printer's high resolution.
constexpr int PrintResolution = 1200;

constexpr auto CupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

std::string QueueText(const QString& queue)
{
    return "Der Drucker \"" + FromQString(queue) + "\"";
}

// A scheduler's reason after the text, when there is one.
std::string WithReason(const std::string& text, const std::string& reason)
{
    return reason.empty() ? text + "." : text + ": " + Utf8ToCp1252(reason);
}

// Why the queue takes no job, or empty.
std::string QueueRefusal(const QString& queue, const TQueueProblem& problem)
{
    switch (problem.Kind) {
    case TQueueProblem::None:
        return std::string();
    case TQueueProblem::Stopped:
        return WithReason(QueueText(queue) + " ist angehalten", problem.Reason);
    case TQueueProblem::Rejecting:
        return WithReason(QueueText(queue) + " nimmt keine Auftr\xE4ge an", problem.Reason);
    case TQueueProblem::Unavailable:
        break;
    }
    return WithReason(QueueText(queue) + " ist nicht erreichbar", problem.Reason);
}

// What the queue's own printer carries from its properties dialog (sides,
// the queue's options) and the paper of the first page.
TJobOptions JobOptions(QPrinter& settings, const std::optional<QPageSize>& firstPage)
{
    TJobOptions options;
    if (firstPage && firstPage->id() != QPageSize::Custom)
        options.emplace_back("media", firstPage->key().toStdString());
    switch (settings.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (QPrintEngine* engine = settings.printEngine()) {
        const QStringList pairs = engine->property(CupsOptionsProperty).toStringList();
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            options.emplace_back(pairs[i].toStdString(), pairs[i + 1].toStdString());
    }
    return options;
}

// A print job is drawn into a PDF of its own and handed to the queue when
// complete, so that the scheduler's answer is known: a queue that refuses
// the job says why, and nothing is put out half.
class TPrinterPageTarget : public TPageTarget {
public:
    explicit TPrinterPageTarget(const TPrinterJob& job)
        : job_(job)
    {
    }
    ~TPrinterPageTarget() override { AbortDocument(); }

    int Kind() const override { return 0; }

    void BeginDocument() override
    {
        QString target = job_.OutputFile;
        if (target.isEmpty()) {
            TPrinterService& service = PrinterService();
            queue_ = job_.PrinterName.isEmpty() ? QString::fromStdString(service.DefaultPrinter())
                                                : job_.PrinterName;
            if (queue_.isEmpty())
                throw EPageOutput("Es ist kein Drucker eingerichtet.");
            const std::string refusal = QueueRefusal(queue_, service.QueueState(queue_.toStdString()));
            if (!refusal.empty())
                throw EPageOutput(refusal);
            spool_.emplace(QDir::temp().filePath(QStringLiteral("melvard-druck-XXXXXX.pdf")));
            if (!spool_->open())
                throw EPageOutput(
                    "Die Druckdatei kann nicht angelegt werden: " + FromQString(spool_->fileTemplate()));
            spool_->close();
            target = spool_->fileName();
        }
        // The PDF is written under a temporary name beside its target, which
        // it replaces only once it is on the disk in full.
        file_.emplace(target);
        QIODevice* device = file_->Create() ? file_->Device() : nullptr;
        if (!device)
            throw EPageOutput(WriteFailure(file_->Failure()));
        pdf_ = std::make_unique<QPdfWriter>(device);
        pdf_->setResolution(PrintResolution);
        pdf_->setTitle(job_.DocumentName);
        pdf_->setCreator(QStringLiteral("Melvard 2.0"));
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
        const QPageSize size(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
        const QPageLayout layout(
            size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        if (!pdf_)
            throw EPageOutput(WriteFailure(std::string()));
        pdf_->setPageLayout(layout);
        if (!painter_.isActive()) {
            firstPage_ = size;
            if (!painter_.begin(pdf_.get()))
                throw EPageOutput(WriteFailure(std::string()));
        } else if (!pdf_->newPage()) {
            throw EPageOutput("Die Seite kann nicht angelegt werden.");
        }
    }

    QPainter& Painter() override { return painter_; }
    int Resolution() const override { return PrintResolution; }
    QPoint PaperOffset() const override
    {
        return pdf_ ? pdf_->pageLayout().paintRectPixels(PrintResolution).topLeft() : QPoint();
    }
    void EndPage() override { }

    void EndDocument() override
    {
        if (!painter_.isActive())
            throw EPageOutput("Im gew\xE4hlten Bereich liegt keine Seite.");
        painter_.end();
        pdf_.reset();
        if (!file_ || !file_->Commit())
            throw EPageOutput(WriteFailure(file_ ? file_->Failure() : std::string()));
        if (spool_) {
            const std::string problem
                = PrinterService().SubmitPdf(queue_.toStdString(), spool_->fileName().toStdString(),
                    job_.DocumentName.toStdString(), JobOptions(PrinterForQueue(queue_), firstPage_));
            spool_.reset();
            if (!problem.empty())
                throw EPageOutput(WithReason(QueueText(queue_) + " nimmt den Auftrag nicht an", problem));
        }
    }

    QString Destination() const override { return job_.OutputFile.isEmpty() ? queue_ : QString(); }

    void AbortDocument() noexcept override
    {
        if (painter_.isActive())
            painter_.end();
        pdf_.reset();
        if (file_)
            file_->Discard();
        spool_.reset();
    }

private:
    // The print file's or the spool file's failure, with the system's
    // reason when there is one.
    std::string WriteFailure(const std::string& reason) const
    {
        const std::string text = job_.OutputFile.isEmpty()
            ? std::string("Die Druckdatei kann nicht geschrieben werden")
            : "Die Datei kann nicht geschrieben werden: " + FromQString(job_.OutputFile);
        if (reason.empty())
            return job_.OutputFile.isEmpty() ? text + "." : text;
        return text + (job_.OutputFile.isEmpty() ? ". " : "\n") + reason;
    }

    TPrinterJob job_;
    std::unique_ptr<QPdfWriter> pdf_;
    QPainter painter_;
    QString queue_;
    std::optional<QPageSize> firstPage_;
    std::optional<TTargetFile> file_; // the PDF: a print file or the spool file
    std::optional<QTemporaryFile> spool_; // a job's PDF until the queue has it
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
