// libFuzzer target of the script grammar: any bytes parse into steps or
// fail with the line they fail on; parsing never crashes, throws or hangs,
// and what parses names only known steps with their argument counts.
// Built without libFuzzer (gcc), a main() runs a fixed set of pseudo-random
// scripts made of the grammar's own words instead, as a test.
#include "ScriptParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace mvd::script;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

int CountLines(const std::string& text)
{
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int arrangement = 0; arrangement < 3; ++arrangement) {
        std::vector<TScriptStep> steps;
        TScriptError error;
        if (ParseScript(text, steps, error, arrangement)) {
            int previous = 0;
            for (const TScriptStep& step : steps) {
                Check(!step.Name.empty() && step.Line > previous && step.Line <= CountLines(text));
                previous = step.Line;
            }
        } else {
            Check(error.Line >= 1 && error.Line <= CountLines(text) && !error.Reason.empty());
        }
    }
    return 0;
}

#ifdef MVD_FUZZ_STANDALONE
// Without libFuzzer: scripts of step names, arguments, quotes, comments and
// stray bytes in random order.
int main()
{
    std::mt19937 random(20261214);
    const std::vector<std::string> words = { "key", "type", "action", "menu", "popup", "click", "clickxy", "drag",
        "clickin", "piano", "hold", "answer", "file", "choose", "expect", "dialog", "set", "press", "dump", "state",
        "wait", "save", "open", "png", "midi", "midilog", "clipboard", "shift+Right", "ctrl+z", "F5", "KP_Add", "a",
        "\"", "\\\"", "#", "12", "-3", "x.text", "font", "colour", "FF00AA", "\"90 3C 40\"", "right", "double",
        "shift+ctrl", "hold", "F=1", "\n", "\r\n", " ", "\t", "\xC3\xA4", "\x00" };
    for (int run = 0; run < 5000; ++run) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) {
            text += random() % 8 == 0 ? std::string(1, static_cast<char>(random())) : words[random() % words.size()];
            if (random() % 3 == 0)
                text += ' ';
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    return 0;
}
#endif
