// What the branches of the paste engine share.
#pragma once

#include "Bar.h"
#include "BufferList.h"
#include "PasteChoice.h"

#include <string>
#include <vector>

namespace mvd {

struct TVoice;

// How a paste that would make the voice longer than a work file stores
// begins its refusal (BarLimitRefusal).
inline constexpr char PasteRefusalLead[] = "Einf\xFCgen abgebrochen!";

struct TPasteRun {
    TPasteChoice Choice;
    int Voice = 0;
    TVoice* VoicePtr = nullptr;
    // The bars of the current voice to format afterwards.
    int FirstBar = 0;
    int LastBar = 0;
    // Off when the caller recorded the whole work already.
    bool RecordUndo = true;
    // The bars appended to the voice whose layout entries are still to
    // come: a paste far beyond the voice's end appends thousands, and the
    // layouts take them in one pass, not one pass per bar.
    int AppendedFrom = 0;
    int AppendedCount = 0;
    void Touch(int bar)
    {
        FirstBar = std::min(FirstBar, bar);
        LastBar = std::max(LastBar, bar);
    }
};

// The element becomes a reference to sourceId (a source below 1 means the
// element's own id), with its cached source dropped.
void MakePastedReference(TScoreElement* e, int32_t sourceId);
// Adds the text to the bar's lines: its index, or 255 when the bar holds
// no further line.
int AddPastedTextLine(TBar* bar, const std::string& text);
// The text the word or bracket start of a bar copy shows.
std::string PastedElementText(const TBar* copy, const TScoreElement* e);
// Stores the text with the element placed in the bar (words: byte 7,
// bracket starts with a label: byte 9).
void PlacePastedText(TBar* bar, TScoreElement* e, const std::string& text);
// Copies of the directives for the element, placed in the bar.
void AddPastedDirectives(TBar* bar, const std::vector<TPlaybackDirective>& directives, TScoreElement* e);
// Adds an element the paste placed to the selection, which the paste
// emptied at its start: no element can be there twice, so the search for
// an equal entry that AddToSelection makes (the selection's length for
// each element, a paste of thousands quadratic) is left out.
void SelectPlaced(int voice, TBar* bar, TScoreElement* e);
// Appends a bar with the settings of the voice's last bar; every layout
// gets an entry for it when the paste ends (EnterAppendedBars). Null, with
// nothing appended, when the voice holds as many bars as a work file
// stores.
TBar* AppendPastedBar(TPasteRun& run);
// Drops the appended bars still waiting for their layout entries: the
// paste is taken back, and the bars with it.
void ForgetAppendedBars(TPasteRun& run);
// The bars appended to the run's voice since the last call enter every
// layout, as entering them one by one would.
void EnterAppendedBars(TPasteRun& run);

// The element branch (ElementPaste.cpp); false when the paste is refused
// before any change.
bool PasteElements(TPasteRun& run, TBufferEntry& entry);

} // namespace mvd
