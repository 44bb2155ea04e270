/*
 * Checks whether a painter's target can be written as raw 32-bit pixels, which holds only when
 * drawing adds nothing but a whole-pixel shift to those pixels.
 */
#include "DirectPixels.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace mvd {

QImage* DirectImage(const QPainter& p, QPoint& translation)
{
    if (p.device()->devType() != QInternal::Image || p.deviceTransform().type() > QTransform::TxTranslate
        || p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    auto* image = static_cast<QImage*>(p.device());
    const QImage::Format format = image->format();
    // Writing the bits of a shared image would detach a private copy, leaving the painted image
    // unchanged.
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        || !image->isDetached() || image->devicePixelRatio() != 1.0)
        return nullptr;
    const QTransform t = p.deviceTransform();
    // A fractional shift would make copied pixels fall between device pixels.
    if (t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    translation = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return image;
}

} // namespace mvd
