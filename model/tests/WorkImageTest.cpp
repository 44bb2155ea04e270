// The rescue image written voice by voice: after every kind of change the
// image the writer keeps up must be byte for byte what WriteWork gives, and
// the per-voice sums what a whole pass gives, although each pass writes
// only the voices changed since the last.
#include "ModelTestSupport.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "RecordCodecs.h"
#include "WorkFile.h"
#include "WorkImage.h"

#include <functional>
#include <string>
#include <vector>

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;
using test::ModelTest;

void Refer(TScoreElement* reference, const TScoreElement* source)
{
    SetElementSourceId(reference, source->Id);
    SetReferenceFlag(reference, true);
}

// Six voices of four bars; voice v > 0 refers in bar 0 to element 1 of bar
// 2 of the voice before, and voice 5 has an attached symbol.
void BuildWork()
{
    for (int v = 0; v < 6; ++v) {
        TVoice* voice = AddVoice(4);
        voice->Header.OwnIndex = static_cast<uint16_t>(v);
        for (int b = 0; b < 4; ++b)
            for (int q = 0; q < 3; ++q)
                SetPitchStep(AddElement(voice->Bars[b], KindFirstNote + v + q, 1 + 32 * q), 14 + q);
    }
    TStimmenListe& voices = CurrentWork().VoiceList;
    for (int v = 1; v < 6; ++v)
        Refer(AddElement(voices[v]->Bars[0], KindFirstNote, 97), voices[v - 1]->Bars[2]->Elements[1]);
    TScoreElement* slur = AddElement(voices[5]->Bars[1], KindSlurStart, 1);
    SetSymbolAttached(slur, true);
    slur->PartnerId = voices[5]->Bars[1]->Elements[0]->Id;
}

// What a save writes, the header as it was afterwards (as for the image).
std::vector<uint8_t> FullBytes(TWork& work)
{
    const TWorkHeader kept = work.Header;
    TMemoryStream stream;
    WriteWork(work, stream, false);
    work.Header = kept;
    return stream.Data;
}

class WorkImageTest : public ModelTest {
protected:
    // A new image into the buffer before last, as the window keeps two.
    std::vector<uint8_t>& Image(TWork& work)
    {
        const TWorkHeader kept = work.Header;
        std::vector<uint8_t>& into = buffers[next];
        const std::vector<uint8_t>* last = written ? &buffers[1 - next] : nullptr;
        EXPECT_TRUE(writer.Write(work, last, into));
        work.Header = kept;
        written = true;
        next = 1 - next;
        return into;
    }

    TWorkImageWriter writer;
    std::vector<uint8_t> buffers[2];
    int next = 0;
    bool written = false;
};

TEST_F(WorkImageTest, EachImageIsTheWorkAsASaveWritesItAndOnlyChangedVoicesAreWrittenAgain)
{
    BuildWork();
    TWork& work = CurrentWork();
    TStimmenListe& voices = work.VoiceList;
    ASSERT_EQ(Image(work), FullBytes(work));
    EXPECT_EQ(writer.VoicesWritten(), 6);

    struct TStep {
        const char* What;
        std::function<void()> Change;
        int MostWritten; // voices written again at most
    };
    const std::vector<TStep> steps = {
        { "nothing", [] {}, 0 },
        { "title", [&] { work.Header.Title = "Neu"; }, 0 },
        // Voice 4 writes the place of an element of voice 3: it is written
        // again with it.
        { "pitch in voice 3", [&] { SetPitchStep(voices[3]->Bars[1]->Elements[2], 20); }, 2 },
        // The element voice 2 refers to moves to index 2 of its bar: voice 2
        // writes its new place though only voice 1 changed.
        { "note before a referenced one",
            [&] { voices[1]->Bars[2]->Elements.Insert(0, NewElement()); }, 2 },
        // Voice 2's reference loses its flag, which voice 3 reads.
        { "referenced note removed", [&] { DeleteElementAt(voices[1]->Bars[2], 2); }, 3 },
        // Voice 2 names an element it no longer finds: it is written again
        // after every change from now on.
        { "bar inserted in voice 4", [&] { voices[4]->Bars.Insert(1, CreateBar()); }, 3 },
        { "bar header recorded for undo",
            [&] {
                RecordBufferEntry("Takt", BufferBars, 1, 0, 3, 0, TBufferSource {}, UndoList(), 0);
                voices[0]->Bars[3]->Header.Marker = "B";
            },
            3 },
        { "undone", [] { Undo(); }, 3 },
        { "attached symbol's partner changed", [&] { SetPitchStep(voices[5]->Bars[1]->Elements[0], 3); }, 2 },
        { "voices swapped", [&] { voices.Exchange(0, 5); }, 6 },
        { "voice removed", [&] { voices.Delete(2); }, 5 },
        // The voices before keep their bytes.
        { "voice appended", [&] { AddElement(AddVoice(2)->Bars[1], KindFirstNote + 4, 1); }, 1 },
        { "last voice taken away", [&] { voices.Delete(voices.Count() - 1); }, 0 },
        { "memory slot", [&] { work.MemorySlots[1].Caption = "Speicher"; }, 0 },
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Change();
        const std::vector<uint8_t> full = FullBytes(work);
        EXPECT_EQ(Image(work), full);
        EXPECT_LE(writer.VoicesWritten(), step.MostWritten);
        const TWorkSums kept = ComputeWorkSums(work);
        EXPECT_EQ(kept.Digest, ComputeWorkDigest(work));
        EXPECT_EQ(kept.Checksum, ComputeWorkChecksum(work));
    }
}

// An image that is not the writer's own (another image was moved into the
// buffer, as UpdateRescueImage does) gives no voices' bytes: everything is
// written again.
TEST_F(WorkImageTest, ABufferNotLeftAsWrittenIsNotCopiedFrom)
{
    BuildWork();
    TWork& work = CurrentWork();
    Image(work);
    Image(work);
    std::vector<uint8_t> foreign = FullBytes(work);
    foreign[foreign.size() / 2] ^= 0xFF;
    buffers[1 - next] = std::move(foreign);
    EXPECT_EQ(Image(work), FullBytes(work));
    EXPECT_EQ(writer.VoicesWritten(), 6);
}

// A baseline taken from the sums of the voices as an image writes them is
// the one a whole pass takes, and it holds until the work changes; where
// the change check writes the bars in the concept view's order (a layout
// keeps offsets of its own) the image's bytes are not taken.
TEST_F(WorkImageTest, ABaselineFromTheImagesVoicesIsThatOfAWholePass)
{
    for (const bool ownOffsets : { false, true }) {
        SCOPED_TRACE(ownOffsets ? "a layout with its own offsets" : "the concept view alone");
        test::ResetModelForTest();
        BuildWork();
        TWork& work = CurrentWork();
        if (ownOffsets) {
            auto layout = std::make_unique<TLayout>();
            layout->SeparateOffsets = 1;
            work.LayoutList.Add(std::move(layout));
        }
        writer.Forget();
        std::vector<uint8_t> image;
        ASSERT_TRUE(writer.Write(work, nullptr, image,
            [&work](int v, const uint8_t* bytes, size_t size, const TVoiceReads& reads) {
                KeepVoiceSums(work, v, bytes, size, reads);
            }));
        TakeChangeBaseline(work);
        const uint32_t checksum = work.Header.ChecksumBaseline;
        const uint64_t digest = work.BaselineDigest.value_or(0);
        EXPECT_EQ(digest, ComputeWorkDigest(work));
        EXPECT_EQ(checksum, ComputeWorkChecksum(work));
        EXPECT_TRUE(IsWorkUnchanged(work));
        SetPitchStep(work.VoiceList[2]->Bars[3]->Elements[0], 30);
        EXPECT_FALSE(IsWorkUnchanged(work));
    }
}

// Room made after an image takes the next one where it lies: writing it
// reallocates nothing (a large image would otherwise take fresh pages).
TEST_F(WorkImageTest, RoomMadeAfterAnImageTakesTheNextOneInPlace)
{
    BuildWork();
    TWork& work = CurrentWork();
    Image(work);
    std::vector<uint8_t>& spare = buffers[next];
    writer.MakeRoom(spare);
    const uint8_t* room = spare.data();
    const size_t capacity = spare.capacity();
    ASSERT_GT(capacity, buffers[1 - next].size());
    // Room enough already: nothing is done.
    writer.MakeRoom(spare);
    EXPECT_EQ(spare.data(), room);
    SetPitchStep(work.VoiceList[3]->Bars[1]->Elements[2], 20);
    EXPECT_EQ(Image(work), FullBytes(work));
    EXPECT_EQ(spare.data(), room);
    EXPECT_EQ(spare.capacity(), capacity);
    // The work grown by a note and back (an import and its undo): the
    // buffers take turns, and each keeps its room.
    AddElement(work.VoiceList[2]->Bars[3], KindFirstNote, 120);
    EXPECT_EQ(Image(work), FullBytes(work));
    DeleteElementAt(work.VoiceList[2]->Bars[3], work.VoiceList[2]->Bars[3]->Elements.Count() - 1);
    EXPECT_EQ(Image(work), FullBytes(work));
    EXPECT_EQ(spare.data(), room);
}

// Each buffer holds an image and room for it to grow by an eighth, no
// more: the first image, written without one before it, gives back what
// growing left over, and an image written into a buffer that a larger
// work left gives the rest back.
TEST_F(WorkImageTest, TheBuffersHoldAnImageAndRoomToGrowOnly)
{
    BuildWork();
    TWork& work = CurrentWork();
    const std::vector<uint8_t>& first = Image(work);
    const size_t size = first.size();
    EXPECT_GE(first.capacity(), size);
    EXPECT_LE(first.capacity(), size + size / 4);
    buffers[next].reserve(10 * size);
    const std::vector<uint8_t>& second = Image(work);
    EXPECT_EQ(second, FullBytes(work));
    EXPECT_GE(second.capacity(), size + size / 8);
    EXPECT_LE(second.capacity(), size + size / 4);
}

// A voice longer than a work file stores would go into the image with a
// bar count that reads back as damage: the writer writes no image, leaves
// the spare buffer alone, and the next image of a work that fits again
// copies from the last one as before.
TEST_F(WorkImageTest, NoImageOfAVoiceLongerThanAFileStores)
{
    BuildWork();
    TWork& work = CurrentWork();
    const std::vector<uint8_t> before = Image(work);
    TVoice* voice = work.VoiceList[2];
    const int bars = voice->Bars.Count();
    while (voice->Bars.Count() <= MaxStoredBars)
        voice->Bars.Add(CreateBar());
    std::vector<uint8_t>& spare = buffers[next];
    const std::vector<uint8_t> untouched = spare;
    EXPECT_FALSE(writer.Write(work, &buffers[1 - next], spare));
    EXPECT_EQ(spare, untouched);
    EXPECT_EQ(buffers[1 - next], before);

    while (voice->Bars.Count() > bars)
        voice->Bars.Delete(voice->Bars.Count() - 1);
    SetPitchStep(work.VoiceList[4]->Bars[1]->Elements[2], 20);
    EXPECT_EQ(Image(work), FullBytes(work));
    EXPECT_LT(writer.VoicesWritten(), 6) << "the voices no change touched are copied";
}

} // namespace
} // namespace mvd
