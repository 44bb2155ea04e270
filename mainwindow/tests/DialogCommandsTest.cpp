// The dialog commands in the running window: the commands whose dialog
// comes through a hook stay greyed until it is filled; going to a bar or a
// voice; the voice and bar dialogs with their undo steps; outline marks
// taken back on Cancel; the parameters command on layout items; inserting a
// symbol; the forms without code.
#include "MainWindowTestSupport.h"

#include "../../testsupport/PageLayouts.h"
#include "../../testsupport/ViewWorks.h"

#include "StimmenparamForm.h"
#include "TaktparamForm.h"

#include "ChangeDetection.h"
#include "Hooks.h"
#include "PlaybackHooks.h"
#include "Selection.h"
#include "SymbolCatalogue.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <random>

namespace mvd {
namespace {

// Fixture for the dialog commands. Dialogs that come through hooks are answered by lambdas, and
// real modal forms are answered through RunWith.
class DialogCommandsTest : public test::MainWindowTest {
protected:
    // Hooks are reset because test lambdas capture locals by reference and must not run in a later
    // test.
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }
    // A template voice of four bars, a follower of four and a voice of two;
    // bar 2 of the template voice is empty.
    Tgrundwindow& StartWithWork()
    {
        Tgrundwindow& w = Start();
        TWork& work = CurrentWork();
        // Every voice and every concept system staff is removed, so only the three voices built
        // below exist and are shown.
        FreeAllVoices(work);
        while (work.ConceptSystemDef.Staves.Count() > 0)
            work.ConceptSystemDef.Staves.Delete(0);
        for (int v = 0; v < 3; ++v) {
            TVoice* voice = test::AddViewVoice(work, "Stimme " + std::to_string(v + 1));
            // Voice index 2 gets two bars and the others get four. This lets later tests reach
            // bars that voice 2 lacks.
            for (int b = 0; b < (v == 2 ? 2 : 4); ++b) {
                TBar* bar = test::AddViewBar(voice);
                bar->BarIndex = b;
                bar->VoiceIndex = v;
                bar->Header.BarNumber = b + 1;
                // Every bar except bar 2 of voice 0 gets one note at position 1. The go-to-bar
                // test relies on that empty bar.
                if (!(v == 0 && b == 2))
                    test::AddViewNote(bar, 1, 4, 20);
            }
        }
        // Voice 1 follows voice 0 as its template, which greys the outline marks when the cursor
        // stands in voice 1.
        work.VoiceList[1]->Header.TemplateVoice = 0;
        // A whole-work entry is recorded and undone before both lists are emptied. Each test
        // therefore starts from the work as an undo returns it, with no entries on either list.
        RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        Undo();
        UndoList().Clear();
        RedoList().Clear();
        Cursor = TCursorState();
        Modes.InputMode = 1;
        // The display refresh and the action state update bring the enabled flags in line with the
        // new work before any test checks them.
        w.anzeige_aktualisieren();
        w.UpdateActionStates();
        return w;
    }
    static QAction* Action(Tgrundwindow& w, const char* name) { return w.FindAction(QString::fromLatin1(name)); }
    // Runs the command; act gets the modal dialog that opens.
    template <typename Form> bool RunWith(const std::function<void()>& command, const std::function<void(Form&)>& act)
    {
        bool opened = false;
        // The zero-delay timer fires once events are processed. When the command opens a modal
        // dialog, that happens inside the dialog's own event loop. The timer finds the active
        // modal widget and hands it to act only if it has the requested form type.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
            if (!form)
                return;
            opened = true;
            act(*form);
        });
        // act has to close the dialog, or a modal command would not return here.
        command();
        // Processing events runs the timer even when the command opened no dialog. `opened` then
        // stays false because no modal widget is active.
        QCoreApplication::processEvents();
        return opened;
    }
    static TBar* At(int v, int b) { return CurrentWork().VoiceList[v]->Bars[b]; }
};

TEST_F(DialogCommandsTest, HookedCommandsStayGreyedUntilTheirFormIsThere)
{
    Tgrundwindow& w = StartWithWork();
    // After ResetHooks these commands have no dialog hook, so the refresh keeps them greyed.
    for (const char* name : { "Takt_Gehe_Zu_Actn", "Taktzahlen_Actn", "Gliederungszeichen_Actn", "BearbeitenGliederungActn",
             "NachformatierenAction1", "MIDIEinrichtenActn", "Symbol_einfuegen_actn" })
        EXPECT_FALSE(Action(w, name)->isEnabled()) << name;
    // These commands open real forms and need no hook, so they are enabled from the start.
    for (const char* name : { "Taktparameter_Actn", "Taktstrich_Actn", "Haus_Actn", "StimmenparameterActn",
             "Stimme_Gehe_zu_Actn", "Takt_Kopieren_Actn", "Symbol_stichnote_einfuegen_actn" })
        EXPECT_TRUE(Action(w, name)->isEnabled()) << name;
    // Filling the hooks alone is not enough. The refresh and action update must run again before
    // Takt_Gehe_Zu_Actn turns on.
    DialogHooks().GeheZuTakt = [](TBarChoice&) { return 2; };
    DialogHooks().Gliederungszeichen = [] { return 2; };
    w.anzeige_aktualisieren();
    w.UpdateActionStates();
    EXPECT_TRUE(Action(w, "Takt_Gehe_Zu_Actn")->isEnabled());
    // The refresh still decides: a voice that follows a template has no
    // outline marks of its own.
    Cursor.Stiak = 1;
    w.anzeige_aktualisieren();
    EXPECT_FALSE(Action(w, "Gliederungszeichen_Actn")->isEnabled());
    Cursor.Stiak = 0;
    w.anzeige_aktualisieren();
    EXPECT_TRUE(Action(w, "Gliederungszeichen_Actn")->isEnabled());
}

TEST_F(DialogCommandsTest, GoToBarSeatsTheCursorAndRefusesBadIndices)
{
    Tgrundwindow& w = StartWithWork();
    struct TCase {
        int Result, Bar;
        int ExpectedBar, ExpectedElement;
    };
    // Case by case: bar 3 seats the cursor on element 0. Bar 2 is the empty bar of voice 0, so the
    // element index becomes -1. Bars 9 and -1 are out of range and leave the cursor on bar 2 from
    // the previous case. Result 2 changes nothing either.
    for (const TCase c : { TCase { 1, 3, 3, 0 }, TCase { 1, 2, 2, -1 }, TCase { 1, 9, 2, -1 }, TCase { 1, -1, 2, -1 },
             TCase { 2, 0, 2, -1 } }) {
        DialogHooks().GeheZuTakt = [c](TBarChoice& choice) {
            choice.Bar = c.Bar;
            return c.Result;
        };
        w.Takt_Gehe_Zu_ActnExecute();
        EXPECT_EQ(Cursor.Taak, c.ExpectedBar) << c.Bar;
        EXPECT_EQ(Cursor.Elak, c.ExpectedElement) << c.Bar;
    }
    // Navigation never records an undo entry.
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DialogCommandsTest, GoToVoiceShowsItsStaffAndSeatsTheCursor)
{
    Tgrundwindow& w = StartWithWork();
    // A cursor bar the chosen voice does not have goes to its last bar.
    Cursor.Taak = 3;
    DialogHooks().GeheZuStimme = [](int, bool deletion) {
        EXPECT_FALSE(deletion);
        return TVoiceChoice(2);
    };
    w.Stimme_Gehe_zu_ActnExecute();
    EXPECT_EQ(Cursor.Stiak, 2);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_EQ(Cursor.Elak, 0);
    EXPECT_EQ(Cursor.Syzeizeiger, 2);
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 3);

    DialogHooks().GeheZuStimme = [](int, bool) {
        TVoiceChoice choice(1);
        // Restraus leaves only the chosen voice's staff. Staff 0 then shows voice 1, and the
        // cursor's staff index becomes 0.
        choice.Restraus = true;
        return choice;
    };
    w.Stimme_Gehe_zu_ActnExecute();
    ASSERT_EQ(ConceptSystemDef().Staves.Count(), 1);
    EXPECT_EQ(ConceptSystemDef().Staves[0]->Voice, 1);
    EXPECT_EQ(Cursor.Syzeizeiger, 0);

    // A voice not shown gets a staff; an index out of range changes nothing.
    DialogHooks().GeheZuStimme = [](int, bool) { return TVoiceChoice(0); };
    // Voice 0 is no longer shown, so a staff is added for it. That gives two staves, with the
    // cursor on the new staff 1.
    w.Stimme_Gehe_zu_ActnExecute();
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 2);
    EXPECT_EQ(Cursor.Syzeizeiger, 1);
    DialogHooks().GeheZuStimme = [](int, bool) { return TVoiceChoice(7); };
    // Voice index 7 does not exist, so the cursor stays in voice 0 from the previous call.
    w.Stimme_Gehe_zu_ActnExecute();
    EXPECT_EQ(Cursor.Stiak, 0);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DialogCommandsTest, VoiceParametersCancelKeepsUndoAndRedo)
{
    Tgrundwindow& w = StartWithWork();
    // Two entries are recorded and one is undone, leaving one entry on each list to check against
    // the cancelled form.
    RecordBufferEntry("eins", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
    RecordBufferEntry("zwei", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
    Undo();
    ASSERT_EQ(RedoList().Count(), 1);
    EXPECT_TRUE(RunWith<Tstimmenparamform>([&] { w.StimmenparameterActnExecute(); },
        [](Tstimmenparamform& form) { form.reject(); }));
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(RedoList().Count(), 1);
}

TEST_F(DialogCommandsTest, VoiceParametersNewTemplateAsksAndNoKeepsTheBars)
{
    Tgrundwindow& w = StartWithWork();
    // The cursor stands in voice 2, and the template's bar 0 gets numerator 3, so copying the
    // template is visible in the bars.
    Cursor.Stiak = 2;
    At(0, 0)->Header.Numerator = 3;
    // The queued answer No is given to the question the command asks. `asked` collects the
    // question text.
    answers = { TAnswer::No };
    auto chooseVoice0 = [](Tstimmenparamform& form) {
        // Picks the template entry whose item data is voice 0, then presses OK.
        form.vorlagenstimmebox->setCurrentIndex(form.vorlagenstimmebox->findData(0));
        form.OKbtn->click();
    };
    EXPECT_TRUE(RunWith<Tstimmenparamform>([&] { w.StimmenparameterActnExecute(); }, chooseVoice0));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("Sollen die Vorlageninformationen auf die bestehenden Takte übertragen werden?"));
    EXPECT_EQ(CurrentWork().VoiceList[2]->Header.TemplateVoice, 0);
    // With No, voice 2 takes voice 0 as its template but its bar 0 keeps numerator 4. The change
    // still records one step, named after voice number 3.
    EXPECT_EQ(At(2, 0)->Header.Numerator, 4);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Stimmenparameter 3");

    // With Yes the bars take the template's attributes.
    CurrentWork().VoiceList[2]->Header.TemplateVoice = -1;
    answers = { TAnswer::Yes };
    EXPECT_TRUE(RunWith<Tstimmenparamform>([&] { w.StimmenparameterActnExecute(); }, chooseVoice0));
    EXPECT_EQ(At(2, 0)->Header.Numerator, 3);
}

TEST_F(DialogCommandsTest, BarCommandsOpenTheirPageAndCancelRecordsNothing)
{
    Tgrundwindow& w = StartWithWork();
    struct TCase {
        const char* Action;
        const char* Page;
    };
    // The three commands open the same bar parameter form, each on its own tab page.
    for (const TCase c : { TCase { "Taktparameter_Actn", "TabSheet1" }, TCase { "Taktstrich_Actn", "TabSheet5" },
             TCase { "Haus_Actn", "TabSheet6" } }) {
        QString page;
        EXPECT_TRUE(RunWith<Ttaktparamform>([&] { Action(w, c.Action)->trigger(); },
            [&](Ttaktparamform& form) {
                page = form.PageControl1->currentWidget()->objectName();
                form.reject();
            }));
        EXPECT_EQ(page.toStdString(), c.Page);
    }
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DialogCommandsTest, BarParametersOnTheTemplateReachTheFollowerInOneStep)
{
    Tgrundwindow& w = StartWithWork();
    Cursor.Taak = 1;
    // The cursor stands in bar 1 of the template voice. Setting the barline in the form's copy and
    // accepting passes it to follower voice 1 in the same bar.
    EXPECT_TRUE(RunWith<Ttaktparamform>([&] { w.EditBarParameters(5); },
        [](Ttaktparamform& form) {
            form.BarCopy.EndBarline = 2;
            form.accept();
        }));
    // The form writes its controls into the copy on OK; the barline set in
    // the copy stands for what the user chose.
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Taktparameter 1/\xA7" "2");
    EXPECT_EQ(At(1, 1)->Header.EndBarline, At(0, 1)->Header.EndBarline);
    // A single undo removes the one entry, so template and follower changed together.
    w.undoActionExecute();
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DialogCommandsTest, OutlineMarksCancelRestoresTheWorkAndKeepsRedo)
{
    Tgrundwindow& w = StartWithWork();
    RecordBufferEntry("alt", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
    Undo();
    ASSERT_EQ(RedoList().Count(), 1);
    for (const char* command : { "Gliederungszeichen_Actn", "BearbeitenGliederungActn" }) {
        // The hook sets outline mark 5 and then cancels (2). The command must put the mark back to
        // 0, record nothing, and keep the redo entry "alt".
        DialogHooks().Gliederungszeichen = [] {
            At(0, 0)->Header.OutlineMark = 5;
            return 2;
        };
        w.anzeige_aktualisieren();
        Action(w, command)->trigger();
        EXPECT_EQ(At(0, 0)->Header.OutlineMark, 0) << command;
        EXPECT_EQ(UndoList().Count(), 0) << command;
        ASSERT_EQ(RedoList().Count(), 1) << command;
        EXPECT_EQ(RedoList()[0]->Caption, "alt");
    }
    // Confirmed with no mark changed (a number typed, never put in): there
    // is nothing to record, and redo stays.
    DialogHooks().Gliederungszeichen = [] { return 1; };
    // Confirming without a change records nothing and leaves the redo entry in place.
    w.BearbeitenGliederungActnExecute();
    EXPECT_EQ(UndoList().Count(), 0);
    ASSERT_EQ(RedoList().Count(), 1);
    DialogHooks().Gliederungszeichen = [] {
        At(0, 0)->Header.OutlineMark = 5;
        return 1;
    };
    // A real change on confirm records one named step, and undoing it restores mark 0.
    w.BearbeitenGliederungActnExecute();
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Gliederungszeichen \xE4ndern");
    w.undoActionExecute();
    EXPECT_EQ(At(0, 0)->Header.OutlineMark, 0);
}

TEST_F(DialogCommandsTest, BarNumberingThroughItsForm)
{
    Tgrundwindow& w = StartWithWork();
    // Renumbers bars 1 to 3 in mode 0 starting at 10, so bar 3 becomes 12 (10, 11, 12) in voice 0
    // and in its follower.
    DialogHooks().Taktzahlen = [](TBarNumberRequest& r) {
        r.FirstBar = 1;
        r.LastBar = 3;
        r.Mode = 0;
        r.Etaktzahlstart = "10";
        return 1;
    };
    w.Taktzahlen_ActnExecute();
    EXPECT_EQ(At(0, 3)->Header.BarNumber, 12);
    EXPECT_EQ(At(1, 3)->Header.BarNumber, 12);
    // Voice 2's bar 1 keeps number 2, and the whole renumbering records one step.
    EXPECT_EQ(At(2, 1)->Header.BarNumber, 2);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Taktzahlen \xE4ndern");
}

TEST_F(DialogCommandsTest, ParametersOnLayoutItems)
{
    Tgrundwindow& w = StartWithWork();
    // The one-line layout holds two items before those added here. The indent is therefore item 2,
    // the vertical space item 3, and the kind 9 item item 4.
    TLayout* layout = test::AddOneLineLayout(CurrentWork(), 3, 2);
    TIndentItem indent;
    indent.Left = 125;
    test::AddLayoutItem(*layout, ItemIndent, indent);
    test::AddLayoutItem(*layout, ItemVerticalSpace, TVerticalSpace { 80, 0, {} });
    test::AddLayoutItem(*layout, 9, std::string("x"));
    Cursor.CurrentLayout = 0;
    Cursor.Elak = 0;
    // With a comma as decimal separator, the stored indent 125 is shown as "12,5". The entered
    // "7.5" is stored as 75, so a dot is read as well.
    FormatSettings.DecimalSeparator = ',';
    std::string shown;
    DialogHooks().ZeileEinruecken = [&](TIndentRequest& r) {
        shown = r.Elinks;
        r.Elinks = "7.5";
        return 1;
    };
    Cursor.aktzeile = 2;
    w.Symbol_Parameter_ActnExecute();
    EXPECT_EQ(shown, "12,5");
    EXPECT_EQ(layout->Items[2]->As<TIndentItem>()->Left, 75);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Einr\xFC" "ckung ver\xE4ndern");
    w.undoActionExecute();
    // The value is read back through the layout list after the undo has restored 125.
    EXPECT_EQ(LayoutList()[0]->Items[2]->As<TIndentItem>()->Left, 125);

    // The same value again changes nothing and records nothing.
    DialogHooks().Leerraum = [](TSpaceRequest& r) { return r.EVertAbst == "8,0" ? 1 : 2; };
    Cursor.aktzeile = 3;
    w.Symbol_Parameter_ActnExecute();
    EXPECT_EQ(UndoList().Count(), 0);
    DialogHooks().Leerraum = [](TSpaceRequest& r) {
        r.EVertAbst = "20";
        return 1;
    };
    // Entering "20" stores 200, in the same tenths as the indent, and records one entry.
    w.Symbol_Parameter_ActnExecute();
    EXPECT_EQ(LayoutList()[0]->Items[3]->As<TVerticalSpace>()->Space, 200);
    EXPECT_EQ(UndoList()[0]->Caption, "Abstand ver\xE4ndern");

    // An item of another kind: the message, nothing changes.
    Cursor.aktzeile = 4;
    // Item 4 has a kind with no parameter dialog, so the command only shows this message.
    w.Symbol_Parameter_ActnExecute();
    EXPECT_TRUE(Shown(QStringLiteral("Typ hier (noch) nicht zugeordnet")));
    // A page item is edited also where the cursor names no element, as it
    // does on a page item.
    Cursor.aktzeile = 2;
    // Element index -1 still opens the indent dialog, because a page item does not need an element
    // under the cursor.
    Cursor.Elak = -1;
    shown.clear();
    w.Symbol_Parameter_ActnExecute();
    EXPECT_EQ(shown, "12,5");
    // Guards: a busy command, an item index out of range.
    const int entries = UndoList().Count();
    Cursor.Elak = 0;
    // While a command is busy the parameters command does nothing. Item indices -1 and 99 are
    // refused with no message and no entry.
    Modes.CommandBusy = true;
    w.Symbol_Parameter_ActnExecute();
    Modes.CommandBusy = false;
    const size_t messages = Messages().size();
    for (int index : { -1, 99 }) {
        Cursor.aktzeile = index;
        w.Symbol_Parameter_ActnExecute();
    }
    EXPECT_EQ(UndoList().Count(), entries);
    EXPECT_EQ(Messages().size(), messages);
}

TEST_F(DialogCommandsTest, InsertSymbolRecordsOneEntry)
{
    Tgrundwindow& w = StartWithWork();
    Modes.InputMode = 1;
    Cursor.Taak = 0;
    Cursor.Elak = 0;
    int kind = -1;
    // Scans kinds 70 to 107 but accepts only kind 80, and only if the catalogue gives it a
    // positive action tag. The assertion below therefore fails if kind 80 has no action.
    for (int k = 70; k <= 107 && kind < 0; ++k)
        if (const TSymbolKindInfo* info = SymbolKindInfo(k); info && info->ActionTag > 0 && k == 80)
            kind = k;
    ASSERT_GE(kind, 0);
    DialogHooks().Symboleinfuegen = [kind](TSymbolInsertChoice& c) {
        c.Kind = kind;
        c.Variant = 0;
        return 1;
    };
    const int before = At(0, 0)->Elements.Count();
    w.Symbol_Einfuegen_ActnExecute();
    // The insert records at most one entry, and exactly one when the bar's element count changed.
    EXPECT_LE(UndoList().Count(), 1);
    if (At(0, 0)->Elements.Count() != before) {
        EXPECT_EQ(UndoList().Count(), 1);
    }
    // No kind chosen: nothing.
    const int entries = UndoList().Count();
    // The hook confirms without setting a kind, so the choice keeps its constructed kind and
    // nothing is inserted.
    DialogHooks().Symboleinfuegen = [](TSymbolInsertChoice&) { return 1; };
    w.Symbol_Einfuegen_ActnExecute();
    EXPECT_EQ(UndoList().Count(), entries);
}

TEST_F(DialogCommandsTest, ReformatTakesTheFormsRangeOrTheMarkedBars)
{
    Tgrundwindow& w = StartWithWork();
    std::vector<int> firstBars;
    // The first run checks that SecondResult starts at 0, then asks for bars 2 to 3 to be
    // formatted. This records one "Nachformatieren" entry.
    DialogHooks().Formatieren = [&](TFormatRequest& r) {
        firstBars.push_back(r.FirstBar);
        EXPECT_EQ(r.SecondResult, 0);
        r.RTakte = true;
        r.FirstBar = 2;
        r.LastBar = 3;
        return 1;
    };
    w.NachformatierenAction1Execute();
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Nachformatieren");
    // "markierten Bereich" with nothing selected formats nothing.
    DialogHooks().Formatieren = [](TFormatRequest& r) {
        r.RTakte = false;
        return 1;
    };
    // With RTakte false the marked bars are used. The selection has just been emptied, so nothing
    // is formatted and nothing is recorded.
    FreeListWithItems(&ActiveBuffer());
    w.NachformatierenAction1Execute();
    EXPECT_EQ(UndoList().Count(), 1);
    // Result 2 cancels and records nothing.
    DialogHooks().Formatieren = [](TFormatRequest&) { return 2; };
    w.NachformatierenAction1Execute();
    EXPECT_EQ(UndoList().Count(), 1);
}

TEST_F(DialogCommandsTest, MidiSetUpKeepsTheDevicesThatAreOpen)
{
    Tgrundwindow& w = StartWithWork();
    // Held MIDI keys must be cleared by the setup whether it is confirmed or cancelled.
    MidiKeysHeld = 3;
    DialogHooks().MidiEinrichten = [](TMidiSetupRequest& r) {
        r.OutDevice = 0;
        r.InDevice = 7; // no such device
        r.EchoPort = 1;
        r.Extra = 9;
        return 1;
    };
    answers = { TAnswer::Ok };
    w.MIDIEinrichtenActnExecute();
    EXPECT_EQ(MidiKeysHeld, 0);
    // The settings live in the MIDI object when one exists and in FallbackMidiSettings otherwise,
    // so both cases are checked.
    const TMidiSettings& stored = w.Midi ? w.Midi->Settings : w.FallbackMidiSettings;
    EXPECT_EQ(stored.OutDevice, 0);
    // Input device 7 does not exist. With a MIDI object it is stored as -1, while the fallback
    // keeps the 7 as given.
    EXPECT_EQ(stored.InDevice, w.Midi ? -1 : 7);
    EXPECT_EQ(w.MidiSetupByte, 9);
    // Cancel: nothing stored, the held keys still cleared.
    MidiKeysHeld = 2;
    DialogHooks().MidiEinrichten = [](TMidiSetupRequest& r) {
        // A cancelled setup keeps output device 0 from the first run, not 5.
        r.OutDevice = 5;
        return 2;
    };
    w.MIDIEinrichtenActnExecute();
    EXPECT_EQ(stored.OutDevice, 0);
    EXPECT_EQ(MidiKeysHeld, 0);
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DialogCommandsTest, PlaybackOptionsRunTheSameMidiSetUp)
{
    Tgrundwindow& w = StartWithWork();
    TMidiSettings& stored = w.Midi ? w.Midi->Settings : w.FallbackMidiSettings;
    stored.EchoPort = 0;
    int opened = 0;
    DialogHooks().MidiEinrichten = [&opened](TMidiSetupRequest& r) {
        ++opened;
        EXPECT_EQ(r.EchoPort, 0);
        // The hook sees echo port 0 and answers -1. After the shared setup the stored echo port,
        // and the MIDI input's echo port when present, read -2.
        r.EchoPort = -1; // echo checked without an output device
        return 1;
    };
    // The playback options reach the setup through PlaybackHooks and open the same hook exactly
    // once.
    PlaybackHooks().MidiSetUp();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(stored.EchoPort, -2);
    if (w.Midi) {
        EXPECT_EQ(w.Midi->MidiInput1.EchoPort(), -2);
    }
}

TEST_F(DialogCommandsTest, FormsWithoutCodeShowTheirCaption)
{
    Tgrundwindow& w = StartWithWork();
    struct TCase {
        const char* Action;
        const char* Form;
        const char* Caption;
    };
    // Each command opens a plain QDialog with this object name and caption. Accepting it records
    // no undo entry.
    for (const TCase c : { TCase { "Takt_Kopieren_Actn", "TaktKopierenForm", "Kopieren von Takten" },
             TCase { "Takt_Ausschneiden_Actn", "TaktAusschneidenForm", "Ausschneiden von Takten" },
             TCase { "Takt_Einfuegen_Actn", "TaktEinfuegenForm", "Takte einfügen" },
             TCase { "Symbol_stichnote_einfuegen_actn", "StichnotenForm", "Stichnoten übernehmen" } }) {
        QString name, caption;
        EXPECT_TRUE(RunWith<QDialog>([&] { Action(w, c.Action)->trigger(); },
            [&](QDialog& d) {
                name = d.objectName();
                caption = d.windowTitle();
                d.accept();
            }));
        EXPECT_EQ(name.toStdString(), c.Form);
        EXPECT_EQ(caption.toStdString(), c.Caption);
    }
    EXPECT_EQ(UndoList().Count(), 0);
}

// Random sequences of the dialog commands with randomly answered dialogs:
// each records at most one entry, one whenever the work changed; undoing
// them all gives the start back, redoing them all the end.
TEST_F(DialogCommandsTest, RandomDialogCommandsRecordOneEntryPerChange)
{
    Tgrundwindow& w = StartWithWork();
    // The layout gets an indent of 30 and a space of 80, so the parameters command has items to
    // change.
    TLayout* layout = test::AddOneLineLayout(CurrentWork(), 3, 2);
    TIndentItem indent;
    indent.Left = 30;
    test::AddLayoutItem(*layout, ItemIndent, indent);
    test::AddLayoutItem(*layout, ItemVerticalSpace, TVerticalSpace { 80, 0, {} });
    // As in StartWithWork, a whole-work entry is recorded and undone before both lists are
    // emptied, so the start digest matches an undo-restored work.
    RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
    Undo();
    UndoList().Clear();
    RedoList().Clear();
    // The texts cover a comma decimal, a dot decimal, zero, a non-number, a negative value and
    // empty input.
    const char* texts[] = { "7,5", "12.5", "0", "x", "-3", "" };
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seeding each mt19937 with the loop number makes every sequence repeat exactly. pick(n)
        // returns 0 to n-1 by taking the remainder.
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        UndoList().Clear();
        RedoList().Clear();
        Cursor = TCursorState();
        const uint64_t start = ComputeWorkDigest(CurrentWork());
        for (int step = 0; step < 20; ++step) {
            const int entries = UndoList().Count();
            // Layout -1 keeps the commands on the score. Only case 4 turns the layout on, and it
            // turns it off again afterwards.
            Cursor.CurrentLayout = -1;
            Cursor.Stiak = pick(3);
            Cursor.Taak = pick(4);
            // The element index is 0 or 1, minus 1 when pick(4) is 0, so it ranges from -1 to 1.
            Cursor.Elak = pick(2) - (pick(4) == 0 ? 1 : 0);
            // The work file keeps the cursor: the digests are taken with
            // the cursor the step starts from.
            const TCursorState cursor = Cursor;
            const uint64_t before = ComputeWorkDigest(CurrentWork());
            // Result 1 confirms and 2 cancels, as in the tests above.
            const int result = 1 + pick(2);
            // Going to a bar or a voice moves the view and the selection,
            // which the work file keeps: navigation, tested on its own.
            const int command = 1 + pick(5);
            switch (command) {
            case 1:
                DialogHooks().Gliederungszeichen = [&, result] {
                    // Sets a mark from 1 to 9 on bar 0 or 1 of voice 0 or 1, including voice 1,
                    // which follows a template.
                    At(pick(2), pick(2))->Header.OutlineMark = static_cast<uint8_t>(1 + pick(9));
                    return result;
                };
                (pick(2) ? w.Gliederungszeichen_ActnExecute() : w.BearbeitenGliederungActnExecute());
                break;
            case 2:
                DialogHooks().Taktzahlen = [&, result](TBarNumberRequest& r) {
                    // Bars range from -1 to 4, so ranges may be reversed or lie outside the work.
                    // "?" gives a start that cannot be read as a number.
                    r.FirstBar = pick(6) - 1;
                    r.LastBar = pick(6) - 1;
                    r.Mode = pick(3);
                    r.Etaktzahlstart = pick(3) ? std::to_string(pick(20)) : "?";
                    return result;
                };
                w.Taktzahlen_ActnExecute();
                break;
            case 3:
                DialogHooks().Formatieren = [&, result](TFormatRequest& r) {
                    r.RTakte = pick(3) != 0;
                    r.FirstBar = pick(6) - 1;
                    r.LastBar = pick(6);
                    return result;
                };
                w.NachformatierenAction1Execute();
                break;
            case 4: {
                Cursor.CurrentLayout = 0;
                // Not the system line, whose element dialogs are tested elsewhere.
                const int items[] = { 0, 2, 3, 4 };
                // Items 2 and 3 are the indent and the space, and 4 lies past the end of the
                // layout.
                Cursor.aktzeile = items[pick(4)];
                const std::string text = texts[pick(6)];
                // Both hooks are set because the cursor's item decides which dialog opens.
                DialogHooks().ZeileEinruecken = [text, result, &pick](TIndentRequest& r) {
                    r.Elinks = text;
                    r.RAbDieserZeile = pick(2) != 0;
                    return result;
                };
                DialogHooks().Leerraum = [text, result](TSpaceRequest& r) {
                    r.EVertAbst = text;
                    return result;
                };
                w.Symbol_Parameter_ActnExecute();
                Cursor.CurrentLayout = -1;
                break;
            }
            default:
                // The default case (command 5) opens the bar form. It sets a random barline from 0
                // to 7 and a bar number from 0 to 29, then accepts or rejects according to the
                // result.
                RunWith<Ttaktparamform>([&] { w.EditBarParameters(1 + pick(6)); },
                    [&](Ttaktparamform& form) {
                        form.BarCopy.EndBarline = static_cast<uint8_t>(pick(8));
                        form.BarCopy.BarNumber = pick(30);
                        if (result == 1)
                            form.accept();
                        else
                            form.reject();
                    });
                break;
            }
            // The cursor is restored before the after-digest, so a change shows up only when the
            // work itself changed.
            Cursor = cursor;
            const uint64_t after = ComputeWorkDigest(CurrentWork());
            // Each step may add at most one entry, and it must add exactly one when the digest
            // changed.
            ASSERT_LE(UndoList().Count(), entries + 1) << "step " << step;
            if (after != before) {
                ASSERT_EQ(UndoList().Count(), entries + 1) << "step " << step << " command " << command << " result " << result;
            }
        }
        // The cursor is reset before each digest so that undoing every entry and redoing every
        // entry are compared with the same cursor.
        Cursor = TCursorState();
        const uint64_t end = ComputeWorkDigest(CurrentWork());
        const int entries = UndoList().Count();
        for (int i = 0; i < entries; ++i)
            Undo();
        Cursor = TCursorState();
        ASSERT_EQ(ComputeWorkDigest(CurrentWork()), start);
        for (int i = 0; i < entries; ++i)
            Redo();
        Cursor = TCursorState();
        ASSERT_EQ(ComputeWorkDigest(CurrentWork()), end);
    }
}

} // namespace
} // namespace mvd
