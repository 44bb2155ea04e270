// Bars and voices: safe lookups, content lengths, copying, carrying settings
// forward and bar numbering.
#include "ModelTestSupport.h"

#include "ElementIds.h"
#include "Selection.h"

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;
using test::ModelTest;

// The fixture adds nothing to ModelTest; each test here builds its own voices and bars through
// AddVoice and AddElement.
class BarsAndVoices : public ModelTest {};

// Every lookup outside the existing voices, bars or elements must return the one shared EmptyBar
// or DummyElement, so callers can read from the result without checking ranges first.
TEST_F(BarsAndVoices, OutOfRangeLookupsYieldTheSharedSentinels)
{
    EXPECT_EQ(GetBar(0, 0), EmptyBar); // empty voice list
    // AddVoice(2) gives voice 0 two bars, indices 0 and 1, so bar 1 is real and bar 2 is the first
    // index past the end.
    AddVoice(2);
    AddElement(GetBar(0, 0), KindRest, 1);
    EXPECT_NE(GetBar(0, 1), EmptyBar);
    // The pairs cover a negative bar, a bar one past the last, a voice that does not exist, a
    // negative voice, and a negative voice paired with a bar index that would otherwise be valid.
    for (auto [voice, bar] : {std::pair{0, -1}, {0, 2}, {1, 0}, {-1, 0}, {-5, 1}})
        EXPECT_EQ(GetBar(voice, bar), EmptyBar) << voice << "," << bar;
    // The bar holds one element at index 0, so index 1 and index -1 both miss it.
    EXPECT_EQ(GetElement(0, 0, 1), DummyElement);
    EXPECT_EQ(GetElement(0, 0, -1), DummyElement);
    EXPECT_EQ(GetElement(-1, 0, 0), DummyElement);
    EXPECT_NE(GetElement(0, 0, 0), DummyElement);
    // Even the unchecked lookup answers a bar index past the end with EmptyBar instead of reading
    // outside the list.
    EXPECT_EQ(GetBarUnchecked(0, 7), EmptyBar);
    // The raw list access has no such guard: a negative index throws EListError instead of giving
    // a sentinel.
    EXPECT_THROW(VoiceListGet(VoiceList(), -1), EListError);
}

// Failed lookups hand out the same sentinel objects every time, so writes aimed at them through
// the model's setters and edit functions must leave them as they were.
TEST_F(BarsAndVoices, NeitherSentinelCanBeChanged)
{
    TScoreElement* dummy = GetElement(3, 3, 3);
    // Neither setter changes the dummy, and its kind still reads KindDummy afterwards.
    SetElementKind(dummy, 30);
    SetElementPosition(dummy, 17);
    EXPECT_EQ(GetElementKind(dummy), KindDummy);
    dummy->Packed[0] = 30; // a direct write does not survive the next lookup
    EXPECT_EQ(GetElementKind(GetElement(3, 3, 3)), KindDummy);

    TBar* empty = GetBar(9, 9);
    // The sentinel's element list refuses the new element, and the false result reports that.
    EXPECT_FALSE(empty->Elements.Add(NewElement()));
    // Clearing, assigning from a bar with one element and deleting at index 0 are each tried on
    // the sentinel, and none of them may leave elements behind or change its header.
    ClearBar(empty);
    AddVoice(1);
    AddElement(GetBar(0, 0), 20, 1);
    AssignBar(empty, GetBar(0, 0));
    DeleteElementAt(empty, 0);
    EXPECT_EQ(empty->Elements.Count(), 0);
    // These values differ from the defaults ClearBar gives a real bar (bar number 1, tempo 60), so
    // the clear above did not reach the sentinel's header either.
    EXPECT_EQ(empty->Header.BarNumber, 0);
    EXPECT_EQ(empty->Header.Key, 8);
    EXPECT_EQ(empty->Header.TranspositionFlags, 4);
    EXPECT_EQ(empty->Header.TextFont, 1);
    EXPECT_EQ(empty->Header.Tempo, 0);
}

// Sorting by keys computed beforehand keeps equal keys in their order, as
// Sort does, and leaves every element knowing its new place.
TEST_F(BarsAndVoices, SortByKeysIsStableAndRenumbersPlaces)
{
    AddVoice(1);
    TBar* bar = GetBar(0, 0);
    // The keys contain two ties, 1 at indices 1 and 3 and 49 at indices 0 and 4, and these ties
    // are where stability shows.
    const std::vector<double> positions { 49, 1, 33, 1, 49, 17.5 };
    std::vector<TScoreElement*> added;
    for (double position : positions)
        added.push_back(AddElement(bar, KindRest, position));
    bar->Elements.SortByKeys(positions);
    // Ascending keys 1, 1, 17.5, 33, 49, 49 give the order of indices 1, 3, 5, 2, 0, 4, with each
    // tie keeping its original order.
    const std::vector<TScoreElement*> expected { added[1], added[3], added[5], added[2], added[0], added[4] };
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        EXPECT_EQ(bar->Elements[i], expected[static_cast<size_t>(i)]) << i;
        // After sorting, each element's Place.Index matches the slot it now occupies.
        EXPECT_EQ(bar->Elements[i]->Place.Index, i);
    }
}

// Each case equals 128 × numerator ÷ denominator plus one: 3/4 and 6/8 give 96 + 1 = 97, 4/4 gives
// 129, 5/8 gives 81 and 7/16 gives 57.
TEST_F(BarsAndVoices, NominalLengths)
{
    struct Case { int num, den, length; };
    for (Case c : {Case{3, 4, 97}, {6, 8, 97}, {4, 4, 129}, {5, 8, 81}, {7, 16, 57}})
        EXPECT_EQ(NominalBarLength(c.num, c.den), c.length) << c.num << "/" << c.den;
}

// The content length is the position where the bar's content ends, counted from position 1. A rest
// that fills the bar gives 129, the same as the nominal length of a full 4/4 bar.
TEST_F(BarsAndVoices, ContentLength)
{
    AddVoice(4);
    TBar* quarter = GetBar(0, 0);
    AddElement(quarter, 20, 1, 4);
    TBar* wholeRest = GetBar(0, 1);
    AddElement(wholeRest, KindRest, 1, 2);
    TBar* halfRests = GetBar(0, 2);
    AddElement(halfRests, KindRest, 1, 3);
    // Two rests at 1 and 65 fill the bar in halves, so their content ends at 129, just as the
    // single rest does.
    AddElement(halfRests, KindRest, 65, 3);
    TBar* nearBeat = GetBar(0, 3);

    // These bars end on beats already, so both input modes give the same length.
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        Modes.InputMode = mode;
        EXPECT_EQ(GetBarContentLength(quarter), 33);
        EXPECT_EQ(GetBarContentLength(wholeRest), 129);
        EXPECT_EQ(GetBarContentLength(halfRests), 129);
    }
    // Outside note entry an end within two units of a beat snaps to it.
    TScoreElement* n = AddElement(nearBeat, 20, 1, 5); // eighth: ends at 17
    SetElementPosition(n, 15);                          // ends at 31
    Modes.InputMode = 1;
    // In mode 1 the end at 31 is two units short of the beat at 33, so it snaps to 33.
    EXPECT_EQ(GetBarContentLength(nearBeat), 33);
    SetElementPosition(n, 12); // ends at 28
    // An end at 28 is five units short of 33, outside the two-unit window, so it stays at 28.
    EXPECT_EQ(GetBarContentLength(nearBeat), 28);
    Modes.InputMode = 0;
    SetElementPosition(n, 15);
    // Mode 0 reports the raw end, 31, without snapping.
    EXPECT_EQ(GetBarContentLength(nearBeat), 31);
}

// ClearBar resets the bar to defaults taken from the parameter set and the work's font table, but
// keeps the stored marker and element count as they were.
TEST_F(BarsAndVoices, ClearBarSetsDefaultsAndKeepsStoredCounts)
{
    AddVoice(1);
    TParameterSet& p = ParameterSet();
    p.SetSpaceTable(0, 17, 7); // end barline 1: scaled
    p.SetSpaceTable(1, 17, 3); // fixed before
    p.SetSpaceTable(2, 17, 4); // fixed after
    p.SetSpaceTable(1, 36, 9); // start barline 0: fixed before
    TFontTableEntry a, b;
    a.Id = 5;
    b.Id = 9;
    // Two font entries, with ids 5 and 9. The clear takes its text font from this table.
    WorkHeader().FontTable = {a, b};

    TBar* bar = GetBar(0, 0);
    AddElement(bar, 20, 1);
    // These fields get values other than their defaults, so the test can see which ones ClearBar
    // resets and which it keeps.
    bar->TextLines.push_back("la");
    bar->Header.Marker = "A";
    bar->Header.ElementCount = 3;
    bar->Header.Numerator = 3;
    bar->Header.SectionFlags = 1;
    bar->BarIndex = 4;
    ClearBar(bar);
    const TBarHeader& h = bar->Header;
    EXPECT_EQ(bar->Elements.Count(), 0);
    EXPECT_TRUE(bar->TextLines.empty());
    EXPECT_EQ(h.BarNumber, 1);
    EXPECT_EQ(h.Key, 8);
    EXPECT_EQ(h.EndBarline, 1);
    // The end barline spacing takes the fixed-before, fixed-after and scaled values from rows 1, 2
    // and 0 of column 17, which are 3, 4 and 7.
    EXPECT_EQ(h.EndBarlineSpacing, (std::array<uint8_t, 3>{3, 4, 7}));
    // Only row 1 of column 36 was set, so the start barline spacing is 9 followed by two zeros.
    EXPECT_EQ(h.StartBarlineSpacing, (std::array<uint8_t, 3>{9, 0, 0}));
    EXPECT_EQ(h.Tempo, 60);
    EXPECT_EQ(h.VoltaText, 255);
    EXPECT_EQ(h.TranspositionFlags, 4);
    // With two fonts, the text font is the second entry's id, 9.
    EXPECT_EQ(h.TextFont, 9);
    EXPECT_EQ(h.Numerator, 0);
    EXPECT_EQ(h.SectionFlags, 0);
    EXPECT_EQ(h.Marker, "A");
    EXPECT_EQ(h.ElementCount, 3);
    EXPECT_EQ(bar->BarIndex, 0);

    // With one font left, the text font becomes 0, not the first entry's id 5.
    WorkHeader().FontTable.resize(1);
    ClearBar(bar);
    EXPECT_EQ(bar->Header.TextFont, 0);
}

// AssignBar gives the copied elements new ids and points their partner ids at the new ids.
// AssignBarContent copies the ids unchanged.
TEST_F(BarsAndVoices, AssignBarRelinksPartnersAndAssignBarContentKeepsIds)
{
    AddVoice(2);
    TBar* source = GetBar(0, 0);
    TScoreElement* note = AddElement(source, 20, 1);
    TScoreElement* slur = AddElement(source, KindSlurStart, 1);
    // The slur's partner is the note, and the copy must keep its slur pointing at its own note.
    slur->PartnerId = note->Id;
    SetSymbolAttached(slur, true);
    source->TextLines = {"eins"};
    // The directive names the note both by pointer and by id, with kind 3 and five parameters.
    source->Directives.push_back({note, note->Id, 3, {1, 2, 3, 4, 5}});

    TBar* copy = GetBar(0, 1);
    AssignBar(copy, source);
    ASSERT_EQ(copy->Elements.Count(), 2);
    EXPECT_NE(copy->Elements[0]->Id, note->Id);
    // The copied slur's partner is the copied note's new id, not the source note's id.
    EXPECT_EQ(copy->Elements[1]->PartnerId, copy->Elements[0]->Id);
    EXPECT_EQ(copy->Elements[0]->Packed, note->Packed);
    EXPECT_EQ(copy->TextLines, source->TextLines);
    ASSERT_EQ(copy->Directives.size(), 1u);
    EXPECT_EQ(copy->Directives[0].Params[4], 5);

    // A scratch bar made by CreateBar belongs to no voice, and a content copy into it keeps the
    // source ids and partner ids.
    auto scratch = CreateBar();
    AssignBarContent(scratch.get(), source);
    EXPECT_EQ(scratch->Elements[0]->Id, note->Id);
    EXPECT_EQ(scratch->Elements[1]->PartnerId, note->Id);
}

// Deleting an element turns elements that reference it into plain ones, drops the directives that
// name it and drops its selection entries, while everything else stays.
TEST_F(BarsAndVoices, DeleteElementDissolvesReferencesAndDropsDirectivesAndSelection)
{
    AddVoice(2);
    TBar* bar = GetBar(0, 0);
    TScoreElement* source = AddElement(bar, 20, 1);
    TScoreElement* keep = AddElement(bar, 22, 33);
    // The reference sits in another bar, so the cleanup has to reach beyond the bar being edited.
    TScoreElement* ref = AddElement(GetBar(0, 1), 10, 1);
    SetReferenceFlag(ref, true);
    SetElementSourceId(ref, source->Id);
    // While it is still a reference, the element reads pitch step 15.
    ASSERT_EQ(GetPitchStep(ref), 15);
    bar->Directives.push_back({source, source->Id, 1, {}});
    // This directive names keep only by id, with no element pointer, and it must survive the
    // delete.
    bar->Directives.push_back({nullptr, keep->Id, 2, {}});
    // Both elements of bar 0 are selected, so the delete has one entry to drop and one to keep.
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 1);

    // Index 0 is source, the element that the reference, the first directive and one selection
    // entry all point at.
    DeleteElementAt(bar, 0);
    EXPECT_EQ(bar->Elements.Count(), 1);
    EXPECT_FALSE(IsReference(ref));
    EXPECT_EQ(GetPitchStep(ref), 15); // took over the source's pitch
    ASSERT_EQ(bar->Directives.size(), 1u);
    EXPECT_EQ(bar->Directives[0].ElementId, keep->Id);
    ASSERT_EQ(ActiveBuffer().Entries.size(), 1u);
    EXPECT_EQ(ActiveBuffer().Entries[0].Element, keep);

    // Clearing the bar also removes the selection entries that point into it.
    ClearBar(bar);
    EXPECT_TRUE(ActiveBuffer().Entries.empty());
}

// Inserting a bar copies the settings of the bar before it, shifts the later bars up by one and
// reports the new bar to each layout.
TEST_F(BarsAndVoices, CreateBarFromPreviousInsertsAndRenumbers)
{
    TVoice* v = AddVoice(5, 3, 4);
    std::vector<std::tuple<int, int, int>> told;
    // The hook records each layout insertion it is told about as (layout, voice, bar).
    EditingHooks().InsertBarInLayout = [&](int l, int voice, int bar) { told.emplace_back(l, voice, bar); };
    CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
    // The new bar's end barline comes from this default, not from the previous bar.
    ParameterSet().SetDefaultEndBarline(2);
    TBar* prev = v->Bars[1];
    prev->Header.BarNumber = 2;
    prev->Header.Key = 10;
    prev->Header.SectionFlags = 1;
    prev->Header.OutlineMark = 3;
    prev->Header.StartBarline = 1;
    TBar* old2 = v->Bars[2];

    // Bar 1 is the previous bar. Bar number and key carry over, while section flags, outline mark
    // and start barline go back to 0.
    TBar* b = CreateBarFromPrevious(v, 2);
    EXPECT_EQ(v->Bars.Count(), 6);
    EXPECT_EQ(v->Bars[2], b);
    EXPECT_EQ(b->BarIndex, 2);
    EXPECT_EQ(b->Header.BarNumber, 2);
    EXPECT_EQ(b->Header.Key, 10);
    EXPECT_EQ(b->Header.Numerator, 3);
    EXPECT_EQ(b->Header.EndBarline, 2);
    EXPECT_EQ(b->Header.SectionFlags, 0);
    EXPECT_EQ(b->Header.OutlineMark, 0);
    EXPECT_EQ(b->Header.StartBarline, 0);
    // The bar that was at index 2 moves to 3 and its BarIndex follows, as does the BarIndex of
    // every later bar up to 5.
    EXPECT_EQ(old2->BarIndex, 3);
    EXPECT_EQ(v->Bars[5]->BarIndex, 5);
    EXPECT_EQ(told, (std::vector<std::tuple<int, int, int>>{{0, 0, 2}}));

    told.clear();
    // An index past the end appends the bar at index 6, and no layout is told about it.
    TBar* appended = CreateBarFromPrevious(v, 99);
    EXPECT_EQ(appended->BarIndex, 6);
    EXPECT_TRUE(told.empty());
}

// Applying a time signature walks forward from a bar. It stops at a section start unless flag 8 is
// also set there, and it stops after a bar that holds a time signature change.
TEST_F(BarsAndVoices, TimeSignatureStopsAtSectionStartsAndChanges)
{
    TVoice* v = AddVoice(8);
    // Bar 6 starts a section, so a walk from bar 3 changes only bars 3 to 5.
    v->Bars[6]->Header.SectionFlags = 1;
    ApplyTimeSignatureFrom(v, 3, 3, 4, 1, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v->Bars[i]->Header.Numerator, (i >= 3 && i <= 5) ? 3 : 4) << i;
    EXPECT_EQ(v->Bars[3]->Header.MetreDisplay, 0x81);
    // A 3/4 bar gets nominal length 97, as the NominalLengths test shows.
    EXPECT_EQ(v->Bars[3]->Header.NominalLength, 97);

    // Adding flag 8 to the section start lets the walk pass bar 6 and reach bar 7.
    v->Bars[6]->Header.SectionFlags = 1 | 8;
    ApplyTimeSignatureFrom(v, 3, 2, 4, 0, 0);
    EXPECT_EQ(v->Bars[7]->Header.Numerator, 2);

    // A time signature change inside bar 4 ends the walk there: bar 4 takes 6, but bar 5 keeps the
    // 2 from the earlier walk.
    AddElement(v->Bars[4], KindTimeSignatureChange, 2046);
    ApplyTimeSignatureFrom(v, 3, 6, 8, 0, 0);
    EXPECT_EQ(v->Bars[4]->Header.Numerator, 6);
    EXPECT_EQ(v->Bars[5]->Header.Numerator, 2);

    // An incomplete bar holding one element gets nominal length 33 from the 4/4 walk, not the 129
    // that a complete 4/4 bar has.
    v->Bars[2]->Header.Incomplete = 1;
    AddElement(v->Bars[2], 20, 1);
    ApplyTimeSignatureFrom(v, 2, 4, 4, 0, 0);
    EXPECT_EQ(v->Bars[2]->Header.NominalLength, 33);
}

TEST_F(BarsAndVoices, KeyClefAndTranspositionCarryForward)
{
    TVoice* v = AddVoice(6);
    // Bar 2 holds a key change element whose byte 7 is set to 11 before the walk.
    TScoreElement* change = AddElement(v->Bars[2], KindKeyChange, 30);
    SetElementByte(change, 7, 11);
    // The walk sets bars 1 and 2, writes the new key 9 into byte 6 of the change element and stops
    // there, so bar 3 keeps key 8.
    ApplyKeyFrom(v, 1, 9);
    EXPECT_EQ(v->Bars[1]->Header.Key, 9);
    EXPECT_EQ(v->Bars[2]->Header.Key, 9);
    EXPECT_EQ(GetElementByte(change, 6), 9);
    EXPECT_EQ(v->Bars[3]->Header.Key, 8);

    v->Bars[4]->Header.SectionFlags = 1 | 2 | 4 | 8; // continues everything
    // Despite bar 4's flags, the clef walk from bar 3 sets bar 3 only, and bar 4 keeps clef 0.
    ApplyClefFrom(v, 3, 1);
    EXPECT_EQ(v->Bars[3]->Header.Clef, 1);
    EXPECT_EQ(v->Bars[4]->Header.Clef, 0);
    // The transposition walk from bar 0 reaches bar 3 with key -2 and flags 12, and it also stops
    // before bar 4.
    ApplyBarTranspositionFrom(v, 0, -2, 12);
    EXPECT_EQ(v->Bars[3]->Header.TranspositionKey, -2);
    EXPECT_EQ(v->Bars[3]->Header.TranspositionFlags, 12);
    EXPECT_EQ(v->Bars[4]->Header.TranspositionKey, 0);
    // Unlike the clef and transposition walks, the key walk from bar 3 passes bar 4 and reaches
    // the last bar, 5.
    ApplyKeyFrom(v, 3, 7);
    EXPECT_EQ(v->Bars[5]->Header.Key, 7);
}

TEST_F(BarsAndVoices, SecondEndingRepeatsTheNumbersOfTheFirst)
{
    TVoice* v = AddVoice(10);
    v->Bars[5]->Header.Volta = 1 | 2;  // first ending starts
    v->Bars[6]->Header.Volta = 2 | 4;  // and closes
    v->Bars[7]->Header.Volta = 1 | 2;  // second ending
    v->Bars[3]->Header.BarNumber = 0;  // not counted
    // Bars 0 to 2 get 1 to 3, bar 3 keeps 0 and is not counted, and bars 4 to 6 get 4 to 6. The
    // second ending starts at bar 7 and goes back to 5, so bar 9 ends on 7.
    RenumberBarsFrom(v, 1, 0);
    const int expected[] = {1, 2, 3, 0, 4, 5, 6, 5, 6, 7};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v->Bars[i]->Header.BarNumber, expected[i]) << i;

    // With BarNumbering set to 1, the endings are counted straight through, so bar 7 gets 7.
    WorkHeader().BarNumbering = 1;
    RenumberBarsFrom(v, 1, 0);
    EXPECT_EQ(v->Bars[7]->Header.BarNumber, 7);
    // Under that numbering the ten bars end on 9. An index of 12 lies past them and gives the next
    // number, 10.
    EXPECT_EQ(NextBarNumber(0, 0, 0), 1);
    EXPECT_EQ(NextBarNumber(0, 12, 0), 10); // past the last bar
}

// A section start stops the renumbering walk, and a walk that begins just after it counts on from
// the number it holds. Flag 2 lets the walk run through the section start.
TEST_F(BarsAndVoices, SectionStartsRestartTheCountUnlessContinued)
{
    TVoice* v = AddVoice(6);
    v->Bars[3]->Header.SectionFlags = 1;
    RenumberBarsFrom(v, 1, 0);
    EXPECT_EQ(v->Bars[2]->Header.BarNumber, 3);
    EXPECT_EQ(v->Bars[3]->Header.BarNumber, 1); // untouched: the walk stops there
    // Starting at bar 4 counts on from bar 3's number 1, which gives 2.
    RenumberBarsFrom(v, 4, 0);
    EXPECT_EQ(v->Bars[4]->Header.BarNumber, 2);
    // With flag 2 added the count runs through bar 3, now 4, so bar 5 ends on 6.
    v->Bars[3]->Header.SectionFlags = 1 | 2;
    v->Bars[3]->Header.BarNumber = 4;
    RenumberBarsFrom(v, 1, 0);
    EXPECT_EQ(v->Bars[5]->Header.BarNumber, 6);
}

// A new voice gets fixed header defaults and takes its creation day from the clock. Later checks
// cover display names, template references, section indices and clearing a voice's bars.
TEST_F(BarsAndVoices, VoiceRecords)
{
    // A fixed clock makes the creation day predictable.
    SetDayNumberClock([] { return 46000; });
    auto v = CreateVoice();
    EXPECT_EQ(v->Header.TemplateVoice, -1);
    EXPECT_EQ(v->Header.Volume, 128);
    EXPECT_EQ(v->Header.Byte15, 13);
    EXPECT_EQ(v->Header.Setting12, 1);
    EXPECT_EQ(v->Header.DateCreated, 46000);
    // Passing nullptr returns to the real day count.
    SetDayNumberClock(nullptr);
    EXPECT_GT(TodayDayNumber(), 46000); // after 2025-12-09

    AddVoice(1);
    AddVoice(1);
    TVoice* third = AddVoice(3);
    // A voice without a name shows its position in the list, counted from 1.
    EXPECT_EQ(GetVoiceDisplayName(third), "[Stimme Nr. 3]");
    third->Header.Name = "Fl\xF6te";
    EXPECT_EQ(GetVoiceDisplayName(third), "Fl\xF6te");
    // A voice counts as referenced once another voice's TemplateVoice holds its index, 2.
    EXPECT_FALSE(IsVoiceReferencedByOthers(third));
    VoiceList()[0]->Header.TemplateVoice = 2;
    EXPECT_TRUE(IsVoiceReferencedByOthers(third));

    // Bar 2 starts a section, so bar 1 lies in section 1 and bar 2 in section 2.
    third->Bars[2]->Header.SectionFlags = 1;
    EXPECT_EQ(SectionIndexOfBar(third, 1), 1);
    EXPECT_EQ(SectionIndexOfBar(third, 2), 2);

    AddElement(third->Bars[0], 20, 1);
    AddToSelection(&ActiveBuffer(), 2, 0, 0, 0);
    third->Offsets.push_back({});
    // Clearing a voice's bars also empties its offsets and removes the selection entries into it.
    ClearVoiceBars(third);
    EXPECT_EQ(third->Bars.Count(), 0);
    EXPECT_TRUE(third->Offsets.empty());
    EXPECT_TRUE(ActiveBuffer().Entries.empty());
}

// A dot counts as colliding only when another note at the same position has a mirrored head.
TEST_F(BarsAndVoices, DotCollisionWithMirroredNote)
{
    AddVoice(1);
    TBar* bar = GetBar(0, 0);
    TScoreElement* a = AddElement(bar, 20, 1);
    TScoreElement* b = AddElement(bar, 21, 1);
    SetDots(a, 1);
    SetDots(b, 1);
    EXPECT_FALSE(DotCollidesWithMirroredNote(bar, 0));
    SetHeadMirrored(b, true);
    EXPECT_TRUE(DotCollidesWithMirroredNote(bar, 0));
    // Moved to 1.5, the mirrored note no longer shares the position.
    SetElementPosition(b, 1.5);
    EXPECT_FALSE(DotCollidesWithMirroredNote(bar, 0));
    // An element index past the end of the bar gives false instead of failing.
    EXPECT_FALSE(DotCollidesWithMirroredNote(bar, 5));
}

} // namespace
} // namespace mvd
