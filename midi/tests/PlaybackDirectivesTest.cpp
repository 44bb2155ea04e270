// Playback directives as the export writes them: exact note and tempo
// lists per kind, and degenerate parameters that must still give a valid
// file.
#include "PlaybackTestSupport.h"

#include "Delphi.h"

#include <algorithm>

namespace mvd::test {
namespace {

    constexpr int MiddleC = 14;
    using TNotes = std::vector<std::array<int, 3>>;

    class PlaybackDirectivesTest : public PlaybackTest {
    protected:
        TVoice* Voice = nullptr;
        TBar* Bar = nullptr;

        void SetUp() override
        {
            PlaybackTest::SetUp();
            Voice = PlayedVoice("Verzierung", 2);
            Bar = Voice->Bars[0];
        }

        void Direct(const TScoreElement* target, int kind, std::array<uint8_t, 5> params)
        {
            TPlaybackDirective d;
            d.ElementId = target->Id;
            d.Kind = uint8_t(kind);
            d.Params = params;
            Bar->Directives.push_back(d);
        }
    };

    TEST_F(PlaybackDirectivesTest, PralltrillerOnAQuarter)
    {
        MVD_NEEDS_MIDO();
        TScoreElement* note = Note(Bar, MiddleC, 1);
        // Upper and lower interval 2, two alternations, main tone first,
        // last tone six slots long.
        Direct(note, 0, { 2 * 32 + 2, 0, 2, 1 + 6 * 32, 0 });
        const TNotes expected = { { 1, 60, 100 }, { 113, 60, 0 }, { 126, 62, 100 }, { 238, 62, 0 }, { 251, 60, 100 },
            { 926, 60, 0 } };
        EXPECT_EQ(Export().Notes(1), expected);
    }

    TEST_F(PlaybackDirectivesTest, TempoRampAndNewTempo)
    {
        MVD_NEEDS_MIDO();
        Bar->Header.SectionFlags = 1;
        Bar->Header.Tempo = 60;
        TScoreElement* note = Note(Bar, MiddleC, 1);
        Direct(note, 2, { 2, 0, 60, 0, 0 });
        TScoreElement* later = Note(Voice->Bars[1], MiddleC, 1);
        TPlaybackDirective fresh;
        fresh.ElementId = later->Id;
        fresh.Kind = 3;
        fresh.Params = { 0, 90, 0, 0, 0 };
        Voice->Bars[1]->Directives.push_back(fresh);
        std::vector<std::pair<long, int>> tempos;
        for (const TMidoMessage& m : Export().OfType(0, "set_tempo"))
            tempos.push_back({ m.Tick, int(Round(60e6 / m.Int("tempo"))) });
        std::vector<std::pair<long, int>> expected = { { 0, 60 } };
        for (int c = 1; c <= 10; ++c)
            expected.push_back({ 200 * c, 60 + 6 * c });
        expected.push_back({ 4001, 90 });
        EXPECT_EQ(tempos, expected);
    }

    TEST_F(PlaybackDirectivesTest, VolumeRampDownToNothingStillSounds)
    {
        MVD_NEEDS_MIDO();
        Voice->Header.Volume = 20;
        for (int i = 0; i < 4; ++i) {
            TScoreElement* note = Note(Bar, MiddleC, 1 + 32 * i);
            if (i == 0)
                Direct(note, 4, { 1, 1, 0, 40, 0 });
        }
        std::vector<int> velocities;
        for (const auto& [tick, key, velocity] : Export().Notes(1))
            if (velocity > 0)
                velocities.push_back(velocity);
        EXPECT_EQ(velocities, (std::vector<int> { 20, 1, 1, 1 }));
    }

    TEST_F(PlaybackDirectivesTest, ArpeggioFromBelowSpreadsTheChord)
    {
        MVD_NEEDS_MIDO();
        TScoreElement* g = Note(Bar, MiddleC + 4, 1);
        Note(Bar, MiddleC, 1);
        Note(Bar, MiddleC + 2, 1);
        // On the arpeggio sign, whose partner is the chord's top note.
        TScoreElement* sign = AddElement(Bar, KindArpeggio, 1);
        sign->PartnerId = g->Id;
        Direct(sign, 7, { 1, 0, 30, 0, 0 });
        const TNotes expected = { { 1, 60, 100 }, { 151, 64, 100 }, { 301, 67, 100 }, { 801, 67, 0 }, { 801, 60, 0 },
            { 801, 64, 0 } };
        EXPECT_EQ(Export().Notes(1), expected);
    }

    TEST_F(PlaybackDirectivesTest, ADirectiveOnASymbolWithoutPartnerChangesNothing)
    {
        MVD_NEEDS_MIDO();
        Note(Bar, MiddleC, 1);
        TScoreElement* loose = AddElement(Bar, KindStaccato, 1);
        loose->PartnerId = -1;
        Direct(loose, 5, { 10, 0, 0, 0, 0 });
        Direct(loose, 0, { 66, 0, 2, 193, 0 });
        const TNotes expected = { { 1, 60, 100 }, { 801, 60, 0 } };
        EXPECT_EQ(Export().Notes(1), expected);
    }

    // Each case: kind and parameters on a quarter at the bar start, and
    // whether the plain note is still written as it stands.
    TEST_F(PlaybackDirectivesTest, DegenerateParametersGiveValidFiles)
    {
        MVD_NEEDS_MIDO();
        struct TCase {
            const char* What;
            int Kind;
            std::array<uint8_t, 5> Params;
            bool PlainNote;
        };
        const TCase cases[] = {
            { "no slot: one alternation, main first, factor 0", 0, { 66, 0, 1, 1, 0 }, true },
            { "no alternation", 0, { 66, 0, 0, 0, 0 }, true },
            { "every flag, huge intervals", 0, { 255, 255, 255, 255, 0 }, false },
            { "0 bpm", 3, { 0, 0, 0, 0, 0 }, true },
            { "2 bpm", 3, { 0, 2, 0, 0, 0 }, true },
            { "negative ramp length", 2, { 0xF6, 2, 0, 0, 250 }, true },
            { "unknown ramp mode", 4, { 255, 9, 255, 255, 255 }, true },
            { "shift beyond the held length", 6, { 0, 0, 200, 0, 80 }, false },
            { "earlier than the bar", 6, { 1, 255, 255, 255, 255 }, false },
            { "added tone far above", 1, { 255, 255, 0, 0, 0 }, true },
        };
        for (const TCase& c : cases) {
            Bar->Elements.Clear();
            Bar->Directives.clear();
            TScoreElement* note = Note(Bar, MiddleC, 1);
            Direct(note, c.Kind, c.Params);
            const TMidoFile file = Export();
            ASSERT_TRUE(file.Read) << c.What;
            const TNotes notes = file.Notes(1);
            ASSERT_FALSE(notes.empty()) << c.What;
            if (c.PlainNote) {
                EXPECT_NE(std::find(notes.begin(), notes.end(), std::array<int, 3> { 1, 60, 100 }), notes.end()) << c.What;
            }
            // Every note-on has its note-off later on.
            std::map<int, int> open;
            for (const auto& [tick, key, velocity] : notes)
                open[key] += velocity > 0 ? 1 : -1;
            for (const auto& [key, count] : open)
                EXPECT_EQ(count, 0) << c.What << ", key " << key;
            for (const TMidoMessage& m : file.OfType(0, "set_tempo"))
                EXPECT_GT(m.Int("tempo"), 0) << c.What;
        }
    }

} // namespace
} // namespace mvd::test
