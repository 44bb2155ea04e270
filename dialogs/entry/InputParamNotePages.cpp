// The note-layout pages of the input-parameter dialog: "Infos", the default
// note value, stem lengths and directions, beam grouping, spacing and rest
// heights. Every edit is limited to its field's range when it is read, so a
// typed 300 never wraps into a byte.
#include "InputParamPages.h"

#include "Bar.h"
#include "EditZahl.h"
#include "MixedControls.h"
#include "ProcessState.h"
#include "SpinEditEx.h"
#include "TextCodec.h"
#include "WithName.h"
#include "Work.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <array>
#include <cmath>

namespace mvd {

namespace {

using P = TParameterSet;

// Refuses characters the stored Windows-1252 text cannot hold.
class TCp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    // Each character is converted on its own, and any character other than '?' that converts to
    // "?" rejects the whole input. Returning Invalid makes the line edit drop the keystroke or
    // paste that brought the character in, so only text the conversion can hold reaches ReadBack.
    State validate(QString& input, int&) const override
    {
        for (const QChar ch : input)
            if (ch != u'?' && FromQString(QString(ch)) == "?")
                return Invalid;
        return Acceptable;
    }
};

// Numeric edit for a byte-sized or similar field: the bounds and decimals go to PrepareNumberEdit,
// and the width is capped so the edit does not stretch across its grid column.
TEditZahl* NumberEdit(QWidget* parent, const char* name, int minimum, int maximum, int decimals = 0)
{
    auto* edit = WithName(new TEditZahl(parent), name);
    PrepareNumberEdit(edit, minimum, maximum, decimals);
    edit->setMaximumWidth(90);
    return edit;
}

// Spin counterpart of NumberEdit; the name is a QString because callers build it with arg().
TSpinEditEx* SpinEdit(QWidget* parent, const QString& name, int minimum, int maximum)
{
    auto* spin = new TSpinEditEx(parent);
    spin->setObjectName(name);
    PrepareNumberEdit(spin, minimum, maximum);
    spin->setMaximumWidth(80);
    return spin;
}

// The edit's number limited to the range; an empty edit reads as the
// lower bound.
long double Limited(TEditZahl* edit, long double low, long double high)
{
    // NaN or an infinite value also falls back to the lower bound, and anything else is clamped:
    // with bounds 0 and 255, a typed 300 gives 255 and -4 gives 0.
    const long double v = edit->text().trimmed().isEmpty() ? low : edit->GetValue();
    return std::isfinite(static_cast<double>(v)) ? std::clamp(v, low, high) : low;
}
uint8_t ByteOf(TEditZahl* edit)
{
    // Limited clamps before truncating, so the cast never wraps: 12.9 gives 12, 300 gives 255, and
    // an empty edit gives 0.
    return static_cast<uint8_t>(std::trunc(static_cast<double>(Limited(edit, 0, 255))));
}

QLabel* Caption(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// ---- "Infos" ------------------------------------------------------------

class TSUB_infoform : public TInputParamPage {
public:
    explicit TSUB_infoform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_infoform"));
        auto* grid = new QGridLayout(this);
        Ebezeichnung = WithName(new QLineEdit(this), "Ebezeichnung");
        // The maximum lengths come from the parameter set's field widths, so typed text cannot
        // outgrow the bytes it is stored in.
        Ebezeichnung->setMaxLength(P::SetNameWidth);
        Ebezeichnung->setValidator(new TCp1252Validator(Ebezeichnung));
        Ebeschreibung = WithName(new QLineEdit(this), "Ebeschreibung");
        Ebeschreibung->setMaxLength(P::SetDescriptionWidth);
        Ebeschreibung->setValidator(new TCp1252Validator(Ebeschreibung));
        grid->addWidget(Caption(this, QStringLiteral("Bezeichnung")), 0, 0);
        grid->addWidget(Ebezeichnung, 0, 1);
        grid->addWidget(Caption(this, QStringLiteral("Beschreibung")), 1, 0);
        grid->addWidget(Ebeschreibung, 1, 1);
        grid->setRowStretch(2, 1);
    }
    void Fill() override
    {
        // Name and description are converted from the stored encoding for display; ReadBack
        // converts them back with FromQString.
        Ebezeichnung->setText(ToQString(ParameterSetName(Working)));
        Ebeschreibung->setText(ToQString(ParameterSetDescription(Working)));
    }
    void ReadBack() override
    {
        SetParameterSetName(Working, FromQString(Ebezeichnung->text()));
        SetParameterSetDescription(Working, FromQString(Ebeschreibung->text()));
    }
    QLineEdit* Ebezeichnung;
    QLineEdit* Ebeschreibung;
};

// ---- "Notenwert" --------------------------------------------------------

class TSUB_notenwertform : public TInputParamPage {
public:
    explicit TSUB_notenwertform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_notenwertform"));
        auto* box = new QVBoxLayout(this);
        box->addWidget(Caption(this, QStringLiteral("bei der Noteneingabe als Standard verwenden:")));
        // The button order matters: a button's index equals the stored value it stands for (0 last
        // entered, 1 quarter, 2 eighth), which both CheckIndex and ReadBack rely on.
        m_buttons
            = { WithName(new QRadioButton(QStringLiteral("zuletzt eingegebener Wert"), this), "RZuletzt"),
                  WithName(new QRadioButton(QStringLiteral("Viertel"), this), "RViertel"),
                  WithName(new QRadioButton(QStringLiteral("Achtel"), this), "RAchtel") };
        for (QRadioButton* b : m_buttons)
            box->addWidget(b);
        auto* note = Caption(this,
            QStringLiteral(
                "Zu lange Notenwerte werden automatisch auf die maximal noch mögliche Länge im Takt "
                "reduziert"));
        note->setWordWrap(true);
        box->addWidget(note);
        box->addStretch();
    }
    void Fill() override
    {
        // Note entry takes every value but the quarter and the eighth as
        // the last value entered; the page shows it so.
        const int value = Working.DefaultNextNoteValue();
        // For example, a stored 2 checks "Achtel", while a stored 7 falls back to index 0,
        // "zuletzt eingegebener Wert".
        CheckIndex(m_buttons, value == 1 || value == 2 ? value : 0);
    }
    void ReadBack() override
    {
        // The radio buttons share one parent and so exclude each other, so the sum is 0, 1 or 2:
        // with "Achtel" checked it is 1·0 + 2·1 = 2.
        Working.SetDefaultNextNoteValue(
            static_cast<uint8_t>(1 * m_buttons[1]->isChecked() + 2 * m_buttons[2]->isChecked()));
    }

private:
    std::vector<QRadioButton*> m_buttons;
};

// ---- "Halslänge" --------------------------------------------------------

class TSUB_halslaengeform : public TInputParamPage {
public:
    explicit TSUB_halslaengeform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_halslaengeform"));
        auto* grid = new QGridLayout(this);
        grid->addWidget(Caption(this, QStringLiteral("Länge der Notenhälse bei")), 0, 0, 1, 3);
        EHalsZu = LengthEdit("EHalsZu");
        EHalsWeg = LengthEdit("EHalsWeg");
        grid->addWidget(Caption(this, QStringLiteral("Halsrichtung zur Notenzeile hin")), 1, 0);
        grid->addWidget(EHalsZu, 1, 1);
        grid->addWidget(Caption(this, QStringLiteral("halbe Linienabstände")), 1, 2);
        grid->addWidget(Caption(this, QStringLiteral("Halsrichtung von der Notenzeile weg")), 2, 0);
        grid->addWidget(EHalsWeg, 2, 1);
        grid->addWidget(Caption(this, QStringLiteral("halbe Linienabstände")), 2, 2);
        CMittellinie = WithName(
            new QCheckBox(QStringLiteral("Hälse bis zur Mittellinie verlängern"), this), "CMittellinie");
        grid->addWidget(CMittellinie, 3, 0, 1, 3);
        grid->setRowStretch(4, 1);
    }
    void Fill() override
    {
        // The stored lengths are in tenths of a half line spacing; a stored 45 is shown as 4.5.
        EHalsZu->SetValue(Working.DefaultStemLengthA() / 10.0L);
        EHalsWeg->SetValue(Working.DefaultStemLengthB() / 10.0L);
        // Any nonzero byte counts as checked; SetExtendStemsToMiddle writes the byte back from the
        // box's state.
        CMittellinie->setChecked(Working.Stored[P::ExtendStemsToMiddleByte] != 0);
    }
    void ReadBack() override
    {
        Working.SetDefaultStemLengthA(Tenths(EHalsZu));
        Working.SetDefaultStemLengthB(Tenths(EHalsWeg));
        Working.SetExtendStemsToMiddle(CMittellinie->isChecked());
    }
    TEditZahl* EHalsZu;
    TEditZahl* EHalsWeg;
    QCheckBox* CMittellinie;

private:
    // A maximum of 6553.5 with one decimal is exactly 65535 tenths, the largest 16-bit value
    // Tenths can produce.
    TEditZahl* LengthEdit(const char* name)
    {
        auto* edit = WithName(new TEditZahl(this), name);
        edit->SetNilAllowed(true);
        edit->SetMinValue(0);
        edit->SetMaxValue(6553.5L);
        edit->SetDecimals(1);
        edit->SetPositivOnly(true);
        edit->setMaximumWidth(90);
        return edit;
    }
    // Tenths of the shown value, half to even, within the 16 bits.
    static int Tenths(TEditZahl* edit)
    {
        // For example, 4.25 gives 42.5 and rounds to 42, while an empty edit reads as 0 through
        // Limited.
        return static_cast<int>(std::nearbyint(static_cast<double>(Limited(edit, 0, 6553.5L)) * 10.0));
    }
};

// ---- "Halsrichtung" -----------------------------------------------------

constexpr int CueLayerByte = 4;

// Rows 1 to 4 each pair a condition combo with a triangle of up/down choices, one per layer up to
// that row's own; rows 5 and 6 give one fixed direction each to the cue layers.
class TSUB_halsrichtungform : public TInputParamPage {
public:
    explicit TSUB_halsrichtungform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_halsrichtungform"));
        auto* grid = new QGridLayout(this);
        grid->addWidget(Caption(this, QStringLiteral("Ebene")), 0, 2);
        // Layer headers sit in columns 3 to 6, above the pairs Fill places at 3 + j for layer j +
        // 1.
        for (int j = 1; j <= 4; ++j)
            grid->addWidget(Caption(this, QString::number(j)), 0, 2 + j, Qt::AlignHCenter);
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(Caption(this, QStringLiteral("Hälse der Ebenen")), 1 + i, 0);
            m_conditions[i] = new QComboBox(this);
            m_conditions[i]->setObjectName(QStringLiteral("CBedingung%1").arg(i + 1));
            m_conditions[i]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            grid->addWidget(m_conditions[i], 1 + i, 1);
            grid->addWidget(Caption(this, QStringLiteral("nach")), 1 + i, 2);
        }
        // The layout is kept because Fill, not the constructor, adds the pair cells of rows 1 to
        // 4.
        m_grid = grid;
        for (int k = 0; k < 2; ++k) {
            grid->addWidget(
                Caption(this, QStringLiteral("Hälse der Ebene %1 nach").arg(5 + k)), 5 + k, 0, 1, 2);
            // Cue pairs lie side by side in columns 3 and 4 instead of stacked in one cell like
            // the rows above.
            m_cue[k] = Pair(QStringLiteral("%1").arg(5 + k));
            grid->addWidget(m_cue[k].Up, 5 + k, 3);
            grid->addWidget(m_cue[k].Down, 5 + k, 4);
        }
        grid->addWidget(
            Caption(this, QStringLiteral("Die Ebenen 5 und 6 sind für Stichnoten gedacht!")), 7, 0, 1, 7);
        grid->setRowStretch(8, 1);
    }
    void Fill() override
    {
        // The combo items and the row pairs are built here from the working copy, so ReadBack
        // depends on Fill having run first; before that, m_rows is empty and every mask reads as
        // 0.
        for (int i = 0; i < 4; ++i) {
            QComboBox* box = m_conditions[i];
            box->addItem(QStringLiteral("immer"), 0);
            // Item data is 0 for "immer", and n + 20 for the heights, so "oberhalb der Höhe 10"
            // carries 30 and "-10" carries 10.
            for (int n = 10; n >= -10; --n)
                box->addItem(QStringLiteral("oberhalb der Höhe %1").arg(n), n + 20);
            // Only the low seven bits are matched against the item data; a value that matches no
            // item shows as "immer".
            const int at = box->findData(Working.StemReferenceSteps(i) & 0x7F);
            box->setCurrentIndex(at < 0 ? 0 : at);
            const uint8_t mask = Working.StemUpMasks(i);
            // Row i has i + 1 pairs, so row 1 offers layer 1 only and row 4 offers layers 1 to 4.
            for (int j = 0; j <= i; ++j) {
                TPair pair = Pair(QStringLiteral("%1_%2").arg(i + 1).arg(j + 1));
                auto* cell = new QWidget(this);
                auto* column = new QVBoxLayout(cell);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(0);
                column->addWidget(pair.Up);
                column->addWidget(pair.Down);
                m_grid->addWidget(cell, 1 + i, 3 + j);
                (mask >> j & 1 ? pair.Up : pair.Down)->setChecked(true);
                m_rows[i].push_back(pair);
            }
        }
        // Any nonzero byte shows the cue layer as up; ReadBack writes 0x80 for up and 0 for down.
        for (int k = 0; k < 2; ++k)
            (Working.StemReferenceSteps(CueLayerByte + k) != 0 ? m_cue[k].Up : m_cue[k].Down)
                ->setChecked(true);
    }
    void ReadBack() override
    {
        for (int i = 0; i < 4; ++i) {
            // The combo's data, 0 or 10 to 30, is stored as it stands.
            Working.SetStemReferenceSteps(i, static_cast<uint8_t>(m_conditions[i]->currentData().toInt()));
            uint8_t mask = 0;
            // The mask is rebuilt from the up buttons alone: on row 3 with layers 1 and 3 up it
            // becomes 1 | 4 = 5.
            for (size_t j = 0; j < m_rows[i].size(); ++j)
                if (m_rows[i][j].Up->isChecked())
                    mask |= static_cast<uint8_t>(1 << j);
            Working.SetStemUpMasks(i, mask);
        }
        for (int k = 0; k < 2; ++k)
            Working.SetStemReferenceSteps(CueLayerByte + k, m_cue[k].Up->isChecked() ? 0x80 : 0);
    }

private:
    // One up/down choice; both buttons are children of the page and owned by it.
    struct TPair {
        QRadioButton* Up = nullptr;
        QRadioButton* Down = nullptr;
    };
    // "oben" over "unten", exclusive between the two only.
    TPair Pair(const QString& suffix)
    {
        // Without their own group, radio buttons that share a parent would all exclude each other,
        // so a choice in one row would clear the others.
        TPair pair { new QRadioButton(QStringLiteral("oben"), this),
            new QRadioButton(QStringLiteral("unten"), this) };
        pair.Up->setObjectName(QStringLiteral("ROben") + suffix);
        pair.Down->setObjectName(QStringLiteral("RUnten") + suffix);
        auto* group = new QButtonGroup(this);
        group->addButton(pair.Up);
        group->addButton(pair.Down);
        return pair;
    }
    QGridLayout* m_grid;
    // The condition combos of rows 1 to 4, indexed by row.
    std::array<QComboBox*, 4> m_conditions {};
    // The pairs Fill creates for each row, in layer order; ReadBack turns their index j into bit
    // j.
    std::array<std::vector<TPair>, 4> m_rows;
    std::array<TPair, 2> m_cue;
};

// ---- "Balkentrennung" ---------------------------------------------------

constexpr std::array<const char*, 15> Metres { "4/2", "3/2", "2/2", "6/4", "5/4", "4/4", "3/4", "2/4", "9/8",
    "7/8", "6/8", "5/8", "4/8", "3/8", "sonst" };

// The table holds one entry per metre of the list: slot 0 is the beaming kind, and slots 1 to 3
// are the numbers of the free combination. The controls always show the entry of the selected list
// row.
class TSUB_balkentrennungform : public TInputParamPage {
public:
    explicit TSUB_balkentrennungform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_balkentrennungform"));
        auto* row = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        left->addWidget(Caption(this, QStringLiteral("Metrum")));
        LMetrum = WithName(new QListWidget(this), "LMetrum");
        // The list row is the table entry, 0 for "4/2" up to 14 for "sonst", which Choose and
        // StoreShown index with.
        for (const char* m : Metres)
            LMetrum->addItem(QString::fromLatin1(m));
        LMetrum->setMaximumWidth(90);
        left->addWidget(LMetrum);
        row->addLayout(left);
        auto* right = new QVBoxLayout;
        const char* kinds[]
            = { "ohne Verbalkung", "halbe Hauptzählzeit", "Hauptzählzeit", "doppelte Hauptzählzeit",
                  "dreifache Hauptzählzeit", "halber Takt (alla breve)", "ganzer Takt", "freie Kombination" };
        for (int k = 0; k < 8; ++k) {
            auto* b = new QRadioButton(QString::fromUtf8(kinds[k]), this);
            b->setObjectName(QStringLiteral("RVerbalkung%1").arg(k));
            m_kinds.push_back(b);
            right->addWidget(b);
        }
        auto* free = new QHBoxLayout;
        for (int n = 0; n < 3; ++n) {
            // The three free-combination numbers are bytes, read back through ByteOf.
            m_numbers[n] = NumberEdit(this, "", 0, 255);
            m_numbers[n]->setObjectName(QStringLiteral("EKombination%1").arg(n + 1));
            m_numbers[n]->setMaximumWidth(50);
            free->addWidget(m_numbers[n]);
        }
        free->addWidget(Caption(this, QStringLiteral("der Hauptzählzeit")));
        free->addStretch();
        right->addLayout(free);
        right->addStretch();
        row->addLayout(right);
        // The controls stay disabled until a metre is selected, since nothing tells them which
        // entry to store into.
        SetShown(false);
        // Every row change, including to -1 when the selection is cleared, first stores the entry
        // shown so far.
        connect(LMetrum, &QListWidget::currentRowChanged, this, [this](int r) { Choose(r); });
    }
    void Fill() override
    {
        const TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
        // Without a valid cursor bar, no row is selected and the controls stay disabled.
        if (Cursor.Stiak < 0 || Cursor.Taak < 0 || bar == EmptyBar)
            return;
        const QString metre = QStringLiteral("%1/%2").arg(bar->Header.Numerator).arg(bar->Header.Denominator);
        const auto found = LMetrum->findItems(metre, Qt::MatchExactly);
        // A metre not in the list, say 12/8, selects row 14, "sonst"; setting the row fires
        // Choose, which loads that entry.
        LMetrum->setCurrentRow(found.isEmpty() ? 14 : LMetrum->row(found.front()));
    }
    // Entries left earlier were stored when the list moved on, so only the one still shown needs
    // storing here.
    void ReadBack() override { StoreShown(); }
    QListWidget* LMetrum;

private:
    void SetShown(bool on)
    {
        for (QRadioButton* b : m_kinds)
            b->setEnabled(on);
        for (TEditZahl* e : m_numbers)
            e->setEnabled(on);
    }
    void StoreShown()
    {
        if (m_shown < 0)
            return;
        // With no kind checked, CheckedIndex is negative and 0, "ohne Verbalkung", is stored.
        Working.SetBeamGroupTable(m_shown, 0, static_cast<uint8_t>(std::max(0, CheckedIndex(m_kinds))));
        for (int n = 0; n < 3; ++n)
            Working.SetBeamGroupTable(m_shown, 1 + n, ByteOf(m_numbers[n]));
    }
    // Moving from 3/4 (row 6) to 6/8 (row 10) stores the controls into entry 6 and then loads
    // entry 10; the store must come before m_shown changes, or the edits would land in the new
    // entry.
    void Choose(int entry)
    {
        StoreShown();
        m_shown = entry;
        SetShown(entry >= 0);
        if (entry < 0)
            return;
        const int kind = Working.BeamGroupTable(entry, 0);
        // A kind of 8 or more matches no button and is passed on as -1.
        CheckIndex(m_kinds, kind < 8 ? kind : -1);
        for (int n = 0; n < 3; ++n)
            m_numbers[n]->SetValue(Working.BeamGroupTable(entry, 1 + n));
    }
    std::vector<QRadioButton*> m_kinds;
    std::array<TEditZahl*, 3> m_numbers {};
    // The entry the controls show; -1 means none, so StoreShown writes nothing.
    int m_shown = -1;
};

// ---- "Abstände" ---------------------------------------------------------

struct TNoteName {
    const char* Modern;
    const char* Early;
};
// Eleven note values from the longest to the shortest; NameNotes takes value v's text from one of
// the two columns.
constexpr std::array<TNoteName, 11> NoteNames { { { "Maxima", "Maxima" }, { "Longa", "Longa" },
    { "Brevis", "Breivs" }, { "Ganze", "Semibreivs" }, { "Halbe", "Minima" }, { "Viertel", "Semiminima" },
    { "Achtel", "Fusa" }, { "Sechzehntel", "Semifusa" }, { "1/32", "1/32" }, { "1/64", "1/64" },
    { "1/128", "1/128" } } };

// Columns of the space table. A note's relative extent lives at row d (its number of dots) and
// column v + 1, for v from 0 to 10, as NoteChange decodes its item code.
constexpr int NoteColumn = 35;
constexpr int GraceColumn = 50;
constexpr int RestColumn = 55;
// Accidentals use columns 26 to 33, one per CVorzeichen item, in row 0; end bars use 16 to 23 and
// start bars 36 to 39, one per combo item, each over rows 0 to 2.
constexpr int AccidentalColumn = 26;
constexpr int EndBarColumn = 16;
constexpr int StartBarColumn = 36;

// Four combos each pick the entry that one or three edits show. The edits of the fixed cells (note
// before and after, grace notes, rest place) map straight onto their table cells.
class TSUB_Platzform : public TInputParamPage {
public:
    explicit TSUB_Platzform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_Platzform"));
        auto* grid = new QGridLayout(this);
        int r = 0;
        CNote = WithName(new QComboBox(this), "CNote");
        ENoteRelativ = NumberEdit(this, "ENoteRelativ", 0, 255);
        grid->addWidget(Caption(this, QStringLiteral("Note")), r, 0);
        grid->addWidget(CNote, r, 1);
        grid->addWidget(Caption(this, QStringLiteral("relative Ausdehnung")), r, 2);
        grid->addWidget(ENoteRelativ, r++, 3);
        EVorne = NumberEdit(this, "EVorne", 0, 255);
        EHinten = NumberEdit(this, "EHinten", 0, 255);
        grid->addWidget(Caption(this, QStringLiteral("fester Platz")), r, 0);
        grid->addWidget(Caption(this, QStringLiteral("vorne")), r, 2);
        grid->addWidget(EVorne, r++, 3);
        grid->addWidget(Caption(this, QStringLiteral("für jede Notenlänge")), r, 0);
        grid->addWidget(Caption(this, QStringLiteral("hinten")), r, 2);
        grid->addWidget(EHinten, r++, 3);
        EVorschlag = NumberEdit(this, "EVorschlag", 0, 255);
        grid->addWidget(Caption(this, QStringLiteral("pro Vorschlagnote zusätzlich")), r, 0, 1, 3);
        grid->addWidget(EVorschlag, r++, 3);

        CVorzeichen = WithName(new QComboBox(this), "CVorzeichen");
        CVorzeichen->addItems({ QStringLiteral("Keines"), QStringLiteral("Doppelkreuz"),
            QStringLiteral("Kreuz"), QStringLiteral("Auflösungszeichen"), QStringLiteral("b-Vorzeichen"),
            QStringLiteral("Doppel-b"), QStringLiteral("Auflösung+Kreuz"), QStringLiteral("Auflösung+b") });
        EVorzeichenVorne = NumberEdit(this, "EVorzeichenVorne", 0, 255);
        grid->addWidget(Caption(this, QStringLiteral("Vorzeichen")), r, 0);
        grid->addWidget(CVorzeichen, r, 1);
        grid->addWidget(Caption(this, QStringLiteral("fester Platz vorne")), r, 2);
        grid->addWidget(EVorzeichenVorne, r++, 3);

        CTaktstrichHinten = WithName(new QComboBox(this), "CTaktstrichHinten");
        CTaktstrichHinten->addItems({ QStringLiteral("Keiner"), QStringLiteral("Normal"),
            QStringLiteral("Doppelstrich"), QStringLiteral("Wiederholung"), QStringLiteral("Schlußstrich"),
            QStringLiteral("Segno-Doppelstrich"), QStringLiteral("gestrichelt"),
            QStringLiteral("Wiederholung dünn") });
        // BarRows returns the first row below its three edits, so the next block starts there.
        r = BarRows(grid, r, QStringLiteral("Taktstrich hinten"), CTaktstrichHinten, "Hinten", m_endBar);
        CTaktstrichVorne = WithName(new QComboBox(this), "CTaktstrichVorne");
        CTaktstrichVorne->addItems({ QStringLiteral("keiner (Normal)"), QStringLiteral("Wiederholung"),
            QStringLiteral("einfacher Strich"), QStringLiteral("Wiederholung dünn") });
        r = BarRows(grid, r, QStringLiteral("Taktstrich vorne"), CTaktstrichVorne, "Vorne", m_startBar);

        EPausenplatz = NumberEdit(this, "EPausenplatz", 0, 255);
        grid->addWidget(Caption(this, QStringLiteral("Pausenplatz in % der Notenausdehnung:")), r, 0, 1, 3);
        grid->addWidget(EPausenplatz, r, 3);
        grid->addWidget(Caption(this, QStringLiteral("%")), r++, 4);
        SPunktabstand = SpinEdit(this, QStringLiteral("SPunktabstand"), 0, 15);
        grid->addWidget(Caption(this, QStringLiteral("Abstand Punktierungspunkt von Notenkopf")), r, 0, 1, 3);
        grid->addWidget(SPunktabstand, r++, 3);
        CAlteMusik = WithName(
            new QCheckBox(QStringLiteral("Bezeichnungen der Alten Musik verwenden"), this), "CAlteMusik");
        grid->addWidget(CAlteMusik, r++, 0, 1, 4);
        grid->setRowStretch(r, 1);

        // Each combo change stores the edits of the previous entry and loads the new one; toggling
        // CAlteMusik only renames the items.
        connect(CNote, &QComboBox::currentIndexChanged, this, [this] { NoteChange(); });
        connect(CVorzeichen, &QComboBox::currentIndexChanged, this, [this] { AccidentalChange(); });
        connect(CTaktstrichHinten, &QComboBox::currentIndexChanged, this,
            [this] { BarChange(CTaktstrichHinten, EndBarColumn, m_endBar, m_endShown); });
        connect(CTaktstrichVorne, &QComboBox::currentIndexChanged, this,
            [this] { BarChange(CTaktstrichVorne, StartBarColumn, m_startBar, m_startShown); });
        connect(CAlteMusik, &QCheckBox::toggled, this, [this] { NameNotes(); });
    }
    void Fill() override
    {
        // Adding the first items and resetting the indexes fires currentIndexChanged; the flag
        // keeps those handlers from storing and loading before the table values are set.
        m_filling = true;
        NameNotes();
        CNote->setCurrentIndex(0);
        CVorzeichen->setCurrentIndex(0);
        CTaktstrichHinten->setCurrentIndex(0);
        CTaktstrichVorne->setCurrentIndex(0);
        m_filling = false;
        EVorne->SetValue(Working.SpaceTable(0, NoteColumn));
        EHinten->SetValue(Working.SpaceTable(1, NoteColumn));
        EVorschlag->SetValue(Working.SpaceTable(0, GraceColumn));
        EPausenplatz->SetValue(Working.SpaceTable(0, RestColumn));
        SPunktabstand->SetValue(Working.DotDistance);
        // With the indexes at 0 and the flag cleared, each handler loads entry 0's values into its
        // edits; on the first Fill, nothing shown yet means nothing is stored.
        NoteChange();
        AccidentalChange();
        BarChange(CTaktstrichHinten, EndBarColumn, m_endBar, m_endShown);
        BarChange(CTaktstrichVorne, StartBarColumn, m_startBar, m_startShown);
    }
    void ReadBack() override
    {
        // The handlers store the entries still shown (and reload the same ones), so edits made
        // since the last combo change are kept.
        NoteChange();
        AccidentalChange();
        BarChange(CTaktstrichHinten, EndBarColumn, m_endBar, m_endShown);
        BarChange(CTaktstrichVorne, StartBarColumn, m_startBar, m_startShown);
        Working.SetSpaceTable(0, NoteColumn, ByteOf(EVorne));
        Working.SetSpaceTable(1, NoteColumn, ByteOf(EHinten));
        Working.SetSpaceTable(0, GraceColumn, ByteOf(EVorschlag));
        Working.SetSpaceTable(0, RestColumn, ByteOf(EPausenplatz));
        // The spin's value is clamped to 0..15 and rounded to the nearest integer.
        Working.DotDistance
            = static_cast<uint8_t>(std::nearbyint(static_cast<double>(Limited(SPunktabstand, 0, 15))));
    }
    QComboBox* CNote;
    QComboBox* CVorzeichen;
    QComboBox* CTaktstrichHinten;
    QComboBox* CTaktstrichVorne;
    TEditZahl* ENoteRelativ;
    TEditZahl* EVorne;
    TEditZahl* EHinten;
    TEditZahl* EVorschlag;
    TEditZahl* EVorzeichenVorne;
    TEditZahl* EPausenplatz;
    TSpinEditEx* SPunktabstand;
    QCheckBox* CAlteMusik;

private:
    using TBarEdits = std::array<TEditZahl*, 3>; // relative extent, before, after
    // Adds the caption, the combo and three edits on rows r to r + 2; edit k is written to
    // space-table row k by BarChange.
    int BarRows(
        QGridLayout* grid, int r, const QString& caption, QComboBox* box, const char* key, TBarEdits& edits)
    {
        const char* rows[] = { "Relativ", "Vor", "Nach" };
        const char* captions[] = { "relative Ausdehnung", "fester Platz vorne", "fester Platz hinten" };
        grid->addWidget(Caption(this, caption), r, 0);
        grid->addWidget(box, r, 1);
        for (int k = 0; k < 3; ++k) {
            edits[k] = NumberEdit(this, "", 0, 255);
            // For example, key "Hinten" and row "Vor" give the object name "ETaktHintenVor".
            edits[k]->setObjectName(
                QStringLiteral("ETakt%1%2").arg(QLatin1String(key), QLatin1String(rows[k])));
            grid->addWidget(Caption(this, QString::fromUtf8(captions[k])), r + k, 2);
            grid->addWidget(edits[k], r + k, 3);
        }
        return r + 3;
    }
    // The four combos each store the slots of the entry they showed
    // before they show the new one's.
    void NoteChange()
    {
        if (m_filling)
            return;
        if (m_noteShown >= 0)
            Working.SetSpaceTable(m_noteShown % 100, m_noteShown / 100, ByteOf(ENoteRelativ));
        m_noteShown = CNote->currentData().toInt();
        ENoteRelativ->SetValue(Working.SpaceTable(m_noteShown % 100, m_noteShown / 100));
    }
    void AccidentalChange()
    {
        if (m_filling)
            return;
        if (m_accidentalShown >= 0)
            Working.SetSpaceTable(0, AccidentalColumn + m_accidentalShown, ByteOf(EVorzeichenVorne));
        // An empty combo reports index -1, which is read as entry 0.
        m_accidentalShown = std::max(0, CVorzeichen->currentIndex());
        EVorzeichenVorne->SetValue(Working.SpaceTable(0, AccidentalColumn + m_accidentalShown));
    }
    void BarChange(QComboBox* box, int column, TBarEdits& edits, int& shown)
    {
        if (m_filling)
            return;
        if (shown >= 0)
            for (int k = 0; k < 3; ++k)
                Working.SetSpaceTable(k, column + shown, ByteOf(edits[k]));
        shown = std::max(0, box->currentIndex());
        for (int k = 0; k < 3; ++k)
            edits[k]->SetValue(Working.SpaceTable(k, column + shown));
    }
    // The 44 entries by their names of modern or early music; codes and
    // the chosen entry stay.
    void NameNotes()
    {
        const bool early = CAlteMusik->isChecked();
        // Only the first call adds items; later calls rename them in the same order, so i matches
        // the index each item got when it was added.
        const bool fresh = CNote->count() == 0;
        const char* dots[] = { "", "  1x punktiert", "  2x punktiert", "  3x punktiert" };
        int i = 0;
        for (int v = 0; v < 11; ++v)
            for (int d = 0; d < 4; ++d, ++i) {
                const QString text = QString::fromLatin1(early ? NoteNames[v].Early : NoteNames[v].Modern)
                    + QString::fromLatin1(dots[d]);
                if (fresh)
                    CNote->addItem(text, (v + 1) * 100 + d);
                else
                    CNote->setItemText(i, text);
            }
    }
    TBarEdits m_endBar {};
    TBarEdits m_startBar {};
    // The code of the note entry the edits show; -1 until NoteChange has run once.
    int m_noteShown = -1;
    int m_accidentalShown = -1;
    // The combo indexes of the shown end bar and start bar entries, passed by reference to
    // BarChange, which updates them.
    int m_endShown = -1;
    int m_startShown = -1;
    bool m_filling = false;
};

// ---- "Pausen" -----------------------------------------------------------

class TSUB_pausenform : public TInputParamPage {
public:
    explicit TSUB_pausenform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_pausenform"));
        auto* grid = new QGridLayout(this);
        grid->addWidget(Caption(this, QStringLiteral("belegte Ebene")), 0, 0);
        for (int j = 1; j <= 6; ++j)
            grid->addWidget(Caption(this, QStringLiteral("Ebene %1").arg(j)), 0, j, Qt::AlignHCenter);
        // Row n stands for n occupied layers and has one cell for each of layers 1 to n.
        for (int n = 1; n <= 6; ++n) {
            grid->addWidget(Caption(this, QString::number(n)), n, 0, Qt::AlignHCenter);
            for (int j = 1; j <= n; ++j) {
                auto* cell = new QWidget(this);
                auto* column = new QVBoxLayout(cell);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(0);
                m_height[n - 1][j - 1]
                    = SpinEdit(cell, QStringLiteral("SPause%1_%2").arg(n).arg(j), -20, 107);
                m_line[n - 1][j - 1] = new QCheckBox(QStringLiteral("Hilfslinie"), cell);
                m_line[n - 1][j - 1]->setObjectName(QStringLiteral("CHilfslinie%1_%2").arg(n).arg(j));
                column->addWidget(m_height[n - 1][j - 1]);
                column->addWidget(m_line[n - 1][j - 1]);
                grid->addWidget(cell, n, j);
            }
        }
        grid->addWidget(Caption(this, QStringLiteral("Pausen auf Höhe")), 7, 1, 1, 6);
        grid->setRowStretch(8, 1);
    }
    void Fill() override
    {
        for (int n = 0; n < 6; ++n)
            for (int j = 0; j <= n; ++j) {
                const uint8_t b = Working.RestHeights(n, j);
                // The low seven bits hold the height plus 20 and the top bit holds the ledger
                // line: a byte of 152 shows height 4 with "Hilfslinie" checked.
                m_height[n][j]->SetValue((b & 0x7F) - 20);
                m_line[n][j]->setChecked((b & 0x80) != 0);
            }
    }
    void ReadBack() override
    {
        for (int n = 0; n < 6; ++n)
            for (int j = 0; j <= n; ++j) {
                const int height
                    = static_cast<int>(std::trunc(static_cast<double>(Limited(m_height[n][j], -20, 107))));
                // Height 4 with the ledger line gives 128 + 4 + 20 = 152; the clamp keeps the sum
                // below 256.
                Working.SetRestHeights(
                    n, j, static_cast<uint8_t>(128 * m_line[n][j]->isChecked() + height + 20));
            }
    }

private:
    std::array<std::array<TSpinEditEx*, 6>, 6> m_height {};
    std::array<std::array<QCheckBox*, 6>, 6> m_line {};
};

// A factory that creates page type TPage as a child of the dialog's page area.
template <typename TPage> std::function<std::unique_ptr<TInputParamPage>(QWidget*)> Maker()
{
    return [](QWidget* area) { return std::make_unique<TPage>(area); };
}

// Builds a page kind's field copier. Each (offset, width) block is copied from one set into the
// other, and the DotDistance member is copied as well when asked.
std::function<void(const P&, P&)> Blocks(std::vector<std::pair<int, int>> blocks, bool dotDistance = false)
{
    return [blocks, dotDistance](const P& from, P& to) {
        for (const auto& [offset, width] : blocks)
            to.CopyStoredBlock(from, offset, width);
        // The spacing page edits DotDistance as a member of its own, which the stored blocks do
        // not carry.
        if (dotDistance)
            to.DotDistance = from.DotDistance;
    };
}

} // namespace

void AddNoteLayoutPages(std::vector<TInputParamPageKind>& pages)
{
    // Of these seven kinds, only "Infos" fills the page area. Its copier covers both text fields,
    // so the name and the description are taken over together.
    pages.push_back({ 99, true, Maker<TSUB_infoform>(),
        Blocks({ { P::SetNameOffset, P::SetNameWidth },
            { P::SetDescriptionOffset, P::SetDescriptionWidth } }) });
    pages.push_back({ 11, false, Maker<TSUB_notenwertform>(), Blocks({ { P::NoteValueDefaultByte, 1 } }) });
    // The two stem words and the middle-line byte between them.
    pages.push_back({ 12, false, Maker<TSUB_halslaengeform>(), Blocks({ { P::StemLengthTowardWord, 6 } }) });
    pages.push_back({ 13, false, Maker<TSUB_halsrichtungform>(),
        Blocks({ { P::StemDirectionBlock, P::StemDirectionWidth } }) });
    pages.push_back({ 14, false, Maker<TSUB_balkentrennungform>(),
        Blocks({ { P::BeamGroupingBlock, P::BeamGroupingWidth } }) });
    pages.push_back({ 15, false, Maker<TSUB_Platzform>(),
        Blocks({ { P::SpacingTableBlock, P::SpacingTableWidth } }, true) });
    pages.push_back(
        { 20, false, Maker<TSUB_pausenform>(), Blocks({ { P::RestHeightsBlock, P::RestHeightsWidth } }) });
}

} // namespace mvd
