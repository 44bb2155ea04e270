// Runs the steps of a script on the real main window. A command that opens
// a modal dialog, message box or pop-up menu does not block the script: the
// dialog's first show posts the following steps into the dialog's own event
// loop, where they run until it closes; then the command goes on and the
// script with it. Every message, question, status text and file chooser the
// program shows is printed as it appears.
#pragma once

#include "ScriptParser.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMessageBox;
class QWidget;

namespace mvd {

struct TFontRec;
class Tgrundwindow;
class TManualMidiClock;
class TMidiRecording;
class TMidiInjector;
struct TFileChoice;
struct TMessageRecord;
enum class TAnswer;
} // namespace mvd

namespace mvd::script {

class TScriptRunner : public QObject {
public:
    // Made before the window, whose start-up may already ask.
    TScriptRunner(std::vector<TScriptStep> steps, int arrangement);
    ~TScriptRunner() override;

    // Windows shown so far (those of the start-up) are none of the script's.
    void ForgetWindows();
    // Runs every step, then closes the window as "Beenden" does. False when
    // a step failed (the reason is on standard error).
    bool Run();

    // Answers the program's message service and file choosers.
    TAnswer AnswerMessage(const TMessageRecord& record);
    std::string AnswerFileChoice(const TFileChoice& choice);
    // Answers the font and colour choosers from the choose queues.
    bool AnswerFontChoice(TFontRec& font);
    bool AnswerColourChoice(uint32_t& colorRef);
    // Takes the window's file choosers and status texts over.
    void AttachWindow(Tgrundwindow& window);
    // A question, chooser or dialog the script does not answer is answered
    // carefully instead of failing the run: "Abbrechen", else "Nein", else
    // "OK"; a chooser is cancelled; a dialog or pop-up menu that no expect
    // step follows is closed as Escape closes it.
    void SetCareful(bool careful) { m_careful = careful; }
    // An exception the program's guard caught while a step ran: the step
    // fails with its text.
    void InternalError(const QString& text);
    bool HadInternalError() const { return m_internalError; }
    // Under --midi-log: the output device's record and the player's clock,
    // which only wait advances.
    void AttachMidiLog(std::shared_ptr<TMidiRecording> log, TManualMidiClock* clock,
                       std::shared_ptr<TMidiInjector> injector = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Runs steps until the frame closes or the script ends; frame nullptr
    // is the main window.
    void RunSteps(QWidget* frame);
    bool Execute(const TScriptStep& step, QWidget* frame);
    // Runs the step as the event loop runs a command: through the
    // application's notify, inside the program's exception guard.
    void ExecuteGuarded(const TScriptStep& step, QWidget* frame);
    // Careful runs: closes the dialog or menu unless the next step expects it.
    bool CloseUnexpected(QWidget* window);
    void Fail(const std::string& reason);
    void FailAt(int line, const std::string& reason);
    // Closes every open dialog and menu, so that a failed script unwinds.
    void CloseModalWindows();
    void OnWindowShown(QWidget* window);
    void AnswerMessageBox(QMessageBox* box);
    // The button a question gets: the queued answer, the only button, "Nein"
    // when the script's end closes the window, else the run fails and the
    // careful one is taken.
    int ChooseAnswer(const QStringList& captions, const QString& text);
    void PickPopupEntry(QMenu* menu);
    void PickMenuEntry(QMenu* menu, QAction* action);
    void Print(const QString& line);
    void PrintMessage(const QString& kind, const QString& text);
    void Watchdog();

    // Steps.
    bool KeyStep(const TScriptStep& step, QWidget* frame);
    // Makes the dialog the active window (waiting up to 10 s) and its focus
    // the keys' target.
    bool TakeKeys(QWidget* dialog);
    bool ActionStep(const std::string& name, QWidget* frame);
    bool MenuStep(const std::string& path, QWidget* frame);
    bool PopupStep(const TScriptStep& step, QWidget* frame);
    bool ClickStep(const TScriptStep& step);
    bool MidiImportDialogStep(const TScriptStep& step);
    bool DialogStep(const TScriptStep& step, QWidget* frame);
    bool ExpectStep(const std::string& name, QWidget* frame);
    bool ControlStep(const TScriptStep& step, QWidget* frame);
    bool DumpStep(const TScriptStep& step, QWidget* frame);
    void StateStep();
    void WaitStep(long long ms);
    bool SaveStep(const std::string& path);
    void OpenStep(const std::string& path);
    bool PngStep(const std::string& path);
    void ClipboardStep();
    bool PianoStep(const TScriptStep& step);
    void ReleaseHeldPianoKey();
    bool HoldStep(const std::string& state);
    bool MidiStep(const std::string& bytes);
    bool MidiLogStep();

    // The control named so in the frame, or in the windows open beside the
    // main window and then the main window itself.
    QWidget* FindInFrame(QWidget* frame, const QString& name) const;
    QWidget* FrameOrMain(QWidget* frame) const;

    QPointer<Tgrundwindow> m_window;
    std::vector<TScriptStep> m_steps;
    int m_arrangement = 0;
    // A piano key pressed by "piano N hold", released before the next step.
    QPointer<QWidget> m_heldPiano;
    QPoint m_heldPianoPoint;
    size_t m_next = 0; // the next step to run, shared by every frame
    int m_line = 0; // the line of the step running innermost
    bool m_failed = false;
    bool m_closing = false; // the end of the script closes the window
    bool m_careful = false;
    bool m_internalError = false;
    const TScriptStep* m_guardedStep = nullptr;
    QWidget* m_guardedFrame = nullptr;
    std::deque<QString> m_answers;
    std::deque<QString> m_files;
    std::deque<QString> m_fonts; // "FAMILY,SIZE[,italic][,bold][,underline]" or "cancel"
    std::deque<QString> m_colours; // "RRGGBB" or "cancel"
    std::vector<QPointer<QWidget>> m_frames; // open frames, innermost last
    std::vector<QPointer<QWidget>> m_windows; // windows shown, in order
    struct TPendingPopup {
        QString Entry;
        int Number = 0; // K-th entry from 1; 0: by caption
        bool Done = false;
    };
    std::optional<TPendingPopup> m_popup;
    // The watchdog: a step whose command spins an event loop the driver
    // does not know (no dialog of its own) for too long ends the script.
    QElapsedTimer m_stepClock;
    bool m_inStep = false;
    std::shared_ptr<TMidiRecording> m_midiLog;
    TManualMidiClock* m_midiClock = nullptr;
    std::shared_ptr<TMidiInjector> m_midiInjector;
    size_t m_midiLogged = 0; // messages printed by earlier midilog steps
};

} // namespace mvd::script
