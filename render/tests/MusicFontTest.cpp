// The built music font as Qt sees it: registration, the placement rules the drawing
// relies on, and a glyph sheet (every code, large, with its number) for a person
// to look at, written to <build>/fonts/glyph-sheet.png.
#include "MusicFont.h"
#include "MusicChar.h"
#include "GlyphTables.h"
#include "SymbolCatalogue.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mvd {
namespace {

using test::App;

std::vector<uint8_t> CodesInUse()
{
    const std::vector<int> unused = { 60, 64, 91, 123, 143, 198, 212, 213, 221, 224, 234, 249, 255 };
    std::vector<uint8_t> codes;
    for (int c = 32; c < 256; ++c) {
        const bool skip
            = (c >= 240 && c <= 247) || std::find(unused.begin(), unused.end(), c) != unused.end();
        if (!skip)
            codes.push_back(static_cast<uint8_t>(c));
    }
    return codes;
}

class MusicFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        family = RegisterMusicFont();
        ASSERT_EQ(family, QStringLiteral("Orvillo"));
        font = QFont(family);
        font.setPixelSize(1000); // one unit per pixel: one staff step is 125
    }
    QRectF Ink(uint8_t code) const { return QFontMetricsF(font).tightBoundingRect(QString(MusicChar(code))); }
    qreal Advance(uint8_t code) const { return QFontMetricsF(font).horizontalAdvance(MusicChar(code)); }

    QString family;
    QFont font;
};

TEST_F(MusicFontTest, RegistersOnceAndCoversEveryCode)
{
    EXPECT_EQ(RegisterMusicFont(), family);
    const QRawFont raw = QRawFont::fromFont(font);
    for (uint8_t code : CodesInUse())
        EXPECT_TRUE(raw.supportsCharacter(MusicChar(code))) << int(code);
}

// Every code the glyph tables and the sign kinds can hand to the drawing must
// exist in the font, or the page shows the font's empty box. Code 0 is the
// tables' "nothing to draw".
TEST_F(MusicFontTest, EveryCodeTheDrawingAsksForExists)
{
    std::vector<std::pair<std::string, int>> asked;
    const auto ask = [&asked](const std::string& from, int code) {
        if (code != 0)
            asked.emplace_back(from, code);
    };
    for (int type = -1; type <= 21; ++type)
        for (int value = -1; value <= 10; ++value)
            for (int32_t stem : { -875, 0, 875 }) {
                ask("head " + std::to_string(type) + "/" + std::to_string(value), HeadGlyph(type, value, stem));
                ask("flag " + std::to_string(value), FlagGlyph(value, stem));
            }
    for (int value = -1; value <= 10; ++value)
        ask("rest " + std::to_string(value), RestGlyph(value));
    for (int code = -1; code <= 12; ++code)
        for (bool small : { false, true }) {
            const TAccidentalGlyphs g = AccidentalGlyphs(code, small);
            ask("accidental " + std::to_string(code), g.First);
            ask("accidental " + std::to_string(code), g.Second);
        }
    for (int code = -20; code <= 150; ++code) {
        const TBarlineGlyphs g = BarlineGlyphs(code);
        ask("barline " + std::to_string(code), g.First);
        ask("barline " + std::to_string(code), g.Overlay);
        ask("barline " + std::to_string(code), g.Repeated);
    }
    for (const char* letters : { "f", "m", "p", "r", "s", "z", "mf", "mp", "fz", "sf", "sfz", "rfz", "pp", "ppp",
             "pppp", "ff", "fff", "ffff", "fp", "sfp" })
        for (const char ch : DynamicsGlyphs(letters))
            ask(std::string("dynamics ") + letters, static_cast<uint8_t>(ch));
    for (int kind = 0; kind < 256; ++kind)
        if (const TSymbolKindInfo* info = SymbolKindInfo(kind))
            for (size_t form = 0; form < info->GlyphCodes.size(); ++form)
                ask("kind " + std::to_string(kind) + " form " + std::to_string(form), info->GlyphCodes[form]);
    ASSERT_FALSE(asked.empty());
    const QRawFont raw = QRawFont::fromFont(font);
    for (const auto& [from, code] : asked)
        EXPECT_TRUE(raw.supportsCharacter(MusicChar(static_cast<uint8_t>(code)))) << from << ": code " << code;
}

TEST_F(MusicFontTest, GlyphsStandWhereTheDrawingPutsThem)
{
    // y grows downward on the device: the baseline is 0, up is negative
    const QRectF head = Ink(207);
    EXPECT_NEAR(head.top() + head.bottom(), 0, 3);
    EXPECT_NEAR(head.left(), 0, 2);

    const QRectF up = Ink('l'), down = Ink('|');
    EXPECT_NEAR(up.top(), -875, 2);
    EXPECT_NEAR(up.bottom(), 0, 2);
    EXPECT_NEAR(up.right(), Advance(207), 2);
    EXPECT_NEAR(down.top(), 0, 2);
    EXPECT_NEAR(down.bottom(), 875, 2);
    EXPECT_NEAR(down.left(), 0, 2);

    // HeadShift: the up stem's centre, measured from the head's left edge
    const qreal headShift = Advance(207) - Advance('|') / 2;
    EXPECT_NEAR(headShift, (up.left() + up.right()) / 2, 2);

    EXPECT_NEAR(Ink('K').bottom(), 875, 2); // a stem-down flag meets the stem end 7 steps below
    EXPECT_NEAR(Ink('k').top(), -875, 2);

    const QRectF staff = Ink('=');
    EXPECT_NEAR(staff.top(), -1012, 3);
    EXPECT_NEAR(staff.bottom(), 12, 3);

    // right-aligned signs end at their advance
    for (uint8_t code : { uint8_t('#'), uint8_t('b'), uint8_t('n'), uint8_t(186), uint8_t(220) })
        EXPECT_LT(Ink(code).right(), Advance(code)) << int(code);
    for (uint8_t code : { uint8_t('Y'), uint8_t(211) })
        EXPECT_NEAR(Ink(code).right(), Advance(code), 2) << int(code);
}

TEST_F(MusicFontTest, WritesAGlyphSheetWithNoBlankCell)
{
    const int size = 64, cols = 12, cellW = 170, cellH = 230;
    const std::vector<uint8_t> codes = CodesInUse();
    const int rows = static_cast<int>((codes.size() + cols - 1) / cols);
    QImage sheet(cols * cellW, rows * cellH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QFont music(family);
    music.setPixelSize(size);

    QPainter p(&sheet);
    for (size_t i = 0; i < codes.size(); ++i) {
        const int cx = static_cast<int>(i % cols) * cellW, cy = static_cast<int>(i / cols) * cellH;
        const int ox = cx + 50, base = cy + 150;
        p.setPen(QColor(200, 200, 200));
        p.drawRect(cx, cy, cellW - 1, cellH - 1);
        p.setPen(QColor(150, 180, 240)); // a staff for scale; the baseline is its bottom line
        for (int k = 0; k < 5; ++k)
            p.drawLine(cx + 4, base - k * size / 4, cx + cellW - 4, base - k * size / 4);
        p.setPen(QColor(245, 170, 170));
        p.drawLine(ox, cy + 20, ox, cy + cellH - 4);
        p.setPen(Qt::blue);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        p.drawText(cx + 4, cy + 14, QString::number(codes[i]));
        p.setPen(Qt::black);
        p.setFont(music);
        p.drawText(ox, base, QString(MusicChar(codes[i])));
    }
    p.end();

    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == ' ')
            continue;
        const int cx = static_cast<int>(i % cols) * cellW, cy = static_cast<int>(i / cols) * cellH;
        bool ink = false;
        for (int y = cy + 20; y < cy + cellH - 1 && !ink; ++y)
            for (int x = cx + 1; x < cx + cellW - 1 && !ink; ++x)
                ink = qGray(sheet.pixel(x, y)) < 120; // darker than the reference staff
        EXPECT_TRUE(ink) << "code " << int(codes[i]) << " draws nothing";
    }
    const QString dir = QStringLiteral(MVD_BINARY_DIR "/fonts");
    QDir().mkpath(dir);
    EXPECT_TRUE(sheet.save(dir + QStringLiteral("/glyph-sheet.png")));
}

} // namespace
} // namespace mvd
