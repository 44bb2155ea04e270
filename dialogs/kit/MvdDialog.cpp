#include "MvdDialog.h"

#include "Delphi.h"
#include "ProcessState.h"
#include "TextCodec.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace mvd {

TMvdDialog::TMvdDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body, 1);
    m_buttons = new QHBoxLayout;
    outer->addLayout(m_buttons);
    m_buttons->addStretch(1);
    Zurueckbtn = new QPushButton(QStringLiteral("<< Zur\u00fcck"), this);
    Zurueckbtn->setObjectName(QStringLiteral("Zurueckbtn"));
    Zurueckbtn->hide();
    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    OKbtn->setDefault(true);
    Schliessenbtn = new QPushButton(QStringLiteral("Schlie\u00dfen"), this);
    Schliessenbtn->setObjectName(QStringLiteral("Schliessenbtn"));
    Schliessenbtn->hide();
    cancelbtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    m_buttons->addWidget(Zurueckbtn);
    m_buttons->addWidget(OKbtn);
    m_buttons->addWidget(Schliessenbtn);
    m_buttons->addWidget(cancelbtn);
    connect(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
    connect(cancelbtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Zurueckbtn, &QPushButton::clicked, this, [this] { StoreAndClose(mrNo); });
    connect(Schliessenbtn, &QPushButton::clicked, this, [this] { StoreAndClose(mrYes); });
}

void TMvdDialog::SetWizardStep(int step, int steps, const QString& caption, bool back)
{
    WizardStep = step;
    WizardSteps = steps;
    if (step <= 0)
        return;
    OKbtn->setText(QStringLiteral("Weiter >>"));
    setWindowTitle(QStringLiteral("Schritt %1/%2: ").arg(step).arg(steps) + caption);
    Zurueckbtn->setVisible(back);
}

void TMvdDialog::ShowCloseButton()
{
    Schliessenbtn->show();
}

std::string TMvdDialog::DialogName() const
{
    return FromQString(objectName());
}

void TMvdDialog::ShowPage(const std::string& controlName, const std::string& pageName)
{
    auto* pages = findChild<QTabWidget*>(ToQString(controlName));
    if (!pages)
        return;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == ToQString(pageName) && pages->isTabVisible(i)) {
            pages->setCurrentIndex(i);
            return;
        }
}

void TMvdDialog::RestorePage()
{
    RestoreDialogPage(*this);
}

void TMvdDialog::StorePage(const QTabWidget* pages)
{
    if (!pages || !pages->currentWidget())
        return;
    StoreDialogPage(DialogName(), 0, FromQString(pages->objectName()), FromQString(pages->currentWidget()->objectName()));
}

int TMvdDialog::Scaled(int pixels)
{
    return static_cast<int>(Round(pixels * ScreenFactor / 1.3333));
}

void TMvdDialog::OKbtnClick()
{
    StoreAndClose(mrOk);
}

void TMvdDialog::StoreAndClose(int result)
{
    if (StoreValues())
        done(result);
}

} // namespace mvd
