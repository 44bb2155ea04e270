// The parameters command on elements: which elements the dialog gets, the
// reference question, the undo step "Symbol", the dialog by kind and what
// follows a confirmed change (span partners, metre, clef and key carried
// into the following bars), then the view laid out again.
#pragma once

namespace mvd {

class Tgrundwindow;

void EditElementParameters(Tgrundwindow& window);

} // namespace mvd
