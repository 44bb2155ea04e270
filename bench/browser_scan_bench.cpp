// The work browser's scan over 1000 generated works of about 50 KB in 50
// folders, against reading the same files with plain LoadWork: the cost per
// file of both, their ratio, and the longest single scan step, which is
// the longest the browser's event loop waits between two turns.
//
//   mvd_browser_scan_bench [FOLDER]   (default: a temporary folder, removed)
#include "ViewWorks.h"

#include "MemoryStream.h"
#include "WorkBrowserScan.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// 50 folders of 20 works each, 1000 files in all.
constexpr int Folders = 50;
constexpr int WorksPerFolder = 20;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    const bool own = argc < 2;
    // Without an argument, a temporary folder named with the process id is used and removed at the
    // end; a given folder is kept afterwards.
    const fs::path root = own ? fs::temp_directory_path() / ("mvd-scan-bench-" + std::to_string(::getpid())) : fs::path(argv[1]);
    // Any existing content of the folder, given or temporary, is removed first.
    fs::remove_all(root);
    std::vector<std::string> files;
    size_t bytes = 0;
    {
        mvd::TWork work;
        const mvd::TActiveWorkScope scope(work);
        // One work is serialised once; every file receives those same bytes.
        mvd::test::BuildLargeWork(work, 2, 60);
        mvd::TMemoryStream stream;
        mvd::WriteWork(work, stream, false);
        bytes = stream.Size();
        for (int f = 0; f < Folders; ++f) {
            // Ten folders share each "ordner" parent: f = 23 gives ordner2/teil23, so there are
            // five parents.
            const fs::path folder = root / ("ordner" + std::to_string(f / 10)) / ("teil" + std::to_string(f));
            fs::create_directories(folder);
            for (int w = 0; w < WorksPerFolder; ++w) {
                const std::string path = (folder / ("werk" + std::to_string(w) + ".mvd")).string();
                if (!mvd::SaveStreamToFile(stream, path)) {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                    return 1;
                }
                files.push_back(path);
            }
        }
    }

    // Plain reading, as the open command reads a file.
    const Clock::time_point plainStart = Clock::now();
    int plainRead = 0;
    for (const std::string& path : files) {
        mvd::TMemoryStream stream;
        mvd::TWork scratch;
        // Counts only files that both load into a stream and parse.
        plainRead += mvd::LoadFileToStream(path, stream) && mvd::LoadWork(scratch, stream, true) ? 1 : 0;
    }
    const Clock::duration plain = Clock::now() - plainStart;

    mvd::TWorkBrowserScan scan;
    Clock::duration longest {};
    const Clock::time_point scanStart = Clock::now();
    scan.Start(root.string(), true);
    // Each Step is timed on its own, the last one included, and the loop stops once Step reports
    // nothing more to do.
    for (;;) {
        const Clock::time_point stepStart = Clock::now();
        const bool more = scan.Step();
        longest = std::max(longest, Clock::now() - stepStart);
        if (!more)
            break;
    }
    const Clock::duration scanned = Clock::now() - scanStart;
    int scanRead = 0;
    for (const mvd::TBrowsedWork& file : scan.Files())
        scanRead += file.Read ? 1 : 0;

    // Both per-file figures divide by the number of files written.
    const double n = static_cast<double>(files.size());
    std::printf("works: %zu of %zu bytes in %d folders (read: plain %d, scan %d)\n", files.size(), bytes, Folders,
        plainRead, scanRead);
    std::printf("plain LoadWork: %.3f ms per file, %.1f ms in all\n", Milliseconds(plain) / n, Milliseconds(plain));
    std::printf("browser scan:   %.3f ms per file, %.1f ms in all\n", Milliseconds(scanned) / n, Milliseconds(scanned));
    std::printf("ratio scan / plain: %.2f (target at most 1.3)\n", Milliseconds(scanned) / Milliseconds(plain));
    std::printf("longest step (event-loop gap): %.2f ms (target below 50)\n", Milliseconds(longest));
    if (own)
        fs::remove_all(root);
    // Exits with success only when the scan read every file.
    return scanRead == static_cast<int>(files.size()) ? 0 : 1;
}
