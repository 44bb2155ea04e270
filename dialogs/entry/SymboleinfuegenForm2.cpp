/*
 * A dialog for choosing a symbol kind to insert and, for kinds with glyph variants, one glyph. The
 * tree lists each catalogued kind from 70 to 107 with its icon, name and shortcut text. Picking a
 * row puts the kind into m_current, which the grid's delegate reads by reference whenever it
 * paints. StoreValues turns the selected row and grid cell into Kind and GlyphPosition, and
 * ShowSymboleinfuegenForm2 copies them into the choice only on OK.
 */
#include "SymboleinfuegenForm2.h"

#include "Hooks.h"
#include "KitWidgets.h"
#include "MainWindowImages.h"
#include "MusicChar.h"
#include "ObjectNames.h"
#include "SymbolCatalogue.h"
#include "SymbolPictures.h"
#include "TextCodec.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>

namespace mvd {

namespace {

constexpr int FirstKind = 70;
constexpr int LastKind = 107;
constexpr int CellPixels = 40;
constexpr int GlyphPixels = 35;

const std::vector<uint8_t>& GlyphsOf(int kind)
{
    // A kind the catalogue lacks gets an empty list, so its grid is hidden and every cell would be
    // drawn blank.
    static const std::vector<uint8_t> none;
    const TSymbolKindInfo* info = SymbolKindInfo(kind);
    return info ? info->GlyphCodes : none;
}

// A cell of the grid: glyph p = column + 5 x row of the current kind,
// centred, or the button face past the kind's glyphs.
class TGlyphCellDelegate : public QStyledItemDelegate {
public:
    TGlyphCellDelegate(const int& kind, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_kind(kind)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const std::vector<uint8_t>& glyphs = GlyphsOf(m_kind);
        // Cells are numbered row by row, five to a row, so row 1, column 2 is glyph 7.
        const size_t p = static_cast<size_t>(index.column() + TSymboleinfuegenform2::GridColumns * index.row());
        painter->save();
        // Cells past the kind's glyphs get the button colour and no selection mark, so they read
        // as empty.
        if (p >= glyphs.size()) {
            painter->fillRect(option.rect, option.palette.color(QPalette::Button));
            painter->restore();
            return;
        }
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight).lighter(170));
        QFont font(MusicFontFamily());
        font.setPixelSize(GlyphPixels);
        painter->setFont(font);
        painter->setPen(Qt::black);
        // The clip keeps the 35-pixel glyph inside its cell.
        painter->setClipRect(option.rect);
        painter->drawText(option.rect, Qt::AlignCenter, QString(MusicChar(glyphs[p])));
        painter->restore();
    }

private:
    // Because this is a reference, a new m_current takes effect at the next repaint without
    // telling the delegate.
    const int& m_kind;
};

// The picture of the kind's key command, else a drawing of the sign.
QIcon KindPicture(const TSymbolKindInfo& info, int kind)
{
    // The key command's image wins. Only when it is null are 16- and 20-pixel drawings of the sign
    // combined into one icon.
    QIcon icon = MainWindowImage(info.ImageIndex);
    if (!icon.isNull())
        return icon;
    for (const int size : { 16, 20 })
        icon.addPixmap(SymbolKindPicture(kind, size));
    return icon;
}

} // namespace

TSymboleinfuegenform2::TSymboleinfuegenform2(std::function<std::string(uint16_t)> shortcutText, QWidget* parent)
    : TMvdDialog(parent)
    , m_shortcutText(std::move(shortcutText))
{
    setObjectName(QStringLiteral("Symboleinfuegenform2"));
    setWindowTitle(QStringLiteral("Symbol einfügen"));
    auto* row = new QHBoxLayout;
    Body()->addLayout(row);
    symbolview = new QTreeWidget(this);
    symbolview->setObjectName(QStringLiteral("symbolview"));
    symbolview->setColumnCount(3);
    symbolview->setHeaderLabels({ QString(), QStringLiteral("Bezeichnung"), QStringLiteral("Taste") });
    symbolview->setRootIsDecorated(false);
    symbolview->setColumnWidth(0, 24);
    symbolview->setColumnWidth(1, 180);
    symbolview->setMinimumWidth(320);
    symbolview->header()->setSectionsClickable(true);
    row->addWidget(symbolview, 1);

    symbolgrid = new QTableWidget(GridRows, GridColumns, this);
    symbolgrid->setObjectName(QStringLiteral("symbolgrid"));
    symbolgrid->horizontalHeader()->hide();
    symbolgrid->verticalHeader()->hide();
    symbolgrid->horizontalHeader()->setDefaultSectionSize(CellPixels + 2);
    symbolgrid->verticalHeader()->setDefaultSectionSize(CellPixels + 2);
    symbolgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    symbolgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    symbolgrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    symbolgrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    symbolgrid->setFocusPolicy(Qt::NoFocus);
    symbolgrid->setItemDelegate(new TGlyphCellDelegate(m_current, symbolgrid));
    // The width fits exactly five cells plus the always-shown vertical scroll bar, so no column is
    // cut off.
    symbolgrid->setFixedWidth(GridColumns * (CellPixels + 2) + symbolgrid->verticalScrollBar()->sizeHint().width() + 4);
    symbolgrid->setMinimumHeight(4 * (CellPixels + 2));
    row->addWidget(symbolgrid);

    auto* note = new QLabel(QStringLiteral("Die Liste gibt nur einige Beispiele an. In den Symbolparametern (nach dem Setzen "
                                           "eines Symbols) sind alle verfügbaren Varianten auswählbar. Die TAB-Taste wechselt "
                                           "zwischen gesetzten Varianten."),
        this);
    note->setWordWrap(true);
    Body()->addWidget(note);
    OKbtn->setText(QStringLiteral("&OK"));
    resize(640, 420);

    connect(symbolview, &QTreeWidget::currentItemChanged, this, [this] { symbolviewClick(); });
    // Double-clicking a row or a grid cell acts like OK.
    connect(symbolview, &QTreeWidget::itemDoubleClicked, this, [this] { OKbtnClick(); });
    connect(symbolview->header(), &QHeaderView::sectionClicked, this, [this](int c) { symbolviewColumnClick(c); });
    connect(symbolgrid, &QTableWidget::cellDoubleClicked, this, [this] { OKbtnClick(); });
    FormShow();
}

void TSymboleinfuegenform2::FormShow()
{
    symbolview->clear();
    for (int kind = FirstKind; kind <= LastKind; ++kind) {
        const TSymbolKindInfo* info = SymbolKindInfo(kind);
        if (!info)
            continue;
        auto* item = new QTreeWidgetItem(symbolview);
        item->setIcon(0, KindPicture(*info, kind));
        item->setText(1, ToQString(info->Name));
        // Shortcut text is asked for only when a converter was given and the kind has a nonzero
        // shortcut.
        item->setText(2, m_shortcutText && info->Shortcut ? QString::fromStdString(m_shortcutText(info->Shortcut)) : QString());
        item->setData(0, Qt::UserRole, kind);
        item->setData(0, ItemNameRole, QStringLiteral("Symbol%1").arg(kind));
    }
    // Rows start sorted by name, and the grid stays hidden until a kind with glyphs is picked.
    symbolviewColumnClick(1);
    symbolgrid->hide();
}

void TSymboleinfuegenform2::symbolviewColumnClick(int column)
{
    // Column 0 holds only the icon and is never sorted by.
    if (column < 1)
        return;
    symbolview->sortItems(column, Qt::AscendingOrder);
}

int TSymboleinfuegenform2::SelectedKind() const
{
    const QTreeWidgetItem* item = symbolview->currentItem();
    // An item that is current but not selected counts as no choice.
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TSymboleinfuegenform2::symbolviewClick()
{
    const int kind = SelectedKind();
    // With no selected row, the grid and the previous kind stay as they were.
    if (kind < 0)
        return;
    m_current = kind;
    // The grid has no current cell until a glyph is clicked, so that OK
    // gives a symbol only after a click.
    symbolgrid->clearSelection();
    symbolgrid->setCurrentCell(-1, -1);
    // A kind without glyphs hides the grid, which StoreValues then skips.
    symbolgrid->setVisible(!GlyphsOf(kind).empty());
    // The items in the cells do not change, only the kind the delegate draws from, so the viewport
    // must be repainted explicitly.
    symbolgrid->viewport()->update();
}

void TSymboleinfuegenform2::OKBtnClick() { OKbtnClick(); }

bool TSymboleinfuegenform2::StoreValues()
{
    Kind = SelectedKind();
    GlyphPosition = -1;
    // With the grid shown, a glyph must be chosen. For a kind with 3 glyphs, a click on row 0,
    // column 4 gives position 4, which is out of range, so Kind becomes -1 while GlyphPosition
    // keeps 4.
    if (Kind >= 0 && !symbolgrid->isHidden()) {
        const QList<QTableWidgetSelectionRange> ranges = symbolgrid->selectedRanges();
        const int position = ranges.isEmpty() ? -1 : ranges.front().leftColumn() + GridColumns * ranges.front().topRow();
        GlyphPosition = position;
        if (position < 0 || position >= static_cast<int>(GlyphsOf(Kind).size()))
            Kind = -1;
    }
    return true;
}

int ShowSymboleinfuegenForm2(TSymbolInsertChoice& choice, std::function<std::string(uint16_t)> shortcutText, QWidget* parent)
{
    TSymboleinfuegenform2 form(std::move(shortcutText), parent);
    const int result = form.exec();
    if (result == mrOk) {
        choice.Kind = form.Kind;
        choice.Variant = form.GlyphPosition;
    }
    return result;
}

} // namespace mvd
