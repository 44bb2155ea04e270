/*
 * Lists a layout's margin lines, the rich-text blocks whose Flags have bit 1 set, and lets the
 * user add, copy, change and delete them. The form edits the layout's item list in place. Each row
 * keeps a pointer to its item, SelectedItem checks that the item is still in the list, and
 * FillList rebuilds the rows after each change. Randzeilen_ActnExecute records an undo entry
 * before the form opens, so Cancel can take back everything the buttons did.
 */
#include "RandzeilenForm.h"

#include "BufferList.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "Placeholders.h"
#include "ProcessState.h"
#include "TextBlockEditor.h"
#include "TextCodec.h"
#include "Work.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace mvd {

namespace {

constexpr int32_t MarginLinesUndoImage = 189;

bool IsMarginLine(const TLayoutItem& item)
{
    // The kind and the payload type must both match before Flags is read; bit 1 of Flags marks a
    // margin line.
    const auto* block = item.As<TTextBlockPlacement>();
    return item.Kind == ItemRichText && block && (block->Flags & 1) != 0;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

const char* MarginLineParityWord(int32_t flags)
{
    // Bits 2 and 4 choose the pages: 2 alone gives odd, 4 alone gives even, both give always,
    // neither gives inactive. Example: flags 7 masks to 6, "immer"; flags 1 masks to 0, "inaktiv".
    switch (flags & 6) {
    case 2:
        return "ungerade";
    case 4:
        return "gerade";
    case 6:
        return "immer";
    default:
        return "inaktiv";
    }
}

TRandzeilenForm::TRandzeilenForm(TLayoutItemList& items, QWidget* parent)
    : TMvdDialog(parent)
    , m_items(items)
{
    setObjectName(QStringLiteral("RandzeilenForm"));
    setWindowTitle(QStringLiteral("Randzeilen"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({ QStringLiteral("von"), QStringLiteral("bis"), QStringLiteral("Seiten"),
        QStringLiteral("Text") });
    ListView1->header()->setStretchLastSection(true);
    ListView1->setColumnWidth(0, 50);
    ListView1->setColumnWidth(1, 50);
    ListView1->setColumnWidth(2, 80);
    ListView1->setMinimumSize(520, 220);
    auto* row = new QHBoxLayout;
    row->addWidget(ListView1, 1);
    auto* buttons = new QVBoxLayout;
    BitBtn2 = Button("BitBtn2", QStringLiteral("Neu"), this);
    BitBtn3 = Button("BitBtn3", QStringLiteral("Kopieren"), this);
    BitBtn4 = Button("BitBtn4", QStringLiteral("Ändern"), this);
    BitBtn5 = Button("BitBtn5", QStringLiteral("Löschen"), this);
    for (QPushButton* b : { BitBtn2, BitBtn3, BitBtn4, BitBtn5 })
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    Body()->addLayout(row);
    OKbtn->setText(QStringLiteral("&OK"));
    // The base dialog's cancel button serves as BitBtn1; OK keeps its own button.
    BitBtn1 = cancelbtn;
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { NewLine(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { CopyLine(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ChangeLine(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { DeleteLine(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ChangeLine(); });
}

TLayoutItem* TRandzeilenForm::SelectedItem() const
{
    const QTreeWidgetItem* row = ListView1->currentItem();
    if (!row || !row->isSelected())
        return nullptr;
    // The pointer is only compared, not used, until the scan below finds it in the list.
    auto* item = reinterpret_cast<TLayoutItem*>(row->data(0, Qt::UserRole).value<quintptr>());
    // The row's block may have left the list since it was filled.
    for (int i = 0; i < m_items.Count(); ++i)
        if (m_items[i] == item)
            return item;
    return nullptr;
}

void TRandzeilenForm::FillList()
{
    // The selection is taken before clear() destroys the rows, then found again by its item while
    // the rows are rebuilt.
    const TLayoutItem* selected = SelectedItem();
    ListView1->clear();
    QTreeWidgetItem* keep = nullptr;
    for (int i = 0; i < m_items.Count(); ++i) {
        TLayoutItem* item = m_items[i];
        if (!IsMarginLine(*item))
            continue;
        const TTextBlockPlacement& block = *item->As<TTextBlockPlacement>();
        auto* row = new QTreeWidgetItem(ListView1,
            { QString::number(block.FirstPage), QString::number(block.LastPage),
                QString::fromLatin1(MarginLineParityWord(block.Flags)),
                ToQString(RichTextPlainText(block.Document)) });
        // Each row stores its item's address so that the buttons reach the block directly.
        row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
        if (item == selected)
            keep = row;
    }
    if (keep) {
        ListView1->setCurrentItem(keep);
        ListView1->scrollToItem(keep);
    } else {
        SelectFirst();
    }
}

void TRandzeilenForm::SelectFirst()
{
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
}

void TRandzeilenForm::AppendLine(const TTextBlockPlacement& block)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemRichText;
    TTextBlockPlacement added = block;
    // SecondPosition is reset on the added copy, and the block goes to the end of the list.
    added.SecondPosition = 0;
    item->Payload = std::move(added);
    m_items.Add(std::move(item));
}

void TRandzeilenForm::NewLine()
{
    TTextBlockPlacement block;
    // Flags 1 makes it a margin line with neither page bit set, which shows as inactive; pages 1
    // to 999 are its starting range.
    block.Flags = 1;
    block.FirstPage = 1;
    block.LastPage = 999;
    block.VerticalPosition = 300;
    if (!RunTextBlockEditor(this, block, TTextBlockEditorMode::MarginLine))
        return;
    AppendLine(block);
    // Clearing first drops the selection, so FillList selects the first row rather than the row
    // that was selected before.
    ListView1->clear();
    FillList();
}

void TRandzeilenForm::CopyLine()
{
    const TLayoutItem* selected = SelectedItem();
    if (!selected)
        return;
    TTextBlockPlacement block = *selected->As<TTextBlockPlacement>();
    if (!RunTextBlockEditor(this, block, TTextBlockEditorMode::MarginLine))
        return;
    AppendLine(block);
    ListView1->clear();
    FillList();
}

void TRandzeilenForm::ChangeLine()
{
    TLayoutItem* selected = SelectedItem();
    if (!selected)
        return;
    // The editor works on a copy: Cancel leaves the block untouched.
    TTextBlockPlacement block = *selected->As<TTextBlockPlacement>();
    if (!RunTextBlockEditor(this, block, TTextBlockEditorMode::MarginLine))
        return;
    *selected->As<TTextBlockPlacement>() = std::move(block);
    FillList();
}

void TRandzeilenForm::DeleteLine()
{
    TLayoutItem* selected = SelectedItem();
    // Only Yes goes on; No and Cancel both leave the list as it is.
    if (!selected || AskYesNoCancelHook()("Diese Randzeile entfernen?") != mrYes)
        return;
    for (int i = 0; i < m_items.Count(); ++i)
        if (m_items[i] == selected) {
            // The item's contents are freed first, then its slot is removed from the list.
            FreeLayoutItem(m_items, i);
            m_items.Delete(i);
            break;
        }
    FillList();
}

void Randzeilen_ActnExecute(QWidget* parent)
{
    TWork& work = CurrentWork();
    if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= work.LayoutList.Count())
        return;
    TLayout& layout = *work.LayoutList[Cursor.CurrentLayout];
    // Recording ends the redo history; a cancelled dialog puts it back.
    TKeptRedoHistory redo;
    // Recorded before the form opens, because the buttons change layout.Items at once and this
    // entry is what Cancel reverts.
    RecordBufferEntry("Randzeilen \xE4ndern", BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
        TBufferSource(), UndoList(), MarginLinesUndoImage);
    int result = mrCancel;
    {
        // The scope and the form end at the closing brace, before any revert touches the list.
        TNoUpdateScope quiet;
        TRandzeilenForm form(layout.Items, parent);
        form.FillList();
        result = form.exec();
    }
    if (result != mrOk) {
        // Takes back the form's edits through the newest entry, puts the redo history back, then
        // redraws the notes.
        redo.RevertNewestAndPutBack();
        MainWindowHooks().invalid_noten(1);
        MainWindowHooks().anzeige_aktualisieren();
    }
    UpdateUndoRedoActions();
    MainWindowHooks().notenscrollResize();
    MainWindowHooks().InvalidateScoreWindow();
    MainWindowHooks().UpdateActionStates();
}

} // namespace mvd
