/*
 * Tests editing accordion instrument records and storing instrument lists. A record's name is a
 * length byte followed by its text. Row shifts move the tones of both halves along the buttons.
 * Name checks are exact within one model's list. StoreInstrumentList writes a list to disk and
 * moves a file that lies in the install folder to a copy under the data folder, then updates the
 * settings key. InstrumentStoreTest gives each test fresh install and data folders under the temp
 * directory and clears the global list, folders and key in TearDown.
 */
#include "InstrumentEditing.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mvd {
namespace {

namespace fs = std::filesystem;

// Fills each record byte with i * 7 + 3, truncated to a byte, so any byte a write disturbs shows
// up; byte 0 holds 3.
TAccordionInstrument Patterned()
{
    TAccordionInstrument instrument;
    for (size_t i = 0; i < instrument.Record.size(); ++i)
        instrument.Record[i] = static_cast<uint8_t>(i * 7 + 3);
    return instrument;
}

TEST(InstrumentEditing, NameKeepsTheFieldBeyondItsLength)
{
    TAccordionInstrument instrument = Patterned();
    const TAccordionInstrument before = instrument;
    // Byte 0 holds the name length, 3 for "Neu", and the text fills bytes 1 to 3; every byte from
    // 4 on keeps its pattern value.
    WriteInstrumentName(instrument, "Neu");
    EXPECT_EQ(instrument.Record[0], 3);
    EXPECT_EQ(instrument.Name(), "Neu");
    for (size_t i = 4; i < instrument.Record.size(); ++i)
        ASSERT_EQ(instrument.Record[i], before.Record[i]) << i;
    // A 100-character name is cut to 80, so byte 81 is left alone.
    WriteInstrumentName(instrument, std::string(100, 'x'));
    EXPECT_EQ(instrument.Record[0], 80);
    EXPECT_EQ(instrument.Record[81], before.Record[81]);
}

TEST(InstrumentEditing, RowShiftsMoveBothHalves)
{
    struct Case {
        bool Up;
        int Button;
        double Expected; // tone of the button after the shift; the tones start as button x 10 + half
    };
    // Buttons 1 to 17 shift. Up gives button b the tone of b - 1 and leaves button 1 without a
    // tone; down gives b the tone of b + 1 and keeps 17. Buttons above 17 and row 3 are left
    // unchanged.
    const Case cases[] = {
        { true, 1, NoButtonTone }, { true, 2, 1 }, { true, 17, 16 }, { true, 18, 18 },
        { false, 1, 2 }, { false, 16, 17 }, { false, 17, 17 }, { false, 20, 20 },
    };
    for (const Case& c : cases) {
        TAccordionInstrument instrument;
        for (int half = 0; half < 2; ++half)
            for (int b = 1; b <= 20; ++b) {
                instrument.SetTone(2, half, b, b + half * 0.5);
                instrument.SetTone(3, half, b, 40);
            }
        ShiftRowTones(instrument, 2, c.Up);
        for (int half = 0; half < 2; ++half) {
            // A negative expected tone stands for no tone on either half; otherwise the second
            // half is half a tone above the first.
            const double expected = c.Expected < 0 ? NoButtonTone : c.Expected + half * 0.5;
            EXPECT_EQ(instrument.Tone(2, half, c.Button), expected) << c.Up << " button " << c.Button;
            EXPECT_EQ(instrument.Tone(3, half, c.Button), 40);
        }
    }
}

TEST(InstrumentEditing, NewNamesAreExactAndCaseSensitive)
{
    // The list is global per model, so it is cleared at the end. "club c-f" counts as new because
    // case matters, and another model's list is separate.
    TInstrumentList& list = InstrumentList(TAccordionModel::Club);
    list.resize(2);
    list[0].SetName("Club C-F");
    list[1].SetName("Club B-Es");
    EXPECT_FALSE(InstrumentNameIsNew(TAccordionModel::Club, "Club C-F"));
    EXPECT_TRUE(InstrumentNameIsNew(TAccordionModel::Club, "Club C-G"));
    EXPECT_TRUE(InstrumentNameIsNew(TAccordionModel::Club, "club c-f"));
    EXPECT_TRUE(InstrumentNameIsNew(TAccordionModel::Steirische, "Club C-F"));
    list.clear();
}

class InstrumentStoreTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named after the test, under the temp directory.
    fs::path Root = fs::temp_directory_path()
        / (std::string("mvd_instrstore_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override
    {
        fs::remove_all(Root);
        fs::create_directories(Root / "install");
        fs::create_directories(Root / "data");
        // Install folder first, then data folder, each given with a trailing slash.
        InstrumentFolders() = { (Root / "install").string() + "/", (Root / "data").string() + "/" };
        InstrumentList(TAccordionModel::Schwyz).assign(2, Patterned());
    }
    void TearDown() override
    {
        fs::permissions(Root / "install", fs::perms::owner_all);
        fs::remove_all(Root);
        InstrumentList(TAccordionModel::Schwyz).clear();
        InstrumentFolders() = {};
        Settings.SchwyzharmDatei.clear();
    }
};

TEST_F(InstrumentStoreTest, TheShippedFileMovesToTheUsersCopy)
{
    const fs::path shipped = Root / "install" / "schwyzeroergeli.ins";
    std::ofstream(shipped) << "old";
    Settings.SchwyzharmDatei = shipped.string();
    std::string path;
    // The shipped file is left as it was, 3 bytes, while data/instruments receives both records
    // and the key now names the copy.
    ASSERT_TRUE(StoreInstrumentList(TAccordionModel::Schwyz, path));
    const fs::path copy = Root / "data" / "instruments" / "schwyzeroergeli.ins";
    EXPECT_EQ(path, copy.string());
    EXPECT_EQ(Settings.SchwyzharmDatei, copy.string());
    EXPECT_EQ(fs::file_size(copy), 2u * AccordionInstrumentSize);
    EXPECT_EQ(fs::file_size(shipped), 3u);
    // Later saves stay with the copy.
    ASSERT_TRUE(StoreInstrumentList(TAccordionModel::Schwyz, path));
    EXPECT_EQ(path, copy.string());
    // A file outside the installation folder is written where it is.
    Settings.SchwyzharmDatei = (Root / "elsewhere.ins").string();
    ASSERT_TRUE(StoreInstrumentList(TAccordionModel::Schwyz, path));
    EXPECT_EQ(path, (Root / "elsewhere.ins").string());
}

TEST_F(InstrumentStoreTest, AFailedWriteKeepsTheOldFile)
{
    // The user's copy cannot be made (a file stands where its folder would
    // go): the key keeps naming the shipped file, which stays as it was.
    const fs::path shipped = Root / "install" / "schwyzeroergeli.ins";
    std::ofstream(shipped) << "old";
    // A plain file named "instruments" stands where the folder would be created. The store fails,
    // yet it still reports the path it aimed at.
    std::ofstream(Root / "data" / "instruments") << "a file";
    Settings.SchwyzharmDatei = shipped.string();
    std::string path;
    EXPECT_FALSE(StoreInstrumentList(TAccordionModel::Schwyz, path));
    EXPECT_EQ(path, (Root / "data" / "instruments" / "schwyzeroergeli.ins").string());
    EXPECT_EQ(fs::file_size(shipped), 3u);
    EXPECT_EQ(Settings.SchwyzharmDatei, shipped.string());
}

} // namespace
} // namespace mvd
