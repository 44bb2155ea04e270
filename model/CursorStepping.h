// Moving the input cursor from element to element within a voice.
#pragma once

namespace mvd {

enum TStepMode : int {
    StepNext = 0,
    StepPrevious = 1,
    StepVoiceStart = 2,
    StepVoiceEnd = 3,
    StepSectionStart = 4,
    StepSectionEnd = 5,
    StepBarFirst = 6,
    StepBarLast = 7,
};

enum TStepFilter : int {
    StepAllElements = 0,
    StepRestsAndNotes = 1,
    StepNotesOnly = 2,
};

// Moves the cursor (element, bar and voice index, in and out) and returns
// whether an element was found; the cursor stays when none is. Layout -1 is
// the concept view; in a layout only the bars its system lines show count,
// and lineItem and staffEntry receive the system line showing the final bar.
bool StepElementCursor(int layout, int mode, int kindFilter, int layer, bool allLayers, bool singleStep,
                       int& lineItem, int& staffEntry, int& elementIndex, int& barIndex, int& voiceIndex);

} // namespace mvd
