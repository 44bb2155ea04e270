// The MIDI-file examination, the track import and the analysis, on files
// written byte by byte in the tests (SmfWriter.h) and on the shared test
// data.
#include <random>
#include "ImportTestSupport.h"
#include "SmfWriter.h"
#include "TestData.h"

#include "Bar.h"
#include "ChangeDetection.h"
#include "DefaultParameterSet.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "MidiFileAnalysis.h"
#include "MidiFileImport.h"
#include "PlaybackKeys.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

namespace mvd {
namespace {

using test::SmfFile;
using test::TSmfBytes;
using test::TSmfTrack;

struct TExamined {
    bool Checked = false;
    bool Read = false;
    Tmidifileinfostruk Info;
    std::vector<TMidiMetreRecord> Metres;
    std::vector<TMidiKeyRecord> Keys;
};

TExamined Examine(const TSmfBytes& bytes)
{
    TExamined e;
    e.Checked = CheckMidiBytes(bytes.data(), bytes.size(), e.Info);
    e.Read = ReadMidiInfoBytes(bytes.data(), bytes.size(), e.Info, e.Metres, e.Keys);
    return e;
}

TSmfBytes Concat(TSmfBytes a, const TSmfBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TSmfBytes Chunk(const std::string& name, const TSmfBytes& body)
{
    TSmfBytes out;
    test::SmfChunk(out, name, body);
    return out;
}

TEST(MidiFileExaminationTest, MalformedFilesAreRefusedWithTheirText)
{
    const TSmfBytes track = TSmfTrack().Note(0, 0, 60, 96).End().Events;
    TSmfBytes longLength = test::SmfHeader(1, 1, 96);
    longLength.insert(longLength.end(), { 'M', 'T', 'r', 'k', 0, 0, 1, 0, 0, 0x90, 60, 80 });
    struct TCase {
        const char* What;
        TSmfBytes Bytes;
        bool Checked;
        std::string Text;
    };
    const std::vector<TCase> cases = {
        { "no MThd", { 'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96 }, false, "Kein MIDI-File!" },
        { "empty", {}, false, "Kein MIDI-File!" },
        { "truncated header", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }, false, "Fehler im MIDI File!" },
        { "header shorter than 6", { 'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 1, 0, 1 }, false, "Fehler im MIDI File!" },
        { "format 2", Concat(test::SmfHeader(2, 1, 96), Chunk("MTrk", track)), false,
            "MIDI-Files Typ 2 werden nicht unterst\xFCtzt!" },
        { "format 3", Concat(test::SmfHeader(3, 1, 96), Chunk("MTrk", track)), false, "Fehler im MIDI File!" },
        { "SMPTE division", Concat(test::SmfHeader(1, 1, 0xE728), Chunk("MTrk", track)), true,
            "SMPTE-Formate werden nicht unterst\xFCtzt!" },
        { "division 0", Concat(test::SmfHeader(1, 1, 0), Chunk("MTrk", track)), false, "Fehler im MIDI File!" },
        { "2 announced, 1 present", Concat(test::SmfHeader(1, 2, 96), Chunk("MTrk", track)), true,
            "Es fehlen Tracks im File!" },
        { "45 tracks", test::SmfHeader(1, 45, 96), true, "Zu viele Tracks im MIDI-File (h\xF6" "chstens 41)!" },
        { "65535 tracks", test::SmfHeader(1, 65535, 96), true, "Zu viele Tracks im MIDI-File (h\xF6" "chstens 41)!" },
        { "chunk longer than the file", longLength, true, "Strukturfehler in Track 0" },
        { "5-byte quantity", Concat(test::SmfHeader(0, 1, 96), Chunk("MTrk", { 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1 })),
            true, "Strukturfehler in Track 0" },
        { "running status at the start", Concat(test::SmfHeader(0, 1, 96), Chunk("MTrk", { 0, 60, 80 })), true,
            "Strukturfehler in Track 0" },
        { "undefined status", Concat(test::SmfHeader(0, 1, 96), Chunk("MTrk", { 0, 0xF4, 0, 0xFF, 0x2F, 0 })), true,
            "Strukturfehler in Track 0" },
        { "meta length past the chunk", Concat(test::SmfHeader(0, 1, 96), Chunk("MTrk", { 0, 0xFF, 3, 20, 'a' })), true,
            "Strukturfehler in Track 0" },
        { "second track broken", Concat(Concat(test::SmfHeader(1, 2, 96), Chunk("MTrk", track)), Chunk("MTrk", { 0, 0xF9 })),
            true, "Strukturfehler in Track 1" },
    };
    for (const TCase& c : cases) {
        const TExamined e = Examine(c.Bytes);
        EXPECT_EQ(e.Checked, c.Checked) << c.What;
        EXPECT_FALSE(e.Read) << c.What;
        EXPECT_EQ(e.Info.ErrorText, c.Text) << c.What;
    }
    Tmidifileinfostruk info;
    const TSmfBytes format2 = Concat(test::SmfHeader(2, 1, 96), Chunk("MTrk", track));
    EXPECT_FALSE(CheckMidiBytes(format2.data(), format2.size(), info));
    EXPECT_EQ(info.ErrorText, "MIDI File Format 2 wird nicht unterst\xFCtzt!");
}

TEST(MidiFileExaminationTest, HeaderTracksNamesMetreKeyAndLowestNotes)
{
    // Format 0 announcing 3 tracks is one track; a longer header is skipped.
    TSmfBytes header = { 'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 3, 0, 96, 0xAA, 0xBB };
    const TSmfBytes zero = Concat(header,
        Chunk("MTrk", TSmfTrack().Metre(0, 6, 3).Key(0, -2).Meta(0, 3, "Lied").Meta(0, 4, "Klavier")
                          .Raw(0, { 0xC9, 5 }).Raw(0, { 0xC0, 40 }).Raw(0, { 0xC3, 41 })
                          .Note(0, 0, 41, 48).Note(0, 3, 40, 48).End().Events));
    TExamined e = Examine(zero);
    ASSERT_TRUE(e.Checked && e.Read) << e.Info.ErrorText;
    EXPECT_EQ(e.Info.Format, 0);
    EXPECT_EQ(e.Info.TrackCount, 1);
    EXPECT_EQ(e.Info.Division, 96);
    EXPECT_EQ(e.Info.MetreNumerator, 6);
    EXPECT_EQ(e.Info.MetreDenominator, 8);
    EXPECT_EQ(e.Info.Key, -2);
    EXPECT_EQ(e.Info.TrackNames[0], "Lied");
    EXPECT_EQ(e.Info.InstrumentNames[0], "Klavier");
    EXPECT_EQ(e.Info.LowestNote[0][0], 41);
    EXPECT_EQ(e.Info.LowestNote[0][3], 40);
    EXPECT_EQ(e.Info.LowestNote[0][1], MidiNoLowestNote);
    EXPECT_EQ(e.Info.Clef[0], 1); // E2 (40) is the lowest key
    EXPECT_EQ(e.Info.Programs[0], 40); // the first but for the percussion channel's

    // F2 (41) keeps the treble clef; an unknown chunk is stepped over and not
    // counted; no key at tick 0 is 10.
    const TSmfBytes one = Concat(Concat(Concat(test::SmfHeader(1, 2, 96), Chunk("MTrk", TSmfTrack().End().Events)),
                                     Chunk("XFIH", { 1, 2, 3 })),
        Chunk("MTrk", TSmfTrack().Note(0, 0, 41, 96).Key(96, 3).End().Events));
    e = Examine(one);
    ASSERT_TRUE(e.Read) << e.Info.ErrorText;
    EXPECT_EQ(e.Info.Clef[1], 0);
    EXPECT_EQ(e.Info.Programs[1], -1);
    EXPECT_EQ(e.Info.Key, MidiNoKey);
    EXPECT_EQ(e.Info.MetreDenominator, 0);
    ASSERT_EQ(e.Keys.size(), 1u);
    EXPECT_EQ(e.Keys[0], (TMidiKeyRecord{ 3, 0 }));

    // Keys beyond 7 and time signatures without a bar or a beat are ignored.
    const TSmfBytes odd = Concat(test::SmfHeader(0, 1, 96),
        Chunk("MTrk", TSmfTrack().Key(0, 9).Metre(0, 0, 2).Metre(0, 3, 7).End().Events));
    e = Examine(odd);
    ASSERT_TRUE(e.Read);
    EXPECT_EQ(e.Info.Key, MidiNoKey);
    EXPECT_TRUE(e.Metres.empty());
}

TEST(MidiFileExaminationTest, MetreListBarIndicesFollowTheChanges)
{
    // 4/4 for 2 bars, 3/4 for 3 bars, 6/8 for 1 bar, then 2/2; keys at the
    // third and seventh bar. Division 120: a quarter is 120 ticks.
    const uint32_t q = 120;
    TSmfTrack t;
    t.Metre(0, 4, 2).Metre(8 * q, 3, 2).Key(3 * q, 1).Metre(6 * q, 6, 3).Metre(3 * q, 2, 1).Key(4 * q, -1).End();
    const TExamined e = Examine(Concat(test::SmfHeader(0, 1, q), Chunk("MTrk", t.Events)));
    ASSERT_TRUE(e.Read) << e.Info.ErrorText;
    // Bars counted independently: 4/4 at bar 0, 3/4 at bar 2, 6/8 at bar 5,
    // 2/2 at bar 6; the keys in bars 3 and 7.
    const std::vector<TMidiMetreRecord> metres = { { 4, 4, 0 }, { 3, 4, 2 }, { 6, 8, 5 }, { 2, 2, 6 } };
    EXPECT_EQ(e.Metres, metres);
    const std::vector<TMidiKeyRecord> keys = { { 1, 3 }, { -1, 7 } };
    EXPECT_EQ(e.Keys, keys);
}

TEST(MidiFileExaminationTest, SharedTestFilesAreReadOrRefused)
{
    MVD_REQUIRE_TESTDATA("midi");
    const std::string dir = (test::TestDataDir() / "midi").string();
    struct TCase {
        const char* File;
        bool Read;
        std::string Text;
    };
    const std::vector<TCase> cases = {
        { "test-c-major-scale.mid", true, "" },
        { "test-running-status-metaevent.mid", true, "" },
        { "test-running-status-sysex.mid", true, "" },
        { "test-non-midi-track.mid", true, "" },
        { "test-2-tracks-type-2.mid", false, "MIDI-Files Typ 2 werden nicht unterst\xFCtzt!" },
        { "test-not-a-midi-file.mid", false, "Kein MIDI-File!" },
        { "test-empty-file.mid", false, "Kein MIDI-File!" },
    };
    for (const TCase& c : cases) {
        Tmidifileinfostruk info;
        std::vector<TMidiMetreRecord> metres;
        std::vector<TMidiKeyRecord> keys;
        EXPECT_EQ(ReadMidiFileInfo(dir + "/" + c.File, info, metres, keys), c.Read) << c.File << info.ErrorText;
        EXPECT_EQ(info.ErrorText, c.Text) << c.File;
    }
}

// A note as it sounds: onset and length in units from the voice's start,
// ties joined.
using TSounding = std::tuple<int64_t, int, int64_t>;

class MidiTrackImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallEditingHooks();
        m_work.ParameterSet = DefaultParameterSet();
        m_scope = std::make_unique<TActiveWorkScope>(m_work);
    }

    // Examines the bytes, lets the choice change the record, and imports the
    // track or channel into a new voice; nullptr when the import failed.
    TVoice* Import(const TSmfBytes& bytes, int track, int channel, int part = 0,
        const std::function<void(Tmidifileinfostruk&)>& choose = {})
    {
        m_bytes = bytes;
        Tmidifileinfostruk& info = m_info;
        info = Tmidifileinfostruk();
        EXPECT_TRUE(ReadMidiInfoBytes(bytes.data(), bytes.size(), info, m_metres, m_keys)) << info.ErrorText;
        if (info.Key > 9)
            info.Key = 0;
        if (choose)
            choose(info);
        TVoice* voice = m_work.VoiceList.Add(CreateVoice());
        ResetVoice(voice);
        if (!ImportMidiTrackBytes(m_work.VoiceList.Count() - 1, bytes.data(), bytes.size(), track, channel, part,
                m_keys, m_metres, info))
            return nullptr;
        return voice;
    }

    // Every sounding note of the voice, per layer, with its MIDI key as
    // playback reads it (accidentals held for the rest of the bar).
    static std::vector<TSounding> Sounding(TVoice* voice, int layer = -1)
    {
        std::vector<TSounding> out;
        std::map<std::pair<int, int>, size_t> tied; // (layer, key) -> open note
        int64_t barStart = 0;
        for (const auto& owned : voice->Bars) {
            TBar* bar = owned.get();
            std::map<int32_t, std::pair<bool, bool>> ties; // note id -> (end, start)
            for (const TElementPtr& p : bar->Elements) {
                const int kind = GetElementKind(p.get());
                if (kind == KindSlurStart || kind == KindSlurEnd)
                    (kind == KindSlurStart ? ties[p->PartnerId].second : ties[p->PartnerId].first) = true;
            }
            THeldAccidentals held {};
            for (int i = 0; i < bar->Elements.Count(); ++i) {
                TScoreElement* e = bar->Elements[i];
                const int kind = GetElementKind(e);
                if (kind < KindFirstNote || kind > KindLastNote)
                    continue;
                HoldAccidental(bar, bar->VoiceIndex, i, held);
                const int key = GetNoteMidiKey(bar, bar->VoiceIndex, i, &held);
                if (layer >= 0 && GetElementLayer(e) != layer)
                    continue;
                const int64_t onset = barStart + static_cast<int64_t>(GetElementPosition(e)) - 1;
                const int64_t length = static_cast<int64_t>(GetElementDuration(e));
                const auto [tieEnd, tieStart] = ties[e->Id];
                const auto open = tied.find({ GetElementLayer(e), key });
                if (tieEnd && open != tied.end()) {
                    std::get<2>(out[open->second]) += length;
                    if (!tieStart)
                        tied.erase(open);
                    continue;
                }
                out.emplace_back(onset, key, length);
                if (tieStart)
                    tied[{ GetElementLayer(e), key }] = out.size() - 1;
            }
            barStart += bar->Header.NominalLength - 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // (position, value code, dots, tie start) of the layer's notes and rests.
    static std::vector<std::tuple<int, int, int, bool>> Pieces(TBar* bar, int layer = 0, bool rests = false)
    {
        std::vector<std::tuple<int, int, int, bool>> out;
        for (const TElementPtr& p : bar->Elements) {
            TScoreElement* e = p.get();
            const int kind = GetElementKind(e);
            const bool note = kind >= KindFirstNote && kind <= KindLastNote;
            if (GetElementLayer(e) != layer || !(note || (rests && kind == KindRest)))
                continue;
            bool tie = false;
            for (const TElementPtr& s : bar->Elements)
                tie = tie || (GetElementKind(s.get()) == KindSlurStart && s->PartnerId == e->Id);
            out.emplace_back(static_cast<int>(GetElementPosition(e)), GetNoteValue(e), GetDots(e), tie);
        }
        return out;
    }

    TWork m_work;
    std::unique_ptr<TActiveWorkScope> m_scope;
    TSmfBytes m_bytes;
    Tmidifileinfostruk m_info;
    std::vector<TMidiMetreRecord> m_metres;
    std::vector<TMidiKeyRecord> m_keys;
};

TSmfBytes Format0(int division, const TSmfTrack& t) { return SmfFile(0, division, { t }); }

TEST_F(MidiTrackImportTest, QuantisingSplittingAndTyingValues)
{
    using P = std::tuple<int, int, int, bool>;
    // Division 480, sixteenths: q = 120 ticks = 8 units. Polyphony keeps
    // the lengths as quantised (without it, ends go on to the half beat).
    struct TCase {
        const char* What;
        TSmfTrack Track;
        std::vector<P> Bar0;
        std::vector<P> Bar1;
    };
    const std::vector<TCase> cases = {
        // On at 59 starts at 1; off at 60 ends at 1, so the note gets 8 units.
        { "tick 59 and a short note", TSmfTrack().On(59, 0, 72).Off(1, 0, 72).End(1920 - 60), { P{ 1, 6, 0, false } }, {} },
        // On at 60 starts at 9; the off at 540 rounds down to 33.
        { "tick 60", TSmfTrack().Note(60, 0, 72, 480).End(1380), { P{ 9, 5, 5, false } }, {} },
        // From 17, 32 units: an eighth up to the beat, tied to an eighth.
        { "across a beat", TSmfTrack().Note(240, 0, 72, 480).End(1200), { P{ 17, 5, 0, true }, P{ 33, 5, 0, false } }, {} },
        { "whole at 1", TSmfTrack().Note(0, 0, 72, 1920).End(), { P{ 1, 2, 0, false } }, {} },
        // 192 units from 65: a half in its bar tied to a whole in the next.
        { "across a barline", TSmfTrack().Note(960, 0, 72, 2880).End(), { P{ 65, 3, 0, true } }, { P{ 1, 2, 0, false } } },
        // Dotted values where the beat allows them.
        { "dotted half", TSmfTrack().Note(0, 0, 72, 1440).End(480), { P{ 1, 3, 5, false } }, {} },
    };
    // Without polyphony the short note reaches the half beat.
    TVoice* mono = Import(Format0(480, cases[0].Track), 0, 0);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(Pieces(mono->Bars[0]), (std::vector<P>{ P{ 1, 5, 0, false } }));
    for (const TCase& c : cases) {
        TVoice* voice = Import(SmfFile(1, 480, { TSmfTrack().End(), c.Track }), 1, -1, 0,
            [](Tmidifileinfostruk& i) { i.Polyphony[1] = 1; });
        ASSERT_NE(voice, nullptr) << c.What;
        EXPECT_EQ(Pieces(voice->Bars[0]), c.Bar0) << c.What;
        if (!c.Bar1.empty()) {
            ASSERT_GE(voice->Bars.Count(), 2) << c.What;
            EXPECT_EQ(Pieces(voice->Bars[1]), c.Bar1) << c.What;
        }
        EXPECT_EQ(voice->Bars[voice->Bars.Count() - 1]->Header.EndBarline, 4) << c.What;
    }
}

TEST_F(MidiTrackImportTest, RestsFillTheGapsSplitAtBeats)
{
    // A note on the fourth eighth leaves rests up to it: an eighth and a
    // dotted... no, rests take plain values split at the beat: a quarter
    // (beat 1) and an eighth.
    TVoice* voice = Import(Format0(480, TSmfTrack().Note(720, 0, 72, 240).End(960)), 0, 0);
    ASSERT_NE(voice, nullptr);
    using P = std::tuple<int, int, int, bool>;
    const std::vector<P> pieces = { P{ 1, 4, 0, false }, P{ 33, 5, 0, false }, P{ 49, 5, 0, false }, P{ 65, 3, 0, false } };
    EXPECT_EQ(Pieces(voice->Bars[0], 0, true), pieces);
}

TEST_F(MidiTrackImportTest, OverlapsPolyphonyAndTheFifthNote)
{
    // Two overlapping notes: without polyphony the first ends where the
    // second starts; with it the second goes to layer 1.
    const TSmfBytes overlap = SmfFile(1, 480,
        { TSmfTrack().End(), TSmfTrack().On(0, 0, 72).On(480, 0, 76).Off(480, 0, 72).Off(960, 0, 76).End() });
    TVoice* mono = Import(overlap, 1, -1);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(Sounding(mono), (std::vector<TSounding>{ { 0, 72, 32 }, { 32, 76, 96 } }));
    TVoice* poly = Import(overlap, 1, -1, 0, [](Tmidifileinfostruk& i) { i.Polyphony[1] = 1; });
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(Sounding(poly, 0), (std::vector<TSounding>{ { 0, 72, 64 } }));
    EXPECT_EQ(Sounding(poly, 1), (std::vector<TSounding>{ { 32, 76, 96 } }));

    // Five notes starting one after the other, all held: four layers, the
    // fifth is left out.
    TSmfTrack five;
    for (int k = 0; k < 5; ++k)
        five.On(k == 0 ? 0 : 240, 0, 60 + 2 * k);
    for (int k = 0; k < 5; ++k)
        five.Off(k == 0 ? 1920 - 960 : 0, 0, 60 + 2 * k);
    five.End();
    ImportLosses().Clear();
    TVoice* voice = Import(SmfFile(1, 480, { TSmfTrack().End(), five }), 1, -1, 0,
        [](Tmidifileinfostruk& i) { i.Polyphony[1] = 1; });
    ASSERT_NE(voice, nullptr);
    std::vector<int> keys;
    for (const auto& [onset, key, length] : Sounding(voice))
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{ 60, 62, 64, 66 }));
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteDropped), 1) << ImportLosses().Text();
}

// What quantising changes is counted for the import's report: sextuplet
// sixteenths whose starts move to the sixteenths' grid and which come out a
// sixteenth long, and a note cut short by the next one; a file on the grid
// changes nothing.
TEST_F(MidiTrackImportTest, TheReportCountsWhatQuantisingChanges)
{
    // Division 480, sixteenths (120 ticks): sextuplets start at 0, 80, 160,
    // 240, 320, 400 and go to 1, 9, 9, 17, 25, 25; the ones from 80 and 320
    // end where they start and get a sixteenth. Then 72 from 960 to 1680 is
    // cut at 76 from 1440.
    TSmfTrack track;
    for (int key : { 60, 62, 64, 65, 67, 69 })
        track.Note(0, 0, key, 80);
    track.On(480, 0, 72).On(480, 0, 76).Off(240, 0, 72).Off(240, 0, 76).End();
    ImportLosses().Clear();
    ASSERT_NE(Import(SmfFile(1, 480, { TSmfTrack().End(), track }), 1, -1), nullptr);
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiStartMoved), 4);
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteLengthened), 2);
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteShortened), 1);
    EXPECT_EQ(ImportLosses().Lines(), (std::vector<std::string> {
                                          "4 Notenanf\xE4nge auf den kleinsten zugelassenen Notenwert verschoben",
                                          "2 Noten k\xFCrzer als der kleinste zugelassene Notenwert verl\xE4ngert",
                                          "1 \xFC" "berlappende Note gek\xFCrzt" }));

    // Six long notes entering an eighth apart, each cut by the next and the
    // last by a quarter, all still sounding when their bar is built: every
    // cut counts.
    TSmfTrack held;
    for (int k = 0; k < 6; ++k)
        held.On(k == 0 ? 0 : 240, 0, 60 + 2 * k);
    held.On(240, 0, 72).Off(480, 0, 72);
    for (int k = 0; k < 6; ++k)
        held.Off(k == 0 ? 1920 : 0, 0, 60 + 2 * k);
    ImportLosses().Clear();
    ASSERT_NE(Import(SmfFile(1, 480, { TSmfTrack().End(), held.End() }), 1, -1), nullptr);
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteShortened), 6) << ImportLosses().Text();

    // With polyphony the overlap stays; the same note held over a barline
    // and ended by the track is no change either.
    ImportLosses().Clear();
    ASSERT_NE(Import(SmfFile(1, 480, { TSmfTrack().End(), TSmfTrack().On(0, 0, 72).On(480, 0, 76).Off(480, 0, 72).End(2400) }),
                  1, -1, 0, [](Tmidifileinfostruk& i) { i.Polyphony[1] = 1; }),
        nullptr);
    EXPECT_TRUE(ImportLosses().Empty()) << ImportLosses().Text();
}

// A drum track (channel 10) comes in as a percussion voice without a key
// signature: each key at its usual place in drum notation with a row of the
// work's percussion table while the table has room, where a row of the work
// puts it already, else at its pitch with a head no row takes. Played and
// exported it sounds its keys on channel 10 again, the melodic track on its
// own channel.
TEST_F(MidiTrackImportTest, ADrumTrackComesInAsAPercussionVoiceAndSoundsItsKeys)
{
    // A rock beat with a cowbell, and an agogo, which drum notation has no
    // usual place for.
    const std::vector<int> beat = { 36, 42, 38, 42, 36, 46, 38, 49, 56, 67, 35, 51, 36, 42, 38, 42 };
    TSmfTrack kit = TSmfTrack().Meta(0, 3, "Schlagzeug");
    for (int key : beat)
        kit.Note(0, MidiPercussionChannel, key, 240);
    const TSmfBytes file = SmfFile(1, 480,
        { TSmfTrack().Key(0, 2).End(), TSmfTrack().Note(0, 0, 62, 1920).Note(0, 0, 66, 1920).End(),
            kit.End() });
    // A full table whose first row writes the bass drum with a cross head
    // high up; the others take the usual places of the rest.
    // Accidentals hold for their bar, as in every new work.
    TWorkHeader empty;
    empty.AccidentalsRestOfBar = 1;
    TWorkHeader full = empty;
    full.PercussionCount = 12;
    full.PercussionEntries[0] = 26 * 9 + 2;
    full.PercussionEntries[1] = 36 - 35;
    for (int row = 1; row < 12; ++row) {
        full.PercussionEntries[static_cast<size_t>(2 * row)] = static_cast<uint8_t>((14 + row) * 9 + 1);
        full.PercussionEntries[static_cast<size_t>(2 * row + 1)] = static_cast<uint8_t>(80 + row - 35);
    }
    const struct {
        const char* Name;
        TWorkHeader Header;
        int Rows;
    } cases[] = { { "empty table", empty, 8 }, { "full table", full, 12 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FreeAllVoices(m_work);
        m_work.Header = c.Header;
        TVoice* piano = Import(file, 1, -1);
        TVoice* drums = Import(file, 2, -1);
        ASSERT_TRUE(piano && drums);
        EXPECT_EQ(m_info.Clef[1], 0);
        EXPECT_EQ(m_info.Clef[2], MidiPercussionClef);
        for (const auto& bar : drums->Bars) {
            EXPECT_EQ(bar->Header.Clef, MidiPercussionClef);
            EXPECT_EQ(bar->Header.Key, 8);
        }
        EXPECT_EQ(piano->Bars[0]->Header.Key, 10);
        EXPECT_EQ(m_work.Header.PercussionCount, c.Rows);
        std::vector<std::pair<int, int>> expected = { { 0, 62 }, { 0, 66 } };
        for (int key : beat)
            expected.emplace_back(MidiPercussionChannel, key);
        EXPECT_EQ(test::SoundedNotes(), expected);
    }
}

// A track's name and instrument that are valid UTF-8 read as UTF-8, any
// others byte for byte as Latin-1, into the model's Windows-1252: in the
// examination and in the voice, cut to the characters they hold.
TEST_F(MidiTrackImportTest, NamesInUtf8OrLatin1ComeInAsWritten)
{
    std::string longUtf8;
    for (int i = 0; i < 45; ++i)
        longUtf8 += "\xC3\xB6";
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Expected;
    } cases[] = {
        { "UTF-8", "Fl\xC3\xB6te", "Fl\xF6te" },
        { "Latin-1", "Fl\xF6te", "Fl\xF6te" },
        { "long UTF-8", longUtf8, std::string(45, '\xF6') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVoice* voice
            = Import(SmfFile(1, 96,
                         { TSmfTrack().End(),
                             TSmfTrack().Meta(0, 3, c.Bytes).Meta(0, 4, c.Bytes).Note(0, 0, 60, 96).End() }),
                1, -1);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(m_info.TrackNames[1], c.Expected.substr(0, 40));
        EXPECT_EQ(m_info.InstrumentNames[1], c.Expected.substr(0, 40));
        EXPECT_EQ(voice->Header.Name, c.Expected.substr(0, 40));
        EXPECT_EQ(voice->Header.InstrumentName, c.Expected.substr(0, 37));
    }
}

TEST_F(MidiTrackImportTest, SplitPointSendsKeysToTwoVoicesInTheirClefs)
{
    // Format 0, split at "h1" (71): 71 and above into the upper voice.
    const TSmfBytes bytes = Format0(96, TSmfTrack().Note(0, 0, 71, 96).Note(0, 0, 70, 96).Note(0, 0, 48, 96).End(96));
    const auto split = [](Tmidifileinfostruk& i) { i.SplitPoint[0] = 71; };
    TVoice* upper = Import(bytes, 0, 0, 0, split);
    TVoice* lower = Import(bytes, 0, 0, 1, split);
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->Bars[0]->Header.Clef, 0);
    EXPECT_EQ(lower->Bars[0]->Header.Clef, 1);
    EXPECT_EQ(Sounding(upper), (std::vector<TSounding>{ { 0, 71, 32 } }));
    EXPECT_EQ(Sounding(lower), (std::vector<TSounding>{ { 32, 70, 32 }, { 64, 48, 32 } }));
}

TEST_F(MidiTrackImportTest, VoiceHeaderKeyAndMetreChanges)
{
    // Conductor: 3/4, then 2/4 from bar 2; key D major from bar 1. Track 1
    // plays an F sharp in every bar; channel pressure keeps the program.
    TSmfTrack conductor;
    conductor.Metre(0, 3, 2).Meta(0, 2, "Anonym").Key(288, 2).Metre(288, 2, 2).End();
    TSmfTrack melody;
    melody.Meta(0, 3, "Melodie").Meta(0, 4, "Fl\xF6te").Raw(0, { 0xC0, 73 }).Raw(0, { 0xD0, 5 })
        .Note(0, 0, 66, 96).Note(192, 0, 66, 96).Note(192, 0, 66, 96).End();
    TVoice* voice = Import(SmfFile(1, 96, { conductor, melody }), 1, -1);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->Header.Name, "Melodie");
    EXPECT_EQ(voice->Header.InstrumentName, "Fl\xF6te");
    EXPECT_EQ(voice->Header.Composer, "Anonym");
    EXPECT_EQ(voice->Header.MidiProgram, 73);
    ASSERT_GE(voice->Bars.Count(), 3);
    EXPECT_EQ(voice->Bars[0]->Header.Numerator, 3);
    EXPECT_EQ(voice->Bars[0]->Header.Key, 8);
    EXPECT_EQ(voice->Bars[1]->Header.Key, 10);
    EXPECT_EQ(voice->Bars[2]->Header.Numerator, 2);
    EXPECT_EQ(test::ElementsOfKind(voice->Bars[0], KindKeyChange).size(), 1u);
    EXPECT_EQ(test::ElementsOfKind(voice->Bars[1], KindTimeSignatureChange).size(), 1u);
    // The first F sharp shows a sharp; in D major the others need none.
    EXPECT_EQ(Sounding(voice), (std::vector<TSounding>{ { 0, 66, 32 }, { 96, 66, 32 }, { 192, 66, 32 } }));
    EXPECT_NE(GetAccidental(voice->Bars[0]->Elements[0]), 0);
}

// Key changes stand in the bar the file puts them in, whichever track holds
// them and however the metre changes later; a key the file states again
// gives no sign.
TEST_F(MidiTrackImportTest, KeyChangesStandWhereTheFilePutsThem)
{
    const int bar = 1920; // a 4/4 bar at 480 ticks to the quarter
    struct TCase {
        const char* Name;
        TSmfTrack Conductor;
        std::vector<std::pair<int, int>> Keys; // (tick, key) of the instrument track
        std::vector<int> KeyBytes;
        std::vector<size_t> Changes; // key-change signs per bar
    };
    const std::vector<TCase> cases = {
        { "G, F from bar 2, 3/4 from bar 3", TSmfTrack().Metre(0, 4, 2).Key(0, 1).Metre(2 * bar, 3, 2).End(),
            { { bar, -1 } }, { 9, 7, 7, 7 }, { 1, 0, 0, 0 } },
        { "C, D from bar 2, 2/4 from bar 4", TSmfTrack().Metre(0, 4, 2).Key(0, 0).Metre(3 * bar, 2, 2).End(),
            { { bar, 2 } }, { 8, 10, 10, 10 }, { 1, 0, 0, 0 } },
        { "D stated again in bar 2, A from bar 3", TSmfTrack().Metre(0, 4, 2).Key(0, 2).End(),
            { { bar, 2 }, { 2 * bar, 3 } }, { 10, 10, 11, 11 }, { 0, 1, 0, 0 } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSmfTrack melody;
        melody.Note(0, 0, 60, 480);
        int tick = 480;
        for (const auto& [at, key] : c.Keys) {
            melody.Key(uint32_t(at - tick), key);
            tick = at;
        }
        melody.Note(uint32_t(3 * bar - tick), 0, 62, 480).End(480);
        TVoice* voice = Import(SmfFile(1, 480, { c.Conductor, melody }), 1, -1);
        ASSERT_NE(voice, nullptr);
        ASSERT_GE(voice->Bars.Count(), 4);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(voice->Bars[b]->Header.Key, c.KeyBytes[size_t(b)]) << "bar " << b;
            EXPECT_EQ(test::ElementsOfKind(voice->Bars[b], KindKeyChange).size(), c.Changes[size_t(b)]) << "bar " << b;
        }
    }
}

// The file's first tempo is the voice's; a later change is a tempo mark
// that plays from its note; a tempo stated again is none, and a tempo of
// no length is left out and counted.
TEST_F(MidiTrackImportTest, TempiOfTheFile)
{
    const auto tempo = [](int microseconds) {
        return std::string { char(microseconds >> 16), char((microseconds >> 8) & 0xFF), char(microseconds & 0xFF) };
    };
    TSmfTrack conductor;
    conductor.Metre(0, 4, 2).Meta(0, 0x51, tempo(500000)).Meta(2 * 1920, 0x51, tempo(666667))
        .Meta(1920, 0x51, tempo(666667)).Meta(0, 0x51, tempo(0)).End();
    TSmfTrack melody;
    for (int i = 0; i < 4; ++i)
        melody.Note(0, 0, 60 + i, 1920);
    melody.End();
    ImportLosses().Clear();
    TVoice* voice = Import(SmfFile(1, 480, { conductor, melody }), 1, -1);
    ASSERT_NE(voice, nullptr);
    ASSERT_GE(voice->Bars.Count(), 4);
    EXPECT_EQ(voice->Bars[0]->Header.Tempo, 120);
    EXPECT_EQ(voice->Bars[0]->Header.SectionFlags & 1, 1);
    std::vector<size_t> marks;
    for (int b = 0; b < 4; ++b)
        marks.push_back(test::ElementsOfKind(voice->Bars[b], KindTempo).size());
    EXPECT_EQ(marks, (std::vector<size_t> { 0, 0, 1, 0 }));
    TScoreElement* mark = test::ElementsOfKind(voice->Bars[2], KindTempo).at(0);
    EXPECT_EQ(GetElementByte(mark, 6), 2);
    EXPECT_EQ(GetElementByte(mark, 7), 90);
    ASSERT_EQ(voice->Bars[2]->Directives.size(), 1u);
    const TPlaybackDirective& d = voice->Bars[2]->Directives[0];
    EXPECT_EQ(d.Kind, 3);
    EXPECT_EQ(d.Params[0] * 256 + d.Params[1], 90);
    EXPECT_EQ(d.ElementId, mark->Id);
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiTempoZero), 1);

    // Without a tempo event the file plays at the standard's 120.
    TVoice* plain = Import(Format0(480, TSmfTrack().Note(0, 0, 60, 480).End()), 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Bars[0]->Header.Tempo, 120);
}

TEST_F(MidiTrackImportTest, MendedFaults)
{
    // Running status after a meta event goes on with the channel status.
    TSmfTrack running;
    running.Raw(0, { 0x90, 60, 80 }).Meta(96, 1, "x").Raw(0, { 62, 80 }).Raw(96, { 60, 0 }).Raw(0, { 62, 0 }).End();
    TVoice* voice = Import(Format0(96, running), 0, 0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(Sounding(voice), (std::vector<TSounding>{ { 0, 60, 32 }, { 32, 62, 32 } }));

    // An unknown chunk between tracks is stepped over.
    TSmfBytes chunked = Concat(Concat(test::SmfHeader(1, 2, 96), Chunk("MTrk", TSmfTrack().End().Events)),
        Chunk("Junk", { 0x90, 1, 2, 3 }));
    chunked = Concat(chunked, Chunk("MTrk", TSmfTrack().Note(0, 0, 64, 96).End().Events));
    voice = Import(chunked, 1, -1);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(Sounding(voice), (std::vector<TSounding>{ { 0, 64, 32 } }));

    // The last note is kept, also when its note-off never comes, and a note
    // ending after the last event's bar gets its bars.
    voice = Import(Format0(96, TSmfTrack().Note(0, 0, 60, 96).On(288, 0, 67).End(96)), 0, 0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(Sounding(voice), (std::vector<TSounding>{ { 0, 60, 32 }, { 128, 67, 32 } }));

    // Notes of the conductor track are not copied into the other tracks.
    voice = Import(SmfFile(1, 96, { TSmfTrack().Note(0, 0, 40, 96).End(), TSmfTrack().Note(96, 0, 72, 96).End() }), 1, -1);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(Sounding(voice), (std::vector<TSounding>{ { 32, 72, 32 } }));

    // The entry template's tuplet does not reach imported notes.
    SetTupletNumber(&Entry.InputTemplate, 3);
    voice = Import(Format0(96, TSmfTrack().Note(0, 0, 60, 96).End()), 0, 0);
    SetTupletNumber(&Entry.InputTemplate, 1);
    ASSERT_NE(voice, nullptr);
    for (const TElementPtr& e : voice->Bars[0]->Elements)
        EXPECT_EQ(GetTupletNumber(e.get()), 1);

    // A note after a gap of 2^28 ticks lies beyond the bars a voice may
    // have: the track ends before it, and the report counts it.
    ImportLosses().Clear();
    voice = Import(Format0(96, TSmfTrack().Note(0x0FFFFFFF, 0, 60, 96).End()), 0, 0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->Bars.Count(), 1);
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteBeyondBarLimit), 1);
}

// One delta time of 217,776,127 ticks after a few thousand notes, with each
// smallest value: where the bars a voice may have cannot reach past it, the
// track ends before it without a bar of it built, the chord sounding over
// it is cut there and the notes after it are left out, each counted; where
// they can, the silence is whole-bar rests and nothing is lost.
TEST_F(MidiTrackImportTest, AHugeDeltaTimeCostsNoBarsBeyondTheLimitAndTheReportCountsWhatIsCut)
{
    struct TCase {
        const char* What;
        int Division;
        bool Held;
        int Cut; // chord notes cut where the track ends
        int Beyond; // notes left out after it
    };
    const TCase cases[] = {
        { "held chord, beyond the limit", 480, true, 60, 1000 },
        { "silence, beyond the limit", 480, false, 0, 1000 },
        // 217,776,127 ticks at 32767 a quarter are 1661 bars.
        { "silence within the limit", 32767, false, 0, 0 },
    };
    for (const TCase& c : cases)
        for (int smallest = 0; smallest <= 5; ++smallest) {
            SCOPED_TRACE(std::string(c.What) + ", smallest value " + std::to_string(smallest));
            ImportLosses().Clear();
            TVoice* voice = Import(test::HugeDeltaFile(c.Division, 1000, 60, c.Held), 0, 0, 0,
                [smallest](Tmidifileinfostruk& i) { i.SmallestValue = smallest; });
            ASSERT_NE(voice, nullptr);
            EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteCutAtBarLimit), c.Cut);
            EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteBeyondBarLimit), c.Beyond);
            EXPECT_EQ(voice->Bars[voice->Bars.Count() - 1]->Header.EndBarline, 4);
            // 1000 sixteenths fill 63 bars; the silence takes bars only
            // where they reach past it.
            const int bars = voice->Bars.Count();
            if (c.Beyond > 0) {
                EXPECT_LE(bars, 70);
                continue;
            }
            EXPECT_GT(bars, 1780);
            int silent = 0;
            for (int b = 70; b < bars - 70; ++b) {
                const TBar* bar = voice->Bars[b];
                ASSERT_EQ(bar->Elements.Count(), 1) << b;
                EXPECT_EQ(GetElementKind(bar->Elements[0]), KindRest);
                EXPECT_EQ(GetElementDuration(bar->Elements[0]), 128);
                ++silent;
            }
            EXPECT_GT(silent, 1600);
        }
    // The fuzz target starts from them too, on one channel and on two.
    const std::filesystem::path seeds = MVD_BINARY_DIR "/fuzz-seeds-midi";
    std::filesystem::create_directories(seeds);
    for (const int channels : { 1, 2 }) {
        const TSmfBytes bytes = test::HugeDeltaFile(480, 4000, 300, true, channels);
        std::ofstream(seeds / ("huge-delta-" + std::to_string(channels) + ".mid"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// A key struck again while its note sounds ends that note where it is
// struck; struck again at the same place, the two are one note. So notes
// that are never released hold at most a note a key over the bars they
// sound through, however many times their keys were struck.
TEST_F(MidiTrackImportTest, AKeyStruckAgainEndsItsNote)
{
    const auto poly = [](Tmidifileinfostruk& i) { i.Polyphony[1] = 1; };
    // Twice at once: one note, counted.
    ImportLosses().Clear();
    TVoice* voice = Import(
        SmfFile(1, 480,
            { TSmfTrack().End(), TSmfTrack().On(0, 0, 72).On(0, 0, 72).Off(480, 0, 72).Off(0, 0, 72).End() }),
        1, -1, 0, poly);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(Sounding(voice), (std::vector<TSounding> { { 0, 72, 32 } }));
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteDoubled), 1);
    // Struck again a quarter later while held: the first ends there, even
    // where polyphony would give the second a layer of its own.
    ImportLosses().Clear();
    voice = Import(SmfFile(1, 480,
                       { TSmfTrack().End(),
                           TSmfTrack().On(0, 0, 72).On(480, 0, 72).Off(480, 0, 72).Off(480, 0, 72).End() }),
        1, -1, 0, poly);
    ASSERT_NE(voice, nullptr);
    // Each note-off ends the earlier note still to be ended: the second
    // note lasts to the second note-off.
    EXPECT_EQ(Sounding(voice), (std::vector<TSounding> { { 0, 72, 32 }, { 32, 72, 64 } }));
    EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteShortened), 1);

    // 2000 notes on twelve keys, none released, over 31 bars, then one
    // note 400 bars later: the bars between hold one tied note a key.
    TSmfTrack never;
    for (int n = 0; n < 2000; ++n)
        never.On(30, 0, 60 + n % 12);
    never.Note(400 * 1920, 0, 84, 480).End();
    for (int smallest : { 0, 2 }) {
        voice = Import(
            SmfFile(1, 480, { TSmfTrack().End(), never }), 1, -1, 0, [smallest](Tmidifileinfostruk& i) {
                i.Polyphony[1] = 1;
                i.SmallestValue = smallest;
            });
        ASSERT_NE(voice, nullptr);
        ASSERT_GT(voice->Bars.Count(), 400);
        int most = 0;
        for (int b = 40; b < 400; ++b)
            most = std::max(most, voice->Bars[b]->Elements.Count());
        EXPECT_LE(most, 3 * 12) << smallest; // the note and its two ties
    }
}

// Strokes of one key that fall on one place after quantising are one note,
// which lasts until the latest of their note-offs: the long note a roll, a
// tremolo or a grace stroke runs into keeps its length, whichever stroke
// came first and on whichever channel; struck again later, such a note
// ends there as any note does. Each case reads the track with and without
// polyphony; the report counts the strokes taken into a note, the notes
// that came out lengthened and those cut short.
TEST_F(MidiTrackImportTest, StrokesAtOnePlaceLastUntilTheLatestNoteOff)
{
    // Eight thirty-seconds (60 ticks) on key 72 from channel `rolled`, read
    // in sixteenths: places 0, 8, 16, 24 and 32, the last shared with the
    // quarter from tick 480 on channel `held`.
    const auto roll = [](int rolled, int held) {
        TSmfTrack t;
        for (int i = 0; i < 8; ++i)
            t.Note(0, rolled, 72, 60);
        return t.Note(0, held, 72, 480).End();
    };
    std::vector<TSounding> rolledNotes;
    for (int place = 0; place < 4; ++place)
        rolledNotes.emplace_back(place * 8, 72, 8);
    rolledNotes.emplace_back(32, 72, 32);
    // Keys 60 and 64 alternating in thirty-seconds, then a half-note chord
    // 60, 64, 67 from tick 480: the last stroke of 64 falls on the chord.
    TSmfTrack tremolo;
    for (int i = 0; i < 8; ++i)
        tremolo.Note(0, 0, i % 2 == 0 ? 60 : 64, 60);
    tremolo.On(0, 0, 60).On(0, 0, 64).On(0, 0, 67).Off(960, 0, 60).Off(0, 0, 64).Off(0, 0, 67).End();
    std::vector<TSounding> tremoloNotes = { { 0, 60, 8 }, { 8, 60, 8 }, { 8, 64, 8 }, { 16, 60, 8 }, { 16, 64, 8 },
        { 24, 60, 8 }, { 24, 64, 8 }, { 32, 60, 64 }, { 32, 64, 64 }, { 32, 67, 64 } };
    // A grace stroke 20 ticks before a whole note of its key, which goes on
    // over the barline; quarters on key 60 below it in the second case
    // build the bars before the whole note's note-off comes.
    const TSmfTrack grace = TSmfTrack().On(1900, 0, 72).Off(20, 0, 72).On(0, 0, 72).Off(1920, 0, 72).End();
    TSmfTrack graceOverQuarters = TSmfTrack().On(1900, 0, 72).Off(20, 0, 72).On(0, 0, 72);
    for (int i = 0; i < 5; ++i)
        graceOverQuarters.Note(i == 0 ? 480 : 0, 0, 60, 480);
    graceOverQuarters.Off(0, 0, 72).End();
    std::vector<TSounding> overQuarters = { { 128, 72, 192 } };
    for (int i = 0; i < 5; ++i)
        overQuarters.emplace_back(160 + 32 * i, 60, 32);

    // A short stroke and one 40 ticks later held 400 make one note, which a
    // stroke of its key 200 ticks after that ends: the key sounds once at a
    // time, and the cut is counted.
    const auto joinedThenStruck = [](uint32_t at) {
        return TSmfTrack().On(at, 0, 72).Off(30, 0, 72).On(10, 0, 72).On(200, 0, 72);
    };
    const TSmfTrack restruck = joinedThenStruck(0).Off(200, 0, 72).Off(280, 0, 72).Note(240, 0, 74, 480).End();
    const std::vector<TSounding> restruckNotes = { { 0, 72, 16 }, { 16, 72, 32 }, { 64, 74, 32 } };
    // The same on the last beat of a bar, with key 60 building the bar
    // before the joined stroke's note-off comes (in the next bar).
    const TSmfTrack restruckOverBar
        = joinedThenStruck(1440).On(370, 0, 60).Off(110, 0, 72).Off(240, 0, 72).Off(130, 0, 60).End();
    const std::vector<TSounding> restruckOverBarNotes = { { 96, 72, 16 }, { 112, 72, 48 }, { 136, 60, 32 } };

    struct TCase {
        const char* What;
        TSmfTrack Track;
        bool Polyphony;
        std::vector<TSounding> Notes;
        int Doubled;
        int Lengthened;
        int Shortened = 0;
    };
    const std::vector<TCase> cases = {
        { "a roll ending on a quarter", roll(0, 0), true, rolledNotes, 4, 4 },
        { "a roll ending on a quarter", roll(0, 0), false, rolledNotes, 4, 4 },
        { "a roll ending on a quarter of another channel", roll(0, 1), true, rolledNotes, 4, 4 },
        { "a roll ending on a quarter of another channel", roll(0, 1), false, rolledNotes, 4, 4 },
        { "a tremolo resolving into a half-note chord", tremolo, true, tremoloNotes, 1, 7 },
        { "a grace stroke before a whole note", grace, true, { { 128, 72, 128 } }, 1, 0 },
        { "a grace stroke before a whole note", grace, false, { { 128, 72, 128 } }, 1, 0 },
        { "a grace stroke before a long note over quarters", graceOverQuarters, true, overQuarters, 1, 0 },
        // A short and a long stroke at once on two channels, the short one
        // struck first; and the long one struck first.
        { "short and long at once on two channels",
            TSmfTrack().On(0, 0, 72).On(0, 1, 72).Off(60, 0, 72).Off(420, 1, 72).End(), true, { { 0, 72, 32 } }, 1, 0 },
        { "long and short at once on two channels",
            TSmfTrack().On(0, 1, 72).On(0, 0, 72).Off(60, 0, 72).Off(420, 1, 72).End(), false, { { 0, 72, 32 } }, 1,
            0 },
        { "a joined note struck again while its stroke sounds", restruck, true, restruckNotes, 1, 0, 1 },
        { "a joined note struck again while its stroke sounds", restruck, false, restruckNotes, 1, 0, 1 },
        { "a joined note struck again, its bar built before its stroke ends", restruckOverBar, true,
            restruckOverBarNotes, 1, 0, 1 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.What) + (c.Polyphony ? ", polyphony" : ""));
        ImportLosses().Clear();
        TVoice* voice = Import(SmfFile(1, 480, { TSmfTrack().End(), c.Track }), 1, -1, 0,
            [&c](Tmidifileinfostruk& i) { i.Polyphony[1] = c.Polyphony ? 1 : 0; });
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(Sounding(voice), c.Notes);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteDoubled), c.Doubled);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteLengthened), c.Lengthened);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteShortened), c.Shortened) << ImportLosses().Text();
    }
}

// Without polyphony only a note that a later one really cuts is counted,
// in whatever bar it stands: back to back (key 68 held 359 of 480 ticks,
// key 66 struck at 360) is no cut in the first bar nor in the second, where
// an earlier bar had already taken the first note's end on to the half
// beat; held on into the next note it is.
TEST_F(MidiTrackImportTest, OnlyNotesReallyCutAreCounted)
{
    struct TCase {
        const char* What;
        uint32_t Bar; // ticks before the pair
        uint32_t Held; // ticks key 68 sounds
        std::vector<TSounding> Notes;
        int Shortened;
    };
    // Without polyphony the second note's end goes on to the half beat.
    const std::vector<TCase> cases = {
        { "back to back in the first bar", 0, 359, { { 0, 68, 24 }, { 24, 66, 40 } }, 0 },
        { "back to back in the second bar", 1920, 359, { { 128, 68, 24 }, { 152, 66, 40 } }, 0 },
        { "held into the next note in the second bar", 1920, 600, { { 128, 68, 24 }, { 152, 66, 40 } }, 1 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ImportLosses().Clear();
        // The pair, then a note in the bar after it, so that the pair's bar
        // is built while the track goes on.
        TSmfTrack t;
        t.On(c.Bar, 0, 68);
        if (c.Held < 360)
            t.Off(c.Held, 0, 68).On(360 - c.Held, 0, 66);
        else
            t.On(360, 0, 66).Off(c.Held - 360, 0, 68);
        t.Off(840 - std::max<uint32_t>(c.Held, 360), 0, 66).Note(1920 - 840, 0, 72, 480).End();
        TVoice* voice = Import(SmfFile(1, 480, { TSmfTrack().End(), t }), 1, -1);
        ASSERT_NE(voice, nullptr);
        std::vector<TSounding> pair;
        for (const TSounding& n : Sounding(voice))
            if (std::get<1>(n) != 72)
                pair.push_back(n);
        EXPECT_EQ(pair, c.Notes);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteShortened), c.Shortened) << ImportLosses().Text();
    }
}

// Notes as a player plays them: a note-off ends the earliest note of its
// key and channel, a key struck on another channel is another note, one
// note stands at a key and place after quantising, a track's drums beside
// other channels make a voice of their own, keys held over thousands of
// bars build no more than a voice's share of what one import may, and a
// name's sharp reads as "#". Each case imports its parts, each into a new
// voice, and compares the notes sounding and the report.
TEST_F(MidiTrackImportTest, NotesAsPlayedAndTheReportTable)
{
    const auto poly = [](Tmidifileinfostruk& i) { i.Polyphony[1] = 1; };
    const auto track = [](const TSmfTrack& t) { return SmfFile(1, 480, { TSmfTrack().End(), t }); };
    // Eight quarters of one key, each held a tenth into the next.
    TSmfTrack legato;
    for (int i = 0; i < 8; ++i) {
        legato.On(i == 0 ? 0 : i == 1 ? 480 : 432, 0, 72);
        if (i > 0)
            legato.Off(48, 0, 72);
    }
    legato.Off(480, 0, 72).End();
    // 16 strokes of one key, an eighth apart, each held a quarter.
    TSmfTrack strokes;
    for (int i = 0; i < 16; ++i) {
        if (i >= 2)
            strokes.Off(240, 0, 72);
        strokes.On(i >= 2 ? 0 : i * 240, 0, 72);
    }
    strokes.Off(240, 0, 72).Off(240, 0, 72).End();
    // A roll of 16 thirty-seconds (60 ticks) on one key, read in
    // sixteenths: the strokes fall on nine places.
    const auto roll = [](int channel, int key) {
        TSmfTrack t;
        for (int i = 0; i < 16; ++i)
            t.Note(0, channel, key, 60);
        return t.End(1920 - 960);
    };
    // A bass on channel 2 and a beat on channel 10 in one track.
    TSmfTrack band;
    for (int i = 0; i < 4; ++i)
        band.On(0, 1, 40 + i).On(0, MidiPercussionChannel, i % 2 == 0 ? 36 : 38).Off(480, 1, 40 + i)
            .Off(0, MidiPercussionChannel, i % 2 == 0 ? 36 : 38);
    band.End();
    // 128 keys held on each of 16 channels over 2159 bars.
    const TSmfBytes held = test::HeldKeysFile(480, 16, 128, 2159);
    // Every channel chosen and split at key 1: 32 voices share what one
    // import may build; the upper voice of channel 1 holds 127 keys.
    const auto everySplit = [](Tmidifileinfostruk& i) {
        for (size_t ch = 0; ch < 16; ++ch) {
            i.Selected[ch] = 1;
            i.SplitPoint[ch] = 1;
        }
    };
    const std::string share = std::to_string(MidiImportMaxElements / 32);
    const std::string shortened = "\xFC" "berlappende Noten gek\xFCrzt";
    const std::string doubled = "Noten zugleich doppelt angeschlagen: einmal \xFC" "bernommen";

    using TParts = std::vector<std::pair<int, int>>; // (track, channel) per voice
    using TNotes = std::vector<TSounding>;
    struct TCase {
        const char* What;
        TSmfBytes File;
        TParts Parts;
        std::function<void(Tmidifileinfostruk&)> Choose;
        std::vector<TNotes> Notes; // per voice; a percussion voice's left empty
        std::vector<std::pair<int, int>> Played; // (channel, key) of every voice, when given
        std::vector<std::string> Report;
    };
    TNotes quarters;
    for (int i = 0; i < 8; ++i)
        quarters.emplace_back(i * 32, 72, 32);
    TNotes eighths;
    for (int i = 0; i < 15; ++i)
        eighths.emplace_back(i * 16, 72, 16);
    eighths.emplace_back(15 * 16, 72, 32);
    // The roll's places 0, 8 .. 64 of the sixteenths, each a sixteenth
    // but the last, whose end goes on to the half beat.
    TNotes rolled;
    for (int place = 0; place <= 8; ++place)
        rolled.emplace_back(place * 8, 72, place < 8 ? 8 : 16);
    std::vector<std::pair<int, int>> drumRoll(9, { MidiPercussionChannel, 38 });
    std::vector<std::pair<int, int>> bandPlayed;
    for (int i = 0; i < 4; ++i)
        bandPlayed.emplace_back(0, 40 + i); // the first voice's channel
    for (int i = 0; i < 4; ++i)
        bandPlayed.emplace_back(MidiPercussionChannel, i % 2 == 0 ? 36 : 38);
    // Strokes of 60 ticks come out a sixteenth long, counted once the bar
    // is built (a later stroke at a place may still lengthen its note).
    const std::vector<std::string> rollReport = {
        "8 Notenanf\xE4nge auf den kleinsten zugelassenen Notenwert verschoben", "7 " + doubled,
        "9 Noten k\xFCrzer als der kleinste zugelassene Notenwert verl\xE4ngert" };
    // The channel's clef as the format-0 dialog shows it.
    const auto drumClef = [](Tmidifileinfostruk& i) {
        i.Clef[MidiPercussionChannel] = static_cast<uint8_t>(MidiStartClef(i, 0, MidiPercussionChannel));
    };
    const std::vector<TCase> cases = {
        { "legato on one key", track(legato), { { 1, -1 } }, {}, { quarters }, {}, {} },
        { "legato on one key, polyphony", track(legato), { { 1, -1 } }, poly, { quarters }, {}, {} },
        { "strokes cut by the same key", track(strokes), { { 1, -1 } }, {}, { eighths }, {},
            { "15 " + shortened } },
        { "strokes cut by the same key, polyphony", track(strokes), { { 1, -1 } }, poly, { eighths }, {},
            { "15 " + shortened } },
        // A whole note on channel 1 under a quarter of its key on channel 2.
        { "a key on another channel", track(TSmfTrack().On(0, 0, 72).On(480, 1, 72).Off(480, 1, 72).Off(960, 0, 72).End()),
            { { 1, -1 } }, poly, { { { 0, 72, 128 }, { 32, 72, 32 } } }, {}, {} },
        { "a roll at 1/16", Format0(480, roll(0, 72)), { { 0, 0 } }, {}, { rolled }, {}, rollReport },
        { "a drum roll at 1/16", Format0(480, roll(MidiPercussionChannel, 38)), { { 0, MidiPercussionChannel } },
            drumClef, { {} }, drumRoll, rollReport },
        { "bass and drums in one track", track(band), { { 1, -1 }, { 1, MidiPercussionChannel } }, {},
            { { { 0, 40, 32 }, { 32, 41, 32 }, { 64, 42, 32 }, { 96, 43, 32 } }, {} }, bandPlayed, {} },
        // Keys 1 to 35 go up by octaves onto the treble staff, to keys 36
        // to 47, where each is one note with the stroke of its key.
        { "keys held on 16 channels", held, { { 0, 0 } }, everySplit, {}, {},
            { "11 Noten unter dem Tonumfang der Notenzeile um 3 Oktaven h\xF6her gesetzt",
                "12 Noten unter dem Tonumfang der Notenzeile um zwei Oktaven h\xF6her gesetzt",
                "35 " + doubled, "12 Noten unter dem Tonumfang der Notenzeile um eine Oktave h\xF6her gesetzt",
                "92 Noten am Ende der Stimme gek\xFCrzt: h\xF6" "chstens " + share + " Elemente je Stimme" } },
        { "a name with a sharp and a sign the code page lacks",
            track(TSmfTrack().Meta(0, 3, "Horn in F\xE2\x99\xAF \xE2\x98\xBA").Note(0, 0, 72, 480).End()), { { 1, -1 } }, {},
            { { { 0, 72, 32 } } }, {},
            { "1 Textzeichen ohne Entsprechung im Zeichensatz wurde durch ? ersetzt" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        FreeAllVoices(m_work);
        m_work.Header = TWorkHeader();
        ImportLosses().Clear();
        std::vector<TVoice*> voices;
        for (const auto& [t, channel] : c.Parts) {
            voices.push_back(Import(c.File, t, channel, 0, c.Choose));
            ASSERT_NE(voices.back(), nullptr);
        }
        for (size_t v = 0; v < c.Notes.size(); ++v) {
            if (!c.Notes[v].empty()) {
                EXPECT_EQ(Sounding(voices[v]), c.Notes[v]) << "voice " << v;
            }
        }
        if (!c.Played.empty()) {
            EXPECT_EQ(test::SoundedNotes(), c.Played);
        }
        EXPECT_EQ(ImportLosses().Lines(), c.Report);
    }

    // The band's track: its clef is the bass's, its drums a voice of their
    // own in the percussion clef, and both voices count for the share.
    Import(track(band), 1, MidiPercussionChannel);
    EXPECT_TRUE(MidiDrumsApart(m_info, 1));
    EXPECT_EQ(m_info.Clef[1], 1);
    EXPECT_EQ(m_work.VoiceList[m_work.VoiceList.Count() - 1]->Bars[0]->Header.Clef, MidiPercussionClef);
    m_info.Selected[1] = 1;
    EXPECT_EQ(MidiImportVoiceCount(m_info), 2);
    // The held keys: the voice ends where its share runs out, with every
    // key cut short in one more bar.
    ImportLosses().Clear();
    TVoice* voice = Import(held, 0, 0, 0, everySplit);
    ASSERT_NE(voice, nullptr);
    int64_t elements = 0;
    for (const auto& bar : voice->Bars)
        elements += bar->Elements.Count();
    EXPECT_LE(elements, MidiImportMaxElements / 32 + 2 * 3 * 128);
    EXPECT_LT(voice->Bars.Count(), 2159);
    // The name as the voice keeps it.
    voice = Import(track(TSmfTrack().Meta(0, 3, "Horn in F\xE2\x99\xAF \xE2\x98\xBA").End()), 1, -1);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->Header.Name, "Horn in F# ?");
    EXPECT_EQ(m_info.TrackNames[1], "Horn in F# ?");
}

// Two keys that the key spells on one step meet at one position: struck
// together by two voices, or a note tied over the barline under a note
// struck there. Each sounds its own key in the export, with polyphony and
// without, and the page shows each: one of them stands on the step beside
// (E flat with E as D sharp and E, G sharp with G as A flat and G, the
// tied note from its first piece on). Where the steps beside are taken,
// at the position or at a piece tied into it, each shows its own
// accidental, but a tie's continuation in its bar shows none where the
// tie carries it. A G that cuts the tied note meets nothing.
TEST_F(MidiTrackImportTest, KeysMeetingOnOneStepSoundAndShowTheirOwnPitch)
{
    // E flat (a quarter) and E (a half) from 0, C5 from 480, C4 from 960.
    const TSmfTrack together = TSmfTrack()
                                   .On(0, 0, 63)
                                   .On(0, 0, 64)
                                   .Off(480, 0, 63)
                                   .On(0, 0, 72)
                                   .Off(480, 0, 64)
                                   .Off(0, 0, 72)
                                   .Note(0, 0, 60, 960)
                                   .End();
    // G sharp from the third beat to the second of the next bar, G from
    // the barline with it.
    const TSmfTrack tied = TSmfTrack().On(960, 0, 68).On(960, 0, 67).Off(480, 0, 68).Off(0, 0, 67).End(1440);
    // The same with an A beside the G sharp where it is struck.
    const TSmfTrack besideTied = TSmfTrack()
                                     .On(960, 0, 68)
                                     .On(0, 0, 69)
                                     .Off(480, 0, 69)
                                     .On(480, 0, 67)
                                     .Off(480, 0, 68)
                                     .Off(0, 0, 67)
                                     .End(1440);
    // D, E flat, E and F struck together.
    const TSmfTrack cluster = TSmfTrack()
                                  .On(0, 0, 62)
                                  .On(0, 0, 63)
                                  .On(0, 0, 64)
                                  .On(0, 0, 65)
                                  .Off(480, 0, 62)
                                  .Off(0, 0, 63)
                                  .Off(0, 0, 64)
                                  .Off(0, 0, 65)
                                  .End(1440);
    // G sharp from the second eighth (tied on over the beat) to the third
    // beat; G and A on the second beat.
    const TSmfTrack underTie = TSmfTrack()
                                   .On(240, 0, 68)
                                   .On(240, 0, 67)
                                   .On(0, 0, 69)
                                   .Off(240, 0, 68)
                                   .Off(240, 0, 67)
                                   .Off(0, 0, 69)
                                   .End(960);
    using TMarks = std::vector<std::array<int, 4>>; // (bar, position, step, accidental) of every note
    struct TCase {
        const char* What;
        const TSmfTrack& Track;
        bool Polyphony;
        std::vector<int> Keys; // every key struck, lowest first
        TMarks Marks;
    };
    constexpr int C4 = 14, D4 = 15, E4 = 16, F4 = 17, G4 = 18, A4 = 19, C5 = 21;
    constexpr int Sharp = 2, Natural = 3, Flat = 4;
    const TMarks sharpAndE = { { 0, 1, D4, Sharp }, { 0, 1, E4, 0 }, { 0, 33, C5, 0 }, { 0, 65, C4, 0 } };
    const std::vector<TCase> cases = {
        { "E flat and E together", together, false, { 60, 63, 64, 72 }, sharpAndE },
        { "E flat and E together, polyphony", together, true, { 60, 63, 64, 72 }, sharpAndE },
        { "a G under a tied G sharp, polyphony", tied, true, { 67, 68 },
            { { 0, 65, A4, Flat }, { 1, 1, G4, 0 }, { 1, 1, A4, Flat } } },
        { "a G cutting a G sharp", tied, false, { 67, 68 }, { { 0, 65, G4, Sharp }, { 1, 1, G4, 0 } } },
        { "a G under a tied G sharp struck beside an A, polyphony", besideTied, true, { 67, 68, 69 },
            { { 0, 65, G4, Sharp }, { 0, 65, A4, 0 }, { 1, 1, G4, Sharp }, { 1, 1, G4, Natural } } },
        { "E flat and E between D and F", cluster, false, { 62, 63, 64, 65 },
            { { 0, 1, D4, 0 }, { 0, 1, E4, Natural }, { 0, 1, E4, Flat }, { 0, 1, F4, 0 } } },
        { "G and A struck under a tied G sharp, polyphony", underTie, true, { 67, 68, 69 },
            { { 0, 17, G4, Sharp }, { 0, 33, G4, 0 }, { 0, 33, G4, Natural }, { 0, 33, A4, 0 } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        FreeAllVoices(m_work);
        m_work.Header = TWorkHeader();
        m_work.Header.AccidentalsRestOfBar = 1; // as a new work holds accidentals
        TVoice* voice = Import(SmfFile(1, 480, { TSmfTrack().End(), c.Track }), 1, -1, 0,
            [&c](Tmidifileinfostruk& i) { i.Polyphony[1] = c.Polyphony ? 1 : 0; });
        ASSERT_NE(voice, nullptr);
        std::vector<int> keys;
        for (const auto& [channel, key] : test::SoundedNotes())
            keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.Keys);
        TMarks marks;
        for (const auto& bar : voice->Bars)
            for (const TElementPtr& p : bar->Elements) {
                TScoreElement* e = p.get();
                const int kind = GetElementKind(e);
                if (kind >= KindFirstNote && kind <= KindLastNote)
                    marks.push_back({ bar->BarIndex, static_cast<int>(GetElementPosition(e)), GetPitchStep(e),
                        GetAccidental(e) });
                // A tie stands at its note's step.
                if (kind == KindSlurStart || kind == KindSlurEnd)
                    for (const TElementPtr& q : bar->Elements) {
                        if (q->Id == e->PartnerId) {
                            EXPECT_EQ(GetSymbolVerticalPosition(e, -1), GetPitchStep(q.get()));
                        }
                    }
            }
        std::sort(marks.begin(), marks.end());
        EXPECT_EQ(marks, c.Marks);
    }
}

// A key the staff holds (on its lowest step with a double flat at the
// least) keeps its key; one beyond goes by octaves onto the staff, counted
// once a note, held over a barline too, and named in the report with how
// far it went; where a stroke of the key it goes to stands, the two are
// one note. Played back, each sounds what the staff writes.
TEST_F(MidiTrackImportTest, KeysBeyondTheStaffGoByOctavesAndAreReported)
{
    constexpr int Bass = 1, Treble = 0;
    const std::string up = " unter dem Tonumfang der Notenzeile um ";
    struct TCase {
        const char* What;
        TSmfTrack Track;
        int Clef;
        std::vector<TSounding> Sounding;
        std::vector<std::string> Lines;
    };
    const std::vector<TCase> cases = {
        { "key 10 before 60", TSmfTrack().Note(0, 0, 10, 480).Note(0, 0, 60, 480).End(960), Bass,
            { { 0, 22, 32 }, { 32, 60, 32 } }, { "1 Note" + up + "eine Oktave h\xF6her gesetzt" } },
        { "key 10 struck with key 22",
            TSmfTrack().On(0, 0, 10).On(0, 0, 22).Off(480, 0, 10).Off(0, 0, 22).End(1440), Bass,
            { { 0, 22, 32 } },
            { "1 Note" + up + "eine Oktave h\xF6her gesetzt",
                "1 Note zugleich doppelt angeschlagen: einmal \xFC" "bernommen" } },
        { "the lowest keys the bass staff holds",
            TSmfTrack().Note(0, 0, 15, 480).Note(0, 0, 16, 480).Note(0, 0, 17, 480).End(480), Bass,
            { { 0, 15, 32 }, { 32, 16, 32 }, { 64, 17, 32 } }, {} },
        { "keys 3 and 14, key 0 held over the barline",
            TSmfTrack().Note(0, 0, 3, 480).Note(0, 0, 14, 480).Note(480, 0, 0, 2880).End(), Bass,
            { { 0, 15, 32 }, { 32, 26, 32 }, { 96, 24, 192 } },
            { "2 Noten" + up + "eine Oktave h\xF6her gesetzt",
                "1 Note" + up + "zwei Oktaven h\xF6her gesetzt" } },
        { "key 30 on the treble staff", TSmfTrack().Note(0, 0, 30, 480).Note(0, 0, 60, 480).End(960), Treble,
            { { 0, 42, 32 }, { 32, 60, 32 } }, { "1 Note" + up + "eine Oktave h\xF6her gesetzt" } },
        { "key 120 on the bass staff", TSmfTrack().Note(0, 0, 30, 480).Note(0, 0, 120, 480).End(960), Bass,
            { { 0, 30, 32 }, { 32, 108, 32 } },
            { "1 Note \xFC" "ber dem Tonumfang der Notenzeile um eine Oktave tiefer gesetzt" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        FreeAllVoices(m_work);
        m_work.Header = TWorkHeader();
        ImportLosses().Clear();
        TVoice* voice = Import(SmfFile(1, 480, { TSmfTrack().End(), c.Track }), 1, -1, 0,
            [&c](Tmidifileinfostruk& i) { i.Clef[1] = static_cast<uint8_t>(c.Clef); });
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->Bars[0]->Header.Clef, c.Clef);
        EXPECT_EQ(Sounding(voice), c.Sounding);
        EXPECT_EQ(ImportLosses().Lines(), c.Lines);
        std::vector<int> keys;
        for (const auto& [channel, key] : test::SoundedNotes())
            keys.push_back(key);
        std::vector<int> written;
        for (const auto& [onset, key, length] : c.Sounding)
            written.push_back(key);
        std::sort(keys.begin(), keys.end());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(keys, written);
    }
}

// A file of the shared test data, whole.
TSmfBytes SharedMidiFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The (track, channel) of every voice an import with everything chosen
// makes of the file; none when it is not read.
std::vector<std::pair<int, int>> PartsOfFile(const TSmfBytes& bytes)
{
    Tmidifileinfostruk info;
    std::vector<TMidiMetreRecord> metres;
    std::vector<TMidiKeyRecord> keys;
    std::vector<std::pair<int, int>> parts;
    if (!ReadMidiInfoBytes(bytes.data(), bytes.size(), info, metres, keys))
        return parts;
    for (int t = 1; info.Format == 1 && t < info.TrackCount; ++t) {
        parts.emplace_back(t, -1);
        if (MidiDrumsApart(info, t))
            parts.emplace_back(t, MidiPercussionChannel);
    }
    for (int ch = 0; info.Format == 0 && ch < 16; ++ch)
        if (info.LowestNote[0][static_cast<size_t>(ch)] != MidiNoLowestNote)
            parts.emplace_back(0, ch);
    return parts;
}

// Every track and channel of the shared test files comes in without two
// notes of one key at one place.
TEST_F(MidiTrackImportTest, SharedTestFilesImportWithoutDoubledNotes)
{
    MVD_REQUIRE_TESTDATA("midi");
    int imported = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::TestDataDir() / "midi")) {
        if (entry.path().extension() != ".mid")
            continue;
        const TSmfBytes bytes = SharedMidiFile(entry.path());
        const std::vector<std::pair<int, int>> parts = PartsOfFile(bytes);
        for (const auto& [t, channel] : parts) {
            SCOPED_TRACE(entry.path().filename().string() + " track " + std::to_string(t) + " channel "
                + std::to_string(channel));
            TVoice* voice = Import(bytes, t, channel);
            if (!voice)
                continue;
            ++imported;
            // Percussion notes sound by their place; pitched ones by key.
            std::set<std::tuple<int, int, int>> places; // (bar, position, step and head)
            for (const auto& bar : voice->Bars)
                for (const TElementPtr& p : bar->Elements) {
                    const int kind = GetElementKind(p.get());
                    if (kind < KindFirstNote || kind > KindLastNote)
                        continue;
                    const auto place = std::make_tuple(bar->BarIndex, static_cast<int>(GetElementPosition(p.get())),
                        GetPitchStep(p.get()) * 16 + GetNoteHeadType(p.get()));
                    EXPECT_TRUE(places.insert(place).second)
                        << "bar " << bar->BarIndex << " position " << std::get<1>(place);
                }
        }
    }
    EXPECT_GT(imported, 20);
}

// The report of the shared test files counts the notes that a later note
// really cuts, as an independent reading of their notes finds them (each
// voice read without polyphony): a file whose notes never overlap reports
// none.
TEST_F(MidiTrackImportTest, SharedTestFilesReportTheCutsTheyHave)
{
    MVD_REQUIRE_TESTDATA("midi");
    const std::vector<std::pair<const char*, int>> files = {
        { "test-karaoke-kar.mid", 1 },
        { "test-control-41-portamento.mid", 6 },
        { "test-all-gm-sounds.mid", 384 },
        { "test-c-major-scale.mid", 0 },
        { "test-multichannel-chords-3.mid", 0 },
    };
    for (const auto& [name, cuts] : files) {
        SCOPED_TRACE(name);
        const TSmfBytes bytes = SharedMidiFile(test::TestDataDir() / "midi" / name);
        const std::vector<std::pair<int, int>> parts = PartsOfFile(bytes);
        ASSERT_FALSE(parts.empty());
        ImportLosses().Clear();
        for (const auto& [t, channel] : parts)
            ASSERT_NE(Import(bytes, t, channel), nullptr);
        EXPECT_EQ(ImportLosses().Count(TImportLoss::MidiNoteShortened), cuts) << ImportLosses().Text();
    }
}

// Reading a track tells how far it has come at every bar it builds, and
// stops at once when told.
TEST_F(MidiTrackImportTest, ReadingTellsItsProgressAndStopsWhenTold)
{
    TSmfTrack track;
    for (int n = 0; n < 3000; ++n)
        track.Note(0, 0, 60 + n % 12, 384);
    track.End();
    const TSmfBytes bytes = Format0(96, track);
    ASSERT_TRUE(ReadMidiInfoBytes(bytes.data(), bytes.size(), m_info, m_metres, m_keys));
    m_info.Key = 0;
    std::vector<int> told;
    int stopAt = -1;
    const TMidiTrackProgress progress = [&](int perMille) {
        told.push_back(perMille);
        return static_cast<int>(told.size()) != stopAt;
    };
    TVoice* voice = m_work.VoiceList.Add(CreateVoice());
    ResetVoice(voice);
    ASSERT_TRUE(
        ImportMidiTrackBytes(0, bytes.data(), bytes.size(), 0, 0, 0, m_keys, m_metres, m_info, progress));
    EXPECT_EQ(voice->Bars.Count(), 3000);
    EXPECT_GE(told.size(), 3000u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(told.front(), 0);
    EXPECT_LT(told.back(), 1000);
    EXPECT_GT(told.back(), 900);

    told.clear();
    stopAt = 10;
    TVoice* stopped = m_work.VoiceList.Add(CreateVoice());
    ResetVoice(stopped);
    EXPECT_FALSE(
        ImportMidiTrackBytes(1, bytes.data(), bytes.size(), 0, 0, 0, m_keys, m_metres, m_info, progress));
    EXPECT_EQ(told.size(), 10u);
    EXPECT_LE(stopped->Bars.Count(), 10);
}

TEST_F(MidiTrackImportTest, RefusedFilesAndTracksLeaveNoBars)
{
    const TSmfBytes good = Format0(96, TSmfTrack().Note(0, 0, 60, 96).End());
    TVoice* voice = Import(good, 0, 0);
    ASSERT_NE(voice, nullptr);
    const uint64_t before = ComputeWorkDigest(m_work);
    struct TCase {
        const char* What;
        TSmfBytes Bytes;
    };
    TSmfBytes cut(good.begin(), good.end() - 6);
    TSmfBytes format2 = good;
    format2[9] = 2;
    const std::vector<TCase> cases = { { "cut", cut }, { "format 2", format2 }, { "empty", {} } };
    for (const TCase& c : cases) {
        TVoice* v = m_work.VoiceList.Add(CreateVoice());
        const bool ok = ImportMidiTrackBytes(m_work.VoiceList.Count() - 1, c.Bytes.data(), c.Bytes.size(), 0, 0, 0,
            m_keys, m_metres, m_info);
        EXPECT_FALSE(ok && c.Bytes.size() < 20) << c.What;
        if (!ok) {
            EXPECT_EQ(v->Bars.Count(), 0) << c.What;
        }
        m_work.VoiceList.Delete(m_work.VoiceList.Count() - 1);
    }
    EXPECT_EQ(ComputeWorkDigest(m_work), before);
}

// Files written with mido by an independent script, with the notes each
// imported voice must sound: format 1 with metre and key changes at bar
// boundaries (polyphony allowed), format 0 on three channels (without).
TEST_F(MidiTrackImportTest, RandomFilesSoundAsAnIndependentWriterWroteThem)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "midi-oracle";
    std::filesystem::remove_all(folder);
    const std::string command
        = "/usr/bin/python3 '" MVD_SOURCE_DIR "/interchange/tests/midi_oracle.py' '" + folder.string() + "' 40 11";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "mido missing";
    const std::filesystem::path seeds = MVD_BINARY_DIR "/fuzz-seeds-midi";
    std::filesystem::create_directories(seeds);
    for (int n = 0; n < 40; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", n);
        const std::filesystem::path file = folder / (std::string(name) + ".mid");
        std::ifstream in(file, std::ios::binary);
        const TSmfBytes bytes{ std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        if (n < 4)
            std::filesystem::copy_file(file, seeds / file.filename(), std::filesystem::copy_options::overwrite_existing);
        std::map<int, std::vector<TSounding>> want;
        std::ifstream expected(folder / (std::string(name) + ".txt"));
        for (int v, onset, key, length; expected >> v >> onset >> key >> length;)
            want[v].emplace_back(onset, key, length);
        for (auto& [v, notes] : want) {
            std::sort(notes.begin(), notes.end());
            const bool format1 = n % 2 == 0;
            TVoice* voice = format1 ? Import(bytes, v + 1, -1, 0, [v = v](Tmidifileinfostruk& i) { i.Polyphony[v + 1] = 1; })
                                    : Import(bytes, 0, v);
            ASSERT_NE(voice, nullptr) << name << " voice " << v;
            EXPECT_EQ(Sounding(voice), notes) << name << " voice " << v;
        }
    }
}

TEST(MidiSplitDurationTest, ValuesDotsAndRests)
{
    struct TCase {
        int Length;
        bool Rest;
        TSplitValue Expected;
    };
    const std::vector<TCase> cases = {
        { 128, false, { 2, 0, 0 } }, { 96, false, { 3, 5, 0 } }, { 112, false, { 3, 6, 0 } }, { 120, false, { 3, 7, 0 } },
        { 124, false, { 3, 7, 4 } }, { 96, true, { 3, 0, 32 } }, { 3, false, { 8, 0, 1 } }, { 1, false, { 9, 0, 0 } },
        { 256, false, { 1, 0, 0 } },
    };
    for (const TCase& c : cases) {
        const TSplitValue v = SplitDurationToValue(c.Length, c.Rest);
        EXPECT_EQ(std::tie(v.Code, v.Dots, v.Rest), std::tie(c.Expected.Code, c.Expected.Dots, c.Expected.Rest))
            << c.Length;
    }
    EXPECT_EQ(BeatLengthOfDenominator(4), 32);
    EXPECT_EQ(BeatLengthOfDenominator(8), 16);
    EXPECT_EQ(BeatLengthOfDenominator(6), 32);
}

TEST(MidiFileAnalysisTest, CountsRowsAndRunningStatus)
{
    TSmfTrack a;
    for (int i = 0; i < 9; ++i)
        a.Raw(0, { 0xB0, 7, 100 });
    a.End();
    TSmfTrack b;
    b.Raw(0, { 0x90, 60, 80 }).Raw(10, { 64, 80 }); // the second under running status
    for (int i = 0; i < 17; ++i)
        b.Raw(0, { 0xC0, 5 });
    b.End();
    const TSmfBytes bytes = SmfFile(1, 96, { a, b, TSmfTrack().End() });
    const TMidiAnalysis analysis = AnalyseMidiBytes(bytes.data(), bytes.size(), "x.mid");
    ASSERT_FALSE(analysis.Error);
    EXPECT_EQ(analysis.EventLabel(), "Eventzahl: 31");
    EXPECT_EQ(analysis.TrackLabel(), "Trackzahl: 3");
    EXPECT_EQ(analysis.FileType, "File-Typ: 1");
    std::vector<std::array<std::string, 3>> rows;
    for (size_t r = 0; r < analysis.RowCount(); ++r)
        rows.push_back(analysis.Cells(r));
    EXPECT_EQ(rows[0][0], "TimeStamp");
    EXPECT_EQ(rows[1][1], "x.mid");
    const auto running = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r[1].rfind("Event $00", 0) == 0; });
    ASSERT_NE(running, rows.end());
    EXPECT_EQ((*running)[0], "2 delta=10 actual sum=10");
    EXPECT_EQ((*running)[1], "Event $00..$7F: 40 Channel: 1");
    EXPECT_EQ((*running)[2], "Buffer h:64 l:60");
    EXPECT_EQ((*(running - 1))[2], "Note on h:60 l:60");
    EXPECT_EQ((*(running + 1))[2], "Program Change Ch:192 Program:5");

    // Program change under running status takes one data byte.
    const TSmfBytes program = Format0(96, TSmfTrack().Raw(0, { 0xC1, 5 }).Raw(0, { 6 }).Raw(0, { 7 }).End());
    const TMidiAnalysis p = AnalyseMidiBytes(program.data(), program.size(), "p.mid");
    EXPECT_FALSE(p.Error);
    EXPECT_EQ(p.Events, 4);
    EXPECT_EQ(p.Cells(p.RowCount() - 2)[1], "Event $00..$7F: 07 Channel: 2");

    struct TBad {
        const char* What;
        TSmfBytes Bytes;
        std::string Message;
    };
    const std::vector<TBad> bad = {
        { "not MIDI", { 'a', 'b', 'c', 'd' }, "Kein MIDI-File!" },
        { "type 2", test::SmfHeader(2, 1, 96), "MIDI-Files Typ 2 werden nicht unterst\u00fctzt!" },
        { "SMPTE", test::SmfHeader(1, 1, 0xE728), "" },
        { "missing track", test::SmfHeader(1, 2, 96), "" },
    };
    for (const TBad& c : bad) {
        const TMidiAnalysis x = AnalyseMidiBytes(c.Bytes.data(), c.Bytes.size(), "b.mid");
        EXPECT_TRUE(x.Error) << c.What;
        EXPECT_EQ(x.Message, c.Message) << c.What;
        EXPECT_EQ(x.EventLabel(), "") << c.What;
    }
}

// Random one-channel tracks of close, overlapping strokes on three keys:
// whatever strokes a note takes in, a key sounds once at a time, with
// polyphony and without.
TEST_F(MidiTrackImportTest, CloseStrokesNeverSoundAKeyTwice)
{
    for (unsigned seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        struct TEvent {
            uint32_t Tick;
            bool On;
            int Key;
        };
        std::vector<TEvent> events;
        for (int i = 0; i < 30; ++i) {
            const uint32_t start = rng() % 4000;
            const int key = 60 + static_cast<int>(rng() % 3);
            events.push_back({ start, true, key });
            events.push_back({ start + 10 + static_cast<uint32_t>(rng() % 600), false, key });
        }
        std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.Tick < b.Tick; });
        TSmfTrack track;
        uint32_t now = 0;
        for (const TEvent& e : events) {
            if (e.On)
                track.On(e.Tick - now, 0, e.Key);
            else
                track.Off(e.Tick - now, 0, e.Key);
            now = e.Tick;
        }
        track.End();
        for (const bool polyphony : { true, false }) {
            TVoice* voice = Import(SmfFile(1, 480, { TSmfTrack().End(), track }), 1, -1, 0,
                [polyphony](Tmidifileinfostruk& i) {
                    i.Polyphony[1] = polyphony ? 1 : 0;
                    i.SmallestValue = 2;
                });
            ASSERT_NE(voice, nullptr);
            std::map<int, int64_t> soundsUntil;
            for (const auto& [onset, key, length] : Sounding(voice)) {
                const auto until = soundsUntil.find(key);
                EXPECT_TRUE(until == soundsUntil.end() || until->second <= onset)
                    << "key " << key << " at " << onset << (polyphony ? ", polyphony" : "");
                soundsUntil[key] = onset + length;
            }
        }
    }
}
} // namespace
} // namespace mvd
