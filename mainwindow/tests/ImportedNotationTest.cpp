// Small MusicXML files opened as the open command opens them, checked on
// what the drawing records (glyph codes, texts, lines) rather than on
// pixels: metre changes and their signs, second voices as layers with their
// own stems, articulation, tuplet numbers, lyric hyphens, extenders and
// verses, whole-bar rests and slur support points.
#include "../../model/tests/ModelTestSupport.h"
#include "PageDrawing.h"
#include "QtTestApp.h"

#include "BarColumns.h"
#include "Canvas.h"
#include "DefaultParameterSet.h"
#include "DrawContext.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "PageComposition.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "Voice.h"
#include "WorkSaving.h"

#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mvd {
namespace {

namespace fs = std::filesystem;

// One part, 4/4 in the treble clef; each string is the
// content of one measure.
std::string Score(const std::vector<std::string>& measures, int divisions = 2)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">"
                      "<part-list><score-part id=\"P1\"><part-name>Lied</part-name></score-part></part-list>"
                      "<part id=\"P1\">";
    for (size_t i = 0; i < measures.size(); ++i) {
        xml += "<measure number=\"" + std::to_string(i + 1) + "\">";
        if (i == 0)
            xml += "<attributes><divisions>" + std::to_string(divisions) + "</divisions><key><fifths>0</fifths></key>"
                   "<time><beats>4</beats><beat-type>4</beat-type></time>"
                "<clef><sign>G</sign><line>2</line></clef></attributes>";
        xml += measures[i] + "</measure>";
    }
    return xml + "</part></score-partwise>";
}

std::string Note(const std::string& step, int octave, int duration, const std::string& type,
    const std::string& inner = "", const std::string& voice = "1")
{
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave) + "</octave></pitch><duration>"
        + std::to_string(duration) + "</duration><voice>" + voice + "</voice><type>" + type + "</type>" + inner
        + "</note>";
}

class ImportedNotationTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        test::App();
        RegisterMusicFont();
        ResetScoreDrawState();
        ViewState = TViewState {};
        InstallEditingHooks();
        MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
        TWork& work = CurrentWork();
        work.ParameterSet = DefaultParameterSet();
        work.Header.AccidentalsRestOfBar = 1;
        work.Header.ViewSettings.Switches = { 1, 1, 1, 0 };
        InitSystemDefDefaults(&work.ConceptSystemDef);
        for (int n = 1; n <= 13; ++n) {
            TFontTableEntry entry;
            entry.Id = static_cast<uint8_t>(n);
            entry.Font.Name = "Arial";
            entry.Font.Size = 10;
            work.Header.FontTable.push_back(entry);
        }
        char pattern[] = "/tmp/mvd-notation-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        InitScoreView(view, nullptr);
    }
    void TearDown() override
    {
        DoneScoreView(view);
        fs::remove_all(dir);
        ResetScoreDrawState();
        ViewState = TViewState {};
        test::ModelTest::TearDown();
    }

    bool Open(const std::string& xml)
    {
        const fs::path file = dir / "score.xml";
        std::ofstream(file) << xml;
        return OpenWorkWhole(file.string(), false);
    }

    // The whole concept line as the recording device writes it.
    QStringList ConceptLine()
    {
        Cursor.CurrentLayout = -1;
        ResetBarColumns(view, true);
        LayoutConceptView(view, 4000, 900);
        TRecordingDevice device(8000, 2000);
        TCanvas canvas(device);
        TDrawContext c;
        InitDrawContext(c, &canvas, view.ZoomDen, view.ZoomNum);
        BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
        DrawBarColumnLine(view, c, 0, nullptr, view.BarColumns, TModelClip { 0, 0, 1 << 28, 1 << 28 }, -1, 0);
        EndScoreDraw(c);
        return device.Lines();
    }

    // Page 1 of a new layout, as output draws it.
    QStringList FirstPage()
    {
        AppendNewLayout();
        TRecordingDevice device(8000, 8000);
        test::DrawOutputPage(view, device, 1);
        return device.Lines();
    }

    fs::path dir;
    TScoreViewContext view;
};

// What one drawn text holds: its place, its font and its characters (music
// codes as "#n"), without the spaces around them.
struct TDrawnText {
    int X = 0;
    int Y = 0;
    QString Family;
    QString Text;
};

std::vector<TDrawnText> Texts(const QStringList& lines)
{
    static const QRegularExpression pattern(QStringLiteral("^text (-?\\d+),(-?\\d+) px \\d+ ([^:]+): (.*) #[0-9a-f]{6}$"));
    std::vector<TDrawnText> out;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = pattern.match(line);
        if (m.hasMatch())
            out.push_back({ m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3), m.captured(4).trimmed() });
    }
    return out;
}

std::vector<TDrawnText> WithText(const std::vector<TDrawnText>& texts, const QString& text)
{
    std::vector<TDrawnText> out;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(out), [&](const TDrawnText& t) { return t.Text == text; });
    return out;
}

// The y of each five-line staff's bottom line on an output page, where a
// staff line is drawn as a thin box: the middles of the boxes, rows of one
// line merged, taken five at a time.
std::vector<int> StaffBottoms(const QStringList& lines)
{
    static const QRegularExpression pattern(QStringLiteral("^rect (-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+) "));
    std::vector<int> middles;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = pattern.match(line);
        const int w = m.hasMatch() ? m.captured(3).toInt() - m.captured(1).toInt() : 0;
        const int h = m.hasMatch() ? m.captured(4).toInt() - m.captured(2).toInt() : 0;
        if (h >= 0 && w > 20 * std::max(h, 1))
            middles.push_back((m.captured(2).toInt() + m.captured(4).toInt()) / 2);
    }
    std::sort(middles.begin(), middles.end());
    std::vector<int> rows;
    for (const int y : middles)
        if (rows.empty() || y - rows.back() > 2)
            rows.push_back(y);
    std::vector<int> bottoms;
    for (size_t i = 4; i < rows.size(); i += 5)
        bottoms.push_back(rows[i]);
    return bottoms;
}

TEST_F(ImportedNotationTest, MetreChangesAreDrawnAtTheirBarWithTheSignsTheFileNames)
{
    struct TCase {
        const char* Time;
        const char* Glyph; // what the change must draw
    };
    const TCase cases[] = {
        { "<time><beats>3</beats><beat-type>4</beat-type></time>", "#51" },
        { "<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>", "#99" },
        { "<time symbol=\"cut\"><beats>2</beats><beat-type>2</beat-type></time>", "#67" },
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Glyph);
        // 4/4 first, so only the change can draw the sign.
        ASSERT_TRUE(Open(Score({ Note("C", 5, 8, "whole"), std::string("<attributes>") + k.Time + "</attributes>"
                + Note("D", 5, 4, "half") + Note("E", 5, 2, "quarter"), Note("F", 5, 4, "half") })));
        const std::vector<TDrawnText> texts = Texts(ConceptLine());
        const auto signs = WithText(texts, k.Glyph);
        ASSERT_FALSE(signs.empty());
        // Behind the first bar's notes, before the second bar's.
        const auto heads = WithText(texts, "#119");
        ASSERT_FALSE(heads.empty());
        EXPECT_GT(signs.front().X, heads.front().X);
        EXPECT_EQ(GetBar(0, 1)->Header.Numerator == 4, std::string(k.Glyph) == "#99");
    }
}

TEST_F(ImportedNotationTest, SecondVoiceOfAStaffBecomesTheSecondLayerWithStemsDown)
{
    // Voice 1 high enough to stem down alone, voice 2 low enough to stem up
    // alone: as two layers they turn the other way.
    ASSERT_TRUE(Open(Score({ Note("C", 5, 4, "half") + Note("C", 5, 4, "half") + "<backup><duration>8</duration></backup>"
        + Note("E", 4, 2, "quarter", "", "2") + "<note><rest/><duration>2</duration><voice>2</voice><type>quarter</type></note>"
        + Note("E", 4, 4, "half", "", "2") })));
    TBar* bar = GetBar(0, 0);
    std::vector<std::pair<double, int>> notes;
    for (const auto& e : bar->Elements)
        if (IsRestOrNoteKind(GetElementKind(e.get())))
            notes.emplace_back(GetElementPosition(e.get()), GetElementLayer(e.get()));
    std::sort(notes.begin(), notes.end());
    const std::vector<std::pair<double, int>> expected = { { 1, 0 }, { 1, 1 }, { 33, 1 }, { 65, 0 }, { 65, 1 } };
    EXPECT_EQ(notes, expected);

    const std::vector<TDrawnText> texts = Texts(ConceptLine());
    const auto upper = WithText(texts, "#250");
    ASSERT_EQ(upper.size(), 3u); // the half notes of both layers
    int up = 0, down = 0;
    for (const TDrawnText& t : texts) {
        up += t.Text == "#108" || t.Text == "#77";
        down += t.Text == "#124" || t.Text == "#78";
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

TEST_F(ImportedNotationTest, ArticulationStandsAtItsNote)
{
    struct TCase {
        const char* Mark;
        const char* Glyph;
    };
    for (const TCase& k : { TCase { "staccato", "#47" }, TCase { "accent", "#62" }, TCase { "tenuto", "#45" } }) {
        SCOPED_TRACE(k.Mark);
        ASSERT_TRUE(Open(Score({ Note("G", 4, 2, "quarter", std::string("<notations><articulations><") + k.Mark
            + "/></articulations></notations>") + Note("G", 4, 2, "quarter") + Note("G", 4, 4, "half") })));
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            const std::vector<TDrawnText> texts = Texts(lines);
            const auto marks = WithText(texts, k.Glyph);
            const auto heads = WithText(texts, "#207");
            ASSERT_EQ(marks.size(), 1u);
            ASSERT_FALSE(heads.empty());
            // Within a few staff steps of the head, over or under it. The
            // screen draws staff lines as glyphs, output pages as boxes.
            const auto glyphLines = WithText(texts, "#61");
            const std::vector<int> boxBottoms = StaffBottoms(lines);
            ASSERT_TRUE(!glyphLines.empty() || !boxBottoms.empty());
            const int bottom = glyphLines.empty() ? boxBottoms.front() : glyphLines.front().Y;
            const int step = std::abs(heads.front().Y - bottom) / 4 + 1;
            EXPECT_LT(std::abs(marks.front().X - heads.front().X), 3 * step);
            EXPECT_LT(std::abs(marks.front().Y - heads.front().Y), 8 * step);
            EXPECT_NE(marks.front().Y, heads.front().Y);
        }
    }
}

TEST_F(ImportedNotationTest, TupletGroupsShowTheirNumber)
{
    const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                "</time-modification>";
    // Beamed eighths marked by the file, then quarters found by their
    // time modification alone.
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "eighth", triplet + "<beam number=\"1\">begin</beam>"
                                 "<notations><tuplet type=\"start\"/></notations>")
                                 + Note("D", 5, 2, "eighth", triplet + "<beam number=\"1\">continue</beam>")
                                 + Note("E", 5, 2, "eighth",
                                     triplet + "<beam number=\"1\">end</beam><notations><tuplet type=\"stop\"/></notations>")
                                 + Note("F", 5, 3, "eighth") + Note("G", 4, 4, "quarter", triplet)
                                 + Note("A", 4, 4, "quarter", triplet) + Note("B", 4, 4, "quarter", triplet)
                                 + Note("C", 5, 3, "eighth") },
        6)));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TDrawnText> threes = WithText(Texts(lines), "3");
        ASSERT_EQ(threes.size(), 2u);
        EXPECT_NE(threes[0].Family, QStringLiteral("Orvillo"));
    }
}

// A number the file does not place goes to the side of the beam: over low
// notes with stems up, under high notes with stems down.
TEST_F(ImportedNotationTest, TupletNumberStandsOnTheBeamSide)
{
    const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                "</time-modification>";
    const auto group = [&triplet](const char* stem, const char* a, const char* b, const char* c, int octave) {
        const std::string s = std::string("<stem>") + stem + "</stem>";
        return Note(a, octave, 2, "eighth", triplet + s + "<beam number=\"1\">begin</beam><notations><tuplet type=\"start\"/></notations>")
            + Note(b, octave, 2, "eighth", triplet + s + "<beam number=\"1\">continue</beam>")
            + Note(c, octave, 2, "eighth", triplet + s + "<beam number=\"1\">end</beam><notations><tuplet type=\"stop\"/></notations>");
    };
    ASSERT_TRUE(Open(Score({ group("up", "E", "F", "G", 4) + group("down", "A", "B", "G", 5) + "<forward><duration>12</duration></forward>" }, 6)));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        std::vector<TDrawnText> threes = WithText(Texts(lines), "3");
        ASSERT_EQ(threes.size(), 2u);
        std::sort(threes.begin(), threes.end(), [](const TDrawnText& a, const TDrawnText& b) { return a.X < b.X; });
        EXPECT_GT(threes[1].Y, threes[0].Y);
    }
}

TEST_F(ImportedNotationTest, VersesHaveTheirOwnLinesAndSyllablesTheirConnectors)
{
    const auto lyric = [](int verse, const char* syllabic, const char* text, const char* more = "") {
        return "<lyric number=\"" + std::to_string(verse) + "\"><syllabic>" + syllabic + "</syllabic><text>" + text
            + "</text>" + more + "</lyric>";
    };
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter", lyric(1, "begin", "Veil") + lyric(2, "single", "la"))
        + Note("D", 5, 2, "quarter", lyric(1, "end", "chen") + lyric(2, "single", "lu"))
        + Note("E", 5, 2, "quarter", lyric(1, "single", "long", "<extend/>")) + Note("F", 5, 2, "quarter") })));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TDrawnText> texts = Texts(lines);
        const auto veil = WithText(texts, "Veil");
        const auto chen = WithText(texts, "chen");
        const auto la = WithText(texts, "la");
        ASSERT_EQ(veil.size(), 1u);
        ASSERT_EQ(chen.size(), 1u);
        ASSERT_EQ(la.size(), 1u);
        EXPECT_GT(la.front().Y, veil.front().Y); // the second verse below the first
        EXPECT_EQ(chen.front().Y, veil.front().Y);
        // One hyphen, or on a wide page line several, between the syllables.
        const auto hyphens = WithText(texts, "-");
        ASSERT_FALSE(hyphens.empty());
        for (const TDrawnText& hyphen : hyphens) {
            EXPECT_GT(hyphen.X, veil.front().X);
            EXPECT_LT(hyphen.X, chen.front().X);
        }
        const auto longs = WithText(texts, "long");
        ASSERT_EQ(longs.size(), 1u);
        const auto line = WithText(texts, "_");
        ASSERT_FALSE(line.empty());
        EXPECT_GT(line.front().X, longs.front().X);
    }
}

// Long words under short notes: each note gets the room its syllable
// needs, so no word runs into the next one, in the concept view and on a
// page, and the hyphen of a word that goes on finds room between them.
TEST_F(ImportedNotationTest, ShortNotesMakeRoomForLongSyllables)
{
    const char* words[] = { "Himmelsleiter", "Sonnenschein", "Wanderer", "Nachtigall", "Morgen", "Abend-",
        "stern", "Lindenbaum" };
    std::string measure;
    const char* steps[] = { "C", "D", "E", "F", "G", "A", "B", "C" };
    for (int i = 0; i < 8; ++i) {
        std::string text = words[i];
        const bool goesOn = text.ends_with('-');
        if (goesOn)
            text.pop_back();
        const char* syllabic = goesOn ? "begin" : (i > 0 && std::string(words[i - 1]).ends_with('-') ? "end" : "single");
        measure += Note(steps[i], i == 7 ? 5 : 4, 1, "eighth",
            std::string("<lyric number=\"1\"><syllabic>") + syllabic + "</syllabic><text>" + text + "</text></lyric>");
    }
    ASSERT_TRUE(Open(Score({ measure, measure })));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        std::vector<TDrawnText> syllables;
        std::vector<int> widths;
        for (const QString& line : lines) {
            static const QRegularExpression pattern(QStringLiteral("^text (-?\\d+),(-?\\d+) px (\\d+) Arial: (.*) #"));
            const QRegularExpressionMatch m = pattern.match(line);
            const QString text = m.hasMatch() ? m.captured(4).trimmed() : QString();
            if (text.isEmpty() || text == QStringLiteral("-") || text == QStringLiteral("Lied") || text.front().isDigit())
                continue;
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(m.captured(3).toInt());
            syllables.push_back({ m.captured(1).toInt(), m.captured(2).toInt(), QStringLiteral("Arial"), text });
            widths.push_back(QFontMetrics(font).horizontalAdvance(text));
        }
        ASSERT_EQ(syllables.size(), 16u);
        for (size_t i = 1; i < syllables.size(); ++i) {
            if (syllables[i].Y != syllables[i - 1].Y)
                continue;
            EXPECT_GE(syllables[i].X, syllables[i - 1].X + widths[i - 1])
                << syllables[i - 1].Text.toStdString() << " | " << syllables[i].Text.toStdString();
        }
        const auto hyphens = WithText(Texts(lines), "-");
        ASSERT_EQ(hyphens.size(), 2u);
    }
}

// A voice with six verses above an accompaniment: the lowest verse stays
// clear of the staff below on a page.
TEST_F(ImportedNotationTest, ManyVersesPushTheStaffBelowDown)
{
    std::string lyrics;
    for (int verse = 1; verse <= 6; ++verse)
        lyrics += "<lyric number=\"" + std::to_string(verse) + "\"><syllabic>single</syllabic><text>Vers"
            + std::to_string(verse) + "</text></lyric>";
    const std::string attributes = "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                                   "</time><clef><sign>G</sign><line>2</line></clef></attributes>";
    const std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list>"
                            "<score-part id=\"P1\"><part-name>Lied</part-name></score-part>"
                            "<score-part id=\"P2\"><part-name>Laute</part-name></score-part></part-list>"
                            "<part id=\"P1\"><measure number=\"1\">"
        + attributes + Note("C", 4, 4, "whole", lyrics) + "</measure></part><part id=\"P2\"><measure number=\"1\">"
        + attributes + Note("A", 5, 4, "whole") + "</measure></part></score-partwise>";
    ASSERT_TRUE(Open(xml));
    const QStringList page = FirstPage();
    const std::vector<TDrawnText> texts = Texts(page);
    const auto lowest = WithText(texts, "Vers6");
    ASSERT_EQ(lowest.size(), 1u);
    // The staves' bottom lines; the metre's two digits stand four steps
    // apart.
    const std::vector<int> bottoms = StaffBottoms(page);
    ASSERT_EQ(bottoms.size(), 2u);
    const auto digits = WithText(texts, "#52");
    ASSERT_GE(digits.size(), 2u);
    const int step = std::abs(digits[0].Y - digits[1].Y) / 4;
    ASSERT_GT(step, 0);
    // The lowest verse with its descent stays above the lower staff's top line.
    EXPECT_LT(lowest.front().Y + 2 * step, bottoms[1] - 8 * step);
}

TEST_F(ImportedNotationTest, WholeBarRestStandsInTheMiddleOfItsBar)
{
    const std::string rest = "<note><rest measure=\"yes\"/><duration>8</duration><voice>1</voice></note>";
    ASSERT_TRUE(Open(Score({ rest, Note("C", 5, 8, "whole") })));
    const std::vector<TDrawnText> texts = Texts(FirstPage());
    const auto rests = WithText(texts, "#183");
    const auto metre = WithText(texts, "#52");
    const auto barlines = WithText(texts, "#92");
    ASSERT_EQ(rests.size(), 1u);
    ASSERT_FALSE(metre.empty());
    ASSERT_FALSE(barlines.empty());
    const int start = metre.front().X;
    int end = 0;
    for (const TDrawnText& b : barlines)
        if (b.X > rests.front().X && (end == 0 || b.X < end))
            end = b.X;
    ASSERT_GT(end, start);
    const int middle = (start + end) / 2;
    EXPECT_LT(std::abs(rests.front().X - middle), (end - start) / 6);
}

TEST_F(ImportedNotationTest, SlursShowNoSupportPointsUnlessWorkedOn)
{
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter", "<notations><slur type=\"start\" number=\"1\"/></notations>")
        + Note("D", 5, 2, "quarter") + Note("E", 5, 4, "half", "<notations><slur type=\"stop\" number=\"1\"/></notations>") })));
    // Shaped by hand, the kind of slur that has support points at all.
    int slurEnds = 0;
    for (const auto& e : GetBar(0, 0)->Elements)
        if (GetElementKind(e.get()) == KindSlurStart || GetElementKind(e.get()) == KindSlurEnd) {
            SetElementByte(e.get(), 6, GetElementByte(e.get(), 6) & ~0x40);
            ++slurEnds;
        }
    ASSERT_EQ(slurEnds, 2);
    const QStringList lines = ConceptLine();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("path") || l.startsWith("polygon"); }));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("ellipse"); }));
}

} // namespace
} // namespace mvd
