// The percussion key actions made from the parameter set's instruments: on
// their own over a key-action registry, and in the running window, where
// their keys enter the instruments in the percussion keyboard layout.
#include "MainWindowTestSupport.h"

#include "PercussionActions.h"

#include "ParameterSet.h"
#include "Work.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <set>

namespace mvd {
namespace {

// Picks the percussion actions out of their list by tag; tags 65 to 74 go with the ten instrument
// rows, row 0 giving 65, row 3 giving 68 and so on.
std::vector<const TAction*> PercussionActions(const TKeyActions& keys)
{
    std::vector<const TAction*> found;
    for (const TAction* a : keys.Lists[SchlagzeugList].Actions)
        if (a->Tag >= 65 && a->Tag <= 74)
            found.push_back(a);
    return found;
}

TEST(PercussionActions, OneActionPerInstrumentInUseHoweverOftenRebuilt)
{
    TKeyActions keys;
    keys.Build(0, false);
    // Sizes after a plain build, so the growth the rebuild causes can be measured exactly.
    const size_t listSize = keys.Lists[SchlagzeugList].Actions.size();
    const size_t allSize = keys.KeyActionList.size();
    TParameterSet set;
    // Every row first gets key 250, which makes no action, so only the rows set below count.
    for (int i = 0; i < 10; ++i)
        set.SetPercussion(i, 0, 6, 250); // not in use
    set.SetPercussion(0, 0, 6, 'K');
    set.SetPercussion(3, 13, 6, 0x07); // a code no key gives
    set.SetPercussion(4, 5, 6, VK_NUMPAD0 + 1);
    // Key 249 still makes an action, only without a shortcut; key 255 on row 9 makes none.
    set.SetPercussion(6, 11, 6, 249);
    set.SetPercussion(9, 14, 6, 255);
    std::vector<int32_t> ran;
    const auto handler = [&](TAction& a) { ran.push_back(a.Tag); };
    RebuildPercussionActions(keys, set, handler);
    // The second rebuild replaces the actions of the first: the lists grow by four, not by eight.
    RebuildPercussionActions(keys, set, handler);

    struct TExpected {
        int32_t Tag;
        const char* Name;
        TShortCut Key;
        int32_t Image;
    };
    // Tag is 65 plus the row; the rows' second arguments 0, 13, 5 and 11 go with the images 470,
    // 477, 10 and 468.
    const TExpected expected[] = {
        { 65, "SCHLAgwERA", 'K', 470 },
        { 68, "SCHLAgwERD", 0, 477 },
        { 69, "SCHLAgwERE", VK_NUMPAD0 + 1, 10 },
        { 71, "SCHLAgwERG", 0, 468 },
    };
    const std::vector<const TAction*> actions = PercussionActions(keys);
    ASSERT_EQ(actions.size(), std::size(expected));
    for (size_t i = 0; i < actions.size(); ++i) {
        const TAction& a = *actions[i];
        EXPECT_EQ(a.Tag, expected[i].Tag);
        EXPECT_EQ(a.Name, expected[i].Name);
        EXPECT_EQ(a.ShortCut, expected[i].Key) << a.Name;
        EXPECT_EQ(a.ImageIndex, expected[i].Image) << a.Name;
        EXPECT_EQ(a.Caption, "Schlagzeug");
        EXPECT_EQ(a.Hint, "Schlagzeug");
        EXPECT_EQ(a.List, SchlagzeugList);
        ASSERT_TRUE(a.OnExecute);
        // Each action's OnExecute calls the handler with itself, so ran collects the tags in list
        // order.
        a.OnExecute(const_cast<TAction&>(a));
    }
    EXPECT_EQ(ran, (std::vector<int32_t> { 65, 68, 69, 71 }));
    EXPECT_EQ(keys.Lists[SchlagzeugList].Actions.size(), listSize + 4);
    EXPECT_EQ(keys.KeyActionList.size(), allSize + 4);
    // in the percussion layout the instrument's key reaches its action
    keys.ApplyLayout(4);
    ASSERT_NE(keys.ActionForKey('K'), nullptr);
    EXPECT_EQ(keys.ActionForKey('K')->Tag, 65);
}

TEST(PercussionActions, EachHeadTypeHasAPictureOfItsOwn)
{
    test::WidgetApp();
    // Nine head values; the set of image bytes must end with nine members, so no two heads share a
    // picture.
    const int heads[] = { 0, 2, 6, 10, 11, 12, 13, 14, 5 };
    std::set<std::vector<uint8_t>> pictures;
    QImage sheet(24 * std::size(heads), 24, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (int head : heads) {
        const QImage image = PercussionIcon(PercussionImageIndex(head)).pixmap(24, 24).toImage();
        ASSERT_FALSE(image.isNull());
        pictures.insert(std::vector<uint8_t>(image.constBits(), image.constBits() + image.sizeInBytes()));
        painter.drawImage(x, 0, image);
        x += 24;
    }
    // The painter has to be ended before the sheet is scaled and saved.
    painter.end();
    EXPECT_EQ(pictures.size(), std::size(heads));
    // The sheet, magnified four times, goes to the build folder to be looked at by eye.
    sheet.scaled(sheet.size() * 4).save(QString::fromUtf8(MVD_BINARY_DIR "/percussion-icons.png"));
}

class PercussionWindowTest : public test::MainWindowTest { };

TEST_F(PercussionWindowTest, TheWindowsActionsEnterTheirInstruments)
{
    Tgrundwindow& w = Start();
    std::vector<int32_t> codes;
    // Replaces the input engine so the test records the code each dispatched key action passes.
    w.InputEngine = [&](int32_t code, int32_t, int, int) {
        codes.push_back(code);
        return TInputCommandResult {};
    };
    // Ten rows in use whatever the default set holds, then one dropped.
    for (int i = 0; i < 10; ++i)
        CurrentWork().ParameterSet.SetPercussion(i, 0, 6, static_cast<uint8_t>('L' + i));
    // Keys 'L' to 'U' fill the ten rows, so 'K' belongs to row 2 alone; 250 on row 5 drops that
    // row, leaving nine actions after two rebuilds.
    CurrentWork().ParameterSet.SetPercussion(2, 0, 6, 'K');
    CurrentWork().ParameterSet.SetPercussion(5, 0, 6, 250);
    w.RebuildPercussionActions();
    w.RebuildPercussionActions();
    EXPECT_EQ(PercussionActions(w.KeyActions).size(), 9u);
    Modes.KeyLayout = 4;
    w.KeyActions.ApplyLayout(4);
    EXPECT_TRUE(w.DispatchKey('K'));
    // Row 2's action passes code 3 to the input engine.
    EXPECT_EQ(codes, std::vector<int32_t> { 3 });

    // the dialogs' rebuild reaches the window's list while the window lives
    int collected = 0;
    MainWindowHooks().CollectPercussionKeyActions = [&] { ++collected; };
    CurrentWork().ParameterSet.SetPercussion(2, 0, 6, 250);
    // The free rebuild calls the window's hook once, and the window's list loses row 2, leaving
    // eight actions.
    RebuildPercussionActions();
    EXPECT_EQ(PercussionActions(w.KeyActions).size(), 8u);
    EXPECT_EQ(collected, 1);
    window.reset();
    RebuildPercussionActions(); // no window: nothing to do
}

} // namespace
} // namespace mvd
