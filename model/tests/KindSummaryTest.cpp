// The kinds summary of a bar that whole-work searches read instead of the
// elements: every way an element's kind or the element list changes must
// reach it, or a search would pass over a bar that now matches.
#include "ModelTestSupport.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "Work.h"

#include <gtest/gtest.h>

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;

uint64_t Kinds(std::initializer_list<int> kinds)
{
    uint64_t bits = 0;
    for (int k : kinds)
        bits |= uint64_t { 1 } << (k - KindRest);
    return bits;
}

class KindSummary : public test::ModelTest { };

TEST_F(KindSummary, FollowsEveryChangeOfTheBarsElements)
{
    AddVoice(2);
    TBar* bar = GetBar(0, 0);
    TScoreElement* note = AddElement(bar, 10, 1);
    AddElement(bar, KindStaccato, 1);
    EXPECT_EQ(RestNoteKinds(bar), Kinds({ 10 }));
    AddElement(bar, KindRest, 33);
    EXPECT_EQ(RestNoteKinds(bar), Kinds({ 10, KindRest }));
    SetElementKind(note, 12);
    EXPECT_EQ(RestNoteKinds(bar), Kinds({ 12, KindRest }));
    SetPitchStep(note, 20);
    EXPECT_EQ(RestNoteKinds(bar), Kinds({ 25, KindRest }));
    *note = *GetBar(0, 0)->Elements[1]; // the staccato copied over the note
    EXPECT_EQ(RestNoteKinds(bar), Kinds({ KindRest }));
    TElementPtr rest = bar->Elements.Extract(2);
    EXPECT_EQ(RestNoteKinds(bar), 0u);
    GetBar(0, 1)->Elements.Add(std::move(rest));
    EXPECT_EQ(RestNoteKinds(GetBar(0, 1)), Kinds({ KindRest }));
    ClearBar(GetBar(0, 1));
    EXPECT_EQ(RestNoteKinds(GetBar(0, 1)), 0u);
    // reading leaves it as it is
    AddElement(bar, 60, 1);
    EXPECT_EQ(RestNoteKinds(bar), Kinds({ 60 }));
    EXPECT_EQ(GetElementByte(bar->Elements[2], 1), 60);
    EXPECT_TRUE(bar->KindSummaryValid);
    EXPECT_EQ(RestNoteKinds(EmptyBar), 0u);
    EXPECT_FALSE(EmptyBar->KindSummaryValid);
}

} // namespace
} // namespace mvd
