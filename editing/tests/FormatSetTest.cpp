/*
 * Tests how a TFormatSet reads its codes, how format sets are picked from a parameter set, and the
 * option catalogue with its exclusion groups. HasCode scans Stored up to the first zero and never
 * past the code room. FormatSetByNumber and FormatSetName treat any number outside 0 to 4 as set
 * 0. The catalogue is checked for 9 headings with code 0 and for codes 1 to 34, each appearing
 * once.
 */
#include "FormatOptions.h"
#include "FormatSet.h"
#include "ParameterSet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace mvd {
namespace {

TEST(FormatSetTest, CodesAreReadUpToTheirZeroAndNeverBeyondTheStringRoom)
{
    TFormatSet s;
    // Bytes 3 and 1 form the code list, and byte 2, left zero, ends it.
    s.Stored[0] = 3;
    s.Stored[1] = 1;
    s.Stored[3] = 5; // after the terminating zero
    EXPECT_TRUE(s.HasCode(1));
    EXPECT_TRUE(s.HasCode(3));
    EXPECT_FALSE(s.HasCode(5));
    // Zero ends the list and is never reported as a code.
    EXPECT_FALSE(s.HasCode(0));

    TFormatSet full;
    // With no zero anywhere, the codes run up to the room limit; byte 60 lies beyond it. The byte
    // read by UpperLayers is also 7, so it reports true.
    full.Stored.fill(7);
    full.Stored[60] = 9; // beyond the codes
    EXPECT_TRUE(full.HasCode(7));
    EXPECT_FALSE(full.HasCode(9));
    EXPECT_TRUE(full.UpperLayers());
}

TEST(FormatSetTest, SetsAreChosenByNumberAndOthersMeanSetOne)
{
    TParameterSet p;
    // Five parameter-set offsets, one per set number. Set n gets code n + 1 in its first byte, and
    // the byte 61 past its start gets 1, which UpperLayers reads.
    const int offsets[] = { 2185, 2385, 2111, 2565, 2491 };
    for (int n = 0; n < 5; ++n) {
        p.Stored[static_cast<size_t>(offsets[n])] = static_cast<uint8_t>(n + 1);
        p.Stored[static_cast<size_t>(offsets[n] + 61)] = 1;
    }
    for (int n = -1; n <= 6; ++n) {
        // For example, n = -1, 5 and 6 all fall back to set 0, so code 1 and set 0's name are
        // expected.
        const int expected = n >= 0 && n <= 4 ? n : 0;
        const TFormatSet s = FormatSetByNumber(p, n);
        EXPECT_TRUE(s.HasCode(expected + 1)) << n;
        EXPECT_TRUE(s.UpperLayers());
        EXPECT_EQ(FormatSetName(n), FormatSetName(expected));
    }
    EXPECT_EQ(FormatSetName(2), "Eingabe");
    EXPECT_EQ(FormatSetName(3), "Schlagzeug");
    EXPECT_EQ(FormatSetName(4), "Transkription");
}

TEST(FormatSetTest, TheCatalogueHoldsNineHeadingsAndEveryCodeOnce)
{
    const auto& catalogue = FormatOptionCatalogue();
    std::set<int> codes;
    int headings = 0;
    // Headings have code 0 and a positive image index; real options have image index 0 and a code
    // that must not repeat.
    for (const TFormatOption& o : catalogue) {
        if (o.Code == 0) {
            ++headings;
            EXPECT_GT(o.ImageIndex, 0);
        } else {
            EXPECT_TRUE(codes.insert(o.Code).second) << int(o.Code);
            EXPECT_EQ(o.ImageIndex, 0);
        }
        EXPECT_LE(o.Category, 8);
    }
    EXPECT_EQ(headings, 9);
    EXPECT_EQ(codes.size(), 34u);
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), 34);

    // Texts are Windows-1252 bytes, spelled as the program shows them.
    EXPECT_STREQ(catalogue[9].Name, "Halsl\xE4nge auf Standard");
    EXPECT_STREQ(catalogue[2].Description, "Formatieroptionen zur Ausdehung von Noten");
    EXPECT_STREQ(catalogue[28].Name, "Sperre \"Halsrichtung\" entfernen");
    EXPECT_NE(std::string(catalogue[8].Description).find("emfohlen"), std::string::npos);
}

TEST(FormatSetTest, OptionsOfOneExclusionGroupExcludeEachOther)
{
    const auto& c = FormatOptionCatalogue();
    // Falls back to the first catalogue entry when no option has the code.
    auto option = [&](int code) -> const TFormatOption& {
        for (const TFormatOption& o : c)
            if (o.Code == code)
                return o;
        return c[0];
    };
    EXPECT_TRUE(FormatOptionsExclude(option(11), option(15)));
    EXPECT_TRUE(FormatOptionsExclude(option(19), option(7)));
    EXPECT_TRUE(FormatOptionsExclude(option(12), option(16)));
    // Same group number, other category: seconds control and accordion order.
    EXPECT_FALSE(FormatOptionsExclude(option(9), option(12)));
    EXPECT_FALSE(FormatOptionsExclude(option(1), option(2)));
    // An option never excludes itself.
    EXPECT_FALSE(FormatOptionsExclude(option(11), option(11)));
}

} // namespace
} // namespace mvd
