/*
 * Reads the bar-reference shorthand against the voice list and rewrites it key by key.
 * ParseBarReference turns one end into a running number through the section, musical-bar and
 * outline-mark lookups, and the range helpers clamp both ends to the voice's bar count. The
 * chooser helpers go the other way, from a kind of count, a section and a number to a bar and to
 * shorthand. The typing and Delete rewrites first clamp the selection of a TBarTextState, then use
 * CurrentPart to edit only the part of the range the caret stands in.
 */
#include "BarReference.h"

#include "BarRangeText.h"
#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <string_view>

namespace mvd {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const TVoice* VoiceAt(int voice)
{
    const TStimmenListe& voices = VoiceList();
    // An index outside the list gives null, and each caller then falls back to 0 bars or section
    // 1.
    return voice >= 0 && voice < voices.Count() ? voices[voice] : nullptr;
}

// BarIndexFromSectionText answers 0 both for bar 0 and for nothing found;
// bar 0 itself tells which.
int MusicalBar(int section, int voice, int number)
{
    const int found = BarIndexFromSectionText(section, voice, number);
    if (found != 0)
        return found;
    const TVoice* v = VoiceAt(voice);
    // A bar index 0 is only possible in the first section, and only when the header of the voice's
    // first bar carries the wanted number.
    const bool barZero = v != nullptr && !v->Bars.Empty() && number >= 1 && section <= 1
        && v->Bars[0]->Header.BarNumber == number;
    return barZero ? 0 : -1;
}

// Running number of a found bar index, 0 for nothing found (-1).
int RunningNumber(int index)
{
    return index < 0 ? 0 : index + 1;
}

// The current part of a range text: the lower part while the caret stands
// before the first "-" (or there is none), else the upper part.
struct TPart {
    bool Lower = true;
    int Start = 0;      // index of its first character
    int End = 0;        // index behind its last character
    std::string Before; // the lower part (the whole text without "-")
    std::string After;  // the upper part (the whole text without "-")
};

TPart CurrentPart(const TBarTextState& s)
{
    TPart p;
    const std::string& t = s.Text;
    const size_t dash = t.find('-');
    if (dash == std::string::npos) {
        p.End = static_cast<int>(t.size());
        p.Before = p.After = t;
        return p;
    }
    p.Before = t.substr(0, dash);
    p.After = t.substr(dash + 1);
    // A caret standing right on the dash still counts as lower. In "S1#3-S2,3", a caret at 2 gives
    // Start 0 and End 4, and a caret at 6 gives Start 5 and End 9.
    p.Lower = s.SelStart <= static_cast<int>(dash);
    p.Start = p.Lower ? 0 : static_cast<int>(dash) + 1;
    p.End = p.Lower ? static_cast<int>(dash) : static_cast<int>(t.size());
    return p;
}

// Index just behind the first token in the current part, or -1.
int TokenInPart(const TBarTextState& s, const TPart& part, char token)
{
    // The search starts at the part's start, and a hit at or past End belongs to the other part,
    // so it is refused.
    const size_t found = s.Text.find(token, static_cast<size_t>(part.Start));
    return found != std::string::npos && static_cast<int>(found) < part.End ? static_cast<int>(found) + 1 : -1;
}

// Selects the digits from the index on (a bare caret when there are none).
void SelectNumberAt(TBarTextState& s, int index)
{
    s.SelStart = index;
    s.SelLength = CountDigitsAt(s.Text, index + 1);
}

// Replaces the current part by a reference such as "G1" and selects its
// digit at digitOffset.
void ReplacePart(TBarTextState& s, const TPart& part, const std::string& reference, int digitOffset)
{
    if (part.Lower) {
        s.Text = reference + "-" + part.After;
        s.SelStart = digitOffset;
    } else {
        s.Text = part.Before + "-" + reference;
        // In "3-G2" with "#1" and digitOffset 1, the text becomes "3-#1" and SelStart becomes
        // 1+1+1 = 3, selecting the new digit.
        s.SelStart = static_cast<int>(part.Before.size()) + 1 + digitOffset;
    }
    s.SelLength = 1;
}

// Replaces the first from in the current part by to; the index behind it,
// or -1 when the part holds neither.
int SwapMark(TBarTextState& s, const TPart& part, char from, char to)
{
    const int behindFrom = TokenInPart(s, part, from);
    if (behindFrom >= 0)
        s.Text[static_cast<size_t>(behindFrom - 1)] = to;
    // The search runs again for to, so an earlier to in the part wins over the one just written.
    return TokenInPart(s, part, to);
}

// "S" with "#" or ",": the mark is made the wanted one, added at the end of
// the current part when missing, and the number behind it selected.
void SectionCount(TBarTextState& s, const TPart& part, char wanted, char other, bool addWhenMissing)
{
    int behind = SwapMark(s, part, other, wanted);
    if (behind < 0) {
        if (!addWhenMissing)
            return;
        // At the end of the current part: the end of the whole text would
        // put the count into the other end of the range.
        s.Text.insert(static_cast<size_t>(part.End), std::string(1, wanted) + "1");
        // For lower part "S2" of "S2-5" and wanted '#', "#1" goes in at 2, giving "S2#1-5" with
        // the number selected from index 3.
        behind = part.End + 1;
    }
    SelectNumberAt(s, behind);
}

// Back to the running count within the current part.
void RunningCount(TBarTextState& s, const TPart& part)
{
    const int behindHash = TokenInPart(s, part, '#');
    int caret = part.Start;
    if (behindHash >= 0) {
        // Only the '#' is removed, so "#12" becomes "12", and the caret goes where the '#' stood
        // to select the number now in its place.
        s.Text.erase(static_cast<size_t>(behindHash - 1), 1);
        caret = behindHash - 1;
    }
    SelectNumberAt(s, caret);
}

bool HasGOrM(const TBarTextState& s, const TPart& part)
{
    return TokenInPart(s, part, 'G') >= 0 || TokenInPart(s, part, 'M') >= 0;
}

// Characters that can have no place in a reference.
bool IsRefused(char ch)
{
    static constexpr std::string_view Refused = " !\"$%&()*+./:<=>?^\xB0\xB4\xC4\xD6\xDC\xE4\xF6\xFC";
    if (Refused.find(ch) != std::string_view::npos)
        return true;
    const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    // A true answer makes TypeBarReferenceChar drop the byte. Letters other than D, G, M, S and T
    // are refused, while digits and unlisted bytes go to the edit unchanged.
    return upper >= 'A' && upper <= 'Z' && std::string_view("DGMST").find(upper) == std::string_view::npos;
}

} // namespace

int ParseBarReference(const std::string& text, int voice)
{
    // A found separator gives a non-zero position, which ParseNumberAt reads the number behind. An
    // "S" is checked first, so "S2G1" asks for outline mark 1 in section 2, not in section 0.
    const int s = FindRangeSeparator("S", text, 1);
    if (s != 0) {
        const int section = ParseNumberAt(text, s);
        if (const int hash = FindRangeSeparator("#", text, 1); hash != 0)
            return RunningNumber(MusicalBar(section, voice, ParseNumberAt(text, hash)));
        if (const int comma = FindRangeSeparator(",", text, 1); comma != 0)
            return RunningNumber(MusicalBar(section, voice, ParseNumberAt(text, comma)));
        if (const int g = FindRangeSeparator("G", text, 1); g != 0)
            return RunningNumber(FindOutlineMarkInSection(section, voice, ParseNumberAt(text, g)));
        // A bare "Sm" names the first bar of that section.
        return RunningNumber(FirstBarOfSection(voice, section));
    }
    if (const int g = FindRangeSeparator("G", text, 1); g != 0)
        return RunningNumber(FindOutlineMarkInSection(0, voice, ParseNumberAt(text, g)));
    if (FindRangeSeparator("M", text, 1) != 0)
        return 0;
    if (const int hash = FindRangeSeparator("#", text, 1); hash != 0) {
        const TVoice* v = VoiceAt(voice);
        // A "#k" without a section counts within the section of the bar at Cursor.Taak, and within
        // section 1 when the voice is missing.
        const int section = v != nullptr ? SectionIndexOfBar(v, Cursor.Taak) : 1;
        return RunningNumber(MusicalBar(section, voice, ParseNumberAt(text, hash)));
    }
    if (text.empty())
        return 0;
    // A plain number is taken as a running number without a lookup, so it can exceed the bar count
    // until the range helpers clamp it.
    return ParseNumberAt(text, 1);
}

int BarCountOfVoice(int voice)
{
    const TVoice* v = VoiceAt(voice);
    return v != nullptr ? v->Bars.Count() : 0;
}

int FirstBarOfRangeText(const std::string& text, int voice)
{
    const int count = std::max(BarCountOfVoice(voice), 1);
    const int bar = ParseBarReference(RangeTextFirst(text, "-"), voice);
    // A 0 for nothing found is raised to 1. With 10 bars, "3-15" gives 3 here.
    return std::clamp(bar, 1, count);
}

int LastBarOfRangeText(const std::string& text, int voice)
{
    const int count = std::max(BarCountOfVoice(voice), 1);
    const int bar = ParseBarReference(RangeTextRest(text, "-"), voice);
    // A 0 from an open or unfound upper end becomes the last bar. With 10 bars, "3-15" gives 10.
    return bar < 1 ? count : std::min(bar, count);
}

int ChooserBar(int kind, int section, int number, int voice, int previous)
{
    switch (kind) {
    case CountRunning:
        // A running number is passed through unchecked.
        return number;
    case CountMusical:
        return RunningNumber(MusicalBar(section, voice, number));
    case CountOutlineMark:
        return RunningNumber(FindOutlineMarkInSection(section, voice, number));
    default:
        return previous;
    }
}

std::string ChooserReference(int kind, int section, const std::string& number)
{
    const std::string s = "S" + std::to_string(section);
    switch (kind) {
    case CountRunning:
        return number;
    case CountMusical:
        // Kind musical with section 2 and number "7" gives "S2,7". Section 0 gives "#7", which
        // ParseBarReference reads in the cursor's section.
        return section != 0 ? s + "," + number : "#" + number;
    case CountOutlineMark:
        return section != 0 ? s + "G" + number : "G" + number;
    default:
        return "M" + number;
    }
}

int SectionCountOfVoice(int voice)
{
    const TVoice* v = VoiceAt(voice);
    // The section of the last bar is the count. A missing or empty voice counts as 1.
    return v != nullptr && !v->Bars.Empty() ? SectionIndexOfBar(v, v->Bars.Count() - 1) : 1;
}

int SectionOfRunningBar(int voice, int bar)
{
    const TVoice* v = VoiceAt(voice);
    // The running number minus one is the bar index, floored at 0 so that bar 0 or less looks up
    // the first bar.
    return v != nullptr ? SectionIndexOfBar(v, std::max(bar - 1, 0)) : 1;
}

bool TypeBarReferenceChar(TBarTextState& s, char ch)
{
    s.SelStart = std::clamp(s.SelStart, 0, static_cast<int>(s.Text.size()));
    // The selection is clamped so that every later index stays inside the text.
    s.SelLength = std::clamp(s.SelLength, 0, static_cast<int>(s.Text.size()) - s.SelStart);
    const TPart part = CurrentPart(s);
    switch (ch) {
    case 's':
    case 'S':
        if (const int behind = TokenInPart(s, part, 'S'); behind >= 0) {
            SelectNumberAt(s, behind);
        } else if (HasGOrM(s, part)) {
            ReplacePart(s, part, "S1,1", 1);
        } else {
            const bool digitFirst = part.Start < part.End && IsDigit(s.Text[static_cast<size_t>(part.Start)]);
            // With lower part "12" of "12-20", "S1," is inserted to give "S1,12-20", which keeps
            // 12 as a musical count in section 1. The section digit is then selected.
            s.Text.insert(static_cast<size_t>(part.Start), digitFirst ? "S1," : "S1");
            s.SelStart = part.Start + 1;
            s.SelLength = 1;
        }
        return true;
    case 'd':
    case 'D':
    case 't':
    case 'T':
    case '\xA7': // "§"
        // A G or M part becomes a plain "1". In a section part the count is turned to ','.
        // Otherwise any '#' is dropped, back to a running count.
        if (HasGOrM(s, part))
            ReplacePart(s, part, "1", 0);
        else if (TokenInPart(s, part, 'S') >= 0)
            SectionCount(s, part, ',', '#', true);
        else
            RunningCount(s, part);
        return true;
    case '#':
        if (HasGOrM(s, part)) {
            ReplacePart(s, part, "#1", 1);
        } else if (TokenInPart(s, part, 'S') >= 0) {
            SectionCount(s, part, '#', ',', true);
        } else if (const int behind = TokenInPart(s, part, '#'); behind >= 0) {
            // A second "#" would make the reference unreadable.
            SelectNumberAt(s, behind);
        } else {
            // The new '#' sits before the part's number, so "12" becomes "#12" with 12 selected.
            s.Text.insert(static_cast<size_t>(part.Start), 1, '#');
            SelectNumberAt(s, part.Start + 1);
        }
        return true;
    case ',':
        if (HasGOrM(s, part))
            ReplacePart(s, part, "S1,1", 1);
        else if (TokenInPart(s, part, 'S') >= 0)
            SectionCount(s, part, ',', '#', false);
        else
            RunningCount(s, part);
        return true;
    case 'g':
    case 'G':
    case 'm':
    case 'M': {
        const char mark = ch == 'g' || ch == 'G' ? 'G' : 'M';
        if (const int behind = TokenInPart(s, part, mark); behind >= 0)
            SelectNumberAt(s, behind);
        else
            ReplacePart(s, part, std::string(1, mark) + "1", 1);
        return true;
    }
    case '-': {
        const size_t dash = s.Text.find('-');
        if (dash == std::string::npos) {
            // The text never gets a second dash: a dash only moves the caret behind the existing
            // one.
            s.Text += '-';
            s.SelStart = static_cast<int>(s.Text.size());
        } else {
            s.SelStart = static_cast<int>(dash) + 1;
        }
        s.SelLength = 0;
        return true;
    }
    default:
        // Every case above returns true, so the edit itself never inserts S, D, T, G, M, '#', ','
        // or '-'.
        return IsRefused(ch);
    }
}

void DeleteBarReferenceChar(TBarTextState& s)
{
    std::string& t = s.Text;
    const int length = static_cast<int>(t.size());
    s.SelStart = std::clamp(s.SelStart, 0, length);
    s.SelLength = std::clamp(s.SelLength, 0, length - s.SelStart);
    if (s.SelLength > 0) {
        const std::string selected = t.substr(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength));
        const bool toEnd = s.SelStart + s.SelLength == length;
        t.erase(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength));
        s.SelLength = 0;
        // A deleted dash is put back so the text stays a range. When the selection ran to the end,
        // a trailing mark without a number instead gets a '1', as when "G-" becomes "G1".
        if (selected.find('-') != std::string::npos) {
            if (toEnd) {
                if (t.empty() || !IsDigit(t.back()))
                    t += '1';
            } else {
                // Deleting "3-" from "3-5" leaves "5" and becomes "-5".
                t.insert(static_cast<size_t>(s.SelStart), 1, '-');
            }
        }
        s.SelStart = std::min(s.SelStart, static_cast<int>(t.size()));
        return;
    }
    const int c = s.SelStart;
    if (c >= length)
        return;
    const TPart part = CurrentPart(s);
    const char ch = t[static_cast<size_t>(c)];
    if (ch == '#') {
        // In a section part, '#' turns into ',' so that "S2#3" stays a musical count, "S2,3".
        if (TokenInPart(s, part, 'S') >= 0)
            t[static_cast<size_t>(c)] = ',';
        else
            t.erase(static_cast<size_t>(c), 1);
    } else if (IsDigit(ch)) {
        const bool digitNext = c + 1 < length && IsDigit(t[static_cast<size_t>(c + 1)]);
        const bool digitBefore = c > 0 && IsDigit(t[static_cast<size_t>(c - 1)]);
        if (digitNext || digitBefore) {
            t.erase(static_cast<size_t>(c), 1);
        } else if (c == 0 || std::string_view("#,GMS").find(t[static_cast<size_t>(c - 1)]) != std::string_view::npos) {
            t[static_cast<size_t>(c)] = '1';
            s.SelLength = 1;
        }
    } else if (ch == 'S') {
        // The 'S', the digits behind it and one following ',' go together, so "S2,7" becomes the
        // running count "7".
        int end = c + 1 + CountDigitsAt(t, c + 2);
        if (end < length && t[static_cast<size_t>(end)] == ',')
            ++end;
        t.erase(static_cast<size_t>(c), static_cast<size_t>(end - c));
    } else if (ch == 'G' || ch == 'M') {
        // Only the letter goes, so "G3" becomes the running count "3". Any other character, the
        // dash included, stays.
        t.erase(static_cast<size_t>(c), 1);
    }
}

} // namespace mvd
