#include "PrinterStatus.h"

namespace mvd {

namespace {

// Bits of the state words, in the order they are joined.
enum : unsigned { Paused = 1u << 0, Deleting = 1u << 2, Queued = 1u << 3, Printing = 1u << 4 };

unsigned StateBits(int state)
{
    switch (state) {
    case JobHeld:
        return Paused;
    case JobStopped:
        // Stopped in the middle of printing: the job keeps its place.
        return Paused | Printing;
    case JobCanceled:
    case JobAborted:
        return Deleting;
    case JobPending:
        return Queued;
    case JobProcessing:
        return Printing;
    default:
        return 0;
    }
}

} // namespace

std::string JobStatusWords(int state)
{
    static const struct {
        unsigned Bit;
        const char* Words;
    } words[] = {
        { Paused, "angehalten" },
        { Deleting, "wird gel\xC3\xB6scht" },
        { Queued, "in Warteschlange" },
        { Printing, "wird gedruckt" },
    };
    const unsigned bits = StateBits(state);
    std::string text;
    for (const auto& w : words) {
        if (!(bits & w.Bit))
            continue;
        if (!text.empty())
            text += ", ";
        text += w.Words;
    }
    return text;
}

std::string QueueStatusText(const TPrintJobListing& listing)
{
    if (!listing.Available)
        return "Druckerstatus nicht verf\xC3\xBCgbar: " + listing.Problem;
    if (listing.Jobs.empty())
        return "im Leerlauf";
    if (listing.Jobs.size() == 1) {
        const TPrintJobInfo& job = listing.Jobs.front();
        const std::string name = job.Name.empty() ? std::string("Nil") : job.Name;
        // The scheduler's own message says more than the state's words.
        const std::string detail = job.StateMessage.empty() ? JobStatusWords(job.State) : job.StateMessage;
        return name + " (" + detail + ")";
    }
    return std::to_string(listing.Jobs.size()) + " Auftr\xC3\xA4ge in Warteschlange";
}

std::string UriWithoutCredentials(const std::string& uri)
{
    const size_t scheme = uri.find("://");
    size_t start = 0;
    if (scheme != std::string::npos)
        start = scheme + 3;
    else if (uri.rfind("//", 0) == 0)
        start = 2;
    else
        return uri;
    const size_t end = uri.find_first_of("/?#", start);
    const size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start)
        return uri;
    return uri.substr(0, start) + uri.substr(at + 1);
}

} // namespace mvd
