// A bar inserted into a voice that a layout shows, with the line updates of
// this layer installed: a run of rest bars is taken apart, the new bar put
// among them and the run joined again, every bar shown once.
#include "LineBreaking.h"

#include "LayoutFixture.h"

#include "Bar.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "LayoutBarUpkeep.h"
#include "Voice.h"
#include "Work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace mvd::test {
namespace {

class BarInsertionLines : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        InstallEditingHooks();
        InstallLineBreakingHooks();
        AddSetup(800);
        AddVoice(5);
        AddSheet(1, { 0 });
    }
};

TEST_F(BarInsertionLines, ARunOfRestBarsTakesInTheNewBar)
{
    struct TCase {
        bool AutoAdd;
        int At;
        const char* Lines;
    };
    const TCase cases[] = {
        { true, 2, "[0*6]" },
        { true, 4, "[0*6]" },
        { true, 0, "[0*6]" },
        // not shown: the run is cut at the new bar and goes on after it
        { false, 2, "[0*2 3*3]" },
    };
    for (const TCase& c : cases) {
        ResetModelForTest();
        SetUp();
        Build("[0*5]");
        Layout().Bytes417[1] = c.AutoAdd ? 1 : 0;
        CreateBarFromPrevious(VoiceList()[0], c.At);
        std::string lines = Describe();
        lines.erase(0, lines.find('['));
        EXPECT_EQ(lines, c.Lines) << "insert at " << c.At << (c.AutoAdd ? " on" : " off");
    }
}

// Many bars added under one batched refresh end in the same lines as bars
// added one by one, each refilling the lines.
TEST_F(BarInsertionLines, BatchedBarsEndInTheLinesOfSingleInsertions)
{
    struct TCase {
        const char* Start;
        int At; // -1: appended at the end
        int Count;
    };
    const TCase cases[] = {
        { "[0 1 2] [3 4]", -1, 90 },
        { "[0 1 2] [3 4]", 2, 75 },
        { "[0*5]", 0, 70 },
        { "[0 1] [2 3 4]!", -1, 80 },
    };
    for (const TCase& c : cases) {
        std::string expected;
        for (bool batched : { false, true }) {
            ResetModelForTest();
            SetUp();
            Build(c.Start, 60);
            Layout().Bytes417[1] = 1;
            Items()[1]->Sheet()->Options |= 2; // rest bars kept apart
            TVoice* voice = VoiceList()[0];
            {
                std::optional<TBatchedLayoutRefresh> batch;
                if (batched)
                    batch.emplace();
                for (int i = 0; i < c.Count; ++i) {
                    // an appended bar is placed by its command, as the paste does
                    const int at = c.At < 0 ? voice->Bars.Count() : c.At;
                    CreateBarFromPrevious(voice, at);
                    if (c.At < 0)
                        InsertBarInLayout(0, 0, at);
                }
                if (batched) {
                    // nested scopes refresh only when the outermost ends
                    const std::string before = Describe();
                    { TBatchedLayoutRefresh inner; }
                    EXPECT_EQ(Describe(), before) << c.Start;
                }
            }
            if (batched)
                EXPECT_EQ(Describe(), expected) << c.Start << " +" << c.Count << " at " << c.At;
            else
                expected = Describe();
        }
        EXPECT_GT(std::count(expected.begin(), expected.end(), '['), 2) << expected;
    }
}

} // namespace
} // namespace mvd::test
