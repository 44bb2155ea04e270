// How many MIDI keys are down in step entry: raised and lowered on the
// input thread, reset by the main window after the MIDI set-up. The count
// belongs to the entry state of the model.
#pragma once

#include "ProcessState.h"
