// The glyph selection tables and the glyphs shown for codes outside them.
#include "GlyphTables.h"

#include "PitchArithmetic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace mvd {
namespace {

// Only these two values and 0 are passed as the stem. 0 is tested apart because it does not always
// act like either sign: type 5 value 4 gives 252 with 0 but 251 with StemDown, while flags give
// the down glyph for 0.
constexpr int32_t StemDown = 3;
constexpr int32_t StemUp = -3;

TEST(GlyphTablesTest, HeadsByTypeValueAndStem)
{
    struct Case {
        int type;
        int value;
        int32_t stem;
        int glyph;
    };
    // Each row gives a type, a value and a stem direction, and the glyph code HeadGlyph must
    // return. Type 5 value 4 appears twice because there the stem alone changes the head, and
    // types 17 and 19 must give 0.
    const Case cases[] = {
        { 0, 4, StemDown, 207 },
        { 0, 0, StemDown, 116 },
        { 0, 1, StemUp, 116 },
        { 0, 2, StemUp, 119 },
        { 0, 3, StemUp, 250 },
        { 4, 9, StemUp, 207 },
        { 15, 2, StemUp, 119 },
        { 1, 3, StemUp, 208 },
        { 1, 4, StemUp, 209 },
        { 1, 8, StemUp, 209 },
        { 5, 0, StemUp, 121 },
        { 5, 1, StemUp, 116 },
        { 5, 3, StemDown, 250 },
        { 5, 4, StemDown, 251 },
        { 5, 4, 0, 252 },
        { 5, 7, StemUp, 252 },
        { 9, 2, StemUp, 233 },
        { 9, 4, StemUp, 214 },
        { 2, 4, StemUp, 32 },
        { 3, 0, StemUp, 189 },
        { 6, 4, StemUp, 205 },
        { 7, 4, StemUp, 220 },
        { 8, 4, StemUp, 223 },
        { 10, 4, StemUp, 199 },
        { 11, 4, StemUp, 189 },
        { 11, 2, StemUp, 189 },
        { 12, 4, StemUp, 182 },
        { 13, 4, StemUp, 191 },
        { 14, 4, StemUp, 167 },
        { 16, 3, StemUp, 195 },
        { 17, 4, StemUp, 0 },
        { 19, 4, StemUp, 0 },
    };
    for (const Case& k : cases)
        EXPECT_EQ(HeadGlyph(k.type, k.value, k.stem), k.glyph)
            << "type " << k.type << " value " << k.value << " stem " << k.stem;
}

TEST(GlyphTablesTest, HeadsOutsideTheTablesHaveDefinedGlyphs)
{
    // For types 0 and 5, a value of -1 gives the same head as value 0 in the table above.
    EXPECT_EQ(HeadGlyph(0, -1, StemUp), 116); // maxima as longa
    EXPECT_EQ(HeadGlyph(5, -1, StemUp), 121);
    EXPECT_EQ(HeadGlyph(9, -1, StemUp), 233);
    EXPECT_EQ(HeadGlyph(1, 9, StemUp), 209); // the harmonic row's 128th
    // Types past either end of the table all fall back to 207, the same head as type 0 at value 4.
    EXPECT_EQ(HeadGlyph(20, 4, StemUp), 207);
    EXPECT_EQ(HeadGlyph(255, 0, StemUp), 207);
    EXPECT_EQ(HeadGlyph(-1, 4, StemUp), 207);
}

TEST(GlyphTablesTest, FlagsByValueAndStemDirection)
{
    // The strings are indexed by value - 3: value 3 reads index 0 and value 9 index 6, so values 3
    // to 5 share one flag glyph. A stem of 0 takes the down set.
    const std::string down = "KKKJIHG";
    const std::string up = "kkkjihg";
    for (int value = 3; value <= 9; ++value) {
        EXPECT_EQ(FlagGlyph(value, StemDown), static_cast<uint8_t>(down[value - 3])) << value;
        EXPECT_EQ(FlagGlyph(value, 0), static_cast<uint8_t>(down[value - 3])) << value;
        EXPECT_EQ(FlagGlyph(value, StemUp), static_cast<uint8_t>(up[value - 3])) << value;
    }
    // Values outside 3 to 9 have no flag and return 0.
    for (int value : { -1, 0, 2, 10 })
        EXPECT_EQ(FlagGlyph(value, StemUp), 0) << value;
}

TEST(GlyphTablesTest, RestsByValueWithMaximaAsLonga)
{
    // Indexed directly by value; -1 must give the value-0 rest, 254.
    const int expected[] = { 254, 227, 183, 238, 206, 228, 229, 230, 231, 232 };
    for (int value = 0; value <= 9; ++value)
        EXPECT_EQ(RestGlyph(value), expected[value]) << value;
    EXPECT_EQ(RestGlyph(-1), 254);
}

TEST(GlyphTablesTest, AccidentalsForNormalAndSmallHeads)
{
    struct Case {
        int code;
        bool small;
        int first;
        int second;
    };
    // First and Second are both filled only for codes 6 to 8, which combine two single signs:
    // normal code 6 is 110 then 35, the glyphs of codes 3 and 2 on their own. Codes 11 and -1 fall
    // back to 32, as code 0 gives.
    const Case cases[] = {
        { 0, false, 32, 0 },
        { 1, false, 220, 0 },
        { 2, false, 35, 0 },
        { 3, false, 110, 0 },
        { 4, false, 98, 0 },
        { 5, false, 186, 0 },
        { 6, false, 110, 35 },
        { 7, false, 110, 98 },
        { 8, false, 110, 110 },
        { 9, false, 181, 0 },
        { 10, false, 182, 0 },
        { 0, true, 32, 0 },
        { 1, true, 158, 0 },
        { 2, true, 156, 0 },
        { 3, true, 159, 0 },
        { 4, true, 157, 0 },
        { 5, true, 186, 0 },
        { 6, true, 159, 156 },
        { 7, true, 159, 157 },
        { 8, true, 159, 159 },
        // No small signs exist for 9 and 10: the normal ones stand in.
        { 9, true, 181, 0 },
        { 10, true, 182, 0 },
        { 11, false, 32, 0 },
        { -1, true, 32, 0 },
    };
    for (const Case& k : cases) {
        const TAccidentalGlyphs g = AccidentalGlyphs(k.code, k.small);
        EXPECT_EQ(g.First, k.first) << "code " << k.code << " small " << k.small;
        EXPECT_EQ(g.Second, k.second) << "code " << k.code << " small " << k.small;
    }
}

TEST(GlyphTablesTest, KeySignatureStartSteps)
{
    // Entry k is the start step for clef k; clefs 12 and -1 fall back to 4, the value of clef 0.
    const int expected[] = { 4, 2, 3, 5, -1, 2, 1, 7, 7, 4, 4, 4 };
    for (int clef = 0; clef < 12; ++clef)
        EXPECT_EQ(KeySignatureStartStep(clef), expected[clef]) << clef;
    EXPECT_EQ(KeySignatureStartStep(12), 4);
    EXPECT_EQ(KeySignatureStartStep(-1), 4);
}

// Staff steps (the bottom line is step 16) at which the key signature walk
// places the accidentals of a key, in drawing order.
std::vector<int> KeySignatureSteps(int clef, int key)
{
    constexpr int BottomLine = 16;
    std::vector<int> steps;
    int p = KeySignatureStartStep(clef);
    // Flats start four steps higher and walk i from 7 down to key + 8, one accidental per i, so
    // key -1 runs once and key -7 seven times. Odd i moves down 4 and adds 7 below 0; even i moves
    // up 3 and takes 7 off above 9. Clef 0, key -2: p is 8, then 4 (step 20), then 7 (step 23).
    if (key < 0) {
        p += 4;
        for (int i = 7; i >= key + 8; --i) {
            if (i % 2 != 0) {
                p -= 4;
                if (p < 0)
                    p += 7;
            } else {
                p += 3;
                if (p > 9)
                    p -= 7;
            }
            steps.push_back(BottomLine + p);
        }
    } else {
        // Sharps walk i from 9 up to key + 8, so key 0 yields no steps. Odd i moves up 4 and wraps
        // above 9; even i moves down 3 and wraps at 0 or below. Clef 0, key 2: p is 4, then 8
        // (step 24), then 5 (step 21).
        for (int i = 9; i <= key + 8; ++i) {
            if (i % 2 != 0) {
                p += 4;
                if (p > 9)
                    p -= 7;
            } else {
                p -= 3;
                if (p <= 0)
                    p += 7;
            }
            steps.push_back(BottomLine + p);
        }
    }
    return steps;
}

// Where a key signature is drawn and what the model calls the note there
// must agree: every drawn accidental names, through the clef, a letter the
// key alters, and the letters are the key's own.
TEST(GlyphTablesTest, KeySignaturePlacesNameTheNotesTheKeyAlters)
{
    for (int clef = 0; clef < 12; ++clef) {
        // The values 0, 64 and 128 are ORed onto the clef, so each clef is also checked with those
        // high bits set, and the clef offset must round-trip for every combination.
        for (int octave : { 0, 64, 128 }) {
            for (int key = -7; key <= 7; ++key) {
                const std::vector<int> steps = KeySignatureSteps(clef, key);
                std::set<int> letters;
                for (const int step : steps) {
                    const int pitch = ApplyClefOffset(step, clef | octave);
                    EXPECT_EQ(KeyAccidentalForStep(pitch, key), key > 0 ? 1 : -1)
                        << "clef " << (clef | octave) << " key " << key << " step " << step;
                    EXPECT_EQ(RemoveClefOffset(pitch, clef | octave), step);
                    letters.insert(pitch % 7);
                }
                // A repeated letter would shrink the set, so equal sizes mean no letter is marked
                // twice in one signature.
                EXPECT_EQ(letters.size(), steps.size()) << "clef " << clef << " key " << key;
            }
        }
    }
    // The baritone c clef has c1 on its top line, so it reads the middle line
    // as the baritone f clef does.
    EXPECT_EQ(PitchName(24, 7), "c1");
    EXPECT_EQ(PitchName(20, 7), PitchName(20, 8));
}

TEST(GlyphTablesTest, DynamicsLetterGroupsBecomeLigatures)
{
    struct Case {
        std::string letters;
        std::string glyphs;
    };
    // Longer groups win over the groups inside them: "sffz" reads "sf" then "fz", and "fffff"
    // becomes the four-f glyph plus a plain f. "fp" and a lone "p" stay as letters, and an empty
    // string stays empty.
    const Case cases[] = {
        { "sfz", "Sz" }, // "sf" is tried before "fz"
        { "ppp", "\xB8" },
        { "mf", "F" },
        { "rfz", "\xC5" },
        { "ffff", "\xEB" },
        { "fp", "fp" },
        { "pppp", "\xED" },
        { "fz", "R" },
        { "pp", "\xB9" },
        { "fff", "\xEC" },
        { "ff", "\xC4" },
        { "mp", "P" },
        { "sffz", "SR" },
        { "fffff",
            "\xEB"
            "f" },
        { "p", "p" },
        { "", "" },
    };
    for (const Case& k : cases)
        EXPECT_EQ(DynamicsGlyphs(k.letters), k.glyphs) << k.letters;
}

TEST(GlyphTablesTest, BarlinesByCode)
{
    struct Case {
        int code;
        int first;
        int overlay;
        TBarlineAlign align;
    };
    using A = TBarlineAlign;
    // Codes 8 and -4 lie outside the table and give the same all-zero glyphs and Start alignment
    // as code 0.
    const Case cases[] = {
        { -3, 'X', '^', A::Start },
        { -2, '\\', 0, A::Start },
        { -1, 210, ']', A::Start },
        { 0, 0, 0, A::Start },
        { 1, '\\', 0, A::Start },
        { 2, 'Y', 0, A::Right },
        { 3, 211, '}', A::Right },
        { 4, 211, 0, A::Right },
        { 5, '$', 0, A::Start },
        { 6, 'a', 0, A::Start },
        { 7, 'Y', 'Z', A::Right },
        { 87, 'V', 'W', A::Centred },
        { 144, 146, 144, A::Centred },
        { 145, 147, 145, A::Centred },
        { 8, 0, 0, A::Start },
        { -4, 0, 0, A::Start },
    };
    for (const Case& k : cases) {
        const TBarlineGlyphs g = BarlineGlyphs(k.code);
        EXPECT_EQ(g.First, k.first) << k.code;
        EXPECT_EQ(g.Overlay, k.overlay) << k.code;
        // Every code expects Repeated to equal First.
        EXPECT_EQ(g.Repeated, k.first) << k.code;
        EXPECT_EQ(g.Align, k.align) << k.code;
    }
}

} // namespace
} // namespace mvd
