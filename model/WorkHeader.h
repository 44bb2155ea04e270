// The work header: titles, dates, view and playback settings, the font
// table, the file-format version and the element id counter.
#pragma once

#include "FontRec.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

constexpr uint8_t CurrentWorkFileVersion = 19;
inline constexpr const char* AnonymousWorkPath = "ANONYMUS";

struct TViewSettings {
    int16_t Zoom = 100;                     // percent, 30..450
    std::array<uint8_t, 4> Switches{};      // slur control points, line limits, invisible notes, coloured margin lines
    uint8_t Byte = 0;
    std::array<uint8_t, 33> Further{};
};

struct TWorkHeader {
    std::string Title;        // at most 40 characters
    std::string Composer;
    std::string Arranger;
    std::string Setter;
    int32_t DateCreated = 0;  // day number
    int32_t DateSaved = 0;    // day number
    std::string Number;       // at most 34
    std::string Instrumentation; // zero-terminated, 144 bytes
    std::string Comment;      // zero-terminated, 162 bytes
    std::string MusicFont;    // at most 27
    std::array<uint16_t, 6> FixedWords{};
    uint16_t LayoutCount = 0;
    uint16_t VoiceCount = 0;
    uint16_t DisplayValue1 = 10;
    uint16_t DisplayValue2 = 5;
    std::array<uint8_t, 31> ViewBlock{};  // last four bytes: concept view vertical scroll position
    std::array<int32_t, 2> ViewPositions{};
    uint8_t PercussionCount = 0;
    std::array<uint8_t, 40> PercussionEntries{};
    uint8_t BarNumbering = 0; // 0 classic, 1 continuous
    uint8_t FollowPlayedNote = 0;
    uint8_t AlwaysPlayCurrentVoice = 0;
    uint8_t PlayRepeats = 0;
    uint8_t WriteProtected = 0;
    std::array<uint8_t, 2> HeaderBytesA{};
    std::array<uint16_t, 2> HeaderValuesA{};
    std::array<uint8_t, 3> HeaderBytesB{};
    uint8_t RememberDialogPages = 0; // the program setting as stored with the work
    uint8_t ReservedByte = 0; // 1: a new voice hides the voices shown so far in the concept view
    std::array<uint8_t, 100> Reserved100{};
    uint8_t AccidentalsRestOfBar = 0;
    int32_t ReservedLong1 = 0;
    int32_t ReservedLong2 = 0;
    std::array<uint8_t, 3> HeaderBytesC{};
    uint8_t WorkType = 0;     // 0 ensemble, 1 collection
    uint8_t LayoutCountByte = 0;
    uint8_t LayoutCountHigh = 0;
    uint8_t VoiceCountByte = 0;
    int32_t HeaderValue32 = 0;
    uint16_t SaveCounter = 0;
    int16_t SettingsValue1 = 0;
    int16_t SettingsValue2 = 0;
    std::array<int16_t, 70> HeaderValues{};
    TViewSettings ViewSettings;
    uint8_t SubVersion = 0;
    uint8_t CursorVoice = 0;
    uint8_t LastLayout = 0;
    uint8_t CursorElement = 0;
    int16_t CursorBar = 0;
    uint8_t WorkFileVersion = CurrentWorkFileVersion;
    uint16_t FontCount = 0;
    uint8_t MovementStartRepeats = 0;
    std::string FilePath = AnonymousWorkPath; // at most 250
    std::vector<TFontTableEntry> FontTable;
    uint32_t ChecksumBaseline = 0;
    int32_t NextElementId = 0;
};

} // namespace mvd
