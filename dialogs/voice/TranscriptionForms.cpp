/*
 * Dialogs that set up an accordion tablature transcription job, a back-transcription, a change of
 * display variant, and a journal of transcription messages. TTransformFormBase builds the shared
 * groups (source range, instrument, target voice, carried-over content, formatting) through its
 * Add* calls, and each subclass chooses which of them it needs. FormShow copies the TTransformJob
 * into the widgets through ShowCommon, and StoreValues writes them back through StoreCommon,
 * adding the form's own fields. The m_filling flag is set while widgets are filled, so that change
 * handlers do not react to the filling itself. The Run* openers build a form on the stack, run it
 * modally and return its result code.
 */
#include "TranscriptionForms.h"

#include "AccordionInstrument.h"
#include "BarRangeFrame.h"
#include "BarReference.h"
#include "DialogKit.h"
#include "FontRec.h"
#include "FontTable.h"
#include "GlyphTables.h"
#include "Hooks.h"
#include "InstrumentEditing.h"
#include "InstrumentForms.h"
#include "KitWidgets.h"
#include "MusicChar.h"
#include "NameCombos.h"
#include "ParameterSet.h"
#include "Settings.h"
#include "SingleBarFrame.h"
#include "StyrianTablature.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "TransformDialogRules.h"
#include "TransformFormParts.h"
#include "TransformJob.h"
#include "TransformPrefills.h"
#include "Transcription.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mvd {

using namespace transform_forms;

namespace {

// Adds the items in the order given, so an item's index equals its position in the list; stored
// job values are these indices.
QComboBox* Box(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* box = Named(new QComboBox(parent), name);
    for (const char* item : items)
        box->addItem(ToQString(item));
    return box;
}

// Selects item index when the box has it; otherwise no item.
void SelectIndex(QComboBox* box, int index)
{
    // A stored value outside the list, such as -1 or one past the end, clears the selection
    // instead of picking a wrong item.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// Each item carries its variant type as item data. findData gives -1 for an unknown type, and
// std::max turns that into the first item. The picture then takes the type of the item actually
// selected, so the picture and the box never disagree.
void FillStyrianVariants(QComboBox* box, TVariantPicture* picture, int type)
{
    box->clear();
    for (const TStyrianVariant& v : StyrianVariants())
        box->addItem(ToQString(v.Name), v.Type);
    box->setCurrentIndex(std::max(0, box->findData(type)));
    picture->SetType(box->currentData().toInt());
}

} // namespace

// The variant picture ------------------------------------------------------------

TVariantPicture::TVariantPicture(QWidget* parent)
    : QWidget(parent)
{
    // The fixed size holds the five staff lines and the two sample notes drawn in paintEvent.
    setFixedSize(120, 70);
}

void TVariantPicture::SetType(int type)
{
    m_type = type;
    // update() only schedules a repaint, so several SetType calls in a row draw once.
    update();
}

void TVariantPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // An unknown type is drawn as the first listed variant, the same fallback the variant box
    // uses.
    const TStyrianVariant* variant = FindStyrianVariant(m_type);
    if (!variant)
        variant = &StyrianVariants()[0];
    // The staff lines lie at y 18, 25, 32, 39 and 46; the music font is sized 4 * 7 * 2 = 56
    // pixels.
    constexpr int Line = 7;
    constexpr int Top = 18;
    p.setPen(Qt::black);
    for (int i = 0; i < 5; ++i)
        p.drawLine(4, Top + i * Line, width() - 4, Top + i * Line);
    QFont music(MusicFontFamily());
    music.setPixelSize(4 * Line * 2);
    QFont text(QStringLiteral("Arial"));
    text.setPixelSize(12);
    // Row 3 in the space above the middle line, row 4 on it, as quarters.
    const std::pair<TRowMarking, int> notes[] = { { variant->Row3Short, Top + Line + Line / 2 },
        { variant->Row4Short, Top + 2 * Line } };
    // The first note sits at x 34 and the second at 80. The note at y 28 (18 + 7 + 3) is between
    // the second and third lines, and the one at y 32 is on the middle line.
    int x = 34;
    for (const auto& [marking, y] : notes) {
        if (marking.Accidental) {
            // An accidental may need two glyphs; the second is appended only when it is non-zero.
            const TAccidentalGlyphs glyphs = AccidentalGlyphs(marking.Accidental, false);
            QString sign(MusicChar(glyphs.First));
            if (glyphs.Second)
                sign += MusicChar(glyphs.Second);
            // The accidental is drawn 16 pixels left of the head. The brackets use the text font,
            // one at 23 pixels left of the head and one just left of the head itself.
            int ax = x - 16;
            if (marking.Bracketed) {
                p.setFont(text);
                p.drawText(ax - 7, y + 4, QStringLiteral("("));
            }
            p.setFont(music);
            p.drawText(ax, y, sign);
            if (marking.Bracketed) {
                p.setFont(text);
                p.drawText(x - 6, y + 4, QStringLiteral(")"));
            }
        }
        p.setFont(music);
        // A head glyph of 0 means nothing is drawn for the head, but a fixed glyph's width is
        // still measured so the stem keeps its place.
        const uint8_t head = HeadGlyph(marking.Head, 4, -1);
        if (head)
            p.drawText(x, y, QString(MusicChar(head)));
        const int headWidth = QFontMetrics(music).horizontalAdvance(MusicChar(head ? head : 207));
        // The stem rises from the right edge of the head by three line spaces (21 pixels).
        p.drawLine(x + headWidth - 1, y, x + headWidth - 1, y - 3 * Line);
        x += 46;
    }
}

// The shared part ------------------------------------------------------------------

TTransformFormBase::TTransformFormBase(TTransformJob& job, const char* name, const QString& caption, QWidget* parent)
    : TMvdDialog(parent)
    , m_job(job)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    // The close button gets this fixed object name whatever the form's own name is.
    Schliessenbtn->setObjectName(QStringLiteral("schliessenbtn"));
}

void TTransformFormBase::AddSource()
{
    auto* group = new QGroupBox(QStringLiteral("Quelle"), this);
    auto* g = new QGridLayout(group);
    LStimme = Named(new QLabel(QStringLiteral("Stimme 1"), group), "LStimme");
    Rganzestimme = Named(new QRadioButton(QStringLiteral("ganze Stimme"), group), "Rganzestimme");
    RTakte = Named(new QRadioButton(QStringLiteral("Takte"), group), "RTakte");
    quelltakte = new Ttberframe(group);
    quelltakte->SetNames(QStringLiteral("quelltakte"));
    Rganzestimme->setChecked(true);
    g->addWidget(new QLabel(QStringLiteral("Stimme:"), group), 0, 0);
    g->addWidget(LStimme, 0, 1);
    g->addWidget(Rganzestimme, 1, 0, 1, 2);
    g->addWidget(RTakte, 2, 0);
    g->addWidget(quelltakte, 2, 1);
    Body()->addWidget(group);
    // Both range buttons share one handler, which reports a range change unless the form is being
    // filled.
    connect(Rganzestimme, &QRadioButton::clicked, this, [this] { RganzestimmeClick(); });
    connect(RTakte, &QRadioButton::clicked, this, [this] { RganzestimmeClick(); });
    // Typing in the range field goes through quelltakteETaktbereichChange, which also selects
    // "Takte".
    connect(quelltakte->ETaktbereich, &QLineEdit::textChanged, this, [this] { quelltakteETaktbereichChange(); });
}

void TTransformFormBase::AddInstrument(TAccordionModel model)
{
    // m_model is the model whose instrument list fills the box in ShowCommon and which the
    // definition editor works on.
    m_model = model;
    m_hasModel = true;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Instrumentenstimmung"), this));
    Cinstrumentenliste = Named(new QComboBox(this), "Cinstrumentenliste");
    row->addWidget(Cinstrumentenliste, 1);
    BInstrumentendefinition
        = Named(new QPushButton(QStringLiteral("Instrumentendefinition"), this), "BInstrumentendefinition");
    connect(BInstrumentendefinition, &QPushButton::clicked, this, [this] { BInstrumentendefinitionClick(); });
    row->addWidget(BInstrumentendefinition);
    Body()->addLayout(row);
}

void TTransformFormBase::BInstrumentendefinitionClick()
{
    const int index = Cinstrumentenliste->currentIndex();
    if (index < 0)
        return;
    // The editor works on the model's list at the selected index; on cancel the box is left as it
    // is.
    const TInstrumentEdit edit = EditInstrumentDefinition(this, m_model, index);
    if (edit == TInstrumentEdit::Cancelled)
        return;
    // The list shows the edited name, or the appended instrument, selected.
    const TInstrumentList& list = InstrumentList(m_model);
    // Blocking signals keeps the clear-and-refill from firing selection handlers with intermediate
    // indices.
    const QSignalBlocker quiet(Cinstrumentenliste);
    Cinstrumentenliste->clear();
    for (const TAccordionInstrument& instrument : list)
        Cinstrumentenliste->addItem(ToQString(instrument.Name()));
    // If the list got shorter, the old index is clamped to the last item. For example, index 5 in
    // a list now of 4 becomes 3.
    Cinstrumentenliste->setCurrentIndex(
        edit == TInstrumentEdit::Appended ? Cinstrumentenliste->count() - 1 : std::min(index, Cinstrumentenliste->count() - 1));
}

void TTransformFormBase::AddTarget()
{
    auto* group = new QGroupBox(QStringLiteral("Ziel"), this);
    auto* g = new QGridLayout(group);
    RNeueStimme = Named(new QRadioButton(QStringLiteral("in neue Stimme schreiben"), group), "RNeueStimme");
    RVorhandeneNoten
        = Named(new QRadioButton(QStringLiteral("vorhandene Noten \u00e4ndern"), group), "RVorhandeneNoten");
    RInStimme = Named(new QRadioButton(QStringLiteral("in Stimme"), group), "RInStimme");
    CZielStimme = Named(new QComboBox(group), "CZielStimme");
    ZielTakt = new Ttndframe(group);
    ZielTakt->SetNames(QStringLiteral("ZielTakt"));
    // The target start bar follows from the target; an entry here would be
    // ignored, so the frame is not offered.
    ZielTakt->setVisible(false);
    g->addWidget(RNeueStimme, 0, 0, 1, 2);
    g->addWidget(RVorhandeneNoten, 1, 0, 1, 2);
    g->addWidget(RInStimme, 2, 0);
    g->addWidget(CZielStimme, 2, 1);
    Body()->addWidget(group);
}

void TTransformFormBase::AddContent()
{
    auto* group = new QGroupBox(QStringLiteral("\u00dcbernehmen"), this);
    auto* g = new QGridLayout(group);
    static const char* const Names[] = { "XArtikulation", "XFingersatz", "XVortragsbezeichnungen", "XLiedtext",
        "XAkkordsymbole", "XSonstige" };
    static const char* const Captions[] = { "Artikulation", "Fingersatz", "Vortragsbezeichnungen", "Liedtext",
        "Akkordsymbole", "Sonstige Eintragungen" };
    // Box i sets or reads bit i of the job's carry-over mask. They are laid out two per row, so
    // boxes 0 and 1 share row 0.
    for (int i = 0; i < 6; ++i) {
        XInhalt[static_cast<size_t>(i)] = Named(new QCheckBox(QString::fromLatin1(Captions[i]), group), Names[i]);
        g->addWidget(XInhalt[static_cast<size_t>(i)], i / 2, i % 2);
    }
    Body()->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("H\u00f6he der Begleitakkorde"), this));
    EAkkordhoehe = Named(new QLineEdit(this), "EAkkordhoehe");
    row->addWidget(EAkkordhoehe);
    Body()->addLayout(row);
}

void TTransformFormBase::AddFormatting()
{
    auto* row = new QHBoxLayout;
    XAutoformat = Named(new QCheckBox(QStringLiteral("automatische Formatierung mit"), this), "XAutoformat");
    CFormatset = Named(new QComboBox(this), "CFormatset");
    // The format-set box is filled once here, so FormShow only selects an index.
    FillFormatSetBox(CFormatset);
    row->addWidget(XAutoformat);
    row->addWidget(CFormatset, 1);
    Body()->addLayout(row);
    LWarnung = Named(new QLabel(this), "LWarnung");
    LWarnung->setWordWrap(true);
    Body()->addWidget(LWarnung);
}

void TTransformFormBase::ShowKeepSettingsButton()
{
    // The close button here is offered as "keep the settings": its tooltip says no transcription
    // is run.
    ShowCloseButton();
    Schliessenbtn->setToolTip(
        QStringLiteral("\u00dcbernimmt die Einstellungen ohne eine Transkription auszuf\u00fchren."));
}

// Each part is filled only when its Add* call created its widgets, so forms that skip a part share
// this code. The function returns false, with the form's buttons disabled, when the model has no
// instruments.
bool TTransformFormBase::ShowCommon()
{
    m_filling = true;
    quelltakte->SetShorthandHint();
    if (const TVoice* voice = VoiceOrNull(m_job.SourceVoice))
        LStimme->setText(ToQString(GetVoiceDisplayName(voice)));
    // The first bar is at least 1. When no last bar is stored, 1 << 30 is passed as the end.
    quelltakte->SetBarRange(std::max(1, m_job.FirstBar), m_job.LastBar > 0 ? m_job.LastBar : 1 << 30,
        m_job.SourceVoice);
    // A range mode of 2 selects "Takte"; any other value selects the whole voice.
    Rganzestimme->setChecked(m_job.RangeMode != 2);
    RTakte->setChecked(m_job.RangeMode == 2);
    if (XAutoformat) {
        XAutoformat->setChecked(m_job.AutoFormat != 0);
        SelectIndex(CFormatset, m_job.FormatSetChoice);
    }
    if (Cinstrumentenliste) {
        const TInstrumentList& list = InstrumentList(m_model);
        // This check runs before the list is filled, so an empty list leaves the box empty and the
        // form unusable rather than pointing at no instrument.
        if (list.empty()) {
            MainWindowHooks().ShowMessage("Instrumentendefinition nicht verf\xFCgbar (" + InstrumentFileSetting(m_model)
                + ")! Installation nicht fehlerfrei!");
            // Without an instrument no job may reach an engine.
            OKbtn->setEnabled(false);
            Schliessenbtn->setEnabled(false);
            BInstrumentendefinition->setEnabled(false);
            m_filling = false;
            return false;
        }
        for (const TAccordionInstrument& instrument : list)
            Cinstrumentenliste->addItem(ToQString(instrument.Name()));
        // The stored default index is clamped to the list, so an index left over from a longer
        // list still selects an item.
        Cinstrumentenliste->setCurrentIndex(ClampInstrumentIndex(m_model, DefaultInstrumentIndex(m_model)));
    }
    if (CZielStimme) {
        TComboTarget target(CZielStimme);
        // The second argument is 1 only when the header's SettingsValue1 is 1, and 0 for any other
        // value.
        FillVoiceNameCombo(m_job.TargetVoice, WorkHeader().SettingsValue1 == 1 ? 1 : 0, 0, target);
        // Target modes above 2 are treated as 0, "new voice", so exactly one target button ends up
        // checked.
        RNeueStimme->setChecked(m_job.TargetMode == 0 || m_job.TargetMode > 2);
        RVorhandeneNoten->setChecked(m_job.TargetMode == 1);
        RInStimme->setChecked(m_job.TargetMode == 2);
    }
    if (XInhalt[0]) {
        for (size_t i = 0; i < XInhalt.size(); ++i)
            XInhalt[i]->setChecked(m_job.CarryOverMask & (1u << i));
        EAkkordhoehe->setText(QString::number(m_job.ChordHeight));
    }
    m_filling = false;
    return true;
}

// Writes first and last only when a range button is checked, and reports whether it did. With
// "ganze Stimme" the range is from 1 to the voice's bar count.
bool TTransformFormBase::SourceRange(int& first, int& last) const
{
    if (RTakte->isChecked()) {
        first = quelltakte->GetFirstBar(m_job.SourceVoice);
        last = quelltakte->GetLastBar(m_job.SourceVoice);
        return true;
    }
    if (Rganzestimme->isChecked()) {
        first = 1;
        last = BarCountOfVoice(m_job.SourceVoice);
        return true;
    }
    return false;
}

void TTransformFormBase::StoreCommon()
{
    // The selected instrument becomes the model's default, which ShowCommon selects the next time
    // any form of this model opens.
    if (Cinstrumentenliste && Cinstrumentenliste->currentIndex() >= 0)
        DefaultInstrumentIndex(m_model) = static_cast<uint8_t>(Cinstrumentenliste->currentIndex());
    // The job's current range is the fallback, so when neither range button is checked the range
    // stays as it was.
    int first = m_job.FirstBar;
    int last = m_job.LastBar;
    SourceRange(first, last);
    m_job.FirstBar = first;
    m_job.LastBar = last;
    // The range mode is 1 for the whole voice, 2 for bars and 0 for neither, the values ShowCommon
    // reads back.
    m_job.RangeMode = static_cast<uint8_t>(Rganzestimme->isChecked() ? 1 : RTakte->isChecked() ? 2 : 0);
    if (CZielStimme) {
        // The first bar is stored before this, because the target start bar copies the new
        // FirstBar. "in Stimme" with no voice chosen leaves the target unchanged.
        if (RNeueStimme->isChecked()) {
            m_job.TargetVoice = -1;
            m_job.TargetStartBar = 1;
        } else if (RVorhandeneNoten->isChecked()) {
            m_job.TargetVoice = m_job.SourceVoice;
            m_job.TargetStartBar = m_job.FirstBar;
        } else if (RInStimme->isChecked() && CZielStimme->currentIndex() >= 0) {
            m_job.TargetVoice = CZielStimme->currentData().toInt();
            m_job.TargetStartBar = m_job.FirstBar;
        }
        // ContentMask is set to 255 whenever the target group exists, whichever target was chosen.
        m_job.ContentMask = 255;
    }
    if (XInhalt[0]) {
        // The mask is rebuilt from the boxes alone, so bits for boxes that are not shown are
        // cleared.
        uint8_t mask = 0;
        for (size_t i = 0; i < XInhalt.size(); ++i)
            if (XInhalt[i]->isChecked())
                mask |= static_cast<uint8_t>(1u << i);
        m_job.CarryOverMask = mask;
        m_job.ChordHeight = StrToIntRounded(FromQString(EAkkordhoehe->text()));
    }
    if (XAutoformat) {
        m_job.AutoFormat = XAutoformat->isChecked() ? 1 : 0;
        // With no format set selected, the stored choice is kept.
        if (CFormatset->currentIndex() >= 0)
            m_job.FormatSetChoice = CFormatset->currentIndex();
    }
}

void TTransformFormBase::RganzestimmeClick()
{
    if (!m_filling)
        RangeChanged();
}

void TTransformFormBase::quelltakteETaktbereichChange()
{
    // While filling, ShowCommon's SetBarRange changes the text; returning here keeps that from
    // forcing "Takte" over the stored range mode.
    if (m_filling)
        return;
    RTakte->setChecked(true);
    RangeChanged();
}

// Steirische Harmonika ------------------------------------------------------------

TTranskriptionSteirischeForm::TTranskriptionSteirischeForm(TTransformJob& job, QWidget* parent)
    : TTransformFormBase(job, "TranskriptionSteirischeForm",
        QStringLiteral("Tabulaturtranskription f\u00fcr Steirische Harmonika"), parent)
{
    // The groups are added in display order. The form-specific rows sit between the target and the
    // content groups.
    AddSource();
    AddInstrument(TAccordionModel::Steirische);
    AddTarget();
    auto* variant = new QGroupBox(QStringLiteral("Darstellungsvariante Diskant"), this);
    auto* v = new QHBoxLayout(variant);
    ComboBox2 = Named(new QComboBox(variant), "ComboBox2");
    Variantenbild = Named(new TVariantPicture(variant), "Variantenbild");
    v->addWidget(ComboBox2, 1);
    v->addWidget(Variantenbild);
    Body()->addWidget(variant);
    CBassform = Box(this, "CBassform",
        { "Innenb\xE4sse E F G H", "Innenb\xE4sse A' B' C' D'", "Innenb\xE4sse A2 B2 C2 D2" });
    // The bass form box is never shown, but FormShow still selects it and StoreValues still stores
    // it, so the job's value goes through unchanged.
    CBassform->setVisible(false);

    auto* patterns = new QGroupBox(QStringLiteral("Begleitung"), this);
    auto* p = new QGridLayout(patterns);
    C24 = Box(patterns, "C24", { "keine", "X x | X x", "X x | Y x" });
    C34 = Box(patterns, "C34", { "keine", "X x x | X x x", "X x x | Y x x" });
    C44 = Box(patterns, "C44", { "keine", "X x X x", "X x Y x", "X x x x" });
    C38 = Box(patterns, "C38", { "keine", "X x x | X x x", "X x x | Y x x" });
    C68 = Box(patterns, "C68", { "keine", "X x x X x x", "X x x Y x x" });
    const std::pair<QComboBox*, const char*> boxes[]
        = { { C24, "2/4" }, { C34, "3/4" }, { C44, "4/4" }, { C38, "3/8" }, { C68, "6/8" } };
    int column = 0;
    // Each box is moved into a cell of its own together with its metre label, so hiding the cell
    // in RangeChanged hides both.
    for (const auto& [box, metre] : boxes) {
        auto* cell = new QWidget(patterns);
        cell->setObjectName(box->objectName() + QStringLiteral("Feld"));
        auto* c = new QVBoxLayout(cell);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(new QLabel(QString::fromLatin1(metre), cell));
        box->setParent(cell);
        box->setFixedWidth(100);
        c->addWidget(box);
        p->addWidget(cell, 0, column++);
    }
    // The stretch after the last cell keeps the remaining cells packed to the left when some are
    // hidden.
    p->setColumnStretch(column, 1);
    Body()->addWidget(patterns);

    auto* bellows = new QHBoxLayout;
    bellows->addWidget(new QLabel(QStringLiteral("H\u00f6he der Balgstriche"), this));
    EBalghoehe = Named(new QLineEdit(this), "EBalghoehe");
    bellows->addWidget(EBalghoehe);
    bellows->addWidget(new QLabel(QStringLiteral("Dicke der Balgstriche"), this));
    CBalgDicke = Box(this, "CBalgDicke", { "fein", "dick", "fett", "sehr fett" });
    bellows->addWidget(CBalgDicke);
    Body()->addLayout(bellows);
    AddContent();
    auto* font = new QHBoxLayout;
    font->addWidget(new QLabel(QStringLiteral("Begleitungsschrift:"), this));
    LBegleitschrift = Named(new QLabel(this), "LBegleitschrift");
    font->addWidget(LBegleitschrift, 1);
    BTabulaturzeichenschrift
        = Named(new QPushButton(QStringLiteral("Schrift \u00e4ndern"), this), "BTabulaturzeichenschrift");
    font->addWidget(BTabulaturzeichenschrift);
    Body()->addLayout(font);
    AddFormatting();
    ShowKeepSettingsButton();
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    connect(CBassform, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    // Choosing a voice in the list also selects the "in Stimme" target.
    connect(CZielStimme, &QComboBox::activated, this, [this] { RInStimme->setChecked(true); });
    connect(BTabulaturzeichenschrift, &QPushButton::clicked, this, [this] { BTabulaturzeichenschriftClick(); });
    // FormShow runs last, after every widget exists and every handler is connected.
    FormShow();
}

QComboBox* TTranskriptionSteirischeForm::PatternBox(int slot) const
{
    // Slot order for the job's Accompaniment array is 2/4, 4/4, 3/4, 6/8, 3/8. This differs from
    // the display order, and the metre bits in RangeChanged use the same slot order.
    QComboBox* const order[] = { C24, C44, C34, C68, C38 };
    return order[slot];
}

void TTranskriptionSteirischeForm::FormShow()
{
    // When ShowCommon fails, the rest stays empty, because the form cannot be used anyway.
    if (!ShowCommon())
        return;
    m_filling = true;
    FillStyrianVariants(ComboBox2, Variantenbild, m_job.TablatureType);
    SelectIndex(CBassform, m_job.BassForm);
    for (int slot = 0; slot < 5; ++slot)
        SelectIndex(PatternBox(slot), m_job.Accompaniment[static_cast<size_t>(slot)]);
    const TParameterSet& set = ParameterSet();
    // The height is shown 20 below the stored parameter, and StoreValues adds the 20 back. A
    // parameter of 45 shows 25, and entering 25 stores 45.
    EBalghoehe->setText(QString::number(set.BellowsLineHeight() - 20));
    CBalgDicke->setCurrentIndex(BellowsThicknessIndex(set.BellowsLineThickness()));
    m_font = m_job.TablatureFont;
    const TWorkHeader& header = WorkHeader();
    // The label is set only when an entry has the job's font id; otherwise it stays empty.
    for (const TFontTableEntry& entry : header.FontTable)
        if (entry.Id == m_font)
            LBegleitschrift->setText(ToQString(DescribeFontRec(entry.Font)));
    m_filling = false;
}

void TTranskriptionSteirischeForm::ComboBox2Change()
{
    Variantenbild->SetType(ComboBox2->currentData().toInt());
}

void TTranskriptionSteirischeForm::RangeChanged()
{
    int first = 0;
    int last = -1;
    // Only metres found in the selected range show their pattern box. With no range button
    // checked, the metre mask is 0 and all pattern boxes are hidden.
    const uint8_t metres = SourceRange(first, last) ? MetresInRange(VoiceOrNull(m_job.SourceVoice), first, last) : 0;
    const uint8_t bits[] = { Metre24, Metre44, Metre34, Metre68, Metre38 };
    for (int slot = 0; slot < 5; ++slot) {
        // The box and its label go together, so a hidden metre leaves no gap.
        QComboBox* box = PatternBox(slot);
        box->setVisible(metres & bits[slot]);
        box->parentWidget()->setVisible(metres & bits[slot]);
    }
}

void TTranskriptionSteirischeForm::BTabulaturzeichenschriftClick()
{
    TWorkHeader& header = WorkHeader();
    TFontRec font;
    // The current font is looked up by id and used only if the entry at that index has that id;
    // otherwise the chooser starts from a default TFontRec.
    const int index = FindFontEntryById(header, static_cast<int>(m_font));
    if (index >= 0 && index < static_cast<int>(header.FontTable.size()) && header.FontTable[static_cast<size_t>(index)].Id == m_font)
        font = header.FontTable[static_cast<size_t>(index)].Font;
    if (!ChooseFont(font))
        return;
    // The chosen font is found or added in the work's font table, and its id is what the job
    // keeps.
    const uint8_t id = FindFontInWork(header, font, 10, 10);
    const int found = FindFontEntryById(header, id);
    // The accompaniment font lives at position 10; the entries trade places
    // and keep their ids, so every element keeps its font.
    if (found >= 0 && found < static_cast<int>(header.FontTable.size()) && header.FontTable.size() > 10)
        std::swap(header.FontTable[static_cast<size_t>(found)], header.FontTable[10]);
    m_font = id;
    LBegleitschrift->setText(ToQString(DescribeFontRec(font)));
}

bool TTranskriptionSteirischeForm::StoreValues()
{
    StoreCommon();
    if (ComboBox2->currentIndex() >= 0)
        m_job.TablatureType = static_cast<uint8_t>(ComboBox2->currentData().toInt());
    if (CBassform->currentIndex() >= 0)
        m_job.BassForm = static_cast<uint8_t>(CBassform->currentIndex());
    TParameterSet& set = ParameterSet();
    // This writes into the shared parameter set, not the job, so the height and thickness outlast
    // this job.
    set.SetBellowsLineHeight(StrToIntRounded(FromQString(EBalghoehe->text())) + 20);
    if (CBalgDicke->currentIndex() >= 0)
        set.SetBellowsLineThickness(BellowsThicknessCode(CBalgDicke->currentIndex()));
    for (int slot = 0; slot < 5; ++slot) {
        QComboBox* box = PatternBox(slot);
        // Patterns of hidden metres are not read, so the job keeps what it held for metres absent
        // from this range.
        if (!box->isHidden() && box->currentIndex() >= 0)
            m_job.Accompaniment[static_cast<size_t>(slot)] = static_cast<uint8_t>(box->currentIndex());
    }
    // The font id is stored even if the user never changed it, which keeps the value copied in
    // FormShow.
    m_job.TablatureFont = m_font;
    return true;
}

// Club model ---------------------------------------------------------------------

namespace {
// Display order matters: the selected index plus a fixed offset becomes the job's tablature type
// in the Club and Schwyzerörgeli forms.
const char* const BassVariants[] = { "Normaler Abstand der B\xE4sse zur Notenzeile, geschlossene Form",
    "Grosser Abstand der B\xE4sse zur Notenzeile, geschlossene Form",
    "Normaler Abstand der B\xE4sse zur Notenzeile, offene Form",
    "Grosser Abstand der B\xE4sse zur Notenzeile, offene Form" };

// "Darstellungsvariante" of the Club model and the Schwyzerörgeli.
QComboBox* AddBassVariantRow(QWidget* parent, QVBoxLayout* body)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Darstellungsvariante"), parent));
    // Both forms use the object name "CVariante" for this box.
    auto* box = Named(new QComboBox(parent), "CVariante");
    for (const char* name : BassVariants)
        box->addItem(ToQString(name));
    row->addWidget(box, 1);
    body->addLayout(row);
    return box;
}
} // namespace

TTranskriptionClubmodellForm::TTranskriptionClubmodellForm(TTransformJob& job, QWidget* parent)
    : TTransformFormBase(job, "TranskriptionClubmodellForm",
        QStringLiteral("Tabulaturtranskription f\u00fcr Harmonika Clubmodell"), parent)
{
    AddSource();
    AddInstrument(TAccordionModel::Club);
    AddTarget();
    CVariante = AddBassVariantRow(this, Body());
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Bezeichnung der Basskn\u00f6pfe"), this));
    CBassbezeichnung = Box(this, "CBassbezeichnung", { "A, B, ...", "1, 2, ..." });
    labels->addWidget(CBassbezeichnung, 1);
    Body()->addLayout(labels);
    AddContent();
    // Chord symbols are what the bass side is made from; they always go.
    XInhalt[4]->setEnabled(false);
    AddFormatting();
    ShowKeepSettingsButton();
    FormShow();
}

void TTranskriptionClubmodellForm::FormShow()
{
    if (!ShowCommon())
        return;
    // Types are stored as index plus 8. Type 10 selects index 2, and a type outside 8 to 11 clears
    // the selection.
    SelectIndex(CVariante, m_job.TablatureType - 8);
    // The Club form uses only the first Accompaniment slot, for the button labelling index.
    SelectIndex(CBassbezeichnung, m_job.Accompaniment[0]);
}

void TTranskriptionClubmodellForm::RangeChanged()
{
    // The warning is cleared first, so it disappears when a later range has chord symbols in every
    // bar.
    LWarnung->clear();
    int first = 0;
    int last = -1;
    // The warning appears only when the range is known and some bar in it has no chord symbol; it
    // does not stop the job.
    if (SourceRange(first, last) && FirstBarWithoutChordSymbol(VoiceOrNull(m_job.SourceVoice), first, last))
        LWarnung->setText(QStringLiteral("Es besitzen nicht alle Takte Begleitinformationen. Diese sind f\u00fcr eine "
                                         "erfolgreiche Umsetzung jedoch empfehlenswert!"));
}

bool TTranskriptionClubmodellForm::StoreValues()
{
    StoreCommon();
    if (CBassbezeichnung->currentIndex() >= 0)
        m_job.Accompaniment[0] = static_cast<uint8_t>(CBassbezeichnung->currentIndex());
    if (CVariante->currentIndex() >= 0)
        m_job.TablatureType = static_cast<uint8_t>(CVariante->currentIndex() + 8);
    return true;
}

// Schwyzerörgeli ------------------------------------------------------------------

TTranskriptionSchwyzeroergeliForm::TTranskriptionSchwyzeroergeliForm(TTransformJob& job, QWidget* parent)
    : TTransformFormBase(job, "TranskriptionSchwyzeroergeliForm",
        QStringLiteral("Tabulaturtranskription f\u00fcr Schwyzer\u00f6rgeli"), parent)
{
    AddSource();
    AddInstrument(TAccordionModel::Schwyz);
    AddTarget();
    CVariante = AddBassVariantRow(this, Body());
    AddContent();
    AddFormatting();
    ShowKeepSettingsButton();
    FormShow();
}

void TTranskriptionSchwyzeroergeliForm::FormShow()
{
    if (!ShowCommon())
        return;
    // The Schwyzerörgeli variants are stored as index plus 18, so type 19 selects the second
    // entry.
    SelectIndex(CVariante, m_job.TablatureType - 18);
}

bool TTranskriptionSchwyzeroergeliForm::StoreValues()
{
    StoreCommon();
    if (CVariante->currentIndex() >= 0)
        m_job.TablatureType = static_cast<uint8_t>(CVariante->currentIndex() + 18);
    return true;
}

// Back-transcription --------------------------------------------------------------

int BackTranscriptionModel(int clef)
{
    // Clefs 13 and 14 map to models 0 and 1, and both 15 and 16 map to model 2. Every other clef
    // gives -1, which RunBackTranscription refuses.
    switch (clef) {
    case 13:
        return 0;
    case 14:
        return 1;
    case 15:
    case 16:
        return 2;
    default:
        return -1;
    }
}

Truecktransform::Truecktransform(TTransformJob& job, int clef, QWidget* parent)
    : TTransformFormBase(job, "ruecktransform", QStringLiteral("R\u00fccktranskription"), parent)
{
    // The constructor clamps an unknown clef to model 0, so a form built directly still has a
    // model.
    const int model = std::max(0, BackTranscriptionModel(clef));
    AddSource();
    Linstrument = Named(new QLabel(this), "Linstrument");
    Body()->addWidget(Linstrument);
    AddInstrument(static_cast<TAccordionModel>(model));
    // The same button that opens the instrument definition is relabelled here; its handler is
    // unchanged.
    BInstrumentendefinition->setText(QStringLiteral("Instrument beschreiben"));
    AddTarget();
    AddFormatting();
    ShowCloseButton();
    // "Schließen" here keeps nothing: it only closes.
    disconnect(Schliessenbtn, nullptr, this, nullptr);
    // The dialog ends with mrYes, without going through StoreValues.
    connect(Schliessenbtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    FormShow();
}

void Truecktransform::FormShow()
{
    // The model name is shown before ShowCommon, so it is visible even when the instrument list is
    // empty and the buttons are disabled.
    Linstrument->setText(ToQString(AccordionModelName(m_model)));
    ShowCommon();
}

bool Truecktransform::StoreValues()
{
    StoreCommon();
    // The back-transcription always stores tablature type 2, whatever the job held.
    m_job.TablatureType = 2;
    return true;
}

// Display variant -----------------------------------------------------------------

TTransWechselForm::TTransWechselForm(TTransformJob& job, QWidget* parent)
    : TTransformFormBase(job, "TransWechselForm", QStringLiteral("Wechsel der Darstellungform"), parent)
{
    AddSource();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("neue Darstellungsvariante:"), this));
    ComboBox2 = Named(new QComboBox(this), "ComboBox2");
    Variantenbild = Named(new TVariantPicture(this), "Variantenbild");
    row->addWidget(ComboBox2, 1);
    row->addWidget(Variantenbild);
    Body()->addLayout(row);
    AddFormatting();
    connect(ComboBox2, &QComboBox::currentIndexChanged, this,
        [this] { Variantenbild->SetType(ComboBox2->currentData().toInt()); });
    FormShow();
}

void TTransWechselForm::FormShow()
{
    // ShowCommon has no target or instrument part to fill here, only the source and formatting.
    ShowCommon();
    // The range buttons keep their first state: the whole voice.
    m_filling = true;
    Rganzestimme->setChecked(true);
    // The variant box is filled while m_filling is set, together with the forced whole-voice
    // range.
    FillStyrianVariants(ComboBox2, Variantenbild, m_job.TablatureType);
    m_filling = false;
}

bool TTransWechselForm::StoreValues()
{
    StoreCommon();
    if (ComboBox2->currentIndex() >= 0)
        m_job.TablatureType = static_cast<uint8_t>(ComboBox2->currentData().toInt());
    return true;
}

// Journal --------------------------------------------------------------------------

TTransJournalForm::TTransJournalForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("TransJournalForm"));
    setWindowTitle(QStringLiteral("Transkriptionsjournal"));
    // The table has three columns (bar, count, message) and starts with no rows; FormShow sizes it
    // to the message list.
    Journal = Named(new QTableWidget(0, 3, this), "Journal");
    Journal->setHorizontalHeaderLabels({ QStringLiteral("Takt"), QStringLiteral("Anzahl"), QStringLiteral("Meldung") });
    Journal->horizontalHeader()->setStretchLastSection(true);
    Journal->verticalHeader()->hide();
    // The table only shows messages, so its cells cannot be edited.
    Journal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Journal->setMinimumSize(520, 240);
    Body()->addWidget(Journal);
    FormShow();
}

void TTransJournalForm::FormShow()
{
    const TTransJournal& messages = TranscriptionMessages();
    // The table has one row per stored message, and the entry at row r is read for each row.
    Journal->setRowCount(static_cast<int>(messages.size()));
    for (int r = 0; r < Journal->rowCount(); ++r) {
        const TTransJournalEntry& m = messages[static_cast<size_t>(r)];
        // Bars are stored counting from 0 and shown from 1 after a section sign, so Bar 0 appears
        // as "§1".
        Journal->setItem(r, 0, new QTableWidgetItem(QStringLiteral("\u00a7") + QString::number(m.Bar + 1)));
        Journal->setItem(r, 1, new QTableWidgetItem(QString::number(m.Count)));
        Journal->setItem(r, 2, new QTableWidgetItem(ToQString(m.Message)));
    }
}

// Openers ---------------------------------------------------------------------------

int RunAccordionTranscription(QWidget* parent, int model, TTransformJob& job)
{
    // Models 0, 1 and 2 open the Steirische, Club and Schwyzerörgeli forms. Any other model
    // returns mrCancel without showing a dialog.
    switch (model) {
    case 0: {
        TTranskriptionSteirischeForm form(job, parent);
        return form.exec();
    }
    case 1: {
        TTranskriptionClubmodellForm form(job, parent);
        return form.exec();
    }
    case 2: {
        TTranskriptionSchwyzeroergeliForm form(job, parent);
        return form.exec();
    }
    default:
        return mrCancel;
    }
}

int RunBackTranscription(QWidget* parent, TTransformJob& job, int clef)
{
    // Clefs with no model return mrCancel before any form is built.
    if (BackTranscriptionModel(clef) < 0)
        return mrCancel;
    Truecktransform form(job, clef, parent);
    return form.exec();
}

int RunTranscriptionVariant(QWidget* parent, TTransformJob& job)
{
    // The form runs modally on the stack, and its exec() result is returned to the caller.
    TTransWechselForm form(job, parent);
    return form.exec();
}

void RunTranscriptionJournal(QWidget* parent)
{
    // The journal only shows messages, so its result is not used.
    TTransJournalForm form(parent);
    form.exec();
}

} // namespace mvd
