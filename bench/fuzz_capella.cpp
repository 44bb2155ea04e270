// libFuzzer target: any byte string read as a capella file must give its
// records or be refused, never crash, hang or allocate without bound.
#include "CapellaFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const mvd::TCapFile file = mvd::ReadCapellaFile(data, size);
        (void)file;
    } catch (const mvd::ECapellaFormat&) {
    }
    return 0;
}
