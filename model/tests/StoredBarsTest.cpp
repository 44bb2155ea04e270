// Large work files through the disk path, and the change baseline taken
// from the bytes a work was read from: it must equal the baseline written
// afresh, and files whose bars would not be written back as they stand
// must not be taken from their bytes.
#include "ModelTestSupport.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "Hooks.h"
#include "KeptVoices.h"
#include "MemoryStream.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;
using test::FirstDifference;
using test::ModelTest;
using test::WrittenWork;


void Attach(TScoreElement* symbol, const TScoreElement* partner)
{
    SetSymbolAttached(symbol, true);
    symbol->PartnerId = partner->Id;
}

void Refer(TScoreElement* reference, const TScoreElement* source)
{
    SetElementSourceId(reference, source->Id);
    SetReferenceFlag(reference, true);
}

// Bars of four notes with an attached slur and staccato, a directive, a
// text line in every fourth bar and a reference to an earlier bar of the
// voice before in every third.
void BuildLargeWork(int voices, int bars)
{
    CurrentWork().ConceptSystemDef.NoteDensity = 130; // reading raises a density below 50
    for (int v = 0; v < voices; ++v) {
        TVoice* voice = AddVoice(bars);
        voice->Header.OwnIndex = static_cast<uint16_t>(v); // as reading sets it
        for (int b = 0; b < bars; ++b) {
            TBar* bar = voice->Bars[b];
            TScoreElement* first = nullptr;
            for (int q = 0; q < 4; ++q) {
                TScoreElement* note = AddElement(bar, KindFirstNote + (v + b + q) % 40, 1 + 32 * q);
                SetPitchStep(note, 14 + (b + q) % 14);
                first = first ? first : note;
            }
            Attach(AddElement(bar, KindSlurStart, 1), first);
            TScoreElement* staccato = AddElement(bar, KindStaccato, 33);
            Attach(staccato, bar->Elements[1]);
            bar->Directives.push_back({ staccato, staccato->Id, 1, { 1, 2, 3, 0, 0 } });
            if (b % 4 == 0)
                bar->TextLines.push_back("Takt " + std::to_string(b));
            if (v > 0 && b % 3 == 0)
                Refer(AddElement(bar, KindFirstNote, 97), CurrentWork().VoiceList[v - 1]->Bars[b / 2]->Elements[2]);
        }
    }
}

struct TOpened {
    std::unique_ptr<TWork> Work = std::make_unique<TWork>();
    TStoredBars Bars;
    bool Loaded = false;
};

TOpened LoadWithStoredBars(TMemoryStream& stream)
{
    TOpened opened;
    stream.Position = 0;
    opened.Loaded = LoadWork(*opened.Work, stream, true, nullptr, &opened.Bars);
    return opened;
}

// The baseline from the bytes against the one written afresh, on the same
// loaded work.
void ExpectBaselineAsWritten(TWork& work, const std::vector<uint8_t>& bytes, const TStoredBars& bars)
{
    TakeChangeBaseline(work, bytes, bars);
    const uint32_t checksum = work.Header.ChecksumBaseline;
    ASSERT_TRUE(work.BaselineDigest.has_value());
    const uint64_t digest = *work.BaselineDigest;
    EXPECT_EQ(checksum, ComputeWorkChecksum(work));
    EXPECT_EQ(digest, ComputeWorkDigest(work));
    EXPECT_TRUE(IsWorkUnchanged(work));
}

class StoredBars : public ModelTest {};

TEST_F(StoredBars, AWorkBeyondTwentyMegabytesSavesAndOpensByteForByte)
{
    BuildLargeWork(130, 500);
    Cursor.CurrentLayout = 0; // a layout shown: the save counter stays
    TMemoryStream written;
    WriteWork(CurrentWork(), written, false);
    ASSERT_GT(written.Size(), 20000000u); // beyond the 9 to 18 MB where loading once fell off

    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("mvd-stored-bars-" + std::to_string(::getpid()) + ".mvd");
    // Written to the file a piece at a time as the work is written.
    ASSERT_TRUE(SaveWorkToFile(CurrentWork(), file.string()));
    TMemoryStream read;
    ASSERT_TRUE(LoadFileToStream(file.string(), read));
    std::filesystem::remove(file);
    ASSERT_EQ(FirstDifference(read.Data, written.Data), -1);

    // The bytes read are let go as the reader passes them.
    read.DropsReadBytes = true;
    TOpened opened = LoadWithStoredBars(read);
    ASSERT_TRUE(opened.Loaded);
    EXPECT_EQ(opened.Bars.Voices.size(), 130u);
    EXPECT_EQ(FirstDifference(WrittenWork(*opened.Work), written.Data), -1);
    ExpectBaselineAsWritten(*opened.Work, written.Data, opened.Bars);
}

// Opening holds a stretch of a large file at a time and reads on as it
// goes: the work, where its bars lie and its baseline are those of the file
// read whole, and a file cut short is reported at the byte where reading
// the whole bytes stops.
TEST_F(StoredBars, AFileReadOnAsItIsReadOpensAsReadWhole)
{
    BuildLargeWork(12, 400);
    Cursor.CurrentLayout = 0; // a layout shown: the save counter stays
    TMemoryStream written;
    WriteWork(CurrentWork(), written, false);
    ASSERT_GT(written.Size(), size_t(5) << 18); // beyond the first stretch
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("mvd-stored-bars-read-on-" + std::to_string(::getpid()) + ".mvd");
    ASSERT_TRUE(SaveStreamToFile(written, file.string()));
    const TOpened whole = LoadWithStoredBars(written);
    ASSERT_TRUE(whole.Loaded);

    TReadWork read;
    ASSERT_TRUE(ReadWorkWhole(file.string(), read, false));
    EXPECT_EQ(FirstDifference(WrittenWork(*read.Work), written.Data), -1);
    ASSERT_EQ(read.StoredBars.Voices.size(), whole.Bars.Voices.size());
    for (size_t v = 0; v < whole.Bars.Voices.size(); ++v) {
        EXPECT_EQ(read.StoredBars.Voices[v].Begin, whole.Bars.Voices[v].Begin) << v;
        EXPECT_EQ(read.StoredBars.Voices[v].End, whole.Bars.Voices[v].End) << v;
    }
    ReplaceOpenWork(read, false);
    TWork& work = CurrentWork();
    EXPECT_EQ(work.Header.ChecksumBaseline, ComputeWorkChecksum(work));
    ASSERT_TRUE(work.BaselineDigest.has_value());
    EXPECT_EQ(*work.BaselineDigest, ComputeWorkDigest(work));

    std::vector<uint8_t> cut = written.Data;
    cut.resize(cut.size() * 5 / 6);
    TMemoryStream cutWhole(cut);
    size_t stopsAt = 0;
    TWork scratch;
    EXPECT_FALSE(LoadWork(scratch, cutWhole, true, &stopsAt));
    ASSERT_GT(stopsAt, size_t(1) << 20);
    TMemoryStream cutFile(cut);
    ASSERT_TRUE(SaveStreamToFile(cutFile, file.string()));
    std::vector<std::string> said;
    MainWindowHooks().ShowMessage = [&](const std::string& text) { said.push_back(text); };
    TReadWork damaged;
    EXPECT_FALSE(ReadWorkWhole(file.string(), damaged, false));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(" ist ab Byte " + std::to_string(stopsAt) + " "), std::string::npos) << said[0];
    std::filesystem::remove(file);
}

// Writing in pieces hands on the same bytes as writing whole, in pieces of
// about the step, and stops when the receiver refuses.
TEST_F(StoredBars, AWorkWrittenInPiecesIsTheWorkWrittenWhole)
{
    BuildLargeWork(30, 100);
    for (const bool reduced : { false, true }) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        Cursor.CurrentLayout = 0; // the save counter stays
        TMemoryStream whole;
        WriteWork(CurrentWork(), whole, reduced);
        ASSERT_GT(whole.Size(), 3 * StreamDrainStep);
        std::vector<uint8_t> joined;
        size_t pieces = 0;
        TMemoryStream piece;
        ASSERT_TRUE(WriteWork(CurrentWork(), piece, reduced, [&](const TMemoryStream& s) {
            EXPECT_LT(s.Size(), 2 * StreamDrainStep);
            joined.insert(joined.end(), s.Data.begin(), s.Data.end());
            ++pieces;
            return true;
        }));
        EXPECT_GT(pieces, 3u);
        EXPECT_EQ(FirstDifference(joined, whole.Data), -1);

        size_t handed = 0;
        EXPECT_FALSE(WriteWork(CurrentWork(), piece, reduced, [&](const TMemoryStream&) { return ++handed < 2; }));
        EXPECT_EQ(handed, 2u);
    }
}

// The checksum and digest as their values are defined, over the reduced
// stream written whole: summing in pieces of any length (the pieces end
// after bars, mid-word) must give exactly these. Bytes above 0x7F and a
// length that is no multiple of eight are part of the work.
uint32_t PlainByteSum(const std::vector<uint8_t>& bytes)
{
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return sum;
}

uint64_t Mix(uint64_t hash, uint64_t word)
{
    hash ^= word;
    hash = (hash << 31) | (hash >> 33);
    return hash * 0x9E3779B97F4A7C15ull;
}

uint64_t Avalanche(uint64_t hash)
{
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
}

// The digest of bytes [begin, end): little-endian words, the tail word
// zero-filled, the length last.
uint64_t PlainSegmentDigest(const std::vector<uint8_t>& bytes, size_t begin, size_t end)
{
    uint64_t hash = 14695981039346656037ull;
    size_t at = begin;
    for (; at + 8 <= end; at += 8) {
        uint64_t word = 0;
        for (int k = 7; k >= 0; --k)
            word = (word << 8) | bytes[at + static_cast<size_t>(k)];
        hash = Mix(hash, word);
    }
    uint64_t tail = 0;
    for (size_t k = end; k > at; --k)
        tail = (tail << 8) | bytes[k - 1];
    return Avalanche(Mix(Mix(hash, tail), end - begin));
}

// The work's digest: the segments' digests folded in order (the head, each
// voice, the memory slots), the whole length last. ends: where each segment
// ends in bytes.
uint64_t PlainDigest(const std::vector<uint8_t>& bytes, const std::vector<size_t>& ends)
{
    uint64_t hash = 14695981039346656037ull;
    size_t begin = 0;
    for (const size_t end : ends) {
        hash = Mix(hash, PlainSegmentDigest(bytes, begin, end));
        begin = end;
    }
    return Avalanche(Mix(hash, bytes.size()));
}

TEST_F(StoredBars, TheSumsTakenInPiecesAreThoseOfTheReducedStreamWhole)
{
    BuildLargeWork(30, 100);
    TWork& work = CurrentWork();
    work.Header.Title = "\xC4\xFF\x80"; // high bytes in every lane sum
    TMemoryStream whole;
    size_t headSize = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteWork(work, whole, true, [&](TMemoryStream& s) {
        bytes.insert(bytes.end(), s.Data.begin(), s.Data.end());
        return true;
    }, &headSize));
    whole.Data = bytes;
    ASSERT_GT(whole.Size(), 3 * StreamDrainStep);
    ASSERT_NE(whole.Size() % 8, 0u);
    // The segments, each voice written alone, lie in the stream end to end.
    std::vector<size_t> ends { headSize };
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        TMemoryStream voice;
        WriteVoiceBody(voice, work, v, false);
        ASSERT_LE(ends.back() + voice.Size(), whole.Size());
        ASSERT_TRUE(std::equal(voice.Data.begin(), voice.Data.end(), whole.Data.begin() + ends.back()));
        ends.push_back(ends.back() + voice.Size());
    }
    ends.push_back(whole.Size());
    EXPECT_EQ(ComputeWorkChecksum(work), PlainByteSum(whole.Data));
    EXPECT_EQ(ComputeWorkDigest(work), PlainDigest(whole.Data, ends));
}

// Two voices whose first bars sit at known offsets: voice 0 bar 0 holds a
// note with a directive under the marker "A"; bar 1 a note, a reference to
// the first note and a slur attached to the note; voice 1 bar 0 a
// reference to that note, bar 1 a text line. Verses, an offset and a
// memory slot stand beside them.
void BuildKnownWork()
{
    TVoice* upper = AddVoice(2);
    TVoice* lower = AddVoice(2);
    TBar* b0 = upper->Bars[0];
    TScoreElement* a = AddElement(b0, 24, 1);
    b0->Directives.push_back({ a, a->Id, 2, { 1, 2, 3, 4, 5 } });
    b0->Header.Marker = "A";
    TBar* b1 = upper->Bars[1];
    TScoreElement* b = AddElement(b1, 26, 1);
    Refer(AddElement(b1, 20, 33), a);
    Attach(AddElement(b1, KindSlurStart, 1), b);
    Refer(AddElement(lower->Bars[0], 20, 1), b);
    lower->Bars[1]->TextLines = { "la" };
    upper->Verses = { "eins" };
    upper->Offsets.push_back({ a->Id, 0, 0, 0, 0, 17, {} });
    CurrentWork().MemorySlots[2].Caption = "Speicher";
}

// Offsets from the first bar of voice 0 (stored bar header 153 bytes,
// element block 20, location 6, directive entry 22).
constexpr size_t MarkerAt = 105;
constexpr size_t VoiceIndexAt = 90;
constexpr size_t DirectiveBlockAt = 153 + 20;
constexpr size_t DirectiveIndexAt = DirectiveBlockAt + 20;
constexpr size_t SecondBarAt = DirectiveIndexAt + 2;
constexpr size_t ReferenceLocationAt = SecondBarAt + 153 + 20 + 20;
constexpr size_t PartnerLocationAt = ReferenceLocationAt + 6 + 20;
// From the first bar of voice 1.
constexpr size_t LowerReferenceLocationAt = 153 + 20;

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLocation(std::vector<uint8_t>& bytes, size_t at, uint16_t voice, uint16_t bar, uint16_t index)
{
    PutWord(bytes, at, voice);
    PutWord(bytes, at + 2, bar);
    PutWord(bytes, at + 4, index);
}

// The known work written into the stream and read back from it.
TOpened WriteAndLoadKnownWork(TMemoryStream& written)
{
    BuildKnownWork();
    WriteWork(CurrentWork(), written, false);
    return LoadWithStoredBars(written);
}

TEST_F(StoredBars, OnlyBarsThatWriteBackAsTheyStandAreTakenFromTheirBytes)
{
    TMemoryStream written;
    TOpened intact = WriteAndLoadKnownWork(written);
    ASSERT_TRUE(intact.Loaded);
    ASSERT_EQ(intact.Bars.Voices.size(), 2u);
    const size_t upper = intact.Bars.Voices[0].Begin;
    const size_t lower = intact.Bars.Voices[1].Begin;
    ASSERT_EQ(written.Data[upper + MarkerAt], 1); // the layout the offsets assume
    ASSERT_EQ(written.Data[upper + MarkerAt + 1], 'A');
    ASSERT_EQ(written.Data[upper + DirectiveBlockAt], 2);

    using TDamage = std::function<void(std::vector<uint8_t>&)>;
    const struct {
        const char* Name;
        TDamage Damage;
        bool FromBytes;
    } cases[] = {
        { "as written", [](std::vector<uint8_t>&) {}, true },
        { "bytes behind the marker", [&](auto& d) { d[upper + MarkerAt + 5] = 'x'; }, false },
        { "marker longer than its field", [&](auto& d) { d[upper + MarkerAt] = 30; }, false },
        { "another voice's index", [&](auto& d) { d[upper + VoiceIndexAt] = 7; }, false },
        { "bytes behind the directive's parameters", [&](auto& d) { d[upper + DirectiveBlockAt + 9] = 1; }, false },
        { "directive on no element", [&](auto& d) { PutWord(d, upper + DirectiveIndexAt, 5); }, false },
        { "reference to no element", [&](auto& d) { PutLocation(d, upper + ReferenceLocationAt, 0, 9, 0); }, false },
        { "reference to itself", [&](auto& d) { PutLocation(d, upper + ReferenceLocationAt, 0, 1, 1); }, false },
        { "partner that is no element", [&](auto& d) { PutLocation(d, upper + PartnerLocationAt, 3, 0, 0); }, false },
        { "references in a loop",
            [&](auto& d) {
                PutLocation(d, upper + ReferenceLocationAt, 1, 0, 0);
                PutLocation(d, lower + LowerReferenceLocationAt, 0, 1, 1);
            },
            false },
        { "an older version", [](auto& d) { d[3] = 18; }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = written.Data;
        c.Damage(bytes);
        TMemoryStream stream(bytes);
        TOpened opened = LoadWithStoredBars(stream);
        ASSERT_TRUE(opened.Loaded);
        EXPECT_EQ(!opened.Bars.Voices.empty(), c.FromBytes);
        ExpectBaselineAsWritten(*opened.Work, bytes, opened.Bars);
    }
}

TEST_F(StoredBars, ALineCutWhileReadingIsNoStoredBar)
{
    TVoice* voice = AddVoice(1);
    voice->Bars[0]->TextLines = { std::string(300, 'x') };
    TMemoryStream written;
    WriteWork(CurrentWork(), written, false);
    TOpened opened = LoadWithStoredBars(written);
    ASSERT_TRUE(opened.Loaded);
    EXPECT_TRUE(opened.Bars.Voices.empty());
    ExpectBaselineAsWritten(*opened.Work, written.Data, opened.Bars);
}

// Opening a file as the program does takes the baseline from its bytes;
// it must be the one the work written afresh gives, for the fixture works
// and one written here.
TEST_F(StoredBars, OpeningTakesTheBaselineTheWrittenWorkGives)
{
    BuildKnownWork();
    const std::filesystem::path own = std::filesystem::temp_directory_path()
        / ("mvd-stored-bars-known-" + std::to_string(::getpid()) + ".mvd");
    TMemoryStream written;
    WriteWork(CurrentWork(), written, false);
    ASSERT_TRUE(SaveStreamToFile(written, own.string()));
    const std::filesystem::path fixtures = std::filesystem::path(MVD_SOURCE_DIR) / "bench" / "fixtures";
    for (const std::filesystem::path& file : { own, fixtures / "rich-work.mvd", fixtures / "layout-work.mvd" }) {
        SCOPED_TRACE(file.string());
        TReadWork read;
        ASSERT_TRUE(ReadWorkWhole(file.string(), read, false));
        EXPECT_FALSE(read.StoredBars.Voices.empty());
        ReplaceOpenWork(read, false);
        TWork& work = CurrentWork();
        EXPECT_EQ(work.Header.ChecksumBaseline, ComputeWorkChecksum(work));
        ASSERT_TRUE(work.BaselineDigest.has_value());
        EXPECT_EQ(*work.BaselineDigest, ComputeWorkDigest(work));
        EXPECT_TRUE(IsWorkUnchanged(work));
        // A bar header changed as a command changes it, after recording
        // its step.
        RecordBufferEntry("Taktparameter", BufferBars, 1, 0, 0, 0, TBufferSource {}, UndoList(), 0);
        work.VoiceList[0]->Bars[0]->Header.Tempo += 1;
        EXPECT_FALSE(IsWorkUnchanged(work));
    }
    std::filesystem::remove(own);
}

// The digest takes the stream's length first, guessed from the work's hint:
// whatever the hint, the digest must be the one the read bytes give.
TEST_F(StoredBars, TheDigestIsTheSameWhateverLengthWasGuessed)
{
    TMemoryStream written;
    TOpened opened = WriteAndLoadKnownWork(written);
    ASSERT_TRUE(opened.Loaded);
    ASSERT_FALSE(opened.Bars.Voices.empty());
    TWork& work = *opened.Work;
    TakeChangeBaseline(work, written.Data, opened.Bars);
    ASSERT_TRUE(work.BaselineDigest.has_value());
    const uint64_t fromBytes = *work.BaselineDigest;
    const size_t length = work.ReducedLengthHint;
    ASSERT_GT(length, 0u);
    for (const size_t hint : { size_t(0), length - 1, length, length + 1, size_t(1) << 40 }) {
        SCOPED_TRACE(hint);
        work.ReducedLengthHint = hint;
        EXPECT_EQ(ComputeWorkDigest(work), fromBytes);
        EXPECT_EQ(work.ReducedLengthHint, length);
        work.ReducedLengthHint = hint;
        EXPECT_EQ(ComputeWorkChecksum(work), work.Header.ChecksumBaseline);
        work.ReducedLengthHint = hint;
        EXPECT_TRUE(IsWorkUnchanged(work));
    }
}

// The baseline reads the bars back from the file after the work was read:
// a file written to in between, or bars that sorting moved, must not give
// the baseline; the bars written again in pieces do.
TEST_F(StoredBars, ABaselineReadBackOnlyFromTheFileAsItWasRead)
{
    BuildKnownWork();
    TMemoryStream written;
    WriteWork(CurrentWork(), written, false);
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("mvd-stored-bars-read-back-" + std::to_string(::getpid()) + ".mvd");
    const struct {
        const char* Name;
        std::function<void(TWork&)> Between;
    } cases[] = {
        { "unchanged", [](TWork&) {} },
        { "file written to",
            [&](TWork&) {
                // Same size, a note's byte changed and a later time.
                std::vector<uint8_t> bytes = written.Data;
                bytes[bytes.size() - 200] ^= 0x55;
                TMemoryStream changed(bytes);
                ASSERT_TRUE(SaveStreamToFile(changed, file.string()));
                const auto later = std::filesystem::last_write_time(file) + std::chrono::seconds(5);
                std::filesystem::last_write_time(file, later);
            } },
        { "file gone", [&](TWork&) { std::filesystem::remove(file); } },
        { "bars moved",
            [](TWork& read) {
                // Out of the concept view's order: opening sorts the bar.
                TElementList& elements = read.VoiceList[0]->Bars[1]->Elements;
                elements.Insert(0, elements.Extract(1));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(SaveStreamToFile(written, file.string()));
        TReadWork read;
        ASSERT_TRUE(ReadWorkWhole(file.string(), read, false));
        ASSERT_FALSE(read.StoredBars.Voices.empty());
        c.Between(*read.Work);
        ReplaceOpenWork(read, false);
        TWork& work = CurrentWork();
        EXPECT_EQ(work.Header.ChecksumBaseline, ComputeWorkChecksum(work));
        ASSERT_TRUE(work.BaselineDigest.has_value());
        EXPECT_EQ(*work.BaselineDigest, ComputeWorkDigest(work));
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace mvd
