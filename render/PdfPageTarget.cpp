/*
 * Writes pages into a PDF at 576 dots per inch through a QPdfWriter on the device of a
 * TTargetFile. The file is committed only when the document ends and is discarded on any other way
 * out. BeginDocument creates the file and the writer, StartPage sizes each page before the painter
 * begins or a new page starts, and EndDocument ends the painter and commits. Every failure throws
 * EPageOutput with a German message, and the destructor aborts so an unfinished file is dropped.
 */
#include "PdfPageTarget.h"

#include "TextCodec.h"

#include <QPageLayout>
#include <QPdfWriter>

namespace mvd {

namespace {

constexpr int PdfResolution = 576;

// Model units are 1/8 point.
QPageSize PageSizeOf(int32_t width, int32_t height)
{
    // Model units become points by dividing by 8, so a width of 4760 gives 595 points. ExactMatch
    // keeps that size instead of snapping to a standard paper size.
    return QPageSize(QSizeF(width / 8.0, height / 8.0), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

std::string PdfFailureMessage(const QString& fileName)
{
    return "Die PDF-Datei konnte nicht geschrieben werden: " + FromQString(fileName);
}

TPdfPageTarget::TPdfPageTarget(const QString& fileName, const QString& title)
    : title_(title)
    , file_(fileName)
{
}

TPdfPageTarget::~TPdfPageTarget()
{
    AbortDocument();
}

void TPdfPageTarget::BeginDocument()
{
    // A failure reason from the file is preferred, and the generic message naming the target is
    // used when it gives none.
    if (!file_.Create())
        throw EPageOutput(file_.Failure().empty() ? PdfFailureMessage(file_.Target()) : file_.Failure());
    QIODevice* device = file_.Device();
    if (!device)
        throw EPageOutput(PdfFailureMessage(file_.Target()));
    writer_ = std::make_unique<QPdfWriter>(device);
    writer_->setResolution(PdfResolution);
    writer_->setTitle(title_);
    writer_->setCreator(QStringLiteral("Melvard 2.0"));
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
}

int TPdfPageTarget::Resolution() const
{
    return PdfResolution;
}

// Sizes of 0 or less are refused before the writer is touched. The page number is not used.
void TPdfPageTarget::StartPage(int, int32_t width, int32_t height)
{
    if (!writer_)
        throw EPageOutput(PdfFailureMessage(file_.Target()));
    if (width <= 0 || height <= 0)
        throw EPageOutput("Eine Seite der Gr\xF6\xDF"
                          "e 0 kann nicht ausgegeben werden.");
    // The size set before a page begins is the size of that page.
    writer_->setPageSize(PageSizeOf(width, height));
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page begins the painter on the writer, and each later page calls newPage instead;
    // either failing throws.
    if (!painter_.isActive()) {
        if (!painter_.begin(writer_.get()))
            throw EPageOutput(PdfFailureMessage(file_.Target()));
    } else if (!writer_->newPage()) {
        throw EPageOutput(PdfFailureMessage(file_.Target()));
    }
}

void TPdfPageTarget::EndDocument()
{
    // No StartPage ran, so the chosen range held no page; the file stays uncommitted.
    if (!painter_.isActive())
        throw EPageOutput("Im gew\xE4hlten Bereich liegt keine Seite.");
    painter_.end();
    writer_.reset();
    if (!file_.Commit()) {
        // The reason follows the message the failure is reported with.
        throw EPageOutput(file_.Failure().empty() ? PdfFailureMessage(file_.Target()) : file_.Failure());
    }
}

// Ends a painter that is still active, drops the writer and discards the file. It also runs from
// the destructor after a finished document.
void TPdfPageTarget::AbortDocument() noexcept
{
    if (painter_.isActive())
        painter_.end();
    writer_.reset();
    file_.Discard();
}

} // namespace mvd
