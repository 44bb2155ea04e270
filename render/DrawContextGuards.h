// Scope guards for the drawing context's save/restore pairs, so that an early
// return or an exception cannot leave a pen, brush, font or clip behind.
#pragma once

#include "DrawContext.h"

namespace mvd {

class TPenGuard {
public:
    TPenGuard(TDrawContext c, int32_t width, TColour colour, Qt::PenStyle style)
        : c_(c)
        , saved_(SetContextPen(c, width, colour, style))
    {
    }
    ~TPenGuard() { RestoreContextPen(c_, saved_); }
    TPenGuard(const TPenGuard&) = delete;
    TPenGuard& operator=(const TPenGuard&) = delete;

private:
    TDrawContext c_;
    TSavedPen saved_;
};

class TBrushGuard {
public:
    TBrushGuard(TDrawContext c, TColour colour, Qt::BrushStyle style)
        : c_(c)
        , saved_(SetContextBrush(c, colour, style))
    {
    }
    ~TBrushGuard() { RestoreContextBrush(c_, saved_); }
    TBrushGuard(const TBrushGuard&) = delete;
    TBrushGuard& operator=(const TBrushGuard&) = delete;

private:
    TDrawContext c_;
    TSavedBrush saved_;
};

// Keeps the whole canvas font, so that a name outside Windows-1252 survives,
// which a round trip through TFontRec would not guarantee.
class TFontGuard {
public:
    explicit TFontGuard(TDrawContext c)
        : canvas_(c.Canvas)
        , saved_(c.Canvas->Font())
    {
    }
    ~TFontGuard() { canvas_->SetFont(saved_); }
    TFontGuard(const TFontGuard&) = delete;
    TFontGuard& operator=(const TFontGuard&) = delete;

private:
    TCanvas* canvas_;
    TCanvasFont saved_;
};

class TClipGuard {
public:
    TClipGuard(TDrawContext c, int32_t left, int32_t top, int32_t right, int32_t bottom)
        : c_(c)
        , previous_(BeginContextClip(c, left, top, right, bottom))
    {
    }
    ~TClipGuard() { EndContextClip(c_); }
    TClipGuard(const TClipGuard&) = delete;
    TClipGuard& operator=(const TClipGuard&) = delete;

    // The clip in force before, in device pixels.
    QRect Previous() const { return previous_; }

private:
    TDrawContext c_;
    QRect previous_;
};

} // namespace mvd
