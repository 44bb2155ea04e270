// The layout tab bar above the score: the widget and the tab set that view
// switching fills, made together so the window needs no adapter details.
#pragma once

#include "ViewSwitching.h"

#include <memory>

class QTabBar;
class QWidget;

namespace mvd {

struct TLayoutTabWidgets {
    QTabBar* Bar = nullptr;
    std::unique_ptr<TLayoutTabSet> TabSet;
};

TLayoutTabWidgets CreateLayoutTabBar(QWidget* parent);

} // namespace mvd
