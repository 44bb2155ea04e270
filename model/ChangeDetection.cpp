#include "ChangeDetection.h"

#include "MemoryStream.h"
#include "ProcessState.h"
#include "Work.h"
#include "WorkFile.h"

#include <vector>

namespace mvd {

namespace {

bool IsEmptyWork(const TWork& work)
{
    const TStimmenListe& voices = work.VoiceList;
    if (voices.Count() == 0)
        return true;
    if (voices.Count() > 1)
        return false;
    const TTakteListe& bars = voices[0]->Bars;
    return bars.Count() == 0 || (bars.Count() == 1 && bars[0]->Elements.Count() == 0);
}

std::vector<uint8_t> ReducedStream(TWork& work)
{
    TMemoryStream stream;
    WriteWork(work, stream, true);
    return std::move(stream.Data);
}

uint32_t ByteSum(const std::vector<uint8_t>& stream)
{
    uint32_t sum = 0;
    for (uint8_t b : stream)
        sum += b;
    return sum;
}

// FNV-1a over 64 bits: order-sensitive, so moved or swapped content changes it.
uint64_t Digest(const std::vector<uint8_t>& stream)
{
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : stream) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

uint32_t ComputeWorkChecksum(TWork& work)
{
    if (Modes.ShuttingDown || IsEmptyWork(work))
        return 0;
    return ByteSum(ReducedStream(work));
}

uint64_t ComputeWorkDigest(TWork& work)
{
    if (IsEmptyWork(work))
        return 0;
    return Digest(ReducedStream(work));
}

void TakeChangeBaseline(TWork& work)
{
    if (Modes.ShuttingDown)
        return;
    if (IsEmptyWork(work)) {
        work.Header.ChecksumBaseline = 0;
        work.BaselineDigest = 0;
        return;
    }
    const std::vector<uint8_t> stream = ReducedStream(work);
    work.Header.ChecksumBaseline = ByteSum(stream);
    work.BaselineDigest = Digest(stream);
}

bool IsWorkUnchanged(TWork& work)
{
    if (Modes.WorkLocked)
        return true;
    if (Modes.ShuttingDown)
        return false;
    if (work.BaselineDigest)
        return ComputeWorkDigest(work) == *work.BaselineDigest;
    return ComputeWorkChecksum(work) == work.Header.ChecksumBaseline;
}

} // namespace mvd
