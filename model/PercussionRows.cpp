#include "PercussionRows.h"

#include "WorkHeader.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr std::array<int, 9> HeadOfClass = { -1, 0, 11, 12, 6, 10, 2, 13, 14 };
// The heads drawn like the heads of classes 1 and 2: a note head without
// ledger lines, and the x head, which is the cross head's glyph.
constexpr std::array<int, 9> LookAlikeOfClass = { -1, 15, 3, -1, -1, -1, -1, -1, -1 };
constexpr int LowestKey = 35;
constexpr int LargestCode = 255;

int RowCount(const TWorkHeader& header)
{
    return std::min<int>({ header.PercussionCount, StoredPercussionRows,
        static_cast<int>(header.PercussionEntries.size() / 2) });
}

} // namespace

std::optional<TPercussionTableRow> PercussionRowAt(const TWorkHeader& header, int row)
{
    if (row < 0 || row >= RowCount(header))
        return std::nullopt;
    const int code = header.PercussionEntries[static_cast<size_t>(2 * row)];
    const int keyByte = header.PercussionEntries[static_cast<size_t>(2 * row + 1)];
    const size_t headClass = static_cast<size_t>(code % 9);
    const bool lookAlike = (keyByte & PercussionLookAlikeBit) != 0 && LookAlikeOfClass[headClass] >= 0;
    const int head = lookAlike ? LookAlikeOfClass[headClass] : HeadOfClass[headClass];
    if (head < 0)
        return std::nullopt;
    return TPercussionTableRow { { code / 9, head }, (keyByte & ~PercussionLookAlikeBit) + LowestKey };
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
    const int own = classOf(HeadOfClass);
    const int headClass = own > 0 ? own : classOf(LookAlikeOfClass);
    const int code = place.Step * 9 + headClass;
    if (headClass == 0 || place.Step < 0 || code > LargestCode || key < LowestKey
        || key - LowestKey >= PercussionLookAlikeBit)
        return std::nullopt;
    return std::array<uint8_t, 2> { static_cast<uint8_t>(code),
        static_cast<uint8_t>((key - LowestKey) | (own > 0 ? 0 : PercussionLookAlikeBit)) };
}

} // namespace mvd
