// Layouts kept on the same musical bars when bars come and go, and the
// search for bars that resemble the cursor bar (the memory-bar offer).
#pragma once

namespace mvd {

// After a bar was inserted at index bar of the voice: the layout's entries
// of later bars move along, and with "Neue Takte automatisch anfügen" on the
// new bar gets an entry beside its neighbour and the lines are refilled.
void InsertBarInLayout(int layout, int voice, int bar);
// After count bars were inserted from index firstBar of the voice on: the
// layout ends as InsertBarInLayout for firstBar, firstBar + 1, ... in turn
// leaves it, but within a TBatchedLayoutRefresh at the cost of one pass
// over the layout, not one per bar.
void InsertBarsInLayout(int layout, int voice, int firstBar, int count);
// After count bars were inserted one after another at the same index bar:
// the layout ends as count calls of InsertBarInLayout for bar leave it, in
// one pass within a TBatchedLayoutRefresh.
void InsertBarsAtInLayout(int layout, int voice, int bar, int count);

// While one of these lives, InsertBarInLayout places the new entries but
// leaves measuring and refilling the lines to the end of the outermost one:
// each layout touched is then refreshed once, from the first line that got
// a bar. Commands that add many bars in one go (pastes) hold one; adding
// bar by bar would refill the layout once per bar.
class TBatchedLayoutRefresh {
public:
    TBatchedLayoutRefresh();
    ~TBatchedLayoutRefresh();
    TBatchedLayoutRefresh(const TBatchedLayoutRefresh&) = delete;
    TBatchedLayoutRefresh& operator=(const TBatchedLayoutRefresh&) = delete;
};
// The bar at index bar of the voice leaves it: every layout showing the
// voice drops its entries of the bar and renumbers the later ones.
void RemoveBarFromLayouts(int voice, int bar);

// The number of rests and notes of bar A when every one of them has a
// partner in bar B (same kind, position, accidental, cue size, value and
// head, the partner no reference); 0 otherwise. sameCount: both bars hold
// as many elements, set only with a count above 0.
int CountMatchingNotes(int voiceA, int barA, int voiceB, int barB, bool& sameCount);
// The bar most like the bar of the voice, by the longest run of matching
// bars ending there, within the voice and (as the parameter set says) the
// other voices; false and -1s when none reaches the minimum score.
bool FindSimilarBar(int voice, int bar, int& barFound, bool& sameCount, int& voiceFound);

} // namespace mvd
