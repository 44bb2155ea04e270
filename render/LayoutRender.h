// One page of a layout drawn into an image, as output draws it or as the
// score window shows it with guides and marks: the render tool and tests
// share it.
#pragma once

#include "ConceptRender.h"
#include "LayoutItem.h"

#include <QImage>

#include <string>

namespace mvd {

struct TScoreViewContext;
struct TSystemDef;

struct TLayoutRenderRequest {
    std::string Path;
    std::string Out;
    int Layout = -1; // index from 0; -1 with NewLayout
    bool NewLayout = false;
    bool PageGiven = false;
    int Page = 0; // as the page button shows it
    int ZoomPercent = 0; // 0: the layout's own
    bool Guides = false;
};

// The first and last page number of the layout drawn.
struct TLayoutPages {
    int First = 0;
    int Last = 0;
};

// What a new layout shows besides its music; the layout-creation dialog
// lets each be switched off.
struct TNewLayoutLabels {
    bool TitleBlock = true; // title and composer, where the work header has them
    bool StaffNames = true; // full names on the first system, short names after
    bool BarNumbers = true; // the bar number at each system start
};

// Prepares a new layout's items for the bars still to be assigned with the
// sheet: a title block of the header's title (centred) and composer (right)
// as text fields, so that they follow the header; staff names on the sheet
// with permanent room for the short names and room for the full names
// before the first system; bar numbers at system starts. Appends at the end
// of the items and makes the last item current, where the first system
// line is to go.
void LabelNewLayout(TLayoutItemList& items, TSystemDef& sheet, const TNewLayoutLabels& labels);

// Appends a layout to the current work as the layout-creation command makes
// one with its defaults (page set-up of the parameter set, a permanent
// indent, a copy of the concept sheet with id 1 at the distances of a new
// layout sheet, the labels, every bar at density 120) and returns its index.
int AppendNewLayout(const TNewLayoutLabels& labels = {});

// Shows layout index as choosing its tab does and goes to page (first page
// when not given). False with the German message when the layout or the
// page does not exist or the layout is empty.
bool EnterLayoutPage(int index, bool pageGiven, int page, TLayoutPages& pages, std::string& problem);

// Composes and draws the page of aktzeile at zoom percent (0: the layout's):
// the paper alone as output draws it, or with guides as the score window
// shows it. A null image when it would be too large (problem says why).
QImage PaintLayoutPage(TScoreViewContext& view, int zoomPercent, bool guides, std::string& problem);

TConceptRenderResult RenderLayoutPage(const TLayoutRenderRequest& request, TLayoutPages& pages,
    std::string& problem);

} // namespace mvd
