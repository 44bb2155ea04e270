/*
 * Runs the print dialog. The constructor builds the printer, page range, copies, extra text and
 * settings groups. FormShow fills them from the printer service, the layout list and Request, and
 * StoreValues copies every control back into Request. The flag m_filling marks changes the code
 * makes itself, so that filling the printer box or selecting rows does not overwrite the stored
 * printer or the page range. PrintChosenOutput sends a request to a .prn file, the printer or a
 * PDF, and ShowPrintDialogAndPrint runs these steps in order: Request set, FormShow, exec, then
 * output only on mrOk.
 */
#include "DruckenDlg.h"

#include "EditZahl.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "OutputChoosers.h"
#include "PageBreaking.h"
#include "PageOutput.h"
#include "PrinterService.h"
#include "ProcessState.h"
#include "Settings.h"
#include "TargetFile.h"
#include "TextCodec.h"
#include "Work.h"
#include "WriteFailure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>

namespace mvd {

namespace {

// Each row keeps its layout's index in LayoutList under this role, so the index stays right after
// the rows are sorted.
constexpr int LayoutIndexRole = Qt::UserRole + 1;
constexpr int PagesColumn = 1;

// Names compare as text with case, page counts as numbers.
class TLayoutRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Sorts by the tree's current sort column, or column 0 without a tree. Page counts compare as
    // numbers, so 9 comes before 10, where text order would put "10" first.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == PagesColumn)
            return text(column).toLongLong() < other.text(column).toLongLong();
        // Case-sensitive text order, so for example "Zeta" sorts before "alpha".
        return text(column).compare(other.text(column), Qt::CaseSensitive) < 0;
    }
};

TEditZahl* WholeNumberEdit(const char* name, long double minimum, long double maximum, QWidget* parent)
{
    auto* edit = new TEditZahl(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // No decimals, so the edit holds whole numbers between the given bounds.
    edit->SetDecimals(0);
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    return edit;
}

// A number edit left empty counts as its design value.
int32_t NumberOf(TEditZahl* edit, int32_t designValue)
{
    // A blank or spaces-only edit gives designValue, so an empty "bis" field gives 999; otherwise
    // the edit's integer value is returned.
    return edit->text().trimmed().isEmpty() ? designValue : edit->GetIntValue();
}

QCheckBox* CheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

const TLayout* LayoutAt(int index)
{
    // Null for any index outside the list, negative ones included, so callers check before use.
    return index >= 0 && index < LayoutList().Count() ? LayoutList().Get(index) : nullptr;
}

// The first page number of a layout: its first page set-up's, else the
// parameter set's.
int FirstPageOf(const TLayout& layout)
{
    // Only the first page set-up item counts; later ones do not change the first page.
    for (const auto& item : layout.Items)
        if (item->Kind == ItemPageSetup)
            return item->As<TPageSetup>()->FirstPage;
    return DefaultPageSetup().FirstPage;
}

int LastPageOf(const TLayout& layout)
{
    // For example, first page 5 with 3 pages gives 7; a layout with no pages gives its first page
    // minus one.
    return FirstPageOf(layout) + CountPages(layout.Items) - 1;
}

} // namespace

// Builds the controls in a grid: the printer group across the top, the page range on the left, and
// copies, extra text and settings stacked on the right, with the output boxes in the bottom row.
// It then sets the design values and wires the signals.
TDruckenDlg::TDruckenDlg(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("DruckenDlg"));
    setWindowTitle(QStringLiteral("Drucken"));
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);

    auto* printer = new QGroupBox(QStringLiteral(" Drucker "), this);
    auto* printerGrid = new QGridLayout(printer);
    LName = new QLabel(QStringLiteral("Name:"), printer);
    CDruckername = new QComboBox(printer);
    CDruckername->setObjectName(QStringLiteral("CDruckername"));
    CDruckername->setMinimumWidth(260);
    BEigenschaften = new QPushButton(QStringLiteral("Eigenschaften"), printer);
    BEigenschaften->setObjectName(QStringLiteral("BEigenschaften"));
    // Plain text, so a printer's status, type or location is shown as written and never read as
    // markup.
    const auto dataLabel = [printer](const char* name) {
        auto* label = new QLabel(printer);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    LStatusText = dataLabel("LStatusText");
    LTypText = dataLabel("LTypText");
    LOrtText = dataLabel("LOrtText");
    printerGrid->addWidget(LName, 0, 0);
    printerGrid->addWidget(CDruckername, 0, 1);
    printerGrid->addWidget(BEigenschaften, 0, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("Status:"), printer), 1, 0);
    printerGrid->addWidget(LStatusText, 1, 1, 1, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("Typ:"), printer), 2, 0);
    printerGrid->addWidget(LTypText, 2, 1, 1, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("Ort:"), printer), 3, 0);
    printerGrid->addWidget(LOrtText, 3, 1, 1, 2);
    printerGrid->setColumnStretch(1, 1);
    grid->addWidget(printer, 0, 0, 1, 2);

    auto* range = new QGroupBox(QStringLiteral(" Seitenbereich "), this);
    auto* rangeGrid = new QGridLayout(range);
    LVLayouts = new QTreeWidget(range);
    LVLayouts->setObjectName(QStringLiteral("LVLayouts"));
    LVLayouts->setRootIsDecorated(false);
    LVLayouts->setColumnCount(2);
    LVLayouts->setHeaderLabels({ QStringLiteral("Layoutname"), QStringLiteral("Seiten") });
    LVLayouts->setColumnWidth(0, 220);
    // Clickable headers send sectionClicked to SortByColumn. The tree's own sorting stays off, so
    // the rows keep the order they were last sorted into.
    LVLayouts->header()->setSectionsClickable(true);
    // Several layouts can be printed at once; PDF output narrows this to single selection.
    LVLayouts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVLayouts->setMinimumHeight(130);
    BAktLayoutAusw = new QPushButton(QStringLiteral("aktuelles Layout ausw\u00e4hlen"), range);
    BAktLayoutAusw->setObjectName(QStringLiteral("BAktLayoutAusw"));
    BAlleLayoutsAusw = new QPushButton(QStringLiteral("alle Layouts ausw\u00e4hlen"), range);
    BAlleLayoutsAusw->setObjectName(QStringLiteral("BAlleLayoutsAusw"));
    EVonSeitenzahl = WholeNumberEdit("EVonSeitenzahl", -99999, 99999, range);
    EBisSeitenzahl = WholeNumberEdit("EBisSeitenzahl", -99999, 99999, range);
    XUngradeSeiten = CheckBox("XUngradeSeiten", QStringLiteral("ungerade Seiten"), range);
    XGradeSeiten = CheckBox("XGradeSeiten", QStringLiteral("gerade Seiten"), range);
    rangeGrid->addWidget(LVLayouts, 0, 0, 1, 4);
    rangeGrid->addWidget(BAktLayoutAusw, 1, 0, 1, 2);
    rangeGrid->addWidget(BAlleLayoutsAusw, 1, 2, 1, 2);
    rangeGrid->addWidget(new QLabel(QStringLiteral("von Seite"), range), 2, 0);
    rangeGrid->addWidget(EVonSeitenzahl, 2, 1);
    rangeGrid->addWidget(new QLabel(QStringLiteral("bis"), range), 2, 2);
    rangeGrid->addWidget(EBisSeitenzahl, 2, 3);
    rangeGrid->addWidget(XUngradeSeiten, 3, 0, 1, 2);
    rangeGrid->addWidget(XGradeSeiten, 3, 2, 1, 2);
    grid->addWidget(range, 1, 0, 3, 1);

    auto* copies = new QGroupBox(QStringLiteral(" Kopien "), this);
    auto* copiesGrid = new QGridLayout(copies);
    LAnzahl = new QLabel(QStringLiteral("Anzahl:"), copies);
    SKopienanzahl = new QSpinBox(copies);
    SKopienanzahl->setObjectName(QStringLiteral("SKopienanzahl"));
    SKopienanzahl->setRange(1, 999);
    XNachSeitennrSort = CheckBox("XNachSeitennrSort", QStringLiteral("nach Seitennummer sortiert"), copies);
    copiesGrid->addWidget(LAnzahl, 0, 0);
    copiesGrid->addWidget(SKopienanzahl, 0, 1);
    copiesGrid->addWidget(XNachSeitennrSort, 1, 0, 1, 2);
    grid->addWidget(copies, 1, 1);

    auto* extra = new QGroupBox(QStringLiteral(" Zusatztext "), this);
    auto* extraGrid = new QGridLayout(extra);
    EHintergrundtext = new QLineEdit(extra);
    EHintergrundtext->setObjectName(QStringLiteral("EHintergrundtext"));
    XDurchlTaktzEinbl = CheckBox("XDurchlTaktzEinbl", QStringLiteral("Durchlaufende Taktz\u00e4hlung einblenden"), extra);
    extraGrid->addWidget(new QLabel(QStringLiteral("Hintergrundtext:"), extra), 0, 0);
    extraGrid->addWidget(EHintergrundtext, 0, 1);
    extraGrid->addWidget(XDurchlTaktzEinbl, 1, 0, 1, 2);
    grid->addWidget(extra, 2, 1);

    auto* settings = new QGroupBox(QStringLiteral(" Einstellungen "), this);
    auto* settingsGrid = new QGridLayout(settings);
    SSkalierung = new QSpinBox(settings);
    SSkalierung->setObjectName(QStringLiteral("SSkalierung"));
    SSkalierung->setRange(1, 1000);
    SSkalierung->setSuffix(QStringLiteral(" %"));
    EVerschiebhoriz = WholeNumberEdit("EVerschiebhoriz", -9999, 9999, settings);
    EVerschiebVertik = WholeNumberEdit("EVerschiebVertik", -9999, 9999, settings);
    settingsGrid->addWidget(new QLabel(QStringLiteral("Skalierung:"), settings), 0, 0);
    settingsGrid->addWidget(SSkalierung, 0, 1, 1, 3);
    settingsGrid->addWidget(new QLabel(QStringLiteral("Verschiebung:"), settings), 1, 0);
    settingsGrid->addWidget(new QLabel(QStringLiteral("horizontal:"), settings), 1, 1);
    settingsGrid->addWidget(EVerschiebhoriz, 1, 2);
    settingsGrid->addWidget(new QLabel(QStringLiteral("vertikal:"), settings), 2, 1);
    settingsGrid->addWidget(EVerschiebVertik, 2, 2);
    grid->addWidget(settings, 3, 1);

    auto* outputs = new QHBoxLayout;
    check_AusgabeInDatei = CheckBox("check_AusgabeInDatei", QStringLiteral("Ausgabe in Datei"), this);
    check_ausgabePDF = CheckBox("check_ausgabePDF", QStringLiteral("Ausgabe als PDF"), this);
    outputs->addWidget(check_AusgabeInDatei);
    outputs->addWidget(check_ausgabePDF);
    outputs->addStretch(1);
    grid->addLayout(outputs, 4, 0, 1, 2);

    // The design values.
    EVonSeitenzahl->SetValue(1);
    EBisSeitenzahl->SetValue(999);
    XUngradeSeiten->setChecked(true);
    XGradeSeiten->setChecked(true);
    SKopienanzahl->setValue(1);
    SSkalierung->setValue(100);
    EVerschiebhoriz->SetValue(0);
    EVerschiebVertik->SetValue(0);

    // Clearing and refilling the box in FormShow changes its index. While m_filling is set, those
    // changes do not reach PrinterChanged and so do not overwrite the stored printer.
    connect(CDruckername, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            PrinterChanged();
    });
    connect(BEigenschaften, &QPushButton::clicked, this, [this] {
        // Does nothing while no printer is listed, which is index -1.
        if (CDruckername->currentIndex() >= 0)
            EditPrinterProperties(this, CDruckername->currentText());
    });
    connect(LVLayouts->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
    connect(LVLayouts, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(BAktLayoutAusw, &QPushButton::clicked, this, [this] { SelectCurrentLayout(); });
    connect(BAlleLayoutsAusw, &QPushButton::clicked, this, [this] {
        // Under PDF output only one row may be selected, so the button is ignored there.
        if (LVLayouts->selectionMode() == QAbstractItemView::SingleSelection)
            return;
        LVLayouts->selectAll();
    });
    connect(check_AusgabeInDatei, &QCheckBox::toggled, this, [this] { FileChanged(); });
    connect(check_ausgabePDF, &QCheckBox::toggled, this, [this] { PdfChanged(); });
}

void TDruckenDlg::FormShow()
{
    // Held for the whole fill, so no signal below stores a printer or refills the page range; the
    // status is shown once at the end.
    m_filling = true;
    CDruckername->clear();
    TPrinterService& service = PrinterService();
    for (const std::string& name : service.Printers())
        CDruckername->addItem(QString::fromStdString(name));
    QString current = SelectedPrinter();
    // Uses the stored printer if it is still listed, else the service's default. A stored queue
    // that has gone falls back to the default, and a default that is not listed either falls to
    // row 0, or to -1 when there are no printers.
    if (current.isEmpty() || CDruckername->findText(current) < 0)
        current = QString::fromStdString(service.DefaultPrinter());
    const int index = CDruckername->findText(current);
    CDruckername->setCurrentIndex(index >= 0 ? index : (CDruckername->count() > 0 ? 0 : -1));
    FillLayouts();
    // With m_filling set, the current layout is selected but the range keeps the design values.
    SelectCurrentLayout();
    check_AusgabeInDatei->setChecked(Request.ToFile != 0);
    check_ausgabePDF->setChecked(Request.AsPdf != 0);
    // FileChanged runs before PdfChanged: a ticked file box disables the PDF box first, and
    // PdfChanged may then cut the selection down to one layout.
    FileChanged();
    PdfChanged();
    // "bis" 999 stands for the layout's end: a longer layout shows its last
    // page, so that the range the dialog opens with leaves no page out.
    if (const std::vector<int> chosen = SelectedLayouts(); chosen.size() == 1)
        if (const TLayout* layout = LayoutAt(chosen.front()))
            EBisSeitenzahl->SetValue(std::max(NumberOf(EBisSeitenzahl, 999), LastPageOf(*layout)));
    m_filling = false;
    // The status is shown only now, after the printer box has its final index.
    DruckerStatus();
}

void TDruckenDlg::DruckerStatus()
{
    const bool any = CDruckername->currentIndex() >= 0;
    // Properties need a listed printer and are off under PDF output.
    BEigenschaften->setEnabled(any && !check_ausgabePDF->isChecked());
    if (!any) {
        LStatusText->clear();
        LTypText->clear();
        LOrtText->clear();
        return;
    }
    const std::string queue = CDruckername->currentText().toStdString();
    TPrinterService& service = PrinterService();
    // Status, type and location are all asked of the service by the queue name shown in the box.
    LStatusText->setText(QString::fromStdString(QueueStatusText(service.Jobs(queue))));
    const TPrinterDetails details = service.Details(queue);
    LTypText->setText(QString::fromStdString(details.MakeAndModel));
    LOrtText->setText(QString::fromStdString(details.Location));
}

void TDruckenDlg::PrinterChanged()
{
    // The choice holds at once, whatever button closes the dialog.
    SelectedPrinter() = CDruckername->currentText();
    DruckerStatus();
}

void TDruckenDlg::FillLayouts()
{
    // Old rows go first. Then each layout gets one row, in list order, with its page count from
    // CountPages.
    LVLayouts->clear();
    const TLayoutList& layouts = LayoutList();
    for (int i = 0; i < layouts.Count(); ++i) {
        auto* row = new TLayoutRow(LVLayouts);
        row->setData(0, LayoutIndexRole, i);
        row->setText(0, ToQString(layouts[i]->LayoutName));
        row->setText(PagesColumn, QString::number(CountPages(layouts[i]->Items)));
        row->setTextAlignment(PagesColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TDruckenDlg::SelectCurrentLayout()
{
    // A negative current layout falls back to layout 0; if no row carries the wanted index,
    // nothing is selected.
    const int wanted = Cursor.CurrentLayout >= 0 ? Cursor.CurrentLayout : 0;
    // The caller's flag is saved and restored, so this call leaves it as it found it.
    const bool filling = m_filling;
    // Showing the dialog keeps "1" and "999" (or the last page of a longer
    // layout); the button fills the range.
    m_filling = m_filling || !isVisible();
    // When the dialog is hidden or filling, the selection signals from these steps fill nothing.
    // When it is visible and not filling, as from the button, they fill the range at once. The
    // closing call then decides with the caller's restored flag.
    LVLayouts->clearSelection();
    for (int i = 0; i < LVLayouts->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LVLayouts->topLevelItem(i);
        if (row->data(0, LayoutIndexRole).toInt() == wanted) {
            LVLayouts->setCurrentItem(row);
            row->setSelected(true);
            LVLayouts->scrollToItem(row);
            break;
        }
    }
    m_filling = filling;
    SelectionChanged();
}

void TDruckenDlg::SelectionChanged()
{
    const QList<QTreeWidgetItem*> rows = LVLayouts->selectedItems();
    // Range controls are usable with zero or one row selected; with two or more they are disabled
    // and keep their values.
    const bool single = rows.size() <= 1;
    for (QWidget* control : std::initializer_list<QWidget*> {
             EVonSeitenzahl, EBisSeitenzahl, XUngradeSeiten, XGradeSeiten })
        control->setEnabled(single);
    // The range is taken from a row only when exactly one row is selected and the code is not
    // filling controls itself.
    if (m_filling || rows.size() != 1)
        return;
    FillRangeFromRow(rows.front()->data(0, LayoutIndexRole).toInt());
}

void TDruckenDlg::FillRangeFromRow(int layoutIndex)
{
    const TLayout* layout = LayoutAt(layoutIndex);
    // Nothing changes for an index outside the layout list.
    if (!layout)
        return;
    EVonSeitenzahl->SetValue(FirstPageOf(*layout));
    EBisSeitenzahl->SetValue(LastPageOf(*layout));
}

void TDruckenDlg::SortByColumn(int column)
{
    // A second click on the same column, while it is ascending, turns it descending; any other
    // click sorts ascending. Column 1 clicked three times gives ascending, descending, ascending.
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    m_sortColumn = column;
    LVLayouts->sortItems(column, m_sortOrder);
}

std::vector<int> TDruckenDlg::SelectedLayouts() const
{
    std::vector<int> layouts;
    for (int i = 0; i < LVLayouts->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = LVLayouts->topLevelItem(i);
        // Indexes come in the displayed order of the rows, which after sorting can differ from
        // list order.
        if (row->isSelected())
            layouts.push_back(row->data(0, LayoutIndexRole).toInt());
    }
    return layouts;
}

void TDruckenDlg::FileChanged()
{
    // Output to a file excludes PDF. The PDF box keeps its tick, and StoreValues then drops it.
    check_ausgabePDF->setEnabled(!check_AusgabeInDatei->isChecked());
}

void TDruckenDlg::PdfChanged()
{
    const bool pdf = check_ausgabePDF->isChecked();
    // PDF output disables the printer choice, file output and copies. Leaving PDF only restores
    // multiple selection; rows unselected under PDF stay unselected.
    for (QWidget* control : std::initializer_list<QWidget*> {
             LName, CDruckername, check_AusgabeInDatei, LAnzahl, SKopienanzahl, XNachSeitennrSort })
        control->setEnabled(!pdf);
    BEigenschaften->setEnabled(!pdf && CDruckername->currentIndex() >= 0);
    if (!pdf) {
        LVLayouts->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return;
    }
    // A PDF takes one copy without collation.
    SKopienanzahl->setValue(1);
    XNachSeitennrSort->setChecked(false);
    // One layout goes into a PDF: the row in focus, else the first selected.
    const QList<QTreeWidgetItem*> rows = LVLayouts->selectedItems();
    QTreeWidgetItem* keep = LVLayouts->currentItem();
    if (!keep || !keep->isSelected())
        keep = rows.isEmpty() ? nullptr : rows.front();
    const bool filling = m_filling;
    // Set while the selection is narrowed, so the intermediate signals do not fill the range. If a
    // row was kept, the final SelectionChanged fills the range from it unless the caller is
    // filling.
    m_filling = true;
    LVLayouts->setSelectionMode(QAbstractItemView::SingleSelection);
    LVLayouts->clearSelection();
    if (keep) {
        LVLayouts->setCurrentItem(keep);
        keep->setSelected(true);
    }
    m_filling = filling;
    SelectionChanged();
}

bool TDruckenDlg::StoreValues()
{
    // Built on a copy, so fields without a control here keep the values Request already had; the
    // method always returns true.
    TPrintRequest r = Request;
    r.FromPage = NumberOf(EVonSeitenzahl, 1);
    r.ToPage = NumberOf(EBisSeitenzahl, 999);
    r.EvenPages = XGradeSeiten->isChecked() ? 1 : 0;
    r.OddPages = XUngradeSeiten->isChecked() ? 1 : 0;
    r.Copies = SKopienanzahl->value();
    r.Collate = XNachSeitennrSort->isChecked() ? 1 : 0;
    r.WatermarkText = FromQString(EHintergrundtext->text());
    r.RunningCount = XDurchlTaktzEinbl->isChecked();
    r.ToFile = check_AusgabeInDatei->isChecked() ? 1 : 0;
    // Both boxes ticked give ToFile 1 and AsPdf 0: file output wins.
    r.AsPdf = check_ausgabePDF->isChecked() && !r.ToFile ? 1 : 0;
    r.Scale = SSkalierung->value();
    r.ShiftX = NumberOf(EVerschiebhoriz, 0);
    r.ShiftY = NumberOf(EVerschiebVertik, 0);
    // An empty selection gives an empty list.
    r.Layouts = SelectedLayouts();
    Request = r;
    // The queue shown is the queue that prints, also the one the dialog
    // chose itself (no printer chosen before, or none by default).
    if (CDruckername->currentIndex() >= 0)
        SelectedPrinter() = CDruckername->currentText();
    return true;
}

bool PrintChosenOutput(TScoreViewContext& view, TPrintRequest request)
{
    // The request is a copy, so the file name set here never reaches the caller. Output to a file
    // asks for a .prn name and returns false when none is chosen.
    if (request.ToFile) {
        TFileChoice choice;
        choice.Mode = TFileChoice::SaveFile;
        choice.Title = "Ausdruck in Datei";
        choice.Folder = OutputFolder(Settings.Folders[4]);
        choice.ProposedName = OutputFileName(".prn");
        choice.DefaultSuffix = "prn";
        request.FileName = AskForFile(choice);
        if (request.FileName.empty())
            return false;
        return PrintPages(view, request, 0);
    }
    request.FileName.clear();
    // Printer output runs with an empty file name and the same third argument, 0, as file output.
    if (!request.AsPdf)
        return PrintPages(view, request, 0);

    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Speichern als PDF";
    choice.Filter = "PDF-Datei (*.pdf)";
    choice.Folder = OutputFolder(Settings.Folders[4]);
    choice.ProposedName = OutputFileName(".pdf");
    choice.DefaultSuffix = "pdf";
    const std::string path = AskForFile(choice);
    // No path chosen: nothing is printed and false is returned.
    if (path.empty())
        return false;
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    // A folder under the name is no file to replace: nothing is asked.
    const bool replaces = info.exists() && !info.isDir();
    // Declining the question ends without printing.
    if (replaces
        && !MainWindowHooks().AskYesNo("Datei existiert bereits! \xDC"
                                       "berschreiben?"))
        return false;
    // The old file stays until the new one is complete (the PDF is written
    // under a temporary name and renamed); whether it can be replaced is
    // known before the job starts.
    TTargetFile probe(file);
    const bool created = probe.Create();
    probe.Discard();
    // An existing file that is not writable counts as locked, even when the probe succeeded.
    const bool locked = replaces && !info.isWritable();
    if (!created || locked) {
        // The reason the system or the file gave, and none guessed where
        // neither gave one.
        const std::string reason = !probe.Failure().empty() || !locked
            ? probe.Failure()
            : "Die Datei " + QuotedPath(path) + " ist schreibgesch\xFCtzt.";
        const std::string lead = replaces ? std::string("Datei kann nicht \xFC"
                                                        "berschrieben werden.")
                                          : std::string("PDF-Datei kann nicht angelegt werden.");
        MainWindowHooks().ShowMessage(reason.empty() ? lead : lead + " " + reason);
        return false;
    }
    // The PDF printer gets the target file before PrintPages runs with third argument 1.
    PdfPrinter().FileName = file;
    return PrintPages(view, request, 1);
}

bool ShowPrintDialogAndPrint(QWidget* parent, TScoreViewContext& view, TPrintRequest request)
{
    // The request moves into the dialog, and FormShow fills the controls before exec. Output
    // starts only when the dialog ends with mrOk, and it uses the Request the dialog holds at that
    // point.
    TDruckenDlg dialog(parent);
    dialog.Request = std::move(request);
    dialog.FormShow();
    if (dialog.exec() != mrOk)
        return false;
    return PrintChosenOutput(view, dialog.Request);
}

} // namespace mvd
