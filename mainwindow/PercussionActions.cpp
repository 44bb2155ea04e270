/*
 * Creates one key action per percussion instrument of a parameter set and draws its icon from the
 * music font's note head. The plain RebuildPercussionActions works on the key actions and handler
 * that the main window stores in the shared home. It does nothing until that home has key actions;
 * after rebuilding, it asks the key overlay to collect the new actions.
 */
#include "PercussionActions.h"

#include "GlyphTables.h"
#include "Hooks.h"
#include "MainWindow.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "ParameterSet.h"
#include "Work.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <utility>

namespace mvd {

namespace {

constexpr int InstrumentCount = 10;
// Tags run from 65 to 74, one per instrument; as characters 'A' to 'J' they also end each action's
// name.
constexpr int FirstTag = 65;
// Key codes from here on mark an instrument that is not in use.
constexpr int UnusedKey = 250;
constexpr int GenericImage = 10;
// Image index per head type; the others share the generic picture.
constexpr std::array<std::pair<int, int>, 8> HeadImages = { {
    { 0, 470 }, { 2, 467 }, { 6, 471 }, { 10, 475 }, { 11, 468 }, { 12, 473 }, { 13, 477 }, { 14, 469 },
} };
constexpr int QuarterValue = 4;
constexpr int HalfValue = 3;
constexpr int InvisibleHead = 2;
constexpr int IconPixels = 24;
constexpr int HeadPixels = 30; // font size that gives a head about a third of the icon

// Whether a virtual key is one the keyboard gives (the codes the key
// translation produces); a percussion key elsewhere could never be pressed.
bool IsKeyboardKey(int vk)
{
    // Digits and letters are their own virtual-key codes; a code that fails every test below
    // yields no shortcut.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return true;
    if ((vk >= VK_NUMPAD0 && vk <= VK_DIVIDE && vk != 0x6C) || (vk >= VK_F1 && vk < VK_F1 + 24))
        return true;
    if ((vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= 0xDF) || vk == VK_OEM_102)
        return true;
    if (vk >= VK_SPACE && vk <= VK_DOWN)
        return true;
    switch (vk) {
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_PAUSE:
    case VK_ESCAPE: case VK_INSERT: case VK_DELETE: case VK_LWIN:
        return true;
    default:
        return false;
    }
}

} // namespace

TPercussionActionHome& PercussionActionHome()
{
    static TPercussionActionHome home;
    return home;
}

int PercussionImageIndex(int headType)
{
    for (const auto& [head, image] : HeadImages)
        if (head == headType)
            return image;
    return GenericImage;
}

void RebuildPercussionActions(TKeyActions& keys, const TParameterSet& set,
    const std::function<void(TAction&)>& letterKeyHandler)
{
    // The old actions of the whole tag range go first, so instruments now marked unused lose their
    // action too.
    keys.FreeActions(SchlagzeugList, FirstTag, FirstTag + InstrumentCount - 1);
    for (int i = 0; i < InstrumentCount; ++i) {
        const int key = set.PercussionKey(i);
        if (key >= UnusedKey)
            continue;
        TAction action;
        action.Caption = "Schlagzeug";
        action.Hint = action.Caption;
        action.Tag = FirstTag + i;
        action.Name = std::string("SCHLAgwER") + static_cast<char>(FirstTag + i);
        // A key code the keyboard cannot produce still gets an action, only without a shortcut.
        action.ShortCut = IsKeyboardKey(key) ? static_cast<TShortCut>(key) : 0;
        action.Handler = "key_a_z_Execute";
        action.OnExecute = letterKeyHandler;
        action.ImageIndex = PercussionImageIndex(set.PercussionHeadType(i));
        keys.AppendOwnAction(SchlagzeugList, std::move(action));
    }
}

void RebuildPercussionActions()
{
    TPercussionActionHome& home = PercussionActionHome();
    // Before the main window has filled the home there is nothing to rebuild.
    if (!home.Keys)
        return;
    RebuildPercussionActions(*home.Keys, CurrentWork().ParameterSet, home.LetterKeyHandler);
    MainWindowHooks().CollectPercussionKeyActions();
}

QIcon PercussionIcon(int imageIndex)
{
    // Reverse lookup: the generic image index matches no entry, so head stays -1 and the
    // half-value head is drawn instead.
    int head = -1;
    for (const auto& [type, image] : HeadImages)
        if (image == imageIndex)
            head = type;
    QPixmap pixmap(IconPixels, IconPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = IconPixels / 2.0;
    painter.setPen(QPen(QColor(110, 110, 110), 1));
    painter.drawLine(QPointF(1, middle), QPointF(IconPixels - 1, middle));
    // The font is registered on the first icon only, and its family is reused after that.
    static const QString family = RegisterMusicFont();
    QFont font(family);
    font.setPixelSize(HeadPixels);
    font.setStyleStrategy(QFont::NoFontMerging);
    painter.setFont(font);
    // An invisible head shows faintly; the generic picture is a hollow head.
    QColor ink = Qt::black;
    // The alpha is 70 of 255, and the shape drawn is that of head type 0.
    if (head == InvisibleHead)
        ink.setAlpha(70);
    painter.setPen(ink);
    const uint8_t glyph = head < 0 ? HeadGlyph(0, HalfValue, 0)
                                   : HeadGlyph(head == InvisibleHead ? 0 : head, QuarterValue, 0);
    const QString text(MusicChar(glyph));
    const double width = painter.fontMetrics().horizontalAdvance(text);
    // The glyph is centred horizontally on the staff line, with its text baseline on the middle
    // row.
    painter.drawText(QPointF(middle - width / 2, middle), text);
    painter.end();
    return QIcon(pixmap);
}

void Tgrundwindow::RebuildPercussionActions()
{
    // Re-points the home at this window's key actions and handler each time, before the rebuild
    // uses them.
    PercussionActionHome() = { &KeyActions, [this](TAction& sender) { key_a_z_Execute(sender); } };
    mvd::RebuildPercussionActions();
}

} // namespace mvd
