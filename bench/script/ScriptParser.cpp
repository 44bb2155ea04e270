/*
 * Turns script text into a list of checked steps before any of them runs. ParseScript reads the
 * text line by line, SplitLine breaks each line into words, and the first word picks an entry in
 * the Arities table that bounds the argument count. CheckArguments then tests the argument forms
 * for that step name. The first failing line stops parsing and is reported through Fail as a line
 * number and a reason. ParseInt, SplitMenuPath and ParseClickModifiers are exported so the runner
 * reads the same arguments by the same rules after they have passed here.
 */
#include "ScriptParser.h"

#include "ScriptKeys.h"

#include <cctype>
#include <charconv>
#include <map>
#include <set>
#include <sstream>

namespace mvd::script {

namespace {

// Always returns false, so a caller can record the error and stop with one return statement.
bool Fail(TScriptError& error, int line, std::string reason)
{
    error.Line = line;
    error.Reason = std::move(reason);
    return false;
}

// Splits a line into its words; false with the reason for an unbalanced
// quote or text glued to a closing quote.
bool SplitLine(const std::string& line, std::vector<std::string>& words, std::string& reason)
{
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // A "#" starts a comment only at the start of a word, so a#b stays one word and a "#"
        // inside quotes stays text; a line of only spaces yields no words.
        if (i >= n || line[i] == '#')
            return true;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                reason = "unbalanced quote";
                return false;
            }
            // A closing quote must be followed by whitespace or the line's end, so "ab"cd fails
            // instead of joining into one word.
            if (i < n && !std::isspace(static_cast<unsigned char>(line[i]))) {
                reason = "text after a closing quote";
                return false;
            }
        } else {
            // An unquoted word runs to the next whitespace and may not contain a quote at all, so
            // ab"cd fails.
            while (i < n && !std::isspace(static_cast<unsigned char>(line[i]))) {
                if (line[i] == '"') {
                    reason = "quote inside a word";
                    return false;
                }
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

// Exactly two hex digits in either case, such as 7F or 0a; one or three characters fail.
bool IsHexByte(const std::string& word)
{
    return word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0]))
        && std::isxdigit(static_cast<unsigned char>(word[1]));
}

// Inclusive bounds on the number of arguments after the step name; SIZE_MAX leaves the count open
// for steps that take trailing modifier or key words.
struct TArity {
    size_t Min;
    size_t Max;
};

const std::map<std::string, TArity>& Arities()
{
    // Built once on first use. A name missing from this table is an unknown step; click, for
    // example, needs its three numbers and then takes any number of modifier words.
    static const std::map<std::string, TArity> arities = {
        { "key", { 1, SIZE_MAX } },
        { "type", { 1, 1 } },
        { "action", { 1, 1 } },
        { "menu", { 1, 1 } },
        { "popup", { 2, 2 } },
        { "click", { 3, SIZE_MAX } },
        { "clickxy", { 2, SIZE_MAX } },
        { "drag", { 4, SIZE_MAX } },
        { "clickin", { 3, SIZE_MAX } },
        { "piano", { 1, 2 } },
        { "hold", { 1, 1 } },
        { "answer", { 1, 1 } },
        { "file", { 1, 1 } },
        { "choose", { 2, 2 } },
        { "expect", { 1, 1 } },
        { "dialog", { 1, SIZE_MAX } },
        { "set", { 2, 2 } },
        { "press", { 1, 2 } },
        { "dump", { 0, 1 } },
        { "state", { 0, 0 } },
        { "wait", { 1, 1 } },
        { "save", { 1, 1 } },
        { "open", { 1, 1 } },
        { "png", { 1, 1 } },
        { "midi", { 1, 1 } },
        { "midilog", { 0, 0 } },
        { "clipboard", { 0, 0 } },
    };
    return arities;
}

// Checks the forms of a step's arguments; the reason names what is wrong.
bool CheckArguments(const TScriptStep& step, int arrangement, std::string& reason)
{
    // Called only after the arity check in ParseScript, so every index read below lies within that
    // step's bounds: clickin has at least three arguments, so a[1] and a[2] exist.
    const std::string& s = step.Name;
    const std::vector<std::string>& a = step.Args;
    long long number = 0;
    // Parses count arguments starting at first as numbers; number keeps the last one parsed, which
    // the piano and wait checks read afterwards.
    auto numbers = [&](size_t first, size_t count) {
        for (size_t i = first; i < first + count; ++i)
            if (!ParseInt(a[i], number)) {
                reason = "not a number: " + a[i];
                return false;
            }
        return true;
    };
    auto modifiers = [&](size_t first) {
        TClickModifiers mods;
        std::string bad;
        if (!ParseClickModifiers(a, first, mods, bad)) {
            reason = "unknown modifier " + bad;
            return false;
        }
        return true;
    };
    // The arguments are joined with spaces, so key ctrl+z Escape and key "ctrl+z Escape" give the
    // same strokes; an argument of only spaces gives none and fails as missing.
    if (s == "key") {
        std::string keys;
        for (const std::string& word : a)
            keys += word + " ";
        std::vector<TKeyStroke> strokes;
        std::string bad;
        if (!ParseKeyStrokes(keys, strokes, bad, arrangement)) {
            reason = "unknown key " + bad;
            return false;
        }
        if (strokes.empty()) {
            reason = "missing argument";
            return false;
        }
        return true;
    }
    // The entry is a caption or a 1-based position: "3" passes, "0" and "-1" fail, and text that
    // is not a number passes unchecked.
    if (s == "popup") {
        if (a[1].empty()) {
            reason = "empty entry";
            return false;
        }
        if (ParseInt(a[1], number) && number < 1) {
            reason = "entry numbers start at 1";
            return false;
        }
        return true;
    }
    if (s == "click")
        return numbers(0, 3) && modifiers(3);
    if (s == "clickxy")
        return numbers(0, 2) && modifiers(2);
    if (s == "drag")
        return numbers(0, 4) && modifiers(4);
    if (s == "clickin")
        return numbers(1, 2) && modifiers(3);
    // A note number from 0 to 127, with an optional second word that must be hold.
    if (s == "piano") {
        if (!numbers(0, 1))
            return false;
        if (number < 0 || number > 127) {
            reason = "note number outside 0..127: " + a[0];
            return false;
        }
        if (a.size() == 2 && a[1] != "hold") {
            reason = "expected hold, not " + a[1];
            return false;
        }
        return true;
    }
    if (s == "hold") {
        // Both orders of the two modifiers are accepted.
        static const std::set<std::string> states = { "none", "shift", "ctrl", "shift+ctrl", "ctrl+shift" };
        if (!states.count(a[0])) {
            reason = "unknown modifier state " + a[0];
            return false;
        }
        return true;
    }
    if (s == "choose") {
        if (a[0] != "font" && a[0] != "colour") {
            reason = "expected font or colour, not " + a[0];
            return false;
        }
        // cancel is accepted for either chooser and skips the form checks.
        if (a[1] == "cancel")
            return true;
        // Six hex digits as RRGGBB, checked as three bytes: FF8000 passes, while FF80 and FF800G
        // fail.
        if (a[0] == "colour") {
            if (a[1].size() != 6 || !IsHexByte(a[1].substr(0, 2)) || !IsHexByte(a[1].substr(2, 2))
                || !IsHexByte(a[1].substr(4, 2))) {
                reason = "colour is not RRGGBB: " + a[1];
                return false;
            }
            return true;
        }
        // A font is FAMILY,SIZE followed by style words: Arial,12,bold,italic passes; Arial alone,
        // ,12, Arial,0 and Arial,12,heavy fail.
        std::vector<std::string> parts;
        std::stringstream in(a[1]);
        for (std::string part; std::getline(in, part, ',');)
            parts.push_back(part);
        long long size = 0;
        if (parts.size() < 2 || parts[0].empty() || !ParseInt(parts[1], size) || size <= 0) {
            reason = "font is not FAMILY,SIZE[,italic][,bold][,underline]: " + a[1];
            return false;
        }
        for (size_t i = 2; i < parts.size(); ++i)
            if (parts[i] != "italic" && parts[i] != "bold" && parts[i] != "underline") {
                reason = "unknown font style " + parts[i];
                return false;
            }
        return true;
    }
    if (s == "dialog") {
        // The MIDI import takes the file it examines.
        if (a[0] == "MidiImport") {
            // MidiImport takes exactly one path after its name, and the FIELD=VALUE rule below
            // does not apply to it.
            if (a.size() != 2)
                reason = "expected dialog MidiImport PATH";
            return a.size() == 2;
        }
        // Other dialogs take FIELD=VALUE words with a non-empty field: =5 fails, and Key= passes
        // with an empty value.
        for (size_t i = 1; i < a.size(); ++i)
            if (a[i].find('=') == std::string::npos || a[i].front() == '=') {
                reason = "expected FIELD=VALUE, not " + a[i];
                return false;
            }
        return true;
    }
    if (s == "set") {
        static const std::set<std::string> properties
            = { "text", "checked", "currentIndex", "currentText", "value", "selected" };
        // The last dot splits the name from the property, so a.b.text names a.b with property
        // text; .text and a name without a dot fail.
        const size_t dot = a[0].rfind('.');
        if (dot == std::string::npos || dot == 0 || !properties.count(a[0].substr(dot + 1))) {
            reason = "expected NAME.PROP with PROP one of text, checked, currentIndex, currentText, value, "
                     "selected: "
                + a[0];
            return false;
        }
        return true;
    }
    if (s == "press") {
        if (a.size() == 2 && a[1] != "right") {
            reason = "expected right, not " + a[1];
            return false;
        }
        return true;
    }
    if (s == "wait") {
        if (!numbers(0, 1))
            return false;
        if (number < 0 || number > 3600000) {
            reason = "wait outside 0..3600000 ms: " + a[0];
            return false;
        }
        return true;
    }
    // All bytes come in one argument, separated by whitespace, as in "90 3C 64"; at least one byte
    // is needed.
    if (s == "midi") {
        std::stringstream in(a[0]);
        int count = 0;
        for (std::string byte; in >> byte; ++count)
            if (!IsHexByte(byte)) {
                reason = "not a hex byte: " + byte;
                return false;
            }
        if (count == 0) {
            reason = "no bytes";
            return false;
        }
        return true;
    }
    // Parsing the path here makes empty levels and bad #K numbers fail before the script runs.
    if (s == "menu") {
        std::vector<TMenuPathPart> parts;
        return SplitMenuPath(a[0], parts, reason);
    }
    // The arguments of these steps may not be empty; steps not handled above need nothing beyond
    // their argument count.
    if ((s == "save" || s == "open" || s == "png" || s == "file" || s == "expect" || s == "action")
        && a[0].empty()) {
        reason = "empty argument";
        return false;
    }
    return true;
}

} // namespace

// Accepts one leading + (std::from_chars does not) and needs the whole text consumed: "+12" and
// "-3" pass, while "12x", "", "+" and values outside long long fail.
bool ParseInt(const std::string& text, long long& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

// Splits at each "/" that has no backslash before it: A\/B/C gives the levels "A/B" and "C". A
// backslash before any other character stays in the caption.
bool SplitMenuPath(const std::string& path, std::vector<TMenuPathPart>& parts, std::string& reason)
{
    parts.clear();
    // Starting with one empty caption means that "", a leading "/", a trailing "/" and "//" each
    // leave an empty level, which fails below.
    std::vector<std::string> captions(1);
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '/')
            captions.back() += path[++i];
        else if (path[i] == '/')
            captions.emplace_back();
        else
            captions.back() += path[i];
    }
    for (const std::string& caption : captions) {
        if (caption.empty()) {
            reason = "empty menu level in " + path;
            return false;
        }
        TMenuPathPart part { caption, caption, 0 };
        // The last "#" counts only with text before it, a digit right after it and a whole number
        // for the rest. Save#2 gives Base Save and Number 2, while #2, Save#, Save#x and Save#2b
        // stay plain captions.
        const size_t hash = caption.rfind('#');
        long long number = 0;
        if (hash != std::string::npos && hash > 0 && hash + 1 < caption.size()
            && std::isdigit(static_cast<unsigned char>(caption[hash + 1])) && ParseInt(caption.substr(hash + 1), number)) {
            // Save#0 and Save#1000 fail instead of falling back to a plain caption.
            if (number < 1 || number > 999) {
                reason = "entry numbers run from 1: " + caption;
                return false;
            }
            part.Base = caption.substr(0, hash);
            part.Number = static_cast<int>(number);
        }
        parts.push_back(std::move(part));
    }
    return true;
}

// Flags are only set, never cleared, so mods should start cleared; bad gets the whole word, so
// shift+foo reports shift+foo.
bool ParseClickModifiers(const std::vector<std::string>& words, size_t first, TClickModifiers& mods,
    std::string& bad)
{
    for (size_t i = first; i < words.size(); ++i) {
        std::stringstream in(words[i]);
        // Each word may join modifiers with "+", as in shift+double; a doubled "+" yields an empty
        // part, which fails like an unknown word.
        for (std::string part; std::getline(in, part, '+');) {
            if (part == "shift")
                mods.Shift = true;
            else if (part == "ctrl")
                mods.Ctrl = true;
            else if (part == "double")
                mods.Double = true;
            else if (part == "right")
                mods.Right = true;
            else {
                bad = words[i];
                return false;
            }
        }
    }
    return true;
}

// steps is cleared first; on failure it holds the steps of the lines before the failing one.
bool ParseScript(const std::string& text, std::vector<TScriptStep>& steps, TScriptError& error, int arrangement)
{
    steps.clear();
    std::istringstream in(text);
    int lineNumber = 0;
    // lineNumber counts every line, blank and comment lines too, so error.Line and each step's
    // Line match the script as written.
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // A CR left by CRLF line ends would otherwise stick to the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        std::string reason;
        if (!SplitLine(line, words, reason))
            return Fail(error, lineNumber, reason);
        if (words.empty())
            continue;
        TScriptStep step;
        step.Line = lineNumber;
        step.Name = words.front();
        step.Args.assign(words.begin() + 1, words.end());
        // Unknown names and wrong argument counts are rejected before CheckArguments, which relies
        // on the count being in range.
        const auto arity = Arities().find(step.Name);
        if (arity == Arities().end())
            return Fail(error, lineNumber, "unknown step " + step.Name);
        if (step.Args.size() < arity->second.Min)
            return Fail(error, lineNumber, step.Name + ": missing argument");
        if (step.Args.size() > arity->second.Max)
            return Fail(error, lineNumber, step.Name + ": too many arguments");
        if (!CheckArguments(step, arrangement, reason))
            return Fail(error, lineNumber, step.Name + ": " + reason);
        steps.push_back(std::move(step));
    }
    return true;
}

} // namespace mvd::script
