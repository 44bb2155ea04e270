/*
 * Builds a dialog for choosing a range of bars of voice AuswahlStimme, with a "Von" end and a
 * "Bis" end. Each end has a count-kind group, movement and number spin frames, and a label showing
 * the running bar. A show that the application itself triggers runs FormShow, which clamps VonTakt
 * and BisTakt to the voice and fills both ends in running count. Any click, spin or keystroke on
 * an end goes through UpdateSide, which resolves the bar, stores it, and refreshes that end's
 * label and the shorthand. m_updating blocks re-entry while frames are being set from code.
 */
#include "BarRangeChooser.h"

#include "BarChooserParts.h"
#include "BarReference.h"
#include "SpinEditFrame.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mvd {

namespace {

// Holds one end's controls only while the constructor runs, before they are copied into the form's
// members. The callbacks therefore capture isFrom rather than this struct.
struct TSide {
    QButtonGroup* Kind;
    TSpinEdit_frame* Section;
    TSpinEdit_frame* Number;
    QLabel* Running;
};

// One end of the range; its controls are named with the end's suffix ("Von"
// or "Bis") as the form names them.
QWidget* BuildSide(QWidget* parent, const QString& numberCaption, const QString& end, TSide& side)
{
    auto* panel = new QGroupBox(parent);
    panel->setObjectName(QStringLiteral("Panel") + end);
    auto* grid = new QGridLayout(panel);
    side.Kind = BuildCountKindGroup(panel, grid, 0, QStringLiteral("RZaehlungsart") + end);
    side.Section = new TSpinEdit_frame(panel);
    side.Section->SetNames(QStringLiteral("FSatz") + end + QStringLiteral("Nr"));
    side.Number = new TSpinEdit_frame(panel);
    // The lowered suffix gives "FvonNr" and "FbisNr", the same names as the members the
    // constructor assigns these frames to.
    side.Number->SetNames(QStringLiteral("F") + end.toLower() + QStringLiteral("Nr"));
    side.Running = new QLabel(QStringLiteral("§ 0"), panel);
    side.Running->setObjectName(QStringLiteral("L") + end + QStringLiteral("TaktNr"));
    // Rows 0 to 3 hold the count-kind buttons, so the frames start at row 4.
    grid->addWidget(new QLabel(QStringLiteral("Satz:"), panel), 4, 0);
    grid->addWidget(side.Section, 4, 1);
    grid->addWidget(new QLabel(numberCaption, panel), 5, 0);
    grid->addWidget(side.Number, 5, 1);
    grid->addWidget(side.Running, 5, 2);
    grid->setColumnStretch(1, 1);
    return panel;
}

} // namespace

TTaktBerAuswaehlenForm::TTaktBerAuswaehlenForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TaktBerAuswaehlenForm"));
    setWindowTitle(QStringLiteral("Takt auswählen"));
    TSide from{};
    TSide to{};
    auto* sides = new QHBoxLayout;
    sides->addWidget(BuildSide(this, QStringLiteral("von Nummer:"), QStringLiteral("Von"), from));
    sides->addWidget(BuildSide(this, QStringLiteral("bis Nummer:"), QStringLiteral("Bis"), to));
    RZaehlungsartVon = from.Kind;
    FSatzVonNr = from.Section;
    FvonNr = from.Number;
    LVonTaktNr = from.Running;
    RZaehlungsartBis = to.Kind;
    FSatzBisNr = to.Section;
    FbisNr = to.Number;
    LBisTaktNr = to.Running;

    LKurzschrift = new QLabel(QStringLiteral("S1,1-G2"), this);
    LKurzschrift->setObjectName(QStringLiteral("LKurzschrift"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Kurzschrift:"), this));
    bottom->addWidget(LKurzschrift, 1);
    bottom->addWidget(BuildOkCancel(this));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addLayout(bottom);

    for (bool isFrom : {true, false}) {
        const TSide& side = isFrom ? from : to;
        connect(side.Kind, &QButtonGroup::idClicked, this, [this, isFrom] { UpdateSide(isFrom, false); });
        for (TSpinEdit_frame* frame : {side.Section, side.Number}) {
            frame->OnUpDownChanged = [this, isFrom] { UpdateSide(isFrom, false); };
            // Typing recomputes too, so that OK hands over what the label
            // shows.
            frame->OnEWertChange = [this, isFrom] { UpdateSide(isFrom, true); };
        }
    }
}

void TTaktBerAuswaehlenForm::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // must not reset the user's choice.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TTaktBerAuswaehlenForm::FormShow()
{
    // This is set before any frame is touched, so callbacks fired by the setters return at once in
    // UpdateSide.
    m_updating = true;
    // The floor of 1 keeps clamp's lower bound no greater than its upper bound. For example, a
    // voice with no bars and VonTakt 7 gives 1.
    const int bars = std::max(BarCountOfVoice(AuswahlStimme), 1);
    const int sections = SectionCountOfVoice(AuswahlStimme);
    VonTakt = std::clamp(VonTakt, 1, bars);
    BisTakt = std::clamp(BisTakt, 1, bars);
    SetSpinFrame(FvonNr, 1, bars, VonTakt);
    SetSpinFrame(FbisNr, 1, bars, BisTakt);
    SetSpinFrame(FSatzVonNr, 0, sections, SectionOfRunningBar(AuswahlStimme, VonTakt));
    SetSpinFrame(FSatzBisNr, 0, sections, SectionOfRunningBar(AuswahlStimme, BisTakt));
    // Running count is checked because the numbers just set are running bar numbers.
    RZaehlungsartVon->button(CountRunning)->setChecked(true);
    RZaehlungsartBis->button(CountRunning)->setChecked(true);
    LVonTaktNr->setText(QStringLiteral("§ %1").arg(VonTakt));
    LBisTaktNr->setText(QStringLiteral("§ %1").arg(BisTakt));
    m_updating = false;
    UpdateShorthand();
}

void TTaktBerAuswaehlenForm::UpdateFromBar()
{
    UpdateSide(true, false);
}

void TTaktBerAuswaehlenForm::UpdateToBar()
{
    UpdateSide(false, false);
}

void TTaktBerAuswaehlenForm::UpdateSide(bool from, bool quiet)
{
    if (m_updating)
        return;
    m_updating = true;
    // This is a reference, so the looked-up bar lands straight in VonTakt or BisTakt. Its old
    // value is passed on as previous.
    int32_t& bar = from ? VonTakt : BisTakt;
    QButtonGroup* kind = from ? RZaehlungsartVon : RZaehlungsartBis;
    // For a running count, UpdateSideBar also resets the movement frame, which could fire that
    // frame's callbacks; the m_updating flag absorbs them.
    bar = UpdateSideBar(kind->checkedId(), from ? FSatzVonNr : FSatzBisNr, from ? FvonNr : FbisNr, AuswahlStimme,
                        bar, quiet);
    (from ? LVonTaktNr : LBisTaktNr)->setText(QStringLiteral("§ %1").arg(bar));
    m_updating = false;
    UpdateShorthand();
}

void TTaktBerAuswaehlenForm::UpdateShorthand()
{
    // A from-bar of zero or less leaves the shorthand showing its last text.
    if (VonTakt <= 0)
        return;
    QString text = SideReference(RZaehlungsartVon->checkedId(), FSatzVonNr, FvonNr) + u'-';
    // The to-part is added only when it lies past the from-bar. With VonTakt 5 and BisTakt 5, the
    // text ends with the dash.
    if (VonTakt < BisTakt)
        text += SideReference(RZaehlungsartBis->checkedId(), FSatzBisNr, FbisNr);
    LKurzschrift->setText(text);
}

} // namespace mvd
