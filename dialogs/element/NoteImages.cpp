/*
 * Renders the note dialog's picture lists, each entry a transparent 40 by 32 pixmap with
 * music-font glyphs drawn at its vertical middle. KopfformList asks HeadGlyph for head kinds 0 to
 * 16 and VorzeichenList asks AccidentalGlyphs for codes 0 to 10, so an entry's position is its
 * kind or code. HeadKindNames gives the labels in the same order as the heads.
 */
#include "NoteImages.h"

#include "GlyphTables.h"
#include "KitWidgets.h"
#include "MusicChar.h"

#include <QPainter>

namespace mvd {

namespace {

constexpr int ImageWidth = 40;
constexpr int ImageHeight = 32;

// The glyphs drawn on one staff line through the image's middle, so that
// heads and signs sit as they do on a staff.
QPixmap GlyphImage(const QString& glyphs, bool staffLine)
{
    QPixmap image(ImageWidth, ImageHeight);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The text baseline sits on row 16, the image's middle, which is where the optional staff line
    // runs, so glyphs line up as they would on a staff.
    const int middle = ImageHeight / 2;
    if (staffLine) {
        p.setPen(QPen(Qt::gray, 1));
        p.drawLine(2, middle, ImageWidth - 2, middle);
    }
    QFont font(MusicFontFamily());
    font.setPixelSize(48);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(10, middle), glyphs);
    return image;
}

} // namespace

QVector<QPixmap> KopfformList()
{
    QVector<QPixmap> list;
    for (int type = 0; type <= 16; ++type) {
        const uint8_t glyph = HeadGlyph(type, 4, 0);
        // A zero glyph still adds an image, with only the staff line, so the list keeps 17 entries
        // and the index stays equal to the head kind.
        list << GlyphImage(glyph ? QString(MusicChar(glyph)) : QString(), true);
    }
    return list;
}

QVector<QPixmap> VorzeichenList()
{
    QVector<QPixmap> list;
    for (int code = 0; code <= 10; ++code) {
        const TAccidentalGlyphs g = AccidentalGlyphs(code, false);
        QString text;
        // Code 0 stays an empty picture. For other codes the second glyph is appended only when
        // the pair has one.
        if (code != 0) {
            text += MusicChar(g.First);
            if (g.Second)
                text += MusicChar(g.Second);
        }
        list << GlyphImage(text, false);
    }
    return list;
}

QStringList HeadKindNames()
{
    return { QStringLiteral("klass. Notenkopf"), QStringLiteral("Flageolett"),
        QStringLiteral("unsichtbarer Notenkopf"), QStringLiteral("D\u00e4mpfer"), QStringLiteral("Psalmen"),
        QStringLiteral("klein (Ossia, Ausf\u00fchrung)"), QStringLiteral("Beat"), QStringLiteral("Doppelkreuz"),
        QStringLiteral("Doppelkreuz im Kreis"), QStringLiteral("Transkriptions-x"), QStringLiteral("Tom"),
        QStringLiteral("Hi Hat"), QStringLiteral("Hi Hat (offen)"), QStringLiteral("Cow bell"),
        QStringLiteral("Crash Cymbal"), QStringLiteral("Notenkopf ohne Hilfslinien (Rhythmus)"),
        QStringLiteral("Dreieck") };
}

} // namespace mvd
