// The text rules of the number edit: formatting, reading, the key filter
// and the deletions, in a German locale ("," decimal, "." thousands).
#include "NumberText.h"

#include "ControlsTestSupport.h"

#include <QLocale>
#include <QString>

#include <cfloat>
#include <limits>

namespace mvd {
namespace {

using test::ParseMarked;
using test::WriteMarked;

std::string Utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

TNumberRules German(int decimals = -1, TNumberFormat format = TNumberFormat::Standard)
{
    TNumberRules r;
    r.Decimals = decimals;
    r.Format = format;
    return r;
}

TEST(NumberFormatting, StandardAndThousandsAgreeWithQLocale)
{
    QLocale german(QLocale::German, QLocale::Germany);
    QLocale ungrouped = german;
    ungrouped.setNumberOptions(QLocale::OmitGroupSeparator);
    const double values[] = {0, 1.5, -1234.5678, 1234567.891, 0.004, -0.6666, 999.994, 98765.4321, 7, -42.01};
    for (double v : values)
        for (int decimals = 0; decimals <= 3; ++decimals) {
            EXPECT_EQ(QString::fromStdU16String(FormatNumber(v, German(decimals))),
                      ungrouped.toString(v, 'f', decimals)) << v << " " << decimals;
            EXPECT_EQ(QString::fromStdU16String(FormatNumber(v, German(decimals, TNumberFormat::Thousands))),
                      german.toString(v, 'f', decimals)) << v << " " << decimals;
        }
}

TEST(NumberFormatting, FreeDecimalsExponentFormsAndTheFifteenDigitRule)
{
    const struct {
        long double Value;
        int Decimals;
        TNumberFormat Format;
        std::u16string Text;
    } cases[] = {
        {0, -1, TNumberFormat::Standard, u"0"},
        {0, 2, TNumberFormat::Standard, u"0,00"},
        {1.5L, -1, TNumberFormat::Standard, u"1,5"},
        {1.0L / 3, -1, TNumberFormat::Standard, u"0,33333333333333"},
        {-2.5L, 0, TNumberFormat::Standard, u"-3"}, // pattern digits round half away from zero
        {12345, -1, TNumberFormat::Scientific, u"1,2345E4"},
        {0.00012L, 2, TNumberFormat::Scientific, u"1,20E-4"},
        {0, 2, TNumberFormat::Scientific, u"0,00E0"},
        {12340, 2, TNumberFormat::Engineering, u"12,34E3"},
        {0.0005L, -1, TNumberFormat::Engineering, u"0,5E-3"},
        {123456, -1, TNumberFormat::Engineering, u"123,456E3"},
        {0, -1, TNumberFormat::Engineering, u"0E0"},
        {123456789012.123456L, 5, TNumberFormat::Standard, u"123456789012,12300"},
        {1234567.123456789L, -1, TNumberFormat::Thousands, u"1.234.567,12345679"},
        // No decimal left within 15 digits: the separator still stands
        // before the zeros that keep the count of decimals.
        {1234567890123456.0L, 2, TNumberFormat::Standard, u"1234567890123456,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(FormatNumber(c.Value, German(c.Decimals, c.Format))), Utf8(c.Text)) << static_cast<double>(c.Value);
    EXPECT_EQ(Utf8(FormatNumber(std::numeric_limits<long double>::infinity(), German(-1, TNumberFormat::Scientific))),
              Utf8(FormatNumber(LDBL_MAX, German(-1, TNumberFormat::Scientific))));
}

TEST(NumberReading, NeverFailsAndSaturates)
{
    const TNumberRules r = German();
    EXPECT_EQ(ReadNumberText(CleanNumberText(u"2E", r), u','), 2);
    EXPECT_EQ(ReadNumberText(CleanNumberText(u"-", r), u','), 0);
    EXPECT_EQ(ReadNumberText(CleanNumberText(u"", r), u','), 0);
    EXPECT_EQ(ReadNumberText(CleanNumberText(u"1.234,5", r), u','), 1234.5L);
    EXPECT_EQ(ReadNumberText(u"2,5E-1", u','), 0.25L);
    EXPECT_EQ(ReadNumberText(u"abc", u','), 0);
    EXPECT_EQ(ReadNumberText(u"1E99999", u','), LDBL_MAX);
    EXPECT_EQ(ReadNumberText(u"-1E99999", u','), -LDBL_MAX);
    EXPECT_EQ(ReadNumberText(u"1E-99999", u','), 0);
    EXPECT_EQ(SaturateToInt32(1E12L), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SaturateToInt32(-1E12L), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(SaturateToInt32(-7.9L), -7);
    EXPECT_EQ(Utf8(RemapNumberSeparators(u"1.234,5", u',', u'.', u'.', u',')), "1,234.5");
}

TEST(NumberKeyFilter, TypedCharactersRewriteTheText)
{
    const TNumberRules dec2 = German(2);
    const TNumberRules dec0 = German(0);
    const TNumberRules free = German(-1);
    const struct {
        const char16_t* Start;
        TNumberRules Rules;
        const char16_t* Keys;
        const char16_t* Result;
        int Beeps;
    } cases[] = {
        {u"1|5", free, u"-", u"-1|5", 0},
        {u"-1|5", free, u"-", u"1|5", 0},
        {u"1|2,50", dec2, u",", u"12,|50", 0},
        {u"12|", dec0, u",", u"12|", 1},
        {u"3,14|", dec2, u"5", u"3,14|", 1},
        {u"3,|14", dec2, u"9", u"3,9|4", 0},
        {u"2E|5", free, u"-", u"2E-|5", 0},
        {u"2E-|5", free, u"-", u"2E|5", 0},
        {u"2E|", free, u"9999", u"2E999|", 1},
        {u"2E|", free, u"4932", u"2E4932|", 0},
        {u"12|", free, u"a", u"12|", 1},
        {u"12|", free, u".", u"12|", 1}, // the thousands separator is not typed
        {u"1|2", free, u"e", u"12E|", 0},
        {u"1|2E5", free, u"E", u"12E|5", 0},
        {u"12E|5", free, u",", u"12,|E5", 0},
        {u"0|", free, u"5", u"5|", 0},
        {u"-0|", free, u"5", u"-5|", 0},
        {u"|-5", free, u"3", u"-3|5", 0},
        {u"2E|0", free, u"7", u"2E7|", 0},
        {u"[12]", free, u"7", u"7|", 0},
        {u"1[2,5]0", dec2, u"9", u"19|,00", 0},
    };
    for (const auto& c : cases) {
        auto s = ParseMarked<TNumberEditState>(std::u16string(c.Start));
        int beeps = 0;
        for (const char16_t* k = c.Keys; *k != 0; ++k)
            beeps += TypeNumberChar(s, *k, c.Rules) ? 0 : 1;
        EXPECT_EQ(Utf8(WriteMarked<std::u16string>(s)), Utf8(c.Result)) << Utf8(c.Start) << " + " << Utf8(c.Keys);
        EXPECT_EQ(beeps, c.Beeps) << Utf8(c.Start) << " + " << Utf8(c.Keys);
    }
}

TEST(NumberKeyFilter, BackspaceDeleteAndSelections)
{
    TNumberRules nil = German();
    nil.NilAllowed = true;
    const TNumberRules sci = German(-1, TNumberFormat::Scientific);
    const struct {
        const char16_t* Start;
        TNumberRules Rules;
        bool Forward;
        const char16_t* Result;
    } cases[] = {
        {u"12,|50", German(2), false, u"1|,50"},
        {u"3,|14", German(2), true, u"3,|40"},
        {u"3|,14", German(2), true, u"3,|40"}, // the separator is jumped over
        {u"1|,5", German(), true, u"1,|"},
        {u"|-5", German(), true, u"|5"},
        {u"-|", German(), false, u"|0"},
        {u"|5,25", German(2), true, u"0|,25"},
        {u"|7", German(), true, u"0|"},
        {u"|7", nil, true, u"|"},
        {u"12|", German(), false, u"1|"},
        {u"2E5|", sci, false, u"2E|0"},
        {u"|12", German(), false, u"|12"},
        {u"12|", German(), true, u"12|"},
        {u"1[2,3]4", German(2), false, u"1|,40"},
        {u"[12,5]", German(), false, u"|0"},
        {u"[12,5]", nil, true, u"|"},
        {u"1[2E]5", sci, false, u"1|E5"},
    };
    for (const auto& c : cases) {
        auto s = ParseMarked<TNumberEditState>(std::u16string(c.Start));
        if (s.SelLength > 0)
            DeleteNumberSelection(s, c.Rules);
        else
            DeleteNumberChar(s, c.Forward, c.Rules);
        EXPECT_EQ(Utf8(WriteMarked<std::u16string>(s)), Utf8(c.Result)) << Utf8(c.Start) << (c.Forward ? " Del" : " BS");
    }
}

TEST(NumberKeyFilter, ThousandsGroupingFollowsTyping)
{
    const TNumberRules r = German(-1, TNumberFormat::Thousands);
    auto s = ParseMarked<TNumberEditState>(std::u16string(u"123|"));
    ASSERT_TRUE(TypeNumberChar(s, u'4', r));
    EXPECT_TRUE(RegroupThousands(s, r, false));
    EXPECT_EQ(Utf8(WriteMarked<std::u16string>(s)), "1.234|");
    EXPECT_FALSE(RegroupThousands(s, r, false)); // nothing changed
    ASSERT_TRUE(TypeNumberChar(s, u'5', r));
    EXPECT_TRUE(RegroupThousands(s, r, false));
    EXPECT_EQ(Utf8(WriteMarked<std::u16string>(s)), "12.345|");
    s = ParseMarked<TNumberEditState>(std::u16string(u"1.2|34"));
    DeleteNumberChar(s, false, r);
    EXPECT_TRUE(RegroupThousands(s, r, false));
    EXPECT_EQ(Utf8(WriteMarked<std::u16string>(s)), "1|34");
    s = ParseMarked<TNumberEditState>(std::u16string(u""));
    EXPECT_FALSE(RegroupThousands(s, r, true)); // an empty text stays empty
}

} // namespace
} // namespace mvd
