// Which of a work's fonts this computer lacks, and the notice's list.
#include "MissingFonts.h"

#include "FontRec.h"
#include "MusicFont.h"
#include "WorkHeader.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace mvd {
namespace {

using test::App;

// A family name the font database is not expected to list, so every lookup of it counts as
// missing.
constexpr char Absent[] = "Melvard Absent Font";

// Each test starts with a header whose music font is the registered Orvillo and whose font table
// is empty, and with `installed` naming a family the database does list.
class MissingFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // App() runs before any QFontDatabase query, since Qt's font database needs a GUI
        // application object.
        App();
        // An empty family means the music font failed to register, and every music-font check
        // below would then fail for the wrong reason.
        ASSERT_FALSE(RegisterMusicFont().isEmpty());
        const QStringList families = QFontDatabase::families();
        ASSERT_FALSE(families.isEmpty());
        // The first listed family serves as a font this machine is sure to have.
        installed = families.first().toStdString();
        header.MusicFont = "Orvillo";
    }
    void AddFont(const std::string& name)
    {
        TFontTableEntry e;
        // Ids run 1, 2, 3… in the order fonts are added, so table order is the order each test
        // writes.
        e.Id = static_cast<uint8_t>(header.FontTable.size() + 1);
        e.Font.Name = name;
        header.FontTable.push_back(e);
    }
    static std::string Upper(std::string s)
    {
        // toupper takes the byte as unsigned char, because a plain char above 127 would be
        // negative.
        for (char& ch : s)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }

    TWorkHeader header;
    std::string installed;
};

TEST_F(MissingFontsTest, InstalledFontsInAnyCaseAreNotMissing)
{
    // The same installed family twice, once upper-cased: neither spelling may be reported.
    AddFont(installed);
    AddFont(Upper(installed));
    // The music font name is matched without regard to case as well.
    header.MusicFont = "orVILLO";
    EXPECT_TRUE(FindMissingFonts(header).empty());
    EXPECT_TRUE(MissingFontsNotice(header).IsEmpty());
}

TEST_F(MissingFontsTest, WindowsFontsWithAMetricCompatibleStandInAreNotMissing)
{
    if (!QFontDatabase::families().contains("Liberation Sans"))
        GTEST_SKIP() << "Liberation fonts (fonts-liberation2) not installed; skipped";
    AddFont("Arial");
    AddFont("times new roman");
    EXPECT_TRUE(FindMissingFonts(header).empty());
}

TEST_F(MissingFontsTest, EachMissingFontIsListedOnceInWorkOrder)
{
    AddFont(Absent);
    AddFont(installed);
    AddFont(Upper(Absent));
    AddFont("Other Absent Font");
    header.MusicFont = "Absent Music";
    // The installed font is dropped, Upper(Absent) is dropped as a case-insensitive repeat of the
    // first entry, and the music font comes after the table fonts.
    const std::vector<std::string> expected = { Absent, "Other Absent Font", "Absent Music" };
    EXPECT_EQ(FindMissingFonts(header), expected);
    const TMissingFontsNotice notice = MissingFontsNotice(header);
    EXPECT_EQ(notice.Lines(),
        QStringList({ QString::fromLatin1(Absent), QStringLiteral("Other Absent Font"),
            QStringLiteral("Absent Music") }));
}

TEST_F(MissingFontsTest, TheNoticeKeepsOneLinePerName)
{
    TMissingFontsNotice notice;
    notice.Add(QStringLiteral("Zapf"));
    // "ZAPF" differs from "Zapf" only in case, so it adds no line and the first spelling stays.
    notice.Add(QStringLiteral("ZAPF"));
    notice.Add(QStringLiteral("Dingbats"));
    EXPECT_EQ(notice.Lines(), QStringList({ QStringLiteral("Zapf"), QStringLiteral("Dingbats") }));
    notice.Clear();
    EXPECT_TRUE(notice.IsEmpty());
    EXPECT_EQ(QString::fromUtf16(MissingFontsText),
        QString::fromUtf8("Es sind nicht alle Schriften des Werkes auf diesem Computer verfügbar"));
}

} // namespace
} // namespace mvd
