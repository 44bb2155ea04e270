// The commands of the layout menu and the layout tool bar: creating,
// copying, deleting and switching layouts, their sheets and templates; the
// page and line commands of the layout shown; printing and page output.
#include "MainWindow.h"

#include "BufferList.h"

namespace mvd {

// ---------------------------------------------------------------------------
// Layout management

// ---------------------------------------------------------------------------
// Page and line commands

// ---------------------------------------------------------------------------
// Page output

} // namespace mvd
