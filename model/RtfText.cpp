/*
 * Splits an RTF document into tokens in one pass, then gathers the visible text into runs with the
 * byte ranges they occupy. Every Add moves m_pos to the end of its token, so each branch of Run
 * consumes at least one byte. The hidden flag is pushed at each '{' and restored at '}', so hiding
 * lasts exactly as long as its group. Only the first token after a '{' may switch hiding on.
 */
#include "RtfText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace mvd {

namespace {

// These words hide their group only when they are its first token: "{\info ...}" is hidden, while
// "{abc\info}" is not.
constexpr std::array<std::string_view, 19> HiddenDestinations = {
    "fonttbl",
    "colortbl",
    "stylesheet",
    "info",
    "pict",
    "object",
    "objdata",
    "listtable",
    "listoverridetable",
    "revtbl",
    "rsidtbl",
    "generator",
    "filetbl",
    "themedata",
    "colorschememapping",
    "latentstyles",
    "datastore",
    "xmlnstbl",
    "fldinst",
};

// Tests ASCII letters only, independent of locale, so bytes above 127 never extend a control word.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for any character that is not a hex digit; 'B' and 'b' both give 11.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

class TTokenizer {
public:
    explicit TTokenizer(std::string_view rtf)
        : m_rtf(rtf)
    {
    }

    std::vector<TRtfToken> Run()
    {
        while (m_pos < m_rtf.size()) {
            const char c = m_rtf[m_pos];
            // Line breaks of the file are skipped without a token, so text on either side of them
            // stays in one run.
            if (c == '\r' || c == '\n') {
                ++m_pos;
                continue;
            }
            if (c == '{')
                OpenGroup();
            else if (c == '}')
                CloseGroup();
            else if (c == '\\')
                ReadEscape();
            else
                AddText(m_pos, m_pos + 1, c);
        }
        return std::move(m_tokens);
    }

private:
    TRtfToken& Add(TRtfTokenKind kind, size_t begin, size_t end)
    {
        TRtfToken& t = m_tokens.emplace_back();
        t.Kind = kind;
        t.Begin = begin;
        t.End = end;
        t.InDocumentText = !m_hidden;
        m_pos = end;
        return t;
    }

    void AddText(size_t begin, size_t end, char c)
    {
        // Once text has appeared, no later token of this group can hide it.
        m_atGroupStart = false;
        Add(TRtfTokenKind::Text, begin, end).Char = c;
    }

    void OpenGroup()
    {
        // The '{' is added before the state is pushed, so it takes the visibility of the enclosing
        // group.
        Add(TRtfTokenKind::GroupOpen, m_pos, m_pos + 1);
        m_hiddenStack.push_back(m_hidden);
        m_atGroupStart = true;
    }

    void CloseGroup()
    {
        // An unmatched '}' leaves the hidden state as it is. The '}' token takes the restored,
        // enclosing state.
        if (!m_hiddenStack.empty()) {
            m_hidden = m_hiddenStack.back();
            m_hiddenStack.pop_back();
        }
        m_atGroupStart = false;
        Add(TRtfTokenKind::GroupClose, m_pos, m_pos + 1);
    }

    // A destination that shows no text hides its whole group; the word or
    // "\*" that opens it is already part of the hidden stretch.
    void HideGroupWhen(bool hidden)
    {
        if (m_atGroupStart && hidden)
            m_hidden = true;
        m_atGroupStart = false;
        // The token was added under the old state, so its flag is corrected to the new one.
        m_tokens.back().InDocumentText = !m_hidden;
    }

    void ReadEscape()
    {
        const size_t begin = m_pos;
        // A backslash as the last byte becomes a one-byte symbol instead of reading past the end.
        if (begin + 1 >= m_rtf.size()) {
            Add(TRtfTokenKind::ControlSymbol, begin, begin + 1).Char = '\\';
            HideGroupWhen(false);
            return;
        }
        const char next = m_rtf[begin + 1];
        if (IsLetter(next)) {
            ReadControlWord(begin);
        } else if (next == '\\' || next == '{' || next == '}') {
            AddText(begin, begin + 2, next);
        } else if (next == '\'' && IsHexEscape(begin)) {
            // "\'e9" gives 14 * 16 + 9 = 233, stored as one byte. An invalid pair such as "\'zz"
            // falls through to the symbol branch, and its two letters become text.
            AddText(begin, begin + 4,
                static_cast<char>(HexValue(m_rtf[begin + 2]) * 16 + HexValue(m_rtf[begin + 3])));
        } else {
            Add(TRtfTokenKind::ControlSymbol, begin, begin + 2).Char = next;
            HideGroupWhen(next == '*');
        }
    }

    bool IsHexEscape(size_t begin) const
    {
        return begin + 3 < m_rtf.size() && HexValue(m_rtf[begin + 2]) >= 0 && HexValue(m_rtf[begin + 3]) >= 0;
    }

    void ReadControlWord(size_t begin)
    {
        size_t p = begin + 1;
        while (p < m_rtf.size() && IsLetter(m_rtf[p]))
            ++p;
        const std::string_view word = m_rtf.substr(begin + 1, p - begin - 1);
        bool hasParam = false;
        int64_t param = 0;
        bool negative = false;
        if (p + 1 < m_rtf.size() && m_rtf[p] == '-' && IsDigit(m_rtf[p + 1])) {
            negative = true;
            ++p;
        }
        while (p < m_rtf.size() && IsDigit(m_rtf[p])) {
            hasParam = true;
            // Clamping at each digit prevents overflow: "\fs99999999999" gives 2147483647, or
            // -2147483647 with a minus sign.
            param = std::min<int64_t>(param * 10 + (m_rtf[p] - '0'), std::numeric_limits<int32_t>::max());
            ++p;
        }
        if (p < m_rtf.size() && m_rtf[p] == ' ')
            ++p;
        if (word == "bin" && hasParam && !negative)
            p = std::min(m_rtf.size(), p + static_cast<size_t>(param));
        TRtfToken& t = Add(TRtfTokenKind::ControlWord, begin, p);
        t.Word = word;
        t.HasParam = hasParam;
        t.Param = static_cast<int32_t>(negative ? -param : param);
        HideGroupWhen(std::find(HiddenDestinations.begin(), HiddenDestinations.end(), word)
            != HiddenDestinations.end());
    }

    std::string_view m_rtf;
    size_t m_pos = 0;
    bool m_hidden = false;
    bool m_atGroupStart = false;
    std::vector<bool> m_hiddenStack;
    std::vector<TRtfToken> m_tokens;
};

// Every token has at least one byte, so End - 1 is in range. A word such as "\par" directly
// followed by text ends in 'r' and returns true.
bool EndsWithoutDelimiter(const TRtfToken& t, std::string_view rtf)
{
    return t.Kind == TRtfTokenKind::ControlWord && rtf[t.End - 1] != ' ';
}

} // namespace

bool IsRtfDocument(std::string_view bytes)
{
    return bytes.substr(0, 5) == "{\\rtf";
}

std::vector<TRtfToken> TokenizeRtf(std::string_view rtf)
{
    return TTokenizer(rtf).Run();
}

std::vector<TRtfTextRun> RtfTextRuns(std::string_view rtf)
{
    std::vector<TRtfTextRun> runs;
    const std::vector<TRtfToken> tokens = TokenizeRtf(rtf);
    bool inRun = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TRtfToken& t = tokens[i];
        if (t.Kind != TRtfTokenKind::Text || !t.InDocumentText) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            TRtfTextRun& run = runs.emplace_back();
            run.Begin = t.Begin;
            run.NeedsDelimiter = i > 0 && EndsWithoutDelimiter(tokens[i - 1], rtf);
            inRun = true;
        }
        runs.back().End = t.End;
        // Text holds decoded characters, so its length can be less than End - Begin: "\'e9" is
        // four bytes but one character.
        runs.back().Text += t.Char;
    }
    return runs;
}

} // namespace mvd
