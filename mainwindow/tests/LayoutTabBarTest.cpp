// The layout tabs on a real tab bar: filled from the layouts, and a tab the
// user chooses reports its view while a refill reports nothing.
#include "LayoutTabBar.h"

#include "../../model/tests/ModelTestSupport.h"
#include "Layout.h"
#include "LayoutDialogParts.h"
#include "ProcessState.h"
#include "Work.h"
#include "ModalWatch.h"

#include <QApplication>
#include <QIcon>
#include <QTabBar>

#include <gtest/gtest.h>

#include <vector>

namespace mvd {
namespace {

// Builds one QApplication on the first call and keeps it for the rest of the process; argc and
// argv are static because QApplication holds on to them for its whole lifetime.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "melvard-test";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    mvd::test::WatchModalWindows();
    return *app;
}

class LayoutTabBarTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        // Three layouts at list indexes 0, 1 and 2 whose names are not in name order, so a sorted
        // fill and a fill in list order give different tab texts.
        for (const char* name : { "Partitur", "\xDC" "bung", "Bass" }) {
            CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
            // Add appends, so the new layout sits at Count() - 1.
            LayoutList()[LayoutList().Count() - 1]->LayoutName = name;
        }
        // Records every layout the tab bar reports, so a test can check that a refill reports
        // nothing.
        tabs.OnViewChosen = [this](int layout) { chosen.push_back(layout); };
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < bar.count(); ++i)
            texts << bar.tabText(i);
        return texts;
    }

    // Members are built in declaration order, so this runs before bar and tabs are constructed.
    QApplication& app = App(); // before any widget
    QTabBar bar;
    TLayoutTabBar tabs { &bar };
    std::vector<int> chosen;
};

TEST_F(LayoutTabBarTest, FillsTheBarWithoutReportingAChoice)
{
    Cursor.CurrentLayout = 1;
    // With 1 the layout tabs follow name order, with 0 list order; the concept tab (data -1) stays
    // first, and the tab of CurrentLayout 1 becomes current at index 3.
    FillLayoutTabSet(1, tabs);
    EXPECT_EQ(Texts(), (QStringList { "Konzept", "Bass", "Partitur", QString::fromUtf8("Übung") }));
    EXPECT_EQ(bar.tabData(0).toInt(), -1);
    EXPECT_EQ(bar.tabData(1).toInt(), 2);
    EXPECT_EQ(bar.currentIndex(), 3);
    EXPECT_TRUE(chosen.empty());

    LayoutList()[2]->LayoutName = "Basso";
    Cursor.CurrentLayout = -1;
    FillLayoutTabSet(0, tabs);
    EXPECT_EQ(Texts(), (QStringList { "Konzept", "Partitur", QString::fromUtf8("Übung"), "Basso" }));
    EXPECT_EQ(bar.currentIndex(), 0);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(LayoutTabBarTest, ChoosingATabReportsItsView)
{
    FillLayoutTabSet(0, tabs);
    // In list order tab 2 holds layout 1 and tab 0 the concept view, hence the reports 1 and -1.
    bar.setCurrentIndex(2);
    bar.setCurrentIndex(0);
    EXPECT_EQ(chosen, (std::vector<int> { 1, -1 }));
    EXPECT_EQ(tabs.Caption(2), "\xDC" "bung");
}

TEST_F(LayoutTabBarTest, EveryLayoutTabShowsItsListSymbol)
{
    LayoutList()[0]->TabImage() = 4;
    LayoutList()[1]->TabImage() = 8;
    LayoutList()[2]->TabImage() = 200; // from a file: any byte
    FillLayoutTabSet(0, tabs);
    EXPECT_TRUE(bar.tabIcon(0).isNull()); // the concept view
    for (int tab = 1; tab < bar.count(); ++tab) {
        // The tab data is the layout index, so each icon is checked against its own layout's
        // image.
        const int image = LayoutList()[bar.tabData(tab).toInt()]->TabImage();
        EXPECT_EQ(bar.tabIcon(tab).pixmap(16, 16).toImage(), ListSymbolIcon(image).pixmap(16, 16).toImage()) << tab;
    }
    EXPECT_NE(bar.tabIcon(1).pixmap(16, 16).toImage(), bar.tabIcon(2).pixmap(16, 16).toImage());
}

} // namespace
} // namespace mvd
