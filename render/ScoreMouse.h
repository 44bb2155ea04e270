// Mouse interaction in the score window: a press selects item, staff and
// element or grabs a slur point or guide handle; moves drag symbols, slur
// points and guides; a release applies a guide drag.
#pragma once

#include <cstdint>

namespace mvd {

struct TScoreViewContext;
struct TScoreElement;

// The window's shift state of a mouse event.
enum TMouseShiftFlag : uint8_t {
    MouseLeftButton = 1,
    MouseShift = 2,
    MouseCtrl = 4,
};
using TMouseShiftState = uint8_t;

// Press at device point (x, y); the caller erased the selection marks and
// draws them again afterwards.
void ScoreMouseDown(TScoreViewContext& view, int32_t x, int32_t y, TMouseShiftState shift);
// Mouse move (also called by the press and the release).
void TrackScoreDrag(TScoreViewContext& view, TMouseShiftState shift, int32_t x, int32_t y);
// Release.
void FinishScoreDrag(TScoreViewContext& view, int32_t x, int32_t y, TMouseShiftState shift);
// Whether the cursor stands on what the last press in the concept view put
// it on: a place the user pointed at, in view, for which the line keeps
// still. Once the cursor stands elsewhere the place is forgotten.
bool CursorStillWherePressed(const TScoreViewContext& view);
// The device point at which a press finds the element of the voice's bar
// in what the last paint laid out (the concept line, or the systems of the
// page shown); false when the view does not show it.
bool ElementPressPoint(TScoreViewContext& view, int voice, int bar, int element, int32_t& x, int32_t& y);
void SaveDraggedElementPos(TScoreViewContext& view, TScoreElement& element);
void RestoreDraggedElementPos(TScoreViewContext& view, TScoreElement& element);

} // namespace mvd
