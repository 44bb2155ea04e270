/*
 * Shows a modal list of the work's voices by display name and returns the row chosen on OK, along
 * with the states of two check boxes that appear only outside deletion mode. ChooseVoice keeps
 * just the index. InstallVoiceChooserHook puts ChooseVoiceWithOptions behind
 * DialogHooks().GeheZuStimme, holding the parent in a QPointer so that a parent destroyed later is
 * passed as null instead of dangling.
 */
#include "VoiceChooser.h"

#include "Hooks.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mvd {

int ChooseVoice(QWidget* parent, int preselectedVoice, bool deletionMode)
{
    return ChooseVoiceWithOptions(parent, preselectedVoice, deletionMode).Voice;
}

TVoiceChoice ChooseVoiceWithOptions(QWidget* parent, int preselectedVoice, bool deletionMode)
{
    const TStimmenListe& voices = VoiceList();
    // With no voices, the default choice comes back at once and no dialog is shown.
    if (voices.Empty())
        return {};
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("GeheZuStimmeForm"));
    dialog.setWindowTitle(deletionMode ? QStringLiteral("Stimme löschen") : QStringLiteral("Gehe zu Stimme"));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("Stimmenliste"));
    for (int v = 0; v < voices.Count(); ++v)
        list->addItem(ToQString(GetVoiceDisplayName(voices[v])));
    // An out-of-range preselection, such as -1 or 5 with three voices, sets no current row.
    if (preselectedVoice >= 0 && preselectedVoice < voices.Count())
        list->setCurrentRow(preselectedVoice);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKbtn"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelbtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double-click first makes the clicked item current, so accepting here returns that row.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    // In deletion mode these stay null; the null tests further down then report both options as
    // false.
    QCheckBox* restraus = nullptr;
    QCheckBox* plusCo = nullptr;
    if (!deletionMode) {
        restraus = new QCheckBox(QStringLiteral("bisherige Stimmen ausblenden"), &dialog);
        restraus->setObjectName(QStringLiteral("Restraus"));
        plusCo = new QCheckBox(QStringLiteral("Stimme + Co hinzufügen"), &dialog);
        plusCo->setObjectName(QStringLiteral("StimmePlusCo"));
        layout->addWidget(restraus);
        layout->addWidget(plusCo);
    }
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The list is a child of the stack-held dialog, so it can still be read after exec() returns.
    TVoiceChoice choice(list->currentRow());
    choice.Restraus = restraus && restraus->isChecked();
    choice.StimmePlusCo = plusCo && plusCo->isChecked();
    return choice;
}

void InstallVoiceChooserHook(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    DialogHooks().GeheZuStimme
        = [owner](int preselectedVoice, bool deletionMode) {
              return ChooseVoiceWithOptions(owner, preselectedVoice, deletionMode);
          };
}

} // namespace mvd
