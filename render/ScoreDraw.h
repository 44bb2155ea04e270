// The drawing pass: the size values every notation routine reads, and the
// switches between the music font and the work's text fonts. Plain globals,
// main thread only; each pass or size switch sets them for what follows.
#pragma once

#include "Canvas.h"
#include "FontRec.h"

#include <cstdint>

namespace mvd {

struct TDrawContext;

// Model units of one staff step (half a staff space).
extern int32_t StaffStep;
// The music font's current height div 8.
extern int32_t GlyphStep;
// Width of the black head (207), and of the brevis head (116), less half a
// stem, in model units at the current music font height.
extern int32_t HeadShift;
extern int32_t WideHeadShift;
// The same two measures in thousandths of the font height.
extern int32_t GlyphWidthBlack;
extern int32_t GlyphWidthBrevis;
// HeadShift at a music font height (model units), for a black head of the
// width given as GlyphWidthBlack gives it.
int32_t HeadShiftAt(int32_t musicHeight, int32_t glyphWidthBlack = GlyphWidthBlack);
// GlyphWidthBlack as a drawing pass measures it for the music font, taken
// without one: a layout reads it whether anything was drawn before or not.
int32_t MeasureGlyphWidthBlack();
// Name from the work; Size is the current height in model units (negative).
extern TFontRec MusicFont;
// The text font last chosen by SelectTextFont, scaled and styled.
extern TFontRec CurrentTextFont;
extern TColour NotationColour;

// Puts every value above back to its start-up state.
void ResetScoreDrawState();

void BeginScoreDraw(TDrawContext& c, int32_t divisor, int32_t multiplier);
void EndScoreDraw(TDrawContext& c);

// The caller puts the saved font back with RestoreFont.
void SelectMusicFont(TDrawContext c, TFontRec& saved);
// size is a positive height in model units; angle the baseline's direction in
// tenths of a degree counter-clockwise.
void SetMusicFontSize(TDrawContext c, int32_t size, int32_t angle, TFontRec& saved);
// size is the height to return to, normally the negated MusicFont.Size noted
// before SetMusicFontSize.
void RestoreMusicFontSize(TDrawContext c, int32_t size, const TFontRec& saved);

// Entry index (negative: 0) of the active work's font table, at percent of
// its size on a staff of the given step; mode 1 forces italic, 2 bold, and
// 20 or more is a fixed height of -mode model units. The entry itself is not
// changed; the caller puts the saved font back with RestoreFont.
void SelectTextFont(TDrawContext c, int index, int32_t percent, int32_t step, int32_t mode, TFontRec& chosen,
    TFontRec& saved);
// The font SelectTextFont chooses, without a canvas.
TFontRec ScaledTextFont(int index, int32_t percent, int32_t step, int32_t mode);

} // namespace mvd
