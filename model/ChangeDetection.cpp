#include "ChangeDetection.h"

#include "MemoryStream.h"
#include "ProcessState.h"
#include "Work.h"
#include "WorkFile.h"

#include <cstring>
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

// A 64-bit multiply-rotate hash taken eight bytes at a time, with the
// length folded in: order-sensitive, so moved or swapped content changes it,
// and fast enough to run over large works at every check.
uint64_t Digest(const std::vector<uint8_t>& stream)
{
    constexpr uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    const auto mix = [](uint64_t hash, uint64_t word) {
        hash ^= word;
        hash = (hash << 31) | (hash >> 33);
        return hash * Multiplier;
    };
    uint64_t hash = 14695981039346656037ull ^ stream.size();
    const size_t whole = stream.size() / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, stream.data() + i, 8);
        hash = mix(hash, word);
    }
    uint64_t tail = 0;
    if (whole < stream.size())
        std::memcpy(&tail, stream.data() + whole, stream.size() - whole);
    hash = mix(hash, tail);
    // Final avalanche so that neighbouring streams differ in every bit.
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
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
