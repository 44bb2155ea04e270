/*
 * Tests the format-code string helpers and the 51-code limit of a TFormatSet. A code string holds
 * one byte per checked option. CheckFormatOption takes a 1-based catalogue index and adds that
 * option's code, dropping any codes of its exclusion group. UncheckFormatOption removes one copy
 * of a code. WriteFormatCodes stores a string into the set's fixed byte array. IndexOfCode and
 * Codes turn the plain numbers in the tests into the index and byte-string forms these calls take.
 */
#include "FormatCodes.h"
#include "FormatOptions.h"

#include <gtest/gtest.h>

namespace mvd {
namespace {

// Returns the 1-based catalogue index (i + 1) of the first option carrying this code, or -1 if
// none does; the option in slot 0 has index 1.
int IndexOfCode(int code)
{
    for (int i = 0; i < FormatOptionCount; ++i)
        if (FormatOptionCatalogue()[static_cast<size_t>(i)].Code == code)
            return i + 1;
    return -1;
}

// Builds a byte string holding one char per given int, in order, so small codes can be written as
// numbers.
std::string Codes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

TEST(FormatCodes, CheckingAppliesTheExclusionGroups)
{
    struct Case {
        const char* What;
        std::string Before;
        int Checked;
        std::string After;
    };
    // Each case gives the codes before, the code checked and the codes expected after; excluded
    // codes are removed and the checked code is appended at the end.
    const Case cases[] = {
        { "6 removes 19 and 7", Codes({ 19, 3, 7 }), 6, Codes({ 3, 6 }) },
        { "16 removes 12 and keeps 9", Codes({ 9, 12 }), 16, Codes({ 9, 16 }) },
        { "11 removes 15", Codes({ 15 }), 11, Codes({ 11 }) },
        { "a code present stays once", Codes({ 4, 5 }), 4, Codes({ 4, 5 }) },
        { "one copy of an excluded code goes", Codes({ 7, 7, 2 }), 19, Codes({ 7, 2, 19 }) },
        { "bytes that are no code ride along", Codes({ 40, 1 }), 2, Codes({ 40, 1, 2 }) },
    };
    for (const Case& c : cases) {
        std::string codes = c.Before;
        CheckFormatOption(codes, IndexOfCode(c.Checked));
        EXPECT_EQ(codes, c.After) << c.What;
    }
}

TEST(FormatCodes, HeadingsAndUncheckingOneCopy)
{
    std::string codes = Codes({ 5, 5, 8 });
    // Checking a heading leaves the string as it was, duplicates included.
    CheckFormatOption(codes, 1); // a heading
    EXPECT_EQ(codes, Codes({ 5, 5, 8 }));
    // Unchecking removes only one copy of 5, so the code is still present until the second
    // uncheck.
    UncheckFormatOption(codes, IndexOfCode(5));
    EXPECT_EQ(codes, Codes({ 5, 8 }));
    EXPECT_TRUE(CodesContain(codes, 5));
    UncheckFormatOption(codes, IndexOfCode(5));
    EXPECT_FALSE(CodesContain(codes, 5));
}

TEST(FormatCodes, ASetNeverTakesMoreThan51Codes)
{
    // 51 codes with copies: a new code drops the copies first.
    std::string codes(51, static_cast<char>(1));
    CheckFormatOption(codes, IndexOfCode(2));
    EXPECT_EQ(codes, Codes({ 1, 2 }));
    // 51 distinct bytes leave no room: the code is not added.
    std::string full;
    for (int i = 0; i < 51; ++i)
        full += static_cast<char>(100 + i);
    codes = full;
    CheckFormatOption(codes, IndexOfCode(2));
    EXPECT_EQ(codes, full);

    // Bytes 200 to 249 repeat with no zero among the first 51, so FormatCodesOf stops at the
    // 51-code room.
    TFormatSet set;
    for (size_t i = 0; i < set.Stored.size(); ++i)
        set.Stored[i] = static_cast<uint8_t>(200 + i % 50);
    const TFormatSet before = set;
    EXPECT_EQ(FormatCodesOf(set).size(), 51u);
    // Of 60 codes only 51 are kept, in bytes 0 to 50; byte 51 becomes the terminating zero, and
    // bytes from 52 on keep their earlier values.
    WriteFormatCodes(set, std::string(60, static_cast<char>(3)));
    EXPECT_EQ(set.Stored[50], 3);
    EXPECT_EQ(set.Stored[51], 0);
    for (size_t i = 52; i < set.Stored.size(); ++i)
        EXPECT_EQ(set.Stored[i], before.Stored[i]) << i;
    WriteFormatCodes(set, Codes({ 6 }));
    EXPECT_EQ(FormatCodesOf(set), Codes({ 6 }));
    // Rewriting the codes leaves the upper-layers byte untouched.
    EXPECT_EQ(set.Stored[FormatSetUpperLayersOffset], before.Stored[FormatSetUpperLayersOffset]);
}

} // namespace
} // namespace mvd
