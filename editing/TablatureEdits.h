// Edits of an accordion tablature voice at the cursor: a count time or a bar
// transcribed again from the voice's template voice on push, on pull or
// freely, a bar anew with its bellows kept, the alternative button, and the
// change of the Steirische display variant over a range.
#pragma once

#include "Transcription.h"

#include <string>
#include <vector>

namespace mvd {

class TActiveBuffer;

enum class TTablatureEdit { CountPush, CountPull, BarPush, BarPull, BarAnew, BarAnewKeepBellows };

// One job of an edit: a bar (from 0) of a tablature voice, the position
// whose count time is written (-1 the whole bar) and the bellows direction
// (-1 free, 0 pull, 1 push).
struct TTablatureSpot {
    int Voice = 0;
    int Bar = 0;
    double Position = -1;
    int Direction = -1;
};

extern const char* const NoTemplateVoiceText; // "Keine Vorlagenstimme für die Tabulatur!"

// The undo caption of an edit.
std::string TablatureEditCaption(TTablatureEdit edit);

// The spots of the count-time and bar edits: one per selected element on its
// bar, the count time at the element's exact position; a bar edit takes
// each bar once.
std::vector<TTablatureSpot> SpotsOfSelection(TTablatureEdit edit, const TActiveBuffer& selection);
// The spots of the bar anew with the bellows kept: one per note position of
// the bar more than 1 from the last one taken (a chord once), on push where a
// bellows line stands within 0.1 of it, else on pull.
std::vector<TTablatureSpot> SpotsKeepingBellows(int voice, int bar);

struct TTablatureEditResult {
    int Jobs = 0;    // jobs the engine carried out
    int Skipped = 0; // spots on a voice without template voice
    TTransJournal Journal;
};

// Runs one job per spot, each transcribed from the template voice of the
// spot's voice with the model's remembered settings and instrument. Before
// the first change one undo entry of the voices that have a job is recorded
// (caption of the edit); with no job nothing is recorded.
TTablatureEditResult RunTablatureEdit(TTablatureEdit edit, TAccordionModel model, const std::vector<TTablatureSpot>& spots);

// The next alternative button of every selected note for a Steirische or a
// Schwyzerörgeli tablature; the Club model has none. One undo entry covers
// the current voice and every voice with a selected note, also when nothing
// can change. Gives the indices of the bars that changed.
std::vector<int> UseAlternativeButtons(TAccordionModel model, const TActiveBuffer& selection, int currentVoice);

// Rewrites the marked rows of the job's source range in the job's tablature
// type and formats each bar with the job's chosen format set.
void ChangeTablatureDisplay(TTransformJob& job);

// The first note of the bar less than 1 from the position; -1 when none.
int FirstNoteNear(const TBar* bar, double position);

} // namespace mvd
