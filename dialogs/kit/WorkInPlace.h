// The mark of a dialog that changes the work while it is open.
#pragma once

namespace mvd {

// A dialog that changes the work while it is open, so that even "Abbrechen"
// may leave a change behind, carries this property set to true; the
// commands that open it then never take the work for untouched.
inline constexpr const char* EditsWorkInPlaceProperty = "mvdEditsWorkInPlace";

} // namespace mvd
