// The printers of the system and their queues as the print dialog shows
// them: queue names, the default queue, make and model, location, and the
// queue's unfinished jobs. The program asks CUPS; tests put a fake in its
// place.
#pragma once

#include "PrinterStatus.h"

#include <memory>
#include <string>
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

class TPrinterService {
public:
    virtual ~TPrinterService() = default;
    virtual std::vector<std::string> Printers() = 0;
    // Empty when the system has none.
    virtual std::string DefaultPrinter() = 0;
    virtual TPrinterDetails Details(const std::string& queue) = 0;
    // Never waits longer than a couple of seconds for the scheduler.
    virtual TPrintJobListing Jobs(const std::string& queue) = 0;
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

    std::vector<std::string> Printers() override { return Queues; }
    std::string DefaultPrinter() override { return Default; }
    TPrinterDetails Details(const std::string& queue) override;
    TPrintJobListing Jobs(const std::string& queue) override;
};

// The printer of a queue, kept for the run so that what its properties
// dialog set serves every later job on it.
QPrinter& PrinterForQueue(const QString& queue);
// Qt's print dialog on the queue's printer for its device settings (duplex,
// colour, paper source, queue options); the page range, copies and
// collation stay the page output's. False when cancelled.
bool EditPrinterProperties(QWidget* parent, const QString& queue);

} // namespace mvd
