/*
 * Edits a tuplet as a count of notes (2 to 50) played in the time of one of up to four offered
 * bases. The spin edit holds the count, and each change to it calls NotenzahlChange. That call
 * refills m_offered and shows one radio button per nonzero base. FormShow runs once on the first
 * show and loads Number and Base into the controls. StoreValues later writes them back from the
 * edit and the checked visible radio.
 */
#include "XoleForm.h"

#include "ElementDialogRules.h"
#include "MixedControls.h"
#include "SpinEditEx.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace mvd {

TXoleForm::TXoleForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("XoleForm"));
    setWindowTitle(QStringLiteral("Xole Definition"));
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    Notenzahl = new TSpinEditEx(this);
    Notenzahl->setObjectName(QStringLiteral("Notenzahl"));
    PrepareNumberEdit(Notenzahl, 2, 50);
    Notenzahl->SetValue(3);
    grid->addWidget(Notenzahl, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Noten statt"), this), 0, 1);
    for (size_t i = 0; i < Teil.size(); ++i) {
        Teil[i] = new QRadioButton(this);
        Teil[i]->setObjectName(QStringLiteral("Teil%1").arg(i + 1));
        grid->addWidget(Teil[i], static_cast<int>(i) + 1, 1);
    }
    Teil[0]->setChecked(true);
    connect(Notenzahl, &QLineEdit::textChanged, this, [this] { NotenzahlChange(); });
}

void TXoleForm::showEvent(QShowEvent* event)
{
    // FormShow runs only on the first show, so showing the dialog again keeps the user's edits
    // instead of reloading Number and Base.
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void TXoleForm::FormShow()
{
    m_shown = true;
    // Number is -1 when the selection disagrees, and max turns that into a start value of 2.
    Notenzahl->SetValue(std::max(Number, 2));
    NotenzahlChange();
    const auto at = std::find(m_offered.begin(), m_offered.end(), Base);
    // Base 0, or a base that is not offered for this count, selects the first choice.
    const size_t chosen = at == m_offered.end() || Base == 0 ? 0 : static_cast<size_t>(at - m_offered.begin());
    Teil[chosen]->setChecked(true);
}

void TXoleForm::NotenzahlChange()
{
    // Before FormShow, edits such as the constructor's SetValue(3) leave m_offered at its default
    // {3,0,0,0}.
    if (!m_shown)
        return;
    // A number below 2 counts as 2; the edit itself is set right when it is
    // left, so typing "12" is not turned into "22" on the way.
    const int n = Notenzahl->text().isEmpty() ? 2 : static_cast<int>(Notenzahl->GetValue());
    m_offered = OfferedTupletBases(n);
    for (size_t i = 0; i < Teil.size(); ++i) {
        Teil[i]->setVisible(m_offered[i] != 0);
        if (m_offered[i] != 0)
            Teil[i]->setText(QStringLiteral("%1 Noten").arg(m_offered[i]));
    }
}

bool TXoleForm::StoreValues()
{
    // A typed 60 is stored as 50, and an empty edit is stored as 2.
    Number = Notenzahl->text().isEmpty() ? 2 : std::clamp(static_cast<int>(Notenzahl->GetValue()), 2, 50);
    // Hidden choices are skipped, and if no visible one is checked, Base keeps the value handed
    // in.
    for (size_t i = 0; i < Teil.size(); ++i)
        if (m_offered[i] != 0 && Teil[i]->isChecked())
            Base = m_offered[i];
    return true;
}

} // namespace mvd
