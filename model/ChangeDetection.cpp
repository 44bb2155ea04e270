#include "ChangeDetection.h"

#include "MemoryStream.h"
#include "StreamRelay.h"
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

// The byte sum and the digest of a stream, fed in pieces of any size: a
// 64-bit multiply-rotate hash taken eight bytes at a time, with the length
// folded in first: order-sensitive, so moved or swapped content changes it,
// and fast enough to run over large works at every check.
class TStreamSums {
public:
    explicit TStreamSums(size_t length)
        : m_hash(14695981039346656037ull ^ length)
    {
    }

    void Add(const uint8_t* data, size_t size)
    {
        if (m_pending > 0) {
            const size_t take = std::min(size, 8 - m_pending);
            AddBytes(data, take);
            std::memcpy(m_word + m_pending, data, take);
            m_pending += take;
            data += take;
            size -= take;
            if (m_pending < 8)
                return;
            Mix(Word(m_word));
            m_pending = 0;
        }
        const size_t whole = size / 8 * 8;
        for (size_t i = 0; i < whole; i += 8) {
            const uint64_t word = Word(data + i);
            m_sum += WordByteSum(word);
            Mix(word);
        }
        m_pending = size - whole;
        AddBytes(data + whole, m_pending);
        std::memcpy(m_word, data + whole, m_pending);
    }

    uint32_t ByteSum() const { return m_sum; }

    uint64_t Digest()
    {
        uint64_t tail = 0;
        std::memcpy(&tail, m_word, m_pending);
        Mix(tail);
        m_pending = 0;
        // Final avalanche so that neighbouring streams differ in every bit.
        uint64_t hash = m_hash;
        hash ^= hash >> 29;
        hash *= 0xBF58476D1CE4E5B9ull;
        return hash ^ (hash >> 32);
    }

private:
    // The sum of a word's eight bytes, taken in its halves of 16-bit lanes
    // at once: the byte sum then costs next to nothing beside the hash.
    static uint32_t WordByteSum(uint64_t word)
    {
        constexpr uint64_t EvenBytes = 0x00FF00FF00FF00FFull;
        const uint64_t pairs = (word & EvenBytes) + ((word >> 8) & EvenBytes);
        return static_cast<uint32_t>((pairs * 0x0001000100010001ull) >> 48);
    }
    void AddBytes(const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            m_sum += data[i];
    }
    static uint64_t Word(const uint8_t* bytes)
    {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        return word;
    }
    void Mix(uint64_t word)
    {
        constexpr uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
        m_hash ^= word;
        m_hash = (m_hash << 31) | (m_hash >> 33);
        m_hash *= Multiplier;
    }

    uint64_t m_hash;
    uint32_t m_sum = 0;
    uint8_t m_word[8] = {};
    size_t m_pending = 0;
};

struct TReducedSums {
    size_t Length = 0;
    uint32_t ByteSum = 0;
    uint64_t Digest = 0;
};

// The reduced stream written a piece at a time and summed as it goes, as a
// stream of the given length: the digest is the stream's only when Length
// comes out as given.
uint64_t wholeWorkPasses = 0;
uint64_t undoableEdits = 0;

TReducedSums SumReducedInPieces(TWork& work, size_t length)
{
    ++wholeWorkPasses;
    TStreamSums sums(length);
    size_t written = 0;
    // Summed on a thread of its own while the next piece is written.
    TStreamRelay relay([&](const uint8_t* data, size_t size) {
        sums.Add(data, size);
        return true;
    });
    TMemoryStream piece;
    WriteWork(work, piece, true, [&](TMemoryStream& s) {
        written += s.Size();
        return relay.Hand(s);
    });
    relay.Finish();
    return { written, sums.ByteSum(), sums.Digest() };
}

// The sums of the reduced stream, never held whole: the work's length hint
// is tried first, and a wrong one is followed by a pass with the length the
// first pass found.
TReducedSums ReducedSums(TWork& work)
{
    TReducedSums sums = SumReducedInPieces(work, work.ReducedLengthHint);
    if (sums.Length != work.ReducedLengthHint)
        sums = SumReducedInPieces(work, sums.Length);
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
// the reduced form writes them in another order; the work's length hint is
// then the reduced stream's length, which the order of the bars never
// changes.
bool BaselineFromStoredBars(TWork& work, const TReadBack& readBack, const TStoredBars& storedBars)
{
    const size_t voices = storedBars.Voices.size();
    TActiveWorkScope scope(work);
    TMemoryStream head;
    WriteWorkHead(work, head, true);
    std::vector<TMemoryStream> prefixes(voices);
    for (size_t v = 0; v < voices; ++v)
        WriteVoicePrefix(prefixes[v], work, *work.VoiceList[static_cast<int>(v)]);
    TMemoryStream slots;
    WriteMemorySlots(work, slots);

    size_t length = head.Size() + slots.Size();
    size_t longest = 0;
    for (size_t v = 0; v < voices; ++v) {
        const size_t bars = storedBars.Voices[v].End - storedBars.Voices[v].Begin;
        length += prefixes[v].Size() + bars;
        longest = std::max(longest, bars);
    }
    work.ReducedLengthHint = length;
    if (WritesInConceptOrder(work, true))
        return false;
    {
        TStreamSums sums(length);
        sums.Add(head.Data.data(), head.Size());
        // A piece at a time, so that the bars never lie in memory whole.
        std::vector<uint8_t> piece(std::min(longest, StreamDrainStep));
        for (size_t v = 0; v < voices; ++v) {
            sums.Add(prefixes[v].Data.data(), prefixes[v].Size());
            const TByteRange& bars = storedBars.Voices[v];
            for (size_t at = bars.Begin; at < bars.End;) {
                const size_t size = std::min(piece.size(), bars.End - at);
                if (!readBack(at, piece.data(), size))
                    return false;
                sums.Add(piece.data(), size);
                at += size;
            }
        }
        sums.Add(slots.Data.data(), slots.Size());
        const uint32_t checksum = sums.ByteSum();
        SetBaseline(work, checksum, sums.Digest());
        return true;
    }
}

} // namespace

uint32_t ComputeWorkChecksum(TWork& work)
{
    if (Modes.ShuttingDown || IsEmptyWork(work))
        return 0;
    // The sum takes no length: one pass, whatever the hint.
    const TReducedSums sums = SumReducedInPieces(work, work.ReducedLengthHint);
    work.ReducedLengthHint = sums.Length;
    return sums.ByteSum;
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
    const TReducedSums sums = ReducedSums(work);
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
    const TReducedSums sums = ReducedSums(work);
    SetBaseline(work, sums.ByteSum, sums.Digest);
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

void TakeChangeBaselineAfterSave(TWork& work, size_t bodySize)
{
    if (Modes.ShuttingDown)
        return;
    if (IsEmptyWork(work)) {
        SetBaseline(work, 0, 0);
        return;
    }
    {
        TActiveWorkScope scope(work);
        TMemoryStream head;
        WriteWorkHead(work, head, true);
        work.ReducedLengthHint = head.Size() + bodySize;
    }
    TakeChangeBaseline(work);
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
