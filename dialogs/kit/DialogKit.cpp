/*
 * Connects the kit's font and colour choices to Qt's dialogs through one replaceable hook table.
 * ChooseFont and ChooseColour call whatever the table behind DialogKitHooks holds; an empty hook
 * counts as cancelled. The table starts with the Qt choosers, and ResetDialogKitHooks puts them
 * back. The colour conversions map 0x00BBGGRR values to QColor and back.
 */
#include "DialogKit.h"

#include "FontRec.h"
#include "FontRecConversion.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>

namespace mvd {

namespace {

bool QtChooseFont(TFontRec& font)
{
    TPlatformFont platform;
    FontRecToFont(font, platform);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, platform.Font, QApplication::activeWindow(), QStringLiteral("Schriftart"));
    // On cancel the font record is left untouched.
    if (!ok)
        return false;
    platform.Font = chosen;
    FontRecFromFont(font, platform);
    return true;
}

bool QtChooseColour(uint32_t& colorRef)
{
    const QColor chosen
        = QColorDialog::getColor(ColorRefToQColor(colorRef), QApplication::activeWindow(), QStringLiteral("Farbe"));
    if (!chosen.isValid())
        return false;
    colorRef = QColorToColorRef(chosen);
    return true;
}

TDialogKitHooks QtHooks()
{
    TDialogKitHooks hooks;
    hooks.ChooseFont = QtChooseFont;
    hooks.ChooseColour = QtChooseColour;
    return hooks;
}

} // namespace

// Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is
// ignored.
QColor ColorRefToQColor(uint32_t colorRef)
{
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
        static_cast<int>((colorRef >> 16) & 0xFF));
}

uint32_t QColorToColorRef(const QColor& colour)
{
    // Converted to RGB first, so a colour held in another colour model still yields RGB parts.
    // Alpha is dropped.
    const QColor rgb = colour.toRgb();
    return static_cast<uint32_t>(rgb.red()) | static_cast<uint32_t>(rgb.green()) << 8
        | static_cast<uint32_t>(rgb.blue()) << 16;
}

TDialogKitHooks& DialogKitHooks()
{
    // A function-local static: built on first use and shared by the whole process.
    static TDialogKitHooks hooks = QtHooks();
    return hooks;
}

void ResetDialogKitHooks()
{
    DialogKitHooks() = QtHooks();
}

bool ChooseFont(TFontRec& font)
{
    return DialogKitHooks().ChooseFont && DialogKitHooks().ChooseFont(font);
}

bool ChooseColour(uint32_t& colorRef)
{
    return DialogKitHooks().ChooseColour && DialogKitHooks().ChooseColour(colorRef);
}

} // namespace mvd
