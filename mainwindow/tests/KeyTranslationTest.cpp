#include "KeyTranslation.h"

#include <gtest/gtest.h>

using namespace mvd;

namespace {

struct TCase {
    int Arrangement;
    quint32 Scan; // evdev + 8, 0 for synthetic events
    int QtKey;
    Qt::KeyboardModifiers Mods;
    TShortCut Expected;
};

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

} // namespace

TEST(KeyTranslation, Table)
{
    const TCase cases[] = {
        // physical places through each arrangement's table
        { 0, 21 + 8, Qt::Key_Z, None, 'Z' },
        { 0, 44 + 8, Qt::Key_Y, None, 'Y' },
        { 0, 26 + 8, Qt::Key_Udiaeresis, None, VK_OEM_1 },
        { 0, 39 + 8, Qt::Key_Odiaeresis, None, VK_OEM_3 },
        { 0, 40 + 8, Qt::Key_Adiaeresis, None, VK_OEM_7 },
        { 0, 41 + 8, Qt::Key_Dead_Circumflex, None, VK_OEM_5 },
        { 0, 43 + 8, Qt::Key_NumberSign, None, VK_OEM_2 },
        { 0, 12 + 8, Qt::Key_ssharp, None, VK_OEM_4 },
        { 0, 86 + 8, Qt::Key_Less, None, VK_OEM_102 },
        { 1, 21 + 8, Qt::Key_Y, None, 'Y' },
        { 1, 44 + 8, Qt::Key_Z, None, 'Z' },
        { 1, 26 + 8, Qt::Key_BracketLeft, None, VK_OEM_4 },
        { 2, 16 + 8, Qt::Key_A, None, 'A' },
        { 2, 30 + 8, Qt::Key_Q, None, 'Q' },
        { 2, 44 + 8, Qt::Key_W, None, 'W' },
        { 2, 39 + 8, Qt::Key_M, None, 'M' },
        // the physical key wins over whatever the desktop layout made of it
        { 1, 21 + 8, Qt::Key_Z, None, 'Y' },
        { 0, 2 + 8, Qt::Key_Exclam, Shift, scShift | '1' },
        { 0, 11 + 8, Qt::Key_Equal, Shift | Qt::ControlModifier, scShift | scCtrl | '0' },
        // keypad with NumLock on and off
        { 0, 79 + 8, Qt::Key_1, Keypad, VK_NUMPAD0 + 1 },
        { 0, 79 + 8, Qt::Key_End, Keypad, VK_END },
        { 0, 0, Qt::Key_Plus, Keypad, VK_ADD },
        { 0, 0, Qt::Key_Comma, Keypad, VK_DECIMAL },
        { 0, 0, Qt::Key_Asterisk, Keypad | Qt::ControlModifier, scCtrl | VK_MULTIPLY },
        // named keys
        { 0, 23 + 8, Qt::Key_Backtab, Shift, scShift | VK_TAB },
        { 0, 65 + 8, Qt::Key_Space, Qt::ControlModifier, scCtrl | VK_SPACE },
        { 0, 0, Qt::Key_F4, Qt::AltModifier, scAlt | VK_F4 },
        { 0, 0, Qt::Key_Delete, None, VK_DELETE },
        // scan code 0: the arrangement's key caps, shifted symbols mapped back
        { 0, 0, Qt::Key_Exclam, Shift, scShift | '1' },
        { 0, 0, Qt::Key_Greater, Shift, scShift | VK_OEM_102 },
        { 0, 0, Qt::Key_Udiaeresis, None, VK_OEM_1 },
        { 0, 0, Qt::Key_D, None, 'D' },
        { 1, 0, Qt::Key_At, Shift, scShift | '2' },
        { 2, 0, Qt::Key_Eacute, None, '2' },
        // unknown keys reach nothing
        { 0, 200, Qt::Key_unknown, None, 0 },
        { 0, 0, Qt::Key_unknown, None, 0 },
        { 0, 0, Qt::Key_Launch0, None, 0 },
        // an arrangement the program does not know translates as German
        { 9, 21 + 8, Qt::Key_Z, None, 'Z' },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TranslateKey(c.Scan, c.QtKey, c.Mods, c.Arrangement), c.Expected)
            << "arrangement " << c.Arrangement << " scan " << c.Scan << " key " << std::hex << c.QtKey;
}

TEST(KeyTranslation, AltGrCountsAsCtrlAlt)
{
    EXPECT_EQ(TranslateKey(16 + 8, Qt::Key_At, None, 0, true), scCtrl | scAlt | 'Q');
    EXPECT_EQ(TranslateKey(16 + 8, Qt::Key_At, Qt::GroupSwitchModifier, 0), scCtrl | scAlt | 'Q');
}

TEST(KeyCodes, NamesAndTexts)
{
    EXPECT_EQ(KeyFromName("Shift+Ctrl+Num +"), scShift | scCtrl | VK_ADD);
    EXPECT_EQ(KeyFromName("Num +"), VK_ADD);
    EXPECT_EQ(KeyFromName("Shift+Ü"), scShift | VK_OEM_1);
    EXPECT_EQ(KeyFromName("Ctrl+Alt+Home"), scCtrl | scAlt | VK_HOME);
    EXPECT_EQ(KeyFromName("Nonsense"), 0);
    EXPECT_EQ(KeysFromList("Tab or Shift+Space"), (std::vector<TShortCut> { VK_TAB, scShift | VK_SPACE }));
    EXPECT_EQ(ShortCutToText(scShift | scCtrl | VK_DELETE), "Umschalt+Strg+Entf");
    EXPECT_EQ(ShortCutToText(VK_SPACE), "Leertaste");
    EXPECT_EQ(ShortCutToText(VK_HOME), "Pos1");
    EXPECT_EQ(ShortCutToText(VK_NUMPAD0 + 7), "Num 7");
    EXPECT_EQ(ShortCutToText(0), "");
}
