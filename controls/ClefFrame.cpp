/*
 * Shows a clef as a small picture beside a list of clefs and two octave check boxes.
 * DrawClefPicture paints five staff lines, then places a music-font glyph from a table by clef
 * number, with octave marks for the clefs that take them. The frame fills its list with clef
 * numbers as item data, turns clef codes into a list item and check states and back, and redraws
 * the picture through schluesselBoxChange after each change. The octave boxes exclude each other
 * and are hidden and cleared for clefs without octaves.
 */
#include "ClefFrame.h"

#include "ClefCode.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <array>

namespace mvd {

namespace {

constexpr int PictureWidth = 24;
// The label is fixed to this size, so the drawn image fills it exactly.
constexpr int PictureHeight = 57;
// The staff of the picture: five lines 5 pixels apart, the music font at
// one staff height.
constexpr int BottomLine = 36;
constexpr int LineDistance = 4;
// Four gaps of 4 pixels make the staff 16 pixels high, which is the font's pixel size at scale 1.
constexpr int StaffPixels = 4 * LineDistance;
constexpr int OctaveMarkPixels = 20;
constexpr uint8_t OctaveMarkGlyph = 162;

// One picture per clef number, read by DrawClefPicture.
struct TClefPicture {
    int Glyph;    // 0: no glyph
    double Line;  // staff line of the glyph's origin, 1 the bottom line
    double Scale; // of the staff height
};

// By clef number, as the score draws them (7 the baritone C clef, 8 the
// baritone F clef): G, F and C clefs on the lines that define them; the
// signs of TAB, percussion and the accordion tablatures centred on the
// staff.
constexpr std::array<TClefPicture, ClefCount> ClefPictures = { {
    {38, 2, 1}, {63, 4, 1}, {66, 3, 1}, {66, 4, 1}, {66, 1, 1}, {38, 1, 1}, {66, 2, 1}, {66, 5, 1},
    {63, 3, 1}, {63, 5, 1}, {65, 1.6, 1}, {0, 1, 1}, {79, 1.4, 1}, {149, 0.5, 1.5}, {149, 0.5, 1.5},
    {149, 0.5, 1.5},
} };

// Where the octave mark's character cell starts, by clef number 0-9.
constexpr std::array<int, 10> OctaveUpY = {-20, -16, -16, -20, -7, -24, -14, -26, -13, -20};
constexpr std::array<int, 10> OctaveDownY = {22, 7, 15, 10, 23, 23, 22, 5, 13, 20};
// The font's cell ascent (usWinAscent 1600 of a 1000-unit em): a
// character cell placed at y has its baseline this far below y.
constexpr double CellAscent = 1.6;

QFont MusicFontOfPixels(int pixels)
{
    // The font is registered on the first call only, and its family is reused afterwards.
    static const QString family = RegisterMusicFont();
    QFont font(family);
    font.setPixelSize(pixels);
    // NoFontMerging keeps Qt from drawing a missing glyph from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void DrawOctaveMark(QPainter& painter, int cellTop)
{
    painter.setFont(MusicFontOfPixels(OctaveMarkPixels));
    // The point is the baseline: clef 0 with the mark above has cellTop -20, so the baseline is
    // -20 + 1.6*20 = 12, at x 10.
    painter.drawText(QPointF(10, cellTop + CellAscent * OctaveMarkPixels), QString(MusicChar(OctaveMarkGlyph)));
}

} // namespace

QImage DrawClefPicture(int clefNumber, bool octaveUp, bool octaveDown, const QColor& background)
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    for (int line = 0; line < 5; ++line) {
        const double y = BottomLine - line * LineDistance + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(PictureWidth, y));
    }
    if (clefNumber < 0 || clefNumber >= ClefCount)
        return image;
    const TClefPicture& picture = ClefPictures[static_cast<size_t>(clefNumber)];
    painter.setPen(Qt::black);
    if (picture.Glyph != 0) {
        // Scale 1.5 gives a 24-pixel font.
        painter.setFont(MusicFontOfPixels(static_cast<int>(StaffPixels * picture.Scale)));
        const double y = BottomLine - (picture.Line - 1) * LineDistance + 0.5;
        painter.drawText(QPointF(3, y), QString(MusicChar(static_cast<uint8_t>(picture.Glyph))));
    }
    // Only clefs below FirstClefWithoutOctave are looked up in the two octave tables.
    if (clefNumber < FirstClefWithoutOctave) {
        if (octaveUp)
            DrawOctaveMark(painter, OctaveUpY[static_cast<size_t>(clefNumber)]);
        if (octaveDown)
            DrawOctaveMark(painter, OctaveDownY[static_cast<size_t>(clefNumber)]);
    }
    return image;
}

TschluesselFrame::TschluesselFrame(QWidget* parent)
    : QGroupBox(QStringLiteral("Notenschlüssel"), parent)
{
    schluesselimage = new QLabel(this);
    schluesselimage->setFixedSize(PictureWidth, PictureHeight);
    schluesselBox = new QComboBox(this);
    Nach_oben_oktaviert = new QCheckBox(QStringLiteral("8va"), this);
    nach_unten_oktaviert = new QCheckBox(QStringLiteral("8ba"), this);
    // Scripts reach the frame's controls by these names.
    schluesselimage->setObjectName(QStringLiteral("schluesselimage"));
    schluesselBox->setObjectName(QStringLiteral("schluesselBox"));
    Nach_oben_oktaviert->setObjectName(QStringLiteral("Nach_oben_oktaviert"));
    nach_unten_oktaviert->setObjectName(QStringLiteral("nach_unten_oktaviert"));

    auto* boxes = new QVBoxLayout;
    boxes->addWidget(schluesselBox);
    auto* octaves = new QHBoxLayout;
    octaves->addWidget(Nach_oben_oktaviert);
    octaves->addWidget(nach_unten_oktaviert);
    octaves->addStretch(1);
    boxes->addLayout(octaves);
    boxes->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(schluesselimage);
    layout->addLayout(boxes, 1);

    // Check boxes report only user clicks, so the setChecked calls in the frame never run the
    // click handlers.
    connect(schluesselBox, &QComboBox::currentIndexChanged, this, &TschluesselFrame::schluesselBoxChange);
    connect(Nach_oben_oktaviert, &QCheckBox::clicked, this, &TschluesselFrame::Nach_oben_oktaviertClick);
    connect(nach_unten_oktaviert, &QCheckBox::clicked, this, &TschluesselFrame::nach_unten_oktaviertClick);
    // With the box still empty, the index is -1, so this first call hides the octave boxes and
    // draws the plain face.
    schluesselBoxChange();
}

void TschluesselFrame::FillClefBox(bool withBleibt)
{
    // The list order differs from the numbering (11 and 12 come before 10), so lookups go by item
    // data, never by index.
    static constexpr std::array<int, ClefCount> Order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 10, 13, 14, 15};
    // The blocker keeps clear and addItem from redrawing each time, and the explicit call below
    // updates once.
    const QSignalBlocker blocker(schluesselBox);
    schluesselBox->clear();
    if (withBleibt)
        schluesselBox->addItem(ToQString(ClefListText(ClefUnchanged)), ClefUnchanged);
    for (int number : Order)
        schluesselBox->addItem(ToQString(ClefListText(number)), number);
    schluesselBox->setCurrentIndex(0);
    schluesselBoxChange();
}

void TschluesselFrame::SetClefCode(int code)
{
    const int number = ClefNumber(code);
    // A clef number not in the list leaves the current item as it is.
    const int index = schluesselBox->findData(number);
    if (index >= 0) {
        // Blocked, so that the octave boxes are set before the single redraw below.
        const QSignalBlocker blocker(schluesselBox);
        schluesselBox->setCurrentIndex(index);
    }
    Nach_oben_oktaviert->setChecked(HasOctaveUp(code));
    nach_unten_oktaviert->setChecked(HasOctaveDown(code));
    schluesselBoxChange();
}

int TschluesselFrame::GetClefCode() const
{
    if (schluesselBox->currentIndex() < 0)
        return ClefUnchanged;
    int code = schluesselBox->currentData().toInt();
    // An item whose data is negative, such as the unchanged entry, gives ClefUnchanged without
    // octave flags.
    if (code < 0)
        return ClefUnchanged;
    // A hidden box adds nothing even if it is checked.
    if (Nach_oben_oktaviert->isChecked() && !Nach_oben_oktaviert->isHidden())
        code += ClefOctaveUp;
    if (nach_unten_oktaviert->isChecked() && !nach_unten_oktaviert->isHidden())
        code += ClefOctaveDown;
    return code;
}

void TschluesselFrame::schluesselBoxChange()
{
    const int number = schluesselBox->currentIndex() < 0 ? ClefUnchanged : schluesselBox->currentData().toInt();
    const bool octaves = number >= 0 && number < FirstClefWithoutOctave;
    Nach_oben_oktaviert->setVisible(octaves);
    nach_unten_oktaviert->setVisible(octaves);
    // Hiding also unchecks, so a later clef without octaves cannot carry a stale octave.
    if (!octaves) {
        Nach_oben_oktaviert->setChecked(false);
        nach_unten_oktaviert->setChecked(false);
    }
    const QColor face = palette().color(QPalette::Button);
    QImage picture(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(face);
    if (number >= 0)
        picture = DrawClefPicture(number, Nach_oben_oktaviert->isChecked(), nach_unten_oktaviert->isChecked(), face);
    schluesselimage->setPixmap(QPixmap::fromImage(picture));
}

void TschluesselFrame::Nach_oben_oktaviertClick()
{
    if (Nach_oben_oktaviert->isChecked())
        nach_unten_oktaviert->setChecked(false);
    schluesselBoxChange();
}

void TschluesselFrame::nach_unten_oktaviertClick()
{
    if (nach_unten_oktaviert->isChecked())
        Nach_oben_oktaviert->setChecked(false);
    schluesselBoxChange();
}

} // namespace mvd
