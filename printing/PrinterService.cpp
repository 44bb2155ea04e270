#include "PrinterService.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <cups/cups.h>

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace mvd {

namespace {

// The scheduler's library is loaded the first time a queue is asked about,
// not with the program: a run that never prints (the render tool making a
// PDF) maps none of it and its chain of network and crypto libraries.
struct TCupsLibrary {
#define MVD_CUPS_FUNCTIONS(X)                                                                                           \
    X(cupsAddOption)                                                                                                   \
    X(cupsDoRequest)                                                                                                   \
    X(cupsEncryption)                                                                                                  \
    X(cupsFreeDests)                                                                                                   \
    X(cupsFreeOptions)                                                                                                 \
    X(cupsGetNamedDest)                                                                                                \
    X(cupsGetOption)                                                                                                   \
    X(cupsLastError)                                                                                                   \
    X(cupsLastErrorString)                                                                                             \
    X(cupsPrintFile2)                                                                                                  \
    X(cupsServer)                                                                                                      \
    X(cupsUser)                                                                                                        \
    X(httpAssembleURIf)                                                                                                \
    X(httpClose)                                                                                                       \
    X(httpConnect2)                                                                                                    \
    X(httpSetTimeout)                                                                                                  \
    X(ippAddInteger)                                                                                                   \
    X(ippAddString)                                                                                                    \
    X(ippAddStrings)                                                                                                   \
    X(ippDelete)                                                                                                       \
    X(ippFindAttribute)                                                                                                \
    X(ippFirstAttribute)                                                                                               \
    X(ippGetBoolean)                                                                                                   \
    X(ippGetGroupTag)                                                                                                  \
    X(ippGetInteger)                                                                                                   \
    X(ippGetName)                                                                                                      \
    X(ippGetString)                                                                                                    \
    X(ippNewRequest)                                                                                                   \
    X(ippNextAttribute)                                                                                                \
    X(ippPort)
#define MVD_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    MVD_CUPS_FUNCTIONS(MVD_CUPS_MEMBER)
#undef MVD_CUPS_MEMBER
};

// Null when the library or one of its functions is missing: every request
// then fails as one without a scheduler.
const TCupsLibrary* Cups()
{
    static const TCupsLibrary* const library = []() -> const TCupsLibrary* {
        void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static TCupsLibrary loaded;
        bool complete = true;
#define MVD_CUPS_RESOLVE(name)                                                                                         \
    loaded.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                         \
    complete = complete && loaded.name;
        MVD_CUPS_FUNCTIONS(MVD_CUPS_RESOLVE)
#undef MVD_CUPS_RESOLVE
        return complete ? &loaded : nullptr;
    }();
    return library;
}

#undef MVD_CUPS_FUNCTIONS

// How long a scheduler may take to connect and to answer; a job's file
// may take longer to pass.
constexpr int SchedulerTimeoutMs = 2000;
constexpr int SubmitTimeoutMs = 30000;

// Texts from the scheduler may carry any bytes; what is not UTF-8 is
// replaced.
std::string CleanUtf8(const char* text)
{
    if (!text)
        return {};
    return QString::fromUtf8(text).toStdString();
}

class THttp {
public:
    explicit THttp(int timeoutMs = SchedulerTimeoutMs)
        : cups_(Cups())
        , http_(cups_ ? cups_->httpConnect2(cups_->cupsServer(), cups_->ippPort(), nullptr, AF_UNSPEC,
                            cups_->cupsEncryption(), 1, timeoutMs, nullptr)
                      : nullptr)
    {
        if (http_)
            cups_->httpSetTimeout(http_, timeoutMs / 1000.0, nullptr, nullptr);
    }
    ~THttp()
    {
        if (http_)
            cups_->httpClose(http_);
    }
    THttp(const THttp&) = delete;
    THttp& operator=(const THttp&) = delete;
    http_t* Get() const { return http_; }
    // Only while Get() is set.
    const TCupsLibrary& Library() const { return *cups_; }

private:
    const TCupsLibrary* cups_;
    http_t* http_;
};

std::string ConnectionProblem()
{
    const TCupsLibrary* cups = Cups();
    const char* reason = cups ? cups->cupsLastErrorString() : nullptr;
    return reason && *reason ? CleanUtf8(reason) : std::string("Keine Verbindung zum Druckdienst");
}

// A queue as the scheduler knows it: an instance ("queue/instance") prints
// on its queue.
std::string QueueOf(const std::string& name)
{
    return name.substr(0, name.find('/'));
}

// A request about the queue, asked as the current user.
ipp_t* QueueRequest(const TCupsLibrary& cups, ipp_op_t operation, const std::string& queue)
{
    ipp_t* request = cups.ippNewRequest(operation);
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
        "/printers/%s", QueueOf(queue).c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    return request;
}

class TCupsPrinterService : public TPrinterService {
public:
    std::vector<std::string> Printers() override
    {
        std::vector<std::string> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names.push_back(name.toStdString());
        return names;
    }

    std::string DefaultPrinter() override { return QPrinterInfo::defaultPrinterName().toStdString(); }

    TPrinterDetails Details(const std::string& queue) override
    {
        TPrinterDetails details;
        const THttp http;
        if (!http.Get())
            return details;
        const TCupsLibrary& cups = http.Library();
        cups_dest_t* dest = cups.cupsGetNamedDest(http.Get(), queue.c_str(), nullptr);
        if (!dest)
            return details;
        const auto option = [&cups, dest](const char* name) {
            return CleanUtf8(cups.cupsGetOption(name, dest->num_options, dest->options));
        };
        details.MakeAndModel = option("printer-make-and-model");
        details.Location = option("printer-location");
        if (details.Location.empty())
            details.Location = UriWithoutCredentials(option("device-uri"));
        cups.cupsFreeDests(1, dest);
        return details;
    }

    TPrintJobListing Jobs(const std::string& queue) override
    {
        TPrintJobListing listing;
        const THttp http;
        if (!http.Get()) {
            listing.Available = false;
            listing.Problem = ConnectionProblem();
            return listing;
        }
        const TCupsLibrary& cups = http.Library();
        ipp_t* request = QueueRequest(cups, IPP_OP_GET_JOBS, queue);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
        cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", MaxListedJobs);
        static const char* const wanted[] = { "job-name", "job-state", "job-printer-state-message" };
        cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
        ipp_t* response = cups.cupsDoRequest(http.Get(), request, "/");
        if (!response || cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
            listing.Available = false;
            listing.Problem = ConnectionProblem();
            cups.ippDelete(response);
            return listing;
        }
        ipp_attribute_t* attr = cups.ippFirstAttribute(response);
        while (attr) {
            while (attr && cups.ippGetGroupTag(attr) != IPP_TAG_JOB)
                attr = cups.ippNextAttribute(response);
            if (!attr)
                break;
            TPrintJobInfo job;
            for (; attr && cups.ippGetGroupTag(attr) == IPP_TAG_JOB; attr = cups.ippNextAttribute(response)) {
                const char* name = cups.ippGetName(attr);
                if (!name)
                    break;
                const std::string key = name;
                if (key == "job-name")
                    job.Name = CleanUtf8(cups.ippGetString(attr, 0, nullptr));
                else if (key == "job-state")
                    job.State = cups.ippGetInteger(attr, 0);
                else if (key == "job-printer-state-message")
                    job.StateMessage = CleanUtf8(cups.ippGetString(attr, 0, nullptr));
            }
            // A scheduler that ignores the limit is cut off here.
            if (listing.Jobs.size() < static_cast<size_t>(MaxListedJobs))
                listing.Jobs.push_back(std::move(job));
        }
        cups.ippDelete(response);
        return listing;
    }

    TQueueProblem QueueState(const std::string& queue) override
    {
        TQueueProblem problem;
        const THttp http;
        if (!http.Get()) {
            problem.Kind = TQueueProblem::Unavailable;
            problem.Reason = ConnectionProblem();
            return problem;
        }
        const TCupsLibrary& cups = http.Library();
        ipp_t* request = QueueRequest(cups, IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
        static const char* const wanted[] = { "printer-state", "printer-is-accepting-jobs",
            "printer-state-message", "printer-state-reasons" };
        cups.ippAddStrings(
            request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
        ipp_t* response = cups.cupsDoRequest(http.Get(), request, "/");
        if (!response || cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
            // A queue that was deleted: "The printer or class does not exist."
            problem.Kind = TQueueProblem::Unavailable;
            problem.Reason = ConnectionProblem();
            cups.ippDelete(response);
            return problem;
        }
        ipp_attribute_t* state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
        ipp_attribute_t* accepting = cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        if (accepting && !cups.ippGetBoolean(accepting, 0))
            problem.Kind = TQueueProblem::Rejecting;
        else if (state && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
            problem.Kind = TQueueProblem::Stopped;
        if (problem.Kind != TQueueProblem::None) {
            ipp_attribute_t* message = cups.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
            problem.Reason = CleanUtf8(message ? cups.ippGetString(message, 0, nullptr) : nullptr);
        }
        cups.ippDelete(response);
        return problem;
    }

    std::string SubmitPdf(const std::string& queue, const std::string& path, const std::string& title,
        const TJobOptions& options) override
    {
        const THttp http(SubmitTimeoutMs);
        if (!http.Get())
            return ConnectionProblem();
        const TCupsLibrary& cups = http.Library();
        cups_option_t* list = nullptr;
        int count = 0;
        for (const auto& [name, value] : options)
            count = cups.cupsAddOption(name.c_str(), value.c_str(), count, &list);
        const int job
            = cups.cupsPrintFile2(http.Get(), QueueOf(queue).c_str(), path.c_str(), title.c_str(), count, list);
        cups.cupsFreeOptions(count, list);
        return job > 0 ? std::string() : ConnectionProblem();
    }
};

std::unique_ptr<TPrinterService>& ServiceSlot()
{
    static std::unique_ptr<TPrinterService> service;
    return service;
}

} // namespace

TPrinterService& PrinterService()
{
    std::unique_ptr<TPrinterService>& slot = ServiceSlot();
    if (!slot)
        slot = std::make_unique<TCupsPrinterService>();
    return *slot;
}

void SetPrinterService(std::unique_ptr<TPrinterService> service)
{
    ServiceSlot() = std::move(service);
}

TPrinterDetails TFakePrinterService::Details(const std::string& queue)
{
    for (size_t i = 0; i < Queues.size() && i < QueueDetails.size(); ++i)
        if (Queues[i] == queue)
            return QueueDetails[i];
    return {};
}

TPrintJobListing TFakePrinterService::Jobs(const std::string& queue)
{
    Asked.push_back(queue);
    return Listing;
}

TQueueProblem TFakePrinterService::QueueState(const std::string& queue)
{
    if (std::find(Queues.begin(), Queues.end(), queue) == Queues.end())
        return { TQueueProblem::Unavailable, "The printer or class does not exist." };
    const auto problem = Problems.find(queue);
    return problem == Problems.end() ? TQueueProblem {} : problem->second;
}

std::string TFakePrinterService::SubmitPdf(
    const std::string& queue, const std::string& path, const std::string& title, const TJobOptions& options)
{
    if (!SubmitProblem.empty())
        return SubmitProblem;
    std::ifstream file(path, std::ios::binary);
    Submitted.push_back({ queue, title, std::string(std::istreambuf_iterator<char>(file), {}), options });
    return std::string();
}

QPrinter& PrinterForQueue(const QString& queue)
{
    // Kept past the application's end: a printer must not outlive Qt's
    // teardown in a static destructor.
    static auto* printers = new std::map<QString, std::unique_ptr<QPrinter>>;
    std::unique_ptr<QPrinter>& printer = (*printers)[queue];
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!queue.isEmpty())
            printer->setPrinterName(queue);
    }
    return *printer;
}

bool EditPrinterProperties(QWidget* parent, const QString& queue)
{
    QPrinter& printer = PrinterForQueue(queue);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // The page loop draws the copies and picks the range.
    printer.setCopyCount(1);
    printer.setCollateCopies(false);
    printer.setPrintRange(QPrinter::AllPages);
    if (!queue.isEmpty())
        printer.setPrinterName(queue);
    return confirmed;
}

} // namespace mvd
