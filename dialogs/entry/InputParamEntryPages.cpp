// The symbol, lyrics, bar, entry, formatting and entry-aid pages of the
// input-parameter dialog; here the small pages of single bytes and the
// controls they all share.
#include "InputParamEntryParts.h"

#include "Delphi.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "SpinEditEx.h"
#include "TextRoutines.h"
#include "WithName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mvd {

namespace inputparam {

QLabel* Label(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

QCheckBox* Check(QWidget* parent, const char* name, const QString& text)
{
    return WithName(new QCheckBox(text, parent), name);
}

QLineEdit* Edit(QWidget* parent, const char* name) { return WithName(new QLineEdit(parent), name); }

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = WithName(new QComboBox(parent), name);
    box->addItems(items);
    return box;
}

// Every spin edit made here has nil switched off after PrepareNumberEdit has set its range and
// decimals.
TSpinEditEx* Spin(QWidget* parent, const char* name, int minimum, int maximum, int decimals)
{
    auto* spin = WithName(new TSpinEditEx(parent), name);
    PrepareNumberEdit(spin, minimum, maximum, decimals);
    spin->SetNilAllowed(false);
    return spin;
}

// The box gets its layout here, and Qt does not replace a layout a widget already has, so the box
// must come without one. Buttons keep the order of the list, and because they all have the box as
// parent, auto-exclusivity lets at most one be checked. The index of each button in the returned
// vector is what CheckValue and CheckedValue match against their values list.
std::vector<QRadioButton*> Radios(QGroupBox* box, std::initializer_list<std::pair<const char*, QString>> buttons)
{
    auto* layout = new QVBoxLayout(box);
    std::vector<QRadioButton*> set;
    for (const auto& [name, text] : buttons) {
        set.push_back(WithName(new QRadioButton(text, box), name));
        layout->addWidget(set.back());
    }
    return set;
}

// StrToIntRounded turns the text into a whole number, which std::clamp then holds to the range:
// with 0..255, "300" reads as 255 and "-4" as 0. Callers cast the result to uint8_t, and that
// range keeps the cast from wrapping.
int ReadWhole(const QLineEdit* edit, int minimum, int maximum)
{
    return std::clamp<int>(StrToIntRounded(edit->text().toStdString()), minimum, maximum);
}

// A NaN or infinite value falls back to the minimum; a finite one is clamped, so with a range
// 0..10 a value of 12 reads as 10. std::clamp needs MinValue to be no greater than MaxValue.
long double ReadSpin(TSpinEditEx* spin)
{
    const long double v = spin->GetValue();
    return std::isfinite(v) ? std::clamp(v, spin->MinValue(), spin->MaxValue()) : spin->MinValue();
}

// set and values run in parallel: values[i] belongs to button i. The first match wins, so with
// Codes { 1, 0, 2, 3, 6 } the value 6 checks button 4; a value not listed passes -1 to CheckIndex.
void CheckValue(const std::vector<QRadioButton*>& set, const std::vector<int>& values, int value)
{
    const auto at = std::find(values.begin(), values.end(), value);
    CheckIndex(set, at == values.end() ? -1 : static_cast<int>(at - values.begin()));
}

// With no button checked the caller's keep comes back, which is how a ReadBack leaves a stored
// value untouched when its Fill found nothing to check. values needs an entry for every button,
// since the index is not checked against its size.
int CheckedValue(const std::vector<QRadioButton*>& set, const std::vector<int>& values, int keep)
{
    const int index = CheckedIndex(set);
    return index < 0 ? keep : values[static_cast<size_t>(index)];
}

// For x = 60 the shown value is 40. The loop returns the first text without an exponent whose
// value plus 20, rounded to float, equals 60 again, so no more digits are printed than the float
// needs.
QString HeightText(float x)
{
    if (!std::isfinite(x))
        return {};
    // The subtraction is done in double so the shown value keeps every digit of the float.
    const double shown = static_cast<double>(x) - 20;
    // A plain number with the decimal comma: "40", not "4e+01".
    for (int digits = 1; digits <= 17; ++digits) {
        const std::string text = FloatToStrF(shown, TFloatFormat::ffGeneral, digits, 0);
        // The read-back is cast to float before comparing, since x is a float and a comparison in
        // double would demand digits the float never had.
        if (text.find('E') == std::string::npos && static_cast<float>(StrToFloatLoose(text) + 20) == x)
            return QString::fromLatin1(text);
    }
    // Only when no digit count up to 17 gives an exponent-free text that reads back is the
    // 15-digit form returned, and that form may carry an exponent.
    return QString::fromLatin1(FloatToStrF(shown, TFloatFormat::ffGeneral, 15, 0));
}

// Each range must lie inside Stored on both sides, because std::copy_n does no bounds check.
// PageKind calls this once per (offset, size) pair of a page.
void CopyStored(const TParameterSet& from, TParameterSet& to, int offset, int size)
{
    std::copy_n(from.Stored.begin() + offset, size, to.Stored.begin() + offset);
}

} // namespace inputparam

namespace {

using namespace inputparam;

// "Justierung": the step widths of the nudge keys.
class TSUB_justierungform : public TInputParamPage {
public:
    explicit TSUB_justierungform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_justierungform"));
        setWindowTitle(QStringLiteral("Justierung"));
        auto* grid = new QGridLayout(this);
        EHorizontalschritt = Edit(this, "EHorizontalschritt");
        // The item index is the vertical shift exponent itself: item 0 is the finest step and item
        // 3 is half a line spacing.
        const QStringList steps = { QStringLiteral("sehr fein (1/16tel Linienabstände)"),
            QStringLiteral("fein (1/8tel Linienabstände)"), QStringLiteral("mittel (1/4tel Linienabstände)"),
            QStringLiteral("normal (1/2 Linienabstände)") };
        CVertikalschritt = Combo(this, "CVertikalschritt", steps);
        // The stem list adds a fifth item; its indices match StemSteps, so item 4 stands for the
        // value 16.
        CHalsschritt = Combo(this, "CHalsschritt", steps + QStringList { QStringLiteral("nur klassische Positionen") });
        grid->addWidget(Label(this, QStringLiteral("Schrittweite horizontale Verschie-\nbung mit Tasten [+] und [-]")), 0, 0);
        grid->addWidget(EHorizontalschritt, 0, 1);
        grid->addWidget(Label(this, QStringLiteral("Schrittweite vertikale Verschie-\nbung von Symbolen")), 1, 0);
        grid->addWidget(CVertikalschritt, 1, 1);
        grid->addWidget(Label(this, QStringLiteral("Schrittweite beim Verändern\nvon Halslängen")), 2, 0);
        grid->addWidget(CHalsschritt, 2, 1);
        // Row 3 takes the spare height, which keeps the three rows at the top.
        grid->setRowStretch(3, 1);
    }
    // The stem keys move by eighths of a step; 16 stands for the classical
    // positions.
    static constexpr int StemSteps[5] = { 1, 2, 4, 8, 16 };

    void Fill() override
    {
        EHorizontalschritt->setText(QString::number(Working.ShiftStep()));
        const int vertical = Working.VerticalShiftExponent();
        // Exponents 0 to 3 select their item; a larger stored exponent leaves no item current, and
        // ReadBack then keeps it.
        CVertikalschritt->setCurrentIndex(vertical <= 3 ? vertical : -1);
        const int* at = std::find(std::begin(StemSteps), std::end(StemSteps), Working.StemShiftStep());
        // The stored stem step is looked up in StemSteps: 8 selects "normal", 16 the classical
        // positions, and a value such as 3 selects nothing.
        CHalsschritt->setCurrentIndex(at == std::end(StemSteps) ? -1 : static_cast<int>(at - StemSteps));
    }
    void ReadBack() override
    {
        // The clamp to 0..255 keeps the cast to uint8_t from wrapping.
        Working.SetShiftStep(static_cast<uint8_t>(ReadWhole(EHorizontalschritt, 0, 255)));
        // Each combo writes back only when an item is current, so a stored value that Fill could
        // not show survives the dialog unchanged.
        if (CVertikalschritt->currentIndex() >= 0)
            Working.SetVerticalShiftExponent(static_cast<uint8_t>(CVertikalschritt->currentIndex()));
        if (CHalsschritt->currentIndex() >= 0)
            Working.SetStemShiftStep(static_cast<uint8_t>(StemSteps[CHalsschritt->currentIndex()]));
    }

    QLineEdit* EHorizontalschritt;
    QComboBox* CVertikalschritt;
    QComboBox* CHalsschritt;
};

// "Liedtext / Worte".
class Tsub_liedtextform : public TInputParamPage {
public:
    explicit Tsub_liedtextform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("sub_liedtextform"));
        auto* layout = new QVBoxLayout(this);
        auto* lyrics = new QGroupBox(QStringLiteral("Liedtext"), this);
        auto* grid = new QGridLayout(lyrics);
        EStrophenabstand = Edit(lyrics, "EStrophenabstand");
        EBasishoehe = Edit(lyrics, "EBasishoehe");
        CSilbeAnpassen = Check(lyrics, "CSilbeAnpassen",
            QStringLiteral("Bei Wahl der Strophe über Tastatur Position der Silbe anpassen"));
        grid->addWidget(Label(lyrics, QStringLiteral("Strophenabstand")), 0, 0);
        grid->addWidget(EStrophenabstand, 0, 1);
        grid->addWidget(Label(lyrics, QStringLiteral("halbe Zeilenabstände")), 0, 2);
        grid->addWidget(Label(lyrics, QStringLiteral("Basishöhe für erste Strophe")), 1, 0);
        grid->addWidget(EBasishoehe, 1, 1);
        grid->addWidget(CSilbeAnpassen, 2, 0, 1, 3);
        grid->addWidget(Label(lyrics, QStringLiteral("(nur im aktiven Liedtextmodus)")), 3, 0, 1, 3);
        auto* words = new QGroupBox(QStringLiteral("Worte"), this);
        CWortliste = Check(words, "CWortliste", QStringLiteral("Schriften aus Wortliste übernehmen"));
        (new QVBoxLayout(words))->addWidget(CWortliste);
        layout->addWidget(lyrics);
        layout->addWidget(words);
        layout->addStretch(1);
    }

    // The page shows the base height less 20 as a whole number and stores
    // the number + 20. A height the edit cannot hold stays while the edit
    // shows what it showed: one that is no number an empty edit, one beyond
    // the edit's range the nearest end of it.
    void Fill() override
    {
        EStrophenabstand->setText(QString::number(Working.VerseSpacing()));
        const float h = Working.LyricsBaseHeight();
        const double shown = static_cast<double>(h) - 20;
        // This is held as a double so that std::clamp gets three arguments of one type.
        const double most = MaxHeight;
        // The height counts as held only when h is finite and h - 20 lies within ±1000.
        m_heightHeld = std::isfinite(h) && shown >= -most && shown <= most;
        // The text is the rounded, clamped value: h = 60.4 shows "40"; h = 2000 shows "1000" with
        // m_heightHeld false; a NaN shows an empty edit.
        m_shownHeight = std::isfinite(h) ? QString::number(Round(std::clamp(shown, -most, most))) : QString();
        EBasishoehe->setText(m_shownHeight);
        SetCheck(CSilbeAnpassen, Working.AdjustSyllableOnVerse());
        SetCheck(CWortliste, Working.FontsFromWordList());
    }
    void ReadBack() override
    {
        Working.SetVerseSpacing(static_cast<uint8_t>(ReadWhole(EStrophenabstand, 0, 255)));
        // The height is written when it was held or when the user changed the text. With h = 2000
        // and the edit left at "1000", nothing is written and 2000 stays; typing "999" stores
        // 1019. A held height is always rewritten, so h = 60.4 left untouched comes back as 60.
        if (m_heightHeld || EBasishoehe->text() != m_shownHeight)
            Working.SetLyricsBaseHeight(
                static_cast<float>(ReadWhole(EBasishoehe, -MaxHeight, MaxHeight) + 20));
        Working.SetAdjustSyllableOnVerse(CSilbeAnpassen->isChecked());
        Working.SetFontsFromWordList(CWortliste->isChecked());
    }

    QLineEdit* EStrophenabstand;
    QLineEdit* EBasishoehe;
    QCheckBox* CSilbeAnpassen;
    QCheckBox* CWortliste;

private:
    // This bounds the shown value, h - 20, in both directions.
    static constexpr int MaxHeight = 1000;
    // The text Fill put into the edit, which ReadBack compares to see whether the user changed it.
    QString m_shownHeight;
    // False when Fill had to show a text that does not stand for the stored height.
    bool m_heightHeld = true;
};

// "Häuser": volta heights.
class TSUB_haeuserform : public TInputParamPage {
public:
    explicit TSUB_haeuserform(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_haeuserform"));
        auto* grid = new QGridLayout(this);
        EHoeheHaeuser = Edit(this, "EHoeheHaeuser");
        EHausstriche = Edit(this, "EHausstriche");
        XHoehenautomatik = Check(this, "XHoehenautomatik", QStringLiteral("Höhenautomatik"));
        LHausstriche = Label(this, QStringLiteral("Höhe der Hausstriche:"));
        LHausstrichePt = Label(this, QStringLiteral("pt"));
        grid->addWidget(Label(this, QStringLiteral("Höhe der Häuser über Zeile:")), 0, 0);
        grid->addWidget(EHoeheHaeuser, 0, 1);
        grid->addWidget(Label(this, QStringLiteral("pt")), 0, 2);
        grid->addWidget(LHausstriche, 1, 0);
        grid->addWidget(EHausstriche, 1, 1);
        grid->addWidget(LHausstrichePt, 1, 2);
        grid->addWidget(XHoehenautomatik, 2, 0, 1, 3);
        grid->setRowStretch(3, 1);
        // Only the user's click reaches this slot; Fill calls XHoehenautomatikClick itself.
        connect(XHoehenautomatik, &QCheckBox::clicked, this, [this] { XHoehenautomatikClick(); });
    }

    // With automatic heights the hook-height label, edit and unit are hidden, since ReadBack then
    // ignores the edit.
    void XHoehenautomatikClick()
    {
        const bool automatic = XHoehenautomatik->isChecked();
        LHausstriche->setHidden(automatic);
        EHausstriche->setHidden(automatic);
        LHausstrichePt->setHidden(automatic);
    }
    void Fill() override
    {
        EHoeheHaeuser->setText(QString::number(Working.VoltaHeight()));
        EHausstriche->setText(QString::number(Working.VoltaHookHeight()));
        // A stored hook height of 0 means automatic.
        SetCheck(XHoehenautomatik, Working.VoltaHookHeight() == 0);
        // Called here so the hidden state follows the filled box, not the last click.
        XHoehenautomatikClick();
    }
    void ReadBack() override
    {
        Working.SetVoltaHeight(static_cast<uint8_t>(ReadWhole(EHoeheHaeuser, 0, 255)));
        // Automatic stores 0 whatever the edit holds. A typed 0 with automatic unchecked is stored
        // as 0 too, and the next Fill then shows the box checked.
        Working.SetVoltaHookHeight(
            XHoehenautomatik->isChecked() ? 0 : static_cast<uint8_t>(ReadWhole(EHausstriche, 0, 255)));
    }

    QLineEdit* EHoeheHaeuser;
    QLineEdit* EHausstriche;
    QCheckBox* XHoehenautomatik;
    QLabel* LHausstriche;
    QLabel* LHausstrichePt;
};

// "Taktstrich": the barline a new bar ends with. Dashed is barline code 6,
// the code drawing and the bar dialogs give it; codes the page does not
// offer stay as they are.
class TSUB_taktstrichForm : public TInputParamPage {
public:
    explicit TSUB_taktstrichForm(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_taktstrichForm"));
        auto* layout = new QVBoxLayout(this);
        auto* box = new QGroupBox(QStringLiteral("Taktstrich hinten"), this);
        Buttons = Radios(box, { { "REinfach", QStringLiteral("einfach (normal)") }, { "ROffen", QStringLiteral("offen") },
                                  { "RDoppelt", QStringLiteral("doppelt") }, { "RWiederholung", QStringLiteral("Wiederholung") },
                                  { "RGestrichelt", QStringLiteral("gestrichelt") } });
        for (size_t i = 0; i < Buttons.size(); ++i) {
            // Codes[i] gives the icon of button i, so Buttons and Codes must keep the same length
            // and order.
            Buttons[i]->setIcon(BarlineIcon(Codes[i]));
            Buttons[i]->setIconSize(QSize(36, 24));
        }
        layout->addWidget(box);
        layout->addStretch(1);
    }
    // The codes follow button order; "einfach" is 1 and "offen" is 0, so list order and code order
    // differ.
    inline static const std::vector<int> Codes = { 1, 0, 2, 3, 6 };

    void Fill() override { CheckValue(Buttons, Codes, Working.DefaultEndBarline()); }
    void ReadBack() override
    {
        // With no button checked, for example after Fill met code 4, the stored code is passed as
        // keep and written back as it was.
        Working.SetDefaultEndBarline(static_cast<uint8_t>(CheckedValue(Buttons, Codes, Working.DefaultEndBarline())));
    }

    std::vector<QRadioButton*> Buttons;
};

// "Akkordsymbole": how chord entry names B and H.
class TSUB_akkord_form : public TInputParamPage {
public:
    explicit TSUB_akkord_form(QWidget* parent)
        : TInputParamPage(parent)
    {
        setObjectName(QStringLiteral("SUB_akkord_form"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Label(this, QStringLiteral("Standardeinstellung für die Eingabe von Akkorden")));
        auto* box = new QGroupBox(this);
        auto* grid = new QGridLayout(box);
        const std::pair<const char*, QString> rows[] = { { "RHb", QStringLiteral("Hb") }, { "RBstattH", QStringLiteral("B statt H") },
            { "RBstattHb", QStringLiteral("B statt Hb") }, { "RStandard", QStringLiteral("wie Einstellung in Akkorddarstellung") } };
        const QString notes[] = { QStringLiteral("(europäische Gitarrenakkorde)"), QStringLiteral("(internationale Gitarrenakkorde)"),
            QStringLiteral("(Akkordbegleitung, ältere Gitarenakkorde)"), QStringLiteral("(standard)") };
        // rows and notes run in parallel, one grid row each: the button goes in column 0 and its
        // note in column 1.
        for (int i = 0; i < 4; ++i) {
            Buttons.push_back(WithName(new QRadioButton(rows[i].second, box), rows[i].first));
            grid->addWidget(Buttons.back(), i, 0);
            grid->addWidget(Label(box, notes[i]), i, 1);
        }
        layout->addWidget(box);
        layout->addStretch(1);
    }
    // The codes equal the button indices, from 0 for "Hb" up to 3 for the setting taken from the
    // chord display.
    inline static const std::vector<int> Codes = { 0, 1, 2, 3 };

    void Fill() override { CheckValue(Buttons, Codes, Working.ChordNaming()); }
    void ReadBack() override
    {
        // If no button is checked, the stored naming is kept.
        Working.SetChordNaming(static_cast<uint8_t>(CheckedValue(Buttons, Codes, Working.ChordNaming())));
    }

    std::vector<QRadioButton*> Buttons;
};

} // namespace

// Each small page copies only its own ranges of the stored set: { 1432, 3 } covers bytes 1432 to
// 1434, and the lyrics page has three ranges, one of them four bytes from LyricsBaseHeightOffset.
// The first number is the page's node, and false means the page does not fill the area.
void AddEntryPages(std::vector<TInputParamPageKind>& pages)
{
    AddSymbolPage(pages);
    pages.push_back(PageKind<TSUB_justierungform>(40, false, { { 1432, 3 } }));
    pages.push_back(PageKind<Tsub_liedtextform>(50, false,
        { { 1431, 1 }, { TParameterSet::LyricsBaseHeightOffset, 4 }, { 1437, 2 } }));
    pages.push_back(PageKind<TSUB_haeuserform>(61, false, { { 1430, 1 }, { 1435, 1 } }));
    pages.push_back(PageKind<TSUB_taktstrichForm>(62, false, { { 2033, 1 } }));
    pages.push_back(PageKind<TSUB_akkord_form>(70, false, { { 1436, 1 } }));
    AddEntryAidPages(pages);
    AddFormattingPages(pages);
}

} // namespace mvd
