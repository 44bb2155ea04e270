/*
 * Builds and drives the controls shared by the note and rest dialogs, all working on a
 * TActiveBuffer selection through paired get and set functions. The Build methods only create
 * named widgets and layouts. BindCommonFields creates a TSelectionField for each control, fills it
 * at once and appends it to the caller's list, which the caller writes on OK. TTupletControls
 * differs: a preset picked from the list or a tuplet defined with the button goes into the
 * selection immediately, and WriteOnOk adds the normal tuplet and the dot count at OK. Common
 * reads come back as Terg values, whose AllEqual flag decides between showing a value and showing
 * nothing.
 */
#include "NoteRestControls.h"

#include "Bar.h"
#include "Cp1252.h"
#include "ElementIds.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SelectionField.h"
#include "SpinEditEx.h"
#include "Selection.h"
#include "TextRoutines.h"
#include "TupletChooser.h"
#include "Voice.h"
#include "Work.h"
#include "XoleForm.h"

#include <QGridLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mvd {

QStringList NoteValueNames()
{
    // A name's position in this list is its note value plus one. The binding below pairs index 0
    // with value -1, so Ganze at index 3 is value 2 and 1/128 at index 10 is value 9.
    return { QStringLiteral("Maxima"), QStringLiteral("Longa"), QStringLiteral("Brevis"), QStringLiteral("Ganze"),
        QStringLiteral("Halbe"), QStringLiteral("Viertel"), QStringLiteral("Achtel"), QStringLiteral("1/16"),
        QStringLiteral("1/32"), QStringLiteral("1/64"), QStringLiteral("1/128") };
}

TSpinEditEx* NamedNumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new TSpinEditEx(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The before and relative edits always get the same component names. Only the after edit's name
// comes from the caller, as with NotenparamForm's Eplatzdanach.
QGroupBox* TSpaceEdits::Build(QWidget* parent, const QString& caption, const char* afterName)
{
    auto* space = new QGroupBox(caption, parent);
    space->setObjectName(QStringLiteral("GPlatz"));
    auto* grid = new QGridLayout(space);
    Before = NamedNumberEdit(space, "EPlatzDavor");
    Relative = NamedNumberEdit(space, "ERelAusdehnung");
    After = NamedNumberEdit(space, afterName);
    grid->addWidget(new QLabel(QStringLiteral("fester Platz vor Note:"), space), 0, 0);
    grid->addWidget(Before, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("relative Ausdehnung:"), space), 1, 0);
    grid->addWidget(Relative, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("fester Platz nach Note:"), space), 2, 0);
    grid->addWidget(After, 2, 1);
    return space;
}

QGroupBox* TDotButtons::Build(QWidget* parent, const QStringList& names, const QString& caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QStringLiteral("GPunktierung"));
    auto* grid = new QGridLayout(group);
    const QStringList texts = { QStringLiteral("keine"), QStringLiteral("1fach"), QStringLiteral("2fach"),
        QStringLiteral("3fach") };
    // The counts and the placement are two separate choices.
    auto* counts = new QWidget(group);
    auto* countLayout = new QVBoxLayout(counts);
    countLayout->setContentsMargins(0, 0, 0, 0);
    // names must hold at least six entries: indexes 0 to 3 name the count buttons in the order of
    // Count, and indexes 4 and 5 name Above and Below.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(texts[i], counts);
        b->setObjectName(names[i]);
        countLayout->addWidget(b);
        Count.push_back(b);
    }
    // The placement buttons are children of a different widget from the count buttons, so they
    // form their own exclusive set and the two choices do not clear each other.
    auto* places = new QWidget(group);
    auto* placeLayout = new QVBoxLayout(places);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    Above = new QRadioButton(QStringLiteral("\u00fcber Linie"), places);
    Above->setObjectName(names[4]);
    Below = new QRadioButton(QStringLiteral("unter Linie"), places);
    Below->setObjectName(names[5]);
    placeLayout->addWidget(Above);
    placeLayout->addWidget(Below);
    placeLayout->addStretch(1);
    grid->addWidget(counts, 0, 0);
    grid->addWidget(places, 0, 1);
    return group;
}

void TDotButtons::Show(bool common, int dots)
{
    // Nothing is checked for a mixed selection. Otherwise the low two bits give the count, so dots
    // 6 checks 2fach.
    CheckIndex(Count, common ? dots & 3 : -1);
    // Values 4 to 7 check über Linie, values 0 to 3 check unter Linie, and any other value leaves
    // both unchecked. Dots 6 therefore shows 2fach above the line.
    CheckIndex({ Above, Below }, !common ? -1 : dots / 4 == 1 ? 0 : dots < 4 ? 1 : -1);
}

int TDotButtons::Dots() const
{
    // Reads back in the same encoding: 2fach with über Linie gives 2 + 4 = 6. Unter Linie, or no
    // placement, adds nothing.
    const int count = CheckedIndex(Count);
    if (count < 0)
        return -1;
    return count + (Above->isChecked() ? 4 : 0);
}

QGroupBox* TStaffLineButtons::Build(QWidget* parent)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(QStringLiteral("GNotenzeile"));
    auto* layout = new QVBoxLayout(group);
    const QStringList names = { QStringLiteral("RZeileDarueber"), QStringLiteral("RAktuelleZeile"),
        QStringLiteral("RZeileDarunter") };
    const QStringList texts = { QStringLiteral("In Notenzeile dar\u00fcber"), QStringLiteral("In aktueller Notenzeile"),
        QStringLiteral("In Notenzeile darunter") };
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(texts[i], group);
        b->setObjectName(names[i]);
        layout->addWidget(b);
        Buttons.push_back(b);
    }
    return group;
}

TTupletControls::TTupletControls(TTupletChooser* chooser, QPushButton* button, bool rest, QObject* parent)
    : QObject(parent)
    , m_chooser(chooser)
    , m_button(button)
    , m_rest(rest)
{
    // Qt emits activated only for a choice made by the user, not when Show sets the entry from
    // code, so filling the list writes nothing.
    connect(chooser, &QComboBox::activated, this, &TTupletControls::Chosen);
    connect(button, &QPushButton::clicked, this, &TTupletControls::DefineTuplet);
}

void TTupletControls::Show()
{
    Terg_int number;
    Terg_int base;
    // A note needs both number and base in common to show a tuplet, while a rest needs only the
    // number.
    GetSelectionCommonTupletNumber(Selection, number);
    GetSelectionCommonTupletBase(Selection, base);
    if (m_rest)
        m_chooser->ShowRestTuplet(number.AllEqual, number.Value);
    else
        m_chooser->ShowNoteTuplet(number.AllEqual && base.AllEqual, number.Value, base.Value);
}

bool TTupletControls::NormalChosen() const
{
    // Index 0 is the normal entry. A hidden chooser, as while an abbreviation is on, never counts
    // as chosen.
    return !m_chooser->isHidden() && m_chooser->currentIndex() == 0;
}

void TTupletControls::WriteOnOk(const TDotButtons& dots) const
{
    if (!Selection)
        return;
    // Choosing normal writes only number 1 and leaves the base as it is.
    if (NormalChosen() && m_chooser->isEnabled())
        SetSelectionTupletNumber(Selection, 1);
    const int value = dots.Dots();
    // A mixed dot count (-1), or a disabled count group, leaves the dots untouched.
    if (value >= 0 && dots.Count.front()->isEnabled())
        SetSelectionDots(Selection, value);
}

void TTupletControls::Chosen(int index)
{
    // Entry data packs the number times 1000 plus the base, so 3002 writes number 3 and base 2.
    // Keys below 1001, or a choice made without a selection, write nothing.
    const int key = m_chooser->itemData(index).toInt();
    if (!Selection || key < 1001)
        return;
    SetSelectionTupletNumber(Selection, key / 1000);
    SetSelectionTupletBase(Selection, key % 1000);
}

void TTupletControls::DefineTuplet()
{
    if (!Selection)
        return;
    Terg_int number;
    Terg_int base;
    GetSelectionCommonTupletNumber(Selection, number);
    GetSelectionCommonTupletBase(Selection, base);
    TXoleForm form(m_chooser->window());
    // The definition form opens on the common tuplet, or on -1 and 0 when the number or the base
    // differs.
    form.Number = number.AllEqual && base.AllEqual ? number.Value : -1;
    form.Base = number.AllEqual && base.AllEqual ? base.Value : 0;
    if (form.exec() != mrOk)
        return;
    // Only an accepted form writes. The chooser then shows the new tuplet as common.
    SetSelectionTupletNumber(Selection, form.Number);
    SetSelectionTupletBase(Selection, form.Base);
    // Both dialogs select the entry by key after a definition.
    m_chooser->ShowNoteTuplet(true, form.Number, form.Base);
}

QWidget* TReferencePage::Build(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("Referenz"));
    auto* layout = new QVBoxLayout(page);
    GReferenz = new QGroupBox(QStringLiteral(" als Referenz genutzt "), page);
    GReferenz->setObjectName(QStringLiteral("GReferenz"));
    auto* inner = new QVBoxLayout(GReferenz);
    referenzview = new QTreeWidget(GReferenz);
    referenzview->setObjectName(QStringLiteral("referenzview"));
    referenzview->setRootIsDecorated(false);
    referenzview->setHeaderLabels({ QStringLiteral("Stimme"), QStringLiteral("Takt"), QStringLiteral("Z\u00e4hlzeit"),
        QStringLiteral("Ebene") });
    referenzsuchebtn = new QPushButton(QStringLiteral("Liste erstellen"), GReferenz);
    referenzsuchebtn->setObjectName(QStringLiteral("referenzsuchebtn"));
    inner->addWidget(referenzview);
    inner->addWidget(referenzsuchebtn, 0, Qt::AlignLeft);
    layout->addWidget(GReferenz);
    ShowListFilled(false);
    return page;
}

// An empty list stands in the button face; one with rows in the colour of
// a field.
void TReferencePage::ShowListFilled(bool filled)
{
    // Only the Base colour of the active and inactive groups changes. An empty list takes the
    // style's Button colour and a filled one takes its Base colour.
    QPalette palette = referenzview->palette();
    const QPalette standard = referenzview->style()->standardPalette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::Base, standard.color(group, filled ? QPalette::Base : QPalette::Button));
    referenzview->setPalette(palette);
}

void TReferencePage::Fill(const TActiveBuffer* selection)
{
    referenzview->clear();
    ShowListFilled(false);
    // The list stays empty without a selection, without entries, or when the first entry has no
    // element. Only the references of that first element are collected.
    if (!selection || selection->Entries.empty() || !selection->Entries.front().Element)
        return;
    std::vector<TReferenceRecord> found;
    CollectReferencedElements(selection->Entries.front().Element->Id, found);
    const TWork& work = CurrentWork();
    for (const TReferenceRecord& r : found) {
        // A voice index outside the work's voice list leaves the Stimme column empty.
        const TVoice* voice = r.Voice >= 0 && r.Voice < work.VoiceList.Count() ? work.VoiceList[r.Voice] : nullptr;
        auto* item = new QTreeWidgetItem(referenzview);
        item->setText(0, QString::fromStdString(voice ? Cp1252ToUtf8(GetVoiceDisplayName(voice)) : std::string()));
        // Shows the one-based bar position next to the bar's own number: index 4 with number 12
        // reads §5 (#12).
        item->setText(1, QStringLiteral("\u00a7%1 (#%2)").arg(r.Bar->BarIndex + 1).arg(r.Bar->Header.BarNumber));
        item->setText(2, QString::fromStdString(Cp1252ToUtf8(FormatBeatPosition(r.Element, r.Bar))));
        item->setText(3, QString::number(GetElementLayer(r.Element)));
    }
    // The field colour returns only when at least one row was added.
    ShowListFilled(referenzview->topLevelItemCount() > 0);
}

void BindCommonFields(const TCommonFieldControls& c, TActiveBuffer* selection, const TVoice* voice,
    std::vector<std::unique_ptr<TSelectionField>>& fields)
{
    // Each field is filled from the selection as soon as it is bound, so the order of the bind
    // calls is the order in which the controls are filled.
    auto bind = [&](TSelectionField f) {
        fields.push_back(std::make_unique<TSelectionField>(std::move(f)));
        fields.back()->Fill(selection);
    };
    // Each number edit takes its range from the same access it writes through, so the edit and the
    // written value share their limits.
    auto number = [&](TSpinEditEx* edit, TFieldAccess access) {
        PrepareNumberEdit(edit, access.Min, access.Max);
        bind(TSelectionField(edit, std::move(access)));
    };
    // The value list maps combo indexes to stored values, -1 to 9 for the eleven note values.
    bind(TSelectionField(c.Notenwert, PairAccess(GetSelectionCommonNoteValue, SetSelectionNoteValue, -1, 9),
        { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    // The colour box gets its items from FillColourBox before the binding fills it.
    FillColourBox(c.Farbe, voice);
    bind(TSelectionField(c.Farbe, PairAccess(GetSelectionCommonColorIndex, SetSelectionColor, 0, 7)));
    bind(TSelectionField(c.Ebene, PairAccess(GetSelectionCommonElementLayer, SetSelectionElementLayer, 0, 5)));
    bind(TSelectionField(c.Vorschlag, FlagAccess(GetSelectionCommonCueSize, SetSelectionCueSize)));
    bind(TSelectionField(c.Unsichtbar, FlagAccess(GetSelectionCommonInvisible, SetSelectionInvisible)));
    // The staff-line buttons map in order to -1, 0 and 1, so the first button, the staff line
    // above, is -1.
    bind(TSelectionField(c.StaffLine, PairAccess(GetSelectionCommonStaffShift, SetSelectionStaffShift, -1, 1),
        { -1, 0, 1 }));
    // The current layout is captured at binding time, so the horizontal offset is read for the
    // layout active then. The write passes no layout.
    const int layout = Cursor.CurrentLayout;
    number(c.Ausrichtung,
        TFieldAccess { [layout](const TActiveBuffer* s, Terg_int& r) { GetSelectionCommonHorizontalOffset(s, layout, r); },
            [](TActiveBuffer* s, int v) { SetSelectionHorizontalOffset(s, v); }, -127, 128 });
    // The three spaces take 0 to 63 and the dot distance takes 0 to 15.
    number(c.PlatzDavor, PairAccess(GetSelectionCommonSpaceBefore, SetSelectionSpaceBefore, 0, 63));
    number(c.RelAusdehnung, PairAccess(GetSelectionCommonRelativeWidth, SetSelectionRelativeWidth, 0, 63));
    number(c.PlatzDanach, PairAccess(GetSelectionCommonSpaceAfter, SetSelectionSpaceAfter, 0, 63));
    number(c.AbstandPunkt, PairAccess(GetSelectionCommonDotDistance, SetSelectionDotDistance, 0, 15));
}

void FillLayoutSpecific(QCheckBox* box, const TActiveBuffer* selection)
{
    // Outside a layout the box is hidden, but it is still filled.
    box->setVisible(Cursor.CurrentLayout >= 0);
    Terg_int r;
    GetSelectionCommonLayoutIndex(selection, r);
    // Checked means every entry has a layout index of 0 or more. Entries that differ show the
    // mixed state.
    if (r.AllEqual)
        SetCheck(box, r.Value >= 0);
    else
        SetCheckMixed(box);
}

void WriteLayoutSpecific(const QCheckBox* box, TActiveBuffer* selection)
{
    // Nothing is written outside a layout or while the box is mixed. Otherwise a checked box
    // writes the current layout and an unchecked one writes -1.
    if (Cursor.CurrentLayout < 0 || IsMixed(box))
        return;
    SetSelectionLayoutSpecific(selection, box->isChecked() ? Cursor.CurrentLayout : -1);
}

QString CommonBeatText(const TActiveBuffer* selection)
{
    Terg_string beat;
    GetSelectionCommonBeat(selection, beat);
    // The beat text arrives in CP1252 and is converted to UTF-8. Beats that differ give an empty
    // string.
    return beat.AllEqual ? QString::fromStdString(Cp1252ToUtf8(beat.Value)) : QString();
}

} // namespace mvd
