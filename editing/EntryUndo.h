// The undo entries of the input commands. Each command records one entry
// before its first change, covering all it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TBar;
class TActiveBuffer;

// The image is the picture the undo and redo lists show beside the caption.
// The bars, each once, together with the bars that formatting them with
// the entry format set may change (slur ends in later bars).
void RecordBarsUndo(const std::string& caption, const std::vector<TBar*>& bars, int32_t image = 0);
void RecordWholeWorkUndo(const std::string& caption, int32_t image = 0);
// The selected elements.
void RecordSelectionUndo(const std::string& caption, int32_t image = 0);
// The elements of a list built for the command (the selection with the
// span partners it changes, ...).
void RecordElementsUndo(const std::string& caption, const TActiveBuffer& elements, int32_t image = 0);

// The bars holding selected elements, each once, in selection order: bars
// of several voices at one index stay apart.
std::vector<TBar*> BarsOfSelection();

} // namespace mvd
