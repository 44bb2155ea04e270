// Outline marks of a voice's bars as the outline-mark dialog edits them:
// letters and numbers of a mark, the marked bars, movement starts and the
// copy to the voices that follow a voice.
#pragma once

#include <string>
#include <vector>

namespace mvd {

constexpr int MaxOutlineMark = 255;

// "A".."Z" for 1..26, then two letters XY worth (X - 64) x 26 + (Y - 64):
// 27 "AA", 255 "IU". Empty outside 1..702.
std::string OutlineMarkText(int mark);
// The value of one or two letters A-Z of either case; 0 for an empty text,
// -1 for anything else. The value may lie above the largest mark.
int OutlineMarkValue(const std::string& letters);

// Bar indices of the voice whose mark is set, in bar order.
std::vector<int> MarkedBars(int voiceIndex);
// Gives every bar of the voice that starts a movement the next number from
// 1 on, in bar order; other bars keep their marks.
void MarkMovementStarts(int voiceIndex);
// Marks 1, 2, 3 ... for the bars in the order given.
void RenumberMarks(int voiceIndex, const std::vector<int>& barsInOrder);
// Every voice that has the voice as its template voice takes its marks,
// bar for bar, as far as both have bars.
void CopyMarksToFollowers(int voiceIndex);

} // namespace mvd
