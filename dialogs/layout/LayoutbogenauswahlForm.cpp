/*
 * Lets the user pick a sheet to model a new one on, from a tree with one root for the work's
 * layouts and one for the template sheets. Each tree node carries a sheet pointer under SheetRole,
 * or none. FormShow rebuilds the tree. Each change of the current node runs TreeView1Click, which
 * reads that pointer through SelectedSheet, enables OK only when a sheet is present and shows its
 * staff count and description. A double-click acts as OK only while OK is enabled.
 */
#include "LayoutbogenauswahlForm.h"

#include "Layout.h"
#include "TextCodec.h"
#include "Work.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace mvd {

namespace {

// Item data role that holds a TSystemDef pointer as a quintptr; a node without this data reads
// back as 0, which SelectedSheet turns into nullptr.
constexpr int SheetRole = Qt::UserRole + 1;

// 0 locked, 1 template root, 2 work root, 3 sheet, 4 layout.
QIcon NodeIcon(int picture)
{
    // Draws a 16×16 icon by hand; any value outside 0..3 falls to the default layout drawing.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(70, 70, 70));
    switch (picture) {
    case 0:
        p.setBrush(QColor(200, 60, 60));
        p.drawRect(4, 7, 8, 7);
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so 180 * 16 draws the upper half-ellipse as
        // the lock's shackle.
        p.drawArc(5, 2, 6, 9, 0, 180 * 16);
        break;
    case 1:
    case 2:
        p.setBrush(picture == 1 ? QColor(230, 200, 90) : QColor(120, 160, 220));
        p.drawRect(1, 4, 14, 10);
        break;
    case 3:
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 14);
        for (int y = 4; y < 14; y += 3)
            p.drawLine(5, y, 11, y);
        break;
    default:
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(1, 1, 14, 14);
        p.drawLine(3, 5, 13, 5);
        p.drawLine(3, 9, 13, 9);
        break;
    }
    return QIcon(pixmap);
}

// Appends a child node with the given icon and stores the sheet pointer, which may be nullptr,
// under SheetRole.
QTreeWidgetItem* Node(QTreeWidgetItem* parent, const QString& text, int picture, const TSystemDef* sheet)
{
    auto* node = new QTreeWidgetItem(parent, { text });
    node->setIcon(0, NodeIcon(picture));
    node->setData(0, SheetRole, QVariant::fromValue(reinterpret_cast<quintptr>(sheet)));
    return node;
}

} // namespace

TLayoutbogenauswahlform::TLayoutbogenauswahlform(
    const TOwnedList<TSystemDef>& templates, int voiceCount, QWidget* parent)
    : TMvdDialog(parent)
    , m_templates(templates)
    , m_voiceCount(voiceCount)
{
    setObjectName(QStringLiteral("Layoutbogenauswahlform"));
    setWindowTitle(QStringLiteral("Layoutbogen ausw\u00e4hlen"));
    auto* row = new QHBoxLayout;
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumSize(300, 300);
    row->addWidget(TreeView1, 1);
    auto* side = new QVBoxLayout;
    auto* note = new QLabel(QStringLiteral("Die Layoutb\u00f6gen mit dem \"gesperrt\"-Kennzeichen sind f\u00fcr mehr "
                                           "Stimmen als in diesem Werk (bisher) zur Verf\u00fcgung stehen."),
        this);
    note->setWordWrap(true);
    side->addWidget(note);
    auto* group = new QGroupBox(QStringLiteral(" Kommentar "), this);
    auto* groupLayout = new QVBoxLayout(group);
    Lkommentar = new QLabel(group);
    Lkommentar->setObjectName(QStringLiteral("Lkommentar"));
    Lkommentar->setWordWrap(true);
    Lkommentar->setMinimumHeight(60);
    groupLayout->addWidget(Lkommentar);
    side->addWidget(group);
    side->addStretch(1);
    auto* sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(220);
    row->addWidget(sideWidget);
    Body()->addLayout(row);
    // Both the mouse and the keyboard change the current item, so the comment panel and the OK
    // state follow either one.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Click(); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (OKbtn->isEnabled())
            OKbtnClick();
    });
    // The tree is filled at once, so the dialog shows its entries as soon as it is built.
    FormShow();
}

void TLayoutbogenauswahlform::FormShow()
{
    TreeView1->clear();
    // The root nodes get no SheetRole data, so selecting one leaves OK disabled.
    auto* work = new QTreeWidgetItem(TreeView1, { QStringLiteral("Werk") });
    work->setIcon(0, NodeIcon(2));
    for (const auto& layout : LayoutList()) {
        const TSystemDef* last = nullptr;
        // Layout names are cut to 88 characters for display.
        auto* layoutNode = Node(work, QStringLiteral("Layout: ") + ToQString(layout->LayoutName.substr(0, 88)), 4, nullptr);
        for (const auto& item : layout->Items) {
            if (const TSystemDef* sheet = item->Sheet()) {
                Node(layoutNode, ToQString(sheet->Name), 3, sheet);
                last = sheet;
            }
        }
        // A layout node stands for its last sheet: choosing it picks that sheet. A layout with no
        // sheet items keeps nullptr and cannot be chosen.
        layoutNode->setData(0, SheetRole, QVariant::fromValue(reinterpret_cast<quintptr>(last)));
    }
    auto* templates = new QTreeWidgetItem(TreeView1, { QStringLiteral("Vorlage") });
    templates->setIcon(0, NodeIcon(1));
    for (const auto& sheet : m_templates) {
        // A template needing more staves than the work has voices, for example 5 staves with 4
        // voices, gets the lock icon and no pointer, so it cannot be chosen.
        const bool locked = sheet->Staves.Count() > m_voiceCount;
        Node(templates, ToQString(sheet->Name), locked ? 0 : 3, locked ? nullptr : sheet.get());
    }
    TreeView1->expandAll();
    // Nothing is current after the rebuild, so OK and the comment start in their empty state.
    OKbtn->setEnabled(false);
    Lkommentar->clear();
}

const TSystemDef* TLayoutbogenauswahlform::SelectedSheet() const
{
    const QTreeWidgetItem* node = TreeView1->currentItem();
    // Turns the stored integer back into the pointer. It stays usable only while the layouts and
    // the template list it came from still exist.
    return node ? reinterpret_cast<const TSystemDef*>(node->data(0, SheetRole).value<quintptr>()) : nullptr;
}

void TLayoutbogenauswahlform::TreeView1Click()
{
    const TSystemDef* sheet = SelectedSheet();
    OKbtn->setEnabled(sheet != nullptr);
    if (!sheet) {
        Lkommentar->clear();
        return;
    }
    Lkommentar->setText(QStringLiteral("Systemzeilen: ") + QString::number(sheet->Staves.Count()) + QLatin1Char('\n')
        + ToQString(sheet->Description));
}

} // namespace mvd
