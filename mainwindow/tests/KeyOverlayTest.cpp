// The key overlay: key codes per arrangement, the geometry at both sizes,
// the action table and which action a key shows, and the window's show,
// hide and relabel rules in the running program.
#include "MainWindowTestSupport.h"

#include "KeyOverlay.h"

#include "ActionImages.h"
#include "ParameterSet.h"
#include "ScoreArea.h"
#include "Work.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

namespace mvd {
namespace {

TEST(KeyOverlay, GeometryAtBothSizes)
{
    const struct {
        double Factor;
        int Width, Height, Key, Picture, Font, Keypad;
    } cases[] = { { 1.0, 635, 260, 30, 16, 10, 500 }, { 1.35, 857, 351, 41, 22, 14, 683 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Factor);
        const TOverlayGeometry g = OverlayGeometry(c.Factor);
        EXPECT_EQ(g.Width, c.Width);
        EXPECT_EQ(g.Height, c.Height);
        EXPECT_EQ(g.KeySize, c.Key);
        EXPECT_EQ(g.PictureSize, c.Picture);
        EXPECT_EQ(g.LabelFontPixels, c.Font);
        EXPECT_EQ(g.KeypadLeft, c.Keypad);
        EXPECT_EQ(g.Keys[68].left(), c.Keypad);
        // every key lies inside the window
        for (const QRect& k : g.Keys)
            EXPECT_TRUE(QRect(0, 0, g.Width, g.Height).contains(k)) << k.x() << "," << k.y();
    }
    const TOverlayGeometry g = OverlayGeometry(1.0);
    // function keys in groups of four, 14 pixels apart
    EXPECT_EQ(g.Keys[0], QRect(5, 5, 30, 30));
    EXPECT_EQ(g.Keys[1].left(), 5 + 2 * 31);
    EXPECT_EQ(g.Keys[5].left() - g.Keys[4].left(), 31 + 14);
    // rows of the main block and the wide keys
    EXPECT_EQ(g.Keys[13], QRect(5, 5 + 1 + 30 + 10, 30, 30));
    EXPECT_EQ(g.Keys[28].left(), 5 + 31 + 15);
    EXPECT_EQ(g.Keys[40].left(), 5 + 13 * 31 + 30);
    EXPECT_EQ(g.Keys[41].width(), 52); // 52.5, half to even
    EXPECT_EQ(g.Keys[54].width(), 45);
    EXPECT_EQ(g.Keys[66].width(), 75);
    EXPECT_EQ(g.Keys[67], QRect(5 + 120, 5 + 1 + 150 + 18, 210, 30));
    EXPECT_EQ(g.Keys[75].height(), 62);
    EXPECT_EQ(g.Keys[82].height(), 62);
    EXPECT_EQ(g.Keys[83].width(), 60);
    EXPECT_EQ(g.Keys[84].left(), 560);
}

TEST(KeyOverlay, CodesPerArrangement)
{
    const auto german = OverlayKeyCodes(0);
    const auto us = OverlayKeyCodes(1);
    const auto french = OverlayKeyCodes(2);
    const auto unknown = OverlayKeyCodes(3);
    const struct {
        int Key;
        TShortCut German, Us, French, Unknown;
    } cases[] = {
        { 0, 27, 27, 27, 27 },
        { 12, 123, 123, 123, 123 },
        { 23, '0', '0', '0', '0' },
        { 25, 0, 0, 0, 0 },
        { 28, 'Q', 'Q', 'A', 0 },
        { 29, 'W', 'W', 'Z', 0 },
        { 33, 'Z', 'Y', 'Y', 0 },
        { 42, 'A', 'A', 'Q', 0 },
        { 51, 192, 'A', 'M', 0 },
        { 56, 'Y', 'Z', 'W', 0 },
        { 62, 'M', 'M', 188, 0 },
        { 63, 188, 188, 187, 0 },
        { 30, 'E', 'E', 'E', 'E' },
        { 82, 13, 13, 13, 13 },
        { 84, 110, 110, 110, 110 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(german[static_cast<size_t>(c.Key)], c.German);
        EXPECT_EQ(us[static_cast<size_t>(c.Key)], c.Us);
        EXPECT_EQ(french[static_cast<size_t>(c.Key)], c.French);
        EXPECT_EQ(unknown[static_cast<size_t>(c.Key)], c.Unknown);
    }
    EXPECT_EQ(OverlayKeyName(0), QString());
    EXPECT_LE(OverlayKeyName(VK_RETURN).size(), 4);
    EXPECT_FALSE(OverlayKeyName(VK_RETURN).contains(QLatin1Char(' ')));
}

// A registry as the window makes it, with menu mirrors of three commands.
struct TOverlayFixture {
    TKeyActions keys;
    TAction* mode = nullptr;
    TAction* parameter = nullptr;
    TAction* enharmonic = nullptr;
    TAction* paste = nullptr;
    TAction* save = nullptr;
    TAction* redo = nullptr;
    TOverlayTable table;
    std::array<TShortCut, OverlayKeyCount> codes = OverlayKeyCodes(0);

    TOverlayFixture()
    {
        const auto mirror = [&](const char* name, TShortCut key) {
            TAction a;
            a.Name = name;
            a.Caption = name;
            a.ShortCut = key;
            return keys.AppendOwnAction(MenuList, std::move(a));
        };
        mode = mirror("Modus_aendern_actn", 0);
        parameter = mirror("parameter_Action", 0);
        enharmonic = mirror("EnharmonischActn", 0);
        paste = mirror("EditPaste1", scCtrl | 'V');
        save = mirror("WerkSpeichernAction", 0);
        redo = mirror("redoAction", 0);
        keys.Build(0, false);
        table.Fill(keys, codes, mode, parameter, enharmonic);
        table.FillPercussion(keys, codes);
    }
    TAction* Shown(int key, int layout, int modifiers) const
    {
        return OverlayKeyAction(table, keys, key, codes[static_cast<size_t>(key)], layout, modifiers);
    }
};

TEST(KeyOverlay, TableContextListAndMenuInThatOrder)
{
    TOverlayFixture f;
    // Escape: the mode command everywhere but in the percussion column
    for (int layout = 0; layout < OverlayLayoutCount; ++layout)
        for (int m = 0; m < 4; ++m) {
            if (layout != 4) {
                EXPECT_EQ(f.table.Cell(0, layout, m), f.mode) << layout << "/" << m;
            }
        }
    EXPECT_NE(f.table.Cell(0, 4, 1), f.mode);
    // Ctrl+V: the menu's paste wins over the fixed enharmonic cell
    for (int layout : { 1, 2, 5 })
        EXPECT_EQ(f.Shown(59, layout, 2), f.paste) << layout;
    f.keys.Lists[MenuList].Suspended = true;
    EXPECT_EQ(f.Shown(59, 1, 2), f.table.Cell(59, 1, 2));
    f.keys.Lists[MenuList].Suspended = false;
    // the note list's letter C in the note layouts, plain column
    TAction* c = f.table.Cell(58, 2, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ShortCut & 0xFF, 'C');
    // a context action with the key wins over the table
    TAction context;
    context.Name = "ctx";
    context.ShortCut = 'C';
    f.keys.Lists[LocalList].Actions.push_back(&context);
    f.keys.Lists[LocalList].Suspended = false;
    EXPECT_EQ(f.Shown(58, 2, 0), &context);
    f.keys.Lists[LocalList].Suspended = true;
    EXPECT_EQ(f.Shown(58, 2, 0), c);
    f.keys.Lists[LocalList].Actions.clear();
    // the desktop's standard keys where the key table leaves them free:
    // Ctrl+S everywhere; Ctrl+Y not where lyrics have "in Zeile darunter";
    // Shift+Ctrl+Z not where the note layouts have the double-sharp head
    for (int layout : { 1, 2, 5, 7 })
        EXPECT_EQ(f.Shown(43, layout, 2), f.save) << layout;
    EXPECT_EQ(f.Shown(33, 7, 3), f.redo);
    ASSERT_NE(f.Shown(33, 2, 3), nullptr);
    EXPECT_EQ(f.Shown(33, 2, 3)->Caption, "Doppelkreuz-Notenkopf");
    const auto y = std::find(f.codes.begin(), f.codes.end(), TShortCut('Y'));
    ASSERT_NE(y, f.codes.end());
    const int yKey = static_cast<int>(y - f.codes.begin());
    EXPECT_EQ(f.Shown(yKey, 2, 2), f.redo);
    ASSERT_NE(f.Shown(yKey, 7, 2), nullptr);
    EXPECT_EQ(f.Shown(yKey, 7, 2)->Caption, "in Zeile darunter");
    f.save->Enabled = false;
    EXPECT_EQ(f.Shown(43, 2, 2), nullptr);
    f.save->Enabled = true;
    // nothing outside the table
    EXPECT_EQ(f.table.Cell(85, 0, 0), nullptr);
    EXPECT_EQ(f.table.Cell(0, 14, 0), nullptr);
    EXPECT_EQ(f.table.Cell(0, 0, 4), nullptr);
    EXPECT_EQ(f.Shown(25, 2, 0), nullptr); // no code
}

TEST(KeyOverlay, AFreshOverlayOpensInTheScreensLowerRightCornerAndAlwaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(635, 290);
    struct TPlaceCase {
        const char* What;
        std::optional<QPoint> Remembered;
        QRect Area;
        QPoint Expected;
    };
    const TPlaceCase cases[] = {
        { "fresh", std::nullopt, screen, QPoint(1285, 790) },
        { "fresh on a screen right of another", std::nullopt, QRect(1920, 0, 2560, 1440), QPoint(3845, 1150) },
        { "fresh on a screen smaller than the overlay", std::nullopt, QRect(0, 0, 600, 200), QPoint(0, 0) },
        { "remembered", QPoint(40, 50), screen, QPoint(40, 50) },
        { "remembered beyond the screen", QPoint(2000, 2000), screen, QPoint(1285, 790) },
        { "remembered on a screen that is gone", QPoint(-5000, -5000), screen, QPoint(0, 0) },
    };
    for (const TPlaceCase& c : cases)
        EXPECT_EQ(OverlayPlace(c.Remembered, size, c.Area), c.Expected) << c.What;
    // Larger than the screen: its top left corner stays in view.
    EXPECT_EQ(OverlayPlace(QPoint(300, 300), QSize(3000, 2000), screen), QPoint(0, 0));
}

TEST(KeyOverlay, EveryActionHasAPictureAtBothSizes)
{
    test::WidgetApp();
    TOverlayFixture f;
    for (const auto& a : f.keys.KeyActionList)
        for (int size : { 16, 22 }) {
            const QPixmap p = img_win().ForAction(*a, size);
            ASSERT_EQ(p.size(), QSize(size, size)) << a->Caption;
            const QImage image = p.toImage();
            bool ink = false;
            for (int y = 0; y < size && !ink; ++y)
                for (int x = 0; x < size && !ink; ++x)
                    ink = qAlpha(image.pixel(x, y)) > 0;
            EXPECT_TRUE(ink) << a->Caption;
        }
    EXPECT_EQ(ActionTileText(QStringLiteral("Taste 6")), QStringLiteral("6"));
    EXPECT_EQ(ActionTileText(QStringLiteral("&Einfügen...")), QStringLiteral("Ein"));
}

class KeyOverlayWindowTest : public test::MainWindowTest {
protected:
    Tgrundwindow& StartShown(uint8_t size = 1)
    {
        Tgrundwindow& w = Start();
        Cursor.CurrentLayout = -1;
        CurrentWork().ParameterSet.SetKeyOverlay(true, size);
        w.anzeige_aktualisieren();
        return w;
    }
};

TEST_F(KeyOverlayWindowTest, ShownPerViewAtItsSize)
{
    Tgrundwindow& w = StartShown(2);
    ASSERT_NE(w.Tonlinetastform, nullptr);
    EXPECT_TRUE(w.Tonlinetastform->isVisible());
    EXPECT_EQ(w.Tonlinetastform->size(), QSize(857, 351));
    EXPECT_EQ(w.Tonlinetastform->Button(0)->iconSize(), QSize(22, 22));
    // every key with an action shows a picture
    for (int k = 0; k < OverlayKeyCount; ++k) {
        if (w.Tonlinetastform->KeyActionOf(k)) {
            EXPECT_FALSE(w.Tonlinetastform->Button(k)->icon().isNull()) << k;
        }
    }
    CurrentWork().ParameterSet.SetKeyOverlay(true, 1);
    w.anzeige_aktualisieren();
    EXPECT_EQ(w.Tonlinetastform->size(), QSize(635, 260));
    CurrentWork().ParameterSet.SetKeyOverlay(true, 0);
    w.anzeige_aktualisieren();
    EXPECT_FALSE(w.Tonlinetastform->isVisible());
}

TEST_F(KeyOverlayWindowTest, RelabelsOnlyWhenModeOrModifiersChange)
{
    Tgrundwindow& w = StartShown();
    TTonlinetastform& o = *w.Tonlinetastform;
    w.HeldModifiers = 0;
    w.UpdateKeyboardOverlay(true);
    const int count = o.RelabelCount;
    w.UpdateKeyboardOverlay(false);
    EXPECT_EQ(o.RelabelCount, count);
    // the keyboard layout alone changes nothing without force
    TAction* before = o.KeyActionOf(58);
    Modes.KeyLayout = 5;
    w.UpdateKeyboardOverlay(false);
    EXPECT_EQ(o.RelabelCount, count);
    EXPECT_EQ(o.KeyActionOf(58), before);
    Modes.KeyLayout = 2;
    // Shift, Ctrl, both
    for (int m : { 1, 2, 3, 0 }) {
        w.HeldModifiers = m;
        w.UpdateKeyboardOverlay(false);
        EXPECT_EQ(o.LastModifiers, m);
        for (int k = 0; k < OverlayKeyCount; ++k)
            EXPECT_EQ(o.KeyActionOf(k),
                OverlayKeyAction(o.Table(), w.KeyActions, k, o.Codes()[static_cast<size_t>(k)], Modes.KeyLayout, m))
                << k;
    }
    EXPECT_EQ(o.RelabelCount, count + 4);
    // with Ctrl held, V shows the paste command
    w.HeldModifiers = 2;
    w.UpdateKeyboardOverlay(false);
    ASSERT_NE(o.KeyActionOf(59), nullptr);
    EXPECT_EQ(o.KeyActionOf(59)->Name, "EditPaste1");
    // the key-name button shows the labels
    o.tastennamenbtn->click();
    EXPECT_TRUE(o.Label(28)->isVisible());
    EXPECT_FALSE(o.Label(25)->isVisible()); // no code, no name
    // a click runs the key's action
    w.HeldModifiers = 0;
    w.UpdateKeyboardOverlay(true);
    int ran = 0;
    TAction* escape = o.KeyActionOf(0);
    ASSERT_NE(escape, nullptr);
    const auto kept = escape->OnExecute;
    escape->OnExecute = [&](TAction&) { ++ran; };
    o.Button(0)->click();
    escape->OnExecute = kept;
    EXPECT_EQ(ran, 1);
    // pointing at a key shows its hint
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(o.Button(0), &enter);
    EXPECT_EQ(o.StatusBar1->currentMessage(), o.Button(0)->toolTip());
}

// The letter keys keep their actions when the keyboard layout or the octave
// changes, but not their pictures: the overlay shows the new ones at the
// size it has, and the two layouts look different in the treble clef.
TEST_F(KeyOverlayWindowTest, LetterKeysFollowTheLayoutAndTheOctave)
{
    Tgrundwindow& w = StartShown();
    TTonlinetastform& o = *w.Tonlinetastform;
    w.HeldModifiers = 0;
    const int keyA = 42;
    const auto shown = [&] { return o.Button(keyA)->icon().pixmap(o.Button(keyA)->iconSize()).toImage(); };
    w.FindAction(QStringLiteral("tast_posrichtig_actn"))->trigger();
    TAction* letter = o.KeyActionOf(keyA);
    ASSERT_NE(letter, nullptr);
    const QImage position = shown();
    w.FindAction(QStringLiteral("tast_schluesselrichtig_actn"))->trigger();
    EXPECT_EQ(o.KeyActionOf(keyA), letter);
    const QImage clef = shown();
    EXPECT_NE(clef, position);
    w.FindAction(QStringLiteral("TastaturHochActn"))->trigger();
    EXPECT_NE(shown(), clef);
    w.FindAction(QStringLiteral("TastaturNormalActn"))->trigger();
    EXPECT_EQ(shown(), clef);
}

TEST_F(KeyOverlayWindowTest, MenuCommandsShowOverTheKeyTablesInEveryLayout)
{
    Tgrundwindow& w = StartShown();
    TTonlinetastform& o = *w.Tonlinetastform;
    const struct {
        TShortCut Code;
        int Modifiers;
        const char* Shown;
    } cases[] = {
        { VK_RETURN, 0, "Layout_element_edit_actn" }, // later in the menu list than parameter_Action
        { VK_ESCAPE, 0, "Modus_aendern_actn" },
        { VK_F1 + 1, 0, "onlinetastactn" },
        { 'V', 2, "EditPaste1" },
        { 'B', 2, "EnharmonischActn" },
    };
    for (const auto& c : cases) {
        int keys = 0;
        for (int k = 0; k < OverlayKeyCount; ++k) {
            if (o.Codes()[static_cast<size_t>(k)] != c.Code)
                continue;
            ++keys;
            for (const int layout : { 1, 2, 4, 5, 6, 7, 8, 10, 12 }) {
                const TAction* a = OverlayKeyAction(o.Table(), w.KeyActions, k, c.Code, layout, c.Modifiers);
                ASSERT_NE(a, nullptr) << c.Shown << " layout " << layout;
                EXPECT_EQ(a->Name, c.Shown) << "key " << k << " layout " << layout;
            }
        }
        EXPECT_EQ(keys, c.Code == VK_RETURN ? 2 : 1) << c.Shown; // both Enter keys
    }
}

TEST_F(KeyOverlayWindowTest, EscapeRunsTheViewModeAndF2StepsTheOverlay)
{
    Tgrundwindow& w = StartShown();
    w.SetInputMode(0, 1, 0, 2);
    int viewed = 0;
    QObject::connect(w.FindAction(QStringLiteral("Modus_aendern_actn")), &QAction::triggered, [&viewed] { ++viewed; });
    ASSERT_TRUE(w.DispatchKey(VK_ESCAPE));
    EXPECT_EQ(viewed, 1);
    // F2 steps the concept view's overlay byte 1 -> 2 -> 0.
    ASSERT_TRUE(w.DispatchKey(VK_F1 + 1));
    EXPECT_EQ(CurrentWork().ParameterSet.KeyOverlay(true), 2);
    ASSERT_TRUE(w.DispatchKey(VK_F1 + 1));
    EXPECT_EQ(CurrentWork().ParameterSet.KeyOverlay(true), 0);
    EXPECT_FALSE(w.Tonlinetastform->isVisible());
    // In the concept view there is no layout element to edit: Enter goes
    // on to the key actions.
    EXPECT_FALSE(w.FindAction(QStringLiteral("Layout_element_edit_actn"))->isEnabled());
}

TEST_F(KeyOverlayWindowTest, PlaceComesBackOntoTheScreenAndTheCloseBoxTurnsOnlyThisViewOff)
{
    Tgrundwindow& w = StartShown();
    TTonlinetastform& o = *w.Tonlinetastform;
    // as a fresh settings file gives them: in the lower right corner of
    // the screen, wholly on it
    o.hide();
    Settings.OnlinePosX = 2000;
    Settings.OnlinePosY = 2000;
    Settings.OnlineKeyName = true;
    w.ShowKeyboardOverlay();
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(o.frameGeometry())) << o.x() << "," << o.y();
    if (o.frameGeometry().width() <= area.width() && o.frameGeometry().height() <= area.height()) {
        EXPECT_EQ(o.frameGeometry().bottomRight(), area.bottomRight());
    }
    EXPECT_TRUE(o.tastennamenbtn->isChecked());
    // enlarged in the corner of the screen, it moves to stay on it
    o.move(area.right() + 1 - o.width(), area.bottom() + 1 - o.height());
    CurrentWork().ParameterSet.SetKeyOverlay(true, 2);
    w.anzeige_aktualisieren();
    EXPECT_EQ(o.size(), QSize(857, 351));
    // (where the screen is narrower than the overlay, its left part shows)
    const QRect visible = o.frameGeometry().intersected(area);
    EXPECT_EQ(visible.height(), o.frameGeometry().height()) << o.y() << " in " << area.height();
    EXPECT_EQ(visible.width(), std::min(o.frameGeometry().width(), area.width())) << o.x() << " in " << area.width();
    EXPECT_EQ(visible.left(), o.x());
    CurrentWork().ParameterSet.SetKeyOverlay(true, 1);
    w.anzeige_aktualisieren();
    // a place on a screen that is gone
    o.hide();
    Settings.OnlinePosX = -5000;
    Settings.OnlinePosY = -5000;
    o.tastennamenbtn->setChecked(false);
    w.ShowKeyboardOverlay();
    EXPECT_EQ(o.pos(), area.topLeft());
    EXPECT_TRUE(o.tastennamenbtn->isChecked()); // as at start-up
    // the close box in a layout view: only the layout views' byte
    CurrentWork().ParameterSet.SetKeyOverlay(false, 2);
    Cursor.CurrentLayout = 0;
    o.close();
    EXPECT_EQ(CurrentWork().ParameterSet.KeyOverlay(false), 0);
    EXPECT_EQ(CurrentWork().ParameterSet.KeyOverlay(true), 1);
    Cursor.CurrentLayout = -1;
    // while the program closes, hiding changes nothing
    w.ShowKeyboardOverlay();
    Settings.OnlinePosX = 7;
    w.FormClose();
    o.close();
    EXPECT_EQ(CurrentWork().ParameterSet.KeyOverlay(true), 1);
    EXPECT_EQ(Settings.OnlinePosX, 7);
}

TEST_F(KeyOverlayWindowTest, KeysTypedInTheOverlayActAsInTheMainWindow)
{
    Tgrundwindow& w = StartShown();
    std::vector<int32_t> codes;
    w.InputEngine = [&](int32_t code, int32_t, int, int) {
        codes.push_back(code);
        return TInputCommandResult {};
    };
    w.SetInputMode(0, 1, 0, 2);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    QApplication::sendEvent(w.Tonlinetastform->Button(30), &press);
    EXPECT_EQ(codes.size(), 1u);
}


TEST_F(KeyOverlayWindowTest, ModifiersFromTheKeysAndThePercussionColumn)
{
    Tgrundwindow& w = StartShown();
    QWidget* score = w.notenscroll->notenwindow;
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        QEvent::Type Type;
        int State;
    } steps[] = {
        { Qt::Key_Shift, Qt::ShiftModifier, QEvent::KeyPress, 1 },
        { Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier, QEvent::KeyPress, 3 },
        { Qt::Key_Shift, Qt::ControlModifier, QEvent::KeyRelease, 2 },
        { Qt::Key_Control, Qt::NoModifier, QEvent::KeyRelease, 0 },
        { Qt::Key_Alt, Qt::AltModifier, QEvent::KeyPress, 0 }, // Alt is not looked at
        { Qt::Key_Alt, Qt::NoModifier, QEvent::KeyRelease, 0 },
    };
    ulong time = 1000;
    for (const auto& s : steps) {
        QKeyEvent event(s.Type, s.Key, s.Mods);
        event.setTimestamp(++time); // a new event each, not one seen twice
        QApplication::sendEvent(score, &event);
        EXPECT_EQ(w.OverlayModifierState(), s.State) << s.Key;
        EXPECT_EQ(w.Tonlinetastform->LastModifiers, s.State) << s.Key;
    }
    // the percussion key actions made again reach the overlay's column
    CurrentWork().ParameterSet.SetPercussion(2, 0, 6, 'K');
    w.RebuildPercussionActions();
    TAction* drum = w.Tonlinetastform->Table().Cell(49, 4, 0);
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->ShortCut, 'K');
    EXPECT_EQ(drum->List, SchlagzeugList);
    EXPECT_EQ(w.Tonlinetastform->Table().Cell(0, 4, 0), nullptr); // the fixed Escape cell is gone there
}

} // namespace
} // namespace mvd
