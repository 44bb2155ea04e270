// The parameter set the program starts with. It stands in whenever no
// parameter file can be read, so no work is ever built from zeros, and the
// build writes the shipped "standard.ovp" from it.
#pragma once

namespace mvd {

struct TParameterSet;

TParameterSet DefaultParameterSet();

} // namespace mvd
