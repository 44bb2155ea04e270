/*
 * Turns each primitive a QPainter hands to TRecordingEngine into one text line, appended to the
 * list owned by TRecordingDevice, so that two renderings can be compared as strings. Pen, brush
 * and clip arrive through updateState before the draw calls that use them. The engine keeps the
 * pen and brush and appends them to each line. Each clip change is written as a line of its own.
 * The engine holds a reference to the device's lines_, and the device declares lines_ before
 * engine_, so the list exists before the engine that fills it.
 */
#include "RecordingDevice.h"

#include "Delphi.h"
#include "EngineClip.h"
#include "PlainDeviceMetric.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QTextItem>

namespace mvd {

namespace {

// Every coordinate and width goes through Round before printing, so the text holds whole numbers
// only.
QString Num(double v)
{
    return QString::number(Round(v));
}

QString Pt(const QPointF& p)
{
    // Writes x and y joined by a comma: QPointF(3, 5) gives "3,5".
    return Num(p.x()) + u',' + Num(p.y());
}

QString Box(const QRectF& r)
{
    // Writes the top-left and bottom-right corners; for a QRectF the bottom-right is x + width, y
    // + height.
    return Pt(r.topLeft()) + u' ' + Pt(r.bottomRight());
}

QString Colour(const QColor& c)
{
    // Colours are written as #rrggbb; alpha is not written.
    return c.name(QColor::HexRgb);
}

// Music glyphs live at U+F000 + code; they are written as #code.
QString Codes(const QString& text)
{
    // A glyph U+F021 is written as "#33". Every other character passes through unchanged.
    QString out;
    for (const QChar ch : text) {
        if (ch.unicode() >= 0xF000 && ch.unicode() <= 0xF0FF)
            out += u'#' + QString::number(ch.unicode() - 0xF000);
        else
            out += ch;
    }
    return out;
}

} // namespace

class TRecordingEngine : public QPaintEngine {
public:
    // Keeps a reference to the device's list, so every draw call appends to it directly.
    explicit TRecordingEngine(QStringList& lines)
        : QPaintEngine(AllFeatures)
        , lines_(lines)
    {
    }

    bool begin(QPaintDevice*) override
    {
        // Each painter session starts unclipped, so a clip from an earlier session does not appear
        // in the next one's lines.
        clip_ = QRegion();
        clipped_ = false;
        return true;
    }
    bool end() override { return true; }
    // Reports a user engine type.
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only the parts the painter marks dirty are copied, so pen_ and brush_ keep their last
        // values between calls.
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            pen_ = state.pen();
        if (dirty & DirtyBrush)
            brush_ = state.brush();
        // Any change to clip region, clip path or clip enabling is recombined and recorded as a
        // "clip" line.
        if (dirty & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled))
            UpdateClip(state, dirty);
    }

    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(QStringLiteral("line ") + Pt(lines[i].p1()) + u' ' + Pt(lines[i].p2()) + PenText());
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(QStringLiteral("line ") + Pt(lines[i].p1()) + u' ' + Pt(lines[i].p2()) + PenText());
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(QStringLiteral("rect ") + Pt(rects[i].topLeft()) + u' '
                + Pt(rects[i].topLeft() + QPoint(rects[i].width(), rects[i].height())) + PenText()
                + BrushText());
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(QStringLiteral("rect ") + Box(rects[i]) + PenText() + BrushText());
    }
    void drawEllipse(const QRect& r) override
    {
        // The same corner rule as integer rects, so integer and floating ellipses of one box
        // record alike.
        Add(QStringLiteral("ellipse ") + Pt(r.topLeft()) + u' '
            + Pt(r.topLeft() + QPoint(r.width(), r.height())) + PenText() + BrushText());
    }
    void drawEllipse(const QRectF& r) override
    {
        Add(QStringLiteral("ellipse ") + Box(r) + PenText() + BrushText());
    }
    void drawPoints(const QPointF* points, int count) override
    {
        for (int i = 0; i < count; ++i)
            Add(QStringLiteral("point ") + Pt(points[i]) + PenText());
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // A polyline is never filled, so its line carries no brush.
        QString line = mode == PolylineMode ? QStringLiteral("polyline") : QStringLiteral("polygon");
        for (int i = 0; i < count; ++i)
            line += u' ' + Pt(points[i]);
        Add(line + PenText() + (mode == PolylineMode ? QString() : BrushText()));
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        // Integer points are copied to floating ones so both overloads write identical lines.
        QVector<QPointF> copy(points, points + count);
        drawPolygon(copy.data(), count, mode);
    }
    void drawPath(const QPainterPath& path) override
    {
        // Only the path's bounding box is recorded, so two paths with the same box give the same
        // line.
        Add(QStringLiteral("path ") + Box(path.boundingRect()) + PenText() + BrushText());
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        // Neither the pixmap's content nor its source rectangle is recorded.
        Add(QStringLiteral("pixmap ") + Box(r));
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        Add(QStringLiteral("image ") + Box(r));
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Records the font's pixel size, which QFont gives as -1 when the font was sized in
        // points, and the pen colour rather than the brush.
        Add(QStringLiteral("text ") + Pt(p) + QStringLiteral(" px ")
            + QString::number(item.font().pixelSize()) + u' ' + item.font().family() + QStringLiteral(": ")
            + Codes(item.text()) + u' ' + Colour(pen_.color()));
    }

private:
    void Add(const QString& line) { lines_.append(line); }

    QString PenText() const
    {
        // A pen with no style is written as "pen none", with no width or colour.
        if (pen_.style() == Qt::NoPen)
            return QStringLiteral(" pen none");
        return QStringLiteral(" pen ") + Num(pen_.widthF()) + u' ' + Colour(pen_.color());
    }

    QString BrushText() const
    {
        if (brush_.style() == Qt::NoBrush)
            return QStringLiteral(" brush none");
        // A solid brush writes only its colour; any other style is prefixed by its number, so
        // Qt::Dense4Pattern in red gives " brush 5:#ff0000".
        const QString style
            = brush_.style() == Qt::SolidPattern ? QString() : QString::number(brush_.style()) + u':';
        return QStringLiteral(" brush ") + style + Colour(brush_.color());
    }

    void UpdateClip(const QPaintEngineState& state, DirtyFlags dirty)
    {
        // CombineEngineClip is called with an identity transform to update clip_ and clipped_.
        // Only the clip's bounding box is then written, so clips of different shape but equal box
        // read the same.
        CombineEngineClip(state, dirty, QTransform(), clip_, clipped_);
        Add(clipped_ ? QStringLiteral("clip ") + Pt(clip_.boundingRect().topLeft()) + u' '
                    + Pt(clip_.boundingRect().topLeft()
                        + QPoint(clip_.boundingRect().width(), clip_.boundingRect().height()))
                     : QStringLiteral("clip none"));
    }

    QStringList& lines_;
    QPen pen_;
    QBrush brush_;
    QRegion clip_;
    bool clipped_ = false;
};

// The engine is created after lines_ so that the reference it stores is to a constructed list.
TRecordingDevice::TRecordingDevice(int width, int height)
    : width_(width)
    , height_(height)
    , engine_(std::make_unique<TRecordingEngine>(lines_))
{
}

TRecordingDevice::~TRecordingDevice() = default;

QPaintEngine* TRecordingDevice::paintEngine() const
{
    return engine_.get();
}

int TRecordingDevice::metric(PaintDeviceMetric metric) const
{
    constexpr int Dpi = 96;
    // Metrics that PlainDeviceMetric answers come from the stored size at 96 dpi; any others fall
    // back to QPaintDevice.
    if (const std::optional<int> value = PlainDeviceMetric(metric, width_, height_, Dpi, Dpi))
        return *value;
    return QPaintDevice::metric(metric);
}

} // namespace mvd
