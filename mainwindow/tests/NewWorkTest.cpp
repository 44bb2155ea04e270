// The new-work command, silently and page by page, and the parameter set it
// starts from.
#include "MainWindowTestSupport.h"
#include "WindowPicture.h"

#include "../../model/tests/ModelTestSupport.h"
#include "Bar.h"
#include "BufferList.h"
#include "ChangeDetection.h"
#include "DefaultParameterSet.h"
#include "Layout.h"
#include "Selection.h"
#include "SideFiles.h"

#include <QTabBar>
#include <QToolButton>

namespace mvd {
namespace {

namespace fs = std::filesystem;

class NewWorkTest : public test::MainWindowTest { };

TEST_F(NewWorkTest, StandardOvpWinsInAnyListingOrder)
{
    // Write a first start, then fill the parameter folder with rivals.
    Start();
    window.reset();
    const std::string param = DataFolder() + "param/";
    CurrentWork().ParameterSet = DefaultParameterSet();
    CurrentWork().ParameterSet.Stored[2306] = 99; // marks the rivals
    for (const char* name : { "aaa.ovp", "zzz.ovp", "Mein Satz.ovp", "b.ovp" })
        ASSERT_TRUE(SaveParameterFile(param + name));
    Start();
    EXPECT_EQ(CurrentWork().ParameterSet.Stored[2306], DefaultParameterSet().Stored[2306]);
    EXPECT_TRUE(TMessageService::Instance().Shown().empty());
}

TEST_F(NewWorkTest, WithoutAParameterFileTheBuiltInSetAndTheFooters)
{
    Start();
    window.reset();
    const std::string param = DataFolder() + "param/";
    fs::remove(param + "standard.ovp");
    Start();
    ASSERT_EQ(TMessageService::Instance().Shown().size(), 1u);
    const TMessageRecord& empty = TMessageService::Instance().Shown()[0];
    EXPECT_EQ(empty.Text, QStringLiteral("Es konnte kein Parametersatz geladen werden!"));
    EXPECT_EQ(empty.Footer,
        QString::fromStdString("Verzeichnis " + param
            + " zwar verfügbar, aber keine Parametersätze gefunden! Bitte prüfen! (Filescan: 0)"));
    EXPECT_EQ(CurrentWork().ParameterSet.Stored, DefaultParameterSet().Stored);

    window.reset();
    TMessageService::Instance().ClearShown();
    fs::remove_all(param);
    Start();
    ASSERT_EQ(TMessageService::Instance().Shown().size(), 1u);
    EXPECT_EQ(TMessageService::Instance().Shown()[0].Footer,
        QString::fromStdString("Der Pfad " + param
            + " existiert nicht! Programm wurde evtl. von einem anderen Useraccount installiert! Bitte "
              "prüfen!"));

    // A damaged file: the built-in set, and the footer names the file.
    window.reset();
    TMessageService::Instance().ClearShown();
    fs::create_directories(param);
    test::WriteFileBytes(param + "standard.ovp", { 1, 2, 3 });
    Start();
    ASSERT_EQ(TMessageService::Instance().Shown().size(), 1u);
    EXPECT_TRUE(TMessageService::Instance().Shown()[0].Footer.contains(
        QString::fromStdString(param + "standard.ovp")));
    EXPECT_EQ(CurrentWork().ParameterSet.Stored, DefaultParameterSet().Stored);
}

TEST_F(NewWorkTest, PagesGoBackAndForth)
{
    Tgrundwindow& w = Start();
    std::vector<int> pages;
    int backs = 0;
    w.RunNewWorkPage = [&](int page, TNewWorkPageData& data) {
        pages.push_back(page);
        if (page == 2)
            data.Header->Composer = "Anna";
        if (page == 3) {
            EXPECT_EQ(data.VoiceHeader->Composer, "Anna");
            if (backs++ == 0)
                return TPageResult::Back;
        }
        if (page == 4) {
            data.BarHeader->Numerator = 3;
            data.BarHeader->Denominator = 8;
        }
        return TPageResult::Ok;
    };
    w.WerkNeu_ActnExecute();
    EXPECT_EQ(pages, (std::vector<int> { 1, 2, 3, 2, 3, 4 }));
    TBar* bar = CurrentWork().VoiceList[0]->Bars[0];
    EXPECT_EQ(bar->Header.NominalLength, 49);
    // The bar shows the time signature the page set; bars that follow take
    // it over without showing it.
    EXPECT_EQ(bar->Header.MetreDisplay & 0x80, 0);
    EXPECT_EQ(bar->Header.Numerator, 3);
    EXPECT_EQ(CurrentWork().Header.Composer, "Anna");
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Werk anlegen");
    // No Font keys: thirteen Arial 10 and the music font.
    ASSERT_EQ(CurrentWork().Header.FontTable.size(), 13u);
    for (const TFontTableEntry& f : CurrentWork().Header.FontTable) {
        EXPECT_EQ(f.Font.Name, "Arial");
        EXPECT_EQ(f.Font.Size, 10);
    }
    EXPECT_EQ(CurrentWork().Header.FontTable[12].Id, 13);
    EXPECT_EQ(CurrentWork().Header.MusicFont, "Orvillo");
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
}

TEST_F(NewWorkTest, CancelOnTheLastPageBringsTheOldWorkAndItsSlotsBack)
{
    const std::string path = SaveSampleWork("alt.mvd", 2);
    options.Arguments = { path };
    Tgrundwindow& w = Start();
    CurrentWork().MemorySlots[0].Caption = "Refrain";
    const uint64_t digest = ComputeWorkDigest(CurrentWork());
    w.RunNewWorkPage
        = [](int page, TNewWorkPageData&) { return page == 4 ? TPageResult::Cancel : TPageResult::Ok; };
    answers = { TAnswer::No }; // the named slot counts as a change
    w.WerkNeu_ActnExecute();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest);
    EXPECT_EQ(CurrentWork().MemorySlots[0].Caption, "Refrain");
    EXPECT_EQ(CurrentWork().Header.FilePath, path);
    // The old work's unsaved change still counts.
    EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));

    // Completed without keeping the slots: they are emptied.
    answers = { TAnswer::No };
    w.RunNewWorkPage = [](int, TNewWorkPageData&) { return TPageResult::Ok; };
    w.WerkNeu_ActnExecute();
    EXPECT_EQ(CurrentWork().MemorySlots[0].Caption, "Speicher leer");
    EXPECT_EQ(CurrentWork().MemorySlots[0].ImageIndex, -1);
}

// Two notes copied into a memory slot, saved; "Neu..." through its pages
// makes a work with empty slots, and its undo gives the old work back as it
// was: the window shows its file and its slot, and a save writes the file
// byte for byte as a save without the detour does.
TEST_F(NewWorkTest, UndoneTheOldWorkComesBackWithItsFileAndItsSlots)
{
    const std::string path = SaveSampleWork("alt.mvd", 2);
    options.Arguments = { path };
    Tgrundwindow& w = Start();
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 1);
    w.FindAction(QStringLiteral("EditCopy1"))->trigger();
    DialogHooks().MemorySlotProperties = [](TSpeicherstruk& slot, int) {
        slot.Caption = "Zwei";
        return true;
    };
    w.SetSpeicherNr(1);
    w.BearbeitenSpeicherClipbrdDefExecute();
    ASSERT_EQ(MemorySlots()[0].Buffers.Count(), 1);
    w.Speichern1Click();
    const std::vector<uint8_t> saved = test::ReadFileBytes(path);
    w.Speichern1Click();
    const std::vector<uint8_t> savedAgain = test::ReadFileBytes(path);
    // The work as the first save left it.
    test::WriteFileBytes(path, saved);
    ASSERT_TRUE(w.CMWerkladen(path));

    w.WerkNeu_ActnExecute();
    ASSERT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
    EXPECT_TRUE(MemorySlots()[0].Buffers.Empty());
    EXPECT_EQ(w.MemorySlotButtons[0]->toolTip(), QStringLiteral("Keine Elemente im Speicher"));
    w.FindAction(QStringLiteral("undoAction"))->trigger();
    EXPECT_EQ(CurrentWork().Header.FilePath, path);
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - alt.mvd"))) << w.windowTitle().toStdString();
    EXPECT_EQ(w.MemorySlotButtons[0]->toolTip(), QStringLiteral("Zwei"));
    EXPECT_TRUE(IsWorkUnchanged(CurrentWork()));
    w.Speichern1Click();
    EXPECT_EQ(test::FirstDifference(test::ReadFileBytes(path), savedAgain), -1);
}

// "Neu..." made in a layout, undone (the old work back in its layout) and
// done again: the new work shows as "Neu..." showed it, in its concept
// view without the old work's layout tab, and a note key enters a note.
TEST_F(NewWorkTest, RedoneFromALayoutTheNewWorkShowsInItsConceptView)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(w.CMWerkladen(std::string(MVD_SOURCE_DIR) + "/bench/fixtures/layout-work.mvd"));
    bool allow = false;
    w.LOtabsetChange(1, allow);
    ASSERT_EQ(Cursor.CurrentLayout, 0);
    w.WerkNeu_ActnExecute();
    ASSERT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
    w.FindAction(QStringLiteral("undoAction"))->trigger();
    ASSERT_EQ(LayoutList().Count(), 1);
    EXPECT_EQ(Cursor.CurrentLayout, 0);
    EXPECT_EQ(w.LOtabset->currentIndex(), 1);

    w.FindAction(QStringLiteral("redoAction"))->trigger();
    test::SettleWindow();
    ASSERT_EQ(CurrentWork().Header.FilePath, AnonymousWorkPath);
    EXPECT_EQ(Cursor.CurrentLayout, -1);
    EXPECT_EQ(w.LOtabset->count(), 1);
    w.notenscroll->setFocus();
    test::TypeScoreKey(w, Qt::Key_C, 46, Qt::NoModifier, QStringLiteral("c"));
    test::SettleWindow();
    EXPECT_EQ(CurrentWork().VoiceList[0]->Bars[0]->Elements.Count(), 1);
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Noteneingabe");
    EXPECT_TRUE(TMessageService::Instance().Shown().empty()) << Messages().front().toStdString();
}

TEST_F(NewWorkTest, FontsComeFromTheSettingsFile)
{
    test::WriteText(SettingsFile(),
        "[Default]\nFont1=Times New Roman;12\nFont13=DejaVu Sans\nNotenfont=Bravura\n"
        "[DIRECTORIES]\nsource="
            + options.Paths.ProgramFolder + "\n");
    Start();
    const auto& fonts = CurrentWork().Header.FontTable;
    ASSERT_EQ(fonts.size(), 13u);
    EXPECT_EQ(fonts[0].Font.Name, "Times New Roman");
    EXPECT_EQ(fonts[0].Font.Size, 12);
    EXPECT_EQ(fonts[12].Font.Name, "DejaVu Sans");
    EXPECT_EQ(fonts[12].Font.Size, 0);
    EXPECT_EQ(CurrentWork().Header.MusicFont, "Bravura");
}

} // namespace
} // namespace mvd
