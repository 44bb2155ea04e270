// Layout sheets ("Layoutbogen"): which voices a system shows, in which order
// and how, one staff entry per staff, with sheet-wide display options.
#pragma once

#include "OwnedList.h"
#include "PageRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace mvd {

// One staff of a layout sheet (59 bytes stored).
struct TStaffEntry {
    int32_t Voice = -1;        // index in VoiceList, -1 none
    int32_t Setting2 = 0;      // default 1
    int32_t Distance = 0;      // space above the staff, tenths of a point; default 600
    std::array<uint8_t, 5> Joins{}; // joins and label flags
    uint16_t Field16 = 0;
    uint8_t Byte6 = 0;         // default 1
    int32_t LineHeight = 0;    // points; default 20
    int32_t Setting8 = 0;      // default 0
    int32_t Setting9 = 0;      // default 1
    std::array<uint16_t, 13> Sizes{}; // percent; the first six are layers 1..6
    std::array<uint8_t, 2> TwoBytes{};
    int32_t CueSize = 0;       // percent
    std::array<uint8_t, 6> Flags{}; // bar line through, centred, auxiliary lines, colour, voltas, one more
    std::array<uint8_t, 3> Last{};
};

using TSystemZeilenListe = TOwnedList<TStaffEntry>;

// A layout sheet; fields in stored order.
struct TSystemDef {
    uint8_t Id = 0;
    std::string Name;               // at most 40 characters
    int32_t DistanceAbove = 0;      // tenths of a point; default 550
    uint8_t StaffCount = 0;         // set from the staff list before storing
    uint8_t RestStaves = 0;         // bit 0 hide empty staves, bit 1 not at a movement start
    uint8_t MultiBarRests = 0;
    uint8_t BarNumberWhere = 0;
    uint8_t BarNumberFrame = 0;
    int32_t BarNumberValue1 = 0;
    int32_t BarNumberValue2 = 0;
    uint8_t BarNumberByte1 = 0;     // default 8
    uint8_t BarNumberByte2 = 0;
    int32_t Setting8 = 0;           // default 30
    uint8_t NoteDensity = 0;        // percent; default 130
    uint8_t RepeatBarlineForm = 0;  // 0 thick, 1 thin
    uint8_t Byte11 = 0;             // default 60
    int32_t Setting12a = 0;         // default 0
    int32_t Setting12b = 0;         // default 70
    uint8_t KeyAtLineStart = 0;     // default 1
    uint8_t ClefAtLineStart = 0;    // default 1
    TSheetOptions SheetOptions{};   // defaults: byte 2 = 2, byte 12 = 6, byte 13 = 2
    std::array<uint8_t, 7> SheetSettings{}; // follow the options in memory; not stored
    uint8_t BarLineForm = 0;        // 0 classic, 1 mensural, 2 open
    uint8_t InstrumentLabels = 0;
    uint8_t Separators = 0;
    uint8_t OutlineMarks = 0;       // 0 none, else 1 + 3 x form + frame
    std::array<uint8_t, 2> SettingBytesA{};
    int32_t SettingLong1 = 0;
    uint8_t SettingByte1 = 0;
    int32_t SettingLong2 = 0;
    uint8_t Options = 0;            // bit 1 keeps rest bars apart
    std::array<uint8_t, 3> SettingBytesB{}; // the second defaults to 7
    TSystemZeilenListe Staves;
    int32_t Margin1 = 0;            // stored clamped to 0..500
    int32_t Margin2 = 0;
    std::string Description;        // at most 53 characters
    uint8_t DescriptionByte = 0;
};

constexpr int StoredStaffEntrySize = 59;
// The distances a new layout sheet gives a system and each of its staves
// (tenths of a point); the concept view spaces its staves wider.
constexpr int32_t DefaultSystemDistance = 550;
constexpr int32_t DefaultStaffDistance = 600;
// A part of one staff needs no room between staves of a system: its
// systems stand as close as printed parts have them, ten to an A4 page.
constexpr int32_t OneStaffSystemDistance = 300;
constexpr int32_t OneStaffDistance = 400;
constexpr int StoredSystemDefBaseSize = 165;

std::unique_ptr<TSystemDef> CreateSystemDef();
void DestroySystemDef(TSystemDef* sheet);
std::unique_ptr<TSystemDef> CreateItemSystemDef();
void DestroyItemSystemDef(TSystemDef* sheet);
void AssignSystemDef(TSystemDef* target, const TSystemDef* source);
void InitSystemDefDefaults(TSystemDef* sheet);
// Raises the distance of each staff below one with lyrics so that its
// lowest verse stays clear of it.
void MakeRoomForVerses(TSystemDef& sheet);
// The lowest vertical position (staff steps) of a verse syllable in the bars
// firstBar..lastBar (indices) of the voice; NoVerse when they hold none.
constexpr double NoVerse = 1e9;
double LowestVersePosition(int voice, int firstBar, int lastBar);
// The distance (tenths of a point) from a staff's bottom line to the bottom
// line of a staff of the size below it that keeps a verse at lowest clear;
// 0 for NoVerse.
int32_t VerseRoomDistance(double lowest, int32_t staffSize);
// The distances of a new layout's sheet: the defaults above, those of a
// one-staff part for a sheet of one staff.
void SetNewLayoutDistances(TSystemDef& sheet);
// A staff entry with the defaults of the first staff of a new sheet.
void InitStaffEntryDefaults(TStaffEntry& staff, int voice);

inline TStaffEntry* SystemLineListGet(const TSystemZeilenListe& list, int index)
{
    return list.Get(index);
}
void SystemLineListPut(TSystemZeilenListe& list, int index, const TStaffEntry& entry);

// The meanings the drawing gives the generic stored fields (the stored form
// is unchanged). Staff entry: Flags[0] bracket code, Flags[1] brace code
// (1 starts here, 2 ends here, 3 around this staff alone), Flags[2] start
// line joining the staff to the ones above, Flags[3] barline drawn through
// to the staff above at a line's last column, Flags[4] colour, Flags[5]
// voltas left out; Setting2 barline joined from the staff above (positive:
// joined, 2 also leaves voltas out); Setting8 centring of a single event;
// Joins[0] short name, Joins[1] name centred on its group, Joins[2] long name
// at section starts, Joins[3] transposition shown with the name; LineHeight
// the staff size (model units per staff step).
inline int StaffSize(const TStaffEntry& s) { return s.LineHeight; }
inline int StaffBracketCode(const TStaffEntry& s) { return s.Flags[0]; }
inline int StaffBraceCode(const TStaffEntry& s) { return s.Flags[1]; }
inline int StaffStartLineCode(const TStaffEntry& s) { return s.Flags[2]; }
inline bool StaffBarlineThrough(const TStaffEntry& s) { return s.Flags[3] != 0; }
inline bool StaffVoltasLeftOut(const TStaffEntry& s) { return s.Flags[5] != 0; }
inline int StaffBarlineJoin(const TStaffEntry& s) { return s.Setting2; }
inline int StaffCentring(const TStaffEntry& s) { return s.Setting8; }
inline bool StaffShortName(const TStaffEntry& s) { return s.Joins[0] != 0; }
inline bool StaffNameCentredOnGroup(const TStaffEntry& s) { return s.Joins[1] != 0; }
inline bool StaffLongName(const TStaffEntry& s) { return s.Joins[2] != 0; }
inline bool StaffShowsTransposition(const TStaffEntry& s) { return s.Joins[3] != 0; }

// Sheet: Byte11 cue-size percentage; bar numbers: BarNumberWhere the mode (1
// first bar of a line, 2 every bar, 3/4/5 every 5th/10th/20th, 6 every 3rd),
// BarNumberFrame the frame, BarNumberValue1/2 the x and y offsets (points),
// BarNumberByte1 flags (bit 0 running count, bit 1 numbers at section
// starts, bits 2-3 alignment); Setting8 the outline-mark offset (points);
// SettingByte1 the name alignments (low nibble short names, high long
// names); SettingLong1/SettingLong2 the short and long name indents
// (points); Margin1/Margin2 the short and long name font ids;
// SettingBytesA[1] the system-bracket byte; BarLineForm the barline mode (1
// barlines only between staves); RepeatBarlineForm the repeat-glyph byte;
// InstrumentLabels shows staff names.
inline int CueSizePercent(const TSystemDef& d) { return d.Byte11; }
inline int BarNumberMode(const TSystemDef& d) { return d.BarNumberWhere; }
inline bool BarNumberRunningCount(const TSystemDef& d) { return (d.BarNumberByte1 & 1) != 0; }
inline bool BarNumbersAtSectionStarts(const TSystemDef& d) { return (d.BarNumberByte1 & 2) != 0; }
inline uint8_t BarNumberAlignment(const TSystemDef& d) { return d.BarNumberByte1 & 0x0C; }
inline int SystemBracketByte(const TSystemDef& d) { return d.SettingBytesA[1]; }

// A sheet of the sheet-template file proposed for every new layout: stored
// byte 103 (SettingBytesB[0]), 1 standard; byte 102 stays the rest options.
inline bool IsStandardTemplate(const TSystemDef& d) { return d.SettingBytesB[0] == 1; }
inline void SetStandardTemplate(TSystemDef& d, bool on) { d.SettingBytesB[0] = on ? 1 : 0; }

} // namespace mvd
