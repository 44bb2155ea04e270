// libFuzzer target of the controls' text rules: random key sequences for
// the number edit and the bar frames, random texts for the bar-reference
// parser on a small voice. The caret and the selection must stay inside the
// text, the range getters within 1 to the bar count; nothing may crash,
// throw or hang. Built without libFuzzer (gcc), a main() runs a fixed set
// of pseudo-random inputs instead, as a test.
#include "BarReference.h"
#include "Hooks.h"
#include "NumberText.h"
#include "Voice.h"
#include "Work.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace mvd;

constexpr int VoiceBars = 12;

// Voice 0: twelve bars in three movements with outline marks and a pickup.
void BuildVoiceOnce()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    TVoice* v = CurrentWork().VoiceList.Add(CreateVoice());
    for (int i = 0; i < VoiceBars; ++i) {
        TBar* b = v->Bars.Add(CreateBar());
        b->Header.BarNumber = i % 4;
        b->Header.SectionFlags = i == 4 || i == 8 ? 1 : 0;
        b->Header.OutlineMark = static_cast<uint8_t>(i % 3);
    }
    MainWindowHooks().ShowMessage = [](const std::string&) {};
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

template <typename State>
void CheckSelection(const State& s)
{
    const int length = static_cast<int>(s.Text.size());
    Check(s.SelStart >= 0 && s.SelLength >= 0 && s.SelStart + s.SelLength <= length);
}

template <typename State>
void MoveCaret(State& s, uint8_t op)
{
    const int length = static_cast<int>(s.Text.size());
    s.SelStart = length == 0 ? 0 : op % (length + 1);
    s.SelLength = (op & 0x80) != 0 ? (length - s.SelStart) / 2 : 0;
}

void FuzzNumber(const uint8_t* data, size_t size)
{
    static const char16_t Alphabet[] = u"0123456789-Ee,.+ x\u202F";
    TNumberRules rules;
    rules.Decimals = size > 0 ? static_cast<int>(data[0] % 17) - 1 : -1;
    rules.Format = static_cast<TNumberFormat>(size > 1 ? data[1] % 4 : 0);
    rules.NilAllowed = size > 2 && (data[2] & 1) != 0;
    if (size > 3 && (data[3] & 1) != 0) {
        rules.DecimalSeparator = u'.';
        rules.ThousandsSeparator = (data[3] & 2) != 0 ? u'\u202F' : u',';
    }
    TNumberEditState s;
    s.Text = FormatNumber(0, rules);
    for (size_t i = 4; i < size && s.Text.size() < 4096; ++i) {
        const uint8_t op = data[i];
        switch (op % 8) {
        case 0:
            MoveCaret(s, static_cast<uint8_t>(op >> 3 | (op & 0x80)));
            break;
        case 1:
            if (s.SelLength > 0)
                DeleteNumberSelection(s, rules);
            else
                DeleteNumberChar(s, (op & 8) != 0, rules);
            break;
        case 2:
            RegroupThousands(s, rules, (op & 8) != 0);
            break;
        default:
            TypeNumberChar(s, Alphabet[(op >> 3) % (sizeof(Alphabet) / sizeof(char16_t) - 1)], rules);
            break;
        }
        CheckSelection(s);
    }
    const long double value = ReadNumberText(CleanNumberText(s.Text, rules), rules.DecimalSeparator);
    FormatNumber(value, rules);
    SaturateToInt32(value);
}

void FuzzBarText(const uint8_t* data, size_t size)
{
    TBarTextState s;
    s.Text = "1";
    for (size_t i = 0; i < size && s.Text.size() < 1024; ++i) {
        const uint8_t op = data[i];
        if (op < 16) {
            MoveCaret(s, static_cast<uint8_t>(op * 37 + i));
        } else if (op < 24) {
            DeleteBarReferenceChar(s);
        } else {
            if (!TypeBarReferenceChar(s, static_cast<char>(op))) {
                // The edit inserts the character itself.
                s.Text.replace(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength), 1,
                               static_cast<char>(op));
                ++s.SelStart;
                s.SelLength = 0;
            }
        }
        CheckSelection(s);
    }
    for (int voice : {-1, 0, 1}) {
        const int count = std::max(BarCountOfVoice(voice), 1);
        const int first = FirstBarOfRangeText(s.Text, voice);
        const int last = LastBarOfRangeText(s.Text, voice);
        Check(first >= 1 && first <= count && last >= 1 && last <= count);
    }
}

void FuzzParse(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(ParseBarReference(text, 0) >= 0);
    const int first = FirstBarOfRangeText(text, 0);
    const int last = LastBarOfRangeText(text, 0);
    Check(first >= 1 && first <= VoiceBars && last >= 1 && last <= VoiceBars);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BuildVoiceOnce();
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0:
        FuzzNumber(data + 1, size - 1);
        break;
    case 1:
        FuzzBarText(data + 1, size - 1);
        break;
    default:
        FuzzParse(data + 1, size - 1);
        break;
    }
    return 0;
}

#ifdef MVD_FUZZ_STANDALONE
// Without libFuzzer: a fixed run of pseudo-random inputs, biased toward the
// characters of the shorthand and of numbers.
int main()
{
    std::mt19937 random(20261213);
    const std::string likely = "0123456789SsGgMm#,-dDt\xA7 E";
    for (int run = 0; run < 3000; ++run) {
        std::vector<uint8_t> input(random() % 64 + 1);
        for (uint8_t& b : input)
            b = random() % 2 == 0 ? static_cast<uint8_t>(likely[random() % likely.size()]) : static_cast<uint8_t>(random());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
#endif
