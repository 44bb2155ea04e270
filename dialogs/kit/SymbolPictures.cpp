/*
 * Paints a square picture for symbol kinds 70 to 107. Every drawing works in 20 units, which
 * SymbolKindPicture scales to the pixel size. A kind whose catalogue entry lists glyph codes shows
 * the first of them in the music font. The other kinds go through Drawing, which picks a
 * hand-drawn figure or centred text per kind. GlyphsInto and TextInto both measure the tight ink
 * box and draw so that its centre lands on the box's centre.
 */
#include "SymbolPictures.h"

#include "KitWidgets.h"
#include "MusicChar.h"
#include "StaffSigns.h"
#include "SymbolCatalogue.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

// Every drawing works in a square of 20 units.
constexpr double Units = 20.0;

// Music-font text scaled into the box, its ink centred there.
void GlyphsInto(QPainter& p, const QString& text, const QRectF& box)
{
    QFont font(MusicFontFamily());
    // Font merging is off so that every glyph comes from the music font itself.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(40);
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    if (ink.isEmpty())
        return;
    // Small signs (a staccato dot) keep the size of a glyph of the box's
    // height; larger ones shrink into the box.
    const double scale = std::min({ box.width() / ink.width(), box.height() / ink.height(), Units * 1.3 / 40 });
    p.save();
    p.translate(box.center());
    p.scale(scale, scale);
    p.setFont(font);
    // Drawing at minus the ink centre, after translating to the box centre, puts the ink's centre
    // rather than its baseline on the box's centre.
    p.drawText(QPointF(-ink.center().x(), -ink.center().y()), text);
    p.restore();
}

// Plain text (chord names, letters, figures) centred in the box.
void TextInto(QPainter& p, const QString& text, const QRectF& box, bool bold, bool italic = false)
{
    QFont font = p.font();
    font.setFamily(QStringLiteral("DejaVu Serif"));
    font.setBold(bold);
    font.setItalic(italic);
    // The pixel size starts at the box height; unlike GlyphsInto, the scale has no cap, so text
    // grows or shrinks until it fills the box's width or height.
    font.setPixelSize(static_cast<int>(box.height()));
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    if (ink.isEmpty())
        return;
    const double scale = std::min(box.width() / ink.width(), box.height() / ink.height());
    p.save();
    p.translate(box.center());
    p.scale(scale, scale);
    p.setFont(font);
    p.drawText(QPointF(-ink.center().x(), -ink.center().y()), text);
    p.restore();
}

void Head(QPainter& p, QPointF at)
{
    p.save();
    // The head is an ellipse of 4.4 by 3 units tilted 20 degrees, filled and with no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.translate(at);
    p.rotate(-20);
    p.drawEllipse(QRectF(-2.2, -1.5, 4.4, 3.0));
    p.restore();
}

void Slur(QPainter& p, bool start)
{
    // Half an arc, the note it starts or ends at drawn below it.
    QPainterPath arc;
    // The start puts its head at the left and rises to the right edge; the end mirrors it.
    if (start) {
        Head(p, QPointF(4, 15));
        arc.moveTo(4, 11);
        arc.cubicTo(7, 5, 13, 4, 19, 4.5);
    } else {
        Head(p, QPointF(16, 15));
        arc.moveTo(1, 4.5);
        arc.cubicTo(7, 4, 13, 5, 16, 11);
    }
    p.drawPath(arc);
}

void Bracket(QPainter& p, bool start)
{
    // A tuplet bracket's hook with its number.
    if (start) {
        p.drawPolyline(QPolygonF({ QPointF(2, 12), QPointF(2, 6), QPointF(19, 6) }));
        TextInto(p, QStringLiteral("3"), QRectF(7, 9, 8, 9), true, true);
    } else {
        p.drawPolyline(QPolygonF({ QPointF(1, 6), QPointF(18, 6), QPointF(18, 12) }));
        TextInto(p, QStringLiteral("3"), QRectF(5, 9, 8, 9), true, true);
    }
}

void Hairpin(QPainter& p, bool start)
{
    // The opening wedge; the start shows its point, the end its open side.
    if (start) {
        p.drawLine(QPointF(3, 10), QPointF(19, 5));
        p.drawLine(QPointF(3, 10), QPointF(19, 15));
    } else {
        p.drawLine(QPointF(1, 8), QPointF(17, 4));
        p.drawLine(QPointF(1, 12), QPointF(17, 16));
        p.drawLine(QPointF(17, 3), QPointF(17, 17));
    }
}

void Wavy(QPainter& p)
{
    QPainterPath path(QPointF(10, 1));
    for (int k = 0; k < 6; ++k) {
        // Six quadratic segments, each 3 units lower, run from y 1 to 19 and bend alternately out
        // to x 12.5 and 7.5 around the centre line.
        const double y = 1 + k * 3;
        path.quadTo(QPointF(k % 2 ? 7.5 : 12.5, y + 1.5), QPointF(10, y + 3));
    }
    p.drawPath(path);
}

void Arrow(QPainter& p)
{
    p.drawLine(QPointF(2, 16), QPointF(17, 4));
    // The brush is set only after the shaft is drawn, so only the triangular head at the tip is
    // filled.
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({ QPointF(18, 3), QPointF(11.5, 5.2), QPointF(15.6, 9.8) }));
}

void Register(QPainter& p)
{
    // An accordion register: a circle divided in rows, a dot in the middle row.
    p.drawEllipse(QRectF(3, 3, 14, 14));
    p.drawLine(QPointF(3.6, 7.8), QPointF(16.4, 7.8));
    p.drawLine(QPointF(3.6, 12.2), QPointF(16.4, 12.2));
    // The brush is set after the circle and lines, so only the middle dot is filled.
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(10, 10), 1.6, 1.6);
}

void Hatching(QPainter& p)
{
    p.drawRect(QRectF(3, 4, 14, 12));
    p.save();
    // The lines start at x -10, -6 ... 14, seven in all, each rising 12 units; the clip trims them
    // to the rectangle, and restore removes the clip again.
    p.setClipRect(QRectF(3, 4, 14, 12));
    for (int x = -10; x < 18; x += 4)
        p.drawLine(QPointF(x, 16), QPointF(x + 12, 4));
    p.restore();
}

void Line(QPainter& p, bool start)
{
    QPen dashed = p.pen();
    // Qt counts a dash pattern in pen widths, so with the 1.3-unit pen the dashes are 2.6 units
    // and the gaps 1.95.
    dashed.setDashPattern({ 2.0, 1.5 });
    if (start) {
        TextInto(p, QStringLiteral("8"), QRectF(1, 4, 5, 8), true, true);
        p.save();
        p.setPen(dashed);
        p.drawLine(QPointF(7, 6), QPointF(19, 6));
        p.restore();
    } else {
        p.save();
        p.setPen(dashed);
        p.drawLine(QPointF(1, 6), QPointF(16, 6));
        p.restore();
        // The end's closing hook is drawn with the solid pen after restore.
        p.drawLine(QPointF(17, 6), QPointF(17, 13));
    }
}

void Catch(QPainter& p)
{
    // An element other signs hold on to: a small anchor ring with a cross.
    p.drawEllipse(QPointF(10, 10), 5, 5);
    // The cross reaches 3 units past the circle on each side.
    p.drawLine(QPointF(10, 2), QPointF(10, 18));
    p.drawLine(QPointF(2, 10), QPointF(18, 10));
}

void Bellows(QPainter& p)
{
    QPen thick = p.pen();
    thick.setWidthF(2.2);
    p.save();
    p.setPen(thick);
    p.drawLine(QPointF(2, 8), QPointF(18, 8));
    p.restore();
    Head(p, QPointF(5, 14));
    Head(p, QPointF(15, 14));
}

void Drawing(QPainter& p, int kind)
{
    // Each drawing starts from a black 1.3-unit pen with round ends and no brush; a kind without a
    // case leaves the picture transparent.
    QPen pen(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 70:
    case 71:
        Slur(p, kind == 70);
        break;
    case 72:
    case 73:
        Bracket(p, kind == 72);
        break;
    case 74:
        Wavy(p);
        break;
    case 75:
        TextInto(p, QStringLiteral("C7"), QRectF(1, 4, 18, 12), true);
        break;
    case 79:
    case 80:
        Hairpin(p, kind == 79);
        break;
    case 86:
        Arrow(p);
        break;
    case 87:
        p.drawPolyline(QPolygonF({ QPointF(13, 2), QPointF(7, 2), QPointF(7, 18), QPointF(13, 18) }));
        break;
    case 88:
        // Three parallel strokes, each rising 4 units from left to right and set 3.5 units below
        // the previous one.
        for (int k = 0; k < 3; ++k)
            p.drawLine(QPointF(5, 9 + k * 3.5), QPointF(15, 5 + k * 3.5));
        break;
    case 90:
        Register(p);
        break;
    case 95:
        Hatching(p);
        break;
    case 97:
    case 98:
        Line(p, kind == 97);
        break;
    case 99:
        TextInto(p, QStringLiteral("A"), QRectF(3, 3, 14, 14), true);
        break;
    case 100:
        TextInto(p, QStringLiteral("la"), QRectF(2, 5, 16, 10), false);
        break;
    case 101: {
        // A quarter note, "=" and the start of a number.
        Head(p, QPointF(4.5, 14));
        p.drawLine(QPointF(6.5, 13.5), QPointF(6.5, 3));
        TextInto(p, QStringLiteral("="), QRectF(10, 8, 8, 5), false);
        break;
    }
    case 102:
        GlyphsInto(p, QStringLiteral("3"), QRectF(5, 1, 10, 8.5));
        GlyphsInto(p, QStringLiteral("4"), QRectF(5, 10.5, 10, 8.5));
        break;
    case 103:
        // A zero glyph from ClefGlyph(0) draws nothing.
        if (const uint8_t glyph = ClefGlyph(0).Glyph)
            GlyphsInto(p, QString(MusicChar(glyph)), QRectF(4, 0, 12, 20));
        break;
    case 104:
        GlyphsInto(p, QString(MusicChar('#')), QRectF(2, 2, 7, 12));
        GlyphsInto(p, QString(MusicChar('#')), QRectF(11, 6, 7, 12));
        break;
    case 105:
        Catch(p);
        break;
    case 106:
        TextInto(p, QStringLiteral("6"), QRectF(6, 1, 8, 8.5), false);
        TextInto(p, QStringLiteral("4"), QRectF(6, 10.5, 8, 8.5), false);
        break;
    case 107:
        Bellows(p);
        break;
    default:
        break;
    }
}

} // namespace

QPixmap SymbolKindPicture(int kind, int size)
{
    // Kinds outside 70..107, kinds without catalogue info and sizes under 4 pixels give a null
    // pixmap.
    const TSymbolKindInfo* info = kind >= 70 && kind <= 107 ? SymbolKindInfo(kind) : nullptr;
    if (!info || size < 4)
        return QPixmap();
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    // After this scale the drawings work in units: a 32-pixel picture gets 1.6 pixels per unit.
    p.scale(size / Units, size / Units);
    // Only the first glyph code is drawn, inside a 1-unit margin.
    if (!info->GlyphCodes.empty())
        GlyphsInto(p, QString(MusicChar(info->GlyphCodes.front())), QRectF(1, 1, Units - 2, Units - 2));
    else
        Drawing(p, kind);
    return picture;
}

} // namespace mvd
