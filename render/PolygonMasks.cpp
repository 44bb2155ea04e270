/*
 * Fills small solid polygons on an image the painter draws into directly, by replaying a cached
 * coverage mask instead of the painter's own fill. FillPolygonFromMask takes only 3 to 8 points,
 * with no pen and an opaque solid brush. PolygonMask looks the shape up in a per-thread list of 64
 * entries, most recently used first, keyed by the shape relative to its first point, the colour,
 * the hints and the image format. A shape's first sighting is only stored, so the caller falls
 * back to painting. A second sighting renders the coverage and checks it against the engine's own
 * drawing before it is marked usable.
 */
#include "PolygonMasks.h"

#include "DirectPixels.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace mvd {

namespace {

// The Shape array has room for eight points only. A bounding box wider or taller than 512 pixels
// is never masked, and the list holds 64 entries.
constexpr int LargestCount = 8;
constexpr int LargestSide = 512;
constexpr size_t Kept = 64;

struct TPolygonMask {
    std::array<QPoint, LargestCount> Shape {};
    int Count = 0;
    QRgb Colour = 0;
    QPainter::RenderHints Hints;
    QImage::Format Format = QImage::Format_Invalid;
    QPoint Origin; // of the coverage, relative to the shape's first point
    QImage Coverage; // Format_Alpha8
    bool Rendered = false;
    bool Usable = false;
};

// Each channel times a / 255, rounded as the raster engine rounds a solid
// colour's blend.
uint32_t ByteMul(uint32_t x, uint32_t a)
{
    // Red and blue are scaled together in one word, then alpha and green; for example 255 with a
    // of 128 gives 128.
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// An opaque colour over dst with the coverage a pixel got.
void Blend(QRgb* dst, const uchar* coverage, int count, QRgb colour)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t a = coverage[i];
        // Full coverage writes the colour, zero coverage leaves the pixel, and anything between
        // mixes colour·a with dst·(255−a).
        if (a == 255)
            dst[i] = colour;
        else if (a != 0)
            dst[i] = ByteMul(colour, a) + ByteMul(dst[i], 255 - a);
    }
}

void Replay(const TPolygonMask& mask, QImage& image, QPoint at, const QRect& allowed)
{
    // area is the coverage placed at its position, cut down to allowed. from is where that cut
    // begins inside the coverage, so partly clipped masks still line up.
    const QRect area = QRect(at + mask.Origin, mask.Coverage.size()) & allowed;
    const QPoint from = area.topLeft() - at - mask.Origin;
    for (int y = 0; y < area.height(); ++y)
        Blend(reinterpret_cast<QRgb*>(image.scanLine(area.top() + y)) + area.left(),
            mask.Coverage.constScanLine(from.y() + y) + from.x(), area.width(), mask.Colour);
}

// The coverage comes from the engine itself; the mask is used only where
// blending it gives back, over white and over a varied background, the
// pixels the engine draws.
void RenderMask(TPolygonMask& mask)
{
    QRect box;
    for (int i = 0; i < mask.Count; ++i)
        box |= QRect(mask.Shape[i], QSize(1, 1));
    // Two pixels of margin on each side hold the antialiased edge beyond the points.
    box.adjust(-2, -2, 2, 2);
    if (box.width() > LargestSide || box.height() > LargestSide)
        return;
    QImage coverage(box.size(), QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHints(mask.Hints);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0));
        painter.translate(-box.topLeft());
        painter.drawPolygon(mask.Shape.data(), mask.Count, Qt::OddEvenFill);
    }
    mask.Origin = box.topLeft();
    mask.Coverage = coverage;
    // Two backgrounds are tested, plain white and a pattern. Any pixel that differs leaves Usable
    // false, and the shape then always falls back to the painter.
    for (const bool varied : { false, true }) {
        QImage drawn(box.size(), mask.Format);
        for (int y = 0; y < drawn.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(y));
            for (int x = 0; x < drawn.width(); ++x)
                line[x] = varied
                    ? qRgb((x * 37 + y * 11) & 255, (x * 13 + y * 71) & 255, (x * 101 + y * 29) & 255)
                    : 0xFFFFFFFF;
        }
        QImage replayed = drawn.copy();
        {
            QPainter painter(&drawn);
            painter.setRenderHints(mask.Hints);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(mask.Colour));
            painter.translate(-box.topLeft());
            painter.drawPolygon(mask.Shape.data(), mask.Count, Qt::OddEvenFill);
        }
        // An offset of minus the box corner puts the coverage at the test image's origin, where
        // the engine drew the same shape.
        Replay(mask, replayed, QPoint(0, 0) - box.topLeft(), replayed.rect());
        if (drawn != replayed)
            return;
    }
    mask.Usable = true;
}

const TPolygonMask& PolygonMask(
    const QPoint* points, int count, QRgb colour, QPainter::RenderHints hints, QImage::Format format)
{
    thread_local std::vector<TPolygonMask> cache;
    TPolygonMask key;
    key.Count = count;
    for (int i = 0; i < count; ++i)
        key.Shape[i] = points[i] - points[0];
    key.Colour = colour;
    key.Hints = hints;
    key.Format = format;
    for (size_t i = 0; i < cache.size(); ++i) {
        const TPolygonMask& m = cache[i];
        if (m.Count == count && m.Colour == colour && m.Hints == hints && m.Format == format
            && std::equal(key.Shape.begin(), key.Shape.begin() + count, m.Shape.begin())) {
            // A hit moves to the front, and pop_back later drops the least recently used entry.
            if (i != 0)
                std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                    cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            TPolygonMask& found = cache.front();
            // A mask is rendered and checked once only, even when the check fails.
            if (!found.Rendered) {
                RenderMask(found);
                found.Rendered = true;
            }
            return found;
        }
    }
    // Rendering and checking a mask costs a few fills: a shape seen once
    // (a page of beams of every slant) is only noted, and drawn.
    cache.insert(cache.begin(), std::move(key));
    if (cache.size() > Kept)
        cache.pop_back();
    return cache.front();
}

} // namespace

bool FillPolygonFromMask(QPainter& p, const QPoint* points, int count)
{
    if (count < 3 || count > LargestCount || p.pen().style() != Qt::NoPen
        || p.brush().style() != Qt::SolidPattern || p.brush().color().alpha() != 255)
        return false;
    QPoint translation;
    QImage* image = DirectImage(p, translation);
    if (!image)
        return false;
    const TPolygonMask& mask
        = PolygonMask(points, count, p.brush().color().rgba(), p.renderHints(), image->format());
    if (!mask.Usable)
        return false;
    // The drawing sets only rectangular clips.
    QRect allowed = image->rect();
    // Only the clip's bounding rectangle is honoured, moved into image pixels by the painter's
    // translation.
    if (p.hasClipping())
        allowed &= p.clipBoundingRect().toAlignedRect().translated(translation);
    // The mask is anchored at the first point, which its shape is relative to.
    Replay(mask, *image, points[0] + translation, allowed);
    return true;
}

} // namespace mvd
