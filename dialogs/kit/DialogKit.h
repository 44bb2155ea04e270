// The kit's own choosers and the conversions its controls share: colours
// as the work stores them (0x00BBGGRR), the font and colour choosers behind
// hooks that tests and the script driver answer.
#pragma once

#include <QColor>

#include <cstdint>
#include <functional>

class QWidget;

namespace mvd {

struct TFontRec;

QColor ColorRefToQColor(uint32_t colorRef);
uint32_t QColorToColorRef(const QColor& colour);

struct TDialogKitHooks {
    // The font chooser on the font: true when the user confirmed, the font
    // then holds the choice.
    std::function<bool(TFontRec& font)> ChooseFont;
    // The colour chooser on the colour: true when confirmed.
    std::function<bool(uint32_t& colorRef)> ChooseColour;
};

// Both start as Qt's choosers.
TDialogKitHooks& DialogKitHooks();
void ResetDialogKitHooks();

// Through the hooks.
bool ChooseFont(TFontRec& font);
bool ChooseColour(uint32_t& colorRef);

} // namespace mvd
