/*
 * Routes every message of the program through one shared instance: Ask, Show and ShowTaskDialog
 * build a record for Present. Present logs the record to standard error and appends it to the
 * shown list. It then returns Cancel while terminating, asks the test script if one is set, or
 * runs a modal box with German captions. Terminate sets a flag and rejects open dialogs, so a box
 * waiting in exec returns and answers Cancel.
 */
#include "MessageService.h"

#include "AppInfo.h"
#include "Hooks.h"
#include "TextCodec.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>

namespace mvd {

namespace {

// Newlines become spaces so each message stays one log line.
void LogLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "melvard: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Codes 4 and 6 both show as information; any other unlisted code, such as 0, shows no icon.
QMessageBox::Icon BoxIcon(int icon)
{
    switch (icon) {
    case 1:
        return QMessageBox::Warning;
    case 2:
        return QMessageBox::Question;
    case 3:
        return QMessageBox::Critical;
    case 4:
    case 6:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int IconOf(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Warning:
        return 1;
    case TMessageKind::Confirmation:
        return 2;
    case TMessageKind::Error:
        return 3;
    default:
        return 4;
    }
}

} // namespace

TMessageService& TMessageService::Instance()
{
    static TMessageService service;
    return service;
}

TAnswer TMessageService::Ask(const QString& text, TMessageKind kind, int buttons)
{
    TMessageRecord record { text, QString(), kind, buttons };
    return Present(record, IconOf(kind), 0);
}

void TMessageService::ShowTaskDialog(
    const QString& instruction, int mainIcon, const QString& footer, int footerIcon)
{
    // Only codes 3 and 1 choose their own kind; 2 and any other code record Information, always
    // with OK alone.
    TMessageRecord record { instruction, footer,
        mainIcon == 3       ? TMessageKind::Error
            : mainIcon == 1 ? TMessageKind::Warning
                            : TMessageKind::Information,
        ButtonOk };
    Present(record, mainIcon, footerIcon);
}

TAnswer TMessageService::Present(const TMessageRecord& record, int mainIcon, int footerIcon)
{
    LogLine(record.Footer.isEmpty() ? record.Text : record.Text + QStringLiteral(" - ") + record.Footer);
    // The record is kept even when nothing is shown, so tests also see messages raised during
    // termination.
    m_shown.push_back(record);
    if (m_terminating)
        return TAnswer::Cancel;
    if (m_script) {
        const TAnswer answer = m_script(record);
        // The script may call Terminate itself; its answer is then dropped for Cancel.
        return m_terminating ? TAnswer::Cancel : answer;
    }

    // A QPointer, since the box can be deleted during exec along with its parent; it then reads
    // null and the answer stays Cancel.
    QPointer<QMessageBox> box = new QMessageBox(m_parent);
    box->setWindowTitle(QString::fromLatin1(ProgramTitle));
    box->setIcon(BoxIcon(mainIcon));
    box->setText(record.Text);
    if (!record.Footer.isEmpty()) {
        QString footer = record.Footer;
        if (footerIcon == 1)
            footer = QStringLiteral("\u26A0 ") + footer;
        else if (footerIcon == 3)
            footer = QStringLiteral("\u2716 ") + footer;
        else if (footerIcon == 4)
            footer = QStringLiteral("\u2139 ") + footer;
        box->setInformativeText(footer);
    }
    struct TButtonDef {
        int Flag;
        const char* Caption;
        QMessageBox::ButtonRole Role;
        TAnswer Answer;
    };
    const TButtonDef defs[] = {
        { ButtonYes, "Ja", QMessageBox::YesRole, TAnswer::Yes },
        { ButtonNo, "Nein", QMessageBox::NoRole, TAnswer::No },
        { ButtonOk, "OK", QMessageBox::AcceptRole, TAnswer::Ok },
        { ButtonCancel, "Abbrechen", QMessageBox::RejectRole, TAnswer::Cancel },
    };
    std::vector<std::pair<QPushButton*, TAnswer>> buttons;
    // Buttons follow the order of defs, not of the flags, and the first one added is the default:
    // Yes|No makes Ja the default.
    for (const TButtonDef& def : defs)
        if (record.Buttons & def.Flag)
            buttons.emplace_back(box->addButton(QString::fromUtf8(def.Caption), def.Role), def.Answer);
    if (!buttons.empty())
        box->setDefaultButton(buttons.front().first);
    box->exec();
    // For Yes|No closed by Escape, the last button is No, not OK, so the answer stays Cancel.
    TAnswer answer = TAnswer::Cancel;
    if (box && !m_terminating)
        for (const auto& [button, value] : buttons)
            if (box->clickedButton() == button)
                answer = value;
    // A box closed without a button (Escape, window close) with no
    // "Abbrechen" counts as its last, most careful button.
    if (box && !m_terminating && !box->clickedButton() && !(record.Buttons & ButtonCancel)
        && !buttons.empty())
        answer = buttons.back().second == TAnswer::Ok ? TAnswer::Ok : TAnswer::Cancel;
    delete box;
    return answer;
}

void TMessageService::Terminate()
{
    // The flag is set before rejecting, so each box returning from exec answers Cancel.
    m_terminating = true;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

void TMessageService::FillModelHooks()
{
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.ShowMessage
        = [](const std::string& text) { Instance().Show(ToQString(text), TMessageKind::Information); };
    hooks.ShowWarning
        = [](const std::string& text) { Instance().Show(ToQString(text), TMessageKind::Warning); };
    hooks.ShowConfirmationNotice
        = [](const std::string& text) { Instance().Show(ToQString(text), TMessageKind::Confirmation); };
    // Only Yes is true; No and every Cancel read as false.
    hooks.AskYesNo = [](const std::string& text) {
        return Instance().Ask(ToQString(text), TMessageKind::Confirmation, ButtonYes | ButtonNo)
            == TAnswer::Yes;
    };
}

} // namespace mvd
