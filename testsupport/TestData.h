// Access to the third-party test files (real MusicXML scores, MIDI test
// files) kept beside the repository in ../shared/testdata. Tests that need
// them skip with a clear message when the folder is absent.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace mvd::test {

inline std::filesystem::path TestDataDir()
{
    // A checkout elsewhere (a second worktree) names the folder itself.
    if (const char* dir = std::getenv("MVD_TESTDATA_DIR"))
        return std::filesystem::path(dir);
#ifdef MVD_TESTDATA_DIR
    return std::filesystem::path(MVD_TESTDATA_DIR);
#else
    return {};
#endif
}

} // namespace mvd::test

// Skips the current test unless the named folder of the test data exists.
#define MVD_REQUIRE_TESTDATA(subdir)                                                                        \
    do {                                                                                                    \
        const auto mvdDataDir = ::mvd::test::TestDataDir() / (subdir);                                      \
        if (!std::filesystem::is_directory(mvdDataDir))                                                     \
            GTEST_SKIP() << "third-party test data not found at " << mvdDataDir.string() << "; skipped";   \
    } while (false)
