// The about box's facts, the bar test view's scale and bar, the work
// browser's lists and export, and the category editor.
#include "../../kit/tests/DialogTestSupport.h"

#include "AboutForm.h"
#include "FormShowTakte.h"
#include "MvdBrowserForm.h"
#include "ObjectNames.h"
#include "TestFiles.h"
#include "ViewWorks.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtCore/qtestsupport_core.h>
#include <QTreeWidget>

#include <filesystem>
#include <unistd.h>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

// Only MemTotal and MemAvailable count; MemFree is ignored. The total prints with dots as
// thousands separators. The load is the used share, rounded: (16318524 − 8975188) / 16318524 is 45
// %. Without MemAvailable, with a zero total or with more available than total, the load is a
// dash. An unreadable total makes both texts a dash.
TEST(AboutFacts, MemoryFromMeminfo)
{
    const struct {
        const char* Text;
        const char* Physical;
        const char* Load;
    } cases[] = {
        { "MemTotal:       16318524 kB\nMemFree: 1 kB\nMemAvailable:    8975188 kB\n", "16.318.524 KB", "45 %" },
        { "MemTotal: 1000 kB\nMemAvailable: 500 kB\n", "1.000 KB", "50 %" },
        { "MemTotal: 999 kB\nMemAvailable: 0 kB\n", "999 KB", "100 %" },
        { "MemTotal: 1000 kB\n", "1.000 KB", "\u2014" }, // no MemAvailable
        { "", "\u2014", "\u2014" }, // unreadable
        { "MemTotal: lots kB\nMemAvailable: 1 kB\n", "\u2014", "\u2014" },
        { "MemTotal: 0 kB\nMemAvailable: 0 kB\n", "0 KB", "\u2014" },
        { "MemTotal: 100 kB\nMemAvailable: 200 kB\n", "100 KB", "\u2014" },
    };
    for (const auto& c : cases) {
        const TMemInfo info = ParseMemInfo(c.Text);
        EXPECT_EQ(PhysicalMemoryText(info), QString::fromUtf8(c.Physical)) << c.Text;
        EXPECT_EQ(MemoryLoadText(info), QString::fromUtf8(c.Load)) << c.Text;
    }
}

// The box takes the version, the paths and the meminfo text as arguments, so its facts don't
// depend on the machine. Here 2048 kB prints as "2.048 KB" and 1024 kB available gives 50 %. The
// first tab is the one shown.
TEST(AboutFacts, TheBoxShowsEveryFactAndHasNamedControls)
{
    App();
    TAboutForm form(QStringLiteral("2.00.198"), QStringLiteral("/opt/melvard/melvard"),
        QStringLiteral("/home/u/.config/melvard/melvard.ini"), "MemTotal: 2048 kB\nMemAvailable: 1024 kB\n");
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(form.Lversion->text(), QStringLiteral("2.00.198"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Lspeicher"))->text(), QStringLiteral("2.048 KB"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Lauslastung"))->text(), QStringLiteral("50 %"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Lini"))->text(), QStringLiteral("/home/u/.config/melvard/melvard.ini"));
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
}

// One voice with eight bars, each holding a single note.
class ShowTakteTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ResetModelForTest();
        TVoice* v = AddViewVoice(CurrentWork(), "Melodie");
        for (int b = 0; b < 8; ++b)
            AddViewNote(AddViewBar(v), 0, 3, 4);
    }
};

// The cases show the multiplier as half the typed percentage, rounded: 400 gives 200 and 35 gives
// 18 (17.5 rounded up). It is held between 10 and 350, so 1 gives 10 and 5000 gives 350. Text that
// is no positive number leaves the multiplier as it was. The divisor stays 250 throughout.
TEST_F(ShowTakteTest, ZoomFollowsTheScoreWindowAndIgnoresWhatIsNoZoom)
{
    TFormShowTakte form;
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(form.Multiplier(), 50);
    EXPECT_EQ(form.Divisor(), 250);
    const struct {
        const char* Text;
        int Multiplier; // after the text, starting from 100 %
    } cases[] = { { "100", 50 }, { "1", 10 }, { "abc", 50 }, { "0", 50 }, { "-5", 50 }, { "400", 200 },
        { "5000", 350 }, { "35", 18 } };
    for (const auto& c : cases) {
        // Resetting to "100" first makes an ignored text visibly keep 50, rather than the value
        // left by the previous case.
        form.Edit1->setText(QStringLiteral("100"));
        form.Edit1->setText(QString::fromLatin1(c.Text));
        EXPECT_EQ(form.Multiplier(), c.Multiplier) << c.Text;
        EXPECT_EQ(form.Divisor(), 250) << c.Text;
    }
}

// The typed bar counts from 1 and is held within the eight bars, so "5" gives index 4 and "12"
// gives the last, 7. The bar is marked only when the typed number exists. Zero, negative and
// non-numeric text give bar 0, marked. grab paints the box before the values are read, and the
// work still has eight bars afterwards.
TEST_F(ShowTakteTest, TheBarTypedIsClampedAndMarkedOnlyWhenItExists)
{
    TFormShowTakte form;
    form.resize(800, 300);
    const struct {
        const char* Text;
        int Bar;
        bool Marked;
    } cases[] = { { "5", 4, true }, { "12", 7, false }, { "8", 7, true }, { "0", 0, true }, { "-3", 0, true },
        { "x", 0, true } };
    for (const auto& c : cases) {
        form.VonTakt->setText(QString::fromLatin1(c.Text));
        const QPixmap picture = form.PaintBox1->grab();
        EXPECT_FALSE(picture.isNull());
        EXPECT_EQ(form.FirstBar(), c.Bar) << c.Text;
        EXPECT_EQ(form.BarMarked(), c.Marked) << c.Text;
    }
    EXPECT_EQ(CurrentWork().VoiceList[0]->Bars.Count(), 8);
}

// A temporary tree holds two saved works, one of them in a subfolder, and a one-byte damaged file.
// The process id keeps parallel runs apart.
class BrowserFormTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ResetModelForTest();
        root = fs::temp_directory_path() / ("mvd-browser-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        Save("Walzer", root / "walzer.mvd", { { "Sopran", "Chor", 46023 }, { "Bass", "Tanz", 401769 } },
            { "Partitur", "Stimmen", "Klavier" });
        Save("Andante", root / "sub" / "andante.mvd", { { "Geige", "chor", 45000 } }, {});
        test::WriteFileBytes(root / "sub" / "kaputt.mvd", { 'x' });
    }
    void TearDown() override
    {
        fs::remove_all(root);
        DialogTest::TearDown();
    }

    struct TVoiceSpec {
        const char* Name;
        const char* Category;
        int32_t Created;
    };
    // Builds the title, voices and layouts in the current work, writes its bytes to the path, then
    // resets the model so that the next Save starts from an empty work. The created date also
    // serves as the changed date.
    void Save(const char* title, const fs::path& path, const std::vector<TVoiceSpec>& voices,
        const std::vector<const char*>& layouts)
    {
        CurrentWork().Header.Title = title;
        for (const TVoiceSpec& spec : voices) {
            TVoice* v = AddVoice(2);
            v->Header.Name = spec.Name;
            v->Header.Categories[0] = spec.Category;
            v->Header.DateCreated = spec.Created;
            v->Header.DateChanged = spec.Created;
        }
        for (const char* name : layouts) {
            auto layout = std::make_unique<TLayout>();
            layout->LayoutName = name;
            CurrentWork().LayoutList.Add(std::move(layout));
        }
        test::WriteFileBytes(path, WrittenWork(CurrentWork()));
        ResetModelForTest();
    }

    // Starts a scan and runs the event loop until it ends, for at most 20 seconds.
    static void RunScan(TMvdBrowserForm& form)
    {
        form.StartbtnClick();
        ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.Scanning(); }, 20000));
    }

    static QStringList Column(const QTreeWidget* list, int column)
    {
        QStringList texts;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            texts << list->topLevelItem(r)->text(column);
        return texts;
    }

    fs::path root;
};

// The works folder comes from WorkPath, with a trailing slash. Works are sorted by title and
// voices by name. 45000 shows as 15.03.2023 and 46023 as 01.01.2026, while 401769 lies past
// 1.1.3000 and shows blank. "Chor" and "chor" merge into the first spelling. The preset category
// "Alt" does not appear in the list.
TEST_F(BrowserFormTest, ListsWorksVoicesLayoutsAndCategories)
{
    TMvdBrowserForm form;
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(QLatin1Char(' ')).toStdString();
    form.WorkPath = (root / "walzer.mvd").string();
    form.Categories = { "Alt" };
    form.FormShow();
    EXPECT_EQ(form.Epfad->text().toStdString(), root.string() + "/");
    EXPECT_EQ(form.PageControl1->currentIndex(), 1);
    EXPECT_FALSE(form.PageControl1->isTabVisible(4));
    RunScan(form);

    EXPECT_EQ(form.Ldateien->text(), QStringLiteral("3")); // the damaged file counts
    EXPECT_EQ(form.Lstimmen->text(), QStringLiteral("3"));
    EXPECT_EQ(form.Llayouts->text(), QStringLiteral("3"));
    EXPECT_EQ(Column(form.werkview, 0), QStringList({ QStringLiteral("Andante"), QStringLiteral("Walzer") }));
    EXPECT_EQ(Column(form.werkview, 2),
        QStringList({ QString::fromStdString(root.string() + "/sub/"), QString::fromStdString(root.string() + "/") }));
    EXPECT_EQ(Column(form.stimmeview, 0),
        QStringList({ QStringLiteral("Bass"), QStringLiteral("Geige"), QStringLiteral("Sopran") }));
    // A date from 1.1.3000 on is no date.
    EXPECT_EQ(Column(form.stimmeview, 2),
        QStringList({ QString(), QStringLiteral("15.03.2023"), QStringLiteral("01.01.2026") }));
    // Categories once each, spelled as met first, in the order met.
    QStringList categories;
    for (int i = 0; i < form.katliste->count(); ++i)
        categories << form.katliste->item(i)->text();
    EXPECT_EQ(categories, QStringList({ QStringLiteral("Chor"), QStringLiteral("Tanz") }));
    EXPECT_EQ(form.katstimmeview->topLevelItemCount(), 0);

    // A second scan with a category chosen fills its page, case ignored.
    form.katliste->setCurrentRow(0);
    RunScan(form);
    EXPECT_EQ(Column(form.katstimmeview, 0), QStringList({ QStringLiteral("Sopran"), QStringLiteral("Geige") }));

    // Sorting by date puts the missing date first; by number as numbers.
    form.SortList(form.stimmeview, 2);
    EXPECT_EQ(Column(form.stimmeview, 0),
        QStringList({ QStringLiteral("Bass"), QStringLiteral("Geige"), QStringLiteral("Sopran") }));
    form.SortList(form.werkview, 4);
    EXPECT_EQ(Column(form.werkview, 4), QStringList({ QStringLiteral("1"), QStringLiteral("2") }));
}

// This WorkPath names no folder, so Epfad falls back to WorksFolder. With no layout chosen,
// loadbtnClick leaves the browser open.
TEST_F(BrowserFormTest, OpenGivesFileAndLayoutPositionAndExportIsTheWholeList)
{
    TMvdBrowserForm form;
    form.WorkPath = "ANONYMUS";
    form.WorksFolder = root.string() + "/";
    form.FormShow();
    EXPECT_EQ(form.Epfad->text().toStdString(), root.string() + "/");
    RunScan(form);

    // Nothing chosen: the browser stays open.
    form.open();
    form.PageControl1->setCurrentIndex(2);
    form.loadbtnClick();
    EXPECT_TRUE(form.isVisible());

    QTreeWidgetItem* third = nullptr;
    for (int r = 0; r < form.Layoutview->topLevelItemCount(); ++r)
        if (form.Layoutview->topLevelItem(r)->text(0) == QStringLiteral("Klavier"))
            third = form.Layoutview->topLevelItem(r);
    ASSERT_NE(third, nullptr);
    form.Layoutview->setCurrentItem(third);
    // The export takes the whole layout list in view order, with a header line, and ends every
    // cell with a tab.
    form.BitBtn1Click();
    const QString expected = QStringLiteral("Name\tWerk\t\nKlavier\t%1\t\nPartitur\t%1\t\nStimmen\t%1\t\n")
                                 .arg(QString::fromStdString((root / "walzer.mvd").string()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    form.loadbtnClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), mrYes);
    EXPECT_EQ(form.ResultPath, (root / "walzer.mvd").string());
    // 2 is Klavier's position in the work's layout list, not its row in the sorted view, where it
    // stands first.
    EXPECT_EQ(form.ResultLayout, 2);
}

// ExportText works on any tree: the header row first, then each item, with every cell followed by
// a tab.
TEST_F(BrowserFormTest, ExportOfTwoColumnsAndOneRow)
{
    QTreeWidget list;
    list.setColumnCount(2);
    list.setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Werk") });
    new QTreeWidgetItem(&list, { QStringLiteral("A"), QStringLiteral("B") });
    EXPECT_EQ(TMvdBrowserForm::ExportText(list), QStringLiteral("Name\tWerk\t\nA\tB\t\n"));
}

// While a scan runs, start and folder buttons are disabled and a second start is ignored. Both
// stop and reject end the scan before returning, so Scanning() is false right after the call.
TEST_F(BrowserFormTest, StopAndCloseEndTheScanAndTheButtonsComeBack)
{
    TMvdBrowserForm form;
    form.WorksFolder = root.string();
    form.FormShow();
    form.StartbtnClick();
    EXPECT_TRUE(form.Scanning());
    EXPECT_FALSE(form.Startbtn->isEnabled());
    EXPECT_FALSE(form.SpeedButton1->isEnabled());
    form.StartbtnClick(); // refused while one runs
    form.stopbtnClick();
    EXPECT_FALSE(form.Scanning());
    EXPECT_TRUE(form.Startbtn->isEnabled());
    EXPECT_TRUE(form.stopbtn->isHidden());
    form.StartbtnClick();
    form.reject();
    EXPECT_FALSE(form.Scanning());
}

// 120 entries give 121 rows; the extra row takes a new entry. On OK the rows are read in their
// visual order, and empty cells are dropped. K3 is blanked and the drag puts K0 after K5, so the
// list reads K1, K2, K4, K5, K0 and so on. It ends with "Neu", 120 entries in all.
TEST_F(BrowserFormTest, CategoryEditorKeepsEveryEntryInRowOrder)
{
    TKatForm form;
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(QLatin1Char(' ')).toStdString();
    for (int i = 0; i < 120; ++i)
        form.Categories.push_back("K" + std::to_string(i));
    form.FormShow();
    EXPECT_EQ(form.StringGrid1->rowCount(), 121);
    form.StringGrid1->item(3, 0)->setText(QString());
    form.StringGrid1->item(120, 0)->setText(QStringLiteral("Neu"));
    form.StringGrid1->verticalHeader()->moveSection(0, 5); // "K0" dragged below "K5"
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    ASSERT_EQ(form.Categories.size(), 120u);
    EXPECT_EQ(form.Categories[0], "K1");
    EXPECT_EQ(form.Categories[3], "K5");
    EXPECT_EQ(form.Categories[4], "K0");
    EXPECT_EQ(form.Categories.back(), "Neu");

    // With no categories the grid still has 99 rows.
    TKatForm empty;
    empty.FormShow();
    EXPECT_EQ(empty.StringGrid1->rowCount(), 99);
}

} // namespace
} // namespace mvd::test
