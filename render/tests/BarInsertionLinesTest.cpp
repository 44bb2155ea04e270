// A bar inserted into a voice that a layout shows, with the line updates of
// this layer installed: a run of rest bars is taken apart, the new bar put
// among them and the run joined again, every bar shown once.
#include "LineBreaking.h"

#include "LayoutFixture.h"

#include "Bar.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "Voice.h"
#include "Work.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace mvd::test
