/*
 * Turns keys between three forms: the names the key-action table writes ("Shift+Ctrl+Num +"), the
 * 16-bit TShortCut code, and the German text menus show. KeyFromName and KeysFromList parse table
 * text through BaseFromName, and ShortCutToText builds menu text through BaseText. Both directions
 * share the KeyNames table for keys that are not a digit, letter, number-pad digit or function
 * key.
 */
#include "KeyCodes.h"

#include <cstdio>
#include <utility>

namespace mvd {

namespace {

    // One named key: its table spelling and its menu spelling can differ ("Del" is parsed, "Entf"
    // is shown).
    struct TKeyName {
        const char* TableName; // as the key-action table writes it
        const char* Text; // as menus show it
        uint8_t Key;
    };

    constexpr TKeyName KeyNames[] = {
        { "Tab", "Tab", VK_TAB },
        { "Enter", "Eingabe", VK_RETURN },
        { "Space", "Leertaste", VK_SPACE },
        { "Backspace", "Rück", VK_BACK },
        { "Del", "Entf", VK_DELETE },
        { "Ins", "Einfg", VK_INSERT },
        { "Esc", "Esc", VK_ESCAPE },
        { "Home", "Pos1", VK_HOME },
        { "End", "Ende", VK_END },
        { "Up", "Nach-oben", VK_UP },
        { "Down", "Nach-unten", VK_DOWN },
        { "Left", "Nach-links", VK_LEFT },
        { "Right", "Nach-rechts", VK_RIGHT },
        { "PgUp", "Bild auf", VK_PRIOR },
        { "PgDn", "Bild ab", VK_NEXT },
        { "Num *", "Num *", VK_MULTIPLY },
        { "Num +", "Num +", VK_ADD },
        { "Num -", "Num -", VK_SUBTRACT },
        { "Num /", "Num /", VK_DIVIDE },
        { "Num Dec", "Num ,", VK_DECIMAL },
        { "Ü", "Ü", VK_OEM_1 },
        { "Plus", "+", VK_OEM_PLUS },
        { "Comma", ",", VK_OEM_COMMA },
        { "Minus", "-", VK_OEM_MINUS },
        { "Period", ".", VK_OEM_PERIOD },
        { "Hash", "#", VK_OEM_2 },
        { "Ö", "Ö", VK_OEM_3 },
        { "ß", "ß", VK_OEM_4 },
        { "Caret", "^", VK_OEM_5 },
        { "´", "´", VK_OEM_6 },
        { "Ä", "Ä", VK_OEM_7 },
        { "Less", "<", VK_OEM_102 },
        { "Windows", "Win", VK_LWIN },
    };

    // Digits and capital letters are their own virtual key, so they print as that character; a key
    // no rule or table entry knows prints as "#" and its decimal code.
    std::string BaseText(uint8_t vk)
    {
        if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
            return std::string(1, static_cast<char>(vk));
        if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
            return "Num " + std::to_string(vk - VK_NUMPAD0);
        if (vk >= VK_F1 && vk <= VK_F1 + 23)
            return "F" + std::to_string(vk - VK_F1 + 1);
        for (const TKeyName& k : KeyNames)
            if (k.Key == vk)
                return k.Text;
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%u", vk);
        return buf;
    }

    // Inverse of BaseText for table spellings; returns 0 for an unknown name, which KeyFromName
    // turns into no key.
    uint8_t BaseFromName(const std::string& name)
    {
        if (name.size() == 1 && ((name[0] >= '0' && name[0] <= '9') || (name[0] >= 'A' && name[0] <= 'Z')))
            return static_cast<uint8_t>(name[0]);
        if (name.size() == 5 && name.compare(0, 4, "Num ") == 0 && name[4] >= '0' && name[4] <= '9')
            return static_cast<uint8_t>(VK_NUMPAD0 + (name[4] - '0'));
        // Only "F" followed by digits alone is a function key, and only F1 to F24 map; "F0" or
        // "F25" fall through to the table and end as 0.
        if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
            int n = std::stoi(name.substr(1));
            if (n >= 1 && n <= 24)
                return static_cast<uint8_t>(VK_F1 + n - 1);
        }
        for (const TKeyName& k : KeyNames)
            if (name == k.TableName)
                return k.Key;
        return 0;
    }

} // namespace

// Modifier prefixes may come in any order, e.g. "Ctrl+Shift+A" gives scCtrl|scShift|'A'.
TShortCut KeyFromName(const std::string& name)
{
    static const std::pair<const char*, TShortCut> modifiers[] = {
        { "Shift+", scShift }, { "Ctrl+", scCtrl }, { "Alt+", scAlt } };
    TShortCut mods = 0;
    size_t at = 0;
    // Rescans every prefix after each match until a pass finds none; a repeated prefix only sets
    // its bit again.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [text, bit] : modifiers) {
            std::string_view t(text);
            // "Num +" ends in a plus that is no modifier
            if (name.compare(at, t.size(), t) == 0 && name.size() > at + t.size()) {
                mods |= bit;
                at += t.size();
                found = true;
            }
        }
    }
    // An unknown base yields 0 even when modifiers were read, so no modifier-only key comes out.
    uint8_t vk = BaseFromName(name.substr(at));
    return vk == 0 ? 0 : static_cast<TShortCut>(mods | vk);
}

std::vector<TShortCut> KeysFromList(const std::string& list)
{
    std::vector<TShortCut> keys;
    size_t at = 0;
    // Splits on " or ": "Tab or Shift+Ü" gives {VK_TAB, scShift|VK_OEM_1}; empty pieces, as in a
    // trailing " or ", are skipped, but an unknown name still adds a 0.
    while (at <= list.size()) {
        size_t next = list.find(" or ", at);
        std::string part = list.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!part.empty())
            keys.push_back(KeyFromName(part));
        if (next == std::string::npos)
            break;
        at = next + 4;
    }
    return keys;
}

std::string ShortCutToText(TShortCut key)
{
    // With no virtual key the text is empty, even when modifier bits are set.
    if ((key & 0xFF) == 0)
        return {};
    std::string text;
    if (key & scShift)
        text += "Umschalt+";
    if (key & scCtrl)
        text += "Strg+";
    if (key & scAlt)
        text += "Alt+";
    return text + BaseText(static_cast<uint8_t>(key & 0xFF));
}

} // namespace mvd
