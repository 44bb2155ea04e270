// RTF bytes to QTextDocument and back: the subset text blocks use survives
// a round trip, and malformed bytes give a sensible document.
#include "RtfCodec.h"

#include "LayoutItem.h"
#include "OlderTextItems.h"
#include "RichText.h"

#include "QtTestApp.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <string>

// Lets gtest print both sides of a failed QString comparison as quoted text; it sits at global
// scope, beside QString, so gtest's lookup finds it.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace mvd {
namespace {

std::unique_ptr<QTextDocument> Read(const std::string& rtf)
{
    // test::App() runs before every parse, so each test that reads RTF gets it without calling it
    // first.
    test::App();
    return RtfToDocument(rtf);
}

std::string Written(const QTextDocument& document)
{
    const std::vector<uint8_t> bytes = WriteRtf(document);
    return std::string(bytes.begin(), bytes.end());
}

// Weight at or above DemiBold counts as bold, and colours appear only when the format sets them,
// so an unset foreground differs from explicit black. Example: "Times New Roman 18 b #ff0000".
QString FormatText(const QTextCharFormat& f)
{
    QString s = f.fontFamilies().toStringList().value(0) + u' ' + QString::number(f.fontPointSize());
    if (f.fontWeight() >= QFont::DemiBold)
        s += u" b";
    if (f.fontItalic())
        s += u" i";
    if (f.fontUnderline())
        s += u" ul";
    if (f.fontStrikeOut())
        s += u" strike";
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        s += u' ' + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        s += QStringLiteral(" bg") + f.background().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += u" super";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += u" sub";
    return s;
}

// Each paragraph on a line: where it stands ("T r,c" inside a table cell),
// alignment, indents and spacing in twips, line height, then each run of
// one format as [format|text].
QString Describe(const QTextDocument& document)
{
    // Twips per pixel: 1440 twips an inch over the document's pixels an inch; at 96 pixels an inch
    // one pixel would be 15 twips.
    const double twips = 1440.0 / DocumentPixelsPerInch();
    QString out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextCursor at(b);
        // currentTable is non-null only for blocks inside a table cell, which then get their row
        // and column.
        if (const QTextTable* table = at.currentTable()) {
            const QTextTableCell cell = table->cellAt(b.position());
            out += QStringLiteral("T %1,%2 ").arg(cell.row()).arg(cell.column());
        }
        const QTextBlockFormat f = b.blockFormat();
        // Only the horizontal alignment bits are kept; line height type 1 (proportional) is a
        // percentage and is printed as is, other types are lengths converted to twips.
        out += QStringLiteral("a%1 li%2 ri%3 fi%4 sb%5 sa%6 lh%7:%8 ")
                   .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(qRound(f.leftMargin() * twips))
                   .arg(qRound(f.rightMargin() * twips))
                   .arg(qRound(f.textIndent() * twips))
                   .arg(qRound(f.topMargin() * twips))
                   .arg(qRound(f.bottomMargin() * twips))
                   .arg(f.lineHeightType())
                   .arg(qRound(f.lineHeight() * (f.lineHeightType() == 1 ? 1 : twips)));
        // Each fragment is one run of a single character format.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out += u'[' + FormatText(it.fragment().charFormat()) + u'|' + it.fragment().text() + u']';
        out += u'\n';
    }
    return out;
}

// The documents of these tests seed the RTF reader's fuzzer.
void WriteSeed(const std::string& name, const std::string& bytes)
{
    // Seeds go under the build directory, one file per case; blanks in the name become dashes, so
    // "size font colour" is written as size-font-colour.rtf.
    const auto seeds = std::filesystem::path(MVD_BINARY_DIR) / "fuzz-seeds-rtf";
    std::filesystem::create_directories(seeds);
    std::string file = name;
    for (char& ch : file)
        if (ch == ' ')
            ch = '-';
    // Binary mode keeps the bytes exactly as the test built them, with no newline translation.
    std::ofstream(seeds / (file + ".rtf"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The paragraphs' own characters (toPlainText would turn a no-break space
// into a blank), one paragraph a line.
QString PlainText(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines.join(u'\n');
}

TEST(RtfCodec, SubsetSurvivesARoundTrip)
{
    // Font 0 is Arial and font 1 Times New Roman; colour index 0 is left empty, 1 is red and 2 is
    // navy.
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\froman Times New Roman;}}"
                             "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}";
    struct Case {
        const char* name;
        std::string body;
        QString text; // what the document reads as plain text
    };
    const Case cases[] = {
        { "alignment", "\\qc mitte\\par\\pard\\qr rechts\\par\\pard\\qj block\\par\\pard links\\par",
            "mitte\nrechts\nblock\nlinks" },
        { "styles",
            "\\b fett\\b0 \\i kursiv\\i0 \\ul unter\\ulnone \\strike durch\\strike0 \\super hoch\\nosupersub "
            "\\sub tief\\plain normal",
            "fettkursivunterdurchhochtiefnormal" },
        { "size font colour", "\\f1\\fs36 gross {\\cf1 rot}{\\cf2 blau}\\cf0 schwarz",
            "gross rotblauschwarz" },
        { "indents and spacing",
            "\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1 eins\\par\\pard\\sl-300\\slmult0 zwei\\par"
            "\\pard\\sl280 drei",
            "eins\nzwei\ndrei" },
        { "table",
            "vor\\par\\trowd\\cellx1440\\cellx4320\\pard\\intbl A1\\cell\\pard\\intbl B\\par zwei\\cell\\row"
            "\\trowd\\cellx1440\\cellx4320\\pard\\intbl C\\cell D\\cell\\row\\pard nach\\par",
            "vor\nA1\nB\nzwei\nC\nD\nnach" },
        { "code page and beyond", "\\'e4\\'f6\\'fc\\'df\\'80 \\u937?\\u-10179?\\u-8704?",
            QString::fromUtf8("äöüß€ Ω😀") },
        { "escapes", "a\\\\b\\{c\\}d\\~e\\-f\\_g\\tab h\\line i",
            QStringLiteral("a\\b{c}d") + QChar(0xA0) + u'e' + QChar(0xAD) + u'f' + QChar(0x2011)
                + QStringLiteral("g\th") + QChar::LineSeparator + u'i' },
        { "empty paragraphs", "eins\\par\\par\\par zwei\\par", "eins\n\n\nzwei" },
        { "background", "{\\highlight1 a}{\\cb2 b}{\\chcbpat1 c}\\highlight0 d", "abcd" },
    };
    // Each case is checked three ways: its plain text, Describe of the rewritten document against
    // the first, and the bytes of a second write against the first.
    for (const Case& k : cases) {
        WriteSeed(k.name, head + k.body + "}");
        const auto first = Read(head + k.body + "}");
        EXPECT_EQ(PlainText(*first), k.text) << k.name;
        const std::string written = Written(*first);
        const auto second = Read(written);
        EXPECT_EQ(Describe(*second), Describe(*first)) << k.name << "\n" << written;
        // Written once more, the bytes are the same: nothing drifts.
        EXPECT_EQ(Written(*second), written) << k.name;
    }
}

TEST(RtfCodec, FormatsReadAsWritten)
{
    // \sl360\slmult1 is 360 of 240 twips, read as 150 percent proportional height; \sl-300\slmult0
    // is a fixed 300 twips; \fs36 is in half-points, so 18 points.
    const auto d = Read("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
                        "\\qc\\li720\\fi-360\\sb120\\sa240\\sl360\\slmult1\\f1\\fs36\\b\\cf1 Titel\\par"
                        "\\pard\\plain\\sl-300\\slmult0 x\\super 2\\par}");
    const QTextBlock title = d->begin();
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Block lengths are stored in pixels, so each twip value is scaled by the document's pixels
    // per inch over 1440.
    const double pixelsPerTwip = DocumentPixelsPerInch() / 1440.0;
    EXPECT_DOUBLE_EQ(title.blockFormat().leftMargin(), 720 * pixelsPerTwip);
    EXPECT_DOUBLE_EQ(title.blockFormat().textIndent(), -360 * pixelsPerTwip);
    EXPECT_DOUBLE_EQ(title.blockFormat().topMargin(), 120 * pixelsPerTwip);
    EXPECT_DOUBLE_EQ(title.blockFormat().bottomMargin(), 240 * pixelsPerTwip);
    EXPECT_EQ(title.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(title.blockFormat().lineHeight(), 150.0);
    const QTextCharFormat f = title.begin().fragment().charFormat();
    EXPECT_EQ(FormatText(f), QStringLiteral("Times New Roman 18 b #ff0000"));
    const QTextBlock second = title.next();
    EXPECT_EQ(second.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(second.blockFormat().lineHeight(), 300 * pixelsPerTwip);
    // Skips the "x" run to reach the superscript "2"; \plain has dropped bold, colour and font 1,
    // leaving Arial at 12 points.
    auto it = second.begin();
    ++it;
    EXPECT_EQ(FormatText(it.fragment().charFormat()), QStringLiteral("Arial 12 super"));
    // Each of the three background words marks the characters; index 0 none.
    const auto marked = Read("{\\rtf1{\\colortbl;\\red255\\green255\\blue0;\\red0\\green0\\blue128;}"
                             "{\\highlight1 a}{\\cb2 b}{\\chcbpat1 c}\\highlight0 d}");
    // An unset background still reports a colour, black, so the property check tells \highlight0's
    // cleared run ("#000000 none") from a set one.
    QStringList backgrounds;
    for (auto run = marked->begin().begin(); !run.atEnd(); ++run)
        backgrounds << run.fragment().charFormat().background().color().name()
                + QString::fromLatin1(run.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush) ? "" : " none");
    EXPECT_EQ(backgrounds.join(u','), QStringLiteral("#ffff00,#000080,#ffff00,#000000 none"));
    // The table has its two columns at the widths of \cellx.
    const auto t = Read("{\\rtf1\\trowd\\cellx1440\\cellx4320\\intbl a\\cell b\\cell\\row}");
    // table ends as the cast of the last child frame, so the assertion needs that last frame to be
    // the table.
    QTextTable* table = nullptr;
    for (auto frame : t->rootFrame()->childFrames())
        table = qobject_cast<QTextTable*>(frame);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    ASSERT_EQ(table->columns(), 2);
    const auto widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // \cellx gives right edges, so the second column is 4320 - 1440 = 2880 twips wide.
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 2880 * pixelsPerTwip);
    // The paragraphs Qt keeps around a table that fills the document take
    // no room, also after a round trip.
    const int32_t line = LayoutRichText(*Read("{\\rtf1 a}"), 4000);
    // A tolerance of 2 pixels against a one-line document of a single "a".
    EXPECT_NEAR(LayoutRichText(*t, 4000), line, 2);
    EXPECT_NEAR(LayoutRichText(*Read(Written(*t)), 4000), line, 2);
}

TEST(RtfCodec, CharactersOutsideTheCodePageAreWrittenAsUnicode)
{
    test::App();
    QTextDocument d;
    // ä to € have bytes in the code page, Ω does not, and the braces and backslash must be
    // escaped.
    QTextCursor(&d).insertText(QString::fromUtf8("äöüß€ Ω {x}\\"));
    const std::string rtf = Written(d);
    EXPECT_NE(rtf.find("\\'e4\\'f6\\'fc\\'df\\'80"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\u937?"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\{x\\}\\\\"), std::string::npos) << rtf;
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 128u) << rtf;
    EXPECT_EQ(PlainText(*Read(rtf)), QString::fromUtf8("äöüß€ Ω {x}\\"));
}

TEST(RtfCodec, MalformedBytesGiveASensibleDocument)
{
    const std::string deep(100000, '{');
    const std::string deepClose(100000, '}');
    struct Case {
        const char* name;
        std::string bytes;
        QString text;
    };
    const Case cases[] = {
        { "unbalanced closes", "{\\rtf1 a}}}b", "ab" },
        { "unclosed groups", "{\\rtf1 a{\\b b{\\i c", "abc" },
        { "100000 nested groups", "{\\rtf1 " + deep + "x" + deepClose + "y}", "xy" },
        { "100000 unclosed groups", "{\\rtf1 " + deep + "x", "x" },
        { "bin beyond the end", "{\\rtf1 a\\bin99999 xyz}", "a" },
        { "bin within", "{\\rtf1 a\\bin2 }{b}", "ab" },
        { "huge u", "{\\rtf1 \\u99999999?x\\u-99999?y}", "xy" },
        { "uc 2 and 0", "{\\rtf1 \\uc2\\u8364??a{\\uc0\\u8364 b}}", QString::fromUtf8("€a€b") },
        { "lone surrogate", "{\\rtf1 \\u-10179?x}", "x" },
        { "hidden destinations",
            "{\\rtf1{\\*\\unknown x}{\\stylesheet{s}}{\\info{\\title t}}{\\header h}{\\footer f}"
            "{\\pict 0a0b}{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt sichtbar}}\\unknownword z}",
            "sichtbarz" },
        { "truncated escape", "{\\rtf1 a\\'4", "a4" },
        { "lone backslash", "{\\rtf1 a\\", "a" },
        { "row without table", "{\\rtf1 a\\row\\cell b}", "ab" },
        { "cells beyond cellx", "{\\rtf1\\trowd\\cellx100\\intbl a\\cell b\\cell c\\cell\\row}", "\na\nb\nc\n" },
        { "cells beyond 64 join the last", "{\\rtf1\\intbl " + [] {
              // Cell i holds the digit i % 10, so the cells read 0 to 9 over and over.
              std::string cells;
              for (int i = 0; i < 70; ++i)
                  cells += std::to_string(i % 10) + "\\cell ";
              return cells;
          }() + "\\row}",
            "\n" + [] {
                QStringList cells;
                for (int i = 0; i < 63; ++i)
                    cells.append(QString::number(i % 10));
                return cells.join(u'\n') + u'\n' + QStringLiteral("3456789") + u'\n';
            }() },
        { "blank paragraph at the end", "{\\rtf1 a\\par  \\par}", "a\n " },
        { "blank line at the end of plain text", "{\\x a\n ", "{\\x a\n " },
        { "plain text", "Zeile 1\r\nZeile\x85 2\nDrei", QString::fromUtf8("Zeile 1\nZeile… 2\nDrei") },
        { "empty", "", "" },
    };
    for (const Case& k : cases) {
        const auto d = Read(k.bytes);
        EXPECT_EQ(PlainText(*d), k.text) << k.name;
        // Written and read again, the text stays.
        EXPECT_EQ(PlainText(*Read(Written(*d))), k.text) << k.name;
    }
}

TEST(RtfCodec, HugeSizesAndLengthsAreBounded)
{
    // Each value is far outside a usable range: \fs counts half-points, \li and \sb twips, and \sb
    // is negative.
    const auto d = Read("{\\rtf1\\fs999999999\\li2000000000\\sb-2000000000 gross\\par}");
    const QTextBlock b = d->begin();
    EXPECT_LE(b.begin().fragment().charFormat().fontPointSize(), 1638.0);
    // The left indent may reach at most 22 inches, expressed in pixels.
    EXPECT_LE(b.blockFormat().leftMargin(), 22 * DocumentPixelsPerInch());
    // Even with the huge font, the laid-out height stays within RichTextHeightLimit.
    EXPECT_LE(LayoutRichText(*d, 4000), RichTextHeightLimit);
}

TEST(RtfCodec, OlderTextItemsReadAsTheirFontAndAlignment)
{
    TTextBlockItem block;
    block.Block.Font.Name = "Times New Roman";
    // Size -14 is expected to read as 14 points, and Alignment 4 as centred on every paragraph.
    block.Block.Font.Size = -14;
    block.Block.Font.Bold = 1;
    block.Block.Alignment = 4;
    // The \r\n splits the text into two paragraphs, and the last byte must come out as ä.
    block.Text = "Erste\r\nZweite \xE4";
    const TTextBlockPlacement rich = RichTextFromTextBlock(block);
    const auto d = Read(std::string(rich.Document.begin(), rich.Document.end()));
    EXPECT_EQ(PlainText(*d), QString::fromUtf8("Erste\nZweite ä"));
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(FormatText(b.begin().fragment().charFormat()), QStringLiteral("Times New Roman 14 b"));
    }

    TPageTextRec page;
    page.Font.Name = "Arial";
    page.Font.Size = -10;
    page.Font.Italic = 1;
    // Alignment 3 is expected to read as right-aligned.
    page.Alignment = 3;
    page.Text = "Seite <SEITE>";
    const TTextBlockPlacement line = RichTextFromPageText(page);
    const auto p = Read(std::string(line.Document.begin(), line.Document.end()));
    // The angle-bracketed text comes through as plain characters, unchanged.
    EXPECT_EQ(PlainText(*p), QStringLiteral("Seite <SEITE>"));
    EXPECT_EQ(p->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(FormatText(p->begin().begin().fragment().charFormat()), QStringLiteral("Arial 10 i"));
}

} // namespace
} // namespace mvd
