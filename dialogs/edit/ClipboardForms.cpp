/*
 * Builds the copy and paste dialogs of the internal clipboard and the hooks that open them. The
 * copy dialog offers five exclusive scopes and a bar range frame, and enables its cut button only
 * for the first three. Its Choice reports the checked index and the frame's bars for the voice
 * that FormShow stored. The paste dialog builds four tabs, each with its own radio group, but
 * FormShow leaves only the tab that fits the buffer visible. FormShow restores every group from
 * remembered bit masks and then applies the start choice, and StoreValues writes the masks back.
 * Each hook returns 0 on cancel, 1 for the OK button and 2 for the extra button, which closes with
 * mrYes.
 */
#include "ClipboardForms.h"

#include "BarRangeFrame.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "Voice.h"
#include "Work.h"
#include "WithName.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// The group makes the buttons of one section mutually exclusive, since a QButtonGroup is exclusive
// by default; the button is owned by the parent widget.
QRadioButton* Radio(QWidget* parent, QLayout* layout, QButtonGroup* group, const QString& caption, const char* name)
{
    auto* button = WithName(new QRadioButton(caption, parent), name);
    group->addButton(button);
    layout->addWidget(button);
    return button;
}

// Indices 0 to 3 keep the layers or shift them by 1 to 3. With withLayers56, indices 4 and 5 name
// layers 5 and 6. This is why FormShow clamps the element box to 0..5 and the other two boxes to
// 0..3.
QComboBox* LayerBox(QWidget* parent, const char* name, bool withLayers56)
{
    auto* box = WithName(new QComboBox(parent), name);
    box->addItems({ QStringLiteral("Ebenen belassen"), QStringLiteral("Ebenen +1"), QStringLiteral("Ebenen +2"),
        QStringLiteral("Ebenen +3") });
    if (withLayers56)
        box->addItems({ QStringLiteral("Ebene 5"), QStringLiteral("Ebene 6") });
    return box;
}

// Bit i is set when button i is checked. In an exclusive group at most one bit is set, so the
// third of four buttons gives 4.
int BitsOf(const QRadioButton* const* buttons, int count)
{
    int bits = 0;
    for (int i = 0; i < count; ++i)
        bits |= buttons[i]->isChecked() ? 1 << i : 0;
    return bits;
}

// Checks the button of the lowest set bit below count. A mask of 6 checks button 1. With no such
// bit, as with 0 or with only a higher bit such as 16 for four buttons, the first button is
// checked.
void CheckFirstSet(QRadioButton* const* buttons, int count, int bits)
{
    for (int i = 0; i < count; ++i)
        if (bits & (1 << i)) {
            buttons[i]->setChecked(true);
            return;
        }
    buttons[0]->setChecked(true);
}

// Returns 0 when nothing is checked, so the result is always a valid index into the group.
int CheckedIndex(const QRadioButton* const* buttons, int count)
{
    for (int i = 0; i < count; ++i)
        if (buttons[i]->isChecked())
            return i;
    return 0;
}

} // namespace

TCopySepzialForm::TCopySepzialForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("CopySepzialForm"));
    setWindowTitle(QStringLiteral("Kopieren / Ausschneiden"));
    auto* group = new QButtonGroup(this);
    auto* box = new QGridLayout;
    auto* column = new QVBoxLayout;
    rbSymbole = Radio(this, column, group, QStringLiteral("Elemente: markierter Bereich"), "rbSymbole");
    rbTakte1 = Radio(this, column, group, QStringLiteral("Takte mit markierten Elementen"), "rbTakte1");
    auto* rangeRow = new QHBoxLayout;
    rbTakte2 = Radio(this, rangeRow, group, QStringLiteral("Taktbereich"), "rbTakte2");
    tberframe1 = WithName(new Ttberframe(this), "tberframe1");
    tberframe1->ETaktbereich->setObjectName(QStringLiteral("ETaktbereich"));
    tberframe1->Auswaehlen->setObjectName(QStringLiteral("Auswaehlen"));
    rangeRow->addWidget(tberframe1);
    column->addLayout(rangeRow);
    rbStimme = Radio(this, column, group, QStringLiteral("aktuelle Stimme"), "rbStimme");
    rbStimme21 = Radio(this, column, group, QStringLiteral("aktuelle Stimme, Takte halbiert (Taktstriche versetzt)"),
        "rbStimme21");
    // The dialog opens on the element scope, one of the three scopes for which cutting is offered.
    rbSymbole->setChecked(true);
    box->addLayout(column, 0, 0);
    Body()->addLayout(box);
    // textEdited fires only for edits by the user, so typing a bar range selects the range option,
    // while text set from code leaves the choice alone.
    connect(tberframe1->ETaktbereich, &QLineEdit::textEdited, this, [this] { rbTakte2->setChecked(true); });
    // Every toggle in the group rechecks the cut button, since moving to either voice option
    // disables it.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { UpdateCut(); });
    OKbtn->setText(QStringLiteral("&Kopieren"));
    // Placed right after OK. It ends the dialog with mrYes, which the hook turns into result 2.
    // With autoDefault off, focusing it does not make it the default button for Enter.
    ausschneidenbtn = WithName(new QPushButton(QStringLiteral("&Ausschneiden"), this), "ausschneidenbtn");
    ausschneidenbtn->setAutoDefault(false);
    ButtonRow()->insertWidget(ButtonRow()->indexOf(OKbtn) + 1, ausschneidenbtn);
    connect(ausschneidenbtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    cancelbtn->setObjectName(QStringLiteral("BitBtn4"));
}

// m_voice must be set before Choice runs, because Choice reads the frame's bars for this voice.
// UpdateCut is called directly because no toggle may have happened since construction, so no
// signal would have set the cut button.
void TCopySepzialForm::FormShow(int voice, int first, int last)
{
    m_voice = voice;
    tberframe1->SetShorthandHint();
    tberframe1->SetBarRange(first, last, voice);
    UpdateCut();
}

void TCopySepzialForm::UpdateCut()
{
    ausschneidenbtn->setEnabled(rbSymbole->isChecked() || rbTakte1->isChecked() || rbTakte2->isChecked());
}

TCopyChoice TCopySepzialForm::Choice() const
{
    TCopyChoice choice;
    // The array order fixes Choice.Choice: 0 marked elements, 1 bars with marked elements, 2 bar
    // range, 3 current voice, 4 current voice with halved bars.
    const QRadioButton* buttons[] = { rbSymbole, rbTakte1, rbTakte2, rbStimme, rbStimme21 };
    choice.Choice = CheckedIndex(buttons, 5);
    // The bars are read from the frame whatever scope is checked, not only for the range option.
    choice.FirstBar = tberframe1->GetFirstBar(m_voice);
    choice.LastBar = tberframe1->GetLastBar(m_voice);
    return choice;
}

TPasteSepzialForm::TPasteSepzialForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("PasteSepzialForm"));
    setWindowTitle(QStringLiteral("Einf\u00fcgen"));
    GroupBox1 = WithName(new QGroupBox(QStringLiteral(" Inhalt der Zwischenablage "), this), "GroupBox1");
    auto* contentRow = new QHBoxLayout(GroupBox1);
    Lzwischenablage = WithName(new QLabel(GroupBox1), "Lzwischenablage");
    contentRow->addWidget(Lzwischenablage);
    Body()->addWidget(GroupBox1);

    // Tabs are added in the order elements, symbols, bars, voice. FormShow and TabAuswahlChange
    // address each tab as its PasteTab value minus 1.
    TabAuswahl = WithName(new QTabWidget(this), "TabAuswahl");
    // "Noten / Symbole"
    auto* elements = WithName(new QWidget(TabAuswahl), "TabSymbole");
    auto* e = new QVBoxLayout(elements);
    auto* elementGroup = new QButtonGroup(this);
    rbSymbole[0] = Radio(elements, e, elementGroup,
        QStringLiteral("Elemente einf\u00fcgen vor aktueller Position: nachfolgende Noten verschieben"), "rbSymbole1");
    rbSymbole[1] = Radio(elements, e, elementGroup,
        QStringLiteral("Elemente einf\u00fcgen nach aktueller Position: nachfolgende Noten verschieben"), "rbSymbole2");
    rbSymbole[2] = Radio(elements, e, elementGroup,
        QStringLiteral("Elemente ab aktueller Position hinzuf\u00fcgen, ohne Position der nachfolgende Noten zu verschieben"),
        "rbSymbole3");
    auto* layerRow = new QHBoxLayout;
    layerRow->addWidget(new QLabel(QStringLiteral("auf Ebene"), elements));
    // Only the element box gets layers 5 and 6; StichnotenbtnClick picks index 5 from it.
    CsymboleADDbox = LayerBox(elements, "CsymboleADDbox", true);
    layerRow->addWidget(CsymboleADDbox);
    layerRow->addStretch();
    e->addLayout(layerRow);
    Clueckenschliessen = WithName(
        new QCheckBox(QStringLiteral("L\u00fccken in Notentext automatisch schlie\u00dfen"), elements), "Clueckenschliessen");
    // The initial state is on, but FormShow overwrites it from the start choice.
    Clueckenschliessen->setChecked(true);
    e->addWidget(Clueckenschliessen);
    auto* cueRow = new QHBoxLayout;
    cueRow->addWidget(new QLabel(QStringLiteral("Voreinstellung f\u00fcr"), elements));
    Stichnotenbtn = WithName(new QPushButton(QStringLiteral("Stichnotengr\u00f6\u00dfe"), elements), "Stichnotenbtn");
    Stichnotenbtn->setAutoDefault(false);
    cueRow->addWidget(Stichnotenbtn);
    transpositionbtn = WithName(
        new QPushButton(QStringLiteral("eingef\u00fcgte Symbole transponieren"), elements), "transpositionbtn");
    // Checkable, so the button itself holds the transpose flag that Choice reads and FormShow
    // sets.
    transpositionbtn->setCheckable(true);
    transpositionbtn->setAutoDefault(false);
    cueRow->addWidget(transpositionbtn);
    cueRow->addStretch();
    e->addLayout(cueRow);
    TabAuswahl->addTab(elements, QStringLiteral("Noten / Symbole"));
    // "Symbole"
    auto* symbols = WithName(new QWidget(TabAuswahl), "TabSymbole2");
    auto* s = new QVBoxLayout(symbols);
    auto* symbolGroup = new QButtonGroup(this);
    const char* symbolNames[] = { "SymbolfortlaufendNotenPausen", "SymbolfortlaufendNoten", "SymbolAbstfix", "Symbolfix" };
    const QString symbolCaptions[] = { QStringLiteral("Symbole auf Noten und Pausen fortlaufend setzen"),
        QStringLiteral("Symbole auf Noten fortlaufend setzen"),
        QStringLiteral("Z\u00e4hlzeitenabst\u00e4nde der Symbole wie in Zwischenablage beibehalten"),
        QStringLiteral("Z\u00e4hlzeiten der Symbole im Takt beibehalten") };
    for (int i = 0; i < 4; ++i)
        Symbol[static_cast<size_t>(i)] = Radio(symbols, s, symbolGroup, symbolCaptions[i], symbolNames[i]);
    s->addWidget(new QLabel(QStringLiteral("Einf\u00fcgen sollte auf einer Note beginnen"), symbols));
    TabAuswahl->addTab(symbols, QStringLiteral("Symbole"));
    // "Takte"
    auto* bars = WithName(new QWidget(TabAuswahl), "TabTakte");
    auto* b = new QVBoxLayout(bars);
    auto* barGroup = new QButtonGroup(this);
    const char* barNames[] = { "rbTakte1", "rbTakte2", "rbTakte3", "rbTakte4" };
    const QString barCaptions[] = {
        QStringLiteral("Takte einf\u00fcgen vor aktuellem Takt: nachfolgende Takte verschieben"),
        QStringLiteral("Takte einf\u00fcgen nach aktuellem Takt: nachfolgende Takte verschieben"),
        QStringLiteral("Takte statt aktuellem Takt einf\u00fcgen und dabei bestehende Takte \u00fcberschreiben"),
        QStringLiteral("Takte ab dem aktuellen Takt hinzuf\u00fcgen"),
    };
    for (int i = 0; i < 4; ++i)
        rbTakte[static_cast<size_t>(i)] = Radio(bars, b, barGroup, barCaptions[i], barNames[i]);
    CtaktADDbox = LayerBox(bars, "CtaktADDbox", false);
    b->addWidget(CtaktADDbox);
    TabAuswahl->addTab(bars, QStringLiteral("Takte"));
    // "Stimme"
    auto* voice = WithName(new QWidget(TabAuswahl), "TabStimme");
    auto* v = new QVBoxLayout(voice);
    auto* voiceGroup = new QButtonGroup(this);
    rbStimme[0] = Radio(voice, v, voiceGroup, QStringLiteral("Stimme als neue Stimme in Werk aufnehmen"), "rbStimme1");
    rbStimme[1] = Radio(
        voice, v, voiceGroup, QStringLiteral("Stimme in aktuelle Stimme als neue Ebene aufnemen:"), "rbStimme2");
    CstimmeADDbox = LayerBox(voice, "CstimmeADDbox", false);
    v->addWidget(CstimmeADDbox);
    TabAuswahl->addTab(voice, QStringLiteral("Stimme"));
    Body()->addWidget(TabAuswahl);

    auto* countRow = new QHBoxLayout;
    LAnzahl = WithName(new QLabel(QStringLiteral("Anzahl der Einf\u00fcgungen:"), this), "LAnzahl");
    Sanzahl = WithName(new QSpinBox(this), "Sanzahl");
    // The range 1..999 matches the clamp FormShow applies to the start count.
    Sanzahl->setRange(1, 999);
    countRow->addWidget(LAnzahl);
    countRow->addWidget(Sanzahl);
    countRow->addWidget(new QLabel(QStringLiteral("\"Vervielfacht\" die Zwischenablage"), this));
    countRow->addStretch();
    Body()->addLayout(countRow);

    OKbtn->setText(QStringLiteral("Als eigenst\u00e4ndige Kopie einf\u00fcgen"));
    // Ends the dialog with mrYes, which the hook reports as 2. FormShow enables it only when the
    // start choice allows references.
    referenzOKbtn = WithName(new QPushButton(QStringLiteral("Als Referenz einf\u00fcgen"), this), "referenzOKbtn");
    referenzOKbtn->setAutoDefault(false);
    ButtonRow()->insertWidget(ButtonRow()->indexOf(OKbtn) + 1, referenzOKbtn);
    connect(referenzOKbtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    cancelbtn->setObjectName(QStringLiteral("BitBtn4"));

    connect(Stichnotenbtn, &QPushButton::clicked, this, [this] { StichnotenbtnClick(); });
    connect(TabAuswahl, &QTabWidget::currentChanged, this, [this] { TabAuswahlChange(); });
    // activated fires only on a pick by the user. Choosing a layer entry also selects the option
    // that uses it: the fourth bar option or the second voice option.
    connect(CtaktADDbox, &QComboBox::activated, this, [this] { rbTakte[3]->setChecked(true); });
    connect(CstimmeADDbox, &QComboBox::activated, this, [this] { rbStimme[1]->setChecked(true); });
}

void TPasteSepzialForm::FormShow(const TBufferList& list, const TPasteChoice& start)
{
    // Every group is first restored from the remembered masks, so the hidden tabs keep the last
    // stored choice. Afterwards, only the shown tab takes start.Variant.
    const TPasteChoiceMemory& memory = PasteChoiceMemory();
    CheckFirstSet(rbSymbole.data(), 3, memory.Elements);
    CheckFirstSet(Symbol.data(), 4, memory.Symbols);
    CheckFirstSet(rbTakte.data(), 4, memory.Bars);
    CheckFirstSet(rbStimme.data(), 2, memory.Voice);
    // A result of 0 from PasteTabFor falls back to the element tab.
    const int tab = PasteTabFor(list);
    m_tab = tab == 0 ? PasteTabElements : tab;
    // A negative variant becomes 0 and a large one becomes the last button of the tab. For
    // example, variant 7 on the bar tab checks rbTakte[3].
    const int variant = std::max(0, start.Variant);
    switch (m_tab) {
    case PasteTabElements:
        rbSymbole[static_cast<size_t>(std::min(variant, 2))]->setChecked(true);
        break;
    case PasteTabSymbols:
        Symbol[static_cast<size_t>(std::min(variant, 3))]->setChecked(true);
        break;
    case PasteTabBars:
        rbTakte[static_cast<size_t>(std::min(variant, 3))]->setChecked(true);
        break;
    // Covers the voice tab and every tab value not listed above.
    default:
        rbStimme[static_cast<size_t>(std::min(variant, 1))]->setChecked(true);
        break;
    }
    // Only the chosen tab stays visible, so the other kinds of paste cannot be picked.
    for (int i = 0; i < TabAuswahl->count(); ++i)
        TabAuswahl->setTabVisible(i, i == m_tab - 1);
    TabAuswahl->setCurrentIndex(m_tab - 1);
    Lzwischenablage->setText(BufferContentText(list));
    // Each clamp matches its widget: the count spin box allows 1..999, the element box has six
    // entries and the other two boxes have four.
    Sanzahl->setValue(std::clamp(start.Count, 1, 999));
    CsymboleADDbox->setCurrentIndex(std::clamp(start.ElementLayers, 0, 5));
    CtaktADDbox->setCurrentIndex(std::clamp(start.BarLayers, 0, 3));
    CstimmeADDbox->setCurrentIndex(std::clamp(start.VoiceLayers, 0, 3));
    Clueckenschliessen->setChecked(start.CloseGaps);
    transpositionbtn->setChecked(start.Transpose);
    referenzOKbtn->setEnabled(start.ReferenceAllowed);
    // The reference button becomes the default only when references are allowed; otherwise OK
    // stays the default.
    if (start.ReferenceDefault && start.ReferenceAllowed) {
        OKbtn->setDefault(false);
        referenzOKbtn->setDefault(true);
    }
    // Called directly because setCurrentIndex emits currentChanged only when the index actually
    // changes.
    TabAuswahlChange();
}

void TPasteSepzialForm::TabAuswahlChange()
{
    // The voice tab always pastes once: the count is forced to 1 and locked. Leaving the tab
    // enables the count again but keeps the value.
    const bool voice = TabAuswahl->currentIndex() == PasteTabVoice - 1;
    if (voice)
        Sanzahl->setValue(1);
    Sanzahl->setEnabled(!voice);
    LAnzahl->setEnabled(!voice);
}

// Cue-note preset: element layer index 5 (layer 6), the option that adds without moving later
// notes, and transposition on. When references are allowed, the reference button also becomes the
// default and takes focus. The current tab is not switched.
void TPasteSepzialForm::StichnotenbtnClick()
{
    CsymboleADDbox->setCurrentIndex(5);
    rbSymbole[2]->setChecked(true);
    if (referenzOKbtn->isEnabled()) {
        OKbtn->setDefault(false);
        referenzOKbtn->setDefault(true);
        referenzOKbtn->setFocus();
    }
    transpositionbtn->setChecked(true);
}

// Variant comes from the group of the shown tab. The other fields are read from their widgets
// whatever the tab, and ReferenceAllowed repeats whether FormShow enabled the reference button.
TPasteChoice TPasteSepzialForm::Choice() const
{
    TPasteChoice choice;
    choice.Tab = m_tab;
    switch (m_tab) {
    case PasteTabElements:
        choice.Variant = CheckedIndex(rbSymbole.data(), 3);
        break;
    case PasteTabSymbols:
        choice.Variant = CheckedIndex(Symbol.data(), 4);
        break;
    case PasteTabBars:
        choice.Variant = CheckedIndex(rbTakte.data(), 4);
        break;
    default:
        choice.Variant = CheckedIndex(rbStimme.data(), 2);
        break;
    }
    choice.Count = Sanzahl->value();
    choice.ElementLayers = CsymboleADDbox->currentIndex();
    choice.BarLayers = CtaktADDbox->currentIndex();
    choice.VoiceLayers = CstimmeADDbox->currentIndex();
    choice.CloseGaps = Clueckenschliessen->isChecked();
    choice.Transpose = transpositionbtn->isChecked();
    choice.ReferenceAllowed = referenzOKbtn->isEnabled();
    return choice;
}

// Writes the checked button of each group as a bit mask into the shared memory, which the next
// FormShow reads back with CheckFirstSet.
bool TPasteSepzialForm::StoreValues()
{
    TPasteChoiceMemory& memory = PasteChoiceMemory();
    memory.Elements = BitsOf(rbSymbole.data(), 3);
    memory.Symbols = BitsOf(Symbol.data(), 4);
    memory.Bars = BitsOf(rbTakte.data(), 4);
    memory.Voice = BitsOf(rbStimme.data(), 2);
    return true;
}

// Only the first entry of the list is described. Three bars give "3 Takte" and one bar gives "1
// Takt". A voice entry always uses the singular "Stimme". An empty list or another kind gives an
// empty text.
QString BufferContentText(const TBufferList& list)
{
    if (list.Empty())
        return {};
    const TBufferEntry& entry = *list[0];
    switch (entry.Kind) {
    case BufferBars:
        return QString::number(entry.Bars.Count()) + (entry.Bars.Count() == 1 ? QStringLiteral(" Takt") : QStringLiteral(" Takte"));
    case BufferVoice:
        return QString::number(entry.Voices.Count()) + QStringLiteral(" Stimme");
    case BufferElements:
        return QString::number(entry.Snapshots.Count())
            + (entry.Snapshots.Count() == 1 ? QStringLiteral(" Symbol") : QStringLiteral(" Symbole"));
    default:
        return {};
    }
}

void InstallClipboardDialogHooks()
{
    // Bars below 1 are raised to 1 before the frame shows them. The choice is overwritten only
    // when the dialog ends with OK (result 1, copy) or mrYes (result 2, cut). Any other end
    // returns 0 and leaves the choice as it was.
    DialogHooks().CopySpecial = [](TCopyChoice& choice) {
        TCopySepzialForm form(QApplication::activeWindow());
        form.FormShow(Cursor.Stiak, std::max(1, choice.FirstBar), std::max(1, choice.LastBar));
        const int result = form.exec();
        if (result != mrOk && result != mrYes)
            return 0;
        choice = form.Choice();
        return result == mrOk ? 1 : 2;
    };
    // Same protocol as the copy hook: 1 for the copy button, 2 for the reference button, 0
    // otherwise with the choice unchanged. The form starts from the incoming choice, so settings
    // the user does not touch come back as they went in.
    DialogHooks().PasteSpecial = [](const TBufferList& list, TPasteChoice& choice) {
        TPasteSepzialForm form(QApplication::activeWindow());
        form.FormShow(list, choice);
        const int result = form.exec();
        if (result != mrOk && result != mrYes)
            return 0;
        choice = form.Choice();
        return result == mrOk ? 1 : 2;
    };
}

} // namespace mvd
