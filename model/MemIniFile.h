// The settings file held in memory. Section and key names compare without
// regard to case; everything else of the file (comments, blank lines, keys
// nobody reads, the spelling a key was first written with) survives a read
// and a write unchanged. Values are UTF-8 text: a file that is no valid UTF-8
// is taken as Windows-1252. The file is written as UTF-8 with LF line ends
// through a temporary file that replaces the old one only when complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mvd {

class TMemIniFile {
public:
    TMemIniFile() = default;
    // Reads the file when it exists; an unreadable file gives an empty one.
    explicit TMemIniFile(std::string path);

    const std::string& FileName() const { return m_path; }
    // The file is there but could not be read (a folder, no permission).
    bool ReadFailed() const { return m_readFailed; }
    // The text is no settings file as this program writes one: it holds
    // control bytes, lines that are neither sections, keys, comments nor
    // blank, or no section at all.
    bool Damaged() const { return m_damaged; }

    // Replaces the contents by the given bytes (any bytes are accepted).
    void SetText(std::string_view bytes);
    // The contents as they would be written.
    std::string Text() const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The first value of the key, trimmed; the default when absent.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal (or "$" hexadecimal) text; anything else, also a number beyond
    // 32 bits, gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // Sets the first occurrence of the key (keeping its spelling) or appends
    // the key to the section, appending the section when it is missing.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // Keeps of a damaged text only what a settings file holds: sections,
    // the keys inside them, comments and blank lines, without control
    // bytes.
    void DropDamagedLines();

    // Writes the contents to FileName(); false when that failed (the old
    // file is then untouched).
    bool UpdateFile() const;

private:
    struct TLine {
        std::string Text; // the line as read, for comments and blanks
        std::string Key; // key lines: the key as spelt
        std::string Value; // key lines: the value, trimmed
        bool IsKey = false;
    };
    struct TSection {
        std::string Name; // empty: lines before the first section
        std::vector<TLine> Lines;
    };

    const TSection* FindSection(std::string_view name) const;
    TSection* FindSection(std::string_view name);

    std::string m_path;
    std::vector<TSection> m_sections;
    bool m_readFailed = false;
    bool m_damaged = false;
};

// True when the bytes form valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

} // namespace mvd
