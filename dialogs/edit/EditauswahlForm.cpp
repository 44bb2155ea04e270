/*
 * Narrows the active selection by element kind, layer and bar range. FormShow builds the filter
 * state from the selection, fills the range text, shows only the layer buttons of the layers
 * present, then calls aufbau. Every layer, mode or range control reruns aufbau, which copies the
 * controls into m_state, rebuilds the rows and refills the list with every item checked. The quick
 * buttons recheck items by row kind. OK (through StoreValues) and "In Zwischenablage" both call
 * Filter, which copies the checks into the rows and applies them; the second closes with mrYes.
 * m_building mutes UpdateOk during bulk changes.
 */
#include "EditauswahlForm.h"

#include "Selection.h"
#include "TextCodec.h"
#include "WithName.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mvd {

namespace {

// With autoDefault off, focusing one of these buttons does not make it the default button for
// Enter.
QPushButton* Button(QWidget* parent, const QString& caption, const char* name)
{
    auto* button = WithName(new QPushButton(caption, parent), name);
    button->setAutoDefault(false);
    return button;
}

// Note rows are kinds 6 through 69 inclusive.
bool IsNoteRow(int kind)
{
    return kind >= 6 && kind <= 69;
}
// Rest rows are kind 5 only.
bool IsRestRow(int kind)
{
    return kind == 5;
}
// Every kind below 70 passes, the rest kind 5 included.
bool IsNoteOrRestRow(int kind)
{
    return kind < 70;
}
// Every kind above 60 passes.
bool IsSymbolRow(int kind)
{
    return kind > 60;
}

} // namespace

TeditauswahlForm::TeditauswahlForm(TActiveBuffer& selection, QWidget* parent)
    : TMvdDialog(parent)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("editauswahlForm"));
    setWindowTitle(QStringLiteral("Auswahl einschr\u00e4nken (Filtern)"));
    OKbtn->setText(QStringLiteral("&OK"));
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Enthaltene Elemente"), this));
    CheckListBox1 = WithName(new QListWidget(this), "CheckListBox1");
    CheckListBox1->setMinimumSize(Scaled(320), Scaled(260));
    // itemChanged fires for each setCheckState while the list is rebuilt or rechecked. m_building
    // skips UpdateOk then, and aufbau and CheckRows call it once at the end.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
        if (!m_building)
            UpdateOk();
    });
    left->addWidget(CheckListBox1);
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    nurnotenbtn = Button(this, QStringLiteral("Nur Noten"), "nurnotenbtn");
    nurPausenbtn = Button(this, QStringLiteral("Nur Pausen"), "nurPausenbtn");
    nurnotenPausenbtn = Button(this, QStringLiteral("Nur Noten und Pausen"), "nurnotenPausenbtn");
    nurSymbolebtn = Button(this, QStringLiteral("Nur Symbole"), "nurSymbolebtn");
    connect(nurnotenbtn, &QPushButton::clicked, this, [this] { CheckRows(IsNoteRow); });
    connect(nurPausenbtn, &QPushButton::clicked, this, [this] { CheckRows(IsRestRow); });
    connect(nurnotenPausenbtn, &QPushButton::clicked, this, [this] { CheckRows(IsNoteOrRestRow); });
    connect(nurSymbolebtn, &QPushButton::clicked, this, [this] { CheckRows(IsSymbolRow); });
    for (QPushButton* b : { nurnotenbtn, nurPausenbtn, nurnotenPausenbtn, nurSymbolebtn })
        right->addWidget(b);
    auto* allRow = new QHBoxLayout;
    Snix = Button(this, QStringLiteral("nichts"), "Snix");
    Salles = Button(this, QStringLiteral("alles"), "Salles");
    connect(Snix, &QPushButton::clicked, this, [this] { CheckRows([](int) { return false; }); });
    connect(Salles, &QPushButton::clicked, this, [this] { CheckRows([](int) { return true; }); });
    allRow->addWidget(Snix);
    allRow->addWidget(Salles);
    right->addLayout(allRow);

    auto* layers = WithName(new QGroupBox(QStringLiteral("Ebenen"), this), "GroupBox1");
    auto* l = new QHBoxLayout(layers);
    // Layer buttons start checked and are named Sebene1 upward. A click reruns aufbau, which reads
    // each button's checked state into LayerOn.
    for (int k = 0; k < FilterLayerCount; ++k) {
        const QByteArray name = "Sebene" + QByteArray::number(k + 1);
        QPushButton* b = Button(layers, QString::number(k + 1), name.constData());
        b->setCheckable(true);
        b->setChecked(true);
        b->setFixedWidth(Scaled(28));
        connect(b, &QPushButton::clicked, this, [this] { aufbau(); });
        Sebene[static_cast<size_t>(k)] = b;
        l->addWidget(b);
    }
    l->addStretch();
    right->addWidget(layers);

    auto* modeRow = new QHBoxLayout;
    // The exclusive group keeps exactly one mode checked; SElementgruppen starts checked, so
    // GroupMode starts true.
    auto* modes = new QButtonGroup(this);
    SElementgruppen = Button(this, QStringLiteral("Elementgruppen"), "SElementgruppen");
    Selementeeinzeln = Button(this, QStringLiteral("Elemente einzeln"), "Selementeeinzeln");
    for (QPushButton* b : { SElementgruppen, Selementeeinzeln }) {
        b->setCheckable(true);
        modes->addButton(b);
        modeRow->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this] { aufbau(); });
    }
    SElementgruppen->setChecked(true);
    right->addLayout(modeRow);

    auto* bars = WithName(new QGroupBox(QStringLiteral("Takte"), this), "GroupBox2");
    auto* b = new QGridLayout(bars);
    // Both radio buttons share the group box as parent, so they exclude each other; "alles" starts
    // checked, so UseRange starts false.
    Ralles = WithName(new QRadioButton(QStringLiteral("alles"), bars), "Ralles");
    Rauswahl = WithName(new QRadioButton(QStringLiteral("Bereich \u00a7"), bars), "Rauswahl");
    Ebereich = WithName(new QLineEdit(bars), "Ebereich");
    Ralles->setChecked(true);
    b->addWidget(Ralles, 0, 0, 1, 2);
    b->addWidget(Rauswahl, 1, 0);
    b->addWidget(Ebereich, 1, 1);
    connect(Ralles, &QRadioButton::clicked, this, [this] { aufbau(); });
    connect(Rauswahl, &QRadioButton::clicked, this, [this] { aufbau(); });
    // textEdited fires only for edits by the user, so the setText in FormShow does not run
    // EbereichChange.
    connect(Ebereich, &QLineEdit::textEdited, this, [this] { EbereichChange(); });
    right->addWidget(bars);
    right->addStretch();
    row->addLayout(right);
    Body()->addLayout(row);

    BitBtn2 = WithName(new QPushButton(QStringLiteral("In Zwischenablage"), this), "BitBtn2");
    BitBtn2->setAutoDefault(false);
    ButtonRow()->insertWidget(ButtonRow()->indexOf(OKbtn) + 1, BitBtn2);
    // The selection is narrowed before the dialog closes with mrYes.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        Filter();
        done(mrYes);
    });
    cancelbtn->setObjectName(QStringLiteral("BitBtn1"));
}

void TeditauswahlForm::FormShow()
{
    // The state must come from the selection before the range text and layer buttons are set.
    // aufbau then overwrites LayerOn, GroupMode and UseRange from the controls, so hidden layer
    // buttons still count as on.
    m_state = StartSelectionFilter(m_selection);
    Ebereich->setText(QString::fromStdString(FilterRangeText(m_state.From, m_state.To)));
    for (int k = 0; k < FilterLayerCount; ++k)
        Sebene[static_cast<size_t>(k)]->setVisible(m_state.LayerPresent[static_cast<size_t>(k)]);
    aufbau();
}

void TeditauswahlForm::aufbau()
{
    for (int k = 0; k < FilterLayerCount; ++k)
        m_state.LayerOn[static_cast<size_t>(k)] = Sebene[static_cast<size_t>(k)]->isChecked();
    m_state.GroupMode = SElementgruppen->isChecked();
    m_state.UseRange = Rauswahl->isChecked();
    // Items are added in row order and stop at the first row that is not shown. List item i
    // therefore always belongs to m_rows[i], which CheckRows and Filter rely on.
    m_rows = BuildFilterRows(m_selection, m_state);
    m_building = true;
    CheckListBox1->clear();
    for (const TSelectionFilterRow& r : m_rows) {
        if (!r.Shown)
            break;
        auto* item = new QListWidgetItem(ToQString(r.Name), CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_building = false;
    UpdateOk();
}

// Each item is checked when keep accepts the kind of its row. "Nur Pausen", for example, leaves
// only kind-5 rows checked.
void TeditauswahlForm::CheckRows(bool (*keep)(int kind))
{
    m_building = true;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(keep(m_rows[static_cast<size_t>(i)].Kind) ? Qt::Checked : Qt::Unchecked);
    m_building = false;
    UpdateOk();
}

// OK stays enabled only while at least one item is checked; the loop stops at the first checked
// item.
void TeditauswahlForm::UpdateOk()
{
    bool any = false;
    for (int i = 0; i < CheckListBox1->count() && !any; ++i)
        any = CheckListBox1->item(i)->checkState() == Qt::Checked;
    OKbtn->setEnabled(any);
}

void TeditauswahlForm::EbereichChange()
{
    // A text without a number leaves the range as it was.
    ReadFilterRange(FromQString(Ebereich->text()), m_state.From, m_state.To);
    // Typing a range also selects the range option, so the new bounds take effect in aufbau.
    Rauswahl->setChecked(true);
    aufbau();
}

// Only rows that have a list item get their Checked value from the list before the filter is
// applied.
void TeditauswahlForm::Filter()
{
    for (int i = 0; i < CheckListBox1->count(); ++i)
        m_rows[static_cast<size_t>(i)].Checked = CheckListBox1->item(i)->checkState() == Qt::Checked;
    ApplySelectionFilter(m_selection, m_state, m_rows);
}

// OK applies the filter and always lets the dialog close.
bool TeditauswahlForm::StoreValues()
{
    Filter();
    return true;
}

} // namespace mvd
