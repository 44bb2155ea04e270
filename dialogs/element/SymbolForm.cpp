/*
 * Builds the tabbed "Parameter: Symbol" dialog, with one page for each kind of symbol plus a
 * common position and colour page, a MIDI page and an internal page. Helpers in the anonymous
 * namespace create widgets that carry object names and lay them out in grids or group boxes. The
 * constructor fixes the tab order. BuildLinePages and BuildGlyphPages fill the pages at index 2
 * and 1 by position, so the pages must be created in exactly this order. Control signals are wired
 * to the form's click and change handlers as each page is built.
 */
#include "SymbolForm.h"

#include "ClefFrame.h"
#include "DirectiveGroupPanel.h"
#include "EditZahl.h"
#include "KeySignaturePreview.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "SpinEditEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mvd {

namespace {

// Returns the same pointer with its type kept, so a widget can be created, named and stored in one
// expression. Names are read as Latin-1.
template <typename T>
T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption)
{
    return Named(new QCheckBox(caption, parent), name);
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption)
{
    return Named(new QRadioButton(caption, parent), name);
}

// Every numeric field of the form gets the same setup here: zero decimals, empty value allowed, no
// wrap-around and 80 px minimum width. Only the step varies, for example 0.1 for Hoehe2 and 1 by
// default.
TSpinEditEx* Spin(QWidget* parent, const char* name, double increment = 1)
{
    auto* e = Named(new TSpinEditEx(parent), name);
    e->SetIncrement(increment);
    e->SetDecimals(0);
    e->SetNilAllowed(true);
    e->SetWrap(false);
    e->setMinimumWidth(80);
    return e;
}

// The items keep the order of the list, so item index n is entry n of the list.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = Named(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

// A label and a control, with an optional unit after it.
QLabel* Row(QGridLayout* grid, int row, const QString& caption, QWidget* control, const QString& unit = QString())
{
    // The label takes the control's parent, so the control must already be parented before Row is
    // called. Making the label the buddy lets the label's shortcut move focus to the control. The
    // label is returned so callers can keep it, as with LHoehe2 and LTyp.
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, control->parentWidget()), row, 2);
    return label;
}

// Each child is moved into the new box and stacked vertically. Callers create radio buttons
// without a parent so the box becomes their parent. This also makes each box its own
// auto-exclusive set of radio buttons.
QGroupBox* Box(QWidget* parent, const char* name, const QString& caption, std::initializer_list<QWidget*> children)
{
    auto* box = Named(new QGroupBox(caption, parent), name);
    auto* layout = new QVBoxLayout(box);
    for (QWidget* w : children) {
        w->setParent(box);
        layout->addWidget(w);
    }
    return box;
}

// Shared by StrichAusfuehrung and StrichLinie, so both groups list the same five styles at the
// same indices.
const QStringList LineStyles = { QStringLiteral("normal"), QStringLiteral("fett"), QStringLiteral("gestrichelt"),
    QStringLiteral("glissando (Schlange)"), QStringLiteral("gepunktet") };

} // namespace

TSymbolForm::TSymbolForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("SymbolForm"));
    setWindowTitle(QStringLiteral("Parameter: Symbol"));
    // The tab widget is the only widget placed in the layout that Body() returns, and every page
    // becomes one of its tabs.
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    Body()->addWidget(PageControl1);
    // Page-control order: the common page, the pages that stay behind it,
    // every other kind page, then MIDI and the internal page.
    BuildCommonPage();
    // These two empty pages get index 1 and 2 right after the common page at index 0.
    // BuildGlyphPages and BuildLinePages look them up by those indices, so inserting a page before
    // them would fill the wrong tab.
    AddPage(QStringLiteral("Einstellungen"), QStringLiteral("Einstellungen"));
    AddPage(QStringLiteral("Akkordeon"), QStringLiteral("Registereinstellungen"));
    BuildLinePages();
    BuildGlyphPages();
    BuildTextPages();
    BuildChangePages();
    QWidget* midi = AddPage(QStringLiteral("MIDI"), QStringLiteral("MIDI"));
    // The panel belongs to the MIDI page, so the reference MidiGroups returns stays valid as long
    // as the form exists.
    MidiPanel = new TDirectiveGroupPanel(midi);
    auto* midiLayout = new QVBoxLayout(midi);
    midiLayout->addWidget(MidiPanel);
    BuildInternalPage();
}

TSymbolForm::~TSymbolForm() = default;

// Returns a reference into MidiPanel rather than a copy, so callers see any later changes in the
// panel.
const TDirectiveGroups& TSymbolForm::MidiGroups() const
{
    return MidiPanel->Groups();
}

// The object name and the tab caption are separate because several captions repeat.
// "Einstellungen", "Klammereinstellungen" and "Stricheinstellungen" each appear twice, and only
// the object name tells those pages apart. The tab index is the order of the AddPage calls.
QWidget* TSymbolForm::AddPage(const QString& name, const QString& caption)
{
    auto* page = new QWidget(PageControl1);
    page->setObjectName(name);
    PageControl1->addTab(page, caption);
    return page;
}

void TSymbolForm::BuildCommonPage()
{
    QWidget* page = AddPage(QStringLiteral("Position"), QStringLiteral("Position / Farbe"));
    auto* grid = new QGridLayout(page);
    // The height field steps by 0.1, unlike the other spin fields, which use the default step of
    // 1.
    Hoehe2 = Spin(page, "Hoehe2", 0.1);
    LHoehe2 = Row(grid, 0, QStringLiteral("H\u00f6he:"), Hoehe2);
    auto* staff = new QGroupBox(QStringLiteral("Notenzeile"), page);
    staff->setObjectName(QStringLiteral("Notenzeile"));
    auto* staffLayout = new QVBoxLayout(staff);
    // All three radios have the staff group box as parent, so they exclude only each other and not
    // the position radios below.
    RZeileDarueber = Radio(staff, "RZeileDarueber", QStringLiteral("In Notenzeile dar\u00fcber"));
    RAktuelleZeile = Radio(staff, "RAktuelleZeile", QStringLiteral("In aktueller Notenzeile"));
    RZeileDarunter = Radio(staff, "RZeileDarunter", QStringLiteral("In Notenzeile darunter"));
    staffLayout->addWidget(RZeileDarueber);
    staffLayout->addWidget(RAktuelleZeile);
    staffLayout->addWidget(RZeileDarunter);
    // The group spans columns 0 to 2 so that it covers the label, control and unit columns that
    // Row uses.
    grid->addWidget(staff, 1, 0, 1, 3);
    EAusrichtung2 = Named(new TEditZahl(page), "EAusrichtung2");
    Row(grid, 2, QStringLiteral("Ausrichtung:"), EAusrichtung2, QStringLiteral("pt"));
    Cfarbbox = Named(new QComboBox(page), "Cfarbbox");
    Row(grid, 3, QStringLiteral("Farbe:"), Cfarbbox);
    CEbene = Combo(page, "CEbene",
        { QStringLiteral("Ebene 1"), QStringLiteral("Ebene 2"), QStringLiteral("Ebene 3"), QStringLiteral("Ebene 4"),
            QStringLiteral("Ebene 5"), QStringLiteral("Ebene 6") });
    Row(grid, 4, QStringLiteral("auf Ebene"), CEbene);
    Clayoutspez = Check(page, "Clayoutspez", QStringLiteral("layoutspezifische Eintragung in aktuellem Layout"));
    grid->addWidget(Clayoutspez, 5, 0, 1, 3);
    // The six position radios share PositionGroup as parent, so exactly one of them can be
    // checked, independent of the staff choice.
    PositionGroup = Named(new QGroupBox(QStringLiteral("Position"), page), "PositionGroup");
    auto* placeLayout = new QGridLayout(PositionGroup);
    RAktuelleZaehlzeit = Radio(PositionGroup, "RAktuelleZaehlzeit", QStringLiteral("aktuelle Z\u00e4hlzeit"));
    RTaktanfang = Radio(PositionGroup, "RTaktanfang", QStringLiteral("am Taktanfang"));
    RTaktende = Radio(PositionGroup, "RTaktende", QStringLiteral("am Taktende"));
    RZeilenanfang = Radio(PositionGroup, "RZeilenanfang", QStringLiteral("am Zeilenanfang"));
    RZeilenende = Radio(PositionGroup, "RZeilenende", QStringLiteral("am Zeilenende"));
    RZeileVorne = Radio(PositionGroup, "RZeileVorne", QStringLiteral("an Zeile vorne"));
    placeLayout->addWidget(RAktuelleZaehlzeit, 0, 0);
    placeLayout->addWidget(RTaktanfang, 1, 0);
    placeLayout->addWidget(RTaktende, 2, 0);
    placeLayout->addWidget(RZeilenanfang, 0, 1);
    placeLayout->addWidget(RZeilenende, 1, 1);
    placeLayout->addWidget(RZeileVorne, 2, 1);
    grid->addWidget(PositionGroup, 6, 0, 1, 3);
    XAnNoteGekoppelt = Check(page, "XAnNoteGekoppelt", QStringLiteral("An Note gekoppelt"));
    grid->addWidget(XAnNoteGekoppelt, 7, 0, 1, 3);
    hoehenversatz = Spin(page, "hoehenversatz");
    Lhoehenversatz = Row(grid, 8, QStringLiteral("H\u00f6henversatz zur zugeh\u00f6rigen Note:"), hoehenversatz);
    // The count label starts empty; nothing on this page writes to it.
    Lzaez = Named(new QLabel(page), "Lzaez");
    grid->addWidget(new QLabel(QStringLiteral("Z\u00e4hlzeit:"), page), 9, 0);
    grid->addWidget(Lzaez, 9, 1, 1, 2);
    Tastenkuerzel = Named(new QLabel(page), "Tastenkuerzel");
    grid->addWidget(new QLabel(QStringLiteral("Tastenk\u00fcrzel:"), page), 10, 0);
    grid->addWidget(Tastenkuerzel, 10, 1, 1, 2);
    // Stretching the row below the last control keeps the fields packed at the top. Stretching
    // column 1 gives spare width to the controls rather than to the labels or units.
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(1, 1);

    // Only these two position radios have handlers; picking any other position triggers no code
    // here.
    connect(RTaktanfang, &QRadioButton::clicked, this, [this] { TaktanfangClick(); });
    connect(RTaktende, &QRadioButton::clicked, this, [this] { TaktendeClick(); });
    connect(XAnNoteGekoppelt, &QCheckBox::clicked, this, [this] { XAnNoteGekoppeltClick(); });
    // QLineEdit::textChanged also fires when the text is set from code, so Hoehe2Change runs when
    // the field is filled, not only when the user types.
    connect(Hoehe2, &QLineEdit::textChanged, this, [this] { Hoehe2Change(); });
}

void TSymbolForm::BuildLinePages()
{
    // Slurs.
    {
        QWidget* page = AddPage(QStringLiteral("Bogen"), QStringLiteral("Bogeneinstellungen"));
        auto* grid = new QGridLayout(page);
        BogenKlein = Check(page, "BogenKlein", QStringLiteral("verkleinert"));
        grid->addWidget(BogenKlein, 0, 0, 1, 3);
        // The X and Y fields and the radios oben and unten all have the support group box as
        // parent. The two radios therefore form their own exclusive pair.
        auto* support = Named(new QGroupBox(QStringLiteral("St\u00fctzstelle:"), page), "Stuetzstelle");
        auto* s = new QGridLayout(support);
        BogenStuetzX = Spin(support, "BogenStuetzX");
        BogenStuetzY = Spin(support, "BogenStuetzY");
        Row(s, 0, QStringLiteral("X:"), BogenStuetzX);
        Row(s, 1, QStringLiteral("Y:"), BogenStuetzY);
        BogenOben = Radio(support, "BogenOben", QStringLiteral("oben"));
        BogenUnten = Radio(support, "BogenUnten", QStringLiteral("unten"));
        s->addWidget(BogenOben, 1, 2);
        s->addWidget(BogenUnten, 1, 3);
        grid->addWidget(support, 1, 0, 1, 3);
        BogenGestrichelt = Check(page, "BogenGestrichelt", QStringLiteral("gestrichelt"));
        BogenAutomatik = Check(page, "BogenAutomatik", QStringLiteral("Automatik"));
        grid->addWidget(BogenGestrichelt, 2, 0, 1, 3);
        grid->addWidget(BogenAutomatik, 3, 0, 1, 3);
        bogennummer = Spin(page, "bogennummer");
        Row(grid, 4, QStringLiteral("Nummer:"), bogennummer);
        // The tool button is sized for a 20 px icon inside a 28 px square; no icon is set here.
        SperreBogen = Named(new QToolButton(page), "SperreBogen");
        SperreBogen->setIconSize(QSize(20, 20));
        SperreBogen->setMinimumSize(28, 28);
        grid->addWidget(SperreBogen, 5, 0);
        grid->setRowStretch(6, 1);
        grid->setColumnStretch(1, 1);
        connect(BogenAutomatik, &QCheckBox::clicked, this, [this] { BogenAutomatikClick(); });
        connect(SperreBogen, &QToolButton::clicked, this, [this] { SperreBogenClick(); });
    }
    // Brackets with labels.
    {
        QWidget* page = AddPage(QStringLiteral("KlammerLang"), QStringLiteral("Klammereinstellungen"));
        auto* grid = new QGridLayout(page);
        KlammerLangKlein = Check(page, "KlammerLangKlein", QStringLiteral("verkleinert"));
        grid->addWidget(KlammerLangKlein, 0, 0, 1, 2);
        backenlaenge = Spin(page, "backenlaenge");
        Row(grid, 1, QStringLiteral("Backenl\u00e4nge"), backenlaenge);
        klammernr = Spin(page, "klammernr");
        Row(grid, 2, QStringLiteral("Nummer:"), klammernr);
        // Each trio of radios below is created without a parent and handed to Box, so Lage, Linie
        // and Beschriftung are three separate exclusive sets.
        KlammerOben = Radio(nullptr, "KlammerOben", QStringLiteral("oben"));
        KlammerUnten = Radio(nullptr, "KlammerUnten", QStringLiteral("unten"));
        grid->addWidget(Box(page, "KlammerLage", QStringLiteral("Lage"), { KlammerOben, KlammerUnten }), 3, 0);
        KlammerNormal = Radio(nullptr, "KlammerNormal", QStringLiteral("normal"));
        KlammerFett = Radio(nullptr, "KlammerFett", QStringLiteral("fett"));
        KlammerGestrichelt = Radio(nullptr, "KlammerGestrichelt", QStringLiteral("gestrichelt"));
        grid->addWidget(
            Box(page, "KlammerLinie", QStringLiteral("Linie"), { KlammerNormal, KlammerFett, KlammerGestrichelt }), 3, 1);
        KlammerBeschriftungnix = Radio(nullptr, "KlammerBeschriftungnix", QStringLiteral("nicht"));
        KlammerBeschriftungUeber = Radio(nullptr, "KlammerBeschriftungUeber", QStringLiteral("\u00fcber"));
        KlammerBeschriftungUnter = Radio(nullptr, "KlammerBeschriftungUnter", QStringLiteral("unter"));
        KlammerBeschriftungIn = Radio(nullptr, "KlammerBeschriftungIn", QStringLiteral("in Klammer"));
        auto* label = Box(page, "KlammerBeschriftungBox", QStringLiteral("Beschriftung"),
            { KlammerBeschriftungnix, KlammerBeschriftungUeber, KlammerBeschriftungUnter, KlammerBeschriftungIn });
        // The text field is appended after the four label radios, in the QVBoxLayout that Box
        // created.
        KlammerBeschriftung = Named(new QLineEdit(label), "KlammerBeschriftung");
        label->layout()->addWidget(KlammerBeschriftung);
        auto* fontRow = new QHBoxLayout;
        KlammerSchrift1 = Named(new QLabel(label), "KlammerSchrift1");
        KlammerSchriftAendern = new TFontButton(QStringLiteral("KlammerSchriftAendern"), KlammerSchrift1, label);
        fontRow->addWidget(KlammerSchrift1, 1);
        fontRow->addWidget(KlammerSchriftAendern);
        // The static_cast holds only because Box always gives its group a QVBoxLayout.
        static_cast<QVBoxLayout*>(label->layout())->addLayout(fontRow);
        grid->addWidget(label, 4, 0, 1, 2);
        grid->setRowStretch(5, 1);
    }
    // Arrow.
    {
        QWidget* page = AddPage(QStringLiteral("Pfeil"), QStringLiteral("Pfeileinstellungen"));
        auto* grid = new QGridLayout(page);
        PfeilKlein = Check(page, "PfeilKlein", QStringLiteral("verkleinert"));
        grid->addWidget(PfeilKlein, 0, 0, 1, 3);
        Pfeillaenge = Spin(page, "Pfeillaenge");
        Row(grid, 1, QStringLiteral("L\u00e4nge:"), Pfeillaenge, QStringLiteral("pt"));
        PfeilWinkel = Spin(page, "PfeilWinkel");
        Row(grid, 2, QStringLiteral("Winkel:"), PfeilWinkel, QStringLiteral("\u00b0"));
        // The group gets its object name, caption, item list and parent in a single constructor
        // call, rather than through Named.
        PfeilAusfuehrung = new TRadioGroup(QStringLiteral("PfeilAusfuehrung"), QStringLiteral("Ausf\u00fchrung"),
            { QStringLiteral("normal"), QStringLiteral("fett") }, page);
        grid->addWidget(PfeilAusfuehrung, 3, 0, 1, 3);
        grid->setRowStretch(4, 1);
    }
    // Square bracket.
    {
        QWidget* page = AddPage(QStringLiteral("Klammer"), QStringLiteral("Einstellungen"));
        auto* grid = new QGridLayout(page);
        KlammerKlein = Check(page, "KlammerKlein", QStringLiteral("verkleinert"));
        grid->addWidget(KlammerKlein, 0, 0, 1, 3);
        KlammerBreiteO = Spin(page, "KlammerBreiteO");
        Row(grid, 1, QStringLiteral("Breite oben:"), KlammerBreiteO);
        KlammerHoehe = Spin(page, "KlammerHoehe");
        Row(grid, 2, QStringLiteral("H\u00f6he:"), KlammerHoehe);
        KlammerBreiteU = Spin(page, "KlammerBreiteU");
        Row(grid, 3, QStringLiteral("Breite unten:"), KlammerBreiteU);
        KlammerAusfuehrung = new TRadioGroup(QStringLiteral("KlammerAusfuehrung"), QStringLiteral("Linien"),
            { QStringLiteral("normal"), QStringLiteral("fett"), QStringLiteral("gestrichelt") }, page);
        grid->addWidget(KlammerAusfuehrung, 4, 0, 1, 3);
        grid->setRowStretch(5, 1);
    }
    // Strokes.
    {
        QWidget* page = AddPage(QStringLiteral("StrichKurz"), QStringLiteral("Stricheinstellungen"));
        auto* grid = new QGridLayout(page);
        StrichKlein = Check(page, "StrichKlein", QStringLiteral("verkleinert"));
        grid->addWidget(StrichKlein, 0, 0, 1, 3);
        StrichAusdehnung = Spin(page, "StrichAusdehnung");
        Row(grid, 1, QStringLiteral("Seitliche Ausdehnung:"), StrichAusdehnung, QStringLiteral("pt"));
        StrichHoehendiff = Spin(page, "StrichHoehendiff");
        Row(grid, 2, QStringLiteral("H\u00f6hendifferenz:"), StrichHoehendiff, QStringLiteral("pt"));
        // StrichAusfuehrung uses the shared LineStyles list, so its indices match those of
        // StrichLinie on the StrichLang page.
        StrichAusfuehrung = new TRadioGroup(QStringLiteral("StrichAusfuehrung"), QStringLiteral("Linie"), LineStyles, page);
        grid->addWidget(StrichAusfuehrung, 3, 0, 1, 3);
        grid->setRowStretch(4, 1);
    }
    // Accordion register: the page stands third in the page control.
    {
        // Index 2 is the "Akkordeon" page created in the constructor: 0 is Position, 1 is
        // Einstellungen and 2 is Akkordeon.
        QWidget* page = PageControl1->widget(2);
        auto* grid = new QGridLayout(page);
        CTeilungen = Combo(page, "CTeilungen",
            { QStringLiteral("1 Teilung"), QStringLiteral("2 Teilungen"), QStringLiteral("3 Teilungen") });
        Row(grid, 0, QStringLiteral("Teilungen:"), CTeilungen);
        // The rows are padded with null pointers where a division has fewer than five choirs.
        // counts keeps the inner loop from reading those null slots.
        const char* names[3][5] = { { "CheckBox7", "CheckBox9" },
            { "CheckBox8", "CheckBox13", "CheckBox10", "CheckBox11", "CheckBox12" },
            { "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6" } };
        // 2 + 5 + 4 gives 11 register check boxes in total, one row per division.
        const int counts[3] = { 2, 5, 4 };
        // The loop writes through these addresses into the three member pointers, so each panel
        // can be created in the same code.
        QGroupBox** panels[3] = { &Teilung1, &Teilung2, &Teilung3 };
        const char* panelNames[3] = { "Teilung1", "Teilung2", "Teilung3" };
        for (int d = 0; d < 3; ++d) {
            *panels[d] = Named(new QGroupBox(QStringLiteral("Register"), page), panelNames[d]);
            auto* row = new QHBoxLayout(*panels[d]);
            for (int b = 0; b < counts[d]; ++b) {
                // Captions restart at 1 in each panel. For example, d = 1 and b = 4 gives "Chor 5"
                // with the object name CheckBox12.
                auto* box = Check(*panels[d], names[d][b], QStringLiteral("Chor %1").arg(b + 1));
                row->addWidget(box);
                // RegisterBoxes[d] keeps the boxes in caption order, so element b is "Chor b+1" of
                // division d+1.
                RegisterBoxes[d].push_back(box);
            }
            row->addStretch(1);
            // All three panels go into the same cell, row 1 across columns 0 to 2, so they lie on
            // top of each other unless some are hidden.
            grid->addWidget(*panels[d], 1, 0, 1, 3);
        }
        Akkordeongroesse = Spin(page, "Akkordeongroesse");
        Row(grid, 2, QStringLiteral("Gr\u00f6\u00dfe:"), Akkordeongroesse, QStringLiteral("%"));
        grid->setRowStretch(3, 1);
        // currentIndexChanged also fires when the index is set from code, so CTeilungenChange also
        // runs when the form is filled.
        connect(CTeilungen, &QComboBox::currentIndexChanged, this, [this] { CTeilungenChange(); });
    }
    // Parenthesis.
    {
        QWidget* page = AddPage(QStringLiteral("Einklammerung"), QStringLiteral("Klammereinstellungen"));
        auto* grid = new QGridLayout(page);
        EinklammerungKlein = Check(page, "EinklammerungKlein", QStringLiteral("verkleinert"));
        grid->addWidget(EinklammerungKlein, 0, 0, 1, 3);
        EinklammerungAbstand = Spin(page, "EinklammerungAbstand");
        Row(grid, 1, QStringLiteral("Klammerabstand:"), EinklammerungAbstand);
        EinklammerungGroesse = Spin(page, "EinklammerungGroesse");
        Row(grid, 2, QStringLiteral("Klammergr\u00f6\u00dfe:"), EinklammerungGroesse, QStringLiteral("%"));
        // These two radios are the only ones placed directly on this page, so they form an
        // exclusive pair.
        REinklammerungRund = Radio(page, "REinklammerungRund", QStringLiteral("runde Klammer"));
        REinklammerungEckig = Radio(page, "REinklammerungEckig", QStringLiteral("eckige Klammer"));
        grid->addWidget(REinklammerungRund, 3, 0, 1, 3);
        grid->addWidget(REinklammerungEckig, 4, 0, 1, 3);
        grid->setRowStretch(5, 1);
    }
    // Hatching.
    {
        QWidget* page = AddPage(QStringLiteral("Schraffur"), QStringLiteral("Schraffureinstellungen"));
        auto* grid = new QGridLayout(page);
        SchraffurBreite = Spin(page, "SchraffurBreite");
        Row(grid, 0, QStringLiteral("Breite:"), SchraffurBreite, QStringLiteral("pt"));
        SchraffurHoehe = Spin(page, "SchraffurHoehe");
        Row(grid, 1, QStringLiteral("H\u00f6he:"), SchraffurHoehe, QStringLiteral("pt"));
        SchraffurFarbanzeige = Named(new QLabel(page), "SchraffurFarbanzeige");
        // The label acts only as a colour swatch. It has a fixed 40 x 20 size and a box frame, and
        // it fills its background so its palette colour is painted.
        SchraffurFarbanzeige->setFixedSize(40, 20);
        SchraffurFarbanzeige->setFrameShape(QFrame::Box);
        SchraffurFarbanzeige->setAutoFillBackground(true);
        BFarbe = Named(new QPushButton(QStringLiteral("Farbe"), page), "BFarbe");
        grid->addWidget(SchraffurFarbanzeige, 2, 0);
        grid->addWidget(BFarbe, 2, 1);
        grid->setRowStretch(3, 1);
        connect(BFarbe, &QPushButton::clicked, this, [this] { BFarbeClick(); });
    }
    // Lines with start and end.
    {
        QWidget* page = AddPage(QStringLiteral("StrichLang"), QStringLiteral("Stricheinstellungen"));
        auto* grid = new QGridLayout(page);
        StrichLangKlein = Check(page, "StrichLangKlein", QStringLiteral("verkleinert"));
        grid->addWidget(StrichLangKlein, 0, 0, 1, 2);
        StrichNummer = Spin(page, "StrichNummer");
        Row(grid, 1, QStringLiteral("Nummer:"), StrichNummer);
        // Eleven entries, with "keiner" at index 0. The index order is the order shown here.
        StrichZusatz = Combo(page, "StrichZusatz",
            { QStringLiteral("keiner"), QStringLiteral("ad. lib."), QStringLiteral("8va"), QStringLiteral("8vb"),
                QStringLiteral("15va"), QStringLiteral("15vb"), QStringLiteral("16va"), QStringLiteral("16vb"),
                QStringLiteral("Ped."), QStringLiteral("rit."), QStringLiteral("8") });
        LStrichZusatz = Row(grid, 2, QStringLiteral("Zusatz"), StrichZusatz);
        // StrichLinie and StrichAnfang stand side by side in row 3 as two independent radio
        // groups.
        StrichLinie = new TRadioGroup(QStringLiteral("StrichLinie"), QStringLiteral("Linie"), LineStyles, page);
        StrichAnfang = new TRadioGroup(QStringLiteral("StrichAnfang"), QStringLiteral("Anfang"),
            { QStringLiteral("normal"), QStringLiteral("Pfeilspitze"), QStringLiteral("senkrechter Strich") }, page);
        grid->addWidget(StrichLinie, 3, 0);
        grid->addWidget(StrichAnfang, 3, 1);
        grid->setRowStretch(4, 1);
    }
    // Bellows line.
    {
        QWidget* page = AddPage(QStringLiteral("Balgstrich"), QStringLiteral("Balgeinstellungen"));
        auto* grid = new QGridLayout(page);
        BalgstrichKlein = Check(page, "BalgstrichKlein", QStringLiteral("verkleinert"));
        CvertikalerStrich = Check(page, "CvertikalerStrich", QStringLiteral("Vertikaler Strich am Anfang / Ende"));
        BalgstrichAusfuehrung = new TRadioGroup(QStringLiteral("BalgstrichAusfuehrung"), QStringLiteral("Ausf\u00fchrung"),
            { QStringLiteral("fein"), QStringLiteral("dick"), QStringLiteral("fett"), QStringLiteral("sehr fett") }, page);
        grid->addWidget(BalgstrichKlein, 0, 0);
        grid->addWidget(CvertikalerStrich, 1, 0);
        grid->addWidget(BalgstrichAusfuehrung, 2, 0);
        grid->setRowStretch(3, 1);
    }
}

void TSymbolForm::BuildGlyphPages()
{
    // "Einstellungen": the page of arpeggio, hairpins and the glyph kinds.
    {
        // Index 1 is the "Einstellungen" page created in the constructor, right after the common
        // page.
        QWidget* page = PageControl1->widget(1);
        auto* grid = new QGridLayout(page);
        Klein = Check(page, "Klein", QStringLiteral("verkleinert"));
        grid->addWidget(Klein, 0, 0, 1, 2);
        CTypAnsicht = Named(new TGlyphComboBox(page), "CTypAnsicht");
        LTyp = Row(grid, 1, QStringLiteral("Typ:"), CTypAnsicht);
        laenge = Spin(page, "laenge");
        Llaenge = Row(grid, 2, QStringLiteral("L\u00e4nge:"), laenge);
        nummer = Spin(page, "nummer");
        Lnummer = Row(grid, 3, QStringLiteral("Nummer:"), nummer);
        Einklammern = Check(page, "Einklammern", QStringLiteral("einklammern"));
        grid->addWidget(Einklammern, 4, 0, 1, 2);
        Eingabe = Named(new QLineEdit(page), "Eingabe");
        // At most the five letters bytes 6 to 10 hold, and only the letters
        // the dynamics glyphs know.
        Eingabe->setMaxLength(5);
        // The validator has Eingabe as parent, so it is deleted together with the field.
        Eingabe->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[mfsprz]{0,5}")), Eingabe));
        LEingabe = Row(grid, 5, QStringLiteral("Zeichen:"), Eingabe);
        grid->setRowStretch(6, 1);
        grid->setColumnStretch(1, 1);
    }
    // Numbers.
    {
        QWidget* page = AddPage(QStringLiteral("Zahl"), QStringLiteral("Ziffern-Einstellungen"));
        auto* grid = new QGridLayout(page);
        ZahlKlein = Check(page, "ZahlKlein", QStringLiteral("verkleinert"));
        grid->addWidget(ZahlKlein, 0, 0, 1, 3);
        Ezahl = Named(new TEditZahl(page), "Ezahl");
        Row(grid, 1, QStringLiteral("Zahl:"), Ezahl);
        ZahlUmrahmung = new TRadioGroup(QStringLiteral("ZahlUmrahmung"), QStringLiteral("Umrahmung"),
            { QStringLiteral("keine"), QStringLiteral("rund"), QStringLiteral("eckig") }, page);
        ZahlZaehlung = new TRadioGroup(QStringLiteral("ZahlZaehlung"), QStringLiteral("Z\u00e4hlung"),
            { QStringLiteral("arabisch"), QStringLiteral("r\u00f6misch") }, page);
        ZahlAttribut = new TRadioGroup(QStringLiteral("ZahlAttribut"), QStringLiteral("Attribut"),
            { QStringLiteral("normal"), QStringLiteral("kursiv"), QStringLiteral("fett") }, page);
        auto* groups = new QHBoxLayout;
        groups->addWidget(ZahlUmrahmung);
        groups->addWidget(ZahlZaehlung);
        groups->addWidget(ZahlAttribut);
        grid->addLayout(groups, 2, 0, 1, 3);
        ZahlHintergrund = Check(page, "ZahlHintergrund", QStringLiteral("Hintergrund nicht transparent"));
        grid->addWidget(ZahlHintergrund, 3, 0, 1, 3);
        TZahlSchrift1 = Named(new QLabel(page), "TZahlSchrift1");
        // The font button is given the label next to it along with its parent.
        ZahlSchrift = new TFontButton(QStringLiteral("ZahlSchrift"), TZahlSchrift1, page);
        grid->addWidget(TZahlSchrift1, 4, 0, 1, 2);
        grid->addWidget(ZahlSchrift, 4, 2);
        // This hint explains why the number page offers a font label and button even though the
        // font is set for the whole work elsewhere in the program.
        auto* note = new QLabel(
            QStringLiteral("Die Schrift wird \u00fcber Extras / Schriften / Standardschriften / Zahlen f\u00fcr alle Ziffern "
                           "des Werks festgelegt"),
            page);
        note->setWordWrap(true);
        grid->addWidget(note, 5, 0, 1, 3);
        grid->setRowStretch(6, 1);
    }
    // Ornament.
    {
        QWidget* page = AddPage(QStringLiteral("Verzierung"), QStringLiteral("Verzierungseinstellungen"));
        auto* grid = new QGridLayout(page);
        VerzierungKlein = Check(page, "VerzierungKlein", QStringLiteral("verkleinert"));
        grid->addWidget(VerzierungKlein, 0, 0, 1, 2);
        CVerzierungTyp = Named(new TGlyphComboBox(page), "CVerzierungTyp");
        Row(grid, 1, QStringLiteral("Typ:"), CVerzierungTyp);
        const QStringList signs = { QStringLiteral("leer"), QStringLiteral("Doppelkreuz"), QStringLiteral("Kreuz"),
            QStringLiteral("Aufl\u00f6sung"), QStringLiteral("b-Vorzeichen"), QStringLiteral("Doppel-b") };
        VerzierungUeber = Combo(page, "VerzierungUeber", signs);
        Row(grid, 2, QStringLiteral("\u00fcber Symbol:"), VerzierungUeber);
        VerzierungUnter = Combo(page, "VerzierungUnter", signs);
        Row(grid, 3, QStringLiteral("unter Symbol:"), VerzierungUnter);
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(1, 1);
    }
}

void TSymbolForm::BuildTextPages()
{
    // Letter.
    {
        QWidget* page = AddPage(QStringLiteral("Buchstabe"), QStringLiteral("Buchstabeneinstellungen"));
        auto* grid = new QGridLayout(page);
        BuchstabeKlein = Check(page, "BuchstabeKlein", QStringLiteral("verkleinert"));
        CBuchstabeApostroph = Check(page, "CBuchstabeApostroph", QStringLiteral("Apostroph"));
        grid->addWidget(BuchstabeKlein, 0, 0);
        grid->addWidget(CBuchstabeApostroph, 0, 1);
        // The two character radios sit directly on the page, so choosing one unchecks the other.
        // The alignment radios live in their own box.
        RBuchstabeZNr = Radio(page, "RBuchstabeZNr", QStringLiteral("Zeichennr.:"));
        BuchstabeZNr = Spin(page, "BuchstabeZNr");
        RBuchstabeZ = Radio(page, "RBuchstabeZ", QStringLiteral("Zeichen:"));
        BuchstabeZ = Named(new QLineEdit(page), "BuchstabeZ");
        BuchstabeZ->setMaxLength(1);
        grid->addWidget(RBuchstabeZNr, 1, 0);
        grid->addWidget(BuchstabeZNr, 1, 1);
        grid->addWidget(RBuchstabeZ, 2, 0);
        grid->addWidget(BuchstabeZ, 2, 1);
        LbuchstabeVorschau = Named(new QLabel(page), "LbuchstabeVorschau");
        LbuchstabeVorschau->setMinimumSize(60, 60);
        LbuchstabeVorschau->setAlignment(Qt::AlignCenter);
        LbuchstabeVorschau->setFrameShape(QFrame::Box);
        grid->addWidget(LbuchstabeVorschau, 1, 2, 2, 1);
        // The table has 13 x 20 = 260 cells, one for each value of the loop below.
        Buchstaben = Named(new QTableWidget(13, 20, page), "Buchstaben");
        Buchstaben->horizontalHeader()->hide();
        Buchstaben->verticalHeader()->hide();
        Buchstaben->horizontalHeader()->setMinimumSectionSize(18);
        Buchstaben->horizontalHeader()->setDefaultSectionSize(22);
        Buchstaben->verticalHeader()->setMinimumSectionSize(18);
        Buchstaben->verticalHeader()->setDefaultSectionSize(22);
        Buchstaben->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Buchstaben->setSelectionMode(QAbstractItemView::SingleSelection);
        // The minimum size is 20 * 22 + 4 = 444 by 13 * 22 + 4 = 290 px. This fits every default
        // 22 px section plus 4 px.
        Buchstaben->setMinimumSize(20 * 22 + 4, 13 * 22 + 4);
        // Each code maps to row code / 20 and column code % 20. For example, 65 lands in row 3,
        // column 5 and 255 in row 12, column 15.
        for (int code = 0; code < 260; ++code) {
            // Codes 0 to 31 show a space; 32 to 255 show the character with that code.
            auto* item = new QTableWidgetItem(code < 256 ? QString(QChar(code >= 32 ? code : 32)) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            // Codes 256 to 259 only fill the last row. Their items get no flags, so they can
            // neither be selected nor edited.
            if (code >= 256)
                item->setFlags(Qt::NoItemFlags);
            Buchstaben->setItem(code / 20, code % 20, item);
        }
        grid->addWidget(Buchstaben, 3, 0, 1, 3);
        BuchstabeLinks = Radio(nullptr, "BuchstabeLinks", QStringLiteral("links"));
        BuchstabeZentriert = Radio(nullptr, "BuchstabeZentriert", QStringLiteral("zentriert"));
        BuchstabeRechts = Radio(nullptr, "BuchstabeRechts", QStringLiteral("rechts"));
        grid->addWidget(Box(page, "BuchstabeAusrichtung", QStringLiteral("Ausrichtung"),
                            { BuchstabeLinks, BuchstabeZentriert, BuchstabeRechts }),
            4, 0);
        BuchstabeHintergrund = Check(page, "BuchstabeHintergrund", QStringLiteral("Hintergrund nicht transparent"));
        grid->addWidget(BuchstabeHintergrund, 4, 1, 1, 2);
        BuchstabeSchrift1 = Named(new QLabel(page), "BuchstabeSchrift1");
        BuchstabeSchriftAendern = new TFontButton(QStringLiteral("BuchstabeSchriftAendern"), BuchstabeSchrift1, page);
        grid->addWidget(BuchstabeSchrift1, 5, 0, 1, 2);
        grid->addWidget(BuchstabeSchriftAendern, 5, 2);
        grid->setRowStretch(6, 1);
        connect(BuchstabeZ, &QLineEdit::textChanged, this, [this] { BuchstabeZChange(); });
        // Both the character field and the number field react to textChanged, so code that fills
        // one of them also triggers its handler.
        connect(BuchstabeZNr, &QLineEdit::textChanged, this, [this] { BuchstabeZNrChange(); });
        connect(Buchstaben, &QTableWidget::cellClicked, this, [this](int r, int c) { BuchstabenSelectCell(r, c); });
        // The callback ignores the font and id it is given and calls FillLetterFont. The word page
        // below stores them instead.
        BuchstabeSchriftAendern->OnChosen = [this](const TFontRec&, int) { FillLetterFont(); };
    }
    // Word.
    {
        QWidget* page = AddPage(QStringLiteral("Wort"), QStringLiteral("Wort-Einstellungen"));
        auto* grid = new QGridLayout(page);
        WortAuswahl = Named(new QComboBox(page), "WortAuswahl");
        // The combo is editable but NoInsert keeps typed text out of the item list.
        // currentTextChanged then fires on each keystroke.
        WortAuswahl->setEditable(true);
        WortAuswahl->setInsertPolicy(QComboBox::NoInsert);
        Row(grid, 0, QStringLiteral("Text:"), WortAuswahl);
        SWortliste = Named(new QPushButton(QStringLiteral("Wortliste aktiv"), page), "SWortliste");
        // Being checkable makes the button toggle between pressed and released on each click
        // before SWortlisteClick runs.
        SWortliste->setCheckable(true);
        grid->addWidget(SWortliste, 0, 2);
        WortKlein = Check(page, "WortKlein", QStringLiteral("verkleinert"));
        grid->addWidget(WortKlein, 1, 0, 1, 3);
        WortLinks = Radio(nullptr, "WortLinks", QStringLiteral("links"));
        WortZentriert = Radio(nullptr, "WortZentriert", QStringLiteral("zentriert"));
        WortRechts = Radio(nullptr, "WortRechts", QStringLiteral("rechts"));
        grid->addWidget(Box(page, "WortAusrichtung", QStringLiteral("Ausrichtung"), { WortLinks, WortZentriert, WortRechts }),
            2, 0);
        // The three frame radios get their own box, so the frame choice is independent of the
        // alignment and kind choices.
        Rrahmen0 = Radio(nullptr, "Rrahmen0", QStringLiteral("keine"));
        Rrahmen1 = Radio(nullptr, "Rrahmen1", QStringLiteral("eng"));
        Rrahmen2 = Radio(nullptr, "Rrahmen2", QStringLiteral("weit"));
        grid->addWidget(Box(page, "WortRahmen", QStringLiteral("Einrahmung:"), { Rrahmen0, Rrahmen1, Rrahmen2 }), 2, 1);
        RWortNormal = Radio(nullptr, "RWortNormal", QStringLiteral("normal"));
        RWortLiedtext = Radio(nullptr, "RWortLiedtext", QStringLiteral("Liedtext"));
        auto* kind = Box(page, "WortArt", QStringLiteral("Art"), { RWortNormal, RWortLiedtext });
        // The verse field is created inside the Art box and appended to that box's QVBoxLayout
        // below the two radios.
        WortStrophe = Spin(kind, "WortStrophe");
        auto* verse = new QHBoxLayout;
        verse->addWidget(new QLabel(QStringLiteral("Strophe Nr.:"), kind));
        verse->addWidget(WortStrophe);
        static_cast<QVBoxLayout*>(kind->layout())->addLayout(verse);
        grid->addWidget(kind, 2, 2);
        WortHintergrund = Check(page, "WortHintergrund", QStringLiteral("Hintergrund nicht transparent"));
        grid->addWidget(WortHintergrund, 3, 0, 1, 3);
        WortSchrift1 = Named(new QLabel(page), "WortSchrift1");
        WortSchriftAendern = new TFontButton(QStringLiteral("WortSchriftAendern"), WortSchrift1, page);
        grid->addWidget(WortSchrift1, 4, 0, 1, 2);
        grid->addWidget(WortSchriftAendern, 4, 2);
        grid->setRowStretch(5, 1);
        grid->setColumnStretch(1, 1);
        connect(SWortliste, &QPushButton::clicked, this, [this] { SWortlisteClick(); });
        connect(WortAuswahl, &QComboBox::currentTextChanged, this, [this] { WortAuswahlChange(); });
        // The chosen font and its id are kept in WordFont and WordFontId. The font button's label
        // is the only other record of the choice.
        WortSchriftAendern->OnChosen = [this](const TFontRec& font, int id) {
            WordFont = font;
            WordFontId = id;
        };
    }
    // Tempo mark.
    {
        QWidget* page = AddPage(QStringLiteral("Tempoangabe"), QStringLiteral("Tempoeinstellungen"));
        auto* grid = new QGridLayout(page);
        // One list serves both tempo combos, so the same index means the same note value on either
        // side of "entspricht".
        const QStringList values = { QStringLiteral("Ganze"), QStringLiteral("Halbe"), QStringLiteral("Viertel"),
            QStringLiteral("Achtel"), QStringLiteral("Sechzehntel") };
        TempoNotenwert1 = Combo(page, "TempoNotenwert1", values);
        TempoPunktiert1 = Check(page, "TempoPunktiert1", QStringLiteral("punktiert"));
        grid->addWidget(TempoNotenwert1, 0, 0);
        grid->addWidget(TempoPunktiert1, 0, 1);
        // RTempoSchlaege, RTempoNotenwert and RTempoOhne all sit directly on the page, so they
        // form one exclusive set of three.
        RTempoSchlaege = Radio(page, "RTempoSchlaege", QStringLiteral("Schl\u00e4ge/min"));
        TempoSchlaege = Spin(page, "TempoSchlaege");
        grid->addWidget(RTempoSchlaege, 1, 0);
        grid->addWidget(TempoSchlaege, 1, 1);
        RTempoNotenwert = Radio(page, "RTempoNotenwert", QStringLiteral("Notenwert"));
        grid->addWidget(RTempoNotenwert, 2, 0);
        grid->addWidget(new QLabel(QStringLiteral("entspricht"), page), 3, 0);
        TempoNotenwert2 = Combo(page, "TempoNotenwert2", values);
        TempoPunktiert2 = Check(page, "TempoPunktiert2", QStringLiteral("punktiert"));
        grid->addWidget(TempoNotenwert2, 4, 0);
        grid->addWidget(TempoPunktiert2, 4, 1);
        RTempoOhne = Radio(page, "RTempoOhne", QStringLiteral("keine Angabe"));
        grid->addWidget(RTempoOhne, 5, 0);
        TempoGroesse = Spin(page, "TempoGroesse");
        Row(grid, 6, QStringLiteral("Gr\u00f6\u00dfe:"), TempoGroesse, QStringLiteral("%"));
        TempoEingeklammert = Check(page, "TempoEingeklammert", QStringLiteral("eingeklammert"));
        grid->addWidget(TempoEingeklammert, 7, 0, 1, 2);
        grid->setRowStretch(8, 1);
    }
    // Catch element.
    {
        QWidget* page = AddPage(QStringLiteral("Fangelement"), QStringLiteral("Gliederungszeicheneinstellungen"));
        auto* grid = new QGridLayout(page);
        // Five entries; the index order is the order shown here.
        FangelementSymbol = Combo(page, "FangelementSymbol",
            { QStringLiteral("Gliederungszeichen"), QStringLiteral("Taktzahlen"), QStringLiteral("Pausenverschiebung"),
                QStringLiteral("Bogenende bei Zeilenende"), QStringLiteral("Bogenanfang bei Zeilenanfang") });
        grid->addWidget(new QLabel(QStringLiteral("Bestimmt Position von"), page), 0, 0);
        grid->addWidget(FangelementSymbol, 1, 0);
        grid->addWidget(new QLabel(QStringLiteral("im aktuellen Takt"), page), 2, 0);
        grid->setRowStretch(3, 1);
    }
}

void TSymbolForm::BuildChangePages()
{
    // Metre change.
    {
        QWidget* page = AddPage(QStringLiteral("Metrumwechsel"), QStringLiteral("Metrumeinstellungen"));
        auto* grid = new QGridLayout(page);
        MetrumKlein = Check(page, "MetrumKlein", QStringLiteral("verkleinert"));
        grid->addWidget(MetrumKlein, 0, 0, 1, 2);
        // The two number fields are stacked vertically in grid cell (1, 0), like the two parts of
        // a fraction.
        EMetrumZaehler = Named(new TEditZahl(page), "EMetrumZaehler");
        EMetrumNenner = Named(new TEditZahl(page), "EMetrumNenner");
        auto* fraction = new QVBoxLayout;
        fraction->addWidget(EMetrumZaehler);
        fraction->addWidget(EMetrumNenner);
        grid->addLayout(fraction, 1, 0);
        RMetrumBruch = Radio(nullptr, "RMetrumBruch", QStringLiteral("Metrum"));
        RMetrumC = Radio(nullptr, "RMetrumC", QStringLiteral("c"));
        RMetrumAllaBreveC = Radio(nullptr, "RMetrumAllaBreveC", QStringLiteral("C"));
        grid->addWidget(Box(page, "MetrumArt", QStringLiteral("Darstellung"), { RMetrumBruch, RMetrumC, RMetrumAllaBreveC }),
            1, 1);
        RNennerZiffer = Radio(nullptr, "RNennerZiffer", QStringLiteral("Ziffer"));
        RNennerSymbol = Radio(nullptr, "RNennerSymbol", QStringLiteral("Symbol"));
        RNennerVerbergen = Radio(nullptr, "RNennerVerbergen", QStringLiteral("verbergen"));
        grid->addWidget(Box(page, "Nenner", QStringLiteral("Nenner"), { RNennerZiffer, RNennerSymbol, RNennerVerbergen }), 2, 1);
        XKeinMetrum = Check(page, "XKeinMetrum", QStringLiteral("kein Metrum anzeigen"));
        grid->addWidget(XKeinMetrum, 3, 0, 1, 2);
        grid->setRowStretch(4, 1);
        // Only the c and alla breve radios have handlers; choosing the fraction form triggers no
        // code here.
        connect(RMetrumC, &QRadioButton::clicked, this, [this] { RMetrumCClick(); });
        connect(RMetrumAllaBreveC, &QRadioButton::clicked, this, [this] { RMetrumAllaBreveCClick(); });
    }
    // Clef change.
    {
        QWidget* page = AddPage(QStringLiteral("Schluesselwechsel"), QStringLiteral("Schl\u00fcsseleinstellungen"));
        auto* grid = new QGridLayout(page);
        XSchluesselwechselKlein = Check(page, "XSchluesselwechselKlein", QStringLiteral("verkleinertes Symbol"));
        grid->addWidget(XSchluesselwechselKlein, 0, 0);
        schluesselFrame1 = Named(new TschluesselFrame(page), "schluesselFrame1");
        // The clef frame is filled once, at construction time, with false as the argument.
        schluesselFrame1->FillClefBox(false);
        grid->addWidget(schluesselFrame1, 1, 0);
        grid->setRowStretch(2, 1);
    }
    // Key change.
    {
        QWidget* page = AddPage(QStringLiteral("Vorzeichenwechsel"), QStringLiteral("Vorzeicheneinstellungen"));
        auto* grid = new QGridLayout(page);
        XVorzeichenWechselKlein = Check(page, "XVorzeichenWechselKlein", QStringLiteral("verkleinertes Symbol"));
        grid->addWidget(XVorzeichenWechselKlein, 0, 0, 1, 3);
        SvorzB = Named(new QPushButton(QStringLiteral("b"), page), "SvorzB");
        SVorzK = Named(new QPushButton(QStringLiteral("#"), page), "SVorzK");
        SvorzB->setFixedWidth(32);
        SVorzK->setFixedWidth(32);
        // The range -7 to 7 gives 15 positions, one tick each. A page step of 1 makes a click on
        // the groove move one position.
        ZVorzeichen = Named(new QSlider(Qt::Horizontal, page), "ZVorzeichen");
        ZVorzeichen->setRange(-7, 7);
        ZVorzeichen->setPageStep(1);
        ZVorzeichen->setTickInterval(1);
        ZVorzeichen->setTickPosition(QSlider::TicksBelow);
        grid->addWidget(SvorzB, 1, 0);
        grid->addWidget(ZVorzeichen, 1, 1);
        grid->addWidget(SVorzK, 1, 2);
        zeilenimage = Named(new TKeySignaturePreview(page), "zeilenimage");
        grid->addWidget(zeilenimage, 2, 0, 1, 3);
        XAlteVorzAufloesen = Check(page, "XAlteVorzAufloesen", QStringLiteral("alte Vorzeichen aufl\u00f6sen"));
        grid->addWidget(XAlteVorzAufloesen, 3, 0, 1, 3);
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(1, 1);
        // The b and # buttons stand at the left and right ends of the slider in row 1.
        connect(SvorzB, &QPushButton::clicked, this, [this] { SvorzBClick(); });
        connect(SVorzK, &QPushButton::clicked, this, [this] { SVorzKClick(); });
        connect(ZVorzeichen, &QSlider::valueChanged, this, [this] {
            // Moving the slider chooses a key, also after a mixed start.
            ZVorzeichen->setTickPosition(QSlider::TicksBelow);
            DrawKeyPreview();
        });
        // Toggling the check box redraws the preview just as a slider move does.
        connect(XAlteVorzAufloesen, &QCheckBox::clicked, this, [this] { DrawKeyPreview(); });
    }
}

// Builds a read-only page of value labels. The loop keeps no pointer to them, and each label
// carries its object name.
void TSymbolForm::BuildInternalPage()
{
    QWidget* page = AddPage(QStringLiteral("TabSheet1"), QStringLiteral("intern"));
    auto* grid = new QGridLayout(page);
    int row = 0;
    // Nine rows, from n = 5 in row 0 to n = 13 in row 8. Each value label is named Ldyn5 to Ldyn13
    // to match its caption.
    for (int n = 5; n <= 13; ++n) {
        auto* label = new QLabel(page);
        label->setObjectName(QStringLiteral("Ldyn%1").arg(n));
        grid->addWidget(new QLabel(QStringLiteral("Byte %1:").arg(n), page), row, 0);
        grid->addWidget(label, row++, 1);
    }
    // These six labels follow in rows 9 to 14, and each caption is the label's own object name.
    for (const char* name : { "Lzaehlzeit", "LID", "LparentID", "Ldynhoehe", "Lnurlayout", "llayoutid" }) {
        auto* label = Named(new QLabel(page), name);
        grid->addWidget(new QLabel(QString::fromLatin1(name), page), row, 0);
        grid->addWidget(label, row++, 1);
    }
}

} // namespace mvd
