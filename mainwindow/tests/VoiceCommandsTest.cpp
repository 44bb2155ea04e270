// The voice deletion command in the running window, and the voice chooser
// that stands in for the go-to-voice dialog.
#include "MainWindowTestSupport.h"

#include "ScoreArea.h"

#include "../../testsupport/ViewWorks.h"

#include "Hooks.h"
#include "MusicFont.h"
#include "Selection.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "MemoryStream.h"
#include "MidiFileImportHooks.h"
#include "MvdDialog.h"
#include "SideFiles.h"
#include "StimmenparamForm.h"
#include "TextCodec.h"
#include "WorkSaving.h"
#include "VoiceMetre.h"
#include "WorkFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include <cstdlib>

namespace mvd {
namespace {

// Resets the dialog hooks before the base class's teardown, as the tests' hook lambdas capture
// their locals by reference.
class VoiceCommandsTest : public test::MainWindowTest {
protected:
    void TearDown() override
    {
        ResetHooks();
        test::MainWindowTest::TearDown();
    }
};

TEST_F(VoiceCommandsTest, DeletingAVoiceShowsTheRemainingStavesWithTheCursorOnItsVoice)
{
    RegisterMusicFont();
    Tgrundwindow& w = Start();
    w.resize(900, 500);
    TWork& work = CurrentWork();
    FreeAllVoices(work);
    // Three voices of three bars, four notes a bar; the notes of the first voice get 6 added to
    // the last argument, giving 24 to 27 instead of 18 to 21.
    const char* names[] = { "Sopran", "Alt", "Bass" };
    for (const char* name : names) {
        TVoice* voice = test::AddViewVoice(work, name);
        for (int b = 0; b < 3; ++b) {
            TBar* bar = test::AddViewBar(voice);
            for (int n = 0; n < 4; ++n)
                test::AddViewNote(bar, 1 + 32 * n, 4, 18 + n + (voice == work.VoiceList[0] ? 6 : 0));
        }
    }
    Cursor = TCursorState();
    // The cursor stands on the third voice, "Bass", in its second bar, with the staff pointer also
    // at 2.
    Cursor.Stiak = 2;
    Cursor.Syzeizeiger = 2;
    Cursor.Taak = 1;
    Cursor.Elak = 0;
    Modes.InputMode = 1;
    w.screen_invalidate();
    QCoreApplication::processEvents();

    // The chooser is handed the cursor's voice, 2, as preselected; answering 0 picks "Sopran", so
    // "Alt" becomes the first voice.
    int preselected = -1;
    DialogHooks().GeheZuStimme = [&](int voice, bool) {
        preselected = voice;
        return 0;
    };
    // The one queued answer confirms the deletion question, which the check on asked shows to be
    // the only question.
    answers = { TAnswer::Yes };
    QAction* action = w.FindAction(QStringLiteral("Stimme_Entfernen_Actn"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(preselected, 2);
    EXPECT_EQ(asked, std::vector<QString> { QStringLiteral("Stimme wirklich löschen?") });
    ASSERT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[0]->Header.Name, "Alt");
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 2);
    // Once the first voice is gone, "Bass" moves from index 2 to 1, and staff pointer and cursor
    // voice follow it there while the bar stays 1.
    EXPECT_EQ(Cursor.Syzeizeiger, 1);
    EXPECT_EQ(Cursor.Stiak, 1);
    EXPECT_EQ(Cursor.Taak, 1);
    EXPECT_FALSE(Modes.NoUpdate);
    EXPECT_EQ(UndoList().Count(), 1);
    // When the environment variable names a file, a picture of the window after the deletion is
    // saved there.
    if (const char* out = std::getenv("MVD_VOICE_DELETION_PNG"))
        w.grab().save(QString::fromLocal8Bit(out));
}

using DialogQueue = test::TModalQueue<TMvdDialog>;

TEST_F(VoiceCommandsTest, TheNewVoiceWizardAddsAVoiceAndItsStaffAndCancelTakesItBack)
{
    Tgrundwindow& w = Start();
    const int voices = VoiceList().Count();
    const int staves = ConceptSystemDef().Staves.Count();
    {
        bool boxShown = false;
        QString okText;
        // One handler for each modal dialog in the order they open: the first step records its OK
        // caption and whether the checkbox is shown, names the voice "Oboe" and goes on; the
        // second accepts as it is.
        DialogQueue queue({
            [&](TMvdDialog& d) {
                okText = d.OKbtn->text();
                boxShown = !d.findChild<QCheckBox*>(QStringLiteral("Crestausblenden"))->isHidden();
                d.findChild<QLineEdit*>(QStringLiteral("Ename"))->setText(QStringLiteral("Oboe"));
                d.OKbtn->click();
            },
            [](TMvdDialog& d) { d.OKbtn->click(); },
        });
        w.FindAction(QStringLiteral("Stimme_Neu_Actn"))->trigger();
        // Done is true once every queued handler has been used, so both steps of the wizard were
        // opened.
        EXPECT_TRUE(queue.Done());
        EXPECT_EQ(queue.Titles,
            (std::vector<QString> { QStringLiteral("Schritt 1/2: Stimmenparameter"), QStringLiteral("Schritt 2/2: Taktparameter") }));
        EXPECT_EQ(okText, QStringLiteral("Weiter >>"));
        EXPECT_TRUE(boxShown);
    }
    ASSERT_EQ(VoiceList().Count(), voices + 1);
    // The new voice is appended at the end, with its own index equal to its position.
    TVoice* voice = VoiceList()[voices];
    EXPECT_EQ(voice->Header.Name, "Oboe");
    EXPECT_EQ(voice->Header.OwnIndex, voices);
    ASSERT_EQ(voice->Bars.Count(), 1);
    EXPECT_EQ(voice->Bars[0]->Header.Numerator, 4);
    EXPECT_EQ(voice->Bars[0]->Header.NominalLength, 129);
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), staves + 1);
    // The new staff is appended as well and shows the new voice; the cursor's voice and staff
    // pointer follow them.
    EXPECT_EQ(ConceptSystemDef().Staves[staves]->Voice, voices);
    EXPECT_EQ(Cursor.Stiak, voices);
    EXPECT_EQ(Cursor.Syzeizeiger, staves);
    EXPECT_FALSE(Modes.NoUpdate);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Stimme anlegen");

    // Cancel in the first step: no voice, no entry, nothing to redo.
    const uint64_t digest = ComputeWorkDigest(CurrentWork());
    {
        // Rejecting the first step is expected to leave the work's digest, its voices and the undo
        // list as they were, and the redo list empty.
        DialogQueue queue({ [](TMvdDialog& d) { d.reject(); } });
        w.FindAction(QStringLiteral("Stimme_Neu_Actn"))->trigger();
        EXPECT_TRUE(queue.Done());
    }
    EXPECT_EQ(VoiceList().Count(), voices + 1);
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digest);
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_TRUE(RedoList().Empty());
    EXPECT_FALSE(Modes.NoUpdate);
}

// "Bisher dargestellte Stimmen im Konzeptmodus ausblenden" is kept with the
// work: the next new voice's dialog shows the box as it was left, and the
// work file carries it.
TEST_F(VoiceCommandsTest, TheNewVoiceKeepsTheChoiceToHideTheVoicesShownSoFar)
{
    Tgrundwindow& w = Start();
    std::vector<bool> shownChecked;
    // Each call records how the box is shown, sets it to the given choice and clicks through both
    // steps.
    const auto newVoice = [&](bool check) {
        DialogQueue queue({
            [&](TMvdDialog& d) {
                auto* box = d.findChild<QCheckBox*>(QStringLiteral("Crestausblenden"));
                shownChecked.push_back(box->isChecked());
                box->setChecked(check);
                d.OKbtn->click();
            },
            [](TMvdDialog& d) { d.OKbtn->click(); },
        });
        w.FindAction(QStringLiteral("Stimme_Neu_Actn"))->trigger();
        EXPECT_TRUE(queue.Done());
    };
    newVoice(true);
    EXPECT_EQ(CurrentWork().Header.ReservedByte, 1);
    // Checking the box hides the voices shown so far, so the concept sheet keeps only the new
    // voice's staff.
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 1) << "the voices shown so far are hidden";
    newVoice(false);
    EXPECT_EQ(CurrentWork().Header.ReservedByte, 0);
    newVoice(true);
    // The box first shows unchecked, then each dialog shows the choice the one before it was left
    // with.
    EXPECT_EQ(shownChecked, (std::vector<bool> { false, true, false }));

    // Writing the work to a stream and loading it back from position 0 shows the choice kept in
    // the file.
    TMemoryStream stream;
    WriteWork(CurrentWork(), stream, false);
    stream.Position = 0;
    TWork copy;
    ASSERT_TRUE(LoadWork(copy, stream, true));
    EXPECT_EQ(copy.Header.ReservedByte, 1);
}

TEST_F(VoiceCommandsTest, DuplicatingIsOneUndoStep)
{
    Tgrundwindow& w = Start();
    test::AddElement(VoiceList()[0]->Bars[0], KindFirstNote, 1);
    VoiceList()[0]->Header.Name = "Melodie";
    int goTo = 0;
    // Every call of the voice chooser is counted and answers voice 1; the test expects exactly one
    // call.
    DialogHooks().GeheZuStimme = [&](int, bool) {
        ++goTo;
        return TVoiceChoice(1);
    };
    DialogHooks().Stimmenparameter = [](TVoiceHeader&) { return false; };
    Cursor.Stiak = 0;
    w.FindAction(QStringLiteral("StimmeDupActn"))->trigger();
    ASSERT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(VoiceList()[1]->Header.Name, "Melodie");
    EXPECT_EQ(VoiceList()[1]->Bars[0]->Elements.Count(), 1);
    EXPECT_EQ(goTo, 1);
    // The cursor ends on the duplicate, voice 1, which carries the source's name and its one
    // element.
    EXPECT_EQ(Cursor.Stiak, 1);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Stimme duplizieren");
    w.undoActionExecute();
    EXPECT_EQ(VoiceList().Count(), 1);
}

TEST_F(VoiceCommandsTest, FailedFilesAreSaidAndChangeNothing)
{
    Tgrundwindow& w = Start();
    // The first path lies in a folder that does not exist; the second names a parameter file that
    // does not exist.
    const std::string nowhere = (root / "fehlt" / "x.mvs").string();
    const std::string noFile = (root / "fehlt.ovp").string();
    // The reason names the missing folder.
    const QString missing = QStringLiteral("Den Ordner \u201E") + QString::fromStdString((root / "fehlt").string())
        + QStringLiteral("\u201C gibt es nicht.");
    // A folder bearing a file name makes the export meet a folder where it expects a file.
    const std::string folder = (root / "ordner.mvs").string();
    std::filesystem::create_directory(folder);
    struct TCase {
        std::function<bool()> Run;
        QString Text;
        QString Footer;
    };
    // Each case must fail and show exactly one message, with the given text and a footer naming
    // the reason.
    const TCase cases[] = {
        { [&] { return w.Stimme_exportieren_ActnAccept(nowhere); }, QStringLiteral("Die Stimme konnte nicht gespeichert werden!"), missing },
        { [&] { return w.Stimme_exportieren_ActnAccept(folder); },
            QStringLiteral("Die Stimme konnte nicht gespeichert werden!"),
            QStringLiteral("\u201E") + QString::fromStdString(folder)
                + QStringLiteral("\u201C ist ein Ordner, keine Datei.") },
        { [&] { return w.EingabeparamSpeicherAlsActnAccept(nowhere); }, QStringLiteral("Die Stimme konnte nicht gespeichert werden!"), missing },
        { [&] { return w.EingabeparamLadenActnAccept(noFile); }, QStringLiteral("Es konnte kein Parametersatz geladen werden!"),
            QStringLiteral("Die Datei \u201E") + QString::fromStdString(noFile) + QStringLiteral("\u201C gibt es nicht.") },
    };
    for (const TCase& c : cases) {
        TMessageService::Instance().ClearShown();
        const TParameterSet parameters = CurrentWork().ParameterSet;
        EXPECT_FALSE(c.Run());
        // (A failed save still dates the set, as every save does.)
        if (c.Text.startsWith(QStringLiteral("Es konnte"))) {
            EXPECT_EQ(CurrentWork().ParameterSet.Stored, parameters.Stored);
        }
        ASSERT_EQ(TMessageService::Instance().Shown().size(), 1u);
        EXPECT_EQ(TMessageService::Instance().Shown()[0].Text, c.Text);
        EXPECT_EQ(TMessageService::Instance().Shown()[0].Footer, c.Footer);
    }
    // No failed case may create anything: the missing folder's file is absent and the folder stays
    // empty.
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // A file that can be written is, and reads back.
    const std::string saved = (root / "satz.ovp").string();
    EXPECT_TRUE(w.EingabeparamSpeicherAlsActnAccept(saved));
    EXPECT_TRUE(w.EingabeparamLadenActnAccept(saved));
    const std::string exported = (root / "stimme.mvs").string();
    EXPECT_TRUE(w.Stimme_exportieren_ActnAccept(exported));
    TMessageService::Instance().ClearShown();
    // A .txt file is refused by its extension alone, with one message and no new voice.
    w.StmImportOpenAccept((root / "stimme.txt").string());
    ASSERT_EQ(TMessageService::Instance().Shown().size(), 1u);
    EXPECT_EQ(TMessageService::Instance().Shown()[0].Text, QStringLiteral("Datei-Endung konnte nicht zugeordnet werden!"));
    EXPECT_EQ(VoiceList().Count(), 1);
    w.StmImportOpenAccept(exported);
    EXPECT_EQ(VoiceList().Count(), 1); // the empty first voice gave way
    EXPECT_FALSE(Modes.NoUpdate);
}

// The MIDI import's progress window: none stands over the track choice,
// which it would hide; once the import runs, its "Abbrechen" stops the
// import and leaves the work and its undo steps as they were; left alone,
// the voice comes in.
TEST_F(VoiceCommandsTest, CancellingTheMidiImportLeavesTheWorkAsItWas)
{
    Tgrundwindow& w = Start();
    test::AddViewNote(test::AddViewBar(VoiceList()[0], 4, 4, 0), 1, 4, 20);
    ClearBufferList(UndoList(), true);
    const std::string mid = (root / "lied.mid").string();
    // The file holds only four header bytes; the tracks come from the Choose and ImportTrack
    // hooks.
    std::ofstream(mid) << "MThd";
    bool cancel = true;
    QString button;
    TMidiFileImportHooks& hooks = MidiFileImportHooks();
    // At the track choice no progress window may exist yet; the choice offers one part, "Lied".
    hooks.Choose = [&](const std::string&) {
        EXPECT_EQ(w.findChild<QProgressDialog*>(QStringLiteral("ImportProgress")), nullptr)
            << "a progress window over the track choice";
        TMidiImportChoice choice;
        choice.Result = TMidiImportChoice::TResult::Chosen;
        choice.Format = 1;
        choice.FormatSetChoice = 2;
        choice.Parts = { { 1, -1, 1, "Lied" } };
        return choice;
    };
    // During the import the progress window exists but is hidden; the hook records its button's
    // caption, cancels when asked to and still adds a bar, so a cancelled import must take that
    // bar away again.
    hooks.ImportTrack = [&](int voice, const std::string&, int, int, int, const auto&) {
        QProgressDialog* progress = w.findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
        EXPECT_NE(progress, nullptr);
        if (progress) {
            EXPECT_FALSE(progress->isVisible());
            for (QPushButton* b : progress->findChildren<QPushButton*>())
                button = b->text();
            if (cancel)
                progress->cancel();
        }
        test::AddViewNote(test::AddViewBar(VoiceList()[voice], 4, 4, 0), 1, 4, 22);
        return true;
    };
    // What a save writes of the work, without dates and view positions.
    const auto savedBytes = [] {
        TMemoryStream stream;
        WriteWork(CurrentWork(), stream, true);
        return stream.Data;
    };
    const std::vector<uint8_t> before = savedBytes();
    w.StmImportOpenAccept(mid);
    EXPECT_EQ(button, QStringLiteral("Abbrechen"));
    EXPECT_EQ(VoiceList().Count(), 1);
    EXPECT_EQ(UndoList().Count(), 0);
    // Cancelling leaves the saved bytes, the voice count and the empty undo list as before.
    EXPECT_EQ(savedBytes(), before);
    EXPECT_FALSE(Modes.NoUpdate);

    cancel = false;
    // Without cancelling, the queued answer is given to the one question and the import adds a
    // voice as one undo step.
    answers = { TAnswer::Yes };
    w.StmImportOpenAccept(mid);
    EXPECT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(UndoList().Count(), 1);
}

// An import into a work with voices appends its own: its step takes them
// away again, with what the import added to the concept sheet, byte for
// byte, and redo brings them back, while the voices it keeps are never
// marked as changed (what keeps their bytes need not write them again).
TEST_F(VoiceCommandsTest, AnImportIsAStepOfTheVoicesItBrings)
{
    Tgrundwindow& w = Start();
    test::AddViewNote(test::AddViewBar(VoiceList()[0], 4, 4, 0), 1, 4, 20);
    // A second voice "Bass" with own index 1 and three bars, one note each.
    TVoice* bass = test::AddViewVoice(CurrentWork(), "Bass");
    bass->Header.OwnIndex = 1;
    for (int b = 0; b < 3; ++b)
        test::AddViewNote(test::AddViewBar(bass, 4, 4, 1), 1, 2, 10 + b);
    const std::string exported = (root / "bass.mvs").string();
    // The bass is exported from voice 1, then the cursor is reset so the import starts from a
    // fresh cursor state.
    Cursor.Stiak = 1;
    ASSERT_TRUE(w.Stimme_exportieren_ActnAccept(exported));
    Cursor = TCursorState();
    Cursor.Elak = 0;
    ClearBufferList(UndoList(), true);
    const std::vector<uint8_t> before = SavedWorkBytes();
    // The stamps of both existing voices are kept so the checks can show the import never marks
    // them as changed.
    const std::vector<uint64_t> stamps = VoiceStamps(2);

    answers = { TAnswer::Yes }; // shown in the concept view
    w.StmImportOpenAccept(exported);
    ASSERT_EQ(VoiceList().Count(), 3);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Stimme importieren");
    // The imported voice gets a staff on the concept sheet, making three.
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 3);
    const std::vector<uint8_t> after = SavedWorkBytes();
    EXPECT_EQ(VoiceStamps(2), stamps);

    // Undo takes the third voice and its staff away byte for byte; redo restores the bytes taken
    // after the import.
    Undo();
    EXPECT_EQ(VoiceList().Count(), 2);
    EXPECT_EQ(test::FirstDifference(SavedWorkBytes(), before), -1);
    EXPECT_EQ(VoiceStamps(2), stamps);
    Redo();
    EXPECT_EQ(VoiceList().Count(), 3);
    EXPECT_EQ(test::FirstDifference(SavedWorkBytes(), after), -1);
    EXPECT_EQ(VoiceStamps(2), stamps);
}

// "Eingabe/Laden..." takes parameter files only: random bytes and a work
// file are refused with the reason and leave the set and the undo list;
// a parameter file replaces the set as one step that undo takes back.
TEST_F(VoiceCommandsTest, LoadingParametersTakesParameterFilesAsOneStep)
{
    Tgrundwindow& w = Start();
    std::vector<uint8_t> noise(4096);
    // A fixed seed makes the same 4096 bytes each run; each byte is bits 16 to 23 of the next
    // state of a linear congruential sequence.
    uint32_t seed = 99;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    const std::string random = (root / "zufall.ovp").string();
    test::WriteFileBytes(random, noise);
    const std::string work = (root / "werk.ovp").string();
    // A work file saved under the parameter extension, refused like the random bytes.
    ASSERT_TRUE(SaveWorkToFile(CurrentWork(), work));
    const std::string saved = (root / "satz.ovp").string();
    ASSERT_TRUE(w.EingabeparamSpeicherAlsActnAccept(saved));
    const TParameterSet before = CurrentWork().ParameterSet;
    // Both files are refused with the same footer, leaving the stored set as it was and the undo
    // list empty.
    for (const std::string& path : { random, work }) {
        TMessageService::Instance().ClearShown();
        EXPECT_FALSE(w.EingabeparamLadenActnAccept(path));
        ASSERT_EQ(TMessageService::Instance().Shown().size(), 1u);
        EXPECT_EQ(TMessageService::Instance().Shown()[0].Footer,
            QStringLiteral("Die Datei \u201E") + QString::fromStdString(path) + QStringLiteral("\u201C ist keine Parameterdatei."));
        EXPECT_EQ(CurrentWork().ParameterSet.Stored, before.Stored);
        EXPECT_EQ(UndoList().Count(), 0);
    }

    CurrentWork().ParameterSet.Stored[1432] = 8; // a step the file does not have
    const TParameterSet changed = CurrentWork().ParameterSet;
    ASSERT_TRUE(w.EingabeparamLadenActnAccept(saved));
    // Loading the saved file restores the entry to its value from before the change.
    EXPECT_EQ(CurrentWork().ParameterSet.Stored[1432], before.Stored[1432]);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Eingabeparameter laden");
    // Undo brings the changed entry back, and the first 2729 entries equal the set from before the
    // load.
    w.undoActionExecute();
    EXPECT_EQ(CurrentWork().ParameterSet.Stored[1432], 8);
    EXPECT_TRUE(std::equal(changed.Stored.begin(), changed.Stored.begin() + 2729, CurrentWork().ParameterSet.Stored.begin()));
}

TEST_F(VoiceCommandsTest, TheMetreCommandsAskAndRefuseWhatDoesNotFit)
{
    Tgrundwindow& w = Start();
    TBar* bar = VoiceList()[0]->Bars[0];
    // One element of note value 9 in the first bar of voice 0.
    TScoreElement* note = test::AddElement(bar, KindFirstNote, 1, 9);
    Cursor.Stiak = 0;
    const QString halve = QStringLiteral("Metrum und Notenwerte der aktuellen Stimme halbieren (Takteinteilung bleibt bewahrt)?");
    // Answering No ends the halving after its question, with no step recorded.
    answers = { TAnswer::No };
    w.FindAction(QStringLiteral("StimmeMetrumHalbActn"))->trigger();
    EXPECT_EQ(asked, std::vector<QString> { halve });
    EXPECT_TRUE(UndoList().Empty());
    // A 128th cannot be halved.
    TMessageService::Instance().ClearShown();
    // Answering Yes reaches the refusal, and the note keeps value 9.
    answers = { TAnswer::Yes };
    w.FindAction(QStringLiteral("StimmeMetrumHalbActn"))->trigger();
    EXPECT_TRUE(Shown(ToQString(MetreRefusalText)));
    EXPECT_TRUE(UndoList().Empty());
    EXPECT_EQ(GetNoteValue(note), 9);
    answers = { TAnswer::Yes };
    // Doubling turns note value 9 into 8, leaves the bar with denominator 2 and records one step.
    w.FindAction(QStringLiteral("StimmeMetrumDoppeltActn"))->trigger();
    EXPECT_EQ(GetNoteValue(note), 8);
    EXPECT_EQ(bar->Header.Denominator, 2);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Metrum verdoppeln");
    EXPECT_FALSE(Modes.NoUpdate);
}

TEST_F(VoiceCommandsTest, TheMidiAnalysisIsShownOnlyWithTheMidiImport)
{
    for (const bool present : { false, true }) {
        int shown = 0;
        // The hook is set before the window starts, so the menu item's visibility shows whether a
        // hook was present at start.
        beforeStart = [&] {
            if (present)
                MidiFileImportHooks().ShowAnalysis = [&] { ++shown; };
        };
        Tgrundwindow& w = Start();
        QAction* item = w.FindAction(QStringLiteral("MIDIanalyseitem"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isVisible(), present);
        EXPECT_EQ(item->text(), QStringLiteral("MIDI-File-Analyse"));
        if (present) {
            item->trigger();
            EXPECT_EQ(shown, 1);
        }
        // The hooks are set back to their defaults, so the second round starts from a known state.
        MidiFileImportHooks() = TMidiFileImportHooks();
    }
}

} // namespace
} // namespace mvd
