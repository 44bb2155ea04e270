// The progress window of page output: what it shows, and that printing and
// PDF show it while page exports keep it hidden, each freeing it at the end.
#include "IoStatusWindow.h"

#include "MainWindowTestSupport.h"

#include "Hooks.h"
#include "MusicFont.h"
#include "PageLayouts.h"
#include "PageOutput.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "ViewState.h"
#include "Work.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace mvd {
namespace {

using test::WidgetApp;

// UpdateIoStatus writes the percentage right-aligned in four characters and moves the bar by the
// change from the last value shown. After 120 the bar stays at 100, and 90 then gives 100 - (120 -
// 90) = 70. The final call passes no form and must return without touching anything.
TEST(IoStatusWindow, ShowsThePercentageAndStepsTheBarBothWays)
{
    WidgetApp();
    Tiostatus form;
    // The form's member pointers must be the same widgets as its children found by object name.
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("beschreibung")), form.beschreibung);
    EXPECT_EQ(form.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")), form.ProgressBar1);
    struct TStep {
        int Percent;
        const char* Label;
        int Bar;
    };
    // 0 twice leaves the bar; 40 after 60 moves it back; steps past the
    // ends stop there and count from what was shown.
    const TStep steps[] = {
        { 0, "  0%", 0 },
        { 0, "  0%", 0 },
        { 60, " 60%", 60 },
        { 40, " 40%", 40 },
        { 100, "100%", 100 },
        { 120, "120%", 100 },
        { 90, " 90%", 70 },
    };
    for (const TStep& s : steps) {
        UpdateIoStatus(&form, s.Percent);
        EXPECT_EQ(form.prozent->text().toStdString(), s.Label) << s.Percent;
        EXPECT_EQ(form.ProgressBar1->value(), s.Bar) << s.Percent;
    }
    UpdateIoStatus(nullptr, 50);
}

// Renders the form at 40% reached from 60% and checks only that a picture was taken.
// MVD_IOSTATUS_PNG, when set, names a file to save the picture to.
TEST(IoStatusWindow, LooksRightAtFortyPercent)
{
    WidgetApp();
    Tiostatus form;
    form.setWindowTitle(QStringLiteral("MELVARD 2.00 - Build 198"));
    form.beschreibung->setText(QStringLiteral("Druck: Partitur"));
    UpdateIoStatus(&form, 60);
    UpdateIoStatus(&form, 40);
    form.adjustSize();
    const QPixmap picture = form.grab();
    EXPECT_FALSE(picture.isNull());
    if (const char* out = std::getenv("MVD_IOSTATUS_PNG"))
        picture.save(QString::fromLocal8Bit(out));
}

// Runs the real progress hooks against one work with a page layout "Partitur". ProgressBegin and
// UpdateIoStatus are wrapped only after InstallIoStatusHooks, so each wrapper captures and calls
// the installed hook before recording what it did to the window.
class IoStatusHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetApp();
        RegisterMusicFont();
        ResetScoreDrawState();
        ResetHooks();
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
        scope = std::make_unique<TActiveWorkScope>(work);
        test::AddPageLayout(work, "Partitur", 2);
        Cursor.CurrentLayout = Cursor.LastLayout = 0;
        InitScoreView(view, nullptr);
        owner = std::make_unique<QWidget>();
        InstallIoStatusHooks(owner.get());
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        // Watch the real hooks: whether the window is shown at the start and
        // how far it got.
        const auto begin = MainWindowHooks().ProgressBegin;
        // Records whether the window is visible right after the real begin, and requires it to
        // exist as a child of owner, titled with the caption.
        MainWindowHooks().ProgressBegin = [this, begin](const std::string& caption, bool visible) {
            begin(caption, visible);
            Tiostatus* form = owner->findChild<Tiostatus*>();
            ASSERT_NE(form, nullptr);
            shown.push_back(form->isVisible());
            EXPECT_EQ(form->windowTitle().toStdString(), caption);
        };
        const auto update = MainWindowHooks().UpdateIoStatus;
        MainWindowHooks().UpdateIoStatus = [this, update](int percent) {
            update(percent);
            // last keeps the bar value of the latest update and stays -1 if no update found the
            // window.
            if (Tiostatus* form = owner->findChild<Tiostatus*>())
                last = form->ProgressBar1->value();
        };
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        DoneScoreView(view);
        scope.reset();
        ResetHooks();
        // PdfPrinter is shared state that the PDF test fills with a file name, so it is cleared
        // for the next test.
        PdfPrinter() = TPdfPrinter {};
        Cursor = TCursorState {};
        Modes = TModeState {};
        ViewState = TViewState {};
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TScoreViewContext view;
    std::unique_ptr<QWidget> owner;
    QTemporaryDir dir;
    std::vector<std::string> messages;
    std::vector<bool> shown;
    int last = -1;
};

// Only the PDF job opens the window visibly; the metafile export and the clipboard copy begin
// hidden. No Tiostatus is left under owner at the end, and last > 0 shows the PDF job moved the
// bar.
TEST_F(IoStatusHooksTest, PdfShowsTheWindowAndPageExportsKeepItHidden)
{
    PdfPrinter().FileName = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(PrintPages(view, PrintDialogDefaults(), 1)) << (messages.empty() ? "" : messages.back());
    EXPECT_GT(last, 0);
    EXPECT_TRUE(ExportPageMetafile(view, dir.filePath(QStringLiteral("page.emf")), false, 1));
    CopyPageToClipboard(view);
    EXPECT_EQ(shown, (std::vector<bool> { true, false, false }));
    EXPECT_EQ(owner->findChild<Tiostatus*>(), nullptr);
}

TEST_F(IoStatusHooksTest, AFailedJobFreesTheWindow)
{
    // No printer: the job fails after the window opened.
    EXPECT_FALSE(PrintPages(view, PrintDialogDefaults(), 0));
    EXPECT_EQ(shown, std::vector<bool> { true });
    EXPECT_EQ(owner->findChild<Tiostatus*>(), nullptr);
    // The owner going first takes the window along; ending it then is harmless.
    MainWindowHooks().ProgressBegin("x", false);
    owner.reset();
    // ProgressEnd runs after the owner, and with it the window, is already gone.
    MainWindowHooks().ProgressEnd();
}

} // namespace
} // namespace mvd
