// The window's pictures: the image indices that mean something, the note
// runs of the letter keys drawn at their steps, and a picture at both sizes
// for every command of the window.
#include "MainWindowTestSupport.h"

#include "ActionImages.h"
#include "ActionRegistry.h"
#include "CommandPictures.h"
#include "MainWindowImages.h"

#include <QAction>
#include <QImage>

namespace mvd {
namespace {

bool HasInk(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// The row through the middle of the note head: the row with the most
// black pixels (the staff lines are grey, the stem one pixel wide).
int HeadRow(const QImage& image)
{
    int best = -1;
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int black = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            black += qAlpha(c) > 160 && qRed(c) < 50 && qGreen(c) < 50 && qBlue(c) < 50;
        }
        if (black > most) {
            most = black;
            best = y;
        }
    }
    return best;
}

// The lowest row a staff line crosses from side to side.
int LowestLineRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        int inked = 0;
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 40;
        if (inked >= image.width() * 9 / 10)
            return y;
    }
    return -1;
}

TEST(ActionImages, IndicesWithAMeaningHaveAPictureAtBothSizes)
{
    test::WidgetApp();
    TActionImages& images = img_win();
    images.DrawAtStartUp();
    const struct {
        int Index;
        bool Picture;
    } cases[] = {
        { PositionNoteRun + LowestNoteRunStep, true }, { PositionNoteRun + 21, true }, // key Q
        { PositionNoteRun + HighestNoteRunStep, true }, { ClefNoteRun + LowestNoteRunStep, true },
        { ClefNoteRun + HighestNoteRunStep, true }, { EmptyMemorySlotImage, true }, { LockedImage, true },
        { UnlockedImage, true }, { 634, true }, // a memory-slot picture
        { 470, true }, // a percussion head
        { 652, true }, // the undo entry of bars
        { -1, false }, { 0, false }, { PositionNoteRun + HighestNoteRunStep + 1, false }, { 5000, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        for (const int size : { SmallPictureSize, LargePictureSize }) {
            const QPixmap p = images.Picture(c.Index, size);
            EXPECT_EQ(!p.isNull(), c.Picture);
            if (c.Picture) {
                EXPECT_EQ(p.size(), QSize(size, size));
                EXPECT_TRUE(HasInk(p));
            }
        }
        EXPECT_EQ(images.Icon(c.Index).isNull(), !c.Picture);
    }
    // The locks tell closed from open.
    EXPECT_NE(images.Picture(LockedImage, 22).toImage(), images.Picture(UnlockedImage, 22).toImage());
    // An entry without a picture of its own shows none, not its caption.
    EXPECT_TRUE(images.ForEntry(-1).isNull());
}

TEST(ActionImages, NoteRunsDrawTheHeadAtTheStepsHeight)
{
    test::WidgetApp();
    TActionImages& images = img_win();
    for (const int size : { SmallPictureSize, LargePictureSize }) {
        SCOPED_TRACE(size);
        const double gap = size / 5; // 3 and 4 pixels between lines
        // On the staff (bottom line step 16 to top line 24) the head stands
        // half a gap higher above the bottom line with each step.
        for (int step = 16; step <= 24; ++step) {
            const QImage image = images.Picture(PositionNoteRun + step, size).toImage();
            const int bottom = LowestLineRow(image);
            ASSERT_GE(bottom, 0) << step;
            EXPECT_NEAR(bottom - HeadRow(image), (step - 16) * gap / 2, 1.0) << step;
            // The clef layout's run shows the same step with a treble clef
            // at the left, so the two layouts differ in the treble clef too:
            // the left third differs, the head and the staff right of it not.
            const QImage clef = images.Picture(ClefNoteRun + step, size).toImage();
            EXPECT_NE(clef.copy(0, 0, size / 3, size), image.copy(0, 0, size / 3, size)) << step;
            EXPECT_EQ(clef.copy(size * 2 / 5, 0, size - size * 2 / 5, size),
                image.copy(size * 2 / 5, 0, size - size * 2 / 5, size))
                << step;
        }
        // Steps far off the staff still show their head inside the picture.
        for (const int step : { LowestNoteRunStep, HighestNoteRunStep }) {
            const int row = HeadRow(images.Picture(PositionNoteRun + step, size).toImage());
            EXPECT_GT(row, 0) << step;
            EXPECT_LT(row, size - 1) << step;
        }
    }
}

TEST(ActionImages, PicturesAreDrawnOncePerIndexAndSize)
{
    test::WidgetApp();
    TActionImages images;
    const QPixmap first = images.Picture(LockedImage, 16);
    const int count = images.Count();
    EXPECT_EQ(images.Picture(LockedImage, 16).cacheKey(), first.cacheKey());
    EXPECT_EQ(images.Count(), count);
    images.Picture(LockedImage, 22);
    EXPECT_EQ(images.Count(), count + 1);
    EXPECT_EQ(images.NoteValue(2).availableSizes().size(), 2);
}

class ActionImagesWindowTest : public test::MainWindowTest {};

TEST_F(ActionImagesWindowTest, ACommandShowsItsPictureAtBothSizesOrNone)
{
    Tgrundwindow& w = Start();
    int commands = 0;
    int pictured = 0;
    for (const TMenuActionDef& row : MenuActionTable()) {
        const QString name = QString::fromLatin1(row.Name);
        QAction* action = w.FindAction(name);
        ASSERT_NE(action, nullptr) << row.Name;
        ++commands;
        // A command without a picture of its own shows none, never a
        // stand-in such as a tile with its caption; one with a picture shows
        // that picture, drawn at both sizes. The memory slots show what they
        // hold, and a fresh one the empty slot.
        const bool slot = action->property("ImageIndex").isValid();
        QIcon own = slot ? img_win().Icon(action->property("ImageIndex").toInt()) : CommandIcon(name);
        if (slot && own.isNull())
            own = img_win().FilledSlot();
        if (own.isNull()) {
            EXPECT_TRUE(action->icon().isNull()) << row.Name;
            continue;
        }
        ++pictured;
        for (const int size : { SmallPictureSize, LargePictureSize }) {
            const QPixmap p = action->icon().pixmap(size, size);
            EXPECT_EQ(p.size(), QSize(size, size)) << row.Name;
            EXPECT_TRUE(HasInk(p)) << row.Name << ' ' << size;
            if (!slot) {
                EXPECT_EQ(p.toImage(), img_win().CommandPicture(name, size).toImage()) << row.Name << ' ' << size;
            }
        }
    }
    EXPECT_GT(commands, 100);
    EXPECT_GT(pictured, 50);
    // The dialogs reach the same pictures by index once the program is set up.
    MainWindowImageList() = [](int index) { return img_win().Icon(index); };
    EXPECT_FALSE(MainWindowImage(LockedImage).isNull());
    EXPECT_TRUE(MainWindowImage(-1).isNull());
    MainWindowImageList() = [](int) { return QIcon(); };
}

} // namespace
} // namespace mvd
