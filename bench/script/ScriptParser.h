// The grammar of driver scripts: one step a line, "#" starts a comment,
// arguments with spaces in double quotes (\" and \\ inside them). Parsing
// checks every step's name, argument count and argument forms before
// anything runs, so a bad script fails with its line before it touches the
// program.
#pragma once

#include <string>
#include <vector>

namespace mvd::script {

struct TScriptStep {
    int Line = 0;
    std::string Name;
    std::vector<std::string> Args;
};

struct TScriptError {
    int Line = 0;
    std::string Reason;
};

// arrangement: the keyboard arrangement key names are read in (0 QWERTZ,
// 1 QWERTY, 2 AZERTY).
bool ParseScript(const std::string& text, std::vector<TScriptStep>& steps, TScriptError& error,
    int arrangement = 0);

// The mouse modifiers a click takes: any of shift, ctrl, double, right,
// alone or joined by "+". False for another word.
struct TClickModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Double = false;
    bool Right = false;
};
bool ParseClickModifiers(const std::vector<std::string>& words, size_t first, TClickModifiers& mods,
    std::string& bad);

// Whole numbers as steps take them; false for anything else.
bool ParseInt(const std::string& text, long long& value);

// One level of a menu path. A "/" inside a caption is written "\/"; a
// trailing "#K" picks the K-th of entries with equal captions, unless an
// entry carries the whole text as its caption.
struct TMenuPathPart {
    std::string Caption; // the whole text, "/" unescaped
    std::string Base; // the caption without a trailing "#K"
    int Number = 0; // K, or 0 without one
};
// False with the reason for an empty level or "#0".
bool SplitMenuPath(const std::string& path, std::vector<TMenuPathPart>& parts, std::string& reason);

} // namespace mvd::script
