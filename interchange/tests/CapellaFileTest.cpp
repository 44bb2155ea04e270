// capella files read into records: the primitives, the clef table, a file
// built byte by byte with every field named, and files cut short or crafted
// past the reader's limits.
#include "ByteCursor.h"
#include "CapellaFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mvd {
namespace {

using TBytes = std::vector<uint8_t>;

TEST(CapellaPrimitivesTest, CountsIntsDegreesAndClefs)
{
    struct TCase { TBytes Bytes; int64_t Value; size_t Length; bool IsInt; };
    const TCase cases[] = {
        { { 253 }, 253, 1, false },
        { { 254, 0x2C, 0x01 }, 300, 3, false },
        { { 255, 1, 0, 1, 0 }, 65537, 5, false },
        { { 0x05 }, 5, 1, true },
        { { 0xFB }, -5, 1, true },
        { { 0x80, 0xFE, 0xFF }, -2, 3, true },
        { { 0x7F, 0xFF, 0xFF, 0xFF, 0xFF }, -1, 5, true },
    };
    for (const TCase& t : cases) {
        TByteCursor c(t.Bytes.data(), t.Bytes.size());
        const int64_t v = t.IsInt ? int64_t(ReadCapInt(c)) : int64_t(ReadCapCount(c));
        EXPECT_EQ(v, t.Value);
        EXPECT_EQ(c.Offset(), t.Length);
    }
    EXPECT_EQ(CapHeadDegree(0x45), -59);
    EXPECT_EQ(CapHeadDegree(0x05), 5);
    EXPECT_EQ(CapHeadDegree(0xC5), -59);
    // form | line << 3 | octave << 6
    struct TClef { int Byte; int Code; };
    const TClef clefs[] = {
        { 0 | 3 << 3 | 1 << 6, 0 }, { 0 | 4 << 3 | 1 << 6, 5 }, { 1 | 2 << 3 | 1 << 6, 2 }, { 1 | 1 << 3 | 1 << 6, 3 },
        { 1 | 4 << 3 | 1 << 6, 4 }, { 1 | 3 << 3 | 1 << 6, 6 }, { 1 | 0 << 3 | 1 << 6, 7 }, { 2 | 1 << 3 | 1 << 6, 1 },
        { 2 | 2 << 3 | 1 << 6, 8 }, { 2 | 0 << 3 | 1 << 6, 9 }, { 3 | 2 << 3 | 1 << 6, 12 }, { 4 | 0 << 3 | 3 << 6, 11 },
        { 0 | 3 << 3 | 2 << 6, 0x80 }, { 0 | 3 << 3 | 0 << 6, 0x40 }, { 5 | 3 << 3, 99 }, { 0 | 6 << 3, 99 },
    };
    for (const TClef& c : clefs)
        EXPECT_EQ(CapClefCode(uint8_t(c.Byte), 99), c.Code) << c.Byte;
}

// A file of one staff template and one system with one staff of two
// voices; each push names the field it writes.
TBytes SmallFile(int depth = 1, int multiBarRest = 4)
{
    TBytes b;
    auto put = [&](std::initializer_list<int> bytes) {
        for (int x : bytes)
            b.push_back(uint8_t(x));
    };
    auto text = [&](const std::string& s) {
        b.push_back(uint8_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    for (char ch : std::string("cap3-v:"))
        b.push_back(uint8_t(ch));
    put({ 'e' });                              // version letter
    text("Titel"); text(""); text("");         // 3 strings
    put({ 0, 0, 0 });                          // 2 counts, 1 byte
    put({ 0, 0, 0, 0 });                       // 4 ints
    put({ 0, 0, 0, 0 });                       // 3 bytes, bool
    put({ 0 });                                // int
    put({ 0 });                                // font: a definition
    put({ 0x18, 0xFC, 0xFF, 0xFF });           //   height -1000
    put({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); // width, escapement, orientation
    put({ 0x90, 0x01, 0, 0 });                 //   weight 400
    put({ 1, 0, 0, 0, 0, 0, 0, 0 });           //   italic, 7 bytes
    put({ 3 });                                //   colour index
    text("Arial");                             //   face
    put({ 1 });                                // staff templates
    {
        put({ 0, 1, 0, 0, 0, 0, 0, 0 });       // byte, optional block (marker 1), bool, 3 ints, 2 bytes
        put({ 0 | 3 << 3 | 1 << 6 });          // clef: treble
        put({ 2, 0, 2, 9, 9 });                // flags bit 1: byte, count 2, 2 bytes
        put({ 0x80, 40, 0, 100, 0 });          // program 40 (16-bit form), volume 100, int
        text("Geige"); text("Violine"); text("Vl."); text(""); text("");
    }
    put({ 0 });                                // brackets
    put({ 0, 0, 0, 0 });                       // 4 bytes
    put({ 0 });                                // byte block
    for (int d = 0; d < depth; ++d) {
        put({ 1, 0 });                         // drawing list: one group (kind 0)
        put({ 0, 0, 0, 0, 0, 0, 0 });          //   base: 4 bytes, int, word
        put({ 0, 0 });                         //   point, then its nested list
    }
    put({ 0 });                                // the innermost list, empty
    put({ 0 });                                // string list
    put({ 0, 2, 0, 0 });                       // chord: head a, b, record flags, no heads
    put({ 0, 0, 0, 0 });                       // bool, 3 bytes
    put({ 1 });                                // font: reference to the first
    put({ 0, 0, 0, 0, 0 });                    // 5 counts
    put({ 1 });                                // systems
    put({ 0, 0, 0, 0, 0, 0, 0, 0, 0 });        // byte, int, bool, 2 bytes, count, colour, block, byte
    put({ 1 });                                // staves
    put({ 0, 3, 2, 0 });                       // byte, metre 3/4 without symbol, template 0
    put({ 0, 0, 0, 0 });                       // 2 ints, colour, block
    put({ 2 });                                // voices
    put({ 0, 0, 0, 1, 0, 0 });                 // voice 1: 3 bytes, font ref, byte, block
    put({ 3 });                                //   objects
    put({ 1, 0, 0x01, 0x02 });                 //   chord, block, head a: one dot, b: quarter
    put({ 0x18, 0, 1, 2 });                    //     flags: articulation, tie; (byte, staccato), tie start
    put({ 1, 0x05, 2 << 3 });                  //     one head: degree 5, unaltered
    put({ 0, 0, 0x00, 0x00, 1, multiBarRest }); //  rest, block, head a, whole, g bit 0, bars
    put({ 5, 0, 0, 0x04 });                    //   barline: block, colour, repeat start
    put({ 0, 0, 0, 1, 0, 0 });                 // voice 2
    put({ 1 });                                //   objects
    put({ 1, 0, 0x00, 0x41 });                 //   chord: half with a drawing list
    put({ 1, 9 });                             //     list: one slur
    put({ 0, 0, 0, 0, 0, 2, 0 });              //     base: span 2
    put({ 0, 0, 0, 0, 0, 0, 0, 0 });           //     4 points
    put({ 0, 0, 0, 0, 0 });                    //     colour, 4 bytes
    put({ 0x40, 1, 1, 0x10 });                 //     flags: lyrics; one verse, present, syllable follows
    text("Gr\xFC\xDF");
    put({ 1, 0xC5, 1 << 3 });                  //     one head: degree -59, flat
    put({ 0, 0, 0, 0 });                       // closing bytes
    return b;
}

TEST(CapellaFileTest, ASmallFileGivesItsRecords)
{
    const TBytes bytes = SmallFile();
    const TCapFile f = ReadCapellaFile(bytes.data(), bytes.size());
    EXPECT_EQ(f.Version, 'e');
    ASSERT_EQ(f.Templates.size(), 1u);
    EXPECT_EQ(f.Templates[0].Program, 40);
    EXPECT_EQ(f.Templates[0].Volume, 100);
    EXPECT_EQ(f.Templates[0].Name, "Geige");
    EXPECT_EQ(f.Templates[0].ShortName, "Vl.");
    ASSERT_EQ(f.Fonts.size(), 1u);
    EXPECT_EQ(f.Fonts[0].Height, -1000);
    EXPECT_EQ(f.Fonts[0].Weight, 400);
    EXPECT_EQ(f.Fonts[0].Face, "Arial");
    ASSERT_EQ(f.Systems.size(), 1u);
    const TCapStaff& staff = f.Systems[0].Staves.at(0);
    EXPECT_EQ(staff.MetreNumerator, 3);
    ASSERT_EQ(staff.Voices.size(), 2u);
    const TCapObject& chord = staff.Voices[0].Objects.at(0);
    EXPECT_EQ(chord.Dots, 1);
    EXPECT_EQ(chord.Duration, 2);
    EXPECT_EQ(chord.Articulation, 1);
    EXPECT_EQ(chord.TieFlags, 2);
    ASSERT_EQ(chord.Heads.size(), 1u);
    EXPECT_EQ(chord.Heads[0].Degree, 5);
    EXPECT_EQ(staff.Voices[0].Objects.at(1).MultiBarRest, 4);
    EXPECT_EQ(staff.Voices[0].Objects.at(2).Value, 4);
    const TCapObject& second = staff.Voices[1].Objects.at(0);
    ASSERT_EQ(second.Drawings.size(), 1u);
    EXPECT_EQ(second.Drawings[0].Kind, 9);
    EXPECT_EQ(second.Drawings[0].Span, 2);
    ASSERT_EQ(second.Lyrics.size(), 1u);
    EXPECT_EQ(second.Lyrics[0].Text, "Gr\xFC\xDF");
    EXPECT_EQ(second.Heads.at(0).Degree, -59);
    EXPECT_EQ(second.Heads.at(0).Alteration, -1);

    // The fuzz target starts from this file.
    const std::filesystem::path seeds = MVD_BINARY_DIR "/fuzz-seeds-capella";
    std::filesystem::create_directories(seeds);
    std::ofstream(seeds / "small.cap", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(CapellaFileTest, CutShortOrCraftedFilesAreRefused)
{
    const TBytes bytes = SmallFile();
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(ReadCapellaFile(bytes.data(), n), ECapellaFormat) << n;
    TBytes later = bytes;
    later.push_back(7);
    EXPECT_NO_THROW(ReadCapellaFile(later.data(), later.size()));
    TBytes notCapella = bytes;
    notCapella[3] = '4';
    EXPECT_THROW(ReadCapellaFile(notCapella.data(), notCapella.size()), ECapellaFormat);
    TBytes badVersion = bytes;
    badVersion[7] = 'A';
    EXPECT_THROW(ReadCapellaFile(badVersion.data(), badVersion.size()), ECapellaFormat);
    // A multi-bar rest of 10001 bars: count 254 and a 16-bit value.
    TBytes hugeRest = SmallFile();
    const TBytes rest = { 0, 0, 0x00, 0x00, 1, 4 };
    auto at = std::search(hugeRest.begin(), hugeRest.end(), rest.begin(), rest.end()) + 5;
    *at = 254;
    hugeRest.insert(at + 1, { 0x11, 0x27 });
    EXPECT_THROW(ReadCapellaFile(hugeRest.data(), hugeRest.size()), ECapellaFormat);
    // Groups nested deeper than 16 lists.
    const TBytes deepest = SmallFile(16);
    EXPECT_NO_THROW(ReadCapellaFile(deepest.data(), deepest.size()));
    const TBytes deep = SmallFile(17);
    EXPECT_THROW(ReadCapellaFile(deep.data(), deep.size()), ECapellaFormat);
}

} // namespace
} // namespace mvd
