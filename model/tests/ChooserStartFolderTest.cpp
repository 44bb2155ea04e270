// Where every file chooser starts: the folder it names when that exists,
// else the home folder; never the folder the program was started from.
#include "Hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace mvd {
namespace {

namespace fs = std::filesystem;

// Each test runs inside a fresh folder named after the process id. HOME points at its empty home
// folder, and the working folder moves to the base, which also holds works/a.mvd, so a relative
// "works/" would exist if it were resolved against the working folder.
class ChooserStartFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // remove_all first clears what an earlier run with the same process id left behind.
        base = fs::temp_directory_path() / ("mvd-chooser-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "home");
        fs::create_directories(base / "works");
        std::ofstream(base / "works" / "a.mvd") << "x";
        // An optional lets TearDown tell whether HOME was unset to begin with, so it can unset it
        // again rather than set it empty.
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        setenv("HOME", (base / "home").c_str(), 1);
        savedCwd = fs::current_path();
        // The start folder holds a "works" of its own.
        fs::current_path(base);
    }
    void TearDown() override
    {
        // The working folder lies inside base, so it is left before base is removed.
        fs::current_path(savedCwd);
        if (savedHome)
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        // Resets the hook so that no lambda capturing a test's local outlives that test.
        MainWindowHooks().ChooseFile = [](const TFileChoice&) { return std::string(); };
        fs::remove_all(base);
    }

    fs::path base;
    fs::path savedCwd;
    std::optional<std::string> savedHome;
};

TEST_F(ChooserStartFolderTest, AFolderThatIsMissingOrRelativeGivesTheHomeFolder)
{
    const std::string works = (base / "works").string();
    // Every start folder ends in a slash, and the home fallback does too.
    const std::string home = (base / "home").string() + "/";
    const struct {
        std::string Folder;
        std::string Start;
    } cases[] = {
        { works, works + "/" },
        { works + "/", works + "/" },
        { (base / "fehlt").string() + "/", home },
        { "", home },
        { "works/", home }, // would be the start folder's
        { works + "/a.mvd", home }, // a file, no folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooserStartFolder(c.Folder), c.Start) << c.Folder;
    // With HOME itself missing, the fallback is the root folder.
    setenv("HOME", (base / "fehlt").c_str(), 1);
    EXPECT_EQ(ChooserStartFolder(""), "/");
}

TEST_F(ChooserStartFolderTest, TheChooserIsAskedWithTheStartFolder)
{
    TFileChoice asked;
    MainWindowHooks().ChooseFile = [&asked](const TFileChoice& choice) {
        asked = choice;
        return std::string("/gewaehlt.mvd");
    };
    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Werk speichern unter";
    choice.Folder = (base / "fehlt").string();
    choice.ProposedName = "ANONYMUS";
    EXPECT_EQ(AskForFile(choice), "/gewaehlt.mvd");
    // Only Folder is replaced, here the missing folder by the home folder, and the hook's answer
    // is returned unchanged.
    EXPECT_EQ(asked.Folder, (base / "home").string() + "/");
    EXPECT_EQ(asked.ProposedName, "ANONYMUS");
    EXPECT_EQ(asked.Title, "Werk speichern unter");
    EXPECT_EQ(asked.Mode, TFileChoice::SaveFile);
}

} // namespace
} // namespace mvd
