// The progress window while bars are laid out anew in a layout: many bars
// take a while (each measured over every staff, then lines balanced and
// spread and pages broken), and the window shows how far the work got.
#pragma once

#include <cstdint>

namespace mvd {

// Bars times staves from which laying bars out counts as long.
constexpr int64_t LongLayoutWork = 20000;

// Opens the progress window for a long layout of `bars` bars on `staves`
// staves and closes it when it goes, whatever way the work ends; a short
// one shows nothing. The first bar of the range names the work.
class TLayoutProgress {
public:
    TLayoutProgress(int64_t firstBar, int64_t bars, int staves);
    ~TLayoutProgress();
    TLayoutProgress(const TLayoutProgress&) = delete;
    TLayoutProgress& operator=(const TLayoutProgress&) = delete;

    // Measuring the bars takes the first part of the work: `done` of them
    // are measured.
    void Measured(int64_t done);
    // A later step of the work is done: percent of the whole.
    void Reached(int percent);

private:
    bool shown_ = false;
    int64_t bars_ = 0;
    int percent_ = 0;
};

} // namespace mvd
