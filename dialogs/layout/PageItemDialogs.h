// The page-item dialogs as the break overview reaches them, and the break
// overview as the template management reaches it. Both sides live in this
// library; the links keep the overview's commands and the item dialogs in
// separate units. Each member is filled at program start by the unit that
// owns the dialog. Empty: the caller does nothing (the row or button has no
// effect) and answers false.
#pragma once

#include "LayoutItem.h"

#include <functional>

class QWidget;

namespace mvd {

struct TPageItemDialogs {
    // Edits the item `index` of `items` (a mark, a space or a picture) in
    // change mode; the list is the one shown, which the mark dialog also
    // reads and writes. True on OK, the item then changed in place.
    std::function<bool(QWidget* parent, TLayoutItemList& items, int index)> EditMark;
    std::function<bool(QWidget* parent, TLayoutItemList& items, int index)> EditSpace;
    std::function<bool(QWidget* parent, TLayoutItemList& items, int index)> EditPicture;
    // The page-settings dialog on one page set-up item. True on OK.
    std::function<bool(QWidget* parent, TPageSetup& page)> EditPageSetup;
    // The break overview in template mode on a template's item list. True
    // on OK, the list then holds the edited items.
    std::function<bool(QWidget* parent, TLayoutItemList& items)> ShowTemplate;
};

inline TPageItemDialogs& PageItemDialogs()
{
    static TPageItemDialogs dialogs;
    return dialogs;
}

} // namespace mvd
