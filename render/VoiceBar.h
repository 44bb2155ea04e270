// One element of a voice's bar drawn at its place in a bar column: its
// colour and size, its offsets turned into a position, and the dispatch to
// the sign routines by kind. Span symbols find their partner among the span
// anchors of the line's columns.
#pragma once

#include "Canvas.h"
#include "DrawContext.h"

#include <cstdint>
#include <memory>

namespace mvd {

struct TBar;
struct TScoreElement;
struct TBarColumnList;
struct TSpanAnchor;
struct TSpacingResult;
class TBeamPointList;

// What a span drawing needs to know of the element being drawn: where its
// line is and which staff bar it belongs to.
struct TColumnSearch {
    int ColumnIndex = 0;
    int StaffIndex = 0;
    int ElementIndex = 0;
    TBar* Bar = nullptr;
};

struct TVoiceBarArgs {
    int32_t X = 0; // the event x of the element's column
    bool ColourByIndex = false;
    bool LedgerLines = true;
    bool DotsApart = false;
    TColour Colour = 0;
    int Mode = 0; // 0 ordinary, 1 highlight in one colour, 2 catch elements draw their slurs
    int32_t SizePercent = 100;
    int ColumnIndex = 0;
    int32_t ColumnX = 0;
    int StaffIndex = 0;
};

// Draws element elementIndex of bar against the staff whose bottom line is
// at staffBottomY; a chord's further notes advance elementIndex.
void DrawVoiceBar(TDrawContext c, TBarColumnList* columns, const TVoiceBarArgs& args, int& elementIndex,
    TBeamPointList& beams, TBar* bar, int32_t staffBottomY);

// The partner of a span symbol among the anchors of the current staff,
// searched forward (backward) from the current column; nullptr when none.
TSpanAnchor* FindNextColumnElement(TBarColumnList& columns, int layer, int spanNumber, int kind,
    const TColumnSearch& search);
TSpanAnchor* FindPrevColumnElement(TBarColumnList& columns, int layer, int spanNumber, int kind,
    const TColumnSearch& search);

// What pairs the two ends of a span: voice, layer, span number and kind.
uint64_t SpanPairKey(int32_t voice, int layer, int spanNumber, int kind);

// The index of the element with the id in the bar; -1 for none.
int FindElementIndexById(const TBar* bar, int32_t id);

class TSpanLookups;

// While a line is drawn: what its span ends look up (partners, the notes a
// slur clears, elements by id) is made once per bar column and kept until
// the pass ends, so that a bar of many spans costs each of them alike. The
// model must not change while a pass runs; passes may nest.
class TSpanDrawingPass {
public:
    TSpanDrawingPass();
    ~TSpanDrawingPass();
    TSpanDrawingPass(const TSpanDrawingPass&) = delete;
    TSpanDrawingPass& operator=(const TSpanDrawingPass&) = delete;

private:
    std::unique_ptr<TSpanLookups> m_lookups;
    TSpanLookups* m_previous;
};

// The spacing unit of key signatures: each sign takes 4/5 of it, the
// 9/5 staff steps a column reserves per sign (KeyWidth).
int32_t KeySignatureUnit();

// A key or metre change standing at the bar's end: it is drawn after the
// bar's end barline, as the first sign of the next bar or, at a line's end,
// as the courtesy sign after its last barline.
bool IsBarEndKeyOrMetreChange(TScoreElement* e);
// The room the bar's end key and metre changes take after the barline on a
// staff of that size (a note head before them and after them); 0 for none.
int32_t BarEndChangeExtent(TBar* bar, int32_t staffSize);

// The index of the column whose span lists hold anchor; -1 for none.
int ColumnOfAnchor(const TBarColumnList& columns, const TSpanAnchor* anchor, int nearColumn = 0);

// The x at which the column of the first later event holding a note of
// layer begins; x0 is where event eventIndex stands.
int32_t GetEventX(int32_t x0, TBar* bar, const TSpacingResult& spacing, int eventIndex, int layer);

// The points catch elements register while a line is drawn, by catch
// number. A drawing pass starts with an empty list.
struct TCatchPoint {
    int ElementIndex = 0;
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Byte7 = 0;
};
// The work asks for its layers in their colours; layers outside 0..5
// take the nearest one's.
bool WorkShowsLayerColours();
TColour LayerColour(int layer);

void ClearCatchPoints();
int CatchPointCount();

} // namespace mvd
