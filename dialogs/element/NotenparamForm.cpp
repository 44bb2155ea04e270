/*
 * Builds and runs the note-parameter dialog for the selected notes, with six tabs of which one is
 * hidden. FormShow runs from the first showEvent: it binds most controls as TSelectionField
 * objects in m_fields and fills the rest by hand from common selection values, leaving a control
 * empty when the value is mixed. The tuplet list and its button, through TTupletControls, and the
 * three lock buttons, through ToggleLock, write into the selection at once. StoreValues writes the
 * remaining controls on OK, each only when it holds a defined value. CNotenwertChange,
 * CAbbreviaturClick, ShowStructureChoice and subdialoganpassen keep dependent controls enabled,
 * visible or filled as the value, abbreviation and beam choices change.
 */
#include "NotenparamForm.h"

#include "DirectiveGroupPanel.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "NoteImages.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SpinEditEx.h"
#include "TupletChooser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace mvd {

namespace {

// A note-value code is its index in the note-value list minus one: 5 is Achtel and 9 is 1/128, the
// last entry.
constexpr int EighthValue = 5;
constexpr int LastValue = 9;

// Sets the component name and returns the widget, so that creating and naming fit in one
// expression.
template <typename T> T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Beam buttons are checkable text buttons. The constructor puts them in an exclusive button group
// with ids 0 to 3.
QToolButton* BeamButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = Named(new QToolButton(parent), name);
    b->setText(text);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(96);
    return b;
}

QComboBox* ImageList(QWidget* parent, const char* name, const QVector<QPixmap>& images)
{
    auto* box = Named(new QComboBox(parent), name);
    // All icons take the size of the first image, or 40 by 32 for an empty list. Each item's text
    // is its own index.
    box->setIconSize(images.isEmpty() ? QSize(40, 32) : images.front().size());
    for (int i = 0; i < images.size(); ++i)
        box->addItem(QIcon(images[i]), QString::number(i));
    return box;
}

} // namespace

TNotenparamForm::TNotenparamForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("NotenparamForm"));
    setWindowTitle(QStringLiteral("Notenparameter"));
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    Body()->addWidget(PageControl1);

    // ---- Ton ----
    auto* tone = Named(new QWidget(PageControl1), "Ton");
    PageControl1->addTab(tone, QStringLiteral("Ton"));
    auto* toneGrid = new QGridLayout(tone);
    auto* pitch = Named(new QGroupBox(QStringLiteral(" Tonh\u00f6he "), tone), "GTonhoehe");
    auto* pitchGrid = new QGridLayout(pitch);
    // Letters run from H down to C and octaves from the highest down. StoreValues passes both
    // indexes to LetterOctaveToDegree as they stand.
    CHoehe2 = Named(new QComboBox(pitch), "CHoehe2");
    CHoehe2->addItems({ QStringLiteral("H"), QStringLiteral("A"), QStringLiteral("G"), QStringLiteral("F"),
        QStringLiteral("E"), QStringLiteral("D"), QStringLiteral("C") });
    COktave = Named(new QComboBox(pitch), "COktave");
    COktave->addItems({ QStringLiteral("6 gestr. (c6)"), QStringLiteral("5 gestr. (c5)"), QStringLiteral("4 gestr. (c4)"),
        QStringLiteral("3 gestr. (c3)"), QStringLiteral("2 gestr. (c2)"), QStringLiteral("1 gestr. (c1)"),
        QStringLiteral("kleine (c)"), QStringLiteral("gro\u00dfe (C)"), QStringLiteral("Kontraoktav (C1)"),
        QStringLiteral("Subkontraoktav (C2)") });
    pitchGrid->addWidget(new QLabel(QStringLiteral("H\u00f6he"), pitch), 0, 0);
    pitchGrid->addWidget(CHoehe2, 1, 0);
    pitchGrid->addWidget(new QLabel(QStringLiteral("Oktave"), pitch), 0, 1);
    pitchGrid->addWidget(COktave, 1, 1);
    toneGrid->addWidget(pitch, 0, 0);

    auto* accidental = Named(new QGroupBox(QStringLiteral(" Vorzeichen "), tone), "GVorzeichen");
    auto* accGrid = new QHBoxLayout(accidental);
    CvorzeichenBox = ImageList(accidental, "CvorzeichenBox", VorzeichenList());
    CVorzeichenKlammer = Named(new QComboBox(accidental), "CVorzeichenKlammer");
    CVorzeichenKlammer->addItems({ QStringLiteral("normal (ohne Klammern)"), QStringLiteral("mit runden Klammern"),
        QStringLiteral("mit eckigen Klammern") });
    accGrid->addWidget(CvorzeichenBox);
    accGrid->addWidget(CVorzeichenKlammer);
    toneGrid->addWidget(accidental, 0, 1);

    auto* value = Named(new QGroupBox(QStringLiteral(" Grundwert "), tone), "GGrundwert");
    auto* valueGrid = new QGridLayout(value);
    CNotenwert = Named(new QComboBox(value), "CNotenwert");
    CNotenwert->addItems(NoteValueNames());
    // While an abbreviation is on, this tuplet row and the Ausführung row swap: CAbbreviaturClick
    // shows one pair and hides the other.
    CXole = Named(new TTupletChooser(value), "CXole");
    XOlebtn = Named(new QPushButton(QStringLiteral("&Xole"), value), "XOlebtn");
    LAusfuehrung = new QLabel(QStringLiteral("Ausf\u00fchrung"), value);
    Causfuehrung_faulenzer = Named(new QComboBox(value), "Causfuehrung_faulenzer");
    valueGrid->addWidget(new QLabel(QStringLiteral("Notenwert"), value), 0, 0);
    valueGrid->addWidget(CNotenwert, 0, 1);
    valueGrid->addWidget(CXole, 1, 0);
    valueGrid->addWidget(XOlebtn, 1, 1);
    valueGrid->addWidget(LAusfuehrung, 2, 0);
    valueGrid->addWidget(Causfuehrung_faulenzer, 2, 1);
    toneGrid->addWidget(value, 1, 0);

    auto* dots = Dots.Build(tone,
        { QStringLiteral("RKeinPunkt"), QStringLiteral("R1Punkt"), QStringLiteral("R2Punkte"), QStringLiteral("R3Punkte"),
            QStringLiteral("RPunktUeberLinie"), QStringLiteral("RPunktUnterLinie") },
        QStringLiteral(" Punktierung "));
    // Dots.Build gives the group a grid layout, so the cast holds. The distance row goes below the
    // two button columns, spanning both.
    auto* dotGrid = static_cast<QGridLayout*>(dots->layout());
    EAbstandPunkt = NamedNumberEdit(dots, "EAbstandPunkt");
    auto* dotRow = new QHBoxLayout;
    dotRow->addWidget(new QLabel(QStringLiteral("Abstand von Note:"), dots));
    dotRow->addWidget(EAbstandPunkt);
    dotRow->addWidget(new QLabel(QStringLiteral("pt"), dots));
    dotGrid->addLayout(dotRow, 1, 0, 1, 2);
    toneGrid->addWidget(dots, 1, 1);

    auto* more = new QGridLayout;
    Cfarbbox = Named(new QComboBox(tone), "Cfarbbox");
    CKopfsorte = ImageList(tone, "CKopfsorte", KopfformList());
    Lkopfsorte = Named(new QLabel(tone), "Lkopfsorte");
    CEbene = Named(new QComboBox(tone), "CEbene");
    // Six entries for layers 0 to 5, the range bound in BindCommonFields.
    for (int i = 1; i <= 6; ++i)
        CEbene->addItem(QStringLiteral("Ebene %1").arg(i));
    more->addWidget(new QLabel(QStringLiteral("Farbe"), tone), 0, 0);
    more->addWidget(Cfarbbox, 0, 1);
    more->addWidget(new QLabel(QStringLiteral("Kopf"), tone), 0, 2);
    more->addWidget(CKopfsorte, 0, 3);
    more->addWidget(Lkopfsorte, 0, 4);
    more->addWidget(new QLabel(QStringLiteral("Ebene"), tone), 1, 0);
    more->addWidget(CEbene, 1, 1);
    more->setColumnStretch(4, 1);
    toneGrid->addLayout(more, 2, 0, 1, 2);
    Clayoutspez = Named(new QCheckBox(QStringLiteral("layoutspezifische Eintragung in aktuellem Layout"), tone),
        "Clayoutspez");
    toneGrid->addWidget(Clayoutspez, 3, 0, 1, 2);
    toneGrid->setRowStretch(4, 1);

    // ---- Position ----
    auto* position = Named(new QWidget(PageControl1), "Position");
    PageControl1->addTab(position, QStringLiteral("Position"));
    auto* pos = new QGridLayout(position);
    Lzaehlzeit = Named(new QLabel(position), "Lzaehlzeit");
    pos->addWidget(new QLabel(QStringLiteral("Z\u00e4hlzeit"), position), 0, 0);
    pos->addWidget(Lzaehlzeit, 0, 1, 1, 3);
    pos->addWidget(StaffLine.Build(position), 1, 0, 1, 4);
    auto* align = Named(new QGroupBox(QStringLiteral("Ausrichtung:"), position), "GAusrichtung");
    auto* alignGrid = new QGridLayout(align);
    EAusrichtungNote = NamedNumberEdit(align, "EAusrichtungNote");
    EAusrichtungVorzeichen = NamedNumberEdit(align, "EAusrichtungVorzeichen");
    alignGrid->addWidget(new QLabel(QStringLiteral("Note:"), align), 0, 0);
    alignGrid->addWidget(EAusrichtungNote, 0, 1);
    alignGrid->addWidget(new QLabel(QStringLiteral("pt"), align), 0, 2);
    alignGrid->addWidget(new QLabel(QStringLiteral("Vorzeichen:"), align), 1, 0);
    alignGrid->addWidget(EAusrichtungVorzeichen, 1, 1);
    alignGrid->addWidget(new QLabel(QStringLiteral("pt"), align), 1, 2);
    UpDownAusrUp = Named(new QToolButton(align), "UpDownAusrUp");
    UpDownAusrUp->setArrowType(Qt::UpArrow);
    UpDownAusrDown = Named(new QToolButton(align), "UpDownAusrDown");
    UpDownAusrDown->setArrowType(Qt::DownArrow);
    alignGrid->addWidget(UpDownAusrUp, 0, 3);
    alignGrid->addWidget(UpDownAusrDown, 1, 3);
    pos->addWidget(align, 2, 0, 1, 4);
    // Space.Build creates the three space edits. The form keeps its own pointers to them for
    // binding.
    auto* space = Space.Build(position, QStringLiteral(" Platz "), "Eplatzdanach");
    EPlatzDavor = Space.Before;
    ERelAusdehnung = Space.Relative;
    Eplatzdanach = Space.After;
    pos->addWidget(space, 3, 0, 1, 4);
    pos->setRowStretch(4, 1);

    // ---- Hals/Balken ----
    auto* stem = Named(new QWidget(PageControl1), "HalsBalken");
    PageControl1->addTab(stem, QStringLiteral("Hals/Balken"));
    auto* stemGrid = new QGridLayout(stem);
    EHalslaenge = NamedNumberEdit(stem, "EHalslaenge");
    RHalsNachOben = Named(new QRadioButton(QStringLiteral("nach oben"), stem), "RHalsNachOben");
    RHalsNachUnten = Named(new QRadioButton(QStringLiteral("nach unten"), stem), "RHalsNachUnten");
    SperreHalslaenge = Named(new QToolButton(stem), "SperreHalslaenge");
    SperreHalslaenge->setToolTip(QStringLiteral("Formatsperre"));
    SperreHalsrichtung = Named(new QToolButton(stem), "SperreHalsrichtung");
    SperreBalken = Named(new QToolButton(stem), "SperreBalken");
    stemGrid->addWidget(new QLabel(QStringLiteral("Halsl\u00e4nge:"), stem), 0, 0);
    stemGrid->addWidget(EHalslaenge, 0, 1);
    stemGrid->addWidget(SperreHalslaenge, 0, 2);
    auto* direction = new QWidget(stem);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->setContentsMargins(0, 0, 0, 0);
    dirLayout->addWidget(RHalsNachOben);
    dirLayout->addWidget(RHalsNachUnten);
    stemGrid->addWidget(direction, 1, 0, 1, 2);
    stemGrid->addWidget(SperreHalsrichtung, 1, 2);
    auto* beams = new QWidget(stem);
    auto* beamRow = new QHBoxLayout(beams);
    beamRow->setContentsMargins(0, 0, 0, 0);
    BEinzelnote = BeamButton(beams, "BEinzelnote", QStringLiteral("Einzelnote"));
    BBalkenanfang = BeamButton(beams, "BBalkenanfang", QStringLiteral("Balkenanfang"));
    BBalkenmitte = BeamButton(beams, "BBalkenmitte", QStringLiteral("Balkenmitte"));
    BBalkenende = BeamButton(beams, "BBalkenende", QStringLiteral("Balkenende"));
    // With ids 0 to 3 the checked id is the Main value of TBeamButtons: Einzelnote 0, Balkenanfang
    // 1, Balkenmitte 2, Balkenende 3.
    m_beamMain = new QButtonGroup(this);
    int id = 0;
    for (QToolButton* b : { BEinzelnote, BBalkenanfang, BBalkenmitte, BBalkenende }) {
        beamRow->addWidget(b);
        m_beamMain->addButton(b, id++);
    }
    beamRow->addWidget(SperreBalken);
    stemGrid->addWidget(beams, 2, 0, 1, 3);
    // Both sub-panels sit at the same place; only one shows at a time.
    EinzelPanel = Named(new QGroupBox(stem), "EinzelPanel");
    auto* single = new QVBoxLayout(EinzelPanel);
    Seinzel0 = Named(new QRadioButton(QStringLiteral("ohne Abschluss"), EinzelPanel), "Seinzel0");
    Seinzel1 = Named(new QRadioButton(QStringLiteral("F\u00e4hnchen"), EinzelPanel), "Seinzel1");
    Seinzel2 = Named(new QRadioButton(QStringLiteral("kurzer Vorschlag"), EinzelPanel), "Seinzel2");
    single->addWidget(Seinzel0);
    single->addWidget(Seinzel1);
    single->addWidget(Seinzel2);
    MittePanel = Named(new QGroupBox(stem), "MittePanel");
    auto* middle = new QGridLayout(MittePanel);
    Sstruktur0 = Named(new QRadioButton(QStringLiteral("keine"), MittePanel), "Sstruktur0");
    Sstruktur2 = Named(new QRadioButton(QStringLiteral("Ende"), MittePanel), "Sstruktur2");
    Sstruktur4 = Named(new QRadioButton(QStringLiteral("Ende"), MittePanel), "Sstruktur4");
    auto* sides = new QWidget(MittePanel);
    auto* sideLayout = new QVBoxLayout(sides);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    RLinks = Named(new QRadioButton(QStringLiteral("links"), sides), "RLinks");
    RRechts = Named(new QRadioButton(QStringLiteral("rechts"), sides), "RRechts");
    sideLayout->addWidget(RLinks);
    sideLayout->addWidget(RRechts);
    middle->addWidget(Sstruktur0, 0, 0);
    middle->addWidget(Sstruktur2, 1, 0);
    middle->addWidget(Sstruktur4, 2, 0);
    middle->addWidget(sides, 0, 1, 3, 1);
    stemGrid->addWidget(EinzelPanel, 3, 0, 1, 3);
    // Both panels share grid row 3. subdialoganpassen shows EinzelPanel for Einzelnote, MittePanel
    // for Balkenmitte, and neither for the other two buttons.
    stemGrid->addWidget(MittePanel, 3, 0, 1, 3);
    stemGrid->setRowStretch(4, 1);

    // ---- Einstellungen ----
    auto* settings = Named(new QWidget(PageControl1), "Einstellungen");
    PageControl1->addTab(settings, QStringLiteral("Einstellungen"));
    auto* set = new QVBoxLayout(settings);
    Vorschlaggroesse = Named(new QCheckBox(QStringLiteral("Vorschlaggr\u00f6\u00dfe"), settings), "Vorschlaggroesse");
    Kunsichtbar = Named(new QCheckBox(QStringLiteral("unsichtbar"), settings), "Kunsichtbar");
    KopfGespiegelt = Named(new QCheckBox(QStringLiteral("Notenkopf gespiegelt"), settings), "KopfGespiegelt");
    CAbbreviatur = Named(new QCheckBox(QStringLiteral("Abbreviatur/Repetition"), settings), "CAbbreviatur");
    Creferenztransponieren = Named(new QCheckBox(QStringLiteral(
        "Referenz transponiert einf\u00fcgen (Ber\u00fccksichtigung von Quell- und Zielstimmung)"), settings),
        "Creferenztransponieren");
    for (QWidget* w : std::initializer_list<QWidget*> { Vorschlaggroesse, Kunsichtbar, KopfGespiegelt, CAbbreviatur,
             Creferenztransponieren })
        set->addWidget(w);
    auto* octave = new QWidget(settings);
    auto* octaveLayout = new QVBoxLayout(octave);
    RRefokatvOBEN = Named(new QRadioButton(QStringLiteral("Referenz nach oben okatvieren"), octave), "RRefokatvOBEN");
    RRefokatvNO = Named(new QRadioButton(QStringLiteral("Referenz nicht oktavieren"), octave), "RRefokatvNO");
    RRefokatvUNTEN = Named(new QRadioButton(QStringLiteral("Referenz nach unten oktavieren"), octave), "RRefokatvUNTEN");
    octaveLayout->addWidget(RRefokatvOBEN);
    octaveLayout->addWidget(RRefokatvNO);
    octaveLayout->addWidget(RRefokatvUNTEN);
    set->addWidget(octave);
    set->addStretch(1);

    // ---- Referenz, MIDI, intern ----
    PageControl1->addTab(Reference.Build(PageControl1), QStringLiteral("Referenz"));
    auto* midi = Named(new QWidget(PageControl1), "MIDI");
    PageControl1->addTab(midi, QStringLiteral("MIDI"));
    auto* midiLayout = new QVBoxLayout(midi);
    MIDIPanel = new TDirectiveGroupPanel(midi);
    MIDIPanel->MIDIeditbtn->setObjectName(QStringLiteral("BitBtn1"));
    midiLayout->addWidget(MIDIPanel);
    auto* intern = Named(new QWidget(PageControl1), "intern");
    PageControl1->addTab(intern, QStringLiteral("intern"));
    // The tab intern is added but kept hidden.
    PageControl1->setTabVisible(PageControl1->indexOf(intern), false);

    // The tuplet controls act for a note, with rest false. FormShow sets their selection.
    m_tuplet = new TTupletControls(CXole, XOlebtn, false, this);
    connect(CNotenwert, &QComboBox::currentIndexChanged, this, [this] { CNotenwertChange(); });
    connect(CAbbreviatur, &QCheckBox::clicked, this, [this] { CAbbreviaturClick(); });
    // The label beside the head list follows the chosen kind by its index in HeadKindNames. An
    // index outside the names clears it.
    connect(CKopfsorte, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QStringList names = HeadKindNames();
        Lkopfsorte->setText(i >= 0 && i < names.size() ? names[i] : QString());
    });
    connect(m_beamMain, &QButtonGroup::idClicked, this, [this] { subdialoganpassen(); });
    // The handlers pass the button positions 0 to 2, not the 0, 2 and 4 in the component names.
    connect(Sstruktur0, &QRadioButton::clicked, this, [this] { ShowStructureChoice(0); });
    connect(Sstruktur2, &QRadioButton::clicked, this, [this] { ShowStructureChoice(1); });
    connect(Sstruktur4, &QRadioButton::clicked, this, [this] { ShowStructureChoice(2); });
    connect(UpDownAusrUp, &QToolButton::clicked, this, [this] { UpDownAusrClick(true); });
    connect(UpDownAusrDown, &QToolButton::clicked, this, [this] { UpDownAusrClick(false); });
    // The lock buttons write into the selection at once, not at OK.
    connect(SperreHalslaenge, &QToolButton::clicked, this,
        [this] { ToggleLock(GetSelectionCommonStemLengthLock, SetSelectionStemLengthLock); });
    connect(SperreHalsrichtung, &QToolButton::clicked, this,
        [this] { ToggleLock(GetSelectionCommonStemDirectionLock, SetSelectionStemDirectionLock); });
    connect(SperreBalken, &QToolButton::clicked, this,
        [this] { ToggleLock(GetSelectionCommonBeamLock, SetSelectionBeamLock); });
    // The reference list is built only on request, from the current selection.
    connect(Reference.referenzsuchebtn, &QPushButton::clicked, this, [this] { Reference.Fill(Selection); });
}

TNotenparamForm::~TNotenparamForm() = default;

void TNotenparamForm::showEvent(QShowEvent* event)
{
    // Filling runs on the first show only. m_shown keeps later shows from binding again.
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void TNotenparamForm::FormShow()
{
    m_shown = true;
    // The first tab is selected even without a selection. With one, RestorePage at the end may
    // choose another tab.
    PageControl1->setCurrentIndex(0);
    if (!Selection)
        return;
    // Fields from an earlier fill are dropped before binding again.
    m_fields.clear();
    UpdateLocks();

    // In reference-only mode the content controls (value, tuplet, pitch, accidental, head and
    // dots) are disabled. The reference controls further down get the opposite state.
    const bool content = !EditReferenceOnly;
    for (QWidget* w : std::initializer_list<QWidget*> { CNotenwert, CXole, XOlebtn, Causfuehrung_faulenzer, CHoehe2,
             COktave, CvorzeichenBox, CVorzeichenKlammer, CKopfsorte, Dots.Above, Dots.Below })
        w->setEnabled(content);
    for (QRadioButton* b : Dots.Count)
        b->setEnabled(content);

    // Pitch through the clef at the cursor.
    Terg_int step;
    GetSelectionCommonPitchStep(Selection, step);
    int letter = -1;
    int octave = -1;
    // A mixed step, or one that DegreeToLetterOctave cannot place, leaves both lists empty (-1).
    // StoreValues then writes no pitch.
    if (!step.AllEqual || !DegreeToLetterOctave(ApplyClefOffset(step.Value, CursorClef), letter, octave))
        letter = octave = -1;
    CHoehe2->setCurrentIndex(letter);
    COktave->setCurrentIndex(octave);

    auto bind = [this](TSelectionField f) {
        m_fields.push_back(std::make_unique<TSelectionField>(std::move(f)));
        m_fields.back()->Fill(Selection);
    };
    // Accidental codes 0 to 10 match the indexes of VorzeichenList, and bracket codes 0 to 2 match
    // the three bracket entries.
    bind(TSelectionField(CvorzeichenBox, PairAccess(GetSelectionCommonAccidental, SetSelectionAccidental, 0, 10)));
    bind(TSelectionField(
        CVorzeichenKlammer, PairAccess(GetSelectionCommonAccidentalBracket, SetSelectionAccidentalBracket, 0, 2)));
    // The accidental offset has the same -127 to 128 range as the note offset, which
    // UpDownAusrClick moves together with it.
    PrepareNumberEdit(EAusrichtungVorzeichen, -127, 128);
    bind(TSelectionField(
        EAusrichtungVorzeichen, PairAccess(GetSelectionCommonAccidentalOffset, SetSelectionAccidentalOffset, -127, 128)));
    // The braced list fills TCommonFieldControls member by member, so its order must follow that
    // struct's fields.
    BindCommonFields({ CNotenwert, Cfarbbox, CEbene, Vorschlaggroesse, Kunsichtbar, StaffLine.Buttons, EAusrichtungNote,
                         EPlatzDavor, ERelAusdehnung, Eplatzdanach, EAbstandPunkt },
        Selection, CursorVoice, m_fields);
    bind(TSelectionField(CKopfsorte, PairAccess(GetSelectionCommonNoteHeadType, SetSelectionNoteHeadType, 0, 16)));
    bind(TSelectionField(KopfGespiegelt, FlagAccess(GetSelectionCommonHeadMirrored, SetSelectionHeadMirrored)));
    bind(TSelectionField(
        Creferenztransponieren, FlagAccess(GetSelectionCommonReferenceTransposed, SetSelectionReferenceTransposed)));
    // The octave buttons map from top to bottom to 1, 0 and -1: up, none and down.
    bind(TSelectionField(std::vector<QRadioButton*> { RRefokatvOBEN, RRefokatvNO, RRefokatvUNTEN },
        PairAccess(GetSelectionCommonReferenceOctave, SetSelectionReferenceOctave, -1, 1), { 1, 0, -1 }));
    for (QWidget* w : std::initializer_list<QWidget*> { Creferenztransponieren, RRefokatvOBEN, RRefokatvNO, RRefokatvUNTEN })
        w->setEnabled(EditReferenceOnly);
    const QStringList names = HeadKindNames();
    const int head = CKopfsorte->currentIndex();
    // The label is also set here because the index-change signal fires only when the index
    // actually changes.
    Lkopfsorte->setText(head >= 0 ? names[head] : QString());

    Terg_int dots;
    GetSelectionCommonDots(Selection, dots);
    // Dots.Show decodes the common value. A mixed value leaves all dot buttons unchecked.
    Dots.Show(dots.AllEqual, dots.Value);

    PrepareNumberEdit(EHalslaenge, 0, 100, 3);
    Terg_real stem;
    GetSelectionCommonStemLength(Selection, stem);
    if (stem.AllEqual) {
        // The sign of the stored length gives the direction: -3.5 shows 3.5 with nach oben
        // checked, and any value of 0 or more checks nach unten.
        EHalslaenge->SetValue(std::fabs(stem.Value));
        CheckIndex({ RHalsNachOben, RHalsNachUnten }, stem.Value < 0 ? 0 : 1);
    } else {
        EHalslaenge->SetEmpty(true);
        CheckIndex({ RHalsNachOben, RHalsNachUnten }, -1);
    }

    Terg_int beam;
    GetSelectionCommonBeamState(Selection, beam);
    // A mixed beam state shows a default-constructed TBeamButtons.
    ShowBeamButtons(beam.AllEqual ? BeamButtonsForState(beam.Value) : TBeamButtons {});

    // The tuplet controls get the selection before Show reads it. CNotenwertChange then builds the
    // execution list for the note value bound above.
    m_tuplet->Selection = Selection;
    m_tuplet->Show();
    CNotenwertChange();

    // The abbreviation and its execution value, held in the tuplet number.
    const uint16_t abbreviation = GetSelectionCommonAbbreviation(Selection);
    // The low byte of the word tells whether all notes agree, and the high byte whether the
    // abbreviation is on. When the notes disagree the box shows the mixed state.
    const bool common = (abbreviation & 0xFF) != 0;
    const bool on = (abbreviation >> 8) != 0;
    if (common)
        SetCheck(CAbbreviatur, on);
    else
        SetCheckMixed(CAbbreviatur);
    // CAbbreviaturClick counts only a fully checked box as on, so a mixed box keeps the tuplet row
    // visible.
    CAbbreviaturClick();
    Causfuehrung_faulenzer->setCurrentIndex(-1);
    // With the abbreviation on, the execution value is the tuplet number, looked up by item data;
    // a mixed or unknown number leaves the list empty. When the abbreviation is common but off,
    // the first entry is preset.
    if (common && on) {
        Terg_int number;
        GetSelectionCommonTupletNumber(Selection, number);
        if (number.AllEqual)
            Causfuehrung_faulenzer->setCurrentIndex(Causfuehrung_faulenzer->findData(number.Value));
    } else if (common) {
        Causfuehrung_faulenzer->setCurrentIndex(Causfuehrung_faulenzer->count() > 0 ? 0 : -1);
    }

    FillLayoutSpecific(Clayoutspez, Selection);
    Lzaehlzeit->setText(CommonBeatText(Selection));
    // The reference group shows only when at most one element is selected, since Fill lists the
    // references of the first element only.
    Reference.GReferenz->setVisible(Selection->Entries.size() <= 1);
    MIDIPanel->SetSelection(Selection, 63);
    // RestorePage runs last, after every control has been filled.
    RestorePage();
}

void TNotenparamForm::ShowBeamButtons(const TBeamButtons& b)
{
    // An exclusive group cannot end with no button checked, so exclusivity is lifted while
    // setting. This lets Main -1 uncheck all four buttons.
    m_beamMain->setExclusive(false);
    for (QAbstractButton* button : m_beamMain->buttons())
        button->setChecked(m_beamMain->id(button) == b.Main);
    m_beamMain->setExclusive(true);
    CheckIndex({ Seinzel0, Seinzel1, Seinzel2 }, b.Single);
    CheckIndex({ Sstruktur0, Sstruktur2, Sstruktur4 }, b.Structure);
    CheckIndex({ RLinks, RRechts }, b.Side);
    // ShowStructureChoice may override the side just set: any structure above 0 forces links.
    ShowStructureChoice(b.Structure);
    subdialoganpassen();
}

TBeamButtons TNotenparamForm::BeamButtons() const
{
    TBeamButtons b;
    b.Main = m_beamMain->checkedId();
    // An unset single or structure choice reads as 0 and an unset side as rechts, so only Main can
    // be -1 here.
    b.Single = std::max(0, CheckedIndex({ Seinzel0, Seinzel1, Seinzel2 }));
    b.Structure = std::max(0, CheckedIndex({ Sstruktur0, Sstruktur2, Sstruktur4 }));
    b.Side = RLinks->isChecked() ? 0 : 1;
    return b;
}

void TNotenparamForm::subdialoganpassen()
{
    // Balkenanfang and Balkenende hide both panels.
    EinzelPanel->setVisible(BEinzelnote->isChecked());
    MittePanel->setVisible(BBalkenmitte->isChecked());
}

void TNotenparamForm::ShowStructureChoice(int structure)
{
    // An end stub points left; only a middle stub can point either way.
    if (structure > 0)
        RLinks->setChecked(true);
    // Both sides can be chosen only for the keine structure.
    RLinks->setEnabled(structure == 0);
    RRechts->setEnabled(structure == 0);
}

void TNotenparamForm::CNotenwertChange()
{
    // The list index minus one is the value code. Index -1, meaning no common value, counts as
    // unknown and enables all three structures.
    const int value = CNotenwert->currentIndex() - 1;
    const bool known = CNotenwert->currentIndex() >= 0;
    // Each deeper stub needs a shorter value: Sstruktur0 from Achtel, Sstruktur2 from 1/16, and
    // Sstruktur4 from 1/32.
    Sstruktur0->setEnabled(!known || value >= EighthValue);
    Sstruktur2->setEnabled(!known || value >= EighthValue + 1);
    Sstruktur4->setEnabled(!known || value >= EighthValue + 2);
    // The old position is restored by index, clamped to the refilled list. An empty list gives -1.
    const int kept = Causfuehrung_faulenzer->currentIndex();
    Causfuehrung_faulenzer->clear();
    const QStringList names = NoteValueNames();
    // Offers only values shorter than the note, starting no longer than Achtel and ending at
    // 1/128, with the code as item data. A Viertel (code 4) gets codes 5 to 9, a 1/16 (code 6)
    // gets 7 to 9, and 1/128 gets none.
    for (int code = std::max(EighthValue, known ? value + 1 : EighthValue); code <= LastValue; ++code)
        Causfuehrung_faulenzer->addItem(names[code + 1], code);
    Causfuehrung_faulenzer->setCurrentIndex(std::min(kept, Causfuehrung_faulenzer->count() - 1));
}

void TNotenparamForm::CAbbreviaturClick()
{
    // Only a fully checked box counts as on; the mixed state behaves as off.
    const bool on = CAbbreviatur->checkState() == Qt::Checked;
    LAusfuehrung->setVisible(on);
    Causfuehrung_faulenzer->setVisible(on);
    CXole->setVisible(!on);
    XOlebtn->setVisible(!on);
    const bool content = !EditReferenceOnly;
    // With the abbreviation on, these controls and Balkenmitte are disabled. With it off they
    // follow the reference-only mode, except kurzer Vorschlag and the dot distance, which stay
    // enabled.
    for (QWidget* w : std::initializer_list<QWidget*> { Seinzel2, Dots.Count[1], Dots.Count[2], Dots.Count[3], Dots.Above,
             Dots.Below, EAbstandPunkt })
        w->setEnabled(!on && (content || w == Seinzel2 || w == EAbstandPunkt));
    BBalkenmitte->setEnabled(!on);
    // Switching on forces keine dots, turns a Balkenmitte choice into Einzelnote and refills the
    // execution list.
    if (on) {
        Dots.Count[0]->setChecked(true);
        if (BBalkenmitte->isChecked()) {
            BEinzelnote->setChecked(true);
            subdialoganpassen();
        }
        CNotenwertChange();
    }
}

void TNotenparamForm::UpDownAusrClick(bool up)
{
    const int step = up ? 1 : -1;
    // An empty edit counts as 0.
    const int note = EAusrichtungNote->text().isEmpty() ? 0 : EAusrichtungNote->GetIntValue();
    const int sign = EAusrichtungVorzeichen->text().isEmpty() ? 0 : EAusrichtungVorzeichen->GetIntValue();
    auto inside = [](int v) { return v >= -127 && v <= 128; };
    // Both offsets move by one together. If either would leave -127 to 128, neither changes: a
    // note offset of 128 with an accidental offset of 5 stays put on up.
    if (!inside(note + step) || !inside(sign + step))
        return;
    EAusrichtungNote->SetValue(note + step);
    EAusrichtungVorzeichen->SetValue(sign + step);
}

void TNotenparamForm::UpdateLocks()
{
    struct Lock {
        QToolButton* Button;
        uint16_t (*Get)(const TActiveBuffer*);
        const char* Locked;
        const char* Open;
    };
    const Lock locks[] = {
        { SperreHalsrichtung, GetSelectionCommonStemDirectionLock,
            "Halsrichtung wird von Formatierfunktionen nicht ge\u00e4ndert!",
            "Halsrichtung kann von Formatierfunktionen ge\u00e4ndert werden!" },
        { SperreHalslaenge, GetSelectionCommonStemLengthLock,
            "Halsl\u00e4nge wird von Formatierfunktionen nicht ge\u00e4ndert!",
            "Halsl\u00e4nge kann von Formatierfunktionen ge\u00e4ndert werden!" },
        { SperreBalken, GetSelectionCommonBeamLock, "Balkensetzung wird von Formatierfunktionen nicht ge\u00e4ndert!",
            "Balkensetzung kann von Formatierfunktionen ge\u00e4ndert werden!" },
    };
    for (const Lock& l : locks) {
        const uint16_t w = l.Get(Selection);
        // The low byte is nonzero when all notes agree and the high byte when they are locked.
        // Only an agreed state shows an icon, but the tooltip follows the high byte in every case.
        const bool common = (w & 0xFF) != 0;
        const bool locked = (w >> 8) != 0;
        l.Button->setIcon(common ? QIcon(LockIcon(locked)) : QIcon());
        l.Button->setToolTip(QString::fromUtf8(locked ? l.Locked : l.Open));
    }
}

void TNotenparamForm::ToggleLock(uint16_t (*get)(const TActiveBuffer*), void (*set)(TActiveBuffer*, bool))
{
    if (!Selection)
        return;
    const uint16_t w = get(Selection);
    // Notes that differ are all locked.
    set(Selection, (w & 0xFF) != 0 ? (w >> 8) == 0 : true);
    UpdateLocks();
}

bool TNotenparamForm::StoreValues()
{
    // Without a selection OK still closes the dialog.
    if (!Selection)
        return true;
    // Pitch is written only when its list is enabled, that is outside reference-only mode, and
    // both lists have an entry. Removing the clef offset reverses the one FormShow applied.
    if (CHoehe2->isEnabled() && CHoehe2->currentIndex() >= 0 && COktave->currentIndex() >= 0)
        SetSelectionPitchStep(Selection,
            RemoveClefOffset(LetterOctaveToDegree(CHoehe2->currentIndex(), COktave->currentIndex()), CursorClef));
    // The bound fields write before the controls that were filled by hand.
    for (const auto& field : m_fields)
        field->Write(Selection);
    m_tuplet->WriteOnOk(Dots);
    const int direction = CheckedIndex({ RHalsNachOben, RHalsNachUnten });
    // A length is written only together with a direction. Nach oben writes the negated length, so
    // 3.5 up becomes -3.5.
    if (!EHalslaenge->Empty() && !EHalslaenge->text().isEmpty() && direction >= 0) {
        const double length = std::clamp(static_cast<double>(EHalslaenge->GetValue()), 0.0, 100.0);
        SetSelectionStemLength(Selection, direction == 0 ? -length : length);
    }
    // A button combination with no beam state gives a negative value, which writes nothing.
    const int beam = BeamStateForButtons(BeamButtons());
    if (beam >= 0)
        SetSelectionBeamState(Selection, beam);
    // The abbreviation is written only when not mixed. Its execution value then goes into the
    // tuplet number, the field FormShow read it from.
    if (!IsMixed(CAbbreviatur)) {
        SetSelectionAbbreviation(Selection, CAbbreviatur->isChecked());
        // Without a chosen execution value each note keeps its tuplet.
        if (!Causfuehrung_faulenzer->isHidden() && Causfuehrung_faulenzer->currentIndex() >= 0)
            SetSelectionTupletNumber(Selection, Causfuehrung_faulenzer->currentData().toInt());
    }
    WriteLayoutSpecific(Clayoutspez, Selection);
    StorePage(PageControl1);
    // Always true: nothing checked here keeps the dialog from closing.
    return true;
}

} // namespace mvd
