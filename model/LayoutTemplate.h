// Turning a layout's item list into the form of a layout template: a header
// item first, and in place of the system lines one marker per section start.
#pragma once

#include "LayoutItem.h"

#include <string>

namespace mvd {

// Replaces the header items of the list by a new one at the front (name at
// most 20 characters, description at most 200) and moves the current item
// along with it; each system line that begins at bar 0 or at a section
// start of its sheet's first voice becomes a numbered section marker, every
// other line is removed. The header counts the final items.
void SetLayoutTemplateHeader(TLayoutItemList& items, const std::string& name, const std::string& description);

} // namespace mvd
