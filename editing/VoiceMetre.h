// Doubling and halving the metre of a voice: denominators, nominal lengths,
// positions and note values change together, the bar division stays.
#pragma once

#include <string>

namespace mvd {

inline constexpr char MetreRefusalText[]
    = "Metrum kann nicht ge\xE4ndert werden: Taktart oder Notenwerte au\xDF" "erhalb des zul\xE4ssigen Bereichs!";

// Whether every bar of the voice stays within the model's ranges after the
// change: denominators 1..128 (also of time-signature changes), note values
// -1..9, positions below the end-of-bar positions, nominal lengths within
// their 16-bit field.
bool CanChangeVoiceMetre(int voice, bool doubling);

// Records a voice entry ("Metrum verdoppeln" / "Metrum halbieren"), changes
// every bar and formats it with "Eingabe". False, with nothing recorded or
// changed, when the voice does not exist or the change is refused.
bool ChangeVoiceMetre(int voice, bool doubling);

} // namespace mvd
