#pragma once

class QPainter;
class QPoint;

namespace mvd {

// Fills a small polygon of the painter's solid brush, without pen, from the
// coverage kept for its shape, so that beams of one slant and length are
// rasterised once. Returns false where it cannot give the pixels the
// painter would (another device, transform, pen or mode): the caller draws.
bool FillPolygonFromMask(QPainter& p, const QPoint* points, int count);

} // namespace mvd
