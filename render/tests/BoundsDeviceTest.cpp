// Text measured once and added again gives the bounds drawing it gives.
#include "BoundsDevice.h"
#include "MusicFont.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <functional>

namespace mvd {
namespace {

using test::App;

// Text measured once with MeasureText and placed by AddText must change a TBoundsDevice's bounds
// exactly as drawing it does, for each text, painter state and place.
TEST(BoundsDevice, MeasuredTextAddsWhatDrawingItAdds)
{
    // Runs before any QFont is built, since Qt fonts need an application.
    App();
    // The music cases ask for this family by name, so registration must yield exactly it.
    ASSERT_EQ(RegisterMusicFont(), QStringLiteral("Orvillo"));
    const QImage like(800, 600, QImage::Format_RGB32);
    QFont music(QStringLiteral("Orvillo"));
    music.setPixelSize(27);
    QFont text(QStringLiteral("DejaVu Sans"));
    text.setPixelSize(13);
    QFont points(QStringLiteral("DejaVu Sans"));
    // Pixel and point sizes are both covered, the point size a fractional one.
    points.setPointSizeF(10.5);
    const struct {
        const char* Name;
        QFont Font;
        QString Text;
    } texts[] = {
        { "one glyph", music, QStringLiteral("l") },
        { "glyphs", music, QStringLiteral("NMq") },
        // Characters the music font lacks come from another font as an item
        // of their own.
        { "with a fallback", music, QStringLiteral("l\u00E4\u20ACx") },
        { "syllable", text, QStringLiteral("Stimm-") },
        { "point size", points, QStringLiteral("Allegro") },
        { "empty", text, QString() },
    };
    const struct {
        const char* Name;
        std::function<void(QPainter&)> Set;
    } states[] = {
        { "plain", [](QPainter&) {} },
        { "shifted", [](QPainter& p) { p.translate(-137, 41); } },
        { "scaled", [](QPainter& p) { p.scale(2.6, 2.6); } },
        { "turned", [](QPainter& p) { p.rotate(-30); } },
        { "clipped", [](QPainter& p) { p.setClipRect(QRect(100, 80, 30, 25)); } },
        // The boxes come as rectangles: no brush and a hairline pen must
        // neither drop nor narrow them (text is drawn with a pen set).
        { "no brush, hairline pen",
            [](QPainter& p) {
                p.setPen(QPen(Qt::black, 0));
                p.setBrush(Qt::NoBrush);
            } },
        { "clipped, then shifted",
            [](QPainter& p) {
                p.setClipRect(QRect(90, 70, 60, 40));
                p.translate(11, -3);
            } },
    };
    // Inside the device, partly off its left edge, and at its last pixel so that the text runs
    // past the right and bottom edges.
    const QPoint places[] = { QPoint(100, 100), QPoint(-20, 7), QPoint(790, 599) };
    for (const auto& t : texts)
        for (const auto& s : states)
            for (const QPoint at : places) {
                // Reference: the bounds that a real drawText leaves.
                TBoundsDevice drawn(like);
                {
                    QPainter p(&drawn);
                    s.Set(p);
                    p.setFont(t.Font);
                    p.drawText(at, t.Text);
                }
                TBoundsDevice added(like);
                // Measured before any painter exists, so the boxes carry no painter state; AddText
                // must apply the shift, scale, turn or clip that s set.
                const std::vector<TTextBox> boxes = added.MeasureText(t.Font, t.Text);
                {
                    QPainter p(&added);
                    s.Set(p);
                    added.AddText(p, QPointF(at), boxes);
                    // Drawing goes on as before afterwards.
                    p.setPen(QPen(Qt::red, 9));
                    p.drawLine(QPoint(5, 5), QPoint(6, 6));
                }
                // Bounds of the red line alone, so that the expected result is their union with
                // the drawn text's bounds.
                TBoundsDevice line(like);
                {
                    QPainter p(&line);
                    s.Set(p);
                    p.setPen(QPen(Qt::red, 9));
                    p.drawLine(QPoint(5, 5), QPoint(6, 6));
                }
                // The union of both rectangles: the added text may neither enlarge nor shrink what
                // drawing gives.
                EXPECT_EQ(added.Bounds(), drawn.Bounds() | line.Bounds())
                    << t.Name << ", " << s.Name << " at " << at.x() << ',' << at.y();
                // Without this, empty bounds on both sides would pass; in the plain state any
                // non-empty text must leave bounds.
                if (!t.Text.isEmpty() && std::string(s.Name) == "plain") {
                    EXPECT_FALSE(drawn.Bounds().isEmpty()) << t.Name;
                }
            }
}

} // namespace
} // namespace mvd
