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
        { "hyphen", { { "Al-", 0 }, { "le", 8 * h } }, 1, QStringLiteral("-"), false },
        { "hyphen from the first", { { "Al-", 0 }, { "le", 8 * h, 1, false } }, 0, QString(), true },
        { "spaced, narrow gap", { { "mei--", 0 }, { "ne", gap(4) } }, 1, QString(), false },
        { "spaced, wide gap", { { "mei--", 0 }, { "ne", gap(12) } }, 1, QStringLiteral("--"), false },
        { "extender", { { "Ent_", 0 }, { "_", 30 * h } }, 1, QStringLiteral("_"), false },
        { "letter after underscore", { { "Ent_", 0 }, { "x", 30 * h } }, 0, QString(), true },
        { "verses 1, 2, 1", { { "a-", 0 }, { "b", 4 * h, 2 }, { "c", 8 * h } }, 2, QStringLiteral("-"), false },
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
    // A syllable whose next one lies in the next line, with no room before
    // the line's end, keeps its own hyphen.
    bar->Elements.Clear();
    bar->TextLines.clear();
    Lay({ { "Ende-", 0 } });
    EXPECT_FALSE(Connect(0).second);
}

// Over a long melisma hyphens repeat, each in the middle of its equal share
// of the gap between the syllables; into the next line they run on to the
// line's end.
TEST_F(LyricConnectorsTest, HyphensOverALongMelismaRepeatCentredInTheGap)
{
    const int32_t h = HeadShift;
    canvas->SetFontName(QStringLiteral("Arial"));
    canvas->SetFontHeight(-80);
    const int32_t dash = ContextTextWidth(c, "-");
    // The x each hyphen is centred on, and where the gap runs.
    const auto centres = [&](const std::vector<TGlyphAt>& texts) {
        std::vector<double> xs;
        for (const TGlyphAt& t : texts)
            if (t.Codes == QStringLiteral("-"))
                xs.push_back(t.X + dash / 2.0);
        return xs;
    };
    const auto checkEven = [&](const std::vector<double>& xs, double a, double b, const char* name) {
        ASSERT_GE(xs.size(), 2u) << name;
        const double share = (b - a) / static_cast<double>(xs.size());
        EXPECT_NEAR(share, 5.0 * h, 2.5 * h) << name;
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], a + share * (static_cast<double>(i) + 0.5), 2 + dash / 2.0) << name << " " << i;
    };
    const int32_t centreShift = h / 2; // anchors stand at the head's middle
    Lay({ { "Al-", 0 }, { "le", 40 * h } });
    const auto [drawn, inLine] = Connect(1);
    EXPECT_TRUE(!inLine);
    checkEven(centres(Texts()), centreShift + ContextTextWidth(c, "Al") / 2,
        centreShift + 40 * h - ContextTextWidth(c, "le") / 2, "in the line");

    bar->Elements.Clear();
    bar->TextLines.clear();
    Lay({ { "Ne-", 0 } });
    columns.At(0)->Spacing.FixedSum = 30 * h / static_cast<int32_t>(FixedSpaceUnit);
    const int32_t lineEnd = ColumnWidth(*columns.At(0));
    EXPECT_TRUE(Connect(0).second);
    checkEven(centres(Texts()), centreShift + ContextTextWidth(c, "Ne") / 2, lineEnd, "to the line's end");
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
