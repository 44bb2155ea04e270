// Polygons filled from kept coverage against the raster engine's own fill.
#include "PolygonMasks.h"

#include <QImage>
#include <QPainter>

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace mvd {
namespace {

using test::App;

using TShape = std::vector<QPoint>;

// A picture with marks already on it (a bar, a slanted antialiased line), a
// clip that cuts the shapes and a whole-pixel translation, as the score
// window paints; each shape is filled twice at different places, so that
// the second fill comes from the kept coverage.
QImage Fill(
    const TShape& shape, QImage::Format format, bool antialiased, QColor colour, bool fromMask, int& filled)
{
    QImage image(160, 120, format);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    p.fillRect(QRect(30, 0, 3, 120), Qt::black);
    p.setPen(QPen(Qt::blue, 1.5));
    p.drawLine(QPointF(0, 10), QPointF(150, 100));
    p.translate(-7, 5);
    p.setClipRect(QRect(10, -5, 140, 100));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPoint offset : { QPoint(0, 0), QPoint(13, 41), QPoint(-9, 70) }) {
        TShape at;
        for (const QPoint& point : shape)
            at.push_back(point + offset);
        if (fromMask && FillPolygonFromMask(p, at.data(), static_cast<int>(at.size())))
            ++filled;
        else
            p.drawPolygon(at.data(), static_cast<int>(at.size()), Qt::OddEvenFill);
    }
    return image;
}

TEST(PolygonMasks, FillsGiveThePixelsOfDrawing)
{
    App();
    const std::vector<TShape> shapes = {
        { { 20, 12 }, { 20, 17 }, { 119, 29 }, { 119, 24 } }, // a beam rising to the right
        { { 20, 30 }, { 20, 34 }, { 60, 8 }, { 60, 4 } }, // a steep beam
        { { 40, 10 }, { 45, 10 }, { 45, 40 }, { 40, 40 } }, // an upright box
        { { 10, 10 }, { 50, 30 }, { 12, 44 } }, // a triangle
        { { 10, 10 }, { 60, 40 }, { 60, 10 }, { 10, 40 } }, // crossed: odd-even leaves a gap
        { { 30, 5 }, { 50, 25 }, { 30, 45 }, { 40, 25 } }, // concave
    };
    for (const TShape& shape : shapes)
        for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied })
            for (const bool antialiased : { true, false })
                for (const QColor colour : { QColor(Qt::black), QColor(0, 0, 255), QColor(200, 120, 7) }) {
                    int filled = 0;
                    int unused = 0;
                    const QImage fromMask = Fill(shape, format, antialiased, colour, true, filled);
                    const QImage drawn = Fill(shape, format, antialiased, colour, false, unused);
                    EXPECT_EQ(fromMask, drawn) << shape[0].x() << ',' << shape[0].y() << ' ' << format << ' '
                                               << antialiased << ' ' << colour.name().toStdString();
                    // The first fill of a shape is drawn; the mask serves the later ones.
                    EXPECT_GE(filled, 2) << "the fill fell back to drawing";
                }
}

// Where the kept coverage cannot give the engine's pixels the caller draws,
// and nothing is touched.
TEST(PolygonMasks, LeavesOtherFillsToDrawing)
{
    App();
    const TShape beam = { { 20, 12 }, { 20, 17 }, { 119, 29 }, { 119, 24 } };
    const struct {
        const char* Name;
        QImage::Format Format;
        std::function<void(QPainter&)> Set;
    } cases[] = {
        { "pen", QImage::Format_RGB32, [](QPainter& p) { p.setPen(QPen(Qt::black, 2)); } },
        { "translucent brush", QImage::Format_RGB32, [](QPainter& p) { p.setBrush(QColor(0, 0, 0, 128)); } },
        { "pattern brush", QImage::Format_RGB32,
            [](QPainter& p) { p.setBrush(QBrush(Qt::black, Qt::Dense4Pattern)); } },
        { "scaled", QImage::Format_RGB32, [](QPainter& p) { p.scale(2, 2); } },
        { "sub-pixel shift", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); } },
        { "opacity", QImage::Format_RGB32, [](QPainter& p) { p.setOpacity(0.5); } },
        { "composition", QImage::Format_RGB32,
            [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); } },
        { "other format", QImage::Format_RGB888, [](QPainter&) {} },
    };
    for (const auto& c : cases) {
        QImage image(160, 120, c.Format);
        image.fill(Qt::white);
        const QImage before = image.copy();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        c.Set(p);
        EXPECT_FALSE(FillPolygonFromMask(p, beam.data(), static_cast<int>(beam.size()))) << c.Name;
        p.end();
        EXPECT_EQ(image, before) << c.Name;
    }
}

} // namespace
} // namespace mvd
