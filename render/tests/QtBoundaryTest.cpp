// Text and fonts crossing between the model and Qt.
#include "FontRec.h"
#include "FontRecConversion.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

namespace mvd {
namespace {

// The expected QString gives the character each byte stands for, and converting back must yield
// the same bytes.
TEST(TextCodec, WindowsBytesRoundTripThroughQString)
{
    const std::string bytes = "Fl\xF6te\x85\xDF";
    const QString text = ToQString(bytes);
    EXPECT_EQ(text, QString::fromUtf8("Flöte…ß"));
    EXPECT_EQ(FromQString(text), bytes);

    std::string all;
    // Every byte value except zero goes through; starting at 1 keeps a terminator out of the
    // std::string, and each byte must come back unchanged.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(FromQString(ToQString(all)), all);
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // Ω has no byte in the code page and becomes '?', while € keeps its byte 0x80.
    EXPECT_EQ(FromQString(QString::fromUtf8("a\u03A9b\u20AC")), std::string("a?b\x80"));
    // A character beyond the basic plane, two UTF-16 units in QString, gives a single '?'.
    EXPECT_EQ(FromQString(QString::fromUtf8("\U0001D11E")), "?");
}

TEST(FontRecConversion, StylesSizeAndColourSurviveBothWays)
{
    TFontRec rec;
    rec.Name = "Times New Roman";
    // A negative Size reads as 12 points, and the conversion back restores -12.
    rec.Size = -12;
    rec.Italic = FontStyleOn;
    rec.Underline = FontStyleOn;
    // The low byte is red: 0x00336699 becomes QColor(0x99, 0x66, 0x33).
    rec.Colour = 0x00336699;
    TPlatformFont font;
    FontRecToFont(rec, font);
    EXPECT_EQ(font.Font.family(), "Times New Roman");
    EXPECT_EQ(font.Font.pointSize(), 12);
    EXPECT_TRUE(font.Font.italic());
    EXPECT_FALSE(font.Font.bold());
    EXPECT_EQ(font.Colour, QColor(0x99, 0x66, 0x33));

    TFontRec back;
    FontRecFromFont(back, font);
    EXPECT_EQ(back.Name, rec.Name);
    EXPECT_EQ(back.Size, -12);
    EXPECT_EQ(back.Italic, FontStyleOn);
    EXPECT_EQ(back.Bold, 0);
    EXPECT_EQ(back.Underline, FontStyleOn);
    EXPECT_EQ(back.Colour, rec.Colour);
}

} // namespace
} // namespace mvd
