/*
 * Keeps an INI-style settings file in memory as sections of lines, storing each line's text so
 * that comments and unknown lines are written back. Reading goes through SetText, which drops zero
 * bytes, strips leading byte-order marks, converts text that is not valid UTF-8 from Windows-1252
 * and splits it into lines. Section 0 is an unnamed section for the lines before the first header,
 * and name lookups skip it. Section and key names match byte by byte through std::tolower.
 * UpdateFile writes the Text() form back to the path, and damage found while reading is flagged
 * until DropDamagedLines removes it.
 */
#include "MemIniFile.h"

#include "Cp1252.h"
#include "MemoryStream.h"
#include "WorkSaving.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <utility>

namespace mvd {

namespace {

bool SameText(std::string_view a, std::string_view b)
{
    // Names of different length never match, which saves the byte loop.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Blanks and byte-order marks at either end go: a mark at the start of the
// file is dropped on reading, so a kept one would change what the line is.
std::string_view Trim(std::string_view s)
{
    // The loop repeats until a pass changes nothing, so blanks and marks that alternate, such as a
    // blank, a mark, then a blank, all go.
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
    for (bool more = true; more;) {
        more = false;
        while (!s.empty() && blank(s.front()))
            s.remove_prefix(1), more = true;
        while (!s.empty() && blank(s.back()))
            s.remove_suffix(1), more = true;
        if (s.substr(0, 3) == Mark)
            s.remove_prefix(3), more = true;
        if (s.size() >= 3 && s.substr(s.size() - 3) == Mark)
            s.remove_suffix(3), more = true;
    }
    return s;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int follow = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is rejected: a lone "\xC3" gives follow 1 and
        // 0 + 1 >= 1.
        if (i + follow >= bytes.size())
            return false;
        for (int k = 1; k <= follow; ++k) {
            const auto f = static_cast<unsigned char>(bytes[i + k]);
            if ((f & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (f & 0x3F);
        }
        // Overlong three- and four-byte forms and surrogates are rejected after decoding. E0 80 80
        // decodes to 0, below 0x800, and ED A0 80 decodes to 0xD800. Lead bytes C0, C1 and F5 or
        // above were already refused.
        if ((follow == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += follow + 1;
    }
    return true;
}

TMemIniFile::TMemIniFile(std::string path)
    : m_path(std::move(path))
{
    std::error_code ec;
    // A missing file leaves an empty object that is not marked as failed; the error_code overload
    // keeps exists() from throwing.
    if (!std::filesystem::exists(FsPath(m_path), ec))
        return;
    // A settings file is small: a larger file, a pipe or a device is no
    // settings file and is not read.
    constexpr size_t MaxSettingsFileSize = size_t(16) << 20;
    TMemoryStream stream;
    // A failed or refused load sets m_readFailed and skips parsing.
    if (!LoadFileToStream(m_path, stream, MaxSettingsFileSize)) {
        m_readFailed = true;
        return;
    }
    SetText(std::string_view(reinterpret_cast<const char*>(stream.Data.data()), stream.Data.size()));
}

void TMemIniFile::SetText(std::string_view bytes)
{
    // Both are reset, so SetText can replace the contents again.
    m_sections.clear();
    m_damaged = false;
    // A zero byte would end the value in every reader after us.
    std::string clean;
    clean.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Other control bytes only mark damage; they stay in the text until DropDamagedLines.
        if (u < 0x20 && c != '\t' && c != '\r' && c != '\n')
            m_damaged = true;
        if (c != '\0')
            clean += c;
    }
    bytes = clean;
    std::string converted;
    while (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // The whole text is judged at once: one invalid byte makes every line go through the
    // Windows-1252 conversion.
    if (!IsValidUtf8(bytes)) {
        converted = Cp1252ToUtf8(std::string(bytes));
        bytes = converted;
    }
    // Lines before the first header land in this unnamed section 0.
    m_sections.push_back(TSection {});
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view raw = bytes.substr(start, end - start);
        // A last line without a newline ends at the text's end, and start then passes the size and
        // stops the loop.
        start = end + 1;
        // Every CR before the line end goes: a kept one would be taken as
        // the line end's own when the file is read again.
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const std::string text(raw);
        const std::string_view line = Trim(text);
        // "[ Main ]" gives the section name "Main"; "[]" gives an empty name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            TSection section;
            section.Name = std::string(Trim(line.substr(1, line.size() - 2)));
            m_sections.push_back(std::move(section));
            continue;
        }
        TLine entry;
        // The untrimmed text is kept so that lines which are not keys are written back as read.
        entry.Text = text;
        const size_t eq = line.find('=');
        const bool comment = !line.empty() && (line.front() == ';' || line.front() == '#');
        if (eq != std::string_view::npos && eq > 0 && !comment) {
            entry.IsKey = true;
            entry.Key = std::string(Trim(line.substr(0, eq)));
            entry.Value = std::string(Trim(line.substr(eq + 1)));
            // A key that trims to nothing is kept as a plain line.
            entry.IsKey = !entry.Key.empty();
        }
        // Damage is any non-empty, non-comment line that is not a key, and any key before the
        // first header.
        if (!line.empty() && !comment && (!entry.IsKey || m_sections.size() == 1))
            m_damaged = true;
        m_sections.back().Lines.push_back(std::move(entry));
    }
    // Text without any header, empty text included, counts as damaged.
    if (m_sections.size() == 1)
        m_damaged = true;
}

std::string TMemIniFile::Text() const
{
    std::string out;
    for (const TSection& section : m_sections) {
        // The leading unnamed section is written without a header line.
        if (&section != &m_sections.front() || !section.Name.empty())
            out += "[" + section.Name + "]\n";
        for (const TLine& line : section.Lines)
            out += line.IsKey ? line.Key + "=" + line.Value + "\n" : line.Text + "\n";
    }
    return out;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view name) const
{
    // Starts at 1, so keys before the first header are never found by section name.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (SameText(m_sections[i].Name, name))
            return &m_sections[i];
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view name)
{
    // The const overload does the search; removing const is sound because this object is
    // non-const.
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

bool TMemIniFile::SectionExists(std::string_view section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    // A section may stand twice in a file edited by hand; the first holding
    // the key answers.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (SameText(m_sections[i].Name, section))
            for (const TLine& line : m_sections[i].Lines)
                if (line.IsKey && SameText(line.Key, key))
                    return true;
    return false;
}

std::string TMemIniFile::ReadString(
    std::string_view section, std::string_view key, std::string_view def) const
{
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (SameText(m_sections[i].Name, section))
            for (const TLine& line : m_sections[i].Lines)
                if (line.IsKey && SameText(line.Key, key))
                    return line.Value;
    return std::string(def);
}

int32_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    // A missing key and an empty value both give def.
    const std::string text = ReadString(section, key, "");
    std::string_view s = text;
    if (s.empty())
        return def;
    bool negative = false;
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // "$1F" and "0x1F" are read as hex, and a sign comes first: "-$10" gives -16. "0x" alone fails
    // the size test, stays base 10, and then fails because from_chars stops after "0".
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return def;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // Trailing text such as "12abc" gives def, and so does a second sign, since from_chars accepts
    // none after the one already removed.
    if (ec != std::errc() || end != s.data() + s.size())
        return def;
    if (negative)
        value = -value;
    // Negation comes before this test, so "-2147483648" is accepted while "2147483648" gives def.
    if (value < INT32_MIN || value > INT32_MAX)
        return def;
    return static_cast<int32_t>(value);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Line breaks would split the entry into two when read again.
    std::string clean;
    for (char c : value)
        if (c != '\n' && c != '\r' && c != '\0')
            clean += c;
    // Trimmed the same way reading trims values, so the value reads back unchanged.
    clean = std::string(Trim(clean));
    // Like reading, the first matching key in any section of that name is updated.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (SameText(m_sections[i].Name, section))
            for (TLine& line : m_sections[i].Lines)
                if (line.IsKey && SameText(line.Key, key)) {
                    line.Value = clean;
                    return;
                }
    TSection* target = FindSection(section);
    if (!target) {
        // A new section is appended with the name exactly as given.
        m_sections.push_back(TSection { std::string(section), {} });
        target = &m_sections.back();
    }
    TLine line;
    line.IsKey = true;
    line.Key = std::string(Trim(key));
    line.Value = clean;
    // New keys go after the last key of the section, before trailing blanks.
    auto pos = target->Lines.end();
    // Walks back only over blank lines that are not keys; a comment stops the walk. Example: for
    // lines a=1, "", "", the new key goes in at index 1.
    while (pos != target->Lines.begin() && !std::prev(pos)->IsKey && Trim(std::prev(pos)->Text).empty())
        --pos;
    target->Lines.insert(pos, std::move(line));
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TMemIniFile::DropDamagedLines()
{
    const auto clean = [](std::string& text) {
        // Removes every control byte except tab, CR and LF included.
        std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
    };
    for (size_t i = 0; i < m_sections.size(); ++i) {
        std::erase_if(m_sections[i].Lines, [i](const TLine& line) {
            const std::string_view text = Trim(line.Text);
            const bool comment = !text.empty() && (text.front() == ';' || text.front() == '#');
            // The same test SetText uses for damage: stray text, and any key before the first
            // header, is dropped.
            return !text.empty() && !comment && (!line.IsKey || i == 0);
        });
        clean(m_sections[i].Name);
        for (TLine& line : m_sections[i].Lines) {
            clean(line.Text);
            clean(line.Key);
            clean(line.Value);
        }
    }
    m_damaged = false;
}

bool TMemIniFile::UpdateFile() const
{
    // With no path there is nowhere to write, so it reports failure.
    if (m_path.empty())
        return false;
    const std::string text = Text();
    TMemoryStream stream;
    stream.Data.assign(text.begin(), text.end());
    return SaveStreamToFile(stream, m_path);
}

} // namespace mvd
