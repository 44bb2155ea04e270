#include "LayoutProgress.h"

#include "Hooks.h"

#include <algorithm>
#include <string>

namespace mvd {

namespace {

constexpr char ProgramTitle[] = "MELVARD 2.00 - Build 198";
// The share of the work that measuring the bars takes, in percent.
constexpr int64_t MeasuringShare = 60;

} // namespace

TLayoutProgress::TLayoutProgress(int64_t firstBar, int64_t bars, int staves)
    : shown_(bars * std::max(staves, 1) >= LongLayoutWork)
    , bars_(std::max<int64_t>(bars, 1))
{
    if (!shown_)
        return;
    MainWindowHooks().ProgressBegin(ProgramTitle, true);
    MainWindowHooks().SetIoStatusDescription("Layout: Takte " + std::to_string(firstBar) + " bis "
        + std::to_string(firstBar + bars - 1) + " werden umbrochen");
    MainWindowHooks().UpdateIoStatus(0);
}

TLayoutProgress::~TLayoutProgress()
{
    if (shown_)
        MainWindowHooks().ProgressEnd();
}

void TLayoutProgress::Measured(int64_t done)
{
    Reached(static_cast<int>(std::clamp<int64_t>(done, 0, bars_) * MeasuringShare / bars_));
}

void TLayoutProgress::Reached(int percent)
{
    // The window repaints at every step: only a step it shows is taken.
    if (!shown_ || percent <= percent_)
        return;
    percent_ = std::min(percent, 100);
    MainWindowHooks().UpdateIoStatus(percent_);
}

} // namespace mvd
