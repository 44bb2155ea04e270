// Works built through model calls for the playback tests, the export of
// their playback data, and mido's strict reading of the written file.
#pragma once

#include "../../model/tests/ModelTestSupport.h"
#include "MidiSystem.h"
#include "MidiTestSupport.h"
#include "PlaybackBuild.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mvd::test {

// One message of mido's dump: its absolute tick, type and fields.
struct TMidoMessage {
    // ParseMidoDump reads the tick from the first word of a message line and stores it unchanged.
    long Tick = 0;
    std::string Type;
    std::map<std::string, std::string> Fields;
    // An absent field gives -1; std::stoi throws if the text does not begin with a number.
    int Int(const std::string& name) const
    {
        const auto it = Fields.find(name);
        return it == Fields.end() ? -1 : std::stoi(it->second);
    }
};

struct TMidoFile {
    std::string Header;
    std::vector<std::vector<TMidoMessage>> Tracks;
    // This is set only when a line beginning with "type " is read, and Export reports a file for
    // which it stays false.
    bool Read = false;

    // (tick, key, velocity) of the note messages of a track, note-offs
    // with velocity 0.
    std::vector<std::array<int, 3>> Notes(size_t track) const
    {
        std::vector<std::array<int, 3>> notes;
        // Tracks.at throws std::out_of_range for a track the dump does not have, rather than
        // reading past the end.
        for (const TMidoMessage& m : Tracks.at(track))
            if (m.Type == "note_on" || m.Type == "note_off")
                notes.push_back({ int(m.Tick), m.Int("note"), m.Type == "note_off" ? 0 : m.Int("velocity") });
        return notes;
    }
    std::vector<TMidoMessage> OfType(size_t track, const std::string& type) const
    {
        std::vector<TMidoMessage> found;
        for (const TMidoMessage& m : Tracks.at(track))
            if (m.Type == type)
                found.push_back(m);
        return found;
    }
};

// Lines are read in order: a "type " line is the header, a "track " line opens a new track, and
// every later line is one message of the most recent track. Lines before the first track, other
// than the header, are ignored.
inline TMidoFile ParseMidoDump(const std::string& dump)
{
    TMidoFile file;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("type ", 0) == 0) {
            file.Header = line;
            file.Read = true;
        } else if (line.rfind("track ", 0) == 0) {
            file.Tracks.emplace_back();
        } else if (!file.Tracks.empty()) {
            TMidoMessage m;
            // For "120 note_on channel=0 note=60 velocity=100 time=120", the tick is 120, the type
            // is note_on, and the words after it become the fields.
            const size_t space = line.find(' ');
            m.Tick = std::stol(line.substr(0, space));
            std::string rest = line.substr(space + 1);
            // Meta messages print as MetaMessage('type', field=value, ...).
            const std::string meta = "MetaMessage('";
            // For "0 MetaMessage('set_tempo', tempo=500000, time=0)", the type is set_tempo.
            // Commas and parentheses become spaces, so the remaining words split cleanly on '='.
            if (rest.rfind(meta, 0) == 0) {
                const size_t close = rest.find('\'', meta.size());
                m.Type = rest.substr(meta.size(), close - meta.size());
                rest = rest.substr(close + 1);
                for (char& c : rest)
                    if (c == ',' || c == ')')
                        c = ' ';
            }
            std::istringstream words(rest);
            // Meta messages already have their type set above; for plain messages the first word
            // is the type.
            if (m.Type.empty())
                words >> m.Type;
            std::string word;
            while (words >> word) {
                const size_t eq = word.find('=');
                if (eq == std::string::npos)
                    continue;
                std::string value = word.substr(eq + 1);
                // Surrounding single quotes are removed from a value, so name='Piano' is stored as
                // Piano.
                if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
                    value = value.substr(1, value.size() - 2);
                m.Fields[word.substr(0, eq)] = value;
            }
            file.Tracks.back().push_back(m);
        }
    }
    return file;
}

class PlaybackTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // An empty Python is what MVD_NEEDS_MIDO tests for when it decides to skip.
        Python = MidoPython();
    }

    // A played voice of bars in treble clef, C major.
    TVoice* PlayedVoice(const std::string& name, int bars, int program = 0, int numerator = 4, int denominator = 4)
    {
        TVoice* v = AddVoice(bars, numerator, denominator);
        v->Header.Name = name;
        v->Header.InstrumentName = "Instrument " + name;
        v->Header.PlaybackState = 1;
        v->Header.MidiProgram = uint8_t(program);
        v->Header.Volume = 100;
        for (int i = 0; i < bars; ++i)
            v->Bars[i]->Header.Key = 8;
        return v;
    }

    // Staff step 14 in the treble clef is middle C (key 60).
    static TScoreElement* Note(TBar* bar, int step, double position, int value = 4)
    {
        // The element kind is the staff step plus 5; the default value 4 is what the tests call
        // QuarterNote.
        return AddElement(bar, step + 5, position, value);
    }

    // Builds as the export does, saves and reads the file with mido.
    TMidoFile Export(const TPlaybackRequest& request = MidiExportRequest())
    {
        // Every call rebuilds from the model as it stands and writes a file named after the
        // current test. A test that loops over cases therefore overwrites the same file and checks
        // only the current case.
        EXPECT_TRUE(BuildPlaybackMidiData(System, request));
        const auto path = ScratchDir("playback") / (::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".mid"));
        EXPECT_TRUE(SaveMidiFile(System.MidiData2, path.string()));
        TMidoFile file = ParseMidoDump(MidoDump(Python, path));
        EXPECT_TRUE(file.Read) << "mido refuses " << path;
        return file;
    }

    std::string Python;
    TMidiSystem System;
};

// Expands to an unbraced if whose GTEST_SKIP returns from the test body, so it must stand as a
// statement of its own before anything that needs the dump.
#define MVD_NEEDS_MIDO()                                      \
    if (Python.empty())                                       \
    GTEST_SKIP() << "python3 with mido is not installed"

} // namespace mvd::test
