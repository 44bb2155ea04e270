// The symbol, lyrics, bar, entry, formatting and entry-aid pages of the
// input-parameter dialog.
#include "InputParamPages.h"

namespace mvd {

void AddEntryPages(std::vector<TInputParamPageKind>&) {}

} // namespace mvd
