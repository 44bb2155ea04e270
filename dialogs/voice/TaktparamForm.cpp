/*
 * Builds and runs the bar-parameters dialog ("Taktparameter"), which edits the header copy BarCopy
 * and the shared text lines BarTexts of one bar. The constructor lays out six tabs and wires their
 * controls; FormShow fills every control from BarCopy while m_filling is set; StoreValues
 * validates the input and writes it back. Watch and Touch record which controls the user actually
 * changed, so StoreValues overwrites some fields (key, clef, outline mark, transposition key) only
 * when they were touched or already hold a value the control can show. The transposition tab links
 * a fixed table of transposing instruments to the key slider, the direction buttons and the octave
 * box, in both directions.
 */
#include "TaktparamForm.h"

#include "GliederungszeichenForm.h"

#include "Bar.h"
#include "ClefFrame.h"
#include "DialogKit.h"
#include "FontTable.h"
#include "Hooks.h"
#include "KeySignaturePreview.h"
#include "ParameterSet.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"
#include "WorkHeader.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

// Index into m_parameters.Stored that FormShow and HoehenautomatikClick read as the default hook
// height of a volta.
constexpr int VoltaHookHeightOffset = 1435;
// Upper bound on BarTexts in StoreValues; because VoltaText is one byte and 255 marks "no text",
// appended lines get indices 0 to 254 only.
constexpr int MaxTextLines = 255;

// Integer field limited to low..high, with its length capped at the digit count of high: 255
// allows 3 characters, 999999 allows 6.
QLineEdit* NumberEdit(QWidget* parent, const char* name, int low, int high)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QIntValidator(low, high, edit));
    edit->setMaxLength(static_cast<int>(QString::number(high).size()));
    return edit;
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Adds a new tab page with the given caption and returns that page, named.
QWidget* Page(QTabWidget* pages, const char* name, const QString& caption)
{
    return Named(pages->widget(pages->addTab(new QWidget(pages), caption)), name);
}

// Push button that stays down when clicked; used for the three volta strokes.
QPushButton* Toggle(QWidget* parent, const QString& caption, const char* name)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setCheckable(true);
    return button;
}

// Every numeric field in this dialog is read through this one conversion of the field's text.
int Number(const QLineEdit* edit)
{
    return StrToIntRounded(FromQString(edit->text()));
}

// Sketch of the volta as currently set on the form; it reads the form's controls on every paint,
// so it only needs update() calls, which the constructor connects to each control that changes it.
class TVoltaPreview : public QWidget {
public:
    explicit TVoltaPreview(Ttaktparamform* form)
        : QWidget(form)
        , m_form(form)
    {
        setMinimumSize(160, 70);
    }

protected:
    // Geometry: left hook at x 20 and right hook at width-20, both running down from y 20 by the
    // hook height; the top line runs from x 19 to width-21. At the minimum width of 160 the top
    // line spans 19 to 139 and the right hook sits at 140. The label starts at x 23 with its top 2
    // pixels below the top line.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(Qt::black, 2));
        // Either the automatic height (font size plus 2) or the number typed into HoeheHaus, see
        // PreviewHookHeight.
        const int h = m_form->PreviewHookHeight();
        if (m_form->StVo->isChecked())
            p.drawLine(20, 20, 20, 20 + h);
        if (m_form->StOb->isChecked())
            p.drawLine(19, 20, width() - 21, 20);
        if (m_form->StHi->isChecked())
            p.drawLine(width() - 20, 20, width() - 20, 20 + h);
        p.setFont(m_form->PreviewFont());
        p.drawText(QPoint(23, 22 + p.fontMetrics().ascent()), m_form->PreviewLabel());
    }

private:
    // Not owned; the form is the preview's first parent and outlives it.
    Ttaktparamform* m_form;
};

} // namespace

// Table of transposing instruments, built once on first use and shared by all dialogs. Each add
// call expands into one row per key, all with the same name, variant prefix and flags, so a name
// can own rows from several calls; Horn, for example, has rows with the "hoch " prefix and plain
// octave rows for C, H, B and A. The combo boxes show a row as variant plus key, so the Horn row
// with prefix "hoch " and key "C" appears as "hoch C", and a name, variant and key together pick
// one row.
const std::vector<TInstrumentTransRec>& InstrumentTable()
{
    static const std::vector<TInstrumentTransRec> table = [] {
        std::vector<TInstrumentTransRec> rows;
        const auto add = [&](const char* name, const char* variant, std::initializer_list<const char*> keys,
                             bool higher, bool octave) {
            for (const char* key : keys)
                rows.push_back({ name, variant, key, higher, octave });
        };
        // Higher marks rows that transpose upward; CInstrTransChange turns it into the "oben" or
        // "unten" button.
        add("Trompete", "", { "A", "B", "H", "C" }, false, false);
        add("Trompete", "", { "D", "Es", "E" }, true, false);
        add("Horn", "hoch ", { "C", "H", "B", "A" }, false, false);
        add("Horn", "", { "As", "G", "Fis", "F", "E", "Es", "D", "Des", "C", "H", "B", "A" }, false, true);
        add("Kornett", "", { "B", "A" }, false, false);
        add("Pikkolo-B\xFCgelhorn", "hoch ", { "B" }, true, false);
        add("Sopranino", "", { "Es" }, true, false);
        add("Fl\xFCgelhorn", "", { "B" }, false, false);
        add("Althorn", "tief ", { "Es", "F" }, false, false);
        add("Tenorhorn", "", { "B" }, false, true);
        add("Baryton", "", { "B" }, false, true);
        add("Klarinette", "", { "B", "A" }, false, false);
        add("Altfl\xF6te", "", { "G" }, false, false);
        return rows;
    }();
    return table;
}

// The 13 keys offered by ZInstrTonart, ordered by fifths. Slider value v shows KeyNames()[v-1],
// and the stored transposition key is 7-v: value 7 is "C" with key 0, value 1 is "Fis" with key 6,
// value 13 is "Ges" with key -6.
const std::array<const char*, 13>& KeyNames()
{
    static const std::array<const char*, 13> names
        = { "Fis", "H", "E", "A", "D", "G", "C", "F", "B", "Es", "As", "Des", "Ges" };
    return names;
}

// Returns an empty string when the metre is acceptable, otherwise the message to show. Both parts
// 0 (no metre) is accepted, only one of them 0 is rejected. The size test rounds 128 times
// numerator over denominator: 255/16 gives exactly 2040 and passes, 15/1 gives 1920 and passes,
// 16/1 gives 2048 and is rejected.
std::string MetreProblem(int numerator, int denominator)
{
    if ((numerator == 0) != (denominator == 0))
        return "Z\xE4hler und Nenner des Metrums m\xFCssen gr\xF6\xDF" "er als 0 sein!";
    if (denominator != 0 && std::nearbyint(numerator * 128.0 / denominator) > 2040)
        return "Metrum zu gro\xDF! Takte werden zu lang!";
    return {};
}

Ttaktparamform::Ttaktparamform(TWorkHeader& header, const TParameterSet& parameters, QWidget* parent)
    : TMvdDialog(parent)
    , m_header(header)
    , m_parameters(parameters)
{
    setObjectName(QStringLiteral("taktparamform"));
    setWindowTitle(QStringLiteral("Taktparameter"));
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->setMinimumWidth(Scaled(760));
    Body()->addWidget(PageControl1);

    // " Allgemein "
    QWidget* general = Page(PageControl1, "TabSheet1", QStringLiteral(" Allgemein "));
    auto* g = new QGridLayout(general);
    auto* metre = Named(new QGroupBox(QStringLiteral("Metrum"), general), "GMetrum");
    auto* m = new QGridLayout(metre);
    // Numerator and denominator accept 0 to 255, matching the byte fields StoreValues writes them
    // to.
    EMetrumZaehler = NumberEdit(metre, "EMetrumZaehler", 0, 255);
    EMetrumNenner = NumberEdit(metre, "EMetrumNenner", 0, 255);
    RMetrum = Named(new QRadioButton(QStringLiteral("Metrum"), metre), "RMetrum");
    RMetrumC = Named(new QRadioButton(QStringLiteral("c"), metre), "RMetrumC");
    RMetrumAllaBreveC = Named(new QRadioButton(QStringLiteral("C"), metre), "RMetrumAllaBreveC");
    XKeinMetrum = Named(new QCheckBox(QStringLiteral("kein Metrum anzeigen"), metre), "XKeinMetrum");
    m->addWidget(EMetrumZaehler, 0, 0);
    m->addWidget(new QLabel(QStringLiteral("/"), metre), 0, 1);
    m->addWidget(EMetrumNenner, 0, 2);
    m->addWidget(RMetrum, 1, 0);
    m->addWidget(RMetrumC, 1, 1);
    m->addWidget(RMetrumAllaBreveC, 1, 2);
    m->addWidget(XKeinMetrum, 2, 0, 1, 3);
    auto* denominatorGroup = Named(new QWidget(metre), "GNenner");
    auto* dn = new QHBoxLayout(denominatorGroup);
    dn->setContentsMargins(0, 0, 0, 0);
    dn->addWidget(new QLabel(QStringLiteral("Nenner:"), denominatorGroup));
    // The position of a button in RNenner is the value stored in DenominatorDisplay, and the
    // reverse on FormShow.
    const char* denominatorNames[3] = { "RNennerZiffer", "RNennerSymbol", "RNennerVerbergen" };
    const QString denominatorCaptions[3]
        = { QStringLiteral("Ziffer"), QStringLiteral("Symbol"), QStringLiteral("verbergen") };
    for (size_t i = 0; i < 3; ++i) {
        RNenner[i] = Named(new QRadioButton(denominatorCaptions[i], denominatorGroup), denominatorNames[i]);
        dn->addWidget(RNenner[i]);
    }
    m->addWidget(denominatorGroup, 3, 0, 1, 3);
    g->addWidget(metre, 0, 0);
    Vorzeichen = Named(new QGroupBox(QStringLiteral(" Vorzeichen "), general), "Vorzeichen");
    auto* k = new QGridLayout(Vorzeichen);
    zeilenimage = Named(new TKeySignaturePreview(Vorzeichen), "zeilenimage");
    ZVorzeichen = Named(new QSlider(Qt::Horizontal, Vorzeichen), "ZVorzeichen");
    // The slider counts accidentals from -7 to 7; the bar stores the value plus 8, so 1 to 15.
    ZVorzeichen->setRange(-7, 7);
    ZVorzeichen->setMinimumWidth(120);
    SvorzB = Named(new QPushButton(QStringLiteral("b"), Vorzeichen), "SvorzB");
    SVorzK = Named(new QPushButton(QStringLiteral("#"), Vorzeichen), "SVorzK");
    k->addWidget(zeilenimage, 0, 0, 1, 3);
    k->addWidget(SvorzB, 1, 0);
    k->addWidget(ZVorzeichen, 1, 1);
    k->addWidget(SVorzK, 1, 2);
    g->addWidget(Vorzeichen, 0, 1);
    auto* lines = Named(new QGroupBox(QStringLiteral(" Linien "), general), "GLinien");
    auto* l = new QVBoxLayout(lines);
    CLinien = Named(new QComboBox(lines), "CLinien");
    // The item index is stored as StaffLines; only index 0 ("normal") lets DrawKeyPreview show the
    // key signature group.
    CLinien->addItems({ QStringLiteral("normal"), QStringLiteral("Rhythmus 1zg"), QStringLiteral("Schlag 2zg"),
        QStringLiteral("3 zeilig"), QStringLiteral("4 zeilig"), QStringLiteral("Tabulatur 6zg"),
        QStringLiteral("7 zeilig"), QStringLiteral("keine"), QStringLiteral("TAB Clubmodell normal"),
        QStringLiteral("TAB Clubmodell weit") });
    l->addWidget(CLinien);
    g->addWidget(lines, 1, 0);
    schluesselFrame1 = Named(new TschluesselFrame(general), "schluesselFrame1");
    schluesselFrame1->FillClefBox(false);
    g->addWidget(schluesselFrame1, 1, 1, 2, 1);
    auto* section = Named(new QGroupBox(QStringLiteral(" Optionen des Satzanfangs "), general), "GSatzanfang");
    auto* s = new QGridLayout(section);
    XSatzanfang = Named(new QCheckBox(QStringLiteral("&Satzanfang"), general), "XSatzanfang");
    const char* optionNames[3] = { "XTaktzaehlungWeiter", "XVorzeichenWeiter", "XMetrumWeiter" };
    const QString optionCaptions[3] = { QStringLiteral("Taktz\u00e4hlung weiterf\u00fchren"),
        QStringLiteral("Vorzeichen weiterf\u00fchren"), QStringLiteral("Metrum weiterf\u00fchren") };
    // SatzOptionen[i] corresponds to bit i+1 of SectionFlags (values 2, 4 and 8); bit 0 is
    // XSatzanfang itself.
    for (size_t i = 0; i < 3; ++i) {
        SatzOptionen[i] = Named(new QCheckBox(optionCaptions[i], section), optionNames[i]);
        s->addWidget(SatzOptionen[i], static_cast<int>(i), 0, 1, 4);
    }
    // Tempo field; Lnenn between the labels shows the denominator the bar had when the dialog
    // opened, so the row reads as beats of that note value per minute.
    Emetronom = NumberEdit(section, "Emetronom", 0, 999);
    Lnenn = Named(new QLabel(section), "Lnenn");
    s->addWidget(new QLabel(QStringLiteral("Metronom"), section), 3, 0);
    s->addWidget(new QLabel(QStringLiteral(" 1 "), section), 3, 1);
    s->addWidget(Lnenn, 3, 2);
    s->addWidget(Emetronom, 3, 3);
    s->addWidget(new QLabel(QStringLiteral("pro Minute"), section), 3, 4);
    g->addWidget(XSatzanfang, 2, 0);
    g->addWidget(section, 3, 0);
    Lsatznr = Named(new QLabel(general), "Lsatznr");
    g->addWidget(Lsatznr, 3, 1);
    auto* note1 = new QLabel(QStringLiteral("\u00c4nderungen an Metrum, Schl\u00fcssel und Vorzeichen sind nur m\u00f6glich, wenn "
                                            "der Takt \"Satzanfang\" ist!"),
        general);
    note1->setWordWrap(true);
    g->addWidget(note1, 4, 0, 1, 2);
    LVorlage1 = new QLabel(QStringLiteral("\u00c4nderungen am Metrum sind nur \u00fcber die Vorlagestimme m\u00f6glich!"), general);
    g->addWidget(LVorlage1, 5, 0, 1, 2);

    // " Zählung "
    QWidget* counting = Page(PageControl1, "TabSheet2", QStringLiteral(" Z\u00e4hlung "));
    auto* c = new QGridLayout(counting);
    LMusZaehlung = new QLabel(QStringLiteral("Musikalische Z\u00e4hlung #"), counting);
    EMusZaehlung = NumberEdit(counting, "EMusZaehlung", 1, 999999);
    XNichtMitzaehlen = Named(new QCheckBox(QStringLiteral("Takt nicht mitz\u00e4hlen"), counting), "XNichtMitzaehlen");
    Cauftakt = Named(new QCheckBox(QStringLiteral("Takt ist nicht vollst\u00e4ndig (Auftakt, Schlu\u00dftakt)"), counting),
        "Cauftakt");
    // Outline mark number 0 to 99; stored values above 99 are shown as an empty field.
    EGliederungszeichen = NumberEdit(counting, "EGliederungszeichen", 0, 99);
    LGliederungszeichen = Named(new QLabel(counting), "LGliederungszeichen");
    BGliederung = Named(new QPushButton(QStringLiteral("Gliederungszeichen\u00fcbersicht"), counting), "BGliederung");
    // Keeps the button from becoming the dialog's default button, so Enter in a field does not
    // open the outline overview.
    BGliederung->setAutoDefault(false);
    connect(BGliederung, &QPushButton::clicked, this, [this] { BGliederungClick(); });
    Emarker = Named(new QLineEdit(counting), "Emarker");
    Emarker->setMaxLength(MaxMarkerLength);
    Lsatznr2 = Named(new QLabel(counting), "Lsatznr2");
    c->addWidget(LMusZaehlung, 0, 0);
    c->addWidget(EMusZaehlung, 0, 1);
    c->addWidget(XNichtMitzaehlen, 1, 0, 1, 3);
    c->addWidget(Cauftakt, 2, 0, 1, 3);
    c->addWidget(new QLabel(QStringLiteral("Gliederungszeichen Nr.:"), counting), 3, 0);
    c->addWidget(EGliederungszeichen, 3, 1);
    c->addWidget(LGliederungszeichen, 3, 2);
    c->addWidget(BGliederung, 4, 0, 1, 3);
    c->addWidget(new QLabel(QStringLiteral("Marker"), counting), 5, 0);
    c->addWidget(Emarker, 5, 1, 1, 2);
    c->addWidget(new QLabel(QStringLiteral("Aktueller Takt steht in Satznummer"), counting), 6, 0);
    c->addWidget(Lsatznr2, 6, 1);
    LVorlage2 = new QLabel(
        QStringLiteral("\u00c4nderungen an der Taktz\u00e4hlung und Gliederung sind nur \u00fcber die Vorlagestimme m\u00f6glich!"),
        counting);
    c->addWidget(LVorlage2, 7, 0, 1, 3);
    c->setRowStretch(8, 1);

    // " Transposition "
    QWidget* transposition = Page(PageControl1, "TabSheet4", QStringLiteral(" Transposition "));
    auto* t = new QGridLayout(transposition);
    CInstrument = Named(new QComboBox(transposition), "CInstrument");
    CInstrTrans = Named(new QComboBox(transposition), "CInstrTrans");
    // Each instrument name is listed once, in the order of its first row in the table.
    for (const TInstrumentTransRec& row : InstrumentTable())
        if (CInstrument->findText(ToQString(row.Name)) < 0)
            CInstrument->addItem(ToQString(row.Name));
    auto* direction = Named(new QGroupBox(QStringLiteral("nach"), transposition), "RTranspositionRichtung");
    auto* dl = new QHBoxLayout(direction);
    RTranspositionOben = Named(new QRadioButton(QStringLiteral("oben"), direction), "RTranspositionOben");
    RTranspositionUnten = Named(new QRadioButton(QStringLiteral("unten"), direction), "RTranspositionUnten");
    dl->addWidget(RTranspositionOben);
    dl->addWidget(RTranspositionUnten);
    XOktaviert = Named(new QCheckBox(QStringLiteral("oktaviert"), transposition), "XOktaviert");
    ZInstrTonart = Named(new QSlider(Qt::Horizontal, transposition), "ZInstrTonart");
    // Slider positions 1 to 13 index KeyNames() one-based.
    ZInstrTonart->setRange(1, 13);
    LInstrTonart = Named(new QLabel(transposition), "LInstrTonart");
    t->addWidget(new QLabel(QStringLiteral("Instrument"), transposition), 0, 0);
    t->addWidget(CInstrument, 0, 1);
    t->addWidget(CInstrTrans, 0, 2);
    t->addWidget(direction, 1, 0, 1, 2);
    t->addWidget(XOktaviert, 1, 2);
    t->addWidget(new QLabel(QStringLiteral("zum Beispiel:"), transposition), 2, 0);
    t->addWidget(ZInstrTonart, 2, 1);
    t->addWidget(LInstrTonart, 2, 2);
    t->setRowStretch(3, 1);

    // " Taktstriche "
    QWidget* barlines = Page(PageControl1, "TabSheet5", QStringLiteral(" Taktstriche "));
    auto* b = new QGridLayout(barlines);
    auto* startGroup = Named(new QGroupBox(QStringLiteral("Taktanfang"), barlines), "GTaktanfang");
    auto* sg = new QGridLayout(startGroup);
    const QString startCaptions[4] = { QStringLiteral("offen (normal)"), QStringLiteral("Wiederholung"),
        QStringLiteral("einfach"), QStringLiteral("Wiederholung d\u00fcnn") };
    for (int i = 0; i < 4; ++i) {
        // The position in Tavo is the StartBarline value; clicking a kind loads that kind's
        // default spacing through SetTavoClick.
        Tavo[static_cast<size_t>(i)] = new QRadioButton(startCaptions[i], startGroup);
        Tavo[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Tavo%1").arg(i + 1));
        sg->addWidget(Tavo[static_cast<size_t>(i)], i, 0);
        connect(Tavo[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { SetTavoClick(i); });
    }
    // Spacing fields: before, scaled and after; the bar keeps them at spacing indices 0, 2 and 1,
    // in that order.
    ETVfpL = NumberEdit(startGroup, "ETVfpL", 0, 255);
    ETVfp = NumberEdit(startGroup, "ETVfp", 0, 255);
    ETVfpR = NumberEdit(startGroup, "ETVfpR", 0, 255);
    sg->addWidget(new QLabel(QStringLiteral("Fester Platz davor"), startGroup), 4, 0);
    sg->addWidget(ETVfpL, 4, 1);
    sg->addWidget(new QLabel(QStringLiteral("Skalierter Platz"), startGroup), 5, 0);
    sg->addWidget(ETVfp, 5, 1);
    sg->addWidget(new QLabel(QStringLiteral("Fester Platz dahinter"), startGroup), 6, 0);
    sg->addWidget(ETVfpR, 6, 1);
    auto* endGroup = Named(new QGroupBox(QStringLiteral("Taktende"), barlines), "GTaktende");
    auto* eg = new QGridLayout(endGroup);
    const QString endCaptions[8] = { QStringLiteral("offen"), QStringLiteral("einfach (normal)"),
        QStringLiteral("doppelt"), QStringLiteral("Wiederholung"), QStringLiteral("Ende"), QStringLiteral("Segno"),
        QStringLiteral("gestrichelt"), QStringLiteral("Wiederholung d\u00fcnn") };
    for (int i = 0; i < 8; ++i) {
        // The position in Tahi is the EndBarline value, and clicking a kind loads its default
        // spacing through SetTahiClick.
        Tahi[static_cast<size_t>(i)] = new QRadioButton(endCaptions[i], endGroup);
        Tahi[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Tahi%1").arg(i + 1));
        eg->addWidget(Tahi[static_cast<size_t>(i)], i, 0);
        connect(Tahi[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { SetTahiClick(i); });
    }
    ETHfpL = NumberEdit(endGroup, "ETHfpL", 0, 255);
    ETHfp = NumberEdit(endGroup, "ETHfp", 0, 255);
    ETHfpR = NumberEdit(endGroup, "ETHfpR", 0, 255);
    eg->addWidget(new QLabel(QStringLiteral("Fester Platz davor"), endGroup), 8, 0);
    eg->addWidget(ETHfpL, 8, 1);
    eg->addWidget(new QLabel(QStringLiteral("Skalierter Platz"), endGroup), 9, 0);
    eg->addWidget(ETHfp, 9, 1);
    eg->addWidget(new QLabel(QStringLiteral("Fester Platz dahinter"), endGroup), 10, 0);
    eg->addWidget(ETHfpR, 10, 1);
    b->addWidget(startGroup, 0, 0);
    b->addWidget(endGroup, 0, 1);
    LVorlage3 = new QLabel(
        QStringLiteral("\u00c4nderungen am voderen Taktstrich sind nur \u00fcber die Vorlagestimme m\u00f6glich!"), barlines);
    b->addWidget(LVorlage3, 1, 0, 1, 2);

    // " Haus "
    QWidget* volta = Page(PageControl1, "TabSheet6", QStringLiteral(" Haus "));
    auto* h = new QGridLayout(volta);
    // The three strokes are bits 0, 1 and 2 of Volta (left hook, top line, right hook).
    StVo = Toggle(volta, QStringLiteral("|"), "StVo");
    StOb = Toggle(volta, QStringLiteral("\u2014"), "StOb");
    StHi = Toggle(volta, QStringLiteral("|"), "StHi");
    auto* strokes = new QHBoxLayout;
    strokes->addWidget(StVo);
    strokes->addWidget(StOb);
    strokes->addWidget(StHi);
    h->addLayout(strokes, 0, 0, 1, 2);
    auto* labelGroup = Named(new QGroupBox(QStringLiteral("Beschriftung"), volta), "GBeschriftung");
    auto* lg = new QGridLayout(labelGroup);
    const char* labelNames[4] = { "RHausOhne", "RHaus1", "RHaus2", "RHausText" };
    const QString labelCaptions[4] = { QStringLiteral("ohne Beschriftung"), QStringLiteral("1."), QStringLiteral("2."),
        QStringLiteral("Text:") };
    // The position in RHausLabel is stored in bits 3 and 4 of Volta; index 3 uses the custom text
    // in EHauswort.
    for (size_t i = 0; i < 4; ++i) {
        RHausLabel[i] = Named(new QRadioButton(labelCaptions[i], labelGroup), labelNames[i]);
        lg->addWidget(RHausLabel[i], static_cast<int>(i), 0);
    }
    EHauswort = Named(new QLineEdit(labelGroup), "EHauswort");
    // A custom volta text is kept as one of the bar text lines, so it has their length limit.
    EHauswort->setMaxLength(static_cast<int>(MaxBarTextLineLength));
    lg->addWidget(EHauswort, 3, 1);
    h->addWidget(labelGroup, 1, 0, 1, 2);
    BSchrift = Named(new QPushButton(QStringLiteral("Schrift"), volta), "BSchrift");
    LSchrift = Named(new QLabel(volta), "LSchrift");
    h->addWidget(BSchrift, 2, 0);
    h->addWidget(LSchrift, 2, 1);
    HoeheUeberZeile = NumberEdit(volta, "HoeheUeberZeile", 0, 200);
    HoeheHaus = NumberEdit(volta, "HoeheHaus", 0, 200);
    Hoehenautomatik = Named(new QCheckBox(QStringLiteral("automatisch ermitteln"), volta), "Hoehenautomatik");
    h->addWidget(new QLabel(QStringLiteral("H\u00f6he \u00fcber der Zeile:"), volta), 3, 0);
    h->addWidget(HoeheUeberZeile, 3, 1);
    h->addWidget(new QLabel(QStringLiteral("H\u00f6he des Hauses:"), volta), 4, 0);
    h->addWidget(HoeheHaus, 4, 1);
    h->addWidget(Hoehenautomatik, 5, 1);
    const char* voltaNames[4] = { "BHaus1", "BHaus2", "BHausmitte", "BHausLoeschen" };
    const QString voltaCaptions[4] = { QStringLiteral("Haus 1"), QStringLiteral("Haus 2"), QStringLiteral("Hausmitte"),
        QStringLiteral("Haus l\u00f6schen") };
    auto* voltaButtons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        HausButtons[static_cast<size_t>(i)] = Named(new QPushButton(voltaCaptions[i], volta), voltaNames[i]);
        voltaButtons->addWidget(HausButtons[static_cast<size_t>(i)]);
        // The four buttons pass 1 to 4 to VoltaButton, which sets strokes, label and automatic
        // height in one step.
        connect(HausButtons[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { VoltaButton(i + 1); });
    }
    h->addLayout(voltaButtons, 6, 0, 1, 2);
    // Created with the form as parent because the preview takes the form in its constructor, then
    // moved onto the volta page for layout.
    vorschaubox = Named(new TVoltaPreview(this), "vorschaubox");
    vorschaubox->setParent(volta);
    h->addWidget(vorschaubox, 0, 2, 7, 1);
    LVorlage4 = new QLabel(
        QStringLiteral("Prinzipielle \u00c4nderungen am Haus sind nur \u00fcber die Vorlagestimme m\u00f6glich!"), volta);
    h->addWidget(LVorlage4, 7, 0, 1, 3);

    // "Wiedergabe"
    QWidget* playback = Page(PageControl1, "TabSheet3", QStringLiteral("Wiedergabe"));
    auto* w = new QGridLayout(playback);
    w->addWidget(new QLabel(QStringLiteral("Normale Wiederholungen und H\u00e4user werden automatisch ber\u00fccksichtigt"), playback),
        0, 0, 1, 5);
    auto* intro = new QLabel(QStringLiteral("F\u00fcr die Abspielfolge (Da Capo, Segno, Kopf-Kopf, ...) k\u00f6nnen bedingte "
                                            "Sprunganweisungen festgelegt werden:"),
        playback);
    intro->setWordWrap(true);
    w->addWidget(intro, 1, 0, 1, 5);
    // Three conditional jump rows. FormShow and StoreValues pack each row into Conditions[i]: bit
    // 0 is the check box, the bits above hold the index of the chosen pass.
    for (int i = 0; i < 3; ++i) {
        const size_t n = static_cast<size_t>(i);
        Cbed[n] = new QCheckBox(QStringLiteral("Es folgt"), playback);
        Cbed[n]->setObjectName(QStringLiteral("Cbed%1").arg(i + 1));
        Edurchspiel[n] = new QLineEdit(playback);
        Edurchspiel[n]->setObjectName(QStringLiteral("Edurchspiel%1").arg(i + 1));
        Edurchspiel[n]->setMaxLength(20);
        Cdurchspiel[n] = new QComboBox(playback);
        Cdurchspiel[n]->setObjectName(QStringLiteral("Cdurchspiel%1").arg(i + 1));
        for (int p = 1; p <= 6; ++p)
            Cdurchspiel[n]->addItem(QStringLiteral("bei Durchspiel %1").arg(p));
        Wdurchspiel[n] = new QCheckBox(QStringLiteral("Wiederholungen nun ber\u00fccksichtigen"), playback);
        Wdurchspiel[n]->setObjectName(QStringLiteral("Wdurchspiel%1").arg(i + 1));
        w->addWidget(Cbed[n], 2 + i, 0);
        w->addWidget(new QLabel(QStringLiteral("Takt \u00a7"), playback), 2 + i, 1);
        w->addWidget(Edurchspiel[n], 2 + i, 2);
        w->addWidget(Cdurchspiel[n], 2 + i, 3);
        w->addWidget(Wdurchspiel[n], 2 + i, 4);
        connect(Cbed[n], &QCheckBox::clicked, this, [this] { CbedClick(); });
    }
    w->addWidget(new QLabel(QStringLiteral("Takt \u00a70 wird als Fine interpretiert (Ende der Wiedergabe)"), playback),
        5, 0, 1, 5);
    w->setRowStretch(6, 1);

    connect(XSatzanfang, &QCheckBox::clicked, this, [this] { XSatzanfangClick(); });
    // Choosing "c" writes 4/4 into the metre fields and "C" writes 2/2; m_settingMetre stays set
    // meanwhile so SetTavoClick and SetTahiClick return early.
    connect(RMetrumC, &QRadioButton::clicked, this, [this] {
        m_settingMetre = true;
        EMetrumZaehler->setText(QStringLiteral("4"));
        EMetrumNenner->setText(QStringLiteral("4"));
        m_settingMetre = false;
    });
    connect(RMetrumAllaBreveC, &QRadioButton::clicked, this, [this] {
        m_settingMetre = true;
        EMetrumZaehler->setText(QStringLiteral("2"));
        EMetrumNenner->setText(QStringLiteral("2"));
        m_settingMetre = false;
    });
    // The b and # buttons step the slider by one accidental; the slider's range stops them at -7
    // and 7.
    connect(SvorzB, &QPushButton::clicked, this, [this] { ZVorzeichen->setValue(ZVorzeichen->value() - 1); });
    connect(SVorzK, &QPushButton::clicked, this, [this] { ZVorzeichen->setValue(ZVorzeichen->value() + 1); });
    connect(ZVorzeichen, &QSlider::valueChanged, this, [this] { DrawKeyPreview(); });
    connect(CLinien, &QComboBox::currentIndexChanged, this, [this] { DrawKeyPreview(); });
    connect(schluesselFrame1->schluesselBox, &QComboBox::currentIndexChanged, this, [this] { DrawKeyPreview(); });
    // The label beside the outline mark number follows the field as it is typed.
    connect(EGliederungszeichen, &QLineEdit::textChanged, this, [this] {
        LGliederungszeichen->setText(ToQString(OutlineMarkText(Number(EGliederungszeichen))));
    });
    // Hides the bar number and its label while the bar is not counted. It is also connected to
    // Cauftakt, where it just re-applies the state of XNichtMitzaehlen.
    const auto countingClick = [this] {
        LMusZaehlung->setVisible(!XNichtMitzaehlen->isChecked());
        EMusZaehlung->setVisible(!XNichtMitzaehlen->isChecked());
    };
    connect(XNichtMitzaehlen, &QCheckBox::toggled, this, countingClick);
    // A bar counted again takes the number the count gives it, so that the
    // field is never left empty, which would read as "not counted".
    connect(XNichtMitzaehlen, &QCheckBox::toggled, this, [this](bool uncounted) {
        // Skipped while filling, so FormShow's own setChecked leaves the field as loaded; the
        // number comes from NextBarNumber when the voice is known, else from the bar position, and
        // is at least 1.
        if (uncounted || m_filling || !EMusZaehlung->text().trimmed().isEmpty())
            return;
        const int number
            = VoiceIndex >= 0 ? NextBarNumber(VoiceIndex, BarIndex, BarCopy.Volta) : BarIndex + 1;
        EMusZaehlung->setText(QString::number(std::max(1, number)));
    });
    connect(Cauftakt, &QCheckBox::toggled, this, countingClick);
    // Typing a text selects the "Text:" label and redraws the sketch.
    connect(EHauswort, &QLineEdit::textEdited, this, [this] {
        RHausLabel[3]->setChecked(true);
        vorschaubox->update();
    });
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*> { StVo, StOb, StHi, RHausLabel[0],
             RHausLabel[1], RHausLabel[2], RHausLabel[3] })
        connect(button, &QAbstractButton::toggled, vorschaubox, qOverload<>(&QWidget::update));
    connect(HoeheHaus, &QLineEdit::textChanged, vorschaubox, qOverload<>(&QWidget::update));
    connect(Hoehenautomatik, &QCheckBox::clicked, this, [this] { HoehenautomatikClick(); });
    connect(BSchrift, &QPushButton::clicked, this, [this] { BSchriftClick(); });
    connect(CInstrument, &QComboBox::activated, this, [this] { CInstrumentClick(); });
    connect(CInstrTrans, &QComboBox::activated, this, [this] { CInstrTransChange(); });
    // The label always follows the slider, but the instrument boxes are re-derived only when the
    // user moves it (slider has focus, not filling); this stops CInstrTransChange, which sets the
    // slider itself, from clearing the boxes the user just chose.
    connect(ZInstrTonart, &QSlider::valueChanged, this, [this] {
        LInstrTonart->setText(QStringLiteral("in ") + ToQString(KeyNames()[static_cast<size_t>(ZInstrTonart->value() - 1)]));
        if (!m_filling && ZInstrTonart->hasFocus())
            SelectTransposingInstrument();
    });
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*> { RTranspositionOben, RTranspositionUnten, XOktaviert })
        connect(button, &QAbstractButton::clicked, this, [this] { SelectTransposingInstrument(); });
    // Controls whose changes StoreValues asks about through Touched().
    for (QObject* control : std::initializer_list<QObject*> { ZVorzeichen, CLinien, schluesselFrame1->schluesselBox,
             schluesselFrame1->Nach_oben_oktaviert, schluesselFrame1->nach_unten_oktaviert, EGliederungszeichen,
             ZInstrTonart, RTranspositionOben, RTranspositionUnten, XOktaviert, EMusZaehlung })
        Watch(control);
    for (QRadioButton* radio : Tavo)
        Watch(radio);
    for (QRadioButton* radio : Tahi)
        Watch(radio);
    for (QRadioButton* radio : RNenner)
        Watch(radio);
    for (QRadioButton* radio : { RMetrum, RMetrumC, RMetrumAllaBreveC })
        Watch(radio);
}

// Connects the change signal that fits the control's type to Touch; check boxes and radio buttons
// fall under QAbstractButton. A control of any other type gets no connection and never counts as
// touched.
void Ttaktparamform::Watch(QObject* control)
{
    if (auto* slider = qobject_cast<QSlider*>(control))
        connect(slider, &QSlider::valueChanged, this, [this, control] { Touch(control); });
    else if (auto* box = qobject_cast<QComboBox*>(control))
        connect(box, &QComboBox::currentIndexChanged, this, [this, control] { Touch(control); });
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::toggled, this, [this, control] { Touch(control); });
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, [this, control] { Touch(control); });
}

void Ttaktparamform::Touch(QObject* control)
{
    // Changes made while the dialog fills its controls are not recorded, so only the user's edits,
    // and the explicit Touch calls in CInstrTransChange, mark a control.
    if (!m_filling)
        m_touched.insert(control);
}

// Automatic height is the volta font size plus 2, so a 12 point font gives 14; the size was capped
// at 200 by ShowFontName.
int Ttaktparamform::PreviewHookHeight() const
{
    if (Hoehenautomatik->isChecked())
        return m_voltaFontSize + 2;
    return Number(HoeheHaus);
}

// Text drawn by the preview: "1.", "2.", the custom text, or nothing.
QString Ttaktparamform::PreviewLabel() const
{
    if (RHausLabel[1]->isChecked())
        return QStringLiteral("1.");
    if (RHausLabel[2]->isChecked())
        return QStringLiteral("2.");
    if (RHausLabel[3]->isChecked())
        return EHauswort->text();
    return QString();
}

// Looks up the bar's text font in the work's font table and shows it. m_voltaFontSize takes the
// absolute font size capped at 200; the preview font is clamped to 6 to 40 points and the label's
// font to at most 14. A size of -48 gives 48 for the height, a 40 point preview and a 14 point
// label. With an empty table the label is cleared, the size becomes 0 and m_voltaFont keeps its
// previous value.
void Ttaktparamform::ShowFontName()
{
    const int entry = FindFontEntryById(m_header, BarCopy.TextFont);
    if (m_header.FontTable.empty()) {
        LSchrift->setText(QString());
        m_voltaFontSize = 0;
        return;
    }
    const TFontRec& font = m_header.FontTable[static_cast<size_t>(entry)].Font;
    m_voltaFontSize = static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(font.Size)), 200));
    LSchrift->setText(ToQString(DescribeFontRec(font)));
    m_voltaFont = QFont(ToQString(font.Name));
    m_voltaFont.setPointSize(static_cast<int>(std::clamp<int64_t>(std::abs(static_cast<int64_t>(font.Size)), 6, 40)));
    m_voltaFont.setItalic(font.Italic != 0);
    m_voltaFont.setBold(font.Bold != 0);
    // The label names the font in its face, at a size the page has room for.
    QFont shown = m_voltaFont;
    shown.setPointSize(std::min(m_voltaFont.pointSize(), 14));
    LSchrift->setFont(shown);
}

// Must run before the dialog is shown: it loads every control from BarCopy, BarTexts and the
// template state with m_filling set, so the signal handlers neither record touches nor rewrite
// fields. The denominator is saved first because XSatzanfangClick shows it in Lnenn.
void Ttaktparamform::FormShow()
{
    m_filling = true;
    m_touched.clear();
    m_openingDenominator = BarCopy.Denominator;
    PageControl1->setTabVisible(PageControl1->indexOf(PageControl1->findChild<QWidget*>(QStringLiteral("TabSheet2"))), true);
    QString caption = QStringLiteral("Taktparameter von Takt Nr. \u00a7%1").arg(BarIndex + 1);
    if (HasTemplate)
        caption += QStringLiteral(" (bezieht sich auf Vorlage aus Stimme: ") + ToQString(TemplateName) + QStringLiteral(")");
    setWindowTitle(caption);

    // With a template voice the counting, barline and volta controls are locked and the notes
    // explaining why are shown.
    for (QWidget* control : std::initializer_list<QWidget*> { XSatzanfang, EMusZaehlung, EGliederungszeichen,
             BGliederung, XNichtMitzaehlen, Cauftakt, RHausLabel[0], RHausLabel[1], RHausLabel[2], RHausLabel[3], HausButtons[0],
             HausButtons[1], HausButtons[2], HausButtons[3] })
        control->setEnabled(!HasTemplate);
    for (QRadioButton* radio : Tavo)
        radio->setEnabled(!HasTemplate);
    for (QRadioButton* radio : Tahi)
        radio->setEnabled(!HasTemplate);
    for (QLabel* note : { LVorlage1, LVorlage2, LVorlage3, LVorlage4 })
        note->setVisible(HasTemplate);

    // Bit 0 of SectionFlags marks a section start; bits 1 to 3 are the three section options.
    XSatzanfang->setChecked((BarCopy.SectionFlags & 1) != 0);
    for (size_t i = 0; i < 3; ++i)
        SatzOptionen[i]->setChecked((BarCopy.SectionFlags >> (i + 1) & 1) != 0);
    // Depends on the section checks just set: it enables the metre, key and clef controls and
    // fills the metre fields.
    XSatzanfangClick();

    // Key 8 shows as no accidentals; a stored 0 would give -8 and shows as -7.
    ZVorzeichen->setValue(std::clamp<int>(BarCopy.Key - 8, -7, 7));
    schluesselFrame1->SetClefCode(BarCopy.Clef);
    // A line count beyond the list leaves no item selected, and StoreValues then keeps the stored
    // value.
    CLinien->setCurrentIndex(BarCopy.StaffLines < CLinien->count() ? BarCopy.StaffLines : -1);
    // A bar number of 0 or less means the bar is not counted, so the field is left empty and the
    // box checked.
    EMusZaehlung->setText(BarCopy.BarNumber > 0 ? QString::number(BarCopy.BarNumber) : QString());
    XNichtMitzaehlen->setChecked(BarCopy.BarNumber <= 0);
    Cauftakt->setChecked(BarCopy.Incomplete != 0);
    // Marks above 99 leave the field empty; StoreValues keeps such a mark unless the field is
    // touched.
    EGliederungszeichen->setText(BarCopy.OutlineMark <= 99 ? QString::number(BarCopy.OutlineMark) : QString());
    Emarker->setText(ToQString(BarCopy.Marker));
    // Stored key 0 gives slider position 7 ("C"), key -6 gives 13; keys outside -6 to 6 are
    // clamped for display only.
    ZInstrTonart->setValue(std::clamp(7 - BarCopy.TranspositionKey, 1, 13));
    LInstrTonart->setText(QStringLiteral("in ") + ToQString(KeyNames()[static_cast<size_t>(ZInstrTonart->value() - 1)]));
    // Bit 3 of TranspositionFlags means downward; bit 1 and bit 0 mark the octave for upward and
    // downward.
    RTranspositionUnten->setChecked((BarCopy.TranspositionFlags & 8) != 0);
    RTranspositionOben->setChecked((BarCopy.TranspositionFlags & 8) == 0);
    XOktaviert->setChecked((BarCopy.TranspositionFlags & 3) != 0);
    for (size_t i = 0; i < Tavo.size(); ++i)
        Tavo[i]->setChecked(BarCopy.StartBarline == i);
    for (size_t i = 0; i < Tahi.size(); ++i)
        Tahi[i]->setChecked(BarCopy.EndBarline == i);
    // Spacing indices 0, 2 and 1 go to the before, scaled and after fields; StoreValues writes
    // them back in the same mapping.
    ETVfpL->setText(QString::number(BarCopy.StartBarlineSpacing[0]));
    ETVfp->setText(QString::number(BarCopy.StartBarlineSpacing[2]));
    ETVfpR->setText(QString::number(BarCopy.StartBarlineSpacing[1]));
    ETHfpL->setText(QString::number(BarCopy.EndBarlineSpacing[0]));
    ETHfp->setText(QString::number(BarCopy.EndBarlineSpacing[2]));
    ETHfpR->setText(QString::number(BarCopy.EndBarlineSpacing[1]));
    LGliederungszeichen->setText(ToQString(OutlineMarkText(BarCopy.OutlineMark <= 99 ? BarCopy.OutlineMark : 0)));
    // Finds the table instrument matching the slider, direction and octave just loaded.
    SelectTransposingInstrument();
    // Must come before the volta part, as the automatic hook height in the preview uses the font
    // size read here.
    ShowFontName();

    // Volta.
    Hoehenautomatik->setChecked(BarCopy.VoltaHookHeight == 0 && BarCopy.VoltaHeight != 0);
    if (BarCopy.VoltaHeight != 0) {
        HoeheUeberZeile->setText(QString::number(BarCopy.VoltaHeight));
        HoeheHaus->setText(QString::number(BarCopy.VoltaHookHeight));
        StVo->setChecked((BarCopy.Volta & 1) != 0);
        StOb->setChecked((BarCopy.Volta & 2) != 0);
        StHi->setChecked((BarCopy.Volta & 4) != 0);
    } else {
        HoeheUeberZeile->setText(QString::number(m_parameters.VoltaHeight()));
        HoeheHaus->setText(QString::number(m_parameters.Stored[VoltaHookHeightOffset]));
        StVo->setChecked(false);
        StOb->setChecked(false);
        StHi->setChecked(false);
    }
    // Label kind from bits 3 and 4; the custom text is shown only for kind 3 with a valid text
    // index.
    const int label = (BarCopy.Volta >> 3) & 3;
    RHausLabel[static_cast<size_t>(label)]->setChecked(true);
    EHauswort->setText(label == 3 && BarCopy.VoltaText < BarTexts.size() ? ToQString(BarTexts[BarCopy.VoltaText]) : QString());
    HoeheHaus->setVisible(!Hoehenautomatik->isChecked());

    // Unpacks each condition: Conditions 5 gives a checked box and index 2, "bei Durchspiel 3";
    // indices above 5 show as the last pass.
    for (size_t i = 0; i < 3; ++i) {
        Cbed[i]->setChecked((BarCopy.Conditions[i] & 1) != 0);
        Cdurchspiel[i]->setCurrentIndex(std::min(BarCopy.Conditions[i] >> 1, 5));
        Edurchspiel[i]->setText(QString::number(BarCopy.JumpTargets[i]));
        Wdurchspiel[i]->setChecked(BarCopy.RepeatHandling[i] != 0);
    }
    CbedClick();

    const int general = 0;
    // In wizard step 1 the dialog is shown as step 4 of 4 in the work wizard, in step 2 as step 2
    // of 2; the OK button then starts note entry and the general page is shown first.
    if (WizardStep == 1 || WizardStep == 2) {
        const bool inWork = WizardStep == 1;
        SetWizardStep(inWork ? 4 : 2, inWork ? 4 : 2, QStringLiteral("Taktparameter"), inWork);
        OKbtn->setText(QStringLiteral("N&oteneingabe beginnen"));
        PageControl1->setCurrentIndex(general);
    } else {
        // Outside the wizard the last used page is restored, unless the dialog was opened on a
        // page, which then stays current.
        Zurueckbtn->hide();
        const int opened = PageControl1->currentIndex();
        RestorePage();
        if (OpenedOnPage)
            PageControl1->setCurrentIndex(opened);
    }
    DrawKeyPreview();
    m_filling = false;
}

// Runs when the section box is clicked and from FormShow. The first bar is always a section start.
// Controls stay enabled when the box is checked or when the bar already had section flags, and
// metre controls also need no template. The section number is SectionsBefore plus one when
// checked.
void Ttaktparamform::XSatzanfangClick()
{
    if (BarIndex == 0)
        XSatzanfang->setChecked(true);
    const bool checked = XSatzanfang->isChecked();
    const bool active = checked || BarCopy.SectionFlags != 0;
    const int shown = SectionsBefore + (checked ? 1 : 0);
    Lsatznr->setText(QStringLiteral("Satz %1").arg(shown));
    Lsatznr2->setText(QString::number(shown));
    for (QWidget* control : std::initializer_list<QWidget*> { SatzOptionen[0], SatzOptionen[1], SatzOptionen[2],
             RMetrum, RMetrumC, RMetrumAllaBreveC, XKeinMetrum, EMetrumZaehler, EMetrumNenner })
        control->setEnabled(active && !HasTemplate);
    for (QRadioButton* radio : RNenner)
        radio->setEnabled(active);
    schluesselFrame1->setEnabled(active);
    Emetronom->setReadOnly(!active);
    ZVorzeichen->setVisible(active);
    SvorzB->setVisible(active);
    SVorzK->setVisible(active);

    // Saves and restores the fill flag, so the metre fields written here are not recorded as
    // touched, whether called during FormShow or from a click.
    const bool filling = m_filling;
    m_filling = true;
    EMetrumZaehler->setText(QString::number(BarCopy.Numerator));
    EMetrumNenner->setText(QString::number(BarCopy.Denominator));
    // The display radios are set only for a real metre; with a 0 part they keep their current
    // state.
    if (BarCopy.Numerator * BarCopy.Denominator != 0) {
        // The low 7 bits of MetreDisplay select plain, "c" or "C"; bit 7 hides the metre.
        const int form = BarCopy.MetreDisplay & 0x7F;
        RMetrum->setChecked(form == 0);
        RMetrumC->setChecked(form == 1);
        RMetrumAllaBreveC->setChecked(form == 2);
    }
    XKeinMetrum->setChecked((BarCopy.MetreDisplay & 0x80) != 0);
    for (size_t i = 0; i < RNenner.size(); ++i)
        RNenner[i]->setChecked(BarCopy.DenominatorDisplay == i);
    // The tempo appears only where the controls are active; elsewhere the field is empty and
    // read-only, and StoreValues leaves the tempo alone.
    Emetronom->setText(active ? QString::number(BarCopy.Tempo) : QString());
    Lnenn->setText(QString::number(m_openingDenominator));
    m_filling = filling;
}

// The key signature group is shown only for the normal staff and for clef codes whose low 6 bits
// are at most 9; the preview is updated either way.
void Ttaktparamform::DrawKeyPreview()
{
    const int clef = schluesselFrame1->GetClefCode();
    const bool shown = CLinien->currentIndex() == 0 && (clef & 0x3F) <= 9;
    Vorzeichen->setVisible(shown);
    zeilenimage->SetKeys(clef, 0, ZVorzeichen->value());
}

// Refills the variants for the chosen name, keeping the previous position when the new list is
// long enough and falling back to the first entry, then applies that row.
void Ttaktparamform::CInstrumentClick()
{
    const QString name = CInstrument->currentText();
    const int keep = CInstrTrans->currentIndex();
    CInstrTrans->clear();
    for (const TInstrumentTransRec& row : InstrumentTable())
        if (ToQString(row.Name) == name)
            CInstrTrans->addItem(ToQString(std::string(row.Variant) + row.Key));
    CInstrTrans->setCurrentIndex(keep >= 0 && keep < CInstrTrans->count() ? keep : 0);
    CInstrTransChange();
}

// Finds the row whose name and variant plus key match both boxes and copies its direction, octave
// and key into the controls. The two Touch calls make StoreValues write the transposition key even
// when the dialog loaded a different one.
void Ttaktparamform::CInstrTransChange()
{
    for (const TInstrumentTransRec& row : InstrumentTable()) {
        if (ToQString(row.Name) != CInstrument->currentText()
            || ToQString(std::string(row.Variant) + row.Key) != CInstrTrans->currentText())
            continue;
        (row.Higher ? RTranspositionOben : RTranspositionUnten)->setChecked(true);
        XOktaviert->setChecked(row.Octave);
        for (size_t k = 0; k < KeyNames().size(); ++k)
            if (std::string(KeyNames()[k]) == row.Key)
                ZInstrTonart->setValue(static_cast<int>(k) + 1);
        Touch(ZInstrTonart);
        Touch(RTranspositionOben);
        return;
    }
}

// Reverse lookup from the slider, direction and octave to a table row. Both boxes are cleared
// first, so with no matching row they stay empty. The loop does not stop at a match, so the last
// matching row wins: "B", downward, no octave ends on Klarinette.
void Ttaktparamform::SelectTransposingInstrument()
{
    CInstrument->setCurrentIndex(-1);
    CInstrTrans->clear();
    const std::string key = KeyNames()[static_cast<size_t>(ZInstrTonart->value() - 1)];
    const bool higher = RTranspositionOben->isChecked();
    const bool octave = XOktaviert->isChecked();
    for (const TInstrumentTransRec& row : InstrumentTable()) {
        if (row.Key != key || row.Higher != higher || row.Octave != octave)
            continue;
        CInstrument->setCurrentIndex(CInstrument->findText(ToQString(row.Name)));
        CInstrTrans->clear();
        for (const TInstrumentTransRec& other : InstrumentTable())
            if (std::string(other.Name) == row.Name)
                CInstrTrans->addItem(ToQString(std::string(other.Variant) + other.Key));
        CInstrTrans->setCurrentIndex(CInstrTrans->findText(ToQString(std::string(row.Variant) + row.Key)));
    }
}

// Loads the default spacing of the chosen start barline from the parameters, in the same index
// order as FormShow; skipped while filling or while a metre preset is written.
void Ttaktparamform::SetTavoClick(int kind)
{
    if (m_filling || m_settingMetre)
        return;
    const std::array<uint8_t, 3> spaces = StartBarlineSpacing(m_parameters, kind);
    ETVfpL->setText(QString::number(spaces[0]));
    ETVfp->setText(QString::number(spaces[2]));
    ETVfpR->setText(QString::number(spaces[1]));
}

// Same as SetTavoClick, for the end barline.
void Ttaktparamform::SetTahiClick(int kind)
{
    if (m_filling || m_settingMetre)
        return;
    const std::array<uint8_t, 3> spaces = EndBarlineSpacing(m_parameters, kind);
    ETHfpL->setText(QString::number(spaces[0]));
    ETHfp->setText(QString::number(spaces[2]));
    ETHfpR->setText(QString::number(spaces[1]));
}

// 1 gives all three strokes with "1.", 2 gives left hook and top line with "2.", 3 gives the top
// line only, 4 clears all strokes. 1 to 3 switch automatic height on, 4 switches it off.
void Ttaktparamform::VoltaButton(int which)
{
    StVo->setChecked(which == 1 || which == 2);
    StOb->setChecked(which != 4);
    StHi->setChecked(which == 1);
    RHausLabel[which == 1 ? 1 : which == 2 ? 2 : 0]->setChecked(true);
    Hoehenautomatik->setChecked(which != 4);
    HoehenautomatikClick();
}

void Ttaktparamform::HoehenautomatikClick()
{
    // Automatic height stores a hook height of 0, which FormShow reads back as automatic;
    // switching it off loads the default hook height from the parameters.
    if (Hoehenautomatik->isChecked()) {
        HoeheHaus->setText(QStringLiteral("0"));
        HoeheHaus->hide();
    } else {
        HoeheHaus->setText(QString::number(m_parameters.Stored[VoltaHookHeightOffset]));
        HoeheHaus->show();
    }
    vorschaubox->update();
}

// Starts the font dialog from the bar's current text font; on cancel nothing changes. Otherwise
// the chosen font is found in or added to the work's font table and its id is stored in BarCopy.
void Ttaktparamform::BSchriftClick()
{
    TFontRec font;
    if (!m_header.FontTable.empty())
        font = m_header.FontTable[static_cast<size_t>(FindFontEntryById(m_header, BarCopy.TextFont))].Font;
    if (!ChooseFont(font))
        return;
    BarCopy.TextFont = FindFontInWork(m_header, font, 5, 6);
    ShowFontName();
    vorschaubox->update();
}

// Shows a jump row's target, pass and repeat controls only while its box is checked.
void Ttaktparamform::CbedClick()
{
    for (size_t i = 0; i < 3; ++i) {
        const bool on = Cbed[i]->isChecked();
        Edurchspiel[i]->setVisible(on);
        Cdurchspiel[i]->setVisible(on);
        Wdurchspiel[i]->setVisible(on);
    }
}

// Checks the input first and returns false without changing BarCopy when the metre is invalid or a
// counted bar has no number. It then writes every control into BarCopy. Key, clef, outline mark
// and transposition key are overwritten only when touched or when the stored value is one the
// control can show, so values outside the controls' ranges survive unless the user changed them.
bool Ttaktparamform::StoreValues()
{
    const int numerator = Number(EMetrumZaehler);
    const int denominator = Number(EMetrumNenner);
    if (const std::string problem = MetreProblem(numerator, denominator); !problem.empty()) {
        MainWindowHooks().ShowMessage(problem);
        return false;
    }
    // The check applies only when counting is editable; with a template the counting controls are
    // disabled and skipped.
    if (XNichtMitzaehlen->isEnabled() && !XNichtMitzaehlen->isChecked()
        && EMusZaehlung->text().trimmed().isEmpty()) {
        MainWindowHooks().ShowMessage(
            "Bitte eine Zahl bei \x84Musikalische Z\xE4hlung #\x93 eingeben oder \x84Takt "
            "nicht mitz\xE4hlen\x93 ankreuzen!");
        return false;
    }
    TBarHeader& h = BarCopy;
    // A volta without any stroke can carry no label.
    if (!StVo->isChecked() && !StOb->isChecked() && !StHi->isChecked())
        RHausLabel[0]->setChecked(true);
    h.Incomplete = Cauftakt->isChecked() ? 1 : 0;
    h.Numerator = static_cast<uint8_t>(numerator);
    h.Denominator = static_cast<uint8_t>(denominator);
    // The metre form is updated only for a real metre; bit 7 is then set from "kein Metrum
    // anzeigen" in every case.
    if (numerator * denominator != 0) {
        uint8_t form = h.MetreDisplay & 0x7F;
        if (RMetrum->isChecked() || RMetrumC->isChecked() || RMetrumAllaBreveC->isChecked())
            form = RMetrumC->isChecked() ? 1 : RMetrumAllaBreveC->isChecked() ? 2 : 0;
        h.MetreDisplay = form;
    }
    h.MetreDisplay = static_cast<uint8_t>((h.MetreDisplay & 0x7F) | (XKeinMetrum->isChecked() ? 0x80 : 0));
    for (size_t i = 0; i < RNenner.size(); ++i)
        if (RNenner[i]->isChecked())
            h.DenominatorDisplay = static_cast<uint8_t>(i);
    // A read-only or empty tempo field leaves the stored tempo; a typed 0 is stored as 1.
    if (!Emetronom->isReadOnly() && !Emetronom->text().isEmpty())
        h.Tempo = std::max(1, Number(Emetronom));
    if (Touched(ZVorzeichen) || (h.Key >= 1 && h.Key <= 15))
        h.Key = static_cast<uint8_t>(ZVorzeichen->value() + 8);
    if (Touched(schluesselFrame1->schluesselBox) || Touched(schluesselFrame1->Nach_oben_oktaviert)
        || Touched(schluesselFrame1->nach_unten_oktaviert))
        h.Clef = static_cast<uint8_t>(schluesselFrame1->GetClefCode());
    if (CLinien->currentIndex() >= 0)
        h.StaffLines = static_cast<uint8_t>(CLinien->currentIndex());
    // Section start with the first and third option checked gives 1+2+8 = 11; without a section
    // start all flags are cleared.
    h.SectionFlags = XSatzanfang->isChecked()
        ? static_cast<uint8_t>(1 + 2 * SatzOptionen[0]->isChecked() + 4 * SatzOptionen[1]->isChecked()
            + 8 * SatzOptionen[2]->isChecked())
        : 0;
    h.BarNumber = XNichtMitzaehlen->isChecked() ? 0 : Number(EMusZaehlung);
    if (Touched(EGliederungszeichen) || h.OutlineMark <= 99)
        h.OutlineMark = static_cast<uint8_t>(std::clamp(Number(EGliederungszeichen), 0, 99));
    h.Marker = FromQString(Emarker->text()).substr(0, MaxMarkerLength);
    for (size_t i = 0; i < 3; ++i) {
        // Packs a row as FormShow unpacks it: checked with "bei Durchspiel 3" gives 1 + 2*2 = 5.
        h.Conditions[i] = static_cast<uint8_t>((Cbed[i]->isChecked() ? 1 : 0) + 2 * std::max(0, Cdurchspiel[i]->currentIndex()));
        h.JumpTargets[i] = static_cast<uint16_t>(std::clamp(Number(Edurchspiel[i]), 0, 65535));
        h.RepeatHandling[i] = Wdurchspiel[i]->isChecked() ? 1 : 0;
    }
    // Writing the shown key when it already equals the stored one changes nothing, so in effect
    // only a touched slider changes the key.
    const int shownKey = 7 - ZInstrTonart->value();
    if (Touched(ZInstrTonart) || shownKey == h.TranspositionKey) {
        h.TranspositionKey = static_cast<int8_t>(shownKey);
    }
    const bool down = RTranspositionUnten->isChecked();
    const bool octave = XOktaviert->isChecked();
    // Rebuilds bits 0, 1 and 3 and keeps the others: downward with octave gives 8|1 = 9, upward
    // with octave gives 2.
    h.TranspositionFlags = static_cast<uint8_t>((h.TranspositionFlags & ~0x0B) | (down ? 8 : 0)
        | (octave && !down ? 2 : 0) | (octave && down ? 1 : 0));
    // Stored as before, after, scaled, the same index mapping FormShow reads.
    h.StartBarlineSpacing = { static_cast<uint8_t>(Number(ETVfpL)), static_cast<uint8_t>(Number(ETVfpR)),
        static_cast<uint8_t>(Number(ETVfp)) };
    h.EndBarlineSpacing = { static_cast<uint8_t>(Number(ETHfpL)), static_cast<uint8_t>(Number(ETHfpR)),
        static_cast<uint8_t>(Number(ETHfp)) };
    for (size_t i = 0; i < Tavo.size(); ++i)
        if (Tavo[i]->isChecked()) {
            h.StartBarline = static_cast<uint8_t>(i);
            break;
        }
    for (size_t i = 0; i < Tahi.size(); ++i)
        if (Tahi[i]->isChecked()) {
            h.EndBarline = static_cast<uint8_t>(i);
            break;
        }

    h.VoltaHeight = static_cast<uint8_t>(std::clamp(Number(HoeheUeberZeile), 0, 200));
    const int label = RHausLabel[1]->isChecked() ? 1 : RHausLabel[2]->isChecked() ? 2 : RHausLabel[3]->isChecked() ? 3 : 0;
    // The low 5 bits of Volta are rebuilt and the higher bits kept: "Haus 1" gives 1|2|4|(1<<3) =
    // 15.
    h.Volta = (h.Volta & ~0x1Fu) | (StVo->isChecked() ? 1u : 0u) | (StOb->isChecked() ? 2u : 0u)
        | (StHi->isChecked() ? 4u : 0u) | static_cast<uint32_t>(label) << 3;
    h.VoltaHookHeight = static_cast<uint8_t>(std::clamp(Number(HoeheHaus), 0, 200));
    // A custom label lives in BarTexts: an empty text drops the label, an existing index is
    // overwritten in place, otherwise the text is appended while there is room; 255 marks no text.
    if (label == 3) {
        const std::string text = FromQString(EHauswort->text()).substr(0, MaxBarTextLineLength);
        if (text.empty()) {
            h.Volta &= ~0x18u;
            h.VoltaText = 0;
        } else if (h.VoltaText != 255 && h.VoltaText < BarTexts.size()) {
            BarTexts[h.VoltaText] = text;
        } else if (BarTexts.size() < MaxTextLines) {
            BarTexts.push_back(text);
            h.VoltaText = static_cast<uint8_t>(BarTexts.size() - 1);
        } else {
            // No room for another line: the label is dropped.
            h.Volta &= ~0x18u;
            h.VoltaText = 255;
        }
    } else {
        h.VoltaText = 255;
    }
    // Remembers the current page only outside the wizard.
    if (WizardStep == 0)
        StorePage(PageControl1);
    return true;
}

// Opens the outline overview for the bar's voice, returning at once when the voice or bar index is
// out of range. The overview works on the work's bars, so after it closes the mark is read back
// from the bar in the voice list into BarCopy and the field.
void Ttaktparamform::BGliederungClick()
{
    if (VoiceIndex < 0 || VoiceIndex >= VoiceList().Count() || BarIndex < 0
        || BarIndex >= VoiceList()[VoiceIndex]->Bars.Count())
        return;
    TGliederungszeichenForm overview(VoiceIndex, this);
    overview.FormShow();
    overview.exec();
    BarCopy.OutlineMark = VoiceList()[VoiceIndex]->Bars[BarIndex]->Header.OutlineMark;
    EGliederungszeichen->setText(BarCopy.OutlineMark <= 99 ? QString::number(BarCopy.OutlineMark) : QString());
}

} // namespace mvd
