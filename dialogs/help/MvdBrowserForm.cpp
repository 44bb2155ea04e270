/*
 * Builds the works browser and the category editor. The browser's scan is driven by a
 * zero-interval timer. StartbtnClick resets the lists and starts m_scan. Each ScanStep advances
 * the scan once and turns a newly read file into rows. EndScan stops the timer, shows the totals,
 * re-sorts the lists and replaces the category list with the categories the scan found. Every row
 * keeps its file's scan index under FileRole, which loadbtnClick turns back into ResultPath and
 * ResultLayout. TKatForm shows Categories in a grid and writes them back in on-screen row order.
 */
#include "MvdBrowserForm.h"

#include "Hooks.h"
#include "TextCodec.h"
#include "TextRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mvd {

namespace {

// Item data role holding the file's index in the scan's Files(); layout rows also encode the
// layout position in it.
constexpr int FileRole = Qt::UserRole + 1;

// How a column compares when its header is clicked.
enum TColumnKind { ByText = 0, ByDate = 1, ByNumber = 2 };
// Dynamic property on each list holding one TColumnKind per column; MakeList sets it and
// TBrowserItem reads it while sorting.
const char* const KindsProperty = "columnKinds";

// Text that is not a valid dd.MM.yyyy date, such as an empty cell, sorts as 1 January of year 1,
// before every real date.
QDate DateOfText(const QString& text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? date : QDate(1, 1, 1); // empty: the earliest
}

class TBrowserItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares by the tree's current sort column, using that column's kind from KindsProperty. A
    // column past the kinds list, or an item outside a tree, falls back to case-insensitive text.
    // Example: 12.01.2019 sorts before 05.03.2020 as a date, although it would sort after it as
    // text.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const QTreeWidget* tree = treeWidget();
        const int column = tree ? tree->sortColumn() : 0;
        const QList<QVariant> kinds = tree ? tree->property(KindsProperty).toList() : QList<QVariant>();
        const int kind = column < kinds.size() ? kinds[column].toInt() : ByText;
        const QString a = text(column);
        const QString b = other.text(column);
        if (kind == ByDate)
            return DateOfText(a) < DateOfText(b);
        if (kind == ByNumber)
            return StrToIntRounded(a.toStdString()) < StrToIntRounded(b.toStdString());
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};

// Creates a flat, read-only list with single whole-row selection. Its clickable header is wired to
// SortList in the constructor. kinds should give one TColumnKind per caption; any column without a
// kind sorts as text.
QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& captions, const QList<QVariant>& kinds)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setColumnCount(static_cast<int>(captions.size()));
    list->setHeaderLabels(captions);
    list->header()->setSectionsClickable(true);
    list->setProperty(KindsProperty, kinds);
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8;"
                                       " border-bottom: 1px solid #d8d8d8; }"));
    return list;
}

// Turns a path in the local 8-bit file name encoding into display text; StartbtnClick hands the
// path back to the scan with the matching encodeName.
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString VoiceDate(int32_t day) { return QString::fromStdString(DayNumberText(day)); }

} // namespace

TMvdBrowserForm::TMvdBrowserForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("MvdBrowserForm"));
    setWindowTitle(QStringLiteral("MELVARD Browser"));

    auto* top = new QGridLayout;
    auto* baseLabel = new QLabel(QStringLiteral("Basispfad"), this);
    baseLabel->setObjectName(QStringLiteral("Label1"));
    Epfad = new QLineEdit(this);
    Epfad->setObjectName(QStringLiteral("Epfad"));
    SpeedButton1 = new QPushButton(QStringLiteral("..."), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Ordner w\u00e4hlen"));
    Csub = new QCheckBox(QStringLiteral("Unterverzeichnisse einschliessen"), this);
    Csub->setObjectName(QStringLiteral("Csub"));
    Csub->setChecked(true);
    Startbtn = new QPushButton(QStringLiteral("Start"), this);
    Startbtn->setObjectName(QStringLiteral("Startbtn"));
    Startbtn->setToolTip(QStringLiteral("Starten der Datensammlung"));
    stopbtn = new QPushButton(QStringLiteral("Stop"), this);
    stopbtn->setObjectName(QStringLiteral("stopbtn"));
    top->addWidget(baseLabel, 0, 0);
    top->addWidget(Epfad, 0, 1);
    top->addWidget(SpeedButton1, 0, 2);
    top->addWidget(Csub, 1, 1);
    // The stop button stands where the start button is.
    top->addWidget(Startbtn, 0, 3);
    // FormShow hides the stop button, and StartbtnClick and EndScan swap the two, so only one of
    // them shows at a time.
    top->addWidget(stopbtn, 0, 3);
    Body()->addLayout(top);

    auto* counters = new QHBoxLayout;
    // Adds a caption label and a value label starting at 0 to the counter row, and returns the
    // value label so it can be updated later.
    const auto counter = [this, counters](const QString& caption, const char* name) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
        auto* value = new QLabel(QStringLiteral("0"), this);
        value->setObjectName(QString::fromLatin1(name));
        counters->addWidget(label);
        counters->addWidget(value);
        counters->addSpacing(16);
        return value;
    };
    Ldateien = counter(QStringLiteral("Dateien (Werke)"), "Ldateien");
    Lstimmen = counter(QStringLiteral("Stimmen"), "Lstimmen");
    Llayouts = counter(QStringLiteral("Layouts"), "Llayouts");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0..1 at value 0 shows an empty bar until ScanStep learns how many files there
    // are.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    counters->addWidget(ProgressBar1, 1);
    Body()->addLayout(counters);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both Layoutview columns sort as text.
    const QList<QVariant> text2 = { ByText, ByText };
    werkview = MakeList(this, "werkview",
        { QStringLiteral("Name"), QStringLiteral("Datei"), QStringLiteral("Ordner"), QStringLiteral("\u00c4nderung"),
            QStringLiteral("Stimmenzahl"), QStringLiteral("Layoutzahl") },
        { ByText, ByText, ByText, ByDate, ByNumber, ByNumber });
    stimmeview = MakeList(this, "stimmeview",
        { QStringLiteral("Name"), QStringLiteral("Instrument"), QStringLiteral("Erstellung"),
            QStringLiteral("\u00c4nderung"), QStringLiteral("Taktzahl"), QStringLiteral("Werk") },
        { ByText, ByText, ByDate, ByDate, ByNumber, ByText });
    Layoutview = MakeList(this, "Layoutview", { QStringLiteral("Name"), QStringLiteral("Werk") }, text2);
    katstimmeview = MakeList(this, "katstimmeview",
        { QStringLiteral("Name"), QStringLiteral("Kategorien"), QStringLiteral("Erstellung"),
            QStringLiteral("\u00c4nderung"), QStringLiteral("Taktzahl"), QStringLiteral("Werk") },
        { ByText, ByText, ByDate, ByDate, ByNumber, ByText });
    // Filled from Categories by FormShow and replaced after each scan. Its selected entry decides
    // which voices AddRows copies into katstimmeview.
    katliste = new QListWidget(this);
    katliste->setObjectName(QStringLiteral("katliste"));
    auto* katPage = new QSplitter(this);
    katPage->setObjectName(QStringLiteral("TabKategorie"));
    katPage->addWidget(katliste);
    katPage->addWidget(katstimmeview);
    katPage->setStretchFactor(1, 1);
    // An empty page; FormShow hides this tab (index 4).
    auto* searchPage = new QWidget(this);
    searchPage->setObjectName(QStringLiteral("TabSuche"));
    PageControl1->addTab(werkview, QStringLiteral("Werke"));
    PageControl1->addTab(stimmeview, QStringLiteral("Stimmen"));
    PageControl1->addTab(Layoutview, QStringLiteral("Layouts"));
    PageControl1->addTab(katPage, QStringLiteral("Kategorie"));
    PageControl1->addTab(searchPage, QStringLiteral("Suche"));
    PageControl1->setMinimumSize(860, 360);
    Body()->addWidget(PageControl1, 1);

    loadbtn = new QPushButton(QStringLiteral("\u00d6ffnen"), this);
    loadbtn->setObjectName(QStringLiteral("loadbtn"));
    BitBtn1 = new QPushButton(QStringLiteral("Exportieren in Zwischenablage"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    ButtonRow()->insertWidget(0, loadbtn);
    ButtonRow()->insertWidget(1, BitBtn1);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("ScanTimer"));
    // A zero interval fires on every turn of the event loop, so ScanStep runs again and again
    // without blocking input; Scanning reports whether this timer is active.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] { ScanStep(); });
    connect(Startbtn, &QPushButton::clicked, this, [this] { StartbtnClick(); });
    connect(stopbtn, &QPushButton::clicked, this, [this] { stopbtnClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(loadbtn, &QPushButton::clicked, this, [this] { loadbtnClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Header clicks sort all four lists, but SortList remembers the column only for the first
    // three.
    for (QTreeWidget* list : { werkview, stimmeview, Layoutview, katstimmeview })
        connect(list->header(), &QHeaderView::sectionClicked, this, [this, list](int column) { SortList(list, column); });
}

void TMvdBrowserForm::FormShow()
{
    // Hides the empty search tab and opens on the voices tab.
    PageControl1->setTabVisible(4, false);
    PageControl1->setCurrentIndex(1);
    // A work without a file of its own starts in the works folder.
    std::string base = WorksFolder;
    const size_t slash = WorkPath.find_last_of('/');
    const QString name = QString::fromStdString(slash == std::string::npos ? WorkPath : WorkPath.substr(slash + 1)).toUpper();
    // The open work's folder becomes the base path only when the path has a folder part and its
    // uppercased file name is neither ANONYMUS nor ANONYMUS.MVD. Otherwise the works folder is
    // used. Example: /data/werke/Suite.mvd gives /data/werke/.
    if (!WorkPath.empty() && name != QStringLiteral("ANONYMUS") && name != QStringLiteral("ANONYMUS.MVD")
        && slash != std::string::npos)
        base = WorkPath.substr(0, slash + 1);
    Epfad->setText(PathText(base));
    stopbtn->hide();
    // -1 means no column has been chosen yet; EndScan then sorts that list by column 0.
    m_sortWerk = m_sortStimme = m_sortLayout = -1;
    katliste->clear();
    // The configured categories are offered until a scan replaces them with the ones it found.
    for (const std::string& name : Categories)
        katliste->addItem(ToQString(name));
    Ldateien->setText(QStringLiteral("0"));
    Lstimmen->setText(QStringLiteral("0"));
    Llayouts->setText(QStringLiteral("0"));
}

bool TMvdBrowserForm::Scanning() const { return m_timer->isActive(); }

void TMvdBrowserForm::StartbtnClick()
{
    if (Scanning())
        return; // one scan at a time
    QApplication::setOverrideCursor(Qt::WaitCursor);
    stopbtn->show();
    Startbtn->hide();
    Startbtn->setEnabled(false);
    SpeedButton1->setEnabled(false);
    // Sorting is switched off while rows arrive, so each new row is appended in scan order;
    // EndScan sorts each list once at the end.
    for (QTreeWidget* list : { werkview, stimmeview, Layoutview, katstimmeview }) {
        list->setSortingEnabled(false);
        list->clear();
    }
    // The totals and the found categories start again for each scan.
    m_voices = m_layouts = 0;
    m_found.clear();
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    // The base path goes to the scan in the local 8-bit file name encoding, together with the
    // subfolder choice.
    m_scan.Start(QFile::encodeName(Epfad->text()).toStdString(), Csub->isChecked());
    m_timer->start();
}

void TMvdBrowserForm::SpeedButton1Click()
{
    if (Scanning())
        return;
    TFileChoice choice;
    choice.Mode = TFileChoice::PickFolder;
    choice.Title = "Basispfad w\xC3\xA4hlen";
    choice.Folder = QFile::encodeName(Epfad->text()).toStdString();
    const std::string folder = AskForFile(choice);
    // An empty answer keeps the old path; a scan starts in either case.
    if (!folder.empty())
        Epfad->setText(PathText(folder));
    StartbtnClick();
}

void TMvdBrowserForm::stopbtnClick()
{
    // Stopping ends the scan at once, and rows added so far stay in the lists.
    if (Scanning()) {
        m_scan.Stop();
        EndScan();
    }
}

void TMvdBrowserForm::ScanStep()
{
    // Detects the step in which the file list becomes known, and sizes the progress bar and the
    // file count from it just that once.
    const bool wasListed = m_scan.Listed();
    const size_t before = m_scan.NextFile();
    const bool more = m_scan.Step();
    if (!wasListed && m_scan.Listed()) {
        const int count = static_cast<int>(m_scan.Files().size());
        ProgressBar1->setRange(0, std::max(count, 1));
        Ldateien->setText(QString::number(count));
    }
    // When the step moved the file cursor, the file at the old position gets its rows and the bar
    // shows the new position. Example: NextFile going from 4 to 5 adds the rows of Files()[4] and
    // sets the bar to 5.
    if (m_scan.NextFile() > before) {
        AddRows(m_scan.Files()[before], static_cast<int>(before));
        ProgressBar1->setValue(static_cast<int>(m_scan.NextFile()));
    }
    // When Step reports nothing more, the bar is filled and the scan is wound up.
    if (!more) {
        ProgressBar1->setValue(ProgressBar1->maximum());
        EndScan();
    }
}

void TMvdBrowserForm::AddRows(const TBrowsedWork& file, int index)
{
    // A file that was not read gets no rows; the rows of other files still carry their own
    // position in Files().
    if (!file.Read)
        return;
    const QString path = PathText(file.Path);
    auto* work = new TBrowserItem(werkview,
        { ToQString(file.Title), PathText(file.FileName), PathText(file.Folder),
            QString::fromStdString(FileDateText(file.Modified)), QString::number(file.Voices.size()),
            QString::number(file.Layouts.size()) });
    work->setData(0, FileRole, index);
    const QListWidgetItem* chosen = katliste->currentItem();
    // The filter is whatever katliste has selected at the moment this file is added. With nothing
    // selected, no voice goes into katstimmeview.
    const QString category = chosen && chosen->isSelected() ? chosen->text() : QString();
    for (const TBrowsedVoice& voice : file.Voices) {
        QStringList own;
        bool matches = false;
        // Empty category entries are skipped. Each other name is shown on the voice's row and, if
        // not met before (ignoring case), is added to m_found in this first spelling.
        for (const std::string& raw : voice.Categories) {
            if (raw.empty())
                continue;
            const QString name = ToQString(raw);
            own << name;
            if (!category.isEmpty() && name.compare(category, Qt::CaseInsensitive) == 0)
                matches = true;
            bool known = false;
            for (const QString& met : m_found)
                known = known || met.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                m_found << name;
        }
        const QString created = VoiceDate(voice.DateCreated);
        const QString changed = VoiceDate(voice.DateChanged);
        auto* row = new TBrowserItem(stimmeview,
            { ToQString(voice.Name), ToQString(voice.Instrument), created, changed, QString::number(voice.BarCount),
                path });
        row->setData(0, FileRole, index);
        if (matches) {
            auto* hit = new TBrowserItem(katstimmeview,
                { ToQString(voice.Name), own.join(QStringLiteral(" / ")), created, changed,
                    QString::number(voice.BarCount), path });
            hit->setData(0, FileRole, index);
        }
    }
    for (size_t i = 0; i < file.Layouts.size(); ++i) {
        auto* row = new TBrowserItem(Layoutview, { ToQString(file.Layouts[i]), path });
        // Layout rows store (position+1)*10000 + file index. Example: the second layout of file 3
        // gives 20003, which loadbtnClick decodes with % 10000 and / 10000 - 1.
        row->setData(0, FileRole, static_cast<int>((i + 1) * 10000) + index);
    }
    m_voices += static_cast<int>(file.Voices.size());
    m_layouts += static_cast<int>(file.Layouts.size());
}

void TMvdBrowserForm::EndScan()
{
    m_timer->stop();
    Lstimmen->setText(QString::number(m_voices));
    Llayouts->setText(QString::number(m_layouts));
    // Restores the wait cursor set by StartbtnClick, but only if an override cursor is set.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    stopbtn->hide();
    Startbtn->show();
    Startbtn->setEnabled(true);
    SpeedButton1->setEnabled(true);
    // Each list is sorted by its remembered column, or by column 0 if none was chosen.
    // katstimmeview is not re-sorted here.
    werkview->sortItems(std::max(m_sortWerk, 0), Qt::AscendingOrder);
    stimmeview->sortItems(std::max(m_sortStimme, 0), Qt::AscendingOrder);
    Layoutview->sortItems(std::max(m_sortLayout, 0), Qt::AscendingOrder);
    // From now on the category list shows only the categories met during this scan, not the
    // configured ones.
    katliste->clear();
    katliste->addItems(m_found);
}

void TMvdBrowserForm::SortList(QTreeWidget* list, int column)
{
    // Sorting is always ascending, and the current row is scrolled back into view.
    list->sortItems(column, Qt::AscendingOrder);
    if (QTreeWidgetItem* current = list->currentItem())
        list->scrollToItem(current);
    // katstimmeview's column is not remembered.
    if (list == werkview)
        m_sortWerk = column;
    else if (list == stimmeview)
        m_sortStimme = column;
    else if (list == Layoutview)
        m_sortLayout = column;
}

QTreeWidget* TMvdBrowserForm::ShownList() const
{
    // Follows the tab order set in the constructor. The search tab, or no current tab, gives null,
    // which loadbtnClick and BitBtn1Click treat as nothing to act on.
    switch (PageControl1->currentIndex()) {
    case 0:
        return werkview;
    case 1:
        return stimmeview;
    case 2:
        return Layoutview;
    case 3:
        return katstimmeview;
    default:
        return nullptr;
    }
}

void TMvdBrowserForm::loadbtnClick()
{
    QTreeWidget* list = ShownList();
    const QList<QTreeWidgetItem*> selected = list ? list->selectedItems() : QList<QTreeWidgetItem*>();
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* row = selected.first();
    const int data = row->data(0, FileRole).toInt();
    // Layout rows carry (position+1)*10000 + index, and all other rows carry just the index.
    // Example: 20003 gives file 3 and ResultLayout 1; a works row holding 3 gives file 3 and
    // ResultLayout -1.
    const int file = list == Layoutview ? data % 10000 : data;
    // An index outside the current scan's files leaves the dialog open.
    if (file < 0 || file >= static_cast<int>(m_scan.Files().size()))
        return;
    ResultPath = m_scan.Files()[static_cast<size_t>(file)].Path;
    ResultLayout = list == Layoutview ? data / 10000 - 1 : -1;
    done(mrYes);
}

QString TMvdBrowserForm::ExportText(const QTreeWidget& list)
{
    // Tab after every field and LF after every line, as Linux editors and
    // spreadsheets paste it.
    QString text;
    // Header captions form the first line. Only top-level rows follow, in their current on-screen
    // order, and every field, including the last, is followed by a tab.
    const QTreeWidgetItem* header = list.headerItem();
    for (int c = 0; c < list.columnCount(); ++c)
        text += header->text(c) + QLatin1Char('\t');
    text += QLatin1Char('\n');
    for (int r = 0; r < list.topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = list.topLevelItem(r);
        for (int c = 0; c < list.columnCount(); ++c)
            text += row->text(c) + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    return text;
}

void TMvdBrowserForm::BitBtn1Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is emptied even when the shown tab exports nothing.
    clipboard->clear();
    if (const QTreeWidget* list = ShownList())
        clipboard->setText(ExportText(*list));
}

void TMvdBrowserForm::done(int result)
{
    // Closing ends a running scan first.
    if (Scanning()) {
        m_scan.Stop();
        EndScan();
    }
    TMvdDialog::done(result);
}

TKatForm::TKatForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("KatForm"));
    setWindowTitle(QStringLiteral("Kategoriepflege"));
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(1);
    StringGrid1->setHorizontalHeaderLabels({ QStringLiteral("Kategorie") });
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    // The fixed first column is the row header; dragging it moves a row.
    StringGrid1->verticalHeader()->setFixedWidth(28);
    StringGrid1->verticalHeader()->setSectionsMovable(true);
    StringGrid1->setMinimumSize(320, 420);
    Body()->addWidget(StringGrid1);
}

void TKatForm::FormShow()
{
    // Every entry and room for more: at least the 99 rows of old, at least
    // one of them empty.
    const int rows = std::max(99, static_cast<int>(Categories.size()) + 1);
    // Example: 10 categories give 99 rows, and 120 give 121. Every row gets an item, so
    // StoreValues sees each cell as filled or empty.
    StringGrid1->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const QString text = r < static_cast<int>(Categories.size()) ? ToQString(Categories[r]) : QString();
        StringGrid1->setItem(r, 0, new QTableWidgetItem(text));
    }
}

bool TKatForm::StoreValues()
{
    Categories.clear();
    const QHeaderView* rows = StringGrid1->verticalHeader();
    // Rows are read in visual order, so rows dragged in the header change the stored order. Empty
    // cells are dropped, so gaps close up.
    for (int visual = 0; visual < StringGrid1->rowCount(); ++visual) {
        const QTableWidgetItem* item = StringGrid1->item(rows->logicalIndex(visual), 0);
        if (item && !item->text().isEmpty())
            Categories.push_back(FromQString(item->text()));
    }
    // The values are always accepted.
    return true;
}

} // namespace mvd
