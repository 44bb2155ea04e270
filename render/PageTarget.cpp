/*
 * Keeps one process-wide printer target factory, empty until assigned.
 */
#include "PageTarget.h"

namespace mvd {

TPrinterTargetFactory& PrinterTargetFactory()
{
    static TPrinterTargetFactory factory;
    return factory;
}

} // namespace mvd
