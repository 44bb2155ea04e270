// The rows of the work's percussion table: what a row's two bytes name, and
// which places and keys a row can hold, the heads drawn like a class's own
// among them.
#include "PercussionRows.h"

#include "WorkHeader.h"

#include <gtest/gtest.h>

#include <optional>

namespace mvd {
namespace {

// The key byte's bits that name a head drawn like the class's own, and
// which of two.
constexpr uint8_t Alike = 0x80, Second = 0x40;

// A row's bytes read back as the place and key they were made from; a place
// or key no row holds gives none.
TEST(PercussionRowsTest, ARowReadsBackThePlaceAndKeyItWasMadeOf)
{
    const struct {
        int Step, Head, Key;
        std::optional<std::array<uint8_t, 2>> Bytes;
    } cases[] = {
        { 17, 0, 35, std::array<uint8_t, 2> { 17 * 9 + 1, 0 } },
        { 16, 15, 35, std::array<uint8_t, 2> { 16 * 9 + 1, Alike | 0 } },
        { 16, 3, 39, std::array<uint8_t, 2> { 16 * 9 + 2, Alike | 4 } },
        { 16, 4, 49, std::array<uint8_t, 2> { 16 * 9 + 1, Alike | Second | 14 } },
        { 26, 4, 81, std::array<uint8_t, 2> { 26 * 9 + 1, Alike | Second | 46 } },
        { 20, 15, 98, std::array<uint8_t, 2> { 20 * 9 + 1, Alike | 63 } },
        { 25, 11, 42, std::array<uint8_t, 2> { 25 * 9 + 2, 7 } },
        { 28, 12, 127, std::array<uint8_t, 2> { 255, 92 } },
        { 20, 0, 162, std::array<uint8_t, 2> { 20 * 9 + 1, 127 } },
        { 0, 14, 81, std::array<uint8_t, 2> { 8, 46 } },
        { 28, 6, 40, std::nullopt }, // past the code byte
        { -1, 0, 40, std::nullopt },
        { 20, 5, 40, std::nullopt }, // a small head has no class
        { 20, 1, 40, std::nullopt },
        { 20, -1, 40, std::nullopt },
        { 20, 0, 34, std::nullopt },
        { 20, 0, 163, std::nullopt }, // would reach the look-alike's bit
        { 20, 15, 99, std::nullopt }, // would reach the second one's bit
        { 20, 4, 99, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Step << " " << c.Head << " " << c.Key);
        const std::optional<std::array<uint8_t, 2>> bytes = PercussionRowBytes({ c.Step, c.Head }, c.Key);
        ASSERT_EQ(bytes, c.Bytes);
        if (!bytes)
            continue;
        TWorkHeader header;
        header.PercussionCount = 1;
        header.PercussionEntries[0] = (*bytes)[0];
        header.PercussionEntries[1] = (*bytes)[1];
        const std::optional<TPercussionTableRow> row = PercussionRowAt(header, 0);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Place.Step, c.Step);
        EXPECT_EQ(row->Place.Head, c.Head);
        EXPECT_EQ(row->Key, c.Key);
        EXPECT_EQ(FindPercussionRow(header, { c.Step, c.Head }), 0);
    }
}

// Rows as a stored work may hold them: a key byte below 128 is the key -
// 35 of the written head as it always was, keys 99 to 162 among them; a
// look-alike's bits on a class without that look-alike name the class's
// own head, a row of class 0 or beyond the count names nothing, and the
// first of two rows naming a place is found.
TEST(PercussionRowsTest, StoredRowsNameTheirClassesHeads)
{
    TWorkHeader header;
    const uint8_t rows[][2] = {
        { 20 * 9 + 4, Alike | 3 }, // beat head, bit without a look-alike
        { 20 * 9 + 0, Alike | 3 }, // class 0
        { 20 * 9 + 1, 5 },
        { 20 * 9 + 1, 6 },
        { 20 * 9 + 1, Alike | 7 },
        { 20 * 9 + 1, Alike | Second | 9 },
        { 20 * 9 + 2, Alike | Second | 10 }, // the cross has one look-alike
        { 22 * 9 + 1, 64 },
        { 22 * 9 + 2, 127 },
        { 21 * 9 + 1, 8 }, // beyond the count
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        header.PercussionEntries[2 * r] = rows[r][0];
        header.PercussionEntries[2 * r + 1] = rows[r][1];
    }
    header.PercussionCount = 9;
    const struct {
        int Row, Step, Head, Key;
    } read[] = {
        { 0, 20, 6, 38 },
        { 4, 20, 15, 42 },
        { 5, 20, 4, 44 },
        { 6, 20, 11, 45 },
        { 7, 22, 0, 99 },
        { 8, 22, 11, 162 },
    };
    for (const auto& r : read) {
        SCOPED_TRACE(r.Row);
        const std::optional<TPercussionTableRow> row = PercussionRowAt(header, r.Row);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Place.Step, r.Step);
        EXPECT_EQ(row->Place.Head, r.Head);
        EXPECT_EQ(row->Key, r.Key);
    }
    EXPECT_FALSE(PercussionRowAt(header, 1));
    EXPECT_FALSE(PercussionRowAt(header, 9));
    EXPECT_EQ(FindPercussionRow(header, { 20, 0 }), 2);
    EXPECT_EQ(FindPercussionRow(header, { 20, 15 }), 4);
    EXPECT_EQ(FindPercussionRow(header, { 20, 11 }), 6);
    EXPECT_EQ(FindPercussionRow(header, { 21, 0 }), -1);
}

} // namespace
} // namespace mvd
