// Notes and rests of a voice: one head of a note or chord with its ledger
// lines, stem, flag, tremolo, grace slash, dots and accidental; one rest;
// and a beam group with its outer stems and beams once its last note is drawn.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"

#include <array>
#include <cstdint>

namespace mvd {

struct TBar;

// One note of a beam group being collected: its head's x (offset included),
// its staff's bottom-line y and its index in the bar.
// Made whole where it is made (TBeamPoint { x, y, index }): the lists hold
// room for many points, and a list made for every staff's bar would clear
// them all.
struct TBeamPoint {
    int32_t X;
    int32_t Y;
    int32_t ElementIndex;
};

// The notes of one open beam group, at most Capacity of them.
class TBeamPointList {
public:
    static constexpr int Capacity = 100;

    // A full list refuses the point and returns false.
    bool Add(const TBeamPoint& point);
    // The note that ends a group: on a full list it replaces the last point,
    // so that the beam still runs from the first note to the last.
    void AddGroupEnd(const TBeamPoint& point);
    void Clear() { count_ = 0; }
    int Count() const { return count_; }
    const TBeamPoint& operator[](int i) const { return points_[static_cast<size_t>(i)]; }

private:
    // Only the first count_ points are ever read.
    std::array<TBeamPoint, Capacity> points_;
    int count_ = 0;
};

// x is the note's column x (the accidental moves it: pass a copy); noteY
// receives the head's y. mode 1 draws a highlight in colour, without the
// element's own colours.
void DrawNoteOrChord(TDrawContext c, int elementIndex, int32_t& x, int32_t& staffBottomY, TBar* bar,
    TBeamPointList& beams, int32_t& noteY, int32_t sizePercent, int mode, bool dotsApart, bool ledgerLines,
    TColour colour, bool colourByIndex);

// x receives the rest's x with its offset; restY the y its dots sit at.
void DrawRest(TDrawContext c, int elementIndex, int32_t& x, int32_t staffBottomY, TBar* bar,
    TBeamPointList& beams, int32_t& restY, int32_t sizePercent, int mode, bool dotsApart, bool ledgerLines,
    TColour colour);

// The outer stems and every beam of the group collected in beams.
void DrawBeamGroup(TDrawContext c, TBar* bar, TColour colour, int32_t sizePercent, const TBeamPointList& beams,
    int lastElementIndex, int firstElementIndex, int32_t lastX, int32_t firstX);

// One beam piece from fromX to toX on the line through (lineX1, lineY1) and
// (lineX2, lineY2); nothing when lineX2 <= lineX1.
void DrawBeamPart(TDrawContext c, int32_t lineX1, int32_t lineY1, TColour colour, int32_t toX, int32_t fromX,
    int32_t thickness, int32_t lineY2, int32_t lineX2);

// The quadrilateral (x1, y1 - 11t/10), (x1, y1 + t/10), (x2, y2 + t/10),
// (x2, y2 - 11t/10), filled in colour without an outline.
void FillSlantedBar(TDrawContext c, int32_t x1, int32_t y1, TColour colour, int32_t thickness, int32_t y2,
    int32_t x2);

} // namespace mvd
