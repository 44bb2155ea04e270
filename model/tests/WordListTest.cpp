// The word-list record: a font and a word in 242 bytes, read from records
// of any length and content.
#include "WordList.h"

#include "ResourceFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mvd {
namespace {

TEST(WordListTest, RecordKeepsFontAndWordAtTheirOffsets)
{
    TWordListEntry entry;
    entry.Font.Name = "Times New Roman";
    entry.Font.Colour = 0x00123456;
    entry.Font.Size = -14;
    entry.Font.Extra = 7;
    entry.Font.Italic = FontStyleOn;
    entry.Font.Underline = FontStyleOn;
    entry.Word = "poco a poco cresc.";
    const std::vector<uint8_t> record = EncodeWordRecord(entry);
    ASSERT_EQ(record.size(), WordRecordSize);
    EXPECT_EQ(std::memcmp(&record[5], "Times New Roman", 16), 0);
    EXPECT_EQ(record[5 + 97], 0x56); // colour, low byte first
    EXPECT_EQ(record[5 + 101], 0xF2); // -14
    EXPECT_EQ(record[5 + 109], FontStyleOn);
    EXPECT_EQ(record[5 + 110], 0);
    EXPECT_EQ(std::memcmp(&record[121], "poco a poco cresc.", 19), 0);

    const TWordListEntry back = DecodeWordRecord(record);
    EXPECT_EQ(back.Font.Name, entry.Font.Name);
    EXPECT_EQ(back.Font.Colour, entry.Font.Colour);
    EXPECT_EQ(back.Font.Size, -14);
    EXPECT_EQ(back.Font.Extra, 7);
    EXPECT_EQ(back.Font.Italic, FontStyleOn);
    EXPECT_EQ(back.Font.Bold, 0);
    EXPECT_EQ(back.Font.Underline, FontStyleOn);
    EXPECT_EQ(back.Word, entry.Word);
}

// Bytes the codec does not own come back from the record it rewrites.
TEST(WordListTest, UnusedBytesAreKeptFromTheBase)
{
    std::vector<uint8_t> base(WordRecordSize, 0);
    base[0] = 9;
    base[118] = 3;
    TWordListEntry entry;
    entry.Word = "dolce";
    const std::vector<uint8_t> record = EncodeWordRecord(entry, &base);
    EXPECT_EQ(record[0], 9);
    EXPECT_EQ(record[118], 3);
    EXPECT_EQ(DecodeWordRecord(record).Word, "dolce");
}

// Records from a file: texts without terminators give no more than the
// writer keeps in their field (the word field of 121 bytes 120 characters),
// so that a record written back reads the same; a short record reads as
// zeros beyond its end, overlong texts are cut so that the terminator fits.
TEST(WordListTest, BadRecordsReadWithinTheirFields)
{
    std::vector<uint8_t> full(WordRecordSize, 'x');
    const TWordListEntry filled = DecodeWordRecord(full);
    EXPECT_EQ(filled.Font.Name, std::string(96, 'x'));
    EXPECT_EQ(filled.Word, std::string(120, 'x'));
    EXPECT_EQ(WordOfRecord(full), filled.Word);
    EXPECT_EQ(DecodeWordRecord(EncodeWordRecord(filled, &full)).Word, filled.Word);
    // Style bytes other than 0 and 100 read as set and are written as 100.
    EXPECT_EQ(filled.Font.Italic, FontStyleOn);
    EXPECT_EQ(FontOfWordRecord(full).Underline, FontStyleOn);
    const std::vector<uint8_t> rewritten = EncodeWordRecord(filled, &full);
    const std::vector<uint8_t> remade = MakeWordRecord(filled.Word, FontOfWordRecord(full));
    for (size_t at : { 5 + 109, 5 + 110, 5 + 111 }) {
        EXPECT_EQ(rewritten[at], FontStyleOn) << at;
        EXPECT_EQ(remade[at], FontStyleOn) << at;
    }

    const std::vector<uint8_t> shortRecord(130, 'y');
    const TWordListEntry cut = DecodeWordRecord(shortRecord);
    EXPECT_EQ(cut.Word, std::string(9, 'y'));
    EXPECT_EQ(DecodeWordRecord({}).Word, "");

    TWordListEntry overlong;
    overlong.Font.Name = std::string(200, 'n');
    overlong.Word = std::string(300, 'w');
    const std::vector<uint8_t> record = EncodeWordRecord(overlong);
    ASSERT_EQ(record.size(), WordRecordSize);
    const TWordListEntry back = DecodeWordRecord(record);
    EXPECT_EQ(back.Font.Name, std::string(MaxFontNameLength, 'n'));
    EXPECT_EQ(back.Word, std::string(120, 'w'));
    EXPECT_EQ(record.back(), 0);
}

} // namespace
} // namespace mvd
