// Page items on the recording device at 1:1: text blocks with their "#"
// placeholders, rich-text blocks with their fields, and JPEG pictures, over
// a scratch work with one layout.
#include "PageItems.h"

#include "Layout.h"
#include "MusicFont.h"
#include "Placeholders.h"
#include "ProcessState.h"
#include "RecordingDevice.h"
#include "RichText.h"
#include "RtfCodec.h"
#include "ScoreDraw.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include "QtTestApp.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mvd {
namespace {

// Fixed clock for the date and time placeholders, installed in SetUp and removed in TearDown, so
// the expected #datum, #zeit, <DATUM> and <ZEIT> texts do not depend on when the test runs.
TPlaceholderTime FixedClock()
{
    return { 2026, 4, 3, 9, 5 };
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    // Copies the characters byte for byte, with no terminator, for RTF documents and for data that
    // is not a picture.
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Jpeg(int width, int height)
{
    // Encodes a plain red picture of the given size in memory; the EXPECT_TRUE reports a failed
    // encoder without stopping the test, which then gets whatever bytes were written.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    EXPECT_TRUE(writer.write(image));
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The picture with the size its start-of-frame marker declares replaced.
std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // The bound i + 8 < size keeps every index up to jpeg[i + 8] inside the data.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        // 0xFF 0xC0 and 0xFF 0xC2 are the baseline and progressive start-of-frame markers. After
        // the two marker bytes come a two-byte length and one precision byte, then height and
        // width big-endian at offsets 5 to 8; 65000 is written as 0xFD, 0xE8.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height & 0xFF);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width & 0xFF);
            return jpeg;
        }
    }
    // A non-fatal failure, so the unchanged picture is still returned and the remaining cases run.
    ADD_FAILURE() << "no start-of-frame marker";
    return jpeg;
}

class PageItemsTest : public ::testing::Test {
protected:
    // Order matters: the application comes first, the music font must register under the family
    // that Shown() treats as music, and the work scope is opened before the work is filled.
    void SetUp() override
    {
        test::App();
        ASSERT_EQ(RegisterMusicFont(), QStringLiteral("Orvillo"));
        ResetScoreDrawState();
        scope = std::make_unique<TActiveWorkScope>(work);
        work.Header.Title = "Messe";
        work.Header.Composer = "Bach";
        work.Header.FilePath = "/noten/messe.mvd";
        const char* names[] = { "Sopran", "Alt", "Bass" };
        for (const char* name : names) {
            TVoice* v = work.VoiceList.Add(CreateVoice());
            v->Header.Name = name;
            v->Header.InstrumentName = std::string(name) + "stimme";
            v->Header.ShortName = std::string(name).substr(0, 1) + ".";
        }
        // Verses of the second voice, read by the fields <STR2,2> and <STR2,3>; FieldsFillIn
        // expects the second verse's \x85 to come out as a line break.
        work.VoiceList[1]->Verses = { "erste", "zweite\x85Zeile" };

        // The layout's items in order: page setup at index 0 (PageSetupItem relies on that), a
        // sheet with id 1 holding one staff of voice 0, and a system line whose bar entry refers
        // to sheet 1.
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = "Chor";
        // Tests derive their expected positions from these points times 8, e.g. the left margin 50
        // x 8 = 400 and the right edge (595 - 30) x 8 = 4520.
        setup.PageWidth = 595;
        setup.PageHeight = 842;
        setup.LeftMargin = 50;
        setup.RightMargin = 30;
        // The layout gets its own copy of setup; later changes to the member reach only
        // GetRichTextHeight, while drawing reads the layout's copy through PageSetupItem().
        AddItem(*layout, ItemPageSetup, setup);
        auto sheet = std::make_unique<TSystemDef>();
        sheet->Id = 1;
        auto staff = std::make_unique<TStaffEntry>();
        staff->Voice = 0;
        sheet->Staves.Add(std::move(staff));
        AddItem(*layout, ItemSheetUse, std::move(sheet));
        TSystemLine line;
        TBarEntry entry;
        entry.SheetId = 1;
        line.BarEntries.push_back(entry);
        line.BarEntryCount = 1;
        AddItem(*layout, ItemSystemLine, std::move(line));
        work.LayoutList.Add(std::move(layout));

        Cursor = TCursorState {};
        // Layout 0 is current, so #layout and <LAYOUT> give its name.
        Cursor.CurrentLayout = 0;
        ViewState = TViewState {};
        SetPlaceholderClock(FixedClock);
        canvas = std::make_unique<TCanvas>(device);
        InitDrawContext(c, canvas.get(), 1, 1);
        BeginScoreDraw(c, 1, 1);
        // Clearing after BeginScoreDraw leaves only what each test draws in the recording.
        device.Clear();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the canvas draws into the member device and goes first, and the
        // clock and global state are reset so no other test sees them.
        canvas.reset();
        scope.reset();
        SetPlaceholderClock(nullptr);
        ResetScoreDrawState();
        Cursor = TCursorState {};
        ViewState = TViewState {};
    }

    template <typename T>
    static void AddItem(TLayout& layout, uint8_t kind, T payload)
    {
        // Items are appended, so their index follows the order of the AddItem calls.
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = kind;
        item->Payload = std::move(payload);
        layout.Items.Add(std::move(item));
    }

    // The page setup the drawing code reads; changing it here changes the page, unlike changing
    // the setup member.
    TPageSetup& PageSetupItem() { return *work.LayoutList[0]->Items[0]->As<TPageSetup>(); }

    static TTextBlockItem Block(const std::string& text)
    {
        TTextBlockItem b;
        b.Block.Font.Name = "Arial";
        // At the 1:1 context this size scales to -96 model units, as
        // ThreeLinesAdvanceThreeTimesFromTheirIndents works out; alignment 2 is left-aligned to
        // the margin and LineSpacing is a percentage of the font size.
        b.Block.Font.Size = -12;
        b.Block.Alignment = 2;
        b.Block.LineSpacing = 100;
        b.Text = text;
        return b;
    }

    // Width of text in the font of Block() at staff size 20.
    int32_t BlockTextWidth(std::string_view text)
    {
        // Uses the block's font at the scaled size -96, so widths match the recorded runs.
        TFontRec f = Block("").Block.Font;
        f.Size = -96;
        return TextWidthWithFont(c, f, text);
    }

    // One recorded text run: its start position, font family and the characters drawn.
    struct TText {
        int X;
        int Y;
        QString Family;
        QString Codes;
    };
    std::vector<TText> Texts() const
    {
        // Matches lines "text X,Y px SIZE FAMILY: CHARS #rrggbb"; the size and colour are dropped
        // and lines of any other kind are skipped.
        static const QRegularExpression pattern(
            QStringLiteral("^text (-?\\d+),(-?\\d+) px \\d+ ([^:]*): (.*) #[0-9a-f]{6}$"));
        std::vector<TText> out;
        for (const QString& line : device.Lines()) {
            const auto m = pattern.match(line);
            if (m.hasMatch())
                out.push_back({ m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3), m.captured(4) });
        }
        return out;
    }
    // The recorded text runs joined, music characters as [code].
    QString Shown() const
    {
        // Music glyphs are recorded as '#' plus their code, so mid(1) keeps the code: "a#065b"
        // shows as "a[65]b".
        QString s;
        for (const TText& t : Texts())
            s += t.Family == QStringLiteral("Orvillo") ? u'[' + t.Codes.mid(1) + u']' : t.Codes;
        return s;
    }
    std::vector<QRect> Images() const
    {
        // An image line names two corners; the expectations build QRect from two points in the
        // same way, so both sides agree on QRect's inclusive bottom-right corner.
        static const QRegularExpression pattern(QStringLiteral("^image (-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+)$"));
        std::vector<QRect> out;
        for (const QString& line : device.Lines()) {
            const auto m = pattern.match(line);
            if (m.hasMatch())
                out.push_back(QRect(QPoint(m.captured(1).toInt(), m.captured(2).toInt()),
                    QPoint(m.captured(3).toInt(), m.captured(4).toInt())));
        }
        return out;
    }

    // The document's text after its fields were filled in for page 7.
    static QString Expanded(const std::string& body)
    {
        // Wraps the body in an RTF group; the first argument 0 starts at the first item, so every
        // field in the document is filled, and 7 is the page number.
        const auto d = RtfToDocument("{\\rtf1 " + body + "}");
        ExpandMacrosInDocument(*d, 0, 0, 7);
        return d->toPlainText();
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TPageSetup setup;
    TRecordingDevice device;
    std::unique_ptr<TCanvas> canvas;
    TDrawContext c;
};

TEST_F(PageItemsTest, HashPlaceholdersOfTextBlocks)
{
    // Names are matched without regard to case, and a name ends at the first non-letter
    // ("#datei!"). An unknown name loses only its '#'; three digits up to 255 become a music
    // character, 256 and 999 stay as written, and a lone '#' vanishes.
    const std::pair<const char*, const char*> cases[] = {
        { "S. #SeItE", "S. 7" },
        { "#dateipfad", "/noten/messe.mvd" },
        { "#datei!", "messe.mvd!" },
        { "#WERK von #komponist", "Messe von Bach" },
        { "#datum", "3.4.2026" },
        { "#zeit", "9:05" },
        { "#layout", "Chor" },
        { "#x", "x" },
        { "#25", "25" },
        { "a#065b", "a[65]b" },
        { "#255#256", "[255]#256" },
        { "#999", "#999" },
        { "#", "" },
    };
    for (const auto& [text, shown] : cases) {
        device.Clear();
        // DrawPageText advances y by reference; each case starts again at 1000.
        int32_t y = 1000;
        DrawPageText(c, Block(text), y, 7, 0);
        EXPECT_EQ(Shown(), QString::fromLatin1(shown)) << text;
    }
    // Music characters stand between the text around them, the whole line
    // aligned as the block says.
    for (const uint8_t alignment : { 2, 3, 4 }) {
        device.Clear();
        TTextBlockItem b = Block("Takt #038 Ende");
        b.Block.Alignment = alignment;
        int32_t y = 1000;
        DrawPageText(c, b, y, 7, 0);
        const std::vector<TText> t = Texts();
        // Three runs: the text before the code, the music character and the text after it.
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[1].Family, QStringLiteral("Orvillo"));
        // The music run begins exactly where "Takt " ends, so the runs follow each other without
        // gaps.
        EXPECT_EQ(t[1].X, t[0].X + BlockTextWidth("Takt "));
        EXPECT_GT(t[2].X, t[1].X);
        // Anchors in model units: left margin 50 x 8 = 400, right edge (595 - 30) x 8 = 4520, and
        // for centring the midpoint of the two, (565 + 50) x 4 = 2460.
        const int32_t anchor = alignment == 2 ? 50 * 8 : alignment == 3 ? (595 - 30) * 8 : (595 - 30 + 50) * 4;
        if (alignment == 2) {
            EXPECT_EQ(t[0].X, anchor);
        } else {
            // The line ends where the last run starts plus its width; the tolerance of 2 covers
            // rounding of the measured widths.
            const int32_t end = t[2].X + BlockTextWidth(" Ende");
            EXPECT_NEAR(alignment == 3 ? end : (t[0].X + end) / 2, anchor, 2) << int(alignment);
        }
    }
    // The canvas font and alignment are back as they were.
    EXPECT_EQ(canvas->Font().Name, QStringLiteral("Orvillo"));
    // Drawing a block leaves the context's alignment at 0.
    EXPECT_EQ(c.Align, 0);
}

TEST_F(PageItemsTest, ThreeLinesAdvanceThreeTimesFromTheirIndents)
{
    // CRLF separates the three lines.
    TTextBlockItem b = Block("eins\r\nzwei\r\ndrei");
    b.Block.LineSpacing = 150;
    b.Block.LeftIndent = 100;
    b.Block.FirstIndent = 50;
    b.Block.SpaceBefore = 100;
    b.Block.SpaceAfter = 50;
    // Font -12 scales to -96; an advance is round(-96 / 100 x 150) = -144.
    EXPECT_EQ(GetTextBlockHeight(b), 3 * 144);
    int32_t y = 1000;
    DrawPageText(c, b, y, 2, 0);
    const std::vector<TText> t = Texts();
    ASSERT_EQ(t.size(), 3u);
    // Indents are in tenths of a point: the first line starts at 400 + (100 + 50) x 8 / 10 = 520,
    // the later lines at 400 + 100 x 8 / 10 = 480.
    EXPECT_EQ(t[0].X, 50 * 8 + 150 * 8 / 10);
    EXPECT_EQ(t[1].X, 50 * 8 + 100 * 8 / 10);
    EXPECT_EQ(t[2].X, t[1].X);
    // SpaceBefore 100 is 80 model units, then one advance reaches the first baseline: 1000 + 80 +
    // 144 = 1224.
    EXPECT_EQ(t[0].Y, 1000 + 80 + 144);
    EXPECT_EQ(t[2].Y, 1000 + 80 + 3 * 144);
    // After the third line y also takes SpaceAfter, 50 x 8 / 10 = 40, ending at 1552.
    EXPECT_EQ(y, 1000 + 80 + 3 * 144 + 40);

    // Odd pages of a double-sided layout take the right margin as the left.
    PageSetupItem().DoubleSided = 1;
    device.Clear();
    // Page 3 is odd, so the margin is 30 points: 240 + 120 = 360; y keeps its earlier value here
    // since only X is checked.
    DrawPageText(c, b, y, 3, 0);
    EXPECT_EQ(Texts()[0].X, 30 * 8 + 150 * 8 / 10);
}

TEST_F(PageItemsTest, PrefixWidthTakesAtMostAHundredCharacters)
{
    const std::string text(150, 'm');
    TFontRec font = Block("").Block.Font;
    font.Size = -96;
    // Sets the context font so the prefix and ContextTextWidth measure in the same font.
    RestoreFont(c, font);
    // A count of zero or below gives width 0; a count above 100 is cut to 100 characters, and a
    // count above the text's length is cut to its length.
    EXPECT_EQ(GetTextPrefixWidth(c, text, 0), 0);
    EXPECT_EQ(GetTextPrefixWidth(c, text, -5), 0);
    EXPECT_EQ(GetTextPrefixWidth(c, text, 150), ContextTextWidth(c, text.substr(0, 100)));
    EXPECT_EQ(GetTextPrefixWidth(c, "mm", 50), ContextTextWidth(c, "mm"));
}

TEST_F(PageItemsTest, FieldsFillIn)
{
    // Unlike the '#' placeholders, field names are upper case only, and unknown names, verse
    // numbers outside 2 to 3 and voice 9 of three voices give texts of their own. <PFAD> and
    // <DATEI> together give the full path, <NUMMER> is empty here, only the innermost brackets
    // form a field, and a name that is unclosed or split over two formatting runs stays as
    // written. A field inside a table cell is filled, the row showing as line breaks.
    const std::pair<const char*, const char*> cases[] = {
        { "<WERK>", "Messe" },
        { "<werk>", "Ung\xFCltiger Makroname" },
        { "<>", "Ung\xFCltiger Makroname" },
        { "<STR>", "Ung\xFCltiger Makroname" },
        { "<STR2,2>", "erste" },
        { "<STR2,3>", "zweite\nZeile" },
        { "<STR2,1>", "Ung\xFCltige Strophennummer" },
        { "<STR2,4>", "Ung\xFCltige Strophennummer" },
        { "<STR2>", "Ung\xFCltige Strophennummer" },
        { "<STR9,2>", "Ung\xFCltige Stimmennummer" },
        { "<SEITE>/<SEITE>", "7/7" },
        { "<DATUM> <ZEIT>", "03.04.2026 09:05" },
        { "<LAYOUT>", "Chor" },
        { "<STIMME>, <INSTRUMENT>, <INSTRUMENTKURZ>", "Sopran, Sopranstimme, S." },
        { "<PFAD><DATEI>", "/noten/messe.mvd" },
        { "<NUMMER><WERK>", "Messe" },
        { "a<<WERK>>b", "a<Messe>b" },
        { "<WERK", "<WERK" },
        { "{\\b <WE}RK>", "<WERK>" },
        { "\\trowd\\cellx1000\\intbl S. <SEITE>\\cell\\row", "\nS. 7\n" },
    };
    for (const auto& [body, text] : cases)
        EXPECT_EQ(Expanded(body), QString::fromLatin1(text)) << body;
}

TEST_F(PageItemsTest, AVerseOfTwoLinesContinuesInItsFormat)
{
    // The verse field is bold inside a centred paragraph; its line break splits the paragraph in
    // two.
    const auto d = RtfToDocument("{\\rtf1\\qc vor {\\b <STR2,3>} nach\\par}");
    ExpandMacrosInDocument(*d, 0, 0, 1);
    ASSERT_EQ(d->blockCount(), 2);
    const QTextBlock first = d->begin();
    const QTextBlock second = first.next();
    EXPECT_EQ(first.text(), QStringLiteral("vor zweite"));
    EXPECT_EQ(second.text(), QStringLiteral("Zeile nach"));
    // The new paragraph keeps the alignment, and the verse's second line keeps the bold character
    // format.
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(second.begin().fragment().text(), QStringLiteral("Zeile"));
    EXPECT_EQ(second.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // From the second item on, the first keeps its field.
    const auto later = RtfToDocument("{\\rtf1 <SEITE>\\par <SEITE>\\par}");
    ExpandMacrosInDocument(*later, 1, 0, 4);
    EXPECT_EQ(later->toPlainText(), QStringLiteral("<SEITE>\n4"));
}

TEST_F(PageItemsTest, StreamsAreFilledInAsRtf)
{
    std::vector<uint8_t> stream = Bytes("{\\rtf1 Seite <SEITE> von <WERK>\\par}");
    // Page 12 is filled in; the result is written back as RTF, so it starts with "{\rtf" and reads
    // back through RtfToDocument.
    ExpandMacrosInStream(stream, 0, 12);
    ASSERT_TRUE(std::string(stream.begin(), stream.end()).starts_with("{\\rtf"));
    EXPECT_EQ(RtfToDocument(std::string(stream.begin(), stream.end()))->toPlainText(),
        QStringLiteral("Seite 12 von Messe"));
}

TEST_F(PageItemsTest, RichTextHeightsDoNotDependOnTheDevice)
{
    TTextBlockPlacement block;
    block.FixedHeightFlag = 1;
    block.FixedHeight = 100;
    block.SpaceBefore = 5;
    block.SpaceAfter = 7;
    // The document is not valid RTF, and no layout is current: with the fixed-height flag the
    // result is still (100 + 5 + 7) x 8 = 896.
    block.Document = Bytes("{\\rtf1 \\bin");
    Cursor.CurrentLayout = -1;
    EXPECT_EQ(GetRichTextHeight(block, setup), (100 + 5 + 7) * 8);
    Cursor.CurrentLayout = 0;

    block.FixedHeightFlag = 0;
    block.Document = Bytes("{\\rtf1\\fs24 eins\\par zwei\\par drei}");
    // The text width between the margins in model units: (595 - 50 - 30) x 8 = 4120.
    const int32_t width = (595 - 50 - 30) * 8;
    const int32_t measured = MeasureRichTextHeight(c, width, block.Document);
    // Three lines of 12 points are at least 3 x 96 model units high.
    EXPECT_GE(measured, 3 * 96);
    EXPECT_LT(measured, 3 * 96 * 3 / 2);
    // The measured height plus SpaceBefore and SpaceAfter, (5 + 7) x 8 = 96.
    EXPECT_EQ(GetRichTextHeight(block, setup), measured + 12 * 8);
    // Pairs of divisor and multiplier for SetContextZoom, from 10/250 up to 1000/960; each copy of
    // the context must measure the same height as 1:1.
    const std::pair<int32_t, int32_t> zooms[] = { { 250, 10 }, { 250, 50 }, { 250, 350 }, { 960, 1000 } };
    for (const auto& [divisor, multiplier] : zooms) {
        TDrawContext z = c;
        SetContextZoom(z, divisor, multiplier);
        EXPECT_EQ(MeasureRichTextHeight(z, width, block.Document), measured) << multiplier;
    }
}

// The drawn text reaches down to the measured height, scaled as the
// context maps it.
TEST_F(PageItemsTest, RichTextIsDrawnAtTheContextsScale)
{
    // Three lines, with the last dark pixel row taken as the text's lower end.
    const std::vector<uint8_t> document = Bytes("{\\rtf1\\fs24 Egypt\\par Egypt\\par Egypt}");
    const int32_t width = 3000;
    const int32_t measured = MeasureRichTextHeight(c, width, document);
    for (const int multiplier : { 1, 3 }) {
        QImage image(2000, 1000, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The canvas goes out of scope before the pixels are read, so all drawing has reached
            // the image.
            TCanvas target(image);
            TDrawContext z;
            // The context maps model units to pixels by multiplier / 4, so the top 80 lands on row
            // 20 or 60 and the measured height is scaled the same way.
            InitDrawContext(z, &target, 4, multiplier);
            DrawRichText(z, 40, 80, document, width);
        }
        int bottom = -1;
        // Finds the last row holding any dark pixel, scanning the whole image.
        for (int row = 0; row < image.height(); ++row)
            for (int col = 0; col < image.width(); ++col)
                if (qGray(image.pixel(col, row)) < 128)
                    bottom = row;
        const int top = 80 * multiplier / 4;
        const int expected = measured * multiplier / 4;
        // The text must reach beyond three quarters of the scaled measured height and may exceed
        // it by at most one pixel.
        EXPECT_GT(bottom - top, expected * 3 / 4) << multiplier;
        EXPECT_LE(bottom - top, expected + 1) << multiplier;
    }
}

TEST_F(PageItemsTest, PicturesInTheFlowAndOnTheWholePage)
{
    // The page-view margins shift every picture by 10 in x and 20 in y.
    ViewState.PageViewMarginX = 10;
    ViewState.PageViewMarginY = 20;
    TPictureItem wide;
    wide.Jpeg = Jpeg(200, 100);
    wide.WholePage = 1;
    int32_t y = 500;
    DrawPictureItem(c, wide, y, 0);
    // Wider than the page: spans its width, centred from top to bottom.
    const int32_t height = 100 * 595 * 8 / 200;
    ASSERT_EQ(Images().size(), 1u);
    EXPECT_EQ(Images()[0], QRect(QPoint(10, (842 * 8 - height) / 2 + 20),
                               QPoint(595 * 8 + 10, (842 * 8 - height) / 2 + 20 + height)));
    // A whole-page picture takes no room in the flow, so y stays at 500.
    EXPECT_EQ(y, 500);

    device.Clear();
    TPictureItem tall = wide;
    tall.Jpeg = Jpeg(100, 400);
    DrawPictureItem(c, tall, y, 0);
    // Taller than the page: spans its height and is centred across: width 100 x 6736 / 400 = 1684,
    // left (4760 - 1684) / 2 + 10 = 1548.
    const int32_t w = 100 * 842 * 8 / 400;
    ASSERT_EQ(Images().size(), 1u);
    EXPECT_EQ(Images()[0], QRect(QPoint((595 * 8 - w) / 2 + 10, 20), QPoint((595 * 8 - w) / 2 + 10 + w, 842 * 8 + 20)));

    device.Clear();
    TPictureItem flow;
    flow.Jpeg = wide.Jpeg;
    flow.SpaceBefore = 10;
    flow.Height = 100;
    flow.SpaceAfter = 20;
    DrawPictureItem(c, flow, y, 0);
    ASSERT_EQ(Images().size(), 1u);
    // In the flow the top is 500 + 10 x 8 = 580 and the height 100 x 8 = 800, the width following
    // the aspect, 200 x 800 / 100 = 1600, from the left margin 400 plus the view margin.
    EXPECT_EQ(Images()[0], QRect(QPoint(50 * 8 + 10, 580), QPoint(50 * 8 + 10 + 200 * 800 / 100, 1380)));
    // y moves past the picture and SpaceAfter: 580 + (100 + 20) x 8 = 1540.
    EXPECT_EQ(y, 580 + 120 * 8);
}

TEST_F(PageItemsTest, PicturesWithoutPixelsDrawNothingButTakeTheirRoom)
{
    const std::vector<uint8_t> good = Jpeg(64, 48);
    const std::vector<uint8_t> corrupt = [&] {
        std::vector<uint8_t> bytes = good;
        // Overwrites 40 bytes from a third of the way in with 0xFF.
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 40; ++i)
            bytes[i] = 0xFF;
        return bytes;
    }();
    struct Case {
        const char* name;
        std::vector<uint8_t> jpeg;
        bool mayDraw; // libjpeg shows what it could read of a damaged picture
    };
    const Case cases[] = {
        { "empty", {}, false },
        { "not a picture", Bytes("GIF89a"), false },
        { "header only", std::vector<uint8_t>(good.begin(), good.begin() + 20), false },
        { "truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), true },
        { "corrupt", corrupt, true },
        { "declares 65000 x 65000", WithDeclaredSize(good, 65000, 65000), false },
        { "declares 0 x 0", WithDeclaredSize(good, 0, 0), false },
    };
    for (const Case& k : cases) {
        device.Clear();
        TPictureItem flow;
        flow.Jpeg = k.jpeg;
        flow.SpaceBefore = 1;
        flow.Height = 30;
        flow.SpaceAfter = 2;
        int32_t y = 100;
        DrawPictureItem(c, flow, y, 0);
        // Whether or not the data decodes, the flow picture takes SpaceBefore + Height +
        // SpaceAfter = 33 points, 264 model units.
        EXPECT_EQ(y, 100 + 33 * 8) << k.name;
        if (!k.mayDraw) {
            EXPECT_TRUE(Images().empty()) << k.name;
        }
        // As a whole-page picture the same data leaves y where it was.
        flow.WholePage = 1;
        DrawPictureItem(c, flow, y, 0);
        EXPECT_EQ(y, 100 + 33 * 8) << k.name;
    }
    // A page of zero size has no room for a whole-page picture.
    device.Clear();
    // Changes the layout's own page setup, which the picture code reads.
    PageSetupItem().PageWidth = 0;
    TPictureItem whole;
    whole.Jpeg = good;
    whole.WholePage = 1;
    int32_t y = 7;
    DrawPictureItem(c, whole, y, 0);
    EXPECT_TRUE(Images().empty());
    EXPECT_EQ(y, 7);
}

} // namespace
} // namespace mvd
