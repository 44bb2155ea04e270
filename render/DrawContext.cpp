#include "DrawContext.h"

#include "BoundsDevice.h"
#include "Delphi.h"
#include "DirectPixels.h"
#include "DrawContextGuards.h"
#include "FontRec.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "PolygonMasks.h"
#include "TextCodec.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QPen>
#include <QRawFont>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace mvd {

namespace {

constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

// Text is measured at this device height and scaled with integers, so that
// measured widths do not depend on the zoom.
constexpr int32_t MeasureHeight = -1000;

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp(v, Int32Min, Int32Max));
}

QPainter& PainterOf(const TDrawContext& c)
{
    return c.Canvas->Painter();
}

QPoint ScalePoint(const TDrawContext& c, int32_t x, int32_t y)
{
    return QPoint(ScaleToDevice(c, x), ScaleToDevice(c, y));
}

// GDI draws a zero-width pen as one pixel, as Qt does; negative widths (a
// negative slur thickness) are taken as zero rather than left undefined.
void ApplyPen(QPainter& p, const TCanvasPen& pen, int32_t deviceWidth)
{
    if (pen.Style == Qt::NoPen) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen qpen(ToQColor(pen.Colour), std::max(deviceWidth, 0), pen.Style, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(qpen);
}

void ApplyBrush(QPainter& p, const TCanvasBrush& brush)
{
    p.setBrush(QBrush(ToQColor(brush.Colour), brush.Style));
}

// Lines, polylines and polygons take the pen width as device pixels.
void ApplyDevicePen(const TDrawContext& c)
{
    ApplyPen(PainterOf(c), c.Canvas->Pen, c.Canvas->Pen.Width);
}

// Rectangles, ellipses and arcs take it as model units.
void ApplyModelPen(const TDrawContext& c)
{
    ApplyPen(PainterOf(c), c.Canvas->Pen, ScaleToDevice(c, c.Canvas->Pen.Width));
}

QRect ScaledBox(const TDrawContext& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const QPoint a = ScalePoint(c, x1, y1);
    const QPoint b = ScalePoint(c, x2, y2);
    // QRect::normalized() is off by one for negative sizes; order the corners
    // instead.
    const auto extent = [](int32_t u, int32_t v) { return Clamp32(std::abs(int64_t { v } - u)); };
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), extent(a.x(), b.x()), extent(a.y(), b.y()));
}

// Qt strokes a box one pixel wider and higher than it fills it; GDI keeps the
// right and bottom edge outside for both. The stroke therefore runs through
// the centres of the box's last pixels, so that a one-pixel outline covers
// the pixels its fill and a clip of the same box cover, and wider pens spread
// evenly on both sides of those pixels.
QRect OutlineBox(const TDrawContext& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    QRect box = ScaledBox(c, x1, y1, x2, y2);
    if (c.Canvas->Pen.Style != Qt::NoPen) {
        box.setWidth(std::max(box.width() - 1, 0));
        box.setHeight(std::max(box.height() - 1, 0));
    }
    return box;
}

// Pixel sizes start at 1: Qt refuses 0, and a text that small shows nothing
// either way.
QFont PlatformFont(const TCanvasFont& f, int32_t deviceHeight)
{
    QFont font(f.Name);
    font.setPixelSize(static_cast<int>(std::clamp<int64_t>(std::abs(int64_t { deviceHeight }), 1, Int32Max)));
    font.setItalic(f.Italic);
    font.setBold(f.Bold);
    font.setUnderline(f.Underline);
    // Widths are sums of glyph advances at any size, so that measured and
    // drawn text agree at every zoom and on every device.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Codes as the music font's glyphs or as Windows text.
QString CodesText(bool music, std::string_view codes)
{
    if (!music)
        return ToQString(std::string(codes));
    QString text(static_cast<qsizetype>(codes.size()), Qt::Uninitialized);
    for (size_t i = 0; i < codes.size(); ++i)
        text[static_cast<qsizetype>(i)] = MusicChar(static_cast<uint8_t>(codes[i]));
    return text;
}

QString CanvasText(const TCanvas& canvas, std::string_view codes)
{
    return CodesText(canvas.IsMusicFont(), codes);
}

// Building a font and its metrics costs more than drawing a glyph, and a
// drawing pass asks for the same few fonts over and over: the most recent
// ones are kept, per device resolution.
struct TFontKey {
    QString Name;
    int32_t DeviceHeight = 0;
    bool Italic = false;
    bool Bold = false;
    bool Underline = false;
    int Dpi = 0;

    bool operator==(const TFontKey&) const = default;
};

// A text shaped once: Qt shapes every drawText call anew, which costs more
// than rasterising the few glyphs of a music sign.
struct TShapedText {
    QList<QGlyphRun> Runs;
    // Baseline offset of the runs' positions.
    qreal Ascent = 0;
    int Advance = 0;
    // The first glyph's outline for rows of stretched pieces: every staff
    // bar draws one, and FreeType decodes the outline anew on each request.
    mutable std::optional<QPainterPath> Outline;
    // Its strokes, each one contour's box, when every contour spans the
    // glyph's width; empty when one does not.
    mutable std::optional<std::vector<QRectF>> Strokes;
    // A text of one run repeated at a few points (the pieces of a stem) is
    // drawn as one run of that many copies; each count's run is kept, so
    // that only the positions change from one drawing to the next.
    mutable std::vector<QGlyphRun> Repeated;
    mutable QList<QPointF> RepeatedPositions;
    // Where the runs' glyphs put ink, from the runs' origin, with room for
    // hinting and smoothing.
    mutable std::optional<QRectF> Ink;
};

struct TCachedFont {
    TFontKey Key;
    QFont Font;
    QFontMetrics Metrics;
    // The music font SettleFontEngines laid the notehead out in, for a font
    // without one.
    std::optional<QFont> Settled;
    // By the text's codes, led by a byte telling music codes from text.
    std::unordered_map<std::string, TShapedText> Shaped;
    // Widths by the codes as Shaped keys them: a drawing pass measures a few
    // glyphs for every staff bar and a layout every syllable, and building
    // and hashing a QString each time costs more than the lookup.
    std::unordered_map<std::string, int64_t> Advances;
    // What the codes add to a bounds device (the window's marks are measured
    // before every cursor step), by the codes as Shaped keys them.
    std::unordered_map<std::string, std::vector<TTextBox>> TextBoxes;
};

// Qt builds the engines behind a font as texts first need them, and may
// build them again later while the font is kept. After many zooms and works
// in one run, the window's kept pixels and a repaint then differed by a grey
// level or a few on staff lines beside a barline or a dotted guide, where
// glyphs meet other ink. A font built here lays out one fixed text first, a
// notehead and a letter, so that it holds its engines from the start: with
// that, the kept pixels and a repaint agree (the window's random series
// over every score). Each of the two is laid out only in a font that holds
// it: asked for a character a font lacks, Qt searches the system's fonts
// for one that has it, which costs more than all else that building a font
// does. The notehead of a font without one (a text font) is laid out in
// the music font at that font's size and style, where the search found it:
// the kept pixels and a repaint agree only with that engine built from the
// start too, and the font keeps it (returned) as it kept the one the
// search found. The music font lacks the letter.
std::optional<QFont> SettleFontEngines(const QFont& font, QPaintDevice* device)
{
    const auto layOut = [device](const QString& text, const QFont& in) {
        QTextLayout layout(text, in, device);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    };
    const QString notehead = CodesText(true, "\xCF");
    const QString letter = QStringLiteral("o");
    const QRawFont own = QRawFont::fromFont(font);
    std::optional<QFont> music;
    if (own.supportsCharacter(notehead.front())) {
        layOut(notehead, font);
    } else if (const QString family = RegisteredMusicFont(); !family.isEmpty()) {
        music = font;
        music->setFamily(family);
        layOut(notehead, *music);
    }
    if (own.supportsCharacter(letter.front()))
        layOut(letter, font);
    return music;
}

TCachedFont& CachedFont(const TCanvasFont& f, int32_t deviceHeight, QPaintDevice* device)
{
    constexpr size_t Kept = 8;
    // Held by pointer: a pass switches between a few fonts all the time,
    // and moving a font with its shaped texts to the front costs more than
    // the lookup.
    thread_local std::vector<std::unique_ptr<TCachedFont>> cache;
    const int dpi = device ? device->logicalDpiY() : 0;
    // Compared field by field: a key built for every glyph drawn would copy
    // the font's name each time.
    const auto matches = [&](const TFontKey& k) {
        return k.DeviceHeight == deviceHeight && k.Dpi == dpi && k.Italic == f.Italic && k.Bold == f.Bold
            && k.Underline == f.Underline && k.Name == f.Name;
    };
    for (size_t i = 0; i < cache.size(); ++i) {
        if (matches(cache[i]->Key)) {
            if (i != 0)
                std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                    cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *cache.front();
        }
    }
    const TFontKey key { f.Name, deviceHeight, f.Italic, f.Bold, f.Underline, dpi };
    QFont font = PlatformFont(f, deviceHeight);
    QFontMetrics metrics(font, device);
    std::optional<QFont> settled = SettleFontEngines(font, device);
    cache.insert(cache.begin(),
        std::make_unique<TCachedFont>(
            TCachedFont { key, std::move(font), std::move(metrics), std::move(settled), {}, {}, {} }));
    if (cache.size() > Kept)
        cache.pop_back();
    return *cache.front();
}

// A text's codes led by a byte telling music codes from text.
std::string TextKey(bool music, std::string_view codes)
{
    std::string key;
    key.reserve(codes.size() + 1);
    key.push_back(music ? '\1' : '\0');
    key.append(codes);
    return key;
}

// The glyph runs of a text in a cached font, shaped as drawText shapes it.
const TShapedText& ShapedText(TCachedFont& cached, const TCanvas& canvas, std::string_view codes, QPaintDevice* device)
{
    // Texts vary little (glyph codes, numbers, words of one work); the bound
    // only keeps a pathological work from growing the cache without end.
    constexpr size_t KeptTexts = 4096;
    std::string key = TextKey(canvas.IsMusicFont(), codes);
    if (const auto it = cached.Shaped.find(key); it != cached.Shaped.end())
        return it->second;
    if (cached.Shaped.size() >= KeptTexts)
        cached.Shaped.clear();
    const QString text = CanvasText(canvas, codes);
    TShapedText shaped;
    QTextLayout layout(text, cached.Font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid())
        shaped.Ascent = line.ascent();
    shaped.Runs = layout.glyphRuns();
    shaped.Advance = cached.Metrics.horizontalAdvance(text);
    return cached.Shaped.emplace(std::move(key), std::move(shaped)).first->second;
}

const QRectF& InkOf(const TShapedText& shaped)
{
    if (!shaped.Ink) {
        QRectF ink;
        for (const QGlyphRun& run : shaped.Runs) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
        }
        shaped.Ink = ink.isNull() ? ink : ink.adjusted(-3, -3, 3, 3);
    }
    return *shaped.Ink;
}

// Whether a raster painter's clip lets through no pixel of box (painter
// coordinates): what lies within it then need not be drawn at all. A clip
// cuts most shapes of a partial repaint away, and the engine would find
// that out only after preparing each of them. Other devices get everything.
bool OutsideClip(const QPainter& p, const QRectF& box)
{
    const QPaintEngine* engine = p.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && p.hasClipping()
        && !box.intersects(p.clipBoundingRect());
}

// Text takes only the pen's colour, and draws with a pen of its own, kept
// while texts of one colour follow each other rather than rebuilt for every
// glyph. The raster engine picks its glyph blend (with its text gamma or
// without) when it syncs a changed pen, from the pen it last drew with, and
// some drawings sync before they take up their own pen: a fill between a
// pen's change and its first use (the stems after a beam of no pen), a box
// with an outline. Glyphs after them were blended as the pen before asked
// (a beam's no pen), until the pen changed again, so that a paint's glyphs
// depended on what it had drawn before them: a beam drawn by the engine
// rather than from its kept mask, a clip that left a text out. The text's
// pen therefore replaces any other pen, even one of its colour, and is set
// only right before glyphs are drawn, never ahead of a text the clip or a
// strip copy leaves undrawn.
void SetTextPen(QPainter& p, const QColor& colour)
{
    thread_local QPen pen;
    if (pen.color() != colour)
        pen = QPen(colour);
    if (p.pen() != pen)
        p.setPen(pen);
}

// A row of one glyph (staff-line pieces) drawn once into a strip over white
// and copied from there wherever the row lands on untouched white: pieces
// overlap and each covers the staff's height, so blending them one by one
// costs far more than the copy. Glyph rasterising depends only on the
// fractional part of each position, so a strip serves every row whose
// pieces stand at the same distances with the same phases.
struct TGlyphStrip {
    QRawFont Font;
    QList<quint32> Glyphs;
    std::vector<QPointF> Offsets; // from the row's whole-pixel base
    QRgb Colour = 0;
    QPainter::RenderHints Hints;
    QImage::Format Format = QImage::Format_Invalid;
    QImage Image; // the row over white, cut to the pixels it covers
    QPoint Origin; // of Image, from the row's base
    bool Usable = false;
    // Columns a piece covers, from its x, when all pieces are one glyph.
    std::optional<std::pair<qreal, qreal>> PieceInk;
};

bool SameOffsets(const std::vector<QPointF>& a, const std::vector<QPointF>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x() != b[i].x() || a[i].y() != b[i].y())
            return false;
    return true;
}

// The row drawn over white and over black shows which pixels its glyphs
// cover, whatever their colour; the strip keeps the white picture of those.
void RenderGlyphStrip(TGlyphStrip& strip)
{
    QRectF bounds;
    for (qsizetype i = 0; i < strip.Glyphs.size(); ++i)
        bounds |= strip.Font.boundingRect(strip.Glyphs[i]).translated(strip.Offsets[static_cast<size_t>(i)]);
    // Outlines may reach past their bounding boxes by the antialiased edge
    // and hinting; the margin is cut away again below.
    const int margin = static_cast<int>(strip.Font.pixelSize()) / 4 + 3;
    const QPoint origin(static_cast<int>(std::floor(bounds.left())) - margin,
        static_cast<int>(std::floor(bounds.top())) - margin);
    const QSize size(static_cast<int>(std::ceil(bounds.width())) + 2 * margin + 1,
        static_cast<int>(std::ceil(bounds.height())) + 2 * margin + 1);
    QGlyphRun run;
    run.setRawFont(strip.Font);
    run.setGlyphIndexes(strip.Glyphs);
    run.setPositions(QList<QPointF>(strip.Offsets.begin(), strip.Offsets.end()));
    const auto draw = [&](QRgb background) {
        QImage image(size, strip.Format);
        image.fill(background);
        QPainter painter(&image);
        painter.setRenderHints(strip.Hints);
        painter.setPen(QColor::fromRgba(strip.Colour));
        painter.translate(-origin.x(), -origin.y());
        painter.drawGlyphRun(QPointF(0, 0), run);
        return image;
    };
    const QImage white = draw(0xFFFFFFFF);
    const QImage black = draw(0xFF000000);
    QRect ink;
    for (int y = 0; y < size.height(); ++y) {
        const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            if (w[x] != 0xFFFFFFFF || b[x] != 0xFF000000)
                ink |= QRect(x, y, 1, 1);
    }
    // Ink on the border may go on beyond it: such a row is drawn instead.
    strip.Usable = !ink.intersects(QRect(0, 0, size.width(), 1)) && !ink.intersects(QRect(0, size.height() - 1, size.width(), 1))
        && !ink.intersects(QRect(0, 0, 1, size.height())) && !ink.intersects(QRect(size.width() - 1, 0, 1, size.height()));
    strip.Image = ink.isEmpty() ? QImage() : white.copy(ink);
    strip.Origin = origin + ink.topLeft();
    if (std::all_of(strip.Glyphs.begin(), strip.Glyphs.end(), [&](quint32 g) { return g == strip.Glyphs.front(); })) {
        // One piece alone, from the strip's first pixel column to its last.
        run.setGlyphIndexes({ strip.Glyphs.front() });
        run.setPositions({ strip.Offsets.front() });
        const QImage one = draw(0xFFFFFFFF);
        const QImage oneOnBlack = draw(0xFF000000);
        int first = size.width(), last = -1;
        for (int y = 0; y < size.height(); ++y) {
            const auto* w = reinterpret_cast<const QRgb*>(one.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(oneOnBlack.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                if (w[x] != 0xFFFFFFFF || b[x] != 0xFF000000) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        }
        // Other pieces stand at other sub-pixel phases, which moves their
        // pixels by at most one column.
        const qreal at = strip.Offsets.front().x() - origin.x();
        if (last >= 0)
            strip.PieceInk = std::make_pair(first - at - 2, last + 1 - at + 2);
    }
}

const TGlyphStrip& GlyphStrip(
    const QGlyphRun& row, QPointF base, const QPainter& p, const QColor& colour, QImage::Format format)
{
    constexpr size_t Kept = 64;
    thread_local std::vector<TGlyphStrip> cache;
    const QList<QPointF> positions = row.positions();
    std::vector<QPointF> offsets;
    offsets.reserve(static_cast<size_t>(positions.size()));
    for (const QPointF& at : positions)
        offsets.push_back(at - base);
    const QRawFont font = row.rawFont();
    const QRgb rgba = colour.rgba();
    for (size_t i = 0; i < cache.size(); ++i) {
        const TGlyphStrip& s = cache[i];
        if (s.Colour == rgba && s.Format == format && s.Hints == p.renderHints() && s.Font == font
            && SameOffsets(s.Offsets, offsets) && s.Glyphs == row.glyphIndexes()) {
            if (i != 0)
                std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                    cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return cache.front();
        }
    }
    TGlyphStrip strip { font, row.glyphIndexes(), std::move(offsets), rgba, p.renderHints(), format, {}, {},
        false, {} };
    RenderGlyphStrip(strip);
    cache.insert(cache.begin(), std::move(strip));
    if (cache.size() > Kept)
        cache.pop_back();
    return cache.front();
}

// Copies a row of glyphs from its strip where every pixel it would touch is
// still white, so the copy gives the pixels blending would. Columns that
// hold other marks (the previous bar's line ends, a barline, a slur) get
// the glyphs that reach them drawn. Anything else (another transform, a
// shared image, a short or slanted row) is left to drawing.
bool DrawRowFromStrip(QPainter& p, const QGlyphRun& row, const QColor& colour)
{
    constexpr qsizetype ShortestRow = 8;
    const QList<QPointF> positions = row.positions();
    if (positions.size() < ShortestRow)
        return false;
    QPoint translation;
    QImage* image = DirectImage(p, translation);
    if (!image)
        return false;
    for (const QPointF& at : positions)
        if (at.y() != positions.front().y())
            return false;
    const QImage::Format format = image->format();
    const QPointF base(std::floor(positions.front().x()), std::floor(positions.front().y()));
    const TGlyphStrip& strip = GlyphStrip(row, base, p, colour, format);
    if (!strip.Usable)
        return false;
    if (strip.Image.isNull())
        return true;
    const QPoint shift = QPoint(static_cast<int>(base.x()), static_cast<int>(base.y())) + translation;
    QRect area = QRect(strip.Origin + shift, strip.Image.size()) & image->rect();
    if (p.hasClipping())
        area &= p.clipBoundingRect().toAlignedRect().translated(translation);
    if (area.isEmpty())
        return true;

    const int left = area.left();
    const int width = area.width();
    // A column holds a mark when any of its pixels differs from white in
    // any bit; ANDing the rows finds them in one pass.
    QVarLengthArray<QRgb, 1024> columns(width, 0xFFFFFFFF);
    const uchar* rows = std::as_const(*image).constBits();
    const qsizetype stride = image->bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rows + y * stride) + left;
        for (int x = 0; x < width; ++x)
            columns[x] &= line[x];
    }
    const auto marked = [&](int x) { return columns[x] != 0xFFFFFFFF; };
    // Pieces that reach a marked column are drawn first, in the row's order,
    // so every pixel of those columns blends exactly the pieces the whole
    // row would blend there; what they draw in clean columns the copy then
    // replaces.
    QVarLengthArray<int, 1024> markedBefore(width + 1, 0);
    for (int x = 0; x < width; ++x)
        markedBefore[x + 1] = markedBefore[x] + (marked(x) ? 1 : 0);
    if (markedBefore[width] > 0) {
        const QList<quint32> indexes = row.glyphIndexes();
        const qreal reach = strip.Font.pixelSize() / 4 + 3;
        QList<quint32> glyphs;
        QList<QPointF> at;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            qreal inkLeft, inkRight;
            if (strip.PieceInk) {
                inkLeft = positions[i].x() + strip.PieceInk->first;
                inkRight = positions[i].x() + strip.PieceInk->second;
            } else {
                const QRectF box = strip.Font.boundingRect(indexes[i]).translated(positions[i]);
                inkLeft = box.left() - reach;
                inkRight = box.right() + reach;
            }
            const int from = std::max(0, static_cast<int>(std::floor(inkLeft)) + translation.x() - left);
            const int to = std::min(width, static_cast<int>(std::ceil(inkRight)) + translation.x() - left + 1);
            if (from < to && markedBefore[to] > markedBefore[from]) {
                glyphs.append(indexes[i]);
                at.append(positions[i]);
            }
        }
        if (!glyphs.isEmpty()) {
            QGlyphRun part = row;
            part.setGlyphIndexes(glyphs);
            part.setPositions(at);
            SetTextPen(p, colour);
            p.drawGlyphRun(QPointF(0, 0), part);
        }
    }
    const QPoint from = area.topLeft() - strip.Origin - shift;
    uchar* bits = image->bits();
    for (int x = 0; x < width;) {
        int end = x;
        while (end < width && marked(end) == marked(x))
            ++end;
        if (!marked(x)) {
            for (int y = 0; y < area.height(); ++y)
                std::memcpy(bits + (area.top() + y) * stride + (left + x) * 4,
                    strip.Image.constScanLine(from.y() + y) + (from.x() + x) * 4, static_cast<size_t>(end - x) * 4);
        }
        x = end;
    }
    return true;
}

enum class TExtent { Width, Height };

// Measuring shapes the text; syllables and glyph codes repeat through a work.
int64_t CodesAdvance(TCachedFont& cached, bool music, std::string_view codes)
{
    std::string key = TextKey(music, codes);
    if (const auto it = cached.Advances.find(key); it != cached.Advances.end())
        return it->second;
    if (cached.Advances.size() >= 4096)
        cached.Advances.clear();
    const int64_t m = cached.Metrics.horizontalAdvance(CodesText(music, codes));
    cached.Advances.emplace(std::move(key), m);
    return m;
}

int32_t MeasureText(TDrawContext c, std::string_view text, TExtent extent)
{
    QPainter& p = PainterOf(c);
    TCachedFont& cached = CachedFont(c.Canvas->Font(), MeasureHeight, p.device());
    int64_t m = cached.Metrics.height();
    if (extent == TExtent::Width)
        m = CodesAdvance(cached, c.Canvas->IsMusicFont(), text);
    // A positive height (the cell's) measures as large as a negative one (the
    // characters'): a width is never negative.
    const int64_t height = c.Canvas->Font().Height;
    return Clamp32(m * (height < 0 ? -height : height) / -MeasureHeight);
}

int32_t MeasureWithFont(TDrawContext c, const TFontRec& font, std::string_view text, TExtent extent)
{
    const TFontGuard saved(c);
    RestoreFont(c, font);
    return MeasureText(c, text, extent);
}

void DrawPoints(TDrawContext c, std::span<const QPoint> points, int count, bool closed)
{
    if (count < 0 || static_cast<size_t>(count) > points.size())
        throw std::out_of_range("point count exceeds the point array");
    QVarLengthArray<QPoint, 256> device(count);
    for (int i = 0; i < count; ++i)
        device[i] = ScalePoint(c, points[i].x(), points[i].y());
    QPainter& p = PainterOf(c);
    if (count > 0) {
        int left = device[0].x(), right = left, top = device[0].y(), bottom = top;
        for (int i = 1; i < count; ++i) {
            left = std::min(left, device[i].x());
            right = std::max(right, device[i].x());
            top = std::min(top, device[i].y());
            bottom = std::max(bottom, device[i].y());
        }
        // The outline's pen, its joins and the smoothing reach past the
        // points.
        const qreal reach = 2.0 * std::abs(c.Canvas->Pen.Width) + 3;
        if (OutsideClip(
                p, QRectF(left, top, right - left, bottom - top).adjusted(-reach, -reach, reach, reach)))
            return;
    }
    ApplyDevicePen(c);
    if (closed) {
        ApplyBrush(p, c.Canvas->Brush);
        if (!FillPolygonFromMask(p, device.data(), count))
            p.drawPolygon(device.data(), count, Qt::OddEvenFill);
    } else {
        p.drawPolyline(device.data(), count);
    }
}

// Qt's arc angles are parametric: the point at angle t is (cx + rx cos t,
// cy - ry sin t). The ray toward (x, y) meets the ellipse at that t.
double ParametricAngle(const QRectF& box, double x, double y)
{
    const QPointF centre = box.center();
    const double rx = std::max(box.width() / 2, 1e-9);
    const double ry = std::max(box.height() / 2, 1e-9);
    return std::atan2(-(y - centre.y()) / ry, (x - centre.x()) / rx) * 180 / std::numbers::pi;
}

} // namespace

int32_t ScaleToDevice(const TDrawContext& c, int64_t value)
{
    return Clamp32(value * c.Multiplier / c.Divisor);
}

int32_t ScaleToDeviceRounded(const TDrawContext& c, int64_t value)
{
    const double v = static_cast<double>(value) / c.Divisor * c.Multiplier;
    return Clamp32(Round(std::clamp(v, static_cast<double>(Int32Min), static_cast<double>(Int32Max))));
}

void InitDrawContext(TDrawContext& c, TCanvas* canvas, int32_t divisor, int32_t multiplier)
{
    c.Canvas = canvas;
    c.Align = 0;
    c.Reserved = 0;
    c.Divisor = divisor;
    c.Multiplier = multiplier;
}

void DoneDrawContext(TDrawContext&)
{
}

void SetContextZoom(TDrawContext& c, int32_t divisor, int32_t multiplier)
{
    c.Divisor = divisor;
    c.Multiplier = multiplier;
}

void SetTextAlignMode(TDrawContext& c, uint8_t align)
{
    c.Align = align;
}

void ContextMoveTo(TDrawContext c, int32_t x, int32_t y)
{
    c.Canvas->PenPos
        = QPoint(ScaleToDeviceRounded(c, x), std::clamp(ScaleToDeviceRounded(c, y), -LineYLimit, LineYLimit));
}

void ContextLineTo(TDrawContext c, int32_t x, int32_t y)
{
    const QPoint to(
        ScaleToDeviceRounded(c, x), std::clamp(ScaleToDeviceRounded(c, y), -LineYLimit, LineYLimit));
    ApplyDevicePen(c);
    PainterOf(c).drawLine(c.Canvas->PenPos, to);
    c.Canvas->PenPos = to;
}

void ContextDottedLine(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Qt's stroker starts a dash pattern afresh where a clip cuts a line
    // off, so a dotted line drawn by two paints (the part a scroll kept and
    // the part it brought into view) had its dots shifted where they meet.
    // The dots are set one by one from the line's own start instead.
    constexpr int Period = 3;
    const QPoint from(
        ScaleToDeviceRounded(c, x1), std::clamp(ScaleToDeviceRounded(c, y1), -LineYLimit, LineYLimit));
    const QPoint to(
        ScaleToDeviceRounded(c, x2), std::clamp(ScaleToDeviceRounded(c, y2), -LineYLimit, LineYLimit));
    QPainter& p = PainterOf(c);
    const bool upright = from.x() == to.x();
    if (!upright && from.y() != to.y())
        return;
    const QPaintDevice* device = p.device();
    if (!device)
        return;
    QRectF area = p.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (p.hasClipping())
        area &= p.clipBoundingRect();
    const int start = upright ? from.y() : from.x();
    const int end = upright ? to.y() : to.x();
    const int step = end >= start ? Period : -Period;
    // The dots that can meet the area: k dots on from the start.
    const double low = (upright ? area.top() : area.left()) - 1;
    const double high = (upright ? area.bottom() : area.right()) + 1;
    const int64_t count = std::abs(int64_t { end } - start) / Period;
    const auto index = [&](double at) { return (at - start) / step; };
    const int64_t first
        = std::clamp<int64_t>(static_cast<int64_t>(std::floor(std::min(index(low), index(high)))), 0, count);
    const int64_t last
        = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(std::max(index(low), index(high)))), 0, count);
    const QColor colour = ToQColor(c.Canvas->Pen.Colour);
    for (int64_t k = first; k <= last && !area.isEmpty(); ++k) {
        const double at = start + static_cast<double>(k) * step;
        p.fillRect(upright ? QRectF(from.x() - 0.5, at, 1, 1) : QRectF(at, from.y() - 0.5, 1, 1), colour);
    }
    c.Canvas->PenPos = from;
}

void ContextPolyline(TDrawContext c, std::span<const QPoint> points, int count)
{
    DrawPoints(c, points, count, false);
}

void ContextPolygon(TDrawContext c, std::span<const QPoint> points, int count)
{
    DrawPoints(c, points, count, true);
}

bool ContextCurvedOutline(TDrawContext c, std::span<const QPointF, 4> outer, std::span<const QPointF, 4> inner)
{
    QPainter& p = PainterOf(c);
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Pdf)
        return false;
    const double scale = static_cast<double>(c.Multiplier) / c.Divisor;
    const auto at = [&](const QPointF& point) { return point * scale; };
    QPainterPath path(at(outer[0]));
    path.cubicTo(at(outer[1]), at(outer[2]), at(outer[3]));
    path.cubicTo(at(inner[2]), at(inner[1]), at(inner[0]));
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
    ApplyDevicePen(c);
    ApplyBrush(p, c.Canvas->Brush);
    p.drawPath(path);
    return true;
}

void ContextRectangle(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    QPainter& p = PainterOf(c);
    ApplyModelPen(c);
    ApplyBrush(p, c.Canvas->Brush);
    p.drawRect(OutlineBox(c, x1, y1, x2, y2));
}

void ContextEllipse(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    QPainter& p = PainterOf(c);
    ApplyModelPen(c);
    ApplyBrush(p, c.Canvas->Brush);
    p.drawEllipse(OutlineBox(c, x1, y1, x2, y2));
}

void ContextArc(TDrawContext c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
    int32_t x4, int32_t y4)
{
    const QRectF box = OutlineBox(c, x1, y1, x2, y2);
    const QPoint from = ScalePoint(c, x3, y3);
    const QPoint to = ScalePoint(c, x4, y4);
    const double start = ParametricAngle(box, from.x(), from.y());
    double span = ParametricAngle(box, to.x(), to.y()) - start;
    // Counter-clockwise; equal rays give the whole ellipse, as in GDI.
    while (span <= 0)
        span += 360;
    ApplyModelPen(c);
    PainterOf(c).drawArc(box, static_cast<int>(Round(start * 16)), static_cast<int>(Round(span * 16)));
}

void ContextFillRect(TDrawContext c, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const TCanvasBrush& b = c.Canvas->Brush;
    PainterOf(c).fillRect(ScaledBox(c, left, top, right, bottom), QBrush(ToQColor(b.Colour), b.Style));
}

void SlurShapeOutline(int32_t x0, int32_t x1, int32_t x2, int32_t x3, int32_t y0, int32_t y1, int32_t y2,
    int32_t y3, int32_t thickness, std::span<QPoint, SlurShapePoints> out)
{
    struct Cubic {
        double a, b, c, d;
        Cubic(double p0, double p1, double p2, double p3)
            : a(p0)
            , b(3 * p1 - 3 * p0)
            , c(3 * p0 - 6 * p1 + 3 * p2)
            , d(p3 - 3 * p2 + 3 * p1 - p0)
        {
        }
        // The inner curve may bend beyond the 32-bit range near its ends.
        int At(double t) const { return Clamp32(Round(a + b * t + c * t * t + d * t * t * t)); }
    };
    const Cubic outerX(x0, x1, x2, x3), outerY(y0, y1, y2, y3);
    const int64_t dx = std::abs(static_cast<int64_t>(thickness)) / 5;
    const Cubic innerX(x0, x1 - dx, x2 - dx, x3);
    const Cubic innerY(y0, int64_t { y1 } + thickness / 3, int64_t { y2 } + thickness / 8, y3);

    out[0] = QPoint(x0, y0);
    for (int i = 1; i <= 100; ++i)
        out[i] = QPoint(outerX.At(i / 100.0), outerY.At(i / 100.0));
    for (int i = 1; i <= 99; ++i)
        out[SlurShapePoints - i] = QPoint(innerX.At(i / 100.0), innerY.At(i / 100.0));
}

void DrawSlurShape(TDrawContext c, int32_t x0, int32_t x1, int32_t x2, int32_t x3, int32_t y0, int32_t y1,
    int32_t y2, int32_t y3, int32_t thickness)
{
    std::array<QPoint, SlurShapePoints> points;
    SlurShapeOutline(x0, x1, x2, x3, y0, y1, y2, y3, thickness, points);
    const TSavedPen pen = SetContextPen(c, thickness / 42, 0, Qt::SolidLine);
    const TSavedBrush brush = SetContextBrush(c, 0, Qt::SolidPattern);
    ContextPolygon(c, points, SlurShapePoints);
    RestoreContextPen(c, pen);
    RestoreContextBrush(c, brush);
}

namespace {

// Devices whose text goes out as the glyphs Qt shapes for it: these take
// the runs shaped once, since drawText shapes its text anew at every call.
// A PDF page writes a run's glyphs as drawText writes them, text that can
// still be copied from the document.
bool DrawsGlyphRuns(const QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    return engine && (engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::Pdf);
}

} // namespace

void DrawTextAligned(TDrawContext c, int32_t x, int32_t y, std::string_view codes)
{
    if (codes.empty())
        return;
    QPainter& p = PainterOf(c);
    const TCanvasFont& f = c.Canvas->Font();
    TCachedFont& cached = CachedFont(f, ScaleToDevice(c, f.Height), p.device());
    // Images, PDF files and printers draw pre-shaped glyph runs; the
    // recording, bounds and metafile devices keep the text itself.
    // Music glyphs that the device wants as outlines never go out as text.
    const bool outlines = c.Canvas->GlyphOutlines && c.Canvas->IsMusicFont();
    const bool runs = f.Escapement == 0 && !f.Underline && !outlines && DrawsGlyphRuns(p);
    const TShapedText* shaped = runs ? &ShapedText(cached, *c.Canvas, codes, p.device()) : nullptr;
    const QString text = shaped ? QString() : CanvasText(*c.Canvas, codes);
    int X = ScaleToDevice(c, x);
    if (c.Align != 0) {
        const int w
            = shaped ? shaped->Advance : static_cast<int>(CodesAdvance(cached, c.Canvas->IsMusicFont(), codes));
        X -= c.Align == 1 ? w / 2 : w;
    }
    const QColor colour = ToQColor(f.Colour);
    if (shaped) {
        const QPointF origin(X, ScaleToDevice(c, y) - shaped->Ascent);
        if (OutsideClip(p, InkOf(*shaped).translated(origin)))
            return;
        SetTextPen(p, colour);
        for (const QGlyphRun& run : shaped->Runs)
            p.drawGlyphRun(origin, run);
        return;
    }
    SetTextPen(p, colour);
    // Measuring (the window's marks before each cursor step) adds the boxes
    // the text gave the first time, without laying it out again.
    if (f.Escapement == 0 && !outlines)
        if (auto* bounds = dynamic_cast<TBoundsDevice*>(p.device())) {
            std::string key = TextKey(c.Canvas->IsMusicFont(), codes);
            auto it = cached.TextBoxes.find(key);
            if (it == cached.TextBoxes.end()) {
                if (cached.TextBoxes.size() >= 4096)
                    cached.TextBoxes.clear();
                it = cached.TextBoxes.emplace(std::move(key), bounds->MeasureText(cached.Font, text)).first;
            }
            bounds->AddText(p, QPointF(QPoint(X, ScaleToDevice(c, y))), it->second);
            return;
        }
    // A text placed by its top at the mapped y less the ascent has its
    // baseline at the mapped y, which is where Qt places text.
    if (!outlines && p.font() != cached.Font)
        p.setFont(cached.Font);
    if (f.Escapement == 0 && !outlines) {
        p.drawText(QPoint(X, ScaleToDevice(c, y)), text);
        return;
    }
    // A turned baseline runs through the mapped point; the alignment shifts
    // the text along that baseline.
    p.save();
    p.translate(ScaleToDevice(c, x), ScaleToDevice(c, y));
    p.rotate(-f.Escapement / 10.0);
    if (outlines) {
        QPainterPath path;
        path.addText(QPointF(X - ScaleToDevice(c, x), 0), cached.Font, text);
        p.fillPath(path, colour);
    } else {
        p.drawText(QPoint(X - ScaleToDevice(c, x), 0), text);
    }
    p.restore();
}

void DrawTextAtPoints(TDrawContext c, std::span<const QPoint> points, std::string_view codes)
{
    if (codes.empty() || points.empty())
        return;
    QPainter& p = PainterOf(c);
    const TCanvasFont& f = c.Canvas->Font();
    const bool runs = f.Escapement == 0 && !f.Underline && DrawsGlyphRuns(p);
    const bool raster = runs && p.paintEngine()->type() == QPaintEngine::Raster;
    TCachedFont& cached = CachedFont(f, ScaleToDevice(c, f.Height), p.device());
    // Qt rasterises glyphs above this size as outlines, and one run's
    // outlines are filled as one path: overlapping pieces would then blend
    // differently from pieces drawn one by one. A PDF page keeps every
    // glyph of a run a glyph of its own.
    static const int largestCachedGlyph = [] {
        bool set = false;
        const int size = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE", &set);
        return set ? size : 64;
    }();
    if (!runs || points.size() == 1 || (raster && cached.Font.pixelSize() > largestCachedGlyph)) {
        for (const QPoint& at : points)
            DrawTextAligned(c, at.x(), at.y(), codes);
        return;
    }
    const TShapedText& shaped = ShapedText(cached, *c.Canvas, codes, p.device());
    const int shift = c.Align == 0 ? 0 : (c.Align == 1 ? shaped.Advance / 2 : shaped.Advance);
    const QColor colour = ToQColor(f.Colour);
    const auto place = [&](const QPoint& at) {
        return QPointF(ScaleToDevice(c, at.x()) - shift, ScaleToDevice(c, at.y()) - shaped.Ascent);
    };
    QRectF ink;
    for (const QPoint& at : points)
        ink |= InkOf(shaped).translated(place(at));
    if (OutsideClip(p, ink))
        return;
    constexpr size_t LongestKeptRepeat = 16;
    if (shaped.Runs.size() == 1 && points.size() <= LongestKeptRepeat) {
        const QGlyphRun& run = shaped.Runs.front();
        if (shaped.Repeated.size() <= points.size())
            shaped.Repeated.resize(points.size() + 1);
        QGlyphRun& row = shaped.Repeated[points.size()];
        if (row.isEmpty()) {
            QList<quint32> indexes;
            for (size_t i = 0; i < points.size(); ++i)
                indexes.append(run.glyphIndexes());
            row = run;
            row.setGlyphIndexes(indexes);
        }
        // The kept list is shared with the run only while it is drawn, so
        // that filling it again reuses its memory.
        QList<QPointF>& positions = shaped.RepeatedPositions;
        positions.clear();
        const QList<QPointF> offsets = run.positions();
        for (const QPoint& at : points)
            for (const QPointF& offset : offsets)
                positions.append(place(at) + offset);
        row.setPositions(positions);
        if (!DrawRowFromStrip(p, row, colour)) {
            SetTextPen(p, colour);
            p.drawGlyphRun(QPointF(0, 0), row);
        }
        row.setPositions({});
        return;
    }
    for (const QGlyphRun& run : shaped.Runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> rowIndexes;
        QList<QPointF> rowPositions;
        rowIndexes.reserve(indexes.size() * static_cast<qsizetype>(points.size()));
        rowPositions.reserve(rowIndexes.capacity());
        for (const QPoint& at : points) {
            rowIndexes.append(indexes);
            for (const QPointF& position : positions)
                rowPositions.append(place(at) + position);
        }
        QGlyphRun row = run;
        row.setGlyphIndexes(rowIndexes);
        row.setPositions(rowPositions);
        if (!DrawRowFromStrip(p, row, colour)) {
            SetTextPen(p, colour);
            p.drawGlyphRun(QPointF(0, 0), row);
        }
    }
}

void DrawJoinedPieces(TDrawContext c, std::span<const QPoint> points, std::string_view code, bool strokesAsLines)
{
    QPainter& p = PainterOf(c);
    const TCanvasFont& f = c.Canvas->Font();
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    const bool joined = f.Escapement == 0 && !f.Underline && code.size() == 1 && !points.empty()
        && (raster ? points.size() > 1 : strokesAsLines);
    if (!joined)
        return DrawTextAtPoints(c, points, code);
    TCachedFont& cached = CachedFont(f, ScaleToDevice(c, f.Height), p.device());
    const TShapedText& shaped = ShapedText(cached, *c.Canvas, code, p.device());
    if (shaped.Runs.size() != 1 || shaped.Runs[0].glyphIndexes().size() != 1)
        return DrawTextAtPoints(c, points, code);
    const QGlyphRun& run = shaped.Runs[0];
    if (!shaped.Outline)
        shaped.Outline = run.rawFont().pathForGlyph(run.glyphIndexes()[0]);
    const QPainterPath& outline = *shaped.Outline;
    const QRectF box = outline.boundingRect();
    const int shift = c.Align == 0 ? 0 : (c.Align == 1 ? shaped.Advance / 2 : shaped.Advance);
    const QPointF offset = run.positions()[0] - QPointF(shift, shaped.Ascent);
    const int rowY = points[0].y();
    QVarLengthArray<qreal, 64> xs;
    for (const QPoint& at : points) {
        if (at.y() != rowY)
            return DrawTextAtPoints(c, points, code);
        xs.append(ScaleToDevice(c, at.x()) + offset.x());
    }
    if (box.width() <= 0)
        return DrawTextAtPoints(c, points, code);
    if (!raster && !shaped.Strokes) {
        std::vector<QRectF> strokes;
        for (const QPolygonF& contour : outline.toSubpathPolygons()) {
            const QRectF r = contour.boundingRect();
            if (r.width() < box.width() * 0.9) {
                strokes.clear();
                break;
            }
            strokes.push_back(r);
        }
        shaped.Strokes = std::move(strokes);
    }
    std::sort(xs.begin(), xs.end());
    const QColor colour = ToQColor(f.Colour);
    const qreal y = ScaleToDevice(c, rowY) + offset.y();
    // Each group of pieces that overlap or touch becomes one stretched
    // glyph: x maps the glyph's own extent onto the group's, y stays. A
    // vector device gets each stroke as one box from the group's start to
    // its end, so that no seam between pieces shows at any resolution.
    const auto fill = [&](qreal left, qreal right) {
        if (OutsideClip(p, QRectF(left, y + box.top(), right - left, box.height()).adjusted(-3, -3, 3, 3)))
            return;
        if (!raster && !shaped.Strokes->empty()) {
            for (const QRectF& stroke : *shaped.Strokes)
                p.fillRect(QRectF(left, y + stroke.top(), right - left, stroke.height()), colour);
            return;
        }
        const qreal scale = (right - left) / box.width();
        p.fillPath(QTransform(scale, 0, 0, 1, left - box.left() * scale, y).map(outline), colour);
    };
    qreal left = xs.front() + box.left();
    qreal right = xs.front() + box.right();
    for (const qreal x : xs) {
        if (x + box.left() > right) {
            fill(left, right);
            left = x + box.left();
        }
        right = std::max(right, x + box.right());
    }
    fill(left, right);
}

int32_t TextWidthUnpainted(const TFontRec& font, std::string_view text)
{
    TCanvasFont f;
    f.Height = font.Size;
    f.Italic = font.Italic != 0;
    f.Bold = font.Bold != 0;
    f.Name = ToQString(font.Name);
    TCachedFont& cached = CachedFont(f, MeasureHeight, nullptr);
    const int64_t m = CodesAdvance(cached, false, text);
    const int64_t height = f.Height;
    return Clamp32(m * (height < 0 ? -height : height) / -MeasureHeight);
}

int32_t ContextTextWidth(TDrawContext c, std::string_view text)
{
    return MeasureText(c, text, TExtent::Width);
}

int32_t ContextTextHeight(TDrawContext c, std::string_view text)
{
    return MeasureText(c, text, TExtent::Height);
}

int32_t TextWidthWithFont(TDrawContext c, const TFontRec& font, std::string_view text)
{
    return MeasureWithFont(c, font, text, TExtent::Width);
}

int32_t TextHeightWithFont(TDrawContext c, const TFontRec& font, std::string_view text)
{
    return MeasureWithFont(c, font, text, TExtent::Height);
}

int32_t GetGlyphCentreOffset(TDrawContext c, uint8_t code)
{
    const int32_t height = c.Canvas->Font().Height;
    c.Canvas->SetFontHeight(MeasureHeight);
    const char glyph = static_cast<char>(code);
    const int32_t glyphWidth = ContextTextWidth(c, std::string_view(&glyph, 1));
    const int32_t barWidth = ContextTextWidth(c, "|");
    c.Canvas->SetFontHeight(height);
    return glyphWidth - barWidth / 2;
}

int32_t GlyphCentreOffsetUnpainted(const std::string& musicFontName, uint8_t code)
{
    TCanvasFont f;
    f.Name = ToQString(musicFontName);
    f.Height = MeasureHeight;
    TCachedFont& cached = CachedFont(f, MeasureHeight, nullptr);
    const char glyph = static_cast<char>(code);
    return Clamp32(
        CodesAdvance(cached, true, std::string_view(&glyph, 1)) - CodesAdvance(cached, true, "|") / 2);
}

TSavedPen SetContextPen(TDrawContext c, int32_t width, TColour colour, Qt::PenStyle style)
{
    TCanvasPen& pen = c.Canvas->Pen;
    const TSavedPen saved { pen.Width, pen.Colour, pen.Style };
    const int32_t device = ScaleToDevice(c, width);
    pen.Width = device == 0 ? 1 : device;
    pen.Colour = colour;
    pen.Style = style;
    return saved;
}

void RestoreContextPen(TDrawContext c, const TSavedPen& saved)
{
    c.Canvas->Pen = TCanvasPen { ScaleToDevice(c, saved.Width), saved.Colour, saved.Style };
}

TSavedBrush SetContextBrush(TDrawContext c, TColour colour, Qt::BrushStyle style)
{
    TCanvasBrush& brush = c.Canvas->Brush;
    const TSavedBrush saved { brush.Colour, brush.Style };
    brush = TCanvasBrush { colour, style };
    return saved;
}

void RestoreContextBrush(TDrawContext c, const TSavedBrush& saved)
{
    c.Canvas->Brush = TCanvasBrush { saved.Colour, saved.Style };
}

void SaveFont(TDrawContext c, TFontRec& font)
{
    const TCanvasFont& f = c.Canvas->Font();
    font.Name = FromQString(f.Name).substr(0, MaxFontNameLength);
    font.Size = f.Height;
    font.Colour = f.Colour;
    font.Italic = f.Italic ? FontStyleOn : 0;
    font.Bold = f.Bold ? FontStyleOn : 0;
    font.Underline = f.Underline ? FontStyleOn : 0;
}

void RestoreFont(TDrawContext c, const TFontRec& font)
{
    TCanvasFont f;
    f.Height = font.Size;
    f.Italic = font.Italic != 0;
    f.Underline = font.Underline != 0;
    f.Bold = font.Bold != 0;
    f.Name = ToQString(font.Name);
    f.Colour = font.Colour;
    c.Canvas->SetFont(f);
}

TColour MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<TColour>(
        static_cast<int64_t>(red) + static_cast<int64_t>(green) * 256 + static_cast<int64_t>(blue) * 65536);
}

QRect BeginContextClip(TDrawContext c, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    QPainter& p = PainterOf(c);
    const bool clipped = p.hasClipping();
    const QRect previous = clipped ? p.clipBoundingRect().toAlignedRect()
                                   : QRect(0, 0, p.device()->width(), p.device()->height());
    p.save();
    // Right and bottom edges are excluded, as GDI clip rectangles exclude them.
    p.setClipRect(ScaledBox(c, left, top, right, bottom), clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    return previous;
}

void EndContextClip(TDrawContext c)
{
    PainterOf(c).restore();
}

} // namespace mvd
