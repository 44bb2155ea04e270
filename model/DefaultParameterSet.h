// What the program's new work starts with.
#pragma once

namespace mvd {

struct TParameterSet;
struct TSystemDef;

// The parameter set. It stands in whenever no parameter file can be read,
// so no work is ever built from zeros, and the build writes the shipped
// "standard.ovp" from it.
TParameterSet DefaultParameterSet();

// The concept view's sheet. A file import keeps its settings, so every
// way of opening a file (the program, mvd_convert, mvd_render) must start
// from it.
void InitConceptSystemDef(TSystemDef& sheet);

} // namespace mvd
