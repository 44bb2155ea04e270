#include "ChangeDetection.h"

#include "MemoryStream.h"
#include "KeptVoices.h"
#include "ProcessState.h"
#include "Work.h"
#include "WorkFile.h"

#include <algorithm>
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

// The sums of a segment of the reduced stream.
struct TSegmentSums {
    size_t Length = 0;
    uint32_t ByteSum = 0;
    uint64_t Digest = 0;
};

// The sums of the voices as last written, for the checks between commands.
struct TKeptVoiceSums {
    TKeptVoices Voices;
    std::vector<TSegmentSums> Sums;
};

constexpr uint64_t DigestSeed = 14695981039346656037ull;
constexpr uint64_t Multiplier = 0x9E3779B97F4A7C15ull;

uint64_t MixWord(uint64_t hash, uint64_t word)
{
    hash ^= word;
    hash = (hash << 31) | (hash >> 33);
    return hash * Multiplier;
}

// Final avalanche so that neighbouring streams differ in every bit.
uint64_t Avalanche(uint64_t hash)
{
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
}

// The sums of one segment of the reduced stream (the head, one voice, the
// memory slots), fed in pieces of any size: the byte sum, and a 64-bit
// multiply-rotate hash taken eight bytes at a time with the length folded
// in last: order-sensitive, so moved or swapped content changes it, and
// fast enough to run over large works.
class TStreamSums {
public:
    void Add(const uint8_t* data, size_t size)
    {
        m_length += size;
        // Apart from the hash: a plain loop over the bytes, which the
        // compiler sums many at a time.
        m_sum += ByteSum(data, size);
        if (m_pending > 0) {
            const size_t take = std::min(size, 8 - m_pending);
            std::memcpy(m_word + m_pending, data, take);
            m_pending += take;
            data += take;
            size -= take;
            if (m_pending < 8)
                return;
            m_hash = MixWord(m_hash, Word(m_word));
            m_pending = 0;
        }
        const size_t whole = size / 8 * 8;
        for (size_t i = 0; i < whole; i += 8)
            m_hash = MixWord(m_hash, Word(data + i));
        m_pending = size - whole;
        std::memcpy(m_word, data + whole, m_pending);
    }

    TSegmentSums Finish()
    {
        uint64_t tail = 0;
        std::memcpy(&tail, m_word, m_pending);
        m_pending = 0;
        const uint64_t hash = MixWord(MixWord(m_hash, tail), m_length);
        return { m_length, m_sum, Avalanche(hash) };
    }

private:
    static uint32_t ByteSum(const uint8_t* data, size_t size)
    {
        uint32_t sum = 0;
        for (size_t i = 0; i < size; ++i)
            sum += data[i];
        return sum;
    }
    static uint64_t Word(const uint8_t* bytes)
    {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        return word;
    }

    uint64_t m_hash = DigestSeed;
    size_t m_length = 0;
    uint32_t m_sum = 0;
    uint8_t m_word[8] = {};
    size_t m_pending = 0;
};

TSegmentSums SumsOf(const TMemoryStream& stream)
{
    TStreamSums sums;
    sums.Add(stream.Data.data(), stream.Size());
    return sums.Finish();
}

struct TReducedSums {
    size_t Length = 0;
    uint32_t ByteSum = 0;
    uint64_t Digest = 0;
};

// The work's sums from those of its segments in stream order: the byte
// sums add up, the digests are folded in order with the whole length last.
class TWorkSumsFold {
public:
    void Add(const TSegmentSums& segment)
    {
        m_hash = MixWord(m_hash, segment.Digest);
        m_length += segment.Length;
        m_sum += segment.ByteSum;
    }
    TReducedSums Finish() const { return { m_length, m_sum, Avalanche(MixWord(m_hash, m_length)) }; }

private:
    uint64_t m_hash = DigestSeed;
    size_t m_length = 0;
    uint32_t m_sum = 0;
};

uint64_t wholeWorkPasses = 0;
uint64_t undoableEdits = 0;

// A voice's segment of the reduced stream, written a piece at a time and
// summed as it goes.
TSegmentSums SumVoice(TWork& work, int v, bool conceptOrder, TMemoryStream& piece, TVoiceReads* reads)
{
    TStreamSums sums;
    const TStreamDrain drain = [&](TMemoryStream& s) {
        sums.Add(s.Data.data(), s.Size());
        return true;
    };
    piece.Clear();
    WriteVoiceBody(piece, work, v, conceptOrder, reads, &drain);
    sums.Add(piece.Data.data(), piece.Size());
    return sums.Finish();
}

TKeptVoiceSums keptSums;

// The sums of the reduced stream, segment by segment; the stream is never
// held whole. Every voice is written, unless onlyChanged: then the voices
// whose sums are kept and still good are taken from the kept sums (the
// head and the memory slots are written every time). The kept sums take
// what is written.
TReducedSums ReducedSums(TWork& work, bool onlyChanged = false)
{
    TKeptVoiceSums* kept = &keptSums;
    TActiveWorkScope scope(work);
    TWorkSumsFold fold;
    TMemoryStream piece;
    WriteWorkHead(work, piece, true);
    fold.Add(SumsOf(piece));
    const bool conceptOrder = WritesInConceptOrder(work, true);
    const int voices = work.VoiceList.Count();
    std::vector<char> holds(static_cast<size_t>(voices), 0);
    kept->Voices.Begin(work, conceptOrder ? 1 : 0);
    kept->Sums.resize(static_cast<size_t>(voices));
    for (int v = 0; onlyChanged && v < voices; ++v)
        holds[static_cast<size_t>(v)] = kept->Voices.Holds(work, v);
    ++wholeWorkPasses;
    for (int v = 0; v < voices; ++v) {
        if (holds[static_cast<size_t>(v)]) {
            fold.Add(kept->Sums[static_cast<size_t>(v)]);
            continue;
        }
        TVoiceReads reads;
        const TSegmentSums sums = SumVoice(work, v, conceptOrder, piece, &reads);
        fold.Add(sums);
        kept->Sums[static_cast<size_t>(v)] = sums;
        kept->Voices.Wrote(work, v, reads);
    }
    piece.Clear();
    WriteMemorySlots(work, piece);
    fold.Add(SumsOf(piece));
    const TReducedSums sums = fold.Finish();
    work.ReducedLengthHint = sums.Length;
    return sums;
}

void SetBaseline(TWork& work, uint32_t checksum, uint64_t digest)
{
    work.Header.ChecksumBaseline = checksum;
    work.BaselineDigest = digest;
}

// The reduced stream as WriteWork writes it, the stored bars read back in
// place of the bars written again. False when they cannot be read back or
// the reduced form writes them in another order.
bool BaselineFromStoredBars(TWork& work, const TReadBack& readBack, const TStoredBars& storedBars)
{
    if (WritesInConceptOrder(work, true))
        return false;
    const size_t voices = storedBars.Voices.size();
    TActiveWorkScope scope(work);
    TWorkSumsFold fold;
    TMemoryStream written;
    WriteWorkHead(work, written, true);
    fold.Add(SumsOf(written));
    size_t longest = 0;
    for (const TByteRange& bars : storedBars.Voices)
        longest = std::max(longest, bars.End - bars.Begin);
    // A piece at a time, so that the bars never lie in memory whole.
    std::vector<uint8_t> piece(std::min(longest, StreamDrainStep));
    for (size_t v = 0; v < voices; ++v) {
        TStreamSums sums;
        written.Clear();
        WriteVoicePrefix(written, work, *work.VoiceList[static_cast<int>(v)]);
        sums.Add(written.Data.data(), written.Size());
        const TByteRange& bars = storedBars.Voices[v];
        for (size_t at = bars.Begin; at < bars.End;) {
            const size_t size = std::min(piece.size(), bars.End - at);
            if (!readBack(at, piece.data(), size))
                return false;
            sums.Add(piece.data(), size);
            at += size;
        }
        fold.Add(sums.Finish());
    }
    written.Clear();
    WriteMemorySlots(work, written);
    fold.Add(SumsOf(written));
    const TReducedSums sums = fold.Finish();
    work.ReducedLengthHint = sums.Length;
    SetBaseline(work, sums.ByteSum, sums.Digest);
    return true;
}

} // namespace

uint32_t ComputeWorkChecksum(TWork& work)
{
    if (Modes.ShuttingDown || IsEmptyWork(work))
        return 0;
    return ReducedSums(work).ByteSum;
}

uint64_t ComputeWorkDigest(TWork& work)
{
    if (IsEmptyWork(work))
        return 0;
    return ReducedSums(work).Digest;
}

TWorkSums ComputeWorkSums(TWork& work)
{
    if (IsEmptyWork(work))
        return {};
    const TReducedSums sums = ReducedSums(work, true);
    return { Modes.ShuttingDown ? 0 : sums.ByteSum, sums.Digest };
}

void NoteUndoableEdit()
{
    ++undoableEdits;
}

uint64_t UndoableEditCount()
{
    return undoableEdits;
}

void TakeBackUndoableEdits(uint64_t count)
{
    undoableEdits = std::min(undoableEdits, count);
}

uint64_t WholeWorkPassCount()
{
    return wholeWorkPasses;
}

void TakeChangeBaseline(TWork& work)
{
    if (Modes.ShuttingDown)
        return;
    if (IsEmptyWork(work)) {
        SetBaseline(work, 0, 0);
        return;
    }
    const TReducedSums sums = ReducedSums(work, true);
    SetBaseline(work, sums.ByteSum, sums.Digest);
}

void KeepVoiceSums(TWork& work, int v, const uint8_t* bytes, size_t size, const TVoiceReads& reads)
{
    // The reduced form writes its voices in another order then.
    if (WritesInConceptOrder(work, true) || v < 0 || v >= work.VoiceList.Count())
        return;
    keptSums.Voices.Begin(work, 0);
    keptSums.Sums.resize(static_cast<size_t>(work.VoiceList.Count()));
    TStreamSums sums;
    sums.Add(bytes, size);
    keptSums.Sums[static_cast<size_t>(v)] = sums.Finish();
    keptSums.Voices.Wrote(work, v, reads);
}

void TakeChangeBaseline(TWork& work, const std::vector<uint8_t>& bytes, const TStoredBars& storedBars)
{
    TakeChangeBaseline(
        work,
        [&](size_t offset, uint8_t* into, size_t size) {
            std::memcpy(into, bytes.data() + offset, size);
            return true;
        },
        bytes.size(), storedBars);
}

void TakeChangeBaseline(TWork& work, const TReadBack& readBack, size_t streamSize, const TStoredBars& storedBars)
{
    if (Modes.ShuttingDown)
        return;
    const size_t voices = static_cast<size_t>(work.VoiceList.Count());
    const bool fits = !IsEmptyWork(work) && storedBars.Voices.size() == voices
        && std::all_of(storedBars.Voices.begin(), storedBars.Voices.end(),
            [&](const TByteRange& r) { return r.Begin <= r.End && r.End <= streamSize; });
    if (!fits || !BaselineFromStoredBars(work, readBack, storedBars))
        TakeChangeBaseline(work);
}

void TakeChangeBaselineAfterSave(TWork& work, size_t)
{
    // The digest needs no length before the bytes: the saved length tells
    // nothing the pass does not find.
    TakeChangeBaseline(work);
}

bool IsWorkUnchanged(TWork& work)
{
    if (Modes.WorkLocked)
        return true;
    if (Modes.ShuttingDown)
        return false;
    if (IsEmptyWork(work))
        return work.BaselineDigest ? *work.BaselineDigest == 0 : work.Header.ChecksumBaseline == 0;
    const TReducedSums sums = ReducedSums(work, true);
    if (work.BaselineDigest)
        return sums.Digest == *work.BaselineDigest;
    return sums.ByteSum == work.Header.ChecksumBaseline;
}

} // namespace mvd
