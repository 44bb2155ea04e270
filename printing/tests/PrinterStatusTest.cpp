// The queue's status line and the printer's place as the print dialog
// shows them: job states to words, one job, several, a failed listing, and
// device URIs with credentials.
#include "PrinterService.h"
#include "PrinterStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace mvd::test {
namespace {

TPrintJobListing Jobs(std::vector<TPrintJobInfo> jobs)
{
    TPrintJobListing listing;
    listing.Jobs = std::move(jobs);
    return listing;
}

TEST(PrinterStatusTest, TheStatusLineSaysWhatTheQueueHolds)
{
    TPrintJobListing down;
    down.Available = false;
    down.Problem = "Connection refused";
    std::vector<TPrintJobInfo> many(1000, TPrintJobInfo { "x", JobPending, "" });
    const struct {
        const char* Case;
        TPrintJobListing Listing;
        std::string Expected;
    } cases[] = {
        { "no job", Jobs({}), "im Leerlauf" },
        { "held", Jobs({ { "Partitur", JobHeld, "" } }), "Partitur (angehalten)" },
        { "stopped while printing", Jobs({ { "Partitur", JobStopped, "" } }),
            "Partitur (angehalten, wird gedruckt)" },
        { "pending", Jobs({ { "Partitur", JobPending, "" } }), "Partitur (in Warteschlange)" },
        { "processing", Jobs({ { "Partitur", JobProcessing, "" } }), "Partitur (wird gedruckt)" },
        { "canceled but listed", Jobs({ { "Partitur", JobCanceled, "" } }), "Partitur (wird gel\xC3\xB6scht)" },
        { "aborted but listed", Jobs({ { "Partitur", JobAborted, "" } }), "Partitur (wird gel\xC3\xB6scht)" },
        // The scheduler's own message is shown, never an empty line.
        { "with a message", Jobs({ { "Partitur", JobProcessing, "Papierstau" } }), "Partitur (Papierstau)" },
        { "without a name", Jobs({ { "", JobHeld, "" } }), "Nil (angehalten)" },
        { "three", Jobs({ { "a", JobHeld, "" }, { "b", JobPending, "" }, { "", JobProcessing, "x" } }),
            "3 Auftr\xC3\xA4ge in Warteschlange" },
        { "a thousand", Jobs(many), "1000 Auftr\xC3\xA4ge in Warteschlange" },
        { "scheduler down", down, "Druckerstatus nicht verf\xC3\xBCgbar: Connection refused" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueueStatusText(c.Listing), c.Expected) << c.Case;
}

TEST(PrinterStatusTest, DeviceUrisLoseTheirCredentials)
{
    const struct {
        const char* Uri;
        const char* Shown;
    } cases[] = {
        { "ipp://user:secret@host/printers/q", "ipp://host/printers/q" },
        { "smb://DOM;user:pa@ss@server/share", "smb://server/share" },
        { "ipps://token@host:631/ipp/print", "ipps://host:631/ipp/print" },
        { "socket://10.0.0.5:9100", "socket://10.0.0.5:9100" },
        { "ipp://host/printers/q?contact=a@b", "ipp://host/printers/q?contact=a@b" },
        { "cups-pdf:/", "cups-pdf:/" },
        { "usb://Maker/Model?serial=1", "usb://Maker/Model?serial=1" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UriWithoutCredentials(c.Uri), c.Shown) << c.Uri;
}

TEST(PrinterStatusTest, ASchedulerThatIsNotThereGivesAReason)
{
    // Read once by libcups, before its first request in this process.
    setenv("CUPS_SERVER", "/nonexistent/melvard/cups.sock", 1);
    const TPrintJobListing listing = PrinterService().Jobs("Buero");
    EXPECT_FALSE(listing.Available);
    EXPECT_FALSE(listing.Problem.empty());
    EXPECT_EQ(QueueStatusText(listing).rfind("Druckerstatus nicht verf\xC3\xBCgbar: ", 0), 0u);
    EXPECT_TRUE(PrinterService().Details("Buero").MakeAndModel.empty());
}

} // namespace
} // namespace mvd::test
