// A drawing pass on the recording device at mapping 1:1, so that recorded
// points are model units, over a scratch work with one voice of one bar.
#pragma once

#include "Bar.h"
#include "DrawContext.h"
#include "MusicFont.h"
#include "ProcessState.h"
#include "RecordingDevice.h"
#include "ScoreDraw.h"
#include "ScoreElement.h"
#include "ViewState.h"
#include "Work.h"

#include <QRegularExpression>
#include <QStringList>

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mvd::test {

// One recorded glyph or text run: where it was drawn (baseline left, device
// units) and what, music codes as "#207".
struct TGlyphAt {
    int X = 0;
    int Y = 0;
    // X and Y come from the pair after "text", Px from the number after "px", Family from the text
    // up to the first colon, Codes from everything after ": " up to the last space, and Colour
    // keeps its leading '#' and six lower-case hex digits.
    int Px = 0;
    QString Family;
    QString Codes;
    QString Colour;
};

// Keeps only "text" lines whose colour ends the line; line, polygon and rect lines are skipped.
// Because the codes group is greedy, a run with inner spaces such as " 3 " stays whole.
inline std::vector<TGlyphAt> RecordedTexts(const QStringList& lines)
{
    // Static, so the pattern is built once and shared by every call.
    static const QRegularExpression pattern(
        QStringLiteral("^text (-?\\d+),(-?\\d+) px (\\d+) ([^:]*): (.*) (#[0-9a-f]{6})$"));
    std::vector<TGlyphAt> out;
    for (const QString& line : lines) {
        const auto m = pattern.match(line);
        if (m.hasMatch())
            out.push_back({ m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4),
                m.captured(5), m.captured(6) });
    }
    return out;
}

// Code(207) gives "#207", the form a single music glyph takes in TGlyphAt::Codes.
inline QString Code(int code)
{
    return u'#' + QString::number(code);
}

class SignTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp, and the test body is then not run. The canvas is made on
    // the 1:1 device only after the work, its voice and its 4/4 bar exist.
    void SetUp() override
    {
        App();
        ASSERT_EQ(RegisterMusicFont(), QStringLiteral("Orvillo"));
        ResetScoreDrawState();
        scope = std::make_unique<TActiveWorkScope>(work);
        TFontTableEntry entry;
        entry.Id = 1;
        entry.Font.Name = "Arial";
        entry.Font.Size = -12;
        // Nine entries with Ids 1 to 9, all Arial at size -12; the loop overwrites the Id set just
        // above.
        for (int i = 0; i < 9; ++i) {
            entry.Id = static_cast<uint8_t>(i + 1);
            work.Header.FontTable.push_back(entry);
        }
        voice = work.VoiceList.Add(CreateVoice());
        auto b = CreateBar();
        b->Header.Numerator = 4;
        b->Header.Denominator = 4;
        bar = voice->Bars.Add(std::move(b));
        // Cursor and ViewState are globals and are reset here and in TearDown, so one test's state
        // never reaches the next.
        Cursor = TCursorState {};
        ViewState = TViewState {};
        canvas = std::make_unique<TCanvas>(device);
        InitDrawContext(c, canvas.get(), 1, 1);
        BeginScoreDraw(c, 1, 1);
        // Drops whatever setting up the context recorded, so tests see only their own drawing.
        device.Clear();
    }
    void TearDown() override
    {
        // The canvas is released before the work scope ends.
        canvas.reset();
        scope.reset();
        ResetScoreDrawState();
        Cursor = TCursorState {};
        ViewState = TViewState {};
    }

    // A note (kind 6) or rest appended to the bar.
    TScoreElement* Add(int kind, int step, int value, double stem = 0, int beamState = 1)
    {
        // The returned pointer is owned by the bar and stays valid only while the bar keeps the
        // element.
        TElementPtr e = NewElement();
        SetElementKind(e.get(), kind);
        SetPitchStep(e.get(), step);
        SetNoteValue(e.get(), value);
        SetStemLength(e.get(), stem);
        SetBeamState(e.get(), beamState);
        SetAccidentalOffset(e.get(), 0);
        TScoreElement* raw = e.get();
        bar->Elements.Add(std::move(e));
        return raw;
    }
    int IndexOf(TScoreElement* e) const { return bar->Elements.IndexOf(e); }

    // Parses the device's lines again on every call.
    std::vector<TGlyphAt> Texts() const { return RecordedTexts(device.Lines()); }
    // The recorded glyphs showing code, in drawing order.
    std::vector<TGlyphAt> Glyphs(int code) const
    {
        // Compares the whole Codes string, so a run holding several codes never matches a single
        // code.
        std::vector<TGlyphAt> out;
        for (const TGlyphAt& g : Texts())
            if (g.Codes == Code(code))
                out.push_back(g);
        return out;
    }

    QStringList LinesStarting(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : device.Lines())
            if (line.startsWith(prefix))
                out.append(line);
        return out;
    }
    // The points of a recorded line, polyline or polygon.
    static std::vector<QPoint> PointsOf(const QString& line)
    {
        // Only "x,y" pairs before the first " pen" are read, so the pen's width and colour never
        // count as points; "polygon 1,2 3,-4 pen ..." yields (1,2) and (3,-4).
        static const QRegularExpression point(QStringLiteral("(-?\\d+),(-?\\d+)"));
        std::vector<QPoint> pts;
        for (auto it = point.globalMatch(line.section(QStringLiteral(" pen"), 0, 0)); it.hasNext();) {
            const auto m = it.next();
            pts.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
        }
        return pts;
    }

    TWork work;
    std::unique_ptr<TActiveWorkScope> scope;
    TVoice* voice = nullptr;
    TBar* bar = nullptr;
    // 40000 by 40000, large beside the thousands the tests draw at.
    TRecordingDevice device { 40000, 40000 };
    std::unique_ptr<TCanvas> canvas;
    TDrawContext c;
};

} // namespace mvd::test
