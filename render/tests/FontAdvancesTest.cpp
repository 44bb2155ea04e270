// Text widths measured through the drawing context against the advance
// widths read from the font files themselves with fontTools.
#include "Canvas.h"
#include "DrawContext.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "QtTestApp.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace mvd {
namespace {

// Filled by ReadAdvances: UnitsPerEm comes from the output's header, and Advance from each code
// and advance pair, keyed by code point. ExpectedWidth looks codes up with at, so a code point the
// script did not report throws.
struct TAdvances {
    int UnitsPerEm = 0;
    std::map<int, int> Advance;
};

// Runs the fontTools reader; false when it cannot run here.
bool ReadAdvances(const std::string& fontFile, const std::u32string& text, TAdvances& out)
{
    // The font path is single-quoted for the shell, and every code point follows as a decimal
    // argument, so the script reports only the characters under test.
    std::string command = "/usr/bin/python3 " MVD_SOURCE_DIR "/render/tests/font_advances.py '" + fontFile + "'";
    for (char32_t ch : text)
        command += " " + std::to_string(static_cast<uint32_t>(ch));
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // A nonzero exit status makes the read fail, and each caller turns that into a skip rather
    // than a test failure.
    if (pclose(pipe) != 0)
        return false;
    std::istringstream lines(output);
    std::string key;
    // The output is read as a key and the units per em, then as whitespace-separated code and
    // advance pairs until the first token that is not an integer.
    lines >> key >> out.UnitsPerEm;
    int code = 0, advance = 0;
    while (lines >> code >> advance)
        out.Advance[code] = advance;
    // A missing header, or a units value of zero or less, counts as failure; this keeps the
    // division in ExpectedWidth from dividing by zero.
    return key == "units" && out.UnitsPerEm > 0;
}

class FontAdvances : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::App();
        canvas = std::make_unique<TCanvas>(device);
        InitDrawContext(c, canvas.get(), 250, 250);
    }

    // Width of the text in model units at height -160 from the file's advances.
    static double ExpectedWidth(const TAdvances& a, const std::u32string& text)
    {
        double units = 0;
        for (char32_t ch : text)
            units += a.Advance.at(static_cast<int>(ch));
        // Height -160 is taken as 160 model units per em: advances summing to 1024 in a 2048-unit
        // font give 1024 × 160 / 2048 = 80.
        return units * 160.0 / a.UnitsPerEm;
    }

    TRecordingDevice device;
    std::unique_ptr<TCanvas> canvas;
    TDrawContext c;
};

TEST_F(FontAdvances, OrvilloWidthsAreTheFilesAdvances)
{
    const QString family = RegisterMusicFont();
    if (family.isEmpty() || !std::filesystem::exists(MVD_ORVILLO_FONT_FILE))
        GTEST_SKIP() << "the built music font was not found; skipped";
    const std::string codes = {char(207), 'l', char(250), '#', 'b', char(183), 'K'};
    std::u32string points;
    for (char code : codes)
        points += static_cast<char32_t>(MusicChar(static_cast<uint8_t>(code)).unicode());
    TAdvances advances;
    if (!ReadAdvances(MVD_ORVILLO_FONT_FILE, points, advances))
        GTEST_SKIP() << "fontTools for /usr/bin/python3 not available; skipped";

    TCanvasFont f;
    f.Name = family;
    f.Height = -160;
    canvas->SetFont(f);
    // Both zoom multipliers must give the same model width within one unit, so the measured width
    // may not scale with the zoom.
    for (const int32_t multiplier : {250, 1000}) {
        SetContextZoom(c, 250, multiplier);
        EXPECT_NEAR(ContextTextWidth(c, codes), ExpectedWidth(advances, points), 1.0) << multiplier;
    }
}

TEST_F(FontAdvances, LiberationSansWidthsAreTheFilesAdvances)
{
    const std::string file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "Liberation Sans (fonts-liberation2) not installed; skipped";
    const std::string text = "Allegro ma non troppo";
    // Widening each char on its own is enough because the text is plain ASCII.
    const std::u32string points(text.begin(), text.end());
    TAdvances advances;
    if (!ReadAdvances(file, points, advances))
        GTEST_SKIP() << "fontTools for /usr/bin/python3 not available; skipped";

    TCanvasFont f;
    f.Name = QStringLiteral("Liberation Sans");
    f.Height = -160;
    canvas->SetFont(f);
    for (const int32_t multiplier : {250, 1000}) {
        SetContextZoom(c, 250, multiplier);
        EXPECT_NEAR(ContextTextWidth(c, text), ExpectedWidth(advances, points), 1.0) << multiplier;
    }
}

} // namespace
} // namespace mvd
