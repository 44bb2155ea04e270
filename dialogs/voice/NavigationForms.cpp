/*
 * Builds the dialogs that choose a voice to go to or delete, a bar to go to, or a bar range to
 * renumber, and installs the hooks that open them. Each hook creates a form, presets its public
 * fields and calls FormShow, which fills the controls from those fields and from the global state
 * (VoiceList, Cursor, ConceptSystemDef, WorkHeader). It then runs exec. StoreValues copies the
 * controls back into Result, FirstBar, LastBar and Mode, and the hook passes them on. List rows
 * keep their voice or bar index under IndexRole, so sorting does not break the link from a row to
 * its index.
 */
#include "NavigationForms.h"

#include "Bar.h"
#include "BarRangeFrame.h"
#include "GliederungszeichenForm.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "Selection.h"
#include "SingleBarFrame.h"
#include "SystemDef.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"
#include "WithName.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace mvd {

namespace {

// Item data role under which each row keeps its 0-based voice or bar index; the index is read back
// from here, not from the row's position, which changes when the list is sorted.
constexpr int IndexRole = Qt::UserRole + 1;

// Gives nullptr for any index outside 0..Count-1, so callers can treat an unknown voice as one
// without bars.
TVoice* VoiceOrNull(int v)
{
    return v >= 0 && v < VoiceList().Count() ? VoiceList()[v] : nullptr;
}

// Compares the shown texts without regard to case.
class TCaselessRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Used by QTreeWidget::sortItems: compares the sorted column's texts ignoring case, so "alt"
    // sorts before "Bass"; a row not yet in a tree compares by column 1, the name column. Column 0
    // holds only an icon, so its texts are empty and compare equal.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 1;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// The mark of a voice the concept view shows: a small staff.
QIcon ShownVoiceIcon()
{
    // Draws six horizontal lines at y 2, 4, ..., 12 on a transparent 16x16 pixmap, then a small
    // filled block across them as a note head.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(30, 60, 140));
    for (int y = 3; y <= 13; y += 2)
        p.drawLine(1, y - 1, 14, y - 1);
    p.fillRect(QRect(9, 5, 4, 3), QColor(30, 60, 140));
    return QIcon(picture);
}

// Checkable push button; two of them in an exclusive QButtonGroup behave like a pair of radio
// buttons, while one outside a group toggles on its own, as Restraus does.
QPushButton* Toggle(QWidget* parent, const QString& caption, const char* name)
{
    auto* button = WithName(new QPushButton(caption, parent), name);
    button->setCheckable(true);
    return button;
}

// True as soon as any character is a digit, so "12" and "a1" both pass and only text without a
// digit fails.
bool HasDigit(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

TGeheZuStimmeForm::TGeheZuStimmeForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("GeheZuStimmeForm"));
    setWindowTitle(QStringLiteral("Gehe zu Stimme"));
    Stimmenliste = WithName(new QTreeWidget(this), "Stimmenliste");
    Stimmenliste->setRootIsDecorated(false);
    Stimmenliste->setColumnCount(2);
    Stimmenliste->setHeaderLabels({ QString(), QStringLiteral("Stimmenname") });
    Stimmenliste->setColumnWidth(0, 30);
    Stimmenliste->setMinimumSize(Scaled(300), Scaled(300));
    Stimmenliste->header()->setSectionsClickable(true);
    // Clicking a header sorts by that column; a double-click on a row confirms the dialog like OK.
    connect(Stimmenliste->header(), &QHeaderView::sectionClicked, this, [this](int c) { StimmenlisteColumnClick(c); });
    connect(Stimmenliste, &QTreeWidget::itemDoubleClicked, this, [this] { OKbtnClick(); });

    auto* row = new QHBoxLayout;
    // Exclusive group: only one of "alle Stimmen" and "nur Vorlagestimmen" can be checked, and a
    // click on either rebuilds the list with that filter.
    auto* listGroup = new QButtonGroup(this);
    Salle = Toggle(this, QStringLiteral("alle Stimmen"), "Salle");
    Svorlage = Toggle(this, QStringLiteral("nur Vorlagestimmen"), "Svorlage");
    listGroup->addButton(Salle);
    listGroup->addButton(Svorlage);
    connect(Salle, &QPushButton::clicked, this, [this] { FillVoiceList(); });
    connect(Svorlage, &QPushButton::clicked, this, [this] { FillVoiceList(); });
    // Second exclusive pair; the list ignores it, and only the GeheZuStimme hook reads it after
    // OK.
    auto* addGroup = new QButtonGroup(this);
    SStimme = Toggle(this, QStringLiteral("Stimme hinzuf\u00fcgen"), "SStimme");
    StimmePlusCo = Toggle(this, QStringLiteral("Stimme + Co hinzuf\u00fcgen"), "StimmePlusCo");
    addGroup->addButton(SStimme);
    addGroup->addButton(StimmePlusCo);
    Restraus = Toggle(this, QStringLiteral("bisherige Stimmen ausblenden"), "Restraus");
    auto* grid = new QGridLayout;
    grid->addWidget(Salle, 0, 0);
    grid->addWidget(Svorlage, 0, 1);
    grid->addWidget(SStimme, 1, 0);
    grid->addWidget(StimmePlusCo, 1, 1);
    grid->addWidget(Restraus, 2, 0, 1, 2);
    row->addLayout(grid);
    Body()->addWidget(Stimmenliste);
    Body()->addLayout(row);
}

void TGeheZuStimmeForm::FormShow()
{
    // Deleting hides all five toggles and forces "alle Stimmen" so that every voice can be chosen;
    // the hook then ignores the add options.
    const bool deleting = Mode == 1;
    for (QPushButton* b : { Salle, Svorlage, SStimme, StimmePlusCo, Restraus })
        b->setVisible(!deleting);
    if (deleting) {
        setWindowTitle(QStringLiteral("Stimme l\u00f6schen"));
        Salle->setChecked(true);
    } else {
        // HideShownOption 1 checks the template filter, "Stimme + Co" and "bisherige Stimmen
        // ausblenden"; any other value checks the other button of each pair and clears Restraus.
        const bool hide = HideShownOption == 1;
        (hide ? Svorlage : Salle)->setChecked(true);
        (hide ? StimmePlusCo : SStimme)->setChecked(true);
        Restraus->setChecked(hide);
    }
    // Result holds the voice to preselect. FillVoiceList clears the rows and makes the cursor's
    // voice current, so the preselection is applied after it and wins when its voice is listed; if
    // the filter leaves it out, the cursor voice stays current.
    const int preselected = Result;
    FillVoiceList();
    if (preselected >= 0)
        for (int i = 0; i < Stimmenliste->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = Stimmenliste->topLevelItem(i); item->data(0, IndexRole).toInt() == preselected) {
                Stimmenliste->setCurrentItem(item);
                Stimmenliste->scrollToItem(item);
            }
}

// A voice gets the staff icon when any stave of the concept system refers to it. Stave voice
// numbers outside the list are skipped, so in a three-voice work a stave naming voice 5 marks
// nothing.
void TGeheZuStimmeForm::FillVoiceList()
{
    Stimmenliste->clear();
    const QIcon shown = ShownVoiceIcon();
    const TSystemZeilenListe& staves = ConceptSystemDef().Staves;
    std::vector<bool> inConcept(static_cast<size_t>(VoiceList().Count()), false);
    for (const auto& staff : staves)
        if (staff->Voice >= 0 && staff->Voice < VoiceList().Count())
            inConcept[static_cast<size_t>(staff->Voice)] = true;
    const bool templatesOnly = Svorlage->isChecked();
    QTreeWidgetItem* current = nullptr;
    for (int v = 0; v < VoiceList().Count(); ++v) {
        const TVoice* voice = VoiceList()[v];
        // The template filter leaves out every voice that names a template (TemplateVoice >= 0).
        if (templatesOnly && voice->Header.TemplateVoice >= 0)
            continue;
        auto* item = new TCaselessRow(Stimmenliste);
        if (inConcept[static_cast<size_t>(v)])
            item->setIcon(0, shown);
        item->setData(0, IndexRole, v);
        item->setText(1, ToQString(GetVoiceDisplayName(voice)));
        if (v == Cursor.Stiak)
            current = item;
    }
    if (current)
        Stimmenliste->setCurrentItem(current);
    // A non-zero work setting sorts the rows by name; otherwise they stay in voice order.
    if (WorkHeader().SettingsValue2 != 0)
        Stimmenliste->sortItems(1, Qt::AscendingOrder);
}

void TGeheZuStimmeForm::StimmenlisteColumnClick(int column)
{
    Stimmenliste->sortItems(column, Qt::AscendingOrder);
}

bool TGeheZuStimmeForm::StoreValues()
{
    const QList<QTreeWidgetItem*> selected = Stimmenliste->selectedItems();
    // Takes the stored voice index of the first selected row, or -1 when nothing is selected; it
    // always accepts, and the hook treats a negative Result as no choice.
    Result = selected.isEmpty() ? -1 : selected.first()->data(0, IndexRole).toInt();
    return true;
}

TGeheZuTaktForm::TGeheZuTaktForm(int voice, QWidget* parent)
    : TMvdDialog(parent)
    , m_voice(voice)
{
    setObjectName(QStringLiteral("GeheZuTaktForm"));
    setWindowTitle(QStringLiteral("Gehe zu Takt"));
    // Tab 0 takes a bar number in the frame, tab 1 lists the bars that carry an outline mark or a
    // marker; StoreValues reads whichever tab is current.
    PageControl1 = WithName(new QTabWidget(this), "PageControl1");
    auto* numberPage = WithName(new QWidget(PageControl1), "TabSheet1");
    auto* numberRow = new QHBoxLayout(numberPage);
    numberRow->addWidget(new QLabel(QStringLiteral("Nummer:"), numberPage));
    Zieltakt_frame = WithName(new Ttndframe(numberPage), "Zieltakt_frame");
    Zieltakt_frame->ETaktbereich->setObjectName(QStringLiteral("ETaktbereich"));
    Zieltakt_frame->Auswaehlen->setObjectName(QStringLiteral("Auswaehlen"));
    numberRow->addWidget(Zieltakt_frame);
    numberRow->addStretch();
    PageControl1->addTab(numberPage, QStringLiteral("Taktnummer"));
    auto* listPage = WithName(new QWidget(PageControl1), "TabSheet2");
    auto* listLayout = new QVBoxLayout(listPage);
    Gliederungszeichenliste = WithName(new QTreeWidget(listPage), "Gliederungszeichenliste");
    Gliederungszeichenliste->setRootIsDecorated(false);
    Gliederungszeichenliste->setHeaderLabels(
        { QStringLiteral("Takt"), QStringLiteral("Gliederung"), QStringLiteral("Marker") });
    Gliederungszeichenliste->setMinimumHeight(Scaled(180));
    connect(Gliederungszeichenliste, &QTreeWidget::itemDoubleClicked, this, [this] { OKbtnClick(); });
    listLayout->addWidget(Gliederungszeichenliste);
    PageControl1->addTab(listPage, QStringLiteral("Gliederungszeichen + Marker"));
    PageControl1->setMinimumWidth(Scaled(420));
    Body()->addWidget(PageControl1);
}

void TGeheZuTaktForm::FormShow()
{
    const TVoice* voice = VoiceOrNull(m_voice);
    // The frame counts bars from 1: cursor bar index 4 shows as 5, and a negative cursor index
    // shows bar 1.
    Zieltakt_frame->SetBar(std::max(1, Cursor.Taak + 1), m_voice);
    Zieltakt_frame->SetShorthandHint();
    Gliederungszeichenliste->clear();
    // A voice that does not exist gives an empty list. Each listed row shows "§" and the 1-based
    // bar, shows an outline mark of 0 as empty text and keeps the 0-based index.
    for (int b = 0; voice && b < voice->Bars.Count(); ++b) {
        const TBarHeader& h = voice->Bars[b]->Header;
        if (h.OutlineMark == 0 && h.Marker.empty())
            continue;
        auto* item = new QTreeWidgetItem(Gliederungszeichenliste);
        item->setText(0, QStringLiteral("\u00a7%1").arg(b + 1));
        item->setText(1, h.OutlineMark ? QString::number(h.OutlineMark) : QString());
        item->setText(2, ToQString(h.Marker));
        item->setData(0, IndexRole, b);
    }
    Zieltakt_frame->ETaktbereich->setFocus();
}

bool TGeheZuTaktForm::StoreValues()
{
    // Tab 0 turns the frame's 1-based bar into a 0-based index; on tab 1 with no selection, Result
    // keeps its previous value, which is 0 in a new form.
    if (PageControl1->currentIndex() == 0) {
        Result = Zieltakt_frame->GetBar(m_voice) - 1;
    } else {
        const QList<QTreeWidgetItem*> selected = Gliederungszeichenliste->selectedItems();
        if (!selected.isEmpty())
            Result = selected.first()->data(0, IndexRole).toInt();
    }
    // A negative result becomes bar 0, so a frame value of 0 still gives index 0; the form always
    // accepts.
    Result = std::max(0, Result);
    return true;
}

// The selection is held by reference, so the buffer passed in must outlive the form.
TTaktzahlenForm::TTaktzahlenForm(int voice, const TActiveBuffer& selection, QWidget* parent)
    : TMvdDialog(parent)
    , m_voice(voice)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("TaktzahlenForm"));
    setWindowTitle(QStringLiteral("Taktzahlen \u00e4ndern"));
    auto* range = WithName(new QGroupBox(QStringLiteral("mit neuer Taktz\u00e4hlung versehen"), this), "GroupBox1");
    auto* r = new QGridLayout(range);
    Rstimme = WithName(new QRadioButton(QStringLiteral("ganze aktuelle Stimme"), range), "Rstimme");
    Rmarkiert = WithName(new QRadioButton(QStringLiteral("markierten Bereich"), range), "Rmarkiert");
    Rtakte = WithName(new QRadioButton(QStringLiteral("Takte"), range), "Rtakte");
    Rstimme->setChecked(true);
    tberframe1 = WithName(new Ttberframe(range), "tberframe1");
    tberframe1->ETaktbereich->setObjectName(QStringLiteral("ETaktbereich"));
    tberframe1->Auswaehlen->setObjectName(QStringLiteral("Auswaehlen"));
    // Typing a range selects "Takte" so that the typed range is the one used.
    connect(tberframe1->ETaktbereich, &QLineEdit::textEdited, this, [this] { Rtakte->setChecked(true); });
    r->addWidget(Rstimme, 0, 0, 1, 2);
    r->addWidget(Rmarkiert, 1, 0, 1, 2);
    r->addWidget(Rtakte, 2, 0);
    r->addWidget(tberframe1, 2, 1);
    Body()->addWidget(range);

    auto* startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(QStringLiteral("Neuer Taktzahlenstart"), this));
    Etaktzahlstart = WithName(new QLineEdit(QStringLiteral("1"), this), "Etaktzahlstart");
    Etaktzahlstart->setMaxLength(6);
    startRow->addWidget(Etaktzahlstart);
    startRow->addWidget(new QLabel(QStringLiteral("f\u00fcr die musikalische Taktz\u00e4hlung (#)"), this));
    startRow->addStretch();
    Body()->addLayout(startRow);

    auto* starts = WithName(new QGroupBox(QStringLiteral(" Satzanf\u00e4nge "), this), "GroupBox2");
    auto* s = new QVBoxLayout(starts);
    Satzanfaenge = new QButtonGroup(this);
    const char* names[] = { "Rsatz0", "Rsatz1", "Rsatz2" };
    const QString captions[] = { QStringLiteral("Z\u00e4hlungseinstellung am Satzanfang aus Taktparametern"),
        QStringLiteral("Z\u00e4hlung bei Satzanfang neu beginnen"),
        QStringLiteral("Z\u00e4hlung an Satzanfang nicht neu beginnen") };
    for (int i = 0; i < 3; ++i) {
        auto* button = WithName(new QRadioButton(captions[i], starts), names[i]);
        Satzanfaenge->addButton(button, i);
        s->addWidget(button);
    }
    Satzanfaenge->button(2)->setChecked(true);
    Body()->addWidget(starts);
    Body()->addWidget(new QLabel(QStringLiteral("Unter Datei / Werkparameter ist festgelegt, wie die Taktz\u00e4hlung erfolgt"), this));
}

void TTaktzahlenForm::FormShow(int first, int last)
{
    tberframe1->SetShorthandHint();
    // Shows the 0-based range counted from 1, for example bars 0..9 as 1..10.
    tberframe1->SetBarRange(first + 1, last + 1, m_voice);
}

bool TTaktzahlenForm::StoreValues()
{
    const TVoice* voice = VoiceOrNull(m_voice);
    const int bars = voice ? voice->Bars.Count() : 0;
    // The whole voice gives 0..bars-1; the marked range spans the lowest and highest bar index
    // among selection entries that have a bar (entries in bars 3 and 7 give 3..7); "Takte" reads
    // the frame's 1-based range.
    if (Rstimme->isChecked()) {
        FirstBar = 0;
        LastBar = bars - 1;
    } else if (Rmarkiert->isChecked()) {
        // Starting from 9999..0 means a selection with no bars leaves FirstBar above LastBar,
        // which the check below rejects.
        FirstBar = 9999;
        LastBar = 0;
        for (const TSelectionEntry& entry : m_selection.Entries)
            if (entry.Bar) {
                FirstBar = std::min(FirstBar, entry.Bar->BarIndex);
                LastBar = std::max(LastBar, entry.Bar->BarIndex);
            }
    } else {
        FirstBar = tberframe1->GetFirstBar(m_voice) - 1;
        LastBar = tberframe1->GetLastBar(m_voice) - 1;
    }
    // An unchecked group gives -1, which is stored as mode 0.
    Mode = std::max(0, Satzanfaenge->checkedId());
    // An empty range text names no bar, though the frame reads it as the
    // whole voice.
    const bool noRange = Rtakte->isChecked() && tberframe1->ETaktbereich->text().trimmed().isEmpty();
    // An empty voice gives 0..-1 and is therefore always rejected, as is any range that starts at
    // or past the voice's bar count.
    if (noRange || FirstBar < 0 || FirstBar > LastBar || FirstBar >= bars) {
        MainWindowHooks().ShowMessage("Eingabe des Taktbereichs nicht g\xFCltig!");
        if (noRange)
            tberframe1->ETaktbereich->setFocus();
        return false;
    }
    // This only checks that a digit occurs; the text goes to the caller as typed.
    if (!HasDigit(Etaktzahlstart->text())) {
        MainWindowHooks().ShowMessage("Neuer Taktzahlenstart ist keine Zahl!");
        Etaktzahlstart->setFocus();
        return false;
    }
    return true;
}

void InstallNavigationDialogHooks()
{
    // The work header's ReservedByte supplies the hide preset. Cancel or no selection returns a
    // default TVoiceChoice, and the two add options are reported only when not deleting.
    DialogHooks().GeheZuStimme = [](int preselected, bool deletion) {
        TGeheZuStimmeForm form(QApplication::activeWindow());
        form.Mode = deletion ? 1 : 0;
        form.Result = preselected;
        form.HideShownOption = WorkHeader().ReservedByte;
        form.FormShow();
        if (form.exec() != mrOk || form.Result < 0)
            return TVoiceChoice();
        TVoiceChoice choice(form.Result);
        choice.Restraus = !deletion && form.Restraus->isChecked();
        choice.StimmePlusCo = !deletion && form.StimmePlusCo->isChecked();
        return choice;
    };
    DialogHooks().GeheZuTakt = [](TBarChoice& choice) {
        TGeheZuTaktForm form(Cursor.Stiak, QApplication::activeWindow());
        form.FormShow();
        const int result = form.exec();
        // choice.Bar is -1 unless OK; the exec result is returned either way.
        choice.Bar = result == mrOk ? form.Result : -1;
        return result;
    };
    DialogHooks().Gliederungszeichen = [] {
        // Without a valid cursor voice the dialog is not shown, and the hook reports cancel.
        if (Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count())
            return static_cast<int>(mrCancel);
        TGliederungszeichenForm form(Cursor.Stiak, QApplication::activeWindow());
        form.FormShow();
        return form.exec();
    };
    DialogHooks().Taktzahlen = [](TBarNumberRequest& request) {
        TTaktzahlenForm form(Cursor.Stiak, ActiveBuffer(), QApplication::activeWindow());
        // The request's range seeds the frame; its fields, including the start as text, are
        // overwritten only on OK.
        form.FormShow(request.FirstBar, request.LastBar);
        const int result = form.exec();
        if (result == mrOk) {
            request.FirstBar = form.FirstBar;
            request.LastBar = form.LastBar;
            request.Mode = form.Mode;
            request.Etaktzahlstart = FromQString(form.Etaktzahlstart->text());
        }
        return result;
    };
}

} // namespace mvd
