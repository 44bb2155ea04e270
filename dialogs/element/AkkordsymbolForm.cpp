/*
 * Edits the chord symbols of the current selection in a three-tab dialog: chord content, placement
 * and MIDI directives. FormShow unpacks every selected symbol into TChordSymbolFields, keeps the
 * first symbol's values in Values and clears Defined for each field another symbol differs in;
 * defined fields are shown, the rest appear empty or mixed. ReadControls rebuilds Values and
 * Defined from the controls and writes placement at once through the bound selection fields.
 * StoreValues and DiagramClick then call WriteChord, which overlays only the defined fields on
 * each symbol. FormShow must run before ReadControls, since interval groups are compared with the
 * snapshot it takes.
 */
#include "AkkordsymbolForm.h"

#include "ChordSymbolFields.h"
#include "DirectiveGroupPanel.h"
#include "ElementDialogRules.h"
#include "GitarrengriffForm.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "NoteRestControls.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SpinEditEx.h"
#include "SymbolCatalogue.h"
#include "TextRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// Root list entry of the rest; in the letter list, item 7 reads "Pause".
constexpr int RestEntry = 7;
// Upper bound for an interval number, used by the spin edit and when typed text is clamped.
constexpr int MaxIntervalNumber = 14;
// Byte of the display block read when the naming follows the display: 1 there gives B, any other
// value gives H.
constexpr size_t NamingByte = 14;

// Each of the three interval groups owns four consecutive fields from FGroups: part 0 says whether
// a number is present, part 1 holds the number, part 2 the addition index and part 3 the
// accidental. Group 2 part 3 is FGroups + 11. A rest reuses group 0's parts 0 to 2 for presence,
// rest value and dot.
size_t GroupField(int group, int part)
{
    return FGroups + 4 * static_cast<size_t>(group) + static_cast<size_t>(part);
}

// Sets the object name and hands the widget back, so creating and naming fit in one expression.
template <typename T> T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Four radio buttons in one row box, returned in the order normal, sharp, flat, natural, so a
// button's index equals the accidental code the fields store. Sharing the box makes them exclusive
// among themselves only.
std::vector<QRadioButton*> AccidentalButtons(QWidget* parent, QLayout* layout, const QStringList& names)
{
    const QStringList texts = { QStringLiteral("&normal"), QStringLiteral("#"), QStringLiteral("b"),
        QStringLiteral("Aufl\u00f6sung") };
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    std::vector<QRadioButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* b = Named(new QRadioButton(texts[i], box), names[i]);
        row->addWidget(b);
        buttons.push_back(b);
    }
    layout->addWidget(box);
    return buttons;
}

// An undefined field, one the selected symbols disagree on, puts the box in its mixed state.
void ShowFlag(QCheckBox* box, bool defined, int value)
{
    if (defined)
        SetCheck(box, value != 0);
    else
        SetCheckMixed(box);
}

} // namespace

TAkkordsymbolForm::TAkkordsymbolForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("AkkordsymbolForm"));
    setWindowTitle(QStringLiteral("Parameter: Akkordsymbol"));
    PageControl1 = Named(new QTabWidget(this), QStringLiteral("PageControl1"));
    Body()->addWidget(PageControl1);

    // ---- Akkord ----
    auto* chord = Named(new QWidget(PageControl1), QStringLiteral("Akkord"));
    PageControl1->addTab(chord, QStringLiteral("Akkord"));
    auto* columns = new QHBoxLayout(chord);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    auto* root = Named(new QGroupBox(QStringLiteral("Ton"), chord), QStringLiteral("GAkkordton"));
    auto* rootLayout = new QVBoxLayout(root);
    CAkkordton = Named(new QComboBox(root), QStringLiteral("CAkkordton"));
    // The items start empty; RelabelLists names them with letters or digits depending on the
    // numeric flag.
    CAkkordton->addItems(QStringList(ChordListCount, QString()));
    rootLayout->addWidget(CAkkordton);
    RootAccidental = AccidentalButtons(root, rootLayout,
        { QStringLiteral("RAkkordVnormal"), QStringLiteral("RAkkordVKreuz"), QStringLiteral("RAkkordVb"),
            QStringLiteral("RAkkordVAufl") });
    XAkkordUnterstrich = Named(new QCheckBox(QStringLiteral("Unterstrich"), root), QStringLiteral("XAkkordUnterstrich"));
    XAkkordApostroph = Named(new QCheckBox(QStringLiteral("Apostroph"), root), QStringLiteral("XAkkordApostroph"));
    auto* rootFlags = new QHBoxLayout;
    rootFlags->addWidget(XAkkordUnterstrich);
    rootFlags->addWidget(XAkkordApostroph);
    rootLayout->addLayout(rootFlags);
    left->addWidget(root);

    auto* kinds = Named(new QGroupBox(QStringLiteral("Akkordart"), chord), QStringLiteral("GAkkordart"));
    auto* kindGrid = new QGridLayout(kinds);
    const QStringList kindNames = { QStringLiteral("RAkkordDur"), QStringLiteral("RAkkordMoll"),
        QStringLiteral("RAkkordUebermaessig"), QStringLiteral("RAkkordVermindert"), QStringLiteral("RAkkordGrSeptim"),
        QStringLiteral("RAkkordDominant"), QStringLiteral("RAkkordZugefuegt") };
    const QStringList kindTexts = { QStringLiteral("Dur"), QStringLiteral("Moll"), QStringLiteral("\u00fcberm\u00e4\u00dfig"),
        QStringLiteral("vermindert"), QStringLiteral("Gr. Septim"), QStringLiteral("Dominant"),
        QStringLiteral("zugef\u00fcgt") };
    for (int i = 0; i < 7; ++i) {
        auto* b = Named(new QRadioButton(kindTexts[i], kinds), kindNames[i]);
        // i % 4 and i / 4 place the seven kinds in two columns: Dur to vermindert in the first,
        // the other three in the second. The list order is the type code.
        kindGrid->addWidget(b, i % 4, i / 4);
        Kind.push_back(b);
    }
    left->addWidget(kinds);

    // Index 0 means no addition; the selected index is what gets stored as the group's addition.
    const QStringList additions = { QString(), QStringLiteral("sus"), QStringLiteral("maj"), QStringLiteral("+"),
        QStringLiteral("-"), QStringLiteral("add"), QStringLiteral("aug") };
    for (int g = 0; g < 3; ++g) {
        const QString n = QString::number(g + 1);
        TIntervalGroup& group = Intervals[static_cast<size_t>(g)];
        group.Group = Named(new QGroupBox(QStringLiteral("Intervall ") + n, chord), QStringLiteral("GIntervall") + n);
        auto* layout = new QVBoxLayout(group.Group);
        auto* row = new QHBoxLayout;
        group.Zus = Named(new QComboBox(group.Group), QStringLiteral("CInt%1Zus").arg(n));
        group.Zus->addItems(additions);
        group.Number = Named(new TSpinEditEx(group.Group), QStringLiteral("EInt") + n);
        row->addWidget(group.Zus);
        row->addWidget(group.Number);
        layout->addLayout(row);
        group.Accidental = AccidentalButtons(group.Group, layout,
            { QStringLiteral("RInt%1Normal").arg(n), QStringLiteral("RInt%1Kreuz").arg(n), QStringLiteral("RInt%1b").arg(n),
                QStringLiteral("RInt%1Aufl").arg(n) });
        right->addWidget(group.Group);
    }
    GPause = Named(new QGroupBox(QStringLiteral("Pause"), chord), QStringLiteral("GPause"));
    auto* restLayout = new QHBoxLayout(GPause);
    Cpausenwert = Named(new QComboBox(GPause), QStringLiteral("Cpausenwert"));
    Cpausenwert->addItems({ QStringLiteral("Ganze"), QStringLiteral("Halbe"), QStringLiteral("Viertel"),
        QStringLiteral("Achtel"), QStringLiteral("1/16"), QStringLiteral("1/32") });
    Cpausepunktiert = Named(new QCheckBox(QStringLiteral("punktiert"), GPause), QStringLiteral("Cpausepunktiert"));
    restLayout->addWidget(Cpausenwert);
    restLayout->addWidget(Cpausepunktiert);
    // The rest group sits above the interval groups; CAkkordtonChange never shows both.
    right->insertWidget(0, GPause);

    GBasston = Named(new QGroupBox(QStringLiteral("Basston"), chord), QStringLiteral("GBasston"));
    auto* bassLayout = new QVBoxLayout(GBasston);
    CBasston = Named(new QComboBox(GBasston), QStringLiteral("CBasston"));
    CBasston->addItems(QStringList(ChordListCount, QString()));
    bassLayout->addWidget(CBasston);
    BassAccidental = AccidentalButtons(GBasston, bassLayout,
        { QStringLiteral("RbassVnormal"), QStringLiteral("RBasstonKreuz"), QStringLiteral("RBasstonb"),
            QStringLiteral("RBasstonAufl") });
    XBasstonUnterstrich
        = Named(new QCheckBox(QStringLiteral("Unterstrich"), GBasston), QStringLiteral("XBasstonUnterstrich"));
    XBasstonApostroph = Named(new QCheckBox(QStringLiteral("Apostroph"), GBasston), QStringLiteral("XBasstonApostroph"));
    Xbass7zusatz = Named(new QCheckBox(QStringLiteral("Zusatz 7"), GBasston), QStringLiteral("Xbass7zusatz"));
    auto* bassFlags = new QHBoxLayout;
    bassFlags->addWidget(XBasstonUnterstrich);
    bassFlags->addWidget(XBasstonApostroph);
    bassFlags->addWidget(Xbass7zusatz);
    bassLayout->addLayout(bassFlags);
    left->addWidget(GBasston);

    auto* general = Named(new QGroupBox(QStringLiteral("Allgemein"), chord), QStringLiteral("GAllgemein"));
    auto* generalGrid = new QGridLayout(general);
    XAllgemeinEingeklammert
        = Named(new QCheckBox(QStringLiteral("eingeklammert"), general), QStringLiteral("XAllgemeinEingeklammert"));
    XAllgemeinNumerisch = Named(new QCheckBox(QStringLiteral("numerisch"), general), QStringLiteral("XAllgemeinNumerisch"));
    generalGrid->addWidget(XAllgemeinEingeklammert, 0, 0);
    generalGrid->addWidget(XAllgemeinNumerisch, 0, 1);
    const QStringList namingNames = { QStringLiteral("RAllgemeinNormal"), QStringLiteral("RAllgemeinBstattH"),
        QStringLiteral("RAllgemeinBstattHb"), QStringLiteral("Rallg") };
    // The fourth button's text continues in LRallg below, whose indent lines it up with the button
    // text.
    const QStringList namingTexts = { QStringLiteral("Hb"), QStringLiteral("B statt H"), QStringLiteral("B statt Hb"),
        QStringLiteral("wie in Akkorddar-") };
    for (int i = 0; i < 4; ++i) {
        auto* b = Named(new QRadioButton(namingTexts[i], general), namingNames[i]);
        generalGrid->addWidget(b, 1 + i, 0, 1, 2);
        Naming.push_back(b);
        // Each click relabels the H entries at once.
        connect(b, &QRadioButton::clicked, this, [this] { NamingClick(); });
    }
    LRallg = new QLabel(QStringLiteral("stellung angegeben"), general);
    LRallg->setIndent(22);
    generalGrid->addWidget(LRallg, 5, 0, 1, 2);
    left->addWidget(general);

    auto* buttons = new QGridLayout;
    BGittarrengriffbild = Named(new QPushButton(QStringLiteral("Gitarrengriff"), chord), QStringLiteral("BGittarrengriffbild"));
    BUkulele1 = Named(new QPushButton(QStringLiteral("Ukulelengriff GCEA"), chord), QStringLiteral("BUkulele1"));
    BUkulele2 = Named(new QPushButton(QStringLiteral("Ukulelengriff ADF#H"), chord), QStringLiteral("BUkulele2"));
    BAkkorddarstellung
        = Named(new QPushButton(QStringLiteral("Akkord-Darstellung"), chord), QStringLiteral("BAkkorddarstellung"));
    Gitarrengriffdarstellungsbtn = Named(new QPushButton(QStringLiteral("Griff-Darstellung"), chord),
        QStringLiteral("Gitarrengriffdarstellungsbtn"));
    buttons->addWidget(BGittarrengriffbild, 0, 0);
    buttons->addWidget(BUkulele1, 0, 1);
    buttons->addWidget(BUkulele2, 0, 2);
    buttons->addWidget(BAkkorddarstellung, 1, 0);
    buttons->addWidget(Gitarrengriffdarstellungsbtn, 1, 1);
    right->addLayout(buttons);
    left->addStretch(1);
    right->addStretch(1);

    // ---- Position ----
    auto* position = Named(new QWidget(PageControl1), QStringLiteral("Position"));
    PageControl1->addTab(position, QStringLiteral("Position"));
    auto* pos = new QGridLayout(position);
    Lzaehlzeit = Named(new QLabel(position), QStringLiteral("Lzaehlzeit"));
    pos->addWidget(new QLabel(QStringLiteral("Z\u00e4hlzeit"), position), 0, 0);
    pos->addWidget(Lzaehlzeit, 0, 1);
    Ehoehe = Named(new TSpinEditEx(position), QStringLiteral("Ehoehe"));
    Sausrichtung = Named(new TSpinEditEx(position), QStringLiteral("Sausrichtung"));
    pos->addWidget(new QLabel(QStringLiteral("H\u00f6he"), position), 1, 0);
    pos->addWidget(Ehoehe, 1, 1);
    pos->addWidget(new QLabel(QStringLiteral("Ausrichtung"), position), 2, 0);
    pos->addWidget(Sausrichtung, 2, 1);
    const QStringList lineNames = { QStringLiteral("RZeileDarueber"), QStringLiteral("RAktuelleZeile"),
        QStringLiteral("RZeileDarunter") };
    const QStringList lineTexts = { QStringLiteral("In Notenzeile dar\u00fcber"), QStringLiteral("In aktueller Notenzeile"),
        QStringLiteral("In Notenzeile darunter") };
    for (int i = 0; i < 3; ++i) {
        auto* b = Named(new QRadioButton(lineTexts[i], position), lineNames[i]);
        pos->addWidget(b, 3 + i, 0, 1, 2);
        StaffLine.push_back(b);
    }
    Cfarbbox = Named(new QComboBox(position), QStringLiteral("Cfarbbox"));
    CEbenenauswahl = Named(new QComboBox(position), QStringLiteral("CEbenenauswahl"));
    CEbenenauswahl->addItems(
        { QStringLiteral("Ebene 1"), QStringLiteral("Ebene 2"), QStringLiteral("Ebene 3"), QStringLiteral("Ebene 4") });
    XVerkleinert = Named(new QCheckBox(QStringLiteral("verkleinert"), position), QStringLiteral("XVerkleinert"));
    pos->addWidget(new QLabel(QStringLiteral("Farbe"), position), 6, 0);
    pos->addWidget(Cfarbbox, 6, 1);
    pos->addWidget(new QLabel(QStringLiteral("auf Ebene"), position), 7, 0);
    pos->addWidget(CEbenenauswahl, 7, 1);
    pos->addWidget(XVerkleinert, 8, 0, 1, 2);
    pos->setRowStretch(9, 1);

    // ---- MIDI ----
    auto* midi = Named(new QWidget(PageControl1), QStringLiteral("MIDI"));
    PageControl1->addTab(midi, QStringLiteral("MIDI"));
    auto* midiLayout = new QVBoxLayout(midi);
    MIDIPanel = new TDirectiveGroupPanel(midi);
    midiLayout->addWidget(MIDIPanel);

    // Names the list items before the signals are connected.
    RelabelLists();
    connect(CAkkordton, &QComboBox::currentIndexChanged, this, [this] { CAkkordtonChange(); });
    connect(XAllgemeinNumerisch, &QCheckBox::clicked, this, [this] { NumericChange(); });
    connect(BGittarrengriffbild, &QPushButton::clicked, this, [this] { DiagramClick(GuitarInstrument); });
    connect(BUkulele1, &QPushButton::clicked, this, [this] { DiagramClick(UkuleleGCEAInstrument); });
    connect(BUkulele2, &QPushButton::clicked, this, [this] { DiagramClick(UkuleleADFisHInstrument); });
    connect(BAkkorddarstellung, &QPushButton::clicked, this, [this] { BAkkorddarstellungClick(); });
    connect(Gitarrengriffdarstellungsbtn, &QPushButton::clicked, this, [this] { GitarrengriffdarstellungsbtnClick(); });
}

TAkkordsymbolForm::~TAkkordsymbolForm() = default;

// FormShow runs on the first showing unless the caller has already called it.
void TAkkordsymbolForm::showEvent(QShowEvent* event)
{
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void TAkkordsymbolForm::RelabelLists()
{
    // A mixed box counts as letters, since only the fully checked state means numeric.
    const bool numeric = XAllgemeinNumerisch->checkState() == Qt::Checked;
    QStringList roots;
    QStringList basses;
    if (numeric) {
        // Numeric roots are 0 to 9 followed by "leer"; numeric basses are an empty entry, then 1
        // to 9, then 0. Each list has eleven entries, as the letter lists do, which keep Pause at
        // RestEntry.
        for (int i = 0; i <= 9; ++i)
            roots << QString::number(i);
        roots << QStringLiteral("leer");
        basses << QString();
        for (int i = 1; i <= 9; ++i)
            basses << QString::number(i);
        basses << QStringLiteral("0");
    } else {
        roots = { QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"),
            QStringLiteral("A"), QStringLiteral("H"), QStringLiteral("Pause"), QStringLiteral("leer"), QString(),
            QStringLiteral("X") };
        basses = { QString(), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
            QStringLiteral("G"), QStringLiteral("A"), QStringLiteral("H"), QString(), QString(), QStringLiteral("X") };
    }
    // Both lists must hold at least ChordListCount entries.
    for (int i = 0; i < ChordListCount; ++i) {
        CAkkordton->setItemText(i, roots[i]);
        CBasston->setItemText(i, basses[i]);
    }
    for (QRadioButton* b : Naming)
        b->setEnabled(!numeric && !EditReferenceOnly && (b != Naming[3] || DisplayBlock));
    LRallg->setEnabled(!numeric);
    // Sets the H or B letter for the checked naming.
    if (!numeric)
        NamingClick();
}

void TAkkordsymbolForm::NumericChange()
{
    RelabelLists();
}

void TAkkordsymbolForm::NamingClick()
{
    // Digit lists have no letter to change.
    if (XAllgemeinNumerisch->checkState() == Qt::Checked)
        return;
    QString letter;
    // Naming 1 ("B statt H") gives B, while normal and "B statt Hb" keep H. The display choice
    // reads NamingByte. With nothing checked the letters stay as they are.
    switch (CheckedIndex(Naming)) {
    case 1:
        letter = QStringLiteral("B");
        break;
    case 0:
    case 2:
        letter = QStringLiteral("H");
        break;
    case 3:
        letter = DisplayBlock && (*DisplayBlock)[NamingByte] == 1 ? QStringLiteral("B") : QStringLiteral("H");
        break;
    default:
        return;
    }
    // Item 6 of the root list and item 7 of the bass list are both the H entry, because the bass
    // list begins with an extra empty entry.
    CAkkordton->setItemText(6, letter);
    CBasston->setItemText(7, letter);
}

void TAkkordsymbolForm::CAkkordtonChange()
{
    // With no root picked (-1) the interval groups are hidden as well, but the bass group stays
    // visible.
    const int entry = CAkkordton->currentIndex();
    for (TIntervalGroup& g : Intervals)
        g.Group->setVisible(entry >= 0 && entry != RestEntry);
    GBasston->setVisible(entry != RestEntry);
    GPause->setVisible(entry == RestEntry);
    // A rest without a value starts at Viertel, index 2.
    if (entry == RestEntry && Cpausenwert->currentIndex() < 0)
        Cpausenwert->setCurrentIndex(2);
}

void TAkkordsymbolForm::FormShow()
{
    // Set first so that showEvent does not fill the dialog a second time.
    m_shown = true;
    PageControl1->setCurrentIndex(0);
    // With nothing selected, the controls keep whatever they showed before.
    if (!Selection || Selection->Entries.empty())
        return;
    m_fields.clear();

    // MIDI: one symbol whose kind may carry directives.
    const TSymbolKindInfo* info = SymbolKindInfo(KindChordSymbol);
    // An unknown kind gives -1, which keeps the MIDI tab hidden.
    const int mask = info ? info->OptionMask : -1;
    const bool midi = Selection->Entries.size() == 1 && mask >= 1;
    PageControl1->setTabVisible(PageControl1->indexOf(MIDIPanel->parentWidget()), midi);
    if (midi)
        MIDIPanel->SetSelection(Selection, mask);

    // In reference-only editing the chord content is shown but disabled; placement stays editable.
    const bool content = !EditReferenceOnly;
    for (QWidget* w : std::initializer_list<QWidget*> { CAkkordton, XAkkordUnterstrich, XAkkordApostroph, CBasston,
             XBasstonUnterstrich, XBasstonApostroph, Xbass7zusatz, XAllgemeinEingeklammert, XAllgemeinNumerisch,
             Cpausenwert, Cpausepunktiert })
        w->setEnabled(content);
    for (const auto* set : { &RootAccidental, &Kind, &BassAccidental, &Naming })
        for (QRadioButton* b : *set)
            b->setEnabled(content);
    for (TIntervalGroup& g : Intervals) {
        g.Zus->setEnabled(content);
        g.Number->setEnabled(content);
        for (QRadioButton* b : g.Accidental)
            b->setEnabled(content);
    }

    // Placement, written at once by OK and by the diagram buttons.
    auto bind = [this](TSelectionField f) {
        // Each bound field keeps its control and accessors, shows the selection's common value now
        // and writes it back in ReadControls.
        m_fields.push_back(std::make_unique<TSelectionField>(std::move(f)));
        m_fields.back()->Fill(Selection);
    };
    bind(TSelectionField(XVerkleinert, FlagAccess(GetSelectionCommonCueSize, SetSelectionCueSize)));
    FillColourBox(Cfarbbox, CursorVoice);
    bind(TSelectionField(Cfarbbox, PairAccess(GetSelectionCommonColorIndex, SetSelectionColor, 0, 7)));
    // The three staff-line buttons stand for shifts -1, 0 and 1, in that order.
    bind(TSelectionField(StaffLine, PairAccess(GetSelectionCommonStaffShift, SetSelectionStaffShift, -1, 1), { -1, 0, 1 }));
    bind(TSelectionField(CEbenenauswahl, PairAccess(GetSelectionCommonElementLayer, SetSelectionElementLayer, 0, 3)));
    // Offset and height are read for the current layout; the getter lambda captures it by value.
    const int layout = Cursor.CurrentLayout;
    PrepareNumberEdit(Sausrichtung, -127, 128);
    bind(TSelectionField(Sausrichtung,
        TFieldAccess { [layout](const TActiveBuffer* s, Terg_int& r) { GetSelectionCommonHorizontalOffset(s, layout, r); },
            [](TActiveBuffer* s, int v) { SetSelectionHorizontalOffset(s, v); }, -127, 128 }));
    PrepareNumberEdit(Ehoehe, -127, 128);
    Terg_real height;
    GetSelectionCommonSymbolVerticalPosition(Selection, layout, height);
    // The height is shown 20 lower than stored and ReadControls adds the 20 back, so a stored 25
    // appears as 5. Differing heights leave the edit empty, and an empty edit writes nothing.
    if (height.AllEqual)
        Ehoehe->SetValue(height.Value - 20);
    else
        Ehoehe->SetEmpty(true);
    Lzaehlzeit->setText(CommonBeatText(Selection));

    // The chord pairs: the first symbol compared with every other.
    Defined.fill(true);
    // Every field starts defined. The first element supplies Values, and each later one clears
    // Defined wherever it differs; entries without an element are skipped.
    bool first = true;
    for (const TSelectionEntry& entry : Selection->Entries) {
        if (!entry.Element)
            continue;
        TChordSymbolFields f;
        UnpackChordSymbol(entry.Element, f);
        for (size_t i = 0; i < f.size(); ++i) {
            if (first)
                Values[i] = f[i];
            else if (Values[i] != f[i])
                Defined[i] = false;
        }
        first = false;
    }
    // Cleared after the comparison, so ReadControls writes a variant only once DiagramClick has
    // set one.
    Defined[FVariant] = false; // only the diagram editor defines it
    // Undefined fields read as -1, which CheckIndex and the range tests below turn into no
    // selection.
    const auto value = [this](size_t field) { return Defined[field] ? static_cast<int>(Values[field]) : -1; };

    ShowFlag(XAllgemeinNumerisch, Defined[FNumeric], Values[FNumeric]);
    const bool numeric = Defined[FNumeric] && Values[FNumeric] != 0;
    // Naming starts unchecked and is checked only when all three naming flags agree across the
    // symbols. FNaming1 takes precedence over FNaming2, FNaming2 over the default flag, and none
    // set gives 0.
    CheckIndex(Naming, -1);
    if (Defined[FNaming1] && Defined[FNaming2] && Defined[FNamingDefault]) {
        const int naming = Values[FNaming1] ? 1 : Values[FNaming2] ? 2 : Values[FNamingDefault] ? 3 : 0;
        CheckIndex(Naming, naming);
    }
    // Relabelled before the root index is set, so the entries match the numeric flag just shown.
    RelabelLists();
    {
        // Blocks the change handler while filling; CAkkordtonChange runs once at the end instead.
        const QSignalBlocker block(CAkkordton);
        CAkkordton->setCurrentIndex(Defined[FRoot] ? ChordRootEntry(Values[FRoot], numeric) : -1);
    }
    CBasston->setCurrentIndex(Defined[FBass] ? ChordBassEntry(Values[FBass], numeric) : -1);
    // Codes above 3 have no button and leave the buttons unchecked, just like an undefined field.
    CheckIndex(RootAccidental, value(FRootModifier) <= 3 ? value(FRootModifier) : -1);
    CheckIndex(BassAccidental, value(FBassModifier) <= 3 ? value(FBassModifier) : -1);
    CheckIndex(Kind, value(FType) <= 6 ? value(FType) : -1);
    ShowFlag(XAkkordUnterstrich, Defined[FRootUnderlined], Values[FRootUnderlined]);
    ShowFlag(XAkkordApostroph, Defined[FRootApostrophe], Values[FRootApostrophe]);
    ShowFlag(XBasstonUnterstrich, Defined[FBassUnderlined], Values[FBassUnderlined]);
    ShowFlag(XBasstonApostroph, Defined[FBassApostrophe], Values[FBassApostrophe]);
    ShowFlag(Xbass7zusatz, Defined[FBassSeventh], Values[FBassSeventh]);
    ShowFlag(XAllgemeinEingeklammert, Defined[FParentheses], Values[FParentheses]);

    Cpausenwert->setCurrentIndex(-1);
    // A rest exists only in the letter list, so its value and dot are read only there.
    if (CAkkordton->currentIndex() == RestEntry && !numeric) {
        const int restValue = value(GroupField(0, 1));
        // A value outside the six rest entries selects none.
        Cpausenwert->setCurrentIndex(restValue >= 0 && restValue < Cpausenwert->count() ? restValue : -1);
        ShowFlag(Cpausepunktiert, Defined[GroupField(0, 2)], Values[GroupField(0, 2)] > 0);
    }
    for (int g = 0; g < 3; ++g) {
        TIntervalGroup& group = Intervals[static_cast<size_t>(g)];
        TShownGroup& shown = m_shownGroups[static_cast<size_t>(g)];
        // Only a group all symbols carry alike is written whole; an absent
        // or differing one only where the user changes it.
        shown.Common = Defined[GroupField(g, 0)] && Values[GroupField(g, 0)] == 1;
        for (int part = 1; part < 4; ++part)
            shown.Common = shown.Common && Defined[GroupField(g, part)];
        PrepareNumberEdit(group.Number, 0, MaxIntervalNumber);
        if (Defined[GroupField(g, 0)] && Values[GroupField(g, 0)] == 1) {
            if (Defined[GroupField(g, 1)])
                group.Number->SetValue(Values[GroupField(g, 1)]);
            else
                group.Number->setText(QString());
            const int addition = value(GroupField(g, 2));
            group.Zus->setCurrentIndex(addition < group.Zus->count() ? addition : -1);
            const int accidental = value(GroupField(g, 3));
            CheckIndex(group.Accidental, accidental <= 3 ? accidental : -1);
        } else {
            group.Number->setText(QString());
            // For the first group, -1 selects no addition; the other groups pick the empty
            // addition at index 0.
            group.Zus->setCurrentIndex(g == 0 ? -1 : 0);
            CheckIndex(group.Accidental, 0);
        }
        // This snapshot is what ReadControls compares against to tell which group controls the
        // user changed.
        shown.Number = group.Number->text();
        shown.Addition = group.Zus->currentIndex();
        shown.Accidental = CheckedIndex(group.Accidental);
    }

    // The diagram needs one chord: every field and the placement agree.
    bool agree = true;
    // A diagram is offered only when every field except the variant is defined and all symbols
    // share the same height, offset and staff line.
    for (size_t i = 0; i < Defined.size(); ++i)
        if (i != FVariant)
            agree = agree && Defined[i];
    Terg_int align;
    GetSelectionCommonHorizontalOffset(Selection, layout, align);
    Terg_int staff;
    GetSelectionCommonStaffShift(Selection, staff);
    BGittarrengriffbild->setEnabled(agree && height.AllEqual && align.AllEqual && staff.AllEqual);

    // Without a sheet in use there is no display block to work on.
    BAkkorddarstellung->setEnabled(DisplayBlock != nullptr);
    Gitarrengriffdarstellungsbtn->setEnabled(DisplayBlock != nullptr);
    RelabelLists();
    // Shows the interval, bass or rest groups for the root just set, since its signal was blocked
    // while filling.
    CAkkordtonChange();
    RestorePage();
}

void TAkkordsymbolForm::ReadControls()
{
    if (!Selection)
        return;
    // An empty height edit, as shown for differing heights, writes nothing.
    if (!Ehoehe->Empty() && !Ehoehe->text().isEmpty())
        SetSelectionSymbolVerticalPosition(Selection, static_cast<double>(Ehoehe->GetValue()) + 20);
    for (const auto& field : m_fields)
        field->Write(Selection);
    // Reference-only editing stops after placement; the chord fields keep the Defined and Values
    // that FormShow set.
    if (EditReferenceOnly)
        return;
    auto define = [this](size_t field, int v) {
        Defined[field] = true;
        Values[field] = static_cast<uint8_t>(v);
    };
    // Only what the controls now show is defined; the variant stays as the
    // editor left it.
    const bool variant = Defined[FVariant];
    const uint8_t variantValue = Values[FVariant];
    // Everything is rebuilt from the controls. A mixed box or an unselected list leaves its field
    // undefined, so WriteChord keeps each symbol's own value there.
    Defined.fill(false);
    if (variant)
        define(FVariant, variantValue);
    const bool numeric = XAllgemeinNumerisch->checkState() == Qt::Checked;
    if (!IsMixed(XAllgemeinNumerisch))
        define(FNumeric, numeric ? 1 : 0);
    const int root = ChordRootCode(CAkkordton->currentIndex(), numeric);
    if (root >= 0)
        define(FRoot, root);
    const int naming = CheckedIndex(Naming);
    if (naming >= 0) {
        // The three naming flags are written together: exactly one of them is 1, or none for
        // normal.
        define(FNaming1, naming == 1);
        define(FNaming2, naming == 2);
        define(FNamingDefault, naming == 3);
    }
    const int bass = ChordBassCode(CBasston->currentIndex(), numeric);
    // A hidden bass group, as for a rest, writes neither bass nor bass accidental.
    if (bass >= 0 && !GBasston->isHidden())
        define(FBass, bass);
    if (const int kind = CheckedIndex(Kind); kind >= 0)
        define(FType, kind);
    if (const int a = CheckedIndex(RootAccidental); a >= 0)
        define(FRootModifier, a);
    if (const int a = CheckedIndex(BassAccidental); a >= 0 && !GBasston->isHidden())
        define(FBassModifier, a);
    const std::pair<QCheckBox*, size_t> flags[] = { { XAkkordUnterstrich, FRootUnderlined },
        { XAkkordApostroph, FRootApostrophe }, { XBasstonUnterstrich, FBassUnderlined },
        { XBasstonApostroph, FBassApostrophe }, { Xbass7zusatz, FBassSeventh }, { XAllgemeinEingeklammert, FParentheses } };
    for (const auto& [box, field] : flags)
        if (!IsMixed(box))
            define(field, box->isChecked() ? 1 : 0);

    for (int g = 0; g < 3; ++g) {
        const TIntervalGroup& group = Intervals[static_cast<size_t>(g)];
        // Hidden groups are skipped, whether for a rest or for no root; in the rest case group 0's
        // fields belong to the rest block below.
        if (group.Group->isHidden())
            continue;
        const TShownGroup& shown = m_shownGroups[static_cast<size_t>(g)];
        // A group the symbols do not share is written only where the user
        // changed a control of it.
        const bool numberChanged = shown.Common || group.Number->text() != shown.Number;
        const bool additionChanged = shown.Common || group.Zus->currentIndex() != shown.Addition;
        const bool accidentalChanged = shown.Common || CheckedIndex(group.Accidental) != shown.Accidental;
        if (additionChanged && group.Zus->currentIndex() >= 0)
            define(GroupField(g, 2), group.Zus->currentIndex());
        if (numberChanged) {
            // An empty number marks the group absent; otherwise the typed number is clamped to
            // 0..14, so "17" is stored as 14.
            if (group.Number->text().isEmpty()) {
                define(GroupField(g, 0), 0);
            } else {
                define(GroupField(g, 0), 1);
                define(GroupField(g, 1),
                    std::clamp(StrToIntRounded(group.Number->text().toStdString()), 0, MaxIntervalNumber));
            }
        }
        if (const int a = CheckedIndex(group.Accidental); accidentalChanged && a >= 0)
            define(GroupField(g, 3), a);
    }
    // In the rest block, no selected value marks the rest absent; the dot is written unless its
    // box is mixed.
    if (!GPause->isHidden()) {
        if (Cpausenwert->currentIndex() >= 0) {
            define(GroupField(0, 0), 1);
            define(GroupField(0, 1), Cpausenwert->currentIndex());
        } else {
            define(GroupField(0, 0), 0);
        }
        if (!IsMixed(Cpausepunktiert))
            define(GroupField(0, 2), Cpausepunktiert->isChecked() ? 1 : 0);
    }
}

void TAkkordsymbolForm::WriteChord(TScoreElement* e) const
{
    // Starts from the element's own fields, so undefined fields keep each symbol's own value.
    TChordSymbolFields f;
    UnpackChordSymbol(e, f);
    const TChordSymbolFields before = f;
    for (size_t i = 0; i < f.size(); ++i)
        if (Defined[i])
            f[i] = Values[i];
    // Packing rewrites whole bytes: an unchanged symbol keeps its bytes.
    if (f != before)
        PackChordSymbol(e, f);
}

bool TAkkordsymbolForm::StoreValues()
{
    if (!Selection)
        return true;
    ReadControls();
    // Every selected element gets the same defined fields; the fields on which the symbols differ
    // are left untouched.
    if (!EditReferenceOnly)
        for (const TSelectionEntry& entry : Selection->Entries)
            if (entry.Element)
                WriteChord(entry.Element);
    StorePage(PageControl1);
    return true;
}

void TAkkordsymbolForm::DiagramClick(int instrument)
{
    if (!Selection || Selection->Entries.empty() || !Selection->Entries.front().Element)
        return;
    // The controls are written into the first symbol before the editor opens, so the editor
    // unpacks what the dialog currently shows. Placement fields are written to the whole selection
    // too.
    ReadControls();
    TScoreElement* first = Selection->Entries.front().Element;
    if (!EditReferenceOnly)
        WriteChord(first);
    TGitarrengriffForm editor(this);
    UnpackChordSymbol(first, editor.Chord);
    editor.Instrument = instrument;
    // On cancel the variant stays as it was. On OK it becomes defined, and StoreValues writes it
    // into every selected symbol unless editing is reference-only.
    if (editor.exec() != mrOk)
        return;
    Defined[FVariant] = true;
    Values[FVariant] = static_cast<uint8_t>(ChordVariantForPosition(editor.ChosenVariant()));
}

void TAkkordsymbolForm::BAkkorddarstellungClick()
{
    // Without a display block both display buttons do nothing, and FormShow also disables them.
    if (!DisplayBlock)
        return;
    TAkkordsymbolDarstellungForm form(this);
    form.DisplayBlock = DisplayBlock;
    form.DisplaySettings = DisplaySettings;
    // The display dialog's result is not used here.
    form.exec();
}

void TAkkordsymbolForm::GitarrengriffdarstellungsbtnClick()
{
    if (!DisplayBlock)
        return;
    TGitgriffDarstellungForm form(this);
    form.DisplayBlock = DisplayBlock;
    form.exec();
}

} // namespace mvd
