// The playback build as the MIDI export writes it, read back strictly by
// mido: channels and tracks, timing, ties, beat playback, transposition,
// the limits every data byte is held to, and the safe save.
#include "PlaybackTestSupport.h"

#include "Cp1252.h"
#include "DefaultParameterSet.h"
#include "FileSizeLimit.h"
#include "MemoryStream.h"
#include "MidiErrors.h"
#include "OlderWorkBytes.h"
#include "PlaybackKeys.h"
#include "TestFiles.h"
#include "WorkFile.h"

#include <algorithm>

namespace mvd::test {
namespace {

    constexpr int MiddleC = 14;

    TScoreElement* Slur(TBar* bar, int kind, double position, const TScoreElement* note, int number = 1)
    {
        TScoreElement* s = AddElement(bar, kind, position);
        s->PartnerId = note->Id;
        SetElementByte(s, 11, uint8_t(number));
        return s;
    }

    TEST_F(PlaybackTest, ChannelsFollowVoiceOrderAroundThePercussionChannel)
    {
        MVD_NEEDS_MIDO();
        struct TCase {
            int Voices;
            int Percussion;
            std::vector<int> Channels;
        };
        const TCase cases[] = {
            { 2, -1, { 0, 1 } },
            { 10, -1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10 } },
            { 4, 0, { 9, 1, 2, 3 } },
            { 4, 2, { 0, 1, 9, 3 } },
        };
        for (const TCase& c : cases) {
            ResetModelForTest();
            for (int i = 0; i < c.Voices; ++i) {
                TVoice* v = PlayedVoice("Stimme" + std::to_string(i + 1), 1, i);
                if (i == c.Percussion)
                    v->Bars[0]->Header.Clef = PercussionClef;
                Note(v->Bars[0], MiddleC, 1);
            }
            const TMidoFile file = Export();
            ASSERT_EQ(file.Tracks.size(), size_t(c.Voices + 1));
            EXPECT_EQ(file.Header, "type 1 ticks 1000 tracks " + std::to_string(c.Voices + 1));
            for (int i = 0; i < c.Voices; ++i) {
                const auto ons = file.OfType(size_t(i + 1), "note_on");
                ASSERT_FALSE(ons.empty()) << c.Voices << " voices, voice " << i;
                EXPECT_EQ(ons.front().Int("channel"), c.Channels[size_t(i)]) << c.Voices << " voices, voice " << i;
                // Program 0 is sent too: the channel may hold another one.
                const auto programs = file.OfType(size_t(i + 1), "program_change");
                if (i != c.Percussion) {
                    ASSERT_EQ(programs.size(), 1u) << c.Voices << " voices, voice " << i;
                    EXPECT_EQ(programs.front().Int("program"), i);
                }
                // The voice's name is the track's only name.
                const auto names = file.OfType(size_t(i + 1), "track_name");
                ASSERT_EQ(names.size(), 1u);
                EXPECT_EQ(names.front().Fields.at("name"), "Stimme" + std::to_string(i + 1));
                EXPECT_EQ(file.OfType(size_t(i + 1), "instrument_name").size(), 1u);
            }
        }
    }

    TEST_F(PlaybackTest, VoicesSharingTheLastChannelEachSoundTheirOwnProgram)
    {
        MVD_NEEDS_MIDO();
        for (int i = 0; i < 17; ++i) {
            TVoice* v = PlayedVoice("V" + std::to_string(i + 1), 1, 20 + i);
            v->Header.Pan = uint8_t(int8_t(-100));
            // Voices 15 to 17 take turns, and voice 15 comes back last.
            if (i >= 14) {
                Note(v->Bars[0], MiddleC, 1 + (i - 14) * 32);
                if (i == 14)
                    Note(v->Bars[0], MiddleC, 97);
            } else {
                Note(v->Bars[0], MiddleC, 1);
            }
        }
        const TMidoFile file = Export();
        ASSERT_EQ(file.Tracks.size(), 18u);
        struct TTimed {
            long Tick;
            int Order;
            std::string Type;
            int Value;
        };
        std::vector<TTimed> shared;
        for (size_t t = 15; t <= 17; ++t) {
            for (const TMidoMessage& m : file.Tracks[t]) {
                if (m.Int("channel") != -1) {
                    EXPECT_EQ(m.Int("channel"), 15) << "track " << t;
                }
                if (m.Type == "program_change")
                    shared.push_back({ m.Tick, 0, m.Type, m.Int("program") });
                else if (m.Type == "note_on" && m.Int("velocity") > 0)
                    shared.push_back({ m.Tick, 1, m.Type, int(t) + 19 });
            }
            const auto pans = file.OfType(t, "control_change");
            if (t >= 16) {
                ASSERT_EQ(pans.size(), 1u);
                EXPECT_EQ(pans.front().Int("value"), 64);
            }
        }
        std::stable_sort(shared.begin(), shared.end(), [](const TTimed& a, const TTimed& b) { return std::tie(a.Tick, a.Order) < std::tie(b.Tick, b.Order); });
        int program = -1;
        int notes = 0;
        for (const TTimed& e : shared) {
            if (e.Type == "program_change") {
                program = e.Value;
                continue;
            }
            // Track t holds voice t, whose program is 19 + t.
            EXPECT_EQ(program, e.Value) << "note at tick " << e.Tick;
            ++notes;
        }
        EXPECT_EQ(notes, 4);
        // The other voices keep their own channels and pans.
        EXPECT_EQ(file.OfType(1, "control_change").front().Int("value"), 0);
    }

    TEST_F(PlaybackTest, NoPlayedVoiceLeavesTrackZeroAlone)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Stumm", 1);
        v->Header.PlaybackState = 0;
        Note(v->Bars[0], MiddleC, 1);
        const TMidoFile file = Export();
        ASSERT_EQ(file.Tracks.size(), 1u);
        EXPECT_TRUE(file.Notes(0).empty());
    }

    TEST_F(PlaybackTest, TheFirstTrackIsNamedByTheWorksTitle)
    {
        MVD_NEEDS_MIDO();
        CurrentWork().Header.Title = "St\xE4ndchen";
        Note(PlayedVoice("Tenor", 1)->Bars[0], MiddleC, 1);
        const TMidoFile file = Export();
        ASSERT_EQ(file.Tracks.size(), 2u);
        const auto names = file.OfType(0, "track_name");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names.front().Fields.at("name"), "St\u00e4ndchen");
        EXPECT_EQ(file.OfType(1, "track_name").front().Fields.at("name"), "Tenor");
    }

    TEST_F(PlaybackTest, TimingOfNotesBarsAndTempo)
    {
        MVD_NEEDS_MIDO();
        // A 3/4 bar and a 4/4 bar, each opening with a quarter; the first
        // note moves everything on by one tick.
        TVoice* v = PlayedVoice("Zeit", 2, 0, 3, 4);
        v->Bars[1]->Header.Numerator = 4;
        v->Bars[1]->Header.NominalLength = uint16_t(NominalBarLength(4, 4));
        v->Bars[0]->Header.SectionFlags = 1;
        v->Bars[0]->Header.Tempo = 120;
        Note(v->Bars[0], MiddleC, 1);
        Note(v->Bars[1], MiddleC + 2, 1);
        TMidoFile file = Export();
        const std::vector<std::array<int, 3>> expected = { { 1, 60, 100 }, { 801, 60, 0 }, { 3001, 64, 100 }, { 3801, 64, 0 } };
        EXPECT_EQ(file.Notes(1), expected);
        const auto signature = file.OfType(0, "time_signature");
        ASSERT_EQ(signature.size(), 1u);
        EXPECT_EQ(signature.front().Int("numerator"), 3);

        for (const auto& [bpm, bytes] : { std::pair { 120, "FF 51 03 07 A1 20" }, std::pair { 125, "FF 51 03 07 53 00" } }) {
            v->Bars[0]->Header.Tempo = bpm;
            ASSERT_TRUE(BuildPlaybackMidiData(System, MidiExportRequest()));
            EXPECT_NE(Hex(System.MidiData2.SaveToBytes()).find(bytes), std::string::npos) << bpm;
        }
    }

    TEST_F(PlaybackTest, AClefChangeInTheBarAppliesToTheNotesAfterIt)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Schlüssel", 1);
        Note(v->Bars[0], MiddleC, 1);
        TScoreElement* change = AddElement(v->Bars[0], KindClefChange, 33);
        SetElementByte(change, 6, 1);
        Note(v->Bars[0], 26, 33);
        std::vector<int> keys;
        for (const auto& [tick, key, velocity] : Export().Notes(1))
            if (velocity > 0)
                keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<int> { 60, 60 }));
    }

    TEST_F(PlaybackTest, NotesTiedOverTheBarlineSoundOnce)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Bogen", 2);
        TScoreElement* first = Note(v->Bars[0], MiddleC, 97);
        Slur(v->Bars[0], KindSlurStart, 97, first);
        TScoreElement* second = Note(v->Bars[1], MiddleC, 1);
        Slur(v->Bars[1], KindSlurEnd, 1, second);
        // A slur between different keys is no tie.
        TScoreElement* third = Note(v->Bars[1], MiddleC, 33);
        Slur(v->Bars[1], KindSlurStart, 33, third, 2);
        TScoreElement* fourth = Note(v->Bars[1], MiddleC + 1, 65);
        Slur(v->Bars[1], KindSlurEnd, 65, fourth, 2);
        const TMidoFile file = Export();
        const std::vector<std::array<int, 3>> expected = { { 3000, 60, 100 }, { 4800, 60, 0 }, { 5000, 60, 100 },
            { 5800, 60, 0 }, { 6000, 62, 100 }, { 6800, 62, 0 } };
        EXPECT_EQ(file.Notes(1), expected);
    }

    // A tied note after a written sharp in its bar carries no sign of its
    // own, as imports write it: it is the same sounding note.
    TEST_F(PlaybackTest, ATieUnderAHeldSharpSoundsOnce)
    {
        MVD_NEEDS_MIDO();
        WorkHeader().AccidentalsRestOfBar = 1;
        TVoice* v = PlayedVoice("Kreuz", 1);
        TScoreElement* first = Note(v->Bars[0], MiddleC, 1);
        SetAccidental(first, 2);
        Slur(v->Bars[0], KindSlurStart, 1, first);
        TScoreElement* second = Note(v->Bars[0], MiddleC, 33);
        Slur(v->Bars[0], KindSlurEnd, 33, second);
        const std::vector<std::array<int, 3>> expected = { { 1, 61, 100 }, { 1801, 61, 0 } };
        EXPECT_EQ(Export().Notes(1), expected);
    }

    // An F after an F sharp in its bar sounds F sharp; tied over the
    // barline into the next bar's F sharp it sounds on, not struck again.
    TEST_F(PlaybackTest, ATieOverTheBarlineUnderAHeldSharpSoundsOnce)
    {
        MVD_NEEDS_MIDO();
        constexpr int F4 = MiddleC + 3, Sharp = 2;
        WorkHeader().AccidentalsRestOfBar = 1;
        TVoice* v = PlayedVoice("Kreuz", 2);
        SetAccidental(Note(v->Bars[0], F4, 1), Sharp);
        TScoreElement* held = Note(v->Bars[0], F4, 97);
        Slur(v->Bars[0], KindSlurStart, 97, held);
        TScoreElement* next = Note(v->Bars[1], F4, 1);
        SetAccidental(next, Sharp);
        Slur(v->Bars[1], KindSlurEnd, 1, next);
        const std::vector<std::array<int, 3>> expected
            = { { 1, 66, 100 }, { 801, 66, 0 }, { 3001, 66, 100 }, { 4801, 66, 0 } };
        EXPECT_EQ(Export().Notes(1), expected);
    }

    // A tie's continuation that writes no sign of its own sounds as its
    // first piece, held on with one note-on and one note-off, over the
    // barline too and through a continuation to the bar after; its sharp
    // holds for no later note of its bar. One that writes its own sign
    // sounds that: repeated it holds on, a natural is a slur between two
    // keys.
    TEST_F(PlaybackTest, ATieContinuationWithoutASignSoundsAsItsFirstPiece)
    {
        MVD_NEEDS_MIDO();
        constexpr int C4 = MiddleC, F4 = MiddleC + 3, G4 = MiddleC + 4;
        constexpr int Whole = 2, Half = 3, Quarter = 4, Sharp = 2, Natural = 3;
        struct TPiece {
            int Bar;
            double Position;
            int Value;
            int Step;
            int Accidental = 0;
            bool TiedOn = false; // slurred to the next piece
        };
        struct TCase {
            const char* What;
            bool RestOfBar;
            std::vector<TPiece> Pieces;
            std::vector<std::array<int, 3>> Expected;
        };
        const std::vector<std::array<int, 3>> heldOverTheBarline = { { 1, 60, 100 }, { 1601, 60, 0 },
            { 2001, 66, 100 }, { 5601, 66, 0 }, { 6001, 67, 100 }, { 7601, 67, 0 } };
        const TCase cases[] = {
            { "the sharp held from earlier in the bar", true,
                { { 0, 1, Quarter, F4, Sharp }, { 0, 33, Quarter, F4 }, { 0, 65, Half, F4, 0, true },
                    { 1, 1, Half, F4 }, { 1, 65, Half, G4 } },
                { { 1, 66, 100 }, { 801, 66, 0 }, { 1001, 66, 100 }, { 1801, 66, 0 }, { 2001, 66, 100 },
                    { 5601, 66, 0 }, { 6001, 67, 100 }, { 7601, 67, 0 } } },
            { "the sharp written on the first piece", true,
                { { 0, 1, Half, C4 }, { 0, 65, Half, F4, Sharp, true }, { 1, 1, Half, F4 },
                    { 1, 65, Half, G4 } },
                heldOverTheBarline },
            { "the sharp repeated on the continuation", true,
                { { 0, 1, Half, C4 }, { 0, 65, Half, F4, Sharp, true }, { 1, 1, Half, F4, Sharp },
                    { 1, 65, Half, G4 } },
                heldOverTheBarline },
            { "a natural written on the continuation", true,
                { { 0, 1, Half, C4 }, { 0, 65, Half, F4, Sharp, true }, { 1, 1, Half, F4, Natural },
                    { 1, 65, Half, G4 } },
                { { 1, 60, 100 }, { 1601, 60, 0 }, { 2001, 66, 100 }, { 3601, 66, 0 }, { 4001, 65, 100 },
                    { 5601, 65, 0 }, { 6001, 67, 100 }, { 7601, 67, 0 } } },
            { "an F after the continuation in its bar", true,
                { { 0, 1, Half, C4 }, { 0, 65, Half, F4, Sharp, true }, { 1, 1, Half, F4 },
                    { 1, 65, Half, F4 } },
                { { 1, 60, 100 }, { 1601, 60, 0 }, { 2001, 66, 100 }, { 5601, 66, 0 }, { 6001, 65, 100 },
                    { 7601, 65, 0 } } },
            { "through a continuation to a sharp in the bar after", true,
                { { 0, 1, Half, C4 }, { 0, 65, Half, F4, Sharp, true }, { 1, 1, Whole, F4, 0, true },
                    { 2, 1, Half, F4, Sharp }, { 2, 65, Half, G4 } },
                { { 1, 60, 100 }, { 1601, 60, 0 }, { 2001, 66, 100 }, { 9601, 66, 0 }, { 10001, 67, 100 },
                    { 11601, 67, 0 } } },
            { "in its bar, accidentals for the note alone", false,
                { { 0, 1, Half, F4, Sharp, true }, { 0, 65, Half, F4 }, { 1, 1, Half, F4 } },
                { { 1, 66, 100 }, { 3601, 66, 0 }, { 4001, 65, 100 }, { 5601, 65, 0 } } },
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.What);
            ResetModelForTest();
            WorkHeader().AccidentalsRestOfBar = c.RestOfBar ? 1 : 0;
            TVoice* v = PlayedVoice("Bindung", 3);
            std::vector<TScoreElement*> notes;
            for (const TPiece& p : c.Pieces) {
                notes.push_back(Note(v->Bars[p.Bar], p.Step, p.Position, p.Value));
                SetAccidental(notes.back(), p.Accidental);
            }
            for (size_t k = 0; k + 1 < c.Pieces.size(); ++k)
                if (c.Pieces[k].TiedOn) {
                    Slur(v->Bars[c.Pieces[k].Bar], KindSlurStart, c.Pieces[k].Position, notes[k], int(k + 1));
                    Slur(v->Bars[c.Pieces[k + 1].Bar], KindSlurEnd, c.Pieces[k + 1].Position, notes[k + 1],
                        int(k + 1));
                }
            EXPECT_EQ(Export().Notes(1), c.Expected);
        }
    }

    // The headers of the older work files hold no choice: their works were
    // written with an accidental holding for the rest of its bar, so F sharp,
    // F, B flat, B sound F sharp twice and B flat twice.
    TEST_F(PlaybackTest, AnOlderWorkHoldsItsAccidentalsForTheBar)
    {
        MVD_NEEDS_MIDO();
        constexpr int F5 = 24, B4 = 20, Sharp = 2, Flat = 4, Quarter = 4;
        for (const int version : { 6, 12 }) {
            SCOPED_TRACE(version);
            ResetModelForTest();
            TOldBytes b;
            AppendOldHeader(b, TOldHeader { .Voices = 1, .Version = version });
            AppendOldVoiceHeader(b, TOldVoice {});
            AppendOldSheet(b, TOldSheet { .Staves = { TOldStaff {} } });
            AppendOldVoicesMarker(b);
            AppendOldBar(b, 0);
            AppendOldNote(b, F5 + 5, 1, Quarter, 0, 32, Sharp);
            AppendOldNote(b, F5 + 5, 33, Quarter);
            AppendOldNote(b, B4 + 5, 65, Quarter, 0, 32, Flat);
            AppendOldNote(b, B4 + 5, 97, Quarter);
            AppendOldVoiceEnd(b);
            TMemoryStream stream(b.Data);
            ASSERT_TRUE(LoadWork(CurrentWork(), stream, true, DefaultParameterSet()));
            ASSERT_EQ(VoiceList().Count(), 1);
            VoiceList()[0]->Header.PlaybackState = 1;
            std::vector<int> keys;
            for (const auto& [tick, key, velocity] : Export().Notes(1))
                if (velocity > 0)
                    keys.push_back(key);
            EXPECT_EQ(keys, (std::vector<int> { 78, 78, 70, 70 }));
        }
    }

    // Bar 1 is repeated: its tie into bar 2 holds only on the pass that
    // goes on into bar 2; the first pass ends its note.
    TEST_F(PlaybackTest, ATieOverARepeatBarlineHoldsOnlyIntoTheBarPlayedNext)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Wiederholung", 2);
        v->Bars[0]->Header.EndBarline = 3;
        WorkHeader().PlayRepeats = 1;
        TScoreElement* first = Note(v->Bars[0], MiddleC, 97);
        Slur(v->Bars[0], KindSlurStart, 97, first);
        TScoreElement* second = Note(v->Bars[1], MiddleC, 1);
        Slur(v->Bars[1], KindSlurEnd, 1, second);
        const std::vector<std::array<int, 3>> expected = { { 3000, 60, 100 }, { 3800, 60, 0 }, { 7000, 60, 100 },
            { 8800, 60, 0 } };
        EXPECT_EQ(Export().Notes(1), expected);
    }

    // C | D under the first ending, repeated | E under the second: the first
    // ending is passed over after the repeat, whether its bracket stands at
    // a height of its own or at the default height 0.
    TEST_F(PlaybackTest, TheFirstEndingIsPassedOverAfterTheRepeat)
    {
        MVD_NEEDS_MIDO();
        for (const int height : { 0, 10 }) {
            ResetModelForTest();
            WorkHeader().PlayRepeats = 1;
            TVoice* v = PlayedVoice("Haus", 3);
            for (int b = 0; b < 3; ++b)
                Note(v->Bars[b], MiddleC + b, 1, 2);
            v->Bars[1]->Header.Volta = 1 | 2 | 4 | 8;
            v->Bars[1]->Header.EndBarline = 3;
            v->Bars[2]->Header.Volta = 1 | 2 | 16;
            for (int b = 1; b < 3; ++b)
                v->Bars[b]->Header.VoltaHeight = static_cast<uint8_t>(height);
            std::vector<std::pair<int, int>> onsets;
            for (const auto& [tick, key, velocity] : Export().Notes(1))
                if (velocity > 0)
                    onsets.emplace_back(tick, key);
            const std::vector<std::pair<int, int>> expected = { { 1, 60 }, { 4001, 62 }, { 8001, 60 }, { 12001, 64 } };
            EXPECT_EQ(onsets, expected) << "height " << height;
        }
    }

    TEST_F(PlaybackTest, BeatPlaybackOfAnAscendingChordEndsTogether)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Akkord", 1);
        for (int step : { MiddleC + 4, MiddleC, MiddleC + 2 })
            Note(v->Bars[0], step, 1);
        Note(v->Bars[0], MiddleC + 7, 33);
        TPlaybackRequest request = MidiExportRequest();
        request.BeatPosition = 1;
        request.BeatMode = 2;
        const TMidoFile file = Export(request);
        const std::vector<std::array<int, 3>> expected = { { 1, 60, 100 }, { 501, 64, 100 }, { 1001, 67, 100 },
            { 2001, 60, 0 }, { 2001, 64, 0 }, { 2001, 67, 0 } };
        EXPECT_EQ(file.Notes(1), expected);
    }

    TEST_F(PlaybackTest, TransposedBarsSoundTransposedWhileTheWorkStaysAsItWas)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Klarinette in B", 1);
        v->Bars[0]->Header.TranspositionKey = -2;
        v->Bars[0]->Header.TranspositionFlags = 8;
        TScoreElement* d = Note(v->Bars[0], MiddleC + 1, 1);
        // The reduced form leaves out what every save changes.
        TMemoryStream before;
        ASSERT_TRUE(WriteWork(CurrentWork(), before, true));
        const TMidoFile file = Export();
        ASSERT_FALSE(file.Notes(1).empty());
        EXPECT_EQ(file.Notes(1).front()[1], 60);
        EXPECT_EQ(GetPitchStep(d), MiddleC + 1);
        TMemoryStream after;
        ASSERT_TRUE(WriteWork(CurrentWork(), after, true));
        EXPECT_TRUE(before.Data == after.Data);
    }

    // Notes under an "8va" line sound an octave above where they stand, from
    // the note its start stands at to the note its end stands at; playback
    // that starts inside the line finds it in the bars before.
    TEST_F(PlaybackTest, OctaveLinesMoveTheNotesUnderThem)
    {
        TVoice* v = PlayedVoice("Piccolo", 2);
        TScoreElement* first = Note(v->Bars[0], MiddleC, 1);
        Note(v->Bars[0], MiddleC + 1, 33);
        TScoreElement* last = Note(v->Bars[1], MiddleC + 2, 1);
        Note(v->Bars[1], MiddleC + 3, 33);
        TScoreElement* start = AddElement(v->Bars[0], KindLineStart, 1);
        start->PartnerId = first->Id;
        SetElementByte(start, 7, 2); // "8va"
        TScoreElement* end = AddElement(v->Bars[1], KindLineEnd, 1);
        end->PartnerId = last->Id;
        struct TCase {
            int FromBar;
            std::vector<int> Keys;
        };
        for (const TCase& c : { TCase { 0, { 72, 74, 76, 65 } }, TCase { 1, { 76, 65 } } }) {
            SCOPED_TRACE(c.FromBar);
            TPlaybackRequest request = MidiExportRequest();
            request.FromBar = c.FromBar;
            ASSERT_TRUE(BuildPlaybackMidiData(System, request));
            std::vector<int> keys;
            const TMidiTrackStream* track = System.MidiData2.GetTrack(1);
            for (int i = 0; i < track->Count(); ++i)
                if (track->GetEvent(i)->IsNoteOn())
                    keys.push_back(track->GetEvent(i)->Data1);
            EXPECT_EQ(keys, c.Keys);
        }
    }

    TEST_F(PlaybackTest, ABarWithoutStoredLengthGetsItsContentLength)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Ohne Länge", 2);
        v->Bars[0]->Header.NominalLength = 0;
        Note(v->Bars[0], MiddleC, 1, 3);
        Note(v->Bars[1], MiddleC, 1);
        const TMidoFile file = Export();
        EXPECT_EQ(v->Bars[0]->Header.NominalLength, GetBarContentLength(v->Bars[0]));
        ASSERT_EQ(file.Notes(1).size(), 4u);
        EXPECT_EQ(file.Notes(1)[2][0], 2001);
    }

    TEST_F(PlaybackTest, ANoteBehindTheStoredBarEndSoundsAsWritten)
    {
        MVD_NEEDS_MIDO();
        TVoice* v = PlayedVoice("Übervoll", 1);
        Note(v->Bars[0], MiddleC, 1, 2);
        Note(v->Bars[0], MiddleC, 65, 2);
        Note(v->Bars[0], MiddleC + 2, 129);
        const TMidoFile file = Export();
        const auto notes = file.Notes(1);
        ASSERT_EQ(notes.size(), 6u);
        EXPECT_EQ(notes[4], (std::array<int, 3> { 4001, 64, 100 }));
        EXPECT_EQ(notes[5], (std::array<int, 3> { 4801, 64, 0 }));
    }

    // Keys beyond the MIDI range from references, octave clefs, the
    // percussion table and added tones, and a volume of 128: the file must
    // still read strictly.
    TEST_F(PlaybackTest, EveryDataByteStaysWithinSevenBits)
    {
        MVD_NEEDS_MIDO();
        TVoice* high = PlayedVoice("Hoch", 1);
        high->Header.Volume = 128;
        high->Bars[0]->Header.Clef = 0x40;
        TScoreElement* top = Note(high->Bars[0], 54, 1);
        SetAccidental(top, 1);
        Note(high->Bars[0], 54, 33);
        TPlaybackDirective tone;
        tone.ElementId = top->Id;
        tone.Kind = 1;
        tone.Params = { 255, 2, 0, 0, 0 };
        high->Bars[0]->Directives.push_back(tone);
        TPlaybackDirective trill;
        trill.ElementId = top->Id;
        trill.Kind = 0;
        trill.Params = { 255, 0, 3, 8, 0 };
        high->Bars[0]->Directives.push_back(trill);

        // A reference to the highest note, an octave shifted (the model
        // keeps its step within the note range).
        TVoice* copy = PlayedVoice("Verweis", 1);
        copy->Bars[0]->Header.Clef = 0x40;
        TScoreElement* reference = Note(copy->Bars[0], 30, 1);
        SetElementSourceId(reference, top->Id);
        SetReferenceFlag(reference, true);
        SetReferenceOctave(reference, -1);

        TVoice* drums = PlayedVoice("Schlagzeug", 1);
        drums->Bars[0]->Header.Clef = PercussionClef;
        WorkHeader().PercussionCount = 1;
        WorkHeader().PercussionEntries[0] = uint8_t(20 * 9 + 1);
        WorkHeader().PercussionEntries[1] = 100;
        Note(drums->Bars[0], 20, 1);
        Note(drums->Bars[0], 21, 33);

        const TMidoFile file = Export();
        for (size_t t = 1; t < file.Tracks.size(); ++t)
            for (const auto& [tick, key, velocity] : file.Notes(t)) {
                EXPECT_TRUE(IsMidiDataByte(key)) << tick;
                EXPECT_TRUE(IsMidiDataByte(velocity)) << tick;
            }
        // The sound beyond the table's range is left out, the other one
        // keeps its pitch.
        EXPECT_EQ(file.Notes(2).size(), 2u);
        EXPECT_EQ(file.Notes(3).size(), 2u);
        EXPECT_EQ(file.Notes(1).front()[2], 127);
    }

    // A file that cannot be saved keeps the former one, leaves no temporary
    // file, and is reported with the reason a folder or disk gave after the
    // message. A read-only folder is made by its permissions, which bind
    // every user but root; a full disk stands in as a file size limit.
    TEST_F(PlaybackTest, AFailedSaveKeepsTheFormerFileAndSaysSo)
    {
        namespace fs = std::filesystem;
        std::vector<std::string> messages;
        std::vector<std::string> status;
        MainWindowHooks().ShowMessage = [&](const std::string& text) { messages.push_back(text); };
        MainWindowHooks().warnung = [&](const std::string& text) { status.push_back(text); };
        const auto dir = ScratchDir("playback-save");
        const auto target = dir / "alt.mid";
        WriteBytes(target, { 'a', 'l', 't' });
        TVoice* v = PlayedVoice("Stimme", 1);
        Note(v->Bars[0], MiddleC, 1);
        const std::string fail = MidiFileNotSavedMessage;
        struct TCase {
            const char* What;
            fs::path Path;
            std::string Message;
            bool AsRoot = true;
        };
        const std::vector<TCase> cases = {
            { "into a folder that is not there", dir / "fehlt" / "neu.mid",
                fail + " Den Ordner \x84" + (dir / "fehlt").string() + "\x93 gibt es nicht." },
            { "into a read-only folder", dir / "fest" / "neu.mid",
                fail + " F\xFCr den Ordner \x84" + (dir / "fest").string() + "\x93 fehlen die Schreibrechte.",
                false },
            { "onto a folder", dir / "ordner.mid",
                fail + " \x84" + (dir / "ordner.mid").string() + "\x93 ist ein Ordner, keine Datei." },
        };
        fs::create_directory(dir / "ordner.mid");
        fs::create_directory(dir / "fest");
        fs::permissions(dir / "fest", fs::perms::owner_write, fs::perm_options::remove);
        ASSERT_TRUE(BuildPlaybackMidiData(System, MidiExportRequest()));
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.What);
            if (!c.AsRoot && ::geteuid() == 0)
                continue;
            messages.clear();
            EXPECT_FALSE(SaveMidiFile(System.MidiData2, c.Path.string()));
            EXPECT_EQ(messages, std::vector<std::string> { c.Message });
        }
        fs::permissions(dir / "fest", fs::perms::owner_all, fs::perm_options::add);
        fs::remove(dir / "fest");
        EXPECT_TRUE(fs::is_empty(dir / "ordner.mid"));
        fs::remove(dir / "ordner.mid");
        const fs::path full = dir / "voll.mid";
        EXPECT_EQ(InChildUnderFileSizeLimit(16,
                      [&] {
                          messages.clear();
                          std::string said = SaveMidiFile(System.MidiData2, full.string()) ? "done|" : "";
                          for (const std::string& m : messages)
                              said += m + "|";
                          return said;
                      }),
            fail + " Die Datei \x84" + full.string() + "\x93 w\xE4re gr\xF6\xDF" "er, als das System f\xFCr eine Datei "
                                                              "erlaubt.|");

        // A gap beyond 28 bits has no written form: the message says no more.
        messages.clear();
        System.MidiData2.GetTrack(1)->InsertEvent(0x7FFFFFFF, TEventData { 0x90, 60, 0, nullptr }, 0);
        EXPECT_FALSE(SaveMidiFile(System.MidiData2, target.string()));
        EXPECT_EQ(messages, std::vector<std::string> { fail });
        EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t> { 'a', 'l', 't' }));
        EXPECT_TRUE(status.empty());
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename(), "alt.mid");

        ASSERT_TRUE(BuildPlaybackMidiData(System, MidiExportRequest()));
        EXPECT_TRUE(SaveMidiFile(System.MidiData2, target.string()));
        EXPECT_EQ(Hex(ReadBytes(target)).substr(0, 11), "4D 54 68 64");
        // The status bar names the file written.
        EXPECT_EQ(status, (std::vector<std::string> { "MIDI-Datei gespeichert: " + target.string() }));
    }

    // A MIDI file is saved under every name the folder takes, whatever its
    // length, and leaves no temporary file; a name one byte longer is
    // refused, saying why.
    TEST_F(PlaybackTest, EveryNameTheFolderTakesIsSaved)
    {
        namespace fs = std::filesystem;
        std::vector<std::string> messages;
        MainWindowHooks().ShowMessage = [&](const std::string& text) { messages.push_back(text); };
        Note(PlayedVoice("Stimme", 1)->Bars[0], MiddleC, 1);
        ASSERT_TRUE(BuildPlaybackMidiData(System, MidiExportRequest()));
        for (const size_t bytes : { size_t(250), size_t(255), size_t(256) }) {
            SCOPED_TRACE(bytes);
            const auto dir = ScratchDir("playback-name-" + std::to_string(bytes));
            const fs::path target = dir / test::NameOfBytes(bytes, ".mid");
            messages.clear();
            const bool saved = SaveMidiFile(System.MidiData2, target.string());
            if (bytes > 255) {
                EXPECT_FALSE(saved);
                EXPECT_EQ(messages,
                    std::vector<std::string> { std::string(MidiFileNotSavedMessage) + " Der Name \x84"
                        + Utf8ToCp1252(target.string()) + "\x93 ist zu lang." });
                EXPECT_TRUE(fs::is_empty(dir));
                continue;
            }
            EXPECT_TRUE(saved);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(Hex(ReadBytes(target)).substr(0, 11), "4D 54 68 64");
            for (const auto& entry : fs::directory_iterator(dir))
                EXPECT_EQ(entry.path(), target);
        }
    }

    // Every event of every track, in track order, as text.
    std::vector<std::string> EventsOf(const TMidiData& data)
    {
        std::vector<std::string> events;
        for (int t = 0; t < data.GetTrackCount(); ++t) {
            const TMidiTrackStream* track = data.GetTrack(t);
            for (int i = 0; i < track->Count(); ++i) {
                const TMidiEventRecord* r = track->GetEvent(i);
                events.push_back(std::to_string(t) + ": " + std::to_string(r->Tick) + " " + std::to_string(r->Status) + " "
                    + std::to_string(r->Data1) + " " + std::to_string(r->Data2) + " m" + std::to_string(r->MarkerValue)
                    + " " + Hex(r->Data));
            }
        }
        return events;
    }

    // A build cut into slices of no time at all, so that every slice ends
    // within a bar, writes what one build writes, markers included: ties
    // over the barline and in the bar, a trill, a volume ramp, an
    // arpeggio, a tempo change of a later movement, percussion and voices
    // that share the last channel. The player starts only once the first
    // bar of every voice is built.
    TEST_F(PlaybackTest, ABuildInSlicesWritesWhatOneBuildWrites)
    {
        TRecordingDevices devices;
        TManualMidiClock clock;
        System.MidiPlayer1.SetClock(&clock, true);
        constexpr int Voices = 19;
        constexpr int Bars = 4;
        for (int i = 0; i < Voices; ++i) {
            TVoice* v = PlayedVoice("V" + std::to_string(i + 1), Bars, i);
            for (int b = 0; b < Bars; ++b) {
                TBar* bar = v->Bars[b];
                Note(bar, MiddleC + (i + b) % 5, 1, 3);
                Note(bar, MiddleC + 2 + (i + b) % 5, 1, 3);
                Note(bar, MiddleC + 4, 65, 4);
                TScoreElement* last = Note(bar, MiddleC + 1, 97, 4);
                if (i % 4 == 1 && b + 1 < Bars) {
                    Slur(bar, KindSlurStart, 97, last, 1);
                    Slur(v->Bars[b + 1], KindSlurEnd, 1, Note(v->Bars[b + 1], MiddleC + 1, 1, 4), 1);
                }
                const auto direct = [bar](const TScoreElement* target, int kind, std::array<uint8_t, 5> params) {
                    TPlaybackDirective d;
                    d.ElementId = target->Id;
                    d.Kind = uint8_t(kind);
                    d.Params = params;
                    bar->Directives.push_back(d);
                };
                if (i % 4 == 2)
                    direct(last, 0, { 2 * 32 + 2, 0, 2, 1 + 6 * 32, 0 });
                if (i % 4 == 3)
                    direct(bar->Elements[0], 4, { 1, 1, 0, 40, 0 });
                if (i % 5 == 4) {
                    TScoreElement* sign = AddElement(bar, KindArpeggio, 1);
                    sign->PartnerId = bar->Elements[1]->Id;
                    direct(sign, 7, { 1, 0, 30, 0, 0 });
                }
            }
            if (i == 6)
                v->Bars[0]->Header.Clef = PercussionClef;
        }
        TVoice* reference = VoiceList()[0];
        reference->Bars[0]->Header.SectionFlags = 1;
        reference->Bars[0]->Header.Tempo = 100;
        reference->Bars[2]->Header.SectionFlags = 1;
        reference->Bars[2]->Header.Tempo = 140;
        for (const bool play : { false, true }) {
            SCOPED_TRACE(play ? "played" : "exported");
            TPlaybackRequest request = MidiExportRequest();
            request.Play = play;
            ASSERT_TRUE(BuildPlaybackMidiData(System, request));
            System.MidiPlayer1.Stop();
            const std::vector<std::string> whole = EventsOf(System.MidiData2);
            TPlaybackBuild build(System, request);
            int slices = 0;
            int firstSliceWithPlayer = -1;
            while (!build.Continue(std::chrono::steady_clock::duration::zero())) {
                ++slices;
                if (firstSliceWithPlayer < 0 && System.MidiPlayer1.Play())
                    firstSliceWithPlayer = slices;
            }
            EXPECT_TRUE(build.Succeeded());
            EXPECT_GT(slices, Bars * Voices) << "slices end within a bar";
            if (play) {
                EXPECT_GT(firstSliceWithPlayer, Voices) << "the player waits for the first bar of every voice";
                EXPECT_TRUE(System.MidiPlayer1.Play());
            }
            System.MidiPlayer1.Stop();
            EXPECT_EQ(EventsOf(System.MidiData2), whole);
            EXPECT_GT(whole.size(), size_t(Voices * Bars * 8));
        }
        // A short build after a long one: more former tracks than played
        // ones, and fewer bars than there are former tracks to free.
        for (int i = 3; i < Voices; ++i)
            VoiceList()[i]->Header.PlaybackState = 0;
        TPlaybackRequest request = MidiExportRequest();
        request.FromBar = Bars - 1;
        ASSERT_TRUE(BuildPlaybackMidiData(System, request));
        const std::vector<std::string> whole = EventsOf(System.MidiData2);
        for (int i = 3; i < Voices; ++i)
            VoiceList()[i]->Header.PlaybackState = 1;
        ASSERT_TRUE(BuildPlaybackMidiData(System, MidiExportRequest()));
        for (int i = 3; i < Voices; ++i)
            VoiceList()[i]->Header.PlaybackState = 0;
        TPlaybackBuild build(System, request);
        while (!build.Continue(std::chrono::steady_clock::duration::zero())) {
        }
        EXPECT_TRUE(build.Succeeded());
        EXPECT_EQ(EventsOf(System.MidiData2), whole);
        EXPECT_EQ(System.MidiData2.GetTrackCount(), 4);
    }

    TEST_F(PlaybackTest, AFailedStartLeavesTheWorkAndThePlayerAsTheyWere)
    {
        // No output device: the player cannot start after the first bar.
        MidiDevices() = TMidiDeviceTable();
        TVoice* v = PlayedVoice("Stimme", 2);
        v->Bars[0]->Header.NominalLength = 0;
        Note(v->Bars[0], MiddleC, 1);
        TPlaybackRequest request = MidiExportRequest();
        request.Play = true;
        EXPECT_FALSE(BuildPlaybackMidiData(System, request));
        EXPECT_EQ(v->Bars[0]->Header.NominalLength, 0);
        EXPECT_FALSE(System.MidiPlayer1.Play());
        EXPECT_FALSE(System.MidiPlayer1.CurrentIterator().HoldAtEnd);
    }

} // namespace
} // namespace mvd::test
