// The clef in force inside a bar, and that the editing layer answers the
// model's clef arithmetic with it once its hooks are installed.
#include "ClefAtPosition.h"

#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "../../model/tests/ModelTestSupport.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;

class ClefInBar : public test::ModelTest {
protected:
    void TearDown() override
    {
        EditingHooks().ClefAtPosition = nullptr;
        test::ModelTest::TearDown();
    }

    TScoreElement* Change(TBar* bar, double position, int clef, int offset = 0)
    {
        TScoreElement* e = AddElement(bar, KindClefChange, position);
        SetElementByte(e, 6, static_cast<uint8_t>(clef));
        SetHorizontalOffset(e, static_cast<int8_t>(offset));
        return e;
    }
};

TEST_F(ClefInBar, TheLastChangeAtOrBeforeThePositionHolds)
{
    TBar* bar = AddVoice(1)->Bars[0];
    bar->Header.Clef = 0;
    Change(bar, 33, 1);
    Change(bar, 65, 2, 2); // placed after its note: acts from 66
    Change(bar, 2046, 3);  // bar end: only for the next bar
    const struct {
        int Position, Clef;
    } cases[] = { { 1, 0 }, { 32, 0 }, { 33, 1 }, { 65, 1 }, { 66, 2 }, { 255, 2 }, { 2046, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(ClefAtPosition(bar, c.Position), c.Clef) << c.Position;
    EXPECT_EQ(ClefAtPosition(EmptyBar, 255), EmptyBar->Header.Clef);
}

TEST_F(ClefInBar, InstalledHooksGiveTheModelTheClefChanges)
{
    TBar* bar = AddVoice(1)->Bars[0];
    bar->Header.Clef = 0;
    AddElement(bar, 25, 1); // a note
    Change(bar, 33, 1);
    AddElement(bar, 25, 33); // a note
    InstallEditingHooks();
    int key = 0;
    EXPECT_EQ(GetClefAndKeyAtElement(bar, 0, 0, key), 0);
    EXPECT_EQ(GetClefAndKeyAtElement(bar, 0, 2, key), 1);
}

} // namespace
} // namespace mvd
