/*
 * Dialog for editing a single playback directive. The type list offers the groups whose kinds
 * OptionMask allows, and each tab page belongs to one kind, with the tab index equal to the kind
 * number. Choosing a group shows only the tabs of that group. FormShow moves the directive's
 * parameters through ReadDirectiveFields and ShowFields into every page. StoreValues reads the
 * widgets back with ReadFields and writes them as the kind of the current tab.
 * InstallPlaybackDirectiveDialog puts this dialog behind the EditPlaybackDirective hook.
 */
#include "WiedergabeOptForm.h"

#include "DirectiveTexts.h"
#include "EditZahl.h"
#include "Hooks.h"
#include "MixedControls.h"
#include "SpinEditEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace mvd {

namespace {

// The context-mask bit of each kind.
constexpr int KindMaskBits[PlaybackDirectiveTypeCount] = { 1, 8, 4, 4, 16, 16, 32, 32 };
// Indexed by the result of PlaybackDirectiveGroup, so every group number must lie in 0..4.
const char* const GroupTexts[5] = { "Verzierung", "Ton", "Tempo", "Lautst\u00e4rke", "Spielweise" };

QLabel* Label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Applies the field's minimum and maximum through PrepareNumberEdit.
TEditZahl* NumberEdit(const char* name, TFieldRange range, QWidget* parent)
{
    auto* edit = Named(new TEditZahl(parent), name);
    PrepareNumberEdit(edit, range.Min, range.Max);
    edit->setMaximumWidth(70);
    return edit;
}

TSpinEditEx* Spin(const char* name, TFieldRange range, QWidget* parent)
{
    auto* spin = Named(new TSpinEditEx(parent), name);
    PrepareNumberEdit(spin, range.Min, range.Max);
    spin->setMaximumWidth(70);
    return spin;
}

// A row of widgets and texts, left aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

int Value(TEditZahl* edit)
{
    // An empty field is read as 0, not as the field's minimum.
    return edit->Empty() ? 0 : edit->GetIntValue();
}

void ShowValue(TEditZahl* edit, int value)
{
    edit->SetValue(value);
}

} // namespace

// Builds the pages in kind order 0..7, so tab index and kind number stay equal. FormShow,
// CtypboxChange and StoreValues all rely on that, so a page inserted or moved out of order would
// make them show or store the wrong kind.
TWiedergabeOptForm::TWiedergabeOptForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("WiedergabeOptForm"));
    setWindowTitle(QStringLiteral("Wiedergabeoption"));
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(Label(QStringLiteral("Typ"), this));
    Ctypbox = Named(new QComboBox(this), "Ctypbox");
    Ctypbox->setMinimumWidth(180);
    typeRow->addWidget(Ctypbox);
    typeRow->addStretch(1);
    Body()->addLayout(typeRow);
    Seiten = Named(new QTabWidget(this), "Seiten");
    Body()->addWidget(Seiten);

    // Kind 0: the classic trill.
    {
        auto* page = Named(new QWidget, "TabTriller");
        auto* v = new QVBoxLayout(page);
        Strilleroben = Spin("Strilleroben", TrillIntervalRange, page);
        Strillerunten = Spin("Strillerunten", TrillIntervalRange, page);
        auto* intervals = new QGridLayout;
        intervals->addWidget(Label(QStringLiteral("Oberer Trillerton"), page), 0, 0);
        intervals->addWidget(Strilleroben, 0, 1);
        intervals->addWidget(Label(QStringLiteral("Halbt\u00f6ne h\u00f6her"), page), 0, 2);
        intervals->addWidget(Label(QStringLiteral("Unterer Trillerton"), page), 1, 0);
        intervals->addWidget(Strillerunten, 1, 1);
        intervals->addWidget(Label(QStringLiteral("Halbt\u00f6ne tiefer"), page), 1, 2);
        intervals->setColumnStretch(3, 1);
        v->addLayout(intervals);
        RGesamteTondauer = Named(new QRadioButton(QStringLiteral("gesamte Tondauer"), page), "RGesamteTondauer");
        RDauer = Named(new QRadioButton(QStringLiteral("Dauer"), page), "RDauer");
        Etrillerdauer = NumberEdit("Etrillerdauer", TrillDurationRange, page);
        v->addLayout(Row({ RGesamteTondauer, RDauer, Etrillerdauer,
            Label(QStringLiteral("Schl\u00e4ge des Grundmetrums"), page) }));
        Strilleranzahl = Spin("Strilleranzahl", TrillCountRange, page);
        v->addLayout(Row({ Label(QStringLiteral("Trillergeschwindigkeit"), page), Strilleranzahl,
            Label(QStringLiteral("pro Grundmetrum"), page) }));
        auto* first = Named(new QGroupBox(QStringLiteral(" 1. Ton "), page), "GErsterTon");
        auto* firstRow = new QHBoxLayout(first);
        const char* firstNames[3] = { "RHoherTon", "RGrundton", "RTieferTon" };
        const QString firstTexts[3]
            = { QStringLiteral("hoher Ton"), QStringLiteral("Grundton"), QStringLiteral("tiefer Ton") };
        for (int i = 0; i < 3; ++i) {
            RErsterTon[i] = Named(new QRadioButton(firstTexts[i], first), firstNames[i]);
            firstRow->addWidget(RErsterTon[i]);
        }
        v->addWidget(first);
        XErsterTonLaenger = Named(new QCheckBox(QStringLiteral("1. Ton l\u00e4nger"), page), "XErsterTonLaenger");
        XNachschlag = Named(new QCheckBox(QStringLiteral("mit Nachschlag"), page), "XNachschlag");
        XNachUnten = Named(new QCheckBox(QStringLiteral("Nach unten trillern"), page), "XNachUnten");
        v->addLayout(Row({ XErsterTonLaenger, XNachschlag, XNachUnten }));
        EGrundnotenLaenge = Spin("EGrundnotenLaenge", LastToneFactorRange, page);
        v->addLayout(Row({ Label(QStringLiteral("Letzte Grundnote"), page), EGrundnotenLaenge,
            Label(QStringLiteral("fache L\u00e4nge"), page) }));
        auto* presets = Named(new QGroupBox(QStringLiteral("Abrufbare Vorbelegungen"), page), "GVorbelegungen");
        auto* presetRow = new QHBoxLayout(presets);
        const QString presetTexts[5] = { QStringLiteral("langsamer Triller"), QStringLiteral("schneller Triller"),
            QStringLiteral("Pralltriller"), QStringLiteral("Mordent"), QStringLiteral("Doppelschlag") };
        for (int i = 0; i < 5; ++i) {
            BStandardtriller[i] = new QPushButton(presetTexts[i], presets);
            BStandardtriller[i]->setObjectName(QStringLiteral("BStandardtriller%1").arg(i + 1));
            // Presets are passed as tags 1..5, one more than the button index.
            connect(BStandardtriller[i], &QPushButton::clicked, this, [this, i] { CStandardtrillerChange(i + 1); });
            presetRow->addWidget(BStandardtriller[i]);
        }
        v->addWidget(presets);
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("klass. Triller"));
    }
    // Kind 1: an added tone.
    {
        auto* page = Named(new QWidget, "TabTon");
        auto* grid = new QGridLayout(page);
        CHoehe2 = Named(new QComboBox(page), "CHoehe2");
        // The item index becomes Pitch itself, so the order of these items is the stored encoding;
        // the same holds for the octave and accidental lists below.
        for (const char* t : { "H", "A", "G", "F", "E", "D", "C" })
            CHoehe2->addItem(QString::fromLatin1(t));
        COktave = Named(new QComboBox(page), "COktave");
        for (const char* t : { "6 gestr. (c6)", "5 gestr. (c5)", "4 gestr. (c4)", "3 gestr. (c3)", "2 gestr. (c2)",
                 "1 gestr. (c1)", "kleine (c)", "gro\u00dfe (C)", "Kontraoktav (C1)", "Subkontraoktav (C2)" })
            COktave->addItem(QString::fromUtf8(t));
        CVorzeichen = Named(new QComboBox(page), "CVorzeichen");
        // Index 0 is flat, 1 none, 2 sharp.
        CVorzeichen->addItems({ QStringLiteral("es"), QString(), QStringLiteral("is") });
        grid->addWidget(Label(QStringLiteral("H\u00f6he"), page), 0, 0);
        grid->addWidget(CHoehe2, 1, 0);
        grid->addWidget(Label(QStringLiteral("Oktave"), page), 0, 1);
        grid->addWidget(COktave, 1, 1);
        grid->addWidget(Label(QStringLiteral("Vorzeichen"), page), 0, 2);
        grid->addWidget(CVorzeichen, 1, 2);
        grid->setRowStretch(2, 1);
        grid->setColumnStretch(3, 1);
        Seiten->addTab(page, QStringLiteral("Ton"));
    }
    // Kinds 2 and 4: ramps of tempo and volume share their form.
    const auto rampPage = [this](const char* pageName, const char* length, const char* plus, const char* minus,
                              const char* set, TFieldRange lengthRange, TFieldRange amountRange,
                              const QString& unitsUp, const QString& unitsDown, const QString& unitsSet,
                              const QString& tail, std::array<QRadioButton*, 3>& radios,
                              std::array<TEditZahl*, 4>& edits) {
        auto* page = Named(new QWidget, pageName);
        auto* v = new QVBoxLayout(page);
        edits[0] = NumberEdit(length, lengthRange, page);
        v->addLayout(Row({ Label(QStringLiteral("innerhalb von "), page), edits[0], Label(tail, page) }));
        const char* names[3] = { plus, minus, set };
        const QString units[3] = { unitsUp, unitsDown, unitsSet };
        auto* grid = new QGridLayout;
        for (int i = 0; i < 3; ++i) {
            radios[i] = new QRadioButton(i == 2 ? QStringLiteral("auf") : QStringLiteral("um "), page);
            radios[i]->setObjectName(QStringLiteral("R%1").arg(QString::fromLatin1(names[i])));
            edits[i + 1] = NumberEdit(names[i], amountRange, page);
            grid->addWidget(radios[i], i, 0);
            grid->addWidget(edits[i + 1], i, 1);
            grid->addWidget(Label(units[i], page), i, 2);
        }
        grid->setColumnStretch(3, 1);
        v->addLayout(grid);
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("Ver\u00e4nderung"));
        return page;
    };
    std::array<TEditZahl*, 4> tempo {};
    rampPage("TabTempo", "Etempo1_dauer", "Etempo1_plus", "Etempo1_minus", "Etempo1_set", TempoRampLengthRange,
        TempoAmountRange, QStringLiteral("Metronomschl\u00e4ge pro Minute erh\u00f6hen"),
        QStringLiteral("Metronomschl\u00e4ge pro Minute verringern"),
        QStringLiteral("Metronomschl\u00e4ge pro Minute setzen"),
        QStringLiteral("Schl\u00e4gen des Grundmetrums Tempo"), RTempo, tempo);
    Etempo1_dauer = tempo[0];
    Etempo1_plus = tempo[1];
    Etempo1_minus = tempo[2];
    Etempo1_set = tempo[3];
    // Kind 3.
    {
        auto* page = Named(new QWidget, "TabMetronom");
        auto* v = new QVBoxLayout(page);
        Emetronom = NumberEdit("Emetronom", NewTempoRange, page);
        v->addLayout(Row({ Label(QStringLiteral("Metronomschl\u00e4ge"), page), Emetronom,
            Label(QStringLiteral("pro Minute"), page) }));
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("Metronom"));
    }
    std::array<TEditZahl*, 4> volume {};
    QWidget* volumePage = rampPage("TabLautstaerkeAenderung", "ELautstaerke1_dauer", "ELautstaerke1_plus",
        "ELautstaerke1_minus", "ELautstaerke1_set", VolumeRampLengthRange, VolumeAmountRange,
        QStringLiteral("Einheiten lauter"), QStringLiteral("Einheiten leiser"), QStringLiteral("Einheiten setzen"),
        QStringLiteral("Schl\u00e4gen des Grundmetrums Lautst\u00e4rke"), RLautstaerke, volume);
    // The page layout holds the length row at 0, the grid at 1 and the stretch at 2, so the scale
    // row goes in between the grid and the stretch.
    static_cast<QVBoxLayout*>(volumePage->layout())
        ->insertLayout(2, Row({ Label(QStringLiteral("ppp = 0"), volumePage),
                              Label(QStringLiteral("fff = 127"), volumePage) }));
    ELautstaerke1_dauer = volume[0];
    ELautstaerke1_plus = volume[1];
    ELautstaerke1_minus = volume[2];
    ELautstaerke1_set = volume[3];
    // Kind 5.
    {
        auto* page = Named(new QWidget, "TabLautstaerke");
        auto* v = new QVBoxLayout(page);
        volumebar = Named(new QScrollBar(Qt::Horizontal, page), "volumebar");
        volumebar->setRange(VolumeRange.Min, VolumeRange.Max);
        volumebar->setMinimumWidth(260);
        LVolume = Named(new QLabel(page), "LVolume");
        LVolume->setMinimumWidth(30);
        // Keeps the number label in step with the bar.
        connect(volumebar, &QScrollBar::valueChanged, this, [this] { volumebarChange(); });
        v->addLayout(Row({ volumebar, LVolume }));
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("Lautst\u00e4rke"));
    }
    // Kind 6.
    {
        auto* page = Named(new QWidget, "TabSpielweise");
        auto* v = new QVBoxLayout(page);
        auto* styles = new QHBoxLayout;
        const char* names[5] = { "BKurzesStaccato", "BStaccato", "BNormal", "BPortato", "BLegato" };
        const QString texts[5] = { QStringLiteral("kurzes Staccato"), QStringLiteral("Staccato"),
            QStringLiteral("Normal"), QStringLiteral("Portato"), QStringLiteral("Legato") };
        for (int i = 0; i < 5; ++i) {
            BSpielweise[i] = Named(new QPushButton(texts[i], page), names[i]);
            // Each style button only fills the held length with that style's value; the other
            // fields keep theirs.
            connect(BSpielweise[i], &QPushButton::clicked, this, [this, i] { BKurzesStaccatoClick(i); });
            styles->addWidget(BSpielweise[i]);
        }
        v->addLayout(styles);
        auto* shift = Named(new QGroupBox(QStringLiteral(" Positionsverschiebung "), page), "GPosition");
        auto* shiftRow = new QHBoxLayout(shift);
        ESpielweise_Position = NumberEdit("ESpielweise_Position", PercentRange, shift);
        RFrueher = Named(new QRadioButton(QStringLiteral("fr\u00fcher"), shift), "RFrueher");
        RSpaeter = Named(new QRadioButton(QStringLiteral("sp\u00e4ter"), shift), "RSpaeter");
        shiftRow->addWidget(ESpielweise_Position);
        shiftRow->addWidget(Label(QStringLiteral("% der Notenl\u00e4nge"), shift));
        shiftRow->addWidget(RFrueher);
        shiftRow->addWidget(RSpaeter);
        shiftRow->addStretch(1);
        v->addWidget(shift);
        auto* held = Named(new QGroupBox(QStringLiteral(" Tonl\u00e4nge "), page), "GTonlaenge");
        auto* heldRow = new QHBoxLayout(held);
        ESpielweise_Laenge = NumberEdit("ESpielweise_Laenge", PercentRange, held);
        heldRow->addWidget(Label(QStringLiteral("T\u00f6ne ab dieser Note"), held));
        heldRow->addWidget(ESpielweise_Laenge);
        heldRow->addWidget(Label(QStringLiteral("% der Notenl\u00e4nge aushalten"), held));
        heldRow->addStretch(1);
        v->addWidget(held);
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("Spielweise"));
    }
    // Kind 7. The spread is kept as the percentage playback reads, under
    // the label the field has always had.
    {
        auto* page = Named(new QWidget, "TabArpeggio");
        auto* v = new QVBoxLayout(page);
        EArpeggioDauer = NumberEdit("EArpeggioDauer", PercentRange, page);
        v->addLayout(Row({ EArpeggioDauer, Label(QStringLiteral("Dauer in ms"), page) }));
        RVonOben = Named(new QRadioButton(QStringLiteral("von oben"), page), "RVonOben");
        RVonUnten = Named(new QRadioButton(QStringLiteral("von unten"), page), "RVonUnten");
        v->addLayout(Row({ RVonOben, RVonUnten }));
        v->addStretch(1);
        Seiten->addTab(page, QStringLiteral("Arpeggio"));
    }
    connect(Ctypbox, &QComboBox::currentIndexChanged, this, [this] { CtypboxChange(); });
}

// Walks the kinds in order and adds each allowed kind's group once, so groups keep the order of
// their first kind. A mask with none of the bits set gives an empty list, which leaves the type
// list empty and OK disabled.
std::vector<int> TWiedergabeOptForm::OfferedGroups() const
{
    std::vector<int> groups;
    for (int kind = 0; kind < PlaybackDirectiveTypeCount; ++kind) {
        const int group = PlaybackDirectiveGroup(kind);
        if ((OptionMask & KindMaskBits[kind]) != 0 && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    return groups;
}

void TWiedergabeOptForm::FormShow()
{
    // Blocks CtypboxChange while the list is rebuilt; it runs once at the end, after the fields
    // and the tab are set.
    const QSignalBlocker block(Ctypbox);
    Ctypbox->clear();
    for (int group : OfferedGroups())
        Ctypbox->addItem(QString::fromUtf8(GroupTexts[group]), group);
    // A stored kind outside the known kinds selects the first offered group.
    const int kind = Directive.Kind < PlaybackDirectiveTypeCount ? Directive.Kind : -1;
    const int entry = kind >= 0 ? Ctypbox->findData(PlaybackDirectiveGroup(kind)) : -1;
    Ctypbox->setCurrentIndex(entry >= 0 ? entry : (Ctypbox->count() > 0 ? 0 : -1));
    ShowFields(ReadDirectiveFields(Directive));
    // The stored kind's tab is chosen only when its group is offered; otherwise CtypboxChange
    // falls back to the first visible tab.
    if (entry >= 0)
        Seiten->setCurrentIndex(kind);
    CtypboxChange();
}

void TWiedergabeOptForm::CtypboxChange()
{
    const int group = Ctypbox->currentIndex() >= 0 ? Ctypbox->currentData().toInt() : -1;
    for (int kind = 0; kind < PlaybackDirectiveTypeCount; ++kind)
        Seiten->setTabVisible(kind, PlaybackDirectiveGroup(kind) == group);
    // When the current tab has just been hidden, the lowest kind of the chosen group becomes
    // current.
    if (!Seiten->isTabVisible(Seiten->currentIndex()))
        for (int kind = 0; kind < PlaybackDirectiveTypeCount; ++kind)
            if (Seiten->isTabVisible(kind)) {
                Seiten->setCurrentIndex(kind);
                break;
            }
    // With no group there is no kind to store, so OK is disabled.
    OKbtn->setEnabled(group >= 0);
}

void TWiedergabeOptForm::ShowFields(const TDirectiveFields& f)
{
    ShowValue(Strilleroben, f.Upper);
    ShowValue(Strillerunten, f.Lower);
    RDauer->setChecked(f.UseDuration);
    RGesamteTondauer->setChecked(!f.UseDuration);
    ShowValue(Etrillerdauer, f.Duration);
    ShowValue(Strilleranzahl, f.Count);
    CheckIndex({ RErsterTon.begin(), RErsterTon.end() }, f.FirstTone);
    XErsterTonLaenger->setChecked(f.FirstLonger);
    XNachschlag->setChecked(f.ClosingTurn);
    XNachUnten->setChecked(f.Downward);
    ShowValue(EGrundnotenLaenge, f.LastToneFactor);
    CHoehe2->setCurrentIndex(f.Pitch);
    COktave->setCurrentIndex(f.Octave);
    CVorzeichen->setCurrentIndex(f.Accidental);
    ShowValue(Etempo1_dauer, f.TempoLength);
    CheckIndex({ RTempo.begin(), RTempo.end() }, f.TempoMode);
    ShowValue(Etempo1_plus, f.TempoPlus);
    ShowValue(Etempo1_minus, f.TempoMinus);
    ShowValue(Etempo1_set, f.TempoTarget);
    ShowValue(Emetronom, f.Tempo);
    ShowValue(ELautstaerke1_dauer, f.VolumeLength);
    CheckIndex({ RLautstaerke.begin(), RLautstaerke.end() }, f.VolumeMode);
    ShowValue(ELautstaerke1_plus, f.VolumePlus);
    ShowValue(ELautstaerke1_minus, f.VolumeMinus);
    ShowValue(ELautstaerke1_set, f.VolumeTarget);
    volumebar->setValue(f.Volume);
    // Called directly because setValue emits nothing when the bar already holds this value, which
    // would leave the label empty.
    volumebarChange();
    ShowValue(ESpielweise_Position, f.Shift);
    RFrueher->setChecked(f.Earlier);
    RSpaeter->setChecked(!f.Earlier);
    ShowValue(ESpielweise_Laenge, f.HeldLength);
    ShowValue(EArpeggioDauer, f.Spread);
    RVonUnten->setChecked(f.FromBelow);
    RVonOben->setChecked(!f.FromBelow);
}

TDirectiveFields TWiedergabeOptForm::ReadFields() const
{
    TDirectiveFields f;
    f.Upper = Value(Strilleroben);
    f.Lower = Value(Strillerunten);
    f.UseDuration = RDauer->isChecked();
    f.Duration = Value(Etrillerdauer);
    f.Count = Value(Strilleranzahl);
    f.FirstTone = CheckedIndex({ RErsterTon.begin(), RErsterTon.end() });
    f.FirstLonger = XErsterTonLaenger->isChecked();
    f.ClosingTurn = XNachschlag->isChecked();
    f.Downward = XNachUnten->isChecked();
    f.LastToneFactor = Value(EGrundnotenLaenge);
    f.Pitch = CHoehe2->currentIndex();
    f.Octave = COktave->currentIndex();
    f.Accidental = CVorzeichen->currentIndex();
    f.TempoLength = Value(Etempo1_dauer);
    f.TempoMode = CheckedIndex({ RTempo.begin(), RTempo.end() });
    f.TempoPlus = Value(Etempo1_plus);
    f.TempoMinus = Value(Etempo1_minus);
    f.TempoTarget = Value(Etempo1_set);
    f.Tempo = Value(Emetronom);
    f.VolumeLength = Value(ELautstaerke1_dauer);
    f.VolumeMode = CheckedIndex({ RLautstaerke.begin(), RLautstaerke.end() });
    f.VolumePlus = Value(ELautstaerke1_plus);
    f.VolumeMinus = Value(ELautstaerke1_minus);
    f.VolumeTarget = Value(ELautstaerke1_set);
    f.Volume = volumebar->value();
    f.Earlier = RFrueher->isChecked();
    f.Shift = Value(ESpielweise_Position);
    f.HeldLength = Value(ESpielweise_Laenge);
    f.FromBelow = RVonUnten->isChecked();
    f.Spread = Value(EArpeggioDauer);
    return f;
}

void TWiedergabeOptForm::CStandardtrillerChange(int tag)
{
    // The whole form is read, changed by the preset and shown again, so fields the preset does not
    // touch go through the widgets unchanged.
    TDirectiveFields f = ReadFields();
    ApplyTrillPreset(tag, f);
    ShowFields(f);
}

void TWiedergabeOptForm::BKurzesStaccatoClick(int style)
{
    ShowValue(ESpielweise_Laenge, PlayingStyleLength(style));
}

void TWiedergabeOptForm::volumebarChange()
{
    LVolume->setText(QString::number(volumebar->value()));
}

void TWiedergabeOptForm::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    TMvdDialog::showEvent(event);
}

bool TWiedergabeOptForm::StoreValues()
{
    // The visible tab decides the kind that is written, because tab index equals kind.
    const int kind = Seiten->currentIndex();
    if (kind < 0 || !Seiten->isTabVisible(kind))
        return false;
    // Only the current kind's page counts; values typed into hidden pages are discarded.
    WriteDirectiveFields(kind, ReadFields(), Directive);
    return true;
}

void InstallPlaybackDirectiveDialog()
{
    // Returns false on Cancel and leaves the directive untouched. On OK only Kind and Params are
    // copied back into the caller's directive.
    DialogHooks().EditPlaybackDirective = [](TPlaybackDirective& directive, int optionMask) {
        TWiedergabeOptForm form(QApplication::activeWindow());
        // The form works on its own copy, so a cancelled dialog leaves the caller's directive
        // unchanged.
        form.Directive = directive;
        form.OptionMask = optionMask;
        if (form.exec() != mrOk)
            return false;
        directive.Kind = form.Directive.Kind;
        directive.Params = form.Directive.Params;
        return true;
    };
}

} // namespace mvd
