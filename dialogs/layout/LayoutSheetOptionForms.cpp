/*
 * Builds the option dialogs of the layout-sheet editor: bar lines, bar numbers with a live
 * preview, outline marks, rest handling and instrument labels. Most dialogs work on public value
 * fields set by the caller: FormShow copies them into the controls, and StoreValues (Read for
 * rests) writes the controls back into them. The instrument-label form instead holds the work, the
 * sheet and the staff rows by reference: staff flags are written at each click, and the sheet's
 * own fields are written on StoreValues. Font buttons change the work's font table directly, and
 * m_filling guards keep handlers from reacting while controls are being filled.
 */
#include "LayoutSheetOptionForms.h"

#include "Canvas.h"
#include "Cp1252.h"
#include "DialogKit.h"
#include "DrawContext.h"
#include "EditZahl.h"
#include "FontTable.h"
#include "MixedControls.h"
#include "ScoreDraw.h"
#include "StaffMarks.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

// Returns the pointer it was given, so a widget can be created and named in one expression.
template <typename T> T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Limits input to the MinStoredTenths..MaxStoredTenths range that TypedPoints also clamps to.
TEditZahl* PointsEdit(QWidget* parent, const char* name)
{
    auto* e = Named(new TEditZahl(parent), name);
    // Offsets and heights are 16-bit in files.
    PrepareNumberEdit(e, MinStoredTenths, MaxStoredTenths, 0);
    return e;
}

// Whole points, truncated as typed, kept to the stored 16 bits.
int32_t TypedPoints(TEditZahl* e)
{
    // Truncates toward zero (3.9 gives 3, -3.9 gives -3), then clamps, so a value typed beyond the
    // range is saved at the nearest limit.
    const long double v = e->GetValue();
    const long double t = std::trunc(v);
    return static_cast<int32_t>(std::clamp<long double>(t, MinStoredTenths, MaxStoredTenths));
}

// Text stored in the work is CP1252; it is converted to UTF-8 before it becomes a QString.
QString Q(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// Bar-number interval list: item order and the modes they stand for.
constexpr int IntervalModes[6] = { 1, 2, 6, 3, 4, 5 };
// Alignment bits 2-3 per radio item, and back.
constexpr uint8_t AlignmentBits[3] = { 1, 3, 2 };

// The inverse of IntervalModes: mode 6 gives item 2 ("jeder 3. Takt") and mode 3 gives item 3.
// Mode 0 and any unknown mode give item 0.
int IntervalItem(int mode)
{
    for (int i = 0; i < 6; ++i)
        if (IntervalModes[i] == mode)
            return i;
    return 0;
}

// Reads bits 2-3: 3 gives item 1 and 2 gives item 2; 1 and 0 both give item 0. Storing item 0
// writes 1, so bits of 0 come back as 1 after OK.
int AlignmentItem(int flags)
{
    const int bits = (flags >> 2) & 3;
    return bits == 3 ? 1 : bits == 2 ? 2 : 0;
}

} // namespace

// ---- bar lines --------------------------------------------------------------

TLOBTaktstricheForm::TLOBTaktstricheForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("LOBTaktstricheForm"));
    setWindowTitle(QStringLiteral("Taktstriche"));
    // The item indexes 0 to 2 are the BarLineStyle values themselves.
    Taktstrichform = new TRadioGroup(QStringLiteral("Taktstrichform"), QStringLiteral("Taktstrichform"),
        { QStringLiteral("normal"), QStringLiteral("Mensuralstriche"), QStringLiteral("ohne") }, this);
    Body()->addWidget(Taktstrichform);
    auto* repeat = Named(new QGroupBox(QStringLiteral(" Wiederholungszeichen "), this), "GWiederholung");
    auto* rl = new QVBoxLayout(repeat);
    RWdh1 = Named(new QRadioButton(QStringLiteral("dicker Strich"), repeat), "RWdh1");
    RWdh2 = Named(new QRadioButton(QStringLiteral("dünner Doppelstrich"), repeat), "RWdh2");
    rl->addWidget(RWdh1);
    rl->addWidget(RWdh2);
    Body()->addWidget(repeat);
}

void TLOBTaktstricheForm::FormShow()
{
    // A style above 2 checks no radio button; StoreValues then leaves BarLineStyle untouched. A
    // RepeatStyle of 1 shows the thin double line, and any other value the thick line.
    Taktstrichform->SetItemIndex(BarLineStyle <= 2 ? BarLineStyle : -1);
    (RepeatStyle == 1 ? RWdh2 : RWdh1)->setChecked(true);
}

bool TLOBTaktstricheForm::StoreValues()
{
    if (Taktstrichform->ItemIndex() >= 0)
        BarLineStyle = static_cast<uint8_t>(Taktstrichform->ItemIndex());
    // RepeatStyle always leaves the dialog as 0 or 1.
    RepeatStyle = RWdh2->isChecked() ? 1 : 0;
    return true;
}

// ---- bar numbers ------------------------------------------------------------

TBarNumberBlock BarNumberBlockOf(const TSystemDef& sheet)
{
    // Aggregate order follows TBarNumberBlock, as PutBarNumberBlock shows: Mode, Frame, Offset
    // (Value1), Height (Value2), Flags (Byte1), Further (Byte2).
    return { sheet.BarNumberWhere, sheet.BarNumberFrame, sheet.BarNumberValue1, sheet.BarNumberValue2,
        sheet.BarNumberByte1, sheet.BarNumberByte2 };
}

void PutBarNumberBlock(TSystemDef& sheet, const TBarNumberBlock& block)
{
    // The exact inverse of BarNumberBlockOf; Further is passed through untouched by the dialog.
    sheet.BarNumberWhere = block.Mode;
    sheet.BarNumberFrame = block.Frame;
    sheet.BarNumberValue1 = block.Offset;
    sheet.BarNumberValue2 = block.Height;
    sheet.BarNumberByte1 = block.Flags;
    sheet.BarNumberByte2 = block.Further;
}

const char* BarNumberSample(int mode)
{
    // Indexed by mode, not by list item: mode 6 ("jeder 3. Takt") shows "3" and mode 2 shows "13".
    // Modes outside 0..6 show nothing.
    static const char* samples[7] = { "", "1", "13", "5", "10", "20", "3" };
    return mode >= 0 && mode <= 6 ? samples[mode] : "";
}

TLOBTaktzahlenForm::TLOBTaktzahlenForm(TWork& work, QWidget* parent)
    : TMvdDialog(parent)
    , m_work(work)
{
    setObjectName(QStringLiteral("LOBTaktzahlenForm"));
    setWindowTitle(QStringLiteral("Taktzahlen"));
    auto* columns = new QHBoxLayout;
    Body()->addLayout(columns);
    auto* grid = new QGridLayout;
    columns->addLayout(grid);
    XTaktzEinbl = Named(new QCheckBox(QStringLiteral("Taktzahlen einblenden"), this), "XTaktzEinbl");
    grid->addWidget(XTaktzEinbl, 0, 0, 1, 3);
    CIntervall = Named(new QComboBox(this), "CIntervall");
    CIntervall->addItems({ QStringLiteral("erster Takt in Zeile"), QStringLiteral("jeder Takt"),
        QStringLiteral("jeder 3. Takt"), QStringLiteral("jeder 5. Takt"), QStringLiteral("jeder 10. Takt"),
        QStringLiteral("jeder 20. Takt") });
    grid->addWidget(new QLabel(QStringLiteral("Intervall:"), this), 1, 0);
    grid->addWidget(CIntervall, 1, 1, 1, 2);
    CGestaltung = Named(new QComboBox(this), "CGestaltung");
    CGestaltung->addItems(
        { QStringLiteral("ohne Rahmen"), QStringLiteral("eckiger Rahmen"), QStringLiteral("Kreis"), QStringLiteral("Oval") });
    grid->addWidget(new QLabel(QStringLiteral("Gestaltung:"), this), 2, 0);
    grid->addWidget(CGestaltung, 2, 1, 1, 2);
    SPosUebNotZeile = PointsEdit(this, "SPosUebNotZeile");
    grid->addWidget(SPosUebNotZeile, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("pt über Notenbasiszeile"), this), 3, 2);
    SPosHintTaktAnf = PointsEdit(this, "SPosHintTaktAnf");
    grid->addWidget(SPosHintTaktAnf, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("pt hinter Taktanfang"), this), 4, 2);
    Rausrichtung = new TRadioGroup(QStringLiteral("Rausrichtung"), QStringLiteral("Ausrichtung"),
        { QStringLiteral("linksbündig"), QStringLiteral("zentriert"), QStringLiteral("rechtsbündig") }, this, 3);
    grid->addWidget(Rausrichtung, 5, 0, 1, 3);
    XDurchlTaktzEinbl = Named(
        new QCheckBox(QStringLiteral("durchlaufende Taktzählung (§) einblenden"), this), "XDurchlTaktzEinbl");
    XTaktzAmSatzanfUnterdr = Named(
        new QCheckBox(QStringLiteral("Taktzahlen am Satzanfang unterdrücken"), this), "XTaktzAmSatzanfUnterdr");
    grid->addWidget(XDurchlTaktzEinbl, 6, 0, 1, 3);
    grid->addWidget(XTaktzAmSatzanfUnterdr, 7, 0, 1, 3);
    LSchrift = Named(new QLabel(this), "LSchrift");
    schriftaendernbtn = Named(new QPushButton(QStringLiteral("Schrift"), this), "schriftaendernbtn");
    grid->addWidget(schriftaendernbtn, 8, 0);
    grid->addWidget(LSchrift, 8, 1, 1, 2);
    auto* right = new QVBoxLayout;
    // The preview keeps a reference to this form and reads its Block when painting.
    PaintBox1 = new TBarNumberPreview(*this, this);
    right->addWidget(PaintBox1);
    right->addStretch(1);
    columns->addLayout(right);

    // Every control change only repaints the preview; the paint itself pulls the control values
    // into Block.
    connect(XTaktzEinbl, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(XDurchlTaktzEinbl, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(XTaktzAmSatzanfUnterdr, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(CIntervall, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(CGestaltung, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(Rausrichtung, &TRadioGroup::Clicked, this, [this] { Changed(); });
    connect(SPosUebNotZeile, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(SPosHintTaktAnf, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(schriftaendernbtn, &QPushButton::clicked, this, [this] { schriftaendernbtnClick(); });
}

void TLOBTaktzahlenForm::FormShow()
{
    // The setters below fire toggled, currentIndexChanged and textChanged; while m_filling is set,
    // Changed skips the repaint, and a single update follows at the end.
    m_filling = true;
    // Mode 0 means hidden. The same mode also chooses the interval item, which shows item 0 when
    // hidden.
    XTaktzEinbl->setChecked(Block.Mode != 0);
    CIntervall->setCurrentIndex(IntervalItem(Block.Mode));
    // A frame value above 3 is shown as "ohne Rahmen" and is stored as 0 on OK.
    CGestaltung->setCurrentIndex(Block.Frame <= 3 ? Block.Frame : 0);
    // Height belongs to the "über Notenbasiszeile" field and Offset to the "hinter Taktanfang"
    // field.
    SPosUebNotZeile->SetValue(Block.Height);
    SPosHintTaktAnf->SetValue(Block.Offset);
    Rausrichtung->SetItemIndex(AlignmentItem(Block.Flags));
    // Bit 0 turns on the continuous count. Bit 1 set means numbers are shown at the movement
    // start, so the suppress box is checked when bit 1 is clear.
    XDurchlTaktzEinbl->setChecked((Block.Flags & 1) != 0);
    XTaktzAmSatzanfUnterdr->setChecked((Block.Flags & 2) == 0);
    const auto& table = m_work.Header.FontTable;
    // Entry 2 of the font table, taken by position and not by id, supplies this font; a table with
    // fewer than three entries shows no font name.
    LSchrift->setText(table.size() > 2 ? Q(DescribeFontRec(table[2].Font)) : QString());
    m_filling = false;
    PaintBox1->update();
}

void TLOBTaktzahlenForm::StoreBarNumberOptions()
{
    // With the box unchecked, Mode is 0 whatever interval is chosen. The index is clamped so that
    // no selection (-1) stores item 0, mode 1.
    Block.Mode = XTaktzEinbl->isChecked()
        ? static_cast<uint8_t>(IntervalModes[std::clamp(CIntervall->currentIndex(), 0, 5)])
        : 0;
    Block.Frame = static_cast<uint8_t>(std::max(0, CGestaltung->currentIndex()));
    Block.Height = TypedPoints(SPosUebNotZeile);
    Block.Offset = TypedPoints(SPosHintTaktAnf);
    // With no radio button chosen, left alignment is stored.
    const int align = Rausrichtung->ItemIndex() < 0 ? 0 : Rausrichtung->ItemIndex();
    // Keeps bits 4-7 of the old flags and rebuilds bits 0-3. For example, "rechtsbündig"
    // (AlignmentBits[2] = 2, giving 0x08) with the continuous count (1) and numbers not suppressed
    // at the start (2) gives 0x0B.
    uint8_t flags = static_cast<uint8_t>(Block.Flags & ~0x0F);
    flags |= static_cast<uint8_t>(AlignmentBits[align] << 2);
    if (XDurchlTaktzEinbl->isChecked())
        flags |= 1;
    if (!XTaktzAmSatzanfUnterdr->isChecked())
        flags |= 2;
    Block.Flags = flags;
}

void TLOBTaktzahlenForm::schriftaendernbtnClick()
{
    auto& table = m_work.Header.FontTable;
    // Without a third font-table entry there is no bar-number font to change.
    if (table.size() <= 2)
        return;
    TFontRec font = table[2].Font;
    // The font is chosen on a copy; if ChooseFont returns false, the table stays unchanged.
    if (!ChooseFont(font))
        return;
    // The work's bar-number font changes at once, whatever the dialogs do.
    table[2].Font = font;
    LSchrift->setText(Q(DescribeFontRec(font)));
    PaintBox1->update();
}

bool TLOBTaktzahlenForm::StoreValues()
{
    // Always succeeds; the values are only clamped, never rejected.
    StoreBarNumberOptions();
    return true;
}

void TLOBTaktzahlenForm::Changed()
{
    if (!m_filling)
        PaintBox1->update();
}

TBarNumberPreview::TBarNumberPreview(TLOBTaktzahlenForm& form, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
{
    setObjectName(QStringLiteral("PaintBox1"));
    // A fixed size, scaled from 153 by 89 by the dialog's scaling.
    setFixedSize(TMvdDialog::Scaled(153), TMvdDialog::Scaled(89));
}

void TBarNumberPreview::paintEvent(QPaintEvent*)
{
    // Each repaint first stores the controls into Block, so Block always matches what the preview
    // shows.
    m_form.StoreBarNumberOptions();
    const TBarNumberBlock& b = m_form.Block;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 2));
    // The base line runs 5 pixels above the bottom, and the bar line drops from it at mid-width.
    const int baseY = height() - 5;
    const int barX = width() / 2;
    painter.drawLine(0, baseY, width(), baseY);
    painter.drawLine(barX, baseY, barX, height());
    // With bar numbers hidden, only the base line and the bar line are drawn.
    if (b.Mode == 0)
        return;
    TCanvas canvas(painter);
    TDrawContext c;
    InitDrawContext(c, &canvas, 100, 25);
    TActiveWorkScope scope(CurrentWork());
    TFontRec chosen, saved;
    SelectTextFont(c, 2, 17, m_form.StaffHeight, 0, chosen, saved);
    // Model units are four device pixels here; offsets are points (8 units).
    const int32_t x = barX * 4 + b.Offset * 8;
    const int32_t y = baseY * 4 - b.Height * 8;
    // Only the alignment bits (0x0C) reach the drawing; the count bits do not change the sample.
    DrawBarNumber(c, x, y, BarNumberSample(b.Mode), b.Frame, static_cast<uint8_t>(b.Flags & 0x0C));
    // The font in effect before SelectTextFont is put back before the draw context is released.
    RestoreFont(c, saved);
    DoneDrawContext(c);
}

// ---- outline marks ----------------------------------------------------------

TLOBGliederungszeichenForm::TLOBGliederungszeichenForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("LOBGliederungszeichenForm"));
    setWindowTitle(QStringLiteral("Gliederungszeichen"));
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    EinblendenCheck = Named(new QCheckBox(QStringLiteral("einblenden"), this), "EinblendenCheck");
    grid->addWidget(EinblendenCheck, 0, 0, 1, 3);
    CArt = Named(new QComboBox(this), "CArt");
    CArt->addItems({ QStringLiteral("Buchstaben"), QStringLiteral("Ziffern"), QStringLiteral("römische Ziffern") });
    grid->addWidget(new QLabel(QStringLiteral("Art:"), this), 1, 0);
    grid->addWidget(CArt, 1, 1, 1, 2);
    CRahmen = Named(new QComboBox(this), "CRahmen");
    CRahmen->addItems({ QStringLiteral("ohne"), QStringLiteral("eckig"), QStringLiteral("Kreis") });
    grid->addWidget(new QLabel(QStringLiteral("Rahmen:"), this), 2, 0);
    grid->addWidget(CRahmen, 2, 1, 1, 2);
    SPosUebNotZeile = PointsEdit(this, "SPosUebNotZeile");
    grid->addWidget(SPosUebNotZeile, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("pt über Notenbasiszeile"), this), 3, 2);
    auto* note = new QLabel(
        QStringLiteral("Die Schrit für die Gliederungszeichen kann für das ganze Werk unter Extras*Schriften geändert werden"),
        this);
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 3);
}

void TLOBGliederungszeichenForm::FormShow()
{
    // Styles 1-9 encode kind * 3 + frame + 1, and values above 9 are treated as 0 (hidden). For
    // example, Style 6 gives kind 5 / 3 = 1 ("Ziffern") and frame 5 % 3 = 2 ("Kreis").
    const int style = Style <= 9 ? Style : 0;
    EinblendenCheck->setChecked(style > 0);
    CArt->setCurrentIndex(style > 0 ? (style - 1) / 3 : 0);
    CRahmen->setCurrentIndex(style > 0 ? (style - 1) % 3 : 0);
    SPosUebNotZeile->SetValue(Height);
}

bool TLOBGliederungszeichenForm::StoreValues()
{
    // The inverse of FormShow: "Ziffern" (1) with "Kreis" (2) gives 1 * 3 + 2 + 1 = 6. No
    // selection in a combo box counts as 0.
    Style = EinblendenCheck->isChecked()
        ? static_cast<uint8_t>(std::max(0, CArt->currentIndex()) * 3 + std::max(0, CRahmen->currentIndex()) + 1)
        : 0;
    Height = TypedPoints(SPosUebNotZeile);
    return true;
}

// ---- rests ------------------------------------------------------------------

TLOBPausenForm::TLOBPausenForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("LOBPausenForm"));
    setWindowTitle(QStringLiteral("Pausen zusammenfassen"));
    auto* rests = Named(
        new QGroupBox(QStringLiteral(" Mehere Pausen in einer (oder synchronen) Stimmen "), this), "GPausen");
    auto* rl = new QVBoxLayout(rests);
    XPausenZusfass = Named(new QCheckBox(QStringLiteral("Pausen zusammenfassen"), rests), "XPausenZusfass");
    rl->addWidget(XPausenZusfass);
    auto* church = new QHBoxLayout;
    SKirchPausBisTakt = Named(new QSpinBox(rests), "SKirchPausBisTakt");
    // The limit is a byte in the sheet.
    SKirchPausBisTakt->setRange(0, 255);
    church->addWidget(new QLabel(QStringLiteral("Kirchenpausen bis"), rests));
    church->addWidget(SKirchPausBisTakt);
    church->addWidget(new QLabel(QStringLiteral("Pausentakten"), rests));
    church->addStretch(1);
    rl->addLayout(church);
    rl->addWidget(new QLabel(QStringLiteral("dann Balkenpausen"), rests));
    RadioGroup1 = new TRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Position der Beschriftung"),
        { QStringLiteral("über der Notenzeile"), QStringLiteral("unter der Notenzeile") }, rests);
    rl->addWidget(RadioGroup1);
    Body()->addWidget(rests);
    auto* lines = Named(new QGroupBox(QStringLiteral(" Pausenzeilen innerhalb Zeilensystem "), this), "GPausenzeilen");
    auto* ll = new QVBoxLayout(lines);
    RpausenzeilenOK = Named(new QRadioButton(QStringLiteral("Pausenzeilen darstellen"), lines), "RpausenzeilenOK");
    RpausenzeilenKO = Named(new QRadioButton(QStringLiteral("Pausenzeilen ausblenden"), lines), "RpausenzeilenKO");
    AlleSystemeSatzanfang = Named(
        new QCheckBox(QStringLiteral("Am Satzanfang immer alle Systeme darstellen"), lines), "AlleSystemeSatzanfang");
    ll->addWidget(RpausenzeilenOK);
    ll->addWidget(RpausenzeilenKO);
    ll->addWidget(AlleSystemeSatzanfang);
    Body()->addWidget(lines);
}

// restOptions bit 1 set means rests are not combined, and bit 0 is the label position (0 above, 1
// below the staff). restLines bit 0 hides rest lines, and bit 1 shows all systems at the movement
// start.
void TLOBPausenForm::Fill(uint8_t restOptions, uint8_t churchLimit, uint8_t restLines, int staffCount)
{
    XPausenZusfass->setChecked((restOptions & 2) == 0);
    SKirchPausBisTakt->setValue(churchLimit);
    RadioGroup1->SetItemIndex(restOptions & 1);
    (restLines & 1 ? RpausenzeilenKO : RpausenzeilenOK)->setChecked(true);
    // With one staff or none, there is nothing to hide: the hide option is disabled and
    // "darstellen" is forced.
    RpausenzeilenKO->setEnabled(staffCount > 1);
    if (staffCount <= 1)
        RpausenzeilenOK->setChecked(true);
    AlleSystemeSatzanfang->setChecked((restLines & 2) != 0);
}

// restOptions is both input and output: bits 2-7 are kept from the value passed in, so the caller
// must pass the old value. restLines is rebuilt from scratch, which drops any bits above 1.
void TLOBPausenForm::Read(uint8_t& restOptions, uint8_t& churchLimit, uint8_t& restLines) const
{
    const int position = std::max(0, RadioGroup1->ItemIndex());
    restOptions = static_cast<uint8_t>((restOptions & ~3) | (XPausenZusfass->isChecked() ? 0 : 2) | position);
    churchLimit = static_cast<uint8_t>(std::clamp(SKirchPausBisTakt->value(), 0, 255));
    // A checked "ausblenden" counts only while it is enabled, that is, with more than one staff.
    restLines = static_cast<uint8_t>((RpausenzeilenKO->isChecked() && RpausenzeilenKO->isEnabled() ? 1 : 0)
        | (AlleSystemeSatzanfang->isChecked() ? 2 : 0));
}

// ---- instrument labels ------------------------------------------------------

TLOBInstrBeschrForm::TLOBInstrBeschrForm(TWork& work, TSystemDef& sheet, TSystemZeilenListe& rows, QWidget* parent)
    : TMvdDialog(parent)
    , m_work(work)
    , m_sheet(sheet)
    , m_rows(rows)
{
    setObjectName(QStringLiteral("LOBInstrBeschrForm"));
    setWindowTitle(QStringLiteral("Instrumentenbeschriftung"));
    XInstrumBeschriftAnz = Named(
        new QCheckBox(QStringLiteral("Instrumentenbeschriftung anzeigen"), this), "XInstrumBeschriftAnz");
    Body()->addWidget(XInstrumBeschriftAnz);
    auto* middle = new QHBoxLayout;
    Body()->addLayout(middle);
    ListView1 = Named(new QTreeWidget(this), "ListView1");
    ListView1->setHeaderLabels({ QStringLiteral("Stimme"), QStringLiteral("Vollst. Name"), QStringLiteral("Abk.") });
    ListView1->setRootIsDecorated(false);
    // Extended selection lets the per-staff flags be set for several staves at once.
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setMinimumWidth(360);
    middle->addWidget(ListView1, 1);
    auto* perStaff = Named(new QGroupBox(QStringLiteral(" Beschriftung (stimmenindividuell) "), this), "GBeschriftung");
    auto* pl = new QVBoxLayout(perStaff);
    XKurzbeschriftg = Named(new QCheckBox(QStringLiteral("Kurzbeschriftung"), perStaff), "XKurzbeschriftg");
    XLangeBeschriftSatzanf = Named(
        new QCheckBox(QStringLiteral("Lange Beschriftung am Satzanfang"), perStaff), "XLangeBeschriftSatzanf");
    XAnSchweifspitze = Named(new QCheckBox(QStringLiteral("Beschriftung an Schweifspitze"), perStaff), "XAnSchweifspitze");
    XInstrumstimmAng = Named(new QCheckBox(QStringLiteral("Instrumentenstimmung angeben"), perStaff), "XInstrumstimmAng");
    for (QCheckBox* b : { XKurzbeschriftg, XLangeBeschriftSatzanf, XAnSchweifspitze, XInstrumstimmAng })
        pl->addWidget(b);
    auto* tuning = new QHBoxLayout;
    RInD = Named(new QRadioButton(QStringLiteral("in D"), perStaff), "RInD");
    RInRe = Named(new QRadioButton(QStringLiteral("in Re"), perStaff), "RInRe");
    RD = Named(new QRadioButton(QStringLiteral("(D)"), perStaff), "RD");
    RRe = Named(new QRadioButton(QStringLiteral("(Re)"), perStaff), "RRe");
    for (QRadioButton* r : { RInD, RInRe, RD, RRe })
        tuning->addWidget(r);
    pl->addLayout(tuning);
    pl->addStretch(1);
    middle->addWidget(perStaff);

    auto* position = Named(new QGroupBox(QStringLiteral(" Position "), this), "GPosition");
    auto* g = new QGridLayout(position);
    g->addWidget(new QLabel(QStringLiteral("Abstand vom linken Rand"), position), 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Bezug"), position), 0, 3);
    EAbstandLKurz = PointsEdit(position, "EAbstandLKurz");
    EAbstandLLang = PointsEdit(position, "EAbstandLLang");
    const QStringList aligns = { QStringLiteral("linksbündig"), QStringLiteral("zentriert"), QStringLiteral("rechtsbündig") };
    CAusrichtungKurz = Named(new QComboBox(position), "CAusrichtungKurz");
    CAusrichtungLang = Named(new QComboBox(position), "CAusrichtungLang");
    CAusrichtungKurz->addItems(aligns);
    CAusrichtungLang->addItems(aligns);
    LSchrift1 = Named(new QLabel(position), "LSchrift1");
    LSchrift2 = Named(new QLabel(position), "LSchrift2");
    auto* shortFont = Named(new QPushButton(QStringLiteral("Schrift ändern"), position), "BKurzSchriftAendern");
    auto* longFont = Named(new QPushButton(QStringLiteral("Schrift ändern"), position), "BLangSchriftAendern");
    // Places caption, distance, "pt", alignment, font name and button in grid columns 0 to 5 of
    // the given row.
    auto row = [&](int r, const QString& caption, TEditZahl* distance, QComboBox* align, QLabel* font, QPushButton* change) {
        g->addWidget(new QLabel(caption, position), r, 0);
        g->addWidget(distance, r, 1);
        g->addWidget(new QLabel(QStringLiteral("pt"), position), r, 2);
        g->addWidget(align, r, 3);
        g->addWidget(font, r, 4);
        g->addWidget(change, r, 5);
    };
    row(1, QStringLiteral("für Kurzbeschriftung"), EAbstandLKurz, CAusrichtungKurz, LSchrift1, shortFont);
    row(2, QStringLiteral("für lange Beschriftung"), EAbstandLLang, CAusrichtungLang, LSchrift2, longFont);
    Body()->addWidget(position);

    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1SelectItem(); });
    // This order is the Joins index, 0 to 3. It differs from the order in which the boxes are laid
    // out: the "Schweifspitze" box is index 1 but comes third in the layout.
    const std::array<QCheckBox*, 4> flags = { XKurzbeschriftg, XAnSchweifspitze, XLangeBeschriftSatzanf, XInstrumstimmAng };
    // clicked is emitted only on user action, not on setChecked. Each click writes 1 or 0 into
    // Joins[i] of every selected staff at once, not on OK.
    for (int i = 0; i < 4; ++i)
        connect(flags[static_cast<size_t>(i)], &QCheckBox::clicked, this, [this, i](bool on) { WriteLabelByte(static_cast<size_t>(i), on ? 1 : 0); });
    const std::array<QRadioButton*, 4> radios = { RInD, RInRe, RD, RRe };
    // Each radio button writes its tag, 0 to 3, into Joins[4] of the selected staves.
    for (int tag = 0; tag < 4; ++tag)
        connect(radios[static_cast<size_t>(tag)], &QRadioButton::clicked, this, [this, tag] { WriteLabelByte(4, static_cast<uint8_t>(tag)); });
    connect(shortFont, &QPushButton::clicked, this, [this] { BKurzSchriftAendernClick(); });
    connect(longFont, &QPushButton::clicked, this, [this] { BLangSchriftAendernClick(); });
}

void TLOBInstrBeschrForm::FormShow()
{
    m_filling = true;
    XInstrumBeschriftAnz->setChecked(m_sheet.InstrumentLabels != 0);
    ListView1->clear();
    for (int i = 0; i < m_rows.Count(); ++i) {
        const TStaffEntry* s = m_rows[i];
        // A voice index outside the voice list gives a row with empty texts that still carries its
        // row index.
        const TVoice* v = s->Voice >= 0 && s->Voice < m_work.VoiceList.Count() ? m_work.VoiceList[s->Voice] : nullptr;
        auto* item = new QTreeWidgetItem(ListView1);
        if (v) {
            item->setText(0, Q(GetVoiceDisplayName(v)));
            item->setText(1, Q(v->Header.InstrumentName));
            item->setText(2, Q(v->Header.ShortName));
        }
        // The row index is kept in the item, so a selection maps back to m_rows whatever order the
        // tree shows.
        item->setData(0, Qt::UserRole, i);
    }
    EAbstandLKurz->SetValue(m_sheet.SettingLong1);
    EAbstandLLang->SetValue(m_sheet.SettingLong2);
    // The low nibble holds the short-label alignment and the high nibble the long one; values
    // above 2 are shown as 2. For example, 0x21 shows short "zentriert" and long "rechtsbündig".
    CAusrichtungKurz->setCurrentIndex(std::min(m_sheet.SettingByte1 & 0x0F, 2));
    CAusrichtungLang->setCurrentIndex(std::min(m_sheet.SettingByte1 >> 4, 2));
    const auto& table = m_work.Header.FontTable;
    auto describe = [&](int id) {
        // The font is found by id through FindFontEntryById; the only guard here is against an
        // empty table.
        return table.empty() ? QString() : Q(DescribeFontRec(table[static_cast<size_t>(FindFontEntryById(m_work.Header, id))].Font));
    };
    // Margin1 and Margin2 hold the font ids of the short and long labels; they stay in these
    // members until StoreValues writes them back.
    m_shortFont = m_sheet.Margin1;
    m_longFont = m_sheet.Margin2;
    LSchrift1->setText(describe(m_shortFont));
    LSchrift2->setText(describe(m_longFont));
    m_filling = false;
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    // Called directly so the per-staff controls follow the selection even when there are no rows,
    // in which case all of them end up disabled.
    ListView1SelectItem();
}

void TLOBInstrBeschrForm::ListView1SelectItem()
{
    std::vector<const TStaffEntry*> chosen;
    for (QTreeWidgetItem* item : ListView1->selectedItems())
        if (const TStaffEntry* s = m_rows.Get(item->data(0, Qt::UserRole).toInt()))
            chosen.push_back(s);
    m_filling = true;
    const std::array<QCheckBox*, 4> boxes = { XKurzbeschriftg, XAnSchweifspitze, XLangeBeschriftSatzanf, XInstrumstimmAng };
    for (size_t f = 0; f < 4; ++f) {
        QCheckBox* box = boxes[f];
        // With no staff selected, the four boxes are disabled and unchecked.
        box->setEnabled(!chosen.empty());
        if (chosen.empty()) {
            SetCheck(box, false);
            continue;
        }
        // All selected staves alike give that state; any difference gives the mixed state. For
        // example, one staff with Joins[0] = 1 and another with 0 show "Kurzbeschriftung" as
        // mixed.
        const bool first = chosen.front()->Joins[f] != 0;
        const bool same = std::all_of(chosen.begin(), chosen.end(), [&](const TStaffEntry* s) { return (s->Joins[f] != 0) == first; });
        if (same)
            SetCheck(box, first);
        else
            SetCheckMixed(box);
    }
    // The common Joins[4] value of the selected staves. A difference, no selection or a value
    // outside 0..3 leaves all four radio buttons unchecked.
    int notation = chosen.empty() ? -1 : chosen.front()->Joins[4];
    for (const TStaffEntry* s : chosen)
        if (s->Joins[4] != notation)
            notation = -1;
    CheckIndex({ RInD, RInRe, RD, RRe }, notation >= 0 && notation <= 3 ? notation : -1);
    m_filling = false;
}

void TLOBInstrBeschrForm::WriteLabelByte(size_t index, uint8_t value)
{
    // Ignores the clicks made while the controls are being filled.
    if (m_filling)
        return;
    for (QTreeWidgetItem* item : ListView1->selectedItems())
        if (TStaffEntry* s = m_rows.Get(item->data(0, Qt::UserRole).toInt()))
            s->Joins[index] = value;
}

void TLOBInstrBeschrForm::ChooseLabelFont(int32_t& fontId, QLabel* label)
{
    auto& table = m_work.Header.FontTable;
    if (table.empty())
        return;
    TFontRec font = table[static_cast<size_t>(FindFontEntryById(m_work.Header, fontId))].Font;
    if (!ChooseFont(font))
        return;
    label->setText(Q(DescribeFontRec(font)));
    // The label shows the chosen font, and fontId becomes the id FindFontInWork gives for it; the
    // sheet gets that id only in StoreValues.
    fontId = FindFontInWork(m_work.Header, font, 5, 6);
}

void TLOBInstrBeschrForm::BKurzSchriftAendernClick() { ChooseLabelFont(m_shortFont, LSchrift1); }
void TLOBInstrBeschrForm::BLangSchriftAendernClick() { ChooseLabelFont(m_longFont, LSchrift2); }

bool TLOBInstrBeschrForm::StoreValues()
{
    // Writes only the sheet's own fields; the per-staff flags are already in the rows.
    m_sheet.Margin1 = m_shortFont;
    m_sheet.Margin2 = m_longFont;
    m_sheet.InstrumentLabels = XInstrumBeschriftAnz->isChecked() ? 1 : 0;
    m_sheet.SettingLong1 = TypedPoints(EAbstandLKurz);
    m_sheet.SettingLong2 = TypedPoints(EAbstandLLang);
    // Short alignment in the low nibble and long in the high one: short 1 and long 2 give 1 + 32 =
    // 33 (0x21).
    m_sheet.SettingByte1 = static_cast<uint8_t>(std::max(0, CAusrichtungKurz->currentIndex())
        + 16 * std::max(0, CAusrichtungLang->currentIndex()));
    return true;
}

} // namespace mvd
