/*
 * Edits the shared attributes of the selected rests as a tabbed dialog with the pages Pause,
 * Position, Referenz and a hidden "intern" page. The constructor only builds the widgets. The
 * first show runs FormShow, which fills them from the values the selected rests share and shows a
 * mixed or empty state where they differ. StoreValues then writes back only what is neither mixed
 * nor empty, using the field writers that FormShow collected in m_fields.
 */
#include "PausenparamForm.h"

#include "MixedControls.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SpinEditEx.h"
#include "TupletChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace mvd {

namespace {

// Gives the six layer names "Ebene 1" to "Ebene 6", so combo index 0 stands for the first layer.
QStringList LayerNames()
{
    QStringList names;
    for (int i = 1; i <= 6; ++i)
        names << QStringLiteral("Ebene %1").arg(i);
    return names;
}

} // namespace

TPausenparamForm::TPausenparamForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("PausenparamForm"));
    setWindowTitle(QStringLiteral("Pausenparameter"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Body()->addWidget(PageControl1);

    auto* rest = new QWidget(PageControl1);
    rest->setObjectName(QStringLiteral("Pause"));
    PageControl1->addTab(rest, QStringLiteral("Pause"));
    auto* grid = new QGridLayout(rest);
    auto* value = new QGroupBox(QStringLiteral("Grundwert"), rest);
    value->setObjectName(QStringLiteral("GGrundwert"));
    auto* valueGrid = new QGridLayout(value);
    CNotenwert = new QComboBox(value);
    CNotenwert->setObjectName(QStringLiteral("CNotenwert"));
    CNotenwert->addItems(NoteValueNames());
    CXole = new TTupletChooser(value);
    CXole->setObjectName(QStringLiteral("CXole"));
    XOlebtn = new QPushButton(QStringLiteral("&Xole"), value);
    XOlebtn->setObjectName(QStringLiteral("XOlebtn"));
    valueGrid->addWidget(new QLabel(QStringLiteral("Notenwert:"), value), 0, 0);
    valueGrid->addWidget(CNotenwert, 0, 1);
    valueGrid->addWidget(CXole, 1, 0);
    valueGrid->addWidget(XOlebtn, 1, 1);
    Chilfslinien = new QCheckBox(QStringLiteral("Hilfslinien anzeigen"), value);
    Chilfslinien->setObjectName(QStringLiteral("Chilfslinien"));
    valueGrid->addWidget(Chilfslinien, 2, 0, 1, 2);
    grid->addWidget(value, 0, 0);
    // The dot group comes back with its radio rows already laid out, and the distance edit is
    // added below them in row 1.
    auto* dots = Dots.Build(rest,
        { QStringLiteral("Rkeinpunkt"), QStringLiteral("R1Punkt"), QStringLiteral("R2Punkte"), QStringLiteral("R3Punkte"),
            QStringLiteral("RPunktueberLinie"), QStringLiteral("RPunktUnterLinie") },
        QStringLiteral("Punktierung"));
    // This cast relies on Dots.Build giving its group a grid layout.
    auto* dotGrid = static_cast<QGridLayout*>(dots->layout());
    EAbstandPunkt = NamedNumberEdit(dots, "EAbstandPunkt");
    dotGrid->addWidget(new QLabel(QStringLiteral("Abstand von Pause:"), dots), 1, 0);
    auto* dotRow = new QHBoxLayout;
    dotRow->addWidget(EAbstandPunkt);
    dotRow->addWidget(new QLabel(QStringLiteral("pt"), dots));
    dotGrid->addLayout(dotRow, 1, 1);
    grid->addWidget(dots, 0, 1);
    auto* more = new QGridLayout;
    Cfarbbox = new QComboBox(rest);
    Cfarbbox->setObjectName(QStringLiteral("Cfarbbox"));
    CEbene = new QComboBox(rest);
    CEbene->setObjectName(QStringLiteral("CEbene"));
    CEbene->addItems(LayerNames());
    more->addWidget(new QLabel(QStringLiteral("Farbe"), rest), 0, 0);
    more->addWidget(Cfarbbox, 0, 1);
    more->addWidget(new QLabel(QStringLiteral("Ebene"), rest), 1, 0);
    more->addWidget(CEbene, 1, 1);
    Vorschlaggroesse = new QCheckBox(QStringLiteral("Vorschlaggr\u00f6\u00dfe"), rest);
    Vorschlaggroesse->setObjectName(QStringLiteral("Vorschlaggroesse"));
    KUnsichtbar = new QCheckBox(QStringLiteral("unsichtbar"), rest);
    KUnsichtbar->setObjectName(QStringLiteral("KUnsichtbar"));
    more->addWidget(Vorschlaggroesse, 0, 2);
    more->addWidget(KUnsichtbar, 1, 2);
    grid->addLayout(more, 1, 0, 1, 2);
    Clayoutspez = new QCheckBox(QStringLiteral("layoutspezifische Eintragung in aktuellem Layout"), rest);
    Clayoutspez->setObjectName(QStringLiteral("Clayoutspez"));
    grid->addWidget(Clayoutspez, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    auto* position = new QWidget(PageControl1);
    position->setObjectName(QStringLiteral("Position"));
    PageControl1->addTab(position, QStringLiteral("Position"));
    auto* pos = new QGridLayout(position);
    Lzaehlzeit = new QLabel(position);
    Lzaehlzeit->setObjectName(QStringLiteral("Lzaehlzeit"));
    pos->addWidget(new QLabel(QStringLiteral("Z\u00e4hlzeit"), position), 0, 0);
    pos->addWidget(Lzaehlzeit, 0, 1);
    pos->addWidget(StaffLine.Build(position), 1, 0, 1, 3);
    EAusrichtung = NamedNumberEdit(position, "EAusrichtung");
    // Choehe2 is shown as the rest's height, but FormShow reads it from the stem length and
    // StoreValues writes it there.
    Choehe2 = NamedNumberEdit(position, "Choehe2");
    pos->addWidget(new QLabel(QStringLiteral("Ausrichtung:"), position), 2, 0);
    pos->addWidget(EAusrichtung, 2, 1);
    pos->addWidget(new QLabel(QStringLiteral("pt"), position), 2, 2);
    pos->addWidget(new QLabel(QStringLiteral("H\u00f6he:"), position), 3, 0);
    pos->addWidget(Choehe2, 3, 1);
    // Space.Build makes the before, relative and after edits, and their pointers are copied into
    // this form's own fields.
    auto* space = Space.Build(position, QStringLiteral("Platz"), "EPlatzDanach");
    EPlatzDavor = Space.Before;
    ERelAusdehnung = Space.Relative;
    EPlatzDanach = Space.After;
    pos->addWidget(space, 4, 0, 1, 3);
    pos->setRowStretch(5, 1);

    PageControl1->addTab(Reference.Build(PageControl1), QStringLiteral("Referenz"));
    auto* intern = new QWidget(PageControl1);
    intern->setObjectName(QStringLiteral("intern"));
    PageControl1->addTab(intern, QStringLiteral("intern"));
    // The "intern" page is added but hidden, so it is never shown as a tab.
    PageControl1->setTabVisible(PageControl1->indexOf(intern), false);

    // The tuplet controls share CXole and XOlebtn with this form. FormShow gives them the
    // selection, and StoreValues calls them on OK.
    m_tuplet = new TTupletControls(CXole, XOlebtn, true, this);
}

TPausenparamForm::~TPausenparamForm() = default;

void TPausenparamForm::showEvent(QShowEvent* event)
{
    // FormShow runs only on the first show, so a dialog shown again keeps what the user typed.
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void TPausenparamForm::FormShow()
{
    // m_shown is set before the null check, so a dialog opened without a selection never fills its
    // fields later.
    m_shown = true;
    PageControl1->setCurrentIndex(0);
    if (!Selection)
        return;
    // The old writers are dropped first, so StoreValues writes only the fields bound in this call.
    m_fields.clear();
    // In reference-only mode the value, tuplet, height and dot controls are greyed out, and
    // StoreValues then skips the height because Choehe2 is disabled.
    for (QWidget* w : std::initializer_list<QWidget*> { CNotenwert, CXole, XOlebtn, Choehe2 })
        w->setEnabled(!EditReferenceOnly);
    for (QRadioButton* b : Dots.Count)
        b->setEnabled(!EditReferenceOnly);
    Dots.Above->setEnabled(!EditReferenceOnly);
    Dots.Below->setEnabled(!EditReferenceOnly);

    BindCommonFields(
        { CNotenwert, Cfarbbox, CEbene, Vorschlaggroesse, KUnsichtbar, StaffLine.Buttons, EAusrichtung, EPlatzDavor,
            ERelAusdehnung, EPlatzDanach, EAbstandPunkt },
        Selection, CursorVoice, m_fields);
    m_tuplet->Selection = Selection;
    m_tuplet->Show();
    Terg_int dots;
    GetSelectionCommonDots(Selection, dots);
    Dots.Show(dots.AllEqual, dots.Value);
    Terg_int head;
    GetSelectionCommonNoteHeadType(Selection, head);
    // Ledger lines count as shown when bit 0 of the head type is clear: 2 checks the box and 3
    // clears it. Differing types leave the box mixed.
    if (head.AllEqual)
        SetCheck(Chilfslinien, (head.Value & 1) == 0);
    else
        SetCheckMixed(Chilfslinien);
    // The height is limited to -127..128 here and is clamped again on store.
    PrepareNumberEdit(Choehe2, -127, 128);
    Terg_real height;
    GetSelectionCommonStemLength(Selection, height);
    // The shared stem length is truncated toward zero, so 3.7 shows as 3 and -2.5 as -2.
    if (height.AllEqual)
        Choehe2->SetValue(std::trunc(height.Value));
    else
        Choehe2->SetEmpty(true);
    FillLayoutSpecific(Clayoutspez, Selection);
    Lzaehlzeit->setText(CommonBeatText(Selection));
    // The reference group appears only when at most one element is selected.
    Reference.GReferenz->setVisible(Selection->Entries.size() <= 1);
    RestorePage();
}

bool TPausenparamForm::StoreValues()
{
    // With no selection, nothing is written and OK still succeeds.
    if (!Selection)
        return true;
    // The height is written only if it is enabled and actually filled in. A typed 200 is stored as
    // 128.
    if (Choehe2->isEnabled() && !Choehe2->Empty() && !Choehe2->text().isEmpty())
        SetSelectionStemLengthWhole(Selection, std::clamp(Choehe2->GetIntValue(), -127, 128));
    for (const auto& field : m_fields)
        field->Write(Selection);
    m_tuplet->WriteOnOk(Dots);
    // A mixed box leaves each rest's head type as it is. Otherwise the whole type is set to 0
    // (ledger lines shown) or 1.
    if (!IsMixed(Chilfslinien))
        SetSelectionNoteHeadType(Selection, Chilfslinien->isChecked() ? 0 : 1);
    WriteLayoutSpecific(Clayoutspez, Selection);
    StorePage(PageControl1);
    return true;
}

} // namespace mvd
