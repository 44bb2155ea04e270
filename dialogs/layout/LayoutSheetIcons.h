// Pictures of the layout-sheet editor's tool-bar actions, drawn at run time
// so that they follow the music font and the screen's scale.
#pragma once

#include <QIcon>
#include <QSize>

#include <string_view>

namespace mvd {

inline constexpr QSize LayoutSheetIconSize { 32, 24 };

// An empty icon for names without a picture of their own.
QIcon LayoutSheetActionIcon(std::string_view action);

} // namespace mvd
