// The structure and every event of a Standard MIDI File as rows of three
// cells (time stamp, event, detail) for the analysis window and the tools.
// Rows are kept as small records and worded on demand, so a file of a
// million events is listed without building a million texts. No Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TMidiAnalysisRow {
    enum TKind : uint8_t { Text, Event };
    TKind Kind = Text;
    uint8_t Status = 0; // the byte read as status, or the data byte under running status
    uint8_t Channel = 0; // 0..15
    uint8_t D1 = 0;
    uint8_t D2 = 0;
    uint8_t High = 0; // highest and lowest note-on key of the track so far
    uint8_t Low = 0;
    uint32_t Number = 0; // event number within the track
    uint32_t Delta = 0;
    uint32_t Value = 0; // sysex length, meta type
    int64_t Sum = 0;
    uint32_t TextIndex = 0; // Text rows: first of their two texts
};

struct TMidiAnalysis {
    std::vector<TMidiAnalysisRow> Rows; // the header row first
    std::vector<std::string> Texts; // UTF-8
    std::string FileType; // "File-Typ: " + format once read
    std::string Message; // what the window shows in a message box, UTF-8
    bool Error = false;
    int64_t Events = 0;
    int Tracks = 0;

    size_t RowCount() const { return Rows.size(); }
    // The three cells of a row, UTF-8.
    std::array<std::string, 3> Cells(size_t row) const;
    // "Eventzahl: n" and "Trackzahl: n" when the analysis found no error,
    // else empty.
    std::string EventLabel() const;
    std::string TrackLabel() const;
};

TMidiAnalysis AnalyseMidiBytes(const uint8_t* data, size_t size, const std::string& fileName);
// Only the header row when the file does not exist.
TMidiAnalysis AnalyseMidiFile(const std::string& path);

} // namespace mvd
