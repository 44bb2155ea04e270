// A paint device that writes an enhanced metafile: every primitive a painter
// draws on it becomes GDI records (pens, brushes and fonts as objects, paths
// for curves, EXTTEXTOUTW for text, STRETCHDIBITS for pictures). One device
// unit is one pixel of a 576-dpi reference device, so model units drawn at
// zoom 1000/1000 land unchanged in the file. The header is made last, from
// what was recorded, so it needs no patching.
#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QString>

#include <cstdint>
#include <memory>

namespace mvd {

class TEmfEngine;

// A rectangle as the file stores it: both edges included.
struct TEmfRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = -1;
    int32_t Bottom = -1;
};

// Pixels per inch of the reference device every file states.
inline constexpr int EmfResolution = 576;

class TEmfDevice : public QPaintDevice {
public:
    // width and height in device units (the page at 576 dpi).
    TEmfDevice(int width, int height);
    ~TEmfDevice() override;
    TEmfDevice(const TEmfDevice&) = delete;
    TEmfDevice& operator=(const TEmfDevice&) = delete;

    QPaintEngine* paintEngine() const override;

    // The creator and the title named in the header's description.
    void SetDescription(const QString& creator, const QString& title);
    // What was drawn, in device units; Right < Left when nothing was.
    TEmfRect Bounds() const;
    // The complete file after the painter has ended; frame in 0.01 mm.
    QByteArray Finish(const TEmfRect& frame) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_;
    int height_;
    QString creator_;
    QString title_;
    std::unique_ptr<TEmfEngine> engine_;
};

} // namespace mvd
