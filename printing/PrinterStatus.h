// What the print dialog says about a printer queue, worked out without Qt
// so that it can be checked against any job list: the status line from the
// queue's jobs and the printer's location free of credentials.
#pragma once

#include <string>
#include <vector>

namespace mvd {

// Job states as the scheduler reports them (IPP job-state).
enum TPrintJobState : int {
    JobPending = 3,
    JobHeld = 4,
    JobProcessing = 5,
    JobStopped = 6,
    JobCanceled = 7,
    JobAborted = 8,
    JobCompleted = 9,
};

// One job of a queue; texts are UTF-8.
struct TPrintJobInfo {
    std::string Name;
    int State = JobPending;
    // A message the scheduler attaches to the job; empty when none.
    std::string StateMessage;
};

// The queue's jobs, or why they could not be listed.
struct TPrintJobListing {
    bool Available = true;
    std::string Problem; // UTF-8, when not available
    std::vector<TPrintJobInfo> Jobs;
};

// At most this many jobs are asked for.
inline constexpr int MaxListedJobs = 1000;

// The words of a job's state, joined by ", ": "angehalten", "wird
// gelöscht", "in Warteschlange", "wird gedruckt" in that order.
std::string JobStatusWords(int state);

// The status line of a queue: "im Leerlauf", one job as "NAME (WORDS)"
// (its scheduler message in place of the words when it has one, "Nil" for a
// job without a name), several as "N Aufträge in Warteschlange", and
// "Druckerstatus nicht verfügbar: REASON" when the listing failed. UTF-8.
std::string QueueStatusText(const TPrintJobListing& listing);

// A device URI as it may be shown: without user name and password
// ("ipp://user:secret@host/q" gives "ipp://host/q").
std::string UriWithoutCredentials(const std::string& uri);

} // namespace mvd
