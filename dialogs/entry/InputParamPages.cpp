// The list of the input-parameter dialog's page kinds.
#include "InputParamPages.h"

namespace mvd {

const TInputParamPageKind* FindInputParamPage(int node)
{
    static const std::vector<TInputParamPageKind> pages = [] {
        std::vector<TInputParamPageKind> all;
        AddNoteLayoutPages(all);
        AddEntryPages(all);
        return all;
    }();
    for (const TInputParamPageKind& kind : pages)
        if (kind.Node == node)
            return &kind;
    return nullptr;
}

} // namespace mvd
