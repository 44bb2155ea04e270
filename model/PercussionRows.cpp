#include "PercussionRows.h"

#include "WorkHeader.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr std::array<int, 9> HeadOfClass = { -1, 0, 11, 12, 6, 10, 2, 13, 14 };
// The heads drawn like the heads of classes 1 and 2 on a percussion
// staff: for the normal head the one without ledger lines and the psalm
// head (a percussion voice draws no tail), for the cross the x head, whose
// glyph it is.
constexpr std::array<std::array<int, 9>, 2> LookAlikeOfClass = { {
    { -1, 15, 3, -1, -1, -1, -1, -1, -1 },
    { -1, 4, -1, -1, -1, -1, -1, -1, -1 },
} };
constexpr int LowestKey = 35;
constexpr int LargestCode = 255;
constexpr uint8_t LookAlikeBit = 0x80;
constexpr uint8_t SecondLookAlikeBit = 0x40;
constexpr uint8_t LookAlikeBits = LookAlikeBit | SecondLookAlikeBit;
// The sounds a key byte holds for the written head and beside a look-alike.
constexpr int OwnSounds = LookAlikeBit;
constexpr int LookAlikeSounds = SecondLookAlikeBit;

int RowCount(const TWorkHeader& header)
{
    return std::min<int>({ header.PercussionCount, StoredPercussionRows,
        static_cast<int>(header.PercussionEntries.size() / 2) });
}

size_t LookAlikeIndex(uint8_t keyByte)
{
    return (keyByte & SecondLookAlikeBit) != 0 ? 1 : 0;
}

} // namespace

int PercussionRowSound(uint8_t keyByte)
{
    return (keyByte & LookAlikeBit) != 0 ? keyByte & ~LookAlikeBits : keyByte;
}

uint8_t PercussionKeyByte(int sound, uint8_t lookAlikeOf)
{
    const int kept = std::clamp(sound, 0, OwnSounds - 1);
    if ((lookAlikeOf & LookAlikeBit) == 0 || kept >= LookAlikeSounds)
        return static_cast<uint8_t>(kept);
    return static_cast<uint8_t>(kept | (lookAlikeOf & LookAlikeBits));
}

std::optional<TPercussionTableRow> PercussionRowAt(const TWorkHeader& header, int row)
{
    if (row < 0 || row >= RowCount(header))
        return std::nullopt;
    const int code = header.PercussionEntries[static_cast<size_t>(2 * row)];
    const uint8_t keyByte = header.PercussionEntries[static_cast<size_t>(2 * row + 1)];
    const size_t headClass = static_cast<size_t>(code % 9);
    // A look-alike the class has none of names the class's own head.
    const int alike = (keyByte & LookAlikeBit) != 0 ? LookAlikeOfClass[LookAlikeIndex(keyByte)][headClass] : -1;
    const int head = alike >= 0 ? alike : HeadOfClass[headClass];
    if (head < 0)
        return std::nullopt;
    return TPercussionTableRow { { code / 9, head }, PercussionRowSound(keyByte) + LowestKey };
}

int FindPercussionRow(const TWorkHeader& header, const TPercussionPlace& place)
{
    for (int row = 0; row < RowCount(header); ++row) {
        const std::optional<TPercussionTableRow> r = PercussionRowAt(header, row);
        if (r && r->Place.Step == place.Step && r->Place.Head == place.Head)
            return row;
    }
    return -1;
}

std::optional<std::array<uint8_t, 2>> PercussionRowBytes(const TPercussionPlace& place, int key)
{
    const auto classOf = [&place](const std::array<int, 9>& heads) {
        const auto at = std::find(heads.begin() + 1, heads.end(), place.Head);
        return place.Head < 0 || at == heads.end() ? 0 : static_cast<int>(at - heads.begin());
    };
    int headClass = classOf(HeadOfClass);
    int sounds = OwnSounds;
    uint8_t bits = 0;
    for (size_t i = 0; i < LookAlikeOfClass.size() && headClass == 0; ++i) {
        headClass = classOf(LookAlikeOfClass[i]);
        sounds = LookAlikeSounds;
        bits = i == 0 ? LookAlikeBit : LookAlikeBits;
    }
    const int code = place.Step * 9 + headClass;
    const int sound = key - LowestKey;
    if (headClass == 0 || place.Step < 0 || code > LargestCode || sound < 0 || sound >= sounds)
        return std::nullopt;
    return std::array<uint8_t, 2> { static_cast<uint8_t>(code), static_cast<uint8_t>(sound | bits) };
}

} // namespace mvd
