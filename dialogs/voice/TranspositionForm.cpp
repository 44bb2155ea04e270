/*
 * Builds and runs the transposition dialog, plus a small widget that previews one note before and
 * after transposing. The constructor lays out the controls, wires their signals and calls
 * FormShow. FormShow fills every control from the job and the cursor while m_filling is set, so
 * the handlers stay quiet until the form is consistent. Nearly every control change ends in
 * Rnach_obenClick, which rewrites the target-key label and hands a fresh TTransposePreviewState to
 * the preview. StoreValues writes the controls back into the same job, which the caller holds by
 * reference.
 */
#include "TranspositionForm.h"

#include "Bar.h"
#include "BarRangeFrame.h"
#include "BarReference.h"
#include "Canvas.h"
#include "ClefCode.h"
#include "ClefFrame.h"
#include "AccordionPreviews.h"
#include "DrawContext.h"
#include "NameCombos.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SignSupport.h"
#include "SingleBarFrame.h"
#include "StaffSigns.h"
#include "TextCodec.h"
#include "TransformDialogRules.h"
#include "TransformFormParts.h"
#include "TransformJob.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>

namespace mvd {

using namespace transform_forms;

namespace {

// Creates a radio button owned by parent and carrying the given object name.
QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption)
{
    return Named(new QRadioButton(caption, parent), name);
}

// Indexed by the interval slider value minus one, so value 1 gives "Prim" and value 3 gives
// "Terz".
const char* const IntervalNames[] = { "Prim", "Sekund", "Terz", "Quart", "Quint", "Sext", "Sept", "Oktav" };

// Returns null for a null voice or an index outside 0 .. Count-1. Callers can therefore pass a
// 1-based bar number minus one without checking it; a first bar of 0 becomes -1 and yields null.
TBar* BarOrNull(const TVoice* voice, int index)
{
    return voice && index >= 0 && index < voice->Bars.Count() ? voice->Bars[index] : nullptr;
}

// The preview in pixels: the glyph strings of the two staves stand on
// their bottom lines at (5, 24) and (20, 80); at 22 pixels a staff is 22
// pixels high, a staff step 2.75.
constexpr int MusicPixels = 22;
constexpr int SourceStaffX = 5;
constexpr int SourceStaffY = 24;
constexpr int TargetStaffX = 20;
constexpr int TargetStaffY = 80;
constexpr int StepPixels = 3;
// The key signature's and the note routine's reference heights against
// the bottom line.
constexpr int KeyDrop = -20;
constexpr int TopLineDrop = -21;
constexpr int TopMargin = 12;

} // namespace

// The preview -----------------------------------------------------------------------

TTransposePreview::TTransposePreview(QWidget* parent)
    : QWidget(parent)
{
    // With the 12-pixel top margin, the lower staff's bottom line lands at 80 + 12 = 92 pixels,
    // leaving 40 pixels of the minimum height below it.
    setMinimumSize(190, 132);
}

// Only stores the state and schedules a repaint; paintEvent reads nothing but m_state.
void TTransposePreview::SetState(const TTransposePreviewState& state)
{
    m_state = state;
    update();
}

// Always paints the two empty staves. The clefs, key signatures and notes are added only when the
// state holds a note.
void TTransposePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Room above the first staff for a clef's or a high note's top.
    painter.translate(0, TopMargin);
    TCanvas canvas(painter);
    canvas.SetMusicFontName(QString::fromUtf16(BuiltInMusicFontName));
    TCanvasFont font;
    font.Name = QString::fromUtf16(BuiltInMusicFontName);
    font.Height = -MusicPixels;
    canvas.SetFont(font);
    TDrawContext c;
    InitDrawContext(c, &canvas, 1, 1);
    c.Align = 0;
    DrawTextAligned(c, SourceStaffX, SourceStaffY, "========");
    DrawTextAligned(c, TargetStaffX, TargetStaffY, "========");
    // With no note, for example when the chosen bar has no note element, the preview shows only
    // the bare staves.
    if (!m_state.HasNote)
        return;
    // The guard is held until paintEvent returns, so the clef, key and note below are all drawn
    // with a 3-pixel staff step.
    const TStaffStepGuard step(StepPixels);
    // For each staff, draws the clef code with bit 0x20 cleared and passes the key routine only
    // the low five bits. The key byte is recentred on 8 and clamped, so byte 8 gives 0, byte 1
    // gives -7 and byte 15 gives 7. An accidental outside 1..5 is drawn as 0. The key starts 24
    // pixels right of the staff origin and the note 70 pixels right of it.
    const auto staff = [&](int x, int y, int clef, int keyByte, int position, int accidental) {
        DrawClef(c, clef & 0xDF, x + 3, y);
        DrawKeySignatureGlyphs(canvas, clef & 0x1F, std::clamp(keyByte - 8, -7, 7), y + KeyDrop, x + 24);
        DrawPreviewNote(canvas, accidental >= 1 && accidental <= 5 ? accidental : 0, position, y + TopLineDrop,
            x + 70);
    };
    staff(SourceStaffX, SourceStaffY, m_state.SourceClef, m_state.SourceKeyByte, m_state.SourceStep,
        m_state.SourceAccidental);
    staff(TargetStaffX, TargetStaffY, m_state.TargetClef, m_state.TargetKeyByte, m_state.TargetStep,
        m_state.TargetAccidental);
}

// The dialog ------------------------------------------------------------------------

TTranspositionForm::TTranspositionForm(TTransformJob& job, QWidget* parent)
    : TMvdDialog(parent)
    , m_job(job)
{
    setObjectName(QStringLiteral("TranspositionForm"));
    setWindowTitle(QStringLiteral("Transposition"));
    // All group boxes go into this grid, which sits inside the dialog body supplied by TMvdDialog.
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    auto* keyPage = Named(new QWidget(PageControl1), "Tonart");
    PageControl1->addTab(keyPage, QStringLiteral("Tonart"));
    auto* k = new QGridLayout(keyPage);
    ZTonart = Named(new QSlider(Qt::Vertical, keyPage), "ZTonart");
    // Slider value v stands for key byte 16 - v. Because the appearance is inverted, byte 15 sits
    // at the top and byte 1 at the bottom.
    ZTonart->setRange(1, 15);
    ZTonart->setInvertedAppearance(true); // position 1 at the top
    ZTonart->setTickPosition(QSlider::TicksRight);
    LTonart = Named(new QLabel(keyPage), "LTonart");
    LStimmung = Named(new QLabel(keyPage), "LStimmung");
    LZielTonart = Named(new QLabel(keyPage), "LZielTonart");
    k->addWidget(new QLabel(QStringLiteral("Tonart der Quelle:"), keyPage), 0, 0);
    k->addWidget(LTonart, 0, 1);
    k->addWidget(LStimmung, 1, 1);
    k->addWidget(new QLabel(QStringLiteral("Zieltonart:"), keyPage), 2, 0);
    k->addWidget(LZielTonart, 2, 1);
    k->addWidget(ZTonart, 0, 2, 4, 1);
    k->setRowStretch(3, 1);

    auto* intervalPage = Named(new QWidget(PageControl1), "Intervall");
    PageControl1->addTab(intervalPage, QStringLiteral("Intervall"));
    // The third page, "Instrument", is kept hidden: the dialog works with
    // the key and interval pages only.
    auto* instrumentPage = Named(new QWidget(PageControl1), "Instrument");
    PageControl1->setTabVisible(PageControl1->addTab(instrumentPage, QStringLiteral("Instrument")), false);
    auto* iv = new QGridLayout(intervalPage);
    Intervallgroesse = Named(new QSlider(Qt::Horizontal, intervalPage), "Intervallgroesse");
    // The range 1..8 matches the eight entries of IntervalNames.
    Intervallgroesse->setRange(1, 8);
    Intervallgroesse->setTickPosition(QSlider::TicksBelow);
    LIntervall = Named(new QLabel(intervalPage), "LIntervall");
    // The order of these five buttons defines the quality numbers used in FormShow,
    // Rnach_obenClick and StoreValues: groß 1, klein 2, übermäßig 3, vermindert 4, rein 5.
    RGross = Radio(intervalPage, "RGross", QStringLiteral("gro\u00df"));
    RKlein = Radio(intervalPage, "RKlein", QStringLiteral("klein"));
    RUebermaessig = Radio(intervalPage, "RUebermaessig", QStringLiteral("\u00fcberm\u00e4\u00dfig"));
    RVermindert = Radio(intervalPage, "RVermindert", QStringLiteral("vermindert"));
    RRein = Radio(intervalPage, "RRein", QStringLiteral("rein"));
    iv->addWidget(Intervallgroesse, 0, 0, 1, 3);
    iv->addWidget(LIntervall, 0, 3);
    iv->addWidget(RGross, 1, 0);
    iv->addWidget(RKlein, 1, 1);
    iv->addWidget(RUebermaessig, 2, 0);
    iv->addWidget(RVermindert, 2, 1);
    iv->addWidget(RRein, 2, 2);
    iv->setRowStretch(3, 1);
    grid->addWidget(PageControl1, 0, 0, 2, 1);

    auto* direction = new QGroupBox(QStringLiteral("Richtung"), this);
    auto* d = new QVBoxLayout(direction);
    Rnach_oben = Radio(direction, "Rnach_oben", QStringLiteral("nach oben"));
    Rnach_unten = Radio(direction, "Rnach_unten", QStringLiteral("nach unten"));
    XOktave = Named(new QCheckBox(QStringLiteral("+ 1 Oktave"), direction), "XOktave");
    d->addWidget(Rnach_oben);
    d->addWidget(Rnach_unten);
    d->addWidget(XOktave);
    grid->addWidget(direction, 0, 1);

    auto* preview = new QGroupBox(QStringLiteral(" Vorschau "), this);
    auto* pv = new QVBoxLayout(preview);
    Vorschau = Named(new TTransposePreview(preview), "Vorschau");
    pv->addWidget(Vorschau);
    grid->addWidget(preview, 1, 1);

    auto* source = new QGroupBox(QStringLiteral("Quelle"), this);
    auto* s = new QGridLayout(source);
    Lquellstimmenname = Named(new QLabel(source), "Lquellstimmenname");
    RMarkiert = Radio(source, "RMarkiert", QStringLiteral("markierten Bereich"));
    RGanzeStimme = Radio(source, "RGanzeStimme", QStringLiteral("ganze Stimme"));
    RTakte = Radio(source, "RTakte", QStringLiteral("Taktbereich:"));
    Quelltakte = new Ttberframe(source);
    Quelltakte->SetNames(QStringLiteral("Quelltakte"));
    s->addWidget(Lquellstimmenname, 0, 0, 1, 2);
    s->addWidget(RMarkiert, 1, 0, 1, 2);
    s->addWidget(RGanzeStimme, 2, 0, 1, 2);
    s->addWidget(RTakte, 3, 0);
    s->addWidget(Quelltakte, 3, 1);
    grid->addWidget(source, 2, 0);

    auto* target = new QGroupBox(QStringLiteral("Ziel"), this);
    auto* t = new QGridLayout(target);
    RNeueStimme = Radio(target, "RNeueStimme", QStringLiteral("in neue Stimme schreiben"));
    RVorhandeneNoten = Radio(target, "RVorhandeneNoten", QStringLiteral("vorhandene Noten \u00e4ndern"));
    RInStimme = Radio(target, "RInStimme", QStringLiteral("in Stimme"));
    CZielStimme = Named(new QComboBox(target), "CZielStimme");
    RAnStimme = Radio(target, "RAnStimme", QStringLiteral("an Stimme"));
    CAnStimme = Named(new QComboBox(target), "CAnStimme");
    ZielTakt = new Ttndframe(target);
    ZielTakt->SetNames(QStringLiteral("ZielTakt"));
    // The target start bar follows from the target; an entry here would be
    // ignored, so the frame is not offered.
    ZielTakt->setVisible(false);
    t->addWidget(RNeueStimme, 0, 0, 1, 2);
    t->addWidget(RVorhandeneNoten, 1, 0, 1, 2);
    t->addWidget(RInStimme, 2, 0);
    t->addWidget(CZielStimme, 2, 1);
    t->addWidget(RAnStimme, 3, 0);
    t->addWidget(CAnStimme, 3, 1);
    grid->addWidget(target, 2, 1);

    schluesselFrame = Named(new TschluesselFrame(this), "schluesselFrame");
    grid->addWidget(schluesselFrame, 3, 0);

    auto* content = new QGroupBox(QStringLiteral(" Symbole ber\u00fccksichtigen "), this);
    auto* c = new QVBoxLayout(content);
    XNoten = Named(new QCheckBox(QStringLiteral("Noten"), content), "XNoten");
    XSymbole = Named(new QCheckBox(QStringLiteral("Symbole"), content), "XSymbole");
    XAkkordsymbole = Named(new QCheckBox(QStringLiteral("Akkordsymbole"), content), "XAkkordsymbole");
    c->addWidget(XNoten);
    c->addWidget(XSymbole);
    c->addWidget(XAkkordsymbole);
    grid->addWidget(content, 3, 1);

    auto* signs = new QGroupBox(QStringLiteral("Vorzeichen"), this);
    auto* v = new QGridLayout(signs);
    RVorzeichenAnfang = Radio(signs, "RVorzeichenAnfang", QStringLiteral("Vorzeichen am Anfang \u00e4ndern"));
    RVorzeichenJedeNote = Radio(signs, "RVorzeichenJedeNote", QStringLiteral("Vorzeichen vor jeder Note"));
    RVorzeichenNicht = Radio(signs, "RVorzeichenNicht", QStringLiteral("Vorzeichen nicht \u00e4ndern"));
    RVorzeichenNicht->setEnabled(false);
    v->addWidget(RVorzeichenAnfang, 0, 0, 1, 2);
    v->addWidget(RVorzeichenJedeNote, 1, 0, 1, 2);
    v->addWidget(RVorzeichenNicht, 2, 0);
    v->addWidget(new QLabel(QStringLiteral("(\u00e4ndert Melodie)"), signs), 2, 1);
    grid->addWidget(signs, 4, 0);

    auto* format = new QHBoxLayout;
    XAutoformat = Named(new QCheckBox(QStringLiteral("automatische Formatierung mit"), this), "XAutoformat");
    CFormatset = Named(new QComboBox(this), "CFormatset");
    FillFormatSetBox(CFormatset);
    format->addWidget(XAutoformat);
    format->addWidget(CFormatset, 1);
    grid->addLayout(format, 4, 1);

    // Most controls call this single redraw. Rnach_obenClick returns at once while m_filling is
    // set, so toggles fired during FormShow cost nothing.
    const auto redraw = [this] { Rnach_obenClick(); };
    connect(PageControl1, &QTabWidget::currentChanged, this, redraw);
    connect(ZTonart, &QSlider::valueChanged, this, redraw);
    for (QRadioButton* r : { Rnach_oben, Rnach_unten, RGross, RKlein, RUebermaessig, RVermindert, RRein })
        connect(r, &QRadioButton::toggled, this, redraw);
    connect(XOktave, &QCheckBox::toggled, this, redraw);
    // A size change goes through IntervallgroesseChange first, because the visible quality buttons
    // depend on the size.
    connect(Intervallgroesse, &QSlider::valueChanged, this, [this] { IntervallgroesseChange(); });
    // Typing a bar range also selects "Taktbereich"; see QuelltakteETaktbereichChange.
    connect(Quelltakte->ETaktbereich, &QLineEdit::textChanged, this, [this] { QuelltakteETaktbereichChange(); });
    connect(RTakte, &QRadioButton::toggled, this, redraw);
    connect(schluesselFrame->schluesselBox, &QComboBox::currentIndexChanged, this, redraw);
    connect(schluesselFrame->Nach_oben_oktaviert, &QCheckBox::clicked, this, redraw);
    connect(schluesselFrame->nach_unten_oktaviert, &QCheckBox::clicked, this, redraw);
    // activated is emitted only on a user choice, so picking a voice checks the matching radio
    // button, while filling the combo programmatically does not.
    connect(CZielStimme, &QComboBox::activated, this, [this] { RInStimme->setChecked(true); });
    connect(CAnStimme, &QComboBox::activated, this, [this] { RAnStimme->setChecked(true); });
    // Called here so the dialog opens already filled from the job.
    FormShow();
}

// Returns the key byte of the first source bar, or 8 when the voice or that bar does not exist.
// GetFirstBar is 1-based, hence the minus one.
int TTranspositionForm::SourceKeyByte() const
{
    const TBar* bar = BarOrNull(VoiceOrNull(m_job.SourceVoice), Quelltakte->GetFirstBar(m_job.SourceVoice) - 1);
    return bar ? bar->Header.Key : 8;
}

// Shows the key and the instrument tuning of the first source bar. An empty InstrumentKeyName
// leaves the tuning label blank. Without a bar, field 0 and KeyLabel(0) are shown.
void TTranspositionForm::ShowSourceBar()
{
    const TBar* bar = BarOrNull(VoiceOrNull(m_job.SourceVoice), Quelltakte->GetFirstBar(m_job.SourceVoice) - 1);
    const int field = bar ? bar->Header.TranspositionKey : 0;
    const std::string key = InstrumentKeyName(field);
    LStimmung->setText(key.empty() ? QString() : QStringLiteral("in ") + ToQString(key));
    LTonart->setText(ToQString(KeyLabel(bar ? bar->Header.Key : 0)));
}

void TTranspositionForm::FormShow()
{
    m_filling = true;
    PageControl1->setCurrentIndex(0);
    Quelltakte->SetShorthandHint();
    TComboTarget into(CZielStimme);
    TComboTarget onto(CAnStimme);
    // Voices are listed sorted only when the work setting equals 1.
    const int sorted = WorkHeader().SettingsValue1 == 1 ? 1 : 0;
    // These combos are filled before the job's target voice is reset a few lines below, so their
    // preselection is the target voice the job held on entry.
    FillVoiceNameCombo(m_job.TargetVoice, sorted, -1, into);
    FillVoiceNameCombo(m_job.TargetVoice, sorted, -1, onto);
    schluesselFrame->FillClefBox(true);
    // The job's range and target start are reset on every show. The source voice follows the
    // cursor's voice when that voice index is valid, otherwise the job keeps its own, and the
    // target starts out as the source voice.
    m_job.FirstBar = 1;
    m_job.LastBar = -1;
    m_job.SourceVoice = Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() ? Cursor.Stiak : m_job.SourceVoice;
    m_job.TargetVoice = m_job.SourceVoice;
    m_job.TargetStartBar = 1;
    if (const TVoice* voice = VoiceOrNull(m_job.SourceVoice))
        Lquellstimmenname->setText(ToQString(GetVoiceDisplayName(voice)));
    Rnach_oben->setChecked(m_job.Direction != 2);
    Rnach_unten->setChecked(m_job.Direction == 2);
    XOktave->setChecked(m_job.Octave != 0);
    // Bit 0x80 means notes, 0x40 symbols and 0x20 chord symbols, the same bits StoreValues writes.
    XNoten->setChecked(m_job.ContentMask & 0x80);
    XSymbole->setChecked(m_job.ContentMask & 0x40);
    XAkkordsymbole->setChecked(m_job.ContentMask & 0x20);
    RVorzeichenAnfang->setChecked(m_job.ChangeKeySignature != 0);
    RVorzeichenJedeNote->setChecked(m_job.ChangeKeySignature == 0);
    Quelltakte->SetBarRange(1, 1 << 30, m_job.SourceVoice);
    ZielTakt->SetBar(m_job.TargetStartBar, m_job.SourceVoice);
    ShowSourceBar();
    // The key slider starts on the source's key: OK without touching it
    // keeps the key.
    const int key = std::clamp<int>(SourceKeyByte(), 1, 15);
    // Example: a source key byte of 10 puts the slider at 6, and StoreValues turns 6 back into 16
    // - 6 = 10, so an untouched slider keeps the key. A byte of 0 is clamped to 1 and shows at 15.
    ZTonart->setValue(16 - key);
    // A size outside 1..8 falls back to 1 (Prim).
    const int size = m_job.IntervalSize >= 1 && m_job.IntervalSize <= 8 ? m_job.IntervalSize : 1;
    Intervallgroesse->setValue(size);
    // With no clef in the job, the first entry of the clef box is selected.
    if (m_job.Clef < 0)
        schluesselFrame->schluesselBox->setCurrentIndex(0);
    else
        schluesselFrame->SetClefCode(m_job.Clef);
    // Out-of-range modes fall back to the first choice: a TargetMode above 3 means a new voice,
    // and a RangeMode above 2 means the whole voice.
    RNeueStimme->setChecked(m_job.TargetMode == 0 || m_job.TargetMode > 3);
    RVorhandeneNoten->setChecked(m_job.TargetMode == 1);
    RInStimme->setChecked(m_job.TargetMode == 2);
    RAnStimme->setChecked(m_job.TargetMode == 3);
    RMarkiert->setChecked(m_job.RangeMode == 0);
    RGanzeStimme->setChecked(m_job.RangeMode == 1 || m_job.RangeMode > 2);
    RTakte->setChecked(m_job.RangeMode == 2);
    m_filling = false;
    // m_filling is already cleared, so this call redraws. It also forces rein or groß, which is
    // why the job's own quality is restored only afterwards.
    IntervallgroesseChange();
    // A quality the job names is kept where the size offers it.
    QRadioButton* const qualities[] = { RGross, RKlein, RUebermaessig, RVermindert, RRein };
    // The job's quality is applied only when its button is visible for the current size. For
    // example, if IsPerfectInterval hides groß, a stored quality of 1 is dropped and rein stays
    // checked.
    if (m_job.IntervalQuality >= 1 && m_job.IntervalQuality <= 5) {
        QRadioButton* chosen = qualities[m_job.IntervalQuality - 1];
        if (!chosen->isHidden())
            chosen->setChecked(true);
    }
    XAutoformat->setChecked(m_job.AutoFormat != 0);
    // An index outside 0..4 leaves the box without a selection, and StoreValues then keeps the
    // job's FormatSetChoice.
    CFormatset->setCurrentIndex(m_job.FormatSetChoice >= 0 && m_job.FormatSetChoice < 5 ? m_job.FormatSetChoice : -1);
    RestorePage();
    // A final redraw once every control has its value.
    Rnach_obenClick();
}

// Updates the interval name and shows only one quality group. When IsPerfectInterval is true,
// vermindert, übermäßig and rein are shown; otherwise groß and klein are. Every size change resets
// the quality to rein or groß, so a checked button is always a visible one.
void TTranspositionForm::IntervallgroesseChange()
{
    const int size = Intervallgroesse->value();
    LIntervall->setText(QString::fromLatin1(IntervalNames[std::clamp(size, 1, 8) - 1]));
    const bool perfect = IsPerfectInterval(size);
    RVermindert->setVisible(perfect);
    RUebermaessig->setVisible(perfect);
    RRein->setVisible(perfect);
    RGross->setVisible(!perfect);
    RKlein->setVisible(!perfect);
    (perfect ? RRein : RGross)->setChecked(true);
    Rnach_obenClick();
}

// Ignored while filling. Otherwise an edited range selects "Taktbereich", refreshes the source key
// labels for the new first bar, and redraws.
void TTranspositionForm::QuelltakteETaktbereichChange()
{
    if (m_filling)
        return;
    RTakte->setChecked(true);
    ShowSourceBar();
    Rnach_obenClick();
}

// Picks the preview bar: the cursor's bar when the cursor is in the source voice, otherwise bar
// index 0. With "Taktbereich" checked, a bar outside the range is replaced by the range's first
// bar. Example: range 5..8 gives indices 4..7, so a cursor at index 10 is moved to index 4.
void TTranspositionForm::Rnach_obenClick()
{
    if (m_filling)
        return;
    LZielTonart->setText(ToQString(KeyLabel(16 - ZTonart->value())));
    TTransposePreviewState state;
    TVoice* voice = VoiceOrNull(m_job.SourceVoice);
    int barIndex = Cursor.Stiak == m_job.SourceVoice ? Cursor.Taak : 0;
    if (RTakte->isChecked()) {
        const int first = Quelltakte->GetFirstBar(m_job.SourceVoice) - 1;
        const int last = Quelltakte->GetLastBar(m_job.SourceVoice) - 1;
        if (barIndex < first || barIndex > last)
            barIndex = first;
    }
    TBar* bar = BarOrNull(voice, barIndex);
    int element = -1;
    if (bar) {
        // Uses the note under the cursor if there is one in this bar, otherwise the first note
        // element of the bar. If neither exists, element stays -1 and the preview shows empty
        // staves.
        if (Cursor.Stiak == m_job.SourceVoice && Cursor.Taak == barIndex && Cursor.Elak >= 0
            && Cursor.Elak < bar->Elements.Count() && IsNoteKind(GetElementKind(bar->Elements[Cursor.Elak])))
            element = Cursor.Elak;
        for (int i = 0; element < 0 && i < bar->Elements.Count(); ++i)
            if (IsNoteKind(GetElementKind(bar->Elements[i])))
                element = i;
    }
    if (element >= 0) {
        TScoreElement* note = bar->Elements[element];
        int keyByte = bar->Header.Key;
        // Yields the clef in effect at the note and may replace keyByte with the key in effect
        // there. That key is then clamped to 1..15.
        const int clef = GetClefAndKeyAtElement(bar, m_job.SourceVoice, element, keyByte);
        keyByte = std::clamp(keyByte, 1, 15);
        const bool down = Rnach_unten->isChecked();
        const int page = PageControl1->currentIndex();
        int quality = 0;
        QRadioButton* const qualities[] = { RGross, RKlein, RUebermaessig, RVermindert, RRein };
        // quality is the number of the last checked visible button, from 1 to 5, or 0 if none is
        // checked.
        for (int q = 0; q < 5; ++q)
            if (qualities[q]->isChecked() && !qualities[q]->isHidden())
                quality = q + 1;
        // Page 0 is the key tab and page 1 the interval tab. The slider is turned back into a
        // target key byte with 16 - value, just as in StoreValues.
        const TPreviewDistances d = TransposePreviewDistances(page, keyByte, 16 - ZTonart->value(),
            Intervallgroesse->value(), quality, down, XOktave->isChecked());
        state.HasNote = true;
        state.SourceClef = clef;
        state.SourceKeyByte = keyByte;
        state.SourceStep = GetPitchStep(note);
        state.SourceAccidental = GetAccidental(note);
        const int chosenClef = schluesselFrame->GetClefCode();
        // A negative clef choice keeps the source clef for the target staff.
        state.TargetClef = chosenClef < 0 ? clef : chosenClef;
        // A non-positive target key from the distances keeps the source key.
        state.TargetKeyByte = d.TargetKeyByte > 0 ? d.TargetKeyByte : keyByte;
        int accidental = 0;
        int pitch = 0;
        // The step is made clef-independent before transposing, and the key bytes are recentred on
        // 8 (byte 8 becomes 0). The resulting pitch is mapped back through the target clef and
        // then shifted by the octave steps.
        TransposeNoteStep(ApplyClefOffset(state.SourceStep, clef), state.SourceAccidental, keyByte - 8,
            state.TargetKeyByte - 8, d.Steps, d.HalfSteps, accidental, pitch);
        state.TargetStep = RemoveClefOffset(pitch, state.TargetClef) + d.OctaveSteps;
        state.TargetAccidental = accidental;
    }
    Vorschau->SetState(state);
}

bool TTranspositionForm::StoreValues()
{
    // Kind is 1 on the interval tab and 0 otherwise. RangeMode stores 0 for the marked region, 2
    // for "Taktbereich" and 1 for the whole voice.
    m_job.Kind = static_cast<uint8_t>(PageControl1->currentIndex() == 1 ? 1 : 0);
    m_job.FirstBar = Quelltakte->GetFirstBar(m_job.SourceVoice);
    m_job.LastBar = Quelltakte->GetLastBar(m_job.SourceVoice);
    m_job.RangeMode = static_cast<uint8_t>(RMarkiert->isChecked() ? 0 : RTakte->isChecked() ? 2 : 1);
    m_job.Direction = Rnach_unten->isChecked() ? 2 : 1;
    m_job.Octave = XOktave->isChecked() ? 1 : 0;
    // For a new voice, the target is -1 starting at bar 1. For the existing notes, the target is
    // the source voice starting at the first source bar. "in Stimme" takes the voice from the
    // combo's item data, with the range's first bar worked out for that voice. "an Stimme" starts
    // after the voice's last bar, so a voice of 12 bars gives 13. If the checked voice radio has
    // an empty combo, no branch runs and the target fields keep the values FormShow left.
    if (RNeueStimme->isChecked()) {
        m_job.TargetVoice = -1;
        m_job.TargetStartBar = 1;
        m_job.TargetMode = 0;
    } else if (RVorhandeneNoten->isChecked()) {
        m_job.TargetVoice = m_job.SourceVoice;
        m_job.TargetStartBar = m_job.FirstBar;
        m_job.TargetMode = 1;
    } else if (RInStimme->isChecked() && CZielStimme->currentIndex() >= 0) {
        m_job.TargetVoice = CZielStimme->currentData().toInt();
        m_job.TargetStartBar = Quelltakte->GetFirstBar(m_job.TargetVoice);
        m_job.TargetMode = 2;
    } else if (RAnStimme->isChecked() && CAnStimme->currentIndex() >= 0) {
        m_job.TargetVoice = CAnStimme->currentData().toInt();
        m_job.TargetStartBar = BarCountOfVoice(m_job.TargetVoice) + 1;
        m_job.TargetMode = 3;
    }
    m_job.Clef = schluesselFrame->GetClefCode();
    m_job.ContentMask = static_cast<uint8_t>((XNoten->isChecked() ? 0x80 : 0) | (XSymbole->isChecked() ? 0x40 : 0)
        | (XAkkordsymbole->isChecked() ? 0x20 : 0));
    m_job.ChangeKeySignature = RVorzeichenAnfang->isChecked() ? 1 : 0;
    // Key mode stores both key bytes. Interval mode stores the size and quality and sets TargetKey
    // to 0. If no visible quality button is checked, IntervalQuality keeps its previous value.
    if (m_job.Kind == 0) {
        m_job.SourceKey = static_cast<int8_t>(SourceKeyByte());
        m_job.TargetKey = static_cast<int8_t>(16 - ZTonart->value());
    } else {
        m_job.IntervalSize = Intervallgroesse->value();
        QRadioButton* const qualities[] = { RGross, RKlein, RUebermaessig, RVermindert, RRein };
        for (int q = 0; q < 5; ++q)
            if (qualities[q]->isChecked() && !qualities[q]->isHidden())
                m_job.IntervalQuality = q + 1;
        m_job.TargetKey = 0;
    }
    m_job.AutoFormat = XAutoformat->isChecked() ? 1 : 0;
    // With no format set selected, the job's previous choice is kept.
    if (CFormatset->currentIndex() >= 0)
        m_job.FormatSetChoice = CFormatset->currentIndex();
    StorePage(PageControl1);
    return true;
}

// The form lives on the stack for the duration of exec, and exec's result is returned. All edits
// reach the caller through the job reference.
int RunTransposition(QWidget* parent, TTransformJob& job)
{
    TTranspositionForm form(job, parent);
    return form.exec();
}

} // namespace mvd
