/*
 * Builds the two layout-template dialogs: one that collects a name (at most 20 characters) and a
 * short description (at most 200) for saving a layout as a template, and a manager that lists the
 * template files of one folder. The manager rebuilds its list from ListLayoutTemplateFiles after
 * showing or deleting a template, and then reselects the same row position if it still exists.
 * Rows are added in the order of m_entries, so a row's index is also the index of its entry.
 * Showing a template loads its items, passes them to the page-item hook, writes them back when the
 * hook returns true, and then clears them.
 */
#include "LayoutTemplateForms.h"

#include "Hooks.h"
#include "LayoutItems.h"
#include "PageItemDialogs.h"
#include "TextCodec.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace mvd {

namespace {

constexpr int MaxTemplateName = 20;
constexpr int MaxTemplateDescription = 200;

// Picture 0 a template page, picture 1 a file that is none.
QIcon TemplateRowIcon(bool foreign)
{
    // Draws a 16 x 16 page outline. A foreign file gets a pink page with a red cross; a template
    // page gets text rules at y = 3, 6, 9 and 12, which makes four lines.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(70, 70, 70));
    p.fillRect(QRect(2, 0, 11, 15), foreign ? QColor(255, 230, 230) : QColor(Qt::white));
    p.drawRect(QRect(2, 0, 11, 15));
    if (foreign) {
        p.setPen(QPen(QColor(190, 0, 0), 2));
        p.drawLine(4, 3, 11, 12);
        p.drawLine(11, 3, 4, 12);
    } else {
        for (int y = 3; y < 13; y += 3)
            p.drawLine(4, y, 11, y);
    }
    return QIcon(picture);
}

} // namespace

TLayoutAlsSchabloneSpeichernForm::TLayoutAlsSchabloneSpeichernForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("LayoutAlsSchabloneSpeichernForm"));
    setWindowTitle(QStringLiteral("Layout als Schablone speichern"));
    auto* grid = new QGridLayout;
    EName = new QLineEdit(this);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(MaxTemplateName);
    Ekommentar = new QLineEdit(this);
    Ekommentar->setObjectName(QStringLiteral("Ekommentar"));
    Ekommentar->setMaxLength(MaxTemplateDescription);
    Ekommentar->setMinimumWidth(360);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(EName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kurzbeschreibung:"), this), 1, 0);
    grid->addWidget(Ekommentar, 1, 1);
    Body()->addLayout(grid);
    Body()->addWidget(new QLabel(
        QStringLiteral("Schablonen k\u00f6nnen \u00fcber Extras/Schablonenverwaltung nachtr\u00e4glich editiert werden"),
        this));
}

TLOBschablonenverwaltungsform::TLOBschablonenverwaltungsform(const std::string& folder, QWidget* parent)
    : TMvdDialog(parent)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("LOBschablonenverwaltungsform"));
    setWindowTitle(QStringLiteral("Schablonenverwaltung"));
    vorlagelistview = new QTreeWidget(this);
    vorlagelistview->setObjectName(QStringLiteral("vorlagelistview"));
    vorlagelistview->setRootIsDecorated(false);
    vorlagelistview->setColumnCount(4);
    vorlagelistview->setHeaderLabels(
        { QString(), QStringLiteral("Name"), QStringLiteral("Beschreibung"), QStringLiteral("Dateiname") });
    vorlagelistview->setColumnWidth(0, 28);
    vorlagelistview->setColumnWidth(1, 160);
    vorlagelistview->setColumnWidth(2, 300);
    vorlagelistview->setMinimumSize(660, 240);
    Body()->addWidget(vorlagelistview);
    auto* buttons = new QHBoxLayout;
    BLayoutbogenAnz = new QPushButton(QStringLiteral("Schablone anzeigen"), this);
    BLayoutbogenAnz->setObjectName(QStringLiteral("BLayoutbogenAnz"));
    BitBtn2 = new QPushButton(QStringLiteral("Schablone l\u00f6schen"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn4 = new QPushButton(QStringLiteral("Schablone anlegen"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    buttons->addWidget(BLayoutbogenAnz);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn4);
    buttons->addStretch(1);
    Body()->addLayout(buttons);
    connect(BLayoutbogenAnz, &QPushButton::clicked, this, [this] { BLayoutbogenAnzClick(); });
    connect(vorlagelistview, &QTreeWidget::itemDoubleClicked, this, [this] { BLayoutbogenAnzClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    vorlagelisteAufbauen();
}

void TLOBschablonenverwaltungsform::vorlagelisteAufbauen()
{
    // The row index is saved before clear(), because clearing deletes the items. It is restored
    // only if it is still in range, so deleting the last row leaves nothing selected.
    const int selected = vorlagelistview->currentItem()
        ? vorlagelistview->indexOfTopLevelItem(vorlagelistview->currentItem())
        : -1;
    vorlagelistview->clear();
    // Replacing m_entries invalidates any pointer that SelectedEntry returned earlier.
    m_entries = ListLayoutTemplateFiles(m_folder);
    for (const TTemplateFileEntry& entry : m_entries) {
        auto* row = new QTreeWidgetItem(vorlagelistview);
        row->setIcon(0, TemplateRowIcon(!entry.IsTemplate));
        row->setText(1, entry.IsTemplate ? ToQString(entry.Name) : QStringLiteral("????"));
        row->setText(2, entry.IsTemplate ? ToQString(entry.Description)
                                         : QStringLiteral("Schablonendatei besitzt falsche Syntax!"));
        row->setText(3, QString::fromStdString(entry.FileName));
    }
    if (selected >= 0 && selected < vorlagelistview->topLevelItemCount())
        vorlagelistview->setCurrentItem(vorlagelistview->topLevelItem(selected));
}

const TTemplateFileEntry* TLOBschablonenverwaltungsform::SelectedEntry() const
{
    const int row = vorlagelistview->currentItem() ? vorlagelistview->indexOfTopLevelItem(vorlagelistview->currentItem())
                                                   : -1;
    // Returns null when there is no current row, or when the index is beyond m_entries.
    return row >= 0 && row < static_cast<int>(m_entries.size()) ? &m_entries[static_cast<size_t>(row)] : nullptr;
}

void TLOBschablonenverwaltungsform::BLayoutbogenAnzClick()
{
    const TTemplateFileEntry* entry = SelectedEntry();
    if (!entry)
        return;
    // Copied so that the path no longer depends on the entry pointer, which becomes invalid once
    // the list is rebuilt.
    const std::string path = entry->Path;
    TLayoutItemList items;
    // A non-template file and a failed load get the same syntax message. Both cases also refresh
    // the list before returning.
    if (!entry->IsTemplate || !LoadLayoutTemplate(path, items)) {
        MainWindowHooks().ShowMessage("Schablonendatei hat falsche Syntax!");
        vorlagelisteAufbauen();
        return;
    }
    const auto& show = PageItemDialogs().ShowTemplate;
    // The hook may be unset, in which case nothing is shown or written. The file is rewritten only
    // when the hook returns true, and a failed write reports the path.
    if (show && show(this, items) && !WriteLayoutTemplateFile(items, path))
        MainWindowHooks().ShowMessage("Schablone konnte nicht gespeichert werden: " + FromQString(QString::fromStdString(path)));
    // Frees the loaded items before the list is rebuilt.
    ClearLayoutItems(&items);
    vorlagelisteAufbauen();
}

void TLOBschablonenverwaltungsform::BitBtn2Click()
{
    const TTemplateFileEntry* entry = SelectedEntry();
    if (!entry)
        return;
    // The file is deleted only after the user answers yes, and the list is rebuilt afterwards to
    // drop its row.
    if (!MainWindowHooks().AskYesNo(
            "Diese Schablone aus der Vorlageliste entfernen? (Kann nicht r\xFC" "ckg\xE4ngig gemacht werden!)"))
        return;
    DeleteLayoutTemplate(entry->Path);
    vorlagelisteAufbauen();
}

void TLOBschablonenverwaltungsform::BitBtn4Click()
{
    // Does not create a template; it only directs the user to the save-as-template menu item.
    MainWindowHooks().ShowMessage(
        "Schablonen k\xF6nnen \xFC" "ber den Men\xFCpunkt \"als Schablone speichern\" \xFC" "bernommen werden.");
}

} // namespace mvd
