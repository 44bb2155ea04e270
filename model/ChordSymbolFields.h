// The field numbers of TChordSymbolFields (UnpackChordSymbol), for the code
// that reads and writes chord symbols field by field.
#pragma once

#include <cstddef>

namespace mvd {

enum TChordSymbolField : size_t {
    FPlaceholder = 0,
    FRoot = 1,
    FRootModifier = 2,
    FRootUnderlined = 3,
    FParentheses = 4,
    FBass = 5,
    FBassModifier = 6,
    FBassUnderlined = 7,
    FBassApostrophe = 8,
    FBassSeventh = 9,
    FType = 10,
    FNaming1 = 11,
    FNaming2 = 12,
    FNamingDefault = 13,
    FNumeric = 14,
    FRootApostrophe = 15,
    FVariant = 16,
    FGroups = 17, // four fields per group: present, number, addition, modifier
    FRestValue = 18,
    FRestDot = 19,
};

} // namespace mvd
