// The key actions of the percussion keyboard layout: one per percussion
// instrument of the parameter set that is in use, on the instrument's key.
#pragma once

#include "KeyAction.h"

#include <functional>

class QIcon;

namespace mvd {

struct TParameterSet;

// The key actions the percussion actions live on and the letter-key
// handler they run: the main window's, while it exists.
struct TPercussionActionHome {
    TKeyActions* Keys = nullptr;
    std::function<void(TAction&)> LetterKeyHandler;
};
TPercussionActionHome& PercussionActionHome();

// Replaces the percussion actions (Tags 65 to 74 of the percussion list) by
// one for each instrument whose key code lies below 250.
void RebuildPercussionActions(TKeyActions& keys, const TParameterSet& set,
    const std::function<void(TAction&)>& letterKeyHandler);
// The same on the home's key actions with the current work's parameter
// set; then the key overlay takes the new actions.
void RebuildPercussionActions();

// The image index of an instrument's action by its note-head type.
int PercussionImageIndex(int headType);
// Our picture for such an image index: the instrument's note head.
QIcon PercussionIcon(int imageIndex);

} // namespace mvd
