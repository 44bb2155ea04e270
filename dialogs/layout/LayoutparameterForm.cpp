/*
 * Provides two dialogs. TLayoutparameterForm copies a layout's name, comment, auto-add flag and
 * list symbol from Record into its widgets in FormShow, and back in StoreValues. It also shows
 * read-only times and item counts, taken from Counted when that is set. TsystemzeilenabstandForm
 * finds one system line through LayoutIndex and LineItem and edits the extra distance of the staff
 * at StaffIndex. It shows that distance in whole points and stores it in tenths.
 */
#include "LayoutparameterForm.h"

#include "EditZahl.h"
#include "LayoutDialogParts.h"
#include "LayoutManagement.h"
#include "MixedControls.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace mvd {

namespace {

// Creates an empty named label that FormShow later fills with one read-only fact.
QLabel* ValueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// 214748364 × 10 = 2147483640, just under the int32 maximum 2147483647, so the multiply in
// StoreValues cannot overflow.
constexpr int32_t MaxCorrectionPoints = 214748364; // tenths still fit 32 bits

} // namespace

TLayoutparameterForm::TLayoutparameterForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("LayoutparameterForm"));
    setWindowTitle(QStringLiteral("Layout-Parameter"));
    auto* form = new QFormLayout;
    Layoutname = new QLineEdit(this);
    Layoutname->setObjectName(QStringLiteral("Layoutname"));
    // The 80-character limit matches the cut applied in FormShow and StoreValues.
    Layoutname->setMaxLength(80);
    Kommentar = new QPlainTextEdit(this);
    Kommentar->setObjectName(QStringLiteral("Kommentar"));
    Kommentar->setFixedHeight(70);
    Cautomatisch_nachtragen = new QCheckBox(QStringLiteral("Neue Takte automatisch anf\u00fcgen"), this);
    Cautomatisch_nachtragen->setObjectName(QStringLiteral("Cautomatisch_nachtragen"));
    ImagePicker1 = MakeListSymbolPicker(this);
    form->addRow(QStringLiteral("Name"), Layoutname);
    form->addRow(QStringLiteral("Kommentar:"), Kommentar);
    form->addRow(QString(), Cautomatisch_nachtragen);
    form->addRow(QStringLiteral("Symbol in Liste"), ImagePicker1);
    Body()->addLayout(form);
    auto* facts = new QGroupBox(this);
    auto* factsForm = new QFormLayout(facts);
    LZeit = ValueLabel("LZeit", facts);
    Erstellung = ValueLabel("Erstellung", facts);
    Aenderung = ValueLabel("Aenderung", facts);
    LNotenZeilenanzahl = ValueLabel("LNotenZeilenanzahl", facts);
    LTextZeilenanzahl = ValueLabel("LTextZeilenanzahl", facts);
    Ltaktanzahl = ValueLabel("Ltaktanzahl", facts);
    factsForm->addRow(QStringLiteral("ben\u00f6tigte Zeit:"), LZeit);
    factsForm->addRow(QStringLiteral("Erstellungszeitpunkt:"), Erstellung);
    factsForm->addRow(QStringLiteral("letzte \u00c4nderung:"), Aenderung);
    factsForm->addRow(QStringLiteral("Notenzeilenzahl:"), LNotenZeilenanzahl);
    factsForm->addRow(QStringLiteral("Textzeilenzahl:"), LTextZeilenanzahl);
    factsForm->addRow(QStringLiteral("Taktanzahl:"), Ltaktanzahl);
    Body()->addWidget(facts);
    setMinimumWidth(420);
}

void TLayoutparameterForm::FormShow()
{
    // The stored name is cut to 80 characters so it fits the edit's maximum length.
    Layoutname->setText(ToQString(Record.LayoutName.substr(0, 80)));
    std::vector<std::string> lines;
    // TextToMemo splits the stored comment into lines, and the edit shows them joined with
    // newlines. StoreValues reverses this through MemoToText.
    TextToMemo(Record.LayoutComment, lines);
    QStringList shown;
    for (const std::string& line : lines)
        shown << ToQString(line);
    Kommentar->setPlainText(shown.join(QLatin1Char('\n')));
    Cautomatisch_nachtragen->setChecked(Record.AutoAddBars() != 0);
    SetListSymbol(ImagePicker1, Record.TabImage());
    LZeit->setText(QString::fromStdString(WorkingTimeText(Record.EditSeconds)));
    Erstellung->setText(DateTimeText(Record.CreatedTime));
    Aenderung->setText(DateTimeText(Record.ChangedTime));
    // The counts come from Counted when set, otherwise from Record itself.
    const TLayoutCounts counts = CountLayoutItems(Counted ? *Counted : Record);
    LNotenZeilenanzahl->setText(QString::number(counts.SystemLines));
    LTextZeilenanzahl->setText(QString::number(counts.TextBlocks));
    Ltaktanzahl->setText(QString::number(counts.Bars));
}

bool TLayoutparameterForm::StoreValues()
{
    Record.LayoutName = FromQString(Layoutname->text()).substr(0, 80);
    std::vector<std::string> lines;
    for (const QString& line : Kommentar->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(FromQString(line));
    // The joined comment is cut to 111 characters of the stored string, after conversion.
    Record.LayoutComment = MemoToText(lines).substr(0, 111);
    Record.AutoAddBars() = Cautomatisch_nachtragen->isChecked() ? 1 : 0;
    Record.TabImage() = static_cast<uint8_t>(ListSymbol(ImagePicker1));
    // No field can be rejected, so OK always closes the dialog.
    return true;
}

TsystemzeilenabstandForm::TsystemzeilenabstandForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("systemzeilenabstandForm"));
    setWindowTitle(QStringLiteral("Systemzeilenabstand"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("zus\u00e4tzlicher Abstand von voriger Zeile"), this));
    Eabstand = new TEditZahl(this);
    Eabstand->setObjectName(QStringLiteral("Eabstand"));
    // The range is limited so that the tenths written in StoreValues still fit 32 bits. The
    // default is 0.
    PrepareNumberEdit(Eabstand, -MaxCorrectionPoints, MaxCorrectionPoints, 0);
    row->addWidget(Eabstand);
    row->addWidget(new QLabel(QStringLiteral("pt"), this));
    Body()->addLayout(row);
}

TSystemLine* TsystemzeilenabstandForm::Line() const
{
    // Each index is range-checked, so stale indices give nullptr instead of an out-of-range
    // access.
    if (LayoutIndex < 0 || LayoutIndex >= LayoutList().Count())
        return nullptr;
    TLayoutItemList& items = LayoutList()[LayoutIndex]->Items;
    if (LineItem < 0 || LineItem >= items.Count())
        return nullptr;
    return items[LineItem]->As<TSystemLine>();
}

bool TsystemzeilenabstandForm::FormShow()
{
    TSystemLine* line = Line();
    // A negative staff index, or an item that is not a system line, makes FormShow report false.
    if (!line || StaffIndex < 0)
        return false;
    // Staff entries are grown with default-constructed entries, so the chosen staff always has one
    // to show and later to store into.
    if (line->StaffEntries.size() < static_cast<size_t>(StaffIndex) + 1)
        line->StaffEntries.resize(static_cast<size_t>(StaffIndex) + 1);
    // The stored value is in tenths of a point and is shown in whole points. Integer division
    // drops the remainder, so 125 shows as 12, and OK then writes 120.
    Eabstand->SetValue(line->StaffEntries[static_cast<size_t>(StaffIndex)].DistanceCorrection / 10);
    return true;
}

bool TsystemzeilenabstandForm::StoreValues()
{
    TSystemLine* line = Line();
    // When the line or the staff entry is gone, the value is dropped and the dialog still closes.
    if (!line || line->StaffEntries.size() <= static_cast<size_t>(StaffIndex))
        return true;
    const auto whole = static_cast<int64_t>(Eabstand->GetValue());
    line->StaffEntries[static_cast<size_t>(StaffIndex)].DistanceCorrection
        = static_cast<int32_t>(std::clamp<int64_t>(whole, -MaxCorrectionPoints, MaxCorrectionPoints) * 10);
    return true;
}

} // namespace mvd
