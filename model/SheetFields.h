// The meanings the layout-sheet editor gives the sheet's generic stored
// fields, besides those drawing reads (SystemDef.h).
#pragma once

#include "SystemDef.h"

namespace mvd {

// Staff entry: the label flags Joins[0..3] (short label, label at the brace
// tip, long label at a movement start, tuning stated) and Joins[4] the
// tuning notation 0 "in D", 1 "in Re", 2 "(D)", 3 "(Re)"; Byte6 ledger
// lines; Setting9 a further field the editor's refill sets to 0;
// Flags[2]/[3] the lines joined in front of and behind the staff. Sheet:
// RestStaves the rest-line options, Options bit 0 the rest label below the
// staff (bit 1 rest bars kept apart), Setting8 the outline-mark height,
// SettingLong1/2 the label distances, SheetOptions[12] bit 0 chord diagrams.
inline bool StaffLabelAtBraceTip(const TStaffEntry& s) { return s.Joins[1] != 0; }
inline int StaffTuningNotation(const TStaffEntry& s) { return s.Joins[4]; }
inline bool StaffLedgerLines(const TStaffEntry& s) { return s.Byte6 != 0; }
inline int StaffFurtherSetting(const TStaffEntry& s) { return s.Setting9; }
inline bool StaffLinesJoinedInFront(const TStaffEntry& s) { return s.Flags[2] != 0; }
inline bool StaffLineJoinedBehind(const TStaffEntry& s) { return s.Flags[3] != 0; }
inline bool StaffColoured(const TStaffEntry& s) { return s.Flags[4] != 0; }
inline int RestLineOptions(const TSystemDef& d) { return d.RestStaves; }
inline bool RestBarsKeptApart(const TSystemDef& d) { return (d.Options & 2) != 0; }
inline bool RestLabelBelow(const TSystemDef& d) { return (d.Options & 1) != 0; }
inline int OutlineMarkHeight(const TSystemDef& d) { return d.Setting8; }
inline int ShortLabelDistance(const TSystemDef& d) { return d.SettingLong1; }
inline int LongLabelDistance(const TSystemDef& d) { return d.SettingLong2; }
inline bool ChordDiagramsShown(const TSystemDef& d) { return (d.SheetOptions[12] & 1) != 0; }

// Values typed into the sheet's fields are kept to what the files hold:
// distances and offsets are 16-bit there (tenths of a point, or points),
// bytes 0..255, and a density below 50 would be raised on the next load.
constexpr int32_t MinStoredTenths = -32768;
constexpr int32_t MaxStoredTenths = 32767;
constexpr int32_t MinStoredDensity = 50;
constexpr int32_t MaxStoredDensity = 255;

} // namespace mvd
