/*
 * Turns Qt key events into the program's TShortCut values: a modifier mask ORed with a
 * Windows-style virtual key. TranslateKey tries several sources in a fixed order: a Ctrl command
 * letter, Backtab, the keypad, the physical key, Qt's named keys, and finally the key cap tables
 * for events without a scan code. The physical key is looked up by evdev code in one of three
 * static rows built by MakeRow. GermanKeyOfCharacter goes the other way, from a character to the
 * German key that types it. TypesText decides whether an event is text input, and ComposeDeadKey
 * joins a pending dead key with the text typed after it through Unicode normalization.
 */
#include "KeyTranslation.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace mvd {

namespace {

    // Used only by the French arrangement: for evdev 53 through FrenchBottomFix, and for the ! and
    // § caps in CapKey.
    constexpr uint8_t VK_OEM_8 = 0xDF;

    // Virtual key per evdev code for the German, US and French Windows
    // drivers; codes outside the physical set give 0.
    using TPhysicalRow = std::array<uint8_t, 87>;

    // Places the rows by evdev code: digits at 2–11, top letters at 16–25, home letters from 30,
    // the key at 43, bottom letters from 44, and the punctuation given after each row at the fixed
    // slots that follow.
    TPhysicalRow MakeRow(const char* digitsRow, std::array<uint8_t, 2> afterDigits, const char* topRow,
        std::array<uint8_t, 2> afterTop, const char* homeRow, std::array<uint8_t, 3> afterHome, uint8_t key43,
        const char* bottomRow, std::array<uint8_t, 3> afterBottom)
    {
        // Zero-initialised, so every slot no row fills (14, 15, 28, 29, 42, 54–85) reads 0,
        // meaning no key.
        TPhysicalRow row {};
        for (int i = 0; i < 10; ++i)
            row[2 + i] = static_cast<uint8_t>(digitsRow[i]);
        row[12] = afterDigits[0];
        row[13] = afterDigits[1];
        for (int i = 0; i < 10; ++i)
            row[16 + i] = static_cast<uint8_t>(topRow[i]);
        row[26] = afterTop[0];
        row[27] = afterTop[1];
        // Copies up to the terminating NUL, so a home row may hold 9 letters (QWERTY, QWERTZ) or
        // 10 (AZERTY, whose 10th letter lands on 39).
        for (int i = 0; homeRow[i]; ++i)
            row[30 + i] = static_cast<uint8_t>(homeRow[i]);
        // A zero first entry keeps whatever letter the home row already put on 39, which is how
        // AZERTY's M stays there.
        row[39] = afterHome[0] ? afterHome[0] : row[39];
        row[40] = afterHome[1];
        row[41] = afterHome[2];
        row[43] = key43;
        // AZERTY's six bottom letters fill only 44–49, leaving 50 at 0; TranslateKey replaces
        // 50–53 for that arrangement anyway.
        for (int i = 0; bottomRow[i]; ++i)
            row[44 + i] = static_cast<uint8_t>(bottomRow[i]);
        row[51] = afterBottom[0] ? afterBottom[0] : row[51];
        row[52] = afterBottom[1];
        row[53] = afterBottom[2];
        // Evdev 86 is the extra key beside the left Shift on 102-key boards; every arrangement
        // gives it VK_OEM_102.
        row[86] = VK_OEM_102;
        return row;
    }

    // Index 0 is German, 1 US and 2 French. The rows are built once, on the first call, and shared
    // afterwards.
    const TPhysicalRow& PhysicalRow(int pcKeyboardType)
    {
        static const std::array<TPhysicalRow, 3> rows = {
            MakeRow("1234567890", { VK_OEM_4, VK_OEM_6 }, "QWERTZUIOP", { VK_OEM_1, VK_OEM_PLUS }, "ASDFGHJKL",
                { VK_OEM_3, VK_OEM_7, VK_OEM_5 }, VK_OEM_2, "YXCVBNM", { VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_MINUS }),
            MakeRow("1234567890", { VK_OEM_MINUS, VK_OEM_PLUS }, "QWERTYUIOP", { VK_OEM_4, VK_OEM_6 }, "ASDFGHJKL",
                { VK_OEM_1, VK_OEM_7, VK_OEM_3 }, VK_OEM_5, "ZXCVBNM", { VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2 }),
            MakeRow("1234567890", { VK_OEM_4, VK_OEM_PLUS }, "AZERTYUIOP", { VK_OEM_6, VK_OEM_1 }, "QSDFGHJKLM",
                { 0, VK_OEM_3, VK_OEM_7 }, VK_OEM_5, "WXCVBN",
                { VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2 }),
        };
        // Any other arrangement number falls back to the German row.
        return rows[pcKeyboardType >= 0 && pcKeyboardType <= 2 ? pcKeyboardType : 0];
    }

    // Only consulted for arrangement 2 and evdev 50–53. It shifts comma, period and VK_OEM_2 one
    // place to the right of the row's slots and puts VK_OEM_8 on 53.
    uint8_t FrenchBottomFix(int evdev)
    {
        // AZERTY's bottom row is one letter short: M sits on the home row
        switch (evdev) {
        case 50: return VK_OEM_COMMA;
        case 51: return VK_OEM_PERIOD;
        case 52: return VK_OEM_2;
        case 53: return VK_OEM_8;
        default: return 0;
        }
    }

    // The ranges are exactly the slots MakeRow fills. Evdev 14, 15, 28, 29 and 42 (Backspace, Tab,
    // Enter, left Ctrl, left Shift in the evdev numbering) therefore fall through to NamedKey.
    bool IsPhysical(int evdev)
    {
        return (evdev >= 2 && evdev <= 13) || (evdev >= 16 && evdev <= 27) || (evdev >= 30 && evdev <= 41)
            || (evdev >= 43 && evdev <= 53) || evdev == 86;
    }

    uint8_t KeypadKey(int qtKey)
    {
        // Relies on Qt::Key_0..Key_9 being consecutive; for example, Key_7 gives VK_NUMPAD0 + 7.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return static_cast<uint8_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
        switch (qtKey) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Slash: return VK_DIVIDE;
        // Both decimal separators map to the one keypad decimal key, whatever the layout prints on
        // it.
        case Qt::Key_Comma:
        case Qt::Key_Period: return VK_DECIMAL;
        default: return 0;
        }
    }

    uint8_t NamedKey(int qtKey)
    {
        // F1..F24 are consecutive in Qt as in the virtual keys, so Key_F5 gives VK_F1 + 4.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
            return static_cast<uint8_t>(VK_F1 + (qtKey - Qt::Key_F1));
        switch (qtKey) {
        case Qt::Key_Tab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_End: return VK_END;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Pause: return VK_PAUSE;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        // AltGr and Alt share VK_MENU; TranslateKey adds the Ctrl+Alt mask for AltGr separately.
        case Qt::Key_Alt:
        case Qt::Key_AltGr: return VK_MENU;
        case Qt::Key_Meta:
        case Qt::Key_Super_L: return VK_LWIN;
        default: return 0;
        }
    }

    // Key caps for events without a scan code (synthetic events): the key
    // and whether the cap is the shifted symbol of that key.
    std::pair<uint8_t, bool> CapKey(int qtKey, int pcKeyboardType)
    {
        // Qt's letter codes equal the ASCII capitals, which are also the virtual keys of the
        // letter keys.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            return { static_cast<uint8_t>(qtKey), false };
        // On AZERTY the digits are the shifted symbols of the top row, so they carry Shift there.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return { static_cast<uint8_t>(qtKey), pcKeyboardType == 2 };
        struct TCap {
            int QtKey;
            uint8_t Key;
            bool Shifted;
        };
        static constexpr TCap german[] = {
            { Qt::Key_Exclam, '1', true }, { Qt::Key_QuoteDbl, '2', true }, { Qt::Key_section, '3', true },
            { Qt::Key_Dollar, '4', true }, { Qt::Key_Percent, '5', true }, { Qt::Key_Ampersand, '6', true },
            { Qt::Key_Slash, '7', true }, { Qt::Key_ParenLeft, '8', true }, { Qt::Key_ParenRight, '9', true },
            { Qt::Key_Equal, '0', true }, { Qt::Key_ssharp, VK_OEM_4, false },
            { Qt::Key_Question, VK_OEM_4, true }, { Qt::Key_acute, VK_OEM_6, false },
            { Qt::Key_Dead_Acute, VK_OEM_6, false }, { Qt::Key_Udiaeresis, VK_OEM_1, false },
            { Qt::Key_Plus, VK_OEM_PLUS, false }, { Qt::Key_Asterisk, VK_OEM_PLUS, true },
            { Qt::Key_Odiaeresis, VK_OEM_3, false }, { Qt::Key_Adiaeresis, VK_OEM_7, false },
            { Qt::Key_AsciiCircum, VK_OEM_5, false }, { Qt::Key_Dead_Circumflex, VK_OEM_5, false },
            { Qt::Key_degree, VK_OEM_5, true }, { Qt::Key_NumberSign, VK_OEM_2, false },
            { Qt::Key_Apostrophe, VK_OEM_2, true }, { Qt::Key_Comma, VK_OEM_COMMA, false },
            { Qt::Key_Semicolon, VK_OEM_COMMA, true }, { Qt::Key_Period, VK_OEM_PERIOD, false },
            { Qt::Key_Colon, VK_OEM_PERIOD, true }, { Qt::Key_Minus, VK_OEM_MINUS, false },
            { Qt::Key_Underscore, VK_OEM_MINUS, true }, { Qt::Key_Less, VK_OEM_102, false },
            { Qt::Key_Greater, VK_OEM_102, true }, { Qt::Key_Bar, VK_OEM_102, false },
        };
        static constexpr TCap us[] = {
            { Qt::Key_Exclam, '1', true }, { Qt::Key_At, '2', true }, { Qt::Key_NumberSign, '3', true },
            { Qt::Key_Dollar, '4', true }, { Qt::Key_Percent, '5', true }, { Qt::Key_AsciiCircum, '6', true },
            { Qt::Key_Ampersand, '7', true }, { Qt::Key_Asterisk, '8', true }, { Qt::Key_ParenLeft, '9', true },
            { Qt::Key_ParenRight, '0', true }, { Qt::Key_Minus, VK_OEM_MINUS, false },
            { Qt::Key_Underscore, VK_OEM_MINUS, true }, { Qt::Key_Equal, VK_OEM_PLUS, false },
            { Qt::Key_Plus, VK_OEM_PLUS, true }, { Qt::Key_BracketLeft, VK_OEM_4, false },
            { Qt::Key_BraceLeft, VK_OEM_4, true }, { Qt::Key_BracketRight, VK_OEM_6, false },
            { Qt::Key_BraceRight, VK_OEM_6, true }, { Qt::Key_Semicolon, VK_OEM_1, false },
            { Qt::Key_Colon, VK_OEM_1, true }, { Qt::Key_Apostrophe, VK_OEM_7, false },
            { Qt::Key_QuoteDbl, VK_OEM_7, true }, { Qt::Key_QuoteLeft, VK_OEM_3, false },
            { Qt::Key_AsciiTilde, VK_OEM_3, true }, { Qt::Key_Backslash, VK_OEM_5, false },
            { Qt::Key_Bar, VK_OEM_5, true }, { Qt::Key_Comma, VK_OEM_COMMA, false },
            { Qt::Key_Less, VK_OEM_COMMA, true }, { Qt::Key_Period, VK_OEM_PERIOD, false },
            { Qt::Key_Greater, VK_OEM_PERIOD, true }, { Qt::Key_Slash, VK_OEM_2, false },
            { Qt::Key_Question, VK_OEM_2, true },
        };
        static constexpr TCap french[] = {
            { Qt::Key_Ampersand, '1', false }, { Qt::Key_Eacute, '2', false }, { Qt::Key_QuoteDbl, '3', false },
            { Qt::Key_Apostrophe, '4', false }, { Qt::Key_ParenLeft, '5', false }, { Qt::Key_Minus, '6', false },
            { Qt::Key_Egrave, '7', false }, { Qt::Key_Underscore, '8', false }, { Qt::Key_Ccedilla, '9', false },
            { Qt::Key_Agrave, '0', false }, { Qt::Key_ParenRight, VK_OEM_4, false },
            { Qt::Key_degree, VK_OEM_4, true }, { Qt::Key_Equal, VK_OEM_PLUS, false },
            { Qt::Key_Plus, VK_OEM_PLUS, true }, { Qt::Key_Dead_Circumflex, VK_OEM_6, false },
            { Qt::Key_AsciiCircum, VK_OEM_6, false }, { Qt::Key_Dollar, VK_OEM_1, false },
            { Qt::Key_Ugrave, VK_OEM_3, false }, { Qt::Key_Percent, VK_OEM_3, true },
            { Qt::Key_twosuperior, VK_OEM_7, false }, { Qt::Key_Asterisk, VK_OEM_5, false },
            { Qt::Key_Comma, VK_OEM_COMMA, false }, { Qt::Key_Question, VK_OEM_COMMA, true },
            { Qt::Key_Semicolon, VK_OEM_PERIOD, false }, { Qt::Key_Period, VK_OEM_PERIOD, true },
            { Qt::Key_Colon, VK_OEM_2, false }, { Qt::Key_Slash, VK_OEM_2, true },
            { Qt::Key_Exclam, VK_OEM_8, false }, { Qt::Key_section, VK_OEM_8, true },
            { Qt::Key_Less, VK_OEM_102, false }, { Qt::Key_Greater, VK_OEM_102, true },
        };
        // Linear search; the first entry with the Qt key wins, and an unlisted key gives {0,
        // false}.
        auto look = [qtKey](const auto& table) -> std::pair<uint8_t, bool> {
            for (const TCap& c : table)
                if (c.QtKey == qtKey)
                    return { c.Key, c.Shifted };
            return { 0, false };
        };
        // Arrangement numbers other than 1 and 2 use the German caps, matching PhysicalRow's
        // fallback.
        if (pcKeyboardType == 1)
            return look(us);
        if (pcKeyboardType == 2)
            return look(french);
        return look(german);
    }

} // namespace

// The order of the branches below decides which source wins. For example, a keypad 5 with a scan
// code still goes to KeypadKey, because the physical branch requires !keypad.
TShortCut TranslateKey(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers, int pcKeyboardType,
    bool altGr)
{
    uint16_t mods = 0;
    if (modifiers & Qt::ShiftModifier)
        mods |= scShift;
    if (modifiers & Qt::ControlModifier)
        mods |= scCtrl;
    if (modifiers & Qt::AltModifier)
        mods |= scAlt;
    // AltGr adds both Ctrl and Alt, the way Windows reports it. That in turn keeps AltGr+letter
    // out of the command-letter branch.
    if (altGr || (modifiers & Qt::GroupSwitchModifier))
        mods |= scCtrl | scAlt;

    uint8_t vk = 0;
    // Keypad events skip the physical table, so keypad digits do not turn into the digits of the
    // top row.
    const bool keypad = modifiers & Qt::KeypadModifier;
    // A command letter (Ctrl+Z, Ctrl+S ...) is the letter the desktop's
    // keymap puts on the key, wherever the key lies, as in every program;
    // a keymap without Latin letters leaves the key its place.
    const bool commandLetter = (modifiers & Qt::ControlModifier) && !(mods & scAlt) && qtKey >= Qt::Key_A
        && qtKey <= Qt::Key_Z;
    // Takes Qt's letter, not the place: on a German keymap, Ctrl and the key at evdev 21 give 'Z',
    // although the US row holds 'Y' there.
    if (commandLetter) {
        vk = static_cast<uint8_t>(qtKey);
    } else if (qtKey == Qt::Key_Backtab) {
        // Backtab is Qt's Shift+Tab; the Shift is put back into the mask explicitly.
        vk = VK_TAB;
        mods |= scShift;
    } else if (keypad && (vk = KeypadKey(qtKey)) != 0) {
    } else if (const int evdev = static_cast<int>(nativeScanCode) - 8; nativeScanCode != 0 && !keypad
               && IsPhysical(evdev)) {
        // Example: scan code 29 gives evdev 21, which is 'Z' in the German row (QWERTZ, index 5)
        // and 'Y' in the US row.
        vk = PhysicalRow(pcKeyboardType)[static_cast<size_t>(evdev)];
        if (pcKeyboardType == 2 && evdev >= 50 && evdev <= 53)
            vk = FrenchBottomFix(evdev);
    } else if ((vk = NamedKey(qtKey)) != 0) {
    } else if (nativeScanCode == 0) {
        // Only reached for events without a scan code; an event with a scan code that is neither
        // physical nor named yields 0.
        auto [cap, shifted] = CapKey(qtKey, pcKeyboardType);
        vk = cap;
        if (shifted)
            mods |= scShift;
    }
    // No key found yields 0 even when modifiers are down; otherwise the result is the mask ORed
    // with the key, e.g. Shift at German evdev 21 gives scShift | 'Z'.
    return vk == 0 ? 0 : static_cast<TShortCut>(mods | vk);
}

TShortCut TranslateKeyEvent(const QKeyEvent& event, int pcKeyboardType, bool altGr)
{
    return TranslateKey(event.nativeScanCode(), event.key(), event.modifiers(), pcKeyboardType, altGr);
}

TShortCut GermanKeyOfCharacter(char32_t c)
{
    // Lower-case letters map to the unshifted key, whose virtual key is the capital: 'q' gives
    // 'Q'.
    if (c >= 'a' && c <= 'z')
        return static_cast<TShortCut>('A' + (c - 'a'));
    // An upper-case character is already its key's code, so only Shift is added.
    if (c >= 'A' && c <= 'Z')
        return static_cast<TShortCut>(scShift | c);
    if (c >= '0' && c <= '9')
        return static_cast<TShortCut>(c);
    struct TCharKey {
        char32_t Char;
        TShortCut Key;
    };
    // Covers only characters typed without AltGr, so characters such as @ or € are absent and give
    // 0.
    static constexpr TCharKey keys[] = {
        { U' ', VK_SPACE }, { U'!', scShift | '1' }, { U'"', scShift | '2' }, { U'\u00A7', scShift | '3' },
        { U'$', scShift | '4' }, { U'%', scShift | '5' }, { U'&', scShift | '6' }, { U'/', scShift | '7' },
        { U'(', scShift | '8' }, { U')', scShift | '9' }, { U'=', scShift | '0' }, { U'\u00DF', VK_OEM_4 },
        { U'?', scShift | VK_OEM_4 }, { U'\u00FC', VK_OEM_1 }, { U'\u00DC', scShift | VK_OEM_1 },
        { U'+', VK_OEM_PLUS }, { U'*', scShift | VK_OEM_PLUS }, { U'\u00F6', VK_OEM_3 },
        { U'\u00D6', scShift | VK_OEM_3 }, { U'\u00E4', VK_OEM_7 }, { U'\u00C4', scShift | VK_OEM_7 },
        { U'#', VK_OEM_2 }, { U'\'', scShift | VK_OEM_2 }, { U',', VK_OEM_COMMA }, { U';', scShift | VK_OEM_COMMA },
        { U'.', VK_OEM_PERIOD }, { U':', scShift | VK_OEM_PERIOD }, { U'-', VK_OEM_MINUS },
        { U'_', scShift | VK_OEM_MINUS }, { U'<', VK_OEM_102 }, { U'>', scShift | VK_OEM_102 },
        { U'^', VK_OEM_5 }, { U'\u00B0', scShift | VK_OEM_5 },
    };
    for (const TCharKey& k : keys)
        if (k.Char == c)
            return k.Key;
    return 0;
}

bool TypesText(const QKeyEvent& event, bool altGr)
{
    return TypesText(event.modifiers(), event.text(), altGr);
}

// AltGr is accepted either from the altGr flag or from Qt's group switch, because both arrive
// together with Ctrl+Alt on some platforms.
bool TypesText(Qt::KeyboardModifiers mods, const QString& text, bool altGr)
{
    if (mods & Qt::KeypadModifier)
        return false;
    if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !altGr
        && !(mods & Qt::GroupSwitchModifier))
        return false;
    // A lone space counts as a command key, not text.
    if (text.isEmpty() || text == QLatin1String(" "))
        return false;
    // Lone surrogate halves pass, so characters outside the Basic Multilingual Plane, which arrive
    // as surrogate pairs, count as printable.
    for (const QChar c : text)
        if (!c.isPrint() && !c.isSurrogate())
            return false;
    return true;
}

namespace {

    // Mark is appended to the typed character for composing; Sign is the text produced when
    // nothing combines with it.
    struct TDeadKey {
        int QtKey;
        char16_t Mark; // combining mark
        char16_t Sign; // the accent standing alone
    };
    constexpr TDeadKey DeadKeys[] = {
        { Qt::Key_Dead_Grave, 0x0300, u'`' }, { Qt::Key_Dead_Acute, 0x0301, 0x00B4 },
        { Qt::Key_Dead_Circumflex, 0x0302, u'^' }, { Qt::Key_Dead_Tilde, 0x0303, u'~' },
        { Qt::Key_Dead_Macron, 0x0304, 0x00AF }, { Qt::Key_Dead_Breve, 0x0306, 0x02D8 },
        { Qt::Key_Dead_Abovedot, 0x0307, 0x02D9 }, { Qt::Key_Dead_Diaeresis, 0x0308, 0x00A8 },
        { Qt::Key_Dead_Abovering, 0x030A, 0x02DA }, { Qt::Key_Dead_Doubleacute, 0x030B, 0x02DD },
        { Qt::Key_Dead_Caron, 0x030C, 0x02C7 }, { Qt::Key_Dead_Cedilla, 0x0327, 0x00B8 },
        { Qt::Key_Dead_Ogonek, 0x0328, 0x02DB },
    };

    // Linear search over the thirteen dead keys; nullptr for any other key code.
    const TDeadKey* FindDeadKey(int qtKey)
    {
        for (const TDeadKey& d : DeadKeys)
            if (d.QtKey == qtKey)
                return &d;
        return nullptr;
    }

} // namespace

bool IsDeadKey(int qtKey) { return FindDeadKey(qtKey) != nullptr; }

QString ComposeDeadKey(int deadKey, const QString& text)
{
    const TDeadKey* dead = FindDeadKey(deadKey);
    if (!dead)
        return {};
    // The spacing form, returned for an empty text or a space and used as a prefix when no
    // precomposed character exists.
    const QString sign(QChar(dead->Sign));
    if (text.isEmpty() || text == QLatin1String(" "))
        return sign;
    // Only the first UTF-16 unit takes the mark; NFC folds it into a precomposed character where
    // Unicode has one, e.g. a dead acute followed by "e" becomes "é".
    const QString composed = (text.left(1) + QChar(dead->Mark)).normalized(QString::NormalizationForm_C);
    // A single unit means composition succeeded; the remaining text follows unchanged.
    if (composed.size() == 1)
        return composed + text.mid(1);
    // Nothing composed (a dead acute followed by "x", say), so the accent is typed on its own,
    // followed by the text.
    return sign + text;
}

} // namespace mvd
