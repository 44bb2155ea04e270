// The resource files the program reads at start-up: files of fixed-size
// records (word list 242 bytes, chord diagrams 74, accordion definitions
// 2315) and text lists (sound, instrument and percussion names, categories).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TFontRec;

constexpr size_t WordRecordSize = 242;
constexpr size_t ChordDiagramRecordSize = 74;
constexpr size_t AccordionRecordSize = 2315;

using TRecordList = std::vector<std::vector<uint8_t>>;

// More records than any resource file holds, and more bytes than any text
// list: a larger file is not read.
constexpr size_t MaxRecordsPerFile = 65536;
constexpr size_t MaxTextListFileSize = size_t(16) << 20;

// Every whole record of the file, in order; a partial record at the end is
// dropped. False (list empty) when the file cannot be read, is no regular
// file or holds more than MaxRecordsPerFile records.
bool ReadFixedRecords(const std::string& path, size_t recordSize, TRecordList& records);
// The records one after the other, written through a temporary file that
// replaces the old one only when complete; false on failure.
bool WriteFixedRecords(const std::string& path, const TRecordList& records);

// A record of the word list: bytes 5 to 116 a font description as the
// program holds it (name in a 97-byte zero-terminated field, colour, size
// and the word after it as 32-bit values, italic, bold and underline bytes),
// bytes 121 to 241 the word, zero-terminated. Short records read as empty.
std::string WordOfRecord(const std::vector<uint8_t>& record);
TFontRec FontOfWordRecord(const std::vector<uint8_t>& record);
std::vector<uint8_t> MakeWordRecord(const std::string& word, const TFontRec& font);

// The lines of a text file as Windows-1252 (UTF-8 files are converted, any
// other bytes taken as they are); CR LF or LF. False when unreadable, no
// regular file or larger than MaxTextListFileSize.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

} // namespace mvd
