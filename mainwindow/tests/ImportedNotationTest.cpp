// Small MusicXML files opened as the open command opens them, checked on
// what the drawing records (glyph codes, texts, lines) rather than on
// pixels: metre changes and their signs, second voices as layers with their
// own stems, articulation, tuplet numbers, lyric hyphens, extenders and
// verses, whole-bar rests and slur support points; texts typed at imported
// notes with the program's defaults; and the closing words of a real organ
// score.
#include "../../model/tests/ModelTestSupport.h"
#include "PageDrawing.h"
#include "QtTestApp.h"
#include "TestData.h"

#include "BarColumns.h"
#include "Canvas.h"
#include "DefaultParameterSet.h"
#include "DialogCommandEdits.h"
#include "DrawContext.h"
#include "ElementIds.h"
#include "HitTests.h"
#include "Hooks.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "Layout.h"
#include "LayoutRender.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "OneLineStaff.h"
#include "PageComposition.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "SpacingTable.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "Voice.h"
#include "WorkSaving.h"

#include <QFont>
#include <QFontMetrics>
#include <QPolygonF>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace mvd {
namespace {

namespace fs = std::filesystem;

// One part, 4/4 in the treble clef; each string is the
// content of one measure.
std::string Score(const std::vector<std::string>& measures, int divisions = 2, int fifths = 0)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">"
                      "<part-list><score-part id=\"P1\"><part-name>Lied</part-name></score-part></part-list>"
                      "<part id=\"P1\">";
    for (size_t i = 0; i < measures.size(); ++i) {
        xml += "<measure number=\"" + std::to_string(i + 1) + "\">";
        if (i == 0)
            xml += "<attributes><divisions>" + std::to_string(divisions) + "</divisions><key><fifths>"
                + std::to_string(fifths) + "</fifths></key>"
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

// One verse's syllable of a note.
std::string Lyric(int verse, const char* syllabic, const char* text, const char* more = "")
{
    return "<lyric number=\"" + std::to_string(verse) + "\"><syllabic>" + syllabic + "</syllabic><text>" + text
        + "</text>" + more + "</lyric>";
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
        InitConceptSystemDef(work.ConceptSystemDef);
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
    int Px = 0;
};

std::vector<TDrawnText> Texts(const QStringList& lines)
{
    static const QRegularExpression pattern(QStringLiteral("^text (-?\\d+),(-?\\d+) px (\\d+) ([^:]+): (.*) #[0-9a-f]{6}$"));
    std::vector<TDrawnText> out;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = pattern.match(line);
        if (m.hasMatch())
            out.push_back({ m.captured(1).toInt(), m.captured(2).toInt(), m.captured(4), m.captured(5).trimmed(),
                m.captured(3).toInt() });
    }
    return out;
}

std::vector<TDrawnText> WithText(const std::vector<TDrawnText>& texts, const QString& text)
{
    std::vector<TDrawnText> out;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(out), [&](const TDrawnText& t) { return t.Text == text; });
    return out;
}

std::vector<TScoreElement*> ElementsOfKind(TBar* bar, int kind)
{
    std::vector<TScoreElement*> out;
    for (const TElementPtr& e : bar->Elements)
        if (GetElementKind(e.get()) == kind)
            out.push_back(e.get());
    return out;
}

// The x of the first barline after x: a plain barline is one glyph.
int BarlineAfter(const std::vector<TDrawnText>& texts, int x)
{
    int found = INT_MAX;
    for (const TDrawnText& t : WithText(texts, "#92"))
        if (t.X > x)
            found = std::min(found, t.X);
    return found;
}

// What a sign covers on the device: a glyph or text by its font's ink, a
// polygon (beams, slurs) by its points.
struct TInk {
    QRectF Box;
    QString Text; // music glyphs as "#code", "polygon" for a polygon
    int Px = 0;
    std::vector<QPointF> Points;
};

std::vector<TInk> Inks(const QStringList& lines)
{
    static const QRegularExpression text(QStringLiteral("^text (-?\\d+),(-?\\d+) px (\\d+) ([^:]+): (.*) #[0-9a-f]{6}$"));
    static const QRegularExpression point(QStringLiteral("(-?\\d+),(-?\\d+)"));
    std::vector<TInk> out;
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch m = text.match(line); m.hasMatch()) {
            QFont font(m.captured(4));
            font.setPixelSize(m.captured(3).toInt());
            QString chars;
            const QString raw = m.captured(5);
            static const QRegularExpression code(QStringLiteral("#(\\d+)|([^#])"));
            for (auto it = code.globalMatch(raw); it.hasNext();) {
                const QRegularExpressionMatch c = it.next();
                chars += c.captured(1).isEmpty() ? c.captured(2) : QString(QChar(0xF000 + c.captured(1).toInt()));
            }
            const QRectF box = QFontMetricsF(font).tightBoundingRect(chars).translated(m.captured(1).toInt(), m.captured(2).toInt());
            out.push_back({ box, raw.trimmed(), m.captured(3).toInt(), {} });
        } else if (line.startsWith(QStringLiteral("polygon "))) {
            TInk ink { {}, QStringLiteral("polygon"), 0, {} };
            const QString points = line.section(QStringLiteral(" pen"), 0, 0);
            for (auto it = point.globalMatch(points); it.hasNext();) {
                const QRegularExpressionMatch c = it.next();
                ink.Points.emplace_back(c.captured(1).toInt(), c.captured(2).toInt());
            }
            QPolygonF polygon;
            for (const QPointF& q : ink.Points)
                polygon << q;
            ink.Box = polygon.boundingRect();
            out.push_back(std::move(ink));
        }
    }
    return out;
}

std::vector<TInk> InksOf(const std::vector<TInk>& inks, const QString& text)
{
    std::vector<TInk> out;
    std::copy_if(inks.begin(), inks.end(), std::back_inserter(out), [&](const TInk& i) { return i.Text == text; });
    return out;
}

// The lowest and highest y of a slur's outline over [left, right].
std::pair<double, double> SlurSpanY(const TInk& slur, double left, double right)
{
    double top = 1e9, bottom = -1e9;
    for (const QPointF& p : slur.Points)
        if (p.x() >= left && p.x() <= right) {
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    return { top, bottom };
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
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            const std::vector<TDrawnText> texts = Texts(lines);
            const auto signs = WithText(texts, k.Glyph);
            ASSERT_FALSE(signs.empty());
            // After the barline that ends the first bar, before the second
            // bar's first note.
            const auto heads = WithText(texts, "#119");
            const auto halves = WithText(texts, "#250");
            ASSERT_FALSE(heads.empty());
            ASSERT_FALSE(halves.empty());
            EXPECT_GT(signs.back().X, BarlineAfter(texts, heads.front().X));
            EXPECT_LT(signs.back().X, halves.front().X);
        }
        EXPECT_EQ(GetBar(0, 1)->Header.Numerator == 4, std::string(k.Glyph) == "#99");
    }
}

// A clef at the start of a measure is drawn cue-sized at the end of the bar
// before, ahead of its barline, also where that bar does not end a line.
TEST_F(ImportedNotationTest, ClefChangeAtABarStartIsDrawnBeforeTheBarlineOfTheBarBefore)
{
    const std::string bass = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    const std::string treble = "<attributes><clef><sign>G</sign><line>2</line></clef></attributes>";
    struct TCase {
        const char* Name;
        std::string Start; // what the second measure begins with
        bool Change;
    };
    const TCase cases[] = {
        { "clef", bass, true },
        { "after a forward", "<forward><duration>2</duration></forward>" + bass + "<backup><duration>2</duration></backup>", true },
        { "the same clef again", treble, false },
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(Score({ Note("A", 4, 8, "whole"), k.Start + Note("C", 3, 8, "whole"), Note("D", 3, 8, "whole") })));
        const int clef = k.Change ? 1 : 0;
        EXPECT_EQ(GetBar(0, 1)->Header.Clef, clef);
        const std::vector<TScoreElement*> changes = ElementsOfKind(GetBar(0, 0), KindClefChange);
        ASSERT_EQ(changes.size(), k.Change ? 1u : 0u);
        for (TScoreElement* e : changes) {
            EXPECT_GE(GetElementPosition(e), EndOfBarPosition);
            EXPECT_EQ(GetElementByte(e, 6), 1);
            EXPECT_TRUE(GetCueSize(e));
        }
        if (!k.Change)
            continue;
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            const std::vector<TDrawnText> texts = Texts(lines);
            const auto bassClefs = WithText(texts, "#63");
            const auto trebleClefs = WithText(texts, "#38");
            const auto heads = WithText(texts, "#119");
            // One bass clef: the second bar does not start a line.
            ASSERT_EQ(bassClefs.size(), 1u);
            ASSERT_FALSE(trebleClefs.empty());
            ASSERT_EQ(heads.size(), 3u);
            EXPECT_GT(bassClefs[0].X, heads[0].X);
            EXPECT_LT(bassClefs[0].X, BarlineAfter(texts, heads[0].X));
            EXPECT_LT(BarlineAfter(texts, heads[0].X), heads[1].X);
            EXPECT_LT(bassClefs[0].Px, trebleClefs[0].Px);
        }
    }
}

// A key change within a line stands after the barline, the naturals of the
// signs the new key drops first.
TEST_F(ImportedNotationTest, KeyChangeWithinALineShowsItsNaturalsAfterTheBarline)
{
    struct TCase {
        int From, To;
        int Naturals, Sharps, Flats;
    };
    for (const TCase& k : { TCase { 3, 1, 2, 1, 0 }, TCase { -2, 2, 2, 2, 0 }, TCase { 0, -3, 0, 0, 3 } }) {
        SCOPED_TRACE(std::to_string(k.From) + " to " + std::to_string(k.To));
        // D takes no sign in any of these keys.
        std::string xml = Score({ Note("D", 5, 8, "whole"),
            "<attributes><key><fifths>" + std::to_string(k.To) + "</fifths></key></attributes>" + Note("D", 5, 8, "whole"),
            Note("D", 5, 8, "whole") });
        const std::string first = "<fifths>0</fifths>";
        xml.replace(xml.find(first), first.size(), "<fifths>" + std::to_string(k.From) + "</fifths>");
        ASSERT_TRUE(Open(xml));
        EXPECT_EQ(GetBar(0, 1)->Header.Key, k.To + 8);
        const std::vector<TScoreElement*> changes = ElementsOfKind(GetBar(0, 0), KindKeyChange);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_GE(GetElementPosition(changes[0]), EndOfBarPosition);
        EXPECT_EQ(GetElementByte(changes[0], 6), k.From + 8);
        EXPECT_EQ(GetElementByte(changes[0], 7), k.To + 8);
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            const std::vector<TDrawnText> texts = Texts(lines);
            const auto heads = WithText(texts, "#119");
            ASSERT_EQ(heads.size(), 3u);
            const int barline = BarlineAfter(texts, heads[0].X);
            ASSERT_LT(barline, heads[1].X);
            const auto between = [&](const char* glyph) {
                return std::count_if(texts.begin(), texts.end(), [&](const TDrawnText& t) {
                    return t.Text == glyph && t.X > barline && t.X < heads[1].X;
                });
            };
            EXPECT_EQ(between("#110"), k.Naturals);
            EXPECT_EQ(between("#35"), k.Sharps);
            EXPECT_EQ(between("#98"), k.Flats);
        }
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
            const std::vector<int> boxBottoms = test::StaffBottoms(lines);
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
// notes with stems up, under high notes with stems down. A file without
// stems, with or without beams, leaves them to the program, whose beams
// stand on the same sides.
TEST_F(ImportedNotationTest, TupletNumberStandsOnTheBeamSide)
{
    const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                "</time-modification>";
    const struct {
        bool FileStems;
        bool FileBeams;
    } cases[] = { { true, true }, { false, true }, { false, false } };
    for (const auto& file : cases) {
        SCOPED_TRACE(std::string(file.FileStems ? "stems" : "no stems") + (file.FileBeams ? ", beams" : ", no beams"));
        const auto group = [&triplet, file](const char* stem, const char* a, const char* b, const char* c, int octave) {
            const std::string s = file.FileStems ? std::string("<stem>") + stem + "</stem>" : std::string();
            const auto beam = [file](const char* state) {
                return file.FileBeams ? std::string("<beam number=\"1\">") + state + "</beam>" : std::string();
            };
            return Note(a, octave, 2, "eighth", triplet + s + beam("begin") + "<notations><tuplet type=\"start\"/></notations>")
                + Note(b, octave, 2, "eighth", triplet + s + beam("continue"))
                + Note(c, octave, 2, "eighth", triplet + s + beam("end") + "<notations><tuplet type=\"stop\"/></notations>");
        };
        ASSERT_TRUE(Open(Score({ group("up", "E", "F", "G", 4) + group("down", "A", "B", "G", 5) + "<forward><duration>12</duration></forward>" }, 6)));
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            std::vector<TDrawnText> threes = WithText(Texts(lines), "3");
            ASSERT_EQ(threes.size(), 2u);
            std::sort(threes.begin(), threes.end(), [](const TDrawnText& a, const TDrawnText& b) { return a.X < b.X; });
            EXPECT_GT(threes[1].Y, threes[0].Y);
        }
    }
}

// Over unbeamed notes whose stems point both ways, the number clears the
// stem of the lower note as it clears the stems of a group of low notes.
TEST_F(ImportedNotationTest, TupletNumberOverMixedStemsClearsTheUpStem)
{
    const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                "</time-modification>";
    const auto group = [&triplet](const char* a, const char* b, const char* c, int octaveA, int octaveC) {
        return Note(a, octaveA, 4, "quarter", triplet + "<notations><tuplet type=\"start\"/></notations>")
            + Note(b, 4, 4, "quarter", triplet) + Note(c, octaveC, 4, "quarter", triplet + "<notations><tuplet type=\"stop\"/></notations>");
    };
    ASSERT_TRUE(Open(Score({ group("B", "B", "D", 4, 5) + group("E", "F", "G", 4, 4) }, 6)));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        std::vector<TDrawnText> threes = WithText(Texts(lines), "3");
        ASSERT_EQ(threes.size(), 2u);
        std::sort(threes.begin(), threes.end(), [](const TDrawnText& a, const TDrawnText& b) { return a.X < b.X; });
        EXPECT_LE(threes[0].Y, threes[1].Y);
    }
}

TEST_F(ImportedNotationTest, VersesHaveTheirOwnLinesAndSyllablesTheirConnectors)
{
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter", Lyric(1, "begin", "Veil") + Lyric(2, "single", "la"))
        + Note("D", 5, 2, "quarter", Lyric(1, "end", "chen") + Lyric(2, "single", "lu"))
        + Note("E", 5, 2, "quarter", Lyric(1, "single", "long", "<extend/>")) + Note("F", 5, 2, "quarter") })));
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

// A syllable held over a melisma (the file's extend) has its line under
// the notes it is held over, to the last of them; where its word goes on,
// one hyphen after that note leads to the next syllable, never a row of
// hyphens across the melisma.
TEST_F(ImportedNotationTest, AHeldSyllableHasItsLineToTheLastNoteOfItsMelisma)
{
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter", Lyric(1, "begin", "Lie", "<extend/>")) + Note("D", 5, 1, "eighth")
            + Note("E", 5, 1, "eighth") + Note("F", 5, 2, "quarter") + Note("G", 5, 2, "quarter", Lyric(1, "end", "be")),
        Note("A", 5, 2, "quarter", Lyric(1, "single", "und", "<extend/>")) + Note("G", 5, 2, "quarter")
            + Note("F", 5, 4, "half", Lyric(1, "single", "Lust")) })));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TDrawnText> texts = Texts(lines);
        const auto lie = WithText(texts, "Lie");
        const auto be = WithText(texts, "be");
        const auto und = WithText(texts, "und");
        ASSERT_EQ(lie.size(), 1u);
        ASSERT_EQ(be.size(), 1u);
        ASSERT_EQ(und.size(), 1u);
        // The heads of the melisma's notes, the last one (F) before "be".
        std::vector<int> heads;
        for (const TDrawnText& t : Texts(lines))
            if (t.Family != QStringLiteral("Arial") && t.Y < lie.front().Y && t.X > lie.front().X && t.X < be.front().X)
                heads.push_back(t.X);
        ASSERT_FALSE(heads.empty());
        const int lastHead = *std::max_element(heads.begin(), heads.end());
        std::vector<int> line;
        for (const TDrawnText& t : WithText(texts, "_"))
            if (t.X < be.front().X)
                line.push_back(t.X);
        ASSERT_GE(line.size(), 2u);
        EXPECT_GT(*std::min_element(line.begin(), line.end()), lie.front().X);
        EXPECT_GE(*std::max_element(line.begin(), line.end()), heads.front());
        const auto hyphens = WithText(texts, "-");
        ASSERT_EQ(hyphens.size(), 1u);
        EXPECT_GT(hyphens.front().X, *std::max_element(line.begin(), line.end()));
        EXPECT_LT(hyphens.front().X, be.front().X);
        EXPECT_LT(*std::max_element(line.begin(), line.end()), lastHead + 40);
        // A word that ends on its held syllable has the line and no hyphen.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
            [&](const TDrawnText& t) { return t.Text == QStringLiteral("_") && t.X > und.front().X; }));
    }
}

// Words at the last note of a piece stay on the paper: a text that would
// run past the end of the system ends there, and one wider than the system
// goes on in lines under its first; words set to end at a system's first
// note start at the system instead.
TEST_F(ImportedNotationTest, WordsAtTheEndOfAPieceStayWithinTheSystem)
{
    const struct {
        const char* Words;
        size_t Lines;
        bool EndingAtTheFirstNote = false;
    } cases[] = {
        { "bis zum Schluss sehr ruhig", 1 },
        { "Beim ersten Mal diese vier Takte einmal wiederholen, beim zweiten Mal zweimal; zum Schluss zur Coda "
          "statt zum Segno gehen und dort leise enden",
            2 },
        { "Nach der letzten Strophe langsamer werden", 1, true },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Words);
        const std::string words = std::string("<direction placement=\"above\"><direction-type><words")
            + (k.EndingAtTheFirstNote ? " justify=\"right\"" : "") + ">" + k.Words
            + "</words></direction-type></direction>";
        std::string bar;
        for (const char* step : { "C", "D", "E", "F", "G", "A", "B" })
            bar += Note(step, 4, 1, "eighth");
        const std::string last = Note("C", 5, 1, "eighth");
        ASSERT_TRUE(Open(Score({ k.EndingAtTheFirstNote ? words + bar + last : bar + words + last })));
        const QStringList lines = FirstPage();
        static const QRegularExpression rect(QStringLiteral("^rect (-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+) "));
        int staffLeft = INT_MAX;
        int staffRight = INT_MIN;
        for (const QString& line : lines)
            if (const QRegularExpressionMatch m = rect.match(line); m.hasMatch()) {
                staffLeft = std::min(staffLeft, m.captured(1).toInt());
                staffRight = std::max(staffRight, m.captured(3).toInt());
            }
        ASSERT_LT(staffLeft, staffRight);
        std::vector<QRectF> text;
        for (const TInk& ink : Inks(lines))
            if (ink.Px > 0 && !ink.Text.startsWith(u'#') && ink.Text != QStringLiteral("Lied")
                && !ink.Text.front().isDigit())
                text.push_back(ink.Box);
        ASSERT_EQ(text.size(), k.Lines);
        for (const QRectF& box : text) {
            EXPECT_LE(box.right(), staffRight + 1);
            EXPECT_GE(box.left(), staffLeft - 1);
        }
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

// A song of long syllables under sixteenths in a key of six flats, where
// a line holds as many bars as fit with the notes at their narrowest: the
// key takes room at every line start, and the lines still leave each
// syllable a space's width from its neighbours, hyphens included.
TEST_F(ImportedNotationTest, SyllablesKeepAGapOnLinesThatStartWithAWideKey)
{
    const char* syllables[] = { "les", "ra", "res", "chan", "Him", "mels", "lei", "ter", "Son", "nen", "schein",
        "Wan", "de", "rer", "Nach", "ti", "gall", "Mor", "gen", "Wun", "der", "schö", "nen" };
    const char* steps[] = { "C", "D", "E", "F", "G", "A", "B", "C" };
    std::string voice;
    std::string piano;
    size_t k = 0;
    for (int m = 1; m <= 16; ++m) {
        const std::string open = "<measure number=\"" + std::to_string(m) + "\">"
            + (m == 1 ? "<attributes><divisions>4</divisions><key><fifths>-6</fifths></key><time><beats>2</beats>"
                        "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>"
                      : "");
        voice += open;
        piano += open;
        for (int i = 0; i < 8; ++i, ++k) {
            // Two-syllable words, running on across the bars.
            voice += Note(steps[i], i == 7 ? 5 : 4, 1, "16th",
                std::string("<lyric number=\"1\"><syllabic>") + (k % 2 == 0 ? "begin" : "end") + "</syllabic><text>"
                    + syllables[k % std::size(syllables)] + "</text></lyric>");
            piano += Note(steps[i], i == 7 ? 5 : 4, 1, "16th");
        }
        voice += "</measure>";
        piano += "</measure>";
    }
    ASSERT_TRUE(Open("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
                     "<score-part id=\"P1\"><part-name>Singstimme</part-name></score-part>"
                     "<score-part id=\"P2\"><part-name>Pianoforte</part-name></score-part></part-list>"
                     "<part id=\"P1\">" + voice + "</part><part id=\"P2\">" + piano + "</part></score-partwise>"));
    const std::vector<TInk> inks = Inks(FirstPage());
    for (const auto& system : view.PageSystems)
        EXPECT_GE(system->Stretch, LyricRoomStretch) << "bar " << system->Columns.First()->Bar + 1;
    const std::set<QString> lyric(std::begin(syllables), std::end(syllables));
    std::vector<QRectF> boxes;
    int px = 0;
    for (const TInk& ink : inks)
        if (lyric.contains(ink.Text) || ink.Text == QStringLiteral("-")) {
            boxes.push_back(ink.Box);
            px = ink.Px;
        }
    // One row of syllables per system: boxes whose middles lie within a
    // text height of one another.
    std::sort(boxes.begin(), boxes.end(), [](const QRectF& a, const QRectF& b) { return a.center().y() < b.center().y(); });
    std::vector<std::vector<QRectF>> rows;
    for (const QRectF& box : boxes) {
        if (rows.empty() || box.center().y() - rows.back().front().center().y() > px)
            rows.emplace_back();
        rows.back().push_back(box);
    }
    ASSERT_GE(rows.size(), 2u);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(px);
    const double space = QFontMetricsF(font).horizontalAdvance(QStringLiteral(" "));
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<QRectF>& row = rows[r];
        std::sort(row.begin(), row.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_GE(row[i].left() - row[i - 1].right(), space / 2) << "line " << r << ", ink " << i;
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
    const std::vector<int> bottoms = test::StaffBottoms(page);
    ASSERT_EQ(bottoms.size(), 2u);
    const auto digits = WithText(texts, "#52");
    ASSERT_GE(digits.size(), 2u);
    const int step = std::abs(digits[0].Y - digits[1].Y) / 4;
    ASSERT_GT(step, 0);
    // The lowest verse with its descent stays above the lower staff's top line.
    EXPECT_LT(lowest.front().Y + 2 * step, bottoms[1] - 8 * step);
}

// A second voice beamed low under the first voice's verse, and a staff
// below with high notes: the syllables keep clear of every sign, the lower
// staff's included.
TEST_F(ImportedNotationTest, VersesStayClearOfTheOtherVoiceAndTheStaffBelow)
{
    const auto sung = [](const char* text) {
        return std::string("<lyric number=\"1\"><syllabic>single</syllabic><text>") + text + "</text></lyric>";
    };
    std::string upper, lower, below;
    const char* words[] = { "Pick", "the", "rose", "now" };
    for (const char* w : words)
        upper += Note("C", 5, 2, "quarter", sung(w));
    for (int i = 0; i < 8; ++i)
        lower += Note(i % 2 ? "C" : "D", 4, 1, "eighth", std::string("<beam number=\"1\">") + (i % 2 ? "end" : "begin") + "</beam>", "2");
    for (int i = 0; i < 4; ++i)
        below += Note("C", 6, 2, "quarter");
    const std::string attributes = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                                   "</time><clef><sign>G</sign><line>2</line></clef></attributes>";
    const std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list>"
                            "<score-part id=\"P1\"><part-name>Lied</part-name></score-part>"
                            "<score-part id=\"P2\"><part-name>Klavier</part-name></score-part></part-list>"
                            "<part id=\"P1\"><measure number=\"1\">"
        + attributes + upper + "<backup><duration>8</duration></backup>" + lower
        + "</measure></part><part id=\"P2\"><measure number=\"1\">" + attributes + below
        + "</measure></part></score-partwise>";
    ASSERT_TRUE(Open(xml));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TInk> inks = Inks(lines);
        int syllables = 0;
        for (const TInk& s : inks) {
            if (std::find(std::begin(words), std::end(words), s.Text.toStdString()) == std::end(words))
                continue;
            ++syllables;
            for (const TInk& other : inks)
                if (other.Text == QStringLiteral("polygon") || other.Text.startsWith(u'#')) {
                    EXPECT_FALSE(s.Box.intersects(other.Box)) << s.Text.toStdString() << " | " << other.Text.toStdString();
                }
        }
        EXPECT_EQ(syllables, 4);
    }
}

// A slur over higher notes bows over them; of two voices the upper one's
// slur stands above and the lower one's below; a side the file gives holds.
TEST_F(ImportedNotationTest, SlursClearTheNotesBetweenTheirEnds)
{
    const std::string start = "<notations><slur type=\"start\" number=\"1\"/></notations>";
    const std::string stop = "<notations><slur type=\"stop\" number=\"1\"/></notations>";
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter", start) + Note("A", 5, 2, "quarter") + Note("G", 5, 2, "quarter")
        + Note("C", 5, 2, "quarter", stop) })));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TInk> inks = Inks(lines);
        const auto slurs = InksOf(inks, QStringLiteral("polygon"));
        std::vector<TInk> heads = InksOf(inks, QStringLiteral("#207"));
        ASSERT_EQ(slurs.size(), 1u);
        ASSERT_EQ(heads.size(), 4u);
        std::sort(heads.begin(), heads.end(), [](const TInk& a, const TInk& b) { return a.Box.left() < b.Box.left(); });
        for (size_t i = 1; i + 1 < heads.size(); ++i) {
            const auto [top, bottom] = SlurSpanY(slurs.front(), heads[i].Box.left(), heads[i].Box.right());
            EXPECT_LT(bottom, heads[i].Box.top()) << "head " << i;
        }
    }

    // Two voices: the slurs on the stems' sides, clear of their own voice.
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter", start) + Note("D", 5, 2, "quarter") + Note("E", 5, 2, "quarter", stop)
        + Note("F", 5, 2, "quarter") + "<backup><duration>8</duration></backup>"
        + Note("A", 4, 2, "quarter", start, "2") + Note("G", 4, 2, "quarter", "", "2")
        + Note("F", 4, 2, "quarter", stop, "2") + Note("E", 4, 2, "quarter", "", "2") })));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TInk> inks = Inks(lines);
        std::vector<TInk> slurs = InksOf(inks, QStringLiteral("polygon"));
        std::vector<TInk> heads = InksOf(inks, QStringLiteral("#207"));
        ASSERT_EQ(slurs.size(), 2u);
        ASSERT_EQ(heads.size(), 8u);
        std::sort(slurs.begin(), slurs.end(), [](const TInk& a, const TInk& b) { return a.Box.top() < b.Box.top(); });
        // The first voice's heads stand above the second's.
        std::sort(heads.begin(), heads.end(), [](const TInk& a, const TInk& b) { return a.Box.top() < b.Box.top(); });
        for (size_t i = 0; i < heads.size(); ++i) {
            const bool upper = i < 4;
            const TInk& slur = slurs[upper ? 0 : 1];
            if (heads[i].Box.right() < slur.Box.left() || heads[i].Box.left() > slur.Box.right())
                continue;
            const auto [top, bottom] = SlurSpanY(slur, heads[i].Box.left(), heads[i].Box.right());
            if (upper)
                EXPECT_LT(bottom, heads[i].Box.top()) << "upper head " << i;
            else
                EXPECT_GT(top, heads[i].Box.bottom()) << "lower head " << i;
        }
    }

    // Placed below by the file, where formatting would put it above.
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter", "<notations><slur type=\"start\" number=\"1\" placement=\"below\"/></notations>")
        + Note("D", 5, 2, "quarter") + Note("C", 5, 4, "half", stop) })));
    const std::vector<TInk> inks = Inks(FirstPage());
    const auto slurs = InksOf(inks, QStringLiteral("polygon"));
    const auto heads = InksOf(inks, QStringLiteral("#207"));
    ASSERT_EQ(slurs.size(), 1u);
    ASSERT_FALSE(heads.empty());
    EXPECT_GT(slurs.front().Box.center().y(), heads.front().Box.bottom());
}

// A staccato or marcato the file gives one note of a chord stands outside
// the chord at its heads' end, whichever note carries it.
TEST_F(ImportedNotationTest, ChordArticulationStandsOutsideTheChord)
{
    const auto chord = [](int octave, const char* mark) {
        const std::string marks = std::string("<notations><articulations><") + mark + "/></articulations></notations>";
        return Note("C", octave, 2, "quarter", marks) + Note("E", octave, 2, "quarter", "<chord/>")
            + Note("G", octave, 2, "quarter", "<chord/>");
    };
    struct TCase {
        int Octave; // 4: stems up, the mark under the chord; 5: stems down, over it
        const char* Mark;
        const char* Glyph;
    };
    for (const TCase& k : { TCase { 4, "staccato", "#47" }, TCase { 5, "staccato", "#47" },
             TCase { 4, "strong-accent", "#136" }, TCase { 5, "strong-accent", "#135" } }) {
        SCOPED_TRACE(std::string(k.Mark) + " " + std::to_string(k.Octave));
        ASSERT_TRUE(Open(Score({ chord(k.Octave, k.Mark) + Note("C", 5, 6, "half", "<dot/>") })));
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            const std::vector<TInk> inks = Inks(lines);
            const auto marks = InksOf(inks, QString::fromLatin1(k.Glyph));
            ASSERT_EQ(marks.size(), 1u);
            double top = 1e9, bottom = -1e9;
            for (const TInk& h : InksOf(inks, QStringLiteral("#207")))
                if (h.Box.right() < marks.front().Box.left() + 3 * h.Box.width()) {
                    top = std::min(top, h.Box.top());
                    bottom = std::max(bottom, h.Box.bottom());
                }
            ASSERT_LT(top, bottom);
            if (k.Octave == 4)
                EXPECT_GT(marks.front().Box.top(), bottom);
            else
                EXPECT_LT(marks.front().Box.bottom(), top);
        }
    }
}

// A tuplet number on the beam's side stands clear of the beam.
TEST_F(ImportedNotationTest, TupletNumberStandsClearOfTheBeam)
{
    const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                "</time-modification>";
    const auto group = [&triplet](const char* stem, const char* a, int octave) {
        const std::string s = std::string("<stem>") + stem + "</stem>";
        return Note(a, octave, 2, "eighth", triplet + s + "<beam number=\"1\">begin</beam><notations><tuplet type=\"start\"/></notations>")
            + Note(a, octave, 2, "eighth", triplet + s + "<beam number=\"1\">continue</beam>")
            + Note(a, octave, 2, "eighth", triplet + s + "<beam number=\"1\">end</beam><notations><tuplet type=\"stop\"/></notations>");
    };
    // Stems up from the middle line, stems down from it.
    ASSERT_TRUE(Open(Score({ group("up", "B", 4) + group("down", "B", 4) + "<forward><duration>12</duration></forward>" }, 6)));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TInk> inks = Inks(lines);
        const auto threes = InksOf(inks, QStringLiteral("3"));
        const auto beams = InksOf(inks, QStringLiteral("polygon"));
        ASSERT_EQ(threes.size(), 2u);
        ASSERT_EQ(beams.size(), 2u);
        for (const TInk& n : threes)
            for (const TInk& b : beams)
                EXPECT_FALSE(n.Box.intersects(b.Box));
    }
}

// Grace notes before a note: three small notes side by side under one
// small beam, not one chord; and two triplets under two beams.
TEST_F(ImportedNotationTest, GraceNotesStandInARowAndTripletsTakeABeamEach)
{
    const auto grace = [](const char* step) {
        return std::string("<note><grace/><pitch><step>") + step + "</step><octave>5</octave></pitch><voice>1</voice><type>16th</type></note>";
    };
    ASSERT_TRUE(Open(Score({ grace("E") + grace("F") + grace("G") + Note("A", 5, 8, "whole") })));
    for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
        const std::vector<TInk> inks = Inks(lines);
        const auto main = InksOf(inks, QStringLiteral("#119"));
        ASSERT_EQ(main.size(), 1u);
        std::set<int> columns;
        for (const TInk& h : InksOf(inks, QStringLiteral("#207"))) {
            EXPECT_LT(h.Px, main.front().Px);
            EXPECT_LT(h.Box.right(), main.front().Box.left());
            columns.insert(static_cast<int>(h.Box.left()));
        }
        EXPECT_EQ(columns.size(), 3u);
        const auto beams = InksOf(inks, QStringLiteral("polygon"));
        ASSERT_FALSE(beams.empty());
        EXPECT_LT(beams.front().Box.right(), main.front().Box.left());
    }

    const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                "</time-modification>";
    std::string triplets;
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 3; ++i)
            triplets += Note("C", 5, 2, "eighth", triplet + "<beam number=\"1\">" + (i == 0 ? "begin" : i == 1 ? "continue" : "end")
                    + "</beam>" + (i == 0 ? "<notations><tuplet type=\"start\"/></notations>" : i == 2 ? "<notations><tuplet type=\"stop\"/></notations>" : ""));
    ASSERT_TRUE(Open(Score({ triplets + Note("C", 5, 12, "half") }, 6)));
    for (const QStringList& lines : { ConceptLine(), FirstPage() })
        EXPECT_EQ(InksOf(Inks(lines), QStringLiteral("polygon")).size(), 2u);
}

// A rest that does not fill its bar stands at its place, a whole-bar rest
// in the middle.
TEST_F(ImportedNotationTest, OnlyAWholeBarRestIsCentred)
{
    const std::string rest = "<note><rest/><duration>6</duration><voice>2</voice><type>half</type><dot/></note>";
    ASSERT_TRUE(Open(Score({ Note("C", 5, 2, "quarter") + Note("D", 5, 2, "quarter") + Note("E", 5, 2, "quarter")
        + Note("F", 5, 2, "quarter") + "<backup><duration>8</duration></backup>" + rest })));
    const std::vector<TInk> inks = Inks(FirstPage());
    const auto rests = InksOf(inks, QStringLiteral("#238"));
    std::vector<TInk> heads = InksOf(inks, QStringLiteral("#207"));
    ASSERT_EQ(rests.size(), 1u);
    ASSERT_EQ(heads.size(), 4u);
    std::sort(heads.begin(), heads.end(), [](const TInk& a, const TInk& b) { return a.Box.left() < b.Box.left(); });
    // Under the first note, well before the second.
    EXPECT_LT(std::abs(rests.front().Box.center().x() - heads[0].Box.center().x()),
        (heads[1].Box.center().x() - heads[0].Box.center().x()) / 2);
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

// A piano beat in 2/4 whose voices cross the staves: the left hand's
// sixteenths end on a note in the upper staff and go on after a gap with an
// eighth, and a second voice of the right hand enters on the beat's third
// sixteenth. Each staff keeps the beams the file gives its notes, and no
// beam joins what the file leaves apart.
TEST_F(ImportedNotationTest, VoicesCrossingTheStavesKeepTheFilesBeamsOnEachStaff)
{
    const auto note = [](const char* step, int octave, int duration, const char* type, int staff, int voice,
                          const char* beam) {
        return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave)
            + "</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>" + std::to_string(voice)
            + "</voice><type>" + type + "</type><staff>" + std::to_string(staff) + "</staff>"
            + (*beam ? "<beam number=\"1\">" + std::string(beam) + "</beam>" : std::string()) + "</note>";
    };
    const auto skip = [](const char* kind, int duration) {
        return "<" + std::string(kind) + "><duration>" + std::to_string(duration) + "</duration></" + kind + ">";
    };
    const std::string measure = note("C", 5, 4, "quarter", 1, 1, "") + note("B", 4, 1, "16th", 1, 1, "begin")
        + note("D", 5, 1, "16th", 1, 1, "continue") + note("F", 4, 1, "16th", 1, 1, "continue")
        + note("G", 4, 1, "16th", 1, 1, "end") + skip("backup", 8) + skip("forward", 6)
        + note("F", 4, 1, "16th", 1, 2, "begin") + note("D", 4, 1, "16th", 1, 2, "end") + skip("backup", 8)
        + note("D", 3, 1, "16th", 2, 3, "begin") + note("B", 3, 1, "16th", 2, 3, "continue")
        + note("D", 4, 1, "16th", 2, 3, "continue") + note("F", 4, 1, "16th", 1, 3, "end") + skip("forward", 2)
        + note("E", 3, 2, "eighth", 2, 3, "") + skip("backup", 8) + note("D", 3, 4, "quarter", 2, 4, "")
        + "<note><rest/><duration>1</duration><voice>4</voice><type>16th</type><staff>2</staff></note>"
        + note("B", 2, 1, "16th", 2, 4, "begin") + note("E", 3, 1, "16th", 2, 4, "continue")
        + note("E", 2, 1, "16th", 2, 4, "end");
    ASSERT_TRUE(Open("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">"
                     "<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part></part-list>"
                     "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>4</divisions>"
                     "<key><fifths>3</fifths></key><time><beats>2</beats><beat-type>4</beat-type></time>"
                     "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                     "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>"
        + measure + "</measure></part></score-partwise>"));
    // Per staff and layer, the notes and rests in time order: "-" unbeamed
    // or a rest, "[" a beam's start, "=" inside it, "]" its end.
    const auto beams = [](int voice) {
        std::vector<std::tuple<int, double, char>> marks;
        for (const auto& e : GetBar(voice, 0)->Elements) {
            const int kind = GetElementKind(e.get());
            if (!IsRestOrNoteKind(kind))
                continue;
            const int state = kind == KindRest ? 0 : GetBeamState(e.get());
            const char mark = state <= 1 ? '-' : state == 2 || state == 5 ? '[' : state == 4 || state == 6 ? ']' : '=';
            marks.emplace_back(GetElementLayer(e.get()), GetElementPosition(e.get()), mark);
        }
        std::sort(marks.begin(), marks.end());
        std::vector<std::string> layers;
        for (const auto& [layer, position, mark] : marks) {
            if (static_cast<int>(layers.size()) <= layer)
                layers.resize(static_cast<size_t>(layer) + 1);
            layers[static_cast<size_t>(layer)] += mark;
        }
        return layers;
    };
    // Upper staff: voice 1, voice 2, the lower voice's note alone with its
    // flag (a beam between the staves is not held).
    EXPECT_EQ(beams(0), (std::vector<std::string> { "-[==]", "[]", "-" }));
    // Lower staff: the sixteenths end before the gap, the eighth stands
    // alone; the second voice beams after its rest.
    EXPECT_EQ(beams(1), (std::vector<std::string> { "[=]-", "--[=]" }));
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

// Where the drawing of one element of bar 0 of the first staff puts ink on
// the recording device at 1:1 (a step is 20 units): glyphs and texts by
// their font's ink, lines and polygons by their points.
std::vector<QRectF> ElementInk(TScoreViewContext& view, TScoreElement* e)
{
    TBar* bar = GetBar(0, 0);
    TRecordingDevice device(8000, 8000);
    TCanvas canvas(device);
    TDrawContext c;
    InitDrawContext(c, &canvas, 1, 1);
    BeginScoreDraw(c, 1, 1);
    DrawElementColoured(view, c, 2000, 0, false, 0, bar->Elements.IndexOf(e), bar);
    EndScoreDraw(c);
    std::vector<QRectF> boxes;
    static const QRegularExpression point(QStringLiteral("(-?\\d+),(-?\\d+)"));
    for (const QString& line : device.Lines()) {
        if (line.startsWith(QStringLiteral("line ")) || line.startsWith(QStringLiteral("polyline "))) {
            QPolygonF polygon;
            for (auto it = point.globalMatch(line.section(QStringLiteral(" pen"), 0, 0)); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                polygon << QPointF(m.captured(1).toInt(), m.captured(2).toInt());
            }
            boxes.push_back(polygon.boundingRect());
        }
    }
    for (const TInk& ink : Inks(device.Lines()))
        boxes.push_back(ink.Box);
    return boxes;
}

bool InkMeets(const std::vector<QRectF>& a, const std::vector<QRectF>& b)
{
    for (const QRectF& p : a)
        for (const QRectF& q : b)
            if (p.adjusted(0, 0, 1, 1).intersects(q.adjusted(0, 0, 1, 1)))
                return true;
    return false;
}

// The ink of the one sign of each kind in bar 0 of the first staff, as the
// line laid out last draws them; no boxes for a kind not there once.
std::pair<std::vector<QRectF>, std::vector<QRectF>> LoneSignsInk(TScoreViewContext& view, int kindA, int kindB)
{
    TBar* bar = GetBar(0, 0);
    const auto ink = [&](int kind) {
        const std::vector<TScoreElement*> signs = ElementsOfKind(bar, kind);
        return signs.size() == 1 ? ElementInk(view, signs[0]) : std::vector<QRectF> {};
    };
    return { ink(kindA), ink(kindB) };
}

// A chord symbol, figured bass 6 over 4, a syllable and "mf" typed at the
// first note of a one-staff work with the program's own defaults stand
// clear of the note: the chord symbol above the staff and the figures,
// "mf" and the verse under it. Dynamics and figures clear notes down to
// middle C, the verse notes down to the second ledger line; the figures
// stay clear of the chord symbol.
TEST_F(ImportedNotationTest, TextsTypedAtANoteWithTheDefaultsStandClearOfOneAnother)
{
    struct TCase {
        const char* Step;
        int Octave;
        bool FromMiddleC;
    };
    // Middle C with its ledger line, A below it on two ledger lines, a note
    // in the staff and a high A whose stem points down.
    const TCase cases[] = {
        { "C", 4, true }, { "A", 3, false }, { "G", 4, true }, { "A", 5, true },
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(std::string(k.Step) + std::to_string(k.Octave));
        ASSERT_TRUE(Open(Score({ Note(k.Step, k.Octave, 2, "quarter") + Note("E", 4, 2, "quarter")
            + Note("C", 5, 2, "quarter") + Note("E", 5, 2, "quarter") })));
        TBar* bar = GetBar(0, 0);
        TScoreElement* note = bar->Elements[0];
        ASSERT_TRUE(IsNoteKind(GetElementKind(note)));
        // What the text keys and the symbol keys enter at the note.
        const auto enter = [&](TScoreElement* at, int code) {
            int p = bar->Elements.IndexOf(at);
            int q = 0;
            EXPECT_TRUE(EditingHooks().EnterSymbol(bar, code, p, -1, q));
            return bar->Elements[p];
        };
        TScoreElement* chord = enter(note, 262);
        TChordSymbolFields chordFields {};
        UnpackChordSymbol(chord, chordFields);
        chordFields[0] = 0;
        chordFields[1] = 6; // G
        PackChordSymbol(chord, chordFields);
        TScoreElement* figures = enter(note, 265);
        TFiguredBassFields figureFields {};
        figureFields[1] = 6;
        figureFields[6] = 4;
        PackFiguredBass(figures, figureFields);
        TScoreElement* syllable = enter(note, 244);
        bar->TextLines[GetElementByte(syllable, 7)] = "Hal";
        TScoreElement* dynamic = enter(note, 213);
        EXPECT_EQ(enter(dynamic, 206), dynamic);

        Cursor = TCursorState {};
        ConceptLine();
        const auto ink = [&](TScoreElement* e) {
            std::vector<QRectF> boxes = ElementInk(view, e);
            EXPECT_FALSE(boxes.empty());
            return boxes;
        };
        const std::vector<QRectF> heads = ink(note), words = ink(syllable), mf = ink(dynamic), figured = ink(figures),
                                  symbol = ink(chord);
        const struct {
            const char* Name;
            const std::vector<QRectF>& A;
            const std::vector<QRectF>& B;
            bool Checked;
        } pairs[] = {
            { "syllable and note", words, heads, true },
            { "chord symbol and note", symbol, heads, true },
            { "figures and chord symbol", figured, symbol, true },
            { "mf and note", mf, heads, k.FromMiddleC },
            { "figures and note", figured, heads, k.FromMiddleC },
        };
        for (const auto& pair : pairs)
            if (pair.Checked) {
                EXPECT_FALSE(InkMeets(pair.A, pair.B)) << pair.Name;
            }
    }
}

// An imported verse under notes that carry "mf" below the staff stands below
// the "mf", in the concept line and on the page, whether the file gives the
// dynamic a height of its own or not.
TEST_F(ImportedNotationTest, AnImportedVerseStandsBelowTheDynamicsOfItsNotes)
{
    const std::string lyric = "<lyric number=\"1\"><syllabic>single</syllabic><text>Hal</text></lyric>";
    for (const char* height : { "", " default-y=\"-75\"", " default-y=\"-100\"" }) {
        SCOPED_TRACE(height);
        const std::string mf = std::string("<direction placement=\"below\"><direction-type><dynamics") + height
            + "><mf/></dynamics></direction-type></direction>";
        ASSERT_TRUE(Open(Score({ mf + Note("C", 4, 2, "quarter", lyric) + Note("E", 4, 2, "quarter", lyric)
            + Note("G", 4, 2, "quarter", lyric) + Note("C", 5, 2, "quarter", lyric) })));
        TBar* bar = GetBar(0, 0);
        const auto dynamics = ElementsOfKind(bar, KindDynamics);
        const auto words = ElementsOfKind(bar, KindWord);
        ASSERT_EQ(dynamics.size(), 1u);
        ASSERT_EQ(words.size(), 4u);
        Cursor = TCursorState {};
        ConceptLine();
        const std::vector<QRectF> mfInk = ElementInk(view, dynamics[0]);
        ASSERT_FALSE(mfInk.empty());
        for (TScoreElement* w : words)
            EXPECT_FALSE(InkMeets(mfInk, ElementInk(view, w)));
        const std::vector<TInk> page = Inks(FirstPage());
        const auto pageMf = InksOf(page, QStringLiteral("#70"));
        const auto pageWords = InksOf(page, QStringLiteral("Hal"));
        ASSERT_EQ(pageMf.size(), 1u);
        ASSERT_EQ(pageWords.size(), 4u);
        for (const TInk& w : pageWords)
            EXPECT_FALSE(pageMf[0].Box.intersects(w.Box)) << w.Box.top() << " " << pageMf[0].Box.bottom();
    }
}

// The notes of a chord, the first one a quarter's start.
std::string Chord(const std::vector<std::pair<std::string, int>>& pitches)
{
    std::string xml;
    for (size_t i = 0; i < pitches.size(); ++i)
        xml += "<note>" + std::string(i > 0 ? "<chord/>" : "") + "<pitch><step>" + pitches[i].first + "</step><octave>"
            + std::to_string(pitches[i].second) + "</octave></pitch><duration>2</duration><voice>1</voice>"
            "<type>quarter</type></note>";
    return xml;
}

// Every ink box of a bar's elements but the one's own.
std::vector<QRectF> OtherNotesInk(TScoreViewContext& view, TBar* bar, TScoreElement* own)
{
    std::vector<QRectF> boxes;
    for (const TElementPtr& e : bar->Elements)
        if (e.get() != own && IsNoteKind(GetElementKind(e.get()))) {
            const std::vector<QRectF> ink = ElementInk(view, e.get());
            boxes.insert(boxes.end(), ink.begin(), ink.end());
        }
    return boxes;
}

// A clef change in the middle of a bar stands before the chord it changes,
// clear of it and of the chord before, in the concept line and on the page;
// a chord's accidentals stay between the clef and the heads.
TEST_F(ImportedNotationTest, AClefChangeWithinABarGetsRoomBeforeItsChord)
{
    const std::string bass = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    for (const bool sharp : { false, true }) {
        SCOPED_TRACE(sharp ? "with a sharp" : "plain");
        const std::string low = sharp
            ? "<note><pitch><step>C</step><alter>1</alter><octave>3</octave></pitch><duration>2</duration><voice>1</voice>"
              "<type>quarter</type><accidental>sharp</accidental></note>"
              + Chord({ { "E", 3 }, { "G", 3 } }).replace(0, 6, "<note><chord/>")
            : Chord({ { "C", 3 }, { "E", 3 }, { "G", 3 } });
        ASSERT_TRUE(Open(Score({ Chord({ { "C", 5 }, { "E", 5 }, { "G", 5 } }) + Chord({ { "D", 5 }, { "F", 5 }, { "A", 5 } })
            + bass + low + Chord({ { "D", 3 }, { "F", 3 }, { "A", 3 } }) })));
        TBar* bar = GetBar(0, 0);
        const auto clefs = ElementsOfKind(bar, KindClefChange);
        ASSERT_EQ(clefs.size(), 1u);
        Cursor = TCursorState {};
        ConceptLine();
        const std::vector<QRectF> clefInk = ElementInk(view, clefs[0]);
        ASSERT_FALSE(clefInk.empty());
        EXPECT_FALSE(InkMeets(clefInk, OtherNotesInk(view, bar, nullptr)));

        const std::vector<TInk> page = Inks(FirstPage());
        const auto pageClefs = InksOf(page, QStringLiteral("#63"));
        ASSERT_EQ(pageClefs.size(), 1u);
        for (const TInk& ink : page)
            if (ink.Text != QStringLiteral("#63") && ink.Text != QStringLiteral("#92")) {
                EXPECT_FALSE(ink.Box.intersects(pageClefs[0].Box)) << ink.Text.toStdString();
            }
    }
}

// A tempo word and its metronome mark stand side by side or one over the
// other, never on each other: in one direction, in two at one note, and
// where only one of them names its placement.
TEST_F(ImportedNotationTest, ATempoWordAndItsMetronomeMarkDoNotOverlap)
{
    const std::string words = "<words font-weight=\"bold\">Allegro moderato</words>";
    const std::string metronome = "<metronome><beat-unit>quarter</beat-unit><per-minute>108</per-minute></metronome>";
    const auto direction = [](const std::string& placement, const std::string& types) {
        return "<direction" + placement + ">" + types + "</direction>";
    };
    const std::string above = " placement=\"above\"";
    const struct {
        const char* Name;
        std::string Directions;
    } cases[] = {
        { "one direction", direction(above, "<direction-type>" + words + "</direction-type><direction-type>" + metronome
              + "</direction-type>") },
        { "two directions", direction(above, "<direction-type>" + words + "</direction-type>")
              + direction(above, "<direction-type>" + metronome + "</direction-type>") },
        { "placement on the mark only", direction("", "<direction-type>" + words + "</direction-type>")
              + direction(above, "<direction-type>" + metronome + "</direction-type>") },
        { "short word", direction(above, "<direction-type><words>Lento</words></direction-type><direction-type>"
              + metronome + "</direction-type>") },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(Score({ k.Directions + Note("G", 4, 2, "quarter") + Note("A", 4, 2, "quarter")
            + Note("B", 4, 2, "quarter") + Note("C", 5, 2, "quarter") })));
        Cursor = TCursorState {};
        ConceptLine();
        const auto [wordInk, tempoInk] = LoneSignsInk(view, KindWord, KindTempo);
        ASSERT_FALSE(wordInk.empty());
        ASSERT_FALSE(tempoInk.empty());
        EXPECT_FALSE(InkMeets(wordInk, tempoInk));
    }
}

std::string Direction(const std::string& types, const std::string& attributes = "")
{
    return "<direction" + attributes + "><direction-type>" + types + "</direction-type></direction>";
}

// A metronome mark in parentheses draws its own pair, in the concept view
// and on a page; a band score also writes the opening one as words before
// the mark, which the mark's own pair stands for. A mark without
// parentheses draws none.
TEST_F(ImportedNotationTest, AMetronomeMarkInParenthesesIsDrawnWithOnePair)
{
    const std::string above = " placement=\"above\"";
    const auto metronome = [](const std::string& attributes) {
        return "<metronome" + attributes + "><beat-unit>quarter</beat-unit><per-minute>112</per-minute></metronome>";
    };
    const std::string inParentheses = metronome(" parentheses=\"yes\"");
    const struct {
        const char* Name;
        std::string Directions;
        size_t Pairs;
    } cases[] = {
        { "in parentheses", Direction(inParentheses, above), 1 },
        { "after an opening parenthesis written as words",
            Direction("<words font-weight=\"bold\">(</words>", above) + Direction(inParentheses, above), 1 },
        { "after an opening parenthesis as words of its own direction",
            "<direction placement=\"above\"><direction-type><words> ( </words></direction-type><direction-type>"
                + inParentheses + "</direction-type></direction>",
            1 },
        { "without parentheses", Direction(metronome(""), above), 0 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(Score({ k.Directions + Note("E", 4, 6, "half", "<dot/>") + Note("F", 4, 2, "quarter") })));
        Cursor = TCursorState {};
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            const std::vector<TDrawnText> texts = Texts(lines);
            std::vector<TDrawnText> opening = WithText(texts, QStringLiteral("#40"));
            for (const TDrawnText& t : WithText(texts, QStringLiteral("(")))
                opening.push_back(t);
            std::vector<TDrawnText> closing = WithText(texts, QStringLiteral("#41"));
            for (const TDrawnText& t : WithText(texts, QStringLiteral(")")))
                closing.push_back(t);
            const std::vector<TDrawnText> number = WithText(texts, QStringLiteral("112"));
            ASSERT_EQ(number.size(), 1u);
            ASSERT_EQ(opening.size(), k.Pairs);
            ASSERT_EQ(closing.size(), k.Pairs);
            if (k.Pairs == 1) {
                EXPECT_LT(opening[0].X, number[0].X);
                EXPECT_GT(closing[0].X, number[0].X);
            }
        }
    }
}

// The straight lines the device recorded, each as its ends.
std::vector<QPolygonF> StraightLines(const QStringList& lines)
{
    static const QRegularExpression point(QStringLiteral("(-?\\d+),(-?\\d+)"));
    std::vector<QPolygonF> out;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("line ")))
            continue;
        QPolygonF ends;
        for (auto it = point.globalMatch(line.section(QStringLiteral(" pen"), 0, 0)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ends << QPointF(m.captured(1).toInt(), m.captured(2).toInt());
        }
        out.push_back(ends);
    }
    return out;
}

// The slanted lines the device recorded (a hairpin's), each as the box of
// its ends.
std::vector<QRectF> SlantedLineInk(const QStringList& lines)
{
    std::vector<QRectF> out;
    for (const QPolygonF& ends : StraightLines(lines))
        if (ends.size() == 2 && ends[0].x() != ends[1].x() && ends[0].y() != ends[1].y())
            out.push_back(ends.boundingRect());
    return out;
}

// A hairpin ends at the note where the file stops it, before the words
// there ("dim."), below the staff or above it.
TEST_F(ImportedNotationTest, AHairpinEndsBeforeTheWordsAtItsEnd)
{
    const struct {
        const char* Name;
        std::string Wedge;
        std::string Words;
        std::string Text;
    } cases[] = {
        { "diminuendo before dim.", "<wedge default-y=\"-69\" type=\"diminuendo\"/>",
            "<words default-y=\"-73\" font-style=\"italic\">dim.</words>", "dim." },
        { "above, before the words", "<wedge default-y=\"32\" type=\"crescendo\"/>",
            "<words default-y=\"30\">molto</words>", "molto" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(Score({ Direction(k.Wedge) + Note("G", 4, 1, "eighth") + Note("A", 4, 1, "eighth")
            + Note("B", 4, 1, "eighth") + Direction("<wedge type=\"stop\"/>") + Direction(k.Words)
            + Note("C", 5, 1, "eighth") + Note("D", 5, 4, "half") })));
        ASSERT_EQ(ElementsOfKind(GetBar(0, 0), KindHairpinEnd).size(), 1u);
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            // The hairpin's two lines are the only slanted ones.
            const std::vector<QRectF> hairpin = SlantedLineInk(lines);
            ASSERT_EQ(hairpin.size(), 2u);
            const std::vector<TInk> inks = Inks(lines);
            const auto words = InksOf(inks, QString::fromStdString(k.Text));
            ASSERT_EQ(words.size(), 1u);
            EXPECT_FALSE(InkMeets(hairpin, { words[0].Box }));
            // It still reaches the third note.
            const auto heads = InksOf(inks, QStringLiteral("#207"));
            ASSERT_GE(heads.size(), 3u);
            EXPECT_GT(hairpin[0].right(), heads[2].Box.left());
        }
    }
}

// Words after a dynamic stand clear of its letters: at its note or at a
// sixteenth after it, below or above the staff, whether the file names the
// side or only a height.
TEST_F(ImportedNotationTest, WordsAfterADynamicDoNotTouchIt)
{
    const std::string dim = "<words font-style=\"italic\">dim.</words>";
    const struct {
        const char* Name;
        std::string Measure;
    } cases[] = {
        { "one note, below", Direction("<dynamics><p/></dynamics>", " placement=\"below\"")
              + Direction(dim, " placement=\"below\"") + Note("C", 5, 4, "quarter") },
        { "one note, heights only", Direction("<dynamics default-y=\"-80\"><mf/></dynamics>")
              + Direction("<words default-y=\"-75\">dolce</words>") + Note("C", 5, 4, "quarter") },
        { "one note, above", Direction("<dynamics default-y=\"25\"><sfz/></dynamics>", " placement=\"above\"")
              + Direction("<words default-y=\"26\">espr.</words>", " placement=\"above\"") + Note("C", 5, 4, "quarter") },
        { "a sixteenth later", Direction("<dynamics><sfz/></dynamics>", " placement=\"below\"")
              + Note("C", 5, 1, "16th") + Direction("<words>dim.</words>", " placement=\"below\"")
              + Note("D", 5, 1, "16th") + Note("E", 5, 2, "eighth") },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(Score({ k.Measure + Note("D", 5, 4, "quarter") + Note("E", 5, 8, "half") }, 4)));
        Cursor = TCursorState {};
        ConceptLine();
        const auto [dynamic, word] = LoneSignsInk(view, KindDynamics, KindWord);
        ASSERT_FALSE(dynamic.empty());
        ASSERT_FALSE(word.empty());
        EXPECT_FALSE(InkMeets(dynamic, word));
        EXPECT_GT(word[0].left(), dynamic[0].left());
    }
}

// Whether a slur's outline bows to both sides of the line between its ends
// (an S) by more than a few units.
bool BowsToBothSides(const TInk& slur)
{
    if (slur.Points.size() < 101)
        return true;
    const QPointF a = slur.Points.front(), b = slur.Points[100];
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (length <= 0)
        return false;
    double most = 0, least = 0;
    for (const QPointF& p : slur.Points) {
        const double side = ((b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x())) / length;
        most = std::max(most, side);
        least = std::min(least, side);
    }
    return most > 4 && least < -4;
}

// A slur bows to one side between its ends, once, from note to note: where
// it joins two voices of a staff, and where the file places it below a
// beamed group whose stems formatting turns.
TEST_F(ImportedNotationTest, ASlurBowsToOneSideBetweenItsEnds)
{
    const std::string above = "<notations><slur type=\"start\" number=\"1\" placement=\"above\"/></notations>";
    const std::string stop = "<notations><slur type=\"stop\" number=\"1\"/></notations>";
    const std::string below = "<notations><slur type=\"start\" number=\"1\" placement=\"below\"/></notations>";
    const std::string up = "<stem>up</stem>";
    const std::string down = "<stem>down</stem>";
    const std::string beams[] = { "<beam number=\"1\">begin</beam>", "<beam number=\"1\">continue</beam>",
        "<beam number=\"1\">end</beam>" };
    const struct {
        const char* Name;
        std::string Measure;
        int First; // the heads the slur joins, left to right
        int Last;
    } cases[] = {
        { "from the upper voice to the lower", Note("B", 4, 4, "quarter", up + above) + Note("D", 5, 4, "quarter", up)
              + Note("C", 5, 8, "half", up) + "<backup><duration>16</duration></backup>"
              + Note("E", 4, 4, "quarter", down, "2") + Note("F", 4, 4, "quarter", down + stop, "2")
              + Note("E", 4, 8, "half", down, "2"),
            0, 3 },
        { "below a beamed group", Note("C", 5, 3, "eighth", down + "<dot/>" + beams[0]) + Note("B", 4, 1, "16th", down + beams[2])
              + Note("B", 4, 1, "16th", down + beams[0] + below) + Note("D", 5, 1, "16th", down + beams[1])
              + Note("F", 4, 1, "16th", down + beams[1] + stop) + Note("G", 4, 1, "16th", down + beams[2])
              + "<note><rest/><duration>8</duration><voice>1</voice><type>half</type></note>",
            2, 4 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(Score({ k.Measure }, 4)));
        for (const QStringList& lines : { ConceptLine(), FirstPage() }) {
            const std::vector<TInk> inks = Inks(lines);
            // Beams are polygons of four corners.
            std::vector<TInk> slurs = InksOf(inks, QStringLiteral("polygon"));
            std::erase_if(slurs, [](const TInk& p) { return p.Points.size() < 101; });
            std::vector<TInk> heads = InksOf(inks, QStringLiteral("#207"));
            std::sort(heads.begin(), heads.end(), [](const TInk& a, const TInk& b) { return a.Box.left() < b.Box.left(); });
            EXPECT_EQ(slurs.size(), 1u);
            if (slurs.size() != 1 || heads.size() <= static_cast<size_t>(k.Last)) {
                ADD_FAILURE() << slurs.size() << " slurs, " << heads.size() << " heads";
                continue;
            }
            const QRectF& first = heads[static_cast<size_t>(k.First)].Box;
            const QRectF& last = heads[static_cast<size_t>(k.Last)].Box;
            EXPECT_GE(slurs[0].Box.left(), first.left() - first.width());
            EXPECT_LE(slurs[0].Box.right(), last.right() + last.width());
            EXPECT_FALSE(BowsToBothSides(slurs[0]));
        }
    }
}

// A slur above a beamed group whose stems stand on its side leaves over the
// stems' ends and stays under the words sung on the staff above.
TEST_F(ImportedNotationTest, APianoSlurStaysUnderTheWordsOfTheStaffAbove)
{
    const auto part = [](const char* id, const std::string& measure) {
        return std::string("<part id=\"") + id + "\"><measure number=\"1\"><attributes><divisions>4</divisions>"
            "<key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time>"
            "<clef><sign>G</sign><line>2</line></clef></attributes>" + measure + "</measure></part>";
    };
    const auto sung = [](const char* step, const char* text) {
        return Note(step, 4, 4, "quarter", std::string("<lyric number=\"1\"><syllabic>single</syllabic><text>") + text
            + "</text></lyric>");
    };
    const std::string up = "<stem>up</stem>";
    const std::string slur = "<notations><slur type=\"start\" number=\"1\" placement=\"above\"/></notations>";
    const std::string stop = "<notations><slur type=\"stop\" number=\"1\"/></notations>";
    const std::string voice = sung("C", "Wun") + sung("D", "der") + sung("E", "scho") + sung("F", "nen");
    const std::string piano = Note("B", 4, 1, "16th", up + "<beam number=\"1\">begin</beam><beam number=\"2\">begin</beam>" + slur)
        + Note("D", 5, 1, "16th", up + "<beam number=\"1\">continue</beam><beam number=\"2\">continue</beam>")
        + Note("F", 4, 1, "16th", up + "<beam number=\"1\">continue</beam><beam number=\"2\">continue</beam>")
        + Note("G", 4, 1, "16th", up + "<beam number=\"1\">end</beam><beam number=\"2\">end</beam>")
        + Note("A", 4, 4, "quarter", up + stop) + "<note><rest/><duration>8</duration><voice>1</voice><type>half</type></note>";
    ASSERT_TRUE(Open("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
                     "<score-part id=\"P1\"><part-name>Voice</part-name></score-part>"
                     "<score-part id=\"P2\"><part-name>Piano</part-name></score-part></part-list>"
        + part("P1", voice) + part("P2", piano) + "</score-partwise>"));
    const std::vector<TInk> inks = Inks(FirstPage());
    std::vector<TInk> slurs = InksOf(inks, QStringLiteral("polygon"));
    std::erase_if(slurs, [](const TInk& p) { return p.Points.size() < 101; });
    ASSERT_EQ(slurs.size(), 1u);
    for (const char* text : { "Wun", "der", "scho", "nen" }) {
        const auto words = InksOf(inks, QString::fromLatin1(text));
        ASSERT_EQ(words.size(), 1u) << text;
        EXPECT_FALSE(words[0].Box.intersects(slurs[0].Box)) << text;
    }
}

// A hairpin the file starts and stops within one note is drawn over the
// part of the note the file gives it, at least a short wedge: stopped by
// an offset within a whole note (also over a second voice), at the end of
// the bar's last note, and a thirty-second after its start. None is
// reported lost.
TEST_F(ImportedNotationTest, AHairpinWithinOneNoteIsDrawnOverItsLength)
{
    const std::string sfp = Direction("<dynamics><sfp/></dynamics>", " placement=\"below\"");
    const std::string dim = Direction("<wedge type=\"diminuendo\"/>", " placement=\"below\"");
    const auto stop = [](const char* offset) {
        return std::string("<direction><direction-type><wedge type=\"stop\"/></direction-type>") + offset
            + "</direction>";
    };
    const struct {
        const char* Name;
        std::string Measure;
        double Share; // of the note's room the wedge spans at the least
    } cases[] = {
        { "an offset stop within a whole note",
            sfp + dim + Note("G", 4, 8, "whole") + stop("<offset>-2</offset>"), 0.4 },
        { "stopped at the end of the bar's last note",
            Note("G", 4, 4, "half") + dim + Note("A", 4, 4, "half") + stop(""), 0.6 },
        { "stopped a thirty-second after its start",
            dim + Note("G", 4, 8, "whole") + stop("<offset>-7.75</offset>"), 0 },
        // The stop stands after the bar's last onset, where the second
        // voice's rest gives the bar a layer of its own.
        { "an offset stop within a whole note over a second voice's rest",
            dim + Note("G", 4, 8, "whole") + stop("<offset>-1</offset>")
                + "<backup><duration>8</duration></backup><note><rest/><duration>8</duration><voice>2</voice>"
                  "<type>whole</type></note>",
            0.5 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(Score({ k.Measure, Note("C", 5, 8, "whole") })));
        EXPECT_EQ(ImportLosses().Count(TImportLoss::HairpinWithoutEnd), 0);
        const QStringList lines = FirstPage();
        const std::vector<QRectF> hairpin = SlantedLineInk(lines);
        ASSERT_EQ(hairpin.size(), 2u);
        const std::vector<TDrawnText> texts = Texts(lines);
        std::vector<TDrawnText> heads = WithText(texts, QStringLiteral("#119"));
        for (const TDrawnText& t : WithText(texts, QStringLiteral("#250")))
            heads.push_back(t);
        std::sort(
            heads.begin(), heads.end(), [](const TDrawnText& a, const TDrawnText& b) { return a.X < b.X; });
        ASSERT_GE(heads.size(), 2u);
        // The wedge starts at its note and ends before the next barline.
        const TDrawnText& note = k.Share > 0.5 ? heads[1] : heads[0];
        const int barline = BarlineAfter(texts, note.X);
        // At least one and a half heads long: a wedge one sees.
        const auto head = InksOf(Inks(lines), QStringLiteral("#119"));
        ASSERT_FALSE(head.empty());
        const double length = hairpin[0].right() - hairpin[0].left();
        EXPECT_GE(hairpin[0].left(), note.X - head[0].Box.width());
        EXPECT_LT(hairpin[0].right(), barline);
        EXPECT_GE(length, std::max(1.5 * head[0].Box.width(), k.Share * (barline - note.X)));
    }
}

// What a case of signs on one another compares: the ink of a group of what
// the first page draws, from its recorded lines.
using TInkPick = std::function<std::vector<QRectF>(const QStringList&)>;

TInkPick TextsOf(std::initializer_list<const char*> texts)
{
    std::vector<QString> wanted;
    for (const char* t : texts)
        wanted.push_back(QString::fromUtf8(t));
    return [wanted](const QStringList& lines) {
        std::vector<QRectF> out;
        for (const TInk& ink : Inks(lines))
            if (std::find(wanted.begin(), wanted.end(), ink.Text) != wanted.end())
                out.push_back(ink.Box);
        return out;
    };
}

// Slurs (curves of a hundred points and more) or beams (four corners).
TInkPick Polygons(bool slurs)
{
    return [slurs](const QStringList& lines) {
        std::vector<QRectF> out;
        for (const TInk& ink : InksOf(Inks(lines), QStringLiteral("polygon")))
            if (slurs ? ink.Points.size() >= 101 : ink.Points.size() == 4)
                out.push_back(ink.Box);
        return out;
    };
}

TInkPick Hairpins()
{
    return [](const QStringList& lines) { return SlantedLineInk(lines); };
}

TInkPick Both(TInkPick a, TInkPick b)
{
    return [a, b](const QStringList& lines) {
        std::vector<QRectF> out = a(lines);
        const std::vector<QRectF> more = b(lines);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    };
}

// A part in 4/4 of its clef and its measures.
std::string Part(const char* id, const char* sign, int line, const std::vector<std::string>& measures)
{
    std::string xml = std::string("<part id=\"") + id + "\">";
    for (size_t i = 0; i < measures.size(); ++i) {
        xml += "<measure number=\"" + std::to_string(i + 1) + "\">";
        if (i == 0)
            xml += std::string("<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</"
                               "beat-type></time>"
                               "<clef><sign>")
                + sign + "</sign><line>" + std::to_string(line) + "</line></clef></attributes>";
        xml += measures[i] + "</measure>";
    }
    return xml + "</part>";
}

// Signs on one another, each kind with a small score: every sign keeps
// clear of the notes, words and signs near it, away from its staff, and
// the staves stand apart as far as what they carry needs. Checked on the
// first page by the ink of the two groups of signs that met.
TEST_F(ImportedNotationTest, SignsStandClearOfOneAnother)
{
    const auto above = std::string(" placement=\"above\"");
    const auto below = std::string(" placement=\"below\"");
    const auto slur = [](const char* type, int number = 1) {
        return std::string("<notations><slur type=\"") + type + "\" number=\"" + std::to_string(number)
            + "\"/></notations>";
    };
    const auto sextuplet = [](const char* step, const char* tuplet) {
        return Note(step, 5, 1, "16th",
            std::string("<time-modification><actual-notes>6</actual-notes><normal-notes>4")
                + "</normal-notes></time-modification>"
                + (*tuplet ? std::string("<notations><tuplet type=\"") + tuplet + "\"/></notations>"
                           : std::string()));
    };
    std::string sextuplets;
    for (int group = 0; group < 2; ++group)
        for (int i = 0; i < 6; ++i)
            sextuplets += sextuplet(std::string("CDEFGA").substr(static_cast<size_t>(i), 1).c_str(),
                i == 0 ? "start" : (i == 5 ? "stop" : ""));
    const std::string up = "<stem>up</stem>";
    const std::string down = "<stem>down</stem>";
    const auto beam
        = [](const char* state) { return std::string("<beam number=\"1\">") + state + "</beam>"; };
    const std::string twoVoices = Note("E", 5, 1, "eighth", up + beam("begin") + slur("start"))
        + Note("F", 5, 1, "eighth", up + beam("end") + slur("stop")) + Note("G", 5, 2, "quarter", up)
        + Note("A", 5, 4, "half", up) + "<backup><duration>8</duration></backup>"
        + Note("C", 5, 1, "eighth", down + beam("begin") + slur("start", 2), "2")
        + Note("B", 4, 1, "eighth", down + beam("end") + slur("stop", 2), "2")
        + Note("A", 4, 2, "quarter", down, "2") + Note("G", 4, 4, "half", down, "2");
    const auto score = [](const std::string& parts, const std::string& list) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
            + list + "</part-list>" + parts + "</score-partwise>";
    };
    const std::string strings = score(
        Part("P1", "G", 2,
            { Direction("<dynamics><ff/></dynamics>", below) + Note("G", 4, 2, "quarter")
                + Note("A", 4, 2, "quarter") + Note("B", 4, 4, "half") })
            + Part("P2", "G", 2,
                { "<note><pitch><step>F</step><alter>1</alter><octave>6</octave></pitch>"
                  "<duration>2</duration><voice>1</voice><type>quarter</type><accidental>sharp</accidental>"
                    + slur("start") + "</note>" + Note("E", 6, 2, "quarter")
                    + Note("D", 6, 4, "half", slur("stop")) }),
        "<score-part id=\"P1\"><part-name>Violine I</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>Violine II</part-name></score-part>");
    const std::string pedal = Score({ Direction("<pedal type=\"start\"/>", below)
        + Direction("<dynamics default-y=\"-80\"><f/></dynamics>", below) + Note("C", 3, 2, "quarter")
        + Note("E", 3, 2, "quarter") + Note("C", 3, 4, "half") });
    std::vector<std::string> manyBars(
        9, Note("C", 5, 2, "quarter") + Note("D", 5, 2, "quarter") + Note("E", 5, 4, "half"));
    const std::string fermata = "<notations><fermata type=\"upright\"/></notations>";
    const std::string quarter66 = "<beat-unit>quarter</beat-unit><per-minute>66</per-minute>";
    // A song's first bar with its tempo, and a second bar.
    const auto opening = [](const std::string& directions, const std::string& notes) {
        return Score({ directions + notes, Note("C", 5, 8, "whole") });
    };
    // An organ's last bar: the right hand's lower voice slurred, its
    // closing words under it at the end of the measure (the notes of staff
    // s, layer v; then the pedal).
    const auto organNote = [](const char* step, int octave, int duration, const char* type, int staff, int voice,
                               const std::string& more = "") {
        return Note(step, octave, duration, type,
            std::string(voice == 2 ? "<stem>down</stem>" : "") + "<staff>" + std::to_string(staff) + "</staff>"
                + more,
            std::to_string(voice));
    };
    const std::string organ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">"
        "<part-list><score-part id=\"P1\"><part-name>Orgel</part-name></score-part></part-list><part id=\"P1\">"
        "<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type>"
        "</time><staves>3</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
        "<sign>F</sign><line>4</line></clef><clef number=\"3\"><sign>F</sign><line>4</line></clef></attributes>"
        + organNote("C", 5, 8, "whole", 1, 1) + "<backup><duration>8</duration></backup>"
        + organNote("E", 4, 2, "quarter", 1, 2, slur("start")) + organNote("F", 4, 2, "quarter", 1, 2)
        + organNote("D", 4, 2, "quarter", 1, 2) + organNote("E", 4, 2, "quarter", 1, 2, slur("stop"))
        + Direction("<words>(Choral ad libitum wiederholen)</words>", below) + "<backup><duration>8</duration></backup>"
        + organNote("G", 3, 8, "whole", 2, 5) + "<backup><duration>8</duration></backup>"
        + organNote("C", 2, 8, "whole", 3, 9)
        + "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline></measure></part></score-partwise>";
    const TInkPick heads = TextsOf({ "#207", "#250", "#119" });
    // Stems are glyph pieces: of beamed notes up and down, and whole ones.
    const TInkPick stems = TextsOf({ "#77", "#78", "#108", "#124" });
    const struct {
        const char* Name;
        std::string Xml;
        TInkPick A;
        TInkPick B;
        std::function<void()> Then = nullptr;
    } cases[] = {
        { "tempo word, metronome mark and fermata at the start",
            Score({ Direction("<words font-weight=\"bold\">Allegretto vivace</words>", above)
                    + Note("D", 5, 8, "whole", "<notations><fermata type=\"upright\"/></notations>")
                    + Direction(
                        "<metronome parentheses=\"yes\"><beat-unit>quarter</beat-unit><beat-unit-dot/>"
                        "<per-minute>126</per-minute></metronome>",
                        above),
                Note("C", 5, 8, "whole") }),
            TextsOf({ "Allegretto vivace" }), TextsOf({ "126", "#85" }) },
        { "a dynamic typed at a sung note",
            Score({ Note("G", 4, 2, "quarter", Lyric(1, "single", "Les"))
                + Note("A", 4, 2, "quarter", Lyric(1, "single", "sa"))
                + Note("B", 4, 4, "half", Lyric(1, "single", "lut")) }),
            TextsOf({ "#70" }), TextsOf({ "Les", "sa" }),
            [] {
                // Shift+M, Shift+F at the first note of the voice.
                TBar* bar = GetBar(0, 0);
                int p = 0;
                while (p < bar->Elements.Count() && !IsNoteKind(GetElementKind(bar->Elements[p])))
                    ++p;
                int q = 0;
                ASSERT_TRUE(EditingHooks().EnterSymbol(bar, 213, p, -1, q));
                ASSERT_TRUE(EditingHooks().EnterSymbol(bar, 206, p, -1, q));
            } },
        { "a hairpin under sextuplets",
            Score({ Direction("<wedge type=\"crescendo\"/>", below) + sextuplets
                          + Direction("<wedge type=\"stop\"/>") + Note("B", 5, 12, "half"),
                      Note("C", 5, 24, "whole") },
                6),
            Hairpins(), TextsOf({ "6" }) },
        { "two words at one note",
            Score({ Direction("<words>abgedämpft</words>", above)
                + Direction("<words>sempre pizz.</words>", above) + Note("C", 5, 2, "quarter")
                + Note("D", 5, 2, "quarter") + Note("E", 5, 4, "half") }),
            TextsOf({ "sempre pizz." }), TextsOf({ "abgedämpft" }) },
        // The file gives the height of both: the mark cannot pass long
        // words and goes over them.
        { "tempo word and metronome mark at one height the file gives",
            opening(Direction("<words default-y=\"40\" font-weight=\"bold\">Etwas frei im Vortrag</words>", above)
                    + Direction("<metronome default-y=\"40\">" + quarter66 + "</metronome>", above),
                Note("E", 5, 8, "whole", fermata)),
            TextsOf({ "Etwas frei im Vortrag" }), TextsOf({ "66", "#85" }) },
        { "a tempo word over the fermata of a high first note",
            opening(Direction("<words font-weight=\"bold\">Andante</words>", above)
                    + Direction("<metronome>" + quarter66 + "</metronome>", above),
                Note("C", 6, 8, "whole", fermata)),
            TextsOf({ "Andante" }), TextsOf({ "66", "#85" }) },
        // Long words rise over a later note's fermata; the mark then has
        // no room over them and stands under them.
        { "a tempo word over a fermata later in the bar",
            opening(Direction("<words font-weight=\"bold\">Etwas frei im Vortrag</words>", above)
                    + Direction("<metronome>" + quarter66 + "</metronome>", above),
                Note("E", 5, 2, "quarter") + Note("F", 5, 2, "quarter") + Note("C", 6, 4, "half", fermata)),
            TextsOf({ "Etwas frei im Vortrag" }), TextsOf({ "66", "#85" }) },
        { "a tempo word at a height the file gives on a fermata, the mark moved by the file",
            opening(Direction("<words default-y=\"25\">Andante</words>", above)
                    + Direction("<metronome relative-y=\"20\">" + quarter66 + "</metronome>", above),
                Note("A", 5, 8, "whole", fermata)),
            TextsOf({ "Andante" }), TextsOf({ "66", "#85" }) },
        { "tempo word and metronome mark in one direction at a height the file gives",
            opening("<direction placement=\"above\"><direction-type><words default-y=\"15\">Andante</words>"
                    "</direction-type><direction-type><metronome parentheses=\"yes\" default-y=\"15\">"
                    "<beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>66</per-minute></metronome>"
                    "</direction-type></direction>",
                Note("G", 5, 8, "whole", fermata)),
            TextsOf({ "Andante" }), TextsOf({ "66", "#85" }) },
        { "two words a sixteenth apart",
            Score({ Direction("<words>abgedämpft</words>", above) + Note("C", 5, 1, "16th")
                        + Direction("<words>sempre pizz.</words>", above) + Note("D", 5, 1, "16th")
                        + Note("E", 5, 1, "16th") + Note("E", 5, 1, "16th") + Note("E", 5, 4, "quarter")
                        + Note("E", 5, 8, "half") },
                4),
            TextsOf({ "sempre pizz." }), TextsOf({ "abgedämpft" }) },
        { "words below over a slur below the staff",
            Score({ Note("C", 5, 4, "half") + Note("D", 5, 4, "half"),
                Note("E", 4, 2, "quarter",
                    up + "<notations><slur type=\"start\" number=\"1\" placement=\"below\"/></notations>")
                    + Note("C", 4, 2, "quarter", up) + Direction("<words>Fine</words>", below)
                    + Note("A", 3, 2, "quarter", up) + Note("F", 4, 2, "quarter", up + slur("stop")) }),
            TextsOf({ "Fine" }), Polygons(true) },
        { "a dynamic and a pedal mark at a low ledger-line note", pedal, TextsOf({ "#102" }),
            Both(heads, TextsOf({ "#166" })) },
        { "a pedal mark at a low ledger-line note", pedal, TextsOf({ "#166" }), heads },
        { "a dynamic over the sharp and slur of the staff below", strings, TextsOf({ "#196" }),
            Both(TextsOf({ "#35" }), Polygons(true)) },
        { "closing words moved onto the last bar's notes and slur",
            Score({ Note("C", 5, 4, "half") + Note("D", 5, 4, "half"),
                Note("E", 5, 2, "quarter", slur("start")) + Note("A", 5, 2, "quarter")
                    + Note("C", 6, 2, "quarter") + Note("F", 5, 2, "quarter", slur("stop"))
                    + Direction(
                        "<words default-y=\"32\">Attacca subito il Finale, senza pausa</words>", above) }),
            TextsOf({ "Attacca subito il Finale, senza pausa" }), Both(heads, Polygons(true)) },
        { "a bar number at a line start", Score(manyBars),
            TextsOf({ "2", "3", "4", "5", "6", "7", "8", "9" }), TextsOf({ "#38" }) },
        { "slurs of two voices at their beams", Score({ twoVoices }), Polygons(true),
            Both(Polygons(false), stems) },
        { "a dynamic at a rest of the lower voice",
            Score({ Note("C", 5, 8, "whole") + "<backup><duration>8</duration></backup>"
                + Direction("<dynamics default-y=\"-45\"><ff/></dynamics>", below)
                + "<note><rest/><duration>4</duration><voice>2</voice><type>half</type></note>"
                + Note("C", 4, 4, "half", "", "2") }),
            TextsOf({ "#196" }), Both(heads, TextsOf({ "#238" })) },
        { "a metronome mark over a chord symbol with a raised figure",
            Score({ Direction("<metronome><beat-unit>quarter</beat-unit><per-minute>130</per-minute></metronome>",
                        above)
                + "<harmony default-y=\"25\" relative-x=\"7\"><root><root-step>A</root-step></root>"
                  "<kind text=\"sus2\">suspended-second</kind></harmony>"
                + "<note><rest measure=\"yes\"/><duration>8</duration><voice>1</voice></note>" }),
            TextsOf({ "130" }), [](const QStringList& lines) {
                // The chord symbol: every text but the mark's figures.
                std::vector<QRectF> out;
                for (const TInk& ink : Inks(lines))
                    if (ink.Px > 0 && !ink.Text.startsWith(u'#') && ink.Text != QStringLiteral("130")
                        && ink.Text != QStringLiteral("Lied"))
                        out.push_back(ink.Box);
                return out;
            } },
        { "closing words under an organ's last bar, its right hand's slur and final barline", organ,
            TextsOf({ "(Choral ad libitum wiederholen)" }), Both(Polygons(true), TextsOf({ "#211" })) },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(k.Xml));
        Cursor = TCursorState {};
        if (k.Then)
            k.Then();
        const QStringList lines = FirstPage();
        const std::vector<QRectF> a = k.A(lines);
        const std::vector<QRectF> b = k.B(lines);
        EXPECT_FALSE(a.empty());
        EXPECT_FALSE(b.empty());
        EXPECT_FALSE(InkMeets(a, b));
    }
}

// An organ score's closing words under the right hand's last bar, whose
// whole note is its only note and ends a slur from two bars before: on the
// last page they stand between the manual's two staves, clear of the slur
// and ending before the final barline.
TEST_F(ImportedNotationTest, AnOrgansClosingWordsStandClearOfTheSlurAndInsideTheFinalBarline)
{
    MVD_REQUIRE_TESTDATA("musicxml/scores");
    ASSERT_TRUE(
        OpenWorkWhole((test::TestDataDir() / "musicxml" / "scores" / "OrganExample2.xml").string(), false));
    Cursor = TCursorState {};
    AppendNewLayout();
    TRecordingDevice device(8000, 8000);
    test::DrawOutputPage(view, device, CountPages(LayoutList()[Cursor.CurrentLayout]->Items));
    const QStringList lines = device.Lines();
    const std::vector<TInk> inks = Inks(lines);
    const std::vector<TInk> words
        = InksOf(inks, QStringLiteral("(With the help of Crescendo and MuseScore software)"));
    ASSERT_EQ(words.size(), 1u);
    const QRectF box = words[0].Box;
    const std::vector<int> bottoms = test::StaffBottoms(lines);
    ASSERT_GE(bottoms.size(), 2u);
    EXPECT_GT(box.top(), bottoms[0]);
    EXPECT_LT(box.bottom(), bottoms[1]);
    double barline = 1e9;
    for (const TInk& piece : InksOf(inks, QStringLiteral("#211")))
        barline = std::min(barline, piece.Box.left());
    ASSERT_LT(barline, 1e9);
    EXPECT_LT(box.right(), barline);
    int onTheWords = 0;
    for (const TInk& slur : InksOf(inks, QStringLiteral("polygon")))
        if (slur.Points.size() >= 101)
            onTheWords += static_cast<int>(std::count_if(slur.Points.begin(), slur.Points.end(),
                [&](const QPointF& p) { return box.adjusted(-1, -1, 1, 1).contains(p); }));
    EXPECT_EQ(onTheWords, 0);
}

// Words at a piece's last note stand where the file sets them when the
// last bar holds them, starting at the note: over a closing fermata, under a
// last whole note, at the one note of a short last bar. Only words that
// would run into the final barline end at the note instead, inside it and
// under the slur over the low notes of the bar before that they then cover.
TEST_F(ImportedNotationTest, WordsAtAPiecesLastNoteStartThereUnlessTheyWouldRunIntoTheFinalBarline)
{
    const std::string above = " placement=\"above\"";
    const std::string below = " placement=\"below\"";
    const std::string fermata = "<notations><fermata type=\"upright\"/></notations>";
    const auto slur = [](const char* type) {
        return "<notations><slur type=\"" + std::string(type) + "\"/></notations>";
    };
    const std::string quarters = Note("C", 5, 2, "quarter") + Note("D", 5, 2, "quarter")
        + Note("E", 5, 2, "quarter") + Note("F", 5, 2, "quarter");
    const std::string slurred = Note("E", 4, 2, "quarter", slur("start")) + Note("D", 4, 2, "quarter")
        + Note("C", 4, 2, "quarter") + Note("D", 4, 2, "quarter");
    const auto piece = [&](const std::string& words, const std::string& side, const std::string& last,
                           const std::string& before) {
        return Score({ quarters, quarters, before, Direction("<words>" + words + "</words>", side) + last });
    };
    const std::string whole = Note("C", 5, 8, "whole");
    const struct {
        const char* Words;
        std::string Xml;
        bool AtTheNote;
    } cases[] = {
        { "a tempo", piece("a tempo", above, Note("C", 5, 8, "whole", fermata), quarters), true },
        { "morendo", piece("morendo", below, whole, quarters), true },
        { "Fine", piece("Fine", above, Note("C", 5, 2, "quarter", fermata), quarters), true },
        { "rit.", piece("rit.", below, Note("C", 5, 2, "quarter"), quarters), true },
        { "(Choral ad libitum wiederholen)",
            piece("(Choral ad libitum wiederholen)", below, Note("E", 4, 8, "whole", slur("stop")), slurred),
            false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Words);
        ASSERT_TRUE(Open(k.Xml));
        Cursor = TCursorState {};
        const std::vector<TInk> inks = Inks(FirstPage());
        const std::vector<TInk> words = InksOf(inks, QString::fromLatin1(k.Words));
        ASSERT_EQ(words.size(), 1u);
        const QRectF box = words[0].Box;
        // The last head on the page, and the final barline's left edge.
        QRectF head;
        for (const TInk& ink : inks)
            if ((ink.Text == QStringLiteral("#119") || ink.Text == QStringLiteral("#207"))
                && ink.Box.left() > head.left())
                head = ink.Box;
        double barline = 1e9;
        for (const TInk& piece : InksOf(inks, QStringLiteral("#211")))
            barline = std::min(barline, piece.Box.left());
        ASSERT_FALSE(head.isNull());
        ASSERT_LT(barline, 1e9);
        EXPECT_LT(box.right(), barline);
        if (k.AtTheNote) {
            EXPECT_NEAR(box.left(), head.left(), head.width() / 2);
        } else {
            EXPECT_LT(box.left(), head.left());
            EXPECT_NEAR(box.right(), head.right(), 2 * head.width());
        }
        int onTheWords = 0;
        for (const TInk& curve : InksOf(inks, QStringLiteral("polygon")))
            onTheWords += static_cast<int>(std::count_if(curve.Points.begin(), curve.Points.end(),
                [&](const QPointF& p) { return box.adjusted(-1, -1, 1, 1).contains(p); }));
        EXPECT_EQ(onTheWords, 0);
    }
}

// Staff names end before the bracket or brace beside them with the room a
// name keeps before a bracket (a flute's in the wind's bracket): the names
// of a pair of horns braced inside that bracket, the brace standing left of
// it, and of a braced pair of trombones alone. The second name of a pair,
// under its brace, ends with its first.
TEST_F(ImportedNotationTest, StaffNamesEndBeforeTheBraceOrBracketBesideThemWithOneRoom)
{
    const auto part = [](const char* id, const char* name) {
        return std::string("<score-part id=\"") + id + "\"><part-name>" + name + "</part-name></score-part>";
    };
    const auto group = [](int number, const char* type, const char* symbol = "") {
        return "<part-group number=\"" + std::to_string(number) + "\" type=\"" + type + "\">"
            + (*symbol ? std::string("<group-symbol>") + symbol + "</group-symbol>" : std::string())
            + "</part-group>";
    };
    const auto music = [](const char* id) {
        return std::string("<part id=\"") + id
            + "\"><measure number=\"1\"><attributes><divisions>2</divisions>"
              "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
              "</attributes>"
            + Note("C", 5, 8, "whole") + "</measure></part>";
    };
    const std::string xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
        + group(1, "start", "bracket") + part("P1", "Grande Flûte") + group(2, "start", "brace")
        + part("P2", "2 Cors en Fa") + part("P3", "2 Cors en Fa II") + group(2, "stop") + group(1, "stop")
        + group(3, "start", "brace") + part("P4", "2 Trombones") + part("P5", "2 Trombones II")
        + group(3, "stop") + "</part-list>" + music("P1") + music("P2") + music("P3") + music("P4")
        + music("P5") + "</score-partwise>";
    ASSERT_TRUE(Open(xml));
    Cursor = TCursorState {};
    const std::vector<TInk> inks = Inks(FirstPage());
    // The joins' ink before the staves: the bracket's glyphs and the
    // brace's halves.
    double staffLeft = 1e9;
    for (const TInk& ink : InksOf(inks, QStringLiteral("#92")))
        staffLeft = std::min(staffLeft, ink.Box.left());
    std::vector<QRectF> joins;
    for (const TInk& ink : inks)
        if ((ink.Text == QStringLiteral("#194") || ink.Text == QStringLiteral("#69")
                || ink.Text == QStringLiteral("#76") || ink.Text == QStringLiteral("polygon"))
            && ink.Box.right() < staffLeft)
            joins.push_back(ink.Box);
    // A name's box, and the room from its end to the join ink level with it
    // (none when no join stands there).
    const auto name = [&](const char* text) {
        const std::vector<TInk> found = InksOf(inks, QString::fromUtf8(text));
        EXPECT_EQ(found.size(), 1u) << text;
        return found.empty() ? QRectF() : found[0].Box;
    };
    const auto room = [&](const QRectF& box) {
        double left = 1e9;
        for (const QRectF& join : joins)
            if (join.bottom() >= box.top() && join.top() <= box.bottom())
                left = std::min(left, join.left());
        return left - box.right();
    };
    const double bracketRoom = room(name("Grande Flûte"));
    ASSERT_GT(bracketRoom, 0);
    ASSERT_LT(bracketRoom, 1e8);
    const struct {
        const char* First;
        const char* Second;
    } pairs[] = { { "2 Cors en Fa", "2 Cors en Fa II" }, { "2 Trombones", "2 Trombones II" } };
    for (const auto& k : pairs) {
        SCOPED_TRACE(k.First);
        const QRectF first = name(k.First);
        const QRectF second = name(k.Second);
        EXPECT_NEAR(room(first), bracketRoom, 2); // device units of 0.6 pt
        EXPECT_GT(room(second), 0);
        EXPECT_NEAR(second.right(), first.right(), 2);
    }
}

// Signs pushed away from their staff towards the next one: a voice with
// words over a piano staff, each case a sign of one staff and the ink of
// the other it met. The staves move apart instead, whichever of the two
// the sign belongs to. Words the file sets close under their own staff
// keep off its lines.
TEST_F(ImportedNotationTest, SignsKeepOffTheInkOfOtherStaves)
{
    const auto above = std::string(" placement=\"above\"");
    const auto below = std::string(" placement=\"below\"");
    const auto song = [](const std::string& voice, const std::string& piano) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
               "<score-part id=\"P1\"><part-name>Singstimme</part-name></score-part>"
               "<score-part id=\"P2\"><part-name>Klavier</part-name></score-part></part-list>"
            + Part("P1", "G", 2, { voice }) + Part("P2", "G", 2, { piano }) + "</score-partwise>";
    };
    // Low sung notes put their syllables low under the voice's staff.
    const std::string sung = Note("C", 4, 2, "quarter", Lyric(1, "begin", "Ein"))
        + Note("D", 4, 2, "quarter", Lyric(1, "end", "sam"))
        + Note("B", 3, 4, "half", Lyric(1, "single", "stand"));
    const auto chords = [](int octave) {
        return Note("A", octave, 2, "quarter") + Note("C", octave + 1, 2, "quarter", "<chord/>")
            + Note("B", octave, 2, "quarter") + Note("D", octave + 1, 2, "quarter", "<chord/>")
            + Note("C", octave + 1, 4, "half") + Note("E", octave + 1, 4, "half", "<chord/>");
    };
    const std::string highChords = chords(5);
    std::string sextuplets;
    for (int i = 0; i < 12; ++i)
        sextuplets += Note(std::string("CDEFGA").substr(static_cast<size_t>(i % 6), 1), 4, 1, "16th",
            std::string("<time-modification><actual-notes>6</actual-notes><normal-notes>4")
                + "</normal-notes></time-modification>"
                + (i % 6 == 0 ? "<notations><tuplet type=\"start\" placement=\"below\"/></notations>"
                              : i % 6 == 5 ? "<notations><tuplet type=\"stop\"/></notations>" : ""));
    const TInkPick heads = TextsOf({ "#207", "#250", "#119" });
    const TInkPick stems = TextsOf({ "#108", "#124" });
    const TInkPick syllables = TextsOf({ "Ein", "sam", "stand", "-" });
    const std::string middle = Note("G", 4, 2, "quarter") + Note("A", 4, 2, "quarter") + Note("B", 4, 4, "half");
    const std::string rest = "<note><rest/><duration>4</duration><voice>1</voice><type>half</type></note>";
    // High notes with their stems down leave the room under the staff to
    // the words there.
    const std::string high = Note("A", 5, 2, "quarter") + Note("B", 5, 2, "quarter") + Note("C", 6, 4, "half");
    // Five names under each note, one under the other.
    std::string stackedChords;
    const char* names[] = { "Am7", "G/B", "C", "Dm7", "E7", "F", "G7" };
    for (size_t n = 0; n < 3; ++n) {
        for (size_t k = n; k < n + 5; ++k)
            stackedChords += Direction(std::string("<words>") + names[k] + "</words>", below);
        stackedChords += Note("E", 4, n == 2 ? 4 : 2, n == 2 ? "half" : "quarter");
    }
    // Staff lines, which output pages draw as long thin boxes.
    const TInkPick staffLines = [](const QStringList& lines) {
        static const QRegularExpression box(QStringLiteral("^rect (-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+) "));
        std::vector<QRectF> out;
        for (const QString& line : lines)
            if (const QRegularExpressionMatch m = box.match(line); m.hasMatch()) {
                const QRectF r(QPointF(m.captured(1).toInt(), m.captured(2).toInt()),
                    QPointF(m.captured(3).toInt(), m.captured(4).toInt()));
                if (r.height() >= 0 && r.width() > 20 * std::max(r.height(), 1.0))
                    out.push_back(r);
            }
        return out;
    };
    // Every straight line drawn: the dashes and hooks of an octave line.
    const TInkPick straightLines = [](const QStringList& lines) {
        std::vector<QRectF> out;
        for (const QPolygonF& ends : StraightLines(lines))
            out.push_back(ends.boundingRect());
        return out;
    };
    const struct {
        const char* Name;
        std::string Xml;
        TInkPick A;
        TInkPick B;
    } cases[] = {
        { "the sung words over the piano's octave line and its chords",
            song(sung,
                Direction("<octave-shift type=\"down\" size=\"8\"/>", above) + chords(6)
                    + Direction("<octave-shift type=\"stop\" size=\"8\"/>")),
            syllables, Both(heads, straightLines) },
        { "a hairpin under tuplet numbers over the staff below",
            song(Direction("<wedge type=\"diminuendo\"/>", below) + sextuplets
                    + Direction("<wedge type=\"stop\"/>") + Note("C", 4, 4, "half"),
                highChords),
            Hairpins(), Both(heads, stems) },
        { "a tempo word, its metronome mark and the voice's fermata at the start",
            song(Direction("<words font-weight=\"bold\">Etwas frei im Vortrag</words>", above)
                    + Direction("<metronome><beat-unit>quarter</beat-unit><per-minute>66</per-minute></metronome>",
                        above)
                    + Note("E", 5, 8, "whole", "<notations><fermata type=\"upright\"/></notations>"),
                highChords),
            TextsOf({ "Etwas frei im Vortrag" }), TextsOf({ "66", "#85" }) },
        { "the piano's tempo word under the sung words",
            song(sung, Direction("<words font-weight=\"bold\">Etwas frei im Vortrag</words>", above) + middle),
            TextsOf({ "Etwas frei im Vortrag" }), Both(syllables, Both(heads, straightLines)) },
        { "syllables over the last letters of the piano's tempo word",
            song(rest + Note("C", 4, 2, "quarter", Lyric(1, "begin", "Ein"))
                    + Note("C", 4, 2, "quarter", Lyric(1, "end", "sam")),
                Direction("<words>Etwas frei im Vortrag, doch nicht schleppend</words>", above) + middle),
            TextsOf({ "Etwas frei im Vortrag, doch nicht schleppend" }),
            Both(TextsOf({ "Ein", "sam", "-" }), Both(heads, straightLines)) },
        { "chord names stacked at each note over the staff below",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>"
            "<score-part id=\"P1\"><part-name>Gitarre</part-name></score-part>"
            "<score-part id=\"P2\"><part-name>Violine</part-name></score-part></part-list>"
                + Part("P1", "G", 2, { stackedChords }) + Part("P2", "G", 2, { highChords })
                + "</score-partwise>",
            TextsOf({ "Am7", "G/B", "C", "Dm7", "E7", "F", "G7" }), Both(heads, Both(stems, staffLines)) },
        { "a tuning text the file sets across the staff's bottom line",
            Score({ Direction("<words default-y=\"-45\">Stimmung: D A D G A D</words>", below) + high, high }),
            TextsOf({ "Stimmung: D A D G A D" }), staffLines },
        { "a tuning text whose capitals would touch the bottom line",
            Score({ Direction("<words default-y=\"-52\">Stimmung: D A D G A D</words>", below) + high }),
            TextsOf({ "Stimmung: D A D G A D" }), staffLines },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(k.Xml));
        Cursor = TCursorState {};
        const QStringList lines = FirstPage();
        const std::vector<QRectF> a = k.A(lines);
        const std::vector<QRectF> b = k.B(lines);
        EXPECT_FALSE(a.empty());
        EXPECT_FALSE(b.empty());
        EXPECT_FALSE(InkMeets(a, b));
    }
}

// An unpitched instrument of a drum part and where the file writes it.
struct TDrum {
    const char* Id;
    int Key; // the file's, counted from 1
    const char* Step;
    int Octave;
    const char* Head = ""; // the file's notehead, none where empty
};

// A drum part of one measure: each instrument's quarters, one after
// another, on a staff of the percussion clef, of one line where asked.
std::pair<std::string, std::string> DrumPart(
    const char* id, const std::vector<TDrum>& drums, bool oneLine = false)
{
    std::string list = std::string("<score-part id=\"") + id + "\"><part-name>" + id + "</part-name>";
    for (const TDrum& d : drums)
        list += std::string("<score-instrument id=\"") + d.Id + "\"><instrument-name>" + d.Id
            + "</instrument-name></score-instrument>";
    for (const TDrum& d : drums)
        list += std::string("<midi-instrument id=\"") + d.Id + "\"><midi-unpitched>" + std::to_string(d.Key)
            + "</midi-unpitched></midi-instrument>";
    list += "</score-part>";
    std::string music = std::string("<part id=\"") + id
        + "\"><measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
          "<beat-type>4</beat-type></time><clef><sign>percussion</sign></clef>"
        + (oneLine ? "<staff-details><staff-lines>1</staff-lines></staff-details>" : "") + "</attributes>";
    for (int n = 0; n < 4; ++n) {
        const TDrum& d = drums[static_cast<size_t>(n) * drums.size() / 4];
        music += std::string("<note><unpitched><display-step>") + d.Step + "</display-step><display-octave>"
            + std::to_string(d.Octave)
            + "</display-octave></unpitched><duration>1</duration><instrument id=\"" + d.Id
            + "\"/><type>quarter</type>" + (*d.Head ? std::string("<notehead>") + d.Head + "</notehead>" : "")
            + "</note>";
    }
    return { list, music + "</measure></part>" };
}

std::string DrumScore(const std::vector<std::pair<std::string, std::string>>& parts)
{
    std::string list, music;
    for (const auto& p : parts) {
        list += p.first;
        music += p.second;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>" + list
        + "</part-list>" + music + "</score-partwise>";
}

// Drums on staves of their own draw the heads the file writes: a cymbal
// and a bass drum written on one line, and two kits with toms at one place,
// show normal heads on every staff and no cymbal's cross; two instruments at
// one place of one staff show the later one with the tom head, which names
// no instrument, never the cross.
TEST_F(ImportedNotationTest, DrumsKeepTheirHeadsOnStavesOfTheirOwn)
{
    const QString normal = QStringLiteral("#207"), cross = QStringLiteral("#189"), tom = QStringLiteral("#199");
    const struct {
        const char* Name;
        std::string Xml;
        int Normal;
        int Tom;
    } cases[] = {
        { "a cymbal and a bass drum on one line",
            DrumScore({ DrumPart("P1", { { "Becken", 50, "B", 4 } }),
                DrumPart("P2", { { "Grosse Trommel", 36, "B", 4 } }) }),
            8, 0 },
        { "two kits with toms at one place",
            DrumScore({ DrumPart("P1", { { "Tom1", 48, "C", 5 }, { "Tom2", 46, "F", 4 } }),
                DrumPart("P2", { { "Tom3", 45, "C", 5 }, { "Tom4", 42, "F", 4 } }) }),
            8, 0 },
        { "two toms at one place of one staff",
            DrumScore({ DrumPart("P1", { { "Tom1", 48, "C", 5 }, { "Tom2", 46, "C", 5 } }) }), 2, 2 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(k.Xml));
        Cursor = TCursorState {};
        const std::vector<TDrawnText> texts = Texts(FirstPage());
        EXPECT_EQ(WithText(texts, normal).size(), static_cast<size_t>(k.Normal));
        EXPECT_EQ(WithText(texts, tom).size(), static_cast<size_t>(k.Tom));
        EXPECT_TRUE(WithText(texts, cross).empty());
    }
}

// Instruments of staves of their own written alike at one place: the
// later ones take heads drawn alike there, so as to sound keys of their
// own, and every staff's picture is the one of the heads the file writes:
// the psalm head draws no tail in a percussion voice and its ledger lines
// as the normal head does.
TEST_F(ImportedNotationTest, DrumsGivenAHeadDrawnAlikeShowTheirStaffAsWritten)
{
    constexpr int Normal = 0, XHead = 3, Psalm = 4, Cross = 11, NoLedgerLines = 15;
    const struct {
        const char* Name;
        std::string Xml;
        int Alike; // notes given a head drawn alike
    } cases[] = {
        { "a cymbal and a bass drum on one line",
            DrumScore({ DrumPart("P1", { { "Becken", 58, "B", 4 } }),
                DrumPart("P2", { { "Grosse Trommel", 36, "B", 4 } }) }),
            4 },
        { "two kits, toms where the other has bass drum and snare",
            DrumScore({ DrumPart("P1", { { "Bass", 37, "F", 4 }, { "Snare", 39, "C", 5 } }),
                DrumPart("P2", { { "Tom1", 46, "F", 4 }, { "Tom2", 51, "C", 5 } }) }),
            4 },
        { "four one-line band staves at one place",
            DrumScore({ DrumPart("P1", { { "Snare", 39, "E", 4 } }, true),
                DrumPart("P2", { { "Bass", 36, "E", 4 } }, true),
                DrumPart("P3", { { "Crash", 50, "E", 4 } }, true),
                DrumPart("P4", { { "Triangle", 82, "E", 4 } }, true) }),
            8 },
        { "side stick and hand clap with crosses",
            DrumScore({ DrumPart("P1", { { "Side", 38, "E", 4, "x" } }),
                DrumPart("P2", { { "Clap", 40, "E", 4, "x" } }) }),
            4 },
        { "a cymbal and a bass drum on a ledger line",
            DrumScore({ DrumPart("P1", { { "Becken", 50, "A", 5 } }),
                DrumPart("P2", { { "Grosse Trommel", 36, "A", 5 } }) }),
            4 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ASSERT_TRUE(Open(k.Xml));
        Cursor = TCursorState {};
        const QStringList asImported = FirstPage();
        int alike = 0;
        for (const auto& voice : VoiceList())
            for (const auto& bar : voice->Bars)
                for (const TElementPtr& e : bar->Elements) {
                    if (!IsNoteKind(GetElementKind(e.get())))
                        continue;
                    const int head = GetNoteHeadType(e.get());
                    if (head == NoLedgerLines || head == Psalm || head == XHead) {
                        SetNoteHeadType(e.get(), head == XHead ? Cross : Normal);
                        ++alike;
                    }
                }
        EXPECT_EQ(alike, k.Alike);
        EXPECT_EQ(FirstPage(), asImported);
    }
}

// A snare part under the percussion clef whose notes the file writes on
// the given place and the one above it, under the staff lines given (none:
// five): quarters with a rest between, a bar of rest, a half rest and note.
std::string SnarePart(const std::string& onLine, const std::string& above, const std::string& lines)
{
    const auto note = [](const std::string& place, int duration, const char* type, const char* head = "") {
        return "<note><unpitched><display-step>" + place.substr(0, 1) + "</display-step><display-octave>"
            + place.substr(1) + "</display-octave></unpitched><duration>" + std::to_string(duration)
            + "</duration><instrument id=\"S\"/><type>" + type + "</type>"
            + (*head ? std::string("<notehead>") + head + "</notehead>" : "") + "</note>";
    };
    const auto rest = [](int duration, const char* type) {
        return "<note><rest/><duration>" + std::to_string(duration) + "</duration><type>" + type
            + "</type></note>";
    };
    const std::string list
        = "<part-list><score-part id=\"P1\"><part-name>Kleine Trommel</part-name>"
          "<score-instrument id=\"S\"><instrument-name>Snare</instrument-name></score-instrument>"
          "<midi-instrument id=\"S\"><midi-unpitched>39</midi-unpitched></midi-instrument>"
          "</score-part></part-list>";
    const std::string attributes = "<attributes><divisions>1</divisions><time><beats>4</beats>"
                                   "<beat-type>4</beat-type></time><clef><sign>percussion</sign></clef>"
        + lines + "</attributes>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">" + list
        + "<part id=\"P1\"><measure number=\"1\">" + attributes + note(onLine, 1, "quarter")
        + note(above, 1, "quarter", "x") + rest(1, "quarter") + note(onLine, 1, "quarter") + "</measure>"
        + "<measure number=\"2\"><note><rest measure=\"yes\"/><duration>4</duration></note></measure>"
        + "<measure number=\"3\">" + rest(2, "half") + note(onLine, 2, "half")
        + "</measure></part></score-partwise>";
}

// A drum part the file writes on one line is drawn as the same part on
// five lines set to "Rhythmus 1zg" bar by bar in the bar parameters, its
// notes entered on the line: one line, the heads written on it standing on
// it, in the concept view and on a layout's page; its rests stand at the
// line as the notes on it do, the whole rest hanging from it.
TEST_F(ImportedNotationTest, AOneLineDrumPartIsDrawnAsOneSetToOneLineByHand)
{
    ASSERT_TRUE(Open(SnarePart("E4", "F4", "<staff-details><staff-lines>1</staff-lines></staff-details>")));
    Cursor = TCursorState {};
    const QStringList line = ConceptLine();
    const QStringList page = FirstPage();

    ASSERT_TRUE(Open(SnarePart("B4", "C5", "")));
    Cursor = TCursorState {};
    TVoice* voice = VoiceList()[0];
    for (int b = 0; b < voice->Bars.Count(); ++b) {
        TBarHeader h = voice->Bars[b]->Header;
        h.StaffLines = 1;
        ASSERT_TRUE(ApplyBarParameters(0, b, h, voice->Bars[b]->TextLines));
    }
    EXPECT_EQ(line, ConceptLine());
    EXPECT_EQ(page, FirstPage());

    EXPECT_FALSE(WithText(Texts(line), QStringLiteral("#150")).empty());
    EXPECT_TRUE(WithText(Texts(line), QStringLiteral("#61")).empty());
    const std::vector<TDrawnText> texts = Texts(page);
    const QString quarterHead = QStringLiteral("#207"), wholeRest = QStringLiteral("#183"),
                  halfRest = QStringLiteral("#238"), quarterRest = QStringLiteral("#206");
    const std::vector<TDrawnText> heads = WithText(texts, quarterHead);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[1].Y, heads[0].Y);
    for (const QString& sign : { wholeRest, halfRest, quarterRest }) {
        const std::vector<TDrawnText> drawn = WithText(texts, sign);
        ASSERT_EQ(drawn.size(), 1u) << sign.toStdString();
        EXPECT_EQ(drawn[0].Y, heads[0].Y) << sign.toStdString();
    }
}

// A drum part with sticking under it, as band and drum-line parts write
// it: a beamed triplet whose number the file sets by its stems, written
// down, and quarters with the hand under them, one accented, then a rest.
// The file places the notes at `onLine` under the staff lines given (none:
// five).
std::string StickingPart(const std::string& onLine, const std::string& lines)
{
    const auto note = [&](int duration, const char* type, const std::string& inner) {
        return "<note><unpitched><display-step>" + onLine.substr(0, 1) + "</display-step><display-octave>"
            + onLine.substr(1) + "</display-octave></unpitched><duration>" + std::to_string(duration)
            + "</duration><instrument id=\"S\"/><type>" + type + "</type>" + inner + "</note>";
    };
    const std::string third = "<time-modification><actual-notes>3</actual-notes>"
                              "<normal-notes>2</normal-notes></time-modification><stem>down</stem>";
    const auto triplet = [&](const char* beam, const std::string& tuplet) {
        return note(2, "eighth",
            third + "<beam number=\"1\">" + beam + "</beam>"
                + (tuplet.empty() ? "" : "<notations>" + tuplet + "</notations>"));
    };
    const auto hand = [](const char* letter) {
        return "<direction placement=\"below\"><direction-type><words>" + std::string(letter)
            + "</words></direction-type></direction>";
    };
    const std::string accent = "<notations><articulations><accent/></articulations></notations>";
    const std::string list
        = "<part-list><score-part id=\"P1\"><part-name>Kleine Trommel</part-name>"
          "<score-instrument id=\"S\"><instrument-name>Snare</instrument-name></score-instrument>"
          "<midi-instrument id=\"S\"><midi-unpitched>39</midi-unpitched></midi-instrument>"
          "</score-part></part-list>";
    const std::string attributes = "<attributes><divisions>6</divisions><time><beats>4</beats>"
                                   "<beat-type>4</beat-type></time><clef><sign>percussion</sign></clef>"
        + lines + "</attributes>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">" + list
        + "<part id=\"P1\"><measure number=\"1\">" + attributes
        + triplet("begin", "<tuplet type=\"start\" bracket=\"no\"/>") + triplet("continue", "")
        + triplet("end", "<tuplet type=\"stop\"/>") + hand("R") + note(6, "quarter", "<stem>down</stem>")
        + hand("L") + note(6, "quarter", "<stem>down</stem>" + accent)
        + "<note><rest/><duration>6</duration><type>quarter</type></note></measure></part></score-partwise>";
}

// A one-line staff's name and what stands over and under it measure from
// its line, not from the five lines a five-line staff stands on: the name
// stands level with the line, its letters' middle on it; the triplet's
// number stands by the beam formatting sets over the heads, not under them
// where the file's stems had it; the hand under a note keeps from the
// head's lower edge the room it keeps from a five-line staff's bottom line,
// and under the accented one, whose accent hangs under the line, keeps its
// place. The same part on five lines set to "Rhythmus 1zg" by hand is drawn
// alike.
TEST_F(ImportedNotationTest, AOneLineStaffsNameAndSignsMeasureFromItsLine)
{
    ASSERT_TRUE(Open(StickingPart("B4", "")));
    Cursor = TCursorState {};
    const QStringList fivePage = FirstPage();
    TVoice* voice = VoiceList()[0];
    TBarHeader h = voice->Bars[0]->Header;
    h.StaffLines = 1;
    ASSERT_TRUE(ApplyBarParameters(0, 0, h, voice->Bars[0]->TextLines));
    const QStringList byHandLine = ConceptLine();
    const QStringList byHand = FirstPage();

    ASSERT_TRUE(Open(StickingPart("E4", "<staff-details><staff-lines>1</staff-lines></staff-details>")));
    Cursor = TCursorState {};
    EXPECT_EQ(byHandLine, ConceptLine());
    const QStringList page = FirstPage();
    EXPECT_EQ(byHand, page);

    // Output pages draw staff lines as flat boxes, a beam as a polygon.
    static const QRegularExpression flat(QStringLiteral("^rect -?\\d+,(-?\\d+) -?\\d+,(-?\\d+) "));
    static const QRegularExpression polygon(QStringLiteral("^polygon (.*) pen"));
    std::set<int> lines;
    for (const QString& l : fivePage)
        if (const QRegularExpressionMatch m = flat.match(l); m.hasMatch() && m.captured(1) == m.captured(2))
            lines.insert(m.captured(1).toInt());
    ASSERT_EQ(lines.size(), 5u);
    const int bottom = *lines.rbegin();
    const int step = (bottom - *lines.begin()) / 8;
    int beamTop = INT_MAX;
    for (const QString& l : page)
        if (const QRegularExpressionMatch m = polygon.match(l); m.hasMatch())
            for (const QString& point : m.captured(1).split(' '))
                beamTop = std::min(beamTop, point.section(',', 1, 1).toInt());
    ASSERT_NE(beamTop, INT_MAX);

    const std::vector<TDrawnText> five = Texts(fivePage);
    const std::vector<TDrawnText> one = Texts(page);
    const auto y = [](const std::vector<TDrawnText>& texts, const char* text) {
        const std::vector<TDrawnText> drawn = WithText(texts, QString::fromUtf8(text));
        return drawn.size() == 1 ? drawn[0].Y : INT_MIN;
    };
    const auto headY = [](const std::vector<TDrawnText>& texts) {
        const std::vector<TDrawnText> heads = WithText(texts, QStringLiteral("#207"));
        return heads.empty() ? INT_MIN : heads[0].Y;
    };
    const int line = headY(one);
    const int middle = headY(five);
    ASSERT_NE(line, INT_MIN);
    ASSERT_NE(middle, INT_MIN);
    for (const char* sign : { "Kleine Trommel", "3", "R", "L" }) {
        SCOPED_TRACE(sign);
        ASSERT_NE(y(five, sign), INT_MIN);
        ASSERT_NE(y(one, sign), INT_MIN);
    }
    // The name's baseline: two of its heights under the middle line of
    // five, a third of one under the line.
    EXPECT_NEAR(6 * (y(one, "Kleine Trommel") - line), y(five, "Kleine Trommel") - middle, 6);
    // The number: under the heads on five lines, where the file's stems
    // have it; over the beam on one, close to it.
    EXPECT_GT(y(five, "3"), middle);
    EXPECT_LT(y(one, "3"), beamTop);
    EXPECT_GE(y(one, "3"), beamTop - 3 * step);
    // The hands.
    EXPECT_EQ(y(one, "R") - line, y(five, "R") - bottom + step);
    EXPECT_NEAR(y(one, "L") - line, y(five, "L") - middle, step / 2);

    // A press on the number in the concept view, over the triplet's middle
    // note, finds the number's bracket there, not the note far under it.
    const std::vector<TDrawnText> inLine = Texts(ConceptLine());
    std::vector<TDrawnText> heads = WithText(inLine, QStringLiteral("#207"));
    ASSERT_GE(heads.size(), 3u);
    std::sort(heads.begin(), heads.end(), [](const TDrawnText& a, const TDrawnText& b) { return a.X < b.X; });
    const std::vector<TDrawnText> number = WithText(inLine, QStringLiteral("3"));
    ASSERT_EQ(number.size(), 1u);
    const auto model = [&](int device) { return device * view.ZoomDen / view.ZoomNum; };
    TScoreHit hit;
    int32_t staffY = 0;
    ASSERT_TRUE(
        FindStaffAtPoint(hit, view.BarColumns, model(heads[1].X), nullptr, staffY, model(number[0].Y)));
    uint16_t v = 0, b = 0, index = 0;
    const TScoreElement* found = GetElementById(hit.ElementId, v, b, index);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(GetElementKind(found) == KindBracketStart || GetElementKind(found) == KindBracketEnd)
        << GetElementKind(found);

    // Dragged over the heights of the outer lines of five, a hand's letter
    // moves on with the mouse: a higher stored height never draws it lower,
    // and a quarter step of the mouse moves it a quarter step at most.
    TBar* bar = VoiceList()[0]->Bars[0];
    TScoreElement* hand = nullptr;
    for (int i = 0; i < bar->Elements.Count() && !hand; ++i)
        if (GetElementKind(bar->Elements[i]) == KindWord || GetElementKind(bar->Elements[i]) == KindLetter)
            hand = bar->Elements[i];
    ASSERT_NE(hand, nullptr);
    double before = -1e9;
    for (double stored = 10; stored <= 30; stored += 0.25) {
        SetSymbolVerticalPosition(hand, stored);
        const double drawn = SignHeight(bar, hand);
        SCOPED_TRACE(stored);
        EXPECT_GE(drawn, before);
        if (before > -1e9)
            EXPECT_LE(drawn - before, 0.25 + 1e-9);
        before = drawn;
    }
}

} // namespace
} // namespace mvd
