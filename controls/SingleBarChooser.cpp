/*
 * Builds and runs the dialog that picks one bar from a count-kind button group, a movement edit
 * and a number edit, with a label showing the shorthand of the choice. On a programmatic show,
 * FormShow clamps VonTakt to the voice's bars, loads both edits from it and selects running count.
 * After that, button clicks and typed text both go through Update, which looks the bar up and
 * rewrites the label. m_updating is set during FormShow and Update so that values set in code do
 * not re-enter Update through the textChanged connections.
 */
#include "SingleBarChooser.h"

#include "BarChooserParts.h"
#include "BarReference.h"
#include "ProcessState.h"
#include "SpinEditEx.h"
#include "TextCodec.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace mvd {

namespace {

// A count edit with a step of 1 that accepts no negative values.
TSpinEditEx* MakeCountEdit(QWidget* parent)
{
    auto* edit = new TSpinEditEx(parent);
    edit->SetDecimals(-1);
    edit->SetIncrement(1);
    edit->SetPositivOnly(true);
    return edit;
}

void SetCountEdit(TSpinEditEx* edit, int minimum, int maximum, int value)
{
    edit->SetMaxValue(maximum);
    edit->SetMinValue(minimum);
    edit->SetValue(value);
}

} // namespace

TTaktAuswaehlenForm::TTaktAuswaehlenForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TaktAuswaehlenForm"));
    setWindowTitle(QStringLiteral("Takt auswählen"));
    auto* panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("PanelVon"));
    auto* grid = new QGridLayout(panel);
    RZaehlungsartVon = BuildCountKindGroup(panel, grid, 0, QStringLiteral("RZaehlungsartVon"));
    SSatzVonNr = MakeCountEdit(panel);
    SSatzVonNr->setObjectName(QStringLiteral("SSatzVonNr"));
    SVonNr = MakeCountEdit(panel);
    SVonNr->setObjectName(QStringLiteral("SVonNr"));
    grid->addWidget(new QLabel(QStringLiteral("Satz:"), panel), 4, 0);
    grid->addWidget(SSatzVonNr, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nummer:"), panel), 5, 0);
    grid->addWidget(SVonNr, 5, 1);
    grid->setColumnStretch(1, 1);

    // This placeholder is replaced by FormShow before the dialog appears; the label's text is what
    // the single-bar frame takes when the dialog is accepted.
    Kurzschrift = new QLabel(QStringLiteral("S1,1-G2"), this);
    Kurzschrift->setObjectName(QStringLiteral("Kurzschrift"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Kurzschrift:"), this));
    bottom->addWidget(Kurzschrift, 1);
    bottom->addWidget(BuildOkCancel(this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(bottom);

    // A click on a count kind updates with messages, while typing in either edit updates quietly.
    connect(RZaehlungsartVon, &QButtonGroup::idClicked, this, &TTaktAuswaehlenForm::UpdateFromBar);
    connect(SVonNr, &QLineEdit::textChanged, this, &TTaktAuswaehlenForm::UpdateFromBarQuietly);
    connect(SSatzVonNr, &QLineEdit::textChanged, this, &TTaktAuswaehlenForm::UpdateFromBarQuietly);
}

void TTaktAuswaehlenForm::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, so the values are loaded and the size set only when code shows the dialog. With a
    // hint width of 300 and a ScreenFactor of 2.0, the width becomes round(300 * 2.0 / 1.3333) =
    // 450.
    if (!event->spontaneous()) {
        FormShow();
        const QSize size = sizeHint();
        resize(static_cast<int>(std::nearbyint(size.width() * ScreenFactor / 1.3333)),
               static_cast<int>(std::nearbyint(size.height() * ScreenFactor / 1.3333)));
    }
    QDialog::showEvent(event);
}

void TTaktAuswaehlenForm::FormShow()
{
    m_updating = true;
    // At least 1, so the clamp keeps valid bounds and the edit keeps a usable range even for a
    // voice without bars.
    const int bars = std::max(BarCountOfVoice(AuswahlStimme), 1);
    VonTakt = std::clamp(VonTakt, 1, bars);
    SetCountEdit(SVonNr, 1, bars, VonTakt);
    SetCountEdit(SSatzVonNr, 0, SectionCountOfVoice(AuswahlStimme), SectionOfRunningBar(AuswahlStimme, VonTakt));
    // The dialog always opens on running count, matching VonTakt, so the label starts as the plain
    // running number.
    RZaehlungsartVon->button(CountRunning)->setChecked(true);
    Kurzschrift->setText(QString::number(VonTakt));
    m_updating = false;
}

void TTaktAuswaehlenForm::UpdateFromBar()
{
    Update(false);
}

void TTaktAuswaehlenForm::UpdateFromBarQuietly()
{
    Update(true);
}

void TTaktAuswaehlenForm::Update(bool quiet)
{
    if (m_updating)
        return;
    m_updating = true;
    const int kind = RZaehlungsartVon->checkedId();
    const int section = SSatzVonNr->GetIntValue();
    // The lookup receives the current VonTakt along with the kind, movement and number, and quiet
    // decides whether it may show a message.
    VonTakt = LookUpChooserBar(kind, section, SVonNr->GetIntValue(), AuswahlStimme, VonTakt, quiet);
    // In running count, the movement edit follows the bar. Its textChanged does not re-enter
    // Update because m_updating is still set.
    if (kind == CountRunning)
        SSatzVonNr->SetValue(SectionOfRunningBar(AuswahlStimme, VonTakt));
    // A result of 0 or less leaves the previous shorthand in the label.
    if (VonTakt > 0)
        Kurzschrift->setText(ToQString(ChooserReference(kind, SSatzVonNr->GetIntValue(), std::to_string(SVonNr->GetIntValue()))));
    m_updating = false;
}

} // namespace mvd
