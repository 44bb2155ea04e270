// The printers of the system and their queues as the print dialog shows
// them: queue names, the default queue, make and model, location, and the
// queue's unfinished jobs. The program asks CUPS; tests put a fake in its
// place.
#pragma once

#include "PrinterStatus.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QString;
class QWidget;

namespace mvd {

// Texts UTF-8. Location is free of credentials.
struct TPrinterDetails {
    std::string MakeAndModel;
    std::string Location;
};

// Why a queue takes no job now; texts UTF-8.
struct TQueueProblem {
    enum TKind { None, Unavailable, Stopped, Rejecting };
    TKind Kind = None;
    // The scheduler's words: its reason, or the message the queue was
    // stopped or closed with; may be empty.
    std::string Reason;
};

// Options of a job as the scheduler names them ("sides", "media", ...).
using TJobOptions = std::vector<std::pair<std::string, std::string>>;

class TPrinterService {
public:
    virtual ~TPrinterService() = default;
    virtual std::vector<std::string> Printers() = 0;
    // Empty when the system has none.
    virtual std::string DefaultPrinter() = 0;
    virtual TPrinterDetails Details(const std::string& queue) = 0;
    // Never waits longer than a couple of seconds for the scheduler.
    virtual TPrintJobListing Jobs(const std::string& queue) = 0;
    // Whether the queue is there and takes jobs now.
    virtual TQueueProblem QueueState(const std::string& queue) = 0;
    // Hands a finished PDF file to the queue as one job; empty when the
    // scheduler took it, else its reason (UTF-8).
    virtual std::string SubmitPdf(const std::string& queue, const std::string& path, const std::string& title,
        const TJobOptions& options)
        = 0;
};

// CUPS unless a service was set.
TPrinterService& PrinterService();
// Replaces the service; nullptr goes back to CUPS.
void SetPrinterService(std::unique_ptr<TPrinterService> service);

// A service answering from its fields, for tests.
class TFakePrinterService : public TPrinterService {
public:
    std::vector<std::string> Queues;
    std::string Default;
    std::vector<TPrinterDetails> QueueDetails; // by the index in Queues
    TPrintJobListing Listing; // of every queue
    std::vector<std::string> Asked; // queues whose jobs were listed
    // Queues not named here take jobs; a queue not in Queues is missing.
    std::map<std::string, TQueueProblem> Problems;
    // The scheduler's answer to every job; empty: taken.
    std::string SubmitProblem;
    struct TSubmitted {
        std::string Queue;
        std::string Title;
        std::string Pdf; // the file's bytes
        TJobOptions Options;
    };
    std::vector<TSubmitted> Submitted; // jobs taken

    std::vector<std::string> Printers() override { return Queues; }
    std::string DefaultPrinter() override { return Default; }
    TPrinterDetails Details(const std::string& queue) override;
    TPrintJobListing Jobs(const std::string& queue) override;
    TQueueProblem QueueState(const std::string& queue) override;
    std::string SubmitPdf(const std::string& queue, const std::string& path, const std::string& title,
        const TJobOptions& options) override;
};

// The printer of a queue, kept for the run so that what its properties
// dialog set serves every later job on it.
QPrinter& PrinterForQueue(const QString& queue);
// Qt's print dialog on the queue's printer for its device settings (duplex,
// colour, paper source, queue options); the page range, copies and
// collation stay the page output's. False when cancelled.
bool EditPrinterProperties(QWidget* parent, const QString& queue);

} // namespace mvd
