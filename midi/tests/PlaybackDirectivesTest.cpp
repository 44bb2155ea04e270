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

        // The velocities of the exported note-ons of the voice's track.
        std::vector<int> Velocities()
        {
            std::vector<int> velocities;
            for (const auto& [tick, key, velocity] : Export().Notes(1))
                if (velocity > 0)
                    velocities.push_back(velocity);
            return velocities;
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
        EXPECT_EQ(Velocities(), (std::vector<int> { 20, 1, 1, 1 }));
    }

    // A crescendo over one quarter, then a diminuendo from the note where it
    // ends: the diminuendo starts at the crescendo's loud end and comes back.
    TEST_F(PlaybackDirectivesTest, AVolumeRampStartsWhereTheOneBeforeArrived)
    {
        MVD_NEEDS_MIDO();
        for (int i = 0; i < 4; ++i) {
            TScoreElement* note = Note(Bar, MiddleC, 1 + 32 * i);
            if (i == 0)
                Direct(note, 4, { 1, 0, 20, 0, 0 });
            if (i == 1)
                Direct(note, 4, { 1, 1, 0, 20, 0 });
        }
        EXPECT_EQ(Velocities(), (std::vector<int> { 100, 120, 100, 100 }));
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

    // Two b' half notes joined by a tie, the second trilled: the held key
    // ends where the trill starts (before the trill's own first b'), and
    // every key that goes on goes off again, within a bar and over the
    // barline, whichever tone the trill starts with.
    TEST_F(PlaybackDirectivesTest, ATieIntoATrilledNoteEndsWhereTheTrillStarts)
    {
        MVD_NEEDS_MIDO();
        constexpr int HalfNote = 3;
        constexpr int B4 = MiddleC + 6; // b', key 71
        struct TCase {
            const char* What;
            bool OverTheBarline;
            uint8_t FirstTone; // P4 bits 0..1: 0 upper, 1 main
        };
        const TCase cases[] = {
            { "in one bar, main tone first", false, 1 },
            { "in one bar, upper tone first", false, 0 },
            { "over the barline, upper tone first", true, 0 },
            { "over the barline, main tone first", true, 1 },
        };
        for (const TCase& c : cases) {
            for (TBar* bar : { Voice->Bars[0], Voice->Bars[1] }) {
                bar->Elements.Clear();
                bar->Directives.clear();
            }
            TBar* second = c.OverTheBarline ? Voice->Bars[1] : Voice->Bars[0];
            TScoreElement* held = Note(Voice->Bars[0], B4, c.OverTheBarline ? 65 : 1, HalfNote);
            TScoreElement* trilled = Note(second, B4, c.OverTheBarline ? 1 : 65, HalfNote);
            TScoreElement* start = AddElement(Voice->Bars[0], KindSlurStart, GetElementPosition(held));
            start->PartnerId = held->Id;
            SetElementByte(start, 11, 1);
            TScoreElement* end = AddElement(second, KindSlurEnd, GetElementPosition(trilled));
            end->PartnerId = trilled->Id;
            SetElementByte(end, 11, 1);
            TPlaybackDirective trill;
            trill.ElementId = trilled->Id;
            trill.Kind = 0;
            trill.Params = { 2 * 32 + 1, 0, 4, uint8_t(c.FirstTone + 32), 0 };
            second->Directives.push_back(trill);

            const TNotes notes = Export().Notes(1);
            ASSERT_FALSE(notes.empty()) << c.What;
            std::map<int, int> open;
            for (const auto& [tick, key, velocity] : notes) {
                if (velocity > 0) {
                    ++open[key];
                } else {
                    EXPECT_GT(open[key], 0) << c.What << ": key " << key << " ends at " << tick << " unsounded";
                    --open[key];
                }
            }
            for (const auto& [key, count] : open)
                EXPECT_EQ(count, 0) << c.What << ": key " << key << " never ends";
            // The held b' sounds once from the first note and ends at the
            // trill's first tone (a note at tick 0 moves everything by one).
            const int trillStart = c.OverTheBarline ? 4000 : 2001;
            ASSERT_GE(notes.size(), 3u) << c.What;
            EXPECT_EQ(notes[0], (std::array<int, 3> { c.OverTheBarline ? 2000 : 1, 71, 100 })) << c.What;
            EXPECT_EQ(notes[1], (std::array<int, 3> { trillStart, 71, 0 })) << c.What;
            EXPECT_EQ(notes[2][0], trillStart) << c.What;
            EXPECT_EQ(notes[2][1], c.FirstTone == 1 ? 71 : 73) << c.What;
        }
    }

    // Three b' joined by ties, the middle one trilled: the trill ends the
    // held first note, and the note after the trill sounds anew (a note-on
    // of its own) rather than only ending a key the trill let go; no key
    // ends that is not sounding. Within a bar and over either barline.
    TEST_F(PlaybackDirectivesTest, ANoteTiedFromATrilledNoteSoundsAnew)
    {
        MVD_NEEDS_MIDO();
        constexpr int HalfNote = 3;
        constexpr int QuarterNote = 4;
        constexpr int B4 = MiddleC + 6; // b', key 71
        struct TPlace {
            int Bar;
            double Position;
        };
        struct TCase {
            const char* What;
            int Value;
            TPlace Places[3];
            int AfterTick; // where the note after the trill starts
        };
        const TCase cases[] = {
            { "three quarters in one bar", QuarterNote, { { 0, 1 }, { 0, 33 }, { 0, 65 } }, 2001 },
            { "the trilled note after the barline", HalfNote, { { 0, 65 }, { 1, 1 }, { 1, 65 } }, 6000 },
            { "the last note after the barline", HalfNote, { { 0, 1 }, { 0, 65 }, { 1, 1 } }, 4001 },
        };
        for (const TCase& c : cases) {
            for (TBar* bar : { Voice->Bars[0], Voice->Bars[1] }) {
                bar->Elements.Clear();
                bar->Directives.clear();
            }
            TScoreElement* notes[3];
            for (int k = 0; k < 3; ++k)
                notes[k] = Note(Voice->Bars[c.Places[k].Bar], B4, c.Places[k].Position, c.Value);
            for (int k = 0; k < 2; ++k) {
                TBar* from = Voice->Bars[c.Places[k].Bar];
                TBar* to = Voice->Bars[c.Places[k + 1].Bar];
                TScoreElement* start = AddElement(from, KindSlurStart, c.Places[k].Position);
                start->PartnerId = notes[k]->Id;
                SetElementByte(start, 11, uint8_t(k + 1));
                TScoreElement* end = AddElement(to, KindSlurEnd, c.Places[k + 1].Position);
                end->PartnerId = notes[k + 1]->Id;
                SetElementByte(end, 11, uint8_t(k + 1));
            }
            TPlaybackDirective trill;
            trill.ElementId = notes[1]->Id;
            trill.Kind = 0;
            trill.Params = { 2 * 32 + 1, 0, 2, uint8_t(1 + 32), 0 };
            Voice->Bars[c.Places[1].Bar]->Directives.push_back(trill);

            const TNotes played = Export().Notes(1);
            std::map<int, int> open;
            for (const auto& [tick, key, velocity] : played) {
                if (velocity > 0) {
                    ++open[key];
                } else {
                    EXPECT_GT(open[key], 0) << c.What << ": key " << key << " ends at " << tick << " unsounded";
                    --open[key];
                }
            }
            for (const auto& [key, count] : open)
                EXPECT_EQ(count, 0) << c.What << ": key " << key << " never ends";
            const auto after = std::find(played.begin(), played.end(), std::array<int, 3> { c.AfterTick, 71, 100 });
            EXPECT_NE(after, played.end()) << c.What << ": the note after the trill does not sound";
            EXPECT_EQ(played.back()[1], 71) << c.What;
            EXPECT_EQ(played.back()[2], 0) << c.What;
        }
    }

    // A trilled F sharp tied over the barline to an F without a sign: the
    // F after the trill sounds anew, as the F sharp it goes on from.
    TEST_F(PlaybackDirectivesTest, ANoteTiedFromATrilledSharpSoundsItsSharpAnew)
    {
        MVD_NEEDS_MIDO();
        constexpr int HalfNote = 3, F4 = MiddleC + 3, Sharp = 2;
        WorkHeader().AccidentalsRestOfBar = 1;
        TScoreElement* trilled = Note(Bar, F4, 65, HalfNote);
        SetAccidental(trilled, Sharp);
        TScoreElement* after = Note(Voice->Bars[1], F4, 1, HalfNote);
        TScoreElement* start = AddElement(Bar, KindSlurStart, 65);
        start->PartnerId = trilled->Id;
        SetElementByte(start, 11, 1);
        TScoreElement* end = AddElement(Voice->Bars[1], KindSlurEnd, 1);
        end->PartnerId = after->Id;
        SetElementByte(end, 11, 1);
        Direct(trilled, 0, { 2 * 32 + 1, 0, 2, uint8_t(1 + 32), 0 });
        std::vector<std::array<int, 2>> struck; // (tick, key)
        for (const auto& [tick, key, velocity] : Export().Notes(1))
            if (velocity > 0)
                struck.push_back({ tick, key });
        ASSERT_FALSE(struck.empty());
        EXPECT_EQ(struck.back(), (std::array<int, 2> { 4000, 66 }));
        for (const auto& [tick, key] : struck)
            EXPECT_NE(key, 65) << "at " << tick;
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
