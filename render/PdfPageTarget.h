// Pages into a PDF file at 576 dpi, each the size of its page set-up, written
// under a temporary name in the target folder and renamed when complete.
#pragma once

#include "PageTarget.h"
#include "TargetFile.h"

#include <QPainter>

#include <memory>

class QPdfWriter;

namespace mvd {

class TPdfPageTarget : public TPageTarget {
public:
    TPdfPageTarget(const QString& fileName, const QString& title);
    ~TPdfPageTarget() override;

    int Kind() const override { return 1; }
    void BeginDocument() override;
    void StartPage(int pageNumber, int32_t width, int32_t height) override;
    QPainter& Painter() override { return painter_; }
    int Resolution() const override;
    QPoint PaperOffset() const override { return {}; }
    void EndPage() override { }
    void EndDocument() override;
    void AbortDocument() noexcept override;

private:
    QString title_;
    TTargetFile file_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
};

// The message of a PDF that could not be written (Windows-1252).
std::string PdfFailureMessage(const QString& fileName);

} // namespace mvd
