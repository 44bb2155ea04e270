#include "KeyTranslation.h"

#include "KeyAction.h"

#include <QList>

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

// A letter with Ctrl is the letter the desktop's keymap gives the key
// (Ctrl+Z undoes wherever the Z lies); without Ctrl, or with Alt, a key
// keeps its place as the arrangement setting says. The events as a US and
// a French keymap deliver them: the same scan codes, other Qt keys.
TEST(KeyTranslation, CommandLettersFollowTheKeymapOtherKeysTheirPlace)
{
    constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
    const TCase cases[] = {
        // US keymap, German arrangement
        { 0, 44 + 8, Qt::Key_Z, Ctrl, scCtrl | 'Z' },
        { 0, 21 + 8, Qt::Key_Y, Ctrl, scCtrl | 'Y' },
        { 0, 44 + 8, Qt::Key_Z, Shift | Ctrl, scShift | scCtrl | 'Z' },
        { 0, 31 + 8, Qt::Key_S, Ctrl, scCtrl | 'S' },
        { 0, 44 + 8, Qt::Key_Z, None, 'Y' },
        { 0, 21 + 8, Qt::Key_Y, Shift, scShift | 'Z' },
        // French keymap, German arrangement
        { 0, 17 + 8, Qt::Key_Z, Ctrl, scCtrl | 'Z' },
        { 0, 16 + 8, Qt::Key_A, Ctrl, scCtrl | 'A' },
        { 0, 30 + 8, Qt::Key_Q, Ctrl, scCtrl | 'Q' },
        { 0, 44 + 8, Qt::Key_W, Shift | Ctrl, scShift | scCtrl | 'W' },
        { 0, 16 + 8, Qt::Key_A, None, 'Q' },
        { 0, 17 + 8, Qt::Key_Z, None, 'W' },
        // a French key cap without a letter keeps its place, Ctrl or not
        { 0, 50 + 8, Qt::Key_Comma, Ctrl, scCtrl | 'M' },
        { 0, 2 + 8, Qt::Key_Ampersand, Ctrl, scCtrl | '1' },
        // with Alt the place decides
        { 0, 16 + 8, Qt::Key_A, Ctrl | Qt::AltModifier, scCtrl | scAlt | 'Q' },
        // a keymap without Latin letters: the place
        { 0, 44 + 8, 0x042F, Ctrl, scCtrl | 'Y' }, // Я
        // German keymap under the US and French arrangement settings
        { 1, 21 + 8, Qt::Key_Z, Ctrl, scCtrl | 'Z' },
        { 1, 21 + 8, Qt::Key_Z, None, 'Y' },
        { 2, 16 + 8, Qt::Key_Q, Ctrl, scCtrl | 'Q' },
        { 2, 16 + 8, Qt::Key_Q, None, 'A' },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TranslateKey(c.Scan, c.QtKey, c.Mods, c.Arrangement), c.Expected)
            << "arrangement " << c.Arrangement << " scan " << c.Scan << " key " << std::hex << c.QtKey << " mods "
            << c.Mods.toInt();
}

TEST(KeyTranslation, AltGrCountsAsCtrlAlt)
{
    EXPECT_EQ(TranslateKey(16 + 8, Qt::Key_At, None, 0, true), scCtrl | scAlt | 'Q');
    EXPECT_EQ(TranslateKey(16 + 8, Qt::Key_At, Qt::GroupSwitchModifier, 0), scCtrl | scAlt | 'Q');
}

// Typed text reaches the text modes as the German key that carries each
// character: the keys of the lyrics table that add a character are the
// measure, and characters of no German cap (or only with AltGr) have none.
TEST(KeyTranslation, CharactersAreTheGermanKeysOfTheLyricsTable)
{
    TKeyActions actions;
    actions.Build(0, false);
    int checked = 0;
    for (const TAction* a : actions.Lists[LiedtextList].Actions) {
        const QList<uint> caption = QString::fromStdString(a->Caption).toUcs4();
        if (a->Handler != "Liedtextkey_Execute" || caption.size() != 1 || (a->ShortCut & scCtrl))
            continue;
        EXPECT_EQ(GermanKeyOfCharacter(caption[0]), a->ShortCut) << a->Caption;
        ++checked;
    }
    EXPECT_GE(checked, 90);
    for (char32_t c : { U'\u00E9', U'\u00D1', U'@', U'\u20AC', U'\u65E5', U'\t' })
        EXPECT_EQ(GermanKeyOfCharacter(c), 0) << static_cast<uint32_t>(c);
}

TEST(KeyTranslation, DeadKeysComposeAsTheKeyboardDriversDo)
{
    struct TCompose {
        int Dead;
        const char16_t* Text;
        const char16_t* Expected;
    };
    const TCompose cases[] = {
        { Qt::Key_Dead_Acute, u"e", u"\u00E9" },
        { Qt::Key_Dead_Acute, u"E", u"\u00C9" },
        { Qt::Key_Dead_Grave, u"a", u"\u00E0" },
        { Qt::Key_Dead_Circumflex, u"o", u"\u00F4" },
        { Qt::Key_Dead_Tilde, u"N", u"\u00D1" },
        { Qt::Key_Dead_Diaeresis, u"u", u"\u00FC" },
        { Qt::Key_Dead_Cedilla, u"c", u"\u00E7" },
        // no accented form: the sign, then the character
        { Qt::Key_Dead_Acute, u"x", u"\u00B4x" },
        { Qt::Key_Dead_Circumflex, u"1", u"^1" },
        // the space bar (or nothing) gives the sign alone
        { Qt::Key_Dead_Acute, u" ", u"\u00B4" },
        { Qt::Key_Dead_Grave, u"", u"`" },
        // no dead key
        { Qt::Key_A, u"e", u"" },
    };
    for (const TCompose& c : cases)
        EXPECT_EQ(ComposeDeadKey(c.Dead, QString::fromUtf16(c.Text)), QString::fromUtf16(c.Expected))
            << std::hex << c.Dead << " " << QString::fromUtf16(c.Text).toStdString();
}

TEST(KeyTranslation, WhichKeysTypeText)
{
    struct TTyping {
        Qt::KeyboardModifiers Mods;
        const char16_t* Text;
        bool AltGr;
        bool Types;
    };
    const TTyping cases[] = {
        { None, u"a", false, true },
        { Shift, u"A", false, true },
        { None, u"\u00E9", false, true },
        { Qt::ControlModifier | Qt::AltModifier, u"@", true, true }, // AltGr
        { Qt::ControlModifier, u"\u0001", false, false },
        { Qt::AltModifier, u"a", false, false },
        { Keypad, u"1", false, false },
        { None, u" ", false, false },
        { None, u"\r", false, false },
        { None, u"", false, false }, // a dead key
    };
    for (const TTyping& c : cases)
        EXPECT_EQ(TypesText(c.Mods, QString::fromUtf16(c.Text), c.AltGr), c.Types)
            << QString::fromUtf16(c.Text).toStdString();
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
