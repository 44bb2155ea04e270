// The score window, the command-state refresh and the cursor and selection
// commands on small works built in the test, in a real window offscreen.
#include "MainWindowTestSupport.h"
#include "PaintLog.h"
#include "WindowPicture.h"

#include "ScoreArea.h"
#include "MusicFont.h"
#include "ScoreMouse.h"
#include "StaffStepping.h"

#include "../../testsupport/PageLayouts.h"
#include "../../testsupport/ViewWorks.h"

#include "Bar.h"
#include "ChangeDetection.h"
#include "BarColumn.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "PageBreaking.h"
#include "ViewState.h"
#include "Selection.h"
#include "StaffSigns.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <QPaintEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>

namespace mvd {
namespace {

TEST(ScoreAreaTest, ZoomTextsTakeTheirLeadingDigitsClampedTo20To700)
{
    const struct {
        const char* Text;
        bool Parsed;
        int Percent;
    } cases[] = {
        { "135 %", true, 135 },
        { "1000%", true, 700 },
        { "5", true, 20 },
        { "0", true, 20 },
        { "abc", false, 0 },
        { "", false, 0 },
        { "%50", false, 0 },
        { "99999999999999999999", true, 700 },
        { "75x", true, 75 },
        { "20", true, 20 },
        { "700%", true, 700 },
        { "19", true, 20 },
        { "701", true, 700 },
    };
    for (const auto& c : cases) {
        int percent = 0;
        EXPECT_EQ(ParseZoomText(c.Text, percent), c.Parsed) << c.Text;
        if (c.Parsed) {
            EXPECT_EQ(percent, c.Percent) << c.Text;
        }
    }
    // halves go to the even neighbour; stored zooms outside 20..700 clamp
    for (const auto& [percent, num] : std::vector<std::pair<int, int>> {
             { 75, 38 }, { 125, 62 }, { 100, 50 }, { 0, 10 }, { -5, 10 }, { 30000, 350 } })
        EXPECT_EQ(ScoreZoomNum(percent), num) << percent;
    EXPECT_EQ(WheelScrollStep(-120), -40);
    EXPECT_EQ(WheelScrollStep(8), 2);
    EXPECT_EQ(WheelScrollStep(-2), 0);
}

class ScoreWindowTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }

    // Starts the window and puts a work of `voices` voices of `bars` bars
    // of four quarter notes in place of the empty one.
    Tgrundwindow& StartWith(int voices, int bars)
    {
        // As the program's start does: the pictures compared below are of
        // music glyphs, not of the boxes a missing font falls back to.
        RegisterMusicFont();
        Tgrundwindow& w = Start();
        w.resize(900, 600);
        test::ReplaceWithQuarterVoices(CurrentWork(), voices, bars);
        Cursor = TCursorState();
        Cursor.Elak = 0;
        FreeListWithItems(&ActiveBuffer());
        Modes.InputMode = 1;
        w.screen_invalidate();
        QCoreApplication::processEvents();
        return w;
    }

    // The state the refresh gives an action (a command whose form is not
    // installed stays greyed).
    static bool Enabled(Tgrundwindow& w, const char* name)
    {
        QAction* a = w.FindAction(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        if (a && a->property("mvdNoForm").toBool()) {
            EXPECT_FALSE(a->isEnabled()) << name;
        }
        return a && a->property("mvdWanted").toBool();
    }

    static void Settle() { test::SettleWindow(); }
    static QImage Shown(Tgrundwindow& w) { return test::ShownScore(w); }
    static QImage FullRepaint(Tgrundwindow& w) { return test::FullScoreRepaint(w); }

    static void Cursorkey(Tgrundwindow& w, const char* handler, bool shift)
    {
        Modes.ExtendSelection = shift ? 1 : 0;
        w.CursorCommand(handler);
        Modes.ExtendSelection = 0;
    }
};

TEST_F(ScoreWindowTest, ZoomSelectorKeepsTheZoomOnTextWithoutDigits)
{
    Tgrundwindow& w = StartWith(1, 2);
    w.ZoomBoxChange(QStringLiteral("135 %"));
    EXPECT_EQ(WorkHeader().ViewSettings.Zoom, 135);
    EXPECT_EQ(w.ZoomBox->currentText(), QStringLiteral("135%"));
    EXPECT_EQ(w.notenscroll->notenwindow->ZoomNum, 68);
    for (const char* text : { "abc", "" }) {
        w.ZoomBoxChange(QString::fromLatin1(text));
        EXPECT_EQ(WorkHeader().ViewSettings.Zoom, 135);
        EXPECT_EQ(w.ZoomBox->currentText(), QStringLiteral("135%"));
    }
}

TEST_F(ScoreWindowTest, TypingIntoTheZoomSelectorLeavesTheScoreAlone)
{
    // Digits are note and symbol keys in the score; in the zoom field they
    // are a zoom.
    Tgrundwindow& w = StartWith(1, 2);
    w.SelectSymbol();
    WorkHeader().ViewSettings.Zoom = 100;
    // The working time stands still: on a busy machine a second may pass
    // between two commands, and the voice would count it.
    const auto now = std::chrono::steady_clock::now();
    w.Clock = [now] { return now; };
    w.LastCommandTime = now;
    const uint32_t digest = ComputeWorkChecksum(CurrentWork());
    // The view's own state (zoom, scroll position) may follow the window,
    // which a busy machine lays out late; the music must not change.
    const auto view = WorkHeader().ViewSettings;
    QLineEdit* field = w.ZoomBox->lineEdit();
    // The field takes the keyboard from the key actions when it gets the
    // focus, which needs the window active: on a busy machine that comes late.
    w.activateWindow();
    field->setFocus();
    QElapsedTimer clock;
    clock.start();
    while (!field->hasFocus() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(field->hasFocus()) << "the zoom field has the keyboard";
    field->clear();
    unsigned long time = 1000;
    for (const auto& [key, text, evdev] : std::vector<std::tuple<int, QString, quint32>> {
             { Qt::Key_1, "1", 2 }, { Qt::Key_5, "5", 6 }, { Qt::Key_0, "0", 11 }, { Qt::Key_Return, "\r", 28 } })
        for (QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent event(type, key, Qt::NoModifier, evdev + 8, 0, 0, text);
            event.setTimestamp(time += 10);
            QApplication::sendEvent(field, &event);
        }
    QCoreApplication::processEvents();
    EXPECT_EQ(WorkHeader().ViewSettings.Zoom, 150);
    EXPECT_EQ(w.ZoomBox->currentText(), QStringLiteral("150%"));
    WorkHeader().ViewSettings = view;
    EXPECT_EQ(ComputeWorkChecksum(CurrentWork()), digest) << "apart from the view, the work is unchanged";
}

TEST_F(ScoreWindowTest, AZoomFillsTheWindowAtOnceAndTabsShowTheirViewsZoom)
{
    Tgrundwindow& w = StartWith(1, 40);
    w.ZoomBoxChange(QStringLiteral("75%"));
    QCoreApplication::processEvents();
    // the visible width in model units is taken at the new scale
    const int width = w.notenscroll->viewport()->width();
    EXPECT_NEAR(ViewState.VisibleArea.Right, width * 250 / 38, 250 / 38 + 1);

    test::AddPageLayout(CurrentWork(), "Seiten", 1);
    LayoutList()[0]->ZoomPercent = 80;
    WorkHeader().ViewSettings.Zoom = 120;
    w.FillLayoutTabSet(0);
    ASSERT_EQ(w.LayoutTabs->Count(), 2);
    bool allow = false;
    Modes.CommandBusy = true;
    w.LOtabsetChange(1, allow);
    EXPECT_EQ(w.ViewToShow, -1) << "a change while a command runs does nothing";
    Modes.CommandBusy = false;
    w.LOtabsetChange(1, allow);
    EXPECT_EQ(Cursor.CurrentLayout, 0);
    EXPECT_EQ(w.ZoomBox->currentText(), QStringLiteral("80%"));
    w.LOtabsetChange(0, allow);
    EXPECT_EQ(Cursor.CurrentLayout, -1);
    EXPECT_EQ(w.ZoomBox->currentText(), QStringLiteral("120%"));
    // refilling the tabs switches nothing
    w.FillingLayoutTabs = true;
    w.LOtabsetChange(1, allow);
    EXPECT_EQ(Cursor.CurrentLayout, -1);
    w.FillingLayoutTabs = false;
}

TEST_F(ScoreWindowTest, PageCommandsMoveThroughTheLayoutAndThePageButtonFollows)
{
    Tgrundwindow& w = StartWith(4, 60);
    const int layout = AppendNewLayout();
    Cursor.CurrentLayout = -1;
    const int pages = CountPages(LayoutList()[layout]->Items);
    ASSERT_GE(pages, 3);
    w.FillLayoutTabSet(0);
    bool allow = false;
    w.LOtabsetChange(layout + 1, allow);
    ASSERT_EQ(Cursor.CurrentLayout, layout);
    const QString last = QString::number(pages);
    const struct {
        int Command;
        QString Shown;
    } steps[] = { { 0, "1" }, { 1, "1" }, { 2, "2" }, { 3, last }, { 2, last }, { 1, QString::number(pages - 1) },
        { 0, "1" } };
    for (const auto& step : steps) {
        w.LayoutPageCommand(step.Command);
        EXPECT_EQ(w.btn_Seite->text(), step.Shown) << step.Command;
        EXPECT_EQ(LayoutList()[layout]->Items[Cursor.aktzeile]->Kind, ItemSystemLine) << "the cursor on a line";
    }
    // the concept view has no pages: the button keeps its number
    w.LOtabsetChange(0, allow);
    w.LayoutPageCommand(2);
    EXPECT_EQ(w.btn_Seite->text(), QStringLiteral("1"));
}

// A stored layout may hold a system line without bars: choosing its tab
// from the concept view drops the line and shows the layout.
TEST_F(ScoreWindowTest, ALayoutLineWithoutBarsIsDroppedWhenItsTabIsChosen)
{
    Tgrundwindow& w = StartWith(2, 12);
    const int layout = AppendNewLayout();
    TLayoutItemList& items = LayoutList()[layout]->Items;
    const auto lineCount = [&] {
        return std::count_if(
            items.begin(), items.end(), [](const auto& item) { return item->Kind == ItemSystemLine; });
    };
    const auto lines = lineCount();
    ASSERT_GE(lines, 2);
    int second = 0;
    for (int seen = 0; seen < 2; ++second)
        seen += items[second]->Kind == ItemSystemLine ? 1 : 0;
    auto empty = std::make_unique<TLayoutItem>();
    empty->Kind = ItemSystemLine;
    empty->Payload = TSystemLine {};
    items.Insert(second, std::move(empty));
    Cursor.CurrentLayout = -1;
    w.FillLayoutTabSet(0);
    TMessageService::Instance().ClearShown();
    bool allow = false;
    w.LOtabsetChange(layout + 1, allow);
    Settle();
    EXPECT_EQ(Cursor.CurrentLayout, layout);
    EXPECT_EQ(lineCount(), lines);
    for (const auto& item : items)
        if (const TSystemLine* line = item->As<TSystemLine>()) {
            EXPECT_FALSE(line->BarEntries.empty());
        }
    EXPECT_GE(Cursor.aktzeile, 0);
    EXPECT_LT(Cursor.aktzeile, items.Count());
    EXPECT_TRUE(TMessageService::Instance().Shown().empty());
}

TEST_F(ScoreWindowTest, PressesWithin350MillisecondsOpenTheParametersOnce)
{
    Tgrundwindow& w = StartWith(1, 2);
    std::chrono::steady_clock::time_point now {};
    w.Clock = [&now] { return now; };
    int opened = 0;
    w.parameter_Action = [&opened] { ++opened; };
    w.notenwindowMouseDown(QPoint(10, 10), Qt::NoModifier);
    now += std::chrono::milliseconds(300);
    w.notenwindowMouseDown(QPoint(10, 10), Qt::NoModifier);
    EXPECT_EQ(opened, 1);
    now += std::chrono::milliseconds(400);
    w.notenwindowMouseDown(QPoint(10, 10), Qt::NoModifier);
    EXPECT_EQ(opened, 1);
    // Qt's double-click event is one more press of the same rule
    now += std::chrono::milliseconds(100);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(w.notenscroll->viewport(), &dbl);
    EXPECT_EQ(opened, 2);
}

TEST_F(ScoreWindowTest, BarScrollBarAndWheelFollowTheContent)
{
    Tgrundwindow& w = StartWith(1, 2);
    EXPECT_TRUE(w.TaktScrollBar1->isHidden());
    Tgrundwindow& big = StartWith(12, 8);
    EXPECT_FALSE(big.TaktScrollBar1->isHidden());
    EXPECT_EQ(big.TaktScrollBar1->maximum(), 7);
    QScrollBar* vertical = big.notenscroll->verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 40) << "twelve staves are taller than the window";
    vertical->setValue(0);
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(big.notenscroll->viewport(), &wheel);
    EXPECT_EQ(vertical->value(), 40);
    // a paint while NoUpdate is set draws nothing
    const int painted = big.PaintCount;
    Modes.NoUpdate = true;
    big.notenscroll->viewport()->repaint();
    EXPECT_EQ(big.PaintCount, painted);
    Modes.NoUpdate = false;
    big.notenscroll->viewport()->repaint();
    EXPECT_GT(big.PaintCount, painted);
}

TEST_F(ScoreWindowTest, ShiftWidensAndNarrowsTheSelection)
{
    Tgrundwindow& w = StartWith(1, 8);
    w.SelectSymbol();
    for (int i = 0; i < 3; ++i)
        Cursorkey(w, "NextNoteExecute", true);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 4u);
    Cursorkey(w, "PrevNoteExecute", true);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 3u);
    EXPECT_FALSE(w.IsSymbolSelected(0, 0, 3));
    EXPECT_TRUE(w.IsSymbolSelected(0, 0, 2));
    // without Shift the selection follows the cursor alone
    Cursorkey(w, "NextNoteExecute", false);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 1u);
    // Shift+Ctrl+Home from element 3 of bar 5: bars 0..4 and elements 0..2
    Cursor.Taak = 5;
    Cursor.Elak = 3;
    w.SelectSymbol();
    Cursorkey(w, "VeryAllFirstSymbolExecute", true);
    EXPECT_EQ(Cursor.Taak, 0);
    EXPECT_EQ(Cursor.Elak, 0);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 5u * 4 + 3 + 1);
    EXPECT_TRUE(w.IsSymbolSelected(0, 5, 2));
    EXPECT_TRUE(w.IsSymbolSelected(0, 5, 3));
    EXPECT_FALSE(w.IsSymbolSelected(0, 6, 0));
    // "Auswahl Takt" twice holds each element once
    FreeListWithItems(&ActiveBuffer());
    w.EditauswahltaktActnExecute();
    w.EditauswahltaktActnExecute();
    EXPECT_EQ(ActiveBuffer().Entries.size(), 4u);
    w.EditauswahlstimmeActnExecute();
    EXPECT_EQ(ActiveBuffer().Entries.size(), 32u);
}

TEST_F(ScoreWindowTest, CursorCommandsChangeTheInputModeAtTheEnds)
{
    Tgrundwindow& w = StartWith(1, 2);
    // Right in note entry on a symbol after the last note returns to it
    TBar* last = CurrentWork().VoiceList[0]->Bars[1];
    test::AddViewSymbol(last, 120, KindDynamics, 10);
    Cursor.Taak = 1;
    Cursor.Elak = 3;
    Modes.InputMode = 0;
    Cursorkey(w, "NextSymbolExecute", false);
    ASSERT_EQ(Cursor.Elak, 4);
    Modes.InputMode = 0;
    Cursorkey(w, "NextNoteExecute", false);
    EXPECT_EQ(Cursor.Elak, 3);
    // Left from note entry returns to view mode
    Modes.InputMode = 0;
    Cursorkey(w, "PrevNoteExecute", false);
    EXPECT_EQ(Modes.InputMode, 1);
}

TEST_F(ScoreWindowTest, SelectedElementChoosesTheKeyboardLayoutAndSoundsChords)
{
    Tgrundwindow& w = StartWith(1, 2);
    TBar* bar = CurrentWork().VoiceList[0]->Bars[0];
    test::AddViewSymbol(bar, 40, KindChordSymbol, 10);
    const int chord = bar->Elements.Count() - 1;
    Modes.InputMode = 1;
    w.SelectSymbol(0, 0, chord, 0, true);
    EXPECT_EQ(Modes.KeyLayout, 5);
    w.SelectSymbol(0, 0, 0, 0, true);
    EXPECT_EQ(Modes.KeyLayout, w.DefaultKeyLayout());

    // listening bit 4: the notes within 4 units sound with the selected one
    test::AddViewNote(bar, 2, 4, 25);
    std::vector<int> played;
    MidiHooks().PlayVoiceNote = [&played](int, int, int element) { played.push_back(element); };
    CurrentWork().ParameterSet.Stored[1340] = 16;
    Modes.InputMode = 0;
    w.SelectSymbol(0, 0, 0, 0, true);
    EXPECT_EQ(played, (std::vector<int> { bar->Elements.Count() - 1 }));
    played.clear();
    w.PlaybackActive = true;
    w.SelectSymbol(0, 0, 0, 0, true);
    EXPECT_TRUE(played.empty());
    w.PlaybackActive = false;
    bar->Header.Clef = 12;
    w.SelectSymbol(0, 0, 0, 0, true);
    EXPECT_TRUE(played.empty());
}

TEST_F(ScoreWindowTest, CommandStateFollowsTheClefOfTheCursorBar)
{
    Tgrundwindow& w = StartWith(2, 2);
    CurrentWork().VoiceList[1]->Header.TemplateVoice = 0;
    const struct {
        int Clef;
        bool Playback;
        bool Transcribe;
    } cases[] = { { 0, true, true }, { 10, false, false }, { 11, false, false }, { 12, true, false },
        { 13, true, false }, { 14, true, false } };
    QToolBar* midi = w.findChild<QToolBar*>(QStringLiteral("AdvBarMidi"));
    ASSERT_NE(midi, nullptr);
    for (const auto& c : cases) {
        for (int v = 0; v < 2; ++v)
            CurrentWork().VoiceList[v]->Bars[0]->Header.Clef = static_cast<uint8_t>(c.Clef);
        Cursor.Stiak = 1;
        w.UpdateActionStates();
        EXPECT_EQ(!midi->isHidden(), c.Playback) << c.Clef;
        EXPECT_EQ(Enabled(w, "Wiedergabe_Actn"), c.Playback) << c.Clef;
        EXPECT_EQ(Enabled(w, "Transkription_Clubmodell_Actn"), c.Transcribe) << c.Clef;
        EXPECT_EQ(Enabled(w, "Trans_takt_neu_actn"), c.Clef >= 13) << c.Clef;
        // the work refresh enables the transcriptions in all but accordion bars
        w.anzeige_aktualisieren();
        EXPECT_EQ(Enabled(w, "Transkription_Clubmodell_Actn"), c.Clef < 13) << c.Clef;
    }
}

TEST_F(ScoreWindowTest, StatusPanelsAndKeysOfTheRefresh)
{
    Tgrundwindow& w = StartWith(3, 14);
    TWork& work = CurrentWork();
    work.Header.Title = "Suite";
    work.VoiceList[0]->Header.TemplateVoice = 2;
    work.VoiceList[2]->Bars[11]->Header.BarNumber = 10;
    work.VoiceList[2]->Bars[5]->Header.SectionFlags = 1;
    Cursor.Stiak = 2;
    Cursor.Taak = 11;
    w.UpdateActionStates();
    EXPECT_EQ(w.StatusPanel(0), QStringLiteral("Suite"));
    EXPECT_EQ(w.StatusPanel(1), QStringLiteral("[Stimme Nr. 3] (Vorlage)"));
    EXPECT_EQ(w.StatusPanel(2), QStringLiteral("§12  #10"));
    EXPECT_EQ(w.StatusPanel(3), QStringLiteral("2. Satz"));
    // a negative bar is raised to 0; an invalid voice stops early
    Cursor.Taak = -4;
    w.UpdateActionStates();
    EXPECT_EQ(Cursor.Taak, 0);
    Cursor.Stiak = 7;
    Cursor.Taak = -4;
    w.UpdateActionStates();
    EXPECT_EQ(Cursor.Taak, -4);
    Cursor = TCursorState();
    // many refreshes leave one secondary key on the delete command
    for (int i = 0; i < 5; ++i)
        w.UpdateActionStates();
    TAction* del = nullptr;
    for (TAction* a : w.KeyActions.Lists[MenuList].Actions)
        if (a->Name == "edit_deleteactn")
            del = a;
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->SecondaryShortCuts, (std::vector<TShortCut> { VK_BACK }));
    Modes.InputMode = 3;
    w.UpdateActionStates();
    w.UpdateActionStates();
    EXPECT_EQ(w.KeyActions.NextPositionAction->ShortCut, VK_SPACE);
    EXPECT_EQ(w.KeyActions.NextPositionAction->SecondaryShortCuts, (std::vector<TShortCut> { VK_TAB }));
    EXPECT_TRUE(del->SecondaryShortCuts.empty());
}

TEST_F(ScoreWindowTest, ShownVoicesCycleThroughTheLinkedVoices)
{
    Tgrundwindow& w = StartWith(4, 2);
    TWork& work = CurrentWork();
    work.VoiceList[1]->Header.TemplateVoice = 0;
    work.VoiceList[2]->Header.TemplateVoice = 0;
    Cursor.Stiak = 1;
    Cursor.Syzeizeiger = 1;
    auto shown = [&work] {
        std::vector<int> voices;
        for (int i = 0; i < work.ConceptSystemDef.Staves.Count(); ++i)
            voices.push_back(work.ConceptSystemDef.Staves[i]->Voice);
        return voices;
    };
    w.btn_aktstClick();
    EXPECT_EQ(shown(), (std::vector<int> { 1 }));
    w.btn_aktstClick();
    EXPECT_EQ(shown(), (std::vector<int> { 1, 0, 2 }));
    w.btn_aktstClick();
    EXPECT_EQ(shown(), (std::vector<int> { 1, 0, 2, 3 }));
    // a voice without links cycles between itself and all
    Cursor.Stiak = 3;
    Cursor.Syzeizeiger = 3;
    w.btn_aktstClick();
    EXPECT_EQ(shown(), (std::vector<int> { 3 }));
    w.btn_aktstClick();
    EXPECT_EQ(shown(), (std::vector<int> { 3, 0, 1, 2 }));
}

TEST_F(ScoreWindowTest, StaffStepsKeepTheTimePosition)
{
    Tgrundwindow& w = StartWith(1, 6);
    TVoice* shorter = test::AddViewVoice(CurrentWork(), "kurz");
    for (int b = 0; b < 3; ++b) {
        TBar* bar = test::AddViewBar(shorter);
        for (int n = 0; n < 4; ++n)
            test::AddViewNote(bar, 1 + 32 * n, 4, 18 + n);
    }
    Cursor.Taak = 2;
    Cursor.Elak = 2;
    w.StimmeNEXTactnExecute();
    EXPECT_EQ(Cursor.Stiak, 1);
    EXPECT_EQ(Cursor.Taak, 2);
    EXPECT_EQ(Cursor.Elak, 2);
    EXPECT_TRUE(w.IsSymbolSelected(1, 2, 2));
    w.StimmeNEXTactnExecute(); // clamped at the last staff
    EXPECT_EQ(Cursor.Stiak, 1);
    w.StimmePREVactnExecute();
    Cursor.Taak = 5;
    Cursor.Elak = 0;
    w.StimmeNEXTactnExecute();
    EXPECT_EQ(Cursor.Taak, 2);
    EXPECT_EQ(Cursor.Elak, 3);
}

TEST_F(ScoreWindowTest, ACursorWalkThatScrollsTheLineShowsTheWholeLine)
{
    // Marks drawn near the right edge scroll the line on; what the window
    // shows then is what a full repaint gives, across the whole width.
    Tgrundwindow& w = StartWith(1, 40);
    QCoreApplication::processEvents();
    const TScoreViewContext& view = *w.ScoreView;
    int scrolls = 0;
    for (int step = 0; step < 48; ++step) {
        const int firstBar = view.FirstBar;
        w.CursorCommand("NextNoteExecute");
        Settle();
        if (view.FirstBar == firstBar)
            continue;
        ++scrolls;
        const TBarColumn& last = *view.BarColumns.Last();
        EXPECT_GE(int64_t { last.X } + ColumnWidth(last), ViewState.VisibleArea.Right) << "step " << step;
        const QImage shown = w.notenscroll->viewport()->grab().toImage();
        MainWindowHooks().InvalidateScoreWindow();
        EXPECT_TRUE(shown == w.notenscroll->viewport()->grab().toImage()) << "step " << step;
    }
    EXPECT_GE(scrolls, 2);
}

TEST_F(ScoreWindowTest, AScrollWhileMarkingRepaintsTheWholeLine)
{
    // The line restarts at the last bar; painting the cursor at its left
    // end scrolls the line back, and the picture must follow the marks. In
    // a short work the scroll meets bar 0 with the last bar still in view.
    for (const int bars : { 40, 3 }) {
        Tgrundwindow& w = StartWith(2, bars);
        QCoreApplication::processEvents();
        w.CursorCommand("VeryAllLastSymbolExecute");
        Settle();
        const TScoreViewContext& view = *w.ScoreView;
        ASSERT_EQ(Cursor.Taak, bars - 1);
        ASSERT_LT(view.FirstBar, bars - 1) << "the line scrolled back from the last bar";
        if (bars == 3) {
            EXPECT_EQ(view.BarColumns.First()->Bar, 0);
            EXPECT_EQ(view.BarColumns.First()->X, view.LineStartX) << "bar 0 right behind the line start";
        }
        const QImage shown = w.notenscroll->viewport()->grab().toImage();
        MainWindowHooks().InvalidateScoreWindow();
        const QImage full = w.notenscroll->viewport()->grab().toImage();
        EXPECT_TRUE(shown == full) << bars << " bars: the window keeps a picture of the line before the scroll";
    }
}

// The bar scroll bar moved on, the line starts with a later bar: a click on
// a note of the first bar shown in whole, or of a bar further right, puts
// the cursor there and leaves the line where it is, the note under the
// mouse. A step of the cursor out of the line still takes it along.
TEST_F(ScoreWindowTest, AClickOnAShownNoteNeverScrollsTheLine)
{
    Tgrundwindow& w = StartWith(1, 40);
    Settle();
    w.TaktScrollBar1->setValue(15);
    Settle();
    TScoreViewContext& view = *w.ScoreView;
    const int firstShown = view.BarColumns.First()->Bar;
    const int whole = firstShown + 1; // the first column may start behind the line start
    const int lastShown = view.BarColumns.Last()->Bar - 1;
    ASSERT_GT(firstShown, 0);
    ASSERT_GT(lastShown, whole);
    for (const auto& [bar, element] : std::vector<std::pair<int, int>> {
             { whole, 0 }, { whole, 1 }, { whole, 3 }, { lastShown, 3 }, { whole, 0 } }) {
        SCOPED_TRACE("bar " + std::to_string(bar) + " element " + std::to_string(element));
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(ElementPressPoint(view, 0, bar, element, x, y));
        test::ClickScoreAt(w, QPoint(x, y));
        Settle();
        EXPECT_EQ(Cursor.Taak, bar);
        EXPECT_EQ(Cursor.Elak, element);
        EXPECT_EQ(view.BarColumns.First()->Bar, firstShown) << "the line stays";
        int32_t xAfter = 0;
        int32_t yAfter = 0;
        ASSERT_TRUE(ElementPressPoint(view, 0, bar, element, xAfter, yAfter));
        EXPECT_EQ(xAfter, x) << "the note stays under the mouse";
    }
    for (int step = 0; step < 8 && Cursor.Taak >= firstShown; ++step) {
        w.CursorCommand("PrevNoteExecute");
        Settle();
    }
    EXPECT_LT(view.BarColumns.First()->Bar, firstShown) << "the cursor leaving the line takes it along";
}

// Opens the layout fixture in its page view, the cursor on the first
// element of the first system line's first bar, first staff; false when it
// did not open.
bool OpenFixtureOnItsPage(Tgrundwindow& w)
{
    w.resize(1100, 760);
    const std::string fixture = std::string(MVD_SOURCE_DIR) + "/bench/fixtures/layout-work.mvd";
    if (!w.CMWerkladen(fixture))
        return false;
    bool allow = false;
    w.LOtabsetChange(1, allow);
    if (Cursor.CurrentLayout != 0)
        return false;
    w.notenscroll->setFocus();
    const TLayoutItemList& items = LayoutList()[0]->Items;
    int line = 0;
    while (line < items.Count() && items[line]->Kind != ItemSystemLine)
        ++line;
    if (line >= items.Count())
        return false;
    Cursor.aktzeile = line;
    Cursor.LO_taktzeiger = 0;
    Cursor.Syzeizeiger = 0;
    Cursor.Stiak = 0;
    Cursor.Taak = items[line]->As<TSystemLine>()->BarEntries[0].Bar;
    Cursor.Elak = 0;
    w.invalid_noten(0);
    FreeListWithItems(&ActiveBuffer());
    w.SelectSymbol();
    // settled: scroll bars shown, the page composed for the final size
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    return true;
}

TEST_F(ScoreWindowTest, KeysInThePageViewOfTheFixtureKeepThePageInPlace)
{
    // A window wider than the page centres the paper; walking the cursor
    // across barlines and back repaints the page where it stood.
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenFixtureOnItsPage(w));
    w.notenscroll->viewport()->grab();
    QCoreApplication::processEvents();
    const QImage start = w.notenscroll->viewport()->grab().toImage();
    const int bar = Cursor.Taak;
    const int element = Cursor.Elak;
    unsigned long time = 1000;
    auto send = [&w, &time](int key, quint32 evdev) {
        for (QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent event(type, key, Qt::NoModifier, evdev + 8, 0, 0);
            event.setTimestamp(time += 10);
            QApplication::sendEvent(w.notenscroll, &event);
        }
        QCoreApplication::processEvents();
    };
    for (int step = 0; step < 6; ++step)
        send(Qt::Key_Right, 106);
    EXPECT_NE(Cursor.Taak, bar) << "the walk crossed a barline";
    for (int step = 0; step < 6; ++step)
        send(Qt::Key_Left, 105);
    ASSERT_EQ(Cursor.Taak, bar);
    ASSERT_EQ(Cursor.Elak, element);
    EXPECT_TRUE(start == w.notenscroll->viewport()->grab().toImage()) << "back at the start, the page looks as before";
}

// Records the regions the viewport is asked to paint.
using test::TPaintLog;

TEST_F(ScoreWindowTest, CursorStepsRepaintTheirMarksOnlyAndShowWhatAFullRepaintShows)
{
    // Steps within a bar and across bars of the line, a selection widened
    // and narrowed, staff steps: each repaints little of the window, and
    // the window then shows what a repaint of everything shows.
    Tgrundwindow& w = StartWith(3, 6);
    w.SelectSymbol();
    Settle();
    const TScoreViewContext& view = *w.ScoreView;
    TPaintLog log;
    w.notenscroll->viewport()->installEventFilter(&log);
    const int64_t viewport = int64_t { w.notenscroll->viewport()->width() } * w.notenscroll->viewport()->height();
    const struct {
        const char* Handler;
        bool Shift;
    } steps[] = { { "NextNoteExecute", false }, { "NextNoteExecute", true }, { "NextNoteExecute", true },
        { "PrevNoteExecute", true }, { "lastSymbolExecute", false }, { "NextNoteExecute", false },
        { "Down", false }, { "FirstSymbolExecute", false }, { "PrevNoteExecute", false }, { "Up", false },
        { "NextSymbolExecute", true }, { "PrevsymbolExecute", false } };
    for (const auto& step : steps) {
        const int firstBar = view.FirstBar;
        log.Pixels = 0;
        if (std::string_view(step.Handler) == "Down")
            w.StimmeNEXTactnExecute();
        else if (std::string_view(step.Handler) == "Up")
            w.StimmePREVactnExecute();
        else
            Cursorkey(w, step.Handler, step.Shift);
        Settle();
        ASSERT_EQ(view.FirstBar, firstBar) << step.Handler << ": the steps stay on the line";
        EXPECT_LT(log.Pixels, viewport / 8) << step.Handler;
        const QImage shown = Shown(w);
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(shown == FullRepaint(w)) << step.Handler << (step.Shift ? " with Shift" : "");
    }
}

TEST_F(ScoreWindowTest, PageCursorStepsAcrossBarLinesRepaintTheirMarksOnly)
{
    // On a page of a layout: steps within a bar and across the bar lines of
    // the current system line, a selection widened over a bar line and
    // narrowed, each repaint little of the window and leave it showing what
    // a repaint of everything shows. Walking on to the next system line
    // redraws the page, and it shows the same.
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenFixtureOnItsPage(w));
    Settle();
    TPaintLog log;
    w.notenscroll->viewport()->installEventFilter(&log);
    const int64_t viewport = int64_t { w.notenscroll->viewport()->width() } * w.notenscroll->viewport()->height();
    const int line = Cursor.aktzeile;
    const struct {
        const char* Handler;
        bool Shift;
    } steps[] = { { "NextNoteExecute", false }, { "lastSymbolExecute", false }, { "NextNoteExecute", false },
        { "PrevNoteExecute", false }, { "NextNoteExecute", true }, { "NextNoteExecute", true },
        { "PrevNoteExecute", true }, { "PrevNoteExecute", true }, { "NextSymbolExecute", false },
        { "PrevsymbolExecute", false }, { "lastSymbolExecute", false }, { "NextNoteExecute", false },
        { "FirstSymbolExecute", false }, { "PrevNoteExecute", false } };
    int crossings = 0;
    for (const auto& step : steps) {
        const std::string what = std::string(step.Handler) + (step.Shift ? " with Shift" : "");
        const int bar = Cursor.Taak;
        log.Pixels = 0;
        Cursorkey(w, step.Handler, step.Shift);
        Settle();
        ASSERT_EQ(Cursor.aktzeile, line) << what << ": the steps stay on the system line";
        crossings += Cursor.Taak != bar ? 1 : 0;
        EXPECT_LT(log.Pixels, viewport / 8) << what;
        const QImage shown = Shown(w);
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(shown == FullRepaint(w)) << what;
    }
    EXPECT_GE(crossings, 4);
    FreeListWithItems(&ActiveBuffer());
    for (int step = 0; step < 200 && Cursor.aktzeile == line; ++step)
        Cursorkey(w, "NextNoteExecute", false);
    Settle();
    ASSERT_NE(Cursor.aktzeile, line) << "the walk reached the next system line";
    const QImage shown = Shown(w);
    EXPECT_TRUE(shown == FullRepaint(w)) << "on the next system line";
}

TEST_F(ScoreWindowTest, ScrollsMoveTheKeptPictureAndDrawOnlyWhatCameIntoView)
{
    // Staff steps that scroll the window to the cursor staff, wheel notches
    // each followed by a cursor step (whose marks are put back from the
    // moved picture), and a step followed by a notch before the window
    // paints: the window then shows what a full repaint shows, and a notch
    // draws a strip only.
    Tgrundwindow& w = StartWith(12, 4);
    w.SelectSymbol();
    Settle();
    QWidget* viewport = w.notenscroll->viewport();
    QScrollBar* vertical = w.notenscroll->verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 200) << "taller than the window";
    TPaintLog log;
    viewport->installEventFilter(&log);
    const int64_t whole = int64_t { viewport->width() } * viewport->height();
    const auto wheel = [viewport](int delta) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    const auto same = [&w](const std::string& what) {
        const QImage shown = Shown(w);
        EXPECT_TRUE(shown == FullRepaint(w)) << what;
    };
    for (int step = 0; step < 9; ++step) {
        w.StimmeNEXTactnExecute();
        Settle();
        same("staff step " + std::to_string(step));
    }
    EXPECT_GT(vertical->value(), 0) << "the staff steps scrolled";
    for (const int delta : { -120, -120, 120, 120, -360 }) {
        const int before = vertical->value();
        log.Pixels = 0;
        wheel(delta);
        Settle();
        ASSERT_NE(vertical->value(), before);
        EXPECT_LT(log.Pixels, whole / 2) << delta;
        Cursorkey(w, "NextNoteExecute", false);
        Settle();
        same("wheel " + std::to_string(delta) + ", then a step");
    }
    Cursorkey(w, "NextNoteExecute", false);
    wheel(120);
    Settle();
    same("a step, then a notch");
}

TEST_F(ScoreWindowTest, AStepThatDropsTheEmptyLastBarTakesItOffTheLine)
{
    // The cursor stepping removes empty bars at the end of the voice: the
    // line must not keep showing them.
    Tgrundwindow& w = StartWith(2, 2);
    test::AddViewBar(VoiceList()[0]);
    w.screen_invalidate();
    Settle();
    const TScoreViewContext& view = *w.ScoreView;
    ASSERT_EQ(view.BarColumns.Last()->Bar, 2);
    Cursorkey(w, "NextNoteExecute", false);
    Settle();
    EXPECT_EQ(VoiceList()[0]->Bars.Count(), 2);
    EXPECT_EQ(view.BarColumns.Last()->Bar, 1);
    const QImage shown = Shown(w);
    w.screen_invalidate();
    Settle();
    EXPECT_TRUE(shown == Shown(w)) << "the window shows what a fresh layout shows";
}

TEST_F(ScoreWindowTest, ColouredLayersShowAtOnce)
{
    // The colours are the notation's: toggling them redraws it.
    Tgrundwindow& w = StartWith(1, 4);
    ViewState.LayerColours[0] = 0x0000FF;
    Settle();
    const QImage plain = FullRepaint(w);
    w.btn_ebfarbenClick();
    Settle();
    const QImage coloured = Shown(w);
    EXPECT_FALSE(coloured == plain);
    EXPECT_TRUE(coloured == FullRepaint(w));
}


// Digits (note value), note letters and the relative place (Ctrl+Num + and
// -) on a note in the middle of the line, each pressed in turn: the key
// lays out its bar's column again, not the line, and the window then shows
// what a repaint of everything shows, also where the bar's new width moved
// the picture of the bars behind it. The same on the line's first column
// and on the column before the last, whose move takes bars over the
// window's edge.
TEST_F(ScoreWindowTest, EditKeysLayOutTheirBarAndShowWhatAFullRepaintShows)
{
    Tgrundwindow& w = StartWith(3, 8);
    Cursor.Stiak = 1;
    Cursor.Syzeizeiger = 1;
    w.notenscroll->setFocus();
    Settle();
    const TScoreViewContext& view = *w.ScoreView;
    ASSERT_GT(view.BarColumns.Count(), 5);
    const int lastBar = view.BarColumns.Last()->Bar;
    const test::TNamedKey keys[] = {
        { "5", Qt::Key_5, 6, Qt::NoModifier, "5" },
        { "4", Qt::Key_4, 5, Qt::NoModifier, "4" },
        { "3", Qt::Key_3, 4, Qt::NoModifier, "3" },
        { "d", Qt::Key_D, 32, Qt::NoModifier, "d" },
        { "c", Qt::Key_C, 46, Qt::NoModifier, "c" },
        { "Ctrl+Num +", Qt::Key_Plus, 78, Qt::ControlModifier | Qt::KeypadModifier, "" },
        { "Ctrl+Num +", Qt::Key_Plus, 78, Qt::ControlModifier | Qt::KeypadModifier, "" },
        { "Ctrl+Num -", Qt::Key_Minus, 74, Qt::ControlModifier | Qt::KeypadModifier, "" },
        { "Ctrl+Num +", Qt::Key_Plus, 78, Qt::ControlModifier | Qt::KeypadModifier, "" },
        { "4", Qt::Key_4, 5, Qt::NoModifier, "4" },
    };
    for (const int bar : { 3, 0, lastBar - 1 }) {
        SCOPED_TRACE(testing::Message() << "bar " << bar);
        Cursor.Taak = bar;
        Cursor.Elak = 1;
        w.SelectSymbol();
        w.SetInputMode(1, 2, w.InputOctave, w.KeyLayoutForCursorBar());
        Settle();
        int widthChanges = 0;
        for (const test::TNamedKey& key : keys) {
            const TBarColumn* last = view.BarColumns.Last();
            const int32_t lastX = last->X;
            const uint64_t before = ComputeWorkDigest(CurrentWork());
            test::TypeScoreKey(w, key.Key, key.Evdev, key.Mods, QString::fromLatin1(key.Text));
            // A new width moves the picture of the bars behind, also where
            // the key's command lays its bar out more than once before the
            // paint (the line's first column is drawn with them).
            int index = 0;
            while (index < view.BarColumns.Count() && view.BarColumns.At(index)->Bar != Cursor.Taak)
                ++index;
            const TBarColumn* behind = view.BarColumns.At(index + 2);
            const int x = behind ? static_cast<int>(int64_t { behind->X } * view.ZoomNum / view.ZoomDen) + 2 : 0;
            if (last->X != lastX && behind && x < view.BitmapOrigin.x() + view.Bitmap.width()) {
                EXPECT_TRUE(view.PictureKept.intersects(QRect(x, view.BitmapOrigin.y(), 1, view.Bitmap.height())))
                    << key.Name << ": the bars behind are moved, not drawn";
            }
            Settle();
            EXPECT_NE(ComputeWorkDigest(CurrentWork()), before) << key.Name << ": the key edits the note";
            ASSERT_EQ(view.BarColumns.Last(), last) << key.Name << ": the line is not laid out anew";
            widthChanges += last->X != lastX ? 1 : 0;
            const QImage shown = Shown(w);
            ASSERT_FALSE(shown.isNull());
            EXPECT_TRUE(shown == FullRepaint(w)) << key.Name;
        }
        EXPECT_GE(widthChanges, 5) << "most keys move the bars behind the note";
    }
}

// With a layout's page shown, "Neu..." through its pages: the window then
// shows the new work's line and nothing of the page before, also after a
// note is typed into it.
TEST_F(ScoreWindowTest, ANewWorkShowsNothingOfThePageBefore)
{
    Tgrundwindow& w = Start();
    ASSERT_TRUE(OpenFixtureOnItsPage(w));
    Settle();
    const QImage page = Shown(w);
    answers = { TAnswer::No, TAnswer::No };
    w.RunNewWorkPage = [&w](int number, TNewWorkPageData& data) { return w.ShowNewWorkPage(number, data); };
    const auto accept = [](QDialog& d) { d.accept(); };
    test::TModalQueue<QDialog> pages({ accept, accept, accept, accept });
    w.WerkNeu_ActnExecute();
    EXPECT_TRUE(pages.Done()) << "the four pages of a new work";
    Settle();
    ASSERT_LT(Cursor.CurrentLayout, 0) << "a new work shows its concept line";
    const QImage shown = Shown(w);
    EXPECT_FALSE(shown == page);
    EXPECT_TRUE(shown == FullRepaint(w)) << "after the new work";
    w.notenscroll->setFocus();
    const int elements = GetBar(Cursor.Stiak, Cursor.Taak)->Elements.Count();
    test::TypeScoreKey(w, Qt::Key_C, 46, Qt::NoModifier, QStringLiteral("c"));
    Settle();
    EXPECT_GT(GetBar(Cursor.Stiak, Cursor.Taak)->Elements.Count(), elements) << "the note was typed";
    const QImage typed = Shown(w);
    EXPECT_TRUE(typed == FullRepaint(w)) << "after a note typed";
}

TEST_F(ScoreWindowTest, KeysFromAGermanKeyboardMoveTheCursor)
{
    Tgrundwindow& w = StartWith(1, 4);
    w.SelectSymbol();
    w.notenscroll->setFocus();
    unsigned long time = 1000;
    auto send = [&w, &time](int key, Qt::KeyboardModifiers mods, quint32 evdev) {
        for (QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent event(type, key, mods, evdev + 8, 0, 0);
            event.setTimestamp(time += 10);
            QApplication::sendEvent(w.notenscroll, &event);
        }
        QCoreApplication::processEvents();
    };
    send(Qt::Key_Right, Qt::NoModifier, 106);
    send(Qt::Key_Right, Qt::ShiftModifier, 106);
    EXPECT_EQ(Cursor.Elak, 2);
    EXPECT_EQ(ActiveBuffer().Entries.size(), 2u);
    send(Qt::Key_End, Qt::NoModifier, 107);
    EXPECT_EQ(Cursor.Elak, 3);
    send(Qt::Key_Right, Qt::NoModifier, 106);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(w.StatusPanel(2), QStringLiteral("§2  #2"));
}

} // namespace
} // namespace mvd
