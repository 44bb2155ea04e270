// MusicXML files read into works: small documents that pin down one rule
// each, the third-party test suite opened as the program opens it, and
// refusals that must leave the open work alone.
#include "../../model/tests/ModelTestSupport.h"
#include "ImportTestSupport.h"
#include "TestData.h"
#include "TestFiles.h"

#include "ChangeDetection.h"
#include "ClefAtPosition.h"
#include "DefaultParameterSet.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "MemoryStream.h"
#include "MidiSystem.h"
#include "MidiTrackStream.h"
#include "MusicXmlImport.h"
#include "PendingTies.h"
#include "PitchArithmetic.h"
#include "PlaybackBuild.h"
#include "PlaybackOrder.h"
#include "PlaybackVoices.h"
#include "RecordCodecs.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include "Cp1252.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

namespace mvd {
namespace {

namespace fs = std::filesystem;

std::string Part(const std::string& measures, const std::string& id = "P1")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise><part-list><score-part id=\"" + id
        + "\"/></part-list><part id=\"" + id + "\">" + measures + "</part></score-partwise>";
}

std::string Note(const std::string& step, int octave, int duration, const std::string& extra = "")
{
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave) + "</octave></pitch><duration>"
        + std::to_string(duration) + "</duration>" + extra + "</note>";
}

std::string NoteAltered(const std::string& step, int alter, const std::string& extra = "")
{
    return "<note><pitch><step>" + step + "</step><alter>" + std::to_string(alter)
        + "</alter><octave>4</octave></pitch><duration>1</duration>" + extra + "</note>";
}

class MusicXmlImportTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        CurrentWork().ParameterSet = DefaultParameterSet();
    }

    bool Import(const std::string& xml) { return ImportMusicXmlBytes(xml.data(), xml.size()); }

    // Notes and rests of a bar as (position, staff step or 0 for a rest).
    static std::vector<std::pair<double, int>> Notes(TBar* bar)
    {
        std::vector<std::pair<double, int>> out;
        for (const TElementPtr& e : bar->Elements)
            if (IsRestOrNoteKind(GetElementKind(e.get())))
                out.push_back({ GetElementPosition(e.get()), IsRestKind(GetElementKind(e.get())) ? 0 : GetPitchStep(e.get()) });
        return out;
    }

    struct TNote {
        int Step;
        int Accidental;
        bool operator==(const TNote&) const = default;
    };
    static std::vector<TNote> NotesWithAccidentals(TBar* bar)
    {
        std::vector<TNote> out;
        for (const TElementPtr& e : bar->Elements)
            if (IsNoteKind(GetElementKind(e.get())))
                out.push_back({ GetPitchStep(e.get()), GetAccidental(e.get()) });
        return out;
    }

    static std::vector<TScoreElement*> OfKind(TBar* bar, int kind) { return test::ElementsOfKind(bar, kind); }

    static TBar* Bar(int voice, int bar) { return VoiceList()[voice]->Bars[bar]; }
};

TEST_F(MusicXmlImportTest, ScaleChordAndDurationsGiveStepsPositionsAndValues)
{
    std::string scale = "<measure><attributes><divisions>1</divisions></attributes>";
    for (const char* s : { "C", "D", "E", "F" })
        scale += Note(s, 4, 1, "<type>quarter</type>");
    scale += "</measure><measure>";
    for (const char* s : { "G", "A", "B" })
        scale += Note(s, 4, 1, "<type>quarter</type>");
    scale += Note("C", 5, 1, "<type>quarter</type>") + "</measure>";
    // Chord, dotted half at divisions 2, triplet eighth.
    scale += "<measure><attributes><divisions>2</divisions></attributes>" + Note("C", 4, 2, "<type>quarter</type>")
        + Note("E", 4, 2, "<chord/><type>quarter</type>") + Note("G", 4, 2, "<chord/><type>quarter</type>")
        + Note("D", 4, 6, "<type>half</type><dot/>") + "</measure>";
    scale += "<measure><attributes><divisions>3</divisions></attributes>"
             + Note("E", 4, 1, "<type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>")
             + Note("F", 4, 1, "") + "</measure>";
    ASSERT_TRUE(Import(Part(scale)));
    ASSERT_EQ(VoiceList().Count(), 1);
    EXPECT_EQ(VoiceList()[0]->Header.Name, "P1");
    using V = std::vector<std::pair<double, int>>;
    EXPECT_EQ(Notes(Bar(0, 0)), (V{ { 1, 14 }, { 33, 15 }, { 65, 16 }, { 97, 17 } }));
    EXPECT_EQ(Notes(Bar(0, 1)), (V{ { 1, 18 }, { 33, 19 }, { 65, 20 }, { 97, 21 } }));
    EXPECT_EQ(Notes(Bar(0, 2)), (V{ { 1, 14 }, { 1, 16 }, { 1, 18 }, { 33, 15 } }));
    TScoreElement* dotted = Bar(0, 2)->Elements[3];
    EXPECT_EQ(GetNoteValue(dotted), 3);
    EXPECT_EQ(GetDots(dotted), 5);
    TScoreElement* triplet = Bar(0, 3)->Elements[0];
    EXPECT_EQ(GetTupletNumber(triplet), 3);
    EXPECT_EQ(GetTupletBase(triplet), 2);
    EXPECT_EQ(GetNoteValue(triplet), 5);
    EXPECT_EQ(GetBeamState(triplet), 1);
    // Without a type the value is the largest one the duration holds.
    EXPECT_EQ(GetNoteValue(Bar(0, 3)->Elements[1]), 6);
    EXPECT_EQ(GetTupletNumber(Bar(0, 3)->Elements[1]), 1);
    EXPECT_NEAR(GetElementPosition(Bar(0, 3)->Elements[1]), 1 + 32.0 / 3, 0.01);
    // The bar headers a measure gives.
    const TBarHeader& first = Bar(0, 0)->Header;
    EXPECT_EQ(first.Key, 8);
    EXPECT_EQ(first.Tempo, 60);
    EXPECT_EQ(first.BarNumber, 1);
    EXPECT_EQ(first.EndBarline, 1);
    EXPECT_EQ(Bar(0, 1)->Header.BarNumber, 2);
    EXPECT_EQ(Bar(0, 1)->Header.MetreDisplay & 0x80, 0x80);
}

// A note's children are told apart by their whole names: children whose
// names share the first letters of the ones the reader knows (or are those
// letters alone) change nothing, wherever they stand in the note.
TEST_F(MusicXmlImportTest, NoteChildrenAreKnownByTheirWholeNames)
{
    const std::string nearMisses = "<a/><accidentals>sharp</accidentals><b/><beams/><c/><chords/><d/><do/><dots/>"
                                   "<dur>9</dur><durations>9</durations><g/><graces/><l/><lyrics/><n/><notation/>"
                                   "<p/><pitches/><r/><rests/><s/><st/><sta/><stafff>2</stafff><ste/><stems>down</stems>"
                                   "<t/><ty/><types>half</types><tie type=\"start\"/><ti/><time-mod/><v/><voices>2</voices>";
    const auto written = [&](const std::string& decoration) {
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        const std::string measure = "<measure><attributes><divisions>2</divisions><key><fifths>1</fifths></key></attributes>"
            + Note("F", 4, 1, decoration + "<voice>1</voice><type>eighth</type><stem>up</stem>" + decoration)
            + NoteAltered("C", 1, decoration + "<voice>1</voice><type>eighth</type><accidental>sharp</accidental><dot/>")
            + Note("E", 4, 2, "<chord/>" + decoration + "<voice>1</voice><type>quarter</type><staff>1</staff>")
            + "<note>" + decoration + "<rest/><duration>4</duration><voice>2</voice><type>half</type></note></measure>";
        EXPECT_TRUE(Import(Part(measure))) << decoration;
        return test::WrittenWork(CurrentWork());
    };
    const std::vector<uint8_t> plain = written("");
    EXPECT_EQ(test::FirstDifference(written(nearMisses), plain), -1);
}

// A chord tone written on the other staff of the part sounds with the note
// before it; neither staff's later notes move.
TEST_F(MusicXmlImportTest, AChordToneOnTheOtherStaffSoundsWithItsChord)
{
    std::string m = "<measure><attributes><divisions>2</divisions><staves>2</staves>"
                    "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    for (const auto& [bass, treble] : { std::pair { "C", "E" }, { "D", "F" }, { "E", "G" }, { "F", "A" } })
        m += Note(bass, 3, 1, "<type>eighth</type><staff>2</staff>")
            + Note(treble, 4, 1, "<chord/><type>eighth</type><staff>1</staff>");
    m += Note("G", 3, 4, "<type>half</type><staff>2</staff>") + "</measure>";
    ASSERT_TRUE(Import(Part(m)));
    using V = std::vector<std::pair<double, int>>;
    EXPECT_EQ(Notes(Bar(0, 0)), (V { { 1, 16 }, { 17, 17 }, { 33, 18 }, { 49, 19 } }));
    EXPECT_EQ(Notes(Bar(1, 0)), (V { { 1, 19 }, { 17, 20 }, { 33, 21 }, { 49, 22 }, { 65, 23 } }));
}

// Random two-staff parts whose voices write chords across both staves, with
// backups between the voices: every note stands at the sum of the durations
// of the chords before it in its voice.
TEST_F(MusicXmlImportTest, NotesOfRandomTwoStaffChordsStandWhereTheirVoiceHasGot)
{
    std::mt19937 random(30);
    const char* const letters[] = { "C", "D", "E", "F", "G", "A", "B" };
    for (int round = 0; round < 40; ++round) {
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        std::string xml = "<measure><attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                          "<staves>2</staves><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
        // Expected (position, staff, pitch letter + 7 x octave), sorted.
        std::vector<std::tuple<double, int, int>> expected;
        const int voices = 1 + static_cast<int>(random() % 2);
        for (int voice = 0; voice < voices; ++voice) {
            if (voice > 0)
                xml += "<backup><duration>8</duration></backup>";
            int at = 0;
            while (at < 8) {
                const int duration = std::min<int>(8 - at, 1 + static_cast<int>(random() % 3));
                const int tones = 1 + static_cast<int>(random() % 3);
                for (int t = 0; t < tones; ++t) {
                    const int staff = 1 + static_cast<int>(random() % 2);
                    const int pitch = (staff == 1 ? 28 : 16) + static_cast<int>(random() % 10);
                    xml += Note(letters[pitch % 7], pitch / 7, duration,
                        std::string(t > 0 ? "<chord/>" : "") + "<staff>" + std::to_string(staff) + "</staff>");
                    expected.emplace_back(1 + 16.0 * at, staff, pitch);
                }
                at += duration;
            }
        }
        ASSERT_TRUE(Import(Part(xml + "</measure>"))) << round;
        std::vector<std::tuple<double, int, int>> got;
        for (int staff = 1; staff <= 2; ++staff) {
            const int clefOffset = staff == 1 ? 14 : 2; // treble, bass
            for (const auto& [position, step] : Notes(Bar(staff - 1, 0)))
                got.emplace_back(position, staff, step + clefOffset);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << round;
    }
}

TEST_F(MusicXmlImportTest, MeasureRestsAndTypelessValues)
{
    const std::string xml = Part("<measure><attributes><divisions>4</divisions><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"
                                 "<note><rest measure=\"yes\"/><duration>12</duration></note></measure>"
                                 "<measure><note><rest/><duration>6</duration></note><note><rest/><duration>2</duration><type>breve</type></note></measure>");
    ASSERT_TRUE(Import(xml));
    TScoreElement* measureRest = Bar(0, 0)->Elements[0];
    EXPECT_EQ(GetElementKind(measureRest), KindRest);
    EXPECT_EQ(GetNoteValue(measureRest), 2);
    EXPECT_EQ(Bar(0, 0)->Header.Numerator, 3);
    EXPECT_EQ(Bar(0, 0)->Header.NominalLength, 97);
    EXPECT_EQ(Bar(0, 0)->Header.MetreDisplay & 0x80, 0);
    TScoreElement* dottedQuarter = Bar(0, 1)->Elements[0];
    EXPECT_EQ(GetNoteValue(dottedQuarter), 4);
    EXPECT_EQ(GetDots(dottedQuarter) % 4, 1);
    EXPECT_EQ(GetNoteValue(Bar(0, 1)->Elements[1]), 1);
}

// Upbeats end where their content ends; an implicit measure is not counted.
TEST_F(MusicXmlImportTest, ShortAndImplicitMeasuresAreIncompleteBars)
{
    const std::string eighth = Note("C", 5, 1, "<staff>1</staff>");
    const std::string half = Note("C", 5, 4, "<staff>1</staff>");
    const std::string attributes = "<attributes><divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type></time></attributes>";
    ASSERT_TRUE(Import(Part("<measure implicit=\"yes\">" + attributes + eighth + "</measure><measure>" + half
        + "</measure><measure implicit=\"yes\">" + eighth + "<attributes><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes></measure><measure>"
        + half + "</measure><measure>" + eighth + "</measure>")));
    const struct {
        int Bar, Incomplete, Length, Number;
    } cases[] = { { 0, 1, 17, 0 }, { 1, 0, 65, 1 }, { 2, 1, 17, 0 }, { 3, 0, 65, 2 }, { 4, 0, 65, 3 } };
    for (int v = 0; v < 2; ++v)
        for (const auto& c : cases) {
            const TBarHeader& h = Bar(v, c.Bar)->Header;
            EXPECT_EQ(h.Incomplete, c.Incomplete) << v << " " << c.Bar;
            EXPECT_EQ(h.NominalLength, c.Length) << v << " " << c.Bar;
            EXPECT_EQ(h.BarNumber, c.Number) << v << " " << c.Bar;
        }
    // A short first measure without the mark is an upbeat all the same.
    test::ResetModelForTest();
    CurrentWork().ParameterSet = DefaultParameterSet();
    ASSERT_TRUE(Import(Part("<measure>" + attributes + eighth + "</measure><measure>" + half + "</measure>")));
    EXPECT_EQ(Bar(0, 0)->Header.Incomplete, 1);
    EXPECT_EQ(Bar(0, 0)->Header.NominalLength, 17);
    EXPECT_EQ(Bar(0, 0)->Header.BarNumber, 1);
    EXPECT_EQ(Bar(0, 1)->Header.BarNumber, 2);
}

// A first measure without a time signature that holds more than the 4/4 it
// is given ends where its content ends, so the next bar starts behind it;
// with a time signature of its own it keeps its metre.
TEST_F(MusicXmlImportTest, AnOverfullFirstMeasureWithoutMetreTakesItsContentLength)
{
    std::string five;
    for (const char* s : { "C", "D", "E", "F", "G" })
        five += Note(s, 4, 1, "<type>quarter</type>");
    const std::string next = "<measure><attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"
        + Note("A", 4, 3, "<type>half</type><dot/>") + "</measure>";
    const struct {
        const char* Time;
        int Incomplete, Length;
    } cases[] = { { "", 1, 161 }, { "<time><beats>4</beats><beat-type>4</beat-type></time>", 0, 129 } };
    for (const auto& c : cases) {
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(Import(Part("<measure><attributes><divisions>1</divisions>" + std::string(c.Time) + "</attributes>" + five
            + "</measure>" + next)));
        const TBarHeader& first = Bar(0, 0)->Header;
        EXPECT_EQ(first.Incomplete, c.Incomplete) << c.Time;
        EXPECT_EQ(first.NominalLength, c.Length) << c.Time;
        EXPECT_EQ(first.BarNumber, 1);
        EXPECT_EQ(Bar(0, 1)->Header.NominalLength, 97);
        EXPECT_EQ(Bar(0, 1)->Header.Incomplete, 0);
        EXPECT_EQ(Bar(0, 1)->Header.BarNumber, 2);
    }
}

TEST_F(MusicXmlImportTest, StavesGetVoicesWithClefKeyAndMetre)
{
    const std::string piano = "<measure><attributes><divisions>1</divisions><key><fifths>2</fifths></key>"
                              "<time><beats>3</beats><beat-type>4</beat-type></time><staves>2</staves>"
                              "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>"
                              "</attributes>"
        + Note("C", 4, 1, "<staff>1</staff>") + "<backup><duration>5</duration></backup>" + Note("C", 4, 1, "<staff>2</staff>")
        + "</measure>";
    ASSERT_TRUE(Import("<score-partwise><part-list><score-part id=\"P1\"/><score-part id=\"P2\"/></part-list><part id=\"P1\">" + piano
                       + "</part><part id=\"P2\"><measure><attributes><clef number=\"3\"/><clef number=\"2\"/></attributes></measure></part></score-partwise>"));
    ASSERT_EQ(VoiceList().Count(), 5);
    const char* names[] = { "P1", "P1 (1)", "P2", "P2 (1)", "P2 (2)" };
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(VoiceList()[v]->Header.Name, names[v]);
    EXPECT_EQ(Bar(1, 0)->Header.Clef, 1);
    EXPECT_EQ(Bar(1, 0)->Header.Key, 10);
    EXPECT_EQ(Bar(1, 0)->Header.Numerator, 3);
    // Middle c in the bass clef; the backup stopped at the start of the bar.
    EXPECT_EQ(Notes(Bar(1, 0)), (std::vector<std::pair<double, int>>{ { 1, 26 } }));
    // Staff voices inserted among the parts: staves and voices still name
    // each voice by its place, as a loaded work does.
    const TSystemZeilenListe& staves = CurrentWork().ConceptSystemDef.Staves;
    ASSERT_EQ(staves.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(staves[i]->Voice, i);
        EXPECT_EQ(VoiceList()[i]->Header.OwnIndex, i);
    }
}

TEST_F(MusicXmlImportTest, AClefInsideAMeasureBecomesAClefChange)
{
    ASSERT_TRUE(Import(Part("<measure><attributes><divisions>1</divisions><clef><sign>G</sign><line>2</line></clef></attributes>"
                            + Note("C", 4, 2, "") + "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>"
                            + Note("C", 4, 2, "") + "</measure><measure>" + Note("C", 4, 4, "") + "</measure>")));
    EXPECT_EQ(Bar(0, 0)->Header.Clef, 0);
    EXPECT_EQ(Bar(0, 1)->Header.Clef, 1);
    const auto changes = OfKind(Bar(0, 0), KindClefChange);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(GetElementPosition(changes[0]), 65);
    EXPECT_EQ(GetElementByte(changes[0], 6), 1);
    // Middle c before the change in the treble clef, after it in the bass clef.
    EXPECT_EQ(Notes(Bar(0, 0)), (std::vector<std::pair<double, int>>{ { 1, 14 }, { 65, 26 } }));
    EXPECT_EQ(Notes(Bar(0, 1)), (std::vector<std::pair<double, int>>{ { 1, 26 } }));
}

// A piece whose file names no barline at its end ends with the final
// barline on every staff; a barline the file names at the end stands as
// named, and the bars before keep the plain one.
TEST_F(MusicXmlImportTest, APieceWithoutAClosingBarlineEndsWithTheFinalOne)
{
    const std::string staves = "<attributes><divisions>1</divisions><staves>2</staves></attributes>";
    const struct {
        const char* Name;
        std::string LastBarline;
        int Expected;
    } cases[] = {
        { "none given", "", 4 },
        { "a plain one given", "<barline location=\"right\"><bar-style>regular</bar-style></barline>", 1 },
        { "none drawn", "<barline location=\"right\"><bar-style>none</bar-style></barline>", 0 },
        { "a repeat given", "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>", 3 },
        { "only a left one given", "<barline location=\"left\"><bar-style>regular</bar-style></barline>", 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        const std::string lower = "<backup><duration>4</duration></backup>" + Note("C", 3, 4, "<staff>2</staff>");
        ASSERT_TRUE(Import(Part("<measure>" + staves + Note("C", 4, 4) + lower + "</measure><measure>" + Note("D", 4, 4)
            + lower + c.LastBarline + "</measure>")));
        ASSERT_EQ(VoiceList().Count(), 2);
        for (int staff = 0; staff < 2; ++staff) {
            EXPECT_EQ(Bar(staff, 0)->Header.EndBarline, 1);
            EXPECT_EQ(Bar(staff, 1)->Header.EndBarline, c.Expected);
        }
    }
}

TEST_F(MusicXmlImportTest, KeyChangesBarlinesAndEndings)
{
    std::string m;
    for (int i = 1; i <= 6; ++i) {
        m += "<measure>";
        if (i == 5)
            m += "<attributes><key><fifths>-3</fifths></key></attributes>";
        if (i == 1)
            m += "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>";
        if (i == 2)
            m += "<barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>";
        if (i == 3)
            m += "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/></barline>";
        if (i == 4)
            m += "<barline location=\"left\"><ending number=\"3, 4\" type=\"start\"/></barline>";
        m += "</measure>";
    }
    ASSERT_TRUE(Import(Part(m)));
    EXPECT_EQ(Bar(0, 0)->Header.StartBarline, 1);
    EXPECT_EQ(Bar(0, 1)->Header.Volta, 11u);
    // The ending's number stands once, over its first bar.
    EXPECT_EQ(Bar(0, 2)->Header.Volta, 6u);
    EXPECT_EQ(Bar(0, 2)->Header.EndBarline, 3);
    EXPECT_EQ(Bar(0, 3)->Header.Volta, 27u);
    ASSERT_EQ(Bar(0, 3)->TextLines.size(), 1u);
    EXPECT_EQ(Bar(0, 3)->TextLines[0], "3, 4");
    EXPECT_EQ(Bar(0, 3)->Header.VoltaText, 0);
    EXPECT_EQ(Bar(0, 3)->Header.Key, 8);
    EXPECT_EQ(Bar(0, 4)->Header.Key, 5);
    EXPECT_EQ(Bar(0, 5)->Header.Key, 5);
}

// The repeat element makes the repeat, with or without a bar style, which
// only chooses the thick or the thin form: 1 |: 2 :| 3 plays 1 2 2 3, and a
// backward repeat alone goes back to the start.
TEST_F(MusicXmlImportTest, RepeatsPlayAsTheFileMeansThemWithOrWithoutABarStyle)
{
    const auto repeat = [](const char* location, const std::string& style, const char* direction) {
        return std::string("<barline location=\"") + location + "\">"
            + (style.empty() ? "" : "<bar-style>" + style + "</bar-style>") + "<repeat direction=\""
            + direction + "\"/></barline>";
    };
    const struct {
        const char* Name;
        std::string Forward;
        std::string Backward;
        std::vector<int> Order;
    } cases[] = {
        { "backward without style", repeat("left", "heavy-light", "forward"), repeat("right", "", "backward"),
            { 0, 1, 1, 2 } },
        { "forward without style", repeat("left", "", "forward"), repeat("right", "light-heavy", "backward"),
            { 0, 1, 1, 2 } },
        { "both without style", repeat("left", "", "forward"), repeat("right", "", "backward"),
            { 0, 1, 1, 2 } },
        { "backward alone", "", repeat("right", "", "backward"), { 0, 1, 0, 1, 2 } },
        { "thin forms", repeat("left", "light-light", "forward"), repeat("right", "light-light", "backward"),
            { 0, 1, 1, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(Import(Part("<measure><attributes><divisions>1</divisions></attributes>" + Note("C", 4, 4)
            + "</measure><measure>" + c.Forward + Note("D", 4, 4) + c.Backward + "</measure><measure>"
            + Note("E", 4, 4) + "</measure>")));
        std::vector<int> order;
        BuildPlaybackBarOrder(VoiceList()[0], 0, 9999, false, true, order);
        EXPECT_EQ(order, c.Order);
    }
}

// An ending closes with a hook only where it stops; a discontinued one
// stays open. Both stand at the parameter set's volta height.
TEST_F(MusicXmlImportTest, OnlyAStoppedEndingGetsItsClosingHook)
{
    const auto ending = [](const char* location, const char* number, const char* type, const std::string& more = "") {
        return std::string("<barline location=\"") + location + "\">" + more + "<ending number=\"" + number + "\" type=\""
            + type + "\"/></barline>";
    };
    const std::string repeat = "<bar-style>light-heavy</bar-style><repeat direction=\"backward\"/>";
    ASSERT_TRUE(Import(Part("<measure>" + ending("left", "1", "start") + ending("right", "1", "stop", repeat)
        + "</measure><measure>" + ending("left", "2", "start") + ending("right", "2", "discontinue")
        + "</measure><measure>" + ending("left", "3", "start") + ending("right", "3", "stop") + "</measure>")));
    const uint32_t expected[] = { 1 | 2 | 4 | 8, 1 | 2 | 16, 1 | 2 | 4 | 24 };
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(Bar(0, b)->Header.Volta, expected[b]) << b;
        EXPECT_EQ(Bar(0, b)->Header.VoltaHeight, DefaultParameterSet().VoltaHeight()) << b;
    }
    EXPECT_GT(DefaultParameterSet().VoltaHeight(), 0);
}

// An ending over several bars carries its line through every bar between
// its first and last one, on every staff of the part; the hooks stay where
// the file puts them, the label over the first bar only, and the bars after
// it stay clear.
TEST_F(MusicXmlImportTest, AnEndingOverSeveralBarsCarriesItsLineThroughEveryBar)
{
    const auto ending = [](const char* location, const char* number, const char* type) {
        return std::string("<barline location=\"") + location + "\"><ending number=\"" + number + "\" type=\"" + type
            + "\"/></barline>";
    };
    // Bars 1-3 the first ending, 4-5 a discontinued second, 6 none, 7-8 a
    // third that the file never closes.
    const std::string measures[] = {
        "<attributes><divisions>1</divisions><staves>2</staves><clef number=\"2\"><sign>F</sign><line>4</line></clef>"
        "</attributes>" + ending("left", "1", "start"), "",
        ending("right", "1", "stop"), ending("left", "2", "start"), ending("right", "2", "discontinue"), "",
        ending("left", "3", "start"), "" };
    std::string m;
    for (const std::string& measure : measures)
        m += "<measure>" + measure + "</measure>";
    ASSERT_TRUE(Import(Part(m)));
    ASSERT_EQ(VoiceList().Count(), 2);
    const uint32_t expected[] = { 1 | 2 | 8, 2, 2 | 4, 1 | 2 | 16, 2, 0, 1 | 2 | 24, 0 };
    for (int staff = 0; staff < 2; ++staff) {
        ASSERT_EQ(VoiceList()[staff]->Bars.Count(), 8);
        for (int b = 0; b < 8; ++b) {
            const TBarHeader& h = Bar(staff, b)->Header;
            EXPECT_EQ(h.Volta, expected[b]) << "staff " << staff << ", bar " << b;
            EXPECT_EQ(h.VoltaHeight, expected[b] != 0 ? DefaultParameterSet().VoltaHeight() : 0)
                << "staff " << staff << ", bar " << b;
            EXPECT_EQ(h.VoltaHookHeight, expected[b] != 0 ? 10 : 0) << "staff " << staff << ", bar " << b;
        }
    }
}

TEST_F(MusicXmlImportTest, TiesPairAcrossBarsAndTheSeventhStillCloses)
{
    std::string first = "<measure><attributes><divisions>1</divisions></attributes>";
    const char* steps[] = { "C", "D", "E", "F", "G", "A", "B" };
    for (int i = 0; i < 7; ++i)
        first += Note(steps[i], 4, 4, std::string(i ? "<chord/>" : "") + "<notations><tied type=\"start\"/></notations>");
    std::string second = "<measure>";
    for (int i = 0; i < 7; ++i)
        second += Note(steps[i], 4, 4, std::string(i ? "<chord/>" : "") + "<notations><tied type=\"stop\"/></notations>");
    ASSERT_TRUE(Import(Part(first + "</measure>" + second + "</measure>")));
    const auto starts = OfKind(Bar(0, 0), KindSlurStart);
    const auto ends = OfKind(Bar(0, 1), KindSlurEnd);
    ASSERT_EQ(starts.size(), 7u);
    ASSERT_EQ(ends.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(GetElementByte(starts[i], 11), i);
        EXPECT_EQ(GetElementByte(ends[i], 11), i);
        EXPECT_TRUE(IsSymbolAttached(ends[i]));
    }
    EXPECT_EQ(GetSymbolWordA(starts[0]), 50);
    EXPECT_EQ(GetSymbolWordA(ends[0]), -50);
}

TEST_F(MusicXmlImportTest, PendingTieRowsAreBounded)
{
    ResetPendingTies();
    for (int i = 0; i < PendingTieSlots; ++i)
        EXPECT_EQ(RegisterPendingTie(100 + i, 0, false), i);
    EXPECT_EQ(RegisterPendingTie(200, 0, false), -1);
    EXPECT_TRUE(HasPendingTie(110, 0));
    EXPECT_EQ(RegisterPendingTie(110, 0, true), 10);
    EXPECT_EQ(RegisterPendingTie(1, 6, false), -1);
    EXPECT_EQ(RegisterPendingTie(1, -1, true), -1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(RegisterPendingSlur(2, 7), i);
    EXPECT_EQ(RegisterPendingSlur(2, 7), -1);
}

TEST_F(MusicXmlImportTest, AccidentalsFollowKeyAndEarlierNotesByPosition)
{
    // G major: the first F sharp needs nothing; an F natural after it needs a
    // natural; in the second voice after the backup, F sharp at the start
    // needs nothing again, but the F after the natural needs its sharp back.
    const std::string xml = Part("<measure><attributes><divisions>1</divisions><key><fifths>1</fifths></key></attributes>"
                                 + NoteAltered("F", 1) + Note("F", 4, 1, "")
                                 + "<backup><duration>2</duration></backup>"
                                 + Note("B", 4, 1, "") + Note("B", 4, 1, "") + NoteAltered("F", 1)
                                 + NoteAltered("B", -1, "<accidental>flat</accidental>") + "</measure>");
    ASSERT_TRUE(Import(xml));
    std::vector<std::pair<int, int>> got;
    for (const TElementPtr& e : Bar(0, 0)->Elements)
        got.push_back({ GetPitchStep(e.get()), GetAccidental(e.get()) });
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{ { 17, 0 }, { 20, 0 }, { 17, 3 }, { 20, 0 }, { 17, 2 }, { 20, 4 } }));
}

// Behind a clef change the key and the earlier accidentals speak to the
// pitches the new clef gives the staff steps.
TEST_F(MusicXmlImportTest, AccidentalsBehindAClefChangeFollowTheClefInForce)
{
    const auto note = [](const std::string& step, int alter, int octave) {
        return "<note><pitch><step>" + step + "</step><alter>" + std::to_string(alter) + "</alter><octave>"
            + std::to_string(octave) + "</octave></pitch><duration>1</duration></note>";
    };
    const std::string toBass = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    const std::string toTreble = "<attributes><clef><sign>G</sign><line>2</line></clef></attributes>";
    const std::string xml = Part(
        // A major: f sharp, b and g sharp in the bass clef need no sign.
        "<measure><attributes><divisions>1</divisions><key><fifths>3</fifths></key></attributes>" + note("A", 0, 4) + toBass
        + note("F", 1, 4) + note("B", 0, 3) + note("G", 1, 3) + "</measure>"
        // C major: the a on the step of an earlier f sharp is another pitch:
        // a sharp one needs its sign, a plain one none.
        + "<measure>" + toTreble + "<attributes><key><fifths>0</fifths></key></attributes>" + note("F", 1, 4) + toBass
        + note("A", 1, 2) + "</measure><measure>" + toTreble + note("F", 1, 4) + toBass + note("A", 0, 2) + "</measure>");
    ASSERT_TRUE(Import(xml));
    const std::vector<std::vector<TNote>> expected = {
        { { 19, 0 }, { 29, 0 }, { 25, 0 }, { 23, 0 } },
        { { 17, 2 }, { 17, 2 } },
        { { 17, 2 }, { 17, 0 } },
    };
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(NotesWithAccidentals(Bar(0, b)), expected[static_cast<size_t>(b)]) << b;
}

TEST_F(MusicXmlImportTest, SlursStaccatoAndLyricsInWindows1252)
{
    const std::string xml = Part("<measure><attributes><divisions>1</divisions></attributes>"
                                 + Note("C", 5, 1, "<notations><slur number=\"1\" type=\"start\"/><articulations><staccato/></articulations></notations>"
                                                   "<lyric number=\"1\"><syllabic>single</syllabic><text>Grüß</text></lyric>")
                                 + Note("D", 5, 1, "<notations><slur number=\"1\" type=\"stop\"/><slur type=\"start\"/></notations><lyric><text>Gott</text></lyric>")
                                 + "</measure>");
    ASSERT_TRUE(Import(xml));
    TBar* bar = Bar(0, 0);
    // The slur that starts on the last note never ends: only the first stays.
    ASSERT_EQ(OfKind(bar, KindSlurStart).size(), 1u);
    ASSERT_EQ(OfKind(bar, KindSlurEnd).size(), 1u);
    EXPECT_EQ(GetElementByte(OfKind(bar, KindSlurEnd)[0], 11), GetElementByte(OfKind(bar, KindSlurStart)[0], 11));
    ASSERT_EQ(OfKind(bar, KindStaccato).size(), 1u);
    EXPECT_EQ(GetSymbolVerticalPosition(OfKind(bar, KindStaccato)[0], -1), 21);
    const auto words = OfKind(bar, KindWord);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(bar->TextLines, (std::vector<std::string>{ "Gr\xFC\xDF", "Gott" }));
    EXPECT_EQ(GetElementByte(words[1], 7), 1);
    EXPECT_EQ(words[1]->PartnerId, bar->Elements[bar->Elements.Count() - 1]->PartnerId);
    EXPECT_EQ(words[0]->PartnerId, bar->Elements[0]->Id);
}

// Files that mark every note of a melisma with an extend of its own end the
// syllable's line on the note that stops it, or on the last one held before
// the next syllable; a note the file does not mark is not held.
TEST_F(MusicXmlImportTest, AMelismaMarkedNoteByNoteEndsWhereTheFileEndsIt)
{
    const auto held = [](const char* type) {
        return std::string("<lyric number=\"1\"><extend type=\"") + type + "\"/></lyric>";
    };
    const struct {
        const char* Name;
        std::string D, E, F;
        double End;
    } cases[] = {
        { "stopped", held("continue"), held("stop"), "", 65 },
        { "held up to an unmarked note", held("continue"), held("continue"), "", 65 },
        { "stopped on the last note", held("continue"), held("continue"), held("stop"), 97 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(Import(Part("<measure><attributes><divisions>1</divisions></attributes>"
            + Note("C", 5, 1,
                "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text><extend "
                "type=\"start\"/></lyric>")
            + Note("D", 5, 1, c.D) + Note("E", 5, 1, c.E) + Note("F", 5, 1, c.F) + "</measure><measure>"
            + Note("G", 5, 4, "<lyric number=\"1\"><syllabic>end</syllabic><text>le</text></lyric>")
            + "</measure>")));
        TBar* bar = Bar(0, 0);
        std::vector<double> ends;
        for (TScoreElement* word : OfKind(bar, KindWord))
            if (bar->TextLines.at(GetElementByte(word, 7)) == "_-")
                ends.push_back(GetElementPosition(word));
        EXPECT_EQ(ends, std::vector<double> { c.End });
    }
}

// Arcs open at the same time in a staff never share a number, and a tie
// ends in its own staff whichever staff the file lists first.
TEST_F(MusicXmlImportTest, TiesAndSlursPairWithinTheirStaff)
{
    const auto tied = [](const std::string& step, const std::string& type, int staff, const std::string& more = "") {
        return Note(step, 5, 2, "<staff>" + std::to_string(staff) + "</staff><notations><tied type=\"" + type + "\"/>" + more + "</notations>");
    };
    const std::string chord = "<chord/>";
    const std::string back = "<backup><duration>2</duration></backup>";
    const std::string first = "<measure><attributes><divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
                              "<clef number=\"2\"><sign>G</sign><line>2</line></clef></attributes>"
        + tied("C", "start", 1, "<slur number=\"1\" type=\"start\"/>") + tied("E", "start", 1).insert(6, chord) + back
        + tied("C", "start", 2) + "</measure>";
    const std::string second = "<measure>" + tied("C", "stop", 2) + back + tied("C", "stop", 1, "<slur number=\"1\" type=\"stop\"/>")
        + tied("E", "stop", 1).insert(6, chord) + "</measure>";
    ASSERT_TRUE(Import(Part(first + second)));
    for (int v = 0; v < 2; ++v) {
        std::vector<int> starts, ends;
        for (TScoreElement* e : OfKind(Bar(v, 0), KindSlurStart))
            starts.push_back(GetElementByte(e, 11));
        for (TScoreElement* e : OfKind(Bar(v, 1), KindSlurEnd))
            ends.push_back(GetElementByte(e, 11));
        std::sort(starts.begin(), starts.end());
        std::sort(ends.begin(), ends.end());
        EXPECT_EQ(starts.size(), v == 0 ? 3u : 1u);
        EXPECT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end()) << v;
        EXPECT_EQ(starts, ends) << v;
    }
}

// A slur between staves, its stop listed before its start, cannot be drawn:
// its start goes, and cannot pair with the next slur of its staff. A slur
// without a number is slur 1.
TEST_F(MusicXmlImportTest, ASlurBetweenStavesPairsWithNothing)
{
    const auto slur = [](int staff, const std::string& type, int number) {
        return Note("C", 5, 1, "<staff>" + std::to_string(staff) + "</staff><notations><slur number=\"" + std::to_string(number)
                + "\" type=\"" + type + "\"/></notations>");
    };
    const std::string back = "<backup><duration>2</duration></backup>";
    ASSERT_TRUE(Import(Part("<measure><attributes><divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
                            "<clef number=\"2\"><sign>G</sign><line>2</line></clef></attributes>"
        + slur(1, "stop", 2) + Note("C", 5, 1, "<staff>1</staff>") + back + slur(2, "start", 2) + Note("C", 5, 1, "<staff>2</staff>")
        + "</measure><measure>" + slur(1, "stop", 2) + Note("C", 5, 1, "<staff>1</staff>") + back
        + Note("C", 5, 1, "<staff>2</staff><notations><slur type=\"start\"/></notations>") + slur(2, "stop", 1) + "</measure>")));
    EXPECT_TRUE(OfKind(Bar(1, 0), KindSlurStart).empty());
    ASSERT_EQ(OfKind(Bar(1, 1), KindSlurStart).size(), 1u);
    ASSERT_EQ(OfKind(Bar(1, 1), KindSlurEnd).size(), 1u);
    EXPECT_EQ(GetElementByte(OfKind(Bar(1, 1), KindSlurStart)[0], 11), GetElementByte(OfKind(Bar(1, 1), KindSlurEnd)[0], 11));
    EXPECT_TRUE(OfKind(Bar(0, 0), KindSlurEnd).empty());
    EXPECT_TRUE(OfKind(Bar(0, 1), KindSlurEnd).empty());
}

TEST_F(MusicXmlImportTest, Utf16ReadsLikeUtf8)
{
    const std::string utf8 = Part("<measure><attributes><divisions>1</divisions></attributes>"
                                  + Note("C", 4, 1, "<lyric><text>Grüß</text></lyric>") + "</measure>", "Stimme");
    std::u16string wide;
    wide += char16_t(0xFEFF);
    std::string latin1 = Utf8ToCp1252(utf8);
    latin1.replace(latin1.find("UTF-8"), 5, "UTF-16");
    // The document is Latin-1 plus ASCII, so each Windows-1252 byte is its code point.
    for (unsigned char b : latin1)
        wide += char16_t(b);
    std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    ASSERT_TRUE(Import(bytes));
    ASSERT_EQ(VoiceList().Count(), 1);
    EXPECT_EQ(VoiceList()[0]->Header.Name, "Stimme");
    EXPECT_EQ(Bar(0, 0)->TextLines, (std::vector<std::string>{ "Gr\xFC\xDF" }));
}

TEST_F(MusicXmlImportTest, LongIdsKeepTheirMusicAndDefaultNoteIsTheStart)
{
    const std::string id(50, 'x');
    Entry.InputTemplate = DefaultNote;
    SetDots(&Entry.InputTemplate, 5);
    SetTupletNumber(&Entry.InputTemplate, 3);
    ASSERT_TRUE(Import(Part("<measure><attributes><divisions>1</divisions></attributes>" + Note("C", 4, 1, "<type>quarter</type>") + "</measure>", id)));
    EXPECT_EQ(VoiceList()[0]->Header.Name, std::string(40, 'x'));
    ASSERT_EQ(VoiceList()[0]->Bars.Count(), 1);
    TScoreElement* note = Bar(0, 0)->Elements[0];
    EXPECT_EQ(GetDots(note) % 4, 0);
    EXPECT_EQ(GetTupletNumber(note), 1);
    Entry.InputTemplate = DefaultNote;
}

// A part longer than a work file can hold a voice: its first 32 767
// measures become the voice's bars, the rest is reported as lost, and the
// work saved and opened again has them all (a longer voice would be stored
// with a count that opens as no bars).
TEST_F(MusicXmlImportTest, APartBeyondTheBarLimitKeepsWhatAWorkFileHolds)
{
    const struct {
        int Measures;
        std::vector<std::string> Report;
    } cases[] = {
        { MaxStoredBars, {} },
        { MaxStoredBars + 1, { "1 Takt ausgelassen: mehr als 32767 Takte in einer Stimme" } },
        { MaxStoredBars + 3, { "3 Takte ausgelassen: mehr als 32767 Takte in einer Stimme" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Measures);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        std::string measures
            = "<measure><attributes><divisions>1</divisions></attributes>" + Note("C", 4, 4) + "</measure>";
        for (int m = 2; m <= c.Measures; ++m)
            measures += m == MaxStoredBars || m == MaxStoredBars + 1
                ? "<measure>" + Note(m == MaxStoredBars ? "E" : "G", 4, 4) + "</measure>"
                : "<measure/>";
        ASSERT_TRUE(Import(Part(measures)));
        ASSERT_EQ(VoiceList()[0]->Bars.Count(), MaxStoredBars);
        using V = std::vector<std::pair<double, int>>;
        EXPECT_EQ(Notes(Bar(0, MaxStoredBars - 1)), (V { { 1, 16 } }));
        EXPECT_EQ(Bar(0, MaxStoredBars - 1)->Header.EndBarline, 4); // the piece ends there
        EXPECT_EQ(ImportLosses().Lines(), c.Report);

        TMemoryStream stream;
        stream.Data = test::WrittenWork(CurrentWork());
        TWork reopened;
        ASSERT_TRUE(LoadWork(reopened, stream, true));
        ASSERT_EQ(reopened.VoiceList.Count(), 1);
        ASSERT_EQ(reopened.VoiceList[0]->Bars.Count(), MaxStoredBars);
        EXPECT_EQ(Notes(reopened.VoiceList[0]->Bars[MaxStoredBars - 1]), (V { { 1, 16 } }));
        EXPECT_EQ(Notes(reopened.VoiceList[0]->Bars[0]), (V { { 1, 14 } }));
    }
}

TEST_F(MusicXmlImportTest, BrokenDocumentsAreRefused)
{
    const std::string cases[] = {
        "",
        "<score-partwise><part-list>",
        Part("<measure><attributes><divisions>0</divisions></attributes></measure>"),
        Part("<measure><attributes><divisions>x</divisions></attributes></measure>"),
        Part("<measure>" + Note("C", 4, 1, "").replace(Note("C", 4, 1, "").find("<duration>1"), 11, "<duration>1e999") + "</measure>"),
        Part("<measure><note><pitch><step>H</step><octave>4</octave></pitch></note></measure>"),
        Part("<measure><note><staff>100000</staff><rest/></note></measure>"),
        Part("<measure><attributes><clef number=\"-1\"/></attributes></measure>"),
    };
    for (const std::string& xml : cases) {
        test::ResetModelForTest();
        EXPECT_FALSE(Import(xml)) << xml;
    }
}

// Opening as the program does: scratch import, then formatting.
class MusicXmlOpenTest : public MusicXmlImportTest {
protected:
    void SetUp() override
    {
        MusicXmlImportTest::SetUp();
        InstallEditingHooks();
        MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
        char pattern[] = "/tmp/mvd-musicxml-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        fs::remove_all(m_dir);
        MusicXmlImportTest::TearDown();
    }

    // Opens the file under a ".xml" name; the open work is one voice of
    // one bar beforehand.
    bool Open(const fs::path& file)
    {
        const fs::path copy = m_dir / "score.xml";
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        return OpenWorkWhole(copy.string(), false);
    }

    fs::path m_dir;
};

TEST_F(MusicXmlOpenTest, EverySuiteAndSampleFileOpens)
{
    MVD_REQUIRE_TESTDATA("musicxml/suite");
    // The work's fonts, as a new work has them, stay with every open: italic
    // words add their fonts to them.
    TFontTableEntry font;
    font.Font.Name = "Arial";
    font.Font.Size = -10;
    CurrentWork().Header.FontTable.assign(13, font);
    for (size_t i = 0; i < 13; ++i)
        CurrentWork().Header.FontTable[i].Id = static_cast<uint8_t>(i + 1);
    int opened = 0;
    std::vector<std::string> refused;
    for (const char* folder : { "suite", "samples" })
        for (const auto& entry : fs::directory_iterator(test::TestDataDir() / "musicxml" / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".xml" && ext != ".musicxml")
                continue;
            if (Open(entry.path())) {
                ++opened;
                for (const int style : test::FontStyleValues(CurrentWork()))
                    EXPECT_TRUE(style == 0 || style == FontStyleOn) << entry.path() << ": " << style;
            } else {
                refused.push_back(entry.path().filename().string());
            }
        }
    EXPECT_GT(opened, 200);
    EXPECT_GT(CurrentWork().Header.FontTable.size(), 13u);
    EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

// The import leaves out accidentals that hold for the rest of the bar, so
// the option that makes them hold must survive the open, with the fonts and
// the concept sheet's settings.
TEST_F(MusicXmlOpenTest, TheOpenWorksOptionsFontsAndSheetStay)
{
    test::AddVoice(1);
    TWorkHeader& h = CurrentWork().Header;
    h.AccidentalsRestOfBar = 1;
    h.PlayRepeats = 1;
    h.FilePath = "/alt/werk.mvd";
    h.NextElementId = 5000;
    TFontTableEntry font;
    font.Id = 1;
    font.Font.Name = "Arial";
    h.FontTable.push_back(font);
    CurrentWork().ConceptSystemDef.ClefAtLineStart = 1;
    CurrentWork().ConceptSystemDef.KeyAtLineStart = 1;
    std::ofstream(m_dir / "in.xml") << Part("<measure><attributes><divisions>1</divisions></attributes>"
        + NoteAltered("F", 1) + NoteAltered("F", 1) + "</measure>");
    ASSERT_TRUE(Open(m_dir / "in.xml"));
    EXPECT_EQ(h.AccidentalsRestOfBar, 1);
    EXPECT_EQ(h.PlayRepeats, 1);
    ASSERT_EQ(h.FontTable.size(), 1u);
    EXPECT_EQ(h.FontTable[0].Font.Name, "Arial");
    EXPECT_EQ(h.FilePath, AnonymousWorkPath);
    EXPECT_LT(h.NextElementId, 100);
    // New layouts copy the concept sheet: its line-start clefs and keys stay.
    EXPECT_EQ(CurrentWork().ConceptSystemDef.ClefAtLineStart, 1);
    EXPECT_EQ(CurrentWork().ConceptSystemDef.KeyAtLineStart, 1);
    EXPECT_EQ(CurrentWork().ConceptSystemDef.Staves.Count(), 1);
    EXPECT_EQ(GetAccidental(Bar(0, 0)->Elements[1]), 0); // held from the f sharp before
}

TEST_F(MusicXmlOpenTest, RefusalLeavesTheOpenWorkAlone)
{
    MVD_REQUIRE_TESTDATA("musicxml/malformed");
    test::AddVoice(2);
    CurrentWork().VoiceList[0]->Header.Name = "Alt";
    std::string message;
    MainWindowHooks().ShowMessage = [&](const std::string& m) { message = m; };
    int refusals = 0;
    for (const auto& entry : fs::directory_iterator(test::TestDataDir() / "musicxml" / "malformed")) {
        const uint64_t before = ComputeWorkDigest(CurrentWork());
        message.clear();
        if (Open(entry.path()))
            continue;
        ++refusals;
        // The lead sentence, then why, naming the file.
        EXPECT_EQ(message.rfind("Interpretation von Dateiformat gescheitert! Die Datei ", 0), 0u) << message;
        EXPECT_NE(message.find("score.xml\x93"), std::string::npos) << message;
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before) << entry.path();
    }
    // A file that is no XML at all is refused the same way.
    std::ofstream(m_dir / "broken.xml") << "<score-partwise><part";
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    EXPECT_FALSE(OpenWorkWhole((m_dir / "broken.xml").string(), false));
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    EXPECT_EQ(message, "Interpretation von Dateiformat gescheitert! Die Datei \x84" + Utf8ToCp1252((m_dir / "broken.xml").string())
            + "\x93 ist keine lesbare MusicXML-Datei.");
    RecordProperty("malformed_refused", refusals);
}

// What the model makes of a sounding note: the key the pitch, key signature
// and accidentals give, in the oracle's line form.
std::vector<std::string> ModelLines()
{
    std::vector<std::string> lines;
    static const int semitones[] = { 0, 2, 4, 5, 7, 9, 11 };
    for (const auto& voice : VoiceList())
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            TBar* bar = voice->Bars[b];
            int clef = bar->Header.Clef;
            for (const TElementPtr& ptr : bar->Elements) {
                TScoreElement* e = ptr.get();
                if (GetElementKind(e) == KindClefChange)
                    clef = GetElementByte(e, 6);
                const int step = GetPitchStep(e);
                const double position = GetElementPosition(e);
                // Grace notes, and what the model cannot hold: steps beyond
                // its staff, positions beyond its bar.
                if (!IsNoteKind(GetElementKind(e)) || GetCueSize(e) || step <= 1 || step >= 54 || position >= 2045)
                    continue;
                const int pitch = ApplyClefOffset(step, clef);
                const int code = GetAccidental(e);
                const int alter
                    = code != 0 ? AlterationOfAccidental(code) : GetAlterationBefore(bar, step, position, ClefAtPosition);
                const int key = 12 * (pitch / 7 + 1) + semitones[pitch % 7] + alter;
                char line[200];
                std::snprintf(line, sizeof line, "%s|%d|%.2f|%d", voice->Header.Name.c_str(), b, position, key);
                lines.push_back(line);
            }
        }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> OracleLines(const fs::path& file)
{
    const std::string command = "python3 '" MVD_SOURCE_DIR "/interchange/tests/musicxml_oracle.py' '" + file.string() + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

TEST_F(MusicXmlImportTest, RealScoresSoundAsAnIndependentReadingSays)
{
    MVD_REQUIRE_TESTDATA("musicxml/samples");
    for (const char* name : { "Dichterliebe01.musicxml", "MozartTrio.musicxml", "Telemann.musicxml", "Saltarello.musicxml",
                              "BeetAnGeSample.musicxml", "Chant.musicxml" }) {
        const fs::path file = test::TestDataDir() / "musicxml" / "samples" / name;
        if (!fs::exists(file))
            continue;
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(ImportMusicXml(file.string())) << name;
        const std::vector<std::string> model = ModelLines();
        std::vector<std::string> oracle = OracleLines(file);
        // Notes the model leaves out (grace notes are not in the oracle) or
        // clamps are not in the model's list either.
        std::vector<std::string> missing;
        std::set_difference(oracle.begin(), oracle.end(), model.begin(), model.end(), std::back_inserter(missing));
        std::vector<std::string> extra;
        std::set_difference(model.begin(), model.end(), oracle.begin(), oracle.end(), std::back_inserter(extra));
        EXPECT_GT(model.size(), 20u) << name;
        EXPECT_TRUE(extra.empty()) << name << ": " << ::testing::PrintToString(std::vector<std::string>(extra.begin(), extra.begin() + std::min<size_t>(extra.size(), 10)));
        EXPECT_LE(missing.size(), oracle.size() / 100) << name << ": " << ::testing::PrintToString(std::vector<std::string>(missing.begin(), missing.begin() + std::min<size_t>(missing.size(), 10)));
    }
}

} // namespace
} // namespace mvd

namespace mvd {
namespace {

// Tablature and percussion staves: a tablature sign becomes the clef of the
// notes' instrument on an ordinary staff (a guitar the treble clef an
// octave down, a four-string bass the bass clef, other instruments the
// clef of their range), the percussion clef stays one, and notes under
// either stand on their staff as written, never far outside.
TEST_F(MusicXmlImportTest, TablatureAndPercussionStavesKeepTheirNotesOnTheirStaff)
{
    const auto tab = [](int strings, const std::string& lowest = "") {
        return "<clef><sign>TAB</sign><line>5</line></clef><staff-details><staff-lines>"
            + std::to_string(strings) + "</staff-lines>" + lowest + "</staff-details>";
    };
    const auto tuning = [](const std::string& step, int octave) {
        return "<staff-tuning line=\"1\"><tuning-step>" + step + "</tuning-step><tuning-octave>"
            + std::to_string(octave) + "</tuning-octave></staff-tuning>";
    };
    const std::string guitarTab = tab(6, tuning("E", 2));
    const std::string bassTab = tab(4, tuning("E", 1));
    const auto fretted = [](const std::string& step, int octave, int string, int fret) {
        return Note(step, octave, 1,
            "<stem>none</stem><notations><technical><string>" + std::to_string(string) + "</string><fret>"
                + std::to_string(fret) + "</fret></technical></notations>");
    };
    const auto unpitched = [](const std::string& step, int octave) {
        return "<note><unpitched><display-step>" + step + "</display-step><display-octave>" + std::to_string(octave)
            + "</display-octave></unpitched><duration>1</duration></note>";
    };
    const std::string lowChords
        = fretted("E", 2, 6, 0) + fretted("B", 3, 2, 0) + fretted("E", 4, 1, 0) + fretted("G", 3, 3, 0);
    const std::string highNotes
        = fretted("E", 4, 1, 0) + fretted("G", 4, 1, 3) + fretted("C", 5, 2, 1) + fretted("E", 5, 1, 12);
    const struct {
        const char* Name;
        std::string Clef;
        std::string Notes;
        int ExpectedClef;
        std::vector<int> Steps;
        const char* PartName = "";
    } cases[] = {
        // Guitars sound an octave below their notes: the treble clef,
        // octave down, whatever their range.
        { "guitar", guitarTab, lowChords, 0x80, { 9, 20, 23, 18 } },
        { "guitar playing high", guitarTab, highNotes, 0x80, { 23, 25, 28, 30 } },
        { "a part named guitar", tab(5), lowChords, 0x80, { 9, 20, 23, 18 }, "Gitarre 1" },
        { "six strings without a tuning", tab(6), highNotes, 0x80, { 23, 25, 28, 30 } },
        // Four low strings are a bass: the bass clef, octave down where the
        // notes lie low.
        { "bass guitar", bassTab,
            fretted("E", 1, 4, 0) + fretted("A", 1, 3, 0) + fretted("D", 2, 2, 0) + fretted("G", 2, 1, 0),
            0x81, { 14, 17, 20, 23 } },
        { "bass guitar playing high", bassTab,
            fretted("C", 3, 3, 3) + fretted("F", 3, 2, 3) + fretted("A", 3, 1, 2) + fretted("D", 4, 1, 7), 1,
            { 19, 22, 24, 27 } },
        { "a part named bass", tab(6),
            fretted("E", 1, 4, 0) + fretted("A", 1, 3, 0) + fretted("D", 2, 2, 0) + fretted("G", 2, 1, 0),
            0x81, { 14, 17, 20, 23 }, "Bass Guitar" },
        // Four high strings are no bass: the clef of their range.
        { "ukulele", tab(4, tuning("G", 4)), highNotes, 0, { 16, 18, 21, 23 } },
        // Unpitched notes stand where they are written, as under the treble clef.
        { "drums", "<clef><sign>percussion</sign></clef>",
            unpitched("E", 5) + unpitched("C", 5) + unpitched("F", 4) + unpitched("D", 4), 12,
            { 23, 21, 17, 15 } },
        { "percussion with pitches", "<clef><sign>percussion</sign></clef>",
            Note("E", 4, 1) + Note("A", 4, 1) + Note("F", 5, 1) + Note("C", 5, 1), 12, { 16, 19, 24, 21 } },
        { "no clef", "<clef><sign>none</sign></clef>",
            Note("E", 4, 1) + Note("A", 4, 1) + Note("F", 5, 1) + Note("C", 5, 1), 0, { 16, 19, 24, 21 } },
    };
    for (const auto& c : cases) {
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        const std::string time = "<time><beats>4</beats><beat-type>4</beat-type></time>";
        std::string xml = Part("<measure><attributes><divisions>1</divisions>" + time + c.Clef
            + "</attributes>" + c.Notes + "</measure>");
        const std::string plain = "\"/></part-list>";
        if (*c.PartName)
            xml.replace(xml.find(plain), plain.size(),
                std::string("\"><part-name>") + c.PartName + "</part-name></score-part></part-list>");
        ASSERT_TRUE(Import(xml)) << c.Name;
        EXPECT_EQ(Bar(0, 0)->Header.Clef, c.ExpectedClef) << c.Name;
        std::vector<int> steps;
        for (const auto& [position, step] : Notes(Bar(0, 0)))
            steps.push_back(step);
        EXPECT_EQ(steps, c.Steps) << c.Name;
    }
}

// Files from some programs spell the standard's names in other cases: clef
// signs, steps, note types, accidentals, wedge and octave-shift types read
// as the names they stand for, and the score is the same.
TEST_F(MusicXmlImportTest, EnumeratedValuesAreReadInAnyCase)
{
    const auto score = [](bool other) {
        const auto v = [other](const std::string& name, const std::string& spelt) { return other ? spelt : name; };
        const auto direction = [](const std::string& type) {
            return "<direction><direction-type>" + type + "</direction-type></direction>";
        };
        return Part("<measure><attributes><divisions>2</divisions><clef><sign>" + v("F", "f") + "</sign><line>4</line></clef>"
            "</attributes>"
            + direction("<metronome><beat-unit>" + v("quarter", "Quarter") + "</beat-unit><per-minute>80</per-minute></metronome>")
            + direction("<wedge type=\"" + v("crescendo", "Crescendo") + "\"/>")
            + direction("<octave-shift type=\"" + v("down", "DOWN") + "\" size=\"8\"/>")
            + "<harmony><root><root-step>" + v("D", "d") + "</root-step></root><kind>major</kind></harmony>"
            + Note(v("C", "c"), 3, 1, "<type>" + v("eighth", "Eighth") + "</type><accidental>" + v("sharp", "SHARP") + "</accidental>")
            + Note(v("E", "e"), 3, 3, "<type>" + v("quarter", "QUARTER") + "</type><dot/>")
            + direction("<wedge type=\"" + v("stop", "Stop") + "\"/>") + direction("<octave-shift type=\"" + v("stop", "sTOP") + "\"/>")
            + Note(v("B", "b"), 2, 4, "<type>" + v("half", "Half") + "</type><accidental>" + v("flat", "Flat") + "</accidental>")
            + "</measure><measure><attributes><clef><sign>" + v("percussion", "Percussion") + "</sign></clef></attributes>"
            "<note><unpitched><display-step>" + v("E", "e") + "</display-step><display-octave>4</display-octave></unpitched>"
            "<duration>8</duration><type>" + v("whole", "Whole") + "</type></note></measure>");
    };
    ASSERT_TRUE(Import(score(false)));
    EXPECT_TRUE(ImportLosses().Empty()) << ImportLosses().Text();
    EXPECT_EQ(Bar(0, 0)->Header.Clef, 1);
    EXPECT_EQ(Bar(0, 1)->Header.Clef, 12);
    for (const int kind : { KindHairpinStart, KindHairpinEnd, KindLineStart, KindLineEnd, KindChordSymbol, KindTempo })
        EXPECT_EQ(OfKind(Bar(0, 0), kind).size(), 1u) << kind;
    const uint64_t named = ComputeWorkDigest(CurrentWork());

    test::ResetModelForTest();
    CurrentWork().ParameterSet = DefaultParameterSet();
    ASSERT_TRUE(Import(score(true)));
    EXPECT_TRUE(ImportLosses().Empty()) << ImportLosses().Text();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), named);
}

// A staff without a clef is never played. Every sign the work has a clef
// for keeps its staff playable in any case; one it has none for gives the
// treble clef (with the octave the file asks for) and a line in the report.
// A staff the file shows without a clef keeps the clef it has.
TEST_F(MusicXmlImportTest, EveryStaffGetsAClefThatPlays)
{
    const struct {
        const char* Clef;
        int Expected;
        std::string Unknown; // the name the report gives; empty: none
    } cases[] = {
        { "<sign>Percussion</sign>", 12, "" },
        { "<sign>f</sign>", 1, "" }, // a sign without a line is on its usual one
        { "<sign>PERCUSSION</sign><line>2</line>", 12, "" },
        { "<sign>tab</sign><line>5</line>", 0, "" },
        { "<sign>jianpu</sign>", 0, "jianpu" },
        { "<sign>G</sign><line>3</line>", 0, "G, Linie 3" },
        { "<sign>f</sign><line>1</line><clef-octave-change>-1</clef-octave-change>", 0x80, "f, Linie 1" },
        { "<sign/>", 0, "leer" },
        { "<sign>none</sign>", 0, "" },
        { "<sign>F</sign><line>4</line></clef><clef><sign>none</sign>", 1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clef);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(Import(Part("<measure><attributes><divisions>1</divisions><clef>" + std::string(c.Clef)
            + "</clef></attributes>" + Note("E", 4, 1) + Note("A", 4, 1) + Note("F", 5, 1) + Note("C", 5, 1) + "</measure>")));
        EXPECT_EQ(Bar(0, 0)->Header.Clef, c.Expected);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::ClefUnreadable, c.Unknown), c.Unknown.empty() ? 0 : 1);
        EXPECT_EQ(ImportLosses().Lines().size(), c.Unknown.empty() ? 0u : 1u) << ImportLosses().Text();
        // The playback dialog offers it, and playback and export sound it.
        ASSERT_TRUE(OfferedForPlayback(*VoiceList()[0]));
        VoiceList()[0]->Header.PlaybackState = 1;
        TMidiSystem system;
        ASSERT_TRUE(BuildPlaybackMidiData(system, MidiExportRequest()));
        int sounded = 0;
        for (int t = 0; t < system.MidiData2.GetTrackCount(); ++t)
            for (int i = 0; i < system.MidiData2.GetTrack(t)->Count(); ++i)
                sounded += system.MidiData2.GetTrack(t)->GetEvent(i)->IsNoteOn() ? 1 : 0;
        EXPECT_EQ(sounded, 4);
    }
}

struct TDrum {
    std::string Id;
    std::string Name;
    int Unpitched; // the file's MIDI key, counted from 1
};

struct THit {
    std::string Step;
    int Octave;
    std::string Id; // none where empty
    std::string Head;
    int Staff = 1;
    bool Pitched = false; // a pitch in place of the display step
};

// A drum part: its first measure's clef element (none where empty), its
// instruments and its notes, four quarters to the measure.
struct TKit {
    std::string Clef;
    std::vector<TDrum> Drums;
    std::vector<THit> Hits;
};

const std::string PercussionClefXml = "<clef><sign>percussion</sign></clef>";
const std::string OneLineStaffXml
    = PercussionClefXml + "<staff-details><staff-lines>1</staff-lines></staff-details>";

// One drum part for each kit, with the ids P1, P2 and so on.
std::string DrumScore(const std::vector<TKit>& kits)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise><part-list>";
    for (size_t k = 0; k < kits.size(); ++k) {
        xml += "<score-part id=\"P" + std::to_string(k + 1) + "\">";
        for (const TDrum& d : kits[k].Drums)
            xml += "<score-instrument id=\"" + d.Id + "\"><instrument-name>" + d.Name
                + "</instrument-name></score-instrument>";
        for (const TDrum& d : kits[k].Drums)
            xml += "<midi-instrument id=\"" + d.Id + "\"><midi-channel>10</midi-channel><midi-unpitched>"
                + std::to_string(d.Unpitched) + "</midi-unpitched></midi-instrument>";
        xml += "</score-part>";
    }
    xml += "</part-list>";
    for (size_t k = 0; k < kits.size(); ++k) {
        const std::vector<THit>& hits = kits[k].Hits;
        xml += "<part id=\"P" + std::to_string(k + 1) + "\">";
        for (size_t i = 0; i < hits.size(); i += 4) {
            xml += "<measure>";
            if (i == 0)
                xml += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                    + kits[k].Clef + "</attributes>";
            for (size_t n = i; n < std::min(hits.size(), i + 4); ++n) {
                const THit& h = hits[n];
                const std::string octave = std::to_string(h.Octave);
                xml += (h.Pitched ? "<note><pitch><step>" + h.Step + "</step><octave>" + octave + "</octave></pitch>"
                                  : "<note><unpitched><display-step>" + h.Step + "</display-step><display-octave>"
                                        + octave + "</display-octave></unpitched>")
                    + "<duration>1</duration>" + (h.Id.empty() ? "" : "<instrument id=\"" + h.Id + "\"/>")
                    + (h.Head.empty() ? "" : "<notehead>" + h.Head + "</notehead>") + "<staff>"
                    + std::to_string(h.Staff) + "</staff></note>";
                // The staff's notes follow one another; another staff's
                // start where the measure does.
                if (n + 1 < std::min(hits.size(), i + 4) && hits[n + 1].Staff != h.Staff)
                    xml += "<backup><duration>" + std::to_string(n + 1 - i) + "</duration></backup>";
            }
            xml += "</measure>";
        }
        xml += "</part>";
    }
    return xml + "</score-partwise>";
}

// One drum part on a percussion staff.
std::string DrumScore(const std::vector<TDrum>& drums, const std::vector<THit>& hits)
{
    return DrumScore(std::vector<TKit> { { PercussionClefXml, drums, hits } });
}

// Notes of a voice as (staff step, head type), in order.
std::vector<std::pair<int, int>> DrumPlaces(const TVoice* voice)
{
    std::vector<std::pair<int, int>> places;
    for (const auto& bar : voice->Bars)
        for (const TElementPtr& e : bar->Elements)
            if (IsNoteKind(GetElementKind(e.get())))
                places.emplace_back(GetPitchStep(e.get()), GetNoteHeadType(e.get()));
    return places;
}

// A drum part sounds its instruments on the percussion channel: the work's
// percussion table is the file's (rows of the work open before give way),
// a row for each place and head whose pitch is not its instrument's key,
// while the table has the dialog's twelve rows; an instrument that finds
// no place is named in the report.
TEST_F(MusicXmlImportTest, DrumPartsSoundTheirInstrumentsThroughThePercussionTable)
{
    const TDrum bass { "I36", "Bass Drum 1", 36 };
    std::vector<TDrum> many;
    std::vector<THit> everyLine;
    static const char* const steps = "DEFGABC";
    for (int i = 0; i < 13; ++i) {
        many.push_back({ "T" + std::to_string(i), "Trommel " + std::to_string(i + 1), 61 + i });
        everyLine.push_back({ std::string(1, steps[i % 7]), i < 6 ? 4 : 5, "T" + std::to_string(i), "" });
    }
    const struct {
        const char* Name;
        std::vector<TDrum> Drums;
        std::vector<THit> Hits;
        std::vector<int> Keys;
        int Rows;
        std::vector<std::string> Report;
        std::vector<int> Heads = {}; // where not the written ones
    } cases[] = {
        { "bass drum and splash cymbal", { bass, { "I56", "Splash Cymbal", 56 } },
            { { "F", 4, "I36", "" }, { "A", 5, "I56", "x" } }, { 35, 55 }, 2, {} },
        { "bass drum and crash cymbal on one line", { bass, { "I50", "Crash Cymbal", 50 } },
            { { "E", 4, "I36", "" }, { "E", 4, "I50", "x" }, { "E", 4, "I36", "" } }, { 35, 49, 35 }, 2, {} },
        { "a floor tom where its pitch is", { { "I42", "Floor Tom", 42 } }, { { "F", 4, "I42", "" } }, { 41 },
            0, {} },
        { "two instruments on one place", { bass, { "I43", "High Floor Tom", 44 } },
            { { "F", 4, "I36", "" }, { "F", 4, "I43", "" }, { "F", 4, "I43", "" } }, { 35, 43, 43 }, 2, {},
            { 0, 10, 10 } },
        { "thirteen instruments", many, everyLine, { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 59 }, 12,
            { "1 Schlaginstrument \x84Trommel 13\x93 ohne eigene Zeile, die Schlagwerktabelle ist voll: klingt "
              "nach seiner Notenposition" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        TWorkHeader& h = CurrentWork().Header;
        h.PercussionCount = 1;
        h.PercussionEntries[0] = 17 * 9 + 1; // bass drum place, normal head: key 40
        h.PercussionEntries[1] = 40 - 35;
        ASSERT_TRUE(Import(DrumScore(c.Drums, c.Hits)));
        std::vector<std::pair<int, int>> expected;
        for (int key : c.Keys)
            expected.emplace_back(9, key);
        EXPECT_EQ(test::SoundedNotes(), expected);
        EXPECT_EQ(h.PercussionCount, c.Rows);
        EXPECT_EQ(ImportLosses().Lines(), c.Report);
        // Cymbals keep their cross heads; an instrument written where
        // another sounds takes a head of its own.
        const std::vector<std::pair<int, int>> places = DrumPlaces(VoiceList()[0]);
        ASSERT_EQ(places.size(), c.Hits.size());
        for (size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(places[i].second, c.Heads.empty() ? (c.Hits[i].Head == "x" ? 11 : 0) : c.Heads[i]) << i;
    }
}

// Unpitched notes make their staff a percussion staff whatever clef the
// file writes, so the kit sounds on the drum channel, also where a note
// among them gives a pitch. Every instrument sounds its own key, also where
// the file writes two at one place and head of one staff: the later one
// takes a head of its kind there, never a cymbal's cross for a drum. On
// staves of their own instruments keep what the file writes: the work's one
// percussion table gives the later ones the heads drawn alike there (for
// the normal head the one without ledger lines and the psalm head, which a
// percussion voice draws without its tail; for the cross the x), and only
// where those are taken too or find no row does an instrument sound the
// first one's key, and the report says so. A staff of unpitched notes is a
// percussion voice; a staff of more pitches plays its unpitched notes as
// pitches, and the report says so.
TEST_F(MusicXmlImportTest, UnpitchedNotesSoundEveryInstrumentOnTheDrumChannel)
{
    const TDrum bass { "B", "Bass Drum 1", 36 };
    const TDrum snare { "S", "Acoustic Snare", 39 };
    const TDrum hihat { "H", "Closed Hi-Hat", 43 };
    const TDrum crash { "C", "Crash Cymbal 1", 50 };
    const std::vector<TDrum> kit { bass, snare, hihat };
    const std::vector<THit> groove { { "F", 4, "B", "" }, { "C", 5, "S", "" }, { "G", 5, "H", "x" } };
    constexpr int E4 = 16, F4 = 17, G4 = 18, B4 = 20, C5 = 21, D5 = 22, F5 = 24, G5 = 25, A5 = 26;
    constexpr int Normal = 0, XHead = 3, Psalm = 4, Beat = 6, Tom = 10, Cross = 11, CircledCross = 12,
                  NoLedgerLines = 15;
    constexpr int Percussion = 12, Treble = 0;
    // Eight toms written on one place: the heads that name no instrument
    // there, then the nearest steps.
    std::vector<TDrum> toms;
    std::vector<THit> tomHits;
    std::vector<int> tomKeys;
    for (int i = 0; i < 8; ++i) {
        toms.push_back({ "T" + std::to_string(i), "Tom " + std::to_string(i + 1), 62 + i });
        tomHits.push_back({ "C", 5, "T" + std::to_string(i), "" });
        tomKeys.push_back(61 + i);
    }
    // Twelve toms on as many places take every row the table keeps.
    std::vector<TDrum> twelve;
    std::vector<THit> twelveHits;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back({ "R" + std::to_string(i), "Trommel " + std::to_string(i + 1), 61 + i });
        twelveHits.push_back(
            { std::string(1, "DEFGABC"[i % 7]), i < 6 ? 4 : 5, "R" + std::to_string(i), "" });
    }
    std::vector<std::pair<int, int>> twelvePlaces;
    std::vector<int> twelveKeys;
    for (int i = 0; i < 12; ++i) {
        twelvePlaces.emplace_back(15 + i, Normal);
        twelveKeys.push_back(60 + i);
    }
    twelveKeys.push_back(60);
    const auto shared = [](const char* name) {
        return std::string("1 Schlaginstrument \x84") + name
            + "\x93 klingt wie das Instrument an seiner Notenposition in einer anderen Stimme: die "
              "Schlagwerktabelle gilt f\xFCr alle Stimmen";
    };
    const struct {
        const char* Name;
        std::vector<TKit> Kits;
        std::vector<std::vector<std::pair<int, int>>> Places; // per voice: step and head
        std::vector<int> Keys; // voice after voice
        std::vector<std::string> Report = {};
        std::vector<int> Clefs = {}; // per voice, where not the percussion clef
        int Channel = 9;
    } cases[] = {
        { "G clef", { { "<clef><sign>G</sign><line>2</line></clef>", kit, groove } },
            { { { F4, Normal }, { C5, Normal }, { G5, Cross } } }, { 35, 38, 42 } },
        { "no clef", { { "", kit, groove } }, { { { F4, Normal }, { C5, Normal }, { G5, Cross } } },
            { 35, 38, 42 } },
        // The file places the notes under its clef: A3 on the top line.
        { "F clef", { { "<clef><sign>F</sign><line>4</line></clef>", { crash }, { { "A", 3, "C", "x" } } } },
            { { { F5, Cross } } }, { 49 } },
        { "bass drum at the crash cymbal's place and cross",
            { { PercussionClefXml, { crash, bass },
                { { "A", 5, "C", "x" }, { "A", 5, "B", "x" }, { "A", 5, "C", "x" }, { "A", 5, "B", "x" } } } },
            { { { A5, Cross }, { A5, CircledCross }, { A5, Cross }, { A5, CircledCross } } }, { 49, 35, 49, 35 } },
        { "eight instruments on one place", { { PercussionClefXml, toms, tomHits } },
            { { { C5, Normal }, { C5, Tom }, { C5, Beat }, { D5, Normal }, { D5, Tom }, { D5, Beat },
                { B4, Normal }, { B4, Tom } } },
            tomKeys },
        { "two kits with toms at one place",
            { { PercussionClefXml, { bass, snare }, { { "F", 4, "B", "" }, { "C", 5, "S", "" } } },
                { "", { { "T", "Low Floor Tom", 42 }, { "W", "Timbale", 66 } },
                    { { "F", 4, "T", "" }, { "C", 5, "W", "" } } } },
            { { { F4, Normal }, { C5, Normal } }, { { F4, NoLedgerLines }, { C5, NoLedgerLines } } },
            { 35, 38, 41, 65 } },
        { "a cymbal and a bass drum on one line of staves of their own",
            { { PercussionClefXml, { crash }, { { "B", 4, "C", "" }, { "B", 4, "C", "" } } },
                { PercussionClefXml, { bass }, { { "B", 4, "B", "" } } } },
            { { { B4, Normal }, { B4, Normal } }, { { B4, NoLedgerLines } } }, { 49, 49, 35 } },
        { "a cymbal and a bass drum on two staves of one part",
            { { PercussionClefXml, { crash, bass }, { { "B", 4, "C", "", 1 }, { "B", 4, "B", "", 2 } } } },
            { { { B4, Normal } }, { { B4, NoLedgerLines } } }, { 49, 35 } },
        { "side stick and hand clap with crosses on staves of their own",
            { { PercussionClefXml, { { "K", "Side Stick", 38 } }, { { "E", 4, "K", "x" } } },
                { PercussionClefXml, { { "L", "Hand Clap", 40 } }, { { "E", 4, "L", "x" } } } },
            { { { E4, Cross } }, { { E4, XHead } } }, { 37, 39 } },
        // Two heads are drawn like the normal one: the fourth staff sounds
        // the snare. The line the file writes them on is the work's one.
        { "four one-line band staves at one place",
            { { OneLineStaffXml, { snare }, { { "E", 4, "S", "" } } },
                { OneLineStaffXml, { bass }, { { "E", 4, "B", "" } } },
                { OneLineStaffXml, { crash }, { { "E", 4, "C", "" } } },
                { OneLineStaffXml, { { "T", "Open Triangle", 82 } }, { { "E", 4, "T", "" } } } },
            { { { B4, Normal } }, { { B4, NoLedgerLines } }, { { B4, Psalm } }, { { B4, Normal } } },
            { 38, 35, 49, 38 }, { shared("Open Triangle") } },
        { "a bass drum where a full table's tom is",
            { { PercussionClefXml, twelve, twelveHits },
                { PercussionClefXml, { bass }, { { "D", 4, "B", "" } } } },
            { twelvePlaces, { { 15, Normal } } }, twelveKeys, { shared("Bass Drum 1") } },
        // Over the staff a head without ledger lines would lose its line;
        // the psalm head draws it.
        { "a cymbal, a bass drum and a snare on a ledger line of staves of their own",
            { { PercussionClefXml, { crash }, { { "A", 5, "C", "" } } },
                { PercussionClefXml, { bass }, { { "A", 5, "B", "" } } },
                { PercussionClefXml, { snare }, { { "A", 5, "S", "" } } } },
            { { { A5, Normal } }, { { A5, Psalm } }, { { A5, Normal } } }, { 49, 35, 49 },
            { shared("Acoustic Snare") } },
        { "a pitch among unpitched notes",
            { { "<clef><sign>G</sign><line>2</line></clef>", kit,
                { { "F", 4, "B", "" }, { "C", 5, "S", "" }, { "G", 5, "H", "x" }, { "G", 4, "", "", 1, true },
                    { "C", 5, "S", "", 1, true } } } },
            { { { F4, Normal }, { C5, Normal }, { G5, Cross }, { G4, Normal }, { C5, Normal } } },
            { 35, 38, 42, 43, 38 },
            { "1 Note mit Tonh\xF6he ohne Schlaginstrument in einer Schlagzeugstimme: klingt nach ihrer "
              "Notenposition" } },
        { "an unpitched note among pitches",
            { { "<clef><sign>G</sign><line>2</line></clef>", kit,
                { { "C", 5, "", "", 1, true }, { "F", 4, "B", "" }, { "D", 5, "", "", 1, true } } } },
            { { { C5, Normal }, { F4, Normal }, { D5, Normal } } }, { 72, 65, 74 },
            { "1 Note ohne Tonh\xF6he in einer Stimme mit Tonh\xF6hen: als Tonh\xF6he ihrer Notenposition "
              "\xFC"
              "bernommen" },
            { Treble }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(Import(DrumScore(c.Kits)));
        ASSERT_EQ(VoiceList().Count(), static_cast<int>(c.Places.size()));
        for (int v = 0; v < VoiceList().Count(); ++v) {
            const size_t i = static_cast<size_t>(v);
            const int clef = i < c.Clefs.size() ? c.Clefs[i] : Percussion;
            EXPECT_EQ(VoiceList()[v]->Bars[0]->Header.Clef, clef) << v;
            EXPECT_EQ(VoiceList()[v]->Header.NotationKind, clef == Percussion ? 1 : 0) << v;
            EXPECT_EQ(DrumPlaces(VoiceList()[v]), c.Places[i]) << v;
        }
        std::vector<std::pair<int, int>> expected;
        for (int key : c.Keys)
            expected.emplace_back(c.Channel, key);
        EXPECT_EQ(test::SoundedNotes(), expected);
        EXPECT_EQ(ImportLosses().Lines(), c.Report);
    }
}

// A percussion staff the file draws with one line is the work's one-line
// staff in every bar, as the bar parameters' "Rhythmus 1zg" makes it: the
// file counts its places from the line as from the bottom line of five, so
// the notes written on the line stand on the work's line, the middle one,
// and the others as far from it; its instruments keep their keys. The lines
// the file gives hold from their measure on. A staff of another clef keeps
// its five lines and its notes their pitches.
TEST_F(MusicXmlImportTest, AOneLinePercussionStaffIsTheWorksOneLineStaff)
{
    const TDrum snare { "S", "Acoustic Snare", 39 };
    const auto measure = [](const std::string& attributes, const std::string& notes) {
        return "<measure>" + (attributes.empty() ? "" : "<attributes>" + attributes + "</attributes>") + notes
            + "</measure>";
    };
    const auto lines = [](int count) {
        return "<staff-details><staff-lines>" + std::to_string(count) + "</staff-lines></staff-details>";
    };
    const std::string start = "<divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>";
    const std::string whole
        = "<note><unpitched><display-step>E</display-step><display-octave>4</display-octave>"
          "</unpitched><duration>4</duration></note>";
    const std::string rest = "<note><rest/><duration>4</duration></note>";
    const struct {
        const char* Name;
        std::string Xml;
        std::vector<std::vector<int>> Styles; // per voice, per bar
        std::vector<std::vector<int>> Steps; // per voice
        std::vector<std::pair<int, int>> Sounded; // channel and key
    } cases[] = {
        { "a snare on one line",
            DrumScore({ { OneLineStaffXml, { snare },
                { { "E", 4, "S", "" }, { "F", 4, "S", "" }, { "D", 4, "S", "" }, { "E", 4, "S", "" },
                    { "E", 4, "S", "" } } } }),
            { { 1, 1 } }, { { 20, 21, 19, 20, 20 } }, std::vector<std::pair<int, int>>(5, { 9, 38 }) },
        { "a snare on five lines",
            DrumScore({ { PercussionClefXml + lines(5), { snare }, { { "E", 4, "S", "" } } } }), { { 0 } },
            { { 16 } }, { { 9, 38 } } },
        { "one line under the treble clef",
            Part(measure(start + "<clef><sign>G</sign><line>2</line></clef>" + lines(1), Note("E", 4, 4))),
            { { 0 } }, { { 16 } }, { { 0, 64 } } },
        { "one line for the second staff of a part",
            DrumScore({ { "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                          "<clef number=\"2\"><sign>percussion</sign></clef><staff-details number=\"2\">"
                          "<staff-lines>1</staff-lines></staff-details>",
                { snare }, { { "C", 5, "", "", 1, true }, { "E", 4, "S", "", 2 } } } }),
            { { 0 }, { 1 } }, { { 21 }, { 20 } }, { { 0, 72 }, { 9, 38 } } },
        // A note that names no instrument sounds where it stands.
        { "one line in the second measure only",
            Part(measure(start + PercussionClefXml, whole) + measure(lines(1), whole)
                + measure(lines(5), whole)),
            { { 0, 1, 0 } }, { { 16, 20, 16 } }, { { 9, 40 }, { 9, 47 }, { 9, 40 } } },
        { "rests only", Part(measure(start + OneLineStaffXml, rest) + measure("", rest)), { { 1, 1 } },
            { {} }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(Import(c.Xml));
        ASSERT_EQ(VoiceList().Count(), static_cast<int>(c.Styles.size()));
        for (int v = 0; v < VoiceList().Count(); ++v) {
            std::vector<int> styles;
            for (const auto& bar : VoiceList()[v]->Bars)
                styles.push_back(bar->Header.StaffLines);
            EXPECT_EQ(styles, c.Styles[static_cast<size_t>(v)]) << v;
            std::vector<int> steps;
            for (const auto& [step, head] : DrumPlaces(VoiceList()[v]))
                steps.push_back(step);
            EXPECT_EQ(steps, c.Steps[static_cast<size_t>(v)]) << v;
        }
        EXPECT_EQ(test::SoundedNotes(), c.Sounded);
    }
}

// A staff that holds pitches keeps its clef, unpitched notes beside them
// or not: timpani and tuned percussion stay melodic.
TEST_F(MusicXmlImportTest, AStaffWithPitchesKeepsItsClef)
{
    const std::string xml = "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
                            "<measure><attributes><divisions>1</divisions><clef><sign>F</sign><line>4</line></clef>"
                            "</attributes><note><pitch><step>C</step><octave>3</octave></pitch><duration>1</duration>"
                            "</note><note><unpitched/><duration>1</duration></note></measure></part></score-partwise>";
    ASSERT_TRUE(Import(xml));
    EXPECT_EQ(Bar(0, 0)->Header.Clef, 1);
}

// What a voice sounds as: its program, volume and pan.
struct TSound {
    int Program;
    int Volume;
    int Pan;
    bool operator==(const TSound&) const = default;
    friend void PrintTo(const TSound& s, std::ostream* os)
    {
        *os << "program " << s.Program << " volume " << s.Volume << " pan " << s.Pan;
    }
};

// A part's MIDI instrument is its voices' sound: every staff plays the
// part's program (the file counts from 1) at its volume (a percentage of
// the loudest, the voice's velocity) and pan (degrees, a place behind the
// listener taken as the one in front as far to the side), as the program
// change, velocity and pan controller of the voice's track. A value the
// file gives wrongly is left out; the next instrument of the part may give
// it; without one the voice keeps its defaults.
TEST_F(MusicXmlImportTest, APartsMidiInstrumentIsTheSoundOfItsVoices)
{
    const auto scorePart = [](const char* id, const std::string& instruments) {
        return std::string("<score-part id=\"") + id + "\"><part-name>" + id + "</part-name>" + instruments
            + "</score-part>";
    };
    const auto instrument = [](const char* id, const std::string& values) {
        return std::string("<score-instrument id=\"") + id + "\"><instrument-name>" + id
            + "</instrument-name></score-instrument><midi-instrument id=\"" + id + "\">" + values
            + "</midi-instrument>";
    };
    const auto part = [](const char* id, bool twoStaves) {
        std::string xml = std::string("<part id=\"") + id + "\"><measure><attributes><divisions>1</divisions>"
            + (twoStaves ? "<staves>2</staves>" : "") + "</attributes>" + Note("C", 4, 1, "<staff>1</staff>");
        if (twoStaves)
            xml += "<backup><duration>1</duration></backup>" + Note("C", 3, 1, "<staff>2</staff>");
        return xml + "</measure></part>";
    };
    const std::string xml = "<score-partwise><part-list>"
        + scorePart("P1",
            instrument("P1-I1",
                "<midi-channel>1</midi-channel><midi-program>74</midi-program><volume>50</volume>"
                "<pan>-45</pan>"))
        + scorePart("P2", instrument("P2-I1", "<midi-program>1</midi-program><volume>100</volume><pan>135</pan>"))
        + scorePart("P3", "")
        + scorePart("P4",
            instrument("P4-I1", "<midi-program>0</midi-program><volume>viel</volume><pan>200</pan>")
                + instrument("P4-I2", "<midi-program>41</midi-program><volume>25</volume><pan>-180</pan>"))
        + "</part-list>" + part("P1", false) + part("P2", true) + part("P3", false) + part("P4", false)
        + "</score-partwise>";
    ASSERT_TRUE(Import(xml));
    ASSERT_EQ(VoiceList().Count(), 5);

    // Voice by voice as the header holds it (pan -100..100), then as
    // playback sends it (pan 0..127).
    const std::vector<TSound> held = { { 73, 64, -50 }, { 0, 127, 50 }, { 0, 127, 50 }, { 0, 128, 0 },
        { 40, 32, 0 } };
    const std::vector<TSound> heard = { { 73, 64, 32 }, { 0, 127, 95 }, { 0, 127, 95 }, { 0, 127, 64 },
        { 40, 32, 64 } };
    std::vector<TSound> headers;
    for (const auto& voice : VoiceList()) {
        const TVoiceHeader& h = voice->Header;
        headers.push_back({ h.MidiProgram, h.Volume, static_cast<int8_t>(h.Pan) });
        voice->Header.PlaybackState = 1;
    }
    EXPECT_EQ(headers, held);
    TMidiSystem system;
    ASSERT_TRUE(BuildPlaybackMidiData(system, MidiExportRequest()));
    std::vector<TSound> tracks;
    for (int t = 1; t < system.MidiData2.GetTrackCount(); ++t) {
        TSound sound { -1, -1, -1 };
        for (int i = 0; i < system.MidiData2.GetTrack(t)->Count(); ++i) {
            const TMidiEventRecord* e = system.MidiData2.GetTrack(t)->GetEvent(i);
            if ((e->Status & 0xF0) == 0xC0)
                sound.Program = e->Data1;
            else if ((e->Status & 0xF0) == 0xB0 && e->Data1 == 10)
                sound.Pan = e->Data2;
            else if (e->IsNoteOn() && sound.Volume < 0)
                sound.Volume = e->Data2;
        }
        tracks.push_back(sound);
    }
    EXPECT_EQ(tracks, heard);
}

// A syllable or an ending's label longer than a text line is cut to the
// line and counted.
TEST_F(MusicXmlImportTest, TextsLongerThanATextLineAreCutToItAndCounted)
{
    const std::string text(300, 'a');
    const struct {
        const char* Name;
        std::string Measure;
    } cases[] = {
        { "syllable",
            Note("C", 5, 4, "<lyric><syllabic>single</syllabic><text>" + text + "</text></lyric>") },
        { "held syllable",
            Note("C", 5, 4, "<lyric><syllabic>begin</syllabic><text>" + text + "</text><extend/></lyric>") },
        { "ending label",
            "<barline location=\"left\"><ending number=\"" + text + "\" type=\"start\"/></barline>"
                + Note("C", 5, 4) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        ASSERT_TRUE(Import(
            Part("<measure><attributes><divisions>1</divisions></attributes>" + c.Measure + "</measure>")));
        ASSERT_FALSE(Bar(0, 0)->TextLines.empty());
        EXPECT_EQ(Bar(0, 0)->TextLines[0].size(), MaxBarTextLineLength);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::TextTooLong), 1);
    }
}

} // namespace
} // namespace mvd
