/*
 * Builds the MIDI import dialogs and the MIDI file analysis dialog, and installs the import hooks.
 * TMidiImportFormBase holds the file facts and the choices shared by both formats, and edits a
 * Tmidifileinfostruk in place through a pointer that Show stores. The subclasses add the track
 * area: a track list for format 1 and sixteen channel rows otherwise. All hooks share one static
 * import state. Choose checks and reads a file, runs the matching form and turns its selection
 * into parts. ImportTrack later reads that same state's info, metres and keys, so Choose must run
 * first.
 */
#include "MidiImportForms.h"

#include "ClefCode.h"
#include "ClefFrame.h"
#include "EditZahl.h"
#include "Hooks.h"
#include "KeySignaturePreview.h"
#include "MidiEinrichtenForm.h"
#include "MidiFileImportHooks.h"
#include "Settings.h"
#include "TextCodec.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// The channel-10 row's clef list has the percussion clef after the two.
constexpr int PercussionItem = 2;

// The lead-in rest choices. Value counts in units where a whole note is 128, so "Viertel" is 32
// and "Achtel punktiert" is 24, one and a half eighths.
struct TRestChoice {
    const char16_t* Text;
    int Value;
};
constexpr TRestChoice RestChoices[] = { { u"Ganze", 128 }, { u"Halbe punktiert", 96 }, { u"Halbe", 64 },
    { u"Viertel punktiert", 48 }, { u"Viertel", 32 }, { u"Achtel punktiert", 24 }, { u"Achtel", 16 },
    { u"Sechzehntel", 8 } };

// The split point of a list item: key 73 - i, 0 for "kein Split".
int SplitOfItem(int item) { return item <= 0 ? 0 : 73 - item; }
// The inverse of SplitOfItem: item i shows key 73 - i because MidiSplitItems lists key 72 first,
// after "kein Split". Key 60 gives item 13 and back again. A key of 0 or below gives item 0.
int ItemOfSplit(int key) { return key <= 0 ? 0 : 73 - key; }

// Text for a file's key. Any value above 9 means the file gave none, and 0 means no accidentals.
// Otherwise it shows the count with "#" for a positive value or "b" for a negative one: -3 gives
// "3b", 2 gives "2#".
QString Key(int key)
{
    if (key > 9)
        return QStringLiteral("keine Info");
    if (key == 0)
        return QStringLiteral("keine");
    return QString::number(std::abs(key)) + (key > 0 ? QStringLiteral("#") : QStringLiteral("b"));
}

// An integer-only number field limited to low..high.
TEditZahl* NumberField(QWidget* parent, const char* name, int low, int high)
{
    auto* e = new TEditZahl(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetMinValue(low);
    e->SetMaxValue(high);
    e->SetDecimals(0);
    return e;
}

// The percussion clef shows the clef list's own text. Code 1 shows as bass clef, every other code
// as treble clef.
QString ClefRowText(int clef)
{
    if (clef == MidiPercussionClef)
        return ToQString(ClefListText(MidiPercussionClef));
    return clef == 1 ? QStringLiteral("Bassschl.") : QStringLiteral("Violinschl.");
}

} // namespace

// Uses the track's lowest-note table: the track is melodic when any channel other than the
// percussion channel has a lowest note. A track with notes only on the percussion channel shows
// "Schlagwerk", whatever its program. A track with no notes and no program shows nothing.
// Otherwise it shows the program's list name, or "Programm N" past the end of the list. A track
// index outside 0..MidiImportMaxTracks-1 gives an empty text.
QString MidiTrackInstrument(const Tmidifileinfostruk& info, int track, const std::vector<std::string>& programNames)
{
    if (track < 0 || track >= MidiImportMaxTracks)
        return {};
    const auto& lowest = info.LowestNote[static_cast<size_t>(track)];
    bool melodic = false;
    for (int c = 0; c < 16; ++c)
        melodic = melodic || (c != MidiPercussionChannel && lowest[static_cast<size_t>(c)] != MidiNoLowestNote);
    int program = info.Programs[static_cast<size_t>(track)];
    if (!melodic && lowest[MidiPercussionChannel] != MidiNoLowestNote)
        return QStringLiteral("Schlagwerk");
    // Notes without a program sound as program 0, the first of the list.
    if (program < 0 && melodic)
        program = 0;
    if (program < 0)
        return {};
    if (static_cast<size_t>(program) < programNames.size())
        return ToQString(programNames[static_cast<size_t>(program)]);
    return QStringLiteral("Programm ") + QString::number(program);
}

QString MidiKeyName(int key)
{
    static const char* const names[12] = { "c", "cis", "d", "dis", "e", "f", "fis", "g", "gis", "a", "b", "h" };
    // Octave 4 (keys 48..59) gives plain lowercase names. Higher octaves add a number, octave 3 is
    // capitalised, and lower octaves are capitalised and numbered: 72 gives "c2", 60 "c1", 48 "c",
    // 36 "C", 24 "C2".
    const int octave = key / 12;
    QString name = QString::fromLatin1(names[key % 12]);
    if (octave >= 5)
        return name + QString::number(octave - 4);
    if (octave == 4)
        return name;
    name[0] = name[0].toUpper();
    return octave == 3 ? name : name + QString::number(4 - octave);
}

// Returns "kein Split" followed by every key from 72 down to lowestKey, so item i names key 73 -
// i. A lowestKey of 24 gives 50 items; 56 gives 18.
QStringList MidiSplitItems(int lowestKey)
{
    QStringList items{ QStringLiteral("kein Split") };
    for (int key = 72; key >= lowestKey; --key)
        items << MidiKeyName(key);
    return items;
}

TMidiImportFormBase::TMidiImportFormBase(QWidget* parent)
    : TMvdDialog(parent)
{
    OKbtn->setText(QStringLiteral("&OK"));
    auto* info = new QGroupBox(QStringLiteral("Fileinformation"), this);
    auto* form = new QFormLayout(info);
    LMIDIfilename = new QLabel(info);
    LMIDIfilename->setObjectName(QStringLiteral("LMIDIfilename"));
    Ltracks = new QLabel(info);
    Ltracks->setObjectName(QStringLiteral("Ltracks"));
    Lticks = new QLabel(info);
    Lticks->setObjectName(QStringLiteral("Lticks"));
    Lmidityp = new QLabel(info);
    Lmidityp->setObjectName(QStringLiteral("Lmidityp"));
    form->addRow(LMIDIfilename);
    form->addRow(QStringLiteral("Trackzahl"), Ltracks);
    form->addRow(QStringLiteral("MIDI-Ticks pro Viertelnote"), Lticks);
    form->addRow(QStringLiteral("MIDI-File Typ"), Lmidityp);

    auto* values = new QGroupBox(QStringLiteral("Kleinster zugelassener Notenwert"), this);
    auto* valuesLayout = new QVBoxLayout(values);
    Cnotenwert = new QComboBox(values);
    Cnotenwert->setObjectName(QStringLiteral("Cnotenwert"));
    Cnotenwert->addItems({ QStringLiteral("Viertel"), QStringLiteral("Achtel"), QStringLiteral("1/16tel"),
        QStringLiteral("1/32tel"), QStringLiteral("1/64tel"), QStringLiteral("1/128tel") });
    // Index 2, "1/16tel", is preselected. StoreValues stores the index itself as SmallestValue.
    Cnotenwert->setCurrentIndex(2);
    valuesLayout->addWidget(Cnotenwert);

    auto* key = new QGroupBox(QStringLiteral("Vorzeichen"), this);
    auto* keyLayout = new QGridLayout(key);
    Cvorzeichen = new QCheckBox(QStringLiteral("Vorzeichen vorgeben"), key);
    Cvorzeichen->setObjectName(QStringLiteral("Cvorzeichen"));
    Lvorzeichen = new QLabel(key);
    Lvorzeichen->setObjectName(QStringLiteral("Lvorzeichen"));
    ZVorzeichen = new QSlider(Qt::Horizontal, key);
    ZVorzeichen->setObjectName(QStringLiteral("ZVorzeichen"));
    // The slider position is the key: negative values show as flats and positive ones as sharps,
    // seven at most either way.
    ZVorzeichen->setRange(-7, 7);
    ZVorzeichen->setTickPosition(QSlider::TicksBelow);
    SvorzB = new QPushButton(QStringLiteral("b"), key);
    SvorzB->setObjectName(QStringLiteral("SvorzB"));
    SvorzB->setProperty("Tag", -1);
    SVorzK = new QPushButton(QStringLiteral("#"), key);
    SVorzK->setObjectName(QStringLiteral("SVorzK"));
    SVorzK->setProperty("Tag", 1);
    // The b and # buttons move the slider one step by their Tag, -1 or +1. QSlider stops at -7 and
    // 7.
    for (QPushButton* b : { SvorzB, SVorzK }) {
        b->setFixedWidth(28);
        connect(b, &QPushButton::clicked, this,
            [this, b] { ZVorzeichen->setValue(ZVorzeichen->value() + b->property("Tag").toInt()); });
    }
    zeilenimage = new TKeySignaturePreview(key);
    zeilenimage->setObjectName(QStringLiteral("zeilenimage"));
    zeilenimage->setMinimumHeight(TMvdDialog::Scaled(64));
    keyLayout->addWidget(Cvorzeichen, 0, 0, 1, 2);
    keyLayout->addWidget(Lvorzeichen, 0, 2);
    keyLayout->addWidget(SvorzB, 1, 0);
    keyLayout->addWidget(ZVorzeichen, 1, 1);
    keyLayout->addWidget(SVorzK, 1, 2);
    keyLayout->addWidget(zeilenimage, 2, 0, 1, 3);
    // Each slider move redraws the preview with the current clef.
    connect(ZVorzeichen, &QSlider::valueChanged, this, [this] { DrawPreview(); });

    auto* metre = new QGroupBox(QStringLiteral("Metrum"), this);
    auto* metreLayout = new QGridLayout(metre);
    Cmetrum = new QCheckBox(QStringLiteral("Metrum vorgeben"), metre);
    Cmetrum->setObjectName(QStringLiteral("Cmetrum"));
    Lmetrum = new QLabel(metre);
    Lmetrum->setObjectName(QStringLiteral("Lmetrum"));
    RMetrumBruch = new QRadioButton(QStringLiteral("Metrum"), metre);
    RMetrumBruch->setObjectName(QStringLiteral("RMetrumBruch"));
    RMetrumBruch->setChecked(true);
    // The fraction fields start at 4/4; Show then loads the file's metre into them.
    EMetrumZaehler = NumberField(metre, "EMetrumZaehler", 1, 32);
    EMetrumNenner = NumberField(metre, "EMetrumNenner", 1, 64);
    EMetrumZaehler->SetValue(4);
    EMetrumNenner->SetValue(4);
    RMetrumC = new QRadioButton(QStringLiteral("c"), metre);
    RMetrumC->setObjectName(QStringLiteral("RMetrumC"));
    RMetrumAllaBreveC = new QRadioButton(QStringLiteral("C"), metre);
    RMetrumAllaBreveC->setObjectName(QStringLiteral("RMetrumAllaBreveC"));
    metreLayout->addWidget(Cmetrum, 0, 0, 1, 3);
    metreLayout->addWidget(Lmetrum, 0, 3);
    metreLayout->addWidget(RMetrumBruch, 1, 0);
    metreLayout->addWidget(EMetrumZaehler, 1, 1);
    metreLayout->addWidget(new QLabel(QStringLiteral("/"), metre), 1, 2);
    metreLayout->addWidget(EMetrumNenner, 1, 3);
    metreLayout->addWidget(RMetrumC, 2, 0);
    metreLayout->addWidget(RMetrumAllaBreveC, 2, 1);

    auto* format = new QGroupBox(this);
    auto* formatLayout = new QHBoxLayout(format);
    Cnachformatieren = new QCheckBox(QStringLiteral("automatische Formatierung mit"), format);
    Cnachformatieren->setObjectName(QStringLiteral("Cnachformatieren"));
    Cnachformatieren->setChecked(true);
    Cformatbox = new QComboBox(format);
    Cformatbox->setObjectName(QStringLiteral("Cformatbox"));
    Cformatbox->addItems({ QStringLiteral("Set 1"), QStringLiteral("Set 2"), QStringLiteral("Eingabe"),
        QStringLiteral("Schlagzeug"), QStringLiteral("Transkription") });
    formatLayout->addWidget(Cnachformatieren);
    formatLayout->addWidget(Cformatbox, 1);

    auto* leadIn = new QGroupBox(this);
    auto* leadInLayout = new QGridLayout(leadIn);
    Cauftakt = new QCheckBox(QStringLiteral("Auftaktbehandlung"), leadIn);
    Cauftakt->setObjectName(QStringLiteral("Cauftakt"));
    RadioButton1 = new QRadioButton(QStringLiteral("zus. MIDI-Ticks vor erster Note"), leadIn);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    Eticks = NumberField(leadIn, "Eticks", 0, 65535);
    RadioButton2 = new QRadioButton(QStringLiteral("zus. Pausenwert vor erster Note"), leadIn);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // The rest radio is preselected; Show then picks the radio from the file's lead-in mode.
    RadioButton2->setChecked(true);
    Cpausenwert = new QComboBox(leadIn);
    Cpausenwert->setObjectName(QStringLiteral("Cpausenwert"));
    leadInLayout->addWidget(Cauftakt, 0, 0, 1, 2);
    leadInLayout->addWidget(RadioButton1, 1, 0);
    leadInLayout->addWidget(Eticks, 1, 1);
    leadInLayout->addWidget(RadioButton2, 2, 0);
    leadInLayout->addWidget(Cpausenwert, 2, 1);

    SelectAllBtn = new QPushButton(this);
    SelectAllBtn->setObjectName(QStringLiteral("SelectAllBtn"));
    SelectNoneBtn = new QPushButton(this);
    SelectNoneBtn->setObjectName(QStringLiteral("SelectNoneBtn"));

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(info);
    // The subclasses add their track widgets here. The left column takes three parts of the width
    // to the right column's two.
    m_trackArea = new QVBoxLayout;
    left->addLayout(m_trackArea, 1);
    auto* choice = new QHBoxLayout;
    choice->addWidget(SelectAllBtn);
    choice->addWidget(SelectNoneBtn);
    choice->addStretch();
    left->addLayout(choice);
    auto* right = new QVBoxLayout;
    right->addWidget(values);
    right->addWidget(key);
    right->addWidget(metre);
    right->addWidget(format);
    right->addWidget(leadIn);
    right->addStretch();
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    Body()->addLayout(columns);
    // The hint shows in red while OK is disabled; ShowChoice switches both together.
    Lhinweis = new QLabel(this);
    Lhinweis->setObjectName(QStringLiteral("Lhinweis"));
    Lhinweis->setStyleSheet(QStringLiteral("color: #b00000;"));
    Lhinweis->setWordWrap(true);
    Lhinweis->hide();
    Body()->addWidget(Lhinweis);
    // OK stays disabled until the subclass reports a choice through ShowChoice.
    OKbtn->setEnabled(false);
}

// With a choice, OK is enabled and the hint is cleared and hidden. Without one, OK is disabled and
// the hint is shown.
void TMidiImportFormBase::ShowChoice(bool chosen, const QString& hint)
{
    OKbtn->setEnabled(chosen);
    Lhinweis->setText(chosen ? QString() : hint);
    Lhinweis->setVisible(!chosen);
}

void TMidiImportFormBase::Show(Tmidifileinfostruk& info)
{
    // The dialog keeps a pointer to info, and StoreValues writes into it, so info must outlive the
    // dialog's exec.
    m_info = &info;
    // File names are the system's. The label names the file; its folder,
    // however deep, would widen the dialog beyond the screen.
    const QString path = QString::fromLocal8Bit(info.FileName.c_str());
    LMIDIfilename->setText(QFileInfo(path).fileName());
    LMIDIfilename->setToolTip(path);
    Ltracks->setText(QString::number(info.TrackCount));
    Lticks->setText(QString::number(info.Division));
    Lmidityp->setText(QString::number(info.Format));

    // A denominator above 0 means the file gives a metre, which is shown and not forced. Otherwise
    // 4/4 is written into info and the box is forced on; for a format-0 file it can't be turned
    // off.
    if (info.MetreDenominator > 0) {
        Cmetrum->setChecked(false);
        Lmetrum->setText(QString::number(info.MetreNumerator) + QLatin1Char('/') + QString::number(info.MetreDenominator));
    } else {
        info.MetreNumerator = 4;
        info.MetreDenominator = 4;
        Cmetrum->setChecked(true);
        Cmetrum->setEnabled(info.Format != 0);
        Lmetrum->setText(QStringLiteral("keine Info"));
    }
    EMetrumZaehler->SetValue(info.MetreNumerator);
    EMetrumNenner->SetValue(info.MetreDenominator);

    // A FormatSet below 0 means no formatting. The box then shows the first set, because the index
    // is clamped to 0..4.
    Cnachformatieren->setChecked(info.FormatSet >= 0);
    Cformatbox->setCurrentIndex(std::clamp(info.FormatSet, 0, 4));
    Eticks->SetValue(info.LeadInTicks);
    // The rest list is rebuilt on each Show. The item whose value matches the file's lead-in rest
    // becomes current. With no match, the first item, "Ganze", stays current, because adding to an
    // empty box selects that item.
    Cpausenwert->clear();
    for (const TRestChoice& r : RestChoices) {
        Cpausenwert->addItem(QString::fromUtf16(r.Text), r.Value);
        if (r.Value == info.LeadInRestValue)
            Cpausenwert->setCurrentIndex(Cpausenwert->count() - 1);
    }
    // Lead-in mode 0 means off. Mode 2 selects the ticks radio, and any other value selects the
    // rest radio.
    Cauftakt->setChecked(info.LeadInMode != 0);
    (info.LeadInMode == 2 ? RadioButton1 : RadioButton2)->setChecked(true);

    Lvorzeichen->setText(Key(info.Key));
    // A key above 9 means the file has none: the box is forced on and locked, and the slider
    // starts at no accidentals. A file key beyond 7 either way is clamped.
    if (info.Key > 9) {
        Cvorzeichen->setChecked(true);
        Cvorzeichen->setEnabled(false);
        ZVorzeichen->setValue(0);
    } else {
        ZVorzeichen->setValue(std::clamp(info.Key, -7, 7));
    }
    // ShowTracks belongs to the subclass. It runs after the common fields, so the preview drawn
    // next uses the clef it set.
    ShowTracks();
    DrawPreview();
}

void TMidiImportFormBase::DrawPreview()
{
    // A negative clef from PreviewClef is drawn as clef 0 with no accidentals.
    const int clef = PreviewClef();
    zeilenimage->SetKeys(clef < 0 ? 0 : clef, 0, clef < 0 ? 0 : ZVorzeichen->value());
}

bool TMidiImportFormBase::StoreValues()
{
    Tmidifileinfostruk& info = *m_info;
    // Starts from the metre in info, which Show set to 4/4 where the file had none. The controls
    // count only when Cmetrum is checked.
    int n = info.MetreNumerator;
    int d = info.MetreDenominator;
    int symbol = info.MetreSymbol;
    if (Cmetrum->isChecked()) {
        // The "c" sign stores 4/4 with symbol 1, the alla-breve sign 2/2 with symbol 2, and a
        // fraction symbol 0.
        if (RMetrumC->isChecked()) {
            n = 4;
            d = 4;
            symbol = 1;
        } else if (RMetrumAllaBreveC->isChecked()) {
            n = 2;
            d = 2;
            symbol = 2;
        } else {
            n = std::clamp<int>(EMetrumZaehler->GetIntValue(), 1, 32);
            d = std::clamp<int>(EMetrumNenner->GetIntValue(), 1, 64);
            symbol = 0;
            // With d in 1..64, d & (d - 1) is 0 only for powers of two. For example, d = 12 gives
            // 12 & 11 = 8 and is refused.
            if ((d & (d - 1)) != 0) {
                MainWindowHooks().ShowMessage("Der Nenner muss 1, 2, 4, 8, 16, 32 oder 64 sein!");
                return false;
            }
            // 128 / d is one beat in the units of the rest values, where a whole note is 128, so a
            // bar may be at most 256, two whole notes. 8/4 gives 32 * 8 = 256 and passes; 9/4
            // gives 288 and is refused.
            if (128 / d * n > 256) {
                MainWindowHooks().ShowMessage("Metrum zu gro\xDF!");
                return false;
            }
        }
    }
    // Track choices are stored before the common fields, so a refusal there leaves the metre and
    // the rest of info untouched.
    if (!StoreTracks())
        return false;
    info.MetreNumerator = n;
    info.MetreDenominator = d;
    info.MetreSymbol = symbol;
    info.FormatSet = Cnachformatieren->isChecked() ? Cformatbox->currentIndex() : -1;
    // If the box is unchecked, the file's own key stays in info, including a value above 9 for
    // none.
    if (Cvorzeichen->isChecked())
        info.Key = ZVorzeichen->value();
    info.SmallestValue = Cnotenwert->currentIndex();
    info.LeadInTicks = Eticks->GetIntValue();
    info.LeadInRestValue = Cpausenwert->currentData().toInt();
    // The rest radio gives 1 and the ticks radio 2. An unchecked Auftaktbehandlung turns either
    // into 0.
    info.LeadInMode = ((RadioButton2->isChecked() ? 1 : 0) + 2 * (RadioButton1->isChecked() ? 1 : 0))
        * (Cauftakt->isChecked() ? 1 : 0);
    return true;
}

Tmidiimportform1::Tmidiimportform1(QWidget* parent)
    : TMidiImportFormBase(parent)
{
    setObjectName(QStringLiteral("midiimportform1"));
    setWindowTitle(QStringLiteral("MIDI-Import Format 1"));
    trackview = new QTreeWidget(this);
    trackview->setObjectName(QStringLiteral("trackview"));
    trackview->setColumnCount(6);
    trackview->setHeaderLabels({ QStringLiteral("Nr"), QStringLiteral("Name"), QStringLiteral("Instrument"),
        QStringLiteral("Mehrstimmig"), QStringLiteral("Split"), QStringLiteral("Schl\u00fcssel") });
    trackview->setRootIsDecorated(false);
    // The instrument column's program names come from the MIDI sound resource list.
    ProgramNames = ResourceListNames(Settings.MidiKlang);
    // Several tracks can be selected, but the settings group edits only the row that CurrentRow
    // picks.
    trackview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TrackGroup = new QGroupBox(this);
    TrackGroup->setObjectName(QStringLiteral("TrackGroup"));
    auto* group = new QGridLayout(TrackGroup);
    Csplit = new QComboBox(TrackGroup);
    Csplit->setObjectName(QStringLiteral("Csplit"));
    Csplit->addItems(MidiSplitItems(24));
    Cmehrstimmig = new QCheckBox(QStringLiteral("Mehrstimmigkeit zulassen"), TrackGroup);
    Cmehrstimmig->setObjectName(QStringLiteral("Cmehrstimmig"));
    schluesselFrame1 = new TschluesselFrame(TrackGroup);
    schluesselFrame1->setObjectName(QStringLiteral("schluesselFrame1"));
    schluesselFrame1->FillClefBox(false);
    group->addWidget(new QLabel(QStringLiteral("Splitpunkt"), TrackGroup), 0, 0);
    group->addWidget(Csplit, 0, 1);
    group->addWidget(new QLabel(QStringLiteral("(diese Note noch in obere Zeile)"), TrackGroup), 0, 2);
    group->addWidget(Cmehrstimmig, 1, 0, 1, 3);
    group->addWidget(schluesselFrame1, 2, 0, 1, 3);
    TrackGroup->setVisible(false);
    TrackArea()->addWidget(trackview, 1);
    TrackArea()->addWidget(TrackGroup);
    SelectAllBtn->setText(QStringLiteral("Alle &Stimmen ausw\u00e4hlen"));
    SelectNoneBtn->setText(QStringLiteral("&Keine Stimmen ausw\u00e4hlen"));
    connect(SelectAllBtn, &QPushButton::clicked, trackview, &QTreeWidget::selectAll);
    connect(SelectNoneBtn, &QPushButton::clicked, trackview, &QTreeWidget::clearSelection);
    // Both a selection change and a move of the current row reload the settings group.
    connect(trackview, &QTreeWidget::itemSelectionChanged, this, &Tmidiimportform1::SelectionChanged);
    connect(trackview, &QTreeWidget::currentItemChanged, this, &Tmidiimportform1::SelectionChanged);
    connect(Cmehrstimmig, &QCheckBox::clicked, this, &Tmidiimportform1::CmehrstimmigClick);
    connect(Csplit, &QComboBox::currentIndexChanged, this, &Tmidiimportform1::CsplitChange);
    connect(schluesselFrame1->schluesselBox, &QComboBox::currentIndexChanged, this, &Tmidiimportform1::ClefChange);
    connect(schluesselFrame1->Nach_oben_oktaviert, &QCheckBox::clicked, this, &Tmidiimportform1::ClefChange);
    connect(schluesselFrame1->nach_unten_oktaviert, &QCheckBox::clicked, this, &Tmidiimportform1::ClefChange);
    resize(900, 560);
}

void Tmidiimportform1::ShowTracks()
{
    Tmidifileinfostruk& info = *m_info;
    // m_loading keeps the handlers from writing into info while the controls are reset.
    m_loading = true;
    trackview->clear();
    // Track 0 is not listed. The rows run from track 1 up to one less than the lower of TrackCount
    // and MidiImportMaxTracks. Each listed track's selection, polyphony and split are reset, so a
    // previous choice never carries over.
    for (int t = 1; t < std::min(info.TrackCount, MidiImportMaxTracks); ++t) {
        info.Selected[t] = 0;
        info.Polyphony[t] = 0;
        info.SplitPoint[t] = 0;
        auto* row = new QTreeWidgetItem(trackview);
        row->setText(0, QString::number(t));
        row->setText(1, ToQString(info.TrackNames[t]));
        row->setText(2, MidiTrackInstrument(info, t, ProgramNames));
        row->setText(4, QStringLiteral("kein Split"));
        row->setText(5, ClefRowText(info.Clef[t]));
        // The row keeps its track number, which RowTrack reads; row i holds track i + 1.
        row->setData(0, Qt::UserRole, t);
    }
    for (int c = 0; c < 3; ++c)
        trackview->resizeColumnToContents(c);
    // Before any row is chosen, the clef frame shows track 0's clef.
    schluesselFrame1->SetClefCode(info.Clef[0]);
    m_loading = false;
    // Runs once loading is over. With nothing selected, it disables OK and shows the hint.
    SelectionChanged();
}

// Returns the current row when it is selected, else the first selected row, else null. A current
// row that isn't selected is never edited.
QTreeWidgetItem* Tmidiimportform1::CurrentRow() const
{
    QTreeWidgetItem* row = trackview->currentItem();
    if (row && row->isSelected())
        return row;
    const QList<QTreeWidgetItem*> selected = trackview->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// A null row maps to track 0.
int Tmidiimportform1::RowTrack(const QTreeWidgetItem* row) const { return row ? row->data(0, Qt::UserRole).toInt() : 0; }

void Tmidiimportform1::SelectionChanged()
{
    ShowChoice(!trackview->selectedItems().isEmpty(),
        QStringLiteral("Bitte die zu importierenden Tracks in der Liste ausw\u00e4hlen oder \"Alle Stimmen "
                       "ausw\u00e4hlen\" dr\u00fccken."));
    QTreeWidgetItem* row = CurrentRow();
    TrackGroup->setVisible(row != nullptr);
    // Before Show there is no info to load.
    if (!row || !m_info)
        return;
    const int t = RowTrack(row);
    // Loading the track's values fires the control signals; m_loading keeps their handlers from
    // writing the values back.
    m_loading = true;
    TrackGroup->setTitle(QStringLiteral(" Einstellungen f\u00fcr Track ") + QString::number(t) + QLatin1Char(' '));
    schluesselFrame1->SetClefCode(m_info->Clef[t]);
    Cmehrstimmig->setChecked(m_info->Polyphony[t] != 0);
    // A split of 0 shows "kein Split"; key 60 shows item 13.
    Csplit->setCurrentIndex(ItemOfSplit(m_info->SplitPoint[t]));
    m_loading = false;
    DrawPreview();
}

// clicked fires only on a user's click, not on setChecked in SelectionChanged.
void Tmidiimportform1::CmehrstimmigClick()
{
    QTreeWidgetItem* row = CurrentRow();
    if (m_loading || !row)
        return;
    m_info->Polyphony[RowTrack(row)] = Cmehrstimmig->isChecked() ? 1 : 0;
    row->setText(3, Cmehrstimmig->isChecked() ? QStringLiteral("Mehrstimmig") : QString());
}

void Tmidiimportform1::CsplitChange()
{
    QTreeWidgetItem* row = CurrentRow();
    if (m_loading || !row)
        return;
    // Item i stores key 73 - i, and item 0 stores 0. The column shows the item's text.
    m_info->SplitPoint[RowTrack(row)] = SplitOfItem(Csplit->currentIndex());
    row->setText(4, Csplit->currentText());
}

void Tmidiimportform1::ClefChange()
{
    // The preview is redrawn before the guard, so it follows the clef frame even while a track is
    // being loaded. A negative code from the frame is never stored.
    DrawPreview();
    QTreeWidgetItem* row = CurrentRow();
    const int code = schluesselFrame1->GetClefCode();
    if (m_loading || !row || code < 0)
        return;
    m_info->Clef[RowTrack(row)] = static_cast<uint8_t>(code);
    row->setText(5, schluesselFrame1->schluesselBox->currentText());
}

int Tmidiimportform1::PreviewClef() const
{
    // Gives clef 0 while the clef frame doesn't exist yet, and -1 for any negative code.
    const int code = schluesselFrame1 ? schluesselFrame1->GetClefCode() : 0;
    return code < 0 ? -1 : code;
}

bool Tmidiimportform1::StoreTracks()
{
    // Writes 1 or 0 for each listed track, from its row's selection. Track 0 keeps whatever info
    // held.
    for (int i = 0; i < trackview->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = trackview->topLevelItem(i);
        m_info->Selected[RowTrack(row)] = row->isSelected() ? 1 : 0;
    }
    return true;
}

Tmidiimportform0::Tmidiimportform0(QWidget* parent)
    : TMidiImportFormBase(parent)
{
    setObjectName(QStringLiteral("midiimportform0"));
    setWindowTitle(QStringLiteral("MIDI-Import Format 0"));
    Lname = new QLabel(this);
    Lname->setObjectName(QStringLiteral("Lname"));
    Linstrument = new QLabel(this);
    Linstrument->setObjectName(QStringLiteral("Linstrument"));
    trackbox = new QWidget(this);
    trackbox->setObjectName(QStringLiteral("trackbox"));
    auto* grid = new QGridLayout(trackbox);
    grid->setVerticalSpacing(2);
    const QStringList splits = MidiSplitItems(56);
    // One row per MIDI channel: a checkbox, a split list from key 72 down to 56, and a clef list.
    for (int ch = 0; ch < 16; ++ch) {
        Kanal[ch] = new QCheckBox(ch == 9 ? QStringLiteral("Schlagwerk") : QStringLiteral("Kanal ") + QString::number(ch + 1), trackbox);
        Kanal[ch]->setObjectName(QStringLiteral("Kanal") + QString::number(ch + 1));
        Split[ch] = new QComboBox(trackbox);
        Split[ch]->setObjectName(QStringLiteral("Split") + QString::number(ch + 1));
        Split[ch]->addItems(splits);
        Schluessel[ch] = new QComboBox(trackbox);
        Schluessel[ch]->setObjectName(QStringLiteral("Schluessel") + QString::number(ch + 1));
        Schluessel[ch]->addItems({ QStringLiteral("Violinschl\u00fcssel"), QStringLiteral("Bassschl\u00fcssel") });
        // The drums of channel 10 come in as a percussion voice.
        if (ch == MidiPercussionChannel)
            Schluessel[ch]->addItem(ToQString(ClefListText(MidiPercussionClef)));
        grid->addWidget(Kanal[ch], ch, 0);
        grid->addWidget(Split[ch], ch, 1);
        grid->addWidget(Schluessel[ch], ch, 2);
        // clicked fires only on the user's click; the select buttons call ChannelClick themselves
        // after setChecked.
        connect(Kanal[ch], &QCheckBox::clicked, this, &Tmidiimportform0::ChannelClick);
    }
    auto* names = new QFormLayout;
    names->addRow(QStringLiteral("Name"), Lname);
    names->addRow(QStringLiteral("Instrument"), Linstrument);
    auto* note = new QLabel(QStringLiteral("Jeder Kanal wird in eine eigene Melvard-Stimme \u00fcbernommen. Zum "
                                           "Zusammenf\u00fchren in eine mehrstimmige Stimme verwenden Sie Ausw\u00e4hlen / Einf\u00fcgen"),
        this);
    note->setWordWrap(true);
    TrackArea()->addLayout(names);
    TrackArea()->addWidget(trackbox, 1);
    TrackArea()->addWidget(note);
    SelectAllBtn->setText(QStringLiteral("Alle &Kan\u00e4le ausw\u00e4hlen"));
    SelectNoneBtn->setText(QStringLiteral("&Keinen Kanal ausw\u00e4hlen"));
    connect(SelectAllBtn, &QPushButton::clicked, this, [this] {
        // Only enabled channels, those with notes, are checked or cleared.
        for (QCheckBox* box : Kanal)
            if (box->isEnabled())
                box->setChecked(true);
        ChannelClick();
    });
    connect(SelectNoneBtn, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : Kanal)
            if (box->isEnabled())
                box->setChecked(false);
        ChannelClick();
    });
    resize(860, 600);
}

void Tmidiimportform0::ShowTracks()
{
    const Tmidifileinfostruk& info = *m_info;
    for (int ch = 0; ch < 16; ++ch) {
        // A channel counts as used when track 0 has a lowest note on it. Unused rows are disabled
        // and can't be chosen.
        const int lowest = info.LowestNote[0][ch];
        const bool used = lowest != MidiNoLowestNote;
        for (QWidget* w : std::initializer_list<QWidget*>{ Kanal[ch], Split[ch], Schluessel[ch] })
            w->setEnabled(used);
        Kanal[ch]->setChecked(false);
        Split[ch]->setCurrentIndex(0);
        const int clef = used ? MidiStartClef(info, 0, ch) : 0;
        // The percussion clef sits at list item 2, which only the percussion channel's list has.
        // Other codes are used directly as the index.
        Schluessel[ch]->setCurrentIndex(clef == MidiPercussionClef ? PercussionItem : clef);
    }
    Lname->setText(ToQString(info.TrackNames[0]));
    Linstrument->setText(ToQString(info.InstrumentNames[0]));
    ChannelClick();
}

void Tmidiimportform0::ChannelClick()
{
    // OK is enabled while at least one enabled channel is checked.
    ShowChoice(std::any_of(Kanal.begin(), Kanal.end(), [](QCheckBox* b) { return b->isEnabled() && b->isChecked(); }),
        QStringLiteral("Bitte die zu importierenden Kan\u00e4le ankreuzen oder \"Alle Kan\u00e4le ausw\u00e4hlen\" "
                       "dr\u00fccken."));
}

bool Tmidiimportform0::StoreTracks()
{
    for (int ch = 0; ch < 16; ++ch) {
        // A disabled channel is stored as unselected, even if its box is checked.
        m_info->Selected[ch] = Kanal[ch]->isEnabled() && Kanal[ch]->isChecked() ? 1 : 0;
        m_info->SplitPoint[ch] = SplitOfItem(Split[ch]->currentIndex());
        const int item = Schluessel[ch]->currentIndex();
        // Item 2 stores the percussion clef code and item 1 stores code 1. Anything else,
        // including no item, stores code 0.
        m_info->Clef[ch] = static_cast<uint8_t>(item == PercussionItem ? MidiPercussionClef
                : item == 1                                            ? 1
                                                                       : 0);
    }
    return true;
}

void Tmidiimportform0::OKbtnClick()
{
    // With no enabled channel checked, the dialog closes as cancelled instead of storing.
    // ShowChoice normally keeps OK disabled in that case.
    if (std::none_of(Kanal.begin(), Kanal.end(), [](QCheckBox* b) { return b->isEnabled() && b->isChecked(); })) {
        done(mrCancel);
        return;
    }
    TMidiImportFormBase::OKbtnClick();
}

void TMidiAnalysisModel::SetAnalysis(TMidiAnalysis analysis)
{
    beginResetModel();
    m_analysis = std::move(analysis);
    endResetModel();
}

int TMidiAnalysisModel::rowCount(const QModelIndex& parent) const
{
    // Row 0 of the analysis holds the captions, so the table shows one row fewer, and view row r
    // is analysis row r + 1. An analysis with no rows shows none.
    return parent.isValid() || m_analysis.Rows.empty() ? 0 : static_cast<int>(m_analysis.Rows.size() - 1);
}

// A flat table of three columns.
int TMidiAnalysisModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TMidiAnalysisModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const auto cells = m_analysis.Cells(static_cast<size_t>(index.row()) + 1);
    return QString::fromStdString(cells[static_cast<size_t>(index.column())]);
}

QVariant TMidiAnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    // The first row of the list holds the column captions.
    static const TMidiAnalysis empty = AnalyseMidiFile(std::string());
    // Until an analysis has rows, the captions come from the analysis of an empty path, made once
    // and kept.
    const TMidiAnalysis& a = m_analysis.Rows.empty() ? empty : m_analysis;
    return QString::fromStdString(a.Cells(0)[static_cast<size_t>(section)]);
}

TMIDIAnalyseForm::TMIDIAnalyseForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("MIDIAnalyseForm"));
    setWindowTitle(QStringLiteral("MIDI-Datei-Analyse"));
    OKbtn->setText(QStringLiteral("&OK"));
    Lfilename = new QLabel(this);
    Lfilename->setObjectName(QStringLiteral("Lfilename"));
    Lfilename->setMinimumWidth(300);
    SpeedButton1 = new QPushButton(QStringLiteral("..."), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    BitBtn2 = new QPushButton(QStringLiteral("Analyse"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    MIDIgrid = new QTableView(this);
    MIDIgrid->setObjectName(QStringLiteral("MIDIgrid"));
    m_model = new TMidiAnalysisModel(this);
    // The grid starts with the analysis of an empty path, which supplies the captions before any
    // file is read.
    m_model->SetAnalysis(AnalyseMidiFile(std::string()));
    MIDIgrid->setModel(m_model);
    MIDIgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MIDIgrid->verticalHeader()->setDefaultSectionSize(18);
    MIDIgrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MIDIgrid->horizontalHeader()->setStretchLastSection(true);
    MIDIgrid->setColumnWidth(0, 230);
    MIDIgrid->setColumnWidth(1, 260);
    Ltyp = new QLabel(this);
    Ltyp->setObjectName(QStringLiteral("Ltyp"));
    Leventzahl = new QLabel(this);
    Leventzahl->setObjectName(QStringLiteral("Leventzahl"));
    Ltrackzahl = new QLabel(this);
    Ltrackzahl->setObjectName(QStringLiteral("Ltrackzahl"));

    auto* file = new QHBoxLayout;
    file->addWidget(Lfilename, 1);
    file->addWidget(SpeedButton1);
    file->addWidget(BitBtn2);
    auto* counts = new QHBoxLayout;
    counts->addWidget(Ltyp);
    counts->addWidget(Leventzahl);
    counts->addWidget(Ltrackzahl);
    counts->addStretch();
    Body()->addLayout(file);
    Body()->addWidget(MIDIgrid, 1);
    Body()->addLayout(counts);
    connect(SpeedButton1, &QPushButton::clicked, this, &TMIDIAnalyseForm::SpeedButton1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TMIDIAnalyseForm::BitBtn2Click);
    resize(760, 560);
}

void TMIDIAnalyseForm::SetFileName(const std::string& path)
{
    m_file = path;
    Lfilename->setText(QString::fromStdString(path));
}

void TMIDIAnalyseForm::SpeedButton1Click()
{
    TFileChoice choice;
    choice.Title = "MIDI-Datei";
    choice.Filter = "MIDI-Files (*.mid);;Alle Dateien (*)";
    choice.DefaultSuffix = "mid";
    // A folder and a name are proposed only when the path contains a '/'. Otherwise the file
    // dialog opens without them.
    const size_t slash = m_file.find_last_of('/');
    if (slash != std::string::npos) {
        choice.Folder = m_file.substr(0, slash);
        choice.ProposedName = m_file.substr(slash + 1);
    }
    const std::string chosen = AskForFile(choice);
    // An empty answer keeps the previous file.
    if (!chosen.empty())
        SetFileName(chosen);
}

void TMIDIAnalyseForm::BitBtn2Click()
{
    TMidiAnalysis a = AnalyseMidiFile(m_file);
    // The message is copied before the analysis is moved into the model.
    const std::string message = a.Message;
    Ltyp->setText(QString::fromStdString(a.FileType));
    // Counts stay as they were after a faulty file.
    if (!a.Error) {
        Leventzahl->setText(QString::fromStdString(a.EventLabel()));
        Ltrackzahl->setText(QString::fromStdString(a.TrackLabel()));
    }
    // The grid takes the new rows even for a faulty file.
    m_model->SetAnalysis(std::move(a));
    if (!message.empty())
        MainWindowHooks().ShowMessage(FromQString(QString::fromStdString(message)));
}

namespace {

// The examination and the choices of the last "Importieren..." of a MIDI
// file, which the track import reads.
struct TMidiImportState {
    Tmidifileinfostruk Info;
    std::vector<TMidiMetreRecord> Metres;
    std::vector<TMidiKeyRecord> Keys;
};

TMidiImportState& ImportState()
{
    // One state for the whole program, shared by Choose and ImportTrack. Each Choose overwrites
    // it.
    static TMidiImportState state;
    return state;
}

// Builds a rejected choice that carries the reader's error text under a fixed footer.
TMidiImportChoice Rejected(const std::string& text)
{
    TMidiImportChoice c;
    c.Result = TMidiImportChoice::TResult::Rejected;
    c.Text = text;
    c.Footer = "MIDI-Importfehler!";
    return c;
}

} // namespace

void InstallMidiFileImport()
{
    TMidiFileImportHooks& hooks = MidiFileImportHooks();
    hooks.Choose = [](const std::string& path) {
        TMidiImportState& s = ImportState();
        // The info is reset for each file. Metres and Keys are not cleared here; they are passed
        // to ReadMidiFileInfo as they stand.
        s.Info = Tmidifileinfostruk();
        s.Info.FileName = path;
        // A failed check or read returns the error text from info and shows no form.
        if (!CheckMidiFile(path, s.Info))
            return Rejected(s.Info.ErrorText);
        if (!ReadMidiFileInfo(path, s.Info, s.Metres, s.Keys))
            return Rejected(s.Info.ErrorText);
        TMidiImportChoice choice;
        choice.Format = s.Info.Format;
        std::unique_ptr<TMidiImportFormBase> form;
        // Format 1 gets the track list. Any other format, 0 included, gets the channel form.
        if (s.Info.Format == 1)
            form = std::make_unique<Tmidiimportform1>(QApplication::activeWindow());
        else
            form = std::make_unique<Tmidiimportform0>(QApplication::activeWindow());
        form->Show(s.Info);
        // On cancel, the choice keeps its default result, with only its format set.
        if (form->exec() != mrOk)
            return choice;
        choice.Result = TMidiImportChoice::TResult::Chosen;
        choice.FormatSetChoice = s.Info.FormatSet;
        if (s.Info.Format == 1) {
            // Each selected track becomes a part on all its channels (-1), with 2 as the third
            // value when it has a split and 1 otherwise. Where MidiDrumsApart holds, a second part
            // takes the percussion channel alone.
            for (int t = 1; t < std::min(s.Info.TrackCount, MidiImportMaxTracks); ++t)
                if (s.Info.Selected[t]) {
                    choice.Parts.push_back({ t, -1, s.Info.SplitPoint[t] != 0 ? 2 : 1, s.Info.TrackNames[t] });
                    if (MidiDrumsApart(s.Info, t))
                        choice.Parts.push_back({ t, MidiPercussionChannel, 1, s.Info.TrackNames[t] });
                }
        } else {
            // Format 0 gives one part per selected channel of track 0, each named after track 0.
            for (int ch = 0; ch < 16; ++ch)
                if (s.Info.Selected[ch])
                    choice.Parts.push_back({ 0, ch, s.Info.SplitPoint[ch] != 0 ? 2 : 1, s.Info.TrackNames[0] });
        }
        // OK with no parts counts as cancelled.
        if (choice.Parts.empty())
            choice.Result = TMidiImportChoice::TResult::Cancelled;
        return choice;
    };
    hooks.ImportTrack = [](int voice, const std::string& path, int track, int channel, int part,
                            const TMidiTrackProgress& progress) {
        const TMidiImportState& s = ImportState();
        // The part number is passed on as 0 for part 1 or less, and as 1 for anything above. The
        // keys, metres and info are those of the last Choose.
        return ImportMidiTrack(
            voice, path, track, channel, part <= 1 ? 0 : 1, s.Keys, s.Metres, s.Info, progress);
    };
    hooks.ShowAnalysis = [] {
        // The analysis dialog opens modally with no file set.
        TMIDIAnalyseForm form(QApplication::activeWindow());
        form.exec();
    };
}

} // namespace mvd
