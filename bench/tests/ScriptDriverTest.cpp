// The script driver on a real main window: steps that run inside the modal
// dialogs, message boxes and menus a command opens, the answers it queues,
// the controls it sets, and the failures that end a script with a line
// instead of a hang. The window's commands here are test actions that open
// the kinds of windows the program's commands open.
#include "Hooks.h"
#include "MainWindowTestSupport.h"
#include "ScriptControls.h"
#include "ScriptKeys.h"
#include "ScriptParser.h"
#include "ScriptRunner.h"
#include "TransformJob.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace mvd::test {
namespace {

using script::ParseScript;
using script::TScriptError;
using script::TScriptRunner;
using script::TScriptStep;

// One parse case: the script text, the line the parser must report (0 when the text must parse),
// and a piece of the reason.
struct TParseCase {
    const char* Script;
    int Line; // 0: parses
    const char* Reason; // a part of the reason
};

TEST(ScriptGrammarTest, ChecksEveryLineBeforeAnythingRuns)
{
    const TParseCase cases[] = {
        { "key c d shift+Right ctrl+z F5 KP_Add Escape\n# comment\n\nstate", 0, "" },
        { "set Name.text \"zwei \\\"Worte\\\"\"\npress OKbtn right\nclick 0 1 2 shift+double", 0, "" },
        { "state\nfly away", 2, "unknown step fly" },
        { "state\n\nexpect", 3, "expect: missing argument" },
        { "type \"offen", 1, "unbalanced quote" },
        { "key c unbekannt", 1, "unknown key unbekannt" },
        { "click 0 eins 2", 1, "not a number: eins" },
        { "click 0 1 2 triple", 1, "unknown modifier triple" },
        { "set Name 3", 1, "expected NAME.PROP" },
        { "set Name.colour 3", 1, "expected NAME.PROP" },
        { "wait -5", 1, "wait outside" },
        { "state extra", 1, "too many arguments" },
        { "midi \"90 3G\"", 1, "not a hex byte" },
        { "choose colour 12345", 1, "not RRGGBB" },
        { "choose font \"Arial,zehn\"", 1, "FAMILY,SIZE" },
        { "piano 200", 1, "outside 0..127" },
        { "answer \"Ja\"x", 1, "after a closing quote" },
    };
    for (const TParseCase& c : cases) {
        std::vector<TScriptStep> steps;
        TScriptError error;
        const bool parsed = ParseScript(c.Script, steps, error);
        // The reason is matched as a substring, so each case gives only the telling part of it.
        EXPECT_EQ(parsed, c.Line == 0) << c.Script;
        if (c.Line != 0) {
            EXPECT_EQ(error.Line, c.Line) << c.Script;
            EXPECT_NE(error.Reason.find(c.Reason), std::string::npos) << c.Script << ": " << error.Reason;
        }
    }
    std::vector<TScriptStep> steps;
    TScriptError error;
    // The escaped quotes inside a quoted argument come out as plain quotes in the argument after
    // NAME.PROP.
    ASSERT_TRUE(ParseScript("set Name.text \"zwei \\\"Worte\\\"\"", steps, error));
    EXPECT_EQ(steps[0].Args[1], "zwei \"Worte\"");
}

TEST(ScriptGrammarTest, LettersFollowTheKeyboardArrangement)
{
    script::TKeyStroke qwertz;
    script::TKeyStroke qwerty;
    script::TKeyStroke azerty;
    // The third argument selects the keyboard arrangement (0, 1, 2). The same letter "y" gives a
    // different evdev code under arrangements 0 and 1.
    ASSERT_TRUE(script::ParseKeyStroke("y", qwertz, 0));
    ASSERT_TRUE(script::ParseKeyStroke("y", qwerty, 1));
    ASSERT_TRUE(script::ParseKeyStroke("a", azerty, 2));
    EXPECT_EQ(qwertz.Key.Evdev, 44); // bottom row, left
    EXPECT_EQ(qwerty.Key.Evdev, 21); // top row
    EXPECT_EQ(azerty.Key.Evdev, 16); // top row, left
}

// A dialog with the kinds of controls the program's dialogs carry.
struct TTestDialog : QDialog {
    // The object names set here (TestForm, Wert, Anzeige and so on) are what the expect, set,
    // press, clickin and dump steps name.
    explicit TTestDialog(QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("TestForm"));
        auto* layout = new QVBoxLayout(this);
        Edit = new QLineEdit(this);
        Edit->setObjectName(QStringLiteral("Wert"));
        Box = new QCheckBox(QStringLiteral("&Anzeigen"), this);
        Box->setObjectName(QStringLiteral("Anzeige"));
        // Tristate, so "set Anzeige.checked 2" can reach Qt::PartiallyChecked.
        Box->setTristate(true);
        Choice = new QComboBox(this);
        Choice->setObjectName(QStringLiteral("Auswahl"));
        Choice->addItems({ QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei") });
        Tree = new QTreeWidget(this);
        Tree->setObjectName(QStringLiteral("Baum"));
        auto* top = new QTreeWidgetItem(Tree, { QStringLiteral("Oben") });
        new QTreeWidgetItem(top, { QStringLiteral("Unten") });
        Plain = new QCheckBox(QStringLiteral("Klick"), this);
        Plain->setObjectName(QStringLiteral("Klick"));
        List = new QListWidget(this);
        List->setObjectName(QStringLiteral("Liste"));
        // Two checkable rows, the first checked and the second unchecked, which dump reports as
        // "Liste.checked=1,0".
        for (const Qt::CheckState state : { Qt::Checked, Qt::Unchecked }) {
            auto* row = new QListWidgetItem(QStringLiteral("Zeile"), List);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(state);
        }
        Locked = new QPushButton(QStringLiteral("Gesperrt"), this);
        Locked->setObjectName(QStringLiteral("Sperre"));
        // Disabled, so that pressing it must fail with "Sperre is disabled".
        Locked->setEnabled(false);
        Ask = new QPushButton(QStringLiteral("Fragen"), this);
        Ask->setObjectName(QStringLiteral("Fragebtn"));
        // The click opens a raw message box inside the dialog's own loop. A queued answer, or in
        // careful runs the careful one, decides BoxAnswer.
        connect(Ask, &QPushButton::clicked, this, [this] {
            BoxAnswer = QMessageBox::question(this, QStringLiteral("Melvard"), QStringLiteral("Wirklich?"),
                QMessageBox::Yes | QMessageBox::No);
        });
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("OKbtn"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        for (QWidget* w : std::initializer_list<QWidget*> { Edit, Box, Choice, Tree, Plain, List, Locked, Ask, ok })
            layout->addWidget(w);
    }
    QLineEdit* Edit;
    QCheckBox* Box;
    QComboBox* Choice;
    QTreeWidget* Tree;
    QCheckBox* Plain;
    QListWidget* List;
    QPushButton* Locked;
    QPushButton* Ask;
    // Stays -1 while the question is never asked.
    int BoxAnswer = -1;
};

class ScriptDriverTest : public MainWindowTest {
protected:
    // Runs the script on the started window; the window's test actions
    // open what the steps work in.
    bool RunScript(const std::string& text, bool careful = false)
    {
        std::vector<TScriptStep> steps;
        TScriptError error;
        EXPECT_TRUE(ParseScript(text, steps, error)) << error.Reason;
        Tgrundwindow& w = Start();
        // The actions are children of the window, and the script's "action" steps find them by
        // object name.
        auto* openDialog = new QAction(&w);
        openDialog->setObjectName(QStringLiteral("OpenTestForm"));
        // The dialog is a local that dies when the lambda ends. Its controls' final state is
        // therefore copied into the fixture right after exec returns, and the tests read those
        // copies.
        QObject::connect(openDialog, &QAction::triggered, &w, [this, &w] {
            TTestDialog dialog(&w);
            Result = dialog.exec();
            Text = dialog.Edit->text();
            Checked = dialog.Box->checkState();
            Index = dialog.Choice->currentIndex();
            Node = dialog.Tree->currentItem() ? dialog.Tree->currentItem()->text(0) : QString();
            Clicked = dialog.Plain->isChecked();
            BoxAnswer = dialog.BoxAnswer;
        });
        auto* openMenu = new QAction(&w);
        openMenu->setObjectName(QStringLiteral("OpenTestMenu"));
        QObject::connect(openMenu, &QAction::triggered, &w, [this, &w] {
            QMenu menu(&w);
            menu.addAction(QStringLiteral("Eins"));
            menu.addAction(QStringLiteral("&Zwei\tStrg+2"));
            // exec returns null when the menu closes without a pick, which records "nichts".
            QAction* chosen = menu.exec(QPoint(10, 10));
            Picked = chosen ? chosen->text() : QStringLiteral("nichts");
        });
        // A menu whose captions a path must escape or count.
        QMenu* probe = w.menuBar()->addMenu(QStringLiteral("Probe"));
        probe->setObjectName(QStringLiteral("Probe"));
        // One caption holds a slash and two captions are equal. Each entry stores its position
        // (1..3) in Entry and is named Eintrag1..Eintrag3 from that position.
        for (const char* caption : { "Kopieren/Ausschneiden...", "Doppelt", "Doppelt" }) {
            QAction* entry = probe->addAction(QString::fromUtf8(caption));
            const int number = static_cast<int>(probe->actions().size());
            entry->setObjectName(QStringLiteral("Eintrag%1").arg(number));
            QObject::connect(entry, &QAction::triggered, &w, [this, number] { Entry = number; });
        }
        // BeforeRun runs after Start, so a hook filled during start-up can be replaced before any
        // step runs.
        if (BeforeRun)
            BeforeRun();
        TScriptRunner runner(std::move(steps), 0);
        runner.SetCareful(careful);
        // The message service is routed to the local runner only while Run lasts. It is then set
        // back to the fixture's Answer, so no later message reaches the runner after it is
        // destroyed.
        TMessageService::Instance().SetScript([&runner](const TMessageRecord& r) { return runner.AnswerMessage(r); });
        runner.AttachWindow(w);
        const bool ok = runner.Run();
        TMessageService::Instance().SetScript([this](const TMessageRecord& record) { return Answer(record); });
        return ok;
    }

    int Result = -1;
    QString Text;
    Qt::CheckState Checked = Qt::Unchecked;
    int Index = -1;
    QString Node;
    bool Clicked = false;
    int BoxAnswer = -1;
    QString Picked;
    int Entry = 0;
    // Runs once the window has started and filled its hooks.
    std::function<void()> BeforeRun;
};

TEST_F(ScriptDriverTest, StepsAfterACommandRunInsideTheDialogItOpens)
{
    // "answer Yes" is queued before "press Fragebtn" so the message box finds it. expect passes
    // for the object name TestForm and for the class name TTestDialog alike.
    ASSERT_TRUE(RunScript("action OpenTestForm\n"
                          "expect TestForm\n"
                          "expect TTestDialog\n"
                          "set Wert.text \"zwölf\"\n"
                          "set Anzeige.checked 2\n"
                          "set Auswahl.currentText drei\n"
                          "set Baum.currentText Oben>Unten\n"
                          "clickin Klick 6 6\n"
                          "answer Yes\n"
                          "press Fragebtn\n"
                          "press OKbtn\n"
                          "state\n"));
    EXPECT_EQ(Result, QDialog::Accepted);
    EXPECT_EQ(Text, QStringLiteral("zwölf"));
    // Checked 2 gives PartiallyChecked, currentText drei gives index 2, and the path Oben>Unten
    // walks from the top item to its child.
    EXPECT_EQ(Checked, Qt::PartiallyChecked);
    EXPECT_EQ(Index, 2);
    EXPECT_EQ(Node, QStringLiteral("Unten"));
    EXPECT_TRUE(Clicked);
    EXPECT_EQ(BoxAnswer, QMessageBox::Yes);
}

TEST_F(ScriptDriverTest, AMenuEntryIsPickedAsAUserPicksIt)
{
    // The step names only "Zwei", without the & or the tab and shortcut, yet the full action text
    // is what comes back.
    ASSERT_TRUE(RunScript("action OpenTestMenu\nmenu Zwei\n"));
    EXPECT_EQ(Picked, QStringLiteral("&Zwei\tStrg+2"));
}

TEST_F(ScriptDriverTest, AMenuPathEscapesASlashAndCountsEqualCaptions)
{
    // Each script is paired with the entry it must trigger. An escaped slash stays inside one
    // caption, plain "Doppelt" takes the first of the equal captions, and "#2" takes the second.
    const std::pair<const char*, int> cases[] = {
        { "menu \"Probe/Kopieren\\/Ausschneiden...\"\n", 1 },
        { "menu \"Probe/Doppelt\"\n", 2 },
        { "menu \"Probe/Doppelt#2\"\n", 3 },
    };
    for (const auto& [script, entry] : cases) {
        ASSERT_TRUE(RunScript(script)) << script;
        EXPECT_EQ(Entry, entry) << script;
        // Resetting the window makes the next RunScript start a fresh one.
        window.reset();
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RunScript("menu \"Probe/Doppelt#3\"\n"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("line 1: no menu entry Probe/Doppelt#3"), std::string::npos);
    std::vector<TScriptStep> steps;
    TScriptError error;
    EXPECT_FALSE(ParseScript("menu \"Probe//Doppelt\"\n", steps, error));
    EXPECT_FALSE(ParseScript("menu \"Probe/Doppelt#0\"\n", steps, error));
}

TEST_F(ScriptDriverTest, AnEmptyTextEmptiesTheField)
{
    // A quoted empty argument clears the field instead of being taken as a missing value.
    ASSERT_TRUE(RunScript("action OpenTestForm\nset Wert.text alt\nset Wert.text \"\"\npress OKbtn\n"));
    EXPECT_EQ(Result, QDialog::Accepted);
    EXPECT_EQ(Text, QString());
}

TEST_F(ScriptDriverTest, DumpListsCheckMarksAndTheEntriesOfAMenu)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(RunScript("action OpenTestForm\ndump Liste\npress OKbtn\ndump Probe\n"));
    const std::string out = testing::internal::GetCapturedStdout();
    // Each line is sought as a substring of the whole output, so order and other lines do not
    // matter. "dump Liste" runs inside the dialog, while "dump Probe" runs after OKbtn closes it.
    for (const char* line : { "Liste.checked=1,0\n", "Probe.count=3\n", "Probe.items=Kopieren/Ausschneiden...\n",
             "Probe.entries=Eintrag3\n", "Eintrag2.caption=Doppelt\n", "Eintrag2.enabled=1\n" })
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST_F(ScriptDriverTest, ACarefulRunClosesWhatItDoesNotExpectAndAnswersCarefully)
{
    testing::internal::CaptureStdout();
    // With no expect step after the action, the careful run closes the dialog as Escape would,
    // which gives Rejected and prints the dialog as a message line.
    ASSERT_TRUE(RunScript("action OpenTestForm\nstate\n", true));
    EXPECT_EQ(Result, QDialog::Rejected);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("message\tdialog\tTestForm\n"), std::string::npos);
    window.reset();
    // Here expect keeps the dialog open. The unanswered Yes/No question has no "Abbrechen", so it
    // gets No, and OKbtn still accepts.
    ASSERT_TRUE(RunScript("action OpenTestForm\nexpect TestForm\npress Fragebtn\npress OKbtn\n", true));
    EXPECT_EQ(BoxAnswer, QMessageBox::No);
    EXPECT_EQ(Result, QDialog::Accepted);
}

TEST_F(ScriptDriverTest, AnInternalErrorFailsTheStepWithItsTextInsteadOfEndingTheRun)
{
    // The hook is saved and put back before the expectations, so a failing check cannot leave the
    // throwing hook in place for other tests.
    auto& hook = DialogHooks().Transposition;
    const auto kept = hook;
    BeforeRun = [&hook] {
        hook = [](TTransformJob&) -> int { throw std::out_of_range("Listenindex \xC3\xBC" "berschreitet das Maximum (-1)"); };
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = RunScript("state\ndialog Transposition\nstate\n");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    hook = kept;
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("message\terror\tListenindex \xC3\xBC" "berschreitet das Maximum (-1)"), std::string::npos) << out;
    EXPECT_NE(err.find("line 2: Listenindex \xC3\xBC" "berschreitet das Maximum (-1)"), std::string::npos) << err;
}

struct TFailureCase {
    const char* Script;
    int Line;
    const char* Reason;
};

// Every case runs on a fresh window, and stderr must hold "mvd_script: line N: " followed by the
// reason.
TEST_F(ScriptDriverTest, AStepThatCannotBeCarriedOutEndsTheScriptWithItsLine)
{
    const TFailureCase cases[] = {
        // The question a raw message box asks, unanswered.
        { "action OpenTestForm\npress Fragebtn\npress OKbtn\n", 2, "unanswered question: Wirklich?" },
        { "action OpenTestForm\npress Sperre\n", 2, "Sperre is disabled" },
        { "action OpenTestForm\nset Auswahl.checked 1\n", 2, "Auswahl is not checkable" },
        { "action OpenTestForm\nset Auswahl.currentIndex 7\n", 2, "Auswahl index 7 outside 0..2" },
        { "action OpenTestForm\nset Fehlt.text x\n", 2, "no control Fehlt in TestForm" },
        // The dialog still open when the script ends is closed, not waited for.
        { "action OpenTestForm\nset Wert.text x\n", 2, "the script ended with TestForm open" },
        { "state\naction keineAktion\n", 2, "no action keineAktion" },
        { "piano 60\n", 1, "the piano is hidden" },
        { "midilog\n", 1, "midilog: the script runs without --midi-log" },
        { "answer Ja\nstate\n", 2, "the answer Ja was never asked for" },
    };
    for (const TFailureCase& c : cases) {
        testing::internal::CaptureStderr();
        const bool ok = RunScript(c.Script);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.Script;
        const std::string expected = "mvd_script: line " + std::to_string(c.Line) + ": ";
        EXPECT_NE(err.find(expected + c.Reason), std::string::npos) << c.Script << "\n" << err;
        // Resetting the window between cases keeps each case's failure from reaching the next;
        // Result keeps the last value the dialog wrote.
        window.reset();
    }
    // The failed dialog was left through its careful end.
    EXPECT_EQ(Result, QDialog::Rejected);
}

} // namespace
} // namespace mvd::test
