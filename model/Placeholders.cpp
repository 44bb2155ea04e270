/*
 * Expands the angle-bracket placeholders of header, footer and title documents, and turns
 * documents into one-line plain text. ExpandHeaderFooterPlaceholders picks the path. An RTF
 * document is split into text runs, every candidate placeholder is gathered from all runs first,
 * and each one that has a value is replaced in every run; only changed runs are re-escaped into
 * the RTF. Any other document is handled as one text. Values come from the work header, the
 * voices' verses, the chosen layout, the page and a replaceable clock. The one-line summary goes
 * through an RTF export that tracks groups and Unicode fallback counts.
 */
#include "Placeholders.h"

#include "Cp1252.h"
#include "Layout.h"
#include "OlderTextItems.h"
#include "RtfText.h"
#include "SystemDefLookups.h"
#include "TextRoutines.h"
#include "Work.h"

#include <algorithm>
#include <chrono>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

namespace mvd {

namespace {

// Placeholders longer than this are never searched for, so the text is left unchanged.
constexpr size_t MaxPlaceholderLength = 99;
constexpr char CarriageReturn = '\r';

TPlaceholderTime SystemTime()
{
    // localtime_r counts years from 1900 and months from 0, hence the two corrections below.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min };
}

// Every date and time placeholder reads through this pointer; SetPlaceholderClock swaps it, and
// nullptr there puts SystemTime back.
TPlaceholderTime (*Clock)() = SystemTime;

char UpperAscii(char c)
{
    // Only ASCII letters change, so letters above 127 must match in their exact case.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view upperPlaceholder)
{
    // The caller passes a slice as long as the upper-cased placeholder; each byte of the slice is
    // upper-cased and compared with the same byte of the placeholder.
    for (size_t i = 0; i < text.size(); ++i)
        if (UpperAscii(text[i]) != upperPlaceholder[i])
            return false;
    return true;
}

// Works written on Windows keep backslashes in their paths.
size_t FileNameStart(const std::string& path)
{
    // Either separator ends the folder part: for "C:\Works\Song.mvd" the file name starts at index
    // 9.
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string TwoDigits(int value)
{
    std::array<char, 16> buffer {};
    // Pads to two digits, so 7 gives "07" and 12 stays "12".
    std::snprintf(buffer.data(), buffer.size(), "%02d", value);
    return buffer.data();
}

std::string DateText(const TPlaceholderTime& t)
{
    std::array<char, 32> buffer {};
    // Day and month are padded to two digits and the year to four, separated by dots.
    std::snprintf(buffer.data(), buffer.size(), "%02d.%02d.%04d", t.Day, t.Month, t.Year);
    return buffer.data();
}

// Layout is null when the index named no layout, and the layout placeholders then get no value.
struct TExpansion {
    const TLayout* Layout = nullptr;
    int Page = 0;
};

const TLayout* LayoutAt(int layout)
{
    const TLayoutList& layouts = LayoutList();
    // Any index outside the list, -1 included, gives nullptr.
    return layout >= 0 && layout < layouts.Count() ? layouts[layout] : nullptr;
}

// The voice of the first staff of the sheet that the layout's first system
// line uses.
const TVoice* FirstLineVoice(const TLayout* layout)
{
    if (!layout)
        return nullptr;
    const TLayoutItemList& items = layout->Items;
    // Only the first system line is looked at; if its sheet is missing or has no staves the result
    // is nullptr, even when later lines would have one.
    for (int i = 0; i < items.Count(); ++i) {
        if (items[i]->Kind != ItemSystemLine)
            continue;
        const TSystemDef* sheet = FindSystemDefOfLine(items, i, 0);
        if (!sheet || sheet->Staves.Empty())
            return nullptr;
        const int voice = sheet->Staves[0]->Voice;
        return voice >= 0 && voice < VoiceList().Count() ? VoiceList()[voice] : nullptr;
    }
    return nullptr;
}

// "<STRv,n>": verse n - 1 of voice v, both counted from 1.
std::optional<std::string> VerseValue(const std::string& upper)
{
    const size_t comma = upper.find(',');
    // A candidate holds only its leading "<", so "<STR" can only stand at the front; a candidate
    // without a comma gets no value.
    if (upper.rfind("<STR", 0) != 0 || comma == std::string::npos)
        return std::nullopt;
    std::string countText = upper.substr(comma + 1);
    // Trailing spaces and the closing ">" are cut from the count, so "<STR2,3 >" reads the count
    // "3".
    while (!countText.empty() && (countText.back() == ' ' || countText.back() == '>'))
        countText.pop_back();
    const int voice = StrToIntTruncated(upper.substr(4, comma - 4)) - 1;
    const int n = StrToIntTruncated(countText);
    // Counts of 1 or less name no verse, and voice numbers outside the voice list give nothing;
    // "<STR2,3>" is voice index 1 with n 3 and reads Verses[1] once the voice has at least two
    // verses.
    if (voice < 0 || voice >= VoiceList().Count() || n <= 1)
        return std::nullopt;
    const std::vector<std::string>& verses = VoiceList()[voice]->Verses;
    if (static_cast<int>(verses.size()) < n - 1)
        return std::nullopt;
    return verses[static_cast<size_t>(n - 2)];
}

std::optional<std::string> WorkValue(const std::string& upper)
{
    const TWorkHeader& h = WorkHeader();
    // For the path "C:\Works\Song.mvd", "<DATEI>" gives "Song.mvd" and "<PFAD>" gives "C:\Works\"
    // with its trailing separator; a path without a separator is all file name with an empty
    // folder.
    if (upper == "<DATEIPFAD>")
        return h.FilePath;
    if (upper == "<DATEI>")
        return h.FilePath.substr(FileNameStart(h.FilePath));
    if (upper == "<PFAD>")
        return h.FilePath.substr(0, FileNameStart(h.FilePath));
    const std::pair<const char*, const std::string*> texts[] = {
        { "<WERK>", &h.Title },
        { "<KOMPONIST>", &h.Composer },
        { "<BEARBEITER>", &h.Arranger },
        { "<SETZER>", &h.Setter },
        { "<NUMMER>", &h.Number },
        { "<BESETZUNG>", &h.Instrumentation },
    };
    // Compared with the upper-cased candidate, so any case of these names matches; an empty work
    // field still counts as a value and removes the placeholder.
    for (const auto& [name, value] : texts)
        if (upper == name)
            return *value;
    return std::nullopt;
}

std::optional<std::string> PlaceholderValue(const std::string& candidate, const TExpansion& expansion)
{
    // The candidate is upper-cased once here, so every lookup ignores case; nullopt leaves the
    // placeholder in the text as written.
    const std::string upper = UpperAscii(candidate);
    // Any candidate containing "<STR" is decided by VerseValue alone, even when it names no verse.
    if (upper.find("<STR") != std::string::npos)
        return VerseValue(upper);
    if (std::optional<std::string> value = WorkValue(upper))
        return value;
    // "<DATUM>" and "<ZEIT>" each ask the clock anew; "<ZEIT>" zero-pads hours and minutes, so
    // 9:05 gives "09:05".
    if (upper == "<DATUM>")
        return DateText(Clock());
    if (upper == "<ZEIT>") {
        const TPlaceholderTime t = Clock();
        return TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute);
    }
    if (upper == "<SEITE>")
        return std::to_string(expansion.Page);
    // "<LAYOUT>", "<STIMME>" and "<INSTRUMENT>" get no value without a layout, and the last two
    // also get none without a voice on its first system line.
    if (upper == "<LAYOUT>" && expansion.Layout)
        return expansion.Layout->LayoutName;
    if (upper == "<STIMME>" || upper == "<INSTRUMENT>") {
        const TVoice* voice = FirstLineVoice(expansion.Layout);
        if (voice)
            return upper == "<STIMME>" ? voice->Header.Name : voice->Header.InstrumentName;
    }
    return std::nullopt;
}

// Every stretch from a "<" to the next ">" of the texts, each once, in the
// order they first appear; a "<" inside a stretch starts it anew.
std::vector<std::string> CollectCandidates(const std::vector<std::string>& texts)
{
    std::vector<std::string> candidates;
    for (const std::string& text : texts) {
        size_t start = std::string::npos;
        for (size_t i = 0; i < text.size(); ++i) {
            // A later "<" restarts the candidate, so "a<b<WERK>c>" yields only "<WERK>"; the final
            // ">" has no open "<" and is ignored.
            if (text[i] == '<') {
                start = i;
            } else if (text[i] == '>' && start != std::string::npos) {
                std::string candidate = text.substr(start, i - start + 1);
                // Duplicates are kept out by exact bytes, so "<werk>" and "<WERK>" both stay, but
                // the first replacement already covers both because replacing ignores case.
                if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
                    candidates.push_back(std::move(candidate));
                start = std::string::npos;
            }
        }
    }
    return candidates;
}

// Candidates are gathered before any is replaced, so a value that itself
// holds a placeholder is expanded only when the document held it too.
void ExpandTexts(std::vector<std::string>& texts, const TExpansion& expansion)
{
    for (const std::string& candidate : CollectCandidates(texts)) {
        const std::optional<std::string> value = PlaceholderValue(candidate, expansion);
        if (!value)
            continue;
        // Each candidate is replaced in every text before the next candidate is looked at.
        for (std::string& text : texts)
            ExpandPlaceholdersInStream(candidate, *value, text);
    }
}

std::string ExpandRtf(const std::string& rtf, const TExpansion& expansion)
{
    // Each run carries its byte range Begin..End in the RTF and its decoded text; runs must stand
    // in order without overlap, since the loop appends the bytes between one run's End and the
    // next one's Begin.
    const std::vector<TRtfTextRun> runs = RtfTextRuns(rtf);
    std::vector<std::string> texts;
    texts.reserve(runs.size());
    for (const TRtfTextRun& run : runs)
        texts.push_back(run.Text);
    ExpandTexts(texts, expansion);

    std::string out;
    out.reserve(rtf.size());
    size_t pos = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TRtfTextRun& run = runs[i];
        out.append(rtf, pos, run.Begin - pos);
        // An unchanged run is copied as its original bytes, keeping its own escapes; only a
        // changed run is re-escaped.
        if (texts[i] == run.Text) {
            out.append(rtf, run.Begin, run.End - run.Begin);
        } else {
            // RTF ends a control word at a space, so the space keeps the new text from being read
            // as part of a control word written just before the run.
            if (run.NeedsDelimiter)
                out += ' ';
            out += RtfEscape(texts[i]);
        }
        pos = run.End;
    }
    // Copies the tail after the last run, or the whole document when it has no runs.
    out.append(rtf, pos, std::string::npos);
    return out;
}

// Plain-text forms of the control words and symbols that stand for a
// character.
std::optional<char> SpecialCharacter(const TRtfToken& t)
{
    // Only the two control symbols and the listed control words give a character; any other
    // control word adds nothing to the export.
    if (t.Kind == TRtfTokenKind::ControlSymbol) {
        switch (t.Char) {
        case '~':
            return '\xA0';
        case '_':
            return '-';
        default:
            return std::nullopt;
        }
    }
    const std::pair<std::string_view, char> words[] = {
        { "tab", '\t' },
        { "emdash", '\x97' },
        { "endash", '\x96' },
        { "bullet", '\x95' },
        { "lquote", '\x91' },
        { "rquote", '\x92' },
        { "ldblquote", '\x93' },
        { "rdblquote", '\x94' },
        { "emspace", ' ' },
        { "enspace", ' ' },
    };
    for (const auto& [word, c] : words)
        if (t.Word == word)
            return c;
    return std::nullopt;
}

char UnicodeCharacter(int32_t param)
{
    // RTF writes code points above 32767 as negative 16-bit values, so 65536 is added and -4064
    // becomes 61472; a code point with no Windows-1252 byte becomes "?".
    const int code = UnicodeToCp1252(static_cast<char32_t>(param < 0 ? param + 65536 : param));
    return code < 0 ? '?' : static_cast<char>(code);
}

bool IsLineBreak(const TRtfToken& t)
{
    // A backslash followed by a line end in the RTF source also counts as a paragraph end.
    if (t.Kind == TRtfTokenKind::ControlSymbol)
        return t.Char == '\r' || t.Char == '\n';
    return t.Kind == TRtfTokenKind::ControlWord && (t.Word == "par" || t.Word == "line");
}

// The document's text with a CR LF for every paragraph end and line break,
// as a plain-text export writes it; the paragraph end of the last paragraph
// is not written.
std::string ExportRtfAsText(const std::string& rtf)
{
    std::string text;
    bool endsWithParagraph = false;
    int skipAfterUnicode = 0;
    std::vector<int> unicodeSkipStack;
    int unicodeSkip = 1;
    for (const TRtfToken& t : TokenizeRtf(rtf)) {
        // Groups are tracked before the document-text test, so the stack stays balanced through
        // groups whose contents are not exported.
        if (t.Kind == TRtfTokenKind::GroupOpen) {
            unicodeSkipStack.push_back(unicodeSkip);
            continue;
        }
        if (t.Kind == TRtfTokenKind::GroupClose) {
            if (!unicodeSkipStack.empty()) {
                unicodeSkip = unicodeSkipStack.back();
                unicodeSkipStack.pop_back();
            }
            continue;
        }
        if (!t.InDocumentText)
            continue;
        // Only plain text characters are dropped as fallback; any other token cancels the rest of
        // the count.
        if (t.Kind == TRtfTokenKind::Text && skipAfterUnicode > 0) {
            --skipAfterUnicode;
            continue;
        }
        skipAfterUnicode = 0;
        std::optional<char> c;
        if (t.Kind == TRtfTokenKind::Text)
            c = t.Char;
        else if (t.Kind == TRtfTokenKind::ControlWord && t.Word == "uc")
            unicodeSkip = std::max(0, t.Param);
        else if (t.Kind == TRtfTokenKind::ControlWord && t.Word == "u") {
            c = UnicodeCharacter(t.Param);
            skipAfterUnicode = unicodeSkip;
        } else if (IsLineBreak(t)) {
            text += "\r\n";
            // A trailing \line keeps its CR LF; only \par or a control-symbol line end counts as a
            // paragraph end.
            endsWithParagraph = t.Kind == TRtfTokenKind::ControlSymbol || t.Word == "par";
            continue;
        } else {
            c = SpecialCharacter(t);
        }
        if (c) {
            text += *c;
            endsWithParagraph = false;
        }
    }
    // "{\rtf1 a\par b\par}" exports as "a", CR LF, "b": only the CR LF of the last \par is cut.
    if (endsWithParagraph)
        text.resize(text.size() - 2);
    return text;
}

} // namespace

const TVoice* FirstLineVoiceOfLayout(int layout)
{
    // Gives nullptr for an index that names no layout.
    return FirstLineVoice(LayoutAt(layout));
}

void ExpandPlaceholdersInStream(const std::string& placeholder, const std::string& value, std::string& text)
{
    const size_t length = placeholder.size();
    // An empty placeholder, one longer than MaxPlaceholderLength, or a text shorter than the
    // placeholder leaves the text as it is.
    if (length == 0 || length > MaxPlaceholderLength || text.size() < length)
        return;
    const std::string upper = UpperAscii(placeholder);
    std::string replacement = value;
    // Memo line separators in the value become carriage returns before they are inserted.
    std::replace(replacement.begin(), replacement.end(), MemoLineSeparator, CarriageReturn);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    // The scan moves past each inserted value, so a value holding the placeholder is not replaced
    // again: "<A>" with the value "x<A>" turns "<a>-<A>" into "x<A>-x<A>".
    while (i < text.size()) {
        if (text.size() - i >= length
            && EqualsIgnoringCase(std::string_view(text).substr(i, length), upper)) {
            out += replacement;
            i += length;
        } else {
            out += text[i++];
        }
    }
    text = std::move(out);
}

void ExpandHeaderFooterPlaceholders(std::vector<uint8_t>& document, int layout, int page)
{
    // An index outside the layout list yields no layout, and the layout placeholders stay in the
    // text.
    const TExpansion expansion { LayoutAt(layout), page };
    std::string text(document.begin(), document.end());
    if (IsRtfDocument(text)) {
        text = ExpandRtf(text, expansion);
    } else {
        // A non-RTF document is a single text, replaced byte for byte.
        std::vector<std::string> texts { std::move(text) };
        ExpandTexts(texts, expansion);
        text = std::move(texts.front());
    }
    document.assign(text.begin(), text.end());
}

std::string ConvertHeaderPlaceholders(const std::string& line)
{
    static const std::pair<std::string_view, const char*> OlderForms[] = {
        { "#layout", "<LAYOUT>" },
        { "#seite", "<SEITE>" },
        { "#datei", "<DATEI>" },
        { "#werk", "<WERK>" },
        { "#datum", "<DATUM>" },
        { "#zeit", "<ZEIT>" },
        { "#setzer", "<SETZER>" },
        { "#komponist", "<KOMPONIST>" },
        { "#bearbeiter", "<BEARBEITER>" },
    };
    // Only a line equal to an older form in its exact case, with no other characters, is
    // converted; "#Werk" or "#werk " stays unchanged.
    for (const auto& [older, current] : OlderForms)
        if (line == older)
            return current;
    return line;
}

std::string RichTextPlainText(const std::vector<uint8_t>& document)
{
    const std::string bytes(document.begin(), document.end());
    const std::string exported = IsRtfDocument(bytes) ? ExportRtfAsText(bytes) : bytes;
    std::string line;
    line.reserve(exported.size());
    // CR becomes "/" and LF is dropped, so "a", CR LF, "b" gives "a/b" and a lone LF joins its
    // lines.
    for (char c : exported) {
        if (c == '\r')
            line += '/';
        else if (c != '\n')
            line += c;
    }
    return line;
}

void SetPlaceholderClock(TPlaceholderTime (*clock)())
{
    Clock = clock ? clock : SystemTime;
}

TPlaceholderTime PlaceholderNow()
{
    return Clock();
}

// Days since 30 December 1899 of the placeholder clock's date; 0 when the
// clock gives no valid date.
int32_t DayNumberOf(const TPlaceholderTime& t)
{
    using namespace std::chrono;
    // A month outside 1..12, or a day the month does not have, fails ok() and gives 0.
    const year_month_day date { year { t.Year }, month { static_cast<unsigned>(t.Month) },
        day { static_cast<unsigned>(t.Day) } };
    if (!date.ok())
        return 0;
    const sys_days epoch { year { 1899 } / December / 30 };
    // The difference in whole days from the epoch, so the day after it gives 1.
    return static_cast<int32_t>((sys_days { date } - epoch).count());
}

double DateTimeOf(const TPlaceholderTime& t)
{
    // The time of day is added as a fraction: 18:00 adds 1080/1440 = 0.75. An invalid date leaves
    // only that fraction.
    return DayNumberOf(t) + (t.Hour * 60 + t.Minute) / 1440.0;
}

} // namespace mvd
