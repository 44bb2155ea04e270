// The work browser's scan over a generated tree: what it lists, reads and
// passes over, and that the open work stays as it was.
#include "ModelTestSupport.h"

#include "Layout.h"
#include "ResourceFiles.h"
#include "TestFiles.h"
#include "WorkBrowserScan.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mvd {
namespace {

namespace fs = std::filesystem;
using test::AddVoice;
using test::WrittenWork;

// Each test works in its own folder under the temp directory, named after the process id. The
// folder is emptied before the test and removed after it, so the listings compared below hold only
// the files a test makes.
class WorkBrowserScanTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        root = fs::temp_directory_path() / ("mvd-scan-" + std::to_string(::getpid()));
        // The folder is cleared first. A folder left behind by an earlier run with the same
        // process id would add files to listings that are compared exactly.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override
    {
        fs::remove_all(root);
        test::ModelTest::TearDown();
    }

    // A work with the given voices (name, category) and layouts, as bytes;
    // the current work is left empty again.
    std::vector<uint8_t> WorkBytes(const std::string& title, const std::vector<std::pair<std::string, std::string>>& voices,
        const std::vector<std::string>& layouts)
    {
        CurrentWork().Header.Title = title;
        for (const auto& [name, category] : voices) {
            // Each voice gets three bars, which is what the scan later reports as BarCount 3.
            TVoice* v = AddVoice(3);
            v->Header.Name = name;
            // Only category slot 1 is set, and the read-back checks that same slot with its case
            // unchanged.
            v->Header.Categories[1] = category;
            v->Header.DateCreated = 46023;
        }
        for (const std::string& name : layouts) {
            auto layout = std::make_unique<TLayout>();
            layout->LayoutName = name;
            CurrentWork().LayoutList.Add(std::move(layout));
        }
        // The bytes are taken before the reset, because ResetModelForTest empties the very work
        // they were written from.
        std::vector<uint8_t> bytes = WrittenWork(CurrentWork());
        test::ResetModelForTest();
        return bytes;
    }

    // Runs the scan until Step returns false, calling Stop once stopAfter steps have been counted.
    // The default of -1 never matches, because steps counts up from 1. Each path is returned
    // relative to the root, with the +1 dropping the separator, and is marked when the file was
    // not read. For example, root/a/cut.mvd becomes "a/cut.mvd (unread)".
    std::vector<std::string> Scan(bool subfolders, int stopAfter = -1)
    {
        scan.Start(root.string(), subfolders);
        int steps = 0;
        // The loop ends only when Step returns false, so after Stop the next Step must report the
        // end.
        while (scan.Step())
            if (++steps == stopAfter)
                scan.Stop();
        std::vector<std::string> found;
        for (const TBrowsedWork& f : scan.Files())
            found.push_back(f.Path.substr(root.string().size() + 1) + (f.Read ? "" : " (unread)"));
        return found;
    }

    fs::path root;
    TWorkBrowserScan scan;
};

// The tree below mixes real works with a half file, noise, a backup, a FIFO, a dangling link, a
// link to a file, a link back to the root and a second path into b/deep.
TEST_F(WorkBrowserScanTest, ListsBreadthFirstFollowsLinksOnceAndPassesOverWhatIsNoWork)
{
    const std::vector<uint8_t> work = WorkBytes("Walzer", { { "Sopran", "Chor" }, { "Alt", "chor" } }, { "A", "B", "C" });
    fs::create_directories(root / "b" / "deep");
    fs::create_directories(root / "a");
    test::WriteFileBytes(root / "z.mvd", work);
    test::WriteFileBytes(root / "UPPER.MVD", work);
    // The name ends in ".~mvd", so it is not listed.
    test::WriteFileBytes(root / "backup.~mvd", work);
    // Half a work is still listed but cannot be read, so it shows as unread.
    test::WriteFileBytes(root / "a" / "cut.mvd", std::vector<uint8_t>(work.begin(), work.begin() + work.size() / 2));
    // These bytes start like a written work and then break off.
    test::WriteFileBytes(root / "a" / "noise.mvd", { 'M', 'V', 'D', 0x13, 0xFF, 0x00, 0x42 });
    test::WriteFileBytes(root / "b" / "deep" / "x.mvd", work);
    // A FIFO named like a work is passed over; opening it to read would wait for a writer.
    ASSERT_EQ(::mkfifo((root / "pipe.mvd").c_str(), 0600), 0);
    fs::create_symlink(root / "gone.mvd", root / "dangling.mvd");
    // A link to a file is listed and read like the file it points to.
    fs::create_symlink(root / "z.mvd", root / "link.mvd");
    fs::create_directory_symlink(root, root / "b" / "loop");
    // Breadth first, the subfolders a, b and c-linked come at depth one and b/deep only at depth
    // two. So x.mvd is found through c-linked, and b/deep is the second way in.
    fs::create_directory_symlink(root / "b" / "deep", root / "c-linked");

    // Files of the base folder first, in name order, then each subfolder's;
    // the loop and the second way into "deep" are not walked again.
    const std::vector<std::string> expected = { "UPPER.MVD", "link.mvd", "z.mvd", "a/cut.mvd (unread)",
        "a/noise.mvd (unread)", "c-linked/x.mvd" };
    EXPECT_EQ(Scan(true), expected);
    // Index 2 is z.mvd, a complete work. Name order puts "UPPER.MVD" first because upper-case
    // letters sort before lower-case ones.
    const TBrowsedWork& read = scan.Files()[2];
    EXPECT_EQ(read.Title, "Walzer");
    ASSERT_EQ(read.Voices.size(), 2u);
    EXPECT_EQ(read.Voices[1].Name, "Alt");
    EXPECT_EQ(read.Voices[1].Categories[1], "chor");
    EXPECT_EQ(read.Voices[0].BarCount, 3);
    EXPECT_EQ(read.Layouts, (std::vector<std::string> { "A", "B", "C" }));
    // Folder keeps its trailing separator.
    EXPECT_EQ(read.Folder, root.string() + "/");

    // The same scan object is started again. Without subfolders, only the three base files are
    // listed.
    EXPECT_EQ(Scan(false), (std::vector<std::string> { "UPPER.MVD", "link.mvd", "z.mvd" }));
}

TEST_F(WorkBrowserScanTest, StopEndsBeforeTheNextFileAndTheOpenWorkStaysUntouched)
{
    const std::vector<uint8_t> work = WorkBytes("Polka", { { "Melodie", "" } }, {});
    for (const char* name : { "1.mvd", "2.mvd", "3.mvd" })
        test::WriteFileBytes(root / name, work);
    // The open work gets content only now, after WorkBytes reset the model. Reading the files must
    // leave it as it is.
    TVoice* open = AddVoice(5);
    open->Header.Name = "Offen";
    CurrentWork().Header.Title = "Offenes Werk";
    // The reduced form: the full one counts its own saves.
    const auto digest = [] {
        TMemoryStream s;
        WriteWork(CurrentWork(), s, true);
        return s.Data;
    };
    const std::vector<uint8_t> before = digest();
    // Reading a work must not take element ids from the open one.
    const int32_t nextId = CurrentWork().Header.NextElementId;
    std::string shown;
    MainWindowHooks().ShowMessage = [&shown](const std::string& text) { shown += text; };

    // Listing the one folder, reading one file, then stop.
    Scan(false, 2);
    ASSERT_EQ(scan.Files().size(), 3u);
    // Step one listed the folder and step two read 1.mvd, so the next file to read is index 1.
    EXPECT_EQ(scan.NextFile(), 1u);
    EXPECT_TRUE(scan.Files()[0].Read);
    EXPECT_FALSE(scan.Files()[1].Read);
    EXPECT_FALSE(scan.Running());

    // FirstDifference gives -1 when the two byte vectors are equal.
    EXPECT_EQ(test::FirstDifference(digest(), before), -1);
    EXPECT_EQ(CurrentWork().Header.NextElementId, nextId);
    EXPECT_TRUE(shown.empty());
}

TEST_F(WorkBrowserScanTest, AnEmptyOrMissingBaseFindsNothing)
{
    EXPECT_TRUE(Scan(true).empty());
    // A base folder that does not exist ends the scan with an empty list.
    scan.Start((root / "missing").string(), true);
    while (scan.Step()) {
    }
    EXPECT_TRUE(scan.Files().empty());
}

TEST(WorkBrowserDates, DayNumbersAndTheirEnd)
{
    const struct {
        int32_t Day;
        const char* Text;
    } cases[] = {
        { 0, "30.12.1899" },
        { 2, "01.01.1900" },
        { 45000, "15.03.2023" },
        { 46023, "01.01.2026" },
        { 401768, "31.12.2999" },
        { 401769, "" }, // 1.1.3000: no date
        { 2000000, "" },
        { -1, "29.12.1899" },
    };
    // On failure, the day number is printed with the case.
    for (const auto& c : cases)
        EXPECT_EQ(DayNumberText(c.Day), c.Text) << c.Day;
}

TEST(WorkBrowserNames, WorkFilesEndInMvdInAnyCase)
{
    // Only the ending counts, in any letter case. A bare ".mvd" qualifies, while "mvd" without the
    // dot does not.
    for (const char* name : { "a.mvd", "B.MVD", "c.Mvd", ".mvd" })
        EXPECT_TRUE(IsWorkFileName(name)) << name;
    for (const char* name : { "a.~mvd", "a.mvd.bak", "mvd", "a.mv" })
        EXPECT_FALSE(IsWorkFileName(name)) << name;
}

TEST(CategoryFile, WrittenAsUtf8LinesAndReadBack)
{
    const fs::path path = fs::temp_directory_path() / ("mvd-kat-" + std::to_string(::getpid()) + ".orv");
    // Two names hold single bytes above 0x7F. The file must hold each of them as a two-byte UTF-8
    // sequence, and reading must turn them back into the same single bytes.
    const std::vector<std::string> names = { "Chor", "K\xFC" "chenlied", "Stra\xDF" "enmusik" };
    ASSERT_TRUE(WriteCategoryFile(path.string(), names));
    const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    // Every line, the last one included, ends in a newline.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Chor\nK\xC3\xBC" "chenlied\nStra\xC3\x9F" "enmusik\n");
    std::vector<std::string> back;
    ASSERT_TRUE(ReadTextLines(path.string(), back));
    EXPECT_EQ(back, names);
    // A folder in the way: refused, nothing half written.
    EXPECT_FALSE(WriteCategoryFile(fs::temp_directory_path().string(), names));
    fs::remove(path);
}

} // namespace
} // namespace mvd
