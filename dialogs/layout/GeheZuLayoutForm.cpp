/*
 * Lists every layout of the loaded work in a six-column tree and reports which one the user picks.
 * FormShow rebuilds the rows from LayoutList on each call and stores each layout's list index on
 * its row under LayoutIndexRole, so sorting the rows never loses that index. A header click sorts
 * the rows without regard to case through TCaselessItem, and a double click hands over to
 * OKbtnClick. StoreValues writes the stored index of the selected row, or -1, into Result; Mode
 * only picks the window title.
 */
#include "GeheZuLayoutForm.h"

#include "Layout.h"
#include "LayoutDialogParts.h"
#include "LayoutManagement.h"
#include "TextCodec.h"
#include "Work.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mvd {

namespace {

// Holds the layout's index in LayoutList on column 0. It is needed because after a sort the row
// position no longer matches the list index.
constexpr int LayoutIndexRole = Qt::UserRole + 1;

// Compares the shown texts only, as the sort by header click promises.
class TCaselessItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // Outside a tree there is no sort column, so column 0 is compared.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

QIcon LayoutRowIcon()
{
    // A 14x14 white page with a dark frame and text lines, used on every row.
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(70, 70, 70));
    p.fillRect(QRect(2, 0, 10, 13), Qt::white);
    p.drawRect(QRect(2, 0, 10, 13));
    // Draws lines at y 3, 6 and 9; y 12 fails the test.
    for (int y = 3; y < 12; y += 3)
        p.drawLine(4, y, 10, y);
    return QIcon(picture);
}

// The page count shown is breaks plus one. For example, two ItemPageBreak items give 3 pages, and
// a layout without items gives 1.
int PageBreaksOf(const TLayout& layout)
{
    int count = 0;
    for (const auto& item : layout.Items)
        count += item->Kind == ItemPageBreak ? 1 : 0;
    return count;
}

} // namespace

TGeheZuLayoutForm::TGeheZuLayoutForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("GeheZuLayoutForm"));
    layoutliste = new QTreeWidget(this);
    layoutliste->setObjectName(QStringLiteral("layoutliste"));
    layoutliste->setRootIsDecorated(false);
    layoutliste->setColumnCount(6);
    layoutliste->setHeaderLabels({ QString(), QStringLiteral("Layoutname"), QStringLiteral("Stimmen"),
        QStringLiteral("Seiten"), QStringLiteral("Letzte \u00c4nderung"), QStringLiteral("Kommentar") });
    layoutliste->header()->setSectionsClickable(true);
    layoutliste->setColumnWidth(0, 28);
    layoutliste->setColumnWidth(1, 180);
    layoutliste->setColumnWidth(2, 70);
    layoutliste->setColumnWidth(3, 50);
    layoutliste->setColumnWidth(4, 170);
    layoutliste->setMinimumSize(720, 240);
    // Sorting happens only on a header click, so rows are first shown in LayoutList order.
    connect(layoutliste->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
    // A double click on a row hands over to OKbtnClick.
    connect(layoutliste, &QTreeWidget::itemDoubleClicked, this, [this] { OKbtnClick(); });
    Body()->addWidget(layoutliste);
}

void TGeheZuLayoutForm::FormShow()
{
    setWindowTitle(Mode == 0 ? QStringLiteral("Layout l\u00f6schen") : QStringLiteral("Gehe zu Layout"));
    // Clearing first keeps a repeated FormShow from listing each layout twice.
    layoutliste->clear();
    const TLayoutList& layouts = LayoutList();
    const QIcon icon = LayoutRowIcon();
    QTreeWidgetItem* preselected = nullptr;
    for (int i = 0; i < layouts.Count(); ++i) {
        const TLayout& layout = *layouts[i];
        auto* row = new TCaselessItem(layoutliste);
        row->setIcon(0, icon);
        row->setData(0, LayoutIndexRole, i);
        row->setText(1, ToQString(layout.LayoutName));
        row->setText(2, ToQString(LayoutStaffCountsText(layout)));
        row->setText(3, QString::number(PageBreaksOf(layout) + 1));
        row->setText(4, DateTimeText(layout.ChangedTime));
        row->setText(5, ToQString(layout.LayoutComment));
        // Preselected is compared with the list index. A value outside 0 to Count-1 matches no row
        // and leaves nothing selected.
        if (i == Preselected)
            preselected = row;
    }
    if (preselected) {
        layoutliste->setCurrentItem(preselected);
        layoutliste->scrollToItem(preselected);
    }
}

void TGeheZuLayoutForm::SortByColumn(int column)
{
    layoutliste->sortItems(column, Qt::AscendingOrder);
}

bool TGeheZuLayoutForm::StoreValues()
{
    const QList<QTreeWidgetItem*> selected = layoutliste->selectedItems();
    // The index comes from the row's data, not its position, so it stays right after sorting. With
    // no row selected, Result becomes -1.
    Result = selected.isEmpty() ? -1 : selected.first()->data(0, LayoutIndexRole).toInt();
    return true;
}

} // namespace mvd
