// Where laid-out pages go: one interface that the page loop drives, with a
// PDF file, a printer, an enhanced metafile and a recording for tests behind
// it. The printer lives in the printing library (Qt Print Support pulls in
// Qt Widgets); the render library reaches it through a factory.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QPainter;

namespace mvd {

// A page output that failed; what() is a German reason (Windows-1252).
class EPageOutput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPageTarget {
public:
    virtual ~TPageTarget() = default;
    // The page loop's target number: 1 the PDF component, 0 a printer or a
    // metafile.
    virtual int Kind() const = 0;
    // Failures throw EPageOutput.
    virtual void BeginDocument() = 0;
    // A page of width x height model units (1/576 inch); pageNumber is the
    // number the page carries.
    virtual void StartPage(int pageNumber, int32_t width, int32_t height) = 0;
    // The painter of the document; it draws from the first page on.
    virtual QPainter& Painter() = 0;
    // Device pixels per inch.
    virtual int Resolution() const = 0;
    // Where the device's origin lies on the paper, in device pixels.
    virtual QPoint PaperOffset() const = 0;
    virtual void EndPage() = 0;
    virtual void EndDocument() = 0;
    // Ends a document that failed; nothing is left behind.
    virtual void AbortDocument() noexcept = 0;
    // The printer queue a finished job went to; empty for a file.
    virtual QString Destination() const { return {}; }
};

// A print job as the printer target needs it.
struct TPrinterJob {
    QString PrinterName; // queue name; empty: the system's default printer
    QString DocumentName;
    QString OutputFile; // not empty: the job goes into this file
};

using TPrinterTargetFactory = std::function<std::unique_ptr<TPageTarget>(const TPrinterJob&)>;
// Empty until the printing library installs the printer.
TPrinterTargetFactory& PrinterTargetFactory();

} // namespace mvd
