/*
 * Converts word-list entries to and from their fixed byte record. Reading goes through At, which
 * gives zero past the record's end, so short records still decode. Writing starts from a full
 * WordRecordSize buffer, which is zeroed or copied from base. Only the font and word fields are
 * then overwritten. Numbers are stored little-endian.
 */
#include "WordList.h"

#include "ResourceFiles.h"

#include <algorithm>

namespace mvd {

namespace {

// This width includes the terminating zero. Colour, size and the extra word follow at +97, +101
// and +105, and the italic, bold and underline bytes at +109..+111. That gives 97 + 12 + 3 = 112
// bytes, which is WordRecordFontSize.
constexpr size_t NameField = 97;

uint8_t At(const std::vector<uint8_t>& r, size_t i)
{
    return i < r.size() ? r[i] : 0;
}

// A field of width bytes keeps width - 1 characters and its terminating
// zero; a field without the zero gives no more than that.
std::string Text(const std::vector<uint8_t>& r, size_t offset, size_t width)
{
    std::string text;
    // Stops at width - 1, so a 121-byte word field gives at most 120 characters even without a
    // zero.
    for (size_t i = 0; i + 1 < width; ++i) {
        const uint8_t c = At(r, offset + i);
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

uint32_t Word32(const std::vector<uint8_t>& r, size_t offset)
{
    // Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
    return static_cast<uint32_t>(At(r, offset)) | static_cast<uint32_t>(At(r, offset + 1)) << 8
        | static_cast<uint32_t>(At(r, offset + 2)) << 16 | static_cast<uint32_t>(At(r, offset + 3)) << 24;
}

void PutText(std::vector<uint8_t>& r, size_t offset, size_t width, const std::string& text)
{
    // Zeroing first removes bytes a longer text from base left behind. Because at most width - 1
    // bytes are copied, the last byte stays zero as the terminator. There is no bounds check, so
    // offset + width must lie within r, which always holds for the full-size buffer.
    std::fill(r.begin() + static_cast<std::ptrdiff_t>(offset), r.begin() + static_cast<std::ptrdiff_t>(offset + width), 0);
    const size_t n = std::min(text.size(), width - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), r.begin() + static_cast<std::ptrdiff_t>(offset));
}

void PutWord32(std::vector<uint8_t>& r, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

TWordListEntry DecodeWordRecord(const std::vector<uint8_t>& record)
{
    TWordListEntry entry;
    // With f = 5 the name lies in bytes 5..101, then colour at 102, size at 106, extra at 110, and
    // italic, bold and underline at 114..116. Bytes 117..120 are left unused.
    const size_t f = WordRecordFontOffset;
    entry.Font.Name = Text(record, f, NameField);
    entry.Font.Colour = Word32(record, f + NameField);
    entry.Font.Size = static_cast<int32_t>(Word32(record, f + NameField + 4));
    entry.Font.Extra = static_cast<int32_t>(Word32(record, f + NameField + 8));
    entry.Font.Italic = FontStyleByte(At(record, f + NameField + 12));
    entry.Font.Bold = FontStyleByte(At(record, f + NameField + 13));
    entry.Font.Underline = FontStyleByte(At(record, f + NameField + 14));
    entry.Word = Text(record, WordRecordWordOffset, WordRecordWordSize);
    return entry;
}

std::vector<uint8_t> EncodeWordRecord(const TWordListEntry& entry, const std::vector<uint8_t>* base)
{
    std::vector<uint8_t> r(WordRecordSize, 0);
    // A base shorter than a full record is ignored entirely, not copied in part.
    if (base && base->size() >= WordRecordSize)
        std::copy(base->begin(), base->begin() + static_cast<std::ptrdiff_t>(WordRecordSize), r.begin());
    const size_t f = WordRecordFontOffset;
    // The name is cut to MaxFontNameLength here and to 96 characters by PutText, whichever is
    // shorter.
    PutText(r, f, NameField, entry.Font.Name.substr(0, MaxFontNameLength));
    PutWord32(r, f + NameField, entry.Font.Colour);
    PutWord32(r, f + NameField + 4, static_cast<uint32_t>(entry.Font.Size));
    PutWord32(r, f + NameField + 8, static_cast<uint32_t>(entry.Font.Extra));
    r[f + NameField + 12] = FontStyleByte(entry.Font.Italic);
    r[f + NameField + 13] = FontStyleByte(entry.Font.Bold);
    r[f + NameField + 14] = FontStyleByte(entry.Font.Underline);
    PutText(r, WordRecordWordOffset, WordRecordWordSize, entry.Word);
    return r;
}

} // namespace mvd
