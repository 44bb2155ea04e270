// The note-layout pages of the input-parameter dialog.
#include "InputParamPages.h"

namespace mvd {

void AddNoteLayoutPages(std::vector<TInputParamPageKind>&) {}

} // namespace mvd
