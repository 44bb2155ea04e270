// Drawing cost of the common signs on a QImage at 100 % and 300 %, each
// beside Qt's bare drawText of as many music glyphs in the same run: the
// reference is what the glyphs alone cost, so the difference is the sign
// routines' own work.
#include "Bar.h"
#include "ChordSymbols.h"
#include "DrawContext.h"
#include "MusicChar.h"
#include "MusicFont.h"
#include "NoteDrawing.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreElement.h"
#include "SpanSigns.h"
#include "StaffMarks.h"
#include "Work.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mvd;

// A scratch work with one bar whose elements the note signs draw.
struct TBenchWork {
    // Built before the scope below, because members are initialised in declaration order and the
    // scope is handed this work.
    TWork work;
    TActiveWorkScope scope { work };
    // Points to the one bar of the one voice; set in the constructor and filled by Add.
    TBar* bar = nullptr;

    TBenchWork()
    {
        TFontTableEntry entry;
        entry.Font.Name = "Arial";
        entry.Font.Size = -12;
        // Nine copies of the same Arial entry that differ only in Id, which runs from 1 to 9.
        for (int i = 1; i <= 9; ++i) {
            entry.Id = static_cast<uint8_t>(i);
            work.Header.FontTable.push_back(entry);
        }
        TVoice* voice = work.VoiceList.Add(CreateVoice());
        bar = voice->Bars.Add(CreateBar());
        // Elements land in the bar in call order: index 0 is the eighth, 1 the rest and 2 to 5 the
        // sixteenths, which is how the scenarios address them.
        Add(20, 5, -7, 1, 2, 1);              // eighth with flag, sharp and dot
        Add(20, 4, 0, 0, 0, 0, true);         // quarter rest
        for (int i = 0; i < 4; ++i)           // four beamed sixteenths
            Add(18 + i, 6, -7, i == 0 ? 2 : (i == 3 ? 4 : 3), 0, 0);
    }
    // Appends one element to the bar; the accidental offset is always 0.
    void Add(int step, int value, double stem, int beam, int accidental, int dots, bool rest = false)
    {
        TElementPtr e = NewElement();
        SetElementKind(e.get(), rest ? KindRest : KindFirstNote);
        SetPitchStep(e.get(), step);
        SetNoteValue(e.get(), value);
        SetStemLength(e.get(), stem);
        SetBeamState(e.get(), beam);
        SetAccidentalOffset(e.get(), 0);
        SetAccidental(e.get(), accidental);
        SetDots(e.get(), dots);
        bar->Elements.Add(std::move(e));
    }
};

using TSign = std::function<void(TDrawContext&, TBenchWork&)>;

struct TScenario {
    const char* Name;
    TSign Draw;
};

// Built once on the first call; main copies each scenario's Draw into two registered benchmarks.
const std::vector<TScenario>& Scenarios()
{
    static const std::vector<TScenario> scenarios = {
        { "Note", [](TDrawContext& c, TBenchWork& w) {
             TBeamPointList beams;
             int32_t x = 500, y = 1000, noteY = 0;
             DrawNoteOrChord(c, 0, x, y, w.bar, beams, noteY, 100, 0, false, true, 0, false);
         } },
        { "Rest", [](TDrawContext& c, TBenchWork& w) {
             TBeamPointList beams;
             int32_t x = 500, restY = 0;
             DrawRest(c, 1, x, 1000, w.bar, beams, restY, 100, 0, false, false, 0);
         } },
        { "FourBeamedSixteenths", [](TDrawContext& c, TBenchWork& w) {
             TBeamPointList beams;
             for (int i = 0; i < 4; ++i) {
                 int32_t x = 500 + 150 * i, y = 1000, noteY = 0;
                 // Each of the first three sixteenths adds its own point, tagged with its element
                 // index 2 + i, before it is drawn. The fourth adds none, so the list holds three
                 // points when the last note is drawn.
                 if (i < 3)
                     beams.Add({ x, y, static_cast<uint8_t>(2 + i) });
                 DrawNoteOrChord(c, 2 + i, x, y, w.bar, beams, noteY, 100, 0, false, true, 0, false);
             }
         } },
        { "Slur", [](TDrawContext& c, TBenchWork&) {
             DrawSlur(c, 500, 900, 1300, 880, 100, { 0, -5, 0, -5 }, HeadShift, StaffStep, false, false, false, 0, true);
         } },
        { "ChordSymbolWithBass", [](TDrawContext& c, TBenchWork&) {
             TChordSymbolFields f {};
             f[1] = 2;
             f[2] = 1;
             f[10] = 1;
             f[5] = 5;
             f[6] = 2;
             TSheetOptions o {};
             o[0] = 1;
             o[10] = 1;
             o[2] = 1;
             DrawChordSymbol(c, 500, 800, 0, 8, o, f);
         } },
        { "StaffLines1000", [](TDrawContext& c, TBenchWork&) { DrawStaffLines(c, 200, 1000, 0, 1200); } },
    };
    return scenarios;
}

struct TTarget {
    // The same size as the recording device in GlyphsDrawn, so both draw on the same area.
    QImage Image { 2400, 1600, QImage::Format_RGB32 };
    // Made in the constructor body, after Image exists and has been filled white.
    std::unique_ptr<TCanvas> Canvas;
    TDrawContext Context;

    explicit TTarget(int zoom)
    {
        Image.fill(Qt::white);
        Canvas = std::make_unique<TCanvas>(Image);
        // The benchmark argument is halved: zoom 100 gives 50 and zoom 300 gives 150.
        InitDrawContext(Context, Canvas.get(), 250, zoom / 2);
        BeginScoreDraw(Context, 250, zoom / 2);
    }
};

// The music glyphs a sign draws, counted on the recording device.
int GlyphsDrawn(const TSign& draw, int zoom)
{
    TBenchWork work;
    TRecordingDevice device(2400, 1600);
    TCanvas canvas(device);
    TDrawContext c;
    InitDrawContext(c, &canvas, 250, zoom / 2);
    BeginScoreDraw(c, 250, zoom / 2);
    // One draw on a recording device, separate from the timed image, only to count what the sign
    // writes.
    draw(c, work);
    // "text X,Y px N Family: codes #colour"; music codes are written "#n".
    int glyphs = 0;
    for (const QString& line : device.Lines()) {
        if (!line.startsWith(u"text "))
            continue;
        // For "text 10,20 px 12 Arial: AB #000000" the family is "Arial" (field 4 up to the colon)
        // and the codes are "AB" (after ": " without the last field). That line counts 2 glyphs,
        // while a line in Orvillo counts one per '#'.
        const QString family = line.section(u' ', 4).section(u':', 0, 0);
        const QString codes = line.section(QStringLiteral(": "), 1).section(u' ', 0, -2);
        glyphs += family == u"Orvillo" ? static_cast<int>(codes.count(u'#')) : static_cast<int>(codes.size());
    }
    return glyphs;
}

void RunSign(benchmark::State& state, const TSign& draw)
{
    const int zoom = static_cast<int>(state.range(0));
    TBenchWork work;
    TTarget target(zoom);
    // Work and target are made before the loop, so only the drawing is timed, each pass over the
    // same image.
    for (auto _ : state)
        draw(target.Context, work);
    // Counted after timing, with a fresh work, so the count does not add to the measured time.
    state.counters["glyphs"] = GlyphsDrawn(draw, zoom);
}

void RunReference(benchmark::State& state, const TSign& draw)
{
    const int zoom = static_cast<int>(state.range(0));
    // At least 1, so the reference draws something even when a sign writes no text.
    const int glyphs = std::max(GlyphsDrawn(draw, zoom), 1);
    QImage image(2400, 1600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Orvillo"));
    // Scales like the sign's context: at zoom 100 this is 160 * 50 / 250 = 32 px, and at 300 it is
    // 96 px.
    font.setPixelSize(160 * (zoom / 2) / 250);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // One fixed character repeated, so the reference costs exactly as many draws as the sign wrote
    // glyphs.
    const QString glyph(MusicChar(207));
    for (auto _ : state)
        for (int i = 0; i < glyphs; ++i)
            painter.drawText(QPoint(300 + 10 * i, 600), glyph);
    state.counters["glyphs"] = glyphs;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is built; a platform already named in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Done before any benchmark runs, since both the signs and the reference draw music glyphs.
    RegisterMusicFont();
    for (const TScenario& s : Scenarios()) {
        const TSign draw = s.Draw;
        benchmark::RegisterBenchmark((std::string("Sign/") + s.Name).c_str(),
            [draw](benchmark::State& state) { RunSign(state, draw); })
            ->Arg(100)
            ->Arg(300);
        benchmark::RegisterBenchmark((std::string("DrawTextReference/") + s.Name).c_str(),
            [draw](benchmark::State& state) { RunReference(state, draw); })
            ->Arg(100)
            ->Arg(300);
    }
    // Parses the command-line flags, such as a filter, after every benchmark is registered.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
