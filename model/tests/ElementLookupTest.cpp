// Element lookups by id, by pointer and by source id must give what a walk
// over the whole work gives, after every kind of edit the model knows.

#include "ElementIds.h"
#include "ModelTestSupport.h"
#include "WorkFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>
#include <tuple>

namespace mvd::test {
namespace {

// ---- the walks the lookups replace ------------------------------------------

TScoreElement* WalkById(TWork& work, int32_t id, uint16_t& voice, uint16_t& bar, uint16_t& index)
{
    // The break leaves only the element loop, so a match in a later bar or voice replaces an
    // earlier one, while within a bar the first match counts. Voices, bars and elements past index
    // 0xFFFF are passed over, since their place would not fit the 16-bit outputs.
    TScoreElement* found = nullptr;
    for (int v = 0; v < work.VoiceList.Count() && v <= 0xFFFF; ++v) {
        const TTakteListe& bars = work.VoiceList[v]->Bars;
        for (int b = 0; b < bars.Count() && b <= 0xFFFF; ++b) {
            const TElementList& elements = bars[b]->Elements;
            for (int i = 0; i < elements.Count() && i <= 0xFFFF; ++i) {
                if (elements[i]->Id == id) {
                    found = elements[i];
                    voice = static_cast<uint16_t>(v);
                    bar = static_cast<uint16_t>(b);
                    index = static_cast<uint16_t>(i);
                    break;
                }
            }
        }
    }
    return found;
}

// Returns the first match in voice, bar, element order, with no range limit; the positions are 0
// when nothing matches.
std::tuple<bool, int, int, int> WalkFirst(TWork& work, int32_t id)
{
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        for (int b = 0; b < work.VoiceList[v]->Bars.Count(); ++b)
            for (int i = 0; i < work.VoiceList[v]->Bars[b]->Elements.Count(); ++i)
                if (work.VoiceList[v]->Bars[b]->Elements[i]->Id == id)
                    return { true, v, b, i };
    return { false, 0, 0, 0 };
}

using TRefs = std::vector<std::tuple<TBar*, int, TScoreElement*>>;

// Collects every element whose SourceId is id, in voice, bar and element order, as bar, voice
// index and element.
TRefs WalkReferences(TWork& work, int32_t id)
{
    TRefs refs;
    for (int v = 0; v < work.VoiceList.Count(); ++v)
        for (const auto& bar : work.VoiceList[v]->Bars)
            for (const auto& e : bar->Elements)
                if (e->SourceId == id)
                    refs.emplace_back(bar.get(), v, e.get());
    return refs;
}

// Every lookup of the active work against the walks, for every id and
// source id the work holds plus the extra ids given (freed ones, strays).
void ExpectLookupsAgree(TWork& work, const std::vector<int32_t>& extraIds)
{
    // The scope makes work the active one, so the lookups that take no work argument search it.
    TActiveWorkScope scope(work);
    std::set<int32_t> ids(extraIds.begin(), extraIds.end());
    // These edge ids are probed on every call, whatever the work holds.
    ids.insert({ 0, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min() });
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        TVoice* voice = work.VoiceList[v];
        // Each voice, bar and element must sit at its own index, and each bar must carry its own
        // indices, before the lookups are compared. An ASSERT here only leaves this helper, which
        // is why the caller checks HasFatalFailure.
        ASSERT_EQ(work.VoiceList.IndexOf(voice), v);
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            TBar* bar = voice->Bars[b];
            ASSERT_EQ(voice->Bars.IndexOf(bar), b);
            ASSERT_EQ(bar->BarIndex, b);
            ASSERT_EQ(bar->VoiceIndex, v);
            for (int i = 0; i < bar->Elements.Count(); ++i) {
                TScoreElement* e = bar->Elements[i];
                ASSERT_EQ(bar->Elements.IndexOf(e), i);
                int fv = 0, fb = 0;
                ASSERT_EQ(FindElementLocation(e, fv, fb), bar);
                ASSERT_EQ(std::tie(fv, fb), std::tie(v, b));
                // Collecting both ids means every id the work mentions is probed, including source
                // ids that no element carries any more.
                ids.insert(e->Id);
                ids.insert(e->SourceId);
            }
        }
    }
    for (int32_t id : ids) {
        uint16_t v1 = 0, b1 = 0, i1 = 0, v2 = 0, b2 = 0, i2 = 0;
        TScoreElement* expected = WalkById(work, id, v1, b1, i1);
        ASSERT_EQ(GetElementById(work, id, v2, b2, i2), expected) << "id " << id;
        // Positions are compared only on a hit, since a miss leaves them as they were.
        if (expected) {
            ASSERT_EQ(std::tie(v1, b1, i1), std::tie(v2, b2, i2)) << "id " << id;
        }

        int fv = 0, fb = 0, fi = 0;
        const bool found = FindElementById(id, fv, fb, fi);
        const auto [walkFound, wv, wb, wi] = WalkFirst(work, id);
        ASSERT_EQ(found, walkFound) << "id " << id;
        if (found) {
            ASSERT_EQ(std::tie(fv, fb, fi), std::tie(wv, wb, wi)) << "id " << id;
        }

        std::vector<TReferenceRecord> refs;
        CollectReferencedElements(id, refs);
        TRefs got;
        for (const TReferenceRecord& r : refs)
            got.emplace_back(r.Bar, r.Voice, r.Element);
        // The records must come in the walk's order, not just as the same set.
        ASSERT_EQ(got, WalkReferences(work, id)) << "id " << id;
    }
    int v = 0, b = 0;
    // DummyElement is never located, and EmptyBar never holds it.
    EXPECT_EQ(FindElementLocation(DummyElement, v, b), nullptr);
    EXPECT_EQ(EmptyBar->Elements.IndexOf(DummyElement), -1);
}

// ---- random edits -------------------------------------------------------------

class RandomEditor {
public:
    // The same seed gives the same run of edits, so a failure can be replayed.
    explicit RandomEditor(unsigned seed)
        : m_rng(seed)
    {
    }

    // Holds the ids of elements deleted, overwritten or about to be replaced. They are probed at
    // every step, whether or not another element still carries the same id.
    std::vector<int32_t> FreedIds;

    void Step()
    {
        // Fifteen edits each take one sixteenth of the steps; the default case also covers value
        // 15.
        switch (Pick(16)) {
        case 0: InsertElement(); break;
        case 1: DeleteElement(); break;
        case 2: MoveElement(); break;
        case 3: MakeReference(); break;
        case 4: DuplicateId(); break;
        case 5: CopyBar(); break;
        case 6: InsertOrDeleteBar(); break;
        case 7: InsertRemoveOrSwapVoice(); break;
        case 8: SortBar(); break;
        case 9: EditBarWithUndo(); break;
        case 10: UndoOrRedo(); break;
        case 11: WholeWorkEdit(); break;
        case 12: Reload(); break;
        case 13: AssignElement(); break;
        case 14: ClearSomeBar(); break;
        default: ResolveReferences(); break;
        }
    }

private:
    // Returns 0 for n of 0 or less, where the range 0..n-1 would be empty.
    int Pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    TStimmenListe& Voices() { return CurrentWork().VoiceList; }

    // Creates a voice or a bar when none exists, so a bar is always returned; the optional outputs
    // give its voice and bar index.
    TBar* AnyBar(int* voiceOut = nullptr, int* barOut = nullptr)
    {
        if (Voices().Empty())
            AddVoice(1);
        const int v = Pick(Voices().Count());
        TVoice* voice = Voices()[v];
        if (voice->Bars.Empty()) {
            TBar* bar = voice->Bars.Add(CreateBar());
            ClearBar(bar);
        }
        const int b = Pick(voice->Bars.Count());
        if (voiceOut)
            *voiceOut = v;
        if (barOut)
            *barOut = b;
        return voice->Bars[b];
    }

    // Up to eight random bars are tried. nullptr means all of them were empty, and callers then
    // skip their edit.
    TScoreElement* AnyElement()
    {
        for (int tries = 0; tries < 8; ++tries) {
            TBar* bar = AnyBar();
            if (bar->Elements.Count() > 0)
                return bar->Elements[Pick(bar->Elements.Count())];
        }
        return nullptr;
    }

    // Called before a bar's elements are cleared, copied over or freed.
    void Remember(const TBar* bar)
    {
        for (const auto& e : bar->Elements)
            FreedIds.push_back(e->Id);
    }

    void InsertElement()
    {
        TBar* bar = AnyBar();
        TElementPtr e = NewElement();
        // Half of the new elements are notes of one of 30 kinds from KindFirstNote, and half are
        // staccatos. The position is 1 to 120, and the insert place may be the end.
        SetElementKind(e.get(), Pick(2) ? KindFirstNote + Pick(30) : KindStaccato);
        SetElementPosition(e.get(), 1 + Pick(120));
        bar->Elements.Insert(Pick(bar->Elements.Count() + 1), std::move(e));
    }

    void DeleteElement()
    {
        TBar* bar = AnyBar();
        if (bar->Elements.Count() == 0)
            return;
        const int i = Pick(bar->Elements.Count());
        FreedIds.push_back(bar->Elements[i]->Id);
        DeleteElementAt(bar, i);
    }

    void MoveElement()
    {
        TBar* from = AnyBar();
        TBar* to = AnyBar();
        if (from->Elements.Count() == 0)
            return;
        // The source and target bar may be the same one; the target count is read after the
        // extract.
        TElementPtr e = from->Elements.Extract(Pick(from->Elements.Count()));
        to->Elements.Insert(Pick(to->Elements.Count() + 1), std::move(e));
    }

    void MakeReference()
    {
        TScoreElement* e = AnyElement();
        TScoreElement* source = AnyElement();
        if (!e || !source)
            return;
        // Four times in five the source id names a real element; otherwise it is 1 to 400 and may
        // name none.
        SetElementSourceId(e, Pick(5) ? source->Id : 1 + Pick(400));
        SetReferenceFlag(e, true);
        // Half of the references are also attached, with the source's id as partner.
        if (Pick(2)) {
            SetSymbolAttached(e, true);
            e->PartnerId = source->Id;
        }
    }

    void DuplicateId()
    {
        TScoreElement* e = AnyElement();
        TScoreElement* other = AnyElement();
        // Three times in four another element's id is copied, which can leave two elements with
        // one id. Otherwise the id is a fresh one from 70000 to 70000 + 2^20 - 1.
        if (e && other)
            SetElementId(e, Pick(4) ? other->Id : 70000 + Pick(1 << 20));
    }

    void CopyBar()
    {
        TBar* target = AnyBar();
        TBar* source = AnyBar();
        // The target's old ids are remembered before they are overwritten.
        Remember(target);
        if (Pick(2))
            AssignBar(target, source);
        else
            AssignBarContent(target, source); // keeps the ids: duplicates
    }

    void InsertOrDeleteBar()
    {
        int v = 0, b = 0;
        AnyBar(&v, &b);
        TVoice* voice = Voices()[v];
        // A voice with fewer than two bars always gets a new bar, so this step never deletes a
        // voice's last bar.
        if (Pick(2) || voice->Bars.Count() < 2) {
            CreateBarFromPrevious(voice, Pick(voice->Bars.Count() + 1));
        } else {
            Remember(voice->Bars[b]);
            DestroyBar(voice->Bars[b]);
            voice->Bars.Delete(b);
        }
    }

    void InsertRemoveOrSwapVoice()
    {
        switch (Pick(3)) {
        case 0: {
            // A new voice gets 1 to 4 filled bars, since the loop runs from Pick(4) down to 0. It
            // goes in at any place, the end included.
            std::unique_ptr<TVoice> voice = CreateVoice();
            for (int b = Pick(4); b >= 0; --b) {
                TBar* bar = voice->Bars.Add(CreateBar());
                ClearBar(bar);
                FillBar(bar);
            }
            Voices().Insert(Pick(Voices().Count() + 1), std::move(voice));
            break;
        }
        case 1:
            // This is only done with more than one voice, so the work never loses its last voice
            // here.
            if (Voices().Count() > 1) {
                const int v = Pick(Voices().Count());
                for (const auto& bar : Voices()[v]->Bars)
                    Remember(bar.get());
                // A voice taken out whole, then freed with its bars.
                std::unique_ptr<TVoice> taken = Voices().Extract(v);
                DestroyVoice(taken.get());
            }
            break;
        default:
            if (Voices().Count() > 1)
                Voices().Exchange(Pick(Voices().Count()), Pick(Voices().Count()));
            break;
        }
    }

    void FillBar(TBar* bar)
    {
        // Adds zero to five elements, two in three of them notes and the rest rests.
        for (int n = Pick(6); n > 0; --n)
            AddElement(bar, Pick(3) ? KindFirstNote + Pick(30) : KindRest, 1 + Pick(120));
    }

    void SortBar()
    {
        // Sorting by position moves elements to new indices, which the lookups must then report.
        AnyBar()->Elements.Sort([](TScoreElement* a, TScoreElement* b) {
            return GetElementPosition(a) < GetElementPosition(b);
        });
    }

    void EditBarWithUndo()
    {
        int v = 0, b = 0;
        TBar* bar = AnyBar(&v, &b);
        // The bar is recorded into the undo list before it is filled, giving later UndoOrRedo
        // steps an entry for it.
        RecordBufferEntry("Noteneingabe", BufferBars, 1, v, b, 0, { .Bar = bar }, UndoList(), 0);
        FillBar(bar);
        if (bar->Elements.Count() > 0 && Pick(2)) {
            FreedIds.push_back(bar->Elements[0]->Id);
            DeleteElementAt(bar, 0);
        }
    }

    void UndoOrRedo()
    {
        if (Pick(2))
            Undo();
        else
            Redo();
    }

    void WholeWorkEdit()
    {
        // A whole-work entry is recorded first, then the voice list is changed.
        RecordBufferEntry("Werk", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        InsertRemoveOrSwapVoice();
    }

    void Reload()
    {
        TMemoryStream stream;
        // The work is written out and every id it held is remembered. Then all voices are freed,
        // and the stream is read back from its start into the same work.
        WriteWork(CurrentWork(), stream, false);
        for (const auto& voice : Voices())
            for (const auto& bar : voice->Bars)
                Remember(bar.get());
        FreeAllVoices(CurrentWork());
        stream.Position = 0;
        ASSERT_TRUE(LoadWork(CurrentWork(), stream, true));
    }

    void AssignElement()
    {
        TScoreElement* e = AnyElement();
        TScoreElement* other = AnyElement();
        if (e && other)
            *e = *other; // takes the other's id and source id, keeps its place
    }

    void ClearSomeBar()
    {
        TBar* bar = AnyBar();
        Remember(bar);
        ClearBar(bar);
    }

    void ResolveReferences()
    {
        // Only the calls matter here; their results are not used.
        for (const auto& voice : Voices())
            for (const auto& bar : voice->Bars)
                for (const auto& e : bar->Elements)
                    IsReference(e.get());
    }

    std::mt19937 m_rng;
};

class ElementLookupTest : public ModelTest { };

TEST_F(ElementLookupTest, LookupsAgreeWithWalksAfterRandomEdits)
{
    // Six seeds each run on a fresh model with up to 20 undo steps. Each model starts with three
    // voices of four bars, holding notes at positions 1, 11 and 21.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        ResetModelForTest();
        ProgramSettings.UndoMax = 20;
        for (int v = 0; v < 3; ++v) {
            TVoice* voice = AddVoice(4);
            for (const auto& bar : voice->Bars)
                for (int n = 0; n < 3; ++n)
                    AddElement(bar.get(), KindFirstNote + n, 10.0 * n + 1);
        }
        RandomEditor editor(seed);
        // The lookups are checked after every single edit.
        for (int step = 0; step < 250; ++step) {
            editor.Step();
            ExpectLookupsAgree(CurrentWork(), editor.FreedIds);
            // A failed ASSERT only left ExpectLookupsAgree, so the test stops here and reports the
            // seed and step that failed.
            if (HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed << " step " << step;
                return;
            }
        }
    }
}

TEST_F(ElementLookupTest, ScratchWorksKeepTheirOwnIndex)
{
    // One voice with two bars: a note, and a staccato that refers to it.
    TVoice* voice = AddVoice(2);
    TScoreElement* a = AddElement(voice->Bars[0], KindFirstNote, 1);
    TScoreElement* b = AddElement(voice->Bars[1], KindStaccato, 1);
    SetElementSourceId(b, a->Id);
    SetReferenceFlag(b, true);

    TMemoryStream stream;
    WriteWork(CurrentWork(), stream, false);
    stream.Position = 0;
    TWork scratch;
    // The scratch work is loaded from the current work's data, so both hold the same ids.
    ASSERT_TRUE(LoadWork(scratch, stream, true));
    ExpectLookupsAgree(scratch, {});
    ExpectLookupsAgree(CurrentWork(), {});

    // Elements of the scratch work are no part of the current work.
    TScoreElement* copy = scratch.VoiceList[0]->Bars[0]->Elements[0];
    int v = 0, bar = 0;
    EXPECT_EQ(FindElementLocation(copy, v, bar), nullptr);
    // A miss sets both positions to -1.
    EXPECT_EQ(std::tie(v, bar), std::make_tuple(-1, -1));
    {
        TActiveWorkScope scope(scratch);
        EXPECT_EQ(FindElementLocation(copy, v, bar), scratch.VoiceList[0]->Bars[0]);
    }
    int index = 0;
    // The overload with a work argument searches that work without the scope and also gives the
    // element's index.
    EXPECT_EQ(FindElementLocation(scratch, copy, v, bar, index), scratch.VoiceList[0]->Bars[0]);
    EXPECT_EQ(index, 0);
    int fv = 0, fb = 0, fi = 0;
    ASSERT_TRUE(FindElementById(scratch, copy->Id, fv, fb, fi));
    EXPECT_EQ(std::tie(fv, fb, fi), std::make_tuple(0, 0, 0));
}

TEST_F(ElementLookupTest, FreedElementsAreNeverFound)
{
    TVoice* voice = AddVoice(1);
    TBar* bar = voice->Bars[0];
    TScoreElement* note = AddElement(bar, KindFirstNote, 1);
    TScoreElement* reference = AddElement(bar, KindFirstNote + 1, 40);
    SetElementSourceId(reference, note->Id);
    SetReferenceFlag(reference, true);
    ASSERT_TRUE(IsReference(reference)); // caches the source pointer
    const int32_t id = note->Id;

    // Deleting the note frees its id.
    DeleteElementAt(bar, 0);
    uint16_t v = 0, b = 0, i = 0;
    EXPECT_EQ(GetElementById(id, v, b, i), nullptr);
    int fv = 0, fb = 0, fi = 0;
    EXPECT_FALSE(FindElementById(id, fv, fb, fi));
    // The reference took over its source's content and stands alone.
    EXPECT_FALSE(IsReference(reference));

    // An element taken out of its bar is not found either, until it is put
    // back somewhere.
    TElementPtr taken = bar->Elements.Extract(0);
    EXPECT_EQ(GetElementById(taken->Id, v, b, i), nullptr);
    int lv = 0, lb = 0;
    EXPECT_EQ(FindElementLocation(taken.get(), lv, lb), nullptr);
    TScoreElement* raw = taken.get();
    voice->Bars[0]->Elements.Add(std::move(taken));
    EXPECT_EQ(GetElementById(raw->Id, v, b, i), raw);
}

TEST_F(ElementLookupTest, PlacesBeyondTheStoredRangeAreNotReported)
{
    // Element indices above 65535 cannot be stored as a location; the
    // element in front of them with the same id still counts.
    TVoice* voice = AddVoice(1);
    TBar* bar = voice->Bars[0];
    // Adds 0x10002 elements, so the last one sits at index 0x10001, past what 16 bits hold.
    for (int n = 0; n <= 0x10001; ++n)
        bar->Elements.Add(NewElement());
    TScoreElement* far = bar->Elements[0x10001];
    uint16_t v = 0, b = 0, i = 0;
    EXPECT_EQ(GetElementById(far->Id, v, b, i), nullptr);
    // Element 5 is given the same id and is then found, with index 5.
    SetElementId(bar->Elements[5], far->Id);
    EXPECT_EQ(GetElementById(far->Id, v, b, i), bar->Elements[5]);
    EXPECT_EQ(i, 5);
    int lv = 0, lb = 0;
    // The location needs no element index, so the far element's bar is still reported.
    EXPECT_EQ(FindElementLocation(far, lv, lb), bar);
}

} // namespace
} // namespace mvd::test
