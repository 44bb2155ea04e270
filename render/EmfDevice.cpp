/*
 * Turns Qt painting into an in-memory stream of enhanced-metafile records. TEmfEngine receives
 * each QPainter call, maps its coordinates through the painter's current transform to integer
 * device units, and appends the matching records. Pens, brushes and fonts are written lazily and
 * cached by key, so a GDI object is created only when what a primitive needs differs from what is
 * selected. Each kind keeps one live handle, and clips become a saved state narrowed by one
 * rectangle. The engine also accumulates the bounds of everything drawn. TEmfDevice owns the
 * engine; Finish reads its records, record count, handle count and bounds as they stand, so it
 * belongs after painting has ended and end has written its closing records.
 */
#include "EmfDevice.h"

#include "Canvas.h"
#include "EngineClip.h"
#include "PlainDeviceMetric.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QTextItem>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace mvd {

namespace {

// Record types of the enhanced-metafile format.
enum : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_EOF = 14,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_EXTCREATEPEN = 95,
};

constexpr uint32_t StockObject = 0x80000000u;
constexpr uint32_t NullBrush = StockObject | 5;
constexpr uint32_t NullPen = StockObject | 8;
constexpr uint32_t DefaultFont = StockObject | 13; // SYSTEM_FONT

constexpr uint32_t Transparent = 1;
constexpr uint32_t TextAlignBaseline = 24;
constexpr uint32_t FillAlternate = 1;
constexpr uint32_t FillWinding = 2;

constexpr uint32_t PsSolid = 0;
constexpr uint32_t PsDash = 1;
constexpr uint32_t PsDot = 2;
constexpr uint32_t PsDashDot = 3;
constexpr uint32_t PsDashDotDot = 4;
constexpr uint32_t PsNull = 5;
constexpr uint32_t PsEndcapRound = 0x000;
constexpr uint32_t PsEndcapSquare = 0x100;
constexpr uint32_t PsEndcapFlat = 0x200;
constexpr uint32_t PsJoinRound = 0x0000;
constexpr uint32_t PsJoinBevel = 0x1000;
constexpr uint32_t PsJoinMiter = 0x2000;
constexpr uint32_t PsGeometric = 0x10000;

constexpr uint32_t BsSolid = 0;
constexpr uint32_t BsHatched = 2;

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

// Rounds with std::nearbyint, which is half to even under the default rounding mode, then clamps
// to the 32-bit range, so 2.5 gives 2, and 1e12 or infinity gives Int32Max instead of an undefined
// conversion.
int32_t ToDevice(double v)
{
    // A NaN is the only value not equal to itself; it maps to 0.
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), double(Int32Min), double(Int32Max)));
}

// Red goes in the low byte, green in the next and blue in the third, with the top byte zero and
// alpha dropped: (255, 128, 0) becomes 0x000080FF.
uint32_t ColourRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
        | (static_cast<uint32_t>(c.blue()) << 16);
}

// One record under construction: little-endian fields appended in order.
class TRecord {
public:
    // The second field is a size placeholder that Done overwrites once every field has been
    // appended.
    explicit TRecord(uint32_t type)
    {
        U32(type);
        U32(0);
    }
    TRecord& U32(uint32_t v)
    {
        // Low byte first: 0x01020304 is appended as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    TRecord& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    TRecord& U16(uint16_t v)
    {
        bytes_.push_back(static_cast<char>(v & 0xFF));
        bytes_.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    TRecord& U8(uint8_t v)
    {
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    // The float's bit pattern, copied through memcpy, written as one 32-bit field.
    TRecord& F32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    // Field order is left, top, right, bottom.
    TRecord& Rect(const TEmfRect& r) { return I32(r.Left).I32(r.Top).I32(r.Right).I32(r.Bottom); }
    TRecord& Bytes(const char* data, size_t n)
    {
        bytes_.insert(bytes_.end(), data, data + n);
        return *this;
    }
    // Appends zero bytes up to the next multiple of 4: a 6-byte tail gets two zeros.
    TRecord& Pad()
    {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
        return *this;
    }
    size_t Size() const { return bytes_.size(); }
    // The record with its size filled in.
    const std::vector<char>& Done()
    {
        // Padding comes first so that the size written into bytes 4 to 7 includes the padding; a
        // second call pads nothing more and writes the same size again.
        Pad();
        const uint32_t size = static_cast<uint32_t>(bytes_.size());
        for (int i = 0; i < 4; ++i)
            bytes_[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        return bytes_;
    }

private:
    std::vector<char> bytes_;
};

// Everything that decides the pen record; an equal key means the selected pen can stay. The
// default key, PsNull with zero width and colour, stands for drawing without a stroke.
struct TPenKey {
    uint32_t Style = PsNull;
    uint32_t Width = 0;
    uint32_t Colour = 0;
    bool operator==(const TPenKey&) const = default;
};

// Everything that decides the brush record; the default key stands for no fill.
struct TBrushKey {
    uint32_t Style = 1; // BS_NULL
    uint32_t Colour = 0;
    uint32_t Hatch = 0;
    bool operator==(const TBrushKey&) const = default;
};

// Height is stored negative, asking GDI to match the character height in device units. Escapement
// is in tenths of a degree, and Weight is 400 or 700.
struct TFontKey {
    QString Face;
    int32_t Height = 0;
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    int32_t Escapement = 0;
    bool operator==(const TFontKey&) const = default;
};

// True when every coordinate fits the signed 16-bit fields of the smaller record forms; also true
// for an empty list.
bool Fits16(const std::vector<QPoint>& points)
{
    return std::all_of(points.begin(), points.end(), [](const QPoint& p) {
        return p.x() >= -32768 && p.x() <= 32767 && p.y() >= -32768 && p.y() <= 32767;
    });
}

// The inclusive box around the points. An empty list returns TEmfRect{} instead of the inverted
// starting values.
TEmfRect BoundsOf(const std::vector<QPoint>& points)
{
    TEmfRect r { Int32Max, Int32Max, Int32Min, Int32Min };
    for (const QPoint& p : points) {
        r.Left = std::min(r.Left, p.x());
        r.Top = std::min(r.Top, p.y());
        r.Right = std::max(r.Right, p.x());
        r.Bottom = std::max(r.Bottom, p.y());
    }
    return points.empty() ? TEmfRect {} : r;
}

} // namespace

// A paint engine whose only output is the record buffer. Every primitive applies transform_
// itself, so the painter's state reaches the file only through updateState.
class TEmfEngine : public QPaintEngine {
public:
    TEmfEngine()
        : QPaintEngine(AllFeatures)
    {
    }

    // Resets the painter-facing state but keeps the records already written, so a second begin
    // appends to the same stream.
    bool begin(QPaintDevice*) override
    {
        pen_ = QPen();
        brush_ = QBrush();
        transform_ = QTransform();
        clipped_ = false;
        clip_ = QRegion();
        // A transparent background keeps text from painting a box behind its glyphs. Baseline
        // alignment matches QTextItem positions, which are baseline points.
        Emit(TRecord(EMR_SETBKMODE).U32(Transparent));
        Emit(TRecord(EMR_SETTEXTALIGN).U32(TextAlignBaseline));
        return true;
    }

    bool end() override
    {
        // Stock objects are selected before the clip's saved state is popped, so the restore does
        // not bring back an object that was deleted after the save.
        ReleaseObjects();
        if (savedDc_) {
            Emit(TRecord(EMR_RESTOREDC).I32(-1));
            savedDc_ = false;
        }
        return true;
    }

    Type type() const override { return User; }

    // Only copies state. Pen, brush and font records are written when a primitive next needs them,
    // so state changes with no drawing in between write nothing. Clip changes are written at once.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            transform_ = state.transform();
        if (dirty & DirtyPen)
            pen_ = state.pen();
        if (dirty & DirtyBrush)
            brush_ = state.brush();
        if (dirty & DirtyFont)
            font_ = state.font();
        if (dirty & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled))
            UpdateClip(state, dirty);
    }

    void drawLines(const QLineF* lines, int count) override
    {
        // Each line becomes its own two-point polyline, stroked only, so a brush set on the
        // painter never fills it.
        for (int i = 0; i < count; ++i)
            Poly(EMR_POLYLINE16, EMR_POLYLINE, { Map(lines[i].p1()), Map(lines[i].p2()) }, true, false);
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Poly(EMR_POLYLINE16, EMR_POLYLINE, { Map(QPointF(lines[i].p1())), Map(QPointF(lines[i].p2())) },
                true, false);
    }

    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Box(EMR_RECTANGLE, rects[i]);
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Box(EMR_RECTANGLE, QRectF(rects[i]));
    }

    void drawEllipse(const QRectF& r) override { Box(EMR_ELLIPSE, r); }
    void drawEllipse(const QRect& r) override { Box(EMR_ELLIPSE, QRectF(r)); }

    // Points are mapped once. PolylineMode strokes the open outline only; the other modes set the
    // GDI fill rule first, winding for WindingMode and alternate for odd-even and convex, and then
    // stroke and fill the polygon.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        std::vector<QPoint> mapped;
        mapped.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            mapped.push_back(Map(points[i]));
        if (mode == PolylineMode) {
            Poly(EMR_POLYLINE16, EMR_POLYLINE, mapped, true, false);
            return;
        }
        SetFillMode(mode == WindingMode ? FillWinding : FillAlternate);
        Poly(EMR_POLYGON16, EMR_POLYGON, mapped, true, true);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        // Integer points are widened to floating point and sent through the other overload, so
        // both share one path.
        std::vector<QPointF> copy(points, points + std::max(count, 0));
        drawPolygon(copy.data(), count, mode);
    }

    // Writes a GDI path bracket: BEGINPATH, then for each subpath a MOVETOEX, each run of
    // consecutive lines as one POLYLINETO and each run of consecutive cubics as one POLYBEZIERTO,
    // then ENDPATH and a single stroke or fill record. The pen, brush and fill mode are selected
    // before the bracket because the closing record uses whatever is selected at that point.
    void drawPath(const QPainterPath& path) override
    {
        const bool stroke = pen_.style() != Qt::NoPen;
        const bool fill = brush_.style() != Qt::NoBrush;
        // Returns before writing anything, so an empty path or a path with neither pen nor brush
        // leaves no empty BEGINPATH/ENDPATH pair.
        if (path.isEmpty() || (!stroke && !fill))
            return;
        SelectPen(stroke);
        SelectBrush(fill);
        SetFillMode(path.fillRule() == Qt::WindingFill ? FillWinding : FillAlternate);
        Emit(TRecord(EMR_BEGINPATH));
        std::vector<QPoint> all;
        QPoint start;
        QPoint last;
        // Points in the current figure, counting its move.
        int figureElements = 0;
        // A figure that ends on its start point after at least two more points is closed, so the
        // stroke joins there instead of ending in two caps. A move plus four line-tos around a
        // rectangle counts 5 and gets CLOSEFIGURE; a move and one line back to the start counts 2
        // and does not.
        auto closeIfBack = [&] {
            if (figureElements > 2 && last == start)
                Emit(TRecord(EMR_CLOSEFIGURE));
        };
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const QPoint p = Map(QPointF(e.x, e.y));
            if (e.isMoveTo()) {
                closeIfBack();
                Emit(TRecord(EMR_MOVETOEX).I32(p.x()).I32(p.y()));
                start = last = p;
                figureElements = 1;
                all.push_back(p);
            } else if (e.isLineTo()) {
                std::vector<QPoint> run { p };
                // Consecutive line-to elements are gathered so that they become one record.
                while (i + 1 < path.elementCount() && path.elementAt(i + 1).isLineTo()) {
                    ++i;
                    run.push_back(Map(QPointF(path.elementAt(i).x, path.elementAt(i).y)));
                }
                Points(EMR_POLYLINETO16, EMR_POLYLINETO, run);
                all.insert(all.end(), run.begin(), run.end());
                last = run.back();
                figureElements += static_cast<int>(run.size());
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                std::vector<QPoint> run;
                // Takes whole triples while another cubic starts. With cubics at elements 3 to 5
                // and 6 to 8, i ends at 9; the decrement below makes it 8, so the loop's own
                // increment resumes at 9.
                while (i + 2 < path.elementCount() && path.elementAt(i).isCurveTo()) {
                    for (int k = 0; k < 3; ++k)
                        run.push_back(Map(QPointF(path.elementAt(i + k).x, path.elementAt(i + k).y)));
                    i += 3;
                }
                --i;
                Points(EMR_POLYBEZIERTO16, EMR_POLYBEZIERTO, run);
                all.insert(all.end(), run.begin(), run.end());
                last = run.back();
                figureElements += static_cast<int>(run.size());
            }
        }
        closeIfBack();
        Emit(TRecord(EMR_ENDPATH));
        // The box includes the Bézier control points. A cubic lies inside the hull of its control
        // points, so the box covers the curve, sometimes loosely. It grows by half the pen width
        // when stroking.
        TEmfRect bounds = BoundsOf(all);
        if (stroke)
            bounds = Grow(bounds, PenReach());
        const uint32_t type = stroke && fill ? EMR_STROKEANDFILLPATH : (fill ? EMR_FILLPATH : EMR_STROKEPATH);
        Emit(TRecord(type).Rect(bounds));
        AddBounds(bounds);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        // Pixmaps are converted and written by the image path.
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    // Writes one STRETCHDIBITS record holding the source pixels as a 24-bit DIB, stretched over
    // the bounding box that mapRect gives for r under the current transform.
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        // The source rectangle is clipped to the image; nothing is written when no pixels remain.
        const QRect source = sr.toAlignedRect().intersected(image.rect());
        if (source.isEmpty())
            return;
        const QImage picture = image.copy(source).convertToFormat(QImage::Format_RGB888);
        const QRect dest = transform_.mapRect(r).toAlignedRect();
        const int w = picture.width();
        const int h = picture.height();
        // DIB rows are padded to 4 bytes: a width of 5 needs 15 bytes, stored as 16.
        const uint32_t stride = static_cast<uint32_t>((w * 3 + 3) / 4 * 4);
        const uint32_t bitsSize = stride * static_cast<uint32_t>(h);
        const TEmfRect bounds { dest.left(), dest.top(), dest.right(), dest.bottom() };
        // The info header follows the 80 bytes written before it, and the pixel bits follow at
        // 120.
        constexpr uint32_t HeaderSize = 80;
        constexpr uint32_t InfoSize = 40;
        TRecord rec(EMR_STRETCHDIBITS);
        // Bounds, destination origin, source origin (0, 0) and source size.
        rec.Rect(bounds).I32(dest.left()).I32(dest.top()).I32(0).I32(0).I32(w).I32(h);
        rec.U32(HeaderSize).U32(InfoSize).U32(HeaderSize + InfoSize).U32(bitsSize);
        // A zero field, a raster-operation code and the destination size, which sets how far the
        // picture is stretched.
        rec.U32(0).U32(0x00CC0020).I32(dest.width()).I32(dest.height());
        // BITMAPINFOHEADER: a bottom-up, uncompressed 24-bit picture.
        rec.U32(InfoSize).I32(w).I32(h).U16(1).U16(24).U32(0).U32(bitsSize);
        // Pixels per metre from EmfResolution in dots per inch: a resolution of 600 gives 600 ×
        // 10000 / 254 = 23622.
        rec.I32(EmfResolution * 10000 / 254).I32(EmfResolution * 10000 / 254).U32(0).U32(0);
        std::vector<char> row(stride, 0);
        // Bottom-up DIB: the last scan line is stored first.
        for (int y = h - 1; y >= 0; --y) {
            const uchar* line = picture.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                // RGB888 stores red first and DIB pixels store blue first, so the outer bytes
                // swap.
                row[size_t(x) * 3] = static_cast<char>(line[x * 3 + 2]);
                row[size_t(x) * 3 + 1] = static_cast<char>(line[x * 3 + 1]);
                row[size_t(x) * 3 + 2] = static_cast<char>(line[x * 3]);
            }
            rec.Bytes(row.data(), row.size());
        }
        Emit(rec);
        AddBounds(bounds);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        const QFont font = item.font();
        // The music font is not installed where other programs look: its
        // glyphs go into the file as outlines.
        if (font.family() == QStringView(BuiltInMusicFontName)) {
            // The glyphs become a path filled in the pen colour with no outline. pen_ and brush_
            // are swapped only for the drawPath call and put back, so later primitives see the
            // painter's own state again.
            QPainterPath path;
            path.addText(p, font, text);
            const QPen pen = pen_;
            const QBrush brush = brush_;
            const QColor colour = pen_.color();
            pen_ = QPen(Qt::NoPen);
            brush_ = QBrush(colour);
            drawPath(path);
            pen_ = pen;
            brush_ = brush;
            return;
        }
        // The lengths of the transformed unit axes: under a scale of 2 with any rotation, both are
        // 2.
        const double scaleX = std::hypot(transform_.m11(), transform_.m12());
        const double scaleY = std::hypot(transform_.m21(), transform_.m22());
        const QFontMetricsF metrics(font, paintDevice());
        // Uses the pixel size when set, otherwise converts points at EmfResolution: 12 points at
        // 600 gives 100.
        const double em = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * EmfResolution / 72.0;
        TFontKey key;
        key.Face = font.family();
        // At least one unit tall, negative for a character-height match.
        key.Height = -std::max(1, ToDevice(em * scaleY));
        key.Weight = font.bold() ? 700 : 400;
        key.Italic = font.italic();
        key.Underline = font.underline();
        // The angle of the transformed x axis in tenths of a degree, negated for GDI's
        // counter-clockwise sense: a 90° clockwise turn on screen (m11 0, m12 1) gives -900.
        key.Escapement = ToDevice(-std::atan2(transform_.m12(), transform_.m11()) * 1800.0 / M_PI);
        SelectFont(key);
        const uint32_t colour = ColourRef(pen_.color());
        // Written only when it changes. textColour_ starts at 0, which is also GDI's default, so
        // black text writes no record.
        if (colour != textColour_) {
            Emit(TRecord(EMR_SETTEXTCOLOR).U32(colour));
            textColour_ = colour;
        }
        const QPoint at = Map(p);
        // Advances spread their rounding over the run, so the last glyph ends
        // where Qt's own run ends.
        std::vector<int32_t> dx;
        dx.reserve(static_cast<size_t>(text.size()));
        double exact = 0;
        int32_t placed = 0;
        // With advances of 10.4 each, the running totals 10.4, 20.8 and 31.2 round to 10, 21 and
        // 31, giving offsets of 10, 11 and 10.
        for (const QChar ch : text) {
            exact += metrics.horizontalAdvance(ch) * scaleX;
            const int32_t next = ToDevice(exact);
            dx.push_back(next - placed);
            placed = next;
        }
        const double ascent = metrics.ascent() * scaleY;
        const double descent = metrics.descent() * scaleY;
        // The box from ascent above the baseline to descent below it, as wide as the placed run,
        // turned by the escapement around the start point and rounded outward.
        const QRectF box = QTransform()
                               .translate(at.x(), at.y())
                               .rotate(-key.Escapement / 10.0)
                               .mapRect(QRectF(0, -ascent, placed, ascent + descent));
        const TEmfRect bounds { ToDevice(std::floor(box.left())), ToDevice(std::floor(box.top())),
            ToDevice(std::ceil(box.right())), ToDevice(std::ceil(box.bottom())) };
        const uint32_t chars = static_cast<uint32_t>(text.size());
        // The string follows the 76 bytes written before it; the advances follow the padded
        // string.
        constexpr uint32_t StringOffset = 76;
        // UTF-16 bytes rounded up to 4: 3 characters take 6 bytes, stored as 8.
        const uint32_t stringBytes = (chars * 2 + 3) / 4 * 4;
        TRecord rec(EMR_EXTTEXTOUTW);
        // A graphics-mode field and two zero scale factors.
        rec.Rect(bounds).U32(1).F32(0).F32(0);
        // Reference point, character count, string offset, zero options and an inverted, empty
        // rectangle.
        rec.I32(at.x()).I32(at.y()).U32(chars).U32(StringOffset).U32(0).Rect(TEmfRect { 0, 0, -1, -1 });
        rec.U32(StringOffset + stringBytes);
        for (const QChar ch : text)
            rec.U16(ch.unicode());
        // The advance array must start on a 4-byte boundary, as the offset written above assumes.
        rec.Pad();
        for (const int32_t d : dx)
            rec.I32(d);
        Emit(rec);
        AddBounds(bounds);
    }

    TEmfRect Bounds() const { return bounds_; }
    // One more than the slots, because handle 0 is never handed out and the header's count covers
    // it.
    size_t HandleCount() const { return handleSlots_.size() + 1; }
    const std::vector<char>& Records() const { return records_; }
    uint32_t RecordCount() const { return recordCount_; }

private:
    // Transforms the point, then rounds and clamps each coordinate with ToDevice.
    QPoint Map(const QPointF& p) const
    {
        const QPointF m = transform_.map(p);
        return QPoint(ToDevice(m.x()), ToDevice(m.y()));
    }

    // Finalizes the record's size before copying it; recordCount_ feeds the header.
    void Emit(TRecord& rec)
    {
        const std::vector<char>& bytes = rec.Done();
        records_.insert(records_.end(), bytes.begin(), bytes.end());
        ++recordCount_;
    }
    void Emit(TRecord&& rec) { Emit(rec); }

    // An inverted r adds nothing. While bounds_ is inverted (nothing drawn yet), the first valid
    // box replaces it; after that the boxes are united.
    void AddBounds(const TEmfRect& r)
    {
        if (r.Right < r.Left || r.Bottom < r.Top)
            return;
        if (bounds_.Right < bounds_.Left) {
            bounds_ = r;
            return;
        }
        bounds_.Left = std::min(bounds_.Left, r.Left);
        bounds_.Top = std::min(bounds_.Top, r.Top);
        bounds_.Right = std::max(bounds_.Right, r.Right);
        bounds_.Bottom = std::max(bounds_.Bottom, r.Bottom);
    }

    // Leaves an inverted box as it is, so an empty point list stays empty.
    static TEmfRect Grow(TEmfRect r, int32_t by)
    {
        if (r.Right < r.Left)
            return r;
        return { r.Left - by, r.Top - by, r.Right + by, r.Bottom + by };
    }

    // Cosmetic pens keep their width in device pixels. Others scale by the square root of the
    // determinant's magnitude, the mean scale factor: width 2 under a scale of 3 gives 6.
    // Zero-width pens become 1.
    int32_t PenWidth() const
    {
        const double scale = std::sqrt(std::abs(transform_.determinant()));
        return std::max(1, ToDevice(pen_.widthF() * (pen_.isCosmetic() ? 1.0 : scale)));
    }
    // Half the width rounded up: a width of 5 reaches 3 pixels beyond the geometry.
    int32_t PenReach() const { return (PenWidth() + 1) / 2; }

    // Points of the record with a Bounds field: 16-bit form when every
    // point fits.
    void Poly(uint32_t type16, uint32_t type32, const std::vector<QPoint>& points, bool stroke, bool fill)
    {
        // The requested stroke and fill are narrowed to what the pen and brush actually draw.
        const bool stroking = stroke && pen_.style() != Qt::NoPen;
        const bool filling = fill && brush_.style() != Qt::NoBrush;
        if (points.empty() || (!stroking && !filling))
            return;
        SelectPen(stroking);
        SelectBrush(filling);
        Points(type16, type32, points);
        AddBounds(stroking ? Grow(BoundsOf(points), PenReach()) : BoundsOf(points));
    }

    void Points(uint32_t type16, uint32_t type32, const std::vector<QPoint>& points)
    {
        // The record's own bounds are the raw points, without the pen growth that AddBounds
        // receives.
        const bool small = Fits16(points);
        TRecord rec(small ? type16 : type32);
        rec.Rect(BoundsOf(points)).U32(static_cast<uint32_t>(points.size()));
        for (const QPoint& p : points) {
            if (small)
                rec.U16(static_cast<uint16_t>(p.x())).U16(static_cast<uint16_t>(p.y()));
            else
                rec.I32(p.x()).I32(p.y());
        }
        Emit(rec);
    }

    // Rectangle and ellipse records take an axis-aligned box, so any transform beyond translation
    // and scale (rotation, shear, projection) goes through drawPath.
    void Box(uint32_t type, const QRectF& r)
    {
        const bool stroking = pen_.style() != Qt::NoPen;
        const bool filling = brush_.style() != Qt::NoBrush;
        if (!stroking && !filling)
            return;
        if (transform_.type() > QTransform::TxScale) {
            QPainterPath path;
            if (type == EMR_ELLIPSE)
                path.addEllipse(r);
            else
                path.addRect(r);
            drawPath(path);
            return;
        }
        const QRectF m = transform_.mapRect(r);
        const TEmfRect box { ToDevice(m.left()), ToDevice(m.top()), ToDevice(m.right()),
            ToDevice(m.bottom()) };
        SelectPen(stroking);
        SelectBrush(filling);
        Emit(TRecord(type).Rect(box));
        AddBounds(stroking ? Grow(box, PenReach()) : box);
    }

    // Written only when the mode changes; fillMode_ starts at alternate, GDI's default.
    void SetFillMode(uint32_t mode)
    {
        if (mode == fillMode_)
            return;
        Emit(TRecord(EMR_SETPOLYFILLMODE).U32(mode));
        fillMode_ = mode;
    }

    // Handles are 1-based and the lowest freed slot is reused: with slots {used, free, used} the
    // result is 2.
    uint32_t NewHandle()
    {
        for (size_t i = 0; i < handleSlots_.size(); ++i) {
            if (!handleSlots_[i]) {
                handleSlots_[i] = true;
                return static_cast<uint32_t>(i + 1);
            }
        }
        handleSlots_.push_back(true);
        return static_cast<uint32_t>(handleSlots_.size());
    }

    // 0 means no object is held. The slot is freed for reuse and the caller's handle is cleared.
    void Delete(uint32_t& handle)
    {
        if (handle == 0)
            return;
        Emit(TRecord(EMR_DELETEOBJECT).U32(handle));
        handleSlots_[handle - 1] = false;
        handle = 0;
    }

    // Each kind keeps one live object; a new one is selected before the
    // previous one is deleted, so no selected object is ever deleted.
    void Select(uint32_t& current, uint32_t replacement)
    {
        Emit(TRecord(EMR_SELECTOBJECT).U32(replacement));
        Delete(current);
        // Stock objects are not tracked, because they are never deleted; current stays 0 after
        // Delete.
        if (!(replacement & StockObject))
            current = replacement;
    }

    // Builds the key from the pen's colour, width and dash style. Wide or non-solid pens also
    // carry cap and join flags, and wide ones the geometric flag.
    void SelectPen(bool stroking)
    {
        TPenKey key;
        if (stroking) {
            key.Colour = ColourRef(pen_.color());
            key.Width = static_cast<uint32_t>(PenWidth());
            switch (pen_.style()) {
            case Qt::DashLine:
                key.Style = PsDash;
                break;
            case Qt::DotLine:
                key.Style = PsDot;
                break;
            case Qt::DashDotLine:
                key.Style = PsDashDot;
                break;
            case Qt::DashDotDotLine:
                key.Style = PsDashDotDot;
                break;
            default:
                key.Style = PsSolid;
            }
            if (key.Width > 1 || key.Style != PsSolid) {
                key.Style |= pen_.capStyle() == Qt::FlatCap
                    ? PsEndcapFlat
                    : (pen_.capStyle() == Qt::SquareCap ? PsEndcapSquare : PsEndcapRound);
                key.Style |= pen_.joinStyle() == Qt::BevelJoin
                    ? PsJoinBevel
                    : (pen_.joinStyle() == Qt::RoundJoin ? PsJoinRound : PsJoinMiter);
                if (key.Width > 1)
                    key.Style |= PsGeometric;
            }
        }
        // The same key means the selected pen already draws this way, so no records are written.
        if (penValid_ && key == penKey_)
            return;
        penKey_ = key;
        penValid_ = true;
        if (!stroking) {
            Select(penHandle_, NullPen);
            return;
        }
        const uint32_t handle = NewHandle();
        // The plain pen record is enough when no cap, join or geometric bit is set and the width
        // is at most 1. A one-pixel dashed pen with round caps and joins still fits, since those
        // flags are zero.
        if ((key.Style & 0xFFFF00) == 0 && key.Width <= 1) {
            Emit(TRecord(EMR_CREATEPEN)
                     .U32(handle)
                     .U32(key.Style)
                     .I32(int32_t(key.Width))
                     .I32(0)
                     .U32(key.Colour));
        } else {
            TRecord rec(EMR_EXTCREATEPEN);
            // The handle, then offset and size fields for an absent bitmap, pointing at 52, the
            // end of the record's fixed part.
            rec.U32(handle).U32(52).U32(0).U32(52).U32(0);
            // Style, width, a solid brush style, the colour, no hatch and no custom dash entries.
            rec.U32(key.Style).U32(key.Width).U32(BsSolid).U32(key.Colour).U32(0).U32(0);
            Emit(rec);
        }
        Select(penHandle_, handle);
    }

    // Fills are solid in the brush colour unless the style is one of the six hatch patterns mapped
    // below. Every other style, such as gradients, textures or dense patterns, falls back to
    // solid.
    void SelectBrush(bool filling)
    {
        TBrushKey key;
        if (filling) {
            key.Style = BsSolid;
            key.Colour = ColourRef(brush_.color());
            static constexpr std::pair<Qt::BrushStyle, uint32_t> Hatches[]
                = { { Qt::HorPattern, 0 }, { Qt::VerPattern, 1 }, { Qt::FDiagPattern, 3 },
                      { Qt::BDiagPattern, 2 }, { Qt::CrossPattern, 4 }, { Qt::DiagCrossPattern, 5 } };
            for (const auto& [style, hatch] : Hatches) {
                if (brush_.style() == style) {
                    key.Style = BsHatched;
                    key.Hatch = hatch;
                }
            }
        }
        if (brushValid_ && key == brushKey_)
            return;
        brushKey_ = key;
        brushValid_ = true;
        if (!filling) {
            Select(brushHandle_, NullBrush);
            return;
        }
        const uint32_t handle = NewHandle();
        Emit(TRecord(EMR_CREATEBRUSHINDIRECT).U32(handle).U32(key.Style).U32(key.Colour).U32(key.Hatch));
        Select(brushHandle_, handle);
    }

    // Each key change creates a new font object; the previous one is deleted once the new one is
    // selected.
    void SelectFont(const TFontKey& key)
    {
        if (fontValid_ && key == fontKey_)
            return;
        fontKey_ = key;
        fontValid_ = true;
        const uint32_t handle = NewHandle();
        TRecord rec(EMR_EXTCREATEFONTINDIRECTW);
        rec.U32(handle);
        // LOGFONTW
        rec.I32(key.Height).I32(0).I32(key.Escapement).I32(key.Escapement).I32(key.Weight);
        // Italic, underline, no strike-out, then the character set.
        rec.U8(key.Italic ? 1 : 0).U8(key.Underline ? 1 : 0).U8(0).U8(1); // DEFAULT_CHARSET
        // Precision, clipping, quality and pitch fields left at zero.
        rec.U8(0).U8(0).U8(0).U8(0);
        // The face field holds 32 UTF-16 units, so at most 31 characters fit before the
        // terminating zero.
        const QString face = key.Face.left(31);
        for (int i = 0; i < 32; ++i)
            rec.U16(i < face.size() ? face[i].unicode() : 0);
        // The rest of LOGFONTPANOSE: full name, style, version, style size,
        // match, reserved, vendor, culture, PANOSE and padding, all zero.
        for (int i = 0; i < 320 - 92; ++i)
            rec.U8(0);
        Emit(rec);
        Select(fontHandle_, handle);
    }

    // Clips go into the file as a saved state narrowed by one rectangle. A
    // restore would put back the objects selected when the state was saved,
    // so only stock objects are selected across it.
    void ReleaseObjects()
    {
        if (penHandle_ != 0)
            Select(penHandle_, NullPen);
        if (brushHandle_ != 0)
            Select(brushHandle_, NullBrush);
        if (fontHandle_ != 0)
            Select(fontHandle_, DefaultFont);
        // Clearing the caches makes the next primitive create fresh objects instead of assuming
        // the old ones are still selected.
        penValid_ = brushValid_ = fontValid_ = false;
    }

    // The painter's clip is combined into clip_, and only its bounding rectangle reaches the file.
    // Records are written only when clipping turns on or off or that rectangle changes. The file
    // holds one saved level at a time: the old one is popped before the new one is pushed.
    void UpdateClip(const QPaintEngineState& state, DirtyFlags dirty)
    {
        CombineEngineClip(state, dirty, state.transform(), clip_, clipped_);
        const QRect box = clipped_ ? clip_.boundingRect() : QRect();
        if (clipped_ == hasFileClip_ && box == fileClip_)
            return;
        ReleaseObjects();
        if (savedDc_) {
            Emit(TRecord(EMR_RESTOREDC).I32(-1));
            savedDc_ = false;
        }
        hasFileClip_ = clipped_;
        fileClip_ = box;
        if (!clipped_)
            return;
        // A box at (10, 20) sized 30 × 40 is written as 10, 20, 40, 60.
        Emit(TRecord(EMR_SAVEDC));
        savedDc_ = true;
        // The clip rectangle excludes its right and bottom edges.
        Emit(TRecord(EMR_INTERSECTCLIPRECT)
                 .Rect(
                     TEmfRect { box.left(), box.top(), box.left() + box.width(), box.top() + box.height() }));
    }

    // Every record after the header, in drawing order.
    std::vector<char> records_;
    uint32_t recordCount_ = 0;
    // Slot i marks handle i + 1 as live.
    std::vector<bool> handleSlots_;
    // Union of everything drawn, in device units; inverted while nothing has been drawn.
    TEmfRect bounds_;

    QPen pen_;
    QBrush brush_;
    QFont font_;
    QTransform transform_;
    QRegion clip_;
    bool clipped_ = false;
    // The clip the file currently holds, compared with each new clip.
    bool hasFileClip_ = false;
    QRect fileClip_;
    // True while a SAVEDC made for a clip is waiting for its RESTOREDC.
    bool savedDc_ = false;

    uint32_t penHandle_ = 0;
    uint32_t brushHandle_ = 0;
    uint32_t fontHandle_ = 0;
    TPenKey penKey_;
    TBrushKey brushKey_;
    TFontKey fontKey_;
    // False forces the next selection to write an object even when the key matches, as after a
    // restore.
    bool penValid_ = false;
    bool brushValid_ = false;
    bool fontValid_ = false;
    // The text colour last written to the file.
    uint32_t textColour_ = 0;
    uint32_t fillMode_ = FillAlternate;
};

// Sizes below 1 are raised to 1.
TEmfDevice::TEmfDevice(int width, int height)
    : width_(std::max(width, 1))
    , height_(std::max(height, 1))
    , engine_(std::make_unique<TEmfEngine>())
{
}

TEmfDevice::~TEmfDevice() = default;

QPaintEngine* TEmfDevice::paintEngine() const
{
    return engine_.get();
}

// Both strings go into the header's description when Finish runs.
void TEmfDevice::SetDescription(const QString& creator, const QString& title)
{
    creator_ = creator;
    title_ = title;
}

TEmfRect TEmfDevice::Bounds() const
{
    return engine_->Bounds();
}

// Builds the header, the recorded body and the EOF record into one byte array. The header needs
// the total size, record count, handle count and bounds, which are known only after drawing.
QByteArray TEmfDevice::Finish(const TEmfRect& frame) const
{
    // Description: creator, NUL, title, NUL, NUL.
    std::vector<uint16_t> description;
    for (const QChar ch : creator_)
        description.push_back(ch.unicode());
    description.push_back(0);
    for (const QChar ch : title_)
        description.push_back(ch.unicode());
    description.push_back(0);
    description.push_back(0);

    constexpr uint32_t HeaderFixed = 108;
    TRecord header(EMR_HEADER);
    const TEmfRect bounds
        = engine_->Bounds().Right < engine_->Bounds().Left ? TEmfRect { 0, 0, -1, -1 } : engine_->Bounds();
    // 108 fixed bytes plus the description padded to 4 bytes: a creator of 3 characters and a
    // title of 2 take 8 units, or 16 bytes, giving 124.
    const uint32_t headerSize = HeaderFixed + static_cast<uint32_t>((description.size() * 2 + 3) / 4 * 4);
    constexpr uint32_t EofSize = 20;
    const std::vector<char>& records = engine_->Records();
    // Header, body and the 20-byte EOF record.
    const uint32_t total = headerSize + static_cast<uint32_t>(records.size()) + EofSize;
    header.Rect(bounds).Rect(frame);
    // Format signature and version, total bytes, and the record count plus the header and EOF
    // records.
    header.U32(0x464D4520).U32(0x00010000).U32(total).U32(engine_->RecordCount() + 2);
    // Handle count capped at 16 bits, then a reserved field.
    header.U16(static_cast<uint16_t>(std::min<size_t>(engine_->HandleCount(), 0xFFFF))).U16(0);
    // Description length in characters, its offset right after the fixed part, and no palette
    // entries.
    header.U32(static_cast<uint32_t>(description.size())).U32(HeaderFixed).U32(0);
    header.I32(EmfResolution * 10).I32(EmfResolution * 10); // reference device, pixels
    header.I32(254).I32(254); // and millimetres
    header.U32(0).U32(0).U32(0); // no pixel format, no OpenGL
    header.U32(254000).U32(254000); // micrometres
    for (const uint16_t u : description)
        header.U16(u);
    TRecord eof(EMR_EOF);
    // No palette entries, a palette offset of 16, and the record's size repeated at its end.
    eof.U32(0).U32(16).U32(EofSize);

    QByteArray out;
    out.reserve(static_cast<qsizetype>(total));
    const std::vector<char>& h = header.Done();
    out.append(h.data(), static_cast<qsizetype>(h.size()));
    out.append(records.data(), static_cast<qsizetype>(records.size()));
    const std::vector<char>& e = eof.Done();
    out.append(e.data(), static_cast<qsizetype>(e.size()));
    return out;
}

int TEmfDevice::metric(PaintDeviceMetric metric) const
{
    // Uses the plain metric for this size and resolution when the helper gives one, otherwise
    // QPaintDevice's own answer.
    if (const std::optional<int> value = PlainDeviceMetric(metric, width_, height_, EmfResolution, EmfResolution))
        return *value;
    return QPaintDevice::metric(metric);
}

} // namespace mvd
