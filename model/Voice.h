// A voice: its header record, its bars, its per-layout offset overrides and
// its verse texts.
#pragma once

#include "Bar.h"
#include "ElementIndex.h"
#include "OwnedList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

// The bars of a voice; bars of buffer entries and other copies live in
// lists without a voice, which keep no places.
using TTakteListe = TPlacedList<TBar, TVoice, TBarPlacement>;

// The voice header in stored field order. Texts are Windows-1252 bytes;
// their capacities are those of the stored short strings.
struct TVoiceHeader {
    std::string Name;                  // at most 40 characters
    std::string Composer;              // at most 25
    uint8_t ComposerByte = 0;
    std::string Setter;                // at most 20
    uint8_t NotationKind = 0;          // 0..4
    uint8_t Volume = 0;
    uint8_t Pan = 0;
    std::array<int32_t, 2> Settings1{}; // stored as 16-bit
    int32_t DateCreated = 0;           // day number
    int32_t DateChanged = 0;           // day number
    std::string ShortName;             // at most 13
    int32_t RecordedBarCount = 0;      // stored as 16-bit; set from the bar list on writing
    int32_t Setting12 = 0;             // stored as 16-bit, default 1
    int32_t TemplateVoice = -1;        // stored as 16-bit, -1 none
    uint8_t Byte14 = 0;
    std::array<uint16_t, 3> Words14{};
    uint16_t OwnIndex = 0;
    std::string InstrumentName;        // at most 37
    uint8_t PlaybackState = 0;
    uint8_t MidiProgram = 0;
    uint8_t Byte15 = 0;                // default 13
    int32_t NoteEntrySeconds = 0;
    int32_t OtherModeSeconds = 0;
    int32_t PauseSeconds = 0;
    std::array<uint32_t, 8> Colours{};
    uint8_t InputOctave = 0;
    std::array<std::string, 5> Categories; // at most 29 each
    uint8_t InstrumentIndex = 0;
    std::array<uint8_t, 148> Further{};
};

constexpr int MaxVoiceNameLength = 40;

// Per-layout override of one element's offset (38 bytes stored).
struct TLayoutOffset {
    int32_t ElementId = 0;
    int32_t ElementIndex = 0;  // filled when stored
    int32_t BarIndex = 0;      // filled when stored
    int32_t LayoutIndex = 0;
    uint8_t Kind = 0;          // 0 horizontal offset, 1 vertical position of a symbol
    int32_t Offset = 0;        // kind 0: offset units; kind 1: eighths of a staff step
    std::array<uint8_t, 17> Reserved{};
};

struct TWork;

// Where a voice lives: the work whose voice list holds it and its index.
struct TVoicePlace {
    TWork* Work = nullptr;
    int32_t Index = -1;
};

struct TVoice {
    TVoiceHeader Header;
    TTakteListe Bars{this};
    std::vector<TLayoutOffset> Offsets;
    std::vector<std::string> Verses; // verse n at index n - 1
    TVoicePlace Place;
};

std::unique_ptr<TVoice> CreateVoice();
void ResetVoice(TVoice* voice);
void ClearVoiceBars(TVoice* voice);
void DestroyVoice(TVoice* voice);
bool IsVoiceReferencedByOthers(const TVoice* voice);
std::string GetVoiceDisplayName(const TVoice* voice);
int SectionIndexOfBar(const TVoice* voice, int bar);

// Today as a day number (days since 30 December 1899). Tests may replace the
// clock with SetDayNumberClock.
int32_t TodayDayNumber();
void SetDayNumberClock(int32_t (*clock)());

} // namespace mvd
