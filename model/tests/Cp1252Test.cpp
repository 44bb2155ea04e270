#include "Cp1252.h"

#include <gtest/gtest.h>

namespace mvd {
namespace {

TEST(Cp1252, KnownByteStrings)
{
    // "Flöte", the memo line joiner, "ß".
    EXPECT_EQ(Utf8ToCp1252("Flöte\u2026ß"), std::string("\x46\x6c\xf6\x74\x65\x85\xdf"));
    EXPECT_EQ(Cp1252ToUtf8("\x80\x9f\xa0\xff"), "\u20AC\u0178\u00A0\u00FF");
}

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<uint8_t>(b))), b) << b;
    }
}

TEST(Cp1252, UnmappableAndMalformedInputBecomesQuestionMarks)
{
    EXPECT_EQ(Utf8ToCp1252("\u03A9"), "?");
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");          // cut sequence
    EXPECT_EQ(Utf8ToCp1252("\xE2\x28\xA1x"), "?(?x"); // bad continuation
    EXPECT_EQ(UnicodeToCp1252(0x20AC), 0x80);
    EXPECT_EQ(UnicodeToCp1252(0x100), -1);
}

// Outside text reaches the model through this conversion, so encodings that
// could smuggle in a byte (an overlong "/" or "A") must not decode.
TEST(Cp1252, ForbiddenEncodingsAreOneInvalidCharacter)
{
    const struct {
        const char* Utf8;
        const char* Expected;
    } cases[] = {
        { "\xC0\xAF", "?" }, // overlong "/"
        { "\xC1\x81", "?" }, // overlong "A"
        { "\xE0\x80\xAF", "?" }, // overlong "/" in three bytes
        { "\xE0\x9F\xBF", "?" }, // overlong U+07FF
        { "\xF0\x8F\xBF\xBF", "?" }, // overlong U+FFFF
        { "\xED\xA0\x80", "?" }, // high surrogate
        { "\xED\xBF\xBFx", "?x" }, // low surrogate
        { "\xF4\x90\x80\x80", "?" }, // above U+10FFFF
        { "\xF7\xBF\xBF\xBF", "?" }, // the largest four-byte form
        { "\xC2\xA9", "\xA9" }, // the smallest two-byte form
        { "\xE0\xA0\x80\xE2\x82\xAC", "?\x80" }, // smallest three-byte form, then the euro sign
        { "\xEE\x80\x80", "?" }, // private use: valid, but not in the code page
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.Utf8), c.Expected) << c.Utf8;
}

} // namespace
} // namespace mvd
