/*
 * Converts between stored colours and QColor, and sets up the canvas's painter, owned or borrowed,
 * keeping the music-font flag in step with each change of font or music-font name.
 */
#include "Canvas.h"

#include <QColor>
#include <QPainter>

namespace mvd {

QColor ToQColor(TColour colour)
{
    // Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
        static_cast<int>((colour >> 16) & 0xFF));
}

TColour FromQColor(const QColor& colour)
{
    return static_cast<TColour>(colour.red()) | (static_cast<TColour>(colour.green()) << 8)
        | (static_cast<TColour>(colour.blue()) << 16);
}

// ownPainter_ is declared before painter_, so it already exists when painter_ takes its address.
TCanvas::TCanvas(QPaintDevice& device)
    : ownPainter_(std::make_unique<QPainter>(&device))
    , painter_(ownPainter_.get())
{
}

TCanvas::~TCanvas() = default;

// ownPainter_ stays empty, so destroying the canvas leaves the borrowed painter alone.
TCanvas::TCanvas(QPainter& painter)
    : painter_(&painter)
{
}

void TCanvas::SetFont(const TCanvasFont& font)
{
    font_ = font;
    UpdateMusicFlag();
}

void TCanvas::SetFontName(const QString& name)
{
    font_.Name = name;
    UpdateMusicFlag();
}

void TCanvas::SetMusicFontName(const QString& name)
{
    musicFontName_ = name;
    UpdateMusicFlag();
}

// Exact, case-sensitive comparison: a text font whose name merely resembles
// the music font's must keep its own characters.
void TCanvas::UpdateMusicFlag()
{
    musicFont_ = font_.Name == QStringView(BuiltInMusicFontName)
        || (!musicFontName_.isEmpty() && font_.Name == musicFontName_);
}

} // namespace mvd
