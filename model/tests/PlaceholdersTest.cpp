/*
 * Tests how header and footer placeholders expand into values from the work, its voices, its
 * layouts, the clock and the file path, in plain text streams and in RTF documents. It also covers
 * how older '#' lines convert to current placeholders and how an RTF document is summed up as
 * plain text. The fixture fills the work header, two voices and one layout, and pins the
 * placeholder clock so that date and time come out the same on every run. Expand copies a string
 * into bytes, runs ExpandHeaderFooterPlaceholders for one layout and page, and reads the bytes
 * back.
 */
#include "Placeholders.h"

#include "Layout.h"
#include "ModelTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

// Handed to SetPlaceholderClock so <DATUM> and <ZEIT> expand to one known instant instead of the
// current time.
TPlaceholderTime FixedTime()
{
    return { 2026, 3, 7, 9, 5 };
}

// Copies byte for byte, so a single-byte character such as \xE4 stays one byte in the document.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Two voices; the only layout shows the second voice on the first staff of
// the sheet its first system line uses.
class PlaceholdersTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // TearDown clears the clock again, so later tests never see this fixed time.
        SetPlaceholderClock(FixedTime);
        TWorkHeader& h = WorkHeader();
        h.Title = "Lied";
        h.Composer = "Komponistin";
        h.Arranger = "Bearbeiter";
        h.Setter = "Setzer";
        h.Number = "Nr. 7";
        h.Instrumentation = "Chor";
        h.FilePath = "/home/u/Noten/Lied.mvd";
        // Voice 1, not voice 0, carries the instrument name and both verses; the layout added
        // below shows voice 1, so <STIMME> gives Alt and <INSTRUMENT> gives Stimme.
        AddVoice(1)->Header.Name = "Sopran";
        TVoice* alto = AddVoice(1);
        alto->Header.Name = "Alt";
        alto->Header.InstrumentName = "Stimme";
        alto->Verses = { "Erste Strophe", "Zweite Strophe" };
        AddLayout("Partitur", 1);
    }

    void TearDown() override
    {
        SetPlaceholderClock(nullptr);
        ModelTest::TearDown();
    }

    // Builds a sheet use with id 1 and a system line whose only bar entry points at that sheet. A
    // negative voiceOnFirstStaff leaves the sheet without any staff.
    static void AddLayout(const std::string& name, int voiceOnFirstStaff)
    {
        TLayout* layout = LayoutList().Add(std::make_unique<TLayout>());
        layout->LayoutName = name;
        auto sheet = std::make_unique<TSystemDef>();
        sheet->Id = 1;
        if (voiceOnFirstStaff >= 0)
            sheet->Staves.Add(std::make_unique<TStaffEntry>())->Voice = voiceOnFirstStaff;
        layout->Items.Add(std::make_unique<TLayoutItem>(TLayoutItem { ItemSheetUse, std::move(sheet) }));
        TBarEntry entry;
        entry.SheetId = 1;
        TSystemLine line;
        line.BarEntries.push_back(entry);
        layout->Items.Add(std::make_unique<TLayoutItem>(TLayoutItem { ItemSystemLine, std::move(line) }));
    }

    // With the default page 3, both <seite> and <SEITE> expand to 3 in the cases below.
    static std::string Expand(const std::string& text, int layout = 0, int page = 3)
    {
        std::vector<uint8_t> document = Bytes(text);
        ExpandHeaderFooterPlaceholders(document, layout, page);
        return Text(document);
    }
};

// Per the cases, in <STR2,m> the 2 names the second voice, m=2 gives its first verse and m=3 its
// second. m=1, m=4, voice 0 or 3, and a missing verse number stay as written. Case and a blank
// before '>' do not matter. In <<WERK> only the inner pair expands, which gives <Lied.
TEST_F(PlaceholdersTest, PlainStreamTakesEveryPlaceholderOfTheTable)
{
    const struct {
        const char* Input;
        const char* Expected;
    } cases[] = {
        { "Seite <seite> von <SEITE>", "Seite 3 von 3" },
        { "<WERK>|<Komponist>|<BEARBEITER>|<SETZER>|<NUMMER>|<BESETZUNG>",
            "Lied|Komponistin|Bearbeiter|Setzer|Nr. 7|Chor" },
        { "<DATEIPFAD>|<DATEI>|<PFAD>", "/home/u/Noten/Lied.mvd|Lied.mvd|/home/u/Noten/" },
        { "<DATUM> <ZEIT>", "07.03.2026 09:05" },
        { "<LAYOUT>: <STIMME> (<INSTRUMENT>)", "Partitur: Alt (Stimme)" },
        { "<STR2,3>", "Zweite Strophe" },
        { "<str2,2 >", "Erste Strophe" },
        { "<STR2,1>", "<STR2,1>" },
        { "<STR2,4>", "<STR2,4>" },
        { "<STR3,2>", "<STR3,2>" },
        { "<STR0,2>", "<STR0,2>" },
        { "<STR2>", "<STR2>" },
        { "<ABC> a < b", "<ABC> a < b" },
        { "<<WERK>", "<Lied" },
        { "<WERK", "<WERK" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.Input), c.Expected) << c.Input;
}

TEST_F(PlaceholdersTest, LayoutPlaceholdersNeedALayoutWithAStaff)
{
    // Layout -1 leaves the three layout placeholders as written, while <WERK> still expands.
    EXPECT_EQ(Expand("<LAYOUT><STIMME><INSTRUMENT><WERK>", -1), "<LAYOUT><STIMME><INSTRUMENT>Lied");
    AddLayout("Leer", -1);
    // Layout 1 has no staff, so only its name expands.
    EXPECT_EQ(Expand("<LAYOUT><STIMME><INSTRUMENT>", 1), "Leer<STIMME><INSTRUMENT>");
}

TEST_F(PlaceholdersTest, MemoLineSeparatorOfAValueBreaksTheLine)
{
    // The \x85 inside a value becomes \r in a plain stream and \par plus a blank in RTF.
    WorkHeader().Title = "Zeile 1\x85Zeile 2";
    EXPECT_EQ(Expand("<WERK>!"), "Zeile 1\rZeile 2!");
    EXPECT_EQ(Expand("{\\rtf1 <WERK>!}"), "{\\rtf1 Zeile 1\\par Zeile 2!}");
}

// Candidates are gathered from the document before any is replaced.
TEST_F(PlaceholdersTest, ValueHoldingAPlaceholderIsExpandedOnlyWhenTheDocumentHasIt)
{
    WorkHeader().Title = "<SEITE>";
    EXPECT_EQ(Expand("<WERK> <SEITE>"), "3 3");
    // The document held no <SEITE>, so the one brought in by the title stays as it is.
    EXPECT_EQ(Expand("<WERK>"), "<SEITE>");
}

TEST_F(PlaceholdersTest, RtfDocumentIsExpandedInItsTextOnly)
{
    WorkHeader().Title = "A{B}\\C \xE4";
    const struct {
        const char* Input;
        const char* Expected;
    } cases[] = {
        { "{\\rtf1\\ansi{\\fonttbl{\\f0 <WERK>;}}\\f0\\fs24 Seite <SEITE>\\par <WERK>\\par}",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 <WERK>;}}\\f0\\fs24 Seite 3\\par A\\{B\\}\\\\C \\'e4\\par}" },
        // A control word without its blank gets one before the new text.
        { "{\\rtf1{\\b<seite>}}", "{\\rtf1{\\b 3}}" },
        // Formatting inside a placeholder splits it: nothing to expand.
        { "{\\rtf1 <SEI{\\b TE}>}", "{\\rtf1 <SEI{\\b TE}>}" },
        // Untouched runs keep their bytes, escapes and line breaks included.
        { "{\\rtf1 gr\\'fc\r\n\\'df <SEITE>}", "{\\rtf1 gr\\'fc\\'df 3}" },
        { "{\\rtf1 gr\\'fc\\'df\\par <SEITE>}", "{\\rtf1 gr\\'fc\\'df\\par 3}" },
        { "{\\rtf1{\\*\\generator <WERK>;}<ABC>}", "{\\rtf1{\\*\\generator <WERK>;}<ABC>}" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.Input), c.Expected) << c.Input;
    // Reading the result back turns the escapes into the original title and the inner \par into
    // one slash; the final \par adds none.
    EXPECT_EQ(RichTextPlainText(Bytes(Expand(cases[0].Input))), "Seite 3/A{B}\\C \xE4");
}

TEST_F(PlaceholdersTest, StreamReplacementIgnoresCaseAndLongPlaceholders)
{
    std::string text = "xx<Seite>yy<SEITE>";
    // The lowercase placeholder matches both spellings, and \x85 turns into \r.
    ExpandPlaceholdersInStream("<seite>", "5\x85", text);
    EXPECT_EQ(text, "xx5\ryy5\r");

    // A 102-character placeholder is left alone even in a text that is exactly that placeholder.
    // An empty placeholder changes nothing either.
    const std::string longPlaceholder = "<STR1," + std::string(95, ' ') + ">";
    text = longPlaceholder;
    ExpandPlaceholdersInStream(longPlaceholder, "v", text);
    EXPECT_EQ(text, longPlaceholder);
    text = "abc";
    ExpandPlaceholdersInStream("", "v", text);
    EXPECT_EQ(text, "abc");
}

TEST_F(PlaceholdersTest, OlderPlaceholdersTakeTheirCurrentForm)
{
    const struct {
        const char* Line;
        const char* Expected;
    } cases[] = {
        { "#layout", "<LAYOUT>" },
        { "#seite", "<SEITE>" },
        { "#datei", "<DATEI>" },
        { "#werk", "<WERK>" },
        { "#datum", "<DATUM>" },
        { "#zeit", "<ZEIT>" },
        { "#setzer", "<SETZER>" },
        { "#komponist", "<KOMPONIST>" },
        { "#bearbeiter", "<BEARBEITER>" },
        { "#Werk", "#Werk" },
        { "#werk ", "#werk " },
        { "Titel #werk", "Titel #werk" },
        { "", "" },
    };
    // Only a whole line that is exactly one lowercase older form converts. A capital letter, a
    // trailing blank or leading text keeps the line as it is.
    for (const auto& c : cases)
        EXPECT_EQ(ConvertHeaderPlaceholders(c.Line), c.Expected) << c.Line;
}

TEST_F(PlaceholdersTest, PlainTextSummaryPutsOneSlashPerLineBreak)
{
    const struct {
        const char* Document;
        const char* Expected;
    } cases[] = {
        { "{\\rtf1 Titel\\par Untertitel\\par}", "Titel/Untertitel" },
        { "{\\rtf1 Titel\\par Untertitel}", "Titel/Untertitel" },
        { "{\\rtf1 Titel\\par Untertitel\\par\\par}", "Titel/Untertitel/" },
        { "{\\rtf1 Titel\\line Untertitel\\line}", "Titel/Untertitel/" },
        { "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 {\\b "
          "Fett}\\tab ok}",
            "Fett\tok" },
        { "{\\rtf1 \\'c4rger\\endash\\u8364?\\uc0\\u8364 x\\~y}", "\xC4rger\x96\x80\x80x\xA0y" },
        { "{\\rtf1 a\\{b\\}\\\\c}", "a{b}\\c" },
        { "{\\rtf1{\\*\\userprops geheim}{\\pict\\bin3 a}b}sichtbar}", "sichtbar" },
        { "Titel\r\nUntertitel\r\n", "Titel/Untertitel/" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RichTextPlainText(Bytes(c.Document)), c.Expected) << c.Document;
}

} // namespace
} // namespace mvd::test
