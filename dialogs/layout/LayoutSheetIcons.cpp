/*
 * Draws the small pictures of the layout-sheet editor's tool-bar actions at run time, in a 32 by
 * 24 unit space taken from LayoutSheetIconSize. Painters maps each action's object name to a
 * lambda built from shared helpers that draw staves, bar lines, dots, labels and music-font
 * glyphs. LayoutSheetActionIcon looks the name up, falls back to a "..." picture for names that
 * only open settings, and paints each picture twice, at pixel ratios 1 and 2, into one QIcon.
 * Names that are neither mapped nor settings names get a null icon.
 */
#include "LayoutSheetIcons.h"

#include "GlyphTables.h"
#include "KitWidgets.h"
#include "MusicChar.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>
#include <string>

namespace mvd {

namespace {

// All coordinates below are in these logical units (32 by 24); the pixmap's device pixel ratio
// scales them to device pixels.
constexpr int Width = LayoutSheetIconSize.width();
constexpr int Height = LayoutSheetIconSize.height();

// Two small staves fill the picture: lines 2 units apart.
constexpr int UpperTop = 2;
// The upper staff spans 2 to 10 and the lower one 14 to 22, which leaves 2 units free at the
// bottom of the 24-unit picture.
constexpr int LowerTop = 14;
constexpr int StaffSpan = 8;

void Staff(QPainter& p, int top, int left = 2, int right = Width - 2, int lines = 5)
{
    p.save();
    p.setPen(QPen(QColor(70, 70, 70), 0));
    for (int line = 0; line < lines; ++line)
        p.drawLine(QPointF(left, top + 2 * line), QPointF(right, top + 2 * line));
    p.restore();
}

void TwoStaves(QPainter& p)
{
    Staff(p, UpperTop);
    Staff(p, LowerTop);
}

// Vertical cosmetic line from y0 to y1; unlike Staff it leaves its black pen set for whatever is
// drawn next.
void Thin(QPainter& p, qreal x, qreal y0, qreal y1)
{
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(QPointF(x, y0), QPointF(x, y1));
}

// A filled bar 2.5 units wide, centred on x.
void Thick(QPainter& p, qreal x, qreal y0, qreal y1)
{
    p.fillRect(QRectF(x - 1.25, y0, 2.5, y1 - y0), Qt::black);
}

// The two repeat dots at staffTop + 3 and + 5, the second and third spaces of a staff whose lines
// lie at 0, 2, 4, 6 and 8. The pen is turned off and the brush left black for the following
// drawing.
void Dots(QPainter& p, qreal x, int staffTop)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(x, staffTop + 3), 1.1, 1.1);
    p.drawEllipse(QPointF(x, staffTop + 5), 1.1, 1.1);
}

// Centres the text in the box; the pixel size is truncated to a whole number, so 9.8 would become
// 9.
void Label(QPainter& p, const QRectF& box, const QString& text, qreal pixels, bool bold = false)
{
    QFont font = p.font();
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
}

// Draws one music-font character, with `at` as the text baseline point; the code goes through
// MusicChar to get the character.
void Glyph(QPainter& p, QPointF at, uint8_t code, int pixels)
{
    QFont font(MusicFontFamily());
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(at, QString(MusicChar(code)));
}

// The end repeat over two staves, closed by a thick or a second thin line.
void Repeat(QPainter& p, bool thick)
{
    // Every bar line runs from UpperTop to LowerTop + StaffSpan (2 to 22), across both staves. The
    // thin line stands at 13 and the closing line at 17 (thick) or 16 (thin), with the dots at 9
    // to their left.
    TwoStaves(p);
    Thin(p, 13, UpperTop, LowerTop + StaffSpan);
    if (thick)
        Thick(p, 17, UpperTop, LowerTop + StaffSpan);
    else
        Thin(p, 16, UpperTop, LowerTop + StaffSpan);
    Dots(p, 9, UpperTop);
    Dots(p, 9, LowerTop);
}

// A red diagonal marks "none" over whatever the picture shows.
void Crossed(QPainter& p)
{
    // Runs from the lower left (4, 21) to the upper right (28, 3), over everything drawn before
    // it.
    p.setPen(QPen(QColor(200, 30, 30), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, Height - 3), QPointF(Width - 4, 3));
}

void Settings(QPainter& p)
{
    // The box is Height - 4 = 20 units high, so the dots sit a little above the picture's centre.
    Label(p, QRectF(0, 0, Width, Height - 4), QStringLiteral("..."), 16, true);
}

// A staff with a bar number over the bars the interval marks.
void BarNumbers(QPainter& p, const QString& number, bool everyBar)
{
    // A single lower staff with bar lines at 11 and 21. An empty number in the non-every-bar case
    // draws no label, which the "TaktzahlenVorneActn" picture relies on to place its own label.
    Staff(p, LowerTop);
    Thin(p, 11, LowerTop, LowerTop + StaffSpan);
    Thin(p, 21, LowerTop, LowerTop + StaffSpan);
    if (everyBar) {
        Label(p, QRectF(0, 1, 12, 12), QStringLiteral("1"), 9);
        Label(p, QRectF(10, 1, 12, 12), QStringLiteral("2"), 9);
        Label(p, QRectF(20, 1, 12, 12), QStringLiteral("3"), 9);
    } else {
        Label(p, QRectF(0, 1, Width, 12), number, 9, true);
    }
}

void Framed(QPainter& p, int shape, const QString& text)
{
    // Shape 0 draws no frame, 1 a rectangle, 2 a taller ellipse, 3 the box widened by 3 on each
    // side and 4 a rounded rectangle; any other value draws the text alone. The text is always
    // centred in the 20 by 15 box.
    const QRectF box(6, 4, 20, 15);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::NoBrush);
    if (shape == 1)
        p.drawRect(box);
    else if (shape == 2)
        p.drawEllipse(QRectF(8, 2, 17, 19));
    else if (shape == 3)
        p.drawEllipse(box.adjusted(-3, 0, 3, 0));
    else if (shape == 4)
        p.drawRoundedRect(box, 5, 5);
    Label(p, box, text, 11, true);
}

// Church rests: the blocks of two, one and a half bar's rest side by side.
void ChurchRests(QPainter& p, const QString& limit)
{
    // A short staff from x 2 to 18 with three blocks: 4 units tall (spanning two spaces), 2 tall,
    // then 2 by 2 one space lower. The limit number goes to the right of the staff.
    Staff(p, 4, 2, 18);
    p.fillRect(QRectF(5, 6, 2.5, 4), Qt::black);
    p.fillRect(QRectF(10, 6, 2.5, 2), Qt::black);
    p.fillRect(QRectF(15, 8, 2, 2), Qt::black);
    Label(p, QRectF(14, 11, 18, 13), limit, 10, true);
}

// Staff at 8 with bar lines at 3 and 29, a thick bar from x 7 to 25 and end strokes at 7 and 25;
// "8" is drawn above when withNumber is set.
void BarRest(QPainter& p, bool withNumber)
{
    Staff(p, 8);
    Thin(p, 3, 8, 8 + StaffSpan);
    Thin(p, Width - 3, 8, 8 + StaffSpan);
    p.fillRect(QRectF(7, 11, Width - 14, 2.5), Qt::black);
    Thin(p, 7, 9, 15);
    Thin(p, Width - 7, 9, 15);
    if (withNumber)
        Label(p, QRectF(0, -1, Width, 10), QStringLiteral("8"), 9, true);
}

// Three bars split by the lines at 11 and 21, each holding one small rest block.
void SingleRests(QPainter& p)
{
    Staff(p, 8);
    for (qreal x : { 11.0, 21.0 })
        Thin(p, x, 8, 8 + StaffSpan);
    for (qreal x : { 5.0, 14.5, 24.5 })
        p.fillRect(QRectF(x, 10, 3.5, 1.6), Qt::black);
}

// Two systems of two staves; the rest staff between them is shown or left out.
void RestLines(QPainter& p, bool shown)
{
    // Three-line staves (each 4 units tall) at 1, 9 and 17; the middle one and its rest block are
    // drawn only when shown.
    Staff(p, 1, 2, Width - 2, 3);
    if (shown) {
        Staff(p, 9, 2, Width - 2, 3);
        p.fillRect(QRectF(14, 11, 4, 1.6), Qt::black);
    }
    Staff(p, 17, 2, Width - 2, 3);
}

// Staff at 7 with glyph code '&' at baseline 13. The key adds the first glyph of
// AccidentalGlyphs(2, false), and "1." in the upper right marks the not-every-line case.
void Clef(QPainter& p, bool everyLine, bool key)
{
    Staff(p, 7);
    Glyph(p, QPointF(2, 7 + 6), '&', 12);
    if (key)
        Glyph(p, QPointF(11, 7 + 2), AccidentalGlyphs(2, false).First, 10);
    if (!everyLine)
        Label(p, QRectF(18, 0, 14, 8), QStringLiteral("1."), 8, true);
}

// The staves start at x 14, which leaves the left 14 units for the two labels. Any name longer
// than two characters uses 6 pixels, so both "Viol." (5) and "Vl." (3) are drawn at 6; only names
// of up to two characters get 8.
void InstrumentName(QPainter& p, const QString& first, const QString& later)
{
    Staff(p, UpperTop, 14);
    Staff(p, LowerTop, 14);
    Label(p, QRectF(0, 0, 14, 12), first, first.size() > 2 ? 6 : 8);
    Label(p, QRectF(0, 12, 14, 12), later, later.size() > 2 ? 6 : 8);
}

// The two slanted strokes sit between the staves, from y 13 up to 10.
void Separator(QPainter& p, bool shown)
{
    Staff(p, 1, 2, Width - 2);
    Staff(p, 15, 2, Width - 2);
    if (shown) {
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(QPointF(2, 13), QPointF(6, 10));
        p.drawLine(QPointF(5, 13), QPointF(9, 10));
    }
}

// Six strings 3 units apart (x 9 to 24) and five frets 4 apart (y 5, 9, 13, 17, 21), with a filled
// bar just above the top fret and two dots.
void ChordDiagram(QPainter& p)
{
    p.setPen(QPen(Qt::black, 0.8));
    const qreal left = 9, top = 5, step = 3;
    for (int s = 0; s < 6; ++s)
        p.drawLine(QPointF(left + s * step, top), QPointF(left + s * step, top + 16));
    for (int f = 0; f < 5; ++f)
        p.drawLine(QPointF(left, top + f * 4), QPointF(left + 5 * step, top + f * 4));
    p.fillRect(QRectF(left, top - 1.5, 5 * step, 1.5), Qt::black);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(left + step, top + 6), 1.3, 1.3);
    p.drawEllipse(QPointF(left + 3 * step, top + 10), 1.3, 1.3);
}

// The bracket leaves a gap from x 12 to 20 for the "3" label; three note heads lie below it at y
// 19.
void Tuplet(QPainter& p)
{
    p.setPen(QPen(Qt::black, 0.9));
    p.drawLine(QPointF(5, 12), QPointF(5, 9));
    p.drawLine(QPointF(5, 9), QPointF(12, 9));
    p.drawLine(QPointF(20, 9), QPointF(27, 9));
    p.drawLine(QPointF(27, 9), QPointF(27, 12));
    Label(p, QRectF(10, 2, 12, 13), QStringLiteral("3"), 10, true);
    p.setBrush(Qt::black);
    for (qreal x : { 7.0, 16.0, 25.0 })
        p.drawEllipse(QPointF(x, 19), 2.0, 1.5);
}

using TPainter = std::function<void(QPainter&)>;

// Built once on the first call. The transparent std::less<> comparator lets find() take the
// std::string_view directly, without building a std::string. Keys are action object names and must
// match them exactly, spelling included.
const std::map<std::string, TPainter, std::less<>>& Painters()
{
    static const std::map<std::string, TPainter, std::less<>> painters = {
        { "TaktstrKlassActn", [](QPainter& p) { TwoStaves(p); Thin(p, 16, UpperTop, LowerTop + StaffSpan); } },
        { "TaktstrMensuralActn", [](QPainter& p) { TwoStaves(p); Thin(p, 16, UpperTop + StaffSpan, LowerTop); } },
        { "TaktstrOffenActn", [](QPainter& p) { TwoStaves(p); } },
        { "TaktstrWdh1Actn", [](QPainter& p) { Repeat(p, true); } },
        { "TaktstrWdh2Actn", [](QPainter& p) { Repeat(p, false); } },
        { "TaktzahlenOhneActn", [](QPainter& p) { BarNumbers(p, QStringLiteral("12"), false); Crossed(p); } },
        { "TaktzahlenVorneActn", [](QPainter& p) {
             // Mode 0 is passed with an empty number so that BarNumbers draws no label; "12" is
             // then placed over the first bar only.
             BarNumbers(p, QString(), false);
             Label(p, QRectF(0, 1, 12, 12), QStringLiteral("12"), 9, true);
         } },
        { "TaktzahlenJederActn", [](QPainter& p) { BarNumbers(p, QString(), true); } },
        { "TaktzahlenJeder3Actn", [](QPainter& p) { BarNumbers(p, QStringLiteral("3"), false); } },
        { "TaktzahlenJeder5Actn", [](QPainter& p) { BarNumbers(p, QStringLiteral("5"), false); } },
        { "TaktzahlenJeder10Actn", [](QPainter& p) { BarNumbers(p, QStringLiteral("10"), false); } },
        { "TaktzahlenJeder20Actn", [](QPainter& p) { BarNumbers(p, QStringLiteral("20"), false); } },
        { "TaktzahlenRahmenOhne", [](QPainter& p) { Framed(p, 0, QStringLiteral("12")); } },
        { "TaktzahlenRahmenEckigActn", [](QPainter& p) { Framed(p, 1, QStringLiteral("12")); } },
        { "TaktzahlenKreisActn", [](QPainter& p) { Framed(p, 2, QStringLiteral("12")); } },
        { "TaktzahlenOvalActn", [](QPainter& p) { Framed(p, 3, QStringLiteral("12")); } },
        { "GliederungOhneActn", [](QPainter& p) { Framed(p, 0, QStringLiteral("A")); Crossed(p); } },
        { "GliederungAlphaActn", [](QPainter& p) { Framed(p, 0, QStringLiteral("A")); } },
        { "GliederungNumerischActn", [](QPainter& p) { Framed(p, 0, QStringLiteral("1")); } },
        { "GliederungRoemischActn", [](QPainter& p) { Framed(p, 0, QStringLiteral("IV")); } },
        { "GliederungRahmenOhneActn", [](QPainter& p) { Framed(p, 0, QStringLiteral("B")); } },
        { "GliederungsRahmenEckig", [](QPainter& p) { Framed(p, 1, QStringLiteral("B")); } },
        { "GliederungRahmenRund", [](QPainter& p) { Framed(p, 4, QStringLiteral("B")); } },
        { "Pausen_zusammen0_actn", [](QPainter& p) { SingleRests(p); } },
        { "Pausen_zuasmmen5_actn", [](QPainter& p) { ChurchRests(p, QStringLiteral("5")); } },
        { "Pausen_zusammen10_actn", [](QPainter& p) { ChurchRests(p, QStringLiteral("10")); } },
        { "Pausen_nurBalken", [](QPainter& p) { BarRest(p, true); } },
        { "PausenzeileOKactn", [](QPainter& p) { RestLines(p, true); } },
        { "PausenzeileKOactn", [](QPainter& p) { RestLines(p, false); } },
        { "ZeilenanfangSchluesselActn", [](QPainter& p) { Clef(p, true, false); } },
        { "SatzanfangSchluesselActn", [](QPainter& p) { Clef(p, false, false); } },
        { "KeinSchluesselZeilenanfangActn", [](QPainter& p) { Clef(p, true, false); Crossed(p); } },
        { "ZeilenanfangVorzeichenActn", [](QPainter& p) { Clef(p, true, true); } },
        { "zeilenanfangbtn", [](QPainter& p) { Clef(p, true, true); } },
        { "BeschriftungNIXactn", [](QPainter& p) { InstrumentName(p, QString(), QString()); } },
        { "BeschriftungLangKurzActn", [](QPainter& p) {
             InstrumentName(p, QStringLiteral("Viol."), QStringLiteral("Vl."));
         } },
        { "BeschriftungLangActn", [](QPainter& p) { InstrumentName(p, QStringLiteral("Viol."), QString()); } },
        { "BeschriftungKurzKurzActn", [](QPainter& p) {
             InstrumentName(p, QStringLiteral("Vl."), QStringLiteral("Vl."));
         } },
        { "TrennstricheWEGactn", [](QPainter& p) { Separator(p, false); } },
        { "TrennstricheActn", [](QPainter& p) { Separator(p, true); } },
        { "GitarrenGriffOKActn", [](QPainter& p) { ChordDiagram(p); } },
        { "GitarrengriffWEGFormActn", [](QPainter& p) { ChordDiagram(p); Crossed(p); } },
        { "AkkordformActn", [](QPainter& p) { Label(p, QRectF(0, 0, Width, Height), QStringLiteral("C7"), 13, true); } },
        { "XolenbeschriftungOKactn", [](QPainter& p) { Tuplet(p); } },
        { "XolenbeschriftungKOactn", [](QPainter& p) { Tuplet(p); Crossed(p); } },
    };
    return painters;
}

} // namespace

// Mapped names are drawn with their lambda, settings names without a lambda with the "..."
// picture, and all other names give a null icon.
QIcon LayoutSheetActionIcon(std::string_view action)
{
    // Settings names are those with one of these endings, or exactly "BeschriftungActn". A name
    // can be both: "GitarrengriffWEGFormActn" ends in "FormActn" but has its own painter, and the
    // painter wins at 386.
    const bool settings = action.ends_with("DialogActn") || action.ends_with("FormActn")
        || action.ends_with("formactn") || action.ends_with("einstellenActn") || action == "BeschriftungActn";
    const auto& painters = Painters();
    const auto it = painters.find(action);
    // A default-constructed QIcon is null; callers get no picture for this name.
    if (it == painters.end() && !settings)
        return {};
    // One picture per pixel ratio: thin lines on whole device pixels stay
    // sharp where a scaled-down large picture would blur the staff lines.
    QIcon icon;
    for (const qreal ratio : { 1.0, 2.0 }) {
        // The size is scaled by the ratio: 32 by 24 at ratio 2 gives a 64 by 48 pixel pixmap that
        // still paints in 32 by 24 logical units.
        QPixmap picture(LayoutSheetIconSize * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Shifts by half a device pixel (0.5 logical units at ratio 1, 0.25 at ratio 2), so
        // one-pixel lines on whole coordinates land on pixel centres instead of straddling two
        // pixels.
        p.translate(0.5 / ratio, 0.5 / ratio);
        if (it != painters.end())
            it->second(p);
        else
            Settings(p);
        // Painting must be finished before the pixmap is handed to the icon.
        p.end();
        // QIcon keeps both pixmaps and picks one by the screen's device pixel ratio.
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace mvd
