// Where a parameter set can be taken from: a parameter file (.ovp) or the
// parameter block of a work file (.mvd).
#pragma once

#include <string>

namespace mvd {

enum class TParameterSourceRead { Read, Unreadable, UnknownFormat };

// The file's extension in upper case (".OVP").
std::string UpperExtension(const std::string& path);

// The set of the file into the current work's parameter set, by the
// file's extension ignoring case. The set changes only on a whole read.
TParameterSourceRead LoadParameterSource(const std::string& path);

// The message for a file that holds no readable parameter set.
inline constexpr const char* UnreadableParameterSource
    = "Datei konnte nicht gelesen werden oder enth\xE4lt keine Parameter-Daten (kann bei "
      "MELVARD-Dateien der Version 1.0 der Fall sein)";

} // namespace mvd
