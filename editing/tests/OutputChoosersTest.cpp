/*
 * Checks how the output folder and output file name are chosen. A scratch folder holds the
 * program's own PDF folder, a works folder, a documents folder and a home folder. HOME and the
 * documents-folder hook point into it, so OutputFolder's fallbacks can be removed one by one.
 * Settings.Folders[0] and HOME are saved in SetUp and restored in TearDown, so the other tests see
 * them unchanged.
 */
#include "../../model/tests/ModelTestSupport.h"

#include "Hooks.h"
#include "OutputChoosers.h"
#include "Settings.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

// Folders that exist or not under a scratch folder, and HOME pointing at
// one of them for the test's run.
class OutputChoosersTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The process id keeps concurrent runs apart, and the first remove_all clears what an
        // aborted run left.
        root = fs::temp_directory_path() / ("mvd-output-choosers-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* folder : { "pdf", "Werke", "Dokumente", "home" })
            fs::create_directories(root / folder);
        savedWorks = Settings.Folders[0];
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        ::setenv("HOME", (root / "home").c_str(), 1);
        // Only the documents id gets a path; every other id gets an empty string.
        MainWindowHooks().SpecialFolderPath = [this](int id) {
            return id == DocumentsFolderId ? (root / "Dokumente").string() : std::string();
        };
    }
    void TearDown() override
    {
        Settings.Folders[0] = savedWorks;
        if (savedHome)
            ::setenv("HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        fs::remove_all(root);
        ModelTest::TearDown();
    }
    std::string Folder(const char* name) const
    {
        // An empty name gives an empty string; any other gives the path with a trailing slash, in
        // the form OutputFolder returns.
        return name[0] ? (root / name).string() + "/" : std::string();
    }

    fs::path root;
    std::string savedWorks;
    std::optional<std::string> savedHome;
};

TEST_F(OutputChoosersTest, TheFirstFolderThatExistsAndHomeAtLast)
{
    const struct {
        const char* Own;
        const char* Works;
        bool Documents;
        const char* Expected;
    } cases[] = {
        { "pdf", "Werke", true, "pdf" },
        { "fehlt", "Werke", true, "Werke" }, // the program's PDF folder was never made
        { "", "Werke", true, "Werke" },
        { "fehlt", "fehlt2", true, "Dokumente" }, // the works folder was removed
        { "fehlt", "fehlt2", false, "home" }, // a desktop without a documents folder
    };
    // Dokumente is removed only in the last case and stays removed, so the order of the cases
    // matters.
    for (const auto& c : cases) {
        Settings.Folders[0] = Folder(c.Works);
        if (!c.Documents)
            fs::remove_all(root / "Dokumente");
        EXPECT_EQ(OutputFolder(Folder(c.Own)), Folder(c.Expected)) << c.Own << " " << c.Works;
    }
    ::unsetenv("HOME");
    fs::remove_all(root / "Werke");
    EXPECT_EQ(OutputFolder(Folder("fehlt")), "") << "nowhere to start";
}

TEST_F(OutputChoosersTest, TheWorksFileNameElseItsTitle)
{
    const struct {
        const char* Path;
        const char* Title;
        const char* Expected;
    } cases[] = {
        { "/noten/Lied.mvd", "Anderer Titel", "Lied.pdf" },
        { "ANONYMUS", "St\xE4ndchen / Nr. 2 ", "St\u00e4ndchen _ Nr. 2.pdf" },
        { "ANONYMUS", "", "" },
        { "ANONYMUS", "  ", "" },
        { "ANONYMUS", "..", "" },
        { "/tmp/autosave/autosave.mvd", "Gerettet", "Gerettet.pdf" },
        { "", "Neu", "Neu.pdf" },
    };
    // A real file path gives the name, and the ANONYMUS, autosave and empty paths fall back to the
    // title. A "/" in the title becomes "_" and trailing blanks are dropped, while an empty, blank
    // or ".." title gives no name.
    for (const auto& c : cases) {
        WorkHeader().FilePath = c.Path;
        WorkHeader().Title = c.Title;
        EXPECT_EQ(OutputFileName(".pdf"), c.Expected) << c.Path << " " << c.Title;
    }
}

} // namespace
} // namespace mvd::test
