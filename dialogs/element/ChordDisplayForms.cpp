/*
 * Implements two settings dialogs that edit the sheet's option bytes: one for how chord symbols
 * are spelled, one for guitar and ukulele fret diagrams. Each form works on the block that
 * DisplayBlock points to, which the opener sets. On first show the form decodes the block's bit
 * fields into its controls, and StoreValues packs them back. Both forms write byte 12: the diagram
 * form owns its low four bits and the chord form owns the hide-symbols bit. A stored value beyond
 * a control's entries shows as no choice and is kept unchanged on OK.
 */
#include "ChordDisplayForms.h"

#include "EditZahl.h"
#include "MixedControls.h"
#include "SystemDef.h"
#include "TextRoutines.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// Offsets into TSheetOptions. Bytes 1 to 7 hold the suffix choice of each chord kind and follow
// RootByte, so kind k lives at byte k + 1.
constexpr size_t RootByte = 0;
constexpr size_t IntervalByte = 8;
constexpr size_t BassByte = 9;
constexpr size_t BassStyleByte = 10;
constexpr size_t AddBelowByte = 11;
constexpr size_t DiagramByte = 12;
constexpr size_t FingeringByte = 13;
constexpr size_t NamingByte = 14;
constexpr size_t ScaleByte = 15;
constexpr size_t InstrumentByte = 16;
// Lives in DiagramByte. It is set when chord symbols are hidden, so the checkbox shows the inverse
// of the bit.
constexpr uint8_t HideSymbolsBit = 0x10;

// Returns its argument, so a widget can be created, named and stored in one expression.
template <typename T> T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Holds one list of suffix spellings per chord kind, in the order of the kind rows. The index
// chosen in a list is stored in the low seven bits of that kind's byte.
const std::array<QStringList, 7>& SuffixTables()
{
    static const std::array<QStringList, 7> tables {
        QStringList { QString(), QStringLiteral("-DUR"), QStringLiteral("-Dur") },
        QStringList { QStringLiteral("-MOLL"), QStringLiteral("-Moll"), QStringLiteral("m"), QStringLiteral("min"),
            QStringLiteral("-"), QStringLiteral("Kleinbuchst"), QStringLiteral("Kl-Moll"), QStringLiteral("Kl-moll"),
            QStringLiteral("m hochgest.") },
        QStringList { QStringLiteral("\u00fcberm"), QStringLiteral("aug"), QStringLiteral("+") },
        QStringList { QStringLiteral("verm"), QStringLiteral("dim"), QStringLiteral("\u00b0"),
            QStringLiteral("gr. /-Kreis"), QStringLiteral("kl. /-Kreis"), QStringLiteral("v hochgest.") },
        QStringList { QStringLiteral("maj"), QStringLiteral("j"), QStringLiteral("<"), QStringLiteral("gr. Dreieck"),
            QStringLiteral("kl. Dreieck") },
        QStringList { QStringLiteral("dom"), QStringLiteral("alt") },
        QStringList { QStringLiteral("sus") },
    };
    return tables;
}

// A list or button set showing a value beyond its entries shows none and
// leaves the stored bits as they are.
int Shown(int value, int count)
{
    // For example, Shown(2, 3) gives 2, and Shown(5, 3) gives -1, so no entry is selected.
    return value >= 0 && value < count ? value : -1;
}

// Keeps old when nothing is chosen (-1); otherwise replaces the masked bits. For example, old
// 0xA7, mask 0x0F and chosen 2 give 0xA2. With mask 0xFF, as used here, the whole byte becomes
// chosen.
uint8_t Kept(uint8_t old, uint8_t mask, int chosen)
{
    return chosen < 0 ? old : static_cast<uint8_t>((old & ~mask) | (chosen & mask));
}

} // namespace

TAkkordsymbolDarstellungForm::TAkkordsymbolDarstellungForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("AkkordsymbolDarstellungForm"));
    setWindowTitle(QStringLiteral("Darstellung der Akkordsymbole/Griffschrift"));
    auto* columns = new QHBoxLayout;
    Body()->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    // The two radio buttons share this group box, so Qt makes them exclusive only with each other.
    // Their checked index is the root spelling: 0 is accidentals and 1 is syllables.
    auto* root = Named(new QGroupBox(QStringLiteral(" Akkordton "), this), "GAkkordton");
    auto* rootLayout = new QVBoxLayout(root);
    RAkkordtonZeichen = Named(new QRadioButton(QStringLiteral("Versetzungszeichen (#b)"), root), "RAkkordtonZeichen");
    RAkkordtonSilbe = Named(new QRadioButton(QStringLiteral("Silbe (-is, -es)"), root), "RAkkordtonSilbe");
    CAkkordtonKlein = Named(new QCheckBox(QStringLiteral("Kleinbuchstaben"), root), "CAkkordtonKlein");
    rootLayout->addWidget(RAkkordtonZeichen);
    rootLayout->addWidget(RAkkordtonSilbe);
    rootLayout->addWidget(CAkkordtonKlein);
    left->addWidget(root);

    auto* kinds = Named(new QGroupBox(this), "GAkkordarten");
    auto* kindGrid = new QGridLayout(kinds);
    const char* boxNames[7] = { "Cdurbox", "CMOLLbox", "Cuebermbox", "Cvermsebox", "Cgrseptbox", "Cdombox", "Csusbox" };
    const char* smallNames[7] = { "Chdur", "CHmoll", "Chueberm", "Chverm", "Chgrsept", "chdom", "chsus" };
    const QStringList captions = { QStringLiteral("Dur"), QStringLiteral("Moll"), QStringLiteral("\u00fcberm\u00e4\u00dfig"),
        QStringLiteral("vermindert"), QStringLiteral("gr. Septim"), QStringLiteral("Dominant"),
        QStringLiteral("zugef\u00fcgt") };
    // Row k pairs suffix box k with small-type box k. FillChordDisplayCombos and StoreValues rely
    // on that order to reach byte k + 1. The boxes stay empty until first show.
    for (int k = 0; k < 7; ++k) {
        SuffixBoxes[static_cast<size_t>(k)] = Named(new QComboBox(kinds), boxNames[k]);
        SmallBoxes[static_cast<size_t>(k)] = Named(new QCheckBox(QStringLiteral("kl. Schrift"), kinds), smallNames[k]);
        kindGrid->addWidget(new QLabel(captions[k], kinds), k, 0);
        kindGrid->addWidget(SuffixBoxes[static_cast<size_t>(k)], k, 1);
        kindGrid->addWidget(SmallBoxes[static_cast<size_t>(k)], k, 2);
    }
    left->addWidget(kinds);
    left->addStretch(1);

    auto* interval = Named(new QGroupBox(QStringLiteral(" Intervall "), this), "GIntervall");
    auto* intervalLayout = new QVBoxLayout(interval);
    const QStringList intervalTexts = { QStringLiteral("senkrecht"), QStringLiteral("absteigend"),
        QStringLiteral("unter Akkord"), QStringLiteral("waagerecht") };
    // The button index is the interval layout value stored in IntervalByte.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(intervalTexts[i], interval);
        b->setObjectName(QStringLiteral("RIntervall%1").arg(i));
        intervalLayout->addWidget(b);
        RIntervall.push_back(b);
    }
    RintervADDunten = Named(new QCheckBox(QStringLiteral("add immer unten"), interval), "RintervADDunten");
    intervalLayout->addWidget(RintervADDunten);
    right->addWidget(interval);

    auto* bass = Named(new QGroupBox(QStringLiteral(" Basston "), this), "GBasston");
    auto* bassLayout = new QVBoxLayout(bass);
    RBasstonZeichen = Named(new QRadioButton(QStringLiteral("Versetzungszeichen (#b)"), bass), "RBasstonZeichen");
    RBasstonSilbe = Named(new QRadioButton(QStringLiteral("Silbe (-is, -es)"), bass), "RBasstonSilbe");
    ChBASSklein = Named(new QCheckBox(QStringLiteral("Kleinbuchstaben"), bass), "ChBASSklein");
    Cbasstonjustbox = Named(new QComboBox(bass), "Cbasstonjustbox");
    // The item index is the bass placement, stored in the low five bits of BassByte.
    // ApplyTablaturePreset selects item 4.
    Cbasstonjustbox->addItems({ QStringLiteral("neben Akkordton (/)"), QStringLiteral("unter Akkordton"),
        QStringLiteral("neben Akkordton"), QStringLiteral("statt Akkordton"), QStringLiteral("unter/statt Akkordton") });
    CgrZiffern = Named(new QCheckBox(QStringLiteral("gr. Ziffern bei numerisch"), bass), "CgrZiffern");
    for (QWidget* w : std::initializer_list<QWidget*> { RBasstonZeichen, RBasstonSilbe, ChBASSklein, Cbasstonjustbox,
             CgrZiffern })
        bassLayout->addWidget(w);
    right->addWidget(bass);

    auto* naming = Named(new QGroupBox(QStringLiteral(" Schreibweise "), this), "GSchreibweise");
    auto* namingLayout = new QHBoxLayout(naming);
    const QStringList namingTexts = { QStringLiteral("Hb"), QStringLiteral("B statt H"), QStringLiteral("B statt Hb") };
    // The index selects one of three spellings of the note names, stored as the whole NamingByte.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(namingTexts[i], naming);
        b->setObjectName(QStringLiteral("RSchreibweise%1").arg(i));
        namingLayout->addWidget(b);
        RSchreibweise.push_back(b);
    }
    right->addWidget(naming);
    CKreis = Named(new QCheckBox(QStringLiteral("Kreis um Akkord"), this), "CKreis");
    CAkkordsymbolDarstellen = Named(new QCheckBox(QStringLiteral("Akkordsymbol darstellen"), this),
        "CAkkordsymbolDarstellen");
    right->addWidget(CKreis);
    right->addWidget(CAkkordsymbolDarstellen);

    auto* presets = Named(new QGroupBox(QStringLiteral("Abrufbare Vorbelegungen"), this), "PVorbelegungen");
    auto* presetLayout = new QVBoxLayout(presets);
    SetSteirische = Named(new QPushButton(QStringLiteral("Tabulatur Steirische Harmonika"), presets), "SetSteirische");
    SpeedButton1 = Named(new QPushButton(QStringLiteral("Tabulatur Harmonika Clubmodell"), presets), "SpeedButton1");
    SpeedButton2 = Named(new QPushButton(QStringLiteral("Tabulatur Schwyzer\u00f6rgeli"), presets), "SpeedButton2");
    presetLayout->addWidget(SetSteirische);
    presetLayout->addWidget(SpeedButton1);
    presetLayout->addWidget(SpeedButton2);
    right->addWidget(presets);
    Skonzept = Named(new QPushButton(QStringLiteral("Konzepteinstellung"), this), "Skonzept");
    right->addWidget(Skonzept);
    right->addStretch(1);

    connect(SetSteirische, &QPushButton::clicked, this, [this] { SetSteirischeClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(Skonzept, &QPushButton::clicked, this, [this] { SkonzeptClick(); });
}

void TAkkordsymbolDarstellungForm::showEvent(QShowEvent* event)
{
    // The block is read on first show, not in the constructor, because the opener sets
    // DisplayBlock only after constructing the form.
    if (!m_shown) {
        m_shown = true;
        FillChordDisplayCombos();
    }
    TMvdDialog::showEvent(event);
}

void TAkkordsymbolDarstellungForm::FillChordDisplayCombos()
{
    const auto& tables = SuffixTables();
    for (size_t k = 0; k < 7; ++k) {
        // Clearing first matters because SkonzeptClick calls this again, and without it the
        // entries would be appended twice.
        SuffixBoxes[k]->clear();
        SuffixBoxes[k]->addItems(tables[k]);
    }
    // Without a block, the combos keep the first entry that addItems selected, and the other
    // controls stay as constructed.
    if (!DisplayBlock)
        return;
    const TSheetOptions& b = *DisplayBlock;
    // RootByte holds the spelling in bits 0 to 5 and lower case in bit 7.
    CheckIndex({ RAkkordtonZeichen, RAkkordtonSilbe }, Shown(b[RootByte] & 0x3F, 2));
    SetCheck(CAkkordtonKlein, (b[RootByte] & 0x80) != 0);
    for (size_t k = 0; k < 7; ++k) {
        // For example, byte 0x82 selects entry 2 of the list and checks small type.
        SuffixBoxes[k]->setCurrentIndex(Shown(b[k + 1] & 0x7F, SuffixBoxes[k]->count()));
        SetCheck(SmallBoxes[k], (b[k + 1] & 0x80) != 0);
    }
    CheckIndex(RIntervall, Shown(b[IntervalByte] & 0x3F, 4));
    // BassByte packs the placement in bits 0 to 4, large numerals as 0x20, lower case as 0x40 and
    // the circle around the chord as 0x80.
    Cbasstonjustbox->setCurrentIndex(Shown(b[BassByte] & 0x1F, Cbasstonjustbox->count()));
    SetCheck(CgrZiffern, (b[BassByte] & 0x20) != 0);
    SetCheck(ChBASSklein, (b[BassByte] & 0x40) != 0);
    SetCheck(CKreis, (b[BassByte] & 0x80) != 0);
    CheckIndex({ RBasstonZeichen, RBasstonSilbe }, Shown(b[BassStyleByte] & 0x1F, 2));
    SetCheck(RintervADDunten, b[AddBelowByte] != 0);
    SetCheck(CAkkordsymbolDarstellen, (b[DiagramByte] & HideSymbolsBit) == 0);
    CheckIndex(RSchreibweise, Shown(b[NamingByte], 3));
}

bool TAkkordsymbolDarstellungForm::StoreValues()
{
    if (!DisplayBlock)
        return true;
    TSheetOptions& b = *DisplayBlock;
    const int syllable = CheckedIndex({ RAkkordtonZeichen, RAkkordtonSilbe });
    // Rebuilds the whole byte. For example, syllables with lower case give 1 + 128 = 129. With no
    // button checked, the old low six bits are reused.
    b[RootByte] = static_cast<uint8_t>((syllable < 0 ? b[RootByte] & 0x3F : syllable) + (CAkkordtonKlein->isChecked() ? 128 : 0));
    for (size_t k = 0; k < 7; ++k) {
        const int index = SuffixBoxes[k]->currentIndex();
        // An empty combo (index -1) keeps the old suffix index, but the small-type bit always
        // follows its checkbox.
        b[k + 1] = static_cast<uint8_t>((index < 0 ? b[k + 1] & 0x7F : index) + (SmallBoxes[k]->isChecked() ? 128 : 0));
    }
    b[IntervalByte] = Kept(b[IntervalByte], 0xFF, CheckedIndex(RIntervall));
    const int placement = Cbasstonjustbox->currentIndex();
    // For example, placement 4 with circle and large numerals gives 4 + 128 + 32 = 164.
    b[BassByte] = static_cast<uint8_t>((placement < 0 ? b[BassByte] & 0x1F : placement) + (CKreis->isChecked() ? 128 : 0)
        + (ChBASSklein->isChecked() ? 64 : 0) + (CgrZiffern->isChecked() ? 32 : 0));
    b[BassStyleByte] = Kept(b[BassStyleByte], 0xFF, CheckedIndex({ RBasstonZeichen, RBasstonSilbe }));
    b[AddBelowByte] = RintervADDunten->isChecked() ? 1 : 0;
    b[NamingByte] = Kept(b[NamingByte], 0xFF, CheckedIndex(RSchreibweise));
    // Only the hide bit is touched, so the diagram form's bits in the same byte survive.
    if (CAkkordsymbolDarstellen->isChecked())
        b[DiagramByte] &= static_cast<uint8_t>(~HideSymbolsBit);
    else
        b[DiagramByte] |= HideSymbolsBit;
    return true;
}

// Fills controls only; the block changes only when OK calls StoreValues. The two callers that pass
// false give identical results, and large numerals is the only difference from the third.
void TAkkordsymbolDarstellungForm::ApplyTablaturePreset(bool largeNumerals)
{
    RAkkordtonSilbe->setChecked(true);
    SetCheck(CAkkordtonKlein, true);
    // Index 0 is the vertical interval layout, and suffix entry 0 below is the first Dur spelling.
    RIntervall[0]->setChecked(true);
    SuffixBoxes[0]->setCurrentIndex(0);
    SetCheck(SmallBoxes[0], false);
    RBasstonSilbe->setChecked(true);
    SetCheck(ChBASSklein, false);
    SetCheck(CgrZiffern, largeNumerals);
    SetCheck(CKreis, false);
    // Selects the fifth placement, under or instead of the root.
    Cbasstonjustbox->setCurrentIndex(4);
    SetCheck(CAkkordsymbolDarstellen, true);
    // Selects the third naming entry, B instead of Hb.
    RSchreibweise[2]->setChecked(true);
}

void TAkkordsymbolDarstellungForm::SetSteirischeClick()
{
    ApplyTablaturePreset(false);
}

void TAkkordsymbolDarstellungForm::SpeedButton1Click()
{
    ApplyTablaturePreset(false);
}

void TAkkordsymbolDarstellungForm::SpeedButton2Click()
{
    ApplyTablaturePreset(true);
}

// Unlike the presets, this writes the block and the settings at once, not in StoreValues. It
// copies the whole concept block, so the diagram bytes are replaced as well.
void TAkkordsymbolDarstellungForm::SkonzeptClick()
{
    if (!DisplayBlock)
        return;
    *DisplayBlock = ConceptSystemDef().SheetOptions;
    if (DisplaySettings)
        *DisplaySettings = ConceptSystemDef().SheetSettings;
    // Refreshes the controls so that a following OK stores the concept values rather than the old
    // ones.
    FillChordDisplayCombos();
}

TGitgriffDarstellungForm::TGitgriffDarstellungForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("GitgriffDarstellungForm"));
    setWindowTitle(QStringLiteral("Darstellung der Gitarrengriffe"));
    auto* instruments = Named(new QGroupBox(this), "GInstrument");
    auto* instrumentLayout = new QVBoxLayout(instruments);
    // The index in this list is what StoreValues decodes: 0 means no diagrams, and 1 to 3 map to
    // instrument values 0 to 2.
    RinstrNix = Named(new QRadioButton(QStringLiteral("Keine Griffdarstellung"), instruments), "RinstrNix");
    Rinstr0 = Named(new QRadioButton(QStringLiteral("Griffdarstellung Gitarre"), instruments), "Rinstr0");
    Rinstr1 = Named(new QRadioButton(QStringLiteral("Griffdarstellung Ukulele GCEA"), instruments), "Rinstr1");
    Rinstr2 = Named(new QRadioButton(QStringLiteral("Griffdarstellung Ukulele ADF#H"), instruments), "Rinstr2");
    for (QRadioButton* b : { RinstrNix, Rinstr0, Rinstr1, Rinstr2 })
        instrumentLayout->addWidget(b);
    Body()->addWidget(instruments);
    auto* row = new QHBoxLayout;
    RadioGroup1 = new TRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Ausrichtung"),
        { QStringLiteral("Saiten waagerecht"), QStringLiteral("Saiten senkrecht") }, this);
    RadioGroup2 = new TRadioGroup(QStringLiteral("RadioGroup2"), QStringLiteral("Fingersatz"),
        { QStringLiteral("keiner"), QStringLiteral("an Saite") }, this);
    row->addWidget(RadioGroup1);
    row->addWidget(RadioGroup2);
    Body()->addLayout(row);
    CLeersaiten = Named(new QCheckBox(QStringLiteral("klingende Leersaiten markieren"), this), "CLeersaiten");
    CNichtAnschlagen = Named(new QCheckBox(QStringLiteral("nicht anzuschlagende Saiten markieren"), this),
        "CNichtAnschlagen");
    Body()->addWidget(CLeersaiten);
    Body()->addWidget(CNichtAnschlagen);
    auto* scale = new QHBoxLayout;
    Eskalierung = Named(new TEditZahl(this), "Eskalierung");
    Eskalierung->setToolTip(QStringLiteral(
        "Zur Gr\u00f6\u00dfenver\u00e4nderung aller Gitarrengriffdarstellungen. Die Gr\u00f6\u00dfe des "
        "Akkordbuchstabens kann \u00fcber die Schriftverwaltung eingestellt werden."));
    // The bounds match the clamp that StoreValues applies to ScaleByte.
    PrepareNumberEdit(Eskalierung, 10, 255);
    scale->addWidget(new QLabel(QStringLiteral("Skalierung"), this));
    scale->addWidget(Eskalierung);
    scale->addWidget(new QLabel(QStringLiteral("%"), this));
    scale->addStretch(1);
    Body()->addLayout(scale);
}

void TGitgriffDarstellungForm::showEvent(QShowEvent* event)
{
    // FormShow sets m_shown itself, so the controls are filled from the block only on the first
    // show.
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void TGitgriffDarstellungForm::FormShow()
{
    m_shown = true;
    if (!DisplayBlock)
        return;
    const TSheetOptions& b = *DisplayBlock;
    // Bit 0 of DiagramByte says whether diagrams are shown at all. Only then does InstrumentByte
    // (0 to 2) pick the instrument button.
    if ((b[DiagramByte] & 1) == 0)
        RinstrNix->setChecked(true);
    else
        CheckIndex({ Rinstr0, Rinstr1, Rinstr2 }, Shown(b[InstrumentByte], 3));
    // Bit 3 is the string orientation, and bits 1 and 2 are the two string markings.
    RadioGroup1->SetItemIndex((b[DiagramByte] >> 3) & 1);
    RadioGroup2->SetItemIndex(Shown(b[FingeringByte], 2));
    SetCheck(CLeersaiten, (b[DiagramByte] & 2) != 0);
    SetCheck(CNichtAnschlagen, (b[DiagramByte] & 4) != 0);
    // A scale below 10 is shown as 100; the block changes only on OK.
    Eskalierung->SetValue(b[ScaleByte] < 10 ? 100 : b[ScaleByte]);
}

bool TGitgriffDarstellungForm::StoreValues()
{
    if (!DisplayBlock)
        return true;
    TSheetOptions& b = *DisplayBlock;
    const int instrument = CheckedIndex({ RinstrNix, Rinstr0, Rinstr1, Rinstr2 });
    // With no instrument button checked, the old shown bit and InstrumentByte are kept.
    uint8_t shown = b[DiagramByte] & 1;
    if (instrument >= 0) {
        shown = instrument == 0 ? 0 : 1;
        // For example, Rinstr2 (index 3) gives shown 1 and InstrumentByte 2. Choosing none (index
        // 0) also resets InstrumentByte to 0.
        b[InstrumentByte] = static_cast<uint8_t>(instrument >= 2 ? instrument - 1 : 0);
    }
    // An unset orientation is stored as 0, horizontal strings.
    const int orientation = std::max(0, RadioGroup1->ItemIndex());
    // Keeps the upper four bits, which include the chord form's hide bit, and rebuilds the lower
    // four. For example, guitar, marked open strings and vertical orientation give 1 | 2 | 8 = 11
    // in the low bits.
    b[DiagramByte] = static_cast<uint8_t>((b[DiagramByte] & 0xF0) | shown | (CLeersaiten->isChecked() ? 2 : 0)
        | (CNichtAnschlagen->isChecked() ? 4 : 0) | (orientation ? 8 : 0));
    b[FingeringByte] = Kept(b[FingeringByte], 0xFF, RadioGroup2->ItemIndex());
    // An empty edit stores 100. Otherwise the rounded value is clamped, so 5 becomes 10 and 300
    // becomes 255.
    const int scale = Eskalierung->text().isEmpty() ? 100 : StrToIntRounded(Eskalierung->text().toStdString());
    b[ScaleByte] = static_cast<uint8_t>(std::clamp(scale, 10, 255));
    return true;
}

} // namespace mvd
