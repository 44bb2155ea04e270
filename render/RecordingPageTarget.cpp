/*
 * Records a print run for tests. BeginDocument and AbortDocument only count calls. StartPage opens
 * the painter on its first call and appends a TRecordedPage with the view state in force. EndPage
 * copies the device's lines into the last page.
 */
#include "RecordingPageTarget.h"

#include "ViewState.h"

namespace mvd {

TRecordingPageTarget::TRecordingPageTarget(int kind, int resolution)
    : kind_(kind)
    , resolution_(resolution)
    , device_(30000, 30000)
{
}

void TRecordingPageTarget::BeginDocument()
{
    ++Documents;
}

void TRecordingPageTarget::StartPage(int pageNumber, int32_t width, int32_t height)
{
    if (pageNumber == FailAtPage)
        throw EPageOutput("Aufzeichnung: Seite " + std::to_string(pageNumber) + " misslingt.");
    // The painter opens on the first page only, so a document with no page leaves it inactive, and
    // EndDocument reports that.
    if (!painter_.isActive())
        painter_.begin(&device_);
    // Drops anything drawn between pages, so a page's lines hold only its own primitives.
    device_.Clear();
    const TPrintRequest* request = ViewState.CurrentPrintRequest;
    Pages.push_back(TRecordedPage { pageNumber, width, height, request && request->RunningCount,
        ViewState.PageViewMarginX, ViewState.PageViewMarginY, {} });
}

void TRecordingPageTarget::EndPage()
{
    // An EndPage without a recorded page stores nothing and only clears the device.
    if (!Pages.empty())
        Pages.back().Lines = device_.Lines();
    device_.Clear();
}

void TRecordingPageTarget::EndDocument()
{
    // As a printer or PDF, a document without a page is no output.
    if (!painter_.isActive())
        throw EPageOutput("Im gew\xE4hlten Bereich liegt keine Seite.");
    painter_.end();
}

void TRecordingPageTarget::AbortDocument() noexcept
{
    ++Aborted;
    // Ends the painter only if a page had opened it, so an abort before any page is harmless.
    if (painter_.isActive())
        painter_.end();
}

} // namespace mvd
