/*
 * Shows the reference question as a message box with four buttons and turns the pressed button
 * into one of the TChoice numbers.
 */
#include "ReferenzAuswahlForm.h"

#include <QPushButton>

namespace mvd {

// All three action buttons share AcceptRole, so only their pointers tell them apart in Ask. Enter
// picks Quellebtn and Escape picks cancelbtn.
TReferenzAuswahlForm::TReferenzAuswahlForm(QWidget* parent)
    : QMessageBox(parent)
{
    setObjectName(QStringLiteral("ReferenzAuswahlForm"));
    setWindowTitle(QStringLiteral("Referenz"));
    setIcon(QMessageBox::Question);
    setText(QStringLiteral("Das ausgew\u00e4hlte Element ist eine Referenz auf ein anderes Symbol. Wie soll verfahren werden?"));
    Quellebtn = addButton(QStringLiteral("Referenzquelle bearbeiten"), QMessageBox::AcceptRole);
    Quellebtn->setObjectName(QStringLiteral("Quellebtn"));
    Referenzbtn = addButton(QStringLiteral("Referenz bearbeiten"), QMessageBox::AcceptRole);
    Referenzbtn->setObjectName(QStringLiteral("Referenzbtn"));
    Aufloesenbtn = addButton(QStringLiteral("Referenz aufl\u00f6sen"), QMessageBox::AcceptRole);
    Aufloesenbtn->setObjectName(QStringLiteral("Aufloesenbtn"));
    cancelbtn = addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    setDefaultButton(Quellebtn);
    setEscapeButton(cancelbtn);
}

int TReferenzAuswahlForm::Ask()
{
    // Any button that is not one of the three action buttons, including Escape, closing the
    // window, or a null clickedButton, falls through to Cancel.
    exec();
    const QAbstractButton* clicked = clickedButton();
    if (clicked == Quellebtn)
        return EditSource;
    if (clicked == Referenzbtn)
        return EditReference;
    if (clicked == Aufloesenbtn)
        return DissolveReference;
    return Cancel;
}

} // namespace mvd
