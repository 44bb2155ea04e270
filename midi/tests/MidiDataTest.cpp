/*
 * Tests the MIDI track stream and file layer: the records a fresh track holds, insertion order
 * around the end of track, incremental note-off links checked against a full relink, cursors that
 * follow moved records, track edits, fixed capacity, reading and writing files with running
 * status, long sysex and delta limits, malformed input, RIFF wrappers, and round trips compared
 * through the Python mido library when it is found. Smf builds file bytes by hand and
 * FirstTrackBody cuts the first track body out of a saved file, so most tests can state exact
 * bytes.
 */
#include "MidiData.h"

#include "MidiErrors.h"
#include "MidiTestSupport.h"
#include "TestData.h"

#include <random>

namespace mvd::test {
namespace {

    // Writes the MThd chunk (length 6 plus the extra bytes, format, track count, big-endian
    // division) and then one MTrk chunk per body. Format, track count and the header length each
    // fill one byte, and a track length only its two low bytes, so bodies must stay under 65536
    // bytes and counts under 256.
    std::vector<uint8_t> Smf(const std::vector<std::vector<uint8_t>>& tracks, uint16_t format = 1,
        uint16_t division = 96, std::vector<uint8_t> extraHeader = {})
    {
        std::vector<uint8_t> out { 'M', 'T', 'h', 'd', 0, 0, 0, uint8_t(6 + extraHeader.size()), 0, uint8_t(format), 0,
            uint8_t(tracks.size()), uint8_t(division >> 8), uint8_t(division) };
        out.insert(out.end(), extraHeader.begin(), extraHeader.end());
        for (const auto& t : tracks) {
            out.insert(out.end(), { 'M', 'T', 'r', 'k', 0, 0, uint8_t(t.size() >> 8), uint8_t(t.size()) });
            out.insert(out.end(), t.begin(), t.end());
        }
        return out;
    }

    // The bytes of the first track chunk's body.
    std::vector<uint8_t> FirstTrackBody(const TMidiData& data)
    {
        const auto bytes = data.SaveToBytes();
        // The header chunk length is read big-endian from bytes 4..7; adding 8 skips its id and
        // length, and the next 8 skip the first MTrk's. Everything to the end of the file is
        // taken, which is exactly the first body only when the data holds one track.
        const size_t headerEnd = 8 + ((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]);
        return std::vector<uint8_t>(bytes.begin() + long(headerEnd) + 8, bytes.end());
    }

    // Collects each record's Partner so that the incremental links can be compared with those a
    // full LinkNoteOffs gives.
    std::vector<int32_t> Partners(const TMidiTrackStream& t)
    {
        std::vector<int32_t> p;
        for (int i = 0; i < t.Count(); ++i)
            p.push_back(t.GetEvent(i)->Partner);
        return p;
    }

    TEventData Msg(uint8_t status, uint8_t d1, uint8_t d2) { return TEventData { status, d1, d2, nullptr }; }

    TEST(MidiTrackStream, FreshTrackAndRunningStatusBytes)
    {
        TMidiData data;
        // On empty data AddTrack(0) returns false; elsewhere AddTrack(1) returns true, when track
        // 0 has to be added first.
        EXPECT_FALSE(data.AddTrack(0));
        // The port meta event carries its data byte (FF 21 01 00).
        EXPECT_EQ(Hex(FirstTrackBody(data)), "00 FF 21 01 00 00 FF 03 00 00 FF 2F 00");
        EXPECT_EQ(data.GetTrack(0)->GetTrackName(), "");

        TMidiTrackStream& t = *data.GetTrack(0);
        // Trace: the velocity-0 note-on at tick 10 reuses status 90 ("0A 3C 00"); the note at 20
        // comes after the text meta, so its status is written again ("0A 90 3E 00"); the marker
        // and the F8 at tick 20 are not written at all, and the end of track follows at delta 0.
        t.InsertEvent(0, Msg(0x90, 60, 100), 0);
        t.InsertEvent(10, Msg(0x90, 60, 0), 0);
        const uint8_t text[] = { 'h', 'i' };
        t.InsertMetaEvent(10, 0x01, 2, text);
        t.InsertEvent(20, Msg(0x90, 62, 0), 0);
        t.InsertMarker(20, 1234);
        t.InsertEvent(20, Msg(0xF8, 0, 0), 0);
        EXPECT_EQ(Hex(FirstTrackBody(data)),
            "00 FF 21 01 00 00 FF 03 00 00 90 3C 64 0A 3C 00 00 FF 01 02 68 69 0A 90 3E 00 00 FF 2F 00");
    }

    TEST(MidiTrackStream, InsertionOrderAndEndOfTrack)
    {
        TMidiTrackStream t;
        t.Init();
        // Init gives three records: port meta, name meta and end of track. The note at 100 sits at
        // index 2 and moves the end of track to tick 100.
        t.InsertEvent(100, Msg(0x90, 60, 1), 0);
        ASSERT_EQ(t.Count(), 4);
        EXPECT_TRUE(t.GetEvent(3)->IsMeta(0x2F));
        EXPECT_EQ(t.GetEvent(3)->Tick, 100);
        EXPECT_EQ(t.GetEvent(2)->Tick, 100);
        // At the tick of the end of track: before it, after the others there.
        t.InsertEvent(100, Msg(0x90, 61, 1), 0);
        EXPECT_EQ(t.GetEvent(3)->Data1, 61);
        EXPECT_TRUE(t.GetEvent(4)->IsMeta(0x2F));
        // After this the records are: port, name, controller at 50, notes 60 and 61 at 100, end of
        // track at 100.
        t.InsertEvent(50, Msg(0xB0, 7, 1), 0);
        EXPECT_EQ(t.GetEvent(2)->Status, 0xB0);

        EXPECT_EQ(t.FindEventAt(100, 0), 3);
        EXPECT_EQ(t.FindEventAt(100, 1), 5);
        EXPECT_EQ(t.FindEventAt(60, 0), 3);
        EXPECT_EQ(t.FindEventAt(60, 1), 3);
        EXPECT_EQ(t.FindEventAt(101, 1), -1);
        EXPECT_EQ(t.GetEvent(-1), nullptr);
        EXPECT_EQ(t.GetEvent(t.Count()), nullptr);
        // GetEvent answers an index out of range with nullptr, while DeleteEvent raises
        // EMidiError.
        EXPECT_THROW(t.DeleteEvent(t.Count()), EMidiError);
        EXPECT_EQ(t.IndexOfEvent(t.GetEvent(2)), 2);
    }

    TEST(MidiTrackStream, NoteOffsLinkInnermostFirstAndStayEqualToAFullRelink)
    {
        TMidiTrackStream t;
        t.Init();
        // Note-ons at 10, 11 and 12 sit at indices 2..4 and the offs at 20..22 at 5..7, so the
        // latest open note takes the first off.
        for (int i = 0; i < 3; ++i)
            t.InsertEvent(10 + i, Msg(0x90, 60, 100), 0);
        for (int i = 0; i < 3; ++i)
            t.InsertEvent(20 + i, Msg(0x80, 60, 0), 0);
        // Records 2..4 are the note-ons, 5..7 the note-offs.
        EXPECT_EQ(t.GetEvent(4)->Partner, 5);
        EXPECT_EQ(t.GetEvent(3)->Partner, 6);
        EXPECT_EQ(t.GetEvent(2)->Partner, 7);
        EXPECT_EQ(t.GetEvent(7)->Partner, 2);

        // A sixth open note of one key stays unlinked.
        TMidiTrackStream six;
        six.Init();
        for (int i = 0; i < 6; ++i)
            six.InsertEvent(i, Msg(0x90, 40, 100), 0);
        for (int i = 0; i < 6; ++i)
            six.InsertEvent(10 + i, Msg(0x90, 40, 0), 0);
        EXPECT_EQ(six.GetEvent(2 + 5)->Partner, NoPartner);

        // Insertions anywhere (every other one at or just after the last
        // tick, as a build appends) and deletions keep the links a full pass
        // gives; a record goes in behind every other one of its tick.
        std::mt19937 rng(7);
        TMidiTrackStream r;
        r.Init();
        for (int step = 0; step < 2000; ++step) {
            // Odd steps use a tick anywhere in 0..499; even steps use about step/4, which only
            // grows, like an append.
            const int32_t tick = step % 2 ? int32_t(rng() % 500) : int32_t(step / 4 + rng() % 3);
            const uint8_t key = uint8_t(60 + rng() % 3);
            const uint8_t kind = rng() % 5;
            int notLater = 0;
            // Counts the records other than the end of track whose tick is at most the new tick:
            // the index an insertion must return to go behind every record of its tick.
            for (int i = 0; i < r.Count() - 1; ++i)
                notLater += r.GetEvent(i)->Tick <= tick;
            // Kind 4 deletes a random record other than the end of track once there are more than
            // three; kind 3 inserts a controller; kinds 0, 1 and 2 insert a note-off, a note-on
            // and a note-on at velocity 0.
            if (kind == 4 && r.Count() > 3)
                r.DeleteEvent(int(rng() % uint32_t(r.Count() - 1)));
            else if (kind == 3)
                ASSERT_EQ(r.InsertEvent(tick, Msg(0xB0, 7, 1), 0), notLater) << "step " << step;
            else
                ASSERT_EQ(r.InsertEvent(tick, Msg(kind == 0 ? 0x80 : 0x90, key, kind == 2 ? 0 : 90), 0), notLater)
                    << "step " << step;
            // Every 97th step and the last, the links held so far must equal those of a full
            // relink.
            if (step % 97 == 0 || step == 1999) {
                const auto incremental = Partners(r);
                r.LinkNoteOffs();
                ASSERT_EQ(incremental, Partners(r)) << "step " << step;
            }
        }
    }

    TEST(MidiTrackStream, CursorsFollowRecordsThatMove)
    {
        TMidiTrackStream t;
        t.Init();
        // The notes 60..64 land at ticks 0, 10, 20, 30 and 40, indices 2..6, with the end of track
        // at 7.
        for (int i = 0; i < 5; ++i)
            t.InsertEvent(10 * i, Msg(0x90, uint8_t(60 + i), 1), 0);
        TTrackCursor cursor;
        t.AttachCursor(&cursor);
        cursor.Index = 4; // the note at tick 20 is next
        const TMidiEventRecord* next = t.GetEvent(4);
        ASSERT_EQ(next->Tick, 20);
        t.InsertEvent(5, Msg(0xB0, 1, 1), 0); // behind the player: skipped
        EXPECT_EQ(cursor.Index, 5);
        EXPECT_EQ(t.GetEvent(cursor.Index)->Tick, 20);
        t.InsertEvent(15, Msg(0xB0, 2, 1), 0); // just at the cursor: still to play
        EXPECT_EQ(cursor.Index, 5);
        EXPECT_EQ(t.GetEvent(cursor.Index)->Tick, 15);
        // Deleting the port meta at index 0, before the cursor, moves the cursor down from 5 to 4.
        t.DeleteEvent(0);
        EXPECT_EQ(cursor.Index, 4);
        t.DetachCursor(&cursor);
        EXPECT_EQ(cursor.Owner, nullptr);
    }

    TEST(MidiTrackStream, NamesChannelsPatchesAndPan)
    {
        TMidiTrackStream t;
        t.Init();
        t.SetTrackName("Melodie");
        EXPECT_EQ(t.GetTrackName(), "Melodie");
        t.InsertMarker(0, 7);
        t.InsertEvent(0, Msg(0xC0, 3, 0), 0);
        t.InsertEvent(5, Msg(0x90, 60, 100), 0);
        t.InsertEvent(9, Msg(0xC0, 4, 0), 0);
        // The channel goes into the note's status (90 becomes 95), while the marker at index 2
        // keeps its status.
        t.SetChannel(5);
        EXPECT_EQ(t.GetEvent(t.FindEventAt(5, 0))->Status, 0x95);
        EXPECT_EQ(t.GetEvent(2)->Status, MarkerStatus);
        // Only the program change at tick 0, before the first note, takes patch 9; the one at tick
        // 9 keeps program 4.
        t.SetPatch(9);
        EXPECT_EQ(t.GetEvent(3)->Data1, 9); // before the first note
        EXPECT_EQ(t.GetEvent(t.FindEventAt(9, 0))->Data1, 4); // after it: kept
        const int before = t.Count();
        t.SetPan(63); // the initial value: nothing to do
        EXPECT_EQ(t.Count(), before);
        // A pan other than 63 adds controller 10 on channel 5 at tick 0.
        t.SetPan(20);
        EXPECT_EQ(t.Count(), before + 1);
        const auto* pan = t.GetEvent(t.FindEventAt(0, 1));
        EXPECT_EQ(pan->Status, 0xB5);
        EXPECT_EQ(pan->Data1, 10);
        EXPECT_EQ(pan->Data2, 20);

        TMidiTrackStream fresh;
        fresh.Init();
        fresh.SetPatch(0);
        // A fresh track stays at its three records when set to patch 0.
        EXPECT_EQ(fresh.Count(), 3);
    }

    TEST(MidiTrackStream, RemovingNonMetaEventsKeepsTheMetaEvents)
    {
        TMidiTrackStream t;
        t.Init();
        t.InsertEvent(0, Msg(0x90, 60, 100), 0);
        const uint8_t tempo[] = { 7, 0xA1, 0x20 };
        t.InsertMetaEvent(30, 0x51, 3, tempo);
        t.InsertEvent(40, Msg(0x80, 60, 0), 0);
        // Left are port, name, tempo and end of track; the tempo moves from index 3 to 2.
        t.RemoveNonMetaEvents();
        ASSERT_EQ(t.Count(), 4);
        for (int i = 0; i < t.Count(); ++i)
            EXPECT_EQ(t.GetEvent(i)->Status, 0xFF);
        EXPECT_EQ(t.GetEvent(2)->Tick, 30); // moved down into the gap
        EXPECT_TRUE(t.GetEvent(3)->IsMeta(0x2F));
        EXPECT_EQ(t.GetTrackName(), "");
    }

    TEST(MidiTrackStream, CapacityIsFixed)
    {
        // Capacity 4: Init's three records and one note fill it, so the second note raises
        // EVirtualMemory.
        TMidiTrackStream t(4);
        t.Init();
        t.InsertEvent(0, Msg(0x90, 60, 1), 0);
        try {
            t.InsertEvent(0, Msg(0x90, 61, 1), 0);
            FAIL() << "no exception";
        } catch (const EVirtualMemory& e) {
            EXPECT_STREQ(e.what(), "Size exceeds capacity");
        }
    }

    TEST(MidiData, HeaderTracksAndLongSysexRoundTrip)
    {
        // A header of length 8 keeps its two extra bytes.
        const auto file = Smf({ { 0x00, 0xFF, 0x2F, 0x00 } }, 0, 480, { 0xAB, 0xCD });
        TMidiData data;
        data.LoadFromBytes(file.data(), file.size());
        EXPECT_EQ(data.PPQN(), 480);
        EXPECT_EQ(data.Format(), 0);
        EXPECT_EQ(Hex(data.ExtraHeaderBytes()), "AB CD");
        EXPECT_EQ(data.SaveToBytes(), file);
        EXPECT_FALSE(data.Modified());

        // More than 65 534 bytes of sysex survive.
        TMidiData big;
        big.AddTrack(0);
        // The sysex holds 70000 bytes, more than 16 bits count; Smf cannot hold such a body, so
        // the file comes from SaveToBytes.
        std::vector<uint8_t> sysex(70000, 0x11);
        sysex.back() = 0xF7;
        big.GetTrack(0)->InsertEvent(0, TEventData { 0xF0, 0, 0, sysex.data() }, uint32_t(sysex.size()));
        const auto bytes = big.SaveToBytes();
        TMidiData back;
        back.LoadFromBytes(bytes.data(), bytes.size());
        const auto* e = back.GetTrack(0)->GetEvent(2);
        ASSERT_EQ(e->Status, 0xF0);
        EXPECT_EQ(e->DataLength, 70000u);
        EXPECT_EQ(e->Data, sysex);

        // A gap longer than 28 bits of delta time cannot be written.
        TMidiData far;
        far.AddTrack(0);
        // Tick 0x10000000 needs 29 bits, more than the 28 a delta time of four bytes holds, so
        // saving raises EMidiTrackStream.
        far.GetTrack(0)->InsertEvent(0x10000000, { 0x90, 60, 1, nullptr }, 0);
        EXPECT_THROW(far.SaveToBytes(), EMidiTrackStream);

        // Tracks: 0 is added first when needed; deleting inside renews.
        TMidiData tracks;
        EXPECT_TRUE(tracks.AddTrack(1));
        EXPECT_EQ(tracks.GetTrackCount(), 2);
        tracks.GetTrack(0)->SetTrackName("x");
        // Deleting track 0 of two leaves two tracks with a new, unnamed track 0; deleting the last
        // track removes it.
        tracks.DeleteTrack(0);
        EXPECT_EQ(tracks.GetTrackCount(), 2);
        EXPECT_EQ(tracks.GetTrack(0)->GetTrackName(), "");
        tracks.DeleteTrack(1);
        EXPECT_EQ(tracks.GetTrackCount(), 1);
        EXPECT_EQ(tracks.GetTrack(5), nullptr);
    }

    TEST(MidiData, LoadingTakesProgramChannelNameAndAddsTheEndOfTrack)
    {
        // Running status across a meta event, a name from meta 01, no end.
        const auto file = Smf({ { 0x00, 0xFF, 0x01, 0x01, 'A', 0x00, 0x93, 0x3C, 0x40, 0x00, 0xFF, 0x02, 0x00, 0x05,
            0x3E, 0x40, 0x00, 0xC3, 0x07, 0x00, 0xC3, 0x08 } });
        TMidiData data;
        data.LoadFromBytes(file.data(), file.size());
        const TMidiTrackStream& t = *data.GetTrack(0);
        EXPECT_EQ(t.GetTrackName(), "A");
        EXPECT_EQ(t.Channel(), 3);
        EXPECT_EQ(t.Program(), 7);
        ASSERT_EQ(t.Count(), 7);
        EXPECT_EQ(t.GetEvent(3)->Status, 0x93);
        EXPECT_EQ(t.GetEvent(3)->Data1, 0x3E);
        EXPECT_TRUE(t.GetEvent(6)->IsMeta(0x2F));
        EXPECT_EQ(t.GetEvent(6)->Tick, 5);

        // A data byte with its top bit set keeps seven bits, so that running
        // status cannot mistake it for a status when the file is written.
        const auto odd = Smf({ { 0x00, 0x90, 0x3C, 0xC0, 0x00, 0x90, 0xBE, 0x40 } });
        TMidiData bad;
        bad.LoadFromBytes(odd.data(), odd.size());
        EXPECT_EQ(bad.GetTrack(0)->GetEvent(0)->Data2, 0x40);
        EXPECT_EQ(bad.GetTrack(0)->GetEvent(1)->Data1, 0x3E);
        const auto written = bad.SaveToBytes();
        TMidiData again;
        again.LoadFromBytes(written.data(), written.size());
        EXPECT_EQ(again.SaveToBytes(), written);
    }

    TEST(MidiData, MalformedFilesRaiseAndLeaveTheDataEmpty)
    {
        const auto good = Smf({ { 0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00 } });
        auto chunkTooLong = good;
        // Byte 21 is the low byte of the track length, raised to 64 while the body holds 8 bytes;
        // byte 14 is the first letter of MTrk; byte 7 is the header length.
        chunkTooLong[21] = 0x40;
        auto wrongId = good;
        wrongId[14] = 'X';
        auto headerLength4 = good;
        headerLength4[7] = 4;
        const struct {
            const char* Name;
            std::vector<uint8_t> Bytes;
            const char* Message;
        } cases[] = {
            { "empty", {}, "Invalid MIDI file ID" },
            { "not MIDI", { 'R', 'I', 'F', 'F', 0, 0, 0, 0 }, "Invalid MIDI file ID" },
            { "truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10), nullptr },
            { "header length 4", headerLength4, "Invalid MIDI header size" },
            { "chunk length past the end", chunkTooLong, nullptr },
            { "missing track", std::vector<uint8_t>(good.begin(), good.begin() + 14), nullptr },
            { "wrong chunk id", wrongId, "Ung\xFCltige track start ID" },
            { "five-byte quantity", Smf({ { 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40 } }), nullptr },
            { "meta length past the chunk", Smf({ { 0x00, 0xFF, 0x01, 0x09, 'a' } }), nullptr },
            { "sysex length past the chunk", Smf({ { 0x00, 0xF0, 0x7F, 0x01 } }), nullptr },
            { "running status at the start", Smf({ { 0x00, 0x3C, 0x40 } }), "Error in Running Status" },
            { "unfinished sysex", Smf({ { 0x00, 0xF0, 0x01, 0x43, 0x00, 0x90, 0x3C, 0x40 } }), "Error in Sysex" },
            { "sysex unfinished at the end", Smf({ { 0x00, 0xF0, 0x01, 0x43 } }), "Error in Sysex" },
            { "channel message cut short", Smf({ { 0x00, 0x90, 0x3C } }), nullptr },
        };
        // Every case must raise EMidiError; where Message is null any text passes. Afterwards the
        // data must hold no tracks, PPQN 180 and be inactive, even though it held a track before
        // loading.
        for (const auto& c : cases) {
            TMidiData data;
            data.AddTrack(0);
            try {
                data.LoadFromBytes(c.Bytes.data(), c.Bytes.size());
                ADD_FAILURE() << c.Name << ": no exception";
            } catch (const EMidiError& e) {
                if (c.Message) {
                    EXPECT_STREQ(e.what(), c.Message) << c.Name;
                }
            }
            EXPECT_EQ(data.GetTrackCount(), 0) << c.Name;
            EXPECT_EQ(data.PPQN(), 180) << c.Name;
            EXPECT_FALSE(data.Active()) << c.Name;
        }
    }

    TEST(MidiData, RiffFilesLoadFromTheirDataChunk)
    {
        TMidiData source;
        source.AddTrack(0);
        source.GetTrack(0)->InsertEvent(0, Msg(0x90, 60, 100), 0);
        source.GetTrack(0)->InsertEvent(96, Msg(0x80, 60, 0), 0);
        const auto smf = source.SaveToBytes();
        // The RIFF form holds RMID, a LIST chunk of four bytes and a data chunk with a
        // little-endian length, then the SMF, padded to an even size; the RIFF size is written
        // last, once the total is known.
        std::vector<uint8_t> riff { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 4, 0, 0, 0,
            'I', 'N', 'F', 'O', 'd', 'a', 't', 'a' };
        for (int shift = 0; shift < 32; shift += 8)
            riff.push_back(uint8_t(smf.size() >> shift));
        riff.insert(riff.end(), smf.begin(), smf.end());
        if (smf.size() % 2)
            riff.push_back(0);
        const uint32_t riffSize = uint32_t(riff.size() - 8);
        for (int i = 0; i < 4; ++i)
            riff[size_t(4 + i)] = uint8_t(riffSize >> (8 * i));

        // The directory name holds a dot, yet the expected name keeps it and only song.rmi turns
        // into song.MID.
        const auto dir = ScratchDir("riff") / "a.b";
        std::filesystem::create_directories(dir);
        WriteBytes(dir / "song.rmi", riff);
        TMidiData data;
        data.SetFileName((dir / "song.rmi").string());
        data.SetActive(true);
        EXPECT_TRUE(data.LoadedFromRiff());
        EXPECT_EQ(data.FileName(), (dir / "song.MID").string());
        EXPECT_EQ(data.SaveToBytes(), smf);

        // Without a "data" chunk the walker says so and the data stays empty.
        std::vector<uint8_t> noData(riff.begin(), riff.begin() + 24);
        noData[4] = 16;
        noData[5] = noData[6] = noData[7] = 0;
        WriteBytes(dir / "bad.riff", noData);
        data.SetFileName((dir / "bad.riff").string());
        try {
            data.LoadFromFile();
            FAIL() << "no exception";
        } catch (const ERiffError& e) {
            EXPECT_STREQ(e.what(), "Unable to descend into data");
        }
        EXPECT_EQ(data.GetTrackCount(), 0);
        data.SetFileName((dir / "missing.mid").string());
        EXPECT_THROW(data.LoadFromFile(), EMidiError);
    }

    TEST(MidiData, TestFilesLoadOrRaiseAndRoundTripAgainstMido)
    {
        MVD_REQUIRE_TESTDATA("midi");
        const std::string python = MidoPython();
        const auto scratch = ScratchDir("roundtrip");
        int compared = 0;
        // Each .mid in the test data either raises and leaves no tracks or loads; the empty,
        // non-MIDI and truncated test files must raise. Loaded files are saved to the scratch
        // directory and their dump compared with the original's when python is found.
        for (const auto& entry : std::filesystem::directory_iterator(TestDataDir() / "midi")) {
            if (entry.path().extension() != ".mid")
                continue;
            const std::string name = entry.path().filename().string();
            TMidiData data;
            data.SetFileName(entry.path().string());
            try {
                data.LoadFromFile();
            } catch (const EMidiError&) {
                EXPECT_EQ(data.GetTrackCount(), 0) << name;
                continue;
            }
            EXPECT_NE(name, "test-empty-file.mid");
            EXPECT_NE(name, "test-not-a-midi-file.mid");
            EXPECT_NE(name, "test-corrupt-file-missing-byte.mid");
            const auto out = scratch / name;
            data.SetFileName(out.string());
            data.SaveToFile();
            if (python.empty())
                continue;
            const std::string original = MidoDump(python, entry.path(), true);
            if (original.empty())
                continue;
            EXPECT_EQ(MidoDump(python, out), original) << name;
            ++compared;
        }
        if (python.empty())
            GTEST_SKIP() << "python3 with mido not found; round trips not compared";
        // More than 40 files must have been compared, so a missing library cannot pass the test
        // unnoticed.
        EXPECT_GT(compared, 40);
    }

    TEST(MidiData, BuiltFilesReadInMido)
    {
        const std::string python = MidoPython();
        if (python.empty())
            GTEST_SKIP() << "python3 with mido not found";
        // Track 0 is added first, with its port, empty name and end of track; the marker at 1300
        // is not written; the velocity-0 note-on stays a note_on; data bytes 00 40 are the bend
        // centre 8192, shown as pitch 0; the end of track follows the last event at 1300.
        TMidiData data;
        data.SetPPQN(1000);
        data.AddTrack(1);
        auto& t = *data.GetTrack(1);
        t.SetTrackName("Stimme");
        t.InsertEvent(0, Msg(0xC2, 5, 0), 0);
        t.InsertEvent(0, Msg(0x92, 60, 90), 0);
        t.InsertEvent(0, Msg(0x92, 64, 90), 0);
        t.InsertEvent(500, Msg(0xE2, 0, 64), 0);
        t.InsertEvent(1000, Msg(0x82, 60, 0), 0);
        t.InsertEvent(1000, Msg(0x92, 64, 0), 0);
        const uint8_t sysex[] = { 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
        t.InsertEvent(1200, TEventData { 0xF0, 0, 0, sysex }, 5);
        t.InsertEvent(1300, Msg(0xB2, 64, 127), 0);
        t.InsertMarker(1300, 99);
        const auto file = ScratchDir("built") / "built.mid";
        data.SetFileName(file.string());
        data.SaveToFile();
        EXPECT_EQ(MidoDump(python, file),
            "type 1 ticks 1000 tracks 2\n"
            "track 0\n"
            "0 MetaMessage('midi_port', port=0, time=0)\n"
            "0 MetaMessage('track_name', name='', time=0)\n"
            "0 MetaMessage('end_of_track', time=0)\n"
            "track 1\n"
            "0 MetaMessage('midi_port', port=0, time=0)\n"
            "0 MetaMessage('track_name', name='Stimme', time=0)\n"
            "0 program_change channel=2 program=5 time=0\n"
            "0 note_on channel=2 note=60 velocity=90 time=0\n"
            "0 note_on channel=2 note=64 velocity=90 time=0\n"
            "500 pitchwheel channel=2 pitch=0 time=0\n"
            "1000 note_off channel=2 note=60 velocity=0 time=0\n"
            "1000 note_on channel=2 note=64 velocity=0 time=0\n"
            "1200 sysex data=(126,127,9,1) time=0\n"
            "1300 control_change channel=2 control=64 value=127 time=0\n"
            "1300 MetaMessage('end_of_track', time=0)\n");
    }

} // namespace
} // namespace mvd::test
