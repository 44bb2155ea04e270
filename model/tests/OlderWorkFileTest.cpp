// Works saved before version 14: each record of the older files converted
// into the current model, damaged and foreign files refused, and converted
// works that save and reopen as the same music.
#include "ModelTestSupport.h"
#include "OlderWorkBytes.h"
#include "TestFiles.h"

#include "ChangeDetection.h"
#include "DefaultParameterSet.h"
#include "LayoutItems.h"
#include "MemoryStream.h"
#include "OlderWorkFile.h"
#include "Placeholders.h"
#include "RecordCodecs.h"
#include "Settings.h"
#include "SideFiles.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

#include <unistd.h>

namespace mvd {
namespace {

namespace fs = std::filesystem;
using test::TOldBytes;
using test::TOldFont;
using test::TOldHeader;
using test::TOldLayout;
using test::TOldSheet;
using test::TOldStaff;
using test::TOldVoice;

constexpr int32_t DayOf15March2024 = 45366;

TPlaceholderTime FixedNow()
{
    return { 2024, 3, 15, 18, 0 };
}

// The standard set the tests pass in: the built-in one with a mark.
TParameterSet MarkedStandardSet()
{
    TParameterSet set = DefaultParameterSet();
    set.Stored[1100] = 77;
    set.Stored[1699 + 2] = 0x52; // default page set-up: width 594 (0x252)
    set.Stored[1699 + 3] = 0x02;
    return set;
}

// An older work in its parts; Bytes() lays them out as the file holds them.
struct TOldWork {
    TOldHeader Header;
    std::vector<TOldVoice> Voices { TOldVoice {} };
    TOldSheet Concept { .Staves = { TOldStaff {} } };
    std::vector<std::pair<TOldLayout, TOldBytes>> Layouts;
    std::vector<std::pair<int, TOldFont>> Fonts;
    std::vector<TOldBytes> Records { TOldBytes {} }; // per voice, without its end
    bool WithMarker = true;
    bool WithVoiceEnds = true;

    std::vector<uint8_t> Bytes() const
    {
        TOldBytes b;
        TOldHeader h = Header;
        h.Voices = static_cast<int>(Voices.size());
        h.Layouts = static_cast<int>(Layouts.size());
        h.Fonts = static_cast<int>(Fonts.size());
        test::AppendOldHeader(b, h);
        for (const TOldVoice& v : Voices)
            test::AppendOldVoiceHeader(b, v);
        test::AppendOldSheet(b, Concept);
        for (const auto& [record, items] : Layouts) {
            TOldLayout l = record;
            l.ItemBytes = items.Size();
            test::AppendOldLayoutRecord(b, l);
        }
        for (const auto& [record, items] : Layouts)
            b.Append(items.Data);
        for (const auto& [id, font] : Fonts)
            test::AppendOldFontEntry(b, id, font);
        if (WithMarker)
            test::AppendOldVoicesMarker(b);
        for (const TOldBytes& voice : Records) {
            b.Append(voice.Data);
            if (WithVoiceEnds)
                test::AppendOldVoiceEnd(b);
        }
        return b.Data;
    }
};

bool Load(const std::vector<uint8_t>& bytes, TWork& work, const TParameterSet& standard = MarkedStandardSet())
{
    TMemoryStream s(bytes);
    return LoadWork(work, s, true, standard);
}

// Writes the work in the current format and reads it into another.
bool SaveAndReopen(TWork& from, TWork& into)
{
    TMemoryStream s;
    WriteWork(from, s, false);
    s.Position = 0;
    return LoadWork(into, s, true);
}

// A work whose one voice holds the given records in its first bar.
std::vector<uint8_t> OneBarWork(const std::function<void(TOldBytes&)>& records, int version = 12, int notation = 0)
{
    TOldWork old;
    old.Header.Version = version;
    old.Voices[0].Notation = notation;
    old.Fonts = { { 1, TOldFont {} }, { 2, TOldFont { .Name = "Times" } } };
    test::AppendOldBar(old.Records[0], 0);
    records(old.Records[0]);
    return old.Bytes();
}

class OlderWorkFile : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        SetPlaceholderClock(FixedNow);
    }
    void TearDown() override
    {
        SetPlaceholderClock(nullptr);
        test::ModelTest::TearDown();
    }

    // The elements of the first bar after loading the records.
    TBar* FirstBar(const std::function<void(TOldBytes&)>& records, int version = 12, int notation = 0)
    {
        m_work = std::make_unique<TWork>();
        EXPECT_TRUE(Load(OneBarWork(records, version, notation), *m_work));
        m_scope.emplace(*m_work);
        return m_work->VoiceList.Count() > 0 && m_work->VoiceList[0]->Bars.Count() > 0
            ? m_work->VoiceList[0]->Bars[0]
            : EmptyBar;
    }

    std::unique_ptr<TWork> m_work;
    std::optional<TActiveWorkScope> m_scope;
};

// ---- header, voice headers, layout records ---------------------------------

TEST_F(OlderWorkFile, AVersionNineHeaderTakesTheOlderPathAndIsDatedToday)
{
    TOldWork old;
    old.Header.Version = 9;
    old.Header.Title = "Alte Weise";
    old.Header.SaveCounter = 41;
    old.Header.PlayRepeats = 1;
    old.Header.RememberDialogPages = 1;
    old.Header.PercussionCount = 12;
    old.Header.SubVersion = 6;
    old.Header.CursorVoice = 1;
    old.Header.LastLayout = 2;
    old.Header.CursorElement = 3;
    TWork work;
    ASSERT_TRUE(Load(old.Bytes(), work));
    const TWorkHeader& h = work.Header;
    EXPECT_EQ(h.Title, "Alte Weise");
    EXPECT_EQ(h.Arranger, "Bearbeiter");
    EXPECT_EQ(h.Number, "Nr. 7");
    EXPECT_EQ(h.Instrumentation, "Chor");
    EXPECT_EQ(h.Comment, "Kommentar");
    EXPECT_EQ(h.MusicFont, "Orvillo");
    EXPECT_EQ(h.DateCreated, DayOf15March2024);
    EXPECT_EQ(h.DateSaved, DayOf15March2024);
    EXPECT_EQ(h.WorkFileVersion, 9);
    EXPECT_EQ(h.SubVersion, 8);
    EXPECT_EQ(h.FixedWords, (std::array<uint16_t, 6> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(h.PercussionCount, 12);
    EXPECT_EQ(h.PercussionEntries[39], 40);
    EXPECT_EQ(h.PlayRepeats, 1);
    EXPECT_EQ(h.HeaderBytesA, (std::array<uint8_t, 2> { 5, 6 }));
    EXPECT_EQ(h.HeaderValuesA, (std::array<uint16_t, 2> { 700, 701 }));
    EXPECT_EQ(h.HeaderBytesB, (std::array<uint8_t, 3> { 7, 8, 9 }));
    EXPECT_EQ(h.RememberDialogPages, 1);
    EXPECT_EQ(h.HeaderValue32, 123456);
    EXPECT_EQ(h.SaveCounter, 41);
    EXPECT_EQ(h.SettingsValue1, 2);
    EXPECT_EQ(h.SettingsValue2, 3);
    EXPECT_EQ(h.HeaderValues[20], 20);
    EXPECT_EQ(h.ViewSettings.Switches, (std::array<uint8_t, 4> { 1, 0, 1, 0 }));
    EXPECT_EQ(h.CursorVoice, 1);
    EXPECT_EQ(h.LastLayout, 2);
    EXPECT_EQ(h.CursorElement, 3);
    EXPECT_EQ(h.CursorBar, 0);
    EXPECT_EQ(h.DisplayValue1, 0); // the header is cleared first
    EXPECT_EQ(h.FilePath, "");
}

TEST_F(OlderWorkFile, HeaderRulesByVersionAndSubVersion)
{
    struct Case {
        int version, subVersion, zoom, value15, value16;
        uint8_t wantVersion;
        bool fixedWordsReplaced;
        int wantZoom, wantValue15, wantValue16, wantCursorVoice, wantFonts;
    };
    // Version 6 ends as 7 and reads no fonts; below 8 the six fixed words
    // are replaced; below sub-version 5 the cursor starts at the top.
    const Case cases[] = {
        { 6, 7, 100, 3, 1, 7, true, 100, 3, 1, 1, 0 },
        { 7, 4, 20, 9, 0x85, 7, true, 100, 6, 0x82, 0, 2 },
        { 8, 5, 450, -2, 2, 8, false, 450, 0, 2, 1, 2 },
        { 12, 7, 451, 6, 3, 12, false, 100, 6, 2, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TOldWork old;
        old.Header.Version = c.version;
        old.Header.SubVersion = c.subVersion;
        old.Header.Zoom = c.zoom;
        old.Header.HeaderValue15 = c.value15;
        old.Header.HeaderValue16 = c.value16;
        old.Header.CursorVoice = 1;
        old.Fonts = { { 1, TOldFont {} } };
        TWork work;
        ASSERT_TRUE(Load(old.Bytes(), work));
        const TWorkHeader& h = work.Header;
        EXPECT_EQ(h.WorkFileVersion, c.wantVersion);
        EXPECT_EQ(h.FixedWords == (std::array<uint16_t, 6> { 185, 233, 55, 10, 2466, 0 }), c.fixedWordsReplaced);
        EXPECT_EQ(h.ViewSettings.Zoom, c.wantZoom);
        EXPECT_EQ(h.HeaderValues[14], c.wantValue15);
        EXPECT_EQ(h.HeaderValues[15], c.wantValue16);
        EXPECT_EQ(h.CursorVoice, c.wantCursorVoice);
        EXPECT_EQ(h.FontTable.size(), static_cast<size_t>(c.wantFonts)); // one entry and its copy
        EXPECT_EQ(h.SubVersion, 8);
    }
}

TEST_F(OlderWorkFile, VoiceHeadersAndLayoutRecords)
{
    TOldWork old;
    old.Header.Version = 11;
    old.Header.SubVersion = 8; // the layout's items are read
    old.Voices = { TOldVoice { .Name = "Sopran", .Notation = 3, .TemplatePlusOne = 0, .Minutes = { 2, 2000, -1 } },
        TOldVoice { .Name = "Alt", .Notation = 1, .TemplatePlusOne = 1, .Program = 53 } };
    old.Records = { TOldBytes {}, TOldBytes {} };
    old.Layouts = { { TOldLayout { .Name = "Partitur", .Zoom = 75 }, TOldBytes {} } };
    TWork work;
    ASSERT_TRUE(Load(old.Bytes(), work));
    ASSERT_EQ(work.VoiceList.Count(), 2);
    const TVoiceHeader& s = work.VoiceList[0]->Header;
    EXPECT_EQ(s.Name, "Sopran");
    EXPECT_EQ(s.Composer, "Komponist");
    EXPECT_EQ(s.NotationKind, 3);
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Pan, 64);
    EXPECT_EQ(s.Settings1, (std::array<int32_t, 2> { 11, 12 }));
    EXPECT_EQ(s.DateCreated, 40000);
    EXPECT_EQ(s.DateChanged, 40001);
    EXPECT_EQ(s.ShortName, "St.");
    EXPECT_EQ(s.TemplateVoice, -1);
    EXPECT_EQ(s.Byte14, 9);
    EXPECT_EQ(s.Words14, (std::array<uint16_t, 3> { 21, 22, 23 }));
    EXPECT_EQ(s.OwnIndex, 0); // the list position, not the stored 77
    EXPECT_EQ(s.InstrumentName, "Instrument");
    EXPECT_EQ(s.PlaybackState, 1);
    EXPECT_EQ(s.Byte15, 13);
    EXPECT_EQ(s.NoteEntrySeconds, 120);
    EXPECT_EQ(s.OtherModeSeconds, 65535);
    EXPECT_EQ(s.PauseSeconds, 0);
    EXPECT_EQ(s.Colours, (std::array<uint32_t, 8> {}));
    const TVoiceHeader& a = work.VoiceList[1]->Header;
    EXPECT_EQ(a.TemplateVoice, 0);
    EXPECT_EQ(a.MidiProgram, 53);
    EXPECT_EQ(a.OwnIndex, 1);

    ASSERT_EQ(work.LayoutList.Count(), 1);
    const TLayout& l = *work.LayoutList[0];
    EXPECT_EQ(l.LayoutName, "Partitur");
    EXPECT_EQ(l.ZoomPercent, 75);
    EXPECT_EQ(l.EditSeconds, 3600);
    EXPECT_DOUBLE_EQ(l.CreatedTime, DayOf15March2024 + 0.75);
    EXPECT_DOUBLE_EQ(l.ChangedTime, DayOf15March2024 + 0.75);
    EXPECT_EQ(l.LayoutComment, "Kommentar");
    EXPECT_EQ(l.Value227, 80);
    EXPECT_EQ(l.LayoutText, "Text");
    EXPECT_EQ(l.SeparateOffsets, 1);
    EXPECT_EQ(l.Bytes417, (std::array<uint8_t, 6> { 0, 0, 1, 6, 0, 1 }));
    EXPECT_EQ(l.ScrollX, 0);
    EXPECT_EQ(l.ScrollY, 0);

    // Before version 11 the notation byte is not yet one.
    old.Header.Version = 10;
    TWork older;
    ASSERT_TRUE(Load(old.Bytes(), older));
    EXPECT_EQ(older.VoiceList[0]->Header.NotationKind, 0);
}

// ---- layout sheets ------------------------------------------------------------

// The sheet as the reader converts it; the stream must end with it.
TSystemDef ReadSheet(const TOldSheet& sheet, int layoutIndex, TOlderSheetSizeTable& table)
{
    TOldBytes b;
    test::AppendOldSheet(b, sheet);
    TMemoryStream s(b.Data);
    TSystemDef read;
    ReadSystemDefOld(s, read, layoutIndex, table);
    EXPECT_EQ(s.Remaining(), 0u);
    return read;
}

TEST_F(OlderWorkFile, SheetStavesTakeTheirJoinsFromTheOlderSettings)
{
    // One staff per older join setting 0..13: the bracket and brace codes
    // it stands for (1 starts here, 2 ends here, 3 this staff alone).
    const int bracket[14] = { 0, 0, 0, 1, 0, 2, 1, 2, 0, 3, 1, 3, 2, 0 };
    const int brace[14] = { 0, 0, 1, 0, 2, 0, 1, 2, 3, 0, 3, 1, 3, 2 };
    TOldSheet sheet;
    for (int g = 0; g < 14; ++g)
        sheet.Staves.push_back(TOldStaff { .VoicePlusOne = g + 1, .Join = g });
    TOlderSheetSizeTable table;
    table.fill(-1);
    const TSystemDef read = ReadSheet(sheet, -1, table);
    ASSERT_EQ(read.Staves.Count(), 14);
    for (int g = 0; g < 14; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(read.Staves[g]->Voice, g);
        EXPECT_EQ(read.Staves[g]->Flags[0], bracket[g]);
        EXPECT_EQ(read.Staves[g]->Flags[1], brace[g]);
        EXPECT_EQ(read.Staves[g]->Flags[2], 0);
        EXPECT_EQ(read.Staves[g]->Flags[5], 0);
    }

    // A bracket or brace over the whole system, by the sheet's older
    // bracket byte (3, 2) or its sixth setting (4, 3): from the first staff
    // to the last, around a lone staff alone.
    struct Case {
        int joinByte, sixth, staves;
        size_t flag;
        std::vector<int> codes;
    };
    const Case cases[] = {
        { 3, 0, 3, 0, { 1, 7, 2 } },
        { 2, 0, 3, 1, { 1, 7, 2 } },
        { 3, 0, 1, 0, { 3 } },
        { 0, 4, 3, 0, { 1, 7, 2 } },
        { 0, 3, 2, 1, { 1, 2 } },
        { 0, 3, 1, 1, { 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.joinByte << " " << c.sixth << " " << c.staves);
        TOldSheet whole;
        whole.JoinByte = c.joinByte;
        whole.SixthSetting = c.sixth;
        for (int i = 0; i < c.staves; ++i)
            whole.Staves.push_back(TOldStaff { .Join = 7 }); // both end here, unless the system says so
        const TSystemDef ww = ReadSheet(whole, -1, table);
        for (int i = 0; i < c.staves; ++i) {
            const int want = c.codes[static_cast<size_t>(i)] == 7 ? 2 : c.codes[static_cast<size_t>(i)];
            EXPECT_EQ(ww.Staves[i]->Flags[c.flag], want) << i;
            EXPECT_EQ(ww.Staves[i]->Flags[2], c.joinByte != 0 ? 1 : 0) << i;
        }
        EXPECT_EQ(ww.SettingBytesA, (std::array<uint8_t, 2> {}));
        EXPECT_EQ(ww.ClefAtLineStart, 1); // not the older bracket byte
        EXPECT_EQ(ww.KeyAtLineStart, 1);
    }
}

TEST_F(OlderWorkFile, SheetDistancesSettingsAndClosingText)
{
    // Older entries stored the distance towards the next staff; a staff
    // without one above it stands ten line heights down.
    struct Case {
        std::vector<int> distances, lineHeights, want;
    };
    const Case cases[] = {
        { { 600, 600, 600 }, { 20, 20, 20 }, { 200, 600, 600 } },
        { { 0, 500 }, { 20, 30 }, { 200, 300 } },
        { { -5, 0, 700 }, { 10, 20, 25 }, { 100, 195, 250 } },
    };
    for (const Case& c : cases) {
        TOldSheet sheet;
        for (size_t i = 0; i < c.distances.size(); ++i)
            sheet.Staves.push_back(TOldStaff { .Distance = c.distances[i], .LineHeight = c.lineHeights[i] });
        TOlderSheetSizeTable table;
        const TSystemDef read = ReadSheet(sheet, -1, table);
        std::vector<int> got;
        for (const auto& staff : read.Staves)
            got.push_back(staff->Distance);
        EXPECT_EQ(got, c.want);
    }

    TOldSheet sheet;
    sheet.RestStaves = 1;
    sheet.FifthSetting = 1;
    sheet.NameAlignment = 3;
    sheet.Closing = std::string(58, 'x');
    sheet.Staves = { TOldStaff { .LineHeight = 25 }, TOldStaff {} };
    sheet.Staves[1].Sizes[3] = 0xFFF6; // a negative size
    TOlderSheetSizeTable table;
    table.fill(-1);
    const TSystemDef read = ReadSheet(sheet, 4, table);
    EXPECT_EQ(read.BarNumberValue1, 10);
    EXPECT_EQ(read.BarNumberValue2, 20 + 25); // the first staff's line height added
    EXPECT_EQ(read.Setting8, 40);
    EXPECT_EQ(read.SettingByte1, 3 * 17);
    EXPECT_EQ(read.RestStaves, 0);
    EXPECT_EQ(read.SettingBytesB[0], 0);
    EXPECT_EQ(read.Staves[0]->Flags[3], 1);
    EXPECT_EQ(read.Description, std::string(53, 'x'));
    EXPECT_EQ(read.Margin1, 0);
    EXPECT_EQ(read.Margin2, 0);
    EXPECT_EQ(read.StaffCount, 2);
    EXPECT_EQ(table[3], 4);
    EXPECT_EQ(table[2], -1);

    const TSystemDef plain = ReadSheet(TOldSheet {}, -1, table);
    EXPECT_EQ(plain.SettingBytesB[0], 2);
    EXPECT_EQ(plain.Staves.Count(), 0);
}

TEST_F(OlderWorkFile, AStaffCountAboveTheSlotsKeepsAllThirtyNine)
{
    TOldWork old;
    old.Concept.StaffCountOverride = 50;
    old.Header.Version = 12;
    TWork work;
    ASSERT_TRUE(Load(old.Bytes(), work)); // the voices after the sheet are read in place
    EXPECT_EQ(work.ConceptSystemDef.Staves.Count(), 39);
    EXPECT_EQ(work.VoiceList.Count(), 1);
}

TEST_F(OlderWorkFile, TheConceptSheetGetsTheConceptViewsSettings)
{
    TOldWork old;
    old.Concept.Density = 30;
    old.Concept.Staves[0].Sizes = { 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50 };
    TWork work;
    ASSERT_TRUE(Load(old.Bytes(), work));
    const TSystemDef& sheet = work.ConceptSystemDef;
    EXPECT_EQ(sheet.NoteDensity, 50);
    EXPECT_EQ(sheet.BarNumberValue1, 50);
    EXPECT_EQ(sheet.BarNumberValue2, 65);
    EXPECT_EQ(sheet.BarNumberByte1, 0);
    EXPECT_EQ(sheet.SheetOptions[12], 0x06);
    ASSERT_EQ(sheet.Staves.Count(), 1);
    EXPECT_EQ(sheet.Staves[0]->Sizes[11], 100);
    EXPECT_EQ(sheet.Staves[0]->Sizes[12], 50);
    EXPECT_EQ(sheet.Staves[0]->CueSize, 60);
    EXPECT_EQ(sheet.Staves[0]->Voice, 0);
}

// The concept view puts its first staff at that staff's distance: the
// converted one takes the room the older sheet kept above the system, so
// that its top is not cut off; a larger converted distance stays, and the
// staves below keep theirs. Layout sheets keep the converted distances.
TEST_F(OlderWorkFile, TheConceptViewsFirstStaffKeepsTheRoomAboveTheSystem)
{
    struct Case {
        int above, lineHeight;
        std::vector<int> want;
    };
    const Case cases[] = { { 550, 20, { 550, 600 } }, { 100, 20, { 200, 600 } }, { 550, 70, { 700, 600 } } };
    for (const Case& c : cases) {
        TOldWork old;
        old.Concept.DistanceAbove = c.above;
        old.Concept.Staves = { TOldStaff { .LineHeight = c.lineHeight }, TOldStaff { .VoicePlusOne = 1 } };
        TWork work;
        ASSERT_TRUE(Load(old.Bytes(), work)) << c.above;
        std::vector<int> got;
        for (const auto& staff : work.ConceptSystemDef.Staves)
            got.push_back(staff->Distance);
        EXPECT_EQ(got, c.want) << c.above << ", line height " << c.lineHeight;
    }
    TOldSheet sheet;
    sheet.Staves = { TOldStaff {} };
    TOlderSheetSizeTable table;
    EXPECT_EQ(ReadSheet(sheet, 0, table).Staves[0]->Distance, 200);
}

// ---- layout items --------------------------------------------------------------

std::string DocumentText(const TLayoutItem& item)
{
    const auto* block = item.As<TTextBlockPlacement>();
    return block ? std::string(block->Document.begin(), block->Document.end()) : std::string();
}

TEST_F(OlderWorkFile, OlderItemsAreReadByByteCountAndConverted)
{
    TOldBytes items;
    test::AppendOldPageSetup(items, 600, 840, 0);
    test::AppendOldIndent(items, 50, 30, false);
    test::AppendOldSystemLine(items, 13, { { 1, 0, 40, 1 }, { 1, 1, 44, 2 } });
    items.Byte(3); // no such kind: one byte of nothing
    test::AppendOldPageBreak(items);
    test::AppendOldTemplateHeader(items, "Vorlage", "Beschreibung");
    test::AppendOldPageText(items, "Seite", 3, 2, 5, 1, TOldFont { .Size = -10, .Name = "Arial" });
    test::AppendOldTextBlock(items,
        { .Font = { .Size = -12, .Name = "Times", .Bold = true }, .Alignment = 4, .SpaceBefore = 125,
            .SpaceAfter = 135, .Text = "#werk\r\nUntertitel #werk\r\n#seite" });
    test::TOldTextBlock unspaced;
    unspaced.LineSpacing = 0;
    unspaced.Text = "ohne Abstand";
    test::AppendOldTextBlock(items, unspaced);
    test::AppendOldPlainText(items, std::string(15010, 'a'));
    test::AppendOldPageBreak(items);
    TOldSheet sheet;
    sheet.Id = 2;
    sheet.Staves = { TOldStaff {}, TOldStaff {}, TOldStaff {} };
    test::AppendOldSheetItem(items, sheet);

    TOldWork old;
    old.Header.Title = "Lied";
    old.Layouts = { { TOldLayout {}, items } };
    TWork work;
    ASSERT_TRUE(Load(old.Bytes(), work));
    const TLayout& layout = *work.LayoutList[0];
    std::vector<int> kinds;
    for (const auto& item : layout.Items)
        kinds.push_back(item->Kind);
    // The default indent stays in front; the default page set-up went when
    // one was read.
    EXPECT_EQ(kinds, (std::vector<int> { 4, 0, 4, 2, 9, 6, 15, 15, 15, 1, 9, 13 }));
    EXPECT_EQ(layout.PageBreakCount, 2);
    const auto* indent = layout.Items[0]->As<TIndentItem>();
    EXPECT_EQ(indent->Permanent, 1);
    EXPECT_EQ(indent->Left, 0);
    const auto* page = layout.Items[1]->As<TPageSetup>();
    EXPECT_EQ(page->PageWidth, 600);
    EXPECT_EQ(page->FirstPage, 1);
    EXPECT_EQ(layout.Items[2]->As<TIndentItem>()->Left, 50);
    const auto* line = layout.Items[3]->As<TSystemLine>();
    EXPECT_EQ(line->LineEnd, 13);
    EXPECT_TRUE(line->StaffEntries.empty());
    ASSERT_EQ(line->BarEntries.size(), 2u);
    EXPECT_EQ(line->BarEntries[1].Bar, 1);
    EXPECT_EQ(line->BarEntries[1].NaturalWidth, 44);
    EXPECT_EQ(line->BarEntries[1].BarsCovered, 2);
    EXPECT_EQ(line->BarEntryCount, 2);
    const auto* header = layout.Items[5]->As<TTemplateHeader>();
    EXPECT_EQ(header->Name, "Vorlage");
    EXPECT_EQ(header->Description, "Beschreibung");
    const auto* pageText = layout.Items[6]->As<TTextBlockPlacement>();
    EXPECT_EQ(pageText->Flags, 3);
    EXPECT_EQ(pageText->FirstPage, 2);
    EXPECT_EQ(pageText->LastPage, 5);
    EXPECT_NE(DocumentText(*layout.Items[6]).find("{\\qr Seite\\par}"), std::string::npos);
    // One centred bold paragraph per line, each line in its current form.
    const std::string text = DocumentText(*layout.Items[7]);
    EXPECT_NE(text.find("\\fs24 {\\qc {\\b <WERK>\\par Untertitel #werk\\par <SEITE>\\par}"), std::string::npos) << text;
    const auto* block = layout.Items[7]->As<TTextBlockPlacement>();
    EXPECT_EQ(block->SpaceBefore, 12);
    EXPECT_EQ(block->SpaceAfter, 14);
    EXPECT_EQ(block->FixedHeightFlag, 0);
    const auto* flat = layout.Items[8]->As<TTextBlockPlacement>();
    EXPECT_EQ(flat->FixedHeightFlag, 1);
    EXPECT_EQ(flat->FixedHeight, 0);
    EXPECT_EQ(layout.Items[9]->As<std::string>()->size(), OlderItemTextLimit);
    const TSystemDef* read = layout.Items[11]->Sheet();
    EXPECT_EQ(read->Id, 2);
    EXPECT_EQ(read->Staves.Count(), 3);
    EXPECT_EQ(read->SheetOptions[12], 0x06);
}

TEST_F(OlderWorkFile, LayoutsWithoutItemsAndItemsAcrossTheirCount)
{
    // Below sub-version 8, one layout whose counter is 0 has no items at all.
    TOldWork old;
    old.Header.SubVersion = 7;
    old.Layouts = { { TOldLayout {}, TOldBytes {} } };
    TWork none;
    ASSERT_TRUE(Load(old.Bytes(), none));
    EXPECT_EQ(none.LayoutList[0]->Items.Count(), 0);
    EXPECT_EQ(none.LayoutList[0]->ScrollX, 40);
    // From sub-version 8 it gets the standard page set-up and indent.
    old.Header.SubVersion = 8;
    TWork two;
    ASSERT_TRUE(Load(old.Bytes(), two));
    ASSERT_EQ(two.LayoutList[0]->Items.Count(), 2);
    EXPECT_EQ(two.LayoutList[0]->Items[0]->As<TPageSetup>()->PageWidth, 594);

    // An item that runs past the layout's byte count makes the file damaged.
    TOldBytes items;
    test::AppendOldIndent(items, 1, 2, true);
    std::vector<uint8_t> bytes;
    {
        TOldWork cut;
        cut.Layouts = { { TOldLayout {}, items } };
        bytes = cut.Bytes();
    }
    // The counter of the one layout record (header, voice, sheet, then
    // offset 215 of the record) says one byte less.
    const size_t counter = OlderWorkHeaderSize + OlderVoiceHeaderSize + 2466 + 215;
    ASSERT_EQ(bytes[counter], items.Size());
    --bytes[counter];
    TWork damaged;
    EXPECT_FALSE(Load(bytes, damaged));
}

// ---- the record stream of a voice -------------------------------------------

TEST_F(OlderWorkFile, BarRecordsAndTheTimeSignatureTheyTakeOver)
{
    TOldWork old;
    TOldBytes& r = old.Records[0];
    test::AppendOldRecord(r, { 120, 1, 2, 3, 4, 5, 6, 7, 8, 9 }); // filler
    test::AppendOldNote(r, 20, 1, 4); // before the first bar: refers to nothing
    test::AppendOldTimeSignature(r, 3, 4);
    // b1 b2 = 1, clef 2, key 10 with transposition 7 - 6, end barline 3 with
    // top bits 3, spacing 7 with top bits 1, number 12, flags 5 and 8 / 8.
    test::AppendOldRecord(r, { 1, 0, 1, 2, 0x7A, 0xC3, 0x47, 0, 12, 0x0D });
    test::AppendOldBar(r, 1);
    test::AppendOldRecord(r, { 124, 0, 0, 0, 0, 6, 8, 0x81, 1, 0 });
    test::AppendOldBar(r, 2);
    TWork work;
    ASSERT_TRUE(Load(old.Bytes(), work));
    TActiveWorkScope scope(work);
    const TVoice& voice = *work.VoiceList[0];
    ASSERT_EQ(voice.Bars.Count(), 3);
    const TBarHeader& h = voice.Bars[0]->Header;
    EXPECT_EQ(voice.Bars[0]->Elements.Count(), 0);
    EXPECT_EQ(h.Clef, 2);
    EXPECT_EQ(h.Key, 10);
    EXPECT_EQ(h.TranspositionKey, 1);
    EXPECT_EQ(h.EndBarline, 3);
    EXPECT_EQ(h.EndBarlineSpacing[2], 7);
    EXPECT_EQ(h.BarNumber, 12);
    EXPECT_EQ(h.TranspositionFlags, 5);
    EXPECT_EQ(h.NominalLength, 3 * 128 + 32 + 1);
    EXPECT_EQ(h.Numerator, 3);
    EXPECT_EQ(h.Denominator, 4);
    EXPECT_EQ(h.MetreDisplay, 128);
    EXPECT_EQ(h.TextFont, 1);
    // Bars are indexed by their place: the record numbering them 1, 2, 3 agrees.
    EXPECT_EQ(voice.Bars[2]->BarIndex, 2);
    EXPECT_EQ(voice.Bars[1]->Header.Numerator, 6); // the change lands on the bar it follows
    EXPECT_EQ(voice.Bars[1]->Header.MetreDisplay, 0x81);
    EXPECT_EQ(voice.Bars[1]->Header.DenominatorDisplay, 1);
    EXPECT_EQ(voice.Bars[2]->Header.Numerator, 6);
    EXPECT_EQ(voice.Bars[2]->Header.Denominator, 8);
    EXPECT_EQ(voice.Bars[2]->Header.MetreDisplay, 128);
    EXPECT_EQ(voice.Bars[2]->Header.NominalLength, 129);
}

TEST_F(OlderWorkFile, BarAttributesAndTheLegacyLocks)
{
    TBar* bar = FirstBar([](TOldBytes& r) {
        test::AppendOldNote(r, 20, 1, 4);
        test::AppendOldRecord(r, { 70, 1, 128, 20, 0, 0, 126, 0, 0, 0 }); // slur start
        // spacing 11, 12, outline mark 3, staff lines 2 with the section bit,
        // start barline 2 with its spacing, locks: stem direction, slur, stem length
        test::AppendOldRecord(r, { 2, 11, 12, 3, 0x82, 2, 21, 22, 23, 0x0B });
        test::AppendOldNote(r, 22, 33, 4);
    });
    const TBarHeader& h = bar->Header;
    EXPECT_EQ(h.EndBarlineSpacing[0], 11);
    EXPECT_EQ(h.EndBarlineSpacing[1], 12);
    EXPECT_EQ(h.OutlineMark, 3);
    EXPECT_EQ(h.StaffLines, 2);
    EXPECT_EQ(h.SectionFlags, 1);
    EXPECT_EQ(h.StartBarline, 2);
    EXPECT_EQ(h.StartBarlineSpacing, (std::array<uint8_t, 3> { 22, 23, 21 }));
    EXPECT_EQ(h.LegacyLocks, 0x0B);
    ASSERT_EQ(bar->Elements.Count(), 3);
    for (int i : { 0, 2 }) { // before and after the record alike
        TScoreElement* note = bar->Elements[i];
        EXPECT_TRUE(IsStemDirectionLocked(note));
        EXPECT_FALSE(IsBeamLocked(note));
        EXPECT_TRUE(IsStemLengthLocked(note));
    }
    EXPECT_TRUE(IsSlurLocked(bar->Elements[1]));

    TBar* other = FirstBar([](TOldBytes& r) {
        test::AppendOldRecord(r, { 2, 0, 0, 0, 1, 6, 21, 22, 23, 0x0F });
        test::AppendOldNote(r, 20, 1, 4);
    });
    EXPECT_EQ(other->Header.StartBarlineSpacing, (std::array<uint8_t, 3> {}));
    EXPECT_EQ(other->Header.LegacyLocks, 0);
    EXPECT_FALSE(IsBeamLocked(other->Elements[0]));
}

TEST_F(OlderWorkFile, TextLinesNamesRepeatFieldsAndBarValues)
{
    TBar* bar = FirstBar([](TOldBytes& r) {
        test::AppendOldRecord(r, { 122, 'o', 'h', 'n', 'e', ' ', 'A', 'n', 'f', 'g' }); // no start
        test::AppendOldRecord(r, { 121, 12, 'H', 'a', 'l', 'l', 'o', ' ', 'W', 'e' });
        test::AppendOldRecord(r, { 122, 'l', 't', '!', '!', 'x', 'x', 'x', 'x', 'x' });
        test::AppendOldRecord(r, { 121, 3, '1', '.', ' ', 0, 0, 0, 0, 0 });
        test::AppendOldRecord(r, { 125, 0, 0, 0, 'C', 'o', 'd', 'a', ' ' });
        test::AppendOldRecord(r, { 126, 'z', 'u', 'm', ' ', 'S', 'c', 'h', 'l' });
        test::AppendOldRecord(r, { 126, 'u', 's', 's', 0, 'x', 'x', 'x', 'x' });
        test::AppendOldRecord(r, { 123, 0, 0, 5, 0x0B, 2, 2, 3, 0, 0 });
        test::AppendOldRecord(r, { 127, 3, 0x34, 0x12, 0, 0, 0, 0, 0, 0 });
        test::AppendOldRecord(r, { 127, 13, 1, 1, 0, 0, 0, 0, 0, 0 });
        test::AppendOldRecord(r, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); // filler
    });
    EXPECT_EQ(bar->TextLines, (std::vector<std::string> { "Hallo Welt!!", "1. " }));
    EXPECT_EQ(bar->Header.Marker, "Coda zum Schluss");
    EXPECT_EQ(bar->Header.Volta, 0x0Bu);
    EXPECT_EQ(bar->Header.VoltaHeight, 5);
    EXPECT_EQ(bar->Header.VoltaText, 1);
    EXPECT_EQ(bar->Header.TextFont, 2);
    EXPECT_EQ(bar->Header.VoltaHookHeight, 3);
    EXPECT_EQ(bar->Header.Reserved.Get().Words1[3], 0x1234u);
    EXPECT_EQ(m_work->Header.FontTable[1].UseCount, 1);
    EXPECT_EQ(bar->Elements.Count(), 0);
}

TEST_F(OlderWorkFile, ChordSymbolsLinkedAsFiguredBass)
{
    TBar* bar = FirstBar([](TOldBytes& r) {
        // chord symbols with link byte 7 (block byte 10); the second marked
        // as figured bass by the low nibble 15 of block byte 7
        test::AppendOldRecord(r, { 75, 1, 138, 20, 0, 0, 0x02, 0, 0, 6 });
        test::AppendOldRecord(r, { 75, 33, 138, 20, 0, 0, 0x0F, 0, 0, 7 });
        test::AppendOldRecord(r, { 106, 7, 0, 0, 0, 5, 0, 7, 8, 9 });
        test::AppendOldRecord(r, { 106, 6, 0, 0, 0, 1, 2, 3, 4, 5 });
    });
    ASSERT_EQ(bar->Elements.Count(), 2);
    TScoreElement* chord = bar->Elements[0];
    EXPECT_EQ(GetElementKind(chord), KindChordSymbol);
    EXPECT_EQ(GetElementByte(chord, 11), 1);
    EXPECT_EQ(GetElementByte(chord, 12), 2);
    EXPECT_EQ(GetElementByte(chord, 15), 4);
    EXPECT_EQ(GetElementByte(chord, 16), 5);
    TScoreElement* bass = bar->Elements[1];
    EXPECT_EQ(GetElementKind(bass), KindFiguredBass);
    EXPECT_EQ(GetElementByte(bass, 7), 14);
    EXPECT_EQ(GetElementByte(bass, 11), 4);
    EXPECT_EQ(GetElementByte(bass, 12), 0);
    EXPECT_EQ(GetElementByte(bass, 13), 6);
    EXPECT_EQ(GetElementByte(bass, 15), 8);
    EXPECT_EQ(GetElementByte(bass, 16), 9);
    EXPECT_EQ(GetElementByte(bass, 9), 0);
    EXPECT_EQ(GetHorizontalOffset(bass, -1), 10);
    EXPECT_DOUBLE_EQ(GetElementPosition(bass), 33);
}

// ---- elements -------------------------------------------------------------------

TEST_F(OlderWorkFile, NotesAndRests)
{
    TBar* bar = FirstBar([](TOldBytes& r) {
        // kind, position, horizontal offset + 128, value nibble | layer byte ...
        test::AppendOldRecord(r, { 20, 1, 128, 4, 0, 0, 32, 0x10, 0, 0 });    // quarter; byte 8 bit 4
        test::AppendOldRecord(r, { 21, 5, 138, 5, 180, 0, 0x60, 0, 0, 0 });   // f0: accidental offset 10; layer 9
        test::AppendOldRecord(r, { 22, 9, 138, 5, 0, 0, 0xA0, 0, 0, 0 });    // f1: horizontal offset 10
        test::AppendOldRecord(r, { 23, 13, 138, 5, 0, 0, 0xE0, 0, 0, 0 });   // both
        test::AppendOldRecord(r, { 5, 17, 128, 2, 0, 0, 0, 0, 0, 0x40 });    // a triplet rest (field 2)
        test::AppendOldRecord(r, { 24, 21, 128, 5, 0, 0, 0, 0, 0x80, 0x80 }); // quintuplet field 4, d = -1
        test::AppendOldRecord(r, { 24, 25, 128, 5, 0, 0, 0, 0, 0xC0, 0x80 }); // d = +1
        test::AppendOldRecord(r, { 24, 29, 128, 5, 0, 0, 0, 0, 0x40, 0x40 }); // field 2, d = +2
        test::AppendOldRecord(r, { 24, 29, 128, 5, 0, 0, 0, 0, 0x70, 0xE0 }); // field 31, d = +2: the last base
        test::AppendOldRecord(r, { 0x80 | 24, 254, 128, 5, 0, 0, 0, 0, 0, 0 }); // position 510: end of bar
        test::AppendOldRecord(r, { 0x80 | 24, 253, 128, 5, 0, 0, 0, 0, 0, 0 }); // 509 stays
    });
    ASSERT_EQ(bar->Elements.Count(), 11);
    TScoreElement* quarter = bar->Elements[0];
    EXPECT_EQ(GetNoteValue(quarter), 4);
    EXPECT_EQ(GetElementByte(quarter, 4) & 0x0F, 7);
    EXPECT_EQ(GetPitchStep(quarter), 15);
    EXPECT_EQ(GetAccidentalBracket(quarter) & 1, 1);
    EXPECT_EQ(GetStemLengthWhole(quarter), 0);
    EXPECT_GT(quarter->Id, 0);
    EXPECT_EQ(quarter->LayoutIndex, -1);
    struct Offsets {
        int accidental, horizontal;
    };
    const Offsets offsets[] = { { 10, 0 }, { 0, 10 }, { 10, 10 } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetAccidentalOffset(bar->Elements[i + 1]), offsets[i].accidental) << i;
        EXPECT_EQ(GetHorizontalOffset(bar->Elements[i + 1], -1), offsets[i].horizontal) << i;
    }
    EXPECT_EQ(GetElementLayer(bar->Elements[1]), 6);
    EXPECT_EQ(GetTupletBase(bar->Elements[4]), 2);
    EXPECT_DOUBLE_EQ(GetElementDuration(bar->Elements[4]), 128 * 2.0 / 3);
    EXPECT_EQ(GetTupletBase(bar->Elements[5]), 6);
    EXPECT_EQ(GetTupletBase(bar->Elements[6]), 12);
    EXPECT_EQ(GetTupletBase(bar->Elements[7]), 8);
    EXPECT_EQ(GetTupletBase(bar->Elements[8]), 128);
    EXPECT_DOUBLE_EQ(GetElementPosition(bar->Elements[9]), EndOfBarPosition);
    EXPECT_DOUBLE_EQ(GetElementPosition(bar->Elements[10]), 509);
}

TEST_F(OlderWorkFile, HeadTypesFollowTheVoicesNotation)
{
    // head type in bits 5-7 of block byte 8
    const auto heads = [](TOldBytes& r) {
        for (int head = 0; head < 8; ++head)
            test::AppendOldRecord(r, { 20, 1 + 4 * head, 128, 4, 0, 0, 0, head << 5, 0, 0 });
    };
    struct Case {
        int version, notation;
        std::array<int, 8> want;
    };
    const Case cases[] = {
        { 11, 1, { 0, 3, 12, 6, 11, 2, 13, 14 } },
        { 11, 3, { 0, 1, 2, 7, 9, 5, 6, 15 } },
        { 11, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 10, 1, { 0, 1, 2, 3, 4, 5, 6, 7 } }, // no notation byte yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.notation);
        TBar* bar = FirstBar(heads, c.version, c.notation);
        ASSERT_EQ(bar->Elements.Count(), 8);
        for (int head = 0; head < 8; ++head)
            EXPECT_EQ(GetNoteHeadType(bar->Elements[head]), c.want[static_cast<size_t>(head)]) << head;
    }
}

TEST_F(OlderWorkFile, BeforeVersionNineThePositionIsItsLowByte)
{
    // The kind byte's top bit reads as position bit 8 from version 9 on.
    const auto note = [](TOldBytes& r) { test::AppendOldRecord(r, { 0x80 | 20, 33, 128, 4, 0, 0, 0, 0, 0, 0 }); };
    TBar* old = FirstBar(note, 8);
    ASSERT_EQ(old->Elements.Count(), 1);
    EXPECT_DOUBLE_EQ(GetElementPosition(old->Elements[0]), 33);
    EXPECT_EQ(GetElementKind(old->Elements[0]), 20);

    // Saved in the current format, the note stays where it was.
    TWork again;
    ASSERT_TRUE(SaveAndReopen(*m_work, again));
    TActiveWorkScope scope(again);
    EXPECT_DOUBLE_EQ(GetElementPosition(again.VoiceList[0]->Bars[0]->Elements[0]), 33);

    TBar* later = FirstBar(note, 9);
    EXPECT_DOUBLE_EQ(GetElementPosition(later->Elements[0]), 289);
}

TEST_F(OlderWorkFile, SymbolsByKind)
{
    TBar* bar = FirstBar([](TOldBytes& r) {
        // kind, position, h. offset, vertical, layer, o6, o7, b7, b8, b9
        test::AppendOldRecord(r, { 70, 1, 128, 30, 0, 0x0D, 0x80, 0, 0x80, 0 }); // slur start
        test::AppendOldRecord(r, { 72, 1, 128, 30, 0, 10, 0x7E, 0, 3, 2 });     // bracket start, font 2
        test::AppendOldRecord(r, { 76, 1, 128, 30, 0, 1, 0x7E, 9, 0, 0 });      // staccato two steps off
        test::AppendOldRecord(r, { 77, 1, 128, 30, 0, 1, 0x83, 9, 0, 0 });      // accent, three steps the other way
        test::AppendOldRecord(r, { 79, 1, 128, 30, 0, 2, 0x45, 9, 0, 0 });      // hairpin start
        test::AppendOldRecord(r, { 81, 1, 128, 30, 0, 2, 0x45, 9, 0, 0 });      // numbers
        test::AppendOldRecord(r, { 83, 1, 128, 30, 0, 2, 0xC5, 9, 0, 0 });      // dynamics
        test::AppendOldRecord(r, { 84, 1, 128, 30, 0, 2, 0xA3, 9, 0, 0 });      // ornament
        test::AppendOldRecord(r, { 99, 1, 128, 30, 0, 2, 0x85, 2, 0, 0 });      // letter, font 2
        test::AppendOldRecord(r, { 100, 1, 128, 30, 0, 2, 0x05, 1, 0, 8 });     // word, font 1
        test::AppendOldRecord(r, { 85, 1, 128, 30, 0, 2, 0xC5, 9, 0, 0 });      // fermata: no rule of its own
    });
    ASSERT_EQ(bar->Elements.Count(), 11);
    const auto byte = [&](int i, int n) { return GetElementByte(bar->Elements[i], n); };
    // Slur: extent 15 - (8 + 1 + 16) steps; byte 7 the upper bits of o6, byte 8 o7.
    EXPECT_DOUBLE_EQ(GetSymbolExtent(bar->Elements[0]), -10);
    EXPECT_EQ(byte(0, 7), 0x08);
    EXPECT_EQ(byte(0, 8), 0x80);
    // Bracket: extent 128 - o7 steps; the older count in byte 9 lowered into byte 10.
    EXPECT_DOUBLE_EQ(GetSymbolExtent(bar->Elements[1]), 2);
    EXPECT_EQ(byte(1, 8), 16);
    EXPECT_EQ(byte(1, 13), 128);
    EXPECT_EQ(byte(1, 10), 2);
    EXPECT_DOUBLE_EQ(GetSymbolExtent(bar->Elements[2]), 2);
    EXPECT_DOUBLE_EQ(GetSymbolExtent(bar->Elements[3]), -3);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(bar->Elements[2], -1), 10);
    EXPECT_EQ(byte(4, 12), 0x05);
    EXPECT_EQ(byte(4, 7), 0);
    EXPECT_EQ(byte(4, 8), 0x45);
    EXPECT_EQ(byte(5, 12), 1); // the first font's id
    EXPECT_EQ(byte(5, 8), 0x45);
    EXPECT_EQ(byte(6, 8), 0xC5);
    EXPECT_EQ(byte(6, 7), 0x05);
    EXPECT_EQ(byte(7, 9), 0x0A);
    EXPECT_EQ(byte(7, 8), 0x03);
    EXPECT_EQ(byte(8, 12), 0);
    EXPECT_EQ(byte(8, 8), 0x85);
    EXPECT_EQ(byte(9, 12), 8);
    EXPECT_EQ(byte(9, 7), 0x04);
    EXPECT_EQ(byte(10, 7), 0x05); // flags taken off, nothing put back
    EXPECT_EQ(byte(10, 8), 9);
    // Font uses: the bracket's and the letter's font 2, the word's font 1.
    EXPECT_EQ(m_work->Header.FontTable[0].UseCount, 1);
    EXPECT_EQ(m_work->Header.FontTable[1].UseCount, 2);
}

// ---- the whole file ------------------------------------------------------------

TEST_F(OlderWorkFile, ProbingTheVersion)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int want;
    };
    TOldWork nine;
    nine.Header.Version = 9;
    TOldWork fifteen; // no magic, but a current header of version 15 (empty path)
    fifteen.Header.Version = 15;
    std::vector<uint8_t> magic = { 'M', 'V', 'D', 17, 0, 0 };
    const Case cases[] = {
        { "magic", magic, 17 },
        { "older header", nine.Bytes(), 9 },
        { "current header without magic", fifteen.Bytes(), 15 },
        { "short", std::vector<uint8_t>(1004, 9), 0 },
        { "empty", {}, 0 },
    };
    for (const Case& c : cases) {
        TMemoryStream s(c.bytes);
        EXPECT_EQ(ProbeFileVersion(s), c.want) << c.what;
        EXPECT_EQ(s.Position, c.want == 17 ? 6u : 0u) << c.what;
    }
}

TEST_F(OlderWorkFile, VersionThirteenHasTheCurrentHeader)
{
    TWorkHeader h;
    h.Title = "Dreizehn";
    h.FilePath = "C:\\Noten\\alt.mvd"; // makes byte 1001 a path character
    h.WorkFileVersion = 13;
    h.VoiceCountByte = 1;
    h.FontCount = 1;
    h.SubVersion = 7;
    h.DateCreated = 30000;
    TMemoryStream s;
    WriteWorkHeader(s, h, false);
    TOldBytes b;
    b.Append(s.Data);
    test::AppendOldVoiceHeader(b, TOldVoice { .Name = "Tenor" });
    test::AppendOldSheet(b, TOldSheet { .Staves = { TOldStaff {} } });
    test::AppendOldFontEntry(b, 3, TOldFont { .Name = "Courier" });
    test::AppendOldVoicesMarker(b);
    test::AppendOldBar(b, 0);
    test::AppendOldNote(b, 20, 1, 4);
    test::AppendOldVoiceEnd(b);

    TMemoryStream probe(b.Data);
    EXPECT_EQ(ProbeFileVersion(probe), 13);
    TWork work;
    ASSERT_TRUE(Load(b.Data, work));
    EXPECT_EQ(work.Header.Title, "Dreizehn");
    EXPECT_EQ(work.Header.FilePath, "C:\\Noten\\alt.mvd");
    EXPECT_EQ(work.Header.DateCreated, 30000);
    EXPECT_EQ(work.Header.WorkFileVersion, 13);
    EXPECT_EQ(work.VoiceList[0]->Header.Name, "Tenor");
    EXPECT_EQ(work.Header.FontTable.size(), 2u);
    EXPECT_EQ(work.VoiceList[0]->Bars[0]->Elements.Count(), 1);
}

TEST_F(OlderWorkFile, TheParameterSetIsTheStandardSetUnchanged)
{
    TWork work;
    const TParameterSet standard = MarkedStandardSet();
    ASSERT_TRUE(Load(TOldWork {}.Bytes(), work, standard));
    EXPECT_EQ(work.ParameterSet.Stored, standard.Stored);

    // Without a standard set the built-in one stands in.
    TWork plain;
    TMemoryStream s(TOldWork {}.Bytes());
    ASSERT_TRUE(LoadWork(plain, s, true));
    EXPECT_EQ(plain.ParameterSet.Stored, DefaultParameterSet().Stored);
}

TEST_F(OlderWorkFile, FontsAndTheMissingFontsNotice)
{
    TOldWork old;
    old.Fonts = { { 4, TOldFont { .Name = "Fehlt" } }, { 5, TOldFont { .Name = "Fehlt" } } };
    std::vector<std::string> reported;
    MainWindowHooks().FontTableRead = [&](const TWorkHeader& h) {
        for (const TFontTableEntry& f : h.FontTable)
            reported.push_back(f.Font.Name);
    };
    TWork quiet;
    ASSERT_TRUE(Load(old.Bytes(), quiet));
    EXPECT_TRUE(reported.empty());
    ASSERT_EQ(quiet.Header.FontTable.size(), 3u);
    EXPECT_EQ(quiet.Header.FontTable[2].Id, 4);

    TWork shown;
    TMemoryStream s(old.Bytes());
    ASSERT_TRUE(LoadWork(shown, s, false, MarkedStandardSet()));
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(OlderWorkFile, DamagedAndForeignFilesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    TOldWork noMarker;
    noMarker.WithMarker = false;
    TOldWork noEnd;
    noEnd.WithVoiceEnds = false;
    test::AppendOldBar(noEnd.Records[0], 0);
    TOldWork noVoices; // a small version byte and nothing behind the header
    noVoices.Voices.clear();
    noVoices.Records.clear();
    noVoices.WithMarker = false;
    std::string text(3000, 'x');
    const Case cases[] = {
        { "no marker", noMarker.Bytes() },
        { "a voice without its end", noEnd.Bytes() },
        { "no voices, no marker", noVoices.Bytes() },
        { "a text file", std::vector<uint8_t>(text.begin(), text.end()) },
    };
    for (const Case& c : cases) {
        TWork work;
        EXPECT_FALSE(Load(c.bytes, work)) << c.what;
    }
}

// A small work with every part: two voices, a layout with items, fonts.
TOldWork SmallCompleteWork()
{
    TOldWork old;
    old.Voices = { TOldVoice { .Name = "Oben" }, TOldVoice { .Name = "Unten" } };
    old.Concept.Staves = { TOldStaff {}, TOldStaff { .VoicePlusOne = 2 } };
    TOldBytes items;
    test::AppendOldPageSetup(items, 595, 842, 1);
    TOldSheet sheet;
    sheet.Staves = { TOldStaff {}, TOldStaff { .VoicePlusOne = 2 } };
    test::AppendOldSheetItem(items, sheet);
    test::AppendOldSystemLine(items, 10, { { 1, 0, 40, 0 }, { 1, 1, 40, 0 } });
    test::TOldTextBlock title;
    title.Alignment = 4;
    title.Text = "#werk";
    test::AppendOldTextBlock(items, title);
    old.Layouts = { { TOldLayout {}, items } };
    old.Fonts = { { 1, TOldFont {} } };
    old.Records = { TOldBytes {}, TOldBytes {} };
    for (int v = 0; v < 2; ++v) {
        TOldBytes& r = old.Records[static_cast<size_t>(v)];
        test::AppendOldTimeSignature(r, 4, 4);
        for (int bar = 0; bar < 2; ++bar) {
            test::AppendOldBar(r, bar);
            test::AppendOldNote(r, 20 + v, 1, 3);
            test::AppendOldNote(r, 5, 65, 3);
            test::AppendOldRecord(r, { 121, 4, 'T', 'e', 'x', 't', 0, 0, 0, 0 });
        }
    }
    return old;
}

TEST_F(OlderWorkFile, EveryTruncationAndManyMutationsFailCleanly)
{
    const std::vector<uint8_t> bytes = SmallCompleteWork().Bytes();
    {
        TWork whole;
        ASSERT_TRUE(Load(bytes, whole));
    }
    for (size_t n = 0; n < bytes.size(); ++n) {
        TWork work;
        ASSERT_FALSE(Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), work))
            << n;
    }
    std::mt19937 random(54);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> mutated = bytes;
        for (int k = 0; k < 4; ++k)
            mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
        TWork work;
        if (Load(mutated, work)) {
            TMemoryStream again;
            WriteWork(work, again, false);
        }
    }
    EXPECT_EQ(GetElementKind(DummyElement), 0);
    EXPECT_EQ(EmptyBar->Elements.Count(), 0);

    // A seed for the work-file fuzzer.
    const fs::path seeds = fs::path(MVD_BINARY_DIR) / "fuzz-seeds";
    fs::create_directories(seeds);
    test::WriteFileBytes(seeds / "older-work.mvd", bytes);
}

// Everything the reduced stream holds, so that two works compare whole.
std::vector<uint8_t> Reduced(TWork& work)
{
    TMemoryStream s;
    WriteWork(work, s, true);
    return s.Data;
}

TEST_F(OlderWorkFile, AConvertedWorkSavesAndReopensAsTheSameWork)
{
    // Thirteen fonts, so that no load appends a copy of the first.
    TOldWork old = SmallCompleteWork();
    for (int id = 2; id <= 13; ++id)
        old.Fonts.push_back({ id, TOldFont { .Size = -id } });
    TWork converted;
    ASSERT_TRUE(Load(old.Bytes(), converted));
    TWork reopened;
    ASSERT_TRUE(SaveAndReopen(converted, reopened));
    EXPECT_EQ(converted.Header.WorkFileVersion, CurrentWorkFileVersion);
    const std::vector<uint8_t> a = Reduced(reopened), b = Reduced(converted);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
    TActiveWorkScope scope(reopened);
    ASSERT_EQ(reopened.VoiceList.Count(), 2);
    TBar* bar = reopened.VoiceList[1]->Bars[1];
    ASSERT_EQ(bar->Elements.Count(), 2);
    EXPECT_EQ(GetElementKind(bar->Elements[0]), 21);
    EXPECT_EQ(GetNoteValue(bar->Elements[0]), 3);
    EXPECT_EQ(bar->TextLines, (std::vector<std::string> { "Text" }));
    EXPECT_EQ(reopened.LayoutList[0]->Items.Count(), 5);
    EXPECT_EQ(reopened.ParameterSet.Stored, MarkedStandardSet().Stored);
}

// ---- works from an independent writer --------------------------------------------

// The work in the lines the writer expects (older_work_writer.py).
std::string Summary(TWork& work)
{
    TActiveWorkScope scope(work);
    std::ostringstream out;
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        const TVoice& voice = *work.VoiceList[v];
        out << "voice " << v << " \"" << voice.Header.Name << "\" bars " << voice.Bars.Count() << "\n";
        for (const auto& bar : voice.Bars) {
            const TBarHeader& h = bar->Header;
            std::string texts;
            for (const std::string& line : bar->TextLines)
                texts += (texts.empty() ? "" : "|") + line;
            out << "bar " << bar->BarIndex << " number " << h.BarNumber << " time " << int(h.Numerator) << "/"
                << int(h.Denominator) << " texts " << bar->TextLines.size() << " \"" << texts << "\" marker \""
                << h.Marker << "\"\n";
            for (const auto& item : bar->Elements) {
                TScoreElement* e = item.get();
                out << "element kind " << GetElementKind(e) << " position " << GetElementPosition(e);
                if (IsRestOrNoteKind(GetElementKind(e)))
                    out << " value " << GetNoteValue(e);
                out << "\n";
            }
        }
    }
    for (int l = 0; l < work.LayoutList.Count(); ++l) {
        out << "layout " << l << " items ";
        const TLayoutItemList& items = work.LayoutList[l]->Items;
        for (int i = 0; i < items.Count(); ++i)
            out << (i ? "," : "") << int(items[i]->Kind);
        out << "\n";
    }
    return out.str();
}

TEST_F(OlderWorkFile, RandomWorksOfAnIndependentWriterOpenSaveAndReopenAlike)
{
    const fs::path script = fs::path(MVD_SOURCE_DIR) / "model" / "tests" / "older_work_writer.py";
    const fs::path folder = fs::temp_directory_path() / ("mvd-older-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::create_directories(fs::path(MVD_BINARY_DIR) / "fuzz-seeds");
    constexpr int Works = 40;
    const std::string command
        = "python3 '" + script.string() + "' '" + folder.string() + "' " + std::to_string(Works) + " 54";
    if (std::system(command.c_str()) != 0) {
        fs::remove_all(folder);
        GTEST_SKIP() << "python3 is not available";
    }
    for (int n = 0; n < Works; ++n) {
        SCOPED_TRACE(n);
        const std::string stem = (folder / ("old-" + std::to_string(n))).string();
        const std::vector<uint8_t> bytes = test::ReadFileBytes(stem + ".mvd");
        std::ifstream expected(stem + ".txt");
        const std::string want((std::istreambuf_iterator<char>(expected)), std::istreambuf_iterator<char>());
        TWork converted;
        ASSERT_TRUE(Load(bytes, converted));
        EXPECT_EQ(Summary(converted), want);
        TWork reopened;
        ASSERT_TRUE(SaveAndReopen(converted, reopened));
        EXPECT_EQ(Summary(reopened), want);
        TWork third;
        ASSERT_TRUE(SaveAndReopen(reopened, third));
        EXPECT_EQ(Summary(third), want);
        if (n < 4)
            test::WriteFileBytes(fs::path(MVD_BINARY_DIR) / "fuzz-seeds" / ("older-random-" + std::to_string(n) + ".mvd"),
                bytes);
    }
    fs::remove_all(folder);
}

// ---- opening from disk -----------------------------------------------------------

class OpeningOlderWorks : public OlderWorkFile {
protected:
    void SetUp() override
    {
        OlderWorkFile::SetUp();
        char pattern[] = "/tmp/mvd-older-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_savedFolders = Settings.Folders;
        Settings.Folders[1] = (m_folder / "param").string() + "/";
        fs::create_directory(m_folder / "param");
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
    }
    void TearDown() override
    {
        Settings.Folders = m_savedFolders;
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        OlderWorkFile::TearDown();
    }

    fs::path m_folder;
    std::array<std::string, 7> m_savedFolders;
    std::vector<std::string> messages;
};

TEST_F(OpeningOlderWorks, TheStandardSetComesFromTheParameterFolder)
{
    TParameterSet set = DefaultParameterSet();
    set.Stored[1100] = 99;
    set.Stored[2727] = 5; // cleared when a parameter file is loaded
    TMemoryStream ovp;
    WriteParameterSet(ovp, set, 80, set.ConceptSheetOptions.data());
    ASSERT_TRUE(SaveStreamToFile(ovp, (m_folder / "param" / StandardParameterFileName).string()));
    const std::string path = (m_folder / "alt.mvd").string();
    test::WriteFileBytes(path, SmallCompleteWork().Bytes());

    ASSERT_TRUE(OpenWorkWhole(path, false));
    TWork& work = CurrentWork();
    EXPECT_TRUE(IsWorkUnchanged(work));
    EXPECT_EQ(work.VoiceList.Count(), 2);
    EXPECT_EQ(work.Header.FilePath, path);
    EXPECT_EQ(work.ParameterSet.Stored[1100], 99);
    EXPECT_EQ(work.ParameterSet.Stored[2727], 0);
    set.Stored[2727] = 0;
    EXPECT_EQ(work.ParameterSet.Stored, set.Stored);

    // A damaged file leaves the open work as it was.
    std::vector<uint8_t> cut = SmallCompleteWork().Bytes();
    cut.resize(cut.size() - 5);
    const std::string damaged = (m_folder / "kaputt.mvd").string();
    test::WriteFileBytes(damaged, cut);
    EXPECT_FALSE(OpenWorkWhole(damaged, false));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(" ist ab Byte "), std::string::npos) << messages.back();
    EXPECT_EQ(CurrentWork().Header.FilePath, path);
    EXPECT_EQ(CurrentWork().VoiceList.Count(), 2);

    // Without a readable standard set the built-in one stands in.
    fs::remove(m_folder / "param" / StandardParameterFileName);
    EXPECT_EQ(StandardParameterSet().Stored, DefaultParameterSet().Stored);
}

// Opening holds a stretch of a large file at a time, but the older reader
// looks at the stream as a whole: a file beyond the first stretch opens as
// its bytes read whole do.
TEST_F(OpeningOlderWorks, AFileBeyondTheFirstMegabyteOpensAsReadWhole)
{
    TOldWork old = SmallCompleteWork();
    // Texts of the layout, the largest records of the older items.
    TOldBytes& items = old.Layouts[0].second;
    for (int n = 0; items.Size() < (size_t(9) << 17); ++n)
        test::AppendOldPlainText(items, std::string(14000, static_cast<char>('a' + n % 26)));
    const std::vector<uint8_t> bytes = old.Bytes();
    TWork whole;
    ASSERT_TRUE(Load(bytes, whole, StandardParameterSet()));
    const std::string path = (m_folder / "gross.mvd").string();
    test::WriteFileBytes(path, bytes);

    ASSERT_TRUE(OpenWorkWhole(path, false));
    TWork& work = CurrentWork();
    ASSERT_EQ(work.LayoutList.Count(), 1);
    EXPECT_EQ(work.LayoutList[0]->Items.Count(), whole.LayoutList[0]->Items.Count());
    ASSERT_EQ(work.VoiceList.Count(), whole.VoiceList.Count());
    for (int v = 0; v < whole.VoiceList.Count(); ++v)
        EXPECT_EQ(work.VoiceList[v]->Bars.Count(), whole.VoiceList[v]->Bars.Count()) << v;
}

} // namespace
} // namespace mvd
