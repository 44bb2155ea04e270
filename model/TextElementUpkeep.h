// Upkeep of elements whose room or content other edits decide: the space a
// key-signature change needs beside its chord, and text placeholders left
// empty.
#pragma once

#include <cstdint>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;

// Places of the key-signature change for AdjustSpaceForVerticalSymbol.
enum : int { KeyChangeBeforeChord = 0, KeyChangeAfterChord = 1, KeyChangeAtBarEnd = 2 };

// Makes room for the key-signature change (kind 104) at index: before the
// rest or note at its position (mode 0, with withOffset also shifting the
// change left over its accidentals), after it (mode 1) or at the end of the
// bar (mode 2, which moves the change to the end position). Other elements
// are left alone.
void AdjustSpaceForVerticalSymbol(TBar* bar, int index, int mode, bool withOffset);

// A text placeholder nobody filled in: a chord symbol, figured bass or
// number still marked new, or a word whose text line is missing or empty.
bool IsEmptyTextElement(TScoreElement* e, const TBar* bar);

// Removes from every bar of the voice the text placeholders nobody filled
// in (new chord symbols, figured bass and numbers, and words without text),
// except the element with keptId, and gives the indices of the bars it
// changed. Does nothing while the program shuts down.
std::vector<int> RemoveEmptyTextElements(int voice, int32_t keptId);

} // namespace mvd
