/*
 * Tests loading, saving and querying accordion instrument records for the Steirische, Club and
 * Schwyz models against the instrument files shipped in the source tree. Each loaded file fills a
 * global list per model, and TearDown empties those lists so no test sees another's instruments.
 * Scratch files go to the temp folder under names built from the running test's own name.
 */
#include "AccordionInstrument.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mvd {
namespace {

using namespace test;

const std::filesystem::path Shipped = std::filesystem::path(MVD_SOURCE_DIR) / "resources" / "instruments";

class AccordionInstrumentTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (TAccordionModel m : { TAccordionModel::Steirische, TAccordionModel::Club, TAccordionModel::Schwyz })
            InstrumentList(m).clear();
    }
    std::filesystem::path Temp(const char* name)
    {
        return std::filesystem::temp_directory_path()
            / (std::string("mvd_instr_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + name);
    }
};

TEST_F(AccordionInstrumentTest, ShippedFilesReadAsTheirModels)
{
    ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, (Shipped / "steirische.ins").string()));
    const TInstrumentList& steirische = SteirInstrumentList();
    // The shipped file holds three records, so index 2 passes ClampInstrumentIndex unchanged
    // below.
    ASSERT_EQ(steirische.size(), 3u);
    const TAccordionInstrument& gcfb = steirische[0];
    EXPECT_EQ(gcfb.Name(), "G-C-F-B");
    EXPECT_EQ(gcfb.RowCount(), 4);
    EXPECT_EQ(gcfb.RowKey(1), 1);
    EXPECT_EQ(gcfb.RowKey(4), -2);
    // Row 2 (C) button 2 pushes c1 and pulls d1.
    const int push = PushHalf(TAccordionModel::Steirische);
    EXPECT_DOUBLE_EQ(gcfb.Tone(2, push, 2), 21.0);
    EXPECT_DOUBLE_EQ(gcfb.Tone(2, 1 - push, 2), 22.0);
    // Button 11 of row 2 holds no tone.
    EXPECT_DOUBLE_EQ(gcfb.Tone(2, push, 11), NoButtonTone);
    EXPECT_EQ(steirische[1].RowCount(), 3);

    ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Club, (Shipped / "clubmodell.ins").string()));
    ASSERT_EQ(ClubInstrumentList().size(), 1u);
    EXPECT_DOUBLE_EQ(ClubInstrumentList()[0].ClubBass(1, 0, 1), 0.0);
    ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Schwyz, (Shipped / "schwyzeroergeli.ins").string()));
    EXPECT_DOUBLE_EQ(SchwyzInstrumentList()[0].SchwyzBass(3), 5.5);
    // An index past the end of the Schwyz list clamps to 0.
    EXPECT_EQ(ClampInstrumentIndex(TAccordionModel::Schwyz, 7), 0);
    EXPECT_EQ(ClampInstrumentIndex(TAccordionModel::Steirische, 2), 2);
}

TEST_F(AccordionInstrumentTest, MissingUnreadableAndPartialFiles)
{
    // A file that does not exist loads successfully as an empty list, and clamping into an empty
    // list gives 0.
    EXPECT_TRUE(LoadInstrumentFile(TAccordionModel::Club, Temp("absent").string()));
    EXPECT_TRUE(ClubInstrumentList().empty());
    EXPECT_EQ(ClampInstrumentIndex(TAccordionModel::Club, 5), 0);

    const std::filesystem::path folder = Temp("folder");
    std::filesystem::create_directories(folder);
    // A path that names a folder is a read failure, unlike a missing file.
    EXPECT_FALSE(LoadInstrumentFile(TAccordionModel::Club, folder.string()));
    std::filesystem::remove_all(folder);

    std::vector<uint8_t> bytes = ReadFileBytes(Shipped / "steirische.ins");
    // Two whole records plus 100 bytes of a third: the partial record is dropped, not read.
    bytes.resize(2 * AccordionInstrumentSize + 100);
    const std::filesystem::path partial = Temp("partial");
    WriteFileBytes(partial, bytes);
    ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, partial.string()));
    EXPECT_EQ(SteirInstrumentList().size(), 2u);
    std::filesystem::remove(partial);
}

TEST_F(AccordionInstrumentTest, SaveAndLoadKeepEveryByte)
{
    const std::vector<uint8_t> original = ReadFileBytes(Shipped / "steirische.ins");
    ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, (Shipped / "steirische.ins").string()));
    // Bytes no routine reads survive.
    SteirInstrumentList()[1].Record[2100] = 0x5A;
    const std::filesystem::path copy = Temp("copy");
    ASSERT_TRUE(SaveInstrumentFile(TAccordionModel::Steirische, copy.string()));
    std::vector<uint8_t> expected = original;
    // Records are stored back to back, so byte 2100 of record 1 sits at AccordionInstrumentSize +
    // 2100, and every other byte of the saved file equals the shipped one.
    expected[AccordionInstrumentSize + 2100] = 0x5A;
    EXPECT_EQ(ReadFileBytes(copy), expected);
    ASSERT_TRUE(LoadInstrumentFile(TAccordionModel::Steirische, copy.string()));
    EXPECT_EQ(SteirInstrumentList()[1].Record[2100], 0x5A);
    std::filesystem::remove(copy);
}

TEST_F(AccordionInstrumentTest, ValuesThatAreNoToneReadAsNoButton)
{
    TAccordionInstrument instrument;
    // Non-finite, negative and too high values all read back as no button.
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -0.5,
        42.0, 1e300 };
    for (double v : bad) {
        instrument.SetTone(1, 0, 1, v);
        EXPECT_EQ(instrument.Tone(1, 0, 1), NoButtonTone) << v;
    }
    instrument.SetTone(1, 0, 1, 41);
    EXPECT_EQ(instrument.Tone(1, 0, 1), 41);
    // 41 reads back, but 41.5 does not.
    instrument.SetTone(1, 0, 1, 41.5);
    EXPECT_EQ(instrument.Tone(1, 0, 1), NoButtonTone);
    // Row 0 and row 6, half 2 and button 21 lie outside the record and read as no button.
    EXPECT_EQ(instrument.Tone(0, 0, 1), NoButtonTone);
    EXPECT_EQ(instrument.Tone(6, 0, 1), NoButtonTone);
    EXPECT_EQ(instrument.Tone(1, 2, 1), NoButtonTone);
    EXPECT_EQ(instrument.Tone(1, 0, 21), NoButtonTone);
    // A row count of 9 is not taken, a row key of 9 reads as 0, and names are cut to 80
    // characters.
    instrument.SetRowCount(9);
    EXPECT_EQ(instrument.RowCount(), 2);
    instrument.SetRowKey(1, 9);
    EXPECT_EQ(instrument.RowKey(1), 0);
    instrument.SetName(std::string(100, 'x'));
    EXPECT_EQ(instrument.Name().size(), 80u);
}

TEST_F(AccordionInstrumentTest, ButtonPitchNames)
{
    struct TCase {
        int Selector;
        double Tone;
        const char* Name;
    };
    // Selector 1 names half-step tones with sharps and -1 names them with flats, so 26.5 is b1 or
    // ais1; tones 2.5 and -1 have no name.
    const TCase cases[] = { { 1, 17.5, "fis0" }, { -1, 3.5, "Ges" }, { 1, 6, "H" }, { -1, 26.5, "b1" },
        { 1, 26.5, "ais1" }, { 1, 27, "h1" }, { 1, 0, "C" }, { 1, 40.5, "ais3" }, { 1, 41, "h3" }, { 1, 2.5, "" }, { 1, -1, "" } };
    for (const TCase& c : cases)
        EXPECT_EQ(ButtonPitchName(c.Selector, c.Tone), c.Name) << c.Tone;
}

} // namespace
} // namespace mvd
