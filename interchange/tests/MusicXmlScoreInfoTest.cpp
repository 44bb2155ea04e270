// What a MusicXML file says about the whole score reaches the work: its
// title and composer, its part names, and the grouping a musician sees at
// the start of every system (braces, brackets, bar lines drawn through).
#include "../../model/tests/ModelTestSupport.h"
#include "TestData.h"

#include "DefaultParameterSet.h"
#include "ImportLosses.h"
#include "MusicXmlImport.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"

#include <string>
#include <vector>

namespace mvd {
namespace {

class MusicXmlScoreInfoTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        CurrentWork().ParameterSet = DefaultParameterSet();
    }

    bool Import(const std::string& xml) { return ImportMusicXmlBytes(xml.data(), xml.size()); }

    static std::vector<std::string> VoiceNames()
    {
        std::vector<std::string> names;
        for (const auto& voice : VoiceList())
            names.push_back(voice->Header.Name);
        return names;
    }

    // Per staff: bracket code, brace code, start line, bar line joined to
    // the staff above, as "bracket brace line join".
    static std::vector<std::string> StaffCodes()
    {
        std::vector<std::string> codes;
        for (const auto& staff : CurrentWork().ConceptSystemDef.Staves)
            codes.push_back(std::to_string(StaffBracketCode(*staff)) + " " + std::to_string(StaffBraceCode(*staff))
                + " " + std::to_string(StaffStartLineCode(*staff)) + " " + std::to_string(StaffBarlineJoin(*staff)));
        return codes;
    }
};

std::string Measure(int staves)
{
    std::string m = "<measure><attributes><divisions>1</divisions><staves>" + std::to_string(staves) + "</staves></attributes>";
    for (int s = 1; s <= staves; ++s)
        m += "<note><rest/><duration>4</duration><staff>" + std::to_string(s) + "</staff></note>"
            + (s < staves ? "<backup><duration>4</duration></backup>" : "");
    return m + "</measure>";
}

// A song with piano and a string pair in a bracket: the piano braced and
// barred through, the strings bracketed and barred through, the voice apart.
TEST_F(MusicXmlScoreInfoTest, PartsGroupsAndTitlesReachTheWork)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise>"
        "<work><work-title>Lieder\n  ohne Worte</work-title></work><movement-title>Nr. 1</movement-title>"
        "<identification><creator type=\"lyricist\">Heine</creator><creator type=\"composer\">Robert Schumann</creator></identification>"
        "<part-list>"
        "<score-part id=\"S\"><part-name>Singstimme</part-name></score-part>"
        "<score-part id=\"K\"><part-name>Klavier</part-name></score-part>"
        "<part-group number=\"1\" type=\"start\"><group-symbol>bracket</group-symbol><group-barline>yes</group-barline></part-group>"
        "<score-part id=\"V\"><part-name>Violine</part-name></score-part>"
        "<score-part id=\"C\"><part-name>Violoncello</part-name></score-part>"
        "<part-group number=\"1\" type=\"stop\"/>"
        "<score-part id=\"X\"/>"
        "</part-list>"
        "<part id=\"S\">" + Measure(1) + "</part><part id=\"K\">" + Measure(2) + "</part>"
        "<part id=\"V\">" + Measure(1) + "</part><part id=\"C\">" + Measure(1) + "</part><part id=\"X\">" + Measure(1) + "</part>"
        "</score-partwise>";
    ASSERT_TRUE(Import(xml));
    EXPECT_EQ(CurrentWork().Header.Title, "Lieder ohne Worte");
    EXPECT_EQ(CurrentWork().Header.Composer, "Robert Schumann");
    EXPECT_EQ(VoiceNames(), (std::vector<std::string> { "Singstimme", "Klavier 1", "Klavier 2", "Violine", "Violoncello", "X" }));
    EXPECT_EQ(StaffCodes(), (std::vector<std::string> {
                                "0 0 0 0", // the voice
                                "0 1 1 0", // piano: brace from here, bar lines apart from the voice
                                "0 2 1 1", // brace to here, barred through
                                "1 0 1 0", // bracket from the violin
                                "2 0 1 1", // to the cello, barred through
                                "0 0 1 0", // a part outside every group
                            }));
}

TEST_F(MusicXmlScoreInfoTest, TitlesFallBackAndGroupsNestOrRunToTheEnd)
{
    // Only a movement title; a brace group that never stops; a bracket
    // inside a wider bracket gives way to it; a group barline of "no".
    const std::string xml = "<score-partwise><movement-title>Saltarello</movement-title><part-list>"
        "<part-group number=\"1\" type=\"start\"><group-symbol>bracket</group-symbol><group-barline>no</group-barline></part-group>"
        "<part-group number=\"2\" type=\"start\"><group-symbol>bracket</group-symbol></part-group>"
        "<score-part id=\"A\"/><score-part id=\"B\"/>"
        "<part-group number=\"2\" type=\"stop\"/>"
        "<score-part id=\"C\"/>"
        "<part-group number=\"1\" type=\"stop\"/>"
        "<part-group number=\"1\" type=\"start\"><group-symbol>brace</group-symbol><group-barline>yes</group-barline></part-group>"
        "<score-part id=\"D\"/><score-part id=\"E\"/>"
        "</part-list>"
        "<part id=\"A\">" + Measure(1) + "</part><part id=\"B\">" + Measure(1) + "</part><part id=\"C\">" + Measure(1)
        + "</part><part id=\"D\">" + Measure(1) + "</part><part id=\"E\">" + Measure(1) + "</part></score-partwise>";
    CurrentWork().Header.Title = "Voriges Werk";
    CurrentWork().Header.Composer = "Jemand";
    ASSERT_TRUE(Import(xml));
    EXPECT_EQ(CurrentWork().Header.Title, "Saltarello");
    EXPECT_EQ(CurrentWork().Header.Composer, "");
    EXPECT_EQ(VoiceNames(), (std::vector<std::string> { "A", "B", "C", "D", "E" }));
    EXPECT_EQ(StaffCodes(), (std::vector<std::string> { "1 0 0 0", "0 0 1 0", "2 0 1 0", "0 1 1 0", "0 2 1 1" }));
}

// Two real scores: a song with its piano braced, and a quintet under one
// bracket with its bar lines drawn through.
TEST_F(MusicXmlScoreInfoTest, RealScoresKeepTheirTitlesNamesAndGroups)
{
    MVD_REQUIRE_TESTDATA("musicxml/samples");
    const auto file = test::TestDataDir() / "musicxml" / "samples";

    ASSERT_TRUE(ImportMusicXml((file / "Dichterliebe01.musicxml").string()));
    EXPECT_EQ(CurrentWork().Header.Title, "Dichterliebe");
    EXPECT_EQ(CurrentWork().Header.Composer, "Robert Schumann");
    EXPECT_EQ(VoiceNames(), (std::vector<std::string> { "Voice", "Piano 1", "Piano 2" }));
    EXPECT_EQ(StaffCodes(), (std::vector<std::string> { "0 0 0 0", "0 1 1 0", "0 2 1 1" }));

    test::ResetModelForTest();
    CurrentWork().ParameterSet = DefaultParameterSet();
    ASSERT_TRUE(ImportMusicXml((file / "MozartTrio.musicxml").string()));
    EXPECT_EQ(CurrentWork().Header.Title, "Excerpt from Clarinet Quintet, K. 581");
    EXPECT_EQ(CurrentWork().Header.Composer, "Wolfgang Amadeus Mozart");
    EXPECT_EQ(VoiceNames(),
        (std::vector<std::string> { "clarinet in A", "violino I", "violino II", "viola", "violoncello" }));
    EXPECT_EQ(StaffCodes(), (std::vector<std::string> { "1 0 0 0", "0 0 1 1", "0 0 1 1", "0 0 1 1", "2 0 1 1" }));
}

// Titles, composers and part names the work's character set cannot hold:
// a plain equivalent where there is one, else "?", every such character and
// every cut text counted in the report.
TEST_F(MusicXmlScoreInfoTest, TextsTheWorkCannotHoldAreMappedOrCounted)
{
    const std::string long200(200, 'x');
    const struct {
        const char* What;
        std::string Title, Composer, PartName, Lyric;
        std::string WorkTitle, WorkComposer, VoiceName, InstrumentName;
        int Replaced, Cut;
    } cases[] = {
        { "Hebrew", "\xD7\xA9\xD7\x99\xD7\xA8 1", "Yosef Hadar", "Chalil", "", "??? 1", "Yosef Hadar", "Chalil", "Chalil", 3, 0 },
        { "Japanese title and lyric", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", "Anon.", "Voice", "\xE3\x81\x95", "???", "Anon.",
            "Voice", "Voice", 4, 0 },
        // Flat and sharp signs, a non-breaking hyphen, thin and narrow
        // non-breaking spaces and a reversed quote have plain equivalents.
        { "signs and typography", "\xE2\x80\x9BLa\xE2\x80\xAF" "fl\xC3\xBBte\xE2\x80\x99", "J.\xE2\x80\x89S.\xE2\x80\x89" "Bach",
            "Si\xE2\x99\xAD Trompette", "Fa\xE2\x99\xAF\xE2\x80\x91mineur", "'La fl\xFBte\x92", "J. S. Bach", "Sib Trompette",
            "Sib Trompette", 0, 0 },
        // Each cut text once, however many places show it.
        { "200 characters", long200, long200, long200, "", std::string(40, 'x'), std::string(40, 'x'), std::string(40, 'x'),
            std::string(37, 'x'), 0, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        const std::string lyric = c.Lyric.empty() ? "" : "<lyric><text>" + c.Lyric + "</text></lyric>";
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise><work><work-title>" + c.Title
            + "</work-title></work><identification><creator type=\"composer\">" + c.Composer + "</creator></identification>"
            "<part-list><score-part id=\"P1\"><part-name>" + c.PartName + "</part-name></score-part></part-list>"
            "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes><note><pitch><step>C</step>"
            "<octave>4</octave></pitch><duration>4</duration>" + lyric + "</note></measure></part></score-partwise>";
        ASSERT_TRUE(Import(xml));
        EXPECT_EQ(CurrentWork().Header.Title, c.WorkTitle);
        EXPECT_EQ(CurrentWork().Header.Composer, c.WorkComposer);
        EXPECT_EQ(VoiceList()[0]->Header.Name, c.VoiceName);
        EXPECT_EQ(VoiceList()[0]->Header.InstrumentName, c.InstrumentName);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::TextReplaced), c.Replaced) << ImportLosses().Text();
        EXPECT_EQ(ImportLosses().Count(TImportLoss::TextTooLong), c.Cut) << ImportLosses().Text();
    }
}

// A part name or abbreviation the file marks as not printed names the
// voice but stands at no staff; a printed one stands there.
TEST_F(MusicXmlScoreInfoTest, ANameMarkedAsNotPrintedStandsAtNoStaff)
{
    const struct {
        const char* PartName;
        const char* Abbreviation;
        std::string InstrumentName, ShortName;
    } cases[] = {
        { "<part-name print-object=\"no\">Shakuhachi</part-name>", "<part-abbreviation>Sh.</part-abbreviation>", "",
            "Sh." },
        { "<part-name>Shakuhachi</part-name>", "<part-abbreviation print-object=\"no\">Sh.</part-abbreviation>",
            "Shakuhachi", "" },
        { "<part-name print-object=\"yes\">Shakuhachi</part-name>", "", "Shakuhachi", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PartName);
        test::ResetModelForTest();
        CurrentWork().ParameterSet = DefaultParameterSet();
        const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise><part-list>"
                                            "<score-part id=\"P1\">")
            + c.PartName + c.Abbreviation
            + "</score-part></part-list><part id=\"P1\">" + Measure(1) + "</part></score-partwise>";
        ASSERT_TRUE(Import(xml));
        EXPECT_EQ(VoiceList()[0]->Header.Name, "Shakuhachi");
        EXPECT_EQ(VoiceList()[0]->Header.InstrumentName, c.InstrumentName);
        EXPECT_EQ(VoiceList()[0]->Header.ShortName, c.ShortName);
    }
}

} // namespace
} // namespace mvd
