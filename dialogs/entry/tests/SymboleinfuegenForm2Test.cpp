// "Symbol einfügen": the kinds by name with their shortcut text, and the
// glyph grid that must be clicked before OK gives a symbol with variants.
#include "../../kit/tests/DialogTestSupport.h"

#include "MainWindowImages.h"
#include "SymbolCatalogue.h"
#include "SymboleinfuegenForm2.h"

#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace mvd::test {
namespace {

class SymboleinfuegenTest : public DialogTest {
protected:
    std::unique_ptr<TSymboleinfuegenform2> Form()
    {
        return std::make_unique<TSymboleinfuegenform2>(
            [](uint16_t key) { return "Taste" + std::to_string(key); });
    }
    static QTreeWidgetItem* Row(TSymboleinfuegenform2& form, int kind)
    {
        for (int i = 0; i < form.symbolview->topLevelItemCount(); ++i)
            if (form.symbolview->topLevelItem(i)->data(0, Qt::UserRole).toInt() == kind)
                return form.symbolview->topLevelItem(i);
        return nullptr;
    }
};

TEST_F(SymboleinfuegenTest, ListsTheKindsSortedByName)
{
    auto form = Form();
    ASSERT_EQ(form->symbolview->topLevelItemCount(), 38);
    QStringList names;
    for (int i = 0; i < 38; ++i)
        names << form->symbolview->topLevelItem(i)->text(1);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.front(), "Akkordeonregister");
    form->symbolviewColumnClick(0); // the image column keeps the order
    EXPECT_EQ(form->symbolview->topLevelItem(0)->text(1), "Akkordeonregister");
    EXPECT_TRUE(form->symbolgrid->isHidden());
}

// Each row shows the picture of its kind's image index from the main
// window's list.
TEST_F(SymboleinfuegenTest, RowsShowTheirKindsPictures)
{
    std::vector<int32_t> kept;
    for (int kind = 70; kind <= 107; ++kind) {
        kept.push_back(SymbolKindInfo(kind)->ImageIndex);
        SymbolKindInfo(kind)->ImageIndex = 1000 + kind;
    }
    const auto provider = MainWindowImageList();
    std::vector<int> asked;
    MainWindowImageList() = [&asked](int index) {
        asked.push_back(index);
        QPixmap picture(16, 16);
        picture.fill(QColor::fromRgb(static_cast<QRgb>(index)));
        return QIcon(picture);
    };
    auto form = Form();
    MainWindowImageList() = provider;
    for (int kind = 70; kind <= 107; ++kind)
        SymbolKindInfo(kind)->ImageIndex = kept[kind - 70];

    std::sort(asked.begin(), asked.end());
    std::vector<int> expected;
    for (int kind = 70; kind <= 107; ++kind)
        expected.push_back(1000 + kind);
    EXPECT_EQ(asked, expected);
    for (const int kind : { 70, 88, 107 }) {
        const QImage shown = Row(*form, kind)->icon(0).pixmap(16, 16).toImage();
        EXPECT_EQ(shown.pixel(8, 8) & 0xffffffu, static_cast<QRgb>(1000 + kind)) << kind;
    }

    // Without a picture in the list every kind shows a drawing of its own:
    // a kind with glyphs its first glyph, the others (slurs, hairpins,
    // lines, the changes ...) the sign; no row stays empty, no two alike.
    MainWindowImageList() = [](int) { return QIcon(); };
    auto bare = Form();
    MainWindowImageList() = provider;
    std::vector<QImage> pictures;
    for (int kind = 70; kind <= 107; ++kind) {
        const QImage picture = Row(*bare, kind)->icon(0).pixmap(20, 20).toImage();
        bool inked = false;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked = inked || qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << kind;
        for (size_t other = 0; other < pictures.size(); ++other)
            EXPECT_NE(picture, pictures[other]) << kind << " looks like " << 70 + other;
        pictures.push_back(picture);
    }
}

// Choosing a row, maybe a cell, then OK: the kind and glyph position.
TEST_F(SymboleinfuegenTest, ChoicesTable)
{
    const struct {
        int kind; // -1: no row
        int row, column; // -1: no cell clicked
        bool gridShown;
        int resultKind, resultGlyph;
    } cases[] = {
        { 76, 0, 4, true, 76, 4 }, // "Staccato/Keil", fifth glyph
        { 76, 0, 2, true, 76, 2 },
        { 77, -1, -1, true, -1, -1 }, // "Akzent" without a glyph clicked
        { 70, -1, -1, false, 70, -1 }, // "Bogenanfang": no grid
        { 77, 0, 3, true, -1, 3 }, // an empty cell past the last glyph
        { -1, -1, -1, false, -1, -1 },
    };
    for (const auto& c : cases) {
        auto form = Form();
        if (c.kind >= 0) {
            form->symbolview->setCurrentItem(Row(*form, c.kind));
            EXPECT_EQ(form->symbolgrid->isHidden(), !c.gridShown) << c.kind;
        }
        if (c.row >= 0)
            form->symbolgrid->setCurrentCell(c.row, c.column);
        EXPECT_TRUE(PressAndClose(*form, form->OKbtn));
        EXPECT_EQ(form->result(), mrOk);
        EXPECT_EQ(form->Kind, c.resultKind) << c.kind << " " << c.column;
        EXPECT_EQ(form->GlyphPosition, c.resultGlyph) << c.kind << " " << c.column;
    }
}

TEST_F(SymboleinfuegenTest, ShortcutTextAndDoubleClick)
{
    const uint16_t kept = SymbolKindInfo(70)->Shortcut;
    SymbolKindInfo(70)->Shortcut = 65;
    auto form = Form();
    SymbolKindInfo(70)->Shortcut = kept;
    QTreeWidgetItem* row = Row(*form, 70);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), "Bogenanfang");
    EXPECT_EQ(row->text(2), "Taste65");
    form->open();
    form->symbolview->setCurrentItem(row);
    emit form->symbolview->itemDoubleClicked(row, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Kind, 70);
}

} // namespace
} // namespace mvd::test
