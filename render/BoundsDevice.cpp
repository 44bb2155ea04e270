/*
 * Measures where drawing would land instead of drawing it. TBoundsEngine follows the transform,
 * pen and clip that the painter replays through updateState, and turns each primitive into a
 * logical box. It widens that box by the pen's reach, maps it to device space and rounds it
 * outward into bounds_. Text counts as the union of its ink and advance boxes, with a margin taken
 * from the font size. MeasureText draws a text once on a scratch device whose engine has
 * recording_ set, so the boxes are saved rather than added. AddText later replays them as
 * rectangles while textMargin_ is set, so drawRects adds them with their own margin under the
 * current painter's transform and clip.
 */
#include "BoundsDevice.h"

#include "EngineClip.h"
#include "PlainDeviceMetric.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mvd {

namespace {

// Anti-aliasing spreads a shape's edge over the pixel beside it, and the
// rasteriser may round either way: two pixels cover both.
constexpr qreal EdgeMargin = 2;

// Axis-aligned box through the given points; an empty QRectF when count is 0 or less.
template <typename Point>
QRectF PointBox(const Point* points, int count)
{
    if (count <= 0)
        return {};
    qreal left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min<qreal>(left, points[i].x());
        right = std::max<qreal>(right, points[i].x());
        top = std::min<qreal>(top, points[i].y());
        bottom = std::max<qreal>(bottom, points[i].y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

class TBoundsEngine : public QPaintEngine {
public:
    // Claiming every feature lets the painter hand primitives straight to the overrides below
    // rather than emulating them.
    TBoundsEngine()
        : QPaintEngine(AllFeatures)
    {
    }

    bool begin(QPaintDevice*) override
    {
        // Each painter session starts from the default transform and pen and no clip; bounds_ is
        // not reset, so boxes from successive painters on the same device accumulate.
        transform_ = QTransform();
        pen_ = QPen();
        clip_ = QRegion();
        clipped_ = false;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        // A replayed clip comes with the transform it was set under.
        if (dirty & DirtyTransform)
            transform_ = state.transform();
        if (dirty & DirtyPen)
            pen_ = state.pen();
        if (dirty & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled))
            CombineEngineClip(state, dirty, transform_, clip_, clipped_);
    }

    // A line is boxed by its endpoints; the pen reach then covers its width and caps.
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Outlined(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Outlined(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Outlined(QRectF(rects[i]));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        // A measured text's box comes as a rectangle, so that the painter
        // hands over its transform and clip first.
        if (textMargin_) {
            for (int i = 0; i < count; ++i)
                Add(rects[i], *textMargin_);
            return;
        }
        for (int i = 0; i < count; ++i)
            Outlined(rects[i]);
    }
    void drawEllipse(const QRect& r) override { Outlined(QRectF(r)); }
    void drawEllipse(const QRectF& r) override { Outlined(r); }
    void drawPoints(const QPoint* points, int count) override { Outlined(PointBox(points, count)); }
    void drawPoints(const QPointF* points, int count) override { Outlined(PointBox(points, count)); }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode) override { Outlined(PointBox(points, count)); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override { Outlined(PointBox(points, count)); }
    // The control-point rectangle contains the curve, so it may be larger than the drawn path but
    // never smaller.
    void drawPath(const QPainterPath& path) override { Outlined(path.controlPointRect()); }
    // Images carry no pen, so only the edge margin widens them.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { Add(r, 0); }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { Add(r, 0); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { Add(r, 0); }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QFont font = item.font();
        // The ink box covers at least every pixel the text sets; the
        // advance box covers underlines. Hinting and sub-pixel placement
        // of another path through Qt can move glyphs by a pixel.
        QRectF box = QFontMetricsF(font, paintDevice()).boundingRect(item.text()).translated(p);
        // The advance box runs from ascent above the baseline to descent below it, across the
        // item's width.
        box |= QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // A font set in points has no pixel size, so its point size stands in; a 32-pixel font
        // gets a margin of 1 + 32 / 16 = 3.
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        const qreal margin = 1 + std::max<qreal>(0, size) / 16;
        if (recording_)
            recording_->push_back({ box, margin });
        else
            Add(box, margin);
    }

    // Text drawn meanwhile is kept as boxes, not added.
    std::vector<TTextBox>* recording_ = nullptr;
    std::optional<qreal> textMargin_;

    QRect Bounds() const { return bounds_; }

private:
    // Outlines reach half the pen beyond the shape, caps and miter joins
    // up to the miter limit times the pen width.
    qreal PenReach() const
    {
        if (pen_.style() == Qt::NoPen)
            return 0;
        // Example: a 2-unit pen under a transform that scales by 3, with miter limit 2, reaches 2
        // × 3 × 2 = 12 device units; a cosmetic pen is already in device pixels.
        const qreal width = std::max<qreal>(1, pen_.widthF());
        const qreal scale = pen_.isCosmetic() ? 1 : std::sqrt(std::abs(transform_.determinant()));
        return width * std::max<qreal>(1, scale) * std::max<qreal>(1, pen_.miterLimit());
    }
    void Outlined(const QRectF& r) { Add(r, PenReach()); }

    void Add(const QRectF& logical, qreal margin)
    {
        // The margin is applied after mapping, in device pixels, which is why PenReach already
        // includes the transform's scale.
        QRectF device = transform_.mapRect(logical);
        device.adjust(-margin - EdgeMargin, -margin - EdgeMargin, margin + EdgeMargin, margin + EdgeMargin);
        // Far-off coordinates (a damaged file) stay within what a QRect holds.
        constexpr qreal Limit = 1 << 28;
        device &= QRectF(-Limit, -Limit, 2 * Limit, 2 * Limit);
        // floor and ceil round outward, so a box from 0.4 to 3.2 covers pixels 0 through 4
        // inclusive.
        QRect pixels(QPoint(static_cast<int>(std::floor(device.left())), static_cast<int>(std::floor(device.top()))),
            QPoint(static_cast<int>(std::ceil(device.right())), static_cast<int>(std::ceil(device.bottom()))));
        // Only the clip's bounding rectangle narrows the box, so the result stays a superset of
        // the clipped pixels.
        if (clipped_)
            pixels &= clip_.boundingRect();
        if (!pixels.isEmpty())
            bounds_ |= pixels;
    }

    QTransform transform_;
    QPen pen_;
    QRegion clip_;
    bool clipped_ = false;
    QRect bounds_;
};

TBoundsDevice::TBoundsDevice(const QPaintDevice& like)
    : TBoundsDevice(like, QSize(like.width(), like.height()))
{
}

TBoundsDevice::TBoundsDevice(const QPaintDevice& like, QSize size)
    : width_(size.width())
    , height_(size.height())
    , dpiX_(like.logicalDpiX())
    , dpiY_(like.logicalDpiY())
    , engine_(std::make_unique<TBoundsEngine>())
{
}

TBoundsDevice::~TBoundsDevice() = default;

QPaintEngine* TBoundsDevice::paintEngine() const
{
    return engine_.get();
}

QRect TBoundsDevice::Bounds() const
{
    return engine_->Bounds();
}

std::vector<TTextBox> TBoundsDevice::MeasureText(const QFont& font, const QString& text) const
{
    // A scratch device of the same size and resolution gives the same font metrics and leaves this
    // device's bounds untouched.
    TBoundsDevice scratch(static_cast<const QPaintDevice&>(*this));
    std::vector<TTextBox> boxes;
    scratch.engine_->recording_ = &boxes;
    QPainter painter(&scratch);
    painter.setFont(font);
    // Drawn at the origin, so the recorded boxes are relative to the point the text is drawn at.
    painter.drawText(QPointF(0, 0), text);
    return boxes;
}

void TBoundsDevice::AddText(QPainter& painter, QPointF at, std::span<const TTextBox> boxes)
{
    for (const TTextBox& box : boxes) {
        // drawRect goes through the painter, so its current transform and clip reach the engine
        // before drawRects, where textMargin_ routes the rectangle to Add with the text's margin
        // instead of the pen's.
        engine_->textMargin_ = box.Margin;
        painter.drawRect(box.Box.translated(at));
    }
    // Cleared so that later rectangles are outlined with the pen again.
    engine_->textMargin_.reset();
}

int TBoundsDevice::metric(PaintDeviceMetric metric) const
{
    // Size and resolution come from the stored values; anything PlainDeviceMetric leaves
    // unanswered falls back to QPaintDevice.
    if (const std::optional<int> value = PlainDeviceMetric(metric, width_, height_, dpiX_, dpiY_))
        return *value;
    return QPaintDevice::metric(metric);
}

} // namespace mvd
