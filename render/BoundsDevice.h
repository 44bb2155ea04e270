// A paint device that draws nothing and keeps the union of the device
// rectangles its primitives can touch: a superset of the pixels the same
// drawing covers on an image of the same size and resolution (pens,
// anti-aliasing and glyph ink included), narrowed by the clip in force.
// The score window measures its marks with it, so that a cursor step
// repaints only where the marks were and where they go.
#pragma once

#include <QPaintDevice>
#include <QRect>

#include <memory>

namespace mvd {

class TBoundsEngine;

class TBoundsDevice : public QPaintDevice {
public:
    // Size and resolution as the device the drawing is measured for: the
    // sign routines skip what lies outside the device, and fonts are sized
    // and cached per resolution.
    explicit TBoundsDevice(const QPaintDevice& like);
    ~TBoundsDevice() override;

    QPaintEngine* paintEngine() const override;

    // Whole device pixels; empty when nothing was drawn.
    QRect Bounds() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_;
    int height_;
    int dpiX_;
    int dpiY_;
    std::unique_ptr<TBoundsEngine> engine_;
};

} // namespace mvd
