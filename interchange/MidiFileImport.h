// Standard MIDI Files read into voices: the examination that finds what a
// file holds (format, tracks, names, lowest notes, metre and key lists) and
// the import of one track or channel into a voice, with notes quantised,
// spread over up to four layers, split into tied values and spelt by key.
// The whole file is read into memory and walked with TByteCursor, each track
// strictly inside its chunk. No Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mvd {

// The per-track fields hold this many tracks; a file announcing more is
// refused.
constexpr int MidiImportMaxTracks = 41;
// No lowest note on a channel.
constexpr int32_t MidiNoLowestNote = 65535;
// The channel of General MIDI percussion (channel 10, counted from 0).
constexpr int MidiPercussionChannel = 9;
// The clef of a percussion voice.
constexpr int MidiPercussionClef = 12;
// A key field holding this says the file states no key at its start.
constexpr int MidiNoKey = 10;
// A voice grows to at most this many bars. A track needing more ends where
// its next event lies beyond them, found before any bar of the time up to it
// is built; the import's report counts the notes cut short or left out.
constexpr int MidiImportMaxBars = 9999;
// One file's import builds at most this many elements (notes, rests, ties
// and signs), shared out evenly over the voices chosen: as many as a large
// work holds (200 voices of 500 bars), whatever a file of a few kilobytes
// holding keys over thousands of bars asks for. A voice whose share runs
// out ends there; the import's report counts the notes cut short or left
// out.
constexpr int64_t MidiImportMaxElements = 3000000;

// Told now and then while a track is read in how far it has come (0..999
// per mille); false stops the import.
using TMidiTrackProgress = std::function<bool(int perMille)>;

// A tempo event of the file: its tick and microseconds per quarter.
struct TMidiTempoRecord {
    int64_t Tick = 0;
    int64_t MicrosecondsPerQuarter = 500000;
    bool operator==(const TMidiTempoRecord&) const = default;
};

// Quarters per minute of a file without a tempo event at its start.
constexpr int MidiDefaultTempo = 120;

struct Tmidifileinfostruk {
    std::string FileName;
    int TrackCount = 0;
    int Format = 0;
    int Division = 32;
    int LeadInRestValue = 32; // model units, whole = 128
    int LeadInTicks = 0;
    int LeadInMode = 0; // 0 none, 1 rest value, 2 ticks
    std::array<uint8_t, MidiImportMaxTracks> Polyphony{};
    std::array<int32_t, MidiImportMaxTracks> SplitPoint{}; // MIDI key from which notes go up; 0 none
    int Key = MidiNoKey;
    std::string ErrorText;
    int SmallestValue = 2; // 0 quarter .. 5 hundred-twenty-eighth
    int MetreNumerator = 0;
    int MetreDenominator = 0;
    int MetreSymbol = 0; // 0 numbers, 1 common time, 2 alla breve
    std::array<std::string, MidiImportMaxTracks> InstrumentNames;
    std::array<std::string, MidiImportMaxTracks> TrackNames;
    std::array<uint8_t, MidiImportMaxTracks> Selected{};
    std::array<uint8_t, MidiImportMaxTracks> VoiceIndex{};
    std::array<uint8_t, MidiImportMaxTracks> Clef{};
    std::array<std::array<int32_t, 16>, MidiImportMaxTracks> LowestNote{};
    // Per track, the first program it gives a channel other than the
    // percussion channel 10; -1 none.
    std::array<int16_t, MidiImportMaxTracks> Programs{};
    int FormatSet = 0; // 0 "Set 1" .. 4 "Transkription"; -1 none
    // Every tempo event of every track, in tick order.
    std::vector<TMidiTempoRecord> Tempos;

    Tmidifileinfostruk() { ClearTracks(); }
    // Empties every field but the file name (see ReadMidiFileInfo).
    void Clear();
    void ClearTracks();
};

struct TMidiMetreRecord {
    int Numerator = 4;
    int Denominator = 4;
    int64_t Bar = 0;
    bool operator==(const TMidiMetreRecord&) const = default;
};

struct TMidiKeyRecord {
    int Key = 0;
    int64_t Bar = 0;
    bool operator==(const TMidiKeyRecord&) const = default;
};

// The file's bytes; false when it cannot be read, with the reason naming
// the file in problem when given (a folder, pipe or device is refused
// before anything is read; Windows-1252). Never throws.
bool ReadMidiFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* problem = nullptr);

// True for a header of format 0 or 1 (stored in the record). The error text
// says why not; a file that cannot be opened says so at once, a folder,
// pipe or device in the error text.
bool CheckMidiFile(const std::string& path, Tmidifileinfostruk& info);
bool CheckMidiBytes(const uint8_t* data, size_t size, Tmidifileinfostruk& info);

// Clears the record (file name kept) and reads header and tracks into it
// and the two lists. False with the error text set.
bool ReadMidiFileInfo(const std::string& path, Tmidifileinfostruk& info, std::vector<TMidiMetreRecord>& metres,
    std::vector<TMidiKeyRecord>& keys);
bool ReadMidiInfoBytes(const uint8_t* data, size_t size, Tmidifileinfostruk& info,
    std::vector<TMidiMetreRecord>& metres, std::vector<TMidiKeyRecord>& keys);

// Reads the track (format 1; its index counts "MTrk" chunks from 0) or the
// channel of the only track (format 0, channel 0..15) into the voice of the
// active work, which gets bars appended. part 0 takes the notes from the
// split point up, part 1 the rest. A format-1 track whose drums come apart
// (MidiDrumsApart) is read twice: with channel -1 for its other channels,
// with channel 9 for its drums as a percussion voice. False when the file
// or track cannot be read or the progress said to stop; the voice may then
// hold bars already built.
bool ImportMidiTrack(int voice, const std::string& path, int track, int channel, int part,
    const std::vector<TMidiKeyRecord>& keys, const std::vector<TMidiMetreRecord>& metres,
    const Tmidifileinfostruk& info, const TMidiTrackProgress& progress = {});
bool ImportMidiTrackBytes(int voice, const uint8_t* data, size_t size, int track, int channel, int part,
    const std::vector<TMidiKeyRecord>& keys, const std::vector<TMidiMetreRecord>& metres,
    const Tmidifileinfostruk& info, const TMidiTrackProgress& progress = {});

// The clef a track (format 1, channel -1) or a channel of the only track
// (format 0) comes in with: the percussion clef for the drums of channel
// 10 (a track of drums alone), the bass clef for a lowest note of 40 or
// lower (drums beside other channels not counted), else the treble clef.
// A percussion voice keeps the file's drum keys through the work's
// percussion table.
int MidiStartClef(const Tmidifileinfostruk& info, int track, int channel);

// Whether a format-1 track plays drums on channel 10 beside other channels:
// the drums then come in as a percussion voice of their own, after the
// voice (or the two split voices) of the other channels.
bool MidiDrumsApart(const Tmidifileinfostruk& info, int track);

// The voices the tracks or channels the record chooses make (at least one).
int MidiImportVoiceCount(const Tmidifileinfostruk& info);

// The note value code (2 whole .. 9 hundred-twenty-eighth, 1 breve), the dot
// field (0, or 4 + dots) and what is left of the length. Rests take no dots.
struct TSplitValue {
    int Code = 0;
    int Dots = 0;
    int Rest = 0;
};
TSplitValue SplitDurationToValue(int length, bool rest);
// Units of the beat of a denominator.
int BeatLengthOfDenominator(int d);

} // namespace mvd
