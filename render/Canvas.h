// The drawing surface a drawing context draws on: a QPainter together with
// the pen, brush and font as the drawing code holds them. The font height is
// kept in model units and the pen width in whatever units its user last
// chose, so neither can live in the QPainter itself; each primitive hands the
// painter what it needs for its own call.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

#include <cstdint>
#include <memory>

class QColor;
class QPaintDevice;
class QPainter;

namespace mvd {

// Colours as the work stores them: 0x00BBGGRR.
using TColour = uint32_t;

QColor ToQColor(TColour colour);
TColour FromQColor(const QColor& colour);

struct TCanvasPen {
    int32_t Width = 1;
    TColour Colour = 0;
    Qt::PenStyle Style = Qt::SolidLine;
};

struct TCanvasBrush {
    TColour Colour = 0xFFFFFF;
    Qt::BrushStyle Style = Qt::SolidPattern;
};

struct TCanvasFont {
    QString Name = QStringLiteral("Arial");
    int32_t Height = -80; // model units; negative: character height
    TColour Colour = 0;
    bool Italic = false;
    bool Bold = false;
    bool Underline = false;
    int32_t Escapement = 0; // baseline direction, tenths of a degree counter-clockwise
};

// The name of the music font that ships with the program.
inline constexpr char16_t BuiltInMusicFontName[] = u"Orvillo";

class TCanvas {
public:
    // Opens a painter on the device for the canvas's lifetime.
    explicit TCanvas(QPaintDevice& device);
    // Draws through a painter its owner has opened and keeps.
    explicit TCanvas(QPainter& painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter& Painter() { return *painter_; }

    TCanvasPen Pen;
    TCanvasBrush Brush;
    QPoint PenPos; // device pixels
    // Music-font text is drawn as filled outlines: outputs read by other
    // programs (metafile, SVG) cannot rely on the font being installed there.
    bool GlyphOutlines = false;

    const TCanvasFont& Font() const { return font_; }
    void SetFont(const TCanvasFont& font);
    void SetFontName(const QString& name);
    void SetFontHeight(int32_t height) { font_.Height = height; }
    // A colour change alone keeps the name: signs change colour per element.
    void SetFontColour(TColour colour) { font_.Colour = colour; }

    // Besides the built-in one, the work may name another music font; text in
    // either is drawn as music codes.
    void SetMusicFontName(const QString& name);
    bool IsMusicFont() const { return musicFont_; }

private:
    void UpdateMusicFlag();

    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_;
    TCanvasFont font_;
    QString musicFontName_;
    bool musicFont_ = false;
};

} // namespace mvd
