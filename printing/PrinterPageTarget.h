// Pages on a printer as a PDF handed to its queue: full page, so that the
// device's origin is the paper's edge; each page's size and orientation from
// its page set-up; one driver copy (the page loop draws the copies). A job
// with an output file goes into that file as PDF.
#pragma once

#include "PageTarget.h"

#include <memory>

namespace mvd {

std::unique_ptr<TPageTarget> MakePrinterPageTarget(const TPrinterJob& job);

// Makes the printer the target of print jobs (PrinterTargetFactory).
void InstallPrinterTarget();

} // namespace mvd
