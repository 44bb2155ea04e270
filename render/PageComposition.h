// Page composition: the systems, texts and pictures of one layout page
// placed on the paper, and the page drawn on screen or for output.
#pragma once

#include "DrawContext.h"

#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace mvd {

struct TScoreViewContext;
struct TPageFrame;
struct TPageSetup;
struct TSystemDef;
struct TLineStaffEntry;
struct TBarColumnList;
struct TPageSystem;
struct TSystemLine;
struct TModelClip;

// Composes the page of aktzeile; returns its extent in model units (paper
// plus both view margins).
void BuildPageSystems(TScoreViewContext& view, int32_t& width, int32_t& height);
// Draws the page within clip (model units); progressTotal 0 means the
// screen (paper, shadow and centring), a positive total output with
// progress. Returns the y reached
// (also kept in ViewState.PageContentBottom).
int32_t DrawPage(TScoreViewContext& view, TDrawContext c, const QRect& clip, int pageNumber, int& progress,
                 int progressTotal);
// Makes item index current, or with index -1 steps to the next or previous
// selectable item of the page; repaints only what changes.
void SelectPageItem(TScoreViewContext& view, bool forward, int index, bool markCursor);

// Records a page set-up or an indent of the shown layout in the frame; true
// for a page break, which becomes the frame's page start.
bool ClassifyPageItem(int index, TPageFrame& frame);
// The stretch that fills the page width with the columns of one system line
// (never negative); places the columns and lets the frame's current indent
// fall back to the permanent one. lineStartX counts from the paper's edge.
// shortLineStretch, for the last line of a piece, is the stretch of the line
// before it: a line less than about two thirds full at that stretch keeps
// it and ends short of the margin (0: always fill the width).
double ComputeSystemStretch(
    TBarColumnList& columns, int32_t lineStartX, TPageFrame& frame, double shortLineStretch = 0);
// The same for a system composed before, from what its stretch was computed
// from; the first column stays where it is.
double FitSystemColumns(
    TBarColumnList& columns, int32_t lineStartX, int64_t rightIndent, double shortLineStretch = 0);
// The model x where a fitted line of columns ends.
int64_t LineRightEnd(const TBarColumnList& columns, double stretch);
// The system line that is the current item, when its columns are the
// view's (as the last drawing of the page left them): its page system, its
// line and sheet, and the index of its entry in SystemTops.
struct TCurrentPageSystem {
    TPageSystem* System = nullptr;
    TSystemLine* Line = nullptr;
    TSystemDef* Sheet = nullptr;
    int Item = 0;
};
std::optional<TCurrentPageSystem> CurrentPageSystem(TScoreViewContext& view);
// Where the composed page draws item index (model units): its rows, across
// the paper, or for a system line across the column of the bar when the
// line shows it. Nothing for an item of another page.
std::optional<QRect> PageItemArea(TScoreViewContext& view, int index, int bar);
// The vertical room of a system line in model units; 0 without a sheet.
int32_t GetSystemHeight(const TSystemDef* sheet, const std::vector<TLineStaffEntry>* lineStaffEntries);
// Draws one flow item at y and advances y; system is the index of the page
// system of a system line.
void DrawPageItem(TScoreViewContext& view, TDrawContext c, TPageFrame& frame, bool afterSystem, int32_t pageNumber,
                  int system, const TModelClip& clip, int32_t& previousY, int& index, int32_t& y);
// Draws the fixed rich-text blocks and older page texts bound to CurrentPage.
void DrawPageTexts(TDrawContext c);

// The page set-up the shown layout's pages take: its first page-set-up
// item, else the parameter set's default.
TPageSetup LayoutPageSetup();
// True when the shown layout's item is a system line.
bool IsSystemLineItem(int index);
// The columns of page system k: the view's BarColumns while that system
// lends them, else the system's own; an empty list for any other k.
TBarColumnList& PageSystemColumns(TScoreViewContext& view, int system);
// Lends the columns of page system k to the view's BarColumns (-1: gives
// the lent columns back).
void LendSystemColumns(TScoreViewContext& view, int system);
// The renderer's half of the layout view's re-layout for a visible width in
// device pixels: the layout's zoom, view margins 100, the page of aktzeile.
// Returns the page's extent in model units.
void LayoutPageView(TScoreViewContext& view, int32_t visibleWidth, int32_t& width, int32_t& height);

} // namespace mvd
