/*
 * Checks the binary record codecs in two ways: an external Python decoder reads each written
 * record and reports name=value fields that are compared with expected values, and round trips
 * check that reading and then writing again reproduces the same bytes. The sample builders put a
 * distinct value in every field so that a misplaced field shows up, and some values lie outside a
 * field's range to show narrowing and clamping. Decoder tests skip when python3 or the script is
 * missing. Further tests cut every record short at every length and expect EReadError, and pin
 * down how the parameter set's format byte is handled.
 */
#include "RecordCodecs.h"

#include "FontRec.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "PageRecords.h"
#include "ParameterSet.h"
#include "SystemDef.h"
#include "Voice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace mvd {
namespace {

using Bytes = std::vector<uint8_t>;
using Fields = std::map<std::string, std::string>;

// Runs the writer into a fresh memory stream and returns all the bytes it produced, so a record
// can be compared or decoded as a plain byte vector.
Bytes Written(const std::function<void(TMemoryStream&)>& write)
{
    TMemoryStream s;
    write(s);
    return s.Data;
}

// --- The independent decoder -------------------------------------------

std::filesystem::path DecoderScript()
{
    // The script is located under the directory named by MVD_SOURCE_DIR, so the tests do not
    // depend on the working directory.
    return std::filesystem::path(MVD_SOURCE_DIR) / "model" / "tests" / "decode_records.py";
}

// The interpreter python3 stands for, asked once: launcher shims in front of
// it cost more start-up time than the decoding itself.
std::string PythonInterpreter()
{
    // The static lambda runs once per process; a failed pipe, a non-zero exit status or no output
    // leaves an empty path, which DecoderAvailable treats as no interpreter.
    static const std::string path = [] {
        std::string found;
        if (FILE* pipe = popen("python3 -c 'import struct, sys; print(sys.executable)' 2>/dev/null", "r")) {
            char buffer[4096];
            while (fgets(buffer, sizeof buffer, pipe))
                found += buffer;
            if (pclose(pipe) != 0)
                found.clear();
        }
        // Strips the newline that print adds so the path can be quoted into a shell command.
        while (!found.empty() && (found.back() == '\n' || found.back() == '\r'))
            found.pop_back();
        return found;
    }();
    return path;
}

bool DecoderAvailable()
{
    // Both are required, so that a missing script makes the decoder tests skip instead of failing
    // on every decode.
    return std::filesystem::exists(DecoderScript()) && !PythonInterpreter().empty();
}

// Runs the Python decoder over the bytes and collects its name=value lines.
Fields Decode(const std::string& kind, const Bytes& bytes)
{
    // The process id and a running counter make each temporary file name distinct, so parallel
    // test processes and repeated calls never overwrite each other's input.
    static int counter = 0;
    const auto file = std::filesystem::temp_directory_path()
        / ("mvd_records_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".bin");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the decoder opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The interpreter and both paths are wrapped in single quotes for the shell; kind is passed
    // unquoted, so it has to be a plain word such as font or paramset.
    const std::string command = "'" + PythonInterpreter() + "' '" + DecoderScript().string() + "' " + kind
        + " '" + file.string() + "'";
    Fields fields;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string output;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        // A non-zero exit from the decoder fails the test, but whatever output was read is still
        // parsed.
        EXPECT_EQ(pclose(pipe), 0) << command;
        size_t start = 0;
        // Splits the output into lines, taking a last line without a newline up to the end; lines
        // without '=' are ignored, and a name is everything before the first '='.
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            if (end == std::string::npos)
                end = output.size();
            const std::string line = output.substr(start, end - start);
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                fields[line.substr(0, eq)] = line.substr(eq + 1);
            start = end + 1;
        }
    } else {
        ADD_FAILURE() << "cannot run " << command;
    }
    // The temporary file is removed on both paths, including when popen fails.
    std::filesystem::remove(file);
    return fields;
}

// A missing name compares as the text <missing>, so the failure message shows it beside the
// expected value, tagged with the field name.
void ExpectFields(const Fields& fields, std::initializer_list<std::pair<const char*, std::string>> expected)
{
    for (const auto& [name, value] : expected) {
        const auto it = fields.find(name);
        EXPECT_EQ(it == fields.end() ? std::string("<missing>") : it->second, value) << name;
    }
}

// Two lower-case hex digits per byte, the form the expected byte runs use, so byte n of a run
// starts at character 2n.
std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

class DecodedRecordTest : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running at all.
    void SetUp() override
    {
        if (!DecoderAvailable())
            GTEST_SKIP() << "python3 or the decoder script is not available";
    }
};

// --- Sample records with a distinct value in every field ------------------

constexpr int32_t DayOf15March2024 = 45366;
constexpr int32_t DayOf2November2023 = 45232;

// Extra 40000 is above the stored limit and comes back as 32700, and Colour is not stored, so a
// read gives 0; the other fields round-trip as set.
TFontRec SampleFont()
{
    TFontRec f;
    f.Name = "Fl\xF6te Sans";
    f.Colour = 0x00FF00;
    f.Size = -12;
    f.Extra = 40000;
    f.Italic = 100;
    f.Underline = 0;
    f.Bold = 100;
    return f;
}

TPageSetup SamplePageSetup()
{
    // The last five values come back as the decoder's bytes22 run, and the pair { 7, 8 } as
    // bytes12.
    return TPageSetup { 842, 595, 30, 40, 50, 60, { 7, 8 }, 3, 9, 1, 1, 5, 1, 2, { 1, 2, 3, 4, 5 } };
}

TTextBlockRec SampleTextBlock()
{
    TTextBlockRec b;
    b.Font = SampleFont();
    b.Value = 0x01020304;
    b.Alignment = 4;
    // 70000 does not fit the 16-bit field; its low 16 bits give 70000 - 65536 = 4464, the value
    // expected after writing.
    b.LineSpacing = 70000;
    b.FirstIndent = -15;
    b.LeftIndent = 100;
    b.RightIndent = 200;
    b.SpaceBefore = 30;
    b.SpaceAfter = 40;
    b.Tail = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    return b;
}

TPageTextRec SamplePageText()
{
    TPageTextRec t;
    t.Value = 7;
    t.FirstPage = 2;
    t.Alignment = 3;
    t.LastPage = -1;
    t.Text = "Seite \xA7 Fl\xF6te";
    t.VerticalPosition = 700;
    t.SecondPosition = 65535;
    t.PageBits = 3;
    t.Font = SampleFont();
    t.Tail = { 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 };
    return t;
}

TStaffEntry SampleStaff(int voice)
{
    TStaffEntry e;
    e.Voice = voice;
    e.Setting2 = 1;
    e.Distance = 70000;
    e.Joins = { 1, 2, 3, 4, 5 };
    // 0xBEEF is expected back as its unsigned value 48879.
    e.Field16 = 0xBEEF;
    e.Byte6 = 1;
    e.LineHeight = -20;
    e.Setting8 = 7;
    e.Setting9 = -1;
    // Sizes get 100, 101 and so on, so the decoder's size0 and size12 show the first and the
    // thirteenth entry in order.
    for (size_t i = 0; i < e.Sizes.size(); ++i)
        e.Sizes[i] = static_cast<uint16_t>(100 + i);
    e.TwoBytes = { 9, 8 };
    e.CueSize = 60;
    e.Flags = { 1, 0, 1, 0, 1, 1 };
    e.Last = { 4, 5, 6 };
    return e;
}

// Sets every sheet field to a distinct value and replaces the staves with sample staves whose
// voices run from 0 to staves - 1; writing gives 165 fixed bytes plus 59 per staff.
void FillSheet(TSystemDef& s, int staves)
{
    s.Id = 5;
    s.Name = "Layoutbogen \xFC";
    s.DistanceAbove = 550;
    s.RestStaves = 3;
    s.MultiBarRests = 2;
    s.BarNumberWhere = 4;
    s.BarNumberFrame = 1;
    s.BarNumberValue1 = -7;
    s.BarNumberValue2 = 70000;
    s.BarNumberByte1 = 8;
    s.BarNumberByte2 = 9;
    s.Setting8 = 30;
    s.NoteDensity = 30;
    s.RepeatBarlineForm = 1;
    s.Byte11 = 60;
    s.Setting12a = -1;
    s.Setting12b = 70;
    s.KeyAtLineStart = 1;
    s.ClefAtLineStart = 2;
    for (size_t i = 0; i < s.SheetOptions.size(); ++i)
        s.SheetOptions[i] = static_cast<uint8_t>(0x40 + i);
    s.SheetSettings = { 1, 2, 3, 4, 5, 6, 7 };
    s.BarLineForm = 2;
    s.InstrumentLabels = 1;
    s.Separators = 1;
    s.OutlineMarks = 5;
    s.SettingBytesA = { 0x11, 0x12 };
    s.SettingLong1 = 123;
    s.SettingByte1 = 0x21;
    s.SettingLong2 = -456;
    s.Options = 2;
    s.SettingBytesB = { 0x31, 7, 0x33 };
    s.Staves.Clear();
    for (int i = 0; i < staves; ++i)
        s.Staves.Add(std::make_unique<TStaffEntry>(SampleStaff(i)));
    // 600 and -5 are read back and decoded as 500 and 0, so these margins are limited on writing.
    s.Margin1 = 600;
    s.Margin2 = -5;
    s.Description = "Erste Zeile\x85Zweite";
    s.DescriptionByte = 0x77;
}

// Voices are not copied or moved (their bars know their voice), so the
// sample is handed out on the heap.
std::unique_ptr<TVoice> SampleVoice()
{
    auto v = std::make_unique<TVoice>();
    TVoiceHeader& h = v->Header;
    h.Name = "Fl\xF6te 1";
    h.Composer = "Bach";
    h.ComposerByte = 5;
    h.Setter = "Meier";
    h.NotationKind = 2;
    h.Volume = 100;
    h.Pan = 200;
    // 70000 in the first setting is expected back as 4464, -3 unchanged.
    h.Settings1 = { 70000, -3 };
    h.DateCreated = DayOf15March2024;
    h.DateChanged = DayOf2November2023;
    h.ShortName = "Fl.";
    h.RecordedBarCount = 12;
    h.Setting12 = 1;
    h.TemplateVoice = -1;
    h.Byte14 = 9;
    // 65535 shows these words are stored and decoded as unsigned.
    h.Words14 = { 1, 2, 65535 };
    h.OwnIndex = 4;
    h.InstrumentName = "Querfl\xF6te";
    h.PlaybackState = 1;
    h.MidiProgram = 73;
    h.Byte15 = 13;
    h.NoteEntrySeconds = 3600;
    h.OtherModeSeconds = -1;
    h.PauseSeconds = 12345678;
    h.Colours = { 0xFF, 0xFF00, 0xFF0000, 0x123456, 0, 1, 2, 0xFFFFFFFF };
    h.InputOctave = 2;
    h.Categories = { "Klassik", "Barock", "", "Solo", "\xC4lter" };
    h.InstrumentIndex = 17;
    // Setting only the first and last of the 148 bytes checks both ends of the block; the last one
    // starts at hex character 147 * 2 = 294.
    h.Further[0] = 1;
    h.Further[147] = 0xAA;
    return v;
}

void FillLayout(TLayout& l)
{
    l.LayoutName = "Partitur \xFC";
    l.ZoomPercent = 150;
    l.Value83 = 2;
    l.SavedStaffIndex = 1;
    l.SavedBarEntryIndex = 3;
    l.SavedElementIndex = -1;
    l.EditSeconds = 7200;
    // A fraction of a day is kept as a time of day: + 0.5 is decoded as 12:00 and + 0.25 as 06:00.
    l.CreatedTime = DayOf15March2024 + 0.5;
    l.ChangedTime = DayOf2November2023 + 0.25;
    l.LayoutComment = "Kommentar";
    l.ItemCounterLow = 0x1234;
    l.ItemCounterHigh = 7;
    l.Byte226 = 1;
    l.Value227 = -2;
    l.SavedItemIndex = 5;
    l.Bytes231 = { 1, 2 };
    l.Byte233 = 3;
    l.Value234 = 70000;
    l.Bytes236 = { 4, 5 };
    l.ScrollX = 1000;
    l.ScrollY = 65535;
    l.Byte242 = 6;
    l.SeparateOffsets = 1;
    l.LayoutText = "Text";
    // Block277 holds at least 90 bytes and Block367 at least 50; Block367[49] starts at hex
    // character 98 of the decoder output.
    l.Block277[0] = 1;
    l.Block277[89] = 2;
    l.Block367[0] = 3;
    l.Block367[49] = 4;
    l.Bytes417 = { 0, 1, 0, 0, 0, 7 };
}

TFontTableEntry SampleFontEntry()
{
    TFontTableEntry e;
    e.Id = 12;
    e.Value = -2;
    e.Font = SampleFont();
    e.UseCount = 99;
    return e;
}

constexpr int32_t MinScore = 1234567;

TParameterSet SampleParameterSet()
{
    TParameterSet p;
    // i * 31 + 7 gives each byte a value that changes with its position, so shifted or swapped
    // ranges show up in byte-by-byte comparisons.
    for (size_t i = 0; i < p.Stored.size(); ++i)
        p.Stored[i] = static_cast<uint8_t>(i * 31 + 7);
    for (int b = 0; b < 4; ++b)
        p.Stored[1375 + b] = static_cast<uint8_t>(MinScore >> (8 * b));
    const char name[20] = "Standard\xE4";
    std::memcpy(&p.Stored[1473], name, sizeof name);
    for (int b = 0; b < 4; ++b)
        p.Stored[1637 + b] = static_cast<uint8_t>(DayOf15March2024 >> (8 * b));
    // The page setup is written through its own writer so the embedded copy is byte for byte its
    // stored form.
    const Bytes page = Written([](TMemoryStream& s) { WritePageSetup(s, SamplePageSetup()); });
    std::memcpy(&p.Stored[1699], page.data(), page.size());
    p.Stored[2729] = 7; // the writer stores its own format
    return p;
}

// Eighteen option values; their stored form is 25 bytes, the first 17 and then the last one
// repeated eight times.
const std::array<uint8_t, 18> ConceptOptions
    = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };

Bytes WrittenParameterSet(const TParameterSet& p)
{
    // 140 is the concept density and the options go in as raw bytes; reading the set back restores
    // them into ConceptDensity and ConceptSheetOptions.
    return Written([&](TMemoryStream& s) { WriteParameterSet(s, p, 140, ConceptOptions.data()); });
}

// --- Primitives ------------------------------------------------------------

TEST(StreamPrimitivesTest, SignednessAndNarrowing)
{
    // The same 0xFF bytes read as a signed small int give -1 and as an unsigned word give 65535.
    TMemoryStream ff(Bytes { 0xFF, 0xFF, 0xFF, 0xFF });
    EXPECT_EQ(ReadSmallInt(ff), -1);
    EXPECT_EQ(ReadWord(ff), 65535);

    TMemoryStream s;
    // Values outside the 16-bit range keep only their low 16 bits: 70000 becomes 4464 and -70000
    // becomes -4464.
    WriteSmallIntOf(s, 70000);
    WriteSmallIntOf(s, -70000);
    s.Position = 0;
    EXPECT_EQ(ReadSmallInt(s), 4464);
    EXPECT_EQ(ReadSmallInt(s), -4464);
}

// --- Stored layouts, checked by the independent decoder --------------------

TEST_F(DecodedRecordTest, FontRecordLayout)
{
    // The zero runs show the gaps around the style bytes are written as zeros: six bytes at
    // zeros4, three at zeros12 and two at zeros16.
    const Fields f = Decode("font", Written([](TMemoryStream& s) { WriteFontRec(s, SampleFont()); }));
    ExpectFields(f,
        { { "recordsize", "50" }, { "size", "-12" }, { "extra", "32700" }, { "zeros4", "000000000000" },
            { "italic", "100" }, { "underline", "0" }, { "zeros12", "000000" }, { "bold", "100" },
            { "zeros16", "0000" }, { "name", "Fl\xC3\xB6te Sans" } });

    // The other direction of out-of-range values: Extra -40000 is held at -32700, while Size 70000
    // is narrowed to its low 16 bits, 4464, not clamped.
    TFontRec negative = SampleFont();
    negative.Extra = -40000;
    negative.Size = 70000;
    const Fields n = Decode("font", Written([&](TMemoryStream& s) { WriteFontRec(s, negative); }));
    ExpectFields(n, { { "extra", "-32700" }, { "size", "4464" } });
}

TEST_F(DecodedRecordTest, SheetOptionsRepeatByte17)
{
    // Byte i gets 0xA0 + i so the decoded run shows which source byte went where.
    std::array<uint8_t, 25> block {};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(0xA0 + i);
    const Bytes bytes = Written([&](TMemoryStream& s) { WriteSheetOptions(s, block.data()); });
    // Expected stored form: bytes 0 to 16 as given, then byte 17 eight times for 25 bytes; bytes
    // 18 to 24 of the block are not stored.
    Bytes expected(block.begin(), block.begin() + 17);
    expected.insert(expected.end(), 8, block[17]);
    ExpectFields(Decode("sheetoptions", bytes), { { "recordsize", "25" }, { "bytes", Hex(expected) } });
}

TEST_F(DecodedRecordTest, PageSetupTextBlockAndPageTextLayouts)
{
    ExpectFields(Decode("pagesetup", Written([](TMemoryStream& s) { WritePageSetup(s, SamplePageSetup()); })),
        { { "recordsize", "27" }, { "height", "842" }, { "width", "595" }, { "top", "30" },
            { "bottom", "40" }, { "right", "50" }, { "left", "60" }, { "bytes12", "0708" }, { "format", "3" },
            { "byte15", "9" }, { "balance", "1" }, { "doublesided", "1" }, { "firstpage", "5" },
            { "sizeunit", "1" }, { "marginunit", "2" }, { "bytes22", "0102030405" } });

    // The text block embeds the sample font, so the font's name and size are checked through the
    // font. prefix, and LineSpacing 70000 is again narrowed to 4464.
    ExpectFields(
        Decode("textblock", Written([](TMemoryStream& s) { WriteTextBlockRec(s, SampleTextBlock()); })),
        { { "recordsize", "82" }, { "textref", "0" }, { "font.name", "Fl\xC3\xB6te Sans" },
            { "font.size", "-12" }, { "value", "16909060" }, { "alignment", "4" }, { "linespacing", "4464" },
            { "firstindent", "-15" }, { "leftindent", "100" }, { "rightindent", "200" },
            { "spacebefore", "30" }, { "spaceafter", "40" }, { "tail", "0102030405060708090a0b" } });

    // Page text also embeds a font; Extra 40000 is again expected as 32700, and SecondPosition
    // 65535 as unsigned.
    ExpectFields(Decode("pagetext", Written([](TMemoryStream& s) { WritePageTextRec(s, SamplePageText()); })),
        { { "recordsize", "173" }, { "value", "7" }, { "firstpage", "2" }, { "alignment", "3" },
            { "lastpage", "-1" }, { "text", "Seite \xC2\xA7 Fl\xC3\xB6te" }, { "vpos", "700" },
            { "pos2", "65535" }, { "pagebits", "3" }, { "font.bold", "100" }, { "font.extra", "32700" },
            { "tail", "0b0a090807060504030201" } });
}

TEST_F(DecodedRecordTest, StaffEntryLayout)
{
    // A voice of -1 is written as given.
    ExpectFields(Decode("staff", Written([](TMemoryStream& s) { WriteStaffEntry(s, SampleStaff(-1)); })),
        { { "recordsize", "59" }, { "voice", "-1" }, { "setting2", "1" }, { "distance", "4464" },
            { "joins", "0102030405" }, { "field16", "48879" }, { "byte6", "1" }, { "lineheight", "-20" },
            { "setting8", "7" }, { "setting9", "-1" }, { "size0", "100" }, { "size12", "112" },
            { "twobytes", "0908" }, { "cuesize", "60" }, { "flags", "010001000101" }, { "last", "040506" } });
}

TEST_F(DecodedRecordTest, LayoutSheetLayout)
{
    TSystemDef sheet;
    FillSheet(sheet, 2);
    const Bytes bytes = Written([&](TMemoryStream& s) { WriteSystemDef(s, sheet); });
    // The options are expected in the same repeated form that WriteSheetOptions produces.
    Bytes options(sheet.SheetOptions.begin(), sheet.SheetOptions.begin() + 17);
    options.insert(options.end(), 8, sheet.SheetOptions[17]);
    ExpectFields(Decode("sheet", bytes),
        { { "recordsize", "283" }, { "id", "5" }, { "name", "Layoutbogen \xC3\xBC" }, { "distance", "550" },
            { "count", "2" }, { "reststaves", "3" }, { "multibarrests", "2" }, { "bnwhere", "4" },
            { "bnframe", "1" }, { "bnvalue1", "-7" }, { "bnvalue2", "4464" }, { "bnbyte1", "8" },
            { "bnbyte2", "9" }, { "setting8", "30" }, { "density", "30" }, { "repeatform", "1" },
            { "byte11", "60" }, { "setting12a", "-1" }, { "setting12b", "70" }, { "key", "1" },
            { "clef", "2" }, { "options", Hex(options) }, { "barlineform", "2" }, { "labels", "1" },
            { "separators", "1" }, { "outline", "5" }, { "bytesA", "1112" }, { "long1", "123" },
            { "byte1", "33" }, { "long2", "-456" }, { "options102", "2" }, { "bytesB", "310733" },
            { "staff0.voice", "0" }, { "staff1.voice", "1" }, { "staff1.last", "040506" },
            { "margin1", "500" }, { "margin2", "0" }, { "description", "Erste Zeile\xE2\x80\xA6Zweite" },
            { "descbyte", "119" } });
    // Writing also sets StaffCount to the number of staves, 2 here.
    EXPECT_EQ(sheet.StaffCount, 2);

    // A default sheet has no staves, so only the 165 fixed bytes are written, with a count of 0.
    TSystemDef empty;
    ExpectFields(Decode("sheet", Written([&](TMemoryStream& s) { WriteSystemDef(s, empty); })),
        { { "recordsize", "165" }, { "count", "0" } });
}

TEST_F(DecodedRecordTest, VoiceHeaderFullAndReduced)
{
    const auto sample = SampleVoice();
    const TVoice& voice = *sample;
    const std::initializer_list<std::pair<const char*, std::string>> common
        = { { "name", "Fl\xC3\xB6te 1" }, { "composer", "Bach" }, { "composerbyte", "5" },
              { "setter", "Meier" }, { "notation", "2" }, { "volume", "100" }, { "pan", "200" },
              { "settings0", "4464" }, { "settings1", "-3" }, { "shortname", "Fl." }, { "barcount", "12" },
              { "setting12", "1" }, { "template", "-1" }, { "byte14", "9" }, { "words2", "65535" },
              { "ownindex", "4" }, { "instrument", "Querfl\xC3\xB6te" }, { "playback", "1" },
              { "program", "73" }, { "byte15", "13" }, { "noteentry", "3600" }, { "othermode", "-1" },
              { "pause", "12345678" }, { "colour0", "255" }, { "colour7", "4294967295" }, { "octave", "2" },
              { "category0", "Klassik" }, { "category4", "\xC3\x84lter" }, { "instrumentindex", "17" } };
    // The full header is 518 bytes; the reduced one is 510 and leaves out the created and changed
    // fields, so those two are checked only in the full form.
    const Fields full
        = Decode("voice", Written([&](TMemoryStream& s) { WriteVoiceHeader(s, voice, false); }));
    ExpectFields(full, common);
    ExpectFields(full, { { "recordsize", "518" }, { "created", "2024-03-15" }, { "changed", "2023-11-02" } });
    // Further[0] and Further[147] are the first and last hex pairs of the further block.
    EXPECT_EQ(full.at("further").substr(0, 2), "01");
    EXPECT_EQ(full.at("further").substr(294), "aa");

    const Fields reduced
        = Decode("voice-reduced", Written([&](TMemoryStream& s) { WriteVoiceHeader(s, voice, true); }));
    ExpectFields(reduced, common);
    ExpectFields(reduced, { { "recordsize", "510" } });
}

TEST_F(DecodedRecordTest, LayoutRecordFullAndReduced)
{
    TLayout layout;
    FillLayout(layout);
    // The padding is 188 hex characters, 94 zero bytes, from just after Bytes417 to the end of the
    // 517-byte full record.
    const std::initializer_list<std::pair<const char*, std::string>> common
        = { { "name", "Partitur \xC3\xBC" }, { "zoom", "150" }, { "value83", "2" }, { "seconds", "7200" },
              { "comment", "Kommentar" }, { "counterlow", "4660" }, { "counterhigh", "7" }, { "byte226", "1" },
              { "value227", "-2" }, { "bytes231", "0102" }, { "byte233", "3" }, { "value234", "4464" },
              { "bytes236", "0405" }, { "byte242", "6" }, { "separateoffsets", "1" }, { "text", "Text" },
              { "bytes417", "000100000007" }, { "padding", std::string(188, '0') } };
    // The full record is 517 bytes and carries the saved cursor and scroll values; the reduced one
    // is 497 bytes.
    const Fields full
        = Decode("layout", Written([&](TMemoryStream& s) { WriteLayoutRecord(s, layout, false); }));
    ExpectFields(full, common);
    ExpectFields(full,
        { { "recordsize", "517" }, { "created", "2024-03-15T12:00:00" }, { "changed", "2023-11-02T06:00:00" },
            { "scrollx", "1000" }, { "scrolly", "65535" }, { "staff", "1" }, { "barentry", "3" },
            { "element", "-1" }, { "item", "5" } });
    EXPECT_EQ(full.at("block277").substr(0, 2), "01");
    EXPECT_EQ(full.at("block367").substr(98), "04");

    const Fields reduced
        = Decode("layout-reduced", Written([&](TMemoryStream& s) { WriteLayoutRecord(s, layout, true); }));
    ExpectFields(reduced, common);
    // The cursor the layout keeps while another view is shown is view state.
    ExpectFields(reduced,
        { { "recordsize", "497" }, { "staff", "0" }, { "barentry", "0" }, { "element", "0" }, { "item", "0" } });
}

TEST_F(DecodedRecordTest, FontTableEntryLayout)
{
    // 55 bytes: the 50-byte font record plus five more for id and value; UseCount is not stored.
    ExpectFields(
        Decode("fontentry", Written([](TMemoryStream& s) { WriteFontTableEntry(s, SampleFontEntry()); })),
        { { "recordsize", "55" }, { "id", "12" }, { "value", "-2" }, { "font.name", "Fl\xC3\xB6te Sans" },
            { "font.italic", "100" } });
}

TEST_F(DecodedRecordTest, ParameterSetLayout)
{
    const TParameterSet p = SampleParameterSet();
    Bytes options(ConceptOptions.begin(), ConceptOptions.begin() + 17);
    options.insert(options.end(), 8, ConceptOptions[17]);
    // The decoder also reports the low byte of the minimum score again at 1374 and the first
    // character of the set name again at 1472; these repeats come from the values, not from what
    // Stored held there.
    const Fields f = Decode("paramset", WrittenParameterSet(p));
    ExpectFields(f,
        { { "recordsize", "2756" }, { "format", "3" }, { "density", "140" }, { "sheetoptions", Hex(options) },
            { "minscore", "1234567" }, { "repeat1374", std::to_string(MinScore & 0xFF) },
            { "setname", "Standard\xC3\xA4" }, { "repeat1472", std::to_string('S') },
            { "date2", "2024-03-15" }, { "page.height", "842" }, { "page.bytes22", "0102030405" },
            { "slot0.mode", std::to_string(p.Stored[0]) },
            { "endbarline", std::to_string(p.Stored[2033]) } });
    // Bytes 1098 to 1321 are compared whole as the space table.
    EXPECT_EQ(f.at("spacetable"), Hex(Bytes(p.Stored.begin() + 1098, p.Stored.begin() + 1322)));
}

// Every field of the symbol, lyrics, bar, entry and entry-aid pages, set
// through its accessor, is found where the decoder expects it.
TEST_F(DecodedRecordTest, EntryPageFieldsLieAtTheirOffsets)
{
    // Each setter must place its value in Stored at the offset the decoder reads, so these checks
    // pin down both the setter and the stored layout.
    TParameterSet p;
    p.SetSymbolAutoFormat(70, -4);
    p.SetSymbolOwnerOffset(71, -100);
    p.SetSymbolOwnerOffset(74, 300); // held to the int8 range
    p.SetSymbolHorizontalAlign(75, 127);
    // 0x8000 + 12 checks that the eighths field keeps its top bit and reads back as 32780.
    p.SetSymbolOwnerOffsetEighths(76, 0x8000 + 12);
    p.SetSymbolStemDependent(77, true);
    p.SetLyricsBaseHeight(24.5f);
    p.SetListeningSwitches(0x45);
    p.SetKeyOverlay(true, 1);
    p.SetKeyOverlay(false, 2);
    p.SetTemplateVoiceCopyBits(0x0B);
    // The minimum match count is expected under minscore, and its low byte again at 1374.
    p.SetPatternMinimumMatches(50);
    for (int n = 0; n < 4; ++n)
        p.SetPatternFlag(n, static_cast<uint8_t>(n + 1));
    p.SetVoltaHeight(11);
    p.SetVerseSpacing(12);
    p.SetShiftStep(13);
    p.SetVerticalShiftExponent(2);
    p.SetStemShiftStep(16);
    p.SetVoltaHookHeight(14);
    p.SetChordNaming(3);
    p.SetFontsFromWordList(true);
    p.SetAdjustSyllableOnVerse(true);
    // Percussion slots 0 and 9 get head, height and key while the other slots stay zero, so each
    // decoded run shows only its first and last byte set.
    p.SetPercussion(0, 14, 12, 'Z');
    p.SetPercussion(9, 2, 1, 255);
    p.SetDefaultKeyboardLayout(1);
    p.SetOctaveRange(12);
    p.SetEntryLayerCount(4);
    p.SetTranscriptionKeyboardLayout(10);
    p.SetPianoOctaves(7);
    p.SetPianoLowestEntry(9);
    p.SetPianoMiddleCColour(0x00A0B0C0);
    p.SetPianoShown(true);
    // FormatSetBytes picks a block by number; entries 0, 73 and 51 appear at hex characters 0, 146
    // and 102 of setentry, settranscription and setpercussion.
    p.FormatSetBytes(2)[0] = 21;
    p.FormatSetBytes(4)[73] = 22;
    p.FormatSetBytes(3)[51] = 23;
    const Fields f = Decode("paramset", WrittenParameterSet(p));
    ExpectFields(f,
        { { "slot0.autoformat", "-4" }, { "slot1.offset", "-100" }, { "slot4.offset", "127" }, { "slot5.align", "127" },
            { "slot6.eighths", std::to_string(0x8000 + 12) }, { "slot7.stem", "1" }, { "slot32.single", "24.5" },
            { "acoustic", "69" }, { "overlayconcept", "1" }, { "overlaylayout", "2" }, { "template", "11" },
            { "minscore", "50" }, { "repeat1374", "50" }, { "patternflags", "01020304" }, { "voltaheight", "11" },
            { "versespacing", "12" }, { "nudgehorizontal", "13" }, { "nudgevertical", "2" }, { "stemstep", "16" },
            { "voltahook", "14" }, { "chordnaming", "3" }, { "wordlistfonts", "1" }, { "adjustsyllable", "1" },
            { "drumheads", "0e000000000000000002" }, { "drumheights", "0c000000000000000001" },
            { "drumkeys", "5a0000000000000000ff" }, { "keylayout", "1" }, { "octaverange", "12" },
            { "entryvoices", "4" }, { "transcriptionlayout", "10" }, { "pianooctaves", "7" }, { "pianolowest", "9" },
            { "pianocolour", std::to_string(0x00A0B0C0) }, { "pianoshown", "1" } });
    EXPECT_EQ(f.at("setentry").substr(0, 2), "15");
    EXPECT_EQ(f.at("settranscription").substr(146), "16");
    EXPECT_EQ(f.at("setpercussion").substr(102, 2), "17");
}

TEST_F(DecodedRecordTest, OldParameterSetFormatConvertsSymbolSlots)
{
    TParameterSet old = SampleParameterSet();
    // Old sets keep one byte at the start of each of 61 slots of 18 bytes; slot k gets k + 1 so it
    // can be followed through the conversion.
    for (int k = 0; k < 61; ++k)
        old.Stored[18 * k] = static_cast<uint8_t>(k + 1);
    Bytes bytes = WrittenParameterSet(old);
    // Marks the bytes as format 1 and drops everything after the format byte.
    bytes[2729] = 1;
    bytes.resize(2730);

    TParameterSet p;
    TMemoryStream s(bytes);
    ReadParameterSet(s, p);
    // Rewriting the converted set gives format 3 and, in each slot, mode 255 with the old byte as
    // a float at offset 14; slot 60 holds 61.0.
    const Fields f = Decode("paramset", WrittenParameterSet(p));
    ExpectFields(f,
        { { "format", "3" }, { "slot0.mode", "255" }, { "slot0.single", "1.0" }, { "slot60.mode", "255" },
            { "slot60.single", "61.0" } });
    for (int k = 0; k < 61; ++k) {
        float single;
        std::memcpy(&single, &p.Stored[18 * k + 14], sizeof single);
        EXPECT_EQ(single, static_cast<float>(k + 1)) << k;
        EXPECT_EQ(p.Stored[18 * k], 255) << k;
    }
}

// --- Round trips and readers -------------------------------------------------

// Writing what was read gives the same bytes: the reader restores every
// stored field.
template <typename T, typename W, typename R> void ExpectStableRoundTrip(const T& source, W write, R read)
{
    // The copy is value-initialised and the reader has to consume exactly the written bytes; the
    // second write then shows that no stored field was lost.
    const Bytes first = Written([&](TMemoryStream& s) { write(s, source); });
    T copy {};
    TMemoryStream in(first);
    read(in, copy);
    EXPECT_EQ(in.Position, first.size());
    EXPECT_EQ(Written([&](TMemoryStream& s) { write(s, copy); }), first);
}

TEST(RecordRoundTripTest, EveryRecordReadsBackWhatWasWritten)
{
    ExpectStableRoundTrip(SampleFont(), WriteFontRec, ReadFontRec);
    ExpectStableRoundTrip(SamplePageSetup(), WritePageSetup, ReadPageSetup);
    ExpectStableRoundTrip(SampleTextBlock(), WriteTextBlockRec, ReadTextBlockRec);
    ExpectStableRoundTrip(SamplePageText(), WritePageTextRec, ReadPageTextRec);
    ExpectStableRoundTrip(SampleStaff(3), WriteStaffEntry, ReadStaffEntry);
    ExpectStableRoundTrip(SampleFontEntry(), WriteFontTableEntry, ReadFontTableEntry);
    ExpectStableRoundTrip(
        *SampleVoice(), [](TMemoryStream& s, const TVoice& v) { WriteVoiceHeader(s, v, false); },
        ReadVoiceHeader);

    TLayout layout;
    FillLayout(layout);
    // Checked by hand because the target copy holds a PageBreakCount that is not stored and has to
    // survive the read.
    const Bytes stored = Written([&](TMemoryStream& s) { WriteLayoutRecord(s, layout, false); });
    TLayout copy;
    copy.PageBreakCount = 9;
    TMemoryStream in(stored);
    ReadLayoutRecord(in, copy);
    EXPECT_EQ(Written([&](TMemoryStream& s) { WriteLayoutRecord(s, copy, false); }), stored);
    EXPECT_EQ(copy.PageBreakCount, 9);
    EXPECT_EQ(copy.CreatedTime, layout.CreatedTime);
    // 70000 was narrowed to 4464 on writing, so the read value is the stored one, not the
    // original.
    EXPECT_EQ(copy.Value234, 4464);
}

TEST(RecordRoundTripTest, FontNameIsCutTo32CharactersAndColourIsBlack)
{
    TFontRec font = SampleFont();
    // A 40-character name with a non-ASCII byte at index 31 checks that the cut falls after 32
    // bytes and keeps that byte.
    font.Name = std::string(40, 'x');
    font.Name[31] = '\xF6';
    const Bytes stored = Written([&](TMemoryStream& s) { WriteFontRec(s, font); });
    TFontRec read;
    // Colour is preset to show that the reader sets it to 0 rather than leaving it.
    read.Colour = 0x123456;
    TMemoryStream in(stored);
    ReadFontRec(in, read);
    EXPECT_EQ(read.Name, font.Name.substr(0, 32));
    EXPECT_EQ(read.Colour, 0u);
    EXPECT_EQ(read.Extra, 32700);
}

// A style byte is 100 or 0 in every stored font: a file's other non-zero
// values read as set and go back as 100, and so do such values in memory.
TEST(RecordRoundTripTest, FontStylesAreStoredAs100Or0)
{
    Bytes stored = Written([](TMemoryStream& s) { WriteFontRec(s, SampleFont()); });
    // Byte offsets of the three style bytes within the written font record.
    constexpr size_t ItalicAt = 10, UnderlineAt = 11, BoldAt = 15;
    stored[ItalicAt] = 1;
    stored[UnderlineAt] = 7;
    stored[BoldAt] = 255;
    TFontRec read;
    TMemoryStream in(stored);
    ReadFontRec(in, read);
    EXPECT_EQ(read.Italic, FontStyleOn);
    EXPECT_EQ(read.Underline, FontStyleOn);
    EXPECT_EQ(read.Bold, FontStyleOn);
    const Bytes back = Written([&](TMemoryStream& s) { WriteFontRec(s, read); });
    EXPECT_EQ(back[ItalicAt], 100);
    EXPECT_EQ(back[UnderlineAt], 100);
    EXPECT_EQ(back[BoldAt], 100);

    TFontRec odd = SampleFont();
    odd.Italic = 1;
    odd.Bold = 0;
    odd.Underline = 2;
    const Bytes written = Written([&](TMemoryStream& s) { WriteFontRec(s, odd); });
    EXPECT_EQ(written[ItalicAt], 100);
    EXPECT_EQ(written[UnderlineAt], 100);
    EXPECT_EQ(written[BoldAt], 0);
}

TEST(RecordRoundTripTest, FontTableEntryUseCountStartsAtZero)
{
    const Bytes stored = Written([](TMemoryStream& s) { WriteFontTableEntry(s, SampleFontEntry()); });
    TFontTableEntry e;
    e.UseCount = 5;
    TMemoryStream in(stored);
    ReadFontTableEntry(in, e);
    // The reader resets UseCount to 0 although the entry held 5 before.
    EXPECT_EQ(e.UseCount, 0);
    EXPECT_EQ(e.Id, 12);
}

TEST(RecordRoundTripTest, SheetOptionsKeepBytes0To17AndTakeTheLastRepeat)
{
    TSystemDef sheet;
    FillSheet(sheet, 0);
    TSystemDef copy;
    copy.SheetSettings = { 9, 9, 9, 9, 9, 9, 9 };
    TMemoryStream s;
    WriteSheetOptions(s, sheet);
    s.Position = 0;
    ReadSheetOptions(s, copy);
    EXPECT_EQ(copy.SheetOptions, sheet.SheetOptions);
    EXPECT_EQ(copy.SheetSettings[0], 9); // not part of the stored form

    // Changes only the last repeat, byte 24; option 17 is taken from there, and option 16 from its
    // single byte.
    Bytes varied = s.Data;
    varied[24] = 0x5A;
    TMemoryStream in(varied);
    ReadSheetOptions(in, copy);
    EXPECT_EQ(copy.SheetOptions[17], 0x5A);
    EXPECT_EQ(copy.SheetOptions[16], sheet.SheetOptions[16]);
}

TEST(RecordRoundTripTest, LayoutSheetReadsStavesAndKeepsValuesAsStored)
{
    TSystemDef sheet;
    FillSheet(sheet, 3);
    const Bytes stored = Written([&](TMemoryStream& s) { WriteSystemDef(s, sheet); });
    // 165 fixed bytes plus 59 per staff.
    ASSERT_EQ(stored.size(), 165u + 3 * 59);

    TSystemDef copy;
    // Filling the target with five staves first shows that reading replaces the staves rather than
    // appending to them.
    FillSheet(copy, 5);
    TMemoryStream in(stored);
    ReadSystemDef(in, copy);
    EXPECT_EQ(in.Position, stored.size());
    ASSERT_EQ(copy.Staves.Count(), 3);
    EXPECT_EQ(copy.Staves[2]->Voice, 2);
    EXPECT_EQ(copy.Staves[0]->Distance, 4464);
    EXPECT_EQ(copy.NoteDensity, 30);
    EXPECT_EQ(copy.Margin1, 500);
    EXPECT_EQ(copy.Margin2, 0);
    EXPECT_EQ(Written([&](TMemoryStream& s) { WriteSystemDef(s, copy); }), stored);

    TSystemDef none;
    const Bytes empty = Written([&](TMemoryStream& s) { WriteSystemDef(s, none); });
    TMemoryStream emptyIn(empty);
    // Reading a sheet without staves into one that has staves leaves none.
    ReadSystemDef(emptyIn, copy);
    EXPECT_EQ(copy.Staves.Count(), 0);
}

TEST(RecordRoundTripTest, LayoutSheetStoresAtMost255Staves)
{
    TSystemDef sheet;
    // One staff more than the count byte can hold; only the first 255 are written and read back.
    for (int i = 0; i < 256; ++i)
        sheet.Staves.Add(std::make_unique<TStaffEntry>(SampleStaff(i)));
    const Bytes stored = Written([&](TMemoryStream& s) { WriteSystemDef(s, sheet); });
    EXPECT_EQ(stored.size(), 165u + 255 * 59);
    TSystemDef copy;
    TMemoryStream in(stored);
    ReadSystemDef(in, copy);
    EXPECT_EQ(copy.Staves.Count(), 255);
    EXPECT_EQ(in.Position, stored.size());
}

TEST(RecordRoundTripTest, ReducedFormsLeaveOutTheirFields)
{
    TLayout layout;
    FillLayout(layout);
    EXPECT_EQ(Written([&](TMemoryStream& s) { WriteLayoutRecord(s, layout, true); }).size(), 497u);
    const auto sample = SampleVoice();
    const TVoice& voice = *sample;
    const Bytes reduced = Written([&](TMemoryStream& s) { WriteVoiceHeader(s, voice, true); });
    EXPECT_EQ(reduced.size(), 510u);
    TVoice v;
    TMemoryStream in(reduced);
    // The reader expects the full form, so the 8 bytes missing from the reduced header make it run
    // out of input.
    EXPECT_THROW(ReadVoiceHeader(in, v), EReadError);
}

TEST(RecordRoundTripTest, LayoutPaddingIsSkippedOnReading)
{
    TLayout layout;
    FillLayout(layout);
    Bytes stored = Written([&](TMemoryStream& s) { WriteLayoutRecord(s, layout, false); });
    // Overwrites the 94 padding bytes and adds one byte past the record; the reader must skip the
    // padding without using it and stop at 517.
    std::fill(stored.begin() + 423, stored.end(), 0xEE);
    stored.push_back(0x42);
    TLayout copy;
    TMemoryStream in(stored);
    ReadLayoutRecord(in, copy);
    EXPECT_EQ(in.Position, 517u);
    EXPECT_EQ(copy.Bytes417[5], 7);
}

TEST(ParameterSetCodecTest, CurrentFormatRestoresStoredBytesAndFillsTheCopies)
{
    const TParameterSet source = SampleParameterSet();
    const Bytes stored = WrittenParameterSet(source);

    TParameterSet p;
    // Presets the two repeat bytes and fields outside the stored bytes, to show the reader leaves
    // each of them alone.
    p.Stored[1374] = 0xEE;
    p.Stored[1472] = 0xEF;
    p.TemplateVoiceCopyActive = 1;
    p.DotDistance = 2;
    p.Unstored[72] = 3;
    p.ConceptSheetSettings[6] = 4;
    TMemoryStream in(stored);
    ReadParameterSet(in, p);
    EXPECT_EQ(in.Position, 2756u);
    // Every other stored byte, 0 to 2728, must match the source exactly.
    for (size_t i = 0; i < 2729; ++i) {
        if (i != 1374 && i != 1472) {
            ASSERT_EQ(p.Stored[i], source.Stored[i]) << i;
        }
    }
    EXPECT_EQ(p.Stored[1374], 0xEE); // the repeated bytes are ignored
    EXPECT_EQ(p.Stored[1472], 0xEF);
    // The format byte holds what was read, 3, not the 7 the source held in memory.
    EXPECT_EQ(p.Stored[2729], 3);
    EXPECT_EQ(p.ConceptDensity, 140);
    EXPECT_EQ(p.ConceptSheetOptions, ConceptOptions);
    EXPECT_EQ(p.ConceptSheetSettings[6], 4);
    EXPECT_EQ(p.TemplateVoiceCopyActive, 1);
    EXPECT_EQ(p.DotDistance, 2);
    EXPECT_EQ(p.Unstored[72], 3);
}

TEST(ParameterSetCodecTest, FormatsOutside3To8EndAfterTheFormatByte)
{
    // Formats 2, 9 and 255 all stop right after the format byte, leave the concept fields as they
    // were and convert nothing.
    for (uint8_t format : { 2, 9, 255 }) {
        Bytes stored = WrittenParameterSet(SampleParameterSet());
        stored[2729] = format;
        TParameterSet p;
        p.ConceptDensity = 77;
        p.ConceptSheetOptions.fill(0x66);
        TMemoryStream in(stored);
        ReadParameterSet(in, p);
        EXPECT_EQ(in.Position, 2730u) << int(format);
        EXPECT_EQ(p.ConceptDensity, 77);
        EXPECT_EQ(p.ConceptSheetOptions[0], 0x66);
        EXPECT_EQ(p.Stored[0], SampleParameterSet().Stored[0]); // no conversion
    }
}

// --- Short streams -------------------------------------------------------------

TEST(RecordTruncationTest, EveryCutThrowsReadError)
{
    TSystemDef sheet;
    FillSheet(sheet, 2);
    TLayout layout;
    FillLayout(layout);
    // A format-9 set is cut after its format byte, the length such a set is read to.
    Bytes format9 = WrittenParameterSet(SampleParameterSet());
    format9[2729] = 9;
    format9.resize(2730);
    // Each case pairs the complete written bytes with a reader into a fresh record, so every
    // prefix can be replayed against it.
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(TMemoryStream&)> read;
    };
    const Case cases[] = {
        { "font", Written([](TMemoryStream& s) { WriteFontRec(s, SampleFont()); }),
            [](TMemoryStream& s) {
                TFontRec r;
                ReadFontRec(s, r);
            } },
        { "sheet options", Written([&](TMemoryStream& s) { WriteSheetOptions(s, sheet); }),
            [](TMemoryStream& s) {
                TSystemDef r;
                ReadSheetOptions(s, r);
            } },
        { "page setup", Written([](TMemoryStream& s) { WritePageSetup(s, SamplePageSetup()); }),
            [](TMemoryStream& s) {
                TPageSetup r;
                ReadPageSetup(s, r);
            } },
        { "text block", Written([](TMemoryStream& s) { WriteTextBlockRec(s, SampleTextBlock()); }),
            [](TMemoryStream& s) {
                TTextBlockRec r;
                ReadTextBlockRec(s, r);
            } },
        { "page text", Written([](TMemoryStream& s) { WritePageTextRec(s, SamplePageText()); }),
            [](TMemoryStream& s) {
                TPageTextRec r;
                ReadPageTextRec(s, r);
            } },
        { "staff", Written([](TMemoryStream& s) { WriteStaffEntry(s, SampleStaff(1)); }),
            [](TMemoryStream& s) {
                TStaffEntry r;
                ReadStaffEntry(s, r);
            } },
        { "sheet", Written([&](TMemoryStream& s) { WriteSystemDef(s, sheet); }),
            [](TMemoryStream& s) {
                TSystemDef r;
                ReadSystemDef(s, r);
            } },
        { "voice", Written([](TMemoryStream& s) { WriteVoiceHeader(s, *SampleVoice(), false); }),
            [](TMemoryStream& s) {
                TVoice r;
                ReadVoiceHeader(s, r);
            } },
        { "layout", Written([&](TMemoryStream& s) { WriteLayoutRecord(s, layout, false); }),
            [](TMemoryStream& s) {
                TLayout r;
                ReadLayoutRecord(s, r);
            } },
        { "font entry", Written([](TMemoryStream& s) { WriteFontTableEntry(s, SampleFontEntry()); }),
            [](TMemoryStream& s) {
                TFontTableEntry r;
                ReadFontTableEntry(s, r);
            } },
        { "parameter set", WrittenParameterSet(SampleParameterSet()),
            [](TMemoryStream& s) {
                TParameterSet r;
                ReadParameterSet(s, r);
            } },
        { "parameter set format 9", format9,
            [](TMemoryStream& s) {
                TParameterSet r;
                ReadParameterSet(s, r);
            } },
    };
    for (const Case& c : cases) {
        TMemoryStream whole(c.bytes);
        EXPECT_NO_THROW(c.read(whole)) << c.name;
        // Every proper prefix, from empty to one byte short, must throw EReadError, while the
        // complete bytes must not.
        for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
            TMemoryStream s(Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_THROW(c.read(s), EReadError) << c.name << " cut at " << cut;
        }
    }
}

TEST(RecordTruncationTest, StaffCountIsOnlyALoopBound)
{
    // A count of 255 with no staff data behind it fails on the first entry.
    Bytes bytes(165, 0);
    // Offset 44 holds the staff count in the 165-byte fixed part.
    bytes[44] = 255;
    TSystemDef sheet;
    TMemoryStream s(bytes);
    EXPECT_THROW(ReadSystemDef(s, sheet), EReadError);
    // A staff entry is added before its bytes are read, so one remains after the throw.
    EXPECT_EQ(sheet.Staves.Count(), 1);
}

} // namespace
} // namespace mvd
