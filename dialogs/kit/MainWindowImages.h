// The main window's image list as the dialogs see it: the picture of an
// image index at both sizes, a null icon for an index without one. The main
// window puts its picture provider here at start-up; until then every index
// is empty.
#pragma once

#include <QIcon>

#include <functional>

namespace mvd {

std::function<QIcon(int index)>& MainWindowImageList();
QIcon MainWindowImage(int index);

} // namespace mvd
