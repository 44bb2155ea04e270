/*
 * Edits the sheet-template file in memory and writes it back. The constructor reads every sheet
 * into m_sheets in file order, plus any bytes of an unfinished trailing record into m_tail.
 * vorlagelisteAufbauen then lists only the sheets with no more staves than voiceCount, and each
 * row carries its index into m_sheets. The buttons act on the row's sheet through Selected: edit a
 * copy through the editor hook, delete by nulling the slot, or mark one sheet as standard, and
 * each action rebuilds the list. The file changes only in StoreValues, which writes every
 * remaining sheet, listed or hidden, together with m_tail.
 */
#include "LOBvorlagenForm.h"

#include "Hooks.h"
#include "LayoutOpeners.h"
#include "SideFiles.h"
#include "TextCodec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace mvd {

namespace {

// Holds the index into m_sheets rather than the row number, because hidden and deleted sheets make
// the two differ.
constexpr int FileIndexRole = Qt::UserRole + 1;

// The star marks the standard sheet in column 0.
QIcon StandardIcon()
{
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(230, 180, 30));
    p.setPen(QColor(140, 100, 10));
    const QPointF star[] = { { 7, 0.5 }, { 8.8, 5 }, { 13.5, 5.2 }, { 9.8, 8.2 }, { 11, 13 }, { 7, 10.3 },
        { 3, 13 }, { 4.2, 8.2 }, { 0.5, 5.2 }, { 5.2, 5 } };
    p.drawPolygon(star, 10);
    return QIcon(picture);
}

} // namespace

TLOBvorlagenform::TLOBvorlagenform(std::string path, int voiceCount, QWidget* parent)
    : TMvdDialog(parent)
    , m_path(std::move(path))
    , m_voiceCount(voiceCount)
{
    setObjectName(QStringLiteral("LOBvorlagenform"));
    setWindowTitle(QStringLiteral("Layoutbogenvorlagen"));
    auto* row = new QHBoxLayout;
    vorlagelistview = new QTreeWidget(this);
    vorlagelistview->setObjectName(QStringLiteral("vorlagelistview"));
    vorlagelistview->setRootIsDecorated(false);
    vorlagelistview->setColumnCount(3);
    vorlagelistview->setHeaderLabels({ QString(), QStringLiteral("Name"), QStringLiteral("Beschreibung") });
    vorlagelistview->setColumnWidth(0, 28);
    vorlagelistview->setColumnWidth(1, 200);
    vorlagelistview->setMinimumSize(520, 260);
    row->addWidget(vorlagelistview, 1);
    auto* side = new QVBoxLayout;
    auto button = [this, side](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        side->addWidget(b);
        return b;
    };
    BLayoutbogenAnz = button(QStringLiteral("Layoutbogen anzeigen"), "BLayoutbogenAnz");
    BitBtn2 = button(QStringLiteral("Layoutbogen l\u00f6schen"), "BitBtn2");
    BitBtn3 = button(QStringLiteral("Layoutbogen als Standard"), "BitBtn3");
    BitBtn4 = button(QStringLiteral("Layoutbogen anlegen"), "BitBtn4");
    auto* note = new QLabel(QStringLiteral("Der als \"Standard\" gekennzeichnete Layoutbogen wird automatisch in jedem "
                                           "neu erstellten Layout vorgeschlagen.\n\nDie Liste ist auf Layoutb\u00f6gen "
                                           "beschr\u00e4nkt, die nicht mehr Stimmen haben, als das aktuell geladene Werk."),
        this);
    note->setWordWrap(true);
    // A wrapped label does not ask for its height by itself: without this the
    // dialog cuts off the last line.
    note->setFixedWidth(220);
    note->setMinimumHeight(note->heightForWidth(220));
    side->addWidget(note);
    side->addStretch(1);
    row->addLayout(side);
    Body()->addLayout(row);
    // Without an editor hook there is nothing to show a sheet with, so the button starts disabled.
    BLayoutbogenAnz->setEnabled(static_cast<bool>(LayoutSheetEditorHook()));
    connect(BLayoutbogenAnz, &QPushButton::clicked, this, [this] { BLayoutbogenAnzClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    // The sheets are released into unique_ptrs so that a delete can null one slot while every
    // other sheet keeps its file position and index.
    TOwnedList<TSystemDef> read;
    ReadLayoutSheetTemplates(m_path, read, m_tail);
    for (auto& sheet : read.ReleaseAll())
        m_sheets.push_back(std::move(sheet));
    vorlagelisteAufbauen();
    // The first row is made current so the buttons have a target from the start.
    if (vorlagelistview->topLevelItemCount() > 0)
        vorlagelistview->setCurrentItem(vorlagelistview->topLevelItem(0));
}

bool TLOBvorlagenform::Shown(const TSystemDef* sheet) const
{
    // A deleted (null) slot is never shown. With voiceCount 4, a sheet with 4 staves is listed and
    // one with 5 is hidden.
    return sheet && sheet->Staves.Count() <= m_voiceCount;
}

// Walks m_sheets in the same order and with the same filter as vorlagelisteAufbauen, so the result
// matches the rows top to bottom.
std::vector<TSystemDef*> TLOBvorlagenform::Listed() const
{
    std::vector<TSystemDef*> listed;
    for (const auto& sheet : m_sheets)
        if (Shown(sheet.get()))
            listed.push_back(sheet.get());
    return listed;
}

TSystemDef* TLOBvorlagenform::Selected() const
{
    const QTreeWidgetItem* row = vorlagelistview->currentItem();
    if (!row)
        return nullptr;
    // The stored index is checked against m_sheets. The slot may still be null after a delete, and
    // in that case null is returned.
    const size_t index = row->data(0, FileIndexRole).toULongLong();
    return index < m_sheets.size() ? m_sheets[index].get() : nullptr;
}

void TLOBvorlagenform::vorlagelisteAufbauen()
{
    // The row position is remembered, not the sheet. After deleting row 2 of 4, the former row 3
    // takes its place and becomes current.
    const int selected = vorlagelistview->currentItem()
        ? vorlagelistview->indexOfTopLevelItem(vorlagelistview->currentItem())
        : -1;
    vorlagelistview->clear();
    const QIcon standard = StandardIcon();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const TSystemDef* sheet = m_sheets[i].get();
        if (!Shown(sheet))
            continue;
        auto* row = new QTreeWidgetItem(vorlagelistview);
        row->setData(0, FileIndexRole, static_cast<qulonglong>(i));
        if (IsStandardTemplate(*sheet))
            row->setIcon(0, standard);
        row->setText(1, ToQString(sheet->Name));
        row->setText(2, ToQString(sheet->Description));
    }
    if (selected >= 0 && selected < vorlagelistview->topLevelItemCount())
        vorlagelistview->setCurrentItem(vorlagelistview->topLevelItem(selected));
}

// The hook edits a copy, and the copy is assigned back only when the hook returns true. A
// cancelled edit therefore leaves the sheet untouched.
void TLOBvorlagenform::BLayoutbogenAnzClick()
{
    TSystemDef* sheet = Selected();
    if (!sheet || !LayoutSheetEditorHook())
        return;
    auto copy = CreateSystemDef();
    AssignSystemDef(copy.get(), sheet);
    if (LayoutSheetEditorHook()(this, *copy, LayoutSheetAsTemplate))
        AssignSystemDef(sheet, copy.get());
    // Rebuilt so an edited name or description, or a changed staff count, shows at once.
    vorlagelisteAufbauen();
}

void TLOBvorlagenform::BitBtn2Click()
{
    TSystemDef* sheet = Selected();
    if (!sheet)
        return;
    // The standard sheet cannot be deleted; another sheet must become standard first.
    if (IsStandardTemplate(*sheet)) {
        MainWindowHooks().ShowMessage("Der Standard-Layoutbogen darf nicht gel\xF6scht werden! (Es darf jedoch ein "
                                      "anderer Layoutbogen zum Standard-Bogen gemacht werden und dieser dann "
                                      "gel\xF6scht werden!)");
        return;
    }
    if (!MainWindowHooks().AskYesNo(
            "Diesen Layoutbogen aus der Vorlageliste entfernen? (Kann nicht r\xFC" "ckg\xE4ngig gemacht werden!)"))
        return;
    // Only the slot is emptied, so the other sheets keep their indices and the FileIndexRole
    // values of the rows stay valid until the rebuild.
    for (auto& kept : m_sheets)
        if (kept.get() == sheet)
            kept.reset();
    vorlagelisteAufbauen();
}

void TLOBvorlagenform::BitBtn3Click()
{
    TSystemDef* chosen = Selected();
    if (!chosen)
        return;
    // The standard flag is set on the chosen sheet and cleared on every other listed sheet. Hidden
    // sheets keep whatever flag they have.
    for (TSystemDef* sheet : Listed())
        SetStandardTemplate(*sheet, sheet == chosen);
    vorlagelisteAufbauen();
}

void TLOBvorlagenform::BitBtn4Click()
{
    // Only explains where sheet templates are created; the list is not changed.
    MainWindowHooks().ShowMessage("Layoutb\xF6gen k\xF6nnen in die Vorlagenliste \xFC" "ber den Schalter \"als Vorlage "
                                  "speichern\" \xFC" "bernommen werden. Das Anlegen von Layoutbogenvorlagen ist nur "
                                  "dort m\xF6glich.");
}

bool TLOBvorlagenform::StoreValues()
{
    // The hidden sheets keep their place in the file, the listed ones are
    // written as edited.
    std::vector<TSystemDef*> sheets;
    // Null slots are the deleted sheets and are left out. The remaining sheets keep their file
    // order, whether listed or not.
    for (const auto& sheet : m_sheets)
        if (sheet)
            sheets.push_back(sheet.get());
    WriteLayoutSheetTemplates(m_path, sheets, m_tail);
    return true;
}

} // namespace mvd
