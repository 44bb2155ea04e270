// Every message box, question and task dialog of the program goes through
// this one service. It also fills the model's message hooks, writes each
// shown text to standard error as one line "melvard: " + text, and lets
// tests script the answers. A question asked while the program is being
// terminated (or closed over by termination) counts as "Abbrechen", which
// every caller reads as the answer that deletes and overwrites nothing.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace mvd {

enum class TMessageKind { Information, Warning, Error, Confirmation };
enum class TAnswer { Yes, No, Cancel, Ok };

enum TButtons : int {
    ButtonYes = 1,
    ButtonNo = 2,
    ButtonCancel = 4,
    ButtonOk = 8,
};

struct TMessageRecord {
    QString Text;
    QString Footer; // task dialogs only
    TMessageKind Kind = TMessageKind::Information;
    int Buttons = ButtonOk;
};

class TMessageService {
public:
    static TMessageService& Instance();

    // Shows the text with German buttons, the first one the default.
    TAnswer Ask(const QString& text, TMessageKind kind, int buttons);
    void Show(const QString& text, TMessageKind kind) { Ask(text, kind, ButtonOk); }
    // Icons: 0 none, 1 warning, 2 question, 3 error, 4 information, 6 shield
    // (footer icons 5 shield). Titled with the program title.
    void ShowTaskDialog(const QString& instruction, int mainIcon, const QString& footer, int footerIcon);

    // Tests answer instead of the user; an empty function shows dialogs again.
    void SetScript(std::function<TAnswer(const TMessageRecord&)> script) { m_script = std::move(script); }
    const std::vector<TMessageRecord>& Shown() const { return m_shown; }
    void ClearShown() { m_shown.clear(); }

    // From now on nothing is shown; every open box is closed as cancelled.
    void Terminate();
    bool Terminating() const { return m_terminating; }

    void SetParent(QWidget* parent) { m_parent = parent; }
    // ShowMessage, ShowWarning, AskYesNo and ShowConfirmationNotice of the
    // model.
    void FillModelHooks();

private:
    TAnswer Present(const TMessageRecord& record, int mainIcon, int footerIcon);

    std::function<TAnswer(const TMessageRecord&)> m_script;
    std::vector<TMessageRecord> m_shown;
    QPointer<QWidget> m_parent;
    bool m_terminating = false;
};

} // namespace mvd
