#pragma once

#include <QPoint>

class QImage;
class QPainter;

namespace mvd {

// The image a painter draws on when its pixels may be written directly in
// place of drawing: a detached 32-bit image, at a whole-pixel shift (given
// in translation), with full opacity and plain source-over blending.
// nullptr otherwise.
QImage* DirectImage(const QPainter& p, QPoint& translation);

} // namespace mvd
