// The entries of the word list: a font and a word in one fixed 242-byte
// record, as the word-list file and the main window's list keep them.
#pragma once

#include "FontRec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TWordListEntry {
    TFontRec Font;
    std::string Word; // Windows-1252, at most 120 characters
};

// Offsets of the record: the font description (112 bytes: the 97-byte
// zero-terminated name, colour, size, the word after it, italic, bold,
// underline) and the zero-terminated word. Bytes 0-4 and 117-120 are not
// used.
constexpr size_t WordRecordFontOffset = 5;
constexpr size_t WordRecordFontSize = 112;
constexpr size_t WordRecordWordOffset = 121;
constexpr size_t WordRecordWordSize = 121;

// Reads a record of any length: what lies beyond its end counts as zero and
// a text without its terminator ends at its field's width.
TWordListEntry DecodeWordRecord(const std::vector<uint8_t>& record);
// A record of 242 bytes; the unused bytes are taken from base when it is
// given and long enough, else zero. Overlong texts are cut to leave room
// for the terminator.
std::vector<uint8_t> EncodeWordRecord(const TWordListEntry& entry, const std::vector<uint8_t>* base = nullptr);

} // namespace mvd
