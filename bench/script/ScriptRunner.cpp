/*
 * Drives the running main window through parsed steps, printing results as tab-separated lines on
 * stdout and the first failure on stderr. Run calls RunSteps, which executes each step through
 * ExecuteGuarded and then settles pending events. When a step opens a modal window or menu, the
 * event filter defers a nested RunSteps with that window as its frame, so the next steps act
 * inside it until it closes; m_next is shared, so each step runs once in script order. Questions
 * and the file, font and colour choosers are answered from queues that the answer, file and choose
 * steps fill, through hooks set by AttachWindow. Once m_failed is set, no further step starts and
 * open modal windows are closed, while a watchdog timer catches commands that never return.
 */
#include "ScriptRunner.h"

#include "BufferList.h"
#include "ChangeDetection.h"
#include "DialogKit.h"
#include "FontRec.h"
#include "Hooks.h"
#include "Layout.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "MidiFileImportHooks.h"
#include "Piano.h"
#include "ProgramRun.h"
#include "MidiDevices.h"
#include "ProcessState.h"
#include "ScoreArea.h"
#include "ScoreMouse.h"
#include "ScriptControls.h"
#include "ScriptDialogStep.h"
#include "ScriptKeys.h"
#include "Selection.h"
#include "TextCodec.h"
#include "TransformJob.h"
#include "Work.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <sstream>
#include <cstdlib>

namespace mvd::script {

namespace {

// A command that spins an event loop of its own (no dialog the driver
// knows) for this long ends the script; a dialog that never comes ends an
// expect after DialogWaitMs.
constexpr qint64 StallLimitMs = 60000;
// Also bounds how long TakeKeys waits for a dialog to become active.
constexpr qint64 DialogWaitMs = 10000;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

// A widget matches by object name or by class name, so an unnamed dialog can be named by its class
// in expect.
bool NameMatches(const QWidget* w, const QString& name)
{
    return w->objectName() == name || ClassNameOf(w) == name;
}

// The name printed in messages: the object name, or the class name when the object name is empty.
QString NameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? ClassNameOf(w) : w->objectName();
}

// Every menu counts as modal here; a dialog counts only when it is modal, and any other window
// never does.
bool IsModalWindow(const QWidget* w)
{
    return qobject_cast<const QMenu*>(w) || (qobject_cast<const QDialog*>(w) && w->isModal());
}

QString OneLine(QString text)
{
    // "\r\n" is replaced first so it becomes one space, not two; the result keeps each printed
    // record on one line.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

TScriptRunner::TScriptRunner(std::vector<TScriptStep> steps, int arrangement)
    : m_steps(std::move(steps))
    , m_arrangement(arrangement)
{
    // An application-wide filter sees the Show event of every window, including those that appear
    // before AttachWindow.
    qApp->installEventFilter(this);
}

void TScriptRunner::AttachWindow(Tgrundwindow& window)
{
    // The hooks below send the program's chooser calls to the script's queues, and requests to
    // open files or addresses with the desktop are only printed as open messages.
    m_window = &window;
    // Set after the window filled the hooks with its own dialogs.
    MainWindowHooks().ChooseFile = [this](const TFileChoice& choice) { return AnswerFileChoice(choice); };
    DialogKitHooks().ChooseFont = [this](TFontRec& font) { return AnswerFontChoice(font); };
    MainWindowHooks().OpenWithDesktop
        = [this](const std::string& path) { PrintMessage(QStringLiteral("open"), QString::fromStdString(path)); };
    MainWindowHooks().OpenWebAddress
        = [this](const std::string& address) { PrintMessage(QStringLiteral("open"), QString::fromStdString(address)); };
    DialogKitHooks().ChooseColour = [this](uint32_t& colorRef) { return AnswerColourChoice(colorRef); };
    // The manual goes to the desktop's viewer through a call of its own.
    window.OpenManual = [this](const QString& file) {
        PrintMessage(QStringLiteral("open"), file);
        return true;
    };
    // Warnings are printed as status messages; an empty one is dropped.
    window.OnWarnung = [this](const QString& text) {
        if (!text.isEmpty())
            PrintMessage(QStringLiteral("status"), text);
    };
}

TScriptRunner::~TScriptRunner()
{
    // The OnWarnung lambda captures this, so it is cleared while the runner still exists.
    qApp->removeEventFilter(this);
    if (m_window)
        m_window->OnWarnung = nullptr;
}

void TScriptRunner::Print(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Each line is flushed at once, so a process reading the pipe sees it while the program still
    // runs or waits.
    std::fflush(stdout);
}

void TScriptRunner::PrintMessage(const QString& kind, const QString& text)
{
    // Printed as message, kind and text separated by tabs, with line breaks in the text turned
    // into spaces.
    Print(QStringLiteral("message\t") + kind + QLatin1Char('\t') + OneLine(text));
}

void TScriptRunner::FailAt(int line, const std::string& reason)
{
    // Only the first failure is reported and only it schedules the closing of modal windows, so
    // stderr names the cause and not its follow-ups.
    if (m_failed)
        return;
    m_failed = true;
    std::fprintf(stderr, "mvd_script: line %d: %s\n", line, reason.c_str());
    std::fflush(stderr);
    // Closed from the event loop, not from inside the program's call that
    // noticed the fault.
    QTimer::singleShot(0, this, [this] { CloseModalWindows(); });
}

void TScriptRunner::Fail(const std::string& reason)
{
    FailAt(m_line, reason);
}

// Menus are closed and modal dialogs rejected, while the main window and hidden or non-modal
// windows are left alone. This lets the event loop of a command waiting in a dialog return after a
// failure.
void TScriptRunner::CloseModalWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == m_window)
            continue;
        if (auto* menu = qobject_cast<QMenu*>(w))
            menu->close();
        else if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isModal())
            dialog->reject();
    }
}

// Answers -------------------------------------------------------------------

namespace {

// The careful one of the buttons: the one that deletes and overwrites
// nothing.
int CarefulAnswer(const QStringList& captions)
{
    // The first of Abbrechen, Nein and OK that is present wins: Ja and Nein give 1, and captions
    // holding none of the three give the last index.
    for (const char* careful : { "Abbrechen", "Nein", "OK" }) {
        const int i = static_cast<int>(captions.indexOf(QString::fromUtf8(careful)));
        if (i >= 0)
            return i;
    }
    return static_cast<int>(captions.size()) - 1;
}

} // namespace

int TScriptRunner::ChooseAnswer(const QStringList& captions, const QString& text)
{
    if (!m_failed) {
        // A queued answer is consumed only when it is one of the offered captions; answers are
        // taken strictly in queue order.
        if (!m_answers.empty() && captions.contains(m_answers.front())) {
            const int chosen = static_cast<int>(captions.indexOf(m_answers.front()));
            m_answers.pop_front();
            return chosen;
        }
        // A queued answer that fits no caption fails when there is a real choice, and a single
        // button is pressed without touching the queue. While closing at the end, Nein is chosen.
        // Otherwise an unqueued question fails unless careful mode is on, and every path that has
        // not returned by then ends in CarefulAnswer.
        if (!m_answers.empty() && captions.size() > 1)
            Fail(S(QStringLiteral("the answer ") + m_answers.front() + QStringLiteral(" does not fit the question: ")
                + OneLine(text)));
        else if (captions.size() == 1)
            return 0;
        else if (m_closing && captions.contains(QStringLiteral("Nein")))
            return static_cast<int>(captions.indexOf(QStringLiteral("Nein")));
        else if (!m_careful)
            Fail(S(QStringLiteral("unanswered question: ") + OneLine(text)));
    }
    return CarefulAnswer(captions);
}

TAnswer TScriptRunner::AnswerMessage(const TMessageRecord& record)
{
    struct TButton {
        int Flag;
        const char* Caption;
        TAnswer Answer;
    };
    // Captions are built in this fixed order from the Buttons flags, and answers grows in step
    // with them, so the index ChooseAnswer returns maps straight back to a TAnswer.
    static const TButton buttons[] = {
        { ButtonYes, "Ja", TAnswer::Yes },
        { ButtonNo, "Nein", TAnswer::No },
        { ButtonOk, "OK", TAnswer::Ok },
        { ButtonCancel, "Abbrechen", TAnswer::Cancel },
    };
    QStringList captions;
    std::vector<TAnswer> answers;
    for (const TButton& b : buttons)
        if (record.Buttons & b.Flag) {
            captions << QString::fromUtf8(b.Caption);
            answers.push_back(b.Answer);
        }
    // A record with no button flags is treated as a single OK.
    if (captions.isEmpty()) {
        captions << QStringLiteral("OK");
        answers.push_back(TAnswer::Ok);
    }
    // More than one button makes it a question whatever its Kind; with a single button, the
    // record's Kind gives warning, error or info.
    QString kind = QStringLiteral("info");
    if (captions.size() > 1)
        kind = QStringLiteral("question");
    else if (record.Kind == TMessageKind::Warning)
        kind = QStringLiteral("warning");
    else if (record.Kind == TMessageKind::Error)
        kind = QStringLiteral("error");
    // The footer is joined with " - ", the same form message boxes get from their informative text
    // below, so a script sees one format for both.
    const QString text = record.Footer.isEmpty() ? record.Text : record.Text + QStringLiteral(" - ") + record.Footer;
    PrintMessage(kind, text);
    return answers[static_cast<size_t>(ChooseAnswer(captions, text))];
}

std::string TScriptRunner::AnswerFileChoice(const TFileChoice& choice)
{
    Print(QStringLiteral("message\tfile\t") + Q(choice.Title) + QLatin1Char('\t') + Q(choice.Folder) + QLatin1Char('\t')
        + Q(choice.ProposedName));
    // The request is printed even after a failure, but then no queued file is consumed and an
    // empty path is returned.
    if (m_failed)
        return {};
    if (m_files.empty()) {
        if (!m_careful)
            Fail("no file queued for the chooser \"" + choice.Title + "\"");
        return {};
    }
    const QString file = m_files.front();
    m_files.pop_front();
    // A queued Abbrechen returns the same empty path as a missing answer in careful mode; any
    // other entry is made absolute against the current directory.
    if (file == QLatin1String("Abbrechen"))
        return {};
    return S(QFileInfo(file).absoluteFilePath());
}

bool TScriptRunner::AnswerFontChoice(TFontRec& font)
{
    const QString caption = QStringLiteral("Schriftart");
    Print(QStringLiteral("message\tfont\t") + caption);
    if (m_failed)
        return false;
    if (m_fonts.empty()) {
        if (m_careful)
            return false;
        Fail("no font queued for the chooser \"" + S(caption) + "\"");
        return false;
    }
    const QString answer = m_fonts.front();
    m_fonts.pop_front();
    if (answer == QLatin1String("cancel"))
        return false;
    // The grammar has checked the form: family, size, then style words.
    const QStringList parts = answer.split(QLatin1Char(','));
    // Arial,12,bold gives Name Arial, Size -12 and Bold set, with Italic and Underline cleared;
    // the parser guaranteed parts[0] and a positive parts[1].
    font.Name = FromQString(parts[0]);
    font.Size = -parts[1].toInt();
    font.Italic = parts.contains(QStringLiteral("italic")) ? FontStyleOn : 0;
    font.Bold = parts.contains(QStringLiteral("bold")) ? FontStyleOn : 0;
    font.Underline = parts.contains(QStringLiteral("underline")) ? FontStyleOn : 0;
    return true;
}

bool TScriptRunner::AnswerColourChoice(uint32_t& colorRef)
{
    const QString caption = QStringLiteral("Farbe");
    Print(QStringLiteral("message\tcolour\t") + caption);
    if (m_failed)
        return false;
    if (m_colours.empty()) {
        if (m_careful)
            return false;
        Fail("no colour queued for the chooser \"" + S(caption) + "\"");
        return false;
    }
    const QString answer = m_colours.front();
    m_colours.pop_front();
    if (answer == QLatin1String("cancel"))
        return false;
    // The red and blue bytes are swapped: FF8000 reads as 0xFF8000 and is stored as 0x0080FF, with
    // red in the low byte.
    const uint32_t rgb = answer.toUInt(nullptr, 16);
    colorRef = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

void TScriptRunner::AnswerMessageBox(QMessageBox* box)
{
    // Runs one event loop turn after the box was shown, when it may already be gone or closed;
    // then nothing is done.
    if (!box || !box->isVisible())
        return;
    const QList<QAbstractButton*> buttons = box->buttons();
    QStringList captions;
    for (QAbstractButton* b : buttons)
        captions << CleanCaption(b->text());
    QString text = box->text();
    if (!box->informativeText().isEmpty())
        text += QStringLiteral(" - ") + box->informativeText();
    // A box without buttons cannot be answered by a click, so it is rejected.
    if (buttons.isEmpty()) {
        box->reject();
        return;
    }
    // The captions follow the buttons' own order, so the chosen index selects the matching button.
    buttons[ChooseAnswer(captions, text)]->click();
}

// Windows that open -----------------------------------------------------------

bool TScriptRunner::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to the Show event of every window other than the main one and never consumes an
    // event.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w != m_window)
            OnWindowShown(w);
    }
    return false;
}

void TScriptRunner::OnWindowShown(QWidget* window)
{
    QPointer<QWidget> shown(window);
    // A window shown again moves to the end and destroyed ones are dropped, so m_windows lists the
    // live windows in the order they last appeared.
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(), [&](const QPointer<QWidget>& w) {
        return !w || w == window;
    }),
        m_windows.end());
    m_windows.push_back(shown);
    // After a failure no step runs in a new window; modal ones and message boxes are closed on the
    // next turn, letting their exec return.
    if (m_failed) {
        if (IsModalWindow(window) || qobject_cast<QMessageBox*>(window))
            QTimer::singleShot(0, this, [this] { CloseModalWindows(); });
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        QString kind = buttons.size() > 1 ? QStringLiteral("question")
            : box->icon() == QMessageBox::Warning ? QStringLiteral("warning")
            : box->icon() == QMessageBox::Critical ? QStringLiteral("error")
                                                  : QStringLiteral("info");
        QString text = box->text();
        if (!box->informativeText().isEmpty())
            text += QStringLiteral(" - ") + box->informativeText();
        PrintMessage(kind, text);
        // Answered on the next turn, once the box's own event loop runs, so the click ends that
        // loop; the guarded pointer skips a box deleted meanwhile.
        QTimer::singleShot(0, this, [this, box = QPointer<QMessageBox>(box)] { AnswerMessageBox(box); });
        return;
    }
    // These choosers reach the script only through the hooks; one shown directly would wait for a
    // user, so the step fails.
    if (qobject_cast<QFileDialog*>(window) || qobject_cast<QColorDialog*>(window)
        || qobject_cast<QFontDialog*>(window)) {
        Fail(S(QStringLiteral("a chooser opened past its hook: ") + ClassNameOf(window)));
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        // The first menu shown while a popup step waits is taken as its drop-down. Done tells
        // PopupStep that it opened, and the entry is picked on the next turn from inside the
        // menu's loop.
        if (m_popup && !m_popup->Done) {
            m_popup->Done = true;
            QTimer::singleShot(0, this, [this, menu = QPointer<QMenu>(menu)] {
                if (menu)
                    PickPopupEntry(menu);
            });
            return;
        }
        // A submenu opened inside a menu the script walks is part of it.
        if (!m_frames.empty() && qobject_cast<QMenu*>(m_frames.back().data()))
            return;
    } else if (!IsModalWindow(window)) {
        // Other non-modal windows are only recorded for FindInFrame, FrameOrMain and PngStep; the
        // steps go on in the current frame.
        return;
    }
    // In careful mode an unexpected window is closed instead of becoming a frame.
    if (CloseUnexpected(window))
        return;
    // The nested RunSteps runs from inside the window's own event loop, so the following steps act
    // while the command that opened it is still on the stack. It returns when the window closes or
    // the script ends or fails.
    QTimer::singleShot(0, this, [this, shown] {
        if (shown && shown->isVisible() && !m_failed) {
            const int line = m_line;
            RunSteps(shown);
            // The step that opened the frame goes on.
            m_line = line;
            // The outer step is still waiting in its command, so the stall clock starts again once
            // the window has closed.
            m_inStep = true;
            m_stepClock.restart();
        }
    });
}

bool TScriptRunner::CloseUnexpected(QWidget* window)
{
    // Closing applies only in careful mode, and only when the next step to run is not an expect,
    // which would claim the window.
    if (!m_careful || (m_next < m_steps.size() && m_steps[m_next].Name == "expect"))
        return false;
    PrintMessage(QStringLiteral("dialog"), NameOf(window));
    // Deferred, and guarded because the window may be gone by then.
    QTimer::singleShot(0, this, [window = QPointer<QWidget>(window)] {
        if (auto* menu = qobject_cast<QMenu*>(window.data()))
            menu->close();
        else if (auto* dialog = qobject_cast<QDialog*>(window.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    return true;
}

void TScriptRunner::PickMenuEntry(QMenu* menu, QAction* action)
{
    // As a user picks it with the keyboard: the entry made current, then
    // Return, so that the menu's exec returns it.
    menu->setActiveAction(action);
    // Sent synchronously, so the check below sees whether the menu took Return and closed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &press);
    if (menu->isVisible()) {
        // A menu that took no key (not yet active): the entry's own trigger.
        menu->close();
        action->trigger();
    }
}

void TScriptRunner::PickPopupEntry(QMenu* menu)
{
    const QString entry = m_popup ? m_popup->Entry : QString();
    const int number = m_popup ? m_popup->Number : 0;
    // Separators and hidden entries are skipped, so positions count only entries a user sees:
    // popup Btn 2 picks the second visible entry.
    QList<QAction*> entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            entries << a;
    // For looking at drop-downs: the open menu as a picture, before the
    // entry is picked (MVD_SCRIPT_POPUP_PNG names the file).
    if (const QByteArray shot = qgetenv("MVD_SCRIPT_POPUP_PNG"); !shot.isEmpty())
        menu->grab().save(QString::fromLocal8Bit(shot), "PNG");
    // A caption match wins over a number, and with several entries of one caption the last of them
    // is chosen.
    QAction* chosen = nullptr;
    for (QAction* a : entries)
        if (CleanCaption(a->text()) == entry)
            chosen = a;
    if (!chosen && number >= 1 && number <= entries.size())
        chosen = entries[number - 1];
    if (!chosen) {
        Fail(S(QStringLiteral("the drop-down has no entry ") + entry));
        menu->close();
        return;
    }
    // Both failures close the menu, so the loop that showMenu started returns.
    if (!chosen->isEnabled()) {
        Fail(S(QStringLiteral("the drop-down entry ") + CleanCaption(chosen->text()) + QStringLiteral(" is disabled")));
        menu->close();
        return;
    }
    PickMenuEntry(menu, chosen);
}

// Running ---------------------------------------------------------------------

bool TScriptRunner::Run()
{
    // Windows that have closed (the splash) are not the script's; one still
    // open from reading the start file is.
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                        [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); }),
        m_windows.end());
    // The watchdog runs on this thread, so it fires from whatever nested event loop a command
    // spins while the steps run.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, this, [this] { Watchdog(); });
    watchdog.start(500);
    // Returns when the steps are used up, the script has failed, or a termination signal was seen.
    RunSteps(nullptr);
    watchdog.stop();
    // Failures found from here on are reported at the last step's line.
    const int lastLine = m_steps.empty() ? 0 : m_steps.back().Line;
    m_line = lastLine;
    // The end closes the window as "Beenden" does; a save question is
    // answered "Nein" unless the script queued an answer.
    m_closing = true;
    // After a termination signal the window closes without questions. Otherwise it closes through
    // Beenden1Click, whose save question ChooseAnswer answers Nein because of m_closing, unless an
    // answer is queued.
    if (m_window && m_window->TerminatedBySignal()) {
        // As the program ends after the signal: the close without questions.
        m_window->FormClose();
        Settle();
    } else if (m_window) {
        m_window->Beenden1Click();
        Settle();
    }
    // Leftover queued entries mean the script expected a question or chooser that never came;
    // FailAt keeps only the first, so at most one of these is reported.
    if (!m_answers.empty())
        FailAt(lastLine, S(QStringLiteral("the answer ") + m_answers.front() + QStringLiteral(" was never asked for")));
    if (!m_files.empty())
        FailAt(lastLine, S(QStringLiteral("the file ") + m_files.front() + QStringLiteral(" was never asked for")));
    if (!m_fonts.empty())
        FailAt(lastLine, S(QStringLiteral("the font ") + m_fonts.front() + QStringLiteral(" was never asked for")));
    if (!m_colours.empty())
        FailAt(lastLine, S(QStringLiteral("the colour ") + m_colours.front() + QStringLiteral(" was never asked for")));
    // Handles the closing of windows scheduled by the failures above.
    Settle();
    return !m_failed;
}

void TScriptRunner::ForgetWindows()
{
    m_windows.clear();
}

void TScriptRunner::Watchdog()
{
    // Checked every 500 ms; only a step that has run for 60 s counts as stalled.
    if (!m_inStep || m_stepClock.elapsed() < StallLimitMs)
        return;
    // m_next was advanced before the step ran, so this is the running step; a long wait may run
    // past the limit.
    if (m_next > 0 && m_steps[m_next - 1].Name == "wait")
        return;
    // The first stall fails the script, which closes modal windows, and restarts the clock to give
    // the program time to end by itself.
    if (!m_failed) {
        Fail("the command did not end within 60 s: it waits in a window the script cannot reach");
        m_stepClock.restart();
        return;
    }
    // If it still spins more than 10 s after that, the process ends at once with status 1 through
    // std::_Exit, without running destructors or exit handlers.
    if (m_stepClock.elapsed() > 10000) {
        std::fprintf(stderr, "mvd_script: the program does not end; stopped\n");
        std::_Exit(1);
    }
}

QWidget* TScriptRunner::FrameOrMain(QWidget* frame) const
{
    if (frame)
        return frame;
    // Without a frame, the newest visible window that is not a menu is used, then the main window.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (*it && (*it)->isVisible() && !qobject_cast<QMenu*>(it->data()))
            return *it;
    return m_window;
}

QWidget* TScriptRunner::FindInFrame(QWidget* frame, const QString& name) const
{
    if (frame)
        return FindControl(frame, name);
    // Searches the newest visible window first, so a control in a dialog wins over one with the
    // same name in the main window.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (*it && (*it)->isVisible())
            if (QWidget* control = FindControl(*it, name))
                return control;
    return FindControl(m_window, name);
}

void TScriptRunner::RunSteps(QWidget* frame)
{
    // The guard turns null if the frame is deleted, so the loop ends instead of touching it.
    QPointer<QWidget> guard(frame);
    if (frame)
        m_frames.push_back(guard);
    // All nesting levels share m_next, so each step runs once, whichever level takes it.
    while (!m_failed) {
        if (frame && (!guard || !guard->isVisible()))
            break;
        // A termination signal ended the program: no step follows.
        if (m_window && m_window->TerminatedBySignal())
            break;
        // A frame still open at the end of the script fails, since the command that opened it
        // would never return.
        if (m_next >= m_steps.size()) {
            if (frame)
                FailAt(m_steps.empty() ? 0 : m_steps.back().Line,
                    S(QStringLiteral("the script ended with ") + NameOf(guard) + QStringLiteral(" open")));
            break;
        }
        // m_next advances before the step runs, so a nested RunSteps started by this step takes
        // the next one.
        const TScriptStep& step = m_steps[m_next++];
        m_line = step.Line;
        m_inStep = true;
        m_stepClock.restart();
        ExecuteGuarded(step, guard);
        m_inStep = false;
        // Settle lets what the step posted run before the next step starts; after a failure it is
        // skipped.
        if (!m_failed)
            Settle();
    }
    // Removes this level's frame, so the outer level's frame is last again.
    if (frame)
        m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), guard), m_frames.end());
}

namespace {

// A private event type for ExecuteGuarded, registered once.
const QEvent::Type GuardedStepEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

void TScriptRunner::ExecuteGuarded(const TScriptStep& step, QWidget* frame)
{
    // Saved and restored because a step can open a window whose nested steps call this again
    // before the outer call returns.
    const TScriptStep* outerStep = m_guardedStep;
    QWidget* outerFrame = m_guardedFrame;
    m_guardedStep = &step;
    m_guardedFrame = frame;
    QEvent event(GuardedStepEvent);
    // Sending through QCoreApplication::sendEvent passes the step through the application object's
    // notify, so the program's own application handles what the step throws; event below covers
    // any other application.
    QCoreApplication::sendEvent(this, &event);
    m_guardedStep = outerStep;
    m_guardedFrame = outerFrame;
}

bool TScriptRunner::event(QEvent* event)
{
    // Other events, and a GuardedStepEvent with no step pending, go to QObject.
    if (event->type() != GuardedStepEvent || !m_guardedStep)
        return QObject::event(event);
    // The program's application shows what it catches and tells the
    // runner; under another application object the runner does the same.
    if (dynamic_cast<TMelvardApplication*>(QCoreApplication::instance())) {
        Execute(*m_guardedStep, m_guardedFrame);
        return true;
    }
    // Under another application, an exception from the step is shown as an error message and fails
    // the script instead of leaving the event handler.
    QString text;
    try {
        Execute(*m_guardedStep, m_guardedFrame);
        return true;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler");
    }
    TMessageService::Instance().Show(text, TMessageKind::Error);
    InternalError(text);
    return true;
}

void TScriptRunner::InternalError(const QString& text)
{
    // m_internalError marks a failure that came from the program throwing, as opposed to a step's
    // own check.
    m_internalError = true;
    Fail(S(OneLine(text)));
}

bool TScriptRunner::Execute(const TScriptStep& step, QWidget* frame)
{
    const std::string& s = step.Name;
    const std::vector<std::string>& a = step.Args;
    // A key held by piano N hold is released before any following step, so it stays down exactly
    // until the next step starts.
    ReleaseHeldPianoKey();
    // Score clicks, save and open act on the main window, so they fail while a dialog frame is
    // open; an open menu frame does not block them.
    if (frame && !qobject_cast<QMenu*>(frame)
        && (s == "click" || s == "clickxy" || s == "drag" || s == "save" || s == "open")) {
        Fail(s + ": " + S(NameOf(frame)) + " is open");
        return false;
    }
    if (s == "key")
        return KeyStep(step, frame);
    if (s == "type") {
        // Text goes to the frame, or to the score view when no window is open; TypeText follows
        // the focus because followFocus is true.
        TypeText(Q(a[0]), frame ? frame : m_window->notenscroll, true, m_arrangement);
        return true;
    }
    if (s == "action")
        return ActionStep(a[0], frame);
    if (s == "menu")
        return MenuStep(a[0], frame);
    if (s == "popup")
        return PopupStep(step, frame);
    if (s == "click" || s == "clickxy" || s == "drag")
        return ClickStep(step);
    if (s == "clickin" || s == "set" || s == "press")
        return ControlStep(step, frame);
    if (s == "answer") {
        // These steps only queue answers; the next question or chooser consumes them in order.
        m_answers.push_back(Q(a[0]));
        return true;
    }
    if (s == "file") {
        m_files.push_back(Q(a[0]));
        return true;
    }
    if (s == "choose") {
        (a[0] == "font" ? m_fonts : m_colours).push_back(Q(a[1]));
        return true;
    }
    if (s == "expect")
        return ExpectStep(a[0], frame);
    if (s == "dump")
        return DumpStep(step, frame);
    if (s == "state") {
        StateStep();
        return true;
    }
    if (s == "wait") {
        long long ms = 0;
        // The parser checked the number, so the return value is not needed.
        ParseInt(a[0], ms);
        WaitStep(ms);
        return true;
    }
    if (s == "save")
        return SaveStep(a[0]);
    if (s == "open") {
        OpenStep(a[0]);
        return true;
    }
    if (s == "png")
        return PngStep(a[0]);
    if (s == "clipboard") {
        ClipboardStep();
        return true;
    }
    if (s == "piano")
        return PianoStep(step);
    if (s == "hold")
        return HoldStep(a[0]);
    if (s == "midi")
        return MidiStep(a[0]);
    if (s == "midilog")
        return MidiLogStep();
    if (s == "dialog")
        return DialogStep(step, frame);
    Fail(s + ": not in this build");
    return false;
}

// Steps -------------------------------------------------------------------------

bool TScriptRunner::TakeKeys(QWidget* dialog)
{
    // A dialog that has just opened is not the active window yet: keys sent
    // now would reach the window behind it.
    QElapsedTimer waited;
    // Polled in 50 ms slices, forcing the dialog active each time, for at most DialogWaitMs.
    waited.start();
    while (!m_failed && dialog->isVisible() && !dialog->isActiveWindow()) {
        if (waited.elapsed() > DialogWaitMs) {
            Fail(S(QStringLiteral("the window ") + NameOf(dialog) + QStringLiteral(" took no keys within 10 s")));
            return false;
        }
        QApplication::setActiveWindow(dialog);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    // When the focus still lies outside the dialog, the dialog's own focus widget gets it, else
    // the dialog itself.
    QWidget* focus = QApplication::focusWidget();
    if ((!focus || focus->window() != dialog) && dialog->isVisible()) {
        if (QWidget* own = dialog->focusWidget())
            own->setFocus(Qt::ActiveWindowFocusReason);
        else
            dialog->setFocus(Qt::ActiveWindowFocusReason);
    }
    return !m_failed;
}

bool TScriptRunner::KeyStep(const TScriptStep& step, QWidget* frame)
{
    std::string keys;
    for (const std::string& word : step.Args)
        keys += word + " ";
    std::vector<TKeyStroke> strokes;
    std::string bad;
    // Uses the same arrangement as the parser, so the strokes parse here as they did there.
    ParseKeyStrokes(keys, strokes, bad, m_arrangement);
    // An open menu takes keys without activation; other frames are made active first.
    if (frame && !qobject_cast<QMenu*>(frame) && !TakeKeys(frame))
        return false;
    for (const TKeyStroke& stroke : strokes) {
        if (m_failed)
            return false;
        // Without a frame, the strokes go to the score view when no widget has focus.
        SendKeyStroke(stroke, frame ? frame : static_cast<QWidget*>(m_window->notenscroll));
    }
    return !m_failed;
}

bool TScriptRunner::ActionStep(const std::string& name, QWidget* frame)
{
    const QString qname = Q(name);
    // Inside an open menu only its own entries are searched, by object name, and the match is
    // picked as a user would.
    if (auto* menu = qobject_cast<QMenu*>(frame)) {
        for (QAction* a : menu->actions())
            if (a->objectName() == qname) {
                if (!a->isEnabled()) {
                    Fail("the menu entry " + name + " (" + S(CleanCaption(a->text())) + ") is disabled");
                    return false;
                }
                PickMenuEntry(menu, a);
                return true;
            }
        Fail("the open menu has no entry " + name);
        return false;
    }
    // A frame searches its own child actions; the main window asks FindAction first and then looks
    // for any child action.
    QAction* action = frame ? frame->findChild<QAction*>(qname) : m_window->FindAction(qname);
    if (!action && !frame)
        action = m_window->findChild<QAction*>(qname);
    if (action) {
        if (!action->isEnabled()) {
            Fail("the action " + name + " (" + S(CleanCaption(action->text())) + ") is disabled");
            return false;
        }
        action->trigger();
        return !m_failed;
    }
    // Key actions exist only for the main window; a disabled one fails instead of being executed.
    if (!frame)
        for (const auto& key : m_window->KeyActions.KeyActionList)
            if (key->Name == name) {
                if (!key->Enabled) {
                    Fail("the action " + name + " (" + key->Caption + ") is disabled");
                    return false;
                }
                m_window->ExecuteAction(*key);
                return !m_failed;
            }
    Fail("no action " + name + (frame ? " in " + S(NameOf(frame)) : std::string()));
    return false;
}

bool TScriptRunner::MenuStep(const std::string& path, QWidget* frame)
{
    auto* popup = qobject_cast<QMenu*>(frame);
    if (frame && !popup) {
        Fail("menu: " + S(NameOf(frame)) + " is open");
        return false;
    }
    // The walk starts at the open menu, else at the menu bar.
    QList<QAction*> actions = popup ? popup->actions() : m_window->menuBar()->actions();
    std::vector<TMenuPathPart> parts;
    std::string reason;
    SplitMenuPath(path, parts, reason);
    QAction* found = nullptr;
    QMenu* holder = popup; // the menu that holds the entry
    QString walked;
    for (size_t i = 0; i < parts.size(); ++i) {
        walked += (i ? QStringLiteral("/") : QString()) + Q(parts[i].Caption);
        found = nullptr;
        // The hidden developer menu ("SUPER") is reached by its caption too.
        QList<QAction*> equal;
        for (QAction* a : actions) {
            // At the top level of the menu bar a hidden entry still counts when it has a submenu;
            // elsewhere hidden entries and separators are skipped.
            if (a->isSeparator() || !(a->isVisible() || (i == 0 && !popup && a->menu())))
                continue;
            const QString caption = CleanCaption(a->text());
            // A full caption match wins even when the caption ends in #K; only without one is the
            // K-th entry captioned Base taken, so Copy#2 picks the second entry captioned Copy.
            if (caption == Q(parts[i].Caption)) {
                found = a;
                break;
            }
            if (parts[i].Number > 0 && caption == Q(parts[i].Base))
                equal << a;
        }
        if (!found && parts[i].Number > 0 && parts[i].Number <= equal.size())
            found = equal[parts[i].Number - 1];
        if (!found) {
            Fail(S(QStringLiteral("no menu entry ") + walked));
            return false;
        }
        // Every level but the last must open a submenu, which becomes the holder for the next
        // level.
        if (i + 1 < parts.size()) {
            if (!found->menu()) {
                Fail(S(walked + QStringLiteral(" is no menu")));
                return false;
            }
            holder = found->menu();
            actions = holder->actions();
        }
    }
    // For looking at menus: the menu that holds the entry as a picture, as
    // it opens, before the entry is triggered (MVD_SCRIPT_POPUP_PNG).
    if (const QByteArray shot = qgetenv("MVD_SCRIPT_POPUP_PNG"); !shot.isEmpty() && holder && !found->menu()) {
        // A menu not yet shown is polished and sized first, so the picture is not empty.
        if (!holder->isVisible()) {
            holder->ensurePolished();
            holder->adjustSize();
        }
        holder->grab().save(QString::fromLocal8Bit(shot), "PNG");
    }
    if (found->menu()) {
        Fail(path + " is a menu, not an entry");
        return false;
    }
    if (!found->isEnabled()) {
        Fail("the menu entry " + path + " is disabled");
        return false;
    }
    // An entry of the open menu is picked through it; an entry elsewhere closes the menu first and
    // is triggered directly.
    if (popup && popup->actions().contains(found)) {
        PickMenuEntry(popup, found);
    } else {
        if (popup)
            popup->close();
        found->trigger();
    }
    return !m_failed;
}

bool TScriptRunner::PopupStep(const TScriptStep& step, QWidget* frame)
{
    const std::string& name = step.Args[0];
    auto* button = qobject_cast<QToolButton*>(FindInFrame(frame, Q(name)));
    if (!button) {
        Fail("no tool button " + name);
        return false;
    }
    // The drop-down is the button's menu, else the menu of its default action.
    QMenu* menu = button->menu();
    if (!menu && button->defaultAction())
        menu = button->defaultAction()->menu();
    if (!menu) {
        Fail(name + " has no drop-down");
        return false;
    }
    if (!button->isEnabled() || !button->isVisible()) {
        Fail("the tool button " + name + " is " + (button->isEnabled() ? "hidden" : "disabled"));
        return false;
    }
    long long number = 0;
    // Set before showMenu so OnWindowShown takes the next menu as this drop-down; a numeric entry
    // is also kept as a number for picking by position.
    m_popup = TPendingPopup { Q(step.Args[1]), ParseInt(step.Args[1], number) ? static_cast<int>(number) : 0 };
    // showMenu runs the menu's own loop; the entry is picked from inside it, and the call returns
    // after the menu closes.
    button->showMenu();
    Settle();
    // Done is set only when the menu was shown, so a button whose menu never appeared fails here.
    const bool opened = m_popup && m_popup->Done;
    m_popup.reset();
    if (!opened && !m_failed)
        Fail("the drop-down of " + name + " did not open");
    return !m_failed;
}

bool TScriptRunner::ClickStep(const TScriptStep& step)
{
    const std::string& s = step.Name;
    const std::vector<std::string>& a = step.Args;
    long long n[4] = {};
    // drag takes four numbers, click three and clickxy two, with the modifier words after them.
    const size_t count = s == "drag" ? 4 : s == "click" ? 3 : 2;
    for (size_t i = 0; i < count; ++i)
        ParseInt(a[i], n[i]);
    TClickModifiers mods;
    std::string bad;
    ParseClickModifiers(a, count, mods, bad);
    QWidget* viewport = m_window->notenscroll->viewport();
    QPoint point(static_cast<int>(n[0]), static_cast<int>(n[1]));
    // For click the three numbers name a score element. ElementPressPoint turns them into a point
    // in the score, and subtracting the scroll offset makes it a viewport point: (500,300) with
    // offset (0,200) gives (500,100).
    if (s == "click") {
        // The view is laid out as it paints: a view just switched has not
        // painted yet and would place the element where it stood before.
        viewport->repaint();
        int32_t x = 0;
        int32_t y = 0;
        if (!m_window->ScoreView
            || !ElementPressPoint(*m_window->ScoreView, static_cast<int>(n[0]), static_cast<int>(n[1]),
                static_cast<int>(n[2]), x, y)) {
            Fail("no press in the score finds the element " + a[0] + " " + a[1] + " " + a[2]);
            return false;
        }
        point = QPoint(x, y) - m_window->notenscroll->ScrollOffset();
        // A point outside the viewport would hit another widget, so the step fails instead.
        if (!viewport->rect().contains(point)) {
            Fail("the element " + a[0] + " " + a[1] + " " + a[2] + " lies outside the visible score, at "
                + std::to_string(point.x()) + "," + std::to_string(point.y()));
            return false;
        }
    }
    // Separate clicks, however fast the script gives them; "double" makes
    // the second press follow the first within the double-click time.
    m_window->LastScoreMouseDown.reset();
    // clickxy and drag use the numbers as viewport coordinates directly; drag moves from the first
    // pair to the second.
    if (s == "drag")
        DragAt(viewport, point, QPoint(static_cast<int>(n[2]), static_cast<int>(n[3])), mods);
    else
        ClickAt(viewport, point, mods);
    return !m_failed;
}

bool TScriptRunner::PianoStep(const TScriptStep& step)
{
    long long note = 0;
    ParseInt(step.Args[0], note);
    TKlaviatur* piano = m_window->Klaviatur;
    // An empty range text counts as a hidden piano, just like a missing or invisible widget.
    if (m_window->PianoRangeText().isEmpty() || !piano || !piano->isVisible()) {
        Fail("the piano is hidden");
        return false;
    }
    const TPianoKey* key = piano->KeyOf(static_cast<int>(note));
    if (!key) {
        Fail("the piano shows no key " + step.Args[0] + " (" + S(m_window->PianoRangeText()) + ")");
        return false;
    }
    // Low on the key, where a black key does not cover a white one.
    const QPoint point(key->Left + key->Width / 2, key->Top + key->Height - 8);
    // A key at Left 100, Width 20, Top 0 and Height 80 is pressed at (110,72).
    SendMouse(piano, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // With hold, the release waits for ReleaseHeldPianoKey, which the next step calls.
    if (step.Args.size() == 2) {
        m_heldPiano = piano;
        m_heldPianoPoint = point;
    } else {
        SendMouse(piano, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    }
    return !m_failed;
}

void TScriptRunner::ReleaseHeldPianoKey()
{
    // The guarded pointer skips a piano deleted meanwhile; the held key is forgotten in either
    // case.
    if (QWidget* piano = m_heldPiano.data())
        SendMouse(piano, QEvent::MouseButtonRelease, m_heldPianoPoint, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    m_heldPiano = nullptr;
}

bool TScriptRunner::HoldStep(const std::string& state)
{
    // Maps none to 0, shift to 1, ctrl to 2, and either order of shift+ctrl to 3.
    const int held = state == "none" ? 0 : state == "shift" ? 1 : state == "ctrl" ? 2 : 3;
    m_window->HeldModifiers = held;
    m_window->UpdateKeyboardOverlay(false);
    return true;
}

bool TScriptRunner::MidiStep(const std::string& bytes)
{
    std::stringstream in(bytes);
    std::vector<uint8_t> message;
    // The parser checked each word as two hex digits, so each converts to one byte.
    for (std::string byte; in >> byte;)
        message.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
    // Short messages are padded with zeros to three bytes, so C0 05 becomes C0 05 00; longer ones
    // are kept whole for the injector.
    message.resize(std::max<size_t>(message.size(), 3), 0);
    if (!m_window->Midi) {
        Fail("the program has no MIDI system");
        return false;
    }
    // Through the driver's injecting input device, at the manual clock's
    // millisecond, when it is open.
    if (m_midiInjector && m_midiInjector->Inject(message, m_midiClock ? m_midiClock->NowMs() : 0)) {
        // The injector is used when it is attached and accepts the message; otherwise the message
        // goes straight to the MIDI system.
        QCoreApplication::processEvents();
        return !m_failed;
    }
    // The driver's input device is always there, whatever the machine has.
    TMidiSystem& midi = *m_window->Midi;
    // Input is enabled for this one call even if the program has it disabled, and the setting is
    // restored afterwards.
    const bool disabled = midi.MidiInputDisabled;
    midi.MidiInputDisabled = false;
    midi.HandleMidiInputEvent(message[0], message[1], message[2]);
    midi.MidiInputDisabled = disabled;
    QCoreApplication::processEvents();
    return !m_failed;
}

// The choice "Importieren..." makes for a MIDI file, without the voices it
// then builds: the import dialog of the file's format, or the message of a
// refused file.
bool TScriptRunner::MidiImportDialogStep(const TScriptStep& step)
{
    // The parser already checked the form, but the step also fails when the import hook is absent.
    if (step.Args.size() != 2 || !MidiFileImportHooks().Present()) {
        Fail(step.Args.size() != 2 ? "dialog: MidiImport takes the file" : "dialog: no MIDI import in this build");
        return false;
    }
    const TMidiImportChoice choice = MidiFileImportHooks().Choose(step.Args[1]);
    if (m_failed)
        return false;
    // Indexed by the Result value, so the names follow its enumerator order.
    static const char* const results[] = { "Chosen", "Cancelled", "Rejected" };
    Print(QStringLiteral("dialog\tMidiImport\tresult=") + QString::fromLatin1(results[static_cast<int>(choice.Result)])
        + QStringLiteral("\tformat=") + QString::number(choice.Format) + QStringLiteral("\tformatset=")
        + QString::number(choice.FormatSetChoice));
    // A refused file also prints its message text and footer.
    if (choice.Result == TMidiImportChoice::TResult::Rejected)
        Print(QStringLiteral("message\terror\t") + ToQString(choice.Text) + QStringLiteral("\t") + ToQString(choice.Footer));
    // Prints one line per part the import would build, with track, channel, part count and name.
    for (const TMidiImportPart& part : choice.Parts)
        Print(QStringLiteral("part\ttrack=") + QString::number(part.Track) + QStringLiteral("\tchannel=")
            + QString::number(part.Channel) + QStringLiteral("\tparts=") + QString::number(part.Parts)
            + QStringLiteral("\tname=") + ToQString(part.Name));
    return true;
}

bool TScriptRunner::DialogStep(const TScriptStep& step, QWidget* frame)
{
    // Dialog hooks are called directly, so no window may be open.
    if (frame) {
        Fail("dialog: " + S(NameOf(frame)) + " is open");
        return false;
    }
    const std::string& hook = step.Args[0];
    if (hook == "MidiImport")
        return MidiImportDialogStep(step);
    // The job the command will hand in: zero-filled, the cursor's voice and
    // bar, then the script's fields.
    TTransformJob job;
    job.SourceVoice = Cursor.Stiak;
    // The job counts bars from 1 while Cursor.Taak counts from 0, so cursor bar 0 becomes FirstBar
    // 1.
    job.FirstBar = Cursor.Taak + 1;
    for (size_t i = 1; i < step.Args.size(); ++i) {
        std::string reason;
        if (!SetJobField(job, step.Args[i], reason)) {
            Fail(reason);
            return false;
        }
    }
    const TVoice* voice = ItemOrNull(VoiceList(), Cursor.Stiak);
    const TBar* bar = voice ? ItemOrNull(voice->Bars, Cursor.Taak) : nullptr;
    // Only the low six bits of the bar header's Clef are passed on; without a voice or bar the
    // value is 0.
    const int clef = bar ? bar->Header.Clef & 0x3F : 0;
    TDialogHooks& hooks = DialogHooks();
    int result = 0;
    // AccordionTranscription: takes the number after its 23-character prefix, so
    // AccordionTranscription:2 passes 2; TranscriptionJournal returns nothing and prints result=0.
    if (hook == "Transposition")
        result = hooks.Transposition(job);
    else if (hook.rfind("AccordionTranscription:", 0) == 0)
        result = hooks.AccordionTranscription(std::atoi(hook.c_str() + 23), job);
    else if (hook == "BackTranscription")
        result = hooks.BackTranscription(job, clef);
    else if (hook == "TranscriptionVariant")
        result = hooks.TranscriptionVariant(job);
    else if (hook == "TranscriptionJournal")
        hooks.TranscriptionJournal();
    else {
        Fail("dialog: no dialog hook " + hook);
        return false;
    }
    if (m_failed)
        return false;
    // One job line per field follows, showing what the dialog left in the job.
    Print(QStringLiteral("dialog\t") + Q(hook) + QStringLiteral("\tresult=") + QString::number(result));
    for (const std::string& line : JobFieldLines(job))
        Print(QStringLiteral("job\t") + Q(line));
    return true;
}

bool TScriptRunner::ExpectStep(const std::string& name, QWidget* frame)
{
    const QString qname = Q(name);
    QElapsedTimer waited;
    waited.start();
    while (!m_failed) {
        // The current frame itself matches, as does any visible top-level window with that name.
        if (frame && NameMatches(frame, qname))
            return true;
        QStringList open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                if (NameMatches(w, qname))
                    return true;
                open << NameOf(w);
            }
        if (waited.elapsed() > DialogWaitMs) {
            Fail("no window " + name + " opened within 10 s (open: " + S(open.join(QStringLiteral(", "))) + ")");
            return false;
        }
        // Polled in 50 ms slices; the failure lists the open windows to show what came instead.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return false;
}

bool TScriptRunner::ControlStep(const TScriptStep& step, QWidget* frame)
{
    std::string name = step.Args[0];
    std::string property;
    // The parser made sure there is a dot with a name before it.
    if (step.Name == "set") {
        const size_t dot = name.rfind('.');
        property = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    QWidget* control = FindInFrame(frame, Q(name));
    // When no widget has the name, SetNamedItem is asked in the current window; only if it does
    // not find the name either does the step fail as no control.
    if (!control && step.Name == "set") {
        bool found = false;
        const std::string reason = SetNamedItem(FrameOrMain(frame), Q(name), property, Q(step.Args[1]), found);
        if (found) {
            if (!reason.empty())
                Fail(name + " " + reason);
            return !m_failed;
        }
    }
    if (!control) {
        Fail("no control " + name + (frame ? " in " + S(NameOf(frame)) : std::string()));
        return false;
    }
    std::string reason;
    // A non-empty reason from SetControl or PressButton fails the step; press uses the right
    // button when a second word is given.
    if (step.Name == "set") {
        reason = SetControl(control, property, Q(step.Args[1]));
    } else if (step.Name == "press") {
        reason = PressButton(control, step.Args.size() == 2);
    } else {
        // clickin coordinates are relative to the control.
        long long x = 0;
        long long y = 0;
        ParseInt(step.Args[1], x);
        ParseInt(step.Args[2], y);
        TClickModifiers mods;
        std::string bad;
        ParseClickModifiers(step.Args, 3, mods, bad);
        ClickAt(control, QPoint(static_cast<int>(x), static_cast<int>(y)), mods);
    }
    if (!reason.empty() && !m_failed)
        Fail(name + " " + reason);
    return !m_failed;
}

bool TScriptRunner::DumpStep(const TScriptStep& step, QWidget* frame)
{
    std::vector<QString> lines;
    // Without an argument the whole current window is dumped. With one, a widget is tried first,
    // then a QAction, then a key action of the main window.
    if (step.Args.empty()) {
        DumpControls(FrameOrMain(frame), lines);
    } else {
        const QString name = Q(step.Args[0]);
        QAction* action = nullptr;
        const TAction* key = nullptr;
        if (QWidget* control = FindInFrame(frame, name)) {
            DumpControl(control, lines);
        } else if ((action = frame ? frame->findChild<QAction*>(name) : m_window->FindAction(name))
            || (!frame && (action = m_window->findChild<QAction*>(name)))) {
            DumpAction(*action, lines);
        } else {
            // When several key actions share the name, the last one is dumped.
            for (const auto& candidate : m_window->KeyActions.KeyActionList)
                if (candidate->Name == step.Args[0])
                    key = candidate.get();
            if (!key) {
                Fail("no control or action " + step.Args[0]);
                return false;
            }
            DumpKeyAction(*key, lines);
        }
    }
    for (const QString& line : lines)
        Print(line);
    return true;
}

void TScriptRunner::StateStep()
{
    Tgrundwindow& w = *m_window;
    QStringList f;
    auto n = [](long long value) { return QString::number(value); };
    // Fields are written as key=value and joined by tabs into one state line.
    f << QStringLiteral("voice=") + n(Cursor.Stiak) << QStringLiteral("bar=") + n(Cursor.Taak)
      << QStringLiteral("element=") + n(Cursor.Elak) << QStringLiteral("staff=") + n(Cursor.Syzeizeiger)
      << QStringLiteral("layer=") + n(GetElementLayer(&Entry.InputTemplate));
    // Each selected entry prints as voice:bar:element, with -1 for a missing bar or element.
    QStringList selected;
    for (const TSelectionEntry& entry : ActiveBuffer().Entries)
        selected << n(entry.Voice) + QLatin1Char(':') + n(entry.Bar ? entry.Bar->BarIndex : -1) + QLatin1Char(':')
                + n(entry.Element ? entry.Element->Place.Index : -1);
    f << QStringLiteral("selection=") + n(selected.size())
            + (selected.isEmpty() ? QString() : QLatin1Char(' ') + selected.join(QLatin1Char(' ')));
    f << QStringLiteral("mode=") + n(Modes.InputMode) << QStringLiteral("keylayout=") + n(Modes.KeyLayout);
    QStringList local;
    for (const TAction* action : w.KeyActions.Lists[LocalList].Actions)
        local << n(action->Tag);
    f << QStringLiteral("local=") + local.join(QLatin1Char(','));
    f << QStringLiteral("layout=") + n(Cursor.CurrentLayout) << QStringLiteral("page=") + n(w.CurrentPage);
    QString zoom = w.CurrentZoomText();
    zoom.remove(QLatin1Char('%'));
    f << QStringLiteral("zoom=") + zoom;
    f << QStringLiteral("changed=") + n(IsWorkUnchanged(CurrentWork()) ? 0 : 1);
    // The caption of the last entry of an undo or redo list, prefixed by the command's name, or
    // empty when the list is empty.
    auto lastCaption = [](const TBufferList& list, const char* command) {
        return list.Empty() ? QString()
                            : ToQString(std::string(command) + ": " + list[list.Count() - 1]->Caption);
    };
    f << QStringLiteral("undo=") + lastCaption(UndoList(), "R\xFC" "ckg\xE4" "ngig")
      << QStringLiteral("redo=") + lastCaption(RedoList(), "Wiederherstellen");
    QStringList panels;
    for (int i = 0; i < 5; ++i)
        panels << w.StatusPanel(i);
    f << QStringLiteral("status=") + panels.join(QLatin1Char('|'));
    const TLayout* shown = ItemOrNull(LayoutList(), Cursor.CurrentLayout);
    // item stays empty when the cursor's layout index names no layout.
    f << QStringLiteral("item=") + (shown ? n(Cursor.aktzeile) : QString());
    QStringList kinds;
    if (shown)
        for (int i = 0; i < shown->Items.Count(); ++i)
            kinds << n(shown->Items[i]->Kind);
    f << QStringLiteral("items=") + kinds.join(QLatin1Char(','));
    QStringList layouts;
    for (int i = 0; i < LayoutList().Count(); ++i)
        layouts << ToQString(LayoutList()[i]->LayoutName);
    f << QStringLiteral("layouts=") + layouts.join(QLatin1Char('|'));
    f << QStringLiteral("piano=") + w.PianoRangeText() << QStringLiteral("playing=") + n(w.PlaybackActive ? 1 : 0);
    QString player = QStringLiteral("stopped");
    if (w.Midi) {
        if (w.Midi->MidiPlayer1.Paused())
            player = QStringLiteral("paused");
        else if (w.Midi->MidiPlayer1.Play() || w.Midi->MidiPlayer1.FastForward())
            player = QStringLiteral("playing");
    }
    f << QStringLiteral("player=") + player;
    Print(QStringLiteral("state\t") + OneLine(f.join(QLatin1Char('\t'))));
}

void TScriptRunner::AttachMidiLog(std::shared_ptr<TMidiRecording> log, TManualMidiClock* clock,
                                  std::shared_ptr<TMidiInjector> injector)
{
    m_midiLog = std::move(log);
    m_midiClock = clock;
    m_midiInjector = std::move(injector);
}

bool TScriptRunner::MidiLogStep()
{
    if (!m_midiLog) {
        Fail("midilog: the script runs without --midi-log");
        return false;
    }
    const std::vector<TRecordedMessage> all = m_midiLog->Messages();
    QStringList lines;
    // Only messages since the previous midilog step are printed; std::min guards against a log
    // that got shorter.
    for (size_t i = std::min(m_midiLogged, all.size()); i < all.size(); ++i) {
        const TRecordedMessage& m = all[i];
        if (!m.IsReset)
            lines << QStringLiteral("midi\t%1\t%2\t%3\t%4").arg(m.TimeMs).arg(m.Status).arg(m.Data1).arg(m.Data2);
    }
    // Reset messages are left out of the output but still counted as logged.
    m_midiLogged = all.size();
    Print(QStringLiteral("midilog\t%1").arg(lines.size()));
    for (const QString& line : lines)
        Print(line);
    return true;
}

void TScriptRunner::WaitStep(long long ms)
{
    // With the manual clock, time advances only here. A wait of 25 with a timer resolution of 10
    // runs steps of 10, 10 and 5 ms, calling both timer procedures and handling events after each
    // step.
    if (m_midiClock && m_window && m_window->Midi) {
        // The player's clock goes on in its own steps; the window handles
        // what each step reported before the next.
        // A recording's timer ticks every millisecond, and the step it hands
        // over runs before the next.
        TMidiPlayer& player = m_window->Midi->MidiPlayer1;
        TRealtimeRecording& recording = m_window->Midi->Recording;
        for (long long done = 0; done < ms && !m_failed;) {
            const int step = recording.TimerRunning() ? 1 : std::max(1, player.TimerResolution());
            m_midiClock->Advance(std::min<long long>(step, ms - done));
            done += step;
            recording.TimerProcedure();
            player.TimerProcedure();
            QCoreApplication::processEvents();
        }
        return;
    }
    // Without a manual clock the wait is real time, handling events until it ends or the script
    // fails.
    QElapsedTimer waited;
    waited.start();
    while (!m_failed && waited.elapsed() < ms)
        QCoreApplication::processEvents(
            QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, static_cast<int>(ms - waited.elapsed()));
}

bool TScriptRunner::SaveStep(const std::string& path)
{
    const std::string target = S(QFileInfo(Q(path)).absoluteFilePath());
    // The window's save chooser is swapped for one that returns the target and is restored
    // afterwards, so SaveWorkAs runs its usual path without a dialog.
    auto chooser = m_window->ChooseSaveFile;
    m_window->ChooseSaveFile = [target](const QString&, const QString&, const std::string&) { return target; };
    const bool saved = m_window->SaveWorkAs();
    m_window->ChooseSaveFile = chooser;
    if (!saved && !m_failed)
        Fail("the work could not be saved as " + path);
    return !m_failed;
}

void TScriptRunner::OpenStep(const std::string& path)
{
    const std::string source = S(QFileInfo(Q(path)).absoluteFilePath());
    auto chooser = m_window->ChooseOpenFile;
    // The open chooser is swapped the same way while Laden1Click runs.
    m_window->ChooseOpenFile = [source](const QString&, const QString&) { return source; };
    m_window->Laden1Click();
    m_window->ChooseOpenFile = chooser;
}

namespace {

// What the window shows on screen: its backing store as last painted (a
// window that does not repaint while a dialog is open keeps its picture),
// else a fresh rendering.
QPixmap Shot(QWidget* w)
{
    if (QScreen* screen = w->screen()) {
        const QPixmap shown = screen->grabWindow(w->winId());
        // The grab is used only when its size matches the widget's size in device pixels; 800x600
        // at ratio 2 needs 1600x1200.
        if (!shown.isNull() && shown.size() == w->size() * w->devicePixelRatio())
            return shown;
    }
    return w->grab();
}

} // namespace

bool TScriptRunner::PngStep(const std::string& path)
{
    // Settles first, so the picture shows what the last step caused.
    Settle();
    QPixmap picture = Shot(m_window);
    {
        // Windows open over the main window, in the order they came.
        QPainter painter(&picture);
        for (const QPointer<QWidget>& w : m_windows) {
            if (!w || !w->isVisible())
                continue;
            const QPixmap shot = Shot(w);
            // Each window is placed at its offset from the main window. One that would not fit is
            // centred: a 300x200 shot on an 800x600 picture goes to (250,200).
            QPoint at = w->geometry().topLeft() - m_window->geometry().topLeft();
            if (!picture.rect().contains(QRect(at, shot.size())))
                at = QPoint(std::max(0, (picture.width() - shot.width()) / 2),
                    std::max(0, (picture.height() - shot.height()) / 2));
            painter.drawPixmap(at, shot);
        }
    }
    if (!picture.save(Q(path), "PNG")) {
        Fail("the picture could not be written to " + path);
        return false;
    }
    return true;
}

void TScriptRunner::ClipboardStep()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    Print(QStringLiteral("clipboard\t") + (data ? data->formats().join(QLatin1Char(',')) : QString()));
    if (data && data->hasText())
        Print(data->text());
    // The end marker closes the block, since the clipboard text may span several lines.
    Print(QStringLiteral("clipboard-end"));
}

} // namespace mvd::script
