// The undo entries of the input commands. Each command records one entry
// before its first change, covering all it changes.
#pragma once

#include <string>
#include <vector>

namespace mvd {

struct TBar;

// The bars, each once, together with the bars that formatting them with
// the entry format set may change (slur ends in later bars).
void RecordBarsUndo(const std::string& caption, const std::vector<TBar*>& bars);
void RecordWholeWorkUndo(const std::string& caption);
// The selected elements.
void RecordSelectionUndo(const std::string& caption);

} // namespace mvd
