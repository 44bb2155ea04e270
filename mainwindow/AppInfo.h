// The program's names and version texts.
#pragma once

namespace mvd {

inline constexpr const char* ProgramTitle = "MELVARD 2.00 - Build 198";
inline constexpr const char* VersionText = "2.00.198";
inline constexpr const char* ApplicationName = "melvard";

} // namespace mvd
