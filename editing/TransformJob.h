// The request of a transposition or tablature transcription: one record
// that the dialogs fill and the engines carry out. Field order and widths
// follow the stored job record.
#pragma once

#include "FormatSet.h"

#include <array>
#include <cstdint>
#include <functional>

namespace mvd {

struct TTransformJob {
    uint8_t Kind = 0;                // 0 by key, 1 by interval (informational)
    int32_t FirstBar = 0;            // counted from 1
    int32_t LastBar = 0;             // counted from 1
    int32_t SourceVoice = 0;
    int32_t TargetVoice = 0;         // -1: a new voice
    int32_t TargetStartBar = 0;      // counted from 1
    int32_t IntervalSize = 0;        // 1 prime ... 9 ninth; the sign is ignored
    int32_t IntervalQuality = 0;     // 1 major, 2 minor, 3 augmented, 4 diminished, 5 perfect
    int32_t Direction = 0;           // 1 up, 2 down
    uint8_t Octave = 0;
    int32_t Clef = -1;               // TClefCode for the target bars, -1 keeps them
    int8_t SourceKey = 0;            // key + 8
    int8_t TargetKey = 0;            // key + 8; 0 or less: by interval
    uint8_t ContentMask = 0;         // bit 7 notes ... bit 1 hairpins and dynamics
    uint8_t TargetMode = 0;          // 0 new voice, 1 in place, 2 into a voice, 3 appended
    uint8_t RangeMode = 0;           // 0 selection, 1 whole voice, 2 first to last bar
    uint8_t AutoFormat = 0;
    int32_t FormatSetChoice = 0;
    std::array<uint8_t, 72> FormatSet{};
    uint16_t FormatSetWord = 0;
    uint8_t ChangeKeySignature = 0;
    uint8_t RestPlacement = 0;
    uint8_t LowestFretPlusOne = 0;
    uint8_t TablatureType = 0;
    uint8_t BackTranscription = 0;
    std::array<int32_t, 6> StringTunings{};
    std::array<int32_t, 6> StringTuningAlterations{};
    uint32_t TablatureFont = 0;
    int32_t ChordHeight = 0;
    uint8_t CarryOverMask = 0;
    std::array<uint8_t, 5> Accompaniment{};
    uint8_t AccompanimentExtra = 0;
    uint8_t BassForm = 0;
};

// The process-wide job, zero-filled at start-up; it keeps the last dialog's
// values between runs.
TTransformJob& TransformJob();

// Runs once in an engine after every check and question passed and before
// the first change: the command records its undo entry there and may create
// the target voice.
using TTransformStart = std::function<void(TTransformJob&)>;

// The job's format set with its word.
TFormatSet JobFormatSet(const TTransformJob& job);
// Copies the parameter set's format set the job chooses into the job.
void CopyChosenFormatSet(TTransformJob& job);

// The wait cursor for the length of an engine run.
class THourglassScope {
public:
    THourglassScope();
    ~THourglassScope();
    THourglassScope(const THourglassScope&) = delete;
    THourglassScope& operator=(const THourglassScope&) = delete;
};

// Content mask bits.
enum : uint8_t {
    ContentNotes = 0x80,
    ContentArticulation = 0x40,
    ContentChordSymbols = 0x20,
    ContentLetters = 0x10,
    ContentNumbers = 0x08,
    ContentFermatas = 0x04,
    ContentHairpins = 0x02,
};

} // namespace mvd
