// The stored places of the parameter-set fields the input-parameter pages
// edit, written down a second time: each field set through its accessor is
// found at its offset by a decoder that knows only offsets and widths.
#include "ParameterSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mvd {
namespace {

// Little-endian unsigned value of width bytes at offset.
uint32_t Decode(const TParameterSet& p, int offset, int width)
{
    // The loop runs from the highest byte down, shifting each time, so the byte at offset ends up
    // least significant. For example, B2 at 2303 and A1 at 2304 give 0xA1B2.
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | p.Stored[offset + i];
    return v;
}

TEST(ParameterSetFields, AccessorsWriteTheirOffsets)
{
    struct TCase {
        const char* Field;
        int Offset;
        int Width;
        uint32_t Value;
        std::function<void(TParameterSet&)> Set;
    };
    // The stem-direction block starts at 1322. Reference step i sits at 1322 + i, and up mask 3
    // sits at +15. Beam grouping uses four bytes per entry, and the spacing table uses 56 bytes
    // per row. For rest heights, row 5, layer 5 lands at +35, six bytes per row. Names are stored
    // first character first, so "xy" decodes as 'y' << 8 | 'x'.
    const TCase cases[] = {
        { "NoteValueDefault", 2306, 1, 2, [](TParameterSet& p) { p.SetDefaultNextNoteValue(2); } },
        { "StemLengthToward", 2303, 2, 0xA1B2, [](TParameterSet& p) { p.SetDefaultStemLengthA(0xA1B2); } },
        { "ExtendStemsToMiddle", 2305, 1, 1, [](TParameterSet& p) { p.SetExtendStemsToMiddle(true); } },
        { "StemLengthAway", 2307, 2, 0x0C0D, [](TParameterSet& p) { p.SetDefaultStemLengthB(0x0C0D); } },
        { "StemDirectionRules condition 3", 1322 + 2, 1, 27,
            [](TParameterSet& p) { p.SetStemReferenceSteps(2, 27); } },
        { "StemDirectionRules layer 6", 1322 + 5, 1, 0x80,
            [](TParameterSet& p) { p.SetStemReferenceSteps(5, 0x80); } },
        { "StemDirectionRules directions 4", 1322 + 15, 1, 0x0B,
            [](TParameterSet& p) { p.SetStemUpMasks(3, 0x0B); } },
        { "BeamGrouping entry 14 number 3", 2639 + 14 * 4 + 3, 1, 9,
            [](TParameterSet& p) { p.SetBeamGroupTable(14, 3, 9); } },
        { "SpacingTable row 3 column 11", 1098 + 3 * 56 + 11, 1, 77,
            [](TParameterSet& p) { p.SetSpaceTable(3, 11, 77); } },
        { "RestHeights row 6 layer 6", 2075 + 35, 1, 0x85,
            [](TParameterSet& p) { p.SetRestHeights(5, 5, 0x85); } },
        { "SetName", 1473, 2, 'y' << 8 | 'x', [](TParameterSet& p) { SetParameterSetName(p, "xy"); } },
        { "SetDescription", 1493, 1, 'd', [](TParameterSet& p) { SetParameterSetDescription(p, "d"); } },
    };
    for (const TCase& c : cases) {
        // Each case starts from a new set, so one setter's bytes cannot show up in another case.
        TParameterSet p;
        c.Set(p);
        EXPECT_EQ(Decode(p, c.Offset, c.Width), c.Value) << c.Field;
        // Every expected value has no zero byte. A count above the width therefore means a byte
        // outside the field was set.
        int changed = 0;
        for (uint8_t b : p.Stored)
            changed += b != 0;
        EXPECT_LE(changed, c.Width) << c.Field << ": nothing else written";
    }
    // The blocks the pages copy as a whole.
    const std::pair<int, int> blocks[]
        = { { TParameterSet::StemDirectionBlock, 1322 }, { TParameterSet::StemDirectionWidth, 18 },
              { TParameterSet::BeamGroupingBlock, 2639 }, { TParameterSet::BeamGroupingWidth, 87 },
              { TParameterSet::SpacingTableBlock, 1098 }, { TParameterSet::SpacingTableWidth, 224 },
              { TParameterSet::RestHeightsBlock, 2075 }, { TParameterSet::RestHeightsWidth, 36 },
              { TParameterSet::SetNameOffset, 1473 }, { TParameterSet::SetNameWidth, 20 },
              { TParameterSet::SetDescriptionOffset, 1493 }, { TParameterSet::SetDescriptionWidth, 140 } };
    for (const auto& [constant, expected] : blocks)
        EXPECT_EQ(constant, expected);
}

TEST(ParameterSetFields, TextsAreCutAndZeroFilled)
{
    TParameterSet p;
    // This name has 21 characters and is cut to the 20-byte field, so it stops before the
    // description at 1493.
    SetParameterSetName(p, "einundzwanzig Zeichen");
    EXPECT_EQ(ParameterSetName(p), "einundzwanzig Zeiche");
    EXPECT_EQ(p.Stored[1493], 0) << "the description is not reached";
    // A shorter name must zero the bytes left over from the longer one, 1475 to 1492.
    SetParameterSetName(p, "ab");
    for (int i = 1475; i < 1493; ++i)
        EXPECT_EQ(p.Stored[i], 0) << i;
    // 200 characters are cut to 140. Byte 1633, the first past the description, stays zero.
    SetParameterSetDescription(p, std::string(200, 'z'));
    EXPECT_EQ(ParameterSetDescription(p), std::string(140, 'z'));
    EXPECT_EQ(p.Stored[1633], 0);
}

} // namespace
} // namespace mvd
