// The rows of the work's percussion table as playback reads them: each
// two bytes, the place (staff step x 9 + head class) and the key - 35.
// Head classes 1 to 8 name the heads 0, 11, 12, 6, 10, 2, 13 and 14; class
// 0 names none, so that a row of it is never used. Bit 7 of the key byte
// names a head drawn like the class's own instead, and bit 6 which of two:
// 15 or 4 for the normal head 0, 3 for the cross 11; such a byte keeps the
// key - 35 in its low six bits (keys 35 to 98, every General MIDI drum),
// so that instruments of several staves written alike at one place each
// keep a row. A byte without bit 7 is the key - 35 as it always was. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace mvd {

struct TWorkHeader;

// The rows playback reads: the header holds twenty; the work-parameter
// dialog shows and keeps twelve.
constexpr int StoredPercussionRows = 20;
constexpr int PercussionTableRows = 12;

// A staff step and a note-head type.
struct TPercussionPlace {
    int Step = 0;
    int Head = 0;
};

struct TPercussionTableRow {
    TPercussionPlace Place;
    int Key = 0;
};

// The row as playback reads it; none beyond the header's count or for a
// row that names no head.
std::optional<TPercussionTableRow> PercussionRowAt(const TWorkHeader& header, int row);

// The index of the first row naming the place; -1 where none does.
int FindPercussionRow(const TWorkHeader& header, const TPercussionPlace& place);

// The two bytes of a row naming the place and key; none where no row can
// hold them.
std::optional<std::array<uint8_t, 2>> PercussionRowBytes(const TPercussionPlace& place, int key);

// The key - 35 a row's key byte names.
int PercussionRowSound(uint8_t keyByte);
// The key byte of the sound (key - 35) with the head drawn alike that the
// given key byte names; the class's own head where the sound does not fit
// beside it.
uint8_t PercussionKeyByte(int sound, uint8_t lookAlikeOf);

} // namespace mvd
