/*
 * Builds the figured-bass editor with three tabs and moves values between it and every symbol in
 * the selection. FormShow binds the size, colour, staff, layer and offset controls through
 * TSelectionField objects kept in m_fields, and reads the 15 figure fields of each symbol into
 * Values and Defined. StoreValues writes those bindings back and merges the figure controls into
 * each symbol's fields. A control left blank or mixed stands for a field the symbols do not share,
 * and nothing is written for it. FormShow must run before StoreValues, since only FormShow fills
 * m_fields.
 */
#include "GeneralbassForm.h"

#include "KitWidgets.h"
#include "MixedControls.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SpinEditEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace mvd {

namespace {

// The list index is the stored figure value: 0 is "leer", 1 to 15 are the numbers, 16 to 21 are
// the signs, and 22 is the blank entry. Only the middle and bottom rows get the blank, since the
// constructor passes r > 0, so the top row has 22 items and cannot show value 22.
QStringList FigureItems(bool withBlank)
{
    QStringList items = { QStringLiteral("leer") };
    for (int n = 1; n <= 15; ++n)
        items << QString::number(n);
    items << QStringLiteral("0") << QStringLiteral("#") << QStringLiteral("Aufl.") << QStringLiteral("b")
          << QStringLiteral("/") << QStringLiteral("t.s.");
    if (withBlank)
        items << QStringLiteral(" ");
    return items;
}

// The index 0 to 8 in this list is the stored addition value.
const QStringList AdditionItems = { QStringLiteral("leer"), QStringLiteral("#"), QStringLiteral("Aufl."),
    QStringLiteral("b"), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("(#)"), QStringLiteral("(Aufl.)"),
    QStringLiteral("(b)") };

// Field f of the unpacked record: row r's figure at 1 + 5r, then its
// addition and the three flags.
int FieldIndex(int row, int part)
{
    // Row 2, part 4 gives 1 + 10 + 4 = 15, the last field; Values and Defined keep field f at
    // index f - 1.
    return 1 + 5 * row + part;
}

} // namespace

Tgeneralbassform::Tgeneralbassform(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("generalbassform"));
    setWindowTitle(QStringLiteral("Generalba\u00dfsymbol"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Body()->addWidget(PageControl1);

    auto* figures = new QWidget(PageControl1);
    figures->setObjectName(QStringLiteral("Ziffern"));
    PageControl1->addTab(figures, QStringLiteral("Ziffern"));
    auto* figureLayout = new QVBoxLayout(figures);
    const QString captions[3] = { QStringLiteral("Oben"), QStringLiteral("Mitte"), QStringLiteral("Unten") };
    for (int r = 0; r < 3; ++r) {
        const QString n = QString::number(r + 1);
        auto* group = new QGroupBox(captions[r], figures);
        group->setObjectName(QStringLiteral("interv%1_gruppe").arg(n));
        auto* grid = new QGridLayout(group);
        // Rows are indexed top, middle, bottom, while the object names number them 1 to 3.
        TRow& row = Rows[static_cast<size_t>(r)];
        row.wert = new QComboBox(group);
        row.wert->setObjectName(QStringLiteral("interv%1_wert").arg(n));
        row.wert->addItems(FigureItems(r > 0));
        row.zusatz = new QComboBox(group);
        row.zusatz->setObjectName(QStringLiteral("interv%1_zusatz").arg(n));
        row.zusatz->addItems(AdditionItems);
        row.durchgestr = new QCheckBox(QStringLiteral("durchgestrichen"), group);
        row.durchgestr->setObjectName(QStringLiteral("interv%1_durchgestr").arg(n));
        row.eingekl = new QCheckBox(QStringLiteral("eingeklammert"), group);
        row.eingekl->setObjectName(QStringLiteral("interv%1_eingekl").arg(n));
        row.voran = new QCheckBox(QStringLiteral("vorangestellt"), group);
        row.voran->setObjectName(QStringLiteral("interv%1_voran").arg(n));
        grid->addWidget(row.wert, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("Zusatz:"), group), 0, 1);
        grid->addWidget(row.zusatz, 0, 2);
        grid->addWidget(row.durchgestr, 1, 0);
        grid->addWidget(row.eingekl, 1, 1);
        grid->addWidget(row.voran, 1, 2);
        figureLayout->addWidget(group);
    }

    auto* position = new QWidget(PageControl1);
    position->setObjectName(QStringLiteral("Position"));
    PageControl1->addTab(position, QStringLiteral("Position"));
    auto* pos = new QGridLayout(position);
    Ehoehe = new TSpinEditEx(position);
    Ehoehe->setObjectName(QStringLiteral("Ehoehe"));
    Sausrichtung = new TSpinEditEx(position);
    Sausrichtung->setObjectName(QStringLiteral("Sausrichtung"));
    pos->addWidget(new QLabel(QStringLiteral("H\u00f6he:"), position), 0, 0);
    pos->addWidget(Ehoehe, 0, 1);
    pos->addWidget(new QLabel(QStringLiteral("Ausrichtung:"), position), 1, 0);
    pos->addWidget(Sausrichtung, 1, 1);
    RZeileDarueber = new QRadioButton(QStringLiteral("In Notenzeile dar\u00fcber"), position);
    RZeileDarueber->setObjectName(QStringLiteral("RZeileDarueber"));
    RAktuelleZeile = new QRadioButton(QStringLiteral("In aktueller Notenzeile"), position);
    RAktuelleZeile->setObjectName(QStringLiteral("RAktuelleZeile"));
    RZeileDarunter = new QRadioButton(QStringLiteral("In Notenzeile darunter"), position);
    RZeileDarunter->setObjectName(QStringLiteral("RZeileDarunter"));
    pos->addWidget(RZeileDarueber, 2, 0, 1, 2);
    pos->addWidget(RAktuelleZeile, 3, 0, 1, 2);
    pos->addWidget(RZeileDarunter, 4, 0, 1, 2);
    pos->setRowStretch(5, 1);

    auto* settings = new QWidget(PageControl1);
    settings->setObjectName(QStringLiteral("Einstellungen"));
    PageControl1->addTab(settings, QStringLiteral("Einstellungen"));
    auto* set = new QGridLayout(settings);
    CEbenenauswahl = new QComboBox(settings);
    CEbenenauswahl->setObjectName(QStringLiteral("CEbenenauswahl"));
    CEbenenauswahl->addItems(
        { QStringLiteral("Ebene 1"), QStringLiteral("Ebene 2"), QStringLiteral("Ebene 3"), QStringLiteral("Ebene 4") });
    Cfarbbox = new QComboBox(settings);
    Cfarbbox->setObjectName(QStringLiteral("Cfarbbox"));
    XVerkleinert = new QCheckBox(QStringLiteral("verkleinert"), settings);
    XVerkleinert->setObjectName(QStringLiteral("XVerkleinert"));
    set->addWidget(new QLabel(QStringLiteral("auf Ebene"), settings), 0, 0);
    set->addWidget(CEbenenauswahl, 0, 1);
    set->addWidget(new QLabel(QStringLiteral("Farbe"), settings), 1, 0);
    set->addWidget(Cfarbbox, 1, 1);
    set->addWidget(XVerkleinert, 2, 0, 1, 2);
    set->setRowStretch(3, 1);
}

Tgeneralbassform::~Tgeneralbassform() = default;

void Tgeneralbassform::showEvent(QShowEvent* event)
{
    // FormShow sets m_shown itself, so it runs once only, whether it was called directly or at the
    // first showing; a later showing keeps what the user changed.
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void Tgeneralbassform::FormShow()
{
    m_shown = true;
    if (!Selection)
        return;
    // Cleared so that a second call does not leave each binding twice for StoreValues to write.
    m_fields.clear();
    // With EditReferenceOnly the figure controls are disabled, and StoreValues skips disabled
    // controls, so no figure field is written.
    for (const TRow& row : Rows)
        for (QWidget* w : std::initializer_list<QWidget*> { row.wert, row.zusatz, row.durchgestr, row.eingekl, row.voran })
            w->setEnabled(!EditReferenceOnly);

    // Each binding fills its control from the selection as soon as it is made.
    auto bind = [this](TSelectionField f) {
        m_fields.push_back(std::make_unique<TSelectionField>(std::move(f)));
        m_fields.back()->Fill(Selection);
    };
    bind(TSelectionField(XVerkleinert, FlagAccess(GetSelectionCommonCueSize, SetSelectionCueSize)));
    // The colour box gets its items before its binding, which picks one of them.
    FillColourBox(Cfarbbox, CursorVoice);
    bind(TSelectionField(Cfarbbox, PairAccess(GetSelectionCommonColorIndex, SetSelectionColor, 0, 7)));
    // The three radio buttons stand for staff shifts -1, 0 and 1, in that order.
    bind(TSelectionField(std::vector<QRadioButton*> { RZeileDarueber, RAktuelleZeile, RZeileDarunter },
        PairAccess(GetSelectionCommonStaffShift, SetSelectionStaffShift, -1, 1), { -1, 0, 1 }));
    bind(TSelectionField(CEbenenauswahl, PairAccess(GetSelectionCommonElementLayer, SetSelectionElementLayer, 0, 11)));
    const int layout = Cursor.CurrentLayout;
    // The offset is read per layout, so the getter captures the current layout; the setter takes
    // none.
    bind(TSelectionField(Sausrichtung,
        TFieldAccess { [layout](const TActiveBuffer* s, Terg_int& r) { GetSelectionCommonHorizontalOffset(s, layout, r); },
            [](TActiveBuffer* s, int v) { SetSelectionHorizontalOffset(s, v); }, -127, 128 }));
    PrepareNumberEdit(Ehoehe, -127, 128, 2);
    Terg_real height;
    GetSelectionCommonSymbolVerticalPosition(Selection, layout, height);
    // Heights are shown 20 lower than stored, so a stored 25 shows as 5, and StoreValues adds the
    // 20 back.
    if (height.AllEqual)
        Ehoehe->SetValue(height.Value - 20);
    else
        Ehoehe->SetEmpty(true);

    // The row fields: the first symbol compared with every other.
    Defined.fill(true);
    Values.fill(0);
    bool first = true;
    // An entry without an element is skipped; f is indexed by field number, so field i + 1 lands
    // in Values[i].
    for (const TSelectionEntry& entry : Selection->Entries) {
        if (!entry.Element)
            continue;
        TFiguredBassFields f;
        UnpackFiguredBass(entry.Element, f);
        for (int i = 0; i < 15; ++i) {
            if (first)
                Values[static_cast<size_t>(i)] = f[static_cast<size_t>(i + 1)];
            else if (Values[static_cast<size_t>(i)] != f[static_cast<size_t>(i + 1)])
                Defined[static_cast<size_t>(i)] = false;
        }
        first = false;
    }
    for (int r = 0; r < 3; ++r) {
        TRow& row = Rows[static_cast<size_t>(r)];
        auto value = [&](int part) { return static_cast<int>(Values[static_cast<size_t>(FieldIndex(r, part) - 1)]); };
        // first is still true only if no entry had an element; then every field counts as
        // undefined and the rows show blank boxes and mixed checks.
        auto defined = [&](int part) { return !first && Defined[static_cast<size_t>(FieldIndex(r, part) - 1)]; };
        // A shared value the list cannot show, such as 22 in the top row, also leaves the box at
        // -1, so StoreValues keeps each symbol's own value.
        row.wert->setCurrentIndex(defined(0) && value(0) < row.wert->count() ? value(0) : -1);
        row.zusatz->setCurrentIndex(defined(1) && value(1) < row.zusatz->count() ? value(1) : -1);
        QCheckBox* boxes[3] = { row.durchgestr, row.eingekl, row.voran };
        for (int k = 0; k < 3; ++k) {
            if (defined(2 + k))
                SetCheck(boxes[k], value(2 + k) != 0);
            else
                SetCheckMixed(boxes[k]);
        }
    }
    RestorePage();
}

bool Tgeneralbassform::StoreValues()
{
    // Without a selection nothing is bound, and OK closes the dialog at once.
    if (!Selection)
        return true;
    // An empty edit, set when the symbols' heights differ or cleared by the user, leaves every
    // symbol at its own height.
    if (!Ehoehe->Empty() && !Ehoehe->text().isEmpty())
        SetSelectionSymbolVerticalPosition(Selection, static_cast<double>(Ehoehe->GetValue()) + 20);
    // The bound controls write back in the order FormShow bound them.
    for (const auto& field : m_fields)
        field->Write(Selection);
    // Which row fields the controls now define, and with what.
    std::array<bool, 15> defined {};
    std::array<uint8_t, 15> values {};
    for (int r = 0; r < 3; ++r) {
        const TRow& row = Rows[static_cast<size_t>(r)];
        const int base = FieldIndex(r, 0) - 1;
        // A blank box (index -1) or a disabled one leaves the field undefined.
        if (row.wert->isEnabled() && row.wert->currentIndex() >= 0) {
            defined[static_cast<size_t>(base)] = true;
            values[static_cast<size_t>(base)] = static_cast<uint8_t>(row.wert->currentIndex());
        }
        if (row.zusatz->isEnabled() && row.zusatz->currentIndex() >= 0) {
            defined[static_cast<size_t>(base + 1)] = true;
            values[static_cast<size_t>(base + 1)] = static_cast<uint8_t>(row.zusatz->currentIndex());
        }
        const QCheckBox* boxes[3] = { row.durchgestr, row.eingekl, row.voran };
        for (int k = 0; k < 3; ++k)
            if (boxes[k]->isEnabled() && !IsMixed(boxes[k])) {
                defined[static_cast<size_t>(base + 2 + k)] = true;
                values[static_cast<size_t>(base + 2 + k)] = boxes[k]->isChecked() ? 1 : 0;
            }
    }
    // If only the top figure was set to 6, for example, each symbol gets field 1 = 6 and keeps its
    // own fields 2 to 15.
    for (const TSelectionEntry& entry : Selection->Entries) {
        if (!entry.Element)
            continue;
        TFiguredBassFields f;
        UnpackFiguredBass(entry.Element, f);
        const TFiguredBassFields before = f;
        for (size_t i = 0; i < 15; ++i)
            if (defined[i])
                f[i + 1] = values[i];
        // Packing rewrites whole bytes: a symbol whose fields did not change
        // keeps its bytes exactly.
        if (f != before)
            PackFiguredBass(entry.Element, f);
    }
    StorePage(PageControl1);
    // Always true, so OK closes the dialog.
    return true;
}

} // namespace mvd
