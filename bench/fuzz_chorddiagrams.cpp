// libFuzzer target of the chord-diagram file: any bytes, cut into whole
// 74-byte records as the file reader cuts them, each loaded into the
// editor's grid and stored back. Nothing may read outside a table or write
// a field beyond its width, and a stored grid loads and stores again to the
// same bytes (but for finger 0, which shows empty).
#include "ChordDiagrams.h"
#include "ElementDialogRules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mvd;
    GuitarChordDiagramList.clear();
    for (size_t at = 0; at + 74 <= size; at += 74) {
        TGuitarChordDiagram d;
        std::copy_n(data + at, d.size(), d.begin());
        GuitarChordDiagramList.push_back(d);
    }
    for (TGuitarChordDiagram& d : GuitarChordDiagramList) {
        if (DiagramName(d).size() > 20)
            std::abort();
        TChordDiagramGrid grid;
        LoadDiagramGrid(d, grid);
        for (size_t s = 0; s < 6; ++s) {
            if (grid.StringState[s] < 0 || grid.StringState[s] > 2 || grid.Finger[s] > MaxFinger)
                std::abort();
            for (int cell : grid.Cells[s])
                if (cell < 0 || cell > 2)
                    std::abort();
        }
        TGuitarChordDiagram stored = d;
        StoreDiagramGrid(grid, stored);
        // Bytes beyond the grid's strings, the key and the name stay.
        for (size_t i = 0; i < stored.size(); ++i) {
            const bool grid6 = (i >= 21 && i < 33) || i == 19;
            if (!grid6 && stored[i] != d[i])
                std::abort();
        }
        // Squares of the strings shown are a fret row or none; the strings a
        // ukulele lacks keep their bytes.
        for (size_t s = 0; s < static_cast<size_t>(grid.Strings); ++s)
            if (stored[27 + s] > 5)
                std::abort();
        TChordDiagramGrid again;
        LoadDiagramGrid(stored, again);
        TGuitarChordDiagram twice = stored;
        StoreDiagramGrid(again, twice);
        // Finger 0 is stored as code 1 and shown empty, so it is the one
        // thing a second store drops.
        for (size_t s = 0; s < static_cast<size_t>(grid.Strings); ++s)
            if ((stored[21 + s] & 7) == 1)
                stored[21 + s] = static_cast<uint8_t>(stored[21 + s] - 1);
        if (twice != stored)
            std::abort();
        // Clicking any cell keeps at most one dot on its string.
        ClickDiagramCell(again, d[0] % 7, d[1] % 6);
        for (const auto& row : again.Cells)
            if (std::count(row.begin(), row.end(), 1) > 1)
                std::abort();
    }
    if (size >= 33) {
        TChordSymbolFields chord;
        std::copy_n(data, chord.size(), chord.begin());
        for (int n = 0; n < 9; ++n) {
            const int index = FindGuitarChordDiagramIndex(chord, n, data[0] % 4);
            if (index >= static_cast<int>(GuitarChordDiagramList.size()))
                std::abort();
        }
    }
    return 0;
}
