/*
 * Turns resource files into byte records or text lines and packs the word-list record. Fixed-size
 * files are cut into equal records. A word-list record is decoded into its word and a font
 * description, and MakeWordRecord writes the same layout back, so the offsets used by the readers
 * and the writer must change together. Numbers are little-endian 32-bit values and strings are
 * zero-terminated fields.
 */
#include "ResourceFiles.h"

#include "Cp1252.h"
#include "FontRec.h"
#include "MemIniFile.h"
#include "MemoryStream.h"
#include "WorkSaving.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr size_t WordFontOffset = 5;
constexpr size_t WordFontNameBytes = 97;
// The word field runs from here to the end of the record: 242 - 121 = 121 bytes, of which at most
// 120 hold text.
constexpr size_t WordTextOffset = 121;

// Little-endian: the bytes 10 00 00 80 give 0x80000010, which is negative once reinterpreted as
// int32_t. The caller must keep at + 3 inside the record.
int32_t Int32At(const std::vector<uint8_t>& r, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t { r[at + i] } << (8 * i);
    return static_cast<int32_t>(v);
}

void PutInt32(std::vector<uint8_t>& r, size_t at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads at most count bytes starting at from and stops at the first zero. from + count must not
// pass the end of the record, which the callers ensure by checking the record size first.
std::string ZeroText(const std::vector<uint8_t>& r, size_t from, size_t count)
{
    const auto begin = r.begin() + static_cast<ptrdiff_t>(from);
    const auto end = begin + static_cast<ptrdiff_t>(count);
    return std::string(begin, std::find(begin, end, uint8_t { 0 }));
}

} // namespace

std::string WordOfRecord(const std::vector<uint8_t>& record)
{
    if (record.size() < WordRecordSize)
        return {};
    // The writer keeps a terminating zero in the field: a field without one
    // gives no more than the writer would keep.
    return ZeroText(record, WordTextOffset, WordRecordSize - WordTextOffset - 1);
}

TFontRec FontOfWordRecord(const std::vector<uint8_t>& record)
{
    TFontRec font;
    if (record.size() < WordRecordSize)
        return font;
    // The fields follow the 97-byte name: colour at 102, size at 106, Extra at 110, then the three
    // style bytes at 114 to 116.
    const size_t at = WordFontOffset;
    font.Name = ZeroText(record, at, std::min<size_t>(WordFontNameBytes, MaxFontNameLength));
    font.Colour = static_cast<uint32_t>(Int32At(record, at + 97));
    font.Size = Int32At(record, at + 101);
    font.Extra = Int32At(record, at + 105);
    font.Italic = FontStyleByte(record[at + 109]);
    font.Bold = FontStyleByte(record[at + 110]);
    font.Underline = FontStyleByte(record[at + 111]);
    return font;
}

std::vector<uint8_t> MakeWordRecord(const std::string& word, const TFontRec& font)
{
    // Starting from all zeros leaves padding bytes zero and gives each string field its
    // terminator, since at most 96 name bytes and 120 word bytes are copied.
    std::vector<uint8_t> record(WordRecordSize, 0);
    const size_t at = WordFontOffset;
    std::copy_n(font.Name.begin(), std::min(font.Name.size(), WordFontNameBytes - 1), record.begin() + at);
    PutInt32(record, at + 97, static_cast<int32_t>(font.Colour));
    PutInt32(record, at + 101, font.Size);
    PutInt32(record, at + 105, font.Extra);
    record[at + 109] = FontStyleByte(font.Italic);
    record[at + 110] = FontStyleByte(font.Bold);
    record[at + 111] = FontStyleByte(font.Underline);
    std::copy_n(word.begin(), std::min(word.size(), WordRecordSize - WordTextOffset - 1),
        record.begin() + static_cast<ptrdiff_t>(WordTextOffset));
    return record;
}

bool ReadFixedRecords(const std::string& path, size_t recordSize, TRecordList& records)
{
    records.clear();
    TMemoryStream stream;
    if (recordSize == 0 || !LoadFileToStream(path, stream, recordSize * MaxRecordsPerFile))
        return false;
    // Integer division drops a trailing partial record: 500 bytes with 242-byte records give 2
    // records, and the last 16 bytes are ignored.
    const size_t count = stream.Data.size() / recordSize;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i)
        records.emplace_back(stream.Data.begin() + static_cast<ptrdiff_t>(i * recordSize),
            stream.Data.begin() + static_cast<ptrdiff_t>((i + 1) * recordSize));
    return true;
}

bool WriteFixedRecords(const std::string& path, const TRecordList& records)
{
    TMemoryStream stream;
    for (const auto& record : records)
        stream.Data.insert(stream.Data.end(), record.begin(), record.end());
    return SaveStreamToFile(stream, path);
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    TMemoryStream stream;
    if (!LoadFileToStream(path, stream, MaxTextListFileSize))
        return false;
    std::string text(stream.Data.begin(), stream.Data.end());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (IsValidUtf8(text))
        text = Utf8ToCp1252(text);
    // A final newline yields no empty last line, and an empty file gives no lines but still
    // returns true. "a\n\nb" gives "a", "", "b".
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

} // namespace mvd
