/*
 * Turns a key change into a list of placed signs and paints them on a five-line staff behind the
 * clef. KeyPreviewSigns does all the placing in picture units. SetKeys stores its result with the
 * clef byte and asks for a repaint, and paintEvent scales the fixed 170-unit-wide picture to the
 * widget.
 */
#include "KeySignaturePreview.h"

#include "Delphi.h"
#include "KitWidgets.h"
#include "MusicChar.h"
#include "MvdDialog.h"
#include "StaffSigns.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace mvd {

namespace {

int BaseStep(int clefByte)
{
    // Indexed by the clef number; a number of 9 or more gives 4, as number 0 does.
    static constexpr int table[] = { 4, 2, 3, 5, -1, 2, 1, 7, 7 };
    const int number = clefByte & 0x1F;
    return number < 9 ? table[number] : 4;
}

std::vector<int> SharpSteps(int base, int count)
{
    std::vector<int> steps;
    int s = base;
    for (int i = 0; i < count; ++i) {
        // Each sign climbs four steps unless that passes step 9, and then drops three instead:
        // from base 4 the steps are 8, 5, 9, 6.
        s = s + 4 > 9 ? s - 3 : s + 4;
        steps.push_back(s);
    }
    return steps;
}

std::vector<int> FlatSteps(int base, int count)
{
    std::vector<int> steps;
    int s = base + 4;
    for (int i = 0; i < count; ++i) {
        // Starts four steps above the base, then falls four unless the step is below 5, in which
        // case it climbs three: from base 4 the steps are 4, 7, 3, 6.
        s = s < 5 ? s + 3 : s - 4;
        steps.push_back(s);
    }
    return steps;
}

int Y(double top, int step, double factor)
{
    // Steps count upward, so a higher step gives a smaller y: Y(20, 8, 2.5) is 0.
    return static_cast<int>(Round(top - step * factor));
}

// Picture units: one staff step is 2.5 units; the bottom staff line lies at
// this height, where a sharp's picture whose top is 20 centres on it.
constexpr double BottomLine = 30;
constexpr int Margin = 12;
constexpr double ClefWidth = 22;

} // namespace

std::vector<TPreviewSign> KeyPreviewSigns(int clefByte, int oldKey, int newKey)
{
    oldKey = std::clamp(oldKey, -7, 7);
    newKey = std::clamp(newKey, -7, 7);
    const int b = BaseStep(clefByte);
    std::vector<TPreviewSign> signs;
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    int m = 0;
    // Also true when newKey is 0, so going to no signs cancels every old sign. m then shifts the
    // new signs right past these naturals: 3 sharps to 2 flats gives naturals at x 10, 20, 30 and
    // flats at x 40, 50.
    if (oldKey != 0 && sign(oldKey) != sign(newKey)) {
        const int n = std::abs(oldKey);
        const std::vector<int> steps = oldKey > 0 ? SharpSteps(b, n) : FlatSteps(b, n);
        for (int j = 1; j <= n; ++j)
            signs.push_back({ PreviewNatural, 10 * j, Y(oldKey > 0 ? 20 : 18, steps[static_cast<size_t>(j - 1)], 2.6) });
        m = n;
    }
    if (newKey < 0) {
        // An old key with more flats leaves its extra places as naturals: -4 to -2 gives flats at
        // x 10, 20 and naturals at x 30, 40.
        const int n = std::max(-newKey, oldKey < 0 ? -oldKey : 0);
        const std::vector<int> steps = FlatSteps(b, n);
        for (int j = 1; j <= n; ++j) {
            const int s = steps[static_cast<size_t>(j - 1)];
            if (j <= -newKey)
                signs.push_back({ PreviewFlat, 10 * j + 10 * m, Y(18, s, 2.5) });
            else
                signs.push_back({ PreviewNatural, 10 * j + 10 * m, Y(18, s, 2.6) });
        }
    } else if (newKey > 0) {
        // A negative oldKey never raises n here, because its naturals were already placed by the
        // first block.
        const int n = std::max(newKey, oldKey);
        const std::vector<int> steps = SharpSteps(b, n);
        for (int j = 1; j <= n; ++j) {
            const int s = steps[static_cast<size_t>(j - 1)];
            if (j <= newKey)
                signs.push_back({ PreviewSharp, 10 * j + 10 * m, Y(20, s, 2.5) });
            else
                signs.push_back({ PreviewNatural, 10 * j + 10 * m, Y(20, s, 2.6) });
        }
    }
    return signs;
}

TKeySignaturePreview::TKeySignaturePreview(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

void TKeySignaturePreview::SetKeys(int clefByte, int oldKey, int newKey)
{
    m_signs = KeyPreviewSigns(clefByte, oldKey, newKey);
    m_clef = clefByte;
    update();
}

QSize TKeySignaturePreview::sizeHint() const
{
    return QSize(TMvdDialog::Scaled(2 * 170), TMvdDialog::Scaled(2 * (40 + 2 * Margin)));
}

void TKeySignaturePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setRenderHint(QPainter::Antialiasing);
    // Taking the smaller ratio keeps the picture's shape, with Margin units kept above and below
    // the staff.
    const double k = std::min(width() / 170.0, height() / (40.0 + 2 * Margin));
    p.scale(k, k);
    p.translate(0, Margin);
    p.setPen(QPen(Qt::black, 0.6));
    for (int line = 0; line < 5; ++line) {
        const double y = BottomLine - line * 5.0;
        p.drawLine(QPointF(2, y), QPointF(168, y));
    }
    QFont font(MusicFontFamily());
    font.setPixelSize(20);
    p.setFont(font);
    // The clef tells which lines the signs stand on; the signs keep their
    // places behind it.
    if (const TClefGlyph clef = ClefGlyph(m_clef); clef.Glyph != 0) {
        // The clef is placed Steps staff steps below the bottom line; only a drawn clef moves the
        // signs right by ClefWidth.
        p.drawText(QPointF(4, BottomLine + clef.Steps * 2.5), QString(MusicChar(clef.Glyph)));
        p.translate(ClefWidth, 0);
    }
    for (const TPreviewSign& s : m_signs) {
        // A sharp's or natural's picture centres 10 below its top, a flat's
        // 12: the music font draws each sign on the line of its step.
        const double lineY = s.Y + (s.Sign == PreviewFlat ? 12.0 : 10.0);
        // Picks the music-font character for each kind; any kind other than flat or sharp is drawn
        // as a natural.
        const uint8_t code = s.Sign == PreviewFlat ? 98 : s.Sign == PreviewSharp ? 35 : 110;
        p.drawText(QPointF(s.X, lineY), QString(MusicChar(code)));
    }
}

} // namespace mvd
