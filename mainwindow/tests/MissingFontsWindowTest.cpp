// The window listing fonts a work names that this computer lacks.
#include "MissingFontsWindow.h"

#include "MemoryStream.h"
#include "Hooks.h"
#include "Work.h"
#include "WorkFile.h"
#include "ModalWatch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace mvd {
namespace {

// Creates the one QApplication on the first call and only returns it afterwards.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

// Builds a font table entry holding nothing but an id and a font name.
TFontTableEntry Font(uint8_t id, const std::string& name)
{
    TFontTableEntry e;
    e.Id = id;
    e.Font.Name = name;
    return e;
}

class MissingFontsWindowTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // Closes any window a test left open and flushes deferred deletes so it is really destroyed,
    // then forgets the window and resets the hooks, so the FontTableRead hook of one test never
    // reaches the next.
    void TearDown() override
    {
        if (Tschriften_fehlen_form* w = MissingFontsWindow())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ForgetMissingFontsWindow();
        ResetHooks();
    }
};

TEST_F(MissingFontsWindowTest, AWorkWithInstalledFontsShowsNoWindow)
{
    TWorkHeader header;
    header.FontTable = {Font(1, "DejaVu Sans")};
    header.MusicFont = "";
    ReportMissingFonts(header);
    EXPECT_EQ(MissingFontsWindow(), nullptr);
}

TEST_F(MissingFontsWindowTest, EachMissingFontIsListedOnceAndTheWindowDeletesItselfOnClose)
{
    TWorkHeader header;
    // Names are compared without regard to case: the two spellings of the same name are listed
    // once, in the first spelling, and the installed font is left out.
    header.FontTable = {Font(1, "Nirgends Grotesk"), Font(2, "DejaVu Sans"), Font(3, "nirgends grotesk"),
                        Font(4, "Fehlt Antiqua")};
    ReportMissingFonts(header);
    // A QPointer turns null when its window is destroyed, which is how the checks below see the
    // self-deletion.
    QPointer<Tschriften_fehlen_form> window = MissingFontsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Schriften");
    EXPECT_EQ(window->Fonts(), (QStringList{"Nirgends Grotesk", "Fehlt Antiqua"}));

    // A later load makes its own window.
    ReportMissingFonts(header);
    // MissingFontsWindow now returns the newer window, while the first stays open until its button
    // is clicked.
    QPointer<Tschriften_fehlen_form> second = MissingFontsWindow();
    EXPECT_NE(second, window);

    // A screenshot is written only when that environment variable names a folder.
    if (const char* shot = std::getenv("MVD_SCREENSHOT_DIR"))
        window->grab().save(QString::fromLocal8Bit(shot) + "/missing-fonts.png");

    window->findChild<QPushButton*>()->click();
    // The deletion is deferred, so posted delete events must be sent before the pointer can turn
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(MissingFontsWindowTest, OnlyALoadThatIsNotQuietReportsTheFonts)
{
    TWork work;
    work.Header.FontTable = {Font(1, "Nirgends Grotesk")};
    TMemoryStream stream;
    WriteWork(work, stream, false);
    int reports = 0;
    // Counts each font table a load reads and passes the header on to the report.
    MainWindowHooks().FontTableRead = [&](const TWorkHeader& h) {
        ++reports;
        ReportMissingFonts(h);
    };
    // Each load rewinds the stream so both read the same bytes; only the load with quiet false
    // calls the hook, so exactly one report arrives.
    for (bool quiet : {true, false}) {
        TWork copy;
        stream.Position = 0;
        ASSERT_TRUE(LoadWork(copy, stream, quiet));
    }
    EXPECT_EQ(reports, 1);
    ASSERT_NE(MissingFontsWindow(), nullptr);
    EXPECT_EQ(MissingFontsWindow()->Fonts(), QStringList{"Nirgends Grotesk"});
}

} // namespace
} // namespace mvd
