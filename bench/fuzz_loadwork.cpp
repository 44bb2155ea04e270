// libFuzzer target: any byte string handed to the work-file reader must load
// or fail cleanly, never crash or hang.
#include "MemoryStream.h"
#include "Work.h"
#include "WorkFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mvd::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    mvd::TWork work;
    if (mvd::LoadWork(work, stream, true)) {
        mvd::TMemoryStream again;
        mvd::WriteWork(work, again, false);
    }
    return 0;
}
