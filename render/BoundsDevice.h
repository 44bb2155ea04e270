// A paint device that draws nothing and keeps the union of the device
// rectangles its primitives can touch: a superset of the pixels the same
// drawing covers on an image of the same size and resolution (pens,
// anti-aliasing and glyph ink included), narrowed by the clip in force.
// The score window measures its marks with it, so that a cursor step
// repaints only where the marks were and where they go.
#pragma once

#include <QPaintDevice>
#include <QRect>
#include <QSize>

#include <memory>
#include <span>
#include <vector>

class QFont;
class QPainter;
class QString;

namespace mvd {

class TBoundsEngine;

// What drawing a text gives the bounds: the boxes, from the text's point,
// and the margin each is widened by on the device.
struct TTextBox {
    QRectF Box;
    qreal Margin = 0;
};

class TBoundsDevice : public QPaintDevice {
public:
    // Size and resolution as the device the drawing is measured for: the
    // sign routines skip what lies outside the device, and fonts are sized
    // and cached per resolution.
    explicit TBoundsDevice(const QPaintDevice& like);
    // The resolution of like, the size given: a device keeps no pixels, so
    // a drawing can be measured wherever it lands.
    TBoundsDevice(const QPaintDevice& like, QSize size);
    ~TBoundsDevice() override;

    QPaintEngine* paintEngine() const override;

    // Whole device pixels; empty when nothing was drawn.
    QRect Bounds() const;

    // The boxes drawing text in font at a point gives, measured on a
    // device like this one: texts repeat through a drawing, and laying one
    // out costs far more than adding its boxes again (AddText).
    std::vector<TTextBox> MeasureText(const QFont& font, const QString& text) const;
    // Adds what painter.drawText(at, text) adds, from the text's measured
    // boxes, under the painter's transform and clip.
    void AddText(QPainter& painter, QPointF at, std::span<const TTextBox> boxes);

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
