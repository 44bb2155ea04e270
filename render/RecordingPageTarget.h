// A page target for tests: it keeps the documents and pages the page loop
// starts, with the primitives drawn on each page as normalised lines.
#pragma once

#include "PageTarget.h"
#include "RecordingDevice.h"

#include <QPainter>
#include <QStringList>

#include <vector>

namespace mvd {

struct TRecordedPage {
    int Number = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The view state the page is drawn with.
    bool RunningCount = false;
    int32_t MarginX = 0;
    int32_t MarginY = 0;
    QStringList Lines;
};

class TRecordingPageTarget : public TPageTarget {
public:
    explicit TRecordingPageTarget(int kind = 0, int resolution = 576);

    int Kind() const override { return kind_; }
    void BeginDocument() override;
    void StartPage(int pageNumber, int32_t width, int32_t height) override;
    QPainter& Painter() override { return painter_; }
    int Resolution() const override { return resolution_; }
    QPoint PaperOffset() const override { return {}; }
    void EndPage() override;
    void EndDocument() override;
    void AbortDocument() noexcept override;

    // StartPage of this page number throws, as a device that fails would.
    int FailAtPage = 0;

    std::vector<TRecordedPage> Pages;
    int Documents = 0;
    int Aborted = 0;

private:
    int kind_;
    int resolution_;
    TRecordingDevice device_;
    QPainter painter_;
};

} // namespace mvd
