// Connectors between the syllables of a verse, read from a line's lyric
// anchors.
#include "BarColumn.h"
#include "LyricConnectors.h"

#include "SignFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvd::test {
namespace {

class LyricConnectorsTest : public SignTest {
protected:
    struct TSyllable {
        std::string Text;
        int32_t X = 0;
        int Verse = 1;
        bool Drawn = true;
    };

    // One column over the bar holding the syllables at their x.
    void Lay(const std::vector<TSyllable>& syllables)
    {
        // Syllables are text: their connectors are measured in its font.
        canvas->SetFontName(QStringLiteral("Arial"));
        canvas->SetFontHeight(-80);
        columns.Items.clear();
        auto column = std::make_unique<TBarColumn>();
        column->Bar = bar->BarIndex;
        column->Spacing.LyricLists.resize(1);
        for (const TSyllable& s : syllables) {
            TElementPtr e = NewElement();
            SetElementKind(e.get(), KindWord);
            SetElementByte(e.get(), 9, static_cast<uint8_t>(s.Verse));
            SetElementByte(e.get(), 7, static_cast<uint8_t>(bar->TextLines.size()));
            bar->TextLines.push_back(s.Text);
            TLyricAnchor a;
            a.Verse = static_cast<uint8_t>(s.Verse);
            a.TextIndex = static_cast<uint8_t>(bar->TextLines.size() - 1);
            a.X = s.X;
            a.Y = 500;
            a.Voice = bar->VoiceIndex;
            a.Drawn = s.Drawn ? 1 : 0;
            a.ElementId = e->Id;
            column->Spacing.LyricLists[0].push_back(a);
            bar->Elements.Add(std::move(e));
        }
        columns.Items.push_back(std::move(column));
    }

    // The connector characters drawn for syllable i and whether the next
    // syllable stands in the line.
    std::pair<QString, bool> Connect(int i)
    {
        device.Clear();
        const bool inLine = DrawLyricToNextSyllable(c, columns, *bar, i, bar->BarIndex, 0);
        QString drawn;
        for (const TGlyphAt& t : Texts())
            drawn += t.Codes;
        return { drawn, inLine };
    }

    TBarColumnList columns;
};

TEST_F(LyricConnectorsTest, ConnectorsByTheSyllablesEnding)
{
    const int32_t h = HeadShift;
    canvas->SetFontName(QStringLiteral("Arial"));
    canvas->SetFontHeight(-80);
    // x of a syllable "ne" whose gap after "mei--" is n head widths.
    const auto gap = [&](int n) { return n * h + ContextTextWidth(c, "mei") / 2 + ContextTextWidth(c, "ne") / 2; };
    struct Case {
        const char* name;
        std::vector<TSyllable> syllables;
        int drawn; // the syllable whose connectors are drawn
        QString expected;
        bool inLine;
    };
    const std::vector<Case> cases = {
        { "hyphen", { { "Al-", 0 }, { "le", 40 * h } }, 1, QStringLiteral("-"), false },
        { "hyphen from the first", { { "Al-", 0 }, { "le", 40 * h, 1, false } }, 0, QString(), true },
        { "spaced, narrow gap", { { "mei--", 0 }, { "ne", gap(4) } }, 1, QString(), false },
        { "spaced, wide gap", { { "mei--", 0 }, { "ne", gap(12) } }, 1, QStringLiteral("--"), false },
        { "extender", { { "Ent_", 0 }, { "_", 30 * h } }, 1, QStringLiteral("_"), false },
        { "letter after underscore", { { "Ent_", 0 }, { "x", 30 * h } }, 0, QString(), true },
        { "verses 1, 2, 1", { { "a-", 0 }, { "b", 20 * h, 2 }, { "c", 40 * h } }, 2, QStringLiteral("-"), false },
    };
    for (const Case& k : cases) {
        bar->Elements.Clear();
        bar->TextLines.clear();
        Lay(k.syllables);
        const auto [drawn, inLine] = Connect(k.drawn);
        if (k.expected == QStringLiteral("_"))
            EXPECT_GT(drawn.count(u'_'), 3) << k.name;
        else
            EXPECT_EQ(drawn, k.expected) << k.name;
        EXPECT_EQ(inLine, k.inLine) << k.name;
    }
    // A syllable whose next one lies in the next line has none to join.
    bar->Elements.Clear();
    bar->TextLines.clear();
    Lay({ { "Ende-", 0 } });
    EXPECT_FALSE(Connect(0).second);
}

TEST_F(LyricConnectorsTest, DegenerateWidthsDrawNothing)
{
    // No head width: spaced hyphens have no unit; a one-unit underscore no
    // step. Neither may divide by zero.
    const int32_t saved = HeadShift;
    HeadShift = 0;
    DrawLyricConnector(c, 0, "mei--", 2, 500, "ne", 2000);
    HeadShift = saved;
    canvas->SetFontHeight(-1);
    DrawLyricConnector(c, 0, "Ent_", 1, 500, "_", 2000);
    for (const TGlyphAt& t : Texts())
        EXPECT_NE(t.Codes, QStringLiteral("-"));
}

} // namespace
} // namespace mvd::test
