// Layouts kept on their musical bars when bars are inserted and removed, and
// the similar-bar search, over small works built here. Layout lines are
// written as text: "0 1x3 4 | 5" is a line with bar 0, a run of three rest
// bars from bar 1 and bar 4, then a line with bar 5.
#include "LayoutBarUpkeep.h"

#include "InstallEditingHooks.h"
#include "PageLayouts.h"

#include "Bar.h"
#include "Hooks.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>

namespace mvd {
namespace {

constexpr uint8_t ShownSheet = 1;

class LayoutBarUpkeep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetHooks();
        for (int v = 0; v < 2; ++v) {
            TVoice* voice = work.VoiceList.Add(CreateVoice());
            for (int b = 0; b < 8; ++b)
                voice->Bars.Add(CreateBar());
        }
    }
    void TearDown() override { ResetHooks(); }

    // A layout whose sheet 1 shows voice 0 (after a sheet without staves and
    // one naming no voice), and whose sheet 2 shows voice 1.
    TLayout& AddLayout(const std::string& lines, bool autoAdd, const std::string& otherLines = "")
    {
        auto layout = std::make_unique<TLayout>();
        layout->Bytes417[1] = autoAdd ? 1 : 0;
        AddSheet(*layout, 7, {});
        AddSheet(*layout, 8, { -1 });
        AddSheet(*layout, ShownSheet, { 0, 1 });
        AddSheet(*layout, 2, { 1 });
        AddLines(*layout, ShownSheet, lines);
        AddLines(*layout, 2, otherLines);
        return *work.LayoutList.Add(std::move(layout));
    }

    static void AddSheet(TLayout& layout, uint8_t id, std::initializer_list<int> voices)
    {
        auto sheet = CreateItemSystemDef();
        sheet->Id = id;
        for (int v : voices) {
            auto staff = std::make_unique<TStaffEntry>();
            staff->Voice = v;
            sheet->Staves.Add(std::move(staff));
        }
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemSheetUse;
        item->Payload = std::move(sheet);
        layout.Items.Add(std::move(item));
    }

    static void AddLines(TLayout& layout, uint8_t id, const std::string& text)
    {
        if (text.empty())
            return;
        std::istringstream in(text + " |");
        TSystemLine line;
        for (std::string word; in >> word;) {
            if (word != "|") {
                TBarEntry e;
                e.SheetId = id;
                const size_t x = word.find('x');
                e.Bar = static_cast<int16_t>(std::stoi(word.substr(0, x)));
                e.BarsCovered = static_cast<uint16_t>(x == std::string::npos ? 0 : std::stoi(word.substr(x + 1)));
                e.Values = std::vector<int32_t> { e.Bar * 10 };
                e.NaturalWidth = static_cast<uint16_t>(40 + e.Bar % 7);
                e.Value = 3;
                line.BarEntries.push_back(e);
                continue;
            }
            line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
            auto item = std::make_unique<TLayoutItem>();
            item->Kind = ItemSystemLine;
            item->Payload = std::move(line);
            layout.Items.Add(std::move(item));
            line = {};
        }
    }

    static std::string Lines(const TLayout& layout, uint8_t id = ShownSheet)
    {
        std::string text;
        for (const auto& item : layout.Items) {
            const TSystemLine* line = item->As<TSystemLine>();
            if (!line || line->BarEntries.empty() || line->BarEntries[0].SheetId != id)
                continue;
            EXPECT_EQ(line->BarEntryCount, static_cast<int32_t>(line->BarEntries.size()));
            text += text.empty() ? "" : " |";
            for (const TBarEntry& e : line->BarEntries)
                text += " " + std::to_string(e.Bar) + (e.BarsCovered > 1 ? "x" + std::to_string(e.BarsCovered) : "");
        }
        return text.empty() ? text : text.substr(1);
    }

    // Each bar from 0 to last is shown by exactly one entry (runs count
    // every bar they cover).
    static void ExpectEveryBarOnce(const TLayout& layout, int last)
    {
        std::vector<int> shown(static_cast<size_t>(last) + 1);
        for (const auto& item : layout.Items)
            if (const TSystemLine* line = item->As<TSystemLine>())
                for (const TBarEntry& e : line->BarEntries)
                    for (int b = e.Bar; e.SheetId == ShownSheet && b < e.Bar + std::max<int>(1, e.BarsCovered); ++b)
                        ++shown.at(static_cast<size_t>(b));
        for (int b = 0; b <= last; ++b)
            EXPECT_EQ(shown[static_cast<size_t>(b)], 1) << "bar " << b << " in " << Lines(layout);
    }

    TWork work;
    TActiveWorkScope scope { work };
};

TEST_F(LayoutBarUpkeep, InsertedBarsKeepEveryEntryOnItsMusicalBar)
{
    struct TCase {
        const char* Lines;
        bool AutoAdd;
        int Bar;
        const char* Expected;
    };
    const TCase cases[] = {
        // the new entry follows the nearest shown bar before it
        { "0 1 2 | 3 4 5", true, 2, "0 1 2 3 | 4 5 6" },
        { "0 1 2 | 3 4 5", true, 3, "0 1 2 3 | 4 5 6" },
        // switch off: the later bars keep their entries, the new bar has none
        { "0 1 2 | 3 4 5", false, 2, "0 1 3 | 4 5 6" },
        // at the start nothing lies before: the entry goes before the former first bar
        { "0 1 2 | 3 4 5", true, 0, "0 1 2 3 | 4 5 6" },
        { "0 1 2 | 3 4 5", false, 0, "1 2 3 | 4 5 6" },
        // a layout that begins later does not take in a bar before it
        { "3 4 5", true, 0, "4 5 6" },
        // appended at the end
        { "0 1 2 | 3 4 5", true, 6, "0 1 2 | 3 4 5 6" },
        // a run of rest bars over the new bar is cut there
        { "0 1x3 4 | 5", true, 2, "0 1 2 3x2 5 | 6" },
        { "0 1x3 4 | 5", false, 2, "0 1 3x2 5 | 6" },
        // neighbours 999 bars or more before the new bar do not count
        { "0 | 1200", true, 999, "0 | 1201" },
        { "1 | 1200", true, 999, "1 999 | 1201" },
        // the 16-bit limit: an entry there stays, never wraps
        { "32766 32767", false, 5, "32767 32767" },
    };
    for (const TCase& c : cases) {
        work.LayoutList.Clear();
        TLayout& layout = AddLayout(c.Lines, c.AutoAdd, "0 1 2");
        InsertBarInLayout(0, 0, c.Bar);
        EXPECT_EQ(Lines(layout), c.Expected) << c.Lines << " insert " << c.Bar << (c.AutoAdd ? " on" : " off");
        // the sheet of another voice keeps its bars
        EXPECT_EQ(Lines(layout, 2), "0 1 2");
    }
    work.LayoutList.Clear();
    ExpectEveryBarOnce(AddLayout("0 1x3 4 | 5", true), 5);
    InsertBarInLayout(0, 0, 2);
    ExpectEveryBarOnce(*work.LayoutList[0], 6);
}

TEST_F(LayoutBarUpkeep, TheNewEntryCopiesItsNeighboursValuesAndRefillsFromItsLine)
{
    TLayout& layout = AddLayout("0 1 2 | 3 4 5", true);
    layout.Value227 = 0; // a layout without a density of its own
    const uint8_t options = layout.Items[2]->Sheet()->Options;
    std::vector<std::string> calls;
    MainWindowHooks().UpdateSystemLines = [&](TLayout& l) {
        calls.push_back("update rest bars " + std::string(l.Items[2]->Sheet()->Options & 2 ? "apart" : "joined"));
    };
    MainWindowHooks().FillSystemLines = [&](TLayout& l, int start, int density, int count, int mode) {
        EXPECT_EQ(&l, &layout);
        calls.push_back("fill from " + std::to_string(start) + " at " + std::to_string(density) + " "
            + std::to_string(count) + " " + std::to_string(mode));
        return start;
    };
    InsertBarInLayout(0, 0, 4);
    EXPECT_EQ(Lines(layout), "0 1 2 | 3 4 5 6");
    const TBarEntry& added = layout.Items[5]->As<TSystemLine>()->BarEntries[1];
    EXPECT_EQ(added.Values, std::vector<int32_t> { 30 });
    EXPECT_EQ(added.NaturalWidth, 0);
    EXPECT_EQ(calls,
        (std::vector<std::string> { "update rest bars apart", "update rest bars joined", "fill from 5 at 120 0 0" }));
    EXPECT_EQ(layout.Items[2]->Sheet()->Options, options);

    calls.clear();
    layout.Value227 = 90;
    layout.Bytes417[1] = 0;
    InsertBarInLayout(0, 0, 1);
    EXPECT_TRUE(calls.empty()) << "nothing added, nothing refilled";
    layout.Bytes417[1] = 1;
    InsertBarInLayout(0, 0, 1);
    EXPECT_EQ(calls.back(), "fill from 4 at 90 0 0");
}

TEST_F(LayoutBarUpkeep, RemovedBarsLeaveEveryLayoutShowingTheVoice)
{
    struct TCase {
        const char* Lines;
        int Bar;
        const char* Expected;
    };
    const TCase cases[] = {
        { "0 1 2 | 3 4", 1, "0 1 | 2 3" },
        // the only bar of a line takes the line with it
        { "0 1 | 2 | 3 4", 2, "0 1 | 2 3" },
        { "0 | 1 2", 0, "0 1" },
        // a run of rest bars loses only the removed bar
        { "0 1x3 4", 2, "0 1x2 3" },
        { "0 1x3 4", 1, "0 1x2 3" },
        { "0 1x2 3", 2, "0 1 2" },
        // a bar the layout does not show changes only the numbers after it
        { "0 1 | 5 6", 3, "0 1 | 4 5" },
    };
    for (const TCase& c : cases) {
        work.LayoutList.Clear();
        // the switch "Neue Takte automatisch anfügen" plays no part
        TLayout& first = AddLayout(c.Lines, true, "0 1 2");
        TLayout& second = AddLayout(c.Lines, false);
        RemoveBarFromLayouts(0, c.Bar);
        EXPECT_EQ(Lines(first), c.Expected) << c.Lines << " remove " << c.Bar;
        EXPECT_EQ(Lines(second), c.Expected) << c.Lines << " remove " << c.Bar;
        EXPECT_EQ(Lines(first, 2), "0 1 2");
    }
}

TEST_F(LayoutBarUpkeep, OddLayoutsAndIndicesChangeNothing)
{
    TLayout& layout = AddLayout("0 1 2", true);
    // a line without entries, as a file may bring it, stays as it is
    auto empty = std::make_unique<TLayoutItem>();
    empty->Kind = ItemSystemLine;
    empty->Payload = TSystemLine {};
    layout.Items.Add(std::move(empty));
    const int items = layout.Items.Count();
    for (auto [voice, bar] : { std::pair { -1, 0 }, { 0, -1 }, { 5, 0 }, { 0, 40000 } }) {
        InsertBarInLayout(0, voice, bar);
        RemoveBarFromLayouts(voice, bar);
    }
    InsertBarInLayout(3, 0, 1);
    InsertBarInLayout(-1, 0, 1);
    EXPECT_EQ(Lines(layout), "0 1 2");
    EXPECT_EQ(layout.Items.Count(), items);
    RemoveBarFromLayouts(0, 1);
    EXPECT_EQ(layout.Items.Count(), items);
}

// A run of bars entered at once ends as the same bars entered one by one:
// bars inserted from an index on (InsertBarsInLayout, the oracle the bars
// in ascending order) and bars inserted one after another at one index
// (InsertBarsAtInLayout, the oracle that index again and again).
TEST_F(LayoutBarUpkeep, ARunOfBarsEntersAsBarByBar)
{
    struct TCase {
        const char* Lines;
        const char* OtherLines;
        bool AutoAdd;
        int Voice;
        int First;
        int Count;
    };
    const TCase cases[] = {
        // appended to one line, and to the last of several
        { "0 1 2 3", "", true, 0, 4, 50 },
        { "0 1 2 | 3 4 | 5 6 7", "", true, 0, 8, 20 },
        // inserted in the middle: later entries and a run over the bars move up
        { "0 1 2 | 3 4 | 5 6 7", "", true, 0, 4, 20 },
        { "0 1x5 6 | 7", "", true, 0, 3, 4 },
        { "0 1x5 6 | 7", "", false, 0, 3, 4 },
        // at the very start, before the former first bar
        { "0 1 | 2", "", true, 0, 0, 3 },
        { "3 4 5", "", true, 0, 0, 3 },
        // no neighbour within reach
        { "0 | 1200", "", true, 0, 999, 5 },
        // switch off: the later entries still move
        { "0 1 2 | 3 4 5", "", false, 0, 3, 10 },
        // the other voice's sheet, its lines after the first sheet's
        { "0 1 2 | 3 4 5", "0 1 | 2 3", true, 1, 2, 6 },
        { "0 1 2 | 3 4 5", "0 1 | 2 3", true, 0, 6, 6 },
        // a voice no sheet shows
        { "0 1 2", "0 1", true, 5, 3, 4 },
        // the 16-bit limit: bars beyond it get no entry, entries stop there
        { "32700 32750 32766 32767", "", true, 0, 32751, 40 },
        { "32700 32750 32766 32767", "", true, 0, 32720, 40 },
        // nothing or a start before the first bar
        { "0 1 2", "", true, 0, 3, 0 },
        { "0 1 2", "", true, 0, -2, 4 },
    };
    std::vector<std::string> calls;
    MainWindowHooks().UpdateSystemLines = [&](TLayout&) { calls.push_back("update"); };
    MainWindowHooks().FillSystemLines = [&](TLayout&, int start, int, int, int) {
        calls.push_back("fill from " + std::to_string(start));
        return start;
    };
    for (const TCase& c : cases)
        for (const auto& [batchedAt, atOneIndexAt] : { std::pair { true, false }, { false, false }, { true, true }, { false, true } }) {
            const bool batched = batchedAt, atOneIndex = atOneIndexAt;
            const std::string name = std::string(c.Lines) + " + " + c.OtherLines + " voice " + std::to_string(c.Voice)
                + " at " + std::to_string(c.First) + " x" + std::to_string(c.Count) + (c.AutoAdd ? " on" : " off")
                + (batched ? " batched" : " refreshed each time") + (atOneIndex ? " at one index" : " ascending");
            const auto run = [&](bool together) {
                work.LayoutList.Clear();
                // the layout in question is the second: the index counts
                AddLayout("0 1", true);
                AddLayout(c.Lines, c.AutoAdd, c.OtherLines);
                calls.clear();
                {
                    std::optional<TBatchedLayoutRefresh> batch;
                    if (batched)
                        batch.emplace();
                    if (together && atOneIndex)
                        InsertBarsAtInLayout(1, c.Voice, c.First, c.Count);
                    else if (together)
                        InsertBarsInLayout(1, c.Voice, c.First, c.Count);
                    else
                        for (int k = 0; k < c.Count; ++k)
                            InsertBarInLayout(1, c.Voice, atOneIndex ? c.First : c.First + k);
                }
                return test::LineEntriesText(*work.LayoutList[1]) + "calls:" + ::testing::PrintToString(calls)
                    + "\nother:" + test::LineEntriesText(*work.LayoutList[0]);
            };
            const std::string byBar = run(false);
            EXPECT_EQ(run(true), byBar) << name;
        }
}

TEST_F(LayoutBarUpkeep, BarsInsertedAndRemovedByTheModelReachTheLayouts)
{
    InstallEditingHooks();
    TLayout& layout = AddLayout("0 1 2 | 3 4 5 6 7", true);
    TVoice* voice = work.VoiceList[0];
    CreateBarFromPrevious(voice, 3);
    EXPECT_EQ(Lines(layout), "0 1 2 3 | 4 5 6 7 8");
    ExpectEveryBarOnce(layout, voice->Bars.Count() - 1);
}

// --- Similar bars ---

class SimilarBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int v = 0; v < 3; ++v) {
            TVoice* voice = work.VoiceList.Add(CreateVoice());
            for (int b = 0; b < 6; ++b)
                voice->Bars.Add(CreateBar());
        }
        SetMinimumScore(0);
        work.ParameterSet.Stored[1379] = 1; // this voice only
    }

    void SetMinimumScore(int32_t score)
    {
        for (int i = 0; i < 4; ++i)
            work.ParameterSet.Stored[1375 + i] = static_cast<uint8_t>(static_cast<uint32_t>(score) >> (8 * i));
    }

    TScoreElement* Add(int voice, int bar, int kind, double position, int value = 4)
    {
        TElementPtr e = NewElement();
        SetElementKind(e.get(), kind);
        SetElementPosition(e.get(), position);
        SetNoteValue(e.get(), value);
        TScoreElement* raw = e.get();
        work.VoiceList[voice]->Bars[bar]->Elements.Add(std::move(e));
        return raw;
    }

    // A bar of a quarter c, a quarter rest and an eighth e.
    void Tune(int voice, int bar)
    {
        Add(voice, bar, 10, 1);
        Add(voice, bar, KindRest, 33);
        Add(voice, bar, 14, 65, 5);
    }

    TWork work;
    TActiveWorkScope scope { work };
};

TEST_F(SimilarBars, EveryRestAndNoteNeedsAnEqualPartner)
{
    Tune(0, 0);
    Tune(0, 1);
    Add(0, 1, KindStaccato, 1); // one element more
    bool same = true;
    EXPECT_EQ(CountMatchingNotes(0, 0, 0, 1, same), 3);
    EXPECT_FALSE(same);
    EXPECT_EQ(CountMatchingNotes(0, 1, 0, 0, same), 3) << "symbols need no partner";
    EXPECT_FALSE(same);

    struct TCase {
        const char* What;
        void (*Change)(TScoreElement*);
    };
    const TCase changes[] = {
        { "step", [](TScoreElement* e) { SetElementKind(e, 11); } },
        { "position", [](TScoreElement* e) { SetElementPosition(e, 2); } },
        { "accidental", [](TScoreElement* e) { SetAccidental(e, 2); } },
        { "cue size", [](TScoreElement* e) { SetCueSize(e, true); } },
        { "value", [](TScoreElement* e) { SetNoteValue(e, 3); } },
        { "head", [](TScoreElement* e) { SetNoteHeadType(e, 11); } },
    };
    for (const TCase& c : changes) {
        work.VoiceList[0]->Bars[2]->Elements.Clear();
        Tune(0, 2);
        EXPECT_EQ(CountMatchingNotes(0, 0, 0, 2, same), 3) << c.What;
        EXPECT_TRUE(same);
        c.Change(work.VoiceList[0]->Bars[2]->Elements[2]);
        same = true;
        EXPECT_EQ(CountMatchingNotes(0, 0, 0, 2, same), 0) << c.What;
        EXPECT_FALSE(same);
    }
    // a bar without rests and notes matches nothing
    EXPECT_EQ(CountMatchingNotes(0, 5, 0, 5, same), 0);
    EXPECT_EQ(CountMatchingNotes(0, 0, 7, 0, same), 0);
}

TEST_F(SimilarBars, TheLongestMatchingRunWinsAboveTheMinimumScore)
{
    // bars 1-2 of voice 0 come back as 3-4 and bar 2 alone as 5
    Tune(0, 2);
    Add(0, 1, 20, 1);
    Add(0, 3, 20, 1);
    Tune(0, 4);
    Tune(0, 5);
    Add(0, 5, KindStaccato, 1);
    int bar = 0;
    int voice = 0;
    bool same = false;
    ASSERT_TRUE(FindSimilarBar(0, 5, bar, same, voice));
    // bars 2 and 4 both match bar 5 alone (bar 4 comes after 3, unlike 5),
    // so the first of the equal scores wins
    EXPECT_EQ(bar, 2);
    EXPECT_EQ(voice, 0);
    EXPECT_FALSE(same);

    // from bar 4: bar 2 with bar 1 before it matches bars 4 and 3 (score 4)
    ASSERT_TRUE(FindSimilarBar(0, 4, bar, same, voice));
    EXPECT_EQ(bar, 2);
    EXPECT_TRUE(same);
    SetMinimumScore(5);
    EXPECT_FALSE(FindSimilarBar(0, 4, bar, same, voice));
    EXPECT_EQ(bar, -1);
    EXPECT_EQ(voice, -1);
    SetMinimumScore(4);
    EXPECT_TRUE(FindSimilarBar(0, 4, bar, same, voice));

    // a section start stops the run: bar 2 and bar 5 score alike, 2 is first
    work.VoiceList[0]->Bars[2]->Header.SectionFlags = 1;
    SetMinimumScore(0);
    ASSERT_TRUE(FindSimilarBar(0, 4, bar, same, voice));
    EXPECT_EQ(bar, 2);
    work.VoiceList[0]->Bars[2]->Header.SectionFlags = 0;
    work.VoiceList[0]->Bars[4]->Header.SectionFlags = 1;
    ASSERT_TRUE(FindSimilarBar(0, 4, bar, same, voice));
    EXPECT_EQ(bar, 2);
}

TEST_F(SimilarBars, AVoiceRepeatingOneBarOffersTheBarWithTheLongestRun)
{
    for (int b = 0; b < 6; ++b)
        Tune(1, b);
    int bar = 0;
    int voice = 0;
    bool same = false;
    // bars 4 and 5 both run back to bar 0 against bar 3; 4 comes first
    ASSERT_TRUE(FindSimilarBar(1, 3, bar, same, voice));
    EXPECT_EQ(bar, 4);
    EXPECT_EQ(voice, 1);
    // a section start at bar 2 ends the runs there: bars 1, 4 and 5 tie
    work.VoiceList[1]->Bars[2]->Header.SectionFlags = 1;
    ASSERT_TRUE(FindSimilarBar(1, 3, bar, same, voice));
    EXPECT_EQ(bar, 1);
}

// The search as plainly written: every candidate's score from its whole
// run, the first of the highest kept.
bool PlainSearch(int v, int b, int& barFound, int& voiceFound)
{
    bool same = false;
    int64_t best = -1;
    barFound = voiceFound = -1;
    const auto consider = [&](int cv, int ci) {
        int64_t score = CountMatchingNotes(v, b, cv, ci, same);
        if (score == 0)
            return;
        for (int x = b, y = ci; x > 0 && y > 0 && GetBar(v, x)->Header.SectionFlags == 0
             && GetBar(cv, y)->Header.SectionFlags == 0;) {
            const int count = CountMatchingNotes(v, --x, cv, --y, same);
            if (count == 0)
                break;
            score += count;
        }
        if (score > best) {
            best = score;
            barFound = ci;
            voiceFound = cv;
        }
    };
    for (int i = 0; i < VoiceList()[v]->Bars.Count(); ++i)
        if (i != b)
            consider(v, i);
    if (ParameterSet().Stored[1379] == 0)
        for (int cv = 0; cv < VoiceList().Count(); ++cv)
            for (int i = 0; cv != v && i < VoiceList()[cv]->Bars.Count(); ++i)
                consider(cv, i);
    return best >= 0;
}

TEST_F(SimilarBars, AgreesWithThePlainSearchOnRandomWorks)
{
    std::mt19937 random(7);
    work.ParameterSet.Stored[1379] = 0;
    for (int round = 0; round < 200; ++round) {
        for (int v = 0; v < 3; ++v)
            for (int b = 0; b < 6; ++b) {
                TBar* bar = work.VoiceList[v]->Bars[b];
                bar->Elements.Clear();
                bar->Header.SectionFlags = random() % 8 == 0 ? 1 : 0;
                // three tunes, one of them with a note more
                const unsigned tune = random() % 3;
                Add(v, b, 10 + static_cast<int>(tune % 2), 1);
                if (tune == 2)
                    Add(v, b, 12, 33);
            }
        const int v = static_cast<int>(random() % 3);
        const int b = static_cast<int>(random() % 6);
        int bar = 0;
        int voice = 0;
        bool same = false;
        int plainBar = 0;
        int plainVoice = 0;
        EXPECT_EQ(FindSimilarBar(v, b, bar, same, voice), PlainSearch(v, b, plainBar, plainVoice)) << round;
        EXPECT_EQ(bar, plainBar) << round;
        EXPECT_EQ(voice, plainVoice) << round;
    }
}

TEST_F(SimilarBars, OtherVoicesCountOnlyWhenTheParameterSetSaysSo)
{
    Tune(0, 3);
    Tune(2, 1);
    Add(2, 0, 20, 1);
    Add(0, 2, 20, 1);
    int bar = 0;
    int voice = 0;
    bool same = false;
    EXPECT_FALSE(FindSimilarBar(0, 3, bar, same, voice));
    work.ParameterSet.Stored[1379] = 0;
    ASSERT_TRUE(FindSimilarBar(0, 3, bar, same, voice));
    EXPECT_EQ(voice, 2);
    EXPECT_EQ(bar, 1);
    EXPECT_TRUE(same);
    // a reference is no partner, though it reads like its source
    Add(1, 5, 10, 1);
    TScoreElement* c = work.VoiceList[2]->Bars[1]->Elements[0];
    SetElementSourceId(c, work.VoiceList[1]->Bars[5]->Elements[0]->Id);
    SetReferenceFlag(c, true);
    ASSERT_TRUE(IsReference(c));
    EXPECT_FALSE(FindSimilarBar(0, 3, bar, same, voice));
    // an empty bar and a bar outside the voice find nothing
    EXPECT_FALSE(FindSimilarBar(0, 0, bar, same, voice));
    EXPECT_FALSE(FindSimilarBar(0, 6, bar, same, voice));
    EXPECT_FALSE(FindSimilarBar(-1, 0, bar, same, voice));
}

} // namespace
} // namespace mvd
