// Deleting a voice from the work with everything that names voices by index:
// layout sheets, bars, template-voice links, the concept view's staves and
// the verse macros of rich-text blocks.
#pragma once

#include "SystemDef.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mvd {

// Lets the user choose the voice (with one voice: empties it), asks, records
// the undo entry and deletes. Returns the staff index the caller makes
// current; a refusal or a No leaves the work and the undo list unchanged.
int DeleteVoice();

// Takes the voice out of the work with every repair of voice indices that
// deleting it needs (layout sheets, template links, concept staves, verse
// macros, own-index fields, the selection); no question, no undo entry.
// Returns the last concept staff that showed it.
std::optional<TStaffEntry> RemoveVoiceFromWork(int voice);
// Whether a sheet of some layout shows the voice.
bool IsVoiceShownInLayout(int voice);

// Rewrites the verse macros "<STRv,n>" (v counted from 1) of a rich-text
// document after the voice at index deletedVoice left the work: a macro of a
// later voice names the voice one lower, one of the deleted voice names none
// (0). The number keeps its width, zero-padded, so the document keeps its
// length; tokens that are split, overlong or malformed stay as they are.
void RenumberVerseMacros(std::vector<uint8_t>& document, int deletedVoice);

} // namespace mvd
