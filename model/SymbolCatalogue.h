// What each symbol kind 70..107 is to the user and to the program: its
// name, the property and class bytes the symbol dialog, symbol entry and
// drawing consult, the music-font characters it offers and the command code
// of the key action that enters it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TSymbolKindInfo {
    std::string Name; // Windows-1252, at most 80 characters
    uint16_t PropertyMask = 0;
    uint8_t ClassByte = 0;
    std::vector<uint8_t> GlyphCodes; // music-font characters, one per form; none for line and text kinds
    int32_t ImageIndex = 0; // filled at start-up from the key action
    int32_t ActionTag = 0; // command code of the entering key action
    uint16_t Shortcut = 0; // filled at start-up from the key action
    int32_t OptionMask = -1; // playback directives the kind may carry; -1 none
};

constexpr int SymbolKindCount = 38;

// The entry of a symbol kind, nullptr outside 70..107. The entries are
// process-wide; the main window completes ImageIndex and Shortcut once.
TSymbolKindInfo* SymbolKindInfo(int kind);

} // namespace mvd
