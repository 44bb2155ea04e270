/*
 * Builds the "Formatieren" dialog: a checkable tree of the format option catalogue, five set
 * buttons plus a reset button, a detail box for the current option, and a bar range frame. The
 * tree keeps the working code string; the set buttons load it from one of the parameter set's
 * format sets, and ChooseOption edits it and re-marks every check box. After each change
 * formatviewClick refreshes the detail box from the tree's current item. StoreValues writes the
 * codes back into the pressed set, if one is pressed, and fills the request from the loaded set
 * and the bar range. m_marking and m_guard stop updates made by code from coming back as user
 * choices.
 */
#include "FormatierenForm.h"

#include "BarRangeFrame.h"
#include "FormatCodes.h"
#include "FormatOptions.h"
#include "Hooks.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "TextCodec.h"
#include "Work.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mvd {

namespace {

// Catalogue indices start at 1, so index 1 reads element 0; nothing checks the range, so callers
// pass 1..FormatOptionCount.
const TFormatOption& CatalogueEntry(int catalogueIndex)
{
    return FormatOptionCatalogue()[static_cast<size_t>(catalogueIndex - 1)];
}

// A missing item gives -1, which the form treats as "no option remembered".
int IndexOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, FormatItemIndexRole).toInt() : -1;
}

} // namespace

TFormatOptionTree::TFormatOptionTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Only check changes on option items count: headings have no parent, and while m_marking is up
    // the change comes from building or re-marking. ChooseOption runs only when the new state
    // differs from what m_codes says, so re-marking cannot loop back into it.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_marking || !item->parent())
            return;
        const int index = IndexOf(item);
        const bool checked = item->checkState(0) == Qt::Checked;
        if (checked != CodesContain(m_codes, CatalogueEntry(index).Code))
            ChooseOption(index, checked);
    });
}

void TFormatOptionTree::BuildFormatTree()
{
    // m_marking stays up for the whole rebuild, so setCheckState on the new items does not reach
    // the itemChanged handler.
    m_marking = true;
    clear();
    // An entry with Code 0 is a heading and is stored under its Category; the Category is used
    // directly as an index, so it must be below 256.
    std::array<QTreeWidgetItem*, 256> headings {};
    for (int i = 1; i <= FormatOptionCount; ++i) {
        const TFormatOption& option = CatalogueEntry(i);
        if (option.Code != 0)
            continue;
        auto* item = new QTreeWidgetItem(this, QStringList(ToQString(option.Name)));
        item->setData(0, FormatItemIndexRole, i);
        headings[option.Category] = item;
    }
    // The second pass hangs each option under its category's heading, which lets an option come
    // before its heading in the catalogue; an option whose category has no heading is left out.
    for (int i = 1; i <= FormatOptionCount; ++i) {
        const TFormatOption& option = CatalogueEntry(i);
        if (option.Code == 0 || !headings[option.Category])
            continue;
        auto* item = new QTreeWidgetItem(headings[option.Category], QStringList(ToQString(option.Name)));
        item->setData(0, FormatItemIndexRole, i);
        // Code 17, for example, gives the name "Option17".
        item->setData(0, ItemNameRole, QStringLiteral("Option%1").arg(option.Code));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    m_marking = false;
}

void TFormatOptionTree::MarkSelectedFormats()
{
    m_marking = true;
    // Goes only one level below each heading, matching the tree BuildFormatTree makes.
    for (int h = 0; h < topLevelItemCount(); ++h) {
        QTreeWidgetItem* heading = topLevelItem(h);
        for (int c = 0; c < heading->childCount(); ++c) {
            QTreeWidgetItem* item = heading->child(c);
            const bool chosen = CodesContain(m_codes, CatalogueEntry(IndexOf(item)).Code);
            item->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_marking = false;
}

void TFormatOptionTree::SetCodes(const std::string& codes)
{
    m_codes = codes;
    MarkSelectedFormats();
}

void TFormatOptionTree::ChooseOption(int catalogueIndex, bool checked)
{
    // Editing the codes may change other options too, since the exclusion groups apply, so the
    // whole tree is re-marked before CodesChanged lets the form refresh its detail box.
    if (checked)
        CheckFormatOption(m_codes, catalogueIndex);
    else
        UncheckFormatOption(m_codes, catalogueIndex);
    MarkSelectedFormats();
    emit CodesChanged();
}

QTreeWidgetItem* TFormatOptionTree::ItemOfCode(int code) const
{
    // A linear search that returns the first option with the code, or nullptr if no option has it.
    for (int h = 0; h < topLevelItemCount(); ++h)
        for (int c = 0; c < topLevelItem(h)->childCount(); ++c)
            if (CatalogueEntry(IndexOf(topLevelItem(h)->child(c))).Code == code)
                return topLevelItem(h)->child(c);
    return nullptr;
}

TFormatierenForm::TFormatierenForm(TParameterSet& parameters, TFormatRequest& request, int voice, QWidget* parent)
    : TMvdDialog(parent)
    , m_parameters(parameters)
    , m_request(request)
    , m_voice(voice)
{
    setObjectName(QStringLiteral("FormatierenForm"));
    setWindowTitle(QStringLiteral("Formatieren"));

    auto* sets = new QHBoxLayout;
    // These are the five set buttons; the name "SpeedButton5" is skipped because the reset button
    // made next uses it. Each button passes its index 0..4 to SpeedButton1Click.
    static const char* const SetButtonNames[5]
        = { "SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton6" };
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(SetButtonNames[i]));
        button->setText(ToQString(FormatSetName(i)));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(button, &QToolButton::clicked, this, [this, i] { SpeedButton1Click(i); });
        SetButtons[static_cast<size_t>(i)] = button;
        sets->addWidget(button);
    }
    SpeedButton5 = new QToolButton(this);
    SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    SpeedButton5->setText(QStringLiteral("Zur\u00fccksetzen"));
    SpeedButton5->setToolTip(QStringLiteral(
        "Alle ausgew\u00e4lten Formatieroptionen zur\u00fccksetzen (Schaltet aktuellen Formatiersatz ab)"));
    connect(SpeedButton5, &QToolButton::clicked, this, &TFormatierenForm::SpeedButton5Click);
    sets->addWidget(SpeedButton5);
    sets->addStretch(1);
    Body()->addLayout(sets);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    formatview = new TFormatOptionTree(this);
    formatview->setObjectName(QStringLiteral("formatview"));
    formatview->setMinimumSize(400, 420);
    left->addWidget(formatview, 1);
    BitBtn1 = new QPushButton(QStringLiteral("Alle Unterpunkte anzeigen"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, formatview, &QTreeWidget::expandAll);
    left->addWidget(BitBtn1);
    middle->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* group = new QVBoxLayout(GroupBox1);
    Lbeschr = new QLabel(GroupBox1);
    Lbeschr->setObjectName(QStringLiteral("Lbeschr"));
    Lbeschr->setWordWrap(true);
    Lbeschr->setMinimumWidth(220);
    group->addWidget(Lbeschr);
    Causwahl = new QCheckBox(QStringLiteral("ausgew\u00e4hlt"), GroupBox1);
    Causwahl->setObjectName(QStringLiteral("Causwahl"));
    group->addWidget(Causwahl);
    group->addStretch(1);
    right->addWidget(GroupBox1, 1);
    auto* note = new QLabel(QStringLiteral("Wenn kein SET gedr\u00fcckt ist, werden die Formatierungsinformationen "
                                           "nicht dauerhaft \u00fcbernommen"),
        this);
    note->setWordWrap(true);
    right->addWidget(note);
    RMarkiert = new QRadioButton(QStringLiteral("markierten Bereich"), this);
    RMarkiert->setObjectName(QStringLiteral("RMarkiert"));
    // RMarkiert starts disabled and RTakte starts checked.
    RMarkiert->setEnabled(false);
    RTakte = new QRadioButton(QStringLiteral("Takte"), this);
    RTakte->setObjectName(QStringLiteral("RTakte"));
    RTakte->setChecked(true);
    right->addWidget(RMarkiert);
    right->addWidget(RTakte);
    tberframe1 = new Ttberframe(this);
    tberframe1->setObjectName(QStringLiteral("tberframe1"));
    tberframe1->ETaktbereich->setObjectName(QStringLiteral("ETaktbereich"));
    tberframe1->Auswaehlen->setObjectName(QStringLiteral("Auswaehlen"));
    right->addWidget(tberframe1);
    middle->addLayout(right);
    Body()->addLayout(middle, 1);

    // Four routes lead to formatviewClick; CodesChanged is among them, so the detail check box
    // follows changes made through the tree's own check boxes.
    connect(formatview, &QTreeWidget::itemClicked, this, [this] { formatviewClick(); });
    connect(formatview, &QTreeWidget::currentItemChanged, this, [this] { formatviewClick(); });
    connect(formatview, &QTreeWidget::itemDoubleClicked, this, [this] { formatviewDblClick(); });
    connect(formatview, &TFormatOptionTree::CodesChanged, this, [this] { formatviewClick(); });
    connect(Causwahl, &QCheckBox::clicked, this, &TFormatierenForm::CauswahlClick);
    FormShow();
}

void TFormatierenForm::showEvent(QShowEvent* event)
{
    TMvdDialog::showEvent(event);
    // RestorePage runs only on the first show, after the base class has handled the event.
    if (!m_shown) {
        m_shown = true;
        RestorePage();
    }
}

void TFormatierenForm::FormShow()
{
    // Clears any remembered option, because the tree is rebuilt and no item is current.
    m_remembered = -1;
    formatview->BuildFormatTree();
    // The bar range starts as the single bar FirstBar..FirstBar of the cursor voice.
    tberframe1->SetBarRange(m_request.FirstBar, m_request.FirstBar, m_voice);
    // The opener hands in "Set 1".
    SetButtons[0]->setChecked(true);
    LoadSet(0);
    // The check box stays hidden until an option item becomes current.
    Causwahl->hide();
}

void TFormatierenForm::formatviewClick()
{
    // While the detail box is filled, m_guard makes CauswahlClick return at once.
    m_guard = true;
    QTreeWidgetItem* item = formatview->currentItem();
    m_remembered = IndexOf(item);
    // For a heading (Code 0) only the title and description show. Anything outside
    // 1..FormatOptionCount sets m_remembered to -1, which CauswahlClick reads as "nothing chosen".
    if (item && m_remembered >= 1 && m_remembered <= FormatOptionCount) {
        const TFormatOption& option = CatalogueEntry(m_remembered);
        GroupBox1->setTitle(ToQString(option.Name));
        Lbeschr->setText(ToQString(option.Description));
        if (option.Code != 0) {
            Causwahl->setChecked(CodesContain(formatview->Codes(), option.Code));
            Causwahl->show();
        } else {
            Causwahl->hide();
        }
    } else {
        m_remembered = -1;
    }
    m_guard = false;
}

void TFormatierenForm::formatviewDblClick()
{
    // Flips the check box, then applies it as a click would; on a heading CauswahlClick returns
    // because the code is 0.
    Causwahl->setChecked(!Causwahl->isChecked());
    CauswahlClick();
}

void TFormatierenForm::CauswahlClick()
{
    if (m_guard || m_remembered < 1 || m_remembered > FormatOptionCount)
        return;
    if (CatalogueEntry(m_remembered).Code == 0)
        return;
    // ChooseOption emits CodesChanged, which runs formatviewClick again, so the box shows what the
    // exclusion groups left.
    formatview->ChooseOption(m_remembered, Causwahl->isChecked());
}

void TFormatierenForm::LoadSet(int setIndex)
{
    // The loaded set is remembered for StoreValues even after the reset button releases its
    // button.
    m_loadedSet = setIndex;
    formatview->SetCodes(FormatCodesOf(FormatSetByNumber(m_parameters, setIndex)));
}

void TFormatierenForm::SpeedButton1Click(int setIndex)
{
    // One group in which all may be up: pressing one releases the others.
    for (int i = 0; i < 5; ++i)
        if (i != setIndex)
            SetButtons[static_cast<size_t>(i)]->setChecked(false);
    // A second click releases a pressed button but still loads its set. For example, clicking "Set
    // 2" twice loads set 1 and leaves no button pressed, so StoreValues keeps nothing in the
    // parameter set.
    LoadSet(setIndex);
    formatviewClick();
}

void TFormatierenForm::SpeedButton5Click()
{
    // Releases every set button and empties the codes; m_loadedSet stays, so the request is still
    // built on that set's bytes, with no codes.
    for (QToolButton* button : SetButtons)
        button->setChecked(false);
    formatview->SetCodes(std::string());
    formatviewClick();
}

int TFormatierenForm::PressedSet() const
{
    // The first pressed button wins; -1 when none is pressed.
    for (int i = 0; i < 5; ++i)
        if (SetButtons[static_cast<size_t>(i)]->isChecked())
            return i;
    return -1;
}

bool TFormatierenForm::StoreValues()
{
    const int pressed = PressedSet();
    // A copy of the pressed set gets the codes, and its Stored bytes are copied into the parameter
    // set's storage for that set number; with no set pressed nothing is kept, as the dialog's note
    // says.
    if (pressed >= 0) {
        TFormatSet stored = FormatSetByNumber(m_parameters, pressed);
        WriteFormatCodes(stored, formatview->Codes());
        std::copy(stored.Stored.begin(), stored.Stored.end(), m_parameters.FormatSetBytes(pressed));
    }
    // The codes travel with the kept bytes and the layer flag of the set
    // they were loaded from, never with whatever a buffer held there.
    TFormatSet applied = FormatSetByNumber(m_parameters, m_loadedSet);
    WriteFormatCodes(applied, formatview->Codes());
    m_request.FormatSet = applied.Stored;
    m_request.RTakte = RTakte->isChecked();
    // The bar range is read back from the frame for the dialog's voice.
    m_request.FirstBar = tberframe1->GetFirstBar(m_voice);
    m_request.LastBar = tberframe1->GetLastBar(m_voice);
    // Returns true in every case.
    return true;
}

int ShowFormatierenForm(TFormatRequest& request, QWidget* parent)
{
    // Uses the current work's parameter set and the cursor voice Cursor.Stiak, and returns the
    // result of exec.
    TFormatierenForm form(CurrentWork().ParameterSet, request, Cursor.Stiak, parent);
    return form.exec();
}

} // namespace mvd
