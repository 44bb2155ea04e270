// The key path of the running window: dispatch handlers through a recording
// engine, working time with a set clock, input modes and their commands.
#include "MainWindowTestSupport.h"

#include "KeyTranslation.h"
#include "PaintLog.h"
#include "ScoreArea.h"
#include "WindowPicture.h"

#include "InstallEditingHooks.h"
#include "../../testsupport/ViewWorks.h"

#include "Bar.h"
#include "BarColumn.h"
#include "BufferList.h"
#include "Hooks.h"
#include "ScoreElement.h"
#include "ScoreView.h"
#include "Selection.h"
#include "ChangeDetection.h"
#include "ElementIndex.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>

#include <cctype>
#include <map>
#include <tuple>
#include <vector>

namespace mvd {
namespace {

class KeyDispatchTest : public test::MainWindowTest {
protected:
    Tgrundwindow& StartRecording(int pcKeyboardType = 0)
    {
        Settings.Tastaturlayout = pcKeyboardType;
        test::WriteText(SettingsFile(),
            "[Start]\nTastaturlayout=" + std::to_string(pcKeyboardType) + "\n[DIRECTORIES]\nsource="
                + options.Paths.ProgramFolder + "\n");
        Tgrundwindow& w = Start();
        w.InputEngine = [this](int32_t code, int32_t variant, int mode, int layout) {
            codes.push_back(code);
            EXPECT_EQ(mode, 0);
            EXPECT_EQ(layout, -1);
            (void)variant;
            return engineResult;
        };
        w.Clock = [this] { return now; };
        w.LastCommandTime = now;
        return w;
    }

    TAction* Key(Tgrundwindow& w, int list, const std::string& caption)
    {
        for (TAction* a : w.KeyActions.Lists[list].Actions)
            if (a->Caption == caption)
                return a;
        ADD_FAILURE() << caption;
        return nullptr;
    }

    std::vector<int32_t> codes;
    TInputCommandResult engineResult;
    std::chrono::steady_clock::time_point now {};
};

TEST_F(KeyDispatchTest, StartUpMakesEveryKeyActionForTheSettingsArrangement)
{
    Tgrundwindow& w = StartRecording(1);
    EXPECT_EQ(w.PcKeyboardType, 1);
    // the table's 931 and the three percussion instruments a new work's
    // parameter set has keys for (bass drum, snare, hi-hat)
    EXPECT_EQ(w.KeyActions.KeyActionList.size(), 934u);
    // note letter keys by physical place: QWERTY's Z gives the Tag of German Y
    EXPECT_EQ(w.KeyActions.ActionForKey('Z')->Tag, 89);
}

TEST_F(KeyDispatchTest, LetterKeysGiveThePlaceCodesOfTheirLayout)
{
    Tgrundwindow& w = StartRecording(1);
    Modes.KeyLayout = 2;
    for (const char* caption : { "Taste >", "Taste Y", "Taste Z", "Taste Q", "Taste K" })
        w.key_a_z_Execute(*Key(w, NotenList, caption));
    // QWERTY's physical Z carries Tag 89 and so code 7, as on QWERTZ
    EXPECT_EQ(codes, (std::vector<int32_t> { 6, 26, 7, 21, 21 }));
    codes.clear();
    Modes.KeyLayout = 10;
    // QWERTY's physical Z in the tablature: button 11 through row 1
    for (TShortCut key : { TShortCut('Z'), TShortCut('2') })
        for (TAction* a : w.KeyActions.Lists[TabulaturList].Actions)
            if (a->ShortCut == key) {
                w.key_a_z_Execute(*a);
                break;
            }
    EXPECT_EQ(codes, (std::vector<int32_t> { 11, -10 }));
    codes.clear();
    Modes.KeyLayout = 4;
    TAction percussion;
    percussion.Tag = 65;
    w.key_a_z_Execute(percussion);
    EXPECT_EQ(codes, (std::vector<int32_t> { 1 }));
    codes.clear();
    Modes.KeyLayout = 2;
    percussion.Tag = 1065; // outside the letter range of the note layouts
    w.key_a_z_Execute(percussion);
    Modes.CommandBusy = true;
    w.key_a_z_Execute(*Key(w, NotenList, "Taste Y"));
    Modes.CommandBusy = false;
    EXPECT_TRUE(codes.empty());
}

TEST_F(KeyDispatchTest, WorkingTimeGoesToTheRightCounter)
{
    Tgrundwindow& w = StartRecording();
    TVoice* voice = VoiceList().Get(0);
    ASSERT_NE(voice, nullptr);
    Cursor.Stiak = 0;
    voice->Header = TVoiceHeader {};
    Modes.InputMode = 0;
    now += std::chrono::seconds(179);
    w.AccountEditTime();
    EXPECT_EQ(voice->Header.NoteEntrySeconds, 179);
    now += std::chrono::seconds(181);
    w.AccountEditTime();
    EXPECT_EQ(voice->Header.PauseSeconds, 181);
    Modes.InputMode = 1;
    now += std::chrono::milliseconds(2600);
    w.AccountEditTime();
    EXPECT_EQ(voice->Header.OtherModeSeconds, 3);
    // Alt+F4 and Shift alone account nothing
    now += std::chrono::seconds(10);
    w.FormKeyDown(scAlt | VK_F4);
    w.FormKeyDown(scShift | VK_SHIFT);
    EXPECT_EQ(Modes.ExtendSelection, 1);
    EXPECT_EQ(voice->Header.OtherModeSeconds, 3);
    // a counter a file brought near the maximum stops there
    voice->Header.OtherModeSeconds = std::numeric_limits<int32_t>::max() - 5;
    w.AccountEditTime();
    EXPECT_EQ(voice->Header.OtherModeSeconds, std::numeric_limits<int32_t>::max());
    // without a current voice only the measurement restarts
    for (int stiak : { -1, 999 }) {
        Cursor.Stiak = stiak;
        now += std::chrono::seconds(50);
        w.AccountEditTime();
    }
    Cursor.Stiak = 0;
    now += std::chrono::seconds(1);
    w.AccountEditTime();
    EXPECT_EQ(voice->Header.OtherModeSeconds, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(voice->Header.PauseSeconds, 181);
}

TEST_F(KeyDispatchTest, AnActionWithoutAHandlerChangesNothing)
{
    Tgrundwindow& w = StartRecording();
    w.SetInputMode(3, 2, 0, 7);
    // Lyrics "Parameter anzeigen" reaches the parameters command; with its
    // handler taken away the key changes nothing.
    int opened = 0;
    w.parameter_Action = [&opened] { ++opened; };
    ASSERT_TRUE(w.DispatchKey(VK_RETURN));
    EXPECT_EQ(opened, 1);
    for (const auto& action : w.KeyActions.KeyActionList)
        if (action->Handler == "Symbol_Parameter_ActnExecute")
            action->OnExecute = nullptr;
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    const int undo = UndoList().Count();
    ASSERT_TRUE(w.DispatchKey(VK_RETURN));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    EXPECT_EQ(UndoList().Count(), undo);
}

TEST_F(KeyDispatchTest, MenusShowTheirKeysAfterATabAndGreyedCommandsLeaveTheirKeys)
{
    Tgrundwindow& w = StartRecording();
    const struct {
        const char* name;
        QString text;
        bool enabled;
    } cases[] = {
        { "Layout_naechste_zeile_Actn", QStringLiteral("Nächste Zeile\t") + QString::fromStdString(ShortCutToText(VK_NEXT)),
            false },
        { "Layout_vorige_zeile_Actn", QStringLiteral("Vorige Zeile\t") + QString::fromStdString(ShortCutToText(VK_PRIOR)),
            false },
        // the desktop's key where the key table leaves it free
        { "WerkSpeichernAction", QStringLiteral("&Speichern\tStrg+S"), true },
        { "redoAction", QStringLiteral("Wiederherstellen\tStrg+Y"), false },
        { "PrintActn", QStringLiteral("Drucken...\tStrg+D, Strg+P"), false },
    };
    for (const auto& k : cases) {
        const QAction* action = w.findChild<QAction*>(QString::fromLatin1(k.name));
        ASSERT_TRUE(action) << k.name;
        EXPECT_EQ(action->text(), k.text) << k.name;
        EXPECT_EQ(action->isEnabled(), k.enabled) << k.name;
    }
    // The dispatcher alone decides keys: no menu command holds a Qt shortcut.
    for (const QAction* action : w.ActionLists[MenuList].Actions)
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    // A greyed command lets its key go on to the lists after it.
    w.SetInputMode(0, 1, 0, 2);
    const TAction* taker = w.ActionTakingKey(VK_NEXT);
    EXPECT_TRUE(!taker || taker->Name != "Layout_naechste_zeile_Actn");
}

TEST_F(KeyDispatchTest, KeyEventsInTheWindowReachTheActions)
{
    Tgrundwindow& w = StartRecording();
    w.SetInputMode(0, 1, 0, 2);
    QWidget* score = w.notenscroll->notenwindow;
    // a synthetic event has no scan code: the German key caps decide
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Greater, Qt::ShiftModifier, QStringLiteral(">"));
    QApplication::sendEvent(score, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(codes, (std::vector<int32_t> { 252 })); // Shift+Less: the accent, not the note key
    QKeyEvent less(QEvent::KeyPress, Qt::Key_Less, Qt::NoModifier, QStringLiteral("<"));
    QApplication::sendEvent(score, &less);
    EXPECT_EQ(codes, (std::vector<int32_t> { 252, 6 }));
    // a physical key by its scan code, whatever Qt made of it
    QKeyEvent y(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, 44 + 8, 0, 0, QStringLiteral("z"));
    QApplication::sendEvent(score, &y);
    EXPECT_EQ(codes.back(), 7);
    // Shift alone sets the extension of the selection and reaches no action
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(score, &shift);
    EXPECT_EQ(Modes.ExtendSelection, 1);
    EXPECT_EQ(codes.size(), 3u);
    // while a command runs, a key is taken but does nothing
    Modes.CommandBusy = true;
    QKeyEvent busy(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    QApplication::sendEvent(score, &busy);
    Modes.CommandBusy = false;
    EXPECT_EQ(codes.size(), 3u);
}

// The window under the German arrangement setting with a US and a French
// keymap: the key events carry the scan code of the place and the Qt key of
// the keymap's letter. Undo and redo go by the letter, the note keys by
// their place.
TEST_F(KeyDispatchTest, CommandLettersFollowTheKeymapNoteKeysTheirPlace)
{
    Tgrundwindow& w = StartRecording(0);
    w.SetInputMode(0, 1, 0, 2);
    QWidget* score = w.notenscroll->notenwindow;
    QAction* undo = w.FindAction(QStringLiteral("undoAction"));
    QAction* redo = w.FindAction(QStringLiteral("redoAction"));
    ASSERT_TRUE(undo && redo);
    std::vector<std::string> ran;
    QObject::connect(undo, &QAction::triggered, [&ran] { ran.push_back("undo"); });
    QObject::connect(redo, &QAction::triggered, [&ran] { ran.push_back("redo"); });
    const auto press = [&](int evdev, int qtKey, Qt::KeyboardModifiers mods) {
        ran.clear();
        codes.clear();
        undo->setEnabled(true);
        redo->setEnabled(true);
        QKeyEvent down(QEvent::KeyPress, qtKey, mods, static_cast<quint32>(evdev + 8), 0, 0, QString());
        QApplication::sendEvent(score, &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, mods, static_cast<quint32>(evdev + 8), 0, 0, QString());
        QApplication::sendEvent(score, &up);
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct {
        const char* What;
        int Evdev;
        int QtKey;
        Qt::KeyboardModifiers Mods;
        const char* Ran; // command run, or nullptr for a note key
        int32_t Code; // the note key's pitch code
    } cases[] = {
        { "US Ctrl+Z on the German Y key", 44, Qt::Key_Z, ctrl, "undo", 0 },
        { "US Ctrl+Y on the German Z key", 21, Qt::Key_Y, ctrl, "redo", 0 },
        { "US Z: the note key of its place (Y)", 44, Qt::Key_Z, Qt::NoModifier, nullptr, 7 },
        { "French Ctrl+Z on the German W key", 17, Qt::Key_Z, ctrl, "undo", 0 },
        { "French Ctrl+Y", 21, Qt::Key_Y, ctrl, "redo", 0 },
        { "French A: the note key of its place (Q)", 16, Qt::Key_A, Qt::NoModifier, nullptr, 21 },
        { "French Q: the note key of its place (A)", 30, Qt::Key_Q, Qt::NoModifier, nullptr, 14 },
    };
    for (const auto& c : cases) {
        press(c.Evdev, c.QtKey, c.Mods);
        if (c.Ran) {
            EXPECT_EQ(ran, std::vector<std::string> { c.Ran }) << c.What;
            EXPECT_TRUE(codes.empty()) << c.What;
        } else {
            EXPECT_TRUE(ran.empty()) << c.What;
            EXPECT_EQ(codes, std::vector<int32_t> { c.Code }) << c.What;
        }
    }
    // US Shift+Ctrl+Z on the German Y key is Z: the note layout's
    // double-sharp head, not "in Zeile darunter" of Shift+Ctrl+Y, nor redo.
    const QKeyEvent shiftCtrlZ(
        QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier | ctrl, static_cast<quint32>(44 + 8), 0, 0, QString());
    redo->setEnabled(true);
    const TAction* taking = w.ActionTakingKey(TranslateKeyEvent(shiftCtrlZ, w.PcKeyboardType));
    ASSERT_NE(taking, nullptr);
    EXPECT_EQ(taking->Caption, "Doppelkreuz-Notenkopf");
}

// One meaning per key and layout: where a key table gives Shift+Ctrl+Z
// (the double-sharp head of the note layouts) or Ctrl+Y ("in Zeile
// darunter" of lyrics and numbers) a meaning, the key keeps it whether or
// not there is something to redo, and the menu does not show it for redo;
// elsewhere both keys redo while there is something to redo.
TEST_F(KeyDispatchTest, EachLayoutGivesTheRedoKeysOneMeaning)
{
    Tgrundwindow& w = StartRecording(0);
    QAction* redo = w.FindAction(QStringLiteral("redoAction"));
    ASSERT_TRUE(redo);
    // What the key runs: "redo", a key action's caption, or "" for nothing.
    const auto taking = [&w](TShortCut key) {
        const TAction* a = w.ActionTakingKey(key);
        if (!a)
            a = w.KeyActions.StandardCommandForKey(key);
        return !a ? std::string() : a->Name == "redoAction" ? std::string("redo") : a->Caption;
    };
    const struct {
        int Layout;
        const char* MenuKeys;
        const char* ShiftCtrlZ;
        const char* CtrlY;
    } cases[] = {
        { 2, "Strg+Y", "Doppelkreuz-Notenkopf", "redo" },
        { 1, "Strg+Y", "Doppelkreuz-Notenkopf", "redo" },
        { 5, "Umschalt+Strg+Z, Strg+Y", "redo", "redo" },
        { 7, "Umschalt+Strg+Z", "redo", "in Zeile darunter" },
        { 8, "Umschalt+Strg+Z", "redo", "in Zeile darunter" },
        { 10, "Umschalt+Strg+Z, Strg+Y", "redo", "redo" },
    };
    for (const auto& c : cases) {
        w.SetInputMode(1, 2, 0, c.Layout);
        EXPECT_EQ(redo->text().section(QLatin1Char('\t'), 1), QString::fromUtf8(c.MenuKeys)) << c.Layout;
        for (const bool somethingToRedo : { true, false }) {
            redo->setEnabled(somethingToRedo);
            const auto meaning
                = [&](const std::string& m) { return m == "redo" && !somethingToRedo ? "" : m; };
            EXPECT_EQ(taking(scShift | scCtrl | 'Z'), meaning(c.ShiftCtrlZ))
                << c.Layout << " " << somethingToRedo;
            EXPECT_EQ(taking(scCtrl | 'Y'), meaning(c.CtrlY)) << c.Layout << " " << somethingToRedo;
        }
    }
}

TEST_F(KeyDispatchTest, NoteKeysInTheWindowEnterNotesWithOneUndoStepEach)
{
    // As the program entry does: the entry template comes from the engine.
    InstallEditingHooks();
    Tgrundwindow& w = Start();
    ASSERT_FALSE(w.Halted());
    ASSERT_EQ(CurrentWork().VoiceList.Count(), 1);
    w.SetInputMode(0, 1, 0, 2);
    QWidget* score = w.notenscroll->notenwindow;
    const int undoBefore = UndoList().Count();
    for (const auto& [key, text] : { std::pair { Qt::Key_C, "c" }, std::pair { Qt::Key_V, "v" } }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(score, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(score, &release);
    }
    int notes = 0;
    for (const auto& bar : CurrentWork().VoiceList[0]->Bars)
        for (const auto& e : bar->Elements)
            notes += IsNoteKind(GetElementKind(e.get()));
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(UndoList().Count(), undoBefore + 2);
    EXPECT_FALSE(IsWorkUnchanged(CurrentWork()));
}

TEST_F(KeyDispatchTest, ACommandThatRemovesABarBehindTheCursorDropsTheView)
{
    Tgrundwindow& w = StartRecording();
    TVoice* voice = VoiceList().Get(0);
    ASSERT_NE(voice, nullptr);
    while (voice->Bars.Count() < 3)
        voice->Bars.Add(std::make_unique<TBar>());
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    int dropped = 0;
    w.OnInvalidNoten = [&](int) { ++dropped; };
    w.InputEngine = [&](int32_t, int32_t, int, int) {
        voice->Bars.Delete(2);
        return TInputCommandResult {};
    };
    w.key_Execute(*Key(w, NotenList, "Pause"));
    EXPECT_EQ(dropped, 1);
    w.InputEngine = [&](int32_t, int32_t, int, int) { return TInputCommandResult {}; };
    w.key_Execute(*Key(w, NotenList, "Pause"));
    EXPECT_EQ(dropped, 1);
    // a layout or layout item the cursor names but that is not there
    Cursor.CurrentLayout = 42;
    Cursor.aktzeile = 3;
    const size_t before = codes.size();
    w.InputEngine = [&](int32_t code, int32_t, int, int) {
        codes.push_back(code);
        return TInputCommandResult {};
    };
    w.key_Execute(*Key(w, NotenList, "Pause"));
    EXPECT_EQ(codes.size(), before);
    Cursor.CurrentLayout = -1;
}

// The line's columns by their bar, spacing and place.
using TLineColumns = std::vector<std::tuple<int, int32_t, int32_t, int32_t, int32_t>>;

TLineColumns LineColumns(const TScoreViewContext& view)
{
    TLineColumns columns;
    for (int i = 0; i < view.BarColumns.Count(); ++i) {
        const TBarColumn& c = *view.BarColumns.At(i);
        columns.emplace_back(c.Bar, c.Spacing.FixedSum, c.Spacing.FlexibleSum, c.Spacing.EventCount, c.X);
    }
    return columns;
}

// A line laid out afresh has the edited line's columns, at their places
// within a pixel: a column laid out again gives or takes part of a pixel so
// that the bars behind it keep their pixels.
void ExpectFreshLine(Tgrundwindow& w, const std::string& name)
{
    const TScoreViewContext& view = *w.ScoreView;
    const TLineColumns edited = LineColumns(view);
    w.notenscrollResize();
    const TLineColumns fresh = LineColumns(view);
    // An edited line keeps columns a fresh one, filling the window only,
    // need not make.
    ASSERT_GE(fresh.size(), 3u) << name;
    ASSERT_LE(fresh.size(), edited.size()) << name;
    const int64_t pixel = view.ZoomDen / std::max(1, view.ZoomNum) + 1;
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(std::get<0>(fresh[i]), std::get<0>(edited[i])) << name << " column " << i;
        EXPECT_EQ(std::get<1>(fresh[i]), std::get<1>(edited[i])) << name << " column " << i;
        EXPECT_EQ(std::get<2>(fresh[i]), std::get<2>(edited[i])) << name << " column " << i;
        EXPECT_EQ(std::get<3>(fresh[i]), std::get<3>(edited[i])) << name << " column " << i;
        EXPECT_LE(std::abs(int64_t { std::get<4>(fresh[i]) } - std::get<4>(edited[i])), pixel)
            << name << " column " << i;
    }
}

void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, const char* text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString::fromLatin1(text));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString::fromLatin1(text));
    QApplication::sendEvent(target, &release);
}

// The window on voices of bars of quarters, the cursor on a note of voice,
// bar, selected, in symbol entry, the line laid out and painted.
void ShowQuarterVoices(Tgrundwindow& w, int voices, int voice, int bar, int element)
{
    w.resize(900, 600);
    test::ReplaceWithQuarterVoices(CurrentWork(), voices, 8);
    CurrentWork().ConceptSystemDef.NoteDensity = 130;
    Cursor = TCursorState();
    test::SelectElement(w, voice, bar, element);
    w.screen_invalidate();
    w.notenscroll->setFocus();
    Settle();
}

// The edit keys whose engine lays the cursor bar out on its way (a note
// value carried to the chord) leave the line as laying it out afresh
// gives it, each with one undo step that takes the work back.
TEST_F(KeyDispatchTest, EditKeysLeaveTheLineAsAFreshLayoutAndUndoTakesThemBack)
{
    InstallEditingHooks();
    Tgrundwindow& w = Start();
    // Working time would count in the work: the clock stands.
    w.Clock = [this] { return now; };
    w.LastCommandTime = now;
    ShowQuarterVoices(w, 3, 1, 3, 1);
    const TScoreViewContext& view = *w.ScoreView;
    ASSERT_GT(view.BarColumns.Count(), 4);
    const uint64_t start = ComputeWorkDigest(CurrentWork());
    const int undoBefore = UndoList().Count();
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        const char* Text;
    } keys[] = {
        { "5", Qt::Key_5, Qt::NoModifier, "5" },
        { "d", Qt::Key_D, Qt::NoModifier, "d" },
        { "3", Qt::Key_3, Qt::NoModifier, "3" },
        { "Ctrl+Num +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "" },
        { "4", Qt::Key_4, Qt::NoModifier, "4" },
    };
    int steps = 0;
    std::vector<uint64_t> digests;
    for (const auto& key : keys) {
        const uint64_t before = ComputeWorkDigest(CurrentWork());
        digests.push_back(before);
        Press(w.notenscroll, key.Key, key.Mods, key.Text);
        Settle();
        ASSERT_NE(ComputeWorkDigest(CurrentWork()), before) << key.Name << ": the key edits the note";
        EXPECT_EQ(UndoList().Count(), undoBefore + ++steps) << key.Name;
        ExpectFreshLine(w, key.Name);
        Settle();
    }
    for (int i = steps - 1; i >= 0; --i) {
        w.FindAction(QStringLiteral("undoAction"))->trigger();
        Settle();
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), digests[static_cast<size_t>(i)]) << keys[i].Name;
    }
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), start);
    for (int i = 0; i < steps; ++i)
        w.FindAction(QStringLiteral("redoAction"))->trigger();
    Settle();
    EXPECT_NE(ComputeWorkDigest(CurrentWork()), start);
    EXPECT_EQ(RedoList().Count(), 0);
}

// The text of the selected syllable.
std::string SelectedSyllable()
{
    for (const TSelectionEntry& entry : ActiveBuffer().Entries)
        if (GetElementKind(entry.Element) == KindWord) {
            const size_t line = GetElementByte(entry.Element, 7);
            return line < entry.Bar->TextLines.size() ? entry.Bar->TextLines[line] : std::string();
        }
    return "no syllable selected, mode " + std::to_string(Modes.InputMode) + ", element "
        + std::to_string(Cursor.Elak);
}

// Lyrics take the character a key event carries, as the name fields do:
// a capital that comes without Shift (Caps Lock, an input method, a typing
// tool) stays a capital, with a place on the keyboard or without one. A
// tool stamps its events alike and makes each where the one before was:
// every key counts, not only the first.
TEST_F(KeyDispatchTest, LyricsTakeTheCapitalAKeyCarriesWithoutShift)
{
    Tgrundwindow& w = Start();
    InstallEditingHooks();
    w.Clock = [this] { return now; };
    w.LastCommandTime = now;
    const struct {
        const char* Word; // Windows-1252
        bool ScanCodes;
    } cases[] = {
        { "Hallo", false },
        { "Hallo", true },
        { "\xDC" "ber", false },
        { "\xDC" "ber", true },
        { "ABC", true },
    };
    // The evdev codes of the German keys for the letters used here.
    const std::map<char, int> places = { { 'a', 30 }, { 'b', 48 }, { 'c', 46 }, { 'e', 18 }, { 'h', 35 },
        { 'l', 38 }, { 'o', 24 }, { 'r', 19 }, { '\xFC', 26 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Word) + (c.ScanCodes ? " from keys" : " from a typing tool"));
        ShowQuarterVoices(w, 1, 0, 0, 0);
        w.FindAction(QStringLiteral("Modus_Liedtext_actn"))->trigger();
        Settle();
        ASSERT_EQ(SelectedSyllable(), "");
        for (const char* p = c.Word; *p; ++p) {
            const char lower = static_cast<char>(*p == '\xDC' ? '\xFC' : std::tolower(static_cast<unsigned char>(*p)));
            const QString text = QString(QChar(static_cast<unsigned char>(*p)));
            const int key = lower == '\xFC' ? int(Qt::Key_Udiaeresis) : int(Qt::Key_A) + (lower - 'a');
            const quint32 scan = c.ScanCodes ? static_cast<quint32>(places.at(lower) + 8) : 0;
            for (QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
                QKeyEvent event(type, key, Qt::NoModifier, scan, 0, 0, text);
                QApplication::sendEvent(w.notenscroll, &event);
            }
            Settle();
        }
        EXPECT_EQ(SelectedSyllable(), c.Word);
        w.FindAction(QStringLiteral("Modus_aendern_actn"))->trigger();
        Settle();
    }
}

// A command that lays its bar out on the way and then lets the window paint
// (a question it asks) shows the bar as laid out then; what it changes
// later is laid out when it is done, and other bars in the order asked.
TEST_F(KeyDispatchTest, ABarLaidOutWithinACommandShowsInAPaintBetween)
{
    Tgrundwindow& w = StartRecording();
    ShowQuarterVoices(w, 2, 0, 2, 0);
    const TScoreViewContext& view = *w.ScoreView;
    const auto column = [&view](int bar) -> const TBarColumn* {
        for (int i = 0; i < view.BarColumns.Count(); ++i)
            if (view.BarColumns.At(i)->Bar == bar)
                return view.BarColumns.At(i);
        return nullptr;
    };
    ASSERT_NE(column(4), nullptr);
    const int32_t narrow = ColumnWidth(*column(2));
    const int32_t nextNarrow = ColumnWidth(*column(4));
    int32_t widthInPaint = 0;
    int32_t laterInPaint = 0;
    w.InputEngine = [&](int32_t, int32_t, int, int) {
        TBar* bar = GetBar(0, 2);
        SetRelativeWidth(bar->Elements[0], 90);
        MainWindowHooks().RelayoutBar(2);
        w.notenscroll->viewport()->update();
        QCoreApplication::processEvents();
        widthInPaint = ColumnWidth(*column(2));
        laterInPaint = column(3)->X;
        SetRelativeWidth(bar->Elements[1], 90);
        SetRelativeWidth(GetBar(1, 4)->Elements[0], 90);
        MainWindowHooks().RelayoutBar(4);
        MainWindowHooks().RelayoutBar(2);
        return TInputCommandResult {};
    };
    w.key_Execute(*Key(w, NotenList, "Pause"));
    EXPECT_GT(widthInPaint, narrow);
    EXPECT_EQ(laterInPaint, column(2)->X + widthInPaint);
    EXPECT_GT(ColumnWidth(*column(2)), widthInPaint);
    EXPECT_GT(ColumnWidth(*column(4)), nextNarrow);
    ExpectFreshLine(w, "Pause");
}

// A key's release sets the input mode again, which asks for the marks: the
// window shows them already and paints nothing; marks that moved, or a
// selection that grew, are painted.
TEST_F(KeyDispatchTest, MarksAskedForAgainUnchangedPaintNothing)
{
    Tgrundwindow& w = Start();
    ShowQuarterVoices(w, 2, 0, 2, 1);
    test::TPaintLog painted;
    w.notenscroll->viewport()->installEventFilter(&painted);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(w.notenscroll, &release);
    Settle();
    EXPECT_EQ(painted.Pixels, 0) << "the release of a key";
    w.SetInputMode(1, 2, w.InputOctave, w.KeyLayoutForCursorBar());
    Settle();
    EXPECT_EQ(painted.Pixels, 0) << "the same mode set again";
    Modes.ExtendSelection = 1;
    w.SelectSymbol(Cursor.Stiak, Cursor.Taak, 2, Cursor.Syzeizeiger, true);
    Modes.ExtendSelection = 0;
    w.DrawSelectionMarks();
    Settle();
    EXPECT_GT(painted.Pixels, 0) << "a note added to the selection";
    const int64_t grown = painted.Pixels;
    Cursor.Elak = 3;
    w.DrawSelectionMarks();
    Settle();
    EXPECT_GT(painted.Pixels, grown) << "the cursor moved";
    w.notenscroll->viewport()->removeEventFilter(&painted);
}

TEST_F(KeyDispatchTest, InputModesSwitchButtonsBarsAndLists)
{
    Tgrundwindow& w = StartRecording();
    TVoice* voice = VoiceList().Get(0);
    ASSERT_NE(voice, nullptr);
    test::AddElement(voice->Bars[0], 20, 0);
    Cursor.Stiak = 0;
    Cursor.Taak = 0;
    Cursor.Elak = 0;
    struct TRow {
        const char* Command;
        int Mode;
        const char* Button;
        int Toolbar; // shown, -1 none
        bool LayoutButton;
        int LiveList;
    };
    const TRow rows[] = {
        { "Modus_akkordsymbole_actn", 2, "Akkordsymboleingabe", 3, false, AkkordList },
        { "Modus_Liedtext_actn", 3, "Liedtexteingabe", -1, false, LiedtextList },
        { "modus_zahlen_actn", 4, "Ziffern", 7, false, FingersatzList },
        { "Modus_generalbass_actn", 7, "Generalbasseingabe", 2, false, GeneralbassList },
        { "Modus_aendern_actn", 1, "Sichten / Symboleingabe", -1, true, GeneralbassList },
        { "Modus_Schreiben_Actn", 0, "Noteneingabe", 1, true, GeneralbassList },
    };
    for (const TRow& r : rows) {
        w.FindAction(QString::fromLatin1(r.Command))->setEnabled(true);
        w.FindAction(QString::fromLatin1(r.Command))->trigger();
        EXPECT_EQ(Modes.InputMode, r.Mode) << r.Command;
        EXPECT_EQ(w.modusbtn->text(), QString::fromUtf8(r.Button)) << r.Command;
        for (int bar : { 1, 2, 3, 7 })
            EXPECT_EQ(!w.Toolbars[bar]->isHidden(), bar == r.Toolbar) << r.Command << " bar " << bar;
        EXPECT_EQ(!w.tastaturlayoutbtn->isHidden(), r.LayoutButton) << r.Command;
        EXPECT_FALSE(w.KeyActions.Lists[r.LiveList].Suspended) << r.Command;
    }
    EXPECT_EQ(w.FindAction(QStringLiteral("AkkToolButton1")), nullptr); // tool buttons are no menu actions
    // chord symbols on a note: an undo step and the chord-symbol command
    codes.clear();
    const int undo = UndoList().Count();
    w.SetInputMode(2, 2, 0, 5);
    EXPECT_EQ(UndoList().Count(), undo + 1);
    EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Akkordsymbol einf\xFCgen");
    EXPECT_EQ(codes, (std::vector<int32_t> { 262 }));
    // the same mode again records nothing
    w.SetInputMode(2, 2, 0, 5);
    EXPECT_EQ(UndoList().Count(), undo + 1);
    // the symbol layout changes no list
    w.SetInputMode(1, 2, 0, 3);
    EXPECT_FALSE(w.KeyActions.Lists[AkkordList].Suspended);
    EXPECT_EQ(w.tastaturlayoutbtn->text(), QStringLiteral("Dynamik/Phras"));
    w.SetInputMode(1, 2, 0, 11);
    EXPECT_EQ(w.tastaturlayoutbtn->text(), QStringLiteral("?? MVD_MISC"));
    // octave -1 keeps the octave (entering a layout switches the mode only)
    w.SetInputMode(1, 2, 1, 2);
    w.SetInputMode(1, 2, -1, 2);
    EXPECT_EQ(w.InputOctave, 1);
    EXPECT_EQ(w.tastaturlayoutbtn->text(), QStringLiteral("pos-richtig"));
}

TEST_F(KeyDispatchTest, AnEmptyBarForcesNoteEntryAndLayoutsRefuseWriting)
{
    Tgrundwindow& w = StartRecording();
    TVoice* voice = VoiceList().Get(0);
    voice->Bars.Add(std::make_unique<TBar>());
    Cursor.Stiak = 0;
    Cursor.Taak = voice->Bars.Count() - 1;
    w.SetInputMode(3, 2, 0, 7);
    EXPECT_EQ(Modes.InputMode, 0);
    EXPECT_EQ(Entry.EntryVariant, 1);
    Cursor.CurrentLayout = 0;
    Modes.InputMode = 1;
    w.Modus_Schreiben_ActnExecute();
    EXPECT_EQ(w.StatusPanel(4), QStringLiteral("Schreiben von Noten nur im Konzeptmodus möglich!"));
    EXPECT_EQ(Modes.InputMode, 1);
    w.warnung(QString());
    w.Modus_Einfuegen_ActnExecute();
    EXPECT_TRUE(w.StatusPanel(4).isEmpty());
    EXPECT_EQ(Modes.InputMode, 1);
}

TEST_F(KeyDispatchTest, NoteEntryTakesItsTemplateAndLengthAndIsFormattedWhenItEnds)
{
    Tgrundwindow& w = StartRecording();
    TVoice* voice = VoiceList().Get(0);
    TBar* first = voice->Bars[0];
    first->Elements.Clear();
    TScoreElement* rest = test::AddElement(first, KindRest, 1, 3);
    voice->Bars.Add(std::make_unique<TBar>());
    TBar* bar = voice->Bars[1];
    bar->Header.Numerator = 3;
    bar->Header.Denominator = 8;
    TScoreElement* symbol = test::AddElement(bar, KindStaccato, 1);
    TScoreElement* note = test::AddElement(bar, 20, 33, 5);
    TScoreElement* after = test::AddElement(bar, KindStaccato, 65);
    Cursor.Stiak = 0;
    Cursor.Taak = 1;

    // The template: the cursor note; for a symbol the note or rest before
    // it, into the bar before; the plain quarter without a cursor element
    // (insert: without one after the first).
    struct TCase {
        bool write;
        TScoreElement* at; // nullptr: no cursor element
        TScoreElement* expected;
    };
    TScoreElement plain = DefaultNote;
    const TCase cases[] = {
        { true, note, note },
        { true, after, note },
        { true, symbol, rest },
        { true, nullptr, &plain },
        { false, symbol, &plain },
        { false, note, note },
    };
    for (const TCase& k : cases) {
        Cursor.Elak = k.at ? bar->Elements.IndexOf(k.at) : -1;
        Modes.InputMode = 1;
        Entry.InputTemplate = TScoreElement {};
        if (k.write)
            w.Modus_Schreiben_ActnExecute();
        else
            w.Modus_Einfuegen_ActnExecute();
        EXPECT_EQ(GetElementKind(&Entry.InputTemplate), GetElementKind(k.expected)) << k.write << ' ' << Cursor.Elak;
        EXPECT_EQ(GetNoteValue(&Entry.InputTemplate), GetNoteValue(k.expected)) << k.write << ' ' << Cursor.Elak;
    }
    // Writing sets the nominal length of 3/8, Round(48) + 1; a bar without
    // a time signature keeps its own.
    EXPECT_EQ(bar->Header.NominalLength, 49);
    bar->Header.Denominator = 0;
    bar->Header.NominalLength = 700;
    w.Modus_Schreiben_ActnExecute();
    EXPECT_EQ(bar->Header.NominalLength, 700);

    // Leaving note entry formats the cursor bar with "Set 1" when the work
    // asks for it; other mode changes do not.
    std::vector<std::pair<TBar*, const uint8_t*>> formatted;
    EditingHooks().FormatBar = [&](TBar* b, const uint8_t* set) { formatted.emplace_back(b, set); };
    int guards = 0;
    MidiHooks().ClearNoteStartGuard = [&] { ++guards; };
    Cursor.Elak = 0;
    CurrentWork().Header.HeaderValues[15] = 1;
    w.SetInputMode(0, 1, 0, 0);
    w.ScoreView->ElementGrabbed = 1;
    w.ScoreView->MouseChanged = 0;
    Entry.SoundSuppressed = true;
    w.SetInputMode(1, 2, 0, 0);
    ASSERT_EQ(formatted.size(), 1u);
    EXPECT_EQ(formatted[0].first, bar);
    EXPECT_EQ(formatted[0].second, CurrentWork().ParameterSet.FormatSetBytes(0));
    // Any call lets notes sound again and ends a drag; a mode change clears
    // the player's guard.
    EXPECT_FALSE(Entry.SoundSuppressed);
    EXPECT_EQ(w.ScoreView->ElementGrabbed, 0);
    EXPECT_EQ(w.ScoreView->MouseChanged, 1);
    EXPECT_EQ(guards, 1);
    w.SetInputMode(2, 2, 0, 5);
    w.SetInputMode(1, 2, 0, 3);
    CurrentWork().Header.HeaderValues[15] = 0;
    w.SetInputMode(0, 1, 0, 2);
    w.SetInputMode(1, 2, 0, 3);
    EXPECT_EQ(formatted.size(), 1u);
}

TEST_F(KeyDispatchTest, PartsPerBarOctavesAndLocks)
{
    Tgrundwindow& w = StartRecording();
    w.SetInputMode(0, 1, 0, 2);
    CurrentWork().ParameterSet.Stored[2023] = 0;
    std::vector<int> steps;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(w.DispatchKey(scShift | VK_TAB));
        steps.push_back(CurrentWork().ParameterSet.Stored[2023]);
    }
    EXPECT_EQ(steps, (std::vector<int> { 1, 2, 3, 4, 0 }));
    CurrentWork().ParameterSet.Stored[2023] = 9; // a stored count beyond four
    TAction none;
    w.CycleMultiPartInput(none);
    EXPECT_EQ(CurrentWork().ParameterSet.Stored[2023], 0);
    EXPECT_TRUE(Entry.ChordEntry);

    // octave setting 10 or more: only the current voice keeps the octave
    CurrentWork().ParameterSet.Stored[2022] = 12;
    Cursor.Stiak = 0;
    w.SetOctaveCommand(1);
    EXPECT_EQ(VoiceList().Get(0)->Header.InputOctave, 1);
    EXPECT_EQ(CurrentWork().ParameterSet.Stored[2022], 12);
    EXPECT_EQ(w.InputOctave, 1);
    Cursor.Stiak = -1; // a layout item that is no system line
    w.SetOctaveCommand(2);
    EXPECT_EQ(w.InputOctave, 2);
    EXPECT_EQ(VoiceList().Get(0)->Header.InputOctave, 1);
    Cursor.Stiak = 0;

    w.SetPartsPerBar(2); // the lock of layer 2 needs two parts per bar
    w.FindAction(QStringLiteral("Sperre2Actn"))->trigger();
    EXPECT_EQ(Entry.LayerClosed[1], 1);
    EXPECT_TRUE(w.FindAction(QStringLiteral("Sperre2Actn"))->isChecked());
}

} // namespace
} // namespace mvd
